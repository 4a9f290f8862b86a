// The metafile painter's figures: rectangles and arcs as polygons of whole
// metafile units (each figure with its own rounding), the point symbol in
// whole pixels.
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "geometry/devices/emf_painter.h"
#include "geometry/devices/figures.h"
#include "geometry/devices/patterns.h"
#include "geometry/viewmodel/view_model.h"

namespace {

// floor(v + 0.5), kept finite; NaN gives 0 as every metafile coordinate.
double nearest(double v) {
    if (std::isnan(v)) return 0.0;
    return std::floor(v + 0.5);
}

}  // namespace

// The corners land at (nearest(x), h - nearest(y)). The painter's own
// conversion truncates: a corner already whole keeps its place under it.
void kel_emf_painter::rect_corners(const kel_bounds& device_box, kel_vector (&out)[5]) const {
    kel_rect_outline(device_box, out);
    for (kel_vector& p : out) p = {nearest(p.x), nearest(p.y), 0.0};
}

// The outline's points land at (floor(x + 0.5), floor(h - y + 0.5)): a
// device y of h - floor(h - y + 0.5), whole since h is, gives exactly that
// through the painter's conversion.
void kel_emf_painter::arc_points(const kel_arc_figure& arc) {
    arc_points_.resize(arc.outline.size());
    const double h = height_;
    for (std::size_t i = 0; i < arc.outline.size(); ++i)
        arc_points_[i] = {nearest(arc.outline[i].x), h - nearest(h - arc.outline[i].y), 0.0};
}

bool kel_emf_painter::begin_clip_arc(const kel_arc_figure& arc) {
    if (arc.open) return false;
    arc_points(arc);
    return begin_clip(arc_points_);
}

kel_emf_handle kel_emf_painter::create_arc_pen(const kel_stroke_style* stroke) {
    if (!metafile_) return {};
    if (!stroke || !stroke->color) return metafile_->create_pen(kel_emf_pen::null, 0, 0);
    const kel_emf_log_brush colour{kel_emf_brush_style::solid, kel_emf_color_of(*stroke->color)};
    const std::int32_t w = std::max(0, kel_emf_trunc(stroke->width));
    if (stroke->dash && w == 0) {
        const std::vector<std::uint32_t> style =
            kel_emf_dash_style(kel_dash_device_lengths(stroke->dash->desc_list, view_.pixels_per_world));
        const bool has_length = std::any_of(style.begin(), style.end(), [](std::uint32_t e) { return e > 0; });
        if (has_length && style.size() <= kel_emf_pen::max_style_entries)
            return metafile_->ext_create_pen(kel_emf_pen::geometric | kel_emf_pen::user_style, 1, colour, style);
    }
    return metafile_->ext_create_pen(kel_emf_pen::geometric | kel_emf_pen::solid, static_cast<std::uint32_t>(w),
                                     colour);
}

void kel_emf_painter::draw_arc(const kel_arc_figure& arc, const kel_color* fill, const kel_stroke_style* stroke) {
    if (!metafile_ || arc.outline.empty()) return;
    arc_points(arc);
    const std::span<const kel_emf_point> outline = to_metafile(arc_points_);
    kel_emf_selection brush(*metafile_, create_fill_brush(arc.open ? nullptr : fill));
    kel_emf_selection pen(*metafile_, create_arc_pen(stroke));
    if (!brush || !pen) return;
    if (arc.open)
        (void)metafile_->polyline(outline);
    else
        (void)metafile_->polygon(outline);
}

void kel_emf_painter::draw_point_symbol(const kel_bounds& device_box, const kel_color* cross, const kel_color* diamond,
                                        const kel_gdash*) {
    if (!metafile_ || (!cross && !diamond)) return;
    const kel_pixel_symbol s = kel_pixel_symbol_of(device_box);
    const std::int64_t h = height_;
    const std::int64_t Y = h - s.cy;
    auto i = [](std::int64_t v) { return kel_emf_trunc(static_cast<double>(v)); };
    if (cross) {
        // A line leaves out its end point: each arm reaches one unit further.
        kel_emf_selection pen(*metafile_, metafile_->create_pen(kel_emf_pen::solid, 0, kel_emf_color_of(*cross)));
        if (pen) {
            (void)metafile_->move_to_ex(i(s.cx), i(Y + s.ay));
            (void)metafile_->line_to(i(s.cx), i(Y - s.ay - 1));
            (void)metafile_->move_to_ex(i(s.cx - s.ax), i(Y));
            (void)metafile_->line_to(i(s.cx + s.ax + 1), i(Y));
        }
    }
    if (diamond) {
        const kel_emf_point corners[5] = {{i(s.x0), i(Y)},
                                          {i(s.cx), i(h - (s.y0 + s.sh - 1))},
                                          {i(s.x0 + s.sw - 1), i(Y)},
                                          {i(s.cx), i(h - s.y0)},
                                          {i(s.x0), i(Y)}};
        with_objects(diamond, nullptr, [&](kel_emf_writer& w) { (void)w.polygon(corners); });
    }
}
