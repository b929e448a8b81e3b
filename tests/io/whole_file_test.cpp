#include "io/whole_file.h"

#include "support/temp_dir.h"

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
