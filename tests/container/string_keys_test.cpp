// The containers with text keys and text elements.
#include "container/hashtable.h"
#include "container/linked_list.h"
#include "container/sort.h"

#include "support/counted.h"
#include "support/memory_stream.h"

#include "string/str_class.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Pins the hash of a CString to fixed values, with the empty CString hashing to 0, and requires
// each text in the loop, including bytes above 0x7F, to hash the same as a CString and as a raw
// char pointer, so either key form can be used to look up the same entry.
TEST(StringHash, MatchesTextHash) {
    EXPECT_EQ(CStdHash::hash(CString("abc")), 0xED131F5Bu);
    EXPECT_EQ(CStdHash::hash(CString("\xE9")), 0x409848FFu);
    EXPECT_EQ(CStdHash::hash(CString()), 0u);
    const char* texts[] = {"", "a", "config", "Config", "\x80\xFF mixed"};
    for (const char* text : texts)
        EXPECT_EQ(CStdHash::hash(CString(text)), CStdHash::hash(text)) << text;
}

// Mixes CString and pointer keys in set, query, isset and unset: "Name" and "name" are separate
// entries. A find with a hash computed from a pointer must reach the entry stored under the
// CString key and report created as false, because that key already exists.
TEST(StringHashTable, KeysAreCaseSensitiveAndFoundByPointer) {
    CHashTable<int> table;
    table.set(CString("Name"), 1);
    table.set("name", 2);
    EXPECT_EQ(table.count, 2u);
    int out = 0;
    EXPECT_TRUE(table.query("Name", out));
    EXPECT_EQ(out, 1);
    EXPECT_TRUE(table.query(CString("name"), out));
    EXPECT_EQ(out, 2);
    EXPECT_FALSE(table.isset("NAME"));
    const char* pointer = "Name";
    bool created = true;
    auto* carrier = table.find(CStdHash::hash(pointer), pointer, true, &created);
    EXPECT_FALSE(created);
    EXPECT_EQ(carrier->value, 1);
    EXPECT_EQ(carrier->key, CString("Name"));
    table.unset("name");
    EXPECT_FALSE(table.isset(CString("name")));
    EXPECT_TRUE(table.isset("Name"));
}

// Random text keys against std::unordered_map.
TEST(StringHashTable, MatchesReferenceModel) {
    // A fixed seed keeps the run, and any failing step, repeatable.
    std::mt19937 random(77);
    CHashTable<int> table;
    std::unordered_map<std::string, int> model;
    for (int step = 0; step < 20000; ++step) {
        // Phases alternate every 4000 steps. Filling phases draw keys from 1500 names and set on
        // 60% of actions; draining phases draw from 200 names, set on 20% and unset on 60%, so
        // unsets often hit keys that exist.
        const bool filling = (step / 4000) % 2 == 0;
        const std::string key = "key" + std::to_string(random() % (filling ? 1500 : 200));
        const unsigned action = random() % 10;
        if (action < (filling ? 6u : 2u)) {
            const int value = int(random() % 100000);
            table.set(key.c_str(), value);
            model[key] = value;
        } else if (action < 8) {
            // Unset takes a CString while set takes a pointer, so both key forms meet on the same
            // entries.
            table.unset(CString(key.c_str()));
            model.erase(key);
        } else {
            int out = -1;
            const auto it = model.find(key);
            // query must report presence exactly as the model does; out is compared only when the
            // key is present.
            ASSERT_EQ(table.query(key.c_str(), out), it != model.end());
            if (it != model.end()) {
                ASSERT_EQ(out, it->second);
            }
        }
        ASSERT_EQ(table.count, model.size());
    }
    // Walks the raw carrier slots after the run: each occupied one must hold its own key's hash
    // and the model's value, and the number occupied must equal the model size, so no stale or
    // duplicate carriers remain.
    unsigned occupied = 0;
    for (unsigned i = 0; i < table.carriers.length(); ++i) {
        const auto& carrier = table.carriers[i];
        if (!carrier.occupied)
            continue;
        ++occupied;
        EXPECT_EQ(carrier.hash, CStdHash::hash(carrier.key));
        EXPECT_EQ(model.at(std::string(carrier.key.c_str())), carrier.value);
    }
    EXPECT_EQ(occupied, model.size());
}

// CHashContainer owns its values: clear must delete all 30 Counted objects, and the one set
// afterwards must be deleted when the table goes out of scope.
TEST(StringHashContainer, DeletesItsValues) {
    Counted::reset();
    {
        CHashContainer<Counted> table;
        for (int i = 0; i < 30; ++i)
            table.set(CString(i), new Counted(i));
        table.clear();
        EXPECT_EQ(Counted::alive(), 0);
        table.set("x", new Counted(1));
    }
    EXPECT_EQ(Counted::alive(), 0);
}

