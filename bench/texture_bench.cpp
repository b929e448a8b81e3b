// Texture fields of a 1024 x 1024 RGB image under each codec, against zlib
// (level 9) and bzip2 (block size 9) run directly on the raw pixels; the
// "bytes" counter is the stored size. The colour-map coder is measured
// against a plain palette builder (ordered map of colours, then an id per
// pixel), the part of its work every palette coder has to do.
#include "image/texture_compression.h"

#include <benchmark/benchmark.h>
#include <bzlib.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

namespace {

// Soft shapes quantised to 16 levels per channel: few colours over large
// areas, as in painted textures.
const CImage& texture() {
    // The image is built on the first call and kept for every later benchmark; a width of 0 marks
    // it as not yet made.
    static CImage image;
    if (image.width() == 0) {
        image.setSize(1024, 1024, 3);
        for (unsigned int y = 0; y < 1024; ++y)
            for (unsigned int x = 0; x < 1024; ++x) {
                // v is a sum of three terms in [-1, 1], so it lies in [-3, 3].
                const double v = std::sin(x * 0.013) + std::cos(y * 0.021) + std::sin((x + y) * 0.007);
                // (v + 3) / 6 * 15 lies in [0, 15] and truncates to a step, and times 17 spreads
                // the 16 steps over 0..255. For example, v = 0 gives 7.5, step 7, level 119.
                const auto level = static_cast<unsigned char>(int((v + 3.0) / 6.0 * 15.0) * 17);
                // All three channels follow from level (119 gives 119, 136, 59), so the image
                // holds at most 16 colours.
                image.set(x, y, level, static_cast<unsigned char>(255 - level),
                          static_cast<unsigned char>(level / 2), 0);
            }
    }
    return image;
}

void fieldEncode(benchmark::State& state) {
    const auto codec = static_cast<TextureCompression::Codec>(state.range(0));
    CArray<unsigned char> field;
    for (auto _ : state)
        benchmark::DoNotOptimize(TextureCompression::compress(texture(), field, codec));
    // field keeps the output of the last iteration, so bytes is the stored size of one encode.
    state.counters["bytes"] = field.length();
}
BENCHMARK(fieldEncode)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void fieldDecode(benchmark::State& state) {
    const auto codec = static_cast<TextureCompression::Codec>(state.range(0));
    CArray<unsigned char> field;
    TextureCompression::compress(texture(), field, codec);
    CImage image;
    for (auto _ : state)
        benchmark::DoNotOptimize(TextureCompression::decompress(field, image));
    state.counters["bytes"] = field.length();
}
BENCHMARK(fieldDecode)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void baselineZlibEncode(benchmark::State& state) {
    const CImage& image = texture();
    // compressBound gives zlib's worst-case output size for the 3,145,728 raw bytes (1024 x 1024 x
    // 3).
    std::vector<unsigned char> out(compressBound(image.size()));
    uLongf length = 0;
    for (auto _ : state) {
        // compress2 reads the buffer capacity from length and writes the stored size back into it,
        // so length must be reset before each call.
        length = out.size();
        compress2(out.data(), &length, image.getData(), image.size(), 9);
    }
    state.counters["bytes"] = double(length);
}
BENCHMARK(baselineZlibEncode)->Unit(benchmark::kMillisecond);

void baselineZlibDecode(benchmark::State& state) {
    const CImage& image = texture();
    std::vector<unsigned char> packed(compressBound(image.size()));
    uLongf length = packed.size();
    compress2(packed.data(), &length, image.getData(), image.size(), 9);
    std::vector<unsigned char> out(image.size());
    for (auto _ : state) {
        // The same in/out rule applies here: uncompress overwrites the capacity with the bytes
        // produced, so it is reset on each pass.
        uLongf outLength = out.size();
        uncompress(out.data(), &outLength, packed.data(), length);
    }
    state.counters["bytes"] = double(length);
}
BENCHMARK(baselineZlibDecode)->Unit(benchmark::kMillisecond);

void baselineBzip2Encode(benchmark::State& state) {
    const CImage& image = texture();
    // The buffer is the raw size plus 1% plus 600 bytes, the worst-case output bzip2 allows for.
    std::vector<unsigned char> out(image.size() + image.size() / 100 + 600);
    unsigned int length = 0;
    for (auto _ : state) {
        length = unsigned(out.size());
        // The call uses block size 9 (900 KB blocks), no verbose output and work factor 30; the
        // casts are needed because bzip2 takes non-const char pointers.
        BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &length,
                                 const_cast<char*>(reinterpret_cast<const char*>(image.getData())),
                                 image.size(), 9, 0, 30);
    }
    state.counters["bytes"] = length;
}
BENCHMARK(baselineBzip2Encode)->Unit(benchmark::kMillisecond);

void baselineBzip2Decode(benchmark::State& state) {
    const CImage& image = texture();
    std::vector<unsigned char> packed(image.size() + image.size() / 100 + 600);
    unsigned int length = unsigned(packed.size());
    BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(packed.data()), &length,
                             const_cast<char*>(reinterpret_cast<const char*>(image.getData())), image.size(),
                             9, 0, 30);
    std::vector<unsigned char> out(image.size());
    for (auto _ : state) {
        unsigned int outLength = unsigned(out.size());
        BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(out.data()), &outLength,
                                   reinterpret_cast<char*>(packed.data()), length, 0, 0);
    }
    state.counters["bytes"] = length;
}
BENCHMARK(baselineBzip2Decode)->Unit(benchmark::kMillisecond);

void colourMapCompress(benchmark::State& state) {
    const CImage& image = texture();
    // The output buffer is twice the raw size, and bytes is whatever the last compress call
    // returned.
    std::vector<unsigned char> out(std::size_t(image.size()) * 2);
    int length = 0;
    for (auto _ : state)
        length = image.compress(out.data(), unsigned(out.size()), state.range(0) != 0, 2);
    state.counters["bytes"] = length;
}
BENCHMARK(colourMapCompress)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void baselinePaletteBuilder(benchmark::State& state) {
    const CImage& image = texture();
    // There are 1,048,576 pixels of 3 bytes each, matching the 3 channels texture() was made with.
    const std::size_t pixels = std::size_t(image.width()) * image.height();
    std::vector<std::uint32_t> ids(pixels);
    for (auto _ : state) {
        // A fresh map on each pass keeps the palette build inside the timing along with the
        // lookups.
        std::map<std::uint32_t, std::uint32_t> palette;
        const unsigned char* p = image.getData();
        for (std::size_t i = 0; i < pixels; ++i, p += 3)
            palette.emplace(std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2], 0);
        std::uint32_t next = 0;
        // Ids follow colour order, so the smallest packed value gets 0; with this texture at most
        // 16 entries exist.
        for (auto& entry : palette)
            entry.second = next++;
        p = image.getData();
        for (std::size_t i = 0; i < pixels; ++i, p += 3)
            ids[i] = palette.find(std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2])->second;
        benchmark::DoNotOptimize(ids.data());
    }
}
BENCHMARK(baselinePaletteBuilder)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
