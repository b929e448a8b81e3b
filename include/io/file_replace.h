#pragma once
// Replaces a file whole or not at all. The new content goes to a temporary
// file beside the target; only when every write, the flush, the sync and
// the close succeeded is it renamed over the target, so a save that fails
// part-way (disk full, file-size limit) leaves the old file with its bytes.
// On failure the temporary is removed.
//
// The target is what the name finally names once symbolic links are
// followed: the link stays a link and its target is replaced. A replaced
// file keeps its permission bits (and, where the process may set them, its
// owner and group); a new file gets 0666 less the umask, as fopen gives.
// A directory is refused. A target that exists but is no regular file (a
// device, a pipe) has no content to keep: it is opened and written in
// place, as fopen(name, "wb") does.

#include <cstddef>
#include <cstdio>
#include <string>

namespace FileReplace {

class CReplacement {
public:
    // Starts replacing path. isOpen() is false, with nothing created and
    // the target untouched, when the path is null or empty, names a
    // directory or a file the process may not write, or when no temporary
    // can be made in its folder (missing or not writable).
    explicit CReplacement(const char* path);
    // Discards the new content unless commit() was called.
    ~CReplacement();
    CReplacement(const CReplacement&) = delete;
    CReplacement& operator=(const CReplacement&) = delete;

    bool isOpen() const { return file_ != nullptr; }
    // The stream to write the new content to; null when not open.
    std::FILE* file() const { return file_; }

    // Flushes, syncs and closes the new content and puts it in the
    // target's place. False when it is not open, when any write to file()
    // failed, or when one of these steps fails; the temporary is then
    // removed and the target keeps its bytes. Only the first call acts.
    bool commit();
    // Closes and removes the temporary; the target stays as it was. Safe
    // on any path, also right before the fatal road ends the process.
    void discard();

private:
    std::FILE* file_ = nullptr;
    std::string target_;    // with symbolic links followed
    std::string temporary_; // empty when writing the target in place
};

enum class Result {
    Ok,
    CannotCreate, // as isOpen() false
    WriteFailed,  // as commit() false
};

// Replaces path with size bytes from data.
Result write(const char* path, const void* data, std::size_t size);

} // namespace FileReplace
