/*
 * Draws shapes, rectangles, point symbols and patterns into a GD image. Device y points up and
 * image rows count down, so y is flipped against height_ before anything is drawn. Plain fills and
 * strokes go straight to the image, cut to a margin around it first. Patterns are collected
 * between begin_clip and end_clip, which paints them on a temporary image and copies them through
 * a mask. For simple styles band_painters returns painters that share the one image, each drawing
 * its own interleaved rows.
 */
#include "geometry/devices/raster_painter.h"

#include <gd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/graphics/image.h"
#include "base/system/thread.h"
#include "geometry/devices/figures.h"
#include "geometry/devices/gd_polygon.h"
#include "geometry/devices/patterns.h"
#include "geometry/objects/vect_object.h"
#include "geometry/viewmodel/view_model.h"

namespace {

struct rect {
    double x0, y0, x1, y1;
};

// Integer coordinates GD can take without overflowing its own arithmetic.
constexpr double gd_limit = 1e8;

// Whole pixels, total: NaN gives 0, values beyond the limit the limit.
int to_int(double v) { return v == v ? static_cast<int>(std::clamp(v, -gd_limit, gd_limit)) : 0; }
// Halves go up on both sides of zero: 2.5 gives 3 and -2.5 gives -2. A shift by whole pixels
// therefore never changes how a point rounds.
int rounded(double v) { return to_int(std::floor(v + 0.5)); }
int floored(double v) { return to_int(std::floor(v)); }

// A pen's width in whole device pixels as GD takes it: truncated, held
// between none and a few times the image's size.
int pen_pixels(gdImagePtr im, double width) {
    // A width of 0.9 gives 0, which stroke_pen treats as the thin antialiased or styled pen, and
    // 1.7 gives 1. For an image of 800 by 600 the upper bound is 4 * 1400 + 16 = 5616.
    return to_int(std::clamp(std::trunc(width), 0.0, 4.0 * (gdImageSX(im) + gdImageSY(im)) + 16.0));
}

bool within(std::span<const kel_vector> points, const rect& r) {
    // The test is written as a negated "inside" so that a NaN coordinate counts as outside and
    // sends the shape through clipping.
    for (const kel_vector& p : points)
        if (!(p.x >= r.x0 && p.x <= r.x1 && p.y >= r.y0 && p.y <= r.y1)) return false;
    return true;
}

// The polygon cut to the rectangle (one pass per side). Points outside are
// replaced by points on the sides, so what lies inside is unchanged.
std::vector<kel_vector> clip_polygon(std::span<const kel_vector> in, const rect& r) {
    std::vector<kel_vector> cur(in.begin(), in.end()), next;
    for (int side = 0; side < 4 && !cur.empty(); ++side) {
        // The signed distance to the current side, positive or zero inside. All four sides can
        // then share the code below.
        auto value = [&](const kel_vector& p) {
            switch (side) {
                case 0:
                    return p.x - r.x0;
                case 1:
                    return r.x1 - p.x;
                case 2:
                    return p.y - r.y0;
                default:
                    return r.y1 - p.y;
            }
        };
        next.clear();
        for (std::size_t i = 0; i < cur.size(); ++i) {
            const kel_vector& a = cur[i];
            const kel_vector& b = cur[(i + 1) % cur.size()];
            const double va = value(a), vb = value(b);
            const bool ina = va >= 0, inb = vb >= 0;
            if (ina) next.push_back(a);
            // The two values lie on different sides of zero, so the divisor cannot be 0. With va =
            // -2 and vb = 6, f is -2 / -8 = 0.25 and the new point lies a quarter of the way from
            // a to b. Distances that are not finite add no point.
            if (ina != inb && std::isfinite(va) && std::isfinite(vb)) {
                const double f = va / (va - vb);
                next.push_back({a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, 0.0});
            }
        }
        cur.swap(next);
    }
    return cur;
}

// The part of the segment inside the rectangle; false when none.
bool clip_segment(kel_vector& a, kel_vector& b, const rect& r) {
    double t0 = 0, t1 = 1;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - r.x0, r.x1 - a.x, a.y - r.y0, r.y1 - a.y};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this side: it is either wholly outside it or not limited by
        // it, and dividing by p would fail.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    // a is overwritten before b is computed, so both ends must start from this copy.
    const kel_vector start = a;
    a = {start.x + dx * t0, start.y + dy * t0, 0.0};
    b = {start.x + dx * t1, start.y + dy * t1, 0.0};
    return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y);
}

// Resizes the caller's vector instead of making a new one, so a buffer kept between shapes keeps
// its room. The offset is added before rounding.
void to_gd_into(std::span<const kel_vector> points, std::vector<gdPoint>& out, double dx = 0, double dy = 0) {
    out.resize(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        out[i].x = rounded(points[i].x + dx);
        out[i].y = rounded(points[i].y + dy);
    }
}

