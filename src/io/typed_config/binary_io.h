#pragma once
// Small helpers for the binary records of the typed configuration: u32
// little-endian counts, checked reads and the fatal road of a short write.

#include "string/str_class.h"

#include <cstdint>
#include <cstdio>

namespace Config {
namespace Binary {

// Source named in the reports of the binary forms.
constexpr const char* Source = "E:\\include\\io\\config";

bool readU32(std::FILE* f, std::uint32_t& value);
// Writes value; a short write goes the fatal road with the given report.
void writeU32(std::FILE* f, std::uint32_t value, const char* function, unsigned line);

// Bytes between the file's position and its end; false for a stream that
// cannot seek.
bool remaining(std::FILE* f, std::uint64_t& bytes);

// Reads exactly count bytes into text. The buffer grows only with bytes
// actually read, so a damaged count cannot make it allocate more than the
// file holds. False (text unchanged) on a short read or a NUL among the
// bytes, which no text of the library can hold.
bool readText(std::FILE* f, std::uint32_t count, CString& text);

} // namespace Binary
} // namespace Config
