#include "io/file_replace.h"

#include "support/file_size_limit.h"
#include "support/temp_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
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

} // namespace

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
