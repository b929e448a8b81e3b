/*
 * Reads a configuration file into the context tree this container roots. Each line is stripped of
 * comments, its indentation gives its depth, a mode or section line opens a new context on a
 * stack, and an attribute line is split by the shared tokenizer and defined in the context at the
 * top. Faults do not stop reading: each faulty line adds a message, and once the file ends all
 * messages go into error and the result is false if any line failed. The tokenizer is set up once
 * in the constructors and reused for every line.
 */
#include "io/config/container.h"

#include "io/string_file.h"
#include "line_syntax.h"
#include "string/number_format.h"
#include "string/string_buffer.h"

#include <vector>

namespace Config {

CContainer::CContainer() {
    configureTokenizer();
}

CContainer::CContainer(const CString& fileName) {
    configureTokenizer();
    loadFromFile(fileName);
}

CContainer::~CContainer() = default;

void CContainer::configureTokenizer() {
    LineSyntax::configureTokenizer(tokenizer);
}

void CContainer::clear() {
    CContext::clear();
    error = "";
    tokenizer.clear();
}

// True for "=" and for "*=", "+=", "-=", "/=", ":="; "==" or "<=" are false.
bool CContainer::isOperator(const CString& text) {
    if (text == "=")
        return true;
    if (text.Length() != 2 || text.c_str()[1] != '=')
        return false;
    const char c = text.c_str()[0];
    return c == '*' || c == '+' || c == '-' || c == '/' || c == ':';
}

// A tab counts four columns, a blank one; "\t  x" has 6 columns, depth 1.
unsigned CContainer::getDepth(const char* line) {
    unsigned columns = 0;
    for (; *line == ' ' || *line == '\t'; ++line)
        columns += *line == '\t' ? 4 : 1;
    return columns / 4;
}

bool CContainer::loadFromFile(const CString& fileName) {
    clear();
    // The container itself is the context of depth 0.
    std::vector<CContext*> stack(1, this);
    bool failed = false;

    StringFile::CStringFile file(fileName, StringFile::CStringFile::keepEmptyLines);
    if (!file.isActive()) {
        error = CString("File not found: ") + fileName;
        return false;
    }

    bool inBlock = false;
    // The fault messages, one per faulty line, go into one text at the end.
    CStringBuffer faults(0);
    CStringBuffer comments(0); // comment run collected for the next attribute
    CString raw;
    CString line;
    while (file >> raw) {
        const CString n = IntToStr(int(file.lineNumber));
        if (file.lineHeldNul) {
            // The reader lost the bytes after the NUL, so the line's
            // meaning is unknown.
            faults << CString("\nNUL character in line ") + n + ":\n " + raw;
            failed = true;
            comments.reset();
            continue;
        }
        const bool hadComment = LineSyntax::removeComments(raw, line, inBlock, comments);
        const CString trimmed = line.Trim();
        if (!trimmed.Length()) {
            // A comment-only line continues the run; a blank one ends it.
            if (!hadComment || line.Length())
                comments.reset();
            continue;
        }
        // The collected run becomes the comment of this line only; an opening line drops it.
        const CString lineComment = comments.toString().Trim();
        comments.reset();

        const unsigned depth = getDepth(line.c_str());
        // A line may be at most one level deeper than the innermost open context: with two on the
        // stack, depths 0 and 1 pass.
        if (depth >= stack.size()) {
            faults << CString("\nRecursive depth of line ") + n + " exceeds stack depth (" +
                          IntToStr(int(stack.size())) + "):\n " + line;
            failed = true;
            continue;
        }
        // Closes every context deeper than this line.
        stack.resize(depth + 1);
        CContext* current = stack.back();

        CString mode;
        CString section;
        LineSyntax::opening(trimmed, mode, section);

        const bool opens = mode.Length() || section.Length();
        if (opens && stack.size() > MaxNesting) {
            faults << CString("\nNesting of line ") + n + " exceeds " + IntToStr(int(MaxNesting)) +
                          " levels:\n " + line;
            failed = true;
            continue;
        }

        if (mode.Length()) {
            bool insideMode = false;
            // Any mode on the stack refuses a new mode; the line is skipped but reading goes on.
            for (CContext* context : stack)
                insideMode = insideMode || context->isMode;
            if (insideMode) {
                faults << CString("Mode in mode detected: '") + mode + "' in line " + n + ":\n " + line;
                failed = true;
            } else {
                CContext* modeContext = current->defineMode(mode);
                // "name:" makes the mode a level of its own; "[mode:section]" pushes only the
                // section, so it opens one level.
                if (!section.Length())
                    stack.push_back(modeContext);
                current = modeContext;
            }
        }
        if (section.Length()) {
            CContext* child = current->createContext(section);
            stack.push_back(child);
            current = child;
        }
        if (opens)
            continue;

        const unsigned entries = LineSyntax::splitAttribute(tokenizer, line);
        if (!entries)
            continue;
        const CString op = tokenizer.get(1);
        if (entries == 3 && isOperator(op)) {
            const CString& attributeName = tokenizer.get(0);
            const CString& valueEntry = tokenizer.get(2);
            Attribute* existing = nullptr;
            // Only a value already set counts as a redefinition; the line still overwrites it.
            if (current->attributeIndex.query(attributeName, existing) && existing->value.Length()) {
                faults << CString("\nRedefining attribute '") + attributeName + "' to '" + valueEntry +
                              "' in line " + n + ":\n " + line;
                failed = true;
            }
            Attribute* attribute = current->define(attributeName, tokenizer.dequote(valueEntry));
            attribute->op = op;
            attribute->comment = lineComment;
        } else {
            faults << CString("\nSyntax error in line ") + n + (isOperator(op) ? "" : " (invalid operator)") +
                          ":\n " + line;
            failed = true;
        }
    }
    error = faults.toString();
    return !failed;
}

} // namespace Config
