// The composition of the page in the view: maps, frame and legends in
// their layers and order, the view's extent, the page items and every way
// a position is kept (dragged in the view, saved with the document, kept
// across a failed composition), and the layer lock around the work.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <future>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/objects/varrow.h"
#include "tests/geometry/object_description.h"
#include "tests/modules/area/page/page_test_support.h"

using namespace page_test;

namespace {

struct compose_setup : module_on_page {
    drawing_parent* add(std::uint16_t type, const std::string& name, bool with_legend = true) {
        auto* p = make_in<drawing_parent>(g.get(), type, name);
        EXPECT_TRUE(p && p->can_feed(m) && p->link_child(m));
        if (with_legend)
            p->legend = [](drawing_parent& self) {
                kel_data_tree* e = add_element(self, "quant", {1, 1, 1}, {"low", "middle", "high"});
                EXPECT_TRUE(e->set_child_boolean("symb_auto_size", 1));
            };
        return p;
    }
    // Runs the page (parents that have not run are run by its getters).
    bool run() {
        m->run();
        return m->is_done();
    }
    // Runs the parents again, then the page.
    bool rerun() {
        for (dg_mod_gen* parent : m->parent_modules()) parent->run();
        return run();
    }
    kel_vgroup* item_group(tq_page_item item) { return group_of(page.view, m->page_item(item).item_layer); }
    kel_vgroup* legend_group(const tq_mod_gen* parent) {
        const tq_layer* r = m->find_record(parent);
        return r ? group_of(page.view, r->item_layer) : nullptr;
    }
};

void show_everything(tq_mod_export* m) {
    m->display_title = m->display_comment1 = m->display_comment2 = m->display_scale = m->display_orientation = true;
    m->map_back_square = true;
}

// One filling 1000 by 500 from (0, 0): u = 10, the page extent reaches
// 12 % of the larger side around the map, the first legend starts at
// (1020, 10); the map layer holds a copy of the drawing, locked.
TEST(PageCompose, OneParent) {
    compose_setup s;
    drawing_parent* fill = s.add(602, "Filling");
    ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.m));
    const kel_bounds extent = tq_mod_export::page_extent(kel_bounds({0, 0, 0}, {1000, 500, 0}));
    EXPECT_TRUE(near(extent.min, {-120, -120, 0}) && near(extent.max, {1120, 620, 0}));
    kel_vgroup* legend = s.legend_group(fill);
    ASSERT_NE(legend, nullptr);
    EXPECT_TRUE(near(legend->kel_vect_object::bounds.min, {1020, 10, 0}, 1e-9));
    EXPECT_EQ(texts_of(legend), (std::vector<std::string>{"low", "middle", "high"}));
    const tq_layer* record = s.m->find_record(fill);
    ASSERT_NE(record, nullptr);
    kel_vlayer* map = layer(s.page.view, record->map_layer);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->objects->count(), 1u);
    EXPECT_NE(map->objects->first_object(), fill->map_drawing()->first_object());
    EXPECT_EQ(map->get_state()->locked, 1);
    EXPECT_EQ(map->get_state()->number1, 104);
    EXPECT_EQ(map->get_state()->number2, 602);
    EXPECT_EQ(utf8(map->get_name()->text), "Filling");
    EXPECT_EQ(utf8(layer(s.page.view, record->item_layer)->get_name()->text), "Filling (Caption)");
    EXPECT_EQ(s.m->parent_maps().size(), 1u);
}

// Two drawings of different extents: the map bounds are their union (the
// legends start right of it, u above its bottom); a drawing that is a
// single point changes nothing.
TEST(PageCompose, MapBoundsAreTheUnionOfTheDrawings) {
    compose_setup s;
    drawing_parent* a = s.add(602, "A");
    drawing_parent* b = s.add(602, "B");
    drawing_parent* point = s.add(602, "Point", false);
    b->parts = {kel_bounds({500, -100, 0}, {1500, 800, 0})};
    point->parts = {kel_bounds({3000, 3000, 0}, {3000, 3000, 0})};
    ASSERT_TRUE(s.run());
    const double u = 15;  // the union is 1500 by 900
    kel_vgroup* la = s.legend_group(a);
    kel_vgroup* lb = s.legend_group(b);
    ASSERT_TRUE(la && lb);
    EXPECT_TRUE(near(la->kel_vect_object::bounds.min, {1500 + 2 * u, -100 + u, 0}, 1e-9));
    // The next module's legend starts 2 u right of the first one.
    EXPECT_NEAR(lb->kel_vect_object::bounds.min.x, la->kel_vect_object::bounds.max.x + 2 * u, 1e-9);
    EXPECT_NEAR(lb->kel_vect_object::bounds.min.y, -100 + u, 1e-9);
    EXPECT_EQ(s.legend_group(point), nullptr);  // no legend, no layer
}

