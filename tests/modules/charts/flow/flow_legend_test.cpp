// The flow legend on the county flows: proportional steps of positive and
// of signed values, class labels in each layout, the user's labels and
// values, and the elements that stay empty.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/tree/data_tree.h"
#include "geometry/objects/vect_list.h"
#include "modules/area/prj/legend_numbers.h"
#include "modules/area/prj/legend_tree.h"
#include "tests/modules/charts/flow/flow_support.h"

namespace flow_legend_test {

using namespace flow_test;

kel_data_tree* element(tq_mod_flow& flow, const char* kind) { return flow.legend_tree()->find_child_named(kind); }

std::vector<std::string> strings_of(kel_data_tree* e) {
    std::vector<std::string> out;
    kel_data_tree* list = e ? e->find_child_named("strings") : nullptr;
    for (std::uint32_t i = 1; list && i <= list->child_count(); ++i)
        out.push_back(text_of(list->child_at(i)->get_string()));
    return out;
}

// The legend arrows of the element, in entry order.
std::vector<const kel_varrow*> arrows_of(tq_mod_flow& flow, kel_data_tree* e) {
    std::vector<const kel_varrow*> out;
    kel_data_tree* list = e ? e->find_child_named("symb_pos") : nullptr;
    for (std::uint32_t i = 1; list && i <= list->child_count(); ++i)
        out.push_back(static_cast<const kel_varrow*>(
            kel_vect_list::get_node_data(flow.legend_graphics()->node_at(list->child_at(i)->get_integer()))));
    return out;
}

int integer_child(kel_data_tree* e, const char* key) {
    kel_data_tree* c = e ? e->find_child_named(key) : nullptr;
    return c ? c->get_integer() : -1;
}

std::string grouped(double v) {
    kel_string s;
    EXPECT_TRUE(s.set_double_grouped(v));
    s.trim();
    return text_of(&s);
}

double largest(bool signed_values) {
    double m = 0;
    for (const nc_flow& f : nc_flows()) m = std::max(m, std::fabs(signed_values ? f.dv : f.v));
    return m;
}

// Positive values, 3 steps: the values 1, 0.625 and 0.25 of the largest,
// rounded as legends round (557 440 014 reads 557 000 000), each arrow
// as wide as an arrow of the value it reads and kept as the user values;
// the texts aligned on the comma; no class element.
TEST(FlowLegend, ProportionalStepsOfPositiveValues) {
    flow_diagram d;
    d.numbers();
    ASSERT_TRUE(d.run());
    kel_data_tree* prop = element(*d.flow, "prop");
    ASSERT_TRUE(prop);
    EXPECT_EQ(element(*d.flow, "quant"), nullptr);
    const double m = largest(false);
    std::vector<double> v{m, 0.625 * m, 0.25 * m};
    tq_legend_round(v);
    const auto arrows = arrows_of(*d.flow, prop);
    ASSERT_EQ(arrows.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(v[i], (i == 0 ? 1 : i == 1 ? 0.625 : 0.25) * m, 0.01 * m) << "rounded";
        EXPECT_DOUBLE_EQ(arrows[i]->width, v[i] / m * d.flow->max_size);
        EXPECT_DOUBLE_EQ(arrows[i]->end_point.x, d.flow->max_size);
        EXPECT_DOUBLE_EQ(d.flow->user_values[i], v[i]);
        EXPECT_EQ(fill_rgb(arrows[i]), rgb_of(d.flow->fill_at(1)->color));
    }
    EXPECT_EQ(strings_of(prop), (std::vector<std::string>{grouped(v[0]), grouped(v[1]), grouped(v[2])}));
    EXPECT_EQ(strings_of(prop)[0], "557 000 000");
    EXPECT_EQ(integer_child(prop, "halign"), 3);
    EXPECT_EQ(strings_of(prop).size(), 3u);
    EXPECT_NEAR(d.flow->caption_height, 1.7 / 100 * d.flow->max_size * 20, 1e-9 * d.flow->caption_height);
}

// Values of both signs: the positive steps from the largest down, then the
// negative ones from the smallest magnitude up, with the second fill, each
// sign's steps reaching as far as its own values (the births' differences
// fall by 16 million at most and rise by 541 million: no step shows a fall
// of 541 million); only the positive steps are kept as user values.
TEST(FlowLegend, SignedValuesAddNegativeStepsWithTheSecondFill) {
    flow_diagram d;
    d.numbers(flow_column::dv);
    ASSERT_TRUE(d.run());
    kel_data_tree* prop = element(*d.flow, "prop");
    const double m = largest(true);
    double rise = 0, fall = 0;
    for (const nc_flow& f : nc_flows()) {
        rise = std::max(rise, f.dv);
        fall = std::max(fall, -f.dv);
    }
    ASSERT_GT(fall, 0);
    ASSERT_LT(fall, rise);
    std::vector<double> v{rise, 0.625 * rise, 0.25 * rise, -0.25 * fall, -0.625 * fall, -fall};
    tq_legend_round(v);
    const auto arrows = arrows_of(*d.flow, prop);
    ASSERT_EQ(arrows.size(), 6u);
    std::vector<std::string> texts;
    for (int i = 0; i < 6; ++i) {
        EXPECT_DOUBLE_EQ(arrows[i]->width, std::fabs(v[i]) / m * d.flow->max_size);
        EXPECT_EQ(fill_rgb(arrows[i]), rgb_of(d.flow->fill_at(i < 3 ? 1 : 2)->color)) << i;
        texts.push_back(grouped(v[i]));
    }
    EXPECT_NEAR(v[5], -fall, 0.01 * fall) << "the largest fall, not the largest rise mirrored";
    EXPECT_EQ(strings_of(prop), texts);
    EXPECT_EQ(d.flow->user_values, (std::vector<double>{v[0], v[1], v[2]}));
}

// A single small negative flow among large positive ones (13 788 down to
// 3 447, and -500): the map draws it from the destination back to the
// origin, in the second fill, as wide as the legend's -500 arrow, whose
// head points the other way than the positive ones; the negative scale
// runs from -500 down, not from -13 788.
TEST(FlowLegend, ANegativeFlowIsDrawnAsItsLegendSays) {
    owned_group g;
    auto* numbers = make_in<pair_parent>(g.get(), dg_data_type::numeric_matrix);
    auto* flow = make_in<tq_mod_flow>(g.get());
    ASSERT_TRUE(numbers && flow && numbers->link_child(flow));
    numbers->ids = {"A", "B", "C"};
    numbers->cells = {{"A", "B", 13788}, {"B", "C", 8000}, {"C", "A", 3447}, {"B", "A", -500}};
    flow->run();
    ASSERT_TRUE(flow->is_done());
    kel_data_tree* prop = element(*flow, "prop");
    EXPECT_EQ(strings_of(prop), (std::vector<std::string>{"13 800", "8 620", "3 450", "-125", "-313", "-500"}));
    const auto legend = arrows_of(*flow, prop);
    ASSERT_EQ(legend.size(), 6u);
    const kel_varrow* back = nullptr;
    for (kel_varrow* a : flow_test::arrows_of(*flow))
        if (text_of(a->get_name()->text) == "B => A") back = a;
    ASSERT_NE(back, nullptr);
    // The pair B>A drawn from its destination A (0.5, 0.5) to its origin B
    // (3.5, 0.5): pointing at the origin.
    EXPECT_DOUBLE_EQ(back->start_point.x, 0.5);
    EXPECT_DOUBLE_EQ(back->end_point.x, 3.5);
    EXPECT_DOUBLE_EQ(back->width, legend[5]->width);
    // The legend says so too: its positive arrows point to the right, its
    // negative ones back to the left, over the same span.
    for (std::size_t i = 0; i < legend.size(); ++i) {
        const bool negative = i >= 3;
        EXPECT_DOUBLE_EQ(legend[i]->start_point.x, negative ? flow->max_size : 0.0) << i;
        EXPECT_DOUBLE_EQ(legend[i]->end_point.x, negative ? 0.0 : flow->max_size) << i;
        EXPECT_EQ(legend[i]->start_point.y, legend[i]->end_point.y) << i;
    }
    EXPECT_EQ(fill_rgb(back), fill_rgb(legend[5]));
    EXPECT_EQ(fill_rgb(back), rgb_of(flow->fill_at(2)->color));
    EXPECT_NE(fill_rgb(back), rgb_of(flow->fill_at(1)->color));
}

// The class labels from the highest class down, in each layout, their
// bounds rounded alike (254 438.341 reads 254 000 beside 35 800 000);
// between the symbols, one text per threshold and one class more saved.
TEST(FlowLegend, ClassLabelsInEachLayout) {
    flow_diagram d;
    tq_mod_dat* numbers = d.numbers();
    d.jenks_classes(numbers);
    ASSERT_TRUE(d.run());
    ASSERT_EQ(d.flow->threshold_count(), 6u);
    std::vector<double> bounds(d.flow->class_thresholds(), d.flow->class_thresholds() + 6);
    tq_legend_round(bounds);
    std::vector<std::string> t;
    for (std::uint32_t i = 0; i < 6; ++i) t.push_back(grouped(bounds[i]));
    EXPECT_EQ(t[0], "254 000");

    kel_data_tree* quant = element(*d.flow, "quant");
    EXPECT_EQ(strings_of(quant),
              (std::vector<std::string>{"[ " + t[4] + " ; " + t[5] + " ]", "[ " + t[3] + " ; " + t[4] + " [",
                                        "[ " + t[2] + " ; " + t[3] + " [", "[ " + t[1] + " ; " + t[2] + " [",
                                        "[ " + t[0] + " ; " + t[1] + " ["}));
    EXPECT_EQ(integer_child(quant, "halign"), 1);
    const auto arrows = arrows_of(*d.flow, quant);
    ASSERT_EQ(arrows.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(arrows[i]->width, 5);
        EXPECT_DOUBLE_EQ(arrows[i]->end_point.x, 10);
        EXPECT_EQ(fill_rgb(arrows[i]), rgb_of(d.flow->fill_at(5 - i)->color));
    }
    // Beside classes the proportional arrows are grey.
    for (const kel_varrow* a : arrows_of(*d.flow, element(*d.flow, "prop")))
        EXPECT_EQ(fill_rgb(a), (rgb{178, 178, 178}));
    // The automatic labels are kept, lowest first.
    ASSERT_EQ(d.flow->user_labels().size(), 5u);
    EXPECT_EQ(text_of(d.flow->user_labels()[0].get()), "[ " + t[0] + " ; " + t[1] + " [");

    d.flow->caption_text = tq_class_label_form::dash;
    ASSERT_TRUE(d.run());
    EXPECT_EQ(strings_of(element(*d.flow, "quant")).back(), t[0] + " - " + t[1]);

    d.flow->caption_text = tq_class_label_form::between;
    ASSERT_TRUE(d.run());
    quant = element(*d.flow, "quant");
    EXPECT_EQ(strings_of(quant), (std::vector<std::string>{t[5], t[4], t[3], t[2], t[1], t[0]}));
    EXPECT_EQ(d.flow->class_nb(), 6);
    kel_data_tree* inset = quant->find_child_named("inset");
    EXPECT_TRUE(inset && inset->get_boolean());
}

// A short list of the user's labels stays at its classes; the others are
// computed at theirs.
TEST(FlowLegend, ShortUserLabelsKeepTheirClasses) {
    flow_diagram d;
    d.jenks_classes();
    ASSERT_TRUE(d.run());
    const std::vector<std::string> automatic = strings_of(element(*d.flow, "quant"));
    d.flow->auto_strings = false;
    d.flow->user_labels().clear();
    d.flow->user_labels().push_back(kel_owned<kel_string>(kel_create<kel_string>("lowest")));
    d.flow->user_labels().push_back(kel_owned<kel_string>(kel_create<kel_string>("second")));
    const std::vector<std::string> expected{automatic[0], automatic[1], automatic[2], "second", "lowest"};
    ASSERT_TRUE(d.run());
    EXPECT_EQ(strings_of(element(*d.flow, "quant")), expected);
    // The completed list holds each label at its class, lowest first, so
    // that the next legend shows the same texts.
    std::vector<std::string> kept;
    for (const auto& label : d.flow->user_labels()) kept.push_back(text_of(label.get()));
    EXPECT_EQ(kept, (std::vector<std::string>{"lowest", "second", automatic[2], automatic[1], automatic[0]}));
    ASSERT_TRUE(d.run());
    EXPECT_EQ(strings_of(element(*d.flow, "quant")), expected);
}

// Elements present but empty: no reference for the widths, no fill for the
// classes; the user's alignment in both.
TEST(FlowLegend, EmptyElementsAndTheUsersAlignment) {
    flow_diagram d;
    tq_mod_dat* numbers = d.numbers();
    d.jenks_classes(numbers);
    d.flow->is_auto_size = false;
    d.flow->is_max_size = false;
    d.flow->value = 0;
    d.flow->halign = 2;
    ASSERT_TRUE(d.run());
    EXPECT_EQ(drawn_arrow_count(d.flow->map_drawing()), 0u);
    EXPECT_TRUE(strings_of(element(*d.flow, "prop")).empty());
    EXPECT_TRUE(strings_of(element(*d.flow, "quant")).empty());
    EXPECT_EQ(integer_child(element(*d.flow, "prop"), "halign"), 2);
    EXPECT_EQ(integer_child(element(*d.flow, "quant"), "halign"), 2);

    d.flow->value = 1e6;
    d.flow->has_fill = false;
    ASSERT_TRUE(d.run());
    EXPECT_EQ(strings_of(element(*d.flow, "prop")).size(), 3u);
    EXPECT_TRUE(strings_of(element(*d.flow, "quant")).empty());
}

}  // namespace flow_legend_test
