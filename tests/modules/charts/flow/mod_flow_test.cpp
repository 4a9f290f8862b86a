// The flow module on the flows between touching North Carolina counties,
// read through the data module (and classified by the quantization): the
// arrows each pair gets (width, fill, direction, name, order) against the
// fixture made by R and ogr2ogr; then parameters and bad input on small
// maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "base/tree/data_tree.h"
#include "engine/module/matrix_pairs.h"
#include "tests/modules/charts/flow/flow_support.h"

namespace mod_flow_test {

using namespace flow_test;

double largest_side(tq_mod_flow& flow) {
    const kel_vect_list* map = flow.results().map().list();
    return std::max(map->bounds.width(), map->bounds.height());
}

// The centroid of each county by its FIPS code, from the flow's entities.
std::map<std::string, kel_vector> centroids(tq_mod_flow& flow) {
    std::map<std::string, kel_vector> out;
    for (const tq_entity e : flow.results().entities())
        out[text_of(e.head->entity_key())] = const_cast<kel_vect_object*>(e.head)->get_centroid();
    return out;
}

double largest_v() {
    double m = 0;
    for (const nc_flow& f : nc_flows()) m = std::max(m, std::fabs(f.v));
    return m;
}

// Numbers alone: every touching pair has its arrow, as wide as its value
// over the largest, filled with the first fill, named after the counties,
// from the origin's centroid to the destination's, the widest first.
TEST(FlowCounties, NumbersGiveEachPairItsWidthDirectionAndName) {
    flow_diagram d;
    d.numbers();
    ASSERT_TRUE(d.run()) << ::testing::PrintToString(messages_of(*d.flow));
    const double max_size = largest_side(*d.flow) / 20;
    EXPECT_DOUBLE_EQ(d.flow->max_size, max_size);
    EXPECT_TRUE(d.flow->is_max_size);
    EXPECT_DOUBLE_EQ(d.flow->value, largest_v());
    EXPECT_EQ(d.flow->input_types(), std::vector<std::int32_t>{11});
    ASSERT_EQ(d.flow->fill_list()->count(), 2u);

    const auto arrows = arrows_by_name(*d.flow);
    ASSERT_EQ(arrows.size(), nc_flows().size());
    const auto at = centroids(*d.flow);
    const rgb first = rgb_of(d.flow->fill_at(1)->color);
    for (const nc_flow& f : nc_flows()) {
        const auto found = arrows.find(arrow_name(f));
        ASSERT_NE(found, arrows.end()) << arrow_name(f);
        const kel_varrow* a = found->second;
        EXPECT_NEAR(a->width, max_size * f.v / largest_v(), 1e-9 * max_size) << arrow_name(f);
        EXPECT_EQ(a->start_point, at.at(f.origin)) << arrow_name(f);
        EXPECT_EQ(a->end_point, at.at(f.destination)) << arrow_name(f);
        EXPECT_EQ(fill_rgb(a), first);
    }
    const auto drawn = arrows_of(*d.flow);
    EXPECT_TRUE(std::is_sorted(drawn.begin(), drawn.end(),
                               [](const kel_varrow* x, const kel_varrow* y) { return x->width > y->width; }));
}

// Classes alone (the quantization's 5 Jenks classes of the same matrix):
// every arrow as wide as "max_size", filled with the blue ramp colour of
// the class R gives the pair.
TEST(FlowCounties, JenksClassesGiveEachPairTheFillOfItsClass) {
    flow_diagram d;
    tq_mod_quant* quant = d.jenks_classes();
    ASSERT_TRUE(d.run()) << ::testing::PrintToString(messages_of(*d.flow))
                         << ::testing::PrintToString(messages_of(*quant));
    EXPECT_EQ(d.flow->class_nb(), 5);
    EXPECT_EQ(d.flow->input_types(), std::vector<std::int32_t>{12});
    ASSERT_EQ(d.flow->fill_list()->count(), 5u);
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(rgb_of(d.flow->fill_at(i)->color), hsl_rgb(240, (5 - i) * 222 / 4 + 25, 255)) << "fill " << i;
    const auto arrows = arrows_by_name(*d.flow);
    ASSERT_EQ(arrows.size(), nc_flows().size());
    for (const nc_flow& f : nc_flows()) {
        const kel_varrow* a = arrows.at(arrow_name(f));
        EXPECT_DOUBLE_EQ(a->width, d.flow->max_size);
        EXPECT_EQ(fill_rgb(a), rgb_of(d.flow->fill_at(f.cls)->color)) << arrow_name(f) << " class " << f.cls;
    }
}

// Both: the numbers give the width, the classes the fill; "min_size" set
// to one arrow's width hides that arrow and every narrower one.
TEST(FlowCounties, BothMatricesAndTheVisualThreshold) {
    flow_diagram d;
    tq_mod_dat* numbers = d.numbers();
    d.jenks_classes(numbers);
    ASSERT_TRUE(d.run()) << ::testing::PrintToString(messages_of(*d.flow));
    EXPECT_EQ(d.flow->input_types(), (std::vector<std::int32_t>{11, 12}));
    const double max_size = d.flow->max_size;
    auto arrows = arrows_by_name(*d.flow);
    ASSERT_EQ(arrows.size(), nc_flows().size());
    for (const nc_flow& f : nc_flows()) {
        const kel_varrow* a = arrows.at(arrow_name(f));
        EXPECT_NEAR(a->width, max_size * f.v / largest_v(), 1e-9 * max_size);
        EXPECT_EQ(fill_rgb(a), rgb_of(d.flow->fill_at(f.cls)->color));
    }
    // The width of the 100th pair of the file.
    const nc_flow& edge = nc_flows()[100];
    d.flow->min_size = arrows.at(arrow_name(edge))->width;
    d.flow->is_auto_size = false;
    ASSERT_TRUE(d.run());
    std::size_t wider = 0;
    for (const nc_flow& f : nc_flows()) wider += max_size * std::fabs(f.v / largest_v()) > d.flow->min_size;
    arrows = arrows_by_name(*d.flow);
    EXPECT_EQ(arrows.size(), wider);
    EXPECT_EQ(arrows.count(arrow_name(edge)), 0u);
}

// The direction table on values of both signs: a negative value turns the
// arrow round, "arrow_reverse" turns every arrow round and the bend over;
// the second fill marks negative values.
TEST(FlowCounties, DirectionAndBendFollowTheSignAndTheReverseSwitch) {
    struct row {
        bool reverse;
        bool negative;
        bool from_origin;
        double bend;
    };
    const row table[] = {
        {false, false, true, 0.05}, {false, true, false, 0.05}, {true, false, false, -0.05}, {true, true, true, -0.05}};
    flow_diagram d;
    d.numbers(flow_column::dv);
    d.flow->arrow_curve = 0.05;
    for (const row& r : table) {
        d.flow->arrow_reverse = r.reverse;
        ASSERT_TRUE(d.run()) << ::testing::PrintToString(messages_of(*d.flow));
        const auto arrows = arrows_by_name(*d.flow);
        const auto at = centroids(*d.flow);
        // The two pairs at the median (v is symmetric) are 0 wide: not drawn.
        std::size_t nonzero = 0;
        for (const nc_flow& f : nc_flows()) nonzero += f.dv != 0;
        EXPECT_EQ(nonzero, nc_flows().size() - 2);
        ASSERT_EQ(arrows.size(), nonzero);
        const rgb first = rgb_of(d.flow->fill_at(1)->color);
        const rgb second = rgb_of(d.flow->fill_at(2)->color);
        ASSERT_NE(first, second);
        int checked = 0;
        for (const nc_flow& f : nc_flows()) {
            if ((f.dv < 0) != r.negative || f.dv == 0) continue;
            const kel_varrow* a = arrows.at(arrow_name(f));
            const std::string& from = r.from_origin ? f.origin : f.destination;
            const std::string& to = r.from_origin ? f.destination : f.origin;
            EXPECT_EQ(a->start_point, at.at(from)) << arrow_name(f) << " reverse " << r.reverse;
            EXPECT_EQ(a->end_point, at.at(to)) << arrow_name(f);
            EXPECT_DOUBLE_EQ(a->bend, r.bend) << arrow_name(f);
            EXPECT_EQ(fill_rgb(a), r.negative ? second : first);
            ++checked;
        }
        EXPECT_GT(checked, 100);
    }
}

// The arrows come from the same pairs, in the same order, as the plain
// loop over every origin and destination of the counties finds them.
TEST(FlowCounties, PairWalkEqualsThePlainLoopOnTheCounties) {
    flow_diagram d;
    tq_mod_dat* numbers = d.numbers();
    d.jenks_classes(numbers);
    ASSERT_TRUE(d.run());
    const tq_entities_view entities = d.flow->results().entities();
    const kel_hash_container* m = numbers->results().matrix();
    const kel_hash_container* c = d.flow->results().class_matrix();
    ASSERT_TRUE(m && c);
    std::vector<std::pair<const void*, const void*>> loop;
    for (const tq_entity a : entities)
        for (const tq_entity b : entities) {
            kel_owned<kel_string> key(kel_make_matrix_key(a.head->entity_key(), b.head->entity_key()));
            const kel_hash_entry* x = m->find_entry_object_key(key.get());
            const kel_hash_entry* y = c->find_entry_object_key(key.get());
            if (x && y) loop.emplace_back(x, y);
        }
    std::vector<tq_matrix_pair> pairs;
    ASSERT_EQ(tq_walk_matrix_pairs(entities, m, c, pairs), tq_pair_walk::done);
    std::vector<std::pair<const void*, const void*>> walked;
    for (const tq_matrix_pair& p : pairs) walked.emplace_back(p.cell, p.class_cell);
    EXPECT_EQ(loop.size(), nc_flows().size());
    EXPECT_EQ(walked, loop);
}

// ---- small maps

struct small_flow {
    owned_group g;
    pair_parent* numbers = nullptr;
    pair_parent* classes = nullptr;
    tq_mod_flow* flow = make_in<tq_mod_flow>(g.get());

