// CRC-32, table-driven over 64-bit words. Long buffers are cut into rounds
// of six words; each word keeps its own running value (a lane), advanced past
// the other five words in one step by the lane tables, so the six look-up
// chains run side by side. The tables are built at compile time: no start-up
// work, and no window in which another thread could see a half-built table.

#include "io/crc32.h"

#include <cstring>

namespace {

constexpr std::uint32_t Polynomial = 0x04C11DB7;
constexpr unsigned WordBytes = 8;
constexpr unsigned LaneCount = 6;

struct CrcTables {
    // word[k][b]: the running value that byte b leaves when k zero bytes follow it.
    std::uint32_t word[WordBytes][256];
    // lane[k][b]: byte b at position k of a word, followed by the rest of the
    // word and by the words of the other lanes, taken as zero.
    std::uint32_t lane[WordBytes][256];
};

constexpr std::uint32_t tableEntry(unsigned index) {
    std::uint32_t reg = crc32reflect(index, 8) << 24;
    for (int bit = 0; bit < 8; ++bit) {
        bool carry = (reg & 0x80000000u) != 0;
        reg <<= 1;
        if (carry)
            reg ^= Polynomial;
    }
    return crc32reflect(reg, 32);
}

constexpr CrcTables buildTables() {
    CrcTables tables{};
    for (unsigned i = 0; i < 256; ++i)
        tables.word[0][i] = tableEntry(i);
    auto zeroByte = [&tables](std::uint32_t value) { return (value >> 8) ^ tables.word[0][value & 0xFF]; };
    for (unsigned k = 1; k < WordBytes; ++k)
        for (unsigned i = 0; i < 256; ++i)
            tables.word[k][i] = zeroByte(tables.word[k - 1][i]);
    for (unsigned k = 0; k < WordBytes; ++k)
        for (unsigned i = 0; i < 256; ++i) {
            std::uint32_t value = tables.word[WordBytes - 1 - k][i];
            for (unsigned zeros = 0; zeros < (LaneCount - 1) * WordBytes; ++zeros)
                value = zeroByte(value);
            tables.lane[k][i] = value;
        }
    return tables;
}

constexpr CrcTables tables = buildTables();
static_assert(tables.word[0][1] == 0x77073096u, "CRC table");
static_assert(tables.word[0][128] == 0xEDB88320u, "CRC table");
static_assert(tables.word[0][255] == 0x2D02EF8Du, "CRC table");

inline std::uint64_t load64(const unsigned char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word;
}

inline std::uint32_t loadLittleEndian(const unsigned char* p) {
    std::uint32_t word;
    std::memcpy(&word, p, sizeof word);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap32(word);
#endif
    return word;
}

// Eight bytes through the word tables; w already holds the running value.
inline std::uint32_t wordStep(std::uint64_t w) {
    const auto& t = tables.word;
    return t[7][w & 0xFF] ^ t[6][(w >> 8) & 0xFF] ^ t[5][(w >> 16) & 0xFF] ^ t[4][(w >> 24) & 0xFF] ^
           t[3][(w >> 32) & 0xFF] ^ t[2][(w >> 40) & 0xFF] ^ t[1][(w >> 48) & 0xFF] ^ t[0][w >> 56];
}

inline std::uint32_t laneStep(std::uint64_t w) {
    const auto& t = tables.lane;
    return t[0][w & 0xFF] ^ t[1][(w >> 8) & 0xFF] ^ t[2][(w >> 16) & 0xFF] ^ t[3][(w >> 24) & 0xFF] ^
           t[4][(w >> 32) & 0xFF] ^ t[5][(w >> 40) & 0xFF] ^ t[6][(w >> 48) & 0xFF] ^ t[7][w >> 56];
}

// Runs the byte step over the buffer from the running value crc.
std::uint32_t update(std::uint32_t crc, const unsigned char* p, unsigned int length) {
    constexpr unsigned RoundBytes = LaneCount * WordBytes;
    unsigned int rounds = length / RoundBytes;
    if (rounds > 1) {
        // Each lane value is pending: it is folded into its lane's next word.
        std::uint32_t lanes[LaneCount] = {crc};
        for (unsigned int round = 1; round < rounds; ++round, p += RoundBytes) {
            std::uint64_t words[LaneCount];
#pragma GCC unroll 8
            for (unsigned j = 0; j < LaneCount; ++j)
                words[j] = load64(p + j * WordBytes) ^ lanes[j];
#pragma GCC unroll 8
            for (unsigned j = 0; j < LaneCount; ++j)
                lanes[j] = laneStep(words[j]);
        }
        // The last round joins the lanes into one running value.
        crc = 0;
        for (unsigned j = 0; j < LaneCount; ++j)
            crc = wordStep(load64(p + j * WordBytes) ^ crc ^ lanes[j]);
        p += RoundBytes;
        length -= rounds * RoundBytes;
    }
    for (; length >= WordBytes; length -= WordBytes, p += WordBytes)
        crc = wordStep(load64(p) ^ crc);
    while (length--)
        crc = (crc >> 8) ^ tables.word[0][(crc ^ *p++) & 0xFF];
    return crc;
}

// Polynomial arithmetic modulo the generator, in the reflected bit order
// of the table: bit 31 is x^0.
constexpr std::uint32_t multiplyModulo(std::uint32_t a, std::uint32_t b) {
    std::uint32_t product = 0;
    for (std::uint32_t m = 0x80000000u; m; m >>= 1) {
        if (a & m)
            product ^= b;
        b = (b & 1) ? (b >> 1) ^ 0xEDB88320u : b >> 1;
    }
    return product;
}

struct PowerTable {
    std::uint32_t power[64]; // x^(2^k)
};

constexpr PowerTable buildPowers() {
    PowerTable table{};
    table.power[0] = 0x40000000u; // x^1
    for (int k = 1; k < 64; ++k)
        table.power[k] = multiplyModulo(table.power[k - 1], table.power[k - 1]);
    return table;
}

constexpr PowerTable powers = buildPowers();

// x^(8 * bytes) modulo the generator.
std::uint32_t shiftByBytes(std::uint64_t bytes) {
    std::uint32_t result = 0x80000000u; // x^0
    for (int k = 3; bytes && k < 64; bytes >>= 1, ++k)
        if (bytes & 1)
            result = multiplyModulo(powers.power[k], result);
    return result;
}

} // namespace

