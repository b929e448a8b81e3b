/*
 * Gives every listed OpenGL or WGL entry point one process-wide pointer of its own prototype type,
 * declared by expanding the single list QUILL_GL_ENTRY_POINTS with a macro that turns each row
 * into an extern declaration. Each row carries a group bit, the bare name, the vendor suffix and
 * the prototype. Any other code can expand the same list with its own per-row macro. Because every
 * group bit is a distinct power of two, groups can be combined with | into the mask that
 * CExtension::init takes. The pointer has the bare name, while CExtension::read expects the full
 * name with the suffix included. wglGetExtensionsString and glProgramParameteri sit outside the
 * list, so no group bit covers them.
 */
#pragma once
// The process-wide pointers to OpenGL and WGL entry points beyond OpenGL
// 1.1, named without vendor suffix. Each is null until its group is loaded
// by Engine::CExtension::init (include/engine/gl/extensions.h); a null
// pointer means "not available". Call them qualified
// (OpenGLExtPointer::glActiveTexture): the system GL header declares
// functions of the same names. They are read and written by the thread that
// owns the GL context, unlocked.

#include "platform/gl_context.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace Engine {
using HDC = Platform::GLDevice;
using HGLRC = Platform::GLContext;
// Declared and never defined, so HPBUFFERARB is a pointer to an incomplete type. Code can hold,
// compare, pass and null-test it, but cannot dereference it or take the size of what it points to.
// The pbuffer prototypes below and TPBuffer in extensions.h use it as the pbuffer handle.
struct TPBufferHandle;
using HPBUFFERARB = TPBufferHandle*;
} // namespace Engine

// Prototypes of the window-system functions (the system has no header).
using PFNWGLGETEXTENSIONSSTRINGARBPROC = const char* (*)(Engine::HDC dc);
using PFNWGLSWAPINTERVALEXTPROC = int (*)(int interval);
using PFNWGLGETSWAPINTERVALEXTPROC = int (*)();
using PFNWGLCHOOSEPIXELFORMATARBPROC = int (*)(Engine::HDC dc, const int* attributes,
                                               const float* floatAttributes, unsigned maxFormats,
                                               int* formats, unsigned* count);
using PFNWGLGETPIXELFORMATATTRIBIVARBPROC = int (*)(Engine::HDC dc, int format, int layer, unsigned count,
                                                    const int* attributes, int* values);
using PFNWGLGETPIXELFORMATATTRIBFVARBPROC = int (*)(Engine::HDC dc, int format, int layer, unsigned count,
                                                    const int* attributes, float* values);
using PFNWGLCREATEPBUFFERARBPROC = Engine::HPBUFFERARB (*)(Engine::HDC dc, int format, int width, int height,
                                                           const int* attributes);
using PFNWGLGETPBUFFERDCARBPROC = Engine::HDC (*)(Engine::HPBUFFERARB pbuffer);
using PFNWGLRELEASEPBUFFERDCARBPROC = int (*)(Engine::HPBUFFERARB pbuffer, Engine::HDC dc);
using PFNWGLDESTROYPBUFFERARBPROC = int (*)(Engine::HPBUFFERARB pbuffer);
using PFNWGLQUERYPBUFFERARBPROC = int (*)(Engine::HPBUFFERARB pbuffer, int attribute, int* value);
using PFNWGLBINDTEXIMAGEARBPROC = int (*)(Engine::HPBUFFERARB pbuffer, int buffer);
using PFNWGLRELEASETEXIMAGEARBPROC = int (*)(Engine::HPBUFFERARB pbuffer, int buffer);
using PFNWGLSETPBUFFERATTRIBARBPROC = int (*)(Engine::HPBUFFERARB pbuffer, const int* attributes);
using PFNWGLMAKECONTEXTCURRENTARBPROC = int (*)(Engine::HDC draw, Engine::HDC read, Engine::HGLRC context);
using PFNWGLGETCURRENTREADDCARBPROC = Engine::HDC (*)();

