// The data sheet: a grid showing the tabular results of a chain of modules.
//
// Model. The sheet knows modules only as data-table holders. One holder is
// the key holder: its rows are the sheet's rows (in its own order, set by
// its sort_rows_by when its values arrive) and its values fill column 0.
// Every other attached holder is one more column, in the order its attach
// notification was replayed. Holders tell the sheet through the displayer
// operations: at once on the interface thread (attach_displayer, set_name)
// or queued by the worker and replayed by flush_notifications, which the
// diagram calls only once the worker is idle. Replaying a notification is
// the only time the sheet reads a holder, apart from the user's edits: the
// cell texts are kept in the grid's own table (kel_sheet_table), so
// painting never reads a holder.
//
// Cell texts by value type (data/sheet/cell_text.h); "----" for a missing
// value; matrix columns stay empty and grey (their values are edited in the
// input matrix dialog, opened by a double-click on the column's label),
// except in the sheet of a matrix key holder, or of a key holder whose
// rows are pairs (kel_dt_column_pair_rows, the names "idA>idB" of a
// matrix's pairs): its rows are those pairs in its own order, and
// the matrix columns beside it show their cells. A holder's name change
// relabels its column wherever it stands.
// Editable columns (kel_dt_column_editable) have black text; the others are
// read-only and grey. Columns are fitted to their texts up to 5,000 rows,
// at most 300 pixels wide; the key column keeps 150 to 300 pixels. The
// record label shows "N records" ("0 records", "1 record").
//
// Editing. A text typed into an editable column is converted by the
// holder's type and stored with set_value_and_commit (what follows, a
// rerun of the module and those below it, is the holder's); the cell then
// shows the stored form ("abc" in a numeric column becomes "----") and the
// observer is told. A qualitative cell offers the holder's class labels
// (and "----" and free text unless its classes are closed); with closed
// classes an unknown text is refused and the cell keeps its old text.
//
// Selection. Rows selected by the user are sent to the selection
// dispatcher as entity ids (the key holder's row-id table): a click
// replaces the selection elsewhere, a control-click adds or removes; a
// selection coming from the dispatcher selects the matching rows without
// being sent back.
//
// Reset. detach_all lets every holder go, drops the queued notifications
// and leaves one empty placeholder column, which the next key holder to
// attach replaces, so that every holder's label and values stay in one
// column.
//
// Interface thread only: a displayer handler called from another thread
// only queues its notification. A failed allocation leaves a cell or a column
// unfilled; nothing is reported.
#pragma once

#include <wx/arrstr.h>
#include <wx/grid.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "base/table_model/dt_displayer.h"
#include "base/table_model/dt_holder.h"
#include "base/table_model/selection.h"

class kel_sheet_table;
class kel_hash_table;

// Told when the user has changed a holder's data through the sheet or its
// input matrix dialog; the diagram refreshes its module icons, which
// replays the sheets' queued notifications.
class kel_sheet_displayer_observer {
public:
    virtual ~kel_sheet_displayer_observer() = default;
    virtual void on_sheet_changed() = 0;
};

class kel_sheet_displayer : public wxGrid, public kel_dt_displayer, public kel_vect_sellistener {
public:
    // Rows fitted to their texts up to this many rows.
    static constexpr std::uint32_t fit_row_limit = 5000;
    static constexpr int widest_column = 300;
    static constexpr int narrowest_key_column = 150;

    // An empty sheet named "grid": no rows, no columns, whole rows
    // selected, no row labels, no grid lines, editing on.
    kel_sheet_displayer(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                        const wxSize& size = wxDefaultSize);
    // Lets every holder go without telling it (no grid change).
    ~kel_sheet_displayer() override;

    // The window whose label shows the record count (null: none).
    void set_record_label(wxWindow* label) { record_label_ = label; }
    void set_observer(kel_sheet_displayer_observer* observer) { observer_ = observer; }
    kel_sheet_displayer_observer* observer() const { return observer_; }

