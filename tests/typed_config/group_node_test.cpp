/*
 * Checks a typed list node whose entries share one element type. Each test builds its group with
 * `groupOf`, which fills it through `addAsString`, owns it through `unique_ptr`, and reads it back
 * as text with `textsOf`. The tests cover reads across types, wrong-type appends that throw, parse
 * failures, the stack of active entries, the backwards search `indexSeekLast` and binary save and
 * load. Captured platform messages are cleared before every test, so warnings can be counted.
 */
#include "io/typed_config/group_node.h"

#include "typed_support.h"

#include <gtest/gtest.h>

using namespace Config;
using namespace TypedTest;

namespace {

// Builds a heap group named g of the given type; a text that fails to parse is reported, but the
// group is still returned, and the caller owns it.
CGroupNode* groupOf(eDataType type, std::initializer_list<const char*> texts) {
    CGroupNode* group = new CGroupNode("g", 0, type);
    for (const char* text : texts)
        EXPECT_TRUE(group->addAsString(text)) << text;
    return group;
}

std::vector<std::string> textsOf(const CGroupNode& group) {
    std::vector<std::string> texts;
    // Relies on `count` and `getAsString` agreeing on the index range 0 to count - 1.
    for (unsigned i = 0; i < group.count(); ++i)
        texts.push_back(group.getAsString(i).c_str());
    return texts;
}

class GroupNodeTest : public testing::Test {
protected:
    // Message capture is shared by all tests; clearing it here keeps warnings from earlier tests
    // out of `capturedTexts`.
    void SetUp() override { Platform::clearCapturedMessages(); }
};

} // namespace

TEST_F(GroupNodeTest, ReadsAcrossTypes) {
    std::unique_ptr<CGroupNode> floats(groupOf(DataFloat, {"-2.75", "0.5"}));
    // -2.75 read as int gives -2, so the conversion truncates toward zero rather than flooring;
    // 0.5 read as bool is false.
    EXPECT_EQ(floats->getInt(0, 7), -2);
    EXPECT_FALSE(floats->getBool(1, true));
    std::unique_ptr<CGroupNode> bools(groupOf(DataBool, {"true"}));
    EXPECT_EQ(bools->getFloat(0, 3.0f), 1.0f);
    EXPECT_EQ(bools->getInt(0, 7), 1);
    std::unique_ptr<CGroupNode> ints(groupOf(DataInt, {"1", "0", "3"}));
    // Index 5 lies past the three entries, so the default 7 comes back.
    EXPECT_EQ(ints->getInt(5, 7), 7);
    EXPECT_FALSE(ints->getBool(1, true));
    EXPECT_EQ(ints->getFloat(2, 0.0f), 3.0f);
    std::unique_ptr<CGroupNode> strings(groupOf(DataString, {"12"}));
    // A string group does not convert to int even when its text is numeric, so the default 7 is
    // returned.
    EXPECT_EQ(strings->getInt(0, 7), 7);
    EXPECT_EQ(strings->getString(9).Length(), 0u);
    // `setAsString` at an index past the end fails instead of growing the group.
    EXPECT_FALSE(strings->setAsString("x", 3));
}

TEST_F(GroupNodeTest, TypedAppendsRefuseOtherTypes) {
    std::unique_ptr<CGroupNode> floats(groupOf(DataFloat, {}));
    std::unique_ptr<CGroupNode> ints(groupOf(DataInt, {}));
    std::unique_ptr<CGroupNode> undefined(groupOf(DataUndefined, {}));
    EXPECT_EQ(thrownMessage([&] { floats->addInt(3); }), "trying to append int to float-group");
    EXPECT_EQ(thrownMessage([&] { ints->addString("x"); }), "trying to append string to int-group");
    EXPECT_EQ(thrownMessage([&] { undefined->addBool(true); }), "trying to append bool to undef-group");
    EXPECT_EQ(thrownMessage([&] { ints->addFloat(1.0f); }), "trying to append float to int-group");
    // Each refused append throws before touching its group, so all three groups stay empty.
    EXPECT_EQ(floats->count() + ints->count() + undefined->count(), 0u);
}

TEST_F(GroupNodeTest, AddAsStringKeepsTheGroupOnFailure) {
    std::unique_ptr<CGroupNode> ints(groupOf(DataInt, {}));
    // Trailing garbage rejects the whole text and leaves the count at zero, while the hex form
    // 0x10 is accepted and read as 16.
    EXPECT_FALSE(ints->addAsString("12abc"));
    EXPECT_EQ(ints->count(), 0u);
    EXPECT_TRUE(ints->addAsString("0x10"));
    EXPECT_EQ(ints->getInt(0, 0), 16);
    std::unique_ptr<CGroupNode> undefined(groupOf(DataUndefined, {}));
    // An undefined group refuses even a plain number.
    EXPECT_FALSE(undefined->addAsString("1"));
}

