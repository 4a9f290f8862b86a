// The device-free pattern geometry: hatch sweeps per device, dot screens,
// dash arrays and gradient steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "base/containers/typed_array.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "geometry/devices/patterns.h"

namespace {

using dev = kel_pattern_device;

// Gives the label that failure messages print, since a scoped enum has no stream output of its
// own. A value outside the listed devices comes back as "?".
const char* name(dev d) {
    switch (d) {
        case dev::raster:
            return "raster";
        case dev::metafile:
            return "metafile";
        case dev::postscript:
            return "postscript";
        case dev::pdf:
            return "pdf";
        case dev::swf:
            return "swf";
        case dev::screen:
            return "screen";
    }
    return "?";
}

// The sweep positions of a family of lines exactly as the device rule
// gives them, every line of every pass, without culling or caps.
std::vector<std::pair<double, double>> reference_sweep(dev d, const std::vector<double>& len, double w, double h) {
    // Mirrors the device rule step by step so that the tests can compare positions and widths.
    // Worked for {4, 1} on a 40 x 30 box with T = 35: P = 5, q = 5, n = 7, so a sweep in the frame
    // starts at -(35 + 0.5) = -35.5 and climbs, while the others start at 35 and fall.
    const double T = kel_hatch_half_extent(d, w, h);
    double P = 0;
    for (double l : len) P += l;
    const double q = kel_hatch_divisor(d, P, T);
    const double n = std::ceil(T / q);
    // The list alternates gap, line, gap, line, so the last length is the width of the line that
    // the sweep starts on. Calling back() needs a list that isn't empty.
    const double E = len.back();
    const bool frame = kel_pattern_in_frame(d);
    const double sign = frame ? 1 : -1;
    double s = frame ? -(n * q + E / 2) : T;
    std::vector<std::pair<double, double>> out{{s, E}};
    double W = E;
    // Each of the 2n passes walks the whole list once. With {4, 1}, n = 7 gives 14 passes of one
    // line, plus the starting line: 15 in all.
    for (int pass = 0; pass < 2 * n; ++pass)
        for (std::size_t k = 0; k < len.size(); ++k) {
            // Positions are line centres, so a gap is crossed from the centre of the last line:
            // half that line's width, then the gap. For {4, 1} that is 0.5 + 4, and the next
            // line's own half width brings the step to 5, the period.
            if (k % 2 == 0) {
                s += sign * (len[k] + W / 2);
            } else {
                // W has to change only after the step, because the next gap is measured from this
                // line's width. In an odd list such as {2, 1, 1} two gaps meet at the turn of a
                // pass and W is counted for both, so a pass advances 2.5 + 0.5 + 1.5 = 4.5 and not
                // P = 4.
                s += sign * len[k] / 2;
                W = len[k];
                out.push_back({s, W});
            }
        }
    return out;
}

// The sweep position of a computed line.
double sweep_of(dev d, const kel_hatch_stroke& l, const kel_hatch_place& p) {
    // Devices that draw in the rotated frame give y1 as the sweep itself. For the others the start
    // point is projected on the line's normal (sin a, cos a); any point of the line would give the
    // same value.
    if (kel_pattern_in_frame(d)) return l.y1;
    const double a = p.angle * std::numbers::pi / 180;
    return (l.x1 - p.centre.x) * std::sin(a) + (l.y1 - p.centre.y) * std::cos(a);
}

// Builds a placement whose visible part is the whole unrotated box around the centre; tests that
// need culling narrow p.visible afterwards. The angle is in degrees.
kel_hatch_place place(double w, double h, double angle, kel_vector centre = {0, 0, 0}) {
    kel_hatch_place p;
    p.width = w;
    p.height = h;
    p.angle = angle;
    p.centre = centre;
    p.visible = kel_bounds({centre.x - w / 2, centre.y - h / 2, 0}, {centre.x + w / 2, centre.y + h / 2, 0});
    return p;
}

TEST(HatchGeometry, DeviceRules) {
    // P is the sum of the lengths and q the divisor that sets how many passes run. The rows pin
    // the edge at P < 1: raster and metafile fall back to 1, swf and screen to T, while postscript
    // keeps 0.5 as it is. P = 1 on the screen is already used unchanged, and P = 0 on the pdf
    // becomes T, which avoids a division by zero.
    struct row {
        dev d;
        double P, T_expected, q_expected;
    };
    // Box 40 x 30: T = 140 on the raster image, 35 elsewhere.
    const std::vector<row> rows = {
        {dev::raster, 5, 140, 5},        {dev::raster, 0.5, 140, 1}, {dev::metafile, 0.5, 35, 1},
        {dev::swf, 0.5, 35, 35},         {dev::screen, 0.5, 35, 35}, {dev::screen, 1, 35, 1},
        {dev::postscript, 0.5, 35, 0.5}, {dev::pdf, 0, 35, 35},      {dev::postscript, 3, 35, 3},
    };
    for (const row& r : rows) {
        const double T = kel_hatch_half_extent(r.d, 40, 30);
        EXPECT_EQ(T, r.T_expected) << name(r.d);
        EXPECT_EQ(kel_hatch_divisor(r.d, r.P, T), r.q_expected) << name(r.d) << " P=" << r.P;
    }
}

// Compares the computed lines with the full reference sweep after the same culling is applied to
// it, for every device, list and angle, with the box wholly and partly visible. The lists include
// an odd count and a zero gap.
TEST(HatchGeometry, LinesFollowTheSweepOfEachDevice) {
    const std::vector<std::vector<double>> lists = {{4, 1}, {3, 1, 2, 2}, {2, 1, 1}, {0.5, 0.5}, {1, 3, 0, 2}};
    for (dev d : {dev::raster, dev::metafile, dev::postscript, dev::pdf, dev::swf, dev::screen})
        for (const auto& len : lists)
            for (double angle : {0.0, 30.0, 90.0, 135.0})
                for (bool part : {false, true}) {
                    kel_hatch_place p = place(40, 30, angle, {100, 50, 0});
                    if (kel_pattern_in_frame(d)) p.centre = {100, 50, 0};
                    if (part) p.visible.max = {105, 52, 0};  // a corner of the box only
                    const kel_hatch_lines got = kel_compute_hatch_lines(d, len, p);
                    // The comparison below holds only for unstretched spacing, so the sizes are
                    // kept small enough that no cap applies.
                    ASSERT_EQ(got.stretch, 1.0);
                    // What the full sweep gives where the visible part is.
                    std::vector<double> s_lo_hi;
                    const double a = angle * std::numbers::pi / 180;
                    // The sweep direction in world axes. In the frame it is (-sin a, cos a),
                    // elsewhere (sin a, cos a), matching what sweep_of returns for each kind.
                    const double vx = kel_pattern_in_frame(d) ? -std::sin(a) : std::sin(a);
                    const double vy = std::cos(a);
                    // The sweep value is linear in x and y, so its extremes over the visible
                    // rectangle lie at the four corners. At angle 0 with the whole box visible
                    // this gives -15 to 15.
                    double lo = 1e300, hi = -1e300;
                    for (double x : {p.visible.min.x, p.visible.max.x})
                        for (double y : {p.visible.min.y, p.visible.max.y}) {
                            const double s = (x - p.centre.x) * vx + (y - p.centre.y) * vy;
                            lo = std::min(lo, s);
                            hi = std::max(hi, s);
                        }
                    std::vector<std::pair<double, double>> expected;
                    for (const auto& [s, w] : reference_sweep(d, len, 40, 30))
                        if (s >= lo - w / 2 - 1 && s <= hi + w / 2 + 1) expected.push_back({s, w});
                    std::vector<std::pair<double, double>> actual;
                    for (const kel_hatch_stroke& l : got.strokes) actual.push_back({sweep_of(d, l, p), l.width});
                    // Has to stop the test on a mismatch, since the loop below indexes both lists
                    // with one counter.
                    ASSERT_EQ(actual.size(), expected.size())
                        << name(d) << " angle " << angle << " list size " << len.size() << " part " << part;
                    for (std::size_t i = 0; i < actual.size(); ++i) {
                        EXPECT_NEAR(actual[i].first, expected[i].first, 1e-6) << name(d) << " line " << i;
                        EXPECT_EQ(actual[i].second, expected[i].second);
                    }
                }
}

TEST(HatchGeometry, ScreenLinesAtZeroAndNinetyDegrees) {
    // Gap 4, line 1, one device unit per world unit: 1-unit lines 5 apart.
    for (double angle : {0.0, 90.0}) {
        const kel_hatch_place p = place(40, 30, angle, {20, 15, 0});
        const auto lines = kel_compute_hatch_lines(dev::screen, std::vector<double>{4, 1}, p).strokes;
        // Also keeps the loop from passing with nothing to check. The box gives 7 lines at 0
        // degrees (s = 15 down to -15) and 9 at 90 degrees (s = 20 down to -20).
        ASSERT_GT(lines.size(), 6u);
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
            const kel_hatch_stroke& a = lines[i];
            const kel_hatch_stroke& b = lines[i + 1];
            EXPECT_EQ(b.width, 1);
            if (angle == 0) {
                EXPECT_EQ(a.y1, a.y2) << "horizontal";
                // The difference is a minus b and positive, so the order is checked too: on the
                // screen the lines run from large to small coordinates.
                EXPECT_NEAR(a.y1 - b.y1, 5, 1e-9);
            } else {
                // Needs a tolerance where the horizontal case does not, because the cosine of 90
                // degrees comes out as a tiny nonzero number in floating point.
                EXPECT_NEAR(a.x1, a.x2, 1e-9) << "vertical";
                EXPECT_NEAR(a.x1 - b.x1, 5, 1e-9);
            }
        }
    }
}

