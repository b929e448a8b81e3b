#pragma once
// Tests of the window context and the display run on the scripted window
// backend, in a temporary working directory: each starts with a fresh
// backend, a fresh window context and cleared input state, and puts the SDL
// backend back at the end.

#include "engine/context.h"
#include "engine/interface/input_map.h"
#include "engine/interface/mouse.h"
#include "engine/key_codes.h"
#include "platform/fake_window_backend.h"
#include "platform/mouse_hook.h"
#include "platform/window.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

class FakeWindowTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        Platform::Fake::install();
        Engine::context = Engine::CContext();
        Engine::CContext::hHook = nullptr;
        Engine::CContext::hook_counter = 0;
        for (unsigned char button = 0; button < 5; ++button)
            Engine::mouse.buttonUp(button, false);
        Engine::mouse.wheel = nullptr;
        Engine::input.resetKeys();
    }

    void TearDown() override {
        Engine::context = Engine::CContext();
        Engine::CContext::hHook = nullptr;
        Engine::CContext::hook_counter = 0;
        Platform::Fake::remove();
        TempDirTest::TearDown();
    }

    // A framed 400 x 300 window at (100, 50) with the focus, its focus
    // messages handled.
    Platform::Window openWindow() {
        Engine::context.locateWindow(100, 50, 400, 300);
        Platform::Window window = Engine::context.createWindow("test", false, "");
        if (window)
            Engine::context.handleEvents();
        return window;
    }

    static bool down(unsigned code) { return Engine::input.state[code] != 0; }
};
