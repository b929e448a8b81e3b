#pragma once
// CString: the library's value string. The heap block always holds exactly
// the text and its terminator; every empty string shares the byte zc, so an
// empty string costs no allocation.

#include "container/array.h"
#include "container/serializable.h"
#include "string/range_search.h"
#include "string/to_string.h"

#include <cstdint>

// The text of every empty string. Plain data, so it exists before any
// constructor of any translation unit runs.
extern char zc;

// Undoes a stray write through an empty string or a spare character. Only
// writes when needed, so strings built in several threads do not race on
// the shared byte.
inline void clearStrayWrite(char& c) {
    if (c)
        c = 0;
}

// Tag selecting the unfilled constructor (data null, length all ones).
struct CStringNoConstruct {};

// Block functions shared by every string operation: sizes of 0 and 1 map
// to zc, larger ones to a new[] block of exactly that size.
char* strAllocate(unsigned size);
void strFree(char* block);
char* strRelocate(char* block, unsigned keep, unsigned size);

class CString : public ISerializable, public IToString {
public:
    char* data;
    std::uint32_t length;

    CString();
    explicit CString(CStringNoConstruct);
    CString(const char* text);
    CString(const char* text, unsigned count);
    CString(const wchar_t* text);
    CString(const wchar_t* text, unsigned count);
    CString(char c);
    CString(const CArray<char>& array);
    CString(const CString& other);
    CString(CString&& other) noexcept;
    CString(short value);
    CString(unsigned short value);
    CString(int value);
    CString(long value);
    CString(unsigned int value);
    CString(unsigned long value);
    CString(long long value);
    CString(unsigned long long value);
    CString(float value);
    CString(double value);
    CString(long double value);
    CString(const void* pointer);
    ~CString() override;

    CString& operator=(const CString& other);
    CString& operator=(CString&& other) noexcept;
    CString& operator=(const char* text);
    CString& operator=(const CArray<char>& array);
    CString& operator=(char c);
    CString& operator=(short value);
    CString& operator=(unsigned short value);
    CString& operator=(int value);
    CString& operator=(long value);
    CString& operator=(unsigned int value);
    CString& operator=(unsigned long value);
    CString& operator=(long long value);
    CString& operator=(unsigned long long value);
    CString& operator=(float value);
    CString& operator=(double value);
    CString& operator=(long double value);

    // Takes over other's block without copying; other becomes empty.
    void adoptFrom(CString& other);

    // Access. Writing through the pointer may change characters, never the
    // length or the terminator.
    const char* c_str() const { return data; }
    char* c_str() { return data; }
    operator const char*() const { return data; }
    operator char*() { return data; }
    std::uint32_t Length() const { return length; }
    // Resizes to exactly n characters, keeping what fits; characters past
    // the old text are left for the caller to fill.
    void SetLength(unsigned n);

    // Positions count from 1. Out of range, the constant forms give NUL and
    // the writable forms a spare character (per operator) set to NUL.
    char operator[](unsigned int i) const;
    char operator[](int i) const;
    char operator[](unsigned char i) const;
    char operator[](unsigned long i) const;
    char operator[](long i) const;
    char operator[](unsigned long long i) const;
    char operator[](long long i) const;
    char& operator[](unsigned int i);
    char& operator[](int i);
    char& operator[](unsigned char i);
    char& operator[](unsigned long i);
    char& operator[](long i);
    char& operator[](unsigned long long i);
    char& operator[](long long i);

    operator CArray<char>() const;
    CString toString() const override;

    // Concatenation. The join of two strings checks both texts against
    // their stored lengths and reports a corrupted one.
    CString operator+(const CString& right) const;
    CString operator+(const char* right) const;
    CString operator+(char c) const;
    CString& operator+=(const CString& right);
    CString& operator+=(const char* right);
    CString& operator+=(char c);

