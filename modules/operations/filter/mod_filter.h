// The filter module (family 103, type 514, "Filter"): keeps the entities of
// its inputs that meet a selection and passes on the filtered map, or the
// data of the kept entities.
//
// Two filters, chosen by the type of the first parent linked while the
// module has no link at all (every later parent must be of that type):
//
// - the text filter (numeric data aside: text data 5, qualitative data 10,
//   vector maps 7): up to four conditions, each comparing the text of one
//   input (its texts, the names of its classes, or the names or the
//   identifiers of its map objects) with a value, joined by "and" or "or".
//   Texts and values are compared normalised: lower case, accents
//   stripped, blanks around them removed, then code unit by code unit (so
//   "10" orders before "9"). Each compute indexes every input once by its
//   normalised texts (tq_filter_key_index); a condition walks the distinct
//   keys of its input and gives the set of identifiers it selects; the
//   objects of the last input's map whose identifier is selected are kept.
// - the numeric filter (a formula, numeric data 2, or numeric matrices 11
//   with work_on_matrix): an entity, or a pair of entities, is kept when
//   the formula gives a value other than 0. Input n is the letter 64 + n
//   (A, B, ...) with its statistics and its rank threshold (see
//   modules/operations/input_variables.h). In matrix mode each pair held
//   by some input is evaluated once, every input's letter and "_inv"
//   taking that pair's values (0 where an input lacks it); the value kept
//   is that of the last input holding the pair. The pairs an input holds
//   are found from its matrix's entries (the pair walk of
//   engine/module/matrix_pairs.h): the work and the memory go with the
//   entries of the inputs, not with the square of the entities.
//
// Results (owned): a new map holding clones of the kept objects (with the
// data values they carry) and its entity list; unless the output is the map
// itself, the kept entities' data of the first input: texts (text data),
// classes renumbered 1, 2, ... by first appearance with their names
// (qualitative data), values (numeric data) with unavailable flags of 0;
// in matrix mode a numeric matrix of the kept pairs.
//
// Failures (the engine then clears the results and adds "err_in_module"):
// inputs that do not fit "err_mod_input_not_set" (after "err_not_same_proj"
// or "err_not_same_datainmap" for map inputs in another projection or with
// other included data; also when a table cannot be allocated); pairs that
// would ask more memory than the machine has (or than the limit set), or
// an allocation that fails on them, "err_pairs_no_memory" with the
// megabytes asked; no operator
// in the first condition "err_filter_no_oper"; no formula
// "err_mod_param_not_set"; a formula the calculator cannot read
// "err_calc_bad_formula" with its details; nothing kept "err_filter_empty".
// A stop request fails without message. A failed compute keeps nothing.
//
// Text inputs: objects beyond the input's texts or unavailable flags have
// no text and are never selected. Unavailable entities are never selected,
// not even by "#". In the formula filter an entity whose evaluation fails
// (division by zero, ...) is not kept, nor is a pair.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/module/app_module.h"

class kel_data_tree;
class kel_string;
class kel_vect_list;
class kel_vect_object;

// The operator of a condition, stored as its symbol ("di_filter_" and the
// symbol is the catalogue key of its name).
enum class tq_filter_operator : std::uint8_t {
    none,           // " ": no condition
    equal,          // "="
    different,      // "#"
    less,           // "<"
    less_equal,     // "<="
    greater,        // ">"
    greater_equal,  // ">="
    inside,         // "[]": value <= key <= upper bound
    outside,        // "][": key < value or key > upper bound
    starts_with,    // "("
    ends_with,      // ")"
};
inline constexpr std::size_t tq_filter_operator_count = 11;

// The stored symbol of the operator.
const char* tq_filter_operator_symbol(tq_filter_operator op);
// The operator of a stored symbol (exactly as stored); none when the text
// is no operator's symbol.
[[nodiscard]] std::optional<tq_filter_operator> tq_filter_operator_of(std::string_view symbol);

// Which filter the module runs.
enum class tq_filter_mode : std::uint8_t {
    conditions,      // text filter
    formula_data,    // numeric filter per entity
    formula_matrix,  // numeric filter per pair of entities
};

// What the text filter compares: exactly one at a time.
enum class tq_filter_compared : std::uint8_t {
    data,        // the texts of text data, the class names of qualitative data
    name,        // the names of the map objects
    identifier,  // the identifiers of the map objects
};

// What the module passes on.
enum class tq_filter_output : std::uint8_t {
    map,   // the filtered map (type 7)
    data,  // the kept entities' data, of the inputs' type
};

// How the conditions combine.
enum class tq_filter_join : std::uint8_t {
    all,  // "and": every active condition
    any,  // "or": at least one
};

// One condition of the text filter.
struct tq_filter_condition {
    // 1-based position, among the module's inputs, of the tested input; 0
    // or past the inputs tests the first.
    std::uint16_t input = 1;
    tq_filter_operator op = tq_filter_operator::none;
    // UTF-8 texts as the user wrote them; the compute normalises copies.
    std::string value;
    std::string upper;  // upper bound of the interval operators

    friend bool operator==(const tq_filter_condition&, const tq_filter_condition&) = default;
};
inline constexpr std::size_t tq_filter_condition_count = 4;

// A normalised text: lower case, accents stripped, blanks around it
// removed, as Unicode code units.
using tq_filter_key = std::u32string;
// The normalised form of a UTF-8 text, of a kel_string.
tq_filter_key tq_filter_normalise(std::string_view utf8);
tq_filter_key tq_filter_normalise(const kel_string* text);
// Whether key k is selected by the operator with value v and upper bound
// s (all normalised).
[[nodiscard]] bool tq_filter_key_selected(tq_filter_operator op, const tq_filter_key& k, const tq_filter_key& v,
                                          const tq_filter_key& s);

