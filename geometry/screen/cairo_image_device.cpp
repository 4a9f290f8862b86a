/*
 * Draws screen figures into cairo image surfaces and moves the pixels on to bitmaps, other images
 * or byte arrays. An image holds one table of cairo calls, and the device drawing on it takes the
 * same table for its contexts, patterns and paths. Figures normally go through cairo as a path
 * that is filled, then stroked. With a figure cache, a polygon is first drawn as bytes of coverage
 * on a second surface, kept under a key without colours, and then painted in the current ones. The
 * device remembers which pen its context holds, and that record must be dropped whenever a restore
 * changes the context.
 */
#include "geometry/screen/cairo_image_device.h"

#include <cairo.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <sys/mman.h>

#include "geometry/screen/cairo_calls_table.h"
#include "geometry/screen/figure_coverage.h"

namespace {

// A closed figure as the toolkit traces it: the first point again at the
// end, then the close; every point shifted by the offset (exact: half
// units are whole steps of cairo's fixed point).
void trace_closed(const kel_cairo_calls& c, cairo_t* cr, std::span<const kel_screen_point> points, bool close,
                  double offset) {
    // The first point is read without a test, so callers rule out an empty run. The path is not
    // cleared here either: a figure begins with whatever path the context still holds, which is
    // why each drawing step leaves none behind.
    c.cairo_move_to(cr, points[0].x + offset, points[0].y + offset);
    for (std::size_t i = 1; i < points.size(); ++i) c.cairo_line_to(cr, points[i].x + offset, points[i].y + offset);
    c.cairo_line_to(cr, points[0].x + offset, points[0].y + offset);
    if (close) c.cairo_close_path(cr);
}

}  // namespace

// ==================================================================== image

kel_screen_memory::kel_screen_memory(std::int32_t width, std::int32_t height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)) {
    // Negative sizes have become 0 above, and an empty image maps nothing.
    if (width_ == 0 || height_ == 0) return;
    // The stride is cairo's for the format, whichever copy of the library
    // draws.
    pixel_stride_ = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width_);
    // Shares take one byte a pixel and pixels four, and cairo rounds a row up to a multiple of
    // four bytes. A width of 101 gives strides of 404 and 104.
    share_stride_ = cairo_format_stride_for_width(CAIRO_FORMAT_A8, width_);
    if (pixel_stride_ <= 0 || share_stride_ <= 0) return;
    // Anonymous pages read as 0 and take memory once written.
    auto map = [&](int stride) -> unsigned char* {
        void* mapped = ::mmap(nullptr, std::size_t(stride) * std::size_t(height_), PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return mapped == MAP_FAILED ? nullptr : static_cast<unsigned char*>(mapped);
    };
    // The two mappings can fail independently, so the destructor tests and releases each on its
    // own.
    pixels_ = map(pixel_stride_);
    shares_ = map(share_stride_);
}

kel_screen_memory::~kel_screen_memory() {
    // The lengths must be the ones mapped, so strides and height may not change during the
    // object's life.
    if (pixels_) ::munmap(pixels_, std::size_t(pixel_stride_) * std::size_t(height_));
    if (shares_) ::munmap(shares_, std::size_t(share_stride_) * std::size_t(height_));
}

kel_screen_image::kel_screen_image(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                   const kel_cairo_calls& calls)
    : calls_(&calls), x_(x), y_(y), width_(std::max(width, 0)), height_(std::max(height, 0)) {
    if (width_ == 0 || height_ == 0) return;
    surface_ = calls_->cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_);
    // Cairo reports a failed creation through the status of the surface it returns, not through a
    // null pointer, and that surface is released like any other.
    if (calls_->cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
        calls_->cairo_surface_destroy(surface_);
        surface_ = nullptr;
        return;
    }
    // Device units reach the surface shifted by the image's corner.
    calls_->cairo_surface_set_device_offset(surface_, -x_, -y_);
    cairo_t* cr = calls_->cairo_create(surface_);
    // A new RGB24 surface is all 0, which is black; the paint makes the background white.
    calls_->cairo_set_source_rgb(cr, 1, 1, 1);
    calls_->cairo_paint(cr);
    calls_->cairo_destroy(cr);
}

// Wraps a surface that belongs to someone else. The reference taken here is given back by the
// destructor, and the linked table is used because the surface comes from the linked library.
kel_screen_image::kel_screen_image(_cairo_surface* shared)
    : calls_(&kel_cairo_linked_calls()),
      x_(0),
      y_(0),
      width_(cairo_image_surface_get_width(shared)),
      height_(cairo_image_surface_get_height(shared)),
      surface_(cairo_surface_reference(shared)) {}

