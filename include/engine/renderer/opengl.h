#pragma once
// The OpenGL renderer: owns the device of one window and the GL context
// made for it, shares textures by content, keeps buffer objects, frame
// buffers, occlusion queries and the fixed-function lights, and binds
// materials for drawing. Every operation runs on the thread that has the
// context current. GL objects (textures, buffers, frame buffers, queries)
// belong to the context: the handles handed out are plain values that free
// nothing when destroyed; discardObject releases them.
//
// Failure reporting: ordinary failure is a false result or an empty handle;
// context creation and texture upload also leave a code in error_code
// (getErrorCode, getErrorStr). Misuse throws the library's CException with a
// fixed text ("illegal operation", "misplaced render-call", "trying to cast
// query outside query-mode", "bad table entry", "invalid state", "OpenGL
// context not properly set up"). Failing to clone a context is fatal.
//
// Locking: CVisualInterface::vs_mutex guards the shared-texture table and
// the creation and deletion of shared GL objects (texture creation and
// release, index buffers, queries, the replacing frameBufferObject, every
// discardObject). It is recursive.

#include "container/array.h"
#include "container/exception.h"
#include "container/hashtable.h"
#include "engine/gl/extensions.h"
#include "engine/gl/gl_enhancement.h"
#include "engine/gl/renderer_enums.h"
#include "engine/renderer/render_state.h"
#include "engine/renderer/visual_config.h"
#include "engine/renderer/visual_interface.h"
#include "geometry/cgs.h"
#include "geometry/simple_geometry.h"
#include "image/image.h"
#include "image/texture_archive.h"
#include "io/data_table.h"
#include "io/log.h"
#include "platform/gl_context.h"
#include "platform/window.h"
#include "string/str_class.h"

namespace Engine {

// When set, a shared texture is deleted as soon as its last user releases
// it; when clear it stays in the table for a later upload of the same bytes.
extern bool erase_unused_textures;

// A rectangle of the window with y growing upwards: top is its upper edge.
Platform::Rect rect(int left, int top, int right, int bottom);

// The GL component type of T.
template <typename T> unsigned glType();
template <> inline unsigned glType<float>() {
    return GL_FLOAT;
}
template <> inline unsigned glType<unsigned int>() {
    return GL_UNSIGNED_INT;
}

class CGLVertexBufferObject : public COpenGLObject<unsigned int> {};
class CGLIndexBufferObject : public COpenGLObject<unsigned int> {};

// A frame-buffer object with its colour texture and depth buffer. Names are
// 0 when it could not be made or after it was discarded.
class CGLFrameBufferObject : public TFrameBuffer {
public:
    CGLFrameBufferObject() : TFrameBuffer{0, 0, 0, 0, 0, false} {}
    explicit CGLFrameBufferObject(const TFrameBuffer& buffer) : TFrameBuffer(buffer) {}
};

// An occlusion query with its proxy shape compiled into a display list.
class CGLQueryObject {
public:
    unsigned display_list = 0; // 0: none
    unsigned query = 0;        // 0: none
};

// Vertex records of the immediate primitives, 32-bit floats in this order.
// TColorVertex (position, colour) comes with the simple geometry.
struct TVertex {
    float x, y, z, w;
};
struct TTextureVertex {
    float x, y, z, w;
    float s, t;
};
struct TColorTextureVertex {
    float x, y, z, w;
    float red, green, blue, alpha;
    float s, t;
};
struct TNormalVertex {
    float x, y, z, w;
    float nx, ny, nz;
};
struct TNormalTextureVertex {
    float x, y, z, w;
    float nx, ny, nz;
    float s, t;
};

class COpenGL;

// A material configuration with the texture of each layer (layer i uses
// textures[i]). The textures belong to the renderer's shared table.
template <class Renderer> class CMaterialObject : public CMaterialConfiguration {
public:
    CArray<CGLTextureObject> textures;

    CMaterialObject() : CMaterialConfiguration(0, false) {}
};

// A texture archive whose textures the renderer loads.
template <class Renderer> class CTextureResource : public CTextureArchive {
public:
    CTextureResource() = default;
    ~CTextureResource() override = default;
};

class COpenGL : public CVisualInterface {
public:
    // error_code values.
    enum ErrorCode {
        ERR_NO_ERROR = 0,
        ERR_RETRY = 1,
        ERR_TABLE_ENTRY = 10,
        ERR_GENERAL_FAULT = -1,
        ERR_CONFIG_UNSUPPORTED = -2,
        ERR_CONFIG_REJECTED = -3,
        ERR_PFD_SET_FAILED = -4,
        ERR_CONTEXT_CREATION_FAILED = -5,
        ERR_CONTEXT_BINDING_FAILED = -6,
        ERR_BAD_IMAGE = -7,
        ERR_WINDOW_CREATION_FAILED = -8, // has no name: "undefined gl-error"
    };

