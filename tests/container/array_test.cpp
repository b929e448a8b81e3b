/*
 * Tests CArray, the owning array, and its allocation helpers: construction, resize, fill, adopt,
 * copy and comparison, then its serial forms with and without a leading element count. Counted
 * tallies constructions and destructions, so each test using the fixture checks that every element
 * was released once. Serialization runs against in-memory streams that can be made to fail, and
 * every failed read must leave the old storage and elements as they were. char arrays act as text
 * buffers with one extra slot for the terminating zero. Death tests check fatal exits and the
 * location thrown by the refused fixed-section read of self-serializing elements.
 */
#include "container/array.h"

#include "support/counted.h"
#include "support/memory_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

class ArrayTest : public testing::Test {
protected:
    // Counted keeps static tallies, so they are reset before each test; TearDown then expects no
    // live element and as many destructions as constructions.
    void SetUp() override { Counted::reset(); }
    void TearDown() override {
        EXPECT_EQ(Counted::alive(), 0);
        EXPECT_EQ(Counted::destroyed, Counted::constructed);
    }
};

template <typename T> std::vector<T> values(const CArray<T>& a) {
    // Copies the elements into a vector so that whole contents compare with EXPECT_EQ and print on
    // failure.
    return std::vector<T>(a.data, a.data + a.length());
}

CArray<int> ints(std::initializer_list<int> list) {
    CArray<int> a(unsigned(list.size()));
    unsigned i = 0;
    for (int v : list)
        a[i++] = v;
    return a;
}

TEST_F(ArrayTest, ConstructionAndResize) {
    CArray<Counted> empty;
    EXPECT_EQ(empty.data, nullptr);
    EXPECT_EQ(empty.length(), 0u);

    CArray<Counted> a(3);
    EXPECT_EQ(Counted::alive(), 3);
    a[0].value = 1;
    a[2].value = 3;
    Counted* storage = a.data;
    // Resizing to the current length keeps storage and contents; 0xFFFFFFFF is ignored in the same
    // way.
    a.resize(3);
    EXPECT_EQ(a.data, storage);
    EXPECT_EQ(a[2].value, 3);
    a.resize(0xFFFFFFFFu);
    EXPECT_EQ(a.data, storage);
    EXPECT_EQ(a.count(), 3u);

    // Another length drops the contents for fresh elements.
    a.resize(5);
    EXPECT_EQ(a.length(), 5u);
    EXPECT_EQ(Counted::alive(), 5);
    for (unsigned i = 0; i < 5; ++i)
        EXPECT_EQ(a[i].value, 0);
    // Length zero destroys every element and leaves data null.
    a.resize(0);
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(a.length(), 0u);
    EXPECT_EQ(Counted::alive(), 0);

    a.resize(2);
    a.free();
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(a.length(), 0u);
}

TEST_F(ArrayTest, TextBufferHasRoomForTheZero) {
    struct Case {
        unsigned construct, length, resize, resized;
    };
    // A char array gets one slot more than asked: 5 gives 6, resize 10 gives 11, and 0 still gives
    // a buffer of 1. 0xFFFFFFFF plus one wraps to 0, so it constructs an empty buffer, and as a
    // resize it is ignored, leaving 3.
    const Case cases[] = {{5, 6, 10, 11}, {0, 1, 0, 1}, {0xFFFFFFFFu, 0, 3, 4}, {2, 3, 0xFFFFFFFFu, 3}};
    for (const Case& c : cases) {
        CArray<char> text(c.construct);
        EXPECT_EQ(text.length(), c.length) << c.construct;
        EXPECT_EQ(text.data == nullptr, c.length == 0);
        text.resize(c.resize);
        EXPECT_EQ(text.length(), c.resized) << c.construct << " to " << c.resize;
    }
    // Assignment makes a text buffer exactly as long as its source.
    CArray<char> source(4), target(9);
    // Copies the four letters and the zero into the five slots that source(4) holds.
    std::memcpy(source.data, "abcd", 5);
    target = source;
    // target had ten slots; after the assignment it matches source's five.
    EXPECT_EQ(target.length(), 5u);
    EXPECT_STREQ(target.data, "abcd");
    EXPECT_TRUE(target == source);
}

