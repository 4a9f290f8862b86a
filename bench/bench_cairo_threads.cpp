// The 35,000 cells of the shared tessellation drawn at 1920 x 1080 in bands
// on eight threads at once, as the canvas draws them: each band on an image
// of the whole area through the cairo image device, a grey hairline round
// each filled cell. Three ways: every thread through the linked cairo (its
// process-wide clip and pattern pools shared by all), every thread through
// a private copy of the library (kel_cairo_private_calls), and, as the
// yardstick that shares nothing, eight processes each drawing its bands
// through the linked library. Counters: wall and processor milliseconds of
// each way (best of five), one thread alone, the ratio of the processes'
// wall time to the copies', and the pixels of the copies' picture that
// differ from one thread's (must be 0).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "geometry/screen/cairo_calls.h"
#include "geometry/screen/cairo_image_device.h"
#include "tests/geometry/objects/shp_rings.h"

namespace {

constexpr int width = 1920, height = 1080;
constexpr int slots = 8, bands_per_slot = 2, bands = slots * bands_per_slot;
// A hairline reaches a unit past a cell's box.
constexpr int reach = 2;

struct cell {
    std::vector<kel_screen_point> points;
    std::int32_t top = 0, bottom = 0;
    kel_screen_color fill;
};

// The cells fitted to the area; empty without the shared data.
const std::vector<cell>& cells() {
    static const std::vector<cell> fitted = [] {
        std::vector<cell> out;
        const std::string shapefile = bench_shared_data() + "/cells35k/cells35k.shp";
        if (!std::filesystem::exists(shapefile)) return out;
        const auto records = shp_test::read_polygon_records(shapefile);
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        for (const auto& record : records)
            for (const shp_test::ring& r : record)
                for (std::size_t i = 0; i < r.x.size(); ++i) {
                    x0 = std::min(x0, r.x[i]);
                    x1 = std::max(x1, r.x[i]);
                    y0 = std::min(y0, r.y[i]);
                    y1 = std::max(y1, r.y[i]);
                }
        const double scale = std::min(width / (x1 - x0), height / (y1 - y0));
        std::size_t index = 0;
        for (const auto& record : records)
            for (const shp_test::ring& r : record) {
                cell c;
                c.top = height;
                c.bottom = 0;
                for (std::size_t i = 0; i < r.x.size(); ++i) {
                    const kel_screen_point p{static_cast<std::int32_t>(std::lround((r.x[i] - x0) * scale)),
                                             static_cast<std::int32_t>(std::lround((y1 - r.y[i]) * scale))};
                    c.points.push_back(p);
                    c.top = std::min(c.top, p.y);
                    c.bottom = std::max(c.bottom, p.y);
                }
                const auto red = static_cast<std::uint8_t>(40 + (index++ * 37) % 200);
                c.fill = {red, static_cast<std::uint8_t>(255 - red / 2), 180};
                out.push_back(std::move(c));
            }
        return out;
    }();
    return fitted;
}

// The rows of band b.
std::int32_t band_top(int b) { return height * b / bands; }

// Band b drawn on the image (the cells reaching its rows, over the whole
// area), its rows then put into the picture.
void draw_band(kel_screen_image& image, int b, kel_screen_image& picture) {
    const std::int32_t top = band_top(b), bottom = band_top(b + 1);
    {
        kel_cairo_image_device device(image);
        kel_screen_pen pen;
        pen.width = 0;
        pen.color = {90, 90, 90};
        device.set_pen(pen);
        for (const cell& c : cells()) {
            if (c.bottom + reach < top || c.top - reach > bottom) continue;
            device.set_brush(kel_screen_brush::of(c.fill));
            device.draw_polygon(c.points);
        }
    }
    picture.copy_part_from(image, {0, top, width, bottom - top});
}

// The bands of a slot, one after the other, on an image of the slot's.
void draw_slot(int slot, const kel_cairo_calls& calls, kel_screen_image& picture) {
    kel_screen_image image(0, 0, width, height, calls);
    for (int b = slot; b < bands; b += slots) draw_band(image, b, picture);
}

double processor_seconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

struct timing {
    double wall = 1e30, processor = 1e30;
};

// The best of five runs of the drawing.
timing best_of_five(const std::function<void()>& draw, int who) {
    timing best;
    for (int run = 0; run < 5; ++run) {
        const double cpu = processor_seconds(who);
        const auto start = std::chrono::steady_clock::now();
        draw();
        best.wall =
            std::min(best.wall, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        best.processor = std::min(best.processor, processor_seconds(who) - cpu);
    }
    return best;
}

void on_threads(const std::function<const kel_cairo_calls&(int)>& calls_of, kel_screen_image& picture) {
    std::vector<std::thread> threads;
    for (int slot = 0; slot < slots; ++slot)
        threads.emplace_back([&, slot] { draw_slot(slot, calls_of(slot), picture); });
    for (std::thread& t : threads) t.join();
}

void on_processes() {
    std::vector<pid_t> children;
    for (int slot = 0; slot < slots; ++slot) {
        const pid_t child = fork();
        if (child == 0) {
            kel_screen_image picture(0, 0, width, height);
            draw_slot(slot, kel_cairo_linked_calls(), picture);
            _exit(0);
        }
        if (child > 0) children.push_back(child);
    }
    for (pid_t child : children) waitpid(child, nullptr, 0);
}

void BM_CairoBandsOnThreads(benchmark::State& state) {
    if (cells().size() < 35000) {
        state.SkipWithError("no cells35k in the shared data (set OSTREL_SHARED_DATA)");
        return;
    }
    // The copies are loaded before the clock runs, as a canvas's first
    // drawing loads them once.
    for (int slot = 0; slot < slots; ++slot) (void)kel_cairo_private_calls(static_cast<unsigned>(slot));
    for (auto _ : state) {
        kel_screen_image one(0, 0, width, height), shared(0, 0, width, height), copies(0, 0, width, height);
        const timing alone = best_of_five(
            [&] {
                for (int slot = 0; slot < slots; ++slot) draw_slot(slot, kel_cairo_linked_calls(), one);
            },
            RUSAGE_SELF);
        const timing linked = best_of_five(
            [&] { on_threads([](int) -> const kel_cairo_calls& { return kel_cairo_linked_calls(); }, shared); },
            RUSAGE_SELF);
        const timing copied = best_of_five(
            [&] {
                on_threads([](int slot) -> const kel_cairo_calls& { return kel_cairo_private_calls(unsigned(slot)); },
                           copies);
            },
            RUSAGE_SELF);
        const timing processes = best_of_five(on_processes, RUSAGE_CHILDREN);
        const std::vector<std::uint8_t> a = one.rgb(), b = copies.rgb();
        double differing = 0;
        for (std::size_t i = 0; i < a.size(); i += 3) differing += std::memcmp(&a[i], &b[i], 3) != 0;
        state.SetIterationTime(copied.wall);
        state.counters["one_thread_ms"] = alone.wall * 1e3;
        state.counters["linked_ms"] = linked.wall * 1e3;
        state.counters["linked_cpu_ms"] = linked.processor * 1e3;
        state.counters["copies_ms"] = copied.wall * 1e3;
        state.counters["copies_cpu_ms"] = copied.processor * 1e3;
        state.counters["processes_ms"] = processes.wall * 1e3;
        state.counters["processes_cpu_ms"] = processes.processor * 1e3;
        state.counters["ratio"] = processes.wall / copied.wall;
        state.counters["px_off"] = differing;
    }
}

}  // namespace

BENCHMARK(BM_CairoBandsOnThreads)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
