#pragma once
// The serial form of both string classes: an optional 32-bit little-endian
// length, then the characters without a terminator.

#include "container/serializable.h"

#include <cstdint>
#include <string>

// Writes the length (when withCount is set) and the characters.
bool writeSerialText(IWriteStream& stream, const char* text, std::uint32_t length, bool withCount);

// Reads a text of size characters, or of the length the stream gives first
// when size is ISerializable::OwnCount. Large texts arrive in steps, so a
// damaged length cannot make us allocate memory the stream cannot fill.
// False when the length is 0xFFFFFFFF or the stream ends early.
bool readSerialText(IReadStream& stream, unsigned int size, std::string& text);