// The page from bottom to top: maps in parent order, legends in parent
// order, the frame, scale bar, comment 1, comment 2, orientation, title.
TEST(PageCompose, LayerOrder) {
    compose_setup s;
    s.add(602, "A");
    s.add(609, "B");
    show_everything(s.m);
    ASSERT_TRUE(s.run());
    const std::vector<std::string> order = {"A",     "B",         "A (Caption)", "B (Caption)", "",
                                            "Scale", "Comment 1", "Comment 2",   "Orientation", "Title"};
    EXPECT_EQ(layer_names(s.page.view), order);
    // Again after a recomputation, which makes every layer anew.
    ASSERT_TRUE(s.rerun());
    EXPECT_EQ(layer_names(s.page.view), order);
    // The parents' order decides.
    s.m->first_parent();
    ASSERT_TRUE(s.m->move_parent_at_cursor(2));
    ASSERT_TRUE(s.run());
    EXPECT_EQ(layer_names(s.page.view), (std::vector<std::string>{"B", "A", "B (Caption)", "A (Caption)", "", "Scale",
                                                                  "Comment 1", "Comment 2", "Orientation", "Title"}));
}

// The view's zoom survives a recomputation with the same parents' maps;
// a new parent resets the extent and fits the page into the window.
TEST(PageCompose, ZoomKeptWhileTheMapsStay) {
    compose_setup s;
    s.add(602, "A");
    ASSERT_TRUE(s.run());
    s.page.view.set_zoom(3.0);
    ASSERT_TRUE(s.run());
    EXPECT_DOUBLE_EQ(s.page.view.zoom, 3.0);
    s.add(602, "B");
    ASSERT_TRUE(s.run());
    EXPECT_NE(s.page.view.zoom, 3.0);
    EXPECT_EQ(s.m->parent_maps().size(), 2u);
}

// A parent taken away loses its map and legend layers; one without a map
// too; with no drawing at all the page fails and is emptied.
TEST(PageCompose, ParentsThatLeaveOrFail) {
    compose_setup s;
    drawing_parent* a = s.add(602, "A");
    drawing_parent* b = s.add(602, "B");
    s.m->display_title = true;
    ASSERT_TRUE(s.run());
    EXPECT_EQ(s.m->layer_records().size(), 2u);
    b->unlink_child(s.m);
    ASSERT_TRUE(s.run());
    EXPECT_EQ(s.m->find_record(b), nullptr);
    EXPECT_EQ(layer_names(s.page.view), (std::vector<std::string>{"A", "A (Caption)", "Title"}));

    a->no_map = true;
    EXPECT_FALSE(s.rerun());
    EXPECT_EQ(messages_of(*s.m).at(0), "No map in input modules");
    EXPECT_EQ(s.page.view.get_layers().count(), 0u);
    EXPECT_TRUE(s.m->layer_records().empty());
}

// Without a view (no result pane opened) the composition fails.
TEST(PageCompose, NoViewNoPage) {
    owned_group g;
    tq_mod_export* m = make_in<tq_mod_export>(g.get());
    auto* p = make_in<drawing_parent>(g.get(), std::uint16_t{602}, "A");
    ASSERT_TRUE(p->link_child(m));
    m->run();
    EXPECT_FALSE(m->is_done());
    EXPECT_EQ(messages_of(*m).at(0), "Incorrect parameters in the module");
}

