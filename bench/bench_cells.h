// What the benchmarks over the 35,000 cells of the shared synthetic
// tessellation (cells35k) share: where the shapefile is, the cells read as
// one polygon per ring with a fill of their own, a shown canvas of the
// benchmark's size and the cells it shows in device units.
//
// Failures: a step that fails says why in the caller's `error` and leaves
// the list as far as it got; the caller then measures nothing.
#pragma once

#include <wx/app.h>
#include <wx/frame.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "bench/bench_support.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "tests/geometry/objects/shp_rings.h"
#include "view/map_view/wxdom.h"

constexpr std::size_t bench_cells_expected = 35000;

// The cells' shapefile; empty, with the error, when the shared data do not
// hold it.
inline std::string bench_cells_shapefile(std::string& error) {
    std::string shapefile = bench_shared_data() + "/cells35k/cells35k.shp";
    if (std::filesystem::exists(shapefile)) return shapefile;
    error = "no cells35k in the shared data (set OSTREL_SHARED_DATA)";
    return {};
}

// How the green of a cell's fill goes: the same for every cell (200), or
// falling as the red rises (255 less half the red).
enum class bench_cell_green : std::uint8_t { fixed, falling };

struct bench_rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// The fill of the cell at `index`: a red running through 40 to 239 with
// the index, the green as asked and a blue of 180.
inline bench_rgb bench_cell_fill(std::size_t index, bench_cell_green green) {
    const auto red = static_cast<std::uint8_t>(40 + (index * 37) % 200);
    return {red, green == bench_cell_green::fixed ? std::uint8_t{200} : static_cast<std::uint8_t>(255 - red / 2), 180};
}

// Every ring of the shapefile appended to the list as a polygon of its own,
// filled as bench_cell_fill says and outlined in grey (90, 90, 90) at
// thickness 0; `count` is the number appended. False, with the error, when
// a polygon cannot be built or fewer than 35,000 are read.
[[nodiscard]] inline bool bench_load_cells(const std::string& shapefile, bench_cell_green green, kel_vect_list& list,
                                           std::size_t& count, std::string& error) {
    const kel_color* outline = kel_color_pool_get_rgb(90, 90, 90);
    for (const auto& record : shp_test::read_polygon_records(shapefile))
        for (const shp_test::ring& r : record) {
            kel_vpoly* p = kel_create<kel_vpoly>();
            if (!p || !p->add_points_xy_arrays(r.x.data(), r.y.data(), static_cast<std::uint32_t>(r.x.size()))) {
                error = "a cell could not be built";
                return false;
            }
            const bench_rgb fill = bench_cell_fill(count, green);
            p->set_fill_color(kel_color_pool_get_rgb(fill.red, fill.green, fill.blue));
            p->set_thickness(0);
            p->set_stroke_color(outline);
            (void)list.append(p);
            ++count;
        }
    if (count >= bench_cells_expected) return true;
    error = "cells35k holds " + std::to_string(count) + " polygons";
    return false;
}

// The display, the colour pool and the toolkit (started for the benchmark
// program `program`) that a canvas needs; false, with the error, when one
// is missing.
[[nodiscard]] inline bool bench_start_canvas_toolkit(const char* program, std::string& error) {
    if (!std::getenv("DISPLAY")) {
        error = "no display (install xvfb)";
        return false;
    }
    if (!kel_color_pool_init() || !bench_start_toolkit(program)) {
        error = "the colour pool or the toolkit did not start";
        return false;
    }
    return true;
}

// Lets the toolkit handle what is pending (resizes, first paints).
inline void bench_let_toolkit_work() {
    for (int i = 0; i < 20; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxYield();
    }
}

// A shown frame of its own (returned in `frame`) holding a canvas whose
// client area is width x height at the frame's top left, with `side`
// pixels of room to its right; `add_beside`, when given, adds the
// benchmark's other windows to the frame before it is shown. The canvas's
// device area is its client area, set once the toolkit has settled.
inline kel_wxdom* bench_show_canvas(const char* title, int width, int height, int side, wxFrame*& frame,
                                    const std::function<void(wxFrame*)>& add_beside = {}) {
    frame = new wxFrame(nullptr, wxID_ANY, title);
    auto* canvas = new kel_wxdom(frame, wxID_ANY);
    if (add_beside) add_beside(frame);
    frame->SetClientSize(width + side, height + 20);
    frame->Show();
    canvas->SetSize(0, 0, width + 20, height + 20);
    canvas->SetClientSize(width, height);
    bench_let_toolkit_work();
    canvas->set_device_area(kel_bounds({0, 0, 0}, {double(width), double(height), 0}));
    return canvas;
}

// The polygons of the canvas's first layer in device units, one ring each.
inline std::vector<std::vector<wxPoint>> bench_device_rings(kel_wxdom& canvas) {
    std::vector<std::vector<wxPoint>> rings;
    const kel_vlayer* layer = kel_view_model::layer_of(canvas.get_layers().first_node());
    for (kel_vect_object* o : *layer->objects) {
        const auto* p = static_cast<const kel_vpoly*>(o);
        std::vector<wxPoint>& ring = rings.emplace_back();
        for (std::uint32_t i = 0; i < p->count(); ++i) {
            kel_vector d;
            canvas.world_to_device_point(p->get_point(i), d);
            ring.emplace_back(static_cast<int>(d.x), static_cast<int>(d.y));
        }
    }
    return rings;
}
