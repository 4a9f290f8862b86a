/*
 * Runs a wizard of one or two pages in which the user picks the identifier and data columns in a
 * grid showing a file's first rows. The preview must be read before the wizard runs, since both
 * pages fill their grids from it. wxWizard has a page fill its grid and select its remembered
 * column when it is shown, and read the selection back when it is left. The data page depends on
 * the identifier page's choice, which it hides from its own grid. A shared range handler reduces a
 * selection to a single column.
 */
#include "modules/input/dat/datcol_wizard.h"

#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

#include "base/io/path.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "geometry/screen/gtk_windows.h"
#include "geometry/screen/wxwin.h"
#include "modules/input/panels/panel_windows.h"

namespace {

// One guard per page class: selecting a column raises the range event
// again, which must only pass.
bool id_page_selecting = false;
bool data_page_selecting = false;

wxGrid* make_grid(wxWindow* page, int id) {
    auto* grid =
        new wxGrid(page, id, wxDefaultPosition, wxSize(500, 400), wxHSCROLL | wxVSCROLL | wxSUNKEN_BORDER, "grid");
    grid->SetDefaultColSize(50);
    grid->SetDefaultRowSize(25);
    grid->SetRowLabelSize(0);
    grid->SetColLabelSize(0);
    // Starts without cells; show_preview gives the grid its size each time a page is shown.
    grid->CreateGrid(0, 0, wxGrid::wxGridSelectColumns);
    grid->EnableEditing(false);
    // The preview scrolls inside the page whatever its size: the page never
    // grows to the whole table (which pushed the columns on the right out
    // of the wizard), and its scroll bars stay in sight.
    grid->SetMinSize(wxSize(500, 400));
    kel_gtk_use_classic_scroll_bars(grid);
    return grid;
}

// The preview in the grid, rows sized to their contents, nothing
// resizable by dragging.
void show_preview(wxGrid* grid, const tq_datcol_preview& preview) {
    // A page can be shown several times, so the former cells go first; otherwise the new rows
    // would be appended below the old ones.
    if (grid->GetNumberRows() > 0) grid->DeleteRows(0, grid->GetNumberRows());
    if (grid->GetNumberCols() > 0) grid->DeleteCols(0, grid->GetNumberCols());
    const auto& rows = preview.rows();
    if (!rows.empty()) grid->AppendRows(static_cast<int>(rows.size()));
    if (preview.column_count() > 0) grid->AppendCols(static_cast<int>(preview.column_count()));
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            grid->SetCellValue(static_cast<int>(r), static_cast<int>(c), tq_wx(rows[r][c]));
    grid->AutoSizeRows(true);
    grid->DisableDragColSize();
    grid->DisableDragRowSize();
    grid->Enable();
}

// An index outside the grid, such as -1, leaves nothing selected.
void select_column(wxGrid* grid, int column) {
    grid->ClearSelection();
    if (column >= 0 && column < grid->GetNumberCols()) grid->SelectCol(column);
}

// The first column whose top cell is selected (0-based), -1 when none is.
int selected_column(const wxGrid* grid) {
    // The test below looks at cells of row 0, which an empty grid does not have. The callers turn
    // -1 into a default column.
    if (grid->GetNumberRows() == 0) return -1;
    for (int c = 0; c < grid->GetNumberCols(); ++c)
        if (grid->IsInSelection(0, c)) return c;
    return -1;
}

// The header box is null on the identifier page. The prompt is a catalogue key, and the labels are
// translated last, when the page has its controls.
void build_page(wxWizardPage* page, int prompt_id, const char* prompt, wxGrid* grid, wxCheckBox* header) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(page, prompt_id, prompt), 0, wxALL, 5);
    column->Add(grid, 1, wxEXPAND | wxALL, 5);
    if (header) column->Add(header, 0, wxALL, 5);
    page->SetSizer(column);
    column->Fit(page);
    (void)kel_wxwin_translate_labels(page);
}

}  // namespace

