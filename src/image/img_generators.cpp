/*
 * Fills images with procedural patterns: radial and ring gradients, three-colour ramps, sine
 * bands, a square frame, a stripe and a hexagon. Most generators come in three forms: one paints
 * an image in place, one does nothing on a null pointer, and one allocates a new 4-channel Color
 * image of the given size with new. Each pattern is a per-pixel lambda returning unclamped float
 * colours, which store converts with CImage::floatToByte. All generators except igCubic go through
 * paint, which first makes the image four channels. Frame supplies the centre offsets and -1..1
 * coordinates the lambdas share.
 */
#include "image/img_generators.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr double pi = 3.14159265358979323846;

struct Mix {
    float c[4];
};

Mix colourOf(const CGColor& colour) {
    return {{colour.red, colour.green, colour.blue, colour.alpha}};
}

// Blends linearly, giving a at t 0 and b at t 1. A t outside 0..1 extrapolates, which callers that
// can overshoot undo with clamped.
Mix mix(const CGColor& a, const CGColor& b, float t) {
    const Mix from = colourOf(a), to = colourOf(b);
    Mix result;
    for (int i = 0; i < 4; ++i)
        result.c[i] = from.c[i] + (to.c[i] - from.c[i]) * t;
    return result;
}

Mix clamped(Mix colour) {
    for (float& c : colour.c)
        c = std::min(std::max(c, 0.0f), 1.0f);
    return colour;
}

float smoothStep(float t) {
    // Eases 0..1 along half a cosine: 0 gives 0, 0.5 gives 0.5 and 1 gives 1, with zero slope at
    // both ends.
    return float((std::cos((1.0 - t) * pi) + 1.0) * 0.5);
}

float clamp01(float t) {
    return std::min(std::max(t, 0.0f), 1.0f);
}

// Geometry shared by the generators over one W x H image.
struct Frame {
    // Half sizes truncate, so the centre is pixel 2 for a side of 5 and also pixel 2 for a side of
    // 4.
    unsigned int width, height, halfWidth, halfHeight;

    explicit Frame(const CImage& image)
        : width(image.getWidth()), height(image.getHeight()), halfWidth(width >> 1), halfHeight(height >> 1) {
    }

    std::int64_t dx(unsigned int x) const { return std::int64_t(x) - halfWidth; }
    std::int64_t dy(unsigned int y) const { return std::int64_t(y) - halfHeight; }

    // dx^2 / (W>>1)^2 + dy^2 / (H>>1)^2 under a square root; a half size of 0
    // (a side of 1) contributes 0.
    double ellipticRadius(unsigned int x, unsigned int y) const {
        // Example on 5 x 5: pixel (0, 2) lies 2 left of the centre, and 4 / 4 = 1, so its radius
        // is 1. The corner (0, 0) gives sqrt(2).
        const std::int64_t ex = dx(x), ey = dy(y);
        const float xTerm =
            halfWidth ? float(double(ex * ex) / double(std::uint64_t(halfWidth) * halfWidth)) : 0.0f;
        const double yTerm =
            halfHeight ? double(ey * ey) / double(std::uint64_t(halfHeight) * halfHeight) : 0.0;
        return std::sqrt(double(xTerm) + yTerm);
    }

    // -1..1 across the image; 0 on a side of 1.
    float u(unsigned int x) const { return width > 1 ? float(2.0 * x / (width - 1) - 1.0) : 0.0f; }
    float v(unsigned int y) const { return height > 1 ? float(2.0 * y / (height - 1) - 1.0) : 0.0f; }
};

// Stores shade(x, y) into channels 0..3 of every pixel, columns outermost.
// The image has at least 4 channels; further channels keep their bytes.
template <typename Shade> void store(CImage& image, Shade shade) {
    unsigned char* data = image.getData();
    const unsigned int channels = image.getChannels();
    // Without data, or with fewer than four channels, the image is left unchanged.
    if (!data || channels < 4)
        return;
    for (unsigned int x = 0; x < image.getWidth(); ++x)
        for (unsigned int y = 0; y < image.getHeight(); ++y) {
            const Mix colour = shade(x, y);
            unsigned char* pixel = data + (std::size_t(x) + std::size_t(y) * image.getWidth()) * channels;
            for (unsigned int c = 0; c < 4; ++c)
                pixel[c] = CImage::floatToByte(colour.c[c]);
        }
}

