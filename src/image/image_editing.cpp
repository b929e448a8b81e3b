// Mirroring, quarter turns, rectangles, drawing, filling and channel moves.
#include "image/image.h"

#include "container/random.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// The library's one pseudo-random sequence for noise fills.
CRandom& noiseSource() {
    // This function-local static is shared by all noise fills, so each fill continues the sequence
    // of the one before.
    static CRandom generator;
    return generator;
}

// NaN and values up to 0 give 0, 254.9 gives 254, and 300 gives 255.
unsigned char truncToByte(float value) {
    if (!(value > 0.0f))
        return 0;
    if (value >= 255.0f)
        return 255;
    return static_cast<unsigned char>(value);
}

// Swaps two pixels of a normal map, negating one component of both normals;
// channels from 3 on move with their pixel.
void swapNormals(unsigned char* a, unsigned char* b, unsigned int channels, unsigned int negated) {
    float na[3], nb[3];
    for (unsigned int c = 0; c < 3; ++c) {
        na[c] = CImage::decodeNormal(a[c]);
        nb[c] = CImage::decodeNormal(b[c]);
    }
    // With negated 0, a normal with x 0.5 at a ends up at b with x -0.5, as a mirror needs.
    na[negated] = -na[negated];
    nb[negated] = -nb[negated];
    for (unsigned int c = 0; c < 3; ++c) {
        a[c] = CImage::encodeNormal(nb[c]);
        b[c] = CImage::encodeNormal(na[c]);
    }
    for (unsigned int c = 3; c < channels; ++c)
        std::swap(a[c], b[c]);
}

void swapBytes(unsigned char* a, unsigned char* b, unsigned int count) {
    for (unsigned int c = 0; c < count; ++c)
        std::swap(a[c], b[c]);
}

} // namespace

// Non-color images need three channels to hold a normal and are otherwise left alone. Normal maps
// also negate x, and with an odd width the middle column does not move.
void CImage::flipHorizontal() {
    if (!data_ || (contentType_ != Color && channels_ < 3))
        return;
    const bool normals = isNormalMap();
    for (unsigned int y = 0; y < height_; ++y)
        for (unsigned int i = 0; i < width_ / 2; ++i) {
            unsigned char* left = pixel(i, y);
            unsigned char* right = pixel(width_ - 1 - i, y);
            if (normals)
                swapNormals(left, right, channels_, 0);
            else
                swapBytes(left, right, channels_);
        }
}

void CImage::flipVertical() {
    if (!data_ || (contentType_ != Color && channels_ < 3))
        return;
    const bool normals = isNormalMap();
    // Rows are contiguous, so non-normal images swap whole rows at once.
    const std::size_t rowBytes = std::size_t(width_) * channels_;
    for (unsigned int j = 0; j < height_ / 2; ++j) {
        unsigned char* bottom = pixel(0, j);
        unsigned char* top = pixel(0, height_ - 1 - j);
        if (!normals) {
            swapBytes(bottom, top, static_cast<unsigned int>(rowBytes));
            continue;
        }
        // Normal maps go pixel by pixel, negating y.
        for (unsigned int x = 0; x < width_; ++x)
            swapNormals(bottom + std::size_t(x) * channels_, top + std::size_t(x) * channels_, channels_, 1);
    }
}

namespace {

// Builds the turned buffer: new pixel (x', y') of a newWidth-wide image takes
// old pixel source(x', y'). Normal maps turn (x, y) into (sx*y, sy*x).
template <typename SourceOf>
unsigned char* turned(const unsigned char* data, unsigned int oldWidth, unsigned int newWidth,
                      unsigned int newHeight, unsigned int channels, bool normals, float sx, float sy,
                      SourceOf sourceOf) {
    if (!data)
        return nullptr;
    // The caller takes fresh and hands it to replaceBuffer.
    unsigned char* fresh = new unsigned char[std::size_t(newWidth) * newHeight * channels];
    for (unsigned int y = 0; y < newHeight; ++y)
        for (unsigned int x = 0; x < newWidth; ++x) {
            unsigned int ox, oy;
            sourceOf(x, y, ox, oy);
            const unsigned char* from = data + (std::size_t(ox) + std::size_t(oy) * oldWidth) * channels;
            unsigned char* to = fresh + (std::size_t(x) + std::size_t(y) * newWidth) * channels;
            // All channels are copied first, and for normal maps the first three are then
            // rewritten, so extra channels such as alpha move unchanged.
            std::memcpy(to, from, channels);
            if (normals) {
                const float nx = CImage::decodeNormal(from[0]);
                const float ny = CImage::decodeNormal(from[1]);
                to[0] = CImage::encodeNormal(sx * ny);
                to[1] = CImage::encodeNormal(sy * nx);
                to[2] = CImage::encodeNormal(CImage::decodeNormal(from[2]));
            }
        }
    return fresh;
}

} // namespace

