// The built-in symbol shapes. The man, woman and house outlines are drawn
// for this program: one outline each (the house's windows are holes joined
// to its floor line by seams), within the bounds the symbol list has always
// had, so callers that place symbols by their box see the same proportions.
#include "modules/area/prj/symbol_shapes.h"

#include <cmath>
#include <cstddef>
#include <numbers>

#include "base/io/path.h"
#include "base/text/charset_tables.h"

namespace {

// Body of the man: 82 vertices and the first again, from the left of the
// neck along the shoulders, down the right arm and leg, up through the
// crotch and round the left side.
constexpr double man_body[] = {
    1.7286161, 9.7770656, 2.5239376, 9.7770656, 2.6663832, 9.7770656, 2.85,  9.74,  3.02,  9.66,
    3.16,      9.54,      3.27,      9.38,      3.35,      9.18,      3.42,  8.85,  3.455, 8.62,
    3.48,      8.4,       3.53,      7.9,       3.57,      7.3,       3.598, 6.7,   3.59,  6.2,
    3.55,      5.9,       3.47,      5.78,      3.38,      5.82,      3.33,  6,     3.31,  6.6,
    3.27,      7.3,       3.21,      7.9,       3.12,      8.35,      3.02,  7.9,   2.98,  7.2,
    2.95,      6.4,       2.92,      5.7,       2.88,      5,         2.84,  4.3,   2.8,   3.6,
    2.76,      2.9,       2.74,      2.45,      2.68,      2.2,       2.5,   2.153, 2.22,  2.153,
    2.1,       2.22,      2.07,      2.8,       2.04,      3.5,       2,     4.2,   1.96,  4.75,
    1.9,       5.1,       1.822,     5.22,      1.744,     5.1,       1.684, 4.75,  1.644, 4.2,
    1.604,     3.5,       1.574,     2.8,       1.544,     2.22,      1.424, 2.153, 1.144, 2.153,
    0.964,     2.2,       0.904,     2.45,      0.884,     2.9,       0.844, 3.6,   0.804, 4.3,
    0.764,     5,         0.724,     5.7,       0.694,     6.4,       0.664, 7.2,   0.624, 7.9,
    0.524,     8.35,      0.434,     7.9,       0.374,     7.3,       0.334, 6.6,   0.314, 6,
    0.264,     5.82,      0.174,     5.78,      0.094,     5.9,       0.054, 6.2,   0.046, 6.7,
    0.074,     7.3,       0.114,     7.9,       0.164,     8.4,       0.189, 8.62,  0.224, 8.85,
    0.294,     9.18,      0.374,     9.38,      0.484,     9.54,      0.624, 9.66,  0.794, 9.74,
    0.9776168, 9.7770656, 1.1200624, 9.7770656, 1.7286161, 9.7770656,
};

// Dress outline of the woman: 80 vertices and the first again.
constexpr double woman_body[] = {
    2.2869509, 7.0772529, 2.6410594, 7.0256121, 2.7935228, 6.9567577, 2.93,   6.86, 3.06,   6.72, 3.16,      6.52,
    3.25,      6.25,      3.34,      5.92,      3.42,      5.55,      3.5,    5.15, 3.56,   4.8,  3.55,      4.62,
    3.47,      4.55,      3.39,      4.62,      3.34,      4.85,      3.26,   5.2,  3.17,   5.55, 3.08,      5.85,
    2.98,      5.6,       2.86,      5.25,      2.72,      4.95,      2.62,   4.7,  2.66,   4.45, 2.82,      4,
    3.02,      3.5,       3.24,      3,         3.46,      2.5,       3.66,   2.05, 3.84,   1.7,  3.9247,    1.52,
    3.7,       1.42,      3.3,       1.38,      2.78,      1.38,      2.6,    1.1,  2.45,   0.55, 2.38,      0.2,
    2.3,       0,         2.12,      0,         2.08,      0.35,      2.04,   1.38, 1.8847, 1.38, 1.8447,    0.35,
    1.8047,    0,         1.6247,    0,         1.5447,    0.2,       1.4747, 0.55, 1.3247, 1.1,  1.1447,    1.38,
    0.6247,    1.38,      0.2247,    1.42,      0,         1.52,      0.0847, 1.7,  0.2647, 2.05, 0.4647,    2.5,
    0.6847,    3,         0.9047,    3.5,       1.1047,    4,         1.2647, 4.45, 1.3047, 4.7,  1.2047,    4.95,
    1.0647,    5.25,      0.9447,    5.6,       0.8447,    5.85,      0.7547, 5.55, 0.6647, 5.2,  0.5847,    4.85,
    0.5347,    4.62,      0.4547,    4.55,      0.3747,    4.62,      0.3647, 4.8,  0.4247, 5.15, 0.5047,    5.55,
    0.5847,    5.92,      0.6747,    6.25,      0.7647,    6.52,      0.8647, 6.72, 0.9947, 6.86, 1.1311772, 6.9567577,
    1.2836406, 7.0256121, 1.6377491, 7.0772529, 2.2869509, 7.0772529,
};

// The house: roof, chimney, walls, plinth, door and two windows in one
// outline of 42 vertices and the first again.
constexpr double house_outline[] = {
    4.7434864, 6.9723157, 2.5371828, 6.123607,  2.5359115, 7.6023856, 1.85, 7.6023856, 1.85, 5.8592653,
    -0.0263,   5.1375006, -0.0263,   4.8875006, 0.8,       4.8875006, 0.8,  0.4,       0.7,  0.4,
    0.7,       0.0132,    2.25,      0.0132,    2.25,      1.8,       1.5,  1.8,       1.5,  3.6,
    3,         3.6,       3,         1.8,       2.25,      1.8,       2.25, 0.0132,    3.9,  0.0132,
    3.9,       2.9,       4,         3.25,      4.25,      3.5,       4.75, 3.6,       5.25, 3.5,
    5.5,       3.25,      5.6,       2.9,       5.6,       0.0132,    7.15, 0.0132,    7.15, 1.8,
    6.4,       1.8,       6.4,       3.6,       7.9,       3.6,       7.9,  1.8,       7.15, 1.8,
    7.15,      0.0132,    8.86,      0.0132,    8.86,      0.4,       8.76, 0.4,       8.76, 4.8875006,
    9.5879,    4.8875006, 9.5879,    5.1375006, 4.7434864, 6.9723157,
};

// Hands of the clock.
constexpr double clock_hands[] = {
    0.4655056,  6.841495,  0.03496365, 4.814584, 0.338515, 4.819346,  0.4395825, 0.6472915, 0.4434966,
    0.03496813, 1.102756,  0.04188127, 8.094237, 4.007992, 8.354009,  3.626721,  9.820574,  5.44207,
    7.620726,   4.825636,  7.873826,   4.423058, 1.096804, 0.3618429, 1.096606,  0.6491455, 0.6784177,
    0.6535481,  0.6331495, 4.818774,   1.024176, 4.827724, 0.4655056, 6.841495,
};

// Eleven corners and the first again, rising from the tip at (0, 0) to y 10.08799. The closing
// pair is part of the table because polygon_of adds none, so a change to the first pair must be
// made to the last pair as well.
constexpr double flash_outline[] = {
    5.499876, 10.00011, 3.035551, 6.129688, 4.379396, 5.78915,  2.035906,  2.716982,
    2.735291, 2.416722, 0.0,      0.0,      1.493974, 2.336165, 0.6407979, 2.632763,
    2.834157, 5.192292, 1.589179, 5.48889,  4.258559, 10.08799, 5.499876,  10.00011,
};

// Two bars 1 wide in a 5 x 5 box: the upright fills x 2 to 3 and the crossbar y 2 to 3. The twelve
// corners run counter-clockwise from the foot at (2, 0).
constexpr double cross_outline[] = {
    2, 0, 3, 0, 3, 2, 5, 2, 5, 3, 3, 3, 3, 5, 2, 5, 2, 3, 0, 3, 0, 2, 2, 2, 2, 0,
};

// The cross with its foot moved from y 0 to y -2, so the lower arm is 4 long and the other three
// are 2. The box is 5 wide and 7 high, and its centre (2.5, 1.5) lies below the crossing at (2.5,
// 2.5).
constexpr double long_cross_outline[] = {
    2, -2, 3, -2, 3, 2, 5, 2, 5, 3, 3, 3, 3, 5, 2, 5, 2, 3, 0, 3, 0, 2, 2, 2, 2, -2,
};

// Two slanting bars that cross at (3, 3), the centre of a 6 x 6 box. The long edges lie on x - y =
// 1 and x - y = -1 (and their mirror images), so each bar is about 1.41 wide.
constexpr double diag_cross_outline[] = {
    1, 0, 3, 2, 5, 0, 6, 1, 4, 3, 6, 5, 5, 6, 3, 4, 1, 6, 0, 5, 2, 3, 0, 1, 1, 0,
};

// Reads a table as x, y pairs, in order and unchanged. N is the count of numbers, not of points:
// the 26 numbers of cross_outline become 13 points, the last equal to the first.
template <std::size_t N>
tq_symbol_member polygon_of(const double (&pairs)[N]) {
    // An odd count would leave an x without its y, and the loop would read one number past the end
    // of the table. This stops such a table at compile time.
    static_assert(N % 2 == 0);
    tq_symbol_member m;
    m.kind = tq_symbol_member_kind::polygon;
    m.points.reserve(N / 2);
    for (std::size_t i = 0; i < N; i += 2) m.points.emplace_back(pairs[i], pairs[i + 1]);
    return m;
}

// Takes points that are already built: the braced triangles, the star and the dial. The caller has
// to close the outline, since nothing is appended here.
tq_symbol_member polygon_of(std::vector<kel_vector> points) {
    tq_symbol_member m;
    m.kind = tq_symbol_member_kind::polygon;
    m.points = std::move(points);
    return m;
}

tq_symbol_member box_member(tq_symbol_member_kind kind, double cx, double cy, double w, double h) {
    tq_symbol_member m;
    m.kind = kind;
    m.centre = kel_vector(cx, cy);
    m.width = w;
    m.height = h;
    return m;
}

tq_symbol_member ellipse(double cx, double cy, double w, double h) {
    return box_member(tq_symbol_member_kind::ellipse, cx, cy, w, h);
}

tq_symbol_member rectangle(double w, double h) { return box_member(tq_symbol_member_kind::rectangle, 0, 0, w, h); }

// Outer radius 2 on the odd vertices (the first straight up), inner
// radius 1 on the even ones, then the first vertex again.
tq_symbol_member star(int vertices, double step) {
    std::vector<kel_vector> points;
    points.reserve(static_cast<std::size_t>(vertices) + 1);
    for (int i = 1; i <= vertices; ++i) {
        // Vertices go counter-clockwise from a quarter turn, so step times vertices must make one
        // full turn. With ten vertices the first is at 90 degrees with radius 2, about (0, 2), and
        // the second at 126 degrees with radius 1, about (-0.588, 0.809).
        const double angle = std::numbers::pi / 2 + (i - 1) * step;
        // Outer and inner vertices alternate, so the count must be even; an odd one would put two
        // outer vertices side by side where the outline closes.
        const double radius = i % 2 == 1 ? 2.0 : 1.0;
        points.emplace_back(radius * std::cos(angle), radius * std::sin(angle));
    }
    // The first point is copied rather than computed again a full turn later, where rounding could
    // make it differ slightly. There must be at least one vertex, as front() needs a point to
    // return.
    points.push_back(points.front());
    return polygon_of(std::move(points));
}

// The dial: a ring 1 wide between radii 11 and 12 about (0.6, 0), as one
// closed outline (inner circle forwards, outer circle back). Degrees turn
// into radians with the five-digit pi the dial has always used.
tq_symbol_member clock_dial() {
    constexpr double dial_pi = 3.14159;
    const auto at = [](double radius, int degrees) {
        // Dividing by 180.0 keeps the fraction that whole-number division would drop. With this
        // pi, 360 degrees gives 6.28318, a little less than a full turn, so the inner circle ends
        // about 0.00006 below its start at (11.6, 0).
        const double a = degrees / 180.0 * dial_pi;
        return kel_vector(radius * std::cos(a) + 0.6, radius * std::sin(a));
    };
    std::vector<kel_vector> points;
    // 37 points for each circle, as both 0 and 360 degrees are included, and one to close the
    // outline: 37 + 37 + 1 = 75. A finer step needs a larger number here to avoid regrowth.
    points.reserve(75);
    for (int a = 0; a <= 360; a += 10) points.push_back(at(11.0, a));
    // Running back the other way makes the two circles cancel inside the inner one, so only the
    // ring between them is enclosed. The outline crosses from radius 11 to 12 at 360 degrees and
    // returns at 0 degrees, two seams that all but coincide.
    for (int a = 360; a >= 0; a -= 10) points.push_back(at(12.0, a));
    points.push_back(points.front());
    return polygon_of(std::move(points));
}

}  // namespace

