// Helpers of the map view tests: square polygons with identifiers, a
// headless view that records what it repaints, a listener that records
// what the selection dispatcher tells it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/containers/hash_table.h"
#include "base/graphics/color.h"
#include "base/table_model/selection.h"
#include "base/text/string.h"
#include "catalogue/local.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/varc.h"
#include "geometry/objects/varrow.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vimage.h"
#include "geometry/objects/vpoint.h"
#include "geometry/objects/vpoly.h"
#include "geometry/objects/vrect.h"
#include "geometry/objects/vtext.h"
#include "view/map_view/map_view.h"

namespace view_test {

// The catalogue of one language made current for a scope.
class language {
public:
    explicit language(const char* code) : local_(kel_local::table_for_language(code)) {
        previous_ = kel_local::current.exchange(&local_);
    }
    ~language() { kel_local::current.store(previous_); }

private:
    kel_local local_;
    kel_local* previous_ = nullptr;
};

// A closed square polygon (x, y)-(x + side, y + side) with an identifier
// when one is given.
inline kel_vpoly* square(double x, double y, double side, const char* id = nullptr) {
    kel_vpoly* p = kel_create<kel_vpoly>();
    const double pts[] = {x, y, x + side, y, x + side, y + side, x, y + side, x, y};
    EXPECT_TRUE(p->add_points_xy(pts, 5));
    p->set_fill_color(kel_color_pool_get_rgb(200, 200, 200));
    if (id) {
        kel_string text(id);
        p->set_id(&text);
    }
    return p;
}

// The objects in a new list that the caller drops without destroying them.
inline kel_owned<kel_vect_list> list_of(const std::vector<kel_vect_object*>& objects) {
    auto list = kel_make<kel_vect_list>();
    for (kel_vect_object* o : objects) EXPECT_TRUE(list->append(o));
    return list;
}

// A layer holding the objects, which the view then owns.
inline kel_vlayer* add_layer(kel_view_model& view, const std::vector<kel_vect_object*>& objects, bool selectable = true,
                             bool visible = true, bool locked = false) {
    auto list = list_of(objects);
    kel_vlayer* layer = view.add_layer(list.get(), locked, selectable, false, visible);
    list->remove_all();
    return layer;
}

inline std::string id_of(const kel_vect_object* o) {
    const kel_gid* id = o ? o->get_id() : nullptr;
    if (!id || !id->text) return "";
    kel_string copy;
    (void)copy.assign(id->text);
    return copy.get_utf8();
}

inline kel_vect_object* find_by_id(const kel_map_view& view, const std::string& id) {
    const kel_list& layers = view.get_layers();
    for (kel_list_node* n = layers.first_node(); n; n = layers.next_node(n))
        for (kel_vect_object* o : *kel_view_model::layer_of(n)->objects)
            if (id_of(o) == id) return o;
    return nullptr;
}

inline std::string utf8(const kel_string* s) {
    if (!s) return "";
    kel_string copy;
    (void)copy.assign(s);
    return copy.get_utf8();
}

// An object by geometry and attributes, numbers rounded far below a pixel
// (undone changes may differ in the last bits): its kind, box, points, the
// kind's own values, colours, hatch, thickness, font, identifier and name.
inline std::string signature(const kel_vect_object* o) {
    std::ostringstream out;
    auto num = [&out](double v) { out << std::round(v * 1e6) / 1e6 << ' '; };
    auto colour = [&out](const char* what, const kel_color* c) {
        if (c) out << what << int(c->red) << ',' << int(c->green) << ',' << int(c->blue) << ' ';
    };
    out << (o->is_text()    ? "text "
            : o->is_image() ? "image "
            : o->is_arrow() ? "arrow "
            : o->is_arc()   ? "arc "
            : o->is_rect()  ? "rect "
            : o->is_point() ? "point "
            : o->is_poly()  ? "poly "
                            : "object ");
    for (double v : {o->bounds.min.x, o->bounds.min.y, o->bounds.max.x, o->bounds.max.y}) num(v);
    if (const auto* p = dynamic_cast<const kel_vpoly*>(o)) {
        out << "pts ";
        for (std::uint32_t i = 0; i < p->count(); ++i) {
            num(p->get_point(i).x);
            num(p->get_point(i).y);
        }
    }
    if (const auto* a = dynamic_cast<const kel_varrow*>(o)) {
        out << "bend ";
        num(a->bend);
    }
    if (const auto* c = dynamic_cast<const kel_varc*>(o)) {
        out << "radii ";
        num(c->x_radius);
        num(c->y_radius);
    }
    if (const auto* t = dynamic_cast<const kel_vtext*>(o)) {
        out << "'" << utf8(t->get_text()) << "' size ";
        num(t->get_size());
        num(t->get_angle());
    }
    if (const auto* i = dynamic_cast<const kel_vimage*>(o))
        out << "pic " << i->picture_width() << 'x' << i->picture_height() << ' ';
    if (const kel_gstroke_color* c = o->get_stroke_color()) colour("stroke ", c->color);
    if (const kel_gfill_color* c = o->get_fill_color()) colour("fill ", c->color);
    if (const kel_ghatch* h = o->get_hatch()) {
        out << "hatch ";
        num(h->angle1);
        num(h->angle2);
    }
    if (const kel_gthickness* t = o->get_thickness()) {
        out << "thick ";
        num(t->width);
    }
    if (const kel_gfont* f = o->get_font()) out << "font " << utf8(f->text) << ' ';
    if (const kel_gid* i = o->get_id()) out << "id " << utf8(i->text) << ' ';
    if (const kel_gname* n = o->get_name()) out << "name " << utf8(n->text) << ' ';
    return out.str();
}

// Every layer's objects by signature, in drawing order, with their
// selected flags: what "the same map" means to the undo tests.
inline std::vector<std::string> map_of(const kel_map_view& view) {
    std::vector<std::string> out;
    const kel_list& layers = view.get_layers();
    for (kel_list_node* n = layers.first_node(); n; n = layers.next_node(n)) {
        const kel_vlayer* layer = kel_view_model::layer_of(n);
        out.push_back("layer " + std::to_string(layer->number));
        for (kel_vect_object* o : *layer->objects) out.push_back(signature(o) + (view.is_selected(o) ? "*" : ""));
    }
    return out;
}

inline std::set<std::string> ids_of(const kel_hash_table* ids) {
    std::set<std::string> out;
    if (!ids) return out;
    for (kel_hash_entry* e = ids->first_entry(); e; e = ids->next_entry(e)) {
        kel_string copy;
        (void)copy.assign(static_cast<const kel_string*>(e->value));
        out.insert(copy.get_utf8());
    }
    return out;
}

// A headless view that keeps the device boxes it was asked to repaint.
class test_view : public kel_map_view {
public:
    test_view() {
        // 100 x 100 world units in a 100 x 100 device area, y flipped.
        set_extent_and_device_area(kel_bounds({0, 0, 0}, {100, 100, 0}), kel_bounds({0, 0, 0}, {100, 100, 0}));
        zoom_to_rect(kel_bounds({0, 0, 0}, {100, 100, 0}));
    }
    std::vector<kel_bounds> repainted;
    int whole_repaints = 0;

protected:
    void refresh_device_rect(const kel_bounds& box) override { repainted.push_back(box); }
    void refresh_all() override { ++whole_repaints; }
};

// What a listener hears, one line per call: "added a,b", "removed a",
// "replaced a", "all", "none"; with the thread it heard it on.
class recording_listener : public kel_vect_sellistener {
public:
    void on_selection_replaced(const kel_hash_table* ids) override { note("replaced", ids); }
    void on_selection_added(const kel_hash_table* ids) override { note("added", ids); }
    void on_selection_removed(const kel_hash_table* ids) override { note("removed", ids); }
    void on_all_selected() override { note("all", nullptr); }
    void on_all_unselected() override { note("none", nullptr); }

