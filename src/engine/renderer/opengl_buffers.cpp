// Buffer objects, frame-buffer objects and the vertex and index sources of
// material draws; the reset of every binding; simple-geometry drawing.

#include "engine/renderer/opengl.h"

#include "general/sync_objects.h"
#include "geometry/cgs.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstring>

namespace Engine {

namespace {

// Saves and restores the buffer binding of a target: read-backs must not
// leave a buffer bound under later client-array draws.
class BufferBinding {
public:
    // Reads the current binding through the query enum (such as GL_ARRAY_BUFFER_BINDING) that goes
    // with target. The pair must agree, or the destructor rebinds the wrong buffer.
    BufferBinding(unsigned target, unsigned binding) : target_(target) { glGetIntegerv(binding, &previous_); }
    // Rebinds the saved name when the guard leaves scope, early returns included, so callers find
    // their binding unchanged. A saved 0 simply unbinds.
    ~BufferBinding() { OpenGLExtPointer::glBindBuffer(target_, static_cast<unsigned>(previous_)); }
    // Copying is forbidden so the restore runs exactly once per guard.
    BufferBinding(const BufferBinding&) = delete;
    BufferBinding& operator=(const BufferBinding&) = delete;

private:
    unsigned target_;
    GLint previous_ = 0;
};

// A buffer counts as readable only when its name is non-zero, every entry point the read-backs use
// is loaded, and the driver knows the name. The null checks short-circuit before glIsBuffer is
// called.
bool bufferReadable(unsigned name) {
    return name != 0 && OpenGLExtPointer::glIsBuffer && OpenGLExtPointer::glGetBufferParameteriv &&
           OpenGLExtPointer::glBindBuffer && OpenGLExtPointer::glIsBuffer(name);
}

// Returns the byte size, or 0 for an unreadable name or a non-positive answer from the driver.
unsigned bufferSize(unsigned name, unsigned target, unsigned binding) {
    if (!bufferReadable(name))
        return 0;
    // The guard is declared before the bind so the original binding comes back after the query.
    BufferBinding keep(target, binding);
    OpenGLExtPointer::glBindBuffer(target, name);
    GLint size = 0;
    OpenGLExtPointer::glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
    return size > 0 ? static_cast<unsigned>(size) : 0;
}

// Copies the buffer into out (capacity 4-byte elements): the element count,
// -1 when out is too small, 0 when nothing can be read.
int bufferContent(unsigned name, unsigned target, unsigned binding, void* out, unsigned capacity) {
    // glMapBuffer and glUnmapBuffer are checked as well, since this path maps the storage.
    if (!bufferReadable(name) || !OpenGLExtPointer::glMapBuffer || !OpenGLExtPointer::glUnmapBuffer)
        return 0;
    BufferBinding keep(target, binding);
    OpenGLExtPointer::glBindBuffer(target, name);
    GLint size = 0;
    OpenGLExtPointer::glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
    if (size <= 0)
        return 0;
    // capacity counts 4-byte elements and is widened to 64 bits so the product cannot wrap.
    // Capacity 100 holds 400 bytes, so a 404-byte buffer gives -1 and out stays untouched.
    if (std::uint64_t(capacity) * 4 < std::uint64_t(size))
        return -1;
    // A failed read-only map returns 0, the same as an unreadable buffer.
    const void* mapped = OpenGLExtPointer::glMapBuffer(target, GL_READ_ONLY);
    if (!mapped)
        return 0;
    // Copies the whole buffer in bytes, then unmaps before the guard restores the old binding.
    std::memcpy(out, mapped, static_cast<std::size_t>(size));
    OpenGLExtPointer::glUnmapBuffer(target);
    // Element count: a 400-byte buffer returns 100.
    return size / 4;
}

// Takes the name by reference and zeroes it in every case, so the handle is left empty even when
// glDeleteBuffers is not loaded.
void deleteBuffer(unsigned& name) {
    if (name && OpenGLExtPointer::glDeleteBuffers)
        OpenGLExtPointer::glDeleteBuffers(1, &name);
    name = 0;
}

// With a buffer bound, GL reads the pointer argument as a byte offset, so the offset in floats is
// scaled: offset 3 becomes byte 12. Without a buffer it is a real address, data + 3.
const GLvoid* sourcePointer(const float* data, bool inBuffer, unsigned offset) {
    if (inBuffer)
        return reinterpret_cast<const GLvoid*>(static_cast<std::uintptr_t>(offset) * sizeof(float));
    return data + offset;
}

} // namespace

// ---- Upload switch ----------------------------------------------------------

bool COpenGL::queryGeometryUpload() const {
    // Upload counts as on only when the flag is set and glGenBuffers was loaded.
    return render_state.geometryUpload && OpenGLExtPointer::glGenBuffers != nullptr;
}

bool COpenGL::enableGeometryUpload() {
    // A locked switch ignores the request and reports the current state.
    if (render_state.geometryUploadLocked)
        return queryGeometryUpload();
    // The flag is set even without glGenBuffers; in that case both the return value and
    // queryGeometryUpload report false.
    render_state.geometryUpload = true;
    return OpenGLExtPointer::glGenBuffers != nullptr;
}

void COpenGL::disableGeometryUpload() {
    // While locked, the flag keeps its value.
    if (!render_state.geometryUploadLocked)
        render_state.geometryUpload = false;
}

// ---- Buffer objects ---------------------------------------------------------

bool COpenGL::vertexBufferObject(CGLVertexBufferObject& b, const float* data, unsigned count) {
    // Returns false without touching b when buffer entry points are missing or upload is off.
    if (!OpenGLExtPointer::glGenBuffers || !OpenGLExtPointer::glBindBuffer ||
        !OpenGLExtPointer::glBufferData || !render_state.geometryUpload)
        return false;
    // Drains earlier errors so the check after glBufferData reflects only this upload.
    while (glGetError() != GL_NO_ERROR) {
    }
    // An existing name is reused, and glBufferData replaces its storage.
    if (!b.gl_name)
        OpenGLExtPointer::glGenBuffers(1, &b.gl_name);
    OpenGLExtPointer::glBindBuffer(GL_ARRAY_BUFFER, b.gl_name);
    // count is in floats of 4 bytes each: 300 floats upload 1200 bytes.
    OpenGLExtPointer::glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(count) * 4, data, GL_STATIC_DRAW);
    bool failed = glGetError() != GL_NO_ERROR || b.gl_name == 0;
    // Unbinds before returning so later client-array draws are not read as offsets into this
    // buffer.
    OpenGLExtPointer::glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (failed) {
        // On failure the name is deleted and zeroed, including a name b held before the call.
        deleteBuffer(b.gl_name);
        return false;
    }
    return true;
}