    Platform::Window window = nullptr;
    Platform::GLContext gl_context = nullptr;
    Platform::GLDevice device_context = nullptr;
    bool verbose = false;
    CGLRenderState render_state;

    // "opengl.log" in the working directory, created at its first write.
    static CLog log_file;
    // Shared textures: content (one segment per image) -> GL texture name.
    // The table serves one share group at a time and keeps its entries until
    // the group's last context ends (see opengl_textures.cpp for the tables
    // of further groups alive at the same time).
    static CModularDataTable<unsigned int> texture_table;
    // Generated material programs by key string; owning. An entry serves
    // the share group of the context that built it and leaves with the
    // group's last context (see material_shaders.cpp for entries of further
    // groups alive at the same time).
    static CHashContainer<CGLShader> shader_cache;
    static int error_code;
    // The display's renderer; set by the display, read by overlays.
    static COpenGL* global_instance;

    // ---- Context and frame -------------------------------------------------

    // Makes no GL call.
    COpenGL();
    // Frees only the object: GL objects and the context are left alone.
    ~COpenGL();

    // Chooses the window's pixel format from the request, makes the context
    // current, loads the entry points and sets the initial state. False
    // with error_code on failure. ERR_RETRY: multisampling was asked for
    // before the extension choice existed; the context is released and the
    // caller retries on a fresh window. samples in the request is cleared
    // when multisampling cannot be had.
    bool createContext(Platform::Window window, TVisualConfig& request);
    // A window of the renderer's own with a context; null with error_code
    // on failure (-8 when the window cannot be made).
    Platform::Window createWindow(const CString& className, const CString& caption, int x, int y,
                                  unsigned width, unsigned height, bool borderless, TVisualConfig& request);
    // Takes over the context current on the calling thread and reads its
    // extension lists; loads no entry points.
    void adoptCurrentContext();
    // Loads the entry points and sizes the light list for an adopted context.
    void initDefaultExtensions();
    // The initial GL state: blending on with the default function, depth
    // test off with LEQUAL, smooth shading, clear values 0 / depth 1, pixel
    // rows packed at byte alignment.
    static void initGL();
    // Makes the renderer's own context current on the calling thread.
    bool linkCallingThread();
    // A second context sharing textures, buffers and lists with gl_context,
    // current on the calling thread; owned by the caller. Fatal on failure.
    Platform::GLContext linkContextClone();
    // Ends the context and releases the device; afterwards the handles are
    // null and frame operations do nothing. Safe to call twice.
    void destroyContext();

    Platform::GLDevice getDC() const { return device_context; }
    Platform::GLContext getGLContext() const { return gl_context; }

    // glFinish, swap, then clear colour and depth. Nothing without a context.
    void nextFrame();
    // glFinish and swap without clearing. Nothing without a context.
    void nextFrameNoClr();
    // Viewport from a rectangle whose top is its upper edge.
    static void setRegion(const Platform::Rect& r);
    // Loads the model-view matrix (the current matrix outside
    // loadProjection) and re-sends light positions.
    template <typename T> void loadModelview(const T* m) {
        glLoadMatrix(m);
        onModelviewChange();
    }
    template <typename T> static void loadProjection(const T* m) {
        glMatrixMode(GL_PROJECTION);
        glLoadMatrix(m);
        glMatrixMode(GL_MODELVIEW);
    }
    // Pushes the current matrix and multiplies it by m.
    template <typename T> static void enterSubSystem(const T* m) {
        glPushMatrix();
        glMultMatrix(m);
    }
    static void exitSubSystem();
    // Unknown modes change nothing.
    static void setDepthTest(VisualEnum::eDepthTest mode);
    static void setDefaultBlendFunc();
    static void setFlareBlendFunc();

    static const char* name() { return "OpenGL"; }
    static int getErrorCode() { return error_code; }
    static const char* getErrorStr();
    static const char* getErrorStr(int code);
    // "<n> textures loaded", n the number of distinct shared textures.
    static CString status();
    // Multi-line dump of the fixed-function state.
    static CString renderState();
    void setVerbose(bool on) { verbose = on; }

    // The program's module handle, taken lazily.
    static Platform::ModuleHandle getInstance();
    static void setInstance(Platform::ModuleHandle instance);

