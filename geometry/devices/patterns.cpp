#include "geometry/devices/patterns.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/containers/list.h"
#include "base/containers/typed_array.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"

namespace {

// Lengths beyond this many device units are held here: far more than any
// page, and small enough for every integer field they end in.
constexpr double length_limit = 1e9;

// A sweep's axes: u along the lines, v across them, both unit vectors in
// device coordinates (y down, or y up for the frame devices).
struct axes {
    double ux, uy, vx, vy;
};

axes sweep_axes(kel_pattern_device device, double degrees) {
    const double a = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    if (kel_pattern_in_frame(device)) return {c, s, -s, c};
    return {c, -s, s, c};
}

struct ranges {
    double t_lo, t_hi, s_lo, s_hi;
};

// The visible rectangle projected onto the axes around the centre; false
// when it is empty.
bool project(const kel_hatch_place& place, const axes& ax, ranges& out) {
    const kel_bounds& v = place.visible;
    if (!(v.max.x >= v.min.x) || !(v.max.y >= v.min.y)) return false;
    out = {INFINITY, -INFINITY, INFINITY, -INFINITY};
    const double xs[2] = {v.min.x - place.centre.x, v.max.x - place.centre.x};
    const double ys[2] = {v.min.y - place.centre.y, v.max.y - place.centre.y};
    for (double x : xs)
        for (double y : ys) {
            const double t = x * ax.ux + y * ax.uy;
            const double s = x * ax.vx + y * ax.vy;
            out.t_lo = std::min(out.t_lo, t);
            out.t_hi = std::max(out.t_hi, t);
            out.s_lo = std::min(out.s_lo, s);
            out.s_hi = std::max(out.s_hi, s);
        }
    return std::isfinite(out.t_lo) && std::isfinite(out.t_hi) && std::isfinite(out.s_lo) && std::isfinite(out.s_hi);
}

// Whole numbers of doubles: every integer below this is exact, and a step
// of one still moves.
constexpr double exact_limit = 9007199254740992.0;  // 2^53

// The count of whole indices from lo to hi (both included), held to at most
// `most`; 0 when the range is empty or not a number.
std::int64_t whole_count(double lo, double hi, double most) {
    const double count = hi - lo + 1.0;
    if (!(count >= 1.0)) return 0;
    return static_cast<std::int64_t>(std::min(std::floor(count), std::max(most, 0.0)));
}

bool usable_box(const kel_hatch_place& place) {
    return place.width > 0 && place.height > 0 && std::isfinite(place.width) && std::isfinite(place.height) &&
           std::isfinite(place.centre.x) && std::isfinite(place.centre.y);
}

}  // namespace

std::vector<double> kel_device_lengths(const kel_list* list, double pixels_per_world) {
    std::vector<double> out;
    if (!list) return out;
    out.reserve(list->count());
    kel_list_node* node = list->first_node();
    for (std::uint32_t i = 0; i < list->count() && node; ++i, node = list->next_node(node)) {
        double d = static_cast<double>(kel_word_to_float(node->data)) * pixels_per_world;
        if (!(d > 0)) d = 0;  // negative and NaN lengths
        out.push_back(std::min(d, length_limit));
    }
    return out;
}

double kel_hatch_half_extent(kel_pattern_device device, double width, double height) {
    return device == kel_pattern_device::raster ? 2.0 * (width + height) : (width + height) / 2.0;
}

double kel_hatch_divisor(kel_pattern_device device, double period, double half_extent) {
    switch (device) {
        case kel_pattern_device::raster:
        case kel_pattern_device::metafile:
            return std::max(period, 1.0);
        case kel_pattern_device::swf:
        case kel_pattern_device::screen:
            return period >= 1.0 ? period : half_extent;
        case kel_pattern_device::postscript:
        case kel_pattern_device::pdf:
            break;
    }
    return period != 0.0 ? period : half_extent;
}

