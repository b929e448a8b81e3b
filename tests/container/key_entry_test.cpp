/*
 * Checks the key-entry types. A table drives CExtendedPointerKey construction and compares the key
 * and the signature derived from its text. A second test calls toString through CKeyEntry
 * pointers, so each derived type's override has to run.
 */
#include "container/key_entries.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Lists;

namespace {

struct SignatureCase {
    const char* text;
    unsigned char argumentCount;
    const char* key;
    const char* signature;
};

// Each row holds the text, the argument count, the expected key and the expected signature. With
// "draw count mode" the count selects how many of the words after the key become slots: 1 gives
// "draw <count>", and 3 gives both words plus one "<argument>", because only two words follow the
// key.
const SignatureCase signatureCases[] = {
    {"draw count mode", 3, "draw", "draw <count> <mode> <argument>"},
    {"draw count mode", 2, "draw", "draw <count> <mode>"},
    {"draw count mode", 1, "draw", "draw <count>"},
    {"draw count mode", 0, "draw", "draw"},
    // A blank after a one-character word ends nothing.
    {"f x y", 0, "f x", "f x"},
    {"", 2, "", " <argument> <argument> <argument>"},
    // A one-character last word is dropped; a trailing blank ends the word.
    {"go x", 1, "go", "go <argument>"},
    {"go ", 1, "go", "go <argument>"},
    {"draw count mode extra more", 2, "draw", "draw <count> <mode>"},
};

} // namespace

TEST(KeyEntry, ExtendedPointerKeySignatures) {
    int target = 0;
    for (const SignatureCase& c : signatureCases) {
        // target only supplies an address; the test requires the entry to store that exact pointer
        // and the count it was given.
        CExtendedPointerKey entry(c.text, &target, c.argumentCount);
        EXPECT_STREQ(entry.key.c_str(), c.key) << c.text << " / " << int(c.argumentCount);
        EXPECT_STREQ(entry.signature.c_str(), c.signature) << c.text << " / " << int(c.argumentCount);
        EXPECT_EQ(entry.pointer, &target);
        EXPECT_EQ(entry.argumentCount, c.argumentCount);
    }
}

TEST(KeyEntry, TextsThroughTheBase) {
    int target = 0;
    std::unique_ptr<CKeyEntry> entries[] = {
        std::make_unique<CKeyEntry>("k"),
        std::make_unique<CStringKey>("s", "t"),
        std::make_unique<CIntKey>("n", -5),
        std::make_unique<CUnsignedKey>("n", 4000000000u),
        std::make_unique<CFloatKey>("f", 2.5f),
        std::make_unique<CPointerKey>("p", &target),
        std::make_unique<CExtendedStringKey>("s", "t", 7),
        std::make_unique<CExtendedPointerKey>("draw count mode", &target, 3),
    };
    const char* expected[] = {
        "undefined k",           "string-key s value t",
        "int-key n value -5",    "unsigned-key n value 4000000000",
        "float-key f value 2.5", "pointer-key p",
        "string-key s value t",  "extended pointer-key draw <count> <mode> <argument>",
    };
    for (unsigned i = 0; i < sizeof expected / sizeof expected[0]; ++i)
        EXPECT_STREQ(entries[i]->toString().c_str(), expected[i]) << i;
    // Element 6 was built as a CExtendedStringKey, so the downcast reaches extra, which its
    // toString text leaves out.
    EXPECT_EQ(static_cast<CExtendedStringKey*>(entries[6].get())->extra, 7);
}
