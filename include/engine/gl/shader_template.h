#pragma once
// A GLSL program written as four template sources (shared, vertex,
// fragment, geometry), loaded from strings, from separate files or from one
// composition file with "[shared]", "[vertex]", "[fragment]", "[geometry]"
// and "[object]" sections. buildShader() returns the program object for the
// current status, compiled once per distinct status key and then served
// from the cache. The template owns its cached program objects.
//
// A cached program belongs to the share group of the context that built it
// (engine/gl/share_group.h): it is served only while a context of that group
// is current, another group builds its own, and a group's programs are
// forgotten when the group's last context ends. Clearing or destroying the
// template deletes the programs of the current context's group; those of
// other groups are left to their contexts.
//
// Loading never throws: unreadable files and scan errors are written to the
// log and give false. A template whose last load failed builds nothing.
// Building and clearing a filled cache need the thread that owns the
// current GL context; assembly shares static buffers (one thread).

#include "container/array.h"
#include "container/buffer.h"
#include "container/hashtable.h"
#include "engine/gl/block_template.h"
#include "engine/gl/shader_object.h"
#include "engine/gl/template_status.h"
#include "platform/gl_context.h"
#include "string/str_class.h"
#include "string/string_buffer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Engine {

// A uniform set in every program built after it was given.
struct TPredefinedUniform {
    enum Kind { Int = 0, Float = 1 };

    CString name;
    std::uint32_t value = 0; // the int, or the bits of the float
    Kind kind = Int;
};

class CGLShaderTemplate {
public:
    CGLBlockTemplate shared, vertex, geometry, fragment;
    unsigned geometryInputType = 0, geometryOutputType = 0, geometryVerticesOut = 0;

    CGLShaderTemplate();
    CGLShaderTemplate(const CGLShaderTemplate&) = delete;
    CGLShaderTemplate& operator=(const CGLShaderTemplate&) = delete;
    // Destroys the cached programs as clear() does.
    ~CGLShaderTemplate();

    // Clears the template and scans the four sources; the geometry
    // parameters are stored also when scanning fails.
    bool load(const CString& sharedSource, const CString& vertexSource, const CString& fragmentSource,
              const CString& geometrySource, unsigned inputType, unsigned outputType, unsigned verticesOut);
    // An unreadable shared file counts as empty; the others are required.
    bool loadFromFiles(const CString& sharedPath, const CString& vertexPath, const CString& fragmentPath,
                       const CString& geometryPath, unsigned inputType, unsigned outputType,
                       unsigned verticesOut);
    // Without geometry: triangles in, triangle strip out, at most 12 vertices.
    bool loadFromFiles(const CString& sharedPath, const CString& vertexPath, const CString& fragmentPath);
    // Section tags are found anywhere; a later section replaces an earlier
    // one of the same name; "[object]" text and text before the first tag
    // are dropped.
    bool loadComposition(const CString& text, unsigned inputType, unsigned outputType, unsigned verticesOut);
    bool loadFromFile(const CString& path, unsigned inputType, unsigned outputType, unsigned verticesOut);

    // The program for the current status (owned by the template), or null
    // when nothing is loaded or building fails (the reason is in the log;
    // the next call tries again). *built is true only when this call
    // compiled and linked a new program.
    CGLShaderObject* buildShader(bool* built = nullptr);
    // Drops the sources, the cached programs, the status's variables and
    // the predefined uniforms; the log stays. Only programs of the current
    // context's share group are deleted in GL.
    void clear();
    // The four assembled sources under their section tags, in a form
    // loadComposition reads back.
    CString assembleSource();
    // Set in programs built afterwards; a name given twice is set twice.
    void predefineUniformf(const CString& name, float value);
    void predefineUniformi(const CString& name, int value);
    // The log's text; the log is emptied.
    CString report();
    bool loaded() const { return loadedFlag; }
    CGLTemplateStatus& getStatus() { return *status; }

private:
    bool loadedFlag = false;
    CGLTemplateStatus ownStatus;
    CGLTemplateStatus* status;
    CStringBuffer log{1024};
    // The programs of one share group by status key.
    struct TGroupPrograms {
        Platform::GLShareGroup group = 0;
        CGenericHashContainer<CArray<int>, CGLShaderObject, CStdHash> programs;
    };
    // One table per share group that built programs; the end of a group is
    // seen on the thread that ends it, so these are guarded by a lock that
    // all templates share.
    std::vector<std::unique_ptr<TGroupPrograms>> cache;
    CBuffer<TPredefinedUniform> uniforms;

    void applyUniforms(unsigned program);
    TGroupPrograms* groupPrograms(Platform::GLShareGroup group);
    void dropPrograms();
    static void forgetGroup(Platform::GLShareGroup group);
};

} // namespace Engine
