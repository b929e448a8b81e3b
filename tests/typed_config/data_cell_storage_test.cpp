/*
 * Checks how CDataCell writes its value as a binary record, reads it back with load and append,
 * and finds records through an address table. Each test builds a template with the fixture's node,
 * fills a cell through its editing operations and compares the bytes in a temporary File with the
 * expected record. Round trips compare listFull of the saved and reloaded cells, and also the
 * listing of the shared definition before and after, because loading an open multikey can replace
 * its keys. Damaged or unmatched records must make load fail while the cell keeps its listing, and
 * warnings are checked through the captured texts.
 */
#include "io/typed_config/data_cell.h"

#include "cell_fixture.h"

using namespace Config;
using namespace TypedTest;

namespace {

using DataCellStorageTest = CellTest;

// Texts of a group, for comparing definitions before and after.
std::string listOf(CGroupNode* group) {
    // A null group gives an empty text, so templates with no definition, such as int, string and
    // skip, still compare equal before and after.
    return group ? std::string(group->list("").c_str()) : "";
}

// A cell with its values set through the editing operations, and the
// record it must write.
struct RecordCase {
    // Template text passed to node to build the cell's shape.
    const char* text;
    // Sets values through fetchInput, hit and strafe, so the record reflects edits and not only
    // the defaults.
    void (*fill)(CDataCell&);
    // Exact bytes save must write from the current position; it is empty for skip, whose save
    // succeeds but writes nothing.
    std::string record;
};

// Counts and ints are four little-endian bytes, and a string is its four-byte length followed by
// the characters. For example, the string "hi" gives 2, 0, 0, 0, 'h', 'i'.
const RecordCase recordCases[] = {
    {"int", [](CDataCell& c) { c.fetchInput("5", 0); }, bytes({5, 0, 0, 0})},
    {"string", [](CDataCell& c) { c.fetchInput("hi", 0); }, bytes({2, 0, 0, 0, 'h', 'i'})},
    {"multikey {7, 8, 9} of int",
     [](CDataCell& c) {
         c.fetchInput("1", 0);
         c.fetchInput("2", 1);
         c.fetchInput("3", 2);
     },
     bytes({3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0})},
    {"multikey {open int} of bool",
     [](CDataCell& c) {
         // The open multikey record is the count 2, then both keys, then one byte per bool.
         // Hitting row 0 makes the flags 1 and 0.
         c.fetchInput("10", 0);
         c.fetchInput("20", 1);
         c.hit(0);
     },
     bytes({2, 0, 0, 0, 10, 0, 0, 0, 20, 0, 0, 0, 1, 0})},
    {"multiselection from {7, 8, 9}",
     [](CDataCell& c) {
         // Stepping back from the default first choice 7 lands on the far end, 9. Hitting the
         // append row then adds an entry that starts at 7, so the record is count 2, then 9, then
         // 7.
         c.strafe(-1, 0);
         c.hit(1);
     },
     bytes({2, 0, 0, 0, 9, 0, 0, 0, 7, 0, 0, 0})},
    {"selection from {0.5, 1.5}", [](CDataCell& c) { c.strafe(1, 0); }, bytes({0, 0, 0xC0, 0x3F})},
    {"selection from {(WORDS)}", [](CDataCell& c) { c.strafe(1, 0); },
     bytes({5, 0, 0, 0, 'g', 'r', 'e', 'e', 'n'})},
    {"multiselection from {(WORDS)}", [](CDataCell& c) { c.strafe(1, 0); },
     bytes({1, 0, 0, 0, 5, 0, 0, 0, 'g', 'r', 'e', 'e', 'n'})},
    {"skip", [](CDataCell&) {}, ""},
};

} // namespace