std::vector<gdPoint> to_gd(std::span<const kel_vector> points, double dx = 0, double dy = 0) {
    std::vector<gdPoint> out;
    to_gd_into(points, out, dx, dy);
    return out;
}

// The even-odd fill of several rings of whole pixels, row by row as GD
// fills one polygon (gdImageFilledPolygon): on each row y the crossings of
// the edges whose y range holds y (the lower end counted, the upper not;
// on the last row the upper too), each at (y - y1)(x2 - x1) / (y2 - y1)
// rounded as GD rounds it, taken in pairs and joined by a line.
void fill_rings_even_odd(gdImagePtr im, const std::vector<std::vector<gdPoint>>& rings, int color) {
    int miny = 0, maxy = 0;
    bool any = false;
    for (const std::vector<gdPoint>& ring : rings)
        for (const gdPoint& p : ring) {
            miny = any ? std::min(miny, p.y) : p.y;
            maxy = any ? std::max(maxy, p.y) : p.y;
            any = true;
        }
    if (!any) return;
    // Taken before maxy is held to the image: only the true bottom row of the shape counts its
    // lower ends, not the last image row of a shape that continues below it.
    const int last = maxy;
    miny = std::max(miny, 0);
    maxy = std::min(maxy, gdImageSY(im) - 1);
    std::vector<int> xs;
    for (int y = miny; y <= maxy; ++y) {
        xs.clear();
        for (const std::vector<gdPoint>& ring : rings) {
            const std::size_t n = ring.size();
            for (std::size_t i = 0; i < n; ++i) {
                // The point before the first is the last one, which closes the ring without a
                // repeated point.
                const gdPoint& a = ring[i == 0 ? n - 1 : i - 1];
                const gdPoint& b = ring[i];
                if (a.y == b.y) continue;
                const gdPoint& lo = a.y < b.y ? a : b;
                const gdPoint& hi = a.y < b.y ? b : a;
                // Counting only one end of each edge makes a corner between two descending edges
                // give one crossing, not two, so the pairs below stay matched.
                if ((y >= lo.y && y < hi.y) || (y == last && y > lo.y && y <= hi.y)) {
                    // Coordinates may reach 1e8 in size, so the product is formed in 64 bits. For
                    // an edge from (0, 0) to (3, 10), row 5 gives 15 / 10 + 0.5 = 2.
                    const auto run = static_cast<float>(std::int64_t{y - lo.y} * (std::int64_t{hi.x} - lo.x));
                    xs.push_back(static_cast<int>(run / static_cast<float>(hi.y - lo.y) + 0.5 + lo.x));
                }
            }
        }
        std::sort(xs.begin(), xs.end());
        for (std::size_t i = 0; i + 1 < xs.size(); i += 2) gdImageLine(im, xs[i], y, xs[i + 1], y, color);
    }
}

// The rings in image coordinates, each cut to the rectangle (an even-odd
// area keeps what lies inside it) and put at whole pixels moved by dx, dy.
std::vector<std::vector<gdPoint>> rings_to_gd(const std::vector<std::vector<kel_vector>>& rings, const rect& cut,
                                              double dx = 0, double dy = 0) {
    std::vector<std::vector<gdPoint>> out;
    for (const std::vector<kel_vector>& ring : rings) {
        const std::vector<kel_vector> shape = within(ring, cut) ? ring : clip_polygon(ring, cut);
        // Fewer than three points enclose nothing; a ring cut away completely arrives here empty.
        if (shape.size() >= 3) out.push_back(to_gd(shape, dx, dy));
    }
    return out;
}

struct image_deleter {
    void operator()(gdImagePtr im) const {
        if (im) gdImageDestroy(im);
    }
};
using image_ptr = std::unique_ptr<gdImage, image_deleter>;

// One GD call of a pattern, in image coordinates.
struct primitive {
    // The kind decides how end_clip reads the other members: for circle and dot, x2 is a diameter
    // and y2 is not used.
    enum kind_t : std::uint8_t { line, circle, dot } kind = line;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // circle, dot: centre in (x1, y1), size in x2
    int thickness = 1;
    int color = 0;
};

}  // namespace

// Without a GD image the height is 0 and im_ stays null, which the drawing methods test before
// they touch the image.
kel_raster_painter::kel_raster_painter(kel_image& image, const kel_view_model& view)
    : kel_painter(view), im_(image.gd_image), height_(image.gd_image ? (gdImageSY(image.gd_image) & 0xFFFF) : 0) {}

// A painter for a part of the rows. It borrows the image together with the other band painters, so
// its drawing must not change settings stored in the image, such as thickness or style.
kel_raster_painter::kel_raster_painter(gdImageStruct* image, int height, const kel_view_model& view, int first_row,
                                       int last_row, int row_step)
    : kel_painter(view),
      im_(image),
      height_(height),
      in_band_(true),
      first_row_(first_row),
      last_row_(last_row),
      row_step_(row_step) {}

