#pragma once
// Extension strings for the list tests, and the list they should give read
// the slow, obvious way.

#include "engine/gl/extensions.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace ExtensionTexts {

// count names drawn from `distinct` different ones (so most repeat), of 4 to
// 30 characters, each followed by one to three separators of every kind.
inline std::string manyNames(unsigned count, unsigned distinct, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::string> pool;
    for (unsigned i = 0; i < distinct; ++i) {
        std::string name = (random() % 4 == 0) ? "WGL_" : "GL_";
        const unsigned length = 1 + random() % 27;
        for (unsigned j = 0; j < length; ++j)
            name += "ABCXYZabcxyz_019"[random() % 16];
        pool.push_back(name);
    }
    std::string text;
    for (unsigned i = 0; i < count; ++i) {
        text += pool[random() % distinct];
        for (unsigned j = 0, separators = 1 + random() % 3; j < separators; ++j)
            text += " \t\r\n"[random() % 4];
    }
    return text;
}

inline bool isSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The entries divide should make of text: its words, each kept as a text
// keeps bytes (a NUL inside a word blanks the rest of it with NULs), placed
// one by one after every earlier entry that does not compare greater.
inline std::vector<std::string> dividedByInsertion(const std::string& text) {
    std::vector<std::string> list;
    for (std::size_t i = 0; i < text.size();) {
        while (i < text.size() && isSeparator(text[i]))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && !isSeparator(text[i]))
            ++i;
        if (i == start)
            break;
        std::string word = text.substr(start, i - start);
        word = std::string(word.c_str()) + std::string(word.size() - std::strlen(word.c_str()), '\0');
        std::size_t at = list.size();
        list.push_back(word);
        while (at > 0 && std::strcmp(list[at - 1].c_str(), word.c_str()) > 0) {
            list[at] = list[at - 1];
            --at;
        }
        list[at] = word;
    }
    return list;
}

// The entries of list with every byte, NULs included.
inline std::vector<std::string> entries(const Engine::CExtCont& list) {
    std::vector<std::string> out;
    for (unsigned i = 0; i < list.count(); ++i)
        out.emplace_back(list[i].c_str(), list[i].Length());
    return out;
}

// A text holding every byte of bytes, NULs and what follows them included.
inline CString text(const std::string& bytes) {
    CString out;
    if (!bytes.empty()) {
        out.SetLength(unsigned(bytes.size()));
        std::memcpy(out.c_str(), bytes.data(), bytes.size());
    }
    return out;
}

inline std::string bytes(const CString& text) {
    return std::string(text.c_str(), text.Length());
}

} // namespace ExtensionTexts
