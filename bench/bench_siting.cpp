// Site location on the potential benchmark's grid (bench_potential_inputs.h:
// the first 3,000 polygons of cells35k, two networks of 1,000 seeded
// polylines), in both cell sizes (35 and 90 cells along the larger side).
// The polygons' values 1 + (i - 1) mod 100 are absolute data here, with a
// second input for the simulation only, 1 + 37 (i - 1) mod 50, on the same
// polygons; the networks attract and repel as in the potential benchmark.
// 100 sites drawn by the Park-Miller generator (seed 24680) inside the
// central 90 % of the polygons' box; the objective is 5 % of the absolute
// input's total, and the extent of its search the box of the class
// outlines (the potential analysis' drawing, whose networks lie inside the
// polygons' box). Per site, what the
// site-location simulation computes: its objective radius (objective_radius),
// then the sums of both inputs strictly within it (sums_within_radius).
//
// Anchor, in the same run (bench/siting_anchor.sh): R's sf on the kept
// cells' centres and values and the sites with our radii, as this
// benchmark writes them, st_is_within_distance per site at its radius (the
// cells at exactly the radius then left out) and the values' sums; every
// sum must agree with ours within 1e-9 relative (max_rel_diff), or the
// benchmark fails.
//
// The headline is our first run in a new process (bench_process.h: one
// process per repetition, the grid built from the shapefile, then the
// radii and the sums once, "siting_s") against the anchor's whole process,
// in turns, in the same run: ratio_run = the anchor's median process over
// our median siting_s; ratio = the same over our whole process (the
// shapefile read and the potential grid built included). Beside it, named
// so: first_radii_s and first_sums_s (ours, first run), anchor_work_s (the
// anchor's own timing of its sums, reading and start-up left out),
// ratio_sums_work (anchor_work_s over first_sums_s: the same sums at the
// same radii), anchor_batch_s and ratio_sums_batch (the same with the
// anchor's quicker way: one st_is_within_distance for every site at the
// largest radius, then each site's own radius), and warm_radii_s,
// warm_sums_s (this process, least of three). Without the shared data the
// benchmark skips.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bench/bench_potential_inputs.h"
#include "bench/bench_process.h"
#include "bench/bench_support.h"
#include "geometry/objects/vrect.h"
#include "modules/spatial/potential/potential_grid.h"
#include "modules/spatial/siting/site_sums.h"

namespace {

constexpr const char* first_run_variable = "OSTREL_BENCH_SITING_RUN";
constexpr int site_count = 100;
constexpr double objective_share = 0.05;
constexpr std::uint32_t objective_input = 0;

// The grid's inputs: absolute data, data for the simulation only, the two
// networks.
struct siting_inputs {
    const bench_potential_inputs& maps = bench_shared_potential_inputs();
    std::vector<double> second;

