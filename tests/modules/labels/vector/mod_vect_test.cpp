// The vector arrows on the flows between touching North Carolina counties
// (their points, the matrix read by the data module): arrow ends and mean
// arrows against numpy's; then the failures, the edge cases on small maps,
// the legend and the parameters.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/tree/data_tree.h"
#include "modules/area/prj/legend_tree.h"
#include "tests/modules/labels/vector/vect_test_support.h"

namespace mod_vect_test {

using namespace vect_test;

double extent(const tq_mod_vect& vect) {
    const kel_vect_list* map = const_cast<tq_mod_vect&>(vect).results().map().list();
    return std::max(map->bounds.width(), map->bounds.height());
}

std::string key_name(const std::string& key) {
    const auto cut = key.find('>');
    return key.substr(0, cut) + " => " + key.substr(cut + 1);
}

// Every touching pair gets its arrow from the origin's point, as long as
// its value over the largest, ending where numpy puts it; the diagonal
// keys draw nothing; automatic size and reference are written back.
TEST(VectorCounties, ArrowsEndWhereTheirValuesSay) {
    county_vectors d;
    ASSERT_TRUE(d.run()) << ::testing::PrintToString(messages_of(*d.vect));
    const double side = extent(*d.vect);
    EXPECT_DOUBLE_EQ(d.vect->max_size, side / 20);
    EXPECT_DOUBLE_EQ(d.vect->thickness, side / 200);
    EXPECT_TRUE(d.vect->is_max_size);
    EXPECT_GT(d.vect->value, 70000.0);

    const auto want = expected_ends("vect_ends.tsv");
    ASSERT_EQ(want.size(), 490u);
    const auto arrows = arrows_by_name(*d.vect);
    ASSERT_EQ(arrows.size(), want.size());
    EXPECT_EQ(drawn_arrow_count(d.vect->map_drawing()), want.size());
    for (const expected_end& e : want) {
        const auto found = arrows.find(key_name(e.key));
        ASSERT_NE(found, arrows.end()) << e.key;
        EXPECT_NEAR(found->second->end_point.x, e.x, 1e-9 * side) << e.key;
        EXPECT_NEAR(found->second->end_point.y, e.y, 1e-9 * side) << e.key;
        EXPECT_DOUBLE_EQ(found->second->width, d.vect->thickness);
    }
    // Drawn origin after origin, in the order of the points.
    const auto drawn = arrows_of(d.vect->map_drawing());
    EXPECT_EQ(text_of(drawn.front()->get_name()->text), key_name(want.front().key));
    EXPECT_EQ(text_of(drawn.back()->get_name()->text), key_name(want.back().key));
}

// One mean arrow per origin, the longest max_size long, the others in
// proportion, named after the origin's first arrow.
TEST(VectorCounties, MeanArrowsAreTheScaledMeanOfEachOrigin) {
    county_vectors d;
    d.vect->is_average = true;
    ASSERT_TRUE(d.run()) << ::testing::PrintToString(messages_of(*d.vect));
    const double side = extent(*d.vect);
    const auto want = expected_ends("vect_means.tsv");
    const auto drawn = arrows_of(d.vect->map_drawing());
    ASSERT_EQ(drawn.size(), want.size());
    double longest = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        const std::string name = text_of(drawn[i]->get_name()->text);
        EXPECT_EQ(name.substr(0, name.find(' ')), want[i].key);
        EXPECT_NEAR(drawn[i]->end_point.x, want[i].x, 1e-9 * side) << want[i].key;
        EXPECT_NEAR(drawn[i]->end_point.y, want[i].y, 1e-9 * side) << want[i].key;
        longest = std::max(longest, std::hypot(drawn[i]->end_point.x - drawn[i]->start_point.x,
                                               drawn[i]->end_point.y - drawn[i]->start_point.y));
        // Straight: the 8 points of a straight outline, no loop.
        EXPECT_EQ(drawn[i]->count(), 8u) << want[i].key;
    }
    EXPECT_NEAR(longest, d.vect->max_size, 1e-9 * side);
}

