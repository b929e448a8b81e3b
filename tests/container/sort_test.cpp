/*
 * Tests the CSort quick, heap, merge and bubble sorts over a CVector of Item pointers, with the
 * ordering supplied by a policy type's greater() (and for some policies less()). The policies come
 * from the library or are test probes that count comparisons or measure stack depth. The checks
 * cover agreement with std::sort, stability of merge and bubble sort, and that only pointer
 * positions change. They also check quick sort's exact order against a reference partition, its
 * stack depth on equal keys, bubble sort's comparison count, and CNamed's sorted lookupOrCreate().
 * The last test covers the free sort functions' handling of ranges outside the list.
 */
#include "container/sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// The operators compare only name, so sequence shows how equal names were reordered.
struct Item {
    std::string name;
    unsigned length = 0;
    unsigned ident = 0;
    int sequence = 0; // position before sorting, to see stability
    bool operator>(const Item& other) const { return name > other.name; }
    bool operator<(const Item& other) const { return name < other.name; }
};

using Items = CVector<Item>;

// append() returns a new Item stored in the vector, and sequence numbers record input order.
void fill(Items& items, const std::vector<std::string>& names) {
    int sequence = 0;
    for (const std::string& name : names) {
        Item* item = items.append();
        item->name = name;
        item->sequence = sequence++;
    }
}

std::vector<std::string> names(const Items& items) {
    std::vector<std::string> out;
    for (unsigned i = 0; i < items.count(); ++i)
        out.push_back(items[i]->name);
    return out;
}

// The stored pointers run from items up to terminator, whose slot holds nullptr.
std::vector<Item*> pointers(const Items& items) {
    return std::vector<Item*>(items.items, items.terminator);
}

using SortFunction = std::function<void(Items&)>;
struct NamedSort {
    const char* name;
    SortFunction sort;
    bool stable;
};
// stable marks the sorts that the stability test checks.
const NamedSort sorts[] = {
    {"quick", [](Items& v) { CSort<OperatorSort>::quickSortRAL(v); }, false},
    {"heap", [](Items& v) { CSort<OperatorSort>::heapSortRAL(v); }, false},
    {"merge", [](Items& v) { CSort<OperatorSort>::mergeSortRAL(v); }, true},
    {"bubble", [](Items& v) { CSort<OperatorSort>::bubbleSortRAL(v); }, true},
};

// Names compare as strings, so "n10" sorts before "n2"; a small distinct gives many equal names.
std::vector<std::string> randomNames(unsigned n, unsigned distinct, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::string> out;
    for (unsigned i = 0; i < n; ++i)
        out.push_back("n" + std::to_string(random() % distinct));
    return out;
}

TEST(Sort, AllSortsAgreeWithStdSort) {
    std::vector<std::string> reversed;
    for (int i = 999; i >= 0; --i)
        reversed.push_back(std::to_string(1000 + i));
    // The inputs are empty, one element, all equal, reversed, random with almost no repeats, and
    // random drawn from only seven names.
    const std::vector<std::vector<std::string>> inputs = {{},
                                                          {"x"},
                                                          {"b", "a", "c"},
                                                          {"e", "e", "e", "e", "e"},
                                                          {"d", "a", "c", "b"},
                                                          reversed,
                                                          randomNames(1000, 1000000, 1),
                                                          randomNames(1000, 7, 2)};
    for (const NamedSort& sort : sorts) {
        for (const auto& input : inputs) {
            Items items;
            fill(items, input);
            std::vector<Item*> before = pointers(items);
            const unsigned capacity = items.capacity;
            sort.sort(items);
            std::vector<std::string> expected = input;
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(names(items), expected) << sort.name << " of " << input.size();
            EXPECT_TRUE(CSort<OperatorSort>::isSorted(items));
            // Only the pointers moved.
            std::vector<Item*> after = pointers(items);
            std::sort(before.begin(), before.end());
            std::sort(after.begin(), after.end());
            EXPECT_EQ(after, before);
            EXPECT_EQ(items.capacity, capacity);
            EXPECT_EQ(*items.terminator, nullptr);
        }
    }
}