    siting_inputs() {
        for (std::uint32_t i = 0; i < maps.values.size(); ++i) second.push_back(1.0 + (37 * i) % 50);
    }
    std::vector<tq_potential_input> inputs() const {
        return {{tq_agbef_type::absolute, 1.0, true, maps.polygons.get(), maps.values, maps.flags},
                {tq_agbef_type::simulation, 1.0, true, maps.polygons.get(), second, maps.flags},
                {tq_agbef_type::attractive, 1.0, false, maps.attractive.get(), {}, {}},
                {tq_agbef_type::repulsive, 1.0, false, maps.repulsive.get(), {}, {}}};
    }
    std::vector<tq_agbef_type> types() const {
        std::vector<tq_agbef_type> out;
        for (const tq_potential_input& in : inputs()) out.push_back(in.type);
        return out;
    }
};

// The whole potential grid, as the potential analysis leaves it for the
// site location.
void build_potential(const siting_inputs& in, bool quick, tq_potential_grid& grid) {
    const tq_potential_frame frame = tq_potential_frame_of(in.maps.bounds(), quick, tq_action_ray::medium);
    const std::vector<tq_potential_input> inputs = in.inputs();
    const tq_potential_watch watch;
    bench_require(grid.build_grid(in.maps.objects, *in.maps.polygons, frame, std::uint32_t(inputs.size()), watch) ==
                          tq_potential_failure::none &&
                      grid.compute_cell_values(inputs, watch) == tq_potential_failure::none,
                  "cell values");
    grid.combine(inputs);
    grid.smooth();
    bench_require(grid.classify_cells(watch) == tq_potential_failure::none &&
                      grid.build_class_polygons(watch) == tq_potential_failure::none,
                  "classes");
}

std::vector<kel_vector> seeded_sites(const kel_bounds& box) {
    bench_park_miller u{24680};
    std::vector<kel_vector> sites;
    for (int i = 0; i < site_count; ++i) {
        const double x = box.min.x + box.width() * (0.05 + 0.9 * u.next());
        const double y = box.min.y + box.height() * (0.05 + 0.9 * u.next());
        sites.emplace_back(x, y);
    }
    return sites;
}

// What the site location computes for the sites: their objective radii,
// then the sums within them (site after site, input after input).
struct siting_run {
    std::vector<double> radii;
    std::vector<double> sums;
    double radii_s = 0, sums_s = 0;
};

siting_run run_siting(const tq_potential_grid& grid, std::span<const tq_agbef_type> types,
                      std::span<const kel_vector> sites) {
    siting_run out;
    const std::vector<std::uint32_t> summable = summable_inputs(grid, types);
    bench_require(summable.size() == 2, "two summable inputs");
    const kel_bounds& drawing = grid.class_polygons()->bounds;
    const tq_siting_extent extent{drawing.width(), drawing.height()};
    const double objective = objective_share * grid.total()[objective_input];
    auto start = std::chrono::steady_clock::now();
    for (const kel_vector& site : sites) {
        const std::optional<double> r = objective_radius(grid, site, objective, objective_input, extent);
        bench_require(r.has_value(), "objective radius");
        out.radii.push_back(*r);
    }
    out.radii_s = bench_seconds_since(start);
    start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < sites.size(); ++i)
        for (const double s : sums_within_radius(grid, sites[i], out.radii[i], summable)) out.sums.push_back(s);
    out.sums_s = bench_seconds_since(start);
    return out;
}

double checksum(const std::vector<double>& values) {
    double total = 0;
    for (const double v : values) total += v;
    return total;
}

// The task: "SIDE" (35 or 90).
int first_run_child(const std::string& task) {
    const bool quick = std::atoi(task.c_str()) == 35;
    const auto t0 = std::chrono::steady_clock::now();
    const siting_inputs in;
    if (!in.maps.error.empty()) {
        std::fprintf(stderr, "%s\n", in.maps.error.c_str());
        return 1;
    }
    const double read_s = bench_seconds_since(t0);
    auto start = std::chrono::steady_clock::now();
    tq_potential_grid grid;
    build_potential(in, quick, grid);
    const double grid_s = bench_seconds_since(start);
    const std::vector<tq_agbef_type> types = in.types();
    const siting_run run = run_siting(grid, types, seeded_sites(in.maps.polygons->bounds));
    bench_print_figure("read_s", read_s);
    bench_print_figure("grid_s", grid_s);
    bench_print_figure("radii_s", run.radii_s);
    bench_print_figure("sums_s", run.sums_s);
    bench_print_figure("siting_s", run.radii_s + run.sums_s);
    bench_print_figure("checksum", checksum(run.sums));
    return 0;
}

// The anchor's files in `folder`: cells.tsv (the kept cells' centres and
// both inputs' values, NA where a cell has none) and sites.tsv (the sites
// and their radii), every number with 17 digits.
bool write_anchor_files(const std::string& folder, const tq_potential_grid& grid, std::span<const kel_vector> sites,
                        const std::vector<double>& radii) {
    std::ofstream cells(folder + "/cells.tsv");
    cells << "x\ty\ta\tb\n";
    char line[160];
    const auto value_text = [&](std::uint32_t block, std::uint32_t k) {
        if (grid.flags_of(block)[k] != 0) return std::string("NA");
        char v[32];
        std::snprintf(v, sizeof v, "%.17g", grid.values_of(block)[k]);
        return std::string(v);
    };
    for (std::uint32_t k = 0; k < grid.cell_count(); ++k) {
        const kel_vrect* cell = grid.cell_at(k);
        if (!cell) continue;
        std::snprintf(line, sizeof line, "%.17g\t%.17g\t", (cell->bounds.min.x + cell->bounds.max.x) / 2,
                      (cell->bounds.min.y + cell->bounds.max.y) / 2);
        cells << line << value_text(0, k) << '\t' << value_text(1, k) << '\n';
    }
    std::ofstream out(folder + "/sites.tsv");
    out << "x\ty\tr\n";
    for (std::size_t i = 0; i < sites.size(); ++i) {
        std::snprintf(line, sizeof line, "%.17g\t%.17g\t%.17g\n", sites[i].x, sites[i].y, radii[i]);
        out << line;
    }
    return bool(cells) && bool(out);
}

