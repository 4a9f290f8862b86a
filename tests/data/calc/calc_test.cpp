// The formula calculator: values of formulas (precedence, functions,
// variables, tolerant comparisons), the errors with their flags and marker
// line, the report, and the limits on formula length, names and lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/containers/list_view.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "data/calc/calc.h"

namespace {

constexpr double pi = 3.141592653589793;

kel_owned<kel_string> utf8(const std::string& text) { return kel_make<kel_string>(text.c_str(), kel_charset_unicode); }

// The English text of a key, formatted with its arguments as the error list
// formats it.
std::string message(const char* key, std::initializer_list<kel_arg> args = {}) {
    kel_owned<kel_string> pattern = kel_make<kel_string>();
    EXPECT_TRUE(pattern && pattern->assign(kel_message_text(key)));
    char out[kel_error::max_message + 1];
    kel_format_message(out, sizeof out, pattern->get_text(kel_charset_win), args);
    return out;
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// What one evaluation left behind, taken apart.
struct outcome {
    double value = 0;
    bool formula_error = false;
    bool has_error = false;
    std::vector<std::string> messages;
    std::vector<std::string> errors;  // detail lines before the position report
    bool has_report = false;
    std::string shown;                   // the formula line of the report
    std::string marker;                  // the marker line under it
    std::vector<std::string> variables;  // the variable dump
};

outcome evaluate(kel_calc& calc, const std::string& formula) {
    kel_owned<kel_string> text = utf8(formula);
    EXPECT_TRUE(text) << formula;
    outcome o;
    o.value = calc.evaluate(text.get());
    o.formula_error = calc.formula_error;
    o.has_error = calc.has_error;
    for (kel_string* message : kel_list_view<kel_string>(calc.messages)) {
        kel_owned<kel_string> copy = kel_make<kel_string>();
        copy->assign(message);
        o.messages.push_back(copy->get_text(kel_charset_win));
    }
    kel_owned<kel_string> details = kel_make<kel_string>();
    details->assign(calc.details);
    const std::vector<std::string> lines = split_lines(details->get_text(kel_charset_win));
    const std::string header = split_lines(message("calc_position"))[0];
    std::size_t i = 0;
    for (; i < lines.size() && lines[i] != header; ++i) o.errors.push_back(lines[i]);
    if (i < lines.size()) {
        o.has_report = true;
        o.shown = i + 1 < lines.size() ? lines[i + 1] : "";
        o.marker = i + 2 < lines.size() ? lines[i + 2] : "";
        for (i += 3; i < lines.size(); ++i) o.variables.push_back(lines[i]);
    }
    return o;
}

void set(kel_calc& calc, const std::string& name, double value) {
    ASSERT_TRUE(calc.set_variable(utf8(name).get(), value)) << name;
}

kel_owned<kel_calc> new_calculator() {
    kel_owned<kel_calc> calc = kel_make<kel_calc>();
    EXPECT_TRUE(calc);
    return calc;
}

struct value_case {
    const char* formula;
    double expected;
};

// Formulas that evaluate, with A = 1, B = 1, C = 0, X = 1.
const value_case value_cases[] = {
    // precedence and associativity
    {"1+2*3", 7},
    {"(1+2)*3", 9},
    {"10-4-3", 3},
    {"48/4/2", 6},
    {"-2^2", 4},  // the prefix binds tighter than the power
    {"2^-2", 0.25},
    {"2^3^2", 64},  // left to right
    {"-(2)^2", 4},
    {"2*-3", -6},
    {"!0", 1},
    {"!5", 0},
    {"+3", 3},
    {"1<2<3", 1},  // (1<2)<3
    {"3>2>1", 0},  // (3>2)>1
    {"A|B&C", 0},  // & and | share one precedence: (A|B)&C
    {"1|1&0", 0},
    {"0&0|1", 1},
    {"2&-1", 1},
    {"0|0", 0},
    // comparisons, with a relative tolerance for = and <>
    {"0.1+0.2=0.3", 1},
    {"0=1E-300", 0},
    {"0=0", 1},
    {"0<>0", 0},
    {"1<>1.000000001", 1},
    {"1<>1.0000000001", 0},  // within 1e-10 of the sum of both
    {"1=1.00000000001", 1},
    {"2>=2", 1},
    {"2> =2", 1},  // two tokens, blanks allowed between them
    {"3<=2", 0},
    {"3<2", 0},
    {"2<3", 1},
    // lists and parentheses
    {"()", 0},
    {"(1,2)*3", 6},
    {"1,2,3", 3},
    {"MAX(5)", 5},
    {"MIN()", 0},
    {"MAX(1,(20,9),3)", 20},  // the inner list's pushed 20 counts as an argument
    {"MAX(-1,-7,-3)", -1},
    {"MIN(4,2,8)", 2},
    {"EQUAL(1,1.05,0.1)", 1},
    {"EQUAL(1,1.2,0.1)", 0},
    {"EQUAL(1,1.05,1.02,0.1)", 1},
    {"EQUAL(1,1.05,1.3,0.1)", 0},
    {"EQUAL(1,0.1)", 1},
    {"SIN(1,0)", 0},  // a one-argument function takes the last value
    // functions
    {"sin(nb_pi/2)", 1},
    {"SIN X^2", std::sin(1.0) * std::sin(1.0)},  // (SIN X)^2
    {"SIN X", std::sin(1.0)},
    {"COS(0)", 1},
    {"TAN(NB_PI/4)", std::tan(pi / 4)},
    {"ARCSIN(1)", pi / 2},
    {"ARCCOS(-1)", pi},
    {"ARCTAN(1)", pi / 4},
    {"ARCTAN2(1,1)", pi / 4},
    {"ARCTAN2(1,-1)", 3 * pi / 4},
    {"COSHYP(1)", std::cosh(1.0)},
    {"SINHYP(1)", std::sinh(1.0)},
    {"TANHYP(1)", std::tanh(1.0)},
    {"EXP(1)", std::exp(1.0)},
    {"EXP(709)", std::exp(709.0)},
    {"LN(NB_E)", 1},
    {"LOG10(1000)", 3},
    {"ROOT(16)", 4},
    {"ABS(-3.5)", 3.5},
    {"FLOOR(-1.5)", -2},
    {"CEIL(-1.5)", -1},
    {"ROUND(2.5)", 3},
    {"ROUND(-2.5)", -2},
    {"ROUND(2.4999)", 2},
    {"ROUND(0.49999999999999994)", 0},
    {"ROUND(3E9)", 3e9},  // beyond the 32-bit range
    {"ROUND(-3E9-0.5)", -3e9},
    {"ROUND(4503599627370497)", 4503599627370497.0},
    {"ROUND(1E300)", 1e300},
    // numbers
    {"1.5e+3", 1500},
    {"1E5", 1e5},
    {"0012.50", 12.5},
    {"2E-3", 0.002},
    {"1,5", 5},  // the comma separates, it is no decimal point here
    {"1E-200/1E200", 0},
    {"9E307", 9e307},
    // blanks, tabs, line ends, lower case
    {" \t1\t+\n2 ", 3},
    {"A\r\n+B\r\n*2\r\n", 3},
    {"a+b*x", 2},
    {"max(a,c)", 1},
};

class CalcValues : public ::testing::TestWithParam<value_case> {};

TEST_P(CalcValues, Evaluate) {
    kel_owned<kel_calc> calc = new_calculator();
    set(*calc, "A", 1);
    set(*calc, "B", 1);
    set(*calc, "C", 0);
    set(*calc, "X", 1);
    const value_case& c = GetParam();
    const outcome o = evaluate(*calc, c.formula);
    EXPECT_FALSE(o.formula_error) << c.formula;
    EXPECT_FALSE(o.has_error) << c.formula;
    EXPECT_TRUE(o.errors.empty()) << c.formula << ": " << (o.errors.empty() ? "" : o.errors[0]);
    EXPECT_NEAR(o.value, c.expected, 1e-12 * std::max(1.0, std::fabs(c.expected))) << c.formula;
}

INSTANTIATE_TEST_SUITE_P(Table, CalcValues, ::testing::ValuesIn(value_cases));

struct error_case {
    const char* formula;
    // Detail lines in order: a key and, for the keys that take one, the
    // function name.
    std::vector<std::pair<const char*, const char*>> lines;
    bool formula_error;
    const char* marker;  // null: not checked
};

// Formulas that fail, with A = 1 and B = 2 defined.
const std::vector<error_case>& error_cases() {
    static const std::vector<error_case> cases = {
        // syntax and names
        {"2^--1", {{"calc_err_syntax", nullptr}}, true, nullptr},
        {"A+*B", {{"calc_err_syntax", nullptr}}, true, "A+*?"},  // found at "*", the scan on B
        {"A+", {{"calc_err_syntax", nullptr}}, true, "A+?"},
        // "%" is no operator: after a name it is found twice (once by the
        // look for an assignment, once after the name is read as an
        // operand), after an unknown name once, then the name is unknown.
        {"A %2", {{"calc_err_syntax", nullptr}, {"calc_err_syntax", nullptr}}, true, "A ? "},
        {"U %2", {{"calc_err_syntax", nullptr}, {"calc_err_keyword", nullptr}}, true, nullptr},
        {"A%2", {{"calc_err_keyword", nullptr}}, true, nullptr},  // one name: "%" separates nothing
        {"%5", {{"calc_err_syntax", nullptr}}, true, "? "},
        {"1==1", {{"calc_err_syntax", nullptr}}, true, nullptr},
        {"1=<2", {{"calc_err_syntax", nullptr}}, true, nullptr},
        {"1=>2", {{"calc_err_syntax", nullptr}}, true, nullptr},
        {"1!=1", {{"calc_err_keyword", nullptr}}, true, "1?  "},
        {"A B", {{"calc_err_keyword", nullptr}}, true, "A ?"},
        {"(A))", {{"calc_err_keyword", nullptr}}, true, "(A)?"},
        {"(A)+A A", {{"calc_err_keyword", nullptr}}, true, "(A)+A ?"},  // the last occurrence
        {"FOO+1", {{"calc_err_keyword", nullptr}}, true, nullptr},
        {"X:Y:3", {{"calc_err_keyword", nullptr}}, true, nullptr},
        {"A:3:4", {{"calc_err_keyword", nullptr}}, true, "A:3? "},
        {"SIN", {{"calc_err_syntax", nullptr}}, true, nullptr},
        {"(1+2", {{"calc_err_close_parent", nullptr}}, true, "(1+2?"},
        {"MAX(1,2", {{"calc_err_close_parent", nullptr}}, true, nullptr},
        {"(FOO)", {{"calc_err_keyword", nullptr}}, true, nullptr},
        {"ARCTAN2(1)", {{"calc_err_bad_arg_count", "ARCTAN2"}}, true, nullptr},
        {"ARCTAN2(1,2,3)", {{"calc_err_bad_arg_count", "ARCTAN2"}}, true, nullptr},
        {"1+\xCE\x94", {{"calc_err_syntax", nullptr}}, true, "1+?"},  // a letter code page 1252 lacks
        // values
        {"ARCTAN2(0,1)", {{"calc_err_arg_null", nullptr}}, false, nullptr},
        {"LN(0)", {{"calc_err_arg_neg_null", nullptr}, {"calc_err_overflow", "LN"}}, false, "LN(0)?"},
        {"LOG10(-1)", {{"calc_err_arg_neg_null", nullptr}, {"calc_err_overflow", "LOG10"}}, false, nullptr},
        {"ROOT(-1)", {{"calc_err_arg_neg", nullptr}, {"calc_err_overflow", "ROOT"}}, false, nullptr},
        {"ARCSIN(2)", {{"calc_err_overflow", "ARCSIN"}}, false, nullptr},
        {"ARCCOS(-1.5)", {{"calc_err_overflow", "ARCCOS"}}, false, nullptr},
        {"EXP(710)", {{"calc_err_overflow", "EXP"}}, false, nullptr},
        {"SIN(1E19)", {{"calc_err_overflow", "SIN"}}, false, nullptr},
        {"COSHYP(1000)", {{"calc_err_overflow", "COSHYP"}}, false, nullptr},
        {"1E308", {{"calc_err_atom", nullptr}}, false, nullptr},
        {"-1E308", {{"calc_err_atom", nullptr}}, false, nullptr},
        {"1E200*1E200", {{"calc_err_mul_div", nullptr}}, false, nullptr},
        {"1/0", {{"calc_err_div_zero", nullptr}}, false, "1/0?"},
        {"1/(A-1)+5", {{"calc_err_div_zero", nullptr}}, false, nullptr},
        {"1E200/1E-200", {{"calc_err_div_zero", nullptr}}, false, nullptr},
        {"9E307+9E307", {{"calc_err_add_sub", nullptr}}, false, nullptr},
        {"-9E307-9E307", {{"calc_err_add_sub", nullptr}}, false, nullptr},
        {"10^400", {{"calc_err_power", nullptr}}, false, nullptr},
        {"0^-1", {{"calc_err_power", nullptr}}, false, nullptr},
        {".5", {{"calc_err_convdouble", nullptr}}, false, nullptr},
        {"5.", {{"calc_err_convdouble", nullptr}}, false, nullptr},
        {"1E", {{"calc_err_convdouble", nullptr}}, false, nullptr},
        {"1E309", {{"calc_err_convdouble", nullptr}}, false, nullptr},
        // a number token takes every character up to a separator, and all
        // of it must be the number
        {"2X", {{"calc_err_convdouble", nullptr}}, false, nullptr},
        {"12AB", {{"calc_err_convdouble", nullptr}}, false, nullptr},
        {"1.2.3", {{"calc_err_convdouble", nullptr}}, false, nullptr},
        {"10%3", {{"calc_err_convdouble", nullptr}}, false, nullptr},
        {"2E*3", {{"calc_err_convdouble", nullptr}}, false, nullptr},
        // a negative base with a fractional exponent gives no number
        {"(-1)^0.5", {{"calc_err_nan", nullptr}}, false, "(-1)^0.5?"},
    };
    return cases;
}

TEST(CalcErrors, LinesFlagsAndMarkers) {
    for (const error_case& c : error_cases()) {
        SCOPED_TRACE(c.formula);
        kel_owned<kel_calc> calc = new_calculator();
        set(*calc, "A", 1);
        set(*calc, "B", 2);
        const outcome o = evaluate(*calc, c.formula);
        std::vector<std::string> expected;
        for (const auto& [key, name] : c.lines) expected.push_back(name ? message(key, {kel_arg(name)}) : message(key));
        EXPECT_EQ(o.errors, expected);
        EXPECT_EQ(o.formula_error, c.formula_error);
        EXPECT_TRUE(o.has_error);
        EXPECT_EQ(o.value, 0);
        EXPECT_EQ(o.messages, std::vector<std::string>{message("calc_err_no_compute")});
        EXPECT_TRUE(o.has_report);
        if (c.marker) {
            EXPECT_EQ(o.marker, c.marker);
        }
    }
}

// Values that are not a number pass through operators and comparisons
// without a message, but a formula whose result is not a number fails (the
// row becomes unavailable, the formula itself is fine). An infinite
// variable is too large to be used.
TEST(CalcErrors, NonFiniteValues) {
    kel_owned<kel_calc> calc = new_calculator();
    set(*calc, "N", std::numeric_limits<double>::quiet_NaN());
    set(*calc, "I", std::numeric_limits<double>::infinity());
    struct {
        const char* formula;
        double value;
        const char* error;
    } const cases[] = {
        {"N=N", 0, nullptr},          {"N<>N", 0, nullptr},       {"N<1", 0, nullptr},
        {"!N", 0, nullptr},           {"N&1", 1, nullptr},        {"EQUAL(N,1,5)", 0, nullptr},
        {"((-1)^0.5)>0", 0, nullptr}, {"N*0", 0, "calc_err_nan"}, {"ROOT(N)", 0, "calc_err_nan"},
        {"I", 0, "calc_err_atom"},    {"-I", 0, "calc_err_atom"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        const outcome o = evaluate(*calc, c.formula);
        EXPECT_EQ(o.value, c.value);
        EXPECT_FALSE(o.formula_error);
        EXPECT_EQ(o.has_error, c.error != nullptr);
        EXPECT_EQ(o.errors, c.error ? std::vector<std::string>{message(c.error)} : std::vector<std::string>{});
    }
}

TEST(CalcErrors, EmptyFormulaIsAFormulaErrorWithoutReport) {
    kel_owned<kel_calc> calc = new_calculator();
    for (const char* formula : {"", "   ", " \t\n\r "}) {
        SCOPED_TRACE(formula);
        const outcome o = evaluate(*calc, formula);
        EXPECT_EQ(o.value, 0);
        EXPECT_TRUE(o.formula_error);
        EXPECT_FALSE(o.has_error);
        EXPECT_TRUE(o.messages.empty());
        EXPECT_EQ(o.errors, std::vector<std::string>{message("calc_err_no_expr")});
        EXPECT_FALSE(o.has_report);
    }
    EXPECT_EQ(calc->evaluate(nullptr), 0);
    EXPECT_TRUE(calc->formula_error);
}

// The report quotes the formula as typed (before upper-casing) with the
// marker under it, then every variable, the constants included.
TEST(CalcErrors, ReportQuotesFormulaAsTypedAndDumpsVariables) {
    kel_owned<kel_calc> calc = new_calculator();
    set(*calc, "été", 1.5);
    const outcome o = evaluate(*calc, "été+*b");
    ASSERT_TRUE(o.has_report);
    EXPECT_EQ(o.shown, "\xE9t\xE9+*b");  // code page 1252
    EXPECT_EQ(o.marker, "\xE9t\xE9+*?");
    std::vector<std::string> variables = o.variables;
    std::sort(variables.begin(), variables.end());
    EXPECT_EQ(variables, (std::vector<std::string>{message("calc_state", {"ETE", 1.5}),
                                                   message("calc_state", {"NB_E", 2.718281828459045}),
                                                   message("calc_state", {"NB_PI", 3.141592653589793})}));
    EXPECT_EQ(o.variables[0].rfind("variable '", 0), 0u);
}

TEST(CalcErrors, EveryEvaluationStartsClean) {
    kel_owned<kel_calc> calc = new_calculator();
    EXPECT_TRUE(calc->formula_error);  // before the first evaluation
    EXPECT_TRUE(evaluate(*calc, "FOO").formula_error);
    const outcome good = evaluate(*calc, "1+1");
    EXPECT_EQ(good.value, 2);
    EXPECT_FALSE(good.formula_error);
    EXPECT_FALSE(good.has_error);
    EXPECT_FALSE(calc->has_detail);
    EXPECT_TRUE(good.messages.empty());
    EXPECT_TRUE(good.errors.empty());
    const outcome value_failure = evaluate(*calc, "1/0");
    EXPECT_FALSE(value_failure.formula_error);
    EXPECT_TRUE(value_failure.has_error);
    // Values left pending by a list are dropped at the next evaluation, so
    // the list limit never fills up across rows.
    for (int row = 0; row < 3 * int(kel_calc::max_pending); ++row) ASSERT_EQ(calc->evaluate(utf8("(1,2)*3").get()), 6);
    EXPECT_FALSE(calc->has_error);
}

TEST(CalcVariables, AssignmentsAndSettingsPersistAndNormalise) {
    kel_owned<kel_calc> calc = new_calculator();
    EXPECT_EQ(evaluate(*calc, "A:3, A*2").value, 6);
    EXPECT_EQ(evaluate(*calc, "a").value, 3);                 // kept for later evaluations
    EXPECT_EQ(evaluate(*calc, "S:S+1").formula_error, true);  // S unknown before it is stored
    EXPECT_EQ(evaluate(*calc, "S:1, S:S+1, S:S*10").value, 20);
    EXPECT_EQ(evaluate(*calc, "S").value, 20);
    set(*calc, "Côte_avg", 4);
    EXPECT_EQ(evaluate(*calc, "COTE_AVG/2").value, 2);
    set(*calc, "cote_avg", 8);  // the same variable, overwritten
    EXPECT_EQ(evaluate(*calc, "Côte_Avg").value, 8);
    // The constants are ordinary variables.
    EXPECT_EQ(evaluate(*calc, "NB_PI:3, NB_PI").value, 3);
    // A variable hides the function of the same name.
    set(*calc, "SIN", 5);
    EXPECT_EQ(evaluate(*calc, "SIN+1").value, 6);
    EXPECT_TRUE(evaluate(*calc, "SIN(0)").formula_error);
    EXPECT_FALSE(calc->set_variable(nullptr, 1));
    EXPECT_FALSE(calc->store_variable(nullptr, 1));
    // The key set_variable stores a name under, for store_variable.
    std::string key;
    ASSERT_TRUE(kel_calc::variable_key(utf8("Île_inv").get(), key));
    EXPECT_EQ(key, "ILE_INV");
    ASSERT_TRUE(calc->store_variable(key.c_str(), 9));
    EXPECT_EQ(evaluate(*calc, "île_Inv").value, 9);
    EXPECT_FALSE(kel_calc::variable_key(nullptr, key));
    EXPECT_EQ(key, "ILE_INV");
}

// Each calculator owns its random sequence, the classic 15-bit one started
// at 1, and answers values from 0 to 1.
TEST(CalcVariables, RandomSequenceBelongsToEachCalculator) {
    kel_owned<kel_calc> first = new_calculator();
    kel_owned<kel_calc> second = new_calculator();
    EXPECT_DOUBLE_EQ(evaluate(*first, "RANDOM()").value, 41 / 32767.0);
    EXPECT_DOUBLE_EQ(evaluate(*first, "random(7)").value, 18467 / 32767.0);  // the argument is ignored
    EXPECT_DOUBLE_EQ(evaluate(*second, "RANDOM()").value, 41 / 32767.0);
    double low = 1, high = 0;
    for (int i = 0; i < 100000; ++i) {
        const double r = first->evaluate(utf8("RANDOM()").get());
        ASSERT_FALSE(first->has_error);
        low = std::min(low, r);
        high = std::max(high, r);
    }
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 1);
}

// A formula evaluated row after row by one calculator (which keeps its
// reading and, once a row went through, runs it compiled) answers each
// row what a calculator reading it anew answers: value, flags, position,
// messages and report, also on rows whose values make it fail (a division
// by zero, an argument out of a function's domain, a value too large, no
// number) and once a name of a function becomes a variable.
TEST(CalcRows, EachRowAsAReadingAnewAnswersIt) {
    std::vector<std::string> formulas = {
        "A/B",
        "A-B",
        "LN(A)+LOG10(B)",
        "ROOT(A-B)",
        "A^B",
        "A*1E300",
        "-A^2+B",
        "(A>B)+(A=B)*2",
        "A<>B|A<=B&A>=B",
        "!A|B&A",
        "SIN A+COS(B)",
        "EXP(A)/B",
        "ABS(A)-FLOOR(B)+CEIL(A)*ROUND(B)",
        "TAN(A)*ARCTAN(B)",
        "ARCSIN(A)+ARCCOS(B)",
        "COSHYP(A)-SINHYP(B)+TANHYP(A)",
        "(A+B)*(A-B)/(1+A*A)",
        // a failing step that a comparison after it would hide
        "(A/B)>0",
        "(LN(A))<1",
        "(A^B)=1",
        "(1E300*A)>0",
        "(ROOT(A)+B)<>0",
        "()+A",
        "A+(B)",
        "2*-A",
        "SIN(A)",
        "A",
    };
    for (const value_case& c : value_cases) formulas.push_back(c.formula);
    for (const error_case& c : error_cases()) formulas.push_back(c.formula);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, double> rows[] = {
        {1, 2},           {0, 0},   {-1, 3},  {1e300, 1e10}, {nan, 1}, {inf, 1},    {2, 0.5},
        {1e-300, 1e-300}, {709, 1}, {710, 1}, {-0.0, 0.0},   {3, -2},  {0.5, 0.25}, {1, 1},
    };
    // What a calculator answers, with its error position.
    const auto answer = [](kel_calc& calc, const std::string& formula) {
        const outcome o = evaluate(calc, formula);
        std::ostringstream text;
        text << o.value << " " << o.formula_error << " " << o.has_error << " " << calc.error_position << " |";
        for (const std::string& m : o.messages) text << m << "|";
        for (const std::string& e : o.errors) text << e << "|";
        text << o.shown << "|" << o.marker << "|";
        for (const std::string& v : o.variables) text << v << "|";
        return text.str();
    };
    const auto variables = [](kel_calc& calc, double a, double b, bool sin_is_variable) {
        set(calc, "A", a);
        set(calc, "B", b);
        set(calc, "C", 0);
        set(calc, "X", 1);
        if (sin_is_variable) set(calc, "SIN", b);
    };
    // The reference reads the formula anew each time: it evaluates another
    // one between two rows. Both are given the same variables.
    for (const std::string& formula : formulas) {
        SCOPED_TRACE(formula);
        kel_owned<kel_calc> rows_calc = new_calculator();
        kel_owned<kel_calc> reference = new_calculator();
        // A second round for the formulas naming SIN, from the middle of
        // which "SIN" is a variable too.
        const int rounds = formula.find("SIN") == std::string::npos ? 1 : 2;
        for (int round = 0; round < rounds; ++round)
            for (std::size_t r = 0; r < std::size(rows); ++r) {
                const bool sin_is_variable = round == 1 && r >= 2;
                variables(*reference, rows[r].first, rows[r].second, sin_is_variable);
                variables(*rows_calc, rows[r].first, rows[r].second, sin_is_variable);
                (void)answer(*reference, "A+B*2");
                EXPECT_EQ(answer(*rows_calc, formula), answer(*reference, formula))
                    << "row " << r << ", round " << round;
            }
    }
}

// Limits: the formula, names and numbers, and values pending in lists are
// refused beyond their size instead of being cut or written past.
TEST(CalcLimits, FormulaLength) {
    kel_owned<kel_calc> calc = new_calculator();
    std::string longest = "1";
    while (longest.size() < kel_calc::max_formula) longest += "+1";
    ASSERT_EQ(longest.size(), kel_calc::max_formula + 1);
    longest.resize(kel_calc::max_formula - 1);  // "1+1+...+1", 999 characters
    longest = " " + longest;
    EXPECT_EQ(evaluate(*calc, longest).value, 500);
    EXPECT_FALSE(calc->has_error);

    // One character more is refused whole: the first 1000 characters would
    // have been a valid formula with another value.
    const std::string too_long = longest + "0";
    const outcome o = evaluate(*calc, too_long);
    EXPECT_TRUE(o.formula_error);
    EXPECT_TRUE(o.has_error);
    EXPECT_EQ(o.value, 0);
    EXPECT_EQ(o.errors, std::vector<std::string>{message("calc_err_too_long", {unsigned(kel_calc::max_formula)})});
    EXPECT_EQ(o.shown, longest + "...");
    EXPECT_EQ(o.marker, longest + "?");

    // A very long formula keeps the report within one message.
    const outcome huge = evaluate(*calc, std::string(100000, '1'));
    EXPECT_TRUE(huge.formula_error);
    EXPECT_EQ(huge.shown.size(), kel_calc::max_formula + 3);
}

TEST(CalcLimits, NameAndNumberLength) {
    kel_owned<kel_calc> calc = new_calculator();
    const std::string name80 = "V" + std::string(kel_calc::max_token - 1, 'X');
    set(*calc, name80, 7);
    EXPECT_EQ(evaluate(*calc, name80 + "*2").value, 14);
    EXPECT_EQ(evaluate(*calc, "1." + std::string(kel_calc::max_token - 2, '5')).value, 1.5555555555555556);
    const std::string expected = message("calc_err_token_long", {unsigned(kel_calc::max_token)});
    for (const std::string& formula :
         {"1+" + name80 + "X", "1+1." + std::string(kel_calc::max_token - 1, '5'), name80 + "X:3"}) {
        SCOPED_TRACE(formula);
        const outcome o = evaluate(*calc, formula);
        EXPECT_TRUE(o.formula_error);
        EXPECT_EQ(o.errors, std::vector<std::string>{expected});
    }
}

TEST(CalcLimits, PendingValues) {
    kel_owned<kel_calc> calc = new_calculator();
    auto list_of = [](std::size_t n) {
        std::string s = "MAX(1";
        for (std::size_t i = 2; i <= n; ++i) s += "," + std::to_string(i);
        return s + ")";
    };
    EXPECT_EQ(evaluate(*calc, list_of(kel_calc::max_pending + 1)).value, double(kel_calc::max_pending + 1));
    const outcome o = evaluate(*calc, list_of(kel_calc::max_pending + 2));
    EXPECT_TRUE(o.formula_error);
    EXPECT_EQ(o.errors,
              std::vector<std::string>{message("calc_err_too_many_values", {unsigned(kel_calc::max_pending)})});
    // Nested lists add up.
    std::string nested = "0";
    for (int i = 0; i < 60; ++i) nested = "(1," + nested + ")";
    EXPECT_EQ(evaluate(*calc, nested).value, 0);
    EXPECT_EQ(evaluate(*calc, nested + "+" + nested).errors,
              std::vector<std::string>{message("calc_err_too_many_values", {unsigned(kel_calc::max_pending)})});
}

// Deeply nested formulas stay within the stack.
TEST(CalcLimits, DeepNesting) {
    kel_owned<kel_calc> calc = new_calculator();
    const std::size_t depth = kel_calc::max_formula / 2;
    EXPECT_EQ(evaluate(*calc, std::string(depth, '(') + std::string(depth, ')')).value, 0);
    const std::string functions = [] {
        std::string s;
        while (s.size() + 5 < kel_calc::max_formula) s += "ABS ";
        return s + "2";
    }();
    EXPECT_EQ(evaluate(*calc, functions).value, 2);
}

}  // namespace
