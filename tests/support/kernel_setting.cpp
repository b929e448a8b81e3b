/*
 * Gives a /proc/sys setting a new value and leaves the restoring to a forked watcher. The
 * constructor reads the old value, forks the watcher, which blocks reading a pipe, and only then
 * writes the new value. restore() closes the pipe's write end, which ends the watcher's read so
 * that it writes the old value back, and waits for its exit status. The read also ends when the
 * test process dies, so the old value returns after a crash too.
 */
#include "kernel_setting.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

bool readSetting(const char* setting, std::string& value) {
    const int fd = ::open(setting, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char text[64];
    // A single read of at most 64 bytes; an empty or failed read counts as unreadable.
    const ssize_t got = ::read(fd, text, sizeof text);
    ::close(fd);
    if (got <= 0)
        return false;
    value.assign(text, std::size_t(got));
    // Trailing newlines are dropped, so the value compares with plain strings such as the one
    // requested.
    while (!value.empty() && value.back() == '\n')
        value.pop_back();
    return true;
}

// Only system calls: it also runs in the watcher, a child forked from a
// process that may have threads. On failure errno says why.
bool writeSetting(const char* setting, const char* value, std::size_t length) {
    const int fd = ::open(setting, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, value, length) == ssize_t(length);
    // errno is saved before close, which may overwrite it, so a failed write reports its own
    // cause.
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (!written)
        errno = writeError;
    return closed && written;
}

} // namespace

KernelSettingOverride::KernelSettingOverride(const char* setting, const std::string& value) {
    std::string previous;
    if (!readSetting(setting, previous)) {
        reason_ = std::string(setting) + " cannot be read";
        return;
    }
    // Nothing changes here: no watcher is started, release_ stays -1, and restore() returns true
    // without acting.
    if (previous == value) {
        applied_ = true;
        return;
    }
    // Close-on-exec, so that no program the test starts holds the watcher
    // off while it runs.
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        reason_ = "no pipe for the watcher";
        return;
    }
    watcher_ = fork();
    if (watcher_ == 0) {
        ::close(ends[1]);
        char byte;
        // The read returns at end of file once every write end is closed; an interrupted read is
        // retried.
        while (::read(ends[0], &byte, 1) < 0 && errno == EINTR) {
        }
        _exit(writeSetting(setting, previous.data(), previous.size()) ? 0 : 1);
    }
    ::close(ends[0]);
    if (watcher_ < 0) {
        ::close(ends[1]);
        reason_ = "no watcher process";
        return;
    }
    release_ = ends[1];
    // The new value is written only once the watcher exists, so the setting is never changed
    // without someone to restore it.
    applied_ = writeSetting(setting, value.data(), value.size());
    if (!applied_) {
        reason_ = std::string(setting) + " cannot be written (" + std::strerror(errno) + "; it is " +
                  previous + ")";
        // Nothing changed: the watcher's own write cannot be judged.
        restore();
        restored_ = true;
    }
}

KernelSettingOverride::~KernelSettingOverride() {
    restore();
}

bool KernelSettingOverride::restore() {
    if (release_ < 0)
        return restored_;
    ::close(release_);
    release_ = -1;
    int status = 0;
    pid_t waited;
    // The wait is retried when interrupted. The restore counts only if this watcher exited by
    // itself with status 0.
    while ((waited = waitpid(watcher_, &status, 0)) < 0 && errno == EINTR) {
    }
    restored_ = waited == watcher_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return restored_;
}
