// The map column wizard on the virtual display, run modally and driven from
// its event loop: the grids against what `ogrinfo -al` reads from the same
// maps (tables made once by tests/fixtures/columnwizard/make_column_tables.py),
// real clicks and drags on the grids (wxUIActionSimulator), Next, Back,
// Finish and Cancel through the wizard's own buttons.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/io/path.h"
#include "mapfiles/columnwizard/column_wizard.h"
#include "tests/support/button_press.h"
#include "tests/support/fixtures.h"
#include "tests/support/modal_script.h"

namespace {

using table = std::vector<std::vector<std::string>>;

// The buffer from ToUTF8() lives until the end of the statement, so its text is copied into the
// string before it goes.
std::string text_of(const wxString& s) { return std::string(s.ToUTF8().data()); }

// A tab-separated table of the fixtures, one row a line.
table read_table(const std::string& name) {
    std::ifstream in(ostrel_test::fixture_file(name));
    table rows;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cells;
        std::stringstream fields(line);
        for (std::string cell; std::getline(fields, cell, '\t');) cells.push_back(cell);
        // getline yields no field after a final tab, so "a\tb\t" would give two cells; the empty
        // third one is added here to keep the row as wide as the grid's.
        if (!line.empty() && line.back() == '\t') cells.emplace_back();
        rows.push_back(cells);
    }
    return rows;
}

// The table with every cell that holds a number with a fraction (ogrinfo
// writes a dBase number as the file pads it, "0.114000000000000"; the grid
// gives its shortest form, "0.114") written alike, so that the tables
// compare by value there and by text everywhere else.
table by_value(table rows) {
    for (auto& row : rows)
        for (std::string& cell : row) {
            // Whole numbers and plain words are left as they are, so a difference such as "1091"
            // against "1091.0" still shows.
            if (cell.find('.') == std::string::npos) continue;
            char* end = nullptr;
            const double v = std::strtod(cell.c_str(), &end);
            // Only a cell that is a number to its very end is rewritten; text that merely contains
            // a dot keeps its spelling.
            if (end && *end == 0) {
                char text[40];
                // Seventeen significant digits tell any two doubles apart, so cells come out alike
                // only when they parse to the same value: "0.114000000000000" and "0.114" do.
                std::snprintf(text, sizeof text, "%.17g", v);
                cell = text;
            }
        }
    return rows;
}

// Lets the event loop run for at least the given time, so that simulated input, scrolling and
// delayed deletions take effect before the next line looks at the result.
void settle(int milliseconds = 40) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        wxTheApp->ProcessPendingEvents();
        wxYield();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Reads the grid row by row; a grid without rows gives an empty table, whatever its number of
// columns.
table cells_of(wxGrid* grid) {
    table rows(static_cast<std::size_t>(grid->GetNumberRows()));
    for (int r = 0; r < grid->GetNumberRows(); ++r)
        for (int c = 0; c < grid->GetNumberCols(); ++c)
            rows[std::size_t(r)].push_back(text_of(grid->GetCellValue(r, c)));
    return rows;
}

// The selected columns, 1-based.
std::vector<int> selected_columns(wxGrid* grid) {
    std::vector<int> columns;
    // wxGrid counts columns from 0, the wizard's choices count from 1; the shift lets tests
    // compare the two directly.
    for (int c : grid->GetSelectedCols()) columns.push_back(c + 1);
    return columns;
}

// A point of the cell (0-based) on the screen, the cell scrolled into view.
wxPoint screen_point(wxGrid* grid, int row, int column) {
    // Scrolling comes first and is given time to settle, because the position worked out below
    // depends on the scroll offset.
    grid->MakeCellVisible(row, column);
    settle();
    const wxRect cell = grid->CellToRect(row, column);
    int x = 0, y = 0;
    // CellToRect answers in the coordinates of the whole grid; this turns them into those of the
    // visible window.
    grid->CalcScrolledPosition(cell.x, cell.y, &x, &y);
    const wxSize shown = grid->GetGridWindow()->GetClientSize();
    // A column may run past the window's right edge, and its middle might then lie outside. The
    // point is taken from the visible part: a cell at x 300, 200 wide, in a window 400 wide gives
    // 350 instead of 400.
    const int right = std::min(x + cell.width, shown.x);
    return grid->GetGridWindow()->ClientToScreen(wxPoint((x + right) / 2, y + cell.height / 2));
}

