// The class histogram's geometry against values worked by hand, over small
// data sets laid out so that every number is exact: values from 0 to 50
// (W = 50, margin g = 7.5) in a view of 85 x 60 pixels (65 x 40 after the
// 20-pixel margins), so m = 40, o = 4, H = 32, y1 = 10.4, y2 = 23.2 and
// a = 12.8.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "base/containers/list_view.h"
#include "base/graphics/color.h"
#include "base/text/messages.h"
#include "data/math/bw_info.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "geometry/objects/vrect.h"
#include "geometry/objects/vtext.h"
#include "modules/operations/quant/quant_chart.h"

namespace {

using points = std::vector<std::pair<double, double>>;

// The 15 % margin on each side widens the range from 50 to 65 world units, which is also the
// view's width in pixels less its 20, so one world unit is one pixel both ways and the expected
// coordinates can be worked by hand.
constexpr int view_w = 85, view_h = 60;

// One input for the chart. The counts and thresholds are given by hand and passed on as they are,
// not derived from the values, so a case can contradict itself, as with three counts and one
// threshold. Cases are brace-initialised in field order: one that stops after the thresholds has
// no custom mode and a Tai of 0.5.
struct chart_case {
    std::vector<double> values;
    std::vector<std::uint32_t> counts;
    std::vector<double> inner;
    bool custom = false;
    double tai = 0.5;
};

// Runs one case through box statistics, layout and drawing, and keeps the results for the tests to
// read. When the layout refuses the data nothing is drawn, both lists stay empty, and drawn is the
// only result worth reading.
struct built {
    kel_bw_info box;
    tq_quant_chart_frame frame;
    kel_owned<kel_vect_list> chart = kel_make<kel_vect_list>();
    kel_owned<kel_vect_list> handles = kel_make<kel_vect_list>();
    bool drawn = false;

    built(const chart_case& c, int w = view_w, int h = view_h) {
        box.reset(static_cast<std::uint32_t>(c.values.size()));
        // An empty data set skips the statistics. EXPECT is used here because a constructor cannot
        // hold an ASSERT, which returns from the function it fails in.
        if (!c.values.empty()) {
            EXPECT_TRUE(box.compute_box_plot(c.values));
        }
        tq_quant_chart_data data{c.values, c.counts, c.inner, &box, c.tai, c.custom};
        drawn = tq_quant_chart_layout(data, w, h, frame);
        // The layout must succeed first, since drawing reads the frame it fills in.
        if (drawn) tq_build_quant_chart(data, frame, *chart, *handles);
    }
    // The objects drawn into the two lists are deleted here explicitly, so pointers obtained from
    // objects() must not be used after the built goes.
    ~built() {
        chart->delete_all();
        handles->delete_all();
    }
    std::vector<kel_vect_object*> objects(const kel_vect_list& list) const {
        std::vector<kel_vect_object*> out;
        for (kel_vect_object* o : kel_list_view<kel_vect_object>(list)) out.push_back(o);
        return out;
    }
    // The polylines of a colour, in order.
    std::vector<points> lines(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                              const kel_vect_list* list = nullptr) const {
        // Order matters: the tests tell polylines of one colour apart by their position in the
        // list alone, so black[1] is the staircase only as long as it is drawn second. The handles
        // are in a list of their own and are searched only when it is passed.
        std::vector<points> out;
        for (kel_vect_object* o : objects(list ? *list : *chart)) {
            auto* poly = dynamic_cast<kel_vpoly*>(o);
            // Objects without a stroke colour are skipped before the colour is read. The
            // comparison is between entries of the colour pool.
            if (!poly || !o->get_stroke_color() || o->get_stroke_color()->color != kel_color_pool_get_rgb(r, g, b))
                continue;
            points p;
            for (std::uint32_t i = 0; i < poly->count(); ++i)
                p.emplace_back(poly->get_point(i).x, poly->get_point(i).y);
            out.push_back(p);
        }
        return out;
    }
    // The texts as (trimmed text, x, y, anchor).
    struct placed {
        std::string text;
        double x, y;
        int anchor;
        double height;
    };
    std::vector<placed> texts() const {
        std::vector<placed> out;
        for (kel_vect_object* o : objects(*chart))
            if (auto* t = dynamic_cast<kel_vtext*>(o)) {
                std::string s = t->get_text() ? t->get_text()->to_utf8() : "";
                // Leading spaces are dropped so that padding does not count in the comparison. For
                // a text of spaces only, the search returns npos and the erase empties the string.
                s.erase(0, s.find_first_not_of(' '));
                out.push_back({s, t->get_position().x, t->get_position().y, t->get_anchor(), t->get_size()});
            }
        return out;
    }
};

void expect_points(const points& got, const points& want) {
    // The sizes must agree before the points are indexed. A failure here leaves this helper only;
    // the calling test goes on with its other checks.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].first, want[i].first, 1e-9) << "point " << i;
        EXPECT_NEAR(got[i].second, want[i].second, 1e-9) << "point " << i;
    }
}

