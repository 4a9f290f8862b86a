// The picture button on the virtual display, driven by real pointer
// events: press and release inside and outside, toggles and groups, the
// blinking marker seen in screenshots, capture lost to a modal dialog,
// and the window's size from its picture.
#include "widgets/buttons/bitmap_button.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/panel.h>

#include "tests/widgets/gui_support.h"

namespace {

using namespace widgets_test;

// Three colours that differ from each other, so one sampled pixel tells which picture is drawn.
// None of them is pure red, because the marker is recognised by counting *wxRED pixels and a red
// picture would spoil that count.
const wxColour normal_colour(0, 128, 0), hover_colour(0, 0, 160), pressed_colour(128, 0, 128);
constexpr int picture_w = 24, picture_h = 16;

wxBitmap picture(const wxColour& colour) {
    wxBitmap bitmap(picture_w, picture_h, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(colour));
    dc.Clear();
    // A bitmap may be selected into only one device context at a time, so it is taken out of this
    // one before being handed to the button.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

// The parent window owns the button and deletes it with its other children, so callers keep a
// plain pointer.
kel_wxbbut* make_button(wxWindow* parent, int id, const wxPoint& at) {
    auto* b = new kel_wxbbut(parent, id, picture(normal_colour), picture(hover_colour), picture(pressed_colour));
    b->Move(at);
    return b;
}

// The order of the members matters: panel is built from shown.frame, so shown has to be declared
// before it. A single handler on the frame collects the clicks of buttons at any depth, including
// those in a nested panel, and clicked keeps them in order of arrival.
struct button_fixture : ::testing::Test {
    shown_frame shown;
    wxPanel* panel = new wxPanel(shown.frame);
    pointer mouse;
    std::vector<wxWindow*> clicked;

    void SetUp() override {
        panel->SetSize(shown.frame->GetClientSize());
        // The click travels up from the button to its parents.
        shown.frame->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
            clicked.push_back(static_cast<wxWindow*>(e.GetEventObject()));
            EXPECT_EQ(e.GetId(), static_cast<wxWindow*>(e.GetEventObject())->GetId());
        });
    }
    // The middle of the picture, (12, 8), not of the window: a toggle button is 6 pixels taller
    // than its picture.
    static wxPoint centre() { return wxPoint(picture_w / 2, picture_h / 2); }
};

}  // namespace

TEST_F(button_fixture, press_and_release_inside_and_outside) {
    // The picture is 24 x 16, so (60, 8) lies to the right of the button and (12, 40) below it,
    // even with the 6 extra rows of a toggle. A release outside gives no click, leaves a toggle
    // unpushed, and ends in the normal look because the pointer is no longer over the button.
    struct {
        const char* what;
        bool toggle;
        wxPoint release;  // in the button's client coordinates
        std::size_t clicks;
        bool pushed;
        kel_wxbbut::look after;
    } cases[] = {
        {"plain, inside", false, {12, 8}, 1, false, kel_wxbbut::look::hover},
        {"plain, outside", false, {60, 8}, 0, false, kel_wxbbut::look::normal},
        {"toggle, inside", true, {3, 3}, 1, true, kel_wxbbut::look::hover},
        {"toggle, outside", true, {12, 40}, 0, false, kel_wxbbut::look::normal},
    };
    int id = 7000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kel_wxbbut* b = make_button(panel, ++id, wxPoint(40, 40));
        b->set_toggle(c.toggle);
        shown.show();
        clicked.clear();
        mouse.move_to(b, centre());
        EXPECT_EQ(b->current_look(), kel_wxbbut::look::hover);
        mouse.press();
        EXPECT_EQ(b->current_look(), kel_wxbbut::look::pressed);
        EXPECT_TRUE(b->HasCapture());
        // The button still holds the capture here, so it hears of the move and the release even
        // when the point is outside its window.
        mouse.move_to(b, c.release);
        mouse.release();
        EXPECT_FALSE(b->HasCapture());
        EXPECT_EQ(clicked.size(), c.clicks);
        if (!clicked.empty()) {
            EXPECT_EQ(clicked.front(), b);
        }
        EXPECT_EQ(b->is_pushed(), c.pushed);
        EXPECT_EQ(b->current_look(), c.after);
        // A toggle that stays pushed must also fall back to the normal picture once the pointer
        // leaves: being pushed is not the same as looking pressed.
        mouse.move_to(panel, wxPoint(300, 200));
        EXPECT_EQ(b->current_look(), kel_wxbbut::look::normal);
        // The next case puts its button at the same place, so this one must not stay there.
        b->Destroy();
    }
}

