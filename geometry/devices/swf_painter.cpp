/*
 * Builds each drawn object as a sprite inside an SWF movie. begin_object makes the sprite, the
 * drawing methods stack child sprites in it at rising depths, and end_object gives it a script,
 * closes its frame and hands it to the movie. A clip diverts pattern drawing: begin_clip or
 * begin_clip_area prepares a mask and publishes a pattern sprite through the device, the gradient
 * and hatch methods draw into that sprite, and end_clip places the pair. Points arrive with y up
 * and are flipped with the page height, while pattern geometry is computed already flipped.
 * Allocations may yield null, so a failed one drops that piece of the drawing.
 */
#include "geometry/devices/swf_painter.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/graphics/swf_device.h"
#include "base/text/string.h"
#include "geometry/devices/figures.h"
#include "geometry/devices/ps_painter.h"
#include "geometry/viewmodel/view_model.h"

namespace {

// Whole pixels held to the format's 16 bits; NaN and negative widths 0.
std::uint16_t line_width(double w) {
    // The clamp comes before the cast because converting an out-of-range double to an integer is
    // undefined. A width of 2.9 gives 2, 0.7 gives 0, and 70000 or infinity gives 65535.
    return w > 0 ? static_cast<std::uint16_t>(std::min(std::trunc(w), 65535.0)) : std::uint16_t{0};
}

// Null gives an empty string. The result is a std::string of its own, so it outlives the local
// copy it was converted from.
std::string utf8_of(const kel_string* text) {
    if (!text) return {};
    kel_string copy;
    copy.assign(text);
    return copy.get_utf8();
}

// The point lies inside the closed ring (crossings of a ray to the right).
bool inside_ring(const kel_vector& p, std::span<const kel_vector> ring) {
    bool inside = false;
    // j trails i and starts at the last point, so the closing edge is tested too. For an empty
    // ring size() - 1 wraps around, but the loop body never runs.
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const kel_vector& a = ring[i];
        const kel_vector& b = ring[j];
        // The first test also rules out horizontal edges, so the division never has a zero
        // divisor. For a square from (0,0) to (4,4) and the point (1,2), the right edge crosses at
        // x = 4 and toggles, the left at x = 0 does not: inside.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

// Twice the signed area of the ring as the points stand (device y up).
double signed_area(std::span<const kel_vector> ring) {
    // Shoelace sum over the edges: (0,0), (1,0), (1,1) runs counterclockwise and gives +1, twice
    // its area of 0.5. The reversed order gives -1.
    double sum = 0;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
        sum += ring[j].x * ring[i].y - ring[i].x * ring[j].y;
    return sum;
}

}  // namespace

// The page height is read once here, so a later change to the device's value does not reach this
// painter. The device is held by reference and must outlive it.
kel_swf_painter::kel_swf_painter(kel_swf_dc& dc, const kel_view_model& view)
    : kel_painter(view), dc_(dc), height_(dc.page_height) {}

kel_swf_sprite* kel_swf_painter::new_sprite() { return dc_.record(new (std::nothrow) kel_swf_sprite()); }

void kel_swf_painter::place(kel_swf_sprite& into, kel_swf_character& what, std::uint32_t depth,
                            std::uint32_t clip_depth) {
    // Without a recorded item there is nothing to set a depth on, so the call ends quietly.
    kel_swf_display_item* item = dc_.record(into.add(what));
    if (!item) return;
    item->set_depth(depth);
    // Zero means an ordinary item. Any other value turns the item into a mask for the depths above
    // its own up to this one.
    if (clip_depth) item->set_mask_level(clip_depth);
}

// Centre and box are both flipped here, which is why the hatch methods use the resulting
// coordinates without subtracting them from the height again.
kel_hatch_place kel_swf_painter::place_for(double angle) const {
    const kel_vector centre = box_centre();
    return hatch_place(angle, {centre.x, height_ - centre.y, 0.0}, visible_box_flipped(height_));
}

// Callers need to test only the returned shape: when it is not null, the sprite is not null
// either.
kel_swf_shape* kel_swf_painter::new_shape(kel_swf_sprite*& sprite) {
    sprite = new_sprite();
    kel_swf_shape* shape = dc_.record(new (std::nothrow) kel_swf_shape());
    return sprite ? shape : nullptr;
}

// With a target sprite, no depth is set here and depth_ stays as it is. Without one, object_ must
// not be null, and the sprite takes the next depth, above what was drawn before.
void kel_swf_painter::finish_sprite(kel_swf_sprite& sprite, kel_swf_shape& shape, kel_swf_sprite* into) {
    place(sprite, shape, 1);
    sprite.next_frame();
    if (into)
        (void)dc_.record(into->add(sprite));
    else
        place(*object_, sprite, depth_++);
}

bool kel_swf_painter::draws_picture(const kel_painter_picture& picture, const kel_bounds& device_box) const {
    return kel_painter::draws_picture(picture, device_box) && device_box.width() > 0 && device_box.height() > 0;
}

void kel_swf_painter::begin_object(const kel_bounds& device_box) {
    kel_painter::begin_object(device_box);
    object_ = new_sprite();
    // Depths count within one sprite, so each object starts again at 1.
    depth_ = 1;
}

// The anchor is flipped like the points: on a page 100 high, an anchor at y = 20 sets kel_cent_y
// to 80.
void kel_swf_painter::end_object(const kel_vector& anchor, const kel_string* id, const kel_string* name) {
    if (!object_ || !dc_.movie) return;
    std::string script = "kel_cent_x=";
    kel_append_short_number(script, anchor.x);
    script += ";kel_cent_y=";
    kel_append_short_number(script, height_ - anchor.y);
    script += ";";
    if (id) script += "kel_id=\"" + kel_swf_action::escape(utf8_of(id)) + "\";";
    if (name) script += "kel_name=\"" + kel_swf_action::escape(utf8_of(name)) + "\";";
    const kel_swf_action action(script);
    // A script that does not compile is left out, and the object still reaches the movie. The
    // action has to be added before next_frame closes the frame it belongs to.
    if (action.compiled()) object_->add(action);
    object_->next_frame();
    (void)dc_.record(dc_.movie->add(*object_));  // null: the handle is gone, the placement stays
    object_ = nullptr;
}

bool kel_swf_painter::begin_clip(std::span<const kel_vector> points) {
    if (!object_ || points.empty()) return false;
    mask_ = new_sprite();
    kel_swf_shape* shape = dc_.record(new (std::nothrow) kel_swf_shape());
    pattern_ = new_sprite();
    if (!mask_ || !shape || !pattern_) {
        // Clearing both pointers makes a following end_clip place nothing.
        mask_ = pattern_ = nullptr;
        return false;
    }
    // A mask clips by its shape, so the black itself is not seen.
    kel_swf_fill* black = dc_.record(shape->add_solid_fill(0, 0, 0, 255));
    shape->set_right_fill(black);
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i == 0)
            shape->move_pen_to(points[i].x, height_ - points[i].y);
        else
            shape->draw_line_to(points[i].x, height_ - points[i].y);
    }
    place(*mask_, *shape, 1);
    mask_->next_frame();
    // Published last, so pattern drawing is diverted only once the mask is complete. The pattern's
    // frame stays open until end_clip.
    dc_.pattern_sprite = pattern_;
    return true;
}

