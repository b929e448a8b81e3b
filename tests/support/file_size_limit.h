#pragma once
// Makes a save fail half-way without filling a disk: the save runs in a
// child process whose files cannot grow past a small limit.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Forks; the child limits the size of the files it writes to maxBytes
// (RLIMIT_FSIZE, with SIGXFSZ ignored, so that a write past the limit fails
// with EFBIG instead of ending the child), runs body and exits with its
// result (0 to 255). Returns that exit status, or -1 when the child did not
// exit by itself.
int runWithFileSizeLimit(std::uint64_t maxBytes, const std::function<int()>& body);

// The names in a folder, sorted, without "." and "..".
std::vector<std::string> folderEntries(const std::string& folder = ".");
