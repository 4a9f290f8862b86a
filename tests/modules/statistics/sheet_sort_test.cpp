// A data sheet sorts its key holder's entity list (here the base map's)
// after the statistics modules computed: each entity keeps its map
// position, the list takes the sheet's order, and every module that
// borrows the list sees the new order. What the modules give afterwards
// (results files, factor planes, the classification's report, the Bertin
// chart's columns) still names each row by the entity it was computed
// for, and a classification computed again over an analysis's coordinates
// gives each entity its own row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/containers/list.h"
#include "modules/statistics/acp/acp_panel_model.h"
#include "modules/statistics/afc/afc_panel_model.h"
#include "modules/statistics/bertin/bertin_panel_data.h"
#include "modules/statistics/cah/cah_report.h"
#include "modules/statistics/factor/factor_labels.h"
#include "tests/engine/test_modules.h"
#include "tests/modules/statistics/afc/afc_setup.h"
#include "tests/modules/statistics/bertin/bertin_setup.h"
#include "tests/modules/statistics/cah/cah_setup.h"

namespace sheet_sort_test {

using texts = std::vector<std::string>;

// The map's ids, in map order; the sheet orders them a, b, c, d, e.
const texts map_ids = {"d", "b", "e", "a", "c"};
// Where a, b, c, d, e lie in the map.
const std::vector<std::uint32_t> sorted_positions = {4, 2, 5, 1, 3};

std::vector<std::uint32_t> list_positions(tq_mod_gen& key) {
    std::vector<std::uint32_t> out;
    for (const tq_entity entity : tq_entities_view(key.get_output_entities())) out.push_back(entity.position.number());
    return out;
}

// Sorts the key holder's entities by their labels, as the data sheet does
// when the key holder's values arrive.
void sort_as_the_sheet_does(tq_mod_gen& key) {
    recording_sheet sheet;
    key.attach_displayer(&sheet, true);
    ASSERT_TRUE(key.sort_rows_by(&key));
    key.forget_displayer();
    ASSERT_EQ(list_positions(key), sorted_positions);
}

// What a module gives (a results file's lines, a plane's points), before
// and after the sort.
void expect_unchanged_by_the_sort(tq_mod_gen& key, const std::function<texts()>& gives) {
    const texts before = gives();
    ASSERT_FALSE(before.empty());
    ASSERT_NO_FATAL_FAILURE(sort_as_the_sheet_does(key));
    EXPECT_EQ(gives(), before);
}

texts points_of(const tq_factor_plane_data& plane) {
    texts out;
    for (const tq_factor_point& p : plane.individuals)
        out.push_back(p.id + " " + std::to_string(p.x) + " " + std::to_string(p.y));
    return out;
}

TEST(SheetSort, ResultsFilesAndPlanesNameEachRowByItsEntity) {
    {
        SCOPED_TRACE("principal components");
        acp_test::acp_setup s({{1, 2, 4, 8, 16}, {3, 1, 4, 1, 5}, {2, 7, 1, 8, 2}});
        s.first->ids = map_ids;
        ASSERT_TRUE(s.link());
        s.set_axes(true, 1, 2);
        ASSERT_TRUE(s.run());
        tq_mod_acp& acp = *s.acp;
        expect_unchanged_by_the_sort(*s.first, [&] {
            const tq_factor_labels labels = tq_read_factor_labels(acp, acp.data_count());
            texts out = tq_acp_results_lines(acp, labels);
            for (std::string& point : points_of(tq_acp_plane(acp, labels, 1, 2))) out.push_back(std::move(point));
            return out;
        });
    }
    {
        SCOPED_TRACE("correspondences");
        afc_test::afc_setup s({{1, 2, 1, 2, 1}, {1, 1, 2, 2, 2}, {1, 2, 2, 1, 3}}, {2, 2, 3});
        s.parents[0]->ids = map_ids;
        ASSERT_TRUE(s.link());
        s.set_axes(true, 1, 2);
        ASSERT_TRUE(s.run());
        tq_mod_afc& afc = *s.afc;
        expect_unchanged_by_the_sort(*s.parents[0], [&] {
            tq_factor_labels labels = tq_read_factor_labels(afc, 0);
            const tq_afc_modalities modalities = tq_afc_read_modalities(afc, afc.modality_count());
            labels.variables = modalities.names;
            texts out = tq_afc_results_lines(afc, labels, modalities);
            for (std::string& point : points_of(tq_afc_plane(afc, labels, 1, 2))) out.push_back(std::move(point));
            return out;
        });
    }
    {
        SCOPED_TRACE("classification report");
        cah_test::cah_setup s({{1, 2, 40, 41, 90}, {5, 4, 30, 33, 70}}, {}, map_ids);
        ASSERT_TRUE(s.link());
        s.set("class_nb", 3);
        ASSERT_TRUE(s.run());
        expect_unchanged_by_the_sort(*s.first, [&] { return tq_cah_report_lines(*s.cah, {.class_number = 3}); });
    }
    {
        SCOPED_TRACE("Bertin chart");
        bertin_test::bertin_setup s({{1, 2, 3, 4, 5}, {50, 40, 30, 20, 10}}, map_ids);
        ASSERT_TRUE(s.link());
        ASSERT_TRUE(s.run());
        kel_owned<kel_data_tree> tree(s.bertin->save_parameters());
        expect_unchanged_by_the_sort(*s.first, [&] {
            tq_bertin_chart_data d;
            if (tq_bertin_fill_data(*s.bertin, tree.get(), d) != tq_bertin_fill::filled) return texts{};
            texts out;
            for (std::uint32_t c = 0; c < d.columns; ++c) {
                std::string column = d.column_ids[c] + ": " + d.column_titles[c];
                for (std::uint32_t l = 0; l < d.lines; ++l)
                    column += " " + std::to_string(d.values[std::size_t(l) * d.columns + c]);
                out.push_back(std::move(column));
            }
            return out;
        });
    }
}

// The classification alone computed again after the sort (its parameters
// changed, the analysis kept): each entity's row of coordinates is still
// its own, so the far entity keeps a class of its own.
TEST(SheetSort, AClassificationOfFactorCoordinatesComputedAgainReadsEachEntitysRow) {
    cah_test::cah_setup s({{1, 2, 3, 4, 100}, {2, 1, 4, 3, 90}}, {}, map_ids);
    ASSERT_TRUE(s.link_through_pca());
    s.set("class_nb", 2);
    ASSERT_TRUE(s.run());
    const std::vector<std::int32_t> classes = s.classes();
    ASSERT_EQ(std::count(classes.begin(), classes.end(), classes[4]), 1) << "c (position 5) alone";
    const std::uint32_t analyses = s.acp->run_count();
    ASSERT_NO_FATAL_FAILURE(sort_as_the_sheet_does(*s.first));
    s.set("class_nb", 2);
    ASSERT_TRUE(s.run());
    EXPECT_EQ(s.acp->run_count(), analyses) << "the analysis was not computed again";
    EXPECT_EQ(s.classes(), classes);
}

// The user's second compute: the sheet sorted the list between two
// computes of the same data (the entity d and a without a value). A
// compute reads the entities in the map's order whenever the list was
// sorted, so every results file is the one a compute on the unsorted list
// writes: its rows, their order, the leaves' numbers, the entities listed
// as unavailable and every digit of its numbers.
TEST(SheetSort, AComputeAfterTheSortWritesWhatAComputeBeforeItWrites) {
    const acp_test::bytes missing = {1, 0, 0, 1, 0};
    const std::vector<acp_test::doubles> columns = {
        {1.5, 2.25, 4.1, 8.3, 16.7}, {3.2, 1.1, 4.4, 1.9, 5.6}, {2.2, 7.7, 1.3, 8.8, 2.9}};
    // Each case computes with its first parameters, lets the sheet sort
    // the list when asked, computes with its last parameters and gives the
    // file.
    struct file_case {
        const char* name;
        std::function<texts(bool)> file;
    };
    const auto classification = [&](bool through_pca) {
        return [&, through_pca](bool sort_between) {
            cah_test::cah_setup s(columns, {missing}, map_ids);
            if (!(through_pca ? s.link_through_pca() : s.link())) return texts{};
            if (through_pca) s.set("axis_nb", 2);
            s.set("class_nb", 2);
            if (!s.run()) return texts{};
            if (sort_between) sort_as_the_sheet_does(*s.first);
            s.set("class_nb", 3);
            if (!s.run()) return texts{};
            return tq_cah_report_lines(*s.cah, {4, true, 3, through_pca});
        };
    };
    const std::vector<file_case> cases = {
        {"principal components",
         [&](bool sort_between) {
             acp_test::acp_setup s(columns, {missing});
             s.first->ids = map_ids;
             if (!s.link()) return texts{};
             s.set_axes(true, 1, 3);
             if (!s.run()) return texts{};
             if (sort_between) sort_as_the_sheet_does(*s.first);
             s.set_axes(true, 1, 2);
             if (!s.run()) return texts{};
             return tq_acp_results_lines(*s.acp, tq_read_factor_labels(*s.acp, s.acp->data_count()));
         }},
        {"correspondences",
         [&](bool sort_between) {
             afc_test::afc_setup s({{0, 2, 1, 0, 1}, {1, 1, 2, 2, 2}, {1, 2, 2, 1, 3}}, {2, 2, 3});
             s.parents[0]->ids = map_ids;
             if (!s.link()) return texts{};
             s.set_axes(true, 1, 3);
             if (!s.run()) return texts{};
             if (sort_between) sort_as_the_sheet_does(*s.parents[0]);
             s.set_axes(true, 1, 2);
             if (!s.run()) return texts{};
             tq_factor_labels labels = tq_read_factor_labels(*s.afc, 0);
             const tq_afc_modalities modalities = tq_afc_read_modalities(*s.afc, s.afc->modality_count());
             labels.variables = modalities.names;
             return tq_afc_results_lines(*s.afc, labels, modalities);
         }},
        {"classification", classification(false)},
        {"classification of the components", classification(true)},
    };
    for (const file_case& c : cases) {
        SCOPED_TRACE(c.name);
        const texts unsorted = c.file(false);
        ASSERT_FALSE(unsorted.empty());
        EXPECT_EQ(c.file(true), unsorted);
    }
}

}  // namespace sheet_sort_test