    pair_parent* add(dg_data_type type) {
        auto* p = make_in<pair_parent>(g.get(), type);
        EXPECT_TRUE(p && p->link_child(flow));
        p->ids = {"A", "B", "C"};
        return p;
    }
    bool run() {
        flow->run();
        return flow->is_done();
    }
    std::string report() const { return ::testing::PrintToString(messages_of(*flow)); }
};

struct failure_case {
    const char* name;
    std::function<void(small_flow&)> arrange;
    const char* message;  // null: fails without a message of its own
};

// Bad input: each failure leaves its message (or none, for a stop) and
// nothing drawn.
TEST(FlowModule, BadInputFailsWithItsMessageAndDrawsNothing) {
    const char* not_set = "Incorrect inputs from parent modules";
    const char* unavailable = "All input data are unavailable";
    using k = test_box::kind;
    const std::vector<failure_case> cases = {
        {"one threshold",
         [](small_flow& s) {
             s.classes = s.add(dg_data_type::quantified_matrix);
             s.classes->cells = {{"A", "B", 1}};
             s.classes->thresholds = {3};
         },
         not_set},
        {"empty numeric matrix", [](small_flow& s) { s.numbers = s.add(dg_data_type::numeric_matrix); }, unavailable},
        {"all zero",
         [](small_flow& s) {
             s.numbers = s.add(dg_data_type::numeric_matrix);
             s.numbers->cells = {{"A", "B", 0}, {"B", "A", 0}};
         },
         "All input data are zero"},
        {"lines only",
         [](small_flow& s) {
             s.numbers = s.add(dg_data_type::numeric_matrix);
             s.numbers->cells = {{"A", "B", 1}};
             s.numbers->shapes = {k::open_poly, k::open_poly, k::plain};
         },
         "The map has only lines"},
        {"no pair between polygons or points",
         [](small_flow& s) {
             s.numbers = s.add(dg_data_type::numeric_matrix);
             s.numbers->cells = {{"A", "C", 1}};
             s.numbers->shapes = {k::closed_poly, k::point, k::open_poly};
         },
         unavailable},
        {"classes on another map",
         [](small_flow& s) {
             s.numbers = s.add(dg_data_type::numeric_matrix);
             s.numbers->cells = {{"A", "B", 1}};
             s.classes = s.add(dg_data_type::quantified_matrix);
             s.classes->cells = {{"A", "B", 1}};
             s.classes->thresholds = {0, 1};
         },
         not_set},
        {"stopped",
         [](small_flow& s) {
             s.numbers = s.add(dg_data_type::numeric_matrix);
             s.numbers->ids.clear();
             for (int i = 0; i < 40; ++i) s.numbers->ids.push_back("e" + std::to_string(i));
             for (int i = 0; i < 40; ++i)
                 for (int j = 0; j < 40; ++j)
                     s.numbers->cells.emplace_back("e" + std::to_string(i), "e" + std::to_string(j), i + j + 1);
             s.numbers->on_compute = [&s] { s.flow->request_stop(false); };
         },
         nullptr},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.name);
        small_flow s;
        c.arrange(s);
        EXPECT_FALSE(s.run());
        EXPECT_EQ(drawn_arrow_count(s.flow->map_drawing()), 0u);
        EXPECT_EQ(s.flow->legend_graphics()->count(), 0u);
        const auto messages = messages_of(*s.flow);
        if (c.message) {
            EXPECT_NE(std::find(messages.begin(), messages.end(), c.message), messages.end()) << s.report();
        } else {
            // Only the engine's own line.
            EXPECT_EQ(messages, std::vector<std::string>{"An error occurred in module 'Flow'"});
        }
    }
}

