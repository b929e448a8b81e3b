#pragma once
// The extension registry of the current GL context: its extension lists and
// limits, the loader of the entry-point groups into OpenGLExtPointer, frame
// buffers, pixel buffers, assembly programs and the state dump. One global
// instance, gl_extensions, serves the thread that owns the context.

#include "container/array.h"
#include "engine/gl/gl_entry_points.h"
#include "engine/gl/renderer_enums.h"
#include "platform/gl_context.h"
#include "string/message.h"
#include "string/str_class.h"
#include "string/string_buffer.h"

namespace Engine {

// Extension names in ascending byte-wise order ("GL_" before "WGL_").
class CExtCont : public CArray<CString> {
public:
    // Replaces the contents by the words of text (separated by blanks, tabs,
    // carriage returns or line ends), sorted; never an empty entry. Names
    // that compare equal keep the order they had in text. O(n log n) in the
    // number of words; the names are moved into place, not copied.
    void divide(CString text);
    // Binary search for the exact, case-sensitive name.
    bool lookup(const CString& name) const;
    // The entries laid out down `columns` columns, each row starting with
    // prefix and ending with a line end; a column count of 0 counts as 1.
    // Every entry is padded with blanks to its column's width, the longest
    // entry of the column plus 2. The width is not held in a byte, so a name
    // of 254 characters or more keeps its column instead of the width
    // wrapping around. Built in time proportional to its length; a listing
    // longer than the longest text (4 GiB less 2 bytes) comes back empty.
    CString listColumns(const CString& prefix, unsigned char columns) const;
    // prefix and the entries separated by ", ", a new line (again starting
    // with prefix) before an entry that would pass maxWidth (0: no limit).
    // Built and bounded as listColumns is.
    CString listExtensions(const CString& prefix, unsigned maxWidth) const;
};

// A frame buffer with a 2-D colour texture and a 24-bit depth render buffer.
// Owned by the caller, who hands it to destroyFrameBuffer before the context
// goes away. frameBuffer 0 means unusable.
struct TFrameBuffer {
    unsigned frameBuffer;
    unsigned depthBuffer;
    unsigned colorTexture;
    unsigned width;
    unsigned height;
    bool alpha;
};

// A pixel buffer with its own context; valid false means nothing else holds.
struct TPBuffer {
    HDC dc;
    HPBUFFERARB pbuffer;
    HGLRC context;
    unsigned texture;
    int width;
    int height;
    bool valid;
};

class CExtension {
public:
    CString suffix;
    HDC hdc = nullptr;
    int maxTextureImageUnits = 0;
    int maxTextureCoords = 0;
    int maxLights = 0;
    int maxCubeMapSize = 0;
    int maxGeneralCombiners = 0;
    float maxAnisotropy = 0.f;
    CExtCont glExtensions;
    CExtCont wglExtensions;
    CStringBuffer log{1024};

    // Reads the extension lists and limits of the context current on dc.
    // Without a current context both lists are empty and the limits keep
    // their defaults (8 lights, anisotropy 2, the rest 0).
    void initialize(HDC dc);
    // Loads the entry points of every group whose bit is set. True when each
    // selected group's extension is listed; an unlisted group is skipped and
    // keeps its pointers. A missing entry point of a loaded group shows a
    // message and leaves its pointer null.
    bool init(unsigned groups);
    // Exact match in the GL list, then in the WGL list.
    bool available(const CString& name) const;

    // Stores the entry point of that full name (suffix included) into
    // pointer; null with a message box when the driver has none.
    template <typename T> static void read(T& pointer, const CString& name) {
        pointer = reinterpret_cast<T>(Platform::glProcAddress(name.c_str()));
        if (!pointer)
            ErrMessage("Critical OpenGL extension exception: Pointer not found: " + name);
    }
    // The same without any message.
    template <typename T> static void readSilent(T& pointer, const CString& name) {
        pointer = reinterpret_cast<T>(Platform::glProcAddress(name.c_str()));
    }

    // Frame buffers (need group 0x2000). A failed creation gives zero names
    // with the requested width, height and alpha.
    static TFrameBuffer createFrameBuffer(unsigned width, unsigned height, bool alpha);
    // True when the size is unchanged or the frame buffer was re-created;
    // false without a colour texture or when the re-creation failed.
    static bool resizeFrameBuffer(TFrameBuffer& buffer, unsigned width, unsigned height);
    // Binds it and sets the viewport to its size; false for an unusable one.
    static bool bindFrameBuffer(const TFrameBuffer& buffer);
    static void unbindFrameBuffer();
    // Deletes its GL objects; the record is left for the caller to clear.
    static void destroyFrameBuffer(const TFrameBuffer& buffer);

    // Pixel buffers on hdc (need groups 0x80 and 0x100); invalid when the
    // entry points or a matching pixel format are missing or creation fails.
    TPBuffer createPBuffer(unsigned width, unsigned height, VisualEnum::ePBufferType type,
                           unsigned char samples);
    void destroyPBuffer(const TPBuffer buffer);

    // Assembly programs (need group 0x4): the program name, or 0 with the
    // error and a marked copy of the source appended to log.
    unsigned loadProgram(const char* source, unsigned target);
    unsigned loadVertexProgram(const char* source);
    unsigned loadFragmentProgram(const char* source);
    unsigned loadGeometryProgram(const char* source);

    // A multi-line description of the fixed-function state of the current
    // context. Leaves texture unit 0 active (and client active).
    CString renderState();
};

extern CExtension gl_extensions;

// The description of one client array: "disabled", or its size, stride, type
// and pointer. sizeQuery 0 means a fixed size of 3.
CString resolveArray(unsigned arrayCap, unsigned sizeQuery, unsigned strideQuery, unsigned typeQuery,
                     unsigned pointerQuery);

// The log entry of an assembly program rejected at position: the error text,
// the offending token, and the source with '>' before and '<' after it.
CString describeProgramError(const char* source, unsigned position, const char* errorText);

// The texture-coordinate set (a GL_TEXTUREi enumerant) that carries tangents.
extern unsigned tangent_layer;
// Send a tangent through that set; nothing without the multitexture group.
void glTangent3f(float x, float y, float z);
void glTangent3fv(const float* tangent);
void glTangentTextureLayer(unsigned layer);

} // namespace Engine
