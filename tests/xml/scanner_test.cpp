/*
 * Runs XML::CScanner over files written into a temporary folder and checks which callbacks fire,
 * in what order and with what data. Rules are mapped on the scanner or on another rule, so a rule
 * only matches under its parent. Every callback appends to one shared trace string through
 * describe, so the trace is cleared before each scan and compared whole afterwards.
 */
#include "io/xml/scanner.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

using XML::CScanner;
using XML::CScannerRule;
using XML::TScannerNode;

namespace {

// The callbacks are plain functions, so they record into one trace.
std::string trace;

// Records the marker, the rule name or ? when there is no rule, each attribute as name=value, any
// text in quotes, the parent rule and a closing bar; attributes form a circular list that ends
// back at its sentinel.
void describe(const char* what, TScannerNode* node) {
    trace += what;
    trace += node->rule ? node->rule->name.c_str() : "?";
    const auto& list = node->attributes;
    for (const auto* link = list.sentinel.next; link != &list.sentinel; link = link->next)
        trace += std::string(" ") + link->element->name.c_str() + "=" + link->element->value.c_str();
    if (node->text.Length())
        trace += std::string(" \"") + node->text.c_str() + "\"";
    // The parent of a top-level element is the document level.
    const TScannerNode* parent = node->parent;
    // The grandparent check leaves out the document level, so the top-level eveapi gets no " in"
    // part.
    if (parent && parent->parent && parent->rule)
        trace += std::string(" in ") + parent->rule->name.c_str();
    trace += "|";
}
void onEnter(TScannerNode* node) {
    describe("+", node);
}
void onLeave(TScannerNode* node) {
    describe("-", node);
}
void onExcept(TScannerNode* node) {
    describe("!", node);
}

class Scanner : public TempDirTest {
protected:
    CScanner scanner;
    void SetUp() override {
        TempDirTest::SetUp();
        // The trace is global, so entries from earlier tests would otherwise leak into it.
        trace.clear();
    }
    // Clearing after writing keeps only this scan's callbacks in the trace.
    bool scan(const std::string& text) {
        writeFile("doc.xml", text);
        trace.clear();
        return scanner.scan("doc.xml");
    }
};

} // namespace

TEST_F(Scanner, CallbackTraceOfMappedUnmappedAndRecursiveRules) {
    CScannerRule* api = scanner.map("eveapi", false, onEnter, onLeave);
    CScannerRule* rowset = api->map("rowset", false, onEnter, onLeave);
    CScannerRule* row = rowset->map("row", false, onEnter, onLeave);
    // Mapping the existing rowset rule under row lets rowsets and rows alternate to any depth
    // without new rules.
    row->map(rowset); // rowsets nest inside rows
    // Only description reads text, so only it shows text, already decoded and already present when
    // enter fires.
    row->map("description", true, onEnter, onLeave);
    ASSERT_TRUE(scan("<?xml version=\"1.0\"?>\n"
                     "<eveapi version=\"2\">\n"
                     "  <!-- skills -->\n"
                     "  <rowset name='skills'>\n"
                     "    <row typeName=\"Gunnery &amp; Co\" typeID=\"3300\">\n"
                     "      <description>Fires &lt;guns&gt;</description>\n"
                     "      <rowset name=\"inner\"/>\n"
                     "      <unknown a=\"1\">hidden<deeper/></whatever>\n"
                     "    </row>\n"
                     "  </rowset>\n"
                     "</eveapi>\n"))
        << scanner.getError().c_str();
    // The declaration, the comment and the whole unknown subtree leave no entry.
    EXPECT_EQ(trace, "+eveapi version=2|"
                     "+rowset name=skills in eveapi|"
                     "+row typeName=Gunnery & Co typeID=3300 in rowset|"
                     "+description \"Fires <guns>\" in row|-description \"Fires <guns>\" in row|"
                     "+rowset name=inner in row|-rowset name=inner in row|"
                     "-row typeName=Gunnery & Co typeID=3300 in rowset|"
                     "-rowset name=skills in eveapi|-eveapi version=2|");

    // The same scanner gives the same trace again; a catch-all sees the
    // unmapped elements with their text but without attributes.
    const std::string first = trace;
    trace.clear();
    ASSERT_TRUE(scanner.scan("doc.xml"));
    EXPECT_EQ(trace, first);
    // The catch-all sees unknown with its text and parent, and sees deeper as "!?" with no parent
    // name because unknown has no rule.
    scanner.setExcept(onExcept);
    trace.clear();
    ASSERT_TRUE(scanner.scan("doc.xml"));
    EXPECT_NE(trace.find("|-rowset name=inner in row|!? \"hidden\" in row|!?|-row "), std::string::npos)
        << trace;
    // Unmapped elements keep no attributes.
    EXPECT_EQ(trace.find("a=1"), std::string::npos);
}

