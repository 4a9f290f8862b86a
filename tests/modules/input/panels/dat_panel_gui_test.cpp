// The data-module panel in a live module diagram on the virtual display:
// a text file chosen and its BIR74 column taken through the column wizard,
// Apply joining the values the file gives (Ashe's last row, Wake missing),
// "Create a new file" writing a file the text reader reads back, a
// workbook of two sheets with the sheet chooser and the sheet's wizard,
// the qualities grid, and the type change refused above a child.
#include <wx/checkbox.h>
#include <wx/choicebk.h>
#include <wx/combobox.h>
#include <wx/grid.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "base/text/messages.h"
#include "modules/input/dat/datcol_model.h"
#include "modules/input/dat/datcol_wizard.h"
#include "modules/input/dat/mod_dat.h"
#include "modules/input/dat/param_dat.h"
#include "modules/input/dat/xls_sheet.h"
#include "tests/modules/input/input_support.h"
#include "tests/modules/input/panels/panel_gui_support.h"
#include "tests/modules/input/panels/panel_test_support.h"

namespace dat_panel_gui_test {

namespace {

using namespace panel_gui;
using input_test::fixture;

std::string value_of(wxWindow* panel, int id) {
    wxWindow* w = panel->FindWindow(id);
    if (auto* text = dynamic_cast<wxTextCtrl*>(w)) return text_of(text->GetValue());
    if (auto* combo = dynamic_cast<wxComboBox*>(w)) return text_of(combo->GetValue());
    return w ? text_of(w->GetLabel()) : "<none>";
}

// Per map object: its identifier and its value, or "----".
std::map<std::string, std::string> numbers(tq_mod_dat* dat) {
    // The list, the values and the flags run in parallel: the object at place i of the list owns
    // v[i] and f[i], so i must advance once per object, even for one without an identifier.
    std::map<std::string, std::string> out;
    kel_vect_list* list = dat->get_output_map();
    const double* v = dat->get_output_values();
    const std::uint8_t* f = dat->get_output_unavailable();
    // A module without output gives an empty map rather than a failure here. The test of the
    // failed join relies on this to show that nothing was put out.
    if (!list || !v || !f) return out;
    std::uint32_t i = 0;
    for (kel_vect_object* o : *list) {
        const kel_gid* id = o->get_id();
        std::ostringstream text;
        // The flag decides before the number is looked at, so what v[i] holds for a missing value
        // has no effect. Numbers are written with the stream's six significant digits: 1091 stays
        // "1091", while 1234567 would come out as "1.23457e+06" and no longer equal the text of
        // the expected file.
        if (f[i])
            text << "----";
        else
            text << v[i];
        // Objects without an identifier share the key "?", so the last of them replaces the
        // others. The same holds for two objects with one identifier, and the map then has fewer
        // entries than the list.
        out[id ? input_test::utf8(id->text) : "?"] = text.str();
        ++i;
    }
    return out;
}

// The expected values stay text, to be compared with what numbers() prints, the missing ones as
// "----" too. Row 0 is the title line and is skipped; the rows after it must have at least two
// cells, the identifier and the value.
std::map<std::string, std::string> expected_births() {
    std::map<std::string, std::string> out;
    const auto rows = input_test::read_table(fixture("nc_expected.txt"));
    for (std::size_t r = 1; r < rows.size(); ++r) out[rows[r][0]] = rows[r][1];
    return out;
}

// Setting the value of a combo box from code sends no selection event, so the event is built by
// hand and handed to the combo's handler. ProcessEvent runs the panel's reaction before it
// returns, and the caller can check enabled controls at once. A failed ASSERT here leaves this
// helper but not the test that called it.
void choose_type(wxWindow* panel, const char* text) {
    auto* combo = dynamic_cast<wxComboBox*>(panel->FindWindow(tq_dat_id_type));
    ASSERT_NE(combo, nullptr);
    combo->SetValue(text);
    wxCommandEvent event(wxEVT_COMBOBOX, tq_dat_id_type);
    event.SetEventObject(combo);
    combo->GetEventHandler()->ProcessEvent(event);
}

// SetSelection, unlike ChangeSelection, sends the page-changing events, so the panel reacts as it
// would to a user's choice.
void choose_page(wxWindow* panel, int page) {
    auto* book = dynamic_cast<wxChoicebook*>(panel->FindWindow(tq_dat_id_book));
    ASSERT_NE(book, nullptr);
    book->SetSelection(static_cast<size_t>(page));
    settle(30);
}

// The counties as squares, a data module below them, in a live diagram.
struct data_diagram {
    // The order of the members matters: the folder is made first, because the preference takes its
    // path, and goes last, after the diagram whose modules read files in it.
    scratch_folder folder;
    panel_test::working_folder_preference work{folder.path()};
    input_diagram d;
    dg_diagicon* map_icon = nullptr;
    dg_diagicon* dat_icon = nullptr;
    tq_mod_dat* dat = nullptr;
    dg_param* window = nullptr;
    dg_panel* panel = nullptr;
    file_answers files;

