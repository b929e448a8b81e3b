// The renderer on SDL's offscreen context (Mesa llvmpipe).
//
// Textures: an upload of new content through the shared table (content
// key, GLU mipmap chain, table entry) against a plain glTexImage2D of the
// same 256 x 256 RGBA image and against the same GLU mipmap chain built
// directly, which is the upload without the table; the content-shared lookup, hit and miss,
// against a std::unordered_map keyed by the content's CRC-32 (zlib), which
// is the least any content-keyed cache has to do.
//
// Quads: 4096 coloured quads from a buffer object, from client arrays and
// in immediate mode; each iteration ends with glFinish.
#include "engine/renderer/opengl.h"
#include "platform/gl_context.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdlib>
#include <unordered_map>
#include <vector>

using Engine::CGLTextureObject;
using Engine::COpenGL;

namespace {

// Each test image is Side by Side texels with 4 bytes each, so 256 x 256 x 4 = 262144 bytes.
constexpr unsigned Side = 256;
// 4096 quads form a 64 by 64 grid in quadData, with 4 vertices drawn per quad.
constexpr unsigned QuadCount = 4096;

// The renderer and its context, made once for the whole run.
COpenGL& renderer() {
    // A function-local static, so the context and renderer are built on the first call only;
    // benchmarks that only make bare GL calls still call renderer() so that a context is current
    // before they start.
    static COpenGL* gl = [] {
        // The offscreen driver is chosen through the environment before the device is created; the
        // final 1 replaces any value already set.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        Platform::GLDevice device = Platform::createGLDevice(Platform::GLPixelFormat(), 256, 256, false);
        // Without a context no benchmark can run, so the process stops with status 1 instead of
        // timing failing GL calls.
        if (!device || !Platform::createGLContext(device, nullptr)) {
            std::fprintf(stderr, "renderer_bench: no GL context\n");
            std::exit(1);
        }
        auto* r = new COpenGL;
        // The renderer takes over the context just made current; extensions and then the GL
        // defaults are set up on it, in that order.
        r->adoptCurrentContext();
        r->initDefaultExtensions();
        COpenGL::initGL();
        return r;
    }();
    return *gl;
}

// Byte i gets i * 31 + seed, kept to its low 8 bits, so different seeds give different content of
// the same size; with seed 1, byte 2 is 63.
CImage pattern(unsigned char seed) {
    CImage image(Side, Side, 4, CImage::Color);
    for (unsigned i = 0; i < image.size(); ++i)
        image.getData()[i] = static_cast<unsigned char>(i * 31 + seed);
    return image;
}

void uploadShared(benchmark::State& state) {
    COpenGL& gl = renderer();
    CImage image = pattern(1);
    // Byte 0 takes the values 1 to 255 and then 0 again, so a content repeats only after 256
    // iterations.
    unsigned char counter = 0;
    for (auto _ : state) {
        image.getData()[0] = ++counter; // new content every time
        // A fresh object per iteration, handed to discardObject within the same iteration.
        CGLTextureObject t;
        gl.textureObject(t, image, Engine::VisualEnum::FilterNearestLinear, 1);
        gl.discardObject(t);
    }
    // Waits for the GL work queued by the loop before the next benchmark starts.
    glFinish();
    // Throughput is counted in source-image bytes, the same measure for all three upload variants.
    state.SetBytesProcessed(state.iterations() * std::int64_t(image.size()));
}
BENCHMARK(uploadShared);

void uploadPlainTexImage(benchmark::State& state) {
    renderer();
    CImage image = pattern(1);
    unsigned char counter = 0;
    for (auto _ : state) {
        image.getData()[0] = ++counter;
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        // Level 0 only, no mipmaps: the least work that puts the image into a texture.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, Side, Side, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.getData());
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &name);
    }
    glFinish();
    state.SetBytesProcessed(state.iterations() * std::int64_t(image.size()));
}
BENCHMARK(uploadPlainTexImage);

void uploadPlainMipmapChain(benchmark::State& state) {
    renderer();
    CImage image = pattern(1);
    unsigned char counter = 0;
    for (auto _ : state) {
        image.getData()[0] = ++counter;
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        // Rows are read with byte alignment; a 256-texel RGBA row is 1024 bytes, so the rows are
        // tightly packed either way.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, Side, Side, GL_RGBA, GL_UNSIGNED_BYTE, image.getData());
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &name);
    }
    glFinish();
    state.SetBytesProcessed(state.iterations() * std::int64_t(image.size()));
}
BENCHMARK(uploadPlainMipmapChain);

void sharedLookupHit(benchmark::State& state) {
    COpenGL& gl = renderer();
    CImage image = pattern(2);
    CGLTextureObject owner;
    // owner is not discarded until after the loop, so each lookup of the same content inside the
    // loop can find its entry.
    gl.textureObject(owner, image, Engine::VisualEnum::FilterNearestLinear, 1);
    for (auto _ : state) {
        CGLTextureObject user;
        gl.textureObject(user, image, Engine::VisualEnum::FilterNearestLinear, 1);
        benchmark::DoNotOptimize(user.entry);
        // Only user is discarded in the loop; owner's hold on the content lasts until after it.
        gl.discardObject(user);
    }
    gl.discardObject(owner);
    state.SetBytesProcessed(state.iterations() * std::int64_t(image.size()));
}
BENCHMARK(sharedLookupHit);

