/*
 * Implements CString, a length-counted text owning a block of length + 1 bytes that ends in NUL.
 * The shared byte zc stands in for every empty block, so empty strings need no heap memory.
 * strAllocate, strFree and strRelocate are the only allocation paths, and they hand out and skip
 * zc for sizes up to 1. Assignments and appends build the new block first and then install it
 * through replaceBlock or adoptFrom, so the source may alias the target. Indexing is 1-based and
 * range-checked, comparisons with texts and strings go through strcmp, and serialization routes to
 * the serial_text helpers.
 */
#include "string/str_class.h"

#include "container/exception.h"
#include "string/number_format.h"
#include "string/serial_text.h"

#include <cstring>
#include <string>

// Shared terminator for every allocation of size 0 or 1, so all empty strings point at it. strFree
// never deletes it, and clearStrayWrite is applied each time it is handed out.
char zc = 0;

namespace {

unsigned minimum(unsigned a, unsigned b) {
    return a < b ? a : b;
}

// The block for a text of n characters.
char* allocateText(unsigned n) {
    // For n = 0 this returns &zc and writes its NUL; otherwise the block has n + 1 bytes.
    char* block = strAllocate(n + 1);
    block[n] = 0;
    return block;
}

unsigned wideLength(const wchar_t* text) {
    unsigned count = 0;
    if (text)
        while (text[count])
            ++count;
    return count;
}

void copyBytes(char* to, const char* from, unsigned count) {
    if (count)
        std::memcpy(to, from, count);
}

int compareArray(const CString& s, const CArray<char>& array) {
    // Compares up to length + 1 bytes so the string's terminator takes part: "ab" against an array
    // a, b, c is smaller at the third byte.
    const unsigned n = minimum(s.length + 1, array.length());
    return n ? std::strncmp(s.data, array.data, n) : 0;
}

} // namespace

// Sizes 0 and 1 share zc instead of a heap block; larger sizes come from new[] and must go back
// through strFree.
char* strAllocate(unsigned size) {
    if (size > 1)
        return new char[size];
    clearStrayWrite(zc);
    return &zc;
}

void strFree(char* block) {
    if (block && block != &zc)
        delete[] block;
}

char* strRelocate(char* block, unsigned keep, unsigned size) {
    char* fresh = strAllocate(size);
    // Copies the first min(keep, size) bytes into the fresh block and frees the old one; the
    // caller writes the terminator.
    const unsigned n = minimum(keep, size);
    if (n && block)
        std::memmove(fresh, block, n);
    strFree(block);
    return fresh;
}

// Does not release the previous block, so call it only when data holds no owned block, as in
// constructors or after CStringNoConstruct.
void CString::makeCopy(const char* text, unsigned count) {
    data = allocateText(count);
    copyBytes(data, text, count);
    length = count;
}

// Frees the old block only after the caller has finished copying from it, which lets the source
// alias this string.
void CString::replaceBlock(char* block, unsigned count) {
    strFree(data);
    data = block;
    length = count;
}

// Construction

CString::CString() : data(&zc), length(0) {
    clearStrayWrite(zc);
}

// Leaves data null and length at the 0xFFFFFFFF marker; the caller must set both before any other
// use, though destroying it as is passes null to strFree, which skips it.
CString::CString(CStringNoConstruct) : data(nullptr), length(0xFFFFFFFFu) {}

CString::CString(const char* text) {
    makeCopy(text, text ? unsigned(std::strlen(text)) : 0);
}

CString::CString(const char* text, unsigned count) {
    // A null text or a count of 0xFFFFFFFF gives the empty string.
    if (!text || count == 0xFFFFFFFFu)
        count = 0;
    data = allocateText(count);
    length = count;
    // strncpy semantics: stop at the text's NUL, pad the rest with NULs.
    unsigned i = 0;
    for (; i < count && text[i]; ++i)
        data[i] = text[i];
    // Example: ("ab", 4) stores a, b, NUL, NUL with length 4; strlen then gives 2, which
    // corrupted() flags in operator+.
    if (i < count)
        std::memset(data + i, 0, count - i);
}