TEST(HatchGeometry, DenseHatchesKeepTheCapsDensityInsteadOfVanishing) {
    // A period of 2 on a box with w + h = 1202 needs n = 301 over the whole
    // sweep; over what shows it needs fewer, so it is drawn as it is.
    {
        const auto got = kel_compute_hatch_lines(dev::screen, std::vector<double>{1, 1}, place(601, 601, 0));
        EXPECT_EQ(got.stretch, 1.0);
        EXPECT_GT(got.strokes.size(), 290u);
    }
    // A page-sized box at that period needs more than the cap: stretched,
    // evenly spaced, never empty.
    for (dev d : {dev::screen, dev::raster, dev::postscript}) {
        const auto got = kel_compute_hatch_lines(d, std::vector<double>{1, 1}, place(4000, 3000, 0));
        EXPECT_GT(got.stretch, 1.0) << name(d);
        // The cap works on each half of the sweep, hence twice the cap here, with a few lines of
        // slack for rounding and the margin at the edges.
        EXPECT_LE(got.strokes.size(), 2 * kel_hatch_line_cap + 4) << name(d);
        EXPECT_GE(got.strokes.size(), 2 * kel_hatch_line_cap - 4) << name(d);
        // At angle 0 y1 moves by one period per line on each of these devices, but up on some and
        // down on others, so the absolute difference is taken. The whole period of 2 is scaled by
        // stretch.
        for (std::size_t i = 2; i + 1 < got.strokes.size(); ++i)
            EXPECT_NEAR(std::fabs(got.strokes[i].y1 - got.strokes[i + 1].y1), 2 * got.stretch, 1e-6) << name(d);
    }
    // A shape a million units wide of which a 100-unit square shows: only
    // its lines are computed, at full density.
    kel_hatch_place huge = place(1e6, 1e6, 30);
    // At 30 degrees the square spans 100 (sin 30 + cos 30) = 136.6 across the lines. With a period
    // of 4 that is about 34 lines plus the margin, so between 30 and 45. The length bound of 160
    // below leaves a little over the square's diagonal of 141.4, which shows that the lines are
    // clipped to the visible part and not run across the whole shape.
    huge.visible = kel_bounds({0, 0, 0}, {100, 100, 0});
    const auto got = kel_compute_hatch_lines(dev::raster, std::vector<double>{3, 1}, huge);
    EXPECT_EQ(got.stretch, 1.0);
    EXPECT_GT(got.strokes.size(), 30u);
    EXPECT_LT(got.strokes.size(), 45u);
    for (const kel_hatch_stroke& l : got.strokes) EXPECT_LT(std::hypot(l.x2 - l.x1, l.y2 - l.y1), 160);
}