TEST(Sort, StableSortsKeepEqualElementsInOrder) {
    const std::vector<std::string> input = randomNames(500, 5, 3);
    for (const NamedSort& sort : sorts) {
        if (!sort.stable)
            continue;
        Items items;
        fill(items, input);
        sort.sort(items);
        // Equal neighbours must still be in input order.
        for (unsigned i = 1; i < items.count(); ++i)
            if (items[i - 1]->name == items[i]->name) {
                ASSERT_LT(items[i - 1]->sequence, items[i]->sequence) << sort.name;
            }
    }
}

TEST(Sort, IsSorted) {
    struct Case {
        std::vector<std::string> names;
        bool sorted;
    };
    const Case cases[] = {
        {{}, true}, {{"a"}, true}, {{"a", "c", "b"}, false}, {{"a", "a", "b"}, true}, {{"b", "a"}, false}};
    for (const Case& c : cases) {
        Items items;
        fill(items, c.names);
        EXPECT_EQ(CSort<OperatorSort>::isSorted(items), c.sorted) << c.names.size();
    }
}

// The partition steps written out as stated: recurse into the left part,
// loop over the right part.
void referenceQuickSort(std::vector<Item*>& list, int first, int last) {
    // The right part is handled by the loop rather than a call, so the recursion only goes into
    // the left part.
    while (first < last) {
        // m is the middle, rounded up: for first 0 and last 3 it is 2, and that element is swapped
        // to last as the pivot.
        const int m = (first + last + 1) / 2;
        std::swap(list[unsigned(m)], list[unsigned(last)]);
        Item* pivot = list[unsigned(last)];
        int i = first;
        // Elements not greater than the pivot are moved to the left part, in the order they are
        // met, and the pivot then goes to index i.
        for (int j = first; j < last; ++j)
            if (!(*list[unsigned(j)] > *pivot))
                std::swap(list[unsigned(i++)], list[unsigned(j)]);
        std::swap(list[unsigned(i)], list[unsigned(last)]);
        if (i > 1)
            referenceQuickSort(list, first, i - 1);
        first = i + 1;
    }
}

TEST(Sort, QuickSortOrderOfEqualElementsAsStated) {
    for (unsigned seed = 10; seed < 30; ++seed) {
        Items items;
        fill(items, randomNames(300, 4 + seed % 20, seed));
        std::vector<Item*> expected = pointers(items);
        // quickSortRAL must give exactly this pointer order, including among equal names.
        referenceQuickSort(expected, 0, int(expected.size()) - 1);
        CSort<OperatorSort>::quickSortRAL(items);
        ASSERT_EQ(pointers(items), expected) << seed;
    }
}

// Deepest stack frame seen by the comparisons.
struct DepthProbe {
    static std::uintptr_t lowest;
    // noinline gives every call its own frame. The lowest frame address seen is kept, which
    // measures depth where the stack grows downward.
    template <typename A, typename B> __attribute__((noinline)) static bool greater(A* a, B* b) {
        const auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
        if (frame < lowest)
            lowest = frame;
        return *a > *b;
    }
};
std::uintptr_t DepthProbe::lowest = 0;

