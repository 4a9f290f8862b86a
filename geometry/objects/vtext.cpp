/*
 * Lays out text blocks and keeps their boxes in step with text, size, position, angle and anchor.
 * The setters and move operations store their value and then call layout, which splits the string,
 * measures each piece through the view, stacks the line boxes from the top down, wraps them in the
 * text box, turns everything about the position and derives the bounds. The hit test and the
 * fitting read what the last layout left behind, so they depend on it having run. copy_from stores
 * without laying out.
 */
#include "geometry/objects/vtext.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/graphics/color.h"
#include "geometry/objects/vpoly.h"
#include "geometry/text/text_measure.h"
#include "geometry/viewmodel/view_model.h"

namespace {

constexpr std::uint32_t line_feed = 10;
constexpr double largest_measured_size = 3000.0;

// The pieces of a text between line feeds, empty pieces kept; each keeps
// the text's charset. Empty when memory runs out.
std::vector<kel_owned<kel_string>> split_at_line_feeds(const kel_string& text) {
    std::vector<kel_owned<kel_string>> pieces;
    const std::uint32_t* units = text.code_units();
    const std::uint32_t n = text.length();
    std::uint32_t start = 0;
    // i runs up to n itself, so the end of the text closes the last piece as a line feed would.
    // Units a, LF, LF, b give "a", "" and "b"; an empty text gives one empty piece, so an empty
    // result can only mean failure.
    for (std::uint32_t i = 0; i <= n; ++i) {
        if (i < n && units[i] != line_feed) continue;
        auto piece = kel_make<kel_string>();
        if (!piece || !piece->set_length(i - start)) return {};
        piece->put_code_units(units + start, 1, i - start);
        piece->set_charset_id(text.charset_id());
        pieces.push_back(std::move(piece));
        start = i + 1;
    }
    return pieces;
}

// 1-based position of the first occurrence of the ASCII pattern in the
// text's units, 0 when absent.
std::uint32_t find_ascii(const kel_string& text, const char* pattern) {
    const std::uint32_t* units = text.code_units();
    const std::uint32_t n = text.length();
    const std::size_t m = std::char_traits<char>::length(pattern);
    // With n at least m, the loop below never reads past the last unit. The guard also covers a
    // text that has no unit array.
    if (!units || m == 0 || n < m) return 0;
    for (std::uint32_t i = 0; i + m <= n; ++i) {
        std::size_t k = 0;
        while (k < m && units[i + k] == static_cast<unsigned char>(pattern[k])) ++k;
        if (k == m) return i + 1;
    }
    return 0;
}

// The decimal prefix of a piece: the units before its first ".", failing
// that before its first " x 10^"; the whole piece when the mark opens it.
kel_owned<kel_string> decimal_prefix(const kel_string& piece) {
    std::uint32_t at = find_ascii(piece, ".");
    if (at == 0) at = find_ascii(piece, " x 10^");
    if (at == 0) return nullptr;
    // For "12.5" the mark is at 3 and units 1 to 2 give "12". A mark at 1 asks for last = 0, which
    // new_substring takes as "to the end", hence the whole piece.
    return kel_owned<kel_string>(piece.new_substring(1, at - 1));
}

const kel_string* font_description_of(const kel_vect_object& o) {
    const kel_gfont* font = o.get_font();
    return font ? font->text : nullptr;
}

// Width and height are fixed here, while the box is upright; translate and rotate_about move only
// the corners.
void set_line_box(kel_vtext_line& line, double left, double bottom, double right, double top) {
    line.bottom_left = {left, bottom, 0.0};
    line.top_left = {left, top, 0.0};
    line.top_right = {right, top, 0.0};
    line.bottom_right = {right, bottom, 0.0};
    line.width = right - left;
    line.height = top - bottom;
}

}  // namespace

// ------------------------------------------------------------------ lines

bool kel_vtext_line::set_text(const kel_string* source) {
    if (!text) text = kel_make<kel_string>();
    return text && text->assign(source);
}

void kel_vtext_line::translate(const kel_vector& delta) {
    bottom_left = bottom_left.plus(delta);
    top_left = top_left.plus(delta);
    top_right = top_right.plus(delta);
    bottom_right = bottom_right.plus(delta);
}