void CImage::rotate90CW() {
    const unsigned int oldWidth = width_;
    // Clockwise: the normal (x, y, z) becomes (y, -x, z).
    unsigned char* fresh =
        turned(data_, oldWidth, height_, width_, channels_, isNormalMap(), 1.0f, -1.0f,
               [oldWidth](unsigned int x, unsigned int y, unsigned int& ox, unsigned int& oy) {
                   // Example: a 4x2 image becomes 2x4, and new pixel (1, 0) comes from old (3, 1).
                   ox = oldWidth - 1 - y;
                   oy = x;
               });
    // Width and height swap, and replaceBuffer frees the old buffer.
    replaceBuffer(fresh, height_, width_, channels_);
}

void CImage::rotate90CCW() {
    const unsigned int oldHeight = height_;
    // Counterclockwise: (x, y, z) becomes (-y, x, z).
    unsigned char* fresh =
        turned(data_, width_, height_, width_, channels_, isNormalMap(), -1.0f, 1.0f,
               [oldHeight](unsigned int x, unsigned int y, unsigned int& ox, unsigned int& oy) {
                   // Example: a 4x2 image becomes 2x4, and new pixel (1, 0) comes from old (0, 0).
                   ox = y;
                   oy = oldHeight - 1 - x;
               });
    replaceBuffer(fresh, height_, width_, channels_);
}

// out receives packed rows of w*channels bytes. A block rejected by containsRectangle returns
// false, and a zero row width returns true without touching out.
bool CImage::exportRectangle(unsigned int x, unsigned int y, unsigned int w, unsigned int h,
                             unsigned char* out) const {
    if (!containsRectangle(x, y, w, h))
        return false;
    const std::size_t rowBytes = std::size_t(w) * channels_;
    if (!rowBytes)
        return true;
    for (unsigned int r = 0; r < h; ++r)
        std::memcpy(out + r * rowBytes, pixel(x, y + r), rowBytes);
    return true;
}

// Each byte becomes byte/255, so 255 reads back as 1.0.
bool CImage::exportRectangle(unsigned int x, unsigned int y, unsigned int w, unsigned int h,
                             float* out) const {
    if (!containsRectangle(x, y, w, h))
        return false;
    const std::size_t rowBytes = std::size_t(w) * channels_;
    for (unsigned int r = 0; r < h; ++r) {
        const unsigned char* from = rowBytes ? pixel(x, y + r) : nullptr;
        for (std::size_t i = 0; i < rowBytes; ++i)
            out[r * rowBytes + i] = float(from[i]) / 255.0f;
    }
    return true;
}

// Reads packed rows of w*channels bytes from in, the layout exportRectangle writes.
bool CImage::importRectangle(unsigned int x, unsigned int y, unsigned int w, unsigned int h,
                             const unsigned char* in) {
    if (!containsRectangle(x, y, w, h))
        return false;
    const std::size_t rowBytes = std::size_t(w) * channels_;
    if (!rowBytes)
        return true;
    for (unsigned int r = 0; r < h; ++r)
        std::memcpy(pixel(x, y + r), in + r * rowBytes, rowBytes);
    return true;
}

// Floats pass through floatToByte, so they are expected in 0..1 and truncated, e.g. 0.5 stores
// 127.
bool CImage::importRectangle(unsigned int x, unsigned int y, unsigned int w, unsigned int h,
                             const float* in) {
    if (!containsRectangle(x, y, w, h))
        return false;
    const std::size_t rowBytes = std::size_t(w) * channels_;
    for (unsigned int r = 0; r < h; ++r) {
        unsigned char* to = rowBytes ? pixel(x, y + r) : nullptr;
        for (std::size_t i = 0; i < rowBytes; ++i)
            to[i] = floatToByte(in[r * rowBytes + i]);
    }
    return true;
}