// Makes the image RGBA, then stores shade(x, y) in every pixel.
template <typename Shade> void paint(CImage& image, Shade shade) {
    image.setChannels(4, CImage::ChannelCopyLast);
    // If setChannels does not end with exactly four channels, nothing is painted.
    if (image.getChannels() == 4)
        store(image, shade);
}

CImage* newCanvas(unsigned int width, unsigned int height) {
    // The caller owns the returned image.
    return new CImage(width, height, 4, CImage::Color);
}

} // namespace

void igRadial(CImage& image, const CGColor& first, const CGColor& second, bool smooth) {
    const Frame frame(image);
    paint(image, [&](unsigned int x, unsigned int y) {
        // The first colour sits at the centre, and the second is reached where the ellipse meets
        // the middle of each side. Corners beyond it keep the second colour.
        float t = clamp01(float(frame.ellipticRadius(x, y)));
        if (smooth)
            t = smoothStep(t);
        return mix(first, second, t);
    });
}

void igRadial(CImage* image, const CGColor& first, const CGColor& second, bool smooth) {
    if (image)
        igRadial(*image, first, second, smooth);
}

CImage* igRadial(unsigned int size, const CGColor& first, const CGColor& second, bool smooth) {
    CImage* image = newCanvas(size, size);
    igRadial(*image, first, second, smooth);
    return image;
}

void igExtRadial(CImage& image, const CGColor& centre, const CGColor& outside, bool smooth) {
    const Frame frame(image);
    paint(image, [&](unsigned int x, unsigned int y) {
        const double r = frame.ellipticRadius(x, y);
        // Both curves blend from the outside colour towards the centre colour. In smooth mode, r 0
        // gives 1 and r 1 gives about 0.067; otherwise the curve is 1 / (15 r), capped at 1.1.
        // Subtracting 0.1 makes the centre 0.9 or 1.0 and leaves r of 1 and beyond at the pure
        // outside colour.
        double t =
            smooth ? 0.5 - 0.5 * std::cos(pi / (5.0 * r + 1.0)) : std::min(1.0 / (15.0 * (r + 0.0001)), 1.1);
        const float eased = float(std::max(t - 0.1, 0.0));
        return clamped(mix(outside, centre, eased));
    });
}

void igExtRadial(CImage* image, const CGColor& centre, const CGColor& outside, bool smooth) {
    if (image)
        igExtRadial(*image, centre, outside, smooth);
}

CImage* igExtRadial(unsigned int size, const CGColor& centre, const CGColor& outside, bool smooth) {
    CImage* image = newCanvas(size, size);
    igExtRadial(*image, centre, outside, smooth);
    return image;
}

void igRing(CImage& image, float width, const CGColor& c1, const CGColor& c2, const CGColor& c3,
            const CGColor& c4, bool) {
    const Frame frame(image);
    // Distance is measured against half the shorter side, so d reaches 1 at the nearest edge and
    // the rings stay circular on non-square images.
    const double scale = std::min(frame.width, frame.height) * 0.5;
    paint(image, [&](unsigned int x, unsigned int y) {
        const std::int64_t ex = frame.dx(x), ey = frame.dy(y);
        const double distance = std::sqrt(double(float(ex * ex)) + double(ey * ey)) / scale;
        const float d = clamp01(float(distance));
        const double w = width;
        // Bands run from the rim inwards. c1 holds from 0.98, c1 blends to c2 down to 0.95, c2 to
        // c3 over a band of width w, c3 to c4 over a further 0.03, and c4 fills the inside. With w
        // 0.1, the last two bands span 0.85..0.95 and 0.82..0.85. The unnamed bool is not read.
        if (d >= 0.98)
            return mix(c1, c1, 0.0f);
        if (d >= 0.95)
            return mix(c2, c1, float((d - 0.95) / 0.03));
        if (d >= 0.95 - w)
            return mix(c3, c2, float((d - 0.95 + w) / w));
        if (d >= 0.92 - w)
            return mix(c4, c3, float((d - 0.92 + w) / 0.03));
        return mix(c4, c4, 0.0f);
    });
}

void igRing(CImage* image, float width, const CGColor& c1, const CGColor& c2, const CGColor& c3,
            const CGColor& c4, bool flag) {
    if (image)
        igRing(*image, width, c1, c2, c3, c4, flag);
}

