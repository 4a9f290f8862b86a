// The Bertin chart without its window: bar heights for each option, the
// geometry, and every gesture as a sequence of presses, motions and
// releases on the model, with the orders it writes back.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "modules/statistics/bertin/bertin_chart_model.h"

namespace bertin_chart_model_test {

using ints = std::vector<std::int32_t>;
using texts = std::vector<std::string>;

// A matrix whose cells are 20 x 20 pixels: title bands and scale band of
// 100, so cell (o, i) spans x 100 + 20i .. 120 + 20i and y 80 + 20(o+1) ..
// 100 + 20(o+1).
struct chart {
    std::uint32_t lines;
    std::uint32_t columns;
    std::vector<double> values;
    std::vector<std::uint8_t> missing;
    texts line_titles, column_titles, ids;
    ints line_order;
    ints thresholds;
    kel_bertin_model model;

    chart(std::uint32_t n, std::uint32_t m, std::vector<double> v, ints t = {}, bool same = false, bool zero = false)
        : lines(n), columns(m), values(std::move(v)), missing(values.size(), 0), thresholds(std::move(t)) {
        for (std::uint32_t j = 0; j < n; ++j) {
            line_titles.push_back("L" + std::to_string(j));
            line_order.push_back(static_cast<std::int32_t>(j));
        }
        for (std::uint32_t k = 0; k < m; ++k) {
            column_titles.push_back("C" + std::to_string(k));
            ids.push_back("c" + std::to_string(k));
        }
        fill(same, zero);
    }
    void fill(bool same = false, bool zero = false) {
        kel_bertin_input in{lines,       columns, values.data(), missing.data(), &line_titles, &column_titles,
                            &line_order, &ids,    &thresholds,   same,           zero,         true};
        ASSERT_TRUE(model.set_data(in));
        model.set_virtual_size(static_cast<int>(200 + 20 * columns), static_cast<int>(100 + 20 * lines));
        model.layout();
    }
    static double cx(std::uint32_t i) { return 110 + 20.0 * i; }
    static double cy(std::uint32_t o) { return 110 + 20.0 * o; }
    void press(std::uint32_t o, std::uint32_t i, bool shift = false) { model.press(cx(i), cy(o), shift); }
    void drag(std::uint32_t o, std::uint32_t i) { model.motion(cx(i), cy(o)); }
    void release() {
        model.release();
        model.layout();
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> selected() const {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
        for (const kel_bhisto* c : model.selected_run()) out.emplace_back(c->display_line, c->display_column);
        return out;
    }
    const kel_bhisto& cell(std::uint32_t o, std::uint32_t i) { return *model.cell_at(o, i); }
};

std::vector<double> ramp(std::size_t n, double from = 1) {
    std::vector<double> v;
    for (std::size_t k = 0; k < n; ++k) v.push_back(from + double(k));
    return v;
}

// ==================================================================== data and layout

TEST(BertinChartModel, BarHeightsForEachOption) {
    struct height_case {
        const char* name;
        std::vector<double> values;  // two lines of two
        bool same, zero;
        // bar, mean, zero-line heights of the first line's two cells
        double bar0, bar1, mean, zero_line;
    };
    const height_case cases[] = {
        {"per line from the minimum", {2, 4, 0, 100}, false, false, 0, 20, 10, 0},
        {"common scale from the minimum", {2, 4, 0, 100}, true, false, 0.4, 0.8, 0.6, 0},
        {"per line from zero, -5 and 5", {-5, 5, 0, 1}, false, true, -10, 10, 0, 10},
        {"common scale from zero, 10..20", {10, 20, 15, 20}, true, true, 10, 20, 15, 0},
        {"per line from zero, all below zero", {-5, -1, 0, 1}, false, true, 0, 0, 0, 0},
        {"flat line, per line", {3, 3, 0, 1}, false, false, 0, 0, 0, 0},
    };
    for (const height_case& c : cases) {
        SCOPED_TRACE(c.name);
        chart ch(2, 2, c.values, {}, c.same, c.zero);
        EXPECT_DOUBLE_EQ(ch.cell(0, 0).bar_height, c.bar0);
        EXPECT_DOUBLE_EQ(ch.cell(0, 1).bar_height, c.bar1);
        EXPECT_DOUBLE_EQ(ch.cell(0, 0).mean_height, c.mean);
        EXPECT_DOUBLE_EQ(ch.cell(0, 0).zero_height, c.zero_line);
    }
}

TEST(BertinChartModel, GeometryScalesAndDrawableFlag) {
    chart ch(2, 3, {10, 20, 15, 12, 14, 20}, {}, true, true);
    EXPECT_TRUE(ch.model.drawable());
    EXPECT_EQ(ch.model.cell_width(), 20);
    EXPECT_EQ(ch.model.cell_height(), 20);
    EXPECT_DOUBLE_EQ(ch.cell(1, 2).x, 140);
    EXPECT_DOUBLE_EQ(ch.cell(1, 2).y, 140);
    EXPECT_DOUBLE_EQ(ch.model.scales()[0].lower, 0);
    EXPECT_DOUBLE_EQ(ch.model.scales()[0].upper, 20);
    EXPECT_DOUBLE_EQ(ch.model.scales()[0].x, 160);
    EXPECT_EQ(ch.model.line_titles()[0].font_size, 10);
    EXPECT_EQ(ch.model.cell_at_point(ch.cx(2), ch.cy(1)), &ch.cell(1, 2));
    // The bottom edge belongs to its line; the top edge to the line above.
    EXPECT_EQ(ch.model.cell_at_point(100, 120), &ch.cell(0, 0));
    EXPECT_EQ(ch.model.cell_at_point(99, 120), nullptr);
    EXPECT_EQ(ch.model.cell_at_point(100, 100), nullptr);

    chart flat(2, 2, {3, 3, 3, 3});
    EXPECT_FALSE(flat.model.drawable());
    // Every value missing: the chart holds its data but draws nothing.
    chart missing(2, 2, {1, 2, 3, 4});
    missing.missing.assign(4, 1);
    missing.fill();
    EXPECT_TRUE(missing.model.has_data());
    EXPECT_FALSE(missing.model.drawable());
}

TEST(BertinChartModel, ZoomAndTitleBands) {
    chart ch(1, 2, {1, 2});
    EXPECT_EQ(ch.model.set_zoom(2, 400, 300, 17, 17), (std::pair<int, int>{766, 566}));
    EXPECT_DOUBLE_EQ(ch.model.scale_band(), 200);
    EXPECT_DOUBLE_EQ(ch.model.title_gap(), 40);
    EXPECT_DOUBLE_EQ(ch.model.line_band(), 200);

    const auto measure = [](const std::string& text) { return text == "a long title" ? 150.0 : 30.0; };
    ch.line_titles[0] = "a long title";
    ch.model.set_truncate_titles(false, measure);
    EXPECT_DOUBLE_EQ(ch.model.base_line_band(), 150);
    EXPECT_DOUBLE_EQ(ch.model.line_band(), 300);
    EXPECT_DOUBLE_EQ(ch.model.base_column_band(), 100);
    ch.model.set_truncate_titles(true);
    EXPECT_DOUBLE_EQ(ch.model.line_band(), 200);
}

// Column titles stand one line high over their columns: where the line is
// higher than a cell is wide, a smaller font, down to 6 points, then only
// every k-th title; the titles shown never meet, and with wide cells all
// are shown at the titles' font.
TEST(BertinChartModel, ColumnTitlesNeverMeet) {
    struct title_case {
        std::uint32_t columns;
        int width;  // of the virtual area
        int font;
        std::uint32_t every;
    };
    // 10 points are 16 pixels high, 6 points 10.
    for (const title_case& c : std::vector<title_case>{
             {10, 200 + 10 * 20, 10, 1},  // cells of 20
             {56, 200 + 56 * 12, 7, 1},   // cells of 12: 7 points (12 pixels)
             {56, 200 + 56 * 5, 6, 2},    // cells of 5: 6 points, every second
             {56, 200 + 56 * 3, 6, 4},    // cells of 3: every fourth
         }) {
        SCOPED_TRACE(c.columns);
        chart ch(1, c.columns, ramp(c.columns));
        ch.model.set_virtual_size(c.width, 200);
        ch.model.layout();
        std::vector<const kel_blabel*> shown;
        for (std::uint32_t i = 0; i < c.columns; ++i) {
            const kel_blabel& t = ch.model.column_titles()[i];
            EXPECT_EQ(t.font_size, c.font);
            EXPECT_EQ(t.shown, i % c.every == 0) << i;
            if (t.shown) shown.push_back(&t);
        }
        for (std::size_t k = 1; k < shown.size(); ++k)
            EXPECT_GE(shown[k]->x - shown[k - 1]->x, ch.model.line_height(shown[k]->font_size));
    }
}

TEST(BertinChartModel, ThresholdsNormalisedAndMissingOrderRefused) {
    chart ch(1, 10, ramp(10), {7, 3, 12});
    EXPECT_EQ(ch.thresholds, (ints{7, 7, 10}));
    ch.line_order = {4};
    kel_bertin_input in{1,
                        10,
                        ch.values.data(),
                        ch.missing.data(),
                        &ch.line_titles,
                        &ch.column_titles,
                        &ch.line_order,
                        &ch.ids,
                        &ch.thresholds};
    EXPECT_FALSE(ch.model.set_data(in));
    EXPECT_FALSE(ch.model.has_data());
}

// ==================================================================== selection

TEST(BertinChartModel, DragAlongALineMakesARunWithItsFrame) {
    chart ch(3, 10, ramp(30));
    ch.press(1, 2);
    ch.drag(1, 3);
    ch.drag(1, 5);  // a fast drag skips column 4
    ch.release();
    EXPECT_EQ(ch.model.kind(), kel_bertin_kind::line_run);
    EXPECT_EQ(ch.selected(), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 2}, {1, 3}, {1, 4}, {1, 5}}));
    ASSERT_TRUE(ch.model.frame());
    EXPECT_DOUBLE_EQ(ch.model.frame()->x, 140);
    EXPECT_DOUBLE_EQ(ch.model.frame()->width, 80);
    EXPECT_DOUBLE_EQ(ch.model.frame()->height, 20);
}