kel_hatch_lines kel_compute_hatch_lines(kel_pattern_device device, std::span<const double> lengths_in,
                                        const kel_hatch_place& place) {
    kel_hatch_lines result;
    if (lengths_in.size() < 2 || !usable_box(place)) return result;
    const axes ax = sweep_axes(device, place.angle);
    ranges vis;
    if (!project(place, ax, vis)) return result;

    std::vector<double> len(lengths_in.begin(), lengths_in.end());
    const double T = kel_hatch_half_extent(device, place.width, place.height);
    double P = 0;
    for (double l : len) P += l;
    double q = kel_hatch_divisor(device, P, T);

    // Respect the cap over what can show by stretching every length.
    const double half_visible = (vis.s_hi - vis.s_lo) / 2.0;
    if (P > 0 && std::ceil(half_visible / q) > kel_hatch_line_cap) {
        const double target = half_visible / kel_hatch_line_cap;
        if (target > P) {
            result.stretch = target / P;
            for (double& l : len) l *= result.stretch;
            P *= result.stretch;
            q = kel_hatch_divisor(device, P, T);
        }
    }
    // Whatever the divisor, no more lines over what can show than the
    // total cap, nor than a few per unit of it: a period far below a device
    // unit is stretched too.
    const double per_period = static_cast<double>(len.size() / 2);
    const double most_lines =
        std::min<double>(kel_hatch_line_total_cap, kel_pattern_density * 2.0 * half_visible + 64.0);
    if (P > 0 && 2.0 * half_visible * per_period > P * most_lines) {
        const double more = 2.0 * half_visible * per_period / (P * most_lines);
        result.stretch *= more;
        for (double& l : len) l *= more;
        P *= more;
        q = kel_hatch_divisor(device, P, T);
    }
    const double E = len.back();
    double widest = E;
    for (std::size_t k = 1; k < len.size(); k += 2) widest = std::max(widest, len[k]);
    const double margin = widest / 2.0 + 1.0;

    const bool frame = kel_pattern_in_frame(device);
    const double n = std::ceil(T / q);
    const double passes = 2.0 * n;
    const double sign = frame ? 1.0 : -1.0;
    double s = frame ? -(n * q + E / 2.0) : T;

    auto emit = [&](double at, double width, bool first = false) {
        if (at < vis.s_lo - width / 2.0 - 1.0 || at > vis.s_hi + width / 2.0 + 1.0) return;
        const double t1 = std::max(-T, vis.t_lo - width / 2.0 - 1.0);
        const double t2 = std::min(T, vis.t_hi + width / 2.0 + 1.0);
        if (t1 > t2) return;
        kel_hatch_stroke line;
        line.width = width;
        line.first = first;
        if (frame) {
            line.x1 = t1;
            line.x2 = t2;
            line.y1 = line.y2 = at;
        } else {
            line.x1 = place.centre.x + t1 * ax.ux + at * ax.vx;
            line.y1 = place.centre.y + t1 * ax.uy + at * ax.vy;
            line.x2 = place.centre.x + t2 * ax.ux + at * ax.vx;
            line.y2 = place.centre.y + t2 * ax.uy + at * ax.vy;
        }
        result.strokes.push_back(line);
    };
    // Distance still to go before the sweep reaches what can show, and how
    // far it has gone past it.
    auto before_visible = [&](double at) { return frame ? (vis.s_lo - margin) - at : at - (vis.s_hi + margin); };
    auto past_visible = [&](double at) { return frame ? at - (vis.s_hi + margin) : (vis.s_lo - margin) - at; };

    emit(s, E, true);
    double W = E;
    // Passes counted in whole numbers besides: the sweep ends within a
    // bounded number of them whatever its doubles do far from the origin.
    std::int64_t budget = std::int64_t{kel_hatch_line_total_cap} + 64;
    for (double pass = 0; pass < passes && budget > 0; ++pass, --budget) {
        const double start = s;
        for (std::size_t k = 0; k < len.size(); ++k) {
            if (k % 2 == 0) {  // odd 1-based position: a gap
                s += sign * (len[k] + W / 2.0);
            } else {
                s += sign * len[k] / 2.0;
                W = len[k];
                emit(s, W);
            }
        }
        if (past_visible(s) > 0) break;
        const double advance = (s - start) * sign;
        // From the second pass on every pass advances the same (the width
        // carried into it is the list's last line): skip whole passes that
        // lie before the visible part.
        if (pass >= 1) {
            if (!(advance > 0)) break;  // nothing moves: the rest repeats these lines
            const double distance = before_visible(s);
            if (distance > advance) {
                double skip = std::floor(distance / advance) - 1.0;
                skip = std::min(skip, passes - pass - 2.0);
                if (skip > 0) {
                    s += sign * skip * advance;
                    pass += skip;
                }
            }
        }
    }
    return result;
}