// The surface draws straight into the mapped pages without owning them, so the memory must outlive
// the image. Nothing is painted: the image starts with the pixels the memory already holds.
kel_screen_image::kel_screen_image(kel_screen_memory& memory, const kel_cairo_calls& calls)
    : calls_(&calls), x_(0), y_(0), width_(memory.width()), height_(memory.height()) {
    if (!memory.ok()) return;
    surface_ = calls_->cairo_image_surface_create_for_data(memory.pixels_, CAIRO_FORMAT_RGB24, width_, height_,
                                                           memory.pixel_stride_);
    if (calls_->cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
        calls_->cairo_surface_destroy(surface_);
        surface_ = nullptr;
        return;
    }
    // Set once the pixel surface is good; from then on the shares also come from the memory
    // instead of a surface of their own.
    memory_ = &memory;
}

kel_screen_image::~kel_screen_image() {
    // For an image over kel_screen_memory this frees cairo's surfaces and leaves the mapped pages
    // to their owner.
    if (shares_) calls_->cairo_surface_destroy(shares_);
    if (surface_) calls_->cairo_surface_destroy(surface_);
}

// The coverage surface is made on first use, so an image without kept figures never pays for it.
// After a failure the member stays null, the caller gets null, and the next call tries again.
_cairo_surface* kel_screen_image::shares_surface() {
    if (shares_ || !surface_) return shares_;
    // The memory's shares are all 0 as the devices leave them.
    cairo_surface_t* shares = memory_ ? calls_->cairo_image_surface_create_for_data(
                                            memory_->shares_, CAIRO_FORMAT_A8, width_, height_, memory_->share_stride_)
                                      : calls_->cairo_image_surface_create(CAIRO_FORMAT_A8, width_, height_);
    if (calls_->cairo_surface_status(shares) != CAIRO_STATUS_SUCCESS) {
        calls_->cairo_surface_destroy(shares);
        return nullptr;
    }
    // New image surfaces are 0; device units reach them as they reach
    // the pixels.
    calls_->cairo_surface_set_device_offset(shares, -x_, -y_);
    shares_ = shares;
    return shares_;
}

std::vector<std::uint8_t> kel_screen_image::rgb() const {
    // Three bytes a pixel, row after row without padding. Without a surface the result has the
    // full size and is all 0.
    std::vector<std::uint8_t> out(std::size_t(width_) * height_ * 3);
    if (!surface_) return out;
    calls_->cairo_surface_flush(surface_);
    const unsigned char* data = calls_->cairo_image_surface_get_data(surface_);
    const int stride = calls_->cairo_image_surface_get_stride(surface_);
    std::size_t at = 0;
    for (int row = 0; row < height_; ++row) {
        // Each pixel is read as a whole 32-bit number, with red in bits 16 to 23, so the shifts
        // below hold for either byte order.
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
    // The false leaves the new image's bytes unset, since the copy below writes all of them.
    wxImage image(width_, height_, false);
    const std::vector<std::uint8_t> pixels = rgb();
    std::memcpy(image.GetData(), pixels.data(), pixels.size());
    return image;
}

bool kel_screen_image::copy_to(wxBitmap& bitmap, const kel_screen_rect& part) const {
    // True also means there was nothing to copy. False is returned before anything is drawn, when
    // the bitmap's context is not a cairo one, so a caller can still copy in another way.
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
        // With the image's corner at x = 100, unit 130 is column 30 of either surface. Without the
        // same offset the pixels would land shifted by the corner.
        cairo_surface_set_device_offset(source, -x_, -y_);
    }
    cairo_save(cr);
    // The toolkit's transform and clip must not move or cut the copy; the restore below gives both
    // back, along with its operator and source.
    cairo_identity_matrix(cr);
    cairo_reset_clip(cr);
    // Pixels are replaced, not blended with what the bitmap held.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, source, 0, 0);
    // This operator also writes where the source has no pixels and would blank them there.
    // Clipping to the image's rectangle keeps a part that reaches past the image from wiping the
    // bitmap around it.
    cairo_rectangle(cr, x_, y_, width_, height_);
    cairo_clip(cr);
    cairo_rectangle(cr, part.x, part.y, part.width, part.height);
    cairo_fill(cr);
    cairo_restore(cr);
    // The restore has put the toolkit's own source back, so the context no longer refers to the
    // temporary surface.
    if (source != surface_) cairo_surface_destroy(source);
    return true;
}