// The error ladder: each failure has its message, draws nothing and
// leaves the parameters as they were.
TEST(VectorCounties, BadTablesFailWithTheirMessage) {
    const struct {
        const char* table;
        const char* message;
    } cases[] = {
        {"vect_negative.txt", "All input data are negative"},
        {"vect_zero.txt", "All input data are zero"},
        {"vect_zero_neg.txt", "All input data are unavailable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        county_vectors d(c.table);
        d.vect->max_size = 7;
        d.vect->is_auto_size = false;
        EXPECT_FALSE(d.run());
        const auto messages = messages_of(*d.vect);
        EXPECT_NE(std::find(messages.begin(), messages.end(), c.message), messages.end())
            << ::testing::PrintToString(messages);
        EXPECT_EQ(drawn_arrow_count(d.vect->map_drawing()), 0u);
        EXPECT_EQ(d.vect->legend_graphics()->count(), 0u);
        EXPECT_EQ(d.vect->max_size, 7);
    }
}

struct failure_case {
    const char* name;
    std::function<void(small_vectors&)> arrange;
    const char* message;  // null: no message of the module's own
};

TEST(VectorModule, BadInputFailsWithItsMessageAndKeepsNoArrow) {
    using k = test_box::kind;
    const std::vector<failure_case> cases = {
        {"empty matrix", [](small_vectors&) {}, "All input data are unavailable"},
        {"lines only",
         [](small_vectors& s) {
             s.numbers->cells = {{"A", "B", 1}};
             s.numbers->shapes = {k::open_poly, k::open_poly, k::open_poly};
         },
         "The map has only lines"},
        {"positive pairs all skipped",
         [](small_vectors& s) {
             s.numbers->cells = {{"A", "C", 4}, {"A", "A", 2}, {"A", "B", -1}};
             s.numbers->shapes = {k::closed_poly, k::point, k::open_poly};
         },
         "All input data are unavailable"},
        {"stopped",
         [](small_vectors& s) {
             s.numbers->ids.clear();
             for (int i = 0; i < 60; ++i) s.numbers->ids.push_back("e" + std::to_string(i));
             for (int i = 0; i < 60; ++i)
                 for (int j = 0; j < 60; ++j)
                     s.numbers->cells.emplace_back("e" + std::to_string(i), "e" + std::to_string(j), i + j + 1);
             s.numbers->on_compute = [&s] { s.vect->request_stop(false); };
         },
         nullptr},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.name);
        small_vectors s;
        c.arrange(s);
        EXPECT_FALSE(s.run());
        EXPECT_EQ(drawn_arrow_count(s.vect->map_drawing()), 0u);
        EXPECT_EQ(s.vect->legend_graphics()->count(), 0u);
        const auto messages = messages_of(*s.vect);
        if (c.message)
            EXPECT_NE(std::find(messages.begin(), messages.end(), c.message), messages.end())
                << ::testing::PrintToString(messages);
        else
            EXPECT_EQ(messages, std::vector<std::string>{"An error occurred in module 'Vectors'"});
    }
}

// A stop asked for while a sparse matrix of 20,000 entities is walked
// ends the compute without a message and without arrows (the time, with
// the parent's own compute, is recorded beside the result).
TEST(VectorModule, StopInASparseMatrixEndsSilently) {
    small_vectors s;
    s.numbers->ids.clear();
    const int n = 20000;
    for (int i = 0; i < n; ++i) s.numbers->ids.push_back("e" + std::to_string(i));
    for (int i = 0; i < n; ++i)
        s.numbers->cells.emplace_back("e" + std::to_string(i), "e" + std::to_string((i + 7) % n), 1.0 + i);
    // Asked for while the module pulls its parent's matrix.
    s.numbers->on_compute = [&s] { s.vect->request_stop(false); };
    const auto start = std::chrono::steady_clock::now();
    s.vect->run();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    RecordProperty("stop_seconds", std::to_string(seconds));
    EXPECT_FALSE(s.vect->is_done());
    EXPECT_EQ(drawn_arrow_count(s.vect->map_drawing()), 0u);
    EXPECT_EQ(messages_of(*s.vect), std::vector<std::string>{"An error occurred in module 'Vectors'"});
}

