#pragma once
// Stream tokens taken with <<: a line end and a run of blanks. Each sink
// decides what a line end is ("\n" in buffers and logs, "\r\n" in text files).

#include <cstdint>

namespace StrStream {

struct TNewLine {};

// Every unit that includes this header has its own token object.
static constexpr TNewLine nl{};

// A run of count blanks; a count of 0 or less writes nothing. Explicit so
// that a character or a number streamed by mistake is not taken for a run.
struct TSpace {
    std::int32_t count;
    explicit constexpr TSpace(std::int32_t blanks) : count(blanks) {}
};

constexpr char nl_ = '\n';
constexpr char n_ = '\n';
constexpr char tab = '\t';

} // namespace StrStream
