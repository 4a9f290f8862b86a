/*
 * Holds the state of the filter's settings panel apart from any window. Loading reads a settings
 * tree over defaults, derives the kind of input and applies named rules that enable or disable
 * controls; the window can then collect the names of the applied rules. Operator changes apply
 * further rules, validation lists the keys of what is wrong, and applying writes the state back
 * under the keys that loading reads. Rules overwrite each other's effect, so the order in which
 * they are applied matters.
 */
#include "modules/operations/filter/filter_panel_model.h"

#include <utility>

#include "base/containers/graph.h"
#include "base/system/object.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "modules/operations/input_order.h"

namespace {

constexpr const char* rule_hide_num = "para_hide_filter_num";
constexpr const char* rule_hide_text = "para_hide_filter_text";
constexpr const char* rule_hide_output = "para_hide_filter_output";

// The four key tables are indexed by row from 0, while the digits in the keys count from 1.
// Loading and applying share them, so a key changed here changes for both.
constexpr std::array<const char*, tq_filter_row_count> data_keys = {"data1_idx", "data2_idx", "data3_idx", "data4_idx"};
constexpr std::array<const char*, tq_filter_row_count> oper_keys = {"oper1", "oper2", "oper3", "oper4"};
constexpr std::array<const char*, tq_filter_row_count> value_keys = {"val1", "val2", "val3", "val4"};
constexpr std::array<const char*, tq_filter_row_count> upper_keys = {"val1_sup", "val2_sup", "val3_sup", "val4_sup"};

// When the child is absent or of another type, the value is left alone. Callers rely on this by
// setting the default first and ignoring the answer.
bool read_boolean(const kel_data_tree& tree, const char* key, bool& value) {
    const kel_data_tree* c = tree.find_child_typed(key, kel_dt_boolean);
    if (c) value = c->get_boolean() != 0;
    return c != nullptr;
}

bool read_integer(const kel_data_tree& tree, const char* key, std::int32_t& value) {
    const kel_data_tree* c = tree.find_child_typed(key, kel_dt_integer);
    if (c) value = c->get_integer();
    return c != nullptr;
}

std::string text_of(const kel_data_tree* node) {
    const kel_string* text = node ? node->string_value() : nullptr;
    return text ? text->to_utf8() : std::string();
}

bool read_text(const kel_data_tree& tree, const char* key, std::string& value) {
    const kel_data_tree* c = tree.find_child_typed(key, kel_dt_string);
    if (c) value = text_of(c);
    return c != nullptr;
}

// Code page 1252 when it holds the text, else Unicode.
kel_owned<kel_string> stored_text(const std::string& utf8) {
    // Converting back and comparing shows whether the code page lost anything. An accented e
    // survives and is stored in code page 1252; a Greek alpha does not, so the whole text is
    // stored as Unicode.
    kel_owned<kel_string> win = kel_make<kel_string>(utf8.c_str(), kel_charset_win);
    if (win && win->to_utf8() == utf8) return win;
    return kel_make<kel_string>(utf8.c_str(), kel_charset_unicode);
}

bool write_text(kel_data_tree& tree, const char* key, const std::string& value) {
    kel_owned<kel_string> text = stored_text(value);
    return text && tree.set_child_string(key, text.get());
}

// Rows count from 1 here: "show", 2 and true give "para_show_val2_sup". The rule table and the
// operator handler both build names this way, so they match.
std::string rule_name(const char* verb, std::size_t row, bool upper) {
    return std::string("para_") + verb + "_val" + std::to_string(row) + (upper ? "_sup" : "");
}

}  // namespace

std::string tq_filter_operator_key(tq_filter_operator op) {
    return std::string("di_filter_") + tq_filter_operator_symbol(op);
}

// A symbol that is not recognised becomes the operator none, which disables the row's value fields
// when the operator rules run.
tq_filter_operator tq_filter_operator_item(const std::string& symbol) {
    return tq_filter_operator_of(symbol).value_or(tq_filter_operator::none);
}

tq_filter_input_kind tq_filter_kind_of(std::int32_t input_type) {
    switch (static_cast<dg_data_type>(input_type)) {
        case dg_data_type::numeric:
            return tq_filter_input_kind::numeric;
        case dg_data_type::numeric_matrix:
            return tq_filter_input_kind::matrix;
        case dg_data_type::map:
            return tq_filter_input_kind::map;
        case dg_data_type::qualitative:
            return tq_filter_input_kind::qualitative;
        case dg_data_type::text:
            return tq_filter_input_kind::text;
        default:
            return tq_filter_input_kind::none;
    }
}

