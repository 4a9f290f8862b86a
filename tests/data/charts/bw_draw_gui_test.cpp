// The box-and-whiskers view on the virtual display: the worked example of
// two records (scale, extent, axis, ticks and their labels), the exponent
// form of large tick values, the order of the rows, the 17-point outline
// of a record, exception marks named as far as the names go, the hover
// tooltip naming a mark, records without a range and the empty list.
#include "data/charts/bw_draw.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/graphics/color.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "geometry/objects/vtext.h"
#include "tests/data/charts/bw_records.h"
#include "tests/widgets/gui_support.h"

namespace bw_draw_gui_test {

namespace {

using bw_test::numbers;
using bw_test::record;
using bw_test::record_list;
using widgets_test::name_of;
using widgets_test::settle;
using widgets_test::text_of;

// The frame is declared before the view because members are initialised in that order and the view
// needs its parent. Both are raw pointers: wxWidgets deletes a child window with its parent, so
// destroying the frame disposes of the view as well and a test must delete neither.
struct view_fixture : ::testing::Test {
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "box plots", wxPoint(40, 40));
    kel_bw_draw* view = new kel_bw_draw(frame, wxID_ANY);

    view_fixture() {
        frame->SetClientSize(420, 300);
        // The size has to stand before a chart is shown, since the device area follows from the
        // view's width: 420 less 20 gives 400.
        view->SetSize(0, 0, 420, 300);
        frame->Show();
        settle(200);
    }
    ~view_fixture() override {
        // wxWidgets puts off deleting a top-level window until pending events are handled, hence
        // the settle after it, before the next test opens its own frame.
        frame->Destroy();
        settle(30);
    }

    // The objects of the view's layers in order.
    std::vector<kel_vect_object*> objects() const {
        // The pointers are borrowed from the view's layers, so they should not be followed once
        // another chart has replaced this one.
        std::vector<kel_vect_object*> out;
        // Layer order first, then list order within a layer: the tests index the result by
        // position. A node without a layer, or a layer without an object list, is passed over.
        for (kel_list_node* n = view->get_layers().first_node(); n; n = view->get_layers().next_node(n))
            if (const kel_vlayer* layer = kel_view_model::layer_of(n); layer && layer->objects)
                for (kel_vect_object* o : *layer->objects) out.push_back(o);
        return out;
    }
    // Keeps the order of objects(), so index 0 is the axis and the outlines follow from row 0
    // upwards. The is_poly check is what makes the static_cast valid.
    std::vector<kel_vpoly*> lines() const {
        std::vector<kel_vpoly*> out;
        for (kel_vect_object* o : objects())
            if (o->is_poly()) out.push_back(static_cast<kel_vpoly*>(o));
        return out;
    }
    // The three tick labels come first, so the name of row k is at index 3 + k.
    std::vector<kel_vtext*> texts() const {
        std::vector<kel_vtext*> out;
        for (kel_vect_object* o : objects())
            if (o->is_text()) out.push_back(static_cast<kel_vtext*>(o));
        return out;
    }
    static std::vector<kel_vector> points_of(const kel_vpoly* line) {
        std::vector<kel_vector> out;
        for (std::uint32_t i = 0; i < line->count(); ++i) out.push_back(line->get_point(i));
        return out;
    }
};

// A size mismatch ends this helper before it can index past the shorter list, but the calling test
// goes on. Only x and y are compared, and failures count points from 1.
void expect_points(const std::vector<kel_vector>& got, const std::vector<kel_vector>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, expected[i].x, 1e-9) << "point " << i + 1;
        EXPECT_NEAR(got[i].y, expected[i].y, 1e-9) << "point " << i + 1;
    }
}

}  // namespace