// Returns the new buffer name, or 0 when the upload failed or is switched off; the caller then
// holds that name.
unsigned COpenGL::vertexBufferObject(const float* data, unsigned count) {
    CGLVertexBufferObject b;
    vertexBufferObject(b, data, count);
    return b.gl_name;
}

bool COpenGL::indexBufferObject(CGLIndexBufferObject& b, const unsigned* data, unsigned count) {
    if (!OpenGLExtPointer::glGenBuffers || !OpenGLExtPointer::glBindBuffer ||
        !OpenGLExtPointer::glBufferData) {
        // Missing entry points are reported on stderr on every call, while a switched-off upload
        // returns false silently.
        std::fputs("Efficiency warning: glGenBuffers is NULL. Index upload disabled.\n", stderr);
        return false;
    }
    if (!render_state.geometryUpload)
        return false;
    // Holds vs_mutex for the whole upload; discardObject takes the same lock for deletion.
    System::CMutexLock lock(vs_mutex);
    while (glGetError() != GL_NO_ERROR) {
    }
    if (!b.gl_name)
        OpenGLExtPointer::glGenBuffers(1, &b.gl_name);
    OpenGLExtPointer::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.gl_name);
    // count indices of 4 bytes each.
    OpenGLExtPointer::glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(count) * 4, data, GL_STATIC_DRAW);
    bool failed = glGetError() != GL_NO_ERROR || b.gl_name == 0;
    OpenGLExtPointer::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (failed)
        deleteBuffer(b.gl_name);
    return !failed;
}

// Returns the buffer name, or 0 when no buffer was made.
unsigned COpenGL::indexBufferObject(const unsigned* data, unsigned count) {
    CGLIndexBufferObject b;
    indexBufferObject(b, data, count);
    return b.gl_name;
}

bool COpenGL::isValid(const CGLVertexBufferObject& b) {
    // Name 0 is an empty handle and counts as valid. A non-zero name is valid only when glIsBuffer
    // is loaded and accepts it.
    return b.gl_name == 0 || (OpenGLExtPointer::glIsBuffer && OpenGLExtPointer::glIsBuffer(b.gl_name));
}

bool COpenGL::isValid(const CGLIndexBufferObject& b) {
    return b.gl_name == 0 || (OpenGLExtPointer::glIsBuffer && OpenGLExtPointer::glIsBuffer(b.gl_name));
}

