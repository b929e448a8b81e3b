// Height-field tools: disc blur of one channel and normal maps from a channel.
#include "image/image.h"

#include "container/array2d.h"
#include "container/exception.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Wraps a coordinate into 0..size-1 (tiling).
unsigned int wrapped(std::int64_t coordinate, unsigned int size) {
    // C++ % keeps the sign of the dividend, so negatives are shifted up: -1 with size 8 gives -1
    // and then 7.
    const std::int64_t m = coordinate % std::int64_t(size);
    return static_cast<unsigned int>(m < 0 ? m + size : m);
}

} // namespace

// Disc kernel weighing 1 - d²/r², so the centre weighs 1 and offsets at or past the radius drop
// out; e.g. radius 2 gives offset (1,1) weight 0.5 and offset (2,0) weight 0. Without wrap,
// offsets off the image are skipped and the mean is renormalised by the weights that remain.
void CImage::blurChannel(unsigned char channel, float radius, bool wrap) {
    if (channel >= channels_ || !(radius > 0.0f) || !data_)
        return;
    // Offsets beyond the longer side add nothing new without wrap and only
    // repeat pixels with it; the bound keeps a huge radius from hanging.
    const double reachLimit = double(std::max(width_, height_));
    const std::int64_t reach = static_cast<std::int64_t>(std::min(std::ceil(double(radius)), reachLimit));
    const float radiusSquare = radius * radius;
    auto weightOf = [radiusSquare](std::int64_t dx, std::int64_t dy) {
        return 1.0f - float(double(dx) * double(dx) + double(dy) * double(dy)) / radiusSquare;
    };
    // The disc weights are the same for every pixel; tabled unless the disc
    // is too large to keep.
    const std::int64_t side = 2 * reach + 1;
    std::vector<float> table;
    // Indexed by (dx+reach)*side + dy+reach; a reach above 512 computes weights inline instead.
    if (side <= 1025) {
        table.resize(std::size_t(side * side));
        for (std::int64_t dx = -reach; dx <= reach; ++dx)
            for (std::int64_t dy = -reach; dy <= reach; ++dy)
                table[std::size_t((dx + reach) * side + dy + reach)] = weightOf(dx, dy);
    }

    // Results go to a separate array so each pixel is blurred from original values, not from
    // neighbours already overwritten.
    CArray2D<unsigned char> work(width_, height_);
    for (unsigned int x = 0; x < width_; ++x)
        for (unsigned int y = 0; y < height_; ++y) {
            float sum = 0.0f, total = 0.0f;
            for (std::int64_t dx = -reach; dx <= reach; ++dx) {
                std::int64_t sx = std::int64_t(x) + dx;
                if (wrap)
                    sx = wrapped(sx, width_);
                else if (sx < 0 || sx >= std::int64_t(width_))
                    continue;
                const float* column = table.empty() ? nullptr : &table[std::size_t((dx + reach) * side)];
                for (std::int64_t dy = -reach; dy <= reach; ++dy) {
                    const float f = column ? column[dy + reach] : weightOf(dx, dy);
                    if (f <= 0.0f)
                        continue;
                    std::int64_t sy = std::int64_t(y) + dy;
                    if (wrap)
                        sy = wrapped(sy, height_);
                    else if (sy < 0 || sy >= std::int64_t(height_))
                        continue;
                    sum += float(pixel(unsigned(sx), unsigned(sy))[channel]) * f;
                    total += f;
                }
            }
            // The centre offset always weighs 1.
            if (!(total > 0.0f))
                fatal(TCodeLocation("E:\\include\\image\\image", "blurChannel", 736),
                      "[counter > 0] evaluates to false");
            // The weighted mean is capped at 255 and truncated.
            work.get(x, y) = static_cast<unsigned char>(std::min(sum / total, 255.0f));
        }
    for (unsigned int y = 0; y < height_; ++y)
        for (unsigned int x = 0; x < width_; ++x)
            pixel(x, y)[channel] = work.get(x, y);
}

// Writes a tangent-space normal map from central differences of one height channel, scaled by side
// length and strength. Without wrap, edges difference against the pixel itself. A flat area gives
// (0, 0, 1), stored as (128, 128, 255), and an out-of-range channel uses the last one.
void CImage::toNormalMap(CImage& target, float strength, bool wrap, unsigned char channel) const {
    if (!channels_)
        return;
    if (&target == this) {
        // Resizing the target would free the heights being read.
        const CImage heights(*this);
        heights.toNormalMap(target, strength, wrap, channel);
        return;
    }
    if (channel >= channels_)
        channel = static_cast<unsigned char>(channels_ - 1);
    // target becomes 3 channels of the same size, and its old contents are not kept.
    if (!target.setSize(width_, height_, 3))
        return;
    target.setContentType(TangentNormal);

    const float sx = float(width_ * 0.001953125 / 255 * strength);
    const float sy = float(height_ * 0.001953125 / 255 * strength);
    auto height = [&](unsigned int x, unsigned int y) { return float(pixel(x, y)[channel]); };
    for (unsigned int x = 0; x < width_; ++x)
        for (unsigned int y = 0; y < height_; ++y) {
            const unsigned int left = x > 0 ? x - 1 : (wrap ? width_ - 1 : 0);
            const unsigned int right = x + 1 < width_ ? x + 1 : (wrap ? 0 : x);
            const unsigned int below = y > 0 ? y - 1 : (wrap ? height_ - 1 : 0);
            const unsigned int above = y + 1 < height_ ? y + 1 : (wrap ? 0 : y);
            // Negated slopes: heights rising to the right tilt the normal towards -x.
            const float dx = -(height(right, y) - height(left, y)) * sx;
            const float dy = -(height(x, above) - height(x, below)) * sy;
            // Normalises (dx, dy, 1) to unit length before encoding.
            const float length = std::sqrt(1.0f + dx * dx + dy * dy);
            const float normal[3] = {dx / length, dy / length, 1.0f / length};
            target.setNormal(x, y, normal);
        }
}
