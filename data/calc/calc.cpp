/*
 * Evaluates a formula given as text, over named variables and functions. evaluate normalises the
 * text into expression_, then a recursive descent computes the value while reading, one parse_
 * method per precedence level, each working on the current token that next_token leaves in the
 * token_ fields. Faults are gathered as detail lines and shown by report. Once a formula has gone
 * through, the compile_ methods, which mirror the parse_ methods, turn it into stack steps that
 * run_program replays on later calls; when a replay cannot finish, the text is read again to word
 * the fault.
 */
#include "data/calc/calc.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "base/containers/hash_table.h"
#include "base/text/messages.h"
#include "base/text/string.h"

namespace {

// Classes of the 256 byte values: each delimiter is a token of its own; a
// name or a number ends before a separator (the delimiters and the blanks:
// blank, tab, line feed and carriage return, so that a formula written over
// lines that end with CR LF reads as one written over lines ending in LF).
enum char_class : std::uint8_t { delimiter_class = 1, separator_class = 2 };

// Indexed by the byte value; a char above 127 can be negative, so the helpers below cast it first.
// Bytes left at 0, such as DEL, are neither delimiters nor separators.
constexpr std::array<std::uint8_t, 256> char_classes = [] {
    std::array<std::uint8_t, 256> table{};
    for (const char c : std::string_view("+-*/^()><=:&|!,")) table[std::uint8_t(c)] = delimiter_class | separator_class;
    for (const char c : std::string_view(" \t\n\r")) table[std::uint8_t(c)] = separator_class;
    return table;
}();

bool is_delimiter(char c) { return char_classes[std::uint8_t(c)] & delimiter_class; }
bool is_separator(char c) { return char_classes[std::uint8_t(c)] & separator_class; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether the whole token is one number: digits, optionally a point and
// digits, optionally the exponent letter, a sign and digits. Anything after
// a number (2X, 12AB, 1.2.3, 10%3) makes the token no number, rather than
// being dropped without a word.
bool is_whole_number(std::string_view t) {
    // digits tells whether it moved i, so each part needs at least one digit: .5 and 5. are
    // refused, 1.5E+10 passes. Just the capital E is known, because load_expression has put the
    // formula in capitals.
    std::size_t i = 0;
    auto digits = [&] {
        const std::size_t from = i;
        while (i < t.size() && is_digit(t[i])) ++i;
        return i > from;
    };
    if (!digits()) return false;
    if (i < t.size() && t[i] == '.' && (++i, !digits())) return false;
    if (i < t.size() && t[i] == 'E') {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        if (!digits()) return false;
    }
    return i == t.size();
}

// A NaN fails both comparisons and so passes as not too large; evaluate catches it at the end with
// isfinite.
bool too_large(double v) { return v >= kel_calc::overflow_limit || v <= -kel_calc::overflow_limit; }

// What a domain error of a function answers: a value that the overflow
// test after every function turns into "calc_err_overflow".
constexpr double sentinel = 1.1e308;
// 2^63: trigonometric functions refuse arguments from this magnitude on.
constexpr double trigonometric_limit = 9223372036854775808.0;

// The order carries meaning: a value is also the index of its name in function_keys and
// function_names_, and takes_list counts everything from atan2 on as a list function. A new
// function of one argument goes before atan2, with its key at the same place in function_keys.
enum class function_id : std::uint8_t {
    rand,
    exp,
    sin,
    cos,
    tan,
    asin,
    acos,
    atan,
    cosh,
    sinh,
    tanh,
    round,
    floor,
    ceil,
    abs,
    log,
    log10,
    sqrt,
    atan2,
    max,
    min,
    equal
};

// The catalogue keys of the function names, in the order names are tried.
constexpr const char* function_keys[] = {
    "fcalc_rand",  "fcalc_exp",  "fcalc_sin",   "fcalc_cos",   "fcalc_tan",   "fcalc_asin", "fcalc_acos", "fcalc_atan",
    "fcalc_cosh",  "fcalc_sinh", "fcalc_tanh",  "fcalc_round", "fcalc_floor", "fcalc_ceil", "fcalc_abs",  "fcalc_log",
    "fcalc_log10", "fcalc_sqrt", "fcalc_atan2", "fcalc_max",   "fcalc_min",   "fcalc_equal"};
// Compares the counts only; two keys in the wrong order would still compile and make a name call
// another function.
static_assert(std::size(function_keys) == std::size_t(function_id::equal) + 1);

bool takes_list(function_id f) { return f >= function_id::atan2; }

// Half-way cases go up (2.5 gives 3, -2.5 gives -2), over the whole range
// of doubles: from 2^52 on every double is already an integer.
double round_half_up(double x) {
    // The negated test also sends NaN and the infinities straight back.
    if (!(std::fabs(x) < 4503599627370496.0)) return x;
    // The fraction is compared instead of flooring x + 0.5, because that sum can itself round up:
    // 0.49999999999999994 + 0.5 gives 1 in doubles, while here the fraction stays below 0.5 and
    // the answer is 0. For -2.5 the floor is -3, the fraction 0.5 and the answer -2.
    const double below = std::floor(x);
    return x - below >= 0.5 ? below + 1 : below;
}

// The value of a function of one argument (all but RAND and those of lists)
// and the key of the fault its argument makes, null when none: the
// logarithms of a number not above 0 and the square root of a negative
// one (their value then the sentinel). Outside the other functions' domain
// the value is the sentinel, which the overflow test turns into a fault.
double one_argument_value(function_id f, double x, const char*& fault) {
    fault = nullptr;
    switch (f) {
        case function_id::exp:
            // The bound is the logarithm of the limit, so an argument whose exponential would
            // reach overflow_limit is refused before the call.
            return x >= std::log(kel_calc::overflow_limit) ? sentinel : std::exp(x);
        case function_id::sin:
            return std::fabs(x) >= trigonometric_limit ? sentinel : std::sin(x);
        case function_id::cos:
            return std::fabs(x) >= trigonometric_limit ? sentinel : std::cos(x);
        case function_id::tan:
            return std::fabs(x) >= trigonometric_limit ? sentinel : std::tan(x);
        case function_id::asin:
            return std::fabs(x) > 1 ? sentinel : std::asin(x);
        case function_id::acos:
            return std::fabs(x) > 1 ? sentinel : std::acos(x);
        case function_id::atan:
            return std::atan(x);
        case function_id::cosh:
            // No test on the argument here or for sinh: a result beyond the range becomes an
            // infinity, which too_large catches in the callers.
            return std::cosh(x);
        case function_id::sinh:
            return std::sinh(x);
        case function_id::tanh:
            return std::tanh(x);
        case function_id::round:
            return round_half_up(x);
        case function_id::floor:
            return std::floor(x);
        case function_id::ceil:
            return std::ceil(x);
        case function_id::abs:
            return std::fabs(x);
        case function_id::log:
        case function_id::log10:
            if (x <= 0) {
                fault = "calc_err_arg_neg_null";
                return sentinel;
            }
            return f == function_id::log ? std::log(x) : std::log10(x);
        case function_id::sqrt:
            if (x < 0) {
                fault = "calc_err_arg_neg";
                return sentinel;
            }
            return std::sqrt(x);
        default:
            return 0;
    }
}

// Also decides which functions compile_primitive accepts: a step has one operand and no random
// state or list of pending values.
bool one_argument(function_id f) { return f != function_id::rand && !takes_list(f); }

// The 8-bit text (code page 1252) of a catalogue string, read from a copy
// so that the shared string is never written.
std::string catalogue_text(const char* key) {
    const kel_string* text = kel_message_text(key);
    kel_owned<kel_string> copy = kel_make<kel_string>();
    if (!text || !copy || !copy->assign(text)) return key;
    return copy->get_text(kel_charset_win);
}

}  // namespace

kel_calc::kel_calc() {
    // One counter for the process, atomic so that calculators made on several threads get
    // different serials; the first one gets 1.
    static std::atomic<std::uint64_t> made{0};
    serial_ = ++made;
    if (!valid) return;
    variables_ = kel_create<kel_hash_table>(false);
    normalised_ = kel_create<kel_string>();
    number_text_ = kel_create<kel_string>();
    if (!variables_ || !normalised_ || !number_text_) {
        valid = false;
        return;
    }
    // The names are copied once, here; formulas are matched against these copies, so a catalogue
    // that changes later has no effect on this calculator.
    for (std::size_t i = 0; i < function_names_.size(); ++i) function_names_[i] = catalogue_text(function_keys[i]);
    // Ordinary variables: a formula such as NB_PI:3 overwrites the value for this calculator.
    if (!store_variable("NB_E", 2.718281828459045) || !store_variable("NB_PI", 3.141592653589793)) valid = false;
}

kel_calc::~kel_calc() {
    clear_variables();
    kel_object::discard(variables_);
    kel_object::discard(normalised_);
    kel_object::discard(number_text_);
}

void kel_calc::clear_variables() {
    if (!variables_) return;
    // The table holds pointers to doubles, which must be deleted while the entries can still be
    // walked.
    for (kel_hash_entry* e = variables_->first_entry(); e; e = variables_->next_entry(e))
        delete static_cast<double*>(e->value);
    variables_->remove_all();
}

bool kel_calc::store_variable(const char* name, double value) {
    double* slot = variable_slot(name);
    if (!slot) return false;
    *slot = value;
    return true;
}

// Finds the double under a name or makes one, starting at 0. A later store writes into the same
// double, so the addresses kept in places_ and in compiled steps read the new value without
// another lookup. The key length includes the NUL: call_function and compile_primitive look up
// with that same length, and report prints the key as a C string.
double* kel_calc::variable_slot(const char* name) {
    if (!name || !variables_) return nullptr;
    const auto length = std::uint32_t(std::strlen(name) + 1);
    if (void* known = variables_->get(name, length)) return static_cast<double*>(known);
    auto* stored = new (std::nothrow) double(0);
    if (!stored) return nullptr;
    if (!variables_->insert(name, length, stored)) {
        delete stored;
        return nullptr;
    }
    return stored;
}

// Works on a copy in scratch, so the caller's string stays as it was. load_expression applies the
// same three steps in the same order to a formula; if they differed, a name given to set_variable
// might no longer match its spelling in the text. Use the answer before scratch changes again.
const char* kel_calc::normalise_name(const kel_string* name, kel_string& scratch) {
    if (!name || !scratch.assign(name)) return nullptr;
    scratch.strip_accents();
    scratch.to_upper();
    scratch.convert_to_charset(kel_charset_win);
    return scratch.get_text(kel_charset_win);
}

// Has a scratch string of its own and so leaves the calculator's normalised_ alone; key keeps its
// old content on failure.
bool kel_calc::variable_key(const kel_string* name, std::string& key) {
    kel_owned<kel_string> scratch = kel_make<kel_string>();
    const char* text = scratch ? normalise_name(name, *scratch) : nullptr;
    if (!text) return false;
    key = text;
    return true;
}

bool kel_calc::set_variable(const kel_string* name, double value) {
    // normalised_ is shared with load_expression, which copies the text out to expression_, so
    // setting a variable between two evaluations does not disturb the loaded formula.
    const char* text = normalised_ ? normalise_name(name, *normalised_) : nullptr;
    return text && store_variable(text, value);
}

// ---------------------------------------------------------------------------
// tokens

void kel_calc::formula_fault(const char* key) {
    // For a formula that is badly written: the flag is set besides the detail line. value_fault
    // leaves the flag alone, so the two kinds can be told apart after evaluate.
    add_detail_line(key);
    formula_error = true;
}

void kel_calc::value_fault(const char* key) { add_detail_line(key); }

bool kel_calc::token_is(char delimiter) const {
    return token_kind_ == kel_calc_token::delimiter && expression_[token_start_] == delimiter;
}

// Reads the token at scan_position_ into the token_ fields and moves the scan past it. The kind
// none stands for the end of the text or a refused place, and token_refused_ tells which. The
// parser is one token ahead of the value it has computed: once the 1 of 1+2 has been taken, the
// scan already stands at position 2, behind the plus.
void kel_calc::next_token() {
    token_kind_ = kel_calc_token::none;
    token_length_ = 0;
    token_refused_ = false;
    std::size_t& at = scan_position_;
    // A place read before gives the same token again.
    const std::size_t from = at;
    // The bound is inclusive because the end of a formula of max_formula characters is a place
    // too.
    place* known = from <= max_formula ? &places_[from] : nullptr;
    if (known && known->scanned) {
        token_start_ = known->start;
        token_length_ = known->length;
        token_kind_ = known->kind;
        at = known->end;
        return;
    }
    // Called for accepted tokens and for the end of the text. A refused place stays unscanned, so
    // its fault is raised again when the same formula is evaluated again. Positions are kept in 16
    // bits, which limits how large max_formula can be made.
    const auto remember = [&] {
        if (!known) return;
        known->start = std::uint16_t(token_start_);
        known->length = std::uint16_t(token_length_);
        known->end = std::uint16_t(at);
        known->kind = token_kind_;
        known->scanned = true;
    };
    while (at < length_ &&
           (expression_[at] == ' ' || expression_[at] == '\t' || expression_[at] == '\n' || expression_[at] == '\r'))
        ++at;
    token_start_ = at;
    if (at >= length_) return remember();
    const char c = expression_[at];
    if (is_delimiter(c)) {
        token_kind_ = kel_calc_token::delimiter;
        token_length_ = 1;
        ++at;
        return remember();
    }
    if (!is_letter(c) && !is_digit(c) && c != '.') {
        // A character that starts no token; the scan stays on it.
        error_position = at;
        token_refused_ = true;
        formula_fault("calc_err_syntax");
        return;
    }
    // The first character sets the kind and the rest runs up to a separator, so 12AB is one number
    // token, which is_whole_number refuses later, and not a number followed by a name.
    const kel_calc_token kind = is_letter(c) ? kel_calc_token::name : kel_calc_token::number;
    while (at < length_ && !is_separator(expression_[at])) ++at;
    // 1.5E+10: a number that ends with the exponent letter goes on with the
    // character that stopped it and the digits after that.
    if (kind == kel_calc_token::number && expression_[at - 1] == 'E' && at < length_) {
        // In 1.5E+10 the loop above stopped on the plus at position 4, with the E before it; this
        // takes the plus and the next loop the 10. Another separator, as in 2E*3, is taken as
        // well, and parse_primitive then refuses the whole token.
        ++at;
        while (at < length_ && is_digit(expression_[at])) ++at;
    }
    // Callers copy a token into buffers of max_token + 1 characters without a test of their own,
    // so they depend on this limit.
    if (at - token_start_ > max_token) {
        error_position = token_start_ + max_token;
        token_refused_ = true;
        add_detail_line("calc_err_token_long", unsigned(max_token));
        formula_error = true;
        return;
    }
    token_kind_ = kind;
    token_length_ = at - token_start_;
    remember();
}

bool kel_calc::push_pending(double value) {
    // The pending values of nested calls share one array, so the limit counts those of the
    // enclosing lists too.
    if (pending_count_ >= max_pending) {
        error_position = scan_position_;
        add_detail_line("calc_err_too_many_values", unsigned(max_pending));
        formula_error = true;
        return false;
    }
    pending_values_[pending_count_++] = value;
    return true;
}

// ---------------------------------------------------------------------------
// grammar

double kel_calc::parse_sequence() {
    // The value of a list is its last item; the earlier ones are pushed for the function that
    // reads them. With 4,9,2 in parentheses, 4 and 9 are pushed and 2 is returned. At the top
    // level assignments can come first: A:2,A+1 stores 2 in A, pushes that 2 and answers 3.
    double value = parse_assignment();
    while (!failed() && token_is(',')) {
        if (!push_pending(value)) break;
        next_token();
        value = parse_assignment();
    }
    return value;
}

double kel_calc::parse_assignment() {
    if (token_kind_ != kel_calc_token::name) return parse_logical();
    // A name alone does not tell whether an assignment follows, so the token after it is read;
    // these three values allow the step back when it is not a colon.
    const std::size_t name_start = token_start_, name_length = token_length_, after_name = scan_position_;
    next_token();
    if (!token_is(':')) {
        // Not an assignment: the name becomes the current token again, and
        // the scan goes back over the token read after it (a place the
        // tokenizer refused was not passed, and is read again).
        if (!token_refused_) scan_position_ = after_name;
        token_start_ = name_start;
        token_length_ = name_length;
        token_kind_ = kel_calc_token::name;
        token_refused_ = false;
        return parse_logical();
    }
    next_token();
    // The right side starts at parse_logical, so assignments do not chain: in A:B:2, with B a
    // known variable, the second colon is left over and reported.
    const double value = parse_logical();
    // Stored even when the right side failed.
    char name[max_token + 1];
    // next_token has held the name to max_token characters, so it fits with its NUL.
    std::memcpy(name, expression_.data() + name_start, name_length);
    name[name_length] = 0;
    (void)store_variable(name, value);
    return value;
}

double kel_calc::parse_logical() {
    // The two operators have the same rank and go from left to right: 1|0&0 is (1|0)&0 and gives
    // 0. The right side is computed in any case, so 1|1/0 faults although the left side would
    // settle the answer.
    double value = parse_comparison();
    while (!failed() && (token_is('&') || token_is('|'))) {
        const bool is_and = token_is('&');
        next_token();
        const double right = parse_comparison();
        if (failed()) break;
        // A value that is not a number counts as not 0.
        value = is_and ? (value != 0 && right != 0) : (value != 0 || right != 0);
    }
    return value;
}

double kel_calc::parse_comparison() {
    enum class op { less, greater, less_equal, greater_equal, equal, not_equal };
    // Each comparison gives 1 or 0, which the next one takes as its left side: 3>2>1 becomes 1>1
    // and gives 0.
    double value = parse_sum();
    while (!failed() && (token_is('<') || token_is('>') || token_is('='))) {
        op o = token_is('<') ? op::less : token_is('>') ? op::greater : op::equal;
        next_token();
        // An operator of two characters arrives as two tokens, so the second is asked for here,
        // and blanks may stand between them.
        if (o == op::less && token_is('=')) {
            o = op::less_equal;
            next_token();
        } else if (o == op::less && token_is('>')) {
            o = op::not_equal;
            next_token();
        } else if (o == op::greater && token_is('=')) {
            o = op::greater_equal;
            next_token();
        }
        const double right = parse_sum();
        if (failed()) break;
        // Equality is relative to the size of both sides: for 1000 and 1000.0000001 the tolerance
        // is about 2e-7 and the difference 1e-7, so they count as equal. For 0 and 0 the tolerance
        // is 0, hence the <= below. The orderings compare exactly, so < and = can both hold for
        // one pair.
        const double tolerance = 1e-10 * (std::fabs(value) + std::fabs(right));
        bool result = false;
        switch (o) {
            case op::less:
                result = value < right;
                break;
            case op::greater:
                result = value > right;
                break;
            case op::less_equal:
                result = value <= right;
                break;
            case op::greater_equal:
                result = value >= right;
                break;
            case op::equal:
                result = std::fabs(value - right) <= tolerance;
                break;
            case op::not_equal:
                result = tolerance < std::fabs(value - right);
                break;
        }
        value = result ? 1 : 0;
    }
    return value;
}

double kel_calc::parse_sum() {
    double value = parse_product();
    while (!failed() && (token_is('+') || token_is('-'))) {
        const bool add = token_is('+');
        next_token();
        const double right = parse_product();
        // Set whether or not something failed, so error_position has a value after a good
        // evaluation too; evaluate keeps it to give the compiled runs the same one.
        error_position = scan_position_;
        if (failed()) break;
        value = add ? value + right : value - right;
        // Stops at the first sum out of range; a later operand could otherwise bring the value
        // back and hide the overflow.
        if (too_large(value)) break;
    }
    if (!failed() && too_large(value)) value_fault("calc_err_add_sub");
    return value;
}

double kel_calc::parse_product() {
    double value = parse_power();
    while (!failed() && (token_is('*') || token_is('/'))) {
        const bool multiply = token_is('*');
        next_token();
        const double right = parse_power();
        // The scan is one token ahead, so the position lies behind the cause: in 1/0+5 the
        // division is reported at position 4, where the 5 stands.
        error_position = scan_position_;
        if (failed()) break;
        if (multiply) {
            value *= right;
        } else {
            // Tested before dividing, so no infinity or NaN comes from a zero divisor. A quotient
            // out of range, from a divisor close to 0, gets the same message.
            if (right == 0) {
                value_fault("calc_err_div_zero");
                break;
            }
            value /= right;
            if (too_large(value)) {
                value_fault("calc_err_div_zero");
                break;
            }
        }
        if (too_large(value)) break;
    }
    if (!failed() && too_large(value)) value_fault("calc_err_mul_div");
    return value;
}

double kel_calc::parse_power() {
    // Both operands come from parse_unary, so a prefix binds closer than the power, and the loop
    // goes from left to right: -2^2 is (-2)^2 and gives 4, 2^3^2 is 8^2 and gives 64.
    double value = parse_unary();
    while (!failed() && token_is('^')) {
        next_token();
        // The exponent takes at most one prefix, like any operand here.
        const double exponent = parse_unary();
        error_position = scan_position_;
        if (failed()) break;
        value = std::pow(value, exponent);
        if (too_large(value)) break;
    }
    if (!failed() && too_large(value)) value_fault("calc_err_power");
    return value;
}

double kel_calc::parse_unary() {
    if (token_is('-') || token_is('+') || token_is('!')) {
        // Kept aside because next_token replaces the token fields. parse_atom takes no prefix, so
        // --2 ends in a syntax fault while -(-2) is accepted.
        const char prefix = expression_[token_start_];
        next_token();
        const double value = parse_atom();
        if (prefix == '-') return -value;
        if (prefix == '!') return value == 0 ? 1 : 0;
        return value;
    }
    return parse_atom();
}

double kel_calc::parse_atom() {
    if (!token_is('(')) return parse_primitive();
    next_token();
    // Empty parentheses count as 0, which lets a function that needs no argument be written with
    // ().
    if (token_is(')')) {
        next_token();
        return 0;
    }
    // The inside is a full sequence, so lists and assignments are allowed in parentheses. Items
    // before the last stay pushed for the function that asked for this atom.
    const double value = parse_sequence();
    if (failed()) return value;
    if (!token_is(')')) {
        error_position = scan_position_;
        formula_fault("calc_err_close_parent");
    }
    next_token();
    return value;
}

double kel_calc::parse_primitive() {
    double value = 0;
    if (token_kind_ == kel_calc_token::number) {
        // A converted number is kept with its place, so the next evaluation of the same formula
        // skips the conversion, and compile_primitive relies on it being there. A failed
        // conversion is not kept and is reported each time.
        place& known = places_[token_start_];
        if (known.has_number) {
            value = known.number;
        } else {
            char text[max_token + 1];
            std::memcpy(text, expression_.data() + token_start_, token_length_);
            text[token_length_] = 0;
            if (!is_whole_number(token_text()) || !number_text_->set_text(text, kel_charset_win) ||
                !number_text_->parse_double(value)) {
                value = 0;
                error_position = scan_position_;
                value_fault("calc_err_convdouble");
            } else {
                known.number = value;
                known.has_number = true;
            }
        }
        next_token();
    } else if (token_kind_ == kel_calc_token::name) {
        // False means an unknown name. A fault inside the argument answers true with the value 0,
        // as it has its own detail line by then.
        if (!call_function(value)) {
            value = 0;
            error_position = scan_position_;
            formula_fault("calc_err_keyword");
        }
    } else {
        // A delimiter or the end where an operand belongs. A place the
        // tokenizer refused has been reported already.
        if (!token_refused_) {
            error_position = scan_position_;
            formula_fault("calc_err_syntax");
        }
        return 0;
    }
    // Also bounds variables, since store_variable accepts a value without testing its size.
    if (!failed() && too_large(value)) {
        error_position = scan_position_;
        value_fault("calc_err_atom");
    }
    return value;
}

bool kel_calc::call_function(double& value) {
    place& known = places_[token_start_];
    // A variable found once at this place is read through its address from then on. The value
    // itself is fetched anew, so one set between two evaluations counts.
    if (known.variable) {
        value = *known.variable;
        next_token();
        return true;
    }
    const std::string_view name = token_text();
    char key[max_token + 1];
    std::memcpy(key, name.data(), name.size());
    key[name.size()] = 0;
    // Variables are tried before functions, so assigning to the name of a function hides that
    // function in this calculator.
    if (const void* variable = variables_->get(key, std::uint32_t(name.size() + 1))) {
        known.variable = static_cast<const double*>(variable);
        value = *known.variable;
        next_token();
        return true;
    }
    std::size_t function = 0;
    while (function < function_names_.size() && name != function_names_[function]) ++function;
    if (function == function_names_.size()) return false;
    next_token();
    // Marks where the arguments of this call begin in the shared array. For a maximum of 1, a
    // maximum of 2 and 3, and 4, the outer mark is 0 and 1 is pushed; the inner mark is 1, 2 is
    // pushed, the inner call answers 3 and puts the count back to 1; then 3 is pushed and the
    // outer call compares 4 with 1 and 3.
    const std::uint32_t first_argument = pending_count_;
    // The argument is one atom, so without parentheses a function takes just the next operand: a
    // sine written before 1+2 applies to the 1, and 2 is added to the result.
    const double argument = parse_atom();
    if (failed()) {
        value = 0;
    } else {
        value = function_value(function, argument, first_argument);
    }
    if (takes_list(function_id(function))) pending_count_ = first_argument;
    return true;
}

double kel_calc::function_value(std::size_t function, double x, std::uint32_t first_argument) {
    const auto f = function_id(function);
    // The last argument arrives as x; the ones before it are in list, in the order written.
    const std::uint32_t pushed = pending_count_ - first_argument;
    const double* list = pending_values_.data() + first_argument;
    double r = 0;
    switch (f) {
        case function_id::rand:
            // The draw goes from 0 to 32767, so the result lies between 0 and 1, both included.
            r = next_random() / 32767.0;
            break;
        case function_id::atan2:
            // Exactly two arguments: one pushed and one in x.
            if (pushed != 1) {
                error_position = scan_position_;
                add_detail_line("calc_err_bad_arg_count", function_names_[function].c_str());
                formula_error = true;
                return 0;
            }
            if (list[0] == 0) {
                error_position = scan_position_;
                value_fault("calc_err_arg_null");
                return 0;
            }
            r = std::atan2(list[0], x);
            break;
        case function_id::max:
        case function_id::min:
            // The last value first; on equal values the current one stays.
            r = x;
            for (std::uint32_t i = 0; i < pushed; ++i)
                if (f == function_id::max ? list[i] > r : list[i] < r) r = list[i];
            return r;
        case function_id::equal: {
            // x1, ..., xn, tolerance: 1 when every xi is within the
            // tolerance of x1.
            if (pushed < 2) return 1;
            // The tolerance is x. For the arguments 5, 5.05 and 0.1 the list holds 5 and 5.05,
            // their difference is below 0.1, and the answer is 1. The bound itself is outside, and
            // the negated test makes a NaN answer 0.
            for (std::uint32_t i = 1; i < pushed; ++i)
                if (!(std::fabs(list[i] - list[0]) < x)) return 0;
            return 1;
        }
        default: {
            const char* fault = nullptr;
            // A fault comes with the sentinel as value, so the overflow test below adds its line
            // after the specific one, and r ends as 0.
            r = one_argument_value(f, x, fault);
            if (fault) {
                error_position = scan_position_;
                value_fault(fault);
            }
            break;
        }
    }
    if (too_large(r)) {
        error_position = scan_position_;
        add_detail_line("calc_err_overflow", function_names_[function].c_str());
        r = 0;
    }
    return r;
}

// The classic 15-bit linear congruential sequence, one per calculator.
double kel_calc::next_random() {
    // evaluate does not reset the state, so the sequence runs on from one formula to the next. The
    // draw is bits 16 to 30, as the low bits of such a sequence repeat after short periods.
    random_state_ = random_state_ * 214013u + 2531011u;
    return double((random_state_ >> 16) & 0x7FFFu);
}

// ---------------------------------------------------------------------------
// evaluation

bool kel_calc::load_expression(const kel_string* formula, std::size_t& typed_length) {
    typed_length = 0;
    const std::uint32_t n = formula ? formula->length() : 0;
    // The same text as last time keeps its places, numbers and compiled steps. Characters and
    // charset are compared, not the address, because the string behind one address can change.
    if (loaded_ && formula && formula->charset_id() == loaded_charset_ && n == loaded_units_.size() &&
        (n == 0 || std::memcmp(formula->code_units(), loaded_units_.data(), n * sizeof(std::uint32_t)) == 0)) {
        typed_length = n;
        return true;
    }
    // Dropped before the new text is read, so that leaving early keeps nothing of the old formula
    // in use. UINT32_MAX stands for no compile tried yet.
    loaded_ = false;
    program_ready_ = false;
    compile_tried_at_ = UINT32_MAX;
    places_.fill(place{});
    expression_.fill(0);
    length_ = 0;
    if (!formula) return true;
    // Normalised as variable names are; every step keeps the number of
    // characters, so positions here are positions in the formula as typed.
    // A character that code page 1252 lacks (which the conversion would
    // turn into a blank) reads as DEL, which starts no token: a formula is
    // never read with a character silently dropped.
    if (!normalised_->assign(formula)) return false;
    normalised_->strip_accents();
    normalised_->to_upper();
    typed_length = normalised_->length();
    // A longer text is cut to fit expression_; evaluate sees the full typed_length and refuses it
    // before reading a token.
    length_ = typed_length < max_formula ? typed_length : max_formula;
    std::array<bool, max_formula> was_blank;
    // Noted before the conversion, after which a typed blank and one put in for a missing
    // character look alike.
    for (std::size_t i = 0; i < length_; ++i) was_blank[i] = normalised_->code_units()[i] == ' ';
    normalised_->convert_to_charset(kel_charset_win);
    const std::uint32_t* units = normalised_->code_units();
    for (std::size_t i = 0; i < length_; ++i) {
        const std::uint32_t u = units[i];
        expression_[i] = char(u > 255 || (u == ' ' && !was_blank[i]) ? 127 : u);
    }
    try {
        // The characters as given are kept, not the normalised ones, so the comparison at the top
        // needs no conversion.
        loaded_units_.assign(formula->code_units(), formula->code_units() + n);
    } catch (const std::bad_alloc&) {
        return true;  // read again next time
    }
    loaded_charset_ = formula->charset_id();
    loaded_ = true;
    return true;
}

double kel_calc::evaluate(const kel_string* formula) {
    // Detail lines of the previous evaluation must go first: has_detail decides below whether this
    // result counts.
    kel_error::clear();
    formula_error = false;
    pending_count_ = 0;
    scan_position_ = 0;
    error_position = 0;

    std::size_t typed_length = 0;
    // A null or empty formula does not stop here but goes on to calc_err_no_expr.
    if (!load_expression(formula, typed_length) && formula && formula->length() > 0) {
        // Out of memory: nothing can be read.
        error_position = 0;
        formula_fault("calc_err_syntax");
        report(formula);
        return 0;
    }

    if (typed_length > max_formula) {
        error_position = max_formula;
        add_detail_line("calc_err_too_long", unsigned(max_formula));
        formula_error = true;
        report(formula);
        return 0;
    }
    // The compiled steps, while they stand for the formula as read now.
    if (program_ready_ && variables_->entry_count() == program_variables_) {
        // Steps hold the addresses of variables, so new values need no compile. A new name could
        // take the place of a function, which is why the number of variables must be unchanged.
        // When run_program refuses, the text is read below, and that reading words the fault.
        double result = 0;
        if (run_program(result)) {
            error_position = program_error_position_;
            return result;
        }
    }

    next_token();
    // Empty or blank text. It returns without report, so there is a detail line but no copy of the
    // formula.
    if (token_kind_ == kel_calc_token::none && !failed()) {
        error_position = scan_position_;
        formula_fault("calc_err_no_expr");
        scan_position_ = 0;
        return 0;
    }

    double result = 0;
    if (!failed()) result = parse_sequence();

    if (!failed() && token_kind_ != kel_calc_token::none) {
        // A complete formula followed by something: point at the last place
        // the left-over token occurs.
        const std::string_view text(expression_.data(), length_);
        // In 2 3 the value is 2, the left-over token is 3, and it is found at position 2.
        const std::size_t at = text.rfind(token_text());
        error_position = at == std::string_view::npos ? 0 : at;
        formula_fault("calc_err_keyword");
    }
    if (!failed() && !std::isfinite(result)) {
        // A negative base with a fractional exponent and the like.
        error_position = length_;
        value_fault("calc_err_nan");
    }
    if (has_detail) {
        report(formula);
        result = 0;
    } else if (!(program_ready_ && variables_->entry_count() == program_variables_) &&
               compile_tried_at_ != variables_->entry_count()) {
        // Went through: compiled for the rows to come, once per set of
        // variables. The compile reads the formula again, as this
        // evaluation did, and leaves nothing of its own.
        program_error_position_ = error_position;
        // Noted whatever the outcome: a formula that does not compile, such as one with an
        // assignment, is not tried again on each row while the number of variables stays the same.
        compile_tried_at_ = variables_->entry_count();
        // Comes after a successful reading because compile_primitive takes its numbers from
        // places_, where that reading left them.
        program_ready_ = compile();
        program_variables_ = variables_->entry_count();
        // The compile may have added detail lines of its own; the evaluation succeeded, so they
        // must not reach the caller.
        kel_error::clear();
        formula_error = false;
        pending_count_ = 0;
        error_position = program_error_position_;
    }
    scan_position_ = 0;
    return result;
}

// ---------------------------------------------------------------------------
// the compiled formula

bool kel_calc::emit(step_code code, int depth_change, double constant, const double* variable, std::uint8_t function) {
    // depth_ follows the height of the stack in run_program: 1 more for a value, unchanged for a
    // step that replaces the top, 1 less for one that joins two values. For 1+2*3 it goes 1, 2, 3,
    // then 2 after the product and 1 after the sum. run_program pushes without a test and depends
    // on the refusal below.
    depth_ = std::size_t(std::int64_t(depth_) + depth_change);
    if (depth_ > max_depth) return false;
    try {
        program_.push_back({code, function, constant, variable});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool kel_calc::compile() {
    // Succeeds when the whole text was used and one value is left on the stack. Otherwise evaluate
    // goes on reading the text on each call.
    program_.clear();
    depth_ = 0;
    scan_position_ = 0;
    next_token();
    return token_kind_ != kel_calc_token::none && !failed() && compile_sequence() &&
           token_kind_ == kel_calc_token::none && !failed() && depth_ == 1;
}

bool kel_calc::compile_sequence() {
    // An assignment or a list is left to the reading.
    if (token_kind_ == kel_calc_token::name) {
        // The same look-ahead and step back as in parse_assignment. It applies inside parentheses
        // too, since compile_atom comes back to this method.
        const std::size_t name_start = token_start_, name_length = token_length_, after_name = scan_position_;
        next_token();
        if (token_is(':') || failed()) return false;
        scan_position_ = after_name;
        token_start_ = name_start;
        token_length_ = name_length;
        token_kind_ = kel_calc_token::name;
    }
    // A comma stops the compile, because steps have nowhere to keep pending values.
    return compile_logical() && !token_is(',');
}

bool kel_calc::compile_logical() {
    // Follows parse_logical in rank and order, as the other compile_ methods follow their parse_
    // partners. A rule changed on one side alone would give one value on the first call and
    // another on the next.
    if (!compile_comparison()) return false;
    while (token_is('&') || token_is('|')) {
        const bool is_and = token_is('&');
        next_token();
        if (!compile_comparison() || !emit(is_and ? step_code::logical_and : step_code::logical_or, -1)) return false;
    }
    return true;
}

bool kel_calc::compile_comparison() {
    if (!compile_sum()) return false;
    while (token_is('<') || token_is('>') || token_is('=')) {
        // The operator is settled before the right side is compiled, as the token after < or > can
        // still change it.
        step_code code = token_is('<') ? step_code::less : token_is('>') ? step_code::greater : step_code::equal;
        next_token();
        if (code == step_code::less && token_is('=')) {
            code = step_code::less_equal;
            next_token();
        } else if (code == step_code::less && token_is('>')) {
            code = step_code::not_equal;
            next_token();
        } else if (code == step_code::greater && token_is('=')) {
            code = step_code::greater_equal;
            next_token();
        }
        if (!compile_sum() || !emit(code, -1)) return false;
    }
    return true;
}

bool kel_calc::compile_sum() {
    if (!compile_product()) return false;
    while (token_is('+') || token_is('-')) {
        // Each step is emitted as soon as its right operand is there, which keeps the order from
        // left to right: 10-4-3 becomes 10, 4, subtract, 3, subtract, and gives 3.
        const bool add = token_is('+');
        next_token();
        if (!compile_product() || !emit(add ? step_code::add : step_code::subtract, -1)) return false;
    }
    return true;
}

bool kel_calc::compile_product() {
    if (!compile_power()) return false;
    while (token_is('*') || token_is('/')) {
        // A divisor is not tested here, since it may be a variable that changes between calls;
        // run_program tests it each time.
        const bool multiply = token_is('*');
        next_token();
        if (!compile_power() || !emit(multiply ? step_code::multiply : step_code::divide, -1)) return false;
    }
    return true;
}

bool kel_calc::compile_power() {
    if (!compile_unary()) return false;
    // 2^3^2 becomes 2, 3, power, 2, power, so 64, as in parse_power.
    while (token_is('^')) {
        next_token();
        if (!compile_unary() || !emit(step_code::power, -1)) return false;
    }
    return true;
}

bool kel_calc::compile_unary() {
    if (!token_is('-') && !token_is('+') && !token_is('!')) return compile_atom();
    // The prefix waits until its operand is compiled, because its step works on the top of the
    // stack. A plus changes nothing and gets no step.
    const char prefix = expression_[token_start_];
    next_token();
    if (!compile_atom()) return false;
    if (prefix == '-') return emit(step_code::negate, 0);
    if (prefix == '!') return emit(step_code::logical_not, 0);
    return true;
}

bool kel_calc::compile_atom() {
    if (!token_is('(')) return compile_primitive();
    next_token();
    if (token_is(')')) {
        next_token();
        // Stands for empty parentheses, with the 0 that parse_atom gives them.
        return emit(step_code::constant, 1, 0.0);
    }
    if (!compile_sequence() || !token_is(')')) return false;
    next_token();
    return true;
}

bool kel_calc::compile_primitive() {
    if (failed()) return false;
    if (token_kind_ == kel_calc_token::number) {
        // A number the reading has read (and found not too large).
        const place& known = places_[token_start_];
        if (!known.has_number || too_large(known.number)) return false;
        next_token();
        return emit(step_code::constant, 1, known.number);
    }
    if (token_kind_ != kel_calc_token::name) return false;
    const std::string_view name = token_text();
    char key[max_token + 1];
    std::memcpy(key, name.data(), name.size());
    key[name.size()] = 0;
    // Variables before functions, as in call_function. The step keeps the address, so it reads the
    // value current at each run.
    if (const void* variable = variables_->get(key, std::uint32_t(name.size() + 1))) {
        next_token();
        return emit(step_code::variable, 1, 0.0, static_cast<const double*>(variable));
    }
    std::size_t function = 0;
    while (function < function_names_.size() && name != function_names_[function]) ++function;
    if (function == function_names_.size() || !one_argument(function_id(function))) return false;
    next_token();
    // The argument lies on top of the stack and the function replaces it, hence no change of
    // depth.
    return compile_atom() && emit(step_code::function, 0, 0.0, nullptr, std::uint8_t(function));
}

bool kel_calc::run_program(double& result) const {
    // Not initialised: a step reads just the slots that earlier steps filled, which the depth
    // counted in emit ensures.
    std::array<double, max_depth> stack;
    std::size_t top = 0;
    for (const step& s : program_) {
        switch (s.code) {
            case step_code::constant:
                stack[top++] = s.constant;
                break;
            case step_code::variable: {
                const double v = *s.variable;
                // The same bound as in parse_primitive. A refusal here leaves result untouched and
                // writes no message; evaluate then reads the text.
                if (too_large(v)) return false;
                stack[top++] = v;
                break;
            }
            case step_code::negate:
                stack[top - 1] = -stack[top - 1];
                break;
            case step_code::logical_not:
                stack[top - 1] = stack[top - 1] == 0 ? 1 : 0;
                break;
            case step_code::function: {
                const char* fault = nullptr;
                const double r = one_argument_value(function_id(s.function), stack[top - 1], fault);
                // Covers both kinds of fault: the ones with a key of their own, and the sentinel
                // for an argument outside the domain.
                if (fault || too_large(r)) return false;
                stack[top - 1] = r;
                break;
            }
            default: {
                // The right operand was pushed last and comes off first; the slot of the left one
                // receives the result. For 10-4, right is 4 and value is 10.
                const double right = stack[--top];
                const double value = stack[top - 1];
                double r = 0;
                switch (s.code) {
                    case step_code::add:
                        r = value + right;
                        break;
                    case step_code::subtract:
                        r = value - right;
                        break;
                    case step_code::multiply:
                        r = value * right;
                        break;
                    case step_code::divide:
                        if (right == 0) return false;
                        r = value / right;
                        break;
                    case step_code::power:
                        r = std::pow(value, right);
                        break;
                    case step_code::logical_and:
                        r = value != 0 && right != 0;
                        break;
                    case step_code::logical_or:
                        r = value != 0 || right != 0;
                        break;
                    default: {
                        // The same tolerance as in parse_comparison; the two must change together.
                        const double tolerance = 1e-10 * (std::fabs(value) + std::fabs(right));
                        bool holds = false;
                        switch (s.code) {
                            case step_code::less:
                                holds = value < right;
                                break;
                            case step_code::greater:
                                holds = value > right;
                                break;
                            case step_code::less_equal:
                                holds = value <= right;
                                break;
                            case step_code::greater_equal:
                                holds = value >= right;
                                break;
                            case step_code::equal:
                                holds = std::fabs(value - right) <= tolerance;
                                break;
                            default:
                                holds = tolerance < std::fabs(value - right);
                                break;
                        }
                        r = holds ? 1 : 0;
                        break;
                    }
                }
                // The arithmetic operators report a value too large.
                if (s.code <= step_code::power && too_large(r)) return false;
                // The test above relies on step_code listing the arithmetic steps first, with
                // power as the last of them. Comparisons and logical steps give 0 or 1 and need no
                // bound.
                stack[top - 1] = r;
                break;
            }
        }
    }
    // A NaN has passed the bounds above; refusing it here sends evaluate to the reading, which
    // reports calc_err_nan.
    if (top != 1 || !std::isfinite(stack[0])) return false;
    result = stack[0];
    return true;
}

void kel_calc::report(const kel_string* formula) {
    add_error("calc_err_no_compute");
    // The formula as typed, at most max_formula characters of it, and under
    // it a marker line: the character at the error position replaced by
    // "?", every later one by a blank.
    kel_owned<kel_string> shown = kel_make<kel_string>();
    kel_owned<kel_string> marker = kel_make<kel_string>();
    if (shown && marker && formula && formula->length() > 0) {
        const std::uint32_t cut = formula->length() > max_formula ? std::uint32_t(max_formula) : formula->length();
        if (shown->assign_substring(formula, 1, cut)) {
            // error_position counts from 0 and assign_substring from 1, so the first at characters
            // are those before the fault. For 1/0+5 with position 4 the marker is 1/0+?; for 2*
            // with position 2 the question mark stands one place behind the text.
            const std::uint32_t at = error_position < cut ? std::uint32_t(error_position) : cut;
            if (at == 0 ? marker->set_length(0) : marker->assign_substring(shown.get(), 1, at)) {
                marker->append_code_unit('?', kel_charset_win);
                for (std::uint32_t i = at + 1; i < cut; ++i) marker->append_code_unit(' ', kel_charset_win);
            }
            // Comes after the marker was copied from shown, so the dots appear in the formula line
            // alone.
            if (cut < formula->length()) shown->append_text("...", kel_charset_win);
        }
    }
    add_detail("calc_position", shown.get(), marker.get());
    // Lists the variables with their present values, NB_E and NB_PI included unless they were
    // cleared. The keys print as C strings because they were stored with their NUL.
    for (kel_hash_entry* e = variables_->first_entry(); e; e = variables_->next_entry(e))
        add_detail_line("calc_state", reinterpret_cast<const char*>(e->key), *static_cast<const double*>(e->value));
}
