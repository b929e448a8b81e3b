/*
 * Tests reading through CRiffFile. It opens a file or assigns a caller's buffer, detects a form
 * type, moves the cursor across siblings and into and out of containers, searches under a stack of
 * marks, and reads a chunk as a stream. Misuse with a stream open, or with none, throws a
 * CException pointer that carries its location and is owned by the catcher. Crafted inputs with
 * bad sizes or deep nesting must open or fail as expected, both from disk and from memory. They
 * are then walked in a bounded number of steps.
 */
#include "io/riff_handler.h"

#include "container/exception.h"
#include "riff_test_util.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace RiffTest;

namespace {

class RiffFileTest : public TempDirTest {
protected:
    // Writes the bytes to a file and opens it.
    void openBytes(CRiffFile& file, const std::string& bytes) {
        writeFile("test.riff", bytes);
        ASSERT_TRUE(file.open("test.riff"));
    }
};

std::string dataOf(CRiffFile& file) {
    std::string data(file.getSize(), '\0');
    EXPECT_EQ(file.get(data.data()), data.size());
    return data;
}

// Walks every chunk it can reach, entering containers, with a step budget
// that a looping walk would exhaust. Returns the number of chunks visited.
int walkAll(CRiffFile& file, int& budget) {
    int visited = 0;
    if (!file.hasChunk())
        return 0;
    do {
        if (--budget < 0)
            return visited;
        ++visited;
        // Reads at most 4096 bytes of each chunk, so get runs on every chunk without allocating
        // whatever huge size a damaged header claims.
        std::vector<unsigned char> data(file.getSize() > 4096 ? 4096 : file.getSize());
        file.get(data.data(), static_cast<unsigned>(data.size()));
        // Recurses into each container and must climb back with dropBack before stepping on.
        if (file.enter()) {
            visited += walkAll(file, budget);
            EXPECT_TRUE(file.dropBack());
        }
    } while (file.next());
    return visited;
}

} // namespace

TEST_F(RiffFileTest, FormTypeDetection) {
    {
        CRiffFile file;
        openBytes(file, riff(chunk("DATA", "12345678"), "WAVE"));
        EXPECT_STREQ(file.mainID(), "RIFF");
        EXPECT_STREQ(file.subID(), "WAVE");
        // mainSize 16 counts the chunk only. The first data sits at 20: 8 bytes of top header, 4
        // of form type and 8 of chunk header.
        EXPECT_EQ(file.mainSize(), 16u);
        EXPECT_STREQ(file.getID(), "DATA");
        EXPECT_EQ(file.getAddr(), 20u);
        EXPECT_EQ(file.getIndex(), 0u);
        EXPECT_FALSE(file.next());
    }
    {
        // The bytes at 12 are the chunk's size, not an id.
        CRiffFile file;
        openBytes(file, riff(chunk("ABCD", "wxyz")));
        // Without a form type subID reads back RIFF. mainSize 12 is the chunk alone, and its data
        // starts at 16.
        EXPECT_STREQ(file.subID(), "RIFF");
        EXPECT_EQ(file.mainSize(), 12u);
        EXPECT_STREQ(file.getID(), "ABCD");
        EXPECT_EQ(file.getAddr(), 16u);
    }
    {
        // Upper-case bytes followed by a lower-case id: no form type; the
        // first "chunk" would claim the lower-case bytes as its size, far
        // past the file, so the cursor stands on no chunk.
        CRiffFile file;
        openBytes(file, riff("ABCD" + chunk("wxyz", "1234")));
        EXPECT_STREQ(file.subID(), "RIFF");
        EXPECT_FALSE(file.hasChunk());
        EXPECT_FALSE(file.first());
        EXPECT_FALSE(file.next());
    }
}