void kel_screen_image::copy_part_from(const kel_screen_image& from, const kel_screen_rect& part) {
    // Both images must cover the same rectangle, so that one offset fits both; otherwise the call
    // does nothing and reports nothing.
    if (!surface_ || !from.surface_ || from.x_ != x_ || from.y_ != y_ || from.width_ != width_ ||
        from.height_ != height_)
        return;
    // The part is cut to the image and made relative to its corner. An image at x = 100, 50 wide,
    // and a part at 90, 30 wide, give x0 = 0 and x1 = 20, which is 80 bytes a row.
    const std::int32_t x0 = std::max(part.x, x_) - x_, y0 = std::max(part.y, y_) - y_;
    const std::int32_t x1 = std::min(part.x + part.width, x_ + width_) - x_;
    const std::int32_t y1 = std::min(part.y + part.height, y_ + height_) - y_;
    if (x1 <= x0 || y1 <= y0) return;
    // Drawing on an image surface writes its pixels at once: they are
    // there to read.
    const unsigned char* source = from.calls_->cairo_image_surface_get_data(from.surface_);
    unsigned char* target = calls_->cairo_image_surface_get_data(surface_);
    // Each image is asked through its own table, as the two may come from different copies of the
    // library. The bytes themselves can cross between them.
    const int from_stride = from.calls_->cairo_image_surface_get_stride(from.surface_);
    const int stride = calls_->cairo_image_surface_get_stride(surface_);
    const std::size_t offset = std::size_t(x0) * 4, bytes = std::size_t(x1 - x0) * 4;
    for (std::int32_t row = y0; row < y1; ++row)
        std::memcpy(target + std::ptrdiff_t(row) * stride + offset, source + std::ptrdiff_t(row) * from_stride + offset,
                    bytes);
}

// ==================================================================== bitmap pixels

kel_bitmap_pixels::kel_bitmap_pixels(wxBitmap& bitmap) {
    // When a test below fails, no image is made and the pixels are not offered for direct drawing.
    // The memory context is a member because it must keep the bitmap selected while its surface is
    // in use.
    if (!bitmap.IsOk()) return;
    memory_ = std::make_unique<wxMemoryDC>(bitmap);
    wxGraphicsContext* gc = memory_->GetGraphicsContext();
    if (!gc || !gc->GetRenderer() || gc->GetRenderer()->GetName() != "cairo") return;
    cairo_surface_t* target = cairo_get_target(static_cast<cairo_t*>(gc->GetNativeContext()));
    double dx = 0, dy = 0;
    if (target) cairo_surface_get_device_offset(target, &dx, &dy);
    // Direct drawing takes the surface as four-byte RGB24 pixels whose first one is the bitmap's
    // corner. Another surface type, format or size, or an offset, would put figures in the wrong
    // place or read the bytes wrongly.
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
    // Pixels may have been written past cairo, which has to be told before the toolkit uses the
    // surface again.
    if (image_) cairo_surface_mark_dirty(image_->surface());
    // The image gives up its reference first, then the memory context lets go of the bitmap.
    image_.reset();
    memory_.reset();
}

// ==================================================================== device

kel_cairo_image_device::kel_cairo_image_device(kel_screen_image& image, kel_figure_coverage_cache* figures,
                                               kel_figure_keeping keeping)
    : c_(&image.calls()), image_(&image), figures_(figures), keeping_(keeping) {
    // The toolkit's memory contexts start with a black pen and a white
    // brush.
    brush_ = kel_screen_brush::of({255, 255, 255});
    // Without a surface the context stays null, and the drawing and clipping methods that would
    // use it return at once.
    if (!image.ok()) return;
    cr_ = c_->cairo_create(image.surface());
    // One pixel is enough: this context only builds the ellipse paths, and nothing is painted on
    // it.
    path_surface_ = c_->cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    path_cr_ = c_->cairo_create(path_surface_);
}

kel_cairo_image_device::~kel_cairo_image_device() {
    // Undoes the pending save while the context still exists.
    destroy_clipping_region();
    if (cr_) c_->cairo_destroy(cr_);
    if (shares_cr_) c_->cairo_destroy(shares_cr_);
    if (fill_source_.pattern) c_->cairo_pattern_destroy(fill_source_.pattern);
    if (stroke_source_.pattern) c_->cairo_pattern_destroy(stroke_source_.pattern);
    if (path_cr_) c_->cairo_destroy(path_cr_);
    if (path_surface_) c_->cairo_surface_destroy(path_surface_);
}