TEST_F(ArrayTest, FillClampsItsRange) {
    struct Case {
        unsigned from, to;
        std::vector<int> result;
    };
    // The range runs from "from" up to but not including "to"; "to" is clamped to the length and
    // "from" to the last index, so 10..20 still fills index 4, while an empty or reversed range
    // changes nothing.
    const Case cases[] = {
        {0, 0xFFFFFFFFu, {9, 9, 9, 9, 9}}, {10, 20, {0, 0, 0, 0, 9}}, {3, 2, {0, 0, 0, 0, 0}},
        {1, 3, {0, 9, 9, 0, 0}},           {4, 4, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        CArray<int> a(5);
        a.fill(0, 0, 5);
        // 9.7 is stored as 9 once converted to int.
        a.fill(9.7, c.from, c.to);
        EXPECT_EQ(values(a), c.result) << c.from << ".." << c.to;
    }
    CArray<int> empty;
    // On an empty array, any range fills nothing and allocates nothing.
    empty.fill(1, 0, 0xFFFFFFFFu);
    EXPECT_EQ(empty.data, nullptr);
}

TEST_F(ArrayTest, AdoptAndAssign) {
    CArray<Counted> a(2), b(3);
    b[1].value = 7;
    Counted* bStorage = b.data;
    // Adopting from itself must not release its own storage.
    a.adoptFrom(a);
    EXPECT_EQ(a.length(), 2u);
    // a takes b's block, b is left empty, and a's two old elements are destroyed.
    a.adoptFrom(b);
    EXPECT_EQ(a.data, bStorage);
    EXPECT_EQ(a.length(), 3u);
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(b.length(), 0u);
    EXPECT_EQ(Counted::alive(), 3); // a's two were released

    // Same length: the target keeps its storage and takes the elements.
    CArray<Counted> c(3);
    Counted* cStorage = c.data;
    c = a;
    EXPECT_EQ(c.data, cStorage);
    EXPECT_EQ(c[1].value, 7);
    EXPECT_TRUE(c == a);
    // Another length: new storage first.
    CArray<Counted> d(5);
    d = a;
    EXPECT_EQ(d.length(), 3u);
    EXPECT_EQ(d[1].value, 7);
    EXPECT_NE(d.data, a.data);
    // Self-assignment changes nothing.
    d = *&d;
    EXPECT_EQ(d.length(), 3u);
    EXPECT_EQ(d[1].value, 7);

    // Copies are deep.
    const CArray<Counted> copy(a);
    EXPECT_NE(copy.data, a.data);
    EXPECT_TRUE(copy == a);
    a[1].value = 8;
    EXPECT_EQ(copy[1].value, 7);
    EXPECT_FALSE(copy == a);
    EXPECT_TRUE(copy != a);
}

TEST_F(ArrayTest, Accessors) {
    CArray<float> a(3);
    a.fill(1.5f, 0, 3);
    a[2] = 4.0f;
    // Three floats of four bytes each.
    EXPECT_EQ(a.contentSize(), 12u);
    EXPECT_EQ(a.last(), 4.0f);
    // The array converts to a pointer to its first element, so pointer arithmetic and plain
    // pointers work on it.
    EXPECT_EQ(a + 2, a.data + 2);
    EXPECT_EQ(a.pointer(), a.data);
    const float* view = a;
    EXPECT_EQ(view[1], 1.5f);
    // Arrays of different lengths are unequal, and two empty arrays are equal.
    EXPECT_FALSE(ints({1, 2}) == ints({1, 2, 3}));
    EXPECT_TRUE(ints({}) == CArray<int>());
}

// An element whose construction fails on demand.
struct Fragile {
    static int failAt;
    Fragile() {
        // failAt counts down once per construction. The post-decrement means failAt = 3 lets three
        // constructions succeed and throws on the fourth, while -1 never throws.
        if (failAt >= 0 && failAt-- == 0)
            throw std::bad_alloc();
    }
    int value = 0;
};
int Fragile::failAt = -1;

// A failed allocation leaves the array as it was.
TEST_F(ArrayTest, FailedResizeKeepsTheArray) {
    CArray<Fragile> a(2);
    a[1].value = 5;
    Fragile* storage = a.data;
    Fragile::failAt = 3;
    // The fourth of the six new elements throws; the length, storage and values of the old two
    // must survive.
    EXPECT_THROW(a.resize(6), std::bad_alloc);
    Fragile::failAt = -1;
    EXPECT_EQ(a.length(), 2u);
    EXPECT_EQ(a.data, storage);
    EXPECT_EQ(a[1].value, 5);
}

TEST_F(ArrayTest, AllocationHelpers) {
    // Zero elements allocate nothing, and deloc accepts a null pointer.
    EXPECT_EQ(AllocTemplates::alloc<int>(0), nullptr);
    AllocTemplates::deloc<int>(nullptr);

    unsigned length = 3;
    Counted* storage = AllocTemplates::alloc<Counted>(length);
    Counted* before = storage;
    // Same length and 0xFFFFFFFF leave the block in place; another length replaces it and updates
    // the length passed by reference.
    AllocTemplates::reloc(storage, length, 3u);
    EXPECT_EQ(storage, before);
    AllocTemplates::reloc(storage, length, 0xFFFFFFFFu);
    EXPECT_EQ(storage, before);
    EXPECT_EQ(length, 3u);
    AllocTemplates::reloc(storage, length, 5u);
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(Counted::alive(), 5);
    // re_alloc to zero destroys the elements and nulls the pointer.
    AllocTemplates::re_alloc(storage, 0);
    EXPECT_EQ(storage, nullptr);
    EXPECT_EQ(Counted::alive(), 0);

    int x = 1, y = 2, z = 3;
    int* from[3] = {&x, &y, &z};
    int* to[3] = {nullptr, nullptr, nullptr};
    // Copies three pointers from one array into the other; a count of zero copies none.
    movePointers(from, to, 3);
    EXPECT_EQ(to[2], &z);
    movePointers(from, to, 0);
    float f = 1, g = 2;
    swp(f, g);
    EXPECT_EQ(f, 2.0f);
    EXPECT_EQ(g, 1.0f);
}

// Serial forms.

std::vector<unsigned char> bytesOf(std::initializer_list<unsigned> words) {
    // Writes each word as four bytes, lowest first: 0x01020304 becomes 04 03 02 01.
    std::vector<unsigned char> out;
    for (unsigned w : words)
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<unsigned char>(w >> (8 * i)));
    return out;
}

