#include "io/file_replace.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <vector>

namespace FileReplace {

namespace {

// Links followed by one walk. The kernel's verdict on the first link already
// bounds its chain; this only ends a walk that links changing under it keep
// extending.
constexpr int MaxLinkHops = 40;

// Lookups of one save, when the name keeps changing under it (each change
// is another process's rename or link); then the save gives up.
constexpr int MaxLookups = 16;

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

// The text of the link fd was opened on (O_PATH | O_NOFOLLOW).
bool readLink(int fd, std::size_t size, std::string& text) {
    std::vector<char> buffer(std::max<std::size_t>(size, 255) + 1);
    ssize_t length;
    // A link can change length between the look and the read.
    while ((length = readlinkat(fd, "", buffer.data(), buffer.size())) == ssize_t(buffer.size()))
        buffer.resize(buffer.size() * 2);
    if (length <= 0)
        return false;
    text.assign(buffer.data(), std::size_t(length));
    return true;
}

// Whether name in folder still leads to the file open as fd. A rename over
// the name drops the old file's last link before the name leads to the new
// one, so a file without links has lost its name whatever the name shows.
// The name is looked at last: the check ends as near its use as it can.
bool stillNamed(int folder, const std::string& name, int fd) {
    struct stat file;
    struct stat entry;
    return fstat(fd, &file) == 0 && file.st_nlink > 0 &&
           fstatat(folder, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && entry.st_dev == file.st_dev &&
           entry.st_ino == file.st_ino;
}

// The kernel's verdict on following name from folder, for the whole chain
// from there; one leading nowhere (yet) is no refusal, since the save may
// make its end.
bool kernelFollows(int folder, const char* name) {
    const int followed = ::openat(folder, name, O_PATH | O_CLOEXEC);
    if (followed < 0)
        return errno == ENOENT;
    ::close(followed);
    return true;
}

// Where a name leads, found as the kernel's lookup finds it: the folder
// holding the final entry the walk reached (for a path through links, that
// entry is "the name" the save writes), the entry's name there, and whether
// an entry of that name was there when looked at. The caller has had the
// kernel judge the whole name once; here each link is judged again as the
// walk meets it, for names that change under the walk: the kernel is asked
// to follow the link from its folder, with every rule it applies to this
// process (protected links, the number of links in the chain); a refusal
// refuses the save. The name must then still hold the link looked at, whose
// text is read from that look, relative to the folder it lies in, so no
// path grows longer than one the caller or a link gave. A link inside the
// process file system (/proc/self/fd/N) stands for an open descriptor, not
// for a name: the walk stops there and says so.
struct Place {
    int folder = -1;
    std::string name;
    bool exists = false;
    bool throughDescriptorLink = false;
};

// Whether the walk found the place, was refused, or met a name changing
// under it.
enum class Walk { Found, Refused, Changed };

Walk locate(const char* path, Place& place) {
    std::string rest = path;
    int base = AT_FDCWD;
    for (int hop = 0;; ++hop) {
        const std::size_t slash = rest.rfind('/');
        const std::string folder = slash == std::string::npos ? "."
                                   : slash == 0               ? "/"
                                                              : rest.substr(0, slash);
        place.name = slash == std::string::npos ? rest : rest.substr(slash + 1);
        const int opened = place.name.empty() ? -1 : openFolder(base, folder);
        closeIfOpen(base);
        if (opened < 0)
            return Walk::Refused;
        base = opened;
        struct statfs system;
        if (fstatfs(base, &system) == 0 && system.f_type == PROC_SUPER_MAGIC) {
            place.throughDescriptorLink = true;
            break;
        }
        const int entry = ::openat(base, place.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (entry < 0) {
            if (errno == ENOENT)
                break;
            closeIfOpen(base);
            return Walk::Refused;
        }
        struct stat info;
        const bool link = fstat(entry, &info) == 0 && S_ISLNK(info.st_mode);
        const bool judged = link && hop < MaxLinkHops && kernelFollows(base, place.name.c_str());
        const bool same = judged && stillNamed(base, place.name, entry);
        const bool followed = same && readLink(entry, std::size_t(info.st_size), rest);
        ::close(entry);
        if (!link) {
            place.exists = true;
            break;
        }
        if (!followed) {
            closeIfOpen(base);
            return judged && !same ? Walk::Changed : Walk::Refused;
        }
    }
    place.folder = base;
    return Walk::Found;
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
    // The kernel counts the links in folder parts of the caller's path with
    // those of the chain at its end, which no single hop of the walk sees.
    if (!kernelFollows(AT_FDCWD, path))
        return;
    for (int lookup = 0; lookup < MaxLookups; ++lookup) {
        Place place;
        const Walk walk = locate(path, place);
        if (walk == Walk::Refused)
            return;
        if (walk == Walk::Changed)
            continue;
        folder_ = place.folder;
        name_ = place.name;
        const Start started = place.exists || place.throughDescriptorLink
                                  ? startOnFile(place.throughDescriptorLink)
                                  : (startTemporary(nullptr) ? Start::Started : Start::Refused);
        if (started == Start::Started)
            return;
        release();
        if (started == Start::Refused)
            return;
    }
}

// Chooses the route for the file the name holds now, opened as a plain
// write opens it, so that what refuses the plain write (permissions, a
// read-only file system, protected regular files, a running program)
// refuses the save too, and nothing changes before the content is written.
// The file is opened from its folder without following a link, so it is
// the very entry the lookup found; if that entry has become a link since,
// the lookup starts again.
CReplacement::Start CReplacement::startOnFile(bool throughDescriptorLink) {
    const int follow = throughDescriptorLink ? 0 : O_NOFOLLOW;
    target_ = ::openat(folder_, name_.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC | follow, 0666);
    if (target_ < 0)
        return errno == ELOOP && !throughDescriptorLink ? Start::LookAgain : Start::Refused;
    struct stat file;
    if (fstat(target_, &file) != 0)
        return Start::Refused;
    // A pipe or a device holds nothing to keep, and must stay what it is;
    // it has the content once it is written, whatever becomes of its name.
    if (!S_ISREG(file.st_mode))
        return startInPlace(false) ? Start::Started : Start::Refused;
    // A rename would give other names, descriptors or folders another file.
    if (!throughDescriptorLink && file.st_nlink == 1 && startTemporary(&file))
        return Start::Started;
    // In place only while the name still holds the file; commit() looks
    // again once the content is written.
    if (!throughDescriptorLink && !stillNamed(folder_, name_, target_))
        return Start::LookAgain;
    contentStaysBehindName_ = !throughDescriptorLink;
    return startInPlace(true) ? Start::Started : Start::Refused;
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

// Writes the target as a plain write does, emptied first where asked.
bool CReplacement::startInPlace(bool empty) {
    if (!empty || ftruncate(target_, 0) == 0)
        file_ = fdopen(target_, "wb");
    if (!file_)
        return false;
    target_ = -1; // the stream closes it
    return true;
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
    // In place, a rename over the name may have landed before the write:
    // the content then went only to the file's other names.
    ok = ok && (!contentStaysBehindName_ || stillNamed(folder_, name_, fileno(file_)));
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (ok && !temporary_.empty()) {
        if (::renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) == 0) {
            temporary_.clear();
            // The rename itself lives in the folder.
            ok = synced(folder_);
        } else if (target_ >= 0 && (errno == EBUSY || errno == EPERM || errno == EXDEV)) {
            ok = copyWhole(readBack_, target_) && stillNamed(folder_, name_, target_);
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