// Zero values, coinciding centroids, the diagonal, a reference value of 0
// and opposite flows.
TEST(VectorModule, EdgeCasesOfPairs) {
    using k = test_box::kind;
    {
        SCOPED_TRACE("zero is a candidate drawing nothing; the diagonal is never drawn");
        small_vectors s;
        s.numbers->cells = {{"A", "B", 0}, {"B", "B", 5}, {"B", "C", 2}};
        s.numbers->shapes = {k::closed_poly, k::point, k::open_poly};
        ASSERT_TRUE(s.run());
        EXPECT_EQ(drawn_arrow_count(s.vect->map_drawing()), 0u);
    }
    {
        SCOPED_TRACE("two entities on one centroid: no direction, no arrow (never a loop)");
        small_vectors s;
        s.numbers->corners = {{0, 0}, {0, 0}, {6, 0}};
        s.numbers->cells = {{"A", "B", 3}, {"A", "C", 6}};
        ASSERT_TRUE(s.run());
        const auto arrows = arrows_by_name(*s.vect);
        ASSERT_EQ(arrows.size(), 1u);
        EXPECT_DOUBLE_EQ(arrows.at("A => C")->end_point.x, 0.5 + s.vect->max_size);
        EXPECT_DOUBLE_EQ(arrows.at("A => C")->head_factor, 2.0);
    }
    {
        SCOPED_TRACE("reference value 0: no arrow, no legend arrow, success");
        small_vectors s;
        s.numbers->cells = {{"A", "B", 3}};
        s.vect->is_auto_size = false;
        s.vect->is_max_size = false;
        s.vect->value = 0;
        ASSERT_TRUE(s.run());
        EXPECT_EQ(drawn_arrow_count(s.vect->map_drawing()), 0u);
        EXPECT_EQ(s.vect->legend_graphics()->count(), 0u);
    }
    {
        SCOPED_TRACE("opposite flows of equal value cancel: nothing drawn, success");
        small_vectors s;
        s.numbers->corners = {{0, 0}, {3, 0}, {-3, 0}};
        s.numbers->cells = {{"A", "B", 2}, {"A", "C", 2}};
        s.vect->is_average = true;
        ASSERT_TRUE(s.run());
        EXPECT_EQ(drawn_arrow_count(s.vect->map_drawing()), 0u);
    }
    {
        SCOPED_TRACE("a user size and reference: length max_size x v / value, stroke and fill as set");
        small_vectors s;
        s.numbers->cells = {{"A", "B", 3}, {"B", "A", 1}};
        s.vect->is_auto_size = false;
        s.vect->is_max_size = false;
        s.vect->max_size = 2;
        s.vect->thickness = 0.25;
        s.vect->value = 4;
        s.vect->min_size = 0.6;
        s.vect->has_stroke = false;
        ASSERT_TRUE(s.run());
        const auto arrows = arrows_by_name(*s.vect);
        ASSERT_EQ(arrows.size(), 1u);  // B => A is 0.5 long, under the threshold
        const kel_varrow* a = arrows.at("A => B");
        EXPECT_DOUBLE_EQ(a->end_point.x - a->start_point.x, 1.5);
        EXPECT_DOUBLE_EQ(a->width, 0.25);
        EXPECT_EQ(a->get_stroke_color(), nullptr);
        ASSERT_NE(a->get_fill_color(), nullptr);
        EXPECT_EQ(a->get_fill_color()->color->blue, 204);
        EXPECT_EQ(s.vect->value, 4);
    }
}