const std::uint32_t* const crc32_table = tables.word[0];

namespace CRC32 {

std::uint32_t crc32_last = 0;

std::uint32_t getChecksum(const void* data, unsigned int length) {
    if (length == 0)
        return 0;
    return ~update(0xFFFFFFFFu, static_cast<const unsigned char*>(data), length);
}

std::uint32_t getChecksum(const char* text) {
    return getChecksum(text, static_cast<unsigned int>(std::strlen(text)));
}

void beginSequence() {
    crc32_last = 0xFFFFFFFFu;
}

void calcNext(const void* data, unsigned int length) {
    if (length)
        crc32_last = update(crc32_last, static_cast<const unsigned char*>(data), length);
}

std::uint32_t endSequence() {
    return ~crc32_last;
}

std::uint32_t combine(std::uint32_t crcA, std::uint32_t crcB, std::uint64_t lengthB) {
    if (crcA == 0)
        return crcB; // the shifted part is zero
    return multiplyModulo(shiftByBytes(lengthB), crcA) ^ crcB;
}

} // namespace CRC32

int fastCompare(const void* a, const void* b, unsigned int n) {
    const unsigned char* pa = static_cast<const unsigned char*>(a);
    const unsigned char* pb = static_cast<const unsigned char*>(b);
    for (unsigned int words = n / 4; words; --words, pa += 4, pb += 4) {
        std::int32_t wa = static_cast<std::int32_t>(loadLittleEndian(pa));
        std::int32_t wb = static_cast<std::int32_t>(loadLittleEndian(pb));
        if (wa != wb)
            return wa > wb ? 1 : -1;
    }
    for (unsigned int rest = n % 4; rest; --rest, ++pa, ++pb) {
        auto ca = static_cast<std::int8_t>(*pa);
        auto cb = static_cast<std::int8_t>(*pb);
        if (ca != cb)
            return ca > cb ? 1 : -1;
    }
    return 0;
}
