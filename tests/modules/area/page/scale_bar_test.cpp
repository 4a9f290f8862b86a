// The scale bar of the page: its geometry in the three forms, its labels
// and the automatic length, which the label states exactly.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "geometry/objects/vrect.h"
#include "tests/modules/area/page/page_test_support.h"
#include "tests/support/fixtures.h"

using namespace page_test;

namespace {

// A Displaying module with a view, ready to build scale bars.
struct scale_setup : module_on_page {
    scale_setup() {
        // The view shows a page about 260 units wide.
        page.view.set_map_extent(kel_bounds({-30, -30, 0}, {230, 130, 0}));
    }
    kel_vgroup* build(double u, const kel_vector& p, kel_bounds* box = nullptr) {
        const kel_bounds b = m->build_scale_bar(u, p);
        if (box) *box = b;
        return group_of(page.view, m->page_item(tq_page_item::scale).item_layer);
    }
};

std::vector<kel_vpoly*> bar_of(kel_vgroup* g) {
    std::vector<kel_vpoly*> out;
    for (kel_vpoly* p : members_of<kel_vpoly>(g)) out.push_back(p);
    return out;
}

std::string fill_of(const kel_vect_object* o) {
    const kel_gfill_color* f = o->get_fill_color();
    if (!f || !f->color) return "none";
    return f->color == kel_color_black ? "black" : f->color == kel_color_white ? "white" : "other";
}

// The example of a map whose larger side is 200: two blocks of 5, the
// labels 0, 5 and "10 km" at the ticks, shifted by half the text height.
TEST(ScaleBar, WorkedExample) {
    scale_setup s;
    s.m->scale_form = tq_scale_form::blocks;
    s.m->scale_points = 1;
    kel_string km("km");
    (void)s.m->scale_unit.assign(&km);
    kel_bounds box;
    kel_vgroup* g = s.build(2.0, {0, 0, 0}, &box);
    ASSERT_NE(g, nullptr);
    EXPECT_DOUBLE_EQ(s.m->scale_height, 3.4);

    const auto blocks = bar_of(g);
    ASSERT_EQ(blocks.size(), 2u);
    const double f = 4.42, t = f / 40;
    EXPECT_NEAR(blocks[0]->get_thickness()->width, 0.1105, 1e-12);
    for (int k = 0; k < 2; ++k) {
        EXPECT_TRUE(near(blocks[k]->bounds.min, {4.42 + 5 * k, 4.42, 0}, 1e-9)) << k;
        EXPECT_NEAR(blocks[k]->bounds.width(), 5 + t, 1e-9);
        EXPECT_NEAR(blocks[k]->bounds.height(), 2.21 + t, 1e-9);
        EXPECT_EQ(blocks[k]->count(), 5u);
        EXPECT_TRUE(blocks[k]->is_closed());
    }
    EXPECT_EQ(fill_of(blocks[0]), "black");
    EXPECT_EQ(fill_of(blocks[1]), "white");

    const auto labels = members_of<kel_vtext>(g);
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(texts_of(g), (std::vector<std::string>{"0", "10 km", "5"}));
    const double y = blocks[0]->bounds.max.y + 2.21;
    EXPECT_TRUE(near(labels[0]->get_position(), {6.12, y, 0}, 1e-9));
    EXPECT_EQ(labels[0]->get_anchor(), kel_anchor_baseline_right);
    EXPECT_TRUE(near(labels[1]->get_position(), {16.12, y, 0}, 1e-9));
    EXPECT_EQ(labels[1]->get_anchor(), kel_anchor_baseline_left);
    EXPECT_TRUE(near(labels[2]->get_position(), {11.12, y, 0}, 1e-9));
    EXPECT_EQ(labels[2]->get_anchor(), kel_anchor_baseline_centre);
    for (kel_vtext* l : labels) EXPECT_DOUBLE_EQ(l->get_size(), 3.4);

    // The box: the bar and the labels, grown by f.
    kel_bounds all = blocks[0]->bounds;
    for (auto* o : blocks) all.extend_to_bounds(o->bounds);
    for (auto* o : labels) all.extend_to_bounds(o->bounds);
    EXPECT_NEAR(box.min.x, all.min.x - f, 1e-9);
    EXPECT_NEAR(box.max.y, all.max.y + f, 1e-9);
    EXPECT_GT(box.max.x, 16.12 + f);  // the end label has a width
    // The reference point stands at p.
    ASSERT_NE(reference_in(g), nullptr);
    EXPECT_TRUE(near(reference_in(g)->get_anchor_point(), {0, 0, 0}));
    EXPECT_EQ(utf8(s.page.view.find_layer(static_cast<std::uint16_t>(s.m->page_item(tq_page_item::scale).item_layer))
                       ->get_name()
                       ->text),
              "Scale");
}

// An automatic length is drawn at the length its labels state: the
// shortest 1, 2 or 5 times a power of ten, not below 5 u, whose labels at
// the ticks come out exact with the decimals shown; a length the user
// gives is drawn exactly.
TEST(ScaleBar, AutomaticLengthMatchesItsLabels) {
    struct row {
        double larger_side;
        std::int16_t decimals;
        std::uint16_t n;
        double bar;
        std::vector<std::string> labels;
    };
    const std::vector<row> rows = {
        {200, 0, 0, 10, {"0", "10 "}},  // 5 u = 10
        {123, 0, 0, 10, {"0", "10 "}},  // 6.15 would have been shown as 6
        {123, 2, 0, 10, {"0.00", "10.00 "}},
        {300, 0, 0, 20, {"0", "20 "}},  // 15
        {2000, 0, 1, 100, {"0", "100 ", "50"}},
        {8.9, 0, 0, 1, {"0", "1 "}},  // 0.445
        {8.9, 1, 0, 0.5, {"0.0", "0.5 "}},
        {8.9, 1, 1, 1, {"0.0", "1.0 ", "0.5"}},  // 0.5 would put 0.25 at the tick
        {123, 0, 3, 20, {"0", "20 ", "5", "10", "15"}},
        {0.002, 4, 0, 0.0001, {"0.0000", "0.0001 "}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.larger_side) + " " + std::to_string(r.n));
        scale_setup s;
        s.m->scale_after = r.decimals;
        s.m->scale_points = r.n;
        kel_vgroup* g = s.build(r.larger_side / 100, {0, 0, 0});
        ASSERT_NE(g, nullptr);
        const auto bar = bar_of(g);
        ASSERT_EQ(bar.size(), 1u);
        EXPECT_NEAR(bar[0]->get_point(bar[0]->count() - 1).x - bar[0]->get_point(0).x, r.bar, r.bar * 1e-9);
        EXPECT_EQ(texts_of(g), r.labels);
    }
    scale_setup s;
    s.m->scale_value = 6.15;
    s.m->scale_points = 0;
    s.m->scale_after = 2;
    kel_vgroup* g = s.build(1.23, {0, 0, 0});
    const auto bar = bar_of(g);
    EXPECT_NEAR(bar[0]->get_point(bar[0]->count() - 1).x - bar[0]->get_point(0).x, 6.15, 1e-12);
    EXPECT_EQ(texts_of(g).at(1), "6.15 ");
}

