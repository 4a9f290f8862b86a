/*
 * Five wizard pages draw what a shared model holds and hand the user's gestures back to it. When a
 * page is shown, TransferDataToWindow copies model state into the controls; on Back or Next the
 * wizard first runs TransferDataFromWindow, then asks the page for its neighbour, then raises the
 * page-changing event, which a page may veto. Refusals travel as catalogue keys, with null meaning
 * accepted. The column pages share one base class and turn the grid's 0-based columns into the
 * model's 1-based ones. The helpers at the top build the controls and refill the preview grids.
 */
#include "modules/labels/surch/surch_wizard.h"

#include <wx/arrstr.h>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/grid.h>
#include <wx/html/htmlwin.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tokenzr.h>

#include <algorithm>

#include "base/io/path.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "data/sources/data_import.h"
#include "geometry/screen/file_tool.h"
#include "geometry/screen/gtk_windows.h"
#include "geometry/screen/html_dialogs.h"
#include "geometry/screen/message_box.h"
#include "geometry/screen/wx_text.h"
#include "geometry/screen/wxwin.h"
#include "modules/input/dat/datcol_wizard.h"

namespace {

// One guard per column page class: selecting a column raises the range
// event again, which must only pass.
bool surch_range_guard[2] = {false, false};

// The two converters carry text across the border between toolkit and model, where strings are
// UTF-8. Both pass plain C strings, so a text ends at its first null character; wxString::FromUTF8
// gives an empty string for malformed UTF-8.
wxString surch_wx(const std::string& text) { return wxString::FromUTF8(text.c_str()); }
std::string surch_utf8(const wxString& text) { return std::string(text.utf8_str().data()); }

// A refusal said over the wizard of the page.
void surch_refuse(wxWindow* page, const char* key) {
    // The page is the parent, so the box stays modal over the wizard. The key is looked up here,
    // which lets the model return bare keys.
    kel_wxwin_message_box(kel_wx_catalogue_text(key), "Message", wxOK | wxCENTRE, page);
}

// The help page of the interface language in the pane; an empty pane
// without the file.
wxHtmlWindow* surch_help_pane(wxWindow* page, int id, const char* file) {
    auto* help = new wxHtmlWindow(page, id, wxDefaultPosition, wxSize(400, 400), wxHW_SCROLLBAR_AUTO);
    const std::string name = std::string("wiz/") + file;
    // The owned pointer releases the path on leaving; LoadPage needs just its native text, which
    // may be null and is then taken as empty.
    kel_owned<kel_path> path(kel_help_page_path(name.c_str()));
    if (path) {
        const wxString native = surch_wx(path->get_native_text() ? path->get_native_text() : "");
        // The existence test comes first because LoadPage reports an error to the user when it
        // can't open a page.
        if (!native.empty() && wxFileName::FileExists(native)) help->LoadPage(native);
    }
    return help;
}

// Read-only for the user; the pages still write into it with ChangeValue, which raises no text
// event.
wxTextCtrl* surch_selection_text(wxWindow* page, int id) {
    return new wxTextCtrl(page, id, "", wxDefaultPosition, wxSize(250, 100), wxTE_MULTILINE | wxTE_READONLY);
}

wxGrid* surch_grid(wxWindow* page, int id, wxGrid::wxGridSelectionModes mode) {
    auto* grid = new wxGrid(page, id, wxDefaultPosition, wxSize(400, 400));
    grid->SetDefaultColSize(50);
    grid->SetDefaultRowSize(25);
    // Without row and column labels there is no header to click, so a column is picked through its
    // cells.
    grid->SetColLabelSize(0);
    grid->SetRowLabelSize(0);
    // CreateGrid may run just once per grid, so it starts at 1 x 1 here, and surch_fill_cells
    // later changes the size by deleting and appending.
    grid->CreateGrid(1, 1, mode);
    // The preview scrolls inside the page, its scroll bars in sight.
    grid->SetMinSize(wxSize(400, 400));
    kel_gtk_use_classic_scroll_bars(grid);
    return grid;
}

// The rows in the grid, every cell read-only, sizes fitted and fixed.
void surch_fill_cells(wxGrid* grid, const std::vector<std::vector<std::string>>& rows, std::uint32_t columns) {
    // The batch holds back repainting until EndBatch, so the emptied grid in between isn't drawn.
    // No row may hold more cells than `columns`, because the cell loop writes without checking.
    // Empty rows with 0 columns leave a grid of size 0 x 0.
    grid->BeginBatch();
    // Old columns and rows go first, so nothing of a former table remains when the new one is
    // smaller.
    if (grid->GetNumberCols() > 0) grid->DeleteCols(0, grid->GetNumberCols());
    if (grid->GetNumberRows() > 0) grid->DeleteRows(0, grid->GetNumberRows());
    if (columns > 0) grid->AppendCols(static_cast<int>(columns));
    if (!rows.empty()) grid->AppendRows(static_cast<int>(rows.size()));
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            grid->SetCellValue(static_cast<int>(r), static_cast<int>(c), surch_wx(rows[r][c]));
            grid->SetReadOnly(static_cast<int>(r), static_cast<int>(c));
        }
    // Fitting needs the cell texts in place, so it follows the loop; dragging is switched off
    // afterwards to keep the fitted sizes.
    grid->AutoSizeColumns(true);
    grid->AutoSizeRows(true);
    grid->DisableDragColSize();
    grid->DisableDragRowSize();
    grid->EndBatch();
}

