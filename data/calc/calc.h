// The formula calculator: evaluates a formula typed by a user over named
// numeric variables and answers one double. Every value is a double;
// comparisons and logical operators give 1 or 0.
//
// A user sets the variables (set_variable), calls evaluate with the formula
// text and reads the two failure flags afterwards:
// - formula_error: the text itself is wrong (unknown name, syntax, unclosed
//   parenthesis, bad argument count, empty or over-long formula); a module
//   evaluating row by row stops;
// - has_error (from kel_error): the evaluation failed for any reason,
//   including values (division by zero, overflow, a domain error, a result
//   that is not a number); that row becomes unavailable.
// On failure the answer is 0, the details hold one line per problem, then
// the message "calc_err_no_compute", the formula with a marker line under
// the place of the error, and the value of every variable. An empty or
// blank formula is the exception: one detail line, formula_error set, the
// error flag clear.
//
// Grammar, lowest precedence first (every two-operand level is left to
// right):
//   sequence    element { "," element }       value of the last element;
//                                             earlier ones are pushed as
//                                             the arguments of a function
//   element     [ name ":" ] logical          assignment at the start only
//   logical     comparison { ("&" | "|") comparison }      one precedence
//   comparison  sum { ("<" | ">" | "<=" | ">=" | "=" | "<>") sum }
//               "=" and "<>" compare with a relative tolerance of 1e-10
//   sum         product { ("+" | "-") product }
//   product     power { ("*" | "/") power }
//   power       unary { "^" unary }           2^3^2 is 64
//   unary       [ "-" | "+" | "!" ] atom      binds tighter than "^": -2^2 is 4
//   atom        "(" ")" | "(" sequence ")" | number | name [ atom ]
// A name is a variable (which hides a function of the same name) or a
// function whose argument is the atom after it, so SIN X is SIN(X). The
// text is upper-cased and stripped of accents before it is read.
//
// A calculator is used by one thread at a time. Variables live as long as
// the calculator; the random-number sequence is its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/text/error.h"

class kel_hash_table;
class kel_string;

enum class kel_calc_token : std::int32_t { none = 0, delimiter = 1, name = 2, number = 3 };

class kel_calc : public kel_error {
public:
    // Longest formula, in characters; a longer one is refused.
    static constexpr std::size_t max_formula = 1000;
    // Longest name or number in a formula; a longer one is refused.
    static constexpr std::size_t max_token = 80;
    // Values a formula may hold pending in comma-separated lists at once.
    static constexpr std::size_t max_pending = 100;
    // Magnitude from which a value counts as an overflow.
    static constexpr double overflow_limit = 1e308;

    // Empty error state, formula_error set, the constants NB_E and NB_PI
    // defined. Invalid when memory runs out.
    kel_calc();
    ~kel_calc() override;

    // Creates or overwrites a variable. The name is normalised as formulas
    // are (accents removed, upper case, code page 1252). False for a null
    // name or when memory runs out (the variable is then unchanged).
    [[nodiscard]] bool set_variable(const kel_string* name, double value);
    // Creates or overwrites the variable under exactly this 8-bit name.
    // False for a null name or when memory runs out.
    [[nodiscard]] bool store_variable(const char* name, double value);
    // The 8-bit name set_variable stores a variable under (accents removed,
    // upper case, code page 1252), for callers that set the same variable
    // many times through store_variable. False (key untouched) for a null
    // name or when memory runs out.
    [[nodiscard]] static bool variable_key(const kel_string* name, std::string& key);

    // Evaluates the formula (null reads as empty). See the top of this file
    // for the flags and messages; the answer is 0 on failure.
    double evaluate(const kel_string* formula);

    // Set when the last evaluation failed because of the formula's text
    // (and before the first evaluation).
    bool formula_error = true;
    // Position (0-based, in characters of the formula) where the last error
    // was found; the length of the formula when it was found at its end.
    std::size_t error_position = 0;

private:
    // Tokens.
    void next_token();
    bool token_is(char delimiter) const;
    std::string_view token_text() const { return {expression_.data() + token_start_, token_length_}; }
    // A formula problem or a value problem, as one detail line.
    void formula_fault(const char* key);
    void value_fault(const char* key);
    bool failed() const { return has_detail; }
    [[nodiscard]] bool push_pending(double value);

    double parse_sequence();
    double parse_assignment();
    double parse_logical();
    double parse_comparison();
    double parse_sum();
    double parse_product();
    double parse_power();
    double parse_unary();
    double parse_atom();
    double parse_primitive();
    // Reads a variable or a function call at the current name token. False
    // when the name is neither.
    bool call_function(double& value);
    double function_value(std::size_t function, double argument, std::uint32_t first_argument);
    double next_random();

    void report(const kel_string* formula);
    // The normalised name in `scratch`; its 8-bit text, null on failure.
    static const char* normalise_name(const kel_string* name, kel_string& scratch);
    void clear_variables();

    kel_hash_table* variables_ = nullptr;  // owned, name with its NUL -> owned double
    kel_string* normalised_ = nullptr;     // owned, scratch for normalisation
    kel_string* number_text_ = nullptr;    // owned, scratch for number conversion

    // The normalised formula (at most max_formula characters, then zeros).
    std::array<char, max_formula + 1> expression_{};
    std::size_t length_ = 0;
    std::size_t scan_position_ = 0;

    // The current token: a run of expression_.
    std::size_t token_start_ = 0;
    std::size_t token_length_ = 0;
    kel_calc_token token_kind_ = kel_calc_token::none;
    // Set when the tokenizer refused the current place (already reported).
    bool token_refused_ = false;

    std::uint32_t pending_count_ = 0;
    std::array<double, max_pending> pending_values_{};

    // Function names (catalogue texts in code page 1252), read once.
    std::array<std::string, 22> function_names_;
    // Current state of the 15-bit random-number sequence.
    std::uint32_t random_state_ = 1;
};
