// The data sheet's holders and columns: the displayer notifications, the
// cells they fill, widths and the record count.
#include "data/sheet/sheet_displayer.h"

#include <wx/utils.h>

#include <algorithm>

#include "base/text/count_key.h"
#include "base/text/string.h"
#include "data/sheet/cell_text.h"
#include "data/sheet/sheet_support.h"
#include "data/sheet/sheet_table.h"
#include "geometry/screen/wx_text.h"

using namespace kel_sheet_support;

namespace {

// accepting_edits_ lowered for a scope.
class edits_paused {
public:
    // The former value is kept and put back, so a pause inside another leaves the flag lowered.
    // This matters when on_cell_change tells the observer while the flag is down: a handler
    // replayed from there must not raise it early.
    explicit edits_paused(bool& flag) : flag_(flag), was_(flag) { flag_ = false; }
    ~edits_paused() { flag_ = was_; }
    edits_paused(const edits_paused&) = delete;
    edits_paused& operator=(const edits_paused&) = delete;

private:
    bool& flag_;
    bool was_;
};

}  // namespace

kel_sheet_displayer::kel_sheet_displayer(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size)
    : wxGrid(parent, id, position, size, wxWANTS_CHARS | wxHSCROLL | wxVSCROLL | wxBORDER_NONE, "grid") {
    table_ = new kel_sheet_table;
    // Passing true gives the table to the grid, which deletes it; table_ is only a borrowed
    // pointer for direct access to the cells.
    SetTable(table_, true, wxGridSelectRows);
    SetRowLabelSize(0);
    DisableDragRowSize();
    EnableDragColSize(true);
    EnableGridLines(false);
    EnableEditing(true);
    Bind(wxEVT_GRID_CELL_CHANGED, &kel_sheet_displayer::on_cell_change, this);
    Bind(wxEVT_GRID_SELECT_CELL, &kel_sheet_displayer::on_select_cell, this);
    Bind(wxEVT_GRID_RANGE_SELECTED, &kel_sheet_displayer::on_range_select, this);
    Bind(wxEVT_SIZE, &kel_sheet_displayer::on_size, this);
    // The column labels are a window of their own, so the double-click is bound there and arrives
    // with coordinates relative to that window.
    GetGridColLabelWindow()->Bind(wxEVT_LEFT_DCLICK, &kel_sheet_displayer::on_label_double_click, this);
}

kel_sheet_displayer::~kel_sheet_displayer() {
    // Set before detach_all, which then releases the holders without touching the columns or
    // repainting a grid that is being destroyed.
    closing_ = true;
    detach_all();
}

// ---- holders

bool kel_sheet_displayer::queued_from_other_thread(kind k, kel_dt_holder* holder) {
    // interface_thread_ is taken when the sheet is constructed, so the sheet must be built on the
    // interface thread. On true the calling handler returns at once, before it touches the grid or
    // the holder list.
    if (std::this_thread::get_id() == interface_thread_) return false;
    (void)post(k, holder);
    return true;
}

std::uint32_t kel_sheet_displayer::position_of(const kel_dt_holder* holder) const {
    const auto found = std::find(holders_.begin(), holders_.end(), holder);
    // Position 0 is kept for "absent". A found position k stands for grid column k - 1, the
    // conversion used throughout the handlers.
    return found == holders_.end() ? 0 : static_cast<std::uint32_t>(found - holders_.begin()) + 1;
}

kel_dt_holder* kel_sheet_displayer::get_key_holder() {
    // Both tests are needed: after a reset holder_count_ is 1 for the placeholder column while
    // holders_ is empty.
    return holder_count_ != 0 && !holders_.empty() ? holders_.front() : nullptr;
}

std::uint32_t kel_sheet_displayer::get_column_count() { return holder_count_ ? holder_count_ - 1 : 0; }

