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
//
// A module evaluates one formula over many rows: the normalised text of
// the last formula is kept and used again while the formula's text is the
// same, and so is what was read at each place of it (its tokens, the
// numbers written in it, the variables found). A variable once made is
// never removed, so where a name found one it finds the same one again.
// Once an evaluation of a formula went through, the formula is also
// compiled into steps on a stack of values (numbers, variables, the
// operators, the functions of one argument but RAND; not a formula with
// an assignment or a list), and later evaluations run the steps, in the
// order and with the arithmetic of the reading, while the variables are
// the same ones. A step that meets what the reading reports (a value too
// large, a division by zero, an argument out of a function's domain, a
// result that is no number) leaves the evaluation to the reading, which
// reports it as ever: whichever way, an evaluation answers the same
// value, flags, position and report.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
    // The storage of the variable under exactly this 8-bit name, made at 0
    // when absent: the same for the calculator's life, so that a caller
    // that sets one variable row after row writes it there. Null for a null
    // name or when memory runs out.
    [[nodiscard]] double* variable_slot(const char* name);
    // A number no other calculator of the process has: what a caller that
    // keeps slots of a calculator tells it by.
    std::uint64_t serial() const { return serial_; }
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

    // What the scan found at each place of the current expression: the
    // token starting at or after it and where the scan goes on; for a
    // number token its value, for a name the variable it found. Forgotten
    // when the expression changes.
    struct place {
        std::uint16_t start = 0;
        std::uint16_t length = 0;
        std::uint16_t end = 0;
        kel_calc_token kind = kel_calc_token::none;
        bool scanned = false;
        bool has_number = false;
        double number = 0;
        const double* variable = nullptr;
    };
    // Brings the formula into expression_ (normalised), unless it is the
    // formula of the last call; the length of the formula as typed. False
    // when memory runs out.
    bool load_expression(const kel_string* formula, std::size_t& typed_length);
    std::array<place, max_formula + 1> places_{};
    // The last formula read into expression_, as typed: its units and
    // charset (none before the first).
    std::vector<std::uint32_t> loaded_units_;
    std::int16_t loaded_charset_ = 0;
    bool loaded_ = false;

    std::uint64_t serial_ = 0;

    // ---- the compiled formula
    enum class step_code : std::uint8_t {
        constant,
        variable,
        negate,
        logical_not,
        add,
        subtract,
        multiply,
        divide,
        power,
        less,
        greater,
        less_equal,
        greater_equal,
        equal,
        not_equal,
        logical_and,
        logical_or,
        function,
    };
    struct step {
        step_code code = step_code::constant;
        std::uint8_t function = 0;
        double constant = 0;
        const double* variable = nullptr;
    };
    // Deepest stack the steps may need.
    static constexpr std::size_t max_depth = 64;
    // The loaded expression into program_, read as the evaluation reads it
    // (after one went through); false for what is not compiled.
    bool compile();
    bool compile_sequence();
    bool compile_logical();
    bool compile_comparison();
    bool compile_sum();
    bool compile_product();
    bool compile_power();
    bool compile_unary();
    bool compile_atom();
    bool compile_primitive();
    bool emit(step_code code, int depth_change, double constant = 0, const double* variable = nullptr,
              std::uint8_t function = 0);
    // The steps run; false when a step meets what the reading reports.
    [[nodiscard]] bool run_program(double& result) const;
    std::vector<step> program_;
    std::size_t depth_ = 0;
    bool program_ready_ = false;
    // The count of variables the steps were made with (their variables
    // are those found then), and the one a compile was last tried at.
    std::uint32_t program_variables_ = 0;
    std::uint32_t compile_tried_at_ = UINT32_MAX;
    // The error position an evaluation of the formula that went through
    // leaves.
    std::size_t program_error_position_ = 0;

    // Function names (catalogue texts in code page 1252), read once.
    std::array<std::string, 22> function_names_;
    // Current state of the 15-bit random-number sequence.
    std::uint32_t random_state_ = 1;
};
