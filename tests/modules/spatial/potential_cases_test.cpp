// The potential analysis on small maps whose grids are known: one table of
// grid cases (cell values, potential, classes) run through the grid's
// steps, one table of module runs (loading rules, saved settings, bad
// inputs and their messages).
//
// Most maps span 35 x 35 units, so that quick cells are 1 x 1 with centres
// at 0.5, 1.5, ... and the small action radius is 3.5.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vect_list.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/spatial/potential/mod_agbef.h"
#include "tests/modules/spatial/overlay_parents.h"

namespace potential_cases_test {

using namespace overlay_parents;

// The four corners as a flat list of x, y pairs. The first corner is not repeated: kind::closed
// makes the outline a polygon.
shape box_poly(const std::string& id, double x0, double y0, double x1, double y1) {
    return {id, kind::closed, {x0, y0, x1, y0, x1, y1, x0, y1}, {}};
}

// ---- grid cases

struct layer {
    tq_agbef_type type;
    double coefficient;
    // True for data, whose values go to the cells under its polygons; false for a network, whose
    // cells get 1 - distance / radius, down to 0 at the radius.
    bool numeric;
    std::vector<shape> shapes;
    std::vector<double> values = {};  // numeric: per object
};

struct grid_run {
    std::vector<kel_owned<kel_vect_list>> maps;
    std::vector<std::vector<double>> values;
    std::vector<std::vector<std::uint8_t>> flags;
    tq_potential_grid grid;
    std::vector<double> combined;  // the potential before smoothing
    tq_potential_failure failure = tq_potential_failure::none;
    double cell = 0, radius = 0;