kel_dt_holder* kel_sheet_displayer::get_column_holder(std::uint32_t position) {
    // Position 1, the key, gives null here. Callers rely on this to keep the key column out of
    // editing and out of the matrix dialog.
    if (position < 2 || position > holder_count_ || position > holders_.size()) return nullptr;
    return holders_[position - 1];
}

kel_dt_holder* kel_sheet_displayer::select_column(void*, std::uint32_t position) {
    // Out-of-range positions are clamped: with three holders, 0 becomes 1 and 9 becomes 3.
    // Position 1 is a valid selection but leaves selected_holder_ null, since get_column_holder
    // refuses the key.
    if (position == 0) position = 1;
    if (position > holder_count_) position = holder_count_;
    selected_column_ = position;
    selected_holder_ = get_column_holder(position);
    return selected_holder_;
}

void kel_sheet_displayer::on_column_attached(kel_dt_holder* holder) {
    if (queued_from_other_thread(column_attached, holder)) return;
    // The grid column is added before the count goes up, so the new column's index is the new
    // count minus 1: with two columns present, the third gets its label at index 2.
    AppendCols(1);
    ++holder_count_;
    table_->set_label(holder_count_ - 1, holder_name(holder));
    holders_.push_back(holder);
    refresh_cells();
}

void kel_sheet_displayer::on_key_attached(kel_dt_holder* holder) {
    if (queued_from_other_thread(key_attached, holder)) return;
    if (!holder) return;
    // The key column is never edited.
    holder->set_column_flag(kel_dt_column_editable, false);
    // The placeholder a reset left goes: the key holder becomes column 0
    // and the columns attached after it keep their places.
    if (holders_.empty() && holder_count_ == 1 && GetNumberCols() == 1) {
        DeleteCols(0, 1);
        holder_count_ = 0;
    }
    on_column_attached(holder);
    if (holder_count_ >= 2) {
        // The key was appended last and now trades places with column 0. With placeholder P and
        // columns A and B attached earlier, P A B K becomes K A B P, and moving the key to the
        // front of the list gives K, A, B in step with the grid.
        table_->swap_columns(0, holder_count_ - 1);
        ClearAttrCache();
        holders_.pop_back();
        holders_.insert(holders_.begin(), holder);
        refresh_cells();
    }
}

void kel_sheet_displayer::on_column_detached(kel_dt_holder* holder) {
    if (queued_from_other_thread(column_detached, holder)) return;
    // The position is taken before anything is removed, as it selects both the grid column and the
    // list entry. A holder that is not listed is ignored.
    const std::uint32_t k = position_of(holder);
    if (k == 0) return;
    // Labels, looks and texts travel with the table's columns.
    if (k - 1 < static_cast<std::uint32_t>(GetNumberCols())) DeleteCols(static_cast<int>(k - 1), 1);
    if (holder_count_ > 0) --holder_count_;
    holder->forget_displayer();
    holders_.erase(holders_.begin() + (k - 1));
    refresh_cells();
}

void kel_sheet_displayer::on_key_detached(kel_dt_holder* holder) {
    if (queued_from_other_thread(key_detached, holder)) return;
    // The rows belong to the key holder, so losing it releases every other holder as well. A
    // holder that is not first in the list changes nothing.
    if (!holders_.empty() && holders_.front() == holder) detach_all();
}

void kel_sheet_displayer::detach_all() {
    // Each holder forgets the sheet before the list is cleared, so that none keeps a link to a
    // sheet that no longer lists it. The grid's rows and row_count_ stay as they are;
    // on_key_values_ready later adjusts them by their difference from the next key's rows.
    for (kel_dt_holder* h : holders_) h->forget_displayer();
    holders_.clear();
    if (!closing_) {
        if (GetNumberCols() > 0) DeleteCols(0, GetNumberCols());
        AppendCols(1);
    }
    holder_count_ = 1;
    // Notifications still queued may name the holders just released, so they are dropped rather
    // than replayed.
    drop_notifications();
    if (!closing_) refresh_cells();
}

