// Renderer state shared by every renderer, adopting a context, the initial
// GL state and the per-frame operations.

#include "engine/renderer/opengl.h"

#include "string/number_format.h"

#include <GL/gl.h>

namespace Engine {

// Buffer settings used when no other configuration is requested; the meaning of each field comes
// from TVisualConfig.
TVisualConfig default_buffer_config = {24, 16, 0, 0, 4, 0, 0, 0};
// Passed to the texture table's discard each time an entry is released, so together with the table
// it decides whether unused shared textures are erased.
bool erase_unused_textures = true;

// Built in this order and destroyed in reverse: the table's textures and the
// cached programs may still write to the log while they go.
CLog COpenGL::log_file("opengl.log", true);
CModularDataTable<unsigned int> COpenGL::texture_table;
CHashContainer<CGLShader> COpenGL::shader_cache;
int COpenGL::error_code = COpenGL::ERR_NO_ERROR;
COpenGL* COpenGL::global_instance = nullptr;

namespace {
// Handle cached for the process: filled on first use by getInstance, or replaced by setInstance.
Platform::ModuleHandle module_handle = nullptr;
} // namespace

// The arguments keep the field order of Rect, so rect(0, 600, 800, 0) is a region 800 wide whose
// top edge is at 600.
Platform::Rect rect(int left, int top, int right, int bottom) {
    return Platform::Rect{left, top, right, bottom};
}

COpenGL::COpenGL() = default;
COpenGL::~COpenGL() = default;

// Takes over the device and context current on the calling thread instead of making new ones; both
// can come back null when nothing is current.
void COpenGL::adoptCurrentContext() {
    device_context = Platform::currentGLDevice();
    gl_context = Platform::currentGLContext();
    // The extension registry is the process's: a thread without a context
    // has nothing to read into it and leaves it to the contexts that exist.
    if (gl_context)
        gl_extensions.initialize(device_context);
}

void COpenGL::resizeLightList() {
    CArray<CLight*>& lights = render_state.setup.lights;
    // A negative or zero light maximum gives a limit of 0, which leaves no slot for enableLight to
    // fill.
    unsigned limit = gl_extensions.maxLights > 0 ? static_cast<unsigned>(gl_extensions.maxLights) : 0;
    // When the slot count already matches, the active lights and their indices are left untouched.
    if (lights.length() == limit)
        return;
    // Lights beyond the new limit cannot stay active.
    for (unsigned i = limit; i < render_state.setup.lightCount && i < lights.length(); ++i)
        if (lights[i])
            setIndexOf(lights[i], static_cast<unsigned>(-1));
    // After the resize every slot is emptied and the active count set to 0, so lights must be
    // enabled again to get a slot.
    lights.resize(limit);
    for (unsigned i = 0; i < limit; ++i)
        lights[i] = nullptr;
    render_state.setup.lightCount = 0;
}

void COpenGL::initDefaultExtensions() {
    gl_extensions.init(0x64D5);
    render_state.dot3Available = gl_extensions.available("GL_ARB_texture_env_dot3");
    resizeLightList();
}

void COpenGL::setUpContext(unsigned groups, const TVisualConfig& request) {
    // The extension registry must be read first: init(groups), the dot3 query and resizeLightList
    // all read it, and initGL runs last on the configured context.
    gl_extensions.initialize(device_context);
    gl_extensions.init(groups);
    render_state.dot3Available = gl_extensions.available("GL_ARB_texture_env_dot3");
    resizeLightList();
    // The swap interval is set only when its entry point was loaded; otherwise the requested value
    // is ignored.
    if (OpenGLExtPointer::wglSwapInterval)
        OpenGLExtPointer::wglSwapInterval(request.swapInterval);
    initGL();
}

void COpenGL::initGL() {
    glEnable(GL_BLEND);
    // LEQUAL lets a later pass draw over pixels at exactly the same depth; depth testing itself
    // stays off until setDepthTest turns it on.
    glDepthFunc(GL_LEQUAL);
    setDefaultBlendFunc();
    glShadeModel(GL_SMOOTH);
    glClearStencil(0);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glMatrixMode(GL_MODELVIEW);
    // Image rows are packed without gaps: odd widths and three-channel rows
    // must neither skew nor overrun.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Read-backs into client memory use the same 1-byte row alignment.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
}

bool COpenGL::linkCallingThread() {
    return Platform::makeGLCurrent(device_context, gl_context);
}

Platform::GLContext COpenGL::linkContextClone() {
    // Sharing can only be asked for when a context is made.
    Platform::GLContext clone = Platform::createGLContext(device_context, gl_context);
    if (!clone)
        fatal(TCodeLocation("renderer/opengl", "linkContextClone", __LINE__),
              "Failed to create render context clone");
    if (!Platform::makeGLCurrent(device_context, clone))
        fatal(TCodeLocation("renderer/opengl", "linkContextClone", __LINE__),
              "[wglMakeCurrent(device_context,result)] evaluates to false");
    return clone;
}

void COpenGL::destroyContext() {
    if (!gl_context && !device_context)
        return;
    if (gl_context) {
        // glFinish acts on the current context, so it runs only when this context is that one.
        if (Platform::currentGLContext() == gl_context)
            glFinish();
        Platform::makeGLCurrent(device_context, nullptr);
        Platform::deleteGLContext(gl_context);
    }
    // The device is destroyed only while window is set; a device adopted with no window is left
    // alone.
    if (device_context && window)
        Platform::destroyGLDevice(device_context);
    gl_context = nullptr;
    device_context = nullptr;
    window = nullptr;
}

void COpenGL::nextFrame() {
    if (!gl_context || !device_context)
        return;
    // Drawing is finished before the swap presents the back buffer.
    glFinish();
    Platform::swapGLBuffers(device_context);
    // Clearing after the swap readies the new back buffer for the next frame; the stencil buffer
    // is not cleared here.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void COpenGL::nextFrameNoClr() {
    if (!gl_context || !device_context)
        return;
    glFinish();
    Platform::swapGLBuffers(device_context);
}

void COpenGL::setRegion(const Platform::Rect& r) {
    // The y axis of Rect grows upwards: rect(0, 600, 800, 0) gives glViewport(0, 0, 800, 600).
    glViewport(r.left, r.bottom, r.right - r.left, r.top - r.bottom);
}

void COpenGL::exitSubSystem() {
    // Pops the stack of the current matrix mode; it needs a matching earlier push, or GL reports a
    // stack underflow.
    glPopMatrix();
}

void COpenGL::setDepthTest(VisualEnum::eDepthTest mode) {
    switch (mode) {
    case VisualEnum::DepthTestOff:
        glDisable(GL_DEPTH_TEST);
        break;
    case VisualEnum::DepthTestLessEqual:
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        break;
    case VisualEnum::DepthTestGreater:
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_GREATER);
        break;
    // Unknown modes leave the depth state unchanged.
    default:
        break;
    }
}