TEST(BertinChartModel, PressInsideARunShrinksUntilRelease) {
    chart ch(3, 10, ramp(30));
    ch.press(0, 1);
    ch.drag(0, 2);
    ch.drag(0, 3);
    ch.release();
    ch.press(0, 2);
    EXPECT_EQ(ch.model.mode(), kel_bertin_mode::shrink);
    EXPECT_FALSE(ch.cell(0, 2).selected);
    ch.release();
    EXPECT_EQ(ch.selected().size(), 3u);
    // A press on another line drops the run.
    ch.press(2, 2);
    ch.release();
    EXPECT_TRUE(ch.selected().empty());
    EXPECT_FALSE(ch.model.frame());
}

TEST(BertinChartModel, ShiftDragMovesColumnsAndIdsFollow) {
    chart ch(3, 10, ramp(30));
    ch.press(1, 2);
    ch.drag(1, 3);
    ch.drag(1, 5);
    ch.release();
    ch.press(0, 0, true);
    EXPECT_EQ(ch.model.mode(), kel_bertin_mode::move);
    ch.drag(1, 8);  // past two columns: the run ends at column 7
    ch.release();
    EXPECT_EQ(ch.ids, (texts{"c0", "c1", "c6", "c7", "c2", "c3", "c4", "c5", "c8", "c9"}));
    EXPECT_EQ(ch.selected(), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 4}, {1, 5}, {1, 6}, {1, 7}}));
    ASSERT_TRUE(ch.model.frame());
    EXPECT_DOUBLE_EQ(ch.model.frame()->x, 180);
    EXPECT_EQ(ch.model.mode(), kel_bertin_mode::extend);
    // Dropped past the right edge, then left of the first column.
    ch.press(0, 0, true);
    ch.model.motion(1000, ch.cy(1));
    ch.release();
    EXPECT_EQ(ch.ids, (texts{"c0", "c1", "c6", "c7", "c8", "c9", "c2", "c3", "c4", "c5"}));
    ch.press(0, 0, true);
    ch.model.motion(5, ch.cy(1));
    ch.release();
    EXPECT_EQ(ch.ids, (texts{"c2", "c3", "c4", "c5", "c0", "c1", "c6", "c7", "c8", "c9"}));
}

