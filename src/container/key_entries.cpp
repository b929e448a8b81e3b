/*
 * Gives each kind of keyed entry a text form that names its kind, its key and its value; pointer
 * keys show only the key. CExtendedPointerKey instead parses a command text into a key, which is
 * its first word, and a signature. In the signature the following words appear in angle brackets,
 * padded with "<argument>" until there are argumentCount of them.
 */
#include "container/key_entries.h"

#include "string/number_format.h"

namespace Lists {

CKeyEntry::CKeyEntry(const CString& key_) : key(key_) {}
CKeyEntry::~CKeyEntry() = default;
CString CKeyEntry::toString() const {
    return "undefined " + key;
}

CStringKey::CStringKey(const CString& key_, const CString& value_) : CKeyEntry(key_), value(value_) {}
CStringKey::~CStringKey() = default;
CString CStringKey::toString() const {
    return "string-key " + key + " value " + value;
}

CIntKey::CIntKey(const CString& key_, int value_) : CKeyEntry(key_), value(value_) {}
CIntKey::~CIntKey() = default;
CString CIntKey::toString() const {
    return "int-key " + key + " value " + IntToStr(value);
}

CUnsignedKey::CUnsignedKey(const CString& key_, unsigned int value_) : CKeyEntry(key_), value(value_) {}
CUnsignedKey::~CUnsignedKey() = default;
CString CUnsignedKey::toString() const {
    return "unsigned-key " + key + " value " + CString(static_cast<unsigned int>(value));
}

CFloatKey::CFloatKey(const CString& key_, float value_) : CKeyEntry(key_), value(value_) {}
CFloatKey::~CFloatKey() = default;
CString CFloatKey::toString() const {
    return "float-key " + key + " value " + FloatToStr(value);
}

CPointerKey::CPointerKey(const CString& key_, void* pointer_) : CKeyEntry(key_), pointer(pointer_) {}
CPointerKey::~CPointerKey() = default;
CString CPointerKey::toString() const {
    return "pointer-key " + key;
}

CExtendedStringKey::CExtendedStringKey(const CString& key_, const CString& value_, unsigned char extra_)
    : CStringKey(key_, value_), extra(extra_) {}
CExtendedStringKey::~CExtendedStringKey() = default;

CExtendedPointerKey::CExtendedPointerKey(const CString& text, void* pointer_, unsigned char argumentCount_)
    : CPointerKey(CString(), pointer_), argumentCount(argumentCount_) {
    const char* chars = text.c_str();
    const unsigned length = text.Length();
    unsigned words = 0;
    unsigned wordStart = 0;

    // A word ends at a blank only once it has two characters; a shorter
    // word keeps the blank as part of itself.
    auto takeWord = [&](unsigned end) {
        CString word(chars + wordStart, end - wordStart);
        if (words == 0) {
            key = word;
            signature = word;
        } else {
            signature += " <";
            signature += word;
            signature += ">";
        }
        ++words;
    };

    unsigned i = 0;
    // Stops once the key and argumentCount further words are taken; any later text is ignored. For
    // "move to place" with argumentCount 2 the words are "move", "to" and "place", giving the
    // signature "move <to> <place>".
    for (; i < length && words <= argumentCount; ++i) {
        if (chars[i] == ' ' && i - wordStart >= 2) {
            takeWord(i);
            wordStart = i + 1;
        }
    }
    // The last word is taken only if the loop reached the end of the text, still wants words, and
    // the word has at least two characters. A one-character tail such as the "x" in "go x" is
    // dropped, and its slot is padded below.
    if (i == length && words <= argumentCount && length - wordStart >= 2)
        takeWord(length);
    // Fills the missing arguments: "go x" with argumentCount 1 gives "go <argument>". An empty
    // text leaves the key empty and the signature made only of "<argument>" parts.
    while (words <= argumentCount) {
        signature += " <argument>";
        ++words;
    }
}

CExtendedPointerKey::~CExtendedPointerKey() = default;

CString CExtendedPointerKey::toString() const {
    return "extended pointer-key " + signature;
}

} // namespace Lists