// ---- values

void kel_sheet_displayer::fill_column(std::uint32_t col, kel_dt_holder* holder, std::int16_t type) {
    const std::uint32_t rows = holder->get_row_count();
    kel_string work;
    table_->begin_column(col);
    // One text is committed per sheet row, not per holder row. With five sheet rows and a holder
    // of three, rows 4 and 5 pass a null value but still commit, which keeps the column aligned
    // with the others. row_count_ must therefore be up to date before this is called.
    for (std::uint32_t r = 1; r <= row_count_; ++r) {
        const void* value = r <= rows ? holder->get_value(r) : nullptr;
        (void)kel_sheet_append_cell_text(*holder, type, value, work, table_->add_buffer());
        table_->commit_add();
    }
    table_->end_column();
}

void kel_sheet_displayer::fit_column(std::uint32_t col, bool key) {
    // Covers a sheet without columns, where the key handler still asks for column 0.
    if (col >= static_cast<std::uint32_t>(GetNumberCols())) return;
    const int c = static_cast<int>(col);
    // Fitting measures the text of every row, hence the row limit; above it the column keeps its
    // present width, but the bounds below still apply. A key column fitted to 120 pixels is
    // widened to 150, one fitted to 420 is cut to 300. The false argument keeps the fitted width
    // from becoming the column's minimum.
    if (static_cast<std::uint32_t>(GetNumberRows()) <= fit_row_limit) AutoSizeColumn(c, false);
    if (GetColSize(c) >= widest_column) SetColSize(c, widest_column);
    if (key && GetColSize(c) <= narrowest_key_column) SetColSize(c, narrowest_key_column);
}

void kel_sheet_displayer::show_record_count() {
    const char* key = kel_count_key(row_count_, "sheet_rec_nb_sing", "sheet_rec_nb");
    // The text is kept even without a label window, so record_text() works either way.
    record_text_ = wxString::Format("%lu", static_cast<unsigned long>(row_count_)) + kel_wx_catalogue_text(key);
    if (record_label_) record_label_->SetLabel(record_text_);
}

void kel_sheet_displayer::refresh_cells() {
    // The grid caches cell attributes; without this a changed look or a moved column could be
    // painted with the old ones.
    ClearAttrCache();
    ForceRefresh();
}

void kel_sheet_displayer::on_key_values_ready(kel_dt_holder* holder) {
    if (queued_from_other_thread(key_values_ready, holder)) return;
    wxBusyCursor busy;
    // Keeps on_cell_change from taking changes made during the refill for the user's edits.
    edits_paused paused(accepting_edits_);
    const std::int16_t type = holder ? holder->value_type : 0;
    const bool key = holder && holder_count_ != 0 && position_of(holder) == 1;
    // A matrix key holder's rows are its pairs, its cells their values.
    const bool shown = kel_sheet_type_shown(type) || kel_sheet_type_is_matrix(type);
    if (key && shown) {
        const std::uint32_t n = holder->get_row_count();
        if (n > row_count_)
            AppendRows(static_cast<int>(n - row_count_));
        else if (n < row_count_)
            DeleteRows(static_cast<int>(n), static_cast<int>(row_count_ - n));
        // Only the difference in rows was added or removed: going from 100 rows to 60 deletes 40
        // starting at index 60. The count is updated before fill_column, which loops over it, and
        // the sort comes before the fill so that the texts are read in the final order.
        row_count_ = n;
        // The key holder's own order: its rows by themselves.
        if (n > 0) (void)holder->sort_rows_by(holder);
    }
    // The look is set even for a type whose values are not shown; only the filling depends on
    // shown.
    if (key && GetNumberCols() > 0) {
        const bool editable = holder->has_column_flag(kel_dt_column_editable) && type != 0;
        table_->set_column_look(0, editable ? kel_sheet_column_look::plain : kel_sheet_column_look::read_only, false);
        if (shown) fill_column(0, holder, type);
    }
    show_record_count();
    fit_column(0, true);
    refresh_cells();
}