void click_cell(wxGrid* grid, int row, int column) {
    wxUIActionSimulator mouse;
    mouse.MouseMove(screen_point(grid, row, column));
    // The move has to be processed before the press, or the click could arrive with the pointer
    // still elsewhere.
    settle();
    mouse.MouseClick();
    settle();
}

// Presses on the first cell, moves over the columns between and releases
// on the last.
void drag_over(wxGrid* grid, int row, int from_column, int to_column) {
    wxUIActionSimulator mouse;
    mouse.MouseMove(screen_point(grid, row, from_column));
    settle();
    mouse.MouseDown();
    settle();
    // Stops at each column in turn so that the grid sees the motion as a drag. The loop counts
    // upwards, so to_column must not be less than from_column.
    for (int c = from_column; c <= to_column; ++c) {
        mouse.MouseMove(screen_point(grid, row, c));
        settle();
    }
    mouse.MouseUp();
    settle();
}

using test_gui::press_button;

// Runs the wizard modally with the steps as its script and returns true when it was finished,
// false when it was cancelled. The steps capture the test's locals by reference, which works
// because the call returns only after the modal run.
bool run_with(kel_mifcol_wiz* wizard, std::deque<std::function<void()>> steps) {
    const bool finished = test_gui::run_scripted(wizard, std::move(steps), 40);
    settle();
    return finished;
}

// Holds the parent frame, the wizard under test and the path it reads. The path is a member
// because the wizard is given its address, so it has to outlast the local scope of open().
struct wizard_fixture : ::testing::Test {
    wxFrame* frame = nullptr;
    kel_mifcol_wiz* wizard = nullptr;
    kel_path map;

    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "document", wxPoint(0, 0), wxSize(400, 300));
        frame->Show();
        settle();
    }
    // Makes a new wizard and overwrites the pointer, so a test that opens several maps must
    // destroy the previous wizard first.
    void open(const std::string& path) {
        ASSERT_TRUE(map.set_native_text(path.c_str()));
        wizard = new kel_mifcol_wiz(frame);
        wizard->set_map_path(&map);
    }
    void TearDown() override {
        // The wizard is a child of the frame and has to go first: destroying the frame takes its
        // children along and would leave this pointer dangling. It is null when a test has already
        // destroyed its last wizard.
        if (wizard) wizard->Destroy();
        frame->Destroy();
        // A frame is not deleted inside Destroy() but later from the event loop, so the loop gets
        // a turn before the next test begins.
        settle();
    }
    bool on_page_1() const { return wizard->GetCurrentPage() == wizard->id_page; }
    bool on_page_2() const { return wizard->GetCurrentPage() == wizard->name_page; }
};

