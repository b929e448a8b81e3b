/*
 * Wraps a byte buffer with its CRC-32 and chains segments through nextSegment, each owning the
 * rest. operator> orders by crc, then length, then bytes through fastCompare; operator< only reads
 * module_compare, set by the latest operator> on any pair, and -1 unless that call compared bytes.
 */
#include "io/data_table.h"

#include <cstring>

std::int8_t module_compare = 0;

CDModule::CDModule() : data(nullptr), length(0), crc(0), owned(false), nextSegment(nullptr) {}

CDModule::CDModule(const void* bytes, std::uint32_t byteCount)
    : data(static_cast<const unsigned char*>(bytes)), length(byteCount),
      crc(CRC32::getChecksum(bytes, byteCount)), owned(false), nextSegment(nullptr) {}

CDModule::~CDModule() {
    if (owned)
        delete[] data;
    // The rest of the chain, one segment after the other.
    CDModule* segment = nextSegment;
    nextSegment = nullptr;
    // Each segment is unhooked before its delete, so its destructor frees only its own data and
    // the chain is freed in a loop rather than by recursion.
    while (segment) {
        CDModule* following = segment->nextSegment;
        segment->nextSegment = nullptr;
        delete segment;
        segment = following;
    }
}

bool CDModule::operator>(const CDModule& other) const {
    module_compare = -1;
    if (crc != other.crc)
        return crc > other.crc;
    if (length != other.length)
        return length > other.length;
    module_compare = static_cast<std::int8_t>(fastCompare(data, other.data, length));
    return module_compare > 0;
}

bool CDModule::operator<(const CDModule&) const {
    return module_compare < 0;
}

void CDModule::duplicateData() {
    if (owned)
        return;
    unsigned char* copy = length ? new unsigned char[length] : nullptr;
    if (length)
        std::memcpy(copy, data, length);
    data = copy;
    owned = true;
}
