// The process entry of programs built on the library (target quill_main).
// SDL never supplies the entry: the platform layer starts SDL with
// SDL_MAIN_HANDLED, and no SDL main library is linked.

#include "engine/entry.h"

#include "container/exception.h"
#include "general/root.h"
#include "string/message.h"

#include <cstdint>

int main(int argumentCount, char** arguments) {
    fillArgumentStore(std::int32_t(argumentCount), arguments);
    int result;
    try {
        result = Main();
    } catch (CException* error) {
        // Main is to catch its own errors; one that slips out still must not
        // end the process by terminate() nor look like success.
        ErrMessage(error->toString());
        delete error;
        return 1;
    }
    application_shutting_down = true;
    return result;
}
