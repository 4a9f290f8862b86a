// The site-location simulation as a module: one table of runs on a
// potential analysis whose cells are known (edge cases and bad inputs),
// the parent rule, and the drawing with its legend on a composed page.
//
// The potential analysis' data lie on one 35 x 35 square, so that its
// quick cells are 1 x 1 with centres at 0.5, 1.5, ...: "Births" (absolute,
// 1 a cell), "Share" (relative), "Jobs" (simulation only, 2 a cell) and
// "Zero" (absolute, 0 everywhere).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/graphics/image.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "engine/factory/module_factory.h"
#include "engine/group/diagram_thread.h"
#include "geometry/objects/varc.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vgroup.h"
#include "geometry/viewmodel/view_model.h"
#include "modules/area/page/mod_export.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/spatial/potential/mod_agbef.h"
#include "modules/spatial/siting/mod_agaft.h"
#include "modules/spatial/spatial_modules.h"
#include "tests/engine/group/worker_support.h"
#include "tests/modules/area/page/page_renders.h"
#include "tests/modules/spatial/overlay_parents.h"

namespace siting_module_test {

using namespace overlay_parents;

// Numeric data on the map of another source: the potential analysis takes
// all of its data from one map.
class column : public tq_mod_gen {
public:
    // Marks only the two arrays that compute allocates as owned. The map and the entities are
    // borrowed from the base source and must not be released from here.
    column(dg_mod_group* group, map_source* base, double value) : tq_mod_gen(group), base_(base), value_(value) {
        set_codes(dg_family::data, dg_module_type::none);
        values_owned = unavailable_owned = true;
    }
    // The base class declares its ports first, and the output type is then set on what it
    // declared.
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(dg_data_type::numeric);
    }
    // Reads the base source directly instead of through a link, so several columns can share one
    // map and differ only in their value.
    bool compute() override {
        clear_results();
        const tq_results_view in = base_->results();
        output_map = const_cast<kel_vect_list*>(in.map().list());
        output_entities = const_cast<kel_list*>(in.entities().list());
        // Without a map or entities there is nothing to size the arrays by, so the run fails
        // before the map is asked for its count.
        if (!output_map || !output_entities) return false;
        const std::uint32_t n = output_map->count();
        // One value and one flag per map object. On the single square both arrays have one
        // element.
        output_values = new_array<double>(n);
        output_unavailable = new_array<std::uint8_t>(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            output_values[i] = value_;
            output_unavailable[i] = 0;
        }
        value_count = unavailable_count = n;
        return true;
    }

private:
    // Not owned, and read at every compute, so it must live as long as the column is run.
    map_source* base_;
    double value_;
};

// Describes one column and its entry in the potential analysis' list. The type goes only into that
// entry, since the column itself yields bare numbers.
struct data_input {
    const char* name;
    tq_agbef_type type;
    double value;  // on the whole square
};

// The order matters: the checks find the saved entries and the sums by position. "Share" stands
// second so that leaving it out shifts the later sums, and "Zero" can be summed but has no total
// to aim at.
const std::vector<data_input> all_data = {{"Births", tq_agbef_type::absolute, 1225.0},
                                          {"Share", tq_agbef_type::relative, 2.0},
                                          {"Jobs", tq_agbef_type::simulation, 2450.0},
                                          {"Zero", tq_agbef_type::absolute, 0.0}};

// A potential analysis on the data, and the site map; both linked to the
// simulation unless said otherwise.
struct diagram {
    // Plain pointers that this struct never deletes. They are used only while the group the
    // modules were made in is alive.
    tq_mod_agbef* potential = nullptr;
    map_source* sites = nullptr;
    tq_mod_agaft* module = nullptr;

