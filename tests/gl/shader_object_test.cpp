// GLSL program objects: building, logs, installation discipline, uniforms.

#include "engine/gl/extensions.h"
#include "engine/gl/shader_object.h"
#include "engine/gl/share_group.h"
#include "platform/message_box.h"
#include "support/gl_context.h"
#include "support/test_folder.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

using namespace Engine;

namespace {

// Vertex stage that passes positions through the fixed-function transform.
const char* const vertexText = "void main() { gl_Position = ftransform(); }\n";
// Calls scale(), which only the shared text defines, so this stage builds only when the shared
// text is joined to it.
const char* const fragmentText = "uniform vec4 tint;\nvoid main() { gl_FragColor = tint * scale(); }\n";
const char* const sharedText = "vec4 scale() { return vec4(1.0); }\n";

// True when part occurs anywhere in text.
bool contains(const CString& text, const char* part) {
    return std::string(text.c_str()).find(part) != std::string::npos;
}

class ShaderObjectTest : public GLContextTest {
protected:
    // Warnings are turned back on and captured messages cleared, so each test counts only the
    // message boxes it causes.
    void SetUp() override {
        GLContextTest::SetUp();
        if (HasFatalFailure())
            return;
        gl_extensions.initialize(device);
        ASSERT_TRUE(gl_extensions.init(0x64D5));
        CGLShaderObject::enableFailureWarning();
        Platform::clearCapturedMessages();
    }
    // Every test must end with no object registered as installed, whatever path it takes.
    void TearDown() override { EXPECT_EQ(CGLShaderObject::installed_object, nullptr); }

    // The program object currently in use, 0 when none.
    static GLhandleARB currentProgram() { return OpenGLExtPointer::glGetHandle(GL_PROGRAM_OBJECT_ARB); }
};

} // namespace

