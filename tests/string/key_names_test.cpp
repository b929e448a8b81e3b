/*
 * Checks the key-name table K_ID and the conversions between key codes and names. The table must
 * have unique codes and names. A scan of every code below Key::CodeCount shows that resolveKeyName
 * and convertToKey invert each other for each named code, and that codes without a name resolve to
 * "Unknown". Further cases fix lookup details and the packing of names into eight bytes.
 */
#include "string/key_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

TEST(KeyNames, TableIsUnique) {
    std::set<int> codes;
    std::set<std::string> names;
    for (const TKeyId& row : K_ID) {
        codes.insert(row.code);
        names.insert(row.name);
    }
    // Both sets reach KeyIdCount only if no code and no name repeats.
    EXPECT_EQ(codes.size(), KeyIdCount);
    EXPECT_EQ(names.size(), KeyIdCount);
}

TEST(KeyNames, EveryNamedCodeConvertsBack) {
    int named = 0;
    for (int code = 0; code < Key::CodeCount; ++code) {
        const char* name = resolveKeyName(static_cast<Key::Name>(code));
        ASSERT_NE(name, nullptr);
        if (std::strcmp(name, "Unknown") == 0)
            continue;
        ++named;
        Key::Name back = Key::Undefined;
        ASSERT_TRUE(convertToKey(name, back)) << code;
        EXPECT_EQ(back, code) << name;
    }
    // The named codes found by the scan must number exactly the table rows.
    EXPECT_EQ(named, int(KeyIdCount));
}

TEST(KeyNames, Examples) {
    EXPECT_STREQ(resolveKeyName(static_cast<Key::Name>(65)), "A");
    EXPECT_STREQ(resolveKeyName(Key::Undefined), "Undefined");
    // 287 is the last named code in this range, while 288 and negative codes fall back to
    // "Unknown". 287 - 31 = 261 - 5 = 256, which matches "joystickbutton5" giving 261.
    EXPECT_STREQ(resolveKeyName(static_cast<Key::Name>(287)), "JoystickButton31");
    EXPECT_STREQ(resolveKeyName(static_cast<Key::Name>(288)), "Unknown");
    EXPECT_STREQ(resolveKeyName(static_cast<Key::Name>(27)), "Unknown");
    EXPECT_STREQ(resolveKeyName(static_cast<Key::Name>(-1)), "Unknown");
    EXPECT_STREQ(resolveKeyName(static_cast<Key::Name>(192)), "\xC3\x96");
    EXPECT_STREQ(resolveKeyName(static_cast<Key::Name>(219)), "\xC3\x9F");
    EXPECT_STREQ(resolveKeyName(static_cast<Key::Name>(191)), "#");

    Key::Name key = Key::Undefined;
    // Lookup ignores ASCII letter case, so "pageup" and "a" match their table names.
    EXPECT_TRUE(convertToKey("pageup", key));
    EXPECT_EQ(key, 33);
    EXPECT_TRUE(convertToKey("joystickbutton5", &key));
    EXPECT_EQ(key, 261);
    EXPECT_TRUE(convertToKey("a", key));
    EXPECT_EQ(key, 65);
    // Only ASCII letters are folded: lower-case o umlaut does not match.
    key = Key::Undefined;
    EXPECT_FALSE(convertToKey("\xC3\xB6", key));
    EXPECT_FALSE(convertToKey("Escape", key));
    EXPECT_FALSE(convertToKey("", key));
    // Failed lookups leave the key unchanged.
    EXPECT_EQ(key, Key::Undefined);
    EXPECT_FALSE(convertToKey("A", static_cast<Key::Name*>(nullptr)));
}

// to8ByteName copies at most eight bytes, puts a terminator after a shorter name, and fills the
// remaining bytes with spaces. A name of eight or more bytes is cut to eight with no terminator.
TEST(KeyNames, EightByteNames) {
    char out[8];
    to8ByteName("abc", out);
    EXPECT_EQ(std::memcmp(out, "abc\0    ", 8), 0);
    to8ByteName("abcdefghij", out);
    EXPECT_EQ(std::memcmp(out, "abcdefgh", 8), 0);
    to8ByteName("", out);
    EXPECT_EQ(std::memcmp(out, "\0       ", 8), 0);
    to8ByteName("1234567", out);
    EXPECT_EQ(std::memcmp(out, "1234567\0", 8), 0);
    long long packed = 0;
    // The long long form stores the same eight bytes in memory order.
    to8ByteName("ab", packed);
    EXPECT_EQ(std::memcmp(&packed, "ab\0     ", 8), 0);
}