    // Makes the modules, describes the data to the potential analysis through its parameter tree,
    // and links everything last. It stops at the first failed ASSERT, so callers test
    // HasFatalFailure before going on.
    void build(dg_mod_group* g, const std::vector<data_input>& data, const std::vector<shape>& site_shapes,
               bool link_sites = true) {
        auto* square_map = make_in<map_source>(g);
        potential = make_in<tq_mod_agbef>(g);
        sites = make_in<map_source>(g);
        module = make_in<tq_mod_agaft>(g);
        ASSERT_TRUE(square_map && potential && sites && module);
        square_map->shapes = {square("D", 0, 0, 35)};
        sites->shapes = site_shapes;
        // Starts from the analysis' own saved parameters, so only the data list is changed and
        // everything else loads back as it was.
        kel_owned<kel_data_tree> tree(potential->save_parameters());
        kel_data_tree* list = tq_tree_put_list(tree.get(), "dad_info_list", kel_dt_untyped_list);
        for (const data_input& d : data) {
            auto* c = make_in<column>(g, square_map, d.value);
            ASSERT_TRUE(c);
            const kel_string name(d.name);
            // The same name goes to the column and to its "dad_name" below, which is what ties the
            // type and coefficient to the right column.
            ASSERT_TRUE(c->set_name(&name) && link(c, potential));
            kel_data_tree* node = tq_tree_append_node(list, "dad_info", kel_dt_untyped_list);
            ASSERT_TRUE(node && node->set_child_string("dad_name", &name) &&
                        node->set_child_integer("dad_type", static_cast<std::int32_t>(d.type)) &&
                        node->set_child_double("dad_coeff", 1.0));
        }
        // Loaded once after the loop, when the columns are linked and the list has an entry for
        // each of them.
        ASSERT_TRUE(potential->load_parameters(tree.get()));
        ASSERT_TRUE(link(potential, module));
        // Left out for the case that needs a simulation with the analysis but no site map as
        // parents.
        if (link_sites) ASSERT_TRUE(link(sites, module));
    }
};

// Sets the name apart from the id: the symbol drawn on the map carries the id, while the legend
// shows the name.
shape named_point(const std::string& id, const std::string& name, double x, double y) {
    shape s = point(id, x, y);
    s.name = name;
    return s;
}

// The module's parameters with `edit` applied, loaded back.
void set_parameters(tq_mod_agaft& m, const std::function<void(kel_data_tree&)>& edit) {
    kel_owned<kel_data_tree> tree(m.save_parameters());
    ASSERT_TRUE(tree);
    // An ASSERT that fails inside edit leaves only edit, so the tree is still loaded afterwards.
    // Callers learn of it through HasFatalFailure.
    edit(*tree);
    ASSERT_TRUE(m.load_parameters(tree.get()));
}

// Appends to the list already in the tree, so repeated calls build up entries in order, and entry
// n serves the n-th site. The circle and its shadow get the same colour.
void add_settings(kel_data_tree& t, const char* symbol, std::int32_t size, const kel_color* circle) {
    kel_data_tree* list = kel_dt_typed_child(&t, "sites_settings", kel_dt_untyped_list);
    ASSERT_TRUE(list);
    kel_data_tree* node = tq_tree_append_node(list, "site_set", kel_dt_untyped_list);
    const kel_string name(symbol);
    kel_owned<kel_gfill> fill = kel_make<kel_gfill>();
    fill->set_color(circle);
    ASSERT_TRUE(node && node->set_child_string("symbol", &name) && node->set_child_integer("size", size) &&
                node->child_for("circle_color")->set_fill(fill.get()) &&
                node->child_for("circle_shadow")->set_fill(fill.get()));
}

