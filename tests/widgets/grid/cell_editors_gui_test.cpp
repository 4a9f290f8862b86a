// The grid cell editors in a shown grid, each edit begun as the grid begins
// it and its chooser answered through the dialog hook: a colour chosen and
// written as "ff0000", a cancelled colour edit that still stores the 16
// preferred colours (read back with the sqlite3 tool) and still announces
// a change, a second edit while a chooser is open returning at once, the
// symbol and font cells taking the chosen path and descriptor.
#include "widgets/grid/cell_editors.h"

#include <gtest/gtest.h>
#include <wx/slider.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/graphics/font_catalogue.h"
#include "base/io/path.h"
#include "base/storage/prefs.h"
#include "base/storage/record_store.h"
#include "tests/widgets/fonts/test_fonts.h"
#include "tests/widgets/gui_support.h"
#include "tests/widgets/symbols/test_pictures.h"
#include "widgets/colour/color_dialog.h"
#include "widgets/fonts/font_chooser.h"
#include "widgets/grid/cell_renderers.h"
#include "widgets/grid/cell_text.h"
#include "widgets/symbols/symbol_chooser.h"

namespace {

using namespace widgets_test;

// Runs each cell editor through a real modal dialog. A test puts a text in a cell, installs a
// dialog_answerer and then calls edit(), so the answerer's lambda runs while the dialog is open,
// and the results are checked once edit() has returned. The answerer has to exist before the edit
// starts, or nothing would close the dialog. The fixture records each change event as text, which
// lets the tests tell a cell that was rewritten from one that was merely announced as changed.
constexpr int editor_colour_col = 0, editor_symbol_col = 1, editor_font_col = 2;

// Members are destroyed in reverse order, and the declarations rely on it: the frame with its grid
// goes first, then prefs, then the db that prefs was built on, and last the folder holding the
// files.
struct editor_fixture : ::testing::Test {
    scratch_folder folder;
    std::string prefdb = folder.file("prefdb");
    std::string symbols = folder / "library";
    kel_owned<kel_db> db = kel_make<kel_db>();
    kel_owned<kel_prefman> prefs;
    shown_frame shown{wxSize(400, 200), "editors"};
    wxGrid* grid = nullptr;
    kel_wxwin_coloreditor* colour_editor = nullptr;
    std::vector<std::string> changed;  // "row,col=text" of each announced change

    void SetUp() override {
        ASSERT_TRUE(db && db->open_file(prefdb.c_str(), 1));
        prefs = kel_make<kel_prefman>(db.get());
        ASSERT_TRUE(prefs);
        // The dialog keeps its preferences in static state, so this has to be set before the first
        // colour edit and applies to every colour dialog until TearDown resets it.
        kel_color_dialog::set_preferences(prefs.get());
        std::filesystem::create_directories(symbols);
        for (const char* name : {"b.png", "c.png", "d.png"})
            ASSERT_TRUE(write_picture(symbols + "/" + name, 20, 20, *wxBLUE));

        grid = new wxGrid(shown.frame, wxID_ANY, wxPoint(0, 0), shown.frame->GetClientSize());
        grid->CreateGrid(3, 3);
        // SetColAttr takes over the attribute, and the attribute takes over the renderer and
        // editor, so none of the three is deleted here. The raw colour_editor pointer is therefore
        // usable just as long as the grid keeps its column attribute.
        auto column = [&](int col, wxGridCellRenderer* renderer, wxGridCellEditor* editor) {
            auto* attr = new wxGridCellAttr;
            attr->SetRenderer(renderer);
            attr->SetEditor(editor);
            grid->SetColAttr(col, attr);
        };
        colour_editor = new kel_wxwin_coloreditor;
        column(editor_colour_col, new kel_wxwin_colorrenderer, colour_editor);
        kel_owned<kel_path> library = path_of(symbols);
        column(editor_symbol_col, new kel_wxwin_symbolrenderer(20, 20), new kel_wxwin_symboleditor(library.get()));
        column(editor_font_col, new kel_wxwin_fontrenderer, new kel_wxwin_fonteditor);
        // By the time this event arrives the grid already holds the new text, so GetCellValue
        // gives the value after the edit; the event's own string would give the old one.
        grid->Bind(wxEVT_GRID_CELL_CHANGED, [this](wxGridEvent& event) {
            changed.push_back(std::to_string(event.GetRow()) + "," + std::to_string(event.GetCol()) + "=" +
                              grid->GetCellValue(event.GetRow(), event.GetCol()).utf8_string());
        });
        shown.show();
    }
    // Runs before the members are destroyed, so the static setting does not keep pointing at a
    // freed prefs object when the next test starts.
    void TearDown() override { kel_color_dialog::set_preferences(nullptr); }