unsigned COpenGL::resolveObjectSize(const CGLVertexBufferObject& b) {
    // Size in bytes, or 0 for an empty or unknown buffer.
    return bufferSize(b.gl_name, GL_ARRAY_BUFFER, GL_ARRAY_BUFFER_BINDING);
}

unsigned COpenGL::resolveObjectSize(const CGLIndexBufferObject& b) {
    return bufferSize(b.gl_name, GL_ELEMENT_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER_BINDING);
}

// Returns the number of elements copied, -1 when capacity is too small, or 0 when nothing could be
// read.
int COpenGL::getContent(const CGLVertexBufferObject& b, float* out, unsigned capacity) {
    return bufferContent(b.gl_name, GL_ARRAY_BUFFER, GL_ARRAY_BUFFER_BINDING, out, capacity);
}

int COpenGL::getContent(const CGLIndexBufferObject& b, unsigned* out, unsigned capacity) {
    return bufferContent(b.gl_name, GL_ELEMENT_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER_BINDING, out, capacity);
}

void COpenGL::discardObject(CGLVertexBufferObject& b) {
    // Empty handles return before the mutex is taken.
    if (!b.gl_name)
        return;
    System::CMutexLock lock(vs_mutex);
    deleteBuffer(b.gl_name);
}

void COpenGL::discardObject(CGLIndexBufferObject& b) {
    if (!b.gl_name)
        return;
    System::CMutexLock lock(vs_mutex);
    deleteBuffer(b.gl_name);
}

// ---- Vertex and index sources -----------------------------------------------

template <typename T>
void COpenGL::bindVertices(const T* data, const CGLVertexBufferObject& b, unsigned band,
                           const TCodeLocation& where) {
    const CGLRenderState& s = render_state;
    // The band passed in must be at least the stride of the bound material, whose section offsets
    // assume a vertex at least that wide.
    if (band < s.vertexStride) {
        CString text = CString("unexpected vertex_band. expected ") + CString(s.vertexStride) +
                       " (as defined by the bound material) but got " + CString(band) +
                       " (as passed as 'band' parameter of bindVertices)";
        // The mismatch is written to the log first, then guardedThrow reports it at the caller's
        // location.
        log_file << text << StrStream::nl;
        CString message = CString("expected vertex-band ") + CString(s.vertexStride) +
                          " (as defined by the bound material) but got " + CString(band) +
                          " (as passed as 'band' parameter of bindVertices)";
        guardedThrow(where, message);
    }
    // Stride in bytes: band 8 with float gives 32.
    GLsizei stride = static_cast<GLsizei>(band * sizeof(T));
    // A non-zero name selects buffer mode. Without glBindBuffer the data pointer is used instead.
    bool inBuffer = b.gl_name != 0;
    if (OpenGLExtPointer::glBindBuffer)
        OpenGLExtPointer::glBindBuffer(GL_ARRAY_BUFFER, inBuffer ? b.gl_name : 0);
    else
        inBuffer = false;
    // With neither a buffer nor client data there is nothing to point at, so the arrays stay as
    // they were.
    if (!inBuffer && !data)
        return;
    GLenum type = glType<T>();

    glEnableClientState(GL_VERTEX_ARRAY);
    // Position is always enabled, with its component count taken from the material's position
    // section.
    glVertexPointer(s.positionSection.size, type, stride,
                    sourcePointer(data, inBuffer, s.positionSection.offset));
    // Each optional array is enabled only when its section has a size. Otherwise it is disabled,
    // so an array left by an earlier material is not read.
    if (s.normalSection.size) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(type, stride, sourcePointer(data, inBuffer, s.normalSection.offset));
    } else
        glDisableClientState(GL_NORMAL_ARRAY);
    if (s.colorSection.size) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(s.colorSection.size, type, stride,
                       sourcePointer(data, inBuffer, s.colorSection.offset));
    } else
        glDisableClientState(GL_COLOR_ARRAY);
    // Clamped to MaxTextureUnits so coordUnits and coordSections are never indexed past that
    // count.
    unsigned arrays = s.coordArrayCount < MaxTextureUnits ? s.coordArrayCount : MaxTextureUnits;
    for (unsigned j = 0; j < arrays; ++j) {
        // Client arrays belong to a texture unit. Without glClientActiveTexture only unit 0 can be
        // addressed, so other units are skipped.
        if (OpenGLExtPointer::glClientActiveTexture)
            OpenGLExtPointer::glClientActiveTexture(GL_TEXTURE0 + s.coordUnits[j]);
        else if (s.coordUnits[j] != 0)
            continue;
        if (s.coordSections[j].size) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(s.coordSections[j].size, type, stride,
                              sourcePointer(data, inBuffer, s.coordSections[j].offset));
        } else
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    // Returns the client-active selection to unit 0.
    if (OpenGLExtPointer::glClientActiveTexture)
        OpenGLExtPointer::glClientActiveTexture(GL_TEXTURE0);
}