void kel_vtext_line::rotate_about(const kel_vector& centre, double radians) {
    bottom_left = bottom_left.rotated_about(centre, radians);
    top_left = top_left.rotated_about(centre, radians);
    top_right = top_right.rotated_about(centre, radians);
    bottom_right = bottom_right.rotated_about(centre, radians);
}

// ------------------------------------------------------------------ text

kel_vtext::kel_vtext() {
    if (!valid) return;
    full_line_.text = kel_make<kel_string>();
    if (!full_line_.text || !full_line_.text->set_length(0)) {
        valid = false;
        return;
    }
    // No view is attached yet, so this only collapses the bounds to the position.
    layout();
}

kel_vtext::~kel_vtext() = default;

kel_object* kel_vtext::on_constructed() {
    const kel_string description(kel_default_text_font);
    set_font(&description);
    return this;
}

void kel_vtext::set_text(const kel_string* text) {
    // A null text keeps the present string, yet the layout still runs.
    if (text) (void)full_line_.set_text(text);
    layout();
}

void kel_vtext::set_anchor(std::uint16_t mode) {
    anchor_ = mode <= kel_anchor_decimal ? mode : std::uint16_t{kel_anchor_baseline_left};
    layout();
}

void kel_vtext::set_angle(double degrees) {
    // For example 270 gives 450, then 90 after fmod, and is stored as -90.
    angle_ = std::fmod(degrees + 180.0, 360.0) - 180.0;
    layout();
}

