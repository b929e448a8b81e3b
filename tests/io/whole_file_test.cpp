#include "io/whole_file.h"

#include "support/pipe_writer.h"
#include "support/temp_dir.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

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

    // A pipe, which the read must neither read nor wait at.
    PipeWriter writer("pipe", "line\n");
    ASSERT_TRUE(writer.made());
    std::vector<unsigned char> bytes;
    EXPECT_EQ(WholeFile::read("pipe", bytes, 1000), WholeFile::Result::CannotOpen);
    writer.release();
}
