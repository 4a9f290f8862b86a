/*
 * Turns device-space shapes, clips and patterns into enhanced-metafile records, flipping y from up
 * to down and narrowing doubles to 32-bit integers. Outlines are converted into the shared buffer
 * points_, then a brush and a pen are created and held by kel_emf_selection guards while the
 * record is written. Later conversions reuse points_ and ring_counts_, so a record must be written
 * before another outline is converted. Pattern geometry arrives already flipped and is only
 * truncated or rounded here. Clips are recorded as paths, and clipping_ remembers whether there is
 * one to remove.
 */
#include "geometry/devices/emf_painter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/containers/list.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "geometry/devices/emf_dc.h"
#include "geometry/viewmodel/view_model.h"

namespace {

constexpr double int32_low = std::numeric_limits<std::int32_t>::min();
constexpr double int32_high = std::numeric_limits<std::int32_t>::max();

// Casting a NaN or an out-of-range double to an integer is undefined in C++, so NaN becomes 0 and
// the rest is clamped first: 3e9 gives 2147483647, minus infinity gives -2147483648.
std::int32_t held(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<std::int32_t>(std::clamp(v, int32_low, int32_high));
}

// Widths of pens: never negative.
std::int32_t pen_width(double w) { return std::max(0, kel_emf_trunc(w)); }

}  // namespace

std::int32_t kel_emf_trunc(double v) { return held(std::trunc(v)); }

// Halves go upward for both signs: 2.5 gives 3 and -2.5 gives -2, where std::round would give -3.
std::int32_t kel_emf_round(double v) { return held(std::floor(v + 0.5)); }

kel_emf_point kel_emf_point_of(const kel_vector& device, std::int32_t page_height) {
    // The y is truncated before it is subtracted: on a page 1000 high, 10.7 lands at 990, while
    // truncating 989.3 would give 989. The 64-bit subtraction keeps a far negative y from
    // overflowing before held clamps it.
    const std::int64_t y = std::int64_t{page_height} - kel_emf_trunc(device.y);
    return {kel_emf_trunc(device.x), held(static_cast<double>(y))};
}

std::uint32_t kel_emf_color_of(const kel_color& color) { return kel_emf_rgb(color.red, color.green, color.blue); }

std::vector<std::uint32_t> kel_emf_dash_style(std::span<const double> lengths) {
    std::vector<std::uint32_t> out;
    out.reserve(lengths.size());
    for (double d : kel_dash_rotated(lengths))
        out.push_back(static_cast<std::uint32_t>(std::max(0, kel_emf_trunc(std::ceil(d)))));
    return out;
}

bool kel_gdi_hatch_style(double angle1, double angle2, kel_emf_hatch_style& style) {
    auto rounded = [](double a) { return std::floor(a / 45.0 + 0.5) * 45.0; };
    const double a1 = rounded(angle1), a2 = rounded(angle2);
    if (a1 == a2) {
        if (a1 == 0 || a1 == 180)
            style = kel_emf_hatch_style::horizontal;
        else if (a1 == 90)
            style = kel_emf_hatch_style::vertical;
        else if (a1 == 45)
            style = kel_emf_hatch_style::bdiagonal;
        else if (a1 == 135)
            style = kel_emf_hatch_style::fdiagonal;
        else
            return false;
        return true;
    }
    // The second angle counts only by being different: 45 with 90 gives the diagonal cross, 90
    // with 45 the upright one.
    if (a1 == 0 || a1 == 90 || a1 == 180)
        style = kel_emf_hatch_style::cross;
    else if (a1 == 45 || a1 == 135)
        style = kel_emf_hatch_style::diagcross;
    else
        return false;
    return true;
}

void kel_gdi_hatch_brush(const kel_ghatch& hatch, kel_emf_log_brush& brush) {
    if (!hatch.desc_list1 || hatch.desc_list1->count() < 2) return;
    const bool two = hatch.desc_list2 && hatch.desc_list2->count() >= 2;
    (void)kel_gdi_hatch_style(hatch.angle1, two ? hatch.angle2 : hatch.angle1, brush.hatch);
}

