#include "io/file_replace.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <vector>

namespace FileReplace {

namespace {

// As the kernel's own limit on links followed in one lookup.
constexpr int MaxLinkHops = 40;

// Keeps the temporary's name within the usual 255-byte name limit.
constexpr std::size_t MaxBaseInTemporary = 200;

void closeIfOpen(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// A folder to make the temporary in and rename in. One the process may
// search but not read is opened as a path only; it cannot be synced then.
int openFolder(int base, const std::string& folder) {
    int fd = ::openat(base, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
        fd = ::openat(base, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return fd;
}

// Where a name leads once the symbolic links at its end are followed: the
// folder holding the final entry and the entry's name in it. Each link's
// text is read relative to the folder it lies in, so no path grows longer
// than one the caller or a link gave. A link inside the process file system
// (/proc/self/fd/N) stands for an open descriptor, not for a name: the walk
// stops there and says so. Whether the kernel follows a link at all is the
// caller's question; this only finds where it leads.
struct Place {
    int folder = -1;
    std::string name;
    bool throughDescriptorLink = false;
};

bool locate(const char* path, Place& place) {
    std::string rest = path;
    int base = AT_FDCWD;
    for (int hop = 0;; ++hop) {
        const std::size_t slash = rest.rfind('/');
        const std::string folder = slash == std::string::npos ? "."
                                   : slash == 0               ? "/"
                                                              : rest.substr(0, slash);
        const std::string name = slash == std::string::npos ? rest : rest.substr(slash + 1);
        const int opened = name.empty() ? -1 : openFolder(base, folder);
        closeIfOpen(base);
        if (opened < 0)
            return false;
        base = opened;
        struct statfs system;
        if (fstatfs(base, &system) == 0 && system.f_type == PROC_SUPER_MAGIC) {
            place.throughDescriptorLink = true;
            break;
        }
        struct stat info;
        if (fstatat(base, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(info.st_mode)) {
            place.name = name;
            break;
        }
        if (hop == MaxLinkHops) {
            closeIfOpen(base);
            return false;
        }
        std::vector<char> link(std::size_t(info.st_size > 0 ? info.st_size : 255) + 1);
        ssize_t length;
        // A link can change length between the stat and the read.
        while ((length = readlinkat(base, name.c_str(), link.data(), link.size())) == ssize_t(link.size()))
            link.resize(link.size() * 2);
        if (length <= 0) {
            closeIfOpen(base);
            return false;
        }
        rest.assign(link.data(), std::size_t(length));
    }
    place.folder = base;
    return true;
}

bool sameFile(int folder, const std::string& name, const struct stat& file) {
    struct stat entry;
    return fstatat(folder, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && entry.st_dev == file.st_dev &&
           entry.st_ino == file.st_ino;
}

// Eight letters or digits, from the kernel's random source, or from the
// clock and the process when it has nothing to give.
std::string randomSuffix() {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[8];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != ssize_t(sizeof bytes)) {
        static std::atomic<unsigned> counter{0};
        std::uint64_t mix = std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                            std::uint64_t(getpid()) << 32 ^ ++counter * 0x9E3779B97F4A7C15u;
        for (unsigned char& byte : bytes) {
            mix = mix * 6364136223846793005u + 1442695040888963407u;
            byte = static_cast<unsigned char>(mix >> 56);
        }
    }
    std::string suffix;
    for (unsigned char byte : bytes)
        suffix += alphabet[byte % (sizeof alphabet - 1)];
    return suffix;
}

// Creates a file of a name no one else holds in folder, readable so that
// its content can be copied on; -1 when the folder takes none.
int createTemporary(int folder, const std::string& base, mode_t mode, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = "." + base.substr(0, MaxBaseInTemporary) + "." + randomSuffix();
        const int fd = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// A sync that the object cannot take (a pipe, a terminal, a folder opened
// as a path only) has nothing to make durable.
bool synced(int fd) {
    return fsync(fd) == 0 || errno == EINVAL || errno == EBADF || errno == EROFS;
}

bool copyWhole(int from, int to) {
    if (ftruncate(to, 0) != 0)
        return false;
    char buffer[1 << 16];
    for (off_t offset = 0;;) {
        const ssize_t got = pread(from, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return synced(to);
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = pwrite(to, buffer + done, std::size_t(got - done), offset + done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            done += put;
        }
        offset += got;
    }
}

} // namespace

CReplacement::CReplacement(const char* path) {
    if (!path || !*path)
        return;
    // The kernel's own lookup decides which links are followed: a loop, or
    // a link it protects, is refused here as fopen would be refused.
    struct stat info;
    bool exists = false;
    const int probe = ::open(path, O_PATH | O_CLOEXEC);
    if (probe >= 0) {
        exists = fstat(probe, &info) == 0;
        ::close(probe);
        if (!exists)
            return;
    } else if (errno != ENOENT) {
        return;
    }
    if (exists && S_ISDIR(info.st_mode))
        return;
    if (exists && !S_ISREG(info.st_mode)) {
        // Nothing stored to keep, and a device node must stay one.
        file_ = std::fopen(path, "wb");
        return;
    }
    if (exists) {
        // The file as a plain write opens it, so that what it refuses is
        // refused here too; nothing changes before the content is written.
        target_ = ::open(path, O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
        if (target_ < 0 || fstat(target_, &info) != 0) {
            closeIfOpen(target_);
            return;
        }
    }
    Place place;
    if (locate(path, place)) {
        folder_ = place.folder;
        name_ = place.name;
    }
    // A rename would give other names, descriptors or folders another file.
    const bool replaceable = folder_ >= 0 && !place.throughDescriptorLink &&
                             (!exists || (info.st_nlink == 1 && sameFile(folder_, name_, info)));
    if (replaceable && startTemporary(exists ? &info : nullptr))
        return;
    if (exists)
        startInPlace();
    else
        release();
}

// Makes the temporary with the old file's owner, group and mode; false,
// with nothing left behind, where the process cannot give it those.
bool CReplacement::startTemporary(const struct stat* old) {
    // A new file is made with the mode fopen gives, the umask applied by
    // the kernel; a replaced one gets the old file's mode once it is ours.
    const int fd = createTemporary(folder_, name_, old ? S_IRUSR | S_IWUSR : 0666, temporary_);
    if (fd < 0) {
        temporary_.clear();
        return false;
    }
    bool kept = true;
    if (old) {
        // The temporary takes the process's owner and the group the folder
        // gives (a set-group-id folder gives its own). Ownership goes first,
        // because changing it clears the set-id bits.
        struct stat made;
        kept = fstat(fd, &made) == 0;
        if (kept && (made.st_uid != old->st_uid || made.st_gid != old->st_gid))
            kept = fchown(fd, old->st_uid, old->st_gid) == 0;
        kept = kept && fchmod(fd, old->st_mode & 07777) == 0;
    }
    if (kept)
        readBack_ = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    file_ = kept && readBack_ >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!file_) {
        ::close(fd);
        closeIfOpen(readBack_);
        ::unlinkat(folder_, temporary_.c_str(), 0);
        temporary_.clear();
        return false;
    }
    return true;
}

// Empties the target and writes it as a plain write does.
void CReplacement::startInPlace() {
    if (ftruncate(target_, 0) == 0)
        file_ = fdopen(target_, "wb");
    if (file_)
        target_ = -1; // the stream closes it
    else
        release();
}

CReplacement::~CReplacement() {
    discard();
}

bool CReplacement::commit() {
    if (!file_)
        return false;
    bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
    // Synced before the rename, so that after a crash the name holds the
    // old content or the whole new one.
    ok = ok && synced(fileno(file_));
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (ok && !temporary_.empty()) {
        if (::renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) == 0) {
            temporary_.clear();
            // The rename itself lives in the folder.
            ok = synced(folder_);
        } else if (target_ >= 0 && (errno == EBUSY || errno == EPERM || errno == EXDEV)) {
            ok = copyWhole(readBack_, target_);
        } else {
            ok = false;
        }
    }
    release();
    return ok;
}

void CReplacement::discard() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    release();
}

void CReplacement::release() {
    if (!temporary_.empty()) {
        ::unlinkat(folder_, temporary_.c_str(), 0);
        temporary_.clear();
    }
    closeIfOpen(readBack_);
    closeIfOpen(target_);
    closeIfOpen(folder_);
}

Result write(const char* path, const void* data, std::size_t size) {
    CReplacement replacement(path);
    if (!replacement.isOpen())
        return Result::CannotCreate;
    if (size && std::fwrite(data, 1, size, replacement.file()) != size)
        return Result::WriteFailed;
    return replacement.commit() ? Result::Ok : Result::WriteFailed;
}

} // namespace FileReplace