void kel_cairo_image_device::use_source(kept_source& kept, const kel_screen_color& color) {
    // The pattern is made anew only when the colour changes, so a run of figures in one colour
    // shares a single pattern. Fill and stroke each keep their own and do not displace one
    // another.
    if (!kept.pattern || kept.color != color) {
        if (kept.pattern) c_->cairo_pattern_destroy(kept.pattern);
        kept.pattern = c_->cairo_pattern_create_rgba(color.red / 255.0, color.green / 255.0, color.blue / 255.0, 1.0);
        kept.color = color;
    }
    // Set on every call, since fill and stroke take turns as the source of the one context.
    c_->cairo_set_source(cr_, kept.pattern);
}

void kel_cairo_image_device::set_pen(const kel_screen_pen& pen) {
    pen_ = pen;
    // A transparent pen counts as no pen: width 0, no offset, no outline.
    has_pen_ = pen.style != kel_pen_style::transparent;
}

void kel_cairo_image_device::set_brush(const kel_screen_brush& brush) { brush_ = brush; }

double kel_cairo_image_device::stroke_width() const {
    if (!has_pen_) return 0;
    // A width of 0 or less means the thinnest pen, drawn one unit wide.
    return pen_.width <= 0 ? 1.0 : double(pen_.width);
}

bool kel_cairo_image_device::offset() const {
    if (!has_pen_) return false;
    const int width = pen_.width <= 0 ? 1 : pen_.width;
    // An odd width is centred on half units to fill whole pixels. A line of width 1 along y = 10
    // would cover 9.5 to 10.5, half of two rows; shifted by 0.5 it covers row 10 alone. A width of
    // 2 covers 9 to 11 as it is.
    return width % 2 == 1;
}

void kel_cairo_image_device::pen_state(stroke_state& state) const {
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
    state.known = true;
    state.width = width;
    state.cap = cap;
    state.join = join;
    // The toolkit's dashes: fixed lengths for its own styles, the user's
    // in pen widths; a gap is never under the width and two units.
    const double unit = width < 1.0 ? 1.0 : width;
    // Clearing keeps the vector's memory for the next pen. Styles without a case below leave it
    // empty, which cairo draws as a solid line.
    state.dashes.clear();
    switch (pen_.style) {
        case kel_pen_style::dot:
            // A pen of width 3 gets dots of 3 and gaps of 5.
            state.dashes = {unit, unit + 2.0};
            break;
        case kel_pen_style::long_dash:
            state.dashes = {19.0, 9.0};
            break;
        case kel_pen_style::short_dash:
            state.dashes = {9.0, 6.0};
            break;
        case kel_pen_style::dot_dash:
            state.dashes = {9.0, 6.0, 3.0, 3.0};
            break;
        case kel_pen_style::user_dash:
            // Even entries are dashes, odd ones gaps. At width 2 the entries 3 and 1 become a dash
            // of 6 and a gap of 2, which is raised to 4.
            for (std::size_t i = 0; i < pen_.dashes.size(); ++i) {
                double length = pen_.dashes[i] * unit;
                if (i % 2 == 1 && length < unit + 2.0)
                    length = unit + 2.0;
                else if (i % 2 == 0 && length < unit)
                    length = unit;
                state.dashes.push_back(length);
            }
            break;
        default:
            break;
    }
}

void kel_cairo_image_device::set_stroke(cairo_t* cr, const stroke_state& state) {
    // The context is a parameter because the same settings go to the image's context and to the
    // one that draws shares.
    c_->cairo_set_line_width(cr, state.width);
    c_->cairo_set_line_cap(cr, static_cast<cairo_line_cap_t>(state.cap));
    c_->cairo_set_line_join(cr, static_cast<cairo_line_join_t>(state.join));
    c_->cairo_set_dash(cr, state.dashes.data(), static_cast<int>(state.dashes.size()), 0.0);
}

void kel_cairo_image_device::apply_pen() {
    // The colour is set before the comparison, which covers only width, cap, join and dashes.
    use_source(stroke_source_, pen_.color);
    pen_state(wanted_);
    // The settings are skipped when the context already has them. That holds only while applied_
    // matches the context, so code that restores the context must set applied_.known to false.
    if (applied_.known && applied_.width == wanted_.width && applied_.cap == wanted_.cap &&
        applied_.join == wanted_.join && applied_.dashes == wanted_.dashes)
        return;
    set_stroke(cr_, wanted_);
    applied_ = wanted_;
}

