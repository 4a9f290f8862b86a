// The triangular diagram module and its chart: the North Carolina shares
// against R (tests/fixtures/modules/statistics/make_triangle_winner_reference.R),
// the sum's bounds, the incidents, the inputs it refuses without losing
// anything, and the graduated triangle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/containers/list_view.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoint.h"
#include "geometry/objects/vpoly.h"
#include "geometry/objects/vtext.h"
#include "modules/statistics/triangle/mod_triangle.h"
#include "modules/statistics/triangle/triangle_chart.h"
#include "tests/data/math/reference_file.h"
#include "tests/modules/statistics/acp/acp_setup.h"
#include "tests/support/fixtures.h"

namespace mod_triangle_test {

using doubles = std::vector<double>;
// Marks a share as unavailable in the test tables. NaN compares unequal even to itself, so the
// helper tests for it with std::isnan, and the module receives a flag in its place.
constexpr double missing = std::numeric_limits<double>::quiet_NaN();

std::string text_of(const char* key) { return kel_message_text(key)->to_utf8(); }

// Puts the id in the place of the first "%s" of the catalogue text. A text without "%s" comes back
// unchanged, so the search result is tested before the replacement.
std::string incident(const char* key, const std::string& id) {
    std::string text = text_of(key);
    const std::size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, id);
    return text;
}

// Three share columns named First, Second, Third over one map (a NaN
// value is unavailable), feeding the module.
struct triangle_run {
    // The module and its parents are made in this group. The pointers below are plain ones that
    // free nothing, so they are good only as long as the group lives.
    owned_group g;
    std::vector<test_parent*> parents;
    tq_mod_triangle* triangle = nullptr;

    // Builds the module and one parent per column but links nothing yet. Without ids the entities
    // get the numbered ones, "e1", "e2" and so on.
    explicit triangle_run(const std::vector<doubles>& columns, std::vector<std::string> ids = {}) {
        triangle = make_in<tq_mod_triangle>(g.get());
        // One name per column, taken by position, so a test can pass four columns at most.
        const char* names[] = {"First", "Second", "Third", "Fourth"};
        for (std::size_t c = 0; c < columns.size(); ++c) {
            // The first parent carries the ids and the map. The later ones are built on it, which
            // is what makes the columns share one map.
            test_parent* parent =
                c == 0 ? make_in<test_parent>(g.get()) : make_in<acp_test::column_parent>(g.get(), parents.front());
            if (c == 0) parent->ids = ids.empty() ? acp_test::numbered_ids(columns[0].size()) : ids;
            for (const double v : columns[c]) {
                // Value and flag are pushed together so that both arrays keep one item per entity:
                // NaN becomes value 0 with flag 1, and 20 becomes value 20 with flag 0.
                parent->values.push_back(std::isnan(v) ? 0.0 : v);
                parent->flags.push_back(std::isnan(v) ? 1 : 0);
            }
            kel_string name(names[c]);
            EXPECT_TRUE(parent->set_name(&name));
            parents.push_back(parent);
        }
    }
    // Links the parents in their order, which decides which share is first, second and third, then
    // runs the module. A refused link ends it with false before any computation. Linking waits
    // until here so that a test can still push a parent of its own.
    bool run() {
        for (test_parent* parent : parents)
            if (!parent->can_feed(triangle) || !parent->link_child(triangle)) return false;
        triangle->run();
        return triangle->is_done() && !triangle->has_failed();
    }
    std::vector<std::string> incidents() const {
        std::vector<std::string> out;
        // Children are numbered from 1 up to and including child_count().
        const kel_data_tree& tree = triangle->result_tree();
        for (std::uint32_t i = 1; i <= tree.child_count(); ++i)
            out.push_back(tree.child_at(i)->string_value()->to_utf8());
        return out;
    }
    // Looks for the catalogue text inside each message, so words around it do not matter.
    bool has_message(const char* key) const {
        const std::vector<std::string> messages = messages_of(*triangle);
        const std::string text = text_of(key);
        for (const std::string& m : messages)
            if (m.find(text) != std::string::npos) return true;
        return false;
    }
};

// A chart list that deletes its objects (disposing of a list clears it
// first).
class owned_chart : public kel_vect_list {
public:
    // The objects are deleted while the list still holds them, and the base class then empties the
    // list.
    void clear() override {
        delete_all();
        kel_vect_list::clear();
    }
};

const reference_case& triangle_reference() {
    // Both statics live until the program ends, so the returned reference stays valid, and the
    // file is read on the first call alone. When the case is not found the empty one is returned,
    // and the caller's check of the sections fails.
    static const auto cases =
        read_reference_cases(ostrel_test::fixture_file("modules/statistics/triangle_winner_reference.txt"));
    static const reference_case empty;
    for (const auto& [name, c] : cases)
        if (name == "triangle") return c;
    return empty;
}