TEST_F(ArrayTest, RawSerialForm) {
    CArray<float> empty;
    // With the count, the empty form is just its four count bytes; without it, nothing.
    EXPECT_EQ(empty.serialSize(true), 4u);
    EXPECT_EQ(empty.serialSize(false), 0u);
    MemoryWriteStream withCount;
    EXPECT_TRUE(empty.serialize(withCount, true));
    EXPECT_EQ(withCount.bytes, bytesOf({0}));
    MemoryWriteStream without;
    EXPECT_TRUE(empty.serialize(without, false));
    EXPECT_TRUE(without.bytes.empty());

    CArray<unsigned> three(3);
    three[0] = 0x01020304;
    three[1] = 5;
    three[2] = 0xFFFFFFFF;
    EXPECT_EQ(three.serialSize(true), 16u);
    EXPECT_EQ(three.serialSize(false), 12u);
    MemoryWriteStream out;
    ASSERT_TRUE(three.serialize(out, true));
    EXPECT_EQ(out.bytes, bytesOf({3, 0x01020304, 5, 0xFFFFFFFF}));
    EXPECT_EQ(out.calls, 2u); // the count, then all elements at once

    CArray<unsigned> back;
    MemoryReadStream in(out.bytes);
    // OwnCount tells deserialize to read the element count from the stream first.
    ASSERT_TRUE(back.deserialize(in, ISerializable::OwnCount));
    EXPECT_EQ(values(back), values(three));
    EXPECT_EQ(in.remaining(), 0u);

    // A fixed section: its size gives the count; spare bytes stay unread.
    for (unsigned section : {12u, 14u}) {
        // With a fixed section, the count is the section size divided by the element size, rounded
        // down: 12 and 14 both give 3 elements, so the two trailing bytes stay unread either way.
        std::vector<unsigned char> body(out.bytes.begin() + 4, out.bytes.end());
        body.push_back(0xAA);
        body.push_back(0xBB);
        MemoryReadStream fixed(body);
        CArray<unsigned> read;
        ASSERT_TRUE(read.deserialize(fixed, section));
        EXPECT_EQ(values(read), values(three));
        EXPECT_EQ(fixed.remaining(), 2u);
    }
}