void kel_cairo_image_device::fill_and_stroke(bool fill_rule_odd_even) {
    // The path is in place; it is filled with the brush, then stroked with
    // the pen.
    if (brush_.solid) {
        use_source(fill_source_, brush_.color);
        c_->cairo_set_fill_rule(cr_, fill_rule_odd_even ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        // The plain fill uses up the path; with a pen to follow, the path has to survive it.
        if (has_pen_)
            c_->cairo_fill_preserve(cr_);
        else
            c_->cairo_fill(cr_);
    }
    if (has_pen_) {
        apply_pen();
        c_->cairo_stroke(cr_);
    }
    // No path is left whatever brush and pen did; the next polygon or line starts with a move and
    // would otherwise draw this figure again.
    c_->cairo_new_path(cr_);
}

void kel_cairo_image_device::set_clipping_polygon(std::span<const kel_screen_point> points) {
    destroy_clipping_region();
    // The old region is already gone here, so an empty run leaves the device unclipped.
    if (!cr_ || points.empty()) return;
    // A rectangle of whole units, corner after corner.
    const bool rectangle = points.size() == 4 && points[0].y == points[1].y && points[1].x == points[2].x &&
                           points[2].y == points[3].y && points[3].x == points[0].x;
    // The test expects the first side to be horizontal: (0,0) (5,0) (5,5) (0,5) passes, while the
    // same corners starting down the other side count as another shape. That clip still works, but
    // its polygons are not kept.
    clip_ = rectangle ? clip_kind::rectangle : clip_kind::other;
    if (rectangle) std::copy(points.begin(), points.end(), clip_corners_.begin());
    // The save holds the unclipped state that destroy_clipping_region returns to; saves_ counts
    // what is still to be restored.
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
    clip_ = clip_kind::other;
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
    // With this rule a ring inside another cuts a hole in the clip, whichever way the rings turn.
    c_->cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
    c_->cairo_clip(cr_);
}

void kel_cairo_image_device::destroy_clipping_region() {
    if (!cr_) return;
    clip_ = clip_kind::none;
    // The restore brings back the pen settings from before the save. If the record stayed, a pen
    // of width 3 set under the clip would seem to be in place when the context is back at its
    // older width.
    if (saves_ > 0) applied_.known = false;
    for (; saves_ > 0; --saves_) c_->cairo_restore(cr_);
    c_->cairo_reset_clip(cr_);
}

void kel_cairo_image_device::draw_polygon(std::span<const kel_screen_point> points) {
    if (!cr_ || points.empty()) return;
    if (!brush_.solid && !has_pen_) return;
    // Keeping needs a cache and a clip the key can describe, which is none or a rectangle; in the
    // shared mode the shared_ flag must be set as well. If the kept way declines, the polygon is
    // drawn directly below, having left no pixels yet.
    if (figures_ && clip_ != clip_kind::other && (keeping_ != kel_figure_keeping::shared || shared_) &&
        draw_kept_polygon(points))
        return;
    trace_closed(*c_, cr_, points, true, offset() ? 0.5 : 0.0);
    fill_and_stroke(true);
}

void kel_cairo_image_device::draw_rings(std::span<const std::span<const kel_screen_point>> rings) {
    if (!cr_) return;
    bool any = false;
    // Rings without points are passed over everywhere, and if all are empty there is nothing to
    // draw.
    for (std::span<const kel_screen_point> ring : rings) any = any || !ring.empty();
    if (!any) return;
    // The fill of the whole area without outline, then each ring's outline
    // on its own, as kel_wx_screen_device draws them.
    if (brush_.solid) {
        c_->cairo_new_path(cr_);
        for (std::span<const kel_screen_point> ring : rings)
            if (!ring.empty()) trace_closed(*c_, cr_, ring, false, 0.0);
        use_source(fill_source_, brush_.color);
        // All rings form one path, so a ring inside another becomes a hole in the fill.
        c_->cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
        c_->cairo_fill(cr_);
    }
    if (!has_pen_) return;
    const kel_screen_brush brush = brush_;
    // With the brush out of the way, draw_polygon gives just the outline; otherwise each ring
    // would be filled again, holes included. The brush is put back after the loop.
    brush_ = kel_screen_brush::none();
    for (std::span<const kel_screen_point> ring : rings)
        if (!ring.empty()) draw_polygon(ring);
    brush_ = brush;
}

void kel_cairo_image_device::draw_lines(std::span<const kel_screen_point> points) {
    // Lines have no fill, so without a pen nothing is drawn; one point makes no line.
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
    // At x = 10 and width 4, rx is 2 and cx is 12, so the ellipse spans 10 to 14.
    const double cx = x + rx, cy = y + ry;
    c_->cairo_new_path(path_cr_);
    c_->cairo_move_to(path_cr_, cx + rx, cy);
    c_->cairo_save(path_cr_);
    c_->cairo_translate(path_cr_, cx, cy);
    // A circle of radius 1 under this scale becomes the ellipse. The restore after the arc brings
    // back the plain transform and leaves the path, which is not part of the saved state.
    c_->cairo_scale(path_cr_, rx, ry);
    c_->cairo_arc(path_cr_, 0, 0, 1, 0, 2 * M_PI);
    c_->cairo_restore(path_cr_);
    c_->cairo_close_path(path_cr_);
    cairo_path_t* path = c_->cairo_copy_path(path_cr_);
    c_->cairo_new_path(path_cr_);
    // The save confines the half-unit shift to this figure. It also takes back the pen set inside,
    // hence the reset of applied_.known after the restore.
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
    // A rectangle 10 wide at 0 with a pen of 1 is traced from 0.5 to 9.5 and covers columns 0 to
    // 9, ten in all. A pen of width 0 keeps the full size and reaches one column further.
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
        // Applied between save and restore, so these settings are lost again below and the record
        // of them with them.
        apply_pen();
        c_->cairo_rectangle(cr_, x, y, w, h);
        c_->cairo_stroke(cr_);
        c_->cairo_restore(cr_);
        applied_.known = false;
    }
}