TEST_F(wizard_fixture, grids_hold_the_attribute_tables_as_ogrinfo_reads_them) {
    struct row {
        std::string map, oracle;
        int grid_rows;
    };
    // Where the first row holds the names, grid_rows counts it too: 30 rows are the names and 29
    // records, 6 rows the names and 5.
    const std::vector<row> rows = {
        // The names and the first 29 of 100 records.
        {"shapefile/nc.shp", "columnwizard/nc_shp.tsv", 30},
        {"columnwizard/nc28.shp", "columnwizard/nc28_shp.tsv", 29},
        // Features numbered from 1, below the limit of 30.
        {"mapinfo/nc.tab", "columnwizard/nc_tab.tsv", 30},
        {"mapinfo/nc.mif", "columnwizard/nc_mif.tsv", 30},
        {"columnwizard/nc5.mif", "columnwizard/nc5_mif.tsv", 6},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.map);
        open(ostrel_test::fixture_file(r.map));
        const table oracle = read_table(r.oracle);
        // The expected tables may hold more rows than the grid shows, so they are cut to its
        // length. Each must have at least grid_rows rows for the end iterator to be valid.
        const table expected(oracle.begin(), oracle.begin() + r.grid_rows);
        const bool finished = run_with(wizard, {[&] {
                                                    ASSERT_TRUE(on_page_1());
                                                    wxGrid* grid = wizard->id_page->grid;
                                                    EXPECT_EQ(grid->GetId(), 10003);
                                                    EXPECT_EQ(grid->GetNumberRows(), r.grid_rows);
                                                    EXPECT_EQ(grid->GetNumberCols(), 14);
                                                    // Both sides go through by_value, since the padding
                                                    // of fractions differs between the two sources.
                                                    EXPECT_EQ(by_value(cells_of(grid)), by_value(expected));
                                                    // A shapefile's numbers in their shortest form.
                                                    if (std::string(r.map).ends_with(".shp")) {
                                                        // Compared as raw text, because by_value above would
                                                        // hide a padded number. Row 1 is the first record,
                                                        // below the names.
                                                        EXPECT_EQ(text_of(grid->GetCellValue(1, 0)), "0.114");
                                                        EXPECT_EQ(text_of(grid->GetCellValue(1, 8)), "1091");
                                                    }
                                                    // The last cell of the grid; rows and columns count
                                                    // from 0 here, so column 13 is the fourteenth.
                                                    EXPECT_TRUE(grid->IsReadOnly(r.grid_rows - 1, 13));
                                                    // Without a preset the first page starts on column 1
                                                    // and the second, checked in the next step, on
                                                    // column 2.
                                                    EXPECT_EQ(selected_columns(grid), std::vector<int>{1});
                                                    press_button(wizard, wxID_FORWARD);
                                                },
                                                [&] {
                                                    ASSERT_TRUE(on_page_2());
                                                    wxGrid* grid = wizard->name_page->grid;
                                                    EXPECT_EQ(grid->GetId(), 10006);
                                                    EXPECT_EQ(by_value(cells_of(grid)), by_value(expected));
                                                    EXPECT_EQ(selected_columns(grid), std::vector<int>{2});
                                                    // The wizard's Next button turns into Finish on the
                                                    // last page and keeps its id, so the same press ends
                                                    // the run.
                                                    press_button(wizard, wxID_FORWARD);  // Finish
                                                }});
        EXPECT_TRUE(finished);
        EXPECT_EQ(wizard->get_id_column(), 1u);
        EXPECT_EQ(wizard->get_name_column(), 2u);
        wizard->Destroy();
        // Cleared so that TearDown does not destroy the same wizard a second time after the last
        // round.
        wizard = nullptr;
        settle();
    }
}

TEST_F(wizard_fixture, clicks_and_drags_keep_one_column) {
    open(ostrel_test::fixture_file("mapinfo/nc.tab"));
    const bool finished = run_with(wizard, {[&] {
                                                wxGrid* grid = wizard->id_page->grid;
                                                // Column 3 counted from 0 is the fourth, which is
                                                // why the selection and the final choice read 4.
                                                click_cell(grid, 2, 3);
                                                EXPECT_EQ(selected_columns(grid), std::vector<int>{4});
                                                press_button(wizard, wxID_FORWARD);
                                            },
                                            [&] {
                                                ASSERT_TRUE(on_page_2());
                                                wxGrid* grid = wizard->name_page->grid;
                                                // From the cursor's column 2 over to column 5.
                                                click_cell(grid, 3, 1);
                                                EXPECT_EQ(selected_columns(grid), std::vector<int>{2});
                                                // The drag crosses columns 2 to 5 in the wizard's
                                                // counting. A plain grid could leave a whole block
                                                // selected; here only the column under the release
                                                // may remain.
                                                drag_over(grid, 3, 1, 4);
                                                EXPECT_EQ(selected_columns(grid), std::vector<int>{5});
                                                press_button(wizard, wxID_FORWARD);
                                            }});
    EXPECT_TRUE(finished);
    EXPECT_EQ(wizard->get_id_column(), 4u);
    EXPECT_EQ(wizard->get_name_column(), 5u);
}