// The settings as saved: symbol, size and circle colour of each entry.
std::vector<std::tuple<std::string, std::int32_t, int>> saved_settings(tq_mod_agaft& m) {
    std::vector<std::tuple<std::string, std::int32_t, int>> out;
    kel_owned<kel_data_tree> tree(m.save_parameters());
    const kel_data_tree* list = kel_dt_typed_child(tree.get(), "sites_settings", kel_dt_untyped_list);
    // Children are counted from 1, so the last index is the count itself. A missing list ends the
    // loop at once and gives an empty result.
    for (std::uint32_t i = 1; list && i <= list->child_count(); ++i) {
        const kel_data_tree* node = list->child_at(i);
        const kel_gfill* fill = kel_dt_typed_child(node, "circle_color", kel_dt_fill)->fill_value();
        // Packs the colour as 0xRRGGBB so that a case can state it as one number: (1, 2, 3)
        // becomes 65536 + 512 + 3 = 0x010203.
        out.emplace_back(node->get_child_string("symbol")->to_utf8(), node->get_child_integer("size"),
                         fill->color->red * 65536 + fill->color->green * 256 + fill->color->blue);
    }
    return out;
}

double double_of(const kel_data_tree* node, const char* key) {
    const kel_data_tree* child = kel_dt_typed_child(node, key, kel_dt_double);
    EXPECT_TRUE(child) << key;
    // The failure is already recorded. The -1 matches none of the values the checks expect, so it
    // cannot pass for a real one.
    return child ? child->get_double() : -1.0;
}

// The longer side of the analysis' drawing as it really is. Symbol sizes and the legend's text
// height are fractions of this length, so the checks measure it instead of assuming 35.
double extent_of(const tq_mod_agbef& potential) {
    const kel_bounds& b = potential.map_drawing()->bounds;
    return std::max(b.width(), b.height());
}

// Per site, the three objects the module draws for it.
struct drawn_site {
    const kel_varc* shadow;
    const kel_varc* circle;
    const kel_vect_object* symbol;
};

// Cuts the drawing into threes, relying on the module to add shadow, circle and symbol in that
// order for every site. An object of another kind in the first two places becomes a null pointer.
std::vector<drawn_site> drawn_sites(const tq_mod_agaft& m) {
    std::vector<const kel_vect_object*> all(m.map_drawing()->begin(), m.map_drawing()->end());
    std::vector<drawn_site> out;
    // Written as i + 2 < size because size - 2 would wrap round to a huge number on an empty
    // drawing. A leftover of one or two objects is skipped here and caught by the count below.
    for (std::size_t i = 0; i + 2 < all.size(); i += 3)
        out.push_back({dynamic_cast<const kel_varc*>(all[i]), dynamic_cast<const kel_varc*>(all[i + 1]), all[i + 2]});
    EXPECT_EQ(all.size(), out.size() * 3);
    return out;
}

// Turns the records into plain pairs, so that names, values and order are compared in one step.
std::vector<std::pair<std::string, double>> sums_of(const kel_agaft_info& site) {
    std::vector<std::pair<std::string, double>> out;
    for (const kel_agaft_data_info& d : site.data) out.emplace_back(d.name, d.value);
    return out;
}

// Takes the colour from the shared pool. The checks compare colour pointers, so they rely on the
// pool returning the same object for the same three values.
const kel_color* rgb(int r, int g, int b) {
    return kel_color_pool_get_rgb(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b));
}

// One row of the table. Both functions may be null: without parameters the module runs on its
// defaults plus the common first setting, and without a check only the common expectations apply.
struct run_case {
    const char* name;
    std::vector<data_input> data;
    std::vector<shape> sites;
    std::function<void(kel_data_tree&)> parameters;
    bool link_sites;
    bool succeeds;
    std::function<void(const diagram&)> check;
};

// Lies on a cell centre, so the distances to the other cells are those between whole-number
// offsets: 1, 1.41, 2 and so on.
const std::vector<shape> centre_site = {named_point("S1", "Centre", 17.5, 17.5)};

void distance_of(kel_data_tree& t, double d) { ASSERT_TRUE(t.set_child_double("distance_val", d)); }

// Option 1 selects the objective. A module that cannot use the named input is expected to save
// option 0, the distance, instead.
void objective_of(kel_data_tree& t, const char* data, double value) {
    const kel_string name(data);
    ASSERT_TRUE(t.set_child_integer("option", 1) && t.set_child_string("objective_data", &name) &&
                t.set_child_double("objective_val", value));
}

