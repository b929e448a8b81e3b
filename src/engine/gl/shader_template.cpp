/*
 * Turns four block templates (shared, vertex, fragment, geometry) into GL programs, one per status
 * key and share group. load and its file and composition wrappers clear the template, then scan
 * each source into its block and stop at the first failed scan. buildShader looks up the status
 * key in the current share group's table; on a miss it assembles the blocks, compiles a
 * CGLShaderObject, stores it and applies the predefined uniforms. A process-wide registry lists
 * every live template, and its one lock guards that list and every template's per-group tables, so
 * forgetGroup can drop an ended group's tables from all templates. buildShader returns nothing
 * until a load succeeds, and a load erases any uniforms predefined before it.
 */
#include "engine/gl/shader_template.h"

#include "engine/gl/gl_entry_points.h"
#include "engine/gl/share_group.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>

namespace Engine {

namespace {

// Every live template, so that the end of a share group reaches their
// caches. The lock guards the set and each template's cache. Never
// destroyed: a group may end while the process shuts down.
struct TemplateRegistry {
    // One lock for the whole registry: it is held for any read or change of the template set and
    // of any template's cache.
    std::mutex lock;
    std::unordered_set<CGLShaderTemplate*> templates;
};

TemplateRegistry& registry() {
    // Function-local static, so the first caller creates the registry and every later call gets
    // the same object.
    static TemplateRegistry* live = new TemplateRegistry;
    return *live;
}

// Empties a table whose programs are not the current context's to delete.
void abandonAll(CGenericHashContainer<CArray<int>, CGLShaderObject, CStdHash>& programs) {
    for (unsigned i = 0; i < programs.carriers.length(); ++i) {
        auto& carrier = programs.carriers[i];
        // Empty slots and slots holding a null program are skipped.
        if (carrier.occupied && carrier.value)
            abandonGLObjects(*carrier.value);
    }
    programs.clear();
}

} // namespace

// The template and its four blocks all start out reading the template's own status object.
CGLShaderTemplate::CGLShaderTemplate() : status(&ownStatus) {
    shared.status = vertex.status = geometry.status = fragment.status = &ownStatus;
    // The function-local static means the share-group end handler is registered once per process,
    // by the first template constructed, however many follow.
    static const bool listening =
        (Platform::addGLShareGroupEndHandler(&CGLShaderTemplate::forgetGroup), true);
    (void)listening;
    TemplateRegistry& live = registry();
    std::lock_guard<std::mutex> hold(live.lock);
    // From here forgetGroup can reach this template's cache.
    live.templates.insert(this);
}

CGLShaderTemplate::~CGLShaderTemplate() {
    {
        TemplateRegistry& live = registry();
        std::lock_guard<std::mutex> hold(live.lock);
        // Removed from the set before its tables are dropped, so a group that ends meanwhile no
        // longer reaches this template's cache.
        live.templates.erase(this);
    }
    dropPrograms();
}

// Linear search of this template's per-group tables, returning null when the group has none yet.
// The caller must hold the registry lock, because forgetGroup erases tables under that lock.
CGLShaderTemplate::TGroupPrograms* CGLShaderTemplate::groupPrograms(Platform::GLShareGroup group) {
    for (const std::unique_ptr<TGroupPrograms>& programs : cache)
        if (programs->group == group)
            return programs.get();
    return nullptr;
}

void CGLShaderTemplate::dropPrograms() {
    // The tables are moved out under the lock and destroyed outside it, so no GL object is
    // abandoned or deleted while the registry is held.
    std::vector<std::unique_ptr<TGroupPrograms>> dropped;
    {
        std::lock_guard<std::mutex> hold(registry().lock);
        dropped.swap(cache);
    }
    // The current group's programs are deleted with their objects below.
    const Platform::GLShareGroup current = currentShareGroup();
    // With tables for groups A and B and A current, B's programs are abandoned and A's table is
    // simply destroyed with dropped.
    for (const std::unique_ptr<TGroupPrograms>& programs : dropped)
        if (programs->group != current)
            abandonAll(programs->programs);
}

// The group's programs went with its last context.
void CGLShaderTemplate::forgetGroup(Platform::GLShareGroup group) {
    TemplateRegistry& live = registry();
    std::lock_guard<std::mutex> hold(live.lock);
    // The lock is held across the whole walk, so neither the template set nor any cache changes
    // during it; every table whose group matches is abandoned and erased.
    for (CGLShaderTemplate* shaderTemplate : live.templates) {
        auto& tables = shaderTemplate->cache;
        for (auto it = tables.begin(); it != tables.end();) {
            if ((*it)->group != group) {
                ++it;
                continue;
            }
            abandonAll((*it)->programs);
            it = tables.erase(it);
        }
    }
}

// Clears everything first, including cached programs and predefined uniforms, then scans shared,
// vertex, fragment and geometry in that order, logging a header before each. loadedFlag is set
// true before the loop only so that the first stage runs; each scan's result replaces it, and a
// failure skips the remaining stages.
bool CGLShaderTemplate::load(const CString& sharedSource, const CString& vertexSource,
                             const CString& fragmentSource, const CString& geometrySource, unsigned inputType,
                             unsigned outputType, unsigned verticesOut) {
    clear();
    loadedFlag = true;
    unsigned lineOffset = 0;
    struct Stage {
        const char* header;
        CGLBlockTemplate& block;
        const CString& source;
    } stages[] = {
        {"-------- scanning shared source --------", shared, sharedSource},
        {"-------- scanning vertex shader --------", vertex, vertexSource},
        {"-------- scanning fragment shader --------", fragment, fragmentSource},
        {"-------- scanning geometry shader --------", geometry, geometrySource},
    };
    for (Stage& stage : stages) {
        if (!loadedFlag)
            break;
        log << stage.header << StrStream::nl;
        loadedFlag = stage.block.scan(stage.source, log, lineOffset);
        if (!loadedFlag)
            log << "  failed.\n";
    }
    // The geometry parameters are kept whether or not the scan succeeded; buildShader passes them
    // to every compiled object.
    geometryInputType = inputType;
    geometryOutputType = outputType;
    geometryVerticesOut = verticesOut;
    if (!loadedFlag)
        return false;
    log << "  loading process finished gracefully.\n";
    return true;
}

// The shared file's read result only decides whether a newline follows non-empty shared text, so a
// failed shared read does not stop the load. If any of the other three reads fails, false is
// returned before load runs, and the template keeps its previous contents.
bool CGLShaderTemplate::loadFromFiles(const CString& sharedPath, const CString& vertexPath,
                                      const CString& fragmentPath, const CString& geometryPath,
                                      unsigned inputType, unsigned outputType, unsigned verticesOut) {
    log << "Compiling contents of '" << vertexPath << "', '" << fragmentPath << "', and '" << geometryPath
        << "'...\n";
    CString sharedText, vertexText, fragmentText, geometryText;
    if (extractFileContent(sharedPath, sharedText, log) && sharedText.Length())
        sharedText += "\n";
    if (!extractFileContent(vertexPath, vertexText, log) ||
        !extractFileContent(fragmentPath, fragmentText, log) ||
        !extractFileContent(geometryPath, geometryText, log))
        return false;
    return load(sharedText, vertexText, fragmentText, geometryText, inputType, outputType, verticesOut);
}

bool CGLShaderTemplate::loadFromFiles(const CString& sharedPath, const CString& vertexPath,
                                      const CString& fragmentPath) {
    log << "Compiling contents of '" << vertexPath << "' and '" << fragmentPath << "'...\n";
    CString sharedText, vertexText, fragmentText;
    if (extractFileContent(sharedPath, sharedText, log) && sharedText.Length())
        sharedText += "\n";
    if (!extractFileContent(vertexPath, vertexText, log) ||
        !extractFileContent(fragmentPath, fragmentText, log))
        return false;
    // No geometry source; the geometry parameters are fixed values rather than supplied by the
    // caller.
    return load(sharedText, vertexText, fragmentText, "", 4, 5, 12);
}

// Splits one text at its tags and passes the sections to load. Text before the first tag is
// dropped, a section runs until the next tag of any kind, and a tag that appears twice keeps only
// its last section. For "[shared]A[vertex]B": the first pass finds [shared] at 0 and moves to 8;
// the second finds [vertex] at 9, stores "A" as shared and moves to 17; the third finds no tag and
// stores "B" as vertex.
bool CGLShaderTemplate::loadComposition(const CString& text, unsigned inputType, unsigned outputType,
                                        unsigned verticesOut) {
    enum Section { None = -1, Object, Shared, Fragment, Vertex, Geometry };
    static const char* const tags[] = {"[object]", "[shared]", "[fragment]", "[vertex]", "[geometry]"};
    CString sections[5];
    const std::string all(text.c_str(), text.Length());
    std::size_t position = 0;
    int current = None;
    while (position < all.size()) {
        std::size_t earliest = std::string::npos;
        int found = None;
        // Each pass searches for all five tags from the current position and keeps the earliest; a
        // tag that is not found yields npos, which never beats a real position.
        for (int tag = 0; tag < 5; ++tag) {
            const std::size_t at = all.find(tags[tag], position);
            if (at < earliest) {
                earliest = at;
                found = tag;
            }
        }
        const std::size_t end = found == None ? all.size() : earliest;
        if (current != None)
            sections[current] = CString(all.c_str() + position, unsigned(end - position));
        if (found == None)
            break;
        position = earliest + std::strlen(tags[found]);
        current = found;
    }
    return load(sections[Shared], sections[Vertex], sections[Fragment], sections[Geometry], inputType,
                outputType, verticesOut);
}

// Reads one file and parses it as a tagged composition; a read failure returns false without
// clearing the template.
bool CGLShaderTemplate::loadFromFile(const CString& path, unsigned inputType, unsigned outputType,
                                     unsigned verticesOut) {
    log << "Compiling content of '" << path << "'...\n";
    CString content;
    if (!extractFileContent(path, content, log))
        return false;
    return loadComposition(content, inputType, outputType, verticesOut);
}

// Returns the program for the current status key in the current share group and builds it on a
// miss. *built is true only when this call compiled a new program; a cache hit or a failure leaves
// it false.
CGLShaderObject* CGLShaderTemplate::buildShader(bool* built) {
    if (built)
        *built = false;
    // A failed scan leaves partial trees that must not become a program.
    if (!loadedFlag)
        return nullptr;
    // The key is read before locking; getKey rebuilds it only after a status change.
    CArray<int>& key = status->getKey();
    const Platform::GLShareGroup group = currentShareGroup();
    CGLShaderObject* cached = nullptr;
    {
        std::lock_guard<std::mutex> hold(registry().lock);
        TGroupPrograms* programs = groupPrograms(group);
        if (programs && programs->programs.query(key, cached))
            return cached;
    }

    const CString sharedText = shared.assemble();
    const CString vertexText = vertex.assemble();
    const CString fragmentText = fragment.assemble();
    const CString geometryText = geometry.assemble();
    std::unique_ptr<CGLShaderObject> fresh(new CGLShaderObject);
    // A failed compile puts the compiler's report into this template's log and caches nothing, so
    // the next call with the same key tries again.
    if (!fresh->load(sharedText, vertexText, fragmentText, geometryText, geometryInputType,
                     geometryOutputType, geometryVerticesOut)) {
        log << fresh->report();
        return nullptr;
    }
    if (built)
        *built = true;
    // The cache keeps a separate object that takes over the compiled one through adoptFrom; fresh
    // itself is destroyed on return.
    std::unique_ptr<CGLShaderObject> entry(new CGLShaderObject);
    entry->adoptFrom(*fresh);
    cached = entry.get();
    {
        // The group's table is looked up again under the lock because it may have been created or
        // erased during the compile; a missing table is created here.
        std::lock_guard<std::mutex> hold(registry().lock);
        TGroupPrograms* programs = groupPrograms(group);
        if (!programs) {
            cache.push_back(std::make_unique<TGroupPrograms>());
            programs = cache.back().get();
            programs->group = group;
        }
        // release hands ownership of the entry to the table.
        programs->programs.set(key, entry.release());
    }
    // Uniform values are set once, when a program is built; cache hits skip this step.
    applyUniforms(cached->program);
    return cached;
}

// Sets each predefined uniform on program, then restores the program that was in use before. Does
// nothing when no uniforms are predefined or any of the five needed entry points is not loaded.
void CGLShaderTemplate::applyUniforms(unsigned program) {
    if (!uniforms.count() || !OpenGLExtPointer::glGetHandle || !OpenGLExtPointer::glUseProgramObject ||
        !OpenGLExtPointer::glGetUniformLocation || !OpenGLExtPointer::glUniform1i ||
        !OpenGLExtPointer::glUniform1f)
        return;
    const GLhandleARB previous = OpenGLExtPointer::glGetHandle(GL_PROGRAM_OBJECT_ARB);
    OpenGLExtPointer::glUseProgramObject(program);
    for (unsigned i = 0; i < uniforms.count(); ++i) {
        const TPredefinedUniform& uniform = uniforms[i];
        const GLint location = OpenGLExtPointer::glGetUniformLocation(program, uniform.name.c_str());
        // -1 means the program has no active uniform of that name, and such names are skipped.
        if (location == -1)
            continue;
        if (uniform.kind == TPredefinedUniform::Int)
            OpenGLExtPointer::glUniform1i(location, static_cast<GLint>(uniform.value));
        else {
            // A float is stored as its bit pattern in value; memcpy copies those bytes back into a
            // float.
            float value;
            std::memcpy(&value, &uniform.value, sizeof value);
            OpenGLExtPointer::glUniform1f(location, value);
        }
    }
    OpenGLExtPointer::glUseProgramObject(previous);
}

// Also empties the predefined uniforms and the cached programs. Since load starts here, uniforms
// must be predefined after loading.
void CGLShaderTemplate::clear() {
    ownStatus.clear();
    shared.root.reset();
    vertex.root.reset();
    geometry.root.reset();
    fragment.root.reset();
    dropPrograms();
    loadedFlag = false;
    uniforms.reset();
}

CString CGLShaderTemplate::assembleSource() {
    // One static buffer serves every call and is emptied by reset first; the caller gets the text
    // returned by toString.
    static CStringBuffer out_buffer(1024);
    out_buffer.reset();
    // The order is shared, vertex, geometry, fragment, with a newline after vertex and after
    // geometry but none after shared.
    out_buffer << "[shared]" << shared.assemble() << "[vertex]" << vertex.assemble() << StrStream::nl
               << "[geometry]" << geometry.assemble() << StrStream::nl << "[fragment]" << fragment.assemble();
    return out_buffer.toString();
}

// Appends to the list applied to each newly built program. A name predefined twice is appended
// twice, and the entries are set in order, so the later value is the one that remains.
void CGLShaderTemplate::predefineUniformf(const CString& name, float value) {
    TPredefinedUniform uniform;
    uniform.name = name;
    std::memcpy(&uniform.value, &value, sizeof value);
    uniform.kind = TPredefinedUniform::Float;
    uniforms << uniform;
}

void CGLShaderTemplate::predefineUniformi(const CString& name, int value) {
    TPredefinedUniform uniform;
    uniform.name = name;
    uniform.value = static_cast<std::uint32_t>(value);
    uniform.kind = TPredefinedUniform::Int;
    uniforms << uniform;
}

// Returns the accumulated log and empties it, so each call returns only what was logged since the
// previous call.
CString CGLShaderTemplate::report() {
    const CString text = log.toString();
    log.reset();
    return text;
}

} // namespace Engine
