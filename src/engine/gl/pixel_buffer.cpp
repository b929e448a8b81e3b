// Pixel buffers with their own context, and assembly programs.

#include "engine/gl/extensions.h"
#include "engine/gl/gl_enhancement.h"
#include "platform/wgl.h"

#include <cstring>
#include <vector>

namespace Engine {

using namespace Platform;

TPBuffer CExtension::createPBuffer(unsigned width, unsigned height, VisualEnum::ePBufferType type,
                                   unsigned char samples) {
    // Returned as is on every failure path; valid stays false until the end.
    TPBuffer result{nullptr, nullptr, nullptr, 0, 0, 0, false};
    if (!OpenGLExtPointer::wglChoosePixelFormat || !OpenGLExtPointer::wglQueryPbuffer)
        return result;
    const bool rgba = type == VisualEnum::PBufferRGBA || type == VisualEnum::PBufferCubeRGBA;
    // The list holds attribute and value pairs and ends with a single 0.
    std::vector<int> attributes = {WGL_DRAW_TO_PBUFFER_ARB, 1};
    int bindTo = 0;
    // A type not listed leaves bindTo 0, so only drawing to a pbuffer is requested.
    switch (type) {
    case VisualEnum::PBufferRGB:
    case VisualEnum::PBufferCubeRGB:
        bindTo = WGL_BIND_TO_TEXTURE_RGB_ARB;
        break;
    case VisualEnum::PBufferRGBA:
    case VisualEnum::PBufferCubeRGBA:
        bindTo = WGL_BIND_TO_TEXTURE_RGBA_ARB;
        break;
    case VisualEnum::PBufferDepth:
        bindTo = WGL_BIND_TO_TEXTURE_DEPTH_NV;
        break;
    }
    std::size_t depthValue = 0;
    if (bindTo) {
        attributes.insert(attributes.end(), {bindTo,
                                             1,
                                             WGL_SUPPORT_OPENGL_ARB,
                                             1,
                                             WGL_DOUBLE_BUFFER_ARB,
                                             0,
                                             WGL_ACCELERATION_ARB,
                                             WGL_FULL_ACCELERATION_ARB,
                                             WGL_STEREO_ARB,
                                             0,
                                             WGL_PIXEL_TYPE_ARB,
                                             WGL_TYPE_RGBA_ARB,
                                             WGL_RED_BITS_ARB,
                                             8,
                                             WGL_GREEN_BITS_ARB,
                                             8,
                                             WGL_BLUE_BITS_ARB,
                                             8,
                                             WGL_ALPHA_BITS_ARB,
                                             rgba ? 8 : 0,
                                             WGL_DEPTH_BITS_ARB,
                                             16});
        // depthValue records where the depth bit count sits, so the retry below can lower it.
        depthValue = attributes.size() - 1;
        attributes.insert(attributes.end(), {WGL_STENCIL_BITS_ARB, 8});
        if (samples)
            attributes.insert(attributes.end(), {WGL_SAMPLES_ARB, samples, WGL_SAMPLE_BUFFERS_ARB, 1});
    }
    attributes.push_back(0);

    int format = 0;
    unsigned count = 0;
    // Success needs both a true return and at least one format.
    bool found =
        OpenGLExtPointer::wglChoosePixelFormat(hdc, attributes.data(), nullptr, 1, &format, &count) &&
        count > 0;
    // Only when multisampling was asked for: the second try keeps the samples but asks for no
    // depth bits.
    if (!found && samples && depthValue) {
        attributes[depthValue] = 0;
        found = OpenGLExtPointer::wglChoosePixelFormat(hdc, attributes.data(), nullptr, 1, &format, &count) &&
                count > 0;
    }
    if (!found)
        return result;

    const bool cube = type == VisualEnum::PBufferCubeRGB || type == VisualEnum::PBufferCubeRGBA;
    // Depth pbuffers use the depth texture format; the others follow rgba.
    const int textureFormat = type == VisualEnum::PBufferDepth ? WGL_TEXTURE_DEPTH_NV
                              : rgba                           ? WGL_TEXTURE_RGBA_ARB
                                                               : WGL_TEXTURE_RGB_ARB;
    const int bufferAttributes[] = {WGL_TEXTURE_FORMAT_ARB, textureFormat, WGL_TEXTURE_TARGET_ARB,
                                    cube ? WGL_TEXTURE_CUBE_MAP_ARB : WGL_TEXTURE_2D_ARB, 0};
    if (!OpenGLExtPointer::wglCreatePbuffer || !OpenGLExtPointer::wglGetPbufferDC)
        return result;
    result.pbuffer = OpenGLExtPointer::wglCreatePbuffer(hdc, format, static_cast<int>(width),
                                                        static_cast<int>(height), bufferAttributes);
    if (!result.pbuffer)
        return result;
    result.dc = OpenGLExtPointer::wglGetPbufferDC(result.pbuffer);
    // The new context shares with the one current now, which stays current.
    GLDevice previousDevice = currentGLDevice();
    GLContext previousContext = currentGLContext();
    result.context = result.dc ? createGLContext(result.dc, previousContext) : nullptr;
    makeGLCurrent(previousDevice, previousContext);
    // Without a context the DC and pbuffer are given back; the result keeps their handles but
    // stays invalid, so destroyPBuffer ignores it.
    if (!result.context) {
        if (result.dc && OpenGLExtPointer::wglReleasePbufferDC)
            OpenGLExtPointer::wglReleasePbufferDC(result.pbuffer, result.dc);
        if (OpenGLExtPointer::wglDestroyPbuffer)
            OpenGLExtPointer::wglDestroyPbuffer(result.pbuffer);
        return result;
    }
    // The size is read back from the pbuffer, not copied from the request.
    OpenGLExtPointer::wglQueryPbuffer(result.pbuffer, WGL_PBUFFER_WIDTH_ARB, &result.width);
    OpenGLExtPointer::wglQueryPbuffer(result.pbuffer, WGL_PBUFFER_HEIGHT_ARB, &result.height);

    // The texture is made in the context current here, bound as 2D with edge clamping and linear
    // filters.
    glGenTextures(1, &result.texture);
    glBindTexture(GL_TEXTURE_2D, result.texture);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLfloat>(GL_CLAMP_TO_EDGE));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLfloat>(GL_CLAMP_TO_EDGE));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLfloat>(GL_LINEAR));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLfloat>(GL_LINEAR));
    result.valid = true;
    return result;
}