// Labels are looked up by key, so the test holds whatever wording the message catalogue gives.
std::string catalogue(const char* key) { return kel_message_text(key)->to_utf8(); }

// The threshold 25 splits the five values into 0, 10, 20 and 30, 50, hence the counts 3 and 2.
// Custom mode is on so that the threshold also gets a handle.
const chart_case two_classes{{0, 10, 20, 30, 50}, {3, 2}, {25}, true, 0.5};

}  // namespace

TEST(QuantChart, LayoutDensitiesAndBinsOfTwoClasses) {
    built b(two_classes);
    ASSERT_TRUE(b.drawn);
    const tq_quant_chart_frame& f = b.frame;
    EXPECT_DOUBLE_EQ(f.margin, 7.5);
    EXPECT_DOUBLE_EQ(f.height, 40);
    EXPECT_DOUBLE_EQ(f.unit, 4);
    EXPECT_DOUBLE_EQ(f.y1, 10.4);
    EXPECT_DOUBLE_EQ(f.y2, 23.2);
    EXPECT_DOUBLE_EQ(f.extent.min.x, -7.5);
    EXPECT_DOUBLE_EQ(f.extent.max.x, 57.5);
    EXPECT_DOUBLE_EQ(f.extent.max.y, 40);
    EXPECT_DOUBLE_EQ(f.device_area.max.x, 65);
    EXPECT_DOUBLE_EQ(f.device_area.max.y, 40);
    ASSERT_EQ(f.densities.size(), 2u);
    // A density is the count divided by the width of the class: both classes are 25 wide, so they
    // differ by their counts alone.
    EXPECT_DOUBLE_EQ(f.densities[0], 3.0 / 25);
    EXPECT_DOUBLE_EQ(f.densities[1], 2.0 / 25);
    EXPECT_DOUBLE_EQ(f.largest_density, 3.0 / 25);
    EXPECT_EQ(f.largest_bin, 1u);
    std::array<std::uint32_t, 50> want{};
    // The 50 bins are 1 wide, so a value's bin index is the value itself, except that 50, the
    // maximum, goes to the last bin, 49, instead of one past the end.
    want[0] = want[10] = want[20] = want[30] = want[49] = 1;
    EXPECT_EQ(f.bins, want);
}

