/*
 * Fills a grid from two holders, follows the user's edits and writes the edited rows back.
 * Create() builds the window, set_holders() then fills the grid once in one of two forms, and the
 * matrix_ flag set there decides later which column holds values and how a grid row maps to a
 * holder row. Edits only touch the table's texts and changed_; the value holder stays as it was
 * until apply_values() converts those texts again. Grid rows are 0-based in events, in the table
 * and in changed_, but 1-based in mapped_row() and write_row(), as holder rows are.
 */
#include "data/sheet/input_matrix.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cmath>

#include "base/table_model/dt_holder.h"
#include "base/text/string.h"
#include "data/sheet/cell_text.h"
#include "data/sheet/choice_editor.h"
#include "data/sheet/sheet_support.h"
#include "data/sheet/sheet_table.h"
#include "geometry/screen/wx_text.h"
#include "geometry/screen/wxwin.h"

using namespace kel_sheet_support;

wxIMPLEMENT_DYNAMIC_CLASS(kel_input_matrix, wxDialog);

namespace {

constexpr int narrowest_key_column = 150;
// missing_targets() returns a reference, so its empty answer needs an object that outlives the
// call.
const std::vector<std::string> no_targets;

// Against re-entry from the range-select handler's own selection changes,
// in every dialog of the process.
bool keeping_one_row = false;

// A null holder gives 0, the type none, so callers may compare types without testing the pointer
// first.
std::int16_t type_of(const kel_dt_holder* h) { return h ? h->value_type : 0; }
bool is_type(std::int16_t type, kel_sheet_type t) { return type == static_cast<std::int16_t>(t); }

}  // namespace

// Makes no window: grid_ and table_ stay null until Create() has succeeded, so set_holders() may
// only be called after it.
kel_input_matrix::kel_input_matrix() = default;

kel_input_matrix::kel_input_matrix(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                                   const wxSize& size, long style) {
    Create(parent, id, title, position, size, style);
}

kel_input_matrix::~kel_input_matrix() = default;

bool kel_input_matrix::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                              const wxSize& size, long style) {
    if (!wxDialog::Create(parent, id, title, position, size, style, "dialog")) return false;
    build();
    return true;
}

