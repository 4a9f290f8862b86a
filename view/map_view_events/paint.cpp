// Painting of a map view on a screen device: the background of the area,
// the objects with the marks of the selected ones, and the feedback drawn
// over them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "geometry/devices/screen_device.h"
#include "geometry/devices/screen_painter.h"
#include "geometry/objects/entity_rings.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "geometry/viewmodel/layer_index.h"
#include "view/map_view/map_view.h"

namespace {

constexpr kel_screen_color grey{128, 128, 128};
constexpr kel_screen_color light_grey{192, 192, 192};

// Culling reaches a little past the repainted box: a shape's smoothed edge
// and its thinnest pen spill about a pixel beyond its world bounds.
constexpr double cull_margin = 2.0;
// The repainted area is the asked box grown by this much.
constexpr double clip_margin = 5.0;
// A device coordinate of a box may come out of the view's mapping a few
// rounding steps away from its vertices' own: this much is given to each
// side before truncation.
constexpr double mapping_slack = 1e-6;
// The drawing work of an object of a band, in vertices: what each object
// costs besides its vertices and rows.
constexpr double object_work = 24.0;
// And what each band costs besides its objects.
constexpr double band_work = 2000.0;

bool meets_2d(const kel_bounds& a, const kel_bounds& b) {
    return a.max.x >= b.min.x && a.min.x <= b.max.x && a.max.y >= b.min.y && a.min.y <= b.max.y;
}

void fill_rect(kel_screen_device& dc, kel_screen_color color, std::int32_t x, std::int32_t y, std::int32_t w,
               std::int32_t h) {
    dc.set_pen(kel_screen_pen::none());
    dc.set_brush(kel_screen_brush::of(color));
    dc.draw_rectangle(x, y, w, h);
}

// The painting's clip: the device box grown by the clip margin, in whole
// units, set on the device; the clipped rectangle.
kel_device_rect set_grown_clip(kel_screen_device& dc, const kel_bounds& device_box) {
    const std::int32_t x0 = static_cast<std::int32_t>(std::floor(device_box.min.x - clip_margin));
    const std::int32_t y0 = static_cast<std::int32_t>(std::floor(device_box.min.y - clip_margin));
    const std::int32_t x1 = static_cast<std::int32_t>(std::ceil(device_box.max.x + clip_margin));
    const std::int32_t y1 = static_cast<std::int32_t>(std::ceil(device_box.max.y + clip_margin));
    const kel_screen_point clip[] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    dc.destroy_clipping_region();
    dc.set_clipping_polygon(clip);
    return {x0, y0, x1 - x0, y1 - y0};
}

// The device box of a world box, truncated to whole units.
kel_device_rect device_rect(const kel_view_model& view, const kel_bounds& world) {
    kel_bounds device;
    view.world_to_device_rect(world, device);
    return kel_view_model::bounds_to_rect(device);
}

}  // namespace