void kel_cairo_image_device::draw_image(const kel_display_image&, std::int32_t, std::int32_t, std::int32_t,
                                        std::int32_t) {
    // The call puts no pixels in the image; missed_ records that the drawing lacks something.
    missed_ = true;
}

void kel_cairo_image_device::draw_text(std::string_view, std::int32_t, std::int32_t) { missed_ = true; }

void kel_cairo_image_device::draw_rotated_text(std::string_view, std::int32_t, std::int32_t, double) { missed_ = true; }

// ==================================================================== kept figures

namespace {

std::uint32_t pixel_of(const kel_screen_color& color) {
    // The layout of an RGB24 pixel: red 255, green 128 and blue 64 give 0x00FF8040.
    return std::uint32_t{color.red} << 16 | std::uint32_t{color.green} << 8 | color.blue;
}

}  // namespace

bool kel_cairo_image_device::draw_kept_polygon(std::span<const kel_screen_point> points) {
    // Everything the shares depend on but the colours.
    key_.clear();
    // The image's place and size belong to the key because coverage is cut to the image and holds
    // device units. The same figure moved by one unit is therefore a different entry.
    key_.insert(key_.end(),
                {image_->x(), image_->y(), image_->width(), image_->height(), static_cast<std::int32_t>(clip_)});
    if (clip_ == clip_kind::rectangle)
        for (const kel_screen_point& p : clip_corners_) key_.insert(key_.end(), {p.x, p.y});
    // Colours stay out, so the same polygon in another colour finds the same shares; whether there
    // is a brush or a pen decides which parts exist and goes in.
    key_.insert(key_.end(), {brush_.solid ? 1 : 0, has_pen_ ? 1 : 0});
    if (has_pen_) {
        // The number of dashes comes before the dashes, as the number of points does below, so
        // that two different figures cannot yield the same run of numbers.
        key_.insert(key_.end(), {pen_.width, static_cast<std::int32_t>(pen_.style), static_cast<std::int32_t>(pen_.cap),
                                 static_cast<std::int32_t>(pen_.join), static_cast<std::int32_t>(pen_.dashes.size())});
        for (const std::int8_t d : pen_.dashes) key_.push_back(d);
    }
    key_.push_back(static_cast<std::int32_t>(points.size()));
    for (const kel_screen_point& p : points) key_.insert(key_.end(), {p.x, p.y});

    const std::uint64_t hash = kel_figure_coverage_cache::hash_of(key_);
    bool seen = false;
    std::shared_ptr<const kel_figure_coverage> coverage = figures_->find(key_, hash, seen);
    if (!coverage) {
        // A figure met once is drawn as it is: it may never come again.
        if (!seen && keeping_ == kel_figure_keeping::met_before) return false;
        coverage = draw_shares(points);
        // Null means the coverage surface could not be had, and draw_polygon then draws through
        // cairo directly.
        if (!coverage) return false;
        // Coverage of a figure wholly outside the image is handed over too; put_colours returns at
        // once when its box is empty.
        figures_->keep(key_, hash, coverage);
    }
    put_colours(*coverage);
    return true;
}

