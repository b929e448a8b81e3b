// Reads the input as an XML document through the character-array door and
// the string door; a document read without failure is written in both
// layouts without refusal and must read back to the same elements and
// attribute values.
#include "io/xml/node.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Written into one text, so that a deep document's shape is not copied
// again at every level above it.
void appendShape(const XML::CNode& node, std::string& out) {
    for (unsigned i = 0; i < node.children.count(); ++i) {
        const XML::CNode& c = *node.children[i];
        out += c.name.c_str();
        out += "[";
        const auto& list = c.attributes;
        for (const auto* link = list.sentinel.next; link != &list.sentinel; link = link->next) {
            out += link->element->name.c_str();
            out += "\x01";
            out += link->element->value.c_str();
            out += "\x02";
        }
        out += "](";
        appendShape(c, out);
        out += ")";
    }
}

std::string shape(const XML::CNode& node) {
    std::string out;
    appendShape(node, out);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 20)
        return 0;
    CArray<char> text(static_cast<unsigned>(size));
    std::memcpy(text.data, data, size);
    text.data[size] = 0;
    XML::CContainer document;
    const bool ok = document.loadFromCharArray(text);
    if (std::memcmp(text.data, data, size) != 0)
        std::abort();

    XML::CContainer copy;
    copy.root = document.root;
    if (shape(copy.root) != shape(document.root))
        std::abort();
    CString path("a/b");
    XML::CNode::query(document.find(path), "x", path);

    if (!ok)
        return 0;
    for (bool pretty : {true, false}) {
        CStringBuffer written;
        if (!document.saveToStringBuffer(written, pretty)) {
            std::fprintf(stderr, "loaded document cannot be saved (%s)\n", document.getError().c_str());
            std::abort();
        }
        XML::CContainer reread;
        if (!reread.loadFromString(written.toString()) || shape(reread.root) != shape(document.root)) {
            std::fprintf(stderr, "written document does not read back (%s)\n", reread.getError().c_str());
            std::abort();
        }
    }
    return 0;
}