TEST_F(wizard_fixture, back_reads_the_map_again_and_keeps_the_choice) {
    open(ostrel_test::fixture_file("shapefile/nc.shp"));
    // Declared outside the steps because the first one fills it and the third compares against it
    // after going back.
    table first;
    const bool finished = run_with(wizard, {[&] {
                                                wxGrid* grid = wizard->id_page->grid;
                                                first = cells_of(grid);
                                                click_cell(grid, 1, 5);
                                                press_button(wizard, wxID_FORWARD);
                                            },
                                            [&] {
                                                ASSERT_TRUE(on_page_2());
                                                // The choice is already stored in the page once Next
                                                // has left it, before the wizard is finished.
                                                EXPECT_EQ(wizard->id_page->id_column, 6u);
                                                press_button(wizard, wxID_BACKWARD);
                                            },
                                            [&] {
                                                ASSERT_TRUE(on_page_1());
                                                wxGrid* grid = wizard->id_page->grid;
                                                // The reload must give the same cells, and the
                                                // selection must return to the clicked column 6
                                                // instead of the starting column 1.
                                                EXPECT_EQ(cells_of(grid), first);
                                                EXPECT_EQ(selected_columns(grid), std::vector<int>{6});
                                                press_button(wizard, wxID_FORWARD);
                                            },
                                            [&] { press_button(wizard, wxID_FORWARD); }});
    EXPECT_TRUE(finished);
    EXPECT_EQ(wizard->get_id_column(), 6u);
    // The second page was shown twice without a click, so its starting choice is still in force.
    EXPECT_EQ(wizard->get_name_column(), 2u);
}

TEST_F(wizard_fixture, preset_columns_beyond_the_table_become_the_first) {
    open(ostrel_test::fixture_file("columnwizard/nc3.shp"));
    // The map has three columns, so 0 lies below the valid range of 1 to 3 and 9 above it; both
    // ends are tried in one run.
    wizard->set_columns(0, 9);
    const bool finished =
        run_with(wizard, {[&] {
                              wxGrid* grid = wizard->id_page->grid;
                              EXPECT_EQ(grid->GetNumberCols(), 3);
                              // This table is compared whole, without cutting it to the grid's
                              // length, so the number of rows is checked as well.
                              EXPECT_EQ(by_value(cells_of(grid)), by_value(read_table("columnwizard/nc3_shp.tsv")));
                              EXPECT_EQ(selected_columns(grid), std::vector<int>{1});
                              press_button(wizard, wxID_FORWARD);
                          },
                          [&] {
                              // An out-of-range preset falls back to 1 on this page too, not to
                              // the 2 it starts with when nothing is preset.
                              EXPECT_EQ(selected_columns(wizard->name_page->grid), std::vector<int>{1});
                              press_button(wizard, wxID_FORWARD);
                          }});
    EXPECT_TRUE(finished);
    EXPECT_EQ(wizard->get_id_column(), 1u);
    EXPECT_EQ(wizard->get_name_column(), 1u);
}

TEST_F(wizard_fixture, titled_and_labelled_from_the_catalogue_and_cancel_gives_false) {
    open(ostrel_test::fixture_file("shapefile/nc.shp"));
    // Both presets lie within the table's 14 columns, so the first page must open on column 3 as
    // given.
    wizard->set_columns(3, 4);
    EXPECT_EQ(wizard->GetId(), 10001);
    EXPECT_EQ(text_of(wizard->GetTitle()), "Columns choice");
    // The cast gives null both when no window has this id and when it is not a static text, so the
    // assertion below covers either case.
    auto* prompt = dynamic_cast<wxStaticText*>(wizard->id_page->FindWindow(10004));
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(text_of(prompt->GetLabel()), "Select the column of identifiers :");
    prompt = dynamic_cast<wxStaticText*>(wizard->name_page->FindWindow(10005));
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(text_of(prompt->GetLabel()), "Select the column of names :");
    const bool finished = run_with(wizard, {[&] {
                                       EXPECT_EQ(selected_columns(wizard->id_page->grid), std::vector<int>{3});
                                       // Cancel on the first page ends the modal run at once,
                                       // which is why the script has a single step.
                                       press_button(wizard, wxID_CANCEL);
                                   }});
    EXPECT_FALSE(finished);
}

