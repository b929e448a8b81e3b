#include "engine/font.h"
#include "engine/textout.h"
#include "platform/message_box.h"
#include "platform/raster_font.h"
#include "support/gl_context.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Engine::GLRasterFont;

struct FontDeleter {
    void operator()(Platform::RasterFontRecord* font) const { Platform::deleteRasterFont(font); }
};
using FontPointer = std::unique_ptr<Platform::RasterFontRecord, FontDeleter>;

TEST(RasterFontFace, Windows1252MapsToUnicode) {
    EXPECT_EQ(Platform::windows1252ToUnicode('A'), U'A');
    EXPECT_EQ(Platform::windows1252ToUnicode(0x80), U'\u20AC');
    EXPECT_EQ(Platform::windows1252ToUnicode(0x8A), U'\u0160');
    EXPECT_EQ(Platform::windows1252ToUnicode(0x9F), U'\u0178');
    EXPECT_EQ(Platform::windows1252ToUnicode(0x81), char32_t(0x81));
    EXPECT_EQ(Platform::windows1252ToUnicode(0xE9), U'\u00E9');
}

// The face the size relations below are measured on, installed by
// scripts/setup (fonts-dejavu-core). The default "helvetica" finds whatever
// sans face a machine prefers, and faces differ in exactly these relations:
// some have ascent plus descent equal to the em, or a bold "W" as wide as
// the regular one.
constexpr char MeasuredFace[] = "DejaVu Sans";

FontPointer measuredFont(int height, int weight) {
    FontPointer font(Platform::createRasterFont(MeasuredFace, height, weight, false));
    if (font) {
        const std::string file = Platform::rasterFontFile(font.get());
        const std::string name = file.substr(file.find_last_of('/') + 1);
        EXPECT_EQ(name.rfind("DejaVuSans", 0), 0u)
            << MeasuredFace << " resolves to " << file << "; scripts/setup installs fonts-dejavu-core";
    }
    return font;
}

TEST(RasterFontFace, HeightsSelectCharacterOrCellSize) {
    FontPointer usual(Platform::createRasterFont(nullptr, -16, Platform::FontWeightNormal, false));
    ASSERT_TRUE(usual);
    EXPECT_STRNE(Platform::rasterFontFile(usual.get()), "");

    // This face's ascent plus descent is larger than its em.
    FontPointer character = measuredFont(-16, Platform::FontWeightNormal);
    FontPointer cell = measuredFont(16, Platform::FontWeightNormal);
    ASSERT_TRUE(character && cell);
    Platform::GlyphBitmap tall, short_;
    ASSERT_TRUE(Platform::rasterFontGlyph(character.get(), 'H', tall));
    ASSERT_TRUE(Platform::rasterFontGlyph(cell.get(), 'H', short_));
    // The cell includes the space above capitals and below the baseline.
    EXPECT_GT(tall.rows, short_.rows);
    EXPECT_LE(tall.rows, 16);
    EXPECT_EQ(tall.bits.size(), std::size_t((tall.width + 7) / 8 * tall.rows));

    for (int bad : {0, 5000, -5000})
        EXPECT_EQ(Platform::createRasterFont(nullptr, bad, Platform::FontWeightNormal, false), nullptr)
            << bad;
}

TEST(RasterFontFace, WidthsComeFromAdvancesAndControlsHaveNone) {
    // This face's bold "W" advances further than its regular one.
    FontPointer regular = measuredFont(-16, Platform::FontWeightNormal);
    FontPointer bold = measuredFont(-16, Platform::FontWeightBold);
    ASSERT_TRUE(regular && bold);
    int widths[256], boldWidths[256];
    ASSERT_TRUE(Platform::rasterFontWidths(regular.get(), 0, 255, widths));
    ASSERT_TRUE(Platform::rasterFontWidths(bold.get(), 0, 255, boldWidths));
    for (int c = 0; c < 32; ++c)
        EXPECT_EQ(widths[c], 0) << c;
    EXPECT_GT(widths['W'], widths['i']);
    EXPECT_GT(boldWidths['W'], widths['W']);
    Platform::GlyphBitmap euro;
    ASSERT_TRUE(Platform::rasterFontGlyph(regular.get(), 0x80, euro));
    EXPECT_EQ(euro.advance, widths[0x80]);
    EXPECT_GT(euro.rows, 0);
    Platform::GlyphBitmap cr;
    ASSERT_TRUE(Platform::rasterFontGlyph(regular.get(), '\r', cr));
    EXPECT_EQ(cr.advance, 0);
    EXPECT_TRUE(cr.bits.empty());

    EXPECT_FALSE(Platform::rasterFontWidths(regular.get(), 10, 256, widths));
    EXPECT_FALSE(Platform::rasterFontWidths(nullptr, 0, 255, widths));
}