kel_hatch_dots kel_compute_hatch_dots(kel_pattern_device device, std::span<const double> lengths,
                                      const kel_hatch_place& place) {
    kel_hatch_dots result;
    if (lengths.size() < 2 || !usable_box(place)) return result;
    const axes ax = sweep_axes(device, place.angle);
    ranges vis;
    if (!project(place, ax, vis)) return result;

    const double T = kel_hatch_half_extent(device, place.width, place.height);
    double d2 = lengths[1];
    double S = lengths[0] + d2;
    const bool small_fallback = device == kel_pattern_device::swf || device == kel_pattern_device::screen;
    if (small_fallback ? S < 1.0 : S == 0.0) S = T;

    const double half_visible = std::max(vis.s_hi - vis.s_lo, vis.t_hi - vis.t_lo) / 2.0;
    if (std::ceil(half_visible / S) > kel_hatch_dot_cap) {
        result.stretch = half_visible / (S * kel_hatch_dot_cap);
        S *= result.stretch;
        d2 *= result.stretch;
    }
    // And no more dots in all than the total cap, nor than a few per unit
    // of what shows (denser dots only fill it).
    const double rows = (vis.s_hi - vis.s_lo) / (S * std::numbers::sqrt3 / 2.0) + 2.0;
    const double columns = (vis.t_hi - vis.t_lo) / S + 2.0;
    const double most = std::min<double>(kel_hatch_dot_total_cap,
                                         kel_pattern_density * (vis.s_hi - vis.s_lo) * (vis.t_hi - vis.t_lo) + 64.0);
    if (rows * columns > most) {
        const double more = std::sqrt(rows * columns / most);
        result.stretch *= more;
        S *= more;
        d2 *= more;
    }
    result.diameter = d2;

    const double n = std::ceil(T / S);
    const double row_step = S * std::numbers::sqrt3 / 2.0;
    const double first_row = -n * S - d2 / 2.0;  // row k = -n
    const double margin = d2 / 2.0 + 1.0;
    // Rows i = k + n >= 0 up to the one past +T, cut to what can show.
    const double last_cover = std::floor((T + S - first_row) / row_step);
    const double i_lo = std::max(0.0, std::ceil((vis.s_lo - margin - first_row) / row_step));
    const double i_hi = std::min(last_cover, std::floor((vis.s_hi + margin - first_row) / row_step));
    // The work is counted in whole rows and columns of what can show (the
    // caps above bound them), never by stepping a far index by one: past
    // 2^53 such a step no longer moves. Far from the sweep's origin the
    // rows and columns are counted from the first that shows.
    const std::int64_t row_count = whole_count(i_lo, i_hi, rows + 2.0);
    const bool far_rows = !(i_lo + double(row_count) < exact_limit);
    const double r_lo = first_row + i_lo * row_step;
    for (std::int64_t a = 0; a < row_count; ++a) {
        const double i = i_lo + double(a);
        const double r = far_rows ? r_lo + double(a) * row_step : first_row + i * row_step;
        const double k = i - n;
        const bool even = far_rows ? a % 2 == 0 : std::fmod(std::fabs(k), 2.0) == 0.0;
        const double c0 = even ? -T : S / 2.0 - T;
        const double j_lo = std::max(0.0, std::ceil((vis.t_lo - margin - c0) / S));
        const double j_hi = std::min(std::floor((T + S - c0) / S), std::floor((vis.t_hi + margin - c0) / S));
        const std::int64_t column_count = whole_count(j_lo, j_hi, columns + 2.0);
        const bool far_columns = !(j_lo + double(column_count) < exact_limit);
        const double along_lo = c0 + j_lo * S;
        for (std::int64_t b = 0; b < column_count; ++b) {
            const double along = far_columns ? along_lo + double(b) * S : c0 + (j_lo + double(b)) * S;
            if (kel_pattern_in_frame(device)) {
                result.centres.push_back({along, r, 0.0});
            } else {
                result.centres.push_back(
                    {place.centre.x + along * ax.ux + r * ax.vx, place.centre.y + along * ax.uy + r * ax.vy, 0.0});
            }
        }
    }
    return result;
}