// ---------------------------------------------------------------- selection

kel_emf_selection::kel_emf_selection(kel_emf_writer& metafile, kel_emf_handle created)
    : metafile_(metafile), own_(created) {
    if (!own_) return;
    previous_ = metafile_.select_object(own_);
    // A null answer means the select was refused. Clearing own_ after the delete keeps the
    // destructor from deleting the object again and makes the bool test false.
    if (!previous_) {  // not selected: nothing to hold
        (void)metafile_.delete_object(own_);
        own_ = {};
    }
}

kel_emf_selection::~kel_emf_selection() {
    if (!own_) return;
    // The old object goes back first because GDI objects must not be deleted while they are still
    // selected.
    if (previous_) metafile_.select_object(previous_);
    (void)metafile_.delete_object(own_);
}

void kel_emf_selection::replace(kel_emf_handle created) {
    if (!created) return;
    // The new object is selected before the owned one is deleted, so the owned one is no longer in
    // use by then. If the select is refused, the owned one stays selected.
    const kel_emf_handle replaced = metafile_.select_object(created);
    if (!replaced) {
        (void)metafile_.delete_object(created);
        return;
    }
    // Only a replacement into an empty guard records what to put back. After replacing with A, B
    // and C in turn, previous_ is still the object from before A, and A and B are deleted.
    if (!own_) {
        previous_ = replaced;
    } else {
        (void)metafile_.delete_object(own_);
    }
    own_ = created;
}

// ---------------------------------------------------------------- painter

kel_emf_painter::kel_emf_painter(kel_emf_dc& dc, const kel_view_model& view)
    : kel_painter(view), metafile_(dc.metafile), height_(dc.page_height) {}

std::span<const kel_emf_point> kel_emf_painter::to_metafile(std::span<const kel_vector> points) {
    points_.resize(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) points_[i] = to_metafile(points[i]);
    return points_;
}

kel_emf_handle kel_emf_painter::create_fill_brush(const kel_color* fill) {
    if (!metafile_) return {};
    // A null-style brush is still a real object. A null handle instead would look like a failed
    // creation to with_objects, which would then skip the whole shape, outline included.
    if (!fill) return metafile_->create_brush_indirect({kel_emf_brush_style::null, 0});
    return metafile_->create_brush_indirect({kel_emf_brush_style::solid, kel_emf_color_of(*fill)});
}

kel_emf_handle kel_emf_painter::create_stroke_pen(const kel_stroke_style* stroke) {
    if (!metafile_) return {};
    if (!stroke || !stroke->color) return metafile_->create_pen(kel_emf_pen::null, 0, 0);
    const kel_emf_log_brush colour{kel_emf_brush_style::solid, kel_emf_color_of(*stroke->color)};
    const std::uint32_t kind = kel_emf_pen::geometric | kel_emf_pen::join_miter;
    const std::int32_t w = pen_width(stroke->width);
    // Only a width that truncates to 0 can carry the dash: 0.6 gives a dashed pen 1 wide, 1.5 a
    // solid pen 1 wide.
    if (stroke->dash && w == 0) {
        const std::vector<std::uint32_t> style =
            kel_emf_dash_style(kel_dash_device_lengths(stroke->dash->desc_list, view_.pixels_per_world));
        const bool has_length = std::any_of(style.begin(), style.end(), [](std::uint32_t e) { return e > 0; });
        if (has_length && style.size() <= kel_emf_pen::max_style_entries)
            return metafile_->ext_create_pen(kind | kel_emf_pen::user_style, 1, colour, style);
        return metafile_->ext_create_pen(kind | kel_emf_pen::solid, 1, colour);
    }
    return metafile_->ext_create_pen(kind | kel_emf_pen::solid, static_cast<std::uint32_t>(w), colour);
}

