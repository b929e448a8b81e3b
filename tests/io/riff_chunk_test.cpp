/*
 * Exercises the in-memory chunk tree. It loads RIFF bytes from a file, a buffer or an open stream,
 * walks and edits children through each node's cursor, and saves the tree back, comparing the
 * output with bytes built by the shared test helpers. Each test runs in its own temporary folder
 * from TempDirTest, so the relative file names never collide between tests. The expectations pin
 * down several rules: a form type after the top id is dropped on load, odd sizes gain a zero pad
 * on save, and damaged input makes a load return zero or false.
 */
#include "io/riff_chunk.h"

#include "io/riff_format.h"

#include "container/exception.h"
#include "riff_test_util.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace RiffTest;

namespace {

class RiffChunkTest : public TempDirTest {};

// Reads a chunk's whole data through get, which must report exactly size() bytes. A leaf without a
// buffer yields zeros here, and ChunkWithoutABufferReportsItsSize relies on that.
std::string dataOf(const CRiffChunk* chunk) {
    std::string data(chunk->size(), '\0');
    EXPECT_EQ(chunk->get(data.data()), data.size());
    return data;
}

// Copies the raw id integer's bytes in memory order. The results read as written, such as "DATA",
// because the loader keeps the id bytes in file order.
std::string idOf(const CRiffChunk* chunk) {
    std::uint32_t id = chunk->getID();
    return std::string(reinterpret_cast<const char*>(&id), 4);
}

// resolveSize(true) gives the byte count of the whole saved tree, top header included (36 in the
// first test), and saveToData must fill exactly that many bytes.
std::string saved(CRiffChunk& root) {
    std::string out(root.resolveSize(true), '\0');
    EXPECT_EQ(root.saveToData(out.data()), out.size());
    return out;
}

} // namespace

TEST_F(RiffChunkTest, LoadsAndSavesTheSameBytes) {
    // The two chunks take 8+4 and 8+8 bytes, 28 in all. The 8-byte top header brings the file to
    // 36, while root.size() counts only the 28 bytes of body.
    std::string bytes = riff(chunk("FOUR", "abcd") + chunk("EGHT", "01234567"));
    ASSERT_EQ(bytes.size(), 36u);
    writeFile("in.riff", bytes);
    CRiffChunk root;
    ASSERT_TRUE(root.loadFromFile("in.riff"));
    EXPECT_EQ(root.size(), 28u);
    ASSERT_NE(root.first(), nullptr);
    EXPECT_EQ(root.current()->size(), 4u);
    EXPECT_EQ(dataOf(root.current()), "abcd");
    ASSERT_NE(root.next(), nullptr);
    EXPECT_EQ(dataOf(root.current()), "01234567");
    // Stepping past the last child returns null rather than wrapping.
    EXPECT_EQ(root.next(), nullptr);
    ASSERT_TRUE(root.saveToFile("out.riff"));
    EXPECT_EQ(readFile("out.riff"), bytes);
    // Saving to memory must give the same bytes as saving to a file.
    EXPECT_EQ(saved(root), bytes);
}

TEST_F(RiffChunkTest, ListsNestAndOtherIdsAreLeaves) {
    std::string inner = chunk("ABCD", "inner data");
    // The top list holds an odd-sized leaf, which needs a pad byte, and a list nested one level
    // deeper. After the list comes a chunk whose id is RIFF and whose data is a complete chunk.
    std::string bytes = riff(list(chunk("ODD ", "abc") + list(chunk("DEEP", "d"))) + chunk("RIFF", inner));
    CRiffChunk root;
    ASSERT_EQ(root.loadFromData(bytes.data(), static_cast<unsigned>(bytes.size())), bytes.size());
    CRiffChunk* outer = root.first();
    ASSERT_NE(outer, nullptr);
    EXPECT_TRUE(outer->isID("LIST"));
    // Children link back to the node that loaded them.
    EXPECT_EQ(outer->parentChunk(), &root);
    ASSERT_NE(outer->first(), nullptr);
    EXPECT_EQ(dataOf(outer->current()), "abc"); // odd size read back without its pad
    ASSERT_NE(outer->next(), nullptr);
    ASSERT_NE(outer->current()->first(), nullptr);
    EXPECT_EQ(dataOf(outer->current()->current()), "d");
    // A "RIFF" below the root is a leaf, kept whole.
    CRiffChunk* nested = root.next();
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->firstChildChunk(), nullptr);
    EXPECT_EQ(dataOf(nested), inner);
    // The round trip keeps the pad and the nested RIFF's body byte for byte.
    EXPECT_EQ(saved(root), bytes);
}