void kel_swf_painter::trace_area(kel_swf_shape& shape, std::span<const std::span<const kel_vector>> rings,
                                 const kel_swf_fill* fill) {
    for (std::size_t r = 0; r < rings.size(); ++r) {
        const std::span<const kel_vector> ring = rings[r];
        // Shorter rings enclose no area; they are skipped here and in the nesting count below
        // alike.
        if (ring.size() < 3) continue;
        // The area lies inside a ring held by an even number of the others
        // (even-odd): the fill goes on that side of its edges. A ring that
        // runs clockwise (negative area, device y up) runs clockwise on the
        // movie's picture too, its inside on its right.
        std::size_t depth = 0;
        // Only the first point is tested, which stands for the whole ring as long as rings do not
        // cross each other.
        for (std::size_t o = 0; o < rings.size(); ++o)
            if (o != r && rings[o].size() >= 3 && inside_ring(ring[0], rings[o])) ++depth;
        const bool inside_on_right = signed_area(ring) < 0;
        // A clockwise outer ring has depth 0 and takes the fill on its right. A clockwise hole in
        // it has depth 1 and takes it on its left, outside the hole. Running either ring the other
        // way swaps its side.
        const bool fill_right = inside_on_right == (depth % 2 == 0);
        // Both sides are set for each ring, since the previous ring may have left the fill on the
        // other one.
        shape.set_right_fill(fill_right ? fill : nullptr);
        shape.set_left_fill(fill_right ? nullptr : fill);
        for (std::size_t i = 0; i < ring.size(); ++i) {
            if (i == 0)
                shape.move_pen_to(ring[i].x, height_ - ring[i].y);
            else
                shape.draw_line_to(ring[i].x, height_ - ring[i].y);
        }
    }
}