// The frame: four black hairlines along the map bounds, in a locked layer
// that cannot be selected; switched off, the layer goes.
TEST(PageCompose, MapFrame) {
    compose_setup s;
    s.add(602, "A")->parts = {kel_bounds({10, 20, 0}, {110, 70, 0})};
    s.m->map_back_square = true;
    ASSERT_TRUE(s.run());
    kel_vlayer* frame = layer(s.page.view, s.m->page_item(tq_page_item::map_frame).item_layer);
    ASSERT_NE(frame, nullptr);
    const std::uint16_t frame_number = frame->number;
    EXPECT_EQ(frame->get_state()->locked, 1);
    EXPECT_EQ(frame->get_state()->selectable, 0);
    ASSERT_EQ(frame->objects->count(), 4u);
    const kel_vector corners[] = {{10, 20, 0}, {110, 20, 0}, {110, 70, 0}, {10, 70, 0}};
    int k = 0;
    for (kel_vect_object* o : *frame->objects) {
        auto* line = dynamic_cast<kel_vpoly*>(o);
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(near(line->get_point(0), corners[k]) && near(line->get_point(1), corners[(k + 1) % 4]));
        EXPECT_EQ(line->get_stroke_color()->color, kel_color_black);
        EXPECT_DOUBLE_EQ(line->get_thickness()->width, 0.0);
        ++k;
    }
    s.m->map_back_square = false;
    ASSERT_TRUE(s.run());
    EXPECT_EQ(s.m->page_item(tq_page_item::map_frame).item_layer, -1);
    EXPECT_EQ(s.page.view.find_layer(frame_number), nullptr);
}

// Symbol-like representations (pies here) keep their map layer unlocked;
// a dragged pie keeps its place across recomputations, and a pie whose
// entity is gone loses its kept position. A record the user hid is
// rebuilt hidden.
TEST(PageCompose, SymbolsKeepTheirDraggedPlaces) {
    compose_setup s;
    drawing_parent* fill = s.add(602, "Filling");
    drawing_parent* pies = s.add(609, "Pies: \"a\"");
    pies->parts = {kel_bounds({100, 100, 0}, {120, 120, 0}), kel_bounds({300, 100, 0}, {320, 120, 0})};
    ASSERT_TRUE(s.run());
    const tq_layer* record = s.m->find_record(pies);
    EXPECT_EQ(layer(s.page.view, record->map_layer)->get_state()->locked, 0);
    EXPECT_EQ(layer(s.page.view, s.m->find_record(fill)->map_layer)->get_state()->locked, 1);

    // The map pane writes the place of a dragged symbol.
    const std::string key = "Pies; 'a':id2";
    EXPECT_EQ(tq_mod_export::map_symbol_key(pies->get_name(), text_of("id2").get()), key);
    s.m->map_positions()[key] = {true, {500, 400, 0}};
    ASSERT_TRUE(s.rerun());
    kel_vect_object* second =
        kel_vect_list::get_node_data(layer(s.page.view, s.m->find_record(pies)->map_layer)->objects->node_at(2));
    EXPECT_TRUE(near(second->get_anchor_point(), {500, 400, 0}, 1e-9));
    EXPECT_TRUE(s.m->map_positions().at(key).used);

    pies->parts.pop_back();  // entity id2 is gone
    s.m->layer_records()[1]->visible = false;
    ASSERT_TRUE(s.rerun());
    EXPECT_TRUE(s.m->map_positions().empty());
    const tq_layer* hidden = s.m->find_record(pies);
    EXPECT_EQ(layer(s.page.view, hidden->map_layer)->get_state()->visible, 0);
    EXPECT_EQ(layer(s.page.view, hidden->item_layer)->get_state()->visible, 0);
    EXPECT_EQ(layer(s.page.view, s.m->find_record(fill)->map_layer)->get_state()->visible, 1);
}

// A title longer than its default place allows (its centre 1.5 h right of
// the map's left edge) starts at its place rather than reaching left of
// the page, where the view and every export would cut it; a short title
// stays centred where it was.
TEST(PageCompose, ALongTitleStartsAtItsPlace) {
    compose_setup s;
    s.add(602, "A");
    kel_owned<kel_string> long_title = text_of("World population by country, estimates of 2024");
    ASSERT_TRUE(s.m->title_text.assign(long_title.get()));
    ASSERT_TRUE(s.run());
    kel_vgroup* title = s.item_group(tq_page_item::title);
    ASSERT_NE(title, nullptr);
    const kel_vector place = reference_in(title)->get_anchor_point();
    const auto text = members_of<kel_vtext>(title).at(0);
    EXPECT_NEAR(text->bounds.min.x, place.x, 1e-6);
    EXPECT_GT(text->bounds.width(), 3 * s.m->title_height);
    EXPECT_NEAR(text->get_position().y, place.y + s.m->title_height, 1e-9);
    EXPECT_EQ(text->get_anchor(), kel_anchor_centre);
}

