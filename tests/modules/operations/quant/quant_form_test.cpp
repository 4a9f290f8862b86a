// The quantization panel's logic over the working tree, without windows:
// load, the grid sized to the class count, apply, validation of whole
// texts, the handles' read-back, and the statistics report against R.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/tree/data_tree.h"
#include "data/math/bw_info.h"
#include "modules/operations/quant/mod_quant.h"
#include "modules/operations/quant/quant_form.h"
#include "tests/modules/operations/test_parents.h"
#include "tests/support/fixtures.h"

namespace quant_form_test {

namespace {

using doubles = std::vector<double>;
using texts = std::vector<std::string>;

// A quantization fed by a test parent, run once.
struct quantized {
    owned_group g;
    test_parent* parent = nullptr;
    tq_mod_quant* quant = nullptr;
    kel_owned<kel_data_tree> tree;

    quantized(const doubles& values, tq_quant_method method, std::uint16_t n) {
        parent = make_in<test_parent>(g.get());
        quant = make_in<tq_mod_quant>(g.get());
        for (std::size_t i = 0; i < values.size(); ++i) parent->ids.push_back("e" + std::to_string(i));
        parent->values = values;
        parent->flags.assign(values.size(), 0);
        EXPECT_TRUE(parent->can_feed(quant) && parent->link_child(quant));
        quant->set_quant_type(method);
        quant->set_class_nb(n);
        quant->run();
        EXPECT_TRUE(quant->is_done());
        tree.reset(quant->save_parameters());
    }
    // The module loads the tree (as the panel's apply has it), runs again
    // and gives its tree back.
    void reload_and_run(kel_data_tree& working) {
        ASSERT_TRUE(quant->load_parameters(&working));
        quant->run();
        tree.reset(quant->save_parameters());
    }
};

doubles list_of(const kel_data_tree& tree, const char* key) {
    doubles out;
    const kel_data_tree* list = tree.find_child_named(key);
    if (!list) return out;
    for (std::uint32_t i = 1; i <= list->child_count(); ++i) out.push_back(list->child_at(i)->get_double());
    return out;
}

const doubles ten{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

}  // namespace

TEST(QuantForm, WholeTextNumbers) {
    struct {
        const char* text;
        bool count_ok;
        std::uint32_t count;
        bool factor_ok;
        double factor;
    } cases[] = {
        {"6", true, 6, true, 6},
        {" 7 ", true, 7, true, 7},
        {"6.5", false, 0, true, 6.5},
        {"5abc", false, 0, false, 0},
        {"1,5", false, 0, true, 1.5},
        {"", false, 0, false, 0},
        {"-2", false, 0, true, -2},
        {"2e3", false, 0, true, 2000},
        {"1.", false, 0, false, 0},
        {"abc", false, 0, false, 0},
        {"99999999999", false, 0, true, 99999999999.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::uint32_t n = 0;
        double f = 0;
        EXPECT_EQ(tq_parse_whole_ulong(c.text, n), c.count_ok);
        if (c.count_ok) {
            EXPECT_EQ(n, c.count);
        }
        EXPECT_EQ(tq_parse_whole_double(c.text, f), c.factor_ok);
        if (c.factor_ok) {
            EXPECT_DOUBLE_EQ(f, c.factor);
        }
    }
    auto problems = [](const tq_quant_form& f) {
        std::vector<std::string> out;
        for (const char* key : tq_quant_form_problems(f)) out.emplace_back(key);
        return out;
    };
    tq_quant_form form;
    form.class_text = "6.5";
    form.factor_text = "x1";
    EXPECT_EQ(problems(form), (texts{"class_nb_not_integer", "stddur_fact_not_double"}));
    form.class_text = "5abc";
    form.factor_text = "1.5";
    EXPECT_EQ(problems(form), texts{"class_nb_not_integer"});
    form.class_text = "5";
    EXPECT_TRUE(tq_quant_form_problems(form).empty());
}

TEST(QuantForm, RadioItemsFollowTheMethodCodes) {
    const std::pair<std::int32_t, int> cases[] = {{805, 0}, {806, 1}, {802, 2}, {803, 3},
                                                  {804, 4}, {807, 5}, {801, 6}, {999, 6}};
    for (const auto& [code, index] : cases) EXPECT_EQ(tq_quant_radio_of(code), index) << code;
    EXPECT_TRUE(tq_quant_radio_uses_factor(tq_quant_radio_of(806)));
    EXPECT_FALSE(tq_quant_radio_uses_factor(tq_quant_radio_of(807)));
}

// After a compute in 5 equal-width classes the grid has four rows; the
// custom column holds the saved custom values when there are four, else
// each row repeats the one above from the minimum, never 0.0.
TEST(QuantForm, LoadFillsTheGridOneRowPerInnerThreshold) {
    quantized q(ten, tq_quant_method::equal_widths, 5);
    tq_quant_form form;
    tq_quant_form_load(*q.tree, form);
    EXPECT_EQ(form.class_nb, 5u);
    EXPECT_EQ(form.class_text, "5");
    EXPECT_EQ(form.factor_text, "1");
    EXPECT_EQ(form.method, 3);
    ASSERT_EQ(form.automatic.size(), 4u);
    ASSERT_EQ(form.row_count(), 4u);
    EXPECT_EQ(form.grid_automatic, (texts{"2.8", "4.6", "6.4", "8.2"}));
    EXPECT_EQ(form.grid_custom, (texts{"1", "1", "1", "1"})) << "no saved custom values: the minimum";
    EXPECT_EQ(form.class_counts, (std::vector<std::uint32_t>{2, 2, 2, 2, 2}));

    // Saved custom values, one per row, show as they are.
    kel_data_tree* user = q.tree->find_child_named("user_thresholds");
    ASSERT_TRUE(user->set_list_type(kel_dt_double_list));
    for (double v : {0.0, 2.0, 3.5, 5.0, 9.0, 0.0}) {
        kel_owned<kel_data_tree> item(kel_create<kel_data_tree>());
        ASSERT_TRUE(item->set_double(v) && user->add_child(item.get()));
        (void)item.release();
    }
    tq_quant_form_load(*q.tree, form);
    EXPECT_EQ(form.grid_custom, (texts{"2", "3.5", "5", "9"}));

    // Seven classes in the field: six rows, the new ones repeating the last.
    tq_quant_form_resize(form, tq_quant_rows_for(form, "7"));
    EXPECT_EQ(form.grid_custom, (texts{"2", "3.5", "5", "9", "9", "9"}));
    EXPECT_EQ(form.grid_automatic[4], "");
    EXPECT_EQ(tq_quant_rows_for(form, "7x"), 6u) << "a text that is no count keeps the rows";
    tq_quant_form_resize(form, tq_quant_rows_for(form, "3"));
    EXPECT_EQ(form.grid_custom, (texts{"2", "3.5"}));
}

// Applying writes exactly class_nb + 1 custom entries: 5 -> 7 classes in
// custom mode leaves no 0.0 in the module's list after its compute.
TEST(QuantForm, ApplyWritesOneCustomValuePerRow) {
    quantized q(ten, tq_quant_method::equal_widths, 5);
    tq_quant_form form;
    tq_quant_form_load(*q.tree, form);
    tq_quant_copy_automatic(form);
    form.class_text = "7";
    tq_quant_form_resize(form, tq_quant_rows_for(form, form.class_text));
    form.method = tq_quant_radio_custom;
    form.factor_text = "2,5";
    tq_quant_form_apply(form, *q.tree);
    EXPECT_EQ(q.tree->get_child_integer("class_nb"), 7);
    EXPECT_EQ(q.tree->get_child_integer("quant_type"), 801);
    EXPECT_DOUBLE_EQ(q.tree->find_child_named("stddur_fact")->get_double(), 2.5);
    const doubles written = list_of(*q.tree, "user_thresholds");
    ASSERT_EQ(written.size(), 8u);
    EXPECT_EQ(written.front(), 0.0);
    EXPECT_EQ(written.back(), 0.0);
    EXPECT_NEAR(written[4], 8.2, 1e-6);
    EXPECT_NEAR(written[6], 8.2, 1e-6) << "rows beyond the automatic thresholds repeat the last";

    q.reload_and_run(*q.tree);
    const std::vector<double>& custom = q.quant->user_thresholds();
    ASSERT_EQ(custom.size(), 8u);
    for (std::size_t i = 0; i < custom.size(); ++i) EXPECT_NE(custom[i], 0.0f) << "entry " << i;
    EXPECT_EQ(custom.front(), 1.0f);
    EXPECT_EQ(custom.back(), 10.0f);
    EXPECT_TRUE(std::is_sorted(custom.begin(), custom.end()));

    // Text that does not parse leaves the node as it was; a cell that is
    // no number becomes 0.0.
    tq_quant_form_load(*q.tree, form);
    form.class_text = "6.5";
    form.factor_text = "abc";
    form.grid_custom[0] = "x";
    tq_quant_form_apply(form, *q.tree);
    EXPECT_EQ(q.tree->get_child_integer("class_nb"), 7);
    EXPECT_DOUBLE_EQ(q.tree->find_child_named("stddur_fact")->get_double(), 2.5);
    EXPECT_EQ(list_of(*q.tree, "user_thresholds")[1], 0.0);
}

// The handles' read-back: pulled into [min, max], one value per row,
// sorted when out of order, every digit kept.
TEST(QuantForm, ReadBackOfMovedHandles) {
    struct {
        const char* name;
        doubles xs;
        doubles custom;
        std::vector<std::uint8_t> pulled;
    } cases[] = {
        {"in order", {2, 5, 8}, {2, 5, 8}, {0, 0, 0}},
        {"second below the first", {4, 3, 8}, {3, 4, 8}, {0, 0, 0}},
        {"left of the minimum", {-7, 5, 8}, {1, 5, 8}, {1, 0, 0}},
        {"right of the maximum", {2, 5, 14}, {2, 5, 10}, {0, 0, 2}},
        {"a pasted copy beyond the rows", {2, 5, 8, 9.5}, {2, 5, 8}, {0, 0, 0}},
        {"fewer handles than rows", {6}, {5, 6, 8}, {0}},
        {"in order: kept in double precision", {1.1, 3, 8}, {1.1, 3, 8}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tq_quant_form form;
        form.custom = {2, 5, 8};
        form.grid_custom = {"2", "5", "8"};
        std::vector<std::uint8_t> pulled;
        tq_quant_read_back(form, c.xs, 1, 10, pulled);
        EXPECT_EQ(pulled, c.pulled);
        EXPECT_EQ(form.custom, c.custom);
        ASSERT_EQ(form.grid_custom.size(), 3u);
        for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(form.grid_custom[k], tq_quant_number_text(c.custom[k]));
    }
    tq_quant_form form;
    form.custom = {2, 5};
    form.grid_custom = {"2", "5"};
    std::vector<std::uint8_t> pulled;
    tq_quant_read_back(form, doubles{5.1, 0.3}, 0, 10, pulled);
    EXPECT_EQ(form.custom, (doubles{0.3, 5.1})) << "sorted, every digit kept";
}

// The report over the North Carolina births of 1974 in 5 Jenks classes
// equals the one R computes (make_report_reference.sh): the class counts
// of classInt's Fisher-Jenks optimum, the goodness statistics and the
// data's moments and median. Numbers compare to 1e-12 relative, texts
// exactly.
TEST(QuantForm, ReportOfBirthsInFiveJenksClassesEqualsR) {
    doubles births;
    {
        std::ifstream in(ostrel_test::fixture_file("modules/quant/classint.txt"));
        std::string line;
        while (std::getline(in, line))
            if (line == "case nc_BIR74") break;
        std::getline(in, line);
        std::getline(in, line);
        std::istringstream fields(line);
        for (std::string f; fields >> f;) births.push_back(std::stod(f));
    }
    ASSERT_EQ(births.size(), 100u);
    quantized q(births, tq_quant_method::jenks, 5);
    tq_quant_form form;
    tq_quant_form_load(*q.tree, form);
    kel_bw_info box;
    box.reset(100);
    ASSERT_TRUE(box.compute_box_plot(q.quant->sorted_values()));
    const std::string report = tq_quant_report(form, box, q.quant->sorted_values());
    const std::string expected =
        ostrel_test::fixture_bytes(ostrel_test::fixture_file("modules/quant/nc_bir74_jenks5_report.txt"));

    // Split both into alternating text and number pieces.
    auto pieces = [](const std::string& s) {
        std::vector<std::string> out;
        std::size_t i = 0;
        while (i < s.size()) {
            const bool digit = std::isdigit(static_cast<unsigned char>(s[i])) != 0;
            std::size_t j = i;
            while (j < s.size() &&
                   (std::isdigit(static_cast<unsigned char>(s[j])) != 0 || (digit && s[j] == '.')) == digit)
                ++j;
            out.push_back(s.substr(i, j - i));
            i = j;
        }
        return out;
    };
    const auto got = pieces(report), want = pieces(expected);
    ASSERT_EQ(got.size(), want.size()) << report;
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(want[i][0]))) {
            const double a = std::stod(got[i]), b = std::stod(want[i]);
            EXPECT_NEAR(a, b, 1e-12 * std::max(1.0, std::fabs(b)) + 1.5e-6) << "piece " << i << ": " << want[i];
        } else {
            EXPECT_EQ(got[i], want[i]) << "piece " << i;
        }
    }

    // All values equal: the report ends with the message.
    quantized same(doubles(4, 2.5), tq_quant_method::equal_counts, 2);
    tq_quant_form_load(*same.tree, form);
    box.reset(4);
    ASSERT_TRUE(box.compute_box_plot(same.quant->sorted_values()));
    const std::string ending = "All data are equal: no drawing possible";
    const std::string equal = tq_quant_report(form, box, same.quant->sorted_values());
    ASSERT_GE(equal.size(), ending.size());
    EXPECT_EQ(equal.substr(equal.size() - ending.size() - 2), "\n\n" + ending);
}

}  // namespace quant_form_test
