#pragma once
// Open-addressing hash tables with linear probing over one exact-size array
// of carriers. Each carrier keeps its key's hash, so a search compares keys
// only when the hashes match and resizing never hashes a key again. Removal
// shifts later entries back, so no tombstones are needed. There is no
// iteration operation: users walk `carriers` in slot order and take the
// occupied ones.

#include "container/array.h"
#include "container/exception.h"
#include "string/str_class.h"

#include <cstring>
#include <type_traits>
#include <utility>

// The hash policy: identity for unsigned keys, the one-at-a-time hash over
// signed bytes for texts and integer arrays.
struct CStdHash {
    static unsigned int hash(unsigned int key) { return key; }
    static unsigned int hash(const char* text) {
        unsigned int h = 0;
        while (*text)
            h = mix(h, *text++);
        return finish(h);
    }
    static unsigned int hash(const CString& key) { return hashBytes(key.c_str(), key.Length()); }
    static unsigned int hash(const CArray<int>& key) {
        const char* bytes = reinterpret_cast<const char*>(key.data);
        return hashBytes(bytes, key.contentSize());
    }

    static unsigned int hashBytes(const char* bytes, unsigned int length) {
        unsigned int h = 0;
        for (unsigned int i = 0; i < length; ++i)
            h = mix(h, bytes[i]);
        return finish(h);
    }

private:
    static unsigned int mix(unsigned int h, char byte) {
        h += static_cast<unsigned int>(static_cast<int>(static_cast<signed char>(byte)));
        h += h << 10;
        h ^= h >> 6;
        return h;
    }
    static unsigned int finish(unsigned int h) {
        h += h << 3;
        h ^= h >> 11;
        h += h << 15;
        return h;
    }
};

namespace HashTableDetail {

template <typename T> constexpr bool isText() {
    using D = std::decay_t<T>;
    return std::is_same<D, const char*>::value || std::is_same<D, char*>::value;
}

// Key equality between a stored key and a search argument.
template <typename K, typename T> bool keyEquals(const K& stored, const T& key) {
    if constexpr (std::is_arithmetic<K>::value && std::is_arithmetic<T>::value)
        return stored == static_cast<K>(key);
    else if constexpr (isText<K>() && isText<T>())
        return std::strcmp(stored, key) == 0;
    else
        return stored == key;
}

// Stores a search argument as a key.
template <typename K, typename T> void assignKey(K& stored, const T& key) {
    if constexpr (std::is_arithmetic<K>::value && std::is_arithmetic<T>::value)
        stored = static_cast<K>(key);
    else
        stored = key;
}

} // namespace HashTableDetail