// The page items of a map 1000 by 500: u = 10, comment and orientation
// heights 17, the title 34; the row below the map starts at (0, -20) with
// the scale bar; the title is centred at (51, 554).
TEST(PageCompose, PageItemsAroundTheMap) {
    compose_setup s;
    s.add(602, "A");
    show_everything(s.m);
    ASSERT_TRUE(s.run());
    EXPECT_DOUBLE_EQ(s.m->comment_height, 17);
    EXPECT_DOUBLE_EQ(s.m->orientation_height, 17);
    EXPECT_DOUBLE_EQ(s.m->title_height, 34);
    EXPECT_DOUBLE_EQ(s.m->scale_height, 17);
    kel_vgroup* scale = s.item_group(tq_page_item::scale);
    ASSERT_NE(scale, nullptr);
    EXPECT_TRUE(near(reference_in(scale)->get_anchor_point(), {0, -20, 0}));
    kel_vgroup* title = s.item_group(tq_page_item::title);
    const auto title_text = members_of<kel_vtext>(title).at(0);
    EXPECT_TRUE(near(title_text->get_position(), {51, 554, 0}, 1e-9));
    EXPECT_EQ(title_text->get_anchor(), kel_anchor_centre);
    EXPECT_EQ(utf8(title_text->get_text()), "Title");
    // Comment 1 follows the scale bar in the row; comment 2 after it, 2 u
    // further on; the orientation mark follows comment 2.
    const kel_vector c1 = reference_in(s.item_group(tq_page_item::comment1))->get_anchor_point();
    const kel_vector c2 = reference_in(s.item_group(tq_page_item::comment2))->get_anchor_point();
    const kel_vector o = reference_in(s.item_group(tq_page_item::orientation))->get_anchor_point();
    EXPECT_NEAR(c1.x, scale->kel_vect_object::bounds.width(), 1e-9);
    EXPECT_NEAR(c1.y, -20, 1e-9);
    EXPECT_NEAR(c2.x, c1.x + s.item_group(tq_page_item::comment1)->kel_vect_object::bounds.width(), 1e-9);
    EXPECT_NEAR(o.x, c2.x + s.item_group(tq_page_item::comment2)->kel_vect_object::bounds.width() + 20, 1e-9);
    // A comment hangs below its place: 1.5 h to the right.
    const auto c1_text = members_of<kel_vtext>(s.item_group(tq_page_item::comment1)).at(0);
    EXPECT_NEAR(c1_text->get_position().x, c1.x + 25.5, 1e-9);
    EXPECT_NEAR(c1_text->get_position().y, c1.y - c1_text->bounds.height(), 1e-9);

    // Only the title: the other items' layers go and none is made.
    s.m->display_comment1 = s.m->display_comment2 = s.m->display_scale = s.m->display_orientation = false;
    ASSERT_TRUE(s.run());
    for (tq_page_item item :
         {tq_page_item::comment1, tq_page_item::comment2, tq_page_item::scale, tq_page_item::orientation})
        EXPECT_EQ(s.m->page_item(item).item_layer, -1);
    EXPECT_EQ(layer_names(s.page.view), (std::vector<std::string>{"A", "A (Caption)", "", "Title"}));
    EXPECT_TRUE(
        near(members_of<kel_vtext>(s.item_group(tq_page_item::title)).at(0)->get_position(), {51, 554, 0}, 1e-9));

    // Heights of the user's stay when the size is not automatic.
    s.m->auto_size = false;
    s.m->title_height = 12;
    ASSERT_TRUE(s.run());
    EXPECT_DOUBLE_EQ(members_of<kel_vtext>(s.item_group(tq_page_item::title)).at(0)->get_size(), 12);
}

