#include "io/config/container.h"

#include "general/root.h"
#include "io/file_replace.h"
#include "line_syntax.h"
#include "string/converter.h"
#include "string/number_format.h"

#include <ctime>
#include <functional>
#include <vector>

namespace Config {

namespace {

constexpr unsigned HeaderWidth = 80;

unsigned roundUpTo4(unsigned n) {
    return (n + 3) / 4 * 4;
}

// Tabs that bring a piece of `used` columns to the next column after
// `width`: (width - used) / 4, one more for a remainder, plus one. A piece
// wider than the column still gets one tab.
unsigned tabsAfter(unsigned width, unsigned used) {
    if (used >= width)
        return 1;
    const unsigned gap = width - used;
    return gap / 4 + (gap % 4 ? 1 : 0) + 1;
}

void writeTabs(CStringBuffer& out, unsigned count) {
    static const char tabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
    while (count) {
        const unsigned piece = count < 16 ? count : 16;
        out.write(tabs, piece);
        count -= piece;
    }
}

void endLine(CStringBuffer& out) {
    out.write("\r\n", 2);
}

// Bare when the reader takes the value back as it is; otherwise quoted, with
// a backslash before every character the reader would take as a quote or an
// escape.
CString writtenValue(const CString& value) {
    if (isBool(value.c_str()) || isFloat(value.c_str()))
        return value;
    CStringBuffer quoted(value.Length() + 3);
    quoted.write("\"", 1);
    for (unsigned i = 0; i < value.Length(); ++i) {
        const char c = value.c_str()[i];
        if (c == '"' || c == '\'' || c == '\\')
            quoted.write("\\", 1);
        quoted.write(&c, 1);
    }
    quoted.write("\"", 1);
    return quoted.toString();
}

// A text the reader can hold: no line break, which would start a line of
// its own, and no NUL, which ends a line's text. Null when the text is
// fine, else what is wrong with it.
const char* unwritableCharacter(const CString& text) {
    for (unsigned i = 0; i < text.Length(); ++i) {
        const char c = text.c_str()[i];
        if (c == '\r' || c == '\n')
            return "Line break";
        if (c == 0)
            return "NUL character";
    }
    return nullptr;
}

// The line as the reader takes it when it stands alone at depth 0 outside
// any comment: text without its comments, and that trimmed. False when it
// is not one whole line (a comment stays open, the line is deeper or empty).
bool takenAlone(const CString& line, CString& text, CString& trimmed) {
    bool inBlock = false;
    CStringBuffer comments(0);
    LineSyntax::removeComments(line, text, inBlock, comments);
    trimmed = text.Trim();
    return !inBlock && trimmed.Length() && CContainer::getDepth(text.c_str()) == 0;
}

// Whether the reader opens exactly this mode and section with the line; a
// null name stands for none. Nothing is opened by an empty name.
bool opensAsWritten(const CString& line, const CString* mode, const CString* section) {
    CString text;
    CString trimmed;
    if (!takenAlone(line, text, trimmed))
        return false;
    CString readMode;
    CString readSection;
    LineSyntax::opening(trimmed, readMode, readSection);
    auto same = [](const CString& read, const CString* name) {
        return name ? name->Length() && read == *name : !read.Length();
    };
    return same(readMode, mode) && same(readSection, section);
}

// Whether the reader takes the line as this attribute: its name, its
// operator ("=" for none) and its value, exactly.
bool readsAsAttribute(const CString& line, const CContext::Attribute& attribute, const CString& op,
                      Lists::CStringList& tokenizer) {
    CString text;
    CString trimmed;
    if (!takenAlone(line, text, trimmed))
        return false;
    CString mode;
    CString section;
    LineSyntax::opening(trimmed, mode, section);
    if (mode.Length() || section.Length() || LineSyntax::splitAttribute(tokenizer, text) != 3)
        return false;
    return tokenizer.get(0) == attribute.name && tokenizer.get(1) == op &&
           tokenizer.dequote(tokenizer.get(2)) == attribute.value;
}

// Opening lines are put together in a buffer, which takes any text.
CString bracketLine(const CString& mode, const CString& child) {
    CStringBuffer line(mode.Length() + child.Length() + 4);
    line << "[" << mode << ":" << child << "]";
    return line.toString();
}

// The single child of a mode written as the section [mode:child], or null:
// only a mode that holds nothing else, and only when the reader opens the
// same mode and child with that line.
const CContext* bracketedChild(const CContext& mode) {
    if (mode.children.count() != 1 || mode.attributes.count() || mode.modes.count())
        return nullptr;
    const CContext* child = mode.children[0];
    if (unwritableCharacter(mode.name) || unwritableCharacter(child->name))
        return nullptr;
    return opensAsWritten(bracketLine(mode.name, child->name), &mode.name, &child->name) ? child : nullptr;
}

// A context as the writer puts it down: the line that opens it, then its
// content one level deeper. The start of a walk has no opening line.
struct TWritten {
    const CContext* content; // whose attributes, modes and children follow
    const CContext* mode;    // the mode the line opens, or null
    const CContext* child;   // the child the line opens, or null
    unsigned level;          // of the content, below the start
};

CString openingLine(const TWritten& written) {
    if (written.mode && written.child)
        return bracketLine(written.mode->name, written.child->name);
    const CString& name = written.mode ? written.mode->name : written.child->name;
    CStringBuffer line(name.Length() + 4);
    if (written.mode)
        line << name << ":";
    else // "[:a:b]" names the child a:b; "[a:b]" would be child b of mode a.
        line << (name.Pos(':') ? "[:" : "[") << name << "]";
    return line.toString();
}

// Visits start and every context below it in the order they are written,
// with a stack of its own, so that a deep tree cannot exhaust the call
// stack. Stops when visit returns false; returns whether it went through.
template <typename Visit> bool walkAsWritten(const CContext& start, Visit visit) {
    struct Frame {
        const CContext* context;
        unsigned next; // over the modes, then the children
    };
    if (!visit(TWritten{&start, nullptr, nullptr, 0}))
        return false;
    std::vector<Frame> frames{{&start, 0}};
    while (!frames.empty()) {
        Frame& frame = frames.back();
        const CContext& context = *frame.context;
        const unsigned modeCount = context.modes.count();
        if (frame.next >= modeCount + context.children.count()) {
            frames.pop_back();
            continue;
        }
        const unsigned i = frame.next++;
        TWritten written{nullptr, nullptr, nullptr, unsigned(frames.size())};
        if (i < modeCount) {
            written.mode = context.modes[i];
            written.child = bracketedChild(*written.mode);
            written.content = written.child ? written.child : written.mode;
        } else {
            written.child = context.children[i - modeCount];
            written.content = written.child;
        }
        if (!visit(written))
            return false;
        frames.push_back({written.content, 0});
    }
    return true;
}

// An attribute's line after its indent: the name, tabs up to the operator
// column, the operator (an attribute made without one is written with "=",
// so that it reads back at all), a tab, the value and the comment.
CString attributeLine(const CContext::Attribute& attribute, unsigned nameWidth, unsigned valueWidth,
                      unsigned indentTabs) {
    CStringBuffer out(64);
    out << attribute.name;
    writeTabs(out, tabsAfter(nameWidth, attribute.name.Length() + 4 * indentTabs));
    out << (attribute.op.Length() ? attribute.op : CString("=")) << "\t";
    const CString value = writtenValue(attribute.value);
    out << value;
    if (attribute.comment.Length()) {
        writeTabs(out, tabsAfter(valueWidth, value.Length()));
        out << "\t//" << attribute.comment;
    }
    return out.toString();
}

// Appends a context's opening line and its attributes, indent being the
// tabs before the start's content.
void appendWritten(CStringBuffer& out, const TWritten& written, unsigned nameWidth, unsigned valueWidth,
                   const CString& indent) {
    if (written.level) {
        out << indent;
        writeTabs(out, written.level - 1);
        out << openingLine(written);
        endLine(out);
    }
    const unsigned tabs = indent.Length() + written.level;
    for (unsigned i = 0; i < written.content->attributes.count(); ++i) {
        const CContext::Attribute& attribute = *written.content->attributes[i];
        if (attribute.disabled)
            out << "//";
        out << indent;
        writeTabs(out, written.level);
        out << attributeLine(attribute, nameWidth, valueWidth, tabs);
        endLine(out);
    }
}

// Cuts every line longer than HeaderWidth at its last blank within the
// first HeaderWidth + 1 characters (the blank is dropped), or in the middle
// when there is no such blank.
std::vector<CString> wrapHeader(const CString& text) {
    std::vector<CString> lines{text};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        while (lines[i].Length() > HeaderWidth) {
            const CString line = lines[i];
            unsigned cut = 0;
            for (unsigned k = HeaderWidth; k >= 1; --k) {
                if (line.c_str()[k] == ' ') {
                    cut = k;
                    break;
                }
            }
            if (cut) {
                lines[i] = CString(line.c_str(), cut);
                lines.insert(lines.begin() + long(i) + 1, CString(line.c_str() + cut + 1));
            } else {
                const unsigned half = line.Length() / 2;
                lines[i] = CString(line.c_str(), half);
                lines.insert(lines.begin() + long(i) + 1, CString(line.c_str() + half));
            }
        }
    }
    return lines;
}

// The header is a block comment, so a "*/" in the program's path gets a
// blank that keeps it from ending the comment.
CString headerText() {
    char stamp[256] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local))
        std::strftime(stamp, sizeof stamp, "%B %d. %Y %H:%M:%S", &local);
    const CString text =
        CString("Extended initialization file generated by ") + argv(0) + " on " + stamp + ".";
    CStringBuffer out(text.Length() + 16);
    for (unsigned i = 0; i < text.Length(); ++i) {
        const char c = text.c_str()[i];
        if (c == '/' && i > 0 && text.c_str()[i - 1] == '*')
            out.write(" ", 1);
        out.write(&c, 1);
    }
    return out.toString();
}