// Source's top-left goes to (x, y), clipped at the right and bottom edges, and only the k channels
// both images share are combined. Without a fourth source channel, alpha would always be 255, so
// the alpha modes fall back to their plain forms.
void CImage::draw(const CImage* source, unsigned int x, unsigned int y, eImageCombiner mode) {
    if (!source || x >= width_ || y >= height_ || !data_ || !source->data_)
        return;
    const unsigned int drawnWidth = std::min(source->width_, width_ - x);
    const unsigned int drawnHeight = std::min(source->height_, height_ - y);
    const unsigned int k = std::min(channels_, source->channels_);
    if (!drawnWidth || !drawnHeight || !k)
        return;
    if (source->channels_ != 4) {
        if (mode == CombineAlphaBlend)
            mode = CombineReplace;
        else if (mode == CombineAddAlpha)
            mode = CombineAdd;
    }
    // Relies on enum order: only modes from CombineReplace to CombineAdd are drawn, and anything
    // else is ignored.
    if (mode < CombineReplace || mode > CombineAdd)
        return;

    for (unsigned int i = 0; i < drawnWidth; ++i)
        for (unsigned int j = 0; j < drawnHeight; ++j) {
            const unsigned char* s = source->pixel(i, j);
            unsigned char* d = pixel(x + i, y + j);
            const unsigned int a = source->channels_ == 4 ? s[3] : 255;
            switch (mode) {
            case CombineReplace:
                for (unsigned int c = 0; c < k; ++c)
                    d[c] = s[c];
                // Extra destination channels repeat the source's last shared channel, e.g. a grey
                // source drawn into RGB gives grey RGB.
                for (unsigned int c = k; c < channels_; ++c)
                    d[c] = s[k - 1];
                break;
            case CombineAlphaBlend:
                if (k < 4) {
                    for (unsigned int c = 0; c < k; ++c)
                        d[c] = static_cast<unsigned char>((d[c] * (255u - a) + s[c] * a) / 255u);
                } else {
                    // Colour moves toward the source by a/da capped at 1, and alpha composites
                    // over: alphas 128 and 64 give m 0.5 and new alpha 128 + 8128/255 = 159. Zero
                    // destination alpha takes the source colour outright.
                    const unsigned int da = d[3];
                    const float m = da == 0 ? 1.0f : std::min(float(a) / float(da), 1.0f);
                    for (unsigned int c = 0; c < 3; ++c)
                        d[c] = truncToByte((1.0f - m) * float(d[c]) + m * float(s[c]));
                    d[3] = static_cast<unsigned char>(da + (a * (255u - da)) / 255u);
                }
                break;
            case CombineMultiply:
                // E.g. 128 and 255 give 128.
                for (unsigned int c = 0; c < k; ++c)
                    d[c] = truncToByte(float(s[c]) * (float(d[c]) / 255.0f) / 255.0f * 255.0f);
                break;
            case CombineScreen:
                // E.g. 128 and 128 give 255 - 63.25, truncated to 191.
                for (unsigned int c = 0; c < k; ++c)
                    d[c] = truncToByte(255.0f - (1.0f - float(d[c]) / 255.0f) *
                                                    (1.0f - float(s[c]) / 255.0f) * 255.0f);
                break;
            case CombineAddAlpha:
                // Adds the source scaled by its alpha and saturates at 255; with four channels,
                // alpha also grows by a²/255.
                if (k >= 3) {
                    for (unsigned int c = 0; c < 3; ++c)
                        d[c] = static_cast<unsigned char>(std::min(255u, d[c] + (s[c] * a) / 255u));
                    if (k == 4)
                        d[3] = static_cast<unsigned char>(std::min(255u, d[3] + (a * a) / 255u));
                } else {
                    for (unsigned int c = 0; c < k; ++c)
                        d[c] = truncToByte(
                            std::min(255.0f, float(d[c]) + std::trunc(float(s[c]) * (float(a) / 255.0f))));
                }
                break;
            case CombineAdd:
                // Saturating add, e.g. 200 + 100 gives 255.
                for (unsigned int c = 0; c < k; ++c)
                    d[c] = static_cast<unsigned char>(std::min(255u, unsigned(d[c]) + s[c]));
                break;
            }
        }
}

// Writes the first min(channels, 4) of r, g, b, a into every pixel; channels past four keep their
// values.
void CImage::fill(unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
    const unsigned char values[4] = {r, g, b, a};
    const unsigned int n = std::min<unsigned int>(channels_, 4);
    const std::size_t pixels = std::size_t(width_) * height_;
    if (!n || !data_)
        return;
    for (std::size_t p = 0; p < pixels; ++p)
        std::memcpy(data_ + p * channels_, values, n);
}

void CImage::noiseFillChannel(unsigned char channel, unsigned char low, unsigned char high) {
    if (channel >= channels_ || !data_)
        return;
    CRandom& random = noiseSource();
    // span is signed, so a high below low fills downward from low.
    const int span = int(high) - int(low);
    for (unsigned int x = 0; x < width_; ++x)
        for (unsigned int y = 0; y < height_; ++y) {
            const int r = int(random.get()); // 0 to 32767
            // With low 0 and high 100, r 16383 gives 100*16383/32766 = 50.
            pixel(x, y)[channel] = static_cast<unsigned char>(int(low) + span * r / 32766);
        }
}

// Returns a caller-owned Color image holding channels first..first+count-1; a zero count or a
// range past the last channel gives null. E.g. first 1 and count 2 on RGBA give a G,B image.
CImage* CImage::extractChannels(unsigned char first, unsigned char count) const {
    if (!count || unsigned(first) + count > channels_)
        return nullptr;
    // unique_ptr frees the new image if anything throws before release.
    std::unique_ptr<CImage> extracted(new CImage(width_, height_, count, Color));
    const std::size_t pixels = std::size_t(width_) * height_;
    for (std::size_t p = 0; p < pixels; ++p)
        std::memcpy(extracted->data_ + p * count, data_ + p * channels_ + first, count);
    return extracted.release();
}

void CImage::swapChannels(unsigned char a, unsigned char b) {
    // Equal or out-of-range indices are ignored.
    if (a >= channels_ || b >= channels_ || a == b)
        return;
    const std::size_t pixels = std::size_t(width_) * height_;
    for (std::size_t p = 0; p < pixels; ++p)
        std::swap(data_[p * channels_ + a], data_[p * channels_ + b]);
}
