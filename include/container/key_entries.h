#pragma once
// Records pairing a key text with a typed value; each describes itself as a
// text. The pointer keys do not own what they point to.

#include "string/str_class.h"

#include <cstdint>

namespace Lists {

class CKeyEntry {
public:
    CString key;

    explicit CKeyEntry(const CString& key);
    virtual ~CKeyEntry();
    virtual CString toString() const;
};

class CStringKey : public CKeyEntry {
public:
    CString value;

    CStringKey(const CString& key, const CString& value);
    ~CStringKey() override;
    CString toString() const override;
};

class CIntKey : public CKeyEntry {
public:
    std::int32_t value;

    CIntKey(const CString& key, int value);
    ~CIntKey() override;
    CString toString() const override;
};

class CUnsignedKey : public CKeyEntry {
public:
    std::uint32_t value;

    CUnsignedKey(const CString& key, unsigned int value);
    ~CUnsignedKey() override;
    CString toString() const override;
};

class CFloatKey : public CKeyEntry {
public:
    float value;

    CFloatKey(const CString& key, float value);
    ~CFloatKey() override;
    CString toString() const override;
};

class CPointerKey : public CKeyEntry {
public:
    void* pointer;

    CPointerKey(const CString& key, void* pointer);
    ~CPointerKey() override;
    CString toString() const override;
};

// A string key with one extra byte of the caller's own meaning.
class CExtendedStringKey : public CStringKey {
public:
    std::uint8_t extra;

    CExtendedStringKey(const CString& key, const CString& value, unsigned char extra);
    ~CExtendedStringKey() override;
};

// A pointer key that describes a call: the key and the names of its
// arguments come from one blank-separated text, e.g. "draw count mode".
class CExtendedPointerKey : public CPointerKey {
public:
    std::uint8_t argumentCount;
    CString signature; // "draw <count> <mode>", missing names as "<argument>"

    CExtendedPointerKey(const CString& text, void* pointer, unsigned char argumentCount);
    ~CExtendedPointerKey() override;
    CString toString() const override;
};

} // namespace Lists
