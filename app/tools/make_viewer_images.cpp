// Writes the viewer's node sprite (PNG) and its window icon (ICO with one
// 32 x 32 true-colour bitmap entry): make_viewer_images <marker.png> <icon.ico>.
// The sprite is white so that the group colour tints it; its ring is grey.

#include "image/image.h"
#include "image/magic.h"
#include "io/file_replace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

float clamp01(float v) {
    return std::min(1.0f, std::max(0.0f, v));
}

// Disc of radius r (pixels) centred in a side x side square: rgba of the
// pixel whose centre is at (x, y). Edges are smoothed over one pixel.
void discPixel(float x, float y, float side, float grey, float ring, unsigned char* rgba) {
    const float c = side / 2;
    const float d = std::sqrt((x - c) * (x - c) + (y - c) * (y - c));
    const float radius = c - 1;
    const float coverage = clamp01(radius - d + 0.5f);
    const float inner = clamp01(radius - ring - d + 0.5f);
    const float shade = inner + (1 - inner) * grey;
    rgba[0] = rgba[1] = rgba[2] = (unsigned char)std::lround(255 * shade);
    rgba[3] = (unsigned char)std::lround(255 * coverage);
}

bool writeMarker(const char* fileName) {
    const unsigned side = 64;
    CImage image(side, side, 4, CImage::Color);
    for (unsigned y = 0; y < side; ++y)
        for (unsigned x = 0; x < side; ++x)
            discPixel(x + 0.5f, y + 0.5f, float(side), 0.45f, 6, image.getData() + (y * side + x) * 4);
    CString error;
    if (!Magic::saveToFile(image, fileName, &error)) {
        std::fprintf(stderr, "%s: %s\n", fileName, error.c_str());
        return false;
    }
    return true;
}

void put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Three linked nodes in the group colours on a transparent ground.
void iconPixel(unsigned x, unsigned y, unsigned char* rgba) {
    struct Node {
        float x, y, r;
        unsigned char colour[3];
    };
    static const Node nodes[3] = {
        {9, 23, 6.5f, {40, 110, 200}}, {23, 23, 6.5f, {200, 70, 50}}, {16, 9, 6.5f, {60, 160, 70}}};
    const float px = x + 0.5f, py = y + 0.5f;
    rgba[0] = rgba[1] = rgba[2] = 60;
    rgba[3] = 0;
    // Links: the triangle's edges, two pixels wide.
    for (int i = 0; i < 3; ++i) {
        const Node& a = nodes[i];
        const Node& b = nodes[(i + 1) % 3];
        const float ex = b.x - a.x, ey = b.y - a.y;
        const float t = clamp01(((px - a.x) * ex + (py - a.y) * ey) / (ex * ex + ey * ey));
        const float dx = a.x + t * ex - px, dy = a.y + t * ey - py;
        if (dx * dx + dy * dy <= 1.2f)
            rgba[3] = 255;
    }
    for (const Node& n : nodes) {
        const float d = std::sqrt((px - n.x) * (px - n.x) + (py - n.y) * (py - n.y));
        const float coverage = clamp01(n.r - d + 0.5f);
        if (coverage <= 0)
            continue;
        for (int k = 0; k < 3; ++k)
            rgba[k] = (unsigned char)std::lround(rgba[k] * (1 - coverage) + n.colour[k] * coverage);
        rgba[3] = std::max<unsigned char>(rgba[3], (unsigned char)std::lround(255 * coverage));
    }
}

bool writeIcon(const char* fileName) {
    const unsigned side = 32;
    const unsigned maskRow = 4; // 32 bits, already a multiple of four bytes
    const std::uint32_t imageBytes = 40 + side * side * 4 + side * maskRow;
    std::vector<std::uint8_t> out;
    // Directory: reserved, type 1 (icon), one entry.
    put16(out, 0);
    put16(out, 1);
    put16(out, 1);
    out.push_back(std::uint8_t(side));
    out.push_back(std::uint8_t(side));
    out.push_back(0); // no palette
    out.push_back(0);
    put16(out, 1);  // planes
    put16(out, 32); // bits per pixel
    put32(out, imageBytes);
    put32(out, 6 + 16);
    // Bitmap header; the height counts the colour rows and the mask rows.
    put32(out, 40);
    put32(out, side);
    put32(out, side * 2);
    put16(out, 1);
    put16(out, 32);
    put32(out, 0); // uncompressed
    put32(out, side * side * 4);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    std::vector<std::uint8_t> mask;
    for (unsigned row = 0; row < side; ++row) {
        const unsigned y = side - 1 - row; // bitmaps run bottom-up
        std::uint32_t bits = 0;
        for (unsigned x = 0; x < side; ++x) {
            unsigned char rgba[4];
            iconPixel(x, y, rgba);
            out.push_back(rgba[2]);
            out.push_back(rgba[1]);
            out.push_back(rgba[0]);
            out.push_back(rgba[3]);
            if (rgba[3] == 0)
                bits |= 0x80000000u >> x;
        }
        for (int k = 3; k >= 0; --k)
            mask.push_back(std::uint8_t(bits >> (8 * k)));
    }
    out.insert(out.end(), mask.begin(), mask.end());

    if (FileReplace::write(fileName, out.data(), out.size()) != FileReplace::Result::Ok) {
        std::fprintf(stderr, "%s: cannot be written\n", fileName);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_viewer_images <marker.png> <icon.ico>\n");
        return 2;
    }
    return writeMarker(argv[1]) && writeIcon(argv[2]) ? 0 : 1;
}
