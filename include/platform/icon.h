#pragma once
// Window icons read from icon (.ico) files: the image of the entry whose
// size best fits the wanted size, as 8-bit RGBA rows from the top. The
// file is outside input: every count, offset and size is checked against
// the data before it is used; a damaged file fails with a reason and never
// reads outside the data.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; // width * height * 4 bytes, top row first
};

// Reads an icon from memory. Entries stored as device-independent bitmaps
// (1, 4, 8, 24 or 32 bits per pixel, with the transparency mask) and as
// PNG images are understood. Of those, the one whose width is closest to
// wantedSize (0: the default icon size, 32) is taken, the deeper one on a
// tie. True and the image in out; false with a reason in `reason` (out is
// left as it was).
bool readIcon(const std::uint8_t* data, std::size_t size, int wantedSize, IconImage& out,
              std::string& reason);
// The same for a file; false with a reason when it cannot be read. Files
// larger than 16 MiB are refused.
bool loadIconFile(const char* path, int wantedSize, IconImage& out, std::string& reason);

} // namespace Platform