CImage* igRing(unsigned int size, float width, const CGColor& c1, const CGColor& c2, const CGColor& c3,
               const CGColor& c4, bool flag) {
    CImage* image = newCanvas(size, size);
    igRing(*image, width, c1, c2, c3, c4, flag);
    return image;
}

namespace {

// Three-colour ramp along one axis: low to middle over the first half,
// middle to high over the second.
Mix ramp(unsigned int position, unsigned int size, const CGColor& low, const CGColor& middle,
         const CGColor& high, bool smooth) {
    // t is 2 * offset / size within each half, so with size 10 both positions 0..4 and 5..9 run t
    // through 0, 0.2 .. 0.8. Neither half reaches its end colour.
    const unsigned int half = size >> 1;
    const bool lower = position < half;
    float t = float(2.0 * (lower ? position : position - half) / size);
    if (smooth)
        t = smoothStep(t);
    return lower ? mix(low, middle, t) : mix(middle, high, t);
}

Mix sine(unsigned int position, unsigned int size, const CGColor& a, const CGColor& b) {
    // One full sine period spans size: position 0 gives the midpoint, size / 4 gives b and 3 *
    // size / 4 gives a.
    const float t = float(0.5 * std::sin(2.0 * pi * position / size) + 0.5);
    return mix(a, b, t);
}

} // namespace

void igVertical(CImage& image, const CGColor& top, const CGColor& middle, const CGColor& bottom,
                bool smooth) {
    const unsigned int height = image.getHeight();
    // Row 0 gets bottom, and rows past the middle ramp towards top.
    paint(image, [&](unsigned int, unsigned int y) { return ramp(y, height, bottom, middle, top, smooth); });
}

void igVertical(CImage* image, const CGColor& top, const CGColor& middle, const CGColor& bottom,
                bool smooth) {
    if (image)
        igVertical(*image, top, middle, bottom, smooth);
}

CImage* igVertical(unsigned int width, unsigned int height, const CGColor& top, const CGColor& middle,
                   const CGColor& bottom, bool smooth) {
    CImage* image = newCanvas(width, height);
    igVertical(*image, top, middle, bottom, smooth);
    return image;
}

void igHorizontal(CImage& image, const CGColor& right, const CGColor& middle, const CGColor& left,
                  bool smooth) {
    const unsigned int width = image.getWidth();
    // Column 0 gets left.
    paint(image, [&](unsigned int x, unsigned int) { return ramp(x, width, left, middle, right, smooth); });
}

void igHorizontal(CImage* image, const CGColor& right, const CGColor& middle, const CGColor& left,
                  bool smooth) {
    if (image)
        igHorizontal(*image, right, middle, left, smooth);
}

CImage* igHorizontal(unsigned int width, unsigned int height, const CGColor& right, const CGColor& middle,
                     const CGColor& left, bool smooth) {
    CImage* image = newCanvas(width, height);
    igHorizontal(*image, right, middle, left, smooth);
    return image;
}

void igHorizontalSinus(CImage& image, const CGColor& a, const CGColor& b) {
    const unsigned int width = image.getWidth();
    paint(image, [&](unsigned int x, unsigned int) { return sine(x, width, a, b); });
}

void igHorizontalSinus(CImage* image, const CGColor& a, const CGColor& b) {
    if (image)
        igHorizontalSinus(*image, a, b);
}

CImage* igHorizontalSinus(unsigned int width, unsigned int height, const CGColor& a, const CGColor& b) {
    CImage* image = newCanvas(width, height);
    igHorizontalSinus(*image, a, b);
    return image;
}

void igVerticalSinus(CImage& image, const CGColor& a, const CGColor& b) {
    const unsigned int height = image.getHeight();
    paint(image, [&](unsigned int, unsigned int y) { return sine(y, height, a, b); });
}

void igVerticalSinus(CImage* image, const CGColor& a, const CGColor& b) {
    if (image)
        igVerticalSinus(*image, a, b);
}

CImage* igVerticalSinus(unsigned int width, unsigned int height, const CGColor& a, const CGColor& b) {
    CImage* image = newCanvas(width, height);
    igVerticalSinus(*image, a, b);
    return image;
}

