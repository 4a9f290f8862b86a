// The pattern bar and the angle dial inside the hatch editor on the
// virtual display, driven by real pointer and key events: cells painted by
// a drag and restored by dragging back, the handle shortening the period
// (never below 4 cells), a drag ended by a lost capture, the dial's clicks
// and typed angles, and what both draw.
#include <gtest/gtest.h>
#include <wx/textctrl.h>

#include "base/graphics/color.h"
#include "geometry/objects/vrect.h"
#include "tests/widgets/gui_support.h"
#include "tests/widgets/hatch/hatch_support.h"
#include "widgets/hatch/hatch_preview.h"

namespace {

using namespace widgets_test;
using namespace hatch_test;

// The cells that differ between two strips, 1-based.
std::vector<int> changed(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    std::vector<int> out;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) out.push_back(static_cast<int>(i + 1));
    return out;
}

std::string preview_list1(kel_hatch_preview* preview) {
    kel_layers_guard hold(*preview);
    const kel_ghatch* h = preview->rectangle()->get_hatch();
    return h ? text(h->desc_list1) : "none";
}

}  // namespace

TEST(hatch_bar, a_drag_over_cells_inverts_them_and_dragging_back_restores_the_rest) {
    shown_panel shown;
    auto line = make_hatch(0, 0, {10, 2}, {10, 2});
    shown.dialog->set_hatch(line.get());
    kel_hatchbar* bar = shown.bar(0);
    ASSERT_EQ(digits(bar->cells()), "000001100000");
    EXPECT_EQ(grid_rows(shown.grid(0)), (std::vector<std::string>{"10 2"}));
    const auto before = bar->cells();

    pointer mouse;
    mouse.move_to(bar, cell_point(bar, 3));
    mouse.press();
    EXPECT_TRUE(bar->HasCapture());
    EXPECT_EQ(changed(before, bar->cells()), (std::vector<int>{3}));
    mouse.move_to(bar, cell_point(bar, 6));
    EXPECT_EQ(changed(before, bar->cells()), (std::vector<int>{3, 4, 5, 6}));
    // Past the last cell counts as the last cell.
    mouse.move_to(bar, cell_point(bar, 40));
    EXPECT_EQ(changed(before, bar->cells()), (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    mouse.move_to(bar, cell_point(bar, 3));
    EXPECT_EQ(changed(before, bar->cells()), (std::vector<int>{3}));
    mouse.release();
    EXPECT_FALSE(bar->HasCapture());

    // 001001100000 read back: the two end gaps joined in front, then shown
    // again with the first gap split.
    EXPECT_EQ(text(bar->description()), "[7 1 2 2]");
    EXPECT_EQ(digits(bar->cells()), "000010011000");
    EXPECT_EQ(grid_rows(shown.grid(0)), (std::vector<std::string>{"7 1", "2 2"}));
    EXPECT_EQ(preview_list1(shown.dialog->preview()), "[7 1 2 2]");
    EXPECT_EQ(shown.dialog->updating, 0);
    // A drag to the left of the start inverts back to it.
    const auto now = bar->cells();
    mouse.move_to(bar, cell_point(bar, 9));
    mouse.press();
    mouse.move_to(bar, cell_point(bar, 7));
    EXPECT_EQ(changed(now, bar->cells()), (std::vector<int>{7, 8, 9}));
    mouse.release();
}

TEST(hatch_bar, the_handle_shortens_the_period_never_below_four_cells) {
    shown_panel shown;
    auto line = make_hatch(0, 0, {10, 2}, {10, 2});
    shown.dialog->set_hatch(line.get());
    kel_hatchbar* bar = shown.bar(0);
    const int left = bar->cells_left();
    ASSERT_EQ(bar->handle_x(), left);

    pointer mouse;
    // Two columns in: the handle's column is 3, so six cells go.
    mouse.drag(bar, handle_point(bar, left), handle_point(bar, left + 8));
    EXPECT_EQ(bar->cells().size(), 6u);
    EXPECT_EQ(text(bar->description()), "[5 1]");
    EXPECT_EQ(digits(bar->cells()), "000100");
    EXPECT_EQ(bar->handle_x(), bar->cells_left());
    EXPECT_EQ(grid_rows(shown.grid(0)), (std::vector<std::string>{"5 1"}));

    // As far right as it goes: 4 cells are left.
    mouse.drag(bar, handle_point(bar, bar->cells_left()), handle_point(bar, 195));
    EXPECT_EQ(digits(bar->cells()), "0010");
    EXPECT_EQ(text(bar->description()), "[3 1]");
    mouse.drag(bar, handle_point(bar, bar->cells_left()), handle_point(bar, 195));
    EXPECT_EQ(bar->cells().size(), 4u);

    // Dragged left of the cells it adds gaps at the end.
    mouse.drag(bar, handle_point(bar, bar->cells_left()), handle_point(bar, bar->cells_left() - 12));
    EXPECT_EQ(digits(bar->cells()), "00001000");
    EXPECT_EQ(text(bar->description()), "[7 1]");

    // A click on the handle without a move changes nothing.
    const std::string description = text(bar->description());
    mouse.click(bar, handle_point(bar, bar->cells_left()));
    EXPECT_EQ(text(bar->description()), description);
}

TEST(hatch_bar, a_lost_capture_ends_the_drag_without_effect) {
    shown_panel shown;
    auto line = make_hatch(0, 0, {10, 2}, {10, 2});
    shown.dialog->set_hatch(line.get());
    kel_hatchbar* bar = shown.bar(0);
    const auto before = bar->cells();
    pointer mouse;
    mouse.move_to(bar, cell_point(bar, 2));
    mouse.press();
    mouse.move_to(bar, cell_point(bar, 5));
    ASSERT_EQ(changed(before, bar->cells()).size(), 4u);
    {
        dialog_answerer answer([](wxDialog* d) { d->EndModal(wxID_OK); });
        wxDialog interrupting(shown.dialog, wxID_ANY, "interrupting");
        interrupting.ShowModal();
    }
    EXPECT_FALSE(bar->HasCapture());
    EXPECT_EQ(bar->cells(), before);
    mouse.move_to(bar, cell_point(bar, 8));
    mouse.release();
    EXPECT_EQ(bar->cells(), before);
    EXPECT_EQ(text(bar->description()), "[10 2]");
}

TEST(hatch_bar, an_inactive_or_disabled_bar_ignores_the_mouse) {
    shown_panel shown(1.0, false);
    // Bars off: hidden and inactive.
    EXPECT_FALSE(shown.bar(0)->is_active());
    EXPECT_FALSE(shown.bar(0)->IsShown());
    shown_panel other;
    auto line = make_hatch(0, 0, {10, 2}, {10, 2});
    other.dialog->set_hatch(line.get());
    other.dialog->set_use_hatch(false);
    kel_hatchbar* bar = other.bar(0);
    EXPECT_FALSE(bar->IsEnabled());
    pointer mouse;
    mouse.click(bar, cell_point(bar, 3));
    EXPECT_EQ(digits(bar->cells()), "000001100000");
}

TEST(hatch_dial, clicks_above_below_and_left_of_the_centre) {
    shown_panel shown;
    kel_hatchangle* dial = shown.dial(0);
    wxTextCtrl* field = shown.lines().angle_field[0];
    ASSERT_EQ(dial->GetClientSize(), wxSize(50, 50));
    struct {
        wxPoint at;
        double angle;
        const char* text;
    } clicks[] = {{{25, 5}, 90, "90"}, {{25, 45}, -90, "-90"}, {{5, 25}, 180, "180"}, {{45, 25}, 0, "0"}};
    pointer mouse;
    for (const auto& c : clicks) {
        mouse.click(dial, c.at);
        EXPECT_DOUBLE_EQ(dial->angle(), c.angle) << c.text;
        EXPECT_EQ(field->GetValue(), c.text);
    }
    // A drag follows the pointer.
    mouse.move_to(dial, {25, 5});
    mouse.press();
    mouse.move_to(dial, {35, 15});
    EXPECT_DOUBLE_EQ(dial->angle(), 45);
    mouse.release();
    EXPECT_FALSE(dial->HasCapture());
    // The preview follows the first dial while the directions are one.
    {
        kel_layers_guard hold(*shown.dialog->preview());
        const kel_ghatch* h = shown.dialog->preview()->rectangle()->get_hatch();
        ASSERT_NE(h, nullptr);
        EXPECT_DOUBLE_EQ(h->angle1, 45);
        EXPECT_DOUBLE_EQ(h->angle2, 45);
    }
}

TEST(hatch_dial, a_lost_capture_ends_the_drag_where_it_stands) {
    shown_panel shown;
    kel_hatchangle* dial = shown.dial(0);
    pointer mouse;
    mouse.move_to(dial, {25, 5});
    mouse.press();
    ASSERT_TRUE(dial->HasCapture());
    EXPECT_DOUBLE_EQ(dial->angle(), 90);
    {
        dialog_answerer answer([](wxDialog* d) { d->EndModal(wxID_OK); });
        wxDialog interrupting(shown.dialog, wxID_ANY, "interrupting");
        interrupting.ShowModal();
    }
    EXPECT_FALSE(dial->HasCapture());
    // Moves and the release after it turn nothing.
    mouse.move_to(dial, {5, 25});
    mouse.release();
    EXPECT_DOUBLE_EQ(dial->angle(), 90);
    EXPECT_EQ(shown.lines().angle_field[0]->GetValue(), "90");
}

TEST(hatch_dial, typed_angles) {
    shown_panel shown;
    struct {
        const char* typed;
        const char* shown;
        double angle;
    } rows[] = {{"200", "20", 20}, {"190", "10", 10}, {"-180", "-180", -180}, {"180", "180", 180}, {"-3", "-3", -3},
                {"-", "-", -3},    {"x", "0", 0},     {"45", "45", 45},       {"-200", "-20", -20}};
    pointer mouse;
    for (int n = 0; n < 2; ++n) {
        wxTextCtrl* field = n == 0 ? shown.lines().angle_field[0] : shown.points().angle_field;
        kel_hatchangle* dial = n == 0 ? shown.dial(0) : shown.points().dial;
        if (n == 1) shown.dialog->notebook()->SetSelection(kel_hatch_panel::points_page);
        settle(100);
        for (const auto& r : rows) {
            SCOPED_TRACE(std::string(r.typed) + (n ? " on the Points page" : ""));
            if (std::string(r.typed) == "-") dial->set_angle(-3);
            field->SetFocus();
            field->SelectAll();
            settle(40);
            mouse.text(r.typed);
            EXPECT_EQ(field->GetValue(), r.shown);
            EXPECT_DOUBLE_EQ(dial->angle(), r.angle);
        }
        // The whole text deleted becomes 0.
        field->SelectAll();
        mouse.key(WXK_DELETE);
        EXPECT_EQ(field->GetValue(), "0");
        EXPECT_DOUBLE_EQ(dial->angle(), 0);
    }
}

TEST(hatch_drawing, bar_and_dial_in_the_preview_colour) {
    shown_panel shown;
    kel_gfill_color red;
    red.set_color(kel_color_pool_get_rgb(200, 0, 0));
    shown.dialog->set_preview_colour(&red);
    auto line = make_hatch(0, 0, {10, 2}, {10, 2});
    shown.dialog->set_hatch(line.get());
    kel_hatchbar* bar = shown.bar(0);
    kel_hatchangle* dial = shown.dial(0);
    dial->set_angle(0);
    {
        screenshot shot("hatch_bar_and_dial");
        ASSERT_TRUE(shot.ok());
        const int y = (bar->cells_top() + bar->cells_bottom()) / 2;
        // Cells 6 and 7 are lines, the others gaps (white inside).
        EXPECT_EQ(rgb(shot.at(bar, {cell_point(bar, 6).x, y})), "200,0,0");
        EXPECT_EQ(rgb(shot.at(bar, {cell_point(bar, 7).x, y})), "200,0,0");
        EXPECT_EQ(rgb(shot.at(bar, {cell_point(bar, 2).x, y})), "255,255,255");
        // The frame is black, the handle's line too.
        EXPECT_EQ(rgb(shot.at(bar, {bar->cells_left() - 1, y})), "0,0,0");
        EXPECT_EQ(rgb(shot.at(bar, {bar->cells_right() + 1, y})), "0,0,0");
        EXPECT_EQ(rgb(shot.at(bar, {bar->handle_x(), bar->cells_top() - 3})), "0,0,0");
        // The dial's diameter is horizontal, in the colour; above it white.
        EXPECT_EQ(rgb(shot.at(dial, {15, 25})), "200,0,0");
        EXPECT_EQ(rgb(shot.at(dial, {35, 25})), "200,0,0");
        EXPECT_EQ(rgb(shot.at(dial, {25, 18})), "255,255,255");
    }
    // Disabled: the bar draws a light grey frame only, the dial its circle
    // without fill or line.
    shown.dialog->set_use_hatch(false);
    {
        screenshot shot("hatch_bar_and_dial_disabled");
        const int y = (bar->cells_top() + bar->cells_bottom()) / 2;
        // The system's light grey (kel_color_light_grey).
        EXPECT_EQ(rgb(shot.at(bar, {bar->cells_left() - 1, y})), "191,191,191");
        EXPECT_NE(rgb(shot.at(bar, {cell_point(bar, 6).x, y})), "200,0,0");
        EXPECT_NE(rgb(shot.at(dial, {15, 25})), "200,0,0");
    }
}
