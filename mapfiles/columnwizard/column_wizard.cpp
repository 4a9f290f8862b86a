/*
 * Fills two wizard pages with a preview grid of one table and turns the column selected on each
 * into a 1-based number. Page 1 gets a flat list of texts from read_table and cuts it into rows;
 * page 2 shows those same rows without touching the file, so page 1 must have been filled before
 * it. Range events of both grids pass through keep_one_column, read_choice stores the column found
 * selected, and the wizard's getters hand out the stored numbers.
 */
#include "mapfiles/columnwizard/column_wizard.h"

#include <wx/grid.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

#include "base/containers/list_view.h"
#include "base/io/path.h"
#include "base/text/string.h"
#include "geometry/screen/wxwin.h"
#include "mapfiles/readers/mif_file.h"
#include "mapfiles/readers/shp_file.h"

namespace {

// One guard per page class, shared by its instances: selecting a column
// raises the range event again, which must only pass.
bool id_page_selecting = false;
bool name_page_selecting = false;

// Labels get no size, so row 0 of the table serves as the heading. The single cell made here lasts
// only until show_table rebuilds the grid.
wxGrid* make_grid(wxWindow* page, int id) {
    auto* grid =
        new wxGrid(page, id, wxDefaultPosition, wxSize(500, 400), wxHSCROLL | wxVSCROLL | wxSUNKEN_BORDER, "grid");
    grid->SetDefaultColSize(50);
    grid->SetDefaultRowSize(25);
    grid->SetRowLabelSize(0);
    grid->SetColLabelSize(0);
    grid->CreateGrid(1, 1, wxGrid::wxGridSelectColumns);
    return grid;
}

// Only the grid has a proportion, so it takes the extra height when the page grows and the prompt
// keeps its own.
void build_page(wxWizardPage* page, int prompt_id, const char* prompt, wxGrid* grid) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(page, prompt_id, prompt), 0, wxALL, 5);
    column->Add(grid, 1, wxEXPAND | wxALL, 5);
    page->SetSizer(column);
    column->Fit(page);
}

// The table in the grid: its columns, its first `shown` rows, read-only,
// sized to their contents.
void show_table(wxGrid* grid, const kel_column_rows& rows, std::uint16_t shown, std::uint16_t columns) {
    // The old columns and rows go first so that no former text stays behind. A count of 0 skips
    // the append and leaves the grid without columns or rows.
    if (grid->GetNumberCols() > 0) grid->DeleteCols(0, grid->GetNumberCols());
    if (columns > 0) grid->AppendCols(columns);
    if (grid->GetNumberRows() > 0) grid->DeleteRows(0, grid->GetNumberRows());
    if (shown > 0) grid->AppendRows(shown);
    // `shown` sets the grid's rows and `rows` holds the texts; a cell must lie inside both, as the
    // two counts can differ.
    for (std::size_t i = 0; i < shown && i < rows.size(); ++i)
        for (std::size_t j = 0; j < rows[i].size() && j < columns; ++j) {
            const int r = static_cast<int>(i), c = static_cast<int>(j);
            grid->SetReadOnly(r, c);
            grid->SetCellValue(r, c, wxString::FromUTF8(rows[i][j].c_str()));
        }
    grid->AutoSizeColumns(true);
    grid->AutoSizeRows(true);
    grid->DisableDragColSize();
    grid->DisableDragRowSize();
    grid->Enable();
}

// Brings a choice into the table (1 when it is not a column of it) and
// selects that column alone; the choice.
std::uint32_t select_choice(wxGrid* grid, std::uint32_t choice, std::uint16_t columns) {
    // With 5 columns, a choice of 0 or 7 becomes 1, while 3 stays and selects grid column 2. With
    // no columns the result is still 1, but nothing is selected.
    if (choice == 0 || choice > columns) choice = 1;
    grid->ClearSelection();
    if (static_cast<int>(choice) <= grid->GetNumberCols()) grid->SelectCol(static_cast<int>(choice - 1));
    return choice;
}

