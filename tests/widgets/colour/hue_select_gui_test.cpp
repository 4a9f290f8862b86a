// The hue chooser on the virtual display, driven by real pointer and key
// events: the bar followed by the pointer (clamped at both ends), the
// arrow keys, grey ticked and unticked, typed hues, set_hue's limits, and
// the bar's pixel columns in a screenshot against the colours of
// kel_color::set_hsl.
#include "widgets/colour/hue_select.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include <cmath>

#include "base/graphics/color.h"
#include "tests/widgets/gui_support.h"

namespace {

using namespace widgets_test;

// Each test gets its own frame, panel and chooser, so no hue or lightness carries over from one
// test to the next. The frame has to be declared before the panel, whose initialiser already uses
// it as parent; the raw pointers are not deleted here because wxWidgets parents destroy their
// child windows.
struct hue_fixture : ::testing::Test {
    shown_frame shown;
    wxPanel* panel = new wxPanel(shown.frame);
    kel_hue_select* chooser = nullptr;
    pointer mouse;

    void SetUp() override {
        panel->SetSize(shown.frame->GetClientSize());
        chooser = new kel_hue_select(panel, wxID_ANY, wxPoint(20, 20));
        shown.show();
    }
    // Client sizes, since the pointer positions and screenshot pixels below are counted from the
    // top left of the client area.
    int bar_width() const { return chooser->bar()->GetClientSize().x; }
    int bar_height() const { return chooser->bar()->GetClientSize().y; }
    wxColour swatch() const { return chooser->swatch()->GetBackgroundColour(); }
};

// The defaults have to match the lightness and saturation the chooser starts with: the tests that
// never set either compare the bar and the swatch with these colours.
std::string hsl_rgb(std::uint16_t hue, std::uint8_t lightness = 128, std::uint8_t saturation = 255) {
    kel_color c;
    c.set_hsl(hue, lightness, saturation);
    return rgb(wxColour(c.red, c.green, c.blue));
}

}  // namespace

TEST_F(hue_fixture, the_bar_follows_the_pointer_clamped_to_its_ends) {
    const int w = bar_width(), mid = bar_height() / 2;
    // The cases mix fixed offsets such as 10, 30 and w - 20 with fractions of the width, so a
    // narrow bar would make them overlap.
    ASSERT_GE(w, 200);
    // The hue depends on the release position alone: x / w * 360, truncated, with x held to the
    // bar. For w = 200 a release at w / 4 = 50 gives 90, one at w + 40 gives 360 and one at -40
    // gives 0.
    struct {
        const char* what;
        int press_x, via_x, release_x;
        std::uint16_t hue;
    } cases[] = {
        {"a click", w / 2, w / 2, w / 2, static_cast<std::uint16_t>(std::trunc(double(w / 2) / w * 360))},
        {"a drag past the right end", w - 20, w - 10, w + 40, 360},
        {"a drag to the left of the bar", 30, 20, -40, 0},
        {"out and back inside", 10, w + 40, w / 4, static_cast<std::uint16_t>(std::trunc(double(w / 4) / w * 360))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mouse.move_to(chooser->bar(), {c.press_x, mid});
        mouse.press();
        mouse.move_to(chooser->bar(), {c.via_x, mid});
        mouse.move_to(chooser->bar(), {c.release_x, mid});
        mouse.release();
        EXPECT_FALSE(chooser->bar()->HasCapture());
        EXPECT_EQ(chooser->hue(), c.hue);
        EXPECT_EQ(chooser->field()->GetValue(), wxString::Format("%d", c.hue));
        EXPECT_EQ(rgb(swatch()), hsl_rgb(c.hue));
        EXPECT_FALSE(chooser->grey_box()->GetValue());
        // Presses close together in time and place can arrive as a double click, which wxWidgets
        // reports as a different event from a plain press; the pause keeps the cases apart.
        settle(450);
    }
    // On grey the pointer changes nothing.
    chooser->set_hue(kel_hue_control::no_hue);
    mouse.drag(chooser->bar(), {20, mid}, {60, mid});
    EXPECT_EQ(chooser->hue(), kel_hue_control::no_hue);
    EXPECT_EQ(chooser->field()->GetValue(), "");
}

TEST_F(hue_fixture, arrow_keys_step_the_hue_within_0_and_360) {
    mouse.click(chooser->bar(), {10, 5});
    // Without a window manager the frame never holds the keyboard focus,
    // so the bar gets it as the click would give it.
    chooser->bar()->SetFocus();
    settle(50);
    // The hue stops at 0 and 360 instead of wrapping, and a right arrow at 360 must not step on to
    // 361, which stands for grey. From 361 neither arrow leads back to a hue.
    struct {
        std::uint16_t from;
        int key;
        std::uint16_t to;
    } cases[] = {
        {10, WXK_LEFT, 9},     {10, WXK_RIGHT, 11}, {0, WXK_LEFT, 0},     {360, WXK_RIGHT, 360},
        {359, WXK_RIGHT, 360}, {1, WXK_LEFT, 0},    {361, WXK_LEFT, 361}, {361, WXK_RIGHT, 361},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + (c.key == WXK_LEFT ? " left" : " right"));
        // Setting the start value here makes each case independent of the previous one and of the
        // click that opened the test.
        chooser->set_hue(c.from);
        mouse.key(c.key);
        EXPECT_EQ(chooser->hue(), c.to);
        EXPECT_EQ(chooser->field()->GetValue(), c.to == 361 ? wxString() : wxString::Format("%d", c.to));
    }
}