TEST_F(ArrayTest, TextBufferSerialFormKeepsItsLength) {
    CArray<char> text(5);
    std::memcpy(text.data, "hello", 6);
    MemoryWriteStream out;
    ASSERT_TRUE(text.serialize(out, true));
    // Four count bytes, then all six slots including the zero.
    EXPECT_EQ(out.bytes.size(), 10u);
    CArray<char> back(1);
    MemoryReadStream in(out.bytes);
    ASSERT_TRUE(back.deserialize(in, ISerializable::OwnCount));
    // The read count of 6 already includes the zero, so no further slot is added.
    EXPECT_EQ(back.length(), 6u);
    EXPECT_STREQ(back.data, "hello");
    EXPECT_EQ(in.position, 10u);
}

TEST_F(ArrayTest, FailedWritesReturnFalse) {
    const CArray<int> a = ints({1, 2, 3});
    // Each limit cuts the write short, in the count at 0 and 3 or in the elements at 4 and 15; 16
    // bytes just hold the count and three ints.
    for (size_t limit : {0u, 3u, 4u, 15u}) {
        MemoryWriteStream out(limit);
        EXPECT_FALSE(a.serialize(out, true)) << limit;
    }
    MemoryWriteStream enough(16);
    EXPECT_TRUE(a.serialize(enough, true));
}

// Damaged counts fail, and a failed read keeps the old contents.
TEST_F(ArrayTest, DamagedRawFormsAreRejected) {
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        size_t failAfter;
    };
    // 0x40000001 times four exceeds 32 bits and wraps to a size of four bytes, so that count must
    // be caught before the byte size is used.
    const Case cases[] = {
        {"all-ones count", bytesOf({0xFFFFFFFFu, 1, 2, 3}), size_t(-1)},
        {"more elements than the stream holds", bytesOf({5, 1, 2}), size_t(-1)},
        {"huge count", bytesOf({0x7FFFFFFFu, 1}), size_t(-1)},
        {"count too big for 32-bit bytes", bytesOf({0x40000001u, 1}), size_t(-1)},
        {"read fails at the count", bytesOf({2, 1, 2}), 2},
        {"read fails in the elements", bytesOf({2, 1, 2}), 9},
        {"empty stream", {}, size_t(-1)},
    };
    for (const Case& c : cases) {
        CArray<int> a = ints({7, 8, 9});
        int* storage = a.data;
        MemoryReadStream in(c.bytes, c.failAfter);
        EXPECT_FALSE(a.deserialize(in, ISerializable::OwnCount)) << c.what;
        EXPECT_EQ(a.data, storage) << c.what;
        EXPECT_EQ(values(a), (std::vector<int>{7, 8, 9})) << c.what;
    }
    // A large damaged count is refused without taking memory for it first.
    CArray<double> big;
    MemoryReadStream in(bytesOf({0x10000000u, 1, 2}));
    EXPECT_FALSE(big.deserialize(in, ISerializable::OwnCount));
    EXPECT_EQ(big.length(), 0u);
}

// An element with a serial form of its own: a count, then its bytes.
struct Blob : ISerializable {
    std::string text;
    Blob() = default;
    explicit Blob(std::string t) : text(std::move(t)) {}
    Blob(const Blob&) = default;
    Blob& operator=(const Blob&) = default;
    unsigned int serialSize(bool withCount) const override {
        // With its count a Blob is four bytes plus its text; without it, just the text.
        return (withCount ? 4 : 0) + unsigned(text.size());
    }
    bool serialize(IWriteStream& stream, bool withCount) const override {
        const unsigned n = unsigned(text.size());
        if (withCount && !stream.write(&n, 4))
            return false;
        return stream.write(text.data(), n);
    }
    bool deserialize(IReadStream& stream, unsigned int sectionSize) override {
        unsigned n = sectionSize;
        // OwnCount means the byte count comes from the stream; any other value is taken as the
        // byte count itself.
        if (n == OwnCount && !stream.read(&n, 4))
            return false;
        // Counts above 4096 are refused before any buffer is made.
        if (n > 4096)
            return false;
        // Reads into a temporary, so a failed read leaves text unchanged.
        std::string read(n, '\0');
        if (!stream.read(&read[0], n))
            return false;
        text = read;
        return true;
    }
    bool operator==(const Blob& other) const { return text == other.text; }
};

CArray<Blob> blobs(std::initializer_list<const char*> texts) {
    CArray<Blob> a(unsigned(texts.size()));
    unsigned i = 0;
    for (const char* t : texts)
        a[i++].text = t;
    return a;
}

