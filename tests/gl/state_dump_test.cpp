// The state dump and the extension listings.

#include "engine/gl/extensions.h"
#include "gl/extension_texts.h"
#include "support/gl_context.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace Engine;

namespace {

bool contains(const CString& text, const std::string& part) {
    return std::string(text.c_str()).find(part) != std::string::npos;
}

} // namespace

TEST(ExtensionListing, ColumnsRunDownwardAndEveryColumnIsPadded) {
    CExtCont list;
    // Five entries in two columns need 3 rows. Column 0 holds a, bbb and cc, padded to 3+2=5;
    // column 1 holds dddd and e, padded to 6. The third row has only cc.
    list.divide("a bbb cc dddd e");
    EXPECT_STREQ(list.listColumns("> ", 2).c_str(), "> a    dddd  \n"
                                                    "> bbb  e     \n"
                                                    "> cc   \n");
    // Zero columns lays out the same as one column.
    EXPECT_STREQ(list.listColumns("", 0).c_str(), list.listColumns("", 1).c_str());
    // With nine columns there is one row, and each entry is padded by 2.
    EXPECT_STREQ(list.listColumns("", 9).c_str(), "a  bbb  cc  dddd  e  \n");
    CExtCont empty;
    // An empty list has no rows, so the prefix is not written either.
    EXPECT_STREQ(empty.listColumns("> ", 3).c_str(), "");
}

// Each entry counts its length plus 2. At width 13, GL_a and GL_bb make 6+7=13 and fit; GL_ccc
// would reach 21 and goes to a new line. At width 3 even GL_a breaks the line, leaving an empty
// first line. Width 0 never wraps.
TEST(ExtensionListing, CommaListWrapsBeforeTheEntryThatPassesTheWidth) {
    CExtCont list;
    list.divide("GL_a GL_bb GL_ccc");
    EXPECT_STREQ(list.listExtensions("  ", 0).c_str(), "  GL_a, GL_bb, GL_ccc");
    EXPECT_STREQ(list.listExtensions("  ", 13).c_str(), "  GL_a, GL_bb, \n  GL_ccc");
    EXPECT_STREQ(list.listExtensions("  ", 3).c_str(), "  \n  GL_a, \n  GL_bb, \n  GL_ccc");
}

namespace {

// The column listing written out: rows of prefix, then each column's entry
// padded to its longest entry plus 2, entries running down the columns.
std::string columnsByRule(const std::vector<std::string>& list, const std::string& prefix, unsigned columns) {
    // Zero columns is treated as one column.
    if (columns == 0)
        columns = 1;
    const std::size_t n = list.size();
    // The rows are rounded up. Entry k goes in column k / rows; an empty list gives 0 rows, but
    // the loop then never divides.
    const std::size_t rows = (n + columns - 1) / columns;
    std::vector<std::size_t> widths(columns, 0);
    for (std::size_t k = 0; k < n; ++k)
        widths[k / rows] = std::max(widths[k / rows], list[k].size() + 2);
    std::string text;
    for (std::size_t row = 0; row < rows; ++row) {
        text += prefix;
        for (std::size_t column = 0; column < columns; ++column)
            if (column * rows + row < n) {
                const std::string& entry = list[column * rows + row];
                text += entry + std::string(widths[column] - entry.size(), ' ');
            }
        text += "\n";
    }
    return text;
}

// The comma listing written out: a new line and the prefix before an entry
// that would take the line (prefix not counted) past maxWidth.
std::string commaListByRule(const std::vector<std::string>& list, const std::string& prefix,
                            unsigned maxWidth) {
    std::string text = prefix;
    std::size_t width = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The test runs before the entry is added, so a wrap comes before an entry that would pass
        // maxWidth. The ", " is counted for the last entry too.
        if (maxWidth && width + list[i].size() + 2 > maxWidth) {
            text += "\n" + prefix;
            width = 0;
        }
        text += list[i] + (i + 1 < list.size() ? ", " : "");
        width += list[i].size() + 2;
    }
    return text;
}

struct ListingCase {
    const char* what;
    std::string text;
};

std::vector<ListingCase> listingCases() {
    // A name of 8 + 852 = 860 characters.
    std::string longName = "GL_LONG_";
    longName.append(852, 'q');
    return {
        {"no entry", ""},
        {"one entry", "GL_only"},
        {"three entries", "GL_b GL_a GL_c"},
        {"thousands of entries, most repeated", ExtensionTexts::manyNames(4000, 500, 7)},
        // Past 255 characters a width held in a byte would wrap.
        {"one entry of 860 characters among 230 short ones",
         ExtensionTexts::manyNames(100, 90, 8) + longName + " " + ExtensionTexts::manyNames(130, 90, 9)},
        {"entries of 254, 255 and 300 characters",
         std::string(254, 'a') + " " + std::string(255, 'b') + " GL_x " + std::string(300, 'c') + " GL_y"},
    };
}

} // namespace

