// The index under the hit test and the zone selection: the object a click
// or a zone chooses is the one a walk of every object chooses, on North
// Carolina's counties, the world's countries at 1:50m and 35,000 generated
// cells, each under a layer of overlapping objects (holes, rings of one
// entity, rectangles, arcs, points, lines) and a hidden layer above all;
// and again after the layers change (objects added, moved, removed, layers
// reordered, shown and hidden, a new scale).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "geometry/objects/entity_rings.h"
#include "geometry/viewmodel/layer_index.h"
#include "tests/geometry/objects/shp_rings.h"
#include "tests/support/fixtures.h"
#include "tests/view/view_test_support.h"
#include "view/map_view_undo/undo_list.h"

namespace hit_index_test {

using view_test::add_layer;
using view_test::test_view;

// ---------------------------------------------------------------- the walk
// The walks the view made before it had an index: every object of every
// layer, from the top; kept here as the answer the index must give.

bool walk_click_hits(kel_vect_object& o, const kel_vector& world, double tolerance, kel_entity_rings& rings) {
    if (!o.intersects_box(kel_bounds(world, world), tolerance)) return false;
    const auto* ring = o.is_poly() && o.is_closed() ? dynamic_cast<const kel_vpoly*>(&o) : nullptr;
    if (!ring) return true;
    if (rings.is_hole(*ring)) return false;
    return rings.inner_rings(*ring).empty() || rings.area_contains(*ring, world, tolerance);
}

// The object hit_test_object chose: null for none. Made for the layers as
// they stand; each layer's rings are grouped once, and each object's box is
// looked at first from a copy (the box test click_hits starts with), so
// that the walk of 37,000 objects stays quick under the sanitizers.
class walk_hit {
public:
    explicit walk_hit(const kel_map_view& view) : view_(view) {
        const kel_list& layers = view.get_layers();
        for (kel_list_node* n = layers.last_node(); n; n = layers.previous_node(n)) {
            const kel_vlayer* layer = kel_view_model::layer_of(n);
            if (!layer || !layer->objects) continue;
            if (const kel_gstate* state = layer->get_state(); state && !state->visible) continue;
            seen& s = layers_.emplace_back();
            s.rings = std::make_unique<kel_entity_rings>(*layer->objects);
            for (kel_vect_object* o : *layer->objects) {
                s.objects.push_back(o);
                s.boxes.push_back(o ? o->bounds : kel_bounds());
            }
        }
    }

