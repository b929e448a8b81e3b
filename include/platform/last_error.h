#pragma once
// The text of the calling thread's last failure in the platform layer.

#include <cstddef>

namespace Platform {

// Copies the text ("" when nothing failed yet) cut to fit capacity, which
// includes the terminating NUL.
void lastErrorText(char* buffer, std::size_t capacity);
// Set by the layer's functions when they fail.
void setLastErrorText(const char* text);
void setLastErrorFromErrno(int error);

} // namespace Platform
