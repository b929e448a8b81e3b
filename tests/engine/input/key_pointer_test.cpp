/*
 * Checks how TKeyPointer wraps a key handler: a plain function, or a member function bound to an
 * object, taking nothing, a byte or an int. call's return value reports whether a handler ran.
 * Equality compares handlers by kind and, for member kinds, also by object. Handlers append to the
 * shared call log from handler_log.h, which the fixture clears before each test.
 */
#include "engine/interface/key_pointer.h"

#include "handler_log.h"

#include <gtest/gtest.h>

using Engine::TKeyPointer;
using namespace InputTest;

namespace {

class KeyPointerTest : public testing::Test {
protected:
    void SetUp() override { calls().clear(); }
};

} // namespace

TEST_F(KeyPointerTest, EveryKindCallsItsHandlerWithTheValueItTakes) {
    Receiver receiver("r");
    DerivedReceiver derived("d");
    struct Case {
        TKeyPointer handler;
        std::int32_t kind;
        Call expected;
    };
    // Byte kinds receive only the low byte, so 288 arrives as 0x20. Int kinds get 288 whole, and
    // handlers without a parameter are logged with -1.
    const Case cases[] = {
        {TKeyPointer(pressed), TKeyPointer::Function, {"pressed", -1}},
        {TKeyPointer(byteHandler), TKeyPointer::FunctionByte, {"byte", 0x20}}, // 288 & 0xFF
        {TKeyPointer(intHandler), TKeyPointer::FunctionInt, {"int", 288}},
        {TKeyPointer(&receiver, &Receiver::plain), TKeyPointer::Member, {"r.plain", -1}},
        {TKeyPointer(&receiver, &Receiver::byte), TKeyPointer::MemberByte, {"r.byte", 0x20}},
        {TKeyPointer(&receiver, &Receiver::value), TKeyPointer::MemberInt, {"r.value", 288}},
        // A virtual member goes through the object's own override.
        {TKeyPointer(static_cast<Receiver*>(&derived), &Receiver::value),
         TKeyPointer::MemberInt,
         {"d.derived", 288}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.handler);
        calls().clear();
        EXPECT_EQ(c.handler.kind, c.kind);
        // call returns true when a handler ran, and each run logs exactly one call.
        EXPECT_TRUE(c.handler.call(288));
        ASSERT_EQ(calls().size(), 1u);
        EXPECT_EQ(calls()[0], c.expected);
    }
}

TEST_F(KeyPointerTest, UnboundUnknownAndNullHandlersAreNotCalled) {
    Receiver receiver("r");
    TKeyPointer unknown(pressed);
    // Kinds outside the known set, here 7 and -1, make call do nothing and return false.
    unknown.kind = 7;
    TKeyPointer negative(pressed);
    negative.kind = -1;
    TKeyPointer handMadeMember;
    handMadeMember.kind = TKeyPointer::Member; // no typed caller behind it
    handMadeMember.function = 1;
    handMadeMember.object = &receiver;
    // A null function or a null object is refused as well, so every entry returns false and
    // nothing is logged.
    const TKeyPointer notCalled[] = {
        Engine::unbound,
        unknown,
        negative,
        TKeyPointer(static_cast<void (*)()>(nullptr)),
        TKeyPointer(static_cast<Receiver*>(nullptr), &Receiver::plain),
        TKeyPointer(&receiver, static_cast<void (Receiver::*)()>(nullptr)),
        handMadeMember,
    };
    for (const TKeyPointer& handler : notCalled)
        EXPECT_FALSE(handler.call(5));
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(Engine::unbound.kind, TKeyPointer::Unbound);
}

TEST_F(KeyPointerTest, EqualityComparesKindFunctionAndObjectOfMembers) {
    Receiver a("a"), b("b");
    TKeyPointer otherAdjustment(&a, &Receiver::plain);
    // Only the adjustment changes, and equality ignores it.
    otherAdjustment.adjustment ^= 8;
    TKeyPointer unboundWithJunk;
    unboundWithJunk.function = 42;
    unboundWithJunk.object = &a;
    TKeyPointer plainWithObject(pressed);
    plainWithObject.object = &b;

    EXPECT_EQ(TKeyPointer(pressed), TKeyPointer(pressed));
    EXPECT_NE(TKeyPointer(pressed), TKeyPointer(released));
    EXPECT_EQ(TKeyPointer(pressed), plainWithObject); // objects of plain kinds are ignored
    EXPECT_EQ(unboundWithJunk, Engine::unbound);      // nothing but the kind counts when unbound
    EXPECT_EQ(TKeyPointer(&a, &Receiver::plain), TKeyPointer(&a, &Receiver::plain));
    EXPECT_EQ(TKeyPointer(&a, &Receiver::plain), otherAdjustment);
    EXPECT_NE(TKeyPointer(&a, &Receiver::plain), TKeyPointer(&b, &Receiver::plain));
    EXPECT_NE(TKeyPointer(&a, &Receiver::byte), TKeyPointer(&a, &Receiver::value)); // kind differs
    EXPECT_NE(TKeyPointer(&a, &Receiver::plain), Engine::unbound);

    // The same bits under an unknown kind still compare the object.
    TKeyPointer unknownA = TKeyPointer(&a, &Receiver::plain), unknownB = TKeyPointer(&b, &Receiver::plain);
    unknownA.kind = unknownB.kind = 9;
    EXPECT_NE(unknownA, unknownB);
}
