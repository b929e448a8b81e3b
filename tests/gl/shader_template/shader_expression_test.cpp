/*
 * Tests the condition expression nodes directly: short-circuit evaluation of and and or, integer
 * arithmetic and comparison results at edge values, how variable and light type operands read the
 * status and light type passed to evaluate, the text form and validation of incomplete trees, and
 * that evaluating a node with a missing operand ends the process. Trees are built by binary, which
 * hands both operands to a new node through adoptLeft and adoptRight, and the returned unique_ptr
 * deletes the root.
 */
#include "engine/gl/block_template.h"
#include "engine/gl/shader_expression.h"

#include "container/exception.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>

using namespace Engine;

namespace {

// Counts its evaluations, to show which operands short-circuit skips.
class ProbeExpression : public CGLExpression {
public:
    // The counter is held by reference, so the test can read it after evaluation while the probe
    // is owned by the tree.
    explicit ProbeExpression(int value_, int& calls_) : value(value_), calls(calls_) {}
    int evaluate(CGLTemplateStatus*, LightType) override {
        ++calls;
        return value;
    }
    CString toString() const override { return "probe"; }

private:
    int value;
    int& calls;
};

// Either operand may be null, which lets tests build incomplete nodes for validation and the
// fatal-exit check.
template <typename Op> std::unique_ptr<CGLExpression> binary(CGLExpression* a, CGLExpression* b) {
    std::unique_ptr<CGLExpression> e(new Op);
    e->adoptLeft(a);
    e->adoptRight(b);
    return e;
}

CGLExpression* constant(int v) {
    return new CGLConstantExpression(v);
}

} // namespace

TEST(ShaderExpression, ShortCircuitSkipsSecondOperand) {
    struct Case {
        bool isAnd;
        int first;
        int second;
        int result;
        int secondCalls;
    } cases[] = {
        {true, 0, 1, 0, 0},  {true, 3, 4, 1, 1},  {true, 3, 0, 0, 1},
        {false, 5, 0, 1, 0}, {false, 0, 7, 1, 1}, {false, 0, 0, 0, 1},
    };
    // Both nodes return 0 or 1 rather than an operand's value, for example 3 && 4 gives 1. The
    // probe is never called when the first operand alone decides the result: 0 for and, nonzero
    // for or.
    for (const Case& c : cases) {
        int calls = 0;
        auto e = c.isAnd ? binary<CGLAndExpression>(constant(c.first), new ProbeExpression(c.second, calls))
                         : binary<CGLOrExpression>(constant(c.first), new ProbeExpression(c.second, calls));
        EXPECT_EQ(e->evaluate(nullptr, CLightTypes::Disabled), c.result) << c.isAnd << c.first << c.second;
        EXPECT_EQ(calls, c.secondCalls) << c.isAnd << c.first << c.second;
    }
}

