// The inputs of the potential grid that the potential and site-location
// benchmarks share: the first 3,000 polygons of the shared synthetic
// tessellation (cells35k, in file order), valued 1 + (i - 1) mod 100, and
// two networks of 1,000 polylines of 4 vertices each, drawn in the
// polygons' box by the Park-Miller generator (seeds 12345 and 54321, the
// walk bench/potential_anchor.sh draws too).
//
// Failures: without the shared data the inputs hold an error and nothing
// else (the benchmarks then skip); a map that cannot be read or a line
// that cannot be made ends the run (bench_require).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_modules.h"
#include "bench/bench_support.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "mapfiles/import/map_import.h"
#include "modules/spatial/potential/potential_grid.h"

inline constexpr std::uint32_t bench_potential_polygons = 3000;

// A map owned with its objects.
using bench_owned_map = kel_owned_vect_list;

// The Park-Miller generator, as the anchors draw it: the next value in
// (0, 1).
struct bench_park_miller {
    double state;
    double next() {
        state = std::fmod(16807.0 * state, 2147483647.0);
        return state / 2147483647.0;
    }
};

// 1,000 polylines of 4 vertices in the box: a start inside its central 90 %,
// then three steps of up to 2.5 % of its sides each way, kept inside.
inline bench_owned_map bench_potential_network(const kel_bounds& box, double seed) {
    bench_owned_map map(kel_create<kel_vect_list>());
    bench_park_miller u{seed};
    const double w = box.width(), h = box.height();
    for (int i = 0; i < 1000; ++i) {
        double x = box.min.x + w * (0.05 + 0.9 * u.next());
        double y = box.min.y + h * (0.05 + 0.9 * u.next());
        std::vector<double> xy{x, y};
        for (int k = 0; k < 3; ++k) {
            x = std::min(std::max(x + (u.next() - 0.5) * w * 0.05, box.min.x), box.max.x);
            y = std::min(std::max(y + (u.next() - 0.5) * h * 0.05, box.min.y), box.max.y);
            xy.push_back(x);
            xy.push_back(y);
        }
        auto* line = kel_create<kel_vpoly>();
        bench_require(line && line->add_points_xy(xy.data(), 4) && map->append_or_discard(line), "network line");
    }
    map->update_bounds();
    return map;
}

struct bench_potential_inputs {
    bench_owned_map polygons, attractive, repulsive;
    std::vector<double> values;                   // per polygon, in map order
    std::vector<std::uint8_t> flags;              // every value available
    std::vector<const kel_vect_object*> objects;  // the polygons', then the networks'
    std::string error;

    bench_potential_inputs() {
        const std::string shapefile = bench_shared_data() + "/cells35k/cells35k.shp";
        if (!std::filesystem::exists(shapefile)) {
            error = "no cells35k in the shared data (set OSTREL_SHARED_DATA)";
            return;
        }
        (void)bench_modules();  // the libraries started
        kel_owned<kel_path> path = bench_native_path(shapefile);
        kel_map_import import;
        kel_error sink;
        polygons.reset(
            import.read_map_file({.path = path.get(), .id_column = 1, .name_column = 1}, &sink).list.release());
        bench_require(polygons != nullptr, "cells35k");
        // The first polygons only.
        while (polygons->count() > bench_potential_polygons) {
            kel_list_node* last = polygons->last_node();
            kel_object::discard(kel_vect_list::get_node_data(last));
            polygons->remove_node(last);
        }
        polygons->update_bounds();
        for (std::uint32_t i = 0; i < polygons->count(); ++i) values.push_back(1.0 + i % 100);
        flags.assign(values.size(), 0);
        attractive = bench_potential_network(polygons->bounds, 12345);
        repulsive = bench_potential_network(polygons->bounds, 54321);
        for (const kel_vect_list* map : {polygons.get(), attractive.get(), repulsive.get()})
            for (const kel_vect_object* o : *map) objects.push_back(o);
    }

    // The union of the three maps' boxes, which the grid covers.
    kel_bounds bounds() const {
        kel_bounds b = polygons->bounds;
        b.extend_to_bounds(attractive->bounds);
        b.extend_to_bounds(repulsive->bounds);
        return b;
    }
};

// Read once per process.
inline const bench_potential_inputs& bench_shared_potential_inputs() {
    static const bench_potential_inputs inputs;
    return inputs;
}
