/*
 * Turns a computed linear record into vector objects in the caller's list. Every position is
 * divided by the record's largest x or y, so the axes, the labels and the points share one scale
 * that ends at 1. The helpers return null when an object cannot be made, and keep_object skips
 * nulls, so one failure costs one object and the rest of the chart is still built.
 */
#include "data/charts/linear_chart.h"

#include <initializer_list>

#include "base/containers/typed_array.h"
#include "base/graphics/color.h"
#include "base/text/string.h"
#include "data/math/linear_info.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoint.h"
#include "geometry/objects/vpoly.h"
#include "geometry/objects/vrect.h"
#include "geometry/objects/vtext.h"

namespace {

kel_owned<kel_vpoly> chart_line(std::initializer_list<kel_vector> points) {
    auto line = kel_make<kel_vpoly>();
    if (!line) return line;
    // A point that cannot be added discards the whole line.
    for (const kel_vector& p : points)
        if (!line->add_point(p)) return {};
    line->set_stroke_color(kel_color_black);
    line->set_thickness(0);
    return line;
}

kel_owned<kel_vtext> chart_text(const kel_string& words, const kel_vector& at, std::uint16_t anchor) {
    auto text = kel_make<kel_vtext>();
    if (!text) return text;
    text->set_text(&words);
    text->set_anchor(anchor);
    text->set_size(0, kel_linear_text_height);
    text->move_to_with_anchor(anchor, at);
    text->set_stroke_color(kel_color_black);
    return text;
}

// Ownership passes to the list only after a successful append; otherwise the object is freed on
// return.
template <class T>
void keep_object(kel_vect_list& list, kel_owned<T> object) {
    if (object && list.append(object.get())) (void)object.release();
}

// The number written grouped by thousands, as a text at the point.
kel_owned<kel_vtext> number_text(double value, const kel_vector& at, std::uint16_t anchor) {
    kel_string words;
    (void)words.set_double_grouped(value);
    return chart_text(words, at, anchor);
}

}  // namespace

bool kel_build_linear_chart(const kel_linear_info& info, kel_vect_list& chart) {
    // Both maxima are divisors below, so zero and negative ones are refused before anything is
    // appended.
    if (!info.computed() || !(info.max_x() > 0) || !(info.max_y() > 0)) return false;
    // The corner where the axes meet: min_x = 20 and max_x = 80 give x0 = 0.25, and a sample at x
    // = 40 lands at 0.5.
    const double x0 = info.min_x() / info.max_x(), y0 = info.min_y() / info.max_y();

    keep_object(chart, chart_line({{1, y0}, {x0, y0}, {x0, 1}}));
    keep_object(chart, number_text(info.min_x(), {x0, y0 - 0.2}, kel_anchor_baseline_centre));
    keep_object(chart, number_text(info.max_x(), {1, y0 - 0.2}, kel_anchor_baseline_centre));
    keep_object(chart, number_text(info.min_y(), {x0 - 0.1, y0}, kel_anchor_baseline_right));
    keep_object(chart, number_text(info.max_y(), {x0 - 0.1, 1}, kel_anchor_baseline_right));
    keep_object(chart, chart_text(*info.x_name(), {1.1, y0}, kel_anchor_baseline_left));
    keep_object(chart, chart_text(*info.y_name(), {x0, 1.1}, kel_anchor_baseline_left));

    // The fitted direction, clipped to the chart's box grown by 0.1.
    const kel_vector b = info.barycenter(), d = info.direction();
    const kel_vector from(b.x - 2 * d.x, b.y - 2 * d.y), to(b.x + 2 * d.x, b.y + 2 * d.y);
    // Going back to the start closes the path, as the clipping works on a polygon.
    auto line = chart_line({from, to, from});
    auto frame = kel_make<kel_vrect>();
    if (line && frame) {
        kel_bounds box({x0, y0, 0}, {1, 1, 0});
        // With x0 = 0.25 and y0 = 0.5 the box becomes (0.15, 0.4) to (1.1, 1.1).
        box.inflate_2d(0.1);
        frame->set_box(box);
        kel_owned<kel_vpoly> clipped(frame->clip_polygon(line.get()));
        // Fewer than two points make no line, so a direction that misses the box is left out.
        if (clipped && clipped->count() >= 2) {
            clipped->set_stroke_color(kel_color_black);
            clipped->set_thickness(0);
            keep_object(chart, std::move(clipped));
        }
    }

    const kel_color* blue = kel_color_pool_get_rgb(0, 0, 255);
    const auto xs = info.x_values(), ys = info.y_values();
    const kel_array* ids = info.identifiers();
    const kel_array* names = info.names();
    // Stops at the shortest of the count and the two arrays, so no value is read past its end.
    for (std::uint32_t i = 0; i < info.data_count() && i < xs.size() && i < ys.size(); ++i) {
        auto point = kel_make<kel_vpoint>();
        if (!point) continue;
        point->move_to({xs[i] / info.max_x(), ys[i] / info.max_y()});
        // The text arrays count from 1, the values from 0.
        if (ids)
            if (const kel_string* id = ids->get_string(i + 1)) point->set_id(id);
        if (names)
            if (const kel_string* name = names->get_string(i + 1)) point->set_name(name);
        point->set_fill_color(blue);
        keep_object(chart, std::move(point));
    }
    // True means the record could be drawn, even if some objects were left out.
    return true;
}
