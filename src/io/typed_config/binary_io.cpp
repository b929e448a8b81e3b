/*
 * Reads and writes little-endian 32-bit integers and length-given text on a stdio stream. readU32
 * and readText report a short read as false. writeU32 reports a failed write through fatal.
 * remaining measures the bytes left after the stream position.
 */
#include "binary_io.h"

#include "container/exception.h"

#include <algorithm>
#include <string>

namespace Config {
namespace Binary {

// Byte 0 is the lowest: bytes 01 02 00 00 give 0x201, which is 513.
bool readU32(std::FILE* f, std::uint32_t& value) {
    unsigned char bytes[4];
    if (std::fread(bytes, 1, 4, f) != 4)
        return false;
    value = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
            std::uint32_t(bytes[3]) << 24;
    return true;
}

void writeU32(std::FILE* f, std::uint32_t value, const char* function, unsigned line) {
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16),
                                    static_cast<unsigned char>(value >> 24)};
    if (std::fwrite(bytes, 4, 1, f) != 1)
        fatal(TCodeLocation(Source, function, line), "[fwrite(&cnt,sizeof(cnt),1,f)==1] evaluates to false");
}

// Seeks to the end and back to the saved position; bytes is 0 when the position is at or past the
// end.
bool remaining(std::FILE* f, std::uint64_t& bytes) {
    const long here = std::ftell(f);
    if (here < 0 || std::fseek(f, 0, SEEK_END) != 0)
        return false;
    const long end = std::ftell(f);
    if (std::fseek(f, here, SEEK_SET) != 0 || end < 0)
        return false;
    bytes = end > here ? std::uint64_t(end - here) : 0;
    return true;
}

// Reads in pieces of 4096 bytes, so a large count, which may come from the file itself, grows the
// string only as far as bytes actually arrive.
bool readText(std::FILE* f, std::uint32_t count, CString& text) {
    std::string bytes;
    char chunk[4096];
    while (bytes.size() < count) {
        const std::size_t want = std::min<std::size_t>(sizeof chunk, count - bytes.size());
        if (std::fread(chunk, 1, want, f) != want)
            return false;
        bytes.append(chunk, want);
    }
    // A text of the library ends at its first NUL; one inside is damage.
    if (bytes.find('\0') != std::string::npos)
        return false;
    text = CString(bytes.data(), unsigned(bytes.size()));
    return true;
}

} // namespace Binary
} // namespace Config
