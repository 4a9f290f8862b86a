// Helpers of the symbol clouds' tests: numeric parents over one map of
// polygons the test draws (each a list of vertices with its identifier;
// equal identifiers make one entity of several parts), a cloud module under
// them, and the symbols of the drawing counted per polygon.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/containers/list_view.h"
#include "base/io/files.h"
#include "base/io/path.h"
#include "geometry/algorithms/scatter_hull.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vgroup.h"
#include "geometry/objects/vpoint.h"
#include "geometry/objects/vpoly.h"
#include "modules/labels/cloud/mod_cloud.h"
#include "tests/engine/owned_group.h"
#include "tests/geometry/test_objects.h"
#include "tests/modules/operations/test_parents.h"
#include "tests/support/fixtures.h"
#include "tests/support/scratch_folder.h"

namespace cloud_test {

// One object of the map: a closed polygon of those vertices (a point when
// it has one vertex).
struct shape {
    std::string id;
    std::vector<kel_vector> points;
    std::string name;
};

// A rectangle x0..x1, y0..y1 as a closed polygon.
inline shape box(std::string id, double x0, double y0, double x1, double y1) {
    return {std::move(id), {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}, {x0, y0, 0}}, {}};
}

// Numeric data on a map of its own or on the very map of another parent.
class cloud_parent : public tq_mod_gen {
public:
    cloud_parent(dg_mod_group* group, cloud_parent* map_from) : tq_mod_gen(group), map_from_(map_from) {
        set_codes(dg_family::data, dg_module_type::none);
        map_owned = map_from == nullptr;
        values_owned = unavailable_owned = true;
    }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(dg_data_type::numeric);
    }
    bool compute() override {
        clear_results();
        if (map_from_) {
            output_map = map_from_->get_output_map();
            output_entities = map_from_->get_output_entities();
            if (!output_map) return false;
        } else {
            output_map = kel_create<kel_vect_list>();
            for (const shape& s : shapes) {
                kel_vect_object* object = nullptr;
                if (s.points.size() == 1) {
                    auto* point = kel_create<kel_vpoint>();
                    point->move_to(s.points[0]);
                    object = point;
                } else {
                    auto* poly = kel_create<kel_vpoly>();
                    EXPECT_TRUE(poly->add_points(s.points.data(), static_cast<std::uint32_t>(s.points.size())));
                    object = poly;
                }
                if (!s.id.empty()) {
                    const kel_string id(s.id.c_str());
                    object->set_id(&id);
                }
                if (!s.name.empty()) {
                    const kel_string name(s.name.c_str());
                    object->set_name(&name);
                }
                output_map->append_object(object);
            }
            build_entities_from_map();
        }
        const std::uint32_t n = value_count_override ? value_count_override : output_map->count();
        value_count = n;
        output_values = new_array<double>(n);
        for (std::uint32_t i = 0; i < n && i < values.size(); ++i) output_values[i] = values[i];
        unavailable_count = output_map->count();
        output_unavailable = new_array<std::uint8_t>(unavailable_count);
        for (std::uint32_t i = 0; i < unavailable_count && i < flags.size(); ++i) output_unavailable[i] = flags[i];
        return true;
    }

    std::vector<shape> shapes;
    std::vector<double> values;
    std::vector<std::uint8_t> flags;
    std::uint32_t value_count_override = 0;

private:
    cloud_parent* map_from_;
};

// A cloud module under parents made in the same group; the first parent
// makes the map, the others take it. The scatter is seeded at each run.
struct cloud_setup {
    owned_group g;
    std::vector<cloud_parent*> parents;
    tq_mod_cloud* cloud = nullptr;

    cloud_setup() { cloud = make_in<tq_mod_cloud>(g.get()); }
    cloud_parent* add(std::vector<double> values, std::vector<std::uint8_t> flags = {},
                      cloud_parent* map_from = nullptr) {
        auto* p = make_in<cloud_parent>(g.get(), map_from ? map_from : parents.empty() ? nullptr : parents[0]);
        EXPECT_TRUE(p && cloud && p->link_child(cloud));
        p->values = std::move(values);
        p->flags = std::move(flags);
        parents.push_back(p);
        return p;
    }
    bool run(std::uint32_t seed = 7) {
        for (cloud_parent* p : parents) p->clear_results();
        scatter_set_seed(seed);
        cloud->run();
        scatter_set_seed(0);
        return cloud->is_done();
    }
};

// The drawn symbols' centres by the identifier they carry.
inline std::map<std::string, std::vector<kel_vector>> centres_by_id(const tq_mod_prj& m) {
    std::map<std::string, std::vector<kel_vector>> out;
    for (kel_vect_object* o : *m.map_drawing()) {
        const std::string id = o->get_id() ? utf8(o->get_id()->text) : "";
        const kel_bounds& b = o->bounds;
        out[id].push_back({(b.min.x + b.max.x) / 2, (b.min.y + b.max.y) / 2, 0});
    }
    return out;
}

// The user folder pointed at a fresh folder with a "symbols" library for
// the life of the object.
class library_folder {
public:
    library_folder() : previous_(kel_get_user_folder()) {
        std::filesystem::create_directories(folder_.path() + "/symbols");
        kel_path user;
        EXPECT_TRUE(user.set_native_text(folder_.path().c_str()));
        kel_set_user_folder(&user);
    }
    ~library_folder() { kel_set_user_folder(previous_.get()); }
    // Copies the committed pictures of the symbol tests into it.
    void fill() const {
        for (const char* name : {"a.png", "B.JPG", "c.gif"})
            std::filesystem::copy_file(ostrel_test::fixture_file(std::string("modules/symbols/library/") + name),
                                       folder_.path() + "/symbols/" + name);
    }
    std::string symbols() const { return folder_.path() + "/symbols"; }
    std::string root() const { return folder_.path(); }

private:
    scratch_folder folder_;
    kel_owned<kel_path> previous_;
};

}  // namespace cloud_test
