/*
 * Builds small module graphs, runs the cartogram module at their end and checks the drawing,
 * statistics and messages it leaves. Two hand-made data modules, one fed with literal outlines and
 * one with world fixtures, produce a map with values and flags; the setup structs link a data
 * source to a cartogram inside an owned group. Stop criteria are set before run(), which does the
 * computing. drawn_polygons then gives the result in drawing order, and expect_as_numpy compares
 * it with a reference case. Polygons, values and reference lists are matched by index.
 */
#include "modules/area/cartog/mod_cartog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/tree/data_tree.h"
#include "engine/factory/module_factory.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "modules/area/area_modules.h"
#include "tests/data/math/reference_file.h"
#include "tests/engine/owned_group.h"
#include "tests/modules/area/area_parents.h"

namespace mod_cartog_test {

using outline = std::vector<std::pair<double, double>>;

// A null string and a null UTF-8 pointer both become an empty std::string, so callers can compare
// or print the result without checks of their own.
std::string text_of(const kel_string* s) {
    if (!s) return {};
    kel_string copy;
    (void)copy.assign(s);
    const char* t = copy.get_utf8();
    return t ? t : "";
}

// Keeps the order of the error's list, which the refused-input tests rely on when they look at
// front().
std::vector<std::string> run_messages(const kel_error& e) {
    std::vector<std::string> out;
    for (const kel_string* message : kel_list_view<kel_string>(e.messages)) out.push_back(text_of(message));
    return out;
}

// Joins the details and the messages for the failure output of an assertion: details "d" with
// messages "a" and "b" give "d | a | b".
std::string run_report(const kel_error& e) {
    std::string all = text_of(e.details);
    for (const std::string& m : run_messages(e)) all += " | " + m;
    return all;
}

// Numeric data on a map of closed polygons given by their vertices, with
// identifiers (empty: none), values and unavailable flags.
class outline_values : public tq_mod_gen {
public:
    explicit outline_values(dg_mod_group* group) : tq_mod_gen(group) {
        set_codes(dg_family::data, dg_module_type::none);
        // compute() creates the map and both arrays itself, so all three are flagged as owned by
        // this module.
        map_owned = values_owned = unavailable_owned = true;
    }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(dg_data_type::numeric);
    }
    // Index i ties everything together: polygon i of the map takes ids[i], values[i] and flags[i].
    // The number of outlines alone decides how many entries are produced.
    bool compute() override {
        clear_results();
        output_map = kel_create<kel_vect_list>();
        if (!output_map) return false;
        for (std::size_t i = 0; i < outlines.size(); ++i) {
            kel_vpoly* poly = kel_create<kel_vpoly>();
            // The outlines list each corner once; close() below joins the last corner to the
            // first.
            for (const auto& [x, y] : outlines[i]) (void)poly->add_point(kel_vector(x, y));
            poly->close();
            // A missing or empty identifier leaves the polygon without one, which is how a test
            // makes an unidentified entity.
            if (i < ids.size() && !ids[i].empty()) {
                kel_string id(ids[i].c_str());
                poly->set_id(&id);
            }
            output_map->append_object(poly);
        }
        // The bounds and the entities are derived from the map's contents, so both calls come
        // after the last append.
        output_map->update_bounds();
        build_entities_from_map();
        const auto n = static_cast<std::uint32_t>(outlines.size());
        output_values = new_array<double>(n);
        output_unavailable = new_array<std::uint8_t>(n);
        value_count = unavailable_count = n;
        for (std::uint32_t i = 0; i < n; ++i) {
            // Lists shorter than outlines are allowed: a missing value counts as 0 and a missing
            // flag as available. squares_setup({1, 2, 3, 4}) gives no flags, so its four squares
            // are all available.
            output_values[i] = i < values.size() ? values[i] : 0;
            output_unavailable[i] = i < flags.size() ? flags[i] : 0;
        }
        return true;
    }
    // Entry i of each of these lists describes the same polygon. They must be filled before the
    // module computes; the last three may be shorter than outlines.
    std::vector<outline> outlines;
    std::vector<std::string> ids;
    std::vector<double> values;
    std::vector<std::uint8_t> flags;
};

