#include "geometry/screen/cairo_image_device.h"

#include <cairo.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "geometry/screen/cairo_calls_table.h"

namespace {

// A closed figure as the toolkit traces it: the first point again at the
// end, then the close; every point shifted by the offset (exact: half
// units are whole steps of cairo's fixed point).
void trace_closed(const kel_cairo_calls& c, cairo_t* cr, std::span<const kel_screen_point> points, bool close,
                  double offset) {
    c.cairo_move_to(cr, points[0].x + offset, points[0].y + offset);
    for (std::size_t i = 1; i < points.size(); ++i) c.cairo_line_to(cr, points[i].x + offset, points[i].y + offset);
    c.cairo_line_to(cr, points[0].x + offset, points[0].y + offset);
    if (close) c.cairo_close_path(cr);
}

}  // namespace

// ==================================================================== image

kel_screen_image::kel_screen_image(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                   const kel_cairo_calls& calls)
    : calls_(&calls), x_(x), y_(y), width_(std::max(width, 0)), height_(std::max(height, 0)) {
    if (width_ == 0 || height_ == 0) return;
    surface_ = calls_->cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_);
    if (calls_->cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
        calls_->cairo_surface_destroy(surface_);
        surface_ = nullptr;
        return;
    }
    // Device units reach the surface shifted by the image's corner.
    calls_->cairo_surface_set_device_offset(surface_, -x_, -y_);
    cairo_t* cr = calls_->cairo_create(surface_);
    calls_->cairo_set_source_rgb(cr, 1, 1, 1);
    calls_->cairo_paint(cr);
    calls_->cairo_destroy(cr);
}

kel_screen_image::kel_screen_image(_cairo_surface* shared)
    : calls_(&kel_cairo_linked_calls()),
      x_(0),
      y_(0),
      width_(cairo_image_surface_get_width(shared)),
      height_(cairo_image_surface_get_height(shared)),
      surface_(cairo_surface_reference(shared)) {}

kel_screen_image::~kel_screen_image() {
    if (surface_) calls_->cairo_surface_destroy(surface_);
}

std::vector<std::uint8_t> kel_screen_image::rgb() const {
    std::vector<std::uint8_t> out(std::size_t(width_) * height_ * 3);
    if (!surface_) return out;
    calls_->cairo_surface_flush(surface_);
    const unsigned char* data = calls_->cairo_image_surface_get_data(surface_);
    const int stride = calls_->cairo_image_surface_get_stride(surface_);
    std::size_t at = 0;
    for (int row = 0; row < height_; ++row) {
        const auto* pixel = reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t(row) * stride);
        for (int column = 0; column < width_; ++column, at += 3) {
            const std::uint32_t p = pixel[column];
            out[at] = static_cast<std::uint8_t>(p >> 16);
            out[at + 1] = static_cast<std::uint8_t>(p >> 8);
            out[at + 2] = static_cast<std::uint8_t>(p);
        }
    }
    return out;
}

wxImage kel_screen_image::to_image() const {
    if (!surface_) return wxImage();
    wxImage image(width_, height_, false);
    const std::vector<std::uint8_t> pixels = rgb();
    std::memcpy(image.GetData(), pixels.data(), pixels.size());
    return image;
}

bool kel_screen_image::copy_to(wxBitmap& bitmap, const kel_screen_rect& part) const {
    if (!surface_ || !bitmap.IsOk()) return true;
    wxMemoryDC memory(bitmap);
    wxGraphicsContext* gc = memory.GetGraphicsContext();
    if (!gc || !gc->GetRenderer() || gc->GetRenderer()->GetName() != "cairo") return false;
    auto* cr = static_cast<cairo_t*>(gc->GetNativeContext());
    // Parts may have been copied in by copy_part_from.
    calls_->cairo_surface_mark_dirty(surface_);
    calls_->cairo_surface_flush(surface_);
    // The toolkit's context is the linked library's: pixels of a private
    // copy's surface reach it through a surface of the linked library over
    // the same memory.
    cairo_surface_t* source = surface_;
    if (!kel_cairo_calls_linked(*calls_)) {
        source = cairo_image_surface_create_for_data(calls_->cairo_image_surface_get_data(surface_), CAIRO_FORMAT_RGB24,
                                                     width_, height_, calls_->cairo_image_surface_get_stride(surface_));
        cairo_surface_set_device_offset(source, -x_, -y_);
    }
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_reset_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_rectangle(cr, x_, y_, width_, height_);
    cairo_clip(cr);
    cairo_rectangle(cr, part.x, part.y, part.width, part.height);
    cairo_fill(cr);
    cairo_restore(cr);
    if (source != surface_) cairo_surface_destroy(source);
    return true;
}

