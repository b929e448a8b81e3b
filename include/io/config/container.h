#pragma once
// The root of an indentation-structured configuration file such as
// config.ini: reads the file into its context tree and writes the tree back.
//
// Format, line by line ("//" and "/* */" comments are removed first, except
// inside a quoted run that closes on its line):
//   depth      (leading blanks + 4 x leading tabs) / 4
//   mode:      a line ending in ':' opens mode "mode" of the enclosing context
//   [name]     a line beginning with '[' and holding a ']' opens child "name";
//              [m:name] opens child name inside mode m, [m:] mode m
//   name op value   an attribute; op is "=", ":=", "+=", "-=", "*=" or "/=";
//              a value in quotes loses them, '\' escaping a quote or itself
// Lines under a mode or section are one level deeper. The comments of an
// attribute's line and of the comment-only lines directly above it become
// its comment; an empty line ends such a run.
//
// A faulty line adds a message to the error text and is skipped; every
// correct line still applies. A line holding a NUL byte is faulty, since
// the text-file reader drops what follows the NUL. Contexts nest at most
// MaxNesting levels.

#include "container/lists.h"
#include "io/config/context.h"

namespace Config {

class CContainer : public CContext {
public:
    static constexpr unsigned MaxNesting = 1000;

    CString error;                // messages of the last load or save; empty when none
    Lists::CStringList tokenizer; // splitter of attribute lines

    CContainer();
    // Loads the file; hasErrors() and report() tell how that went.
    explicit CContainer(const CString& fileName);
    ~CContainer() override;

    // Empties the tree, the error text and the tokenizer's entries.
    void clear() override;

    // Replaces the tree by the file's content. False when the file cannot be
    // opened or is no regular file ("File not found: " and the name), or
    // when any line was faulty; the error text then lists one message per
    // faulty line.
    bool loadFromFile(const CString& fileName);

    // Writes the tree with a generated comment header, attributes aligned
    // in columns, each level one tab deeper, so that loadFromFile reads the
    // same tree back (a tab in a value reads back as a blank, an attribute
    // without an operator gets "=", a disabled one becomes a comment line).
    // False, with the reason in the error text, and nothing written, when
    // the reader would not read the tree back: a text holding a line break
    // or a NUL, a name or operator the reader takes otherwise, a mode inside
    // a mode, or contexts nested deeper than MaxNesting levels. False too
    // when the file cannot be created or fully written; an existing file
    // then keeps its bytes.
    bool saveToFile(const CString& fileName);

    const CString& report() const { return error; }
    const CString& getError() const { return error; }
    bool hasErrors() const { return error.Length() != 0; }

    // "=" or a two-character operator "*=", "+=", "-=", "/=", ":=".
    static bool isOperator(const CString& text);
    // (leading blanks + 4 x leading tabs) / 4.
    static unsigned getDepth(const char* line);

private:
    void configureTokenizer();
};

} // namespace Config
