/*
 * Tests CRandomAccessFile in its DirectAccess mode, which reads through a stream, and its
 * MemoryImage mode, which holds the file in pages. Both modes must range-check extract() against
 * 32-bit wraparound. Edits need update access, gained through beginWrite() or implicitly by
 * append() and resize(), and a memory image refuses every edit. A randomized run compares each
 * edit with a std::string model. Other tests check that borrowed buffers and aliases of another
 * file's stream are read but never changed or closed, and that a failed growth write ends the
 * process.
 */
#include "io/random_access_file.h"

#include "container/exception.h"
#include "support/address_space_limit.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

namespace {

class RandomAccessFileTest : public TempDirTest {};

// Copies exactly n bytes, zeros included, so binary content compares correctly.
std::string bytesOf(const unsigned char* p, unsigned n) {
    return std::string(reinterpret_cast<const char*>(p), n);
}

// Owns the buffer extract() returns. Because a zero-length extract gives nullptr, an empty file
// yields an empty string.
std::string extractAll(CRandomAccessFile& file) {
    std::unique_ptr<unsigned char[]> all(file.extract(0, file.size()));
    return all ? bytesOf(all.get(), file.size()) : std::string();
}

} // namespace

TEST_F(RandomAccessFileTest, NamesAreCheckedBeforeAnythingIsOpened) {
    CRandomAccessFile file;
    // A 153-character name is accepted, while 154 is refused below without creating the file.
    EXPECT_TRUE(file.create(std::string(153, 'n').c_str(), CRandomAccessFile::DirectAccess));
    EXPECT_TRUE(file.isActive());
    // Both the empty name and nullptr are refused, and each call closes the current file before
    // the check.
    for (const char* bad : {"", static_cast<const char*>(nullptr)}) {
        EXPECT_FALSE(file.open(bad, CRandomAccessFile::DirectAccess));
        EXPECT_FALSE(file.isActive()); // the current file was closed first
    }
    std::string tooLong(154, 'n');
    EXPECT_FALSE(file.create(tooLong.c_str(), CRandomAccessFile::DirectAccess));
    EXPECT_FALSE(fileExists(tooLong));
}

TEST_F(RandomAccessFileTest, OpeningAndCreating) {
    CRandomAccessFile file;
    EXPECT_FALSE(file.open("missing", CRandomAccessFile::DirectAccess));
    EXPECT_FALSE(file.open("missing", CRandomAccessFile::MemoryImage));
    EXPECT_FALSE(file.isActive());
    // 7 is not one of the named modes, and nothing is open.
    EXPECT_FALSE(file.reopen(static_cast<CRandomAccessFile::OpenMode>(7)));

    writeFile("old", "previous content");
    // create() empties an existing file.
    ASSERT_TRUE(file.create("old", CRandomAccessFile::DirectAccess));
    EXPECT_TRUE(file.isActive());
    EXPECT_EQ(file.size(), 0u);
    EXPECT_EQ(readFile("old"), "");

    writeFile("text", "0123456789");
    ASSERT_TRUE(file.open("text", CRandomAccessFile::DirectAccess));
    EXPECT_EQ(file.size(), 10u);
    unsigned char block[4];
    // Offset 3 plus 4 is 7, which fits within 10 bytes; 8 plus 4 is 12 and does not. Zero-length
    // requests fail in both overloads.
    EXPECT_TRUE(file.extract(3, block, 4));
    EXPECT_EQ(bytesOf(block, 4), "3456");
    EXPECT_FALSE(file.extract(8, block, 4));
    EXPECT_FALSE(file.extract(0, block, 0));
    EXPECT_EQ(file.extract(0, 0u), nullptr);
    EXPECT_EQ(file.extract(8, 4u), nullptr);
    // 0xFFFFFFF0 plus 0x20 overflows 32 bits, and the request is refused.
    EXPECT_EQ(file.extract(0xFFFFFFF0u, 0x20u), nullptr);
}

TEST_F(RandomAccessFileTest, EditsNeedUpdateAccessFirst) {
    writeFile("data", "abcdef");
    CRandomAccessFile file;
    ASSERT_TRUE(file.open("data", CRandomAccessFile::DirectAccess));
    // writeAccess() reports true here even though edits fail until update access is gained; a
    // memory image reports false.
    EXPECT_TRUE(file.writeAccess());
    EXPECT_FALSE(file.overwrite(0, "X", 1));
    EXPECT_FALSE(file.insert(1, "X", 1));
    EXPECT_FALSE(file.erase(0, 1));
    EXPECT_FALSE(file.insert(1, static_cast<unsigned char>('X'), 1));
    EXPECT_EQ(extractAll(file), "abcdef");

    EXPECT_TRUE(file.append("gh", 2)); // gains update access by itself
    EXPECT_TRUE(file.overwrite(0, "A", 1));
    EXPECT_FALSE(file.overwrite(7, "XY", 2)); // would run past the end
    file.close();
    EXPECT_EQ(readFile("data"), "Abcdefgh");
}

