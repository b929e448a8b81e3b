/*
 * Turns a shader source template into a tree of CGLBlock nodes shaped by #if/#elif/#else/#endif
 * and #light…/#endlight directives, and turns each #if or #elif condition into a CGLExpression
 * tree. scan cleans every line first, then walks the directive lines with a current block that
 * moves down on an opener and back up on a closer, flushing the text between directives into the
 * tree. parseCondition tokenizes with one static tokenizer whose idents pack an operator class and
 * a kind. processLayer makes each parenthesised range one element and then folds operators class
 * by class. Errors go to the log with nearby lines and make scan return false.
 */
#include "engine/gl/block_template.h"

#include "container/exception.h"
#include "string/converter.h"
#include "string/explode.h"

#include <cctype>
#include <memory>
#include <string>

namespace Engine {

namespace {

// Token identifiers are the operator class times 4096 plus the kind.
constexpr unsigned classUnit = 4096;
// Kinds start at 1, so no registered pattern gets ident 0, the value processLayer reads as an
// operand.
enum TokenKind : unsigned {
    OpenGroup = 1,
    CloseGroup = 2,
    Plus = 3,
    Minus = 4,
    Times = 5,
    Divide = 6,
    And = 7,
    Or = 8,
    Equal = 9,
    NotEqual = 10,
    Greater = 11,
    Less = 12,
    GreaterOrEqual = 13,
    LessOrEqual = 14,
    Not = 15,
    Separator = 16,
};

// operatorClass sets the folding order in processLayer: class 1 takes its neighbours first and
// class 6 last, and 0 marks tokens never folded.
struct TokenPattern {
    const char* text;
    unsigned kind;
    unsigned operatorClass;
};

// Separator patterns carry a kind makeOperator does not build, so blanks never reach the
// expression list; "&&" gets ident 2 * 4096 + 7 = 8199.
const TokenPattern tokenPatterns[] = {
    {"(", OpenGroup, 0},       {")", CloseGroup, 0},   {"+", Plus, 6},       {"-", Minus, 6},
    {"*", Times, 5},           {"/", Divide, 5},       {"&&", And, 2},       {"||", Or, 2},
    {"==", Equal, 3},          {"!=", NotEqual, 3},    {">", Greater, 4},    {"<", Less, 4},
    {">=", GreaterOrEqual, 4}, {"<=", LessOrEqual, 4}, {"!", Not, 1},        {" ", Separator, 0},
    {"  ", Separator, 0},      {"   ", Separator, 0},  {"\t", Separator, 0},
};

// Deeper trees would make evaluation and destruction recurse too far; real
// conditions are a few tokens long.
constexpr unsigned maxConditionTokens = 1024;

CGLExpression* makeOperator(unsigned kind) {
    switch (kind) {
    case Plus:
        return new CGLSumExpression;
    case Minus:
        return new CGLDifferenceExpression;
    case Times:
        return new CGLProductExpression;
    case Divide:
        return new CGLQuotientExpression;
    case And:
        return new CGLAndExpression;
    case Or:
        return new CGLOrExpression;
    case Equal:
        return new CGLEqualExpression;
    case NotEqual:
        return new CGLNotEqualExpression;
    case Greater:
        return new CGLGreaterExpression;
    case Less:
        return new CGLLessExpression;
    case GreaterOrEqual:
        return new CGLGreaterOrEqualExpression;
    case LessOrEqual:
        return new CGLLessOrEqualExpression;
    case Not:
        return new CGLNegationExpression;
    default:
        return nullptr;
    }
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Example: "  #if x\t" becomes "#if x"; an all-blank line becomes empty because begin reaches end.
std::string trimmed(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

bool isLetterOrDigit(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// An occurrence not followed by a letter or digit; what precedes it does not matter.
bool mentions(const std::string& source, const char* word) {
    const std::string needle(word);
    // Every occurrence is tried, so "omniLight2 omniLight;" matches at the second one, and
    // "omniLight_a" matches because '_' is not a letter or digit.
    for (std::size_t at = source.find(needle); at != std::string::npos; at = source.find(needle, at + 1)) {
        const std::size_t after = at + needle.size();
        if (after >= source.size() || !isLetterOrDigit(source[after]))
            return true;
    }
    return false;
}

// Removes // and /* */ comments; inComment carries an open block comment
// from line to line. Quotes are not recognised.
void stripComments(std::string& line, bool& inComment) {
    // position is where the next slash search starts, so a lone slash is stepped over;
    // commentStart and openedHere describe a comment opened on this line.
    std::size_t position = 0;
    std::size_t commentStart = 0;
    bool openedHere = false;
    for (;;) {
        if (inComment) {
            // For a comment opened on this line the search starts at the
            // "*" of its "/*", so "/*/" closes itself.
            const std::size_t close = line.find("*/", openedHere ? commentStart + 1 : 0);
            const std::size_t start = openedHere ? commentStart : 0;
            if (close == std::string::npos) {
                line.erase(start);
                return;
            }
            line.erase(start, close + 2 - start);
            inComment = false;
            openedHere = false;
            position = start;
            continue;
        }
        const std::size_t slash = line.find('/', position);
        if (slash == std::string::npos || slash + 1 >= line.size())
            return;
        if (line[slash + 1] == '/') {
            line.erase(slash);
            return;
        }
        if (line[slash + 1] == '*') {
            inComment = true;
            openedHere = true;
            commentStart = slash;
            continue;
        }
        position = slash + 1;
    }
}

// The line cut at each occurrence of variable; an empty variable keeps it whole.
void cutLine(const CString& line, const CString& variable, CArray<CString>& pieces) {
    if (variable.Length() == 0) {
        pieces.resize(1);
        pieces[0] = line;
        return;
    }
    const std::string text(line.c_str(), line.Length());
    const std::string separator(variable.c_str(), variable.Length());
    // Both loops skip a whole match, so they see the same non-overlapping occurrences: "x<L>y<L>"
    // cut at "<L>" gives count 3 and pieces "x", "y" and "".
    unsigned count = 1;
    for (std::size_t at = text.find(separator); at != std::string::npos;
         at = text.find(separator, at + separator.size()))
        ++count;
    pieces.resize(count);
    std::size_t from = 0;
    for (unsigned i = 0; i + 1 < count; ++i) {
        const std::size_t at = text.find(separator, from);
        pieces[i] = CString(text.c_str() + from, unsigned(at - from));
        from = at + separator.size();
    }
    pieces[count - 1] = CString(text.c_str() + from, unsigned(text.size() - from));
}

// Lines [from, to) into the block's own lines, or into its last child's
// tail once it has children.
void flush(CGLBlock* block, const CArray<CString>& lines, unsigned from, unsigned to) {
    CGLBlock* last = block->children.last();
    // Resizing replaces whatever the target held; a range is cut at the flushing block's variable,
    // not the child's.
    CArray<CArray<CString>>& target = last ? last->tail : block->lines;
    target.resize(to > from ? to - from : 0);
    for (unsigned i = from; i < to; ++i)
        cutLine(lines[i], block->variable, target[i - from]);
}

CGLBlock* appendChild(CGLBlock* parent, CGLBlock::Kind kind, const CString& variable) {
    // The parent link is what scan climbs on #endif and #endlight and what nestsTooDeep counts.
    CGLBlock* child = parent->children.append();
    child->kind = kind;
    child->parent = parent;
    child->variable = variable;
    return child;
}

// Assembly recurses per level and repeats a light loop per light, so
// hostile nesting could exhaust the stack or the output; real templates
// stay far below these.
constexpr unsigned maxNesting = 64;
constexpr unsigned maxLoopNesting = 4;

bool nestsTooDeep(const CGLBlock* parent, bool lightLoop) {
    // depth counts the block about to open plus every ancestor below the root: a fifth #light
    // inside four nested loops gives loops 5 > 4 and fails.
    unsigned depth = 1, loops = lightLoop ? 1 : 0;
    for (const CGLBlock* block = parent; block->parent; block = block->parent) {
        ++depth;
        if (block->kind == CGLBlock::LightLoop)
            ++loops;
    }
    return depth > maxNesting || loops > maxLoopNesting;
}

bool isChainBlock(const CGLBlock* block) {
    return block->kind == CGLBlock::If || block->kind == CGLBlock::Elif || block->kind == CGLBlock::Else;
}

} // namespace

CGLBlock::~CGLBlock() {
    delete condition;
}

void CGLBlock::reset() {
    // Nulled so a later reset or the destructor does not delete it again.
    delete condition;
    condition = nullptr;
    lines.resize(0);
    tail.resize(0);
    children.clear();
    kind = Root;
    variable = "";
    parent = nullptr;
}

void logLine(const CArray<CString>& lines, unsigned index, CStringBuffer& log) {
    const unsigned count = lines.length();
    const unsigned first = index < 2 ? 0 : index - 2;
    const unsigned end = index + 3 < count ? index + 3 : count;
    log << StrStream::nl;
    if (first > 0)
        log << "     ..." << StrStream::nl;
    for (unsigned i = first; i < end; ++i)
        log << (i == index ? " >>> " : "     ") << lines[i] << StrStream::nl;
    if (end < count)
        log << "     ..." << StrStream::nl;
}

bool CGLBlockTemplate::scan(const CString& source, CStringBuffer& log, unsigned& lineOffset) {
    const std::string raw(source.c_str(), source.Length());
    // These flags read the raw source, so a word inside a comment or on a body line sets them too.
    useShade = mentions(raw, "shade");
    useCustomShade = mentions(raw, "customShade");
    useSpotLight = mentions(raw, "spotLight");
    useOmniLight = mentions(raw, "omniLight");
    useDirectLight = mentions(raw, "directLight");

    root.reset();

    CArray<CString> lines;
    explode('\n', source, lines);
    bool inComment = false;
    // All lines are cleaned before any directive is read, so a "#" inside a block comment is never
    // taken as a directive.
    for (unsigned i = 0; i < lines.length(); ++i) {
        std::string line(lines[i].c_str(), lines[i].Length());
        stripComments(line, inComment);
        line = trimmed(line);
        lines[i] = CString(line.c_str(), unsigned(line.size()));
    }

    CGLBlock* current = &root;
    unsigned pending = 0;
    for (unsigned index = 0; index < lines.length(); ++index) {
        const CString& line = lines[index];
        // Only lines whose first non-blank character is '#' are directives; everything else waits
        // in the pending range as body text.
        if (line.Length() == 0 || line.c_str()[0] != '#')
            continue;
        const std::string text(line.c_str(), line.Length());
        std::size_t wordStart = 1;
        while (wordStart < text.size() && isBlank(text[wordStart]))
            ++wordStart;
        std::size_t wordEnd = wordStart;
        while (wordEnd < text.size() && !isBlank(text[wordEnd]))
            ++wordEnd;
        const std::string word = text.substr(wordStart, wordEnd - wordStart);
        // Skipped before the flush and without moving pending, so the directive line stays in the
        // current block's text.
        if (word == "version" || word == "extension")
            continue;
        // rest starts one past the word, skipping the single blank that ended it.
        const std::string rest = wordEnd < text.size() ? text.substr(wordEnd + 1) : std::string();

        flush(current, lines, pending, index);
        pending = index + 1;

        const CString lineNumber(index + lineOffset + 1);
        CString error;
        bool failed = false;
        CString second;
        CGLBlock* parent = current->parent;
        // Any word starting with "light", such as "lights", opens a loop.
        const bool opensBlock = word == "if" || (word.compare(0, 5, "light") == 0);
        if (opensBlock && nestsTooDeep(current, word != "if")) {
            log << "too deeply nested #" << CString(word.c_str(), unsigned(word.size())) << " in line "
                << lineNumber << StrStream::nl;
            logLine(lines, index, log);
            return false;
        }
        if (word == "endlight") {
            // At the root parent is null, so a closer there is always misplaced; the wrong closer
            // for the open block adds a hint naming the right one.
            if (parent && current->kind == CGLBlock::LightLoop)
                current = parent;
            else {
                failed = true;
                if (parent && isChainBlock(current))
                    second = "    (expected #endif)";
            }
        } else if (word == "endif") {
            if (parent && isChainBlock(current))
                current = parent;
            else {
                failed = true;
                if (parent && current->kind == CGLBlock::LightLoop)
                    second = "    (expected #endlight)";
            }
        } else if (word == "if") {
            current = appendChild(current, CGLBlock::If, current->variable);
            current->condition = parseCondition(rest.c_str(), error);
            // A failed parse sets error, so the error check after this chain ends the scan.
            if (!current->condition)
                log << "Condition parse error '" << error << "' in line " << lineNumber << StrStream::nl;
        } else if (word == "elif" || word == "else") {
            // The new branch becomes a sibling under the same parent, which ends the previous
            // branch; #else after #else is misplaced because current is then an Else.
            if (parent && (current->kind == CGLBlock::If || current->kind == CGLBlock::Elif)) {
                const bool isElif = word == "elif";
                current = appendChild(parent, isElif ? CGLBlock::Elif : CGLBlock::Else, parent->variable);
                if (isElif) {
                    current->condition = parseCondition(rest.c_str(), error);
                    if (!current->condition)
                        log << "Condition parse error '" << error << "' in line " << lineNumber
                            << StrStream::nl;
                }
            } else
                failed = true;
        } else if (word.compare(0, 5, "light") == 0) {
            const std::string loopVariable = trimmed(rest);
            CGLBlock* loop = appendChild(current, CGLBlock::LightLoop, "");
            // The brackets are kept, as in "<LIGHT>", because cutLine splits the loop's text at
            // exactly that string; a bad name leaves the appended loop in the tree until the next
            // reset.
            if (loopVariable.size() >= 2 && loopVariable.front() == '<' && loopVariable.back() == '>') {
                loop->variable = CString(loopVariable.c_str(), unsigned(loopVariable.size()));
                current = loop;
            } else {
                log << "illformatted lightloop variable '"
                    << CString(loopVariable.c_str(), unsigned(loopVariable.size())) << "' found in line "
                    << lineNumber << ". Variables must be formatted '<NAME>'." << StrStream::nl;
                logLine(lines, index, log);
                return false;
            }
        } else {
            log << "unsupported precompiler directive '#" << CString(word.c_str(), unsigned(word.size()))
                << "' found in line " << lineNumber << StrStream::nl;
            logLine(lines, index, log);
            return false;
        }
        if (failed) {
            log << "misplaced #" << CString(word.c_str(), unsigned(word.size())) << " in line " << lineNumber
                << StrStream::nl;
            if (second.Length())
                log << second << StrStream::nl;
            logLine(lines, index, log);
            return false;
        }
        if (error.Length()) {
            logLine(lines, index, log);
            return false;
        }
    }
    const unsigned count = lines.length();
    // A block still open at the end is reported against the last line.
    if (current != &root) {
        log << "missing #endif directive at line " << CString(count) << StrStream::nl;
        logLine(lines, count - 1, log);
        return false;
    }
    flush(current, lines, pending, count);
    lineOffset += count - 1; // an empty source lowers it by one, as unsigned
    return true;
}

CGLExpression* CGLBlockTemplate::parseCondition(const char* text, CString& error) {
    // Built on the first call and shared by all later ones; each ident is class times 4096 plus
    // kind.
    static CTokenizer tokenizer;
    static bool initialized = false;
    if (!initialized) {
        tokenizer.setStringIdent(0);
        for (const TokenPattern& pattern : tokenPatterns)
            tokenizer.reg(pattern.text, pattern.operatorClass * classUnit + pattern.kind, false, false);
        tokenizer.finalize();
        initialized = true;
    }
    CVector<TToken> tokens;
    tokenizer.parse(CString(text), tokens);
    if (tokens.count() > maxConditionTokens) {
        error = "Expression too long";
        return nullptr;
    }
    // The unique_ptr frees the tree when validation fails; on success the caller owns the result,
    // which scan stores as the block's condition.
    std::unique_ptr<CGLExpression> tree(processLayer(tokens, 0, tokens.count(), error));
    if (tree && !tree->validate()) {
        error = "Expression '" + tree->toString() + "' failed to validate";
        return nullptr;
    }
    return tree.release();
}

CGLExpression* CGLBlockTemplate::processLayer(CVector<TToken>& tokens, unsigned from, unsigned to,
                                              CString& error) {
    CVector<CGLExpression> list;
    int depth = 0;
    unsigned groupStart = from;
    for (unsigned i = from; i < to; ++i) {
        const TToken* token = tokens[i];
        // kind is ident % 4096 and the class ident / 4096, so 8199 gives kind 7 in class 2.
        const unsigned kind = token->ident % classUnit;
        std::unique_ptr<CGLExpression> made;
        bool groupBuilt = false;
        if (kind == OpenGroup) {
            // Only the outermost "(" records a start; in "(a+(b))" the recursive call covers
            // "a+(b)" and handles the inner pair itself.
            if (depth == 0)
                groupStart = i + 1;
            ++depth;
        } else if (kind == CloseGroup) {
            if (depth == 1) {
                made.reset(processLayer(tokens, groupStart, i, error));
                if (!made)
                    return nullptr;
                groupBuilt = true;
            }
            --depth;
        }
        if (depth == 0 && !groupBuilt) {
            if (token->ident == 0) {
                bool flag = false;
                int number = 0;
                const CString& operand = token->text;
                // Tried in order boolean, integer, light type, variable, so text convertToBool
                // accepts never reaches the later checks.
                if (convertToBool(operand.c_str(), flag))
                    made.reset(new CGLConstantExpression(flag ? 1 : 0));
                else if (convertToInt(operand.c_str(), number))
                    made.reset(new CGLConstantExpression(number));
                else if (operand == "omni")
                    made.reset(new CGLLightTypeExpression(CLightTypes::Omni));
                else if (operand == "direct")
                    made.reset(new CGLLightTypeExpression(CLightTypes::Direct));
                else if (operand == "spot")
                    made.reset(new CGLLightTypeExpression(CLightTypes::Spot));
                else {
                    QUILL_ASSERT_NOT_NULL(status);
                    made.reset(new CGLVariableExpression(status->define(operand), operand));
                }
            } else
                made.reset(makeOperator(kind));
        }
        if (made) {
            // Operands and groups get class 0, so the fold never picks them as operators;
            // operators keep class times 4096 to match its comparison.
            made->operatorClass = groupBuilt ? 0 : (token->ident / classUnit) * classUnit;
            list.append(made.release());
        }
    }
    // Classes fold from 1 to 6, left to right in each: an operator takes its right neighbour, then
    // its left, and taken elements leave the list. When both adoptions succeed, "a - b - c" first
    // makes (a - b), which then becomes the left side of the second "-".
    for (unsigned operatorClass = 1; operatorClass <= 6 && list.count(); ++operatorClass) {
        for (unsigned i = 0; i < list.count(); ++i) {
            CGLExpression* element = list[i];
            if (element->operatorClass != operatorClass * classUnit)
                continue;
            CGLExpression* next = list[i + 1];
            if (element->adoptRight(next) && next)
                list.drop(i + 1);
            CGLExpression* previous = i > 0 ? list[i - 1] : nullptr;
            if (element->adoptLeft(previous) && previous) {
                list.drop(i - 1);
                --i;
            }
        }
    }
    // A bare "#if" gives an empty list and fails here, as do leftover operands no operator took.
    if (list.count() != 1) {
        error = "Expression parsing failed";
        return nullptr;
    }
    return list.drop(0);
}

} // namespace Engine