// Accepts only styles that draw_shape_in_band can draw in full: a plain fill, and a solid outline
// whose width truncates to 0 pixels. A width of 1 or more, a dash, a gradient or a hatch needs GD
// settings or the pattern steps, and so refuses the bands.
bool kel_raster_painter::band_draws(const kel_vect_object& style) const {
    if (style.get_gradient() || style.get_hatch()) return false;
    if (const kel_gfill_color* fill = style.get_fill_color(); fill && fill->color) {
        const kel_color& c = *fill->color;
        if (!kel_gd_draws_directly(im_, gdImageColorResolve(im_, c.red, c.green, c.blue))) return false;
    }
    const kel_gthickness* thickness = style.get_thickness();
    const kel_gstroke_color* stroke = style.get_stroke_color();
    // Without a usable stroke only the fill matters, and that was accepted above.
    if (!thickness || !stroke || !stroke->color) return true;
    if (style.get_dash()) return false;
    if (pen_pixels(im_, view_.world_to_device_length(thickness->width)) != 0) return false;
    const kel_color& c = *stroke->color;
    return kel_gd_draws_directly(im_, gdImageColorResolve(im_, c.red, c.green, c.blue));
}

// An empty result means that the drawing is not split. One null or unsuitable style is enough for
// that, because the painters are made for the whole list. A band painter does not split again.
std::vector<std::unique_ptr<kel_painter>> kel_raster_painter::band_painters(
    std::span<const kel_vect_object* const> styles) {
    std::vector<std::unique_ptr<kel_painter>> out;
    if (in_band_ || !im_ || !gdImageTrueColor(im_)) return out;
    for (const kel_vect_object* style : styles)
        if (!style || !band_draws(*style)) return out;
    // No more bands than rows in the clip rectangle, so every painter has at least one row to
    // start on.
    const int bands = std::min({int(kel_usable_cores()), 4, im_->cy2 - im_->cy1 + 1});
    if (bands < 2) return out;
    out.reserve(std::size_t(bands));
    // The rows are interleaved: with cy1 = 0 and three bands the painters start at rows 0, 1 and 2
    // and step by 3. A shape that covers few rows is thus still shared between them.
    for (int k = 0; k < bands; ++k)
        out.push_back(
            std::unique_ptr<kel_painter>(new kel_raster_painter(im_, height_, view_, im_->cy1 + k, im_->cy2, bands)));
    return out;
}

// Flips and rounds at once: with a height of 100, y = 30.2 becomes floor(69.8 + 0.5) = 70.
kel_vector kel_raster_painter::to_image(const kel_vector& device) const {
    return {std::floor(device.x + 0.5), std::floor(height_ - device.y + 0.5), 0.0};
}

// The sides are truncated, so a box 0.9 wide has no area and its fill is skipped. Outlines do not
// ask this and are still drawn.
bool kel_raster_painter::box_has_area() const {
    return std::trunc(box_.width()) >= 1 && std::trunc(box_.height()) >= 1;
}

std::vector<kel_vector> kel_raster_painter::to_image_points(std::span<const kel_vector> points) const {
    std::vector<kel_vector> img;
    to_image_points_into(points, img);
    return img;
}

// Flips y but does not round, unlike to_image. Clipping needs the exact positions, and rounding
// follows in to_gd_into.
void kel_raster_painter::to_image_points_into(std::span<const kel_vector> points, std::vector<kel_vector>& img) const {
    img.resize(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) img[i] = {points[i].x, height_ - points[i].y, 0.0};
}

// Only stores the outline and forgets earlier patterns and holes; no pixel changes before
// end_clip. When it returns false the stored state is left as it was.
bool kel_raster_painter::begin_clip(std::span<const kel_vector> points) {
    if (!im_ || !box_has_area() || points.size() < 3) return false;
    mask_ = to_image_points(points);
    mask_holes_.clear();
    patterns_.clear();
    clipping_ = true;
    return true;
}

// The holes are added after begin_clip, which empties their list. The first ring must be usable by
// itself, while later rings with fewer than three points are dropped.
bool kel_raster_painter::begin_clip_area(std::span<const std::span<const kel_vector>> rings) {
    if (rings.empty() || !begin_clip(rings.front())) return false;
    for (std::size_t r = 1; r < rings.size(); ++r)
        if (rings[r].size() >= 3) mask_holes_.push_back(to_image_points(rings[r]));
    return true;
}

