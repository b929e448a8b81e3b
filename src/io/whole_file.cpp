/*
 * Reads a whole regular file into memory, up to a size limit. openRegular accepts only regular
 * files. read finds the length by seeking to the end, refuses files over maxBytes, then fills the
 * buffer through readUpTo. bytes is empty after any failure.
 */
#include "io/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>

namespace WholeFile {

std::FILE* openRegular(const char* path) {
    if (!path)
        return nullptr;
    // Non-blocking, so that a pipe without a writer is looked at rather than
    // waited for.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info;
    const int flags = fcntl(fd, F_GETFL);
    // Anything but a regular file, such as a directory or a FIFO, is refused. Blocking mode is
    // then restored so that later reads wait normally.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "rb");
    // fdopen did not take the descriptor, so it is closed here.
    if (!file)
        ::close(fd);
    return file;
}

bool readUpTo(std::FILE* file, std::vector<unsigned char>& bytes, std::uint64_t total) {
    constexpr std::size_t Step = std::size_t(1) << 20;
    while (bytes.size() < total) {
        const std::size_t have = bytes.size();
        // Growing in 1 MiB steps means a length larger than the data actually present costs at
        // most one extra step of memory before the short read stops it.
        const std::size_t part = std::size_t(std::min<std::uint64_t>(total - have, Step));
        bytes.resize(have + part);
        const std::size_t got = std::fread(bytes.data() + have, 1, part, file);
        if (got != part) {
            bytes.resize(have + got);
            return false;
        }
    }
    return true;
}

Result read(const char* path, std::vector<unsigned char>& bytes, std::uint64_t maxBytes) {
    bytes.clear();
    std::FILE* file = openRegular(path);
    if (!file)
        return Result::CannotOpen;
    // A failed seek to the end is reported as TooLarge as well.
    Result result = Result::TooLarge;
    if (fseeko(file, 0, SEEK_END) == 0) {
        const off_t length = ftello(file);
        if (length >= 0 && std::uint64_t(length) <= maxBytes) {
            result = fseeko(file, 0, SEEK_SET) == 0 && readUpTo(file, bytes, std::uint64_t(length))
                         ? Result::Ok
                         : Result::ReadFailed;
        }
    }
    std::fclose(file);
    if (result != Result::Ok)
        bytes.clear();
    return result;
}

} // namespace WholeFile
