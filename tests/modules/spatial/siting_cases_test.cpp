// The site-location simulation's headless parts on small grids whose cells
// are known: the sums within a radius and the objective radius (one table
// of cases), then the site records (text and tree form).
//
// Every map spans 35 x 35 units, so that the quick grid's cells are 1 x 1
// with centres at 0.5, 1.5, ...; an absolute input of value 1225 on the
// whole square gives every cell 1.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoint.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/spatial/siting/site_info.h"
#include "modules/spatial/siting/site_sums.h"
#include "tests/modules/spatial/overlay_parents.h"

namespace siting_cases_test {

using namespace overlay_parents;

// One numeric input covering the square with one value.
struct layer {
    // Decides, together with the sign of the value, whether the input may be summed at all.
    // Relative inputs are left out whatever their value.
    tq_agbef_type type;
    double value;
};

// Keeps the maps, values and flags alive for as long as the grid is used. A check may therefore
// use the grid after run_grid has returned, without asking what the grid still refers to.
struct grid_run {
    std::vector<kel_owned<kel_vect_list>> maps;
    std::vector<std::vector<double>> values;
    std::vector<std::vector<std::uint8_t>> flags;
    std::vector<tq_agbef_type> types;
    tq_potential_grid grid;

    // The body runs before the members are destroyed, so each list can still delete its objects
    // here before its owner lets go of the list itself.
    ~grid_run() {
        for (auto& m : maps)
            if (m) m->delete_all();
    }
};

// Builds one map per layer, then the grid over all of them. It returns void because the ASSERT
// macros need that, so a failed step ends only this function and the caller has to ask
// HasFatalFailure.
void run_grid(const std::vector<layer>& layers, grid_run& run) {
    std::vector<tq_potential_input> inputs;
    std::vector<const kel_vect_object*> objects;
    // Sized before the loop, because the loop assigns to element i by index instead of appending.
    run.values.resize(layers.size());
    run.flags.resize(layers.size());
    for (std::size_t i = 0; i < layers.size(); ++i) {
        kel_owned<kel_vect_list> map = kel_make<kel_vect_list>();
        ASSERT_TRUE(map->append_or_discard(make_object(square("D" + std::to_string(i), 0, 0, 35))));
        // The bounds must be current before the frame is derived from the first map's bounds
        // further down.
        map->update_bounds();
        for (const kel_vect_object* o : *map) objects.push_back(o);
        // Each map holds a single object, so one value and one flag are enough for it.
        run.values[i] = {layers[i].value};
        run.flags[i] = {0};
        run.types.push_back(layers[i].type);
        // The raw pointer is taken before the next line moves the ownership into run. The list
        // stays where it is, so the pointer still holds when compute_cell_values reads the inputs.
        inputs.push_back({layers[i].type, 1.0, true, map.get(), run.values[i], run.flags[i]});
        run.maps.push_back(std::move(map));
    }
    const tq_potential_frame frame = tq_potential_frame_of(run.maps.front()->bounds, true, tq_action_ray::small);
    // Every expected sum below counts cells of this size. With another cell size they would all be
    // wrong for a reason unrelated to the summing.
    ASSERT_DOUBLE_EQ(frame.cell_size, 1.0);
    const tq_potential_watch watch;
    // The cells must exist before values can be spread over them, so build_grid comes before
    // compute_cell_values.
    ASSERT_EQ(run.grid.build_grid(objects, *run.maps.front(), frame, std::uint32_t(layers.size()), watch),
              tq_potential_failure::none);
    ASSERT_EQ(run.grid.compute_cell_values(inputs, watch), tq_potential_failure::none);
}

// Asks for a single input through an index list of one, so front() is that input's sum.
double sum_of(const tq_potential_grid& grid, kel_vector at, double r, std::uint32_t input = 0) {
    const std::uint32_t index[] = {input};
    return sums_within_radius(grid, at, r, index).front();
}

struct sums_case {
    const char* name;
    std::vector<layer> layers;
    std::function<void(const grid_run&)> check;
};

// 1225 over 35 x 35 = 1225 cells gives 1 a cell, so a sum over this layer is simply the number of
// cells gathered.
const layer ones{tq_agbef_type::absolute, 1225.0};
const tq_siting_extent whole{35, 35};

TEST(SiteSums, EdgeCases) {
    const std::vector<sums_case> cases = {
        {"a cell exactly at the distance is left out",
         {ones},
         [](const grid_run& r) {
             // From a corner cell: (3, 0) and (0, 3) lie at 3 exactly.
             EXPECT_EQ(sum_of(r.grid, {0.5, 0.5}, 3.0), 9.0);
             // At 3.0 the offsets 0 to 2 in both directions count, 3 x 3 = 9, since even (2, 2)
             // lies at only 2.83. The tiny increase lets in (3, 0) and (0, 3), which makes 11.
             EXPECT_EQ(sum_of(r.grid, {0.5, 0.5}, 3.0 + 1e-9), 11.0);
             // Inside: the twelve cells at 5 exactly, (3, 4) among them.
             EXPECT_EQ(sum_of(r.grid, {17.5, 17.5}, 5.0), 69.0);
             // The twelve are (5, 0) and (0, 5) with their signs, 4 cells, and (3, 4) and (4, 3)
             // with theirs, 8 cells: 69 + 12 = 81.
             EXPECT_EQ(sum_of(r.grid, {17.5, 17.5}, 5.0 + 1e-9), 81.0);
             // The point is itself a cell centre, at distance 0. Since a cell must lie nearer than
             // the radius, a radius of 0 leaves out even this one.
             EXPECT_EQ(sum_of(r.grid, {17.5, 17.5}, 0.0), 0.0);
             // Beyond the map nothing is gathered.
             EXPECT_EQ(sum_of(r.grid, {-10, 17.5}, 10.0), 0.0);
         }},
        {"only absolute data and simulation data without negatives are summed",
         {ones,
          {tq_agbef_type::relative, 2.0},
          {tq_agbef_type::simulation, 2450.0},
          {tq_agbef_type::absolute, -1225.0},
          {tq_agbef_type::simulation, -1225.0}},
         [](const grid_run& r) {
             const std::vector<std::uint32_t> summable = summable_inputs(r.grid, r.types);
             EXPECT_EQ(summable, (std::vector<std::uint32_t>{0, 2}));
             // A radius of 1.1 takes the centre cell and its four direct neighbours, while the
             // diagonal ones at 1.41 stay out. That is 5 cells at 1 and, for the simulation input,
             // 5 cells at 2450 / 1225 = 2. The sums follow the order of the index list.
             EXPECT_EQ(sums_within_radius(r.grid, {17.5, 17.5}, 1.1, summable), (std::vector<double>{5.0, 10.0}));
             EXPECT_EQ(r.grid.total()[0], 1225.0);
         }},
        {"an objective of 0 (or below) is reached at once",
         {ones},
         [](const grid_run& r) {
             for (const double objective : {0.0, -5.0}) {
                 const std::optional<double> radius = objective_radius(r.grid, {17.5, 17.5}, objective, 0, whole);
                 ASSERT_TRUE(radius.has_value()) << objective;
                 EXPECT_GE(*radius, 0.0) << objective;
                 // The radius may stop slightly above 0, but by no more than the search precision.
                 EXPECT_LE(*radius, tq_siting_precision) << objective;
             }
         }},
        {"an input whose total is 0 is no usable objective",
         {{tq_agbef_type::absolute, 0.0}},
         [](const grid_run& r) {
             EXPECT_EQ(r.grid.total()[0], 0.0);
             EXPECT_FALSE(objective_radius(r.grid, {17.5, 17.5}, 10.0, 0, whole).has_value());
             // An objective of 0 would be reached at once on other inputs, but a total of 0 is
             // decisive and still gives no radius.
             EXPECT_FALSE(objective_radius(r.grid, {17.5, 17.5}, 0.0, 0, whole).has_value());
         }},
        {"an unknown input or an objective that is no number gives no radius",
         {ones},
         [](const grid_run& r) {
             // The run has a single layer, so index 1 lies just past the last input.
             EXPECT_FALSE(objective_radius(r.grid, {17.5, 17.5}, 10.0, 1, whole).has_value());
             EXPECT_FALSE(objective_radius(r.grid, {17.5, 17.5}, std::nan(""), 0, whole).has_value());
         }},
        {"an estimate beyond the interval's top ends halfway between them",
         {ones},
         [](const grid_run& r) {
             // W = H = 4: the top is 2, the estimate sqrt(16 x 1000 / 1225 pi).
             const double estimate = std::sqrt(16.0 * 1000.0 / (std::numbers::pi * 1225.0));
             // The estimate is the radius of a circle holding the objective if the total were
             // spread evenly over the extent: 16 x 1000 / 1225 = 13.06 in area, so about 2.04 in
             // radius. The case only means something while this exceeds the top of 2.
             ASSERT_GT(estimate, 2.0);
             const std::optional<double> radius = objective_radius(r.grid, {0.5, 0.5}, 1000.0, 0, {4, 4});
             ASSERT_TRUE(radius.has_value());
             EXPECT_DOUBLE_EQ(*radius, (estimate + 2.0) / 2);
         }},
        {"the objective radius is where the sum first reaches the objective",
         {ones},
         [](const grid_run& r) {
             // Nine cells need the diagonal neighbours, at sqrt(2).
             const std::optional<double> radius = objective_radius(r.grid, {17.5, 17.5}, 9.0, 0, whole);
             ASSERT_TRUE(radius.has_value());
             EXPECT_NEAR(*radius, std::sqrt(2.0), 2e-5);
             EXPECT_GE(sum_of(r.grid, {17.5, 17.5}, *radius + 2e-5), 9.0);
             // Just below sqrt(2) only the centre and its four direct neighbours count, 5 cells,
             // so the sum jumps from 5 to 9 within this narrow band.
             EXPECT_LT(sum_of(r.grid, {17.5, 17.5}, *radius - 2e-5), 9.0);
         }},
    };
    for (const sums_case& c : cases) {
        SCOPED_TRACE(c.name);
        grid_run run;
        run_grid(c.layers, run);
        // A failed ASSERT in run_grid leaves only that function. Without this the check would read
        // a grid that was not fully built.
        if (HasFatalFailure()) return;
        c.check(run);
    }
}

// ---- site records

struct point_owner {
    kel_owned<kel_vect_object> object;
    // The cast is unchecked, so the owner must hold a point. The reference is good only while this
    // owner lives.
    const kel_vpoint& get() const { return *static_cast<const kel_vpoint*>(object.get()); }
};

point_owner site_point(const std::string& id, const std::string& name) {
    shape s = point(id, 3, 4);
    s.name = name;
    return {kel_owned<kel_vect_object>(make_object(s))};
}

// Returns a value, so it can only use EXPECT. A null text fails the test and then yields an empty
// string instead of being dereferenced.
std::string text_of(const kel_agaft_info& site) {
    kel_owned<kel_string> text = site_text(site);
    EXPECT_TRUE(text);
    return text ? text->to_utf8() : std::string();
}

TEST(SiteRecords, TextAndTreeForm) {
    struct text_case {
        const char* name;
        std::string point_name;
        bool has_negative;
        std::vector<kel_agaft_data_info> data;
        std::string want;
    };
    // With negative values one fixed line replaces the sums in the text, yet the data themselves
    // stay in the record, and the tree form below must still return them.
    const std::vector<text_case> cases = {
        {"sums in order, grouped",
         "Big",
         false,
         {{"births", 1234567.5}, {"share", 0.25}},
         "Big :\n   births : 1 234 567.5\n   share : 0.25\n\n"},
        {"negative values are not added", "Big", true, {{"births", 3.0}}, "Big :\nCannot add values\n"},
        {"a point without a name", "", false, {}, " :\n\n"},
    };
    for (const text_case& c : cases) {
        SCOPED_TRACE(c.name);
        kel_agaft_info site;
        const point_owner p = site_point("S1", c.point_name);
        ASSERT_TRUE(site.set_point(p.get()));
        site.has_negative = c.has_negative;
        site.data = c.data;
        EXPECT_EQ(text_of(site), c.want);

        // The tree form gives back what the panel reads.
        kel_owned<kel_data_tree> root = kel_make<kel_data_tree>();
        ASSERT_TRUE(root);
        const kel_data_tree* node = site.to_tree(root.get());
        ASSERT_TRUE(node);
        // No point is ever set on this record, so its id and name can only come from the tree.
        kel_agaft_info back;
        ASSERT_TRUE(back.from_tree(node));
        EXPECT_EQ(back.point_id(), "S1");
        EXPECT_EQ(back.point_name(), c.point_name);
        EXPECT_EQ(back.has_negative, c.has_negative);
        EXPECT_EQ(back.data, c.data);
    }
}

TEST(SiteRecords, ReadingSkipsWhatHasAnotherType) {
    kel_owned<kel_data_tree> root = kel_make<kel_data_tree>();
    ASSERT_TRUE(root);
    kel_data_tree* node = tq_tree_append_node(root.get(), "site_info", kel_dt_untyped_list);
    ASSERT_TRUE(node);
    // An integer where a string is expected: the id must stay empty rather than turn into "7".
    ASSERT_TRUE(node->set_child_integer("point_id", 7));
    const kel_string name("Shop");
    ASSERT_TRUE(node->set_child_string("point_name", &name));
    kel_data_tree* list = tq_tree_put_list(node, "data_info_list", kel_dt_untyped_list);
    ASSERT_TRUE(list);
    // An entry that is no list stands before the good one, so reading has to step over it and go
    // on.
    ASSERT_TRUE(tq_tree_append_node(list, "data_info", kel_dt_string));
    kel_data_tree* item = tq_tree_append_node(list, "data_info", kel_dt_untyped_list);
    const kel_string data_name("births");
    ASSERT_TRUE(item && item->set_child_string("data_name", &data_name) && item->set_child_double("data_value", 4.5));

    kel_agaft_info site;
    // Filled beforehand to tell keeping from replacing: the flag, absent from the tree, survives,
    // while the two old entries give way to the single one read.
    site.has_negative = true;
    site.data = {{"old", 1.0}, {"older", 2.0}};
    ASSERT_TRUE(site.from_tree(node));
    EXPECT_EQ(site.point_id(), "");
    EXPECT_EQ(site.point_name(), "Shop");
    EXPECT_TRUE(site.has_negative);  // no "has_negative": kept
    EXPECT_EQ(site.data, (std::vector<kel_agaft_data_info>{{"births", 4.5}}));
}

// A new site is drawn small, with the built-in circle, in red circles.
TEST(SiteRecords, SettingsStartSmallWithRedFills) {
    const tq_agaft_site_settings settings;
    ASSERT_TRUE(settings.valid());
    EXPECT_TRUE(settings.symbol.empty());
    EXPECT_EQ(settings.size, tq_agaft_size::small);
    // The circle and its shadow are two separate fills, and both must start as plain red without a
    // hatch.
    for (const kel_gfill* fill : {settings.circle_fill.get(), settings.shadow_fill.get()}) {
        ASSERT_TRUE(fill->color);
        EXPECT_EQ(fill->color->red, 255);
        EXPECT_EQ(fill->color->green, 0);
        EXPECT_EQ(fill->color->blue, 0);
        EXPECT_EQ(fill->has_hatch, 0);
    }
}

}  // namespace siting_cases_test
