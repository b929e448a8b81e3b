// Frame buffers with a colour texture and a depth render buffer.

#include "engine/gl/extensions.h"

namespace Engine {

namespace {

// Zero names are skipped; the frame and render buffers are deleted only when the extension entry
// point is loaded, the texture through core GL.
void deleteFrameBufferObjects(unsigned frameBuffer, unsigned depthBuffer, unsigned colorTexture) {
    if (OpenGLExtPointer::glDeleteFramebuffers) {
        if (frameBuffer)
            OpenGLExtPointer::glDeleteFramebuffers(1, &frameBuffer);
        if (depthBuffer)
            OpenGLExtPointer::glDeleteRenderbuffers(1, &depthBuffer);
    }
    if (colorTexture)
        glDeleteTextures(1, &colorTexture);
}

} // namespace

TFrameBuffer CExtension::createFrameBuffer(unsigned width, unsigned height, bool alpha) {
    // All names start at zero and stay so when the extension is not loaded; callers test
    // frameBuffer for success.
    TFrameBuffer result{0, 0, 0, width, height, alpha};
    if (!OpenGLExtPointer::glGenFramebuffers)
        return result;
    OpenGLExtPointer::glGenFramebuffers(1, &result.frameBuffer);
    OpenGLExtPointer::glGenRenderbuffers(1, &result.depthBuffer);
    OpenGLExtPointer::glBindRenderbuffer(GL_RENDERBUFFER_EXT, result.depthBuffer);
    OpenGLExtPointer::glRenderbufferStorage(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, static_cast<GLsizei>(width),
                                            static_cast<GLsizei>(height));

    glGenTextures(1, &result.colorTexture);
    glBindTexture(GL_TEXTURE_2D, result.colorTexture);
    const GLenum format = alpha ? GL_RGBA : GL_RGB;
    // Null data allocates storage without uploading; alpha picks RGBA or RGB for both formats.
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), static_cast<GLsizei>(width),
                 static_cast<GLsizei>(height), 0, format, GL_UNSIGNED_BYTE, nullptr);
    // A linear min filter needs no mipmap levels, which this texture never gets; the default
    // mipmapping filter would leave it incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);

    // The completeness check reports on the bound frame buffer, so it is
    // made with the new one bound and attached.
    OpenGLExtPointer::glBindFramebuffer(GL_FRAMEBUFFER_EXT, result.frameBuffer);
    OpenGLExtPointer::glFramebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                                             result.colorTexture, 0);
    OpenGLExtPointer::glFramebufferRenderbuffer(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                                result.depthBuffer);
    const GLenum status = OpenGLExtPointer::glCheckFramebufferStatus(GL_FRAMEBUFFER_EXT);
    // Binding 0 afterwards leaves the default frame buffer bound, whatever was bound before.
    OpenGLExtPointer::glBindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    // On an incomplete buffer every object is deleted and the names zeroed, so the caller sees
    // frameBuffer 0.
    if (status != GL_FRAMEBUFFER_COMPLETE_EXT) {
        deleteFrameBufferObjects(result.frameBuffer, result.depthBuffer, result.colorTexture);
        result.frameBuffer = result.depthBuffer = result.colorTexture = 0;
    }
    return result;
}

bool CExtension::resizeFrameBuffer(TFrameBuffer& buffer, unsigned width, unsigned height) {
    // An unchanged size keeps the buffer; a zero colour texture means it was never made, so
    // nothing is recreated.
    if (width == buffer.width && height == buffer.height)
        return true;
    if (!buffer.colorTexture)
        return false;
    destroyFrameBuffer(buffer);
    // alpha is read as an argument before buffer is overwritten; the result is true only when
    // recreation succeeds.
    buffer = createFrameBuffer(width, height, buffer.alpha);
    return buffer.frameBuffer != 0;
}

bool CExtension::bindFrameBuffer(const TFrameBuffer& buffer) {
    if (!buffer.frameBuffer || !OpenGLExtPointer::glBindFramebuffer)
        return false;
    OpenGLExtPointer::glBindFramebuffer(GL_FRAMEBUFFER_EXT, buffer.frameBuffer);
    // The viewport follows the buffer's size; unbindFrameBuffer does not put it back.
    glViewport(0, 0, static_cast<GLsizei>(buffer.width), static_cast<GLsizei>(buffer.height));
    return true;
}

void CExtension::unbindFrameBuffer() {
    if (OpenGLExtPointer::glBindFramebuffer)
        OpenGLExtPointer::glBindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
}

void CExtension::destroyFrameBuffer(const TFrameBuffer& buffer) {
    // The names in buffer are left as they were, since it is taken by const reference.
    deleteFrameBufferObjects(buffer.frameBuffer, buffer.depthBuffer, buffer.colorTexture);
}

} // namespace Engine
