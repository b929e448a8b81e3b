// The containers against the standard library: hash tables against
// std::unordered_map, the buffer and vector against std::vector, the ring
// queue against std::deque, the sorts against std::sort/std::stable_sort.
#include "container/buffer.h"
#include "container/hashtable.h"
#include "container/queue.h"
#include "container/sort.h"
#include "container/vector.h"
#include "string/str_class.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Number of keys per table, and the item count each table benchmark reports per iteration.
constexpr int tableSize = 10000;

// Draws tableSize 32-bit keys from mt19937 with the given seed, so a seed always yields the same
// sequence. Duplicates are not removed.
std::vector<unsigned> numberKeys(unsigned seed) {
    std::mt19937 random(seed);
    std::vector<unsigned> keys(tableSize);
    for (unsigned& k : keys)
        k = unsigned(random());
    return keys;
}

// Formats the same numbers as numberKeys(seed) as text, for example attribute.123, so the text and
// number benchmarks work on matching key sets.
std::vector<std::string> textKeys(unsigned seed) {
    std::vector<std::string> keys;
    for (unsigned k : numberKeys(seed))
        keys.push_back("attribute." + std::to_string(k));
    return keys;
}

// Each key set is built once, through a function-local static, and then shared by every benchmark.
const std::vector<unsigned>& present() {
    static const std::vector<unsigned> keys = numberKeys(1);
    return keys;
}
// Seed 2 keys are never inserted; they are only looked up, to act as misses unless a value happens
// to equal a seed 1 key.
const std::vector<unsigned>& absent() {
    static const std::vector<unsigned> keys = numberKeys(2);
    return keys;
}
const std::vector<std::string>& presentTexts() {
    static const std::vector<std::string> keys = textKeys(1);
    return keys;
}
const std::vector<std::string>& absentTexts() {
    static const std::vector<std::string> keys = textKeys(2);
    return keys;
}
// CString copies of the text keys, converted once so that no conversion cost falls inside a timed
// loop.
const std::vector<CString>& presentStrings() {
    static const std::vector<CString> keys = [] {
        std::vector<CString> out;
        for (const std::string& k : presentTexts())
            out.emplace_back(k.c_str());
        return out;
    }();
    return keys;
}
const std::vector<CString>& absentStrings() {
    static const std::vector<CString> keys = [] {
        std::vector<CString> out;
        for (const std::string& k : absentTexts())
            out.emplace_back(k.c_str());
        return out;
    }();
    return keys;
}

// Unsigned keys.

void IndexTable_Insert(benchmark::State& state) {
    for (auto _ : state) {
        // A fresh table on each iteration, so the timing includes growth from empty as well as the
        // inserts themselves.
        CIndexTable<int> table;
        for (unsigned k : present())
            table.set(k, 1);
        benchmark::DoNotOptimize(table.count);
    }
    // Each iteration counts tableSize (10,000) inserts, so the results read as operations per
    // second.
    state.SetItemsProcessed(state.iterations() * tableSize);
}
void StdUnorderedMapUnsigned_Insert(benchmark::State& state) {
    for (auto _ : state) {
        std::unordered_map<unsigned, int> table;
        for (unsigned k : present())
            table[k] = 1;
        benchmark::DoNotOptimize(table.size());
    }
    state.SetItemsProcessed(state.iterations() * tableSize);
}

template <bool hit> void IndexTable_Find(benchmark::State& state) {
    // The table is filled before the timed loop, so only lookups are measured.
    CIndexTable<int> table;
    for (unsigned k : present())
        table.set(k, 1);
    // hit chooses between the inserted keys and the seed 2 keys.
    const std::vector<unsigned>& keys = hit ? present() : absent();
    for (auto _ : state) {
        int found = 0, out = 0;
        for (unsigned k : keys)
            found += table.query(k, out);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * tableSize);
}
template <bool hit> void StdUnorderedMapUnsigned_Find(benchmark::State& state) {
    std::unordered_map<unsigned, int> table;
    for (unsigned k : present())
        table[k] = 1;
    const std::vector<unsigned>& keys = hit ? present() : absent();
    for (auto _ : state) {
        int found = 0;
        for (unsigned k : keys)
            found += table.find(k) != table.end();
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * tableSize);
}