    kel_vect_object* operator()(std::int32_t x, std::int32_t y) const {
        kel_vector world;
        view_.device_to_world_point(kel_vector(x, y, 0), world);
        const double tolerance = view_.hit_tolerance / 2;
        kel_bounds grown(world, world);
        grown.inflate_3d(tolerance);
        for (const seen& s : layers_)
            for (std::size_t k = s.objects.size(); k-- > 0;) {
                kel_vect_object* o = s.objects[k];
                if (!o || !grown.intersects(s.boxes[k])) continue;
                if (walk_click_hits(*o, world, tolerance, *s.rings)) return o;
            }
        return nullptr;
    }

private:
    struct seen {
        std::vector<kel_vect_object*> objects;
        std::vector<kel_bounds> boxes;
        std::unique_ptr<kel_entity_rings> rings;
    };
    const kel_map_view& view_;
    std::vector<seen> layers_;  // the visible ones, from the top
};

// The display keys select_in_area selects and unselects, in its order.
struct zone_change {
    std::vector<std::int32_t> select, unselect;
};

zone_change walk_zone(const kel_map_view& view, const kel_vpoly& area, bool add) {
    const double tolerance = view.hit_tolerance / 2;
    zone_change out;
    const kel_list& layers = view.get_layers();
    for (kel_list_node* n = layers.first_node(); n; n = layers.next_node(n)) {
        const kel_vlayer* layer = kel_view_model::layer_of(n);
        const kel_gstate* state = layer ? layer->get_state() : nullptr;
        if (!layer || (state && !(state->visible && state->selectable)) || !layer->objects) continue;
        for (kel_vect_object* o : *layer->objects) {
            const kel_gdisplay* d = o ? o->get_display() : nullptr;
            if (!d) continue;
            bool inside;
            if (const auto* poly = o->is_poly() ? dynamic_cast<const kel_vpoly*>(o) : nullptr)
                inside = area.contains_polygon(*poly, true, true, tolerance);
            else if (o->is_point())
                inside = area.contains_vpoint(*o, tolerance);
            else
                inside = area.contains_box_of(*o, tolerance);
            if (inside && !d->selected)
                out.select.push_back(d->order);
            else if (!inside && d->selected && !add)
                out.unselect.push_back(d->order);
        }
    }
    return out;
}

// ---------------------------------------------------------------- maps

kel_vpoly* ring_of(const std::vector<double>& x, const std::vector<double>& y, const std::string& id) {
    kel_vpoly* p = kel_create<kel_vpoly>();
    for (std::size_t k = 0; k < x.size(); ++k) {
        const kel_vector v(x[k], y[k], 0);
        EXPECT_TRUE(p->add_points(&v, 1));
    }
    p->set_fill_color(kel_color_pool_get_rgb(200, 200, 200));
    kel_string text(id.c_str());
    p->set_id(&text);
    return p;
}

// Every ring of the shapefile, one object each, the rings of a record
// sharing its identifier (so that a record's holes are holes).
std::vector<kel_vect_object*> shapefile_rings(const std::string& path) {
    std::vector<kel_vect_object*> out;
    const auto records = shp_test::read_polygon_records(path);
    EXPECT_FALSE(records.empty()) << path;
    for (std::size_t r = 0; r < records.size(); ++r)
        for (const shp_test::ring& ring : records[r]) out.push_back(ring_of(ring.x, ring.y, "r" + std::to_string(r)));
    return out;
}

// Cells of a grid over the box whose inner corners are moved at random,
// neighbours sharing their corners (a tessellation, as the cell maps).
std::vector<kel_vect_object*> cells(std::uint32_t columns, std::uint32_t rows, const kel_bounds& box,
                                    std::mt19937& random) {
    const double w = box.width() / columns, h = box.height() / rows;
    std::uniform_real_distribution<double> jitter(-0.35, 0.35);
    std::vector<kel_vector> corner((columns + 1) * (rows + 1));
    for (std::uint32_t j = 0; j <= rows; ++j)
        for (std::uint32_t i = 0; i <= columns; ++i) {
            const bool inner = i > 0 && j > 0 && i < columns && j < rows;
            corner[j * (columns + 1) + i] = kel_vector(box.min.x + (i + (inner ? jitter(random) : 0)) * w,
                                                       box.min.y + (j + (inner ? jitter(random) : 0)) * h, 0);
        }
    std::vector<kel_vect_object*> out;
    out.reserve(columns * rows);
    for (std::uint32_t j = 0; j < rows; ++j)
        for (std::uint32_t i = 0; i < columns; ++i) {
            const kel_vector& a = corner[j * (columns + 1) + i];
            const kel_vector& b = corner[j * (columns + 1) + i + 1];
            const kel_vector& c = corner[(j + 1) * (columns + 1) + i + 1];
            const kel_vector& d = corner[(j + 1) * (columns + 1) + i];
            out.push_back(
                ring_of({a.x, b.x, c.x, d.x, a.x}, {a.y, b.y, c.y, d.y, a.y}, "c" + std::to_string(out.size())));
        }
    return out;
}

// Objects of every kind scattered over the box, overlapping one another
// and the map: squares with a hole and an island in it (three rings of one
// entity), rectangles, ellipses, open lines and points.
std::vector<kel_vect_object*> overlay(const kel_bounds& box, std::size_t count, std::mt19937& random) {
    std::uniform_real_distribution<double> ux(box.min.x, box.max.x), uy(box.min.y, box.max.y);
    const double scale = std::max(box.width(), box.height());
    std::uniform_real_distribution<double> size(scale / 500, scale / 40);
    std::vector<kel_vect_object*> out;
    for (std::size_t k = 0; k < count; ++k) {
        const double x = ux(random), y = uy(random), s = size(random);
        const std::string id = "o" + std::to_string(k);
        auto square_ring = [&](double inset) {
            return ring_of({x + inset, x + s - inset, x + s - inset, x + inset, x + inset},
                           {y + inset, y + inset, y + s - inset, y + s - inset, y + inset}, id);
        };
        switch (k % 5) {
            case 0:
                out.push_back(square_ring(0));
                out.push_back(square_ring(s / 4));  // the hole
                out.push_back(square_ring(s / 3));  // an island in it
                break;
            case 1: {
                kel_vrect* r = kel_create<kel_vrect>();
                r->set_box(kel_bounds({x, y, 0}, {x + s, y + s / 2, 0}));
                out.push_back(r);
                break;
            }
            case 2: {
                kel_varc* a = kel_create<kel_varc>();
                a->fit_into_box(kel_bounds({x, y, 0}, {x + s, y + s, 0}));
                out.push_back(a);
                break;
            }
            case 3: {
                kel_vpoly* line = kel_create<kel_vpoly>();
                const double pts[] = {x, y, x + s, y + s / 3, x + s / 2, y + s};
                EXPECT_TRUE(line->add_points_xy(pts, 3));
                out.push_back(line);
                break;
            }
            default: {
                kel_vpoint* p = kel_create<kel_vpoint>();
                p->move_to({x, y, 0});
                out.push_back(p);
                break;
            }
        }
    }
    return out;
}

// A view of 1000 x 800 pixels showing the map, the overlay on it and, above
// both, a hidden layer of large squares that would cover them.
struct layered_view {
    test_view view;
    kel_bounds box;
    kel_vlayer* base = nullptr;
    kel_vlayer* above = nullptr;
    kel_vlayer* hidden = nullptr;

