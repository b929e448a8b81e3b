#include "io/xml/node.h"
#include "tree_shape.h"

#include <gtest/gtest.h>

#include <string>

using XML::CContainer;
using XML::CNode;

// Documents with odd element and attribute names: each is either refused by
// the reader with a reason, or saved in both layouts and read back to the
// same elements and attributes.
TEST(XmlRoundTrip, WhatLoadsIsSavedAndReadBackUnchanged) {
    const struct {
        const char* text;
        bool loads;
    } cases[] = {
        {"<\t//>", false},
        {"< /x/>", false},
        {"< //a>t</ //a>", false},
        {"< ?/>", false},
        {"< ?x>t</ ?x>", false},
        {"<a\"b c\"/>", false},
        {"<a' '>t</a' '>", false},
        {"<a'x>'>t</a'x>'>", false},
        {"<a/ >t</a/ >", false},
        {"<a/ />", false},
        {"< !--c/>", false},
        {"<>t</>", false},
        {"< />", false},
        // Odd but reproducible names stay accepted.
        {"<r>< k='1'/></r>", true},
        {"<a \"x y\"='1' b/='2' c'>'=3/>", true},
        {"<a<b><!x/>t</a<b>", true},
        {"< a/>", true},
        {"<!DOCTYPE/>", true},
        {"<?xml version=\"1.0\"?>\n<r k=\"&lt;&amp;\"><a>x</a><b/></r>", true},
    };
    for (const auto& c : cases) {
        CContainer document;
        const bool loaded = document.loadFromString(c.text);
        EXPECT_EQ(loaded, c.loads) << c.text;
        if (!loaded) {
            EXPECT_NE(document.getError().Length(), 0u) << c.text;
            continue;
        }
        for (bool pretty : {true, false}) {
            CStringBuffer written;
            ASSERT_TRUE(document.saveToStringBuffer(written, pretty)) << c.text;
            CContainer reread;
            const std::string text(written.root(), written.length());
            EXPECT_TRUE(reread.loadFromString(text.c_str())) << c.text << " -> " << text;
            EXPECT_EQ(shape(reread.root), shape(document.root)) << c.text << " -> " << text;
        }
    }
}