void IndexTable_InsertRemove(benchmark::State& state) {
    for (auto _ : state) {
        CIndexTable<int> table;
        // Every key inserted is then removed in the same order, so the timing covers both growth
        // and deletion.
        for (unsigned k : present())
            table.set(k, 1);
        for (unsigned k : present())
            table.unset(k);
        benchmark::DoNotOptimize(table.count);
    }
    state.SetItemsProcessed(state.iterations() * tableSize);
}
void StdUnorderedMapUnsigned_InsertRemove(benchmark::State& state) {
    for (auto _ : state) {
        std::unordered_map<unsigned, int> table;
        for (unsigned k : present())
            table[k] = 1;
        for (unsigned k : present())
            table.erase(k);
        benchmark::DoNotOptimize(table.size());
    }
    state.SetItemsProcessed(state.iterations() * tableSize);
}

// Text keys.

void HashTable_Insert(benchmark::State& state) {
    // The text benchmarks mirror the unsigned ones. CHashTable gets CString keys and
    // std::unordered_map gets std::string keys made from the same text, so each side pays hashing
    // and comparison for its own string type.
    for (auto _ : state) {
        CHashTable<int> table;
        for (const CString& k : presentStrings())
            table.set(k, 1);
        benchmark::DoNotOptimize(table.count);
    }
    state.SetItemsProcessed(state.iterations() * tableSize);
}
void StdUnorderedMapString_Insert(benchmark::State& state) {
    for (auto _ : state) {
        std::unordered_map<std::string, int> table;
        for (const std::string& k : presentTexts())
            table[k] = 1;
        benchmark::DoNotOptimize(table.size());
    }
    state.SetItemsProcessed(state.iterations() * tableSize);
}

template <bool hit> void HashTable_Find(benchmark::State& state) {
    CHashTable<int> table;
    for (const CString& k : presentStrings())
        table.set(k, 1);
    const std::vector<CString>& keys = hit ? presentStrings() : absentStrings();
    for (auto _ : state) {
        int found = 0, out = 0;
        for (const CString& k : keys)
            found += table.query(k, out);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * tableSize);
}
template <bool hit> void StdUnorderedMapString_Find(benchmark::State& state) {
    std::unordered_map<std::string, int> table;
    for (const std::string& k : presentTexts())
        table[k] = 1;
    const std::vector<std::string>& keys = hit ? presentTexts() : absentTexts();
    for (auto _ : state) {
        int found = 0;
        for (const std::string& k : keys)
            found += table.find(k) != table.end();
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * tableSize);
}

void HashTable_InsertRemove(benchmark::State& state) {
    for (auto _ : state) {
        CHashTable<int> table;
        for (const CString& k : presentStrings())
            table.set(k, 1);
        for (const CString& k : presentStrings())
            table.unset(k);
        benchmark::DoNotOptimize(table.count);
    }
    state.SetItemsProcessed(state.iterations() * tableSize);
}
void StdUnorderedMapString_InsertRemove(benchmark::State& state) {
    for (auto _ : state) {
        std::unordered_map<std::string, int> table;
        for (const std::string& k : presentTexts())
            table[k] = 1;
        for (const std::string& k : presentTexts())
            table.erase(k);
        benchmark::DoNotOptimize(table.size());
    }
    state.SetItemsProcessed(state.iterations() * tableSize);
}

// Each custom container is registered next to its standard counterpart so the results list them in
// pairs. Name gives the template instances readable hit and miss names.
BENCHMARK(IndexTable_Insert);
BENCHMARK(StdUnorderedMapUnsigned_Insert);
BENCHMARK_TEMPLATE(IndexTable_Find, true)->Name("IndexTable_FindHit");
BENCHMARK_TEMPLATE(StdUnorderedMapUnsigned_Find, true)->Name("StdUnorderedMapUnsigned_FindHit");
BENCHMARK_TEMPLATE(IndexTable_Find, false)->Name("IndexTable_FindMiss");
BENCHMARK_TEMPLATE(StdUnorderedMapUnsigned_Find, false)->Name("StdUnorderedMapUnsigned_FindMiss");
BENCHMARK(IndexTable_InsertRemove);
BENCHMARK(StdUnorderedMapUnsigned_InsertRemove);
BENCHMARK(HashTable_Insert);
BENCHMARK(StdUnorderedMapString_Insert);
BENCHMARK_TEMPLATE(HashTable_Find, true)->Name("HashTable_FindHit");
BENCHMARK_TEMPLATE(StdUnorderedMapString_Find, true)->Name("StdUnorderedMapString_FindHit");
BENCHMARK_TEMPLATE(HashTable_Find, false)->Name("HashTable_FindMiss");
BENCHMARK_TEMPLATE(StdUnorderedMapString_Find, false)->Name("StdUnorderedMapString_FindMiss");
BENCHMARK(HashTable_InsertRemove);
BENCHMARK(StdUnorderedMapString_InsertRemove);