TEST_F(hue_fixture, grey_ticked_then_unticked_brings_the_hue_back) {
    chooser->set_hue(120);
    wxCheckBox* grey = chooser->grey_box();
    const wxPoint box(grey->GetClientSize().x / 2, grey->GetClientSize().y / 2);
    // The second round shows that bringing the hue back does not use up the kept one.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        mouse.click(grey, box);
        EXPECT_TRUE(grey->GetValue());
        EXPECT_EQ(chooser->hue(), kel_hue_control::no_hue);
        EXPECT_EQ(chooser->kept_hue(), 120);
        EXPECT_EQ(chooser->field()->GetValue(), "");
        EXPECT_EQ(rgb(swatch()), rgb(*wxLIGHT_GREY));
        // Typing while grey empties the field again.
        chooser->field()->SetValue("45");
        EXPECT_EQ(chooser->field()->GetValue(), "");
        EXPECT_EQ(chooser->hue(), kel_hue_control::no_hue);
        mouse.click(grey, box);
        EXPECT_FALSE(grey->GetValue());
        // 120 and not 45: what was typed while grey must not replace the kept hue.
        EXPECT_EQ(chooser->hue(), 120);
        EXPECT_EQ(chooser->field()->GetValue(), "120");
    }
    EXPECT_EQ(chooser->reentrancy(), 0);
}

TEST_F(hue_fixture, typed_hues_and_set_hue_are_kept_within_the_range) {
    struct {
        const char* typed;
        std::uint16_t hue;
        const char* field;
    } typed[] = {{"200", 200, "200"}, {"999", 360, "360"}, {"abc", 0, "0"}, {"-", 0, "0"}, {"361", 360, "360"}};
    wxTextCtrl* field = chooser->field();
    for (const auto& c : typed) {
        SCOPED_TRACE(c.typed);
        mouse.click(field, {5, 5});
        field->SetFocus();
        settle(50);
        // The typed text has to replace the old value; otherwise "999" would be added to the "200"
        // left by the case before.
        field->SelectAll();
        mouse.text(c.typed);
        EXPECT_EQ(chooser->hue(), c.hue);
        EXPECT_EQ(field->GetValue(), c.field);
    }
    // Only exactly 361 means grey, while larger values such as 400 or 65535 become 360. The test
    // for 361 therefore has to come before the clamping. Typing differs: "361" in the field above
    // gives 360, so grey cannot be typed.
    struct {
        std::uint16_t set, hue;
        bool grey;
    } set[] = {{400, 360, false}, {361, 361, true}, {360, 360, false}, {0, 0, false}, {65535, 360, false}};
    for (const auto& c : set) {
        SCOPED_TRACE(c.set);
        chooser->set_hue(c.set);
        EXPECT_EQ(chooser->hue(), c.hue);
        EXPECT_EQ(chooser->grey_box()->GetValue(), c.grey);
        EXPECT_EQ(field->GetValue(), c.grey ? wxString() : wxString::Format("%d", c.hue));
    }
}