// The world's countries (tests/fixtures/world110, one polygon per ring, the
// country's id as identifier) with their populations as numeric data: the
// "pop_est" of world110_indicators.txt by id, unavailable where it is no
// number.
class world_population : public tq_mod_gen {
public:
    explicit world_population(dg_mod_group* group) : tq_mod_gen(group) {
        set_codes(dg_family::data, dg_module_type::none);
        map_owned = values_owned = unavailable_owned = true;
    }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(dg_data_type::numeric);
    }
    // Joins three sources: shape records and table rows by their position, then the table's
    // identifiers to the indicator file by key. An unreadable table, differing record counts or a
    // ring that can't be added make the computation fail.
    bool compute() override {
        clear_results();
        const auto records = shp_test::read_polygon_rings(ostrel_test::fixture_file("world110/world110.shp"));
        std::vector<std::string> ids;
        kel_owned<kel_dbf_file> file = kel_make<kel_dbf_file>();
        const std::string dbf = ostrel_test::fixture_file("world110/world110.dbf");
        if (!file || !file->open_read_file(dbf.c_str())) return false;
        std::uint16_t fields = 0;
        // The cells arrive as one flat list, row after row with the header first, and fields
        // receives the row length needed to find the columns again.
        kel_list* cells = file->read_preview(1000, &fields);
        (void)file->close();
        if (!cells || fields == 0) return false;
        // k counts cells over the whole list. With 3 fields, cells 0 to 2 are the header and cells
        // 3, 6, 9 and so on hold the identifiers.
        std::size_t k = 0;
        for (kel_string* text : kel_list_view<kel_string>(cells)) {
            // The first field of every row after the header.
            if (k >= fields && k % fields == 0) ids.emplace_back(text->get_utf8());
            ++k;
            // ids holds its own copy of the text by now, so the cell can be released; the list
            // itself is released separately after the loop.
            kel_object::discard(text);
        }
        kel_object::discard(cells);
        std::map<std::string, std::string> population;
        std::ifstream table(ostrel_test::fixture_file("world110/world110_indicators.txt"));
        std::string line;
        // Consumes the header line so that the loop sees data rows only.
        std::getline(table, line);
        while (std::getline(table, line)) {
            std::vector<std::string> cols;
            std::stringstream row(line);
            for (std::string col; std::getline(row, col, '\t');) cols.push_back(col);
            // Column 3 is read only if it exists. A row ending in a tab after its third column
            // splits into three columns, is skipped here, and its country later counts as
            // unavailable.
            if (cols.size() > 3) population[cols[0]] = cols[3];
        }
        // Record r is paired with row r below, so unequal counts would attach identifiers to the
        // wrong shapes or read past the end.
        if (records.size() != ids.size()) return false;
        output_map = kel_create<kel_vect_list>();
        if (!output_map) return false;
        std::vector<double> values;
        std::vector<std::uint8_t> flags;
        for (std::size_t r = 0; r < records.size(); ++r) {
            // A country with three rings yields three polygons with the same identifier and adds
            // its value and flag three times, keeping both lists as long as the map.
            for (const shp_test::ring& ring : records[r]) {
                kel_vpoly* poly = kel_create<kel_vpoly>();
                if (!poly || !poly->add_points_xy_arrays(ring.x.data(), ring.y.data(),
                                                         static_cast<std::uint32_t>(ring.x.size()))) {
                    // Until append_object is called the polygon isn't part of the map, so it has
                    // to be released here.
                    if (poly) kel_object::discard(poly);
                    return false;
                }
                kel_string id(ids[r].c_str());
                poly->set_id(&id);
                output_map->append_object(poly);
                // operator[] inserts an empty text for an identifier the indicator file doesn't
                // have; the empty text then fails the number test and the entry is flagged
                // unavailable.
                const std::string& text = population[ids[r]];
                char* end = nullptr;
                const double v = std::strtod(text.c_str(), &end);
                // The whole text must be consumed: "12" passes, while "12x" leaves end at the "x".
                // Empty text needs its own check, because strtod leaves end on the terminating
                // zero there too.
                const bool number = !text.empty() && end && *end == 0;
                values.push_back(number ? v : 0);
                flags.push_back(number ? 0 : 1);
            }
        }
        output_map->update_bounds();
        build_entities_from_map();
        // n counts rings, not countries, since the lists grew once per ring.
        const auto n = static_cast<std::uint32_t>(values.size());
        output_values = new_array<double>(n);
        output_unavailable = new_array<std::uint8_t>(n);
        value_count = unavailable_count = n;
        std::copy(values.begin(), values.end(), output_values);
        std::copy(flags.begin(), flags.end(), output_unavailable);
        return true;
    }
};

