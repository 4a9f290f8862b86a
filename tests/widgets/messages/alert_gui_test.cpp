// The message banner on the virtual display: the message panel's place at
// each tick (posted one by one) against the slide formulas, a second
// message restarting the cycle, a banner of height 0 going through a whole
// cycle on its own timer and ending idle, rewrapping on resize, and the
// dark red message seen in a screenshot while it is held.
#include "widgets/messages/alert.h"

#include <gtest/gtest.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include <cmath>
#include <numbers>
#include <set>

#include "base/graphics/color.h"
#include "base/text/string.h"
#include "tests/widgets/gui_support.h"

namespace {

using namespace widgets_test;

// The panel and the banner belong to their wx parents, so the fixture deletes neither. The banner
// stays null until make() is called, and each test calls it first with the size it needs.
struct alert_fixture : ::testing::Test {
    shown_frame shown{wxSize(500, 200)};
    wxPanel* panel = new wxPanel(shown.frame);
    kel_alert* banner = nullptr;

    void make(const wxSize& size) {
        panel->SetSize(shown.frame->GetClientSize());
        banner = new kel_alert(panel, 114, wxPoint(20, 20), size);
        banner->set_colours(kel_color_pool_get_rgb(150, 0, 0), nullptr);
        shown.show();
    }
    // The event is handled before tick() returns, so a test advances one step without waiting. No
    // event loop runs between such ticks, so the real timer adds no steps of its own.
    void tick() {
        wxTimerEvent event(banner->timer());
        banner->GetEventHandler()->ProcessEvent(event);
    }
    int panel_y() const { return banner->message_panel()->GetPosition().y; }
    void show(const char* text) {
        kel_string message(text);
        banner->show_message(&message);
    }
    // Counts line breaks, so an empty label still counts as one line.
    int lines() const { return banner->message_text()->GetLabel().Freq('\n') + 1; }
};

// The slides as the banner must place its message, written out here.
int slide_in(int step, int h) {
    // The sine climbs from 0 to 1 over steps 0 to 15, so the place falls from h to 0, fast at
    // first and slow at the end. With h = 40, step 1 gives 40 - 4.18 = 35.82, cut to 35.
    return static_cast<int>(std::trunc(h - std::sin(step / 15.0 * std::numbers::pi / 2) * h));
}
// The same curve a quarter turn later, from 0 downwards. With h = 40, step 5 gives 40 - 34.64 =
// 5.36, cut to 5, and step 16 gives 44, past the bottom edge.
int slide_out(int step, int h) {
    return static_cast<int>(std::trunc(h - std::sin(step / 15.0 * std::numbers::pi / 2 + std::numbers::pi / 2) * h));
}

}  // namespace

