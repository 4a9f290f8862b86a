// The sea urchins' link-table wizard on the virtual display, run modally
// and driven from its own loop with real clicks: the dBase table chosen
// with the file selector, its name row and the two-column Finish after
// going back and forth; a three-column table's hidden start column and the
// identifier question (No stays, Yes goes on); a workbook's sheet chosen in
// its list; an ODBC source with its name row; a refusal in its box; Cancel.
#include <gtest/gtest.h>
// First: its view helpers call utf8 before the sea urchins' tests declare theirs.
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include "tests/widgets/gui_support.h"

#include <deque>

#include "geometry/screen/file_tool.h"
#include "modules/labels/surch/surch_wizard.h"
#include "tests/modules/labels/surch/surch_test_support.h"
#include "tests/support/button_press.h"
#include "tests/support/modal_script.h"
#include "tests/support/scratch_folder.h"

namespace surch_wizard_gui_test {

namespace {

using namespace surch_test;
using test_gui::settle;

// utf8_str() hands out a temporary buffer that dies with the expression, so the bytes are copied
// into a string that owns them.
std::string utf8(const wxString& s) { return std::string(s.utf8_str().data()); }

// Message boxes answered from a queue (OK when empty) and noted; the
// wizard itself runs.
class message_answers : public wxModalDialogHook {
public:
    // Registering puts the hook on wx's global list. The destructor must take it off again, or the
    // next modal dialog would call into a dead object.
    message_answers() { Register(); }
    ~message_answers() override { Unregister(); }
    std::deque<int> answers;
    std::vector<std::string> messages;
    std::vector<std::string> captions;

protected:
    // wx asks here before a dialog goes modal. wxID_NONE lets it run, which is what the wizard
    // gets because it is no wxMessageDialog. Another value becomes the result of ShowModal without
    // the box being shown, so the script never waits on a message box.
    int Enter(wxDialog* dialog) override {
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        if (!box) return wxID_NONE;
        messages.push_back(utf8(box->GetMessage()));
        captions.push_back(utf8(box->GetTitle()));
        // The text is noted before this point, so a box the test did not plan for is closed with
        // OK and can still be found in messages.
        if (answers.empty()) return wxID_OK;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void Exit(wxDialog*) override {}
};

// The file selector answers with these paths, in turn.
struct chosen_files {
    // UTF-8 paths, one taken from the front for each request.
    std::deque<std::string> paths;
    std::vector<wxString> wildcards;
    // The chooser that was in place before, put back by the destructor so that later tests do not
    // call into this object.
    kel_file_chooser previous;
    chosen_files() {
        // The lambda holds this, so the object must stay where it is while its chooser is
        // installed. As a fixture member it does.
        previous = kel_set_file_chooser([this](const kel_file_request& request) {
            wildcards.push_back(request.wildcard);
            kel_file_answer answer;
            // With no path left the answer goes back as it was built, but the request's wildcard
            // has already been noted.
            if (paths.empty()) return answer;
            answer.chosen = true;
            answer.path = wxString::FromUTF8(paths.front().c_str());
            paths.pop_front();
            return answer;
        });
    }
    ~chosen_files() { (void)kel_set_file_chooser(previous); }
};

// Grid column numbers count from 0 while the model's columns count from 1, so {0} here stands for
// start_column 1.
std::vector<int> selected_columns(wxGrid* grid) {
    std::vector<int> columns;
    for (int c : grid->GetSelectedCols()) columns.push_back(c);
    return columns;
}

// Clicks the middle of a cell with the real pointer. The cell must be scrolled into view first,
// because its place on the screen is worked out from the scroll position.
void click_cell(wxGrid* grid, int row, int column) {
    grid->MakeCellVisible(row, column);
    settle(30);
    const wxRect cell = grid->CellToRect(row, column);
    int x = 0, y = 0;
    // CellToRect gives the place on the unscrolled grid. It is shifted by the scroll offset and
    // then made a screen position through the grid's inner cell window, not the outer wxGrid that
    // also holds the labels.
    grid->CalcScrolledPosition(cell.x, cell.y, &x, &y);
    const wxPoint at = grid->GetGridWindow()->ClientToScreen(wxPoint(x + cell.width / 2, y + cell.height / 2));
    wxUIActionSimulator mouse;
    // MouseClick takes no position and clicks where the pointer stands, so the move has to come
    // first.
    mouse.MouseMove(at);
    settle(30);
    mouse.MouseClick();
    settle(60);
}

void press(wxWindow* window, int id) { test_gui::press_button(window, id); }

// The wizard and its parent frame are made anew for each test. The message hook and the file
// chooser are members, so they are in place before SetUp and go away after TearDown, covering the
// wizard's whole life.
struct wizard_fixture : ::testing::Test {
    wxFrame* frame = nullptr;
    tq_surch_wiz* wizard = nullptr;
    message_answers boxes;
    chosen_files files;

    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "panel", wxPoint(0, 0), wxSize(300, 200));
        frame->Show();
        settle(50);
        wizard = new tq_surch_wiz(frame);
    }
    // The wizard is the frame's child and goes first. wx puts off deleting top-level windows until
    // the event loop is idle, hence the wait after both calls.
    void TearDown() override {
        if (wizard) wizard->Destroy();
        frame->Destroy();
        settle(50);
    }
    bool on(wxWizardPage* page) const { return wizard->GetCurrentPage() == page; }
    // The same button serves as Next and as Finish, so its label tells whether the wizard takes
    // the current page for the last one.
    std::string next_label() const { return utf8(wizard->FindWindow(wxID_FORWARD)->GetLabel()); }
    // Runs the steps from inside the wizard's modal loop. A press that changes the page ends its
    // step, and the next step checks the outcome. The tests expect true after Finish and false
    // after Cancel.
    bool run(std::deque<std::function<void()>> steps) { return test_gui::run_scripted(wizard, std::move(steps), 40); }
};

}  // namespace