void tq_datcol_keep_one_column(wxGrid* grid, wxGridRangeSelectEvent& event, bool& guard, bool file_data_page) {
    // The cursor and selection calls below can raise this event again while the handler is still
    // running. The nested call passes here; without the guard the handler would keep re-entering
    // itself.
    if (guard) {
        event.Skip();
        return;
    }
    guard = true;
    // An event that takes cells out of the selection passes unchanged; only a new selection is
    // reduced to one column.
    if (event.Selecting()) {
        const int column =
            tq_datcol_range_column(event.GetLeftCol(), event.GetRightCol(), grid->GetGridCursorCol(), file_data_page);
        grid->ClearSelection();
        // The cursor follows the choice because the next range is judged against it: after 2 to 4
        // has given 4, a range of 3 to 4 gives 3. The row is raised to 0 because it is -1 when the
        // grid has no cursor yet.
        if (grid->GetNumberRows() > 0 && column < grid->GetNumberCols())
            grid->SetGridCursor(std::max(grid->GetGridCursorRow(), 0), column);
        grid->SelectCol(column);
    }
    event.Skip();
    guard = false;
}

// ==================================================================== identifier page

tq_datcolid::tq_datcolid(tq_datcol_wiz* owner) : wxWizardPage(owner), wizard(owner) {
    grid = make_grid(this, id_grid);
    build_page(this, id_prompt, "uid_tqdat_wiz_colid_select_lab", grid, nullptr);
    grid->Bind(wxEVT_GRID_RANGE_SELECTED, &tq_datcolid::on_range_select, this);
}

// Looked up when asked rather than linked in the constructor, because the data page is created
// after this one.
wxWizardPage* tq_datcolid::GetNext() const { return wizard ? wizard->data_page : nullptr; }

bool tq_datcolid::TransferDataToWindow() {
    fill_grid();
    return true;
}

bool tq_datcolid::TransferDataFromWindow() {
    read_choice();
    return true;
}

void tq_datcolid::fill_grid() {
    show_preview(grid, wizard->preview);
    grid->AutoSizeColumns(true);
    // The corrected number is kept, so a choice past the last column of a new preview becomes 1.
    // It counts from 1 and the grid from 0: column 3 selects grid column 2.
    column = tq_datcol_shown_id(column, wizard->preview.column_count());
    select_column(grid, static_cast<int>(column) - 1);
}

void tq_datcolid::read_choice() { column = tq_datcol_read_id(selected_column(grid)); }

void tq_datcolid::on_range_select(wxGridRangeSelectEvent& event) {
    tq_datcol_keep_one_column(grid, event, id_page_selecting, false);
}

// ==================================================================== data page

tq_datcoldata::tq_datcoldata(tq_datcol_wiz* owner) : wxWizardPage(owner), wizard(owner) {
    grid = make_grid(this, id_grid);
    header_box = new wxCheckBox(this, id_header, "uid_tqdat_wiz_coldata_header");
    build_page(this, id_prompt, "uid_tqdat_wiz_coldata_select_lab", grid, header_box);
    grid->Bind(wxEVT_GRID_RANGE_SELECTED, &tq_datcoldata::on_range_select, this);
}

// Without an identifier page there is no way back from here, even though that page object exists.
wxWizardPage* tq_datcoldata::GetPrev() const { return wizard && wizard->with_id_page ? wizard->id_page : nullptr; }

bool tq_datcoldata::TransferDataToWindow() {
    fill_grid();
    return true;
}

bool tq_datcoldata::TransferDataFromWindow() {
    read_choice();
    return true;
}

