// Halving, doubling, power-of-two stepping, box resampling and aligning sets.
#include "image/image.h"

#include "math/vector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;

// Averages count pixels into out: bytes (floor), or, for 3-channel normal
// maps, the normalised sum of the decoded vectors.
void averagePixels(const unsigned char* const* pixels, unsigned int count, unsigned int channels,
                   bool normals, unsigned char* out) {
    // With normals set, only the first three channels are read and written. Each byte is decoded,
    // the vectors are summed and the sum is normalised, so the count needs no division.
    if (normals) {
        float sum[3] = {0, 0, 0};
        for (unsigned int p = 0; p < count; ++p)
            for (unsigned int c = 0; c < 3; ++c)
                sum[c] += CImage::decodeNormal(pixels[p][c]);
        Math::_normalize0(sum);
        for (unsigned int c = 0; c < 3; ++c)
            out[c] = CImage::encodeNormal(sum[c]);
        return;
    }
    for (unsigned int c = 0; c < channels; ++c) {
        unsigned int total = 0;
        for (unsigned int p = 0; p < count; ++p)
            total += pixels[p][c];
        // Shifting by 1 divides by 2 and shifting by 2 divides by 4. This is an exact floor
        // average only for the counts 2 and 4 that the callers pass; for example, 255 and 254 give
        // 509 >> 1 = 254.
        out[c] = static_cast<unsigned char>(count == 2 ? total >> 1 : total >> 2);
    }
}

void average2(const unsigned char* a, const unsigned char* b, unsigned int channels, bool normals,
              unsigned char* out) {
    const unsigned char* pixels[2] = {a, b};
    averagePixels(pixels, 2, channels, normals, out);
}

// The pixels one box edge pair covers along an axis, with the weights of
// its first and last pixel (the ones in between weigh 1).
struct Span {
    std::int64_t first;
    std::int64_t last;
    float firstWeight;
    float lastWeight;
};

std::int64_t pixelIndex(float position, unsigned int size) {
    const float scaled = position * float(size);
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= float(size) + 1.0f)
        return std::int64_t(size) + 1;
    return static_cast<std::int64_t>(scaled);
}

// Edge weights follow the position of each edge inside its pixel, smoothed
// by a half cosine.
Span spanOf(float from, float to, unsigned int size) {
    const float pixelSize = 1.0f / float(size);
    const double fromFraction = std::fmod(double(from), double(pixelSize)) / pixelSize;
    const double toFraction = std::fmod(double(to), double(pixelSize)) / pixelSize;
    Span span;
    // Each fraction is where its edge sits inside its pixel. The first pixel counts fully when the
    // box starts at the pixel's beginning (fraction 0 gives weight 1), and the last pixel mirrors
    // this. Example: size 4 and the box 1/3..2/3 give pixels 1 and 2, each weighted (1 +
    // cos(pi/3)) / 2 = 0.75.
    span.firstWeight = float((1.0 + std::cos(pi * fromFraction)) / 2.0);
    span.lastWeight = float((1.0 + std::cos(pi * (1.0 - toFraction))) / 2.0);
    span.first = pixelIndex(from, size);
    span.last = pixelIndex(to, size);
    // When both edges fall in one pixel, the span is widened to that pixel and the next. A
    // vanishing first weight is replaced so that the two weights add up to 1.
    if (span.first == span.last) {
        span.last = span.first + 1;
        if (span.firstWeight < 1e-6f)
            span.firstWeight = 1.0f - span.lastWeight;
    } else if (to - from <= pixelSize) {
        // A box no wider than one pixel that crosses into the next gets weights adding up to 1.
        // For size 4 and the box 0.25..0.5, pixel 1 weighs 1 and pixel 2 weighs 0.
        span.lastWeight = 1.0f - span.firstWeight;
    }
    return span;
}

float weightAt(const Span& span, std::int64_t index) {
    if (index == span.first)
        return span.firstWeight;
    if (index == span.last)
        return span.lastWeight;
    return 1.0f;
}

