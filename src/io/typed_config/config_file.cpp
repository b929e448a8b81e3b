// Reading typed configuration files: headers, entries, includes and the
// fault messages.
#include "io/typed_config/config_file.h"

#include "io/string_file.h"
#include "string/number_format.h"
#include "string/string_buffer.h"

#include <cstring>
#include <strings.h>

namespace Config {

namespace {

// Sets the shared splitter so that a line falls into name, operator and value. There are no
// separators, and splitting at brackets and quotes is off, so a braced or quoted value stays one
// token.
void configureSplitter(Lists::CStringList& list) {
    Lists::CStringList::Config& c = list.config;
    c.separators = "";
    c.openBrackets = "([{";
    c.closeBrackets = ")]}";
    c.operators = "= := += -= *= /=";
    c.quotes = "\"'";
    c.escapes = "\\";
    c.trimChars = " ";
    c.splitAtBrackets = false;
    c.splitAtQuotes = false;
    c.tabsAsBlanks = true;
}

// Needs at least three characters, so "()" or "{}" with nothing inside is rejected. "(a)" passes,
// and inner then gives "a".
bool enclosedIn(const CString& text, char first, char last) {
    return text.Length() >= 3 && text.c_str()[0] == first && text.c_str()[text.Length() - 1] == last;
}

// Drops the first and last character. The caller must have checked the length, and enclosedIn
// guarantees at least three.
CString inner(const CString& text) {
    return CString(text.c_str() + 1, text.Length() - 2);
}

// strcasecmp stops at the first NUL. parseLine turns away lines holding one before any word is
// compared.
bool equalsIgnoringCase(const CString& text, const char* word) {
    return strcasecmp(text.c_str(), word) == 0;
}

const char* const NulLineMessage = "line holds a NUL byte";

// Components of a dotted section name as the tree cuts them: at ".", with
// blank ones dropped.
unsigned pathComponents(const CString& path) {
    // For "a. .b" the components are "a", " " and "b". The blank one is not filled, so the count
    // is 2; "a..b." also gives 2.
    unsigned count = 0;
    bool filled = false;
    for (const char* p = path.c_str();; ++p) {
        // A component ends at a dot or at the terminating NUL, and it is counted only if it held a
        // character other than a blank or tab.
        if (*p == '.' || !*p) {
            count += filled;
            filled = false;
            if (!*p)
                return count;
        } else if (*p != ' ' && *p != '\t') {
            filled = true;
        }
    }
}

} // namespace

// A single splitter shared by every CConfigFile, built on first use as a function-local static.
Lists::CStringList& CConfigFile::div() {
    static Lists::CStringList splitter;
    return splitter;
}

// The tree base is built in append mode, and the shared splitter is configured again for each new
// instance.
CConfigFile::CConfigFile() : Lists::CPolyTree(Lists::TreeAppend) {
    configureSplitter(div());
}

CConfigFile::~CConfigFile() = default;

// The tree is cleared before context is nulled. Both the context and the saved stack entries would
// otherwise point at deleted nodes.
void CConfigFile::reset() {
    errors.clear();
    Lists::CPolyTree::clear();
    error = 0;
    // "<>" marks that no file is open yet. fault copies fileName into errorContext, so
    // primaryFileNotFound is true when the first open after a reset failed.
    fileName = "<>";
    inExternal = inDefinitions = false;
    context = nullptr;
    includeChain.clear();
    // The saved contexts pointed into the tree just deleted.
    for (Lists::CPolyTree*& saved : contextStack)
        saved = nullptr;
    stackTop = 0;
}

// Names only the last chain entry, which is the file that directly included the current one. An
// empty chain gives nothing.
CString makePath(Lists::CStringList& chain) {
    if (!unsigned(chain))
        return CString();
    return "(included from '" + chain.last() + "')";
}

CString killTabs(const CString& text) {
    CString copy = text;
    return copy.replace('\t', ' ');
}

CString CConfigFile::suffix() const {
    return " in line " + IntToStr(lineNumber) + " of '" + fileName + "' " +
           makePath(const_cast<Lists::CStringList&>(includeChain));
}

// Messages accumulate, but error keeps only the latest code, so a later fault overwrites an
// earlier code.
void CConfigFile::fault(int code, const CString& message) {
    errors.add(message + suffix());
    error = code;
    errorContext = fileName;
}

bool CConfigFile::primaryFileNotFound() const {
    return errorContext == "<>";
}

// Entries are numbered from zero, giving " (0) first" then "\n (1) second".
CString CConfigFile::listErrors() const {
    const unsigned n = errors;
    if (!n)
        return "(no errors)";
    CStringBuffer text(0);
    text << " (0) " + errors.get(0);
    for (unsigned i = 1; i < n; ++i)
        text << "\n (" + IntToStr(int(i)) + ") " + errors.get(i);
    return text.toString();
}

// ------------------------------------------------------------------ files

bool CConfigFile::import(const char* path) {
    DecimalSeparator = '.';
    includeChain.clear();
    // An error left from an earlier import blocks every further import until reset clears it.
    if (error)
        return false;
    // A null path is read as an empty name. That fails to open and records -1.
    readFile(path ? path : "");
    return error == 0;
}

void CConfigFile::readFile(const char* path) {
    if (error)
        return;
    // Empty lines are asked for too, so that the reader's NUL flag names
    // the one line it stood in.
    StringFile::CStringFile file(path, StringFile::CStringFile::stripLineComments |
                                           StringFile::CStringFile::stripBlockComments |
                                           StringFile::CStringFile::keepEmptyLines);
    // fileName is set only after a successful open, so the report names the previous file, or
    // "<>".
    if (!file.isActive()) {
        fault(-1, CString("Unable to open file \"") + path + "\"");
        return;
    }
    fileName = path;
    // A line with a NUL reaches us cut short: it is reported in its place
    // and does not apply.
    std::uint32_t lastLine = 0;
    CString line;
    while (file >> line) {
        lastLine = file.lineNumber;
        // Empty lines come back from the reader only so the NUL flag can be placed. Those without
        // a NUL are skipped without touching lineNumber.
        if (!file.lineHeldNul && !line.Length())
            continue;
        lineNumber = std::int32_t(lastLine);
        if (file.lineHeldNul)
            fault(-2, NulLineMessage);
        else
            parseLine(line);
    }
    // A last line without a line break is not returned when nothing but
    // comments stands before its NUL; the reader only flags it.
    if (file.lineHeldNul) {
        // The unreturned last line follows the last returned one, so it is reported at lastLine +
        // 1.
        lineNumber = std::int32_t(lastLine + 1);
        fault(-2, NulLineMessage);
    }
}

void CConfigFile::subImport(const CString& path) {
    // The file being read counts as well, so a file that includes itself is
    // read once.
    if (path == fileName || includeChain.findCaseSensitive(path)) {
        // The loop test runs before the error test, so a loop is recorded even after an earlier
        // fault.
        fault(-2, "file-loop detected: '" + path + "' already imported");
        return;
    }
    if (error)
        return;
    // The chain holds every file above the current one, so the +2 counts the current file and the
    // new one. With two files in the chain, the new file would be the fourth level.
    if (unsigned(includeChain) + 2 > MaxIncludeDepth) {
        fault(-2, "include of '" + path + "' exceeds the include depth of " + IntToStr(int(MaxIncludeDepth)));
        return;
    }

    // Pushed so that makePath names this file as the includer while the included file is read.
    includeChain.add(fileName);
    // The root's cursor is kept here rather than on its 16-deep stack, so
    // any include depth restores it.
    const std::uint32_t savedLastFound = lastFound;
    const std::uint32_t savedSearchStart = searchStart;
    const bool savedLooped = looped;
    Lists::CPolyTree* const savedContext = context;
    const CString savedFileName = fileName;
    const CString savedErrorContext = errorContext;
    const bool savedInExternal = inExternal;
    const bool savedInDefinitions = inDefinitions;
    const std::int32_t savedLineNumber = lineNumber;

    // readFile and the headers it parses overwrite fileName, lineNumber, context and the section
    // flags. All of them are restored below, so the including file resumes in its own section at
    // its own line.
    readFile(path.c_str());

    context = savedContext;
    fileName = savedFileName;
    errorContext = savedErrorContext;
    inExternal = savedInExternal;
    inDefinitions = savedInDefinitions;
    lineNumber = savedLineNumber;
    lastFound = savedLastFound;
    searchStart = savedSearchStart;
    looped = savedLooped;
    // Pops the entry pushed before the read; errors recorded inside the included file are kept.
    includeChain.erase(unsigned(includeChain) - 1);
}

// ------------------------------------------------------------------ lines

int CConfigFile::parseLine(const CString& line) {
    Lists::CStringList& splitter = div();
    // Reapplied before every line, so the splitter always starts a line with these settings.
    configureSplitter(splitter);
    // Everything past a NUL would be lost to the C texts below.
    if (std::memchr(line.c_str(), 0, line.Length())) {
        fault(-2, NulLineMessage);
        return error;
    }
    // Tabs become blanks before trimming, so a line of only tabs counts as empty.
    const CString t = killTabs(line).Trim();
    if (!t.Length())
        return 0;

    if (t.Length() >= 2 && t.c_str()[0] == '[' && t.c_str()[t.Length() - 1] == ']') {
        const CString h(t.c_str() + 1, t.Length() - 2);
        if (pathComponents(h) > MaxHeaderComponents) {
            // The entries below it belong to no section then.
            context = nullptr;
            inExternal = inDefinitions = false;
            fault(-2, "header of more than " + IntToStr(int(MaxHeaderComponents)) + " dotted components");
            return error;
        }
        // EXTERNAL and DEFINITIONS, in any case, go through enrich under their lower-case names.
        // Every other header is added as written.
        if (equalsIgnoringCase(h, "EXTERNAL") || equalsIgnoringCase(h, "DEFINITIONS"))
            context = enrich(h.LowerCase());
        else
            context = Lists::CPolyTree::add(h);
        const CString path = context->getPath();
        // Both flags compare the section's full path exactly, so only a section whose path is
        // "external" or "definitions" switches the entry rules.
        inExternal = path == "external";
        inDefinitions = path == "definitions";
        return 0;
    }

    if (!context) {
        // An entry before any valid header records -3 and is dropped.
        fault(-3, "CONTEXT UNDEFINED (" + t + ")");
        return -3;
    }

    splitter.clear();
    // The split state gets the line length plus 20.
    Lists::CStringList::State state(t.Length() + 20);
    splitter.split(state, t.c_str());
    splitter.finalize(state);
    if (unsigned(splitter) != 3)
        fault(-2, "unable to parse \"" + t + "\"");
    // Copies: an include entry parses further lines with the same splitter.
    const CString name = splitter.get(0);
    const CString operatorText = splitter.get(1);
    const CString value = splitter.get(2);
    parseEntry(name, operatorText, value);
    return error;
}

void CConfigFile::parseEntry(const CString& name, const CString& operatorText, const CString& value) {
    Lists::CStringList& splitter = div();
    // Node constructors report through code. creationError turns a non-zero code into a fault
    // after the node has been added.
    int code = 0;
    const auto creationError = [&] {
        if (code)
            fault(code, "creation-error");
    };

    if (inExternal) {
        if (!equalsIgnoringCase(name, "FILE")) {
            fault(-4, "got undefined expression in External \"" + name + "\". 'file' expected");
            return;
        }
        // The key node is stored before the include is read, whether or not the dequote worked.
        CString file = splitter.dequote(value);
        if (splitter.lastUnquoted)
            fault(-2, "Dequotation of include-filename '" + value + "' failed");
        context->add(new Lists::CKeyNode("file", operatorText, file));
        subImport(file);
        return;
    }

    if (inDefinitions) {
        if (!enclosedIn(name, '(', ')')) {
            fault(-4, "definition-name invalid: \"" + name + "\". '(' / ')' expected");
            return;
        }
        if (!enclosedIn(value, '{', '}')) {
            fault(-4, "definition invalid ('" + value + "'). '{' / '}' expected");
            return;
        }
        // A definition reads "(name) = {body}". Only the inner texts, without brackets and braces,
        // reach the group.
        context->add(new CGroupNode(inner(name), inner(value), code, errors, this));
        creationError();
        return;
    }

    // In a KEY section the child count enforces order: "name" only into an empty section, "value"
    // only when exactly one child exists.
    if (equalsIgnoringCase(context->name(), "KEY")) {
        if (equalsIgnoringCase(name, "NAME")) {
            const CString text = splitter.dequote(value).Trim();
            if (splitter.lastUnquoted || !text.Length())
                fault(-4, "value is no valid string (\"" + text + "\")");
            else if (unsigned(*context))
                fault(-4, "name_entry is not first element in key");
            else
                context->add(new Lists::CKeyNode("name", operatorText, text));
        } else if (equalsIgnoringCase(name, "VALUE")) {
            if (unsigned(*context) != 1)
                fault(-4, "value_entry is not second element of key");
            else if (!enclosedIn(value, '[', ']'))
                fault(-4, "invalid template \"" + value + "\". '[' / ']' expected");
            else {
                context->add(new CDataNode("value", inner(value), code, errors, this));
                creationError();
            }
        } else {
            fault(-4, "got invalid field in key (\"" + name + "\"). Key only accepts 'name' and 'value'");
        }
        return;
    }

    const CString unquoted = splitter.dequote(value);
    // A value that was not quoted and is wrapped in braces becomes a group. "colors = {red,
    // green}" gives a group over "red, green", while title = "x" gives a key holding x.
    if (splitter.lastUnquoted && enclosedIn(value, '{', '}')) {
        context->add(new CGroupNode(name, operatorText, inner(value), code, errors, this));
        creationError();
    } else {
        context->add(new Lists::CKeyNode(name, operatorText, unquoted));
    }
}

CLog& logfile() {
    static CLog log("configuration.log", true);
    return log;
}

} // namespace Config

Config::CConfigFile& config() {
    // One process-wide configuration, built on the first call.
    static Config::CConfigFile file;
    // Bound after the file so that it goes first at exit.
    Config::logfile();
    return file;
}
