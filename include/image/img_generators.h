#pragma once
// Procedural fills: radial and elliptic fades, a ring, three-colour ramps,
// sine bands, a square frame, a radiating light streak and a hexagon.
//
// Every generator but igCubic makes the image RGBA (setChannels(4,
// ChannelCopyLast)) and then overwrites every pixel, computed from its position alone; position
// (x, y) is column x from the left, row y from the bottom. Colour components
// are meant to lie in 0..1 and are stored as trunc(255 c), clamped to the
// byte range. Images with a side of 0 keep no pixels. Pointer forms do
// nothing for null. Allocating forms return a new RGBA Color image that the
// caller owns.
//
// Sides of 1: the centre of a one-pixel side is that pixel (its normalised
// distance and coordinate are 0), so 1 x N images get defined values.

#include "image/image.h"

struct CGColor {
    float red, green, blue, alpha;
    CGColor(float red, float green, float blue, float alpha)
        : red(red), green(green), blue(blue), alpha(alpha) {}
};

// first colour at the centre, second on and outside the inscribed ellipse;
// smooth eases the fade with a half cosine.
void igRadial(CImage& image, const CGColor& first, const CGColor& second, bool smooth);
void igRadial(CImage* image, const CGColor& first, const CGColor& second, bool smooth);
CImage* igRadial(unsigned int size, const CGColor& first, const CGColor& second, bool smooth);

// A ring touching the shorter sides: c1 outside, then bands fading to c2,
// c3 (ring width w) and c4 inside. The flag has no effect.
void igRing(CImage& image, float width, const CGColor& c1, const CGColor& c2, const CGColor& c3,
            const CGColor& c4, bool flag);
void igRing(CImage* image, float width, const CGColor& c1, const CGColor& c2, const CGColor& c3,
            const CGColor& c4, bool flag);
CImage* igRing(unsigned int size, float width, const CGColor& c1, const CGColor& c2, const CGColor& c3,
               const CGColor& c4, bool flag);

// Bottom colour at row 0, middle at row H/2, nearly top at the top row.
void igVertical(CImage& image, const CGColor& top, const CGColor& middle, const CGColor& bottom, bool smooth);
void igVertical(CImage* image, const CGColor& top, const CGColor& middle, const CGColor& bottom, bool smooth);
CImage* igVertical(unsigned int width, unsigned int height, const CGColor& top, const CGColor& middle,
                   const CGColor& bottom, bool smooth);

// Left colour at column 0, middle at column W/2, nearly right at the end.
void igHorizontal(CImage& image, const CGColor& right, const CGColor& middle, const CGColor& left,
                  bool smooth);
void igHorizontal(CImage* image, const CGColor& right, const CGColor& middle, const CGColor& left,
                  bool smooth);
CImage* igHorizontal(unsigned int width, unsigned int height, const CGColor& right, const CGColor& middle,
                     const CGColor& left, bool smooth);

// One sine period across the width (or height): mid colour at 0, b at a
// quarter, a at three quarters.
void igHorizontalSinus(CImage& image, const CGColor& a, const CGColor& b);
void igHorizontalSinus(CImage* image, const CGColor& a, const CGColor& b);
CImage* igHorizontalSinus(unsigned int width, unsigned int height, const CGColor& a, const CGColor& b);
void igVerticalSinus(CImage& image, const CGColor& a, const CGColor& b);
void igVerticalSinus(CImage* image, const CGColor& a, const CGColor& b);
CImage* igVerticalSinus(unsigned int width, unsigned int height, const CGColor& a, const CGColor& b);

// Inner colour inside, fading to the outer colour over the outer band of
// relative width w at the border. Keeps the channel count and writes
// channels 0..3: an image of fewer than 4 channels is left unchanged.
void igCubic(CImage& image, float border, const CGColor& outer, const CGColor& inner, bool smooth);
void igCubic(CImage* image, float border, const CGColor& outer, const CGColor& inner, bool smooth);
CImage* igCubic(unsigned int width, unsigned int height, float border, const CGColor& outer,
                const CGColor& inner, bool smooth);

// Centre colour fading like 1/r to the outside colour (about r = 0.667).
void igExtRadial(CImage& image, const CGColor& centre, const CGColor& outside, bool smooth);
void igExtRadial(CImage* image, const CGColor& centre, const CGColor& outside, bool smooth);
CImage* igExtRadial(unsigned int size, const CGColor& centre, const CGColor& outside, bool smooth);

// A lit core disc and a streak through the centre along (dx, dy), widening
// by the spread angle (degrees), fading with distance.
void igSolarStripe(CImage& image, float radius, float dx, float dy, float angle, float intensity,
                   const CGColor& lit, const CGColor& background, float softness);

// A hexagon with flat top and bottom sides; a larger border makes it smaller
// and its outer fade wider.
void igHexagon(CImage& image, float border, const CGColor& centre, const CGColor& edge,
               const CGColor& outside);