void CExtension::destroyPBuffer(const TPBuffer buffer) {
    // Invalid buffers are skipped, so a failed creation is never released twice.
    if (!buffer.valid)
        return;
    deleteGLContext(buffer.context);
    if (OpenGLExtPointer::wglReleasePbufferDC)
        OpenGLExtPointer::wglReleasePbufferDC(buffer.pbuffer, buffer.dc);
    if (OpenGLExtPointer::wglDestroyPbuffer)
        OpenGLExtPointer::wglDestroyPbuffer(buffer.pbuffer);
    // The texture is deleted in whatever context is current at this point.
    glDeleteTextures(1, &buffer.texture);
}

CString describeProgramError(const char* source, unsigned position, const char* errorText) {
    const unsigned length = static_cast<unsigned>(std::strlen(source));
    const unsigned pos = position < length ? position : length;
    // The marked word runs from the clamped position to the next comma, semicolon, blank or line
    // break, at least one character when inside the source. Example: "MOV r0, r1;" at 4 marks
    // "r0", giving "MOV >r0<, r1;".
    unsigned end = pos + 1 < length ? pos + 1 : length;
    while (end < length && !std::strchr(",; \n\r", source[end]))
        ++end;
    const CString marked = CString(source, pos) + '>' + CString(source + pos, end - pos) + '<' +
                           CString(source + end, length - end);
    return CString(errorText) + ": \"" + CString(source + pos, end - pos) + "\"\n" +
           "---------------------------------------\n" + marked + "\n";
}

unsigned CExtension::loadProgram(const char* source, unsigned target) {
    if (!OpenGLExtPointer::glGenPrograms)
        return 0;
    const unsigned length = static_cast<unsigned>(std::strlen(source));
    GLuint program = 0;
    // Clears an older pending error so the check below reflects only this load.
    glGetError();
    OpenGLExtPointer::glGenPrograms(1, &program);
    OpenGLExtPointer::glBindProgram(target, program);
    OpenGLExtPointer::glProgramString(target, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(length),
                                      source);
    GLint position = -1;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
    const GLenum error = glGetError();
    // Success needs the error position to stay -1 and no GL error.
    if (position < 0 && error == GL_NO_ERROR)
        return program;

    const char* errorText = reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB));
    if (position < 0) {
        // Refused without a position (an unknown target, for one).
        log << (errorText ? errorText : "") << ": \"" << glGetErrorName(error) << "\"\n";
    } else {
        log << describeProgramError(source, static_cast<unsigned>(position), errorText ? errorText : "");
    }
    // A rejected program is deleted and 0 returned, so callers test for 0.
    OpenGLExtPointer::glDeletePrograms(1, &program);
    return 0;
}

unsigned CExtension::loadVertexProgram(const char* source) {
    return loadProgram(source, GL_VERTEX_PROGRAM_ARB);
}

unsigned CExtension::loadFragmentProgram(const char* source) {
    return loadProgram(source, GL_FRAGMENT_PROGRAM_ARB);
}

unsigned CExtension::loadGeometryProgram(const char* source) {
    // Same loader and failure rules as the two above, with a different target.
    return loadProgram(source, 0x8DD9);
}

} // namespace Engine
