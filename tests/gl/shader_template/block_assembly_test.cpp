/*
 * Tests that a scanned block template, assembled against a template status, emits only the text
 * its condition chains and light loops select, places generated lighting functions after version
 * and extension lines, and matches stored golden texts. Assembled holds a status and a block bound
 * to it and scans its source once on construction. Each test scans first, then sets the status,
 * then calls assemble, so one scan is evaluated against whatever status values hold at assembly
 * time.
 */
#include "engine/gl/block_template.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

using namespace Engine;

namespace {

// Copies by length rather than up to the first zero byte, so any embedded zero still takes part in
// the comparison.
std::string text(const CString& s) {
    return std::string(s.c_str(), s.Length());
}

// From the build, not from __FILE__, which a compiler cache may make
// relative to the build folder.
std::string goldenPath(const std::string& name) {
    return std::string(QUILL_SHADER_GOLDEN_DIR) + "/" + name;
}

// If the file cannot be opened the result is empty, which the golden test reports separately
// instead of only showing a mismatch.
std::string readGolden(const std::string& name) {
    std::ifstream file(goldenPath(name), std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

struct Assembled {
    CGLTemplateStatus status;
    // Declared after status, so the pointer it receives refers to a member that is already
    // constructed, since members are initialised in declaration order.
    CGLBlockTemplate block{&status};

    explicit Assembled(const char* source) {
        CStringBuffer log;
        unsigned offset = 0;
        // A failed scan is a non-fatal expectation, so the test still runs and the scanner's log
        // is printed with the source.
        EXPECT_TRUE(block.scan(source, log, offset)) << source << "\n" << text(log.toString());
    }
    std::string run() { return text(block.assemble()); }
};

} // namespace

TEST(BlockAssembly, ChainsTakeTheFirstTrueBranch) {
    struct Case {
        int a, b;
        const char* out;
    } cases[] = {{1, 1, "A\nT\n"}, {0, 1, "B\nT\n"}, {0, 0, "C\nT\n"}, {5, 0, "A\nT\n"}};
    for (const Case& c : cases) {
        // With a=1 and b=1 only the #if branch is taken although b is also true, and a=5 counts as
        // true like any nonzero value; T after #endif appears in every case.
        Assembled t("#if a\nA\n#elif b\nB\n#else\nC\n#endif\nT");
        t.status.setByName("a", c.a);
        t.status.setByName("b", c.b);
        EXPECT_EQ(t.run(), c.out) << c.a << c.b;
    }
}

TEST(BlockAssembly, LightLoopsRepeatPerEnabledSlot) {
    struct Case {
        const char* source;
        const char* out;
    } cases[] = {
        {"#light <I>\nl<I>;\n#endlight\nafter<I>", "l0;\nl2;\nafter<I>\n"},
        {"#if 0\n#light <I>\nL<I>\n#endlight\n#endif\ntail", "tail\n"},
        {"#light <I>\n#if spot\ns<I>\n#else\no<I>\n#endif\n#endlight", "o0\ns2\n"},
        {"#light <I>\n#light <J>\n<I><J>\n#endlight\n#endlight", "<I>0\n<I>2\n<I>0\n<I>2\n"},
        {"#if !omni\nyes\n#endif", "yes\n"},
        {"#if 0\n#version 120\n#endif\nx", "x\n"},
    };
    for (const Case& c : cases) {
        Assembled t(c.source);
        // Slot 1 is disabled, so loops run for indices 0 and 2 only: slot 0 is omni and gives o0,
        // slot 2 is spot and gives s2. In the nested case only the inner variable is replaced,
        // giving <I>0 and <I>2 for each of the two outer passes.
        t.status.setLights(3, CLightTypes::Omni, CLightTypes::Disabled, CLightTypes::Spot);
        EXPECT_EQ(t.run(), c.out) << c.source;
    }
    // With lighting off at detection time the list is empty.
    Assembled none("#light <I>\nl<I>\n#endlight");
    // No setLights call was made on this status, so the loop body is emitted for no slot.
    EXPECT_EQ(none.run(), "");
}

TEST(BlockAssembly, ShadeWithoutLightingReturnsWhite) {
    // Mentioning shade alone makes assembly prepend a generated shade function, which returns
    // vec4(1.0) when no lights are set.
    Assembled t("shade");
    EXPECT_EQ(
        t.run(),
        "\nvec4 shade(vec3 position, vec3 normal, vec3 reflected)\n{\n return vec4(1.0);\n}\n\nshade\n");
}

TEST(BlockAssembly, GeneratedFunctionsFollowVersionAndExtensionLines) {
    Assembled t("// header\n#version 120\n\n#extension GL_ARB_x : enable\nvoid main(){ gl_FragColor = "
                "shade(a,b,c); }");
    const std::string out = t.run();
    // The header comment is stripped, leaving an empty first line; then come the version and
    // extension lines, and the generated function follows them.
    const std::string head = "\n#version 120\n\n#extension GL_ARB_x : enable\n\nvec4 shade(";
    EXPECT_EQ(out.substr(0, head.size()), head);
    EXPECT_NE(out.find("}\n\nvoid main(){"), std::string::npos);
}

TEST(BlockAssembly, CallsReturnIndependentTexts) {
    Assembled t("#if a\nA\n#else\nB\n#endif");
    const CString first = t.block.assemble();
    t.status.setByName("a", 1);
    // The first result is still "B\n" after the status changes, so each call builds a separate
    // text.
    const CString second = t.block.assemble();
    EXPECT_EQ(text(first), "B\n");
    EXPECT_EQ(text(second), "A\n");
}

// The generated lighting functions for a table of statuses, against
// reviewed texts.
TEST(BlockAssembly, LightingFunctionsMatchGoldenTexts) {
    struct Case {
        const char* golden;
        bool lighting;
        unsigned count;
        CLightTypes::Type types[3];
    } cases[] = {
        {"lighting_off.glsl", false, 2, {CLightTypes::Omni, CLightTypes::Spot}},
        {"omni_disabled_spot.glsl", true, 3, {CLightTypes::Omni, CLightTypes::Disabled, CLightTypes::Spot}},
        {"direct.glsl", true, 1, {CLightTypes::Direct}},
        {"no_lights.glsl", true, 0, {}},
    };
    for (const Case& c : cases) {
        // The source names all five functions, so every generated function is requested.
        Assembled t("uses shade, customShade, spotLight, directLight and omniLight");
        t.status.setLights(c.count, c.types[0], c.types[1], c.types[2]);
        t.status.setLighting(c.lighting);
        const std::string out = t.run();
        const std::string expected = readGolden(c.golden);
        EXPECT_FALSE(expected.empty()) << c.golden;
        EXPECT_EQ(out, expected) << c.golden;
        // On a mismatch the output is written to the working directory with an .actual suffix, for
        // comparison with the golden file.
        if (out != expected)
            std::ofstream(std::string(c.golden) + ".actual", std::ios::binary) << out;
    }
}