// Keeps the channel count and writes four channels per pixel, so an image of
// fewer than four channels is left as it is.
void igCubic(CImage& image, float border, const CGColor& outer, const CGColor& inner, bool smooth) {
    const Frame frame(image);
    store(image, [&](unsigned int x, unsigned int y) {
        // m is the larger of the normalised horizontal and vertical offsets, 0 at the centre and 1
        // at pixel 0 of each axis, so its contours are rectangles.
        const double mx = frame.halfWidth ? double(std::llabs(frame.dx(x))) / frame.halfWidth : 0.0;
        const double my = frame.halfHeight ? double(std::llabs(frame.dy(y))) / frame.halfHeight : 0.0;
        const double m = std::max(mx, my);
        // A border of 0 is a hard edge at the outermost ring.
        float t = border != 0.0f ? float((m + border - 1.0) / border) : (m >= 1.0 ? 1.0f : -1.0f);
        // t rises from 0 at m = 1 - border to 1 at m = 1; with border 0.25, m 0.875 gives 0.5.
        // Values below 0, and NaN, keep the inner colour.
        if (!(t >= 0.0f))
            return mix(inner, inner, 0.0f);
        if (smooth)
            t = smoothStep(t);
        return mix(inner, outer, t);
    });
}

void igCubic(CImage* image, float border, const CGColor& outer, const CGColor& inner, bool smooth) {
    if (image)
        igCubic(*image, border, outer, inner, smooth);
}

CImage* igCubic(unsigned int width, unsigned int height, float border, const CGColor& outer,
                const CGColor& inner, bool smooth) {
    CImage* image = newCanvas(width, height);
    igCubic(*image, border, outer, inner, smooth);
    return image;
}

void igSolarStripe(CImage& image, float radius, float dx, float dy, float angle, float intensity,
                   const CGColor& lit, const CGColor& background, float softness) {
    const Frame frame(image);
    // angle is in degrees, and its sine widens the stripe with distance along (dx, dy).
    const float spread = float(std::sin(angle * pi / 180.0));
    paint(image, [&](unsigned int x, unsigned int y) {
        const float u = frame.u(x), v = frame.v(y);
        const float q2 = u * u + v * v;
        float h = 1.0f;
        // Inside the disc of the given radius, h stays 1. Outside it, the first term of e is the
        // distance from the line through the centre along (dx, dy), scaled by that vector's
        // length, so e is negative inside the widening stripe. h falls from 1 at e 0 to 0 at e =
        // softness, or sits at 0.5 when softness is not positive.
        if (!(radius * radius > q2)) {
            const float e = std::fabs(dy * u - dx * v) - radius - spread * std::fabs(dx * u + dy * v);
            const float k = softness > 0.0f ? clamp01(e / softness) : 0.5f;
            h = 1.0f - smoothStep(k);
        }
        // The glow fades with squared distance from the centre, halving at u^2 + v^2 = 0.01, and
        // intensity scales it before the cap at 1.
        const float g = h / (100.0f * q2 + 1.0f);
        const float w = std::min(g * intensity, 1.0f);
        return mix(background, lit, w);
    });
}

void igHexagon(CImage& image, float border, const CGColor& centre, const CGColor& edge,
               const CGColor& outside) {
    // The two slanted axes at 60 and 120 degrees (the first axis is (0, 1)).
    static const float sin1 = float(std::sin(double(1.0471976f))), cos1 = float(std::cos(double(1.0471976f)));
    static const float sin2 = float(std::sin(double(2.0943952f))), cos2 = float(std::cos(double(2.0943952f)));
    const Frame frame(image);
    paint(image, [&](unsigned int x, unsigned int y) {
        const float u = frame.u(x), v = frame.v(y);
        // Taking the largest absolute projection on the three axes makes the contours hexagons.
        const float hd =
            std::max({std::fabs(v), std::fabs(u * sin1 + v * cos1), std::fabs(u * sin2 + v * cos2)});
        // A wider border pulls the edge colour inwards: t reaches 1 at hd = 1 / (1.2 * (2 * border
        // + 1)), which is 0.833 for border 0 and 0.417 for border 0.5.
        const float t = hd * 1.2f * (2.0f * border + 1.0f);
        if (t <= 1.0f)
            return clamped(mix(centre, edge, t));
        // Beyond the edge, the blend to the outside colour completes once t exceeds 1 by border. A
        // border that does not lift border + 1 above 1 gives a fixed half blend.
        const float k = border + 1.0f > 1.0f ? clamp01((t - 1.0f) / border) : 0.5f;
        return clamped(mix(edge, outside, smoothStep(k)));
    });
}