// The state column of the reference drives the whole test: 0 is a drawn county, 1 one with an
// unavailable share, 2 one with a bad sum. Expected incidents and points are both derived from it.
TEST(TriangleModule, NorthCarolinaSharesAsRFlagsAndPlacesThem) {
    const reference_case& r = triangle_reference();
    ASSERT_TRUE(r.contains("shares") && r.contains("state") && r.contains("points") && r.contains("fips"));
    const reference_section& shares = r.at("shares");
    std::vector<std::string> ids;
    // The numbers are read as doubles. Without the cast std::to_string would write 37001 as
    // "37001.000000", and the ids would not match.
    for (const double f : r.at("fips").values) ids.push_back(std::to_string(static_cast<long>(f)));
    triangle_run run(acp_test::columns_of(shares), ids);
    ASSERT_TRUE(run.run()) << ::testing::PrintToString(messages_of(*run.triangle));

    // Flags and incidents in entity order, as R's sums say.
    std::vector<std::string> expected;
    const std::span<const std::uint8_t> flags = run.triangle->flags();
    // Asserted before the loop, which indexes the flags by the rows of the reference.
    ASSERT_EQ(flags.size(), shares.rows);
    std::uint32_t drawn = 0, unavailable = 0, bad = 0;
    for (std::uint32_t i = 0; i < shares.rows; ++i) {
        const int state = static_cast<int>(r.at("state").values[i]);
        EXPECT_EQ(flags[i] != 0, state != 0) << "county " << ids[i];
        if (state == 1) expected.push_back(incident("triangle_unavail", ids[i])), ++unavailable;
        if (state == 2) expected.push_back(incident("triangle_bad_sum", ids[i])), ++bad;
        drawn += state == 0;
    }
    // The reference must hold both kinds of refused county, or the comparison of incidents would
    // pass without testing them.
    ASSERT_GT(unavailable, 0u);
    ASSERT_GT(bad, 0u);
    EXPECT_EQ(run.incidents(), expected);

    // The chart's points where R puts them, with their counties' ids.
    kel_owned<kel_data_tree> tree(run.triangle->save_parameters());
    ASSERT_TRUE(tree);
    const tq_triangle_data data = tq_triangle_load(*run.triangle, true, tree.get());
    // The chart data holds the incidents as one text with one more character after each: two
    // incidents of 10 and 12 characters give 24.
    EXPECT_EQ(data.incidents.size(), [&] {
        std::size_t n = 0;
        for (const std::string& e : expected) n += e.size() + 1;
        return n;
    }());
    auto chart = kel_make<owned_chart>();
    ASSERT_TRUE(tq_build_triangle_chart(data, *chart));
    std::vector<const kel_vpoint*> points;
    // The list also holds lines and texts. Keeping just the points preserves their order, on which
    // the pairing below relies.
    for (const kel_vect_object* o : kel_list_view<const kel_vect_object>(chart.get()))
        if (const auto* p = dynamic_cast<const kel_vpoint*>(o)) points.push_back(p);
    ASSERT_EQ(points.size(), drawn);
    const reference_section& xy = r.at("points");
    // Counts drawn counties only. With the states 0, 1, 0 the points 0 and 1 belong to the
    // counties 0 and 2. The size check above keeps k within the points.
    std::size_t k = 0;
    for (std::uint32_t i = 0; i < shares.rows; ++i) {
        if (r.at("state").values[i] != 0) continue;
        const kel_vector at = points[k]->get_anchor_point();
        EXPECT_NEAR(at.x, xy.at(i, 0), 1e-9) << "county " << ids[i];
        EXPECT_NEAR(at.y, xy.at(i, 1), 1e-9) << "county " << ids[i];
        ASSERT_NE(points[k]->get_id(), nullptr);
        EXPECT_EQ(points[k]->get_id()->text->to_utf8(), ids[i]);
        ++k;
    }
}

// One entity per row: its shares and whether it is drawn.
struct sum_case {
    const char* what;
    doubles shares;
    const char* incident;  // null: drawn
};

