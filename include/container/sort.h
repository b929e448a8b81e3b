#pragma once
// Sorting of random-access lists of element pointers (vectors), ordered by
// a policy that says whether one element is greater or less than another
// (or than a key). The sorts move only the pointers; the elements stay where
// they are. All sorts order ascending: afterwards no element is greater than
// its successor.

#include "container/vector.h"

#include <memory>
#include <utility>

// Order policies. The first overload of each pair compares two elements,
// the second an element with a key.
struct OperatorSort {
    template <typename A, typename B> static bool greater(A* a, B* b) { return *a > *b; }
    template <typename A, typename K> static bool greater(A* a, const K& key) { return *a > key; }
    template <typename A, typename B> static bool less(A* a, B* b) { return *a < *b; }
    template <typename A, typename K> static bool less(A* a, const K& key) { return *a < key; }
};

struct LengthSort {
    template <typename A, typename B> static bool greater(A* a, B* b) { return a->length > b->length; }
    template <typename A, typename B> static bool less(A* a, B* b) { return a->length < b->length; }
};

struct NameSort {
    template <typename A, typename B> static bool greater(A* a, B* b) { return a->name > b->name; }
    template <typename A, typename K> static bool greater(A* a, const K& key) { return a->name > key; }
    template <typename A, typename B> static bool less(A* a, B* b) { return a->name < b->name; }
    template <typename A, typename K> static bool less(A* a, const K& key) { return a->name < key; }
};

struct IdentSort {
    template <typename A, typename B> static bool greater(A* a, B* b) { return a->ident > b->ident; }
    template <typename A, typename K> static bool greater(A* a, const K& key) { return a->ident > key; }
    template <typename A, typename B> static bool less(A* a, B* b) { return a->ident < b->ident; }
    template <typename A, typename K> static bool less(A* a, const K& key) { return a->ident < key; }
};

namespace SortDetail {
template <typename V> void swapSlots(V& list, unsigned int a, unsigned int b) {
    std::swap(list.items[a], list.items[b]);
}
} // namespace SortDetail

// Quicksort of elements first to last (inclusive). The pivot is the middle
// element (rounded up), moved to the end; elements not greater than it go
// left. The smaller side is sorted by recursion and the larger one by the
// loop, so the depth stays logarithmic even when all elements are equal.
template <typename V, typename Order> void quickSortRAL(V& list, int first, int last, Order& order) {
    // A range reaching outside the list is cut to it.
    const long long end = static_cast<long long>(list.count()) - 1;
    if (first < 0)
        first = 0;
    if (last > end)
        last = static_cast<int>(end);
    while (first < last) {
        const int middle = first + (last - first + 1) / 2;
        SortDetail::swapSlots(list, unsigned(middle), unsigned(last));
        auto* pivot = list.items[last];
        int i = first;
        for (int j = first; j < last; ++j)
            if (!order.greater(list.items[j], pivot))
                SortDetail::swapSlots(list, unsigned(i++), unsigned(j));
        SortDetail::swapSlots(list, unsigned(i), unsigned(last));
        if (i - first < last - i) {
            quickSortRAL(list, first, i - 1, order);
            first = i + 1;
        } else {
            quickSortRAL(list, i + 1, last, order);
            last = i - 1;
        }
    }
}

// Sifts element k down the heap of elements 0 to limit - 1 (greatest on top).
template <typename V, typename Order>
void downheap(V& list, Order& order, unsigned int k, unsigned int limit) {
    if (limit > list.count())
        limit = list.count();
    if (k >= limit || k > (0xFFFFFFFFu - 1) / 2)
        return;
    unsigned int child = 2 * k + 1;
    while (child < limit) {
        if (child + 1 < limit && order.greater(list.items[child + 1], list.items[child]))
            ++child;
        if (!order.greater(list.items[child], list.items[k]))
            return;
        SortDetail::swapSlots(list, k, child);
        k = child;
        child = 2 * k + 1;
    }
}

// Stable merge sort of elements from to to - 1, through temp (at least
// to - from pointers).
template <typename V, typename Order>
void mergeSortRAL(V& list, unsigned int from, unsigned int to, typename V::Type** temp, Order& order) {
    if (to > list.count())
        to = list.count();
    if (!temp || from >= to || to - from < 2)
        return;
    const unsigned int middle = from + (to - from) / 2;
    mergeSortRAL(list, from, middle, temp, order);
    mergeSortRAL(list, middle, to, temp, order);
    const unsigned int n = to - from;
    for (unsigned int k = 0; k < n; ++k)
        temp[k] = list.items[from + k];
    unsigned int left = 0, right = middle - from, out = from;
    const unsigned int leftEnd = middle - from;
    while (left < leftEnd && right < n)
        list.items[out++] = order.greater(temp[left], temp[right]) ? temp[right++] : temp[left++];
    while (left < leftEnd)
        list.items[out++] = temp[left++];
    while (right < n)
        list.items[out++] = temp[right++];
}

template <typename Order> class CSort {
public:
    template <typename V> static void quickSortRAL(V& list) {
        Order order;
        ::quickSortRAL(list, 0, int(list.count()) - 1, order);
    }

    template <typename V> static void heapSortRAL(V& list) {
        const unsigned int n = list.count();
        if (n < 2)
            return;
        Order order;
        for (unsigned int k = n / 2; k-- > 0;)
            downheap(list, order, k, n);
        for (unsigned int i = n - 1; i >= 1; --i) {
            SortDetail::swapSlots(list, 0, i);
            downheap(list, order, 0, i);
        }
    }

    template <typename V> static void mergeSortRAL(V& list) {
        const unsigned int n = list.count();
        if (!n)
            return;
        Order order;
        std::unique_ptr<typename V::Type*[]> temp(new typename V::Type*[n]);
        ::mergeSortRAL(list, 0, n, temp.get(), order);
    }

    // n passes without an early exit.
    template <typename V> static void bubbleSortRAL(V& list) {
        const unsigned int n = list.count();
        Order order;
        for (unsigned int i = 0; i < n; ++i)
            for (unsigned int j = 0; j + 1 < n - i; ++j)
                if (order.greater(list.items[j], list.items[j + 1]))
                    SortDetail::swapSlots(list, j, j + 1);
    }

    template <typename V> static bool isSorted(const V& list) {
        const unsigned int n = list.count();
        Order order;
        for (unsigned int j = 1; j < n; ++j)
            if (order.greater(list.items[j - 1], list.items[j]))
                return false;
        return true;
    }
};

// A vector kept in the order of a policy.
template <typename V, typename Order> class CSorted : public V, public Order {
public:
    CSorted() = default;
    ~CSorted() override = default;
};

// A vector kept in name order, never holding two elements of one name.
template <typename V> class CNamed : public CSorted<V, NameSort> {
public:
    using Element = typename V::Type;

    // The element of that name; when there is none, a new default-made one
    // given the name and inserted at its place in the order.
    template <typename N> Element* lookupOrCreate(const N& name) {
        unsigned int lo = 0, hi = this->count();
        while (lo < hi) {
            const unsigned int middle = lo + (hi - lo) / 2;
            Element* element = this->items[middle];
            if (NameSort::greater(element, name))
                hi = middle;
            else if (NameSort::less(element, name))
                lo = middle + 1;
            else
                return element;
        }
        std::unique_ptr<Element> created(new Element());
        created->name = name;
        this->insert(created.get(), lo);
        return created.release();
    }
};
