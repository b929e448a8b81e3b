/*
 * Ends the process through _exit, skipping exit handlers; exitQuietly flushes stdio output first.
 */
#include "platform/process.h"

#include <cstdio>
#include <unistd.h>

namespace Platform {

void terminateNow(int status) {
    _exit(status);
}

void exitQuietly() {
    std::fflush(nullptr);
    _exit(0);
}

} // namespace Platform