CString::CString(const wchar_t* text) : CString(text, wideLength(text)) {}

CString::CString(const wchar_t* text, unsigned count) {
    if (!text || count == 0xFFFFFFFFu)
        count = 0;
    data = allocateText(count);
    length = count;
    // Keeps the low eight bits of each unit, so 0xE9 stays 0xE9 and 0x20AC becomes 0xAC; a zero
    // unit inside count is copied as NUL.
    for (unsigned i = 0; i < count; ++i)
        data[i] = static_cast<char>(static_cast<unsigned>(text[i]) & 0xFF);
}

CString::CString(char c) {
    data = allocateText(1);
    data[0] = c;
    length = 1;
}

CString::CString(const CArray<char>& array) {
    const unsigned size = array.length();
    // Takes the elements up to the first NUL, or all of them if there is none.
    const char* end = size ? static_cast<const char*>(std::memchr(array.data, 0, size)) : nullptr;
    makeCopy(array.data, end ? unsigned(end - array.data) : size);
}

CString::CString(const CString& other) {
    makeCopy(other.data, other.length);
}

// The source is left as a valid empty string on zc, so its destructor frees nothing.
CString::CString(CString&& other) noexcept : data(other.data), length(other.length) {
    other.data = &zc;
    other.length = 0;
}

// Each signed type is paired with the unsigned type of equal width so makeSigned can take the
// magnitude of its most negative value.
CString::CString(short value) {
    makeSigned<short, unsigned short>(value);
}
CString::CString(unsigned short value) {
    makeUnsigned<unsigned short>(value);
}
CString::CString(int value) {
    makeSigned<int, unsigned int>(value);
}
CString::CString(long value) {
    makeSigned<long, unsigned long>(value);
}
CString::CString(unsigned int value) {
    makeUnsigned<unsigned int>(value);
}
CString::CString(unsigned long value) {
    makeUnsigned<unsigned long>(value);
}
CString::CString(long long value) {
    makeSigned<long long, unsigned long long>(value);
}
CString::CString(unsigned long long value) {
    makeUnsigned<unsigned long long>(value);
}
CString::CString(float value) {
    makeFloat(value);
}
CString::CString(double value) {
    makeFloat(value);
}
CString::CString(long double value) {
    makeFloat(value);
}
CString::CString(const void* pointer) : CString(PointerToHex(pointer)) {}

CString::~CString() {
    strFree(data);
}

// Assignment

CString& CString::operator=(const CString& other) {
    // Returns early on self-assignment and also when both strings share a block, such as two empty
    // strings on zc.
    if (data == other.data)
        return *this;
    char* block = allocateText(other.length);
    copyBytes(block, other.data, other.length);
    replaceBlock(block, other.length);
    return *this;
}

CString& CString::operator=(CString&& other) noexcept {
    if (this != &other)
        adoptFrom(other);
    return *this;
}

CString& CString::operator=(const char* text) {
    // A null text empties the string and frees any owned block; a string already empty on zc is
    // left alone.
    if (!text) {
        if (length != 0 || data != &zc)
            replaceBlock(strAllocate(0), 0);
        return *this;
    }
    // The text may lie inside our own block: copy before releasing.
    const unsigned n = unsigned(std::strlen(text));
    char* block = allocateText(n);
    copyBytes(block, text, n);
    replaceBlock(block, n);
    return *this;
}

CString& CString::operator=(const CArray<char>& array) {
    // The temporary's block is taken over and the temporary is left empty on zc, so its destructor
    // frees nothing.
    CString copy(array);
    adoptFrom(copy);
    return *this;
}

CString& CString::operator=(char c) {
    CString copy(c);
    adoptFrom(copy);
    return *this;
}

namespace {
template <typename T> CString& assignValue(CString& target, T value) {
    CString copy(value);
    target.adoptFrom(copy);
    return target;
}
} // namespace