void kel_screen_image::copy_part_from(const kel_screen_image& from, const kel_screen_rect& part) {
    if (!surface_ || !from.surface_ || from.x_ != x_ || from.y_ != y_ || from.width_ != width_ ||
        from.height_ != height_)
        return;
    const std::int32_t x0 = std::max(part.x, x_) - x_, y0 = std::max(part.y, y_) - y_;
    const std::int32_t x1 = std::min(part.x + part.width, x_ + width_) - x_;
    const std::int32_t y1 = std::min(part.y + part.height, y_ + height_) - y_;
    if (x1 <= x0 || y1 <= y0) return;
    // Drawing on an image surface writes its pixels at once: they are
    // there to read.
    const unsigned char* source = from.calls_->cairo_image_surface_get_data(from.surface_);
    unsigned char* target = calls_->cairo_image_surface_get_data(surface_);
    const int from_stride = from.calls_->cairo_image_surface_get_stride(from.surface_);
    const int stride = calls_->cairo_image_surface_get_stride(surface_);
    const std::size_t offset = std::size_t(x0) * 4, bytes = std::size_t(x1 - x0) * 4;
    for (std::int32_t row = y0; row < y1; ++row)
        std::memcpy(target + std::ptrdiff_t(row) * stride + offset, source + std::ptrdiff_t(row) * from_stride + offset,
                    bytes);
}

// ==================================================================== bitmap pixels

kel_bitmap_pixels::kel_bitmap_pixels(wxBitmap& bitmap) {
    if (!bitmap.IsOk()) return;
    memory_ = std::make_unique<wxMemoryDC>(bitmap);
    wxGraphicsContext* gc = memory_->GetGraphicsContext();
    if (!gc || !gc->GetRenderer() || gc->GetRenderer()->GetName() != "cairo") return;
    cairo_surface_t* target = cairo_get_target(static_cast<cairo_t*>(gc->GetNativeContext()));
    double dx = 0, dy = 0;
    if (target) cairo_surface_get_device_offset(target, &dx, &dy);
    if (!target || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_RGB24 ||
        cairo_image_surface_get_width(target) != bitmap.GetWidth() ||
        cairo_image_surface_get_height(target) != bitmap.GetHeight() || dx != 0 || dy != 0 ||
        !cairo_image_surface_get_data(target))
        return;
    // Whatever cairo holds back for the surface lands first.
    cairo_surface_flush(target);
    image_.reset(new kel_screen_image(target));
}

kel_bitmap_pixels::~kel_bitmap_pixels() {
    if (image_) cairo_surface_mark_dirty(image_->surface());
    image_.reset();
    memory_.reset();
}

// ==================================================================== device

kel_cairo_image_device::kel_cairo_image_device(kel_screen_image& image) : c_(&image.calls()) {
    // The toolkit's memory contexts start with a black pen and a white
    // brush.
    brush_ = kel_screen_brush::of({255, 255, 255});
    if (!image.ok()) return;
    cr_ = c_->cairo_create(image.surface());
    path_surface_ = c_->cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    path_cr_ = c_->cairo_create(path_surface_);
}

kel_cairo_image_device::~kel_cairo_image_device() {
    destroy_clipping_region();
    if (cr_) c_->cairo_destroy(cr_);
    if (fill_source_.pattern) c_->cairo_pattern_destroy(fill_source_.pattern);
    if (stroke_source_.pattern) c_->cairo_pattern_destroy(stroke_source_.pattern);
    if (path_cr_) c_->cairo_destroy(path_cr_);
    if (path_surface_) c_->cairo_surface_destroy(path_surface_);
}

void kel_cairo_image_device::use_source(kept_source& kept, const kel_screen_color& color) {
    if (!kept.pattern || kept.color != color) {
        if (kept.pattern) c_->cairo_pattern_destroy(kept.pattern);
        kept.pattern = c_->cairo_pattern_create_rgba(color.red / 255.0, color.green / 255.0, color.blue / 255.0, 1.0);
        kept.color = color;
    }
    c_->cairo_set_source(cr_, kept.pattern);
}

void kel_cairo_image_device::set_pen(const kel_screen_pen& pen) {
    pen_ = pen;
    has_pen_ = pen.style != kel_pen_style::transparent;
}

void kel_cairo_image_device::set_brush(const kel_screen_brush& brush) { brush_ = brush; }

double kel_cairo_image_device::stroke_width() const {
    if (!has_pen_) return 0;
    return pen_.width <= 0 ? 1.0 : double(pen_.width);
}

