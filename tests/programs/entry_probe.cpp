// A program on the library's entry (quill_main). Its Main checks what the
// entry hands it and either returns 42 or throws; an exit handler checks
// the shutdown flag once main has returned. The ctest registration compares
// the exit status.

#include "container/exception.h"
#include "engine/entry.h"
#include "general/root.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

bool expectFlagRaised = true;

void checkFlagAtExit() {
    if (bool(application_shutting_down) != expectFlagRaised)
        _exit(13);
}

} // namespace

int Main() {
    if (application_shutting_down)
        return 11;
    // Run as: entry_probe <mode> "two words"
    if (argc() != 3 || std::strcmp(argv(2), "two words") != 0 || argv(3)[0] != 0)
        return 12;
    std::atexit(checkFlagAtExit);
    if (std::strcmp(argv(1), "throw") == 0) {
        expectFlagRaised = false;
        throw new CException(QUILL_LOCATION, "escaped from Main");
    }
    return 42;
}