void kel_raster_painter::fill_area(std::span<const std::span<const kel_vector>> rings, const kel_color& fill) {
    if (!im_ || rings.empty() || !box_has_area()) return;
    const double W = gdImageSX(im_), H = gdImageSY(im_);
    // The margin keeps the sides made by the cut off the image and the coordinates small enough
    // for GD.
    const rect limits{-64.0, -64.0, W + 64.0, H + 64.0};
    std::vector<std::vector<kel_vector>> image_rings;
    for (std::span<const kel_vector> ring : rings)
        if (ring.size() >= 3) image_rings.push_back(to_image_points(ring));
    // The fill is made of horizontal GD lines, so a thickness left by an earlier stroke would make
    // them several rows high.
    gdImageSetThickness(im_, 0);
    fill_rings_even_odd(im_, rings_to_gd(image_rings, limits),
                        gdImageColorResolve(im_, fill.red, fill.green, fill.blue));
}

void kel_raster_painter::fill_gradient(const kel_ggrad& gradient) {
    // Only the address is kept, so the gradient must live until end_clip has run; the same holds
    // for a hatch.
    if (clipping_) patterns_.push_back({&gradient, nullptr, 0});
}

void kel_raster_painter::fill_hatch(const kel_ghatch& hatch, const kel_color& color) {
    // The colour is packed as true colour even for a palette image, because patterns are first
    // painted on a true-colour temporary image.
    if (clipping_) patterns_.push_back({nullptr, &hatch, gdTrueColor(color.red, color.green, color.blue)});
}