// Values from 1e-6 to 1e6 on a map at a table of distances from the
// coordinates' origin, arrow by arrow and as means: the arrows drawn are
// straight and as long as their values say, and the drawing reaches no
// further than they do. The tiny values are too short to draw and the 0
// is passed over: neither becomes a loop, however far the map lies.
TEST(VectorModule, TinyValuesBesideLargeOnesDrawNoLoopWhereverTheMapLies) {
    const struct { double x, y; } offsets[] = {{0, 0}, {-40, 25}, {1e3, -2e3}, {5e5, 4.5e6}, {-3e7, 1e7}};
    for (const auto& at : offsets) {
        for (const bool mean : {false, true}) {
            SCOPED_TRACE(std::to_string(at.x) + " " + std::to_string(at.y) + (mean ? " means" : " arrows"));
            small_vectors s;
            s.numbers->ids = {"A", "B", "C", "D"};
            s.numbers->corners = {{at.x, at.y}, {at.x + 3, at.y}, {at.x + 3, at.y + 3}, {at.x + 6, at.y + 6}};
            // C's only arrow is tiny: its mean is too.
            s.numbers->cells = {{"A", "B", 1e6}, {"A", "C", 1e-6}, {"A", "D", 0}, {"B", "C", 5e5}, {"C", "D", 1e-6}};
            s.vect->is_average = mean;
            ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.vect));

            const auto arrows = arrows_by_name(*s.vect);
            std::vector<std::string> names;
            for (const auto& [name, arrow] : arrows) names.push_back(name);
            EXPECT_EQ(names, (std::vector<std::string>{"A => B", "B => C"}));
            if (names.size() != 2) continue;
            // Arrow by arrow: B => C half as long as A => B; the two means
            // (A's: half of A => B, B's: B => C) equal, both the longest.
            const double want[] = {s.vect->max_size, mean ? s.vect->max_size : s.vect->max_size / 2};
            // The ends of the arrows drawn, grown by half the head's width.
            // Coordinates far from the origin round at about 1e-16 of their size.
            const double rounding = 1e-14 * (std::fabs(at.x) + std::fabs(at.y)) + 1e-9 * s.vect->max_size;
            kel_bounds reach(arrows.begin()->second->start_point, arrows.begin()->second->start_point);
            int k = 0;
            for (const auto& [name, a] : arrows) {
                EXPECT_EQ(a->count(), 8u) << name;  // a straight outline
                EXPECT_NEAR(a->end_point.minus(a->start_point).length(), want[k++], rounding) << name;
                const kel_vector half(a->head_factor * a->width / 2, a->head_factor * a->width / 2);
                for (const kel_vector& p : {a->start_point, a->end_point}) {
                    reach.extend_to_point(p.minus(half));
                    reach.extend_to_point(p.plus(half));
                }
            }
            const kel_vect_list* drawing = s.vect->map_drawing();
            ASSERT_EQ(drawing->count(), 1u);
            const kel_bounds& box = drawing->first_object()->bounds;
            EXPECT_GE(box.min.x, reach.min.x - rounding);
            EXPECT_GE(box.min.y, reach.min.y - rounding);
            EXPECT_LE(box.max.x, reach.max.x + rounding);
            EXPECT_LE(box.max.y, reach.max.y + rounding);
        }
    }
}