// Weighted sums over the pixels of the two spans that lie inside the image.
// Calls add(pixel, weight) for each; returns the total weight.
template <typename Add>
float sumBox(const unsigned char* data, unsigned int width, unsigned int height, unsigned int channels,
             const Span& columns, const Span& rows, Add add) {
    float total = 0.0f;
    // Only the high end is clamped, because pixelIndex never returns a negative index. Pixels past
    // the right or bottom border add no weight, and a span starting past the border leaves total
    // at 0.
    const std::int64_t lastColumn = std::min<std::int64_t>(columns.last, std::int64_t(width) - 1);
    const std::int64_t lastRow = std::min<std::int64_t>(rows.last, std::int64_t(height) - 1);
    for (std::int64_t i = columns.first; i <= lastColumn; ++i) {
        const float wx = weightAt(columns, i);
        for (std::int64_t j = rows.first; j <= lastRow; ++j) {
            const float weight = wx * weightAt(rows, j);
            add(data + (std::size_t(i) + std::size_t(j) * width) * channels, weight);
            total += weight;
        }
    }
    return total;
}

void cubeBytes(const unsigned char* data, unsigned int width, unsigned int height, unsigned int channels,
               const Span& columns, const Span& rows, unsigned char* out) {
    // Holds one weighted sum per channel, so channels must not exceed 256.
    float sums[256];
    std::fill(sums, sums + channels, 0.0f);
    const float total =
        sumBox(data, width, height, channels, columns, rows, [&](const unsigned char* p, float weight) {
            for (unsigned int c = 0; c < channels; ++c)
                sums[c] += float(p[c]) * weight;
        });
    for (unsigned int c = 0; c < channels; ++c) {
        // Dividing by the weight actually summed keeps averages right where part of the box falls
        // outside the image; a box wholly outside gives 0. Values are then clamped to 0..255 and
        // truncated; for example, a sum of 300 over weight 2 gives 150.
        const float value = total > 0.0f ? sums[c] / total : 0.0f;
        out[c] = value >= 255.0f ? 255 : (value > 0.0f ? static_cast<unsigned char>(value) : 0);
    }
}

void cubeNormal(const unsigned char* data, unsigned int width, unsigned int height, unsigned int channels,
                const Span& columns, const Span& rows, unsigned char* out) {
    float sum[3] = {0, 0, 0};
    // The weights are not divided out, since normalising the summed vector removes its length.
    // Only the first three channels are written.
    sumBox(data, width, height, channels, columns, rows, [&](const unsigned char* p, float weight) {
        for (unsigned int c = 0; c < 3; ++c)
            sum[c] += CImage::decodeNormal(p[c]) * weight;
    });
    Math::_normalize0(sum);
    for (unsigned int c = 0; c < 3; ++c)
        out[c] = CImage::encodeNormal(sum[c]);
}

} // namespace

bool CImage::scaleXHalf() {
    // Fewer than two columns leaves the image untouched and returns false. An odd width drops its
    // last column: width 5 becomes 2, built from columns 0+1 and 2+3.
    if (width_ < 2)
        return false;
    const unsigned int newWidth = width_ / 2;
    const bool normals = contentType_ != Color && channels_ == 3;
    // When size() is 0, nothing is allocated, the loop is skipped and replaceBuffer gets nullptr
    // with the new dimensions.
    unsigned char* fresh = size() ? new unsigned char[std::size_t(newWidth) * height_ * channels_] : nullptr;
    for (unsigned int y = 0; fresh && y < height_; ++y)
        for (unsigned int x = 0; x < newWidth; ++x)
            average2(pixel(2 * x, y), pixel(2 * x + 1, y), channels_, normals,
                     fresh + (std::size_t(x) + std::size_t(y) * newWidth) * channels_);
    replaceBuffer(fresh, newWidth, height_, channels_);
    return true;
}

bool CImage::scaleYHalf() {
    if (height_ < 2)
        return false;
    const unsigned int newHeight = height_ / 2;
    const bool normals = contentType_ != Color && channels_ == 3;
    unsigned char* fresh = size() ? new unsigned char[std::size_t(width_) * newHeight * channels_] : nullptr;
    for (unsigned int y = 0; fresh && y < newHeight; ++y)
        for (unsigned int x = 0; x < width_; ++x)
            average2(pixel(x, 2 * y), pixel(x, 2 * y + 1), channels_, normals,
                     fresh + (std::size_t(x) + std::size_t(y) * width_) * channels_);
    replaceBuffer(fresh, width_, newHeight, channels_);
    return true;
}

