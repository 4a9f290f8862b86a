// The page of the page setup: modes, fitting, scale, sizes and the print
// zone.
#include "mapfiles/pagesetup/page_layout.h"

#include <algorithm>
#include <cmath>

#include "base/text/string.h"
#include "mapfiles/export/page_export.h"
#include "mapfiles/pagesetup/page_copy.h"
#include "view/map_view/map_view.h"

namespace {

// The cap on typed numbers: the product of two of them still fits in 64 bits, which
// limit_typed_size relies on.
constexpr std::uint64_t largest_whole_number = 4294967295u;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The text without the blanks around it.
std::string trimmed(const std::string& text) {
    std::size_t first = 0, last = text.size();
    while (first < last && is_blank(text[first])) ++first;
    while (last > first && is_blank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Looks at x and y only; z plays no part in the page.
bool finite_box(const kel_bounds& b) {
    return std::isfinite(b.min.x) && std::isfinite(b.min.y) && std::isfinite(b.max.x) && std::isfinite(b.max.y);
}

// Moves the box until both midpoints agree in x and y; its size stays the same.
void centre_on(kel_bounds& box, const kel_bounds& on) {
    const double dx = (on.min.x + on.max.x) / 2 - (box.min.x + box.max.x) / 2;
    const double dy = (on.min.y + on.max.y) / 2 - (box.min.y + box.max.y) / 2;
    box.translate(kel_vector(dx, dy, 0));
}

// A side truncated toward zero into 1 .. 10,000. A quotient that should be
// whole but lies a rounding error below it (599.9999999999 for a zone of
// 600 times the scale) counts as the whole number.
std::uint32_t clamp_side(double side) {
    // 599.9999999999 grows by about 0.0000000006, passes 600 and is cut to 600, while 599.5 still
    // gives 599.
    side *= 1 + 1e-12;
    // Written as a negation so that NaN, which fails every comparison, also ends as 1 and never
    // reaches the cast.
    if (!(side >= 1)) return 1;
    if (side >= double(kel_export_max_side)) return kel_export_max_side;
    return static_cast<std::uint32_t>(side);
}

}  // namespace

// Accepts digits with blanks around them, no sign; value is written only on success.
bool kel_parse_whole_number(const std::string& text, std::uint64_t& value) {
    const std::string t = trimmed(text);
    if (t.empty()) return false;
    std::uint64_t v = 0;
    for (char c : t) {
        if (!is_digit(c)) return false;
        // Sticks at the cap instead of wrapping, yet the loop goes on checking: 99999999999 gives
        // 4294967295, while 99999999999x is refused.
        v = std::min<std::uint64_t>(v * 10 + std::uint64_t(c - '0'), largest_whole_number);
    }
    value = v;
    return true;
}

// Checks the form itself before parse_double sees the text: an optional sign, at least one digit,
// then optional decimals after a point or comma and an optional exponent. So "1,5" and "2e3" have
// a valid form, while ".5", "1e" and "12.e3" are refused. On refusal value keeps what it held.
bool kel_parse_decimal_number(const std::string& text, double& value) {
    const std::string t = trimmed(text);
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const std::size_t digits_start = i;
    while (i < t.size() && is_digit(t[i])) ++i;
    if (i == digits_start) return false;
    std::size_t end = t.size();
    if (i < t.size() && (t[i] == '.' || t[i] == ',')) {
        const std::size_t separator = i++;
        const std::size_t decimals_start = i;
        while (i < t.size() && is_digit(t[i])) ++i;
        // "12." is read as 12: the separator alone ends the number.
        if (i == decimals_start) {
            if (i != t.size()) return false;
            end = separator;
        }
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        const std::size_t exponent_start = i;
        while (i < t.size() && is_digit(t[i])) ++i;
        if (i == exponent_start) return false;
    }
    if (i != t.size()) return false;
    kel_string number;
    if (!number.set_text(t.substr(0, end).c_str(), kel_charset_win)) return false;
    double v = 0;
    if (!number.parse_double(v)) return false;
    value = v;
    return true;
}

// ============================================================ modes

void kel_page_layout::show_print_mode() {
    mode = kel_page_mode::print;
    show_mode();
    // The defaults must be in place before the fit below, which asks for the paper's size.
    if (!print_size_known) {
        print_width = default_print_width;
        print_height = default_print_height;
    }
    fit_page_to_map();
    if (page_) page_->keep_zone_aspect = true;
    fit_and_refresh();
}

void kel_page_layout::show_export_mode(std::uint32_t width, std::uint32_t height) {
    mode = kel_page_mode::image;
    image_width = kel_clamp_export_side(width);
    image_height = kel_clamp_export_side(height);
    show_image_size();
    show_mode();
    fit_page_to_map();
    show_scale(true);
    if (page_) page_->keep_zone_aspect = false;
    fit_and_refresh();
}

// Enters the current mode again with its stored sizes, which fits the page anew and so replaces a
// scale or print zone set before.
void kel_page_layout::recenter() {
    if (in_print_mode())
        show_print_mode();
    else
        show_export_mode(image_width, image_height);
}

// ============================================================ page and scale

kel_bounds kel_page_around_content(const kel_bounds& E, double A, double B) {
    kel_bounds P = E;
    P.inflate_2d(std::max(E.width(), E.height()) / 20);
    // Compares the proportions by cross-multiplying and lengthens the side that falls short, so
    // the content never loses room. With a box of 110 by 60 after the margin and paper of 200 by
    // 100, 12,000 >= 11,000 holds and the width becomes 60 * 200 / 100 = 120.
    if (P.height() * A >= P.width() * B)
        P.max.x = P.min.x + P.height() * A / B;
    else
        P.max.y = P.min.y + P.width() * B / A;
    // Only the max corner was moved, so the box is lopsided until it is centred again.
    centre_on(P, E);
    return P;
}

void kel_page_layout::fit_page_to_map() {
    if (!page_) return;
    kel_bounds E;
    page_->get_full_extent(E);
    const kel_bounds P = kel_page_around_content(E, paper_width(), paper_height());
    place_page(P);
    // Scale is map units per unit of paper: a page 120 wide on paper 200 wide gives 0.6. One
    // number serves both directions because the page has the paper's proportions.
    scale = P.width() / paper_width();
    show_scale(false);
}

// Works on a copy of the page's box and stores nothing until the checks pass, so a refused scale
// leaves both the page and the current scale alone.
bool kel_page_layout::set_scale(double s) {
    if (!page_ || !std::isfinite(s) || !(s > 0)) return false;
    kel_bounds P = page_->page_bounds;
    // Paper of 200 by 100 at scale 5 covers 1000 by 500 map units.
    P.max.x = P.min.x + paper_width() * s;
    P.max.y = P.min.y + paper_height() * s;
    kel_bounds E;
    page_->get_full_extent(E);
    centre_on(P, E);
    // A valid scale can still give a useless box: a huge one overflows to infinity, and a tiny one
    // is lost in rounding beside large coordinates, leaving no width.
    if (!finite_box(P) || !(P.width() > 0) || !(P.height() > 0)) return false;
    scale = s;
    place_page(P);
    fit_and_refresh();
    show_scale(true);
    return true;
}

kel_field_result kel_page_layout::apply_scale_text(const std::string& text) {
    double s = 0;
    // Texts such as "0" or "-5" pass as numbers and are turned down by set_scale.
    if (kel_parse_decimal_number(text, s) && set_scale(s)) return kel_field_result::applied;
    show_scale(false);
    return kel_field_result::refused;
}

void kel_page_layout::limit_typed_size(std::uint64_t& w, std::uint64_t& h) {
    w = std::max<std::uint64_t>(w, smallest_typed_side);
    h = std::max<std::uint64_t>(h, smallest_typed_side);
    const std::uint64_t side = kel_export_max_side;
    // Sides whose product is within the area skip the proportional step and meet only the clamps
    // at the end.
    if (w * h > largest_area) {
        if (w > side && h > side) {
            // Keeps the proportions while bringing the area to side squared: with a side of
            // 10,000, 80,000 by 20,000 gives r = 2, hence 20,000 by 5,000 before the final clamps.
            const double r = std::sqrt(double(w) / double(h));
            w = static_cast<std::uint64_t>(double(side) * r);
            h = static_cast<std::uint64_t>(double(side) / r);
        } else if (w > side) {
            // The side within its limit is kept and the other takes what the area leaves; integer
            // division rounds down, so the product cannot exceed the area.
            w = largest_area / h;
        } else if (h > side) {
            h = largest_area / w;
        }
    }
    w = kel_clamp_export_side(w);
    h = kel_clamp_export_side(h);
}

kel_field_result kel_page_layout::apply_size_text(const std::string& width, const std::string& height) {
    std::uint64_t w = 0, h = 0;
    // Both texts must parse before anything changes, so one bad field refuses the pair.
    if (!kel_parse_whole_number(width, w) || !kel_parse_whole_number(height, h)) {
        show_image_size();
        return kel_field_result::refused;
    }
    limit_typed_size(w, h);
    show_export_mode(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
    return kel_field_result::applied;
}

// ============================================================ print zone

void kel_page_layout::begin_print_zone() {
    if (!page_) return;
    // Puts the handles on the present page first, since end_print_zone reads the zone from their
    // positions.
    place_page(page_->page_bounds);
    page_->print_zone_selecting = true;
    show_print_zone_state(true, false);
    page_->set_mouse_mode(mode_edit_handles);
    refresh_view();
}

bool kel_page_layout::end_print_zone() {
    if (!page_) return false;
    page_->print_zone_selecting = false;
    // Handles 3 and 1 are opposite corners, bottom left and top right as place_page sets them, so
    // these two define the whole zone.
    const kel_vector a = page_->corner_handles[3]->position, b = page_->corner_handles[1]->position;
    kel_bounds Z;
    Z.set_corners(a.x, a.y, b.x, b.y);
    // A zone without width or height, or one whose scale would not be finite, leaves page, scale
    // and image size as they were.
    const bool usable = finite_box(Z) && Z.width() > 0 && Z.height() > 0 && std::isfinite(Z.width() / paper_width());
    if (usable) {
        page_->set_page_bounds(Z);
        page_->set_map_extent(Z);
        scale = Z.width() / paper_width();
        show_scale(true);
        if (!in_print_mode()) {
            // Dividing by the new scale gives back the paper's width, so in effect the height
            // follows the zone: paper 600 wide and a zone of 300 by 200 give scale 0.5 and an
            // image of 600 by 400.
            image_width = clamp_side(Z.width() / scale);
            image_height = clamp_side(Z.height() / scale);
            show_image_size();
        }
    }
    // The handles follow the page again, the zone applied or not.
    place_page(page_->page_bounds);
    show_print_zone_state(false, usable);
    page_->set_mouse_mode(mode_select);
    refresh_view();
    return usable;
}

// ============================================================ layers

bool kel_page_layout::copy_view_layers(kel_view_model& source, bool split_groups, const kel_string* credit) {
    if (!page_) return false;
    const bool copied = kel_copy_view_layers(source, *page_, split_groups, credit);
    // Refreshes after a failure too, as the page's layers may have changed by then.
    refresh_view();
    return copied;
}

// ============================================================ helpers

void kel_page_layout::fit_view_to_window() {
    if (!page_) return;
    const kel_bounds& D = page_->device_area;
    // Converting a double outside the 16-bit range is undefined, so the value is clamped before
    // the cast.
    auto side = [](double v) { return static_cast<std::uint16_t>(std::clamp(v, 0.0, 65535.0)); };
    page_->zoom_to_fit(side(D.width()), side(D.height()));
}

// Sets the bounds and the handles together so that they agree; the numbering must match the
// corners end_print_zone reads.
void kel_page_layout::place_page(const kel_bounds& P) {
    if (!page_) return;
    page_->set_page_bounds(P);
    // As the page's painting places them; 0 top left, clockwise.
    page_->corner_handles[0]->set_position(P.min.x, P.max.y);
    page_->corner_handles[1]->set_position(P.max.x, P.max.y);
    page_->corner_handles[2]->set_position(P.max.x, P.min.y);
    page_->corner_handles[3]->set_position(P.min.x, P.min.y);
}

void kel_page_layout::fit_and_refresh() {
    // The zoom is fitted first so that the refresh shows the new fit.
    fit_view_to_window();
    refresh_view();
}