// Reads the option from freshly saved parameters, so it shows what would be stored and not merely
// what the module holds.
std::int32_t saved_option(tq_mod_agaft& m) {
    kel_owned<kel_data_tree> tree(m.save_parameters());
    return tree->get_child_integer("option");
}

// Looks for the first 12 bytes of the message in each line and in the details, so whatever follows
// them may differ. The headline is the exception and must equal the whole text.
bool said(const kel_error& record, const char* key) {
    const std::string text = kel_message_text(key)->to_utf8();
    std::vector<std::string> lines = messages_of(record);
    if (record.details) lines.push_back(record.details->to_utf8());
    for (const std::string& line : lines)
        if (line.find(text.substr(0, 12)) != std::string::npos) return true;
    return record.headline && record.headline->to_utf8() == text;
}

TEST(SitingModule, RunsEdgeCasesAndBadInputs) {
    const std::vector<run_case> cases = {
        {"cells exactly at the distance are left out; only summable inputs are summed, drawn and saved", all_data,
         centre_site, [](kel_data_tree& t) { distance_of(t, 5.0); }, true, true,
         [](const diagram& d) {
             tq_mod_agaft& m = *d.module;
             ASSERT_EQ(m.sites().size(), 1u);
             // The twelve cells at 5 exactly stay out: 81 - 12.
             EXPECT_EQ(sums_of(*m.sites()[0]),
                       (std::vector<std::pair<std::string, double>>{{"Births", 69.0}, {"Jobs", 138.0}, {"Zero", 0.0}}));
             const std::vector<drawn_site> drawn = drawn_sites(m);
             ASSERT_EQ(drawn.size(), 1u);
             ASSERT_TRUE(drawn[0].shadow && drawn[0].circle);
             // The shadow is slightly smaller than its circle: 0.97 x 5 = 4.85.
             EXPECT_DOUBLE_EQ(drawn[0].shadow->x_radius, 0.97 * 5);
             EXPECT_DOUBLE_EQ(drawn[0].circle->x_radius, 5.0);
             EXPECT_DOUBLE_EQ(drawn[0].circle->centre.x, 17.5);
             EXPECT_DOUBLE_EQ(drawn[0].circle->get_thickness()->width, 0.25);
             // This is the colour of the setting every run starts with, so the first site takes
             // the first entry.
             EXPECT_EQ(drawn[0].circle->get_stroke_color()->color, rgb(1, 2, 3));
             EXPECT_FALSE(drawn[0].circle->get_fill_color());
             // Size 1 makes the symbol a twentieth of the drawing's extent wide. The case with two
             // sites shows size 2 giving a tenth.
             EXPECT_NEAR(drawn[0].symbol->bounds.width(), extent_of(*d.potential) / 20, 1e-6);
             EXPECT_EQ(drawn[0].symbol->get_id()->text->to_utf8(), "S1");
             // What the panel reads.
             kel_owned<kel_data_tree> tree(m.save_parameters());
             const kel_data_tree* dads = kel_dt_typed_child(tree.get(), "data_dads_infos", kel_dt_untyped_list);
             ASSERT_TRUE(dads);
             // All four inputs are saved, including the one that cannot be summed. Only the sum
             // tells them apart: "Share", the second, has no "dad_sum".
             ASSERT_EQ(dads->child_count(), 4u);
             EXPECT_EQ(dads->child_at(1)->find_child_named("dad_sum")->get_double(), 1225.0);
             EXPECT_FALSE(dads->child_at(2)->find_child_named("dad_sum"));
             EXPECT_EQ(dads->child_at(3)->find_child_named("dad_sum")->get_double(), 2450.0);
             EXPECT_EQ(double_of(tree.get(), "dad_map_width"), 35.0);
             EXPECT_EQ(double_of(tree.get(), "dad_map_height"), 35.0);
             const kel_data_tree* infos = kel_dt_typed_child(tree.get(), "site_info_list", kel_dt_untyped_list);
             ASSERT_TRUE(infos);
             EXPECT_EQ(infos->child_count(), 1u);
         }},
        {"an objective on a relative input turns to the distance, saved as option 0", all_data, centre_site,
         [](kel_data_tree& t) {
             // The distance is set along with the objective because it is what the run falls back
             // on. At 1.1 it gathers the centre cell and four neighbours, hence the 5 below.
             distance_of(t, 1.1);
             objective_of(t, "Share", 10.0);
         },
         true, true,
         [](const diagram& d) {
             EXPECT_EQ(d.module->option(), tq_agaft_option::distance);
             // Falling back also clears the objective's input, so the unusable name does not
             // linger beside option 0.
             EXPECT_EQ(d.module->objective_data(), "");
             EXPECT_EQ(saved_option(*d.module), 0);
             EXPECT_EQ(d.module->sites()[0]->data[0].value, 5.0);
         }},
        {"an objective of 0 is reached at once", all_data, centre_site,
         [](kel_data_tree& t) { objective_of(t, "Births", 0.0); }, true, true,
         [](const diagram& d) {
             EXPECT_EQ(d.module->option(), tq_agaft_option::objective);
             EXPECT_LE(d.module->sites()[0]->radius, 1e-5);
             EXPECT_EQ(d.module->sites()[0]->data[0].value, 0.0);
         }},
        {"an objective reached at the diagonal neighbours", all_data, centre_site,
         [](kel_data_tree& t) { objective_of(t, "Births", 9.0); }, true, true,
         [](const diagram& d) { EXPECT_NEAR(d.module->sites()[0]->radius, std::sqrt(2.0), 2e-5); }},
        {"an objective input totalling 0 turns to the distance, with a note", all_data, centre_site,
         [](kel_data_tree& t) {
             distance_of(t, 1.1);
             // "Zero" passes as a summable input, being absolute and without negatives, so it is
             // refused as an objective only because of its total.
             objective_of(t, "Zero", 5.0);
         },
         true, true,
         [](const diagram& d) {
             EXPECT_EQ(saved_option(*d.module), 0);
             EXPECT_EQ(d.module->objective_data(), "");
             EXPECT_DOUBLE_EQ(d.module->sites()[0]->radius, 1.1);
             // The explanation goes to the notes, since the run itself succeeds.
             EXPECT_TRUE(said(d.module->notes(), "tqagaft_objective_total_zero"))
                 << ::testing::PrintToString(messages_of(d.module->notes()));
         }},
        {"fewer sites than settings cut the settings from the end; a missing symbol draws a green circle",
         all_data,
         {point("S1", 5, 5), point("S2", 30, 30)},
         [](kel_data_tree& t) {
             distance_of(t, 2.0);
             // With the common first entry this makes three settings for two sites, so the third
             // one, grey, must go. Of the symbol's path only the file name is to be kept.
             add_settings(t, "../elsewhere/Missing.PNG", 2, rgb(0, 0, 255));
             add_settings(t, "", 0, rgb(9, 9, 9));
         },
         true,
         true,
         [](const diagram& d) {
             tq_mod_agaft& m = *d.module;
             EXPECT_EQ(saved_settings(m), (std::vector<std::tuple<std::string, std::int32_t, int>>{
                                              {"Shop.png", 1, 0x010203}, {"Missing.PNG", 2, 0x0000FF}}));
             const std::vector<drawn_site> drawn = drawn_sites(m);
             ASSERT_EQ(drawn.size(), 2u);
             const double e = extent_of(*d.potential);
             EXPECT_NEAR(drawn[0].symbol->bounds.width(), e / 20, 1e-6);
             // The second site uses size 2, twice the width of the first, even though its symbol
             // could not be found and was replaced.
             EXPECT_NEAR(drawn[1].symbol->bounds.width(), e / 10, 1e-6);
             EXPECT_EQ(drawn[1].circle->get_stroke_color()->color, rgb(0, 0, 255));
             // The replacement is a group of shapes. Its count is checked before begin() is
             // dereferenced, because an empty group has no first member.
             const kel_vgroup* group = dynamic_cast<const kel_vgroup*>(drawn[1].symbol);
             ASSERT_TRUE(group && group->count() > 0);
             const kel_vect_object* member = *group->begin();
             ASSERT_TRUE(member->get_fill_color() && member->get_stroke_color());
             EXPECT_EQ(member->get_fill_color()->color, rgb(0, 143, 0));
             EXPECT_EQ(member->get_stroke_color()->color, rgb(0, 0, 0));
         }},
        {"the legend lists the sites in map order with their sums",
         all_data,
         {named_point("3", "Harbour", 30.5, 5.5), named_point("1", "Market", 5.5, 30.5),
          named_point("2", "Gate", 17.5, 17.5)},
         [](kel_data_tree& t) { distance_of(t, 1.1); },
         true,
         true,
         [](const diagram& d) {
             tq_mod_agaft& m = *d.module;
             const double e = extent_of(*d.potential);
             const kel_data_tree* element = m.legend_tree()->find_child_named("agency_after");
             ASSERT_TRUE(element);
             const kel_data_tree* strings = kel_dt_typed_child(element, "strings", kel_dt_string_list);
             const kel_data_tree* positions = kel_dt_typed_child(element, "symb_pos", kel_dt_integer_list);
             ASSERT_TRUE(strings && positions);
             ASSERT_EQ(strings->child_count(), 3u);
             ASSERT_EQ(positions->child_count(), 3u);
             // The ids run 3, 1, 2 and the names are not alphabetical either, so sorting by one or
             // the other would break this order.
             const char* names[] = {"Harbour", "Market", "Gate"};
             for (std::uint32_t i = 1; i <= 3; ++i) {
                 // Each site sits on a cell centre away from the edge, so 1.1 gathers five cells:
                 // 5 births and 10 jobs. Whole sums are written without decimals, and "Share" does
                 // not appear.
                 EXPECT_EQ(strings->child_at(i)->get_string()->to_utf8(),
                           std::string(names[i - 1]) + " :\n   Births : 5\n   Jobs : 10\n   Zero : 0\n\n");
                 // Positions count from 1, like the children of the tree.
                 EXPECT_EQ(positions->child_at(i)->get_integer(), std::int32_t(i));
             }
             EXPECT_DOUBLE_EQ(double_of(element, "height"), e * 1.7 / 100);
             EXPECT_EQ(kel_dt_typed_child(element, "right_pos", kel_dt_boolean)->get_boolean(), 1);
             ASSERT_EQ(m.legend_graphics()->count(), 3u);
             for (const kel_vect_object* symbol : *m.legend_graphics()) {
                 // Half the width that size 1 gives on the map, and the same in height.
                 EXPECT_NEAR(symbol->bounds.width(), e / 40, 1e-6);
                 EXPECT_NEAR(symbol->bounds.height(), e / 40, 1e-6);
             }
         }},
        {"a distance that is no number, or below 0, gathers nothing and draws",
         all_data,
         {point("S1", 5.5, 5.5), point("S2", 9.5, 9.5)},
         [](kel_data_tree& t) { distance_of(t, std::nan("")); },
         true,
         true,
         [](const diagram& d) {
             // The table has already run the module with the distance that is no number. This sets
             // a negative one and runs it again, so the values below belong to the second run.
             set_parameters(*d.module, [](kel_data_tree& t) { distance_of(t, -3.0); });
             ASSERT_TRUE(run_ok(d.module));
             for (const auto& site : d.module->sites()) {
                 // The radius is brought up to 0 instead of staying at -3, and nothing lies nearer
                 // than 0, so every sum is 0.
                 EXPECT_EQ(site->radius, 0.0);
                 EXPECT_EQ(site->data[0].value, 0.0);
             }
             // Both sites keep their three objects even though their circles have no size.
             EXPECT_EQ(drawn_sites(*d.module).size(), 2u);
         }},
        {"an empty site map", all_data, {}, nullptr, true, false, nullptr},
        {"lines as sites", all_data, {line("L", {0, 0, 10, 10})}, nullptr, true, false, nullptr},
        {"a point then a line", all_data, {point("S", 1, 1), line("L", {0, 0, 10, 10})}, nullptr, true, false, nullptr},
        {"no summable input", {{"Share", tq_agbef_type::relative, 2.0}}, centre_site, nullptr, true, false, nullptr},
        {"no site map linked", all_data, centre_site, nullptr, false, false,
         [](const diagram& d) { EXPECT_TRUE(said(*d.module, "fully_connected")); }},
    };
    for (const run_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the diagram, so the group is destroyed after it and the diagram's
        // pointers never outlive their modules.
        owned_group g;
        diagram d;
        d.build(g.get(), c.data, c.sites, c.link_sites);
        if (HasFatalFailure()) return;
        // Every run starts with two settings the user chose.
        set_parameters(*d.module, [](kel_data_tree& t) { add_settings(t, "Shop.png", 1, rgb(1, 2, 3)); });
        // Works on the parameters loaded just above, so settings added by a case come after the
        // common first one.
        if (c.parameters) set_parameters(*d.module, c.parameters);
        if (HasFatalFailure()) return;
        // Taken after the case's own edits, so a failing run is compared with everything that was
        // set before it.
        const auto before = saved_settings(*d.module);
        // Success itself is part of the table. The messages are printed because an unexpected
        // failure is hard to explain without them.
        EXPECT_EQ(run_ok(d.module), c.succeeds) << ::testing::PrintToString(messages_of(*d.module));
        if (!c.succeeds) {
            // The user's settings stay; the reason is told.
            EXPECT_EQ(saved_settings(*d.module), before);
            EXPECT_TRUE(d.module->sites().empty());
            // The case without a site map fails with a different message, which its own check
            // looks for.
            if (c.link_sites) EXPECT_TRUE(said(*d.module, "err_mod_input_not_set"));
        }
        // Also called for runs that were meant to fail, so such a check must not expect any sites.
        if (c.check) c.check(d);
    }
}