TEST(ExtensionListing, ColumnsFollowTheRuleForEveryListAndColumnCount) {
    using namespace std::string_literals;
    for (const ListingCase& c : listingCases()) {
        CExtCont list;
        list.divide(c.text.c_str());
        const std::vector<std::string> names = ExtensionTexts::entries(list);
        // The column count is cast to unsigned char, so 255 is the largest count tried. The ""s
        // literal keeps the zero byte inside "\t\0|", giving a three-character prefix. The failure
        // message prints the prefix's length because the prefix itself holds a zero.
        for (unsigned columns : {0u, 1u, 2u, 7u, 255u})
            for (const std::string& prefix : {""s, "> "s, "\t\0|"s})
                EXPECT_EQ(ExtensionTexts::bytes(list.listColumns(ExtensionTexts::text(prefix),
                                                                 static_cast<unsigned char>(columns))),
                          columnsByRule(names, prefix, columns))
                    << c.what << ", " << columns << " columns, prefix of " << prefix.size();
    }
}

TEST(ExtensionListing, CommaListFollowsTheRuleForEveryListAndWidth) {
    using namespace std::string_literals;
    for (const ListingCase& c : listingCases()) {
        CExtCont list;
        list.divide(c.text.c_str());
        const std::vector<std::string> names = ExtensionTexts::entries(list);
        // Widths range from 0, which never wraps, to 100000, which is longer than any line here.
        for (unsigned maxWidth : {0u, 1u, 13u, 80u, 300u, 100000u})
            for (const std::string& prefix : {""s, "  "s, "\t\0|"s})
                EXPECT_EQ(ExtensionTexts::bytes(list.listExtensions(ExtensionTexts::text(prefix), maxWidth)),
                          commaListByRule(names, prefix, maxWidth))
                    << c.what << ", width " << maxWidth << ", prefix of " << prefix.size();
    }
}

// A text holds less than 4 GiB; a listing that would not fit comes back
// empty instead of a length that wrapped around.
TEST(ExtensionListing, ListingTooLongForATextComesBackEmpty) {
    // 70000 'q's, then 70000 " a", give 70001 entries.
    std::string text(70000, 'q');
    for (unsigned i = 0; i < 70000; ++i)
        text += " a";
    CExtCont list;
    list.divide(text.c_str());
    ASSERT_EQ(list.count(), 70001u);
    // One column: 70001 rows padded to 70002 characters.
    EXPECT_EQ(list.listColumns("", 1).Length(), 0u);
    // A prefix of 70000 characters before each of 70001 entries.
    const CString prefix(std::string(70000, '>').c_str());
    EXPECT_EQ(list.listExtensions(prefix, 1).Length(), 0u);
}

using StateDumpTest = GLContextTest;

TEST_F(StateDumpTest, DescribesTestsArraysAndEnabledTextureLayers) {
    CExtension& registry = gl_extensions;
    registry.initialize(device);
    ASSERT_TRUE(registry.init(0x1 | 0x40));
    // Layer 2 is used below, so at least three texture coordinate units are needed.
    ASSERT_GE(registry.maxTextureCoords, 3);

    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.5f);
    OpenGLExtPointer::glActiveTexture(GL_TEXTURE2);
    glEnable(GL_TEXTURE_3D);
    // Unit 1 is left active on purpose: the dump must end with unit 0 active.
    OpenGLExtPointer::glActiveTexture(GL_TEXTURE1);
    float normals[3] = {};
    glNormalPointer(GL_FLOAT, 0, normals);
    glEnableClientState(GL_NORMAL_ARRAY);

    CString state = registry.renderState();
    EXPECT_TRUE(contains(state, "OpenGL state:\n  Projection:\nmatrix f(4x4)\n1 0 0 0 \n0 1 0 0 "))
        << state.c_str();
    EXPECT_TRUE(contains(state, "\n  Program:\n0\n"));
    // The number is formatted through CString itself, so the test does not depend on how floats
    // are written out.
    EXPECT_TRUE(contains(state, "\n  AlphaTest: enabled (> " + std::string(CString(0.5f).c_str()) + ")\n"));
    EXPECT_TRUE(contains(state, "\n  DepthTest: disabled\n"));
    EXPECT_TRUE(contains(state, "\n  VertexArray: disabled\n"));
    // The pointer's value changes from run to run, so only its "0x" start is matched.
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
    // With GL_ALWAYS the comparison sign is a blank. A zero layer count suppresses the texture
    // layer part altogether.
    registry.maxTextureCoords = 0;
    state = registry.renderState();
    EXPECT_TRUE(contains(state, "\n  AlphaTest: enabled ( " + std::string(CString(0.5f).c_str()) + ")\n"));
    // Without texture layers the text ends with the normal array's line.
    std::string text = state.c_str();
    std::size_t last = text.rfind("\n  NormalArray: (num: 3;");
    ASSERT_NE(last, std::string::npos);
    // The next line break after the normal array line is the dump's last character.
    EXPECT_EQ(text.find('\n', last + 1), text.size() - 1);

    // Undoes the state changes. The error check then confirms that none of the calls in the test
    // raised a GL error.
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisable(GL_ALPHA_TEST);
    OpenGLExtPointer::glActiveTexture(GL_TEXTURE2);
    glDisable(GL_TEXTURE_3D);
    OpenGLExtPointer::glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