TEST_F(alert_fixture, the_message_panel_follows_the_slides_tick_by_tick) {
    make(wxSize(400, 40));
    const int h = banner->GetClientSize().y;
    ASSERT_EQ(h, 40);
    EXPECT_EQ(banner->state(), 0);
    EXPECT_EQ(panel_y(), kel_alert::out_of_sight_y);
    show("Computation finished");
    EXPECT_TRUE(banner->timer().IsRunning());
    EXPECT_EQ(banner->timer().GetInterval(), 50);
    EXPECT_FALSE(banner->message_text()->IsShown());

    tick();  // starts sliding in
    EXPECT_EQ(banner->state(), 1);
    EXPECT_TRUE(banner->message_text()->IsShown());
    EXPECT_EQ(panel_y(), kel_alert::out_of_sight_y);
    std::vector<int> seen, expected;
    // The tick before this loop changed the state but left the panel out of sight, so these
    // sixteen ticks carry steps 0 to 15.
    for (int step = 0; step <= 15; ++step) {
        tick();
        seen.push_back(panel_y());
        expected.push_back(slide_in(step, h));
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(seen.front(), 40);
    EXPECT_EQ(seen.back(), 0);
    tick();  // step 16: past the end, then put at the top and held
    EXPECT_EQ(panel_y(), 0);
    EXPECT_EQ(banner->state(), 2);
    EXPECT_EQ(banner->timer().GetInterval(), 5000);

    tick();  // held long enough: slides out
    EXPECT_EQ(banner->state(), 3);
    EXPECT_EQ(banner->timer().GetInterval(), 50);
    seen.clear();
    expected.clear();
    // Seventeen ticks, because it is step 16 that carries the panel past the bottom and sets state
    // 4. One more tick after the loop is needed to put everything away.
    for (int step = 0; step <= 16; ++step) {
        tick();
        seen.push_back(panel_y());
        expected.push_back(slide_out(step, h));
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(seen.front(), 0);
    EXPECT_GE(seen.back(), h);
    EXPECT_EQ(banner->state(), 4);
    tick();
    EXPECT_EQ(banner->state(), 0);
    EXPECT_EQ(panel_y(), kel_alert::out_of_sight_y);
    EXPECT_FALSE(banner->message_text()->IsShown());
    EXPECT_FALSE(banner->timer().IsRunning());
}

TEST_F(alert_fixture, a_second_message_restarts_the_cycle_with_its_text) {
    make(wxSize(400, 40));
    show("first");
    // One tick starts the slide, sixteen carry steps 0 to 15, and the eighteenth puts the message
    // in its held place.
    for (int i = 0; i < 18; ++i) tick();
    ASSERT_EQ(banner->state(), 2);
    show("second");
    EXPECT_EQ(banner->state(), 0);
    EXPECT_EQ(banner->step(), 0u);
    EXPECT_EQ(panel_y(), kel_alert::out_of_sight_y);
    EXPECT_EQ(banner->message_text()->GetLabel(), "second");
    // The held message had set the interval to 5000, so the restart must bring back the sliding
    // pace.
    EXPECT_EQ(banner->timer().GetInterval(), 50);
    tick();
    tick();
    EXPECT_EQ(banner->state(), 1);
    EXPECT_EQ(panel_y(), 40);
}

TEST_F(alert_fixture, a_banner_of_height_zero_runs_its_cycle_and_ends_idle) {
    make(wxSize(400, 0));
    // Shortens the hold from 5000 ms. Eighteen ticks of 50 ms on either side of it make a cycle of
    // about two seconds, well within the limit of the wait.
    banner->display_time_ms = 200;
    show("nothing to see");
    std::set<int> places;
    int highest_state = 0;
    ASSERT_TRUE(settle_until(
        [&] {
            // State 0 is both the start and the end of the cycle, so the wait also asks that the
            // slide out was reached; otherwise it would end at once.
            highest_state = std::max(highest_state, banner->state());
            if (banner->state() == 1 || banner->state() == 3) places.insert(panel_y());
            return highest_state >= 3 && banner->state() == 0;
        },
        6000));
    EXPECT_FALSE(banner->timer().IsRunning());
    EXPECT_EQ(panel_y(), kel_alert::out_of_sight_y);
    // The first tick sets state 1 before the panel is placed, so a poll may catch it still out of
    // sight. After that both formulas give 0 for a height of 0.
    places.erase(kel_alert::out_of_sight_y);
    EXPECT_EQ(places, std::set<int>{0});
}

TEST_F(alert_fixture, a_long_message_wraps_and_rewraps_when_the_banner_is_resized) {
    make(wxSize(150, 80));
    show("The module could not be computed because one of its parent modules failed");
    const int narrow = lines();
    EXPECT_GE(narrow, 3);
    banner->SetSize(wxSize(460, 80));
    settle(50);
    EXPECT_LT(lines(), narrow);
    EXPECT_EQ(banner->message_panel()->GetSize(), banner->GetClientSize());
    // The message's own text is kept: wrapped narrow again it gives the
    // same lines as at first.
    banner->SetSize(wxSize(150, 80));
    settle(50);
    EXPECT_EQ(lines(), narrow);
}

TEST_F(alert_fixture, a_message_taller_than_the_banner_shows_whole_lines_and_the_rest_in_its_tooltip) {
    make(wxSize(200, 40));
    const char* text =
        "'Box & Whiskers' failed: a value is not between 0 and 200: '37009-Ashe' has 1091, and "
        "this message goes on well past what two lines of the banner hold";
    show(text);
    const int line_height = banner->message_text()->GetCharHeight();
    ASSERT_GT(line_height, 0);
    EXPECT_LE(lines() * line_height, 40) << banner->message_text()->GetLabel();
    // wx reads an ampersand in a label as a mnemonic mark and GetLabelText drops such marks, so
    // finding "Box & Whiskers" whole shows that the banner escaped it.
    const wxString shown_text = banner->message_text()->GetLabelText();
    EXPECT_TRUE(shown_text.StartsWith("'Box & Whiskers' failed:")) << shown_text;
    EXPECT_TRUE(shown_text.EndsWith(wxString::FromUTF8("\xE2\x80\xA6"))) << shown_text;
    // The escape character is turned off, so that wxSplit cuts at every line break.
    for (const wxString& line : wxSplit(shown_text, '\n', '\0'))
        EXPECT_LE(banner->message_text()->GetTextExtent(line).x, 200) << line;
    EXPECT_EQ(banner->message_text()->GetToolTipText(), wxString::FromUTF8(text));
    // A message that fits has no tooltip.
    show("short");
    EXPECT_EQ(banner->message_text()->GetLabel(), "short");
    EXPECT_TRUE(banner->message_text()->GetToolTipText().empty());
}

TEST_F(alert_fixture, the_held_message_in_dark_red_on_screen) {
    make(wxSize(400, 40));
    show("Computation finished");
    for (int i = 0; i < 18; ++i) tick();
    ASSERT_EQ(banner->state(), 2);
    // Without this the hold could run out while the picture is taken, and the message would slide
    // away.
    banner->timer().Stop();
    screenshot shot("alert_held");
    ASSERT_TRUE(shot.ok());
    int red = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 400; ++x) {
            const wxColour c = shot.at(banner, {x, y});
            // The bounds are looser than the exact 150,0,0, so that smoothed letter edges count
            // too.
            if (c.Red() > 110 && c.Green() < 60 && c.Blue() < 60) ++red;
        }
    EXPECT_GT(red, 40);
    // Every line of the text lies inside the banner.
    const wxSize text = banner->message_text()->GetBestSize();
    EXPECT_LE(text.x, banner->GetClientSize().x);
    EXPECT_LE(text.y, banner->GetClientSize().y);
}