// ==================================================================== rules

const std::vector<tq_filter_rule>& tq_filter_panel_model::rules() {
    // The table is built on the first call and shared by all panels. Each rule holds a name, the
    // controls it enables and the controls it disables.
    static const std::vector<tq_filter_rule> table = [] {
        std::vector<tq_filter_rule> t;
        t.push_back({rule_hide_num, {}, {tq_filter_id_formula, tq_filter_id_entries_label, tq_filter_id_entries}});
        std::vector<std::int32_t> text_ids = {tq_filter_id_compared, tq_filter_id_operation};
        for (const auto* ids : {&tq_filter_input_ids, &tq_filter_operator_ids, &tq_filter_value_ids})
            text_ids.insert(text_ids.end(), ids->begin(), ids->end());
        text_ids.insert(text_ids.end(), tq_filter_upper_ids.begin(), tq_filter_upper_ids.end());
        t.push_back({rule_hide_text, {}, text_ids});
        // The names are interned by the window, so they live as long as
        // the program: kept here as static texts.
        static const std::array<std::array<std::string, 4>, tq_filter_row_count> names = [] {
            std::array<std::array<std::string, 4>, tq_filter_row_count> n;
            for (std::size_t r = 0; r < tq_filter_row_count; ++r)
                n[r] = {rule_name("show", r + 1, false), rule_name("hide", r + 1, false),
                        rule_name("show", r + 1, true), rule_name("hide", r + 1, true)};
            return n;
        }();
        for (std::size_t r = 0; r < tq_filter_row_count; ++r) {
            const std::int32_t value = tq_filter_value_ids[r], upper = tq_filter_upper_ids[r];
            // The plain show and hide rules act on both the value and the upper bound, while the
            // "_sup" ones act on the upper bound alone.
            t.push_back({names[r][0].c_str(), {value, upper}, {}});
            t.push_back({names[r][1].c_str(), {}, {value, upper}});
            t.push_back({names[r][2].c_str(), {upper}, {}});
            t.push_back({names[r][3].c_str(), {}, {upper}});
        }
        t.push_back({rule_hide_output, {}, {tq_filter_id_output}});
        t.push_back({"para_show_filter_output", {tq_filter_id_output}, {}});
        return t;
    }();
    return table;
}

void tq_filter_panel_model::apply_rule(const char* name) {
    for (const tq_filter_rule& rule : rules()) {
        // Names are compared as text and the first match is used. An unknown name changes nothing
        // and is not recorded as applied.
        if (std::string(rule.name) != name) continue;
        for (std::int32_t id : rule.enabled) enabled_[id] = true;
        for (std::int32_t id : rule.disabled) enabled_[id] = false;
        applied_.emplace_back(name);
        return;
    }
}

bool tq_filter_panel_model::enabled(std::int32_t id) const {
    const auto found = enabled_.find(id);
    // A control no rule has touched counts as enabled, which is why clearing the map is enough to
    // reset the panel.
    return found == enabled_.end() || found->second;
}

// Hands over the names gathered so far and leaves the list empty, so each applied rule is reported
// once.
std::vector<std::string> tq_filter_panel_model::take_applied() { return std::exchange(applied_, {}); }

// ==================================================================== entries

std::string tq_filter_panel_model::entry_label(std::size_t position, const std::string& name) {
    // Positions count from 1, and 64 + 1 is the character code of A. Position 2 with the name "x"
    // gives "B : x".
    std::string label(1, static_cast<char>(64 + position));
    label += " : ";
    label += name;
    return label;
}

std::vector<std::string> tq_filter_panel_model::labels() const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < entries.size(); ++i) out.push_back(entry_label(i + 1, entries[i].name));
    return out;
}

// Letters are worked out from positions when labels are asked for, so replacing the list is enough
// to give the entries new letters.
void tq_filter_panel_model::renumber_entries(std::vector<tq_filter_entry> order) { entries = std::move(order); }

// Brings the module's own inputs into the order of the entries. The formula computes number their
// inputs by that order, so this keeps a letter on the panel tied to the same input in the formula.
void tq_filter_panel_model::reorder_inputs(kel_graph& module) const {
    std::vector<const kel_graph*> order;
    order.reserve(entries.size());
    for (const tq_filter_entry& entry : entries) order.push_back(entry.module);
    tq_move_inputs_into_order(module, order);
}

