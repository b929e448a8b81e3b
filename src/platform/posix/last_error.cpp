#include "platform/last_error.h"

#include <cstring>

namespace Platform {

namespace {
thread_local char last_error[512];
}

void lastErrorText(char* buffer, std::size_t capacity) {
    if (!buffer || capacity == 0)
        return;
    std::strncpy(buffer, last_error, capacity - 1);
    buffer[capacity - 1] = 0;
}

void setLastErrorText(const char* text) {
    std::strncpy(last_error, text ? text : "", sizeof last_error - 1);
    last_error[sizeof last_error - 1] = 0;
}

void setLastErrorFromErrno(int error) {
    char text[256];
    // The GNU strerror_r returns the text, which may not be our buffer.
    setLastErrorText(strerror_r(error, text, sizeof text));
}

} // namespace Platform