// Writes a container's content, checking as it goes that the reader takes
// every line back as written and that the tree is one the reader builds.
// Stops at the first that is not; problem then tells what it is.
class CCheckedWriter {
public:
    CCheckedWriter(CStringBuffer& out, unsigned nameWidth, unsigned valueWidth)
        : out(out), nameWidth(nameWidth), valueWidth(valueWidth) {
        LineSyntax::configureTokenizer(tokenizer);
    }

    CString problem;

    bool operator()(const TWritten& written) {
        if (written.level && !checkOpening(written))
            return false;
        for (unsigned i = 0; i < written.content->attributes.count(); ++i) {
            const CContext::Attribute& attribute = *written.content->attributes[i];
            // Up to a NUL only: a string holding one must not be joined.
            auto where = [&] { return pathTo(written.level) + attribute.name.c_str(); };
            const char* fault = unwritableCharacter(attribute.name);
            fault = fault ? fault : unwritableCharacter(attribute.value);
            fault = fault ? fault : unwritableCharacter(attribute.comment);
            if (fault)
                return refuse(CString(fault) + " in '" + where() + "'");
            // The reader takes every tab of a line as a blank, quoted or not.
            if (attribute.value.Pos('\t'))
                return refuse(CString("Tab character in the value of '") + where() + "'");
            const CString op = attribute.op.Length() ? attribute.op : CString("=");
            if (!CContainer::isOperator(op))
                return refuse(CString("Operator '") + op.c_str() + "' of '" + where() + "'");
            const CString line = attributeLine(attribute, nameWidth, valueWidth, written.level);
            if (!readsAsAttribute(line, attribute, op, tokenizer))
                return refuse(CString("Name '") + where() + "'");
        }
        appendWritten(out, written, nameWidth, valueWidth, CString());
        return true;
    }

private:
    bool refuse(const CString& what) {
        problem = what;
        return false;
    }