TEST(QuantChart, ObjectsOfTwoClassesInCustomMode) {
    built b(two_classes);
    ASSERT_TRUE(b.drawn);
    // Frame: axis with ticks at 0, 25 and 50, vertical axis, separators.
    const auto black = b.lines(0, 0, 0);
    ASSERT_EQ(black.size(), 3u) << "frame, staircase, Tai marker";
    // A single polyline draws the whole frame by going back over itself: each tick goes down 0.4,
    // a tenth of o, and returns to the axis, and each separator runs to 50 and back to 0 before
    // the vertical axis goes on up to 36.
    expect_points(black[0], {{50, 3.6},
                             {50, 4},
                             {25, 4},
                             {25, 3.6},
                             {25, 4},
                             {0, 4},
                             {0, 3.6},
                             {0, 10.4},
                             {50, 10.4},
                             {0, 10.4},
                             {0, 23.2},
                             {50, 23.2},
                             {0, 23.2},
                             {0, 36}});
    // Staircase: bins of width 1, one value each in bins 1, 11, 21, 31, 50
    // at y1 + 12.
    points stairs{{0, 10.4}};
    for (int bin = 0; bin < 50; ++bin) {
        const bool one = bin == 0 || bin == 10 || bin == 20 || bin == 30 || bin == 49;
        // The fullest bin rises 12 above y1, to 22.4, which leaves 0.8 below the separator at
        // 23.2. The largest count is 1 here, so each occupied bin reaches that height.
        const double y = one ? 22.4 : 10.4;
        stairs.push_back({bin, y});
        stairs.push_back({bin + 1, y});
    }
    stairs.push_back({50, 10.4});
    expect_points(black[1], stairs);
    // The marker stands at min + Tai x W = 0 + 0.5 x 50 = 25, and passes the gauge, which spans 44
    // to 46, by 1 on both sides.
    expect_points(black[2], {{25, 43}, {25, 47}});

    // Red bars: class 1 full height (36 = m - o), class 2 at 2/3 of it.
    const auto red = b.lines(255, 0, 0);
    ASSERT_EQ(red.size(), 1u);
    // Bars scale with density against the largest one: (2/25) / (3/25) = 2/3 of the 12.8
    // available.
    const double top2 = 23.2 + 12.8 * 2 / 3;
    expect_points(red[0], {{0, 23.2}, {0, 36}, {25, 36}, {25, 23.2}, {25, 23.2}, {25, top2}, {50, top2}, {50, 23.2}});

    // Blue cumulative curve: step 2.4, each point after the first twice.
    const auto blue = b.lines(0, 0, 255);
    ASSERT_EQ(blue.size(), 1u);
    // The 12 units of height are shared among five values, 2.4 each. The curve starts one step up,
    // at 10.4 + 2.4 = 12.8, because the minimum already counts as one value, and ends at 22.4, the
    // height of a full bin.
    expect_points(
        blue[0],
        {{0, 12.8}, {10, 15.2}, {10, 15.2}, {20, 17.6}, {20, 17.6}, {30, 20}, {30, 20}, {50, 22.4}, {50, 22.4}});

    // Green box plot at e = 7.2, d = 0.8: whiskers 0 and 50, quartiles 7.5
    // and 35 (interpolated at 0.75 and 3.25), median 20; no exception.
    const auto green = b.lines(0, 127, 0);
    ASSERT_EQ(green.size(), 1u);
    // The box is again one stroke that retraces itself. The quartiles come from the sorted values:
    // position 0.75 lies between 0 and 10 and gives 7.5, position 3.25 lies between 30 and 50 and
    // gives 30 + 0.25 x 20 = 35.
    expect_points(green[0], {{0, 6.4},
                             {0, 8},
                             {0, 7.2},
                             {7.5, 7.2},
                             {7.5, 6.4},
                             {7.5, 8},
                             {20, 8},
                             {20, 6.4},
                             {7.5, 6.4},
                             {35, 6.4},
                             {35, 8},
                             {20, 8},
                             {35, 8},
                             {35, 7.2},
                             {50, 7.2},
                             {50, 8},
                             {50, 6.4}});

    // One grey handle at 25, a closed polygon filled grey.
    const auto grey = b.lines(128, 128, 128, b.handles.get());
    ASSERT_EQ(grey.size(), 1u);
    // The stem goes up to 36.8, round a square 0.8 wide, and back down. The square's centre is at
    // 37.2 = m - 0.7 o, the height at which the panel's test grabs a handle with the pointer;
    // changing one means changing the other.
    expect_points(grey[0],
                  {{25, 4}, {25, 36.8}, {25.4, 36.8}, {25.4, 37.6}, {24.6, 37.6}, {24.6, 36.8}, {25, 36.8}, {25, 4}});
    EXPECT_EQ(b.objects(*b.handles)[0]->get_fill_color()->color, kel_color_pool_get_rgb(128, 128, 128));

    // The Tai gauge: a rectangle over [min, max] with a three-stop gradient.
    kel_vrect* gauge = nullptr;
    for (kel_vect_object* o : b.objects(*b.chart))
        if (auto* r = dynamic_cast<kel_vrect*>(o)) gauge = r;
    ASSERT_NE(gauge, nullptr);
    EXPECT_DOUBLE_EQ(gauge->bounds.min.x, 0);
    EXPECT_DOUBLE_EQ(gauge->bounds.min.y, 44);
    EXPECT_DOUBLE_EQ(gauge->bounds.max.x, 50);
    EXPECT_DOUBLE_EQ(gauge->bounds.max.y, 46);
    ASSERT_NE(gauge->get_gradient(), nullptr);
    EXPECT_EQ(gauge->get_gradient()->kind, 2);
    ASSERT_EQ(gauge->get_gradient()->colors->count(), 3u);
    kel_color yellow;
    yellow.set_hsl(60, 153, 204);
    EXPECT_EQ(gauge->get_gradient()->colors->get_color(2), kel_color_pool_get(yellow));
    EXPECT_DOUBLE_EQ(gauge->get_gradient()->positions->get_double(2), 0.7);

    // Texts, their places and anchors (1 centred, 2 ending at the point).
    struct want_text {
        std::string text;
        double x, y;
        int anchor;
    };
    // The labels end a quarter of the margin left of the axis: 7.5 / 4 = 1.875.
    const double lx = -1.875;
    // The texts are compared in drawing order. The scale ends show the largest density, 3/25 =
    // 0.120, and the largest bin count, 1; each title is centred between the two ends of its
    // scale, such as (33.6 + 23.6) / 2 = 28.6 for the densities.
    const std::vector<want_text> want{
        {"0.000", 0, 1.2, 1},
        {"25.000", 25, 1.2, 1},
        {"50.000", 50, 1.2, 1},
        {catalogue("uid_tqqnt_dens_lab"), lx, ((40 - 6.4) + (23.2 + 0.4)) / 2, 2},
        {"0", lx, 23.6, 2},
        {"0.120", lx, 33.6, 2},
        {catalogue("uid_tqqnt_freq_lab"), lx, ((23.2 - 2.4) + (10.4 + 0.4)) / 2, 2},
        {"0", lx, 10.8, 2},
        {"1", lx, 20.8, 2},
        {catalogue("uid_tqqnt_bw_lab"), lx, 6.4, 2},
        {"TAI", lx, 44, 2},
        {"0", 0, 42, 1},
        {"0.50", 25, 48, 1},
        {"1", 50, 42, 1},
    };
    const auto got = b.texts();
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(want[i].text);
        EXPECT_EQ(got[i].text, want[i].text);
        EXPECT_NEAR(got[i].x, want[i].x, 1e-9);
        EXPECT_NEAR(got[i].y, want[i].y, 1e-9);
        EXPECT_EQ(got[i].anchor, want[i].anchor);
        EXPECT_NEAR(got[i].height, 1.6, 1e-12);
    }
}