// Draws into the 64 x 64 test surface with one unit per pixel.
class RasterFontDrawing : public GLContextTest {
protected:
    void SetUp() override {
        GLContextTest::SetUp();
        Platform::clearCapturedMessages();
        glViewport(0, 0, Size, Size);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, Size, 0, Size, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        clear();
    }

    static void clear() {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    static constexpr int Size = 64;

    // Pixels whose colour is near (r, g, b) in 0..255, in rows y0 to y1.
    static int countPixels(int r, int g, int b, int y0 = 0, int y1 = Size - 1) {
        std::vector<unsigned char> pixels(Size * Size * 4);
        glReadPixels(0, 0, Size, Size, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        int count = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = 0; x < Size; ++x) {
                const unsigned char* p = &pixels[(y * Size + x) * 4];
                if (std::abs(p[0] - r) < 8 && std::abs(p[1] - g) < 8 && std::abs(p[2] - b) < 8)
                    ++count;
            }
        return count;
    }

    static Engine::TFontState at(float x, float y) {
        Engine::TFontState state;
        state.position[0] = x;
        state.position[1] = y;
        return state;
    }
};

TEST_F(RasterFontDrawing, MakeRemakeAndUnmake) {
    GLRasterFont never;
    never.unmake();
    EXPECT_FALSE(never.isMade());

    GLRasterFont font;
    // A failed first make reserves nothing.
    EXPECT_FALSE(font.make(device, nullptr, 0, Engine::FontRegular));
    EXPECT_FALSE(font.isMade());

    ASSERT_TRUE(font.make(device, nullptr, 16, Engine::FontRegular));
    ASSERT_TRUE(font.isMade());
    EXPECT_EQ(font.getHeight(), 16);
    const unsigned int base = font.listBase;
    EXPECT_TRUE(glIsList(base) && glIsList(base + 223));

    ASSERT_TRUE(font.remake("helvetica", -16, Engine::FontBold | Engine::FontItalic));
    EXPECT_EQ(font.listBase, base);
    EXPECT_EQ(font.getHeight(), 16);
    EXPECT_EQ(font.size, -16);

    // A failed remake keeps the glyphs and their height.
    EXPECT_FALSE(font.remake(nullptr, 100000, Engine::FontRegular));
    EXPECT_EQ(font.listBase, base);
    EXPECT_EQ(font.getHeight(), 16);

    font.unmake();
    EXPECT_FALSE(font.isMade());
    EXPECT_FALSE(glIsList(base));
    EXPECT_TRUE(Platform::capturedMessages().empty());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RasterFontDrawing, MeasuresBytesAbove127) {
    GLRasterFont font;
    ASSERT_TRUE(font.make(device, nullptr, 16, Engine::FontRegular));
    EXPECT_GT(font.widths[0xE9], 0);
    EXPECT_EQ(font.getWidth("\xE9"), float(font.widths[0xE9]));
    EXPECT_EQ(font.getWidth("\xE9x", 1), float(font.widths[0xE9]));
    EXPECT_EQ(font.getWidth('\xE9'), float(font.widths[0xE9]));
    EXPECT_EQ(font.getWidth(""), 0);
    EXPECT_EQ(font.getWidth("a\r\n"), float(font.widths['a']));
}

TEST_F(RasterFontDrawing, UnreadableWidthsAreZeroAndReportedOnce) {
    auto previous =
        Platform::setRasterFontWidthReader([](Platform::RasterFont, unsigned, unsigned, int* widths) {
            for (int i = 0; i < 256; ++i)
                widths[i] = 12345; // what a half-done read may leave
            return false;
        });
    GLRasterFont font;
    const bool made = font.make(device, nullptr, 16, Engine::FontRegular);
    Platform::setRasterFontWidthReader(previous);
    ASSERT_TRUE(made);
    for (int c = 0; c < 256; ++c)
        ASSERT_EQ(font.widths[c], 0) << c;
    const auto messages = Platform::capturedMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "error");
    EXPECT_EQ(messages[0].text, "unable to gather font width attribute");
}

