// The parameter panel of the statistical data module: the source of its
// table in a book of five pages (a text or dBase file, an Excel sheet,
// the partner database, an ODBC source, the module's own table), the
// output type, the automatic naming, the matrix choices and the class
// names of qualitative data.
//
// The panel holds the controls (ids and rules in dat_panel_model.h); the
// handler keeps the control model and the remembered values
// (tq_dat_panel_state), fills the controls from it and reads them back,
// and loads, applies and validates through the model's functions, so
// what the panel does can be checked without a window.
//
// The handler calls its module directly (the text file written by
// "Create a new file", the sheet names of a workbook, the output type and
// the children read by validation) only while the diagram's worker is
// idle, which it asserts. Its dialogs (file selectors, the sheet chooser,
// the column wizard) are modal; while a file selector is open every
// other window but the parameter window is disabled.
//
// Failures are shown in "Message" boxes ("err_xls_not_xls",
// "err_dat_access_sheets", the wizard's own, the validation's); a
// cancelled dialog changes nothing.
//
// GUI thread only.
#pragma once

#include <wx/bitmap.h>

#include "engine/gui/param_window.h"
#include "modules/input/dat/dat_panel_model.h"

class tq_mod_dat;
class wxCheckBox;
class wxChoicebook;
class wxComboBox;
class wxCommandEvent;
class wxGrid;
class wxRadioBox;
class wxTextCtrl;

class tq_param_dat : public dg_panel {
public:
    // An empty panel, as the toolkit's class information makes it.
    tq_param_dat() = default;
    tq_param_dat(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    void build(dg_param* frame, dg_diagicon* icon);
    // The built-in picture of the name; an empty bitmap for another name.
    static wxBitmap get_bitmap(const char* name);

private:
    void on_button(wxCommandEvent& event);
    void on_type(wxCommandEvent& event);

    wxDECLARE_DYNAMIC_CLASS(tq_param_dat);
};

class tq_paramh_dat : public dg_panel_handler {
public:
    tq_paramh_dat(dg_panel* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);
    ~tq_paramh_dat() override;

    void load_parameters() override;
    void apply_parameters() override;
    bool validate() override;

    void on_type_changed();
    void choose_data_file();
    void create_data_file();
    void choose_workbook();
    void choose_sheet();
    void run_file_column_wizard();
    void run_sheet_column_wizard();
    void add_quality();
    void delete_quality();

    // The control model, read from the controls.
    const tq_dat_panel_state& read_controls();
    const tq_dat_panel_state& state() const { return state_; }

private:
    void register_rules();
    void show_state();
    // The fields beside "Column and header" say which column is read.
    void show_columns_read();
    void fill_qualities();
    tq_mod_dat* data_module() const;

    tq_dat_panel_state state_;
    wxChoicebook* book_ = nullptr;
    wxTextCtrl *file_path_ = nullptr, *workbook_path_ = nullptr, *sheet_ = nullptr;
    wxRadioBox *file_matrix_ = nullptr, *xls_matrix_ = nullptr;
    wxTextCtrl *table_ = nullptr, *field_ = nullptr, *key_ = nullptr;
    wxTextCtrl *src_name_ = nullptr, *src_login_ = nullptr, *src_psswd_ = nullptr, *request_ = nullptr;
    wxGrid* qualities_ = nullptr;
    wxComboBox* type_ = nullptr;
    wxCheckBox* auto_name_ = nullptr;
    wxTextCtrl *file_column_read_ = nullptr, *sheet_column_read_ = nullptr;
};