    // ---- Content-shared textures -------------------------------------------
    //
    // count images make one texture: height below 2 a 1-D texture, more
    // than five a cube map (faces +X, -X, +Y, -Y, +Z, -Z, brought to a common
    // size), else a 2-D texture of the first image. Identical bytes share one
    // GL texture (error_code 10); otherwise a new one is made (error_code 0).
    // The key includes each image's shape and content type, so equal bytes
    // of another shape do not share. Loading new content into an object that
    // holds an entry releases that entry first; its other users keep it.
    // New 2-D content for a captured texture, loaded in the share group it
    // was captured in (a name set by hand counts as one of the current
    // group), goes into that texture, which copies of the object name too;
    // the table never shares or deletes it. Other new content, or content
    // for a name that is not a 2-D texture, goes into a new texture, and the
    // captured one is left to its group (or to the caller who made it).
    // False with ERR_BAD_IMAGE for 0 or more than 6 images or channels
    // outside 1..4: the object lets go of its entry, so it is empty unless
    // it holds a captured name, which it keeps. False without change for
    // null images.
    bool textureObject(CGLTextureObject& t, const CImage* images, unsigned count,
                       VisualEnum::eTextureMode mode, float anisotropy);
    // Same for image pointers; a null pointer or mixed content types give
    // false without touching anything; count 0 releases t's entry. Does not
    // set error_code.
    bool textureObject(CGLTextureObject& t, const CImage** images, unsigned count,
                       VisualEnum::eTextureMode mode, float anisotropy);
    CGLTextureObject textureObject(const CImage* images, unsigned count, VisualEnum::eTextureMode mode,
                                   float anisotropy);
    CGLTextureObject textureObject(const CImage** images, unsigned count, VisualEnum::eTextureMode mode,
                                   float anisotropy);
    CGLTextureObject textureObject(const CImage& image, VisualEnum::eTextureMode mode, float anisotropy);
    bool textureObject(CGLTextureObject& t, const CImage& image, VisualEnum::eTextureMode mode,
                       float anisotropy);

    // Filters and anisotropy of the texture bound to target.
    static void setMode(VisualEnum::eTextureMode mode, unsigned target, float anisotropy);
    // Uploads into the bound 1-D or 2-D target; colour images get a full
    // mipmap chain, normal maps level 0 and (with mipmaps) renormalised
    // levels as RGBA.
    static void loadTexture(const CImage* image, bool mipmaps, unsigned layout);
    // The same into face 0..5 of the bound cube map.
    static void loadTexture(const CImage& image, bool mipmaps, unsigned layout, unsigned char face);

    // Binds t alone on the active unit; false (all targets disabled) for an
    // empty t. Throws "illegal operation" while material layers are bound,
    // unless override is set.
    bool useTexture(const CGLTextureObject& t, bool clamp, bool override);
    bool useTexture(const CGLTextureObject* t, bool clamp, bool override);
    // Releases t's table entry; the GL texture dies with its last user.
    // A captured texture (no entry) is left alone.
    void discardObject(CGLTextureObject& t);
    // One more user of t's entry, for a caller that copies a handle.
    void duplicateTexture(const CGLTextureObject& t);
    static bool isValid(const CGLTextureObject& t);
    // Bytes of level 0 (all faces of a cube map); 0 for an empty t.
    static unsigned resolveObjectSize(const CGLTextureObject& t);
    // Copies level 0 into buffer: the byte count, -1 when capacity is
    // too small (buffer untouched), 0 for an empty t.
    static int getContent(const CGLTextureObject& t, unsigned char* buffer, unsigned capacity);
    // Reads the lower-left width x height of the frame buffer into the
    // image (made 3 channels unless it has 3 or 4).
    static void capture(CImage& image);
    // Copies the lower-left width x height of the frame buffer into t's
    // texture, making a new 2-D texture outside the table when t has none,
    // shares a table entry (which it then releases), was captured in another
    // share group (that texture is left to copies that name it and ends with
    // its group) or names a texture that is not 2-D (left to the caller who
    // made it). In t's own texture the frame lands as in a new one, whatever
    // was loaded there: level 0 is made anew at width x height where it is
    // smaller either way, else the rest of it stays (as colour without
    // alpha), and a mipmap filter gives way to one that reads level 0 only.
    // t is a colour frame afterwards (type 2, no alpha). Captured textures
    // are never deleted here.
    void capture(CGLTextureObject& t, unsigned width, unsigned height);
    static bool isValid(const CMaterialObject<COpenGL>& m);
    // Releases every layer's texture and empties the material.
    void discardObject(CMaterialObject<COpenGL>& m);
    static bool shaderObject(const CMaterialObject<COpenGL>& m, bool);
    // Sized internal format and pixel layout by channel count; other counts
    // leave both unchanged.
    static void resolveSpecs(unsigned char channels, unsigned& internalFormat, unsigned& format);

