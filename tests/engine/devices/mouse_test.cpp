#include "engine/interface/mouse.h"

#include "engine/input/handler_log.h"
#include "platform/cursor.h"
#include "platform/fake_window_backend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using Engine::CInputMap;
using Engine::CMouse;
using Platform::Point;
using Platform::Rect;
using namespace InputTest;
namespace Fake = Platform::Fake;

namespace {

// The scripted screen is 1024 x 768 and the cursor is not clipped, so the
// mouse starts with the whole screen as region and window.
class MouseTest : public testing::Test {
protected:
    void SetUp() override {
        calls().clear();
        Fake::install();
        map = std::make_unique<CInputMap>();
        mouse = std::make_unique<CMouse>(*map);
    }
    void TearDown() override {
        mouse.reset();
        Fake::remove();
    }

    static Point cursorNow() {
        Point p{-1, -1};
        EXPECT_TRUE(Platform::cursorPosition(p));
        return p;
    }
    static Rect clipNow() {
        Rect r{0, 0, 0, 0};
        EXPECT_TRUE(Platform::clipRectangle(r));
        return r;
    }
    // The cursor display counter, read without changing it.
    static int cursorCounter() {
        Platform::showCursor(true);
        return Platform::showCursor(false);
    }

    std::unique_ptr<CInputMap> map;
    std::unique_ptr<CMouse> mouse;
};

void expectRect(const Rect& r, int left, int top, int right, int bottom) {
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.right, right);
    EXPECT_EQ(r.bottom, bottom);
}

TEST_F(MouseTest, StartsWithTheClipRectangleAsRegionAndWindow) {
    expectRect(mouse->initialClip, 0, 0, 1024, 768);
    expectRect(mouse->region, 0, 0, 1024, 768);
    expectRect(mouse->window, 0, 0, 1024, 768);
    expectRect(mouse->lockClip, -10240, -7680, 11264, 8448);
    EXPECT_EQ(mouse->centre.x, 512);
    EXPECT_EQ(mouse->centre.y, 384);
    EXPECT_FALSE(mouse->isLocked());
    EXPECT_TRUE(mouse->isFocused());
    EXPECT_TRUE(mouse->cursorShown);
}

TEST_F(MouseTest, PositionIsTheCursorNormalisedToTheClientAreaWithYUp) {
    mouse->redefineWindow({100, 200, 500, 600});
    EXPECT_EQ(mouse->centre.x, 300);
    EXPECT_EQ(mouse->centre.y, 400);
    struct Case {
        Point cursor;
        float x, y;
        bool inside;
    };
    const Case cases[] = {
        {{100, 600}, 0.0f, 0.0f, true},     // bottom-left corner
        {{500, 200}, 1.0f, 1.0f, true},     // top-right corner
        {{300, 200}, 0.5f, 1.0f, true},     // top edge
        {{300, 199}, 0.5f, 1.0025f, false}, // a pixel above: not clamped
        {{0, 700}, -0.25f, -0.25f, false},
    };
    Point before = cursorNow();
    float previousX = mouse->position[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cursor.x << "," << c.cursor.y);
        Fake::moveCursor(c.cursor);
        mouse->update();
        EXPECT_FLOAT_EQ(mouse->position[0], c.x);
        EXPECT_FLOAT_EQ(mouse->position[1], c.y);
        EXPECT_EQ(mouse->in(0, 0, 1, 1), c.inside);
        EXPECT_EQ(mouse->cursor.x, c.cursor.x);
        EXPECT_EQ(mouse->previousCursor.x, before.x);
        EXPECT_EQ(mouse->previous[0], previousX);
        EXPECT_EQ(mouse->delta[0], 0.0f);
        before = c.cursor;
        previousX = mouse->position[0];
    }
}