    // delete_all() frees the objects that make_object() created while the lists still exist: this
    // body runs before the members are destroyed.
    ~grid_run() {
        for (auto& m : maps)
            if (m) m->delete_all();
    }
    // Slot of the interior cell whose centre is (x, y) in a 35 x 35 map.
    std::uint32_t slot(double x, double y) const {
        // The cast cuts a centre down to its cell's number, and the first column and row skip the
        // slots before the interior. With cells of 1, (10.5, 34.5) is column 10 and row 34 of the
        // interior; the map must start at (0, 0).
        const auto c = static_cast<std::uint32_t>(x / cell) + grid.first_column();
        const auto r = static_cast<std::uint32_t>(y / cell) + grid.first_row();
        return r * grid.stride() + c;
    }
};

// Takes the grid through its steps in the order they depend on: cells, values, combining,
// smoothing, classes, outlines. It returns void because ASSERT_* needs that. A failure to build
// the grid or the outlines is left in run.failure for the case to judge; one in between ends the
// run as a test failure.
void run_grid(const std::vector<layer>& layers, grid_run& run) {
    std::vector<tq_potential_input> inputs;
    std::vector<const kel_vect_object*> objects;
    kel_bounds bounds;
    // Sized before the loop, so that the elements handed to inputs are not moved by later growth.
    run.values.resize(layers.size());
    run.flags.resize(layers.size());
    for (std::size_t i = 0; i < layers.size(); ++i) {
        kel_owned<kel_vect_list> map = kel_make<kel_vect_list>();
        for (const shape& s : layers[i].shapes) ASSERT_TRUE(map->append_or_discard(make_object(s)));
        map->update_bounds();
        if (i == 0)
            bounds = map->bounds;
        else
            bounds.extend_to_bounds(map->bounds);
        for (const kel_vect_object* o : *map) objects.push_back(o);
        run.values[i] = layers[i].values;
        // Networks list no values, so they are padded with zeros to one value per object; no
        // object is flagged.
        run.values[i].resize(map->count(), 0.0);
        run.flags[i].assign(map->count(), 0);
        inputs.push_back(
            {layers[i].type, layers[i].coefficient, layers[i].numeric, map.get(), run.values[i], run.flags[i]});
        run.maps.push_back(std::move(map));
    }
    const tq_potential_frame frame = tq_potential_frame_of(bounds, true, tq_action_ray::small);
    run.cell = frame.cell_size;
    run.radius = frame.action_radius;
    const tq_potential_watch watch;
    run.failure = run.grid.build_grid(objects, *run.maps.front(), frame, std::uint32_t(layers.size()), watch);
    if (run.failure != tq_potential_failure::none) return;
    ASSERT_EQ(run.grid.compute_cell_values(inputs, watch), tq_potential_failure::none);
    run.grid.combine(inputs);
    // Copied here because smooth() changes the potential, and the cases check exact values of the
    // combined one.
    run.combined.assign(run.grid.potential().begin(), run.grid.potential().end());
    run.grid.smooth();
    ASSERT_EQ(run.grid.classify_cells(watch), tq_potential_failure::none);
    run.failure = run.grid.build_class_polygons(watch);
}

struct grid_case {
    const char* name;
    std::vector<layer> layers;
    std::function<void(const grid_run&)> check;
};

// One polygon over the whole map, so every cell is kept and has the value 3. As the value is the
// same everywhere it adds nothing to the potential, and the cases using it see the networks' part
// alone.
const layer full_data{tq_agbef_type::relative, 1.0, true, {box_poly("D", 0, 0, 35, 35)}, {3.0}};

TEST(PotentialGrid, EdgeCases) {
    const std::vector<grid_case> cases = {
        {"points as data leave every cell at 0 and the potential to the network",
         {{tq_agbef_type::absolute, 1.0, true, {point("P1", 3, 3), point("P2", 20, 20)}, {5.0, 7.0}},
          {tq_agbef_type::attractive, 1.0, false, {box_poly("N", 0, 0, 35, 35)}}},
         [](const grid_run& r) {
             EXPECT_EQ(r.failure, tq_potential_failure::none);
             for (std::uint32_t k = 0; k < r.grid.cell_count(); ++k) {
                 if (!r.grid.cell_at(k)) continue;
                 EXPECT_EQ(r.grid.flags_of(0)[k], 0) << k;
                 EXPECT_EQ(r.grid.values_of(0)[k], 0.0) << k;
                 // The polygon N covers each cell, so the distance is 0 and the network gives 1 *
                 // 1; the data adds 0.
                 EXPECT_DOUBLE_EQ(r.combined[k], 1.0) << k;
             }
             EXPECT_EQ(r.grid.minimum()[0], 0.0);
             EXPECT_EQ(r.grid.maximum()[0], 0.0);
             EXPECT_EQ(r.grid.total()[0], 0.0);
         }},
        {"a cell covered for 40 % has no value, no potential and no class; equal potentials are class 10",
         {{tq_agbef_type::relative,
           1.0,
           true,
           {box_poly("D", 0, 0, 35, 34.4), box_poly("E", 34.9, 34.9, 35, 35)},
           {3.0, 3.0}}},
         [](const grid_run& r) {
             EXPECT_EQ(r.failure, tq_potential_failure::none);
             // D ends at y = 34.4, so it covers 0.4 of the cell from 34 to 35 and all of the one
             // below. E only stretches the map to 35, which keeps the cells at 1 x 1.
             const std::uint32_t top = r.slot(10.5, 34.5), below = r.slot(10.5, 33.5);
             ASSERT_TRUE(r.grid.cell_at(top) && r.grid.cell_at(below));
             EXPECT_EQ(r.grid.flags_of(0)[top], 1);
             EXPECT_EQ(r.grid.potential_flags()[top], 1);
             EXPECT_EQ(r.grid.cell_classes()[top], 0);
             EXPECT_EQ(r.grid.values_of(0)[below], 3.0);
             for (std::uint32_t k = 0; k < r.grid.cell_count(); ++k)
                 if (!r.grid.potential_flags()[k]) {
                     EXPECT_EQ(r.grid.cell_classes()[k], 10) << k;
                 }
             // The classless top row is left out of the outlines: one class, one outline.
             ASSERT_EQ(r.grid.class_polygons()->count(), 1u);
             // An outline that took in the top row would reach 35, outside the tolerance of half a
             // cell.
             EXPECT_NEAR(r.grid.class_polygons()->first_object()->bounds.max.y, 34, 0.5);
         }},
        {"absolute data is spread over its polygon's area: 1207.5 over 603.75 gives 2 a cell",
         {{tq_agbef_type::absolute,
           1.0,
           true,
           {box_poly("D", 0, 0, 35, 17.25), box_poly("E", 34.9, 34.9, 35, 35)},
           {1207.5, 1.0}}},
         [](const grid_run& r) {
             EXPECT_EQ(r.grid.values_of(0)[r.slot(10.5, 5.5)], 2.0);
             EXPECT_EQ(r.grid.flags_of(0)[r.slot(10.5, 17.5)], 1);  // a quarter covered
             // Only the 17 full rows count: 35 cells each at 2 gives 1190. The quarter-covered row
             // is flagged and adds nothing.
             EXPECT_DOUBLE_EQ(r.grid.total()[0], 2.0 * 35 * 17);
             EXPECT_EQ(r.grid.minimum()[0], 2.0);
             EXPECT_EQ(r.grid.negative()[0], 0);
         }},
        {"a blocking network zeroes the potential within 15 % of the radius and hides the inputs after it",
         {full_data,
          {tq_agbef_type::blocking, 0.0, false, {line("B", {0, 17.5, 35, 17.5})}},
          {tq_agbef_type::attractive, 1.0, false, {point("A", 10.5, 17.5)}}},
         [](const grid_run& r) {
             const std::uint32_t on = r.slot(10.5, 17.5), next = r.slot(10.5, 16.5);
             EXPECT_EQ(r.grid.values_of(1)[on], 1.0);
             // The point lies on this very centre, so its own value is still 1; the blocking input
             // before it decides the combined potential, and the cell ends with 0.
             EXPECT_EQ(r.grid.values_of(2)[on], 1.0);
             EXPECT_EQ(r.combined[on], 0.0);
             EXPECT_EQ(r.grid.potential_flags()[on], 0);
             // One cell away: 1 - 1 / 3.5 = 0.714 < 0.85, not blocked.
             EXPECT_DOUBLE_EQ(r.combined[next], 1 - 1 / 3.5);
         }},
        {"a network cell exactly at the action radius gets 0",
         {full_data, {tq_agbef_type::repulsive, 2.0, false, {point("A", 0.5, 4.0)}}},
         [](const grid_run& r) {
             // The point is 3.5 from the centre (0.5, 0.5), giving 1 - 3.5 / 3.5 = 0, and 2.5 from
             // (0.5, 1.5), giving 0.286. The repulsive type turns the sign and the coefficient 2
             // doubles it: -0.571.
             EXPECT_EQ(r.radius, 3.5);
             EXPECT_EQ(r.grid.values_of(1)[r.slot(0.5, 0.5)], 0.0);
             EXPECT_DOUBLE_EQ(r.grid.values_of(1)[r.slot(0.5, 1.5)], 1 - 2.5 / 3.5);
             EXPECT_DOUBLE_EQ(r.combined[r.slot(0.5, 1.5)], -2 * (1 - 2.5 / 3.5));
         }},
        {"cells too small to keep an area leave every class out",
         {{tq_agbef_type::relative, 1.0, true, {box_poly("D", 0, 0, 1e-8, 1e-8)}, {1.0}}},
         [](const grid_run& r) {
             // Cells, values and classes still succeed here, as run_grid() asserts them; only the
             // outlines fail, and no list is left behind.
             EXPECT_EQ(r.failure, tq_potential_failure::no_polygons);
             EXPECT_EQ(r.grid.class_polygons(), nullptr);
         }},
        {"no closed polygon keeps no cell",
         {{tq_agbef_type::attractive, 1.0, false, {line("L", {0, 0, 35, 35})}}},
         [](const grid_run& r) {
             // run_grid() returned right after build_grid(), so only the failure and the absent
             // cells can be looked at.
             EXPECT_EQ(r.failure, tq_potential_failure::no_cells);
             EXPECT_EQ(r.grid.cells(), nullptr);
         }},
    };
    for (const grid_case& c : cases) {
        SCOPED_TRACE(c.name);
        grid_run run;
        run_grid(c.layers, run);
        // Called without a test, so a grid case must have a check: an empty std::function throws.
        c.check(run);
    }
}

// ---- module runs

struct parent {
    // Links an input to its dad_info entry: saved settings are matched by this name.
    std::string name;
    bool numeric;
    std::vector<shape> shapes;
    std::vector<double> values = {};
};

struct module_case {
    const char* name;
    std::vector<parent> parents;
    std::function<void(kel_data_tree&)> tree;  // the loaded parameters, when given
    bool succeeds;
    std::vector<const char*> messages;  // expected among the module's messages
    std::function<void(tq_mod_agbef&)> check;
};

// Appends one saved input setting as raw numbers, with no check of range, so a case can store
// values that loading must correct. The types used below load as 1 relative, 4 repulsive and 5
// blocking. Size and symbol are left out.
kel_data_tree* add_info(kel_data_tree* list, const char* name, std::int32_t type, double coefficient) {
    kel_data_tree* node = tq_tree_append_node(list, "dad_info", kel_dt_untyped_list);
    const kel_string text(name);
    EXPECT_TRUE(node && node->set_child_string("dad_name", &text) && node->set_child_integer("dad_type", type) &&
                node->set_child_double("dad_coeff", coefficient));
    return node;
}

// Reads the names through save_parameters(), so it shows what would be saved now rather than what
// was loaded. No tree gives an empty vector; each entry must have a dad_name, as its string is
// dereferenced.
std::vector<std::string> saved_names(tq_mod_agbef& m) {
    std::vector<std::string> out;
    kel_owned<kel_data_tree> tree(m.save_parameters());
    const kel_data_tree* list = tree ? kel_dt_typed_child(tree.get(), "dad_info_list", kel_dt_untyped_list) : nullptr;
    for (std::uint32_t i = 1; list && i <= list->child_count(); ++i)
        out.push_back(list->child_at(i)->get_child_string("dad_name")->to_utf8());
    return out;
}

const parent counties{"Births", true, {box_poly("A", 0, 0, 20, 35), box_poly("B", 20, 0, 35, 35)}, {10, 20}};
const parent roads{"Roads", false, {line("R", {0, 5, 35, 30})}};

TEST(PotentialModule, LoadRulesSavedSettingsAndBadInputs) {
    const std::vector<module_case> cases = {
        {"an action ray size of 5 is ignored; 0.05 is refused, -0.5 taken, a blocking network gets 0",
         {counties, roads},
         [](kel_data_tree& t) {
             EXPECT_TRUE(t.set_child_integer("action_ray_size", 5));
             kel_data_tree* list = tq_tree_put_list(&t, "dad_info_list", kel_dt_untyped_list);
             add_info(list, "Births", 1, 0.05);
             add_info(list, "Roads", 4, -0.5);
             add_info(list, "Walls", 5, 0.05);
         },
         true,
         {},
         [](tq_mod_agbef& m) {
             EXPECT_EQ(m.action_ray_size(), tq_action_ray::small);
             EXPECT_DOUBLE_EQ(m.grid_action_radius(), 3.5);
             // The loaded list keeps Walls, which has no input of that name; current_infos() below
             // has one entry for each linked input.
             ASSERT_EQ(m.saved_infos().size(), 3u);
             EXPECT_EQ(m.saved_infos()[0].info.coefficient, 1.0);
             EXPECT_EQ(m.saved_infos()[1].info.coefficient, -0.5);
             EXPECT_EQ(m.saved_infos()[2].info.coefficient, 0.0);
             ASSERT_EQ(m.current_infos().size(), 2u);
             EXPECT_EQ(m.current_infos()[0].info.type, tq_agbef_type::relative);
             EXPECT_EQ(m.current_infos()[1].info.type, tq_agbef_type::repulsive);
             EXPECT_EQ(m.current_infos()[1].info.coefficient, -0.5);
         }},
        {"after a run the saved list holds the inputs of the run, new ones with their defaults",
         {counties, roads, {"Shops", false, {point("S", 4, 4)}}},
         [](kel_data_tree& t) {
             kel_data_tree* list = tq_tree_put_list(&t, "dad_info_list", kel_dt_untyped_list);
             // Births keeps its stored coefficient, Gone has no input and is dropped by the run,
             // Roads and Shops get defaults.
             add_info(list, "Births", 0, 2.0);
             add_info(list, "Gone", 3, 1.0);
         },
         true,
         {},
         [](tq_mod_agbef& m) {
             EXPECT_EQ(saved_names(m), (std::vector<std::string>{"Births", "Roads", "Shops"}));
             const auto& infos = m.current_infos();
             EXPECT_EQ(infos[0].info.coefficient, 2.0);
             EXPECT_EQ(infos[1].info.type, tq_agbef_type::attractive);
             EXPECT_EQ(infos[1].info.size, tq_agbef_size::medium);
             EXPECT_FALSE(infos[1].info.uses_symbol);
             // The default depends on the shapes: the point input is drawn with a symbol, the line
             // input is not.
             EXPECT_TRUE(infos[2].info.uses_symbol);
             // Classes first, then the road in black and the shop as a blue circle.
             const kel_vect_list* drawing = m.map_drawing();
             ASSERT_GE(drawing->count(), 3u);
             std::vector<const kel_vect_object*> objects(drawing->begin(), drawing->end());
             const kel_vect_object* shop = objects.back();
             const kel_vect_object* road = objects[objects.size() - 2];
             EXPECT_EQ(shop->get_id()->text->to_utf8(), "S");
             // 35 / 20 = 1.75: the symbol's size follows from the map's width, as does the road's
             // thickness, 35 / 200 = 0.175.
             EXPECT_NEAR(shop->bounds.width(), 35.0 / 20, 1e-9);
             ASSERT_TRUE(road->get_fill_color());
             EXPECT_EQ(road->get_fill_color()->color->red, 0);
             ASSERT_TRUE(road->get_thickness());
             EXPECT_NEAR(road->get_thickness()->width, 35.0 / 200, 1e-9);
             // Written as i + 2 < size() since size() is unsigned. All but the last two objects
             // are classes, with an index of 1 or more.
             for (std::size_t i = 0; i + 2 < objects.size(); ++i) EXPECT_GE(objects[i]->get_index(), 1);
         }},
        {"two inputs of one name",
         {counties, {"Births", false, {line("R", {0, 0, 35, 35})}}},
         [](kel_data_tree& t) {
             // Settings are found by name, so a second Births would make the entry ambiguous.
             add_info(tq_tree_put_list(&t, "dad_info_list", kel_dt_untyped_list), "Births", 1, 3.0);
         },
         false,
         {"err_same_dad_names_alert", "err_mod_input_not_set"},
         nullptr},
        {"numeric inputs on two maps",
         {counties, {"Deaths", true, {box_poly("A", 0, 0, 35, 35)}, {1}}},
         nullptr,
         false,
         {"err_mod_input_not_set"},
         nullptr},
        {"no closed polygon", {roads}, nullptr, false, {"err_square_empty"}, nullptr},
        {"no input at all: the engine refuses the run",
         {},
         [](kel_data_tree& t) {
             add_info(tq_tree_put_list(&t, "dad_info_list", kel_dt_untyped_list), "Births", 1, 3.0);
         },
         false,
         {},
         nullptr},
        {"a map that is a point", {{"Spot", false, {point("S", 4, 4)}}}, nullptr, false, {"err_draw_no_map"}, nullptr},
    };
    for (const module_case& c : cases) {
        SCOPED_TRACE(c.name);
        owned_group g;
        auto* module = make_in<tq_mod_agbef>(g.get());
        ASSERT_TRUE(module);
        for (const parent& p : c.parents) {
            auto* source = make_in<map_source>(g.get(), p.numeric);
            ASSERT_TRUE(source);
            const kel_string name(p.name.c_str());
            ASSERT_TRUE(source->set_name(&name));
            source->shapes = p.shapes;
            source->values = p.values;
            ASSERT_TRUE(link(source, module));
        }
        // The edits go on top of a full set of saved parameters, so whatever a case leaves alone
        // loads with the module's own value.
        kel_owned<kel_data_tree> tree(module->save_parameters());
        ASSERT_TRUE(tree);
        if (c.tree) {
            c.tree(*tree);
            ASSERT_TRUE(module->load_parameters(tree.get()));
        }
        // Taken after loading and before the run, so it holds the loaded names.
        const std::vector<std::string> before = saved_names(*module);
        EXPECT_EQ(run_ok(module), c.succeeds) << ::testing::PrintToString(messages_of(*module));
        const std::vector<std::string> said = messages_of(*module);
        for (const char* key : c.messages) {
            const std::string text = kel_message_text(key)->to_utf8();
            // A message may stand in the headline or in the list; either will do. The expected
            // text is looked up from the key, so the wording can change freely.
            const bool headline = module->headline && module->headline->to_utf8() == text;
            EXPECT_TRUE(headline || std::find(said.begin(), said.end(), text) != said.end())
                << key << " in " << ::testing::PrintToString(said);
        }
        // A refused input leaves the loaded settings as they were.
        if (std::find(said.begin(), said.end(), kel_message_text("err_mod_input_not_set")->to_utf8()) != said.end()) {
            EXPECT_EQ(saved_names(*module), before);
        }
        if (c.check) c.check(*module);
    }
}

}  // namespace potential_cases_test