// The first column whose top cell is selected (1-based); 0 when none is.
std::uint32_t selected_column(const wxGrid* grid) {
    // A grid without rows has no top cell to test and gives 0, which read_choice replaces by its
    // page's default.
    for (int c = 0; c < grid->GetNumberCols(); ++c)
        if (grid->GetNumberRows() > 0 && grid->IsInSelection(0, c)) return static_cast<std::uint32_t>(c + 1);
    return 0;
}

// Keeps exactly one column selected: the one clicked, or the one a drag
// from the cursor's column ended on.
void keep_one_column(wxGrid* grid, wxGridRangeSelectEvent& event, bool& guard) {
    if (guard) {
        event.Skip();
        return;
    }
    guard = true;
    if (event.Selecting()) {
        // The cursor marks where a drag began. From column 2 to 5 the left edge equals the cursor,
        // so the right edge, 5, is kept; from 5 back to 2 the left edge differs and 2 is kept. For
        // a single column both edges are the same.
        int column = event.GetLeftCol();
        if (column == grid->GetGridCursorCol()) column = event.GetRightCol();
        grid->ClearSelection();
        // The cursor follows the kept column, so the next range is compared with it. Its row is -1
        // while the grid has no cursor, hence the lower bound of 0.
        if (grid->GetNumberRows() > 0) grid->SetGridCursor(std::max(grid->GetGridCursorRow(), 0), column);
        grid->SelectCol(column);
    }
    event.Skip();
    guard = false;
}

// The texts go before the list, through which they are reached.
void discard_texts(kel_list* texts) {
    kel_discard_items<kel_string>(texts);
    kel_object::discard(texts);
}

// The reader's flat list of texts for the path, and the column count; null
// for a path of another kind or a reader that cannot be made.
kel_list* read_table(kel_path* path, std::uint16_t row_limit, std::uint16_t& column_count) {
    if (!path) return nullptr;
    if (path->name_ends_with_text(".mif", kel_charset_unicode) ||
        path->name_ends_with_text(".tab", kel_charset_unicode)) {
        // The reader is released on return, but its list passes to the caller, who must give it to
        // discard_texts.
        kel_owned<kel_mif_file> reader = kel_make<kel_mif_file>();
        return reader ? reader->read_column_table(path, row_limit, &column_count) : nullptr;
    }
    if (path->name_ends_with_text(".shp", kel_charset_unicode)) {
        kel_owned<kel_shp_file> reader = kel_make<kel_shp_file>();
        return reader ? reader->read_column_table(path, row_limit, &column_count) : nullptr;
    }
    return nullptr;
}

}  // namespace

// ==================================================================== page 1

kel_mifcolid::kel_mifcolid(kel_mifcol_wiz* owner) : wxWizardPage(owner), wizard(owner) {
    build_controls();
    Bind(wxEVT_GRID_RANGE_SELECTED, &kel_mifcolid::on_range_select, this);
}

void kel_mifcolid::build_controls() {
    grid = make_grid(this, id_grid);
    build_page(this, id_prompt, "uid_mifcol_colid_selectid_lab", grid);
}

// Looked up at each call, because name_page is still null while this page is being constructed.
wxWizardPage* kel_mifcolid::GetNext() const { return wizard ? wizard->name_page : nullptr; }

bool kel_mifcolid::TransferDataToWindow() {
    // A page that cannot be filled keeps what it showed; going on is
    // never refused.
    (void)fill_grid();
    return true;
}

