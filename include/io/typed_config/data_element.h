#pragma once
// Typed data elements: one value of one data type, with text conversion and
// a binary form. Int and float take 4 little-endian bytes, bool one byte
// (0 or 1; any other byte reads as true), a string a u32 little-endian byte
// count followed by its bytes. There is no type tag: the reader must know
// the type.
//
// Elements are owned by whoever made them (groups and data cells delete
// theirs). A bare CDataElement views bytes that the caller owns and never
// frees them.

#include "io/typed_config/data_types.h"
#include "string/str_class.h"

#include <cstdint>
#include <cstdio>

namespace Config {

class CDataElement {
public:
    std::uint32_t static_size = 0; // value bytes moved by load and save
    void* data_pntr = nullptr;     // those bytes; null for a string

    CDataElement() = default;
    // A view of size caller-owned bytes.
    CDataElement(void* bytes, unsigned size);
    CDataElement(const CDataElement&) = delete;
    CDataElement& operator=(const CDataElement&) = delete;
    virtual ~CDataElement();

    // True when the text converted; the value is unchanged otherwise. The
    // bare element accepts nothing.
    virtual bool setAsString(const CString& text);
    virtual CString getAsString() const;
    // Reads the binary form at the file's position; false on a short or
    // malformed read, which leaves the value unchanged.
    virtual bool load(std::FILE* f);
    // Writes the binary form; a short write is fatal.
    virtual void save(std::FILE* f) const;
    // A new element of the same variant and value, owned by the caller. The
    // copy of a bare element views the same caller-owned bytes.
    virtual CDataElement* duplicate() const;
};

class CIntDataElement : public CDataElement {
public:
    std::int32_t value;

    explicit CIntDataElement(int value = 0);
    bool setAsString(const CString& text) override; // decimal or 0x hexadecimal
    CString getAsString() const override;
    CDataElement* duplicate() const override;
};

class CFloatDataElement : public CDataElement {
public:
    float value;

    explicit CFloatDataElement(float value = 0.0f);
    bool setAsString(const CString& text) override;
    CString getAsString() const override;
    CDataElement* duplicate() const override;
};

class CBoolDataElement : public CDataElement {
public:
    bool value;

    explicit CBoolDataElement(bool value = false);
    // The boolean words; "TOGGLE" flips the current value.
    bool setAsString(const CString& text) override;
    CString getAsString() const override;
    // Any non-zero byte reads as true.
    bool load(std::FILE* f) override;
    CDataElement* duplicate() const override;
};

class CStrDataElement : public CDataElement {
public:
    CString value;

    CStrDataElement();
    explicit CStrDataElement(const CString& value);
    bool setAsString(const CString& text) override; // always true
    CString getAsString() const override;
    // Length-prefixed; a count the file cannot hold fails.
    bool load(std::FILE* f) override;
    void save(std::FILE* f) const override;
    CDataElement* duplicate() const override;
};

// A new element of the type's default value (0, 0.0, "", false), owned by
// the caller; any other type gives an inert bare element of size 0.
CDataElement* type2element(eDataType type);

} // namespace Config