    bool operator==(const CString& other) const;
    bool operator!=(const CString& other) const;
    bool operator<(const CString& other) const;
    bool operator>(const CString& other) const;
    bool operator<=(const CString& other) const;
    bool operator>=(const CString& other) const;
    bool operator==(const char* other) const;
    bool operator!=(const char* other) const;
    bool operator<(const char* other) const;
    bool operator>(const char* other) const;
    bool operator<=(const char* other) const;
    bool operator>=(const char* other) const;
    bool operator==(char* other) const { return *this == static_cast<const char*>(other); }
    bool operator!=(char* other) const { return *this != static_cast<const char*>(other); }
    bool operator<(char* other) const { return *this < static_cast<const char*>(other); }
    bool operator>(char* other) const { return *this > static_cast<const char*>(other); }
    bool operator<=(char* other) const { return *this <= static_cast<const char*>(other); }
    bool operator>=(char* other) const { return *this >= static_cast<const char*>(other); }
    bool operator==(const CArray<char>& array) const;
    bool operator!=(const CArray<char>& array) const;
    bool operator<(const CArray<char>& array) const;
    bool operator>(const CArray<char>& array) const;
    bool operator<=(const CArray<char>& array) const;
    bool operator>=(const CArray<char>& array) const;
    // A single character: equal only to the one-character string holding
    // it (so the empty string is neither equal nor unequal to NUL); the
    // orderings compare the first character as a signed byte.
    bool operator==(char c) const;
    bool operator!=(char c) const;
    bool operator<(char c) const;
    bool operator>(char c) const;
    bool operator<=(char c) const;
    bool operator>=(char c) const;

    // Serial form: optional 32-bit little-endian count, then the bytes.
    unsigned int serialSize(bool withCount) const override;
    bool serialize(IWriteStream& stream, bool withCount) const override;
    bool deserialize(IReadStream& stream, unsigned int size) override;

    // Text operations. Positions count from 1 and 0 means "not found";
    // white space is blank, tab, carriage return and line feed.
    unsigned Pos(const char* pattern) const;
    unsigned Pos(const CString& pattern) const;
    unsigned Pos(char c) const;
    unsigned findWord(const char* word) const;
    unsigned findWord(const CString& word) const;
    unsigned count(char c) const;
    unsigned count(const char* pattern) const;
    bool beginsWith(const char* s) const;
    bool beginsWith(const CString& s) const;
    bool endsWith(const char* s) const;
    bool endsWith(const CString& s) const;

    CString SubString(int start, unsigned count) const;
    CString& Delete(unsigned position, unsigned count);
    // Insert takes a 0-based offset, insert a 1-based position (0 appends).
    void Insert(const CString& text, unsigned offset);
    void Insert(char c, unsigned offset);
    CString& insert(unsigned position, const CString& text);
    CString& insert(unsigned position, char c);

    CString& TrimThis();
    CString Trim() const;
    CString TrimLeft() const;
    CString TrimRight() const;
    unsigned trimmedLength() const;

    CString LowerCase() const;
    CString UpperCase() const;
    CString& convertToLowerCase();
    CString& convertToUpperCase();

    CString getBetween(const CString& open, const CString& close) const;
    char& firstChar();
    char& lastChar();
    char firstChar() const;
    char lastChar() const;
    CString firstWord() const;
    CString lastWord() const;

    CString& replace(char from, char to);
    CString& replace(const CString& pattern, const CString& replacement);

    // Number texts and readers.
    template <typename T, typename U> void makeSigned(T value);
    template <typename T> void makeUnsigned(T value);
    int ToInt() const;
    double ToDouble() const;

private:
    // Sets data/length to a fresh copy of count bytes of text (the old
    // block is not released).
    void makeCopy(const char* text, unsigned count);
    void replaceBlock(char* block, unsigned count);
    template <typename T> void makeFloat(T value);
    static bool corrupted(const CString& s);
};

CString operator+(const char* left, const CString& right);
CString operator+(char c, const CString& right);

bool operator==(const char* left, const CString& right);
bool operator!=(const char* left, const CString& right);
bool operator<(const char* left, const CString& right);
bool operator>(const char* left, const CString& right);
bool operator<=(const char* left, const CString& right);
bool operator>=(const char* left, const CString& right);
inline bool operator==(char* left, const CString& right) {
    return static_cast<const char*>(left) == right;
}
inline bool operator!=(char* left, const CString& right) {
    return static_cast<const char*>(left) != right;
}
inline bool operator<(char* left, const CString& right) {
    return static_cast<const char*>(left) < right;
}
inline bool operator>(char* left, const CString& right) {
    return static_cast<const char*>(left) > right;
}
inline bool operator<=(char* left, const CString& right) {
    return static_cast<const char*>(left) <= right;
}
inline bool operator>=(char* left, const CString& right) {
    return static_cast<const char*>(left) >= right;
}