TEST_F(RiffChunkTest, ContainerRenamedToALeafSavesTheSameToFileAndData) {
    std::string bytes = riff(list(chunk("IN  ", "abc")));
    CRiffChunk root;
    ASSERT_EQ(root.loadFromData(bytes.data(), static_cast<unsigned>(bytes.size())), bytes.size());
    ASSERT_NE(root.first(), nullptr);
    // The list held one 12-byte child: an 8-byte header, 3 data bytes and a pad.
    root.current()->setID("DATA"); // a leaf now, of the list's size, without a buffer
    std::string expected = riff(chunk("DATA", std::string(12, '\0')));
    EXPECT_EQ(saved(root), expected);
    ASSERT_TRUE(root.saveToFile("renamed.riff"));
    EXPECT_EQ(readFile("renamed.riff"), expected);
}

// A file and the same bytes in memory load alike, and the tree saves the
// same bytes through both doors.
TEST_F(RiffChunkTest, FileAndMemoryLoadTheSameBytesAlike) {
    // 8 bytes of top header, a 4-byte form type and a 16-byte chunk make 28.
    std::string wave = riff(chunk("FMT ", "12345678"), "WAVE");
    ASSERT_EQ(wave.size(), 28u);
    struct Case {
        const char* what;
        std::string bytes;
        std::string saved; // empty when the load fails
    } cases[] = {
        {"plain", riff(chunk("ONE ", "1") + list(chunk("IN  ", "in"))),
         riff(chunk("ONE ", "1") + list(chunk("IN  ", "in")))},
        {"form type", wave, riff(chunk("FMT ", "12345678"))},
        // Below the top a "RIFF" is a leaf; its form type is dropped too.
        {"nested form type", riff(chunk("RIFF", "SUB " + chunk("DATA", "xy"))),
         riff(chunk("RIFF", chunk("DATA", "xy")))},
        {"lower-case first id is no form type", riff("ABCD" + chunk("data", "")), ""},
        {"truncated", wave.substr(0, 27), ""},
    };
    // Each case loads from an exact-size heap buffer and from a file. Both loads must succeed or
    // fail together, and when they succeed both trees must save the expected bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> buffer(c.bytes.begin(), c.bytes.end());
        CRiffChunk fromMemory, fromFile;
        bool memoryLoaded = fromMemory.loadFromData(buffer.data(), static_cast<unsigned>(buffer.size())) != 0;
        writeFile("in.riff", c.bytes);
        bool fileLoaded = fromFile.loadFromFile("in.riff");
        EXPECT_EQ(memoryLoaded, !c.saved.empty());
        EXPECT_EQ(fileLoaded, !c.saved.empty());
        if (c.saved.empty())
            continue;
        EXPECT_EQ(saved(fromMemory), c.saved);
        EXPECT_EQ(saved(fromFile), c.saved);

        std::FILE* f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        std::string out(c.saved.size(), '\0');
        // toFile and toData with true write the same full tree, and the tmpfile's position proves
        // the exact byte count.
        EXPECT_EQ(fromFile.toFile(f, true), c.saved.size());
        EXPECT_EQ(fromFile.toData(reinterpret_cast<unsigned char*>(out.data()), true), c.saved.size());
        EXPECT_EQ(std::ftell(f), long(c.saved.size()));
        std::fclose(f);

        // fromFile reads one chunk and leaves the stream behind it.
        f = std::fopen("in.riff", "rb");
        ASSERT_NE(f, nullptr);
        CRiffChunk streamed;
        // The returned count is the whole input, form type included, so it is 28 for the WAVE case
        // although that tree saves 4 bytes fewer.
        EXPECT_EQ(streamed.fromFile(f, static_cast<unsigned>(c.bytes.size()), true), c.bytes.size());
        EXPECT_EQ(std::ftell(f), long(c.bytes.size()));
        std::fclose(f);
        EXPECT_EQ(saved(streamed), c.saved);
    }
}