bool kel_cairo_image_device::offset() const {
    if (!has_pen_) return false;
    const int width = pen_.width <= 0 ? 1 : pen_.width;
    return width % 2 == 1;
}

void kel_cairo_image_device::apply_pen() {
    use_source(stroke_source_, pen_.color);
    const double width = stroke_width();
    cairo_line_cap_t cap = CAIRO_LINE_CAP_ROUND;
    if (pen_.cap == kel_pen_cap::butt)
        cap = CAIRO_LINE_CAP_BUTT;
    else if (pen_.cap == kel_pen_cap::projecting)
        cap = CAIRO_LINE_CAP_SQUARE;
    cairo_line_join_t join = CAIRO_LINE_JOIN_ROUND;
    if (pen_.join == kel_pen_join::miter)
        join = CAIRO_LINE_JOIN_MITER;
    else if (pen_.join == kel_pen_join::bevel)
        join = CAIRO_LINE_JOIN_BEVEL;
    // The toolkit's dashes: fixed lengths for its own styles, the user's
    // in pen widths; a gap is never under the width and two units.
    const double unit = width < 1.0 ? 1.0 : width;
    dash_scratch_.clear();
    switch (pen_.style) {
        case kel_pen_style::dot:
            dash_scratch_ = {unit, unit + 2.0};
            break;
        case kel_pen_style::long_dash:
            dash_scratch_ = {19.0, 9.0};
            break;
        case kel_pen_style::short_dash:
            dash_scratch_ = {9.0, 6.0};
            break;
        case kel_pen_style::dot_dash:
            dash_scratch_ = {9.0, 6.0, 3.0, 3.0};
            break;
        case kel_pen_style::user_dash:
            for (std::size_t i = 0; i < pen_.dashes.size(); ++i) {
                double length = pen_.dashes[i] * unit;
                if (i % 2 == 1 && length < unit + 2.0)
                    length = unit + 2.0;
                else if (i % 2 == 0 && length < unit)
                    length = unit;
                dash_scratch_.push_back(length);
            }
            break;
        default:
            break;
    }
    if (applied_.known && applied_.width == width && applied_.cap == cap && applied_.join == join &&
        applied_.dashes == dash_scratch_)
        return;
    c_->cairo_set_line_width(cr_, width);
    c_->cairo_set_line_cap(cr_, cap);
    c_->cairo_set_line_join(cr_, join);
    c_->cairo_set_dash(cr_, dash_scratch_.data(), static_cast<int>(dash_scratch_.size()), 0.0);
    applied_.known = true;
    applied_.width = width;
    applied_.cap = cap;
    applied_.join = join;
    applied_.dashes = dash_scratch_;
}