    static kel_owned<kel_path> path_of(const std::string& native) {
        kel_owned<kel_path> path = kel_make<kel_path>();
        EXPECT_TRUE(path && path->set_native_text(native.c_str()));
        return path;
    }
    // Builds the expected cell text with kel_symbol_cell_text, since a symbol cell holds that
    // function's form of the path and the tests should not assume it equals the native path.
    std::string symbol_text(const std::string& name) {
        kel_owned<kel_path> path = path_of(symbols + "/" + name);
        return kel_symbol_cell_text(path.get());
    }
    // Edits a cell as the grid does when the user starts an edit, and lets
    // the edit end.
    void edit(int row, int col) {
        // EnableCellEditControl edits the cell under the grid cursor, so the cursor has to move
        // first.
        grid->SetGridCursor(row, col);
        grid->EnableCellEditControl();
        settle(200);
    }
    std::string cell(int row, int col) const { return grid->GetCellValue(row, col).utf8_string(); }
};

}  // namespace

TEST_F(editor_fixture, a_colour_chosen_is_written_as_six_digits) {
    grid->SetCellValue(0, editor_colour_col, "00ff00");
    dialog_answerer answer([&](wxDialog* d) {
        auto* colours = dynamic_cast<kel_color_dialog*>(d);
        ASSERT_NE(colours, nullptr);
        // The cell's colour is the dialog's first.
        EXPECT_EQ(rgb(colours->colour_data().GetColour()), "0,255,0");
        // All three channels are set because the dialog starts from the cell's green: moving red
        // alone would give 255,255,0 and the cell would read "ffff00".
        slide(d, kel_color_dialog::id_red_slider, 255);
        slide(d, kel_color_dialog::id_green_slider, 0);
        slide(d, kel_color_dialog::id_blue_slider, 0);
        d->EndModal(wxID_OK);
    });
    edit(0, editor_colour_col);
    EXPECT_EQ(answer.shown, 1);
    EXPECT_EQ(cell(0, editor_colour_col), "ff0000");
    EXPECT_EQ(changed, (std::vector<std::string>{"0,0=ff0000"}));
    EXPECT_FALSE(grid->IsCellEditControlEnabled());
    EXPECT_FALSE(kel_cell_editor_busy(kel_cell_editor_kind::colour));
    // The editor's GetValue does not follow the cell: it gives "000000" although the cell now
    // holds "ff0000".
    EXPECT_EQ(colour_editor->GetValue(), "000000");
}

TEST_F(editor_fixture, a_cancelled_colour_edit_stores_the_preferred_colours_and_still_announces_a_change) {
    grid->SetCellValue(1, editor_colour_col, "zz8000");
    const wxColour basic = kel_color_dialog::basic_colour(5);
    bool busy_inside = false;
    dialog_answerer answer([&](wxDialog* d) {
        auto* colours = dynamic_cast<kel_color_dialog*>(d);
        ASSERT_NE(colours, nullptr);
        // A bad digit reads as 0.
        EXPECT_EQ(rgb(colours->colour_data().GetColour()), "0,128,0");
        // Read here because the flag is expected to hold while the dialog is open; the check
        // itself waits until the edit is over.
        busy_inside = kel_cell_editor_busy(kel_cell_editor_kind::colour);
        // A second edit of a colour cell meanwhile returns at once: no second
        // dialog.
        colour_editor->BeginEdit(2, editor_colour_col, grid);
        // With no custom slot selected yet, the first add_custom fills slot 0 with basic colour 5.
        // Selecting slot 9 then directs the second one there, with the slider colour 1,2,3.
        colours->select_basic(5);
        colours->add_custom();
        colours->select_custom(9);
        slide(d, kel_color_dialog::id_red_slider, 1);
        slide(d, kel_color_dialog::id_green_slider, 2);
        slide(d, kel_color_dialog::id_blue_slider, 3);
        colours->add_custom();
        d->EndModal(wxID_CANCEL);
    });
    edit(1, editor_colour_col);
    EXPECT_EQ(answer.shown, 1);
    EXPECT_TRUE(busy_inside);
    // The text stays exactly as it was, bad digits included: a cancelled edit does not tidy it to
    // "008000".
    EXPECT_EQ(cell(1, editor_colour_col), "zz8000");
    EXPECT_EQ(changed, (std::vector<std::string>{"1,0=zz8000"}));
    // Slots not filled above are expected to be stored as white. The line end is there because the
    // sqlite3 tool ends each row it prints with one.
    std::vector<std::string> expected(16, colour_cell_hex(*wxWHITE) + "\n");
    expected[0] = colour_cell_hex(basic) + "\n";
    expected[9] = colour_cell_hex(wxColour(1, 2, 3)) + "\n";
    for (int slot = 0; slot < 16; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(stored_preference(prefdb, kel_color_dialog::preference_tag(slot).data()), expected[slot]);
    }
}

