// The class palette strip at its largest, 16,384 entries, in a vertical
// strip of 40 x 600 pixels with entry 1 on top, as a representation panel
// shows it beside its grid:
//  - SetCountUp / SetCountDown: set_count from 5 to 16,384 entries and
//    back (the entries and labels made or deleted, every entry placed and
//    named); the strip is repainted at the next paint, not here;
//  - Regrade: a new colour at entry 1 in automatic mode, the 16,384 fills
//    regraded;
//  - ScrollStep: the grid partner's move by one grid line (15 pixels)
//    and the repaint of what it uncovered, walking down the strip;
//  - Repaint: the whole strip redrawn (16,384 entries culled to the ~15
//    that show);
//  - ToolkitFloorAnchor: the squares and numbers that show after a scroll
//    step drawn straight onto a toolkit bitmap, already in pixels: the
//    floor under the scroll step's repaint. It reports both times and the
//    ratio (anchor over ours).
//
// The strip needs a display: without one the program runs itself again
// under xvfb-run.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/panel.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "bench/bench_support.h"
#include "catalogue/local.h"
#include "widgets/colour/color_palette.h"

namespace {

constexpr int strip_width = 40, strip_height = 600;
constexpr std::uint32_t most = kel_color_palette::max_entries;
constexpr int line_pixels = 15;

// Without a display the program starts again under a virtual one.
[[maybe_unused]] const bool display_ready = bench_restart_under_xvfb();

struct palette_bench {
    bench_library_tables tables;
    std::string error;
    kel_owned<kel_local> catalogue;
    wxFrame* frame = nullptr;
    kel_color_palette* strip = nullptr;
    kel_owned<kel_gfill> first, last, other;
    int offset = 0;

    palette_bench() {
        if (!std::getenv("DISPLAY")) {
            error = "no display (install xvfb)";
            return;
        }
        if (!kel_color_pool_init()) {
            error = "no colour pool";
            return;
        }
        catalogue = kel_make<kel_local>(kel_catalogue_english);
        if (!bench_start_toolkit("bench_palette")) {
            error = "the toolkit did not start";
            return;
        }
        frame = new wxFrame(nullptr, wxID_ANY, "bench");
        frame->SetClientSize(strip_width + 20, strip_height + 20);
        // A panel between them, so that the frame does not stretch the
        // strip over its whole client area.
        auto* panel = new wxPanel(frame);
        panel->SetSize(frame->GetClientSize());
        strip = new kel_color_palette(panel, wxID_ANY, strip_width, strip_height);
        frame->Show();
        strip->set_vertical(true);
        strip->set_first_on_top(true);
        strip->set_count(most);
        first = kel_make<kel_gfill>();
        last = kel_make<kel_gfill>();
        other = kel_make<kel_gfill>();
        first->set_color(kel_color_pool_get_rgb(250, 200, 30));
        last->set_color(kel_color_pool_get_rgb(20, 40, 160));
        other->set_color(kel_color_pool_get_rgb(200, 20, 60));
        strip->set_fill(first.get(), 1);
        strip->set_fill(last.get(), most);
        settle();
        if (strip->get_count() != most) error = "the strip holds " + std::to_string(strip->get_count()) + " entries";
    }

    static void settle() {
        for (int i = 0; i < 20; ++i) {
            wxTheApp->ProcessPendingEvents();
            wxYield();
        }
    }

    bool repaint() {
        strip->Refresh();
        return strip->update_back_buffer(true);
    }

    // One grid line further down, back to the top at the end.
    bool scroll_step() {
        offset += line_pixels;
        if (offset > int(most) * strip_width - strip_height) offset = 0;
        strip->scroll_to_offset(offset);
        return strip->update_back_buffer(true);
    }

    // The visible squares and their numbers, drawn in pixels.
    bool toolkit_floor() {
        wxBitmap bitmap(strip_width, strip_height, 24);
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetPen(*wxBLACK_PEN);
        const int top = offset / strip_width;
        for (int i = top; i <= top + strip_height / strip_width + 1 && i < int(most); ++i) {
            const int y = i * strip_width - offset;
            dc.SetBrush(wxBrush(wxColour(20 + i % 200, 40, 160)));
            dc.DrawRectangle(0, y, strip_width, strip_width);
            dc.DrawText(wxString::Format("%d", i + 1), strip_width / 4, y + strip_width / 2);
        }
        return true;
    }
};

palette_bench& bench() {
    static palette_bench b;
    return b;
}

bool ready(benchmark::State& state) { return bench_ready(state, bench().error); }

void BM_SetCountUp(benchmark::State& state) {
    if (!ready(state)) return;
    palette_bench& b = bench();
    for (auto _ : state) {
        state.PauseTiming();
        b.strip->set_count(5);
        state.ResumeTiming();
        b.strip->set_count(most);
    }
    state.counters["entries"] = double(b.strip->get_count());
}

void BM_SetCountDown(benchmark::State& state) {
    if (!ready(state)) return;
    palette_bench& b = bench();
    for (auto _ : state) {
        state.PauseTiming();
        b.strip->set_count(most);
        state.ResumeTiming();
        b.strip->set_count(5);
    }
    state.counters["entries"] = double(b.strip->get_count());
    b.strip->set_count(most);
}

void BM_Regrade(benchmark::State& state) {
    if (!ready(state)) return;
    palette_bench& b = bench();
    bool flip = false;
    for (auto _ : state) {
        b.strip->set_fill((flip = !flip) ? b.other.get() : b.first.get(), 1);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * most);
}

void BM_ScrollStep(benchmark::State& state) {
    if (!ready(state)) return;
    palette_bench& b = bench();
    const std::uint64_t redraws = b.strip->buffer_redraws();
    for (auto _ : state)
        if (!b.scroll_step()) {
            state.SkipWithError("the layer lock was not had");
            return;
        }
    state.counters["redraws_per_step"] =
        double(b.strip->buffer_redraws() - redraws) / static_cast<double>(state.iterations());
}

void BM_Repaint(benchmark::State& state) {
    if (!ready(state)) return;
    palette_bench& b = bench();
    for (auto _ : state)
        if (!b.repaint()) {
            state.SkipWithError("the layer lock was not had");
            return;
        }
}

void BM_ToolkitFloorAnchor(benchmark::State& state) {
    if (!ready(state)) return;
    palette_bench& b = bench();
    for (auto _ : state) {
        double ours = 0, floor = 0;
        for (int i = 0; i < 50; ++i) {
            ours += bench_best_of(1, [&] { return b.scroll_step(); });
            floor += bench_best_of(1, [&] { return b.toolkit_floor(); });
        }
        state.SetIterationTime(floor / 50);
        state.counters["ours_us"] = ours / 50 * 1e6;
        state.counters["toolkit_us"] = floor / 50 * 1e6;
        state.counters["ratio"] = floor / ours;
    }
}

}  // namespace

BENCHMARK(BM_SetCountUp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetCountDown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Regrade)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Repaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ToolkitFloorAnchor)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);