// Growing pads with zero bytes, and shrinking truncates in place. Neither needs beginWrite()
// first.
TEST_F(RandomAccessFileTest, ResizeGrowsWithZerosAndCutsInPlace) {
    writeFile("data", "abcdef");
    CRandomAccessFile file;
    ASSERT_TRUE(file.open("data", CRandomAccessFile::DirectAccess));
    EXPECT_TRUE(file.resize(9));
    EXPECT_EQ(extractAll(file), std::string("abcdef\0\0\0", 9));
    EXPECT_TRUE(file.resize(4));
    EXPECT_EQ(file.size(), 4u);
    file.close();
    EXPECT_EQ(readFile("data"), "abcd");

    ASSERT_TRUE(file.open("data", CRandomAccessFile::DirectAccess));
    EXPECT_TRUE(file.resize(0));
    file.close();
    EXPECT_EQ(readFile("data"), "");
}

TEST_F(RandomAccessFileTest, InsertEraseAndAppendKeepTheBytesInOrder) {
    writeFile("data", "0123456789");
    CRandomAccessFile file;
    ASSERT_TRUE(file.open("data", CRandomAccessFile::DirectAccess));
    ASSERT_TRUE(file.beginWrite());
    // Erasing 3 bytes at 2 from "0123456789" leaves "0156789". The insert then puts them back.
    EXPECT_TRUE(file.erase(2, 3));
    EXPECT_EQ(extractAll(file), "0156789");
    EXPECT_TRUE(file.insert(2, "234", 3));
    EXPECT_EQ(extractAll(file), "0123456789");
    EXPECT_TRUE(file.insert(10, "ab", 2));  // at the end: appended
    EXPECT_TRUE(file.insert(500, "cd", 2)); // beyond the end: appended too
    // The byte overloads repeat one byte count times.
    EXPECT_TRUE(file.insert(0, static_cast<unsigned char>('-'), 2));
    EXPECT_TRUE(file.append(static_cast<unsigned char>('+'), 3));
    EXPECT_TRUE(file.overwrite(3, static_cast<unsigned char>('#'), 2));
    EXPECT_EQ(extractAll(file), "--0##3456789abcd+++");
    // Ranges that leave the file or wrap around 2^32 change nothing.
    EXPECT_FALSE(file.erase(18, 2));
    EXPECT_FALSE(file.erase(0xFFFFFFFFu, 2));
    EXPECT_FALSE(file.overwrite(0xFFFFFFFFu, "ab", 2));
    EXPECT_TRUE(file.erase(19, 0));
    file.close();
    EXPECT_EQ(readFile("data"), "--0##3456789abcd+++");
}

TEST_F(RandomAccessFileTest, RandomEditsMatchAStringModel) {
    // A fixed seed keeps the edit sequence the same on every run.
    std::mt19937 generator(2024);
    std::string model = "seed";
    writeFile("data", model);
    CRandomAccessFile file;
    ASSERT_TRUE(file.open("data", CRandomAccessFile::DirectAccess));
    ASSERT_TRUE(file.beginWrite());
    for (int step = 0; step < 400; ++step) {
        // Offsets range over 0 to size inclusive, so inserts may land at the end.
        unsigned offset = model.empty() ? 0 : generator() % (model.size() + 1);
        std::string piece(1 + generator() % 40, static_cast<char>('a' + generator() % 26));
        switch (generator() % 4) {
        case 0:
            ASSERT_TRUE(file.insert(offset, piece.data(), static_cast<unsigned>(piece.size())));
            model.insert(std::min<std::size_t>(offset, model.size()), piece);
            break;
        case 1: {
            // The count is capped so offset plus count never exceeds the model's size.
            unsigned count =
                std::min<unsigned>(generator() % 30, static_cast<unsigned>(model.size()) - offset);
            ASSERT_TRUE(file.erase(offset, count));
            model.erase(offset, count);
            break;
        }
        case 2:
            ASSERT_TRUE(file.append(piece.data(), static_cast<unsigned>(piece.size())));
            model += piece;
            break;
        default: {
            // The change ranges over minus 10 to plus 9. When size is below 10 the unsigned sum
            // can wrap to a huge value, for example 3 plus 2 minus 10, and the check turns that
            // into 0.
            unsigned newLength = static_cast<unsigned>(model.size()) + generator() % 20 - 10;
            if (newLength > model.size() + 10)
                newLength = 0;
            ASSERT_TRUE(file.resize(newLength));
            // Pads with '\0' to match resize's zero fill.
            model.resize(newLength, '\0');
        }
        }
        ASSERT_EQ(file.size(), model.size());
    }
    EXPECT_EQ(extractAll(file), model);
    file.close();
    EXPECT_EQ(readFile("data"), model);
}

