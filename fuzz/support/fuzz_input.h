#pragma once
// Takes a fuzz input apart: small numbers for choices, counted byte runs,
// and the rest. Reading past the end gives zeros and empty runs, so every
// input is a complete script.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return pos_ >= size_; }
    std::size_t remaining() const { return size_ - pos_; }

    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }

    std::uint16_t u16() { return static_cast<std::uint16_t>(byte() | byte() << 8); }

    std::uint32_t u32() { return std::uint32_t(u16()) | std::uint32_t(u16()) << 16; }

    // A run of at most `limit` bytes whose length is the next byte.
    std::string run(std::size_t limit = 255) {
        std::size_t n = byte();
        return bytes(n < limit ? n : limit);
    }

    std::string bytes(std::size_t n) {
        if (n > remaining())
            n = remaining();
        std::string out(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return out;
    }

    std::string rest() { return bytes(remaining()); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Writes bytes to a file in the working directory (a scratch folder).
inline bool writeScratchFile(const char* name, const std::string& bytes) {
    std::FILE* f = std::fopen(name, "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// Stops the run with a report when a property of the code under test fails.
#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);               \
            __builtin_trap();                                                                                \
        }                                                                                                    \
    } while (0)