TEST(GeometrySource, SharedTextGoesAfterTheFirstDirectiveLine) {
    // The shared text goes right after the first directive line: after "#version 150\n" in the
    // first and fourth cases, even behind a comment line. With no directive, a default version and
    // geometry-extension header is put in front. In the third case the directive is the last line
    // with no newline, so the text is glued onto it.
    struct Case {
        const char* geometry;
        const char* expected;
    } cases[] = {
        {"#version 150\nvoid main(){}", "#version 150\nS;void main(){}"},
        {"void main(){}", "#version 120 \n#extension GL_EXT_geometry_shader4 : enable\t\nS;void main(){}"},
        {"void main(){}\n#define X", "void main(){}\n#define XS;"},
        {"// a\n#version 150\nmain", "// a\n#version 150\nS;main"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(composeGeometrySource("S;", c.geometry).c_str(), c.expected) << c.geometry;
}

TEST_F(ShaderObjectTest, BuildsAProgramAndSetsItsUniformsWhileInstalledOnlyForTheCall) {
    CGLShaderObject object;
    // An empty geometry source means no geometry shader is built, as the zero name below shows.
    ASSERT_TRUE(object.load(sharedText, vertexText, fragmentText, "", GL_TRIANGLES, GL_TRIANGLE_STRIP, 12))
        << object.report().c_str();
    EXPECT_TRUE(object.loaded());
    EXPECT_NE(object.vertexShader, 0u);
    EXPECT_EQ(object.geometryShader, 0u);

    CGLShaderVariable tint = object.locate("tint");
    ASSERT_NE(tint.location, -1);
    const float value[4] = {0.25f, 0.5f, 0.75f, 1.f};
    // A uniform set while the object is not installed succeeds, yet afterwards no program is
    // current and the object is not marked installed: the setter installs only for its own call.
    EXPECT_TRUE(tint.set4fv(value));
    EXPECT_EQ(currentProgram(), 0u);
    EXPECT_FALSE(object.installed);
    float read[16] = {};
    // getContent reads the uniform back into up to 16 floats; component 2 of the vec4 is 0.75.
    ASSERT_TRUE(object.getContent(tint.location, read));
    EXPECT_EQ(read[2], 0.75f);

    // A missing uniform: no GL call, false; lookup warns by message box.
    CGLShaderVariable missing = object.locate("absent");
    EXPECT_EQ(missing.location, -1);
    EXPECT_FALSE(missing.setf(1.f));
    auto messages = Platform::capturedMessages();
    // Only the lookup produced a message box; the setter on location -1 made no GL call.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "unable to locate uniform variable 'absent'");
    CGLShaderObject::suppressWarnings();
    // Reading the report empties it, so the check below sees only the new lookup's entry.
    object.report();
    object.locate("absent");
    // With warnings suppressed the lookup shows no box but still writes to the report.
    EXPECT_EQ(Platform::capturedMessages().size(), 1u);
    EXPECT_TRUE(contains(object.report(), "Unable to locate uniform variable 'absent'"));
    // A report read once is left empty.
    EXPECT_STREQ(object.report().c_str(), "");

    ASSERT_TRUE(object.install());
    // Installing registers the object as installed_object and makes its program current.
    EXPECT_EQ(CGLShaderObject::installed_object, &object);
    EXPECT_EQ(currentProgram(), object.program);
    EXPECT_TRUE(tint.setf(0.f) == false); // wrong type for a vec4: a GL error
    object.uninstall();
    EXPECT_EQ(currentProgram(), 0u);
    // A second object installs once the first is uninstalled.
    CGLShaderObject other;
    ASSERT_TRUE(other.load("", vertexText, "void main() { gl_FragColor = vec4(1.0); }", "", 4, 5, 12));
    // other can install only because object was uninstalled; installing while another object is
    // registered is fatal, as the death test below shows.
    EXPECT_TRUE(other.install());
    other.clear(); // uninstalls the current program first
    EXPECT_EQ(currentProgram(), 0u);
}

TEST_F(ShaderObjectTest, FailedCompileLeavesTheObjectEmptyWithTheLog) {
    CGLShaderObject object;
    // The undefined name in the fragment stage makes compilation fail, so load returns false.
    EXPECT_FALSE(
        object.load("", vertexText, "void main() { gl_FragColor = undefined_name; }\n", "", 4, 5, 12));
    EXPECT_FALSE(object.loaded());
    // After the failure no shader names remain.
    EXPECT_EQ(object.vertexShader + object.fragmentShader + object.geometryShader, 0u);
    CString log = object.report();
    // The log names the stage, reports the failure, repeats the source with line numbers starting
    // at (1) and notes that the fragment stage was not set.
    EXPECT_TRUE(contains(log, "-- shader(GL_FRAGMENT_SHADER_ARB) construction --")) << log.c_str();
    EXPECT_TRUE(contains(log, "internal error: shader did not compile\n"));
    EXPECT_TRUE(contains(log, "\noriginal source was:\n--------------------------------\n(1) void main()"));
    EXPECT_TRUE(contains(log, "(shader-fragment(s) not set)\n"));

    // A geometry stage that does not compile fails the whole load.
    EXPECT_FALSE(
        object.load(sharedText, vertexText, fragmentText, "void main() { undefined_call(); }", 4, 5, 3));
    EXPECT_FALSE(object.loaded());
    // The geometry failure is reported in the log too.
    CString geometryLog = object.report();
    EXPECT_TRUE(contains(geometryLog, "(geometry shader not set)\n")) << geometryLog.c_str();
}

TEST_F(ShaderObjectTest, ValidationFailureOfSharedSamplerUnitsKeepsTheProgram) {
    // Two samplers of different types; with no unit assigned both read unit 0, which validation
    // refuses.
    const char* fragment =
        "uniform sampler2D flat; uniform samplerCube cube;\n"
        "void main() { gl_FragColor = texture2D(flat, vec2(0.0)) + textureCube(cube, vec3(1.0)); }";
    CGLShaderObject object;
    // The load still succeeds: the validation failure is logged but the program is kept.
    ASSERT_TRUE(object.load("", vertexText, fragment, "", 4, 5, 12)) << object.report().c_str();
    // Both samplers still read unit 0: the driver refuses to validate.
    CString log = object.report();
    EXPECT_TRUE(contains(log, "-- program validation --")) << log.c_str();
    EXPECT_TRUE(object.loaded());
    // Moving the cube sampler to unit 1 makes validation pass.
    EXPECT_TRUE(object.locate("cube").seti(1));
    EXPECT_TRUE(object.validate()) << object.report().c_str();
}

TEST_F(ShaderObjectTest, CompositionTakesTheLastSectionOfEachKind) {
    // Text before the first section marker and the unknown [object] are ignored; the first
    // [vertex] section would not compile, so the load succeeds only because the later [vertex]
    // replaces it, with [shared] supplying scale().
    const char* text =
        "ignored [object] also ignored\n[vertex]garbage(\n[fragment]void main() { gl_FragColor = "
        "vec4(scale()); }\n[shared]float scale() { return 1.0; }\n"
        "[vertex]void main() { gl_Position = vec4(scale()); }\n";
    CGLShaderObject object;
    EXPECT_TRUE(object.loadComposition(text, 4, 5, 12)) << object.report().c_str();
}

TEST_F(ShaderObjectTest, FilesAreReadWithTheirOwnReports) {
    TestFolder scratch;
    ASSERT_FALSE(scratch.path().empty());
    // Files are written and then read back by the same relative names.
    std::ofstream("shared.glsl") << sharedText;
    std::ofstream("v.glsl") << vertexText;
    std::ofstream("f.glsl") << fragmentText;
    std::ofstream("all.shader") << "[shared]" << sharedText << "[vertex]" << vertexText << "[fragment]"
                                << fragmentText;
    CGLShaderObject object;
    // The three-name form loads shared, vertex and fragment files.
    EXPECT_TRUE(object.loadFromFiles("shared.glsl", "v.glsl", "f.glsl")) << object.report().c_str();
    // A missing shared file and a missing geometry file make the load fail; the log lists the
    // stage files being compiled and the name that could not be read.
    EXPECT_TRUE(object.loadFromFiles("none.glsl", "v.glsl", "f.glsl", "none.glsl", 4, 5, 12) == false);
    CString log = object.report();
    EXPECT_TRUE(contains(log, "Compiling contents of 'v.glsl', 'f.glsl', and 'none.glsl'...\n"))
        << log.c_str();
    EXPECT_TRUE(contains(log, "Unable to read from 'none.glsl'\n"));
    EXPECT_TRUE(object.loadFromFile("all.shader", 4, 5, 12)) << object.report().c_str();
    CString text = "unchanged";
    // A failed read leaves the output string as it was.
    EXPECT_FALSE(object.extractFileContent("missing", text));
    EXPECT_STREQ(text.c_str(), "unchanged");
}

TEST_F(ShaderObjectTest, EmptyObjectLocatesNothing) {
    CGLShaderObject empty;
    CGLShaderVariable variable = empty.locate("tint");
    // An object with no program returns a variable with no object, location -1 and an empty name.
    EXPECT_EQ(variable.object, nullptr);
    EXPECT_EQ(variable.location, -1);
    EXPECT_STREQ(variable.name.c_str(), "");
    // Install, validate and getContent all fail without a program.
    EXPECT_FALSE(empty.install());
    EXPECT_FALSE(empty.validate());
    float out[16];
    EXPECT_FALSE(empty.getContent(0, out));
    // Nothing installed and no program current: an empty object may uninstall.
    empty.uninstall();
    // Installing null through the static form succeeds.
    EXPECT_TRUE(CGLShaderObject::install(nullptr));
}

TEST_F(ShaderObjectTest, AdoptingTheInstalledObjectMovesTheRegistration) {
    CGLShaderObject source;
    ASSERT_TRUE(source.load(sharedText, vertexText, fragmentText, "", 4, 5, 12));
    ASSERT_TRUE(source.install());
    CGLShaderObject target;
    // adoptFrom takes source's program and, since source was installed, moves the installed_object
    // registration to target; source is then empty.
    target.adoptFrom(source);
    EXPECT_FALSE(source.loaded());
    EXPECT_EQ(CGLShaderObject::installed_object, &target);
    // Uninstalling target passes the discipline check because it is now the registered object.
    target.uninstall();
    EXPECT_EQ(currentProgram(), 0u);
}

namespace {

const CGLShaderObject* passedOn(const CGLShaderObject* object) {
    return object;
}

} // namespace

// The installed object is used as the plain pointer it is declared as.
TEST_F(ShaderObjectTest, TheInstalledObjectReadsAndWritesAsAPlainPointer) {
    // other is never loaded; it serves only as a second address.
    CGLShaderObject object, other;
    ASSERT_TRUE(object.load(sharedText, vertexText, fragmentText, "", 4, 5, 12));
    // Before any install the pointer reads as null in every form a pointer test can take.
    EXPECT_FALSE(CGLShaderObject::installed_object);
    EXPECT_TRUE(!CGLShaderObject::installed_object);
    EXPECT_TRUE(CGLShaderObject::installed_object == nullptr);
    ASSERT_TRUE(object.install());
    EXPECT_TRUE(CGLShaderObject::installed_object);
    EXPECT_TRUE(CGLShaderObject::installed_object != nullptr);
    EXPECT_TRUE(CGLShaderObject::installed_object == &object);
    EXPECT_TRUE(&other != CGLShaderObject::installed_object);
    EXPECT_EQ(CGLShaderObject::installed_object->program, object.program);
    EXPECT_EQ(&*CGLShaderObject::installed_object, &object);
    EXPECT_EQ(passedOn(CGLShaderObject::installed_object), &object);
    CGLShaderObject* held = CGLShaderObject::installed_object;
    EXPECT_EQ(held, &object);

    // Uninstalling through the pointer clears both the pointer and the current program.
    if (CGLShaderObject::installed_object)
        CGLShaderObject::installed_object->uninstall();
    EXPECT_EQ(CGLShaderObject::installed_object, nullptr);
    EXPECT_EQ(currentProgram(), 0u);

    // Assigned like a pointer; an empty object then uninstalls itself.
    CGLShaderObject::installed_object = &other;
    EXPECT_EQ(CGLShaderObject::installed_object, &other);
    // The static uninstall takes the registered pointer and sets it back to null, here for an
    // object with no program.
    CGLShaderObject::uninstall(CGLShaderObject::installed_object);
    EXPECT_EQ(CGLShaderObject::installed_object, nullptr);
}

namespace {

template <typename T> T* deduced(T* pointer) {
    return pointer;
}

} // namespace

// installed_object has exactly its declared type, so every use a pointer
// allows compiles, and reads and writes go to the one pointer.
TEST_F(ShaderObjectTest, TheInstalledObjectIsAPlainPointer) {
    // These static checks stop compiling if installed_object is given any type other than a plain
    // pointer.
    static_assert(std::is_same_v<decltype(CGLShaderObject::installed_object), CGLShaderObject*>);
    CGLShaderObject object;
    ASSERT_TRUE(object.load(sharedText, vertexText, fragmentText, "", 4, 5, 12));
    ASSERT_TRUE(object.install());

    auto copied = CGLShaderObject::installed_object;
    static_assert(std::is_same_v<decltype(copied), CGLShaderObject*>);
    EXPECT_EQ(copied, &object);
    // The reference and the address both alias the one static, so writes through them are seen by
    // every read.
    CGLShaderObject*& reference = CGLShaderObject::installed_object;
    CGLShaderObject** address = &CGLShaderObject::installed_object;
    EXPECT_EQ(address, &reference);
    EXPECT_EQ(*address, &object);
    // The conditional combines the static with nullptr, which needs it to be a pointer.
    const bool chosen = object.installed;
    EXPECT_EQ(chosen ? CGLShaderObject::installed_object : nullptr, &object);
    EXPECT_EQ(deduced(CGLShaderObject::installed_object), &object);
    char printed[32] = {}, expected[32] = {};
    // Printing with %p gives the same text as the object's address cast to void*.
    std::snprintf(printed, sizeof printed, "%p", CGLShaderObject::installed_object);
    std::snprintf(expected, sizeof expected, "%p", static_cast<void*>(&object));
    EXPECT_STREQ(printed, expected);

    // Taken out and put back through the reference and the standard swaps.
    CGLShaderObject* held = nullptr;
    // swap moves the registration into held and leaves the static null, as seen through the
    // reference.
    std::swap(CGLShaderObject::installed_object, held);
    EXPECT_EQ(held, &object);
    EXPECT_EQ(reference, nullptr);
    // exchange puts it back and returns the null it replaced.
    EXPECT_EQ(std::exchange(CGLShaderObject::installed_object, held), nullptr);
    EXPECT_EQ(*address, &object);
    reference = nullptr;
    EXPECT_EQ(CGLShaderObject::installed_object, nullptr);
    // The registration is put back before uninstalling, since uninstall requires installed_object
    // to be this object; uninstall then clears it, as the reference shows.
    reference = &object;
    object.uninstall();
    EXPECT_EQ(reference, nullptr);
    EXPECT_EQ(currentProgram(), 0u);
}

// The end of a share group ends the program installed in it. The end only
// clears the program's flag; the rendering thread lets installed_object go at
// its next install, uninstall or clear, before their checks, so none of
// them meets an override.
TEST_F(ShaderObjectTest, AnInstallationEndsWithItsContext) {
    CGLShaderObject next;
    ASSERT_TRUE(next.load(sharedText, vertexText, fragmentText, "", 4, 5, 12));
    // The three ways the rendering thread can next touch the registration: installing another
    // object, uninstalling a fresh empty one, or clearing the ended object.
    const struct {
        const char* step;
        void (*run)(CGLShaderObject& ended, CGLShaderObject& next);
    } steps[] = {
        {"install", [](CGLShaderObject&, CGLShaderObject& next) { EXPECT_TRUE(next.install()); }},
        {"uninstall", [](CGLShaderObject&, CGLShaderObject&) { CGLShaderObject().uninstall(); }},
        {"clear", [](CGLShaderObject& ended, CGLShaderObject&) { ended.clear(); }},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        // Installed in a context of its own, which then ends with its program.
        ASSERT_NE(Platform::createGLContext(device, nullptr), nullptr);
        // Loaded while the new context is current, so its program belongs to that context's share
        // group.
        CGLShaderObject ended;
        ASSERT_TRUE(ended.load(sharedText, vertexText, fragmentText, "", 4, 5, 12));
        ASSERT_TRUE(ended.install());
        // Deleting the current context ends the group and clears the object's flag, but the
        // registration stays.
        ASSERT_TRUE(Platform::deleteGLContext(Platform::currentGLContext()));
        EXPECT_FALSE(ended.installed);
        EXPECT_EQ(CGLShaderObject::installed_object, &ended) << "left to the rendering thread";

        // The step then runs with the fixture context current, as on the rendering thread.
        ASSERT_TRUE(Platform::makeGLCurrent(device, context));
        s.run(ended, next);
        // Whatever the step, the stale registration is gone: the static names next if next is
        // installed, else null, and the current program matches.
        EXPECT_EQ(CGLShaderObject::installed_object, next.installed ? &next : nullptr);
        EXPECT_EQ(currentProgram(), next.installed ? next.program : 0u);
        if (next.installed)
            next.uninstall();
        abandonGLObjects(ended); // its GL objects went with the context
    }
}

using ShaderObjectDeathTest = ShaderObjectTest;

void printMessage(const CException& error) {
    // Prints the fatal error to stderr, where EXPECT_EXIT matches its text.
    std::fprintf(stderr, "%s\n", error.toString());
}

// A fresh share group numbers its objects from the start again. Clearing a
// program, or ending it, while another group's context is current leaves
// that group's objects of the same numbers alone, whether the program's own
// group still lives or has ended.
TEST_F(ShaderObjectTest, ProgramsOfAnotherGroupLeaveThisGroupsObjectsAlone) {
    // Each context made with no partner starts a share group of its own and is made current, so
    // cleared and ended belong to own's group.
    Platform::GLContext own = Platform::createGLContext(device, nullptr);
    ASSERT_NE(own, nullptr);
    CGLShaderObject cleared;
    auto ended = std::make_unique<CGLShaderObject>();
    ASSERT_TRUE(cleared.load(sharedText, vertexText, fragmentText, "", 4, 5, 12));
    ASSERT_TRUE(ended->load(sharedText, vertexText, fragmentText, "", 4, 5, 12));

    Platform::GLContext other = Platform::createGLContext(device, nullptr);
    ASSERT_NE(other, nullptr);
    CGLShaderObject first, second;
    ASSERT_TRUE(first.load(sharedText, vertexText, fragmentText, "", 4, 5, 12));
    ASSERT_TRUE(second.load(sharedText, vertexText, fragmentText, "", 4, 5, 12));
    // The second group numbers its programs from the start again, so first and second get the same
    // numbers as cleared and ended.
    ASSERT_EQ(first.program, cleared.program);
    ASSERT_EQ(second.program, ended->program);

    cleared.clear(); // its group lives on, without a current context here
    EXPECT_FALSE(cleared.loaded());
    // own is deleted, ending its group, before ended is destroyed.
    ASSERT_TRUE(Platform::deleteGLContext(own));
    ASSERT_TRUE(Platform::makeGLCurrent(device, other));
    ended.reset(); // its group has ended

    // Both programs of the current group still validate and install, so neither the clear nor the
    // destruction removed them.
    for (CGLShaderObject* program : {&first, &second}) {
        EXPECT_TRUE(program->validate()) << program->report().c_str();
        ASSERT_TRUE(program->install());
        EXPECT_EQ(currentProgram(), program->program);
        program->uninstall();
    }
    first.clear();
    second.clear();
    // The fixture context is made current before other is deleted, so a context is still current
    // afterwards.
    ASSERT_TRUE(Platform::makeGLCurrent(device, context));
    ASSERT_TRUE(Platform::deleteGLContext(other));
}

namespace {

// One uniform of each setter's type, all of them read.
const char* const everySetterFragment =
    "uniform int i; uniform float f; uniform vec3 v3; uniform vec4 v4; uniform mat3 m3; uniform mat4 m4;\n"
    "void main() { gl_FragColor = vec4(float(i) + f) + vec4(v3 + m3[0], 1.0) + v4 + m4[0]; }\n";

// One row per setter: the uniform's name, how many floats it holds, and a call that stores the
// given values through that setter.
struct SetterCase {
    const char* name;
    unsigned floats;
    bool (*set)(CGLShaderVariable& variable, const float* values);
};

// The int setter takes the first value converted to int; every uniform is read in the fragment
// code, so each keeps a location.
const SetterCase setterCases[] = {
    {"i", 1, [](CGLShaderVariable& v, const float* x) { return v.seti(static_cast<int>(x[0])); }},
    {"f", 1, [](CGLShaderVariable& v, const float* x) { return v.setf(x[0]); }},
    {"v3", 3, [](CGLShaderVariable& v, const float* x) { return v.set3fv(x); }},
    {"v4", 4, [](CGLShaderVariable& v, const float* x) { return v.set4fv(x); }},
    {"m3", 9, [](CGLShaderVariable& v, const float* x) { return v.setMatrix3fv(x); }},
    {"m4", 16, [](CGLShaderVariable& v, const float* x) { return v.setMatrix4fv(x); }},
};

} // namespace

// A fresh share group numbers its programs from the start again, so a
// program of group A used while a context of group B is current would bind
// and write B's program of its number. Installing it there is refused, and
// its setters, which install, change nothing in B.
TEST_F(ShaderObjectTest, AProgramUsedWhileAnotherGroupIsCurrentLeavesThatGroupsProgramAlone) {
    // Warnings are off while A's refused setters and install run; they are turned back on at the
    // end.
    CGLShaderObject::suppressWarnings();
    Platform::GLContext own = Platform::createGLContext(device, nullptr);
    ASSERT_NE(own, nullptr);
    CGLShaderObject inA;
    ASSERT_TRUE(inA.load("", vertexText, everySetterFragment, "", 4, 5, 12)) << inA.report().c_str();
    Platform::GLContext other = Platform::createGLContext(device, nullptr);
    ASSERT_NE(other, nullptr);
    // The two contexts must belong to different share groups for the test to show anything.
    ASSERT_NE(Platform::glShareGroup(own), Platform::glShareGroup(other));
    CGLShaderObject inB;
    ASSERT_TRUE(inB.load("", vertexText, everySetterFragment, "", 4, 5, 12)) << inB.report().c_str();
    // Being first in its group, inB gets the same program number as inA.
    ASSERT_EQ(inB.program, inA.program);

    // Ones are written through B and twos through A, so a component of B reading 2 would show that
    // A's write reached B.
    float ones[16], twos[16];
    for (unsigned k = 0; k < 16; ++k) {
        ones[k] = 1.f;
        twos[k] = 2.f;
    }
    for (const SetterCase& c : setterCases) {
        SCOPED_TRACE(c.name);
        CGLShaderVariable ofB = inB.locate(c.name);
        CGLShaderVariable ofA = inA.locate(c.name);
        ASSERT_NE(ofB.location, -1);
        // With other current, the same uniform has the same location in both programs.
        ASSERT_EQ(ofA.location, ofB.location);
        ASSERT_TRUE(c.set(ofB, ones));
        // A's setter fails, leaving no program current and nothing registered.
        EXPECT_FALSE(c.set(ofA, twos)) << "A's program is not installed in B";
        EXPECT_EQ(currentProgram(), 0u);
        EXPECT_EQ(CGLShaderObject::installed_object, nullptr);
        float kept[16] = {};
        ASSERT_TRUE(inB.getContent(ofB.location, kept));
        // Only the uniform's own components are compared; kept has room for a full mat4.
        for (unsigned k = 0; k < c.floats; ++k)
            EXPECT_EQ(kept[k], 1.f) << "component " << k;
    }

    // The report is emptied first, so the log below holds only the refused install.
    inA.report();
    EXPECT_FALSE(inA.install());
    EXPECT_FALSE(inA.installed);
    EXPECT_EQ(CGLShaderObject::installed_object, nullptr);
    EXPECT_EQ(currentProgram(), 0u);
    const CString log = inA.report();
    // The refusal line names the program's number.
    const std::string failed = "Shader installation of object #" + std::to_string(inA.program) + " failed\n";
    EXPECT_TRUE(contains(log, failed.c_str())) << log.c_str();
    // In its own group it installs as ever.
    ASSERT_TRUE(Platform::makeGLCurrent(device, own));
    ASSERT_TRUE(inA.install()) << inA.report().c_str();
    EXPECT_EQ(currentProgram(), inA.program);
    inA.uninstall();

    // Each object is cleared while a context of its own group is current; then warnings are
    // restored and the extra contexts are deleted from the fixture context.
    inA.clear();
    ASSERT_TRUE(Platform::makeGLCurrent(device, other));
    inB.clear();
    CGLShaderObject::enableFailureWarning();
    ASSERT_TRUE(Platform::makeGLCurrent(device, context));
    ASSERT_TRUE(Platform::deleteGLContext(own));
    ASSERT_TRUE(Platform::deleteGLContext(other));
}

TEST_F(ShaderObjectDeathTest, BrokenInstallationDisciplineIsFatal) {
    // Installing an object that is already registered exits with the fatal status and an override
    // message giving the registered address; onFatal is set inside the child so the message
    // reaches stderr.
    EXPECT_EXIT(
        {
            onFatal = printMessage;
            CGLShaderObject object;
            object.load(sharedText, vertexText, fragmentText, "", 4, 5, 12);
            object.install();
            object.install();
        },
        testing::ExitedWithCode(FatalExitStatus), "overriding previously installed shader object 0x");
    // Uninstalling b while a is registered exits with the uninstall message.
    EXPECT_EXIT(
        {
            onFatal = printMessage;
            CGLShaderObject a;
            CGLShaderObject b;
            a.load(sharedText, vertexText, fragmentText, "", 4, 5, 12);
            b.load(sharedText, vertexText, fragmentText, "", 4, 5, 12);
            a.install();
            b.uninstall();
        },
        testing::ExitedWithCode(FatalExitStatus), "Uninstalling but installed pointer is not this");
}