// Appending values and pointers.

constexpr int appendCount = 100000;

// A new buffer on each iteration, so growth from empty is timed for all 100,000 appends.
void Buffer_Append(benchmark::State& state) {
    for (auto _ : state) {
        CBuffer<unsigned> buffer;
        for (int i = 0; i < appendCount; ++i)
            buffer << unsigned(i);
        benchmark::DoNotOptimize(buffer.pointer());
    }
    state.SetItemsProcessed(state.iterations() * appendCount);
}
void StdVectorValue_Append(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<unsigned> vector;
        for (int i = 0; i < appendCount; ++i)
            vector.push_back(unsigned(i));
        benchmark::DoNotOptimize(vector.data());
    }
    state.SetItemsProcessed(state.iterations() * appendCount);
}

// The buffer outlives the iterations and is reset before each refill. The std::vector version
// keeps its capacity after clear(), so both sides time refilling existing storage.
void Buffer_ResetRefill(benchmark::State& state) {
    CBuffer<float> buffer;
    for (auto _ : state) {
        buffer.reset();
        for (int i = 0; i < appendCount; ++i)
            buffer << float(i);
        benchmark::DoNotOptimize(buffer.pointer());
    }
    state.SetItemsProcessed(state.iterations() * appendCount);
}
void StdVectorValue_ClearRefill(benchmark::State& state) {
    std::vector<float> vector;
    for (auto _ : state) {
        vector.clear();
        for (int i = 0; i < appendCount; ++i)
            vector.push_back(float(i));
        benchmark::DoNotOptimize(vector.data());
    }
    state.SetItemsProcessed(state.iterations() * appendCount);
}

// The one shared target: the pointer benchmarks append its address again and again, so only
// pointer storage is measured.
int anElement = 0;

void ReferenceVector_Append(benchmark::State& state) {
    for (auto _ : state) {
        CReferenceVector<int> vector;
        for (int i = 0; i < appendCount; ++i)
            vector.append(&anElement);
        benchmark::DoNotOptimize(vector.items);
    }
    state.SetItemsProcessed(state.iterations() * appendCount);
}
void StdVectorPointer_Append(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<int*> vector;
        for (int i = 0; i < appendCount; ++i)
            vector.push_back(&anElement);
        benchmark::DoNotOptimize(vector.data());
    }
    state.SetItemsProcessed(state.iterations() * appendCount);
}

// Smaller than appendCount because, for std::vector, each front insert or erase shifts every
// element present. 2,000 inserts move about 2,000 × 1,999 / 2 ≈ 2 million pointers, and the erases
// move as many again.
constexpr int insertCount = 2000;

// Mirrors the std::vector version: it inserts at index 0 until 2,000 elements are held, then
// erases index 0 until count() reaches zero.
void ReferenceVector_InsertEraseFront(benchmark::State& state) {
    for (auto _ : state) {
        CReferenceVector<int> vector;
        for (int i = 0; i < insertCount; ++i)
            vector.insert(&anElement, 0);
        while (vector.count())
            vector.erase(0);
        benchmark::DoNotOptimize(vector.items);
    }
    state.SetItemsProcessed(state.iterations() * insertCount);
}
void StdVectorPointer_InsertEraseFront(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<int*> vector;
        for (int i = 0; i < insertCount; ++i)
            vector.insert(vector.begin(), &anElement);
        while (!vector.empty())
            vector.erase(vector.begin());
        benchmark::DoNotOptimize(vector.data());
    }
    state.SetItemsProcessed(state.iterations() * insertCount);
}

BENCHMARK(Buffer_Append);
BENCHMARK(StdVectorValue_Append);
BENCHMARK(Buffer_ResetRefill);
BENCHMARK(StdVectorValue_ClearRefill);
BENCHMARK(ReferenceVector_Append);
BENCHMARK(StdVectorPointer_Append);
BENCHMARK(ReferenceVector_InsertEraseFront);
BENCHMARK(StdVectorPointer_InsertEraseFront);

// Queues: a flood fill's pattern of pushes and pops.

