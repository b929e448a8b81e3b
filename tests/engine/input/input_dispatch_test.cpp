#include "engine/interface/input_map.h"

#include "handler_log.h"

#include <gtest/gtest.h>

#include <memory>

using Engine::CInputMap;
using Engine::TKeyPointer;
using namespace InputTest;

namespace {

class InputDispatchTest : public testing::Test {
protected:
    void SetUp() override { calls().clear(); }
    // The map is large; keep it off the stack.
    std::unique_ptr<CInputMap> owned = std::make_unique<CInputMap>();
    CInputMap& map = *owned;
};

const Key::Name A = Key::Name(65);
const Key::Name LeftButton = Key::mouseButton(0);

CInputMap* observed = nullptr;
std::vector<int> seenStates;
void recordOwnState(int code) {
    seenStates.push_back(observed->state[code]);
}

} // namespace

TEST_F(InputDispatchTest, NewMapHasUnboundSlotsWithTheirOwnCodeAsParameters) {
    for (unsigned code = 0; code < Key::CodeCount; ++code) {
        const Engine::TKeySlot& slot = map.slots[code];
        ASSERT_TRUE(slot.down == Engine::unbound && slot.up == Engine::unbound &&
                    slot.ctrl == Engine::unbound);
        ASSERT_EQ(slot.param, int(code));
        ASSERT_EQ(slot.ctrlParam, int(code));
        ASSERT_EQ(map.state[code], 0);
    }
    EXPECT_EQ(map.currentProfile(), &map.defaultProfile);
    EXPECT_EQ(map.namedCount, 0u);
    // Every slot holds the unbound handler, and code 0 comes first.
    EXPECT_STREQ(map.keyName(Engine::unbound), "Undefined");
}

TEST_F(InputDispatchTest, StateBytesFollowDownAndUpAndCodesPastTheLastAreIgnored) {
    EXPECT_FALSE(map.keyDown(Key::CodeCount));
    EXPECT_FALSE(map.keyUp(Key::CodeCount));
    EXPECT_FALSE(map.keyDown(0xFFFFFFFFu));
    for (unsigned code = 0; code < Key::CodeCount; ++code)
        ASSERT_EQ(map.state[code], 0);

    // Unbound codes still change their byte; nothing is called.
    EXPECT_FALSE(map.keyDown(A));
    EXPECT_EQ(map.state[A], 1);
    EXPECT_FALSE(map.keyUp(A));
    EXPECT_EQ(map.state[A], 0);

    map.bind(Key::Name(Key::LastCode), intHandler);
    EXPECT_TRUE(map.keyDown(Key::LastCode));
    EXPECT_EQ(map.state[Key::LastCode], 1);
    EXPECT_EQ(calls(), (std::vector<Call>{{"int", 292}}));

    // A release that never arrives leaves the byte set until resetKeys.
    map.resetKeys();
    EXPECT_EQ(map.state[Key::LastCode], 0);
    EXPECT_EQ(map.slots[Key::LastCode].down, Engine::unbound);
}

TEST_F(InputDispatchTest, DownHandlerSeesItsOwnStateBeforeItIsSet) {
    observed = &map;
    seenStates.clear();
    map.bind(A, TKeyPointer(recordOwnState));
    map.keyDown(A);
    map.keyDown(A); // auto-repeat: no key-up in between
    map.keyDown(A);
    map.keyUp(A);
    map.keyDown(A);
    EXPECT_EQ(seenStates, (std::vector<int>{0, 1, 1, 0}));
}

TEST_F(InputDispatchTest, MouseButtonValueIsTruncatedOnlyForByteHandlers) {
    map.bind(LeftButton, byteHandler);
    EXPECT_TRUE(map.keyDown(LeftButton));
    map.bind(LeftButton, intHandler);
    EXPECT_TRUE(map.keyDown(LeftButton));
    EXPECT_EQ(calls(), (std::vector<Call>{{"byte", 32}, {"int", 288}}));
}

TEST_F(InputDispatchTest, CtrlChoosesTheCtrlHandlerWithoutFallback) {
    map.bind(A, TKeyPointer(intHandler), TKeyPointer(released));
    map.keyDown(Key::Ctrl);
    EXPECT_FALSE(map.keyDown(A)); // no ctrl handler: nothing, yet the byte is set
    EXPECT_EQ(map.state[A], 1);
    EXPECT_TRUE(map.keyUp(A)); // up is used whether Ctrl is held or not
    EXPECT_EQ(calls(), (std::vector<Call>{{"released", -1}}));

    calls().clear();
    map.bindCtrl(A, byteHandler);
    map.bindCtrl(LeftButton, intHandler, 7);
    EXPECT_TRUE(map.keyDown(A));
    EXPECT_TRUE(map.keyDown(LeftButton)); // the rule covers every code
    EXPECT_EQ(calls(), (std::vector<Call>{{"byte", 65}, {"int", 7}}));

    // Releasing Ctrl clears its byte and calls nothing, even when bound;
    // then A reaches its down handler again.
    calls().clear();
    map.bind(Key::Ctrl, TKeyPointer(pressed), TKeyPointer(released));
    EXPECT_FALSE(map.keyUp(Key::Ctrl));
    EXPECT_EQ(map.state[Key::Ctrl], 0);
    EXPECT_TRUE(map.keyDown(A));
    EXPECT_EQ(calls(), (std::vector<Call>{{"int", 65}}));
}

