#include "io/file_replace.h"

#include "support/child_process.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using FileReplace::Result;
using Names = std::vector<std::string>;

namespace {

class FileReplaceTest : public TempDirTest {};

mode_t modeOf(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : mode_t(-1);
}

Result replace(const char* path, const std::string& content) {
    return FileReplace::write(path, content.data(), content.size());
}

struct stat statOf(const std::string& path) {
    struct stat info = {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
}

// A user and group this machine gives no one.
constexpr uid_t OtherUser = 54321;
constexpr gid_t OtherGroup = 54321;

// Runs body in a child that has become OtherUser, and returns its result.
int asOtherUser(const std::function<int()>& body) {
    return runInChild([&] {
        if (setgroups(0, nullptr) != 0 || setgid(OtherGroup) != 0 || setuid(OtherUser) != 0)
            return 250;
        return body();
    });
}

// The folders under the test's own, made by root, must be reachable for
// OtherUser.
void openTestFolderToOthers() {
    ASSERT_EQ(chmod(".", 0755), 0);
}

// The folders the library synced, as (device, inode), seen by standing in
// for fsync in this program.
std::mutex syncedLock;
std::vector<std::pair<dev_t, ino_t>> syncedFolders;

} // namespace

extern "C" int fsync(int fd) {
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        const std::lock_guard<std::mutex> hold(syncedLock);
        syncedFolders.emplace_back(info.st_dev, info.st_ino);
    }
    return static_cast<int>(syscall(SYS_fsync, fd));
}

TEST_F(FileReplaceTest, ReplacedFileKeepsItsModeAndNewFileGetsTheUmasks) {
    writeFile("kept.txt", "old content");
    for (const mode_t mode : {mode_t(0640), mode_t(0604), mode_t(0755)}) {
        ASSERT_EQ(chmod("kept.txt", mode), 0);
        ASSERT_EQ(replace("kept.txt", "new"), Result::Ok);
        EXPECT_EQ(readFile("kept.txt"), "new");
        EXPECT_EQ(modeOf("kept.txt"), mode);
    }
    // 0666 less the umask, as fopen would give, not the 0600 of mkstemp.
    const mode_t previous = umask(022);
    for (const mode_t mask : {mode_t(022), mode_t(002), mode_t(077)}) {
        umask(mask);
        const std::string name = "new" + std::to_string(mask);
        EXPECT_EQ(replace(name.c_str(), "x"), Result::Ok);
        EXPECT_EQ(modeOf(name), 0666 & ~mask) << name;
    }
    umask(previous);
    EXPECT_EQ(folderEntries(), (Names{"kept.txt", "new18", "new2", "new63"}));
}

TEST_F(FileReplaceTest, SymbolicLinksAreFollowedAndStayLinks) {
    fs::create_directory("real");
    writeFile("real/target", "old");
    ASSERT_EQ(chmod("real/target", 0604), 0);
    fs::create_symlink("real/target", "link");   // relative to the link's folder
    fs::create_symlink("../link", "real/chain"); // a link to a link
    fs::create_symlink("absent", "real/dangling");

    ASSERT_EQ(replace("real/chain", "through two links"), Result::Ok);
    EXPECT_TRUE(fs::is_symlink("real/chain"));
    EXPECT_TRUE(fs::is_symlink("link"));
    EXPECT_EQ(readFile("real/target"), "through two links");
    EXPECT_EQ(modeOf("real/target"), 0604u);

    // A link to nothing makes its target, as fopen does.
    ASSERT_EQ(replace("real/dangling", "made"), Result::Ok);
    EXPECT_TRUE(fs::is_symlink("real/dangling"));
    EXPECT_EQ(readFile("real/absent"), "made");

    fs::create_symlink("loop", "loop");
    EXPECT_EQ(replace("loop", "x"), Result::CannotCreate);
    EXPECT_TRUE(fs::is_symlink("loop"));

    EXPECT_EQ(folderEntries(), (Names{"link", "loop", "real"}));
    EXPECT_EQ(folderEntries("real"), (Names{"absent", "chain", "dangling", "target"}));
}

