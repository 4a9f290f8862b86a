// Helpers of the outlines module's tests: a base-map stand-in whose map the
// test decides, an outlines module under one or more of them, and an
// object that notes the module's progress when it is copied.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vect_list.h"
#include "modules/area/dress/mod_dress.h"
#include "tests/geometry/test_objects.h"
#include "tests/modules/operations/test_parents.h"

// A map module: `count` unit boxes of the kind `shape` side by side, with
// identifiers prefix + 1, prefix + 2 ..., unless `build` makes the map's
// objects itself. With `fail` its compute fails (no map).
class object_map : public tq_mod_gen {
public:
    explicit object_map(dg_mod_group* group) : tq_mod_gen(group) {
        set_codes(dg_family::map, dg_module_type::none);
        map_owned = true;
    }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(dg_data_type::map);
    }
    bool compute() override {
        clear_results();
        if (on_compute) on_compute();
        if (fail) return false;
        output_map = kel_create<kel_vect_list>();
        if (!output_map) return false;
        if (build) {
            build(*output_map);
        } else {
            for (int i = 0; i < count; ++i) {
                test_box* box = make_object ? make_object() : kel_create<test_box>();
                box->bounds.set_2d(i, 0, i + 1.0, 1.0);
                box->shape = shape;
                const kel_string id((prefix + std::to_string(i + 1)).c_str());
                box->set_id(&id);
                output_map->append_object(box);
            }
        }
        if (output_map->count() > 0) build_entities_from_map();
        return true;
    }

    int count = 0;
    test_box::kind shape = test_box::kind::closed_poly;
    std::string prefix = "m";
    bool fail = false;
    std::function<void(kel_vect_list&)> build;
    std::function<test_box*()> make_object;
    std::function<void()> on_compute;
};

// A box that, when copied, notes how far the watched module says it is
// and calls `on_copy`.
class progress_probe : public test_box {
public:
    progress_probe* clone() const override {
        progress_probe* copy = kel_create<progress_probe>();
        if (!copy) return nullptr;
        copy->assign(this);
        copy->shape = shape;
        if (watched) seen->push_back(watched->get_progress());
        if (on_copy) on_copy();
        return copy;
    }
    const kel_work* watched = nullptr;
    std::vector<double>* seen = nullptr;
    std::function<void()> on_copy;
};

// An outlines module under `maps` map modules, all in one group.
struct dress_setup {
    owned_group g;
    std::vector<object_map*> maps;
    tq_mod_dress* dress = nullptr;

    explicit dress_setup(int map_count = 1) {
        for (int i = 0; i < map_count; ++i) maps.push_back(make_in<object_map>(g.get()));
        dress = make_in<tq_mod_dress>(g.get());
        EXPECT_NE(dress, nullptr);
        for (object_map* m : maps) EXPECT_TRUE(m && m->can_feed(dress) && m->link_child(dress));
    }
    // Runs the module afresh (its parents too); true when it succeeded.
    bool run() {
        for (object_map* m : maps) m->clear_results();
        dress->run();
        return dress->is_done();
    }
};

inline std::vector<std::string> ids_of(const kel_vect_list& list) {
    std::vector<std::string> out;
    for (const kel_vect_object* o : list) out.push_back(o && o->get_id() ? utf8(o->get_id()->text) : "<none>");
    return out;
}
