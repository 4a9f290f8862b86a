/*
 * Lays a lattice of square cells over map bounds, rounds numbers and builds single cells. The
 * functions share no state: a layout comes first, its padded cell count can then be tested against
 * the limit, and cells are made one at a time, with each edge rounded to six decimals. The
 * nine-digit rounding stands apart, for values.
 */
#include "modules/spatial/square/square_grid.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <new>
#include <string>

#include "base/system/object.h"
#include "base/text/string.h"
#include "geometry/objects/vrect.h"

tq_square_layout tq_square_lattice(const kel_bounds& bounds, const kel_vector& origin, double size) {
    tq_square_layout out;
    if (!(size > 0) || !std::isfinite(size)) return out;
    const double h = size / 2;
    // With min 3, max 27, origin 0 and size 10, kx is floor(0.8) = 0, so the first centre is 0 and
    // its left edge -5; ceil(32 / 10) then gives 4 columns, reaching 35.
    const double kx = std::floor((bounds.min.x - origin.x + h) / size);
    const double ky = std::floor((bounds.min.y - origin.y + h) / size);
    out.first = kel_vector(origin.x + kx * size, origin.y + ky * size, 0);
    out.columns = std::trunc(std::ceil((bounds.max.x - (out.first.x - h)) / size));
    out.rows = std::trunc(std::ceil((bounds.max.y - (out.first.y - h)) / size));
    // Written as a negation so that a NaN count becomes 0 too.
    if (!(out.columns >= 0)) out.columns = 0;
    if (!(out.rows >= 0)) out.rows = 0;
    return out;
}

double tq_square_padded_cells(const tq_square_layout& layout, int blur_level) {
    return (layout.columns + blur_level + 1) * (layout.rows + blur_level + 1);
}

double tq_round_six_decimals(double value) {
    if (!std::isfinite(value)) return value;
    // Fixed notation with six decimals is exact on the binary value, as
    // printf's is; reading it back gives the nearest double.
    char text[400];
    // The longest double needs 309 digits, a sign, the point and six decimals, which fits in 400.
    const auto printed = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    if (printed.ec != std::errc()) return value;
    double back = value;
    (void)std::from_chars(text, printed.ptr, back);
    return back;
}

double tq_round_nine_digits(double value) {
    if (value == 0 || !std::isfinite(value)) return value;
    const double e = std::floor(std::log10(std::fabs(value))) - 8;
    const double scale = std::pow(10.0, e);
    // 1234567890.6 has scale 10 and quotient 123456789, so it becomes 1234567890.
    const double q = std::floor(value / scale + 0.5);
    // The quotient has nine digits: it fits a 32-bit integer.
    return double(static_cast<std::int32_t>(q)) * scale;
}

kel_vrect* tq_square_make_cell(const kel_vector& centre, double half, std::uint64_t id) {
    kel_owned<kel_vrect> cell(kel_create<kel_vrect>());
    if (!cell) throw std::bad_alloc();
    kel_bounds box;
    box.set_2d(tq_round_six_decimals(centre.x - half), tq_round_six_decimals(centre.y - half),
               tq_round_six_decimals(centre.x + half), tq_round_six_decimals(centre.y + half));
    cell->set_box(box);
    const kel_string text(std::to_string(id).c_str());
    cell->set_id(&text);
    return cell.release();
}
