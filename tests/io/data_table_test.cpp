/*
 * Tests CModularDataTable, which stores content built from a chain of byte segments under an ident
 * and shares identical content by reference count. Callers run initSequence, next for each
 * segment, then find. A hit makes the module current through result and adds a reference; a miss
 * lets insertSelection store the pending copy. lookupIdent selects a module by ident for discard,
 * which lowers its count and, when erasing is asked for, removes it at zero. The tests check
 * sharing, CRC collisions, refusals, destruction and a random run against a std::map model.
 */
#include "io/data_table.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using Table = CModularDataTable<unsigned int>;

// Stores a sequence of texts (in the order given to next) under ident;
// returns the stored module or null.
CDataModule<unsigned int>* store(Table& table, const std::vector<std::string>& segments, unsigned ident) {
    table.initSequence();
    for (const auto& s : segments)
        table.next(s.data(), static_cast<std::uint32_t>(s.size()));
    // On a hit, find has already added a reference to the existing module, and null is returned.
    if (table.find())
        return nullptr;
    return table.insertSelection(ident);
}

bool present(Table& table, const std::vector<std::string>& segments) {
    table.initSequence();
    for (const auto& s : segments)
        table.next(s.data(), static_cast<std::uint32_t>(s.size()));
    return table.find();
}

// A block of the same length and CRC as the given one but other bytes: the
// difference is the generator polynomial itself, which the CRC cannot see.
std::string sameCrcOtherBytes(std::string block) {
    // 0x104C11DB7 is the CRC-32 generator with its x^32 term. XORing its 33 bits into bytes 3 to 7
    // adds a multiple of it, which leaves a CRC over the same length unchanged. The block needs at
    // least 8 bytes.
    const std::uint64_t generator = 0x104C11DB7ull;
    for (int bit = 0; bit <= 32; ++bit)
        if ((generator >> (32 - bit)) & 1)
            block[3 + bit / 8] = static_cast<char>(block[3 + bit / 8] ^ (1 << (bit % 8)));
    return block;
}

// The ident type of a counting table: counts live copies.
struct TrackedIdent {
    // Counts live TrackedIdent objects across every table.
    static int alive;
    unsigned value;
    TrackedIdent(unsigned v = 0) : value(v) { ++alive; }
    TrackedIdent(const TrackedIdent& other) : value(other.value) { ++alive; }
    TrackedIdent& operator=(const TrackedIdent&) = default;
    ~TrackedIdent() { --alive; }
    bool operator<(const TrackedIdent& other) const { return value < other.value; }
    bool operator>(const TrackedIdent& other) const { return value > other.value; }
};
int TrackedIdent::alive = 0;

} // namespace

TEST(DataTable, IdenticalContentIsSharedAndFreedAtTheLastRelease) {
    Table table;
    std::string image1(64, 'a'), image2(100, 'b');
    auto* module = store(table, {image1, image2}, 7);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->references, 1);
    // Inserting sets references to 1 but leaves result null.
    EXPECT_EQ(table.result(), nullptr); // the stored module did not become current

    // Same bytes at other addresses.
    std::string copy1 = image1, copy2 = image2;
    ASSERT_TRUE(present(table, {copy1, copy2}));
    EXPECT_EQ(table.result(), module);
    // A find over equal bytes at other addresses hits the same module and raises references to 2.
    EXPECT_EQ(module->references, 2);
    EXPECT_EQ(module->ident, 7u);

    // The stored module owns copies: the caller's bytes may change.
    image1.assign(64, 'z');
    ASSERT_TRUE(present(table, {copy1, copy2}));

    ASSERT_TRUE(table.lookupIdent(7));
    // discard(true) returns true only when it erases: here references fall from 2 to 1 and the
    // module stays.
    EXPECT_FALSE(table.discard(true));
    EXPECT_EQ(module->references, 1);
    ASSERT_TRUE(table.lookupIdent(7));
    EXPECT_TRUE(table.discard(true));
    EXPECT_EQ(table.count, 0);
    EXPECT_EQ(table.identIndex.count, 0);
    EXPECT_EQ(table.result(), nullptr);
    // With nothing selected, discard returns false.
    EXPECT_FALSE(table.discard(true));
    EXPECT_FALSE(table.lookupIdent(7));
    EXPECT_FALSE(present(table, {copy1, copy2}));
}