// Corners run counter-clockwise from the lower left: square(1, 0, 1) is (1,0), (2,0), (2,1),
// (1,1). Tests depend on this when they read point 0 as the lower-left and point 2 as the
// upper-right corner.
outline square(double x, double y, double side) { return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}}; }

// A row of n unit squares named "1" ... "n".
struct squares_setup {
    // Must stay the first member: the initialisers below call g.get(), and members are initialised
    // in the order of their declaration.
    owned_group g;
    outline_values* data = make_in<outline_values>(g.get());
    tq_mod_cartog* cartog = make_in<tq_mod_cartog>(g.get());
    explicit squares_setup(std::vector<double> values) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Square i starts at x = i, so neighbours share a whole edge and n squares make a row
            // of width n.
            data->outlines.push_back(square(double(i), 0, 1));
            data->ids.push_back(std::to_string(i + 1));
        }
        // Moved only after the loop, which still needs values.size().
        data->values = std::move(values);
        EXPECT_TRUE(data && cartog && data->link_child(cartog));
    }
    // Only the cartogram is run explicitly; the data module computes through the link. Changes a
    // test makes to data or to the stop criteria have to come before this call.
    bool run() {
        data->clear_results();
        cartog->run();
        return cartog->is_done();
    }
};

// The counties deformed by their births of 1974.
struct county_setup {
    owned_group g;
    county_map* map = make_in<county_map>(g.get());
    county_indicator* births = make_in<county_indicator>(g.get(), "BIR74");
    tq_mod_cartog* cartog = make_in<tq_mod_cartog>(g.get());
    // The chain is map, then indicator, then cartogram: the cartogram gets its numeric data from
    // births, which sits on the map.
    county_setup() { EXPECT_TRUE(map && births && cartog && map->link_child(births) && births->link_child(cartog)); }
    bool run() {
        cartog->run();
        return cartog->is_done();
    }
};

// Returns the drawing's own objects, not copies, so they are usable only while the module keeps
// that drawing. The cast is unchecked and relies on the drawing holding nothing but polygons.
std::vector<kel_vpoly*> drawn_polygons(const tq_mod_cartog& cartog) {
    std::vector<kel_vpoly*> out;
    for (kel_vect_object* o : *cartog.map_drawing()) out.push_back(static_cast<kel_vpoly*>(o));
    return out;
}

