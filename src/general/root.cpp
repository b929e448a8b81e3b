/*
 * Keeps a process-wide copy of the command-line arguments, packed end to end in one character
 * buffer with a pointer array into it, readable through argc and argv.
 */
#include "general/root.h"

#include "container/array.h"

#include <cstring>

namespace {

// Never freed: the texts stay valid until the process ends.
CArray<char>* buffer = nullptr;
CArray<char*>* pointers = nullptr;
std::int32_t count = 0;

} // namespace

std::int32_t argc() {
    return count;
}

const char* argv(std::int32_t index) {
    if (index < 0 || index >= count)
        return "";
    return (*pointers)[unsigned(index)];
}

int rootCallMeToLinkMe() {
    return 0;
}

void fillArgumentStore(std::int32_t argumentCount, const char* const* arguments) {
    if (argumentCount < 0)
        argumentCount = 0;
    unsigned total = 0;
    for (std::int32_t i = 0; i < argumentCount; ++i)
        total += unsigned(std::strlen(arguments[i])) + 1;
    // CArray<char> adds the one spare byte itself.
    CArray<char>* text = new CArray<char>(total);
    CArray<char*>* entries = new CArray<char*>(unsigned(argumentCount));
    char* at = text->pointer();
    for (std::int32_t i = 0; i < argumentCount; ++i) {
        const size_t length = std::strlen(arguments[i]) + 1;
        std::memcpy(at, arguments[i], length);
        (*entries)[unsigned(i)] = at;
        at += length;
    }
    text->last() = 0;
    // The new store is filled before the old one is deleted, so arguments may point into the
    // current store.
    delete buffer;
    delete pointers;
    buffer = text;
    pointers = entries;
    count = argumentCount;
}