TEST(DataTable, EqualCrcAndLengthWithOtherBytesAreTwoModules) {
    std::string a = "0123456789abcdef";
    std::string b = sameCrcOtherBytes(a);
    ASSERT_NE(a, b);
    ASSERT_EQ(CRC32::getChecksum(a.data(), 16), CRC32::getChecksum(b.data(), 16));

    Table table;
    auto* first = store(table, {a}, 1);
    auto* second = store(table, {b}, 2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Equal CRC and length leave the bytes to order the two modules.
    EXPECT_EQ(first->crc, second->crc);
    // The bytes decided, through fastCompare.
    CDModule sa(a.data(), 16), sb(b.data(), 16);
    // Comparing sa and sb leaves its fastCompare result in module_compare, so the next line must
    // follow this one.
    EXPECT_EQ(sa > sb, fastCompare(a.data(), b.data(), 16) > 0);
    EXPECT_EQ(module_compare, fastCompare(a.data(), b.data(), 16));
    EXPECT_EQ(*first > *second, fastCompare(a.data(), b.data(), 16) > 0);

    ASSERT_TRUE(present(table, {b}));
    EXPECT_EQ(table.result(), second);
    ASSERT_TRUE(present(table, {a}));
    EXPECT_EQ(table.result(), first);
}

TEST(DataTable, SegmentOrderAndChainLengthMatter) {
    Table table;
    std::string a = "segment A", b = "the other segment B";
    auto* ab = store(table, {a, b}, 1);
    auto* ba = store(table, {b, a}, 2);
    ASSERT_NE(ab, nullptr);
    ASSERT_NE(ba, nullptr);
    // The newest segment comes first: the CRC runs over b then a.
    std::string newestFirst = b + a;
    // The CRC runs over the segments newest first.
    EXPECT_EQ(ab->crc, CRC32::getChecksum(newestFirst.data(), static_cast<unsigned>(newestFirst.size())));

    auto* longer = store(table, {a, b, "more"}, 3);
    ASSERT_NE(longer, nullptr);
    auto* single = store(table, {a}, 4);
    ASSERT_NE(single, nullptr);
    // The same segments with more or fewer links form separate modules.
    EXPECT_EQ(table.count, 4);

    // An empty segment still counts as one.
    auto* withEmpty = store(table, {a, ""}, 5);
    ASSERT_NE(withEmpty, nullptr);
    EXPECT_EQ(table.count, 5);
}

TEST(DataTable, UnusedModulesStayUntilErased) {
    Table table;
    std::string data = "texture bytes";
    auto* module = store(table, {data}, 9);
    ASSERT_TRUE(table.lookupIdent(9));
    // discard(false) lowers the count from 1 to 0 but never erases.
    EXPECT_FALSE(table.discard(false));
    EXPECT_EQ(module->references, 0);
    ASSERT_TRUE(present(table, {data}));
    EXPECT_EQ(table.result(), module);
    EXPECT_EQ(module->references, 1);

    // Releasing past zero keeps the count at zero, so the module can still
    // be erased.
    ASSERT_TRUE(table.lookupIdent(9));
    EXPECT_FALSE(table.discard(false));
    EXPECT_FALSE(table.discard(false));
    EXPECT_EQ(module->references, 0);
    // At zero references, discard(true) erases at once.
    EXPECT_TRUE(table.discard(true));
    EXPECT_EQ(table.count, 0);
}

TEST(DataTable, TakenIdentOrContentIsRefused) {
    Table table;
    ASSERT_NE(store(table, {"one"}, 1), nullptr);
    ASSERT_NE(store(table, {"two"}, 2), nullptr);
    table.initSequence();
    table.next("three", 5);
    ASSERT_FALSE(table.find());
    // Ident 2 is taken, so insertion is refused, the pending segments are dropped and nothing is
    // stored.
    EXPECT_EQ(table.insertSelection(2), nullptr);
    EXPECT_EQ(table.pending.segments, nullptr);
    EXPECT_EQ(table.count, 2);
    EXPECT_EQ(table.identIndex.count, 2);
    EXPECT_FALSE(present(table, {"three"}));

    // Content already stored under another ident (find skipped).
    table.initSequence();
    table.next("one", 3);
    // Without a find, insertSelection still refuses content already stored under ident 1, and
    // ident 3 stays unknown.
    EXPECT_EQ(table.insertSelection(3), nullptr);
    EXPECT_EQ(table.count, 2);
    EXPECT_EQ(table.identIndex.count, 2);
    EXPECT_FALSE(table.lookupIdent(3));
    ASSERT_TRUE(table.lookupIdent(1));
    // increase adds a reference to the selected module, taking it from 1 to 2.
    EXPECT_EQ(table.increase()->references, 2);
}

TEST(DataTable, DestroyingTheTableDeletesEveryModuleOnce) {
    TrackedIdent::alive = 0;
    {
        CModularDataTable<TrackedIdent> table;
        for (unsigned i = 0; i < 50; ++i) {
            std::string bytes = "module " + std::to_string(i);
            table.initSequence();
            table.next(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
            ASSERT_FALSE(table.find());
            ASSERT_NE(table.insertSelection(TrackedIdent(i)), nullptr);
        }
        EXPECT_EQ(TrackedIdent::alive, 51); // 50 modules and pending
    }
    EXPECT_EQ(TrackedIdent::alive, 0);
}

TEST(DataTable, RandomUseAgainstAMap) {
    std::mt19937 generator(31);
    std::vector<std::string> pool;
    for (int i = 0; i < 12; ++i)
        pool.push_back(std::string(1 + generator() % 20, static_cast<char>('a' + i)));
    Table table;
    // The model maps content, newest segment first and separated by bars, to its ident and
    // expected reference count.
    std::map<std::string, std::pair<unsigned, int>> stored; // content -> ident, references
    unsigned nextIdent = 1;
    for (int step = 0; step < 3000; ++step) {
        std::vector<std::string> segments;
        std::string key;
        for (unsigned n = 1 + generator() % 3; n; --n) {
            segments.push_back(pool[generator() % pool.size()]);
            key = segments.back() + "|" + key; // newest first
        }
        auto it = stored.find(key);
        // Two steps in three look the content up and insert it on a miss; the rest discard a
        // stored module if there is one.
        if (generator() % 3) {
            bool found = present(table, segments);
            ASSERT_EQ(found, it != stored.end()) << step;
            if (found) {
                auto* module = table.result();
                EXPECT_EQ(module->ident, it->second.first);
                EXPECT_EQ(module->references, ++it->second.second);
            } else {
                auto* module = table.insertSelection(nextIdent);
                ASSERT_NE(module, nullptr);
                stored[key] = {nextIdent++, 1};
            }
        } else if (it != stored.end()) {
            ASSERT_TRUE(table.lookupIdent(it->second.first));
            bool erased = table.discard(true);
            // discard(true) must erase exactly when the model count reaches zero.
            EXPECT_EQ(erased, --it->second.second == 0);
            if (erased)
                stored.erase(it);
        }
        ASSERT_EQ(table.count, static_cast<int>(stored.size()));
        ASSERT_EQ(table.identIndex.count, static_cast<int>(stored.size()));
    }
}