TEST_F(DataCellStorageTest, RecordsAndRoundTrips) {
    for (const RecordCase& c : recordCases) {
        SCOPED_TRACE(c.text);
        CDataNode* shape = node(c.text);
        CDataCell cell(shape);
        c.fill(cell);
        const std::string written = str(cell.listFull());
        const std::string definition = listOf(shape->definition);

        // The two leading bytes make the record start mid-file. This shows that save stores its
        // start in address and that load reads from the current position.
        File f = fileWith("xy");
        std::fseek(f.get(), 2, SEEK_SET);
        EXPECT_TRUE(cell.save(f.get()));
        EXPECT_EQ(cell.address, 2);
        EXPECT_EQ(contents(f.get()).substr(2), c.record);

        CDataCell fresh(shape);
        std::fseek(f.get(), 2, SEEK_SET);
        EXPECT_TRUE(fresh.load(f.get()));
        // Load must stop exactly at the end of the record, so that a following record would be
        // read from the right place.
        EXPECT_EQ(std::ftell(f.get()), long(2 + c.record.size()));
        EXPECT_EQ(str(fresh.listFull()), written);
        // Even for the open multikey the definition listing must be unchanged, because the loaded
        // keys are the ones that were written.
        EXPECT_EQ(listOf(shape->definition), definition);
    }
    // No case may raise a warning, including the loads of the selections.
    EXPECT_TRUE(capturedTexts().empty());
}

TEST_F(DataCellStorageTest, DamagedRecordsFailAndKeepTheCell) {
    for (const RecordCase& c : recordCases) {
        SCOPED_TRACE(c.text);
        CDataNode* shape = node(c.text);
        // Every cut short record, and counts far beyond the data.
        std::vector<std::string> damaged;
        // These are all strict prefixes, from empty to one byte short. The skip record is empty,
        // so it gets no prefixes.
        for (std::size_t n = 0; n < c.record.size(); ++n)
            damaged.push_back(c.record.substr(0, n));
        // Only the four-byte count is replaced while the entries stay, so the data is well formed
        // apart from a count that is far larger than what follows.
        if (shape->kind == FieldMultikey || shape->kind == FieldMultiselection) {
            damaged.push_back(bytes({0xFF, 0xFF, 0xFF, 0xFF}) + c.record.substr(4));
            damaged.push_back(bytes({0x00, 0x00, 0x01, 0x00}) + c.record.substr(4));
        }
        // One filled cell is reused for every damaged input, so each failed load must leave it
        // exactly as it was filled.
        CDataCell cell(shape);
        c.fill(cell);
        const std::string before = str(cell.listFull());
        const std::string definition = listOf(shape->definition);
        for (const std::string& data : damaged) {
            File f = fileWith(data);
            EXPECT_FALSE(cell.load(f.get())) << data.size();
            EXPECT_EQ(str(cell.listFull()), before);
            EXPECT_EQ(listOf(shape->definition), definition);
        }
    }
}

TEST_F(DataCellStorageTest, AppendableMultikeyReplacesTheKeys) {
    CDataNode* shape = node("multikey {1, 2, 3, 4, 5, open int} of bool");
    CDataCell cell(shape);
    // The record holds keys 10 and 20 with flag bytes 1 and 0. Load replaces the definition's six
    // entries, five keys plus the open slot, with just these two keys.
    File f = fileWith(bytes({2, 0, 0, 0, 10, 0, 0, 0, 20, 0, 0, 0, 1, 0}));
    ASSERT_TRUE(cell.load(f.get()));
    EXPECT_EQ(str(cell.listFull()), "10 -> true\n20 -> false");
    EXPECT_EQ(shape->definition->count(), 2u);
}

// Records of many entries: the cell's listing holds one line per entry,
// "key -> value" or the chosen value, and the definition's listing one line
// per key under its count, by these rules.
TEST_F(DataCellStorageTest, LongRecordsListOneLinePerEntry) {
    const unsigned count = 100000;
    // Encodes four little-endian bytes, the layout of every count and int in these records.
    auto u32 = [](unsigned v) {
        return bytes({int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF), int(v >> 24)});
    };
    // The keyed record is the count followed by all keys. Flags are collected apart and appended
    // after every key, because the values come after the keys.
    std::string keyed = u32(count), flags, full, keys = "(" + std::to_string(count) + ") [int]";
    std::string chosen = u32(count), chosenFull;
    for (unsigned i = 0; i < count; ++i) {
        // Keys step by 7 from 1 (1, 8, 15, ...), so all are distinct. Entries 0, 3, 6 and so on
        // are true.
        const unsigned key = i * 7 + 1;
        keyed += u32(key);
        flags += char(i % 3 == 0);
        full += (i ? "\n" : "") + std::to_string(key) + (i % 3 == 0 ? " -> true" : " -> false");
        keys += "\n " + std::to_string(key);
        // Choices cycle through 7, 8 and 9, all inside the multiselection's definition.
        chosen += u32(7 + i % 3);
        chosenFull += (i ? "\n" : "") + std::to_string(7 + i % 3);
    }
    CDataNode* shape = node("multikey {open int} of bool");
    CDataCell cell(shape);
    File f = fileWith(keyed + flags);
    ASSERT_TRUE(cell.load(f.get()));
    EXPECT_EQ(str(cell.listFull()), full);
    // The definition lists "(count) [int]", then each key indented by one space, then a final "
    // (...)" line.
    EXPECT_EQ(str(shape->definition->list("")), keys + "\n (...)");

    CDataCell multi(node("multiselection from {7, 8, 9}"));
    File g = fileWith(chosen);
    ASSERT_TRUE(multi.load(g.get()));
    EXPECT_EQ(str(multi.listFull()), chosenFull);
}