template void COpenGL::bindVertices<float>(const float*, const CGLVertexBufferObject&, unsigned,
                                           const TCodeLocation&);

template <typename T> void COpenGL::bindIndices(const T* data, const CGLIndexBufferObject& b) {
    if (OpenGLExtPointer::glBindBuffer) {
        // Binding name 0 unbinds, so an empty handle switches index reads to client memory.
        OpenGLExtPointer::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.gl_name);
        render_state.indexBufferBound = b.gl_name != 0;
    } else
        render_state.indexBufferBound = false;
    // The client pointer, GL type and element size are recorded only when no buffer is bound; with
    // one bound they keep their earlier values.
    if (!render_state.indexBufferBound) {
        render_state.indexData = data;
        render_state.indexType = glType<T>();
        render_state.indexSize = sizeof(T);
    }
}

template void COpenGL::bindIndices<unsigned int>(const unsigned int*, const CGLIndexBufferObject&);

void COpenGL::render(const CSimpleGeometry& g) {
    // Allowed only with no texture-coordinate arrays and no layers set up, as after unbindAll,
    // which zeroes both counts.
    if (render_state.coordArrayCount != 0 || render_state.setup.layerCount != 0)
        QUILL_THROW("misplaced render-call");
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_BLEND);
    // LEQUAL also passes fragments at equal depth.
    glDepthFunc(GL_LEQUAL);
    setDefaultBlendFunc();
    // The lists live in client memory: a buffer left bound would turn the
    // pointers into offsets into it.
    if (OpenGLExtPointer::glBindBuffer)
        OpenGLExtPointer::glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    // Triangles, quads and lines are drawn in that order, with one glDrawArrays call for each of
    // the geometry's three lists.
    const struct {
        CSimpleGeometry::Mode list;
        GLenum primitive;
    } passes[3] = {{CSimpleGeometry::Triangles, GL_TRIANGLES},
                   {CSimpleGeometry::Quads, GL_QUADS},
                   {CSimpleGeometry::Lines, GL_LINES}};
    for (const auto& pass : passes) {
        const CBuffer<TColorVertex>& list = g.list(pass.list);
        const TColorVertex* first = list.begin;
        // Four floats of position from x and four of colour from red, both strided by the vertex
        // size. A list with a null begin passes null pointers.
        glVertexPointer(4, GL_FLOAT, sizeof(TColorVertex), first ? &first->x : nullptr);
        glColorPointer(4, GL_FLOAT, sizeof(TColorVertex), first ? &first->red : nullptr);
        glDrawArrays(pass.primitive, 0, static_cast<GLsizei>(list.count()));
    }
}

void COpenGL::unbindAll() {
    CGLRenderState& s = render_state;
    // Only a program that really is installed is taken out: a failed
    // install leaves another (or none) current, and a share group ending on
    // another thread may take the remembered program with it.
    if (s.currentShader) {
        CGLShaderObject::uninstallIfInstalled(s.currentShader);
        s.currentShader = nullptr;
    }
    // Both buffer targets are unbound so that later pointers are taken as client addresses.
    if (OpenGLExtPointer::glBindBuffer) {
        OpenGLExtPointer::glBindBuffer(GL_ARRAY_BUFFER, 0);
        OpenGLExtPointer::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    s.indexBufferBound = false;
    if (OpenGLExtPointer::glActiveTexture) {
        // Only the layers the setup used are reset, capped at MaxTextureUnits.
        unsigned layers = s.setup.layerCount < MaxTextureUnits ? s.setup.layerCount : MaxTextureUnits;
        for (unsigned i = 0; i < layers; ++i) {
            OpenGLExtPointer::glActiveTexture(GL_TEXTURE0 + i);
            if (OpenGLExtPointer::glClientActiveTexture)
                OpenGLExtPointer::glClientActiveTexture(GL_TEXTURE0 + i);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            glDisable(GL_TEXTURE_1D);
            glDisable(GL_TEXTURE_2D);
            glDisable(GL_TEXTURE_3D);
            glDisable(GL_TEXTURE_GEN_S);
            glDisable(GL_TEXTURE_GEN_T);
            glDisable(GL_TEXTURE_GEN_R);
            glDisable(GL_TEXTURE_CUBE_MAP);
            // The tracked state lets the texture matrix be reloaded only when it was changed. The
            // matrix mode is set back to GL_MODELVIEW afterwards.
            if (s.setup.matrixState[i] != MatrixIdentity) {
                glMatrixMode(GL_TEXTURE);
                glLoadIdentity();
                glMatrixMode(GL_MODELVIEW);
                s.setup.matrixState[i] = MatrixIdentity;
            }
        }
    }
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_BLEND);
    // render and useTexture check these counts before they run.
    s.coordArrayCount = 0;
    s.setup.layerCount = 0;
    if (OpenGLExtPointer::glActiveTexture) {
        // Leaves unit 0 active for both server and client state.
        OpenGLExtPointer::glActiveTexture(GL_TEXTURE0);
        if (OpenGLExtPointer::glClientActiveTexture)
            OpenGLExtPointer::glClientActiveTexture(GL_TEXTURE0);
    }
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, CGS::ambient_default);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, CGS::diffuse_default);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, CGS::specular_default);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, CGS::emission_default);
    // Shininess is scaled from the default: 0.5 gives 63 + 1 = 64.
    glMateriali(GL_FRONT_AND_BACK, GL_SHININESS, static_cast<int>(CGS::shininess_default * 127) + 1);
}