TEST_F(FileReplaceTest, WriteThatFailsPartWayKeepsTheOldFile) {
    const std::string old = "old content\n";
    writeFile("kept.txt", old);
    const std::string content(8192, 'n');
    const int status = runWithFileSizeLimit(256, [&] {
        // Through the stream as a writer uses it, and in one piece.
        FileReplace::CReplacement replacement("kept.txt");
        if (!replacement.isOpen())
            return 100;
        std::fwrite(content.data(), 1, content.size(), replacement.file());
        const bool committed = replacement.commit();
        const Result whole = replace("kept.txt", content);
        const Result fresh = replace("fresh.txt", content);
        return (committed ? 1 : 0) | (whole == Result::WriteFailed ? 2 : 0) |
               (fresh == Result::WriteFailed ? 4 : 0);
    });
    EXPECT_EQ(status, 2 | 4);
    EXPECT_EQ(readFile("kept.txt"), old);
    EXPECT_EQ(folderEntries(), (Names{"kept.txt"}));
}

TEST_F(FileReplaceTest, DiscardedContentLeavesNoTrace) {
    writeFile("kept.txt", "old");
    {
        FileReplace::CReplacement dropped("kept.txt");
        ASSERT_TRUE(dropped.isOpen());
        std::fputs("never", dropped.file());
        EXPECT_EQ(folderEntries().size(), 2u); // the temporary, beside the file
    }
    FileReplace::CReplacement discarded("kept.txt");
    ASSERT_TRUE(discarded.isOpen());
    std::fputs("never", discarded.file());
    discarded.discard();
    EXPECT_FALSE(discarded.commit());
    discarded.discard();
    EXPECT_EQ(readFile("kept.txt"), "old");
    EXPECT_EQ(folderEntries(), (Names{"kept.txt"}));

    FileReplace::CReplacement once("kept.txt");
    std::fputs("new", once.file());
    EXPECT_TRUE(once.commit());
    EXPECT_FALSE(once.commit());
    EXPECT_EQ(readFile("kept.txt"), "new");
}

TEST_F(FileReplaceTest, WhatCannotBeReplacedIsRefusedUntouched) {
    fs::create_directory("folder");
    writeFile("folder/inside", "x");
    for (const char* path : {"folder", "folder/", "missing/new.txt", ""}) {
        EXPECT_EQ(replace(path, "new"), Result::CannotCreate) << path;
        EXPECT_FALSE(FileReplace::CReplacement(path).isOpen()) << path;
    }
    EXPECT_EQ(replace(nullptr, "new"), Result::CannotCreate);
    EXPECT_TRUE(fs::is_directory("folder"));
    EXPECT_EQ(folderEntries(), (Names{"folder"}));
    EXPECT_EQ(folderEntries("folder"), (Names{"inside"}));
}

// A pipe or a device holds nothing to keep; it is written in place and
// stays what it is.
TEST_F(FileReplaceTest, FileThatIsNoRegularFileIsWrittenInPlace) {
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    const int reader = ::open("pipe", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(replace("pipe", "through"), Result::Ok);
    char got[16] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 7);
    EXPECT_STREQ(got, "through");
    ::close(reader);
    EXPECT_TRUE(fs::is_fifo("pipe"));
    EXPECT_EQ(folderEntries(), (Names{"pipe"}));
}

// Standard output reached through its descriptor link: a pipe takes the
// content, and a file stays the one the descriptor writes to.
TEST_F(FileReplaceTest, DescriptorLinksAreWrittenInPlace) {
    for (const char* path : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        writeFile("out.txt", "old content");
        const int file = ::open("out.txt", O_WRONLY | O_APPEND);
        ASSERT_GE(file, 0);
        for (const int output : {ends[1], file}) {
            // What the child writes to its output after the save must
            // reach the same file.
            const int status = runInChild([&] {
                if (dup2(output, STDOUT_FILENO) < 0)
                    return 100;
                const Result saved = replace(path, "saved");
                return saved == Result::Ok && ::write(STDOUT_FILENO, "+more", 5) == 5 ? 0 : 1 + int(saved);
            });
            EXPECT_EQ(status, 0) << path << (output == file ? " to a file" : " to a pipe");
        }
        ::close(ends[1]);
        char got[32] = {};
        EXPECT_EQ(::read(ends[0], got, sizeof got - 1), 10) << path;
        EXPECT_STREQ(got, "saved+more") << path;
        ::close(ends[0]);
        struct stat held;
        ASSERT_EQ(fstat(file, &held), 0);
        EXPECT_EQ(held.st_nlink, 1u) << path;
        EXPECT_EQ(held.st_ino, statOf("out.txt").st_ino) << path;
        ::close(file);
        EXPECT_EQ(readFile("out.txt"), "saved+more") << path;
        EXPECT_EQ(folderEntries(), (Names{"out.txt"})) << path;
    }
}

