/*
 * Tests of parsing text into a CContainer and of entity decoding. The dump helper renders the tree
 * depth first in a compact notation, so a whole parse result can be compared as one string. Table
 * tests pair inputs with their expected outcome, and a seeded random test builds long texts from
 * pieces whose decoding is known. Further tests cover loading from a char array, the nesting limit
 * and loading files from a temporary directory.
 */
#include "io/xml/node.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

using XML::CContainer;
using XML::CNode;

namespace {

// Elements with their attributes and texts, depth first:
// name{attr=value,...}"inner"'trailing'(children)
std::string dump(const CNode& node) {
    std::string out;
    for (unsigned i = 0; i < node.children.count(); ++i) {
        const CNode& c = *node.children[i];
        out += c.name.c_str();
        const auto& list = c.attributes;
        if (list.count) {
            out += "{";
            for (const auto* link = list.sentinel.next; link != &list.sentinel; link = link->next)
                out += std::string(link->element->name.c_str()) + "=" + link->element->value.c_str() + ";";
            out += "}";
        }
        // Inner text is wrapped in double quotes and trailing text in single quotes, so the two
        // stay apart in the output.
        if (c.innerText.Length())
            out += std::string("\"") + c.innerText.c_str() + "\"";
        if (c.trailingText.Length())
            out += std::string("'") + c.trailingText.c_str() + "'";
        if (c.children.count())
            out += "(" + dump(c) + ")";
        // Every element is followed by a space, which is why each non-empty expected tree ends in
        // a space.
        out += " ";
    }
    return out;
}

} // namespace

TEST(XmlReader, DocumentTable) {
    // Each row holds the input, the expected return of loadFromString and the expected dump of the
    // root afterwards; for failing rows this is the partial tree built before the error, e.g. a
    // for an unclosed a.
    const struct {
        const char* text;
        bool ok;
        const char* tree;
    } cases[] = {
        {"", true, ""},
        {"no tags at all", true, ""},
        {"<a>", false, "a "},
        {"<a>\n", false, "a "},
        {"<a></b>", false, "a "},
        {"<a/>", true, "a "},
        {"<a />", true, "a "},
        {"<a / >", true, "a "},
        {"<a x = \"1\" y='2' z=3/>", true, "a{x=1;y=2;z=3;} "},
        {"<a x=\"1\"/>", true, "a{x=1;} "},
        {"<a x=\"1\"\"/>", false, "a "},
        {"<a x=\"1>", false, "a "},
        {"<a x>", false, "a "},
        {"<a x y=\"1\"/>", false, "a "},
        {"<a x=>", false, "a "},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<r>t</r>", true, "r\"t\" "},
        {"<?xml never closed", false, ""},
        {"<!-- open", false, ""},
        {"</>x<a/>", true, "a "},
        {"<a>x</b>y</a>", true, "a\"x\"'y' "},
        {"pre<a>one<!-- c -->two</a>post", true, "a\"two\" "},
        {"<a>text<?pi?></a>", true, "a "},
        {"<r><a>in</a>between<b/>tail</r>", true, "r(a\"in\"'between' b'tail' ) "},
        {"<a><!DOCTYPE x></a>", false, "a(!DOCTYPE ) "},
        {"<a></a", false, "a "},
    };
    // A fresh container per row keeps one row's tree out of the next.
    for (const auto& c : cases) {
        CContainer document;
        EXPECT_EQ(document.loadFromString(c.text), c.ok) << c.text;
        EXPECT_EQ(dump(document.root), c.tree) << c.text;
        // The error text is empty exactly when the load succeeds.
        EXPECT_EQ(document.getError().Length() == 0, c.ok) << c.text;
    }
}

