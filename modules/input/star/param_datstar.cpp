/*
 * Shows the columns and the condition held in the handler's working tree and writes the user's
 * choice back to it. The panel constructor creates the controls first, then the handler, which
 * finds them by window identifier, and loads the values last. Loading and applying share labels_:
 * list row i + 1 stands for labels_[i], so the list and the vector must be refilled together.
 */
#include "modules/input/star/param_datstar.h"

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/screen/wxwin.h"
#include "modules/input/panels/panel_windows.h"
#include "widgets/lists/listdrop.h"

// ==================================================================== panel

wxIMPLEMENT_DYNAMIC_CLASS(tq_param_datstar, wxPanel);

tq_param_datstar::tq_param_datstar(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon)
    : dg_panel(frame, module, 0) {
    build(frame, icon);
    // Must follow build(): the handler looks up the controls in its constructor and marks itself
    // invalid when one is missing.
    handler.reset(kel_create<tq_paramh_datstar>(this, frame, module, icon));
    if (handler) handler->load_parameters();
}

void tq_param_datstar::build(dg_param*, dg_diagicon*) {
    // The controls are not deleted here, since wxWidgets destroys child windows with their parent
    // and the window owns the sizer given to SetSizer().
    auto* list = new kel_listdrop(this, tq_datstar_id_list);
    list->set_checkable(true, true);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(list, 1, wxEXPAND | wxALL, 2);
    top->Add(new wxStaticText(this, tq_datstar_id_filter_label, "uid_tqdats_filter_lab"), 0, wxALL, 2);
    top->Add(new wxTextCtrl(this, tq_datstar_id_filter, wxString()), 0, wxEXPAND | wxALL, 2);
    SetSizer(top);
    (void)kel_wxwin_translate_labels(this);
}

// ==================================================================== handler

tq_paramh_datstar::tq_paramh_datstar(dg_panel* owner, dg_param* owner_frame, dg_mod_gen* edited,
                                     dg_diagicon* owner_icon)
    : dg_panel_handler(owner, owner_frame, edited, owner_icon) {
    if (!valid || !panel) return;
    list_ = dynamic_cast<kel_listdrop*>(panel->FindWindow(tq_datstar_id_list));
    filter_ = dynamic_cast<wxTextCtrl*>(panel->FindWindow(tq_datstar_id_filter));
    // The casts give null both for a missing window and for one of another class, so this one test
    // covers both.
    if (!list_ || !filter_) valid = false;
}

void tq_paramh_datstar::load_parameters() {
    dg_panel_handler::load_parameters();
    if (!working_tree || !list_ || !filter_) return;
    // Children that are not strings are skipped, so a row number can differ from the child's
    // position in "data_names".
    labels_.clear();
    if (kel_data_tree* names = working_tree->find_child_named("data_names"))
        for (kel_data_tree* child : kel_list_view<kel_data_tree>(names))
            if (child->is_type(kel_dt_string)) labels_.push_back(child->get_string()->to_utf8());
    const kel_string* chosen = working_tree->get_child_string("data_name");
    const std::string data_name = chosen ? chosen->to_utf8() : std::string();
    list_->set_item_count(0);
    list_->set_item_count(static_cast<std::uint32_t>(labels_.size()));
    for (std::uint32_t i = 0; i < labels_.size(); ++i) {
        kel_string label;
        (void)label.set_utf8(labels_[i].c_str());
        // List rows count from 1, the vector from 0. If two labels equal data_name, both are
        // passed as ticked.
        list_->set_item_checked(i + 1, &label, nullptr, labels_[i] == data_name);
    }
    list_->refresh_items();
    const kel_string* filter = working_tree->get_child_string("filter");
    // ChangeValue(), unlike SetValue(), sends no text event, so loading does not look like typing.
    filter_->ChangeValue(tq_wx(filter ? filter->to_utf8() : std::string()));
}

void tq_paramh_datstar::apply_parameters() {
    if (working_tree && list_ && filter_) {
        for (std::uint32_t i = 0; i < labels_.size(); ++i) {
            // The search stops at the first ticked row.
            if (!list_->is_checked(i + 1)) continue;
            kel_string label;
            if (label.set_utf8(labels_[i].c_str())) (void)working_tree->set_child_string("data_name", &label);
            break;
        }
        kel_string condition;
        if (condition.set_utf8(filter_->GetValue().utf8_str())) {
            (void)working_tree->set_child_string("filter", &condition);
        } else {
            // Text that cannot be converted replaces the stored condition with an empty one.
            kel_string empty;
            (void)working_tree->set_child_string("filter", &empty);
        }
    }
    // Runs last, when the working tree already holds the new values, and also when the block above
    // was skipped.
    dg_panel_handler::apply_parameters();
}
