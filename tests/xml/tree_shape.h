#pragma once
// A document tree as one text, for comparing trees in tests.

#include "io/xml/node.h"

#include <string>

// Elements, names and attribute values, depth first; a name holding a NUL
// keeps its whole length.
inline std::string shape(const XML::CNode& node) {
    std::string out;
    for (unsigned i = 0; i < node.children.count(); ++i) {
        const XML::CNode& c = *node.children[i];
        out += std::string(c.name.c_str(), c.name.Length()) + "[";
        const auto& list = c.attributes;
        for (const auto* link = list.sentinel.next; link != &list.sentinel; link = link->next)
            out += std::string(link->element->name.c_str()) + "=" + link->element->value.c_str() + ";";
        out += "](" + shape(c) + ")";
    }
    return out;
}
