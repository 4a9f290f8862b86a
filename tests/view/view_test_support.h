// Helpers of the map view tests: square polygons with identifiers, a
// headless view that records what it repaints, a listener that records
// what the selection dispatcher tells it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "base/containers/hash_table.h"
#include "base/graphics/color.h"
#include "base/table_model/selection.h"
#include "base/text/string.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "view/map_view/map_view.h"

namespace view_test {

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
inline kel_vlayer* add_layer(kel_view_model& view, const std::vector<kel_vect_object*>& objects,
                             bool selectable = true, bool visible = true, bool locked = false) {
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