TEST_F(Scanner, ErrorTable) {
    // a reads text and b does not; the last case below depends on that.
    scanner.map("a", true, onEnter, onLeave)->map("b", false, onEnter, onLeave);
    const struct {
        std::string text;
        bool ok;
        const char* error;
    } cases[] = {
        {"", false, "Empty or non XML file."},
        {"no markup", false, "Empty or non XML file."},
        {"<a></b>", false, "Closing tag 'b' does not match opening tag 'a' of this level"},
        {"</a>", false, "Closing tag 'a' does not match opening tag 'xml:document' of this level"},
        // The document level is never closed, even by its own name.
        {"</xml:document><a>", false,
         "Closing tag 'xml:document' does not match opening tag 'xml:document' of this level"},
        {"<a x= \"1\"></a>", false, "Attribute 'x' corrupted ('\"' or ''' expected but ' ' encountered)."},
        {"<a x=1></a>", false, "Attribute 'x' corrupted ('\"' or ''' expected but '1' encountered)."},
        {"<a =\"1\"></a>", false, "Attribute '' corrupted ('\"' or ''' expected but '\"' encountered)."},
        {"<a x=\"1></a>", false, "Attribute quotation not closed."},
        {"<a><b", false, "Unexpected end of file."},
        {"<a>", false, "Unexpected end of file."},
        {"<a><b/>", false, "Unexpected end of file."},
        {"<a/>", true, nullptr},
        {"<a/>\n", true, nullptr},
        {"<a></a>", true, nullptr},
        {"<a></a>\ntext after", true, nullptr},
        {"<a><!-- x > y --><b/><!----></a>", true, nullptr},
        {std::string("</a\0b>", 6), false, "NUL byte in the file."},
        {std::string("<a>\0</a>", 8), false, "NUL byte in the file."},
        {std::string("<a><b>\0</b></a>", 15), true, nullptr}, // b's text is not read
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scan(c.text), c.ok) << c.text;
        if (c.error) {
            EXPECT_EQ(scanner.getError(), c.error) << c.text;
        }
    }
    // A missing file is reported through errorStr.
    EXPECT_FALSE(scanner.scan("absent.xml"));
    EXPECT_EQ(scanner.errorStr(), "Unable to open file 'absent.xml'");
}

TEST_F(Scanner, EmptyElementsBlankNamesAndComments) {
    scanner.map("a", false, onEnter, onLeave)->map("b", false, onEnter, onLeave);
    // The <b/> inside the comment triggers no callback.
    ASSERT_TRUE(scan("<a><!-- <b/> --><b k =\"v\"/></a>"));
    // enter and leave of an empty element come together; the blank before
    // '=' belongs to the name.
    EXPECT_EQ(trace, "+a|+b k =v in a|-b k =v in a|-a|");
}

TEST_F(Scanner, MapUpdatesAndUnmap) {
    CScannerRule* first = scanner.map("a", false, nullptr, nullptr);
    // Mapping a name again returns the same rule and takes over the new readText and callbacks
    // instead of adding a rule.
    EXPECT_EQ(scanner.map("a", true, onEnter, nullptr), first);
    EXPECT_TRUE(first->readText);
    EXPECT_EQ(scanner.rules.count(), 1u);
    EXPECT_FALSE(scanner.unmap("missing"));
    // Unmap detaches the rule without destroying it, so first stays usable for the re-map below.
    EXPECT_TRUE(scanner.unmap(first));
    EXPECT_FALSE(scanner.unmap("a"));
    ASSERT_TRUE(scan("<a>text</a>"));
    EXPECT_EQ(trace, "");
    scanner.map(first);
    // leave is still null from the second map, so only the enter entry appears.
    ASSERT_TRUE(scan("<a>text</a>"));
    EXPECT_EQ(trace, "+a \"text\"|");
}

TEST_F(Scanner, WindowBoundaries) {
    scanner.map("r", false, onEnter, onLeave)->map("t", true, onEnter, nullptr);
    // Each step shifts the later parts by one byte, and the pad % 7 spaces vary their offset
    // further.
    for (std::size_t pad = 4080; pad < 4100; ++pad) {
        // A comment end, a tag and an entity straddle the 4096-byte window.
        const std::string text = "<r><!--" + std::string(pad, '-') + " -->" + std::string(pad % 7, ' ') +
                                 "<t k=\"&amp;\">" + std::string(5000, 'x') + "&lt;</t></r>";
        ASSERT_TRUE(scan(text)) << pad << scanner.getError().c_str();
        // t has no leave callback, so its 5000 x's and the decoded < must arrive together in one
        // enter entry.
        EXPECT_TRUE(trace == "+r|+t k=& \"" + std::string(5000, 'x') + "<\" in r|-r|") << pad;
    }
}
