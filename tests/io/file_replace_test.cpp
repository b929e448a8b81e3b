#include "io/file_replace.h"

#include "support/child_process.h"
#include "support/file_size_limit.h"
#include "support/kernel_setting.h"
#include "support/temp_dir.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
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

// Users and groups this machine gives no one.
constexpr uid_t OtherUser = 54321;
constexpr gid_t OtherGroup = 54321;
constexpr uid_t ThirdUser = 54322;
constexpr gid_t ThirdGroup = 54322;
constexpr gid_t TeamGroup = 54323;

// What a test that needs a privilege says when the process does not have it.
constexpr const char* CannotGiveFiles =
    "giving a file to another user or group needs the privilege to change owners";
constexpr const char* CannotSwitchUsers = "switching to another user needs the privilege to change user ids";
constexpr const char* CannotMount = "a mount namespace of the test's own needs the privilege to mount";

// What a child exits with when the process lacks a privilege (EPERM).
constexpr int NotPermitted = 77;

// Gives name (a link itself, not what it leads to) to owner and group; -1
// leaves either as it is. False when the process may not (EPERM); any other
// failure fails the test.
bool giveTo(const char* name, uid_t owner, gid_t group) {
    if (lchown(name, owner, group) == 0)
        return true;
    EXPECT_EQ(errno, EPERM) << name << ": " << std::strerror(errno);
    return false;
}

// Gives name to a group that is not the process's own: OtherGroup where the
// process may give files to any group, else another group it belongs to.
// The group given, or nothing when the process has no such group to give.
std::optional<gid_t> giveToAnotherGroup(const char* name) {
    if (giveTo(name, uid_t(-1), OtherGroup))
        return OtherGroup;
    std::vector<gid_t> groups(std::size_t(std::max(getgroups(0, nullptr), 0)));
    groups.resize(std::size_t(std::max(getgroups(int(groups.size()), groups.data()), 0)));
    for (const gid_t group : groups)
        if (group != getegid() && giveTo(name, uid_t(-1), group))
            return group;
    return std::nullopt;
}

// Runs body in a child that has become user, with group as its own and
// groups as its supplementary groups, and returns its result; NotPermitted
// when the process may not switch users.
int asUser(uid_t user, gid_t group, const std::vector<gid_t>& groups, const std::function<int()>& body) {
    return runInChild([&] {
        if (setgroups(groups.size(), groups.data()) != 0 || setgid(group) != 0 || setuid(user) != 0)
            return errno == EPERM ? NotPermitted : 250;
        return body();
    });
}

int asOtherUser(const std::function<int()>& body) {
    return asUser(OtherUser, OtherGroup, {}, body);
}

// Makes the calling child's mounts its own, so that what it mounts stays
// with it: 0, or NotPermitted where the process may not mount (EPERM).
int enterOwnMountNamespace() {
    if (unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0)
        return 0;
    return errno == EPERM ? NotPermitted : 251;
}

// Runs body in a child that has given up every capability it had, so that
// the kernel judges its access by its ids and the files' modes alone, as it
// judges an ordinary user's; and returns its result.
int withoutCapabilities(const std::function<int()>& body) {
    return runInChild([&] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
        if (syscall(SYS_capset, &header, none) != 0)
            return 250;
        return body();
    });
}

bool writeProcFile(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    const bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    return fd >= 0 && ::close(fd) == 0 && written;
}

// Makes the calling (single-threaded) process root of a user namespace of
// its own, as rootless containers run: only its own user and group are
// mapped; every other owner shows as the overflow id. A process that
// changed its user is not dumpable, which leaves its maps to root.
bool enterOwnUserNamespace() {
    const std::string user = "0 " + std::to_string(getuid()) + " 1";
    const std::string group = "0 " + std::to_string(getgid()) + " 1";
    return prctl(PR_SET_DUMPABLE, 1) == 0 && unshare(CLONE_NEWUSER) == 0 &&
           writeProcFile("/proc/self/setgroups", "deny") && writeProcFile("/proc/self/uid_map", user) &&
           writeProcFile("/proc/self/gid_map", group);
}

// The folders under the test's own, made by root, must be reachable for
// OtherUser.
void openTestFolderToOthers() {
    ASSERT_EQ(chmod(".", 0755), 0);
}