TEST_F(RasterFontDrawing, WhiteGlyphCoversPixelsOnBlack) {
    GLRasterFont font;
    ASSERT_TRUE(font.make(device, nullptr, 16, Engine::FontRegular));
    font.begin(at(4, 30));
    font.write("H");
    font.end();
    // The glyph sits on the baseline: pixels above it, none below.
    EXPECT_GT(countPixels(255, 255, 255, 30, 45), 10);
    EXPECT_EQ(countPixels(255, 255, 255, 0, 29), 0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RasterFontDrawing, ControlBytesCallNoListBelowTheFont) {
    // Names taken first, so the 32 names below the font's are real names.
    const GLuint below = glGenLists(32);
    ASSERT_NE(below, 0u);
    GLRasterFont font;
    ASSERT_TRUE(font.make(device, nullptr, 16, Engine::FontRegular));
    ASSERT_GE(font.listBase, 32u);
    // Lists where control bytes would land: each paints a large block.
    std::vector<unsigned char> block(8 * 32, 0xFF);
    for (unsigned char code : {'\0', '\t', '\n', '\r', '\x1F'}) {
        glNewList(font.listBase - 32 + code, GL_COMPILE);
        glBitmap(32, 32, 0, 0, 0, 0, block.data());
        glEndList();
    }
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(countPixels(255, 255, 255), 0);
    font.begin(at(4, 20));
    font.write("\t\r\n\x1F", 4);
    font.write("\r");
    font.end();
    EXPECT_EQ(countPixels(255, 255, 255), 0);

    // Printable bytes around them still draw.
    font.begin(at(4, 20));
    font.write("\rI\r", 3);
    font.end();
    EXPECT_GT(countPixels(255, 255, 255), 0);
    for (unsigned char code : {'\0', '\t', '\n', '\r', '\x1F'})
        glDeleteLists(font.listBase - 32 + code, 1);
    glDeleteLists(below, 32);
}

TEST_F(RasterFontDrawing, TextoutPrintsColouredTaggedLines) {
    Engine::CTextout<GLRasterFont> out;
    ASSERT_TRUE(out.getFont().make(device, nullptr, 16, Engine::FontRegular));
    out.locate(2, 46, 0);
    out.color(1, 0, 0);
    out.println("H");
    EXPECT_EQ(out.line(), 1u);
    out.writeTaggedLine("H~00FF00FFH", '~');
    EXPECT_EQ(out.line(), 2u);
    // The first line lies above y 46 - 16, the second below it.
    EXPECT_GT(countPixels(255, 0, 0, 46, 63), 10);
    EXPECT_GT(countPixels(255, 0, 0, 30, 45), 10);
    EXPECT_GT(countPixels(0, 255, 0, 30, 45), 10);
    EXPECT_EQ(countPixels(0, 255, 0, 46, 63), 0);
    // The green H follows the red one on the same line.
    EXPECT_EQ(countPixels(255, 255, 255), 0);

    clear();
    out.color(1, 1, 1);
    out.locate(2, 46, 0);
    out.print("I\nI");
    EXPECT_EQ(out.line(), 1u);
    EXPECT_GT(countPixels(255, 255, 255, 46, 63), 0);
    EXPECT_GT(countPixels(255, 255, 255, 30, 45), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
