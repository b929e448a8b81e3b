/*
 * Wraps platform services behind small classes and functions: loadable libraries that own one
 * module handle, anonymous pipes in a polling and a blocking form, a named-pipe client,
 * environment lookups with ordered fallbacks, clipboard text and console width. Each pipe closes
 * its read and write ends on destruction. Environment queries try several variable names in order
 * and return the first one set.
 */
#include "general/system.h"

#include "container/exception.h"
#include "platform/clipboard.h"
#include "platform/console.h"
#include "platform/environment.h"

#include <cstring>
#include <string>

namespace System {

// ---------------------------------------------------------------- shared libraries

CSharedLibrary::CSharedLibrary(const char* fileName) {
    if (fileName)
        load(fileName);
}

CSharedLibrary::~CSharedLibrary() {
    close();
}

bool CSharedLibrary::load(const char* fileName) {
    // Loading always releases the current module first, so a failed or null load leaves nothing
    // loaded.
    close();
    if (!fileName)
        return false;
    module = Platform::loadLibrary(fileName);
    return module != nullptr;
}

void CSharedLibrary::adoptFrom(CSharedLibrary& other) {
    // Adopting itself would close its own module before copying it, so self-adoption returns
    // early.
    if (&other == this)
        return;
    close();
    module = other.module;
    other.module = nullptr;
}

void* CSharedLibrary::locate(const char* symbol) {
    return module ? Platform::librarySymbol(module, symbol) : nullptr;
}

bool CSharedLibrary::close() {
    if (!module)
        return false;
    const bool freed = Platform::freeLibrary(module);
    // The handle is cleared even when freeing fails, so a second close returns false.
    module = nullptr;
    return freed;
}

const char* CSharedLibrary::errorStr() {
    // The text lives in the object's errorText buffer and is overwritten by the next call.
    Platform::lastErrorText(errorText, sizeof errorText);
    return errorText;
}

// ---------------------------------------------------------------- pipes

CPipe::CPipe(std::uint32_t bufferSize) {
    if (!Platform::createPipe(readEnd, writeEnd, bufferSize))
        guardedThrow(TCodeLocation("include/general/system", "CPipe", 189), "pipe-creation failed!");
}

CPipe::~CPipe() {
    Platform::closePipe(readEnd);
    Platform::closePipe(writeEnd);
}

bool CPipe::write(const void* data, unsigned count) {
    return Platform::writeAll(writeEnd, data, count);
}

bool CPipe::read(void* buffer, unsigned count) {
    std::uint32_t waiting;
    // Never reads partially: unless at least count bytes are already waiting, it returns false
    // without consuming any.
    if (!Platform::bytesWaiting(readEnd, waiting) || waiting < count)
        return false;
    return Platform::readAll(readEnd, buffer, count) == count;
}

CBlockingPipe::CBlockingPipe(std::uint32_t bufferSize) {
    if (!Platform::createPipe(readEnd, writeEnd, bufferSize))
        guardedThrow(TCodeLocation("include/general/system", "CBlockingPipe", 236), "pipe-creation failed!");
}

CBlockingPipe::CBlockingPipe(bool) {}

CBlockingPipe::~CBlockingPipe() {
    Platform::closePipe(readEnd);
    // When both ends are one handle, as after a named-pipe connection, that handle is closed once.
    if (writeEnd != readEnd)
        Platform::closePipe(writeEnd);
}

bool CBlockingPipe::write(const void* data, unsigned count) {
    return Platform::writeAll(writeEnd, data, count);
}

bool CBlockingPipe::read(void* buffer, unsigned count) {
    // Does not check waiting bytes first. Success means readAll returned exactly count.
    return Platform::readAll(readEnd, buffer, count) == count;
}

bool CNamedPipeClient::connectTo(const char* name, unsigned milliseconds) {
    Platform::PipeEnd end;
    if (!Platform::connectNamedPipe(name, milliseconds, end))
        return false;
    // A second connection replaces the first.
    Platform::closePipe(readEnd);
    readEnd = writeEnd = end;
    return true;
}

// ---------------------------------------------------------------- environment

const char* getFirstEnv(const char* const* names, unsigned count, const char* fallback) {
    for (unsigned i = 0; i < count; ++i) {
        // A variable that is set but empty still wins, since only a missing value falls through.
        const char* value = Platform::environmentValue(names[i]);
        if (value)
            return value;
    }
    return fallback;
}

namespace {
// Takes the name count from the array's type, so the lists below need no separate length.
template <unsigned N> const char* firstOf(const char* const (&names)[N], const char* fallback) {
    return getFirstEnv(names, N, fallback);
}
} // namespace

const char* getSystemName() {
    static const char* const key_names[] = {"OSTYPE", "OS"};
    return firstOf(key_names, "unknown");
}

const char* getUserName() {
    static const char* const key_names[] = {"USER", "LOGNAME", "USERNAME"};
    return firstOf(key_names, "unknown");
}

const char* getUserDomain() {
    static const char* const key_names[] = {"GROUP", "USERDOMAIN"};
    return firstOf(key_names, "");
}

const char* getUserHomeFolder() {
    static const char* const key_names[] = {"HOME", "PWD", "USERPROFILE"};
    return firstOf(key_names, "");
}

const char* getTempFolder() {
    static const char* const key_names[] = {"TEMP", "TMP", "TMPDIR"};
    return firstOf(key_names, "/tmp");
}

const char* getHostName() {
    static const char* const key_names[] = {"HOST", "LOGONSERVER", "COMPUTERNAME"};
    return firstOf(key_names, "unknown");
}

int getProcessorCount() {
    const char* value = Platform::environmentValue("NUMBER_OF_PROCESSORS");
    if (!value || !*value)
        return 1;
    long long count = 0;
    // Accepts only plain decimal digits: 8 gives 8, while 4x, a sign, or a value above 2147483647
    // gives 1, as does 0.
    for (const char* c = value; *c; ++c) {
        if (*c < '0' || *c > '9')
            return 1;
        count = count * 10 + (*c - '0');
        if (count > 0x7FFFFFFF)
            return 1;
    }
    return count > 0 ? int(count) : 1;
}

// ---------------------------------------------------------------- clipboard and console

bool copyToClipboard(void*, const char* text) {
    return Platform::setClipboardText(text);
}

bool getFromClipboardIfText(void*, char* buffer, unsigned size) {
    if (!buffer || size == 0)
        return false;
    std::string text;
    if (!Platform::clipboardText(text))
        return false;
    // Truncates to size - 1 bytes and always terminates: size 4 and text hello give hel.
    const size_t length = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = 0;
    return true;
}

int getConsoleWidth() {
    const int columns = Platform::consoleColumns();
    // 80 columns report 79, and a non-positive column count gives 0.
    return columns > 0 ? columns - 1 : 0;
}

} // namespace System
