// The extension registry: list splitting and search, the group loader with a
// replaced resolver, and the lists, limits and groups of a real context.

#include "engine/gl/extensions.h"
#include "gl/extension_texts.h"
#include "platform/message_box.h"
#include "support/gl_context.h"

#include <string>
#include <vector>

using namespace Engine;

namespace {

// Sets every pointer in the entry-point list to null by expanding the list with a reset macro,
// then clears wglGetExtensionsString on its own; called in SetUp and TearDown so each test starts
// and ends with nothing loaded.
void nullAllPointers() {
#define QUILL_GL_RESET(bit, name, suffix, type) OpenGLExtPointer::name = nullptr;
    QUILL_GL_ENTRY_POINTS(QUILL_GL_RESET)
#undef QUILL_GL_RESET
    OpenGLExtPointer::wglGetExtensionsString = nullptr;
}

// Its address is what fakeResolver returns, so a loaded pointer is non-null and can be told apart
// from a skipped one.
void sentinel() {}

// A driver that knows every name except those listed in `missing`, and
// records what it was asked.
std::vector<std::string> asked;
std::vector<std::string> missing;
// Records every requested name in order and returns null only for names in missing.
void* fakeResolver(const char* name) {
    asked.push_back(name);
    for (const std::string& absent : missing)
        if (absent == name)
            return nullptr;
    return reinterpret_cast<void*>(&sentinel);
}

class ExtensionLoaderTest : public testing::Test {
protected:
    // Installs fakeResolver and keeps the previous resolver, clears the records, pointers and
    // captured messages, then gives the registry a GL list of two ARB names and an empty
    // window-system list.
    void SetUp() override {
        saved = Platform::setGLProcResolver(&fakeResolver);
        asked.clear();
        missing.clear();
        nullAllPointers();
        Platform::clearCapturedMessages();
        registry.glExtensions.divide("GL_ARB_multitexture GL_ARB_shader_objects");
        registry.wglExtensions.divide("");
    }
    void TearDown() override {
        // When the saved resolver is the default one, nullptr is passed instead of its address;
        // any other saved resolver is put back as it was.
        Platform::setGLProcResolver(saved == &Platform::defaultGLProcResolver ? nullptr : saved);
        nullAllPointers();
    }
    Platform::GLProcResolver saved = nullptr;
    CExtension registry;
};

} // namespace

// One list is divided again for each case, so every result also shows that earlier entries are
// dropped. Sorting compares bytes, so "WGL_x" precedes "gl_c" and duplicates stay.
TEST(ExtensionList, DivideSortsWordsAndNeverStoresEmptyEntries) {
    struct Case {
        const char* text;
        std::vector<std::string> expected;
    } cases[] = {
        {"B A C", {"A", "B", "C"}},
        {"", {}},
        {"A  B ", {"A", "B"}},
        {" A\tB", {"A", "B"}},
        {"A \t B\r\n", {"A", "B"}},
        {"   ", {}},
        {"WGL_x GL_b GL_a gl_c GL_a", {"GL_a", "GL_a", "GL_b", "WGL_x", "gl_c"}},
    };
    CExtCont list;
    list.divide("stale entries from before");
    for (const Case& c : cases) {
        list.divide(c.text);
        EXPECT_EQ(ExtensionTexts::entries(list), c.expected) << '"' << c.text << '"';
    }
}

TEST(ExtensionList, DivideOfLongAndAwkwardListsGivesTheInsertionOrder) {
    std::string longName = "GL_LONG_";
    longName.append(860, 'q');
    // Names that compare equal but differ in length show the arrival order:
    // a NUL ends the comparison, not the name. Enough of them that a sort
    // that is not stable shows it.
    std::string equalNamesOfDifferentLengths;
    // Names get 0 to 10 trailing NULs; those of one letter compare equal but differ in length, so
    // the order of equal entries shows whether arrival order is kept.
    for (unsigned i = 0; i < 300; ++i)
        equalNamesOfDifferentLengths +=
            "GL_" + std::string(1, "bac"[i % 3]) + std::string(i * 7 % 11, '\0') + " ";
    std::string sorted, reversed;
    // 3000 distinct names, once ascending and once descending, give divide input that is already
    // sorted and input in reverse.
    for (unsigned i = 0; i < 3000; ++i) {
        const std::string name = "GL_" + std::to_string(10000 + i);
        sorted += name + " ";
        reversed = name + " " + reversed;
    }
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"thousands of names, most repeated", ExtensionTexts::manyNames(5000, 700, 1)},
        {"thousands of names, all different", ExtensionTexts::manyNames(3000, 100000, 2)},
        {"in order already", sorted},
        {"in reverse order", reversed},
        {"one name of 868 characters among short ones",
         ExtensionTexts::manyNames(100, 80, 3) + longName + " " + ExtensionTexts::manyNames(130, 80, 4)},
        {"equal names of different lengths", equalNamesOfDifferentLengths},
    };
    for (const Case& c : cases) {
        CExtCont list;
        // text() keeps every byte, including NULs a C string would end at.
        list.divide(ExtensionTexts::text(c.text));
        EXPECT_EQ(ExtensionTexts::entries(list), ExtensionTexts::dividedByInsertion(c.text)) << c.what;
    }
}