TEST(BertinChartModel, ColumnRunDroppedAboveTheFirstLine) {
    chart ch(5, 3, ramp(15));
    ch.press(2, 1);
    ch.drag(3, 1);
    ch.drag(4, 1);
    ch.release();
    EXPECT_EQ(ch.model.kind(), kel_bertin_kind::column_run);
    ch.press(0, 0, true);
    ch.model.motion(ch.cx(1), 50);
    ch.release();
    EXPECT_EQ(ch.line_order, (ints{2, 3, 4, 0, 1}));
    EXPECT_EQ(ch.selected(), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 1}, {1, 1}, {2, 1}}));
    // Down again below the last line.
    ch.press(0, 0, true);
    ch.model.motion(ch.cx(1), 1000);
    ch.release();
    EXPECT_EQ(ch.line_order, (ints{0, 1, 2, 3, 4}));
    ch.model.clear_selection();
    EXPECT_TRUE(ch.selected().empty());
}

TEST(BertinChartModel, SortsARunAndRefusesMissingValues) {
    chart ch(2, 5, {5, 3, 9, 1, 7, 0, 0, 0, 0, 0});
    ch.press(0, 1);
    ch.drag(0, 2);  // the first motion along the line makes it a line run
    ch.drag(0, 3);
    ch.release();
    EXPECT_EQ(ch.model.sort_selection(true), kel_bertin_sort::done);
    EXPECT_EQ(ch.ids, (texts{"c0", "c3", "c1", "c2", "c4"}));
    EXPECT_EQ(ch.model.sort_selection(false), kel_bertin_sort::done);
    EXPECT_EQ(ch.ids, (texts{"c0", "c2", "c1", "c3", "c4"}));
    EXPECT_EQ(ch.selected().size(), 3u);
    EXPECT_EQ(ch.model.first()->display_column, 1u);

    ch.missing[2] = 1;
    ch.fill();
    ch.press(0, 1);
    ch.drag(0, 2);
    ch.drag(0, 3);
    ch.release();
    EXPECT_EQ(ch.model.sort_selection(true), kel_bertin_sort::unavailable);
    EXPECT_EQ(ch.model.column_order(), (ints{0, 1, 2, 3, 4}));
    ch.press(1, 0);  // a single cell is not sorted
    ch.release();
    ch.press(1, 0);
    ch.release();
    EXPECT_EQ(ch.model.sort_selection(true), kel_bertin_sort::nothing);
}

