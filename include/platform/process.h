#pragma once
// Ending the process.

namespace Platform {

// Ends the process at once with the given status: no destructors, exit
// handlers or stream flushes run.
[[noreturn]] void terminateNow(int status);

// Ends the process with status 0 after flushing the C streams. Used where an
// error is met after the application has finished, so that it cannot escape
// as an exception; it never re-enters exit().
[[noreturn]] void exitQuietly();

} // namespace Platform
