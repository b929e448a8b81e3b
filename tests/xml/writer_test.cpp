/*
 * Checks how XML::CContainer writes a tree of CNode elements: the pretty and compact layouts of
 * saveToStringBuffer, the file form of saveToFile, and the encode and decode helpers. Trees are
 * built with newChild, set, create and the innerText and trailingText fields, then compared as
 * text or read back and compared with shape. Several tests pre-fill the buffer or the target file
 * so a refused or failed save can be shown to leave both untouched.
 */
#include "io/xml/node.h"
#include "tree_shape.h"

#include "platform/message_box.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

using XML::CContainer;
using XML::CNode;

namespace {

// Built from the length, so NUL bytes in the buffer are kept.
std::string toString(const CStringBuffer& buffer) {
    return std::string(buffer.root(), buffer.length());
}

// r{k="a<b"}: text "intro", children x (text "1", trailing "t") and
// y/z, trailing "after".
void buildSample(CContainer& document) {
    CNode* r = document.root.newChild("r");
    r->set("k", "a<b");
    r->innerText = "intro";
    CNode* x = r->newChild("x");
    x->innerText = "1";
    x->trailingText = "t";
    r->newChild("y")->newChild("z");
    r->trailingText = "after";
}

} // namespace

class XmlWriterFile : public TempDirTest {};

TEST(XmlWriter, PrettyAndCompactLayouts) {
    CContainer document;
    buildSample(document);
    CStringBuffer pretty;
    // Pretty indents one tab per level and writes text only for the childless x; r's intro and the
    // trailing texts t and after appear only in the compact layout.
    ASSERT_TRUE(document.saveToStringBuffer(pretty, true));
    EXPECT_EQ(toString(pretty), "<r k=\"a&lt;b\">\n"
                                "\t<x>1</x>\n"
                                "\t<y>\n"
                                "\t\t<z />\n"
                                "\t</y>\n"
                                "</r>\n");
    CStringBuffer compact;
    ASSERT_TRUE(document.saveToStringBuffer(compact, false));
    EXPECT_EQ(toString(compact), "<r k=\"a&lt;b\">intro<x>1</x>t<y><z /></y></r>after");

    CContainer empty;
    CStringBuffer nothing;
    // Saving appends, and an empty tree adds nothing, not even a line end.
    nothing << "kept";
    ASSERT_TRUE(empty.saveToStringBuffer(nothing, true));
    EXPECT_EQ(toString(nothing), "kept");
}

TEST(XmlWriter, EncodeTable) {
    EXPECT_EQ(XML::encode("&\"'<>"), "&amp;&quot;&apos;&lt;&gt;");
    // Existing entities are not recognised, so &amp; is escaped again.
    EXPECT_EQ(XML::encode("&amp;"), "&amp;amp;");
    EXPECT_EQ(XML::encode("plain"), "plain");
    EXPECT_EQ(XML::decode(XML::encode("a&b<c>\"d'&lt;")), "a&b<c>\"d'&lt;");
}

// Every character of a long text by the rule: the five markup characters
// become their entities, every other byte stays.
TEST(XmlWriter, EncodeOfLongTextsFollowsTheCharacterRule) {
    auto encoded = [](char c) -> std::string {
        switch (c) {
        case '&':
            return "&amp;";
        case '"':
            return "&quot;";
        case '\'':
            return "&apos;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        default:
            return std::string(1, c);
        }
    };
    const char alphabet[] = "ab \n&\"'<>";
    // A fixed seed repeats the same texts on every run.
    std::mt19937 random(5);
    for (unsigned length : {100u, 300000u}) {
        std::string text, expected;
        for (unsigned i = 0; i < length; ++i) {
            // sizeof alphabet - 1 leaves the terminating NUL out of the choice.
            const char c = alphabet[random() % (sizeof alphabet - 1)];
            text += c;
            expected += encoded(c);
        }
        const CString result = XML::encode(CString(text.c_str()));
        EXPECT_EQ(std::string(result.c_str(), result.Length()), expected) << length << " characters";
    }
}