// Self pairs, pairs with a missing cell in one matrix, a class beyond the
// fill list, points and polygons as ends, and a zero value.
TEST(FlowModule, PairsNeedACellInEveryMatrixAndDrawableEnds) {
    small_flow s;
    s.numbers = s.add(dg_data_type::numeric_matrix);
    s.classes = s.add(dg_data_type::quantified_matrix);
    s.classes->shared_map = s.numbers;
    s.numbers->shapes = {test_box::kind::closed_poly, test_box::kind::point, test_box::kind::open_poly};
    s.numbers->cells = {{"A", "A", 2}, {"A", "B", -4}, {"B", "A", 0}, {"A", "C", 1}, {"B", "B", 1}};
    s.classes->cells = {{"A", "A", 1}, {"A", "B", 3}, {"B", "A", 1}, {"A", "C", 1}};
    s.classes->thresholds = {0, 1, 2};
    ASSERT_TRUE(s.run()) << s.report();
    const auto arrows = arrows_of(*s.flow);
    // A>A and A>B drawn; B>A is 0 wide, A>C ends on a line, B>B has no
    // class.
    ASSERT_EQ(arrows.size(), 2u);
    EXPECT_EQ(text_of(arrows[0]->get_name()->text), "A => B");
    EXPECT_DOUBLE_EQ(arrows[0]->width, s.flow->max_size);
    // Class 3 of two fills: no fill.
    EXPECT_EQ(fill_rgb(arrows[0]), (rgb{-1, -1, -1}));
    EXPECT_EQ(text_of(arrows[1]->get_name()->text), "A => A");
    EXPECT_DOUBLE_EQ(arrows[1]->width, s.flow->max_size / 2);
    EXPECT_EQ(arrows[1]->start_point, arrows[1]->end_point);
    EXPECT_EQ(fill_rgb(arrows[1]), rgb_of(s.flow->fill_at(1)->color));
}

