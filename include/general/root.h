#pragma once
// The argument store: one copy of the command-line arguments for the whole
// run, filled by the program entry (engine/entry.h).

#include <cstdint>

// Number of stored arguments (0 before the store is filled).
std::int32_t argc();
// The index-th argument; "" for an index outside the stored ones.
const char* argv(std::int32_t index);
// Referenced by applications so that the entry's source is always linked.
int rootCallMeToLinkMe();

// Copies the arguments into the store: one text block of sum(length + 1) + 1
// bytes and one pointer per argument. Called once by the program entry.
void fillArgumentStore(std::int32_t count, const char* const* arguments);