bool CImage::scaleHalf() {
    if (width_ < 2 || height_ < 2)
        return false;
    const unsigned int newWidth = width_ / 2, newHeight = height_ / 2;
    const bool normals = contentType_ != Color && channels_ == 3;
    unsigned char* fresh =
        size() ? new unsigned char[std::size_t(newWidth) * newHeight * channels_] : nullptr;
    // The first loop runs only for byte content and the second only for normal maps, so each
    // output pixel is written once.
    for (unsigned int y = 0; fresh && !normals && y < newHeight; ++y) {
        // Byte averages straight along the two source rows.
        const unsigned char* below = pixel(0, 2 * y);
        const unsigned char* above = pixel(0, 2 * y + 1);
        unsigned char* out = fresh + std::size_t(y) * newWidth * channels_;
        for (unsigned int x = 0; x < newWidth; ++x)
            for (unsigned int c = 0; c < channels_; ++c) {
                // These are the offsets of channel c in source pixels 2x and 2x + 1 within a row.
                // The four bytes are floor-averaged; for example, 10, 11, 12 and 13 give 46 >> 2 =
                // 11.
                const std::size_t left = std::size_t(2 * x) * channels_ + c, right = left + channels_;
                *out++ = static_cast<unsigned char>(
                    (below[left] + below[right] + above[left] + above[right]) >> 2);
            }
    }
    for (unsigned int y = 0; fresh && normals && y < newHeight; ++y)
        for (unsigned int x = 0; x < newWidth; ++x) {
            const unsigned char* four[4] = {pixel(2 * x, 2 * y), pixel(2 * x + 1, 2 * y),
                                            pixel(2 * x, 2 * y + 1), pixel(2 * x + 1, 2 * y + 1)};
            averagePixels(four, 4, channels_, normals,
                          fresh + (std::size_t(x) + std::size_t(y) * newWidth) * channels_);
        }
    replaceBuffer(fresh, newWidth, newHeight, channels_);
    return true;
}

void CImage::scaleXDouble() {
    std::uint32_t bytes;
    // A width above 0x7FFFFFFF would overflow 2 * width_, and byteSize must accept the doubled
    // buffer. Any refusal, or a width of 0, returns with the image unchanged, which scaleTo reads
    // as no progress.
    if (!width_ || width_ > 0x7FFFFFFFu || !byteSize(2 * width_, height_, channels_, bytes))
        return;
    const unsigned int newWidth = 2 * width_;
    const bool normals = contentType_ != Color && channels_ == 3;
    unsigned char* fresh = bytes ? new unsigned char[bytes] : nullptr;
    for (unsigned int y = 0; bytes && y < height_; ++y) {
        unsigned char* row = fresh + std::size_t(y) * newWidth * channels_;
        for (unsigned int x = 0; x < width_; ++x) {
            // Even columns copy the source, odd columns average a pixel with its right neighbour,
            // and the last odd column repeats the last pixel. Width 3 gives s0, (s0+s1)/2, s1,
            // (s1+s2)/2, s2, s2.
            std::memcpy(row + std::size_t(2 * x) * channels_, pixel(x, y), channels_);
            unsigned char* odd = row + std::size_t(2 * x + 1) * channels_;
            if (x + 1 < width_)
                average2(pixel(x, y), pixel(x + 1, y), channels_, normals, odd);
            else
                std::memcpy(odd, pixel(x, y), channels_);
        }
    }
    replaceBuffer(fresh, newWidth, height_, channels_);
}

void CImage::scaleYDouble() {
    std::uint32_t bytes;
    if (!height_ || height_ > 0x7FFFFFFFu || !byteSize(width_, 2 * height_, channels_, bytes))
        return;
    const unsigned int newHeight = 2 * height_;
    const bool normals = contentType_ != Color && channels_ == 3;
    const std::size_t rowBytes = std::size_t(width_) * channels_;
    unsigned char* fresh = bytes ? new unsigned char[bytes] : nullptr;
    for (unsigned int y = 0; bytes && y < height_; ++y) {
        unsigned char* even = fresh + std::size_t(2 * y) * rowBytes;
        unsigned char* odd = even + rowBytes;
        std::memcpy(even, pixel(0, y), rowBytes);
        // The last source row has no row below it, so it is copied into both output rows.
        if (y + 1 == height_) {
            std::memcpy(odd, pixel(0, y), rowBytes);
            continue;
        }
        for (unsigned int x = 0; x < width_; ++x)
            average2(pixel(x, y), pixel(x, y + 1), channels_, normals, odd + std::size_t(x) * channels_);
    }
    replaceBuffer(fresh, width_, newHeight, channels_);
}