// ---------------------------------------------------------------- dashes

std::vector<double> kel_dash_device_lengths(const kel_list* lengths, double pixels_per_world) {
    std::vector<double> out = kel_device_lengths(lengths, pixels_per_world);
    for (double& d : out) d = std::ceil(d);
    return out;
}

std::vector<double> kel_dash_rotated(std::span<const double> lengths) {
    const std::size_t n = lengths.size();
    std::vector<double> out(n);
    for (std::size_t k = 1; k <= n; ++k) out[k % n] = lengths[k - 1];
    return out;
}

std::vector<int> kel_gd_dash_style(std::span<const double> lengths, int color, int transparent) {
    double total = 0;
    for (double l : lengths) total += l;
    const double factor = total > static_cast<double>(kel_gd_style_cap) ? kel_gd_style_cap / total : 1.0;
    std::vector<int> style;
    for (std::size_t k = 0; k < lengths.size(); ++k) {
        std::size_t count = static_cast<std::size_t>(std::ceil(lengths[k]));
        if (factor < 1.0 && count > 0) count = std::max<std::size_t>(1, static_cast<std::size_t>(lengths[k] * factor));
        style.insert(style.end(), count, k % 2 == 0 ? transparent : color);
    }
    return style;
}

std::vector<std::uint16_t> kel_pdf_dash_pattern(std::span<const double> lengths) {
    std::vector<std::uint16_t> out;
    if (lengths.size() < 2) return out;
    const std::vector<double> rotated = kel_dash_rotated(lengths);
    const std::size_t n = std::min<std::size_t>(rotated.size(), 8);
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(static_cast<std::uint16_t>(std::clamp(std::ceil(rotated[i]), 1.0, 100.0)));
    if (out.size() % 2 == 1) {
        const std::size_t m = out.size();
        for (std::size_t i = 0; i < m && out.size() < 8; ++i) out.push_back(out[i]);
        if (out.size() % 2 == 1) out.pop_back();
    }
    return out;
}

std::vector<std::int8_t> kel_screen_dash_pattern(std::span<const double> lengths) {
    std::vector<std::int8_t> out;
    for (double d : kel_dash_rotated(lengths)) out.push_back(static_cast<std::int8_t>(std::clamp(d, 1.0, 127.0)));
    return out;
}

namespace {

// The part p0 .. p1 of the segment a .. b that lies in the box; false when
// none does (Liang and Barsky). An end on a side of the box is computed
// from that side, so that a segment reaching 1e300 keeps the few units
// that show.
bool segment_in_box(const kel_vector& a, const kel_vector& b, const kel_bounds& box, kel_vector& p0, kel_vector& p1) {
    double t0 = 0.0, t1 = 1.0;
    int side0 = -1, side1 = -1;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - box.min.x, box.max.x - a.x, a.y - box.min.y, box.max.y - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (!(q[i] >= 0.0)) return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0.0) {
            if (r > t0) t0 = r, side0 = i;
        } else if (r < t1) {
            t1 = r, side1 = i;
        }
    }
    if (!(t0 <= t1)) return false;
    const double sides[4] = {box.min.x, box.max.x, box.min.y, box.max.y};
    auto on_side = [&](int side, const kel_vector& end) {
        if (side < 0) return end;
        if (side < 2) {
            const double x = sides[side];
            return kel_vector{x, std::clamp(a.y + (x - a.x) * (dy / dx), box.min.y, box.max.y), 0.0};
        }
        const double y = sides[side];
        return kel_vector{std::clamp(a.x + (y - a.y) * (dx / dy), box.min.x, box.max.x), y, 0.0};
    };
    p0 = on_side(side0, a);
    p1 = on_side(side1, b);
    return true;
}

