/*
 * Runs a body in a child whose files cannot grow past a limit, and lists the entries of a folder.
 */
#include "file_size_limit.h"

#include "child_process.h"

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

int runWithFileSizeLimit(std::uint64_t maxBytes, const std::function<int()>& body) {
    return runInChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {rlim_t(maxBytes), rlim_t(maxBytes)};
        // 255 tells the caller that the limit could not be set, so the body never ran.
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 255;
        return body();
    });
}

std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Sorted because directory order is unspecified, which lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}
