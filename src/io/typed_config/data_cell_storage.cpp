// Binary records of data cells and the address table at the end of a file.
#include "io/typed_config/data_cell.h"

#include "binary_io.h"

#include <climits>
#include <memory>
#include <vector>

namespace Config {

namespace {

// Fewest bytes a value of the type takes in a record.
std::uint64_t minimumSize(eDataType type) {
    switch (type) {
    case DataInt:
    case DataFloat:
    case DataString: // its length word
        return 4;
    case DataBool:
        return 1;
    default:
        return 0;
    }
}

// Reads a record's count and checks that the rest of the file can hold
// that many items of itemSize bytes (when the stream can tell).
bool readCount(std::FILE* f, std::uint64_t itemSize, std::uint32_t& count) {
    if (!Binary::readU32(f, count))
        return false;
    if (!itemSize) // values that take no bytes cannot be counted in a file
        return count == 0;
    std::uint64_t left;
    return !Binary::remaining(f, left) || std::uint64_t(count) * itemSize <= left;
}

// Reads count values of the type into a new group; null on a short read.
std::unique_ptr<CGroupNode> readValues(std::FILE* f, std::uint32_t count, eDataType type) {
    std::unique_ptr<CGroupNode> group(new CGroupNode(CString(), 0, type));
    for (std::uint32_t k = 0; k < count; ++k)
        if (!group->load(f))
            return nullptr;
    return group;
}

// Moves every entry of source into target, whose own entries are deleted.
void replaceEntries(CGroupNode& target, CGroupNode& source) {
    target.clear();
    for (unsigned k = 0; k < source.count(); ++k)
        target.append(source.get(k));
    source.flush();
}

} // namespace

bool CDataCell::save(std::FILE* f) {
    const long position = std::ftell(f);
    address = position >= 0 && position <= INT32_MAX ? std::int32_t(position) : -1;
    const eFieldKind kind = effectiveKind();
    if (kind == FieldSkip)
        return !dataNode->isFaulty();
    CGroupNode* definition = dataNode->definition;
    switch (kind) {
    case FieldSimple:
        element->save(f);
        return true;
    case FieldSelection:
        if (selected >= definition->count())
            return false;
        definition->save(selected, f);
        return true;
    case FieldMultikey: {
        const unsigned n = values->count();
        if (appendable) {
            // The record holds as many keys as values.
            if (definition->count() != n)
                return false;
            Binary::writeU32(f, n, "save", 548);
            for (unsigned k = 0; k < n; ++k)
                definition->save(k, f);
        } else {
            Binary::writeU32(f, n, "save", 541);
        }
        for (unsigned k = 0; k < n; ++k)
            values->save(k, f);
        return true;
    }
    case FieldMultiselection: {
        const unsigned n = values->count();
        for (unsigned k = 0; k < n; ++k) {
            const int index = values->getInt(k, -1);
            if (index < 0 || unsigned(index) >= definition->count())
                return false;
        }
        Binary::writeU32(f, n, "save", 558);
        for (unsigned k = 0; k < n; ++k)
            definition->save(unsigned(values->getInt(k, 0)), f);
        return true;
    }
    default:
        return false;
    }
}

bool CDataCell::load(std::FILE* f) {
    const eFieldKind kind = effectiveKind();
    if (kind == FieldSkip)
        return !dataNode->isFaulty();
    CGroupNode* definition = dataNode->definition;
    switch (kind) {
    case FieldSimple:
        return element->load(f);
    case FieldSelection: {
        if (!definition->load(f))
            return false;
        const unsigned index = definition->indexSeekLast();
        if (index == CGroupNode::NotFound)
            return false;
        selected = index;
        return true;
    }
    case FieldMultikey: {
        std::uint32_t n;
        if (appendable) {
            const std::uint64_t itemSize = minimumSize(definition->type) + minimumSize(values->type);
            if (!readCount(f, itemSize, n))
                return false;
            std::unique_ptr<CGroupNode> keys = readValues(f, n, definition->type);
            std::unique_ptr<CGroupNode> read = keys ? readValues(f, n, values->type) : nullptr;
            if (!read)
                return false;
            replaceEntries(*definition, *keys);
            replaceEntries(*values, *read);
            return true;
        }
        if (!readCount(f, minimumSize(values->type), n))
            return false;
        // Values past the cell's keys are read and dropped, so the next
        // record starts where it should.
        std::unique_ptr<CGroupNode> read = readValues(f, n, values->type);
        if (!read)
            return false;
        for (unsigned k = 0; k < n && k < values->count(); ++k)
            std::swap(values->items[k], read->items[k]);
        return true;
    }
    case FieldMultiselection: {
        std::uint32_t n;
        if (!readCount(f, minimumSize(definition->type), n))
            return false;
        std::vector<int> chosen;
        for (std::uint32_t k = 0; k < n; ++k) {
            if (!definition->load(f))
                return false;
            const unsigned index = definition->indexSeekLast();
            if (index == CGroupNode::NotFound)
                return false;
            chosen.push_back(int(index));
        }
        values->clear();
        for (int index : chosen)
            values->addInt(index);
        return true;
    }
    default:
        return false;
    }
}

bool CDataCell::append(std::FILE* f) {
    CGroupNode* definition = dataNode->definition;
    if (effectiveKind() == FieldSimple || !definition)
        return false;
    // A definition without a data type has no binary form: nothing to read.
    return definition->type >= 0 && definition->type < DataTypeCount && definition->load(f);
}

bool CDataCell::append(std::FILE* f, const CString& suffix) {
    if (!append(f))
        return false;
    CGroupNode* definition = dataNode->definition;
    const unsigned last = definition->count() - 1;
    CString text = definition->getAsString(last);
    const unsigned length = text.Length();
    if (length && text.c_str()[0] == '"' && text.c_str()[length - 1] == '"')
        text = length > 1 ? CString(text.c_str() + 1, length - 2) : CString();
    definition->setAsString(text + "//" + suffix, last);
    return true;
}

namespace {

bool seekTable(unsigned n, std::FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0)
        return false;
    const long size = std::ftell(f);
    const std::uint64_t back = 4 + 4 * std::uint64_t(n);
    if (size < 0 || back > std::uint64_t(size))
        return false;
    std::uint32_t position;
    if (std::fseek(f, long(std::uint64_t(size) - back), SEEK_SET) != 0 || !Binary::readU32(f, position))
        return false;
    if (position >= std::uint64_t(size))
        return false;
    return std::fseek(f, long(position), SEEK_SET) == 0;
}

} // namespace

bool seekPos(unsigned n, std::FILE* f) {
    return seekTable(n, f);
}

bool seekPos(unsigned n, std::FILE* f, long offset) {
    return seekTable(n, f) && std::fseek(f, offset, SEEK_CUR) == 0;
}

} // namespace Config
