// The data column wizard and the sheet chooser on the virtual display, run
// modally and driven from their own loops: the previews of the county
// fixtures, the shaded identifiers of a file, real clicks and drags that
// keep one whole column, the page order of a sheet's run, the refusals,
// and the sheet chooser's single check.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/grid.h>

#include "base/containers/list.h"
#include "base/text/string.h"
#include "geometry/screen/window_fit.h"
#include "modules/input/dat/datcol_wizard.h"
#include "modules/input/dat/xls_sheet.h"
#include "tests/modules/input/input_support.h"
#include "tests/modules/input/panels/panel_gui_support.h"
#include "tests/modules/input/panels/panel_test_support.h"
#include "tests/support/window_faults.h"

namespace datcol_wizard_gui_test {

namespace {

using namespace panel_gui;
using input_test::fixture;

// Gives each test a bare frame as parent and, through open(), a wizard set up without a panel. The
// tests of the sheet chooser use the frame alone and leave wizard null.
struct wizard_fixture : ::testing::Test {
    wxFrame* frame = nullptr;
    tq_datcol_wiz* wizard = nullptr;
    // The wizard is handed the bare pointer of this path, so the path is a member and stays in
    // place until the wizard is gone.
    kel_owned<kel_path> file;

    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "panel", wxPoint(0, 0), wxSize(300, 200));
        frame->Show();
        settle();
    }
    // The wizard goes before the frame that is its parent. Destroy() puts off the deletion of a
    // top-level window, so settle() lets the loop carry it out before the next test. A test that
    // destroys its wizard itself must set the pointer to null.
    void TearDown() override {
        if (wizard) wizard->Destroy();
        frame->Destroy();
        settle();
    }
    // A wizard over the fixture, as the panel sets it up.
    void open(const std::string& name, bool with_id_page, std::uint32_t id_column, std::uint32_t data_column,
              bool header, const std::string& sheet = "") {
        // Replaces the path of an earlier call, so a wizard opened before must already be
        // destroyed.
        file = panel_test::native(fixture(name));
        wizard = new tq_datcol_wiz(frame);
        wizard->file = file.get();
        wizard->sheet = sheet;
        wizard->with_id_page = with_id_page;
        // The settings must be made before read_preview(), which the tests call next and which
        // loads the pages from them. The two columns are counted from 1 for a sheet; for a file
        // the data column is counted from 0, the identifiers being 0.
        wizard->id_page->column = id_column;
        wizard->data_page->column = data_column;
        wizard->header = header;
    }
    bool on(wxWizardPage* page) const { return wizard->GetCurrentPage() == page; }
};