// Near the coordinates' origin and far from it: a pair of an entity with
// itself is a loop through its centroid; two entities on one centroid
// have no arrow to draw, never a loop.
TEST(FlowModule, OnlyAnEntityWithItselfMakesALoop) {
    const struct { double x, y; } offsets[] = {{0, 0}, {2e6, -5e5}};
    for (const auto& at : offsets) {
        SCOPED_TRACE(std::to_string(at.x) + " " + std::to_string(at.y));
        small_flow s;
        s.numbers = s.add(dg_data_type::numeric_matrix);
        s.numbers->corners = {{at.x, at.y}, {at.x, at.y}, {at.x + 6, at.y}};
        s.numbers->cells = {{"A", "A", 2}, {"A", "B", 3}, {"A", "C", 4}};
        ASSERT_TRUE(s.run()) << s.report();
        const auto arrows = arrows_of(*s.flow);
        ASSERT_EQ(arrows.size(), 2u);
        EXPECT_EQ(text_of(arrows[0]->get_name()->text), "A => C");
        EXPECT_EQ(arrows[0]->count(), 8u);
        EXPECT_EQ(text_of(arrows[1]->get_name()->text), "A => A");
        EXPECT_EQ(arrows[1]->start_point, kel_vector(at.x + 0.5, at.y + 0.5));
        EXPECT_EQ(arrows[1]->start_point, arrows[1]->end_point);
        EXPECT_GT(arrows[1]->radius, 0.0);  // a loop
    }
}

