#pragma once
// GLSL program objects built through the shader-object entry points (group
// 0x40 of the extension registry), and located uniforms. Every operation
// needs a current GL context and runs on the thread that owns it.
//
// At most one object is installed (its program current) at a time: installing
// a second one without uninstalling the first, or uninstalling an object
// while another is installed, ends the process through the fatal road.
// Failures of loading, lookup and installation give false, 0 or location -1
// and leave readable text in the object's log, which report() hands out.

#include "platform/gl_context.h"
#include "string/str_class.h"
#include "string/string_buffer.h"

namespace Engine {

class CGLShaderObject;

// One located uniform. A plain value: it does not own its program object.
class CGLShaderVariable {
public:
    CGLShaderObject* object = nullptr;
    int location = -1; // -1: the uniform does not exist
    CString name;

    // Fatal when a setter meets an uninstalled program.
    static bool assert_is_installed;
    // Setters refuse (false) instead of installing an uninstalled program.
    static bool lock_uninstalled;

    CGLShaderVariable() = default;
    CGLShaderVariable(CGLShaderObject* object, int location, const CString& name);

    // Set the uniform; when its program is not installed it is installed for
    // the call and uninstalled afterwards (a null object sets the uniform of
    // whatever program is current). False for location -1, a failed
    // installation or a GL error.
    bool seti(int value);
    bool setf(float value);
    bool set3fv(const float* values);
    bool set4fv(const float* values);
    bool setMatrix3fv(const float* values); // column-major
    bool setMatrix4fv(const float* values); // column-major
};

class CGLShaderObject {
public:
    unsigned program = 0;
    unsigned vertexShader = 0;
    unsigned fragmentShader = 0;
    unsigned geometryShader = 0;
    CStringBuffer log{1024};
    // Set and cleared by this class under its installation lock: the thread
    // that ends the share group of an installation clears it too.
    bool installed = false;

    // The installed object. Written under the installation lock by the
    // thread that installs, uninstalls, loads, clears, adopts or destroys
    // program objects (the rendering thread, where they are used), never by
    // a thread that only ends a share group: when the group an object was
    // installed in ends on another thread, the object is uninstalled there
    // (its installed flag cleared), and this pointer goes null at the next
    // of those calls, except a destroy that deletes no GL objects (the
    // object holds none, or they are left alone at shutdown or under
    // forget_on_destruct): that one does not settle. Until then it may name
    // an object that is gone, so a remembered program is taken out through
    // uninstallIfInstalled.
    static CGLShaderObject* installed_object;
    static bool warn_on_failure;    // failed uniform lookups show a message box
    static bool forget_on_destruct; // destructors leave the GL objects alone

    CGLShaderObject() = default;
    CGLShaderObject(const CGLShaderObject&) = delete;
    CGLShaderObject& operator=(const CGLShaderObject&) = delete;
    // Deletes the GL objects unless the application is shutting down or
    // forget_on_destruct is set.
    virtual ~CGLShaderObject();

    bool loaded() const { return program != 0; }
    // Compiles and links; shared is put in front of every stage as it is (no
    // separator). A geometry stage is built only when its text contains
    // "main". After a failure the object is empty. A program that links but
    // fails validation is kept: validation depends on uniforms (samplers of
    // different types still sharing unit 0) that are set only after loading,
    // so its log is reported and validate() can be asked again later.
    bool load(const CString& shared, const CString& vertex, const CString& fragment, const CString& geometry,
              unsigned inputType, unsigned outputType, unsigned maxVertices);
    bool loadFromFiles(const CString& sharedFile, const CString& vertexFile, const CString& fragmentFile,
                       const CString& geometryFile, unsigned inputType, unsigned outputType,
                       unsigned maxVertices);
    bool loadFromFiles(const CString& sharedFile, const CString& vertexFile, const CString& fragmentFile);
    // One file with "[shared]", "[vertex]", "[fragment]", "[geometry]" and
    // "[object]" sections.
    bool loadFromFile(const CString& file, unsigned inputType, unsigned outputType, unsigned maxVertices);
    bool loadComposition(const CString& text, unsigned inputType, unsigned outputType, unsigned maxVertices);
    bool extractFileContent(const CString& file, CString& text);
    bool validate();
    // The log's text; the log is emptied.
    CString report();
    CGLShaderVariable locate(const char* name);
    // Reads the uniform's value into out, which must hold as many floats as
    // the uniform's type (16 always suffice).
    bool getContent(int location, float* out);

    // False, with the reason in the log, for a program made in another share
    // group than the current context's: its number names another program
    // there.
    bool install();
    void uninstall();
    void deInstall() { uninstall(); }
    // The same for an object that may be null: installing nothing succeeds,
    // uninstalling nothing does nothing.
    static bool install(CGLShaderObject* object);
    static void uninstall(CGLShaderObject* object);
    // Uninstalls object, as uninstall() does, only when it still is the
    // installed object and its installation is not over: compared by
    // address in one step under the installation lock. So object may be
    // null, or gone with a share group that ended on another thread; such an
    // object is never touched.
    static void uninstallIfInstalled(CGLShaderObject* object);

    // Deletes the GL objects and empties the object. Objects made in another
    // share group than the current context's are let go of instead, as
    // abandonGLObjects does: here their numbers name other objects.
    void clear();
    // Takes over other's GL objects, installed state and log; other ends
    // empty. When other was the installed object, this one is now.
    void adoptFrom(CGLShaderObject& other);

    static void enableFailureWarning();
    static void disableFailureWarning();
    static void suppressLocationFailureWarning();
    static void suppressWarnings();

private:
    friend void abandonGLObjects(CGLShaderObject& program);

    unsigned loadShader(const CString& source, unsigned type);
    void appendValidationLog();

    // The share group the GL objects were made in; 0 when there are none.
    Platform::GLShareGroup madeIn_ = 0;
};

// Reads a whole file (binary) into text. When it cannot be opened, appends
// "Unable to read from '<file>'" to log and leaves text unchanged; a short
// read empties text. False on either failure.
bool extractFileContent(const CString& file, CString& text, CStringBuffer& log);

// The source a geometry stage is compiled from: the shared text goes after
// the first line holding a '#' (a version directive), or, without any '#',
// behind a default version and extension prefix.
CString composeGeometrySource(const CString& shared, const CString& geometry);

} // namespace Engine
