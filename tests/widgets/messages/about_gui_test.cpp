// The about box on the virtual display: its content, the bold 14-point
// version line with "&&" shown as "&", a screenshot of it shown modally and
// closed through its close box; its Close button and Escape ending it where
// no window manager gives it a close box; and, in the three languages,
// every label of the about box and the colour dialog translated and none
// cut off.
#include "widgets/messages/about.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

#include "base/text/string.h"
#include "catalogue/local.h"
#include "tests/support/button_press.h"
#include "tests/widgets/gui_support.h"
#include "widgets/colour/color_dialog.h"

namespace {

using namespace widgets_test;

// 40 x 20: a blue field with a yellow band.
const char* const test_picture[] = {
    "40 20 2 1",
    "b c #1E50B4",
    "y c #F0C800",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
    "yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy",
    "yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy",
    "yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy",
    "yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
};

using view_test::language;

}  // namespace

TEST(about_box, content_bold_version_line_and_close_box) {
    kel_string title("About Ostrel"), text("First line\nSecond line"), version("Ostrel 1.0 R&&D");
    auto* about = new kel_about(nullptr, wxID_ANY, nullptr);
    about->set_content(&title, &text, test_picture, &version);
    EXPECT_EQ(about->GetTitle(), "About Ostrel");
    EXPECT_EQ(about->text_field()->GetValue(), "First line\nSecond line");
    EXPECT_TRUE(about->text_field()->IsMultiLine());
    EXPECT_FALSE(about->text_field()->IsEditable());
    EXPECT_GE(about->text_field()->GetSize().x, 350);
    EXPECT_GE(about->text_field()->GetSize().y, 200);
    EXPECT_EQ(about->picture()->GetBitmap().GetSize(), wxSize(40, 20));
    EXPECT_EQ(about->version_label()->GetLabel(), "Ostrel 1.0 R&&D");
    EXPECT_EQ(about->version_label()->GetLabelText(), "Ostrel 1.0 R&D");
    const wxFont font = about->version_label()->GetFont();
    EXPECT_EQ(font.GetPointSize(), 14);
    EXPECT_EQ(font.GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(font.GetStyle(), wxFONTSTYLE_NORMAL);
    EXPECT_EQ(font.GetFaceName(), "Arial");
    EXPECT_EQ(about->GetBackgroundColour(), *wxWHITE);
    EXPECT_TRUE(label_faults(about).empty());
    // A version line left out keeps the one shown.
    about->set_content(&title, &text, test_picture, nullptr);
    EXPECT_EQ(about->version_label()->GetLabelText(), "Ostrel 1.0 R&D");

    int bold_width = 0;
    wxColour band, page;
    dialog_answerer answer([&](wxDialog* d) {
        screenshot shot("about_box");
        band = shot.at(about->picture(), {20, 10});
        page = shot.at(d, {2, d->GetClientSize().y / 2});
        // The shown line is the width of "&" once in the bold font, wider
        // than in the normal weight.
        wxClientDC dc(about->version_label());
        dc.SetFont(font);
        bold_width = dc.GetTextExtent("Ostrel 1.0 R&D").x;
        const int shown = about->version_label()->GetBestSize().x;
        EXPECT_NEAR(shown, bold_width, 2);
        EXPECT_LT(shown, dc.GetTextExtent("Ostrel 1.0 R&&D").x - 4);
        dc.SetFont(font.GetBaseFont());
        EXPECT_GT(bold_width, dc.GetTextExtent("Ostrel 1.0 R&D").x);
        d->Close();  // the close box
    });
    EXPECT_EQ(about->ShowModal(), wxID_CANCEL);
    EXPECT_EQ(answer.shown, 1);
    EXPECT_EQ(rgb(band), "240,200,0");
    EXPECT_EQ(rgb(page), "255,255,255");
    about->Destroy();
    settle(30);
}

TEST(about_box, its_close_button_and_escape_end_it_without_a_window_manager) {
    kel_string title("About Ostrel"), text("Text");
    for (const bool by_escape : {false, true}) {
        SCOPED_TRACE(by_escape ? "Escape" : "Close");
        auto* about = new kel_about(nullptr, wxID_ANY, nullptr);
        about->set_content(&title, &text, test_picture, nullptr);
        auto* close = dynamic_cast<wxButton*>(about->FindWindow(kel_about::id_close));
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->GetLabel(), "Close");
        dialog_answerer answer([&](wxDialog* d) {
            if (!by_escape) {
                test_gui::press_button(d, kel_about::id_close);
                return;
            }
            // Escape as the toolkit sends it, from the focused text.
            wxKeyEvent key(wxEVT_CHAR_HOOK);
            key.m_keyCode = WXK_ESCAPE;
            key.SetEventObject(about->text_field());
            about->text_field()->GetEventHandler()->ProcessEvent(key);
        });
        EXPECT_EQ(about->ShowModal(), wxID_CANCEL);
        EXPECT_EQ(answer.shown, 1);
        about->Destroy();
        settle(30);
    }
}

TEST(about_box, labels_translated_and_whole_in_three_languages) {
    for (const char* code : {"en", "fr", "pt"}) {
        SCOPED_TRACE(code);
        language current(code);
        auto* about = new kel_about(nullptr, wxID_ANY, nullptr);
        EXPECT_EQ(label_faults(about), std::vector<std::string>{});
        about->Show();
        screenshot(std::string("about_box_") + code);
        about->Destroy();
        wxColourData data;
        auto* colours = new kel_color_dialog(nullptr, &data);
        EXPECT_EQ(label_faults(colours), std::vector<std::string>{});
        EXPECT_EQ(colours->GetTitle().rfind("uid_", 0), wxString::npos);
        colours->Show();
        screenshot(std::string("colour_dialog_") + code);
        colours->Destroy();
        settle(30);
    }
}