TEST(HatchGeometry, TooShortListsAndEmptyBoxesDrawNothing) {
    EXPECT_TRUE(kel_compute_hatch_lines(dev::screen, std::vector<double>{4}, place(40, 30, 0)).strokes.empty());
    EXPECT_TRUE(kel_compute_hatch_lines(dev::screen, std::vector<double>{4, 1}, place(0, 30, 0)).strokes.empty());
    EXPECT_TRUE(kel_compute_hatch_dots(dev::screen, std::vector<double>{4}, place(40, 30, 0)).centres.empty());
    kel_hatch_place missed = place(40, 30, 0);
    // The minimum lies above the maximum, which stands for a shape with no visible part.
    missed.visible = kel_bounds({1, 1, 0}, {0, 0, 0});
    EXPECT_TRUE(kel_compute_hatch_lines(dev::screen, std::vector<double>{4, 1}, missed).strokes.empty());
    // All lengths 0: a bounded set of lines, no endless loop.
    const auto zero = kel_compute_hatch_lines(dev::postscript, std::vector<double>{0, 0}, place(40, 30, 0));
    // P = 0 makes the divisor T, so n = 1 and two passes add two lines to the starting one: 3,
    // well inside the bound.
    EXPECT_LE(zero.strokes.size(), 8u);
}