TEST_F(button_fixture, pushing_a_grouped_button_releases_its_group_under_the_same_parent_only) {
    wxPanel* other_parent = new wxPanel(panel, wxID_ANY, wxPoint(0, 150), wxSize(300, 100));
    struct member {
        const char* name;
        wxWindow* parent;
        bool grouped;
        int group;
        wxPoint at;
        kel_wxbbut* button = nullptr;
    };
    std::vector<member> members = {
        {"a: group 1", panel, true, 1, {20, 20}},
        {"b: group 1", panel, true, 1, {60, 20}},
        {"c: group 1, its flag off", panel, false, 1, {100, 20}},
        {"d: group 2", panel, true, 2, {140, 20}},
        {"e: group 1 under another parent", other_parent, true, 1, {20, 20}},
    };
    int id = 7100;
    for (auto& m : members) {
        m.button = make_button(m.parent, ++id, m.at);
        m.button->set_toggle(true);
        m.button->set_group(m.grouped, m.group);
    }
    shown.show();
    // The loop starts at 1 because the first button has to become pushed by the click itself.
    for (std::size_t i = 1; i < members.size(); ++i) members[i].button->set_pushed_state(true);

    mouse.click(members[0].button, wxPoint(12, 8));
    // Button c is released although its own flag is off, since it shares group number 1 and the
    // parent with a. Button d survives by its number and e by its parent.
    const bool expected[] = {true, false, false, true, true};
    for (std::size_t i = 0; i < members.size(); ++i) {
        SCOPED_TRACE(members[i].name);
        EXPECT_EQ(members[i].button->is_pushed(), expected[i]);
        EXPECT_EQ(members[i].button->blink_timer().IsRunning(), expected[i]);
    }
    // Releasing b and c must not send click events of their own, so a is the only entry.
    EXPECT_EQ(clicked, std::vector<wxWindow*>{members[0].button});

    // A second click keeps it pushed: releasing is the owner's.
    mouse.click(members[0].button, wxPoint(12, 8));
    EXPECT_TRUE(members[0].button->is_pushed());
    members[0].button->set_pushed(false);
    EXPECT_FALSE(members[0].button->is_pushed());
    EXPECT_FALSE(members[0].button->blink_timer().IsRunning());
    EXPECT_TRUE(members[3].button->is_pushed());
}