TEST(ShaderExpression, ArithmeticTruncatesWrapsAndNeverTraps) {
    struct Case {
        char op;
        int a, b, result;
    } cases[] = {
        {'/', 7, 2, 3},
        {'/', -7, 2, -3},
        {'/', 5, 0, 0},
        {'/', INT_MIN, -1, 0},
        {'+', INT_MAX, 1, INT_MIN},
        {'-', INT_MIN, 1, INT_MAX},
        {'*', 0x10000, 0x10000, 0},
        {'*', -3, 4, -12},
        {'<', -1, 0, 1},
        {'>', -1, 0, 0},
        {'=', 4, 4, 1},
        {'!', 4, 4, 0},
    };
    // Division truncates toward zero, so -7/2 is -3, and both division by zero and INT_MIN/-1
    // yield 0. Sums and differences wrap, and 0x10000*0x10000, which is 2^32, wraps to 0. The '>'
    // case builds a greater-or-equal node, so -1 >= 0 gives 0.
    for (const Case& c : cases) {
        std::unique_ptr<CGLExpression> e;
        switch (c.op) {
        case '/':
            e = binary<CGLQuotientExpression>(constant(c.a), constant(c.b));
            break;
        case '+':
            e = binary<CGLSumExpression>(constant(c.a), constant(c.b));
            break;
        case '-':
            e = binary<CGLDifferenceExpression>(constant(c.a), constant(c.b));
            break;
        case '*':
            e = binary<CGLProductExpression>(constant(c.a), constant(c.b));
            break;
        case '<':
            e = binary<CGLLessExpression>(constant(c.a), constant(c.b));
            break;
        case '>':
            e = binary<CGLGreaterOrEqualExpression>(constant(c.a), constant(c.b));
            break;
        case '=':
            e = binary<CGLEqualExpression>(constant(c.a), constant(c.b));
            break;
        // Reached only by the '!' case, which builds a not-equal node.
        default:
            e = binary<CGLNotEqualExpression>(constant(c.a), constant(c.b));
        }
        EXPECT_EQ(e->evaluate(nullptr, CLightTypes::Disabled), c.result) << c.a << c.op << c.b;
    }
}

TEST(ShaderExpression, OperandsReadTheGivenStatusAndLightType) {
    CGLTemplateStatus parsed, other;
    const unsigned number = parsed.define("x");
    CGLVariableExpression variable(number, "x");
    other.define("x");
    other.set(number, 9);
    // The variable reads by number from whichever status it is given: other holds 9, while parsed
    // never set x and gives 0. Number 17 was never defined in other, and reading it also gives 0.
    EXPECT_EQ(variable.evaluate(&other, CLightTypes::Disabled), 9);
    EXPECT_EQ(variable.evaluate(&parsed, CLightTypes::Disabled), 0);
    CGLVariableExpression beyond(17, "y");
    EXPECT_EQ(beyond.evaluate(&other, CLightTypes::Disabled), 0);

    CGLLightTypeExpression spot(CLightTypes::Spot);
    // A light type node gives 1 only when the light type argument equals its own type.
    EXPECT_EQ(spot.evaluate(&other, CLightTypes::Spot), 1);
    EXPECT_EQ(spot.evaluate(&other, CLightTypes::Omni), 0);
    EXPECT_EQ(spot.evaluate(&other, CLightTypes::Disabled), 0);
}

TEST(ShaderExpression, TextFormsAndValidation) {
    auto half = binary<CGLSumExpression>(nullptr, constant(1));
    // A null operand makes validate fail and prints as NULL in the text form, instead of ending
    // the process.
    EXPECT_FALSE(half->validate());
    EXPECT_EQ(CString("<NULL, constant<1>>"), half->toString());

    CGLNegationExpression negation;
    EXPECT_FALSE(negation.validate());
    // Passing a null operand to adoptLeft is refused and reported by a false return.
    EXPECT_FALSE(negation.adoptLeft(nullptr));
    EXPECT_EQ(CString("!<NULL>"), negation.toString());

    CGLTemplateStatus status;
    CGLBlockTemplate parser(&status);
    CString error;
    std::unique_ptr<CGLExpression> tree(parser.parseCondition("!fog && spot", error));
    ASSERT_TRUE(tree);
    EXPECT_EQ(CString("<!<variable<fog/1>>, light_type<3>>"), tree->toString());
}

TEST(ShaderExpressionDeathTest, MissingOperandIsFatal) {
    // Evaluating a node that lacks an operand exits with FatalExitStatus, whereas validate only
    // reports such nodes as invalid.
    EXPECT_EXIT(binary<CGLProductExpression>(nullptr, constant(1))->evaluate(nullptr, CLightTypes::Disabled),
                testing::ExitedWithCode(FatalExitStatus), "");
    EXPECT_EXIT(CGLNegationExpression().evaluate(nullptr, CLightTypes::Disabled),
                testing::ExitedWithCode(FatalExitStatus), "");
}