TEST_F(MouseTest, AnEmptyWindowOrRegionKeepsThePreviousValues) {
    mouse->redefineWindow({0, 0, 400, 400});
    Fake::moveCursor({100, 300});
    mouse->update();
    ASSERT_FLOAT_EQ(mouse->position[0], 0.25f);
    ASSERT_FLOAT_EQ(mouse->position[1], 0.25f);

    // A minimised window, a collapsed width, a collapsed height.
    struct Case {
        Rect client;
        float x, y;
    };
    const Case cases[] = {
        {{50, 50, 50, 50}, 0.25f, 0.25f},
        {{50, 0, 50, 400}, 0.25f, 0.75f},
        {{0, 50, 400, 50}, 0.5f, 0.25f},
    };
    Fake::moveCursor({200, 100});
    for (const Case& c : cases) {
        mouse->position[0] = mouse->position[1] = 0.25f;
        mouse->redefineWindow(c.client);
        mouse->update();
        EXPECT_FLOAT_EQ(mouse->position[0], c.x);
        EXPECT_FLOAT_EQ(mouse->position[1], c.y);
    }

    // Locked with an empty region: no motion instead of inf or NaN.
    mouse->redefineWindow({0, 0, 400, 400});
    mouse->setRegion(0, 0);
    mouse->lock();
    Fake::moveCursor({250, 90});
    mouse->update();
    EXPECT_EQ(mouse->delta[0], 0.0f);
    EXPECT_EQ(mouse->delta[1], 0.0f);
    EXPECT_FLOAT_EQ(mouse->position[0], 0.5f);
}

TEST_F(MouseTest, ButtonsReachTheMapOncePerChange) {
    map->bind(Key::mouseButton(0), pressed, released);
    map->bind(Key::mouseButton(4), intHandler);

    EXPECT_TRUE(mouse->buttonDown(0, false));
    EXPECT_FALSE(mouse->buttonDown(0, false)); // repeated report
    EXPECT_EQ(map->state[Key::mouseButton(0)], 1);
    EXPECT_TRUE(mouse->buttonDown(4, false)); // the second extra button
    EXPECT_EQ(mouse->getButton(), 4);
    EXPECT_TRUE(mouse->anyButton);

    EXPECT_FALSE(mouse->buttonDown(5, false));
    EXPECT_FALSE(mouse->buttonUp(5, false));
    EXPECT_EQ(mouse->getButton(), 4);
    EXPECT_FALSE(mouse->buttonUp(2, false)); // not down

    EXPECT_TRUE(mouse->buttonUp(0, false));
    EXPECT_FALSE(mouse->buttonUp(0, false));
    EXPECT_TRUE(mouse->anyButton); // 4 is still down
    mouse->buttonUp(4, false);
    EXPECT_FALSE(mouse->anyButton);
    EXPECT_EQ(calls(), (std::vector<Call>{{"pressed", -1}, {"int", 292}, {"released", -1}}));
    for (unsigned b = 0; b < CMouse::ButtonCount; ++b)
        EXPECT_EQ(mouse->buttons[b], 0);

    // refresh reads the cursor before the map hears of the press.
    Fake::moveCursor({1024, 0});
    mouse->buttonDown(2, true);
    EXPECT_FLOAT_EQ(mouse->position[0], 1.0f);
    EXPECT_FLOAT_EQ(mouse->position[1], 1.0f);
}

