// The input matrix dialog: one column of the data sheet (the value holder)
// beside the sheet's key holder, edited in a grid and written back into the
// value holder when the dialog ends with OK or "OK and Export".
//
// Two forms:
// - a matrix holder (11 numeric, 12 quantified, 13 qualitative matrix) over
//   the key holder's n entities has n x n rows, the pair (i, j) at row
//   (i - 1) x n + j both when read and when written (the data module keeps
//   the pair under "id_i>id_j"). The grid lists one row per pair that has a
//   value: source, target, value. "Add data" (kel_inputm_add) adds a pair
//   without value, chosen among the targets each source lacks. A matrix
//   holder whose row count is not the square of the key holder's shows the
//   three labelled columns and no row.
// - any other holder: the key column and the value column, one row per key
//   row.
// Texts are converted as the data sheet converts them (cell_text.h); a text
// that cannot be read for an integer, decimal, character, class-number or
// byte column shows "----" at once. Only the rows the user changed (or
// added) are written back, so values are never cut to their displayed
// form; then the holder commits once. A non-editable holder is shown
// read-only (grey text in the two-column form, no add button for a matrix)
// and nothing is written.
//
// "OK and Export" also writes the grid as tab-separated text (charset 3,
// CR LF) to a ".txt" file the user names in the file tool: first line "Identifiers" and the
// holder's name for a matrix, else the column labels; then one line per
// grid row, a matrix pair as "source_id>target_id" with each id cut before
// its first "-". The file is replaced only by a complete new one; a failure
// leaves the old file and shows "error_writing". Cancelling the file choice
// writes nothing; the values are applied in every case.
//
// Interface thread only.
#pragma once

#include <wx/dialog.h>
#include <wx/grid.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "base/io/path.h"
#include "base/system/object.h"

class kel_dt_holder;
class kel_sheet_table;
class wxButton;
class wxListBox;

class kel_input_matrix : public wxDialog {
public:
    static constexpr wxWindowID id_dialog = 3700;
    static constexpr wxWindowID id_grid = 3701;
    static constexpr wxWindowID id_export = 3702;
    static constexpr wxWindowID id_add = 3703;

    kel_input_matrix();
    kel_input_matrix(wxWindow* parent, wxWindowID id, const wxString& title,
                     const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                     long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
    ~kel_input_matrix() override;
    bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position = wxDefaultPosition,
                const wxSize& size = wxDefaultSize,
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);

    // Takes the key holder and the value holder (not owned) and fills the
    // grid. False when holders were given before, or without both.
    [[nodiscard]] bool set_holders(const std::vector<kel_dt_holder*>& holders);
    // Writes the changed rows back into an editable value holder, then
    // commits once.
    void apply_values();

    // The export of the grid as it stands to the path (its extension made
    // ".txt"); false, with the old file left, when it cannot be written.
    [[nodiscard]] bool export_to(kel_path* path);

    // ---- for the sheet and the tests
    wxGrid* grid() const { return grid_; }
    kel_sheet_table& cells() const { return *table_; }
    wxButton* add_button() const { return add_button_; }
    bool is_matrix() const { return matrix_; }
    // The value holder's row written by grid row g (1-based); 0 outside.
    std::uint32_t mapped_row(std::uint32_t grid_row) const;
    // The key texts of the targets that source i (1-based) has no value
    // for.
    const std::vector<std::string>& missing_targets(std::uint32_t source) const;
    // Adds the pair (source text, target text) as "Add data" does; false
    // when either text names no key row.
    bool add_pair(const std::string& source, const std::string& target);

private:
    void build();
    void fill_matrix();
    void fill_column();
    void fit_columns();
    std::string key_text(std::uint32_t row) const;
    std::uint32_t key_row_of(const std::string& text) const;
    // The holder's value for grid row g's text, converted; writes it.
    void write_row(std::uint32_t grid_row, const std::string& text);

    void on_cell_change(wxGridEvent& event);
    void on_select_cell(wxGridEvent& event);
    void on_range_select(wxGridRangeSelectEvent& event);
    void on_label_double_click(wxMouseEvent& event);
    void on_add_data(wxCommandEvent& event);
    void on_ok_export(wxCommandEvent& event);

    wxGrid* grid_ = nullptr;
    kel_sheet_table* table_ = nullptr;  // owned by the grid
    wxButton* add_button_ = nullptr;
    wxButton* export_button_ = nullptr;
    kel_dt_holder* key_ = nullptr;
    kel_dt_holder* value_ = nullptr;
    bool holders_given_ = false;
    bool matrix_ = false;
    std::uint32_t n_ = 0;  // the key holder's rows (matrix form)
    wxArrayString choices_;
    std::vector<std::uint32_t> grid_rows_;           // 0-based grid row -> value holder row
    std::vector<std::vector<std::string>> missing_;  // per source, the targets without value
    std::set<std::uint32_t> changed_;                // 0-based grid rows the user changed

    wxDECLARE_DYNAMIC_CLASS(kel_input_matrix);
};

// The small dialog of "Add data": sources and the targets the chosen
// source has no value for.
class kel_inputm_add : public wxDialog {
public:
    static constexpr wxWindowID id_sources = 3750;
    static constexpr wxWindowID id_targets = 3751;

    kel_inputm_add(kel_input_matrix* matrix, wxWindowID id, const wxString& title,
                   const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    wxListBox* sources() const { return sources_; }
    wxListBox* targets() const { return targets_; }
    // Fills the targets of the selected source and lays the dialog out.
    void on_source_selected(wxCommandEvent& event);
    void show_targets();

private:
    void fit_lists();

    kel_input_matrix* matrix_ = nullptr;
    wxListBox* sources_ = nullptr;
    wxListBox* targets_ = nullptr;
};