    // A constructor cannot use gtest's ASSERT macros, so a failed step returns early or is noted
    // with EXPECT, and panel stays null. That is why the tests begin by asserting that s.panel is
    // not null.
    data_diagram() {
        const std::string map_file = input_test::write_nc_map(folder);
        map_icon = d.add(dg_family::map, dg_module_type::none, 40, 40);
        dat_icon = d.add(dg_family::data, dg_module_type::none, 160, 40);
        if (!map_icon || !dat_icon) return;
        kel_owned<kel_path> path = panel_test::native(map_file);
        // The cast rests on the family asked for in d.add above. The map gets its file before the
        // data module is connected below it, so the first run already has counties to join.
        static_cast<tq_mod_map*>(map_icon->module())->set_path(path.get(), true, nullptr);
        dat = static_cast<tq_mod_dat*>(dat_icon->module());
        EXPECT_TRUE(map_icon->connect_to(dat_icon));
        // The first run is waited for and its posted messages are dropped before the window opens.
        // What take_posted() returns later was therefore caused by the test's own steps.
        EXPECT_TRUE(d.wait());
        (void)d.handler->take_posted();
        window = d.open(dat_icon);
        panel = window ? window->panel : nullptr;
        files.watched = d.frame;
    }
    // Close(true) does not let the window veto its closing. The loop then gets time to finish the
    // closing while the diagram and the folder still exist, since the members are destroyed after
    // this body.
    ~data_diagram() {
        if (window) window->Close(true);
        settle(50);
    }
    // Needs a panel, so it may be called only after the test has asserted that there is one.
    tq_paramh_dat* handler() const { return static_cast<tq_paramh_dat*>(panel->handler.get()); }
    // Waits for the run that Apply starts, so the module's state can be read on return. The wait
    // succeeding says that the run ended, not that the module succeeded: the dBase test passes
    // through here with a failed join.
    void apply() {
        press(window, dg_param_id_apply);
        EXPECT_TRUE(d.wait());
    }
};

TEST(DataPanel, BirthsOfATextFileThroughTheWizard) {
    data_diagram s;
    ASSERT_NE(s.panel, nullptr);
    ASSERT_NE(dynamic_cast<tq_param_dat*>(s.panel), nullptr) << "the factory made the data panel";
    auto* book = dynamic_cast<wxChoicebook*>(s.panel->FindWindow(tq_dat_id_book));
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->GetSelection(), 4) << "no source: Internal";
    EXPECT_EQ(text_of(book->GetPageText(0)), "Text file");
    EXPECT_EQ(text_of(book->GetPageText(4)), "Internal");
    EXPECT_EQ(value_of(s.panel, tq_dat_id_type), "Numeric data");
    // Numeric data has use for neither the matrix choice nor the qualities; the last test of this
    // file turns them on by changing the type.
    EXPECT_FALSE(enabled(s.panel, tq_dat_id_file_matrix));
    EXPECT_FALSE(enabled(s.panel, tq_dat_id_qualities));

