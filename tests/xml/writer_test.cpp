#include "io/xml/node.h"

#include "platform/message_box.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

using XML::CContainer;
using XML::CNode;

namespace {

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

// Elements, names and attribute values, depth first.
std::string shape(const CNode& node) {
    std::string out;
    for (unsigned i = 0; i < node.children.count(); ++i) {
        const CNode& c = *node.children[i];
        out += std::string(c.name.c_str()) + "[";
        const auto& list = c.attributes;
        for (const auto* link = list.sentinel.next; link != &list.sentinel; link = link->next)
            out += std::string(link->element->name.c_str()) + "=" + link->element->value.c_str() + ";";
        out += "](" + shape(c) + ")";
    }
    return out;
}

} // namespace

TEST(XmlWriter, PrettyAndCompactLayouts) {
    CContainer document;
    buildSample(document);
    CStringBuffer pretty;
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
    nothing << "kept";
    ASSERT_TRUE(empty.saveToStringBuffer(nothing, true));
    EXPECT_EQ(toString(nothing), "kept");
}

TEST(XmlWriter, EncodeTable) {
    EXPECT_EQ(XML::encode("&\"'<>"), "&amp;&quot;&apos;&lt;&gt;");
    EXPECT_EQ(XML::encode("&amp;"), "&amp;amp;");
    EXPECT_EQ(XML::encode("plain"), "plain");
    EXPECT_EQ(XML::decode(XML::encode("a&b<c>\"d'&lt;")), "a&b<c>\"d'&lt;");

    Platform::clearCapturedMessages();
    CString withNul("a_b");
    withNul.c_str()[1] = 0;
    EXPECT_EQ(XML::encode(withNul), "ab");
    const auto messages = Platform::capturedMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "input strlen mismatch (3 != 1)");
}

TEST(XmlWriter, NamesAreWrittenAsStored) {
    CContainer document;
    document.root.newChild("a")->set("n<", "v");
    CStringBuffer out;
    document.saveToStringBuffer(out, false);
    EXPECT_EQ(toString(out), "<a n<=\"v\" />");
}

class XmlWriterFile : public TempDirTest {};

TEST_F(XmlWriterFile, FileHasDeclarationAndCrLf) {
    CContainer empty;
    ASSERT_TRUE(empty.saveToFile("empty.xml", true));
    EXPECT_EQ(readFile("empty.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n");

    CContainer document;
    document.root.newChild("a")->set("x", "<");
    ASSERT_TRUE(document.saveToFile("a.xml", true));
    EXPECT_EQ(readFile("a.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<a x=\"&lt;\" />\r\n");

    EXPECT_FALSE(document.saveToFile("missing-dir/a.xml", true));
    EXPECT_NE(document.getError().Pos("missing-dir/a.xml"), 0u);
}

TEST_F(XmlWriterFile, BothLayoutsReadBackToTheSameElements) {
    CContainer document;
    buildSample(document);
    CNode* row = document.create("r/rowset/row", "");
    row->set("typeName", "Gunnery & \"Lasers\"");
    row->set("typeID", "3300");
    row->create("description", "Fires <things> at 10 m/s'");
    for (bool pretty : {true, false}) {
        ASSERT_TRUE(document.saveToFile("round.xml", pretty));
        CContainer loaded;
        ASSERT_TRUE(loaded.loadFromFile("round.xml")) << pretty;
        EXPECT_EQ(shape(loaded.root), shape(document.root)) << pretty;
        const CNode* description = loaded.find("r/rowset/row/description");
        ASSERT_NE(description, nullptr);
        EXPECT_EQ(description->innerText, "Fires <things> at 10 m/s'");
    }
    CContainer compact;
    CStringBuffer text;
    document.saveToStringBuffer(text, false);
    ASSERT_TRUE(compact.loadFromString(toString(text).c_str()));
    EXPECT_EQ(compact.find("r")->innerText, "intro");
    EXPECT_EQ(compact.find("r/x")->trailingText, "t");
}

TEST(XmlWriter, DeepDocumentIsWrittenWithoutRecursion) {
    CContainer document;
    CNode* node = &document.root;
    for (int i = 0; i < 100000; ++i)
        node = node->newChild("d");
    CStringBuffer out;
    document.saveToStringBuffer(out, false);
    EXPECT_EQ(out.length(), 99999u * 7 + 5);
}
