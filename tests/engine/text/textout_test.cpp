/*
 * Tests for CVirtualTextout, driven through a subclass that logs every device call as a string and
 * treats each character as wide as its byte value. Each test then compares the logged call
 * sequence, the line counter and the state fields with fixed expectations. The tests cover how
 * text is split into lines, how the state stack saves and restores, which fields each setter
 * changes, how widths are scaled, how colour tags work and how hex digits are read.
 */
#include "engine/textout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Engine::TFontColor;

// Formats the four components with two decimals so colours can be compared as text rather than as
// floats; for example (1, 0.5, 0, 1) becomes "1.00,0.50,0.00,1.00".
std::string colorText(const TFontColor& c) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f,%.2f,%.2f,%.2f", c.r, c.g, c.b, c.a);
    return text;
}

// Records the device calls; a character is as wide as its byte value.
class CRecordingTextout : public Engine::CVirtualTextout {
public:
    // One entry per device call, in call order: "begin N" with the line at that moment, the
    // segment text in quotes, "end", or "color r,g,b,a".
    std::vector<std::string> calls;

    // Logging state.line at each begin shows which line the textout had counted when output of
    // that line started.
    void beginOutput() override { calls.push_back("begin " + std::to_string(state.line)); }
    void writeSegment(const char* text, unsigned int count) override {
        calls.push_back("'" + std::string(text, count) + "'");
    }
    void endOutput() override { calls.push_back("end"); }
    void alterColor(const TFontColor& color) override { calls.push_back("color " + colorText(color)); }
    using CVirtualTextout::getUnscaledWidth;
    // The bytes are summed as unsigned, so bytes above 0x7F add a large positive width; for
    // example "AB" gives 65 + 66 = 131.
    float getUnscaledWidth(const char* text, unsigned int count) override {
        float sum = 0;
        for (unsigned int i = 0; i < count; ++i)
            sum += float(static_cast<unsigned char>(text[i]));
        return sum;
    }
    // Measures up to the terminator by handing the length to the counted form.
    float getUnscaledWidth(const char* text) override {
        return getUnscaledWidth(text, unsigned(strlen(text)));
    }
};

using Calls = std::vector<std::string>;

TEST(Textout, WriteSplitsLinesAndCountsThem) {
    struct Case {
        const char* name;
        void (*run)(CRecordingTextout&);
        Calls calls;
        unsigned int line;
    } cases[] = {
        {"two lines",
         [](CRecordingTextout& t) { t.write("a\nb"); },
         {"begin 3", "'a'", "end", "begin 4", "'b'", "end"},
         4},
        {"writeln",
         [](CRecordingTextout& t) { t.writeln("a\nb"); },
         {"begin 3", "'a'", "end", "begin 4", "'b'", "end"},
         5},
        {"trailing line end",
         [](CRecordingTextout& t) { t.write("a\n"); },
         {"begin 3", "'a'", "end", "begin 4", "''", "end"},
         4},
        {"counted stops at count",
         [](CRecordingTextout& t) { t.write("ab\ncd", 2); },
         {"begin 3", "'ab'", "end"},
         3},
        {"count 0", [](CRecordingTextout& t) { t.write("abc", 0); }, {}, 3},
        {"empty text", [](CRecordingTextout& t) { t.write(""); }, {"begin 3", "end"}, 3},
        {"null", [](CRecordingTextout& t) { t.write(static_cast<const char*>(nullptr)); }, {}, 3},
        {"writeln null", [](CRecordingTextout& t) { t.writeln(static_cast<const char*>(nullptr)); }, {}, 4},
        {"writeln empty string", [](CRecordingTextout& t) { t.writeln(CString()); }, {}, 4},
        {"string",
         [](CRecordingTextout& t) { t.write(CString("x\ny")); },
         {"begin 3", "'x'", "end", "begin 4", "'y'", "end"},
         4},
    };
    // A fresh recorder for each case keeps calls and state from leaking into the next case.
    for (const Case& c : cases) {
        CRecordingTextout out;
        out.line(3);
        c.run(out);
        EXPECT_EQ(out.calls, c.calls) << c.name;
        EXPECT_EQ(out.line(), c.line) << c.name;
    }
}

// pushState saves colour, position, scale and line together, so everything changed after the push
// is undone by a single pop.
TEST(Textout, StateStackRestoresEverythingAndToleratesUnbalancedUse) {
    CRecordingTextout out;
    out.color(0.1f, 0.2f, 0.3f, 0.4f);
    out.locate(0.5f, 0.6f, 0.7f);
    out.setScale(2, 3);
    out.line(9);
    out.pushState();
    out.color(1, 0, 0);
    out.move(1, 1, 1);
    out.scale(2, 2);
    EXPECT_EQ(out.line(), 0u); // move resets the line
    out.popState();
    EXPECT_EQ(colorText(out.state.color), "0.10,0.20,0.30,0.40");
    EXPECT_FLOAT_EQ(out.state.position[0], 0.5f);
    EXPECT_FLOAT_EQ(out.state.position[2], 0.7f);
    EXPECT_FLOAT_EQ(out.state.scale[0], 2);
    EXPECT_FLOAT_EQ(out.state.scale[1], 3);
    EXPECT_EQ(out.line(), 9u);

    // A pop with nothing saved changes nothing.
    out.popState();
    EXPECT_EQ(out.line(), 9u);
    EXPECT_EQ(colorText(out.state.color), "0.10,0.20,0.30,0.40");

    // Saves beyond the stack are dropped: the first 256 survive.
    for (unsigned int i = 0; i < 300; ++i) {
        out.line(i);
        out.pushState();
    }
    EXPECT_EQ(out.savedStates(), 256u);
    for (unsigned int i = 0; i < 300; ++i)
        out.popState();
    EXPECT_EQ(out.line(), 0u);
    EXPECT_EQ(out.savedStates(), 0u);
}

