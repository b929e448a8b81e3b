/*
 * Runs an operation and turns a thrown CException pointer into a plain record of its message,
 * file, function and line. Any other exception passes through.
 */
#pragma once
// Catching the library's thrown error records in renderer tests.

#include "container/exception.h"

#include <memory>
#include <string>

namespace RendererTest {

struct ThrownRecord {
    bool thrown = false;
    std::string message, file, function;
    unsigned line = 0;
};

template <typename F> ThrownRecord thrownBy(F&& operation) {
    ThrownRecord record;
    try {
        operation();
    } catch (CException* error) {
        // The caught object is owned here, so it is deleted when the handler ends, after its
        // fields have been copied.
        std::unique_ptr<CException> owned(error);
        record.thrown = true;
        record.message = error->message;
        record.file = error->file;
        record.function = error->function;
        record.line = error->line;
    }
    return record;
}

} // namespace RendererTest
