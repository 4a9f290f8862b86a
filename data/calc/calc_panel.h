// The formula composer: the panel on which a user writes the formula of a
// calculator or filter module. A one-line formula field with a validity
// light beside it, and below them a notebook of aids: ready-made templates
// (one input, then two), operators and logical operators, functions, the
// variable names of the inputs and a grid of threshold variables (one row
// per input: letter, name, threshold number, variable "A_11").
//
// Picking an entry of a list writes into the formula: a template replaces
// the whole text (the first/last templates also set row 1's threshold
// number); operators, functions, variables and a threshold variable
// (column 3 of the grid) are appended at the end. Every change of the
// formula re-evaluates it with test values and shows the light: grey for
// an empty formula, green when it computes for A = 1 or, failing that,
// for A = 2, red otherwise, with a tooltip saying which.
//
// The owner (the module's parameter handler) hands the panel two tables it
// keeps and that must outlive the panel's use of them: the descriptions of
// the inputs (calc_input.h, filled from the module's parents while the
// worker is idle, so no check runs a module) and the threshold entries
// ("<letter>_<number>" per input, a kel_array of strings, 1-based). Then it
// sets the formula (which checks it) and calls the three fill operations in
// order. It reads back the formula text and column 2 of every grid row.
//
// A threshold number that is not a whole unsigned decimal number ("abc",
// "-3", "2.5", "12abc") is refused with a message and the previous number
// stays; it is the only message the panel shows. Formula errors only turn
// the light red.
//
// The label and the page captions are message keys, translated by the
// label walk of the window holding the panel (geometry/screen/wxwin.h);
// list entries, column labels and tooltips are looked up by the panel.
//
// Interface thread only.
#pragma once

#include <wx/bitmap.h>
#include <wx/panel.h>

#include <cstdint>

#include "data/calc/calc_input.h"

class kel_array;
class wxAuiNotebook;
class wxGrid;
class wxGridEvent;
class wxCommandEvent;
class wxListBox;
class wxStaticBitmap;
class wxTextCtrl;

// What the validity light shows.
enum class kel_calc_light : std::uint8_t { neutral, green, red };

class kel_calc_panel : public wxPanel {
public:
    static constexpr wxWindowID id_formula_label = 4201;
    static constexpr wxWindowID id_formula = 4202;
    static constexpr wxWindowID id_light = 4203;
    static constexpr wxWindowID id_book = 4204;
    static constexpr wxWindowID id_templates_page = 4205;
    static constexpr wxWindowID id_single_templates = 4206;
    static constexpr wxWindowID id_operators_page = 4207;
    static constexpr wxWindowID id_operators = 4208;
    static constexpr wxWindowID id_functions_page = 4209;
    static constexpr wxWindowID id_functions = 4210;
    static constexpr wxWindowID id_variables_page = 4211;
    static constexpr wxWindowID id_variables = 4212;
    static constexpr wxWindowID id_thresholds_page = 4213;
    static constexpr wxWindowID id_thresholds = 4214;
    static constexpr wxWindowID id_pair_templates = 4215;
    static constexpr wxWindowID id_logic = 4216;

    // The side of the light's pictures.
    static constexpr int light_width = 14;
    static constexpr int light_height = 29;

    // An empty panel without controls (creation by class name).
    kel_calc_panel();
    // create with these arguments.
    kel_calc_panel(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);
    ~kel_calc_panel() override;

    // The panel window named "panel", its controls, the fixed lists; no
    // inputs nor threshold entries. False when the window cannot be made.
    bool create(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);

    // The filter module's handler passes true, the calculator's false; the
    // panel behaves the same either way.
    void set_filter_flag(bool on) { filter_flag_ = on; }
    bool filter_flag() const { return filter_flag_; }
    // The owner's tables (not owned; null: none).
    void set_inputs(const kel_calc_inputs* inputs) { inputs_ = inputs; }
    void set_thresholds(const kel_array* entries) { threshold_entries_ = entries; }

    // The operators, logical operators, functions and grid column labels.
    void fill_lists();
    // The one-input templates when there is an input; the two-input
    // templates when there are two or more (the list stays as it was with
    // fewer).
    void fill_formula_templates();
    // Eight names per input: A, A_min, A_max, A_avg, A_med, A_sum,
    // A_quart_inf, A_quart_sup, then B ...
    void fill_variable_names();
    // One row per input: letter, name, the number of its threshold entry,
    // and the variable; only the number can be edited.
    void fill_threshold_grid();
    // Column 3 of every row from columns 0 and 2.
    void update_threshold_variables();
    // Evaluates the formula with test values and shows the light.
    void check_formula();

    // What the light shows now.
    kel_calc_light light() const { return light_; }

    // The controls, for the owner reading back and for tests.
    wxTextCtrl* formula_field() const { return formula_text_; }
    wxStaticBitmap* validity_light() const { return validity_light_; }
    wxAuiNotebook* book() const { return composer_book_; }
    wxListBox* single_templates() const { return single_templates_; }
    wxListBox* pair_templates() const { return pair_templates_; }
    wxListBox* operator_list() const { return operator_list_; }
    wxListBox* logic_list() const { return logic_list_; }
    wxListBox* function_list() const { return function_list_; }
    wxListBox* variable_list() const { return variable_list_; }
    wxGrid* thresholds_grid() const { return thresholds_grid_; }

private:
    // The composer's book as large as its largest page below its tabs.
    void hold_book_size();
    bool book_measured_shown_ = false;
    void create_controls();
    void show_light(kel_calc_light light);
    // The available values of the first input (0 without one).
    std::uint32_t first_available_count() const;
    std::size_t input_count() const;
    // Sets row 1's threshold number and rewrites every variable.
    void set_first_threshold(std::uint32_t number);
    void append(const wxString& text);

    void on_formula_changed(wxCommandEvent& event);
    void on_template_selected(wxCommandEvent& event);
    void on_pair_template_selected(wxCommandEvent& event);
    void on_operator_selected(wxCommandEvent& event);
    void on_logic_selected(wxCommandEvent& event);
    void on_function_selected(wxCommandEvent& event);
    void on_variable_selected(wxCommandEvent& event);
    void on_threshold_changing(wxGridEvent& event);
    void on_threshold_changed(wxGridEvent& event);
    void on_threshold_cell_selected(wxGridEvent& event);

    wxTextCtrl* formula_text_ = nullptr;
    wxStaticBitmap* validity_light_ = nullptr;
    wxAuiNotebook* composer_book_ = nullptr;
    wxListBox* single_templates_ = nullptr;
    wxListBox* pair_templates_ = nullptr;
    wxListBox* operator_list_ = nullptr;
    wxListBox* logic_list_ = nullptr;
    wxListBox* function_list_ = nullptr;
    wxListBox* variable_list_ = nullptr;
    wxGrid* thresholds_grid_ = nullptr;
    bool filter_flag_ = false;
    const kel_calc_inputs* inputs_ = nullptr;       // the owner's
    const kel_array* threshold_entries_ = nullptr;  // the owner's
    kel_calc_light light_ = kel_calc_light::neutral;
    wxBitmap light_pictures_[3];

    wxDECLARE_DYNAMIC_CLASS(kel_calc_panel);
};