// One horizontal row: the left item, the right column taking the rest.
void surch_lay_out(wxWizardPage* page, wxSizer* left, wxSizer* right) {
    // Called at the end of a page's constructor, once the controls exist, since translation and
    // fitting both work on the finished page.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(left, 0, wxALL, 5);
    row->Add(right, 1, wxEXPAND | wxALL, 5);
    page->SetBackgroundColour(*wxWHITE);
    (void)kel_wxwin_translate_labels(page);
    // Fitting follows the translation, so the page is measured with the displayed labels and not
    // with the catalogue keys the controls were created with.
    page->SetSizerAndFit(row);
}

// Every wildcard of the selector also in upper case ("*.dbf;*.DBF"): the
// toolkit's filters tell case apart, files copied from other systems often
// do not.
wxString surch_with_upper_case(const wxString& wildcard) {
    // A wildcard alternates descriptions and pattern lists, as in "dBASE|*.dbf|Text|*.txt;*.csv".
    // The null escape character makes wxSplit and wxJoin treat backslashes as ordinary text.
    wxArrayString parts = wxSplit(wildcard, '|', '\0');
    // Odd positions hold the pattern lists; the descriptions at even positions stay as they are.
    for (std::size_t i = 1; i < parts.size(); i += 2) {
        wxArrayString patterns = wxSplit(parts[i], ';', '\0');
        wxString joined = parts[i];
        // "*.txt;*.csv" becomes "*.txt;*.csv;*.TXT;*.CSV". A pattern without lower-case letters,
        // such as "*.*", adds nothing, and neither does one whose upper-case form is already
        // listed, as in "*.dbf;*.DBF".
        for (const wxString& p : patterns)
            if (p.Upper() != p && patterns.Index(p.Upper()) == wxNOT_FOUND) joined += ";" + p.Upper();
        parts[i] = joined;
    }
    return wxJoin(parts, '|', '\0');
}

}  // namespace

// ==================================================================== source type page

tq_surch_type::tq_surch_type(tq_surch_wiz* owner) : wxWizardPage(owner), wizard_(owner) {
    // Hidden until the wizard makes the page current; otherwise the pages would be drawn over one
    // another.
    Hide();
    help = surch_help_pane(this, tq_surch_type_help, "tqsurch_type.htm");
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(help, 1, wxEXPAND);
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(new wxButton(this, tq_surch_type_file, "uid_tqpsurchtype_selectdat"), 0, wxEXPAND | wxBOTTOM, 5);
    right->Add(new wxButton(this, tq_surch_type_odbc, "uid_tqpsurchtype_selectdatodbc"), 0, wxEXPAND | wxBOTTOM, 10);
    right->Add(new wxStaticText(this, tq_surch_type_selection_label, "uid_tqpsurchtype_labchose"), 0, wxBOTTOM, 5);
    selection = surch_selection_text(this, tq_surch_type_selection);
    right->Add(selection, 1, wxEXPAND);
    surch_lay_out(this, left, right);
    Bind(wxEVT_BUTTON, &tq_surch_type::on_choose_file, this, tq_surch_type_file);
    Bind(wxEVT_BUTTON, &tq_surch_type::on_choose_odbc, this, tq_surch_type_odbc);
}

