#include "io/file_replace.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/types.h>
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

std::string folderPrefix(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The path with every symbolic link at its end followed; false for a loop
// or a link that cannot be read. A path that names nothing is returned as
// it is: the new file is made there, as fopen would make it.
bool followLinks(std::string& path) {
    for (int hop = 0;; ++hop) {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return true;
        if (hop == MaxLinkHops) {
            errno = ELOOP;
            return false;
        }
        std::vector<char> link(std::size_t(info.st_size > 0 ? info.st_size : 255) + 1);
        ssize_t length;
        // A link can change length between lstat and readlink.
        while ((length = readlink(path.c_str(), link.data(), link.size())) == ssize_t(link.size()))
            link.resize(link.size() * 2);
        if (length < 0)
            return false;
        const std::string target(link.data(), std::size_t(length));
        path = target[0] == '/' ? target : folderPrefix(path) + target;
    }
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

// Creates a file of a name no one else holds beside the target; -1 when the
// folder takes none.
int createTemporary(const std::string& target, mode_t mode, std::string& name) {
    const std::string folder = folderPrefix(target);
    const std::string base = target.substr(folder.size()).substr(0, MaxBaseInTemporary);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + "." + base + "." + randomSuffix();
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

CReplacement::CReplacement(const char* path) {
    if (!path || !*path)
        return;
    target_ = path;
    if (!followLinks(target_))
        return;
    struct stat info;
    const bool exists = ::stat(target_.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode))
        return;
    if (exists && !S_ISREG(info.st_mode)) {
        // Nothing stored to keep, and a device node must stay one.
        file_ = std::fopen(target_.c_str(), "wb");
        return;
    }
    // A file the process may not write is not replaced either.
    if (exists && faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0)
        return;
    // A new file is made with the mode fopen gives, the umask applied by
    // the kernel; a replaced one gets the old file's mode once it is ours.
    const int fd = createTemporary(target_, exists ? S_IRUSR | S_IWUSR : 0666, temporary_);
    if (fd < 0) {
        temporary_.clear();
        return;
    }
    bool ready = true;
    if (exists) {
        // Only some processes may give a file away; for the others the new
        // file stays theirs. Ownership goes first, because changing it
        // clears the set-id bits.
        if (info.st_uid != geteuid() || info.st_gid != getegid()) {
            const int given = fchown(fd, info.st_uid, info.st_gid);
            static_cast<void>(given);
        }
        ready = fchmod(fd, info.st_mode & 07777) == 0;
    }
    file_ = ready ? fdopen(fd, "wb") : nullptr;
    if (!file_) {
        ::close(fd);
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

CReplacement::~CReplacement() {
    discard();
}

bool CReplacement::commit() {
    if (!file_)
        return false;
    bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
    // Synced before the rename, so that after a crash the name holds the
    // old content or the whole new one. The folder is not synced: either
    // name is then a complete file.
    if (ok && !temporary_.empty())
        ok = fsync(fileno(file_)) == 0;
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (!temporary_.empty()) {
        ok = ok && std::rename(temporary_.c_str(), target_.c_str()) == 0;
        if (!ok)
            ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    return ok;
}

void CReplacement::discard() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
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