TEST_F(wizard_fixture, a_text_file_opens_on_its_data_with_the_identifiers_shaded) {
    open("nc_indicators.txt", false, 1, 1, false);
    ASSERT_TRUE(wizard->read_preview());
    dialog_script script;
    // Both steps belong to one run. The first presses nothing, so the wizard stays open on the
    // same page and the second goes on from there.
    script.expect({[&](wxDialog*) {
                       ASSERT_TRUE(on(wizard->data_page));
                       EXPECT_EQ(wizard->GetTitle(), "Column and header");
                       wxGrid* grid = wizard->data_page->grid;
                       EXPECT_EQ(grid->GetId(), 10106);
                       EXPECT_EQ(grid->GetNumberRows(), 30);
                       EXPECT_EQ(grid->GetNumberCols(), 6);
                       EXPECT_EQ(text_of(grid->GetCellValue(0, 2)), "BIR74");
                       EXPECT_EQ(text_of(grid->GetCellValue(29, 0)), "37135-Orange");
                       // The shading is checked by comparing with the grid's own label colour,
                       // which holds under whatever theme the display uses. Column 1 is checked as
                       // well, to show that the colour does not cover the complete grid.
                       EXPECT_EQ(grid->GetCellBackgroundColour(5, 0), grid->GetLabelBackgroundColour());
                       EXPECT_NE(grid->GetCellBackgroundColour(5, 1), grid->GetLabelBackgroundColour());
                       // No type of data is given to the wizard here, so it keeps the names in
                       // column 1. Opened from the panel for numeric data, the same table starts
                       // on column 2.
                       EXPECT_EQ(selected_columns(grid), std::vector<int>{1}) << "data column 1: the second";
                       EXPECT_TRUE(wizard->data_page->header_box->IsShown());
                       EXPECT_FALSE(wizard->data_page->header_box->GetValue());
                       EXPECT_EQ(wizard->FindWindow(wxID_BACKWARD)->IsEnabled(), false) << "no identifier page";
                   },
                   [&](wxDialog*) {
                       wxGrid* grid = wizard->data_page->grid;
                       // A click on the identifiers must leave the former choice in place, not
                       // clear it: Finish would otherwise have no column to take.
                       click_cell(grid, 4, 0);
                       EXPECT_EQ(selected_columns(grid), std::vector<int>{1}) << "never the identifiers";
                       click_cell(grid, 4, 3);
                       EXPECT_EQ(selected_columns(grid), std::vector<int>{3});
                       // The drag runs along row 6 from column 3 to column 5. The column where it
                       // ends wins, where a plain grid would select a block of three.
                       drag_over(grid, 6, 3, 5);
                       EXPECT_EQ(selected_columns(grid), std::vector<int>{5}) << "a drag keeps one column";
                       click_cell(grid, 2, 2);
                       EXPECT_EQ(selected_columns(grid), std::vector<int>{2});
                       wizard->data_page->header_box->SetValue(true);
                       if (std::getenv("OSTREL_KEEP_RENDERS")) {
                           scratch_folder shots;
                           settle(150);
                           diagram_test::keep_render(diagram_test::grab_screen(shots / "wizard.png"),
                                                     "datcol_wizard_text.png");
                       }
                       // wxWizard has one button for Next and Finish under this id; as the data
                       // page is the last one, pressing it ends the run.
                       press(wizard, wxID_FORWARD);  // Finish
                   }});
    // run() blocks until the wizard closes and is true for Finish and false for Cancel. The steps
    // above are played inside this call.
    EXPECT_TRUE(wizard->run());
    EXPECT_EQ(wizard->data_page->column, 2u) << "BIR74, counted from the identifiers";
    EXPECT_TRUE(wizard->header);
}

TEST_F(wizard_fixture, a_dbase_file_has_no_header_box_and_keeps_the_flag) {
    // Column 9 lies past the table's last column, and the header flag starts as true so that a
    // change of it would be seen.
    open("nc_indicators.dbf", false, 1, 9, true);
    ASSERT_TRUE(wizard->read_preview());
    dialog_script script;
    script.expect({[&](wxDialog*) {
        wxGrid* grid = wizard->data_page->grid;
        EXPECT_EQ(grid->GetNumberRows(), 30);
        EXPECT_EQ(text_of(grid->GetCellValue(0, 0)), "id") << "the field names come first";
        EXPECT_EQ(text_of(grid->GetCellValue(0, 2)), "BIR74");
        EXPECT_EQ(text_of(grid->GetCellValue(1, 0)), "37009-Ashe");
        EXPECT_EQ(selected_columns(grid), std::vector<int>{1}) << "a column past the last becomes 1";
        EXPECT_FALSE(wizard->data_page->header_box->IsShown());
        press(wizard, wxID_FORWARD);
    }});
    EXPECT_TRUE(wizard->run());
    EXPECT_EQ(wizard->data_page->column, 1u);
    // The hidden box must not be read back at Finish: the flag keeps the value it was given, since
    // a dBase table carries its field names itself.
    EXPECT_TRUE(wizard->header);
}

