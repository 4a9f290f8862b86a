/*
 * Builds the filter's panel of controls and carries its settings between them and a model that
 * holds the logic. The panel lays out both pages and the output choice first, then creates the
 * handler, which finds those controls by id, and has it load. Loading runs from the parameter tree
 * through the model to the controls; validating and applying first read the controls back into the
 * model, and applying then writes the tree and reorders the module's inputs. Dragging an entry or
 * choosing an operator updates the model at once. A handler that misses a control turns invalid
 * and skips this work.
 */
#include "modules/operations/filter/param_filter.h"

#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "base/text/string.h"
#include "data/calc/calc_panel.h"
#include "engine/gui/formula_inputs.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/module_icon.h"
#include "engine/module/app_module.h"
#include "engine/module/formula_inputs.h"
#include "geometry/screen/message_box.h"
#include "geometry/screen/wx_text.h"
#include "geometry/screen/wxwin.h"
#include "modules/operations/input_list.h"

namespace {

// The threshold column of the formula editor's grid.
constexpr int threshold_column = 2;

// Strings in the model are UTF-8, so text crosses to and from the controls through this function
// and utf8_of; a plain wxString conversion would go by the locale.
wxString utf8_text(const std::string& text) { return wxString::FromUTF8(text); }

std::string utf8_of(const wxString& text) { return text.utf8_string(); }

// The operator of an item of an operator list (none without selection).
tq_filter_operator operator_of(int item) {
    // The item index is cast straight to the enum, so the list must hold the operators in enum
    // order, as the handler's constructor fills it. wxNOT_FOUND (-1) and an index past the last
    // operator both give none.
    return item >= 0 && item < static_cast<int>(tq_filter_operator_count) ? static_cast<tq_filter_operator>(item)
                                                                          : tq_filter_operator::none;
}

wxRadioBox* radio_box(wxWindow* parent, int id, const char* label, std::initializer_list<const char*> items,
                      long style) {
    wxArrayString texts;
    // The items are catalogue keys, translated here; their order matters, since the handler reads
    // and sets the choice by index.
    for (const char* key : items) texts.Add(kel_wx_catalogue_text(key));
    return new wxRadioBox(parent, id, kel_wx_catalogue_text(label), wxDefaultPosition, wxDefaultSize, texts, 0, style);
}

}  // namespace

// ==================================================================== pages

tq_param_filter_num::tq_param_filter_num(wxWindow* parent)
    : wxPanel(parent, tq_filter_id_num_page, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    formula = new kel_calc_panel(this, tq_filter_id_formula);
    (void)kel_wxwin_translate_labels(formula);
    // The proportions 2 and 1 give the formula editor two thirds of the spare width and the
    // entries column one third.
    row->Add(formula, 2, wxEXPAND);
    row->AddSpacer(5);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(this, tq_filter_id_entries_label, kel_wx_catalogue_text("uid_tqfilter_layer_lab")), 0,
                wxBOTTOM, 4);
    entries = new kel_listdrop(this, tq_filter_id_entries, wxDefaultPosition, wxSize(160, 150));
    column->Add(entries, 1, wxEXPAND);
    row->Add(column, 1, wxEXPAND | wxALL, 5);
    SetSizer(row);
}

tq_param_filter_text::tq_param_filter_text(wxWindow* parent)
    : wxPanel(parent, tq_filter_id_text_page, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* boxes = new wxBoxSizer(wxHORIZONTAL);
    boxes->Add(radio_box(this, tq_filter_id_compared, "uid_tqfilter_filter_value",
                         {"uid_tqfilter_val_data", "uid_tqfilter_val_name", "uid_tqfilter_val_id"}, wxRA_SPECIFY_COLS),
               0, wxALL, 5);
    boxes->Add(radio_box(this, tq_filter_id_operation, "uid_tqfilter_operation",
                         {"uid_tqfilter_oper_and", "uid_tqfilter_oper_or"}, wxRA_SPECIFY_ROWS),
               0, wxALL | wxALIGN_TOP, 5);
    column->Add(boxes, 0);
    // The grid fills left to right, so each pass of the loop below has to add exactly four
    // controls to keep a condition on one line. The growing columns, counted from 0, are the value
    // and the upper bound.
    auto* rows = new wxFlexGridSizer(static_cast<int>(tq_filter_row_count), 4, 4, 6);
    rows->AddGrowableCol(2);
    rows->AddGrowableCol(3);
    for (std::size_t r = 0; r < tq_filter_row_count; ++r) {
        rows->Add(new wxChoice(this, tq_filter_input_ids[r], wxDefaultPosition, wxSize(150, -1)), 0);
        rows->Add(new wxChoice(this, tq_filter_operator_ids[r]), 0);
        rows->Add(new wxTextCtrl(this, tq_filter_value_ids[r], wxString(), wxDefaultPosition, wxSize(100, -1)), 1,
                  wxEXPAND);
        rows->Add(new wxTextCtrl(this, tq_filter_upper_ids[r], wxString(), wxDefaultPosition, wxSize(100, -1)), 1,
                  wxEXPAND);
    }
    column->Add(rows, 0, wxEXPAND | wxALL, 5);
    SetSizer(column);
}