void CImage::scaleDouble() {
    if (width_ > 0x7FFFFFFFu || height_ > 0x7FFFFFFFu)
        return;
    const unsigned int newWidth = 2 * width_, newHeight = 2 * height_;
    // With a zero side, only the dimensions are doubled and no pixels are touched; for example, 0
    // x 5 becomes 0 x 10.
    if (!width_ || !height_) {
        width_ = newWidth;
        height_ = newHeight;
        return;
    }
    std::uint32_t bytes;
    if (!byteSize(newWidth, newHeight, channels_, bytes))
        return;
    unsigned char* fresh = bytes ? new unsigned char[bytes] : nullptr;
    const unsigned int n = channels_;
    auto at = [&](unsigned int x, unsigned int y) {
        return fresh + (std::size_t(x) + std::size_t(y) * newWidth) * n;
    };
    for (unsigned int y = 0; bytes && y < height_; ++y)
        for (unsigned int x = 0; x < width_; ++x) {
            // Source pixel (x, y) fills the 2 x 2 block at (2x, 2y) with itself, its averages with
            // the lower and right neighbours, and the four-way average. The odd cells of the last
            // column and row are filled by the copies below. Every call passes false, so all
            // content is averaged as bytes.
            std::memcpy(at(2 * x, 2 * y), pixel(x, y), n);
            if (y + 1 < height_)
                average2(pixel(x, y), pixel(x, y + 1), n, false, at(2 * x, 2 * y + 1));
            if (x + 1 < width_)
                average2(pixel(x, y), pixel(x + 1, y), n, false, at(2 * x + 1, 2 * y));
            if (x + 1 < width_ && y + 1 < height_) {
                const unsigned char* four[4] = {pixel(x, y), pixel(x + 1, y), pixel(x, y + 1),
                                                pixel(x + 1, y + 1)};
                averagePixels(four, 4, n, false, at(2 * x + 1, 2 * y + 1));
            }
        }
    // The last column first, then the last row, so the top right corner
    // comes from the pixel diagonally below left of it.
    for (unsigned int y = 0; bytes && y < newHeight; ++y)
        std::memcpy(at(newWidth - 1, y), at(newWidth - 2, y), n);
    for (unsigned int x = 0; bytes && x < newWidth; ++x)
        std::memcpy(at(x, newHeight - 1), at(x, newHeight - 2), n);
    replaceBuffer(fresh, newWidth, newHeight, channels_);
}

bool CImage::scaleTo(unsigned int width, unsigned int height) {
    // Doubling runs while the size is at most half the target, and halving runs while it is at
    // least twice the target. So 20 reaches 5 via 10, but 3 aimed at 13 stops at 12, returns false
    // and stays at 12.
    if (!width_ || !height_ || !width || !height)
        return false;
    // Each loop also stops when a step makes no progress (a refused size).
    while (width_ <= width / 2) {
        const unsigned int before = width_;
        scaleXDouble();
        if (width_ == before)
            break;
    }
    while (height_ <= height / 2) {
        const unsigned int before = height_;
        scaleYDouble();
        if (height_ == before)
            break;
    }
    while (width_ >= 2 * std::uint64_t(width) && scaleXHalf()) {
    }
    while (height_ >= 2 * std::uint64_t(height) && scaleYHalf()) {
    }
    return width_ == width && height_ == height;
}

void CImage::resample(unsigned int width, unsigned int height) {
    if (!width || !height)
        return;
    // A false return from scaleTo keeps its doubling or halving, so the box resampling below
    // starts from that already scaled image.
    if (width_ && height_ && scaleTo(width, height))
        return;
    std::uint32_t bytes;
    if (!byteSize(width, height, channels_, bytes))
        return;
    unsigned char* fresh = bytes ? new unsigned char[bytes] : nullptr;
    if (fresh) {
        // Every output column shares its span, and every row.
        std::vector<Span> columns(width), rows(height);
        // Output column i covers i / width to (i + 1) / width of the source's 0..1 range, and rows
        // do the same.
        for (unsigned int i = 0; i < width; ++i)
            columns[i] = spanOf(float(i) / float(width), float(i + 1) / float(width), width_);
        for (unsigned int j = 0; j < height; ++j)
            rows[j] = spanOf(float(j) / float(height), float(j + 1) / float(height), height_);
        const bool normals = isNormalMap();
        const bool empty = !data_;
        for (unsigned int j = 0; j < height; ++j)
            for (unsigned int i = 0; i < width; ++i) {
                unsigned char* out = fresh + (std::size_t(i) + std::size_t(j) * width) * channels_;
                // Without source data, each output pixel is zero; for a normal map, its first
                // three bytes are set to 255, 128, 128.
                if (empty) {
                    std::memset(out, 0, channels_);
                    if (normals)
                        out[0] = 255, out[1] = 128, out[2] = 128;
                    continue;
                }
                cubeBytes(data_, width_, height_, channels_, columns[i], rows[j], out);
                // Normal maps are first byte-averaged over all channels, then cubeNormal
                // overwrites the first three, so any further channels keep the byte average.
                if (normals)
                    cubeNormal(data_, width_, height_, channels_, columns[i], rows[j], out);
            }
    }
    replaceBuffer(fresh, width, height, channels_);
}

