// Render-to-texture passes through one frame buffer.

#include "engine/gl/texture_factory.h"

#include "engine/gl/extensions.h"
#include "engine/gl/share_group.h"

#include <mutex>
#include <unordered_map>

namespace Engine {

namespace {

// The test texture of each share group: made by the first test in one of
// its contexts and kept until the group ends, with it. Guarded by the lock,
// as the end of a group is seen on the thread that ends it. Never
// destroyed: a group may end while the process shuts down.
struct TestTextures {
    std::mutex lock;
    std::unordered_map<Platform::GLShareGroup, unsigned> names;
};

TestTextures& testTextures() {
    static TestTextures* textures = new TestTextures;
    return *textures;
}

// Share-group end handler that forgets the group's test texture name.
void forgetTestTexture(Platform::GLShareGroup group) {
    TestTextures& textures = testTextures();
    std::lock_guard<std::mutex> hold(textures.lock);
    textures.names.erase(group);
}

// Defines level 0 of the texture bound to GL_TEXTURE_2D, with no pixel data and linear filtering;
// the caller binds the texture first.
void defineColorTexture(unsigned width, unsigned height, bool alpha) {
    const GLenum format = alpha ? GL_RGBA : GL_RGB;
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), static_cast<GLsizei>(width),
                 static_cast<GLsizei>(height), 0, format, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
}

bool frameBufferUsable() {
    return OpenGLExtPointer::glBindFramebuffer != nullptr;
}

} // namespace

CGLTextureFactory::CGLTextureFactory(unsigned width, unsigned height, bool alpha) {
    create(width, height, alpha);
}

CGLTextureFactory::~CGLTextureFactory() {
    clear();
}

// Deletes only the frame buffer and depth buffer and leaves any pass texture alone. The names are
// zeroed even when the delete entry point is missing.
void CGLTextureFactory::clear() {
    if (OpenGLExtPointer::glDeleteFramebuffers) {
        if (frameBuffer)
            OpenGLExtPointer::glDeleteFramebuffers(1, &frameBuffer);
        if (depthBuffer)
            OpenGLExtPointer::glDeleteRenderbuffers(1, &depthBuffer);
    }
    frameBuffer = 0;
    depthBuffer = 0;
}

// The requested format is stored before anything can fail, so checkFormat compares against the
// last request even after a failed creation.
bool CGLTextureFactory::create(unsigned newWidth, unsigned newHeight, bool newAlpha) {
    width = newWidth;
    height = newHeight;
    alpha = newAlpha;
    clear();
    // Without frame-buffer support nothing is created and false is returned.
    if (!OpenGLExtPointer::glGenFramebuffers)
        return false;
    OpenGLExtPointer::glGenFramebuffers(1, &frameBuffer);
    OpenGLExtPointer::glGenRenderbuffers(1, &depthBuffer);
    OpenGLExtPointer::glBindRenderbuffer(GL_RENDERBUFFER_EXT, depthBuffer);
    OpenGLExtPointer::glRenderbufferStorage(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24,
                                            static_cast<GLsizei>(width), static_cast<GLsizei>(height));

    // The check reports on the bound frame buffer, complete with a colour
    // texture of the pass format, so the format itself is checked too.
    GLint previous = 0;
    // The current frame-buffer and texture bindings are saved because the probe below changes
    // both.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &previous);
    GLint previousTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    GLuint probe = 0;
    glGenTextures(1, &probe);
    glBindTexture(GL_TEXTURE_2D, probe);
    defineColorTexture(width, height, alpha);
    OpenGLExtPointer::glBindFramebuffer(GL_FRAMEBUFFER_EXT, frameBuffer);
    OpenGLExtPointer::glFramebufferRenderbuffer(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT,
                                                GL_RENDERBUFFER_EXT, depthBuffer);
    OpenGLExtPointer::glFramebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                                             probe, 0);
    const GLenum status = OpenGLExtPointer::glCheckFramebufferStatus(GL_FRAMEBUFFER_EXT);
    // The probe is detached before the old bindings return and before it is deleted, so the frame
    // buffer keeps no colour attachment between passes.
    OpenGLExtPointer::glFramebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 0,
                                             0);
    OpenGLExtPointer::glBindFramebuffer(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(previous));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    glDeleteTextures(1, &probe);
    // An incomplete frame buffer is deleted again, so nothing is left created.
    if (status != GL_FRAMEBUFFER_COMPLETE_EXT) {
        clear();
        return false;
    }
    return true;
}