TEST_F(RiffChunkTest, ChunkWithoutABufferReportsItsSize) {
    std::string bytes = riff(list(chunk("IN  ", "abc")));
    CRiffChunk root;
    ASSERT_NE(root.loadFromData(bytes.data(), static_cast<unsigned>(bytes.size())), 0u);
    CRiffChunk* list = root.first();
    ASSERT_NE(list, nullptr);
    list->setID("DATA"); // a leaf of 12 bytes that holds no buffer
    std::string data(list->size(), 'x');
    // get returns the 12-byte size even though no buffer stands behind it.
    EXPECT_EQ(list->get(data.data()), 12u);
    EXPECT_EQ(data, std::string(12, '\0')); // as it is saved
}

TEST_F(RiffChunkTest, OddLeafIsWrittenWithAZeroPad) {
    CRiffChunk root;
    // Three data bytes get one zero pad when saved. Reloading reads the size field and gives back
    // 3, not 4.
    root.appendBlock("ODD ", "xyz", 3);
    EXPECT_EQ(saved(root), riff(chunk("ODD ", "xyz")));
    std::string bytes = saved(root);
    CRiffChunk again;
    ASSERT_NE(again.loadFromData(bytes.data(), static_cast<unsigned>(bytes.size())), 0u);
    EXPECT_EQ(again.first()->size(), 3u);
}

TEST_F(RiffChunkTest, FormTypeIsDroppedOnLoad) {
    // The body is a 4-byte form type plus a 16-byte chunk, 20 bytes. root.size() is 16 because the
    // form type is not kept.
    std::string bytes = riff(chunk("DATA", "12345678"), "WAVE");
    writeFile("form.riff", bytes);
    CRiffChunk root;
    ASSERT_TRUE(root.loadFromFile("form.riff"));
    EXPECT_EQ(root.size(), 16u);
    EXPECT_EQ(idOf(root.first()), "DATA");
    ASSERT_TRUE(root.saveToFile("out.riff"));
    std::string out = readFile("out.riff");
    // The saved top size is 4 bytes smaller, 16 instead of 20.
    EXPECT_EQ(readLe32(out, 4), readLe32(bytes, 4) - 4);
    EXPECT_EQ(out, riff(chunk("DATA", "12345678")));
}

TEST_F(RiffChunkTest, CursorEditing) {
    CRiffChunk root;
    root.appendBlock("ONE ", "1", 1);
    root.appendBlock("TWO ", "22", 2);
    root.appendBlock("THRE", "333", 3);
    ASSERT_NE(root.select(1), nullptr);
    // Appending ignores the cursor at index 1: FOUR goes to the end of ONE, TWO, THRE and becomes
    // current at index 3.
    CRiffChunk* fourth = root.appendBlock("FOUR", "4444", 4);
    EXPECT_EQ(root.currentIndex(), 3u);
    EXPECT_EQ(root.current(), fourth);
    // Only indices 0 to 3 exist, so selecting 5 gives null.
    EXPECT_EQ(root.select(5), nullptr);

    ASSERT_NE(root.select(0), nullptr);
    // Erasing the first child moves the cursor to its successor and moves the head pointer with
    // it.
    ASSERT_TRUE(root.eraseCurrent());
    EXPECT_EQ(idOf(root.current()), "TWO ");
    EXPECT_EQ(root.firstChildChunk(), root.current());

    // insertBlock puts the new chunk before the current one, here at the head.
    CRiffChunk* inserted = root.insertBlock("NEW ", "n", 1);
    EXPECT_EQ(root.current(), inserted);
    EXPECT_EQ(root.currentIndex(), 0u);
    EXPECT_EQ(root.firstChildChunk(), inserted);

    ASSERT_NE(root.findFirst("THRE"), nullptr);
    // Growing pads with zeros, so "333" becomes "333" plus two zero bytes. Shrinking back to 1
    // keeps the leading byte.
    ASSERT_TRUE(root.resizeCurrent(5));
    EXPECT_EQ(dataOf(root.current()), std::string("333\0\0", 5));
    ASSERT_TRUE(root.resizeCurrent(1));
    EXPECT_EQ(dataOf(root.current()), "3");
    // A failed findNext leaves no current chunk, after which erase and resize both report false.
    EXPECT_EQ(root.findNext("THRE"), nullptr);
    EXPECT_EQ(root.current(), nullptr);
    EXPECT_FALSE(root.eraseCurrent());
    EXPECT_FALSE(root.resizeCurrent(1));

    EXPECT_EQ(describe(saved(root)), "RIFF(NEW :1,TWO :2,THRE:1,FOUR:4)");
}

