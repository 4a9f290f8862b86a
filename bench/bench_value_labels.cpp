// Value labels over the 35,000 cells of the shared synthetic tessellation:
// map module -> data module (density) -> Values (a label per cell, its
// density with one decimal, 1.5 km high, at the cell's centroid) ->
// Displaying, the page exported as a 4000 x 4000 PDF and PNG (on a smaller
// page the labels would be below a pixel). Three sizes: the density of the
// first 8,750, 17,500 or all 35,000 cells (the table cut to its first
// rows, the other cells without value and so without label).
//
// The headline is the first run in a new process (bench_process.h), from
// the files to both files written, each stage timed (read: the map and the
// column; compute: the labels; compose; pdf; png), against cairo drawing
// the same labels (bench/cairo_labels_anchor.py, the texts and places our
// labels have, written once before the runs) into a PNG and a PDF of the
// same size, two Python processes timed as one whole, in turns with ours,
// in the same run; ratio = the anchor's median over our median process.
// Beside it, named so, the warm figures: compute, compose, PDF and PNG
// again in this process on a diagram whose parents ran, the least of the
// iterations. Without the shared data or the Liberation fonts the
// benchmarks skip.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "bench/bench_modules.h"
#include "bench/bench_process.h"
#include "bench/bench_support.h"
#include "geometry/objects/vtext.h"
#include "modules/labels/value/mod_value.h"

namespace {

constexpr std::uint32_t page_pixels = 4000;
constexpr double label_height = 1500;  // metres
constexpr const char* first_run_variable = "OSTREL_BENCH_VALUE_LABELS_RUN";

// The cells' table cut to its first `rows` rows in `folder` (the whole
// table when it has no more); its path, empty when it cannot be written.
std::string cell_rows(const std::string& table, std::size_t rows, const std::string& folder) {
    std::ifstream in(table, std::ios::binary);
    const std::string cut = folder + "/cells_" + std::to_string(rows) + ".txt";
    std::ofstream out(cut, std::ios::binary);
    std::string line;
    for (std::size_t n = 0; n <= rows && std::getline(in, line); ++n) out << line << '\n';
    return out.flush() ? cut : std::string();
}

struct label_diagram : bench_cells_diagram {
    label_diagram(std::size_t rows, const std::string& scratch)
        : bench_cells_diagram(dg_module_type::values, page_pixels) {
        if (!error.empty()) return;
        const std::string table = cell_rows(folder + "cells35k_data.txt", rows, scratch);
        if (table.empty()) {
            error = "the cut table could not be written";
            return;
        }
        add_data(table, 3, dg_data_type::numeric);
        auto* labels = chart_as<tq_mod_value>();
        labels->is_auto_size = false;
        labels->val_size = label_height;
        labels->is_prec_auto = false;
        labels->precision_after = 1;
    }
    double labels() const { return double(chart_as<tq_mod_value>()->map_drawing()->count()); }