TEST(CartogramModule, TheFactoryMakesItWithItsDefaults) {
    tq_mod_builder builder;
    // The builder can make a cartogram only once the area modules are registered with it.
    ASSERT_TRUE(tq_register_area_modules(builder));
    owned_group g;
    auto* cartog = dynamic_cast<tq_mod_cartog*>(
        builder.create_module(dg_family::representation, dg_module_type::cartogram, g.get()));
    ASSERT_NE(cartog, nullptr);
    EXPECT_EQ(text_of(cartog->get_name()), "Cartogram");
    EXPECT_EQ(cartog->output_type(), dg_data_type::drawing);
    EXPECT_EQ(cartog->required_count(dg_data_type::numeric), 1);
    EXPECT_EQ(cartog->minimum_inputs(), 1);
    EXPECT_EQ(cartog->maximum_inputs(), 1);
    EXPECT_EQ(cartog->delay_sec, 10u);
    EXPECT_EQ(cartog->iter_max, 30u);
    EXPECT_EQ(cartog->quality_stop, 0.8);
}

// Passes 1 to 3 on the counties against the numpy transcription
// (make_cartogram.py): every statistic of every measured pass and every
// vertex of the finished cartogram; the areas and the final quality index
// against shapely's areas of the same polygons.
// The drawn polygons and the statistics of a run against a case of the
// numpy transcription (make_cartogram.py).
void expect_as_numpy(const tq_mod_cartog& cartog, const reference_case& ref) {
    // An ASSERT leaves only the function it stands in, here the lambda. A wrong length therefore
    // ends this one comparison, and the next statistics are still compared.
    const auto compare = [](const std::vector<double>& got, const std::vector<double>& want, double tolerance) {
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], tolerance) << i;
    };
    compare(cartog.quality_array(), ref.at("quality").values, 1e-9);
    compare(cartog.mean_density_array(), ref.at("mean_density").values, 1e-9);
    compare(cartog.dens_stddev_array(), ref.at("dens_stddev").values, 1e-9);
    EXPECT_NEAR(cartog.linear_info()->quality(), ref.at("shapely_quality").values[0], 1e-9);
    const std::vector<kel_vpoly*> polygons = drawn_polygons(cartog);
    const auto& areas = ref.at("areas").values;
    // Both lists are indexed with the same i below, so a difference in length has to stop the
    // helper first.
    ASSERT_EQ(polygons.size(), areas.size());
    EXPECT_EQ(cartog.polygon_count(), areas.size());
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        // The reference case stores the vertices of polygon i under "x" and "y" followed by the
        // index, such as "x0" and "y0" for the first.
        const auto& xs = ref.at("x" + std::to_string(i)).values;
        const auto& ys = ref.at("y" + std::to_string(i)).values;
        ASSERT_EQ(polygons[i]->count(), xs.size()) << i;
        for (std::uint32_t q = 0; q < xs.size(); ++q) {
            const kel_vector p = polygons[i]->get_point(q);
            ASSERT_NEAR(p.x, xs[q], 1e-9) << i << " " << q;
            ASSERT_NEAR(p.y, ys[q], 1e-9) << i << " " << q;
        }
        // The tolerance is relative to the area: an expected area of 4 allows a difference of
        // 4e-9.
        EXPECT_NEAR(polygons[i]->compute_surface(), areas[i], 1e-9 * areas[i]) << i;
    }
}

// Passes 1 to 3 on the counties against the numpy transcription: every
// statistic of every measured pass and every vertex of the finished
// cartogram; the areas and the final quality index against shapely's
// areas of the same polygons.
TEST(CartogramModule, CountiesAfterOneTwoThreePassesEqualNumpy) {
    const auto cases = read_reference_cases(ostrel_test::fixture_file("modules/area/cartog/nc_bir74.txt"));
    ASSERT_EQ(cases.size(), 3u);
    // The case at position k in the file is compared with a run of k passes, so the order of the
    // cases in the file matters.
    std::uint32_t passes = 0;
    for (const auto& [name, ref] : cases) {
        SCOPED_TRACE(name);
        county_setup s;
        s.cartog->iter_max = ++passes;
        // A threshold of 1.0 keeps the default of 0.8 from ending the run before the wanted number
        // of passes.
        s.cartog->quality_stop = 1.0;
        ASSERT_TRUE(s.run()) << run_report(*s.cartog);
        EXPECT_EQ(s.cartog->iter_stop(), static_cast<std::int32_t>(passes));
        EXPECT_FALSE(s.cartog->out_time());
        ASSERT_EQ(drawn_polygons(*s.cartog).size(), 100u);
        expect_as_numpy(*s.cartog, ref);
    }
}