// With values from a = 0 to b = 20, the margin m is a twentieth of the range, 1. The world runs
// from a - m to b + 6m, so W = 26 + 1 = 27, and a row is R = W / 10 = 2.7 high.
TEST_F(view_fixture, the_worked_example_of_two_records) {
    record_list r;
    r.add(record({0, 1, 2, 5, 8, 9, 10}, "first"));
    r.add(record({5, 6, 8, 12, 15, 19, 20}, "second"));
    view->show_boxplots(r.list);

    // a = 0, b = 20, m = 1, W = 27, R = 2.7.
    const double R = 2.7;
    EXPECT_NEAR(view->map_extent.min.x, -1, 1e-12);
    EXPECT_NEAR(view->map_extent.max.x, 26, 1e-12);
    EXPECT_NEAR(view->map_extent.min.y, 0, 1e-12);
    // One row for the axis and one for each of the two records: 3 * 2.7 = 8.1.
    EXPECT_NEAR(view->map_extent.max.y, 8.1, 1e-12);
    // The device area: the outer width less 20, and three rows of a tenth
    // of it; the extent fills it.
    const double w = view->GetSize().x - 20;
    EXPECT_DOUBLE_EQ(view->device_area.width(), w);
    EXPECT_DOUBLE_EQ(view->device_area.height(), 3 * w / 10);
    // Both directions share one scale: 27 units fill w, so 8.1 units take 0.3 w, which is the
    // height checked above.
    EXPECT_NEAR(view->world_to_device_length(27), w, 1e-9);
    EXPECT_EQ(view->tooltip_mode, 9);

    // One locked, unselectable, visible layer.
    ASSERT_EQ(view->get_layers().count(), 1u);
    const kel_gstate* state = kel_view_model::layer_of(view->get_layers().first_node())->get_state();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->locked, 1);
    EXPECT_EQ(state->selectable, 0);
    EXPECT_EQ(state->html, 0);
    EXPECT_EQ(state->visible, 1);

    // The axis with its three ticks, then three labels.
    const std::vector<kel_vpoly*> polylines = lines();
    ASSERT_EQ(polylines.size(), 3u);
    // The axis lies at 1.8 and its ticks reach down 0.225, to 1.575.
    const double ay = 2 * R / 3, tick = R / 12;
    // A single polyline draws axis and ticks: at each tick it goes down and comes back before
    // moving on, which makes three points per tick and nine in all.
    expect_points(points_of(polylines[0]), {{0, ay, 0},
                                            {0, ay - tick, 0},
                                            {0, ay, 0},
                                            {10, ay, 0},
                                            {10, ay - tick, 0},
                                            {10, ay, 0},
                                            {20, ay, 0},
                                            {20, ay - tick, 0},
                                            {20, ay, 0}});
    const std::vector<kel_vtext*> words = texts();
    // Three tick labels and two record names.
    ASSERT_EQ(words.size(), 5u);
    // Short values are padded on the left to nine characters, so the spaces are part of the
    // expected text.
    const char* labels[] = {"    0.000", "   10.000", "   20.000"};
    const double xs[] = {0, 10, 20};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(labels[i]);
        EXPECT_EQ(text_of(words[i]->get_text()), labels[i]);
        EXPECT_EQ(words[i]->get_anchor(), kel_anchor_centre);
        EXPECT_NEAR(words[i]->get_position().x, xs[i], 1e-12);
        // R / 3 - R / 12 is 0.675, below the lower ends of the ticks at 1.575.
        EXPECT_NEAR(words[i]->get_position().y, R / 3 - R / 12, 1e-12);
        EXPECT_NEAR(words[i]->get_size(), R / 3, 1e-12);
    }
    // Every line black, of thickness 0.
    for (const kel_vpoly* line : polylines) {
        ASSERT_NE(line->get_stroke_color(), nullptr);
        EXPECT_EQ(line->get_stroke_color()->color, kel_color_black);
        ASSERT_NE(line->get_thickness(), nullptr);
        EXPECT_EQ(line->get_thickness()->width, 0.0);
    }
}

