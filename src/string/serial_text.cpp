/*
 * Writes a text optionally preceded by its count, and reads one back, taking the count from the
 * stream when size is ISerializable::OwnCount.
 */
#include "string/serial_text.h"

bool writeSerialText(IWriteStream& stream, const char* text, std::uint32_t length, bool withCount) {
    if (withCount && !writeSerialCount(stream, length))
        return false;
    return stream.write(text, length);
}

bool readSerialText(IReadStream& stream, unsigned int size, std::string& text) {
    if (size == ISerializable::OwnCount) {
        // A stream count of 0xFFFFFFFF fails the read.
        if (!readSerialCount(stream, size) || size == 0xFFFFFFFFu)
            return false;
    }
    return readBytesInSteps(stream, size, text);
}