// Works in four steps: find the part of the image that the box and the shape share, turn the
// patterns into a list of GD calls, paint these on a temporary image band by band, then copy the
// pixels the mask allows. Each exit after the patterns have been found leaves patterns_ empty.
void kel_raster_painter::end_clip() {
    clipping_ = false;
    if (patterns_.empty() || !im_) return;
    // The part of the box (and of the shape) that lies on the image.
    double bx0 = pattern_box_.min.x, bx1 = pattern_box_.max.x, by0 = height_ - pattern_box_.max.y,
           by1 = height_ - pattern_box_.min.y;
    double mx0 = INFINITY, mx1 = -INFINITY, my0 = INFINITY, my1 = -INFINITY;
    for (const kel_vector& p : mask_) {
        mx0 = std::min(mx0, p.x);
        mx1 = std::max(mx1, p.x);
        my0 = std::min(my0, p.y);
        my1 = std::max(my1, p.y);
    }
    // One pixel is added on each side for rounding, then the part is held to the image. The pixel
    // loops at the end rely on this range for their indices.
    const double lo_x = std::max(0.0, std::floor(std::max(bx0, mx0)) - 1);
    const double lo_y = std::max(0.0, std::floor(std::max(by0, my0)) - 1);
    const double hi_x = std::min(double(gdImageSX(im_) - 1), std::ceil(std::min(bx1, mx1)) + 1);
    const double hi_y = std::min(double(gdImageSY(im_) - 1), std::ceil(std::min(by1, my1)) + 1);
    // A shape beside the image gives a reversed range: on an image 100 wide, a shape from x = 150
    // to 200 gives lo_x = 149 and hi_x = 99.
    if (!(lo_x <= hi_x) || !(lo_y <= hi_y)) {
        patterns_.clear();
        return;
    }
    const int rx0 = int(lo_x), ry0 = int(lo_y), rx1 = int(hi_x), ry1 = int(hi_y);

    // The patterns, computed once for the whole part.
    std::vector<primitive> prims;
    // Pixel rx1 covers the space up to rx1 + 1, so the upper corner lies one past the last pixel.
    const kel_bounds visible({double(rx0), double(ry0), 0.0}, {double(rx1 + 1), double(ry1 + 1), 0.0});
    const kel_bounds image_box({bx0, by0, 0.0}, {bx1, by1, 0.0});
    const double w = pattern_box_.width(), h = pattern_box_.height();
    kel_hatch_place place;
    place.width = w;
    place.height = h;
    place.centre = {(bx0 + bx1) / 2.0, (by0 + by1) / 2.0, 0.0};
    place.visible = visible;
    for (const pattern& pat : patterns_) {
        if (pat.gradient) {
            for (const kel_gradient_step& s :
                 kel_compute_gradient_steps(kel_pattern_device::raster, *pat.gradient, image_box, 0.0, visible)) {
                primitive p;
                p.kind = s.circle ? primitive::circle : primitive::line;
                p.color = gdTrueColor(s.red, s.green, s.blue);
                p.thickness = 2;
                p.x1 = floored(s.x1);
                p.y1 = floored(s.y1);
                // gdImageArc takes a diameter, not a radius: r = 3.7 gives 7.
                p.x2 = s.circle ? to_int(std::trunc(2 * s.r)) : floored(s.x2);
                p.y2 = floored(s.y2);
                prims.push_back(p);
            }
            continue;
        }
        const kel_ghatch& hatch = *pat.hatch;
        const std::vector<double> list1 = kel_device_lengths(hatch.desc_list1, view_.pixels_per_world);
        // A first list with fewer than two lengths skips the whole hatch, even when the second
        // list is usable.
        if (!(w > 0) || !(h > 0) || list1.size() < 2) continue;
        // place is shared by both line sets, so the angle must be set again before each
        // computation.
        auto add_lines = [&](const std::vector<double>& list, double angle) {
            place.angle = angle;
            for (const kel_hatch_stroke& l : kel_compute_hatch_lines(kel_pattern_device::raster, list, place).strokes) {
                primitive p;
                p.color = pat.color;
                // At least one pixel, so that thin hatch lines do not vanish.
                p.thickness = to_int(std::trunc(std::max(l.width, 1.0)));
                p.x1 = floored(l.x1);
                p.y1 = floored(l.y1);
                p.x2 = floored(l.x2);
                p.y2 = floored(l.y2);
                prims.push_back(p);
            }
        };
        // With is_weft set, dots are drawn from the first list and angle alone; the second pair is
        // not used.
        if (hatch.is_weft) {
            place.angle = hatch.angle1;
            const kel_hatch_dots dots = kel_compute_hatch_dots(kel_pattern_device::raster, list1, place);
            const int d = to_int(std::trunc(dots.diameter));
            for (const kel_vector& c : dots.centres) {
                primitive p;
                p.kind = primitive::dot;
                p.color = pat.color;
                p.x1 = floored(c.x);
                p.y1 = floored(c.y);
                p.x2 = d;
                prims.push_back(p);
            }
        } else {
            add_lines(list1, hatch.angle1);
            const std::vector<double> list2 = kel_device_lengths(hatch.desc_list2, view_.pixels_per_world);
            if (list2.size() >= 2) add_lines(list2, hatch.angle2);
        }
    }
    // The primitives hold copies of what they need, so the stored gradient and hatch pointers can
    // be dropped here.
    patterns_.clear();
    if (prims.empty()) return;

    const int rw = rx1 - rx0 + 1;
    // Limits the memory: a band has about as many pixels as the cap allows, whatever the height of
    // the part. With a cap of 1,000,000 and a width of 500 it would have 2000 rows. A very wide
    // part still gets one row.
    const int band =
        std::max(1, static_cast<int>(std::min<std::size_t>(kel_raster_mask_cap / std::size_t(rw), 1 << 20)));
    const bool true_color = gdImageTrueColor(im_);
    const int clear = gdTrueColorAlpha(255, 255, 255, gdAlphaTransparent);
    for (int oy = ry0; oy <= ry1; oy += band) {
        const int bh = std::min(band, ry1 - oy + 1);
        image_ptr temp(gdImageCreateTrueColor(rw, bh));
        image_ptr mask(gdImageCreate(rw, bh));
        if (!temp || !mask) return;  // no memory: the pattern is left out
        // Blending must be off, or painting the transparent colour would leave the new image's
        // opaque black in place, and the copy below would take it for pattern.
        gdImageAlphaBlending(temp.get(), 0);
        gdImageFilledRectangle(temp.get(), 0, 0, rw - 1, bh - 1, clear);
        for (const primitive& p : prims) {
            // Primitives are in image coordinates, while the temporary image starts at (rx0, oy).
            // Every band replays the whole list and GD drops what falls outside.
            const int x1 = p.x1 - rx0, y1 = p.y1 - oy;
            switch (p.kind) {
                case primitive::line:
                    gdImageSetThickness(temp.get(), p.thickness);
                    gdImageLine(temp.get(), x1, y1, p.x2 - rx0, p.y2 - oy, p.color);
                    break;
                case primitive::circle:
                    gdImageSetThickness(temp.get(), p.thickness);
                    gdImageArc(temp.get(), x1, y1, p.x2, p.x2, 0, 360, p.color);
                    break;
                case primitive::dot:
                    gdImageSetThickness(temp.get(), 1);
                    // The filled disc is followed by its rim in the same colour and size.
                    gdImageFilledArc(temp.get(), x1, y1, p.x2, p.x2, 0, 360, p.color, gdPie);
                    gdImageArc(temp.get(), x1, y1, p.x2, p.x2, 0, 360, p.color);
                    break;
            }
        }
        // The order matters: the first colour allocated in a palette image is its background, so
        // pixels not drawn later read as outside.
        const int outside = gdImageColorAllocate(mask.get(), 0, 0, 0);
        const int inside = gdImageColorAllocate(mask.get(), 255, 255, 255);
        (void)outside;
        // Two pixels wider than the band on each side, so that edges made by the cut stay off the
        // mask.
        const rect cut{double(rx0) - 2, double(oy) - 2, double(rx0 + rw) + 2, double(oy + bh) + 2};
        // Holes need the even-odd fill over all rings together; a single outline can go to GD's
        // own polygon fill.
        if (!mask_holes_.empty()) {
            std::vector<std::vector<kel_vector>> rings = mask_holes_;
            rings.insert(rings.begin(), mask_);
            fill_rings_even_odd(mask.get(), rings_to_gd(rings, cut, -rx0, -oy), inside);
        } else {
            const std::vector<kel_vector> shape = within(mask_, cut) ? mask_ : clip_polygon(mask_, cut);
            // Nothing of the shape reaches this band, but later bands may still hold some.
            if (shape.size() < 3) continue;
            std::vector<gdPoint> pts = to_gd(shape, -rx0, -oy);
            gdImageFilledPolygon(mask.get(), pts.data(), int(pts.size()), inside);
        }
        for (int y = 0; y < bh; ++y) {
            for (int x = 0; x < rw; ++x) {
                if (mask->pixels[y][x] != inside) continue;
                const int c = temp->tpixels[y][x];
                // Pixels no primitive touched are still transparent. Skipping them keeps what the
                // image already shows between the lines of a hatch.
                if (gdTrueColorGetAlpha(c) != gdAlphaOpaque) continue;
                if (true_color)
                    im_->tpixels[oy + y][rx0 + x] = c;
                else
                    gdImageSetPixel(
                        im_, rx0 + x, oy + y,
                        gdImageColorResolve(im_, gdTrueColorGetRed(c), gdTrueColorGetGreen(c), gdTrueColorGetBlue(c)));
            }
        }
    }
}