TEST(XmlWriter, NulInTextIsReportedTwiceAndLeftOut) {
    Platform::clearCapturedMessages();
    CString withNul("<_b");
    // The NUL goes in through c_str, so the stored length stays 3 while the text up to the NUL is
    // one byte.
    withNul.c_str()[1] = 0;
    EXPECT_EQ(XML::encode(withNul), "&lt;b");
    auto messages = Platform::capturedMessages();
    // The first message gives the stored length 3 against the length 1 up to the NUL; the second
    // reports 6 against 4 for the encoded result.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].caption, "error");
    EXPECT_EQ(messages[0].text, "input strlen mismatch (3 != 1)");
    EXPECT_EQ(messages[1].caption, "error");
    EXPECT_EQ(messages[1].text, "strlen mismatch (6 != 4)");

    // The writing goes on, and what it writes reads back.
    Platform::clearCapturedMessages();
    CContainer document;
    CNode* a = document.root.newChild("a");
    a->innerText = withNul;
    a->set("k", withNul);
    CStringBuffer out;
    ASSERT_TRUE(document.saveToStringBuffer(out, false));
    EXPECT_EQ(toString(out), "<a k=\"&lt;b\">&lt;b</a>");
    // Encoding the text and the attribute value gives two messages each.
    EXPECT_EQ(Platform::capturedMessages().size(), 4u);
}

// A name that would read back as something else, or break the markup
// around it, is refused: the save fails and writes nothing.
TEST_F(XmlWriterFile, NamesThatCannotBeReadBackAreRefused) {
    const std::string nul("a\0b", 3);
    const char* elementNames[] = {"",     "a b", "a\tb", "/x",  "?",   "?x",
                                  "!--c", "a/",  "a\"b", "a'b", "a>b", "a=b"};
    const char* attributeNames[] = {"", "/", "a b", "x=", "a>", "\"open", "'x' y'"};
    std::vector<CString> elements(std::begin(elementNames), std::end(elementNames));
    // Built from pointer and length, since a literal would end at the NUL.
    elements.emplace_back(nul.data(), unsigned(nul.size()));
    std::vector<CString> attributes(std::begin(attributeNames), std::end(attributeNames));
    attributes.emplace_back(nul.data(), unsigned(nul.size()));

    writeFile("kept.xml", "stored");
    // Each layout saves a fresh copy of the tree into a buffer holding kept and a file holding
    // stored; a refusal must return false, set an error and change neither.
    auto expectRefused = [&](const CContainer& source, const std::string& what) {
        for (bool pretty : {true, false}) {
            CContainer document;
            document.root = source.root;
            CStringBuffer out;
            out << "kept";
            EXPECT_FALSE(document.saveToStringBuffer(out, pretty)) << what;
            EXPECT_EQ(toString(out), "kept") << what;
            EXPECT_NE(document.getError().Length(), 0u) << what;
            EXPECT_FALSE(document.saveToFile("kept.xml", pretty)) << what;
            EXPECT_EQ(readFile("kept.xml"), "stored") << what;
        }
    };
    for (const CString& name : elements) {
        CContainer document;
        document.root.newChild("r")->newChild(name)->innerText = "t";
        expectRefused(document, std::string("element ") + name.c_str());
    }
    for (const CString& name : attributes) {
        CContainer document;
        document.root.newChild("r")->newChild("a")->set(name, "v");
        expectRefused(document, std::string("attribute ") + name.c_str());
    }

    // Names that read back as they are still go out unchanged.
    CContainer odd;
    // These names match ones the round-trip test accepts on reading, so they must not be refused.
    CNode* a = odd.root.newChild("a<b");
    a->set("\"x y\"", "1");
    a->set("b/", "2");
    a->newChild("!x");
    CStringBuffer out;
    ASSERT_TRUE(odd.saveToStringBuffer(out, false));
    EXPECT_EQ(toString(out), "<a<b \"x y\"=\"1\" b/=\"2\"><!x /></a<b>");
}

TEST(XmlWriter, NamesAreWrittenAsStored) {
    CContainer document;
    document.root.newChild("a")->set("n<", "v");
    CStringBuffer out;
    // The return is not checked; the attribute name n< goes out unencoded while values are
    // encoded.
    document.saveToStringBuffer(out, false);
    EXPECT_EQ(toString(out), "<a n<=\"v\" />");
}

