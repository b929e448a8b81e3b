// Shared libraries, pipes, named-pipe clients, environment queries,
// clipboard text and the console width.
#include "general/system.h"

#include "container/exception.h"
#include "support/file_size_limit.h"
#include "support/scoped_variable.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

// ---------------------------------------------------------------- shared libraries

TEST(SharedLibrary, LoadsLocatesAndFrees) {
    // A default-constructed library is inactive, and locate and close on it fail without needing a
    // loaded handle.
    System::CSharedLibrary lib;
    EXPECT_FALSE(lib.isActive());
    EXPECT_EQ(lib.locate("cos"), nullptr);
    EXPECT_FALSE(lib.close());
    // libm.so.6 is loaded because glibc systems ship it and it exports cos and sin.
    ASSERT_TRUE(lib.load("libm.so.6"));
    EXPECT_TRUE(lib.loaded());
    auto cosine = reinterpret_cast<double (*)(double)>(lib.locate("cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(lib.locate("no_such_symbol_here"), nullptr);
    // After a failed lookup, errorStr holds the loader's message, which names the missing symbol.
    EXPECT_NE(std::string(lib.errorStr()).find("no_such_symbol_here"), std::string::npos);
    EXPECT_TRUE(lib.close());
    EXPECT_FALSE(lib.isActive());
}

TEST(SharedLibrary, FailedLoadsReportWhy) {
    // The constructor that takes a name loads at once. On failure the object stays inactive and
    // errorStr names the file. Both open and the constructor accept a null name and fail on it.
    System::CSharedLibrary lib("libdoes-not-exist-anywhere.so");
    EXPECT_FALSE(lib.isActive());
    EXPECT_NE(std::string(lib.errorStr()).find("libdoes-not-exist-anywhere.so"), std::string::npos);
    EXPECT_FALSE(lib.open(nullptr));
    System::CSharedLibrary none(nullptr);
    EXPECT_FALSE(none.isActive());
}

TEST(SharedLibrary, AdoptFromMovesTheLibrary) {
    System::CSharedLibrary target;
    {
        System::CSharedLibrary source;
        ASSERT_TRUE(source.loadFromFile("libm.so.6"));
        // adoptFrom takes over the handle and leaves the source inactive, so the target can still
        // resolve symbols after the source is destroyed.
        target.adoptFrom(source);
        EXPECT_FALSE(source.isActive());
    } // destroying the source frees nothing
    EXPECT_TRUE(target.isActive());
    EXPECT_NE(target.locate("sin"), nullptr);
}

// ---------------------------------------------------------------- pipes

TEST(Pipe, ReadTakesNothingUntilEnoughWaits) {
    // read is all-or-nothing here. With 4 bytes waiting, an 8-byte read returns false and leaves
    // the buffer untouched, so the later read gets all 8 bytes in order. A 1-byte read on the
    // emptied pipe fails instead of waiting.
    System::CPipe pipe(0);
    const char first[4] = {'a', 'b', 'c', 'd'}, second[4] = {'e', 'f', 'g', 'h'};
    ASSERT_TRUE(pipe.write(first, 4));
    char buffer[9] = {};
    EXPECT_FALSE(pipe.read(buffer, 8));
    EXPECT_STREQ(buffer, "");
    ASSERT_TRUE(pipe.write(second, 4));
    EXPECT_TRUE(pipe.read(buffer, 8));
    EXPECT_STREQ(buffer, "abcdefgh");
    EXPECT_FALSE(pipe.read(buffer, 1));
}

TEST(BlockingPipe, ReadWaitsForEveryByteItAskedFor) {
    System::CBlockingPipe pipe(0);
    // More than the pipe holds, written in pieces: one read must get it all.
    std::vector<unsigned char> sent(300000);
    // The pattern i * 7 wraps modulo 256, so lost or reordered chunks show up in the final
    // comparison.
    for (size_t i = 0; i < sent.size(); ++i)
        sent[i] = static_cast<unsigned char>(i * 7);
    // Collects success over all 300 writes of 1000 bytes made on the writer thread. The main
    // thread reads it only after join.
    std::atomic<bool> wrote{true};
    std::thread writer([&] {
        for (size_t at = 0; at < sent.size(); at += 1000)
            wrote = wrote && pipe.write(&sent[at], 1000);
    });
    std::vector<unsigned char> received(sent.size());
    // One read call has to keep collecting until all 300000 bytes have arrived.
    EXPECT_TRUE(pipe.read(received.data(), unsigned(received.size())));
    writer.join();
    EXPECT_TRUE(wrote);
    EXPECT_EQ(received, sent);
}

TEST(BlockingPipe, ShortReadAtTheEndKeepsWhatArrived) {
    System::CBlockingPipe pipe(0);
    ASSERT_TRUE(pipe.write("xyz", 3));
    // Closing the write end makes the reader reach end-of-file after 3 bytes. Setting writeEnd to
    // NoPipe keeps the object from holding a descriptor that is already closed.
    Platform::closePipe(pipe.writeEnd);
    pipe.writeEnd = Platform::NoPipe;
    char buffer[8] = {};
    // The short read reports failure but keeps the 3 bytes that did arrive.
    EXPECT_FALSE(pipe.read(buffer, 6));
    EXPECT_STREQ(buffer, "xyz");
}

TEST(BlockingPipe, WriteToAPipeWithoutReaderFailsQuietly) {
    System::CBlockingPipe pipe(0);
    // A write into a pipe with no reader would normally raise SIGPIPE. Here it must only return
    // false.
    Platform::closePipe(pipe.readEnd);
    pipe.readEnd = Platform::NoPipe;
    EXPECT_FALSE(pipe.write("abcd", 4)); // no SIGPIPE ends the test
}

TEST(BlockingPipe, NoPipeFormHasNoEnds) {
    // Constructed with false, the pipe makes no descriptors, and writing fails.
    System::CBlockingPipe none(false);
    EXPECT_EQ(none.readEnd, Platform::NoPipe);
    EXPECT_EQ(none.writeEnd, Platform::NoPipe);
    EXPECT_FALSE(none.write("a", 1));
}

TEST(Pipe, CreationFailureThrowsWithItsLocation) {
    {
        // Made once with descriptors to spare, so that a sanitizer's checks
        // of these types need none below.
        System::CPipe warm(0);
        System::CBlockingPipe warmToo(0);
    }
    // The descriptor limit is saved so it can be put back once the cases have run.
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit tight = saved;
    tight.rlim_cur = 3; // every descriptor above 2 is refused
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    struct Case {
        const char* function;
        unsigned line;
    } cases[] = {{"CPipe", 189}, {"CBlockingPipe", 236}};
    // Each case builds one pipe type under the tight limit. The expected line number also selects
    // which type to build, and the thrown heap CException is deleted by the test.
    for (const Case& c : cases) {
        CException* error = nullptr;
        try {
            if (c.line == 189)
                System::CPipe pipe(0);
            else
                System::CBlockingPipe pipe(0);
        } catch (CException* e) {
            error = e;
        }
        ASSERT_NE(error, nullptr) << c.function;
        EXPECT_STREQ(error->message, "pipe-creation failed!");
        EXPECT_STREQ(error->function, c.function);
        EXPECT_EQ(error->line, c.line);
        EXPECT_STREQ(error->file, "include/general/system");
        delete error;
    }
    // Restores the limit so later tests can open descriptors again.
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
}

// ---------------------------------------------------------------- named pipes

namespace {

// Named pipes live in the user's runtime folder. Each test gets one of its
// own, so that nothing the pipes make there outlives the test. Its path is
// kept short enough for a socket path of the longest name these tests use
// below "<runtime>/quillmere/", however deep TMPDIR is.
class NamedPipe : public testing::Test {
protected:
    // Length of the longest pipe name component these tests place below the pipe folder.
    static constexpr std::size_t LongestName = 40;
    // The socket path size, minus its terminator, minus the fixed folder part, minus LongestName.
    // For example, Linux's 108-byte sun_path leaves 108 - 1 - 11 - 40 = 56 characters for the
    // runtime folder.
    static constexpr std::size_t LongestRuntimeFolder =
        sizeof(sockaddr_un::sun_path) - 1 - (sizeof "/quillmere/" - 1) - LongestName;

    // An empty path means no runtime folder is available, so the test stops before using it.
    void SetUp() override { ASSERT_FALSE(runtime_.path().empty()); }
    const std::string& runtime() const { return runtime_.path(); }

private:
    // runtime_ is declared before variable_, so the folder exists before XDG_RUNTIME_DIR points at
    // it. Members are destroyed in reverse order, so the variable is restored before the folder
    // goes away.
    TestFolder runtime_{LongestRuntimeFolder};
    ScopedVariable variable_{"XDG_RUNTIME_DIR", runtime_.path()};
};

} // namespace

// namedPipePath drops the "\\.\pipe\" prefix and replaces '/', '\' and spaces with '_'. It refuses
// names that leave nothing, "." or "..". The result is an absolute path whose last component the
// loop checks.
TEST_F(NamedPipe, NamesBecomeOneSafeComponent) {
    struct Case {
        const char* name;
        const char* component; // null: refused
    } cases[] = {
        {"\\\\.\\pipe\\viewer", "viewer"},
        {"plain-name_1.x", "plain-name_1.x"},
        {"../../etc/passwd", ".._.._etc_passwd"},
        {"a/b\\c d", "a_b_c_d"},
        {"", nullptr},
        {"..", nullptr},
        {"\\\\.\\pipe\\", nullptr},
        {".", nullptr},
    };
    for (const Case& c : cases) {
        std::string path;
        const bool made = Platform::namedPipePath(c.name, path);
        ASSERT_EQ(made, c.component != nullptr) << c.name;
        if (!made)
            continue;
        const size_t slash = path.rfind('/');
        EXPECT_EQ(path.substr(slash + 1), c.component) << c.name;
        EXPECT_EQ(path[0], '/');
    }
    std::string path;
    // A 200-character name is refused outright rather than yielding a shortened path.
    EXPECT_FALSE(Platform::namedPipePath(std::string(200, 'n').c_str(), path));
}

namespace {

// A listening socket at the path a pipe name maps to.
class NamedPipeServer {
public:
    // Maps the name with the same function the client uses, then binds a stream socket there and
    // listens with a backlog of 4.
    explicit NamedPipeServer(const char* name) {
        EXPECT_TRUE(Platform::namedPipePath(name, path_));
        // bind fails if a file already exists at the path, so a stale socket from an earlier run
        // is removed first.
        unlink(path_.c_str());
        listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path_.c_str());
        EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(listen(listener_, 4), 0);
    }
    ~NamedPipeServer() {
        close(listener_);
        unlink(path_.c_str());
    }
    // SOCK_CLOEXEC keeps accepted sockets from being inherited by programs this process starts.
    int accept() { return ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC); }

private:
    std::string path_;
    int listener_ = -1;
};

} // namespace