TEST_F(GroupNodeTest, ActiveEntriesComeOffTheEnd) {
    // Entries that start with two underscores count as active. `popActive` takes them from the end
    // and returns them without the prefix. It returns an empty string once the last entry is
    // inactive, and that entry stays in the group.
    std::unique_ptr<CGroupNode> group(groupOf(DataString, {"a", "__b", "__c"}));
    EXPECT_EQ(group->activeCount(), 2u);
    EXPECT_TRUE(group->isActive(1));
    EXPECT_FALSE(group->isActive(0));
    EXPECT_EQ(std::string(group->popActive().c_str()), "c");
    EXPECT_EQ(std::string(group->popActive().c_str()), "b");
    EXPECT_EQ(group->popActive().Length(), 0u);
    EXPECT_EQ(textsOf(*group), std::vector<std::string>{"a"});

    std::unique_ptr<CGroupNode> empty(groupOf(DataString, {}));
    EXPECT_EQ(empty->popActive().Length(), 0u);
    std::unique_ptr<CGroupNode> ints(groupOf(DataInt, {"1"}));
    // An int group reports no active entries, even for its first entry.
    EXPECT_EQ(ints->activeCount(), 0u);
    EXPECT_FALSE(ints->isActive(0));
}

TEST_F(GroupNodeTest, IndexSeekLastOnNumbers) {
    struct Case {
        std::initializer_list<const char*> texts;
        unsigned expected;
    };
    // `indexSeekLast` drops the last entry and returns the index of an earlier equal one: {5, 9,
    // 5} finds 0, {5, 9, 9} finds 1, {5, 9, 7} finds none and warns.
    const Case cases[] = {
        {{"5", "9", "5"}, 0},
        {{"5", "9", "9"}, 1},
        {{"5", "9", "7"}, CGroupNode::NotFound},
        {{"5"}, CGroupNode::NotFound},
    };
    for (const Case& c : cases) {
        Platform::clearCapturedMessages();
        std::unique_ptr<CGroupNode> group(groupOf(DataInt, c.texts));
        const unsigned before = group->count();
        EXPECT_EQ(group->indexSeekLast(), c.expected);
        // The last entry is removed whether or not a match was found.
        EXPECT_EQ(group->count(), before - 1);
        const bool warned = !capturedTexts().empty();
        EXPECT_EQ(warned, c.expected == CGroupNode::NotFound);
        if (warned) {
            EXPECT_EQ(capturedTexts()[0], "warning: unable to find object of type int");
        }
    }
    std::unique_ptr<CGroupNode> empty(groupOf(DataInt, {}));
    EXPECT_EQ(empty->indexSeekLast(), CGroupNode::NotFound);
}

TEST_F(GroupNodeTest, IndexSeekLastOnStringsTriesThreeCuts) {
    // A last text with nothing before // is matched by what follows it, so "//2" finds "green//2"
    // at index 1, and the searched entry is removed.
    std::unique_ptr<CGroupNode> behind(groupOf(DataString, {"red", "green//2", "//2"}));
    EXPECT_EQ(behind->indexSeekLast(), 1u);
    EXPECT_EQ(textsOf(*behind), (std::vector<std::string>{"red", "green//2"}));

    // Here the part before // decides: "green//7" finds "green//2" although the parts after //
    // differ.
    std::unique_ptr<CGroupNode> before(groupOf(DataString, {"red", "green//2", "green//7"}));
    EXPECT_EQ(before->indexSeekLast(), 1u);

    std::unique_ptr<CGroupNode> missing(groupOf(DataString, {"red", "blue//x"}));
    // A failed string search throws, naming the part before //, and unlike the numeric case it
    // leaves the last entry in place.
    EXPECT_EQ(thrownMessage([&] { missing->indexSeekLast(); }), "unable to find string \"blue\"");
    EXPECT_EQ(textsOf(*missing), (std::vector<std::string>{"red", "blue//x"}));
}

TEST_F(GroupNodeTest, BinaryTransfersByEntry) {
    std::unique_ptr<CGroupNode> ints(groupOf(DataInt, {"1", "258"}));
    File f = fileWith("");
    ints->save(1, f.get());
    // Only entry 1 is written: 258 = 0x102 becomes the four little-endian bytes 2, 1, 0, 0.
    EXPECT_EQ(contents(f.get()), bytes({2, 1, 0, 0}));
    std::rewind(f.get());
    // `loadUpdate` overwrites entry 0 from the stream, while `load` appends a new entry, making
    // three.
    ASSERT_TRUE(ints->loadUpdate(0, f.get()));
    EXPECT_EQ(ints->getInt(0, 0), 258);
    std::rewind(f.get());
    ASSERT_TRUE(ints->load(f.get()));
    EXPECT_EQ(ints->count(), 3u);
    EXPECT_FALSE(ints->load(f.get())); // at the end: nothing appended
    EXPECT_EQ(ints->count(), 3u);
    // Updating index 7, beyond the three entries, fails.
    EXPECT_FALSE(ints->loadUpdate(7, f.get()));
}