    choose_page(s.panel, 0);
    std::filesystem::copy_file(fixture("nc_indicators.txt"), s.folder / "indicators.txt");
    // The answer must be in place before the button is pressed, because the panel asks for the
    // file while press() is still running.
    s.files.answers = {s.folder / "indicators.txt"};
    press(s.panel, tq_dat_id_choose_file);
    ASSERT_EQ(s.files.requests.size(), 1u);
    EXPECT_EQ(offered_types(s.files.requests[0]), 3);
    EXPECT_TRUE(s.files.requests[0].wildcard.Contains("*.dbf"));
    // The watched window is the diagram's frame, set in the constructor of data_diagram. It was
    // disabled at the moment of the request, so the diagram could not be changed behind the file
    // dialog.
    EXPECT_FALSE(s.files.watched_enabled[0]);
    EXPECT_EQ(value_of(s.panel, tq_dat_id_file_path), "...  indicators.txt");
    // Mend: the window says which column it reads, as the file counts its
    // columns, and by its name once the first row names them.
    EXPECT_EQ(value_of(s.panel, tq_dat_id_file_column_read), "Column 2");

    {
        // The steps are handed over before the button is pressed: the wizard is modal, so press()
        // comes back only once the wizard has closed, and the step has to run from inside its
        // loop.
        dialog_script script;
        script.expect({[](wxDialog* wizard) {
            auto* grid = dynamic_cast<wxGrid*>(wizard->FindWindow(tq_datcoldata::id_grid));
            ASSERT_NE(grid, nullptr);
            EXPECT_EQ(grid->GetNumberRows(), 30);
            EXPECT_EQ(selected_columns(grid), std::vector<int>{2})
                << "numeric data: not the names of column 1 but BIR74, the first column of numbers";
            // Going to the names and back shows that the wizard's own proposal does not bind the
            // user, and leaves the click on column 2 as the choice that Finish takes.
            click_cell(grid, 5, 1);
            EXPECT_EQ(selected_columns(grid), std::vector<int>{1}) << "the user may still choose the names";
            click_cell(grid, 5, 2);
            EXPECT_EQ(selected_columns(grid), std::vector<int>{2});
            auto* header = dynamic_cast<wxCheckBox*>(wizard->FindWindow(tq_datcoldata::id_header));
            ASSERT_NE(header, nullptr);
            // SetValue sends no event, so the flag reaches the panel only if the wizard reads the
            // box itself when it finishes.
            header->SetValue(true);
            press(wizard, wxID_FORWARD);
        }});
        press(s.panel, tq_dat_id_file_columns);
    }
    // The column of a file is counted from 0, the identifiers being 0, while the window counts
    // from 1. BIR74 is thus 2 in the state and "Column 3" on the panel, and its name is added
    // because the header flag is now set.
    EXPECT_EQ(s.handler()->state().remembered.column, 2);
    EXPECT_TRUE(s.handler()->state().remembered.has_header);
    EXPECT_EQ(value_of(s.panel, tq_dat_id_file_column_read), "Column 3 : BIR74");

    s.apply();
    // Taking the messages also empties the list, so the same check after the second Apply sees
    // that press alone.
    EXPECT_EQ(s.d.handler->take_posted(), std::vector<std::string>{"NEWPARAM"});
    ASSERT_TRUE(s.dat->is_done()) << input_test::report_of(*s.dat);
    const std::map<std::string, std::string> values = numbers(s.dat);
    EXPECT_EQ(values, expected_births());
    EXPECT_EQ(values.at("37009"), "1") << "Ashe: the file's last row";
    EXPECT_EQ(values.at("37183"), "----") << "Wake: no row";
    // The module got the column in the count of the panel's state, from 0, not as the 3 shown to
    // the user.
    EXPECT_EQ(s.dat->column_nb, 2);
    EXPECT_TRUE(s.dat->has_header);
    EXPECT_EQ(book->GetSelection(), 0) << "reloaded on its page";
    settle(150);
    // The picture is for the eye and nothing is expected of it, so the result of the test does not
    // depend on the variable.
    if (std::getenv("OSTREL_KEEP_RENDERS")) {
        scratch_folder shots;
        diagram_test::keep_render(diagram_test::grab_screen(shots / "shot.png"), "data_panel_file.png");
    }

