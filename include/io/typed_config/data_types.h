#pragma once
// The vocabulary of the typed configuration: data types and field kinds
// with their name tables, and the format codes of records (three bytes per
// field: open flag + 1, field kind + 1, data type + 1, never a zero byte).

#include "string/str_class.h"

#include <cstdint>

namespace Config {

enum eDataType : std::int32_t {
    DataUndefined = -1,
    DataInt = 0,
    DataFloat = 1,
    DataString = 2,
    DataBool = 3,
};
constexpr int DataTypeCount = 4;

enum eFieldKind : std::uint32_t {
    FieldSkip = 0,
    FieldSimple = 1,
    FieldMultikey = 2,
    FieldSelection = 3,
    FieldMultiselection = 4,
};
constexpr unsigned FieldKindCount = 5;

// Indexed by eDataType; GLOBAL_DATA_NAME ends with a null entry.
extern const char* const GLOBAL_DATA_NAME[DataTypeCount + 1];
extern const char* const GLOBAL_DATA_NAMESHORT[DataTypeCount];
extern const std::uint8_t GLOBAL_DATA_SIZE[DataTypeCount];
// Indexed by eFieldKind.
extern const char* const GLOBAL_FIELD_NAME[FieldKindCount];
extern const char* const GLOBAL_FIELD_NAMESHORT[FieldKindCount];

// The format byte of a data type that is none of the four (undefined or
// damaged): one past the defined codes, so a field always takes three bytes.
constexpr char FormatTypeUndefined = char(DataTypeCount + 1);

// The type's name, "undef" for DataUndefined, "bad type" for anything else.
const char* type2str(eDataType type);
// Index of the exactly equal GLOBAL_DATA_NAME entry, DataUndefined if none.
eDataType str2type(const CString& name);
// Index of the exactly equal GLOBAL_FIELD_NAME entry, 0xFFFFFFFF if none.
unsigned getFieldID(const CString& name);

// Formats of equal length whose whole three-byte fields match pairwise; a
// field whose kind byte is 1 (skip) in either text matches any field.
bool formatMatch(const CString& a, const CString& b);
// Readable form of a format, e.g. "open mulkey(fl),(int),skp()". Bytes
// outside the defined codes are described as "?" or "undef".
CString getFormatDescription(const CString& format);

} // namespace Config
