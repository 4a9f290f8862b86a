/*
 * Runs the histogram module on small known inputs and checks what it draws, reports, saves and
 * loads. Most tests build a hist_setup, set parameters and values, call run() and then read the
 * drawing, the fills, the flags or the first error message; changed settings take effect with the
 * next run. The county test compares bounds with a reference table that is read once and shared,
 * while the others use two boxes that span a map of 1000 by 500, which gives round sizes. The
 * parameter tests write a tree from one setup and load it into a second one, so that what they
 * find there has passed through the tree. The icon is checked without a group or a run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/containers/list_view.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vgroup.h"
#include "geometry/objects/vpoly.h"
#include "geometry/objects/vrect.h"
#include "modules/charts/hist/mod_hist.h"
#include "tests/modules/charts/hist/hist_test_support.h"

namespace mod_hist_test {

using hist_test::box_object;
using hist_test::hist_setup;

const kel_bounds& box_of(const kel_vect_object* o) { return o->bounds; }

struct reference_box {
    double minx, miny, maxx, maxy;
};
// case -> fips -> boxes (index 0 the chart, k the bar).
using reference = std::map<std::string, std::map<std::string, std::vector<reference_box>>>;

// Reads the table on the first call and returns the same one afterwards. The check for five cases
// stands outside the initialiser and so is repeated on every call.
const reference& nc_reference() {
    static const reference table = [] {
        reference out;
        std::ifstream in(ostrel_test::fixture_file("modules/charts/nc_histograms.txt"));
        std::string name, fips;
        std::size_t k = 0;
        reference_box b{};
        // A line holds the case, the FIPS code, the index and four bounds; reading ends at the
        // first line that does not fit this pattern.
        while (in >> name >> fips >> k >> b.minx >> b.miny >> b.maxx >> b.maxy) {
            auto& boxes = out[name][fips];
            // Grows the list only when the index lies beyond its end, so lines of a county may
            // come in any order: index 3 read first makes four entries, and indexes 0 to 2 fill in
            // later.
            if (boxes.size() <= k) boxes.resize(k + 1);
            boxes[k] = b;
        }
        return out;
    }();
    (void)ostrel_test::fixture_loaded(table.size() == 5, ostrel_test::fixture_path("modules/charts/nc_histograms.txt"));
    return table;
}

// Gives an empty string for an object without identifier, so a missing one shows up as a failed
// comparison rather than a null access.
std::string id_of(const kel_vect_object* o) {
    kel_string copy;
    if (o->get_id()) copy.assign(o->get_id()->text);
    return copy.get_utf8();
}

// The bars of the reference script (its header says how R makes them) and
// those of the module agree within 1e-9 of the map's extent, chart by
// chart; the charts come largest first and every member bears the county's
// identifier and name.
TEST(Histograms, CountyBarsMatchTheReferenceInEveryOrientationAndSizing) {
    struct settings {
        const char* name;
        bool horizontal;
        bool max_size;
        bool scale;
        kel_vector delta;
        bool negative;
    };
    // The fields are name, horizontal, largest-value sizing, scale, shift and negative values.
    // Together the cases cover both orientations with both kinds of sizing; only h_val shifts the
    // charts and only v_neg uses a difference of columns.
    const settings cases[] = {
        {"v_max", false, true, false, {}, false}, {"h_max", true, true, true, {}, false},
        {"v_val", false, false, true, {}, false}, {"h_val", true, false, false, {0.05, -0.02}, false},
        {"v_neg", false, true, true, {}, true},
    };
    for (const settings& c : cases) {
        SCOPED_TRACE(c.name);
        hist_setup s;
        // The first input is BIR79 minus BIR74, which can fall below zero, so this case has two
        // bars per chart where the others have three.
        if (c.negative) {
            s.add_column("BIR79", "BIR74");
            s.add_column("BIR74");
        } else {
            for (const char* column : {"BIR74", "SID74", "NWBIR74"}) s.add_column(column);
        }
        // Automatic sizing would replace the size and width set below, as the test of automatic
        // sizes shows, and the bars would no longer match the reference.
        s.hist->is_auto_size = false;
        s.hist->max_size = 0.4;
        s.hist->width = 0.05;
        s.hist->is_max_size = c.max_size;
        s.hist->value = 10000;
        s.hist->is_horizontal = c.horizontal;
        s.hist->has_scale = c.scale;
        s.hist->prj_delta = c.delta;
        ASSERT_TRUE(s.run()) << s.error();
        const auto& expected = nc_reference().at(c.name);
        const kel_bounds& map_box = s.hist->get_output_map()->bounds;
        // The larger side of the map sets the scale, so the tolerance does not depend on the unit
        // of the coordinates. The output map is there only after the run.
        const double tolerance = 1e-9 * std::max(map_box.width(), map_box.height());
        const std::size_t n = s.inputs.size();
        ASSERT_EQ(s.hist->map_drawing()->count(), expected.size());
        // Infinity lets the first chart pass the test of descending areas, whatever its size.
        double last_area = std::numeric_limits<double>::infinity();
        for (kel_vect_object* chart : *s.hist->map_drawing()) {
            ASSERT_TRUE(chart->is_group());
            auto* group = static_cast<kel_vgroup*>(chart);
            const std::string fips = id_of(chart);
            ASSERT_TRUE(expected.count(fips)) << fips;
            const auto& boxes = expected.at(fips);
            // Compares all four sides, so a bar of the right size in the wrong place fails as
            // well.
            const auto near = [&](const kel_bounds& got, const reference_box& want) {
                return std::fabs(got.min.x - want.minx) <= tolerance && std::fabs(got.min.y - want.miny) <= tolerance &&
                       std::fabs(got.max.x - want.maxx) <= tolerance && std::fabs(got.max.y - want.maxy) <= tolerance;
            };
            EXPECT_TRUE(near(box_of(chart), boxes[0])) << fips;
            const double area = box_of(chart).width() * box_of(chart).height();
            // The small relative slack lets charts of equal area follow each other even if
            // rounding makes the later one a trace larger.
            EXPECT_LE(area, last_area * (1 + 1e-12)) << fips;
            last_area = area;
            // The scale is one extra member of the group: three inputs with a scale give four
            // members.
            ASSERT_EQ(group->count(), n + (c.scale ? 1 : 0)) << fips;
            std::size_t k = 0;
            for (kel_vect_object* member : kel_list_view<kel_vect_object>(group)) {
                EXPECT_EQ(id_of(member), fips);
                EXPECT_NE(member->get_name(), nullptr);
                // Counting before the comparison makes k run from 1, in step with the reference,
                // where index 0 is the chart. With three inputs, members 1 to 3 are bars and a
                // fourth is the scale, an open line that is not compared with the table.
                if (++k > n) {
                    EXPECT_TRUE(member->is_poly() && !member->is_closed());
                    continue;
                }
                ASSERT_TRUE(member->is_rect());
                EXPECT_TRUE(near(box_of(member), boxes[k])) << fips << " bar " << k;
            }
        }
    }
}

// Three bars of width 2 give a base line of 6, and the length 8 is divided into quarters, with
// ticks at 0, 2, 4, 6 and 8. Each of the five ticks takes three points, out and back, which makes
// 15; the far end of the base line is the sixteenth.
TEST(Histograms, ScaleHasSixteenPointsInItsOrder) {
    using v = kel_vector;
    // The upright scale starts at the top, comes down with ticks to the left and ends along the
    // base line at (6, 0).
    const std::vector<v> vertical = {{0, 8}, {-1, 8}, {0, 8},  {0, 6}, {-1, 6}, {0, 6},  {0, 4}, {-1, 4},
                                     {0, 4}, {0, 2},  {-1, 2}, {0, 2}, {0, 0},  {-1, 0}, {0, 0}, {6, 0}};
    // The lying scale runs the other way: it starts at the far end of the base line, (0, 6), and
    // then goes out along the values with ticks below.
    const std::vector<v> horizontal = {{0, 6},  {0, 0}, {0, -1}, {0, 0},  {2, 0}, {2, -1}, {2, 0},  {4, 0},
                                       {4, -1}, {4, 0}, {6, 0},  {6, -1}, {6, 0}, {8, 0},  {8, -1}, {8, 0}};
    for (const bool h : {false, true}) {
        const auto got = tq_mod_hist::scale_points(h, 3, 2.0, 8.0);
        const auto& want = h ? horizontal : vertical;
        ASSERT_EQ(got.size(), 16u);
        for (std::size_t i = 0; i < 16; ++i) {
            EXPECT_DOUBLE_EQ(got[i].x, want[i].x) << h << " " << i;
            EXPECT_DOUBLE_EQ(got[i].y, want[i].y) << h << " " << i;
        }
    }
}

// Boxes on a map 1000 wide and 500 high.
void wide_map(hist_setup& s, std::vector<box_object> extra = {}) {
    // The boxes sit in opposite corners, so together they span exactly 1000 by 500, from which the
    // automatic sizes follow.
    s.map->boxes = {{"a", test_box::kind::closed_poly, 0, 0, 10, 10}, {"b", test_box::kind::rect, 990, 490, 1000, 500}};
    // Extra boxes go to the end, so "a" and "b" keep indexes 0 and 1, and with them their places
    // in the value and flag lists.
    for (const auto& e : extra) s.map->boxes.push_back(e);
}

TEST(Histograms, AutomaticSizeScaleColourAndZeroBars) {
    hist_setup s;
    wide_map(s);
    // Lists go by object: "a" has the values 4 and 0, "b" has -2 and 1.
    s.add_input("one")->list = {4, -2};
    s.add_input("two")->list = {0, 1};
    s.hist->has_scale = true;
    s.hist->has_stroke = false;
    // Both settings are there to be overwritten: the automatic sizing puts 50 in place of 3 and
    // turns the sizing by the largest value on.
    s.hist->max_size = 3;
    s.hist->is_max_size = false;
    ASSERT_TRUE(s.run()) << s.error();
    // On this map the longest bar gets 50, and with two inputs each bar is 12.5 wide, a quarter of
    // that. The reference value becomes 4, the largest value, so a value v is drawn 50 * |v| / 4
    // long.
    EXPECT_DOUBLE_EQ(s.hist->max_size, 50);
    EXPECT_DOUBLE_EQ(s.hist->width, 12.5);
    EXPECT_TRUE(s.hist->is_max_size);
    EXPECT_DOUBLE_EQ(s.hist->value, 4);
    ASSERT_EQ(s.hist->map_drawing()->count(), 2u);
    // Entity a: bars of 50 and 0 (kept), the scale in the stroke's colour
    // though bars have no outline; entity b: -25 below the base line.
    for (kel_vect_object* chart : *s.hist->map_drawing()) {
        auto* group = static_cast<kel_vgroup*>(chart);
        std::vector<kel_vect_object*> members;
        for (kel_vect_object* m : kel_list_view<kel_vect_object>(group)) members.push_back(m);
        // Two bars and the scale, which comes last, so index 2 is the scale in the checks below.
        ASSERT_EQ(members.size(), 3u);
        EXPECT_EQ(members[0]->get_stroke_color(), nullptr);
        ASSERT_NE(members[2]->get_stroke_color(), nullptr);
        EXPECT_EQ(members[2]->get_stroke_color()->color, s.hist->stroke()->color);
        if (id_of(chart) == "a") {
            EXPECT_DOUBLE_EQ(box_of(members[0]).height(), 50);
            EXPECT_DOUBLE_EQ(box_of(members[1]).height(), 0);
            EXPECT_DOUBLE_EQ(box_of(members[1]).width(), 12.5);
            // Centred on the centroid of the square (5, 5).
            EXPECT_DOUBLE_EQ((box_of(chart).min.x + box_of(chart).max.x) / 2, 5);
            EXPECT_DOUBLE_EQ((box_of(chart).min.y + box_of(chart).max.y) / 2, 5);
        } else {
            // The value -2 gives 50 * 2 / 4 = 25. The bar hangs from the base line on which the
            // bar of the value 1 stands, so the top of the one is the bottom of the other.
            EXPECT_DOUBLE_EQ(box_of(members[0]).height(), 25);
            EXPECT_DOUBLE_EQ(box_of(members[0]).max.y, box_of(members[1]).min.y);
        }
    }
    // Without a reference value, no scale and bars of length 0.
    s.hist->is_auto_size = false;
    // Both switches have to be off: the first run turned this one on, and either would bring the
    // reference value back to 4 instead of leaving the zero set here. has_scale stays on, yet each
    // chart has only its two bars.
    s.hist->is_max_size = false;
    s.hist->value = 0;
    ASSERT_TRUE(s.run()) << s.error();
    for (kel_vect_object* chart : *s.hist->map_drawing()) {
        auto* group = static_cast<kel_vgroup*>(chart);
        EXPECT_EQ(group->count(), 2u);
        for (kel_vect_object* m : kel_list_view<kel_vect_object>(group)) EXPECT_DOUBLE_EQ(box_of(m).height(), 0);
    }
}

TEST(Histograms, FillListFollowsTheInputCount) {
    // Five inputs are more than the three fills given, two are fewer. In the first case fills 3
    // and 4 come from the default class colours, in the second the third fill is dropped.
    for (const std::size_t inputs : {std::size_t{5}, std::size_t{2}}) {
        hist_setup s;
        wide_map(s);
        for (std::size_t i = 0; i < inputs; ++i) s.add_input("x")->list = {1, 2};
        const kel_color* mine[] = {kel_color_pool_get_rgb(1, 2, 3), kel_color_pool_get_rgb(4, 5, 6),
                                   kel_color_pool_get_rgb(7, 8, 9)};
        for (const kel_color* c : mine) {
            kel_gfill f;
            f.color = c;
            ASSERT_TRUE(s.hist->append_fill(f));
        }
        ASSERT_TRUE(s.run()) << s.error();
        std::vector<const kel_color*> got;
        // The list is read after the run, since it is the run that fits its length to the inputs.
        // Colours are compared as pointers, so the fills have to hold the very objects that the
        // pool handed out.
        for (const kel_gfill* f : kel_list_view<kel_gfill>(s.hist->fill_list())) got.push_back(f->color);
        ASSERT_EQ(got.size(), inputs);
        for (std::size_t k = 0; k < inputs; ++k)
            EXPECT_EQ(got[k], k < 3 ? mine[k] : tq_mod_prj::default_class_colour(static_cast<std::int32_t>(k))) << k;
        // Bar k takes fill k.
        auto* group = static_cast<kel_vgroup*>(s.hist->map_drawing()->first_object());
        std::size_t k = 0;
        for (kel_vect_object* m : kel_list_view<kel_vect_object>(group))
            EXPECT_EQ(m->get_fill_color()->color, got[k++]);
    }
}

// What the module refuses, with its key, leaving an empty drawing.
TEST(Histograms, BadInputFailsWithItsKeyAndDrawsNothing) {
    // A case changes a setup that already has the two boxes of wide_map, and names the message key
    // it has to lead to.
    struct bad {
        const char* what;
        std::function<void(hist_setup&)> arrange;
        const char* key;
    };
    const bad cases[] = {
        {"two equal map objects",
         [](hist_setup& s) {
             s.add_input("x")->list = {1, 2};
             auto* other = s.add_input("y");
             other->list = {1, 2};
             // The second input hands on a clone with the same objects, so the refusal rests on
             // the identity of the map and not on its content.
             other->own_map = true;
         },
         "err_mod_input_not_set"},
        {"short values", [](hist_setup& s) { s.add_input("x")->value_limit = 1; }, "err_mod_input_not_set"},
        {"short flags", [](hist_setup& s) { s.add_input("x")->flag_limit = 1; }, "err_mod_input_not_set"},
        {"every object unavailable",
         [](hist_setup& s) {
             // Each input alone leaves one object available. Merged, the first flags "a" and the
             // second "b", and nothing is left to draw.
             s.add_input("x")->flag_list = {1, 0};
             s.add_input("y")->flag_list = {0, 1};
         },
         "err_mod_input_all_unavail"},
        {"lines only",
         [](hist_setup& s) {
             // Both boxes become open lines, although their values are fine.
             s.map->boxes[0].shape = test_box::kind::open_poly;
             s.map->boxes[1].shape = test_box::kind::open_poly;
             s.add_input("x")->list = {1, 2};
         },
         "err_map_all_lines"},
        {"all zero",
         [](hist_setup& s) {
             // Here the data themselves are all zero under the default sizing, which is an error;
             // a reference value of 0 set by hand with sizing off, as in an earlier test, still
             // draws bars of length 0.
             s.add_input("x")->list = {0, 0};
         },
         "err_mod_input_all_null"},
        {"non-finite values only",
         [](hist_setup& s) {
             // NaN and infinity each flag their object, so the case ends with the same key as
             // flags set by the inputs.
             s.add_input("x")->list = {std::nan(""), std::numeric_limits<double>::infinity()};
         },
         "err_mod_input_all_unavail"},
    };
    for (const bad& c : cases) {
        SCOPED_TRACE(c.what);
        hist_setup s;
        wide_map(s);
        // Comes after wide_map, because the case with lines only changes boxes that have to exist
        // by then.
        c.arrange(s);
        EXPECT_FALSE(s.run());
        // The error record holds message texts, so the expected key is turned into its text before
        // the comparison.
        EXPECT_EQ(s.error(), hist_test::text_of(c.key));
        EXPECT_EQ(s.hist->map_drawing()->count(), 0u);
        EXPECT_EQ(s.hist->legend_graphics()->count(), 0u);
    }
}

// A flag of 255 in one input and 1 in another leaves the entity
// unavailable (they would add up to 0 in a byte); a NaN flags its entity
// alone.
TEST(Histograms, FlagsAreMergedAndNonFiniteValuesFlagTheirEntity) {
    hist_setup s;
    // The third object is a point inside the extent, so it leaves the size of the map as it is.
    wide_map(s, {{"c", test_box::kind::point, 5, 5, 5, 5}});
    auto* one = s.add_input("one");
    // "c" is not a number here, but it is 3 in the second input and unflagged in both; one bad
    // value is enough to drop the whole chart.
    one->list = {1, 2, std::nan("")};
    one->flag_list = {255, 0, 0};
    auto* two = s.add_input("two");
    two->list = {1, 2, 3};
    two->flag_list = {1, 0, 0};
    ASSERT_TRUE(s.run()) << s.error();
    ASSERT_EQ(s.hist->map_drawing()->count(), 1u);
    EXPECT_EQ(id_of(s.hist->map_drawing()->first_object()), "b");
    // The merged flag is 1, not the 255 of the input. Entity "c" gets the same 1 for its NaN.
    EXPECT_EQ(s.hist->get_output_unavailable()[0], 1);
    EXPECT_EQ(s.hist->get_output_unavailable()[2], 1);
}

// A stop ends the run without a message: nothing drawn, the parent cursor
// where it was.
TEST(Histograms, StopLeavesNothingAndTheCursorInPlace) {
    hist_setup s;
    wide_map(s);
    s.add_input("one")->list = {1, 2};
    s.add_input("two")->list = {1, 2};
    (void)s.hist->seek_parent(2);
    // The node of the second parent, kept to show that the run, which has to visit its parents,
    // does not leave the cursor elsewhere.
    kel_list_node* cursor = s.hist->parent_cursor();
    // Clears the results of the inputs and the map, so that the histogram does not find finished
    // parents.
    s.inputs[1]->clear_results();
    s.inputs[0]->clear_results();
    s.map->clear_results();
    s.hist->start();
    // The stop is requested after start() and before compute(), so compute() meets it from its
    // first step. It is called directly, since run() of the setup would give no place for the
    // request in between.
    s.hist->request_stop(false);
    EXPECT_FALSE(s.hist->compute());
    // An empty error tells a stop from a refusal, which also returns false but leaves a message.
    EXPECT_EQ(s.error(), "");
    EXPECT_EQ(s.hist->map_drawing()->count(), 0u);
    EXPECT_EQ(s.hist->parent_cursor(), cursor);
}

// ---- parameters

kel_data_tree* child(kel_data_tree* tree, const char* key) { return tree->find_child_named(key); }

TEST(Histograms, SaveWritesTheKeysInOrderAndLoadReadsThemBack) {
    hist_setup s;
    s.add_input("one");
    s.add_input("two");
    tq_mod_hist* h = s.hist;
    h->is_horizontal = true;
    h->has_scale = true;
    // Three different components, so that a lost or swapped one would show; z is the one checked
    // after loading.
    h->prj_delta = kel_vector(1, 2, 3);
    h->is_auto_size = false;
    h->max_size = 7;
    h->width = 2;
    h->value = 9;
    h->is_max_size = false;
    h->prj_steps = 4;
    h->user_values = {5, -1};
    h->col_nb = 3;
    kel_gfill f;
    f.color = kel_color_pool_get_rgb(10, 20, 30);
    ASSERT_TRUE(h->append_fill(f));
    kel_owned<kel_data_tree> tree(h->save_parameters());
    ASSERT_TRUE(tree);
    const std::vector<std::string> keys = {"is_horizontal",
                                           "has_scale",
                                           "prj_delta",
                                           "is_auto_size",
                                           "is_max_size",
                                           "max_size",
                                           "value",
                                           "width",
                                           "fill_list",
                                           "stroke",
                                           "has_stroke",
                                           "prj_show_caption",
                                           "prj_title_string",
                                           "is_prec_auto",
                                           "prj_precision_before",
                                           "prj_precision_after",
                                           "halign",
                                           "col_nb",
                                           "text_color",
                                           "has_back_square",
                                           "right_pos",
                                           "caption_font",
                                           "caption_auto_height",
                                           "caption_height",
                                           "caption_space",
                                           "prop_title",
                                           "empty_symb",
                                           "prj_steps",
                                           "is_auto_values",
                                           "user_values",
                                           "class_invert",
                                           "prj_is_auto_strings",
                                           "prj_user_string",
                                           "elem_nb"};
    const std::vector<std::string> names = child_names(tree.get());
    // Without this check the subtraction below could point before the start of the names.
    ASSERT_GE(names.size(), keys.size());
    // Only the end of the list is compared, so other keys may come before these; the 34 keys here
    // have to be the last ones, in this order.
    EXPECT_EQ(std::vector<std::string>(names.end() - static_cast<std::ptrdiff_t>(keys.size()), names.end()), keys);
    // The number of inputs, two in this setup.
    EXPECT_EQ(child(tree.get(), "elem_nb")->get_integer(), 2);

    // The second setup has no inputs and none of the settings above, so the values found in it
    // come from the tree.
    hist_setup t;
    ASSERT_TRUE(t.hist->load_parameters(tree.get()));
    EXPECT_TRUE(t.hist->is_horizontal);
    EXPECT_DOUBLE_EQ(t.hist->prj_delta.z, 3);
    EXPECT_DOUBLE_EQ(t.hist->max_size, 7);
    EXPECT_DOUBLE_EQ(t.hist->value, 9);
    EXPECT_FALSE(t.hist->is_max_size);
    EXPECT_EQ(t.hist->user_values, (std::vector<double>{5, -1}));
    EXPECT_EQ(t.hist->prj_steps, 4);
    EXPECT_EQ(t.hist->col_nb, 3);
    // Loading brings back the one stored fill as it is; the list is fitted to the number of inputs
    // only by a run.
    ASSERT_EQ(t.hist->fill_list()->count(), 1u);
}

// Stored values out of range come back in range; numbers that are not
// finite leave the current value.
TEST(Histograms, LoadCorrectsWhatIsOutOfRange) {
    struct correction {
        const char* key;
        double stored;  // written as an integer for the integer keys
        std::function<bool(const tq_mod_hist&)> holds;
    };
    const double nan = std::nan("");
    // Some limits clamp to the nearest end, such as 12 decimals to 10 or -1 steps to 0, while
    // others fall back to a fixed value: an alignment of 7 becomes 0, and 65536 columns become 12,
    // not the largest number allowed. A size, width or caption height that cannot be used becomes
    // 0 and turns its automatic setting on.
    const correction cases[] = {
        {"prj_precision_before", 0, [](const tq_mod_hist& h) { return h.precision_before == 1; }},
        {"prj_precision_after", 12, [](const tq_mod_hist& h) { return h.precision_after == 10; }},
        {"halign", 7, [](const tq_mod_hist& h) { return h.halign == 0; }},
        {"halign", 2, [](const tq_mod_hist& h) { return h.halign == 2; }},
        {"caption_space", 5, [](const tq_mod_hist& h) { return h.caption_space == 1; }},
        {"col_nb", 0, [](const tq_mod_hist& h) { return h.col_nb == 1; }},
        {"col_nb", 65536, [](const tq_mod_hist& h) { return h.col_nb == 12; }},
        {"prj_steps", 70000, [](const tq_mod_hist& h) { return h.prj_steps == 12; }},
        {"prj_steps", -1, [](const tq_mod_hist& h) { return h.prj_steps == 0; }},
        {"max_size", -3, [](const tq_mod_hist& h) { return h.max_size == 0 && h.is_auto_size; }},
        {"width", 0, [](const tq_mod_hist& h) { return h.width == 0 && h.is_auto_size; }},
        {"caption_height", -1, [](const tq_mod_hist& h) { return h.caption_height == 0 && h.caption_auto_height; }},
        {"value", nan, [](const tq_mod_hist& h) { return h.value == 6; }},
        {"caption_height", nan, [](const tq_mod_hist& h) { return h.caption_height == 2 && !h.caption_auto_height; }},
    };
    // Keys that are stored as integers. A new case for an integer key has to be entered here too,
    // or its value would be written as a double.
    const std::vector<std::string> integers = {
        "prj_precision_before", "prj_precision_after", "halign", "caption_space", "col_nb", "prj_steps"};
    for (const correction& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.stored));
        hist_setup s;
        // Saved as off, like the automatic caption height below, so that finding either one on
        // after loading can only be the work of the correction.
        s.hist->is_auto_size = false;
        s.hist->value = 6;
        s.hist->caption_height = 2;
        s.hist->caption_auto_height = false;
        kel_owned<kel_data_tree> tree(s.hist->save_parameters());
        ASSERT_TRUE(tree);
        const bool integer = std::find(integers.begin(), integers.end(), c.key) != integers.end();
        // Replaces one value in a tree that is otherwise as saved, so each case tests a single
        // key.
        ASSERT_TRUE(integer ? tree->set_child_integer(c.key, static_cast<std::int32_t>(c.stored))
                            : tree->set_child_double(c.key, c.stored));
        hist_setup t;
        // The current values that the NaN cases have to leave in place.
        t.hist->value = 6;
        t.hist->caption_height = 2;
        ASSERT_TRUE(t.hist->load_parameters(tree.get()));
        EXPECT_TRUE(c.holds(*t.hist));
    }
    // A non-finite entry of the user values is dropped.
    hist_setup s;
    // The finite entries keep their order and close the gap. The list goes through both saving and
    // loading, and the test does not tell which of them drops the entry.
    s.hist->user_values = {1, nan, 3};
    kel_owned<kel_data_tree> tree(s.hist->save_parameters());
    hist_setup t;
    ASSERT_TRUE(t.hist->load_parameters(tree.get()));
    EXPECT_EQ(t.hist->user_values, (std::vector<double>{1, 3}));
}

}  // namespace mod_hist_test

namespace mod_hist_test {

// The icon is a well-formed 24 x 24 picture: each row of pixels as long as
// the header says, made only of the colours it declares.
TEST(Histograms, IconIsAWellFormedPicture) {
    // The picture needs neither a group nor a run.
    tq_mod_hist hist(nullptr);
    const char* const* rows = hist.icon_picture();
    ASSERT_NE(rows, nullptr);
    int width = 0, height = 0, colours = 0, per_pixel = 0;
    // The first row holds four numbers: width, height, the number of colours and the characters
    // per pixel. All of the row positions below follow from them.
    ASSERT_EQ(std::sscanf(rows[0], "%d %d %d %d", &width, &height, &colours, &per_pixel), 4);
    EXPECT_EQ(width, 24);
    EXPECT_EQ(height, 24);
    std::vector<std::string> keys;
    // The colour rows come right after the header, and each starts with the characters that stand
    // for its colour in the pixel rows.
    for (int c = 1; c <= colours; ++c) keys.emplace_back(rows[c], static_cast<std::size_t>(per_pixel));
    for (int y = 0; y < height; ++y) {
        const std::string row = rows[1 + colours + y];
        // Stops at a row of the wrong length, so the loop below cuts only whole pixels from it.
        ASSERT_EQ(row.size(), static_cast<std::size_t>(width * per_pixel)) << y;
        for (std::size_t x = 0; x < row.size(); x += static_cast<std::size_t>(per_pixel))
            EXPECT_NE(std::find(keys.begin(), keys.end(), row.substr(x, static_cast<std::size_t>(per_pixel))),
                      keys.end())
                << "row " << y << " pixel " << x / 2;
    }
    // A null pointer closes the array right after the last pixel row, at index 1 + colours + 24.
    EXPECT_EQ(rows[1 + colours + height], nullptr);
}

}  // namespace mod_hist_test
