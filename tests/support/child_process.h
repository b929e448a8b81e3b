#pragma once
// Runs part of a test in a child process, for what a test must not do to
// its own process: limit its file sizes, change its user, enter a mount
// namespace of its own.

#include <functional>

// Forks, runs body in the child and exits with its result (0 to 255),
// stdio flushed on both sides so nothing buffered is written twice. An
// exception that escapes body ends the child through std::terminate.
// Returns that exit status, or -1 when the child did not exit by itself.
int runInChild(const std::function<int()>& body);