// ==================================================================== panel

tq_param_filter::tq_param_filter(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon) : dg_panel(frame, module, 0) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    notebook = new wxNotebook(this, tq_filter_id_notebook, wxDefaultPosition, wxDefaultSize, 0, "notebook");
    num_page = new tq_param_filter_num(notebook);
    text_page = new tq_param_filter_text(notebook);
    notebook->AddPage(num_page, kel_wx_catalogue_text("uid_tqfilter_linknum"));
    notebook->AddPage(text_page, kel_wx_catalogue_text("uid_tqfilter_linktext"));
    column->Add(notebook, 1, wxEXPAND);
    column->Add(radio_box(this, tq_filter_id_output, "uid_tqfilter_output",
                          {"uid_tqfilter_output_map", "uid_tqfilter_output_data"}, wxRA_SPECIFY_COLS),
                0, wxALL, 5);
    SetSizer(column);
    // The handler's constructor looks the controls up by id, so it can only run once both pages
    // and the output box exist. If the allocation fails, the panel stays without a handler and
    // nothing is loaded.
    auto* made = new (std::nothrow) tq_paramh_filter(this, frame, module, icon);
    handler.reset(made);
    if (made) made->load_parameters();
}

// ==================================================================== handler

tq_paramh_filter::tq_paramh_filter(tq_param_filter* owner, dg_param* owner_frame, dg_mod_gen* edited,
                                   dg_diagicon* owner_icon)
    : dg_panel_handler(owner, owner_frame, edited, owner_icon) {
    // FindWindow searches nested children too, so controls on either page are found from the
    // panel. A missing id or a control of another class gives null through the cast and clears
    // `found`.
    notebook = owner->notebook;
    output_box = dynamic_cast<wxRadioBox*>(owner->FindWindow(tq_filter_id_output));
    formula = owner->num_page ? owner->num_page->formula : nullptr;
    entries = owner->num_page ? owner->num_page->entries : nullptr;
    compared_box = dynamic_cast<wxRadioBox*>(owner->FindWindow(tq_filter_id_compared));
    operation_box = dynamic_cast<wxRadioBox*>(owner->FindWindow(tq_filter_id_operation));
    bool found = notebook && output_box && formula && entries && compared_box && operation_box;
    for (std::size_t r = 0; r < tq_filter_row_count; ++r) {
        input_lists[r] = dynamic_cast<wxChoice*>(owner->FindWindow(tq_filter_input_ids[r]));
        operator_lists[r] = dynamic_cast<wxChoice*>(owner->FindWindow(tq_filter_operator_ids[r]));
        value_fields[r] = dynamic_cast<wxTextCtrl*>(owner->FindWindow(tq_filter_value_ids[r]));
        upper_fields[r] = dynamic_cast<wxTextCtrl*>(owner->FindWindow(tq_filter_upper_ids[r]));
        found = found && input_lists[r] && operator_lists[r] && value_fields[r] && upper_fields[r];
    }
    thresholds_ = kel_make<kel_array>();
    // An invalid handler stops here, before any rule, observer or event is set up; the other
    // methods test `valid` before they touch the controls, as some of these pointers may be null.
    if (!found || !thresholds_) {
        valid = false;
        return;
    }
    // Each rule of the model becomes a named status listing the ids it enables and disables;
    // show_rules later applies them by that name. The status is handed over with release, and a
    // rule whose status can't be allocated is left out.
    for (const tq_filter_rule& rule : tq_filter_panel_model::rules()) {
        kel_owned<dg_param_status> status = kel_make<dg_param_status>(rule.name);
        if (!status) continue;
        for (std::int32_t id : rule.enabled) status->add_enabled_id(id);
        for (std::int32_t id : rule.disabled) status->add_disabled_id(id);
        add_status(status.release());
    }
    entries->set_drag_enabled(true);
    entries->set_observer(this);
    formula->set_filter_flag(true);
    // The editor gets the addresses of inputs_ and of the threshold array, so later loads must
    // refill these same objects rather than put others in their place.
    formula->set_inputs(&inputs_);
    formula->set_thresholds(thresholds_.get());
    for (std::size_t r = 0; r < tq_filter_row_count; ++r) {
        input_lists[r]->Clear();
        operator_lists[r]->Clear();
        for (std::size_t i = 0; i < tq_filter_operator_count; ++i)
            operator_lists[r]->Append(
                kel_wx_catalogue_text(tq_filter_operator_key(static_cast<tq_filter_operator>(i)).c_str()));
        // Item 0 is the operator whose enum value is 0, since the loop above appended them in enum
        // order.
        operator_lists[r]->SetSelection(0);
        // A choice event travels up from the list to the panel, so it can be bound there and told
        // apart by id. `r` is captured by value, as the loop variable is gone when the event
        // comes, and is passed on as a row counted from 1.
        owner->Bind(
            wxEVT_CHOICE, [this, r](wxCommandEvent&) { on_operator_changed(r + 1); }, tq_filter_operator_ids[r]);
    }
}