// Builds the controls around an empty table. The two columns made here are those of the plain
// form; fill_matrix() appends the third.
void kel_input_matrix::build() {
    auto* main = new wxBoxSizer(wxVERTICAL);
    grid_ =
        new wxGrid(this, id_grid, wxDefaultPosition, wxSize(300, 250), wxBORDER_SIMPLE | wxHSCROLL | wxVSCROLL, "grid");
    table_ = new kel_sheet_table;
    table_->AppendCols(2);
    table_->AppendRows(1);
    // The true hands the table to the grid, which deletes it; table_ is only a borrowed pointer
    // from here on. Rows and columns are added through grid_ afterwards, so that the grid learns
    // of the new size.
    grid_->SetTable(table_, true, wxGrid::wxGridSelectRows);
    grid_->SetDefaultColSize(50);
    grid_->SetDefaultRowSize(20);
    grid_->SetColLabelSize(20);
    grid_->SetRowLabelSize(0);
    main->Add(grid_, 1, wxEXPAND | wxALL, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(5, 5, 1, wxEXPAND);
    auto button = [&](wxWindowID id, const char* label) {
        auto* b = new wxButton(this, id, label, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "button");
        buttons->Add(b, 0, wxALL, 2);
        return b;
    };
    add_button_ = button(id_add, "uid_inputm_add_data");
    button(wxID_OK, "&OK");
    button(wxID_CANCEL, "uid_cancel");
    export_button_ = button(id_export, "uid_inputm_ok_export");
    main->Add(buttons, 0, wxEXPAND, 0);
    SetSizer(main);

    kel_wxwin_translate_labels(this);
    add_button_->SetLabel(kel_wx_catalogue_text("uid_inputm_add_data"));
    export_button_->SetLabel(kel_wx_catalogue_text("uid_inputm_ok_export"));

    grid_->DisableDragRowSize();
    grid_->EnableDragColSize(true);
    grid_->EnableGridLines(false);
    grid_->EnableEditing(true);
    // The column labels are a child window of their own, so their double clicks do not arrive at
    // the grid itself.
    grid_->GetGridColLabelWindow()->Bind(wxEVT_LEFT_DCLICK, &kel_input_matrix::on_label_double_click, this);
    grid_->Bind(wxEVT_GRID_CELL_CHANGED, &kel_input_matrix::on_cell_change, this);
    grid_->Bind(wxEVT_GRID_SELECT_CELL, &kel_input_matrix::on_select_cell, this);
    grid_->Bind(wxEVT_GRID_RANGE_SELECTED, &kel_input_matrix::on_range_select, this);
    Bind(wxEVT_BUTTON, &kel_input_matrix::on_add_data, this, id_add);
    Bind(wxEVT_BUTTON, &kel_input_matrix::on_ok_export, this, id_export);
    main->SetSizeHints(this);
}

// ---- holders and cells

std::string kel_input_matrix::key_text(std::uint32_t row) const {
    return key_ ? kel_sheet_cell_text(*key_, type_of(key_), key_->get_value(row)) : std::string();
}

// Searches the key rows by their displayed text, from row 1 up. When two rows show the same text
// the first one is found; 0 means none, which is free because holder rows start at 1.
std::uint32_t kel_input_matrix::key_row_of(const std::string& text) const {
    const std::uint32_t rows = key_ ? key_->get_row_count() : 0;
    for (std::uint32_t r = 1; r <= rows; ++r)
        if (key_text(r) == text) return r;
    return 0;
}

// grid_rows_ is filled in the order of the grid's rows, so its index is the grid row less one. It
// stays empty in the two-column form, where write_row() uses the grid row directly.
std::uint32_t kel_input_matrix::mapped_row(std::uint32_t grid_row) const {
    return grid_row >= 1 && grid_row <= grid_rows_.size() ? grid_rows_[grid_row - 1] : 0;
}

// The reference points into missing_ and holds only as long as that vector is unchanged.
const std::vector<std::string>& kel_input_matrix::missing_targets(std::uint32_t source) const {
    return source >= 1 && source <= missing_.size() ? missing_[source - 1] : no_targets;
}

bool kel_input_matrix::set_holders(const std::vector<kel_dt_holder*>& holders) {
    if (holders_given_ || holders.empty()) return false;
    // Set before the holders are checked: a list that lacks one of the two also uses up the only
    // attempt, while an empty list does not.
    holders_given_ = true;
    key_ = holders.front();
    if (holders.size() < 2 || !key_ || !holders.back()) return false;
    // The first and the last entry count; holders between them are ignored.
    value_ = holders.back();
    if (kel_sheet_type_is_matrix(type_of(value_)))
        fill_matrix();
    else
        fill_column();
    fit_columns();
    grid_->ForceRefresh();
    return true;
}

// Lists the pairs that have a value and collects the others in missing_ for the "Add data" dialog.
// With keys A and B and values in rows 1 and 4 only, the grid shows A-A and B-B, grid_rows_ is {1,
// 4} and missing_ is {{B}, {A}}.
void kel_input_matrix::fill_matrix() {
    matrix_ = true;
    const std::int16_t type = type_of(value_);
    const bool editable = value_->has_column_flag(kel_dt_column_editable);
    if (!editable) add_button_->Hide();
    grid_->AppendCols(1);
    // The table was created with one blank row, which must go before the pairs are appended, or
    // grid_rows_ would be off by one.
    if (grid_->GetNumberRows() > 0) grid_->DeleteRows(0, grid_->GetNumberRows());
    table_->set_label(0, kel_wx_catalogue_text("uid_inputm_source_lab"));
    table_->set_label(1, kel_wx_catalogue_text("uid_inputm_target_lab"));
    table_->set_label(2, kel_wx_catalogue_text("uid_inputm_value_lab"));
    const std::uint32_t count = value_->get_row_count();
    const auto n = static_cast<std::uint32_t>(std::sqrt(static_cast<double>(count)));
    // Ten values give n = 3, and 9 is not 10, so the grid keeps its labels and no row. n_ is then
    // still 0, which makes add_pair() refuse every pair.
    if (n * n != count || n != key_->get_row_count()) return;
    n_ = n;
    table_->set_column_look(0, kel_sheet_column_look::read_only, false);
    table_->set_column_look(1, kel_sheet_column_look::read_only, false);
    table_->set_column_look(
        2, editable && type != 0 ? kel_sheet_column_look::editable : kel_sheet_column_look::read_only, false);
    // The key texts are converted once here, since each of them is needed for up to 2n pairs.
    std::vector<std::string> keys;
    keys.reserve(n);
    for (std::uint32_t r = 1; r <= n; ++r) keys.push_back(key_text(r));
    // Pair (i, j) sits at row (i - 1) x n + j, read and written alike.
    std::vector<std::uint32_t> sources, targets;
    std::vector<std::string> values;
    kel_string work;
    for (std::uint32_t i = 1; i <= n; ++i) {
        // Every source gets an entry, even one that lacks no target, so that source i is found at
        // index i - 1.
        missing_.emplace_back();
        for (std::uint32_t j = 1; j <= n; ++j) {
            const std::uint32_t row = (i - 1) * n + j;
            const void* v = value_->get_value(row);
            if (!v) {
                missing_.back().push_back(keys[j - 1]);
                continue;
            }
            sources.push_back(i);
            targets.push_back(j);
            grid_rows_.push_back(row);
            std::string text;
            (void)kel_sheet_append_cell_text(*value_, type, v, work, text);
            values.push_back(std::move(text));
        }
    }
    // The table is filled column by column below, so the pairs are gathered first and the number
    // of rows is known before the first text goes in.
    if (values.empty()) return;
    grid_->AppendRows(static_cast<int>(values.size()));
    table_->begin_column(0);
    for (std::uint32_t i : sources) table_->add_text(keys[i - 1]);
    table_->end_column();
    table_->begin_column(1);
    for (std::uint32_t j : targets) table_->add_text(keys[j - 1]);
    table_->end_column();
    table_->begin_column(2);
    for (const std::string& v : values) table_->add_text(v);
    table_->end_column();
}

// Fills one grid row for each key row, so grid row g (1-based) is row g of both holders and no
// mapping is kept.
void kel_input_matrix::fill_column() {
    add_button_->Hide();
    table_->set_label(0, holder_name(key_));
    if (grid_->GetNumberRows() > 0) grid_->DeleteRows(0, grid_->GetNumberRows());
    const std::uint32_t rows = key_->get_row_count();
    if (rows > 0) grid_->AppendRows(static_cast<int>(rows));
    table_->set_column_look(0, kel_sheet_column_look::read_only, false);
    kel_string work;
    table_->begin_column(0);
    for (std::uint32_t r = 1; r <= rows; ++r) {
        (void)kel_sheet_append_cell_text(*key_, type_of(key_), key_->get_value(r), work, table_->add_buffer());
        // Committed even when the type has no text and nothing was appended, so that each text
        // stays on its own row.
        table_->commit_add();
    }
    table_->end_column();
    table_->set_label(1, holder_name(value_));
    const bool editable = value_->has_column_flag(kel_dt_column_editable);
    table_->set_column_look(1, editable ? kel_sheet_column_look::editable : kel_sheet_column_look::read_only,
                            !editable);
    const std::int16_t type = type_of(value_);
    const std::uint32_t own = value_->get_row_count();
    table_->begin_column(1);
    // Runs over the key's rows, not the value holder's. With 5 keys and 3 values, rows 4 and 5 are
    // passed as null and show "----".
    for (std::uint32_t r = 1; r <= rows; ++r) {
        (void)kel_sheet_append_cell_text(*value_, type, r <= own ? value_->get_value(r) : nullptr, work,
                                         table_->add_buffer());
        table_->commit_add();
    }
    table_->end_column();
}

void kel_input_matrix::fit_columns() {
    // Automatic sizing measures the text of every cell, so above 5000 rows the columns keep their
    // present width.
    if (grid_->GetNumberRows() <= 5000) grid_->AutoSizeColumns(true);
    if (grid_->GetNumberCols() > 0 && grid_->GetColSize(0) < narrowest_key_column)
        grid_->SetColSize(0, narrowest_key_column);
}

// Appends a row with an empty value cell and puts the cursor there, ready for typing. The holder
// is not touched: on_cell_change() records the row once a value has been entered.
bool kel_input_matrix::add_pair(const std::string& source, const std::string& target) {
    if (!matrix_ || n_ == 0 || source.empty() || target.empty()) return false;
    const std::uint32_t i = key_row_of(source), j = key_row_of(target);
    if (i == 0 || j == 0) return false;
    grid_->AppendRows(1);
    const int g = grid_->GetNumberRows() - 1;
    // Must follow each appended row, to keep grid_rows_ in step with the grid. With n_ = 3, source
    // 2 and target 3 give row (2 - 1) x 3 + 3 = 6.
    grid_rows_.push_back((i - 1) * n_ + j);
    table_->set_text(static_cast<std::uint32_t>(g), 0, source);
    table_->set_text(static_cast<std::uint32_t>(g), 1, target);
    fit_columns();
    grid_->SetGridCursor(g, 2);
    grid_->MakeCellVisible(g, 2);
    grid_->ForceRefresh();
    return true;
}

// ---- editing

void kel_input_matrix::on_cell_change(wxGridEvent& event) {
    event.Skip();
    if (!value_ || !value_->has_column_flag(kel_dt_column_editable)) return;
    const int row = event.GetRow(), col = event.GetCol();
    if (col != (matrix_ ? 2 : 1)) return;
    const auto r = static_cast<std::uint32_t>(row), c = static_cast<std::uint32_t>(col);
    const std::string text(table_->text(r, c));
    kel_string parsed(text.c_str(), kel_charset_win);
    const std::int16_t type = type_of(value_);
    std::int32_t integer = 0;
    double real = 0.0;
    bool unreadable = false;
    if (is_type(type, kel_sheet_type::integer) || is_type(type, kel_sheet_type::byte))
        unreadable = !parsed.parse_long(integer);
    else if (is_type(type, kel_sheet_type::numeric))
        unreadable = !parsed.parse_double(real);
    else if (is_type(type, kel_sheet_type::character))
        unreadable = text.empty();
    else if (is_type(type, kel_sheet_type::quantified))
        unreadable = !parsed.parse_long(integer) || integer < 1 || integer > kel_sheet_max_class;
    // The row still counts as changed, so a missing value replaces the old one. In a class number
    // column "20000" reads well but exceeds 16384 and ends here too.
    if (unreadable) table_->set_text(r, c, kel_sheet_missing_text);
    // Closed classes take existing labels only: anything else goes back.
    if ((is_type(type, kel_sheet_type::qualitative) || is_type(type, kel_sheet_type::qualitative_matrix)) &&
        value_->has_column_flag(kel_dt_column_closed_classes)) {
        bool known = false;
        // The test k >= 1 ends the loop should the 16-bit counter wrap to a negative number after
        // 32767.
        for (std::int16_t k = 1; k >= 1 && k <= value_->get_class_count() && !known; ++k) {
            kel_owned<kel_string> label(value_->get_class_label(k));
            known = label && label->to_utf8() == text;
        }
        if (!known) {
            // In this event the string is the cell's text before the edit. The early return keeps
            // the refused edit from marking the row as changed.
            table_->set_text(r, c, kel_utf8_of(event.GetString()));
            grid_->RefreshBlock(row, col, row, col);
            return;
        }
    }
    // A set, so editing a cell repeatedly still writes its row once, with the last text.
    changed_.insert(r);
    grid_->RefreshBlock(row, col, row, col);
}

// Gives the selected cell a fresh editor before an edit can start, with the class labels as they
// are at that moment.
void kel_input_matrix::on_select_cell(wxGridEvent& event) {
    event.Skip();
    if (!value_ || !value_->has_column_flag(kel_dt_column_editable)) return;
    if (!is_type(type_of(value_), kel_sheet_type::qualitative)) return;
    const int col = event.GetCol();
    if (col != (matrix_ ? 2 : 1)) return;
    choices_.Clear();
    const std::int16_t count = value_->get_class_count();
    for (std::int16_t k = 1; k >= 1 && k <= count; ++k) {
        kel_owned<kel_string> label(value_->get_class_label(k));
        // A class without label still gets an empty entry, so that the entries stay in class
        // order.
        choices_.Add(label ? kel_wx_text(label.get()) : wxString());
    }
    const bool closed = count > 0 && value_->has_column_flag(kel_dt_column_closed_classes);
    if (!closed) choices_.Add(kel_sheet_missing_text);
    table_->set_cell_editor(static_cast<std::uint32_t>(event.GetRow()), static_cast<std::uint32_t>(col),
                            new kel_sheet_choice_editor(choices_, !closed));
}

// Reduces a selection of several rows to one, the row the user moved to. Extending from cursor row
// 3 down to 7 reports rows 3 to 7: the top is the cursor, so the bottom, 7, is kept. Extending up
// to 1 reports 1 to 3, and the top, 1, is kept.
void kel_input_matrix::on_range_select(wxGridRangeSelectEvent& event) {
    event.Skip();
    if (!event.Selecting() || keeping_one_row) return;
    // The calls below change the selection and so raise this event again; the flag makes those
    // inner calls return early.
    keeping_one_row = true;
    int row = event.GetTopRow();
    if (row == grid_->GetGridCursorRow()) row = event.GetBottomRow();
    grid_->ClearSelection();
    // The cursor column is -1 while the grid has no cursor, hence the lower bound of 0.
    grid_->SetGridCursor(row, std::max(grid_->GetGridCursorCol(), 0));
    grid_->SelectRow(row);
    keeping_one_row = false;
}

void kel_input_matrix::on_label_double_click(wxMouseEvent& event) {
    int x = 0, y = 0;
    // The mouse position is relative to the visible part, while column edges are counted from the
    // start of the grid. Without this a scrolled grid would size the wrong column.
    grid_->CalcUnscrolledPosition(event.GetX(), 0, &x, &y);
    const int edge = grid_->XToEdgeOfCol(x);
    if (edge == wxNOT_FOUND) {
        event.Skip();
        return;
    }
    grid_->AutoSizeColumn(edge, true);
    grid_->ForceRefresh();
}

// Stores one text in the holder, without committing. A new class label only becomes a class here,
// during the conversion, not while the user is typing.
void kel_input_matrix::write_row(std::uint32_t grid_row, const std::string& text) {
    const std::uint32_t row = matrix_ ? mapped_row(grid_row) : grid_row;
    if (row == 0) return;
    const kel_sheet_value value = kel_sheet_value_of_text(*value_, type_of(value_), text);
    if (value.kind == kel_sheet_parse::refused || value.kind == kel_sheet_parse::no_rule) return;
    // A missing value arrives as a null pointer. Otherwise the pointer leads into the local value
    // object, which must live until this call returns.
    value_->set_value(row, value.pointer());
}

// Writes from the table's texts, so the grid must still exist when this is called. The commit
// comes after the last row and also happens when nothing was changed.
void kel_input_matrix::apply_values() {
    if (!value_ || !value_->has_column_flag(kel_dt_column_editable)) return;
    const std::uint32_t col = matrix_ ? 2 : 1;
    // Grid order: when a pair occurs twice, the later row wins.
    for (std::uint32_t g : changed_)
        if (g < table_->row_count()) write_row(g + 1, std::string(table_->text(g, col)));
    value_->commit_values();
}

// ---- add a data

void kel_input_matrix::on_add_data(wxCommandEvent&) {
    if (!key_) return;
    kel_inputm_add add(this, wxID_ANY, kel_wx_catalogue_text("uid_inputm_choose_src_tgt"));
    const std::uint32_t rows = key_->get_row_count();
    // Appended in key order to an unsorted list, so list index s is key row s + 1; show_targets()
    // relies on this.
    for (std::uint32_t r = 1; r <= rows; ++r) add.sources()->Append(wxString::FromUTF8(key_text(r)));
    if (rows > 0) add.sources()->SetSelection(0);
    // Selecting an entry from code sends no list event, so the first source's targets must be
    // filled by hand.
    add.show_targets();
    kel_wxwin_center_window(&add, this);
    if (add.ShowModal() != wxID_OK) return;
    // With nothing chosen in a list its text stays empty, and add_pair() then refuses the pair.
    const int s = add.sources()->GetSelection(), t = add.targets()->GetSelection();
    const std::string source = s == wxNOT_FOUND ? std::string() : kel_utf8_of(add.sources()->GetString(s));
    const std::string target = t == wxNOT_FOUND ? std::string() : kel_utf8_of(add.targets()->GetString(t));
    (void)add_pair(source, target);
}

kel_inputm_add::kel_inputm_add(kel_input_matrix* matrix, wxWindowID id, const wxString& title, const wxPoint& position,
                               const wxSize& size)
    : wxDialog(matrix, id, title, position, size, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER, "dialog"),
      matrix_(matrix) {
    auto* main = new wxBoxSizer(wxVERTICAL);
    auto* lists = new wxBoxSizer(wxHORIZONTAL);
    sources_ = new wxListBox(this, id_sources, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE,
                             wxDefaultValidator, "listBox");
    targets_ = new wxListBox(this, id_targets, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE,
                             wxDefaultValidator, "listBox");
    lists->Add(sources_, 1, wxEXPAND | wxALL, 2);
    lists->Add(targets_, 1, wxEXPAND | wxALL, 2);
    main->Add(lists, 1, wxEXPAND, 0);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK), 0, wxALL | wxALIGN_CENTER_VERTICAL, 2);
    buttons->Add(new wxButton(this, wxID_CANCEL), 0, wxALL | wxALIGN_CENTER_VERTICAL, 2);
    main->Add(buttons, 0, wxALIGN_RIGHT, 0);
    SetSizer(main);
    Bind(wxEVT_LISTBOX, &kel_inputm_add::on_source_selected, this, id_sources);
}

