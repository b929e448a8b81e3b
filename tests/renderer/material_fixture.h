/*
 * Provides MaterialRendererTest, a GLContextTest fixture for material tests. SetUp makes the test
 * folder before opening the log, so the relative log name lands there. It then has a new COpenGL
 * adopt the current context, initialise extensions and GL, and save the texture-coordinate count.
 * TearDown undoes texture units 0 to 7, buffers, client arrays, lighting and alpha test, and
 * deletes every texture that texture() made. It destroys the renderer before the folder. Static
 * helpers read per-unit state by making that unit active, and material() gives a layered
 * configuration with defaults loaded.
 */
#pragma once
// A renderer on the tests' GL context for material binding and drawing
// tests. It runs in its own working directory, where the renderer's log
// opengl.log is written, and leaves the context's texture units, arrays and
// lighting as a fresh renderer expects them.

#include "engine/gl/extensions.h"
#include "engine/renderer/opengl.h"
#include "platform/message_box.h"
#include "support/gl_context.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace RendererTest {

using namespace Engine;

class MaterialRendererTest : public GLContextTest {
protected:
    // Created in SetUp and reset in TearDown. A null value means SetUp stopped early.
    std::unique_ptr<COpenGL> gl;
    // Restored in TearDown, because tests may lower the global maxTextureCoords.
    int savedCoordinateSets = 0;
    // Every name texture() generates, deleted in TearDown.
    std::vector<GLuint> textures;
    // Optional, so the folder exists only between the base SetUp and the renderer's end.
    std::optional<TestFolder> folder;

    void SetUp() override {
        GLContextTest::SetUp();
        // Without a context there is nothing to set up, and TearDown then skips its work because
        // gl stays null.
        if (HasFatalFailure())
            return;
        folder.emplace();
        ASSERT_FALSE(folder->path().empty());
        COpenGL::log_file.open("opengl.log", true, true);
        gl = std::make_unique<COpenGL>();
        gl->adoptCurrentContext();
        gl->initDefaultExtensions();
        COpenGL::initGL();
        savedCoordinateSets = gl_extensions.maxTextureCoords;
        // Drops messages captured before this test, so checks see only its own.
        Platform::clearCapturedMessages();
    }

    // The context outlives the renderer: leave it as a fresh one would be.
    void TearDown() override {
        if (!gl)
            return;
        gl_extensions.maxTextureCoords = savedCoordinateSets;
        // Takes out any installed program first, so the fixed-function state below is what the
        // next test sees.
        if (CGLShaderObject::installed_object)
            CGLShaderObject::installed_object->uninstall();
        for (unsigned u = 0; u < 8; ++u) {
            OpenGLExtPointer::glActiveTexture(GL_TEXTURE0 + u);
            // The coordinate array is client state, so the client-active unit must be switched as
            // well.
            OpenGLExtPointer::glClientActiveTexture(GL_TEXTURE0 + u);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            for (GLenum cap : {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP,
                               GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R})
                glDisable(cap);
            // GL_MODULATE is GL's initial environment mode.
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            glMatrixMode(GL_TEXTURE);
            glLoadIdentity();
        }
        glMatrixMode(GL_MODELVIEW);
        OpenGLExtPointer::glActiveTexture(GL_TEXTURE0);
        OpenGLExtPointer::glClientActiveTexture(GL_TEXTURE0);
        // Buffer objects may be missing, in which case the entry point is null.
        if (OpenGLExtPointer::glBindBuffer) {
            OpenGLExtPointer::glBindBuffer(GL_ARRAY_BUFFER, 0);
            OpenGLExtPointer::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        }
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        gl->disableLighting();
        glDisable(GL_ALPHA_TEST);
        if (!textures.empty())
            glDeleteTextures(GLsizei(textures.size()), textures.data());
        gl.reset();
        folder.reset();
        COpenGL::log_file.open("opengl.log", true, true); // closes the scratch copy
    }

    static std::string readLog() {
        // Read in binary so the text matches the log byte for byte.
        std::ifstream in("opengl.log", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // A small complete texture of that type; cube maps get all six faces.
    // texels: 32 RGBA bytes, 2 x 2 x 2 texels; smaller targets read the first.
    CGLTextureObject texture(int type, CImage::ContentType content = CImage::Color,
                             const unsigned char* texels = nullptr) {
        GLuint name = 0;
        glGenTextures(1, &name);
        textures.push_back(name);
        // 32 bytes hold eight RGBA texels, enough for the 2 x 2 x 2 volume. The 1-D upload reads
        // the first two texels, and the 2-D and cube faces read the first four.
        static const unsigned char white[8 * 4] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                                   255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                                   255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
        if (!texels)
            texels = white;
        // Indexed directly by the type value, so every type the branches below upload must have
        // its target here.
        const GLenum targets[] = {0, GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP};
        glBindTexture(targets[type], name);
        if (type == Texture1D)
            glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA8, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        else if (type == Texture2D)
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        else if (type == Texture3D)
            glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA8, 2, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        else
            for (GLenum face = 0; face < 6; ++face)
                glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA8, 2, 2, 0, GL_RGBA,
                             GL_UNSIGNED_BYTE, texels);
        // GL's initial minifying filter needs mipmaps, so without this the single level would
        // leave the texture incomplete.
        glTexParameteri(targets[type], GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(targets[type], GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // Left unbound so the renderer's own binding is what tests observe.
        glBindTexture(targets[type], 0);
        CGLTextureObject t;
        t.gl_name = name;
        t.type = type;
        t.content_type = content;
        return t;
    }

    // Leaves the queried unit active.
    static int unitInteger(unsigned unit, GLenum query) {
        OpenGLExtPointer::glActiveTexture(GL_TEXTURE0 + unit);
        GLint value = 0;
        glGetIntegerv(query, &value);
        return value;
    }
    static bool unitEnabled(unsigned unit, GLenum cap) {
        OpenGLExtPointer::glActiveTexture(GL_TEXTURE0 + unit);
        return glIsEnabled(cap);
    }
    static int unitEnvironment(unsigned unit, GLenum query) {
        OpenGLExtPointer::glActiveTexture(GL_TEXTURE0 + unit);
        GLint value = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, query, &value);
        return value;
    }
    // Reads that unit's 16 texture-matrix values in GL's column-major order.
    static std::vector<float> textureMatrix(unsigned unit) {
        OpenGLExtPointer::glActiveTexture(GL_TEXTURE0 + unit);
        std::vector<float> m(16);
        glGetFloatv(GL_TEXTURE_MATRIX, m.data());
        return m;
    }
    static std::vector<float> identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }
};

// Returns a configuration of that many layers with loadDefaults(true, true, true) applied.
inline CMaterialConfiguration material(unsigned layers) {
    CMaterialConfiguration m(layers, true);
    m.loadDefaults(true, true, true);
    return m;
}

} // namespace RendererTest