// Checks coverage by sampling the box for the nearest dot, then checks that each dot sits on a row
// of the uncut grid.
TEST(HatchGeometry, DotScreenCoversTheWholeShape) {
    // A tall box: rows reach the far end too (the first row sits at
    // -n S - d2 / 2, rows S sqrt(3) / 2 apart).
    for (dev d : {dev::screen, dev::raster, dev::postscript, dev::swf}) {
        // T is 206 for every device here but the raster image, so n = ceil(206 / 6) = 35 and the
        // first row lies at -211. Rows are only 5.196 apart, so 2n = 70 of them would end near
        // 153, short of the top at 200; the row count has to allow for the closer spacing.
        const kel_hatch_place p = place(12, 400, 0, {0, 0, 0});
        const auto dots = kel_compute_hatch_dots(d, std::vector<double>{4, 2}, p);
        ASSERT_FALSE(dots.centres.empty()) << name(d);
        const double S = 6;
        for (double y = -199; y <= 199; y += 7)
            for (double x = -5.5; x <= 5.5; x += 1.1) {
                double best = 1e300;
                for (const kel_vector& c : dots.centres) best = std::min(best, std::hypot(c.x - x, c.y - y));
                // The bound is one full spacing, looser than a regular screen needs, so it trips
                // on uncovered areas and not on small shifts.
                ASSERT_LE(best, S) << name(d) << " at " << x << "," << y;
            }
        const double T = kel_hatch_half_extent(d, 12, 400);
        const double n = std::ceil(T / S);
        const double first_row = -n * S - 1.0;
        for (const kel_vector& c : dots.centres) {
            const double row = (c.y - first_row) / (S * std::sqrt(3.0) / 2);  // at angle 0 the normal is y
            // A whole row number shows that culling drops dots without moving the phase of the
            // pattern.
            EXPECT_NEAR(row, std::round(row), 1e-6) << name(d);
        }
    }
}

TEST(HatchGeometry, DotScreenCaps) {
    // 1-unit spacing over a 20000-unit square: stretched to the cap per
    // side and to the total cap.
    const auto dots = kel_compute_hatch_dots(dev::postscript, std::vector<double>{0.5, 0.5}, place(20000, 20000, 0));
    EXPECT_GT(dots.stretch, 1.0);
    EXPECT_FALSE(dots.centres.empty());
    // The total may pass the cap by up to a tenth. Unstretched, the square would take more than
    // 400 million dots.
    EXPECT_LE(dots.centres.size(), std::size_t(kel_hatch_dot_total_cap) * 11 / 10);
    // The diameter grows with the spacing, so a stretched screen keeps its share of covered area.
    EXPECT_NEAR(dots.diameter, 0.5 * dots.stretch, 1e-9);
}

// ---------------------------------------------------------------- dashes

TEST(DashPatterns, PerDevice) {
    // Lists are stored gap first. The rotated form moves the last length to the front, so {2, 4}
    // becomes dash 4, gap 2 for the devices that begin with a dash.
    const std::vector<double> gap2_dash4 = {2, 4};
    EXPECT_EQ(kel_dash_rotated(gap2_dash4), (std::vector<double>{4, 2}));
    // A raster style is one entry per unit in the stored order: two entries of the gap value, then
    // four of the dash colour.
    EXPECT_EQ(kel_gd_dash_style(gap2_dash4, 7, -6), (std::vector<int>{-6, -6, 7, 7, 7, 7}));
    EXPECT_EQ(kel_pdf_dash_pattern(gap2_dash4), (std::vector<std::uint16_t>{4, 2}));
    EXPECT_EQ(kel_screen_dash_pattern(gap2_dash4), (std::vector<std::int8_t>{4, 2}));

    // Ten lengths: the PDF takes the last, then the first seven.
    const std::vector<double> ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(kel_pdf_dash_pattern(ten), (std::vector<std::uint16_t>{10, 1, 2, 3, 4, 5, 6, 7}));

    // What the PDF library refuses is brought into its range: values 1..100,
    // an even count (an odd one doubled), never more than 8.
    struct pdf_case {
        std::vector<double> in;
        std::vector<std::uint16_t> out;
    };
    const std::vector<pdf_case> pdf = {
        {{0, 250}, {100, 1}},
        {{3, 1, 2}, {2, 3, 1, 2, 3, 1}},
        {{1, 2, 3, 4, 5}, {5, 1, 2, 3, 4, 5, 1, 2}},
        {{5}, {}},
        {{}, {}},
    };
    for (const pdf_case& c : pdf) EXPECT_EQ(kel_pdf_dash_pattern(c.in), c.out) << c.in.size();

    // The screen's 8-bit entries are held to 1..127 (256 no longer wraps
    // to 0).
    EXPECT_EQ(kel_screen_dash_pattern(std::vector<double>{256, 0, 127}), (std::vector<std::int8_t>{127, 127, 1}));

    // A raster style longer than the cap is scaled down in proportion.
    const auto long_style = kel_gd_dash_style(std::vector<double>{1e7, 3e7}, 1, -6);
    EXPECT_LE(long_style.size(), kel_gd_style_cap);
    // Value 1 marks dash entries. The dash is 3e7 of a 4e7 period, so three quarters of the style
    // must stay dash after scaling.
    EXPECT_NEAR(std::count(long_style.begin(), long_style.end(), 1) / double(long_style.size()), 0.75, 0.01);
}

