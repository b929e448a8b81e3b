/*
 * Keeps a bit buffer over a byte array the caller owns, written and read most significant bit
 * first. assign sets it up for writing, and reads then come from the same bytes; assignRead sets
 * it up for reading only. Pushed bits enter their byte from the low end, so a partial last byte
 * holds its bits right-aligned until finalize moves them to the top, where get expects them, and
 * definalize moves them back. Failures never throw: they set error, which stays set until reset or
 * a new assign, and skip the step or return 0. Marks form a stack of bit positions that the recall
 * methods pop.
 */
#include "io/bit_stream.h"

namespace {

std::uint32_t capacityOf(unsigned int bytes) {
    // Clamps to MaxBytes before converting to bits, e.g. 3 bytes give 24 bits.
    return (bytes > CBitStream::MaxBytes ? CBitStream::MaxBytes : bytes) * 8u;
}

} // namespace

void CBitStream::assign(void* buffer, unsigned int bytes) {
    capacityBits = capacityOf(bytes);
    writePtr = static_cast<unsigned char*>(buffer);
    // Both pointers name the same bytes, so get reads back what push wrote.
    readPtr = writePtr;
    bitPos = 0;
    markCount = 0;
    error = false;
}

void CBitStream::assignRead(const void* buffer, unsigned int bytes) {
    capacityBits = capacityOf(bytes);
    // A null write pointer makes every push and drop set error instead.
    writePtr = nullptr;
    readPtr = static_cast<const unsigned char*>(buffer);
    bitPos = 0;
    markCount = 0;
    error = false;
}

void CBitStream::push(unsigned char bit) {
    if (!writePtr || bitPos >= capacityBits) {
        error = true;
        return;
    }
    // The byte's old contents are shifted out at the top; after eight pushes none remain.
    unsigned char& byte = writePtr[bitPos / 8];
    byte = static_cast<unsigned char>((byte << 1) | (bit ? 1 : 0));
    ++bitPos;
}

// Appends the low `bits` (at most 8) bits of value, most significant first;
// the caller has checked that they fit.
void CBitStream::pushFast(unsigned value, unsigned bits) {
    // Fills the current byte's room, then the next, taking the highest remaining bits each time:
    // with bitPos % 8 == 5 and 6 bits of 0b101101, it takes 0b101 (room 3), then 0b101 into a
    // fresh byte.
    while (bits) {
        unsigned room = 8 - bitPos % 8;
        unsigned take = bits < room ? bits : room;
        bits -= take;
        unsigned part = (value >> bits) & ((1u << take) - 1);
        unsigned char& byte = writePtr[bitPos / 8];
        byte = static_cast<unsigned char>((unsigned(byte) << take) | part);
        bitPos += take;
    }
}

void CBitStream::push(const void* data, unsigned int bits) {
    if (!writePtr) {
        error = true;
        return;
    }
    const unsigned char* source = static_cast<const unsigned char*>(data);
    for (std::uint32_t index = 0; bits; ++index) {
        // A final group of fewer than 8 bits takes the low bits of its source byte.
        unsigned count = bits >= 8 ? 8 : bits;
        bits -= count;
        unsigned value = source[index];
        // The second test keeps the unsigned subtraction from wrapping when bitPos lies past the
        // capacity.
        if (capacityBits - bitPos >= count && bitPos <= capacityBits) {
            pushFast(value, count);
        } else {
            // Bits that do not fit set the flag and are skipped.
            for (unsigned bit = count; bit--;)
                push(static_cast<unsigned char>((value >> bit) & 1));
        }
    }
}

// Removes the bits from position up to bitPos in one step: each byte is
// shifted right by the number of its bits removed, as removing them one at
// a time would. Bits that a seek moved past the buffer have no byte.
void CBitStream::dropBitsTo(std::uint32_t position) {
    const std::uint32_t end = bitPos < capacityBits ? bitPos : capacityBits;
    for (std::uint32_t bit = position; bit < end;) {
        const std::uint32_t byteEnd = (bit / 8 + 1) * 8;
        // For position 5 and bitPos 19: byte 0 loses 3 bits (>> 3), byte 1 loses all 8 (set to 0),
        // and byte 2 loses its 3 (>> 3); bitPos becomes 5.
        const std::uint32_t removed = (end < byteEnd ? end : byteEnd) - bit;
        unsigned char& byte = writePtr[bit / 8];
        byte = removed >= 8 ? 0 : static_cast<unsigned char>(byte >> removed);
        bit += removed;
    }
    bitPos = position;
}