void CImage::getCube(float x0, float y0, float x1, float y1, unsigned char* out) const {
    // The box edges are fractions of width and height from 0 to 1. Without data, every channel is
    // set to 0.
    if (!data_) {
        std::memset(out, 0, channels_);
        return;
    }
    cubeBytes(data_, width_, height_, channels_, spanOf(x0, x1, width_), spanOf(y0, y1, height_), out);
}

void CImage::getNormalCube(float x0, float y0, float x1, float y1, unsigned char* out) const {
    // Without data, or with fewer than three channels, the fixed value 255, 128, 128 is written.
    if (!data_ || channels_ < 3) {
        out[0] = 255, out[1] = 128, out[2] = 128;
        return;
    }
    cubeNormal(data_, width_, height_, channels_, spanOf(x0, x1, width_), spanOf(y0, y1, height_), out);
}

namespace {

// Returns true when any non-null image differs from the first non-null one in width, height or
// channel count. Nulls are skipped, so zero or one image gives false.
template <typename At> bool alignable(unsigned int count, At at) {
    const CImage* first = nullptr;
    for (unsigned int i = 0; i < count; ++i) {
        const CImage* image = at(i);
        if (!image)
            continue;
        if (!first) {
            first = image;
            continue;
        }
        if (image->getWidth() != first->getWidth() || image->getHeight() != first->getHeight() ||
            image->getChannels() != first->getChannels())
            return true;
    }
    return false;
}

template <typename At> void align(unsigned int count, At at) {
    // Each target value is the largest among the non-null images, taken separately. For example,
    // 64 x 32 with 3 channels and 16 x 64 with 4 channels give 64 x 64 with 4.
    unsigned int width = 0, height = 0;
    unsigned char channels = 0;
    for (unsigned int i = 0; i < count; ++i)
        if (const CImage* image = at(i)) {
            width = std::max(width, image->getWidth());
            height = std::max(height, image->getHeight());
            channels = std::max(channels, image->getChannels());
        }
    for (unsigned int i = 0; i < count; ++i) {
        CImage* image = at(i);
        if (!image)
            continue;
        // Non-empty images are first doubled towards the target (16 reaches 64 via 32), which
        // leaves resample only for sizes that are still off.
        if (image->getWidth() && image->getHeight()) {
            while (image->getWidth() <= width / 2) {
                const unsigned int before = image->getWidth();
                image->scaleXDouble();
                if (image->getWidth() == before)
                    break;
            }
            while (image->getHeight() <= height / 2) {
                const unsigned int before = image->getHeight();
                image->scaleYDouble();
                if (image->getHeight() == before)
                    break;
            }
        }
        if (image->getWidth() != width || image->getHeight() != height)
            image->resample(width, height);
        const unsigned char had = image->getChannels();
        // Channels that setChannels adds, from the old count up to the new one, are then set to 0.
        // If the count did not grow, the loop does nothing.
        image->setChannels(channels, CImage::ChannelCopyLast);
        for (unsigned char c = had; c < image->getChannels(); ++c)
            image->setChannel(c, 0);
    }
}

} // namespace

bool alignableImages(const CImage* images, unsigned int count) {
    // A null array gives false. The overloads take either an array of images or an array of
    // pointers, and null pointers in the latter are skipped.
    return images && alignable(count, [images](unsigned int i) { return images + i; });
}

bool alignableImages(const CImage** images, unsigned int count) {
    return images && alignable(count, [images](unsigned int i) { return images[i]; });
}

void alignImages(CImage* images, unsigned int count) {
    if (images)
        align(count, [images](unsigned int i) { return images + i; });
}

void alignImages(CImage** images, unsigned int count) {
    if (images)
        align(count, [images](unsigned int i) { return images[i]; });
}
