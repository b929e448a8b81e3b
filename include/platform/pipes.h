#pragma once
// Anonymous pipes and the client end of named pipes, on file descriptors.
// A failed call leaves its reason for lastErrorText().

#include "platform/last_error.h"

#include <cstdint>
#include <string>

namespace Platform {

// An open descriptor, or NoPipe.
using PipeEnd = int;
constexpr PipeEnd NoPipe = -1;

// Creates an anonymous pipe; bufferSize 0 keeps the system's size, other
// sizes are a request. Both ends close on exec.
bool createPipe(PipeEnd& readEnd, PipeEnd& writeEnd, std::uint32_t bufferSize);

// Writes all bytes, waiting while the pipe is full. False when not all of
// them went in. Never raises SIGPIPE.
bool writeAll(PipeEnd end, const void* data, std::uint32_t count);

// Reads until count bytes have arrived, waiting for them. Returns the number
// read, which is less than count only when the other end was closed or an
// error came; the bytes read stay in the buffer either way.
std::uint32_t readAll(PipeEnd end, void* buffer, std::uint32_t count);

// Bytes waiting to be read, without taking them. False when it cannot tell.
bool bytesWaiting(PipeEnd end, std::uint32_t& count);

// Waits until the end has bytes to read (or is closed at the other side);
// false when the time-out (negative: none) passes first.
bool waitReadable(PipeEnd end, std::int32_t milliseconds);

void closePipe(PipeEnd end);

// Named pipes are Unix domain stream sockets in the user's runtime folder
// ($XDG_RUNTIME_DIR, or a private folder under /tmp made for the user).
// The name is reduced to one safe path component: a leading "\\.\pipe\"
// goes, every character but letters, digits, '.', '_' and '-' becomes '_'.
// False for a name that leaves nothing usable ("", ".", "..").
bool namedPipePath(const char* name, std::string& path);

// Waits up to the time-out for a server to accept (0: a short default,
// 0xFFFFFFFF: without limit) and connects. Fails at once when no server
// offers the name.
bool connectNamedPipe(const char* name, std::uint32_t milliseconds, PipeEnd& end);

} // namespace Platform