TEST(ExtensionList, LookupFindsExactNamesOnly) {
    CExtCont list;
    // An empty list finds nothing.
    EXPECT_FALSE(list.lookup("GL_A"));
    list.divide("GL_E GL_B GL_D GL_A GL_C WGL_A");
    for (const char* name : {"GL_A", "GL_B", "GL_C", "GL_D", "GL_E", "WGL_A"})
        EXPECT_TRUE(list.lookup(name)) << name;
    // Case differences, prefixes, longer names and the empty name must all fail.
    for (const char* name : {"gl_a", "GL_", "GL_AB", "", "ZZ"})
        EXPECT_FALSE(list.lookup(name)) << name;
}

TEST_F(ExtensionLoaderTest, AvailableSearchesTheWindowSystemListToo) {
    registry.wglExtensions.divide("WGL_ARB_pbuffer");
    EXPECT_TRUE(registry.available("WGL_ARB_pbuffer"));
    EXPECT_TRUE(registry.available("GL_ARB_multitexture"));
    // The search is case-sensitive.
    EXPECT_FALSE(registry.available("gl_arb_multitexture"));
}

TEST_F(ExtensionLoaderTest, EmptyAndUnassignedBitsLoadNothing) {
    EXPECT_TRUE(registry.init(0));
    // Masks 0x8 and 0x8000 ask the resolver nothing and still report success.
    EXPECT_TRUE(registry.init(0x8 | 0x8000));
    EXPECT_TRUE(asked.empty());
}

TEST_F(ExtensionLoaderTest, AnUnlistedGroupIsSkippedAndTheOthersLoad) {
    // A marker value shows whether the skipped group's pointers are touched.
    OpenGLExtPointer::glCombinerParameterfv = reinterpret_cast<PFNGLCOMBINERPARAMETERFVNVPROC>(0x1234);
    // Group 0x2 is not in the GL list, so init reports failure while group 0x1 still loads its 26
    // names in order.
    EXPECT_FALSE(registry.init(0x1 | 0x2));
    ASSERT_EQ(asked.size(), 26u);
    EXPECT_EQ(asked.front(), "glMultiTexCoord1fARB");
    EXPECT_EQ(asked.back(), "glClientActiveTextureARB");
    // Pointers are stored under unsuffixed names even though the ARB name was requested.
    EXPECT_NE(OpenGLExtPointer::glActiveTexture, nullptr);
    // The skipped group keeps what it held.
    EXPECT_EQ(OpenGLExtPointer::glCombinerParameterfv,
              reinterpret_cast<PFNGLCOMBINERPARAMETERFVNVPROC>(0x1234));
    EXPECT_EQ(registry.suffix, "ARB");
    EXPECT_TRUE(Platform::capturedMessages().empty());
}

TEST_F(ExtensionLoaderTest, AMissingEntryPointIsReportedAndLoadingGoesOn) {
    missing = {"glGetHandleARB"};
    // A missing entry point leaves its pointer null and adds one error message, yet the other 38
    // names are still requested and init returns true.
    EXPECT_TRUE(registry.init(0x40));
    EXPECT_EQ(asked.size(), 39u);
    EXPECT_EQ(OpenGLExtPointer::glGetHandle, nullptr);
    EXPECT_NE(OpenGLExtPointer::glDetachObject, nullptr);
    auto messages = Platform::capturedMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "error");
    EXPECT_EQ(messages[0].text, "Critical OpenGL extension exception: Pointer not found: glGetHandleARB");
}

TEST_F(ExtensionLoaderTest, WindowSystemGroupLoadsSilentlyWithSwitchingSuffixes) {
    missing = {"wglSwapIntervalEXT", "wglGetSwapIntervalEXT", "wglChoosePixelFormatARB",
               "wglGetPixelFormatAttribivARB", "wglGetPixelFormatAttribfvARB"};
    // Each name of the 0x80 group is requested once and none is found, yet no message appears and
    // init returns true; the requests switch between EXT and ARB names, ending on ARB.
    EXPECT_TRUE(registry.init(0x80));
    EXPECT_EQ(asked, missing);
    EXPECT_EQ(OpenGLExtPointer::wglSwapInterval, nullptr);
    EXPECT_TRUE(Platform::capturedMessages().empty());
    EXPECT_EQ(registry.suffix, "ARB");
}