// ==================================================================== load

void tq_filter_panel_model::load(const kel_data_tree& tree, std::vector<tq_filter_entry> inputs) {
    // Effects of an earlier load must go first, since rules only touch the controls they name.
    enabled_.clear();
    applied_.clear();
    data_output_item_enabled = values_item_enabled = true;
    entries = std::move(inputs);

    numeric_page = true;
    (void)read_boolean(tree, "filter_num", numeric_page);
    std::int32_t input_type = 0;
    (void)read_integer(tree, "input_type", input_type);
    // Without any entry the kind is none, whatever type the tree has stored.
    kind = entries.empty() ? tq_filter_input_kind::none : tq_filter_kind_of(input_type);
    output_map = true;
    (void)read_boolean(tree, "output_map", output_map);
    formula.clear();
    (void)read_text(tree, "formula", formula);

    for (std::size_t r = 0; r < tq_filter_row_count; ++r) {
        tq_filter_row& row = rows[r];
        std::int32_t position = 1;
        (void)read_integer(tree, data_keys[r], position);
        // The tree counts inputs from 1 and the row from 0, with -1 for no input. With two
        // entries, a stored 2 gives 1, while a stored 0 or 3 gives -1. A missing key counts as 1,
        // the first input if there is one.
        row.input = position >= 1 && static_cast<std::size_t>(position) <= entries.size() ? position - 1 : -1;
        std::string symbol = " ";
        (void)read_text(tree, oper_keys[r], symbol);
        row.oper = tq_filter_operator_item(symbol);
        row.value.clear();
        row.upper.clear();
        (void)read_text(tree, value_keys[r], row.value);
        (void)read_text(tree, upper_keys[r], row.upper);
    }
    bool data = true, name = false, id = false, conjunction = true;
    (void)read_boolean(tree, "filter_data", data);
    (void)read_boolean(tree, "filter_name", name);
    (void)read_boolean(tree, "filter_id", id);
    // Several of the stored flags may be set, so they are ranked: data, then name, then
    // identifier. If none is set, data is used.
    compared =
        data ? tq_filter_compared::data
             : (name ? tq_filter_compared::name : (id ? tq_filter_compared::identifier : tq_filter_compared::data));
    (void)read_boolean(tree, "operation_and", conjunction);
    operation_and = conjunction;

    thresholds.clear();
    if (const kel_data_tree* list = tree.find_child_typed("thresholds", kel_dt_string_list))
        for (std::uint32_t i = 1; i <= list->child_count(); ++i) thresholds.push_back(text_of(list->child_at(i)));
    // With no stored thresholds, each input gets its letter followed by "_1": two inputs give
    // "A_1" and "B_1".
    if (thresholds.empty())
        for (std::size_t i = 1; i <= entries.size(); ++i) thresholds.push_back(std::string(1, char(64 + i)) + "_1");

    // The rules of the kind.
    if (kind == tq_filter_input_kind::matrix) apply_rule(rule_hide_output);
    if (kind == tq_filter_input_kind::numeric || kind == tq_filter_input_kind::matrix) apply_rule(rule_hide_text);
    const bool text_kind = kind == tq_filter_input_kind::map || kind == tq_filter_input_kind::qualitative ||
                           kind == tq_filter_input_kind::text;
    if (text_kind) apply_rule(rule_hide_num);
    // A map input cannot be compared by its data, so that choice is disabled and a stored "data"
    // becomes the identifier. For qualitative and text inputs it is the reverse: data is forced,
    // whatever was stored.
    if (kind == tq_filter_input_kind::map) {
        data_output_item_enabled = false;
        values_item_enabled = false;
        if (compared == tq_filter_compared::data) compared = tq_filter_compared::identifier;
    } else if (text_kind) {
        compared = tq_filter_compared::data;
    }
    // Numeric and matrix inputs are left out because the rule hiding the text page has disabled
    // the row fields, and a show rule would enable them again.
    if (text_kind || kind == tq_filter_input_kind::none)
        for (std::size_t r = 1; r <= tq_filter_row_count; ++r) on_operator_changed(r);
}