// With no server listening, connectTo fails within its timeout and the client stays inactive.
TEST_F(NamedPipe, ClientWithoutServerDoesNotConnect) {
    System::CNamedPipeClient client;
    EXPECT_FALSE(client.isConnected());
    EXPECT_FALSE(client.connectTo("\\\\.\\pipe\\quillmere-test-nobody-serves-this", 2000));
    EXPECT_FALSE(client.isActive());
}

TEST_F(NamedPipe, ClientTalksBothWaysOverOneHandle) {
    // Adding the process id keeps the socket names of concurrent test runs apart.
    const std::string name = "quillmere-test-" + std::to_string(getpid());
    NamedPipeServer server(name.c_str());
    System::CNamedPipeClient client;
    ASSERT_TRUE(client.connectTo(("\\\\.\\pipe\\" + name).c_str(), 1000));
    EXPECT_TRUE(client.isConnected());
    // A socket connection is one descriptor used in both directions, so both ends hold the same
    // value.
    EXPECT_EQ(client.readEnd, client.writeEnd);
    const int peer = server.accept();
    ASSERT_GE(peer, 0);
    EXPECT_TRUE(client.write("ping", 4));
    char got[5] = {};
    ASSERT_EQ(read(peer, got, 4), 4);
    EXPECT_STREQ(got, "ping");
    ASSERT_EQ(write(peer, "pong!", 5), 5);
    char answer[6] = {};
    EXPECT_TRUE(client.read(answer, 5));
    EXPECT_STREQ(answer, "pong!");
    close(peer);
    // Once the peer has closed, read meets the end of the stream and returns false.
    EXPECT_FALSE(client.read(answer, 1)); // the server has gone
}