// Keeps the same contract as begin_clip. If every ring is too short, it still returns true, with a
// mask that has no edges.
bool kel_swf_painter::begin_clip_area(std::span<const std::span<const kel_vector>> rings) {
    if (!object_ || rings.empty()) return false;
    mask_ = new_sprite();
    kel_swf_shape* shape = dc_.record(new (std::nothrow) kel_swf_shape());
    pattern_ = new_sprite();
    if (!mask_ || !shape || !pattern_) {
        mask_ = pattern_ = nullptr;
        return false;
    }
    trace_area(*shape, rings, dc_.record(shape->add_solid_fill(0, 0, 0, 255)));
    place(*mask_, *shape, 1);
    mask_->next_frame();
    dc_.pattern_sprite = pattern_;
    return true;
}

void kel_swf_painter::fill_area(std::span<const std::span<const kel_vector>> rings, const kel_color& fill) {
    if (!object_ || rings.empty()) return;
    kel_swf_sprite* sprite = nullptr;
    if (kel_swf_shape* shape = new_shape(sprite)) {
        trace_area(*shape, rings, dc_.record(shape->add_solid_fill(fill.red, fill.green, fill.blue, 255)));
        finish_sprite(*sprite, *shape);
    }
}

void kel_swf_painter::end_clip() {
    // Cleared before the check, so pattern drawing stops even when there is no pair to place.
    dc_.pattern_sprite = nullptr;
    if (!object_ || !mask_ || !pattern_) return;
    pattern_->next_frame();
    // With depth_ at 3, the mask sits at 3 and clips up to 4, the pattern sits at 4, and the next
    // item gets 5.
    place(*object_, *mask_, depth_, depth_ + 1);
    place(*object_, *pattern_, depth_ + 1);
    depth_ += 2;
    mask_ = pattern_ = nullptr;
}

// draw runs before this returns, or not at all when there is no pattern sprite or shape, so
// callers may capture locals by reference.
template <class Draw>
void kel_swf_painter::add_pattern_shape(Draw draw) {
    kel_swf_sprite* into = dc_.pattern_sprite;
    if (!into) return;
    kel_swf_sprite* sprite = nullptr;
    kel_swf_shape* shape = new_shape(sprite);
    if (!shape) return;
    draw(*shape);
    finish_sprite(*sprite, *shape, into);
}

void kel_swf_painter::fill_gradient(const kel_ggrad& gradient) {
    if (!dc_.pattern_sprite) return;
    const auto steps = kel_compute_gradient_steps(kel_pattern_device::swf, gradient, pattern_box_, height_,
                                                  visible_box_flipped(height_));
    // Returning here avoids adding an empty sprite to the pattern.
    if (steps.empty()) return;
    add_pattern_shape([&](kel_swf_shape& shape) {
        for (const kel_gradient_step& s : steps) {
            // The line style is set anew for each step, so a single shape carries all the
            // gradient's colours.
            shape.set_line(s.circle ? 4 : 2, s.red, s.green, s.blue, 255);
            shape.move_pen_to(s.x1, s.y1);
            if (s.circle)
                shape.draw_arc(s.r, 0, 360);
            else
                shape.draw_line_to(s.x2, s.y2);
        }
    });
}

void kel_swf_painter::hatch_lines(std::span<const double> lengths, double angle, const kel_color& c) {
    const kel_hatch_lines lines = kel_compute_hatch_lines(kel_pattern_device::swf, lengths, place_for(angle));
    if (lines.strokes.empty()) return;
    add_pattern_shape([&](kel_swf_shape& shape) {
        for (const kel_hatch_stroke& l : lines.strokes) {
            // A stroke narrower than 1 becomes width 0, the hairline that draw_point_symbol also
            // uses.
            shape.set_line(line_width(l.width), c.red, c.green, c.blue, 255);
            shape.move_pen_to(l.x1, l.y1);
            shape.draw_line_to(l.x2, l.y2);
        }
    });
}