    layered_view(std::vector<kel_vect_object*> map, std::size_t overlay_count, std::mt19937& random) {
        box = map.front()->bounds;
        for (const kel_vect_object* o : map) box.extend_to_bounds(o->bounds);
        view.set_extent_and_device_area(box, kel_bounds({0, 0, 0}, {1000, 800, 0}));
        base = add_layer(view, map);
        above = add_layer(view, overlay(box, overlay_count, random));
        std::vector<kel_vect_object*> cover;
        for (int k = 0; k < 4; ++k)
            cover.push_back(view_test::square(box.min.x + k * box.width() / 4, box.min.y, box.width() / 3));
        hidden = add_layer(view, cover, true, false);
        view.zoom_to_fit(1000, 800);
        view.update_point_and_text_bounds();  // points a few pixels wide
    }
};

// The choice at random device positions over the view (and a little
// beyond it), then at the device points of the given world points; the
// number of positions where something was hit, by layer.
std::map<const kel_vlayer*, std::size_t> expect_same_choice(const kel_map_view& view, std::size_t positions,
                                                            std::mt19937& random,
                                                            const std::vector<kel_vector>& also = {}) {
    std::uniform_int_distribution<std::int32_t> ux(-20, 1020), uy(-20, 820);
    std::map<const kel_vlayer*, std::size_t> hits;
    const walk_hit walk(view);
    for (std::size_t k = 0; k < positions + also.size(); ++k) {
        std::int32_t x, y;
        if (k < positions) {
            x = ux(random);
            y = uy(random);
        } else {
            kel_vector d;
            view.world_to_device_point(also[k - positions], d);
            x = static_cast<std::int32_t>(std::lround(d.x));
            y = static_cast<std::int32_t>(std::lround(d.y));
        }
        kel_vlayer* layer = nullptr;
        kel_vect_object* object = nullptr;
        const bool hit = view.hit_test_object(x, y, layer, object);
        kel_vect_object* expected = walk(x, y);
        EXPECT_EQ(hit ? object : nullptr, expected) << "at " << x << ", " << y;
        if (hit && object) {
            ++hits[layer];
            EXPECT_EQ(layer, object->get_display()->layer);
        }
        if (::testing::Test::HasFailure()) return hits;
    }
    return hits;
}

struct map_case {
    const char* name;
    std::vector<kel_vect_object*> (*make)(std::mt19937&);
    std::size_t overlay_count;
};

const map_case maps[] = {
    {"nc", [](std::mt19937&) { return shapefile_rings(ostrel_test::fixture_file("shapefile/nc.shp")); }, 300},
    {"world50",
     [](std::mt19937&) { return shapefile_rings(ostrel_test::fixture_file("geometry/polygons/world50.shp")); }, 600},
    {"cells35k",
     [](std::mt19937& random) {
         return cells(200, 175, kel_bounds({0, 0, 0}, {1e6, 1e6, 0}), random);
     },
     2000},
};

TEST(HitIndex, ClickChoosesWhatTheWalkChooses) {
    for (const map_case& m : maps) {
        SCOPED_TRACE(m.name);
        std::mt19937 random(94);
        layered_view f(m.make(random), m.overlay_count, random);
        auto hits = expect_same_choice(f.view, 10000, random);
        // Many positions land on the map, and many on the overlay.
        EXPECT_GT(hits[f.base], 500u);
        EXPECT_GT(hits[f.above], 300u);
        EXPECT_EQ(hits[f.hidden], 0u);
        if (HasFailure()) return;
        // Zoomed in, the tolerance is smaller and the points' boxes too.
        f.view.set_zoom(8);
        f.view.update_point_and_text_bounds();
        expect_same_choice(f.view, 2000, random);
        if (HasFailure()) return;
    }
}

TEST(HitIndex, ChangesToTheLayersAreSeen) {
    std::mt19937 random(7);
    layered_view f(cells(40, 30, kel_bounds({0, 0, 0}, {4000, 3000, 0}), random), 200, random);
    const kel_bounds box = f.box;
    std::vector<kel_vector> moved_from;
    auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        // Random positions, and the middle of every object of every layer
        // (where an object that moved, came or went would be hit).
        std::vector<kel_vector> middles;
        for (const kel_vlayer* layer : kel_list_view<kel_vlayer>(f.view.get_layers()))
            for (const kel_vect_object* o : *layer->objects) middles.push_back(o->bounds.min.plus(o->bounds.max) / 2.0);
        for (const kel_vector& m : moved_from) middles.push_back(m);
        expect_same_choice(f.view, 600, random, middles);
    };
    check("first");
    // An object moved by an edit.
    kel_vect_object* moved = f.above->objects->first_object();
    moved_from.push_back(moved->bounds.min.plus(moved->bounds.max) / 2.0);
    moved->translate({box.width() / 3, box.height() / 4, 0});
    f.view.note_object_edit();
    check("moved");
    // New objects on top.
    auto more = view_test::list_of(overlay(box, 100, random));
    f.view.add_objects_to_layer(f.above->number, more.get());
    more->remove_all();
    check("added");
    // Objects removed.
    auto gone = view_test::list_of({f.base->objects->first_object(), moved});
    f.view.remove_objects(gone.get());
    check("removed");
    // The hidden layer shown, then put under the map.
    f.view.show_layer(f.hidden->number);
    check("shown");
    f.view.move_layer(f.hidden->number, f.base->number, false);
    check("reordered");
    f.view.hide_layer(f.above->number);
    check("hidden");
    // A new scale: the points' boxes follow it.
    f.view.show_layer(f.above->number);
    f.view.set_zoom(f.view.zoom / 4);  // out: the points' boxes grow
    f.view.update_point_and_text_bounds();
    check("zoomed");
    // A layer deleted and another made in its place.
    const std::uint16_t number = f.above->number;
    EXPECT_TRUE(f.view.delete_layer(number));
    add_layer(f.view, overlay(box, 150, random));
    check("replaced");
}