std::vector<tq_symbol_member> tq_builtin_symbol_members(std::int16_t code) {
    // Height of a triangle with sides of 1, about 0.866, used by both triangles below.
    const double sin_60 = std::sin(std::numbers::pi / 3);
    std::vector<tq_symbol_member> members;
    // The enumeration has std::int16_t as its underlying type, so the cast is defined for every
    // code, even one without a name. Codes such as -1 or 18 match no case and end at default. A
    // new shape needs its own case here, or it is drawn as the circle.
    switch (static_cast<tq_symbol_code>(code)) {
        case tq_symbol_code::x_ellipse:
            members.push_back(ellipse(0, 0, 1, 0.3));
            break;
        case tq_symbol_code::y_ellipse:
            members.push_back(ellipse(0, 0, 0.3, 1));
            break;
        case tq_symbol_code::square:
            members.push_back(rectangle(1, 1));
            break;
        case tq_symbol_code::x_rect:
            members.push_back(rectangle(1, 0.3));
            break;
        case tq_symbol_code::y_rect:
            members.push_back(rectangle(0.3, 1));
            break;
        case tq_symbol_code::tri_up:
            members.push_back(polygon_of({{0, 0}, {0.5, sin_60}, {1, 0}, {0, 0}}));
            break;
        case tq_symbol_code::tri_down:
            // The upward triangle mirrored within the unit height: the flat side is at y 1 and the
            // tip at 1 - 0.866, about 0.134. The shape thus spans y 0.134 to 1, not 0 to 1.
            members.push_back(polygon_of({{0, 1}, {0.5, 1 - sin_60}, {1, 1}, {0, 1}}));
            break;
        case tq_symbol_code::star_5:
            // Five points need ten vertices, outer and inner, so the step is 36 degrees in
            // radians; ten of them make the full turn.
            members.push_back(star(10, 0.6283185307179586));
            break;
        case tq_symbol_code::star_6:
            // Twelve vertices at 30 degrees each, again one full turn.
            members.push_back(star(12, 0.5235987755982988));
            break;
        case tq_symbol_code::man:
            // The head's lower edge is at 10.8 - 0.75 = 10.05 and the body's top at about 9.777,
            // which leaves a gap of about 0.27. Head and body share one coordinate system, so
            // moving either one changes the gap.
            members.push_back(ellipse(1.9, 10.8, 1.5, 1.5));
            members.push_back(polygon_of(man_body));
            break;
        case tq_symbol_code::woman:
            // The same gap as the man's: the head ends at 8.1 - 0.75 = 7.35 and the dress starts
            // at about 7.077.
            members.push_back(ellipse(2, 8.1, 1.5, 1.5));
            members.push_back(polygon_of(woman_body));
            break;
        case tq_symbol_code::house:
            members.push_back(polygon_of(house_outline));
            break;
        case tq_symbol_code::cross:
            members.push_back(polygon_of(cross_outline));
            break;
        case tq_symbol_code::long_cross:
            members.push_back(polygon_of(long_cross_outline));
            break;
        case tq_symbol_code::diag_cross:
            members.push_back(polygon_of(diag_cross_outline));
            break;
        case tq_symbol_code::clock:
            // The hands are drawn in the dial's coordinates. Their farthest corner, (9.820574,
            // 5.44207), is about 10.7 from the dial's centre (0.6, 0) and so stays just inside the
            // inner radius of 11.
            members.push_back(polygon_of(clock_hands));
            members.push_back(clock_dial());
            break;
        case tq_symbol_code::flash:
            members.push_back(polygon_of(flash_outline));
            break;
        case tq_symbol_code::circle:
        default:
            members.push_back(ellipse(0, 0, 1, 1));
            break;
    }
    return members;
}

// Judges by the name alone and never opens the file. A file whose content does not suit its ending
// is still given to the reader of that ending, and make_image_symbol falls back to the blank
// picture if that reader fails.
tq_image_symbol_format tq_image_symbol_format_of(const kel_path* file) {
    if (file == nullptr) return tq_image_symbol_format::none;
    const auto ends = [file](const char* suffix) { return file->name_ends_with_text(suffix, kel_charset_win); };
    if (ends(".jpeg") || ends(".jpg")) return tq_image_symbol_format::jpeg;
    if (ends(".png")) return tq_image_symbol_format::png;
    if (ends(".gif")) return tq_image_symbol_format::gif;
    return tq_image_symbol_format::none;
}

kel_vector tq_image_symbol_size(std::uint32_t picture_width, std::uint32_t picture_height) {
    constexpr double side = 10.0;
    // Without this, a picture of no width would divide by zero and give a height that is infinite
    // or not a number.
    if (picture_width == 0) return {side, side};
    // The product is formed first and in double, so the ratio keeps its fraction: 400 x 300 pixels
    // give 10 * 300 / 400 = 7.5. Dividing the two whole numbers first would give 0 for every
    // picture wider than high.
    return {side, side * picture_height / picture_width};
}