// Form 1: a base line with end ticks of f/2 and intermediate ticks of f/4,
// 3n + 4 points, its box starting at p + (f, f).
TEST(ScaleBar, LineWithTicks) {
    for (const std::uint16_t n : {0, 1, 3}) {
        SCOPED_TRACE(n);
        scale_setup s;
        s.m->scale_points = n;
        s.m->scale_value = 10;
        kel_vgroup* g = s.build(2.0, {10, 20, 0});
        const auto bar = bar_of(g);
        ASSERT_EQ(bar.size(), 1u);
        kel_vpoly* line = bar[0];
        ASSERT_EQ(line->count(), 3u * n + 4);
        const double f = 4.42, t = f / 40;
        EXPECT_TRUE(near(line->bounds.min, {10 + f, 20 + f, 0}, 1e-9));
        const kel_vector origin = line->get_point(1);  // (0, 0) of the bar
        EXPECT_NEAR(line->get_point(0).y - origin.y, f / 2, 1e-9);
        EXPECT_NEAR(line->get_point(0).x, origin.x, 1e-9);
        for (std::uint16_t k = 1; k <= n; ++k) {
            const kel_vector tick = line->get_point(3 * k);
            EXPECT_NEAR(tick.x - origin.x, k * 10.0 / (n + 1), 1e-9);
            EXPECT_NEAR(tick.y - origin.y, f / 4, 1e-9);
        }
        EXPECT_NEAR(line->get_point(line->count() - 1).y - origin.y, f / 2, 1e-9);
        EXPECT_NEAR(origin.x - line->bounds.min.x, t / 2, 1e-9);
    }
}