// The pipe folder in the runtime folder must be a real folder of the user's
// that nobody else may enter or write: otherwise another local user could
// plant one where the user's pipes would then live.
TEST_F(NamedPipe, OnlyAPrivateFolderOfTheUsersHoldsPipes) {
    // Each case plants something at the pipe folder path. Both namedPipePath and connectTo must
    // then refuse with the given reason, and nothing may appear in elsewhere or inside a planted
    // folder.
    const std::string folder = runtime() + "/quillmere";
    const std::string elsewhere = runtime() + "/elsewhere";
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    struct Case {
        const char* what;
        std::function<bool()> make;
        const char* privilege; // what a failed set-up lacked; null: it must not fail
    } cases[] = {
        {"a link to a private folder", [&] { return symlink(elsewhere.c_str(), folder.c_str()) == 0; },
         nullptr},
        {"a folder others may read and enter",
         [&] { return mkdir(folder.c_str(), 0700) == 0 && chmod(folder.c_str(), 0755) == 0; }, nullptr},
        {"a folder others may write and enter",
         [&] { return mkdir(folder.c_str(), 0700) == 0 && chmod(folder.c_str(), 0733) == 0; }, nullptr},
        {"a private plain file",
         [&] {
             const int file = open(folder.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
             return file >= 0 && close(file) == 0;
         },
         nullptr},
        {"another user's private folder",
         [&] {
             EXPECT_EQ(mkdir(folder.c_str(), 0700), 0);
             // Changing the owner works only with privileges. Without them, EPERM is expected and
             // the case is recorded as skipped rather than failed.
             if (chown(folder.c_str(), 54321, 54321) == 0)
                 return true;
             EXPECT_EQ(errno, EPERM) << std::strerror(errno);
             return false;
         },
         "giving a folder to another user needs privileges"},
    };
    std::string skipped;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.make()) {
            char reason[128] = {};
            std::string path;
            EXPECT_FALSE(Platform::namedPipePath("viewer", path));
            Platform::lastErrorText(reason, sizeof reason);
            EXPECT_STREQ(reason, "the named-pipe folder is not private to this user");
            System::CNamedPipeClient client;
            EXPECT_FALSE(client.connectTo("\\\\.\\pipe\\viewer", 0));
            Platform::lastErrorText(reason, sizeof reason);
            EXPECT_STREQ(reason, "the named-pipe folder is not private to this user");
            EXPECT_EQ(folderEntries(elsewhere), std::vector<std::string>{});
            // symlink_status does not follow the link, so only a folder planted directly at the
            // path is checked for entries.
            if (std::filesystem::is_directory(std::filesystem::symlink_status(folder))) {
                EXPECT_EQ(folderEntries(folder), std::vector<std::string>{});
            }
        } else if (c.privilege) {
            skipped = std::string(c.what) + ": " + c.privilege;
        } else {
            ADD_FAILURE() << "cannot set up: " << std::strerror(errno);
        }
        std::error_code error;
        // A non-recursive remove fails on a folder that is not empty, so this also catches
        // anything created inside. It leaves the path free for the next case.
        std::filesystem::remove(folder, error);
        ASSERT_FALSE(error) << error.message();
    }

    // A private folder of the user's is taken as it is.
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // After the loop, a genuine 0700 folder owned by the user is accepted, and the path is the
    // folder plus the name.
    std::string path;
    EXPECT_TRUE(Platform::namedPipePath("viewer", path));
    EXPECT_EQ(path, folder + "/viewer");
    // The skip is reported only at the end, so the other cases still count.
    if (!skipped.empty())
        GTEST_SKIP() << skipped;
}