// The legend: a "prop" element with its children in order; automatic
// values from the longest (c = 1) to a quarter, kept as the user values;
// the user's values otherwise.
TEST(VectorModule, LegendStepsAndValues) {
    small_vectors s;
    s.numbers->cells = {{"A", "B", 8}, {"B", "C", 2}};
    s.vect->prj_steps = 4;
    ASSERT_TRUE(s.run());
    kel_data_tree* prop = s.vect->legend_tree()->find_child_named("prop");
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(child_names(prop), (std::vector<std::string>{"title", "symb_pos", "strings", "symb_auto_size",
                                                           "text_color", "font", "back_square", "auto_height", "height",
                                                           "space", "col_nb", "invert_order", "right_pos", "halign"}));
    EXPECT_EQ(prop->find_child_named("halign")->get_integer(), 3);
    const auto samples = arrows_of(s.vect->legend_graphics());
    ASSERT_EQ(samples.size(), 4u);
    const double c[] = {1, 0.75, 0.5, 0.25};
    kel_data_tree* strings = prop->find_child_named("strings");
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(samples[i]->end_point.x, c[i] * s.vect->max_size);
        EXPECT_EQ(samples[i]->start_point, kel_vector(0, 0));
        EXPECT_DOUBLE_EQ(samples[i]->head_factor, 2.0);
        EXPECT_DOUBLE_EQ(samples[i]->head_ratio, 0.1);
        EXPECT_EQ(text_of(strings->child_at(i + 1)->get_string()), std::to_string(int(8 * c[i])));
    }
    EXPECT_EQ(s.vect->user_values, (std::vector<double>{8, 6, 4, 2}));
    EXPECT_DOUBLE_EQ(s.vect->caption_height, 0.17 * extent(*s.vect) / 10);

    // The user's values: 12 and 2, then 0 past the list.
    s.vect->is_auto_values = false;
    s.vect->user_values = {12, 2};
    s.vect->prj_steps = 3;
    s.vect->halign = 2;
    ASSERT_TRUE(s.run());
    const auto user = arrows_of(s.vect->legend_graphics());
    ASSERT_EQ(user.size(), 3u);
    EXPECT_DOUBLE_EQ(user[0]->end_point.x, 1.5 * s.vect->max_size);
    EXPECT_DOUBLE_EQ(user[1]->end_point.x, 0.25 * s.vect->max_size);
    EXPECT_DOUBLE_EQ(user[2]->end_point.x, 0);
    EXPECT_EQ(s.vect->legend_tree()->find_child_named("prop")->find_child_named("halign")->get_integer(), 2);

    // One step: the reference itself.
    s.vect->is_auto_values = true;
    s.vect->prj_steps = 1;
    ASSERT_TRUE(s.run());
    ASSERT_EQ(s.vect->legend_graphics()->count(), 1u);
    EXPECT_DOUBLE_EQ(arrows_of(s.vect->legend_graphics())[0]->end_point.x, s.vect->max_size);
    EXPECT_EQ(s.vect->user_values, std::vector<double>{8});
}

