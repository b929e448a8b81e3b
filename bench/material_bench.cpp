// Per-draw cost of the material path on an offscreen context (llvmpipe):
// renderExplict with an unchanged generated-program setup, with a setup
// rebound before every draw (key string and cache lookup, no build; the
// driver also revalidates the rebound texture state), the key string and
// lookup alone, and bindMaterial of a two-layer material, each against the
// bare glDrawElements of the same quad with the same program and arrays.
#include "engine/gl/extensions.h"
#include "engine/renderer/opengl.h"
#include "platform/gl_context.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

using namespace Engine;

namespace {

const float quad[4 * 8] = {-1, -1, 0, 0, 0, 1, 0, 0, 1,  -1, 0, 0, 0, 1, 1, 0,
                           1,  1,  0, 0, 0, 1, 1, 1, -1, 1,  0, 0, 0, 1, 0, 1};
const unsigned indices[4] = {0, 1, 2, 3};

struct Scene {
    Platform::GLDevice device = nullptr;
    Platform::GLContext context = nullptr;
    COpenGL gl;
    CMaterialConfiguration material{2, true};
    CGLTextureObject textures[2];
    bool ready = false;

    Scene() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        device = Platform::createGLDevice(Platform::GLPixelFormat(), 64, 64, false);
        context = device ? Platform::createGLContext(device, nullptr) : nullptr;
        if (!context || !Platform::makeGLCurrent(device, context)) {
            std::fprintf(stderr, "no GL context\n");
            return;
        }
        COpenGL::log_file.close(); // the generated sources are not wanted here
        gl.adoptCurrentContext();
        gl.initDefaultExtensions();
        COpenGL::initGL();
        CImage normals(2, 2, 3, CImage::ObjectNormal), colours(2, 2, 4, CImage::Color);
        gl.textureObject(textures[0], normals, VisualEnum::FilterNearestLinear, 1);
        gl.textureObject(textures[1], colours, VisualEnum::FilterNearestLinear, 1);
        material.loadDefaults(true, true, true);
        material.vertexSize = 8;
        material.positionSection = {0, 3};
        material.normalSection = {3, 3};
        material.colorSection = {0, 0};
        material.layers[0].coords = material.layers[1].coords = {6, 2};
        ready = true;
    }

    void bind() {
        gl.bindMaterial(material, textures);
        gl.bindVertices(quad, CGLVertexBufferObject(), 8, QUILL_LOCATION);
        gl.bindIndices(indices, CGLIndexBufferObject());
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

void renderExplictUnchanged(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ready)
        return state.SkipWithError("no GL context");
    s.bind();
    s.gl.renderExplict(GL_QUADS, 0, 4); // builds and installs once
    for (auto _ : state)
        s.gl.renderExplict(GL_QUADS, 0, 4);
    glFinish();
    state.counters["programs"] = COpenGL::shader_cache.count;
}
BENCHMARK(renderExplictUnchanged);

void renderExplictRebound(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ready)
        return state.SkipWithError("no GL context");
    s.bind();
    s.gl.renderExplict(GL_QUADS, 0, 4);
    for (auto _ : state) {
        s.gl.bindMaterial(s.material, s.textures); // marks the setup changed
        s.gl.renderExplict(GL_QUADS, 0, 4);
    }
    glFinish();
}
BENCHMARK(renderExplictRebound);

// The part of a rebound draw that is ours: the key string and the lookup.
void programKeyLookup(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ready)
        return state.SkipWithError("no GL context");
    s.bind();
    s.gl.renderExplict(GL_QUADS, 0, 4);
    for (auto _ : state) {
        CStringBuffer key(1024);
        s.gl.render_state.setup.updateSpecs(key);
        CGLShader* entry = nullptr;
        benchmark::DoNotOptimize(COpenGL::shader_cache.query(key.toString(), entry));
    }
}
BENCHMARK(programKeyLookup);

void bindMaterialTwoLayers(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ready)
        return state.SkipWithError("no GL context");
    for (auto _ : state)
        s.gl.bindMaterial(s.material, s.textures);
    glFinish();
}
BENCHMARK(bindMaterialTwoLayers);

// Baseline: the draw alone, the generated program already current.
void baselineDrawElements(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ready)
        return state.SkipWithError("no GL context");
    s.bind();
    s.gl.renderExplict(GL_QUADS, 0, 4);
    for (auto _ : state)
        glDrawElements(GL_QUADS, 4, GL_UNSIGNED_INT, indices);
    glFinish();
}
BENCHMARK(baselineDrawElements);

} // namespace

BENCHMARK_MAIN();