void kel_emf_painter::begin_object(const kel_bounds& device_box) {
    kel_painter::begin_object(device_box);
    // In the opaque mode GDI would paint the gaps of dashed lines with the background colour.
    if (metafile_) (void)metafile_->set_bk_mode(kel_emf_bk_mode::transparent);
}

bool kel_emf_painter::begin_clip(std::span<const kel_vector> points) {
    if (!metafile_ || points.size() < 3) return false;
    const std::span<const kel_emf_point> outline = to_metafile(points);
    if (!metafile_->set_poly_fill_mode(kel_emf_poly_fill_mode::alternate) || !metafile_->begin_path()) return false;
    const bool drawn = metafile_->polygon(outline);
    // end_path is evaluated first, so the path bracket is closed even when the polygon was
    // refused; testing drawn first would leave it open.
    if (!metafile_->end_path() || !drawn) return false;
    // Copy mode replaces the current clip instead of intersecting with it, so clips do not nest: a
    // second begin_clip drops the first, and one end_clip removes all clipping.
    if (!metafile_->select_clip_path(kel_emf_region_mode::copy)) return false;
    clipping_ = true;
    return true;
}

// A poly-polygon reads the points as one run split up by the counts, so both buffers are filled in
// step. Rings of 4, 2 and 5 points give 9 points and the counts 4 and 5.
std::span<const std::uint32_t> kel_emf_painter::to_metafile_rings(std::span<const std::span<const kel_vector>> rings) {
    points_.clear();
    ring_counts_.clear();
    for (std::span<const kel_vector> ring : rings) {
        if (ring.size() < 3) continue;
        for (const kel_vector& p : ring) points_.push_back(to_metafile(p));
        ring_counts_.push_back(static_cast<std::uint32_t>(ring.size()));
    }
    return ring_counts_;
}

bool kel_emf_painter::begin_clip_area(std::span<const std::span<const kel_vector>> rings) {
    if (!metafile_ || to_metafile_rings(rings).empty()) return false;
    if (!metafile_->set_poly_fill_mode(kel_emf_poly_fill_mode::alternate) || !metafile_->begin_path()) return false;
    const bool drawn = metafile_->poly_polygon(points_, ring_counts_);
    if (!metafile_->end_path() || !drawn) return false;
    if (!metafile_->select_clip_path(kel_emf_region_mode::copy)) return false;
    clipping_ = true;
    return true;
}

void kel_emf_painter::fill_area(std::span<const std::span<const kel_vector>> rings, const kel_color& fill) {
    if (!metafile_ || to_metafile_rings(rings).empty()) return;
    if (!metafile_->set_poly_fill_mode(kel_emf_poly_fill_mode::alternate)) return;
    with_objects(&fill, nullptr, [&](kel_emf_writer& w) { (void)w.poly_polygon(points_, ring_counts_); });
}

void kel_emf_painter::end_clip() {
    if (!metafile_ || !clipping_) return;
    clipping_ = false;
    (void)metafile_->ext_select_clip_rgn_none(kel_emf_region_mode::copy);
}

// The centre is mirrored along with the box: on a page 1000 high, (300, 200) becomes (300, 800).
// The strokes and dots computed from this place need no second flip.
kel_hatch_place kel_emf_painter::place_for(double angle) const {
    const kel_vector centre = box_centre();
    return hatch_place(angle, {centre.x, height_ - centre.y, 0.0}, visible_box_flipped(height_));
}

