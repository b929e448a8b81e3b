#pragma once
// One shader template source as a tree of blocks. A template is GLSL text
// with directive lines of its own: "#if", "#elif", "#else", "#endif"
// chains decided against a template status, and "#light <VAR>" ...
// "#endlight" loops repeated once per enabled light slot with the slot
// number written in place of <VAR>. "#version" and "#extension" lines pass
// through; any other directive is an error.
//
// scan() removes comments, trims lines, parses conditions and cuts every
// line at the loop variable once, so assembling for a status is a plain
// walk. Scan errors go to the log with the offending line and its
// neighbours; nothing is thrown. After a failed scan the partial tree stays
// until the next scan.
//
// Conditions register their variable names in the template's status, which
// is not owned and must outlive the template. Not thread-safe: the
// condition tokenizer and the assembly buffer are shared statics.

#include "container/array.h"
#include "container/vector.h"
#include "engine/gl/shader_expression.h"
#include "engine/gl/template_status.h"
#include "string/str_class.h"
#include "string/string_buffer.h"
#include "string/tokenizer.h"

namespace Engine {

class CGLBlock {
public:
    enum Kind { Root = 0, If = 1, Elif = 2, Else = 3, LightLoop = 4 };

    Kind kind = Root;
    CGLExpression* condition = nullptr; // owned; If and Elif only
    CString variable;                   // loop variable in force, "" at the root
    // Each line is stored as its pieces, cut at the variable.
    CArray<CArray<CString>> lines; // own text up to the first child
    CArray<CArray<CString>> tail;  // the parent's text after this block
    CVector<CGLBlock> children;
    CGLBlock* parent = nullptr;

    CGLBlock() = default;
    CGLBlock(const CGLBlock&) = delete;
    CGLBlock& operator=(const CGLBlock&) = delete;
    virtual ~CGLBlock();

    // Back to an empty root.
    void reset();
    // Appends this block's text; lightType and index are those of the
    // innermost enclosing loop iteration (Disabled and 0 outside loops).
    void assemble(CStringBuffer& out, CGLTemplateStatus* status, LightType lightType, unsigned index) const;
};

class CGLBlockTemplate {
public:
    CGLBlock root;
    CGLTemplateStatus* status = nullptr;
    // The source mentions the generated function of that name.
    bool useShade = false, useCustomShade = false, useSpotLight = false, useOmniLight = false,
         useDirectLight = false;

    explicit CGLBlockTemplate(CGLTemplateStatus* status_ = nullptr) : status(status_) {}
    CGLBlockTemplate(const CGLBlockTemplate&) = delete;
    CGLBlockTemplate& operator=(const CGLBlockTemplate&) = delete;

    // Replaces the tree; true on success. lineOffset is added to reported
    // line numbers and advanced by the line count minus one on success.
    bool scan(const CString& source, CStringBuffer& log, unsigned& lineOffset);
    // The tree of a condition (owned by the caller), or null with error set.
    CGLExpression* parseCondition(const char* text, CString& error);
    // The tree of tokens [from, to) at one group level, or null with error set.
    CGLExpression* processLayer(CVector<TToken>& tokens, unsigned from, unsigned to, CString& error);

    // The generated functions the flags ask for, then the text, against
    // status. The functions follow the leading "#version" and "#extension"
    // lines, which GLSL requires first.
    void assemble(CStringBuffer& out);
    // The same into a shared buffer; every call returns an independent copy.
    CString assemble();
};

// Writes line index of lines with up to two neighbours on each side.
void logLine(const CArray<CString>& lines, unsigned index, CStringBuffer& log);

} // namespace Engine
