#pragma once
// A current OpenGL context for tests: a hidden window on SDL's offscreen
// driver (EGL, no X server) with a compatibility-profile context. A suite
// derived from GLContextTest fails, never skips, when no context can be made.

#include "platform/gl_context.h"

#include <gtest/gtest.h>

#include <string>

class GLContextTest : public testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    // Makes the suite's context current and drains pending GL errors.
    void SetUp() override;

    static Platform::GLDevice device;
    static Platform::GLContext context;
    static std::string failure; // why no context could be made
};

// True when name is a program object of the current context that linked.
bool linkedProgram(unsigned name);
