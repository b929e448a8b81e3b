#pragma once
// An owning doubly linked list around a sentinel node with its own iteration
// cursor, and the hash list that joins such a list to a hash table mapping
// each key to its node: elements keep the order in which their keys were
// first defined and are found by key without walking the list.

#include "container/hashtable.h"

#include <memory>

template <typename T> struct CLinkedCarrier {
    CLinkedCarrier* next;
    CLinkedCarrier* prev;
    T* element; // null only in the sentinel
};

template <typename T> class CLinkedList {
public:
    CLinkedCarrier<T> sentinel;
    CLinkedCarrier<T>* cursor;
    unsigned int count = 0;

    CLinkedList() : sentinel{&sentinel, &sentinel, nullptr}, cursor(&sentinel) {}
    // Two lists owning the same elements would delete them twice.
    CLinkedList(const CLinkedList&) = delete;
    CLinkedList& operator=(const CLinkedList&) = delete;
    virtual ~CLinkedList() { clear(); }

    // Deletes every element and frees every node, first to last.
    void clear() {
        CLinkedCarrier<T>* node = sentinel.next;
        sentinel.next = sentinel.prev = &sentinel;
        cursor = &sentinel;
        count = 0;
        while (node != &sentinel) {
            CLinkedCarrier<T>* following = node->next;
            delete node->element;
            delete node;
            node = following;
        }
    }

    // Links a node holding element in at the end; the list owns the element.
    CLinkedCarrier<T>* append(T* element) {
        CLinkedCarrier<T>* node = new CLinkedCarrier<T>{&sentinel, sentinel.prev, element};
        sentinel.prev->next = node;
        sentinel.prev = node;
        ++count;
        return node;
    }

    // Takes the node out and frees it; returns its element, not deleted. The
    // sentinel (or null) is refused with null. A cursor on the node steps
    // back, so an iteration goes on with the following element.
    T* unlink(CLinkedCarrier<T>* node) {
        if (!node || node == &sentinel)
            return nullptr;
        if (cursor == node)
            cursor = node->prev;
        node->prev->next = node->next;
        node->next->prev = node->prev;
        T* element = node->element;
        delete node;
        --count;
        return element;
    }

    void reset() { cursor = &sentinel; }

    // The next element, or null at the end; after the null the next call
    // starts again with the first element.
    T* each() {
        cursor = cursor->next;
        return cursor->element;
    }
};

template <typename K, typename T, typename H>
class CGenericHashList : public CLinkedList<T>, public CGenericHashTable<K, CLinkedCarrier<T>*, H> {
public:
    using List = CLinkedList<T>;
    using Index = CGenericHashTable<K, CLinkedCarrier<T>*, H>;
    using List::count;
    using List::each;
    using List::reset;

    CGenericHashList() = default;
    ~CGenericHashList() override = default;

    // The element under key; an absent key gets a default-constructed
    // element appended at the end.
    template <typename K2> T& define(const K2& key) {
        bool created = false;
        auto* carrier = Index::find(H::hash(key), key, true, &created);
        if (created)
            carrier->value = nullptr;
        if (!carrier->value)
            attach(carrier, std::unique_ptr<T>(new T()));
        else if (!carrier->value->element)
            carrier->value->element = new T();
        return *carrier->value->element;
    }

    template <typename K2> T* lookup(const K2& key) const {
        const auto* carrier = Index::find(H::hash(key), key);
        if (!carrier->occupied || !carrier->value)
            return nullptr;
        return carrier->value->element;
    }

    // Removes the key and deletes its element.
    template <typename K2> void unset(const K2& key) {
        const auto* carrier = Index::find(H::hash(key), key);
        if (!carrier->occupied)
            return;
        CLinkedCarrier<T>* node = carrier->value;
        Index::unset(key);
        delete List::unlink(node);
    }

    void clear() {
        Index::clear();
        List::clear();
    }

    // Makes this list a copy of source, with copies of its elements in the
    // source's order. Assigning a list to itself leaves it unchanged.
    CGenericHashList& operator=(const CGenericHashList& source) {
        if (&source == this)
            return *this;
        clear();
        for (const CLinkedCarrier<T>* node = source.sentinel.next; node != &source.sentinel;
             node = node->next) {
            const auto* keyCarrier = source.carrierOf(node);
            if (!keyCarrier || !node->element)
                continue;
            std::unique_ptr<T> copy(new T(*node->element));
            auto* carrier = Index::find(keyCarrier->hash, keyCarrier->key, true, nullptr);
            carrier->value = nullptr;
            attach(carrier, std::move(copy));
        }
        return *this;
    }

private:
    // Appends element and points carrier at its node. The carrier is taken
    // by its slot, because appending cannot move the index.
    template <typename Carrier> void attach(Carrier* carrier, std::unique_ptr<T> element) {
        carrier->value = List::append(element.get());
        element.release();
    }

    // The occupied index carrier whose value is node (scan in slot order).
    const typename Index::tCarrier* carrierOf(const CLinkedCarrier<T>* node) const {
        for (unsigned int i = 0; i < this->carriers.length(); ++i) {
            const auto& carrier = this->carriers[i];
            if (carrier.occupied && carrier.value == node)
                return &carrier;
        }
        return nullptr;
    }
};

template <typename T> class CStringMappedList : public CGenericHashList<CString, T, CStdHash> {
public:
    CStringMappedList() = default;
    ~CStringMappedList() override = default;
    CStringMappedList& operator=(const CStringMappedList& source) {
        CGenericHashList<CString, T, CStdHash>::operator=(source);
        return *this;
    }
};
