// The filter panel's model without windows, over the parameter trees of a
// real filter module: the enable rules by input kind and by operator (the
// interval operators enable both fields), the stored operator and input
// positions as loaded, the threshold "1" of every input when the module has
// none, the checks and their messages, apply written back into the module
// without a spurious change, and the inputs moved into the order of the
// entries, whatever the permutation, so that the saved parent positions
// then differ from the working tree's.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "modules/operations/filter/filter_panel_model.h"
#include "modules/operations/filter/mod_filter.h"
#include "tests/modules/operations/test_parents.h"

namespace filter_panel_model_test {

namespace {

struct filter_setup {
    owned_group g;
    tq_mod_filter* filter = make_in<tq_mod_filter>(g.get());

    // The module's parameters with the keys changed.
    kel_owned<kel_data_tree> tree(std::int32_t input_type = 0) const {
        kel_owned<kel_data_tree> t(filter->save_parameters());
        EXPECT_TRUE(t && t->set_child_integer("input_type", input_type));
        return t;
    }
};

std::vector<tq_filter_entry> entries(std::size_t n) {
    std::vector<tq_filter_entry> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back({"input " + std::to_string(i + 1), nullptr});
    return out;
}

void set_text(kel_data_tree& tree, const char* key, const char* utf8) {
    kel_string text(utf8);
    ASSERT_TRUE(tree.set_child_string(key, &text));
}

std::string text_at(const kel_data_tree& tree, const char* key) {
    const kel_data_tree* c = tree.find_child_typed(key, kel_dt_string);
    return c && c->string_value() ? c->string_value()->to_utf8() : "<none>";
}

std::vector<std::string> list_texts(const kel_data_tree& tree, const char* key) {
    std::vector<std::string> out;
    const kel_data_tree* list = tree.find_child_typed(key, kel_dt_string_list);
    for (std::uint32_t i = 1; list && i <= list->child_count(); ++i)
        out.push_back(list->child_at(i)->string_value() ? list->child_at(i)->string_value()->to_utf8() : "<none>");
    return out;
}

std::vector<std::string> keys(const std::vector<const char*>& found) { return {found.begin(), found.end()}; }

}  // namespace

// The rules of each input kind: which page and which radio items stay
// usable, and the compared text the kind forces.
TEST(FilterPanelModel, TheInputKindDisablesThePageThatCannotWork) {
    struct row {
        std::int32_t input_type;
        std::size_t inputs;
        bool formula, conditions, output, data_item, values_item;
        tq_filter_compared compared;  // loaded from "filter_name" true
    };
    const row table[] = {
        {2, 1, true, false, true, true, true, tq_filter_compared::name},
        {11, 1, true, false, false, true, true, tq_filter_compared::name},
        {7, 2, false, true, true, false, false, tq_filter_compared::name},
        {10, 1, false, true, true, true, true, tq_filter_compared::data},
        {5, 1, false, true, true, true, true, tq_filter_compared::data},
        // Never computed, or no inputs: nothing disabled.
        {0, 1, true, true, true, true, true, tq_filter_compared::name},
        {7, 0, true, true, true, true, true, tq_filter_compared::name},
    };
    filter_setup s;
    for (const row& r : table) {
        SCOPED_TRACE("input type " + std::to_string(r.input_type) + ", inputs " + std::to_string(r.inputs));
        kel_owned<kel_data_tree> t = s.tree(r.input_type);
        ASSERT_TRUE(t->set_child_boolean("filter_data", 0) && t->set_child_boolean("filter_name", 1));
        set_text(*t, "oper1", "[]");
        tq_filter_panel_model m;
        m.load(*t, entries(r.inputs));
        for (std::int32_t id : {tq_filter_id_formula, tq_filter_id_entries, tq_filter_id_entries_label})
            EXPECT_EQ(m.enabled(id), r.formula) << id;
        for (std::int32_t id :
             {std::int32_t(tq_filter_id_compared), std::int32_t(tq_filter_id_operation), tq_filter_input_ids[3],
              tq_filter_operator_ids[2], tq_filter_value_ids[0], tq_filter_upper_ids[0]})
            EXPECT_EQ(m.enabled(id), r.conditions) << id;
        EXPECT_EQ(m.enabled(tq_filter_id_output), r.output);
        EXPECT_EQ(m.data_output_item_enabled, r.data_item);
        EXPECT_EQ(m.values_item_enabled, r.values_item);
        EXPECT_EQ(m.compared, r.compared);
        if (r.conditions) {
            // Row 1's interval enables both fields, rows without operator
            // neither.
            EXPECT_TRUE(m.enabled(tq_filter_value_ids[0]) && m.enabled(tq_filter_upper_ids[0]));
            EXPECT_FALSE(m.enabled(tq_filter_value_ids[1]) || m.enabled(tq_filter_upper_ids[1]));
        }
    }
    // Map inputs with "values" loaded: "identifiers" is selected instead.
    kel_owned<kel_data_tree> t = s.tree(7);
    tq_filter_panel_model m;
    m.load(*t, entries(1));
    EXPECT_EQ(m.compared, tq_filter_compared::identifier);
    // A reload on other inputs starts with every control enabled again.
    m.load(*s.tree(2), entries(1));
    m.load(*s.tree(5), entries(1));
    EXPECT_TRUE(m.enabled(tq_filter_id_compared));
    EXPECT_FALSE(m.enabled(tq_filter_id_formula));
}

// Each operator of each row: no operator disables the value and the upper
// bound, the two interval operators enable both, any other the value only;
// the rules applied are the named rules the window applies too.
TEST(FilterPanelModel, TheOperatorOfARowEnablesItsFields) {
    filter_setup s;
    tq_filter_panel_model m;
    m.load(*s.tree(5), entries(1));
    (void)m.take_applied();
    for (std::size_t row = 1; row <= tq_filter_row_count; ++row) {
        for (std::size_t i = 0; i < tq_filter_operator_count; ++i) {
            const auto op = static_cast<tq_filter_operator>(i);
            SCOPED_TRACE("row " + std::to_string(row) + " " + tq_filter_operator_symbol(op));
            m.rows[row - 1].oper = op;
            m.on_operator_changed(row);
            const bool interval = op == tq_filter_operator::inside || op == tq_filter_operator::outside;
            EXPECT_EQ(m.enabled(tq_filter_value_ids[row - 1]), op != tq_filter_operator::none);
            EXPECT_EQ(m.enabled(tq_filter_upper_ids[row - 1]), interval);
            const std::string n = std::to_string(row);
            EXPECT_EQ(m.take_applied(),
                      (std::vector<std::string>{
                          std::string(op == tq_filter_operator::none ? "para_hide_val" : "para_show_val") + n,
                          std::string(interval ? "para_show_val" : "para_hide_val") + n + "_sup"}));
        }
    }
    // The other rows keep their state.
    m.rows[0].oper = tq_filter_operator::inside;
    m.on_operator_changed(1);
    m.rows[1].oper = tq_filter_operator::none;
    m.on_operator_changed(2);
    EXPECT_TRUE(m.enabled(tq_filter_upper_ids[0]));
    // The rule table names each id of the four rows, and no rule exists
    // for the names and identifiers choices of text inputs.
    for (const tq_filter_rule& rule : tq_filter_panel_model::rules())
        EXPECT_NE(std::string(rule.name), "para_hide_filter_idname");
}

// What load shows of the stored keys: operators by their symbols (an
// unknown one as no condition), input positions beyond the inputs without
// selection (written back as 0), the values as typed, and "A_1", "B_1" ...
// when the module holds no threshold, which apply writes as "1" each.
TEST(FilterPanelModel, LoadShowsTheStoredConditionsAndThresholdOne) {
    filter_setup s;
    kel_owned<kel_data_tree> t = s.tree();
    ASSERT_TRUE(t->set_child_integer("data1_idx", 2) && t->set_child_integer("data2_idx", 3) &&
                t->set_child_integer("data3_idx", 0) && t->set_child_boolean("operation_and", 0) &&
                t->set_child_boolean("filter_num", 0));
    set_text(*t, "oper1", "(");
    set_text(*t, "oper2", "<>");
    set_text(*t, "oper3", "][");
    set_text(*t, "val1", "Île ");
    set_text(*t, "val3_sup", "zz");
    tq_filter_panel_model m;
    m.load(*t, entries(2));
    EXPECT_FALSE(m.numeric_page);
    EXPECT_FALSE(m.operation_and);
    EXPECT_EQ(m.rows[0].input, 1);
    EXPECT_EQ(m.rows[1].input, -1);
    EXPECT_EQ(m.rows[2].input, -1);
    EXPECT_EQ(m.rows[3].input, 0);
    EXPECT_EQ(m.rows[0].oper, tq_filter_operator::starts_with);
    EXPECT_EQ(m.rows[1].oper, tq_filter_operator::none);
    EXPECT_EQ(m.rows[2].oper, tq_filter_operator::outside);
    EXPECT_EQ(m.rows[0].value, "Île ");
    EXPECT_EQ(m.rows[2].upper, "zz");
    EXPECT_EQ(m.thresholds, (std::vector<std::string>{"A_1", "B_1"}));
    EXPECT_EQ(m.labels(), (std::vector<std::string>{"A : input 1", "B : input 2"}));
    EXPECT_EQ(tq_filter_operator_key(tq_filter_operator::outside), "di_filter_][");

    // The editor's grid shows the number after "_": "1" per input.
    const std::vector<std::string> grid = {"1", "1"};
    ASSERT_TRUE(m.apply(*t, grid));
    EXPECT_EQ(list_texts(*t, "thresholds"), grid);
    EXPECT_EQ(t->get_child_integer("data1_idx"), 2);
    EXPECT_EQ(t->get_child_integer("data2_idx"), 0);
    EXPECT_EQ(t->get_child_integer("data4_idx"), 1);
    EXPECT_EQ(text_at(*t, "oper1"), "(");
    EXPECT_EQ(text_at(*t, "oper2"), " ");
    EXPECT_EQ(text_at(*t, "val1"), "Île ");
    // Stored thresholds are shown as they are.
    tq_filter_panel_model again;
    again.load(*t, entries(2));
    EXPECT_EQ(again.thresholds, grid);
}

// Apply writes every control into the keys the module reads back: loaded
// into the module, the module's own tree equals the applied one, so an
// apply that changed nothing is no change; a value beyond code page 1252
// is kept.
TEST(FilterPanelModel, ApplyWritesWhatTheModuleReadsBack) {
    filter_setup s;
    tq_filter_panel_model m;
    m.load(*s.tree(), entries(2));
    {
        kel_owned<kel_data_tree> t(s.filter->save_parameters());
        ASSERT_TRUE(m.apply(*t, std::vector<std::string>{}));
        kel_owned<kel_data_tree> fresh(s.filter->save_parameters());
        EXPECT_TRUE(fresh->equals(t.get())) << "nothing changed";
    }
    m.numeric_page = false;
    m.output_map = false;
    m.formula = "A>A_avg";
    m.compared = tq_filter_compared::identifier;
    m.operation_and = false;
    m.rows[0] = {1, tq_filter_operator::inside, "b", "d"};
    m.rows[3] = {0, tq_filter_operator::ends_with, "ville", ""};
    m.rows[2] = {-1, tq_filter_operator::equal, "Łódź", ""};
    kel_owned<kel_data_tree> t(s.filter->save_parameters());
    ASSERT_TRUE(m.apply(*t, std::vector<std::string>{"11", "1"}));
    ASSERT_TRUE(s.filter->load_parameters(t.get()));
    EXPECT_FALSE(s.filter->filter_num());
    EXPECT_EQ(s.filter->formula(), std::optional<std::string>("A>A_avg"));
    EXPECT_EQ(s.filter->thresholds(), (std::vector<std::string>{"11", "1"}));
    EXPECT_EQ(s.filter->compared(), tq_filter_compared::identifier);
    EXPECT_EQ(s.filter->join(), tq_filter_join::any);
    EXPECT_EQ(s.filter->conditions()[0], (tq_filter_condition{2, tq_filter_operator::inside, "b", "d"}));
    EXPECT_EQ(s.filter->conditions()[2].value, "Łódź");
    EXPECT_EQ(s.filter->conditions()[3], (tq_filter_condition{1, tq_filter_operator::ends_with, "ville", ""}));
    kel_owned<kel_data_tree> fresh(s.filter->save_parameters());
    EXPECT_TRUE(fresh->equals(t.get()));
}

// The checks of each page, one message per failure, in check order.
TEST(FilterPanelModel, ValidateNamesEveryFailedCheck) {
    struct row {
        const char* what;
        bool numeric_page;
        std::int32_t input_type;
        bool output_map;
        bool has_outputs;
        dg_data_type output_type;
        std::vector<std::pair<std::size_t, bool>> quoted;  // fields typed with a quote: row, upper bound
        std::vector<std::string> expected;
    };
    const row table[] = {
        {"numeric, numeric input", true, 2, true, true, dg_data_type::map, {}, {}},
        {"numeric, never computed", true, 0, false, false, dg_data_type::map, {}, {}},
        {"numeric on text input", true, 5, true, false, dg_data_type::map, {}, {"err_filter_num_dad"}},
        {"numeric on map input", true, 7, true, false, dg_data_type::map, {}, {"err_filter_num_dad"}},
        {"numeric on qualitative input", true, 10, true, false, dg_data_type::map, {}, {"err_filter_num_dad"}},
        {"data output with a child", true, 2, false, true, dg_data_type::map, {}, {"output_not_leaf"}},
        {"data output, numeric output", true, 2, false, true, dg_data_type::numeric, {}, {}},
        {"data output, matrix output", true, 11, false, true, dg_data_type::numeric_matrix, {}, {}},
        {"map output, numeric output", true, 2, true, true, dg_data_type::numeric, {}, {"output_not_leaf"}},
        {"data output, no child", true, 2, false, false, dg_data_type::map, {}, {}},
        {"text on numeric input", false, 2, true, false, dg_data_type::map, {}, {"err_filter_text_dad"}},
        {"text on matrix input", false, 11, true, false, dg_data_type::map, {}, {"err_filter_text_dad"}},
        {"text, data output with a child", false, 5, false, true, dg_data_type::map, {}, {"output_not_leaf"}},
        {"text, data output, text output", false, 5, false, true, dg_data_type::text, {}, {}},
        {"text, data output, qualitative", false, 10, false, true, dg_data_type::qualitative, {}, {}},
        {"text, map output, text output", false, 5, true, true, dg_data_type::text, {}, {"output_not_leaf"}},
        {"quotes in two fields",
         false,
         5,
         true,
         true,
         dg_data_type::text,
         {{1, false}, {2, true}},
         {"quote_in_value", "quote_in_value", "output_not_leaf"}},
        {"a quote on the numeric page", true, 2, true, false, dg_data_type::map, {{0, false}}, {}},
    };
    filter_setup s;
    for (const row& r : table) {
        SCOPED_TRACE(r.what);
        kel_owned<kel_data_tree> t = s.tree(r.input_type);
        tq_filter_panel_model m;
        m.load(*t, entries(1));
        for (const auto& [index, upper] : r.quoted) (upper ? m.rows[index].upper : m.rows[index].value) = "say \"hi\"";
        m.numeric_page = r.numeric_page;
        m.output_map = r.output_map;
        EXPECT_EQ(keys(m.validate(r.has_outputs, r.output_type)), r.expected);
    }
}

// Entry e's module becomes input e for every order of three inputs; the
// saved parent positions then differ from those of the tree taken before,
// which is what makes the engine compute the module again.
TEST(FilterPanelModel, ReorderMovesTheInputsIntoTheOrderOfTheEntries) {
    filter_setup s;
    std::vector<test_parent*> parents;
    for (int i = 0; i < 3; ++i) {
        parents.push_back(make_in<test_parent>(s.g.get()));
        ASSERT_NE(parents.back(), nullptr);
        ASSERT_TRUE(parents.back()->link_child(s.filter));
    }
    std::vector<int> order = {0, 1, 2};
    do {
        SCOPED_TRACE(std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]));
        kel_owned<kel_data_tree> before(s.filter->save_parameters());
        std::vector<const dg_mod_gen*> was;
        for (dg_mod_gen* p : s.filter->parent_modules()) was.push_back(p);
        tq_filter_panel_model m;
        std::vector<tq_filter_entry> wanted;
        for (int i : order) wanted.push_back({"", parents[std::size_t(i)]});
        m.load(*before, {});
        m.renumber_entries(wanted);
        m.reorder_inputs(*s.filter);
        std::vector<const dg_mod_gen*> now, expected;
        for (dg_mod_gen* p : s.filter->parent_modules()) now.push_back(p);
        for (int i : order) expected.push_back(parents[std::size_t(i)]);
        EXPECT_EQ(now, expected);
        kel_owned<kel_data_tree> after(s.filter->save_parameters());
        EXPECT_EQ(after->equals(before.get()), now == was);
    } while (std::next_permutation(order.begin(), order.end()));
    // An entry whose module is no input any more is passed over.
    test_parent* gone = make_in<test_parent>(s.g.get());
    tq_filter_panel_model m;
    m.renumber_entries({{"", gone}, {"", parents[2]}, {"", parents[0]}, {"", parents[1]}});
    m.reorder_inputs(*s.filter);
    std::vector<const dg_mod_gen*> now;
    for (dg_mod_gen* p : s.filter->parent_modules()) now.push_back(p);
    EXPECT_EQ(now, (std::vector<const dg_mod_gen*>{parents[2], parents[0], parents[1]}));
}

}  // namespace filter_panel_model_test