void kel_sheet_displayer::on_column_values_ready(kel_dt_holder* holder) {
    if (queued_from_other_thread(column_values_ready, holder)) return;
    wxBusyCursor busy;
    edits_paused paused(accepting_edits_);
    const std::uint32_t k = position_of(holder);
    // Position 0 is an unknown holder and 1 is the key, which has its own handler.
    if (k < 2 || k > holder_count_) return;
    const std::uint32_t col = k - 1;
    const std::int16_t type = holder->value_type;
    // A matrix column shows its cells only beside a key whose rows are the
    // same pairs (a matrix key, or one whose rows are pairs); elsewhere it
    // stays empty (the input matrix dialog shows it).
    const kel_dt_holder* key = get_key_holder();
    const bool pairs =
        key && (kel_sheet_type_is_matrix(key->value_type) || key->has_column_flag(kel_dt_column_pair_rows));
    const bool shown = kel_sheet_type_shown(type) || (kel_sheet_type_is_matrix(type) && pairs);
    // With 10 sheet rows and a column of 12, two rows are appended and row_count_ becomes 12
    // before the fill. The record count is not refreshed here.
    if (shown && holder->get_row_count() > row_count_) {
        // A column never removes rows; the key column's new cells stay empty.
        AppendRows(static_cast<int>(holder->get_row_count() - row_count_));
        row_count_ = holder->get_row_count();
    }
    // A matrix column is read-only in the grid even when its holder is flagged editable.
    const bool editable = holder->has_column_flag(kel_dt_column_editable) && !kel_sheet_type_is_matrix(type);
    table_->set_column_look(col, editable ? kel_sheet_column_look::editable : kel_sheet_column_look::read_only, true);
    if (shown) fill_column(col, holder, type);
    fit_column(col, false);
    refresh_cells();
}

void kel_sheet_displayer::on_column_values_cleared(kel_dt_holder* holder) {
    if (queued_from_other_thread(column_values_cleared, holder)) return;
    const std::uint32_t k = position_of(holder);
    if (k < 2) return;
    table_->clear_column(k - 1);
    refresh_cells();
}

void kel_sheet_displayer::on_key_values_cleared(kel_dt_holder* holder) {
    if (queued_from_other_thread(key_values_cleared, holder)) return;
    if (holder_count_ == 0 || position_of(holder) != 1) return;
    table_->clear_column(0);
    refresh_cells();
}

// A name change relabels the holder's column wherever it stands: a module
// that is the key of its own sheet may show its values in a column after
// the key (a matrix, after the names of its pairs).
void kel_sheet_displayer::on_column_name_changed(kel_dt_holder* holder) {
    if (queued_from_other_thread(column_name_changed, holder)) return;
    const std::uint32_t k = position_of(holder);
    // Unlike the value handlers, this one accepts position 1, which lets on_key_name_changed pass
    // its work on to it.
    if (k < 1 || k > holder_count_) return;
    table_->set_label(k - 1, holder_name(holder));
    refresh_cells();
}

void kel_sheet_displayer::on_key_name_changed(kel_dt_holder* holder) {
    if (queued_from_other_thread(key_name_changed, holder)) return;
    on_column_name_changed(holder);
}

void kel_sheet_displayer::on_size(wxSizeEvent& event) {
    ForceRefresh();
    const int row = GetGridCursorRow(), col = GetGridCursorCol();
    // The cursor is -1 on a grid without cells, and rows or columns may have gone since it was
    // set, so both bounds are checked before scrolling.
    if (row >= 0 && col >= 0 && row < GetNumberRows() && col < GetNumberCols()) MakeCellVisible(row, col);
    // Lets the grid's own size handling run too.
    event.Skip();
}