std::shared_ptr<const kel_figure_coverage> kel_cairo_image_device::draw_shares(
    std::span<const kel_screen_point> points) {
    // The context is made once and lives as long as the device. Its source is opaque, so a fully
    // covered pixel gets a share of 255 and an edge pixel less; the fill rule is the one
    // draw_polygon uses on the image.
    if (!shares_cr_) {
        _cairo_surface* shares = image_->shares_surface();
        if (!shares) return nullptr;
        shares_cr_ = c_->cairo_create(shares);
        c_->cairo_set_source_rgb(shares_cr_, 1, 1, 1);
        c_->cairo_set_fill_rule(shares_cr_, CAIRO_FILL_RULE_EVEN_ODD);
    }
    // The clip of the image, as it was set there.
    if (shares_clip_ != clip_ || (clip_ == clip_kind::rectangle && shares_corners_ != clip_corners_)) {
        // The clip is rebuilt only when it differs from the last one used here. Polygons under a
        // clip of another shape never come this way.
        c_->cairo_reset_clip(shares_cr_);
        if (clip_ == clip_kind::rectangle) {
            c_->cairo_new_path(shares_cr_);
            c_->cairo_move_to(shares_cr_, clip_corners_[0].x, clip_corners_[0].y);
            for (std::size_t i = 1; i < clip_corners_.size(); ++i)
                c_->cairo_line_to(shares_cr_, clip_corners_[i].x, clip_corners_[i].y);
            c_->cairo_close_path(shares_cr_);
            c_->cairo_clip(shares_cr_);
        }
        shares_clip_ = clip_;
        shares_corners_ = clip_corners_;
    }
    // The box the figure's pixels reach: its points, the pen's half width
    // past them (five widths at a mitred corner: cairo's mitre limit is
    // ten half widths), a unit of smoothing and the half-unit offset.
    std::int32_t x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
    for (const kel_screen_point& p : points) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    const double width = stroke_width();
    // Without a pen the reach is 3. A pen of width 2 gives 2 + 3 = 5, and with mitred corners 11 +
    // 3 = 14.
    const auto reach = static_cast<std::int32_t>(
        std::ceil(has_pen_ ? width * (pen_.join == kel_pen_join::miter ? 5.5 : 1.0) : 0.0) + 3.0);
    // Computed in 64 bits, since a coordinate near the 32-bit limits could overflow when the reach
    // is added. Right and bottom are exclusive: points from 10 to 20 with a round pen of 1 have a
    // reach of 4, so the box runs from 6 to 25, 19 columns.
    const std::int64_t left = std::max<std::int64_t>(std::int64_t{x0} - reach, image_->x());
    const std::int64_t top = std::max<std::int64_t>(std::int64_t{y0} - reach, image_->y());
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{x1} + reach + 1, image_->x() + image_->width());
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{y1} + reach + 1, image_->y() + image_->height());
    auto coverage = std::make_shared<kel_figure_coverage>();
    // Nothing of the figure can reach the image. The result is an empty coverage, not null, which
    // would mean failure.
    if (right <= left || bottom <= top) return coverage;
    const auto bx = static_cast<std::int32_t>(left), by = static_cast<std::int32_t>(top);
    const auto bw = static_cast<std::int32_t>(right - left), bh = static_cast<std::int32_t>(bottom - top);

    c_->cairo_new_path(shares_cr_);
    trace_closed(*c_, shares_cr_, points, true, offset() ? 0.5 : 0.0);
    fill_scratch_.clear();
    outline_scratch_.clear();
    if (brush_.solid) {
        if (has_pen_)
            c_->cairo_fill_preserve(shares_cr_);
        else
            c_->cairo_fill(shares_cr_);
        // The fill is taken out before the stroke is drawn: the surface is 0 again, and the
        // outline's shares do not mix with the fill's. The two need different colours later.
        take_shares(bx, by, bw, bh, fill_scratch_);
    }
    if (has_pen_) {
        pen_state(wanted_);
        // No record is kept of this context's pen, so the settings are made for every figure.
        set_stroke(shares_cr_, wanted_);
        c_->cairo_stroke(shares_cr_);
        take_shares(bx, by, bw, bh, outline_scratch_);
    }
    c_->cairo_new_path(shares_cr_);

    // Only the box of the pixels covered is kept.
    std::int32_t cx0 = bw, cy0 = bh, cx1 = -1, cy1 = -1;
    // The bounds start inside out, and one box is found for both parts, so fill and outline can
    // later be painted from the same first pixel.
    for (const std::vector<std::uint8_t>* part : {&fill_scratch_, &outline_scratch_}) {
        if (part->empty()) continue;
        for (std::int32_t row = 0; row < bh; ++row) {
            const std::uint8_t* share = part->data() + std::ptrdiff_t(row) * bw;
            for (std::int32_t x = 0; x < bw; ++x)
                if (share[x]) {
                    cx0 = std::min(cx0, x);
                    cx1 = std::max(cx1, x);
                    cy0 = std::min(cy0, row);
                    cy1 = std::max(cy1, row);
                }
        }
    }
    // No pixel had a share, so a right edge of -1 was never replaced and the coverage stays empty.
    if (cx1 < 0) return coverage;
    // From the working box back to device units: with bx = 6 and covered columns 3 to 12, x is 9
    // and the width is 10.
    coverage->x = bx + cx0;
    coverage->y = by + cy0;
    coverage->width = cx1 - cx0 + 1;
    coverage->height = cy1 - cy0 + 1;
    auto keep = [&](const std::vector<std::uint8_t>& part, std::vector<std::uint8_t>& out) {
        // A part that was not drawn stays empty, which put_colours tests before painting it.
        if (part.empty()) return;
        out.resize(std::size_t(coverage->width) * std::size_t(coverage->height));
        for (std::int32_t row = 0; row < coverage->height; ++row)
            std::memcpy(out.data() + std::ptrdiff_t(row) * coverage->width,
                        part.data() + std::ptrdiff_t(row + cy0) * bw + cx0, std::size_t(coverage->width));
    };
    keep(fill_scratch_, coverage->fill);
    keep(outline_scratch_, coverage->outline);
    return coverage;
}

