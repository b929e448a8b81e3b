#pragma once
// Reads a whole file into memory. The size is checked against a limit
// before anything is allocated, and memory grows only as far as the file
// really holds, so a file that changes length while it is read cannot make
// the reader write past what it allocated.

#include <cstdint>
#include <cstdio>
#include <vector>

namespace WholeFile {

enum class Result {
    Ok,
    CannotOpen, // missing, unreadable, or no regular file
    TooLarge,   // longer than the caller's limit, or its length is unknown
    ReadFailed, // a read error, or the file ended before its length
};

// Opens path for reading in binary mode when it names a regular file; null
// for anything else, as for a missing file: a directory would read as
// empty, a device or a pipe might never end, and opening a pipe that has no
// writer would block.
std::FILE* openRegular(const char* path);

// Replaces bytes with the contents of path. maxBytes is the largest length
// the caller accepts. What is no regular file cannot be opened. On failure
// bytes is empty.
Result read(const char* path, std::vector<unsigned char>& bytes, std::uint64_t maxBytes);

// Appends bytes from an open file until the vector holds total bytes, in
// steps, so that a length claimed by a header allocates no more than the
// file holds. False on a read error or a file shorter than total; what was
// read stays in bytes.
bool readUpTo(std::FILE* file, std::vector<unsigned char>& bytes, std::uint64_t total);

} // namespace WholeFile
