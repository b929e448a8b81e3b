/*
 * Exercises CInputMap's registry of named keys, its profiles and its analog sources. Named entries
 * go into a fixed-size table after regInit via regKey. linkKey, readFromCFG or linkOthers then
 * place them on slots, and linkOthers also empties the table. Profiles exchange slot contents on
 * chooseProfile and popProfile, and analog sources are looked up by name. The fixture clears the
 * shared handler call log before each test and resets the shared configuration afterwards, because
 * readFromCFG reads from that configuration.
 */
#include "engine/interface/input_map.h"

#include "io/typed_config/config_file.h"

#include "handler_log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using Engine::CInputMap;
using Engine::CInputProfile;
using Engine::TKeyPointer;
using namespace InputTest;

namespace {

class InputRegistryTest : public testing::Test {
protected:
    void SetUp() override { calls().clear(); }
    // The configuration is process-wide, so lines parsed by one test would otherwise still be
    // defined in the next.
    void TearDown() override { config().reset(); }

    // Each test gets a fresh map on the heap, reached through the reference map.
    std::unique_ptr<CInputMap> owned = std::make_unique<CInputMap>();
    CInputMap& map = *owned;
};

// Key codes used both as default keys and as slot indices, so slots[65] is the slot of A.
const Key::Name A = Key::Name(65), B = Key::Name(66), C = Key::Name(67), Space = Key::Name(32);

} // namespace

