// Legends on the page as a whole: a legend that appears never lands on
// another one, not even where only its texts, drawn at another scale,
// would reach it, and every legend of automatic height reads at the page's
// legend size whatever the map or the symbols of its module.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/objects/vtext.h"
#include "tests/modules/area/page/page_meetings.h"
#include "tests/modules/area/page/page_test_support.h"

using namespace page_test;

namespace legend_placement_test {

namespace {

// A page of 1000 x 500 map units (u = 10) and its parents.
struct page_setup : module_on_page {
    drawing_parent* add(std::uint16_t type, const std::string& name) {
        auto* p = make_in<drawing_parent>(g.get(), type, name);
        EXPECT_TRUE(p && p->can_feed(m) && p->link_child(m));
        return p;
    }
    bool rerun() {
        for (dg_mod_gen* parent : m->parent_modules()) parent->run();
        m->run();
        return m->is_done();
    }
    // The legend groups of a parent, in layer order.
    std::vector<kel_vgroup*> legends(const tq_mod_gen* parent) {
        std::vector<kel_vgroup*> out;
        const tq_layer* r = m->find_record(parent);
        kel_vlayer* l = r ? layer(page.view, r->item_layer) : nullptr;
        if (!l || !l->objects) return out;
        for (kel_vect_object* o : *l->objects)
            if (auto* g = dynamic_cast<kel_vgroup*>(o)) out.push_back(g);
        return out;
    }
};

kel_bounds box_of(kel_vgroup* g) { return g->kel_vect_object::bounds; }

// An element of three rows with its keys as the chart modules write them.
void rows(drawing_parent& self, const char* kind, double height, bool automatic) {
    kel_data_tree* e = add_element(self, kind, {4, 3, 2}, {"first row", "second row", "third"});
    EXPECT_TRUE(e->set_child_string("title", text_of(std::string(kind) + " title").get()));
    EXPECT_TRUE(e->set_child_boolean("symb_auto_size", 1));
    EXPECT_TRUE(e->set_child_boolean("auto_height", automatic));
    EXPECT_TRUE(e->set_child_double("height", height));
}

}  // namespace

// A pie made proportional: its sizes ("prop") appear before its slices
// ("elem"), which keep the place the last composition gave them. The new
// legend rises above them instead of covering them.
TEST(LegendPlacement, ASecondLegendOfAModuleLandsOnNoOther) {
    page_setup s;
    drawing_parent* pie = s.add(609, "Pies");
    pie->legend = [](drawing_parent& self) { rows(self, "elem", 0, true); };
    ASSERT_TRUE(s.rerun());
    ASSERT_EQ(s.legends(pie).size(), 1u);
    const kel_bounds slices = box_of(s.legends(pie)[0]);

    pie->legend = [](drawing_parent& self) {
        rows(self, "prop", 0, true);
        rows(self, "elem", 0, true);
    };
    ASSERT_TRUE(s.rerun());
    const std::vector<kel_vgroup*> both = s.legends(pie);
    ASSERT_EQ(both.size(), 2u);
    const kel_bounds sizes = box_of(both[0]);
    EXPECT_TRUE(near(box_of(both[1]).min, slices.min, 1e-9)) << "the slices stay";
    EXPECT_FALSE(overlap(sizes, box_of(both[1])));
    EXPECT_NEAR(sizes.min.x, slices.min.x, 1e-9) << "above them";
    EXPECT_GT(sizes.min.y, box_of(both[1]).max.y);
}

// A legend the user nudged keeps its place and leaves the right edge at the
// map: the next module's new legend starts where the first one began, on
// it, and moves right of it, 2 u away, at its own height, as the modules'
// legends stand side by side.
TEST(LegendPlacement, ANewModulesLegendLandsOnNoOther) {
    page_setup s;
    drawing_parent* a = s.add(602, "A");
    a->legend = [](drawing_parent& self) { rows(self, "quant", 0, true); };
    ASSERT_TRUE(s.rerun());
    const kel_bounds was = box_of(s.legends(a).at(0));
    s.legends(a)[0]->translate({5, 5, 0});
    drawing_parent* b = s.add(602, "B");
    b->legend = [](drawing_parent& self) {
        rows(self, "quant", 0, true);
        rows(self, "qual", 0, true);
    };
    ASSERT_TRUE(s.rerun());
    ASSERT_EQ(s.legends(a).size(), 1u);
    ASSERT_EQ(s.legends(b).size(), 2u);
    const kel_bounds kept = box_of(s.legends(a)[0]);
    const kel_bounds added = box_of(s.legends(b)[0]);
    const kel_bounds above = box_of(s.legends(b)[1]);
    EXPECT_TRUE(near(kept.min, was.min + kel_vector(5, 5, 0), 1e-9)) << "the user's place";
    EXPECT_NEAR(added.min.x, kept.max.x + 20, 1e-9) << "right of it";
    EXPECT_NEAR(added.min.y, was.min.y, 1e-9) << "at its own height";
    EXPECT_FALSE(overlap(kept, added));
    // The module's second legend goes along, stacked above its first.
    EXPECT_NEAR(above.min.x, added.min.x, 1e-9);
    EXPECT_GT(above.min.y, added.max.y);
    EXPECT_FALSE(overlap(kept, above));
}

// A module whose legends stack higher than the map runs into the title:
// its legend that would cover the title goes beside the page's legends,
// in their row u above the map's bottom, right of every one of them.
TEST(LegendPlacement, ALegendThatWouldCoverTheTitleGoesBesideTheLegends) {
    page_setup s;
    (void)s.m->title_text.set_utf8("A title as wide as the page and the legends beside its map");
    drawing_parent* a = s.add(602, "A");
    a->legend = [](drawing_parent& self) {
        for (const char* kind : {"quant", "qual", "prop"}) rows(self, kind, 0, true);
    };
    ASSERT_TRUE(s.rerun());
    const std::vector<kel_vgroup*> legends = s.legends(a);
    ASSERT_EQ(legends.size(), 3u);
    kel_vgroup* title = group_of(s.page.view, s.m->page_item(tq_page_item::title).item_layer);
    ASSERT_NE(title, nullptr);
    // The first two stack from the row; the third would reach the title.
    EXPECT_NEAR(box_of(legends[0]).min.y, 10, 1e-9);
    EXPECT_NEAR(box_of(legends[1]).min.x, box_of(legends[0]).min.x, 1e-9);
    EXPECT_GT(box_of(legends[1]).min.y, box_of(legends[0]).max.y);
    const kel_bounds beside = box_of(legends[2]);
    EXPECT_NEAR(beside.min.y, 10, 1e-9) << "in the legends' row";
    EXPECT_GE(beside.min.x, std::max(box_of(legends[0]).max.x, box_of(legends[1]).max.x) + 20) << "right of them";
    for (kel_vgroup* g : legends) EXPECT_FALSE(overlap(box_of(g), box_of(title)));
}

// Two legends whose boxes clear each other by a hair while the texts of
// one, drawn at another scale (up to a ninth wider and taller), would
// reach the other: B's legend dragged by hand just right of A's, whose
// labels end its box on the right (A's legend stays where the last
// composition left it); A's legend dragged by hand just above the place
// where B's comes when B is linked, B's title ending its box at the top.
// The legend the user did not place moves off the other's reach; none
// meets another in the pane or on any export of the page.
TEST(LegendPlacement, LegendsKeepClearOfWhereTheirNeighboursTextsMayBeDrawn) {
    enum class setting { kept_beside_a_dragged_one, new_under_a_dragged_one };
    for (const setting c : {setting::kept_beside_a_dragged_one, setting::new_under_a_dragged_one}) {
        const std::string name =
            c == setting::kept_beside_a_dragged_one ? "kept beside a dragged one" : "new under a dragged one";
        page_setup s;
        const auto legend = [](drawing_parent& self) { rows(self, "quant", 0, true); };
        drawing_parent* a = s.add(602, "A");
        a->legend = legend;
        drawing_parent* b = nullptr;
        if (c == setting::kept_beside_a_dragged_one) {
            b = s.add(602, "B");
            b->legend = legend;
        }
        ASSERT_TRUE(s.rerun()) << name;
        const kel_bounds first = box_of(s.legends(a).at(0));
        const double hair = 1e-6 * first.width();
        kel_vgroup* dragged = nullptr;
        kel_vector to;
        if (c == setting::kept_beside_a_dragged_one) {
            dragged = s.legends(b).at(0);
            to = {first.max.x + hair, first.min.y, 0};
        } else {
            // B's legend, as large as A's, will come at A's place.
            dragged = s.legends(a).at(0);
            to = {first.min.x, first.max.y + hair, 0};
        }
        dragged->translate(to - box_of(dragged).min);
        if (c == setting::new_under_a_dragged_one) {
            b = s.add(602, "B");
            b->legend = legend;
        }
        ASSERT_TRUE(s.rerun()) << name;
        kel_vgroup* placed = c == setting::kept_beside_a_dragged_one ? s.legends(b).at(0) : s.legends(a).at(0);
        EXPECT_TRUE(near(box_of(placed).min, to, 1e-9 * first.width())) << name << ": the dragged legend stays";
        for (const std::string& met : meetings_in_pane_and_exports(*s.m, name)) ADD_FAILURE() << met;
    }
}

// A legend that comes where the user's zoom does not reach is shown: the
// page is fitted into the window again, though its maps are the same.
TEST(LegendPlacement, ANewLegendOutOfTheUsersViewIsShown) {
    page_setup s;
    drawing_parent* a = s.add(609, "Pies");
    a->legend = [](drawing_parent& self) { rows(self, "elem", 0, true); };
    ASSERT_TRUE(s.rerun());
    // The user zooms into the map.
    s.page.view.set_zoom(s.page.view.zoom * 4);
    const kel_bounds zoomed = s.page.view.visible_rect;
    ASSERT_LT(zoomed.max.x, box_of(s.legends(a).at(0)).min.x) << "the legend out of sight";
    // The module's legend gains an element; its map stays the same.
    rows(*a, "prop", 0, true);
    s.m->run();
    ASSERT_TRUE(s.m->is_done());
    const std::vector<kel_vgroup*> both = s.legends(a);
    ASSERT_EQ(both.size(), 2u);
    const kel_bounds& v = s.page.view.visible_rect;
    for (kel_vgroup* g : both) {
        const kel_bounds b = box_of(g);
        EXPECT_TRUE(b.min.x >= v.min.x && b.max.x <= v.max.x && b.min.y >= v.min.y && b.max.y <= v.max.y);
    }
}

// Texts of automatic height read at 1.7 u (u = 10) whatever the height the
// module worked out from its own map; a height the user set is kept.
// Symbols fitted to the text take 2 h; a text symbol takes h.
TEST(LegendPlacement, LegendTextsTakeThePageSize) {
    page_setup s;
    drawing_parent* arrows = s.add(607, "Flows");
    drawing_parent* labels = s.add(608, "Values");
    drawing_parent* fixed = s.add(602, "Filling");
    // The flows' map (a whole world) is three times the page's.
    arrows->legend = [](drawing_parent& self) { rows(self, "prop", 51, true); };
    labels->legend = [](drawing_parent& self) {
        kel_data_tree* e = tq_legend_add_element(self.tree(), "dress");
        EXPECT_TRUE(tq_tree_put_list(e, "symb_pos", kel_dt_integer_list));
        EXPECT_TRUE(tq_tree_put_list(e, "strings", kel_dt_string_list));
        kel_vtext* sample = kel_create<kel_vtext>();
        sample->set_text(text_of("Values").get());
        sample->set_size_centred(1.0, 0.4);  // the labels' own, tiny height
        EXPECT_TRUE(tq_legend_add_symbol(e, self.graphics(), sample));
        EXPECT_TRUE(tq_legend_add_text(e, text_of("Population").get()));
        EXPECT_TRUE(e->set_child_boolean("symb_auto_size", 1));
        EXPECT_TRUE(e->set_child_boolean("auto_height", true));
        EXPECT_TRUE(e->set_child_double("height", 3));
    };
    fixed->legend = [](drawing_parent& self) { rows(self, "quant", 25, false); };
    ASSERT_TRUE(s.rerun());
    const auto sizes = [&](drawing_parent* p) {
        std::vector<double> out;
        for (kel_vtext* t : members_of<kel_vtext>(s.legends(p).at(0))) out.push_back(t->get_size());
        return out;
    };
    const auto expect_sizes = [](const std::vector<double>& got, const std::vector<double>& wanted) {
        ASSERT_EQ(got.size(), wanted.size());
        for (std::size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], wanted[k], 1e-9) << k;
    };
    expect_sizes(sizes(arrows), {1.3 * 17, 17, 17, 17});
    expect_sizes(sizes(labels), {17, 17});  // the sample and its caption
    expect_sizes(sizes(fixed), {1.3 * 25, 25, 25, 25});
    for (kel_vpoly* p : members_of<kel_vpoly>(s.legends(arrows).at(0)))
        if (p->is_closed()) EXPECT_NEAR(std::max(p->bounds.width(), p->bounds.height()), 34, 1e-9);
}

}  // namespace legend_placement_test