void tq_paramh_filter::show_message(const char* key) {
    const wxString text = kel_wx_catalogue_text(key);
    if (message_hook) {
        message_hook(text);
        return;
    }
    kel_wxwin_message_box(text, "Message", wxOK | wxCENTRE, frame);
}

// The model only decides which rules hold and collects their names; this replays them, in that
// order, on the controls.
void tq_paramh_filter::show_rules() {
    for (const std::string& name : model_.take_applied()) apply_status(name.c_str());
}

void tq_paramh_filter::load_parameters() {
    dg_panel_handler::load_parameters();
    if (!working_tree || !valid) return;
    std::vector<tq_filter_entry> inputs = tq_input_entries_of(*module);
    // Emptied first so that a module that is no tq_mod_gen leaves the editor without inputs
    // instead of with those of an earlier load.
    inputs_.clear();
    if (auto* owner = dynamic_cast<tq_mod_gen*>(module)) {
        dg_diagram_handler* diagram = icon ? icon->module_handler() : nullptr;
        // Without an icon or its diagram handler, the inputs are described from the module alone.
        inputs_ = diagram ? dg_formula_inputs(*diagram, *owner) : tq_formula_inputs(*owner);
    }
    // The model has to be loaded before show_model, which takes everything it displays from there
    // except the descriptions in inputs_.
    model_.load(*working_tree, std::move(inputs));
    show_model();
}

void tq_paramh_filter::show_model() {
    // Each load starts with every control a rule names enabled.
    for (const tq_filter_rule& rule : tq_filter_panel_model::rules())
        for (const auto* ids : {&rule.enabled, &rule.disabled})
            for (std::int32_t id : *ids)
                if (wxWindow* control = panel->FindWindow(id)) control->Enable(true);
    // Indices follow the order in which pages and items were added: 0 is numeric and 1 text, then
    // 0 is map and 1 data. read_controls relies on the same order.
    notebook->SetSelection(model_.numeric_page ? 0 : 1);
    output_box->SetSelection(model_.output_map ? 0 : 1);
    output_box->Enable(1, model_.data_output_item_enabled);
    // ChangeValue, unlike SetValue, sends no text event, so filling a field doesn't look like
    // typing by the user.
    formula->formula_field()->ChangeValue(utf8_text(model_.formula));

    const std::vector<std::string> labels = model_.labels();
    tq_show_input_entries(*entries, model_.entries);
    // The labels go in before the selections are set below, because a choice can only select an
    // item it already holds. A row's input is the index of its label.
    for (std::size_t r = 0; r < tq_filter_row_count; ++r) {
        input_lists[r]->Clear();
        for (const std::string& label : labels) input_lists[r]->Append(utf8_text(label));
    }
    for (std::size_t r = 0; r < tq_filter_row_count; ++r) {
        const tq_filter_row& row = model_.rows[r];
        input_lists[r]->SetSelection(row.input >= 0 ? row.input : wxNOT_FOUND);
        operator_lists[r]->SetSelection(static_cast<int>(row.oper));
        value_fields[r]->ChangeValue(utf8_text(row.value));
        upper_fields[r]->ChangeValue(utf8_text(row.upper));
    }
    compared_box->Enable(0, model_.values_item_enabled);
    compared_box->SetSelection(static_cast<int>(model_.compared));
    operation_box->SetSelection(model_.operation_and ? 0 : 1);

    thresholds_->clear();
    // Array positions count from 1 while the model counts from 0, so thresholds[0] goes to
    // position 1. Ownership is released only once the array has accepted the string; otherwise
    // kel_owned frees it here.
    for (std::size_t i = 0; i < model_.thresholds.size(); ++i) {
        kel_owned<kel_string> text = kel_make<kel_string>(model_.thresholds[i].c_str());
        if (text && thresholds_->set_string(static_cast<std::uint32_t>(i + 1), text.get())) (void)text.release();
    }
    // These refills come after inputs_ and the threshold array hold the new load, as the editor
    // works from pointers to both.
    formula->fill_formula_templates();
    formula->fill_variable_names();
    formula->fill_threshold_grid();
    // Applied after the reset to enabled at the top of this method; the other way round, that
    // reset would undo what the rules disable.
    show_rules();
    formula->check_formula();
}

