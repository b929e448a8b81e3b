/*
 * Checks the element types that each hold one typed value: the bytes save writes, load reading
 * them back, text conversion through setAsString, and the behaviour on short reads, unknown type
 * tags and failed writes. type2element builds an element for a type tag. A bare CDataElement reads
 * and writes caller-owned bytes directly, and its duplicate still points at them, while a typed
 * element's duplicate is a separate value. Elements are written back to back with no padding, so a
 * load that stopped in the wrong place would shift every following field.
 */
#include "io/typed_config/data_element.h"

#include "typed_support.h"

#include <gtest/gtest.h>

using namespace Config;
using namespace TypedTest;

namespace {

// What save writes for one element, and that load into a fresh element of
// the same type reads it back to the same text.
struct BytesCase {
    eDataType type;
    const char* text;
    // Integers are four little-endian bytes, a bool is one byte, and a string is its four-byte
    // length followed by the characters with no terminator.
    std::string expected;
};

} // namespace

TEST(DataElement, BinaryFormAndRoundTrip) {
    const BytesCase cases[] = {
        {DataInt, "-2", bytes({0xFE, 0xFF, 0xFF, 0xFF})},
        {DataInt, "0x1F", bytes({0x1F, 0, 0, 0})},
        {DataFloat, "2.5", bytes({0, 0, 0x20, 0x40})},
        {DataBool, "true", bytes({1})},
        {DataBool, "off", bytes({0})},
        {DataString, "ab", bytes({2, 0, 0, 0, 'a', 'b'})},
        {DataString, "", bytes({0, 0, 0, 0})},
    };
    for (const BytesCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::unique_ptr<CDataElement> element(type2element(c.type));
        ASSERT_TRUE(element->setAsString(c.text));
        File f = fileWith("");
        element->save(f.get());
        EXPECT_EQ(contents(f.get()), c.expected);

        std::rewind(f.get());
        std::unique_ptr<CDataElement> loaded(type2element(c.type));
        ASSERT_TRUE(loaded->load(f.get()));
        // Both sides are compared as text, so "off" must reload as the same text the element gives
        // for false.
        EXPECT_EQ(std::string(loaded->getAsString().c_str()), std::string(element->getAsString().c_str()));
    }
}

TEST(DataElement, RecordOfSeveralElementsHasNoPadding) {
    CIntDataElement number(7);
    CStrDataElement text("xyz");
    CBoolDataElement flag(true);
    File f = fileWith("");
    number.save(f.get());
    text.save(f.get());
    flag.save(f.get());
    // This is 7 as four bytes, "xyz" as length 3 plus three characters, and one byte for true:
    // twelve bytes with nothing between them.
    EXPECT_EQ(contents(f.get()), bytes({7, 0, 0, 0, 3, 0, 0, 0, 'x', 'y', 'z', 1}));
}

TEST(DataElement, AnyNonZeroByteLoadsAsTrue) {
    File f = fileWith(bytes({0x07}));
    CBoolDataElement flag(false);
    ASSERT_TRUE(flag.load(f.get()));
    EXPECT_TRUE(flag.value);
    // Normalised: it compares and saves like any other true.
    EXPECT_EQ(*static_cast<unsigned char*>(flag.data_pntr), 1);
    EXPECT_EQ(std::string(flag.getAsString().c_str()), "true");
}