    // The labels as cairo_labels_anchor.py reads them: the start of each
    // label's baseline on the page (the cells' square onto the page, y
    // up), its height there, angle 0 and its text. False when the file
    // could not be written.
    bool write_anchor_labels(const std::string& file) const {
        const kel_bounds& box = map->get_output_map()->bounds;
        const double scale = page_pixels / std::max(box.width(), box.height());
        const double size = label_height * scale;
        std::ofstream out(file, std::ios::binary);
        for (const kel_vect_object* o : *chart_as<tq_mod_value>()->map_drawing()) {
            const auto* label = static_cast<const kel_vtext*>(o);
            const std::string text = label->get_text() ? label->get_text()->to_utf8() : std::string();
            out << (o->bounds.min.x - box.min.x) * scale << '\t' << (o->bounds.min.y - box.min.y) * scale + 0.22 * size
                << '\t' << size << "\t0\t" << text << '\n';
        }
        return static_cast<bool>(out.flush());
    }
};

// The child's task: "ROWS<tab>FOLDER" (the cells labelled, the folder to
// write into, the fonts' cache there).
int first_run_child(const std::string& task) {
    const std::size_t tab = task.find('\t');
    const std::size_t rows = std::strtoul(task.c_str(), nullptr, 10);
    const std::string folder = tab == std::string::npos ? task : task.substr(tab + 1);
    if (!bench_start_fonts(folder)) {
        std::fprintf(stderr, "no Liberation fonts (fonts-liberation)\n");
        return 1;
    }
    return bench_cells_first_run<label_diagram>(
        [&] { return std::make_unique<label_diagram>(rows, folder); },
        {{"pdf", folder + "/value_labels.pdf", true}, {"png", folder + "/value_labels.png"}}, "labels",
        [](const label_diagram& d) { return d.labels(); });
}

void BM_value_labels_first_run_vs_cairo(benchmark::State& state) {
    const auto rows = static_cast<std::size_t>(state.range(0));
    bench_scratch_folder scratch;
    const std::string out = bench_output_folder(scratch);
    if (!bench_start_fonts(scratch.path)) {
        state.SkipWithError("no Liberation fonts (fonts-liberation)");
        return;
    }
    // The labels the anchor draws: ours, from one compute here.
    {
        label_diagram d(rows, scratch.path);
        if (!bench_ready(state, d.error)) return;
        if (!d.run_parents() || !d.run_chart() || !d.write_anchor_labels(scratch.path + "/labels.txt")) {
            state.SkipWithError("the labels could not be made for the anchor");
            return;
        }
    }
    const std::string script = bench_shell_quoted(std::string(OSTREL_BENCH_SOURCE) + "/cairo_labels_anchor.py");
    const std::string labels = bench_shell_quoted(scratch.path + "/labels.txt");
    const std::string size = std::to_string(page_pixels);
    const std::string both = "printf 'png_s '; /usr/bin/python3 " + script + " png " + labels + " " +
                             bench_shell_quoted(out + "/value_labels_cairo.png") + " " + size +
                             " && printf 'pdf_s '; /usr/bin/python3 " + script + " pdf " + labels + " " +
                             bench_shell_quoted(out + "/value_labels_cairo.pdf") + " " + size;
    for (auto _ : state) {
        const bench_first_runs runs = bench_first_runs_vs_anchor(first_run_variable, std::to_string(rows) + "\t" + out,
                                                                 {"/bin/sh", "-c", both}, "pdf_s");
        if (!bench_report_first_runs(state, runs, "run_s",
                                     {"read_s", "compute_s", "compose_s", "pdf_s", "png_s", "labels"},
                                     {"png_s", "pdf_s"}))
            return;
    }
}
BENCHMARK(BM_value_labels_first_run_vs_cairo)
    ->Arg(8750)
    ->Arg(17500)
    ->Arg(35000)
    ->ArgName("labels")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Warm: the labels, the page, the PDF and the PNG again in this process.
void BM_value_labels_warm(benchmark::State& state) {
    bench_scratch_folder scratch;
    const std::string out = bench_output_folder(scratch);
    if (!bench_start_fonts(scratch.path)) {
        state.SkipWithError("no Liberation fonts (fonts-liberation)");
        return;
    }
    label_diagram d(35000, scratch.path);
    if (!bench_ready(state, d.error)) return;
    if (!d.run_parents()) {
        state.SkipWithError("the map or the table could not be read");
        return;
    }
    bench_least_stages least;
    for (auto _ : state) {
        bench_stage_times times;
        if (!d.run_steps(times,
                         {{"pdf", out + "/value_labels_warm.pdf", true}, {"png", out + "/value_labels_warm.png"}},
                         false)) {
            state.SkipWithError("the labels, the page, the PDF or the PNG failed");
            return;
        }
        least.keep(times);
    }
    least.report(state);
    state.counters["labels"] = d.labels();
}
BENCHMARK(BM_value_labels_warm)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, first_run_variable, first_run_child); }
