#pragma once
// Condition trees of shader templates. Values are 32-bit signed integers,
// true when not 0. Operators own their operands; destroying the root
// destroys the tree. The parser builds a tree by letting operators adopt
// their neighbours and then asks the root to validate; evaluating a tree
// that did not validate is a broken invariant and takes the fatal road.
//
// Arithmetic wraps around; a quotient by 0 (or of the most negative value
// by -1) is 0.

#include "engine/gl/template_status.h"
#include "string/str_class.h"

namespace Engine {

class CGLExpression {
public:
    // The class of the token that made the object, times 4096; 0 for operands.
    unsigned operatorClass = 0;

    CGLExpression() = default;
    CGLExpression(const CGLExpression&) = delete;
    CGLExpression& operator=(const CGLExpression&) = delete;
    virtual ~CGLExpression() = default;

    // lightType is the slot's type inside a light loop, Disabled outside.
    virtual int evaluate(CGLTemplateStatus* status, LightType lightType) = 0;
    // Operands refuse (false) and keep nothing.
    virtual bool adoptLeft(CGLExpression* e);
    virtual bool adoptRight(CGLExpression* e);
    virtual bool validate();
    virtual CString toString() const = 0;
};

// Adoption stores unconditionally (also null) and replaces without deleting.
class CGLBinaryExpression : public CGLExpression {
public:
    CGLExpression* first = nullptr;
    CGLExpression* second = nullptr;

    ~CGLBinaryExpression() override;
    bool adoptLeft(CGLExpression* e) override;
    bool adoptRight(CGLExpression* e) override;
    bool validate() override;
    CString toString() const override;
    int evaluate(CGLTemplateStatus* status, LightType lightType) override;

protected:
    // Both operands evaluated left to right, both present.
    virtual int combine(int a, int b) const = 0;
};

class CGLAndExpression : public CGLBinaryExpression {
public:
    int evaluate(CGLTemplateStatus* status, LightType lightType) override;

protected:
    int combine(int a, int b) const override { return a != 0 && b != 0; }
};

class CGLOrExpression : public CGLBinaryExpression {
public:
    int evaluate(CGLTemplateStatus* status, LightType lightType) override;

protected:
    int combine(int a, int b) const override { return a != 0 || b != 0; }
};

#define QUILL_GL_BINARY_EXPRESSION(name, formula)                                                            \
    class name : public CGLBinaryExpression {                                                                \
    protected:                                                                                               \
        int combine(int a, int b) const override { return formula; }                                         \
    };

QUILL_GL_BINARY_EXPRESSION(CGLEqualExpression, a == b)
QUILL_GL_BINARY_EXPRESSION(CGLNotEqualExpression, a != b)
QUILL_GL_BINARY_EXPRESSION(CGLLessExpression, a < b)
QUILL_GL_BINARY_EXPRESSION(CGLGreaterExpression, a > b)
QUILL_GL_BINARY_EXPRESSION(CGLLessOrEqualExpression, a <= b)
QUILL_GL_BINARY_EXPRESSION(CGLGreaterOrEqualExpression, a >= b)
#undef QUILL_GL_BINARY_EXPRESSION

class CGLProductExpression : public CGLBinaryExpression {
protected:
    int combine(int a, int b) const override;
};

class CGLQuotientExpression : public CGLBinaryExpression {
protected:
    int combine(int a, int b) const override;
};

class CGLSumExpression : public CGLBinaryExpression {
protected:
    int combine(int a, int b) const override;
};

class CGLDifferenceExpression : public CGLBinaryExpression {
protected:
    int combine(int a, int b) const override;
};

class CGLConstantExpression : public CGLExpression {
public:
    int value;

    explicit CGLConstantExpression(int value_) : value(value_) {}
    int evaluate(CGLTemplateStatus*, LightType) override { return value; }
    CString toString() const override;
};

class CGLNegationExpression : public CGLExpression {
public:
    CGLExpression* inner = nullptr;

    ~CGLNegationExpression() override;
    int evaluate(CGLTemplateStatus* status, LightType lightType) override;
    bool adoptRight(CGLExpression* e) override;
    bool validate() override;
    CString toString() const override;
};

// Reads the status given to evaluate, not the one it was parsed against.
class CGLVariableExpression : public CGLExpression {
public:
    unsigned number;
    CString name;

    CGLVariableExpression(unsigned number_, const CString& name_) : number(number_), name(name_) {}
    int evaluate(CGLTemplateStatus* status, LightType lightType) override;
    CString toString() const override;
};

class CGLLightTypeExpression : public CGLExpression {
public:
    LightType type;

    explicit CGLLightTypeExpression(LightType type_) : type(type_) {}
    int evaluate(CGLTemplateStatus*, LightType lightType) override { return lightType == type; }
    CString toString() const override;
};

} // namespace Engine
