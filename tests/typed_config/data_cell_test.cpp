/*
 * Checks CDataCell's row behaviour across template kinds: how many rows each kind shows, the text
 * of each row and of the whole cell, and how strafe, hit, fetchInput and drop change the value.
 * Keys added or dropped through an open multikey go into the template's shared definition, which
 * the tests read back through the node. Faulty templates must refuse every editing and storage
 * call, yet still report a three-byte format.
 */
#include "io/typed_config/data_cell.h"

#include "cell_fixture.h"

using namespace Config;
using namespace TypedTest;

namespace {

using DataCellTest = CellTest;

} // namespace

TEST_F(DataCellTest, RowsByKind) {
    struct Case {
        const char* text;
        unsigned rows;
        bool appendable;
        std::vector<std::string> listed; // listRow of every row
        // listFull joins the rows with newlines and leaves out the append row; a skip cell lists
        // "error".
        const char* full;
    };
    // Appendable kinds show one extra "<append new>" row after their entries, a fixed multikey
    // shows one row per key, and a selection shows only the chosen entry.
    const Case cases[] = {
        {"float", 1, false, {"0"}, "0"},
        {"multikey {1, 2, 3, open int} of float",
         4,
         true,
         {"1 -> 0", "2 -> 0", "3 -> 0", "<append new>"},
         "1 -> 0\n2 -> 0\n3 -> 0"},
        {"multikey {1, 2, 3} of bool",
         3,
         false,
         {"1 -> false", "2 -> false", "3 -> false"},
         "1 -> false\n2 -> false\n3 -> false"},
        {"multiselection from {7, 8, 9}", 2, true, {"7", "<append new>"}, "7"},
        {"selection from {(WORDS)}", 1, false, {"red"}, "red"},
        {"skip", 1, false, {""}, "error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CDataCell cell(node(c.text));
        EXPECT_EQ(cell.rowCount(), c.rows);
        EXPECT_EQ(cell.appendable, c.appendable);
        std::vector<std::string> listed;
        for (unsigned row = 0; row < cell.rowCount(); ++row)
            listed.push_back(str(cell.listRow(row)));
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(str(cell.listFull()), c.full);
    }
}

TEST_F(DataCellTest, StrafeClampsToTheFarEnd) {
    struct Case {
        unsigned start;
        char delta;
        unsigned expected;
    };
    // FIVE has indexes 0 to 4. A step past either end lands on the far end, without carrying over
    // the remainder, so 1-3 gives 4 and 3+3 gives 0.
    const Case cases[] = {{0, -1, 4}, {4, 1, 0}, {1, -3, 4}, {3, 3, 0}, {2, 1, 3}};
    for (const Case& c : cases) {
        CDataCell selection(node("selection from {(FIVE)}"));
        selection.selected = c.start;
        EXPECT_TRUE(selection.strafe(c.delta, 0));
        EXPECT_EQ(selection.selected, c.expected) << c.start << " " << int(c.delta);

        CDataCell multi(node("multiselection from {(FIVE)}"));
        multi.values->setAsString(CString(int(c.start)), 0);
        EXPECT_TRUE(multi.strafe(c.delta, 0));
        EXPECT_EQ(unsigned(multi.values->getInt(0, -1)), c.expected);
        // Row 1 is the append row. Strafe refuses it and does not add a row.
        EXPECT_FALSE(multi.strafe(1, 1)); // the append row
        EXPECT_EQ(multi.rowCount(), 2u);
    }

    // No choices to step to.
    CDataCell empty(node("selection from {(EMPTY)}"));
    // With no choices, strafe fails and leaves the selection at 0 with an empty listing.
    EXPECT_FALSE(empty.strafe(-1, 0));
    EXPECT_EQ(empty.selected, 0u);
    EXPECT_EQ(str(empty.list()), "");

    CDataCell flag(node("bool"));
    // A bool steps from false to true; an int has nothing to step through.
    EXPECT_TRUE(flag.strafe(1, 0));
    EXPECT_EQ(str(flag.list()), "true");
    CDataCell number(node("int"));
    EXPECT_FALSE(number.strafe(1, 0));
}

TEST_F(DataCellTest, EditingRows) {
    CDataCell flag(node("bool"));
    EXPECT_TRUE(flag.hit(0));
    EXPECT_EQ(str(flag.list()), "true");
    CDataCell number(node("int"));
    // Hit only acts on bools and append rows, so a plain int refuses it.
    EXPECT_FALSE(number.hit(0));
    EXPECT_TRUE(number.fetchInput("12", 0));
    EXPECT_EQ(str(number.list()), "12");
    // Text that cannot be parsed is refused and the old value is kept.
    EXPECT_FALSE(number.fetchInput("abc", 0));
    EXPECT_EQ(str(number.list()), "12");
    EXPECT_FALSE(number.drop());

    // Keys added through the append row go into the shared definition.
    CDataNode* openStrings = node("multikey {\"a\", open string} of int");
    CDataCell keyed(openStrings);
    // Hitting the append row, row 1, adds an empty-string key with value 0 to both the definition
    // and the cell's rows.
    EXPECT_TRUE(keyed.hit(1));
    EXPECT_EQ(keyed.rowCount(), 3u);
    EXPECT_EQ(str(keyed.listFull()), "a -> 0\n -> 0");
    EXPECT_EQ(openStrings->definition->count(), 2u);
    EXPECT_TRUE(keyed.fetchInput("5", 0));
    EXPECT_EQ(str(keyed.listRow(0)), "a -> 5");
    // Drop removes one key from the shared definition, leaving key a and the append row.
    EXPECT_TRUE(keyed.drop());
    EXPECT_EQ(openStrings->definition->count(), 1u);
    EXPECT_EQ(keyed.rowCount(), 2u);

    CDataCell intKeys(node("multikey {1, open int} of float"));
    // fetchInput on the append row, row 1, parses the text as a new key with value 0.
    EXPECT_TRUE(intKeys.fetchInput("7", 1));
    EXPECT_EQ(str(intKeys.listFull()), "1 -> 0\n7 -> 0");
    // "x" is not an int, so no key is added and the rows stay at two keys plus the append row.
    EXPECT_FALSE(intKeys.fetchInput("x", 2));
    EXPECT_EQ(intKeys.rowCount(), 3u);
    EXPECT_FALSE(intKeys.fetchInput("1.5", 9)); // no such value

    CDataCell chosen(node("multiselection from {7, 8, 9}"));
    // Hitting the append row adds a second entry, giving two entries plus the append row.
    EXPECT_TRUE(chosen.hit(1));
    EXPECT_EQ(chosen.rowCount(), 3u);
    EXPECT_TRUE(chosen.drop());
    EXPECT_TRUE(chosen.drop());
    // After two drops only the append row is left.
    EXPECT_EQ(chosen.rowCount(), 1u);
    EXPECT_TRUE(chosen.drop()); // nothing left to take out
    // Row 0 is now the append row, which fetchInput refuses for a multiselection.
    EXPECT_FALSE(chosen.fetchInput("1", 0));
}

TEST_F(DataCellTest, FormatIsAlwaysThreeCodes) {
    struct Case {
        const char* text;
        std::string codes;
    };
    const Case cases[] = {
        {"float", bytes({1, 2, 2})},
        {"multiselection from {7}", bytes({2, 5, 1})},
        {"multikey {1, open int} of bool", bytes({2, 3, 4})},
        {"real", bytes({1, 2, FormatTypeUndefined})},
        {"selection from {(EMPTY)}", bytes({1, 4, FormatTypeUndefined})},
    };
    for (const Case& c : cases) {
        CDataCell cell(node(c.text));
        // Every kind gives exactly three format bytes, compared here as raw bytes.
        EXPECT_EQ(str(cell.format()), c.codes) << c.text;
    }
    CDataCell a(node("real"));
    CDataCell b(node("int"));
    // getFormatDescription reads concatenated three-byte codes and gives one comma-separated
    // description per cell.
    EXPECT_EQ(str(getFormatDescription(a.format() + b.format())), "(undef),(int)");
}

TEST_F(DataCellTest, ActiveEntriesOfAStringDefinition) {
    // Of the two entries only "__y" counts as active. popActive returns it without the "__" and
    // removes it from the definition.
    feed(root, {"[DEFINITIONS]", "(MARKED) = {\"x\", \"__y\"}"});
    CDataCell cell(node("selection from {(MARKED)}"));
    EXPECT_EQ(cell.activeCount(), 1u);
    CString out = "unchanged";
    EXPECT_TRUE(cell.popActive(&out));
    EXPECT_EQ(str(out), "y");
    EXPECT_EQ(cell.dataNode->definition->count(), 1u);
    EXPECT_FALSE(cell.popActive(&out));
    // When nothing is left to pop, popActive fails and leaves the output text as it was.
    EXPECT_EQ(str(out), "y");
}

TEST_F(DataCellTest, FaultyTemplatesHoldNothing) {
    for (const char* text :
         {"multikey {1} of real", "multikey {1} for int", "selection {1}", "multiselection from 1"}) {
        SCOPED_TRACE(text);
        CDataNode* faulty = node(text);
        ASSERT_TRUE(faulty->isFaulty());
        CDataCell cell(faulty);
        EXPECT_EQ(cell.rowCount(), 1u);
        EXPECT_EQ(cell.activeCount(), 0u);
        EXPECT_FALSE(cell.strafe(1, 0));
        EXPECT_FALSE(cell.hit(0));
        EXPECT_FALSE(cell.fetchInput("1", 0));
        EXPECT_FALSE(cell.drop());
        EXPECT_EQ(str(cell.list()), "");
        EXPECT_EQ(str(cell.listRow(0)), "");
        EXPECT_EQ(str(cell.listFull()), "error");
        // Even a faulty cell reports a three-byte format.
        EXPECT_EQ(cell.format().Length(), 3u);
        File f = fileWith(bytes({1, 0, 0, 0, 1, 0, 0, 0}));
        EXPECT_FALSE(cell.load(f.get()));
        EXPECT_FALSE(cell.append(f.get()));
        EXPECT_FALSE(cell.save(f.get()));
        // Save writes nothing, so the file still holds only its eight bytes.
        EXPECT_EQ(contents(f.get()).size(), 8u);
    }
}