TEST_F(XmlWriterFile, FileHasDeclarationAndCrLf) {
    CContainer empty;
    ASSERT_TRUE(empty.saveToFile("empty.xml", true));
    // A saved file starts with the declaration and ends its lines with CR LF, even for an empty
    // tree.
    EXPECT_EQ(readFile("empty.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n");

    CContainer document;
    document.root.newChild("a")->set("x", "<");
    ASSERT_TRUE(document.saveToFile("a.xml", true));
    EXPECT_EQ(readFile("a.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<a x=\"&lt;\" />\r\n");

    EXPECT_FALSE(document.saveToFile("missing-dir/a.xml", true));
    // The error must contain the path.
    EXPECT_NE(document.getError().Pos("missing-dir/a.xml"), 0u);
}

TEST_F(XmlWriterFile, BothLayoutsReadBackToTheSameElements) {
    CContainer document;
    buildSample(document);
    // create adds rowset/row under the existing r and returns the last element.
    CNode* row = document.create("r/rowset/row", "");
    row->set("typeName", "Gunnery & \"Lasers\"");
    row->set("typeID", "3300");
    row->create("description", "Fires <things> at 10 m/s'");
    for (bool pretty : {true, false}) {
        ASSERT_TRUE(document.saveToFile("round.xml", pretty));
        CContainer loaded;
        ASSERT_TRUE(loaded.loadFromFile("round.xml")) << pretty;
        // Both layouts must give the same elements and attributes and decode the quote, apostrophe
        // and angle brackets of the description.
        EXPECT_EQ(shape(loaded.root), shape(document.root)) << pretty;
        const CNode* description = loaded.find("r/rowset/row/description");
        ASSERT_NE(description, nullptr);
        EXPECT_EQ(description->innerText, "Fires <things> at 10 m/s'");
    }
    CContainer compact;
    CStringBuffer text;
    document.saveToStringBuffer(text, false);
    ASSERT_TRUE(compact.loadFromString(toString(text).c_str()));
    // These texts survive only the compact layout.
    EXPECT_EQ(compact.find("r")->innerText, "intro");
    EXPECT_EQ(compact.find("r/x")->trailingText, "t");
}

// What the reader opens is written; one level more is refused, also far
// deeper than a recursive walk could go, and nothing is written.
TEST_F(XmlWriterFile, NestingIsWrittenUpToWhatTheReaderReads) {
    auto chain = [](CContainer& document, unsigned levels) {
        CNode* node = &document.root;
        for (unsigned i = 0; i < levels; ++i)
            node = node->newChild("d");
    };
    CContainer fits;
    // Exactly MaxDepth levels must save and read back.
    chain(fits, CContainer::MaxDepth);
    ASSERT_TRUE(fits.saveToFile("fits.xml", false)) << fits.getError().c_str();
    CContainer loaded;
    ASSERT_TRUE(loaded.loadFromFile("fits.xml")) << loaded.getError().c_str();
    unsigned depth = 0;
    // Follows first children down, counting one step per level below the root.
    for (const CNode* node = &loaded.root; node->children.count(); node = node->children[0])
        ++depth;
    EXPECT_EQ(depth, CContainer::MaxDepth);

    writeFile("kept.xml", "stored");
    const struct {
        unsigned levels;
        bool pretty;
    } cases[] = {{CContainer::MaxDepth + 1, true}, {CContainer::MaxDepth + 1, false}, {100000, false}};
    for (const auto& c : cases) {
        CContainer deep;
        chain(deep, c.levels);
        CStringBuffer out;
        out << "kept";
        EXPECT_FALSE(deep.saveToStringBuffer(out, c.pretty)) << c.levels;
        EXPECT_EQ(out.length(), 4u) << c.levels; // "kept" alone
        EXPECT_STREQ(deep.getError().c_str(), "elements nested deeper than 10000 levels cannot be written");
        EXPECT_FALSE(deep.saveToFile("kept.xml", c.pretty)) << c.levels;
        // Comparing 100 bytes keeps the failure message short if the file was overwritten with a
        // huge chain.
        EXPECT_EQ(readFile("kept.xml").substr(0, 100), "stored") << c.levels;
    }
}

TEST_F(XmlWriterFile, SaveThatFailsPartWayKeepsTheOldFile) {
    CContainer document;
    // 200 long rows make the output far larger than the 256-byte limit below.
    for (int i = 0; i < 200; ++i)
        document.root.newChild("row")->set("value", "longer than the limit lets a file grow");
    const std::string old = "<?xml version=\"1.0\" ?>\r\n<old />\r\n";
    writeFile("kept.xml", old);
    // The lambda returns 0 on success, 1 when the save fails with the write error for kept.xml,
    // and 2 on any other error.
    const int status = runWithFileSizeLimit(256, [&] {
        if (document.saveToFile("kept.xml", true))
            return 0;
        return document.getError() == "Unable to write file 'kept.xml'" ? 1 : 2;
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(readFile("kept.xml"), old);
    // No other file is left behind in the folder.
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"kept.xml"});
}