// Rebuilds only when the size or alpha differs from the last request or nothing is created; an
// unchanged format that is already created returns true at once.
bool CGLTextureFactory::checkFormat(unsigned newWidth, unsigned newHeight, bool newAlpha) {
    if (newWidth == width && newHeight == height && newAlpha == alpha && isCreated())
        return true;
    return create(newWidth, newHeight, newAlpha);
}

// Saves the frame-buffer binding, clear colour and viewport, which restoreState or abort later put
// back.
void CGLTextureFactory::saveState() {
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &savedFrameBuffer);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, savedClearColor);
    glGetIntegerv(GL_VIEWPORT, savedViewport);
}

void CGLTextureFactory::restoreState() {
    OpenGLExtPointer::glBindFramebuffer(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(savedFrameBuffer));
    glViewport(savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]);
    glClearColor(savedClearColor[0], savedClearColor[1], savedClearColor[2], savedClearColor[3]);
}

// Starts a pass into a new texture of the current format. Fails when frame buffers are unusable or
// not created, or when a pass is already active. A new texture is made for each pass.
bool CGLTextureFactory::begin() {
    if (!frameBufferUsable() || !frameBuffer || isActive())
        return false;
    // Clears pending errors so the check below reports only this attachment.
    glGetError();
    saveState();
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    defineColorTexture(width, height, alpha);
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    glBindTexture(GL_TEXTURE_2D, 0);
    OpenGLExtPointer::glBindFramebuffer(GL_FRAMEBUFFER_EXT, frameBuffer);
    OpenGLExtPointer::glFramebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                                             texture, 0);
    // On failure the pass texture is deleted and false is returned.
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &texture);
        texture = 0;
        return false;
    }
    // The viewport covers the whole texture, and colour and depth both start cleared, colour to
    // transparent black.
    glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return true;
}

// Finishes a pass and returns its texture name, or 0 when no pass is active. The factory forgets
// the name, so the caller owns the texture from here.
unsigned CGLTextureFactory::end() {
    if (!frameBufferUsable() || !frameBuffer || !isActive())
        return 0;
    restoreState();
    // Drawing through a frame buffer does not update mip levels by itself.
    if (OpenGLExtPointer::glGenerateMipmap) {
        GLint previousTexture = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
        glBindTexture(GL_TEXTURE_2D, texture);
        OpenGLExtPointer::glGenerateMipmap(GL_TEXTURE_2D);
        // The caller's 2D texture binding is put back.
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    }
    unsigned result = texture;
    texture = 0;
    return result;
}

// Ends a pass and discards its output: the binding, viewport and clear colour are restored as
// restoreState does, and the pass texture is deleted.
void CGLTextureFactory::abort() {
    if (!frameBufferUsable() || !frameBuffer || !isActive())
        return;
    OpenGLExtPointer::glBindFramebuffer(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(savedFrameBuffer));
    glDeleteTextures(1, &texture);
    texture = 0;
    glViewport(savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]);
    glClearColor(savedClearColor[0], savedClearColor[1], savedClearColor[2], savedClearColor[3]);
}

// Renders one clear into this share group's test texture. The texture is created with the current
// format on the group's first test, and later tests reuse it whatever the format.
void CGLTextureFactory::test() {
    glGetError();
    TestTextures& textures = testTextures();
    const Platform::GLShareGroup group = currentShareGroup();
    unsigned test_texture = 0;
    {
        std::lock_guard<std::mutex> hold(textures.lock);
        auto known = textures.names.find(group);
        if (known != textures.names.end())
            test_texture = known->second;
    }
    if (!test_texture) {
        // Registered once per process, by the first test that creates a texture.
        static const bool listening = (Platform::addGLShareGroupEndHandler(&forgetTestTexture), true);
        (void)listening;
        glGenTextures(1, &test_texture);
        glBindTexture(GL_TEXTURE_2D, test_texture);
        defineColorTexture(width, height, alpha);
        std::lock_guard<std::mutex> hold(textures.lock);
        textures.names[group] = test_texture;
    }
    if (!frameBufferUsable() || !frameBuffer)
        return;
    saveState();
    OpenGLExtPointer::glBindFramebuffer(GL_FRAMEBUFFER_EXT, frameBuffer);
    OpenGLExtPointer::glFramebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                                             test_texture, 0);
    // On an attachment error the test stops here.
    if (glGetError() != GL_NO_ERROR)
        return;
    glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    restoreState();
    texture = 0;
}

} // namespace Engine