// The orientation mark: an arrow of 4 h along the angle, the "N" beyond
// its head; the whole hangs below and right of its place.
TEST(PageCompose, OrientationMark) {
    for (const int angle : {90, 0, 180}) {
        SCOPED_TRACE(angle);
        compose_setup s;
        s.add(602, "A");
        s.m->display_title = false;
        s.m->display_orientation = true;
        s.m->orientation = angle;
        ASSERT_TRUE(s.run());
        kel_vgroup* g = s.item_group(tq_page_item::orientation);
        ASSERT_NE(g, nullptr);
        const auto arrows = members_of<kel_varrow>(g);
        const auto letters = members_of<kel_vtext>(g);
        ASSERT_EQ(arrows.size(), 1u);
        ASSERT_EQ(utf8(letters.at(0)->get_text()), "N");
        const kel_vector from = arrows[0]->start_point, to = arrows[0]->end_point;
        const double theta = angle * std::numbers::pi / 180;
        EXPECT_NEAR(to.x - from.x, 68 * std::cos(theta), 1e-9);
        EXPECT_NEAR(to.y - from.y, 68 * std::sin(theta), 1e-9);
        EXPECT_TRUE(near(letters[0]->get_position(), to + kel_vector(std::cos(theta), std::sin(theta), 0) * 17, 1e-9));
        const kel_vector at = reference_in(g)->get_anchor_point();
        kel_bounds mark = arrows[0]->bounds;
        mark.extend_to_bounds(letters[0]->bounds);
        EXPECT_NEAR(mark.min.x, at.x + 17, 1e-9);
        EXPECT_NEAR(mark.max.y, at.y - 17, 1e-9);
    }
}

// A dragged title stays where it was dropped within the accepting zone
// (the map grown by half its width plus height), and comes back next to
// the map from farther away.
TEST(PageCompose, DraggedItems) {
    compose_setup s;
    s.add(602, "A");
    ASSERT_TRUE(s.run());
    kel_vgroup* title = s.item_group(tq_page_item::title);
    title->translate({-300, 100, 0});  // the zone reaches 750 around the map
    const kel_vector dropped = reference_in(title)->get_anchor_point();
    ASSERT_TRUE(s.run());
    EXPECT_TRUE(near(reference_in(s.item_group(tq_page_item::title))->get_anchor_point(), dropped));
    s.item_group(tq_page_item::title)->translate({-800, 0, 0});
    ASSERT_TRUE(s.run());
    EXPECT_TRUE(near(reference_in(s.item_group(tq_page_item::title))->get_anchor_point(), {0, 520, 0}));
}

// Positions kept by the document: dragged legends and items are saved
// and put back by a new module in a new view; an item whose layer does not
// exist yet takes its place from the saved table. A module that has not
// run saves the loaded positions unchanged.
TEST(PageCompose, PositionsSavedWithTheDocument) {
    kel_owned<kel_data_tree> saved;
    kel_vector legend_at, comment_at;
    {
        compose_setup s;
        drawing_parent* a = s.add(602, "A");
        s.m->display_comment1 = true;
        kel_string multi("first line\nsecond line");
        (void)s.m->comment1_text.assign(&multi);
        ASSERT_TRUE(s.run());
        // A comment of two lines hangs below its place as a block: its
        // last baseline the block's height below, its top a descent below.
        kel_vgroup* comment = s.item_group(tq_page_item::comment1);
        const auto text = members_of<kel_vtext>(comment).at(0);
        const double at = reference_in(comment)->get_anchor_point().y;
        EXPECT_EQ(text->get_lines().size(), 2u);
        EXPECT_NEAR(text->get_position().y, at - text->bounds.height(), 1e-9);
        EXPECT_LE(text->bounds.max.y, at);
        EXPECT_GT(text->bounds.max.y, at - 0.5 * s.m->comment_height);

        s.legend_group(a)->translate({50, 60, 0});
        comment->translate({-10, -30, 0});
        legend_at = reference_in(s.legend_group(a))->get_anchor_point();
        comment_at = reference_in(comment)->get_anchor_point();
        saved.reset(s.m->save_parameters());
        ASSERT_NE(saved, nullptr);
        kel_data_tree* positions = saved->find_child_named("drw_element_positions");
        ASSERT_NE(positions, nullptr);
        EXPECT_EQ(positions->child_at(1)->child_count(), 1u);
        EXPECT_EQ(utf8(positions->child_at(1)->child_at(1)->get_child_string("name")), "A:quant");
        ASSERT_NE(positions->find_child_named("drw_comment1_position"), nullptr);
        ASSERT_NE(positions->find_child_named("drw_title_position"), nullptr);
        EXPECT_EQ(positions->find_child_named("drw_scale_position"), nullptr);
    }
    compose_setup s;
    drawing_parent* a = s.add(602, "A");
    ASSERT_TRUE(s.m->load_parameters(saved.get()));
    // Not run yet: the loaded positions are written back as they were.
    kel_owned<kel_data_tree> again(s.m->save_parameters());
    EXPECT_TRUE(
        again->find_child_named("drw_element_positions")->equals(saved->find_child_named("drw_element_positions")));
    ASSERT_TRUE(s.run());
    EXPECT_TRUE(near(reference_in(s.legend_group(a))->get_anchor_point(), legend_at, 1e-9));
    EXPECT_TRUE(near(reference_in(s.item_group(tq_page_item::comment1))->get_anchor_point(), comment_at, 1e-9));
}