// ---------------------------------------------------------------- environment

namespace {

// Sets and clears variables for one test, restoring them afterwards.
class EnvironmentTest : public testing::Test {
protected:
    // Records the variable's current value before changing it. A null value unsets the variable.
    void set(const char* name, const char* value) {
        remember(name);
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Restores in reverse order, so a variable changed twice ends at its value from before the
    // first change.
    void TearDown() override {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->wasSet)
                setenv(it->name.c_str(), it->value.c_str(), 1);
            else
                unsetenv(it->name.c_str());
        }
    }

private:
    struct Saved {
        std::string name, value;
        bool wasSet;
    };
    void remember(const char* name) {
        const char* value = std::getenv(name);
        // Whether the variable was set is kept apart from its value, so an unset variable is not
        // restored as an empty one.
        saved_.push_back({name, value ? value : "", value != nullptr});
    }
    std::vector<Saved> saved_;
};

} // namespace

// Each query returns the first variable that is set, or a fallback if none is. TEMP wins when
// TEMP, TMP and TMPDIR are all set, and "/tmp" is used when none of them is.
TEST_F(EnvironmentTest, QueriesTakeTheFirstSetNameOrTheFallback) {
    set("TEMP", nullptr);
    set("TMP", nullptr);
    set("TMPDIR", nullptr);
    EXPECT_STREQ(System::getTempFolder(), "/tmp");
    set("TMPDIR", "/var/tmp/x");
    EXPECT_STREQ(System::getTempFolder(), "/var/tmp/x");
    set("TMP", "/second");
    set("TEMP", "/first");
    EXPECT_STREQ(System::getTempFolder(), "/first");

    set("GROUP", nullptr);
    set("USERDOMAIN", nullptr);
    EXPECT_STREQ(System::getUserDomain(), "");
    set("USERDOMAIN", "WORKGROUP");
    EXPECT_STREQ(System::getUserDomain(), "WORKGROUP");

    set("USER", nullptr);
    set("LOGNAME", nullptr);
    set("USERNAME", nullptr);
    EXPECT_STREQ(System::getUserName(), "unknown");
    set("LOGNAME", "ada");
    EXPECT_STREQ(System::getUserName(), "ada");

    set("OSTYPE", nullptr);
    set("OS", nullptr);
    EXPECT_STREQ(System::getSystemName(), "unknown");
    set("HOST", nullptr);
    set("LOGONSERVER", nullptr);
    set("COMPUTERNAME", "box");
    EXPECT_STREQ(System::getHostName(), "box");
    set("HOME", nullptr);
    set("PWD", nullptr);
    set("USERPROFILE", nullptr);
    EXPECT_STREQ(System::getUserHomeFolder(), "");
    set("PWD", "/work");
    EXPECT_STREQ(System::getUserHomeFolder(), "/work");

    const char* names[] = {"QUILL_NOT_SET_1", "QUILL_SET_2"};
    set("QUILL_NOT_SET_1", nullptr);
    set("QUILL_SET_2", "two");
    // getFirstEnv scans only the first count names. Count 1 looks only at the unset name, and
    // count 0 looks at none, so both return the fallback.
    EXPECT_STREQ(System::getFirstEnv(names, 2, "none"), "two");
    EXPECT_STREQ(System::getFirstEnv(names, 1, "none"), "none");
    EXPECT_STREQ(System::getFirstEnv(names, 0, "none"), "none");
}