// The block forms: a single block is half as high; the colours alternate,
// inverted on request; form 3 stacks an opposite row above the first.
TEST(ScaleBar, BlockForms) {
    struct row {
        tq_scale_form form;
        std::uint16_t n;
        bool invert;
        std::vector<std::string> fills;
    };
    const std::vector<row> rows = {
        {tq_scale_form::blocks, 0, false, {"black"}},
        {tq_scale_form::blocks, 1, false, {"black", "white"}},
        {tq_scale_form::blocks, 1, true, {"white", "black"}},
        {tq_scale_form::checkerboard, 2, false, {"black", "white", "white", "black", "black", "white"}},
    };
    const double f = 4.42, t = f / 40;
    for (const row& r : rows) {
        scale_setup s;
        s.m->scale_form = r.form;
        s.m->scale_points = r.n;
        s.m->scale_invert_colors = r.invert;
        kel_vgroup* g = s.build(2.0, {0, 0, 0});
        const auto bar = bar_of(g);
        std::vector<std::string> fills;
        for (auto* b : bar) fills.push_back(fill_of(b));
        EXPECT_EQ(fills, r.fills);
        const double height = r.n == 0 ? f / 4 : f / 2;
        for (auto* b : bar) EXPECT_NEAR(b->bounds.height(), height + t, 1e-9);
        if (r.form == tq_scale_form::checkerboard) {
            // Upper blocks stand on the lower row's top, part by part.
            for (std::size_t k = 0; k + 1 < bar.size(); k += 2) {
                EXPECT_NEAR(bar[k + 1]->bounds.min.y, bar[0]->bounds.max.y, 1e-9);
                EXPECT_NEAR(bar[k + 1]->bounds.min.x, bar[k]->bounds.min.x, 1e-9);
            }
            // The labels stand above the upper row.
            EXPECT_NEAR(members_of<kel_vtext>(g)[0]->get_position().y, bar[1]->bounds.max.y + f / 2, 1e-9);
        }
    }
}