// Of drawings, only a potential analysis' is taken; one map, one drawing.
TEST(SitingModule, TakesOnlyAPotentialAnalysisAndOneMap) {
    owned_group g;
    auto* module = make_in<tq_mod_agaft>(g.get());
    auto* other = make_in<tq_mod_agaft>(g.get());
    auto* potential = make_in<tq_mod_agbef>(g.get());
    auto* second = make_in<tq_mod_agbef>(g.get());
    auto* sites = make_in<map_source>(g.get());
    auto* more = make_in<map_source>(g.get());
    ASSERT_TRUE(module && other && potential && second && sites && more);
    // Another site simulation is refused as a parent, although it draws a map as well.
    EXPECT_FALSE(other->can_feed(module));
    EXPECT_TRUE(link(potential, module));
    // The order of these lines carries the test: a second analysis is turned away because the
    // first is already linked. The site maps below follow the same pattern.
    EXPECT_FALSE(second->can_feed(module));
    EXPECT_TRUE(link(sites, module));
    EXPECT_FALSE(more->can_feed(module));
    EXPECT_EQ(module->find_potential_parent(), potential);

    // The Displayers library builds it.
    tq_mod_builder builder;
    // The types must be registered before the builder can create one of them.
    ASSERT_TRUE(tq_register_spatial_modules(builder));
    // The module comes back to the caller, and this owner releases it before the group declared
    // above goes away.
    kel_owned<dg_mod_gen> built(
        builder.create_module(dg_family::representation, dg_module_type::site_simulation, g.get()));
    EXPECT_TRUE(dynamic_cast<tq_mod_agaft*>(built.get()));
}

