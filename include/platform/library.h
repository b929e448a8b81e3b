#pragma once
// Shared libraries. A failed call leaves its reason for lastErrorText().

#include "platform/last_error.h"

namespace Platform {

using Library = void*;

// Loads the library and resolves its symbols now (its constructors run).
// A name without '/' is searched on the loader's path. Null on failure.
Library loadLibrary(const char* fileName);
// Null when the symbol is not exported or the library is null.
void* librarySymbol(Library library, const char* symbol);
bool freeLibrary(Library library);

} // namespace Platform