CString& CString::operator=(short value) {
    return assignValue(*this, value);
}
CString& CString::operator=(unsigned short value) {
    return assignValue(*this, value);
}
CString& CString::operator=(int value) {
    return assignValue(*this, value);
}
CString& CString::operator=(long value) {
    return assignValue(*this, value);
}
CString& CString::operator=(unsigned int value) {
    return assignValue(*this, value);
}
CString& CString::operator=(unsigned long value) {
    return assignValue(*this, value);
}
CString& CString::operator=(long long value) {
    return assignValue(*this, value);
}
CString& CString::operator=(unsigned long long value) {
    return assignValue(*this, value);
}
CString& CString::operator=(float value) {
    return assignValue(*this, value);
}
CString& CString::operator=(double value) {
    return assignValue(*this, value);
}
CString& CString::operator=(long double value) {
    return assignValue(*this, value);
}

// Frees this string's block, takes the other's block and length, and leaves the other empty on zc;
// adopting from itself does nothing.
void CString::adoptFrom(CString& other) {
    if (&other == this)
        return;
    strFree(data);
    data = other.data;
    length = other.length;
    other.data = strAllocate(0);
    other.length = 0;
}

// Access

void CString::SetLength(unsigned n) {
    if (n == 0xFFFFFFFFu)
        return; // no block can hold it; the length would wrap
    // strRelocate keeps the old text up to the new size: "hello" with n = 2 copies three bytes,
    // and the NUL at data[2] yields "he". When growing, bytes past the old terminator are left for
    // the caller to fill.
    data = strRelocate(data, minimum(length + 1, n + 1), n + 1);
    data[n] = 0;
    length = n;
}

namespace {
// Indexes are 1-based, so valid i runs from 1 to length. The widening cast happens only after i >=
// 1, so negative signed indexes fail instead of wrapping.
template <typename I> bool inRange(I i, std::uint32_t length) {
    return i >= 1 && static_cast<unsigned long long>(i) <= length;
}
} // namespace

char CString::operator[](unsigned int i) const {
    // Reads outside 1..length yield 0.
    return inRange(i, length) ? data[i - 1] : 0;
}
char CString::operator[](int i) const {
    return inRange(i, length) ? data[i - 1] : 0;
}
char CString::operator[](unsigned char i) const {
    return inRange(i, length) ? data[i - 1] : 0;
}
char CString::operator[](unsigned long i) const {
    return inRange(i, length) ? data[i - 1] : 0;
}
char CString::operator[](long i) const {
    return inRange(i, length) ? data[i - 1] : 0;
}
char CString::operator[](unsigned long long i) const {
    return inRange(i, length) ? data[i - 1] : 0;
}
char CString::operator[](long long i) const {
    return inRange(i, length) ? data[i - 1] : 0;
}

char& CString::operator[](unsigned int i) {
    // Each overload keeps its own static spare byte; an out-of-range index returns it, so writes
    // past the text land there instead of in data.
    static char spare;
    if (inRange(i, length))
        return data[i - 1];
    clearStrayWrite(spare);
    return spare;
}
char& CString::operator[](int i) {
    static char spare;
    if (inRange(i, length))
        return data[i - 1];
    clearStrayWrite(spare);
    return spare;
}
char& CString::operator[](unsigned char i) {
    static char spare;
    if (inRange(i, length))
        return data[i - 1];
    clearStrayWrite(spare);
    return spare;
}
char& CString::operator[](unsigned long i) {
    static char spare;
    if (inRange(i, length))
        return data[i - 1];
    clearStrayWrite(spare);
    return spare;
}
char& CString::operator[](long i) {
    static char spare;
    if (inRange(i, length))
        return data[i - 1];
    clearStrayWrite(spare);
    return spare;
}
char& CString::operator[](unsigned long long i) {
    static char spare;
    if (inRange(i, length))
        return data[i - 1];
    clearStrayWrite(spare);
    return spare;
}
char& CString::operator[](long long i) {
    static char spare;
    if (inRange(i, length))
        return data[i - 1];
    clearStrayWrite(spare);
    return spare;
}