// ---- on a page

struct page_view {
    // Only needs a device area of some size, 1000 x 600 here, for the composer to lay its page out
    // on.
    kel_view_model view;
    page_view() { view.set_device_area(kel_bounds({0, 0, 0}, {1000, 600, 0})); }
};

TEST(SitingPage, CirclesSymbolsAndTheSumsInTheLegend) {
    // Declared before the worker, so the view is still there while the worker and its composer are
    // being destroyed.
    page_view page;
    engine_test::owned_worker w;
    ASSERT_TRUE(w.thread && w.thread->launch());
    dg_mod_group* g = w.thread->group();
    diagram d;
    // Only "Births" and "Jobs" are used, at 1 and 2 a cell, so every jobs sum is twice the births
    // sum.
    d.build(g, {all_data[0], all_data[2]}, {named_point("1", "North", 10, 26), named_point("2", "South", 25, 9)});
    if (HasFatalFailure()) return;
    auto* composer = make_in<tq_mod_export>(g);
    // The composer takes both drawings, the analysis and the sites, each through its own link.
    ASSERT_TRUE(composer && d.potential->link_child(composer) && d.module->link_child(composer));
    set_parameters(*d.module, [](kel_data_tree& t) {
        distance_of(t, 6.0);
        // A single setting for two sites: the first site becomes blue, while the second has no
        // entry and falls back on the default red.
        add_settings(t, "", 2, rgb(0, 0, 255));
    });
    // The composer needs its view before the diagram runs, since it composes the page during that
    // run.
    composer->set_view(&page.view);
    (void)engine_test::run_to_end(*w.thread, "ALLFROMROOT");
    const bool done = composer->is_done() && d.module->is_done();
    // The ASSERT on the next line would leave the test at once, so the view is detached before it.
    if (!done) composer->set_view(nullptr);
    ASSERT_TRUE(done) << ::testing::PrintToString(messages_of(*d.module));

    scratch_folder folder;
    page_test::page_renders renders;
    ASSERT_NO_FATAL_FAILURE(page_test::export_and_render(page.view, folder, "sites", 1000, renders));
    composer->set_view(nullptr);

    // Both sites lie on cell corners, where the nearest centres are 0.5 away in each direction.
    // Within 6 units there are 28 cells in every quarter, 4 x 28 = 112, and jobs come to 224.
    for (const std::string& text : {"North :", "South :", "Births : 112", "Jobs : 224"})
        EXPECT_NE(renders.text.find(text), std::string::npos) << text << " in " << renders.text;
    // Gathers every colour in the picture once, so the checks need not know where on the page a
    // circle or symbol ends up.
    std::set<std::tuple<int, int, int>> colours;
    const kel_image& png = renders.picture;
    for (std::uint16_t y = 0; y < png.get_height(); ++y)
        for (std::uint16_t x = 0; x < png.get_width(); ++x) {
            std::uint8_t r = 0, gr = 0, b = 0;
            png.get_pixel(x, y, &r, &gr, &b);
            colours.insert({r, gr, b});
        }
    // Looks for exact colours, so at least one pixel of each must be free of blending with its
    // surroundings.
    EXPECT_TRUE(colours.count({0, 0, 255})) << "the first site's circles";
    EXPECT_TRUE(colours.count({255, 0, 0})) << "the second site's circles";
    EXPECT_TRUE(colours.count({0, 143, 0})) << "the symbols";
    // The picture is the common reference: the PDF and the EPS are each compared with it, not with
    // one another.
    expect_rasters_close(renders.picture, renders.from_pdf, "PNG against PDF", 0.02, 0.08);
    expect_rasters_close(renders.picture, renders.from_eps, "PNG against EPS", 0.02, 0.08);
}

}  // namespace siting_module_test
