// The data sheet's user side: edits written into the holders, the class
// choice editor, the selection exchanged with the dispatcher and the
// double-click on a column label.
#include <wx/utils.h>

#include "base/containers/hash_table.h"
#include "base/containers/typed_array.h"
#include "base/text/string.h"
#include "data/sheet/cell_text.h"
#include "data/sheet/choice_editor.h"
#include "data/sheet/input_matrix.h"
#include "data/sheet/sheet_displayer.h"
#include "data/sheet/sheet_support.h"
#include "data/sheet/sheet_table.h"
#include "geometry/screen/wx_text.h"
#include "geometry/screen/wxwin.h"

using namespace kel_sheet_support;

namespace {

// A flag lowered for a scope and raised again after it.
class flag_lowered {
public:
    explicit flag_lowered(bool& flag) : flag_(flag) { flag_ = false; }
    // The flag is raised whatever it held before, unlike edits_paused, which restores it. Two of
    // these must therefore not be nested on the same flag: the inner one would raise it while the
    // outer scope still needs it down.
    ~flag_lowered() { flag_ = true; }
    flag_lowered(const flag_lowered&) = delete;
    flag_lowered& operator=(const flag_lowered&) = delete;

private:
    bool& flag_;
};

}  // namespace

void kel_sheet_displayer::show_cell(int row, int col, const std::string& text) {
    // The text goes straight into the table, so no cell-changed event follows, and only this one
    // cell is repainted.
    table_->set_text(static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(col), text);
    RefreshBlock(row, col, row, col);
}

// ---- edits

void kel_sheet_displayer::on_cell_change(wxGridEvent& event) {
    event.Skip();
    // Ignores changes that arrive while the sheet is filling itself or is still handling an
    // earlier edit.
    if (!accepting_edits_) return;
    flag_lowered busy(accepting_edits_);
    const int row = event.GetRow(), col = event.GetCol();
    // The grid counts from 0 and the holders from 1: an edit in grid row 4, column 2 goes to row 5
    // of the holder at position 3.
    const auto r = static_cast<std::uint32_t>(row) + 1;
    kel_dt_holder* h = get_column_holder(static_cast<std::uint32_t>(col) + 1);
    if (!h || !h->has_column_flag(kel_dt_column_editable)) return;
    const std::int16_t type = h->value_type;
    // The table already holds the typed text when this event arrives. It is copied because
    // show_cell overwrites it and the text may be needed again below.
    const std::string typed(table_->text(static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(col)));
    const kel_sheet_value value = kel_sheet_value_of_text(*h, type, typed);
    if (value.kind == kel_sheet_parse::refused) {
        // Closed classes: the holder keeps its value and the cell its text.
        show_cell(row, col, kel_sheet_cell_text(*h, type, h->get_value(r)));
        return;
    }
    // Without a conversion rule for the type, nothing is stored in the holder.
    if (value.kind != kel_sheet_parse::no_rule) h->set_value_and_commit(r, value.pointer());
    if (value.new_class && !choices_.IsEmpty()) {
        kel_owned<kel_string> label(h->get_class_label(static_cast<std::int16_t>(value.integer)));
        // The list ends with the missing-value entry whenever the classes are open, so the new
        // label goes in just before it: with "red", "blue", "----" the count is 3 and the label is
        // inserted at index 2. The IsEmpty test above keeps the unsigned count - 1 from wrapping.
        choices_.Insert(label ? kel_wx_text(label.get()) : wxString::FromUTF8(typed), choices_.GetCount() - 1);
    }
    // The stored form: "abc" in a numeric column shows "----".
    std::string shown = kel_sheet_cell_text(*h, type, h->get_value(r));
    // A type that has no cell text would blank the cell, so what the user typed stays visible.
    if (shown.empty() && !kel_sheet_type_shown(type)) shown = typed;
    show_cell(row, col, shown);
    // Told last, once the holder and the cell agree, and with edits still refused: the observer
    // may replay notifications that refill columns.
    if (observer_) observer_->on_sheet_changed();
}