void tq_filter_panel_model::on_operator_changed(std::size_t row) {
    if (row < 1 || row > tq_filter_row_count) return;
    const tq_filter_operator oper = rows[row - 1].oper;
    // This rule must come before the interval rule. Showing a row also enables its upper bound,
    // and the second rule then disables it again unless the operator is inside or outside. In the
    // other order, a plain comparison would keep its upper bound enabled.
    apply_rule(rule_name(oper == tq_filter_operator::none ? "hide" : "show", row, false).c_str());
    const bool interval = oper == tq_filter_operator::inside || oper == tq_filter_operator::outside;
    apply_rule(rule_name(interval ? "show" : "hide", row, true).c_str());
}

// ==================================================================== checks

std::vector<const char*> tq_filter_panel_model::validate(bool has_outputs, dg_data_type output_type) const {
    // Checks do not stop at the first failure, and the same key can appear several times, for
    // example once per field containing a quote. An empty list means that nothing was found wrong.
    std::vector<const char*> failed;
    if (!numeric_page) {
        for (std::string tq_filter_row::*field : {&tq_filter_row::value, &tq_filter_row::upper})
            for (const tq_filter_row& row : rows)
                if ((row.*field).find('"') != std::string::npos) failed.push_back("quote_in_value");
        if (kind == tq_filter_input_kind::numeric || kind == tq_filter_input_kind::matrix)
            failed.push_back("err_filter_text_dad");
        // A module that already has outputs cannot switch to another type of result. Here a map
        // output needs the map type, and otherwise the present type must be text or qualitative;
        // the numeric page accepts numeric or matrix instead.
        if (has_outputs && (output_map ? output_type != dg_data_type::map
                                       : output_type != dg_data_type::text && output_type != dg_data_type::qualitative))
            failed.push_back("output_not_leaf");
    } else {
        if (kind == tq_filter_input_kind::map || kind == tq_filter_input_kind::qualitative ||
            kind == tq_filter_input_kind::text)
            failed.push_back("err_filter_num_dad");
        if (has_outputs &&
            (output_map ? output_type != dg_data_type::map
                        : output_type != dg_data_type::numeric && output_type != dg_data_type::numeric_matrix))
            failed.push_back("output_not_leaf");
    }
    return failed;
}

// ==================================================================== apply

bool tq_filter_panel_model::apply(kel_data_tree& tree, std::span<const std::string> grid_thresholds) const {
    // Each write depends on the ones before it, so the first failure stops the rest and gives
    // false. What was written until then stays in the tree.
    bool ok = tree.set_child_boolean("filter_num", numeric_page) && tree.set_child_boolean("output_map", output_map) &&
              write_text(tree, "formula", formula);
    kel_data_tree* list = ok ? tree.child_for("thresholds") : nullptr;
    ok = list && list->set_list_type(kel_dt_string_list);
    // The thresholds come from the caller's grid, not from the list filled by loading, so the
    // model's own list may differ from what is stored.
    for (std::size_t i = 0; ok && i < grid_thresholds.size(); ++i) {
        kel_owned<kel_data_tree> child(kel_create<kel_data_tree>());
        kel_owned<kel_string> text = stored_text(grid_thresholds[i]);
        ok = child && text && child->set_string(text.get()) && list->add_child(child.get());
        // The list owns the child only once it has been added. Releasing it earlier would leak it
        // on failure, and not releasing it would delete it twice.
        if (ok) (void)child.release();
    }
    // At most one of these three flags is written as true, so the ranking used when loading gives
    // back the same choice.
    ok = ok && tree.set_child_boolean("filter_data", compared == tq_filter_compared::data) &&
         tree.set_child_boolean("filter_name", compared == tq_filter_compared::name) &&
         tree.set_child_boolean("filter_id", compared == tq_filter_compared::identifier) &&
         tree.set_child_boolean("operation_and", operation_and);
    for (std::size_t r = 0; ok && r < tq_filter_row_count; ++r) {
        const tq_filter_row& row = rows[r];
        // Turns the row's index back into a position from 1. No input, -1, is written as 0, which
        // loading reads as no input again.
        ok = tree.set_child_integer(data_keys[r], row.input + 1) &&
             tree.set_child_text(oper_keys[r], tq_filter_operator_symbol(row.oper), kel_charset_win);
    }
    for (std::size_t r = 0; ok && r < tq_filter_row_count; ++r) ok = write_text(tree, value_keys[r], rows[r].value);
    for (std::size_t r = 0; ok && r < tq_filter_row_count; ++r) ok = write_text(tree, upper_keys[r], rows[r].upper);
    return ok;
}