TEST_F(MouseTest, LockedMotionIsMeasuredFromTheCentreAndScaledByTheRegion) {
    Rect clip;
    mouse->setRegion(1000, 800);
    EXPECT_FALSE(Fake::cursorClipped(clip)); // unlocked: the clip is released
    Fake::moveCursor({40, 50});
    mouse->catchMouse();
    EXPECT_TRUE(mouse->isLocked());
    EXPECT_EQ(cursorNow().x, 512); // the middle of the window
    EXPECT_EQ(cursorNow().y, 384);
    expectRect(mouse->lockClip, -10000, -8000, 11000, 8800);
    EXPECT_TRUE(Fake::cursorClipped(clip)); // to the screen part of lockClip

    Fake::moveCursor({522, 376}); // 10 right, 8 up
    mouse->update();
    EXPECT_FLOAT_EQ(mouse->delta[0], 1.0f);
    EXPECT_FLOAT_EQ(mouse->delta[1], 1.0f);
    EXPECT_EQ(cursorNow().x, 512);
    EXPECT_EQ(cursorNow().y, 384);
    mouse->update();
    EXPECT_EQ(mouse->delta[0], 0.0f);

    // A region change while locked clips to the new region at once.
    mouse->setRegion(Rect{500, 380, 510, 390});
    expectRect(clipNow(), 400, 280, 610, 490);
    EXPECT_EQ(mouse->centre.x, 505);
    EXPECT_EQ(mouse->centre.y, 385);
    mouse->catchMouse(); // already locked: nothing moves
    EXPECT_EQ(cursorNow().x, 512);

    mouse->freeMouse(); // back to where the catch began, even outside the last clip
    EXPECT_FALSE(mouse->isLocked());
    EXPECT_EQ(cursorNow().x, 40);
    EXPECT_EQ(cursorNow().y, 50);
    EXPECT_FALSE(Fake::cursorClipped(clip));

    mouse->resetRegion();
    expectRect(mouse->region, 0, 0, 1024, 768);
    mouse->region = {0, 0, 10, 10};
    mouse->updateNoClip();
    expectRect(mouse->lockClip, -100, -100, 110, 110);
    EXPECT_FALSE(Fake::cursorClipped(clip));
}

TEST_F(MouseTest, LockKeepsTheCursorWhereItIsAndUnlockLeavesItAtTheCentre) {
    Fake::moveCursor({200, 100});
    mouse->lock();
    EXPECT_EQ(mouse->centre.x, 200);
    EXPECT_EQ(mouse->centre.y, 100);
    Fake::moveCursor({190, 100});
    mouse->update();
    EXPECT_FLOAT_EQ(mouse->delta[0], -10 * 100.0f / 1024);
    mouse->unlock();
    EXPECT_EQ(cursorNow().x, 200);
    Rect clip;
    EXPECT_FALSE(Fake::cursorClipped(clip));
    mouse->freeMouse(); // not locked: nothing happens
    EXPECT_EQ(cursorNow().x, 200);
}

TEST_F(MouseTest, WithoutFocusTheLockedMouseBehavesUnlocked) {
    mouse->setRegion(Rect{250, 190, 260, 200}); // lockClip (150, 90, 360, 300) lies on the screen
    Fake::moveCursor({256, 192});
    mouse->lock();
    mouse->looseFocus();
    Platform::clipCursor(nullptr); // another program moves the cursor freely
    Fake::moveCursor({768, 576});
    mouse->update();
    EXPECT_EQ(mouse->delta[0], 0.0f);
    EXPECT_FLOAT_EQ(mouse->position[0], 0.75f);
    EXPECT_FLOAT_EQ(mouse->position[1], 0.25f);
    EXPECT_EQ(cursorNow().x, 768); // not put back

    // Regaining the focus clips again and puts the cursor to the centre.
    mouse->setFocused(true);
    EXPECT_TRUE(mouse->isFocused());
    EXPECT_EQ(cursorNow().x, 256);
    EXPECT_EQ(cursorNow().y, 192);
    expectRect(clipNow(), 150, 90, 360, 300);

    // Losing it while locked returns the cursor to the last position read
    // (the clip stays, so it ends at the clip's edge).
    mouse->setFocused(false);
    EXPECT_FALSE(mouse->isFocused());
    EXPECT_EQ(cursorNow().x, 359);
    EXPECT_EQ(cursorNow().y, 299);
}