// In a shared sticky folder the kernel follows no link that another user
// put there (where it protects links); neither may a save.
TEST_F(FileReplaceTest, LinkTheKernelProtectsIsRefused) {
    const char* setting = "/proc/sys/fs/protected_symlinks";
    std::string previous;
    std::ifstream(setting) >> previous;
    if (previous != "1" && !(std::ofstream(setting) << "1"))
        GTEST_SKIP() << "links cannot be protected here (" << setting << " is " << previous << ")";
    struct Restore {
        std::string value;
        const char* setting;
        ~Restore() {
            if (value != "1")
                std::ofstream(setting) << value;
        }
    } restore{previous, setting};

    writeFile("system.conf", "system");
    fs::create_directory("shared");
    ASSERT_EQ(chmod("shared", 01777), 0);
    fs::create_symlink("../system.conf", "shared/planted");
    ASSERT_EQ(lchown("shared/planted", OtherUser, OtherGroup), 0);
    fs::create_symlink("../system.conf", "shared/own");

    EXPECT_EQ(replace("shared/planted", "replaced"), Result::CannotCreate);
    EXPECT_FALSE(FileReplace::CReplacement("shared/planted").isOpen());
    EXPECT_EQ(readFile("system.conf"), "system");
    // The process's own link there is followed.
    EXPECT_EQ(replace("shared/own", "through its own link"), Result::Ok);
    EXPECT_EQ(readFile("system.conf"), "through its own link");
    EXPECT_EQ(folderEntries("shared"), (Names{"own", "planted"}));
}

// Every name, owner and group the file had stays with it.
TEST_F(FileReplaceTest, FileKeepsItsLinksOwnerAndGroup) {
    // A set-group-id folder gives new files its group.
    fs::create_directory("group");
    ASSERT_EQ(chown("group", 0, OtherGroup), 0);
    ASSERT_EQ(chmod("group", 02775), 0);
    writeFile("group/secret", "old");
    ASSERT_EQ(chown("group/secret", 0, 0), 0);
    ASSERT_EQ(chmod("group/secret", 0640), 0);
    ASSERT_EQ(replace("group/secret", "new secret"), Result::Ok);
    EXPECT_EQ(readFile("group/secret"), "new secret");
    EXPECT_EQ(statOf("group/secret").st_gid, 0u);
    EXPECT_EQ(modeOf("group/secret"), 0640u);
    // Another owner and group are given back as well.
    writeFile("theirs", "old");
    ASSERT_EQ(chown("theirs", OtherUser, OtherGroup), 0);
    ASSERT_EQ(replace("theirs", "new"), Result::Ok);
    EXPECT_EQ(statOf("theirs").st_uid, OtherUser);
    EXPECT_EQ(statOf("theirs").st_gid, OtherGroup);

    // Both names of a file with two see the new content.
    writeFile("first", "old");
    ASSERT_EQ(link("first", "second"), 0);
    ASSERT_EQ(replace("second", "shared"), Result::Ok);
    EXPECT_EQ(readFile("first"), "shared");
    EXPECT_EQ(statOf("first").st_ino, statOf("second").st_ino);
    EXPECT_EQ(folderEntries(), (Names{"first", "group", "second", "theirs"}));
    EXPECT_EQ(folderEntries("group"), (Names{"secret"}));
}