TEST(BertinChartModel, ThresholdDragsAndCount) {
    chart ch(2, 10, ramp(20), {3, 7});
    // The handle of threshold 1 sits above x = 160, y 90..100.
    ch.model.press(160, 95, false);
    ASSERT_EQ(ch.model.grabbed(), &ch.model.threshold_parts()[0]);
    ch.model.motion(ch.cx(8), 150);
    ch.model.release();
    EXPECT_EQ(ch.thresholds, (ints{7, 8}));  // crossed, sorted again
    ch.model.layout();
    ch.model.press(240, 95, false);
    ch.model.motion(20, 150);
    ch.model.release();
    EXPECT_EQ(ch.thresholds, (ints{0, 8}));
    ch.model.layout();
    ch.model.press(260, 95, false);
    ch.model.motion(5000, 150);
    ch.model.release();
    EXPECT_EQ(ch.thresholds, (ints{0, 10}));

    ch.model.set_threshold_count(1);
    EXPECT_EQ(ch.thresholds, (ints{0}));
    ch.thresholds = {10};
    ch.fill();
    ch.model.set_threshold_count(3);
    EXPECT_EQ(ch.thresholds, (ints{10, 10, 10}));
    ch.model.set_threshold_count(0);
    ch.model.set_threshold_count(1000);
    EXPECT_EQ(ch.thresholds.size(), 3u);
    EXPECT_EQ(ch.model.threshold_parts().size(), 3u);
}

TEST(BertinChartModel, Tooltip) {
    chart ch(1, 2, {1.5, 2});
    EXPECT_EQ(ch.model.tooltip_at(ch.cx(0), ch.cy(0), " for "), "L0 for C0 (1.5)");
    EXPECT_EQ(ch.model.tooltip_at(10, 10, " for "), "");
}

}  // namespace bertin_chart_model_test