// The walk of a dash pattern along a line: the entry it is in (a dash or a
// gap) and how far into it.
class dash_walk {
public:
    explicit dash_walk(std::span<const double> lengths, bool starts_with_gap) {
        const std::size_t rounds = lengths.size() % 2 == 1 ? 2 : 1;
        for (std::size_t r = 0; r < rounds; ++r)
            for (std::size_t k = 0; k < lengths.size(); ++k) {
                const double l = lengths[k];
                entries_.push_back({std::isfinite(l) && l > 0 ? l : 0.0, ((k + r) % 2 == 0) != starts_with_gap});
                period_ += entries_.back().length;
            }
    }
    // The pattern paints some of its length and leaves some.
    bool usable() const {
        bool on = false, off = false;
        for (const entry& e : entries_) {
            if (e.length > 0 && e.on) on = true;
            if (e.length > 0 && !e.on) off = true;
        }
        return on && off && std::isfinite(period_);
    }
    bool on() const { return entries_[k_].on; }
    // What is left of the entry.
    double left() const { return entries_[k_].length - into_; }
    void next() {
        k_ = (k_ + 1) % entries_.size();
        into_ = 0.0;
    }
    // Moves on by d (the part of a line that does not show).
    void skip(double d) {
        if (!(d > 0)) return;
        if (d >= period_) d = std::fmod(d, period_);
        for (std::size_t guard = 0; guard <= entries_.size() && d > 0; ++guard) {
            if (d < left()) {
                into_ += d;
                return;
            }
            d -= left();
            next();
        }
    }
    void advance(double d) { into_ += d; }
    // The entry is walked to its end (within the doubles' rounding of the
    // steps that led there).
    bool ended() const { return left() <= 1e-9 * std::max(1.0, entries_[k_].length); }

private:
    struct entry {
        double length;
        bool on;
    };
    std::vector<entry> entries_;
    double period_ = 0.0;
    std::size_t k_ = 0;
    double into_ = 0.0;
};

}  // namespace

