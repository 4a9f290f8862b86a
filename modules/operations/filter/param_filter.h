// The parameter panel of the filter module (103/514): a notebook
// ("notebook", 1002) with the page "Numeric" (1003: the formula editor
// 1005, the label 1008 and the entries list 1006, whose rows the user
// drags into a new order of the inputs) and the page "Text" (1004: the
// compared text 1011, And or Or 1012, four condition rows of input list,
// operator list, value and upper bound), and below it the output choice
// 1009 (map or data).
//
// The handler (tq_paramh_filter) fills the controls from a copy of the
// module's parameter tree through the model (filter_panel_model.h holds
// the logic), describes the module's inputs to the formula editor (the
// diagram's worker runs any parent that never ran first), and writes the
// controls back on apply. Apply also moves the module's inputs into the
// order of the entries list, on the module itself and with the worker
// idle (asserted); the saved parent positions then differ from the working
// tree's, so a new order alone makes the module compute again.
//
// Failures: validate shows a "Message" box per failed check and the module
// is left as it was. GUI thread only.
#pragma once

#include <wx/panel.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/containers/typed_array.h"
#include "data/calc/calc_input.h"
#include "engine/gui/param_window.h"
#include "modules/operations/filter/filter_panel_model.h"
#include "widgets/lists/listdrop.h"

class kel_calc_panel;
class wxChoice;
class wxNotebook;
class wxRadioBox;
class wxStaticText;
class wxTextCtrl;

class tq_param_filter_num : public wxPanel {
public:
    explicit tq_param_filter_num(wxWindow* parent);

    kel_calc_panel* formula = nullptr;  // child windows
    kel_listdrop* entries = nullptr;
};

class tq_param_filter_text : public wxPanel {
public:
    explicit tq_param_filter_text(wxWindow* parent);
};

class tq_param_filter : public dg_panel {
public:
    tq_param_filter(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    wxNotebook* notebook = nullptr;  // child windows
    tq_param_filter_num* num_page = nullptr;
    tq_param_filter_text* text_page = nullptr;
};

class tq_paramh_filter : public dg_panel_handler, public kel_listdrop_observer {
public:
    tq_paramh_filter(tq_param_filter* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    void load_parameters() override;
    void apply_parameters() override;
    bool validate() override;

    // The rows of the entries list were dragged into a new order: each row
    // is relabelled after its new position.
    void renumber_entries();
    void items_moved(kel_listdrop* list) override;
    void item_checked(kel_listdrop* list, std::uint32_t index, bool checked) override;
    // The operator of row n (1 to 4) was chosen.
    void on_operator_changed(std::size_t row);

    // The text of every message box shown, in place of showing it (tests).
    std::function<void(const wxString&)> message_hook;

    const tq_filter_panel_model& model() const { return model_; }

    // Controls found by id.
    wxNotebook* notebook = nullptr;
    wxRadioBox* output_box = nullptr;
    kel_calc_panel* formula = nullptr;
    kel_listdrop* entries = nullptr;
    wxRadioBox* compared_box = nullptr;
    wxRadioBox* operation_box = nullptr;
    wxChoice* input_lists[tq_filter_row_count] = {};
    wxChoice* operator_lists[tq_filter_row_count] = {};
    wxTextCtrl* value_fields[tq_filter_row_count] = {};
    wxTextCtrl* upper_fields[tq_filter_row_count] = {};

private:
    void show_model();
    void read_controls();
    // The rules the model applied, applied to the controls.
    void show_rules();
    void show_message(const char* key);

    tq_filter_panel_model model_;
    kel_calc_inputs inputs_;           // what the formula editor is told
    kel_owned<kel_array> thresholds_;  // the editor's threshold entries
};