TEST_F(InputDispatchTest, BindFormsSetHandlersAndParameters) {
    map.bindCtrl(A, pressed, 3);
    map.bind(A, intHandler, released, 9);
    EXPECT_EQ(map.slots[A].param, 9);
    map.bind(A, intHandler);
    EXPECT_EQ(map.slots[A].param, 65);
    EXPECT_EQ(map.slots[A].up, Engine::unbound); // bind without up clears it
    map.bind(A, intHandler, 4);
    EXPECT_EQ(map.slots[A].param, 4);
    map.bind(A, intHandler, released);
    EXPECT_EQ(map.slots[A].param, 65);
    EXPECT_EQ(map.slots[A].up, TKeyPointer(released));
    EXPECT_EQ(map.slots[A].ctrl, TKeyPointer(pressed)); // ctrl untouched by bind
    EXPECT_EQ(map.slots[A].ctrlParam, 3);

    // Codes wrap modulo the code count, negative ones included.
    map.bind(Key::Name(Key::CodeCount + 65), pressed);
    EXPECT_EQ(map.slots[A].down, TKeyPointer(pressed));
    EXPECT_EQ(map.slots[A].param, Key::CodeCount + 65);
    map.bind(Key::Name(-1), pressed);
    EXPECT_EQ(map.slots[(0xFFFFFFFFu) % Key::CodeCount].down, TKeyPointer(pressed));

    map.unbind(A);
    EXPECT_EQ(map.slots[A].down, Engine::unbound);
    EXPECT_EQ(map.slots[A].up, Engine::unbound);
    EXPECT_EQ(map.slots[A].ctrl, Engine::unbound);
    EXPECT_EQ(map.slots[A].ctrlParam, 3); // parameters stay
}

TEST_F(InputDispatchTest, KeyNameFindsTheFirstSlotHoldingTheHandler) {
    Receiver r("r"), s("s");
    map.bind(Key::Name(90), TKeyPointer(&r, &Receiver::plain), 5);     // Z
    map.bindCtrl(Key::Name(66), TKeyPointer(&r, &Receiver::plain), 6); // B
    map.bind(Key::Name(67), intHandler, released);                     // C

    EXPECT_STREQ(map.keyName(TKeyPointer(&r, &Receiver::plain)), "B");
    EXPECT_STREQ(map.keyName(TKeyPointer(&r, &Receiver::plain), 5), "Z");
    EXPECT_STREQ(map.keyName(TKeyPointer(&r, &Receiver::plain), 6), "B");
    EXPECT_STREQ(map.keyName(TKeyPointer(&r, &Receiver::plain), 7), "");
    EXPECT_STREQ(map.keyName(TKeyPointer(&s, &Receiver::plain)), ""); // another object
    EXPECT_STREQ(map.keyName(TKeyPointer(released)), "C");
    map.bind(LeftButton, byteHandler);
    EXPECT_STREQ(map.keyName(TKeyPointer(byteHandler)), "Unknown"); // mouse buttons have no name
}

TEST_F(InputDispatchTest, StackForwardingUsesTheTopProfileAndNoStateBytes) {
    map.forwardKeyDownToStack(A); // empty stack: nothing
    auto saved = std::make_unique<Engine::CInputProfile>(true, true);
    map.chooseProfile(*saved);
    map.bind(A, intHandler, byteHandler, 300);
    map.bindCtrl(A, pressed);
    map.bind(Key::Ctrl, pressed, released);
    map.pushProfile(); // saves the bindings into `saved` and stacks it
    map.resetKeys();

    map.forwardKeyDownToStack(A);
    map.forwardKeyUpToStack(A);
    map.forwardKeyUpToStack(Key::Ctrl); // no exception for Ctrl here
    map.forwardKeyDownToStack(Key::CodeCount);
    EXPECT_EQ(map.state[A], 0);
    map.keyDown(Key::Ctrl); // the map's own Ctrl byte decides
    map.forwardKeyDownToStack(A);
    EXPECT_EQ(calls(),
              (std::vector<Call>{{"int", 300}, {"byte", 300 & 0xFF}, {"released", -1}, {"pressed", -1}}));
}