// The largest relative difference between our sums and the anchor's
// (anchor_sums.tsv: a row per site, a column per input); -1 when the file
// does not hold as many sums.
double largest_difference(const std::string& file, const std::vector<double>& ours) {
    std::ifstream in(file);
    std::vector<double> theirs;
    for (std::string word; in >> word;) theirs.push_back(std::strtod(word.c_str(), nullptr));
    if (theirs.size() != ours.size()) return -1;
    double worst = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        const double scale = std::max(std::fabs(ours[i]), std::fabs(theirs[i]));
        if (scale > 0) worst = std::max(worst, std::fabs(ours[i] - theirs[i]) / scale);
    }
    return worst;
}

void BM_siting_first_run_vs_sf(benchmark::State& state) {
    const bool quick = state.range(0) == 35;
    const char* label = quick ? "quick (35 cells a side)" : "standard (90 cells a side)";
    state.SetLabel(label);
    const siting_inputs in;
    if (!bench_ready(state, in.maps.error)) return;
    tq_potential_grid grid;
    build_potential(in, quick, grid);
    const std::vector<tq_agbef_type> types = in.types();
    const std::vector<kel_vector> sites = seeded_sites(in.maps.polygons->bounds);
    const siting_run run = run_siting(grid, types, sites);
    static bench_scratch_folder scratch;
    const std::string folder = scratch.path + "/side" + std::to_string(state.range(0));
    std::error_code failed;
    if (!scratch.path.empty()) std::filesystem::create_directories(folder, failed);
    if (scratch.path.empty() || failed || !write_anchor_files(folder, grid, sites, run.radii)) {
        state.SkipWithError("the anchor's files could not be written");
        return;
    }
    const std::vector<std::string> anchor{"/bin/bash", std::string(OSTREL_BENCH_SOURCE) + "/siting_anchor.sh", folder};
    for (auto _ : state) {
        const bench_first_runs runs =
            bench_first_runs_vs_anchor(first_run_variable, std::to_string(state.range(0)), anchor, "work_s");
        if (!bench_report_first_runs(state, runs, "siting_s", {"read_s", "grid_s", "radii_s", "sums_s"},
                                     {"work_s", "batch_s"}, label))
            return;
        // Every first run did the same work as this process (the figure
        // printed with 9 digits).
        const double ours = checksum(run.sums);
        for (const double c : runs.ours.figure("checksum"))
            if (std::fabs(c - ours) > 1e-8 * std::fabs(ours)) {
                state.SkipWithError("a first run's sums differ from this process's");
                return;
            }
        const double sums_s = bench_median_of(runs.ours.figure("sums_s"));
        if (sums_s > 0) {
            state.counters["ratio_sums_work"] = bench_median_of(runs.anchor.figure("work_s")) / sums_s;
            state.counters["ratio_sums_batch"] = bench_median_of(runs.anchor.figure("batch_s")) / sums_s;
        }
    }
    const double worst = largest_difference(folder + "/anchor_sums.tsv", run.sums);
    state.counters["max_rel_diff"] = worst;
    if (worst < 0 || worst > 1e-9) {
        state.SkipWithError(worst < 0 ? "the anchor wrote no sums for every site"
                                      : "the anchor's sums differ from ours beyond 1e-9");
        return;
    }
    // Warm: the radii and the sums again in this process.
    double radii_s = 1e30, sums_s = 1e30;
    for (int i = 0; i < 3; ++i) {
        const siting_run again = run_siting(grid, types, sites);
        radii_s = std::min(radii_s, again.radii_s);
        sums_s = std::min(sums_s, again.sums_s);
    }
    state.counters["warm_radii_s"] = radii_s;
    state.counters["warm_sums_s"] = sums_s;
    state.counters["sites"] = double(sites.size());
    state.counters["cells"] = double(grid.cells()->count());
    double least = 1e30, most = 0;
    for (const double r : run.radii) {
        least = std::min(least, r);
        most = std::max(most, r);
    }
    state.counters["radius_min"] = least;
    state.counters["radius_max"] = most;
}
BENCHMARK(BM_siting_first_run_vs_sf)->Arg(35)->Arg(90)->ArgName("side")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, first_run_variable, first_run_child); }