// The list keeps definition order, b, c, A once "a" is unset, while lookups stay case sensitive;
// define gives back the element it created so its value can be set directly.
TEST(StringMappedList, OrderAndKeys) {
    Counted::reset();
    {
        CStringMappedList<Counted> list;
        list.define("b").value = 2;
        list.define(CString("a")).value = 1;
        list.define("c").value = 3;
        list.define("A").value = 10;
        EXPECT_EQ(list.count, 4u);
        EXPECT_EQ(list.lookup(CString("b"))->value, 2);
        EXPECT_EQ(list.lookup("A")->value, 10);
        EXPECT_EQ(list.lookup("a")->value, 1);
        list.unset("a");
        EXPECT_EQ(list.lookup("a"), nullptr);
        std::vector<int> order;
        list.reset();
        while (Counted* element = list.each())
            order.push_back(element->value);
        EXPECT_EQ(order, (std::vector<int>{2, 3, 10}));

        // Assignment replaces the target's own entries ("gone" disappears) and builds new
        // elements, since copy's "c" is a different object from list's. Self-assignment keeps the
        // count at 3.
        CStringMappedList<Counted> copy;
        copy.define("gone");
        copy = list;
        EXPECT_EQ(copy.count, 3u);
        EXPECT_EQ(copy.lookup("gone"), nullptr);
        EXPECT_EQ(copy.lookup("c")->value, 3);
        EXPECT_NE(copy.lookup("c"), list.lookup("c"));
        copy = copy;
        EXPECT_EQ(copy.count, 3u);
    }
    // Every Counted made by define or by the copy must be destroyed along with the lists.
    EXPECT_EQ(Counted::alive(), 0);
}

// Copies the texts out as std::string so gtest can compare and print them.
std::vector<std::string> texts(const CVector<CString>& vector) {
    std::vector<std::string> out;
    for (unsigned i = 0; i < vector.count(); ++i)
        out.push_back(vector[i]->c_str());
    return out;
}

// Runs each of the four sorts (0 quick, 1 heap, 2 merge, 3 bubble) on inputs with duplicates, an
// empty string and mixed case, and expects std::sort's byte order; for example
// {"b","B","a","","ab"} becomes {"","B","a","ab","b"}.
TEST(StringSort, AllSortsOverTexts) {
    const std::vector<std::vector<std::string>> inputs = {
        {"b", "a", "c"}, {"d", "a", "c", "b"}, {"x", "x", "x", "x", "x"}, {"b", "B", "a", "", "ab"}};
    for (int which = 0; which < 4; ++which) {
        for (const auto& input : inputs) {
            CVector<CString> vector;
            for (const std::string& text : input)
                vector.append(new CString(text.c_str()));
            if (which == 0)
                CSort<OperatorSort>::quickSortRAL(vector);
            else if (which == 1)
                CSort<OperatorSort>::heapSortRAL(vector);
            else if (which == 2)
                CSort<OperatorSort>::mergeSortRAL(vector);
            else
                CSort<OperatorSort>::bubbleSortRAL(vector);
            std::vector<std::string> expected = input;
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(texts(vector), expected) << which;
            EXPECT_TRUE(CSort<OperatorSort>::isSorted(vector));
        }
    }
}

struct Entry {
    CString name;
};

// lookupOrCreate keeps the vector ordered by name: "b" is at index 0 while alone, ends at index 1
// between "a" and "c", and asking for "b" again returns the same entry rather than adding a
// fourth.
TEST(StringSort, NamedVectorByText) {
    CNamed<CVector<Entry>> named;
    Entry* first = named.lookupOrCreate(CString("b"));
    EXPECT_EQ(named[0], first);
    named.lookupOrCreate(CString("a"));
    named.lookupOrCreate(CString("c"));
    EXPECT_EQ(named.lookupOrCreate(CString("b")), first);
    EXPECT_EQ(named.count(), 3u);
    EXPECT_EQ(named[0]->name, CString("a"));
    EXPECT_EQ(named[2]->name, CString("c"));
}

// Arrays of texts are written element by element in their own form.
TEST(StringArray, OwnFormRoundTrip) {
    // Element 0 holds "ab" and element 1 stays empty; serialSize must predict exactly the 14 bytes
    // that serialize writes.
    CArray<CString> strings(2);
    strings[0] = "ab";
    EXPECT_EQ(strings.serialSize(true), 14u);
    MemoryWriteStream out;
    ASSERT_TRUE(strings.serialize(out, true));
    EXPECT_EQ(out.bytes.size(), 14u);
    // back starts with 5 elements, so deserialize must replace its length with the stream's count
    // of 2.
    CArray<CString> back(5);
    MemoryReadStream in(out.bytes);
    ASSERT_TRUE(back.deserialize(in, ISerializable::OwnCount));
    ASSERT_EQ(back.length(), 2u);
    EXPECT_EQ(back[0], CString("ab"));
    EXPECT_EQ(back[1].Length(), 0u);

    // Fixed sections are refused; damaged counts keep the old contents.
    CArray<CString> kept(1);
    kept[0] = "keep";
    MemoryReadStream fixed(out.bytes);
    // A fixed section size makes deserialize throw a CException pointer; the wrapper deletes it
    // and throws an int instead, so EXPECT_THROW catches a plain type and nothing leaks.
    EXPECT_THROW(
        {
            try {
                kept.deserialize(fixed, 14);
            } catch (CException* error) {
                delete error;
                throw 1;
            }
        },
        int);
    // Setting the first byte to 3 claims more elements than the data holds; the read must fail and
    // leave kept with its single "keep" element.
    std::vector<unsigned char> damaged = out.bytes;
    damaged[0] = 3;
    MemoryReadStream short_(damaged);
    EXPECT_FALSE(kept.deserialize(short_, ISerializable::OwnCount));
    ASSERT_EQ(kept.length(), 1u);
    EXPECT_EQ(kept[0], CString("keep"));
    // A resize gives fresh empty strings.
    kept.resize(3);
    EXPECT_EQ(kept[0].Length(), 0u);
}

} // namespace