TEST_F(RiffChunkTest, LeafAccess) {
    // A standalone leaf with no parent, built from ten bytes.
    CRiffChunk leaf(nullptr, Riff::idOf("TEN "), "0123456789", 10);
    char two[2];
    // This get returns the count copied, 2, unlike CRiffFile::get, which returns the chunk's size.
    EXPECT_EQ(leaf.get(two, 2), 2u);
    EXPECT_EQ(std::string(two, 2), "01");
    // 10 % 5 is 0. A divisor of zero is answered with false instead of being divided by.
    EXPECT_TRUE(leaf.multipleOf(5));
    EXPECT_FALSE(leaf.multipleOf(0));
    // overwrite demands the chunk's exact size, 10.
    EXPECT_FALSE(leaf.overwrite("abc", 3));
    EXPECT_TRUE(leaf.overwrite("abcdefghij", 10));
    leaf.openStream();
    char four[4];
    // Stream reads advance through the data: the first read gives abcd and the second efgh. A
    // third read would need bytes 8 to 11 of a 10-byte chunk, so it fails.
    EXPECT_TRUE(leaf.streamPointer(four, 4));
    EXPECT_TRUE(leaf.streamPointer(four, 4));
    EXPECT_EQ(std::string(four, 4), "efgh");
    EXPECT_FALSE(leaf.streamPointer(four, 4));
    leaf.closeStream();
}

TEST_F(RiffChunkTest, DamagedInputFailsWithoutReadingOutOfBounds) {
    std::string deep;
    for (int i = 0; i < 400; ++i)
        deep = list(deep);
    // "child past its parent" writes 40 into the inner size field at offset 20 (8 bytes of top
    // header, 8 of list header, 4 of id). That is more than the list holds. "size wrapping" uses
    // 0xFFFFFFFF, so the offset plus the size overflows 32 bits.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"odd last chunk without pad", riff(chunk("ONE ", "ab") + "ODD " + le32(3) + "xyz")},
        {"child past its parent", riff(list(chunk("IN  ", "abcd"))).replace(20, 4, le32(40))},
        {"size wrapping 2^32", riff(chunk("ONE ", "ab") + "WRAP" + le32(0xFFFFFFFFu) + "xyz!")},
        {"top size past the data", riff(chunk("ONE ", "ab")).replace(4, 4, le32(1000))},
        {"nesting deeper than allowed", riff(deep)},
        {"shorter than a header", "RIFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An exact-size heap copy, so that the sanitizer sees any overread.
        std::vector<unsigned char> buffer(c.bytes.begin(), c.bytes.end());
        CRiffChunk root;
        // A return of zero from loadFromData means the load failed.
        EXPECT_EQ(root.loadFromData(buffer.data(), static_cast<unsigned>(buffer.size())), 0u);
        writeFile("bad.riff", c.bytes);
        EXPECT_FALSE(root.loadFromFile("bad.riff"));
    }
    EXPECT_FALSE(CRiffChunk().loadFromFile("missing.riff"));

    // A header claiming more than is available reads as an empty chunk of 8.
    std::string oversized = "BIG " + le32(100) + "tiny";
    CRiffChunk chunk;
    // 12 bytes are given but the header claims 100, so fromData consumes only the 8-byte header
    // and leaves the chunk empty.
    EXPECT_EQ(chunk.fromData(reinterpret_cast<const unsigned char*>(oversized.data()), 12, false), 8u);
    EXPECT_EQ(chunk.size(), 0u);
    EXPECT_EQ(idOf(&chunk), "BIG ");

    // From a file too, where the bytes are there but beyond the caller's
    // limit: nothing past the header is read.
    writeFile("beyond.riff", RiffTest::chunk("DATA", "0123456789abcdef"));
    std::FILE* f = std::fopen("beyond.riff", "rb");
    ASSERT_NE(f, nullptr);
    CRiffChunk streamed;
    // The chunk needs 8 + 16 = 24 bytes but the limit is 20, so only the header is consumed and
    // the stream stops at 8.
    EXPECT_EQ(streamed.fromFile(f, 20, false), 8u);
    EXPECT_EQ(streamed.size(), 0u);
    EXPECT_EQ(streamed.firstChildChunk(), nullptr);
    EXPECT_EQ(idOf(&streamed), "DATA");
    EXPECT_EQ(std::ftell(f), 8);
    std::fclose(f);
}

