#pragma once
// Builders of small image files for the format tests, written with our own
// byte layouts (BMP, TGA) or with libpng and libjpeg directly.

#include <cstdint>
#include <string>
#include <vector>

#include "image/converter/image_format.h"
#include "image/image.h"

namespace Fixtures {

void put16(std::string& out, std::uint32_t value);
void put32(std::string& out, std::uint32_t value);
std::string bytes(std::initializer_list<int> values);

// The image's bytes, bottom row first, as a string for comparisons.
std::string pixels(const CImage& image);

struct Bmp {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::uint32_t bits = 24;
    std::uint32_t compression = 0;
    std::vector<std::uint32_t> table; // 0x00RRGGBB per entry
    std::string data;
    std::uint32_t infoSize = 40;
    std::uint32_t importantColours = 0;
    // Defaults when left at their markers: right after the table, and the
    // length of data.
    std::uint32_t dataOffset = 0xFFFFFFFF;
    std::uint32_t dataSize = 0xFFFFFFFF;
};
std::string bmpFile(const Bmp& bmp);

struct Tga {
    unsigned type = 2;
    unsigned mapType = 0;
    unsigned mapFirst = 0;
    unsigned mapLength = 0;
    unsigned mapEntryBits = 0;
    unsigned width = 1;
    unsigned height = 1;
    unsigned depth = 24;
    unsigned descriptor = 0;
    std::string id;
    std::string map;
    std::string data;
};
std::string tgaFile(const Tga& tga);

struct Png {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    int colourType = 2;
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<std::string> rows;      // top row first, packed as stored
    std::vector<std::uint32_t> palette; // 0x00RRGGBB
    std::string transparency;
};
// Encodes with libpng into a byte string.
std::string pngFile(const Png& png);

// What libpng itself reads from a file: colour type, bit depth and the rows,
// top first, without transformation.
struct PngContent {
    bool ok = false;
    int colourType = -1;
    int bitDepth = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::string> rows;
};
PngContent readPngDirectly(const std::string& fileName);

// Encodes rows (top first) of components bytes per pixel with libjpeg;
// components 1 (grey), 3 (RGB) or 4 (CMYK).
std::string jpegFile(std::uint32_t width, std::uint32_t height, int components, const std::string& samples,
                     int quality = 90);
// Decodes with libjpeg directly into RGB rows, top first ("" on failure).
std::string decodeJpegDirectly(const std::string& file, std::uint32_t& width, std::uint32_t& height);

// Whether format refuses the file named fileName with exactly the reason
// error in a child process that can map little more memory than it has: a
// reader that allocates for a size the file cannot hold ends there instead.
bool refusedWithLittleMemory(CImageFormat& format, const char* fileName, const char* error);

} // namespace Fixtures