void CBitStream::drop() {
    if (!writePtr) {
        error = true;
        return;
    }
    // At position 0 there is nothing to drop and nothing changes.
    if (bitPos)
        dropBitsTo(bitPos - 1);
}

void CBitStream::drop(unsigned int n) {
    if (!writePtr) {
        error = true;
        return;
    }
    // Dropping more bits than were written clamps to position 0.
    dropBitsTo(n >= bitPos ? 0 : bitPos - n);
}

void CBitStream::dropTo(unsigned int position) {
    if (!writePtr) {
        error = true;
        return;
    }
    // Only moves backward; a position at or past bitPos changes nothing.
    if (bitPos > position)
        dropBitsTo(position);
}

void CBitStream::finalize() {
    // Moves the partial last byte's bits to its top, e.g. at bitPos 13 byte 1 is shifted left by
    // 3. A second call would shift again, so further pushes need definalize first.
    if (writePtr && bitPos % 8 && bitPos < capacityBits)
        writePtr[bitPos / 8] = static_cast<unsigned char>(writePtr[bitPos / 8] << (8 - bitPos % 8));
}

void CBitStream::definalize() {
    // Undoes finalize so that push and drop, which work on right-aligned bits, can go on.
    if (writePtr && bitPos % 8 && bitPos < capacityBits)
        writePtr[bitPos / 8] >>= 8 - bitPos % 8;
}

void CBitStream::reset() {
    // Marks are kept; only the position and the flag go back.
    bitPos = 0;
    error = false;
}

void CBitStream::mark() {
    // Marks beyond the stack are counted, so that recalls stay paired, but
    // cannot be returned to.
    if (markCount < MaxMarks)
        marks[markCount] = bitPos;
    else
        error = true;
    // The count rises even for a mark that was not stored.
    ++markCount;
}

bool CBitStream::popMark(std::uint32_t& position) {
    if (markCount == 0) {
        error = true;
        return false;
    }
    // Decrements before the bound check, so a mark beyond the stack is used up even though it
    // returns false.
    --markCount;
    if (markCount >= MaxMarks) {
        error = true;
        return false;
    }
    position = marks[markCount];
    return true;
}

void CBitStream::dropRecall() {
    std::uint32_t position;
    if (!popMark(position))
        return;
    // Removes the bits written since the mark; fails on a read-only stream.
    dropTo(position);
}

void CBitStream::positionRecall() {
    std::uint32_t position;
    if (popMark(position))
        bitPos = position;
}

void CBitStream::ignoreRecall() {
    std::uint32_t position;
    // Discards the mark; the result is not needed.
    popMark(position);
}

unsigned char CBitStream::showByte() {
    if (bitPos >= capacityBits) {
        error = true;
        return 0;
    }
    // The whole byte holding the current bit, whatever the bit offset.
    return readPtr[bitPos / 8];
}

unsigned char CBitStream::get() {
    if (bitPos >= capacityBits) {
        error = true;
        return 0;
    }
    // Bit 7 is read first: bitPos 10 takes byte 1 shifted right by 5.
    unsigned char bit = (readPtr[bitPos / 8] >> (7 - bitPos % 8)) & 1;
    ++bitPos;
    return bit;
}

void CBitStream::get(void* dst, unsigned int bits) {
    unsigned char* target = static_cast<unsigned char*>(dst);
    // All or nothing: when fewer than bits remain, nothing is read and dst is untouched.
    if (bitPos > capacityBits || capacityBits - bitPos < bits) {
        error = true;
        return;
    }
    for (std::uint32_t i = 0; i < bits; ++i) {
        // Bits enter dst bytes from the low end like push, so dst needs (bits + 7) / 8 bytes and a
        // partial last byte ends right-aligned.
        unsigned char& byte = target[i / 8];
        byte = static_cast<unsigned char>((byte << 1) | get());
    }
}

void CBitStream::get(unsigned int position, void* dst, unsigned int bits) {
    seek(position);
    get(dst, bits);
}

unsigned char CBitStream::get(unsigned int position) {
    seek(position);
    return get();
}