// Returns what GD expects as the colour of a line: a real colour for a width of 1 or more, else
// gdStyled for a dash or gdAntiAliased for a solid thin line. The last two refer to settings
// stored in the image, so the pen must be used before another call changes them. The stroke must
// have a colour.
int kel_raster_painter::stroke_pen(const kel_stroke_style& stroke, int thickness) {
    const kel_color& sc = *stroke.color;
    const int color = gdImageColorResolve(im_, sc.red, sc.green, sc.blue);
    gdImageSetThickness(im_, thickness);
    if (thickness != 0) return color;
    std::vector<int> style;
    if (stroke.dash)
        style = kel_gd_dash_style(kel_dash_device_lengths(stroke.dash->desc_list, view_.pixels_per_world), color,
                                  gdTransparent);
    if (!style.empty()) {
        // GD copies the style array, so the local vector may go out of scope while the pen is in
        // use.
        gdImageSetStyle(im_, style.data(), int(style.size()));
        return gdStyled;
    }
    gdImageSetAntiAliased(im_, color);
    return gdAntiAliased;
}

// Returns false when there is nothing for it to do, and the caller then strokes with stroke_pen.
// Widths below 1 are left to the styled pen.
bool kel_raster_painter::draw_wide_dashes(std::span<const kel_vector> image_points, const kel_stroke_style& stroke,
                                          int thickness) {
    if (thickness < 1 || !stroke.dash || !stroke.color) return false;
    const std::vector<double> lengths = kel_dash_device_lengths(stroke.dash->desc_list, view_.pixels_per_world);
    if (lengths.empty()) return false;
    // Dashes are kept a little beyond the image, far enough that a wide one just outside can still
    // reach into it.
    const double m = 2.0 + thickness;
    const kel_bounds image({-m, -m, 0.0}, {gdImageSX(im_) + m, gdImageSY(im_) + m, 0.0});
    const kel_color& sc = *stroke.color;
    const int color = gdImageColorResolve(im_, sc.red, sc.green, sc.blue);
    gdImageSetThickness(im_, thickness);
    for (std::vector<kel_vector>& piece : kel_dash_pieces(image_points, lengths, true, image)) {
        // GD draws both ends of a line: the dash ends a pixel early so
        // that it covers its length in pixels, as the styled pen does.
        kel_vector& end = piece.back();
        // Relies on every piece having at least two points.
        const kel_vector& before = piece[piece.size() - 2];
        const double last = std::hypot(end.x - before.x, end.y - before.y);
        if (last > 0) {
            // A dash from 0 to 10 gets back = 0.1 and ends at 9, so pixels 0 to 9 make its ten. A
            // last segment of 0.5 gives back = 1 and shrinks to its start point instead of turning
            // round.
            const double back = std::min(1.0, last) / last;
            end = {end.x - (end.x - before.x) * back, end.y - (end.y - before.y) * back, 0.0};
        }
        std::vector<gdPoint> pts;
        pts.reserve(piece.size());
        for (const kel_vector& p : piece) pts.push_back({rounded(p.x), rounded(p.y)});
        if (pts.size() == 2)
            gdImageLine(im_, pts[0].x, pts[0].y, pts[1].x, pts[1].y, color);
        else
            gdImageOpenPolygon(im_, pts.data(), int(pts.size()), color);
    }
    return true;
}