// Labels: one in the middle with the unit when asked (n = 0 only), the
// chosen number of decimals, and the framed white box around everything.
TEST(ScaleBar, LabelsAndBackSquare) {
    {
        scale_setup s;
        s.m->scale_points = 0;
        s.m->scale_middle_text = true;
        kel_string m("m");
        (void)s.m->scale_unit.assign(&m);
        kel_vgroup* g = s.build(2.0, {0, 0, 0});
        const auto labels = members_of<kel_vtext>(g);
        ASSERT_EQ(labels.size(), 1u);
        EXPECT_EQ(utf8(labels[0]->get_text()), "10 m");
        EXPECT_EQ(labels[0]->get_anchor(), kel_anchor_baseline_centre);
        EXPECT_NEAR(labels[0]->get_position().x, 4.42 + 5 + 1.7, 1e-9);
    }
    {
        // With intermediate points the middle flag changes nothing (a bar
        // long enough for its labels).
        scale_setup s;
        s.m->scale_points = 1;
        s.m->scale_middle_text = true;
        s.m->scale_after = 2;
        s.m->scale_value = 40;
        kel_vgroup* g = s.build(2.0, {0, 0, 0});
        EXPECT_EQ(texts_of(g), (std::vector<std::string>{"0.00", "40.00 ", "20.00"}));
        // n = 3: 0, L/4, L/2, 3L/4 and L, the unit on the last only.
        s.m->scale_points = 3;
        s.m->scale_after = 1;
        s.m->scale_value = 100;
        kel_string km("km");
        (void)s.m->scale_unit.assign(&km);
        g = s.build(2.0, {0, 0, 0});
        EXPECT_EQ(texts_of(g), (std::vector<std::string>{"0.0", "100.0 km", "25.0", "50.0", "75.0"}));
        // The automatic 10 of these has no room for its quarters: the
        // labels that would crowd are left out, their ticks stay.
        s.m->scale_value = 0;
        g = s.build(2.0, {0, 0, 0});
        EXPECT_EQ(texts_of(g), (std::vector<std::string>{"0.0", "10.0 km"}));
        EXPECT_EQ(bar_of(g).at(0)->count(), 3u * 3 + 4);
    }
    {
        scale_setup s;
        s.m->scale_back_square = true;
        s.m->scale_color.color = kel_color_pool_get_rgb(200, 0, 0);
        kel_bounds box;
        kel_vgroup* g = s.build(2.0, {0, 0, 0}, &box);
        auto* square = dynamic_cast<kel_vrect*>(static_cast<kel_vect_list&>(*g).first_object());
        ASSERT_NE(square, nullptr) << "the back square comes first";
        EXPECT_TRUE(near(square->bounds.min, box.min) && near(square->bounds.max, box.max));
        EXPECT_EQ(square->get_fill_color()->color, kel_color_white);
        EXPECT_EQ(square->get_stroke_color()->color, kel_color_black);
        for (kel_vtext* t : members_of<kel_vtext>(g)) {
            EXPECT_EQ(t->get_stroke_color()->color, kel_color_pool_get_rgb(200, 0, 0));
            EXPECT_GE(t->bounds.min.x, box.min.x + 4.42 - 1e-9);
            EXPECT_LE(t->bounds.max.x, box.max.x - 4.42 + 1e-9);
        }
    }
    {
        // A height of the user's stays when the size is not automatic.
        scale_setup s;
        s.m->auto_size = false;
        s.m->scale_height = 5;
        kel_vgroup* g = s.build(2.0, {0, 0, 0});
        EXPECT_DOUBLE_EQ(members_of<kel_vtext>(g)[0]->get_size(), 5.0);
        EXPECT_DOUBLE_EQ(s.m->scale_height, 5.0);
        s.m->scale_height = 0;
        (void)s.build(2.0, {0, 0, 0});
        EXPECT_DOUBLE_EQ(s.m->scale_height, 3.4);
    }
}

}  // namespace