// The same on the world's countries and their populations, three passes;
// countries without a population are left out.
TEST(CartogramModule, CountriesAfterThreePassesEqualNumpy) {
    const auto cases = read_reference_cases(ostrel_test::fixture_file("modules/area/cartog/world110_pop_est.txt"));
    ASSERT_EQ(cases.size(), 1u);
    owned_group g;
    auto* world = make_in<world_population>(g.get());
    auto* cartog = make_in<tq_mod_cartog>(g.get());
    ASSERT_TRUE(world && cartog && world->link_child(cartog));
    cartog->iter_max = 3;
    cartog->quality_stop = 1.0;
    cartog->run();
    ASSERT_TRUE(cartog->is_done()) << run_report(*cartog);
    EXPECT_EQ(cartog->iter_stop(), 3);
    expect_as_numpy(*cartog, cases.front().second);
}

// The finished cartogram: the map's box moved right by 1.2 of its width;
// vertices the counties shared stay shared; hatched and tinted exactly
// where the angle of its county is beyond pi / 10, blue when too large.
TEST(CartogramModule, CountiesStandRightOfTheMapSharingTheirBordersAndMarkedByAngle) {
    county_setup s;
    s.cartog->iter_max = 3;
    s.cartog->quality_stop = 1.0;
    ASSERT_TRUE(s.run()) << run_report(*s.cartog);
    kel_bounds map_box;
    ASSERT_TRUE(s.map->get_output_map()->members_box(map_box));
    const kel_bounds& box = s.cartog->map_drawing()->bounds;
    const double w0 = map_box.width();
    // Both ends move by the same 1.2 widths, so the box keeps its size. A map from x = 0 to 3
    // would stand at 3.6 to 6.6.
    EXPECT_NEAR(box.min.x, map_box.min.x + 1.2 * w0, 1e-9);
    EXPECT_NEAR(box.max.x, map_box.max.x + 1.2 * w0, 1e-9);
    EXPECT_NEAR(box.min.y, map_box.min.y, 1e-9);
    EXPECT_NEAR(box.max.y, map_box.max.y, 1e-9);

    // The heads of the counties, in map order, are the drawing's polygons.
    std::vector<const kel_vpoly*> heads;
    // An object that is its own entity is the head of a county. Other objects are skipped, so that
    // heads[i] and drawn[i] are the same county.
    for (kel_vect_object* o : *s.map->get_output_map())
        if (o->get_entity() && o->get_entity() == o) heads.push_back(static_cast<const kel_vpoly*>(o));
    const std::vector<kel_vpoly*> drawn = drawn_polygons(*s.cartog);
    ASSERT_EQ(heads.size(), drawn.size());
    // Keyed by the exact coordinates on the map: vertices count as shared only if their doubles
    // are equal there. The mapped list collects where each county's copy went.
    std::map<std::pair<double, double>, std::vector<kel_vector>> shared;
    // The inner loop leaves out the last point. Where a closed ring repeats its first point there,
    // counting it would make a corner of a single county look shared.
    for (std::size_t i = 0; i < heads.size(); ++i)
        for (std::uint32_t q = 0; q + 1 < heads[i]->count(); ++q) {
            const kel_vector p = heads[i]->get_point(q);
            shared[{p.x, p.y}].push_back(drawn[i]->get_point(q));
        }
    std::size_t borders = 0;
    for (const auto& [where, moved] : shared) {
        if (moved.size() < 2) continue;
        ++borders;
        for (const kel_vector& m : moved) {
            EXPECT_NEAR(m.x, moved[0].x, 1e-12);
            EXPECT_NEAR(m.y, moved[0].y, 1e-12);
        }
    }
    // Keeps the test from passing without having compared anything, as would happen if no vertices
    // matched.
    EXPECT_GT(borders, 500u);

    const auto angles = s.cartog->linear_info()->angles();
    ASSERT_EQ(angles.size(), drawn.size());
    std::size_t blue = 0, red = 0;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        SCOPED_TRACE(i);
        const kel_ghatch* hatch = drawn[i]->get_hatch();
        const kel_color* fill = drawn[i]->get_fill_color() ? drawn[i]->get_fill_color()->color : nullptr;
        const kel_color* stroke = drawn[i]->get_stroke_color() ? drawn[i]->get_stroke_color()->color : nullptr;
        // The limit is about 0.314 radians, or 18 degrees, and belongs to the unmarked side: 0.3
        // stays plain, 0.32 is tinted blue and -0.32 red.
        if (std::fabs(angles[i]) <= std::numbers::pi / 10) {
            EXPECT_EQ(hatch, nullptr);
            EXPECT_EQ(fill, nullptr);
            EXPECT_EQ(stroke, kel_color_black);
            continue;
        }
        const kel_color* tint =
            angles[i] > 0 ? kel_color_pool_get_rgb(200, 200, 250) : kel_color_pool_get_rgb(250, 200, 200);
        (angles[i] > 0 ? blue : red)++;
        ASSERT_NE(hatch, nullptr);
        EXPECT_EQ(hatch->angle1, 45);
        EXPECT_EQ(hatch->angle2, 45);
        EXPECT_EQ(hatch->is_weft, 0);
        ASSERT_EQ(hatch->desc_list1->count(), 2u);
        // Compares addresses, not components, so the pool must hand out the same object for the
        // same RGB values.
        EXPECT_EQ(fill, tint);
        EXPECT_EQ(stroke, tint);
    }
    EXPECT_GT(blue + red, 0u);
}