TEST_F(RiffFileTest, NavigationThroughSiblingsAndContainers) {
    CRiffFile file;
    openBytes(file, riff(chunk("ODD ", "abc") + list(chunk("IN1 ", "1") + chunk("IN2 ", "22")) +
                         chunk("TEN ", "0123456789") + chunk("ODD ", "xyz")));
    EXPECT_STREQ(file.getID(), "ODD ");
    std::uint32_t firstData = file.getAddr();
    EXPECT_FALSE(file.dropBack()); // already at the top
    EXPECT_FALSE(file.enter());    // not a container
    ASSERT_TRUE(file.next());
    // ODD takes 3 bytes plus a pad, then comes the list's 8-byte header: 4 + 8 past the first
    // data.
    EXPECT_EQ(file.getAddr(), firstData + 4 + 8); // behind the pad byte
    EXPECT_TRUE(file.isID("LIST"));
    EXPECT_EQ(file.getIndex(), 1u);

    ASSERT_TRUE(file.enter());
    EXPECT_STREQ(file.getID(), "IN1 ");
    EXPECT_EQ(dataOf(file), "1");
    ASSERT_TRUE(file.next());
    EXPECT_EQ(dataOf(file), "22");
    EXPECT_FALSE(file.next()); // the list ends here, though the file goes on
    ASSERT_TRUE(file.dropBack());
    EXPECT_STREQ(file.getID(), "LIST");
    ASSERT_TRUE(file.next());
    EXPECT_STREQ(file.getID(), "TEN ");

    unsigned char two[2];
    // get copies only the 2 requested bytes but returns the chunk's full size, 10.
    EXPECT_EQ(file.get(two, 2), 10u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(two), 2), "01");
    // 10 is a multiple of 5 but not of 4. A divisor of zero is answered with false.
    EXPECT_TRUE(file.multipleOf(5));
    EXPECT_FALSE(file.multipleOf(4));
    EXPECT_FALSE(file.multipleOf(0));

    ASSERT_TRUE(file.select(0));
    EXPECT_EQ(file.getAddr(), firstData);
    ASSERT_TRUE(file.select(3));
    EXPECT_EQ(dataOf(file), "xyz");
    // An out-of-range select fails and leaves the cursor at index 3.
    EXPECT_FALSE(file.select(4));
    EXPECT_EQ(file.getIndex(), 3u);
}

TEST_F(RiffFileTest, SearchesRestoreTheCursorWhenNothingIsFound) {
    CRiffFile file;
    openBytes(file, riff(chunk("AAAA", "1") + chunk("BBBB", "2") + chunk("AAAA", "3")));
    ASSERT_TRUE(file.next());
    // mark pushes the cursor. A failed findFirst restores it and leaves the mark stack as it was,
    // depth 1.
    file.mark();
    EXPECT_FALSE(file.findFirst("ZZZZ"));
    EXPECT_STREQ(file.getID(), "BBBB");
    EXPECT_EQ(file.markDepth(), 1u);
    file.forget();

    ASSERT_TRUE(file.findFirst("AAAA"));
    EXPECT_EQ(file.getIndex(), 0u);
    ASSERT_TRUE(file.findNext("AAAA")); // not the current chunk itself
    EXPECT_EQ(file.getIndex(), 2u);
    EXPECT_EQ(dataOf(file), "3");
    EXPECT_FALSE(file.findNext("AAAA"));
    EXPECT_EQ(file.getIndex(), 2u);
    // Searching for the current chunk's own id works too, and the search leaves no mark behind.
    EXPECT_TRUE(file.findFirst(file.getChunk()->id));
    EXPECT_EQ(file.markDepth(), 0u);
    EXPECT_FALSE(file.findFirst("BB")); // a short text is filled with zero bytes
    EXPECT_STREQ(file.getID(), "AAAA");
}

TEST_F(RiffFileTest, StreamsReadInsideTheChunk) {
    CRiffFile file;
    openBytes(file, riff(chunk("SIX ", "abcdef") + chunk("NEXT", "zz")));
    // openStream saves the cursor and closeStream restores it, as the last checks show after next
    // has moved it to NEXT.
    file.openStream();
    char four[4];
    EXPECT_TRUE(file.streamPointer(four, 4));
    EXPECT_EQ(std::string(four, 4), "abcd");
    // Only 2 of the 6 bytes remain after the first read.
    EXPECT_FALSE(file.streamPointer(four, 4));
    EXPECT_EQ(file.tell(), 4u);
    EXPECT_TRUE(file.skip(2));
    EXPECT_FALSE(file.skip(1));
    EXPECT_TRUE(file.next()); // allowed while streaming
    EXPECT_STREQ(file.getID(), "NEXT");
    file.closeStream();
    EXPECT_STREQ(file.getID(), "SIX ");
    EXPECT_EQ(file.markDepth(), 0u);
}

