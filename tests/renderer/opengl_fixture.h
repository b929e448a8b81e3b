#pragma once
// A renderer on the suite's offscreen context: it adopts the context, loads
// the entry points and sets the initial state, and each test runs in a
// temporary working directory that receives its opengl.log. The view is the
// identity on a 64 x 64 viewport, so clip coordinates are window positions.

#include "engine/renderer/opengl.h"
#include "support/gl_context.h"
#include "support/test_folder.h"

#include <GL/gl.h>

#include <array>
#include <optional>
#include <string>

class OpenGLTest : public GLContextTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // RGBA of one window pixel.
    static std::array<int, 4> pixel(int x, int y);
    // The whole 64 x 64 colour buffer, RGBA rows bottom first.
    static std::string frame();
    // Contents of a file in the working directory ("" when absent).
    static std::string readFile(const char* name);

    Engine::COpenGL gl;

private:
    std::optional<TestFolder> folder_;
};
