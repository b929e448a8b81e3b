// The parsers of value lists and templates, run by the constructors of
// groups and templates built from configuration text.
#include "io/typed_config/data_node.h"
#include "io/typed_config/group_node.h"

#include "binary_io.h"
#include "container/exception.h"
#include "string/converter.h"

namespace Config {

namespace {

bool enclosedIn(const CString& text, char first, char last) {
    // At least three characters are needed, so the brackets hold something and "()" is rejected.
    return text.Length() >= 3 && text.c_str()[0] == first && text.c_str()[text.Length() - 1] == last;
}

CString inner(const CString& text) {
    // Drops the first and last character; callers check enclosedIn first.
    return CString(text.c_str() + 1, text.Length() - 2);
}

void splitAll(Lists::CStringList& list, const CString& text) {
    Lists::CStringList::State state(text.Length() + 20);
    list.split(state, text.c_str());
    list.finalize(state);
}

// Reports one fault of a solve: the message behind the section prefix.
struct Reporter {
    const CString& text;
    // code and errors are the caller's. Each fault overwrites code with the latest fault number,
    // while every message accumulates in errors.
    int& code;
    Lists::CStringList& errors;

    void operator()(int faultCode, const CString& message) const {
        errors.add("syntax-error in section '" + text + "': " + message);
        code = faultCode;
    }
};

// The group named name in the root's "definitions" section, searched from
// behind the previous hit so that same-named definitions come in turn.
CGroupNode* findDefinition(Lists::CPolyTree* root, const CString& name) {
    Lists::CTreeNode* section = root->findLastTree("definitions");
    if (!section)
        return nullptr;
    Lists::CTreeNode* node = section->subtree->find(true, name.c_str());
    // Only nodes typed "Group" may be cast; a template with the same name yields null.
    if (!node || node->Lists::CTreeNode::type != "Group")
        return nullptr;
    return static_cast<CGroupNode*>(node);
}

} // namespace

// Parses a comma list into elements. The first entry fixes the group's type, and every later entry
// must fit it. An int after a float is stored as a float, so "2.5, 1" gives 2.5 and 1.0. An int in
// a bool group becomes true when nonzero. "1, 2.5" reports that an int was expected. A faulty
// entry is reported and skipped, so the entries after it still load.
void CGroupNode::solve(const CString& text, int& code, Lists::CStringList& errors, Lists::CPolyTree* root) {
    const Reporter report{text, code, errors};
    Lists::CStringList list;
    list.config.separators = ",";
    list.config.quotes = "\"";
    list.config.escapes = "\\";
    list.config.trimChars = " \t";
    splitAll(list, text);
    // open is reset so that parsing again does not keep the flag from earlier text.
    open = false;

    // The value of the last boolean word, so TOGGLE has something to flip;
    // a TOGGLE before any boolean word flips false.
    bool lastBool = false;
    const unsigned n = list;
    for (unsigned i = 0; i < n; ++i) {
        const CString entry = list.dequote(list.get(i));
        // lastUnquoted is set by the dequote call just before, so it must be read right after that
        // call.
        const bool quoted = !list.lastUnquoted;
        const CString number = CString(int(i + 1));
        // current is the type before this entry; the first entry may set any type.
        const eDataType current = type;
        const CString currentName = type2str(current);
        int intValue;
        float floatValue;

        if (quoted) {
            if (i > 0 && current != DataString) {
                report(-4, "entry " + number + ": " + currentName + " expected but string found");
                continue;
            }
            // type is set before adding because addString and its siblings check the element
            // against it.
            type = DataString;
            addString(entry);
        } else if (convertToInt(entry.c_str(), intValue)) {
            if (i > 0 && current != DataInt && current != DataFloat && current != DataBool) {
                report(-4, "entry " + number + ": " + currentName + " expected but int found");
                continue;
            }
            if (i == 0 || current == DataInt) {
                type = DataInt;
                addInt(intValue);
            } else if (current == DataFloat) {
                addFloat(float(intValue));
            } else {
                addBool(intValue != 0);
            }
        } else if (convertToFloat(entry.c_str(), floatValue)) {
            if (i > 0 && current != DataFloat) {
                report(-4, "entry " + number + ": " + currentName + " expected but float found");
                continue;
            }
            type = DataFloat;
            addFloat(floatValue);
        } else if (convertToBool(entry.c_str(), lastBool)) {
            if (i > 0 && current != DataBool) {
                report(-4, "entry " + number + ": " + currentName + " expected but bool found");
                continue;
            }
            type = DataBool;
            addBool(lastBool);
        } else if (root && enclosedIn(entry, '(', ')')) {
            const CString definitionName = inner(entry);
            CGroupNode* definition = findDefinition(root, definitionName);
            if (!definition) {
                report(-7, "unable to find definition \"" + definitionName + "\"");
                continue;
            }
            // An empty definition is refused even as the first entry, since it gives no elements
            // to copy and no type to adopt.
            if (!definition->count() || (i > 0 && current != definition->type)) {
                report(-4, "entry " + number + " (definition \"" + definitionName + "\"): " + currentName +
                               " expected but " + type2str(definition->type) + " found");
                continue;
            }
            type = definition->type;
            // duplicate gives fresh elements owned by this group, so the definition itself stays
            // intact.
            for (unsigned k = 0; k < definition->count(); ++k)
                CVector<CDataElement>::append(definition->get(k)->duplicate());
        } else {
            // An entry "open T" marks the list as open-ended of type T and adds no element; list()
            // then shows "(...)".
            const Lists::CStringList words(entry);
            if (unsigned(words) == 2 && words.get(0) == "open") {
                const eDataType openType = str2type(words.get(1));
                if (openType == DataUndefined) {
                    report(-5, "unknown type (\"" + words.get(1) + "\") for open data");
                    continue;
                }
                if (i > 0 && openType != current) {
                    report(-4, "entry " + number + ": 'open " + currentName + "' expected");
                    continue;
                }
                open = true;
                type = openType;
            } else {
                report(-5, "unable to determine type of '" + entry + "'");
            }
        }
    }
}

// ---------------------------------------------------------------- template

CDataNode::CDataNode(const CString& name_, const CString& text, int& code, Lists::CStringList& errors,
                     Lists::CPolyTree* root)
    : Lists::CTreeNode(name_) {
    // The node type "Template" keeps templates apart from groups, which findDefinition requires to
    // be "Group".
    Lists::CTreeNode::type = "Template";
    solve(text, code, errors, root);
}

CDataNode::~CDataNode() {
    // The template owns the definition group that solve builds.
    delete definition;
}

// Reads a field template whose first word names a field kind, or is a bare data type for a simple
// field. Multikey needs "multikey {LIST} of TYPE" and selections need "selection from {LIST}". The
// braced list is parsed into a CGroupNode definition.
void CDataNode::solve(const CString& text, int& code, Lists::CStringList& errors, Lists::CPolyTree* root) {
    const Reporter report{text, code, errors};
    Lists::CStringList words;
    // Brackets and quotes keep "{a, b}" together as one word.
    words.config.openBrackets = "([{";
    words.config.closeBrackets = ")]}";
    words.config.quotes = "\"'";
    words.config.escapes = "\\";
    splitAll(words, text);

    const unsigned id = getFieldID(words.get(0));
    // An unknown first word such as "int" gives FieldSimple, and that word is then read as the
    // data type.
    kind = id < FieldKindCount ? eFieldKind(id) : FieldSimple;
    const auto undefinedType = [&](const CString& word) {
        report(-5, "undefined data_type \"" + word + "\" in \"" + text + "\"!");
    };

    switch (kind) {
    case FieldSimple:
        type = str2type(words.get(0));
        if (type == DataUndefined)
            undefinedType(words.get(0));
        break;
    case FieldMultikey:
        if (unsigned(words) != 4 || words.get(2) != "of" || !enclosedIn(words.get(1), '{', '}')) {
            report(-4, "multikey-format invalid (\"" + text +
                           "\").\nShould be >multifield {DEFINITION} of DATATYPE<!");
            break;
        }
        type = str2type(words.get(3));
        if (type == DataUndefined) {
            undefinedType(words.get(3));
            break;
        }
        // The definition is parsed from the text inside the braces and shares code and errors, so
        // its faults are reported as well.
        definition = new CGroupNode(CString(), inner(words.get(1)), code, errors, root);
        break;
    case FieldSelection:
    case FieldMultiselection:
        if (unsigned(words) != 3 || words.get(1) != "from" || !enclosedIn(words.get(2), '{', '}')) {
            report(
                -4,
                "format of multi-/single-selection invalid. Should be >multiselection from {DEFINITION}<!");
            break;
        }
        definition = new CGroupNode(CString(), inner(words.get(2)), code, errors, root);
        // A selection takes whatever type its list resolved to.
        type = definition->type;
        break;
    case FieldSkip:
        report(-6, "internal error!");
        break;
    }
}

bool CDataNode::needsDefinition() const {
    return kind == FieldMultikey || kind == FieldSelection || kind == FieldMultiselection;
}

// Selections need only a definition; simple and multikey fields also need a type in range.
bool CDataNode::isFaulty() const {
    if (needsDefinition() && !definition)
        return true;
    const bool typed = type >= 0 && type < DataTypeCount;
    return (kind == FieldSimple || kind == FieldMultikey) && !typed;
}

CString CDataNode::list(const CString& indent) {
    CString text = kind < FieldKindCount ? GLOBAL_FIELD_NAME[kind] : "bad kind";
    switch (kind) {
    case FieldSimple:
        return text + " [" + type2str(type) + "]";
    case FieldMultikey:
        if (!definition)
            guardedThrow(TCodeLocation(Binary::Source, "list", 959), "bad state");
        // For example, a multikey of int over a three-entry list prints as "multikey (3) [int]",
        // followed by the definition's own listing one level deeper.
        return text + " (" + IntToStr(int(definition->count())) + ") [" + type2str(type) + "]\n " + indent +
               definition->list(indent + " ");
    case FieldSelection:
    case FieldMultiselection:
        if (!definition)
            guardedThrow(TCodeLocation(Binary::Source, "list", 954), "bad state");
        return text + " (" + IntToStr(int(definition->count())) + ") from \n " + indent +
               definition->list(indent + " ");
    default:
        return text;
    }
}

} // namespace Config