// color and setScale leave the line counter alone, while locate sets it back to 0. color3a takes
// three doubles for RGB and a separate alpha.
TEST(Textout, StateSettersOnlyTouchTheirField) {
    CRecordingTextout out;
    out.line(4);
    out.color(1, 0, 0);
    out.setScale(0.5f, 2);
    EXPECT_EQ(out.line(), 4u);
    out.locate(0.25f, 0.5f, 0);
    EXPECT_EQ(out.line(), 0u);
    const double rgb[3] = {0, 0.5, 1};
    out.color3a(rgb, 0.25f);
    EXPECT_EQ(colorText(out.state.color), "0.00,0.50,1.00,0.25");
}

// setScale(0.5, 1) halves the width. With a count of 1, only the first byte of the two is
// measured. The CString overload of getUnscaledWidth is reachable through the using declaration.
TEST(Textout, ScaledWidthsUseEveryByteUnsigned) {
    CRecordingTextout out;
    out.setScale(0.5f, 1);
    EXPECT_FLOAT_EQ(out.getScaledWidth("AB"), (65 + 66) / 2.f);
    EXPECT_FLOAT_EQ(out.getScaledWidth("\xE9\xE9", 1), 0xE9 / 2.f);
    EXPECT_FLOAT_EQ(out.getScaledWidth(CString("\xE9")), 0xE9 / 2.f);
    EXPECT_FLOAT_EQ(out.getUnscaledWidth(CString("AB")), 131.f);
}

// After the marker, eight hex digits set RGBA and the keywords push and pop save and restore the
// colour. Every tag ends the current segment, which is where the empty '' segments come from. For
// "~pUsh~FF0000FF~POPx", the segments before push, between push and the colour, and between the
// colour and pop are all empty.
TEST(Textout, ColourTags) {
    const std::string white = "color 1.00,1.00,1.00,1.00";
    const std::string yellow = "color 1.00,1.00,0.00,1.00";
    const std::string red = "color 1.00,0.00,0.00,1.00";
    struct Case {
        const char* text;
        Calls calls;
    } cases[] = {
        {"a~FFFF00FFb", {"begin 0", "'a'", yellow, "'b'", "end"}},
        // Keywords in any case; the character after a keyword is not eaten.
        {"~pUsh~FF0000FF~POPx", {"begin 0", "''", "''", red, "''", white, "'x'", "end"}},
        // Too short to count: the tag alone is skipped.
        {"~push", {"begin 0", "''", "'push'", "end"}},
        {"~pop", {"begin 0", "''", "'pop'", "end"}},
        {"a~12", {"begin 0", "'a'", "'12'", "end"}},
        // Non-hex digits count 0.
        {"~zzFF00FFq", {"begin 0", "''", "color 0.00,1.00,0.00,1.00", "'q'", "end"}},
        // A pop with nothing pushed leaves the colour alone.
        {"~popx", {"begin 0", "''", "'x'", "end"}},
        // A new line continues in the tagged colour.
        {"~FF0000FFa\nb", {"begin 0", "''", red, "'a'", "end", "begin 1", red, "'b'", "end"}},
        {"", {"begin 0", "end"}},
    };
    for (const Case& c : cases) {
        CRecordingTextout out;
        out.writeTagged(c.text, '~');
        EXPECT_EQ(out.calls, c.calls) << c.text;
        // Whatever colours the tags set, writeTagged leaves state.color at the default white it
        // started with.
        EXPECT_EQ(colorText(out.state.color), "1.00,1.00,1.00,1.00") << c.text;
    }

    // writeTaggedLine advances the line to 1. The later null writeTagged adds no calls.
    CRecordingTextout out;
    out.writeTaggedLine(CString("x"), '~');
    EXPECT_EQ(out.line(), 1u);
    out.writeTagged(static_cast<const char*>(nullptr), '~');
    EXPECT_EQ(out.calls, (Calls{"begin 0", "'x'", "end"}));
}

// hexStr reads two digits, high one first, and a non-hex digit counts as 0, so "g1" gives 0 * 16 +
// 1 = 1.
TEST(Textout, HexDigits) {
    EXPECT_EQ(Engine::hexStr("00"), 0);
    EXPECT_EQ(Engine::hexStr("fF"), 255);
    EXPECT_EQ(Engine::hexStr("9a"), 0x9a);
    EXPECT_EQ(Engine::hexStr("g1"), 1);
    EXPECT_EQ(Engine::hexChar('G'), 0);
}

} // namespace