// The loadable groups: QUILL_GL_ENTRY(group bit, name, suffix, prototype),
// in load order within each group.
#define QUILL_GL_ENTRY_POINTS(QUILL_GL_ENTRY)                                                                \
    QUILL_GL_ENTRY(0x1, glMultiTexCoord1f, ARB, PFNGLMULTITEXCOORD1FARBPROC)                                 \
    QUILL_GL_ENTRY(0x1, glMultiTexCoord1fv, ARB, PFNGLMULTITEXCOORD1FVARBPROC)                               \
    QUILL_GL_ENTRY(0x1, glMultiTexCoord2f, ARB, PFNGLMULTITEXCOORD2FARBPROC)                                 \
    QUILL_GL_ENTRY(0x1, glMultiTexCoord2fv, ARB, PFNGLMULTITEXCOORD2FVARBPROC)                               \
    QUILL_GL_ENTRY(0x1, glMultiTexCoord3f, ARB, PFNGLMULTITEXCOORD3FARBPROC)                                 \
    QUILL_GL_ENTRY(0x1, glMultiTexCoord3fv, ARB, PFNGLMULTITEXCOORD3FVARBPROC)                               \
    QUILL_GL_ENTRY(0x1, glMultiTexCoord4f, ARB, PFNGLMULTITEXCOORD4FARBPROC)                                 \
    QUILL_GL_ENTRY(0x1, glMultiTexCoord4fv, ARB, PFNGLMULTITEXCOORD4FVARBPROC)                               \
    QUILL_GL_ENTRY(0x1, glMultiTexCoord1d, ARB, PFNGLMULTITEXCOORD1DARBPROC)                                 \
    QUILL_GL_ENTRY(0x1, glMultiTexCoord1dv, ARB, PFNGLMULTITEXCOORD1DVARBPROC)                               \
    QUILL_GL_ENTRY(0x1, glMultiTexCoord2d, ARB, PFNGLMULTITEXCOORD2DARBPROC)                                 \
    QUILL_GL_ENTRY(0x1, glMultiTexCoord2dv, ARB, PFNGLMULTITEXCOORD2DVARBPROC)                               \
    QUILL_GL_ENTRY(0x1, glMultiTexCoord3d, ARB, PFNGLMULTITEXCOORD3DARBPROC)                                 \
    QUILL_GL_ENTRY(0x1, glMultiTexCoord3dv, ARB, PFNGLMULTITEXCOORD3DVARBPROC)                               \
    QUILL_GL_ENTRY(0x1, glMultiTexCoord4d, ARB, PFNGLMULTITEXCOORD4DARBPROC)                                 \
    QUILL_GL_ENTRY(0x1, glMultiTexCoord4dv, ARB, PFNGLMULTITEXCOORD4DVARBPROC)                               \
    QUILL_GL_ENTRY(0x1, glMultiTexCoord1i, ARB, PFNGLMULTITEXCOORD1IARBPROC)                                 \
    QUILL_GL_ENTRY(0x1, glMultiTexCoord1iv, ARB, PFNGLMULTITEXCOORD1IVARBPROC)                               \
    QUILL_GL_ENTRY(0x1, glMultiTexCoord2i, ARB, PFNGLMULTITEXCOORD2IARBPROC)                                 \
    QUILL_GL_ENTRY(0x1, glMultiTexCoord2iv, ARB, PFNGLMULTITEXCOORD2IVARBPROC)                               \
    QUILL_GL_ENTRY(0x1, glMultiTexCoord3i, ARB, PFNGLMULTITEXCOORD3IARBPROC)                                 \
    QUILL_GL_ENTRY(0x1, glMultiTexCoord3iv, ARB, PFNGLMULTITEXCOORD3IVARBPROC)                               \
    QUILL_GL_ENTRY(0x1, glMultiTexCoord4i, ARB, PFNGLMULTITEXCOORD4IARBPROC)                                 \
    QUILL_GL_ENTRY(0x1, glMultiTexCoord4iv, ARB, PFNGLMULTITEXCOORD4IVARBPROC)                               \
    QUILL_GL_ENTRY(0x1, glActiveTexture, ARB, PFNGLACTIVETEXTUREARBPROC)                                     \
    QUILL_GL_ENTRY(0x1, glClientActiveTexture, ARB, PFNGLCLIENTACTIVETEXTUREARBPROC)                         \
    QUILL_GL_ENTRY(0x2, glCombinerParameterfv, NV, PFNGLCOMBINERPARAMETERFVNVPROC)                           \
    QUILL_GL_ENTRY(0x2, glCombinerParameterf, NV, PFNGLCOMBINERPARAMETERFNVPROC)                             \
    QUILL_GL_ENTRY(0x2, glCombinerParameteriv, NV, PFNGLCOMBINERPARAMETERIVNVPROC)                           \
    QUILL_GL_ENTRY(0x2, glCombinerParameteri, NV, PFNGLCOMBINERPARAMETERINVPROC)                             \
    QUILL_GL_ENTRY(0x2, glCombinerInput, NV, PFNGLCOMBINERINPUTNVPROC)                                       \
    QUILL_GL_ENTRY(0x2, glCombinerOutput, NV, PFNGLCOMBINEROUTPUTNVPROC)                                     \
    QUILL_GL_ENTRY(0x2, glFinalCombinerInput, NV, PFNGLFINALCOMBINERINPUTNVPROC)                             \
    QUILL_GL_ENTRY(0x2, glGetCombinerInputParameterfv, NV, PFNGLGETCOMBINERINPUTPARAMETERFVNVPROC)           \
    QUILL_GL_ENTRY(0x2, glGetCombinerInputParameteriv, NV, PFNGLGETCOMBINERINPUTPARAMETERIVNVPROC)           \
    QUILL_GL_ENTRY(0x2, glGetCombinerOutputParameterfv, NV, PFNGLGETCOMBINEROUTPUTPARAMETERFVNVPROC)         \
    QUILL_GL_ENTRY(0x2, glGetCombinerOutputParameteriv, NV, PFNGLGETCOMBINEROUTPUTPARAMETERIVNVPROC)         \
    QUILL_GL_ENTRY(0x2, glGetFinalCombinerInputParameterfv, NV, PFNGLGETFINALCOMBINERINPUTPARAMETERFVNVPROC) \
    QUILL_GL_ENTRY(0x2, glGetFinalCombinerInputParameteriv, NV, PFNGLGETFINALCOMBINERINPUTPARAMETERIVNVPROC) \
    QUILL_GL_ENTRY(0x4, glVertexAttrib2f, ARB, PFNGLVERTEXATTRIB2FARBPROC)                                   \
    QUILL_GL_ENTRY(0x4, glVertexAttrib2d, ARB, PFNGLVERTEXATTRIB2DARBPROC)                                   \
    QUILL_GL_ENTRY(0x4, glVertexAttrib3f, ARB, PFNGLVERTEXATTRIB3FARBPROC)                                   \
    QUILL_GL_ENTRY(0x4, glVertexAttrib3d, ARB, PFNGLVERTEXATTRIB3DARBPROC)                                   \
    QUILL_GL_ENTRY(0x4, glVertexAttrib4f, ARB, PFNGLVERTEXATTRIB4FARBPROC)                                   \
    QUILL_GL_ENTRY(0x4, glVertexAttrib4d, ARB, PFNGLVERTEXATTRIB4DARBPROC)                                   \
    QUILL_GL_ENTRY(0x4, glVertexAttrib2fv, ARB, PFNGLVERTEXATTRIB2FVARBPROC)                                 \
    QUILL_GL_ENTRY(0x4, glVertexAttrib2dv, ARB, PFNGLVERTEXATTRIB2DVARBPROC)                                 \
    QUILL_GL_ENTRY(0x4, glVertexAttrib3fv, ARB, PFNGLVERTEXATTRIB3FVARBPROC)                                 \
    QUILL_GL_ENTRY(0x4, glVertexAttrib3dv, ARB, PFNGLVERTEXATTRIB3DVARBPROC)                                 \
    QUILL_GL_ENTRY(0x4, glVertexAttrib4iv, ARB, PFNGLVERTEXATTRIB4IVARBPROC)                                 \
    QUILL_GL_ENTRY(0x4, glVertexAttrib4uiv, ARB, PFNGLVERTEXATTRIB4UIVARBPROC)                               \
    QUILL_GL_ENTRY(0x4, glVertexAttrib4fv, ARB, PFNGLVERTEXATTRIB4FVARBPROC)                                 \
    QUILL_GL_ENTRY(0x4, glVertexAttrib4dv, ARB, PFNGLVERTEXATTRIB4DVARBPROC)                                 \
    QUILL_GL_ENTRY(0x4, glVertexAttrib4Niv, ARB, PFNGLVERTEXATTRIB4NIVARBPROC)                               \
    QUILL_GL_ENTRY(0x4, glVertexAttrib4Nuiv, ARB, PFNGLVERTEXATTRIB4NUIVARBPROC)                             \
    QUILL_GL_ENTRY(0x4, glVertexAttribPointer, ARB, PFNGLVERTEXATTRIBPOINTERARBPROC)                         \
    QUILL_GL_ENTRY(0x4, glEnableVertexAttribArray, ARB, PFNGLENABLEVERTEXATTRIBARRAYARBPROC)                 \
    QUILL_GL_ENTRY(0x4, glDisableVertexAttribArray, ARB, PFNGLDISABLEVERTEXATTRIBARRAYARBPROC)               \
    QUILL_GL_ENTRY(0x4, glProgramString, ARB, PFNGLPROGRAMSTRINGARBPROC)                                     \
    QUILL_GL_ENTRY(0x4, glBindProgram, ARB, PFNGLBINDPROGRAMARBPROC)                                         \
    QUILL_GL_ENTRY(0x4, glDeletePrograms, ARB, PFNGLDELETEPROGRAMSARBPROC)                                   \
    QUILL_GL_ENTRY(0x4, glGenPrograms, ARB, PFNGLGENPROGRAMSARBPROC)                                         \
    QUILL_GL_ENTRY(0x4, glProgramEnvParameter4d, ARB, PFNGLPROGRAMENVPARAMETER4DARBPROC)                     \
    QUILL_GL_ENTRY(0x4, glProgramEnvParameter4dv, ARB, PFNGLPROGRAMENVPARAMETER4DVARBPROC)                   \
    QUILL_GL_ENTRY(0x4, glProgramEnvParameter4f, ARB, PFNGLPROGRAMENVPARAMETER4FARBPROC)                     \
    QUILL_GL_ENTRY(0x4, glProgramEnvParameter4fv, ARB, PFNGLPROGRAMENVPARAMETER4FVARBPROC)                   \
    QUILL_GL_ENTRY(0x4, glProgramLocalParameter4d, ARB, PFNGLPROGRAMLOCALPARAMETER4DARBPROC)                 \
    QUILL_GL_ENTRY(0x4, glProgramLocalParameter4dv, ARB, PFNGLPROGRAMLOCALPARAMETER4DVARBPROC)               \
    QUILL_GL_ENTRY(0x4, glProgramLocalParameter4f, ARB, PFNGLPROGRAMLOCALPARAMETER4FARBPROC)                 \
    QUILL_GL_ENTRY(0x4, glProgramLocalParameter4fv, ARB, PFNGLPROGRAMLOCALPARAMETER4FVARBPROC)               \
    QUILL_GL_ENTRY(0x4, glGetProgramEnvParameterdv, ARB, PFNGLGETPROGRAMENVPARAMETERDVARBPROC)               \
    QUILL_GL_ENTRY(0x4, glGetProgramEnvParameterfv, ARB, PFNGLGETPROGRAMENVPARAMETERFVARBPROC)               \
    QUILL_GL_ENTRY(0x4, glGetProgramLocalParameterdv, ARB, PFNGLGETPROGRAMLOCALPARAMETERDVARBPROC)           \
    QUILL_GL_ENTRY(0x4, glGetProgramLocalParameterfv, ARB, PFNGLGETPROGRAMLOCALPARAMETERFVARBPROC)           \
    QUILL_GL_ENTRY(0x4, glGetProgramiv, ARB, PFNGLGETPROGRAMIVARBPROC)                                       \
    QUILL_GL_ENTRY(0x4, glGetProgramString, ARB, PFNGLGETPROGRAMSTRINGARBPROC)                               \
    QUILL_GL_ENTRY(0x4, glGetVertexAttribdv, ARB, PFNGLGETVERTEXATTRIBDVARBPROC)                             \
    QUILL_GL_ENTRY(0x4, glGetVertexAttribfv, ARB, PFNGLGETVERTEXATTRIBFVARBPROC)                             \
    QUILL_GL_ENTRY(0x4, glGetVertexAttribiv, ARB, PFNGLGETVERTEXATTRIBIVARBPROC)                             \
    QUILL_GL_ENTRY(0x4, glGetVertexAttribPointerv, ARB, PFNGLGETVERTEXATTRIBPOINTERVARBPROC)                 \
    QUILL_GL_ENTRY(0x4, glIsProgram, ARB, PFNGLISPROGRAMARBPROC)                                             \
    QUILL_GL_ENTRY(0x10, glBindBuffer, ARB, PFNGLBINDBUFFERARBPROC)                                          \
    QUILL_GL_ENTRY(0x10, glDeleteBuffers, ARB, PFNGLDELETEBUFFERSARBPROC)                                    \
    QUILL_GL_ENTRY(0x10, glGenBuffers, ARB, PFNGLGENBUFFERSARBPROC)                                          \
    QUILL_GL_ENTRY(0x10, glIsBuffer, ARB, PFNGLISBUFFERARBPROC)                                              \
    QUILL_GL_ENTRY(0x10, glBufferData, ARB, PFNGLBUFFERDATAARBPROC)                                          \
    QUILL_GL_ENTRY(0x10, glBufferSubData, ARB, PFNGLBUFFERSUBDATAARBPROC)                                    \
    QUILL_GL_ENTRY(0x10, glGetBufferSubData, ARB, PFNGLGETBUFFERSUBDATAARBPROC)                              \
    QUILL_GL_ENTRY(0x10, glMapBuffer, ARB, PFNGLMAPBUFFERARBPROC)                                            \
    QUILL_GL_ENTRY(0x10, glUnmapBuffer, ARB, PFNGLUNMAPBUFFERARBPROC)                                        \
    QUILL_GL_ENTRY(0x10, glGetBufferParameteriv, ARB, PFNGLGETBUFFERPARAMETERIVARBPROC)                      \
    QUILL_GL_ENTRY(0x10, glGetBufferPointerv, ARB, PFNGLGETBUFFERPOINTERVARBPROC)                            \
    QUILL_GL_ENTRY(0x20, glLockArrays, EXT, PFNGLLOCKARRAYSEXTPROC)                                          \
    QUILL_GL_ENTRY(0x20, glUnlockArrays, EXT, PFNGLUNLOCKARRAYSEXTPROC)                                      \
    QUILL_GL_ENTRY(0x40, glDeleteObject, ARB, PFNGLDELETEOBJECTARBPROC)                                      \
    QUILL_GL_ENTRY(0x40, glGetHandle, ARB, PFNGLGETHANDLEARBPROC)                                            \
    QUILL_GL_ENTRY(0x40, glDetachObject, ARB, PFNGLDETACHOBJECTARBPROC)                                      \
    QUILL_GL_ENTRY(0x40, glCreateShaderObject, ARB, PFNGLCREATESHADEROBJECTARBPROC)                          \
    QUILL_GL_ENTRY(0x40, glShaderSource, ARB, PFNGLSHADERSOURCEARBPROC)                                      \
    QUILL_GL_ENTRY(0x40, glCompileShader, ARB, PFNGLCOMPILESHADERARBPROC)                                    \
    QUILL_GL_ENTRY(0x40, glCreateProgramObject, ARB, PFNGLCREATEPROGRAMOBJECTARBPROC)                        \
    QUILL_GL_ENTRY(0x40, glAttachObject, ARB, PFNGLATTACHOBJECTARBPROC)                                      \
    QUILL_GL_ENTRY(0x40, glLinkProgram, ARB, PFNGLLINKPROGRAMARBPROC)                                        \
    QUILL_GL_ENTRY(0x40, glUseProgramObject, ARB, PFNGLUSEPROGRAMOBJECTARBPROC)                              \
    QUILL_GL_ENTRY(0x40, glValidateProgram, ARB, PFNGLVALIDATEPROGRAMARBPROC)                                \
    QUILL_GL_ENTRY(0x40, glUniform1f, ARB, PFNGLUNIFORM1FARBPROC)                                            \
    QUILL_GL_ENTRY(0x40, glUniform2f, ARB, PFNGLUNIFORM2FARBPROC)                                            \
    QUILL_GL_ENTRY(0x40, glUniform3f, ARB, PFNGLUNIFORM3FARBPROC)                                            \
    QUILL_GL_ENTRY(0x40, glUniform4f, ARB, PFNGLUNIFORM4FARBPROC)                                            \
    QUILL_GL_ENTRY(0x40, glUniform1i, ARB, PFNGLUNIFORM1IARBPROC)                                            \
    QUILL_GL_ENTRY(0x40, glUniform2i, ARB, PFNGLUNIFORM2IARBPROC)                                            \
    QUILL_GL_ENTRY(0x40, glUniform3i, ARB, PFNGLUNIFORM3IARBPROC)                                            \
    QUILL_GL_ENTRY(0x40, glUniform4i, ARB, PFNGLUNIFORM4IARBPROC)                                            \
    QUILL_GL_ENTRY(0x40, glUniform1fv, ARB, PFNGLUNIFORM1FVARBPROC)                                          \
    QUILL_GL_ENTRY(0x40, glUniform2fv, ARB, PFNGLUNIFORM2FVARBPROC)                                          \
    QUILL_GL_ENTRY(0x40, glUniform3fv, ARB, PFNGLUNIFORM3FVARBPROC)                                          \
    QUILL_GL_ENTRY(0x40, glUniform4fv, ARB, PFNGLUNIFORM4FVARBPROC)                                          \
    QUILL_GL_ENTRY(0x40, glUniform1iv, ARB, PFNGLUNIFORM1IVARBPROC)                                          \
    QUILL_GL_ENTRY(0x40, glUniform2iv, ARB, PFNGLUNIFORM2IVARBPROC)                                          \
    QUILL_GL_ENTRY(0x40, glUniform3iv, ARB, PFNGLUNIFORM3IVARBPROC)                                          \
    QUILL_GL_ENTRY(0x40, glUniform4iv, ARB, PFNGLUNIFORM4IVARBPROC)                                          \
    QUILL_GL_ENTRY(0x40, glUniformMatrix2fv, ARB, PFNGLUNIFORMMATRIX2FVARBPROC)                              \
    QUILL_GL_ENTRY(0x40, glUniformMatrix3fv, ARB, PFNGLUNIFORMMATRIX3FVARBPROC)                              \
    QUILL_GL_ENTRY(0x40, glUniformMatrix4fv, ARB, PFNGLUNIFORMMATRIX4FVARBPROC)                              \
    QUILL_GL_ENTRY(0x40, glGetObjectParameterfv, ARB, PFNGLGETOBJECTPARAMETERFVARBPROC)                      \
    QUILL_GL_ENTRY(0x40, glGetObjectParameteriv, ARB, PFNGLGETOBJECTPARAMETERIVARBPROC)                      \
    QUILL_GL_ENTRY(0x40, glGetInfoLog, ARB, PFNGLGETINFOLOGARBPROC)                                          \
    QUILL_GL_ENTRY(0x40, glGetAttachedObjects, ARB, PFNGLGETATTACHEDOBJECTSARBPROC)                          \
    QUILL_GL_ENTRY(0x40, glGetUniformLocation, ARB, PFNGLGETUNIFORMLOCATIONARBPROC)                          \
    QUILL_GL_ENTRY(0x40, glGetActiveUniform, ARB, PFNGLGETACTIVEUNIFORMARBPROC)                              \
    QUILL_GL_ENTRY(0x40, glGetUniformfv, ARB, PFNGLGETUNIFORMFVARBPROC)                                      \
    QUILL_GL_ENTRY(0x40, glGetUniformiv, ARB, PFNGLGETUNIFORMIVARBPROC)                                      \
    QUILL_GL_ENTRY(0x40, glGetShaderSource, ARB, PFNGLGETSHADERSOURCEARBPROC)                                \
    QUILL_GL_ENTRY(0x80, wglSwapInterval, EXT, PFNWGLSWAPINTERVALEXTPROC)                                    \
    QUILL_GL_ENTRY(0x80, wglGetSwapInterval, EXT, PFNWGLGETSWAPINTERVALEXTPROC)                              \
    QUILL_GL_ENTRY(0x80, wglChoosePixelFormat, ARB, PFNWGLCHOOSEPIXELFORMATARBPROC)                          \
    QUILL_GL_ENTRY(0x80, wglGetPixelFormatAttribiv, ARB, PFNWGLGETPIXELFORMATATTRIBIVARBPROC)                \
    QUILL_GL_ENTRY(0x80, wglGetPixelFormatAttribfv, ARB, PFNWGLGETPIXELFORMATATTRIBFVARBPROC)                \
    QUILL_GL_ENTRY(0x100, wglCreatePbuffer, ARB, PFNWGLCREATEPBUFFERARBPROC)                                 \
    QUILL_GL_ENTRY(0x100, wglGetPbufferDC, ARB, PFNWGLGETPBUFFERDCARBPROC)                                   \
    QUILL_GL_ENTRY(0x100, wglReleasePbufferDC, ARB, PFNWGLRELEASEPBUFFERDCARBPROC)                           \
    QUILL_GL_ENTRY(0x100, wglDestroyPbuffer, ARB, PFNWGLDESTROYPBUFFERARBPROC)                               \
    QUILL_GL_ENTRY(0x100, wglQueryPbuffer, ARB, PFNWGLQUERYPBUFFERARBPROC)                                   \
    QUILL_GL_ENTRY(0x200, wglBindTexImage, ARB, PFNWGLBINDTEXIMAGEARBPROC)                                   \
    QUILL_GL_ENTRY(0x200, wglReleaseTexImage, ARB, PFNWGLRELEASETEXIMAGEARBPROC)                             \
    QUILL_GL_ENTRY(0x200, wglSetPbufferAttrib, ARB, PFNWGLSETPBUFFERATTRIBARBPROC)                           \
    QUILL_GL_ENTRY(0x400, glGenQueries, ARB, PFNGLGENQUERIESARBPROC)                                         \
    QUILL_GL_ENTRY(0x400, glDeleteQueries, ARB, PFNGLDELETEQUERIESARBPROC)                                   \
    QUILL_GL_ENTRY(0x400, glIsQuery, ARB, PFNGLISQUERYARBPROC)                                               \
    QUILL_GL_ENTRY(0x400, glBeginQuery, ARB, PFNGLBEGINQUERYARBPROC)                                         \
    QUILL_GL_ENTRY(0x400, glEndQuery, ARB, PFNGLENDQUERYARBPROC)                                             \
    QUILL_GL_ENTRY(0x400, glGetQueryiv, ARB, PFNGLGETQUERYIVARBPROC)                                         \
    QUILL_GL_ENTRY(0x400, glGetQueryObjectiv, ARB, PFNGLGETQUERYOBJECTIVARBPROC)                             \
    QUILL_GL_ENTRY(0x400, glGetQueryObjectuiv, ARB, PFNGLGETQUERYOBJECTUIVARBPROC)                           \
    QUILL_GL_ENTRY(0x800, wglMakeContextCurrent, ARB, PFNWGLMAKECONTEXTCURRENTARBPROC)                       \
    QUILL_GL_ENTRY(0x800, wglGetCurrentReadDC, ARB, PFNWGLGETCURRENTREADDCARBPROC)                           \
    QUILL_GL_ENTRY(0x1000, glWindowPos2d, ARB, PFNGLWINDOWPOS2DARBPROC)                                      \
    QUILL_GL_ENTRY(0x1000, glWindowPos2dv, ARB, PFNGLWINDOWPOS2DVARBPROC)                                    \
    QUILL_GL_ENTRY(0x1000, glWindowPos2f, ARB, PFNGLWINDOWPOS2FARBPROC)                                      \
    QUILL_GL_ENTRY(0x1000, glWindowPos2fv, ARB, PFNGLWINDOWPOS2FVARBPROC)                                    \
    QUILL_GL_ENTRY(0x1000, glWindowPos2i, ARB, PFNGLWINDOWPOS2IARBPROC)                                      \
    QUILL_GL_ENTRY(0x1000, glWindowPos2iv, ARB, PFNGLWINDOWPOS2IVARBPROC)                                    \
    QUILL_GL_ENTRY(0x1000, glWindowPos2s, ARB, PFNGLWINDOWPOS2SARBPROC)                                      \
    QUILL_GL_ENTRY(0x1000, glWindowPos2sv, ARB, PFNGLWINDOWPOS2SVARBPROC)                                    \
    QUILL_GL_ENTRY(0x1000, glWindowPos3d, ARB, PFNGLWINDOWPOS3DARBPROC)                                      \
    QUILL_GL_ENTRY(0x1000, glWindowPos3dv, ARB, PFNGLWINDOWPOS3DVARBPROC)                                    \
    QUILL_GL_ENTRY(0x1000, glWindowPos3f, ARB, PFNGLWINDOWPOS3FARBPROC)                                      \
    QUILL_GL_ENTRY(0x1000, glWindowPos3fv, ARB, PFNGLWINDOWPOS3FVARBPROC)                                    \
    QUILL_GL_ENTRY(0x1000, glWindowPos3i, ARB, PFNGLWINDOWPOS3IARBPROC)                                      \
    QUILL_GL_ENTRY(0x1000, glWindowPos3iv, ARB, PFNGLWINDOWPOS3IVARBPROC)                                    \
    QUILL_GL_ENTRY(0x1000, glWindowPos3s, ARB, PFNGLWINDOWPOS3SARBPROC)                                      \
    QUILL_GL_ENTRY(0x1000, glWindowPos3sv, ARB, PFNGLWINDOWPOS3SVARBPROC)                                    \
    QUILL_GL_ENTRY(0x2000, glIsRenderbuffer, EXT, PFNGLISRENDERBUFFEREXTPROC)                                \
    QUILL_GL_ENTRY(0x2000, glBindRenderbuffer, EXT, PFNGLBINDRENDERBUFFEREXTPROC)                            \
    QUILL_GL_ENTRY(0x2000, glDeleteRenderbuffers, EXT, PFNGLDELETERENDERBUFFERSEXTPROC)                      \
    QUILL_GL_ENTRY(0x2000, glGenRenderbuffers, EXT, PFNGLGENRENDERBUFFERSEXTPROC)                            \
    QUILL_GL_ENTRY(0x2000, glRenderbufferStorage, EXT, PFNGLRENDERBUFFERSTORAGEEXTPROC)                      \
    QUILL_GL_ENTRY(0x2000, glGetRenderbufferParameteriv, EXT, PFNGLGETRENDERBUFFERPARAMETERIVEXTPROC)        \
    QUILL_GL_ENTRY(0x2000, glIsFramebuffer, EXT, PFNGLISFRAMEBUFFEREXTPROC)                                  \
    QUILL_GL_ENTRY(0x2000, glBindFramebuffer, EXT, PFNGLBINDFRAMEBUFFEREXTPROC)                              \
    QUILL_GL_ENTRY(0x2000, glDeleteFramebuffers, EXT, PFNGLDELETEFRAMEBUFFERSEXTPROC)                        \
    QUILL_GL_ENTRY(0x2000, glGenFramebuffers, EXT, PFNGLGENFRAMEBUFFERSEXTPROC)                              \
    QUILL_GL_ENTRY(0x2000, glCheckFramebufferStatus, EXT, PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC)                \
    QUILL_GL_ENTRY(0x2000, glFramebufferTexture1D, EXT, PFNGLFRAMEBUFFERTEXTURE1DEXTPROC)                    \
    QUILL_GL_ENTRY(0x2000, glFramebufferTexture2D, EXT, PFNGLFRAMEBUFFERTEXTURE2DEXTPROC)                    \
    QUILL_GL_ENTRY(0x2000, glFramebufferTexture3D, EXT, PFNGLFRAMEBUFFERTEXTURE3DEXTPROC)                    \
    QUILL_GL_ENTRY(0x2000, glFramebufferRenderbuffer, EXT, PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC)              \
    QUILL_GL_ENTRY(0x2000, glGetFramebufferAttachmentParameteriv, EXT,                                       \
                   PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVEXTPROC)                                          \
    QUILL_GL_ENTRY(0x2000, glGenerateMipmap, EXT, PFNGLGENERATEMIPMAPEXTPROC)                                \
    QUILL_GL_ENTRY(0x4000, glBlendFuncSeparate, EXT, PFNGLBLENDFUNCSEPARATEEXTPROC)