std::vector<std::vector<kel_vector>> kel_dash_pieces(std::span<const kel_vector> points,
                                                     std::span<const double> lengths, bool starts_with_gap,
                                                     const kel_bounds& visible) {
    std::vector<std::vector<kel_vector>> pieces;
    if (points.size() < 2) return pieces;
    dash_walk walk(lengths, starts_with_gap);
    bool solid = !walk.usable();
    // The piece being drawn, if the walk is in a dash that shows.
    std::vector<kel_vector> piece;
    auto close_piece = [&] {
        if (piece.size() >= 2) pieces.push_back(std::move(piece));
        piece.clear();
    };
    auto add_point = [&](const kel_vector& p) {
        if (piece.empty() || !(piece.back().x == p.x && piece.back().y == p.y)) piece.push_back(p);
    };
    // Steps of the walk in all: a bound on the work whatever the lengths.
    std::size_t steps = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const kel_vector a = points[i - 1], b = points[i];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        if (!std::isfinite(length)) {
            close_piece();
            continue;
        }
        kel_vector p0, p1;
        if (!segment_in_box(a, b, visible, p0, p1)) {
            close_piece();
            if (!solid) walk.skip(length);
            continue;
        }
        if (!(p0.x == a.x && p0.y == a.y)) {
            close_piece();
            if (!solid) walk.skip(std::hypot(p0.x - a.x, p0.y - a.y));
        }
        const double shown = std::hypot(p1.x - p0.x, p1.y - p0.y);
        auto at = [&](double d) {
            if (!(shown > 0) || d >= shown) return p1;
            const double f = d / shown;
            return kel_vector{p0.x + (p1.x - p0.x) * f, p0.y + (p1.y - p0.y) * f, 0.0};
        };
        if (solid) {
            add_point(p0);
            add_point(p1);
        } else {
            // Walk the part that shows, entry by entry.
            double done = 0.0;
            if (walk.on()) add_point(p0);
            while (done < shown) {
                if (++steps > kel_dash_piece_cap * 4 || pieces.size() >= kel_dash_piece_cap) {
                    solid = true;
                    break;
                }
                const double step = std::min(walk.left(), shown - done);
                done += step;
                walk.advance(step);
                if (walk.on()) add_point(at(done));
                if (walk.ended()) {
                    const bool was_on = walk.on();
                    walk.next();
                    if (was_on) close_piece();
                    if (walk.on()) add_point(at(done));
                }
            }
            if (solid) {
                add_point(at(done));
                add_point(p1);
            }
        }
        if (!(p1.x == b.x && p1.y == b.y)) {
            close_piece();
            if (!solid) walk.skip(std::hypot(b.x - p1.x, b.y - p1.y));
        }
    }
    close_piece();
    return pieces;
}

// ---------------------------------------------------------------- gradients

void kel_gradient_color(const kel_color& from, const kel_color& to, double f, std::uint8_t& red, std::uint8_t& green,
                        std::uint8_t& blue) {
    auto mix = [f](double a, double b) { return std::trunc(a + (b - a) * f); };
    const double hue = std::clamp(mix(from.hue, to.hue), 0.0, 65535.0);
    const double lightness = std::clamp(mix(from.lightness, to.lightness), 0.0, 255.0);
    const double saturation = std::clamp(mix(from.saturation, to.saturation), 0.0, 255.0);
    kel_color c;
    c.set_hsl(static_cast<std::uint16_t>(hue), static_cast<std::uint8_t>(lightness),
              static_cast<std::uint8_t>(saturation));
    red = c.red;
    green = c.green;
    blue = c.blue;
}