void kel_cairo_image_device::take_shares(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                         std::vector<std::uint8_t>& out) {
    // Already made by draw_shares, whose context draws on it, so this call just returns it.
    _cairo_surface* shares = image_->shares_surface();
    c_->cairo_surface_flush(shares);
    unsigned char* data = c_->cairo_image_surface_get_data(shares);
    const int stride = c_->cairo_image_surface_get_stride(shares);
    out.resize(std::size_t(width) * std::size_t(height));
    for (std::int32_t row = 0; row < height; ++row) {
        // Device units become rows and columns of the surface. The box was cut to the image
        // beforehand, so the address stays inside the data.
        unsigned char* from = data + std::ptrdiff_t(y - image_->y() + row) * stride + (x - image_->x());
        std::memcpy(out.data() + std::ptrdiff_t(row) * width, from, std::size_t(width));
        // Every figure must find the surface all 0. The box therefore has to include each pixel
        // the figure touched: a share left outside it would turn up in a later figure, or in the
        // next image over the same memory.
        std::memset(from, 0, std::size_t(width));
    }
    // The bytes were changed behind cairo's back, and it draws on this surface again.
    c_->cairo_surface_mark_dirty(shares);
}

void kel_cairo_image_device::put_colours(const kel_figure_coverage& coverage) {
    if (coverage.width <= 0 || coverage.height <= 0) return;
    _cairo_surface* surface = image_->surface();
    // The pixels are written directly, so pending drawing must land first, and the surface is
    // marked dirty afterwards.
    c_->cairo_surface_flush(surface);
    unsigned char* data = c_->cairo_image_surface_get_data(surface);
    const int stride = c_->cairo_image_surface_get_stride(surface);
    // There is no bounds check because coverage was cut to an image of this place and size, both
    // part of the key. With the image at x = 100, coverage at x = 109 starts 36 bytes into the
    // row.
    unsigned char* first =
        data + std::ptrdiff_t(coverage.y - image_->y()) * stride + std::ptrdiff_t(coverage.x - image_->x()) * 4;
    // The fill, then the outline over it, as cairo draws them.
    if (brush_.solid && !coverage.fill.empty())
        kel_cover_pixels(first, stride, coverage.width, coverage.height, coverage.fill.data(), pixel_of(brush_.color));
    // Painted second, so the outline covers the inner half of its width where the fill also
    // reaches.
    if (has_pen_ && !coverage.outline.empty())
        kel_cover_pixels(first, stride, coverage.width, coverage.height, coverage.outline.data(), pixel_of(pen_.color));
    c_->cairo_surface_mark_dirty(surface);
}