namespace {

// The box of a shapefile, from its header.
kel_bounds shapefile_box(const std::string& relative) {
    const std::string bytes = ostrel_test::fixture_bytes(ostrel_test::fixture_file(relative));
    double v[4] = {};
    if (bytes.size() >= 68) std::memcpy(v, bytes.data() + 36, sizeof v);
    return kel_bounds({v[0], v[1], 0}, {v[2], v[3], 0});
}

// Whether two boxes share any point.
bool meet(const kel_bounds& a, const kel_bounds& b) {
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y;
}

// The page of a longitude/latitude world map (world110 has world50's
// extent to within 0.05 degree) and of the North Carolina counties, its
// scale bar in every number of intermediate points, decimals and unit,
// looked at in views 400, 1000 and 2500 pixels wide: no two labels meet,
// and the ends are always labelled.
TEST(ScaleBar, LabelsNeverMeetOnWorldAndCountyPages) {
    struct map_case {
        const char* name;
        kel_bounds box;
    };
    const map_case maps[] = {{"world", shapefile_box("world110/world110.shp")},
                             {"nc", shapefile_box("shapefile/nc.shp")}};
    for (const map_case& map : maps) {
        ASSERT_GT(map.box.width(), 1.0) << map.name;
        for (std::uint16_t n = 0; n <= 4; ++n)
            for (std::int16_t decimals = 0; decimals <= 2; ++decimals)
                for (const char* unit : {"", "degree"}) {
                    SCOPED_TRACE(std::string(map.name) + " n=" + std::to_string(n) +
                                 " decimals=" + std::to_string(decimals) + " unit=" + unit);
                    module_on_page s;
                    auto* parent = make_in<drawing_parent>(s.g.get(), std::uint16_t{603}, "Outlines");
                    ASSERT_TRUE(parent && parent->can_feed(s.m) && parent->link_child(s.m));
                    parent->box = map.box;
                    parent->parts = {map.box};
                    s.m->display_scale = true;
                    s.m->scale_points = n;
                    s.m->scale_after = decimals;
                    (void)s.m->scale_unit.assign(text_of(unit).get());
                    s.m->run();
                    ASSERT_TRUE(s.m->is_done()) << ::testing::PrintToString(messages_of(*s.m));
                    kel_vgroup* g = group_of(s.page.view, s.m->page_item(tq_page_item::scale).item_layer);
                    ASSERT_NE(g, nullptr);
                    const std::vector<kel_vtext*> labels = members_of<kel_vtext>(g);
                    ASSERT_GE(labels.size(), 2u);
                    EXPECT_EQ(utf8(labels[0]->get_text()), decimals == 0 ? "0" : "0." + std::string(decimals, '0'));
                    EXPECT_NE(utf8(labels[1]->get_text()).find(unit), std::string::npos);
                    for (const int width : {400, 1000, 2500}) {
                        s.page.view.set_device_area(kel_bounds({0, 0, 0}, {double(width), width * 0.6, 0}));
                        s.page.view.zoom_to_fit(static_cast<std::uint16_t>(width),
                                                static_cast<std::uint16_t>(width * 0.6));
                        for (kel_vtext* t : labels) t->update_scale_dependent_bounds();
                        for (std::size_t i = 0; i < labels.size(); ++i)
                            for (std::size_t j = i + 1; j < labels.size(); ++j)
                                EXPECT_FALSE(meet(labels[i]->bounds, labels[j]->bounds))
                                    << width << " px: \"" << utf8(labels[i]->get_text()) << "\" and \""
                                    << utf8(labels[j]->get_text()) << "\"";
                    }
                }
    }
}

// Labels that have room stay: the world page's default bar reads 0, 10
// and 20; with three intermediate points every second one is labelled, on
// the round values 10 (the ticks at 5 and 15 stay).
TEST(ScaleBar, CrowdedLabelsGiveWayToRounderSteps) {
    const kel_bounds world = shapefile_box("world110/world110.shp");
    for (const std::uint16_t n : {1, 3}) {
        module_on_page s;
        auto* parent = make_in<drawing_parent>(s.g.get(), std::uint16_t{603}, "Outlines");
        ASSERT_TRUE(parent && parent->can_feed(s.m) && parent->link_child(s.m));
        parent->box = world;
        parent->parts = {world};
        s.m->display_scale = true;
        s.m->scale_points = n;
        s.m->run();
        ASSERT_TRUE(s.m->is_done());
        kel_vgroup* g = group_of(s.page.view, s.m->page_item(tq_page_item::scale).item_layer);
        EXPECT_EQ(texts_of(g), (std::vector<std::string>{"0", "20 ", "10"})) << n;
        const auto bar = bar_of(g);
        ASSERT_EQ(bar.size(), 1u);
        EXPECT_EQ(bar[0]->count(), 3u * n + 4) << "every tick stays";
    }
}

}  // namespace
