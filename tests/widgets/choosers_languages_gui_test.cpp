// The font chooser dialog and the symbol chooser as a user of each
// language sees them: every label translated (none left as a key), no
// text cut off, and a screenshot of each (kept under $OSTREL_SHOTS) with
// the font list's previews, the sample and the symbol grid.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/font_catalogue.h"
#include "base/io/path.h"
#include "tests/widgets/fonts/test_fonts.h"
#include "tests/widgets/gui_support.h"
#include "tests/widgets/symbols/test_pictures.h"
#include "widgets/fonts/font_chooser.h"
#include "widgets/symbols/symbol_chooser.h"

using namespace widgets_test;
using view_test::language;

TEST(choosers, labels_translated_and_whole_in_three_languages) {
    if (!test_font_catalogue::available()) GTEST_SKIP() << "fonts-liberation or fonts-dejavu missing";
    test_font_catalogue fonts;
    ASSERT_TRUE(fonts.ready());
    // The user folder's library, which the symbol chooser opens.
    const std::string symbols = fonts.folder() / "symbols";
    std::filesystem::create_directories(symbols);
    const char* names[] = {"arrow.png", "Church.png", "dot.gif",          "flag.jpg",
                           "Star.png",  "tree.png",   "\xc3\xa9glise.png"};
    int i = 0;
    for (const char* name : names) {
        const wxBitmapType type = std::string(name).ends_with(".gif")   ? wxBITMAP_TYPE_GIF
                                  : std::string(name).ends_with(".jpg") ? wxBITMAP_TYPE_JPEG
                                                                        : wxBITMAP_TYPE_PNG;
        ASSERT_TRUE(write_picture(symbols + "/" + name, 30 + 10 * (i % 3), 40 - 8 * (i % 2),
                                  wxColour(40 * i, 180 - 20 * i, 90 + 20 * i), type, i % 3 == 0));
        ++i;
    }
    for (const char* code : {"en", "fr", "pt"}) {
        SCOPED_TRACE(code);
        language current(code);

        auto* dialog = new kel_fontsel_dial(nullptr, wxID_ANY, {true, true, false, true, true, true}, "uid_font_dial",
                                            wxDefaultPosition, wxSize(400, 300), wxDEFAULT_DIALOG_STYLE);
        kel_fontsel_panel* panel = dialog->panel();
        panel->select_font(kel_font_find("family:Liberation Sans-face:bold"));
        panel->set_text_colour(kel_color_pool_get_rgb(150, 0, 0));
        panel->set_background_colour(kel_color_pool_get_rgb(255, 250, 200));
        panel->set_size(14);
        panel->set_angle(30);
        EXPECT_EQ(label_faults(dialog), std::vector<std::string>{});
        EXPECT_EQ(dialog->GetTitle().rfind("uid_", 0), wxString::npos);
        dialog->Move(10, 10);
        dialog->Show();
        // The sample shows the face's name once the text field is emptied.
        panel->text_field()->SetValue(wxString());
        screenshot(std::string("font_dialog_") + code);
        dialog->Destroy();

        auto* library =
            new kel_symb_panel(nullptr, kel_symb_panel::id_dialog, kel_symb_panel::title_key, wxPoint(10, 10),
                               kel_symb_panel::default_size(), kel_symb_panel::default_style);
        EXPECT_EQ(library->picture_count(), 7u);
        library->Show();
        settle(100);
        library->select_path(library->picture(2));
        EXPECT_EQ(label_faults(library), std::vector<std::string>{});
        EXPECT_EQ(library->GetTitle().rfind("uid_", 0), wxString::npos);
        screenshot(std::string("symbol_chooser_") + code);
        library->Destroy();
        settle(30);
    }
}