void kel_sheet_displayer::on_select_cell(wxGridEvent& event) {
    event.Skip();
    kel_dt_holder* h = get_column_holder(static_cast<std::uint32_t>(event.GetCol()) + 1);
    // The editor is built each time a cell is selected, so its list follows the holder's current
    // classes. The key column never gets one, as its holder is null here.
    if (h && h->has_column_flag(kel_dt_column_editable) &&
        h->value_type == static_cast<std::int16_t>(kel_sheet_type::qualitative))
        set_choice_editor(static_cast<std::uint32_t>(event.GetRow()) + 1,
                          static_cast<std::uint32_t>(event.GetCol()) + 1);
}

void kel_sheet_displayer::set_choice_editor(std::uint32_t row, std::uint32_t column) {
    if (row == 0 || column == 0) return;
    kel_dt_holder* h = get_column_holder(column);
    choices_.Clear();
    bool closed = false;
    const std::int16_t count = h ? h->get_class_count() : 0;
    if (count > 0) {
        // The c >= 1 test ends the loop when the counter wraps: with 32767 classes, c <= count
        // alone would hold for every 16-bit value.
        for (std::int16_t c = 1; c >= 1 && c <= count; ++c) {
            kel_owned<kel_string> label(h->get_class_label(c));
            // A label that cannot be had still takes an empty entry, so that entry i stays class i
            // + 1.
            choices_.Add(label ? kel_wx_text(label.get()) : wxString());
        }
        closed = h->has_column_flag(kel_dt_column_closed_classes);
    }
    // Must stay the last entry, because on_cell_change inserts new classes just before it.
    if (!closed) choices_.Add(kel_sheet_missing_text);
    table_->set_cell_editor(row - 1, column - 1, new kel_sheet_choice_editor(choices_, !closed));
    // Drops a cached attribute that could still carry the cell's former editor.
    ClearAttrCache();
}

// ---- selection sent to the dispatcher

void kel_sheet_displayer::on_range_select(wxGridRangeSelectEvent& event) {
    event.Skip();
    kel_dt_holder* key = get_key_holder();
    kel_vect_seldispatcher* dispatcher = get_dispatcher();
    // The flag is down while a selection from the dispatcher is being shown; passing that on would
    // send it back where it came from.
    if (!broadcasting_selection_ || !key || !dispatcher) return;
    const bool control = event.ControlDown();
    if (!event.Selecting() && !control) return;  // the grid clearing before a new selection
    kel_array* keys = key->get_row_keys();
    if (!keys) return;
    kel_owned<kel_hash_table> ids = kel_make<kel_hash_table>(false);
    if (!ids) return;
    // The range is cut to the rows that have an id. With no ids at all last is -1, the loop does
    // not run and nothing is sent.
    const int last = std::min(event.GetBottomRow(), static_cast<int>(keys->count()) - 1);
    for (int row = std::max(event.GetTopRow(), 0); row <= last; ++row) {
        kel_string* id = keys->get_string(static_cast<std::uint32_t>(row) + 1);
        // Several rows may carry the same id; it is entered once.
        if (id && !ids->find_entry_object_key(id)) (void)ids->insert_object_key(id, id);
    }
    if (ids->entry_count() == 0) return;
    // A plain selection replaces, a selection with control adds, and what remains is a deselection
    // with control, which removes.
    if (event.Selecting() && control)
        dispatcher->broadcast_selection_added(this, ids.get());
    else if (event.Selecting())
        dispatcher->broadcast_selection_set(this, ids.get());
    else
        dispatcher->broadcast_selection_removed(this, ids.get());
}

// ---- selection from the dispatcher

std::vector<int> kel_sheet_displayer::rows_of(const kel_hash_table* ids) {
    std::vector<int> rows;
    kel_dt_holder* key = get_key_holder();
    kel_array* keys = key ? key->get_row_keys() : nullptr;
    if (!ids || !keys) return rows;
    // The id table and the grid can differ in length for a while, so only rows present in both are
    // compared. The result is in ascending order, as select_rows needs to find its runs.
    const std::uint32_t n = std::min<std::uint32_t>(keys->count(), static_cast<std::uint32_t>(GetNumberRows()));
    for (std::uint32_t r = 1; r <= n; ++r) {
        const kel_string* id = keys->get_string(r);
        if (id && ids->find_entry_object_key(id)) rows.push_back(static_cast<int>(r) - 1);
    }
    return rows;
}

