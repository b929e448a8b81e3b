// GLSL program objects: compiling, linking, installing, uniforms.

#include "engine/gl/shader_object.h"

#include "container/exception.h"
#include "engine/gl/extensions.h"
#include "engine/gl/gl_enhancement.h"
#include "engine/gl/share_group.h"
#include "io/whole_file.h"
#include "platform/gl_context.h"
#include "string/number_format.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

namespace Engine {

// Names the object whose program is in use; it is written only under the installation lock, and
// may still name an object whose installation has been marked over.
CGLShaderObject* CGLShaderObject::installed_object = nullptr;
// When set, locate reports a missing uniform through ErrMessage; when clear, it only writes to the
// object's log.
bool CGLShaderObject::warn_on_failure = true;
// When set, the destructor skips clear, so the program's GL objects are not deleted from here.
bool CGLShaderObject::forget_on_destruct = false;
// When set, setting a uniform on a program that is not installed ends fatally.
bool CGLShaderVariable::assert_is_installed = false;
// When set, setting a uniform on a program that is not installed returns false instead of
// installing it for the call.
bool CGLShaderVariable::lock_uninstalled = false;

namespace {

// The installation besides installed_object. A share group ends on
// whichever thread deletes its last context, and its programs end there
// too, while the rendering thread may read installed_object without a lock.
// So a thread that ends another thread's installation only marks it over,
// and the pointer is let go of at the next install, uninstall or clear, on
// the thread that calls it (the rendering thread, where programs are used).
// The installation lock guards this record, every write of the pointer and
// every object's installed flag.
struct Installation {
    // The share group of the context the installed object was installed in.
    Platform::GLShareGroup group = 0;
    // forgetInstallationLocked compares this thread with the caller's to decide whether to end the
    // installation now or only mark it over.
    std::thread::id thread;
    // The installation is over (its group ended, or its object was let go
    // of on another thread); installed_object still names it.
    bool over = false;
};

// Built on first use: an installation may come before this file's globals.
Installation& installation() {
    static Installation current;
    return current;
}

std::mutex& installationLock() {
    static std::mutex lock;
    return lock;
}

// A one-shot action run at the start of the next uninstall, before the installation lock is taken.
std::function<void()>& uninstallHook() {
    static std::function<void()> hook;
    return hook;
}

// The installation lock, taken to take a program out.
std::unique_lock<std::mutex> lockToUninstall() {
    if (uninstallHook()) {
        // The hook is moved out and cleared before it runs, so it runs once only, even if it
        // uninstalls or registers another hook itself.
        std::function<void()> hook = std::move(uninstallHook());
        uninstallHook() = nullptr;
        hook();
    }
    return std::unique_lock<std::mutex>(installationLock());
}

// Nothing is installed. The caller holds the installation lock.
void endInstallationLocked() {
    CGLShaderObject::installed_object = nullptr;
    // Resets the group, the thread and the over mark together.
    installation() = Installation();
}

// Before the calling thread looks at the installation: lets go of one that
// ended elsewhere. The caller holds the installation lock.
void settleInstallationLocked() {
    if (installation().over)
        endInstallationLocked();
}

// The object is let go of or destroyed, maybe on the thread ending its
// group. The caller holds the installation lock.
void forgetInstallationLocked(CGLShaderObject& object) {
    if (CGLShaderObject::installed_object != &object)
        return;
    object.installed = false;
    if (std::this_thread::get_id() == installation().thread)
        endInstallationLocked();
    else
        installation().over = true;
}

// The end of a share group ends its current program: when that is the
// installed one, nothing is installed any more, and a later install in
// another context is no override.
void forgetInstallationOf(Platform::GLShareGroup group) {
    std::lock_guard<std::mutex> lock(installationLock());
    CGLShaderObject* object = CGLShaderObject::installed_object;
    // Nothing happens when the installation is already over, belongs to another group, or nothing
    // is installed.
    if (installation().over || group != installation().group || !object)
        return;
    object->installed = false;
    installation().over = true;
}

bool installedNow(const CGLShaderObject* object) {
    if (!object)
        return false;
    std::lock_guard<std::mutex> lock(installationLock());
    return object->installed;
}

// Registered at the first installation, before the installation lock is
// taken: that lock never encloses the layer's.
void listenForGroupEnds() {
    // A function-local static is initialised once even under concurrent first calls, so the
    // handler is added exactly once.
    static const bool listening = (Platform::addGLShareGroupEndHandler(&forgetInstallationOf), true);
    (void)listening;
}

CString glProgramTypeName(unsigned type) {
    switch (type) {
    case GL_FRAGMENT_SHADER_ARB:
        return "GL_FRAGMENT_SHADER_ARB";
    case GL_VERTEX_SHADER_ARB:
        return "GL_VERTEX_SHADER_ARB";
    case GL_GEOMETRY_SHADER_EXT:
        return "GL_GEOMETRY_SHADER_EXT";
    default:
        return "Unkown shader type (" + CString(type) + ")";
    }
}

const char* const hyphens = "--------------------------------";

// The source with each line numbered from 1.
void appendNumberedSource(CStringBuffer& log, const CString& source) {
    log << "\noriginal source was:\n" << hyphens;
    const char* text = source.c_str();
    const unsigned length = source.Length();
    unsigned line = 1;
    // The loop ends when start reaches length, so a trailing newline adds no empty numbered line:
    // "a\r\nb\n" gives "(1) a" and "(2) b", and an empty source gives no lines.
    for (unsigned start = 0; start < length; ++line) {
        unsigned end = start;
        while (end < length && text[end] != '\n')
            ++end;
        unsigned shown = end;
        if (shown > start && text[shown - 1] == '\r')
            --shown;
        log << "\n(" << CString(line) << ") " << CString(text + start, shown - start);
        start = end + 1;
    }
    log << "\n" << hyphens << "\n";
}

CString infoLog(GLhandleARB object, GLint length) {
    CString text;
    if (length <= 0)
        return text;
    // The GL length counts the terminating NUL and written does not, so length 12 with written 11
    // leaves 11 characters; a negative count leaves the text empty.
    text.SetLength(static_cast<unsigned>(length));
    GLsizei written = 0;
    OpenGLExtPointer::glGetInfoLog(object, length, &written, text.c_str());
    if (written < 0)
        written = 0;
    text.SetLength(static_cast<unsigned>(written) < text.Length() ? static_cast<unsigned>(written)
                                                                  : text.Length());
    return text;
}

GLhandleARB currentProgram() {
    // When the entry point is not loaded this gives 0, which only equals a program number of 0.
    return OpenGLExtPointer::glGetHandle ? OpenGLExtPointer::glGetHandle(GL_PROGRAM_OBJECT_ARB) : 0;
}

} // namespace

// The shared text goes right after the line holding the first '#', so "#version 120\nvoid
// main(){}" becomes "#version 120\n" + shared + "void main(){}"; if that line has no newline,
// shared is appended at the end. Without any '#', a version and extension header is put in front.
CString composeGeometrySource(const CString& shared, const CString& geometry) {
    const char* text = geometry.c_str();
    const unsigned length = geometry.Length();
    unsigned hash = 0;
    while (hash < length && text[hash] != '#')
        ++hash;
    if (hash == length)
        return "#version 120 \n#extension GL_EXT_geometry_shader4 : enable\t\n" + shared + geometry;
    unsigned lineEnd = hash;
    while (lineEnd < length && text[lineEnd] != '\n')
        ++lineEnd;
    unsigned head = lineEnd < length ? lineEnd + 1 : length;
    return CString(text, head) + shared + CString(text + head, length - head);
}

CGLShaderVariable::CGLShaderVariable(CGLShaderObject* object, int location, const CString& name)
    : object(object), location(location), name(name) {}

namespace {

template <typename Call> bool setUniform(CGLShaderVariable& variable, const char* setter, Call call) {
    // A location of -1 is what locate returns for a uniform it did not find; no GL call is made
    // for it.
    if (variable.location == -1)
        return false;
    CGLShaderObject* object = variable.object;
    const bool wasInstalled = installedNow(object);
    if (!wasInstalled) {
        if (CGLShaderVariable::assert_is_installed)
            fatal(TCodeLocation(__FILE__, setter, __LINE__),
                  "trying to update variable '" + variable.name + "' while shader is NOT installed");
        if (CGLShaderVariable::lock_uninstalled)
            return false;
        // install ends fatally while another object is installed, so this temporary install needs
        // the slot to be free.
        if (!CGLShaderObject::install(object))
            return false;
    }
    // Pending GL errors are cleared so that the result reflects only the uniform call and the
    // uninstall.
    glGetError();
    call(variable.location);
    if (!wasInstalled)
        CGLShaderObject::uninstall(object);
    return glGetError() == GL_NO_ERROR;
}

} // namespace

bool CGLShaderVariable::seti(int value) {
    // The lambdas capture by reference, which holds because setUniform calls them before
    // returning.
    return setUniform(*this, "seti", [&](int at) { OpenGLExtPointer::glUniform1i(at, value); });
}

bool CGLShaderVariable::setf(float value) {
    return setUniform(*this, "setf", [&](int at) { OpenGLExtPointer::glUniform1f(at, value); });
}

bool CGLShaderVariable::set3fv(const float* v) {
    // v must point to at least three floats; set4fv needs four, and the matrix setters need 9 and
    // 16.
    return setUniform(*this, "set3fv", [&](int at) { OpenGLExtPointer::glUniform3f(at, v[0], v[1], v[2]); });
}

bool CGLShaderVariable::set4fv(const float* v) {
    return setUniform(*this, "set4fv",
                      [&](int at) { OpenGLExtPointer::glUniform4f(at, v[0], v[1], v[2], v[3]); });
}

bool CGLShaderVariable::setMatrix3fv(const float* v) {
    // Passing GL_FALSE for transpose means v is read in column-major order.
    return setUniform(*this, "setMatrix3fv",
                      [&](int at) { OpenGLExtPointer::glUniformMatrix3fv(at, 1, GL_FALSE, v); });
}

bool CGLShaderVariable::setMatrix4fv(const float* v) {
    return setUniform(*this, "setMatrix4fv",
                      [&](int at) { OpenGLExtPointer::glUniformMatrix4fv(at, 1, GL_FALSE, v); });
}

CGLShaderObject::~CGLShaderObject() {
    // An object let go of has nothing to delete, and may end on the thread
    // that ended its group, which leaves the installation to the renderer.
    const bool holding = program || vertexShader || fragmentShader || geometryShader;
    // An object that was let go of has all handles zero and skips clear; at application shutdown
    // nothing is deleted either.
    if (holding && !application_shutting_down && !forget_on_destruct)
        clear();
    std::lock_guard<std::mutex> lock(installationLock());
    // This runs even when clear was skipped, so installed_object never keeps naming a destroyed
    // object that is installed on this thread.
    forgetInstallationLocked(*this);
}

unsigned CGLShaderObject::loadShader(const CString& source, unsigned type) {
    if (!OpenGLExtPointer::glCreateShaderObject) {
        log << "extension not loaded!\n";
        return 0;
    }
    // Errors left over from earlier calls are cleared so that the check after compiling sees only
    // this shader's.
    glGetError();
    GLhandleARB shader = OpenGLExtPointer::glCreateShaderObject(type);
    const GLcharARB* text = source.c_str();
    OpenGLExtPointer::glShaderSource(shader, 1, &text, nullptr);
    OpenGLExtPointer::glCompileShader(shader);
    GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        log << "error while compiling shader(" << glProgramTypeName(type) << "): \"" << glGetErrorName(error)
            << "\"\n";
        OpenGLExtPointer::glDeleteObject(shader);
        return 0;
    }
    GLint status = 0;
    GLint length = 0;
    OpenGLExtPointer::glGetObjectParameteriv(shader, GL_OBJECT_COMPILE_STATUS_ARB, &status);
    OpenGLExtPointer::glGetObjectParameteriv(shader, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
    // The log length includes the terminating NUL, so 1 means an empty log.
    if (length > 1)
        log << "\n-- shader(" << glProgramTypeName(type) << ") construction --\n" << infoLog(shader, length);
    if (!status) {
        log << "internal error: shader did not compile\n";
        OpenGLExtPointer::glDeleteObject(shader);
        shader = 0;
    }
    // The numbered source is appended whenever a log exists, including compiler warnings on a
    // successful compile.
    if (length > 1)
        appendNumberedSource(log, source);
    return shader;
}

void CGLShaderObject::appendValidationLog() {
    GLint length = 0;
    OpenGLExtPointer::glGetObjectParameteriv(program, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
    if (length > 0)
        log << "\n-- program validation --\n" << infoLog(program, length) << "\n";
}

bool CGLShaderObject::load(const CString& shared, const CString& vertex, const CString& fragment,
                           const CString& geometry, unsigned inputType, unsigned outputType,
                           unsigned maxVertices) {
    // Everything held is deleted first, so each failure path below leaves the object empty.
    clear();
    // install and clear compare this share group with the current one.
    madeIn_ = currentShareGroup();
    glGetError();
    // shared goes in front of the vertex and fragment texts; the geometry text gets it after its
    // directive line instead.
    vertexShader = loadShader(shared + vertex, GL_VERTEX_SHADER_ARB);
    fragmentShader = loadShader(shared + fragment, GL_FRAGMENT_SHADER_ARB);
    if (geometry.Pos("main") != 0) {
        geometryShader = loadShader(composeGeometrySource(shared, geometry), GL_GEOMETRY_SHADER_EXT);
        // A failed geometry compile rejects the whole load, even when vertex and fragment
        // compiled.
        if (!geometryShader) {
            log << "(geometry shader not set)\n";
            clear();
            return false;
        }
        // The EXT-suffixed entry point is loaded on first need.
        if (!OpenGLExtPointer::glProgramParameteri)
            CExtension::readSilent(OpenGLExtPointer::glProgramParameteri,
                                   CString("glProgramParameteri") + "EXT");
        if (!OpenGLExtPointer::glProgramParameteri) {
            log << "(glProgramParameteri not available)\n";
            clear();
            return false;
        }
    }
    if (!vertexShader || !fragmentShader) {
        log << "(shader-fragment(s) not set)\n";
        clear();
        return false;
    }
    program = OpenGLExtPointer::glCreateProgramObject();
    OpenGLExtPointer::glAttachObject(program, vertexShader);
    OpenGLExtPointer::glAttachObject(program, fragmentShader);
    if (geometryShader) {
        OpenGLExtPointer::glAttachObject(program, geometryShader);
        // These parameters take effect at the next link, so they are set before glLinkProgram.
        OpenGLExtPointer::glProgramParameteri(program, GL_GEOMETRY_INPUT_TYPE_EXT,
                                              static_cast<GLint>(inputType));
        OpenGLExtPointer::glProgramParameteri(program, GL_GEOMETRY_OUTPUT_TYPE_EXT,
                                              static_cast<GLint>(outputType));
        OpenGLExtPointer::glProgramParameteri(program, GL_GEOMETRY_VERTICES_OUT_EXT,
                                              static_cast<GLint>(maxVertices));
    }
    OpenGLExtPointer::glLinkProgram(program);
    GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        log << "error while linking program: \"" << glGetErrorName(error) << "\"\n";
        clear();
        return false;
    }
    GLint status = 0;
    GLint length = 0;
    OpenGLExtPointer::glGetObjectParameteriv(program, GL_OBJECT_LINK_STATUS_ARB, &status);
    OpenGLExtPointer::glGetObjectParameteriv(program, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
    if (length > 0)
        log << "\n-- program construction --\n" << infoLog(program, length) << "\n";
    if (!status) {
        log << "program link failed\n";
        clear();
        return false;
    }
    OpenGLExtPointer::glValidateProgram(program);
    appendValidationLog();
    GLint valid = 0;
    OpenGLExtPointer::glGetObjectParameteriv(program, GL_OBJECT_VALIDATE_STATUS_ARB, &valid);
    // A program that fails validation is still kept and load returns true; validate() can check it
    // again later.
    if (!valid)
        log << "validation failed (kept; validate again once the uniforms are set)\n";
    return true;
}

bool CGLShaderObject::validate() {
    log << "validating program...\n";
    if (!program) {
        log << "no program present\n";
        return false;
    }
    glGetError();
    OpenGLExtPointer::glValidateProgram(program);
    GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        log << "GL: " << glGetErrorName(error);
        return false;
    }
    appendValidationLog();
    GLint valid = 0;
    OpenGLExtPointer::glGetObjectParameteriv(program, GL_OBJECT_VALIDATE_STATUS_ARB, &valid);
    if (!valid)
        log << "validation failed\n";
    return valid != 0;
}

bool extractFileContent(const CString& file, CString& text, CStringBuffer& log) {
    std::vector<unsigned char> bytes;
    // A source that does not fit the text is a failed read.
    const WholeFile::Result read = WholeFile::read(file.c_str(), bytes, 0xFFFFFFFEul);
    if (read == WholeFile::Result::CannotOpen) {
        log << "Unable to read from '" << file << "'\n";
        return false;
    }
    // For any other read failure the text is emptied without a log line.
    if (read != WholeFile::Result::Ok) {
        text = "";
        return false;
    }
    text.SetLength(static_cast<unsigned>(bytes.size()));
    if (!bytes.empty())
        std::memcpy(text.c_str(), bytes.data(), bytes.size());
    return true;
}

bool CGLShaderObject::extractFileContent(const CString& file, CString& text) {
    return Engine::extractFileContent(file, text, log);
}

bool CGLShaderObject::loadFromFiles(const CString& sharedFile, const CString& vertexFile,
                                    const CString& fragmentFile, const CString& geometryFile,
                                    unsigned inputType, unsigned outputType, unsigned maxVertices) {
    log << "Compiling contents of '" << vertexFile << "', '" << fragmentFile << "', and '" << geometryFile
        << "'...\n";
    CString shared, vertex, fragment, geometry;
    // The shared file may be missing; a newline is added so its last line does not run into the
    // first line of the next source.
    if (extractFileContent(sharedFile, shared) && shared.Length())
        shared += "\n";
    // The reads stop at the first failure, so later files are not read.
    if (!extractFileContent(vertexFile, vertex) || !extractFileContent(fragmentFile, fragment) ||
        !extractFileContent(geometryFile, geometry))
        return false;
    return load(shared, vertex, fragment, geometry, inputType, outputType, maxVertices);
}

bool CGLShaderObject::loadFromFiles(const CString& sharedFile, const CString& vertexFile,
                                    const CString& fragmentFile) {
    log << "Compiling contents of '" << vertexFile << "' and '" << fragmentFile << "'...\n";
    CString shared, vertex, fragment;
    if (extractFileContent(sharedFile, shared) && shared.Length())
        shared += "\n";
    if (!extractFileContent(vertexFile, vertex) || !extractFileContent(fragmentFile, fragment))
        return false;
    return load(shared, vertex, fragment, "", GL_TRIANGLES, GL_TRIANGLE_STRIP, 12);
}

bool CGLShaderObject::loadFromFile(const CString& file, unsigned inputType, unsigned outputType,
                                   unsigned maxVertices) {
    log << "Compiling content of '" << file << "'...\n";
    CString text;
    if (!extractFileContent(file, text))
        return false;
    return loadComposition(text, inputType, outputType, maxVertices);
}

bool CGLShaderObject::loadComposition(const CString& text, unsigned inputType, unsigned outputType,
                                      unsigned maxVertices) {
    // A file holds sections opened by these markers; text before the first marker and text under
    // [object] are dropped.
    static const char* const markers[] = {"[object]", "[shared]", "[fragment]", "[vertex]", "[geometry]"};
    CString sections[5]; // indexed like markers; [object] is dropped
    int current = -1;
    const char* rest = text.c_str();
    const char* end = rest + text.Length();
    while (rest < end) {
        const char* found = nullptr;
        int which = -1;
        for (int m = 0; m < 5; ++m) {
            // strstr stops at a NUL, so text after an embedded NUL is not searched.
            const char* at = std::strstr(rest, markers[m]);
            if (at && (!found || at < found)) {
                found = at;
                which = m;
            }
        }
        const char* stop = found ? found : end;
        // Tracing "[vertex]A[fragment]B": the first pass stores nothing and sets current to 3; the
        // second stores "A" as vertex and sets current to 2; the third finds no marker and stores
        // "B" as fragment. A repeated marker replaces the earlier section.
        if (current > 0)
            sections[current] = CString(rest, static_cast<unsigned>(stop - rest));
        if (!found)
            break;
        rest = found + std::strlen(markers[which]);
        current = which;
    }
    if (rest == end && current > 0)
        sections[current] = ""; // a marker at the very end opens an empty section
    // The indices follow the markers: 1 shared, 3 vertex, 2 fragment, 4 geometry.
    return load(sections[1], sections[3], sections[2], sections[4], inputType, outputType, maxVertices);
}

CString CGLShaderObject::report() {
    // Each report hands over what was logged since the previous one and empties the log.
    CString text = log.toString();
    log.reset();
    return text;
}

CGLShaderVariable CGLShaderObject::locate(const char* name) {
    if (!program) {
        log << "Program not created"
            << "\n";
        if (warn_on_failure)
            ErrMessage("unable to locate uniform variable '" + CString(name) + "' - no object present.");
        // A default variable is returned; its location is presumably -1, which would make its
        // setters return false, but the default constructor is not shown.
        return CGLShaderVariable();
    }
    int location = OpenGLExtPointer::glGetUniformLocation(program, name);
    if (location == -1) {
        if (warn_on_failure)
            ErrMessage("unable to locate uniform variable '" + CString(name) + "'");
        else
            log << "\n"
                << "Unable to locate uniform variable '" << name << "'"
                << "\n";
    }
    // A missing uniform still yields a variable, with location -1, so its setters return false and
    // make no GL call.
    return CGLShaderVariable(this, location, name);
}

bool CGLShaderObject::getContent(int location, float* out) {
    if (!program) {
        log << "Program not created\n";
        return false;
    }
    if (location == -1) {
        log << "The requested variable does not exist\n";
        return false;
    }
    // out must have room for every component of the uniform at that location.
    OpenGLExtPointer::glGetUniformfv(program, location, out);
    return true;
}

bool CGLShaderObject::install(CGLShaderObject* object) {
    // A null object counts as a successful install, and uninstalling it does nothing.
    return object ? object->install() : true;
}

void CGLShaderObject::uninstall(CGLShaderObject* object) {
    if (object)
        object->uninstall();
}

bool CGLShaderObject::install() {
    if (!program)
        return false;
    glGetError();
    // The group-end handler is added before the lock is taken, so the two locks are never nested
    // this way round.
    listenForGroupEnds();
    std::unique_lock<std::mutex> lock(installationLock());
    // An installation that ended in another thread is let go of first, so it does not count as an
    // override.
    settleInstallationLocked();
    // Any installed object is fatal here, including this one when it is installed twice without an
    // uninstall; the lock is released before fatal.
    if (CGLShaderObject* other = installed_object) {
        lock.unlock();
        fatal(TCodeLocation(__FILE__, "install", __LINE__),
              "overriding previously installed shader object 0x" + PointerToHex(other));
    }
    // Another group's program of this number would be bound and written.
    const Platform::GLShareGroup group = currentShareGroup();
    // Program numbers belong to one share group, so a program made in another group is refused
    // without touching GL.
    if (madeIn_ && madeIn_ != group) {
        installed = false;
        lock.unlock();
        log.reset();
        log << "Shader installation of object #" << CString(program) << " failed"
            << "\n"
            << "made in another share group than the current context's"
            << "\n";
        return false;
    }
    OpenGLExtPointer::glUseProgramObject(program);
    GLenum error = glGetError();
    installed = error == GL_NO_ERROR;
    if (installed) {
        installed_object = this;
        installation().group = group;
        installation().thread = std::this_thread::get_id();
        return true;
    }
    lock.unlock();
    log.reset();
    log << "Shader installation of object #" << CString(program) << " failed"
        << "\n"
        << glGetErrorName(error) << "\n";
    // GL may have bound the program despite the error, so it is unbound to match installed_object
    // staying null.
    if (currentProgram() == program) {
        log << "OpenGL reports error but shader is installed. Uninstalling shader and returning false."
            << "\n";
        OpenGLExtPointer::glUseProgramObject(0);
    }
    return false;
}

namespace {

// The checks and the taking out of uninstall(); the caller holds the lock,
// which a fatal end releases first.
void uninstallLocked(CGLShaderObject& object, std::unique_lock<std::mutex>& lock) {
    // This is fatal when another object is installed, or when this object's flag is set without it
    // being the one recorded.
    if (CGLShaderObject::installed_object != &object &&
        (object.installed || CGLShaderObject::installed_object)) {
        lock.unlock();
        fatal(TCodeLocation(__FILE__, "uninstall", __LINE__),
              "Uninstalling but installed pointer is not this");
    }
    // GL's current program must also be this object's; when nothing is installed and the object
    // has no program, both read 0 and the check passes.
    if (currentProgram() != object.program) {
        lock.unlock();
        fatal(TCodeLocation(__FILE__, "uninstall", __LINE__),
              "UnInstalling but installed handle is not mine");
    }
    if (CGLShaderObject::installed_object == &object)
        endInstallationLocked();
    object.installed = false;
    // The GL call is skipped when the entry point is not loaded.
    if (OpenGLExtPointer::glUseProgramObject)
        OpenGLExtPointer::glUseProgramObject(0);
}

} // namespace

void CGLShaderObject::uninstall() {
    std::unique_lock<std::mutex> lock = lockToUninstall();
    settleInstallationLocked();
    uninstallLocked(*this, lock);
}

void CGLShaderObject::uninstallIfInstalled(CGLShaderObject* object) {
    std::unique_lock<std::mutex> lock = lockToUninstall();
    // An installation that ended elsewhere is let go of first: its object
    // may be freed already, and only its address is compared.
    settleInstallationLocked();
    // Only the address is compared, so a freed object is never dereferenced unless it is still the
    // installed one.
    if (object && installed_object == object)
        uninstallLocked(*object, lock);
}

void CGLShaderObject::clear() {
    {
        std::lock_guard<std::mutex> lock(installationLock());
        // The lock is released again before the GL work below, since uninstall takes it itself.
        settleInstallationLocked();
    }
    // Deleting by number in another group would delete that group's
    // objects; these end with their own group.
    if (madeIn_ && madeIn_ != currentShareGroup()) {
        abandonGLObjects(*this);
        return;
    }
    // Only a program that GL reports as current is uninstalled, which runs the checks in
    // uninstallLocked.
    if (program && currentProgram() == program)
        uninstall();
    if (OpenGLExtPointer::glDeleteObject) {
        for (unsigned handle : {vertexShader, fragmentShader, geometryShader, program})
            if (handle)
                OpenGLExtPointer::glDeleteObject(handle);
    }
    // Zeroing all handles makes the destructor and a later clear do nothing.
    vertexShader = fragmentShader = geometryShader = program = 0;
    madeIn_ = 0;
    std::lock_guard<std::mutex> lock(installationLock());
    // The installed flag is written under the lock, as installedNow reads it there.
    installed = false;
}

void CGLShaderObject::adoptFrom(CGLShaderObject& other) {
    if (&other == this)
        return;
    // This object's own GL objects are freed before they are overwritten.
    clear();
    std::lock_guard<std::mutex> lock(installationLock());
    program = other.program;
    vertexShader = other.vertexShader;
    fragmentShader = other.fragmentShader;
    geometryShader = other.geometryShader;
    madeIn_ = other.madeIn_;
    other.madeIn_ = 0;
    installed = other.installed;
    log.adoptFrom(other.log);
    // An installation of other moves with its program, so installed_object stays valid after other
    // is emptied.
    if (installed_object == &other)
        installed_object = this;
    // other keeps no handles and no group, so its destructor deletes nothing.
    other.program = other.vertexShader = other.fragmentShader = other.geometryShader = 0;
    other.installed = false;
}

// Here rather than with the other share-group helpers: it changes the
// installation, which only this file touches.
void abandonGLObjects(CGLShaderObject& program) {
    // All under the lock: a thread taking the program out reads its number
    // there, and sees it whole or already let go of.
    std::lock_guard<std::mutex> lock(installationLock());
    // The handles are dropped without any GL call; forgetInstallationLocked then ends the
    // installation on its own thread or marks it over on another.
    program.program = program.vertexShader = program.fragmentShader = program.geometryShader = 0;
    program.madeIn_ = 0;
    program.installed = false;
    forgetInstallationLocked(program);
}

void runBeforeNextUninstall(std::function<void()> hook) {
    // Only one hook is kept, so a second call before an uninstall replaces the first.
    uninstallHook() = std::move(hook);
}

void CGLShaderObject::enableFailureWarning() {
    warn_on_failure = true;
}
void CGLShaderObject::disableFailureWarning() {
    warn_on_failure = false;
}
void CGLShaderObject::suppressLocationFailureWarning() {
    // This has the same effect as disableFailureWarning, and suppressWarnings below does too.
    warn_on_failure = false;
}
void CGLShaderObject::suppressWarnings() {
    warn_on_failure = false;
}

} // namespace Engine