// The map's identifiers are not set here, so the identifier question cannot come up and the test
// expects no message box at all.
TEST_F(wizard_fixture, ADBaseTableWithTwoColumnsFinishesOnTheStartPage) {
    files.paths = {fixture("links.dbf")};
    const bool finished = run({
        [&] {
            ASSERT_TRUE(on(wizard->type_page));
            EXPECT_EQ(utf8(wizard->GetTitle()), "Choose data");
            EXPECT_EQ(wizard->type_page->GetBackgroundColour(), *wxWHITE);
            press(wizard->type_page, tq_surch_type_file);
        },
        [&] {
            ASSERT_EQ(files.wildcards.size(), 1u);
            EXPECT_NE(files.wildcards[0].Find("*.dbf;*.DBF"), wxNOT_FOUND) << files.wildcards[0];
            EXPECT_NE(utf8(wizard->type_page->selection->GetValue()).find("links.dbf"), std::string::npos);
            press(wizard, wxID_FORWARD);
        },
        [&] {
            ASSERT_TRUE(on(wizard->start_page));
            wxGrid* grid = wizard->start_page->grid;
            EXPECT_EQ(grid->GetNumberRows(), 31) << "the name row and 30 rows";
            EXPECT_EQ(grid->GetNumberCols(), 2);
            EXPECT_EQ(utf8(grid->GetCellValue(0, 0)), "O");
            EXPECT_EQ(utf8(grid->GetCellValue(1, 1)), "37033");
            EXPECT_EQ(selected_columns(grid), std::vector<int>{0});
            EXPECT_NE(next_label().find("Finish"), std::string::npos) << next_label();
            // A click on one cell picks its whole column. Grid column 1 is shown as column 2 in
            // the text and ends up as start_column 2.
            click_cell(grid, 4, 1);
            EXPECT_EQ(selected_columns(grid), std::vector<int>{1});
            EXPECT_NE(utf8(wizard->start_page->selection->GetValue()).find("Column for start data : 2"),
                      std::string::npos);
        },
        [&] { press(wizard, wxID_BACKWARD); },
        [&] {
            ASSERT_TRUE(on(wizard->type_page));
            press(wizard, wxID_FORWARD);
        },
        [&] {
            ASSERT_TRUE(on(wizard->start_page));
            EXPECT_EQ(selected_columns(wizard->start_page->grid), std::vector<int>{1}) << "the choice kept";
            press(wizard, wxID_FORWARD);
        },
    });
    EXPECT_TRUE(finished);
    EXPECT_EQ(wizard->model().start_column, 2);
    // The start column took 2, so the end column moved to the one left, 1, without a page of its
    // own.
    EXPECT_EQ(wizard->model().end_column, 1);
    EXPECT_EQ(wizard->columns_text(), "\n-----------------\nColumn for start data : 2\nColumn for end data : 1");
    EXPECT_TRUE(boxes.messages.empty());
}