TEST(DataElement, ShortReadFailsAndKeepsTheValue) {
    struct Case {
        eDataType type;
        std::string data;
    };
    const Case cases[] = {
        {DataInt, bytes({1, 2, 3})},
        {DataFloat, ""},
        {DataBool, ""},
        {DataString, bytes({5, 0, 0, 0, 'a', 'b'})}, // count beyond the data
        {DataString, bytes({0xFF, 0xFF, 0xFF, 0xFF, 'a'})},
        {DataString, bytes({1, 0})}, // count itself cut off
        {DataString, bytes({2, 0, 0, 0, 'a', 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(type2str(c.type));
        std::unique_ptr<CDataElement> element(type2element(c.type));
        // Every type starts at "1", so a failed load that touched the value would show.
        ASSERT_TRUE(element->setAsString("1"));
        const std::string before = element->getAsString().c_str();
        File f = fileWith(c.data);
        EXPECT_FALSE(element->load(f.get()));
        EXPECT_EQ(std::string(element->getAsString().c_str()), before);
    }

    // A bare view keeps the caller's bytes whole, small or large.
    for (unsigned size : {3u, 12u}) {
        SCOPED_TRACE(size);
        std::vector<unsigned char> callerBytes(size, 0xAA);
        CDataElement view(callerBytes.data(), size);
        // The file holds one byte less than the view's size, so the read falls short.
        File f = fileWith(std::string(size - 1, '\x01'));
        EXPECT_FALSE(view.load(f.get()));
        EXPECT_EQ(callerBytes, std::vector<unsigned char>(size, 0xAA));
    }
}

TEST(DataElement, TextConversion) {
    CIntDataElement number(5);
    // Trailing characters make the whole text refused, and the value stays 5.
    EXPECT_FALSE(number.setAsString("12abc"));
    EXPECT_EQ(number.value, 5);
    EXPECT_TRUE(number.setAsString("0x1F"));
    EXPECT_EQ(number.value, 31);

    CBoolDataElement flag(true);
    // TOGGLE flips the current value instead of setting one.
    EXPECT_TRUE(flag.setAsString("TOGGLE"));
    EXPECT_FALSE(flag.value);
    // Unknown words are refused and the flipped value stays.
    EXPECT_FALSE(flag.setAsString("maybe"));
    EXPECT_FALSE(flag.value);

    CFloatDataElement real(1.0f);
    EXPECT_FALSE(real.setAsString("x"));
    EXPECT_EQ(real.value, 1.0f);
}

TEST(DataElement, UndefinedTypesGiveAnInertElement) {
    // 7 is a tag with no element type, like DataUndefined.
    for (int type : {int(DataUndefined), 7}) {
        std::unique_ptr<CDataElement> element(type2element(eDataType(type)));
        EXPECT_FALSE(element->setAsString("1"));
        EXPECT_EQ(element->getAsString().Length(), 0u);
        File f = fileWith("abc");
        // Load succeeds without reading and save writes nothing, so the position stays at 0.
        EXPECT_TRUE(element->load(f.get()));
        element->save(f.get());
        EXPECT_EQ(std::ftell(f.get()), 0);
    }
}

TEST(DataElement, DuplicateIsIndependentButABareViewSharesBytes) {
    CIntDataElement original(7);
    std::unique_ptr<CDataElement> copy(original.duplicate());
    File f = fileWith(bytes({9, 0, 0, 0}));
    ASSERT_TRUE(copy->load(f.get()));
    EXPECT_EQ(std::string(copy->getAsString().c_str()), "9");
    // Loading into the copy leaves the original at 7.
    EXPECT_EQ(original.value, 7);

    std::int32_t callerBytes = 0;
    CDataElement view(&callerBytes, 4);
    std::unique_ptr<CDataElement> viewCopy(view.duplicate());
    std::rewind(f.get());
    // The view's duplicate writes through to callerBytes.
    ASSERT_TRUE(viewCopy->load(f.get()));
    EXPECT_EQ(callerBytes, 9);
}

TEST(DataElementDeathTest, ShortWriteIsFatal) {
    char buffer[8] = {};
    const auto saveTo = [&](const CDataElement& element) {
        // Writes to a read-only stream fail, and save must end the process with FatalExitStatus
        // instead of returning.
        std::FILE* readOnly = fmemopen(buffer, sizeof buffer, "rb");
        element.save(readOnly);
    };
    EXPECT_EXIT(saveTo(CIntDataElement(1)), testing::ExitedWithCode(FatalExitStatus), "");
    EXPECT_EXIT(saveTo(CStrDataElement("a")), testing::ExitedWithCode(FatalExitStatus), "");
}