TEST_F(view_fixture, each_record_is_one_outline_of_17_points_the_first_farthest_from_the_axis) {
    record_list r;
    // The maximum of 40 in the last record lies far beyond its upper whisker at 14, and the
    // minimum of 0 in the first lies below its whisker at 1. The scale must therefore come from
    // the minimum and maximum, not from the whiskers.
    const numbers n[] = {{0, 1, 2, 3, 4, 5, 6}, {10, 11, 13, 14, 15, 17, 18}, {2, 4, 6, 9, 12, 14, 40}};
    r.add(record(n[0], "A"));
    r.add(record(n[1]));  // no name: an empty label
    r.add(record(n[2], "C"));
    view->show_boxplots(r.list);
    // a = 0, b = 40, m = 2, W = 54, R = 5.4.
    const double a = 0, b = 40, m = 2, R = 5.4;
    EXPECT_NEAR(view->map_extent.max.y, 4 * R, 1e-12);
    const std::vector<kel_vpoly*> polylines = lines();
    const std::vector<kel_vtext*> words = texts();
    ASSERT_EQ(polylines.size(), 4u);
    ASSERT_EQ(words.size(), 6u);
    // Drawn from the last record (row 0, next to the axis) to the first
    // (row 2).
    const int record_of_row[] = {2, 1, 0};
    const char* label_of_row[] = {"C", "", "A"};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE("row " + std::to_string(k));
        const numbers& v = n[record_of_row[k]];
        // The axis takes the lowest R, so row k is centred at 1.5 R + k R: 8.1, 13.5 and 18.9.
        // Whisker caps and box reach h = 0.9 to either side.
        const double y = 1.5 * R + k * R, h = R / 6;
        // One unbroken path: the lower cap, the stem to the box, the box's left side, the top as
        // far as the median, the median line, back along the bottom and across to the right side.
        // It then returns along the top to the median, closing the box, and retraces that stretch
        // to reach the upper stem and cap.
        expect_points(points_of(polylines[1 + k]), {{v.lower_whisker, y - h, 0},
                                                    {v.lower_whisker, y + h, 0},
                                                    {v.lower_whisker, y, 0},
                                                    {v.lower_quartile, y, 0},
                                                    {v.lower_quartile, y - h, 0},
                                                    {v.lower_quartile, y + h, 0},
                                                    {v.median, y + h, 0},
                                                    {v.median, y - h, 0},
                                                    {v.lower_quartile, y - h, 0},
                                                    {v.upper_quartile, y - h, 0},
                                                    {v.upper_quartile, y + h, 0},
                                                    {v.median, y + h, 0},
                                                    {v.upper_quartile, y + h, 0},
                                                    {v.upper_quartile, y, 0},
                                                    {v.upper_whisker, y, 0},
                                                    {v.upper_whisker, y + h, 0},
                                                    {v.upper_whisker, y - h, 0}});
        // The unnamed record still yields a text object, an empty one; without it the later names
        // would move down an index.
        const kel_vtext* label = words[3 + k];
        EXPECT_EQ(text_of(label->get_text()), label_of_row[k]);
        EXPECT_EQ(label->get_anchor(), kel_anchor_baseline_left);
        // Names start at 40 + 2 * 2 = 44, right of the largest value and inside the right margin,
        // which ends at 52.
        EXPECT_NEAR(label->get_position().x, b + 2 * m, 1e-12);
        EXPECT_NEAR(label->get_position().y, y - R / 6, 1e-12);
        EXPECT_NEAR(label->get_size(), R / 3, 1e-12);
    }
    EXPECT_NEAR(view->map_extent.min.x, a - m, 1e-12);
}

TEST_F(view_fixture, large_tick_values_take_the_exponent_form) {
    record_list r;
    // The range 0 to 500000 puts the middle tick at 250000, large enough for the exponent form,
    // while the tick at 0 stays in fixed form.
    r.add(record({0, 0, 100000, 250000, 400000, 500000, 500000}));
    view->show_boxplots(r.list);
    const std::vector<kel_vtext*> words = texts();
    ASSERT_GE(words.size(), 3u);
    std::vector<std::string> got;
    for (int i = 0; i < 3; ++i) got.push_back(text_of(words[i]->get_text()));
    kel_string expected;
    // The label must agree with the string class's own formatting; the literal check further down
    // pins the text itself.
    ASSERT_TRUE(expected.set_double_fixed(250000, 5, 3));
    EXPECT_EQ(got[0], "    0.000");
    EXPECT_EQ(got[1], text_of(&expected));
    EXPECT_EQ(got[1], "2.500e+05");
    EXPECT_NE(got[2].find('e'), std::string::npos) << got[2];
}