TEST(HitIndex, ZoneSelectionMatchesTheWalk) {
    for (const map_case& m : maps) {
        SCOPED_TRACE(m.name);
        std::mt19937 random(31);
        layered_view f(m.make(random), m.overlay_count, random);
        f.view.show_layer(f.hidden->number);
        f.view.hide_layer(f.hidden->number);
        std::uniform_real_distribution<double> ux(f.box.min.x, f.box.max.x), uy(f.box.min.y, f.box.max.y);
        std::uniform_real_distribution<double> share(0.01, 0.3);
        std::bernoulli_distribution add(0.4);
        for (int k = 0; k < 40; ++k) {
            const double x = ux(random), y = uy(random);
            const kel_bounds rect({x, y, 0},
                                  {x + share(random) * f.box.width(), y + share(random) * f.box.height(), 0});
            const bool adding = add(random);
            auto area = kel_make<kel_vpoly>();
            // The zone select_in_rect makes.
            const double corners[] = {rect.min.x, rect.min.y, rect.min.x, rect.max.y,
                                      rect.max.x, rect.max.y, rect.max.x, rect.min.y};
            ASSERT_TRUE(area->add_points_xy(corners, 4));
            area->close();
            const zone_change expected = walk_zone(f.view, *area, adding);
            const std::size_t records = f.view.get_undo_list().count();
            f.view.select_in_rect(rect, adding);
            // The records of the change name the objects in the walk's order.
            zone_change made;
            for (std::size_t r = records; r < f.view.get_undo_list().count(); ++r) {
                const kel_wxdom_undo* record = f.view.get_undo_list().at(r);
                (record->kind == undo_kind_select ? made.select : made.unselect) = record->keys;
            }
            EXPECT_EQ(made.select, expected.select) << "rectangle " << k;
            EXPECT_EQ(made.unselect, expected.unselect) << "rectangle " << k;
            if (HasFailure()) return;
        }
    }
}

}  // namespace hit_index_test
