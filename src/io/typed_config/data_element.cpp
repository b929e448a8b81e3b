/*
 * Wraps typed configuration values so they can be set from text, shown as text, and moved to and
 * from a binary stream. The base element is only a view on static_size bytes at data_pntr. The
 * int, float and bool kinds aim that view at their own value field, so the inherited load and save
 * move those bytes unchanged. The bool kind overrides load to read a single byte, and the string
 * kind overrides both load and save with a 32-bit length prefix. type2element builds an empty
 * element for a data type and falls back to a bare element.
 */
#include "io/typed_config/data_element.h"

#include "binary_io.h"
#include "container/exception.h"
#include "string/converter.h"
#include "string/number_format.h"

#include <cstring>
#include <vector>

namespace Config {

// ------------------------------------------------------------------- bare

CDataElement::CDataElement(void* bytes, unsigned size) : static_size(size), data_pntr(bytes) {}

CDataElement::~CDataElement() = default;

// A bare element accepts no text, so setting or adding through text fails for a group whose type
// has no element class.
bool CDataElement::setAsString(const CString&) {
    return false;
}

CString CDataElement::getAsString() const {
    return CString();
}

bool CDataElement::load(std::FILE* f) {
    // With no bytes to move, a load succeeds without touching the stream.
    if (!static_size)
        return true;
    // Read aside first so a short read leaves the value as it was.
    unsigned char small[8];
    std::vector<unsigned char> large;
    unsigned char* scratch = small;
    // Values of up to 8 bytes use the stack buffer; larger ones, for example 12 bytes, take a heap
    // buffer of exactly static_size.
    if (static_size > sizeof small) {
        large.resize(static_size);
        scratch = large.data();
    }
    if (std::fread(scratch, 1, static_size, f) != static_size)
        return false;
    std::memcpy(data_pntr, scratch, static_size);
    return true;
}

void CDataElement::save(std::FILE* f) const {
    // A short write is fatal here, while load reports a short read through its result.
    if (static_size && std::fwrite(data_pntr, 1, static_size, f) != static_size)
        fatal(TCodeLocation(Binary::Source, "save", 1311),
              "[fwrite(data_pntr,1,static_size,f)==static_size] evaluates to false");
}

CDataElement* CDataElement::duplicate() const {
    // The copy points at the same bytes as this element, so both of them read and write one value.
    return new CDataElement(data_pntr, static_size);
}

// -------------------------------------------------------------------- int

CIntDataElement::CIntDataElement(int value_) : value(value_) {
    // Once size and pointer are aimed at value, the inherited load and save move these 4 bytes
    // directly.
    static_size = 4;
    data_pntr = &value;
}

bool CIntDataElement::setAsString(const CString& text) {
    // Converting into a local leaves value as it was when the text is not an int.
    int converted;
    if (!convertToInt(text.c_str(), converted))
        return false;
    value = converted;
    return true;
}

CString CIntDataElement::getAsString() const {
    return CString(int(value));
}

CDataElement* CIntDataElement::duplicate() const {
    return new CIntDataElement(value);
}

// ------------------------------------------------------------------ float

CFloatDataElement::CFloatDataElement(float value_) : value(value_) {
    static_size = 4;
    data_pntr = &value;
}

bool CFloatDataElement::setAsString(const CString& text) {
    return convertToFloat(text.c_str(), value);
}

CString CFloatDataElement::getAsString() const {
    return FloatToStr(value);
}

CDataElement* CFloatDataElement::duplicate() const {
    return new CFloatDataElement(value);
}

// ------------------------------------------------------------------- bool

CBoolDataElement::CBoolDataElement(bool value_) : value(value_) {
    static_size = 1;
    data_pntr = &value;
}

bool CBoolDataElement::setAsString(const CString& text) {
    return convertToBool(text.c_str(), value);
}

CString CBoolDataElement::getAsString() const {
    return value ? "true" : "false";
}

bool CBoolDataElement::load(std::FILE* f) {
    // Any nonzero byte reads as true, so a stored 2 loads as true and is saved back as 1.
    unsigned char byte;
    if (std::fread(&byte, 1, 1, f) != 1)
        return false;
    value = byte != 0;
    return true;
}

CDataElement* CBoolDataElement::duplicate() const {
    return new CBoolDataElement(value);
}

// ----------------------------------------------------------------- string

CStrDataElement::CStrDataElement() = default;

CStrDataElement::CStrDataElement(const CString& value_) : value(value_) {}

bool CStrDataElement::setAsString(const CString& text) {
    value = text;
    return true;
}

CString CStrDataElement::getAsString() const {
    return value;
}

bool CStrDataElement::load(std::FILE* f) {
    // The layout matches save: a 32-bit length, then that many bytes of text with no terminator.
    std::uint32_t count;
    if (!Binary::readU32(f, count))
        return false;
    return Binary::readText(f, count, value);
}

void CStrDataElement::save(std::FILE* f) const {
    Binary::writeU32(f, value.Length(), "save", 1311);
    if (value.Length() && std::fwrite(value.c_str(), 1, value.Length(), f) != value.Length())
        fatal(TCodeLocation(Binary::Source, "save", 1311),
              "[fwrite(data_pntr,1,static_size,f)==static_size] evaluates to false");
}

CDataElement* CStrDataElement::duplicate() const {
    return new CStrDataElement(value);
}

CDataElement* type2element(eDataType type) {
    // Unknown types, DataUndefined among them, get a bare element, whose text conversions always
    // fail.
    switch (type) {
    case DataInt:
        return new CIntDataElement();
    case DataFloat:
        return new CFloatDataElement();
    case DataString:
        return new CStrDataElement();
    case DataBool:
        return new CBoolDataElement();
    default:
        return new CDataElement();
    }
}

} // namespace Config