// The Part's cases of inputs, stop rules and failures.
TEST(CartogramModule, StopRulesAndRefusedInputs) {
    {
        SCOPED_TRACE("all values 0");
        squares_setup s({0, 0, 0});
        EXPECT_FALSE(s.run());
        EXPECT_EQ(run_messages(*s.cartog).front(), "All input data are zero");
        // A failed run still leaves a drawing that can be asked, with nothing in it.
        EXPECT_EQ(s.cartog->map_drawing()->count(), 0u);
    }
    {
        SCOPED_TRACE("one polygon");
        squares_setup s({5});
        EXPECT_FALSE(s.run());
        EXPECT_EQ(run_messages(*s.cartog).front(), "Incorrect inputs from parent modules");
    }
    {
        SCOPED_TRACE("negative, unidentified and unavailable left out; 0 takes part");
        squares_setup s({1, -2, 3, 4, 0, 6});
        // Index 2 is the square named "3". Square 2 drops out by its value -2, 3 by its missing
        // identifier and 4 by its flag, which leaves 1, 5 and 6.
        s.data->ids[2].clear();
        s.data->flags = {0, 0, 0, 1, 0, 0};
        ASSERT_TRUE(s.run()) << run_report(*s.cartog);
        EXPECT_EQ(s.cartog->polygon_count(), 3u);
        std::vector<std::string> ids;
        for (kel_vpoly* p : drawn_polygons(*s.cartog)) ids.push_back(text_of(p->get_id()->text));
        EXPECT_EQ(ids, (std::vector<std::string>{"1", "5", "6"}));
    }
    {
        SCOPED_TRACE("one pass");
        squares_setup s({1, 2, 3, 4});
        s.cartog->iter_max = 1;
        ASSERT_TRUE(s.run());
        EXPECT_EQ(s.cartog->iter_stop(), 1);
        // The state before the first pass is measured too, so one pass gives two entries.
        EXPECT_EQ(s.cartog->quality_array().size(), 2u);
        EXPECT_EQ(s.cartog->mean_density_array().size(), 2u);
    }
    {
        SCOPED_TRACE("quality reached at once");
        // Equal values on equal areas are already a perfect fit: the quality is 1.0 at the start,
        // above the default threshold of 0.8, so no pass is made.
        squares_setup s({2, 2, 2});
        ASSERT_TRUE(s.run());
        EXPECT_EQ(s.cartog->iter_stop(), 0);
        ASSERT_EQ(s.cartog->quality_array().size(), 1u);
        EXPECT_DOUBLE_EQ(s.cartog->quality_array()[0], 1.0);
        // Undeformed: the row of squares moved right by 1.2 of its width.
        const std::vector<kel_vpoly*> drawn = drawn_polygons(*s.cartog);
        ASSERT_EQ(drawn.size(), 3u);
        // The row is 3 wide and moves by 1.2 * 3 = 3.6; the second square starts at x = 1 and so
        // ends up at 4.6.
        EXPECT_NEAR(drawn[1]->get_point(0).x, 4.6, 1e-12);
        EXPECT_NEAR(drawn[1]->get_point(2).y, 1.0, 1e-12);
    }
    {
        SCOPED_TRACE("time limit on a clock of 0.6 s per reading");
        squares_setup s({1, 2, 3, 4});
        s.cartog->delay_sec = 1;
        s.cartog->quality_stop = 1.0;
        auto now = tq_mod_cartog::clock_type::time_point();
        // Each reading advances the time: 0.6 s, 1.2 s, 1.8 s. Two readings after the first, 1.2 s
        // have gone by, which exceeds the limit of 1 s. now is captured by reference and has to
        // outlive the run.
        s.cartog->clock = [&now] { return now += std::chrono::milliseconds(600); };
        ASSERT_TRUE(s.run());
        EXPECT_TRUE(s.cartog->out_time());
        EXPECT_EQ(s.cartog->iter_stop(), 1);
    }
}

