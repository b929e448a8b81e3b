#pragma once
// Shows that a reader refuses a hostile size before it allocates for it,
// not only that it refuses: the read runs in a child process that may map
// little more memory than it already has, so that an allocation far beyond
// the input ends the child instead of succeeding out of sight.

#include <cstdint>
#include <functional>

// Headroom for reading a small damaged input: ample for its refusal, far
// below the hundreds of megabytes a hostile header declares.
constexpr std::uint64_t SmallInputHeadroom = std::uint64_t(64) << 20;

// Forks; the child limits its address space (RLIMIT_AS) to its current size
// plus headroomBytes, runs body and exits with its result (0 to 255). The
// limit is relative because the sanitizer build reserves terabytes of
// shadow memory up front. An allocation beyond the headroom ends the child:
// the uncaught std::bad_alloc aborts it in the plain build, the sanitizer
// reports the allocation it could not make and exits with status 1.
// Returns the exit status, or -1 when the child did not exit by itself; 255
// when the limit could not be set, 254 when a mapping of twice the headroom
// still succeeds under it (so a test never passes without the limit).
int runWithAddressSpaceLimit(std::uint64_t headroomBytes, const std::function<int()>& body);