void tq_datcoldata::fill_grid() {
    const tq_datcol_preview& preview = wizard->preview;
    show_preview(grid, preview);
    const std::uint32_t columns = preview.column_count();
    if (wizard->with_id_page) {
        // The identifier page stored this number when it was left, so it is up to date by the time
        // this page is shown.
        const std::uint32_t id_column = wizard->id_page ? wizard->id_page->column : 1;
        column = tq_datcol_shown_data(column, id_column, columns, true);
        // The search for numbers happens at the first showing alone. Later showings keep what the
        // user picked, unless it has become the identifier column or is out of range.
        if (wizard->numbers && !shown_once) column = tq_datcol_number_data(preview, column, id_column, true);
        select_column(grid, static_cast<int>(column) - 1);
        for (int c = 0; c < grid->GetNumberCols(); ++c) {
            if (static_cast<std::uint32_t>(c) + 1 == id_column) {
                // Hidden by a zero width instead of being deleted, so that a grid index plus one
                // is still the sheet's column number.
                grid->SetColSize(c, 0);
                continue;
            }
            grid->AutoSizeColumn(c, true);
            grid->SetColMinimalWidth(c, grid->GetColSize(c));
        }
    } else {
        // The identifiers stay visible in the colour of a label, as a column that cannot be
        // chosen: the range handler turns a choice of column 0 into 1.
        const wxColour shade = grid->GetLabelBackgroundColour();
        for (int r = 0; r < grid->GetNumberRows(); ++r) grid->SetCellBackgroundColour(r, 0, shade);
        column = tq_datcol_shown_data(column, 0, columns, false);
        if (wizard->numbers && !shown_once) column = tq_datcol_number_data(preview, column, 0, false);
        // No one is taken off here, because a file's data column already counts from the
        // identifiers at 0.
        select_column(grid, static_cast<int>(column));
        grid->AutoSizeColumns(true);
    }
    // A dBase file brings its own field names, so the question is hidden. The box still receives
    // the wizard's value, and read_choice hands the same value back.
    header_box->Show(wizard->source_type() != tq_datcol_source::dbase);
    header_box->SetValue(wizard->header);
    shown_once = true;
    // Showing or hiding the box changes the room left for the grid.
    Layout();
}

void tq_datcoldata::read_choice() {
    // Needed when no column is selected: the data column then falls on one that is not the
    // identifiers'.
    const std::uint32_t id_column = wizard->id_page ? wizard->id_page->column : 1;
    column = tq_datcol_read_data(selected_column(grid), id_column, wizard->with_id_page);
    wizard->header = header_box->GetValue();
}

void tq_datcoldata::on_range_select(wxGridRangeSelectEvent& event) {
    tq_datcol_keep_one_column(grid, event, data_page_selecting, !wizard->with_id_page);
}

// ==================================================================== wizard

tq_datcol_wiz::tq_datcol_wiz(wxWindow* parent, wxWindowID id, const wxPoint& position) {
    (void)Create(parent, id, wxString(), wxNullBitmap, position, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    // Comes after Create because the pages take the wizard as their parent window.
    add_pages();
}

tq_datcol_wiz::~tq_datcol_wiz() { preview.close(); }

void tq_datcol_wiz::add_pages() {
    // Both pages are built whether or not the identifiers are asked for; run picks the starting
    // page from with_id_page. The pages are child windows, so wxWidgets destroys them with the
    // wizard.
    id_page = new tq_datcolid(this);
    FitToPage(id_page);
    data_page = new tq_datcoldata(this);
    FitToPage(data_page);
    GetPageAreaSizer()->Add(id_page);
    GetPageAreaSizer()->Add(data_page);
    const kel_string* title = kel_message_text("uid_tqdat_col_and_header");
    SetTitle(title ? tq_wx(title->to_utf8()) : wxString("uid_tqdat_col_and_header"));
}

bool tq_datcol_wiz::read_preview() {
    // A non-null answer is a refusal. The message goes to the parent window because the wizard is
    // not on screen yet, and the caller has no need to report it again.
    if (preview.read(file, sheet)) {
        tq_panel_message_text(GetParent(), preview.refusal());
        return false;
    }
    return true;
}

// False when the user cancels. Pages already left have stored their choices by then, so the
// columns are to be used after a true answer alone.
bool tq_datcol_wiz::run() {
    return RunWizard(with_id_page ? static_cast<wxWizardPage*>(id_page) : static_cast<wxWizardPage*>(data_page));
}
