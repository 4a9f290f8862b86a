// The vertex runs the canvas's screen drawing collapses.
#include <gtest/gtest.h>

#include <vector>

#include "view/map_view_events/screen_resolution.h"

namespace {

// Records the points it is given.
class point_recorder : public kel_screen_device {
public:
    void set_pen(const kel_screen_pen&) override {}
    void set_brush(const kel_screen_brush&) override {}
    // A fixed answer, whatever was set before: the recorder keeps no drawing state, just the
    // points of the two calls under test.
    kel_logical_function get_logical_function() const override { return kel_logical_function::copy; }
    void set_logical_function(kel_logical_function) override {}
    void set_clipping_polygon(std::span<const kel_screen_point>) override {}
    void destroy_clipping_region() override {}
    // The points are copied because a span does not own them, and the test reads them after the
    // call has returned. Assigning replaces the earlier content, so the last call counts.
    void draw_polygon(std::span<const kel_screen_point> points) override {
        polygon.assign(points.begin(), points.end());
    }
    void draw_lines(std::span<const kel_screen_point> points) override { lines.assign(points.begin(), points.end()); }
    void draw_line(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void draw_ellipse(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void draw_rectangle(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}

    std::vector<kel_screen_point> polygon, lines;
};

using points = std::vector<kel_screen_point>;

TEST(ScreenResolution, CollapsesRunsOnOneUnit) {
    struct row {
        const char* what;
        points in;
        points polygon;  // as a closed figure
        points lines;    // as an open one
    };
    // Only neighbouring repeats are merged; a point that returns later stays. A last point equal
    // to the first is dropped from the closed figure, which closes itself, but kept in the open
    // one, where it draws the final segment. A figure that collapses entirely keeps two points.
    const std::vector<row> rows = {
        {"no repeat", {{0, 0}, {5, 0}, {5, 5}}, {{0, 0}, {5, 0}, {5, 5}}, {{0, 0}, {5, 0}, {5, 5}}},
        {"runs inside",
         {{0, 0}, {5, 0}, {5, 0}, {5, 0}, {5, 5}, {5, 5}, {0, 5}},
         {{0, 0}, {5, 0}, {5, 5}, {0, 5}},
         {{0, 0}, {5, 0}, {5, 5}, {0, 5}}},
        {"closing point", {{0, 0}, {5, 0}, {5, 5}, {0, 0}}, {{0, 0}, {5, 0}, {5, 5}}, {{0, 0}, {5, 0}, {5, 5}, {0, 0}}},
        {"the same point again later",
         {{0, 0}, {5, 0}, {0, 0}, {5, 0}},
         {{0, 0}, {5, 0}, {0, 0}, {5, 0}},
         {{0, 0}, {5, 0}, {0, 0}, {5, 0}}},
        // A figure on one unit still shows it.
        {"all on one unit", {{3, 3}, {3, 3}, {3, 3}}, {{3, 3}, {3, 3}}, {{3, 3}, {3, 3}}},
        {"empty", {}, {}, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // A new recorder for each row, so points from the row before cannot pass for a result. For
        // the empty row this means the lists match whether or not the call is passed on.
        point_recorder target;
        kel_screen_resolution_device screen(target);
        screen.draw_polygon(r.in);
        screen.draw_lines(r.in);
        EXPECT_EQ(target.polygon, r.polygon);
        EXPECT_EQ(target.lines, r.lines);
    }
}

}  // namespace