namespace OpenGLExtPointer {
// The per-row macro ignores bit and suffix and keeps only prototype and name. For example, the row
// (0x1, glActiveTexture, ARB, PFNGLACTIVETEXTUREARBPROC) becomes "extern PFNGLACTIVETEXTUREARBPROC
// glActiveTexture;". The declaration sits inside OpenGLExtPointer, which is why the name can match
// a function in the system GL header. A row whose prototype spans two source lines through a
// backslash, as glGetFramebufferAttachmentParameteriv does, still yields one declaration.
#define QUILL_GL_DECLARE(bit, name, suffix, type) extern type name;
// Declares one pointer per row, in list order. Adding a row adds its pointer here with no other
// edit to this header. The #undef that follows removes only the helper, so includers see
// QUILL_GL_ENTRY_POINTS but not QUILL_GL_DECLARE and can reuse the helper name for their own
// expansion.
QUILL_GL_ENTRY_POINTS(QUILL_GL_DECLARE)
#undef QUILL_GL_DECLARE
// Loaded by CExtension::initialize.
extern PFNWGLGETEXTENSIONSSTRINGARBPROC wglGetExtensionsString;
// Loaded on demand by the GLSL program objects.
extern PFNGLPROGRAMPARAMETERIEXTPROC glProgramParameteri;
} // namespace OpenGLExtPointer