// The dashes of a wide line, cut out of it: each piece as "x,y x,y ...".
std::vector<std::string> pieces_text(const std::vector<std::vector<kel_vector>>& pieces) {
    std::vector<std::string> out;
    for (const auto& piece : pieces) {
        std::string s;
        for (const kel_vector& p : piece) {
            auto number = [](double v) {
                // Rounds to thousandths so that floating point noise doesn't reach the text.
                // to_string writes six decimals, so 10 becomes "10.000000"; stripping zeros stops
                // at the point, which is then dropped, and the zero of the 10 survives.
                std::string t = std::to_string(std::round(v * 1000) / 1000);
                t.erase(t.find_last_not_of('0') + 1);
                if (t.back() == '.') t.pop_back();
                return t;
            };
            s += (s.empty() ? "" : " ") + number(p.x) + "," + number(p.y);
        }
        out.push_back(s);
    }
    return out;
}

TEST(DashPatterns, WideLinesAreCutIntoTheirDashes) {
    const kel_bounds page({0, 0, 0}, {100, 100, 0});
    // Lengths are consumed in list order along the line; starts_with_gap says whether the first
    // one is a gap or a dash.
    struct dash_case {
        const char* what;
        std::vector<kel_vector> line;
        std::vector<double> lengths;
        bool starts_with_gap;
        std::vector<std::string> pieces;
    };
    // Traces worth knowing: {1, 2, 3} from a dash gives dash 0-1, gap 1-3, dash 3-6, then gap 6-7,
    // dash 7-9, gap 9-12, because an odd list swaps roles each round. For the line starting at x =
    // -10 the dashes are counted from there: -10 to -6, -4 to 0, 2 to 6, 8 to 12. The one that
    // ends exactly on the page edge gives no piece, and the last is cut at the line's end.
    const std::vector<dash_case> cases = {
        {"a gap first (the raster order)", {{0, 5, 0}, {20, 5, 0}}, {2, 4}, true, {"2,5 6,5", "8,5 12,5", "14,5 18,5"}},
        {"a dash first (the rotated order)",
         {{0, 5, 0}, {15, 5, 0}},
         {4, 2},
         false,
         {"0,5 4,5", "6,5 10,5", "12,5 15,5"}},
        {"a dash keeps the corner it turns",
         {{0, 0, 0}, {3, 0, 0}, {3, 10, 0}},
         {4, 2},
         false,
         {"0,0 3,0 3,1", "3,3 3,7", "3,9 3,10"}},
        {"an odd count swaps dashes and gaps every other round",
         {{0, 0, 0}, {12, 0, 0}},
         {1, 2, 3},
         false,
         {"0,0 1,0", "3,0 6,0", "7,0 9,0"}},
        {"the pattern keeps its phase off the page", {{-10, 5, 0}, {10, 5, 0}}, {4, 2}, false, {"2,5 6,5", "8,5 10,5"}},
        {"no gap: the line whole", {{0, 5, 0}, {30, 5, 0}}, {0, 4}, true, {"0,5 30,5"}},
        {"no length: the line whole", {{0, 5, 0}, {30, 5, 0}}, {0, 0}, true, {"0,5 30,5"}},
        {"not a number: the line whole",
         {{0, 5, 0}, {30, 5, 0}},
         {std::numeric_limits<double>::quiet_NaN(), 2},
         true,
         {"0,5 30,5"}},
        {"only what meets the page", {{-50, 50, 0}, {-50, 60, 0}, {150, 60, 0}}, {0, 0}, true, {"0,60 100,60"}},
    };
    for (const dash_case& c : cases)
        EXPECT_EQ(pieces_text(kel_dash_pieces(c.line, c.lengths, c.starts_with_gap, page)), c.pieces) << c.what;

    // A line 1e20 long, or reaching 1e300, with one-unit dashes: only what
    // shows is cut, one piece a period.
    for (const double far : {1e20, 1e300}) {
        // A period of 2 over the 100 visible units makes 50 pieces. One more or less is allowed
        // because doubles near 1e20 are 16384 apart, so the phase at the page edge can't be exact.
        // Walking the dashes from the line's start would never finish.
        const std::vector<kel_vector> line = {{-far, 50, 0}, {far, 50, 0}};
        const auto pieces = kel_dash_pieces(line, std::vector<double>{1, 1}, false, page);
        EXPECT_GE(pieces.size(), 49u) << far;
        EXPECT_LE(pieces.size(), 51u) << far;
        for (const auto& piece : pieces)
            for (const kel_vector& p : piece) EXPECT_TRUE(p.x >= 0 && p.x <= 100) << p.x;
    }
    // A hostile run of dashes far below a unit is held to the cap; the rest
    // shows whole.
    const kel_bounds huge({0, 0, 0}, {1e9, 1e9, 0});
    const std::vector<kel_vector> long_line = {{0, 5, 0}, {1e9, 5, 0}};
    // The full pattern would need 5e11 dashes. The one piece beyond the cap is the uncut
    // remainder, which must still reach the end of the line at 1e9.
    const auto capped = kel_dash_pieces(long_line, std::vector<double>{1e-3, 1e-3}, false, huge);
    EXPECT_LE(capped.size(), kel_dash_piece_cap + 1);
    EXPECT_EQ(capped.back().back().x, 1e9);
}

