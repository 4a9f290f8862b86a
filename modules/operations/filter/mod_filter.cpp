/*
 * Runs the filter module's control side: it fits the ports to the kind of input, sends a compute
 * to one of three filter routines, saves and loads the parameters, and builds the output map
 * object by object. filter_num_ and work_on_matrix_ choose the routine, and together with
 * output_map_ and the first parent they settle the output type. Port types follow the first
 * candidate parent while the module has no link; after that the setters refuse changes that would
 * break existing links. The routines call start_output_map once, then keep_clone per kept object,
 * and compute clears whatever a failed run leaves.
 */
#include "modules/operations/filter/mod_filter.h"

#include <string>
#include <utility>

#include "base/containers/typed_array.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vect_object.h"
#include "modules/operations/formula_support.h"

namespace {

// Indexed by the value of tq_filter_operator, so the order must follow the enum: index 7 is
// inside, "[]". A symbol left out would still compile and leave a null pointer at the end.
constexpr std::array<const char*, tq_filter_operator_count> operator_symbols = {
    " ", "=", "#", "<", "<=", ">", ">=", "[]", "][", "(", ")",
};

constexpr std::array<dg_data_type, 5> filter_input_types = {
    dg_data_type::numeric,     dg_data_type::text,           dg_data_type::map,
    dg_data_type::qualitative, dg_data_type::numeric_matrix,
};

std::string utf8_of(const kel_string* text) { return text ? text->to_utf8() : std::string(); }

// The condition keys "<stem><n><tail>" of condition n (1 .. 4).
std::string condition_key(const char* stem, std::size_t n, const char* tail = "") {
    // condition_key("val", 3, "_sup") gives "val3_sup". n counts from 1, while conditions_ is
    // indexed from 0, hence the n - 1 in the callers.
    return std::string(stem) + std::to_string(n) + tail;
}

// False when the text cannot be allocated or converted, or when the tree refuses it; the chained
// tests keep a null text from being used.
bool put_text(kel_data_tree* root, const char* key, const std::string& utf8) {
    kel_owned<kel_string> text = kel_make<kel_string>();
    return text && text->set_utf8(utf8.c_str()) && root->set_child_string(key, text.get());
}

}  // namespace

const char* tq_filter_operator_symbol(tq_filter_operator op) {
    const auto index = static_cast<std::size_t>(op);
    return index < operator_symbols.size() ? operator_symbols[index] : " ";
}

// The match is exact: " " gives none, the operator, whereas an empty text gives no value at all.
// Callers that want "no condition" for both must supply that default, as load_parameters does.
std::optional<tq_filter_operator> tq_filter_operator_of(std::string_view symbol) {
    for (std::size_t i = 0; i < operator_symbols.size(); ++i)
        if (symbol == operator_symbols[i]) return static_cast<tq_filter_operator>(i);
    return std::nullopt;
}

tq_mod_filter::tq_mod_filter(dg_mod_group* group) : tq_mod_gen(group) {
    set_codes(dg_family::processing, dg_module_type::filter);
    // Marks every result slot as owned by this module, since the filter builds its own results
    // instead of passing on those of its inputs.
    map_owned = true;
    values_owned = true;
    matrix_owned = true;
    classes_owned = true;
    texts_owned = true;
    unavailable_owned = true;
    show_entities_in_sheet();
    // A constructor cannot return a failure, so a name that cannot be set is reported through
    // valid.
    if (!set_name(kel_message_text("mod_filter_key"))) valid = false;
}

tq_mod_filter::~tq_mod_filter() = default;

void tq_mod_filter::declare_ports() {
    tq_mod_gen::declare_ports();
    set_output_type(dg_data_type::map);
    // Each type has a minimum of 0 because the inputs are all of one type, not known yet; the
    // total below is what demands at least one input.
    for (const dg_data_type type : filter_input_types) set_port_counts(type, 0, dg_unlimited);
    set_input_totals(1, dg_max_parents);
}

// Leaves one type open and closes the other four: after a text parent, text takes 0 to unlimited
// inputs and numeric, map, qualitative and matrix take 0.
void tq_mod_filter::keep_input_type(dg_data_type type) {
    for (const dg_data_type t : filter_input_types) set_port_counts(t, 0, t == type ? dg_unlimited : 0);
}