std::vector<kel_gradient_step> kel_compute_gradient_steps(kel_pattern_device device, const kel_ggrad& gradient,
                                                          const kel_bounds& box, double page_height,
                                                          const kel_bounds& visible) {
    std::vector<kel_gradient_step> steps;
    const std::uint32_t count = gradient.positions ? gradient.positions->count() : 0;
    if (count < 2 || !gradient.colors || gradient.colors->count() != count) return steps;
    if (gradient.kind < 1 || gradient.kind > 3) return steps;
    if (!(visible.max.x >= visible.min.x) || !(visible.max.y >= visible.min.y)) return steps;

    const double w = box.width(), h = box.height();
    const double cx = (box.min.x + box.max.x) / 2.0, cy = (box.min.y + box.max.y) / 2.0;
    const double fx = gradient.centre.x, fy = gradient.centre.y;
    const double H = page_height;
    const bool y_down = device == kel_pattern_device::raster || device == kel_pattern_device::screen;
    const bool flipped = device == kel_pattern_device::metafile || device == kel_pattern_device::swf;
    const double extra = device == kel_pattern_device::raster ? 10.0 : 1.0;
    const double edge = device == kel_pattern_device::raster ? 5.0 : 0.0;

    kel_vector e, d, step, centre;
    double L = 0;
    if (gradient.kind == kel_ggrad::top_to_bottom) {
        if (y_down) {
            e = {box.min.x - edge, box.min.y - edge, 0};
            d = {box.max.x + edge, box.min.y - edge, 0};
            step = {0, 1, 0};
        } else if (flipped) {
            e = {box.min.x, H - box.max.y, 0};
            d = {box.max.x, H - box.max.y, 0};
            step = {0, 1, 0};
        } else {
            e = {box.min.x, box.max.y, 0};
            d = {box.max.x, box.max.y, 0};
            step = {0, -1, 0};
        }
        L = h + extra;
    } else if (gradient.kind == kel_ggrad::left_to_right) {
        if (y_down) {
            e = {box.min.x - edge, box.min.y - edge, 0};
            d = {box.min.x - edge, box.max.y + edge, 0};
        } else if (flipped) {
            e = {box.min.x, H - box.min.y, 0};
            d = {box.min.x, H - box.max.y, 0};
        } else {
            e = {box.min.x, box.min.y, 0};
            d = {box.min.x, box.max.y, 0};
        }
        step = {1, 0, 0};
        L = w + extra;
    } else {
        // Moved from the box centre by fractions of the size, up on the output.
        const kel_vector c_pre =
            y_down ? kel_vector{cx + w * fx, cy - h * fy, 0} : kel_vector{cx + w * fx, cy + h * fy, 0};
        double far = 0;
        for (double x : {box.min.x, box.max.x})
            for (double y : {box.min.y, box.max.y}) far = std::max(far, std::hypot(x - c_pre.x, y - c_pre.y));
        L = far + extra;
        if (device == kel_pattern_device::swf) L *= 1.3;
        centre = flipped ? kel_vector{c_pre.x, H - c_pre.y, 0} : c_pre;
    }

    // The range of t whose line or circle can meet what shows (lines are
    // 2 units wide).
    double t_lo, t_hi;
    if (gradient.kind == kel_ggrad::radial) {
        const double nx = std::clamp(centre.x, visible.min.x, visible.max.x);
        const double ny = std::clamp(centre.y, visible.min.y, visible.max.y);
        double far = 0;
        for (double x : {visible.min.x, visible.max.x})
            for (double y : {visible.min.y, visible.max.y}) far = std::max(far, std::hypot(x - centre.x, y - centre.y));
        t_lo = std::hypot(nx - centre.x, ny - centre.y) - 2.0;
        t_hi = far + 2.0;
    } else {
        const bool along_x = step.x != 0;
        const double origin = along_x ? e.x : e.y;
        const double dir = along_x ? step.x : step.y;
        const double lo = (along_x ? visible.min.x : visible.min.y) - 2.0;
        const double hi = (along_x ? visible.max.x : visible.max.y) + 2.0;
        t_lo = dir > 0 ? lo - origin : origin - hi;
        t_hi = dir > 0 ? hi - origin : origin - lo;
    }
    if (!std::isfinite(t_lo) || !std::isfinite(t_hi) || !std::isfinite(L)) return steps;

    for (std::uint32_t i = 2; i <= count; ++i) {
        const double p0 = gradient.positions->get_double(i - 1) * L;
        const double p1 = gradient.positions->get_double(i) * L;
        const double span = p1 - p0;
        // Beyond 1e12 device units a unit step would no longer move t.
        if (!(span > 0) || !(std::fabs(p0) < 1e12) || !(std::fabs(p1) < 1e12)) continue;
        const kel_color* c0 = gradient.colors->get_color(i - 1);
        const kel_color* c1 = gradient.colors->get_color(i);
        if (!c0 || !c1) continue;
        const double end = std::min(p1, t_hi);
        for (double j = std::max(0.0, std::ceil(t_lo - p0));; ++j) {
            const double t = p0 + j;
            if (t > end) break;
            kel_gradient_step st;
            kel_gradient_color(*c0, *c1, (t - p0) / span, st.red, st.green, st.blue);
            if (gradient.kind == kel_ggrad::radial) {
                st.circle = true;
                st.x1 = centre.x;
                st.y1 = centre.y;
                st.r = t;
            } else {
                st.x1 = e.x + t * step.x;
                st.y1 = e.y + t * step.y;
                st.x2 = d.x + t * step.x;
                st.y2 = d.y + t * step.y;
            }
            steps.push_back(st);
        }
    }
    return steps;
}
