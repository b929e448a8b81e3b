#include "io/whole_file.h"

#include "support/temp_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>

using WholeFileTest = TempDirTest;

TEST_F(WholeFileTest, ReadsWithinTheLimitAndReportsEachFailure) {
    writeFile("seven.bin", std::string("abc\0def", 7));
    writeFile("empty.bin", "");
    struct Case {
        const char* path;
        std::uint64_t limit;
        WholeFile::Result expected;
        std::size_t size;
    } cases[] = {
        {"seven.bin", 7, WholeFile::Result::Ok, 7},
        {"seven.bin", 6, WholeFile::Result::TooLarge, 0},
        {"empty.bin", 0, WholeFile::Result::Ok, 0},
        {"missing.bin", 100, WholeFile::Result::CannotOpen, 0},
        {nullptr, 100, WholeFile::Result::CannotOpen, 0},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes(3, 'x'); // replaced, never appended to
        EXPECT_EQ(WholeFile::read(c.path, bytes, c.limit), c.expected) << (c.path ? c.path : "null");
        EXPECT_EQ(bytes.size(), c.size) << (c.path ? c.path : "null");
    }
    std::vector<unsigned char> bytes;
    ASSERT_EQ(WholeFile::read("seven.bin", bytes, 100), WholeFile::Result::Ok);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), std::string("abc\0def", 7));
}

// A folder would fail only at the first read, a device has no end or no
// length, and opening a pipe with no writer blocks: none is a file to read.
TEST_F(WholeFileTest, WhatIsNoRegularFileCannotBeOpened) {
    ASSERT_EQ(mkdir("folder", 0700), 0);
    for (const char* path : {"folder", "/dev/zero", "/dev/null"}) {
        std::vector<unsigned char> bytes(3, 'x');
        EXPECT_EQ(WholeFile::read(path, bytes, 1000), WholeFile::Result::CannotOpen) << path;
        EXPECT_TRUE(bytes.empty()) << path;
    }

    // The writer waits for a reader: if read opened the pipe it gets a line
    // and the pipe's end, otherwise the reader opened below lets it go on.
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    std::thread writer([] {
        sigset_t broken;
        sigemptyset(&broken);
        sigaddset(&broken, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &broken, nullptr);
        const int fd = open("pipe", O_WRONLY);
        EXPECT_GE(fd, 0) << std::strerror(errno);
        if (fd < 0)
            return;
        // A read end of its own, so that the write finds a reader even when
        // the one that let the open through has closed again.
        const int own = open("pipe", O_RDONLY | O_NONBLOCK);
        EXPECT_GE(own, 0) << std::strerror(errno);
        EXPECT_EQ(write(fd, "line\n", 5), 5) << std::strerror(errno);
        close(own);
        close(fd);
    });
    std::vector<unsigned char> bytes;
    EXPECT_EQ(WholeFile::read("pipe", bytes, 1000), WholeFile::Result::CannotOpen);
    const int reader = open("pipe", O_RDONLY | O_NONBLOCK);
    writer.join();
    close(reader);
}
