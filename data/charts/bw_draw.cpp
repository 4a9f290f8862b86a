/*
 * Lays out box-and-whiskers records as vector objects and shows them as one layer of the view.
 * show_boxplots walks the records forwards to find their common range, fills a plot_frame from it,
 * then walks them backwards to draw, so that the last record lies next to the axis. add_axis and
 * add_record read the frame and collect polylines and texts in a temporary list. Once that list
 * holds something, the old layers are deleted and the view adopts its objects, all under the layer
 * guard.
 */
#include "data/charts/bw_draw.h"

#include <algorithm>
#include <cstdint>

#include "base/containers/list.h"
#include "base/containers/list_view.h"
#include "base/containers/typed_array.h"
#include "base/graphics/color.h"
#include "base/text/string.h"
#include "data/charts/chart_objects.h"
#include "data/math/bw_info.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "geometry/objects/vtext.h"

namespace {

// The view's tooltip mode of box plots: the name of the object under the
// pointer (an exception mark's), else the pointer's x.
constexpr std::int32_t tooltip_box_plot = 9;

// The quantities of the layout (see the header).
struct plot_frame {
    // All in map units and derived from the range a to b. For a = 0 and b = 100: d = 100, m = 5,
    // width = 130 - (-5) = 135 and row = 13.5.
    double a = 0, b = 0, d = 0, m = 0, width = 0, row = 0;
    std::uint32_t n = 0;

    // With row = 13.5 the axis lies at 9 and the first two records at 20.25 and 33.75; the lowest
    // box starts at 18, clear of the axis.
    double axis_y() const { return 2 * row / 3; }
    double row_centre(std::uint32_t k) const { return 1.5 * row + k * row; }
};

void add_axis(kel_vect_list& list, const plot_frame& f) {
    const double y = f.axis_y(), tick = f.row / 12;
    const double xs[] = {f.a, f.a + f.d / 2, f.b};
    // After each tick the path returns to the axis, so a single polyline draws the axis and its
    // three ticks.
    kel_chart_keep(list, kel_chart_line({{xs[0], y, 0},
                                         {xs[0], y - tick, 0},
                                         {xs[0], y, 0},
                                         {xs[1], y, 0},
                                         {xs[1], y - tick, 0},
                                         {xs[1], y, 0},
                                         {xs[2], y, 0},
                                         {xs[2], y - tick, 0},
                                         {xs[2], y, 0}},
                                        kel_color_black));
    for (double x : xs) {
        kel_string words;
        (void)words.set_double_fixed(x, kel_bw_draw::tick_digits, kel_bw_draw::tick_decimals);
        kel_chart_keep(list, kel_chart_text(words, {x, f.row / 3 - f.row / 12, 0}, kel_anchor_centre, f.row / 3));
    }
}

void add_record(kel_vect_list& list, const plot_frame& f, const kel_bw_info& r, std::uint32_t k) {
    const double y = f.row_centre(k), h = f.row / 6;
    const double wi = r.lower_whisker(), qi = r.lower_quartile(), me = r.median(), qs = r.upper_quartile(),
                 ws = r.upper_whisker();
    // One unbroken path: it doubles back over the caps, and the box's top edge is drawn in two
    // parts, from the lower quartile to the median and later from the upper quartile to the median
    // and back.
    kel_chart_keep(list, kel_chart_line({{wi, y - h, 0},
                                         {wi, y + h, 0},
                                         {wi, y, 0},
                                         {qi, y, 0},
                                         {qi, y - h, 0},
                                         {qi, y + h, 0},
                                         {me, y + h, 0},
                                         {me, y - h, 0},
                                         {qi, y - h, 0},
                                         {qs, y - h, 0},
                                         {qs, y + h, 0},
                                         {me, y + h, 0},
                                         {qs, y + h, 0},
                                         {qs, y, 0},
                                         {ws, y, 0},
                                         {ws, y + h, 0},
                                         {ws, y - h, 0}},
                                        kel_color_black));
    const kel_array* names = r.exception_names();
    const std::span<const double> values = r.exception_values();
    // Values are counted from 0 but names from 1, hence j + 1 below. A mark without a name is
    // still drawn.
    for (std::uint32_t j = 0; j < r.exception_count() && j < values.size(); ++j) {
        auto mark = kel_chart_line({{values[j], y - f.row / 12, 0}, {values[j], y + f.row / 12, 0}}, kel_color_black);
        if (mark && names)
            if (const kel_string* name = names->get_string(j + 1)) mark->set_name(name);
        kel_chart_keep(list, std::move(mark));
    }
    // Stays empty when the record has no data name.
    kel_string label;
    if (const kel_string* name = r.dad_name()) (void)label.assign(name);
    kel_chart_keep(list, kel_chart_text(label, {f.b + 2 * f.m, y - f.row / 6, 0}, kel_anchor_baseline_left, f.row / 3));
}

}  // namespace

kel_bw_draw::kel_bw_draw(wxWindow* parent, wxWindowID id) : kel_wxdom(parent, id, wxDefaultPosition, wxDefaultSize) {
    set_tooltip_mode(tooltip_box_plot);
}

void kel_bw_draw::show_boxplots(const kel_list& records) {
    plot_frame f;
    // Starting values beyond ordinary data, so that the first record replaces both.
    f.a = 1e30;
    f.b = -1e30;
    for (const kel_bw_info* r : kel_list_view<kel_bw_info>(records))
        if (r) {
            f.a = std::min(f.a, r->minimum());
            f.b = std::max(f.b, r->maximum());
            // Null entries are not counted, so they take up no row in the height computed below.
            ++f.n;
        }
    kel_layers_guard hold(*this);
    if (f.n == 0) {
        // Nothing to scale: an empty view.
        while (const kel_vlayer* layer = layer_of(get_layers().first_node()))
            if (!delete_layer(layer->number)) break;
        Refresh();
        return;
    }
    // A zero range would make the width and the row height zero. Returning here, before any layer
    // is deleted, keeps the current drawing.
    if (f.a == f.b) return;

    auto list = kel_make<kel_vect_list>();
    if (!list) return;
    f.d = f.b - f.a;
    f.m = 5 * f.d / 100;
    f.width = (f.b + 6 * f.m) - (f.a - f.m);
    f.row = f.width / 10;
    const double w = GetSize().x - width_margin;
    // The six margins on the right leave room for the data names, which start two margins past b.
    const kel_bounds extent({f.a - f.m, 0, 0}, {f.b + 6 * f.m, (f.n + 1) * f.row, 0});
    set_extent_and_device_area(extent, kel_bounds({0, 0, 0}, {w, (f.n + 1) * w / 10, 0}));
    // The device area has the extent's proportions: the extent fills it.
    zoom_to_rect(extent);

    add_axis(*list, f);
    // Advances only for records drawn, in step with f.n, so a null entry leaves no gap between
    // rows.
    std::uint32_t k = 0;
    for (kel_list_node* node = records.last_node(); node; node = records.previous_node(node))
        if (const kel_bw_info* r = kel_list_item<kel_bw_info>(node)) add_record(*list, f, *r, k++);

    if (list->count() > 0) {
        // Takes the first layer anew each time, as deleting changes the list; a refused deletion
        // ends the loop, which would otherwise never finish.
        while (const kel_vlayer* layer = layer_of(get_layers().first_node()))
            if (!delete_layer(layer->number)) break;
        // The layer takes the objects; the list's nodes go with it.
        if (!adopt_layer(list.get(), true, false, false, true)) list->delete_all();
    }
    Refresh();
}
