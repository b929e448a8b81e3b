#pragma once
// Bit fields in a caller's byte buffer, most significant bit first, with a
// stack of saved positions so that a writer can try an encoding and take it
// back. While writing, the last partial byte holds its bits right-aligned;
// finalize() moves them to the top.
//
// The only failure report is the public `error` flag: set by a write that
// does not fit, by any write or removal on a read-only stream, by a read
// beyond the buffer, and by marks beyond the stack or recalls without a
// mark. It stays set until reset() or a new assign.

#include <cstdint>

class CBitStream {
public:
    static constexpr std::uint32_t MaxMarks = 1024;
    // Positions are 32-bit bit counts, so a buffer is used up to this size.
    static constexpr std::uint32_t MaxBytes = 0x1FFFFFFF;

    CBitStream(void* buffer, unsigned int bytes) { assign(buffer, bytes); }
    CBitStream(const void* buffer, unsigned int bytes) { assignRead(buffer, bytes); }

    void assign(void* buffer, unsigned int bytes);
    void assignRead(const void* buffer, unsigned int bytes);

    // Appends one bit (any non-zero value counts as 1).
    void push(unsigned char bit);
    // Appends the low `bits` bits of a byte array: whole bytes in memory
    // order, most significant bit first, then the low bits of the last byte.
    void push(const void* data, unsigned int bits);

    void drop();
    void drop(unsigned int n);
    void dropTo(unsigned int position);

    void finalize();
    void definalize();
    void reset();

    void mark();
    void dropRecall();     // back to the mark, removing the bits written since
    void positionRecall(); // back to the mark, keeping the bits
    void ignoreRecall();   // forget the mark

    void seek(unsigned int position) { bitPos = position; }
    std::uint32_t tellBits() const { return bitPos; }
    std::uint32_t tellByte() const { return bitPos / 8; }
    std::uint32_t tellSize() const { return bitPos / 8 + (bitPos % 8 ? 1 : 0); }
    unsigned char showByte();

    unsigned char get();
    // Reads `bits` bits into dst, the inverse of push(data, bits). A partial
    // last byte keeps its former bits above the ones read.
    void get(void* dst, unsigned int bits);
    void get(unsigned int position, void* dst, unsigned int bits);
    unsigned char get(unsigned int position);

    std::uint32_t capacityBits;
    unsigned char* writePtr; // null for a read-only stream
    const unsigned char* readPtr;
    std::uint32_t bitPos;
    std::uint32_t marks[MaxMarks];
    std::uint32_t markCount;
    bool error;

private:
    void pushFast(unsigned value, unsigned bits);
    void dropBitsTo(std::uint32_t position);
    bool popMark(std::uint32_t& position);
};
