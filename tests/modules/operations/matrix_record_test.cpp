// The matrices of the modules on the committed pairs of touching North
// Carolina counties (tests/fixtures/modules/charts/nc_flows.txt) against
// the record of what they gave (tests/fixtures/modules/operations/
// matrix_record.tsv), to the last bit: how the pairs are found may change,
// the entries may not. The record holds, for a data module without source
// whose own table (two thirds of the file's pairs, with pairs that name a
// county and an unknown identifier, and two counties that do not touch) is
// laid onto the counties, for free operations and for formula filters on
// that matrix and on the file's matrix read by a data module: every entry
// of the module's matrix by its pair key, and the values (the keys for the
// operations and the filters, whose order is the pairs' order) of the
// smallest and largest entries. Run once with OSTREL_WRITE_FIXTURES=1 to
// write the record from the modules as they are.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/containers/hash_container.h"
#include "base/tree/data_tree.h"
#include "modules/operations/calc/mod_calc.h"
#include "modules/operations/filter/mod_filter.h"
#include "tests/modules/charts/flow/flow_support.h"
#include "tests/modules/operations/test_parents.h"
#include "tests/support/fixtures.h"

namespace matrix_record_test {

using namespace flow_test;

const char* const record_file = "modules/operations/matrix_record.tsv";

std::string exact(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// The key's text: the code units of a kel_string (one byte each here), a
// terminator and the charset.
std::string key_text(const kel_hash_entry* e) {
    const auto* units = reinterpret_cast<const std::uint32_t*>(e->key);
    std::string key;
    for (std::uint32_t i = 0; units[i] != 0; ++i) key.push_back(char(units[i]));
    return key;
}

double number_of(const kel_hash_entry* e, bool classes) {
    if (classes) {
        std::int32_t c = 0;
        std::memcpy(&c, e->value, sizeof c);
        return c;
    }
    double v = 0;
    std::memcpy(&v, e->value, sizeof v);
    return v;
}

// Every entry by its key, then the extremes: their values, and their keys
// when `keys` is set.
void add_matrix_lines(const std::string& name, const kel_hash_container* matrix, const tq_mod_gen& module, bool classes,
                      bool keys, std::vector<std::string>& lines) {
    if (!matrix) {
        lines.push_back(name + "\tnone");
        return;
    }
    std::map<std::string, double> entries;
    for (const kel_hash_entry* e = matrix->first_entry(); e; e = matrix->next_entry(e))
        entries[key_text(e)] = number_of(e, classes);
    lines.push_back(name + "\tentries\t" + std::to_string(matrix->entry_count()));
    for (const auto& [key, value] : entries) lines.push_back(name + "\t" + key + "\t" + exact(value));
    for (const auto& [what, cell] :
         {std::pair{"minimum", module.minimum_cell}, std::pair{"maximum", module.maximum_cell}}) {
        const auto* e = static_cast<const kel_hash_entry*>(cell);
        std::string line = name + "\t" + what;
        if (e) {
            // The cell is the entry's value block.
            const kel_hash_entry* entry = nullptr;
            for (const kel_hash_entry* x = matrix->first_entry(); x && !entry; x = matrix->next_entry(x))
                if (x->value == cell || x == cell) entry = x;
            if (entry) {
                line += "\t" + exact(number_of(entry, classes));
                if (keys) line += "\t" + key_text(entry);
            } else {
                line += "\tnot an entry";
            }
        }
        lines.push_back(line);
    }
}

// The own table's entries: two pairs of every three of the file (the
// column's numbers, or its classes), then pairs naming an unknown county
// or two counties that do not touch, and a pair given twice.
kel_data_tree* own_table_list(flow_column column) {
    kel_owned<kel_data_tree> list = kel_make<kel_data_tree>();
    if (!list || !list->set_list_type(kel_dt_untyped_list)) return nullptr;
    const auto add = [&](const std::string& id, double v) {
        kel_owned<kel_data_tree> entry = kel_make<kel_data_tree>();
        if (!entry || !entry->set_list_type(kel_dt_untyped_list) ||
            !entry->set_child_text("id", id.c_str(), kel_charset_unicode))
            return false;
        kel_data_tree* val = entry->child_for("val");
        const bool set =
            column == flow_column::cls ? val && val->set_integer(std::int32_t(v)) : val && val->set_double(v);
        if (!set || !list->add_child(entry.get())) return false;
        (void)entry.release();
        return true;
    };
    std::size_t i = 0;
    for (const nc_flow& f : nc_flows()) {
        const double v = column == flow_column::v ? f.v : column == flow_column::dv ? f.dv : f.cls;
        if (i++ % 3 != 2 && !add(f.origin + ">" + f.destination, v)) return nullptr;
    }
    if (!add("37009>99999", 5) || !add("99999>37009", 6) || !add("37001>37003", -7.5) || !add("37037>37063", 3) ||
        !add("37037>37063", 4) || !add("37119>37119", 2))
        return nullptr;
    return list.release();
}

struct record_diagram {
    owned_group g;
    county_map* counties = make_in<county_map>(g.get());
    tq_mod_dat* file = nc_flow_matrix(g.get(), counties, flow_column::v, dg_data_type::numeric_matrix);
    tq_mod_dat* own = make_in<tq_mod_dat>(g.get());

    explicit record_diagram(flow_column own_column = flow_column::dv,
                            dg_data_type own_type = dg_data_type::numeric_matrix) {
        EXPECT_TRUE(own && counties->link_child(own));
        if (!own) return;
        own->set_output_type(own_type);
        kel_owned<kel_data_tree> list(own_table_list(own_column));
        EXPECT_TRUE(list && own->table_from_tree(list.get()));
    }
};

bool link(tq_mod_gen* parent, tq_mod_gen* child) { return parent->can_feed(child) && parent->link_child(child); }

bool run_ok(tq_mod_gen* module) {
    module->run();
    EXPECT_TRUE(module->is_done()) << ::testing::PrintToString(messages_of(*module));
    return module->is_done();
}

struct formula_case {
    const char* name;
    bool file, own;  // the inputs, in that order
    const char* formula;
    std::vector<std::string> thresholds;
    bool unavail_is_zero = false;
};

std::vector<std::string> modules_now() {
    std::vector<std::string> lines;
    // One diagram for the numbers: the formula modules are children of
    // its parents, which run first, as a diagram runs them.
    record_diagram d;
    if (!run_ok(d.file) || !run_ok(d.own)) return {};
    add_matrix_lines("own_numbers", d.own->get_output_matrix(), *d.own, false, false, lines);
    kel_owned<kel_data_tree> tree(d.own->table_to_tree());
    if (!tree) return {};
    for (std::uint32_t i = 1; i <= tree->child_count(); ++i) {
        kel_data_tree* entry = tree->child_at(i);
        lines.push_back("own_saved\t" + entry->get_child_string("id")->to_utf8() + "\t" +
                        exact(entry->find_child_named("val")->get_double()));
    }
    {
        record_diagram classes(flow_column::cls, dg_data_type::quantified_matrix);
        if (!run_ok(classes.own)) return {};
        add_matrix_lines("own_classes", classes.own->get_output_class_matrix(), *classes.own, true, false, lines);
    }
    const formula_case calc_cases[] = {
        {"a_over_b", true, true, "A/B", {}},
        {"a_minus_mean", true, false, "A-A_avg", {}},
        {"b_below_rank_10", false, true, "A<A_10", {"10"}},
        {"above_median_as_zero", true, true, "(A>A_med)+B/B_sum", {}, true},
    };
    for (const formula_case& c : calc_cases) {
        auto* calc = make_in<tq_mod_calc>(d.g.get());
        if (!calc || (c.file && !link(d.file, calc)) || (c.own && !link(d.own, calc))) return {};
        calc->set_thresholds(c.thresholds);
        calc->set_unavail_is_zero(c.unavail_is_zero);
        calc->set_formula(c.formula);
        if (!run_ok(calc)) return {};
        add_matrix_lines(std::string("calc_") + c.name, calc->get_output_matrix(), *calc, false, true, lines);
    }
    const formula_case filter_cases[] = {
        {"b_inverse_above", false, true, "A_inv>A", {}},
        {"a_above_median", true, false, "A>A_med", {}},
        {"a_below_rank_50", true, false, "A<A_50", {"50"}},
        {"b_below_a", true, true, "B<A", {}},
    };
    for (const formula_case& c : filter_cases) {
        auto* filter = make_in<tq_mod_filter>(d.g.get());
        if (!filter || (c.file && !link(d.file, filter)) || (c.own && !link(d.own, filter))) return {};
        filter->set_thresholds(c.thresholds);
        filter->set_formula(c.formula);
        if (!run_ok(filter)) return {};
        add_matrix_lines(std::string("filter_") + c.name, filter->get_output_matrix(), *filter, false, true, lines);
    }
    return lines;
}

TEST(MatrixRecord, TheModulesGiveTheRecordedEntries) {
    const std::vector<std::string> now = modules_now();
    ASSERT_FALSE(now.empty());
    ostrel_test::expect_recorded_lines(record_file, now);
}

}  // namespace matrix_record_test