TEST_F(button_fixture, the_marker_of_a_pushed_toggle_button_blinks_every_half_second) {
    kel_wxbbut* toggle = make_button(panel, 7201, wxPoint(40, 40));
    toggle->set_toggle(true);
    kel_wxbbut* plain = make_button(panel, 7202, wxPoint(120, 40));
    shown.show();
    // The pointer may still rest where an earlier case put its button: away
    // from both, so that neither shows its hover picture.
    mouse.move_to(panel, wxPoint(panel->GetClientSize().x - 4, panel->GetClientSize().y - 4));
    toggle->set_pushed(true);
    plain->set_pushed(true);
    EXPECT_EQ(toggle->blink_timer().GetInterval(), 500);
    EXPECT_TRUE(toggle->blink_timer().IsRunning());

    // Inside the marker: (w/2, h + 3) lies inside the triangle through
    // (w/2, h), (w/2 + 4, h + 5), (w/2 - 4, h + 5).
    const wxPoint inside(picture_w / 2, picture_h + 3);
    ASSERT_TRUE(settle_until([&] { return toggle->marker_shown(); }));
    {
        screenshot shot("button_marker_shown");
        ASSERT_TRUE(shot.ok());
        EXPECT_EQ(rgb(shot.at(toggle, inside)), "255,0,0");
        EXPECT_EQ(rgb(shot.at(toggle, {picture_w / 2, picture_h / 2})), rgb(normal_colour));
        // A plain button pushed shows no marker: no red pixel anywhere.
        EXPECT_EQ(shot.count(plain, wxRect(plain->GetClientSize()), *wxRED), 0);
        EXPECT_FALSE(plain->marker_shown());
    }
    ASSERT_TRUE(settle_until([&] { return !toggle->marker_shown(); }, 800));
    {
        screenshot shot("button_marker_hidden");
        ASSERT_TRUE(shot.ok());
        // With the marker hidden, its strip has to look like bare panel, sampled at a spot away
        // from both buttons.
        EXPECT_EQ(rgb(shot.at(toggle, inside)), rgb(shot.at(panel, {300, 250})));
    }
    // Waits for the marker to come back before releasing. Otherwise the check after
    // set_pushed(false) could pass merely because the blink was in its hidden phase.
    ASSERT_TRUE(settle_until([&] { return toggle->marker_shown(); }, 800));
    toggle->set_pushed(false);
    EXPECT_FALSE(toggle->marker_shown());
    screenshot shot("button_released");
    EXPECT_EQ(shot.count(toggle, wxRect(toggle->GetClientSize()), *wxRED), 0);
}

TEST_F(button_fixture, the_three_pictures_on_screen) {
    kel_wxbbut* b = make_button(panel, 7301, wxPoint(40, 40));
    shown.show();
    EXPECT_EQ(rgb(screenshot("button_normal").at(b, {5, 5})), rgb(normal_colour));
    mouse.move_to(b, {12, 8});
    EXPECT_EQ(rgb(screenshot("button_hover").at(b, {5, 5})), rgb(hover_colour));
    mouse.press();
    EXPECT_EQ(rgb(screenshot("button_pressed").at(b, {5, 5})), rgb(pressed_colour));
    // The pointer is shared with later cases, so the press is not left held.
    mouse.release();
}

TEST_F(button_fixture, a_modal_dialog_taking_the_mouse_ends_the_press_without_a_click) {
    kel_wxbbut* b = make_button(panel, 7401, wxPoint(40, 40));
    shown.show();
    mouse.move_to(b, {12, 8});
    mouse.press();
    ASSERT_TRUE(b->HasCapture());
    {
        // Has to exist before ShowModal, which blocks until something calls EndModal.
        dialog_answerer answer([](wxDialog* d) { d->EndModal(wxID_OK); });
        wxDialog dialog(shown.frame, wxID_ANY, "interrupting");
        dialog.ShowModal();
        EXPECT_EQ(answer.shown, 1);
    }
    EXPECT_FALSE(b->HasCapture());
    // Normal, not hover, although the pointer was last moved onto the button: losing the capture
    // resets the look as well as the press.
    EXPECT_EQ(b->current_look(), kel_wxbbut::look::normal);
    // The mouse button has been down since before the dialog; letting it go now must not complete
    // the abandoned press.
    mouse.release();
    EXPECT_TRUE(clicked.empty());
}

TEST_F(button_fixture, the_window_takes_the_size_of_its_picture) {
    kel_wxbbut* b = make_button(panel, 7501, wxPoint(40, 40));
    EXPECT_EQ(b->GetSize(), wxSize(picture_w, picture_h));
    EXPECT_EQ(b->GetBestSize(), wxSize(picture_w, picture_h));
    b->set_toggle(true);
    // A toggle reserves 6 rows under the picture for the marker: 16 + 6 = 22, and the lowest
    // marker corner, at h + 5 = 21, is the last row. The window resizes at once, without having
    // been shown.
    EXPECT_EQ(b->GetSize(), wxSize(picture_w, picture_h + 6));
    b->set_toggle(false);
    EXPECT_EQ(b->GetSize(), wxSize(picture_w, picture_h));
}