void kel_swf_painter::hatch_dots(std::span<const double> lengths, double angle, const kel_color& c) {
    const kel_hatch_dots dots = kel_compute_hatch_dots(kel_pattern_device::swf, lengths, place_for(angle));
    if (dots.centres.empty()) return;
    // A diameter of 5 gives radius 2. A diameter of 1 would truncate to 0 and is raised to 1, so
    // that small dots still show.
    const double r = std::max(std::trunc(dots.diameter / 2.0), 1.0);
    add_pattern_shape([&](kel_swf_shape& shape) {
        shape.set_right_fill(dc_.record(shape.add_solid_fill(c.red, c.green, c.blue, 255)));
        // Without a line style the dots are pure fill, and no outline widens them.
        shape.clear_line();
        for (const kel_vector& d : dots.centres) {
            shape.move_pen_to(d.x, d.y);
            shape.draw_arc(r, 0, 360);
        }
    });
}

void kel_swf_painter::draw_shape(std::span<const kel_vector> points, bool closed, const kel_color* fill,
                                 const kel_stroke_style* stroke) {
    if (!object_ || points.empty()) return;
    auto path = [&](kel_swf_shape& shape) {
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (i == 0)
                shape.move_pen_to(points[i].x, height_ - points[i].y);
            else
                shape.draw_line_to(points[i].x, height_ - points[i].y);
        }
    };
    kel_swf_sprite* sprite = nullptr;
    // The fill comes first and so gets the lower depth, leaving the outline on top. An open path
    // is never filled, even when a fill colour is given.
    if (closed && fill)
        if (kel_swf_shape* shape = new_shape(sprite)) {
            shape->set_right_fill(dc_.record(shape->add_solid_fill(fill->red, fill->green, fill->blue, 255)));
            path(*shape);
            finish_sprite(*sprite, *shape);
        }
    if (stroke && stroke->color)
        if (kel_swf_shape* shape = new_shape(sprite)) {
            const kel_color& c = *stroke->color;
            shape->set_line(line_width(stroke->width), c.red, c.green, c.blue, 255);
            path(*shape);
            finish_sprite(*sprite, *shape);
        }
}

void kel_swf_painter::draw_point_symbol(const kel_bounds& b, const kel_color* cross, const kel_color* diamond,
                                        const kel_gdash*) {
    if (!object_) return;
    const kel_vector_symbol s = kel_vector_symbol_of(b);
    const double h = height_, cx = s.centre.x, cy = s.centre.y, d = s.half_diagonal;
    kel_swf_sprite* sprite = nullptr;
    if (cross)
        if (kel_swf_shape* shape = new_shape(sprite)) {
            // For a box with its minimum at (10,20) and sides of 8 on a page 100 high, the
            // vertical line runs from y = 80 to 72 and the horizontal one from x = 10 to 18 at y =
            // 76.
            shape->set_line(0, cross->red, cross->green, cross->blue, 255);
            shape->move_pen_to(cx, h - b.min.y);
            shape->draw_line_to(cx, h - b.min.y - b.height());
            shape->move_pen_to(b.min.x, h - b.min.y - b.height() / 2);
            shape->draw_line_to(b.min.x + b.width(), h - b.min.y - b.height() / 2);
            finish_sprite(*sprite, *shape);
        }
    // Drawn after the cross, so the diamond covers the middle of it. The fifth point repeats the
    // first to close the path.
    if (diamond)
        if (kel_swf_shape* shape = new_shape(sprite)) {
            shape->set_right_fill(dc_.record(shape->add_solid_fill(diamond->red, diamond->green, diamond->blue, 255)));
            shape->move_pen_to(cx - d, h - cy);
            shape->draw_line_to(cx, h - cy + d);
            shape->draw_line_to(cx + d, h - cy);
            shape->draw_line_to(cx, h - cy - d);
            shape->draw_line_to(cx - d, h - cy);
            finish_sprite(*sprite, *shape);
        }
}