TEST_F(RiffFileTest, StreamMisuseThrowsWithItsLocation) {
    CRiffFile file;
    openBytes(file, riff(list(chunk("IN  ", "x"))));
    // Each case opens a stream where the misuse needs one, and expects a thrown CException pointer
    // with the header name, function, line and message. The stream is closed again after each
    // case.
    struct Case {
        std::function<void(CRiffFile&)> operation;
        bool streaming;
        const char* function;
        unsigned line;
        const char* message;
    } cases[] = {
        {[](CRiffFile& f) { f.close(); }, true, "close", 162, "closing in stream"},
        {[](CRiffFile& f) { f.first(); }, true, "first", 300, "seeking first while streaming"},
        {[](CRiffFile& f) { f.enter(); }, true, "enter", 312, "trying to enter while streaming"},
        {[](CRiffFile& f) { f.dropBack(); }, true, "dropBack", 324, "trying to drop back while streaming"},
        {[](CRiffFile& f) {
             char b[4];
             f.get(b);
         },
         true, "get", 335, "get does not work during streaming-operation"},
        {[](CRiffFile& f) {
             char b[4];
             f.get(b, 1);
         },
         true, "get", 343, "get does not work during streaming-operation"},
        {[](CRiffFile& f) { f.openStream(); }, true, "openStream", 363, "already streaming"},
        {[](CRiffFile& f) { f.closeStream(); }, false, "closeStream", 372,
         "trying to close non-existing stream"},
        {[](CRiffFile& f) { f.skip(1); }, false, "skip", 380, "no stream open"},
        {[](CRiffFile& f) {
             char b[1];
             f.streamPointer(b, 1);
         },
         false, "streamPointer", 390, "no stream open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        if (c.streaming)
            file.openStream();
        try {
            c.operation(file);
            ADD_FAILURE() << "no exception";
        } catch (CException* error) {
            // The exception is thrown by pointer, and the catcher must delete it.
            std::unique_ptr<CException> owned(error);
            EXPECT_STREQ(error->file, "include/io/riff_handler");
            EXPECT_STREQ(error->function, c.function);
            EXPECT_EQ(error->line, c.line);
            EXPECT_STREQ(error->message, c.message);
        }
        if (c.streaming)
            file.closeStream();
    }
    // Destroying a file with an open stream ends it without throwing.
    auto streamingFile = std::make_unique<CRiffFile>("test.riff");
    streamingFile->openStream();
    streamingFile.reset();
}

TEST_F(RiffFileTest, MisuseAfterShutdownEndsQuietly) {
    // With application_shutting_down set, closing a nonexistent stream ends the process with
    // status 0 instead of throwing, so _Exit(3) is never reached.
    EXPECT_EXIT(
        {
            application_shutting_down = true;
            CRiffFile file;
            file.closeStream();
            std::_Exit(3);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(RiffFileTest, ReadsACallersBuffer) {
    std::string bytes = riff(chunk("ONE ", "1") + chunk("TWO ", "22"), "FORM");
    std::vector<unsigned char> buffer(bytes.begin(), bytes.end());
    CRiffFile file;
    // assign reads straight from the caller's buffer. Edits fail there, and the buffer stays byte
    // for byte the same.
    ASSERT_TRUE(file.assign(buffer.data(), static_cast<std::uint32_t>(buffer.size())));
    EXPECT_STREQ(file.subID(), "FORM");
    ASSERT_TRUE(file.findFirst("TWO "));
    EXPECT_EQ(dataOf(file), "22");
    EXPECT_FALSE(file.appendBlock("NEW ", "x", 1));
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), bytes);
}

TEST_F(RiffFileTest, CraftedFilesFailCleanly) {
    std::string deep;
    for (int i = 0; i < 300; ++i)
        deep = list(deep);
    // "size past its parent" writes 8 into IN's size field at offset 20, so IN needs 16 bytes
    // inside a 12-byte list, and the walk reaches only LIST and AFT. The 300 nested lists are
    // reached only 256 deep.
    struct Case {
        const char* what;
        std::string bytes;
        bool opens;
        int chunks; // reachable by the walk
    } cases[] = {
        {"shorter than a header", "RIFF\x04", false, 0},
        {"size past the end of the file", riff(chunk("GOOD", "ab") + "BAD!" + le32(1000) + "xx"), true, 1},
        {"size past its parent",
         riff(list(chunk("IN  ", "abcd")) + chunk("AFT ", "z")).replace(20, 4, le32(8)), true, 2},
        {"size wrapping 2^32", riff(chunk("ONE ", "ab") + "WRAP" + le32(0xFFFFFFF8u) + "12345678"), true, 1},
        {"odd size without pad at the end", riff(chunk("ONE ", "ab") + "ODD " + le32(3) + "xyz"), true, 2},
        {"top size past the file", riff(chunk("ONE ", "ab")).replace(4, 4, le32(0xFFFFFFF0u)), true, 1},
        {"nesting deeper than the stack", riff(deep), true, 256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string& bytes = c.bytes;
        // Source 0 opens from disk and source 1 from an in-memory copy, and both must give the
        // same results.
        for (int source = 0; source < 2; ++source) {
            CRiffFile file;
            std::vector<unsigned char> buffer(bytes.begin(), bytes.end());
            bool opened;
            if (source == 0) {
                writeFile("crafted.riff", bytes);
                opened = file.open("crafted.riff");
            } else {
                opened = file.assign(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
            }
            EXPECT_EQ(opened, c.opens);
            if (!opened)
                continue;
            int budget = 10000;
            EXPECT_EQ(walkAll(file, budget), c.chunks);
            // Budget left over means the walk ended instead of looping.
            EXPECT_GT(budget, 0);
        }
    }
}