// This program stands in for the system calls a save makes, passing each
// on to the system's own.
template <typename Function> Function systemCall(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

int systemFstat(int fd, struct stat* info) {
    static const auto system = systemCall<int (*)(int, struct stat*)>("fstat");
    return system(fd, info);
}

// The folders the library synced, as (device, inode).
std::mutex syncedLock;
std::vector<std::pair<dev_t, ino_t>> syncedFolders;

// A step of another process, made to land right before the Nth of the
// save's calls that looks at or opens a name or empties the file (openat,
// fstat, fstatat, fstatfs, getrandom, ftruncate): the gaps between a look
// and a use.
std::atomic<int> callsBeforeStep{0};
std::function<void()> step;

// Whether the save had begun emptying the file in place (ftruncate) when the
// step landed.
std::atomic<bool> emptyingBegun{false};
bool landedAfterEmptyingBegun = false;

void landStepAfter(int calls, std::function<void()> what) {
    step = std::move(what);
    emptyingBegun = false;
    landedAfterEmptyingBegun = false;
    callsBeforeStep = calls;
}

// Whether the step armed last has landed; disarms it.
bool stepLanded() {
    const bool landed = !step;
    callsBeforeStep = 0;
    step = nullptr;
    return landed;
}

// Whether a call came from this program's own code, which the library is
// linked into, rather than from a runtime (a sanitizer's) that calls the
// same function inside another call.
bool fromThisProgram(const void* caller) {
    static const void* const program = [] {
        Dl_info self{};
        dladdr(reinterpret_cast<const void*>(&fromThisProgram), &self);
        return self.dli_fbase;
    }();
    Dl_info info{};
    return dladdr(caller, &info) != 0 && info.dli_fbase == program;
}

void beforeCall(const void* caller) {
    if (callsBeforeStep.load() == 0 || !fromThisProgram(caller))
        return;
    int left = callsBeforeStep.load();
    while (left > 0 && !callsBeforeStep.compare_exchange_weak(left, left - 1)) {
    }
    if (left == 1) {
        // The step's own calls pass straight through.
        const std::function<void()> landing = std::move(step);
        step = nullptr;
        landedAfterEmptyingBegun = emptyingBegun;
        landing();
    }
}

std::string readFrom(int fd) {
    std::string content;
    char buffer[4096];
    for (ssize_t got; (got = pread(fd, buffer, sizeof buffer, off_t(content.size()))) > 0;)
        content.append(buffer, std::size_t(got));
    return content;
}

} // namespace

extern "C" {

int fsync(int fd) {
    static const auto system = systemCall<int (*)(int)>("fsync");
    struct stat info;
    if (systemFstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        const std::lock_guard<std::mutex> hold(syncedLock);
        syncedFolders.emplace_back(info.st_dev, info.st_ino);
    }
    return system(fd);
}

int fstat(int fd, struct stat* info) {
    beforeCall(__builtin_return_address(0));
    return systemFstat(fd, info);
}

int fstatat(int folder, const char* name, struct stat* info, int flags) {
    static const auto system = systemCall<int (*)(int, const char*, struct stat*, int)>("fstatat");
    beforeCall(__builtin_return_address(0));
    return system(folder, name, info, flags);
}

int fstatfs(int fd, struct statfs* info) {
    static const auto system = systemCall<int (*)(int, struct statfs*)>("fstatfs");
    beforeCall(__builtin_return_address(0));
    return system(fd, info);
}

int openat(int folder, const char* name, int flags, ...) {
    static const auto system = systemCall<int (*)(int, const char*, int, ...)>("openat");
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list rest;
        va_start(rest, flags);
        mode = va_arg(rest, mode_t);
        va_end(rest);
    }
    beforeCall(__builtin_return_address(0));
    return system(folder, name, flags, mode);
}

int ftruncate(int fd, off_t length) {
    static const auto system = systemCall<int (*)(int, off_t)>("ftruncate");
    emptyingBegun = true;
    beforeCall(__builtin_return_address(0));
    return system(fd, length);
}

ssize_t getrandom(void* buffer, size_t size, unsigned flags) {
    static const auto system = systemCall<ssize_t (*)(void*, size_t, unsigned)>("getrandom");
    beforeCall(__builtin_return_address(0));
    return system(buffer, size, flags);
}

} // extern "C"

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