// Swaps only the two numeric types against each other; text, map and qualitative ports keep their
// counts, unlike with keep_input_type.
void tq_mod_filter::set_numeric_ports(bool matrix) {
    set_port_counts(dg_data_type::numeric, 0, matrix ? 0 : dg_unlimited);
    set_port_counts(dg_data_type::numeric_matrix, 0, matrix ? dg_unlimited : 0);
}

void tq_mod_filter::set_types_for(dg_data_type first_input) {
    switch (first_input) {
        case dg_data_type::numeric:
            filter_num_ = true;
            work_on_matrix_ = false;
            keep_input_type(first_input);
            if (!output_map_) set_output_type(dg_data_type::numeric);
            break;
        case dg_data_type::numeric_matrix:
            filter_num_ = true;
            work_on_matrix_ = true;
            // Pairs of entities have no map form here, so matrix input forces the data output
            // whatever was chosen before.
            output_map_ = false;
            keep_input_type(first_input);
            set_output_type(dg_data_type::numeric_matrix);
            break;
        case dg_data_type::qualitative:
        case dg_data_type::text:
            filter_num_ = false;
            work_on_matrix_ = false;
            keep_input_type(first_input);
            if (!output_map_) set_output_type(first_input);
            break;
        case dg_data_type::map:
            filter_num_ = false;
            work_on_matrix_ = false;
            keep_input_type(first_input);
            // With map input the map and the data output have the same type, so output_map_ need
            // not be looked at.
            set_output_type(dg_data_type::map);
            break;
        // Other types change nothing, and the link rules then judge the candidate against the
        // ports as they are.
        default:
            break;
    }
}

bool tq_mod_filter::accepts_parent(dg_mod_gen* candidate) {
    // Must come before the base check, which has to see the ports already fitted to this
    // candidate. The settings stay changed even if the base refuses it; while the module is still
    // isolated, a later candidate of a supported type sets them anew.
    if (candidate && is_isolated()) set_types_for(candidate->output_type());
    return tq_mod_gen::accepts_parent(candidate);
}

void tq_mod_filter::set_filter(bool numeric, bool on_matrix) {
    if (!is_isolated()) return;
    filter_num_ = numeric;
    // Matrix mode exists only within the numeric filter, so on_matrix is ignored for the text
    // filter.
    work_on_matrix_ = numeric && on_matrix;
    if (work_on_matrix_) output_map_ = false;
    if (numeric) set_numeric_ports(work_on_matrix_);
    // Called with the current flag only to work out the output type again after filter_num_
    // changed.
    set_output_map(output_map_);
}

void tq_mod_filter::set_output_map(bool on) {
    // A child was linked for the present output type, so the flag and the type are frozen while
    // one exists.
    if (!has_no_children()) return;
    output_map_ = on;
    if (on) {
        set_output_type(dg_data_type::map);
        return;
    }
    // Moves the module's parent cursor to the first parent, which the next line reads. Without a
    // parent the input type is none, and the output becomes numeric for the numeric filter and
    // text for the text filter.
    first_parent();
    const tq_mod_gen* first = parent_module_at_cursor();
    const dg_data_type in = first ? first->output_type() : dg_data_type::none;
    if (filter_num_) {
        set_output_type(in == dg_data_type::numeric_matrix ? dg_data_type::numeric_matrix : dg_data_type::numeric);
        return;
    }
    if (in == dg_data_type::map || in == dg_data_type::qualitative)
        set_output_type(in);
    else
        set_output_type(dg_data_type::text);
}

tq_filter_mode tq_mod_filter::mode() const {
    if (!filter_num_) return tq_filter_mode::conditions;
    return work_on_matrix_ ? tq_filter_mode::formula_matrix : tq_filter_mode::formula_data;
}

void tq_mod_filter::set_formula(std::string_view text) { formula_ = tq_formula_normalised(text); }

void tq_mod_filter::set_condition(std::size_t index, tq_filter_condition condition) {
    if (index < conditions_.size()) conditions_[index] = std::move(condition);
}

void tq_mod_filter::pad_thresholds() {
    // With one stored threshold and three parents, two "1" texts are added. Surplus texts from
    // removed inputs stay.
    const std::uint32_t inputs = parent_count();
    while (thresholds_.size() < inputs) thresholds_.emplace_back("1");
}