// One input's key index: each normalised key text with the objects of the
// input's map (borrowed) whose text it is.
using tq_filter_key_index = std::unordered_map<tq_filter_key, std::vector<const kel_vect_object*>>;
// A set of identifiers (the identifier texts as UTF-8).
using tq_filter_id_set = std::unordered_set<std::string>;

// The keys of the parameter tree, in the order they are saved.
inline constexpr std::array<const char*, 26> tq_filter_keys = {
    "filter_num",  "input_type", "formula",       "thresholds", "output_map", "work_on_matrix", "filter_data",
    "filter_name", "filter_id",  "operation_and", "data1_idx",  "data2_idx",  "data3_idx",      "data4_idx",
    "oper1",       "oper2",      "oper3",         "oper4",      "val1",       "val2",           "val3",
    "val4",        "val1_sup",   "val2_sup",      "val3_sup",   "val4_sup",
};

class tq_mod_filter : public tq_mod_gen {
public:
    explicit tq_mod_filter(dg_mod_group* group);
    ~tq_mod_filter() override;

    void declare_ports() override;
    // While the module has no link, the candidate's output type chooses
    // the filter, the accepted input type and the output type first; then
    // the usual link rules.
    bool accepts_parent(dg_mod_gen* candidate) override;
    bool compute() override;
    void clear_results() override;
    kel_data_tree* save_parameters() override;
    bool load_parameters(kel_data_tree* tree) override;
    const char* const* icon_picture() override;

    // ---- the filters, as compute runs them after clearing the results
    // True on success; on failure the messages are in the error record.
    bool compute_conditions();
    bool compute_formula_data();
    bool compute_formula_matrix();

    // The identifiers of the objects of input `input` (1-based) whose key
    // meets the operator with the value and the upper bound (normalised);
    // empty for no condition, or an input without key index. Reads the key
    // indexes of the last text-filter compute.
    [[nodiscard]] tq_filter_id_set select_by_condition(std::uint16_t input, tq_filter_operator op,
                                                       const tq_filter_key& value, const tq_filter_key& upper) const;
    // Appends a threshold text "1" for every input position that has none;
    // the list never shrinks.
    void pad_thresholds();

    // ---- parameters
    tq_filter_mode mode() const;
    bool filter_num() const { return filter_num_; }
    bool work_on_matrix() const { return work_on_matrix_; }
    // Sets the filter kind and matrix mode, only while the module has
    // neither parent nor child (the input and output types follow).
    void set_filter(bool numeric, bool on_matrix);

    tq_filter_output output() const { return output_map_ ? tq_filter_output::map : tq_filter_output::data; }
    bool output_map() const { return output_map_; }
    // Does nothing while the module has children. Otherwise stores the flag
    // and sets the output type: the map, or the data of the first input's
    // type.
    void set_output_map(bool on);

    // The formula with line feeds and carriage returns turned into blanks
    // and trimmed; none before one is set.
    const std::optional<std::string>& formula() const { return formula_; }
    void set_formula(std::string_view text);
    void clear_formula() { formula_.reset(); }
    // One threshold text per input position (the rank N of L_N).
    const std::vector<std::string>& thresholds() const { return thresholds_; }
    void set_thresholds(std::vector<std::string> texts) { thresholds_ = std::move(texts); }

    tq_filter_compared compared() const { return compared_; }
    void set_compared(tq_filter_compared what) { compared_ = what; }
    tq_filter_join join() const { return join_; }
    void set_join(tq_filter_join join) { join_ = join; }
    // Conditions 1 .. 4 at indexes 0 .. 3.
    const std::array<tq_filter_condition, tq_filter_condition_count>& conditions() const { return conditions_; }
    void set_condition(std::size_t index, tq_filter_condition condition);

    // The input type the last compute saw (numeric filter: numeric or
    // numeric matrix; text filter: text, map or qualitative; none before
    // any compute or when the text filter found no input).
    dg_data_type input_type() const { return input_type_; }
    // The key indexes of the last text-filter compute, one per input.
    const std::vector<tq_filter_key_index>& key_indexes() const { return key_indexes_; }
    // The most memory the formula filter per pair may ask for its pairs
    // (bytes; 0: the machine's memory).
    void set_memory_limit(std::uint64_t bytes) { memory_limit_ = bytes; }

private:
    void set_types_for(dg_data_type first_input);
    void set_numeric_ports(bool matrix);
    void keep_input_type(dg_data_type type);
    bool index_inputs(bool& input_error);
    // A new owned output map with the projection key and the side tables
    // of `like` (null: those of a new list). False when memory runs out.
    [[nodiscard]] bool start_output_map(const kel_vect_list* like);
    // Appends a clone of the object, with the data values it carries, to
    // the output map. False when memory runs out.
    [[nodiscard]] bool keep_clone(const kel_vect_object* object);
    // The output map slot (output_map() is the parameter).
    kel_vect_list*& out_map() { return tq_mod_gen::output_map; }
    // Sets the progress in percent; false when a stop is requested.
    [[nodiscard]] bool report_progress(double percent);

    // Parameters.
    bool filter_num_ = true;
    bool output_map_ = true;
    std::optional<std::string> formula_;
    bool work_on_matrix_ = false;
    tq_filter_compared compared_ = tq_filter_compared::data;
    tq_filter_join join_ = tq_filter_join::all;
    std::array<tq_filter_condition, tq_filter_condition_count> conditions_{};
    dg_data_type input_type_ = dg_data_type::none;
    std::vector<std::string> thresholds_;
    std::uint64_t memory_limit_ = 0;
    // Built by each text-filter compute.
    std::vector<tq_filter_key_index> key_indexes_;
};
