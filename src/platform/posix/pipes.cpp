// Anonymous pipes and named-pipe clients on POSIX descriptors.
//
// Limitations:
// - Named pipes are Unix domain stream sockets in a folder of the user's
//   runtime folder; names are reduced to one safe path component, so names
//   that differ only in other characters meet at the same socket.
// - A pipe's buffer size is a request (F_SETPIPE_SZ); the kernel may round
//   it or refuse it, which is not reported.
// - Under the thread sanitizer, a thread cancelled inside a blocking read or
//   write confuses the sanitizer's record of that thread's last steps.

#include "platform/pipes.h"

#include "platform/kernel.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace Platform {

bool createPipe(PipeEnd& readEnd, PipeEnd& writeEnd, std::uint32_t bufferSize) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        setLastErrorFromErrno(errno);
        readEnd = writeEnd = NoPipe;
        return false;
    }
    if (bufferSize > 0 && bufferSize <= 0x7FFFFFFFu)
        fcntl(ends[1], F_SETPIPE_SZ, int(bufferSize));
    readEnd = ends[0];
    writeEnd = ends[1];
    return true;
}

namespace {

// One write to a descriptor that may be a pipe or a socket, without SIGPIPE
// when the reader has gone: sockets take MSG_NOSIGNAL, for pipes the signal
// is blocked around the write and a signal it raised is taken away.
ssize_t writeSome(int end, const void* data, size_t count) {
    const ssize_t sent = send(end, data, count, MSG_NOSIGNAL);
    if (sent >= 0 || errno != ENOTSOCK)
        return sent;
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    sigset_t pendingBefore;
    sigpending(&pendingBefore);
    const ssize_t written = write(end, data, count);
    const int error = errno;
    if (written < 0 && error == EPIPE && !sigismember(&pendingBefore, SIGPIPE)) {
        const timespec now{0, 0};
        sigtimedwait(&pipeSignal, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return written;
}

} // namespace

bool writeAll(PipeEnd end, const void* data, std::uint32_t count) {
    const char* bytes = static_cast<const char*>(data);
    std::uint32_t done = 0;
    while (done < count) {
        const ssize_t written = writeSome(end, bytes + done, count - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            setLastErrorFromErrno(errno);
            return false;
        }
        done += std::uint32_t(written);
    }
    return true;
}

std::uint32_t readAll(PipeEnd end, void* buffer, std::uint32_t count) {
    char* bytes = static_cast<char*>(buffer);
    std::uint32_t done = 0;
    while (done < count) {
        const ssize_t got = read(end, bytes + done, count - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            setLastErrorFromErrno(errno);
            break;
        }
        if (got == 0) {
            setLastErrorText("the other end of the pipe is closed");
            break;
        }
        done += std::uint32_t(got);
    }
    return done;
}

bool bytesWaiting(PipeEnd end, std::uint32_t& count) {
    int waiting = 0;
    if (ioctl(end, FIONREAD, &waiting) != 0) {
        setLastErrorFromErrno(errno);
        return false;
    }
    count = std::uint32_t(waiting);
    return true;
}

bool waitReadable(PipeEnd end, std::int32_t milliseconds) {
    pollfd entry{end, POLLIN, 0};
    for (;;) {
        const int ready = poll(&entry, 1, milliseconds < 0 ? -1 : milliseconds);
        if (ready >= 0)
            return ready > 0;
        if (errno != EINTR) {
            setLastErrorFromErrno(errno);
            return false;
        }
    }
}

void closePipe(PipeEnd end) {
    if (end != NoPipe)
        close(end);
}

namespace {

// The folder of our sockets, made private to the user when we create it; an
// existing one must be a real folder of ours that nobody else can write.
bool socketFolder(std::string& folder) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/')
        folder = std::string(runtime) + "/quillmere";
    else
        folder = "/tmp/quillmere-" + std::to_string(getuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        setLastErrorFromErrno(errno);
        return false;
    }
    struct stat info;
    if (lstat(folder.c_str(), &info) != 0) {
        setLastErrorFromErrno(errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != getuid() || (info.st_mode & 077) != 0) {
        setLastErrorText("the named-pipe folder is not private to this user");
        return false;
    }
    return true;
}

bool isSafeCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

} // namespace

bool namedPipePath(const char* name, std::string& path) {
    if (!name) {
        setLastErrorText("no pipe name");
        return false;
    }
    static const char prefix[] = "\\\\.\\pipe\\";
    if (std::strncmp(name, prefix, sizeof prefix - 1) == 0)
        name += sizeof prefix - 1;
    std::string component;
    for (const char* c = name; *c; ++c)
        component += isSafeCharacter(*c) ? *c : '_';
    if (component.empty() || component == "." || component == "..") {
        setLastErrorText("the pipe name is not usable");
        return false;
    }
    std::string folder;
    if (!socketFolder(folder))
        return false;
    path = folder + "/" + component;
    if (path.size() >= sizeof(sockaddr_un::sun_path)) {
        setLastErrorText("the pipe name is too long");
        return false;
    }
    return true;
}

bool connectNamedPipe(const char* name, std::uint32_t milliseconds, PipeEnd& end) {
    end = NoPipe;
    std::string path;
    if (!namedPipePath(name, path))
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    const bool forever = milliseconds == 0xFFFFFFFFu;
    const std::int64_t limit = milliseconds == 0 ? 50 : std::int64_t(milliseconds);
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        const int socketEnd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (socketEnd < 0) {
            setLastErrorFromErrno(errno);
            return false;
        }
        if (connect(socketEnd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            fcntl(socketEnd, F_SETFL, fcntl(socketEnd, F_GETFL) & ~O_NONBLOCK);
            end = socketEnd;
            return true;
        }
        const int error = errno;
        close(socketEnd);
        // A full backlog, or a server between listening sockets, may free up.
        if (error != EAGAIN && error != ECONNREFUSED) {
            setLastErrorFromErrno(error);
            return false;
        }
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        const std::int64_t waited =
            std::int64_t(now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (!forever && waited >= limit) {
            setLastErrorFromErrno(error);
            return false;
        }
        Platform::sleep(5);
    }
}

} // namespace Platform