bool kel_mifcolid::fill_grid() {
    // Clearing first means that a failed reading leaves no rows for page 2, while column_count
    // keeps its last known value because the reader writes to a local copy.
    rows.clear();
    std::uint16_t count = column_count;
    kel_list* texts = read_table(wizard ? wizard->map_path : nullptr, row_limit, count);
    if (!texts) return false;
    column_count = count;
    bool shown = false;
    if (column_count != 0) {
        std::uint32_t n = 0;
        for (kel_list_node* node = texts->first_node(); node; node = texts->next_node(node), ++n) {
            // Each multiple of the column count opens a row of empty strings, so a short last row
            // is padded. With 3 columns, text 7 lands in row 2, column 1.
            if (n % column_count == 0) rows.emplace_back(column_count);
            const auto* text = kel_list_item<const kel_string>(node);
            rows.back()[n % column_count] = text ? text->to_utf8() : std::string();
        }
        // With a limit of 30 and 12 rows read, the limit becomes 12, which page 2 also uses as its
        // row count.
        if (rows.size() < row_limit) row_limit = static_cast<std::uint16_t>(rows.size());
        show_table(grid, rows, row_limit, column_count);
        id_column = select_choice(grid, id_column, column_count);
        shown = true;
    }
    discard_texts(texts);
    return shown;
}

bool kel_mifcolid::read_choice() {
    const std::uint32_t chosen = selected_column(grid);
    id_column = chosen != 0 ? chosen : 1;
    return true;
}

void kel_mifcolid::on_range_select(wxGridRangeSelectEvent& event) { keep_one_column(grid, event, id_page_selecting); }

// ==================================================================== page 2

kel_mifcolname::kel_mifcolname(kel_mifcol_wiz* owner) : wxWizardPage(owner), wizard(owner) {
    build_controls();
    Bind(wxEVT_GRID_RANGE_SELECTED, &kel_mifcolname::on_range_select, this);
}

void kel_mifcolname::build_controls() {
    grid = make_grid(this, id_grid);
    build_page(this, id_prompt, "uid_mifcol_colname_selectname_lab", grid);
}

wxWizardPage* kel_mifcolname::GetPrev() const { return wizard ? wizard->id_page : nullptr; }

bool kel_mifcolname::fill_grid() {
    const kel_mifcolid* first = wizard ? wizard->id_page : nullptr;
    if (!first) return true;
    // Without rows the limit still holds an earlier value and would append blank lines, so 0 is
    // passed instead.
    const std::uint16_t shown = first->rows.empty() ? 0 : first->row_limit;
    show_table(grid, first->rows, shown, first->column_count);
    // In a table of one column the default name choice of 2 becomes 1 here.
    name_column = select_choice(grid, name_column, first->column_count);
    return true;
}

bool kel_mifcolname::read_choice() {
    const std::uint32_t chosen = selected_column(grid);
    name_column = chosen != 0 ? chosen : 2;
    return true;
}

void kel_mifcolname::on_range_select(wxGridRangeSelectEvent& event) {
    keep_one_column(grid, event, name_page_selecting);
}

// ==================================================================== the wizard

kel_mifcol_wiz::kel_mifcol_wiz(wxWindow* parent, wxWindowID id, const wxPoint& position) {
    (void)Create(parent, id, wxString(), wxNullBitmap, position, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    // The pages take this window as their parent, so it must be created first.
    build_pages();
}

void kel_mifcol_wiz::build_pages() {
    id_page = new kel_mifcolid(this);
    name_page = new kel_mifcolname(this);
    for (wxWizardPage* page : {static_cast<wxWizardPage*>(id_page), static_cast<wxWizardPage*>(name_page)}) {
        FitToPage(page);
        GetPageAreaSizer()->Add(page);
    }
    SetTitle("uid_mifcol_colchoice_title");
    (void)kel_wxwin_translate_labels(this);
}

void kel_mifcol_wiz::set_columns(std::uint32_t id_column, std::uint32_t name_column) {
    // Numbers are stored unchecked; select_choice tests them against the table once a page is
    // filled.
    id_page->id_column = id_column;
    name_page->name_column = name_column;
}

bool kel_mifcol_wiz::run() {
    // Children are kept in order of creation, so the first page found is id_page. Choices can
    // change before a cancel, so they count only when this gives true.
    for (wxWindow* child : GetChildren())
        if (auto* page = dynamic_cast<wxWizardPage*>(child)) return RunWizard(page);
    return false;
}

std::uint32_t kel_mifcol_wiz::get_id_column() const { return id_page ? id_page->id_column : 1; }

std::uint32_t kel_mifcol_wiz::get_name_column() const { return name_page ? name_page->name_column : 2; }