TEST(TriangleModule, SumsWithinTheBoundsAreDrawn) {
    const sum_case cases[] = {
        {"thirds", {33.3333, 33.3333, 33.3334}, nullptr},
        {"lower bound", {99.999, 0, 0}, nullptr},
        {"upper bound", {100.0001, 0, 0}, nullptr},
        {"just below the lower bound", {99.9989, 0, 0}, "triangle_bad_sum"},
        {"just above the upper bound", {100.00011, 0, 0}, "triangle_bad_sum"},
        {"off by 0.002", {30, 30, 39.998}, "triangle_bad_sum"},
        {"second missing", {50, missing, 50}, "triangle_unavail"},
        {"all of the first", {100, 0, 0}, nullptr},
    };
    std::vector<doubles> columns(3);
    // Turns the rows into the three columns the module takes. The row "second missing" is stored
    // as 50, 0, 50, which sums to exactly 100, so only its flag can keep it from being drawn.
    for (const sum_case& c : cases)
        for (std::size_t k = 0; k < 3; ++k) columns[k].push_back(c.shares[k]);
    triangle_run run(columns);
    ASSERT_TRUE(run.run());
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(run.triangle->flags()[i] != 0, cases[i].incident != nullptr) << cases[i].what;
        // The ids count from 1: the row at index 3, just below the lower bound, is "e4".
        if (cases[i].incident) expected.push_back(incident(cases[i].incident, "e" + std::to_string(i + 1)));
    }
    EXPECT_EQ(run.incidents(), expected);
    // The parameter tree carries the incidents.
    kel_owned<kel_data_tree> tree(run.triangle->save_parameters());
    const kel_data_tree* copy = kel_dt_typed_child(tree.get(), "result_tree", kel_dt_string_list);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->child_count(), expected.size());
}

TEST(TriangleModule, EveryEntityValidGivesTheSingleGoodIncident) {
    // Both entities sum to 100 (20 + 30 + 50 and 70 + 10 + 20). The list is then not empty but
    // holds one text saying so.
    triangle_run run({{20, 70}, {30, 10}, {50, 20}});
    ASSERT_TRUE(run.run());
    EXPECT_EQ(run.incidents(), (std::vector<std::string>{text_of("triangle_good")}));
}

// After a refusal the module must hold no incidents and no shares, and the parents must still give
// their own values.
TEST(TriangleModule, BadInputsSayWhyAndLoseNothing) {
    struct bad_case {
        const char* what;
        std::vector<doubles> columns;
        const char* message;
    };
    const bad_case cases[] = {
        {"all missing", {{missing, 10}, {50, missing}, {50, 50}}, "err_all_unavail"},
        {"no sum of 100", {{50, 10}, {50, missing}, {50, 50}}, "triangle_all_bad_sum"},
    };
    // In the second case one entity sums to 150 and the other is unavailable. A single entity with
    // all its shares is enough to get the message about sums instead of the one about missing
    // values.
    for (const bad_case& c : cases) {
        triangle_run run(c.columns);
        EXPECT_FALSE(run.run()) << c.what;
        EXPECT_TRUE(run.has_message(c.message)) << c.what << ::testing::PrintToString(messages_of(*run.triangle));
        EXPECT_EQ(run.triangle->result_tree().child_count(), 0u) << c.what;
        EXPECT_TRUE(run.triangle->first_share().empty()) << c.what;
        EXPECT_EQ(run.parents[2]->get_output_values()[1], 50) << c.what;
    }
    {
        // Two inputs: the module is not complete and does not compute.
        triangle_run run({{50, 10}, {50, 90}});
        EXPECT_FALSE(run.triangle->inputs_complete());
        // The pairs already sum to 100 (50 + 50 and 10 + 90), so the shares themselves give no
        // reason to refuse.
        EXPECT_FALSE(run.run());
        EXPECT_TRUE(run.triangle->first_share().empty());
        EXPECT_EQ(run.parents[1]->get_output_values()[1], 90);
    }
    {
        // A third input on a map of its own.
        triangle_run run({{50, 10}, {50, 90}});
        // A plain test_parent is not built on the first one, so its map is another one even though
        // the ids are equal. Its zeros keep both sums at 100, which leaves the map as the only
        // thing wrong.
        auto* other = make_in<test_parent>(run.g.get());
        other->ids = {"e1", "e2"};
        other->values = {0, 0};
        other->flags = {0, 0};
        // Pushed before run(), so it is linked as the third share.
        run.parents.push_back(other);
        EXPECT_FALSE(run.run());
        EXPECT_TRUE(run.has_message("err_mod_input_not_set")) << ::testing::PrintToString(messages_of(*run.triangle));
        EXPECT_TRUE(run.triangle->first_share().empty());
        EXPECT_EQ(other->get_output_values()[0], 0);
        EXPECT_EQ(run.parents[1]->get_output_values()[1], 90);
    }
}

// The texts of the chart in order, with their anchors.
struct chart_text {
    std::string text;
    kel_vector at;
    std::uint16_t anchor;
};