kel_device_rect kel_map_view::paint_background(kel_screen_device& dc, const kel_bounds& device_box,
                                               const kel_bounds* rows) {
    // Whole units around the asked box: everything inside is painted anew.
    const kel_device_rect grown = set_grown_clip(dc, device_box);
    const std::int32_t x0 = grown.x, y0 = grown.y, x1 = grown.x + grown.width, y1 = grown.y + grown.height;

    if (print_zone_selecting) {
        fill_rect(dc, light_grey, x0, y0, x1 - x0, y1 - y0);
        const auto [x, y, w, h] =
            device_rect(*this, kel_bounds(corner_handles[3]->position, corner_handles[1]->position));
        fill_rect(dc, kel_screen_white, x, y, w, h);
    } else if (rows) {
        // Whole rows around the asked ones (a filled box of whole units
        // gives the same pixels however large).
        const std::int32_t r0 = std::max(y0, static_cast<std::int32_t>(std::floor(rows->min.y)) - 1);
        const std::int32_t r1 = std::min(y1, static_cast<std::int32_t>(std::ceil(rows->max.y)) + 1);
        if (r1 > r0 && !page_mode) fill_rect(dc, kel_screen_white, x0, r0, x1 - x0, r1 - r0);
        if (r1 > r0 && page_mode) {
            // The page's rectangles lie on whole units too: under a clip of
            // those rows they give the pixels of the whole page. The thread
            // that planned the bands placed the corner handles.
            const kel_screen_point band_clip[] = {{x0, r0}, {x1, r0}, {x1, r1}, {x0, r1}};
            dc.destroy_clipping_region();
            dc.set_clipping_polygon(band_clip);
            fill_rect(dc, kel_screen_white, x0, r0, x1 - x0, r1 - r0);
            paint_page_sheet(dc);
            (void)set_grown_clip(dc, device_box);
        }
    } else {
        fill_rect(dc, kel_screen_white, x0, y0, x1 - x0, y1 - y0);
        if (page_mode) paint_page(dc);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

kel_bounds kel_map_view::cull_box(const kel_device_rect& clip) const {
    kel_bounds cull({clip.x - cull_margin, clip.y - cull_margin, 0},
                    {clip.x + clip.width + cull_margin, clip.y + clip.height + cull_margin, 0});
    kel_bounds world;
    device_to_world_rect(cull, world);
    return world;
}

void kel_map_view::paint_area(kel_screen_device& dc, const kel_bounds& device_box, kel_paint_detail detail) {
    const kel_bounds world = cull_box(paint_background(dc, device_box));
    draw_layers(world, dc, 0, static_cast<std::size_t>(-1), layer_pass::objects_and_marks, detail);
    dc.destroy_clipping_region();
}

std::size_t kel_map_view::kept_layer_count() const {
    const kel_list& layers = get_layers();
    std::size_t index = 0;
    // With an empty selection no layer draws marks (draw_layers): every
    // layer is kept without a walk over their objects.
    const bool none_selected = selected_count() == 0;
    for (kel_list_node* n = layers.first_node(); n; n = layers.next_node(n), ++index) {
        if (none_selected) continue;
        const kel_vlayer* layer = layer_of(n);
        if (!layer || !layer->objects) continue;
        if (const kel_gstate* state = layer->get_state(); state && !state->visible) continue;
        for (kel_vect_object* o : *layer->objects) {
            const kel_gdisplay* d = o ? o->get_display() : nullptr;
            if (d && d->selected) return index + 1;
        }
    }
    return index;
}

void kel_map_view::paint_kept_layers(kel_screen_device& dc, const kel_bounds& device_box, std::size_t count,
                                     kel_paint_detail detail) {
    const kel_bounds world = cull_box(paint_background(dc, device_box));
    draw_layers(world, dc, 0, count, layer_pass::objects, detail);
    dc.destroy_clipping_region();
}

void kel_map_view::paint_kept_band(kel_screen_device& dc, const kel_bounds& device_box, const kel_device_rect& band,
                                   std::span<const std::vector<pixel_reach>> reach, std::size_t count,
                                   kel_paint_detail detail, const std::atomic<bool>* stop,
                                   std::span<kel_entity_rings* const> rings) {
    const kel_bounds rows({double(band.x), double(band.y), 0},
                          {double(band.x + band.width), double(band.y + band.height), 0});
    // The objects the whole painting draws, of them those reaching the
    // band.
    const kel_bounds world = cull_box(paint_background(dc, device_box, &rows));
    const band_filter filter{band, reach};
    draw_layers(world, dc, 0, count, layer_pass::objects, detail, stop, rings, &filter);
    dc.destroy_clipping_region();
}

void kel_map_view::paint_kept_band(kel_screen_device& dc, const kel_bounds& device_box, const band_plan& plan,
                                   std::size_t index, std::size_t count, kel_paint_detail detail,
                                   const std::atomic<bool>* stop, std::span<kel_entity_rings* const> rings) {
    if (index + 1 >= plan.edges.size() || index >= plan.chosen.size() || index >= plan.starts.size()) return;
    const std::int32_t y0 = plan.edges[index], y1 = plan.edges[index + 1];
    const kel_bounds rows({device_box.min.x, double(y0), 0}, {device_box.max.x, double(y1), 0});
    const kel_bounds world = cull_box(paint_background(dc, device_box, &rows));
    band_filter filter{{0, y0, 0, y1 - y0},
                       {},
                       plan.chosen[index],
                       plan.starts[index],
                       index < plan.shared.size() ? std::span<const std::uint8_t>(plan.shared[index])
                                                  : std::span<const std::uint8_t>()};
    draw_layers(world, dc, 0, count, layer_pass::objects, detail, stop, rings, &filter);
    dc.destroy_clipping_region();
}

kel_map_view::pixel_reach kel_map_view::pixel_reach_of(const kel_vect_object& o) const {
    kel_bounds d;
    world_to_device_rect(o.bounds, d);
    // Every vertex lies in the box: truncated toward zero (the screen
    // painter), each lands between the truncated corners.
    auto low = [](double v) { return std::trunc(v - mapping_slack * std::max(1.0, std::fabs(v))); };
    auto high = [](double v) { return std::trunc(v + mapping_slack * std::max(1.0, std::fabs(v))); };
    double x0 = low(d.min.x), y0 = low(d.min.y), x1 = high(d.max.x), y1 = high(d.max.y);
    // The outline: a pen of the truncated width (the thinnest drawn one
    // unit wide), its figure shifted half a unit when the width is odd,
    // spreading half the width each way (round joins and caps; the dashes
    // of a wide one have butt ends). What is drawn without it (the fill,
    // a gradient or a hatch under the shape's clip) stays within.
    const kel_gthickness* thickness = o.get_thickness();
    const kel_gstroke_color* stroke = o.get_stroke_color();
    if (thickness && stroke && stroke->color) {
        const double width = std::max(std::trunc(world_to_device_length(thickness->width)), 0.0);
        const double pen = width == 0 ? 1.0 : width;
        const double shift = std::fmod(pen, 2.0) == 1.0 ? 0.5 : 0.0;
        x0 += shift - pen / 2;
        y0 += shift - pen / 2;
        x1 += shift + pen / 2;
        y1 += shift + pen / 2;
    }
    // A figure reaching from a to b shades the pixels from floor(a) up to
    // the one before ceil(b).
    constexpr double most = std::numeric_limits<std::int32_t>::max(), least = std::numeric_limits<std::int32_t>::min();
    auto unit = [&](double v) { return v == v ? static_cast<std::int32_t>(std::clamp(v, least, most)) : 0; };
    pixel_reach reach;
    if (!(x0 == x0 && y0 == y0 && x1 == x1 && y1 == y1)) {
        // A box the mapping cannot place reaches anywhere.
        reach.x0 = reach.y0 = std::numeric_limits<std::int32_t>::min();
        reach.x1 = reach.y1 = std::numeric_limits<std::int32_t>::max();
        return reach;
    }
    reach.x0 = unit(std::floor(x0));
    reach.y0 = unit(std::floor(y0));
    reach.x1 = unit(std::ceil(x1) - 1);
    reach.y1 = unit(std::ceil(y1) - 1);
    return reach;
}

std::vector<std::unique_ptr<kel_entity_rings>> kel_map_view::ready_entity_rings(std::size_t count) const {
    std::vector<std::unique_ptr<kel_entity_rings>> ready;
    const kel_list& layers = get_layers();
    std::size_t index = 0;
    for (kel_list_node* n = layers.first_node(); n && index < count; n = layers.next_node(n), ++index) {
        ready.emplace_back();
        const kel_vlayer* layer = layer_of(n);
        if (!layer || !layer->objects) continue;
        auto rings = std::make_unique<kel_entity_rings>(*layer->objects);
        // In one walk: the key of each identifier (made when first asked
        // for: here, not on the painting threads), and every ring asked
        // once (the answers are kept, later questions only read).
        for (const kel_vect_object* o : *layer->objects) {
            if (const kel_gid* id = o ? o->get_id() : nullptr; id && id->text) (void)id->text->key_bytes();
            if (const auto* ring = dynamic_cast<const kel_vpoly*>(o)) (void)rings->cut_of(*ring);
        }
        ready.back() = std::move(rings);
    }
    return ready;
}

kel_map_view::band_plan kel_map_view::kept_bands(const kel_device_rect& box, std::size_t count, int bands, int threads,
                                                 int least_rows, const job_runner& run_jobs) const {
    band_plan plan;
    const std::int32_t top = box.y, bottom = box.y + std::max(box.height, 0);
    const std::int32_t rows = bottom - top;
    // The layers' objects as painted: shown, not too small to draw, within
    // the box's columns; their pixel reach, in list order.
    const double least = 0.5 * world_per_pixel;
    const kel_list& layers = get_layers();
    plan.reach.resize(count);
    // 16 bytes an object (its first and last row): a large map's plan is
    // made beside its rings, at the height of a first paint's memory. The
    // layer of each is told by layer_ends; the work of each lands on its
    // rows as it is found.
    struct reaching_object {
        std::int32_t y0, y1;
        kel_vect_object* object;
    };
    std::vector<reaching_object> reaching;
    // layer_ends[l]: the objects of the layers before l + 1 in `reaching`.
    std::vector<std::size_t> layer_ends(count, 0);
    // The objects of the shown layers in list order, layer after layer:
    // those of layer l from layer_from[l] on. Each one's reach, whether it
    // reaches the box, and its work are found in runs of objects that may
    // be worked out at once.
    std::vector<kel_vect_object*> objects;
    std::vector<std::size_t> layer_from(count + 1, 0);
    {
        std::size_t total_objects = 0, shown = 0;
        for (kel_list_node* n = layers.first_node(); n && shown < count; n = layers.next_node(n), ++shown)
            if (const kel_vlayer* layer = layer_of(n); layer && layer->objects)
                total_objects += layer->objects->count();
        objects.reserve(total_objects);
    }
    std::size_t index = 0;
    for (kel_list_node* n = layers.first_node(); n && index < count; n = layers.next_node(n), ++index) {
        layer_from[index] = objects.size();
        const kel_vlayer* layer = layer_of(n);
        if (!layer || !layer->objects) continue;
        if (const kel_gstate* state = layer->get_state(); state && !state->visible) continue;
        // The layer's index keeps them in list order from one painting to
        // the next while the layer stays as it is.
        if (const kel_layer_index* kept = layer_index(*layer))
            objects.insert(objects.end(), kept->objects().begin(), kept->objects().end());
        else
            for (kel_vect_object* o : *layer->objects) objects.push_back(o);
        plan.reach[index].resize(objects.size() - layer_from[index]);
    }
    for (; index <= count; ++index) layer_from[index] = objects.size();
    // Each object's work lands on the first and the last row its pixels
    // reach (clamped to the box's rows); each run sums its own, and the
    // runs' sums are added in order (the same plan however many threads).
    const std::size_t row_count = static_cast<std::size_t>(std::max(rows, 0)) + 1;
    auto row_of = [&](std::int32_t y) { return static_cast<std::size_t>(std::clamp(y - top, 0, rows)); };
    struct run_sums {
        std::vector<double> first, last;
        double total = 0;
    };
    constexpr std::size_t run_length = 4096;
    const std::size_t run_count = (objects.size() + run_length - 1) / run_length;
    std::vector<run_sums> sums(run_count);
    std::vector<std::uint8_t> reaches(objects.size(), 0);
    // The jobs run through run_jobs when given, else one after the other.
    auto run_all = [&](std::size_t count_of_jobs, const auto& job) {
        if (run_jobs && count_of_jobs > 1) {
            std::vector<std::function<void()>> jobs;
            jobs.reserve(count_of_jobs);
            for (std::size_t j = 0; j < count_of_jobs; ++j) jobs.emplace_back([&job, j] { job(j); });
            run_jobs(jobs);
        } else {
            for (std::size_t j = 0; j < count_of_jobs; ++j) job(j);
        }
    };
    auto work_out = [&](std::size_t run) {
        run_sums& sum = sums[run];
        sum.first.assign(row_count, 0.0);
        sum.last.assign(row_count, 0.0);
        const std::size_t from = run * run_length, to = std::min(from + run_length, objects.size());
        std::size_t layer =
            std::size_t(std::upper_bound(layer_from.begin(), layer_from.end(), from) - layer_from.begin()) - 1;
        for (std::size_t k = from; k < to; ++k) {
            while (k >= layer_from[layer + 1]) ++layer;
            const kel_vect_object* o = objects[k];
            pixel_reach& r = plan.reach[layer][k - layer_from[layer]];
            r = o ? pixel_reach_of(*o) : pixel_reach();
            if (!o || (o->has_vertices() && o->bounds.width() < least && o->bounds.height() < least)) continue;
            if (r.x1 < r.x0 || r.x1 < box.x || r.x0 >= box.x + box.width || r.y1 < top || r.y0 >= bottom) continue;
            const double w = double(r.x1) - r.x0 + 1, h = double(r.y1) - r.y0 + 1;
            double vertices = 2.0 * (w + h) + 8.0;
            if (const auto* poly = dynamic_cast<const kel_vpoly*>(o))
                vertices = std::min(vertices, double(poly->count()));
            const double work = object_work + vertices + std::min(double(r.y1) - r.y0 + 1, double(rows));
            sum.first[row_of(r.y0)] += work;
            sum.last[row_of(r.y1)] += work;
            sum.total += work;
            reaches[k] = 1;
        }
    };
    run_all(run_count, work_out);
    std::vector<double> first(row_count, 0.0), last(row_count, 0.0);
    double total = 0;
    for (run_sums& sum : sums) {
        for (std::size_t r = 0; r < row_count; ++r) {
            first[r] += sum.first[r];
            last[r] += sum.last[r];
        }
        total += sum.total;
        sum = run_sums();
    }
    {
        // Room for every object reaching the box at once: growing by steps
        // would hold the old run and the new one together.
        std::size_t reaching_count = 0;
        for (std::uint8_t in : reaches) reaching_count += in;
        reaching.reserve(reaching_count);
    }
    for (std::size_t layer = 0; layer < count; ++layer) {
        for (std::size_t k = layer_from[layer]; k < layer_from[layer + 1]; ++k)
            if (reaches[k]) {
                const pixel_reach& r = plan.reach[layer][k - layer_from[layer]];
                reaching.push_back({r.y0, r.y1, objects[k]});
            }
        layer_ends[layer] = reaching.size();
    }
    // The objects reaching the box are in `reaching` now: the walk's lists
    // go before the bands' are made (a large map's plan is made at the
    // height of a first paint's memory).
    std::vector<kel_vect_object*>().swap(objects);
    std::vector<std::uint8_t>().swap(reaches);
    plan.objects = reaching.size();
    plan.edges.push_back(top);
    bands = std::max(bands, 1);
    // Each band's objects, layer after layer in list order, as `reaching`
    // holds them.
    auto choose = [&](auto band_of) {
        const std::size_t count_of_bands = plan.edges.size() - 1;
        plan.chosen.assign(count_of_bands, {});
        plan.shared.assign(count_of_bands, {});
        plan.starts.assign(count_of_bands, std::vector<std::uint32_t>(plan.reach.size() + 1, 0));
        // In runs of objects: the first and the last band of each and how
        // many each run gives each band of each layer; then each run puts
        // its objects in the bands' lists at the places the runs before it
        // leave (list order within each band and layer).
        const std::size_t layer_count = plan.reach.size();
        const std::size_t runs = (reaching.size() + run_length - 1) / run_length;
        // given[run][band * layer_count + layer]
        std::vector<std::vector<std::uint32_t>> given(runs);
        auto layer_at = [&](std::size_t k) {
            return std::size_t(std::upper_bound(layer_ends.begin(), layer_ends.end(), k) - layer_ends.begin());
        };
        run_all(runs, [&](std::size_t run) {
            std::vector<std::uint32_t>& counts = given[run];
            counts.assign(count_of_bands * layer_count, 0);
            const std::size_t from = run * run_length, to = std::min(from + run_length, reaching.size());
            std::size_t layer = layer_at(from);
            for (std::size_t k = from; k < to; ++k) {
                while (k >= layer_ends[layer]) ++layer;
                const std::size_t first_band = band_of(reaching[k].y0), last_band = band_of(reaching[k].y1);
                for (std::size_t b = first_band; b <= last_band; ++b) ++counts[b * layer_count + layer];
            }
        });
        // places[run][band * layer_count + layer]: where the run's first
        // object of the layer goes in the band's list.
        std::vector<std::vector<std::uint32_t>> places(runs, std::vector<std::uint32_t>(count_of_bands * layer_count));
        for (std::size_t b = 0; b < count_of_bands; ++b) {
            std::uint32_t at = 0;
            for (std::size_t l = 0; l < layer_count; ++l) {
                plan.starts[b][l] = at;
                for (std::size_t run = 0; run < runs; ++run) {
                    places[run][b * layer_count + l] = at;
                    at += given[run][b * layer_count + l];
                }
            }
            plan.starts[b][layer_count] = at;
            plan.chosen[b].resize(at);
            plan.shared[b].resize(at);
        }
        run_all(runs, [&](std::size_t run) {
            std::vector<std::uint32_t>& place = places[run];
            const std::size_t from = run * run_length, to = std::min(from + run_length, reaching.size());
            std::size_t layer = layer_at(from);
            for (std::size_t k = from; k < to; ++k) {
                while (k >= layer_ends[layer]) ++layer;
                // Each object's bands found again rather than kept (8
                // bytes an object less at the height of the paint).
                const std::size_t first_band = band_of(reaching[k].y0), last_band = band_of(reaching[k].y1);
                for (std::size_t b = first_band; b <= last_band; ++b) {
                    const std::uint32_t i = place[b * layer_count + layer]++;
                    plan.chosen[b][i] = reaching[k].object;
                    plan.shared[b][i] = first_band != last_band ? 1 : 0;
                }
            }
        });
        for (const std::vector<kel_vect_object*>& c : plan.chosen) plan.drawn += c.size();
    };
    if (rows <= least_rows || bands == 1) {
        plan.edges.push_back(bottom);
        choose([](std::int32_t) { return std::size_t(0); });
        return plan;
    }
    // before_first[r]: the work of objects starting at rows under r;
    // before_last[r]: of objects ending at rows under r.
    std::vector<double> before_first(first.size() + 1, 0.0), before_last(last.size() + 1, 0.0);
    for (std::size_t r = 0; r < first.size(); ++r) {
        before_first[r + 1] = before_first[r] + first[r];
        before_last[r + 1] = before_last[r] + last[r];
    }
    // The work of the band of rows a..b (offsets from top, b exclusive).
    auto work = [&](std::int32_t a, std::int32_t b) {
        return before_first[std::size_t(b)] - before_last[std::size_t(a)];
    };
    // Bands as long as the limit allows, each at least least_rows high.
    auto cut = [&](double limit, std::vector<std::int32_t>& edges) {
        edges.clear();
        std::int32_t a = 0;
        while (a < rows) {
            std::int32_t b = std::min(a + least_rows, rows);
            while (b < rows && work(a, b + 1) <= limit) ++b;
            if (rows - b < least_rows) b = rows;
            edges.push_back(b);
            a = b;
        }
    };
    // For each count of bands, the least limit that cuts no more; the
    // count whose bands surely end first on the threads (an object
    // reaching several bands is drawn whole in each: more bands, more
    // work).
    auto cut_in = [&](int count, std::vector<std::int32_t>& edges) {
        double low = 0, high = total + 1;
        std::vector<std::int32_t> tried;
        cut(high, edges);
        for (int step = 0; step < 40 && high - low > 1e-3 * (total + 1); ++step) {
            const double mid = (low + high) / 2;
            cut(mid, tried);
            if (static_cast<int>(tried.size()) <= count) {
                high = mid;
                edges = tried;
            } else {
                low = mid;
            }
        }
    };
    std::vector<std::int32_t> edges, best;
    double best_time = 0;
    for (int count = 1; count <= bands; ++count) {
        cut_in(count, edges);
        if (static_cast<int>(edges.size()) < count) break;  // no more bands fit
        double longest = 0, sum = 0;
        std::int32_t a = 0;
        for (std::int32_t b : edges) {
            const double w = work(a, b) + band_work;
            longest = std::max(longest, w);
            sum += w;
            a = b;
        }
        // Threads taking the bands as they come end by the share of each
        // and one band more at worst (a thread slowed by the machine's
        // other work holds up the end by no more than its last band).
        const double time = sum / std::max(threads, 1) + longest;
        if (best.empty() || time < best_time) {
            best = edges;
            best_time = time;
        }
    }
    for (std::int32_t e : best) plan.edges.push_back(top + e);
    // Each object is drawn in every band from the one of its first row to
    // the one of its last.
    auto band_of = [&](std::int32_t y) {
        return std::size_t(
            std::upper_bound(plan.edges.begin() + 1, plan.edges.end() - 1, std::clamp(y, top, bottom - 1)) -
            plan.edges.begin() - 1);
    };
    choose(band_of);
    return plan;
}

std::size_t kel_map_view::band_layer_count(std::size_t count) const {
    // The page's grid is drawn on this thread only.
    if (page_mode && show_grid) return 0;
    const kel_list& layers = get_layers();
    std::size_t index = 0;
    for (kel_list_node* n = layers.first_node(); n && index < count; n = layers.next_node(n), ++index) {
        const kel_vlayer* layer = layer_of(n);
        if (!layer || !layer->objects) continue;
        if (const kel_gstate* state = layer->get_state(); state && !state->visible) continue;
        for (const kel_vect_object* o : *layer->objects)
            if (o && (o->get_view() != this || !dynamic_cast<const kel_vpoly*>(o))) return index;
    }
    return std::min(count, index);
}

void kel_map_view::paint_layers_over(kel_screen_device& dc, const kel_bounds& device_box, std::size_t from,
                                     std::size_t to, kel_paint_detail detail) {
    draw_layers(cull_box(set_grown_clip(dc, device_box)), dc, from, to, layer_pass::objects, detail);
    dc.destroy_clipping_region();
}

void kel_map_view::paint_over_kept_layers(kel_screen_device& dc, const kel_bounds& device_box, std::size_t count,
                                          kel_paint_detail detail) {
    const kel_bounds world = cull_box(set_grown_clip(dc, device_box));
    if (count > 0) draw_layers(world, dc, count - 1, count, layer_pass::marks, detail);
    draw_layers(world, dc, count, static_cast<std::size_t>(-1), layer_pass::objects_and_marks, detail);
    dc.destroy_clipping_region();
}

void kel_map_view::paint_page(kel_screen_device& dc) {
    place_page_handles();
    paint_page_sheet(dc);
}

void kel_map_view::place_page_handles() {
    // The corner handles follow the sheet (world y up: top is max y).
    const kel_bounds& P = page_bounds;
    corner_handles[0]->set_position(P.min.x, P.max.y);
    corner_handles[1]->set_position(P.max.x, P.max.y);
    corner_handles[2]->set_position(P.max.x, P.min.y);
    corner_handles[3]->set_position(P.min.x, P.min.y);
    for (const auto& handle : corner_handles) handle->half_size = 5;
}

void kel_map_view::paint_page_sheet(kel_screen_device& dc) const {
    const auto [x, y, w, h] = device_rect(*this, page_bounds);
    fill_rect(dc, grey, x - 2000, y - 2000, w + 4000, h + 4000);  // the desk
    fill_rect(dc, kel_screen_black, x + 10, y + 10, w, h);        // the shadow
    fill_rect(dc, kel_screen_white, x, y, w, h);                  // the sheet

    if (!show_grid) return;
    const kel_bounds& P = page_bounds;
    const double width = P.width(), height = P.height();
    const double step = std::max(width, height) / 100;
    if (!(step > 0)) return;
    kel_screen_pen pen;
    pen.color = light_grey;
    dc.set_pen(pen);
    // Lines at start + k step up to the far edge, which gets one when it
    // falls on a step.
    const double slack = step * 1e-9;
    auto line = [this, &dc](double ax, double ay, double bx, double by) {
        kel_vector a, b;
        world_to_device_point({ax, ay, 0}, a);
        world_to_device_point({bx, by, 0}, b);
        dc.draw_line(static_cast<std::int32_t>(a.x), static_cast<std::int32_t>(a.y), static_cast<std::int32_t>(b.x),
                     static_cast<std::int32_t>(b.y));
    };
    for (long k = 0;; ++k) {
        const double gx = P.min.x + static_cast<double>(k) * step;
        if (gx > P.min.x + width + slack) break;
        line(gx, P.max.y, gx, P.min.y);
    }
    for (long k = 0;; ++k) {
        const double gy = P.min.y + static_cast<double>(k) * step;
        if (gy > P.min.y + height + slack) break;
        line(P.min.x, gy, P.max.x, gy);
    }
}

void kel_map_view::draw_objects_in_box(const kel_bounds& world_box, kel_screen_device& dc, bool fill_white) {
    if (fill_white) {
        const auto [x, y, w, h] = device_rect(*this, world_box);
        fill_rect(dc, kel_screen_white, x, y, w, h);
    }
    draw_layers(world_box, dc, 0, static_cast<std::size_t>(-1), layer_pass::objects_and_marks, kel_paint_detail::full);
}

void kel_map_view::draw_layers(const kel_bounds& world_box, kel_screen_device& dc, std::size_t from, std::size_t to,
                               layer_pass pass, kel_paint_detail detail, const std::atomic<bool>* stop,
                               std::span<kel_entity_rings* const> ready_rings, const band_filter* band) {
    // At screen resolution a shape whose box is under half a unit both ways
    // shows nothing the eye can tell from the shapes around it.
    const double least = detail == kel_paint_detail::screen ? 0.5 * world_per_pixel : -1.0;
    auto shown = [&](const kel_vect_object* o) {
        if (!meets_2d(o->bounds, world_box)) return false;
        if (least < 0 || !o->has_vertices()) return true;
        return o->bounds.width() >= least || o->bounds.height() >= least;
    };
    // Without a selected object there is no mark to draw: the second walk
    // over each layer's objects is left out.
    const bool marks = selected_count() > 0;
    const kel_list& layers = get_layers();
    std::size_t index = 0;
    for (kel_list_node* n = layers.first_node(); n && index < to; n = layers.next_node(n), ++index) {
        if (index < from) continue;
        const kel_vlayer* layer = layer_of(n);
        if (!layer || !layer->objects) continue;
        if (const kel_gstate* state = layer->get_state(); state && !state->visible) continue;
        // A band draws the objects reaching its pixels.
        std::span<const pixel_reach> reach;
        if (band) reach = index < band->reach.size() ? std::span<const pixel_reach>(band->reach[index]) : reach;
        const std::int32_t bx0 = band ? band->band.x : 0, by0 = band ? band->band.y : 0;
        const std::int32_t bx1 = band ? band->band.x + band->band.width - 1 : 0;
        const std::int32_t by1 = band ? band->band.y + band->band.height - 1 : 0;
        if (pass != layer_pass::marks) {
            // One painter a layer, knowing its entities' rings: holes stay
            // unpainted.
            kel_screen_painter painter(dc, *this);
            std::optional<kel_entity_rings> own;
            kel_entity_rings* rings = index < ready_rings.size() ? ready_rings[index] : nullptr;
            if (!rings) rings = &own.emplace(*layer->objects);
            painter.set_entity_rings(rings);
            std::uint32_t walked = 0;
            auto draw = [&](kel_vect_object* o) {
                if (!o || !shown(o)) return;
                if (o->get_view() == this)
                    o->paint(painter);
                else
                    o->draw_screen(&dc);
            };
            if (band && !band->starts.empty()) {
                // The band's own objects of this layer: polygons of this
                // view, every one (the plan's layers are those the bands
                // may paint). An object reaching another band is drawn
                // there too: the device may keep what it makes of it.
                if (index + 1 >= band->starts.size()) continue;
                bool shared = false;
                for (std::uint32_t i = band->starts[index]; i < band->starts[index + 1] && i < band->chosen.size();
                     ++i) {
                    if (stop && (++walked & 63) == 0 && stop->load(std::memory_order_relaxed)) break;
                    kel_vect_object* o = band->chosen[i];
                    if (!o || !shown(o)) continue;
                    const bool reaches_another = i < band->shared.size() && band->shared[i] != 0;
                    if (reaches_another != shared) dc.set_figures_shared(shared = reaches_another);
                    o->paint(painter);
                }
                if (shared) dc.set_figures_shared(false);
                if (stop && stop->load(std::memory_order_relaxed)) return;
                continue;
            }
            std::size_t at = 0;
            for (kel_vect_object* o : *layer->objects) {
                // A cancelled painting ends within a few objects.
                if (stop && (++walked & 63) == 0 && stop->load(std::memory_order_relaxed)) return;
                const std::size_t i = at++;
                if (band) {
                    // A list the plan did not see has all its objects drawn.
                    if (i < reach.size()) {
                        const pixel_reach& r = reach[i];
                        if (r.x1 < r.x0 || r.x1 < bx0 || r.x0 > bx1 || r.y1 < by0 || r.y0 > by1) continue;
                    }
                }
                draw(o);
            }
        }
        if (pass == layer_pass::objects || !marks) continue;
        for (kel_vect_object* o : *layer->objects) {
            const kel_gdisplay* d = o ? o->get_display() : nullptr;
            if (d && d->selected && meets_2d(o->bounds, world_box)) o->draw_screen_highlight(&dc);
        }
    }
}

void kel_map_view::paint_feedback(kel_screen_device& dc) const {
    overlay_.draw(dc);
    if (!print_zone_selecting) return;
    const auto [x, y, w, h] = device_rect(*this, kel_bounds(corner_handles[3]->position, corner_handles[1]->position));
    kel_overlay_figure::rectangle(x, y, w, h).draw(dc);
    // Every square takes handle 0's size.
    const double half = corner_handles[0]->half_size * world_per_pixel;
    for (const auto& handle : corner_handles) {
        const kel_vector& p = handle->position;
        const kel_device_rect square =
            device_rect(*this, kel_bounds({p.x - half, p.y - half, 0}, {p.x + half, p.y + half, 0}));
        kel_overlay_figure::handle(square.x, square.y, square.width, square.height).draw(dc);
    }
}

int kel_map_view::compare_display_order(const kel_vect_object* a, const kel_vect_object* b) {
    auto key = [](const kel_vect_object* o) -> double {
        const kel_gdisplay* d = o ? o->get_display() : nullptr;
        if (!d) return 0;
        double position = 0;
        if (d->layer && d->layer->objects && d->node) {
            const kel_vect_list& list = *d->layer->objects;
            std::uint32_t i = 1;
            for (kel_list_node* n = list.first_node(); n; n = list.next_node(n), ++i)
                if (n == d->node) {
                    position = i;
                    break;
                }
        }
        return d->layer_number * 1000000.0 + position;
    };
    const double ka = key(a), kb = key(b);
    return ka > kb ? 1 : ka < kb ? -1 : 0;
}
