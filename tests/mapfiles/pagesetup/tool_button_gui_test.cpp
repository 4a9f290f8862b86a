// Tool buttons on a picture button: the size asked, the theme's padding
// taken off, whether the button is made before its window is shown (a
// document opened at start-up) or in a window already on the screen (a
// document opened later); the row around them the same height both ways.
#include "mapfiles/pagesetup/tool_button.h"

#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <vector>

#include "mapfiles/pagesetup/tool_pictures.h"
#include "tests/support/display_pictures.h"
#include "tests/support/gui_wait.h"

namespace {

// A panel with a row of three tool buttons above a filling window, as the
// map pane lays them out.
struct tool_row {
    explicit tool_row(wxWindow* parent) {
        panel = new wxPanel(parent);
        auto* column = new wxBoxSizer(wxVERTICAL);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        for (kel_tool_picture picture :
             {kel_tool_picture::export_tray, kel_tool_picture::printer, kel_tool_picture::zoom_in}) {
            buttons.push_back(kel_make_plain_tool_button(panel, wxID_ANY, picture, 14, wxSize(24, 24), nullptr));
            row->Add(buttons.back(), 0, wxALL, 2);
        }
        column->Add(row, 0, wxEXPAND);
        below = new wxPanel(panel);
        column->Add(below, 1, wxEXPAND);
        panel->SetSizer(column);
    }
    wxPanel* panel = nullptr;
    wxPanel* below = nullptr;
    std::vector<wxBitmapButton*> buttons;
};

TEST(ToolButton, AButtonMadeInAShownWindowTakesTheSizeOfOneMadeBeforeTheWindowShows) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "tool buttons", wxPoint(40, 40), wxSize(400, 240));
    auto* halves = new wxBoxSizer(wxHORIZONTAL);
    tool_row before(frame);
    halves->Add(before.panel, 1, wxEXPAND);
    frame->SetSizer(halves);
    frame->Show();
    frame->Raise();
    test_gui::settle(200);
    tool_row after(frame);
    halves->Add(after.panel, 1, wxEXPAND);
    frame->Layout();
    test_gui::settle_until([&] { return after.buttons.front()->GetSize() == wxSize(24, 24); }, 2000);
    test_gui::settle(200);

    for (const tool_row* row : {&before, &after})
        for (const wxBitmapButton* button : row->buttons) EXPECT_EQ(button->GetSize(), wxSize(24, 24));
    EXPECT_EQ(after.below->GetPosition(), before.below->GetPosition()) << "the row's height";
    const wxImage display = test_gui::display_image();
    ASSERT_TRUE(display.IsOk());
    EXPECT_TRUE(test_gui::shows_whole_picture(
        display, after.buttons.front(),
        kel_draw_tool_picture(kel_tool_picture::export_tray, 14, kel_picture_role::normal)));
    frame->Destroy();
    test_gui::settle(50);
}

}  // namespace