    // ---- Buffers, frame buffers and vertex sources -------------------------

    bool queryGeometryUpload() const;
    bool enableGeometryUpload();
    void disableGeometryUpload();
    void lockGeometryUpload() { render_state.geometryUploadLocked = true; }
    void unlockGeometryUpload() { render_state.geometryUploadLocked = false; }
    bool queryGeometryUploadLock() const { return render_state.geometryUploadLocked; }

    // Uploads count floats (indices) into b, making its buffer when it has
    // none; false when buffer objects are unavailable or switched off, or
    // when GL refuses the data (b is emptied then).
    bool vertexBufferObject(CGLVertexBufferObject& b, const float* data, unsigned count);
    unsigned vertexBufferObject(const float* data, unsigned count);
    bool indexBufferObject(CGLIndexBufferObject& b, const unsigned* data, unsigned count);
    unsigned indexBufferObject(const unsigned* data, unsigned count);
    static bool isValid(const CGLVertexBufferObject& b);
    static bool isValid(const CGLIndexBufferObject& b);
    // Size in bytes; 0 without a buffer.
    static unsigned resolveObjectSize(const CGLVertexBufferObject& b);
    static unsigned resolveObjectSize(const CGLIndexBufferObject& b);
    // Copies the buffer: the element count, -1 when capacity (in elements)
    // is too small, 0 when there is nothing to read. Buffer bindings are
    // restored afterwards.
    static int getContent(const CGLVertexBufferObject& b, float* out, unsigned capacity);
    static int getContent(const CGLIndexBufferObject& b, unsigned* out, unsigned capacity);
    void discardObject(CGLVertexBufferObject& b);
    void discardObject(CGLIndexBufferObject& b);

    // Binds interleaved vertices of band floats each, from b when it has a
    // buffer, else from data, laid out as the bound material says. A band
    // below the material's vertex size is logged and thrown at where.
    template <typename T>
    void bindVertices(const T* data, const CGLVertexBufferObject& b, unsigned band,
                      const TCodeLocation& where);
    // Binds b's element buffer, or records data as client-side indices.
    template <typename T> void bindIndices(const T* data, const CGLIndexBufferObject& b);
    // count indices from first as quads with the bound material and sources.
    void renderQuads(unsigned first, unsigned count);
    // Draws the geometry's triangles, quads and lines from client memory
    // without material. Throws "misplaced render-call" while one is bound.
    void render(const CSimpleGeometry& g);
    // Resets every binding: program, buffers, texture units, material.
    void unbindAll();

    // A new frame buffer; every name 0 on failure.
    static CGLFrameBufferObject frameBufferObject(unsigned width, unsigned height,
                                                  VisualEnum::ePBufferType type);
    // Replaces f's frame buffer; true when the new one exists.
    bool frameBufferObject(CGLFrameBufferObject& f, unsigned width, unsigned height,
                           VisualEnum::ePBufferType type);
    // Draws into f with a viewport of its size; false when unusable.
    static bool bindFrameBufferObject(const CGLFrameBufferObject& f);
    // Back to the window's frame buffer; the viewport is the caller's.
    static void unbindFrameBufferObject();
    bool useTexture(const CGLFrameBufferObject& f, bool clamp, bool override);
    static bool isValid(const CGLFrameBufferObject& f);
    // Pixel count.
    static unsigned resolveObjectSize(const CGLFrameBufferObject& f);
    void discardObject(CGLFrameBufferObject& f);

    // ---- Fixed-function lighting -------------------------------------------

    void enableLight(CLight* light) override;
    void disableLight(CLight* light) override;
    void updateLight(CLight* light) override;
    void updateLightPosition(CLight* light) override;
    bool pickLightScene(unsigned int scene) override;
    // Re-sends the active lights: all parameters when all is set or the
    // light changed, else positions that moved or whose matrix changed.
    void updateLighting(bool all);
    void enableLighting();
    void disableLighting();
    // After a model-view load: sends positions now, or marks them stale
    // while lighting is off.
    void onModelviewChange();

    // ---- Occlusion queries and immediate primitives ------------------------

