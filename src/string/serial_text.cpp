#include "string/serial_text.h"

namespace {

constexpr unsigned int readStepBytes = 1u << 20;

} // namespace

bool writeSerialText(IWriteStream& stream, const char* text, std::uint32_t length, bool withCount) {
    if (withCount) {
        unsigned char count[4];
        for (int i = 0; i < 4; ++i)
            count[i] = static_cast<unsigned char>(length >> (8 * i));
        if (!stream.write(count, 4))
            return false;
    }
    return stream.write(text, length);
}

bool readSerialText(IReadStream& stream, unsigned int size, std::string& text) {
    if (size == ISerializable::OwnCount) {
        unsigned char count[4];
        if (!stream.read(count, 4))
            return false;
        size = std::uint32_t(count[0]) | std::uint32_t(count[1]) << 8 | std::uint32_t(count[2]) << 16 |
               std::uint32_t(count[3]) << 24;
        if (size == 0xFFFFFFFFu)
            return false;
    }
    text.clear();
    for (unsigned int done = 0; done < size;) {
        const unsigned int step = size - done < readStepBytes ? size - done : readStepBytes;
        text.resize(std::size_t(done) + step);
        if (!stream.read(&text[done], step))
            return false;
        done += step;
    }
    return true;
}
