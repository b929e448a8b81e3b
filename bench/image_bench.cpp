// Image scaling and blur against plain reference loops doing the same work,
// and, when installed, stb_image_resize's box filter.
#include "image/image.h"
#include "image/img_generators.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#ifdef QUILL_HAVE_STB_RESIZE
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>
#endif

namespace {

// The source is a 2048 x 2048 RGBA image of 16 MiB. The resample target of 1500 is a factor of
// about 1.365, not a power-of-two step.
constexpr unsigned int side = 2048;
constexpr unsigned int channels = 4;
constexpr unsigned int resampledSide = 1500;

// Built once on first use: every byte is the top byte of a linear congruential state, so all runs
// scale the same data.
const CImage& sourceImage() {
    static const CImage image = [] {
        CImage made(side, side, channels, CImage::Color);
        unsigned int state = 12345;
        for (unsigned int i = 0; i < made.size(); ++i) {
            state = state * 1103515245u + 12345u;
            made.getData()[i] = static_cast<unsigned char>(state >> 24);
        }
        return made;
    }();
    return image;
}

// Halving: a fresh buffer of a quarter the size, four-pixel byte averages.
void BM_HalveImage(benchmark::State& state) {
    CImage work;
    for (auto _ : state) {
        // scaleHalf changes the image in place, so each iteration restores it from the source with
        // the timer paused, keeping the copy out of the measurement.
        state.PauseTiming();
        work = sourceImage();
        state.ResumeTiming();
        work.scaleHalf();
        benchmark::DoNotOptimize(work.getData());
    }
}
BENCHMARK(BM_HalveImage)->Unit(benchmark::kMillisecond);

void BM_HalveReferenceLoop(benchmark::State& state) {
    const unsigned char* in = sourceImage().getData();
    const unsigned int half = side / 2;
    for (auto _ : state) {
        // The buffer is allocated inside the loop, so the reference pays for its output buffer
        // too.
        std::vector<unsigned char> out(std::size_t(half) * half * channels);
        for (unsigned int y = 0; y < half; ++y)
            for (unsigned int x = 0; x < half; ++x)
                for (unsigned int c = 0; c < channels; ++c) {
                    auto at = [&](unsigned int px, unsigned int py) {
                        return in[(std::size_t(px) + std::size_t(py) * side) * channels + c];
                    };
                    // The four bytes sum to at most 1020, and the shift divides by 4, dropping the
                    // remainder: 10, 11, 12 and 13 give 46, stored as 11.
                    out[(std::size_t(x) + std::size_t(y) * half) * channels + c] =
                        static_cast<unsigned char>((at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) +
                                                    at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1)) >>
                                                   2);
                }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_HalveReferenceLoop)->Unit(benchmark::kMillisecond);

// Resampling to a size that is no power-of-two step: weighted box sampling.
void BM_ResampleImage(benchmark::State& state) {
    CImage work;
    for (auto _ : state) {
        // The same in-place restore as the halving, with the timer paused.
        state.PauseTiming();
        work = sourceImage();
        state.ResumeTiming();
        work.resample(resampledSide, resampledSide);
        benchmark::DoNotOptimize(work.getData());
    }
}
BENCHMARK(BM_ResampleImage)->Unit(benchmark::kMillisecond);