// A failed composition empties the page but keeps what the user moved:
// once the parents have maps again, the legend and the title come back
// where they were dropped.
TEST(PageCompose, AFailedCompositionKeepsThePositions) {
    compose_setup s;
    drawing_parent* a = s.add(602, "A");
    ASSERT_TRUE(s.run());
    s.legend_group(a)->translate({30, 40, 0});
    s.item_group(tq_page_item::title)->translate({-100, 10, 0});
    const kel_vector legend_at = reference_in(s.legend_group(a))->get_anchor_point();
    const kel_vector title_at = reference_in(s.item_group(tq_page_item::title))->get_anchor_point();
    a->no_map = true;
    EXPECT_FALSE(s.rerun());
    EXPECT_EQ(s.page.view.get_layers().count(), 0u);
    a->no_map = false;
    ASSERT_TRUE(s.rerun());
    EXPECT_TRUE(near(reference_in(s.legend_group(a))->get_anchor_point(), legend_at, 1e-9));
    EXPECT_TRUE(near(reference_in(s.item_group(tq_page_item::title))->get_anchor_point(), title_at, 1e-9));
    // Undo all moves: the tables are emptied; the layers that still hold
    // their moved reference points keep them.
    s.m->reset_positions();
    ASSERT_TRUE(s.run());
    EXPECT_TRUE(near(reference_in(s.legend_group(a))->get_anchor_point(), legend_at, 1e-9));
}

// The page does not hold the view's layer lock while a parent computes:
// another thread (the window painting) gets the lock meanwhile. The lock
// is held while the layers change and released at the end.
TEST(PageCompose, TheLockIsNotHeldWhileParentsCompute) {
    // What the hooks write outlives the setup: clearing the page at its end
    // repaints once more.
    std::atomic<int> free_while_computing{-1};
    int repaints = 0;
    bool locked_at_repaint = true;
    compose_setup s;
    drawing_parent* a = s.add(602, "A");
    a->on_compute = [&] {
        auto painter = std::async(std::launch::async, [&] {
            const bool had = s.page.view.try_lock_layers();
            if (had) s.page.view.unlock_layers();
            return had;
        });
        free_while_computing = painter.get() ? 1 : 0;
    };
    s.m->set_view(&s.page.view, [&] {
        ++repaints;
        locked_at_repaint = s.page.view.layers_locked_by_this_thread();
    });
    ASSERT_TRUE(s.run());
    EXPECT_EQ(free_while_computing.load(), 1);
    EXPECT_EQ(repaints, 1);
    EXPECT_FALSE(locked_at_repaint);
}