void kel_inputm_add::on_source_selected(wxCommandEvent&) { show_targets(); }

// Replaces the target list by what the selected source lacks, and leaves it empty when no source
// is selected. The layout is redone because the widest entry may have changed.
void kel_inputm_add::show_targets() {
    targets_->Clear();
    const int s = sources_->GetSelection();
    if (s != wxNOT_FOUND)
        for (const std::string& t : matrix_->missing_targets(static_cast<std::uint32_t>(s) + 1))
            targets_->Append(wxString::FromUTF8(t));
    fit_lists();
}

void kel_inputm_add::fit_lists() {
    const int scroll = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
    // Room for both lists side by side, with a scroll bar's width added for each. Set before
    // Fit(), which respects the minimum.
    SetMinSize(wxSize(sources_->GetBestSize().x + targets_->GetBestSize().x + 2 * scroll, 100));
    Fit();
    // Tall enough to show a few entries of each list at once.
    const wxSize fitted = GetSize();
    // The longer list decides, up to 10 entries; longer ones scroll.
    const int rows = static_cast<int>(std::min<unsigned>(std::max(sources_->GetCount(), targets_->GetCount()), 10));
    // Swaps the list's present height for that of rows + 1 lines at one and a half times the
    // character height. With 4 entries, 16 pixel characters, a fitted height of 90 and a list of
    // 40, this is 90 - 40 + 5 x 16 x 3 / 2 = 170. The dialog is only ever made taller here.
    const int wanted = fitted.y - sources_->GetSize().y + (rows + 1) * sources_->GetCharHeight() * 3 / 2;
    if (wanted > fitted.y) SetSize(wxSize(fitted.x, wanted));
    Layout();
}
