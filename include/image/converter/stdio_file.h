#pragma once
// A C stdio file the format readers open for one call: closed when the
// object goes, on every path. Writers replace a file whole instead
// (io/file_replace.h).

#include <cstdint>
#include <cstdio>

class CStdioFile {
public:
    CStdioFile(const char* name, const char* mode) : file_(std::fopen(name, mode)) {}
    ~CStdioFile() { close(); }
    CStdioFile(const CStdioFile&) = delete;
    CStdioFile& operator=(const CStdioFile&) = delete;

    bool isOpen() const { return file_ != nullptr; }
    std::FILE* get() const { return file_; }

    // The file's length with the position set back to the start; -1 when it
    // cannot be taken.
    std::int64_t length();
    // Reads exactly count bytes; false when fewer are there.
    bool read(void* destination, std::size_t count);
    // Closes the file; false when the close (the final flush) failed.
    bool close();

private:
    std::FILE* file_;
};
