/*
 * Tests editing through CRiffFile, which works on a RIFF file on disk with a cursor over one level
 * of siblings. The sequence is to open or create a file, gain update access with beginWrite, edit,
 * and close. Edits append, insert, drop, resize, overwrite or swap chunks, while enter and
 * dropBack move between nesting levels. Results are checked byte for byte or through describe,
 * which renders a file's chunks as ids and sizes. The edits must keep every enclosing size field
 * right, keep the form type in place, pad odd sizes, and change nothing when update access was
 * never gained.
 */
#include "io/riff_handler.h"

#include "riff_test_util.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace RiffTest;

namespace {

class RiffEditTest : public TempDirTest {
protected:
    // Writes the bytes, opens them and gains update access.
    void openForEdit(CRiffFile& file, const std::string& bytes) {
        writeFile("edit.riff", bytes);
        ASSERT_TRUE(file.open("edit.riff"));
        ASSERT_TRUE(file.beginWrite());
    }
    // The file is compared only after close.
    std::string closeAndRead(CRiffFile& file) {
        file.close();
        return readFile("edit.riff");
    }
};

// Reads the current chunk whole and expects get to report exactly getSize() bytes.
std::string dataOf(CRiffFile& file) {
    std::string data(file.getSize(), '\0');
    EXPECT_EQ(file.get(data.data()), data.size());
    return data;
}

} // namespace

TEST_F(RiffEditTest, CreateAndAppendWriteExactBytes) {
    CRiffFile file;
    ASSERT_TRUE(file.create("edit.riff"));
    EXPECT_FALSE(file.hasChunk());
    EXPECT_FALSE(file.first());
    ASSERT_TRUE(file.appendBlock("ABC ", "xyz", 3));
    // After an append the index reads as Uncounted rather than as a number.
    EXPECT_EQ(file.getIndex(), CRiffFile::Uncounted);
    EXPECT_EQ(dataOf(file), "xyz");
    // The top size of 12 is 8 bytes of header, 3 of data and a zero pad.
    EXPECT_EQ(closeAndRead(file), std::string("RIFF") + le32(12) + "ABC " + le32(3) + "xyz" + '\0');
}