TEST(DashPatterns, DeviceLengthsRoundUp) {
    kel_gdash dash;
    for (float f : {0.25f, 1.0f, -2.0f}) dash.add_length(f);
    // Scaled by 2 the lengths are 0.5, 2 and -4. The dash variant rounds 0.5 up to 1, so a short
    // dash can't vanish, while the plain variant keeps it; both hold negative lengths at 0.
    EXPECT_EQ(kel_dash_device_lengths(dash.desc_list, 2.0), (std::vector<double>{1, 2, 0}));
    EXPECT_EQ(kel_device_lengths(dash.desc_list, 2.0), (std::vector<double>{0.5, 2, 0}));
}

// ---------------------------------------------------------------- gradients

kel_owned<kel_ggrad> gradient(std::int16_t kind, std::vector<std::pair<double, const kel_color*>> stops,
                              kel_vector centre = {}) {
    // Builds a gradient from (position, colour) pairs and hands ownership to the caller. Positions
    // and colours go into separate arrays that must end up the same length, or no steps are
    // produced.
    auto g = kel_make<kel_ggrad>();
    g->kind = kind;
    g->centre = centre;
    for (std::size_t i = 0; i < stops.size(); ++i) {
        // The arrays are indexed from 1, hence i + 1.
        EXPECT_TRUE(g->positions->set_double(static_cast<std::uint32_t>(i + 1), stops[i].first));
        EXPECT_TRUE(g->colors->set_color(static_cast<std::uint32_t>(i + 1), stops[i].second));
    }
    return g;
}

// Wide enough that nothing in the tests using it is culled, so their step counts are those of the
// full run.
const kel_bounds everything({-1e6, -1e6, 0}, {1e6, 1e6, 0});