TEST_F(RandomAccessFileTest, MemoryImageIsReadOnlyAndRangeChecked) {
    std::string content(1000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 13);
    writeFile("image", content);
    CRandomAccessFile file;
    ASSERT_TRUE(file.open("image", CRandomAccessFile::MemoryImage));
    // 1000 bytes take 4 pages, and the image keeps no stream.
    EXPECT_EQ(file.imagePages(), 4u);
    EXPECT_EQ(file.size(), 1000u);
    EXPECT_EQ(file.stream(), nullptr);
    unsigned char block[16];
    // 990 plus 10 reaches exactly the end at 1000; 991 passes it.
    EXPECT_TRUE(file.extract(990, block, 10));
    EXPECT_EQ(bytesOf(block, 10), content.substr(990));
    EXPECT_FALSE(file.extract(991, block, 10));
    EXPECT_FALSE(file.extract(0xFFFFFF00u, block, 0x200)); // wraps around 2^32
    EXPECT_EQ(file.extract(0xFFFFFFFFu, 2u), nullptr);
    EXPECT_EQ(extractAll(file), content);

    EXPECT_FALSE(file.writeAccess());
    EXPECT_FALSE(file.beginWrite());
    EXPECT_FALSE(file.resize(10));
    EXPECT_FALSE(file.append("x", 1));
    EXPECT_FALSE(file.insert(0, "x", 1));
    EXPECT_FALSE(file.erase(0, 1));
    EXPECT_FALSE(file.overwrite(0, "x", 1));
    file.close();
    EXPECT_EQ(readFile("image"), content);
}

// Lengths often come from the file itself: one far beyond the file is
// refused before anything is allocated for it, which a child that can map
// little more memory shows.
TEST_F(RandomAccessFileTest, ExtractRefusesALengthBeyondTheFileBeforeAllocating) {
    // A distinct exit status shows that the child got a 16-byte copy and a refused huge request
    // under the limit. Afterwards the parent's file must still read in full.
    constexpr int Refused = 42;
    writeFile("small", "0123456789abcdef");
    for (auto mode : {CRandomAccessFile::MemoryImage, CRandomAccessFile::DirectAccess}) {
        SCOPED_TRACE(mode == CRandomAccessFile::MemoryImage ? "memory image" : "direct access");
        CRandomAccessFile file;
        ASSERT_TRUE(file.open("small", mode));
        const int status = runWithAddressSpaceLimit(SmallInputHeadroom, [&] {
            std::unique_ptr<unsigned char[]> whole(file.extract(0, 16u));
            std::unique_ptr<unsigned char[]> huge(file.extract(0, 0xFFFFFF00u));
            return whole && !huge ? Refused : 1;
        });
        EXPECT_EQ(status, Refused);
        EXPECT_EQ(extractAll(file), "0123456789abcdef");
    }
}

TEST_F(RandomAccessFileTest, BorrowedBufferIsReadButNeverWrittenOrFreed) {
    unsigned char buffer[6] = {'b', 'o', 'r', 'r', 'o', 'w'};
    {
        CRandomAccessFile file;
        writeFile("own", "own file");
        ASSERT_TRUE(file.open("own", CRandomAccessFile::DirectAccess));
        // assign() drops the opened file and reads the caller's buffer instead. Every edit is
        // refused, so the buffer keeps its bytes.
        file.assign(buffer, 6);
        EXPECT_TRUE(file.isActive());
        EXPECT_EQ(extractAll(file), "borrow");
        EXPECT_FALSE(file.beginWrite());
        EXPECT_FALSE(file.append("x", 1));
        EXPECT_FALSE(file.overwrite(0, "x", 1));
        file.close(); // leaves a borrowed alias untouched
        EXPECT_EQ(extractAll(file), "borrow");
    }
    EXPECT_EQ(bytesOf(buffer, 6), "borrow");
}

TEST_F(RandomAccessFileTest, DirectAliasSharesTheOwnersStream) {
    writeFile("shared", "0123456789");
    CRandomAccessFile owner;
    ASSERT_TRUE(owner.open("shared", CRandomAccessFile::DirectAccess));
    {
        CRandomAccessFile alias;
        // The alias reads through the owner's stream without owning it. Destroying the alias must
        // leave that stream open.
        alias.assign(owner);
        EXPECT_EQ(alias.stream(), owner.stream());
        unsigned char block[3];
        EXPECT_TRUE(alias.extract(7, block, 3));
        EXPECT_EQ(bytesOf(block, 3), "789");
        // Gaining update access would replace the owner's stream.
        EXPECT_FALSE(alias.beginWrite());
    }
    // The alias closed nothing.
    EXPECT_EQ(extractAll(owner), "0123456789");
}

// Growing /dev/full writes zero bytes that cannot be stored, which must end the child with
// FatalExitStatus. std::_Exit(0) makes any path that returns normally fail the expectation.
TEST_F(RandomAccessFileTest, FailedGrowthWriteIsFatal) {
    EXPECT_EXIT(
        {
            CRandomAccessFile file;
            if (file.open("/dev/full", CRandomAccessFile::DirectAccess))
                file.resize(5000);
            std::_Exit(0);
        },
        testing::ExitedWithCode(FatalExitStatus), "");
}
