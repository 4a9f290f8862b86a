/*
 * Builds the histogram's parameter window and ties three of its controls to the panel model.
 * Commands with ids 10002 to 10099 from the listed control types all reach one window method,
 * which hands id and event type to the handler. The handler creates the pages, then moves the
 * orientation, scale and width between controls and model_ through read_own and show_own.
 */
#include "modules/charts/hist/param_hist.h"

#include <wx/checkbox.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "geometry/screen/window_lookup.h"
#include "geometry/screen/wx_text.h"

// ==================================================================== panel

wxBEGIN_EVENT_TABLE(tq_param_hist, tq_param_prj)
    EVT_COMMAND_RANGE(10002, 10099, wxEVT_CHECKBOX, tq_param_hist::on_control)
        EVT_COMMAND_RANGE(10002, 10099, wxEVT_RADIOBOX, tq_param_hist::on_control)
            EVT_COMMAND_RANGE(10002, 10099, wxEVT_BUTTON, tq_param_hist::on_control)
                EVT_COMMAND_RANGE(10002, 10099, wxEVT_SPINCTRL, tq_param_hist::on_control)
                    EVT_COMMAND_RANGE(10002, 10099, wxEVT_TEXT, tq_param_hist::on_control) wxEND_EVENT_TABLE()

                        tq_param_hist::tq_param_hist(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon)
    : tq_param_prj(frame, module, 0) {
    // Loading waits for the finished handler: during the base's constructor a virtual call would
    // not reach the overrides of this class.
    handler.reset(kel_create<tq_paramh_hist>(this, frame, module, icon));
    if (handler) handler->load_parameters();
}

// Null when there is no handler or one of another type, so callers test it.
tq_paramh_hist* tq_param_hist::hist_handler() const { return dynamic_cast<tq_paramh_hist*>(handler.get()); }

// Events sent while the handler is still being constructed are dropped, since the pointer is set
// only afterwards.
void tq_param_hist::on_control(wxCommandEvent& event) {
    if (auto* h = hist_handler()) h->on_control(event.GetId(), event.GetEventType());
}

// ==================================================================== handler

tq_paramh_hist::tq_paramh_hist(tq_param_hist* owner, dg_param* frame, dg_mod_gen* edited, dg_diagicon* owner_icon)
    : tq_paramh_chart(owner, frame, edited, owner_icon, tq_chart_member_his()) {
    // The pages come first, because the lookups below search the panel for their controls.
    add_pages<tqhis_param_pan, tqhis_color_pan, tqhis_size_pan, tqhis_caption_pan, tqhis_captext_pan, tqhis_capfont_pan,
              tqhis_capsize_pan, tqhis_capprop_pan, tqhis_capprop_elem_pan, tqhis_capelem_pan,
              tqhis_capelem_text_pan>();
    horizontal = kel_find_window<wxCheckBox>(panel, tq_his_horizontal);
    scale = kel_find_window<wxCheckBox>(panel, tq_his_scale);
    width = kel_find_window<wxTextCtrl>(panel, tq_his_width);
}

// A control that was not found leaves its model field as it was.
void tq_paramh_hist::read_own() {
    if (horizontal) model_.horizontal = horizontal->GetValue();
    if (scale) model_.scale = scale->GetValue();
    if (width) model_.width = kel_utf8_of(width->GetValue());
}

// Only differing values are written. ChangeValue sends no text event, so a refresh of the width
// does not come back through on_control.
void tq_paramh_hist::show_own() {
    if (horizontal && horizontal->GetValue() != model_.horizontal) horizontal->SetValue(model_.horizontal);
    if (scale && scale->GetValue() != model_.scale) scale->SetValue(model_.scale);
    if (width && kel_utf8_of(width->GetValue()) != model_.width) width->ChangeValue(wxString::FromUTF8(model_.width));
}