// A drawing whose objects only took another paint has its copies repainted
// where they stand (the same layer); every other change gives new copies
// of the drawing: a new drawing whose objects have the boxes of the old
// ones, the same drawing made again (the shape number alone tells), and
// the page's own layer changed by the user (unlocked, a copy taken out, a
// copy moved, any edit the view counts). Symbols are copied every time. In
// every case the layer shows the drawing as it is.
TEST(PageCompose, RepaintsItsCopiesOnlyWhileTheDrawingKeepsItsShape) {
    struct change_case {
        const char* name;
        bool repainted;
        std::function<void(compose_setup&, drawing_parent&)> change;
        std::uint16_t type = 602;
    };
    // The first part with a sixth vertex inside its box: the boxes stay.
    const auto notch = [](drawing_parent& p) {
        p.map_drawing()->delete_all();
        const double x[] = {0, 500, 500, 250, 0, 0}, y[] = {0, 0, 500, 400, 500, 0};
        kel_vpoly* notched = kel_create<kel_vpoly>();
        ASSERT_TRUE(notched && notched->add_points_xy_arrays(x, y, 6));
        ASSERT_TRUE(p.map_drawing()->append_or_discard(notched));
        ASSERT_TRUE(p.map_drawing()->append_or_discard(rectangle(500, 0, 1000, 500)));
    };
    const auto map_layer_of = [](compose_setup& s, const drawing_parent& p) {
        return layer(s.page.view, s.m->find_record(&p)->map_layer);
    };
    const std::vector<change_case> cases = {
        {"another fill", true, [](compose_setup&, drawing_parent& p) { p.repaint_with = kel_color_red; }},
        {"a new drawing of the same boxes", false, [&](compose_setup&, drawing_parent& p) { p.finish = notch; }},
        {"the same drawing made again", false, [](compose_setup&, drawing_parent& p) { p.run(); }},
        {"the layer unlocked", false,
         [&](compose_setup& s, drawing_parent& p) {
             p.repaint_with = kel_color_red;
             kel_layers_lock lock(s.page.view);
             map_layer_of(s, p)->get_state()->locked = 0;
         }},
        {"a copy taken out of the layer and put back", false,
         [&](compose_setup& s, drawing_parent& p) {
             p.repaint_with = kel_color_red;
             kel_layers_lock lock(s.page.view);
             kel_vect_list* objects = map_layer_of(s, p)->objects;
             kel_list_node* first = objects->take_first_node();
             ASSERT_NE(objects->append_node(first), nullptr);
         }},
        {"a copy moved", false,
         [&](compose_setup& s, drawing_parent& p) {
             p.repaint_with = kel_color_red;
             kel_layers_lock lock(s.page.view);
             map_layer_of(s, p)->objects->first_object()->translate({10, 0, 0});
         }},
        {"an edit of the user's in the view", false,
         [&](compose_setup& s, drawing_parent& p) {
             p.repaint_with = kel_color_red;
             s.page.view.note_object_edit();
         }},
        {"symbols", false, [](compose_setup&, drawing_parent& p) { p.repaint_with = kel_color_red; },
         dg_code(dg_module_type::symbols)},
    };
    for (const change_case& c : cases) {
        SCOPED_TRACE(c.name);
        compose_setup s;
        drawing_parent* p = s.add(c.type, "Parent");
        p->parts = {kel_bounds({0, 0, 0}, {500, 500, 0}), kel_bounds({500, 0, 0}, {1000, 500, 0})};
        ASSERT_TRUE(s.run());
        const std::uint64_t first_layer = map_layer_of(s, *p)->layer_id;
        c.change(s, *p);
        ASSERT_TRUE(s.rerun());
        kel_vlayer* now = map_layer_of(s, *p);
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->layer_id == first_layer, c.repainted);
        // What the layer shows is the drawing, whichever way it came: each
        // copy as a clone of its drawing object, but for its view's records.
        const auto shown_as = [](kel_vect_object& o) {
            const std::string all = everything_of(o);
            const std::size_t own = all.find("own ");
            return all.substr(0, own) + all.substr(all.find('\n', own) + 1);
        };
        std::vector<std::string> shown, drawn;
        for (kel_vect_object* o : *now->objects) shown.push_back(shown_as(*o));
        for (const kel_vect_object* o : *p->map_drawing()) {
            kel_owned<kel_vect_object> clone(o->clone());
            drawn.push_back(shown_as(*clone));
        }
        EXPECT_EQ(shown, drawn);
    }
}

// A stop request ends the composition after the current parent: no page
// items, and the run fails.
TEST(PageCompose, StopRequest) {
    compose_setup s;
    drawing_parent* a = s.add(602, "A");
    a->on_compute = [&] { s.m->request_stop(false); };
    s.m->run();
    EXPECT_FALSE(s.m->is_done());
    EXPECT_EQ(s.m->page_item(tq_page_item::title).item_layer, -1);
}

}  // namespace
