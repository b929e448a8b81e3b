/*
 * Holds the editable value of one data node, shaped by the node's effective kind: a single
 * element, a group of values paired with the definition's keys, a group of chosen indices, or only
 * a selected index. setupData builds that storage and must run again if the kind changes. The
 * editing methods change it by row, and the listing methods render it. Appendable cells show one
 * extra row past their values, which adds an entry when used.
 */
#include "io/typed_config/data_cell.h"

#include "string/string_buffer.h"

namespace Config {

// The cell keeps the node pointer, so the node must outlive the cell.
CDataCell::CDataCell(CDataNode* node) : dataNode(node) {
    setupData();
}

CDataCell::~CDataCell() {
    delete values;
    delete element;
}

// A faulty node behaves as FieldSkip in every method.
eFieldKind CDataCell::effectiveKind() const {
    return dataNode->isFaulty() ? FieldSkip : dataNode->kind;
}

// Old storage is deleted and nulled first, so setupData can run again safely. A multikey group is
// sized by its definition and can grow only if the definition is open, while a multiselection can
// always grow.
void CDataCell::setupData() {
    delete values;
    delete element;
    values = nullptr;
    element = nullptr;
    selected = 0;
    appendable = false;
    switch (effectiveKind()) {
    case FieldSimple:
        element = type2element(dataNode->type);
        break;
    case FieldMultikey:
        values = new CGroupNode("DataCell", dataNode->definition->count(), dataNode->type);
        appendable = dataNode->definition->open;
        break;
    case FieldMultiselection:
        values = new CGroupNode("DataCell", 1, DataInt);
        appendable = true;
        break;
    default:
        break;
    }
}

// A cell without a values group has one row. Three values in an appendable cell give four rows,
// and row 3 is the append row.
unsigned CDataCell::rowCount() const {
    if (!values)
        return 1;
    return values->count() + (appendable ? 1 : 0);
}

bool CDataCell::isAppendRow(unsigned row) const {
    return appendable && row + 1 == rowCount();
}

bool CDataCell::stringInput() const {
    const eFieldKind kind = effectiveKind();
    return kind == FieldSimple || kind == FieldMultikey;
}

unsigned CDataCell::activeCount() const {
    const eFieldKind kind = effectiveKind();
    // Counts only for the selection kinds, and only when their definition holds strings.
    if ((kind == FieldSelection || kind == FieldMultiselection) && dataNode->definition->type == DataString)
        return dataNode->definition->activeCount();
    return 0;
}

CString CDataCell::format() const {
    const eDataType type = dataNode->type;
    // Each code is shifted by one so none becomes a NUL that would end the text. For example, a
    // non-appendable cell starts with 1 and an appendable one with 2.
    const char code[4] = {char(appendable + 1), char(dataNode->kind + 1),
                          type >= 0 && type < DataTypeCount ? char(type + 1) : FormatTypeUndefined, 0};
    return CString(code);
}

// ---------------------------------------------------------------- editing

namespace {

bool flip(CDataElement* element) {
    CBoolDataElement* flag = static_cast<CBoolDataElement*>(element);
    // A static_cast of null stays null. The callers have already checked that the type is
    // DataBool.
    if (!flag)
        return false;
    flag->value = !flag->value;
    return true;
}

} // namespace

bool CDataCell::strafe(char delta, unsigned row) {
    if (isAppendRow(row))
        return false;
    const eFieldKind kind = effectiveKind();
    switch (kind) {
    case FieldSimple:
        return dataNode->type == DataBool && flip(element);
    case FieldMultikey:
        return dataNode->type == DataBool && flip(values->get(row));
    case FieldSelection:
    case FieldMultiselection: {
        const std::int64_t n = dataNode->definition->count();
        CIntDataElement* chosen = nullptr;
        // A multiselection edits the index stored in its row, and a missing row entry refuses the
        // move.
        if (kind == FieldMultiselection && !(chosen = static_cast<CIntDataElement*>(values->get(row))))
            return false;
        if (!n)
            return false;
        std::int64_t index = (chosen ? std::int64_t(chosen->value) : std::int64_t(selected)) + delta;
        // Wrapping jumps to the opposite end whatever the step. With n = 3, index 2 + 1 gives 0
        // and 0 - 1 gives 2, but 0 + 5 also gives 0.
        if (index < 0)
            index = n - 1;
        else if (index >= n)
            index = 0;
        if (chosen)
            chosen->value = std::int32_t(index);
        else
            selected = std::uint32_t(index);
        return true;
    }
    default:
        return false;
    }
}

bool CDataCell::hit(unsigned row) {
    const eFieldKind kind = effectiveKind();
    if (isAppendRow(row)) {
        // A multikey append adds an empty key beside the empty value, keeping keys and values
        // equal in number.
        if (kind == FieldMultikey)
            dataNode->definition->addEmpty();
        values->addEmpty();
        return true;
    }
    if (kind == FieldSimple)
        return dataNode->type == DataBool && flip(element);
    if (kind == FieldMultikey)
        return dataNode->type == DataBool && flip(values->get(row));
    return false;
}

bool CDataCell::fetchInput(const CString& text, unsigned row) {
    switch (effectiveKind()) {
    case FieldSimple:
        return element->setAsString(text);
    case FieldMultikey:
        // On the append row of an appendable multikey cell, the text becomes a new key, paired
        // with a new empty value.
        if (appendable && row + 1 >= rowCount()) {
            if (!dataNode->definition->addAsString(text))
                return false;
            values->addEmpty();
            return true;
        }
        return values->setAsString(text, row);
    default:
        return false;
    }
}

bool CDataCell::drop() {
    // Removes the last key and value together, or for a multiselection only the last value. It
    // reports true even when nothing was left to remove.
    if (!appendable)
        return false;
    const eFieldKind kind = effectiveKind();
    if (kind == FieldMultikey) {
        CGroupNode* keys = dataNode->definition;
        if (keys->count())
            keys->erase(keys->count() - 1);
    } else if (kind != FieldMultiselection) {
        return false;
    }
    if (values->count())
        values->erase(values->count() - 1);
    return true;
}

bool CDataCell::popActive(CString* out) {
    if (!activeCount())
        return false;
    *out = dataNode->definition->popActive();
    return true;
}

// ---------------------------------------------------------------- listing

CString CDataCell::definitionText(std::int64_t index) const {
    if (!dataNode->definition || index < 0)
        return CString();
    // Gives empty text when there is no definition or the index is negative.
    return dataNode->definition->getAsString(unsigned(index));
}

CString CDataCell::list() const {
    switch (effectiveKind()) {
    case FieldSimple:
        return element->getAsString();
    case FieldMultikey:
    case FieldMultiselection:
        // Cells with several entries are summed up as "multi" here; listFull writes them out.
        return "multi";
    case FieldSelection:
        return definitionText(selected);
    default:
        return CString();
    }
}

CString CDataCell::listRow(unsigned row) const {
    if (isAppendRow(row))
        return "<append new>";
    switch (effectiveKind()) {
    case FieldSimple:
        return element->getAsString();
    case FieldMultikey:
        // A multikey row reads "key -> value".
        return definitionText(row) + " -> " + values->getAsString(row);
    case FieldMultiselection:
        return definitionText(values->getInt(row, 0));
    case FieldSelection:
        return definitionText(selected);
    default:
        return CString();
    }
}

CString CDataCell::listFull() const {
    const eFieldKind kind = effectiveKind();
    switch (kind) {
    case FieldSimple:
        return element->getAsString();
    case FieldSelection:
        return definitionText(selected);
    case FieldMultikey:
    case FieldMultiselection: {
        CStringBuffer text(0);
        for (unsigned i = 0; i < values->count(); ++i) {
            if (i)
                text << "\n";
            text << (kind == FieldMultikey ? definitionText(i) + " -> " + values->getAsString(i)
                                           : definitionText(values->getInt(i, 0)));
        }
        return text.toString();
    }
    default:
        // Unlike list and listRow, which give empty text for an unknown kind, this gives "error".
        return "error";
    }
}

} // namespace Config
