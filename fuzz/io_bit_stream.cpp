// The bit stream over outside bytes: a script of reads, seeks, marks and
// recalls on a read-only stream of the input, the same script with writes
// on a writable copy, and checks that a read past the end changes nothing
// and that bit runs read back as pushed.
#include "io/bit_stream.h"
#include "support/fuzz_input.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// A read takes the whole field, or none of it: past the end it sets the
// flag and leaves the position and the caller's buffer as they were.
void checkedGet(CBitStream& stream, unsigned char (&scratch)[40], unsigned bits) {
    const bool earlier = stream.error;
    const std::uint32_t start = stream.tellBits();
    stream.error = false;
    std::memset(scratch, 0xA5, sizeof scratch);
    stream.get(scratch, bits);
    if (stream.error) {
        FUZZ_CHECK(stream.tellBits() == start);
        for (unsigned char byte : scratch)
            FUZZ_CHECK(byte == 0xA5);
    } else {
        FUZZ_CHECK(stream.tellBits() == start + bits);
    }
    stream.error = stream.error || earlier;
}

void runScript(CBitStream& stream, FuzzInput script) {
    // Positions stay near the buffer, as a reader's or writer's own would.
    const unsigned span = stream.capacityBits + 64;
    unsigned char scratch[40];
    while (!script.empty()) {
        const unsigned op = script.byte();
        const unsigned arg = script.u16();
        switch (op % 16) {
        case 0:
            stream.get();
            break;
        case 1:
            checkedGet(stream, scratch, arg % 321);
            break;
        case 2:
            stream.get(arg % span);
            break;
        case 3:
            stream.seek(arg % span);
            checkedGet(stream, scratch, arg % 65);
            break;
        case 4:
            stream.seek(arg % span);
            break;
        case 5:
            stream.showByte();
            break;
        case 6:
            stream.mark();
            break;
        case 7:
            stream.positionRecall();
            break;
        case 8:
            stream.dropRecall();
            break;
        case 9:
            stream.ignoreRecall();
            break;
        case 10:
            stream.push(static_cast<unsigned char>(arg & 1));
            break;
        case 11:
            std::memset(scratch, static_cast<int>(arg), sizeof scratch);
            stream.push(scratch, arg % 321);
            break;
        case 12:
            stream.drop(arg % 64);
            break;
        case 13:
            stream.dropTo(arg % span);
            break;
        case 14:
            stream.finalize();
            break;
        case 15:
            stream.definalize();
            break;
        }
    }
}

// Pushes a run of bits into a fresh buffer and reads it back.
void roundTrip(const std::string& bits, unsigned count) {
    count = count > bits.size() * 8 ? unsigned(bits.size() * 8) : count;
    std::vector<unsigned char> buffer((count + 7) / 8 + 1, 0);
    CBitStream writer(static_cast<void*>(buffer.data()), unsigned(buffer.size()));
    writer.push(bits.data(), count);
    FUZZ_CHECK(!writer.error && writer.tellBits() == count);
    writer.finalize();

    CBitStream reader(static_cast<const void*>(buffer.data()), unsigned(buffer.size()));
    std::vector<unsigned char> back((count + 7) / 8 + 1, 0);
    reader.get(back.data(), count);
    FUZZ_CHECK(!reader.error);
    const unsigned whole = count / 8, partial = count % 8;
    FUZZ_CHECK(std::memcmp(back.data(), bits.data(), whole) == 0);
    if (partial) {
        const unsigned mask = (1u << partial) - 1;
        FUZZ_CHECK((back[whole] & mask) == (static_cast<unsigned char>(bits[whole]) & mask));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const std::string script = input.run();
    const unsigned count = input.u16();
    const std::string bytes = input.rest();
    const FuzzInput steps(reinterpret_cast<const std::uint8_t*>(script.data()), script.size());

    CBitStream reader(static_cast<const void*>(bytes.data()), unsigned(bytes.size()));
    runScript(reader, steps);

    std::vector<unsigned char> copy(bytes.begin(), bytes.end());
    CBitStream writer(static_cast<void*>(copy.data()), unsigned(copy.size()));
    runScript(writer, steps);

    roundTrip(bytes, count);
    return 0;
}