CString::operator CArray<char>() const {
    CArray<char> array(length); // a text array holds length + 1 elements
    // Copies the terminator along with the text.
    std::memcpy(array.data, data, length + 1);
    return array;
}

CString CString::toString() const {
    return *this;
}

// Concatenation

bool CString::corrupted(const CString& s) {
    // True when an embedded NUL makes strlen shorter than the stored length, as with CString("ab",
    // 4).
    return std::strlen(s.data) != s.length;
}

namespace {
[[noreturn]] void reportCorrupted(const char* which, unsigned line, const CString& s) {
    // The message gives both lengths and the text up to its first NUL; guardedThrow does not
    // return here.
    const CString message = CString(which) +
                            "string-data corrupted: strlen: " + CString(int(std::strlen(s.data))) +
                            " / stored is: " + CString(int(s.length)) + " in \"" + s.data + "\"";
    guardedThrow(TCodeLocation("include/string/str_class", "operator+", line), message);
}
} // namespace

CString CString::operator+(const CString& right) const {
    if (corrupted(*this))
        reportCorrupted("Local ", 2217, *this);
    if (corrupted(right))
        reportCorrupted("Remote ", 2223, right);
    // Both operands passed the check, so copying by stored length matches their terminated text;
    // the result gets exactly the summed length.
    CString result(CStringNoConstruct{});
    result.data = allocateText(length + right.length);
    result.length = length + right.length;
    copyBytes(result.data, data, length);
    copyBytes(result.data + length, right.data, right.length);
    return result;
}

CString CString::operator+(const char* right) const {
    // right is measured with strlen, so it must be a NUL-terminated text.
    const unsigned n = unsigned(std::strlen(right));
    CString result(CStringNoConstruct{});
    result.data = allocateText(length + n);
    result.length = length + n;
    copyBytes(result.data, data, length);
    copyBytes(result.data + length, right, n);
    return result;
}

CString CString::operator+(char c) const {
    CString result(CStringNoConstruct{});
    result.data = allocateText(length + 1);
    result.length = length + 1;
    copyBytes(result.data, data, length);
    result.data[length] = c;
    return result;
}

CString operator+(const char* left, const CString& right) {
    const unsigned n = unsigned(std::strlen(left));
    // Starts with left's characters, then SetLength grows the block and sets the terminator at the
    // new end, leaving the gap for the copy below.
    CString result(left, n);
    result.SetLength(n + right.length);
    copyBytes(result.data + n, right.data, right.length);
    return result;
}

CString operator+(char c, const CString& right) {
    CString result(c);
    result.SetLength(1 + right.length);
    copyBytes(result.data + 1, right.data, right.length);
    return result;
}

CString& CString::operator+=(const CString& right) {
    // right may be this string itself: the old block lives until the end.
    const unsigned n = length + right.length;
    // Both lengths are read before the swap: "ab" += itself gives "abab".
    char* block = allocateText(n);
    copyBytes(block, data, length);
    copyBytes(block + length, right.data, right.length);
    replaceBlock(block, n);
    return *this;
}

CString& CString::operator+=(const char* right) {
    // right may point into this string's own block, because the copy completes before replaceBlock
    // frees it.
    const unsigned add = unsigned(std::strlen(right));
    const unsigned n = length + add;
    char* block = allocateText(n);
    copyBytes(block, data, length);
    copyBytes(block + length, right, add);
    replaceBlock(block, n);
    return *this;
}

CString& CString::operator+=(char c) {
    char* block = allocateText(length + 1);
    copyBytes(block, data, length);
    block[length] = c;
    replaceBlock(block, length + 1);
    return *this;
}

// Comparison

bool CString::operator==(const CString& other) const {
    // strcmp stops at the first NUL, so stored length plays no part: CString("ab", 4) equals "ab".
    return std::strcmp(data, other.data) == 0;
}
bool CString::operator!=(const CString& other) const {
    return std::strcmp(data, other.data) != 0;
}
bool CString::operator<(const CString& other) const {
    return std::strcmp(data, other.data) < 0;
}
bool CString::operator>(const CString& other) const {
    return std::strcmp(data, other.data) > 0;
}
bool CString::operator<=(const CString& other) const {
    return std::strcmp(data, other.data) <= 0;
}
bool CString::operator>=(const CString& other) const {
    return std::strcmp(data, other.data) >= 0;
}