// Copies the controls into the model without touching the working tree. The order of the entries
// is not read here, since renumber_entries keeps it current, and the threshold grid is read by
// apply_parameters.
void tq_paramh_filter::read_controls() {
    model_.numeric_page = notebook->GetSelection() == 0;
    model_.output_map = output_box->GetSelection() == 0;
    model_.formula = utf8_of(formula->formula_field()->GetValue());
    // No selection gives -1, which is no value to cast to the enum, so it is raised to 0, the
    // first item.
    model_.compared = static_cast<tq_filter_compared>(std::max(0, compared_box->GetSelection()));
    model_.operation_and = operation_box->GetSelection() == 0;
    for (std::size_t r = 0; r < tq_filter_row_count; ++r) {
        tq_filter_row& row = model_.rows[r];
        // May be -1 when nothing is selected; show_model turns a negative input back into no
        // selection.
        row.input = input_lists[r]->GetSelection();
        row.oper = operator_of(operator_lists[r]->GetSelection());
        row.value = utf8_of(value_fields[r]->GetValue());
        row.upper = utf8_of(upper_fields[r]->GetValue());
    }
}

void tq_paramh_filter::on_operator_changed(std::size_t row) {
    if (!valid || row < 1 || row > tq_filter_row_count) return;
    // Only this row's operator is brought up to date before the model works out its rules; the
    // remaining controls are read on validate or apply.
    model_.rows[row - 1].oper = operator_of(operator_lists[row - 1]->GetSelection());
    model_.on_operator_changed(row);
    show_rules();
}

void tq_paramh_filter::renumber_entries() {
    if (!valid) return;
    // The list gives the new order of the model's entries. The model then renumbers them, and the
    // list is shown again so that its labels match their new positions.
    std::vector<tq_filter_entry> order = tq_input_entries_in_list(*entries, model_.entries);
    model_.renumber_entries(std::move(order));
    tq_show_input_entries(*entries, model_.entries);
}

void tq_paramh_filter::items_moved(kel_listdrop*) { renumber_entries(); }

// The observer interface asks for this method, but a check mark has no meaning for the entries, so
// it changes nothing.
void tq_paramh_filter::item_checked(kel_listdrop*, std::uint32_t, bool) {}

bool tq_paramh_filter::validate() {
    // With no usable controls or no module there is nothing to check, and true keeps the panel
    // from being held up.
    if (!valid || !module) return true;
    read_controls();
    const std::vector<const char*> failed = model_.validate(!module->has_no_children(), module->output_type());
    // Every failed check gets its own message, in the model's order, rather than just the first.
    for (const char* key : failed) show_message(key);
    return failed.empty();
}

void tq_paramh_filter::apply_parameters() {
    if (valid && working_tree) {
        read_controls();
        std::vector<std::string> grid_thresholds;
        // One text per grid row, blank cells included, so that a position in the vector stays the
        // grid's row number. Without a grid the vector is empty.
        if (wxGrid* grid = formula->thresholds_grid())
            for (int r = 0; r < grid->GetNumberRows(); ++r)
                grid_thresholds.push_back(utf8_of(grid->GetCellValue(r, threshold_column)));
        (void)model_.apply(*working_tree, grid_thresholds);
        if (module) {
            // The module's inputs change: the worker must be idle.
            if (icon)
                if (const dg_diagram_handler* diagram = icon->module_handler()) diagram->check_worker_idle();
            model_.reorder_inputs(*module);
        }
    }
    // Runs last, so the base class finds the working tree already written and the inputs
    // reordered; it runs even when the handler is invalid.
    dg_panel_handler::apply_parameters();
}