TEST(GradientGeometry, RedToBlueRunsThroughTheHues) {
    auto g = gradient(kel_ggrad::top_to_bottom, {{0, kel_color_red}, {1, kel_color_blue}});
    const kel_bounds box({10, 20, 0}, {110, 80, 0});  // screen: y down
    const auto steps = kel_compute_gradient_steps(dev::screen, *g, box, 0, everything);
    // The length is 60 + 1 = 61, stepped from 0 to 61 inclusive, which makes 62 lines. The last
    // one therefore sits at 20 + 61 = 81, one unit past the box.
    ASSERT_EQ(steps.size(), 62u) << "one line per unit over h + 1, both ends";
    EXPECT_EQ(steps.front().y1, 20);
    EXPECT_EQ(steps.front().x1, 10);
    EXPECT_EQ(steps.front().x2, 110);
    EXPECT_EQ(steps.back().y1, 81);
    EXPECT_GE(steps.front().red, 254) << "through HSL, a channel may lose one step";
    EXPECT_EQ(steps.front().green, 0);
    EXPECT_EQ(steps.front().blue, 0);
    // Yellow, green and cyan on the way.
    auto near_colour = [&](int r, int g_, int b) {
        for (const auto& s : steps)
            if (std::abs(s.red - r) < 20 && std::abs(s.green - g_) < 20 && std::abs(s.blue - b) < 20) return true;
        return false;
    };
    EXPECT_TRUE(near_colour(255, 255, 0));
    EXPECT_TRUE(near_colour(0, 255, 0));
    EXPECT_TRUE(near_colour(0, 255, 255));
}

TEST(GradientGeometry, StartOfEachDevice) {
    auto g = gradient(kel_ggrad::top_to_bottom, {{0, kel_color_red}, {1, kel_color_blue}});
    auto g2 = gradient(kel_ggrad::left_to_right, {{0, kel_color_red}, {1, kel_color_blue}});
    const kel_bounds box({10, 20, 0}, {110, 80, 0});
    struct row {
        dev d;
        const kel_ggrad* g;
        double x1, y1, x2, y2;
        std::size_t count;
    };
    // The height used to flip y for metafile and swf: the box's top at 80 becomes 500 - 80 = 420.
    // The other devices give the same start whatever its value.
    const double H = 500;
    const std::vector<row> rows = {
        {dev::raster, g.get(), 5, 15, 115, 15, 71},  // from 5 above the top, h + 10
        {dev::screen, g.get(), 10, 20, 110, 20, 62},
        {dev::postscript, g.get(), 10, 80, 110, 80, 62},  // y up: from the top down
        {dev::pdf, g.get(), 10, 80, 110, 80, 62},
        {dev::metafile, g.get(), 10, H - 80, 110, H - 80, 62},
        {dev::swf, g.get(), 10, H - 80, 110, H - 80, 62},
        {dev::raster, g2.get(), 5, 15, 5, 85, 111},
        {dev::postscript, g2.get(), 10, 20, 10, 80, 102},
        {dev::swf, g2.get(), 10, H - 20, 10, H - 80, 102},
    };
    // Counts follow from the swept length plus one. The raster image grows the box by 5 on each
    // side, so 60 + 10 gives 71 lines and 100 + 10 gives 111; the rest add 1 and give 62 and 102.
    for (const row& r : rows) {
        const auto steps = kel_compute_gradient_steps(r.d, *r.g, box, H, everything);
        ASSERT_EQ(steps.size(), r.count) << name(r.d);
        EXPECT_EQ(steps[0].x1, r.x1) << name(r.d);
        EXPECT_EQ(steps[0].y1, r.y1) << name(r.d);
        EXPECT_EQ(steps[0].x2, r.x2) << name(r.d);
        EXPECT_EQ(steps[0].y2, r.y2) << name(r.d);
    }
}