void COpenGL::setDefaultBlendFunc() {
    // With separate factors, destination alpha accumulates: 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 =
    // 0.75, where the fallback blends alpha like colour, giving 0.25 + 0.25 = 0.5.
    if (OpenGLExtPointer::glBlendFuncSeparate)
        OpenGLExtPointer::glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                              GL_ONE_MINUS_SRC_ALPHA);
    else
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void COpenGL::setFlareBlendFunc() {
    // Additive blending: the source, scaled by its alpha, is added to what is already there, so
    // overlapping flares brighten.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
}

const char* COpenGL::getErrorStr(int code) {
    switch (code) {
    case ERR_NO_ERROR:
        return "ERR_NO_ERROR";
    case ERR_RETRY:
        return "ERR_RETRY";
    case ERR_TABLE_ENTRY:
        return "ERR_TABLE_ENTRY";
    case ERR_GENERAL_FAULT:
        return "ERR_GENERAL_FAULT";
    case ERR_CONFIG_UNSUPPORTED:
        return "ERR_CONFIG_UNSUPPORTED";
    case ERR_CONFIG_REJECTED:
        return "ERR_CONFIG_REJECTED";
    case ERR_PFD_SET_FAILED:
        return "ERR_PFD_SET_FAILED";
    case ERR_CONTEXT_CREATION_FAILED:
        return "ERR_CONTEXT_CREATION_FAILED";
    case ERR_CONTEXT_BINDING_FAILED:
        return "ERR_CONTEXT_BINDING_FAILED";
    case ERR_BAD_IMAGE:
        return "ERR_BAD_IMAGE";
    default:
        return "undefined gl-error";
    }
}

const char* COpenGL::getErrorStr() {
    return getErrorStr(error_code);
}

CString COpenGL::status() {
    // Counts shared entries in the tables of all share groups; captured textures stay outside the
    // tables and are not counted.
    return IntToStr(static_cast<int>(sharedTextureCount())) + " textures loaded";
}

CString COpenGL::renderState() {
    return gl_extensions.renderState();
}

Platform::ModuleHandle COpenGL::getInstance() {
    // Looked up on first use and cached; once setInstance has stored a non-null handle, that
    // handle is returned instead.
    if (!module_handle)
        module_handle = Platform::programModule();
    return module_handle;
}

void COpenGL::setInstance(Platform::ModuleHandle instance) {
    module_handle = instance;
}

} // namespace Engine
