/*
 * Runs a test body in a child whose address space may grow only by a given headroom above its
 * current virtual size, which it reads from /proc/self/status.
 */
#include "address_space_limit.h"

#include "child_process.h"

#include <sys/mman.h>
#include <sys/resource.h>

#include <cstdio>

namespace {

// The process's virtual size (VmSize in /proc/self/status), 0 when unknown.
std::uint64_t virtualSize() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    unsigned long long kib = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmSize: %llu kB", &kib) == 1)
            break;
    std::fclose(status);
    // Stays 0 when no VmSize line was found, which the caller treats as failure.
    return std::uint64_t(kib) * 1024;
}

} // namespace

int runWithAddressSpaceLimit(std::uint64_t headroomBytes, const std::function<int()>& body) {
    return runInChild([&] {
        const std::uint64_t size = virtualSize();
        if (size == 0)
            return 255;
        const struct rlimit limit = {rlim_t(size + headroomBytes), rlim_t(size + headroomBytes)};
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            return 255;
        // With a 64 MiB headroom, the probe asks for 128 MiB of inaccessible memory. If that still
        // maps, the limit does not hold, and the child returns 254 instead of running the body.
        void* probe = mmap(nullptr, 2 * headroomBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (probe != MAP_FAILED) {
            munmap(probe, 2 * headroomBytes);
            return 254;
        }
        return body();
    });
}