// Destroying huge sibling chains and deep trees must not exhaust the stack.
TEST_F(RiffChunkTest, LongChainsAndDeepTreesAreDestroyedWithoutRecursion) {
    {
        CRiffChunk root;
        for (int i = 0; i < 200000; ++i)
            root.insertBlock("TINY", nullptr, 0); // at the front: constant time
    }
    {
        auto* top = new CRiffChunk();
        CRiffChunk* level = top;
        for (int i = 0; i < 200000; ++i)
            level = level->appendBlock("LIST", nullptr, 0);
        delete top;
    }
    // Loading many small chunks and destroying them.
    std::string body;
    for (int i = 0; i < 100000; ++i)
        body += chunk("SMAL", "");
    std::string bytes = riff(body);
    CRiffChunk loaded;
    // The body holds 100000 empty chunks of 8 bytes each, and loading must return the full byte
    // count.
    EXPECT_EQ(loaded.loadFromData(bytes.data(), static_cast<unsigned>(bytes.size())), bytes.size());
}

TEST_F(RiffChunkTest, FailedWrites) {
    CRiffChunk small;
    small.appendBlock("ONE ", "1", 1);
    EXPECT_FALSE(small.saveToFile("/dev/full")); // the data never reaches the disk
    EXPECT_FALSE(small.saveToFile("no-such-dir/out.riff"));
    // A 1 MiB leaf fails during the data write to /dev/full, and that failure ends the process
    // with FatalExitStatus. EXPECT_EXIT runs this in a child process, and _Exit(0) would only be
    // reached if the save returned.
    EXPECT_EXIT(
        {
            CRiffChunk large;
            std::vector<char> data(1 << 20, 'x');
            large.appendBlock("BIG ", data.data(), static_cast<unsigned>(data.size()));
            large.saveToFile("/dev/full");
            std::_Exit(0);
        },
        testing::ExitedWithCode(FatalExitStatus), "");
}

// A tree that fails at the flush returns false; one whose data write fails
// takes the fatal road. Neither leaves a cut file or a temporary.
TEST_F(RiffChunkTest, SaveThatFailsPartWayKeepsTheOldFile) {
    const std::string old = riff(chunk("OLD ", "kept"));
    writeFile("kept.riff", old);
    const struct {
        unsigned size;
        int status;
    } cases[] = {{1000, 1}, {1 << 16, FatalExitStatus}};
    for (const auto& c : cases) {
        // runWithFileSizeLimit yields the lambda's exit status, so a fatal exit inside the save is
        // observed instead of ending the test run.
        const int status = runWithFileSizeLimit(256, [&] {
            CRiffChunk root;
            std::vector<char> data(c.size, 'x');
            root.appendBlock("DATA", data.data(), c.size);
            return root.saveToFile("kept.riff") ? 0 : 1;
        });
        EXPECT_EQ(status, c.status) << c.size;
        EXPECT_EQ(readFile("kept.riff"), old) << c.size;
        EXPECT_EQ(folderEntries(), std::vector<std::string>{"kept.riff"}) << c.size;
    }
}