TEST_F(InputRegistryTest, RegKeyFillsEntriesAndRefusesLongNamesBadCodesAndAFullTable) {
    map.regInit();
    map.regKey("jump", pressed, A);
    map.regKey("fire", pressed, B, 12);
    map.regKey("walk", pressed, released, C);
    map.regKey("duck", pressed, released, Space, 13);
    // Entries are stored in registration order, so index i below matches expected[i].
    ASSERT_EQ(map.namedCount, 4u);
    struct Expected {
        const char* name;
        TKeyPointer up;
        int param;
        bool hasParam;
        Key::Name key;
    };
    // Without an explicit parameter an entry's param equals its default key code (jump on A gets
    // 65) and hasParam stays false. With a single handler the up handler is unbound.
    const Expected expected[] = {
        {"jump", Engine::unbound, 65, false, A},
        {"fire", Engine::unbound, 12, true, B},
        {"walk", TKeyPointer(released), 67, false, C},
        {"duck", TKeyPointer(released), 13, true, Space},
    };
    for (unsigned i = 0; i < 4; ++i) {
        const Engine::TNamedKey& entry = map.namedKeys[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(entry.name, expected[i].name);
        EXPECT_EQ(entry.down, TKeyPointer(pressed));
        EXPECT_EQ(entry.up, expected[i].up);
        EXPECT_EQ(entry.param, expected[i].param);
        EXPECT_EQ(entry.hasParam, expected[i].hasParam);
        EXPECT_FALSE(entry.linked);
        EXPECT_EQ(entry.defaultKey, expected[i].key);
    }

    // A 63-character name is accepted. One more character is refused, as are a code equal to
    // Key::CodeCount, a negative code and a null name, so the count stays at 5.
    const std::string longest(63, 'n');
    map.regKey(longest.c_str(), pressed, A);
    EXPECT_EQ(map.namedCount, 5u);
    EXPECT_STREQ(map.namedKeys[4].name, longest.c_str());
    map.regKey((longest + "n").c_str(), pressed, A);
    map.regKey("beyond", pressed, Key::Name(Key::CodeCount));
    map.regKey("negative", pressed, Key::Name(-1));
    map.regKey(nullptr, pressed, A);
    EXPECT_EQ(map.namedCount, 5u);

    // A full table refuses further entries instead of overwriting the first.
    while (map.namedCount < CInputMap::NamedKeyCapacity)
        map.regKey("filler", pressed, A);
    map.regKey("one too many", pressed, B);
    EXPECT_EQ(map.namedCount, CInputMap::NamedKeyCapacity);
    EXPECT_STREQ(map.namedKeys[0].name, "jump");
    // The refused entry cannot be linked either, so slot B stays unbound.
    map.linkKey("one too many", B);
    EXPECT_EQ(map.slots[B].down, Engine::unbound);

    // regInit empties the table again.
    map.regInit();
    EXPECT_EQ(map.namedCount, 0u);
}

TEST_F(InputRegistryTest, LinkKeyPrefersAnExactNameAndLinkOthersPlacesTheRest) {
    map.regInit();
    map.regKey("Jump", byteHandler, A);
    // Two entries differing only in case, with the mixed-case one registered first.
    map.regKey("jump", intHandler, B, 40);
    map.regKey("fire", pressed, released, C);
    map.regKey("duck", released, Space);

    map.linkKey("jump", Key::Name(90)); // exact beats the earlier case-insensitive match
    // With no exact match, the case-insensitive match fire is linked, keeping its up handler
    // released.
    map.linkKey("FIRE", Key::Name(88));
    // An unknown name links nothing and slot A is untouched.
    map.linkKey("unknown", A);
    map.linkKey("fire", Key::Name(Key::CodeCount)); // no such slot
    EXPECT_EQ(map.slots[90].down, TKeyPointer(intHandler));
    EXPECT_EQ(map.slots[90].param, 40);
    EXPECT_EQ(map.slots[88].up, TKeyPointer(released));
    EXPECT_EQ(map.slots[88].param, 88); // no explicit parameter: the slot keeps its own

    map.bind(Space, pressed); // a bound default key is left alone
    // linkOthers puts each unlinked entry on its default key when that slot is unbound, then
    // empties the table. Jump lands on A, duck finds Space bound, and fire and jump were already
    // linked.
    map.linkOthers();
    EXPECT_EQ(map.slots[A].down, TKeyPointer(byteHandler)); // unlinked "Jump" at its default
    EXPECT_EQ(map.slots[B].down, Engine::unbound);          // linked "jump" not placed again
    EXPECT_EQ(map.slots[C].down, Engine::unbound);
    EXPECT_EQ(map.slots[Space].down, TKeyPointer(pressed));
    EXPECT_EQ(map.namedCount, 0u);

    map.linkKey("Jump", Key::Name(70)); // the table is empty now
    EXPECT_EQ(map.slots[70].down, Engine::unbound);
}

TEST_F(InputRegistryTest, ReadFromConfigurationTakesKeyNodesAndKeepsBoundSlots) {
    // Only lines under [controls] carry the controls prefix, so duck is stored under other.
    for (const char* line : {"[controls]", "jump = Space", "fire = nokey", "walk = C", "[other]", "duck = B"})
        config().parseLine(line);
    ASSERT_TRUE(config().defined("controls.jump", "Key"));

    map.regInit();
    map.regKey("jump", intHandler, A, 5);                 // configured: Space
    map.regKey("fire", byteHandler, B);                   // not a key name: default B
    map.regKey("walk", pressed, released, Key::Name(69)); // configured C, but C is bound already
    map.regKey("duck", released, Key::Name(68));          // not under the prefix: default D
    map.bind(C, byteHandler);

    // readFromCFG places an entry on its configured key when that names a free slot, or on its
    // default key when the value is not a key name. Here jump goes to Space with param 5, and fire
    // and duck go to their defaults B and 68.
    map.readFromCFG("controls");
    EXPECT_EQ(map.slots[Space].down, TKeyPointer(intHandler));
    EXPECT_EQ(map.slots[Space].param, 5);
    EXPECT_EQ(map.slots[A].down, Engine::unbound);
    EXPECT_EQ(map.slots[B].down, TKeyPointer(byteHandler));
    EXPECT_EQ(map.slots[C].down, TKeyPointer(byteHandler));
    EXPECT_EQ(map.slots[C].up, Engine::unbound);
    EXPECT_EQ(map.slots[68].down, TKeyPointer(released));

    // walk is placed nowhere: its configured key C is bound, and readFromCFG does not fall back to
    // the default 69 in that case.
    EXPECT_EQ(map.slots[69].down, Engine::unbound);

    // Entries placed from the configuration stay unlinked, so linkOthers
    // still considers each one and puts it on its free default key.
    map.linkOthers();
    EXPECT_EQ(map.slots[69].down, TKeyPointer(pressed));
    EXPECT_EQ(map.slots[69].up, TKeyPointer(released));
    // jump now sits on A as well as Space, because configured entries remain unlinked.
    EXPECT_EQ(map.slots[A].down, TKeyPointer(intHandler));
}

TEST_F(InputRegistryTest, ProfilesSwapOnlyTheRangesTheyCover) {
    const Key::Name Button = Key::joystickButton(3);
    // The flags choose which slot ranges the profile covers: keys but not joystick buttons, as the
    // checks on A and Button show.
    auto keysOnly = std::make_unique<CInputProfile>(true, false);
    map.bind(A, pressed);
    map.bind(Button, intHandler);

    map.chooseProfile(map.defaultProfile); // already current: nothing is copied
    EXPECT_EQ(map.defaultProfile.slots[A].down, Engine::unbound);

    // Switching copies the covered slots into the outgoing profile, then loads them from the
    // incoming one.
    map.chooseProfile(*keysOnly);
    EXPECT_EQ(map.currentProfile(), keysOnly.get());
    EXPECT_EQ(map.defaultProfile.slots[A].down, TKeyPointer(pressed)); // saved
    EXPECT_EQ(map.slots[A].down, Engine::unbound);                     // loaded from the new profile
    EXPECT_EQ(map.slots[A].param, 0);
    EXPECT_EQ(map.slots[Button].down, TKeyPointer(intHandler)); // buttons not covered

    map.bind(A, released);
    map.chooseProfile(map.defaultProfile);
    EXPECT_EQ(keysOnly->slots[A].down, TKeyPointer(released));
    EXPECT_EQ(keysOnly->slots[Button].down, Engine::unbound); // never copied in
    EXPECT_EQ(map.slots[A].down, TKeyPointer(pressed));

    // Push and pop: popping makes the stacked profile current again.
    map.popProfile(); // empty stack: nothing
    EXPECT_EQ(map.currentProfile(), &map.defaultProfile);
    // pushProfile stacks the current default profile. Popping after choosing keysOnly saves the
    // map into keysOnly and reloads the default's slots.
    map.pushProfile();
    map.chooseProfile(*keysOnly);
    map.bind(B, intHandler);
    map.popProfile();
    EXPECT_EQ(map.currentProfile(), &map.defaultProfile);
    EXPECT_EQ(map.profileStack.count(), 0u);
    EXPECT_EQ(keysOnly->slots[B].down, TKeyPointer(intHandler));
    EXPECT_EQ(map.slots[B].down, Engine::unbound);
    EXPECT_EQ(map.slots[A].down, TKeyPointer(pressed));

    // Profiles never touch key-state bytes.
    map.keyDown(A);
    map.chooseProfile(*keysOnly);
    EXPECT_EQ(map.state[A], 1);
}

TEST_F(InputRegistryTest, AnalogSourcesAreFoundWithoutRegardToCase) {
    float mouseX = 0.25f, other = 0.0f;
    // regAnalog records the variable's address, not its value, together with a min and max.
    map.regAnalog("MouseX", mouseX, 0.0f, 1.0f);
    map.regAnalog("JoystickX", other, -1.0f, 1.0f);
    Engine::TAnalogSource* source = map.findAnalog("mousex");
    ASSERT_NE(source, nullptr);
    EXPECT_STREQ(source->name.c_str(), "MouseX");
    EXPECT_EQ(source->value, &mouseX);
    EXPECT_EQ(source->min, 0.0f);
    EXPECT_EQ(source->max, 1.0f);
    // An unregistered name gives null.
    EXPECT_EQ(map.findAnalog("MouseY"), nullptr);

    map.regAnalog("MOUSEX", other, -2.0f, 2.0f); // replaces the entry
    source = map.findAnalog("MouseX");
    ASSERT_NE(source, nullptr);
    EXPECT_STREQ(source->name.c_str(), "MOUSEX");
    EXPECT_EQ(source->value, &other);
    EXPECT_EQ(source->max, 2.0f);
    // Replacing keeps the count at two instead of adding a third entry.
    EXPECT_EQ(map.analogTable.count, 2u);
}