TEST_F(MouseTest, CursorVisibilityFollowsTheWishOnlyWhileFocused) {
    ASSERT_EQ(cursorCounter(), 0);
    mouse->hideCursor();
    mouse->hideCursor(); // no stacking on the display counter
    EXPECT_EQ(cursorCounter(), -1);
    EXPECT_FALSE(Fake::cursorVisible());

    mouse->looseFocus(); // another program gets a visible cursor
    EXPECT_EQ(cursorCounter(), 0);
    mouse->showCursor();
    mouse->hideCursor();
    EXPECT_EQ(cursorCounter(), 0); // unfocused: no system change
    mouse->restoreFocus();
    EXPECT_EQ(cursorCounter(), -1);
    mouse->restoreFocus(); // already focused
    EXPECT_EQ(cursorCounter(), -1);
    mouse->showCursor();
    EXPECT_EQ(cursorCounter(), 0);
    EXPECT_TRUE(Fake::cursorVisible());
}

TEST_F(MouseTest, SetCursorChoosesTheSystemShapeOfEachType) {
    using T = CMouse::CursorType;
    struct Case {
        T::eCursor type;
        int id;
    };
    const Case cases[] = {
        {T::Arrow, Platform::IDC_ARROW},
        {T::Text, Platform::IDC_IBEAM},
        {T::Wait, Platform::IDC_WAIT},
        {T::Busy, Platform::IDC_APPSTARTING},
        {T::Cross, Platform::IDC_CROSS},
        {T::Hand, Platform::IDC_HAND},
        {T::Help, Platform::IDC_HELP},
        {T::Forbidden, Platform::IDC_NO},
        {T::Move, Platform::IDC_SIZEALL},
        {T::SizeLeft, Platform::IDC_SIZEWE},
        {T::SizeRight, Platform::IDC_SIZEWE},
        {T::SizeTop, Platform::IDC_SIZENS},
        {T::SizeBottom, Platform::IDC_SIZENS},
        {T::SizeTopLeft, Platform::IDC_SIZENWSE},
        {T::SizeBottomRight, Platform::IDC_SIZENWSE},
        {T::SizeTopRight, Platform::IDC_SIZENESW},
        {T::SizeBottomLeft, Platform::IDC_SIZENESW},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        mouse->setCursor(c.type);
        EXPECT_EQ(Platform::systemCursorId(Platform::currentCursor()), c.id);
        EXPECT_EQ(mouse->currentCursor, Platform::currentCursor());
    }
    EXPECT_EQ(mouse->cursors[T::None], nullptr);
    EXPECT_EQ(mouse->cursors[T::Hidden], nullptr);

    mouse->setCursor(T::Hand);
    mouse->setCursor(T::Hidden);
    EXPECT_FALSE(mouse->cursorShown);
    EXPECT_FALSE(Fake::cursorVisible());
    mouse->setCursor(T::None);
    mouse->setCursor(T::eCursor(19));
    EXPECT_FALSE(mouse->cursorShown);
    mouse->setCursor(T::Hand); // a shape shows the cursor again
    EXPECT_TRUE(Fake::cursorVisible());
    EXPECT_EQ(Platform::systemCursorId(Platform::currentCursor()), Platform::IDC_HAND);

    // update sets the shape again, in case something else changed it.
    Platform::setCursor(Platform::loadSystemCursor(Platform::IDC_ARROW));
    mouse->update();
    EXPECT_EQ(Platform::systemCursorId(Platform::currentCursor()), Platform::IDC_HAND);
}

std::int16_t lastWheel = 0;
void onWheel(std::int16_t amount) {
    lastWheel = amount;
}

TEST_F(MouseTest, PositionIsRegisteredAsAnalogInputAndTheWheelHandlerIsKept) {
    mouse->regAnalogInputs();
    Engine::TAnalogSource* x = map->findAnalog("mousex");
    Engine::TAnalogSource* y = map->findAnalog("MOUSEY");
    ASSERT_TRUE(x && y);
    EXPECT_EQ(x->value, &mouse->position[0]);
    EXPECT_EQ(y->value, &mouse->position[1]);
    EXPECT_EQ(x->min, 0.0f);
    EXPECT_EQ(y->max, 1.0f);

    EXPECT_EQ(mouse->wheel, nullptr);
    mouse->bindWheel(onWheel);
    mouse->wheel(-120);
    EXPECT_EQ(lastWheel, -120);
}

} // namespace