// The answer depends on the kind of source chosen: a workbook leads to the sheet page, ODBC to its
// own page, the rest to the start column.
wxWizardPage* tq_surch_type::GetNext() const { return wizard_->page_of(wizard_->model().next(tq_surch_page::type)); }

bool tq_surch_type::TransferDataToWindow() {
    selection->ChangeValue(surch_wx(wizard_->model().type_page_text()));
    return true;
}

// Leaving this page opens the chosen file and reads its preview. The wizard calls this before
// GetNext, so the source kind settled here already decides which page follows; returning false
// keeps the user on the page.
bool tq_surch_type::TransferDataFromWindow() {
    if (const char* refusal = wizard_->model().leave_type_page()) {
        surch_refuse(this, refusal);
        return false;
    }
    return true;
}

// Asks for a file with a temporary chooser wrapped around the current one, then gives the path and
// the chosen filter to the model. The file isn't opened yet; that waits until the page is left.
void tq_surch_type::on_choose_file(wxCommandEvent&) {
    kel_owned<kel_file_tool> tool = kel_make<kel_file_tool>();
    if (!tool) return;
    tool->clear_filters();
    for (const char* key : {"filtool_ext_txt", "filtool_ext_dbf", "filtool_ext_xls", "filtool_ext_all"})
        if (!tool->add_filter(key)) return;
    // The selector shows upper-case names too.
    auto previous = std::make_shared<kel_file_chooser>();
    *previous = kel_set_file_chooser([previous](const kel_file_request& request) {
        // The request is const, so a copy carries the widened wildcard. It goes to the chooser
        // that was in place before, or to the toolkit's dialog when there was none. That earlier
        // chooser becomes known only when the new one is installed, hence the shared holder filled
        // afterwards.
        kel_file_request wide = request;
        wide.wildcard = surch_with_upper_case(request.wildcard);
        return *previous ? (*previous)(wide) : kel_show_toolkit_file_dialog(wide);
    });
    const kel_string* title = kel_message_text("uid_tqpsurchtype_selectdat");
    kel_path* chosen = tool->ask_open_path(title, this);
    (void)kel_set_file_chooser(*previous);
    // The earlier chooser is back in place before this return, so a cancelled dialog doesn't leave
    // the wrapper installed. The model and the shown text stay unchanged.
    if (!chosen) return;
    const kel_string* pattern = tool->chosen_pattern();
    tq_surch_wizard_model& model = wizard_->model();
    // The filter text tells the model how to read the file. A missing one is passed as empty,
    // which leave_type_page later refuses as unreadable.
    model.choose_file(chosen, pattern ? pattern->to_utf8() : std::string());
    kel_owned<kel_string> text(model.source().describe(model.base_path()));
    // Just the description is shown: the columns 1 and 2 set by choose_file are defaults that no
    // preview has confirmed yet.
    selection->ChangeValue(surch_wx(text ? text->to_utf8() : std::string()));
}

// Jumps directly to the ODBC page. ShowPage doesn't call TransferDataFromWindow, so
// leave_type_page is passed over; for an ODBC choice it would accept at once anyway.
void tq_surch_type::on_choose_odbc(wxCommandEvent&) {
    tq_surch_wizard_model& model = wizard_->model();
    model.choose_odbc();
    selection->ChangeValue(surch_wx(model.selection_text()));
    (void)wizard_->ShowPage(wizard_->odbc_page, true);
}

// ==================================================================== ODBC page

