#pragma once
// Replaces a file whole or not at all, wherever that keeps what the file is.
//
// The usual route: the new content goes to a temporary file beside the
// target; only when every write, the flush, the sync and the close
// succeeded is it renamed over the target, and then the folder is synced.
// A save that fails part-way (disk full, file-size limit) leaves the old
// file with its bytes, and after a crash the name holds the old content or
// the whole new one. On failure the temporary is removed.
//
// The name is looked up as the kernel looks it up for this process. The
// kernel judges the whole name once, then each symbolic link as the walk
// meets it, following it from its folder; a link it refuses (a loop, too
// many links in the chain, those in folder parts counted, a link another
// user put in a shared sticky folder while the kernel protects links)
// refuses the save. The link stays a link and the file it leads to is
// replaced. For a path through links, "the name" below is the final entry
// the walk reached. A replaced file keeps its permission bits, owner and
// group; a new file gets 0666 less the umask, as fopen gives. A directory
// is refused, and so is a file the process may not write.
//
// The route is chosen for the file the name holds when the choice is made.
// When another process changes the name meanwhile (most often another save
// renaming over it), the lookup starts again. Of saves racing on the
// temporary route the last rename wins, whole, and a reader holding an
// older version keeps reading it whole.
//
// Where a rename would change what the file is, the save writes the file in
// place instead, as fopen(name, "wb") does:
// - a target that is no regular file (a pipe, a device): nothing to keep;
// - a target reached through a descriptor link (/dev/stdout, /dev/fd/N,
//   /proc/self/fd/N), whose open descriptors must go on seeing the file;
// - a file with more than one hard link, whose other names share it;
// - a file whose owner or group the process cannot give a new file;
// - a file in a folder that takes no temporary (one the process may not
//   write), when the file itself may be written;
// - a rename the system refuses (EBUSY, EPERM, EXDEV: a bind-mounted file);
//   the complete new content is then copied into the file.
// In place, a save shares a plain write's hazards: the file is emptied when
// the save starts, so a write that fails part-way, or a discarded save,
// leaves it cut short; and another program may rename a file over the name
// between the last look and the write, so that the content goes only to
// the file that lost the name (to its other names, or to nothing). Unlike a
// plain write, the save then says so: after the content of a regular file
// is written and synced, commit() succeeds only while the name still leads
// to the file written. So whatever the route, success means the content
// reached the name (through a descriptor link: the file the descriptor
// holds), where a later save may of course replace it; for a pipe or a
// device, which keeps nothing behind its name, it means the content was
// written to it, even when its name went away meanwhile.

#include <cstddef>
#include <cstdio>
#include <string>

struct stat;

namespace FileReplace {

class CReplacement {
public:
    // Starts replacing path. isOpen() is false, with nothing created and
    // the target untouched, when the path is null or empty, names a
    // directory or a file the process may not write, when the kernel does
    // not follow the path or a link on it, when a new file cannot be made
    // in its folder (missing or not writable), or when the name changed
    // under every one of 16 lookups.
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
    // failed, or when one of these steps fails; through a temporary, the
    // temporary is then removed and the target keeps its bytes. False too
    // when the folder cannot be synced after the rename: the name then
    // holds the new content, which a crash may still undo; and, for a
    // regular file written in place or copied into, when the name no
    // longer leads to the file written. Only the first call acts.
    bool commit();
    // Closes and removes the temporary; the target stays as it was (in
    // place, it keeps what was written). Safe on any path, also right
    // before the fatal road ends the process.
    void discard();

private:
    enum class Start { Started, Refused, LookAgain };
    Start startOnFile(bool throughDescriptorLink);
    bool startTemporary(const struct stat* old);
    bool startInPlace(bool empty);
    void release();

    std::FILE* file_ = nullptr;
    int folder_ = -1;       // the folder holding the target's entry
    std::string name_;      // the target's name in folder_
    std::string temporary_; // the temporary's name in folder_; empty in place
    int target_ = -1;       // an existing target, opened for writing
    int readBack_ = -1;     // the temporary, to copy in place when the rename is refused
    // A regular file written in place, reached by name: its content is
    // only saved while the name still leads to it, which commit() checks.
    bool contentStaysBehindName_ = false;
};

enum class Result {
    Ok,
    CannotCreate, // as isOpen() false
    WriteFailed,  // as commit() false
};

// Replaces path with size bytes from data.
Result write(const char* path, const void* data, std::size_t size);

} // namespace FileReplace