TEST_F(DataCellStorageTest, SurplusValuesOfAFixedMultikeyAreSkipped) {
    CDataCell cell(node("multikey {7, 8, 9} of int"));
    // The count 5 meets three fixed keys. The first three values fill keys 7, 8 and 9, the last
    // two are read and skipped, and 'E' is the byte after the record.
    File f = fileWith(bytes({5, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 'E'}));
    ASSERT_TRUE(cell.load(f.get()));
    EXPECT_EQ(str(cell.listFull()), "7 -> 1\n8 -> 2\n9 -> 3");
    EXPECT_EQ(std::fgetc(f.get()), 'E'); // the next record starts in the right place

    // Fewer values than keys: the rest keep theirs.
    File shorter = fileWith(bytes({1, 0, 0, 0, 9, 0, 0, 0}));
    // The count 1 sets only key 7. Keys 8 and 9 keep 2 and 3 from the previous load, so load does
    // not reset the cell first.
    ASSERT_TRUE(cell.load(shorter.get()));
    EXPECT_EQ(str(cell.listFull()), "7 -> 9\n8 -> 2\n9 -> 3");
}

TEST_F(DataCellStorageTest, ChoicesThatMatchNothing) {
    CDataNode* floats = node("selection from {0.5, 1.5}");
    CDataCell selection(floats);
    // Entry 1 is preselected so that a failed load can be seen to keep it.
    selection.selected = 1;
    // This float is not among the choices. Load fails, emits exactly one warning, and adds nothing
    // to the definition.
    File f = fileWith(bytes({0, 0, 0x20, 0x40}));
    EXPECT_FALSE(selection.load(f.get()));
    EXPECT_EQ(selection.selected, 1u); // not silently entry 0
    EXPECT_EQ(capturedTexts(), std::vector<std::string>{"warning: unable to find object of type float"});
    EXPECT_EQ(floats->definition->count(), 2u);

    CDataCell multi(node("multiselection from {7, 8, 9}"));
    // The count is 2, with values 9 and 6. Because 6 is no choice, load fails, and the cell still
    // lists only its default 7, so the 9 read before it is not kept either.
    File g = fileWith(bytes({2, 0, 0, 0, 9, 0, 0, 0, 6, 0, 0, 0}));
    EXPECT_FALSE(multi.load(g.get()));
    EXPECT_EQ(str(multi.listFull()), "7");

    CDataNode* words = node("selection from {(WORDS)}");
    CDataCell named(words);
    File h = fileWith(bytes({4, 0, 0, 0, 'b', 'l', 'u', 'e'}));
    // For a string selection an unknown choice throws instead of warning. The selection stays at
    // entry 0.
    EXPECT_EQ(thrownMessage([&] { named.load(h.get()); }), "unable to find string \"blue\"");
    EXPECT_EQ(named.selected, 0u);
}

TEST_F(DataCellStorageTest, ChoicesOutsideTheDefinitionAreNotSaved) {
    CDataCell selection(node("selection from {1, 2}"));
    // Index 2 is one past the two entries.
    selection.selected = 2;
    CDataCell multi(node("multiselection from {1, 2}"));
    // The value 5 is not among the choices 1 and 2.
    multi.values->setAsString("5", 0);
    CDataCell emptySelection(node("selection from {(EMPTY)}"));
    File f = fileWith("");
    EXPECT_FALSE(selection.save(f.get()));
    EXPECT_FALSE(multi.save(f.get()));
    EXPECT_FALSE(emptySelection.save(f.get()));
    // Every refused save writes nothing, not even a count.
    EXPECT_EQ(contents(f.get()), "");
}