void kel_raster_painter::draw_shape(std::span<const kel_vector> points, bool closed, const kel_color* fill,
                                    const kel_stroke_style* stroke) {
    if (!im_ || points.empty()) return;
    // The image points, in room of the calling thread's kept from shape to
    // shape.
    thread_local std::vector<kel_vector> img;
    to_image_points_into(points, img);
    const double W = gdImageSX(im_), H = gdImageSY(im_);
    int t = 0;
    if (stroke) t = pen_pixels(im_, stroke->width);
    // Grows with the pen, so that a wide stroke along a side made by the cut does not show on the
    // image.
    const double margin = 64.0 + t;
    const rect limits{-margin, -margin, W + margin, H + margin};
    const bool inside = within(img, limits);
    if (in_band_) {
        draw_shape_in_band(img, closed, inside, fill, stroke, t);
        return;
    }

    // The fill comes before the stroke, so the outline lies on top of it.
    if (closed && fill && box_has_area()) {
        const std::vector<kel_vector> shape = inside ? img : clip_polygon(img, limits);
        if (!shape.empty()) {
            std::vector<gdPoint> pts = to_gd(shape);
            gdImageSetThickness(im_, 0);
            kel_gd_fill_polygon(im_, pts, gdImageColorResolve(im_, fill->red, fill->green, fill->blue));
        }
    }
    if (!stroke || !stroke->color) return;
    // Wide dashes were drawn piece by piece, so the outline is complete.
    if (draw_wide_dashes(img, *stroke, t)) return;
    const int pen = stroke_pen(*stroke, t);
    if (closed) {
        const std::vector<kel_vector> shape = inside ? img : clip_polygon(img, limits);
        if (shape.empty()) return;
        std::vector<gdPoint> pts = to_gd(shape);
        if (pen == gdAntiAliased)
            kel_gd_antialiased_outline(im_, pts, true);
        else
            gdImagePolygon(im_, pts.data(), int(pts.size()), pen);
    } else if (inside) {
        std::vector<gdPoint> pts = to_gd(img);
        if (pen == gdAntiAliased)
            kel_gd_antialiased_outline(im_, pts, false);
        else
            gdImageOpenPolygon(im_, pts.data(), int(pts.size()), pen);
    } else {
        // An open line is cut segment by segment: clip_polygon would close it and add sides along
        // the limits. Segments wholly outside are left out.
        for (std::size_t i = 1; i < img.size(); ++i) {
            kel_vector a = img[i - 1], b = img[i];
            if (!clip_segment(a, b, limits)) continue;
            if (pen == gdAntiAliased)
                kel_gd_antialiased_line(im_, rounded(a.x), rounded(a.y), rounded(b.x), rounded(b.y));
            else
                gdImageLine(im_, rounded(a.x), rounded(a.y), rounded(b.x), rounded(b.y), pen);
        }
    }
}

// Draws the rows of this painter only, passing colour and rows to the helpers instead of setting a
// pen in the shared image. img must not be empty, because its first point starts the range of y.
void kel_raster_painter::draw_shape_in_band(const std::vector<kel_vector>& img, bool closed, bool inside,
                                            const kel_color* fill, const kel_stroke_style* stroke, int t) {
    // A shape wholly above or below the band leaves its rows alone (an
    // antialiased line reaches one pixel past its points).
    double low = img[0].y, high = img[0].y;
    for (const kel_vector& p : img) {
        low = std::min(low, p.y);
        high = std::max(high, p.y);
    }
    // The two pixels cover rounding and the antialiased reach: with first_row_ at 20, a shape
    // ending at 17.5 gives 19.5 and is skipped.
    if (high + 2.0 < first_row_ || low - 2.0 > last_row_) return;
    const kel_gd_rows rows{first_row_, last_row_, row_step_};
    const double W = gdImageSX(im_), H = gdImageSY(im_);
    const double margin = 64.0 + t;
    const rect limits{-margin, -margin, W + margin, H + margin};
    // A value of -1 means that this part is not drawn; resolved true colours are not negative.
    int fill_color = -1, stroke_color = -1;
    if (closed && fill && box_has_area()) {
        const int color = gdImageColorResolve(im_, fill->red, fill->green, fill->blue);
        if (kel_gd_draws_directly(im_, color)) fill_color = color;
    }
    // The same conditions as in band_draws, which is asked before band painters are made.
    if (stroke && stroke->color && t == 0 && !stroke->dash) {
        const int color = gdImageColorResolve(im_, stroke->color->red, stroke->color->green, stroke->color->blue);
        if (kel_gd_draws_directly(im_, color)) stroke_color = color;
    }
    // The whole pixels of a closed shape (cut to the limits where it
    // reaches past them), made once for its fill and its outline.
    thread_local std::vector<gdPoint> pixels;
    if (closed) {
        if (fill_color < 0 && stroke_color < 0) return;
        if (inside)
            to_gd_into(img, pixels);
        else
            to_gd_into(clip_polygon(img, limits), pixels);
        if (pixels.empty()) return;
        // Fill before outline, as in draw_shape; both use the same pixels, so their edges agree.
        if (fill_color >= 0) kel_gd_fill_polygon_rows(im_, pixels, fill_color, rows);
        if (stroke_color >= 0) kel_gd_antialiased_outline_rows(im_, pixels, true, stroke_color, rows);
        return;
    }
    if (stroke_color < 0) return;
    const int color = stroke_color;
    if (inside) {
        to_gd_into(img, pixels);
        kel_gd_antialiased_outline_rows(im_, pixels, false, color, rows);
    } else {
        for (std::size_t i = 1; i < img.size(); ++i) {
            kel_vector a = img[i - 1], b = img[i];
            if (!clip_segment(a, b, limits)) continue;
            // The helper takes a point list, so a single cut segment is passed as an open outline
            // of two points.
            const gdPoint ends[2] = {{rounded(a.x), rounded(a.y)}, {rounded(b.x), rounded(b.y)}};
            kel_gd_antialiased_outline_rows(im_, ends, false, color, rows);
        }
    }
}