TEST_F(wizard_fixture, a_sheet_run_hides_the_identifiers_on_the_data_page) {
    open("nc_two_sheets.xls", true, 1, 1, true, "indicators");
    ASSERT_TRUE(wizard->read_preview());
    dialog_script script;
    // The steps go forward and back between the two pages, and each begins on the page that the
    // press before it brought up. Their order therefore cannot be changed.
    script.expect({[&](wxDialog*) {
                       ASSERT_TRUE(on(wizard->id_page));
                       wxGrid* grid = wizard->id_page->grid;
                       EXPECT_EQ(grid->GetId(), 10103);
                       EXPECT_EQ(grid->GetNumberRows(), 30);
                       EXPECT_EQ(selected_columns(grid), std::vector<int>{0});
                       press(wizard, wxID_FORWARD);
                   },
                   [&](wxDialog*) {
                       ASSERT_TRUE(on(wizard->data_page));
                       wxGrid* grid = wizard->data_page->grid;
                       // The data column may not be the identifier column. With 1 for both, the
                       // data moves on to 2, which is column 1 of the grid.
                       EXPECT_EQ(selected_columns(grid), std::vector<int>{1}) << "identifier 1, data 1: data 2";
                       // Hiding sets the width to 0 and does not remove the column, so the indexes
                       // of the others stay as they are and a click still names the right column
                       // of the sheet.
                       EXPECT_EQ(grid->GetColSize(0), 0) << "the identifiers hidden";
                       EXPECT_TRUE(wizard->data_page->header_box->GetValue());
                       press(wizard, wxID_BACKWARD);
                   },
                   [&](wxDialog*) {
                       ASSERT_TRUE(on(wizard->id_page));
                       // Takes the very column that the data page had chosen, to force the two
                       // apart once more.
                       click_cell(wizard->id_page->grid, 3, 1);
                       EXPECT_EQ(selected_columns(wizard->id_page->grid), std::vector<int>{1});
                       press(wizard, wxID_FORWARD);
                   },
                   [&](wxDialog*) {
                       wxGrid* grid = wizard->data_page->grid;
                       // Moving on from the last collision gave 2; now 2 is the identifier, so the
                       // data goes to 1, column 0 of the grid.
                       EXPECT_EQ(selected_columns(grid), std::vector<int>{0}) << "data 2 on identifier 2: data 1";
                       EXPECT_EQ(grid->GetColSize(1), 0);
                       // The former identifier column must get its width back, or it would stay
                       // out of sight although it is now the data.
                       EXPECT_GT(grid->GetColSize(0), 0);
                       press(wizard, wxID_BACKWARD);
                   },
                   [&](wxDialog*) {
                       // Puts the identifiers back on the first column, which frees column 2 again
                       // and gives the final result of 1 and 3.
                       click_cell(wizard->id_page->grid, 3, 0);
                       press(wizard, wxID_FORWARD);
                   },
                   [&](wxDialog*) {
                       click_cell(wizard->data_page->grid, 3, 2);
                       EXPECT_EQ(selected_columns(wizard->data_page->grid), std::vector<int>{2});
                       press(wizard, wxID_FORWARD);
                   }});
    EXPECT_TRUE(wizard->run());
    EXPECT_EQ(wizard->id_page->column, 1u);
    EXPECT_EQ(wizard->data_page->column, 3u) << "BIR74 of the sheet, 1-based";
}