// Save: the module's keys after the base's, in order; load: the repairs.
TEST(VectorModule, ParametersSaveAndLoadWithTheirRepairs) {
    owned_group g;
    tq_mod_vect* vect = make_in<tq_mod_vect>(g.get());
    kel_owned<kel_data_tree> base(vect->tq_mod_prj::save_parameters());
    vect->user_values = {1.5, 3};
    kel_owned<kel_data_tree> tree(vect->save_parameters());
    ASSERT_TRUE(base && tree);
    const auto names = child_names(tree.get());
    const std::vector<std::string> keys(names.begin() + base->child_count(), names.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"arrow_end",
                                              "arrow_head_thick",
                                              "is_average",
                                              "is_auto_size",
                                              "is_max_size",
                                              "max_size",
                                              "value",
                                              "thickness",
                                              "min_size",
                                              "stroke_thickness",
                                              "fill",
                                              "has_fill",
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
                                              "empty_symb",
                                              "prop_invert",
                                              "prj_steps",
                                              "is_auto_values",
                                              "user_values"}));
    EXPECT_EQ(text_of(tree->find_child_named("prj_title_string")->get_string()), "Vectors");

    // A round trip keeps everything.
    tq_mod_vect* copy = make_in<tq_mod_vect>(g.get());
    ASSERT_TRUE(copy->load_parameters(tree.get()));
    EXPECT_EQ(copy->user_values, (std::vector<double>{1.5, 3}));
    EXPECT_EQ(copy->fill()->color->green, 153);

    struct load_case {
        const char* key;
        double stored;
        std::function<void(const tq_mod_vect&)> check;
    };
    const std::vector<load_case> cases = {
        {"arrow_end", 0.456, [](const tq_mod_vect& v) { EXPECT_DOUBLE_EQ(v.arrow_end, 0.46); }},
        {"arrow_end", 3, [](const tq_mod_vect& v) { EXPECT_DOUBLE_EQ(v.arrow_end, 1); }},
        {"arrow_head_thick", 7, [](const tq_mod_vect& v) { EXPECT_DOUBLE_EQ(v.arrow_head_thick, 5); }},
        {"arrow_head_thick", 0.5, [](const tq_mod_vect& v) { EXPECT_DOUBLE_EQ(v.arrow_head_thick, 1); }},
        {"caption_space", 5, [](const tq_mod_vect& v) { EXPECT_EQ(v.caption_space, 1); }},
        {"halign", 4, [](const tq_mod_vect& v) { EXPECT_EQ(v.halign, 0); }},
        {"halign", 3, [](const tq_mod_vect& v) { EXPECT_EQ(v.halign, 3); }},
        {"max_size", -2,
         [](const tq_mod_vect& v) {
             EXPECT_EQ(v.max_size, 0);
             EXPECT_TRUE(v.is_auto_size);
         }},
        {"thickness", -1,
         [](const tq_mod_vect& v) {
             EXPECT_EQ(v.thickness, 0);
             EXPECT_TRUE(v.is_auto_size);
         }},
        {"min_size", -1, [](const tq_mod_vect& v) { EXPECT_EQ(v.min_size, 0); }},
        {"prj_precision_before", 40, [](const tq_mod_vect& v) { EXPECT_EQ(v.precision_before, 10); }},
        {"prj_precision_after", -3, [](const tq_mod_vect& v) { EXPECT_EQ(v.precision_after, 0); }},
        {"caption_height", -4,
         [](const tq_mod_vect& v) {
             EXPECT_EQ(v.caption_height, 0);
             EXPECT_TRUE(v.caption_auto_height);
         }},
        // A document asking for two billion legend arrows, or no column.
        {"prj_steps", 2e9, [](const tq_mod_vect& v) { EXPECT_EQ(v.prj_steps, 12); }},
        {"prj_steps", -5, [](const tq_mod_vect& v) { EXPECT_EQ(v.prj_steps, 0); }},
        {"col_nb", 0, [](const tq_mod_vect& v) { EXPECT_EQ(v.col_nb, 1); }},
        {"col_nb", 70000, [](const tq_mod_vect& v) { EXPECT_EQ(v.col_nb, 12); }},
    };
    for (const load_case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.stored));
        tq_mod_vect* loaded = make_in<tq_mod_vect>(g.get());
        kel_owned<kel_data_tree> t(loaded->save_parameters());
        kel_data_tree* node = t->find_child_named(c.key);
        ASSERT_NE(node, nullptr);
        if (node->is_type(kel_dt_integer))
            ASSERT_TRUE(node->set_integer(static_cast<std::int32_t>(std::clamp(c.stored, -2e9, 2e9))));
        else
            ASSERT_TRUE(node->set_double(c.stored));
        ASSERT_TRUE(loaded->load_parameters(t.get()));
        c.check(*loaded);
    }

    // Automatic size sets the reference to the largest value; a key of
    // another type keeps the field.
    kel_owned<kel_data_tree> t(vect->save_parameters());
    ASSERT_TRUE(t->find_child_named("is_max_size")->set_boolean(0));
    ASSERT_TRUE(t->set_child_integer("arrow_end", 1));
    vect->arrow_end = 0.3;
    ASSERT_TRUE(vect->load_parameters(t.get()));
    EXPECT_TRUE(vect->is_max_size);
    EXPECT_DOUBLE_EQ(vect->arrow_end, 0.3);
}

}  // namespace mod_vect_test