// With three columns the end column cannot be deduced, so the wizard needs its end page. The third
// column holds names such as name0, which match no county, and that brings up the question.
TEST_F(wizard_fixture, ThreeColumnsHideTheStartColumnAndAskAboutUnknownIdentifiers) {
    scratch_folder folder;
    std::string rows;
    // 35 rows are more than the preview takes, so the 30 grid rows expected below show the limit
    // and not the file's length.
    for (int r = 0; r < 35; ++r) rows += "37001\t37033\tname" + std::to_string(r) + "\n";
    files.paths = {folder.write("links3.txt", rows)};
    surch_setup s;
    s.map->run();
    // The map has to run first, since its results supply the identifiers that the question is
    // checked against.
    wizard->set_map_ids(s.map->results().entities().list());
    // Taken in order: the first press of Next gets No, the second gets Yes.
    boxes.answers = {wxID_NO, wxID_YES};
    const bool finished = run({
        [&] { press(wizard->type_page, tq_surch_type_file); },
        [&] { press(wizard, wxID_FORWARD); },
        [&] {
            ASSERT_TRUE(on(wizard->start_page));
            EXPECT_EQ(wizard->start_page->grid->GetNumberRows(), 30) << "no name row for a text file";
            EXPECT_NE(next_label().find("Next"), std::string::npos) << next_label();
            click_cell(wizard->start_page->grid, 2, 2);
            press(wizard, wxID_FORWARD);
        },
        [&] {
            EXPECT_TRUE(on(wizard->start_page)) << "No stays";
            // Nothing on the page has changed, so the same question comes again and now takes the
            // second answer.
            press(wizard, wxID_FORWARD);
        },
        [&] {
            ASSERT_TRUE(on(wizard->end_page)) << "Yes goes on";
            wxGrid* grid = wizard->end_page->grid;
            // The column is given no width rather than removed, so grid numbers still match the
            // table: grid column 0 remains column 1 of the file.
            EXPECT_EQ(grid->GetColSize(2), 0) << "the start column is not shown";
            EXPECT_GT(grid->GetColSize(0), 0);
            EXPECT_EQ(selected_columns(grid), std::vector<int>{1});
            { widgets_test::screenshot shot("surch_wizard_end_page"); }
            // This column holds 37001, a county of the map, so leaving the page raises no third
            // question and the count below stays at 2.
            click_cell(grid, 3, 0);
            EXPECT_EQ(selected_columns(grid), std::vector<int>{0});
            press(wizard, wxID_FORWARD);
        },
    });
    EXPECT_TRUE(finished);
    EXPECT_EQ(wizard->model().start_column, 3);
    EXPECT_EQ(wizard->model().end_column, 1);
    ASSERT_EQ(boxes.messages.size(), 2u) << "the end column's identifiers are known";
    EXPECT_EQ(boxes.captions[0], "Message");
    EXPECT_NE(boxes.messages[0].find("not found in the current map"), std::string::npos) << boxes.messages[0];
}