TEST_F(editor_fixture, a_symbol_cell_takes_the_chosen_path) {
    grid->SetCellValue(0, editor_symbol_col, wxString::FromUTF8(symbol_text("b.png")));
    // One lambda answers both edits: round 0 picks d.png and accepts, round 1 picks c.png and
    // cancels, so the cell must still name d.png at the end.
    int round = 0;
    dialog_answerer answer([&](wxDialog* d) {
        auto* chooser = dynamic_cast<kel_symb_panel*>(d);
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->GetId(), 3400);
        EXPECT_EQ(chooser->GetTitle().utf8_string(), "Image library");
        EXPECT_EQ(chooser->GetSize(), wxSize(560, 500));
        EXPECT_STREQ(chooser->folder()->get_native_text(), symbols.c_str());
        EXPECT_TRUE(kel_cell_editor_busy(kel_cell_editor_kind::symbol));
        if (round++ == 0) {
            // The cell's picture is chosen; another is picked.
            ASSERT_NE(chooser->get_selected(), nullptr);
            EXPECT_STREQ(chooser->get_selected()->get_native_text(), (symbols + "/b.png").c_str());
            chooser->select_path(path_of(symbols + "/d.png").get());
            d->EndModal(wxID_OK);
        } else {
            chooser->select_path(path_of(symbols + "/c.png").get());
            d->EndModal(wxID_CANCEL);
        }
    });
    edit(0, editor_symbol_col);
    EXPECT_EQ(cell(0, editor_symbol_col), symbol_text("d.png"));
    edit(0, editor_symbol_col);
    EXPECT_EQ(cell(0, editor_symbol_col), symbol_text("d.png"));
    EXPECT_EQ(answer.shown, 2);
    // The cancelled second edit is announced as well, as with colour cells.
    EXPECT_EQ(changed.size(), 2u);
}

TEST_F(editor_fixture, an_empty_symbol_cell_opens_without_a_choice) {
    dialog_answerer answer([&](wxDialog* d) {
        auto* chooser = dynamic_cast<kel_symb_panel*>(d);
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->get_selected(), nullptr);
        // Accepting with nothing selected leaves the cell empty, and the change event still comes.
        d->EndModal(wxID_OK);
    });
    edit(2, editor_symbol_col);
    EXPECT_EQ(cell(2, editor_symbol_col), "");
    EXPECT_EQ(changed, (std::vector<std::string>{"2,1="}));
}

TEST_F(editor_fixture, a_font_cell_takes_the_chosen_descriptor) {
    // Checked before the catalogue is built, because without these fonts ready() would be false
    // and the test would fail instead of being skipped.
    if (!test_font_catalogue::available()) GTEST_SKIP() << "fonts-liberation or fonts-dejavu missing";
    test_font_catalogue fonts;
    ASSERT_TRUE(fonts.ready());
    // The size part does not hinder the lookup: the chooser opens on the same face as the
    // descriptor without it. The descriptor written back carries no size, since this chooser has
    // no size field.
    grid->SetCellValue(0, editor_font_col, "family:Liberation Sans-face:Regular-size:12");
    grid->SetCellValue(1, editor_font_col, "family:Nowhere-face:Regular");
    int round = 0;
    dialog_answerer answer([&](wxDialog* d) {
        auto* chooser = dynamic_cast<kel_fontsel_dial*>(d);
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->GetTitle().utf8_string(), "Choose the font");
        kel_fontsel_panel* panel = chooser->panel();
        // No optional part.
        EXPECT_EQ(panel->size_field(), nullptr);
        EXPECT_EQ(panel->text_colour_chooser(), nullptr);
        if (round++ == 0) {
            EXPECT_EQ(panel->current_face(), kel_font_find("family:Liberation Sans-face:Regular"));
            panel->select_font(kel_font_find("family:DejaVu Sans-face:Bold"));
            screenshot("font_editor_dialog");
        } else {
            // A family the catalogue lacks: nothing chosen, nothing written.
            EXPECT_EQ(panel->current_face(), nullptr);
        }
        d->EndModal(wxID_OK);
    });
    edit(0, editor_font_col);
    EXPECT_EQ(cell(0, editor_font_col), "family:DejaVu Sans-face:Bold");
    edit(1, editor_font_col);
    EXPECT_EQ(cell(1, editor_font_col), "family:Nowhere-face:Regular");
    EXPECT_EQ(answer.shown, 2);
    // Both edits are announced, though the second left its text unchanged.
    EXPECT_EQ(changed,
              (std::vector<std::string>{"0,2=family:DejaVu Sans-face:Bold", "1,2=family:Nowhere-face:Regular"}));
}