tq_surch_odbc::tq_surch_odbc(tq_surch_wiz* owner) : wxWizardPage(owner), wizard_(owner) {
    Hide();
    help = surch_help_pane(this, tq_surch_odbc_help, "tqsurch_odbc.htm");
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(help, 1, wxEXPAND);
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(new wxStaticText(this, tq_surch_odbc_source_label, "uid_tqpsurchodbc_sourcetxt"), 0, wxBOTTOM, 5);
    source = new wxTextCtrl(this, tq_surch_odbc_source, "", wxDefaultPosition, wxSize(250, -1));
    right->Add(source, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, 10);
    // Login and password share one line, each half growing equally.
    auto* pair = new wxBoxSizer(wxHORIZONTAL);
    auto* half = new wxBoxSizer(wxVERTICAL);
    half->Add(new wxStaticText(this, tq_surch_odbc_login_label, "uid_tqpsurchodbc_logintxt"), 0, wxBOTTOM, 5);
    login = new wxTextCtrl(this, tq_surch_odbc_login, "");
    half->Add(login, 0, wxEXPAND);
    pair->Add(half, 1, wxRIGHT, 5);
    half = new wxBoxSizer(wxVERTICAL);
    half->Add(new wxStaticText(this, tq_surch_odbc_password_label, "uid_tqpsurchodbc_passtxt"), 0, wxBOTTOM, 5);
    password = new wxTextCtrl(this, tq_surch_odbc_password, "", wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
    half->Add(password, 0, wxEXPAND);
    pair->Add(half, 1);
    right->Add(pair, 0, wxEXPAND | wxBOTTOM, 10);
    right->Add(new wxStaticText(this, tq_surch_odbc_request_label, "uid_tqpsurchodbc_reqtxt"), 0, wxBOTTOM, 5);
    request = new wxTextCtrl(this, tq_surch_odbc_request, "", wxDefaultPosition, wxSize(250, 100), wxTE_MULTILINE);
    right->Add(request, 0, wxALIGN_CENTER_HORIZONTAL);
    surch_lay_out(this, left, right);
    // The check sits in the changing event because that event knows the direction.
    // TransferDataFromWindow runs for Back as well and couldn't let the user go back from
    // incomplete fields.
    Bind(wxEVT_WIZARD_PAGE_CHANGING, &tq_surch_odbc::on_page_changing, this);
}

wxWizardPage* tq_surch_odbc::GetPrev() const { return wizard_->type_page; }
wxWizardPage* tq_surch_odbc::GetNext() const { return wizard_->start_page; }

bool tq_surch_odbc::TransferDataToWindow() {
    // The model merges the source's own values with those typed earlier, so coming back to the
    // page keeps the user's entries.
    const tq_surch_wizard_model::odbc_fields f = wizard_->model().shown_odbc_fields();
    source->ChangeValue(surch_wx(f.source));
    login->ChangeValue(surch_wx(f.login));
    password->ChangeValue(surch_wx(f.password));
    request->ChangeValue(surch_wx(f.request));
    return true;
}

bool tq_surch_odbc::TransferDataFromWindow() {
    // The braces fill the fields by position: source, login, password, request. Nothing is judged
    // here; the values have to be in the model before on_page_changing checks them.
    wizard_->model().store_odbc_fields({surch_utf8(source->GetValue()), surch_utf8(login->GetValue()),
                                        surch_utf8(password->GetValue()), surch_utf8(request->GetValue())});
    return true;
}

// Going forward, this opens the connection and runs the request, so it can take a while. The veto
// keeps the page, with the typed fields intact.
void tq_surch_odbc::on_page_changing(wxWizardEvent& event) {
    if (const char* refusal = wizard_->model().leave_odbc_page(event.GetDirection())) {
        surch_refuse(this, refusal);
        event.Veto();
    }
}

// ==================================================================== sheet page

tq_surch_xlspage::tq_surch_xlspage(tq_surch_wiz* owner) : wxWizardPage(owner), wizard_(owner) {
    Hide();
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(new wxStaticText(this, tq_surch_xls_prompt, "uid_tqpsurchxlspage_select"), 0, wxBOTTOM, 5);
    grid = surch_grid(this, tq_surch_xls_grid, wxGrid::wxGridSelectCells);
    left->Add(grid, 1, wxEXPAND);
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(new wxStaticText(this, tq_surch_xls_sheets_label, "uid_tqpsurchxlspage_page"), 0, wxBOTTOM, 5);
    sheets = new wxListBox(this, tq_surch_xls_sheets, wxDefaultPosition, wxSize(-1, 200), 0, nullptr, wxLB_SINGLE);
    right->Add(sheets, 0, wxEXPAND);
    surch_lay_out(this, left, right);
    Bind(wxEVT_WIZARD_PAGE_CHANGING, &tq_surch_xlspage::on_page_changing, this);
    // The list is bound by its id; refilling it is shielded by the filling flag.
    Bind(wxEVT_LISTBOX, &tq_surch_xlspage::on_sheet_selected, this, tq_surch_xls_sheets);
}

wxWizardPage* tq_surch_xlspage::GetPrev() const { return wizard_->type_page; }
wxWizardPage* tq_surch_xlspage::GetNext() const { return wizard_->start_page; }

bool tq_surch_xlspage::TransferDataToWindow() {
    // The flag's old value is restored at the end because on_sheet_selected calls this method with
    // the flag already set; clearing it here would end the caller's protection too early.
    const bool was_filling = filling;
    filling = true;
    const tq_surch_wizard_model& model = wizard_->model();
    sheets->Clear();
    for (const std::string& name : model.sheet_names()) sheets->Append(surch_wx(name));
    // The search is case-sensitive. A name missing from the list leaves no sheet selected.
    const int shown = sheets->FindString(surch_wx(model.sheet_name()), true);
    if (shown != wxNOT_FOUND) sheets->SetSelection(shown);
    if (model.has_preview()) {
        std::vector<std::vector<std::string>> rows;
        for (std::uint32_t r = 1; r <= model.preview_rows(); ++r) {
            // The preview counts from 1 and the vectors from 0, so cell (1, 1) lands in
            // rows[0][0]. The reference is used only until the next emplace_back, which may move
            // the rows.
            std::vector<std::string>& row = rows.emplace_back(model.preview_columns());
            for (std::uint32_t c = 1; c <= model.preview_columns(); ++c) row[c - 1] = model.preview_cell(r, c);
        }
        surch_fill_cells(grid, rows, model.preview_columns());
        // The grid merely previews the sheet, so it takes no input; the choice is made in the
        // list.
        grid->Disable();
    } else {
        // A sheet that couldn't be read shows an empty grid and not the cells of the one before.
        surch_fill_cells(grid, {}, 0);
    }
    filling = was_filling;
    return true;
}

void tq_surch_xlspage::on_sheet_selected(wxCommandEvent&) {
    if (filling) return;
    filling = true;
    // The model drops the old preview and reads the new sheet; the page is then refilled from it,
    // list included, which is why the flag stays set throughout.
    wizard_->model().select_sheet(surch_utf8(sheets->GetStringSelection()));
    (void)TransferDataToWindow();
    filling = false;
}

void tq_surch_xlspage::on_page_changing(wxWizardEvent& event) {
    // A sheet with fewer than two columns stops Next but not Back, so the user can still pick
    // another file.
    if (const char* refusal = wizard_->model().leave_sheet_page(event.GetDirection())) {
        surch_refuse(this, refusal);
        event.Veto();
    }
}

// ==================================================================== column pages

tq_surch_colpage::tq_surch_colpage(tq_surch_wiz* owner, bool end_page)
    : wxWizardPage(owner), wizard_(owner), end_page_(end_page) {
    Hide();
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(new wxStaticText(this, end_page ? tq_surch_col2_prompt : tq_surch_col1_prompt,
                               end_page ? "uid_tqpsurchcol2_selectdat" : "uid_tqpsurchcol1_selectdat"),
              0, wxBOTTOM, 5);
    grid = surch_grid(this, end_page ? tq_surch_col2_grid : tq_surch_col1_grid, wxGrid::wxGridSelectColumns);
    // fill_grid hides the start column on this page by giving it width 0, so the smallest
    // acceptable width is lowered to match.
    if (end_page) grid->SetColMinimalAcceptableWidth(0);
    left->Add(grid, 1, wxEXPAND);
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(new wxStaticText(this, end_page ? tq_surch_col2_selection_label : tq_surch_col1_selection_label,
                                end_page ? "uid_tqpsurchcol2_labchose" : "uid_tqpsurchcol1_labchose"),
               0, wxBOTTOM, 5);
    selection = surch_selection_text(this, end_page ? tq_surch_col2_selection : tq_surch_col1_selection);
    right->Add(selection, 0, wxEXPAND);
    surch_lay_out(this, left, right);
    Bind(wxEVT_WIZARD_PAGE_CHANGING, &tq_surch_colpage::on_page_changing, this);
    // Both grid events are bound on the grid itself, while the handlers belong to the page.
    grid->Bind(wxEVT_GRID_CELL_LEFT_CLICK, &tq_surch_colpage::on_cell_click, this);
    grid->Bind(wxEVT_GRID_RANGE_SELECTED, &tq_surch_colpage::on_range_select, this);
}

// Counted from 1; grid calls need column() - 1. It may be 0 after loading a description without
// columns, until fill_grid has corrected it.
std::int32_t tq_surch_colpage::column() const {
    return end_page_ ? wizard_->model().end_column : wizard_->model().start_column;
}

// Rebuilds the grid and then selects the page's column. The model must bring that column into
// range before the selection, since a stored 0 would otherwise ask the grid for column -1.
void tq_surch_colpage::fill_grid() {
    tq_surch_wizard_model& model = wizard_->model();
    if (!model.has_preview()) return;
    surch_fill_cells(grid, model.grid_rows(), model.preview_columns());
    if (end_page_) {
        model.show_end_page();
        const std::int32_t start = model.start_column;
        // The start column is shrunk, not deleted, so grid column c still stands for model column
        // c + 1. With start 2 of 4 columns, grid column 1 gets width 0. A two-column table keeps
        // both in view.
        if (start >= 1 && start <= grid->GetNumberCols() && grid->GetNumberCols() > 2) grid->SetColSize(start - 1, 0);
    } else {
        model.show_start_page();
    }
    grid->Enable();
    grid->ClearSelection();
    // A cursor needs an existing row, hence the test. SelectCol then raises a range event, through
    // which on_range_select stores the same column again.
    if (grid->GetNumberRows() > 0) grid->SetGridCursor(0, column() - 1);
    grid->SelectCol(column() - 1);
}

bool tq_surch_colpage::TransferDataToWindow() {
    // Without a preview the page stays as it is, and the wizard may still show it.
    if (!wizard_->model().has_preview()) return true;
    fill_grid();
    show_selection();
    return true;
}

void tq_surch_colpage::store_column() {
    // Row 0 is enough to test because the grid selects whole columns. The first selected column
    // wins: grid column 2 is stored as 3. If nothing is selected or the grid has no rows, -1 goes
    // to the model, which picks its default.
    int selected = -1;
    if (grid->GetNumberRows() > 0)
        for (int c = 0; c < grid->GetNumberCols() && selected < 0; ++c)
            if (grid->IsInSelection(0, c)) selected = c;
    if (end_page_)
        wizard_->model().store_end(selected);
    else
        wizard_->model().store_start(selected);
}

bool tq_surch_colpage::TransferDataFromWindow() {
    store_column();
    return true;
}

void tq_surch_colpage::show_selection() { selection->ChangeValue(surch_wx(wizard_->model().selection_text())); }

void tq_surch_colpage::on_cell_click(wxGridEvent& event) {
    // A shift-click is passed on to the grid's own handling; its selection then arrives through
    // on_range_select.
    if (event.ShiftDown()) {
        event.Skip();
        return;
    }
    // Other clicks are handled completely here and not skipped, so a click on a single cell
    // selects its whole column. Clearing first leaves one column selected.
    grid->ClearSelection();
    grid->SetGridCursor(event.GetRow(), event.GetCol());
    grid->SelectCol(event.GetCol());
    store_column();
    show_selection();
}

void tq_surch_colpage::on_range_select(wxGridRangeSelectEvent& event) {
    bool& guard = surch_range_guard[end_page_ ? 1 : 0];
    // Read before the call below, which receives the guard by reference and may select again.
    // Events raised while the guard is set, and those that deselect, therefore don't store a
    // column.
    const bool own = !guard && event.Selecting();
    tq_datcol_keep_one_column(grid, event, guard, false);
    if (!own) return;
    store_column();
    show_selection();
}

// Asks on Next whether to go on when the chosen column has no identifier of the map. Going back,
// or having no map identifiers, skips the question.
void tq_surch_colpage::on_page_changing(wxWizardEvent& event) {
    tq_surch_wizard_model& model = wizard_->model();
    if (!event.GetDirection() || model.map_id_count() == 0) return;
    SetCursor(wxCursor(wxCURSOR_WAIT));
    // The column is up to date here, because TransferDataFromWindow stored it before the event was
    // raised.
    if (model.asks_identifier_question(static_cast<std::uint32_t>(column()))) {
        const char* key = end_page_ ? "uid_tqpsurchcol2_idnotinmap" : "uid_tqpsurchcol1_idnotinmap";
        // An answer other than Yes vetoes the change, so closing the box also keeps the page.
        if (kel_wxwin_message_box(kel_wx_catalogue_text(key), "Message", wxYES_NO | wxCENTRE, this) != wxYES)
            event.Veto();
    }
    // Reached on both answers, so the wait cursor doesn't outlast the check.
    SetCursor(wxCursor(wxCURSOR_ARROW));
}

wxWizardPage* tq_surch_col1::GetPrev() const {
    return wizard_->page_of(wizard_->model().previous(tq_surch_page::start_column));
}
wxWizardPage* tq_surch_col1::GetNext() const {
    // For a two-column table the model returns no page and sets the end column itself; the null
    // page makes this the last one. The wizard also asks for the next page to label its button, so
    // this can run repeatedly.
    return wizard_->page_of(wizard_->model().next(tq_surch_page::start_column));
}
wxWizardPage* tq_surch_col2::GetPrev() const { return wizard_->start_page; }

// ==================================================================== wizard

tq_surch_wiz::tq_surch_wiz(wxWindow* parent, wxWindowID id, const wxPoint& position) {
    (void)Create(parent, id, "importdat", wxNullBitmap, position, wxDEFAULT_DIALOG_STYLE);
    // The pages take the wizard as parent window, so Create has to come first. The model member
    // exists before the constructor body runs.
    create_pages();
}

tq_surch_wiz::~tq_surch_wiz() = default;

void tq_surch_wiz::create_pages() {
    type_page = new tq_surch_type(this);
    // FitToPage follows GetNext from the given page. Pages not yet created are still null and end
    // that walk, so each page is fitted separately as soon as it exists.
    FitToPage(type_page);
    odbc_page = new tq_surch_odbc(this);
    FitToPage(odbc_page);
    sheet_page = new tq_surch_xlspage(this);
    FitToPage(sheet_page);
    start_page = new tq_surch_col1(this);
    FitToPage(start_page);
    end_page = new tq_surch_col2(this);
    FitToPage(end_page);
    SetBackgroundColour(*wxWHITE);
    // Adding the pages one by one makes the area large enough for the biggest, whichever route the
    // source kind opens. The casts give the list a single element type.
    for (wxWizardPage* page : {static_cast<wxWizardPage*>(type_page), static_cast<wxWizardPage*>(odbc_page),
                               static_cast<wxWizardPage*>(sheet_page), static_cast<wxWizardPage*>(start_page),
                               static_cast<wxWizardPage*>(end_page)})
        GetPageAreaSizer()->Add(page);
    SetTitle(kel_wx_catalogue_text("uid_tqpsurch_title"));
}

// Translates the model's page names into windows. The null for none is what tells the wizard that
// no page follows.
wxWizardPage* tq_surch_wiz::page_of(tq_surch_page page) const {
    switch (page) {
        case tq_surch_page::type:
            return type_page;
        case tq_surch_page::odbc:
            return odbc_page;
        case tq_surch_page::sheet:
            return sheet_page;
        case tq_surch_page::start_column:
            return start_page;
        case tq_surch_page::end_column:
            return end_page;
        default:
            return nullptr;
    }
}

void tq_surch_wiz::load_description(kel_data_tree* node) {
    model_.load_description(node);
    // Fills the text at once, before the wizard runs; showing the type page later writes it again
    // from the model.
    type_page->selection->ChangeValue(wxString::FromUTF8(model_.selection_text().c_str()));
}

bool tq_surch_wiz::run() { return RunWizard(type_page); }
