/*
 * Connects the pie panel's wxWidgets controls to a plain panel model, in both directions. Check
 * box, radio box, button, spin and text events with ids 10002 to 10099 reach the panel through one
 * event table and are passed to its handler as an id and an event type. The handler copies the
 * fields it owns into the model in read_own and writes the model back in show_own. Every control
 * pointer may be null and is tested before use.
 */
#include "modules/charts/pie/param_pie.h"

#include <wx/checkbox.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "geometry/screen/window_lookup.h"
#include "geometry/screen/wx_text.h"

// ==================================================================== panel

wxBEGIN_EVENT_TABLE(tq_param_pie, tq_param_prj)
    EVT_COMMAND_RANGE(10002, 10099, wxEVT_CHECKBOX, tq_param_pie::on_control)
        EVT_COMMAND_RANGE(10002, 10099, wxEVT_RADIOBOX, tq_param_pie::on_control)
            EVT_COMMAND_RANGE(10002, 10099, wxEVT_BUTTON, tq_param_pie::on_control)
                EVT_COMMAND_RANGE(10002, 10099, wxEVT_SPINCTRL, tq_param_pie::on_control)
                    EVT_COMMAND_RANGE(10002, 10099, wxEVT_TEXT, tq_param_pie::on_control) wxEND_EVENT_TABLE()

                        tq_param_pie::tq_param_pie(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon)
    : tq_param_prj(frame, module, 0) {
    // The handler is stored only once its constructor has returned, so events sent while it builds
    // the pages find no pie handler and are dropped. Loading follows, when events can already
    // reach it.
    handler.reset(kel_create<tq_paramh_pie>(this, frame, module, icon));
    if (handler) handler->load_parameters();
}

// Null when there is no handler or when it is of another type; callers must test the result.
tq_paramh_pie* tq_param_pie::pie_handler() const { return dynamic_cast<tq_paramh_pie*>(handler.get()); }

void tq_param_pie::on_control(wxCommandEvent& event) {
    if (auto* h = pie_handler()) h->on_control(event.GetId(), event.GetEventType());
}

// ==================================================================== handler

tq_paramh_pie::tq_paramh_pie(tq_param_pie* owner, dg_param* frame, dg_mod_gen* edited, dg_diagicon* owner_icon)
    : tq_paramh_chart(owner, frame, edited, owner_icon, tq_chart_member_pie()) {
    add_pages<tqpie_param_pan, tqpie_color_pan, tqpie_size_pan, tqpie_caption_pan, tqpie_captext_pan, tqpie_capfont_pan,
              tqpie_capsize_pan, tqpie_capprop_pan, tqpie_capprop_elem_pan, tqpie_capelem_pan,
              tqpie_capelem_text_pan>();
    // Looked up after add_pages, because these controls belong to the pages.
    proportional = kel_find_window<wxCheckBox>(panel, tq_pie_proportional);
    min_angle = kel_find_window<wxTextCtrl>(panel, tq_pie_min_angle);
    max_angle = kel_find_window<wxTextCtrl>(panel, tq_pie_max_angle);
    min_size = kel_find_window<wxTextCtrl>(panel, tq_pie_min_size);
    min_size_label = kel_find_window<wxStaticText>(panel, tq_pie_min_size_label);
}

void tq_paramh_pie::read_own() {
    // A missing field leaves the model's text as it was.
    const auto text = [](const wxTextCtrl* field, std::string& shown) {
        if (field) shown = kel_utf8_of(field->GetValue());
    };
    if (proportional) model_.proportional = proportional->GetValue();
    text(min_angle, model_.min_angle);
    text(max_angle, model_.max_angle);
    text(min_size, model_.min_size);
}

void tq_paramh_pie::show_own() {
    tq_pie_panel_model& m = model_;
    const auto put = [](wxTextCtrl* field, const std::string& shown) {
        // ChangeValue, unlike SetValue, sends no wxEVT_TEXT, so showing the model does not
        // re-enter on_control. Equal text is left alone, which keeps the caret in place while the
        // user types.
        if (field && kel_utf8_of(field->GetValue()) != shown) field->ChangeValue(wxString::FromUTF8(shown));
    };
    if (proportional && proportional->GetValue() != m.proportional) proportional->SetValue(m.proportional);
    put(min_angle, m.min_angle);
    put(max_angle, m.max_angle);
    put(min_size, m.min_size);
    bool laid_out = false;
    for (wxWindow* window : {static_cast<wxWindow*>(proportional), static_cast<wxWindow*>(min_size),
                             static_cast<wxWindow*>(min_size_label)})
        if (window && window->IsShown() != m.proportional_shown) {
            window->Show(m.proportional_shown);
            laid_out = true;
        }
    // Show alone does not rearrange the sizers, so both pages are laid out again, but only when
    // some visibility changed.
    if (laid_out)
        for (const std::int32_t id : {tq_pie_param_page, tq_pie_size_page})
            if (wxWindow* page = wxWindow::FindWindowById(id, panel)) page->Layout();
}

// Returns true only for the check box, whose change the model handles itself; false leaves the id
// to the caller.
bool tq_paramh_pie::on_own_control(std::int32_t id) {
    if (id != tq_pie_proportional) return false;
    model_.on_proportional();
    return true;
}