// The first sheet has one column and is refused, so the wizard must stay on the sheet page until
// the second sheet is picked.
TEST_F(wizard_fixture, AWorkbookSheetIsChosenInItsList) {
    files.paths = {fixture("links.xls")};
    const bool finished = run({
        [&] { press(wizard->type_page, tq_surch_type_file); },
        [&] { press(wizard, wxID_FORWARD); },
        [&] {
            ASSERT_TRUE(on(wizard->sheet_page));
            wxListBox* list = wizard->sheet_page->sheets;
            ASSERT_EQ(list->GetCount(), 2u);
            EXPECT_EQ(list->GetSelection(), 0);
            press(wizard, wxID_FORWARD);
        },
        [&] {
            ASSERT_TRUE(on(wizard->sheet_page));
            ASSERT_EQ(boxes.messages.size(), 1u);
            EXPECT_EQ(boxes.messages[0], "The data file must have at least two columns");
            wxListBox* list = wizard->sheet_page->sheets;
            list->SetSelection(1);
            // SetSelection sends no event in wx, so the selection event is built by hand and
            // passed to the list's handlers. Without it the page would not learn of the new sheet.
            wxCommandEvent chosen(wxEVT_LISTBOX, list->GetId());
            chosen.SetEventObject(list);
            chosen.SetInt(1);
            list->GetEventHandler()->ProcessEvent(chosen);
            // The grid is already filled on the sheet page, before Next. A workbook has no name
            // row, so row 0 is the first link.
            EXPECT_EQ(wizard->sheet_page->grid->GetNumberRows(), 30);
            EXPECT_EQ(utf8(wizard->sheet_page->grid->GetCellValue(0, 0)), "37001");
            press(wizard, wxID_FORWARD);
        },
        [&] {
            ASSERT_TRUE(on(wizard->start_page));
            EXPECT_EQ(wizard->start_page->grid->GetNumberRows(), 30);
            press(wizard, wxID_FORWARD);
        },
    });
    EXPECT_TRUE(finished);
    EXPECT_EQ(utf8(wxString::FromUTF8(wizard->model().sheet_name().c_str())), "links");
}

// Next is pressed once with nothing chosen, which brings up the refusal, and the source type is
// picked after that.
TEST_F(wizard_fixture, AnOdbcSourceShowsItsNamesAndCancelChangesNothing) {
    ASSERT_TRUE(links_odbc().ready());
    const bool finished = run({
        [&] { press(wizard, wxID_FORWARD); },
        [&] {
            ASSERT_TRUE(on(wizard->type_page));
            ASSERT_EQ(boxes.messages.size(), 1u);
            EXPECT_EQ(boxes.messages[0], "You must choose data to continue.");
            press(wizard->type_page, tq_surch_type_odbc);
        },
        [&] {
            ASSERT_TRUE(on(wizard->odbc_page));
            EXPECT_EQ(utf8(wizard->odbc_page->request->GetValue()), tq_surch_wizard_model::default_request);
            // The fields are filled in directly and read by the wizard when Next is pressed. The
            // request names two columns, so the end page is not needed.
            wizard->odbc_page->source->SetValue(wxString::FromUTF8(links_odbc().name().c_str()));
            wizard->odbc_page->request->SetValue("SELECT o, d FROM links ORDER BY rowid");
            press(wizard, wxID_FORWARD);
        },
        [&] {
            ASSERT_TRUE(on(wizard->start_page));
            wxGrid* grid = wizard->start_page->grid;
            // 30 preview rows and the name row above them, where column 1 carries the request's
            // second name.
            EXPECT_EQ(grid->GetNumberRows(), 31);
            EXPECT_EQ(utf8(grid->GetCellValue(0, 1)), "d");
            press(wizard, wxID_CANCEL);
        },
    });
    EXPECT_FALSE(finished);
}

}  // namespace surch_wizard_gui_test
