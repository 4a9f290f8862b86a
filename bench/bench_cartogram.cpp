// The contiguous cartogram (modules/area/cartog/): seconds per pass of the
// module on four maps of the shared data, each with a count of its own
// dBase file: the North Carolina counties (BIR74), the world's countries at
// 1:110m (pop_est) and the first 1,000 and 3,000 cells of the synthetic
// tessellation (pop). The map is one closed polygon per ring, the
// record's rings one entity (the largest its head), as the map import
// gives them; the module deforms every head with a value.
//
// In the same run the numpy transcription of the method, the script that
// made the module's test fixtures
// (tests/fixtures/modules/area/cartog/make_cartogram.py, through
// bench/cartogram_anchor.sh), deforms the same polygons by the same values
// for as many passes. Both sides report the best of three runs over the
// passes; the ratio is numpy's time over ours. A pass is one measuring
// (areas, anchors, the linear record, densities) and one deforming; both
// sides measure once more after the last pass, the module also fits the
// result into the map's box. Without the shared data every benchmark
// skips; it is found through OSTREL_SHARED_DATA.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/containers/list_view.h"
#include "bench/bench_modules.h"
#include "data/sources/dbf_file.h"
#include "engine/module/app_module.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "modules/area/cartog/mod_cartog.h"
#include "tests/geometry/objects/shp_rings.h"

namespace {

constexpr std::uint32_t passes = 3;
constexpr int runs = 3;

struct cartogram_map {
    const char* label;
    const char* shapefile;  // under the shared data
    const char* field;
    std::uint32_t limit;  // the first records only; 0: all
};

const cartogram_map maps[] = {
    {"nc", "nc/nc.shp", "BIR74", 0},
    {"world110", "world110/world110.shp", "pop_est", 0},
    {"cells1000", "cells35k/cells35k.shp", "pop", 1000},
    {"cells3000", "cells35k/cells35k.shp", "pop", 3000},
};

// The texts of one field of a dBase file, record by record; empty when the
// file or the field cannot be read.
std::vector<std::string> dbf_field(const std::string& path, const char* field) {
    std::vector<std::string> out;
    kel_owned<kel_dbf_file> file = kel_make<kel_dbf_file>();
    if (!file || !file->open_read_file(path.c_str())) return out;
    std::uint16_t fields = 0;
    kel_list* cells = file->read_preview(UINT16_MAX, &fields);
    (void)file->close();
    if (!cells) return out;
    std::vector<std::string> texts;
    for (kel_string* text : kel_list_view<kel_string>(cells)) {
        const char* t = text->get_utf8();
        texts.emplace_back(t ? t : "");
        kel_object::discard(text);
    }
    kel_object::discard(cells);
    std::size_t column = fields;
    for (std::size_t k = 0; k < fields && k < texts.size(); ++k)
        if (texts[k] == field) column = k;
    if (column == fields) return out;
    for (std::size_t at = fields + column; at < texts.size(); at += fields) out.push_back(texts[at]);
    return out;
}

// One polygon per ring of the first records of a shapefile, the record's
// number its identifier, with the values of one field as numeric data (a
// text that is no number: unavailable).
class ring_values : public tq_mod_gen {
public:
    explicit ring_values(dg_mod_group* group) : tq_mod_gen(group) {
        set_codes(dg_family::data, dg_module_type::none);
        map_owned = values_owned = unavailable_owned = true;
    }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(dg_data_type::numeric);
    }
    bool compute() override {
        clear_results();
        output_map = kel_create<kel_vect_list>();
        if (!output_map) return false;
        std::vector<double> values;
        std::vector<std::uint8_t> flags;
        for (std::size_t r = 0; r < records.size() && r < texts.size(); ++r) {
            char* end = nullptr;
            const double v = std::strtod(texts[r].c_str(), &end);
            const bool number = !texts[r].empty() && end && *end == 0;
            const kel_string id(std::to_string(r + 1).c_str());
            for (const shp_test::ring& ring : records[r]) {
                kel_vpoly* poly = kel_create<kel_vpoly>();
                if (!poly || !poly->add_points_xy_arrays(ring.x.data(), ring.y.data(),
                                                         static_cast<std::uint32_t>(ring.x.size()))) {
                    if (poly) kel_object::discard(poly);
                    return false;
                }
                poly->set_id(&id);
                output_map->append_object(poly);
                values.push_back(number ? v : 0);
                flags.push_back(number ? 0 : 1);
            }
        }
        output_map->update_bounds();
        build_entities_from_map();
        const auto n = static_cast<std::uint32_t>(values.size());
        output_values = new_array<double>(n);
        output_unavailable = new_array<std::uint8_t>(n);
        value_count = unavailable_count = n;
        std::copy(values.begin(), values.end(), output_values);
        std::copy(flags.begin(), flags.end(), output_unavailable);
        return true;
    }
    std::vector<std::vector<shp_test::ring>> records;
    std::vector<std::string> texts;
};