// Leaves key_indexes_ and input_type_ alone, so they can still be read after the results are gone.
void tq_mod_filter::clear_results() { tq_mod_gen::clear_results(); }

bool tq_mod_filter::compute() {
    clear_results();
    bool done = false;
    if (filter_num_ && work_on_matrix_)
        done = compute_formula_matrix();
    else if (filter_num_)
        done = compute_formula_data();
    else
        done = compute_conditions();
    // A routine may stop halfway, on an error or a stop request, with part of its results built;
    // none of them may remain.
    if (!done) clear_results();
    return done;
}

// ---- parameters

kel_data_tree* tq_mod_filter::save_parameters() {
    // The owner frees the whole tree on each failing path; only the final release hands it to the
    // caller.
    kel_owned<kel_data_tree> root(tq_mod_gen::save_parameters());
    if (!root) return nullptr;
    bool ok = root->set_child_boolean("filter_num", filter_num_ ? 1 : 0) &&
              root->set_child_integer("input_type", dg_code(input_type_)) &&
              put_text(root.get(), "formula", formula_ ? *formula_ : std::string());
    kel_data_tree* list = ok ? root->child_for("thresholds") : nullptr;
    ok = list && list->set_list_type(kel_dt_string_list);
    for (std::size_t i = 0; ok && i < thresholds_.size(); ++i) {
        kel_owned<kel_data_tree> child = kel_make<kel_data_tree>();
        kel_owned<kel_string> text = kel_make<kel_string>();
        ok = child && text && text->set_utf8(thresholds_[i].c_str()) && child->set_string(text.get()) &&
             list->add_child(child.get());
        // The list owns the child once it is added, so the local owner must let go or it would be
        // freed twice. If adding fails, the local owner still frees it.
        if (ok) (void)child.release();
    }
    ok = ok && root->set_child_boolean("output_map", output_map_ ? 1 : 0) &&
         root->set_child_boolean("work_on_matrix", work_on_matrix_ ? 1 : 0) &&
         root->set_child_boolean("filter_data", compared_ == tq_filter_compared::data ? 1 : 0) &&
         root->set_child_boolean("filter_name", compared_ == tq_filter_compared::name ? 1 : 0) &&
         root->set_child_boolean("filter_id", compared_ == tq_filter_compared::identifier ? 1 : 0) &&
         root->set_child_boolean("operation_and", join_ == tq_filter_join::all ? 1 : 0);
    // Four separate loops keep the saved order of tq_filter_keys: all "data" keys, then "oper",
    // "val" and "val_sup". Merging them would interleave the keys.
    for (std::size_t n = 1; ok && n <= tq_filter_condition_count; ++n)
        ok = root->set_child_integer(condition_key("data", n, "_idx").c_str(), conditions_[n - 1].input);
    for (std::size_t n = 1; ok && n <= tq_filter_condition_count; ++n)
        ok = put_text(root.get(), condition_key("oper", n).c_str(), tq_filter_operator_symbol(conditions_[n - 1].op));
    for (std::size_t n = 1; ok && n <= tq_filter_condition_count; ++n)
        ok = put_text(root.get(), condition_key("val", n).c_str(), conditions_[n - 1].value);
    for (std::size_t n = 1; ok && n <= tq_filter_condition_count; ++n)
        ok = put_text(root.get(), condition_key("val", n, "_sup").c_str(), conditions_[n - 1].upper);
    return ok ? root.release() : nullptr;
}