TEST_F(RiffEditTest, AppendKeepsTheFormType) {
    CRiffFile file;
    openForEdit(file, riff(chunk("ONE ", "1"), "FORM"));
    ASSERT_TRUE(file.appendBlock("TWO ", "22", 2));
    std::string bytes = closeAndRead(file);
    EXPECT_EQ(bytes.substr(8, 4), "FORM");
    // The top size covers everything after its own field, form type included.
    EXPECT_EQ(readLe32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(describe(bytes), "RIFF[FORM](ONE :1,TWO :2)");
}

TEST_F(RiffEditTest, InsertBeforeTheFirstChunk) {
    CRiffFile file;
    openForEdit(file, riff(chunk("OLD ", "old")));
    // With the cursor on the first chunk, the new chunk goes ahead of it and the cursor moves onto
    // it at index 0.
    ASSERT_TRUE(file.insertBlock("NEW ", "new!", 4));
    EXPECT_STREQ(file.getID(), "NEW ");
    EXPECT_EQ(file.getIndex(), 0u);
    EXPECT_EQ(dataOf(file), "new!");
    ASSERT_TRUE(file.next());
    EXPECT_STREQ(file.getID(), "OLD ");
    EXPECT_EQ(dataOf(file), "old");
    EXPECT_EQ(describe(closeAndRead(file)), "RIFF(NEW :4,OLD :3)");
}

TEST_F(RiffEditTest, DroppingTheLastChunkOfAListLeavesNoCursor) {
    CRiffFile file;
    openForEdit(file, riff(chunk("HEAD", "h") + list(list(chunk("ONLY", "12345"))) + chunk("TAIL", "tail")));
    ASSERT_TRUE(file.findFirst("LIST"));
    // The first enter moves into the outer list onto the inner list, and the second onto ONLY.
    ASSERT_TRUE(file.enter());
    ASSERT_TRUE(file.enter());
    ASSERT_TRUE(file.dropBlock());
    EXPECT_FALSE(file.hasChunk());
    // Nothing may be written through the stale record of the dropped chunk.
    EXPECT_FALSE(file.overwrite("12345", 5));
    EXPECT_FALSE(file.resizeBlock(2));
    EXPECT_FALSE(file.dropBlock());
    // Back on the inner list, which is now empty, so its size is 0.
    ASSERT_TRUE(file.dropBack());
    EXPECT_EQ(file.getSize(), 0u);
    ASSERT_TRUE(file.dropBack());
    // The outer list now holds only the empty inner list's 8-byte header.
    EXPECT_EQ(file.getSize(), 8u);
    ASSERT_TRUE(file.next());
    EXPECT_EQ(dataOf(file), "tail");
    EXPECT_EQ(describe(closeAndRead(file)), "RIFF(HEAD:1,LIST(LIST()),TAIL:4)");
}

TEST_F(RiffEditTest, ResizeMovesOnlyWhatThePaddedSizeNeeds) {
    CRiffFile file;
    openForEdit(file, riff(list(chunk("FOUR", "abcd") + chunk("NEXT", "n"))));
    ASSERT_TRUE(file.enter());
    ASSERT_TRUE(file.resizeBlock(3));
    std::string afterShrink = closeAndRead(file);
    // Only the size field changes: the former fourth byte stays as the pad.
    EXPECT_EQ(afterShrink, riff(list("FOUR" + le32(3) + "abcd" + chunk("NEXT", "n"))));

    // Reopens the shrunk file for a second edit.
    ASSERT_TRUE(file.open("edit.riff"));
    ASSERT_TRUE(file.beginWrite());
    ASSERT_TRUE(file.enter());
    ASSERT_TRUE(file.resizeBlock(6));
    // The former pad byte becomes data again; the new bytes are zeros.
    EXPECT_EQ(dataOf(file), std::string("abcd\0\0", 6));
    ASSERT_TRUE(file.next());
    EXPECT_EQ(dataOf(file), "n");
    std::string afterGrowth = closeAndRead(file);
    EXPECT_EQ(afterGrowth, riff(list(chunk("FOUR", std::string("abcd\0\0", 6)) + chunk("NEXT", "n"))));
    // The padded size goes from 4 (size 3 plus pad) to 6, so the file grows by exactly 2.
    EXPECT_EQ(afterGrowth.size(), afterShrink.size() + 2);
}

TEST_F(RiffEditTest, OverwriteNeedsTheSameSize) {
    CRiffFile file;
    openForEdit(file, riff(chunk("DATA", "abcd")));
    // overwrite accepts only data of the chunk's own size, 4.
    EXPECT_FALSE(file.overwrite("xyz", 3));
    EXPECT_TRUE(file.overwrite("wxyz", 4));
    EXPECT_EQ(closeAndRead(file), riff(chunk("DATA", "wxyz")));
}

TEST_F(RiffEditTest, SwapsExchangeChunksOfAnySize) {
    std::string original = riff(chunk("AAA ", "abc") + chunk("MID ", "m") + chunk("TEN ", "0123456789"));
    {
        CRiffFile file;
        openForEdit(file, original);
        // Whole chunks of 12 and 18 bytes trade places around the 10-byte MID chunk, which moves,
        // and the total stays the same.
        ASSERT_TRUE(file.swapBlocks(2, 0));
        EXPECT_EQ(file.mainSize(), readLe32(original, 4)); // total size unchanged
        ASSERT_TRUE(file.first());
        EXPECT_EQ(dataOf(file), "0123456789");
        ASSERT_TRUE(file.next());
        EXPECT_EQ(dataOf(file), "m");
        ASSERT_TRUE(file.next());
        EXPECT_EQ(dataOf(file), "abc");
        EXPECT_EQ(closeAndRead(file),
                  riff(chunk("TEN ", "0123456789") + chunk("MID ", "m") + chunk("AAA ", "abc")));
    }
    {
        CRiffFile file;
        openForEdit(file, original);
        ASSERT_TRUE(file.next()); // the cursor keeps its place by index
        ASSERT_TRUE(file.next());
        // The cursor stays at index 2, so after the swap it shows what moved there, abc.
        ASSERT_TRUE(file.swapBlocks(0, 2));
        EXPECT_EQ(file.getIndex(), 2u);
        EXPECT_EQ(dataOf(file), "abc");
        // Swapping an index with itself succeeds, while index 3 lies past the three chunks.
        ASSERT_TRUE(file.swapBlocks(1, 1));
        EXPECT_FALSE(file.swapBlocks(0, 3));
        EXPECT_EQ(closeAndRead(file),
                  riff(chunk("TEN ", "0123456789") + chunk("MID ", "m") + chunk("AAA ", "abc")));
    }
    {
        // Odd and even sizes with the same padded size: the pad stays zero.
        CRiffFile file;
        // ODD with 3 bytes plus pad and EVEN with 4 both take 4 bytes, so no shifting is needed.
        openForEdit(file, riff(chunk("ODD ", "abc") + chunk("EVEN", "wxyz")));
        ASSERT_TRUE(file.swapBlocks(0, 1));
        EXPECT_EQ(closeAndRead(file), riff(chunk("EVEN", "wxyz") + chunk("ODD ", "abc")));
    }
}

// A cursor whose index is not counted yet must follow the edits that move
// chunks under it, and stepping must not make it look counted.
TEST_F(RiffEditTest, UncountedCursorStaysTrueToTheFile) {
    {
        CRiffFile file;
        ASSERT_TRUE(file.create("edit.riff"));
        ASSERT_TRUE(file.appendBlock("fmt ", "ab", 2));
        std::string big(38, 'B');
        // ABCD goes before fmt. Swapping 0 and 1 restores the order fmt, ABCD while the cursor's
        // index is still uncounted.
        ASSERT_TRUE(file.insertBlock("ABCD", big.data(), 38));
        ASSERT_TRUE(file.swapBlocks(0, 1));
        // The cursor describes what really stands at its place, so writing
        // through it leaves every header intact.
        std::string header(8, '\0');
        // The header lies 8 bytes before the data address, and its id and size must match what the
        // cursor reports.
        ASSERT_TRUE(file.extract(file.getAddr() - 8, header.data(), 8));
        EXPECT_EQ(header, file.getID() + le32(file.getSize()));
        // overwrite's result must agree with the cursor's size: it succeeds only if the chunk
        // under the cursor really has 38 bytes.
        EXPECT_EQ(file.overwrite(big.data(), 38), file.getSize() == 38);
        EXPECT_EQ(describe(closeAndRead(file)), "RIFF(fmt :2,ABCD:38)");
    }
    {
        CRiffFile file;
        ASSERT_TRUE(file.create("edit.riff"));
        ASSERT_TRUE(file.appendBlock("A   ", "a", 1));
        ASSERT_TRUE(file.appendBlock("B   ", "b", 1));
        ASSERT_TRUE(file.insertBlock("C   ", "c", 1)); // A C B, the cursor on C
        // Stepping from the uncounted C reaches B but leaves the index uncounted. Numbered selects
        // still find A at 0 and B at 2.
        ASSERT_TRUE(file.next());
        EXPECT_STREQ(file.getID(), "B   ");
        EXPECT_EQ(file.getIndex(), CRiffFile::Uncounted);
        ASSERT_TRUE(file.select(0));
        EXPECT_STREQ(file.getID(), "A   ");
        ASSERT_TRUE(file.select(2));
        EXPECT_STREQ(file.getID(), "B   ");
    }
}

TEST_F(RiffEditTest, EditsWithoutUpdateAccessChangeNothing) {
    std::string original = riff(chunk("ONE ", "1") + list(chunk("IN  ", "in")) + chunk("TWO ", "22"));
    // Each edit runs on a file opened without beginWrite, so it must return false and leave the
    // bytes untouched.
    std::function<bool(CRiffFile&)> edits[] = {
        [](CRiffFile& f) { return f.appendBlock("NEW ", "x", 1); },
        [](CRiffFile& f) { return f.insertBlock("NEW ", "x", 1); },
        [](CRiffFile& f) { return f.dropBlock(); },
        [](CRiffFile& f) { return f.resizeBlock(4); },
        [](CRiffFile& f) { return f.resizeBlock(0); },
        [](CRiffFile& f) { return f.overwrite("2", 1); },
        [](CRiffFile& f) { return f.swapBlocks(0, 2); },
    };
    for (auto& edit : edits) {
        writeFile("edit.riff", original);
        CRiffFile file;
        ASSERT_TRUE(file.open("edit.riff"));
        EXPECT_FALSE(edit(file));
        file.close();
        EXPECT_EQ(readFile("edit.riff"), original);
    }
}

TEST_F(RiffEditTest, AppendBlocksCopiesAnotherContainer) {
    writeFile("source.riff", riff(chunk("S1  ", "one") + list(chunk("S2  ", "two")) + chunk("S3  ", "")));
    CRiffFile source;
    ASSERT_TRUE(source.open("source.riff"));
    // Moves the source cursor to its LIST so that the later check can see it restored.
    ASSERT_TRUE(source.next());
    CRiffFile file;
    openForEdit(file, riff(chunk("MINE", "m")));
    // Every top-level chunk of the source is copied after MINE, the list together with its child.
    ASSERT_TRUE(file.appendBlocks(source));
    EXPECT_STREQ(source.getID(), "LIST"); // both cursors restored
    EXPECT_STREQ(file.getID(), "MINE");
    // A file cannot be appended to itself.
    EXPECT_FALSE(file.appendBlocks(file));
    EXPECT_EQ(describe(closeAndRead(file)), "RIFF(MINE:1,S1  :3,LIST(S2  :3),S3  :0)");
}

// Random edits at two nesting levels against a model; the file is checked by
// walking it after every edit and by the independent checker at the end.
TEST_F(RiffEditTest, RandomEditsKeepEveryHeaderRight) {
    // A leaf's bytes on disk: its data, then the pad byte when the size is
    // odd (a shrink keeps the byte that becomes the pad).
    struct Leaf {
        // bytes holds the chunk's on-disk data with its pad, while size is the data length, so
        // data() is the first size bytes.
        std::string id, bytes;
        std::size_t size;
        std::string data() const { return bytes.substr(0, size); }
    };
    auto leaf = [](const std::string& id, const std::string& data) {
        return Leaf{id, data + std::string(data.size() % 2, '\0'), data.size()};
    };
    // The model starts with the LIST alone at the top, and inner mirrors that list's children.
    std::vector<Leaf> top{leaf("LIST", "")}, inner;
    // The fixed seed makes every run take the same 300 edits.
    std::mt19937 generator(77);
    CRiffFile file;
    ASSERT_TRUE(file.create("edit.riff"));
    ASSERT_TRUE(file.appendBlock("LIST", nullptr, 0));

    // Walks one level from first with next, checking each id and, for leaves, the data. next must
    // fail exactly after the last model entry.
    auto expectMatches = [&](const std::vector<Leaf>& model) {
        ASSERT_EQ(file.first(), !model.empty());
        for (std::size_t i = 0; i < model.size(); ++i) {
            ASSERT_EQ(std::string(file.getID()), model[i].id) << i;
            if (model[i].id != "LIST") {
                ASSERT_EQ(dataOf(file), model[i].data()) << i;
            }
            ASSERT_EQ(file.next(), i + 1 < model.size());
        }
    };
    for (int step = 0; step < 300; ++step) {
        // Each step picks a level. Entering always starts from first() because the LIST is kept as
        // the top's first chunk.
        bool inside = generator() % 2;
        auto& model = inside ? inner : top;
        ASSERT_TRUE(file.first());
        if (inside) {
            ASSERT_TRUE(file.enter());
        }
        std::size_t count = model.size();
        std::size_t at = count ? generator() % count : 0;
        // Data of 0 to 11 bytes, so odd and even sizes both occur.
        std::string data(generator() % 12, static_cast<char>('a' + step % 26));
        std::string id = "C" + std::to_string(100 + step % 900);
        // The list stays at the top's first place.
        bool touchesList = !inside && at == 0;
        switch (generator() % 5) {
        case 0:
            ASSERT_TRUE(file.appendBlock(id.c_str(), data.data(), static_cast<unsigned>(data.size())));
            model.push_back(leaf(id, data));
            break;
        case 1:
            // An insert goes before the selected chunk. On an empty level nothing is selected and
            // the new chunk lands at index 0.
            if (touchesList || (count && !file.select(static_cast<unsigned>(at))))
                break;
            ASSERT_TRUE(file.insertBlock(id.c_str(), data.data(), static_cast<unsigned>(data.size())));
            model.insert(model.begin() + static_cast<long>(count ? at : 0), leaf(id, data));
            break;
        case 2:
            if (touchesList || !count)
                break;
            ASSERT_TRUE(file.select(static_cast<unsigned>(at)));
            ASSERT_TRUE(file.dropBlock());
            model.erase(model.begin() + static_cast<long>(at));
            break;
        case 3:
            if (touchesList || !count)
                break;
            ASSERT_TRUE(file.select(static_cast<unsigned>(at)));
            ASSERT_TRUE(file.resizeBlock(static_cast<unsigned>(data.size())));
            model[at].size = data.size();
            // The model keeps the old bytes and fills growth with zeros. This mirrors how a shrink
            // keeps the byte that becomes the pad and a growth turns a zero pad back into data.
            model[at].bytes.resize(data.size() + data.size() % 2, '\0');
            break;
        default: {
            if (count < 2)
                break;
            std::size_t other = generator() % count;
            // Top-level swaps never touch index 0, so the LIST stays first.
            if (!inside && (at == 0 || other == 0))
                break;
            ASSERT_TRUE(file.swapBlocks(static_cast<unsigned>(at), static_cast<unsigned>(other)));
            std::swap(model[at], model[other]);
        }
        }
        // Climbs back to the top so that both levels can be walked from there.
        if (inside) {
            ASSERT_TRUE(file.dropBack());
        }
        ASSERT_NO_FATAL_FAILURE(expectMatches(top)) << "step " << step;
        ASSERT_TRUE(file.first());
        ASSERT_TRUE(file.enter());
        ASSERT_NO_FATAL_FAILURE(expectMatches(inner)) << "step " << step;
        ASSERT_TRUE(file.dropBack());
    }
    // The expected text lists the inner leaves inside the LIST and then the top leaves after it,
    // skipping top[0], which is the LIST itself.
    std::string expected = "RIFF(LIST(";
    for (std::size_t i = 0; i < inner.size(); ++i)
        expected += (i ? "," : "") + inner[i].id + ":" + std::to_string(inner[i].size);
    expected += ")";
    for (std::size_t i = 1; i < top.size(); ++i)
        expected += "," + top[i].id + ":" + std::to_string(top[i].size);
    expected += ")";
    file.close();
    EXPECT_EQ(describe(readFile("edit.riff"), false), expected);
}