// Four exceptions with only two names cover both cases: a mark takes the name at its own position,
// and marks past the last name have none.
TEST_F(view_fixture, exception_marks_are_named_as_far_as_the_names_go_and_hovering_shows_the_name) {
    record_list r;
    r.add(record({0, 10, 20, 30, 40, 50, 100}, "with marks", {0, 3, 80, 100}, {"low", "lower"}));
    r.add(record({20, 25, 30, 35, 40, 45, 50}, "plain"));
    view->show_boxplots(r.list);
    const std::vector<kel_vpoly*> polylines = lines();
    // The axis, the plain record (row 0), the marked record (row 1) and its
    // four marks.
    ASSERT_EQ(polylines.size(), 7u);
    // Here m = 100 / 20 = 5, so W = 130 + 5 = 135 and R = 13.5. The marked record was added first
    // and so sits in row 1, centred at 2.5 R = 33.75.
    const double R = (100 + 6 * 5 - (0 - 5)) / 10.0;
    const double y = 1.5 * R + R;
    const double xs[] = {0, 3, 80, 100};
    const char* names[] = {"low", "lower", "(none)", "(none)"};
    for (int j = 0; j < 4; ++j) {
        SCOPED_TRACE(j);
        // A mark is a vertical stroke of two points, reaching R / 12 = 1.125 to either side of the
        // row's centre.
        expect_points(points_of(polylines[3 + j]), {{xs[j], y - R / 12, 0}, {xs[j], y + R / 12, 0}});
        EXPECT_EQ(name_of(polylines[3 + j]), names[j]);
    }
    EXPECT_EQ(name_of(polylines[1]), "(none)");

    // The pointer over the mark at 3 shows its name (tooltip mode 9).
    kel_vector at;
    view->world_to_device_point(kel_vector(3, y, 0), at);
    wxUIActionSimulator sim;
    // The pointer first stops 3 pixels off, so that the second move is a real movement onto the
    // mark and brings a motion event.
    sim.MouseMove(view->ClientToScreen(wxPoint(static_cast<int>(at.x), static_cast<int>(at.y) + 3)));
    settle(60);
    sim.MouseMove(view->ClientToScreen(wxPoint(static_cast<int>(at.x), static_cast<int>(at.y))));
    settle(100);
    // Both the view's own text and the tooltip handed to wxWidgets must carry the name.
    EXPECT_EQ(text_of(&view->tooltip_text), "lower");
    EXPECT_EQ(std::string(view->GetToolTipText().utf8_str()), "lower");
}

// Two cases that look alike are told apart: records whose values are all equal give no scale and
// leave the old chart in place, while a list with no records clears it.
TEST_F(view_fixture, records_without_a_range_keep_the_view_and_an_empty_list_empties_it) {
    record_list first;
    first.add(record({0, 1, 2, 3, 4, 5, 6}, "kept"));
    view->show_boxplots(first.list);
    const std::vector<kel_vect_object*> before = objects();
    const kel_bounds extent = view->map_extent;
    ASSERT_FALSE(before.empty());

    struct {
        const char* what;
        std::vector<numbers> records;
    } cases[] = {
        {"one record, minimum = maximum", {{7, 7, 7, 7, 7, 7, 7}}},
        {"two records of one same value", {{3, 3, 3, 3, 3, 3, 3}, {3, 3, 3, 3, 3, 3, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        record_list flat;
        for (const numbers& n : c.records) flat.add(record(n));
        view->show_boxplots(flat.list);
        // This compares pointers, so it asks for the very same objects, not for an equal chart
        // built again.
        EXPECT_EQ(objects(), before);
        EXPECT_EQ(view->map_extent.max.x, extent.max.x);
    }
    record_list none;
    view->show_boxplots(none.list);
    EXPECT_EQ(view->get_layers().count(), 0u);
    settle(100);
    // And back.
    view->show_boxplots(first.list);
    // Only the number is compared, because the chart has been built anew and the old pointers no
    // longer count.
    EXPECT_EQ(objects().size(), before.size());
}

}  // namespace bw_draw_gui_test
