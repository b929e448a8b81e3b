// Console cursor placement by an ANSI escape sequence.
//
// Limitations:
// - Only a terminal on standard output can be moved; a pipe or a file gets
//   nothing and the call reports false.
// - Whether the terminal understands the escape cannot be checked.

#include "platform/console_cursor.h"

#include <cstdio>
#include <unistd.h>

namespace Platform {

bool setConsoleCursorPosition(int column, int row) {
    if (column < 0 || row < 0 || !isatty(fileno(stdout)))
        return false;
    // Terminal rows and columns count from 1.
    const bool written = std::fprintf(stdout, "\x1b[%d;%dH", row + 1, column + 1) > 0;
    return std::fflush(stdout) == 0 && written;
}

} // namespace Platform