    CGLQueryObject queryObject();
    // Compiles a point (or box) proxy into q, reusing q's names.
    bool queryObject(CGLQueryObject& q, const float* point);
    bool queryObject(CGLQueryObject& q, const float* lower, const float* upper);
    CGLQueryObject queryObject(const float* point);
    CGLQueryObject queryObject(const float* lower, const float* upper);
    // Enters query mode: nothing is written, depth test as asked. False
    // without occlusion queries; a second call while in query mode is
    // ignored.
    bool queryBegin(bool depthTest);
    void queryEnd();
    void castQuery(const CGLQueryObject& q);
    void castPointQuery(const CGLQueryObject& q, const float* point);
    // Samples that passed (waits for the result); 0 without a query.
    static unsigned resolveObjectSize(const CGLQueryObject& q);
    static unsigned getContent(const CGLQueryObject& q);
    static bool isValid(const CGLQueryObject& q);
    void discardObject(CGLQueryObject& q);

    static void segment(const TColorVertex& a, const TColorVertex& b);
    static void segment(const TVertex& a, const TVertex& b);
    static void face(const TTextureVertex& a, const TTextureVertex& b, const TTextureVertex& c,
                     const TTextureVertex& d);
    static void face(const TTextureVertex& a, const TTextureVertex& b, const TTextureVertex& c);
    static void face(const TColorTextureVertex& a, const TColorTextureVertex& b, const TColorTextureVertex& c,
                     const TColorTextureVertex& d);
    static void face(const TColorTextureVertex& a, const TColorTextureVertex& b,
                     const TColorTextureVertex& c);
    static void face(const TNormalTextureVertex& a, const TNormalTextureVertex& b,
                     const TNormalTextureVertex& c, const TNormalTextureVertex& d);
    static void face(const TNormalTextureVertex& a, const TNormalTextureVertex& b,
                     const TNormalTextureVertex& c);
    static void face(const TNormalVertex& a, const TNormalVertex& b, const TNormalVertex& c,
                     const TNormalVertex& d);
    // Disables 2-D texturing first.
    static void face(const TNormalVertex& a, const TNormalVertex& b, const TNormalVertex& c);
    static void face(const TColorVertex& a, const TColorVertex& b, const TColorVertex& c,
                     const TColorVertex& d);
    static void face(const TColorVertex& a, const TColorVertex& b, const TColorVertex& c);
    static void face(const TVertex& a, const TVertex& b, const TVertex& c, const TVertex& d);
    static void face(const TVertex& a, const TVertex& b, const TVertex& c);

    // ---- Material binding and generated programs (material_binding.cpp,
    // material_shaders.cpp) ---------------------------------------------------

    // Applies the material and one texture per layer (textures may be null)
    // to the GL state and records the layout for bindVertices.
    void bindMaterial(const CMaterialConfiguration& material, const CGLTextureObject* textures);
    void bindMaterial(CGS::CMaterialInfo* info, unsigned a, unsigned b, const CGLTextureObject* textures,
                      bool);
    void bindMaterial(const CMaterialObject<COpenGL>& object);
    void enableDot3();
    void disableDot3();
    // Binds the normalisation cube map on unit and prepares the DOT3
    // combiner on the next; unit is advanced by one.
    void bindDot3(unsigned& unit);
    // Fills one 64 x 64 face of the normalisation cube map.
    static void generateNormalCubeSide(CImage& image, float mx, float my, float mz, float sx, float sy,
                                       float sz, float tx, float ty, float tz);
    // Draws count indices from first as mode with the bound material,
    // vertices and indices, through a generated program when a normal map is
    // bound and programs are available.
    void renderExplict(unsigned mode, unsigned first, unsigned count);
    // The GLSL expression sampling the texture bound on unit.
    CString sampleTexture(unsigned unit);

private:
    // Releases t's entry under the lock, deleting the GL texture with its
    // last user (when no context of the texture's share group is current,
    // once one is); t.entry is cleared.
    void releaseEntry(CGLTextureObject& t);
    // Distinct shared textures of every share group.
    static unsigned sharedTextureCount();
    // Shares or makes the texture of 1 to 6 checked images; the caller
    // holds vs_mutex. Sets error_code when reportCode is set.
    bool makeTexture(CGLTextureObject& t, const CImage* const* images, unsigned count,
                     VisualEnum::eTextureMode mode, float anisotropy, bool reportCode);
    // Context set-up after the context is current: entry points, light
    // list, swap interval, initial state.
    void setUpContext(unsigned groups, const TVisualConfig& request);
    void resizeLightList();
};

} // namespace Engine