// A file mounted over a name (as containers mount single configuration
// files) cannot be renamed over; its content is written all the same.
TEST_F(FileReplaceTest, BindMountedFileIsWritten) {
    writeFile("source", "old");
    writeFile("mounted", "");
    const int status = runInChild([] {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("source", "mounted", nullptr, MS_BIND, nullptr) != 0)
            return 77;
        return replace("mounted", "new") == Result::Ok && readFile("mounted") == "new" ? 0 : 1;
    });
    if (status == 77)
        GTEST_SKIP() << "this machine allows no mount namespace of the test's own";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readFile("source"), "new");
    EXPECT_EQ(readFile("mounted"), "");
    EXPECT_EQ(folderEntries(), (Names{"mounted", "source"}));
}

// A user's own file in a folder the user may not write, and a file the user
// may write in a shared sticky folder, are saved as a plain write saves
// them; a file the user may not write is refused untouched.
TEST_F(FileReplaceTest, UserSavesWhatAPlainWriteCouldWrite) {
    openTestFolderToOthers();
    fs::create_directory("system");
    writeFile("system/user.conf", "old");
    ASSERT_EQ(chown("system/user.conf", OtherUser, OtherGroup), 0);
    writeFile("system/root.conf", "root's");
    fs::create_directory("shared");
    ASSERT_EQ(chmod("shared", 01777), 0);
    writeFile("shared/open.conf", "old");
    ASSERT_EQ(chmod("shared/open.conf", 0666), 0);

    const int status = asOtherUser([] {
        return (replace("system/user.conf", "user's") == Result::Ok ? 0 : 1) |
               (replace("shared/open.conf", "anyone's") == Result::Ok ? 0 : 2) |
               (replace("system/root.conf", "x") == Result::CannotCreate ? 0 : 4) |
               (replace("system/new.conf", "x") == Result::CannotCreate ? 0 : 8);
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readFile("system/user.conf"), "user's");
    EXPECT_EQ(statOf("system/user.conf").st_uid, OtherUser);
    EXPECT_EQ(readFile("shared/open.conf"), "anyone's");
    EXPECT_EQ(statOf("shared/open.conf").st_uid, 0u);
    EXPECT_EQ(modeOf("shared/open.conf"), 0666u);
    EXPECT_EQ(readFile("system/root.conf"), "root's");
    EXPECT_EQ(folderEntries("system"), (Names{"root.conf", "user.conf"}));
    EXPECT_EQ(folderEntries("shared"), (Names{"open.conf"}));
}

// The temporary's name is longer than the target's; a target just below
// the path limit is still saved, and replaced whole.
TEST_F(FileReplaceTest, PathNearTheLimitIsSaved) {
    std::string path;
    while (path.size() + 201 < 4093) {
        path += std::string(200, 'd');
        ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
        path += '/';
    }
    path += std::string(4093 - path.size(), 'n');
    ASSERT_EQ(path.size(), 4093u);
    EXPECT_EQ(replace(path.c_str(), "first"), Result::Ok);
    EXPECT_EQ(readFile(path), "first");
    const int status = runWithFileSizeLimit(
        256, [&] { return replace(path.c_str(), std::string(8192, 'n')) == Result::WriteFailed ? 0 : 1; });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readFile(path), "first");
    const std::size_t slash = path.rfind('/');
    EXPECT_EQ(folderEntries(path.substr(0, slash)), (Names{path.substr(slash + 1)}));
}

// The rename is made durable too: the folder holding the new name is
// synced after it.
TEST_F(FileReplaceTest, FolderIsSyncedAfterTheRename) {
    fs::create_directory("real");
    fs::create_symlink("real/target", "link");
    for (const char* path : {"kept.txt", "kept.txt", "link"}) {
        {
            const std::lock_guard<std::mutex> hold(syncedLock);
            syncedFolders.clear();
        }
        ASSERT_EQ(replace(path, "new"), Result::Ok);
        const struct stat folder = statOf(path == std::string("link") ? "real" : ".");
        const std::lock_guard<std::mutex> hold(syncedLock);
        EXPECT_EQ(syncedFolders, (std::vector<std::pair<dev_t, ino_t>>{{folder.st_dev, folder.st_ino}}))
            << path;
    }
}
