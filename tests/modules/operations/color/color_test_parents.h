// A parent module for the tests of the colouring module: a vector map
// (type 7) of closed polygons with the identifiers given (equal
// identifiers make one entity of several parts), optionally read from the
// rings of a polygon shapefile (each record an entity named by its record
// number, every ring a part).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/text/string.h"
#include "engine/module/app_module.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "tests/geometry/objects/shp_rings.h"

namespace color_parents {

// One closed outline of the test map: the identifier of its entity and its
// points (x0, y0, x1, y1 ..., closed by the source).
struct outline {
    std::string id;
    std::vector<double> xy;
    bool open = false;  // a polyline, left open
};

// A vector map (type 7) of closed polygons, one per outline, and the
// entity list grouping them by identifier.
class polygon_source : public tq_mod_gen {
public:
    explicit polygon_source(dg_mod_group* group) : tq_mod_gen(group) {
        set_codes(dg_family::map, dg_module_type::none);
        map_owned = true;
    }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(dg_data_type::map);
    }
    bool compute() override {
        clear_results();
        if (!give_map) return true;
        output_map = kel_create<kel_vect_list>();
        if (!output_map) return false;
        for (const outline& o : outlines) {
            kel_vpoly* p = kel_create<kel_vpoly>();
            if (!p || !p->add_points_xy(o.xy.data(), static_cast<std::uint32_t>(o.xy.size() / 2))) return false;
            if (!o.open) p->close();
            if (!o.id.empty()) {
                kel_string id(o.id.c_str());
                p->set_id(&id);
            }
            output_map->append_object(p);
        }
        if (!empty_entities) build_entities_from_map();
        if (empty_entities) output_entities = kel_create<kel_list>(false);
        return true;
    }
    std::vector<outline> outlines;
    bool empty_entities = false;
    bool give_map = true;
};

inline outline square(const std::string& id, double x, double y) {
    return {id, {x, y, x + 1, y, x + 1, y + 1, x, y + 1}};
}

// The outlines of a polygon shapefile: record f is entity "f".
inline std::vector<outline> shapefile_outlines(const std::string& path) {
    std::vector<outline> out;
    const auto records = shp_test::read_polygon_records(path);
    for (std::size_t f = 0; f < records.size(); ++f)
        for (const shp_test::ring& r : records[f]) {
            outline o{std::to_string(f), {}};
            for (std::size_t i = 0; i < r.x.size(); ++i) o.xy.insert(o.xy.end(), {r.x[i], r.y[i]});
            out.push_back(std::move(o));
        }
    return out;
}

}  // namespace color_parents