    // The path of the context just opened, a mode followed by ':', a child
    // by '/'; made only for a message.
    CString pathTo(unsigned level) const {
        CString path;
        for (unsigned i = 0; i < level; ++i)
            path += names[i];
        return path;
    }

    bool checkOpening(const TWritten& written) {
        // The reader opens a context only on a line at a depth below this.
        if (written.level > CContainer::MaxNesting)
            return refuse(CString("Nesting deeper than ") + IntToStr(int(CContainer::MaxNesting)) +
                          " levels");
        names.resize(written.level - 1);
        insideMode.resize(written.level - 1);
        CString name;
        if (written.mode)
            name += CString(written.mode->name.c_str()) + ":";
        if (written.child)
            name += CString(written.child->name.c_str()) + "/";
        names.push_back(name);
        // As on the reader's stack: the bracketed form opens no mode level.
        const bool enclosedByMode = !insideMode.empty() && insideMode.back();
        insideMode.push_back(enclosedByMode || (written.mode && !written.child));
        auto where = [&] { return pathTo(written.level); };
        const char* fault = written.mode ? unwritableCharacter(written.mode->name) : nullptr;
        if (!fault && written.child)
            fault = unwritableCharacter(written.child->name);
        if (fault)
            return refuse(CString(fault) + " in '" + where() + "'");
        if (written.mode && enclosedByMode)
            return refuse(CString("Mode '") + where() + "' inside a mode");
        if (!opensAsWritten(openingLine(written), written.mode ? &written.mode->name : nullptr,
                            written.child ? &written.child->name : nullptr))
            return refuse(CString("Name '") + where() + "'");
        return true;
    }