    // Apply again without a change: reloaded all the same.
    press(s.window, dg_param_id_apply);
    EXPECT_TRUE(s.d.wait());
    EXPECT_EQ(s.d.handler->take_posted(), std::vector<std::string>{"NEWPARAM"});

    // A new file from the module's values, read back by the text reader.
    auto* matrix = dynamic_cast<wxRadioBox*>(s.panel->FindWindow(tq_dat_id_file_matrix));
    // Matrix layout is set on purpose, to see that creating a file of numeric data puts the choice
    // back to 0.
    matrix->SetSelection(1);
    // The answer ends in .csv but the panel writes and shows written.txt: the extension is
    // replaced by that of a text file.
    s.files.answers = {s.folder / "written.csv"};
    press(s.panel, tq_dat_id_create_file);
    ASSERT_EQ(s.files.requests.size(), 2u);
    EXPECT_EQ(offered_types(s.files.requests[1]), 2);
    EXPECT_EQ(text_of(s.files.requests[1].message), "Choose the file");
    EXPECT_EQ(value_of(s.panel, tq_dat_id_file_path), "...  written.txt");
    EXPECT_EQ(matrix->GetSelection(), 0);
    EXPECT_TRUE(s.handler()->state().remembered.has_header);
    ASSERT_TRUE(std::filesystem::exists(s.folder / "written.txt"));
    tq_datcol_preview written;
    kel_owned<kel_path> written_path = panel_test::native(s.folder / "written.txt");
    // A null result means that the file was read; otherwise read() returns what went wrong. The
    // preview gives the column count and the title, and the complete file is read again below for
    // its values.
    ASSERT_EQ(written.read(written_path.get(), ""), nullptr);
    ASSERT_EQ(written.column_count(), 2u);
    EXPECT_EQ(written.rows()[0][0], "id");
    std::map<std::string, std::string> read_back;
    // Lines that do not split into two cells, such as a blank one at the end, are left out. The
    // title line is kept under the key "id" and therefore counts in the size checked below.
    for (const auto& table : input_test::read_table(s.folder / "written.txt"))
        if (table.size() == 2) read_back[table[0]] = table[1];
    EXPECT_EQ(read_back.at("37009"), "1");
    EXPECT_EQ(read_back.at("37183"), "----");
    // A county written twice would fall on one key and lower the sum, so 101 also shows that the
    // identifiers are distinct.
    EXPECT_EQ(read_back.size(), 101u) << "the title line and the 100 counties";
}

// A new user's road with the counties' own dBase table: the wizard shows
// its field names above its records, numbers in their shortest form, and
// opens on a column of numbers; the table's identifiers are its first
// field (AREA), which no county of a map identified by FIPS carries, so
// Apply fails and the panel says so, naming an identifier of each side.
TEST(DataPanel, ADbaseTableThatMatchesNoCountyIsSaid) {
    data_diagram s;
    ASSERT_NE(s.panel, nullptr);
    choose_page(s.panel, 0);
    std::filesystem::copy_file(ostrel_test::fixture_file("modules/quant/nc.dbf"), s.folder / "nc.dbf");
    s.files.answers = {s.folder / "nc.dbf"};
    press(s.panel, tq_dat_id_choose_file);
    {
        dialog_script script;
        script.expect({[](wxDialog* wizard) {
            auto* grid = dynamic_cast<wxGrid*>(wizard->FindWindow(tq_datcoldata::id_grid));
            ASSERT_NE(grid, nullptr);
            ASSERT_EQ(grid->GetNumberCols(), 14);
            EXPECT_EQ(grid->GetNumberRows(), 30) << "the field names and 29 records";
            const std::vector<std::string> names = {"AREA", "PERIMETER", "CNTY_",    "CNTY_ID", "NAME",
                                                    "FIPS", "FIPSNO",    "CRESS_ID", "BIR74"};
            // The first nine of the 14 names are compared, up to BIR74 at index 8, the column that
            // is clicked below.
            for (int c = 0; c < static_cast<int>(names.size()); ++c)
                EXPECT_EQ(text_of(grid->GetCellValue(0, c)), names[c]);
            EXPECT_EQ(text_of(grid->GetCellValue(1, 0)), "0.114") << "Ashe's AREA, not 0.114000000000000";
            EXPECT_EQ(text_of(grid->GetCellValue(1, 4)), "Ashe");
            EXPECT_EQ(text_of(grid->GetCellValue(1, 8)), "1091");
            EXPECT_EQ(grid->GetCellBackgroundColour(1, 0), grid->GetLabelBackgroundColour()) << "the identifiers";
            // The remembered column 1 already holds numbers here, so the wizard leaves it, where
            // the text file's column of names had to give way.
            EXPECT_EQ(selected_columns(grid), std::vector<int>{1}) << "PERIMETER: numbers";
            click_cell(grid, 6, 8);
            EXPECT_EQ(selected_columns(grid), std::vector<int>{8});
            press(wizard, wxID_FORWARD);
        }});
        press(s.panel, tq_dat_id_file_columns);
    }
    EXPECT_EQ(s.handler()->state().remembered.column, 8) << "BIR74";

    // Made before Apply, since the message box comes up while the run is being waited for. The
    // wizard's script has gone out of scope by then, so this one holds Apply's messages alone.
    dialog_script boxes;
    s.apply();
    EXPECT_TRUE(s.dat->has_failed());
    const std::vector<std::string> said = boxes.take_messages();
    ASSERT_EQ(said.size(), 1u) << "the failed join is said";
    EXPECT_EQ(said[0], "An error occurred in the module '" + s.dat->get_name()->to_utf8() +
                           "'. Do you want to see the details?");
    // The box only offers the details; the reason stands in the module's report. Each identifier
    // quoted there is the first of its side: 0.114 from Ashe's record and 37009 from the map.
    const std::string report = input_test::report_of(*s.dat);
    EXPECT_NE(report.find("No row of the table matches an object of the map: the table's identifiers read like "
                          "\"0.114\", the map's like \"37009\""),
              std::string::npos)
        << report;
    // A join that matched nothing and still counted as done would give one "----" for each county
    // here. The map is empty because the failed module has no output at all.
    EXPECT_TRUE(numbers(s.dat).empty()) << "no column of \"----\" passed off as data";
}

TEST(DataPanel, AWorkbookSheetChosenAndItsColumns) {
    data_diagram s;
    ASSERT_NE(s.panel, nullptr);
    choose_page(s.panel, 1);
    std::filesystem::copy_file(fixture("nc_two_sheets.xls"), s.folder / "two.xls");
    dialog_script script;
    // Without a workbook the button must lead to a message and not to a wizard, so the script has
    // no step prepared and merely collects what is said.
    press(s.panel, tq_dat_id_sheet_columns);
    EXPECT_EQ(script.take_messages(), std::vector<std::string>{"Unreadable Excel file"}) << "no workbook yet";

    s.files.answers = {s.folder / "two.xls"};
    press(s.panel, tq_dat_id_choose_workbook);
    EXPECT_EQ(offered_types(s.files.requests.at(0)), 1);
    EXPECT_EQ(value_of(s.panel, tq_dat_id_workbook_path), "...  two.xls");
    EXPECT_EQ(value_of(s.panel, tq_dat_id_sheet), "births") << "the first sheet";
    // The names of the sheets are kept in the working tree as soon as the workbook is chosen,
    // which lets the sheet chooser be filled from them.
    EXPECT_EQ(panel_test::strings_of(s.handler()->working_tree.get(), "xls_sheets"),
              (std::vector<std::string>{"births", "indicators"}));

    // Cancel keeps the sheet; OK with another one takes it and resets the
    // columns; OK with none keeps it.
    script.expect({[](wxDialog* d) {
        auto* chooser = dynamic_cast<tq_xls_sheet*>(d);
        ASSERT_NE(chooser, nullptr);
        // The list counts its items from 1: births is 1 and indicators is 2.
        EXPECT_TRUE(chooser->list->is_checked(1));
        chooser->list->set_checked(2, true);
        press(d, wxID_CANCEL);
    }});
    press(s.panel, tq_dat_id_choose_sheet);
    EXPECT_EQ(value_of(s.panel, tq_dat_id_sheet), "births");
    script.expect({[](wxDialog* d) {
        static_cast<tq_xls_sheet*>(d)->list->set_checked(2, true);
        press(d, wxID_OK);
    }});
    press(s.panel, tq_dat_id_choose_sheet);
    EXPECT_EQ(value_of(s.panel, tq_dat_id_sheet), "indicators");
    EXPECT_EQ(panel_test::string_of(s.handler()->working_tree.get(), "xls_sheet_name"), "indicators");
    // 0 stands for a column not chosen yet, as columns of a sheet are counted from 1. The columns
    // of the former sheet would mean nothing in the new one.
    EXPECT_EQ(s.handler()->state().remembered.xls_col_id, 0);
    EXPECT_EQ(s.handler()->state().remembered.xls_col_data, 0);
    script.expect({[](wxDialog* d) {
        auto* chooser = static_cast<tq_xls_sheet*>(d);
        EXPECT_TRUE(chooser->list->is_checked(2)) << "the current sheet checked";
        chooser->list->set_checked(2, false);
        press(d, wxID_OK);
    }});
    press(s.panel, tq_dat_id_choose_sheet);
    EXPECT_EQ(value_of(s.panel, tq_dat_id_sheet), "indicators");

    // The sheet's wizard: identifier 1, data 1 becomes 2, the names, which
    // give way to BIR74 (3), the first column of numbers.
    script.expect({[](wxDialog* wizard) {
                       // The reset identifier column 0 is taken as column 1, which is column 0 of
                       // the grid.
                       auto* grid = dynamic_cast<wxGrid*>(wizard->FindWindow(tq_datcolid::id_grid));
                       ASSERT_NE(grid, nullptr);
                       EXPECT_EQ(selected_columns(grid), std::vector<int>{0});
                       press(wizard, wxID_FORWARD);
                   },
                   [](wxDialog* wizard) {
                       auto* grid = dynamic_cast<wxGrid*>(wizard->FindWindow(tq_datcoldata::id_grid));
                       EXPECT_EQ(selected_columns(grid), std::vector<int>{2});
                       // The names are clicked first so that the last click really changes the
                       // column. Without it the test could not tell a click from the wizard's
                       // proposal.
                       click_cell(grid, 4, 1);
                       click_cell(grid, 4, 2);
                       dynamic_cast<wxCheckBox*>(wizard->FindWindow(tq_datcoldata::id_header))->SetValue(true);
                       press(wizard, wxID_FORWARD);
                   }});
    press(s.panel, tq_dat_id_sheet_columns);
    // Columns of a sheet are counted from 1 and those of a file from 0, so BIR74 is 3 here and was
    // 2 for the text file, though it stands in the same place.
    EXPECT_EQ(s.handler()->state().remembered.xls_col_id, 1);
    EXPECT_EQ(s.handler()->state().remembered.xls_col_data, 3);
    EXPECT_TRUE(s.handler()->state().remembered.xls_has_header);

    s.apply();
    ASSERT_TRUE(s.dat->is_done()) << input_test::report_of(*s.dat);
    EXPECT_EQ(s.dat->xls_sheet_name, "indicators");
    // The same expected table serves both sources, so a slip of one column in the sheet's count
    // would show up here.
    EXPECT_EQ(numbers(s.dat), expected_births()) << "the sheet holds the file's table";
    // The messages were taken after the first press, so this covers the choosers, the wizard and
    // Apply.
    EXPECT_TRUE(script.messages.empty());
}

TEST(DataPanel, QualitiesAndATypeChangeRefusedAboveAChild) {
    data_diagram s;
    ASSERT_NE(s.panel, nullptr);
    // Qualitative data enables the grid; rows numbered onwards.
    choose_type(s.panel, "Qualitative data");
    EXPECT_TRUE(enabled(s.panel, tq_dat_id_qualities));
    EXPECT_TRUE(enabled(s.panel, tq_dat_id_add_quality));
    EXPECT_FALSE(enabled(s.panel, tq_dat_id_file_matrix));
    auto* grid = dynamic_cast<wxGrid*>(s.panel->FindWindow(tq_dat_id_qualities));
    // Two rows are added, one is deleted and one is added again. The new row is named "3" although
    // it is the second, because a number once given is not used again and two qualities cannot end
    // up with one name.
    press(s.panel, tq_dat_id_add_quality);
    press(s.panel, tq_dat_id_add_quality);
    press(s.panel, tq_dat_id_delete_quality);
    press(s.panel, tq_dat_id_add_quality);
    ASSERT_EQ(grid->GetNumberRows(), 2);
    EXPECT_EQ(text_of(grid->GetCellValue(1, 0)), "3");
    EXPECT_GE(grid->GetColSize(0), 250) << "the names' column spans the grid";
    grid->SetCellValue(0, 0, "forest");
    // The type goes to a matrix and back while "forest" stands in the grid. Disabling the grid
    // must not empty it, as the parameters saved below show.
    choose_type(s.panel, "Quantified matrix");
    EXPECT_TRUE(enabled(s.panel, tq_dat_id_file_matrix));
    EXPECT_TRUE(enabled(s.panel, tq_dat_id_xls_matrix));
    EXPECT_FALSE(enabled(s.panel, tq_dat_id_qualities));
    choose_type(s.panel, "Qualitative data");
    settle(100);
    if (std::getenv("OSTREL_KEEP_RENDERS")) {
        scratch_folder shots;
        diagram_test::keep_render(diagram_test::grab_screen(shots / "shot.png"), "data_panel_qualities.png");
    }
    // Accepted without a child.
    dialog_script script;
    s.apply();
    EXPECT_TRUE(script.take_messages().empty());
    EXPECT_EQ(s.dat->output_type(), dg_data_type::qualitative);
    // The caller owns the tree that save_parameters() returns. It is read from the module and not
    // from the panel, so it proves that Apply carried the names over.
    kel_owned<kel_data_tree> saved(s.dat->save_parameters());
    EXPECT_EQ(panel_test::strings_of(saved.get(), "qualities"), (std::vector<std::string>{"forest", "3"}));

    // Refused above a child: nothing reaches the module.
    dg_diagicon* quant = s.d.add(dg_family::processing, dg_module_type::quantization, 280, 40);
    ASSERT_NE(quant, nullptr);
    s.d.frame->Raise();
    (void)s.dat_icon->connect_to(quant);
    EXPECT_TRUE(s.d.wait());
    // The result of connect_to is not looked at; this is the check that counts, because without a
    // child the change of type would be accepted.
    ASSERT_FALSE(s.dat->has_no_children());
    choose_type(s.panel, "Alphabetic data");
    (void)s.d.handler->take_posted();
    // The messages were emptied just before, so an empty list afterwards means that the refused
    // Apply posted nothing and started no run.
    press(s.window, dg_param_id_apply);
    EXPECT_EQ(script.take_messages(),
              std::vector<std::string>{"The data type cannot be changed while the module's output is connected"});
    EXPECT_TRUE(s.d.handler->take_posted().empty());
    EXPECT_EQ(s.dat->output_type(), dg_data_type::qualitative);
    // A double quote in the ODBC password is refused too.
    choose_type(s.panel, "Qualitative data");
    // The type was first put back to the module's own, or its refusal would be said instead of the
    // password's. ChangeValue sends no text event, so the password is found when Apply reads the
    // box.
    dynamic_cast<wxTextCtrl*>(s.panel->FindWindow(tq_dat_id_src_psswd))->ChangeValue("a\"b");
    press(s.window, dg_param_id_apply);
    EXPECT_EQ(script.take_messages(), std::vector<std::string>{"The password cannot contain a double quote (\")"});
}

}  // namespace

}  // namespace dat_panel_gui_test
