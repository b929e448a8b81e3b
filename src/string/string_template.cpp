/*
 * Implements a reference-counted string whose text sits in a block headed by a 32-bit owner count.
 * Copies share a block and raise its count; release lowers the count and frees the block when the
 * last owner goes. sz stands for the empty text and is never counted or freed, so every access to
 * a count first checks for it. Changes build a fresh block and hand it to take, which drops the
 * old one; assign overwrites in place only when this string is the sole owner and the length stays
 * the same.
 */
#include "string/string_template.h"

#include "string/serial_text.h"

#include <cstring>
#include <new>

// A block for n characters with owner count 1 and a NUL at position n.
template <typename C> C* CStringTemplate<C>::allocate(unsigned int n) {
    // The block holds the count, then n characters, then the terminator; with n = 3 it takes 8
    // bytes, and the text starts 4 bytes in.
    const std::size_t bytes = sizeof(std::uint32_t) + std::size_t(n) + 1;
    void* block = ::operator new(bytes);
    *static_cast<std::uint32_t*>(block) = 1;
    C* text = reinterpret_cast<C*>(static_cast<unsigned char*>(block) + sizeof(std::uint32_t));
    text[n] = 0;
    return text;
}

template <typename C> std::uint32_t& CStringTemplate<C>::ownerCount(C* text) {
    return *reinterpret_cast<std::uint32_t*>(reinterpret_cast<unsigned char*>(text) - sizeof(std::uint32_t));
}

template <typename C> void CStringTemplate<C>::release() {
    // release leaves data as it is; callers replace it through take or are being destroyed.
    if (data == sz)
        return;
    std::uint32_t& owners = ownerCount(data);
    if (owners == 1)
        ::operator delete(&owners);
    else
        --owners;
}

// Releases the own block and holds text (a fresh block or the empty text).
template <typename C> void CStringTemplate<C>::take(C* text, unsigned int n) {
    release();
    data = text;
    length_ = n;
}

template <typename C> CStringTemplate<C>::CStringTemplate(const C* text) {
    *this = text;
}

template <typename C> CStringTemplate<C>::CStringTemplate(const C* text, unsigned int n) {
    assign(text, n);
}

template <typename C>
CStringTemplate<C>::CStringTemplate(const CStringTemplate& other) : data(other.data), length_(other.length_) {
    if (data != sz)
        ++ownerCount(data);
}

template <typename C> CStringTemplate<C>::~CStringTemplate() {
    release();
}

template <typename C> CStringTemplate<C>& CStringTemplate<C>::operator=(const CStringTemplate& other) {
    // Sharing the same block already needs no change.
    if (&other == this || other.data == data)
        return *this;
    if (other.data != sz)
        ++ownerCount(other.data);
    take(other.data, other.length_);
    return *this;
}

template <typename C> CStringTemplate<C>& CStringTemplate<C>::assign(const C* text, unsigned int n) {
    if (!text)
        n = 0;
    if (text == data && n == length_)
        return *this;
    // Overwrites in place only when this string is the block's sole owner, so no other holder sees
    // the change; memmove is used because text may lie inside the block.
    if (n == length_ && data != sz && ownerCount(data) == 1) {
        std::memmove(data, text, n);
        return *this;
    }
    // The new block is filled before the old one is released: text may lie
    // inside it.
    C* fresh = sz;
    if (n) {
        fresh = allocate(n);
        std::memcpy(fresh, text, n);
    }
    take(fresh, n);
    return *this;
}

template <typename C> CStringTemplate<C>& CStringTemplate<C>::setLength(unsigned int n) {
    // Keeps the first min(n, old length) characters; those past the old length are left unset
    // apart from the terminator. A shared block is replaced even at the same length, so the result
    // always has a sole owner.
    if (n == length_ && (data == sz || ownerCount(data) == 1))
        return *this;
    C* fresh = sz;
    if (n) {
        fresh = allocate(n);
        std::memcpy(fresh, data, n < length_ ? n : length_);
    }
    take(fresh, n);
    return *this;
}

template <typename C> unsigned int CStringTemplate<C>::shareCount() const {
    return data == sz ? 0 : ownerCount(data);
}

template <typename C> unsigned int CStringTemplate<C>::serialSize(bool withCount) const {
    // The count prefix takes 4 bytes.
    return length_ + (withCount ? 4 : 0);
}

template <typename C> bool CStringTemplate<C>::serialize(IWriteStream& stream, bool withCount) const {
    return writeSerialText(stream, data, length_, withCount);
}

template <typename C> bool CStringTemplate<C>::deserialize(IReadStream& stream, unsigned int sectionSize) {
    // The text is read aside and taken only once all of it arrived.
    std::string text;
    // On failure the string keeps its old text.
    if (!readSerialText(stream, sectionSize, text))
        return false;
    assign(text.data(), static_cast<unsigned int>(text.size()));
    return true;
}

template class CStringTemplate<char>;