// The corners checked here fit an equilateral triangle of side 800: x = 150 + 8 * first + 4 *
// second and y = 150 + 4 * sqrt(3) * second. The third share is not passed, as it is what remains
// to 100.
TEST(TriangleChart, CornersGraduationsAndTitles) {
    EXPECT_NEAR(tq_triangle_point(100, 0).x, 950, 1e-9);  // B
    EXPECT_NEAR(tq_triangle_point(100, 0).y, 150, 1e-9);
    EXPECT_NEAR(tq_triangle_point(0, 100).x, 550, 1e-9);  // C
    EXPECT_NEAR(tq_triangle_point(0, 100).y, 150 + 400 * std::sqrt(3.0), 1e-9);
    EXPECT_NEAR(tq_triangle_point(0, 0).x, 150, 1e-9);  // A
    EXPECT_NEAR(tq_triangle_point(0, 0).y, 150, 1e-9);
    // 33.33 is not quite a third, which puts x at 549.96 and explains the wider tolerance.
    const kel_vector centre = tq_triangle_point(33.33, 33.33);
    EXPECT_NEAR(centre.x, 550, 0.1);
    EXPECT_NEAR(centre.y, 150 + 400 * std::sqrt(3.0) / 3, 0.1);

    tq_triangle_data data;
    data.has_results = true;
    data.titles[0] = "Farms";
    data.titles[1] = "Towns";
    data.titles[2] = "Woods";
    auto chart = kel_make<owned_chart>();
    ASSERT_TRUE(tq_build_triangle_chart(data, *chart));
    std::vector<chart_text> texts;
    std::size_t lines = 0;
    for (const kel_vect_object* o : kel_list_view<const kel_vect_object>(chart.get())) {
        if (const auto* t = dynamic_cast<const kel_vtext*>(o))
            texts.push_back({t->get_text()->to_utf8(), t->get_position(), t->get_anchor()});
        if (dynamic_cast<const kel_vpoly*>(o)) ++lines;
    }
    EXPECT_EQ(lines, 28u);  // 27 graduations and the outline
    // 27 labels and 3 titles. It must hold before the fixed indices up to 29 are used.
    ASSERT_EQ(texts.size(), 30u);
    // First share 10 .. 90 under the base from A to B, centred.
    for (int n = 1; n <= 9; ++n) {
        const chart_text& t = texts[std::size_t(n - 1)];
        EXPECT_EQ(t.text, std::to_string(10 * n));
        // Ten percent is 80 units of the side, and the label stands 30 to the left: 200 for n = 1.
        EXPECT_NEAR(t.at.x, 150 + 80 * n - 30, 1e-9);
        EXPECT_LT(t.at.y, 150);
        EXPECT_EQ(t.anchor, kel_anchor_centre);
    }
    // Third share 90 .. 10 left of AC going up from A to C.
    for (int n = 1; n <= 9; ++n) {
        const chart_text& t = texts[std::size_t(8 + n)];
        EXPECT_EQ(t.text, std::to_string((10 - n) * 10));
        // The label lies 80 * n + 30 units along the side, and sqrt(3) / 2 turns that length into
        // a height: 110 units give about 95.3 for n = 1.
        EXPECT_NEAR(t.at.y, 150 + (80 * n + 30) * std::sqrt(3.0) / 2, 1e-9);
        EXPECT_EQ(t.anchor, kel_anchor_baseline_right);
    }
    // Second share 10 .. 90 right of BC going up from B to C.
    for (int n = 1; n <= 9; ++n) {
        const chart_text& t = texts[std::size_t(17 + n)];
        EXPECT_EQ(t.text, std::to_string(10 * n));
        // Going 80 units up BC moves 40 to the left; the label then stands 30 to the right. For n
        // = 5 that is 950 - 200 + 30 = 780.
        EXPECT_NEAR(t.at.x, 950 - 40 * n + 30, 1e-9);
        EXPECT_NEAR(t.at.y, 150 + 80 * n * std::sqrt(3.0) / 2, 1e-9);
        EXPECT_EQ(t.anchor, kel_anchor_baseline_left);
    }
    EXPECT_EQ(texts[27].text, "Farms");
    EXPECT_NEAR(texts[27].at.x, 550, 1e-9);
    EXPECT_NEAR(texts[27].at.y, 0, 1e-9);
    EXPECT_EQ(texts[28].text, "Towns");
    // 750 is the middle of BC, between 950 and 550, and the title stands 150 further out. The
    // third title mirrors it from 350, the middle of AC.
    EXPECT_NEAR(texts[28].at.x, 750 + 150, 1e-9);
    EXPECT_EQ(texts[29].text, "Woods");
    EXPECT_NEAR(texts[29].at.x, 350 - 150, 1e-9);

    // Without results nothing is drawn.
    auto none = kel_make<owned_chart>();
    EXPECT_FALSE(tq_build_triangle_chart(tq_triangle_data{}, *none));
    EXPECT_EQ(none->count(), 0u);
}

}  // namespace mod_triangle_test
