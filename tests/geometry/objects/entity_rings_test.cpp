// The rings of a list's entities: which ring is a hole, what each fills, and
// what a click inside a hole reaches; then what a ring with holes asks of a
// painter.
#include "geometry/objects/entity_rings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "geometry/devices/painter.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "geometry/viewmodel/view_model.h"
#include "tests/geometry/devices/recording_devices.h"

namespace {

// A closed square ring; clockwise when asked (the hole direction of a
// shapefile), else counter-clockwise.
kel_vpoly* ring_square(double x0, double y0, double side, const char* id, bool clockwise = false) {
    kel_vpoly* p = kel_create<kel_vpoly>();
    const double x1 = x0 + side, y1 = y0 + side;
    const double ccw_x[] = {x0, x1, x1, x0, x0}, ccw_y[] = {y0, y0, y1, y1, y0};
    const double cw_x[] = {x0, x0, x1, x1, x0}, cw_y[] = {y0, y1, y1, y0, y0};
    if (!p || !p->add_points_xy_arrays(clockwise ? cw_x : ccw_x, clockwise ? cw_y : ccw_y, 5)) std::abort();
    if (id) {
        kel_string text(id);
        p->set_id(&text);
    }
    return p;
}

struct rings_fixture {
    kel_owned<kel_vect_list> list = kel_make<kel_vect_list>();
    ~rings_fixture() { list->delete_all(); }
    kel_vpoly* add(kel_vpoly* p) {
        list->append(p);
        return p;
    }
};

TEST(EntityRings, RingsInsideRingsOfTheirEntityAreHolesThenIslands) {
    rings_fixture f;
    // A country with a lake and an island in it, in either direction; a
    // second country inside the lake; a country elsewhere.
    kel_vpoly* land = f.add(ring_square(0, 0, 100, "A"));
    kel_vpoly* lake = f.add(ring_square(20, 20, 60, "A"));
    kel_vpoly* island = f.add(ring_square(40, 40, 20, "A", true));
    kel_vpoly* enclave = f.add(ring_square(25, 25, 10, "B"));
    kel_vpoly* other = f.add(ring_square(200, 0, 50, "C"));
    kel_entity_rings rings(*f.list);

    EXPECT_FALSE(rings.is_hole(*land));
    EXPECT_TRUE(rings.is_hole(*lake));
    EXPECT_FALSE(rings.is_hole(*island));
    EXPECT_FALSE(rings.is_hole(*enclave)) << "another entity's ring is no hole of A";
    EXPECT_FALSE(rings.is_hole(*other));
    const std::vector<const kel_vpoly*> inner(rings.inner_rings(*land).begin(), rings.inner_rings(*land).end());
    EXPECT_EQ(inner, (std::vector<const kel_vpoly*>{lake, island}));
    EXPECT_TRUE(rings.inner_rings(*island).empty());
    EXPECT_TRUE(rings.inner_rings(*enclave).empty());
    EXPECT_TRUE(rings.inner_rings(*other).empty());

    // What a click reaches: the land around the lake, not the lake; the
    // island again; never the lake's own ring.
    const double s = 1;
    EXPECT_TRUE(rings.area_contains(*land, {10, 10, 0}, s));
    EXPECT_FALSE(rings.area_contains(*land, {30, 30, 0}, s));
    EXPECT_FALSE(rings.area_contains(*lake, {30, 30, 0}, s));
    EXPECT_TRUE(rings.area_contains(*enclave, {30, 30, 0}, s));
    EXPECT_TRUE(rings.area_contains(*land, {50, 50, 0}, s));
    EXPECT_TRUE(rings.area_contains(*island, {50, 50, 0}, s));
    EXPECT_FALSE(rings.area_contains(*land, {150, 50, 0}, s));
}

TEST(EntityRings, OnlyNestedRingsOfOneEntityCutEachOther) {
    struct ring_case {
        const char* what;
        double x, y, side;
        const char* id;
        bool hole;
    };
    // Around a ring "A" of (0, 0)-(10, 10).
    const ring_case cases[] = {
        {"inside, same identifier", 2, 2, 3, "A", true},    {"inside, another identifier", 2, 2, 3, "B", false},
        {"inside, no identifier", 2, 2, 3, nullptr, false}, {"the very same ring", 0, 0, 10, "A", false},
        {"crossing the outline", 8, 8, 5, "A", false},      {"outside", 20, 20, 3, "A", false},
    };
    for (const ring_case& c : cases) {
        SCOPED_TRACE(c.what);
        rings_fixture f;
        kel_vpoly* outer = f.add(ring_square(0, 0, 10, "A"));
        kel_vpoly* ring = f.add(ring_square(c.x, c.y, c.side, c.id));
        kel_entity_rings rings(*f.list);
        EXPECT_EQ(rings.is_hole(*ring), c.hole);
        EXPECT_FALSE(rings.is_hole(*outer));
        EXPECT_EQ(rings.inner_rings(*outer).size(), c.hole ? 1u : 0u);
    }
}

TEST(EntityRings, EntityLinksGroupBeforeIdentifiers) {
    rings_fixture f;
    // Linked to one main object, whatever their identifiers say.
    kel_vpoly* outer = f.add(ring_square(0, 0, 10, "X"));
    kel_vpoly* inner = f.add(ring_square(2, 2, 3, "Y"));
    outer->set_entity(outer);
    inner->set_entity(outer);
    kel_vpoly* unlinked_inner = f.add(ring_square(6, 6, 2, "X"));
    unlinked_inner->set_entity(unlinked_inner);
    kel_entity_rings rings(*f.list);
    EXPECT_TRUE(rings.is_hole(*inner));
    EXPECT_FALSE(rings.is_hole(*unlinked_inner)) << "an entity of its own";
    // A ring that is not in the list has no entity here.
    kel_owned<kel_vpoly> stray(ring_square(2, 2, 3, "X"));
    EXPECT_FALSE(rings.is_hole(*stray));
    EXPECT_TRUE(rings.inner_rings(*stray).empty());
}

// A ring with a hole asks the painter to clip and fill the area of both
// rings and draws its own outline apart; the hole draws its outline only;
// a ring drawn alone fills itself as before.
TEST(EntityRings, PaintersFillTheAreaAndOutlineEachRingApart) {
    ASSERT_TRUE(kel_color_black && kel_color_red);
    kel_view_model view;
    view.set_extent_and_device_area(kel_bounds({0, 0, 0}, {100, 100, 0}), kel_bounds({0, 0, 0}, {100, 100, 0}));
    auto list = kel_make<kel_vect_list>();
    kel_vpoly* land = ring_square(0, 0, 100, "A");
    kel_vpoly* lake = ring_square(20, 20, 60, "A", true);
    for (kel_vpoly* p : {land, lake}) {
        p->set_fill_color(kel_color_red);
        p->set_stroke_color(kel_color_black);
        p->set_thickness(0.0);
        list->append(p);
    }
    kel_vlayer* layer = view.add_layer(list.get(), false, true, false, true);
    ASSERT_TRUE(layer && layer->objects);
    list->remove_all();

    struct area_painter : recording_painter {
        using recording_painter::recording_painter;
        bool begin_clip_area(std::span<const std::span<const kel_vector>> rings) override {
            calls.push_back("clip area " + std::to_string(rings.size()));
            return true;
        }
        void fill_area(std::span<const std::span<const kel_vector>> rings, const kel_color&) override {
            calls.push_back("fill area " + std::to_string(rings.size()));
        }
    };
    area_painter painter(view);
    kel_entity_rings rings(*layer->objects);
    painter.set_entity_rings(&rings);
    land->paint(painter);
    lake->paint(painter);
    ASSERT_GE(painter.calls.size(), 6u);
    EXPECT_EQ(painter.calls[0], "object");
    EXPECT_EQ(painter.calls[1], "fill area 2");
    EXPECT_EQ(painter.calls[2].substr(0, 30), "shape closed 5 fill none strok");
    EXPECT_EQ(painter.calls[4], "object");
    EXPECT_EQ(painter.calls[5].substr(0, 30), "shape closed 5 fill none strok");

    // Alone (no rings known to the painter), each ring fills itself.
    area_painter alone(view);
    lake->paint(alone);
    ASSERT_GE(alone.calls.size(), 2u);
    EXPECT_EQ(alone.calls[1].substr(0, 27), "shape closed 5 fill 255,0,0");
}

}  // namespace
