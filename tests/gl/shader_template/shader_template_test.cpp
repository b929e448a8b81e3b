// Loading and assembling shader templates: no GL context needed.

#include "engine/gl/shader_template.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

using namespace Engine;

namespace {

// Copies exactly Length characters, so the comparison covers the whole text, including any zero
// bytes, and does not stop at the first one.
std::string text(const CString& s) {
    return std::string(s.c_str(), s.Length());
}

} // namespace

TEST(ShaderTemplate, ScanErrorStopsLoadingAndKeepsGeometryParameters) {
    CGLShaderTemplate t;
    // The "#bad" fragment and geometry sources are never scanned: the report ends after the vertex
    // shader.
    EXPECT_FALSE(t.load("a\nb", "x\n#ifdef Y", "#bad", "#bad", 4, 5, 12));
    EXPECT_FALSE(t.loaded());
    EXPECT_EQ(t.geometryInputType, 4u);
    EXPECT_EQ(t.geometryOutputType, 5u);
    EXPECT_EQ(t.geometryVerticesOut, 12u);
    // Line numbers run on across the sources.
    EXPECT_EQ(text(t.report()), "-------- scanning shared source --------\n"
                                "-------- scanning vertex shader --------\n"
                                "unsupported precompiler directive '#ifdef' found in line 3\n"
                                "\n     x\n >>> #ifdef Y\n"
                                "  failed.\n");
    // Reading the report empties it, so a second read gives "".
    EXPECT_EQ(text(t.report()), "");
    // A template that failed to load builds nothing.
    bool built = true;
    // built starts true so the test can see buildShader write false.
    EXPECT_EQ(t.buildShader(&built), nullptr);
    EXPECT_FALSE(built);
}

TEST(ShaderTemplate, SuccessfulLoadReportsEachSource) {
    CGLShaderTemplate t;
    // Empty shared, fragment and geometry sources are accepted, and each of the four still gets
    // its own scanning header.
    EXPECT_TRUE(t.load("", "void main(){}", "", "", 0, 0, 0));
    EXPECT_TRUE(t.loaded());
    EXPECT_EQ(text(t.report()), "-------- scanning shared source --------\n"
                                "-------- scanning vertex shader --------\n"
                                "-------- scanning fragment shader --------\n"
                                "-------- scanning geometry shader --------\n"
                                "  loading process finished gracefully.\n");
}

TEST(ShaderTemplate, CompositionSectionsAndAssembledForm) {
    CGLShaderTemplate t;
    // Text before the first header ("junk") and the unknown "[object]" section are left out. The
    // assembled form always runs shared, vertex, geometry, fragment: "V" comes out as
    // "[vertex]V\n\n" and "F" as "[fragment]F\n".
    ASSERT_TRUE(t.loadComposition("junk[vertex]V[fragment]F[object]O", 1, 2, 3));
    EXPECT_EQ(text(t.assembleSource()), "[shared][vertex]V\n\n[geometry]\n[fragment]F\n");

    ASSERT_TRUE(
        t.loadComposition("[vertex]old[shared]S\n[vertex]\n#if fog\nfog\n#else\nclear\n#endif\n", 0, 0, 0));
    // fog is 0, so only the #else branch "clear" survives, and the directive lines themselves are
    // dropped.
    EXPECT_EQ(text(t.assembleSource()), "[shared]S\n[vertex]\nclear\n\n[geometry]\n[fragment]");
    // Assembly reads the status each time it is called, so setting fog to 1 picks the other branch
    // without a reload.
    t.getStatus().setByName("fog", 1);
    EXPECT_EQ(text(t.assembleSource()), "[shared]S\n[vertex]\nfog\n\n[geometry]\n[fragment]");

    // Loading starts over: variables of the last template are gone.
    ASSERT_TRUE(t.load("", "a", "", "", 0, 0, 0));
    EXPECT_EQ(text(t.assembleSource()), "[shared][vertex]a\n\n[geometry]\n[fragment]");
    // fog, variable 1, was set to 1 above and reads 0 after the load.
    EXPECT_EQ(t.getStatus().value(1), 0);
}

class ShaderTemplateFiles : public TempDirTest {};

TEST_F(ShaderTemplateFiles, SharedFileIsOptionalTheOthersAreNot) {
    writeFile("shared.glsl", "uniform float s;");
    writeFile("v.glsl", "V");
    writeFile("f.glsl", "F");
    writeFile("g.glsl", "G");
    CGLShaderTemplate t;
    // A missing shared file is only logged as "Unable to read", and loading carries on. The header
    // joins three stage files with commas and ", and".
    EXPECT_TRUE(t.loadFromFiles("missing.glsl", "v.glsl", "f.glsl", "g.glsl", 4, 5, 6));
    std::string log = text(t.report());
    EXPECT_EQ(log.rfind("Compiling contents of 'v.glsl', 'f.glsl', and 'g.glsl'...\n"
                        "Unable to read from 'missing.glsl'\n-------- scanning shared source",
                        0),
              0u)
        << log;
    EXPECT_EQ(text(t.assembleSource()), "[shared][vertex]V\n\n[geometry]G\n\n[fragment]F\n");

    // No geometry arguments are passed, yet the numbers read 4, 5 and 12 afterwards, not the 6
    // passed in the call before.
    EXPECT_TRUE(t.loadFromFiles("shared.glsl", "v.glsl", "f.glsl"));
    EXPECT_EQ(t.geometryInputType, 4u);
    EXPECT_EQ(t.geometryOutputType, 5u);
    EXPECT_EQ(t.geometryVerticesOut, 12u);
    EXPECT_EQ(text(t.assembleSource()), "[shared]uniform float s;\n[vertex]V\n\n[geometry]\n[fragment]F\n");
    log = text(t.report());
    // Two stage files are joined with " and " and no comma.
    EXPECT_EQ(log.rfind("Compiling contents of 'v.glsl' and 'f.glsl'...\n-------- scanning", 0), 0u) << log;

    // The first missing stage file ends the call; later ones are not read.
    EXPECT_FALSE(t.loadFromFiles("shared.glsl", "nov.glsl", "nof.glsl", "g.glsl", 4, 5, 6));
    // Only the first missing stage file is reported.
    EXPECT_EQ(text(t.report()), "Compiling contents of 'nov.glsl', 'nof.glsl', and 'g.glsl'...\n"
                                "Unable to read from 'nov.glsl'\n");
    EXPECT_TRUE(t.loaded()); // the last load stands
}

TEST_F(ShaderTemplateFiles, CompositionFile) {
    // In a composition file, the "[object]" section is dropped from the assembled source just as
    // in loadComposition.
    writeFile("all.shader", "[object]\nname\n[vertex]\nv\n[fragment]\nf\n");
    CGLShaderTemplate t;
    EXPECT_TRUE(t.loadFromFile("all.shader", 0, 0, 0));
    EXPECT_EQ(text(t.assembleSource()), "[shared][vertex]\nv\n\n[geometry]\n[fragment]\nf\n");
    EXPECT_FALSE(t.loadFromFile("none.shader", 0, 0, 0));
    const std::string log = text(t.report());
    // A single composition file is announced as "content", in the singular, before its read fails.
    EXPECT_NE(log.find("Compiling content of 'none.shader'...\nUnable to read from 'none.shader'\n"),
              std::string::npos)
        << log;
}
