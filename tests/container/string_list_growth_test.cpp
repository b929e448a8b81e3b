// A list whose growth fails must not lose the entry it was given. The global
// allocation functions of this test program can be told to fail one
// allocation of a given size and to record what stays allocated.
#include "container/lists.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> failSize{0}; // 0: fail nothing
std::atomic<bool> tracking{false};
constexpr int MaxTracked = 64;
void* tracked[MaxTracked];
std::atomic<int> trackedCount{0};

void* allocate(std::size_t size) {
    std::size_t expected = size;
    if (size && failSize.compare_exchange_strong(expected, 0))
        throw std::bad_alloc();
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    if (tracking) {
        int slot = trackedCount++;
        if (slot < MaxTracked)
            tracked[slot] = p;
    }
    return p;
}

void release(void* p) {
    if (p && tracking)
        for (int i = 0; i < trackedCount && i < MaxTracked; ++i)
            if (tracked[i] == p)
                tracked[i] = nullptr;
    std::free(p);
}

int stillAllocated() {
    int count = 0;
    for (int i = 0; i < trackedCount && i < MaxTracked; ++i)
        count += tracked[i] != nullptr;
    return count;
}

} // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void operator delete(void* p) noexcept {
    release(p);
}
void operator delete[](void* p) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    release(p);
}

TEST(StringListGrowth, FailedGrowthLeavesNothingAllocated) {
    using Lists::CStringList;
    struct Case {
        const char* what;
        void (*add)(CStringList&);
    } cases[] = {
        {"add", [](CStringList& list) { list.add("second"); }},
        {"add text", [](CStringList& list) { list.add(CString("second")); }},
        {"insert", [](CStringList& list) { list.insert(0, "second"); }},
        {"add trimmed", [](CStringList& list) { list.addTrimmed(CString(" second ")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CStringList list;
        // Three entries fill four slots (with the closing null): the next
        // entry grows them to eight, an allocation of no other size here.
        for (const char* text : {"one", "two", "three"})
            list.add(text);
        trackedCount = 0;
        tracking = true;
        failSize = 8 * sizeof(CString*);
        EXPECT_THROW(c.add(list), std::bad_alloc);
        tracking = false;
        failSize = 0;
        EXPECT_GT(trackedCount, 0); // the entry was made before the growth failed
        EXPECT_EQ(stillAllocated(), 0);
        EXPECT_EQ(unsigned(list), 3u);
    }
}