__attribute__((noinline)) std::uintptr_t stackHere() {
    return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

TEST(Sort, QuickSortOfEqualElementsKeepsTheStackShallow) {
    Items items;
    fill(items, std::vector<std::string>(8000, "same"));
    // top is taken from a frame called at this point, so top minus lowest is the stack used inside
    // the sort.
    const std::uintptr_t top = stackHere();
    DepthProbe::lowest = top;
    CSort<DepthProbe>::quickSortRAL(items);
    // Recursing into the left part every time would nest 8000 deep.
    EXPECT_LT(top - DepthProbe::lowest, 32u * 1024u);
    EXPECT_EQ(items.count(), 8000u);
}

struct CountingSort {
    static unsigned comparisons;
    template <typename A, typename B> static bool greater(A* a, B* b) {
        ++comparisons;
        return *a > *b;
    }
};
unsigned CountingSort::comparisons = 0;

TEST(Sort, BubbleSortMakesEveryPass) {
    Items items;
    fill(items, {"a", "b", "c", "d", "e", "f"});
    CountingSort::comparisons = 0;
    CSort<CountingSort>::bubbleSortRAL(items);
    // Six elements take 5 + 4 + 3 + 2 + 1 = 15 comparisons even though they are already in order,
    // so no pass is skipped.
    EXPECT_EQ(CountingSort::comparisons, 15u);
}

TEST(Sort, LengthAndIdentPolicies) {
    Items items;
    // Lengths 3, 1 and 2 get idents 7, 9 and 8, so ordering by ident reverses the order by length.
    for (unsigned length : {3u, 1u, 2u}) {
        Item* item = items.append();
        item->length = length;
        item->ident = 10 - length;
    }
    CSort<LengthSort>::quickSortRAL(items);
    EXPECT_EQ(items[0]->length, 1u);
    EXPECT_EQ(items[1]->length, 2u);
    EXPECT_EQ(items[2]->length, 3u);
    CSort<IdentSort>::heapSortRAL(items);
    EXPECT_EQ(items[0]->ident, 7u);
    EXPECT_EQ(items[2]->ident, 9u);
    // greater() and less() also accept a plain value as their second argument. After sorting by
    // ident, items[2] has length 1 and items[1] has length 2.
    EXPECT_TRUE(IdentSort::greater(items[2], 8u));
    EXPECT_TRUE(IdentSort::less(items[0], 8u));
    EXPECT_TRUE(LengthSort::less(items[2], items[1]));
}

TEST(Sort, NamedLookupOrCreate) {
    CNamed<Items> named;
    // lookupOrCreate() makes an Item with the given name when none exists. After flush() the test
    // deletes that item itself.
    Item* first = named.lookupOrCreate(std::string("q"));
    EXPECT_EQ(named.count(), 1u);
    EXPECT_EQ(first->name, "q");
    named.flush();
    delete first;

    named.lookupOrCreate(std::string("a"));
    named.lookupOrCreate(std::string("c"));
    // Each new name is inserted at its sorted position, so "b" lands between "a" and "c". Looking
    // up an existing name returns the stored item.
    Item* b = named.lookupOrCreate(std::string("b"));
    EXPECT_EQ(named[1], b);
    EXPECT_EQ(named.lookupOrCreate(std::string("a")), named[0]);
    EXPECT_EQ(named.count(), 3u);
    EXPECT_EQ(names(named), (std::vector<std::string>{"a", "b", "c"}));

    // A random stream of names stays sorted and free of duplicates.
    std::mt19937 random(5);
    // Two thousand lookups over at most 300 names must leave the list sorted with each name once.
    for (int i = 0; i < 2000; ++i)
        named.lookupOrCreate("k" + std::to_string(random() % 300));
    EXPECT_TRUE(CSort<NameSort>::isSorted(named));
    for (unsigned i = 1; i < named.count(); ++i)
        ASSERT_NE(named[i - 1]->name, named[i]->name);
}

} // namespace

namespace {

// Ranges reaching outside the list are cut to it.
TEST(Sort, RangesAreCutToTheList) {
    Items items;
    fill(items, {"c", "b", "a"});
    OperatorSort order;
    // The range -5 to 100 is cut to indices 0 to 2.
    quickSortRAL(items, -5, 100, order);
    EXPECT_EQ(names(items), (std::vector<std::string>{"a", "b", "c"}));

    Items reversed;
    fill(reversed, {"z", "y", "x", "w"});
    // Scratch space for the merge, with one slot per element.
    Item* temp[4];
    mergeSortRAL(reversed, 0, 1000, temp, order);
    EXPECT_EQ(names(reversed), (std::vector<std::string>{"w", "x", "y", "z"}));
    // A reversed range and a null scratch pointer are passed; the test only expects these calls to
    // return.
    mergeSortRAL(reversed, 3, 1, temp, order);
    mergeSortRAL(reversed, 0, 4, static_cast<Item**>(nullptr), order);

    Items heap;
    fill(heap, {"a", "b", "c"});
    // Sifting down from index 0 with an end past the list brings "c" to the top. A start far
    // beyond the list changes nothing.
    downheap(heap, order, 0, 1000);
    EXPECT_EQ(names(heap), (std::vector<std::string>{"c", "b", "a"}));
    downheap(heap, order, 0x80000000u, 0xFFFFFFFFu);
    EXPECT_EQ(names(heap), (std::vector<std::string>{"c", "b", "a"}));
}

} // namespace
