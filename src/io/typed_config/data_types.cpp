/*
 * Maps data types and field kinds to and from their names, and renders packed format strings as
 * short text, three bytes per field. The name tables are indexed by the enum value. In format
 * strings the kind and type bytes count from 1, so they index the tables at one less.
 */
#include "io/typed_config/data_types.h"

#include <cstring>

namespace Config {

const char* const GLOBAL_DATA_NAME[DataTypeCount + 1] = {"int", "float", "string", "bool", nullptr};
const char* const GLOBAL_DATA_NAMESHORT[DataTypeCount] = {"int", "fl", "str", "bool"};
const std::uint8_t GLOBAL_DATA_SIZE[DataTypeCount] = {4, 4, 1, 1};
const char* const GLOBAL_FIELD_NAME[FieldKindCount] = {"skip", "simple", "multikey", "selection",
                                                       "multiselection"};
const char* const GLOBAL_FIELD_NAMESHORT[FieldKindCount] = {"skp", "", "mulkey", "field", "field"};

const char* type2str(eDataType type) {
    if (type >= 0 && type < DataTypeCount)
        return GLOBAL_DATA_NAME[type];
    // Values outside the table give "undef" only for DataUndefined and "bad type" for anything
    // else.
    return type == DataUndefined ? "undef" : "bad type";
}

eDataType str2type(const CString& name) {
    for (int i = 0; i < DataTypeCount; ++i)
        if (name == GLOBAL_DATA_NAME[i])
            return eDataType(i);
    return DataUndefined;
}

unsigned getFieldID(const CString& name) {
    for (unsigned i = 0; i < FieldKindCount; ++i)
        if (name == GLOBAL_FIELD_NAME[i])
            return i;
    // No match yields all ones, which CDataNode::solve treats as out of range and reads as a
    // simple field.
    return 0xFFFFFFFFu;
}

bool formatMatch(const CString& a, const CString& b) {
    if (a.Length() != b.Length())
        return false;
    const char* pa = a.c_str();
    const char* pb = b.c_str();
    // A triple whose kind byte is 1 in either string is skipped, so a skipped field matches
    // anything at that position as long as the lengths agree.
    for (unsigned i = 0; i + 3 <= a.Length(); i += 3) {
        if (pa[i + 1] == 1 || pb[i + 1] == 1)
            continue;
        if (std::memcmp(pa + i, pb + i, 3) != 0)
            return false;
    }
    return true;
}

CString getFormatDescription(const CString& format) {
    CString text;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(format.c_str());
    for (unsigned i = 0; i + 3 <= format.Length(); i += 3) {
        const unsigned open = p[i];
        const unsigned kind = p[i + 1];
        const unsigned type = p[i + 2];
        if (i)
            text += ",";
        // For example, {0,3,2} gives "open mulkey(fl)". {1,2,1} gives "(int)" because the short
        // name of kind 2 is empty. Kind 1 gives "skp()" with neither "open" nor a type.
        if (kind != 1 && open != 1)
            text += "open ";
        text += kind >= 1 && kind <= FieldKindCount ? GLOBAL_FIELD_NAMESHORT[kind - 1] : "?";
        text += "(";
        if (kind != 1)
            text += type >= 1 && type <= unsigned(DataTypeCount) ? GLOBAL_DATA_NAMESHORT[type - 1] : "undef";
        text += ")";
    }
    return text;
}

} // namespace Config
