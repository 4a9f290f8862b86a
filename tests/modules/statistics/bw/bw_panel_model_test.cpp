// The box-and-whiskers panel's model: the statistics text of a record in
// the English catalogue, its exception lines, the records read from a
// module tree and the input the list checks after a load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/containers/typed_array.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "modules/statistics/bw/bw_panel_model.h"

namespace bw_panel_model_test {

// A record of the values, named when a name is given, its exceptions
// named as far as the names go.
kel_owned<kel_bw_info> record_of(const std::vector<double>& values, const char* name = nullptr,
                                 const std::vector<const char*>& exception_names = {}, std::uint32_t unavailable = 0) {
    kel_owned<kel_bw_info> r = kel_make<kel_bw_info>();
    EXPECT_TRUE(r);
    if (!r) return r;
    r->reset(static_cast<std::uint32_t>(values.size()));
    r->set_unavail_count(unavailable);
    EXPECT_TRUE(r->compute_box_plot(values));
    if (name) {
        kel_string text(name);
        r->set_dad_name(&text);
    }
    for (std::uint32_t e = 0; e < exception_names.size(); ++e) {
        kel_string text(exception_names[e]);
        EXPECT_TRUE(r->exception_names()->set_string_copy(e + 1, &text));
    }
    return r;
}

TEST(BwPanelModel, StatisticsTextOfARecord) {
    const auto r = record_of({2, 4, 4, 4, 5, 5, 7, 9}, "col");
    EXPECT_EQ(tq_bw_statistics_text(*r),
              "Name of the data :  col\n"
              "Number of values :  8\n"
              "Statistical parameters of the data :\n"
              "      Minimum :  2\n"
              "      Maximum :  9\n"
              "      Extent :  7\n"
              "      Sum :  40\n"
              "      Average :  5\n"
              "      Variance :  4\n"
              "      Std deviation :  2\n"
              "Quartiles :\n"
              "      Lower whisker :  2\n"
              "      Lower Pivot (25%) :  4\n"
              "      Center (50%) :  4.5\n"
              "      Upper Pivot (75%) :  6\n"
              "      Upper whisker :  9\n");
}

// The parts of the text that vary with the record: the name line, the
// counts, the equal-values line and the exceptions.
TEST(BwPanelModel, StatisticsTextFollowsTheRecord) {
    struct text_case {
        const char* what;
        kel_owned<kel_bw_info> record;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    std::vector<text_case> cases;
    cases.push_back({"no name, some unavailable",
                     record_of({1, 2, 3}, nullptr, {}, 4),
                     {"\nNumber of available values :  3\nNumber of unavailable values :  4\n"},
                     {"Name of the data", "Number of values :"}});
    cases.push_back({"all equal",
                     record_of({7, 7, 7}, "flat"),
                     {"Std deviation :  0\nAll data are equal: no computation possible\nQuartiles :\n"},
                     {"Exceptional"}});
    cases.push_back({"one exception, named",
                     record_of({10, 11, 9, 10, 12, 8, 10, 11, 9, 500}, "v", {"Mecklenburg ( 37119 )"}),
                     {"Upper whisker :  12\nExceptional point :  500 : Mecklenburg ( 37119 )\n"},
                     {"Exceptional points"}});
    cases.push_back({"one exception without name",
                     record_of({10, 11, 9, 10, 12, 8, 10, 11, 9, 500}, "v"),
                     {"Exceptional point :  500\n"},
                     {" : \n", "Exceptional points"}});
    // Recorded low ones first, then high ones from the highest down
    // (-400, 700, 500), listed from the last recorded to the first; the
    // first is named, the second has an empty name, the third none.
    cases.push_back({"several exceptions",
                     record_of({-400, 10, 11, 9, 10, 12, 8, 10, 11, 9, 500, 700}, "v", {"low", ""}),
                     {"Exceptional points :\n        500\n        700 : \n        -400 : low\n"},
                     {"Exceptional point :"}});
    for (const text_case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.record);
        const std::string text = tq_bw_statistics_text(*c.record);
        for (const std::string& part : c.present) EXPECT_NE(text.find(part), std::string::npos) << text;
        for (const std::string& part : c.absent) EXPECT_EQ(text.find(part), std::string::npos) << text;
    }
}

// A matrix record comes back from its tree with empty names: each line
// ends with " : ".
TEST(BwPanelModel, RecordsReadFromTheModuleTree) {
    kel_owned<kel_data_tree> root = kel_make<kel_data_tree>();
    ASSERT_TRUE(root && root->set_list_type(kel_dt_untyped_list));
    kel_data_tree* list = root->child_for("bw_list");
    ASSERT_TRUE(list && list->set_list_type(kel_dt_untyped_list));
    const auto matrix = record_of({-400, 10, 11, 9, 10, 12, 8, 10, 11, 9, 500}, "pairs");
    kel_owned<kel_data_tree> node = matrix->to_data_tree();
    ASSERT_TRUE(node && list->add_child(node.get()));
    (void)node.release();
    // A child of another type is passed over.
    kel_owned<kel_data_tree> stray = kel_make<kel_data_tree>();
    ASSERT_TRUE(stray && stray->set_integer(3) && list->add_child(stray.get()));
    (void)stray.release();
    const auto second = record_of({1, 2, 3}, "second");
    node = second->to_data_tree();
    ASSERT_TRUE(node && list->add_child(node.get()));
    (void)node.release();

    const std::vector<kel_owned<kel_bw_info>> records = tq_bw_read_records(root.get());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->dad_name()->to_utf8(), "pairs");
    EXPECT_EQ(records[1]->dad_name()->to_utf8(), "second");
    const std::string text = tq_bw_statistics_text(*records[0]);
    EXPECT_NE(text.find("Exceptional points :\n        500 : \n        -400 : \n"), std::string::npos) << text;
    EXPECT_TRUE(tq_bw_read_records(nullptr).empty());
}

TEST(BwPanelModel, RememberedInputStaysCheckedWhereverItStands) {
    struct check_case {
        std::vector<std::string> names;
        std::string remembered;
        std::uint32_t item;
    };
    const check_case cases[] = {
        {{"BIR74", "SID74", "NWBIR74"}, "SID74", 2},
        {{"SID74", "BIR74", "NWBIR74"}, "SID74", 1},
        {{"BIR74", "NWBIR74", "SID74"}, "SID74", 3},
        {{"BIR74", "NWBIR74"}, "SID74", 1},
        {{"BIR74", "NWBIR74"}, "", 1},
        {{"A", "B", "A"}, "A", 1},
        {{}, "A", 0},
    };
    for (const check_case& c : cases)
        EXPECT_EQ(tq_bw_checked_item(c.names, c.remembered), c.item) << ::testing::PrintToString(c.names);
}

}  // namespace bw_panel_model_test