bool tq_mod_filter::load_parameters(kel_data_tree* tree) {
    if (!tree) return false;
    // A failure of the base is only reported at the end; the filter's own keys are read all the
    // same. A key that is missing or of another type leaves its field as it was, except the
    // thresholds, which are emptied first. "filter_num" must be read before the output, because
    // set_output_map picks the data type from it.
    const bool base = tq_mod_gen::load_parameters(tree);
    auto boolean = [tree](const char* key, bool& field) {
        if (kel_data_tree* c = kel_dt_typed_child(tree, key, kel_dt_boolean)) field = c->get_boolean() != 0;
    };
    auto text = [tree](const std::string& key, std::string& field) {
        if (kel_data_tree* c = kel_dt_typed_child(tree, key.c_str(), kel_dt_string)) field = utf8_of(c->get_string());
    };
    // 1. The filter, the formula and the thresholds.
    boolean("filter_num", filter_num_);
    if (kel_data_tree* c = kel_dt_typed_child(tree, "formula", kel_dt_string)) set_formula(utf8_of(c->get_string()));
    thresholds_.clear();
    if (kel_data_tree* list = kel_dt_typed_child(tree, "thresholds", kel_dt_string_list))
        for (std::uint32_t i = 1; i <= list->child_count(); ++i)
            if (kel_data_tree* item = list->child_at(i); item && item->is_type(kel_dt_string))
                thresholds_.push_back(utf8_of(item->get_string()));
    // 2. Matrix mode and the numeric input it takes.
    if (kel_data_tree* c = kel_dt_typed_child(tree, "work_on_matrix", kel_dt_boolean)) {
        work_on_matrix_ = c->get_boolean() != 0;
        set_numeric_ports(work_on_matrix_);
    }
    // 3. The output, only while nothing reads it.
    if (kel_data_tree* c = kel_dt_typed_child(tree, "output_map", kel_dt_boolean); c && has_no_children())
        set_output_map(c->get_boolean() != 0);
    // 4. The conditions.
    bool filter_data = compared_ == tq_filter_compared::data;
    // The three flags start from the current choice, so a tree may lack some of them. If names are
    // compared and the tree holds only "filter_data" set, both flags are true and step 5 settles
    // on data; with none set it also takes data.
    bool filter_name = compared_ == tq_filter_compared::name;
    bool filter_id = compared_ == tq_filter_compared::identifier;
    boolean("filter_data", filter_data);
    boolean("filter_name", filter_name);
    boolean("filter_id", filter_id);
    bool all = join_ == tq_filter_join::all;
    boolean("operation_and", all);
    join_ = all ? tq_filter_join::all : tq_filter_join::any;
    for (std::size_t n = 1; n <= tq_filter_condition_count; ++n) {
        tq_filter_condition& condition = conditions_[n - 1];
        if (kel_data_tree* c = kel_dt_typed_child(tree, condition_key("data", n, "_idx").c_str(), kel_dt_integer))
            condition.input = static_cast<std::uint16_t>(c->get_integer());
        if (kel_data_tree* c = kel_dt_typed_child(tree, condition_key("oper", n).c_str(), kel_dt_string)) {
            // 6. An operator outside the table is no condition.
            kel_string* symbol = c->get_string();
            // A null text is looked up as "", which matches no symbol and so ends as none.
            const char* win = symbol ? symbol->get_text(kel_charset_win) : nullptr;
            condition.op = tq_filter_operator_of(win ? win : "").value_or(tq_filter_operator::none);
        }
        text(condition_key("val", n), condition.value);
        text(condition_key("val", n, "_sup"), condition.upper);
    }
    // 5. One compared text: data first, then name, then identifier.
    if (filter_data || (!filter_name && !filter_id))
        compared_ = tq_filter_compared::data;
    else if (filter_name)
        compared_ = tq_filter_compared::name;
    else
        compared_ = tq_filter_compared::identifier;
    // 7. "input_type" is the last compute's, not read.
    return base;
}

bool tq_mod_filter::start_output_map(const kel_vect_list* like) {
    // Overwrites the slot without freeing what it held, so the results must have been cleared
    // first, as compute does. If copying the side tables fails below, the new map stays in the
    // slot for compute to clear.
    out_map() = kel_create<kel_vect_list>();
    if (!out_map()) return false;
    if (!like) return true;
    out_map()->set_projection_key(like->projection_key);
    out_map()->header_flag = like->header_flag;
    return out_map()->parameters->assign(*like->parameters) && out_map()->info_codes->assign(*like->info_codes) &&
           out_map()->info_texts->assign(*like->info_texts);
}

// Needs a map from start_output_map. A null object fails just like a clone that cannot be made.
bool tq_mod_filter::keep_clone(const kel_vect_object* object) {
    kel_vect_object* copy = object ? object->clone() : nullptr;
    if (!copy) return false;
    const kel_gdata* data = object->get_data();
    // The data values are attached to the clone separately, and only when the object carries some.
    if (data && data->get_count() > 0) copy->set_data(data->values);
    return out_map()->append_or_discard(copy);
}

bool tq_mod_filter::report_progress(double percent) {
    // The progress is recorded even when a stop is pending; a caller that gets false should end
    // its loop and fail, so that compute discards the partial results.
    progress = percent;
    return !is_stop_requested();
}