TEST_F(hue_fixture, the_bar_on_screen_has_the_colours_of_set_hsl) {
    chooser->set_hue(90);
    const int w = bar_width(), h = bar_height();
    // The hue columns fill the top 60 per cent of the bar and the marker lies below them. For h =
    // 30 the band is 18 rows, checked at rows 0, 9 and 17.
    const int band = static_cast<int>(std::trunc(0.6 * h));
    {
        screenshot shot("hue_bar");
        ASSERT_TRUE(shot.ok());
        const wxWindow* bar = chooser->bar();
        int wrong = 0;
        for (int x = 0; x < w; ++x)
            for (int y : {0, band / 2, band - 1})
                if (rgb(shot.at(bar, {x, y})) != hsl_rgb(kel_hue_control::hue_at(x, w))) {
                    // The failure is not fatal, so one run lists each wrong pixel with its column
                    // and row.
                    ++wrong;
                    ADD_FAILURE() << "column " << x << " row " << y << ": " << rgb(shot.at(bar, {x, y}));
                }
        EXPECT_EQ(wrong, 0);
        // The marker under hue 90: black below its tip, not beside it.
        const int c = static_cast<int>(90.0 / 360 * w);
        EXPECT_EQ(rgb(shot.at(bar, {c, h - 2})), "0,0,0");
        EXPECT_NE(rgb(shot.at(bar, {c + 8, h - 2})), "0,0,0");
        EXPECT_EQ(rgb(shot.at(chooser->swatch(), {12, 12})), hsl_rgb(90));
    }
    // A lighter, paler bar once repainted.
    chooser->set_lightness(200);
    chooser->set_saturation(100);
    // The explicit repaint keeps the check independent of whether the two setters redraw the bar
    // themselves.
    chooser->bar()->Refresh();
    {
        screenshot shot("hue_bar_pale");
        for (int x : {0, w / 3, w - 1})
            EXPECT_EQ(rgb(shot.at(chooser->bar(), {x, 1})), hsl_rgb(kel_hue_control::hue_at(x, w), 200, 100));
    }
    chooser->set_hue(kel_hue_control::no_hue);
    chooser->bar()->Refresh();
    screenshot shot("hue_bar_grey");
    // Counting the full height, not just the band, also proves that no marker is drawn on grey.
    EXPECT_EQ(shot.count(chooser->bar(), wxRect(0, 0, w, h), *wxLIGHT_GREY), w * h);
    EXPECT_EQ(rgb(shot.at(chooser->swatch(), {12, 12})), rgb(*wxLIGHT_GREY));
}

TEST_F(hue_fixture, a_lost_capture_ends_the_drag_on_the_bar) {
    const int w = bar_width(), mid = bar_height() / 2;
    mouse.move_to(chooser->bar(), {w / 2, mid});
    mouse.press();
    ASSERT_TRUE(chooser->bar()->HasCapture());
    // The press alone has already set the hue of the middle, 180 for w = 200. A drag still alive
    // would change it to 45 at w / 8 = 25, so the final comparison tells the two apart.
    const std::uint16_t held = chooser->hue();
    {
        // The answerer must exist before ShowModal, which returns only once the dialog has been
        // ended.
        dialog_answerer answer([](wxDialog* d) { d->EndModal(wxID_OK); });
        wxDialog interrupting(shown.frame, wxID_ANY, "interrupting");
        interrupting.ShowModal();
    }
    EXPECT_FALSE(chooser->bar()->HasCapture());
    // The pointer moving on with the button still down no longer drags.
    mouse.move_to(chooser->bar(), {w / 8, mid});
    mouse.release();
    EXPECT_EQ(chooser->hue(), held);
}