// Numeric references are written out as UTF-8, e.g. &#xe9; gives C3 A9. Unknown or unterminated
// entities, a bare ampersand and out-of-range or malformed numeric references are kept as written.
TEST(XmlReader, DecodeTable) {
    const struct {
        const char* text;
        const char* decoded;
    } cases[] = {
        {"&lt;&amp;", "<&"},
        {"&amp;lt;", "&lt;"},
        {"&quot;&apos;&gt;", "\"'>"},
        {"&lt", "&lt"},
        {"a&b", "a&b"},
        {"&bogus;&amp;", "&bogus;&"},
        {"AT&T and far ; then &lt;", "AT&T and far ; then <"},
        {"&#65;&#x42;&#xe9;&#233;&#x1F600;", "AB\xC3\xA9\xC3\xA9\xF0\x9F\x98\x80"},
        {"&#xD800;&#0;&#x110000;&#12a;", "&#xD800;&#0;&#x110000;&#12a;"},
        {"tail &", "tail &"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XML::decode(c.text), c.decoded) << c.text;
}

// Long texts made of the pieces of a table, each with what it decodes to:
// entities, references, pieces that only look like them and plain runs.
TEST(XmlReader, DecodeOfLongTextsFollowsThePieceTable) {
    const struct {
        const char* text;
        const char* decoded;
    } pieces[] = {
        {"&amp;", "&"},         {"&lt;", "<"},    {"&gt;", ">"},          {"&quot;", "\""},
        {"&apos;", "'"},        {"&#65;", "A"},   {"&#xe9;", "\xC3\xA9"}, {"&#x1F600;", "\xF0\x9F\x98\x80"},
        {"&bogus;", "&bogus;"}, {"&#0;", "&#0;"}, {"AT&T ", "AT&T "},     {"plain words ", "plain words "},
    };
    // The fixed seed makes the piece sequence the same on every run; the million-piece text
    // exercises long input.
    std::mt19937 random(11);
    for (unsigned count : {100u, 1000000u}) {
        std::string text, decoded;
        for (unsigned i = 0; i < count; ++i) {
            // Picks one of the 12 pieces, so the expected output is built alongside the input.
            const auto& piece = pieces[random() % (sizeof pieces / sizeof pieces[0])];
            text += piece.text;
            decoded += piece.decoded;
        }
        // Uses the pointer-and-length form, and the comparison below uses Length so every decoded
        // byte is counted.
        const CString result = XML::decode(text.data(), unsigned(text.size()));
        EXPECT_EQ(std::string(result.c_str(), result.Length()), decoded) << count << " pieces";
    }

    // A NUL blanks the rest of the run it stands in, up to the next entity.
    std::string withNuls, blanked;
    for (unsigned i = 0; i < 50000; ++i) {
        // Each 8-byte group x NUL y z &lt; must decode to 5 bytes: x, three NULs and a <, repeated
        // 50000 times.
        withNuls += std::string("x\0yz&lt;", 8);
        blanked += std::string("x\0\0\0<", 5);
    }
    const CString result = XML::decode(withNuls.data(), unsigned(withNuls.size()));
    EXPECT_EQ(std::string(result.c_str(), result.Length()), blanked);
}

TEST(XmlReader, CharArrayIsAppendedAndLeftUnchanged) {
    // The array is sized to the text without its terminator.
    const char text[] = "<a k=\"v\">x<b/></a>";
    CArray<char> array(sizeof text - 1);
    std::memcpy(array.data, text, sizeof text);
    CContainer document;
    document.root.newChild("existing");
    // Loading appends after the node already under the root instead of replacing it.
    ASSERT_TRUE(document.loadFromCharArray(array));
    // The source bytes must be left as they were.
    EXPECT_EQ(std::memcmp(array.data, text, sizeof text), 0);
    EXPECT_EQ(dump(document.root), "existing a{k=v;}\"x\"(b ) ");

    // Without a terminator the array's end ends the text.
    CArray<char> unterminated(3);
    std::memcpy(unterminated.data, "<c/", 3);
    unterminated.data[3] = 'X';
    CContainer other;
    EXPECT_FALSE(other.loadFromCharArray(unterminated));
}

TEST(XmlReader, NestingLimit) {
    // Exactly MaxDepth nested elements must load; one more level must fail.
    std::string deep;
    for (unsigned i = 0; i < CContainer::MaxDepth; ++i)
        deep += "<d>";
    for (unsigned i = 0; i < CContainer::MaxDepth; ++i)
        deep += "</d>";
    CContainer document;
    EXPECT_TRUE(document.loadFromString(deep.c_str()));
    EXPECT_FALSE(document.loadFromString(("<d>" + deep + "</d>").c_str()));
    // The error message is checked for the phrase nested deeper.
    EXPECT_NE(document.getError().Pos("nested deeper"), 0u);
}

class XmlFile : public TempDirTest {};

TEST_F(XmlFile, LoadFromFileReplacesOrKeeps) {
    CContainer document;
    // The file uses CRLF line endings and starts with an XML declaration.
    writeFile("doc.xml",
              "<?xml version=\"1.0\"?>\r\n<eveapi><result><rowset name=\"s\"/></result></eveapi>\r\n");
    ASSERT_TRUE(document.loadFromFile("doc.xml"));
    // Loading the same file twice still leaves one top-level element, so a successful load
    // replaces the previous tree.
    ASSERT_TRUE(document.loadFromFile("doc.xml"));
    EXPECT_EQ(document.root.children.count(), 1u);
    CString name;
    EXPECT_TRUE(CNode::query(document.find("eveapi/result/rowset"), "name", name));
    EXPECT_EQ(name, "s");

    // A missing file fails and keeps the tree from the last successful load.
    EXPECT_FALSE(document.loadFromFile("absent.xml"));
    EXPECT_NE(document.find("eveapi/result/rowset"), nullptr);

    writeFile("nul.xml", std::string("<a/>\0<b/>", 9));
    // A NUL byte inside the file makes the load fail.
    EXPECT_FALSE(document.loadFromFile("nul.xml"));
    writeFile("empty.xml", "");
    // An empty file loads successfully and leaves the root with no children.
    EXPECT_TRUE(document.loadFromFile("empty.xml"));
    EXPECT_EQ(document.root.children.count(), 0u);
}
