/*
 * SetUp brings up the base context, makes a temporary working folder, opens opengl.log there and
 * resets GL to the fixed view; TearDown closes the log before removing the folder. pixel and frame
 * read the colour buffer with pack alignment 1, and readFile returns a file's bytes.
 */
#include "opengl_fixture.h"

#include <fstream>
#include <sstream>

void OpenGLTest::SetUp() {
    GLContextTest::SetUp();
    // Without a base context there is nothing to set up.
    if (HasFatalFailure())
        return;
    folder_.emplace();
    ASSERT_FALSE(folder_->path().empty());
    // The log binds afresh, so this test's lines land in its own folder.
    Engine::COpenGL::log_file.open("opengl.log", true, true);

    gl.adoptCurrentContext();
    gl.initDefaultExtensions();
    Engine::COpenGL::initGL();
    glViewport(0, 0, 64, 64);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glColor4f(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void OpenGLTest::TearDown() {
    // The log closes before its folder is removed.
    Engine::COpenGL::log_file.close();
    folder_.reset();
}

std::array<int, 4> OpenGLTest::pixel(int x, int y) {
    unsigned char rgba[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

std::string OpenGLTest::frame() {
    std::string bytes(64 * 64 * 4, '\0');
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, &bytes[0]);
    return bytes;
}

std::string OpenGLTest::readFile(const char* name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}