TEST(GradientGeometry, PartialStopsRadialCentreAndWrongStops) {
    const kel_bounds box({0, 0, 0}, {100, 60, 0});
    // Stops at 0 and 0.5: only the first half of the length.
    auto half = gradient(kel_ggrad::top_to_bottom, {{0, kel_color_red}, {0.5, kel_color_blue}});
    // Half of the length 61 is 30.5, so whole steps run from 0 to 30: 31 lines.
    EXPECT_EQ(kel_compute_gradient_steps(dev::postscript, *half, box, 0, everything).size(), 31u);
    // Centre offset (0.5, 0): the middle of the right edge; circles reach
    // the far (left) corners.
    auto radial = gradient(kel_ggrad::radial, {{0, kel_color_red}, {1, kel_color_blue}}, {0.5, 0, 0});
    const auto circles = kel_compute_gradient_steps(dev::postscript, *radial, box, 0, everything);
    ASSERT_FALSE(circles.empty());
    EXPECT_TRUE(circles[0].circle);
    // The centre is an offset from the middle of the box in fractions of its size: 50 + 0.5 * 100
    // = 100, and 30 + 0 = 30.
    EXPECT_EQ(circles[0].x1, 100);
    EXPECT_EQ(circles[0].y1, 30);
    // The far corners are hypot(100, 30) = 104.4 away. One unit is added and whole steps are
    // taken, so the last radius is 105; the swf factor below turns 105.4 into 137.
    EXPECT_NEAR(circles.back().r, std::floor(std::hypot(100, 30) + 1), 1e-9);
    // SWF circles run 1.3 times further.
    const auto swf = kel_compute_gradient_steps(dev::swf, *radial, box, 200, everything);
    EXPECT_NEAR(swf.back().r, std::floor((std::hypot(100, 30) + 1) * 1.3), 1e-9);
    // Out of order stops paint only the pairs that move forward.
    auto backwards =
        gradient(kel_ggrad::top_to_bottom, {{0.5, kel_color_red}, {0.2, kel_color_blue}, {1, kel_color_green}});
    // The pair 0.5 to 0.2 is skipped and 0.2 to 1 is painted: 0.8 * 61 = 48.8, so steps 0 to 48.
    EXPECT_EQ(kel_compute_gradient_steps(dev::postscript, *backwards, box, 0, everything).size(), 49u);
    // One stop, or colours that do not match: nothing.
    auto single = gradient(kel_ggrad::top_to_bottom, {{0, kel_color_red}});
    EXPECT_TRUE(kel_compute_gradient_steps(dev::screen, *single, box, 0, everything).empty());
    auto mismatched = gradient(kel_ggrad::top_to_bottom, {{0, kel_color_red}, {1, kel_color_blue}});
    // Adds a third colour against two positions, so the arrays differ in length.
    ASSERT_TRUE(mismatched->colors->set_color(3, kel_color_green));
    EXPECT_TRUE(kel_compute_gradient_steps(dev::screen, *mismatched, box, 0, everything).empty());
    auto unknown = gradient(4, {{0, kel_color_red}, {1, kel_color_blue}});
    EXPECT_TRUE(kel_compute_gradient_steps(dev::screen, *unknown, box, 0, everything).empty());
}

TEST(GradientGeometry, HueRunsAsAPlainNumber) {
    kel_color from, to;
    from.set_hsl(350, 128, 255);
    to.set_hsl(10, 128, 255);
    std::uint8_t r, g, b;
    // The hue is blended as (350 + 10) / 2 = 180. Going the short way round the circle would pass
    // through 0, which is red.
    kel_gradient_color(from, to, 0.5, r, g, b);  // hue 180: cyan, not red
    EXPECT_LT(r, 30);
    EXPECT_GT(g, 200);
    EXPECT_GT(b, 200);
}

TEST(GradientGeometry, OnlyWhatShowsIsStepped) {
    auto g = gradient(kel_ggrad::top_to_bottom, {{0, kel_color_red}, {1, kel_color_blue}});
    auto r = gradient(kel_ggrad::radial, {{0, kel_color_red}, {1, kel_color_blue}});
    const kel_bounds box({0, 0, 0}, {1e7, 1e7, 0});  // zoomed far in
    const kel_bounds page({0, 0, 0}, {800, 600, 0});
    for (const kel_ggrad* grad : {g.get(), r.get()}) {
        // The smaller box keeps the full run affordable, so the culled run can be compared with it
        // step by step.
        const auto all =
            kel_compute_gradient_steps(dev::screen, *grad, kel_bounds({0, 0, 0}, {3000, 2000, 0}), 0, everything);
        const auto cut =
            kel_compute_gradient_steps(dev::screen, *grad, kel_bounds({0, 0, 0}, {3000, 2000, 0}), 0, page);
        // The culled steps are exactly those of the full run that meet the page.
        std::size_t j = 0;
        for (const auto& s : all) {
            // Lines may lie up to 2 units outside the page's 0 to 600. Circles are all kept as
            // candidates, because y1 is their centre and says nothing about where the ring passes.
            const bool meets = s.circle ? true : (s.y1 >= -2 && s.y1 <= 602);
            if (!meets) continue;
            // Both runs are in the same order, so one forward walk is enough: j moves on only when
            // the next culled step turns up in the full run. Reaching cut.size() proves that
            // culling invented, moved and reordered nothing.
            if (j < cut.size() && cut[j].y1 == s.y1 && cut[j].r == s.r) ++j;
        }
        EXPECT_EQ(j, cut.size());
        // Stepping the whole box would take millions of steps. The page needs about 600 lines, or
        // about 990 circles, since seen from the far centre the page is (800 + 600) / sqrt(2)
        // deep.
        EXPECT_LT(kel_compute_gradient_steps(dev::screen, *grad, box, 0, page).size(), 2000u);
    }
}

}  // namespace
