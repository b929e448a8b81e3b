#pragma once
// The serial form of both string classes: an optional 32-bit little-endian
// length, then the characters without a terminator.

#include "container/serializable.h"

#include <cstdint>
#include <string>

// Writes the length (when withCount is set) and the characters.
bool writeSerialText(IWriteStream& stream, const char* text, std::uint32_t length, bool withCount);

// Reads a text of size characters, or of the length the stream gives first
// when size is ISerializable::OwnCount. The text arrives in steps that grow
// with what arrived, so a damaged length costs about what the stream holds.
// False when the length is 0xFFFFFFFF or the stream ends early.
bool readSerialText(IReadStream& stream, unsigned int size, std::string& text);