TEST_F(ArrayTest, OwnSerialForm) {
    const CArray<Blob> a = blobs({"ab", ""});
    // With the array count the size is 4, plus 4 + 2 for ab, plus 4 + 0 for the empty text, giving
    // 14; without it the size is 10, so each element keeps its own count.
    EXPECT_EQ(a.serialSize(true), 14u);
    EXPECT_EQ(a.serialSize(false), 10u);
    MemoryWriteStream out;
    ASSERT_TRUE(a.serialize(out, true));
    EXPECT_EQ(out.bytes.size(), 14u);
    CArray<Blob> back = blobs({"old"});
    MemoryReadStream in(out.bytes);
    ASSERT_TRUE(back.deserialize(in, ISerializable::OwnCount));
    EXPECT_TRUE(back == a);

    // Seven bytes cannot hold the 14-byte form.
    MemoryWriteStream failing(7);
    EXPECT_FALSE(a.serialize(failing, true));
}

TEST_F(ArrayTest, OwnFormFromFixedSectionThrows) {
    CArray<Blob> a = blobs({"keep", "me"});
    MemoryReadStream in(bytesOf({1, 0}));
    try {
        // Throws a CException pointer, which the catch deletes, before reading anything: the
        // position stays 0 and the elements stay.
        a.deserialize(in, 8);
        FAIL() << "nothing thrown";
    } catch (CException* error) {
        EXPECT_STREQ(error->location, "line 797 of container/array::deserialize()");
        EXPECT_STREQ(error->message, "trying to deserialize an array containing serializable objects from a "
                                     "fixed size stream data section not including any element count");
        delete error;
    }
    EXPECT_TRUE(a == blobs({"keep", "me"}));
    EXPECT_EQ(in.position, 0u);
}

TEST_F(ArrayTest, DamagedOwnFormsAreRejected) {
    MemoryWriteStream good;
    ASSERT_TRUE(blobs({"one", "two", "three"}).serialize(good, true));
    std::vector<unsigned char> tooMany = good.bytes;
    // Count 9 asks for more elements than follow, all-ones and a high byte of 0x7F give huge
    // counts, and the truncated form loses the end of the third blob.
    tooMany[0] = 9;
    std::vector<unsigned char> allOnes = good.bytes;
    allOnes[0] = allOnes[1] = allOnes[2] = allOnes[3] = 0xFF;
    std::vector<unsigned char> huge = good.bytes;
    huge[3] = 0x7F;
    const std::vector<unsigned char> truncated(good.bytes.begin(), good.bytes.end() - 2);
    for (const auto& bytes : {tooMany, allOnes, huge, truncated}) {
        CArray<Blob> a = blobs({"old"});
        MemoryReadStream in(bytes);
        EXPECT_FALSE(a.deserialize(in, ISerializable::OwnCount));
        EXPECT_TRUE(a == blobs({"old"}));
    }
}

// A stream that hands over what it still holds before it fails, as a file
// does at its end.
struct PartialReadStream : IReadStream {
    std::vector<unsigned char> bytes;
    size_t position = 0;
    explicit PartialReadStream(std::vector<unsigned char> source) : bytes(std::move(source)) {}
    bool read(void* data, unsigned int size) override {
        // Copies whatever is left, up to size, and only then reports whether all of it was there.
        const size_t available = std::min<size_t>(size, bytes.size() - position);
        if (available)
            std::memcpy(data, bytes.data() + position, available);
        position += available;
        return available == size;
    }
};

// An array that already has the length read is not read in place: a failed
// read keeps every old element.
TEST_F(ArrayTest, FailedReadIntoAnArrayOfThatLengthKeepsIt) {
    CArray<int> counted = ints({7, 8, 9});
    // The count says 3 but only two ints follow; a read in place would already have overwritten 7
    // and 8.
    PartialReadStream withCount(bytesOf({3, 1, 2}));
    EXPECT_FALSE(counted.deserialize(withCount, ISerializable::OwnCount));
    EXPECT_EQ(values(counted), (std::vector<int>{7, 8, 9}));

    CArray<int> section = ints({7, 8, 9});
    PartialReadStream fixed(bytesOf({1, 2}));
    // A 12-byte section is three ints, but the stream holds only two.
    EXPECT_FALSE(section.deserialize(fixed, 12));
    EXPECT_EQ(values(section), (std::vector<int>{7, 8, 9}));

    MemoryWriteStream good;
    ASSERT_TRUE(blobs({"one", "two", "six"}).serialize(good, true));
    const std::vector<unsigned char> truncated(good.bytes.begin(), good.bytes.end() - 2);
    CArray<Blob> own = blobs({"a", "b", "c"});
    MemoryReadStream in(truncated);
    // The third blob fails after the first two could already have been read.
    EXPECT_FALSE(own.deserialize(in, ISerializable::OwnCount));
    EXPECT_TRUE(own == blobs({"a", "b", "c"}));
}