    std::vector<std::string> heard;
    std::vector<std::thread::id> threads;

private:
    void note(const char* what, const kel_hash_table* ids) {
        std::string line = what;
        const std::set<std::string> names = ids_of(ids);
        for (auto it = names.begin(); it != names.end(); ++it) line += (it == names.begin() ? " " : ",") + *it;
        heard.push_back(line);
        threads.push_back(std::this_thread::get_id());
    }
};

// A view registered with a dispatcher beside a recording listener.
struct shared_selection {
    kel_vect_seldispatcher dispatcher;
    recording_listener other;

    explicit shared_selection(kel_map_view& view) {
        EXPECT_TRUE(dispatcher.add_listener(&view));
        view.set_dispatcher(&dispatcher);
        EXPECT_TRUE(dispatcher.add_listener(&other));
        other.set_dispatcher(&dispatcher);
    }
};

inline std::vector<std::string> selected_ids(const kel_map_view& view) {
    std::vector<std::string> out;
    const kel_list& layers = view.get_layers();
    for (kel_list_node* n = layers.first_node(); n; n = layers.next_node(n))
        for (kel_vect_object* o : *kel_view_model::layer_of(n)->objects)
            if (view.is_selected(o)) out.push_back(id_of(o));
    return out;
}

}  // namespace view_test
