/*
 * Checks the text forms of integers, float arrays and rectangles against exact strings. Each
 * CString result goes through the text helper, so it is compared as a std::string of its stated
 * length.
 */
#include "math/number_text.h"
#include "math/rect.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

namespace {

// The string is built from the pointer and the length field, not by stopping at a terminator, so a
// wrong length shows up as a mismatch.
std::string text(const CString& s) {
    return std::string(s.c_str(), s.length);
}

TEST(NumberText, IntegersIncludingExtremes) {
    EXPECT_EQ(text(Math::int2str<long long, unsigned long long>(0)), "0");
    EXPECT_EQ(text(Math::int2str<long long, unsigned long long>(-1)), "-1");
    EXPECT_EQ(text(Math::int2str<long long, unsigned long long>(1234567890123LL)), "1234567890123");
    // LLONG_MIN has no positive counterpart in long long, and this case checks that its magnitude,
    // 9223372036854775808, still prints in full.
    EXPECT_EQ(text(Math::int2str<long long, unsigned long long>(LLONG_MIN)), "-9223372036854775808");
    EXPECT_EQ(text(Math::int2str<long long, unsigned long long>(LLONG_MAX)), "9223372036854775807");
    EXPECT_EQ(text(Math::uint2str<unsigned long long>(0)), "0");
    EXPECT_EQ(text(Math::uint2str<unsigned long long>(ULLONG_MAX)), "18446744073709551615");
}

TEST(NumberText, ValueArrays) {
    const float values[3] = {1.5f, -2, 0.25f};
    EXPECT_EQ(text(Math::_toString(values, 3)), "f(1.5, -2, 0.25)");
    EXPECT_EQ(text(Math::_toString(values, 1)), "f(1.5)");
    // A null pointer with count 0 prints as an empty list. A null pointer with a non-zero count
    // prints NULL instead of reading elements.
    EXPECT_EQ(text(Math::_toString(static_cast<const float*>(nullptr), 0)), "f()");
    EXPECT_EQ(text(Math::_toString(static_cast<const float*>(nullptr), 3)), "f(NULL)");
    EXPECT_EQ(Math::vChar<float>(), 'f');
    EXPECT_EQ(text(Math::v2str(0.5f)), text(CString(0.5f)));
}

TEST(Rect, MeasuresAndText) {
    Math::CRect<float> unit(0, 0, 1, 1);
    EXPECT_EQ(unit.aspect(), 1.0f);
    Math::CRect<float> graph(0.8f, 0.85f, 1, 1);
    EXPECT_FLOAT_EQ(graph.width(), 0.2f);
    EXPECT_FLOAT_EQ(graph.height(), 0.15f);
    Math::CRect<float> reversed(1, 0, 0, 1);
    // Width is right minus left with no reordering, so a reversed rectangle gives -1 rather than
    // 1.
    EXPECT_EQ(reversed.width(), -1.0f);
    EXPECT_EQ(text(Math::CRect<float>(0, 0.5f, 1, 1).toString()), "(0, 0.5) - (1, 1)");
    unit.set(-1, 2, 3, 4);
    EXPECT_EQ(text(unit.toString()), "(-1, 2) - (3, 4)");
    // The same text comes back when toString is reached through the IToString base reference.
    const IToString& described = unit;
    EXPECT_EQ(text(described.toString()), "(-1, 2) - (3, 4)");
    // With top and bottom both 1 the height is 0, so the aspect is not finite. Only that is
    // checked, not whether it is an infinity or NaN.
    EXPECT_FALSE(std::isfinite(Math::CRect<float>(0, 1, 1, 1).aspect()));
}

} // namespace