void kel_cairo_image_device::fill_and_stroke(bool fill_rule_odd_even) {
    // The path is in place; it is filled with the brush, then stroked with
    // the pen.
    if (brush_.solid) {
        use_source(fill_source_, brush_.color);
        c_->cairo_set_fill_rule(cr_, fill_rule_odd_even ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        if (has_pen_)
            c_->cairo_fill_preserve(cr_);
        else
            c_->cairo_fill(cr_);
    }
    if (has_pen_) {
        apply_pen();
        c_->cairo_stroke(cr_);
    }
    c_->cairo_new_path(cr_);
}

void kel_cairo_image_device::set_clipping_polygon(std::span<const kel_screen_point> points) {
    destroy_clipping_region();
    if (!cr_ || points.empty()) return;
    c_->cairo_save(cr_);
    ++saves_;
    applied_.known = false;
    c_->cairo_new_path(cr_);
    c_->cairo_move_to(cr_, points[0].x, points[0].y);
    for (std::size_t i = 1; i < points.size(); ++i) c_->cairo_line_to(cr_, points[i].x, points[i].y);
    c_->cairo_close_path(cr_);
    c_->cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
    c_->cairo_clip(cr_);
}

void kel_cairo_image_device::set_clipping_rings(std::span<const std::span<const kel_screen_point>> rings) {
    destroy_clipping_region();
    if (!cr_ || rings.empty()) return;
    c_->cairo_save(cr_);
    ++saves_;
    applied_.known = false;
    c_->cairo_new_path(cr_);
    for (std::span<const kel_screen_point> ring : rings) {
        if (ring.empty()) continue;
        c_->cairo_move_to(cr_, ring[0].x, ring[0].y);
        for (std::size_t i = 1; i < ring.size(); ++i) c_->cairo_line_to(cr_, ring[i].x, ring[i].y);
        c_->cairo_close_path(cr_);
    }
    c_->cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
    c_->cairo_clip(cr_);
}

void kel_cairo_image_device::destroy_clipping_region() {
    if (!cr_) return;
    if (saves_ > 0) applied_.known = false;
    for (; saves_ > 0; --saves_) c_->cairo_restore(cr_);
    c_->cairo_reset_clip(cr_);
}

void kel_cairo_image_device::draw_polygon(std::span<const kel_screen_point> points) {
    if (!cr_ || points.empty()) return;
    if (!brush_.solid && !has_pen_) return;
    trace_closed(*c_, cr_, points, true, offset() ? 0.5 : 0.0);
    fill_and_stroke(true);
}

void kel_cairo_image_device::draw_rings(std::span<const std::span<const kel_screen_point>> rings) {
    if (!cr_) return;
    bool any = false;
    for (std::span<const kel_screen_point> ring : rings) any = any || !ring.empty();
    if (!any) return;
    // The fill of the whole area without outline, then each ring's outline
    // on its own, as kel_wx_screen_device draws them.
    if (brush_.solid) {
        c_->cairo_new_path(cr_);
        for (std::span<const kel_screen_point> ring : rings)
            if (!ring.empty()) trace_closed(*c_, cr_, ring, false, 0.0);
        use_source(fill_source_, brush_.color);
        c_->cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
        c_->cairo_fill(cr_);
    }
    if (!has_pen_) return;
    const kel_screen_brush brush = brush_;
    brush_ = kel_screen_brush::none();
    for (std::span<const kel_screen_point> ring : rings)
        if (!ring.empty()) draw_polygon(ring);
    brush_ = brush;
}

void kel_cairo_image_device::draw_lines(std::span<const kel_screen_point> points) {
    if (!cr_ || points.size() < 2 || !has_pen_) return;
    const double o = offset() ? 0.5 : 0.0;
    c_->cairo_move_to(cr_, points[0].x + o, points[0].y + o);
    for (std::size_t i = 1; i < points.size(); ++i) c_->cairo_line_to(cr_, points[i].x + o, points[i].y + o);
    apply_pen();
    c_->cairo_stroke(cr_);
}

void kel_cairo_image_device::draw_line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    const kel_screen_point points[] = {{x1, y1}, {x2, y2}};
    draw_lines(points);
}

void kel_cairo_image_device::draw_ellipse(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    if (!cr_ || width <= 0 || height <= 0) return;
    if (!brush_.solid && !has_pen_) return;
    // The arc is flattened where the toolkit flattens it: in a context of
    // its own, then appended.
    const double rx = width / 2.0, ry = height / 2.0;
    const double cx = x + rx, cy = y + ry;
    c_->cairo_new_path(path_cr_);
    c_->cairo_move_to(path_cr_, cx + rx, cy);
    c_->cairo_save(path_cr_);
    c_->cairo_translate(path_cr_, cx, cy);
    c_->cairo_scale(path_cr_, rx, ry);
    c_->cairo_arc(path_cr_, 0, 0, 1, 0, 2 * M_PI);
    c_->cairo_restore(path_cr_);
    c_->cairo_close_path(path_cr_);
    cairo_path_t* path = c_->cairo_copy_path(path_cr_);
    c_->cairo_new_path(path_cr_);
    c_->cairo_save(cr_);
    if (offset()) c_->cairo_translate(cr_, 0.5, 0.5);
    c_->cairo_append_path(cr_, path);
    fill_and_stroke(true);
    c_->cairo_restore(cr_);
    applied_.known = false;
    c_->cairo_path_destroy(path);
}

void kel_cairo_image_device::draw_rectangle(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    if (!cr_ || width == 0 || height == 0) return;
    // A pen of some width draws its outline one unit smaller, as raster
    // device contexts do.
    double w = width, h = height;
    if (has_pen_ && pen_.width > 0) {
        w -= 1;
        h -= 1;
    }
    if (brush_.solid) {
        use_source(fill_source_, brush_.color);
        c_->cairo_rectangle(cr_, x, y, w, h);
        c_->cairo_fill(cr_);
    }
    if (has_pen_) {
        c_->cairo_save(cr_);
        if (offset()) c_->cairo_translate(cr_, 0.5, 0.5);
        apply_pen();
        c_->cairo_rectangle(cr_, x, y, w, h);
        c_->cairo_stroke(cr_);
        c_->cairo_restore(cr_);
        applied_.known = false;
    }
}

void kel_cairo_image_device::draw_image(const kel_display_image&, std::int32_t, std::int32_t, std::int32_t,
                                        std::int32_t) {
    missed_ = true;
}

void kel_cairo_image_device::draw_text(std::string_view, std::int32_t, std::int32_t) { missed_ = true; }

void kel_cairo_image_device::draw_rotated_text(std::string_view, std::int32_t, std::int32_t, double) { missed_ = true; }