struct anchor_figures {
    double seconds_per_pass = -1, polygons = 0, vertices = 0;
    std::string why;  // why it did not run
};

anchor_figures numpy_anchor(const std::string& shapefile, const cartogram_map& m) {
    anchor_figures a;
    bool ok = false;
    auto figures = bench_command_figures(
        bench_anchor_command("cartogram_anchor.sh", {shapefile, m.field, std::to_string(m.limit),
                                                     std::to_string(passes), std::to_string(runs)}),
        ok, &a.why, "seconds_per_pass");
    if (!ok) return a;
    a.seconds_per_pass = figures["seconds_per_pass"];
    a.polygons = figures["polygons"];
    a.vertices = figures["vertices"];
    return a;
}

// Passes of the module on one map against the numpy transcription.
void BM_cartogram_pass_vs_numpy(benchmark::State& state) {
    const cartogram_map& m = maps[state.range(0)];
    state.SetLabel(m.label);
    const std::string shapefile = bench_shared_data() + "/" + m.shapefile;
    if (!std::filesystem::exists(shapefile)) {
        state.SkipWithError("no such map in the shared data (set OSTREL_SHARED_DATA)");
        return;
    }
    tq_mod_builder& builder = bench_modules().builder;
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    group->set_builder(&builder);
    auto* source = new ring_values(group.get());  // the group's
    bench_require(source->valid && source->on_constructed(), "the source module");
    auto* cartog = dynamic_cast<tq_mod_cartog*>(
        builder.create_module(dg_family::representation, dg_module_type::cartogram, group.get(), nullptr));
    bench_require(cartog && source->link_child(cartog), "source -> cartogram");
    source->records = shp_test::read_polygon_records(shapefile);
    source->texts = dbf_field(shapefile.substr(0, shapefile.size() - 4) + ".dbf", m.field);
    if (m.limit > 0 && source->records.size() > m.limit) source->records.resize(m.limit);
    if (source->records.empty() || source->texts.empty()) {
        state.SkipWithError("the map or its field could not be read");
        return;
    }
    source->run();
    bench_require(source->is_done(), "the source's map");
    cartog->iter_max = passes;
    cartog->quality_stop = 1.0;
    cartog->delay_sec = 3600;

    double best = 1e30;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        cartog->run();
        best = std::min(best, bench_seconds_since(t0));
        if (!cartog->is_done() || cartog->iter_stop() != std::int32_t(passes)) {
            state.SkipWithError("the cartogram did not make its passes");
            return;
        }
    }
    std::uint32_t vertices = 0;
    for (kel_vect_object* o : *cartog->map_drawing()) vertices += static_cast<kel_vpoly*>(o)->count();
    state.counters["ours_s_per_pass"] = best / passes;
    state.counters["polygons"] = cartog->polygon_count();
    state.counters["vertices"] = vertices;
    const anchor_figures numpy = numpy_anchor(shapefile, m);
    if (numpy.seconds_per_pass <= 0) return bench_yardstick_missing(state, "cartogram_anchor.sh", numpy.why, m.label);
    if (numpy.polygons != cartog->polygon_count() || numpy.vertices != vertices) {
        state.SkipWithError("the numpy anchor took other polygons");
        return;
    }
    state.counters["numpy_s_per_pass"] = numpy.seconds_per_pass;
    state.counters["speedup"] = numpy.seconds_per_pass / (best / passes);
    cartog = nullptr;
    group.reset();
}
BENCHMARK(BM_cartogram_pass_vs_numpy)
    ->DenseRange(0, 3)
    ->ArgName("map")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(runs);

}  // namespace
