#include "io/config/container.h"

#include "io/string_file.h"
#include "string/number_format.h"

#include <vector>

namespace Config {

namespace {

bool isQuote(char c) {
    return c == '"' || c == '\'';
}

// Index of the quote that closes the run opened at open (the tokenizer's
// rule: any quote character closes, a backslash protects the next one), or
// length when the run does not close on this line.
unsigned closingQuote(const char* text, unsigned length, unsigned open) {
    bool escape = false;
    for (unsigned i = open + 1; i < length; ++i) {
        const char c = text[i];
        if (c == '\\')
            escape = !escape;
        else if (isQuote(c) && !escape)
            return i;
        else
            escape = false;
    }
    return length;
}

// Removes the comments of one line. inBlock carries an open "/*" from line
// to line; the removed texts are appended to comments, each after a blank.
// Markers inside a quoted run that closes on the line are text. Returns
// whether the line held any comment.
bool removeComments(const CString& raw, CString& line, bool& inBlock, CString& comments) {
    const char* text = raw.c_str();
    const unsigned length = raw.Length();
    bool hadComment = inBlock;
    CString kept;
    unsigned i = 0;
    unsigned keptFrom = 0;
    auto keepUpTo = [&](unsigned end) {
        if (end > keptFrom)
            kept += CString(text + keptFrom, end - keptFrom);
    };
    auto addComment = [&](unsigned from, unsigned end) {
        comments += ' ';
        comments += CString(text + from, end - from);
    };
    while (i < length) {
        if (inBlock) {
            unsigned end = i;
            while (end + 1 < length && !(text[end] == '*' && text[end + 1] == '/'))
                ++end;
            if (end + 1 >= length) {
                addComment(i, length);
                i = keptFrom = length;
                break;
            }
            addComment(i, end);
            inBlock = false;
            i = keptFrom = end + 2;
            continue;
        }
        const char c = text[i];
        if (isQuote(c)) {
            const unsigned close = closingQuote(text, length, i);
            i = close < length ? close + 1 : i + 1;
            continue;
        }
        if (c == '/' && i + 1 < length && text[i + 1] == '/') {
            keepUpTo(i);
            addComment(i + 2, length);
            hadComment = true;
            i = keptFrom = length;
            break;
        }
        if (c == '/' && i + 1 < length && text[i + 1] == '*') {
            keepUpTo(i);
            inBlock = hadComment = true;
            i = keptFrom = i + 2;
            continue;
        }
        ++i;
    }
    keepUpTo(length);
    line = kept;
    return hadComment;
}

} // namespace

CContainer::CContainer() {
    configureTokenizer();
}

CContainer::CContainer(const CString& fileName) {
    configureTokenizer();
    loadFromFile(fileName);
}

CContainer::~CContainer() = default;

void CContainer::configureTokenizer() {
    Lists::CStringList::Config& config = tokenizer.config;
    config.separators = "";
    config.openBrackets = "([{";
    config.closeBrackets = ")]}";
    config.operators = "= := += -= *= /=";
    config.quotes = "\"'";
    config.escapes = "\\";
    config.trimChars = " \t";
}

void CContainer::clear() {
    CContext::clear();
    error = "";
    tokenizer.clear();
}

bool CContainer::isOperator(const CString& text) {
    if (text == "=")
        return true;
    if (text.Length() != 2 || text.c_str()[1] != '=')
        return false;
    const char c = text.c_str()[0];
    return c == '*' || c == '+' || c == '-' || c == '/' || c == ':';
}

unsigned CContainer::getDepth(const char* line) {
    unsigned columns = 0;
    for (; *line == ' ' || *line == '\t'; ++line)
        columns += *line == '\t' ? 4 : 1;
    return columns / 4;
}

bool CContainer::loadFromFile(const CString& fileName) {
    clear();
    std::vector<CContext*> stack(1, this);
    bool failed = false;

    StringFile::CStringFile file(fileName, StringFile::CStringFile::keepEmptyLines);
    if (!file.isActive()) {
        error = CString("File not found: ") + fileName;
        return false;
    }

    bool inBlock = false;
    CString comments; // comment run collected for the next attribute
    CString raw;
    CString line;
    while (file >> raw) {
        const CString n = IntToStr(int(file.lineNumber));
        const bool hadComment = removeComments(raw, line, inBlock, comments);
        const CString trimmed = line.Trim();
        if (!trimmed.Length()) {
            // A comment-only line continues the run; a blank one ends it.
            if (!hadComment || line.Length())
                comments = "";
            continue;
        }
        const CString lineComment = comments.Trim();
        comments = "";

        const unsigned depth = getDepth(line.c_str());
        if (depth >= stack.size()) {
            error += CString("\nRecursive depth of line ") + n + " exceeds stack depth (" +
                     IntToStr(int(stack.size())) + "):\n " + line;
            failed = true;
            continue;
        }
        stack.resize(depth + 1);
        CContext* current = stack.back();

        CString sectionText;
        CString mode;
        CString section;
        if (trimmed.lastChar() == ':') {
            mode = trimmed.SubString(1, trimmed.Length() - 1);
        } else if (trimmed.firstChar() == '[' && trimmed.Pos(']')) {
            sectionText = trimmed.SubString(2, trimmed.Pos(']') - 2).Trim();
            if (const unsigned colon = sectionText.Pos(':')) {
                mode = sectionText.SubString(1, colon - 1).Trim();
                section = sectionText.SubString(int(colon) + 1, 0xFFFFFFFFu).Trim();
            } else {
                section = sectionText;
            }
        }

        const bool opens = mode.Length() || section.Length();
        if (opens && stack.size() > MaxNesting) {
            error += CString("\nNesting of line ") + n + " exceeds " + IntToStr(int(MaxNesting)) +
                     " levels:\n " + line;
            failed = true;
            continue;
        }

        if (mode.Length()) {
            bool insideMode = false;
            for (CContext* context : stack)
                insideMode = insideMode || context->isMode;
            if (insideMode) {
                error += CString("Mode in mode detected: '") + mode + "' in line " + n + ":\n " + line;
                failed = true;
            } else {
                CContext* modeContext = current->defineMode(mode);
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

        tokenizer.clear();
        Lists::CStringList::State state(line.Length() + 20);
        tokenizer.split(state, line.c_str());
        tokenizer.finalize(state);
        const unsigned entries = tokenizer;
        if (!entries)
            continue;
        const CString op = tokenizer.get(1);
        if (entries == 3 && isOperator(op)) {
            const CString& attributeName = tokenizer.get(0);
            const CString& valueEntry = tokenizer.get(2);
            Attribute* existing = nullptr;
            if (current->attributeIndex.query(attributeName, existing) && existing->value.Length()) {
                error += CString("\nRedefining attribute '") + attributeName + "' to '" + valueEntry +
                         "' in line " + n + ":\n " + line;
                failed = true;
            }
            Attribute* attribute = current->define(attributeName, tokenizer.dequote(valueEntry));
            attribute->op = op;
            attribute->comment = lineComment;
        } else {
            error += CString("\nSyntax error in line ") + n + (isOperator(op) ? "" : " (invalid operator)") +
                     ":\n " + line;
            failed = true;
        }
    }
    return !failed;
}

} // namespace Config