// A vertex lying on another polygon's anchor has no direction from it: it
// moves as a vertex a hair away does (not left behind as a point whose
// push could not be computed).
TEST(CartogramModule, VertexOnAnAnchorMovesAsOneAHairAway) {
    // Builds and runs a fresh graph for each offset and returns where the triangle's first corner
    // went. The result is a value, so it outlives the group destroyed on return.
    auto moved = [](double offset) {
        owned_group g;
        auto* data = make_in<outline_values>(g.get());
        auto* cartog = make_in<tq_mod_cartog>(g.get());
        EXPECT_TRUE(data->link_child(cartog));
        // The square's anchor is (1, 1), a corner of the triangle.
        data->outlines = {square(0, 0, 2), {{1 + offset, 1}, {3, 1}, {3, 3}}, square(3, 0, 1)};
        data->ids = {"a", "b", "c"};
        data->values = {1, 5, 2};
        cartog->iter_max = 1;
        cartog->quality_stop = 1.0;
        cartog->run();
        EXPECT_TRUE(cartog->is_done());
        // The triangle is the second polygon and all three take part, hence index 1. After a
        // failed run a default vector is returned rather than indexing a drawing that may be
        // empty.
        return cartog->is_done() ? drawn_polygons(*cartog)[1]->get_point(0) : kel_vector();
    };
    const kel_vector on = moved(0), near = moved(1e-7);
    EXPECT_TRUE(std::isfinite(on.x) && std::isfinite(on.y));
    // The two starting points differ by 1e-7, so a tolerance of 1e-5 leaves room for the
    // deformation to stretch that gap a hundredfold.
    EXPECT_NEAR(on.x, near.x, 1e-5);
    EXPECT_NEAR(on.y, near.y, 1e-5);
}