// Mend: a table wider than the wizard scrolls inside it: the preview stays
// inside its page, with scroll bars that take room beside it (the toolkit's
// overlay bars, shown only while the pointer moves, left the user no sign
// of the columns on the right), and its chosen column stays chosen while
// the preview scrolls to it and back.
TEST_F(wizard_fixture, a_wide_table_scrolls_inside_the_wizard_with_bars_in_sight) {
    scratch_folder scratch;
    std::string text = "id";
    // The table gets 41 columns with the identifiers and 41 lines with the title. Cells are 100
    // times the row plus the column, so row 3 has 307 in column 7 and no two cells of data are
    // equal.
    for (int c = 1; c <= 40; ++c) text += "\tindicator_" + std::to_string(c);
    text += "\r\n";
    for (int r = 1; r <= 40; ++r) {
        text += std::to_string(37000 + r);
        for (int c = 1; c <= 40; ++c) text += "\t" + std::to_string(r * 100 + c);
        text += "\r\n";
    }
    file = panel_test::native(scratch.write("wide.txt", text));
    // Set up by hand and not through open(), because that looks for its file among the fixtures.
    wizard = new tq_datcol_wiz(frame);
    wizard->file = file.get();
    wizard->with_id_page = false;
    // Column 35 lies far to the right, so the choice has to hold although the preview cannot show
    // it together with the first columns.
    wizard->data_page->column = 35;
    wizard->header = true;
    ASSERT_TRUE(wizard->read_preview());
    dialog_script script;
    script.expect({[&](wxDialog*) {
        wxGrid* grid = wizard->data_page->grid;
        ASSERT_EQ(grid->GetNumberCols(), 41);
        const std::vector<std::string> faults = test_gui::window_faults(wizard, kel_wxwin_work_area(wizard));
        // Each fault becomes a failure of its own, so one run names them together and the checks
        // below still take place.
        for (const std::string& fault : faults) ADD_FAILURE() << fault;
        // Makes sure that the table really is too wide. If the columns fitted, no horizontal bar
        // would be needed and the checks of the bars would say nothing.
        EXPECT_GT(grid->CellToRect(0, 40).GetRight(), grid->GetGridWindow()->GetClientSize().x)
            << "more columns than the preview shows";
        // Classic bars take their room from the preview's area.
        EXPECT_LT(grid->GetClientSize().y, grid->GetSize().y - 8) << "a horizontal bar beside the rows";
        // A bar drawn over the cells would leave the client area nearly as large as the grid. The
        // margin of 8 pixels keeps a mere border from passing for a bar.
        EXPECT_LT(grid->GetClientSize().x, grid->GetSize().x - 8) << "a vertical bar beside the columns";
        EXPECT_EQ(selected_columns(grid), std::vector<int>{35});
        // Goes to the last column and back, with time for the loop after each move, because the
        // choice could be lost while the grid repaints or handles the scrolling.
        grid->MakeCellVisible(0, 40);
        settle(50);
        grid->MakeCellVisible(0, 0);
        settle(50);
        EXPECT_EQ(selected_columns(grid), std::vector<int>{35}) << "kept while scrolled";
        press(wizard, wxID_FORWARD);
    }});
    EXPECT_TRUE(wizard->run());
    EXPECT_EQ(wizard->data_page->column, 35u);
}

TEST_F(wizard_fixture, cancel_changes_nothing) {
    open("nc_indicators.txt", false, 1, 4, false);
    ASSERT_TRUE(wizard->read_preview());
    dialog_script script;
    script.expect({[&](wxDialog*) {
        // The click changes the selection of the grid but not yet the page's column. That is
        // written at Finish, so after Cancel it still holds the 4 it was given.
        click_cell(wizard->data_page->grid, 2, 2);
        press(wizard, wxID_CANCEL);
    }});
    EXPECT_FALSE(wizard->run());
    EXPECT_EQ(wizard->data_page->column, 4u);
}

TEST_F(wizard_fixture, sources_that_cannot_be_shown_are_refused_with_their_message) {
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"nc_one_column.txt", "The data file must have at least one column of identifiers and one column of data"},
        {"nc_damaged.dbf", "Error while reading the file"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        open(c.file, false, 1, 1, false);
        // In place before read_preview(), which shows the message itself before it returns false.
        // run() is not called in this test, so no wizard comes up for such a source.
        dialog_script script;
        EXPECT_FALSE(wizard->read_preview());
        EXPECT_EQ(script.messages, std::vector<std::string>{c.message});
        EXPECT_EQ(script.captions, std::vector<std::string>{"Message"});
        // The next round makes a wizard of its own. The null pointer keeps TearDown from
        // destroying this one a second time.
        wizard->Destroy();
        wizard = nullptr;
        settle();
    }
}

// ---- the sheet chooser

struct sheet_names {
    // Holds pointers to strings made one by one with kel_create; destroying the list alone would
    // not free them, hence the destructor below.
    kel_owned<kel_list> list = kel_make<kel_list>();
    explicit sheet_names(std::initializer_list<const char*> names) {
        for (const char* name : names) EXPECT_NE(list->append(kel_create<kel_string>(name)), nullptr);
    }
    ~sheet_names() { kel_discard_items<kel_string>(list.get()); }
};

// A null string means that no sheet is checked. It gets a text of its own so that the table of
// answers can expect it like a name.
std::string name_of(const kel_string* s) { return s ? s->to_utf8() : "<none>"; }

