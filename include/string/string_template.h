#pragma once
// The shared string: copies share one heap block and count its owners, so
// assignment costs no copy; a string takes a private copy of its text only
// before it changes it. The count is not atomic: strings that share a block
// are used by one thread at a time.
//
// A heap block holds a 32-bit owner count, the characters and a NUL; `data`
// points just past the count. Every empty string uses the static `zero`
// instead and has no count.

#include "container/serializable.h"

#include <cstdint>
#include <string>
#include <type_traits>

template <typename C> class CStringTemplate : public ISerializable {
    static_assert(sizeof(C) == 1, "the serial form counts characters as bytes");

public:
    // The shared empty text (a zero word) and the pointer every empty string
    // holds. Constant-initialised, so strings work in any static constructor.
    alignas(std::uint32_t) static inline C zero[sizeof(std::uint32_t)] = {};
    static constexpr C* sz = zero;

    CStringTemplate() = default;
    // A private copy of text; null gives the empty string.
    CStringTemplate(const C* text);
    CStringTemplate(const C* text, unsigned int n);
    // Shares other's block.
    CStringTemplate(const CStringTemplate& other);
    ~CStringTemplate() override;

    // Shares other's block; assignment to itself does nothing.
    CStringTemplate& operator=(const CStringTemplate& other);
    // Copies text, overwriting the own block in place when it is unshared and
    // of the same length; text may lie inside the own block; null empties.
    template <typename T> CStringTemplate& operator=(const T* text) {
        static_assert(std::is_same<T, C>::value, "assign text of the string's own character type");
        if (text == data)
            return *this;
        return assign(text, text ? static_cast<unsigned int>(std::char_traits<C>::length(text)) : 0);
    }
    // As operator= with a text of n characters (NULs included).
    CStringTemplate& assign(const C* text, unsigned int n);

    // Gives the string a private block of n characters, keeping the first
    // min(length, n); new characters are not initialised. setLength(length())
    // makes a shared string private before it is written to.
    CStringTemplate& setLength(unsigned int n);

    const C* c_str() const { return data; }
    // Write only into a private block (see setLength).
    C* c_str() { return data; }
    unsigned int length() const { return length_; }
    unsigned int Length() const { return length_; }
    bool empty() const { return length_ == 0; }
    // Number of strings sharing the block; 0 for the empty text.
    unsigned int shareCount() const;

    unsigned int serialSize(bool withCount) const override;
    bool serialize(IWriteStream& stream, bool withCount) const override;
    // Reads a text (NUL bytes are kept). A count of 0xFFFFFFFF or more
    // characters than the stream holds fails and keeps the old text.
    bool deserialize(IReadStream& stream, unsigned int sectionSize) override;

private:
    C* data = sz;
    std::uint32_t length_ = 0;

    static C* allocate(unsigned int n);
    static std::uint32_t& ownerCount(C* text);
    void release();
    void take(C* text, unsigned int n);
};

extern template class CStringTemplate<char>;