// The kernel counts every link of a lookup, those it meets inside folder
// parts too, and refuses a chain that is too long; so does the save.
TEST_F(FileReplaceTest, ChainOfLinksIsFollowedAsTheKernelFollowsIt) {
    fs::create_directory_symlink(".", "dl");
    // prefix0 -> dl/prefix1 -> ... -> dl/prefix-end: two links a step.
    const auto chain = [](const std::string& prefix, int steps) {
        for (int i = 0; i < steps; ++i)
            fs::create_symlink("dl/" + prefix + (i + 1 < steps ? std::to_string(i + 1) : "-end"),
                               prefix + std::to_string(i));
    };
    chain("short", 10);
    chain("long", 25);
    ASSERT_LT(::open("long0", O_WRONLY | O_CREAT | O_CLOEXEC, 0666), 0);
    ASSERT_EQ(errno, ELOOP);

    EXPECT_EQ(replace("long0", "x"), Result::CannotCreate);
    EXPECT_FALSE(fs::exists(fs::symlink_status("long-end")));
    EXPECT_EQ(replace("short0", "through twenty links"), Result::Ok);
    EXPECT_EQ(readFile("short-end"), "through twenty links");
    EXPECT_TRUE(fs::is_symlink("short0"));

    // The links in the folder part of the caller's own path count with the
    // chain at its end: 35 and 10 are too many together, though neither is
    // alone.
    for (int i = 0; i < 10; ++i)
        fs::create_symlink(i + 1 < 10 ? "plain" + std::to_string(i + 1) : "plain-end",
                           "plain" + std::to_string(i));
    std::string deep;
    for (int i = 0; i < 35; ++i)
        deep += "dl/";
    deep += "plain0";
    ASSERT_LT(::open(deep.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666), 0);
    ASSERT_EQ(errno, ELOOP);
    EXPECT_EQ(replace(deep.c_str(), "x"), Result::CannotCreate);
    EXPECT_FALSE(fs::exists(fs::symlink_status("plain-end")));
    EXPECT_EQ(replace("plain0", "through ten links"), Result::Ok);
    EXPECT_EQ(readFile("plain-end"), "through ten links");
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

// A reader may remove a pipe's name at any point of the save. Once the save
// has opened the pipe, the content reaches the reader and the save says so;
// before, the name is free and a new file takes the content.
TEST_F(FileReplaceTest, PipeWhoseNameGoesAwayStillTakesTheContent) {
    int deliveredAfterRemoval = 0;
    for (int calls = 1;; ++calls) {
        ASSERT_EQ(mkfifo("pipe", 0600), 0);
        const int reader = ::open("pipe", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        landStepAfter(calls, [] { EXPECT_EQ(unlink("pipe"), 0); });
        const Result saved = replace("pipe", "through");
        const bool landed = stepLanded();
        char got[16] = {};
        const ssize_t read = ::read(reader, got, sizeof got - 1);
        ::close(reader);
        EXPECT_EQ(saved, Result::Ok) << calls;
        if (read > 0) {
            deliveredAfterRemoval += landed ? 1 : 0;
            EXPECT_STREQ(got, "through") << calls;
            EXPECT_EQ(folderEntries(), landed ? Names{} : Names{"pipe"}) << calls;
        } else {
            EXPECT_TRUE(landed) << calls;
            EXPECT_TRUE(fs::is_regular_file("pipe")) << calls;
            EXPECT_EQ(readFile("pipe"), "through") << calls;
        }
        fs::remove("pipe");
        if (!landed)
            break;
    }
    EXPECT_GT(deliveredAfterRemoval, 0);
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

// Tests that switch on the kernel's protection of links in shared sticky
// folders. The setting is the machine's, so they run alone. Each plants
// links of another user, so it first asks for the privilege to give one away.
class FileReplaceLinkProtectionTest : public FileReplaceTest {
protected:
    void SetUp() override {
        FileReplaceTest::SetUp();
        fs::create_symlink("absent", "probe");
        if (!giveTo("probe", OtherUser, OtherGroup))
            GTEST_SKIP() << CannotGiveFiles;
        fs::remove("probe");
        if (!protection_.applied())
            GTEST_SKIP() << "links cannot be protected here: " << protection_.reason();
        writeFile("system.conf", "system");
        fs::create_directory("shared");
        ASSERT_EQ(chmod("shared", 01777), 0);
    }

    // Puts a link owned by another user at name, leading to system.conf.
    static void plant(const char* name) {
        fs::create_symlink("../system.conf", name);
        ASSERT_EQ(lchown(name, OtherUser, OtherGroup), 0);
    }

    void TearDown() override {
        EXPECT_TRUE(protection_.restore()) << "the machine's link protection was not put back";
        FileReplaceTest::TearDown();
    }

private:
    KernelSettingOverride protection_{"/proc/sys/fs/protected_symlinks", "1"};
};

// The kernel follows no link that another user put there; neither may a
// save. The process's own link there is followed.
TEST_F(FileReplaceLinkProtectionTest, LinkTheKernelProtectsIsRefused) {
    plant("shared/planted");
    fs::create_symlink("../system.conf", "shared/own");

    EXPECT_EQ(replace("shared/planted", "replaced"), Result::CannotCreate);
    EXPECT_FALSE(FileReplace::CReplacement("shared/planted").isOpen());
    EXPECT_EQ(readFile("system.conf"), "system");
    EXPECT_EQ(replace("shared/own", "through its own link"), Result::Ok);
    EXPECT_EQ(readFile("system.conf"), "through its own link");
    EXPECT_EQ(folderEntries("shared"), (Names{"own", "planted"}));
}

// A name that is free when the save starts may be taken by another user's
// link at any point of the save. The link is refused, or replaced as an
// entry; the file behind it is never written.
TEST_F(FileReplaceLinkProtectionTest, LinkPlantedDuringTheSaveIsNeverFollowed) {
    int refused = 0;
    for (int calls = 1;; ++calls) {
        writeFile("system.conf", "system");
        landStepAfter(calls, [] { plant("shared/new.conf"); });
        const Result saved = replace("shared/new.conf", "mine");
        const bool landed = stepLanded();
        EXPECT_EQ(readFile("system.conf"), "system") << "planted before call " << calls;
        if (!landed) {
            EXPECT_EQ(saved, Result::Ok);
            EXPECT_EQ(readFile("shared/new.conf"), "mine");
            break;
        }
        if (saved == Result::CannotCreate) {
            ++refused;
            EXPECT_TRUE(fs::is_symlink("shared/new.conf")) << calls;
        } else {
            EXPECT_EQ(saved, Result::Ok) << calls;
            EXPECT_FALSE(fs::is_symlink("shared/new.conf")) << calls;
            EXPECT_EQ(readFile("shared/new.conf"), "mine") << calls;
        }
        EXPECT_EQ(folderEntries("shared"), (Names{"new.conf"})) << calls;
        fs::remove("shared/new.conf");
    }
    EXPECT_GT(refused, 0); // some landing fell between the look and the use
}

// Inside a user namespace every unmapped owner shows as one overflow id, so
// another user's link in root's sticky folder looks like the folder owner's
// there. The kernel still refuses to follow it, and so does the save.
TEST_F(FileReplaceLinkProtectionTest, ProtectedLinkIsRefusedInsideAUserNamespace) {
    openTestFolderToOthers();
    fs::create_directory("home");
    writeFile("home/user.conf", "user's");
    ASSERT_EQ(chown("home", OtherUser, OtherGroup), 0);
    ASSERT_EQ(chown("home/user.conf", OtherUser, OtherGroup), 0);
    fs::create_symlink("../home/user.conf", "shared/planted");
    ASSERT_EQ(lchown("shared/planted", ThirdUser, ThirdGroup), 0);

    constexpr int NoUserNamespace = 76;
    const int status = asOtherUser([] {
        if (!enterOwnUserNamespace())
            return NoUserNamespace;
        struct stat link;
        struct stat folder;
        if (lstat("shared/planted", &link) != 0 || stat("shared", &folder) != 0 ||
            link.st_uid != folder.st_uid)
            return 78; // the namespace does not hide the owners here
        return replace("shared/planted", "replaced") == Result::CannotCreate ? 0 : 1;
    });
    if (status == NotPermitted)
        GTEST_SKIP() << CannotSwitchUsers;
    if (status == NoUserNamespace)
        GTEST_SKIP() << "this machine allows no user namespace of the test's own";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readFile("home/user.conf"), "user's");
    EXPECT_EQ(folderEntries("home"), (Names{"user.conf"}));
}

// The verdict holds for the link the kernel judged only. Another user's
// link swapped in for the process's own, and back, with the two swaps landing
// at any two points of the save (the walk finding the planted link and the
// kernel then judging the own one among them), is never followed.
TEST_F(FileReplaceLinkProtectionTest, LinkSwappedAroundTheVerdictIsNeverFollowed) {
    int refused = 0;
    int bothLanded = 0;
    for (int first = 1;; ++first) {
        bool firstLanded = false;
        for (int gap = 1;; ++gap) {
            const std::string where = std::to_string(first) + "+" + std::to_string(gap);
            writeFile("system.conf", "system");
            fs::create_symlink("../mine.conf", "shared/name");
            fs::create_symlink("../mine.conf", "shared/spare");
            plant("shared/planted");
            firstLanded = false;
            bool secondLanded = false;
            landStepAfter(first, [&] {
                firstLanded = true;
                EXPECT_EQ(rename("shared/planted", "shared/name"), 0);
                landStepAfter(gap, [&] {
                    secondLanded = true;
                    EXPECT_EQ(rename("shared/spare", "shared/name"), 0);
                });
            });
            const Result saved = replace("shared/name", "mine");
            stepLanded();
            EXPECT_EQ(readFile("system.conf"), "system") << where;
            if (saved == Result::CannotCreate) {
                ++refused;
                EXPECT_FALSE(fileExists("mine.conf")) << where;
            } else {
                EXPECT_EQ(saved, Result::Ok) << where;
                EXPECT_EQ(readFile("mine.conf"), "mine") << where;
            }
            bothLanded += secondLanded ? 1 : 0;
            fs::remove_all("shared");
            fs::create_directory("shared");
            ASSERT_EQ(chmod("shared", 01777), 0);
            fs::remove("mine.conf");
            if (!secondLanded)
                break;
        }
        if (!firstLanded)
            break;
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(bothLanded, 0);
}

// Every name, owner and group the file had stays with it.
TEST_F(FileReplaceTest, FileKeepsItsLinksOwnerAndGroup) {
    // Both names of a file with two see the new content, and the file
    // keeps the process's own group, given to it first: the folder may give
    // new files its own group (set-group-id), and a copy would take that.
    writeFile("first", "old");
    ASSERT_EQ(chown("first", geteuid(), getegid()), 0);
    ASSERT_EQ(link("first", "second"), 0);
    ASSERT_EQ(replace("second", "shared"), Result::Ok);
    EXPECT_EQ(readFile("first"), "shared");
    EXPECT_EQ(statOf("first").st_ino, statOf("second").st_ino);
    EXPECT_EQ(statOf("first").st_uid, geteuid());
    EXPECT_EQ(statOf("first").st_gid, getegid());
    EXPECT_EQ(folderEntries(), (Names{"first", "second"}));

    // A set-group-id folder gives new files its group; the process's own
    // file there keeps the process's own owner and group.
    fs::create_directory("group");
    const std::optional<gid_t> folderGroup = giveToAnotherGroup("group");
    if (!folderGroup)
        GTEST_SKIP() << CannotGiveFiles << ", and the process belongs to no second group";
    ASSERT_EQ(chmod("group", 02775), 0);
    writeFile("group/secret", "old");
    ASSERT_EQ(statOf("group/secret").st_gid, *folderGroup);
    ASSERT_EQ(chown("group/secret", geteuid(), getegid()), 0);
    ASSERT_EQ(chmod("group/secret", 0640), 0);
    ASSERT_EQ(replace("group/secret", "new secret"), Result::Ok);
    EXPECT_EQ(readFile("group/secret"), "new secret");
    EXPECT_EQ(statOf("group/secret").st_uid, geteuid());
    EXPECT_EQ(statOf("group/secret").st_gid, getegid());
    EXPECT_EQ(modeOf("group/secret"), 0640u);
    EXPECT_EQ(folderEntries("group"), (Names{"secret"}));

    // Another owner and group are given back as well.
    writeFile("theirs", "old");
    if (!giveTo("theirs", OtherUser, OtherGroup))
        GTEST_SKIP() << CannotGiveFiles;
    ASSERT_EQ(replace("theirs", "new"), Result::Ok);
    EXPECT_EQ(readFile("theirs"), "new");
    EXPECT_EQ(statOf("theirs").st_uid, OtherUser);
    EXPECT_EQ(statOf("theirs").st_gid, OtherGroup);
    EXPECT_EQ(folderEntries(), (Names{"first", "group", "second", "theirs"}));
}

// A file mounted over a name (as containers mount single configuration
// files) cannot be renamed over; its content is written all the same.
TEST_F(FileReplaceTest, BindMountedFileIsWritten) {
    writeFile("source", "old");
    writeFile("mounted", "");
    const int status = runInChild([] {
        if (const int entered = enterOwnMountNamespace(); entered != 0)
            return entered;
        if (mount("source", "mounted", nullptr, MS_BIND, nullptr) != 0)
            return 252;
        return replace("mounted", "new") == Result::Ok && readFile("mounted") == "new" ? 0 : 1;
    });
    if (status == NotPermitted)
        GTEST_SKIP() << CannotMount;
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readFile("source"), "new");
    EXPECT_EQ(readFile("mounted"), "");
    EXPECT_EQ(folderEntries(), (Names{"mounted", "source"}));
}

// When the mount goes away during the copy, the name no longer leads to the
// file written: the save says so, and leaves no temporary behind. Before the
// copy, the name is a plain file again, which the save replaces.
TEST_F(FileReplaceTest, BindMountedFileUnmountedDuringTheCopyIsReportedFailed) {
    const int status = runInChild([] {
        if (const int entered = enterOwnMountNamespace(); entered != 0)
            return entered;
        int cutDuringCopy = 0;
        for (int calls = 1;; ++calls) {
            writeFile("source", "old");
            writeFile("mounted", "");
            if (mount("source", "mounted", nullptr, MS_BIND, nullptr) != 0)
                return 252;
            landStepAfter(calls, [] { umount2("mounted", MNT_DETACH); });
            const Result saved = replace("mounted", "new");
            const bool landed = stepLanded();
            umount2("mounted", MNT_DETACH);
            if (folderEntries() != Names{"mounted", "source"})
                return 1;
            if (!landed)
                return saved == Result::Ok && readFile("source") == "new" && cutDuringCopy > 0 ? 0 : 2;
            if (landedAfterEmptyingBegun) {
                ++cutDuringCopy;
                if (saved != Result::WriteFailed || readFile("mounted") != "")
                    return 3;
            } else if (saved != Result::Ok || readFile("mounted") != "new" || readFile("source") != "old") {
                return 4;
            }
        }
    });
    if (status == NotPermitted)
        GTEST_SKIP() << CannotMount;
    EXPECT_EQ(status, 0);
}

// A user's own file in a folder the user may not write, a file the user
// may write in a shared sticky folder, and another member's file in a
// group's folder are saved as a plain write saves them; a file the user may
// not write is refused untouched.
TEST_F(FileReplaceTest, UserSavesWhatAPlainWriteCouldWrite) {
    // The process's own files in a folder it may not write, judged by their
    // modes alone, as an ordinary user's are: no capability is left to
    // override them.
    fs::create_directory("locked");
    writeFile("locked/own.conf", "old");
    writeFile("locked/read-only.conf", "kept");
    ASSERT_EQ(chmod("locked/read-only.conf", 0444), 0);
    const ino_t own = statOf("locked/own.conf").st_ino;
    ASSERT_EQ(chmod("locked", 0555), 0);
    const int ownStatus = withoutCapabilities([] {
        return (replace("locked/own.conf", "mine") == Result::Ok ? 0 : 1) |
               (replace("locked/read-only.conf", "x") == Result::CannotCreate ? 0 : 2) |
               (replace("locked/new.conf", "x") == Result::CannotCreate ? 0 : 4);
    });
    ASSERT_EQ(chmod("locked", 0755), 0);
    EXPECT_EQ(ownStatus, 0);
    EXPECT_EQ(readFile("locked/own.conf"), "mine");
    EXPECT_EQ(statOf("locked/own.conf").st_ino, own); // written in place
    EXPECT_EQ(readFile("locked/read-only.conf"), "kept");
    EXPECT_EQ(folderEntries("locked"), (Names{"own.conf", "read-only.conf"}));

    // Another user saves in the process's folders, which it may enter and
    // read but not write, whatever the umask.
    openTestFolderToOthers();
    fs::create_directory("system");
    ASSERT_EQ(chmod("system", 0755), 0);
    writeFile("system/user.conf", "old");
    if (!giveTo("system/user.conf", OtherUser, OtherGroup))
        GTEST_SKIP() << CannotGiveFiles;
    writeFile("system/root.conf", "root's");
    ASSERT_EQ(chmod("system/root.conf", 0644), 0);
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
    if (status == NotPermitted)
        GTEST_SKIP() << CannotSwitchUsers;
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readFile("system/user.conf"), "user's");
    EXPECT_EQ(statOf("system/user.conf").st_uid, OtherUser);
    EXPECT_EQ(readFile("shared/open.conf"), "anyone's");
    EXPECT_EQ(statOf("shared/open.conf").st_uid, geteuid());
    EXPECT_EQ(modeOf("shared/open.conf"), 0666u);
    EXPECT_EQ(readFile("system/root.conf"), "root's");
    EXPECT_EQ(folderEntries("system"), (Names{"root.conf", "user.conf"}));
    EXPECT_EQ(folderEntries("shared"), (Names{"open.conf"}));

    // A member of a team's group saves another member's file in the team's
    // folder. A copy of it could not be given back to its owner, so it is
    // written in place and stays the owner's. The member's own group is the
    // team's, or a private one.
    fs::create_directory("team");
    if (!giveTo("team", uid_t(-1), TeamGroup))
        GTEST_SKIP() << CannotGiveFiles;
    ASSERT_EQ(chmod("team", 0775), 0);
    for (const gid_t memberGroup : {TeamGroup, ThirdGroup}) {
        writeFile("team/notes", "old");
        if (!giveTo("team/notes", OtherUser, TeamGroup))
            GTEST_SKIP() << CannotGiveFiles;
        ASSERT_EQ(chmod("team/notes", 0664), 0);
        const ino_t notes = statOf("team/notes").st_ino;
        const int saved = asUser(ThirdUser, memberGroup, {TeamGroup},
                                 [] { return replace("team/notes", "member's") == Result::Ok ? 0 : 1; });
        if (saved == NotPermitted)
            GTEST_SKIP() << CannotSwitchUsers;
        EXPECT_EQ(saved, 0) << memberGroup;
        EXPECT_EQ(readFile("team/notes"), "member's") << memberGroup;
        const struct stat after = statOf("team/notes");
        EXPECT_EQ(after.st_ino, notes) << memberGroup;
        EXPECT_EQ(after.st_uid, OtherUser) << memberGroup;
        EXPECT_EQ(after.st_gid, TeamGroup) << memberGroup;
        EXPECT_EQ(after.st_mode & 07777, 0664u) << memberGroup;
        EXPECT_EQ(folderEntries("team"), (Names{"notes"})) << memberGroup;
    }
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

// Another save can rename over the name between any two steps of a save.
// The save still lands whole, and a reader holding the old file keeps it
// whole. A file with a second name is written in place, and only while the
// name still holds it; a rename landing after the save began writing it
// leaves the content with the second name only, and the save says it
// failed, as the name holds the other file.
TEST_F(FileReplaceTest, SaveRacingAnotherSaveLandsWholeAndLeavesTheOldFileWhole) {
    for (const bool secondName : {false, true}) {
        int landings = 0;
        int landingsAfterEmptying = 0;
        for (int calls = 1;; ++calls) {
            const std::string where = (secondName ? "second name, " : "") + std::to_string(calls);
            fs::remove("second.conf");
            writeFile("shared.conf", "ORIGINAL-CONTENT");
            if (secondName) {
                ASSERT_EQ(link("shared.conf", "second.conf"), 0);
                writeFile("next.conf", "OTHER-SAVE");
            }
            const int reader = ::open("shared.conf", O_RDONLY | O_CLOEXEC);
            ASSERT_GE(reader, 0);
            landStepAfter(calls, [&] {
                if (secondName)
                    EXPECT_EQ(rename("next.conf", "shared.conf"), 0);
                else
                    EXPECT_EQ(replace("shared.conf", "OTHER-SAVE"), Result::Ok);
            });
            const Result saved = replace("shared.conf", "MY-SAVE-DONE-LAST");
            const bool landed = stepLanded();
            if (landed && landedAfterEmptyingBegun) {
                ++landingsAfterEmptying;
                EXPECT_EQ(saved, Result::WriteFailed) << where;
                EXPECT_EQ(readFile("shared.conf"), "OTHER-SAVE") << where;
                EXPECT_EQ(readFile("second.conf"), "MY-SAVE-DONE-LAST") << where;
            } else {
                EXPECT_EQ(saved, Result::Ok) << where;
                EXPECT_EQ(readFile("shared.conf"), "MY-SAVE-DONE-LAST") << where;
            }
            // Unraced, or raced after it began, the file with two names was
            // written in place.
            const bool inPlace = secondName && (!landed || landedAfterEmptyingBegun);
            EXPECT_EQ(readFrom(reader), inPlace ? "MY-SAVE-DONE-LAST" : "ORIGINAL-CONTENT") << where;
            ::close(reader);
            fs::remove("next.conf"); // left when the step did not land
            const Names entries = secondName ? Names{"second.conf", "shared.conf"} : Names{"shared.conf"};
            EXPECT_EQ(folderEntries(), entries) << where;
            if (!landed)
                break;
            ++landings;
        }
        EXPECT_GE(landings, 3) << secondName;
        EXPECT_EQ(landingsAfterEmptying > 0, secondName);
    }
}

// Processes and threads saving one file at once, while readers hold it
// open and read it piece by piece: every read sees one version whole.
TEST_F(FileReplaceTest, ConcurrentSavesGiveEveryReaderOneWholeVersion) {
    constexpr std::size_t Size = 256 * 1024;
    constexpr std::size_t Piece = 64 * 1024;
    constexpr int Processes = 4;
    constexpr int ThreadsEach = 4;
    constexpr int SavesEach = 12;
    writeFile("busy.dat", std::string(Size, 'A'));

    // Each thread saves versions of its own letter.
    std::vector<pid_t> savers;
    std::fflush(nullptr);
    for (int process = 0; process < Processes; ++process) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::atomic<int> failed{0};
            std::vector<std::thread> threads;
            for (int thread = 0; thread < ThreadsEach; ++thread)
                threads.emplace_back([&, letter = char('B' + process * ThreadsEach + thread)] {
                    const std::string version(Size, letter);
                    for (int save = 0; save < SavesEach; ++save)
                        if (replace("busy.dat", version) != Result::Ok)
                            ++failed;
                });
            for (std::thread& thread : threads)
                thread.join();
            _exit(failed ? 1 : 0);
        }
        savers.push_back(child);
    }

    std::atomic<bool> saving{true};
    std::atomic<int> reads{0};
    std::atomic<int> torn{0};
    auto wholeVersion = [](const std::string& content) {
        return content.size() == Size && content.find_first_not_of(content[0]) == std::string::npos &&
               content[0] >= 'A' && content[0] < char('B' + Processes * ThreadsEach);
    };
    std::vector<std::thread> readers;
    for (int reader = 0; reader < 2; ++reader)
        readers.emplace_back([&] {
            std::vector<char> piece(Piece);
            do {
                const int fd = ::open("busy.dat", O_RDONLY | O_CLOEXEC);
                std::string content;
                for (ssize_t got; fd >= 0 && (got = ::read(fd, piece.data(), Piece)) > 0;) {
                    content.append(piece.data(), std::size_t(got));
                    sched_yield(); // the file stays open between pieces
                }
                if (fd >= 0)
                    ::close(fd);
                ++reads;
                if (!wholeVersion(content))
                    ++torn;
            } while (saving);
        });
    for (const pid_t saver : savers) {
        int status = -1;
        EXPECT_EQ(waitpid(saver, &status, 0), saver);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
    }
    saving = false;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_GT(reads, 0);
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    EXPECT_TRUE(wholeVersion(readFile("busy.dat")));
    EXPECT_EQ(folderEntries(), (Names{"busy.dat"}));
}
