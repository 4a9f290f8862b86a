// The parameter panels of the pole modules, thin windows over
// poles_panel_models.h:
//
// - tq_param_select (poles selection, 103/530): a notebook of two pages.
//   "Select in map" (tq_param_sel_poles): a search field over the list of
//   the parent's entities, ticked for the chosen poles, their count, the
//   buttons Select all, Unselect all, Invert selection, and the radio box
//   "Module output :" (Centroid, Object). "Click on map"
//   (tq_param_sel_points): the single-tick list of the diagram's page
//   compositions, the button that makes the ticked one's map ready for
//   placing points, a search field over the list of the user's points,
//   their ticked count, the three tick buttons, Modify selection (the point
//   dialog tq_sel_points_dial on the one ticked point) and Remove
//   selection. With a parent the first page is the one enabled and shown,
//   without parent the second.
// - tq_param_polar (polarisation, 103/508): the radio box "Output type"
//   (Continue data, Qualitative data), the exponent, the centroid box, the
//   radio box of the class labels (enabled for qualitative data only) and
//   the text of the last run's class counts.
//
// Messages are boxes captioned "Message"; what a refused action leaves is
// the panel as it was. GUI thread only.
#pragma once

#include <wx/dialog.h>
#include <wx/panel.h>

#include <vector>

#include "engine/gui/param_window.h"
#include "modules/spatial/poles/poles_panel_models.h"
#include "widgets/lists/listdrop.h"

class wxButton;
class wxCheckBox;
class wxCommandEvent;
class wxNotebook;
class wxRadioBox;
class wxStaticText;
class wxTextCtrl;

class tq_param_sel_poles : public wxPanel {
public:
    explicit tq_param_sel_poles(wxWindow* parent);
};

class tq_param_sel_points : public wxPanel {
public:
    explicit tq_param_sel_points(wxWindow* parent);
};

class tq_param_select : public dg_panel {
public:
    tq_param_select(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    wxNotebook* book = nullptr;

private:
    void on_button(wxCommandEvent& event);
    void on_text(wxCommandEvent& event);
};

// The point dialog: x, y, identifier and name of one point; OK only when
// the checks pass.
class tq_sel_points_dial : public wxDialog {
public:
    tq_sel_points_dial(wxWindow* parent, const tq_point_fields& fields);

    tq_point_fields fields() const;

    wxTextCtrl* x = nullptr;
    wxTextCtrl* y = nullptr;
    wxTextCtrl* id = nullptr;
    wxTextCtrl* name = nullptr;

private:
    void on_ok(wxCommandEvent& event);
};

class tq_paramh_select : public dg_panel_handler, public kel_listdrop_observer {
public:
    tq_paramh_select(tq_param_select* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    void load_parameters() override;
    void apply_parameters() override;
    bool add_picked_pole(const kel_vector& point, const kel_string* id, const kel_string* name) override;
    void item_checked(kel_listdrop* list, std::uint32_t index, bool checked) override;

    // ---- what the panel's controls ask
    void search(bool poles_list, const wxString& text);
    void change_ticks(bool poles_list, tq_tick_change change);
    void remove_points();
    void modify_point();
    void click_on_map();

    kel_listdrop* poles = nullptr;
    kel_listdrop* points = nullptr;
    kel_listdrop* maps = nullptr;
    wxStaticText* poles_count = nullptr;
    wxStaticText* points_count = nullptr;
    wxRadioBox* output = nullptr;
    tq_select_form form;
    std::vector<dg_mod_gen*> page_modules;  // the maps list's rows

private:
    void show_poles();
    void show_points();
    void show_counts();
};

class tq_param_polar : public dg_panel {
public:
    tq_param_polar(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

private:
    void on_type(wxCommandEvent& event);
};

class tq_paramh_polar : public dg_panel_handler {
public:
    tq_paramh_polar(tq_param_polar* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    void load_parameters() override;
    void apply_parameters() override;
    bool validate() override;
    void apply_type_rule();

    wxRadioBox* type = nullptr;
    wxTextCtrl* exponent = nullptr;
    wxCheckBox* centroid = nullptr;
    wxRadioBox* label = nullptr;
    wxTextCtrl* result = nullptr;

private:
    tq_polar_form read_form() const;
};
