#pragma once
// Operating-system services: shared libraries, anonymous pipes, the client
// end of named pipes, environment queries, clipboard text and the console
// width.

#include "platform/library.h"
#include "platform/pipes.h"

#include <cstdint>

namespace System {

// A loaded shared library, freed by the destructor.
class CSharedLibrary {
public:
    Platform::Library module = nullptr;
    char errorText[512] = {};

    CSharedLibrary() = default;
    explicit CSharedLibrary(const char* fileName);
    virtual ~CSharedLibrary();
    CSharedLibrary(const CSharedLibrary&) = delete;
    CSharedLibrary& operator=(const CSharedLibrary&) = delete;

    // Frees the library held, then loads the named one. Loading runs the
    // library's code: never pass a name that comes from outside.
    bool load(const char* fileName);
    bool open(const char* fileName) { return load(fileName); }
    bool loadFromFile(const char* fileName) { return load(fileName); }
    // Frees the library held and takes over the other's; the other is left empty.
    void adoptFrom(CSharedLibrary& other);
    // Address of an exported symbol, or null.
    void* locate(const char* symbol);
    bool loaded() const { return module != nullptr; }
    bool isActive() const { return loaded(); }
    // False when nothing was loaded or freeing failed.
    bool close();
    // The calling thread's last failure text, kept in errorText.
    const char* errorStr();
};

// An anonymous pipe whose read never waits.
class CPipe {
public:
    Platform::PipeEnd readEnd = Platform::NoPipe;
    Platform::PipeEnd writeEnd = Platform::NoPipe;

    // bufferSize 0 keeps the system's size. Throws "pipe-creation failed!".
    explicit CPipe(std::uint32_t bufferSize);
    virtual ~CPipe();
    CPipe(const CPipe&) = delete;
    CPipe& operator=(const CPipe&) = delete;

    // True when all bytes were written.
    bool write(const void* data, unsigned count);
    // Reads count bytes when at least that many wait; otherwise false at
    // once, taking nothing.
    bool read(void* buffer, unsigned count);
};

// An anonymous pipe whose read and write wait.
class CBlockingPipe {
public:
    Platform::PipeEnd readEnd = Platform::NoPipe;
    Platform::PipeEnd writeEnd = Platform::NoPipe;

    // bufferSize 0 keeps the system's size. Throws "pipe-creation failed!".
    explicit CBlockingPipe(std::uint32_t bufferSize);
    explicit CBlockingPipe(int bufferSize) : CBlockingPipe(std::uint32_t(bufferSize)) {}
    // No pipe: both ends closed (the base of a named-pipe client).
    explicit CBlockingPipe(bool);
    virtual ~CBlockingPipe();
    CBlockingPipe(const CBlockingPipe&) = delete;
    CBlockingPipe& operator=(const CBlockingPipe&) = delete;

    // Waits while the pipe is full; true when all bytes were written.
    bool write(const void* data, unsigned count);
    // Waits until count bytes have arrived; true when they all did. Bytes
    // that came before the other end closed stay in the buffer.
    bool read(void* buffer, unsigned count);
};

// The client end of a named pipe; reads and writes wait.
class CNamedPipeClient : public CBlockingPipe {
public:
    CNamedPipeClient() : CBlockingPipe(false) {}

    // Waits up to the time-out for the server, then connects. The name is
    // reduced to one safe path component (Platform::namedPipePath).
    bool connectTo(const char* name, unsigned milliseconds);
    bool isConnected() const { return readEnd != Platform::NoPipe; }
    bool isActive() const { return isConnected(); }
};

// The value of the first of the names that is set, else the fallback.
const char* getFirstEnv(const char* const* names, unsigned count, const char* fallback);
const char* getSystemName();
const char* getUserName();
const char* getUserDomain();
const char* getUserHomeFolder();
const char* getTempFolder();
const char* getHostName();
// NUMBER_OF_PROCESSORS as a decimal number; 1 when it is unset or not a
// positive number.
int getProcessorCount();

// Clipboard text. The owner window is accepted for the callers' sake.
bool copyToClipboard(void* owner, const char* text);
// Copies at most size - 1 characters and a NUL; false without text or for size 0.
bool getFromClipboardIfText(void* owner, char* buffer, unsigned size);

// Visible columns of the console on standard output minus one; 0 without one.
int getConsoleWidth();

} // namespace System