void Queue_PushPop(benchmark::State& state) {
    // Each step pushes i twice and pops one value, so the queue grows by one per step to 100,000
    // entries. The while loop then drains it.
    for (auto _ : state) {
        CQueue<unsigned> queue(1024);
        unsigned sum = 0, v = 0;
        for (unsigned i = 0; i < unsigned(appendCount); ++i) {
            queue << i << i;
            queue >> v;
            sum += v;
        }
        while (queue >> v)
            sum += v;
        benchmark::DoNotOptimize(sum);
    }
    // Items are the 200,000 pushes per iteration; the pops also total 200,000.
    state.SetItemsProcessed(state.iterations() * appendCount * 2);
}
void StdDeque_PushPop(benchmark::State& state) {
    for (auto _ : state) {
        std::deque<unsigned> queue;
        unsigned sum = 0;
        for (unsigned i = 0; i < unsigned(appendCount); ++i) {
            queue.push_back(i);
            queue.push_back(i);
            // Same order of pushes and pops as the CQueue version, so both produce the same sum.
            sum += queue.front();
            queue.pop_front();
        }
        while (!queue.empty()) {
            sum += queue.front();
            queue.pop_front();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * appendCount * 2);
}

BENCHMARK(Queue_PushPop);
BENCHMARK(StdDeque_PushPop);

// Sorting text pointers.

constexpr int sortCount = 20000;

// Built once: 20,000 strings from entry0 to entry4999, drawn with seed 9, so most values repeat,
// about four times each on average. All strings are added to texts before any pointer is taken,
// and texts never grows afterwards, so the pointers stay valid.
const std::vector<CString*>& shuffledTexts() {
    static std::vector<CString> texts;
    static std::vector<CString*> pointers;
    if (pointers.empty()) {
        std::mt19937 random(9);
        for (int i = 0; i < sortCount; ++i)
            texts.emplace_back(("entry" + std::to_string(random() % 5000)).c_str());
        for (CString& t : texts)
            pointers.push_back(&t);
    }
    return pointers;
}

// With timing paused, flush and a refill restore the same random order before each sort, so only
// sort(vector) is timed.
template <typename Sort> void sortTexts(benchmark::State& state, Sort sort) {
    CReferenceVector<CString> vector;
    for (auto _ : state) {
        state.PauseTiming();
        vector.flush();
        for (CString* t : shuffledTexts())
            vector.append(t);
        state.ResumeTiming();
        sort(vector);
        benchmark::DoNotOptimize(vector.items);
    }
    state.SetItemsProcessed(state.iterations() * sortCount);
}

// The three custom sorts share one harness and differ only in which CSort member they call.
void QuickSort_Texts(benchmark::State& state) {
    sortTexts(state, [](CReferenceVector<CString>& v) { CSort<OperatorSort>::quickSortRAL(v); });
}
void HeapSort_Texts(benchmark::State& state) {
    sortTexts(state, [](CReferenceVector<CString>& v) { CSort<OperatorSort>::heapSortRAL(v); });
}
void MergeSort_Texts(benchmark::State& state) {
    sortTexts(state, [](CReferenceVector<CString>& v) { CSort<OperatorSort>::mergeSortRAL(v); });
}

// Compares the pointed-to texts with strcmp, byte by byte, not the pointers themselves.
bool textLess(const CString* a, const CString* b) {
    return std::strcmp(a->c_str(), b->c_str()) < 0;
}

template <bool stable> void StdSort_Texts(benchmark::State& state) {
    std::vector<CString*> vector;
    for (auto _ : state) {
        state.PauseTiming();
        // Copying the shared pointer list restores the unsorted order on each iteration, outside
        // the timing.
        vector = shuffledTexts();
        state.ResumeTiming();
        // stable is a template parameter, so each instance takes only one of the two branches.
        if (stable)
            std::stable_sort(vector.begin(), vector.end(), textLess);
        else
            std::sort(vector.begin(), vector.end(), textLess);
        benchmark::DoNotOptimize(vector.data());
    }
    state.SetItemsProcessed(state.iterations() * sortCount);
}

// Registration order places merge sort beside std::stable_sort and quick and heap sort beside
// std::sort.
BENCHMARK(QuickSort_Texts);
BENCHMARK(HeapSort_Texts);
BENCHMARK_TEMPLATE(StdSort_Texts, false)->Name("StdSort_Texts");
BENCHMARK(MergeSort_Texts);
BENCHMARK_TEMPLATE(StdSort_Texts, true)->Name("StdStableSort_Texts");

} // namespace

BENCHMARK_MAIN();