// ---- Frame-buffer objects ---------------------------------------------------

CGLFrameBufferObject COpenGL::frameBufferObject(unsigned width, unsigned height,
                                                VisualEnum::ePBufferType type) {
    // Failure shows as a wrapper whose frameBuffer is 0.
    return CGLFrameBufferObject(
        CExtension::createFrameBuffer(width, height, type == VisualEnum::PBufferRGBA));
}

bool COpenGL::frameBufferObject(CGLFrameBufferObject& f, unsigned width, unsigned height,
                                VisualEnum::ePBufferType type) {
    // The whole replacement runs under vs_mutex.
    System::CMutexLock lock(vs_mutex);
    // The new frame buffer is created before the old one is discarded. The old one is destroyed
    // even when creation failed, and f then holds whatever was made.
    TFrameBuffer made = CExtension::createFrameBuffer(width, height, type == VisualEnum::PBufferRGBA);
    discardObject(f);
    // Assigns only the TFrameBuffer base, which replaces the names and the size.
    static_cast<TFrameBuffer&>(f) = made;
    return f.frameBuffer != 0;
}

bool COpenGL::bindFrameBufferObject(const CGLFrameBufferObject& f) {
    if (!CExtension::bindFrameBuffer(f))
        return false;
    // The viewport covers the whole frame buffer: 512x256 gives 0,0,512,256.
    glViewport(0, 0, static_cast<GLsizei>(f.width), static_cast<GLsizei>(f.height));
    return true;
}

void COpenGL::unbindFrameBufferObject() {
    CExtension::unbindFrameBuffer();
}

bool COpenGL::useTexture(const CGLFrameBufferObject& f, bool clamp, bool override) {
    // Throws while layers are set up, unless override is passed.
    if (render_state.setup.layerCount != 0 && !override)
        QUILL_THROW("illegal operation");
    // Without a colour texture every texture target is disabled and false is returned, so the
    // active unit samples nothing.
    if (!f.colorTexture) {
        glDisable(GL_TEXTURE_1D);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_3D);
        glDisable(GL_TEXTURE_CUBE_MAP);
        return false;
    }
    // The other targets are disabled so that 2D is the one in effect on the active unit.
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_3D);
    glDisable(GL_TEXTURE_CUBE_MAP);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, f.colorTexture);
    // clamp picks GL_CLAMP_TO_EDGE for both axes, otherwise GL_REPEAT. These are parameters of the
    // texture object, so they stay for later binds.
    GLint wrap = clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return true;
}

bool COpenGL::isValid(const CGLFrameBufferObject& f) {
    // As with buffers, an empty frame buffer is valid. A non-zero one needs glIsFramebuffer loaded
    // and accepting it.
    if (f.frameBuffer == 0)
        return true;
    return OpenGLExtPointer::glIsFramebuffer && OpenGLExtPointer::glIsFramebuffer(f.frameBuffer);
}

unsigned COpenGL::resolveObjectSize(const CGLFrameBufferObject& f) {
    // A pixel count, not bytes: 256x128 gives 32768.
    return f.width * f.height;
}

void COpenGL::discardObject(CGLFrameBufferObject& f) {
    System::CMutexLock lock(vs_mutex);
    CExtension::destroyFrameBuffer(f);
    // The fields are zeroed after destroyFrameBuffer so the handle reads as empty.
    f.frameBuffer = 0;
    f.colorTexture = 0;
    f.depthBuffer = 0;
}

} // namespace Engine