// ------------------------------------------------------------ figures

void kel_raster_painter::draw_rect(const kel_bounds& b, const kel_color* fill, const kel_stroke_style* stroke) {
    if (!im_) return;
    // The flip swaps the roles of the two corners: with a height of 100, a box from y = 20 to 50
    // covers rows 50 to 80, so max.y gives the upper row.
    const int x1 = rounded(b.min.x), y1 = rounded(height_ - b.max.y);
    const int x2 = rounded(b.max.x), y2 = rounded(height_ - b.min.y);
    if (fill && box_has_area())
        gdImageFilledRectangle(im_, x1, y1, x2, y2, gdImageColorResolve(im_, fill->red, fill->green, fill->blue));
    if (!stroke || !stroke->color) return;
    const double W = gdImageSX(im_), H = gdImageSY(im_);
    const int t = pen_pixels(im_, stroke->width);
    if (stroke->dash && t >= 1) {
        // The first corner is repeated at the end so that the dashes also run along the fourth
        // side. The rounded corners put them on the same pixels as the fill.
        const kel_vector corners[5] = {{double(x1), double(y1), 0.0},
                                       {double(x2), double(y1), 0.0},
                                       {double(x2), double(y2), 0.0},
                                       {double(x1), double(y2), 0.0},
                                       {double(x1), double(y1), 0.0}};
        if (draw_wide_dashes(corners, *stroke, t)) return;
    }
    const int pen = stroke_pen(*stroke, t);
    // The sides held near the image, so that GD's own arithmetic stays in
    // range; what lies on the image is unchanged.
    const int m = 64 + t;
    // On an image 200 wide with a thin pen, x = -5000 becomes -64. Both lie off the image, so the
    // visible sides do not move.
    auto near_x = [&](int x) { return std::clamp(x, -m, int(W) + m); };
    auto near_y = [&](int y) { return std::clamp(y, -m, int(H) + m); };
    gdImageRectangle(im_, near_x(x1), near_y(y1), near_x(x2), near_y(y2), pen);
}

// The dash is not used: the cross is drawn with solid lines.
void kel_raster_painter::draw_point_symbol(const kel_bounds& b, const kel_color* cross, const kel_color* diamond,
                                           const kel_gdash*) {
    if (!im_ || (!cross && !diamond)) return;
    const kel_pixel_symbol s = kel_pixel_symbol_of(b);
    const std::int64_t Y = height_ - s.cy;
    const std::int64_t W = gdImageSX(im_), H = gdImageSY(im_);
    // Leaves early when the arms around the centre do not reach the image.
    if (s.cx + s.ax < 0 || s.cx - s.ax >= W || Y + s.ay < 0 || Y - s.ay >= H) return;
    // Keeps the values handed to GD within 2^24 either way, after the sums were made in 64 bits.
    auto i = [](std::int64_t v) { return int(std::clamp<std::int64_t>(v, -(1 << 24), 1 << 24)); };
    if (cross) {
        const int color = gdImageColorResolve(im_, cross->red, cross->green, cross->blue);
        gdImageSetThickness(im_, 0);
        gdImageLine(im_, i(s.cx), i(Y + s.ay), i(s.cx), i(Y - s.ay), color);
        gdImageLine(im_, i(s.cx - s.ax), i(Y), i(s.cx + s.ax), i(Y), color);
    }
    if (diamond) {
        // Sizes count pixels, so the far corner is start + size - 1: y0 = 10 with sh = 5 ends at
        // 14. The first corner is repeated to close the outline, and the diamond covers the middle
        // of a cross drawn before it.
        gdPoint corners[5] = {{i(s.x0), i(Y)},
                              {i(s.cx), i(height_ - (s.y0 + s.sh - 1))},
                              {i(s.x0 + s.sw - 1), i(Y)},
                              {i(s.cx), i(height_ - s.y0)},
                              {i(s.x0), i(Y)}};
        gdImageFilledPolygon(im_, corners, 5, gdImageColorResolve(im_, diamond->red, diamond->green, diamond->blue));
    }
}
