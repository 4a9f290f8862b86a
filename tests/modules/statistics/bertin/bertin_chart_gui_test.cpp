// The Bertin chart window: its image drawing against golden pictures (all
// values equal, a flat line, -5 and 5 from zero, 10..20 on a common scale),
// the screen against the image drawing, and gestures with the real pointer:
// a four-cell run shift-dragged past two columns, a sort over a missing
// value (its message box), crossed thresholds, a column run dropped above
// the first line; a scrolled chart.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/widgets/gui_support.h"

#include "base/text/messages.h"
#include "modules/statistics/bertin/bertin_chart.h"
#include "tests/engine/gui/chart_shots.h"
#include "tests/support/fixtures.h"

namespace bertin_chart_gui_test {

using widgets_test::settle;
using ints = std::vector<std::int32_t>;
using texts = std::vector<std::string>;

struct matrix {
    std::uint32_t lines, columns;
    std::vector<double> values;
    std::vector<std::uint8_t> missing;
    texts line_titles, column_titles, ids;
    ints line_order, thresholds;

    matrix(std::uint32_t n, std::uint32_t m, std::vector<double> v, ints t)
        : lines(n), columns(m), values(std::move(v)), missing(values.size(), 0), thresholds(std::move(t)) {
        for (std::uint32_t j = 0; j < n; ++j) {
            line_titles.push_back("Line " + std::to_string(j + 1));
            line_order.push_back(static_cast<std::int32_t>(j));
        }
        for (std::uint32_t k = 0; k < m; ++k) {
            column_titles.push_back("C" + std::to_string(k + 1));
            ids.push_back("c" + std::to_string(k + 1));
        }
    }
    kel_bertin_input input(bool same, bool zero) {
        return {lines,       columns, values.data(), missing.data(), &line_titles, &column_titles,
                &line_order, &ids,    &thresholds,   same,           zero,         true};
    }
};

struct golden_case {
    const char* name;
    std::uint32_t lines, columns;
    std::vector<double> values;
    bool same, zero;
};

TEST(BertinChartGui, ImagesMatchTheirGoldenPictures) {
    const golden_case cases[] = {
        {"bertin_all_equal", 2, 4, {3, 3, 3, 3, 3, 3, 3, 3}, false, false},
        {"bertin_flat_line", 2, 4, {5, 5, 5, 5, 1, 4, 2, 8}, false, false},
        {"bertin_minus_five_five", 2, 4, {-5, 5, -5, 5, 1, 2, 3, 4}, false, true},
        {"bertin_ten_twenty", 2, 4, {10, 20, 15, 12, 20, 11, 14, 18}, true, true},
    };
    // The matrices outlive the window, which may paint until it is gone.
    std::vector<std::unique_ptr<matrix>> kept;
    widgets_test::shown_frame shown(wxSize(420, 320));
    auto* chart = new kel_bertin(shown.frame, wxID_ANY, wxDefaultPosition, wxSize(420, 320));
    shown.show();
    for (const golden_case& c : cases) {
        SCOPED_TRACE(c.name);
        kept.push_back(std::make_unique<matrix>(c.lines, c.columns, c.values, ints{2}));
        ASSERT_TRUE(chart->set_data(kept.back()->input(c.same, c.zero)));
        chart->set_virtual_size(400, 300);
        const wxImage image = chart->draw_image().ConvertToImage();
        ASSERT_EQ(image.GetWidth(), 400);
        const std::string golden =
            ostrel_test::fixture_path("modules/statistics/bertin/" + std::string(c.name) + ".png");
        if (std::getenv("OSTREL_WRITE_GOLDEN")) {
            ASSERT_TRUE(image.SaveFile(golden, wxBITMAP_TYPE_PNG));
        }
        if (const char* keep = std::getenv("OSTREL_SHOTS"))
            (void)image.SaveFile(std::string(keep) + "/" + c.name + ".png", wxBITMAP_TYPE_PNG);
        wxImage expected;
        ASSERT_TRUE(expected.LoadFile(golden, wxBITMAP_TYPE_PNG));
        chart_shots::expect_alike(image, expected, 0.01);
        chart->clear_data();
    }
}

struct chart_window {
    matrix m{3, 10, {}, {10}};
    widgets_test::shown_frame shown{wxSize(520, 300)};
    kel_bertin* chart;
    chart_window() : chart(new kel_bertin(shown.frame, wxID_ANY, wxDefaultPosition, wxSize(520, 300))) {
        for (int k = 0; k < 30; ++k) m.values.push_back((k * 7) % 11);
        m.missing.assign(30, 0);
        m.missing[13] = 1;  // line 2, column 4
        shown.show();
        EXPECT_TRUE(chart->set_data(m.input(false, false)));
        // Cells of 20 x 20: the chart is 400 + 100 + 100 wide... set so.
        chart->set_virtual_size(400, 160);
        chart->Refresh();
        settle(100);
    }
    // The middle of cell (display line o, column i).
    static wxPoint cell(int o, int i) { return {110 + 20 * i, 110 + 20 * o}; }
};

TEST(BertinChartGui, ShiftDragMovesARunPastTwoColumns) {
    chart_window w;
    widgets_test::pointer p;
    p.move_to(w.chart, w.cell(0, 2));
    p.press();
    p.move_to(w.chart, w.cell(0, 3));
    p.move_to(w.chart, w.cell(0, 4));
    p.move_to(w.chart, w.cell(0, 5));
    p.release();
    EXPECT_EQ(w.chart->model().selected_run().size(), 4u);
    p.move_to(w.chart, w.cell(0, 3));
    p.sim.KeyDown(WXK_SHIFT);
    p.press();
    p.sim.KeyUp(WXK_SHIFT);
    EXPECT_EQ(w.chart->model().mode(), kel_bertin_mode::move);
    p.move_to(w.chart, w.cell(0, 7));
    p.move_to(w.chart, w.cell(0, 8));
    p.release();
    settle(100);
    EXPECT_EQ(w.m.ids, (texts{"c1", "c2", "c7", "c8", "c3", "c4", "c5", "c6", "c9", "c10"}));
    const widgets_test::screenshot shot("bertin_moved");
    ASSERT_TRUE(shot.ok());
    // The drawn area is the top-left 400 x 160 of the client area.
    const wxRect drawn(0, 0, 400, 160);
    chart_shots::expect_alike(chart_shots::client_shot(shot, w.chart).GetSubImage(drawn),
                              w.chart->draw_image().ConvertToImage());

    // A column run over lines 1 and 2 shift-dragged above line 0: they
    // become lines 0 and 1, in their order, and stay selected.
    w.chart->clear_selection();
    p.move_to(w.chart, w.cell(1, 0));
    p.press();
    // The first motion into the next line makes the run a column run,
    // the next one takes the cell.
    p.move_to(w.chart, w.cell(2, 0));
    p.move_to(w.chart, w.cell(2, 0) + wxPoint(3, 3));
    p.release();
    ASSERT_EQ(w.chart->model().selected_run().size(), 2u);
    p.sim.KeyDown(WXK_SHIFT);
    p.press();
    p.sim.KeyUp(WXK_SHIFT);
    p.move_to(w.chart, w.cell(1, 0));
    p.move_to(w.chart, {110, 95});
    p.release();
    settle(100);
    EXPECT_EQ(w.m.line_order, (ints{1, 2, 0}));
    EXPECT_EQ(w.chart->model().selected_run().size(), 2u);
}

// Scrolled right, the window paints the part of the chart under the
// scroll: what lies outside the painted area is left out, nothing inside.
TEST(BertinChartGui, ScrolledChartShowsItsImageUnderTheScroll) {
    chart_window w;
    // Cells of 100 x 20: the chart is three times wider than the window.
    w.chart->set_virtual_size(1200, 160);
    w.chart->Scroll(40, 0);  // 400 pixels
    w.chart->Refresh();
    settle(200);
    const widgets_test::screenshot shot("bertin_scrolled");
    ASSERT_TRUE(shot.ok());
    const wxImage client = chart_shots::client_shot(shot, w.chart);
    const int width = std::min(client.GetWidth(), 1200 - 400);
    ASSERT_GT(width, 300);
    chart_shots::expect_alike(client.GetSubImage(wxRect(0, 0, width, 160)),
                              w.chart->draw_image().ConvertToImage().GetSubImage(wxRect(400, 0, width, 160)));
}

TEST(BertinChartGui, SortOverAMissingValueShowsItsBoxAndThresholdsCross) {
    chart_window w;
    widgets_test::pointer p;
    p.move_to(w.chart, w.cell(1, 2));
    p.press();
    p.move_to(w.chart, w.cell(1, 3));
    p.move_to(w.chart, w.cell(1, 5));
    p.release();
    widgets_test::message_answerer answer(wxID_OK);
    w.chart->sort_selection(true);
    ASSERT_EQ(answer.messages.size(), 1u);
    EXPECT_EQ(answer.messages[0], kel_message_utf8("err_bert_sort_unavail"));
    EXPECT_EQ(answer.captions[0], "Message");
    EXPECT_EQ(w.m.ids[2], "c3");

    w.chart->set_threshold_count(2);
    EXPECT_EQ(w.m.thresholds, (ints{10, 10}));
    w.chart->model().layout();
    // The first handle from the right edge to column 3, then the second.
    p.drag(w.chart, {300, 95}, w.cell(1, 3));
    EXPECT_EQ(w.m.thresholds, (ints{3, 10}));
    w.chart->model().layout();
    p.drag(w.chart, {300, 95}, {20, 150});
    EXPECT_EQ(w.m.thresholds, (ints{0, 3}));
}

}  // namespace bertin_chart_gui_test