    // ---- kel_dt_displayer
    void on_column_attached(kel_dt_holder* holder) override;
    void on_key_attached(kel_dt_holder* holder) override;
    void on_column_detached(kel_dt_holder* holder) override;
    void on_key_detached(kel_dt_holder* holder) override;
    void on_column_values_ready(kel_dt_holder* holder) override;
    void on_key_values_ready(kel_dt_holder* holder) override;
    void on_column_values_cleared(kel_dt_holder* holder) override;
    void on_key_values_cleared(kel_dt_holder* holder) override;
    void on_column_name_changed(kel_dt_holder* holder) override;
    void on_key_name_changed(kel_dt_holder* holder) override;
    void detach_all() override;
    kel_dt_holder* get_key_holder() override;
    std::uint32_t get_column_count() override;
    kel_dt_holder* get_column_holder(std::uint32_t position) override;
    kel_dt_holder* select_column(void* unused, std::uint32_t position) override;

    // ---- kel_vect_sellistener (selections made elsewhere)
    void on_selection_replaced(const kel_hash_table* ids) override;
    void on_selection_added(const kel_hash_table* ids) override;
    void on_selection_removed(const kel_hash_table* ids) override;
    void on_all_selected() override;
    void on_all_unselected() override;

    // Gives the cell (1-based) a choice editor over its holder's class
    // labels (closed classes: only these; otherwise also "----" and free
    // text).
    void set_choice_editor(std::uint32_t row, std::uint32_t column);

    // Opens the input matrix dialog on the holder of grid column col (> 0),
    // through the holders it names for the key holder
    // (kel_dt_holder::matrix_dialog_holders), and, when it ends with OK or
    // "OK and Export", refills the column and tells the observer. The
    // label double-click's second half.
    void open_input_matrix(int col);

    // ---- state, for the sheet pane and the tests
    // Grid columns that hold a holder (1 with the placeholder of a reset).
    std::uint32_t holder_count() const { return holder_count_; }
    std::uint32_t row_count() const { return row_count_; }
    const wxArrayString& choices() const { return choices_; }
    std::uint32_t selected_column() const { return selected_column_; }
    kel_dt_holder* selected_column_holder() const { return selected_holder_; }
    kel_sheet_table& cells() const { return *table_; }
    // The record label's text as last set.
    const wxString& record_text() const { return record_text_; }

private:
    // A handler reached from another thread (a module renaming itself while
    // the worker computes it) queues its notification instead, for the
    // interface thread to replay; true when it did.
    bool queued_from_other_thread(kind k, kel_dt_holder* holder);
    // 1-based list position of the holder; 0 when absent.
    std::uint32_t position_of(const kel_dt_holder* holder) const;
    // Refills grid column col from the holder's rows.
    void fill_column(std::uint32_t col, kel_dt_holder* holder, std::int16_t type);
    void fit_column(std::uint32_t col, bool key);
    void show_record_count();
    void show_cell(int row, int col, const std::string& text);
    void refresh_cells();
    // The rows (0-based) whose entity id is in the set.
    std::vector<int> rows_of(const kel_hash_table* ids);
    void select_rows(const std::vector<int>& rows);

    void on_cell_change(wxGridEvent& event);
    void on_select_cell(wxGridEvent& event);
    void on_range_select(wxGridRangeSelectEvent& event);
    void on_size(wxSizeEvent& event);
    void on_label_double_click(wxMouseEvent& event);

    kel_sheet_table* table_ = nullptr;  // owned by the grid
    const std::thread::id interface_thread_ = std::this_thread::get_id();
    std::vector<kel_dt_holder*> holders_;  // position 1 (index 0) is the key holder; not owned
    std::uint32_t holder_count_ = 0;
    std::uint32_t row_count_ = 0;
    wxArrayString choices_;
    wxWindow* record_label_ = nullptr;
    wxString record_text_;
    kel_sheet_displayer_observer* observer_ = nullptr;
    bool accepting_edits_ = true;
    bool broadcasting_selection_ = true;
    bool closing_ = false;
    std::uint32_t selected_column_ = 0;
    kel_dt_holder* selected_holder_ = nullptr;
};