    CStringBuffer& out;
    const unsigned nameWidth;
    const unsigned valueWidth;
    Lists::CStringList tokenizer;
    std::vector<CString> names;   // of the contexts opened down to the current one
    std::vector<bool> insideMode; // whether a mode line opened that context or one above
};

} // namespace

void CContext::retrieveMaxNameValueLength(unsigned& nameWidth, unsigned& valueWidth, unsigned indent) const {
    walkAsWritten(*this, [&](const TWritten& written) {
        const unsigned columns = indent + 4 * written.level;
        for (unsigned i = 0; i < written.content->attributes.count(); ++i) {
            const Attribute& attribute = *written.content->attributes[i];
            if (columns + attribute.name.Length() > nameWidth)
                nameWidth = columns + attribute.name.Length();
            if (columns + attribute.value.Length() + 2 > valueWidth)
                valueWidth = columns + attribute.value.Length() + 2;
        }
        return true;
    });
}

void CContext::writeContent(CStringBuffer& out, unsigned nameWidth, unsigned valueWidth,
                            const CString& indent) const {
    walkAsWritten(*this, [&](const TWritten& written) {
        appendWritten(out, written, nameWidth, valueWidth, indent);
        return true;
    });
}

bool CContainer::saveToFile(const CString& fileName) {
    // The whole file is made and checked before the old one is touched.
    CStringBuffer out(4096);
    out << "/*";
    endLine(out);
    for (const CString& line : wrapHeader(headerText())) {
        out << "; " << line;
        endLine(out);
    }
    out << "*/";
    endLine(out);
    endLine(out);

    unsigned nameWidth = 0;
    unsigned valueWidth = 0;
    retrieveMaxNameValueLength(nameWidth, valueWidth, 0);
    CCheckedWriter writer(out, roundUpTo4(nameWidth), roundUpTo4(valueWidth));
    if (!walkAsWritten(*this, std::ref(writer))) {
        error = writer.problem + " cannot be written to '" + fileName + "'";
        return false;
    }

    // A buffer that overflowed lost text: the file is then left alone.
    const FileReplace::Result saved = out.overflowed()
                                          ? FileReplace::Result::WriteFailed
                                          : FileReplace::write(fileName.c_str(), out.root(), out.length());
    if (saved == FileReplace::Result::CannotCreate) {
        error = CString("Unable to create/overwrite file '") + fileName + "'";
        return false;
    }
    if (saved != FileReplace::Result::Ok) {
        error = CString("Unable to write file '") + fileName + "'";
        return false;
    }
    error = "";
    return true;
}

} // namespace Config
