// The Bertin chart at the sizes of a matrix of 20 variables over 1,000 and
// 10,000 entities (cells35k size class):
//  - BertinLayout: the layout run before every paint, every cell placed
//    with its three heights, the titles, scales and thresholds, for each
//    of the four scale options;
//  - BertinSetData: the chart filled (titles, statistics, parts);
//  - BertinRepaint: what a paint of a 1200 x 800 client area does (its
//    layout over every cell, then the cells, titles, scales and
//    thresholds inside the area drawn), the chart scrolled to its start; the
//    first repaint of the process is reported beside the warm ones
//    ("first_in_process_ms": run one size alone, with
//    --benchmark_filter, for a repaint in a new process).
// No other tool draws this chart: the figures stand alone. The repaint
// needs a display: without one the program runs itself again under
// xvfb-run.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "modules/statistics/bertin/bertin_chart.h"
#include "modules/statistics/bertin/bertin_chart_model.h"

namespace {

// Without a display the program starts again under a virtual one.
[[maybe_unused]] const bool display_ready = bench_restart_under_xvfb();

struct bertin_matrix {
    std::uint32_t lines = 20;
    std::uint32_t columns;
    std::vector<double> values;
    std::vector<std::uint8_t> missing;
    std::vector<std::string> line_titles, column_titles, ids;
    std::vector<std::int32_t> line_order, thresholds{3, 7};
    kel_bertin_model model;

    explicit bertin_matrix(std::uint32_t n) : columns(n) {
        values.resize(std::size_t(lines) * columns);
        missing.assign(values.size(), 0);
        for (std::size_t k = 0; k < values.size(); ++k) {
            values[k] = double((k * 7919) % 1000) - 200;
            missing[k] = k % 97 == 0;
        }
        for (std::uint32_t j = 0; j < lines; ++j) {
            line_titles.push_back("variable " + std::to_string(j));
            line_order.push_back(static_cast<std::int32_t>(j));
        }
        for (std::uint32_t k = 0; k < columns; ++k) {
            column_titles.push_back("entity " + std::to_string(k));
            ids.push_back(std::to_string(k));
        }
        kel_bertin_input in{lines,          columns,     values.data(), missing.data(), &line_titles,
                            &column_titles, &line_order, &ids,          &thresholds};
        if (!model.set_data(in)) std::abort();
        model.set_virtual_size(static_cast<int>(columns) * 4 + 200, 900);
    }
};

void BertinLayout(benchmark::State& state) {
    bertin_matrix m(static_cast<std::uint32_t>(state.range(0)));
    const bool same = state.range(1) & 1;
    const bool zero = state.range(1) & 2;
    m.model.set_same_scale(same);
    m.model.set_start_from_zero(zero);
    for (auto _ : state) {
        m.model.layout();
        benchmark::DoNotOptimize(m.model.cells().data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(m.lines) * m.columns);
}
BENCHMARK(BertinLayout)->ArgsProduct({{1000, 10000}, {0, 1, 2, 3}})->Unit(benchmark::kMillisecond);

void BertinSetData(benchmark::State& state) {
    bertin_matrix m(static_cast<std::uint32_t>(state.range(0)));
    kel_bertin_input in{m.lines,          m.columns,     m.values.data(), m.missing.data(), &m.line_titles,
                        &m.column_titles, &m.line_order, &m.ids,          &m.thresholds};
    for (auto _ : state) benchmark::DoNotOptimize(m.model.set_data(in));
}
BENCHMARK(BertinSetData)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

constexpr int client_width = 1200, client_height = 800;

// The toolkit, started once for the program, and a frame holding the
// chart.
struct bertin_window {
    bench_library_tables tables;
    std::string error;
    wxFrame* frame = nullptr;
    kel_bertin* chart = nullptr;

    bertin_window() {
        if (!std::getenv("DISPLAY")) {
            error = "no display (install xvfb)";
            return;
        }
        if (!bench_start_toolkit("bench_bertin")) {
            error = "the toolkit did not start";
            return;
        }
        frame = new wxFrame(nullptr, wxID_ANY, "bench");
        frame->SetClientSize(client_width, client_height);
        chart = new kel_bertin(frame, wxID_ANY, wxDefaultPosition, wxSize(client_width, client_height));
        frame->Show();
    }
    static bertin_window& get() {
        static bertin_window window;
        return window;
    }
};

// The first repaint of the process, in milliseconds; below 0 before it.
double first_repaint_ms = -1;

void BertinRepaint(benchmark::State& state) {
    bertin_window& w = bertin_window::get();
    if (!bench_ready(state, w.error)) return;
    // The matrix outlives its use by the chart: the chart is emptied
    // before it goes.
    auto m = std::make_unique<bertin_matrix>(static_cast<std::uint32_t>(state.range(0)));
    kel_bertin_input in{m->lines,          m->columns,     m->values.data(), m->missing.data(), &m->line_titles,
                        &m->column_titles, &m->line_order, &m->ids,          &m->thresholds};
    if (!w.chart->set_data(in)) {
        state.SkipWithError("the chart refused the matrix");
        return;
    }
    w.chart->set_virtual_size(static_cast<int>(m->columns) * 4 + 200, 900);
    wxBitmap bitmap(client_width, client_height, 24);
    wxMemoryDC dc(bitmap);
    const auto repaint = [&] {
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        w.chart->draw(dc);
    };
    if (first_repaint_ms < 0) {
        const auto start = std::chrono::steady_clock::now();
        repaint();
        first_repaint_ms = bench_seconds_since(start) * 1e3;
    }
    state.counters["first_in_process_ms"] = first_repaint_ms;
    for (auto _ : state) repaint();
    dc.SelectObject(wxNullBitmap);
    w.chart->clear_data();
    state.SetItemsProcessed(state.iterations() * std::int64_t(m->lines) * m->columns);
}
BENCHMARK(BertinRepaint)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