// Save and load: 43 keys after the base's, and the corrections of a load.
TEST(FlowModule, ParametersSaveAndLoadWithTheirCorrections) {
    owned_group g;
    tq_mod_flow* flow = make_in<tq_mod_flow>(g.get());
    kel_owned<kel_data_tree> base(flow->tq_mod_prj::save_parameters());
    kel_owned<kel_data_tree> tree(flow->save_parameters());
    ASSERT_TRUE(base && tree);
    EXPECT_EQ(tree->child_count() - base->child_count(), 43u);
    const auto names = child_names(tree.get());
    EXPECT_EQ(names[base->child_count()], "is_curve_dist");
    EXPECT_EQ(names.back(), "class_nb");

    // Out-of-range values brought back, in the documented order.
    ASSERT_TRUE(tree->set_child_double("arrow_end", 0.127) && tree->set_child_double("arrow_head_thick", 7) &&
                tree->set_child_double("max_size", -1) && tree->set_child_boolean("is_auto_size", 0) &&
                tree->set_child_integer("col_nb", 0) && tree->set_child_integer("prj_steps", 65539) &&
                tree->set_child_integer("prj_precision_before", 40000) && tree->set_child_integer("halign", 7) &&
                tree->set_child_integer("caption_text", 19) && tree->set_child_double("min_size", -2));
    (void)tree->delete_child(tree->find_child_named("auto_palette"));
    tq_mod_flow* other = make_in<tq_mod_flow>(g.get());
    ASSERT_TRUE(other->load_parameters(tree.get()));
    EXPECT_DOUBLE_EQ(other->arrow_end, 0.13);
    EXPECT_DOUBLE_EQ(other->arrow_head_thick, 5);
    EXPECT_DOUBLE_EQ(other->max_size, 0);
    EXPECT_TRUE(other->is_auto_size);
    EXPECT_FALSE(other->auto_palette);
    EXPECT_EQ(other->col_nb, 1);
    EXPECT_EQ(other->prj_steps, 12);
    EXPECT_EQ(other->precision_before, 10);
    EXPECT_EQ(other->halign, 0);
    EXPECT_EQ(other->caption_text, tq_class_label_form::brackets);
    EXPECT_DOUBLE_EQ(other->min_size, 0);
    EXPECT_EQ(other->class_nb(), 0);
}

}  // namespace mod_flow_test