TEST(CartogramModule, LoadBoundsTheStopCriteria) {
    // The inputs are signed, as they are written to the tree, while the expected delay and passes
    // are unsigned like the module's fields.
    struct bounded {
        const char* name;
        std::int32_t delay, iterations;
        double quality;
        std::uint32_t want_delay, want_iterations;
        double want_quality;
    };
    // The cases pin down the ranges: a delay of at least 1, passes from 1 to 1000 and a quality
    // from 0.01 to 1. Negative numbers go different ways: -1 passes reads as 4294967295 and is cut
    // to 1000, while a delay of -5 becomes 1.
    const bounded cases[] = {
        {"as given", 20, 50, 0.5, 20, 50, 0.5},
        {"passes beyond 1000", 10, 5000, 1.5, 10, 1000, 1.0},
        {"zeros", 0, 0, 0.001, 1, 1, 0.01},
        // A negative count read as unsigned is very large; a negative delay
        // is no delay of 136 years.
        {"negatives", -5, -1, -1, 1, 1000, 0.01},
        {"largest delay", INT32_MAX, 1000, 1, INT32_MAX, 1000, 1},
    };
    for (const bounded& c : cases) {
        SCOPED_TRACE(c.name);
        owned_group g;
        auto* cartog = make_in<tq_mod_cartog>(g.get());
        // Starting from the module's own saved tree leaves the other parameters as they were; just
        // the three criteria are overwritten before loading.
        kel_owned<kel_data_tree> tree(cartog->save_parameters());
        ASSERT_TRUE(tree);
        ASSERT_TRUE(tree->set_child_integer("delay_sec", c.delay));
        ASSERT_TRUE(tree->set_child_integer("iter_max", c.iterations));
        ASSERT_TRUE(tree->set_child_double("quality_stop", c.quality));
        ASSERT_TRUE(cartog->load_parameters(tree.get()));
        EXPECT_EQ(cartog->delay_sec, c.want_delay);
        EXPECT_EQ(cartog->iter_max, c.want_iterations);
        EXPECT_EQ(cartog->quality_stop, c.want_quality);
    }
}

// The stored results, keys in their order, for the panel.
TEST(CartogramModule, ParametersHoldTheResultsOfTheLastRun) {
    squares_setup s({1, 2, 3, 4});
    s.cartog->iter_max = 2;
    s.cartog->quality_stop = 1.0;
    ASSERT_TRUE(s.run());
    kel_owned<kel_data_tree> tree(s.cartog->save_parameters());
    ASSERT_TRUE(tree);
    std::vector<std::string> keys;
    // Children are numbered from 1, so the loop includes child_count() itself.
    for (std::uint32_t i = 1; i <= tree->child_count(); ++i)
        keys.push_back(tree->child_at(i)->name->get_text(kel_charset_win));
    const std::vector<std::string> tail{"delay_sec",         "quality_stop",       "dens_stddev",  "iter_max",
                                        "mean_density",      "out_time",           "iter_stop",    "linear",
                                        "dens_stddev_array", "mean_density_array", "quality_array"};
    // Without this check, stepping back from the end by the length of tail could go before the
    // beginning. Keys in front of the tail are allowed and not compared.
    ASSERT_GE(keys.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(keys.end() - std::ptrdiff_t(tail.size()), keys.end()), tail);
    EXPECT_EQ(tree->find_child_typed("iter_stop", kel_dt_integer)->get_integer(), 2);
    kel_data_tree* qualities = tree->find_child_typed("quality_array", kel_dt_double_list);
    // Two passes plus the measurement at the start make three entries; child 3 in the tree is
    // index 2 in the array.
    ASSERT_EQ(qualities->child_count(), 3u);
    EXPECT_EQ(qualities->child_at(3)->get_double(), s.cartog->quality_array()[2]);
    kel_data_tree* linear = tree->find_child_typed("linear", kel_dt_untyped_list);
    ASSERT_NE(linear, nullptr);
    EXPECT_EQ(linear->find_child_typed("quality", kel_dt_double)->get_double(), s.cartog->linear_info()->quality());
}

}  // namespace mod_cartog_test