void kel_emf_painter::fill_gradient(const kel_ggrad& gradient) {
    if (!metafile_) return;
    const std::vector<kel_gradient_step> steps = kel_compute_gradient_steps(
        kel_pattern_device::metafile, gradient, pattern_box_, height_, visible_box_flipped(height_));
    if (steps.empty()) return;
    // An ellipse record fills its inside with the current brush, so without the hollow one each
    // circle would paint over what lies within it.
    kel_emf_selection hollow(*metafile_, metafile_->create_brush_indirect({kel_emf_brush_style::null, 0}));
    if (!hollow) return;
    for (const kel_gradient_step& s : steps) {
        kel_emf_selection pen(*metafile_,
                              metafile_->create_pen(kel_emf_pen::solid, 2, kel_emf_rgb(s.red, s.green, s.blue)));
        if (!pen) return;
        if (s.circle) {
            (void)metafile_->ellipse({kel_emf_trunc(s.x1 - s.r), kel_emf_trunc(s.y1 - s.r), kel_emf_trunc(s.x1 + s.r),
                                      kel_emf_trunc(s.y1 + s.r)});
        } else {
            (void)metafile_->move_to_ex(kel_emf_trunc(s.x1), kel_emf_trunc(s.y1));
            (void)metafile_->line_to(kel_emf_trunc(s.x2), kel_emf_trunc(s.y2));
        }
    }
}

// hatch_lines and hatch_dots use metafile_ without testing it, so they may run only after this has
// answered true.
bool kel_emf_painter::begin_hatch(const kel_ghatch&, const kel_color&) { return metafile_ != nullptr; }

void kel_emf_painter::hatch_lines(std::span<const double> lengths, double angle, const kel_color& c) {
    const std::uint32_t color = kel_emf_color_of(c);
    const kel_hatch_lines lines = kel_compute_hatch_lines(kel_pattern_device::metafile, lengths, place_for(angle));
    if (lines.strokes.empty()) return;
    // Starts empty: the first replace below records the pen to put back, and the destructor
    // restores it on every way out, including the early return.
    kel_emf_selection pen(*metafile_, {});
    for (const kel_hatch_stroke& l : lines.strokes) {
        const kel_emf_handle next = metafile_->create_pen(kel_emf_pen::solid, pen_width(std::max(l.width, 1.0)), color);
        if (!next) return;
        pen.replace(next);
        (void)metafile_->move_to_ex(kel_emf_trunc(l.x1), kel_emf_trunc(l.y1));
        (void)metafile_->line_to(kel_emf_trunc(l.x2), kel_emf_trunc(l.y2));
    }
}

void kel_emf_painter::hatch_dots(std::span<const double> lengths, double angle, const kel_color& c) {
    const std::uint32_t color = kel_emf_color_of(c);
    const kel_hatch_dots dots = kel_compute_hatch_dots(kel_pattern_device::metafile, lengths, place_for(angle));
    if (dots.centres.empty()) return;
    kel_emf_selection brush(*metafile_, metafile_->create_brush_indirect({kel_emf_brush_style::solid, color}));
    kel_emf_selection pen(*metafile_, metafile_->create_pen(kel_emf_pen::solid, 0, color));
    if (!brush || !pen) return;
    const double r = dots.diameter / 2.0;
    // Here c is a dot's centre and hides the colour parameter, so the colour has to be converted
    // above. A centre x of 10.2 with a diameter of 3 gives a box from 9 to 12.
    for (const kel_vector& c : dots.centres)
        (void)metafile_->ellipse(
            {kel_emf_round(c.x - r), kel_emf_round(c.y - r), kel_emf_round(c.x + r), kel_emf_round(c.y + r)});
}

void kel_emf_painter::draw_shape(std::span<const kel_vector> points, bool closed, const kel_color* fill,
                                 const kel_stroke_style* stroke) {
    if (!metafile_ || points.empty()) return;
    // The span points into points_. Creating the brush and pen does not touch that buffer, so the
    // span is still valid when the lambda runs.
    const std::span<const kel_emf_point> shape = to_metafile(points);
    with_objects(closed ? fill : nullptr, stroke, [&](kel_emf_writer& w) {
        if (closed)
            (void)w.polygon(shape);
        else
            (void)w.polyline(shape);
    });
}
