// Shared libraries through the dynamic loader.
//
// Limitations: the loader's messages are those of glibc, not system message
// texts by error code; a library's constructors run when it is loaded.

#include "platform/library.h"

#include <dlfcn.h>

namespace Platform {

namespace {
void rememberLoaderError() {
    const char* text = dlerror();
    setLastErrorText(text ? text : "");
}
} // namespace

Library loadLibrary(const char* fileName) {
    if (!fileName) {
        setLastErrorText("no library name");
        return nullptr;
    }
    Library library = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        rememberLoaderError();
    return library;
}

void* librarySymbol(Library library, const char* symbol) {
    if (!library || !symbol) {
        setLastErrorText("no library loaded");
        return nullptr;
    }
    dlerror();
    void* address = dlsym(library, symbol);
    if (!address)
        rememberLoaderError();
    return address;
}

bool freeLibrary(Library library) {
    if (!library)
        return false;
    if (dlclose(library) == 0)
        return true;
    rememberLoaderError();
    return false;
}

} // namespace Platform