void kel_vtext::layout() {
    geometry_changed();
    const kel_vector p = position_;
    kel_view_model* view = get_view();
    if (!view) {
        // Only the bounds change here: the line boxes and the text box stay as the last layout in
        // a view left them.
        bounds.min.x = bounds.max.x = p.x;
        bounds.min.y = bounds.max.y = p.y;
        return;
    }
    if (!full_line_.text) return;
    std::vector<kel_owned<kel_string>> pieces = split_at_line_feeds(*full_line_.text);
    // Returning before lines_ is cleared keeps the previous layout intact when memory runs out.
    // Past this point there is at least one line, which lines_.front() below relies on.
    if (pieces.empty()) return;

    const double size_px = view->world_to_device_length(size_);
    // Both comparisons are false for a NaN size, so it takes the unmeasured path and never reaches
    // the cast to int.
    const bool measured = size_px >= 1.0 && size_px <= largest_measured_size;
    const int point_size = measured ? static_cast<int>(std::floor(size_px + 0.5)) : 0;
    const kel_string* font = font_description_of(*this);
    lines_.clear();
    lines_.reserve(pieces.size());
    kel_owned<kel_string> prefix;
    double total_height = 0.0;
    for (kel_owned<kel_string>& piece : pieces) {
        kel_vtext_line& line = lines_.emplace_back();
        line.text = std::move(piece);
        // The first prefix found is kept for the later lines, so they share one offset and their
        // marks fall in one column. Lines before it keep offset 0.
        if (!prefix) prefix = decimal_prefix(*line.text);

        kel_text_extent e;
        if (measured && view->measure_text(font, point_size, line.text.get(), e) && e.height > 0) {
            const double w = view->device_to_world_length(e.width);
            const double h = view->device_to_world_length(e.height);
            const double d = view->device_to_world_length(e.descent);
            // With width 30, height 10 and descent 2 the box runs from (0, -2) to (31, 8):
            // baseline at y 0, full height 10, one unit of extra width.
            set_line_box(line, 0.0, -d, w + d / 2.0, h - d);
            line.descent_ratio = d / h;
            kel_text_extent pe;
            if (prefix && view->measure_text(font, point_size, prefix.get(), pe))
                line.decimal_offset = view->device_to_world_length(pe.width);
        } else {
            // Also reached when measuring fails or reports no height, so every line still has a
            // box with a positive height to stack.
            const double u = view->device_to_world_length(1.0);
            set_line_box(line, 0.0, 0.0, u, u);
            line.descent_ratio = 0.0;
            if (prefix) line.decimal_offset = view->device_to_world_length(0.5);
        }
        total_height += line.height;
    }

    // Top line first; the running y is the top of the line's band.
    double y = anchor_ == kel_anchor_centre ? p.y + total_height / 2.0 : p.y + total_height;
    // Two lines of height 10 with the position at y 0 start at y = 20 in the baseline modes; dy is
    // 10, then 0, so the last baseline lands on the position. Centred, y starts at 10 and the
    // bands cover 10 to 0 and 0 to -10.
    for (kel_vtext_line& line : lines_) {
        double dx;
        double dy = y - line.height;
        switch (anchor_) {
            case kel_anchor_centre:
                dx = p.x - line.width / 2.0;
                // bottom_left.y is still the local -d here, so this raises the baseline by the
                // descent and the box fills its band exactly. The other modes leave the descent
                // hanging below the band.
                dy -= line.bottom_left.y;  // the band holds the descent too
                break;
            case kel_anchor_baseline_right:
                dx = p.x - line.width;
                break;
            case kel_anchor_baseline_centre:
                dx = p.x - line.width / 2.0;
                break;
            case kel_anchor_decimal:
                dx = line.decimal_offset > 0 ? p.x - line.decimal_offset : p.x - line.width;
                break;
            // Takes mode 0 and also unknown modes, which move_to_with_anchor can store.
            default:
                dx = p.x;
                break;
        }
        line.translate({dx, dy, 0.0});
        y -= line.height;
    }

    // The text box: all line boxes, an eighth of the size added on the left
    // and on the right.
    kel_bounds box(lines_.front().bottom_left, lines_.front().top_right);
    // Two opposite corners per line are enough because nothing has been turned yet; this must stay
    // ahead of the rotation.
    for (const kel_vtext_line& line : lines_) {
        box.extend_to_point(line.bottom_left);
        box.extend_to_point(line.top_right);
    }
    // A size of 8 adds 1 on each side.
    const double m = size_ * 0.125;
    full_line_.bottom_left = {box.min.x - m, box.min.y, box.min.z};
    full_line_.top_right = {box.max.x + m, box.max.y, box.max.z};
    full_line_.top_left = {full_line_.bottom_left.x, full_line_.top_right.y, full_line_.bottom_left.z};
    full_line_.bottom_right = {full_line_.top_right.x, full_line_.bottom_left.y, full_line_.bottom_left.z};
    full_line_.width = full_line_.top_right.x - full_line_.bottom_left.x;
    full_line_.height = full_line_.top_right.y - full_line_.bottom_left.y;

    // Turning about the position, not the box centre, keeps the anchor point where it is. Text box
    // and lines must turn together or they drift apart.
    if (!(angle_ == 0.0)) {
        const double r = angle_ / 180.0 * std::numbers::pi;
        full_line_.rotate_about(p, r);
        for (kel_vtext_line& line : lines_) line.rotate_about(p, r);
    }

    // The bounds are the upright hull of the turned box: a 10 by 2 box turned by 90 degrees gets
    // bounds 2 wide and 10 high. Their z is left alone.
    const kel_vector corners[] = {full_line_.bottom_left, full_line_.top_left, full_line_.top_right,
                                  full_line_.bottom_right};
    bounds.min.x = bounds.max.x = corners[0].x;
    bounds.min.y = bounds.max.y = corners[0].y;
    for (const kel_vector& c : corners) {
        bounds.min.x = std::min(bounds.min.x, c.x);
        bounds.min.y = std::min(bounds.min.y, c.y);
        bounds.max.x = std::max(bounds.max.x, c.x);
        bounds.max.y = std::max(bounds.max.y, c.y);
    }
}

void kel_vtext::measure_substring(std::uint16_t first, std::uint16_t last, kel_bounds& out) {
    // Zeroed first, so each early return and a failed measurement leave the empty box.
    out.set_2d(0, 0, 0, 0);
    kel_view_model* view = get_view();
    if (!view || !full_line_.text) return;
    const std::uint32_t n = full_line_.text->length();
    if (first < 1 || first > n || last > n) return;
    kel_owned<kel_string> part(full_line_.text->new_substring(first, last));
    if (!part) return;
    const double size_px = view->world_to_device_length(size_);
    kel_text_extent e;
    if (size_px >= 1.0 && size_px <= largest_measured_size) {
        // Rounded as in layout, so a substring is measured at the same point size as the lines.
        const int point_size = static_cast<int>(std::floor(size_px + 0.5));
        if (view->measure_text(font_description_of(*this), point_size, part.get(), e))
            out.set_2d(0, 0, view->device_to_world_length(e.width), view->device_to_world_length(e.height));
    } else {
        const double half = view->device_to_world_length(0.5);
        out.set_2d(0, 0, half, half);
    }
}