bool CString::operator==(const char* other) const {
    return std::strcmp(data, other) == 0;
}
bool CString::operator!=(const char* other) const {
    return std::strcmp(data, other) != 0;
}
bool CString::operator<(const char* other) const {
    return std::strcmp(data, other) < 0;
}
bool CString::operator>(const char* other) const {
    return std::strcmp(data, other) > 0;
}
bool CString::operator<=(const char* other) const {
    return std::strcmp(data, other) <= 0;
}
bool CString::operator>=(const char* other) const {
    return std::strcmp(data, other) >= 0;
}

bool operator==(const char* left, const CString& right) {
    return std::strcmp(left, right.data) == 0;
}
bool operator!=(const char* left, const CString& right) {
    return std::strcmp(left, right.data) != 0;
}
bool operator<(const char* left, const CString& right) {
    return std::strcmp(left, right.data) < 0;
}
bool operator>(const char* left, const CString& right) {
    return std::strcmp(left, right.data) > 0;
}
bool operator<=(const char* left, const CString& right) {
    return std::strcmp(left, right.data) <= 0;
}
bool operator>=(const char* left, const CString& right) {
    return std::strcmp(left, right.data) >= 0;
}

bool CString::operator==(const CArray<char>& array) const {
    return compareArray(*this, array) == 0;
}
bool CString::operator!=(const CArray<char>& array) const {
    return compareArray(*this, array) != 0;
}
bool CString::operator<(const CArray<char>& array) const {
    return compareArray(*this, array) < 0;
}
bool CString::operator>(const CArray<char>& array) const {
    return compareArray(*this, array) > 0;
}
bool CString::operator<=(const CArray<char>& array) const {
    return compareArray(*this, array) <= 0;
}
bool CString::operator>=(const CArray<char>& array) const {
    return compareArray(*this, array) >= 0;
}

bool CString::operator==(char c) const {
    // Equal only for a one-character string holding c; a c of 0 never matches, not even the empty
    // string.
    return c != 0 && data[0] == c && data[1] == 0;
}
bool CString::operator!=(char c) const {
    return !(data[0] == c && (data[0] == 0 || data[1] == 0));
}
bool CString::operator<(char c) const {
    // Orders by the first byte alone as signed char; an empty string contributes its terminator 0.
    return static_cast<signed char>(data[0]) < static_cast<signed char>(c);
}
bool CString::operator>(char c) const {
    return static_cast<signed char>(data[0]) > static_cast<signed char>(c);
}
bool CString::operator<=(char c) const {
    return static_cast<signed char>(data[0]) <= static_cast<signed char>(c);
}
bool CString::operator>=(char c) const {
    return static_cast<signed char>(data[0]) >= static_cast<signed char>(c);
}

// Serialization

unsigned int CString::serialSize(bool withCount) const {
    // Counts the text bytes only, plus four when a count precedes them.
    return length + (withCount ? 4 : 0);
}

bool CString::serialize(IWriteStream& stream, bool withCount) const {
    return writeSerialText(stream, data, length, withCount);
}

// The old text stays in place until the whole new text has arrived, so a
// failed read or a damaged count leaves the string as it was.
bool CString::deserialize(IReadStream& stream, unsigned int size) {
    std::string bytes;
    // size is either a byte count or ISerializable::OwnCount, which takes the count from the
    // stream.
    if (!readSerialText(stream, size, bytes))
        return false;
    // A NUL read would cut the text short of its length.
    for (char& c : bytes)
        if (!c)
            c = '_';
    // Example: bytes a, NUL, b arrive as "a_b", so strlen matches length and corrupted() stays
    // false.
    CString fresh(CStringNoConstruct{});
    fresh.makeCopy(bytes.data(), unsigned(bytes.size()));
    adoptFrom(fresh);
    return true;
}