// Data sets that draw nothing, or draw a special case.
TEST(QuantChart, EdgeCases) {
    {
        SCOPED_TRACE("all values equal");
        // With a range of zero there is no width to scale the chart to, so the layout refuses.
        EXPECT_FALSE(built({{7, 7, 7}, {3}, {}}).drawn);
    }
    {
        SCOPED_TRACE("one value");
        EXPECT_FALSE(built({{7}, {1}, {}}).drawn);
    }
    {
        SCOPED_TRACE("no classes, missing thresholds, too small a view");
        EXPECT_FALSE(built({{0, 50}, {}, {}}).drawn);
        // Three classes need two inner thresholds, and only one is given.
        EXPECT_FALSE(built({{0, 50}, {1, 1, 0}, {25}}).drawn);
        EXPECT_FALSE(built(two_classes, 20, 200).drawn);
        EXPECT_FALSE(built(two_classes, 200, 20).drawn) << "a view 20 pixels high draws nothing";
        // The margins take 20 pixels from each dimension, so 21 x 21 is the smallest view that
        // leaves a pixel to draw in.
        EXPECT_TRUE(built(two_classes, 21, 21).drawn);
    }
    {
        SCOPED_TRACE("one class: one bar over [min, max] at full height");
        built b({{0, 10, 20, 30, 50}, {5}, {}});
        ASSERT_TRUE(b.drawn);
        EXPECT_DOUBLE_EQ(b.frame.largest_density, 0.1);
        const auto red = b.lines(255, 0, 0);
        ASSERT_EQ(red.size(), 1u);
        expect_points(red[0], {{0, 23.2}, {0, 36}, {50, 36}, {50, 23.2}});
        EXPECT_EQ(b.handles->count(), 0u) << "no handle outside custom mode";
    }
    {
        SCOPED_TRACE("a non-empty zero-width class stands at the largest density");
        // The edges are 0, 25, 25 and 50, so the middle class holds one value over no width. Its
        // count cannot be divided by zero; it takes the largest density of the others, 3/25.
        built b({{0, 10, 20, 25, 50}, {3, 1, 1}, {25, 25}});
        ASSERT_TRUE(b.drawn);
        EXPECT_DOUBLE_EQ(b.frame.densities[1], 3.0 / 25);
        const auto red = b.lines(255, 0, 0);
        ASSERT_EQ(red.size(), 1u);
        ASSERT_EQ(red[0].size(), 12u);
        // Each class adds four points to the bars, so index 5 is the top left corner of the second
        // class and index 9 that of the third, whose density of 1/25 is a third of the largest.
        EXPECT_DOUBLE_EQ(red[0][5].second, 36) << "the zero-width class at full height";
        EXPECT_DOUBLE_EQ(red[0][9].second, 23.2 + 12.8 / 3);
    }
    {
        SCOPED_TRACE("values at the maximum fall in bin 50");
        built b({{0, 50, 50, 50}, {1, 3}, {25}});
        ASSERT_TRUE(b.drawn);
        EXPECT_EQ(b.frame.bins[0], 1u);
        EXPECT_EQ(b.frame.bins[49], 3u);
        EXPECT_EQ(b.frame.largest_bin, 3u);
    }
    {
        SCOPED_TRACE("thresholds outside the range: the handles stand where they are");
        // Neither the handles nor the class widths are clipped to the data's range: the middle
        // class runs from -10 to 60, which makes its density 5/70.
        built b({{0, 10, 20, 30, 50}, {0, 5, 0}, {-10, 60}, true});
        ASSERT_TRUE(b.drawn);
        const auto grey = b.lines(128, 128, 128, b.handles.get());
        ASSERT_EQ(grey.size(), 2u);
        EXPECT_DOUBLE_EQ(grey[0][0].first, -10);
        EXPECT_DOUBLE_EQ(grey[1][0].first, 60);
        EXPECT_DOUBLE_EQ(b.frame.largest_density, 5.0 / 70);
    }
}

// Exceptions of the box statistics get a short green mark each.
TEST(QuantChart, BoxPlotExceptions) {
    // 50 lies far from the other five values, so the statistics set it apart as an exception.
    built b({{0, 1, 2, 3, 4, 50}, {5, 1}, {25}});
    ASSERT_TRUE(b.drawn);
    const auto green = b.lines(0, 127, 0);
    ASSERT_EQ(green.size(), 2u);
    const double o = b.frame.unit, e = o + b.frame.inner / 10;
    // The first green line is the box plot itself. The mark is centred on the same height e and
    // reaches o/10 each way, half as far as the ends of the whiskers.
    expect_points(green[1], {{50, e - o / 10}, {50, e + o / 10}});
}