TEST_F(wizard_fixture, the_sheet_chooser_checks_one_sheet_at_most) {
    sheet_names names({"births", "indicators"});
    kel_string current("indicators");
    struct answer {
        std::function<void(tq_xls_sheet*)> act;
        int result;
        const char* chosen;
    };
    // One row for each way out of the dialog: OK untouched, OK with the other sheet, OK with none,
    // and Cancel. A null in the last field means that the checked sheet is not looked at, as it
    // has no meaning after Cancel.
    const answer answers[] = {
        {[](tq_xls_sheet* d) { press(d, wxID_OK); }, wxID_OK, "indicators"},
        {[](tq_xls_sheet* d) {
             d->list->set_checked(1, true);
             EXPECT_FALSE(d->list->is_checked(2)) << "checking another sheet unchecks the current";
             press(d, wxID_OK);
         },
         wxID_OK, "births"},
        {[](tq_xls_sheet* d) {
             d->list->set_checked(2, false);
             press(d, wxID_OK);
         },
         wxID_OK, "<none>"},
        {[](tq_xls_sheet* d) {
             d->list->set_checked(1, true);
             press(d, wxID_CANCEL);
         },
         wxID_CANCEL, nullptr},
    };
    // Every round gets a new chooser with the same current sheet, so the checks at its start also
    // show that the answer before left no trace in the names.
    for (const answer& a : answers) {
        auto* chooser = new tq_xls_sheet(frame, tq_xls_sheet::default_id, wxString());
        chooser->set_sheets(names.list.get(), &current);
        dialog_script script;
        script.expect({[&](wxDialog*) {
            EXPECT_EQ(chooser->GetTitle(), "Choose the sheet");
            EXPECT_EQ(chooser->list->GetId(), 10002);
            EXPECT_EQ(chooser->list->GetItemCount(), 2);
            EXPECT_TRUE(chooser->list->is_checked(2)) << "the current sheet starts checked";
            EXPECT_FALSE(chooser->list->is_checked(1));
            EXPECT_EQ(text_of(chooser->FindWindow(wxID_CANCEL)->GetLabel()), "Cancel");
            a.act(chooser);
        }});
        // Blocks until the step has pressed a button. The checked sheet is read afterwards but
        // before Destroy(), while the list still exists.
        EXPECT_EQ(chooser->ShowModal(), a.result);
        if (a.chosen) {
            EXPECT_EQ(name_of(chooser->checked_sheet()), a.chosen);
        }
        chooser->Destroy();
        settle();
    }
}

TEST_F(wizard_fixture, the_sheet_list_grows_with_the_dialog) {
    sheet_names names({"only"});
    kel_string current("missing");
    auto* chooser = new tq_xls_sheet(frame, tq_xls_sheet::default_id, wxString());
    chooser->set_sheets(names.list.get(), &current);
    // Shown without a modal loop, so the test itself can resize the window and measure it; no
    // script is needed.
    chooser->Show();
    settle(100);
    EXPECT_EQ(chooser->list->GetItemCount(), 1);
    EXPECT_FALSE(chooser->list->is_checked(1)) << "no sheet of that name";
    // Measured after the loop has laid the dialog out; a size taken earlier could differ for
    // reasons other than the resizing.
    const wxSize before = chooser->list->GetSize();
    chooser->SetSize(wxSize(320, 400));
    settle(150);
    EXPECT_GT(chooser->list->GetSize().GetHeight(), before.GetHeight());
    const wxRect ok = chooser->FindWindow(wxID_OK)->GetRect();
    const wxRect cancel = chooser->FindWindow(wxID_CANCEL)->GetRect();
    // Cancel must end within 20 pixels of the right edge after the resizing, which holds only if
    // the buttons moved along with the corner.
    EXPECT_GT(cancel.GetRight(), chooser->GetClientSize().GetWidth() - 20) << "buttons at the bottom right";
    // The growing list must stop above the buttons and not run under them.
    EXPECT_GT(ok.GetTop(), chooser->list->GetRect().GetBottom());
    chooser->Destroy();
    settle();
}

}  // namespace

}  // namespace datcol_wizard_gui_test