TEST_F(ExtensionLoaderTest, SuffixFollowsTheLastLoadedGroup) {
    registry.glExtensions.divide("GL_EXT_framebuffer_object GL_EXT_blend_func_separate");
    // With the EXT framebuffer names listed, group 0x2000 loads under the EXT suffix.
    EXPECT_TRUE(registry.init(0x2000));
    EXPECT_EQ(registry.suffix, "EXT");
    EXPECT_EQ(asked.back(), "glGenerateMipmapEXT");
    // The pixel-buffer group sets its suffix even when it is not listed.
    EXPECT_FALSE(registry.init(0x100));
    EXPECT_EQ(registry.suffix, "ARB");
}

TEST(ExtensionRegistry, WithoutAContextListsAreEmptyAndLimitsDefault) {
    ASSERT_EQ(Platform::currentGLContext(), nullptr);
    CExtension registry;
    registry.glExtensions.divide("GL_stale");
    // With no current context, initialize clears both lists and falls back to the default limits
    // and the ARB suffix checked below.
    registry.initialize(nullptr);
    EXPECT_EQ(registry.glExtensions.count(), 0u);
    EXPECT_EQ(registry.wglExtensions.count(), 0u);
    EXPECT_EQ(registry.maxLights, 8);
    EXPECT_EQ(registry.maxAnisotropy, 2.f);
    EXPECT_EQ(registry.maxTextureCoords, 0);
    EXPECT_EQ(registry.suffix, "ARB");
}

using ExtensionContextTest = GLContextTest;

TEST_F(ExtensionContextTest, ReadsListsAndLimitsAndLoadsTheRenderersGroups) {
    CExtension& registry = gl_extensions;
    // gl_extensions and device come from the fixture's real context; initialize reads both lists
    // and the limits from it.
    registry.initialize(device);
    EXPECT_EQ(registry.hdc, device);
    EXPECT_GT(registry.glExtensions.count(), 10u);
    EXPECT_TRUE(registry.available("GL_ARB_texture_env_dot3"));
    EXPECT_TRUE(registry.available("WGL_EXT_swap_control"));
    EXPECT_FALSE(registry.available("WGL_ARB_pbuffer"));
    EXPECT_FALSE(registry.available("WGL_ARB_render_texture"));
    EXPECT_EQ(registry.maxLights, 8);
    EXPECT_GT(registry.maxTextureCoords, 0);
    EXPECT_GT(registry.maxTextureImageUnits, 0);
    EXPECT_GT(registry.maxCubeMapSize, 0);
    EXPECT_GE(registry.maxAnisotropy, 2.f);
    EXPECT_EQ(registry.maxGeneralCombiners, 0);
    // The rejected limit queries leave no error behind.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    Platform::clearCapturedMessages();
    // Both masks load without failure or message on this renderer.
    EXPECT_TRUE(registry.init(0x2491));
    EXPECT_TRUE(registry.init(0x64D5));
    EXPECT_TRUE(Platform::capturedMessages().empty());
    EXPECT_NE(OpenGLExtPointer::glGenFramebuffers, nullptr);
    EXPECT_NE(OpenGLExtPointer::glUseProgramObject, nullptr);
    EXPECT_NE(OpenGLExtPointer::wglSwapInterval, nullptr);
    // Register combiners and pixel buffers are absent.
    EXPECT_FALSE(registry.init(0x2));
    EXPECT_FALSE(registry.init(0x100 | 0x200));
    EXPECT_EQ(OpenGLExtPointer::glCombinerInput, nullptr);
    EXPECT_EQ(OpenGLExtPointer::wglCreatePbuffer, nullptr);

    // The loaded pointers work.
    GLuint buffer = 0;
    // Calling the loaded buffer functions shows they are real driver entry points: a buffer is
    // created, bound, recognised and deleted.
    OpenGLExtPointer::glGenBuffers(1, &buffer);
    EXPECT_NE(buffer, 0u);
    OpenGLExtPointer::glBindBuffer(GL_ARRAY_BUFFER, buffer);
    EXPECT_TRUE(OpenGLExtPointer::glIsBuffer(buffer));
    OpenGLExtPointer::glBindBuffer(GL_ARRAY_BUFFER, 0);
    OpenGLExtPointer::glDeleteBuffers(1, &buffer);
}