TEST_F(wizard_fixture, maps_without_a_table_give_empty_grids_and_the_choices_1_and_2) {
    // Another kind of file, and a shapefile that is not there.
    for (const std::string& map :
         {ostrel_test::fixture_file("mapinfo/README.md"), ostrel_test::fixture_path("columnwizard/gone.shp")}) {
        SCOPED_TRACE(map);
        open(map);
        const bool finished = run_with(wizard, {[&] {
                                                    wxGrid* grid = wizard->id_page->grid;
                                                    // With nothing to read, the first page still shows
                                                    // one column with one empty cell, while the second
                                                    // page, checked in the next step, has no rows.
                                                    EXPECT_EQ(grid->GetNumberCols(), 1);
                                                    EXPECT_EQ(grid->GetNumberRows(), 1);
                                                    EXPECT_EQ(text_of(grid->GetCellValue(0, 0)), "");
                                                    press_button(wizard, wxID_FORWARD);
                                                },
                                                [&] {
                                                    EXPECT_EQ(wizard->name_page->grid->GetNumberRows(), 0);
                                                    press_button(wizard, wxID_FORWARD);
                                                }});
        EXPECT_TRUE(finished);
        // The starting choices come through unchanged: the fallback to column 1 seen with a preset
        // beyond the table does not happen here.
        EXPECT_EQ(wizard->get_id_column(), 1u);
        EXPECT_EQ(wizard->get_name_column(), 2u);
        wizard->Destroy();
        wizard = nullptr;
        settle();
    }

    // A map that goes away once its columns are known: the columns stay,
    // without rows.
    open(ostrel_test::fixture_file("shapefile/nc.shp"));
    kel_path gone;
    ASSERT_TRUE(gone.set_native_text(ostrel_test::fixture_path("columnwizard/gone.shp").c_str()));
    const bool finished = run_with(wizard, {[&] { press_button(wizard, wxID_FORWARD); },
                                            [&] {
                                                // The path is swapped while the second page is
                                                // showing, after the columns were read. Going back
                                                // makes the first page read again, this time from a
                                                // file that is not there.
                                                wizard->set_map_path(&gone);
                                                press_button(wizard, wxID_BACKWARD);
                                            },
                                            [&] {
                                                wxGrid* grid = wizard->id_page->grid;
                                                // The 14 columns are those of the first reading; a
                                                // failed second one takes away the rows and sets the
                                                // row limit to 0.
                                                EXPECT_EQ(grid->GetNumberCols(), 14);
                                                EXPECT_EQ(grid->GetNumberRows(), 0);
                                                EXPECT_EQ(wizard->id_page->row_limit, 0);
                                                press_button(wizard, wxID_FORWARD);
                                            },
                                            [&] {
                                                // The second page follows the first: moving on again
                                                // gives it the same columns, also without rows.
                                                EXPECT_EQ(wizard->name_page->grid->GetNumberCols(), 14);
                                                EXPECT_EQ(wizard->name_page->grid->GetNumberRows(), 0);
                                                press_button(wizard, wxID_FORWARD);
                                            }});
    EXPECT_TRUE(finished);
    // The choices survive the lost map, since the columns they point to are still known.
    EXPECT_EQ(wizard->get_id_column(), 1u);
    EXPECT_EQ(wizard->get_name_column(), 2u);
}

}  // namespace
