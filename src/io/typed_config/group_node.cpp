/*
 * Holds a flat list of typed elements under one tree node and gives access to them by index. Every
 * element is meant to share the group's type: the add methods check it and type2element builds new
 * elements from it, so the getters can cast by the group type alone. Groups are filled by parsing
 * text, by count or by binary load. String groups also serve as a stack of "__"-marked active
 * entries and as a key table searched by indexSeekLast.
 */
#include "io/typed_config/group_node.h"
#include "string/number_format.h"

#include "binary_io.h"
#include "container/exception.h"
#include "string/message.h"
#include "string/string_buffer.h"

#include <cstring>
#include <memory>
#include <strings.h>

namespace Config {

CGroupNode::CGroupNode(const CString& name_, const CString& operatorText_, const CString& text, int& code,
                       Lists::CStringList& errors, Lists::CPolyTree* root)
    : Lists::CTreeNode(name_), operatorText(operatorText_) {
    Lists::CTreeNode::type = "Group";
    solve(text, code, errors, root);
}

CGroupNode::CGroupNode(const CString& name_, const CString& text, int& code, Lists::CStringList& errors,
                       Lists::CPolyTree* root)
    : CGroupNode(name_, CString(), text, code, errors, root) {}

CGroupNode::CGroupNode(const CString& name_, const CString& operatorText_, unsigned count_, eDataType type_)
    : Lists::CTreeNode(name_), type(type_), operatorText(operatorText_) {
    Lists::CTreeNode::type = "Group";
    // Creates count_ default elements of type_; three ints, for example, give three elements
    // holding the int default.
    for (unsigned i = 0; i < count_; ++i)
        CVector<CDataElement>::append(type2element(type));
}

CGroupNode::CGroupNode(const CString& name_, unsigned count_, eDataType type_)
    : CGroupNode(name_, CString(), count_, type_) {}

CGroupNode::~CGroupNode() = default;

// ------------------------------------------------------------------ reads

CString CGroupNode::getAsString(unsigned i) const {
    const CDataElement* element = get(i);
    return element ? element->getAsString() : CString();
}

// An index out of range, or a string or undefined group, yields fallback.
int CGroupNode::getInt(unsigned i, int fallback) const {
    const CDataElement* element = get(i);
    if (!element)
        return fallback;
    switch (type) {
    case DataInt:
        return static_cast<const CIntDataElement*>(element)->value;
    case DataFloat:
        return int(static_cast<const CFloatDataElement*>(element)->value);
    case DataBool:
        return static_cast<const CBoolDataElement*>(element)->value ? 1 : 0;
    default:
        return fallback;
    }
}

float CGroupNode::getFloat(unsigned i, float fallback) const {
    const CDataElement* element = get(i);
    if (!element)
        return fallback;
    switch (type) {
    case DataInt:
        return float(static_cast<const CIntDataElement*>(element)->value);
    case DataFloat:
        return static_cast<const CFloatDataElement*>(element)->value;
    case DataBool:
        return static_cast<const CBoolDataElement*>(element)->value ? 1.0f : 0.0f;
    default:
        return fallback;
    }
}

bool CGroupNode::getBool(unsigned i, bool fallback) const {
    const CDataElement* element = get(i);
    if (!element)
        return fallback;
    switch (type) {
    case DataInt:
        return static_cast<const CIntDataElement*>(element)->value != 0;
    case DataFloat:
        // A float is truncated first, so 0.5 reads as false and -1.7 as true.
        return int(static_cast<const CFloatDataElement*>(element)->value) != 0;
    case DataBool:
        return static_cast<const CBoolDataElement*>(element)->value;
    default:
        return fallback;
    }
}

// ----------------------------------------------------------------- writes

bool CGroupNode::setAsString(const CString& text, unsigned i) {
    CDataElement* element = get(i);
    return element && element->setAsString(text);
}

bool CGroupNode::addAsString(const CString& text) {
    // For an undefined type the bare element rejects every text, so nothing is ever added.
    std::unique_ptr<CDataElement> element(type2element(type));
    // On failure the unique_ptr frees the element, and the group is unchanged.
    if (!element->setAsString(text))
        return false;
    CVector<CDataElement>::append(element.release());
    return true;
}

void CGroupNode::addEmpty() {
    CVector<CDataElement>::append(type2element(type));
}

void CGroupNode::appendChecked(eDataType wanted, const char* word, const char* function, unsigned line,
                               CDataElement* made) {
    // Ownership is taken first, so the element is still freed if guardedThrow leaves by an
    // exception.
    std::unique_ptr<CDataElement> element(made);
    if (type != wanted)
        guardedThrow(TCodeLocation(Binary::Source, function, line),
                     CString("trying to append ") + word + " to " + type2str(type) + "-group");
    CVector<CDataElement>::append(element.release());
}

void CGroupNode::addInt(int value) {
    appendChecked(DataInt, "int", "addInt", 98, new CIntDataElement(value));
}

void CGroupNode::addFloat(float value) {
    appendChecked(DataFloat, "float", "addFloat", 112, new CFloatDataElement(value));
}

void CGroupNode::addBool(bool value) {
    appendChecked(DataBool, "bool", "addBool", 105, new CBoolDataElement(value));
}

void CGroupNode::addString(const CString& value) {
    appendChecked(DataString, "string", "addString", 91, new CStrDataElement(value));
}

// ---------------------------------------------------------- active entries

bool CGroupNode::isActive(unsigned i) const {
    // Only string entries that start with "__" are active.
    if (type != DataString || i >= count())
        return false;
    return strncasecmp(get(i)->getAsString().c_str(), "__", 2) == 0;
}

unsigned CGroupNode::activeCount() const {
    unsigned active = 0;
    for (unsigned i = 0; i < count(); ++i)
        if (isActive(i))
            ++active;
    return active;
}

// Pops only when the last entry is active and returns it without its marker, so "__save" gives
// "save". Otherwise nothing is removed and the result is empty.
CString CGroupNode::popActive() {
    if (!count() || !isActive(count() - 1))
        return CString();
    const CString text = getAsString(count() - 1);
    removeLast();
    return CString(text.c_str() + 2);
}

void CGroupNode::removeLast() {
    if (count())
        erase(count() - 1);
}

// ----------------------------------------------------------------- search

namespace {

// The text behind the first "//", or all of it when there is none.
CString behindMarker(const CString& text) {
    const char* mark = std::strstr(text.c_str(), "//");
    return mark ? CString(mark + 2) : text;
}

// The text before the first "//", or all of it when there is none.
CString beforeMarker(const CString& text) {
    const char* mark = std::strstr(text.c_str(), "//");
    return mark ? CString(text.c_str(), unsigned(mark - text.c_str())) : text;
}

} // namespace

// Treats the last entry as a key and finds the first earlier entry equal to it, then removes the
// key and returns that index. Strings are compared whole, then by the part behind "//", then by
// the part before it. With "a//x", "b//y" and the key "c//y", the whole pass fails and the second
// pass returns 1.
unsigned CGroupNode::indexSeekLast() {
    const unsigned n = count();
    if (!n)
        return NotFound;
    const unsigned last = n - 1;

    if (type == DataString) {
        const CString sought = getAsString(last);
        CString (*const cuts[3])(const CString&) = {[](const CString& t) { return t; }, behindMarker,
                                                    beforeMarker};
        for (auto cut : cuts) {
            const CString key = cut(sought);
            for (unsigned i = 0; i < last; ++i)
                if (cut(getAsString(i)) == key) {
                    removeLast();
                    return i;
                }
        }
        guardedThrow(TCodeLocation(Binary::Source, "indexSeekLast", 288),
                     CString("unable to find string \"") + beforeMarker(sought) + "\"");
    }

    if (type >= 0 && type < DataTypeCount) {
        // Other types compare the raw bytes of their value: 4 for int and float, 1 for bool.
        const std::size_t size = GLOBAL_DATA_SIZE[type];
        const void* sought = get(last)->data_pntr;
        for (unsigned i = 0; i < last; ++i)
            if (std::memcmp(get(i)->data_pntr, sought, size) == 0) {
                removeLast();
                return i;
            }
    }
    // With no match the key is still removed, so each call shortens the group by one.
    ErrMessage(CString("warning: unable to find object of type ") + type2str(type));
    removeLast();
    return NotFound;
}

// -------------------------------------------------------- binary transfer

void CGroupNode::save(unsigned i, std::FILE* f) const {
    if (const CDataElement* element = get(i))
        element->save(f);
}

bool CGroupNode::loadUpdate(unsigned i, std::FILE* f) {
    // Overwrites an existing element; unlike load it never appends.
    CDataElement* element = get(i);
    return element && element->load(f);
}

bool CGroupNode::load(std::FILE* f) {
    // Appends only after a complete read, so a short read leaves the count unchanged.
    std::unique_ptr<CDataElement> element(type2element(type));
    if (!element->load(f))
        return false;
    CVector<CDataElement>::append(element.release());
    return true;
}

// ---------------------------------------------------------------- listing

CString CGroupNode::list(const CString& indent) {
    CStringBuffer text(0);
    // The listing is "name(count) [type]", followed by one indented line per value.
    text << name + "(" + IntToStr(int(count())) + ") [" + type2str(type) + "]";
    for (unsigned i = 0; i < count(); ++i)
        text << "\n " + indent + getAsString(i);
    if (open)
        text << "\n " + indent + "(...)";
    return text.toString();
}

} // namespace Config