// A successful read into an array that already has the length read keeps
// its storage; one of another length gets storage of that length.
TEST_F(ArrayTest, ReadIntoAnArrayOfThatLengthKeepsItsStorage) {
    CArray<int> counted = ints({7, 8, 9});
    const int* storage = counted.data;
    MemoryReadStream withCount(bytesOf({3, 1, 2, 3}));
    ASSERT_TRUE(counted.deserialize(withCount, ISerializable::OwnCount));
    EXPECT_EQ(counted.data, storage);
    EXPECT_EQ(values(counted), (std::vector<int>{1, 2, 3}));

    MemoryReadStream fixed(bytesOf({4, 5, 6}));
    ASSERT_TRUE(counted.deserialize(fixed, 12));
    EXPECT_EQ(counted.data, storage);
    EXPECT_EQ(values(counted), (std::vector<int>{4, 5, 6}));

    MemoryReadStream shorter(bytesOf({2, 1, 2}));
    ASSERT_TRUE(counted.deserialize(shorter, ISerializable::OwnCount));
    EXPECT_EQ(values(counted), (std::vector<int>{1, 2}));

    // Large enough to be read in steps.
    const unsigned large = (3u << 20) / 4;
    std::vector<unsigned> body(large + 1);
    body[0] = large;
    for (unsigned i = 1; i <= large; ++i)
        body[i] = i * 7;
    CArray<unsigned> big(large);
    const unsigned* bigStorage = big.data;
    std::vector<unsigned char> bigBytes(body.size() * 4);
    std::memcpy(bigBytes.data(), body.data(), bigBytes.size());
    MemoryReadStream bigIn(bigBytes);
    ASSERT_TRUE(big.deserialize(bigIn, ISerializable::OwnCount));
    EXPECT_EQ(big.data, bigStorage);
    // The first element read is body[1], which holds 1 * 7.
    EXPECT_EQ(big[0], 7u);
    EXPECT_EQ(big[large - 1], large * 7);

    MemoryWriteStream good;
    ASSERT_TRUE(blobs({"one", "two"}).serialize(good, true));
    CArray<Blob> own = blobs({"a", "b"});
    const Blob* ownStorage = own.data;
    MemoryReadStream in(good.bytes);
    ASSERT_TRUE(own.deserialize(in, ISerializable::OwnCount));
    EXPECT_EQ(own.data, ownStorage);
    EXPECT_TRUE(own == blobs({"one", "two"}));
}

TEST(ArrayDeathTest, DeserializerThrowsEvenAfterShutdown) {
    EXPECT_EXIT(
        {
            application_shutting_down = true;
            CArray<Blob> a;
            MemoryReadStream in({});
            try {
                a.deserialize(in, 4);
            } catch (CException* error) {
                // Exit code 5 with the location proves the throw happened; code 6 would mean
                // deserialize returned.
                std::fprintf(stderr, "thrown from %s", error->location);
                std::_Exit(5);
            }
            std::_Exit(6);
        },
        testing::ExitedWithCode(5), "^thrown from line 797 of container/array::deserialize\\(\\)$");
}

// Reading outside the elements is a broken precondition: the checked
// build stops at the access instead of reading beside the block.
TEST(ArrayDeathTest, AccessOutsideTheElementsIsStoppedInTheCheckedBuild) {
#ifdef QUILL_CHECKED_BUILD
    // Each access runs in its own death-test child; exit code 0 would mean the access returned.
    struct Case {
        const char* what;
        void (*access)();
    } cases[] = {
        {"last of an empty array", [] { std::printf("%d", CArray<int>().last()); }},
        {"index past the end", [] { std::printf("%d", CArray<int>(3)[3]); }},
        {"index of a const array",
         [] {
             const CArray<int> a(2);
             std::printf("%d", a[7]);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(
            {
                c.access();
                std::_Exit(0);
            },
            testing::ExitedWithCode(FatalExitStatus), "");
    }
#else
    GTEST_SKIP() << "the precondition checks are compiled in the checked (sanitizer) build only";
#endif
}

} // namespace
