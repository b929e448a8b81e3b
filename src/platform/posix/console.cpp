/*
 * Reports the terminal width of standard output; 0 when unavailable.
 */
#include "platform/console.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace Platform {

int consoleColumns() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

} // namespace Platform