template <typename K, typename V, typename H> class CGenericHashTable {
public:
    struct tCarrier {
        K key{};
        unsigned int hash = 0; // the hash the key was entered with
        V value{};
        bool occupied = false;
    };

    static constexpr unsigned int initialLength = 4;

    CArray<tCarrier> carriers;
    unsigned int count = 0; // occupied carriers; always below the length

    CGenericHashTable() : carriers(initialLength) {}
    virtual ~CGenericHashTable() = default;

    // Locates the key's carrier. With create, an absent key is entered (its
    // value left for the caller to assign) and the table first doubles when
    // count + 1 reaches 0.8 of the length, also when the key is present.
    // Without create, an absent key gives the unoccupied carrier where the
    // search ended.
    template <typename T> tCarrier* find(unsigned int hash, const T& key, bool create, bool* created) {
        if (create && double(count + 1) >= 0.8 * double(carriers.length()))
            resize(2 * carriers.length());
        tCarrier* carrier = probe(hash, key);
        bool entered = false;
        if (create && !carrier->occupied) {
            HashTableDetail::assignKey(carrier->key, key);
            carrier->hash = hash;
            carrier->occupied = true;
            ++count;
            if (count == carriers.length())
                reportOverflow();
            entered = true;
        }
        if (created)
            *created = entered;
        return carrier;
    }

    template <typename T> const tCarrier* find(unsigned int hash, const T& key) const {
        return probe(hash, key);
    }

    // Re-places every entry into a new array of `length` carriers. A length
    // that could not hold every entry plus one free carrier is refused.
    void resize(unsigned int length) {
        if (length <= count)
            return;
        CArray<tCarrier> fresh(length);
        for (unsigned int i = 0; i < fresh.length(); ++i)
            fresh[i].occupied = false;
        for (unsigned int i = 0; i < carriers.length(); ++i) {
            tCarrier& source = carriers[i];
            if (source.occupied)
                *probe(fresh, source.hash, source.key) = std::move(source);
        }
        carriers.adoptFrom(fresh);
    }

    template <typename T> void set(const T& key, const V& value) {
        find(H::hash(key), key, true, nullptr)->value = value;
    }

    template <typename T> void set(const T& key) { find(H::hash(key), key, true, nullptr); }

    template <typename T> bool query(const T& key, V& out) const {
        const tCarrier* carrier = find(H::hash(key), key);
        if (!carrier->occupied)
            return false;
        out = carrier->value;
        return true;
    }

    template <typename T> bool isset(const T& key) const { return find(H::hash(key), key)->occupied; }

    // Removes the key's entry by shifting later entries of its probe run
    // back, then halves the table when fewer than 0.2 of it stay occupied.
    // The value is not deleted.
    template <typename T> void unset(const T& key) {
        const unsigned int length = carriers.length();
        unsigned int hole = unsigned(probe(H::hash(key), key) - carriers.data);
        if (!carriers[hole].occupied)
            return;
        unsigned int j = hole;
        for (;;) {
            if (++j == length)
                j = 0;
            tCarrier& candidate = carriers[j];
            if (!candidate.occupied)
                break;
            const unsigned int home = homeSlot(candidate.hash, length);
            const bool moves = j > hole ? (home <= hole || home > j) : (home <= hole && home > j);
            if (moves) {
                carriers[hole] = std::move(candidate);
                hole = j;
            }
        }
        carriers[hole].occupied = false;
        --count;
        if (0.2 * double(length) > double(count) && length > initialLength)
            resize(length / 2);
    }

    // Removes every entry and returns to 4 carriers; stored pointers are not
    // deleted.
    void clear() {
        count = 0;
        if (carriers.length() != initialLength)
            carriers.resize(initialLength);
        clearOccupied();
    }

protected:
    // A full table. The growth rule keeps this from happening; it guards the
    // invariant that every probe ends at an unoccupied carrier.
    static void reportOverflow() {
        guardedThrow(TCodeLocation("include/container/hashtable", "find", 113), "hashtable overflow");
    }

private:
    // hash % length; the table doubles and halves from 4, so its length is
    // a power of two unless a caller resized it otherwise, and a mask is
    // much cheaper than a division.
    static unsigned int homeSlot(unsigned int hash, unsigned int length) {
        return (length & (length - 1)) == 0 ? hash & (length - 1) : hash % length;
    }

    template <typename T> tCarrier* probe(unsigned int hash, const T& key) const {
        return probe(carriers, hash, key);
    }

    // Linear probing from the home slot to the key or the first unoccupied
    // carrier; there always is one, because count stays below the length.
    template <typename T>
    static tCarrier* probe(const CArray<tCarrier>& slots, unsigned int hash, const T& key) {
        const unsigned int length = slots.length();
        unsigned int i = homeSlot(hash, length);
        while (slots[i].occupied) {
            if (slots[i].hash == hash && HashTableDetail::keyEquals(slots[i].key, key))
                break;
            if (++i == length)
                i = 0;
        }
        return slots.data + i;
    }

    void clearOccupied() {
        for (unsigned int i = 0; i < carriers.length(); ++i)
            carriers[i].occupied = false;
    }
};

// Owning form: values are pointers to objects the table deletes when it is
// cleared or destroyed (not on unset).
template <typename K, typename V, typename H>
class CGenericHashContainer : public CGenericHashTable<K, V*, H> {
public:
    using Table = CGenericHashTable<K, V*, H>;

    CGenericHashContainer() = default;
    CGenericHashContainer(const CGenericHashContainer&) = delete;
    CGenericHashContainer& operator=(const CGenericHashContainer&) = delete;
    ~CGenericHashContainer() override { deleteValues(); }

    void clear() {
        deleteValues();
        Table::clear();
    }

private:
    void deleteValues() {
        for (unsigned int i = 0; i < this->carriers.length(); ++i) {
            auto& carrier = this->carriers[i];
            if (carrier.occupied && carrier.value) {
                delete carrier.value;
                carrier.value = nullptr;
            }
        }
    }
};

template <typename V> class CHashTable : public CGenericHashTable<CString, V, CStdHash> {
public:
    CHashTable() = default;
    ~CHashTable() override = default;
};

template <typename V> class CHashContainer : public CGenericHashContainer<CString, V, CStdHash> {
public:
    CHashContainer() = default;
    ~CHashContainer() override = default;
};

template <typename V> class CIndexTable : public CGenericHashTable<unsigned int, V, CStdHash> {
public:
    CIndexTable() = default;
    ~CIndexTable() override = default;
};

template <typename V> class CIndexContainer : public CGenericHashContainer<unsigned int, V, CStdHash> {
public:
    CIndexContainer() = default;
    ~CIndexContainer() override = default;
};
