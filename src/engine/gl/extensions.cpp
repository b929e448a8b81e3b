// The extension registry: extension lists, limits and the entry-point loader.

#include "engine/gl/extensions.h"

#include <algorithm>

namespace OpenGLExtPointer {
#define QUILL_GL_DEFINE(bit, name, suffix, type) type name = nullptr;
QUILL_GL_ENTRY_POINTS(QUILL_GL_DEFINE)
#undef QUILL_GL_DEFINE
PFNWGLGETEXTENSIONSSTRINGARBPROC wglGetExtensionsString = nullptr;
PFNGLPROGRAMPARAMETERIEXTPROC glProgramParameteri = nullptr;
} // namespace OpenGLExtPointer

namespace Engine {

CExtension gl_extensions;

namespace {

struct TGroup {
    unsigned bit;
    const char* extension; // null: loaded without a test
};

const TGroup groups[] = {
    {0x1, "GL_ARB_multitexture"},
    {0x2, "GL_NV_register_combiners"},
    {0x4, "GL_ARB_vertex_program"},
    {0x10, "GL_ARB_vertex_buffer_object"},
    {0x20, "GL_EXT_compiled_vertex_array"},
    {0x40, "GL_ARB_shader_objects"},
    {0x80, nullptr},
    {0x100, "WGL_ARB_pbuffer"},
    {0x200, "WGL_ARB_render_texture"},
    {0x400, "GL_ARB_occlusion_query"},
    {0x800, "WGL_ARB_make_current_read"},
    {0x1000, "GL_ARB_window_pos"},
    {0x2000, "GL_EXT_framebuffer_object"},
    {0x4000, "GL_EXT_blend_func_separate"},
};

// Loads every entry point of one group under its name plus suffix; the
// suffix is left at the group's last one.
void loadGroup(unsigned group, CString& suffix) {
#define QUILL_GL_LOAD(bit, name, entrySuffix, type)                                                          \
    if (group == (bit)) {                                                                                    \
        suffix = #entrySuffix;                                                                               \
        if ((bit) == 0x80)                                                                                   \
            CExtension::readSilent(OpenGLExtPointer::name, CString(#name) + suffix);                         \
        else                                                                                                 \
            CExtension::read(OpenGLExtPointer::name, CString(#name) + suffix);                               \
    }
    QUILL_GL_ENTRY_POINTS(QUILL_GL_LOAD)
#undef QUILL_GL_LOAD
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Reads an integer limit; a query the context rejects keeps the default.
void queryLimit(GLenum name, int& value) {
    GLint read = value;
    glGetIntegerv(name, &read);
    if (glGetError() == GL_NO_ERROR)
        value = read;
}

} // namespace

void CExtCont::divide(CString text) {
    // One rule for counting and taking the words, so the list is sized by
    // what is actually stored.
    const char* s = text.c_str();
    const unsigned length = text.Length();
    unsigned words = 0;
    for (unsigned i = 0; i < length;) {
        while (i < length && isSpace(s[i]))
            ++i;
        if (i == length)
            break;
        ++words;
        while (i < length && !isSpace(s[i]))
            ++i;
    }
    resize(words);
    unsigned taken = 0;
    for (unsigned i = 0; i < length && taken < words;) {
        while (i < length && isSpace(s[i]))
            ++i;
        unsigned start = i;
        while (i < length && !isSpace(s[i]))
            ++i;
        if (i == start)
            break;
        (*this)[taken++] = CString(s + start, i - start);
    }
    // A stable sort gives what inserting each word after every entry that is
    // not greater would give (equal names stay in arrival order), without the
    // quadratic cost; the names are moved, not copied.
    std::stable_sort(pointer(), pointer() + taken, [](const CString& a, const CString& b) { return a < b; });
}

bool CExtCont::lookup(const CString& name) const {
    unsigned lo = 0;
    unsigned hi = count();
    while (lo < hi) {
        unsigned mid = (lo + hi) / 2;
        if ((*this)[mid] > name)
            hi = mid;
        else if ((*this)[mid] < name)
            lo = mid + 1;
        else
            return true;
    }
    return false;
}

void CExtension::initialize(HDC dc) {
    hdc = dc;
    suffix = "ARB";
    readSilent(OpenGLExtPointer::wglGetExtensionsString, "wglGetExtensionsString" + suffix);
    const char* wglText =
        OpenGLExtPointer::wglGetExtensionsString ? OpenGLExtPointer::wglGetExtensionsString(dc) : nullptr;
    wglExtensions.divide(wglText ? wglText : "");
    const bool current = Platform::currentGLContext() != nullptr;
    const char* glText = current ? reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)) : nullptr;
    glExtensions.divide(glText ? glText : "");

    maxLights = 8;
    maxAnisotropy = 2.f;
    maxTextureImageUnits = 0;
    maxTextureCoords = 0;
    maxGeneralCombiners = 0;
    maxCubeMapSize = 0;
    if (!current)
        return;
    glGetError();
    queryLimit(GL_MAX_LIGHTS, maxLights);
    GLfloat anisotropy = maxAnisotropy;
    glGetFloatv(0x84FF, &anisotropy);
    if (glGetError() == GL_NO_ERROR)
        maxAnisotropy = anisotropy;
    queryLimit(0x8872, maxTextureImageUnits);
    queryLimit(0x8871, maxTextureCoords);
    queryLimit(0x854D, maxGeneralCombiners);
    queryLimit(0x851C, maxCubeMapSize);
}

bool CExtension::init(unsigned selected) {
    bool missing = false;
    for (const TGroup& group : groups) {
        if (!(selected & group.bit))
            continue;
        if (group.bit == 0x100)
            suffix = "ARB";
        if (group.extension && !available(group.extension)) {
            missing = true;
            continue;
        }
        loadGroup(group.bit, suffix);
    }
    return !missing;
}

bool CExtension::available(const CString& name) const {
    return glExtensions.lookup(name) || wglExtensions.lookup(name);
}

} // namespace Engine