// NUMBER_OF_PROCESSORS counts only as a whole positive decimal that fits. Unset, empty, zero,
// trailing space, letters and an over-large value all give 1.
TEST_F(EnvironmentTest, ProcessorCountReadsOnlyPositiveDecimalNumbers) {
    struct Case {
        const char* value;
        int count;
    } cases[] = {{nullptr, 1}, {"16", 16}, {"1", 1},   {"", 1},
                 {"0", 1},     {"8 ", 1},  {"abc", 1}, {"99999999999", 1}};
    for (const Case& c : cases) {
        set("NUMBER_OF_PROCESSORS", c.value);
        EXPECT_EQ(System::getProcessorCount(), c.count) << (c.value ? c.value : "(unset)");
    }
}

// ---------------------------------------------------------------- clipboard and console

TEST(Clipboard, CopiesTextInAndOutWithinTheBuffer) {
    // getFromClipboardIfText copies at most size - 1 characters plus a terminator, so a 4-byte
    // buffer gets "012". A size of 0 writes nothing and fails, and a size of 1 gets only the
    // terminator. Copying a null text fails.
    ASSERT_TRUE(System::copyToClipboard(nullptr, "0123456789"));
    char small[4] = {'x', 'x', 'x', 'x'};
    EXPECT_TRUE(System::getFromClipboardIfText(nullptr, small, 4));
    EXPECT_STREQ(small, "012");
    char whole[32];
    EXPECT_TRUE(System::getFromClipboardIfText(nullptr, whole, sizeof whole));
    EXPECT_STREQ(whole, "0123456789");
    char untouched = 'u';
    EXPECT_FALSE(System::getFromClipboardIfText(nullptr, &untouched, 0));
    EXPECT_EQ(untouched, 'u');
    EXPECT_FALSE(System::copyToClipboard(nullptr, nullptr));
    char one[1] = {'x'};
    EXPECT_TRUE(System::getFromClipboardIfText(nullptr, one, 1));
    EXPECT_EQ(one[0], 0);
}

TEST(Console, WidthIsOneLessThanTheTerminalColumns) {
    // A pseudo-terminal pair is opened so that the terminal end can be given a known size of 100
    // columns with TIOCSWINSZ.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    winsize size{};
    size.ws_col = 100;
    size.ws_row = 30;
    ASSERT_EQ(ioctl(terminal, TIOCSWINSZ, &size), 0);

    // Buffered output is flushed before stdout is swapped, so it is not written to the terminal or
    // to /dev/null.
    std::fflush(stdout);
    const int savedOut = dup(STDOUT_FILENO);
    dup2(terminal, STDOUT_FILENO);
    // While stdout is the terminal, the width is the columns minus one: 100 gives 99.
    const int onTerminal = System::getConsoleWidth();
    dup2(savedOut, STDOUT_FILENO);

    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, STDOUT_FILENO);
    // When stdout is not a terminal, the width is 0.
    const int onFile = System::getConsoleWidth();
    dup2(savedOut, STDOUT_FILENO);

    close(devNull);
    close(savedOut);
    close(terminal);
    close(master);
    // The checks run only after stdout is restored, so failure messages reach the real output.
    EXPECT_EQ(onTerminal, 99);
    EXPECT_EQ(onFile, 0);
}
