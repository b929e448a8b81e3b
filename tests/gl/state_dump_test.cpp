// The state dump and the extension listings.

#include "engine/gl/extensions.h"
#include "support/gl_context.h"

#include <string>

using namespace Engine;

namespace {

bool contains(const CString& text, const std::string& part) {
    return std::string(text.c_str()).find(part) != std::string::npos;
}

} // namespace

TEST(ExtensionListing, ColumnsRunDownwardAndEveryColumnIsPadded) {
    CExtCont list;
    list.divide("a bbb cc dddd e");
    EXPECT_STREQ(list.listColumns("> ", 2).c_str(), "> a    dddd  \n"
                                                    "> bbb  e     \n"
                                                    "> cc   \n");
    EXPECT_STREQ(list.listColumns("", 0).c_str(), list.listColumns("", 1).c_str());
    EXPECT_STREQ(list.listColumns("", 9).c_str(), "a  bbb  cc  dddd  e  \n");
    CExtCont empty;
    EXPECT_STREQ(empty.listColumns("> ", 3).c_str(), "");
}

TEST(ExtensionListing, CommaListWrapsBeforeTheEntryThatPassesTheWidth) {
    CExtCont list;
    list.divide("GL_a GL_bb GL_ccc");
    EXPECT_STREQ(list.listExtensions("  ", 0).c_str(), "  GL_a, GL_bb, GL_ccc");
    EXPECT_STREQ(list.listExtensions("  ", 13).c_str(), "  GL_a, GL_bb, \n  GL_ccc");
    EXPECT_STREQ(list.listExtensions("  ", 3).c_str(), "  \n  GL_a, \n  GL_bb, \n  GL_ccc");
}

using StateDumpTest = GLContextTest;

TEST_F(StateDumpTest, DescribesTestsArraysAndEnabledTextureLayers) {
    CExtension& registry = gl_extensions;
    registry.initialize(device);
    ASSERT_TRUE(registry.init(0x1 | 0x40));
    ASSERT_GE(registry.maxTextureCoords, 3);

    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.5f);
    OpenGLExtPointer::glActiveTexture(GL_TEXTURE2);
    glEnable(GL_TEXTURE_3D);
    OpenGLExtPointer::glActiveTexture(GL_TEXTURE1);
    float normals[3] = {};
    glNormalPointer(GL_FLOAT, 0, normals);
    glEnableClientState(GL_NORMAL_ARRAY);

    CString state = registry.renderState();
    EXPECT_TRUE(contains(state, "OpenGL state:\n  Projection:\nmatrix f(4x4)\n1 0 0 0 \n0 1 0 0 "))
        << state.c_str();
    EXPECT_TRUE(contains(state, "\n  Program:\n0\n"));
    EXPECT_TRUE(contains(state, "\n  AlphaTest: enabled (> " + std::string(CString(0.5f).c_str()) + ")\n"));
    EXPECT_TRUE(contains(state, "\n  DepthTest: disabled\n"));
    EXPECT_TRUE(contains(state, "\n  VertexArray: disabled\n"));
    EXPECT_TRUE(contains(state, "\n  NormalArray: (num: 3; stride: 0; type: GL_FLOAT; pntr: 0x"));
    // Only the layer with a target enabled is listed.
    EXPECT_TRUE(
        contains(state, "\nLayer 2/" + std::to_string(registry.maxTextureCoords) + "\n  Texture: 3D\n"));
    EXPECT_FALSE(contains(state, "Layer 1/"));
    EXPECT_FALSE(contains(state, "Layer 0/"));
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);

    glAlphaFunc(GL_ALWAYS, 0.5f);
    registry.maxTextureCoords = 0;
    state = registry.renderState();
    EXPECT_TRUE(contains(state, "\n  AlphaTest: enabled ( " + std::string(CString(0.5f).c_str()) + ")\n"));
    // Without texture layers the text ends with the normal array's line.
    std::string text = state.c_str();
    std::size_t last = text.rfind("\n  NormalArray: (num: 3;");
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(text.find('\n', last + 1), text.size() - 1);

    glDisableClientState(GL_NORMAL_ARRAY);
    glDisable(GL_ALPHA_TEST);
    OpenGLExtPointer::glActiveTexture(GL_TEXTURE2);
    glDisable(GL_TEXTURE_3D);
    OpenGLExtPointer::glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