// Area average with fractional coverage of the border pixels, one output
// pixel at a time.
void BM_ResampleReferenceLoop(benchmark::State& state) {
    const unsigned char* in = sourceImage().getData();
    // Each output pixel covers 2048 / 1500, about 1.365 source pixels, per axis.
    const double scale = double(side) / resampledSide;
    for (auto _ : state) {
        std::vector<unsigned char> out(std::size_t(resampledSide) * resampledSide * channels);
        for (unsigned int j = 0; j < resampledSide; ++j) {
            // Output row j spans [j * scale, (j + 1) * scale) in source rows. Row 0 spans [0,
            // 1.365), taking source row 0 with weight 1 and row 1 with weight about 0.365.
            const double y0 = j * scale, y1 = (j + 1) * scale;
            for (unsigned int i = 0; i < resampledSide; ++i) {
                const double x0 = i * scale, x1 = (i + 1) * scale;
                float sums[channels] = {};
                float total = 0;
                // The loop runs over rows from the floor of y0 up to the ceiling of y1, never past
                // the last source row.
                for (unsigned int py = unsigned(y0); py < std::min<double>(std::ceil(y1), side); ++py) {
                    const float wy = float(std::min<double>(py + 1, y1) - std::max<double>(py, y0));
                    for (unsigned int px = unsigned(x0); px < std::min<double>(std::ceil(x1), side); ++px) {
                        // A pixel's weight is the product of its overlaps in y and x, so border
                        // pixels count by the fraction covered.
                        const float w = wy * float(std::min<double>(px + 1, x1) - std::max<double>(px, x0));
                        const unsigned char* p = in + (std::size_t(px) + std::size_t(py) * side) * channels;
                        for (unsigned int c = 0; c < channels; ++c)
                            sums[c] += p[c] * w;
                        total += w;
                    }
                }
                unsigned char* o = &out[(std::size_t(i) + std::size_t(j) * resampledSide) * channels];
                // Dividing by the summed weights normalises the average, and the cast truncates
                // it.
                for (unsigned int c = 0; c < channels; ++c)
                    o[c] = static_cast<unsigned char>(sums[c] / total);
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ResampleReferenceLoop)->Unit(benchmark::kMillisecond);

#ifdef QUILL_HAVE_STB_RESIZE
// Resizes the shared source with stb's generic entry point. Strides of 0 mean tightly packed rows
// and -1 marks no alpha channel. Edges clamp, and the box filter runs in a linear colour space, so
// no gamma conversion is applied.
void stbBox(benchmark::State& state, unsigned int outSide) {
    const unsigned char* in = sourceImage().getData();
    for (auto _ : state) {
        std::vector<unsigned char> out(std::size_t(outSide) * outSide * channels);
        stbir_resize_uint8_generic(in, side, side, 0, out.data(), outSide, outSide, 0, channels, -1, 0,
                                   STBIR_EDGE_CLAMP, STBIR_FILTER_BOX, STBIR_COLORSPACE_LINEAR, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
}
void BM_HalveStbResize(benchmark::State& state) {
    stbBox(state, side / 2);
}
BENCHMARK(BM_HalveStbResize)->Unit(benchmark::kMillisecond);
void BM_ResampleStbResize(benchmark::State& state) {
    stbBox(state, resampledSide);
}
BENCHMARK(BM_ResampleStbResize)->Unit(benchmark::kMillisecond);
#endif

// Blur of one channel of a 512 x 512 RGBA image: the disc kernel costs
// (2r + 1)^2 taps per pixel; a separable box blur of the same reach costs
// 2(2r + 1).
constexpr unsigned int blurSide = 512;

// Deterministic content: each byte is the top byte of its index times a fixed odd constant.
CImage blurSource() {
    CImage image(blurSide, blurSide, channels, CImage::Color);
    for (unsigned int i = 0; i < image.size(); ++i)
        image.getData()[i] = static_cast<unsigned char>((i * 2654435761u) >> 24);
    return image;
}

void BM_BlurChannel(benchmark::State& state) {
    const CImage source = blurSource();
    // work is never restored, so each iteration blurs the previous result again.
    CImage work = source;
    const float radius = float(state.range(0));
    for (auto _ : state) {
        work.blurChannel(0, radius, true);
        benchmark::DoNotOptimize(work.getData());
    }
}
BENCHMARK(BM_BlurChannel)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_BlurSeparableReference(benchmark::State& state) {
    CImage work = blurSource();
    const int reach = int(state.range(0));
    std::vector<float> row(blurSide);
    std::vector<unsigned char> pass(std::size_t(blurSide) * blurSide);
    for (auto _ : state) {
        unsigned char* data = work.getData();
        // Horizontal pass into pass[], vertical pass back into the channel,
        // both wrapping like the tiled blur.
        for (unsigned int y = 0; y < blurSide; ++y)
            for (unsigned int x = 0; x < blurSide; ++x) {
                float sum = 0;
                // Taps wrap around the image edge: the unsigned sum x + d + 512, reduced modulo
                // 512, turns x = 0, d = -2 into column 510. Only channel 0 is read, at a stride of
                // 4 bytes.
                for (int d = -reach; d <= reach; ++d)
                    sum += data[((x + d + blurSide) % blurSide + std::size_t(y) * blurSide) * channels];
                // The box average divides by 2r + 1 taps, 9 for r = 4, and truncates.
                pass[x + std::size_t(y) * blurSide] = static_cast<unsigned char>(sum / float(2 * reach + 1));
            }
        // The vertical pass reads the single-channel pass buffer and writes back into channel 0 of
        // the image.
        for (unsigned int x = 0; x < blurSide; ++x)
            for (unsigned int y = 0; y < blurSide; ++y) {
                float sum = 0;
                for (int d = -reach; d <= reach; ++d)
                    sum += pass[x + std::size_t((y + d + blurSide) % blurSide) * blurSide];
                data[(x + std::size_t(y) * blurSide) * channels] =
                    static_cast<unsigned char>(sum / float(2 * reach + 1));
            }
        benchmark::DoNotOptimize(data);
    }
}
BENCHMARK(BM_BlurSeparableReference)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

// The viewer's start-up shadow sprite.
void BM_RadialSprite(benchmark::State& state) {
    CImage sprite;
    for (auto _ : state) {
        // setSize runs each iteration, so sizing the sprite is timed along with the fill.
        sprite.setSize(256, 256, 4);
        // The two colours differ only in their last component.
        igRadial(sprite, CGColor(1, 1, 1, 1), CGColor(1, 1, 1, 0), true);
        benchmark::DoNotOptimize(sprite.getData());
    }
}
BENCHMARK(BM_RadialSprite)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