void kel_sheet_displayer::select_rows(const std::vector<int>& rows) {
    const int last_col = std::max(GetNumberCols() - 1, 0);
    // Runs of neighbouring rows go as one block.
    for (std::size_t i = 0; i < rows.size();) {
        // Rows 2, 3, 4 and 8 give two blocks, 2 to 4 and 8 to 8. The last argument of SelectBlock
        // adds each block to the selection; otherwise only the last one would remain.
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
        SelectBlock(rows[i], 0, rows[j], last_col, true);
        i = j + 1;
    }
    if (!rows.empty()) MakeCellVisible(rows.front(), 0);
}

void kel_sheet_displayer::on_selection_added(const kel_hash_table* ids) {
    // SelectBlock raises range events that reach on_range_select; with the flag down they are not
    // broadcast again.
    flag_lowered quiet(broadcasting_selection_);
    select_rows(rows_of(ids));
}

void kel_sheet_displayer::on_selection_removed(const kel_hash_table* ids) {
    flag_lowered quiet(broadcasting_selection_);
    for (int row : rows_of(ids)) DeselectRow(row);
}

void kel_sheet_displayer::on_selection_replaced(const kel_hash_table* ids) {
    // A clearing without the control key is never broadcast.
    ClearSelection();
    // The flag is lowered inside this call and not here, since flag_lowered cannot be nested.
    on_selection_added(ids);
}

void kel_sheet_displayer::on_all_selected() {
    flag_lowered quiet(broadcasting_selection_);
    SelectAll();
}

void kel_sheet_displayer::on_all_unselected() {
    flag_lowered quiet(broadcasting_selection_);
    ClearSelection();
}

// ---- column labels

void kel_sheet_displayer::on_label_double_click(wxMouseEvent& event) {
    int x = 0, y = 0;
    // The event's x is relative to the visible part of the label window, while the column lookups
    // need the position in the whole, unscrolled grid.
    CalcUnscrolledPosition(event.GetX(), 0, &x, &y);
    const int edge = XToEdgeOfCol(x);
    if (edge != wxNOT_FOUND) {
        // A double-click on a column border fits that column to its texts, here without the width
        // limits of fit_column, and returns before the matrix dialog is considered.
        AutoSizeColumn(edge, false);
        ForceRefresh();
        return;
    }
    event.Skip();
    const int col = XToCol(x);
    wxBusyCursor busy;
    // Column 0 is the key, and XToCol gives wxNOT_FOUND, which is -1, beyond the last column; col
    // > 0 excludes both.
    if (col > 0 && get_column_holder(static_cast<std::uint32_t>(col) + 1)) open_input_matrix(col);
}

void kel_sheet_displayer::open_input_matrix(int col) {
    kel_dt_holder* key = get_key_holder();
    kel_dt_holder* h = col > 0 ? get_column_holder(static_cast<std::uint32_t>(col) + 1) : nullptr;
    if (!key || !h) return;
    // The column's values by the entities of the rows (a matrix beside the
    // names of its pairs gives its own).
    const auto [rows, values] = h->matrix_dialog_holders(key);
    auto* dialog = new kel_input_matrix(this, kel_input_matrix::id_dialog, wxString());
    kel_wxwin_center_window(dialog, kel_wxwin_find_root_frame(this));
    // If the holders are not accepted the dialog is not shown, but it is still destroyed below.
    if (dialog->set_holders({rows, values})) {
        dialog->SetTitle(holder_name(h));
        const int result = dialog->ShowModal();
        if (result == wxID_OK || result == kel_input_matrix::id_export) {
            // The values are applied first, because the refill reads them back from the holder.
            dialog->apply_values();
            on_column_values_ready(h);
            // Lowered only after the refill, which pauses edits by itself, and held down while the
            // observer replays notifications.
            flag_lowered quiet(accepting_edits_);
            if (observer_) observer_->on_sheet_changed();
        }
    }
    // Every path after the dialog's creation ends here; Destroy is the wxWidgets way to delete a
    // top-level window, which may still have events pending.
    dialog->Destroy();
}
