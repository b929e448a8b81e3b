/*
 * Evaluates condition trees to integers: each node computes its value from its children, with
 * binary nodes evaluating both children left to right and folding the results through combine. The
 * logical nodes short-circuit, and variable leaves read from a CGLTemplateStatus. Children are
 * attached through adoptLeft and adoptRight, validate checks that the tree is complete, and each
 * node deletes the children it holds. Arithmetic wraps modulo 2^32 and division never traps, so
 * any tree evaluates without undefined behaviour.
 */
#include "engine/gl/shader_expression.h"

#include "container/exception.h"

#include <climits>
#include <cstdint>

namespace Engine {

namespace {

CString textOf(const CGLExpression* e) {
    // A missing child prints as NULL, so a half-built tree can still be shown: a sum lacking its
    // right child prints "<constant<2>, NULL>".
    return e ? e->toString() : CString("NULL");
}

// Two's-complement wrap without signed overflow.
int wrap(std::uint32_t bits) {
    return static_cast<int>(bits);
}

} // namespace

bool CGLExpression::adoptLeft(CGLExpression*) {
    // Node types that do not override these take no children, and the caller sees false.
    return false;
}
bool CGLExpression::adoptRight(CGLExpression*) {
    return false;
}
bool CGLExpression::validate() {
    return true;
}

// A binary node owns both children, so attaching a child hands it to this node.
CGLBinaryExpression::~CGLBinaryExpression() {
    delete first;
    delete second;
}

bool CGLBinaryExpression::adoptLeft(CGLExpression* e) {
    first = e;
    return true;
}

bool CGLBinaryExpression::adoptRight(CGLExpression* e) {
    second = e;
    return true;
}

bool CGLBinaryExpression::validate() {
    // The null checks come first, so a missing child fails before any recursion.
    return first && second && first->validate() && second->validate();
}

CString CGLBinaryExpression::toString() const {
    // The text names no operator, so a sum and a product of the same children print alike.
    return "<" + textOf(first) + ", " + textOf(second) + ">";
}

int CGLBinaryExpression::evaluate(CGLTemplateStatus* status, LightType lightType) {
    QUILL_ASSERT_NOT_NULL(first);
    QUILL_ASSERT_NOT_NULL(second);
    const int a = first->evaluate(status, lightType);
    const int b = second->evaluate(status, lightType);
    // Both children are always evaluated before combine, unlike the logical nodes below.
    return combine(a, b);
}

int CGLAndExpression::evaluate(CGLTemplateStatus* status, LightType lightType) {
    QUILL_ASSERT_NOT_NULL(first);
    QUILL_ASSERT_NOT_NULL(second);
    // When first is zero, second is never evaluated.
    if (!first->evaluate(status, lightType))
        return 0;
    // The result is 0 or 1, so 5 and 3 gives 1, not 3.
    return second->evaluate(status, lightType) != 0;
}

int CGLOrExpression::evaluate(CGLTemplateStatus* status, LightType lightType) {
    QUILL_ASSERT_NOT_NULL(first);
    QUILL_ASSERT_NOT_NULL(second);
    // Any nonzero first gives 1 without evaluating second.
    if (first->evaluate(status, lightType))
        return 1;
    return second->evaluate(status, lightType) != 0;
}

int CGLProductExpression::combine(int a, int b) const {
    // Multiplying as unsigned avoids signed overflow: INT_MAX * 2 gives 0xFFFFFFFE, which wraps to
    // -2.
    return wrap(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

int CGLQuotientExpression::combine(int a, int b) const {
    // Template text may divide by zero; that must not trap.
    if (b == 0 || (a == INT_MIN && b == -1))
        return 0;
    // C++ division truncates toward zero, so -7 / 2 gives -3.
    return a / b;
}

int CGLSumExpression::combine(int a, int b) const {
    // INT_MAX + 1 gives 0x80000000 and wraps to INT_MIN.
    return wrap(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

int CGLDifferenceExpression::combine(int a, int b) const {
    return wrap(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

CString CGLConstantExpression::toString() const {
    return "constant<" + CString(value) + ">";
}

CGLNegationExpression::~CGLNegationExpression() {
    delete inner;
}

int CGLNegationExpression::evaluate(CGLTemplateStatus* status, LightType lightType) {
    QUILL_ASSERT_NOT_NULL(inner);
    // Maps 0 to 1 and every nonzero value to 0.
    return inner->evaluate(status, lightType) == 0;
}

bool CGLNegationExpression::adoptRight(CGLExpression* e) {
    inner = e;
    return true;
}

bool CGLNegationExpression::validate() {
    return inner && inner->validate();
}

CString CGLNegationExpression::toString() const {
    return "!<" + textOf(inner) + ">";
}

int CGLVariableExpression::evaluate(CGLTemplateStatus* status, LightType) {
    // Without a status every variable reads 0; the light type plays no part here.
    return status ? status->value(number) : 0;
}

CString CGLVariableExpression::toString() const {
    return "variable<" + name + "/" + CString(number) + ">";
}

CString CGLLightTypeExpression::toString() const {
    return "light_type<" + CString(static_cast<int>(type)) + ">";
}

} // namespace Engine