void sharedLookupMiss(benchmark::State& state) {
    COpenGL& gl = renderer();
    CImage stored = pattern(3), absent = pattern(4);
    CGLTextureObject owner;
    gl.textureObject(owner, stored, Engine::VisualEnum::FilterNearestLinear, 1);
    for (auto _ : state) {
        // Drives the table's content lookup by hand: start a sequence, feed the absent image's
        // bytes, then find.
        COpenGL::texture_table.initSequence();
        COpenGL::texture_table.next(absent.getData(), absent.size());
        benchmark::DoNotOptimize(COpenGL::texture_table.find());
    }
    // Leaves the table with a fresh sequence before owner is discarded, so no sequence from the
    // loop is still open.
    COpenGL::texture_table.initSequence();
    gl.discardObject(owner);
    state.SetBytesProcessed(state.iterations() * std::int64_t(absent.size()));
}
BENCHMARK(sharedLookupMiss);

std::uint32_t contentHash(const CImage& image) {
    // zlib CRC-32 over every image byte, starting from 0; the whole image is hashed on each
    // lookup, as any content key must be.
    return static_cast<std::uint32_t>(crc32(0, image.getData(), image.size()));
}

void unorderedMapHit(benchmark::State& state) {
    CImage image = pattern(2);
    std::unordered_map<std::uint32_t, unsigned> cache{{contentHash(image), 1}};
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.find(contentHash(image)));
    state.SetBytesProcessed(state.iterations() * std::int64_t(image.size()));
}
BENCHMARK(unorderedMapHit);

void unorderedMapMiss(benchmark::State& state) {
    CImage stored = pattern(3), absent = pattern(4);
    // Only stored's hash is in the map; absent was made with a different seed, so its lookup is a
    // miss unless the two CRCs collide.
    std::unordered_map<std::uint32_t, unsigned> cache{{contentHash(stored), 1}};
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.find(contentHash(absent)));
    state.SetBytesProcessed(state.iterations() * std::int64_t(absent.size()));
}
BENCHMARK(unorderedMapMiss);

// QuadCount small quads over the view: x, y, r, g, b, a per vertex.
const std::vector<float>& quadData() {
    // Built once on first use: 4096 quads x 4 corners x 6 floats = 98304 floats.
    static std::vector<float> data = [] {
        std::vector<float> v;
        for (unsigned q = 0; q < QuadCount; ++q) {
            // Column q % 64 and row q / 64, each 1/32 wide: column 0 starts at x = -1 and column
            // 63 ends at 63/32 - 1 + 1/32 = 1, so the grid covers the whole -1 to 1 view.
            float x = (q % 64) / 32.f - 1, y = (q / 64) / 32.f - 1, s = 1 / 32.f;
            const float corners[4][2] = {{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}};
            // Colour channels step through 0 to 1 with periods 3, 5 and 7; alpha is always 1.
            for (const auto& c : corners)
                v.insert(v.end(), {c[0], c[1], q % 3 / 2.f, q % 5 / 4.f, q % 7 / 6.f, 1});
        }
        return v;
    }();
    return data;
}

// Matches quadData: 6 floats per vertex, position at offset 0 with 2 values, colour at offset 2
// with 4 values, and no normals or texture coordinates.
void describeLayout(COpenGL& gl) {
    Engine::CGLRenderState& s = gl.render_state;
    s.vertexStride = 6;
    s.positionSection = {0, 2};
    s.normalSection = {0, 0};
    s.colorSection = {2, 4};
    s.coordArrayCount = 0;
}

void quadsFromBufferObject(benchmark::State& state) {
    COpenGL& gl = renderer();
    Engine::CGLVertexBufferObject buffer;
    // The vertex data goes into the buffer object once, outside the loop, so the timed part only
    // binds and draws.
    gl.vertexBufferObject(buffer, quadData().data(), static_cast<unsigned>(quadData().size()));
    describeLayout(gl);
    for (auto _ : state) {
        // A null pointer with a filled buffer object binds the buffer's data; stride 6 agrees with
        // describeLayout.
        gl.bindVertices<float>(nullptr, buffer, 6, QUILL_LOCATION);
        // Each quad is 4 consecutive vertices, so 16384 vertices per draw.
        glDrawArrays(GL_QUADS, 0, QuadCount * 4);
        // Finishing inside the loop makes each iteration include the drawing itself, not just the
        // queuing of it.
        glFinish();
    }
    gl.unbindAll();
    gl.discardObject(buffer);
    state.SetItemsProcessed(state.iterations() * QuadCount);
}
BENCHMARK(quadsFromBufferObject);

void quadsFromClientArrays(benchmark::State& state) {
    COpenGL& gl = renderer();
    // An empty buffer object: with a pointer given, the vertices come from client memory on every
    // draw.
    Engine::CGLVertexBufferObject none;
    describeLayout(gl);
    for (auto _ : state) {
        gl.bindVertices(quadData().data(), none, 6, QUILL_LOCATION);
        glDrawArrays(GL_QUADS, 0, QuadCount * 4);
        glFinish();
    }
    gl.unbindAll();
    state.SetItemsProcessed(state.iterations() * QuadCount);
}
BENCHMARK(quadsFromClientArrays);

void quadsImmediate(benchmark::State& state) {
    renderer();
    const std::vector<float>& v = quadData();
    for (auto _ : state) {
        for (unsigned q = 0; q < QuadCount; ++q) {
            Engine::TColorVertex c[4];
            for (unsigned k = 0; k < 4; ++k) {
                const float* p = &v[(q * 4 + k) * 6];
                // Each corner gets its position pair, then 0 and 1, then the four colour values,
                // from the same data the array benchmarks draw.
                c[k] = {p[0], p[1], 0, 1, p[2], p[3], p[4], p[5]};
            }
            // One immediate-mode call per quad, 4096 per iteration.
            COpenGL::face(c[0], c[1], c[2], c[3]);
        }
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * QuadCount);
}
BENCHMARK(quadsImmediate);

} // namespace

BENCHMARK_MAIN();