TEST_F(DataCellStorageTest, AppendReadsIntoTheDefinition) {
    CDataNode* words = node("selection from {(WORDS)}");
    CDataCell cell(words);
    // The three records are an empty string, the quoted text "ab" and a lone quote. Each append
    // adds one definition entry: the read text with its quotes taken off, then "//", then the
    // given text.
    File f = fileWith(bytes({0, 0, 0, 0, 4, 0, 0, 0, '"', 'a', 'b', '"', 1, 0, 0, 0, '"'}));
    ASSERT_TRUE(cell.append(f.get(), "42"));
    ASSERT_TRUE(cell.append(f.get(), "7"));
    ASSERT_TRUE(cell.append(f.get(), "9"));
    EXPECT_EQ(listOf(words->definition), "(5) [string]\n red\n green\n //42\n ab//7\n //9");
    // Such an entry is found again by the part behind "//".
    File g = fileWith(bytes({4, 0, 0, 0, '/', '/', '4', '2'}));
    ASSERT_TRUE(cell.load(g.get()));
    // "//42" matches entry 2, the first entry appended after red and green.
    EXPECT_EQ(cell.selected, 2u);

    CDataNode* ints = node("selection from {1}");
    CDataCell numbers(ints);
    File h = fileWith(bytes({3, 0, 0, 0}));
    ASSERT_TRUE(numbers.append(h.get(), "42"));
    // For int choices the new entry is the value read, 3; the given text does not appear in it.
    EXPECT_EQ(str(ints->definition->getAsString(1)), "3");
    // The only int has been consumed, so a second append reaches end of file and fails.
    EXPECT_FALSE(numbers.append(h.get())); // at the end

    CDataCell simple(node("int"));
    // A simple template has no definition to append to.
    EXPECT_FALSE(simple.append(h.get()));

    // A definition without a data type has no binary form to read.
    for (const char* text : {"selection from { }", "multikey { } of int"}) {
        SCOPED_TRACE(text);
        CDataNode* untyped = node(text);
        CDataCell cell(untyped);
        File g = fileWith(bytes({1, 0, 0, 0}));
        EXPECT_FALSE(cell.append(g.get()));
        EXPECT_FALSE(cell.append(g.get(), "x"));
        EXPECT_EQ(untyped->definition->count(), 0u);
    }
}

TEST_F(DataCellStorageTest, AddressTable) {
    // Three records, then their addresses, entry 2 first and entry 0 last.
    CDataNode* shape = node("int");
    CDataCell cells[3] = {CDataCell(shape), CDataCell(shape), CDataCell(shape)};
    File f = fileWith("");
    for (int i = 0; i < 3; ++i) {
        // The records go back to back, so their saves store the addresses 0, 4 and 8.
        cells[i].fetchInput(CString(100 + i), 0);
        ASSERT_TRUE(cells[i].save(f.get()));
    }
    // The table is written in reverse, so entry 0's address is the last four bytes. The loads
    // below require seekPos to read entry n from the n-th four-byte slot counted back from the end
    // of the file.
    for (int i = 2; i >= 0; --i) {
        const std::uint32_t address = std::uint32_t(cells[i].address);
        std::fwrite(&address, 4, 1, f.get());
    }
    for (unsigned n : {1u, 0u, 2u}) {
        CDataCell loaded(shape);
        ASSERT_TRUE(seekPos(n, f.get()));
        ASSERT_TRUE(loaded.load(f.get()));
        EXPECT_EQ(str(loaded.list()), std::to_string(100 + n));
    }
    // The offset form moves on from the record.
    ASSERT_TRUE(seekPos(1, f.get(), 4));
    EXPECT_EQ(std::ftell(f.get()), 8);

    // Table entries and addresses outside the file.
    EXPECT_FALSE(seekPos(6, f.get()));
    EXPECT_FALSE(seekPos(0x40000000u, f.get()));
    File bad = fileWith(bytes({0, 0, 0, 0, 0x10, 0, 0, 0}));
    // The last slot holds 16, but the file has only 8 bytes.
    EXPECT_FALSE(seekPos(0, bad.get()));
    // Address 16 points just past the 16 filler bytes, at the table itself, and is accepted.
    File good = fileWith(std::string(16, 'x') + bytes({0x10, 0, 0, 0}));
    ASSERT_TRUE(seekPos(0, good.get()));
    EXPECT_EQ(std::ftell(good.get()), 16);
    File empty = fileWith("");
    EXPECT_FALSE(seekPos(0, empty.get()));
}