bool kel_vtext::copy_from(const kel_vtext* other) {
    // False for null, true for copying onto itself, which changes nothing.
    if (!other || other == this) return other == this;
    assign(other);
    if (other->full_line_.text) (void)full_line_.set_text(other->full_line_.text.get());
    size_ = other->size_;
    position_ = other->position_;
    angle_ = other->angle_;
    anchor_ = other->anchor_;
    // Stopping here without a layout matters for unshown copies: layout without a view would
    // shrink the copied bounds to a point.
    set_font(font_description_of(*other));
    return true;
}

void kel_vtext::move_to_with_anchor(std::uint16_t mode, const kel_vector& point) {
    // Stored before move_to, whose layout already needs the new mode.
    anchor_ = mode;
    move_to(point);
}

// ------------------------------------------------------ object operations

kel_vtext* kel_vtext::clone() const {
    auto* copy = kel_create<kel_vtext>();
    if (copy) copy->copy_from(this);
    return copy;
}

bool kel_vtext::intersects_box(const kel_bounds& box, double margin) const {
    // Cheap rejection first. For a turned text the bounds have empty corners, so a one-point box
    // that passes is tested again below against the turned outline; a box with extent is accepted
    // on the bounds alone.
    if (!kel_vect_object::intersects_box(box, margin)) return false;
    if (!box.is_degenerate()) return true;
    kel_vpoly outline;
    const kel_vector corners[] = {full_line_.bottom_left, full_line_.top_left, full_line_.top_right,
                                  full_line_.bottom_right, full_line_.bottom_left};
    if (!outline.add_points(corners, 5)) return true;  // no outline to refine the box test with
    return outline.distance_to_point(box.min, margin) <= margin;
}

void kel_vtext::set_display(kel_view_model* view, kel_list_node* node, kel_vlayer* layer) {
    // The base call comes first so that get_view() answers with the new view; colour and font are
    // completed before the final layout, which measures with that font.
    kel_vect_object::set_display(view, node, layer);
    if (!get_stroke_color()) set_stroke_color(kel_color_black);
    if (!get_font()) {
        const kel_string description(kel_default_text_font);
        set_font(&description);
    }
    update_scale_dependent_bounds();
}

void kel_vtext::move_to(const kel_vector& point) {
    position_ = point;
    layout();
}

void kel_vtext::translate(const kel_vector& delta) {
    position_ = position_.plus(delta);
    layout();
}

void kel_vtext::fit_into_box(const kel_bounds& box) {
    const double w = bounds.width();
    const double h = bounds.height();
    // Avoids dividing by zero; a text laid out without a view has such collapsed bounds and stays
    // unchanged.
    if (!(w > 0) || !(h > 0)) return;
    const double sx = box.width() / w;
    const double sy = box.height() / h;
    // With bounds from 0 to 10, position 5 and a target from 20 to 40, sx is 2 and the position
    // becomes 30. Both coordinates must be computed before layout replaces the bounds.
    position_.x = box.min.x + (position_.x - bounds.min.x) * sx;
    position_.y = box.min.y + (position_.y - bounds.min.y) * sy;
    size_ *= sy;
    layout();
}

void kel_vtext::set_size(double width, double height) {
    (void)width;
    // Size 0 is legal: layout then gives each line a box of one device unit.
    size_ = height < 0 ? 0.0 : height;
    layout();
}

void kel_vtext::set_size_centred(double width, double height) {
    // The position itself does not move, so a text with another anchor shifts until its block is
    // centred on that point.
    anchor_ = kel_anchor_centre;
    set_size(width, height);
}

void kel_vtext::move_centre_to(const kel_vector& point) {
    anchor_ = kel_anchor_centre;
    move_to(point);
}
