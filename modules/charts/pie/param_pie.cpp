#include "modules/charts/pie/param_pie.h"

#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "base/graphics/graphic_attributes.h"
#include "geometry/screen/window_lookup.h"
#include "geometry/screen/wx_text.h"
#include "widgets/colour/color_select.h"

// ==================================================================== panel

wxBEGIN_EVENT_TABLE(tq_param_pie, tq_param_prj)
    EVT_COMMAND_RANGE(10002, 10099, wxEVT_CHECKBOX, tq_param_pie::on_control)
        EVT_COMMAND_RANGE(10002, 10099, wxEVT_RADIOBOX, tq_param_pie::on_control)
            EVT_COMMAND_RANGE(10002, 10099, wxEVT_BUTTON, tq_param_pie::on_control)
                EVT_COMMAND_RANGE(10002, 10099, wxEVT_SPINCTRL, tq_param_pie::on_control)
                    EVT_COMMAND_RANGE(10002, 10099, wxEVT_TEXT, tq_param_pie::on_control) wxEND_EVENT_TABLE()

                        tq_param_pie::tq_param_pie(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon)
    : tq_param_prj(frame, module, 0) {
    handler.reset(kel_create<tq_paramh_pie>(this, frame, module, icon));
    if (handler) handler->load_parameters();
}

tq_paramh_pie* tq_param_pie::pie_handler() const { return dynamic_cast<tq_paramh_pie*>(handler.get()); }

void tq_param_pie::on_control(wxCommandEvent& event) {
    if (auto* h = pie_handler()) h->on_control(event.GetId(), event.GetEventType());
}

// ==================================================================== handler

tq_paramh_pie::tq_paramh_pie(tq_param_pie* owner, dg_param* frame, dg_mod_gen* edited, dg_diagicon* owner_icon)
    : tq_paramprj_handler(owner, frame, edited, owner_icon), legend(owner, tq_legend_member_pie()) {
    wxPanel* area = page_area();
    if (!area) {
        valid = false;
        return;
    }
    const tq_chart_member& c = tq_chart_member_pie();
    const tq_legend_member& m = tq_legend_member_pie();
    const auto page = [&](const char* title, wxWindow* window) {
        add_page(kel_wx_catalogue_text(title), window, true);
    };
    page(c.param_title, new tqpie_param_pan(area, c.param_page));
    page(c.colour_title, new tqpie_color_pan(area, c.colour_page));
    page(c.size_title, new tqpie_size_pan(area, c.size_page));
    page(m.caption_title, new tqpie_caption_pan(area, m.caption_page));
    page(m.texts_title, new tqpie_captext_pan(area, m.texts_page));
    capfont_page = new tqpie_capfont_pan(area, m.font_page);
    page(m.font_title, capfont_page);
    page(m.sizes_title, new tqpie_capsize_pan(area, m.sizes_page));
    page(m.prop_page_title, new tqpie_capprop_pan(area, m.prop_page));
    page(m.prop_values_page_title, new tqpie_capprop_elem_pan(area, m.prop_values_page));
    page(m.elem_page_title, new tqpie_capelem_pan(area, m.elem_page));
    page(m.elem_texts_page_title, new tqpie_capelem_text_pan(area, m.elem_texts_page));

    proportional = kel_find_window<wxCheckBox>(panel, tq_pie_proportional);
    min_angle = kel_find_window<wxTextCtrl>(panel, tq_pie_min_angle);
    max_angle = kel_find_window<wxTextCtrl>(panel, tq_pie_max_angle);
    x = kel_find_window<wxTextCtrl>(panel, tq_pie_x);
    y = kel_find_window<wxTextCtrl>(panel, tq_pie_y);
    strip = kel_find_window<kel_color_palette>(panel, tq_pie_strip);
    has_stroke = kel_find_window<wxCheckBox>(panel, tq_pie_has_stroke);
    stroke_colour = kel_find_window<kel_color_select>(panel, tq_pie_stroke_colour);
    auto_size = kel_find_window<wxCheckBox>(panel, tq_pie_auto_size);
    size_mode = kel_find_window<wxRadioBox>(panel, tq_pie_size_mode);
    size = kel_find_window<wxTextCtrl>(panel, tq_pie_size);
    value = kel_find_window<wxTextCtrl>(panel, tq_pie_value);
    min_size = kel_find_window<wxTextCtrl>(panel, tq_pie_min_size);
    min_size_label = kel_find_window<wxStaticText>(panel, tq_pie_min_size_label);
    legend = tq_legend_view(panel, m);
    if (!strip || !legend.col_nb || !legend.steps || !legend.strings_grid) {
        valid = false;
        return;
    }
    legend.col_nb->SetRange(1, 12);
    legend.steps->SetRange(1, tq_prop_value_count);
    legend.strings_grid->EnableGridLines(false);
    strip->observer = this;
    strip->set_vertical(false);
    strip->set_numbered(true);
    strip->set_hatch_enabled(true);
    strip->set_automatic(false);
    if (legend.prec_auto) legend.prec_auto->SetValue(true);
    register_rules(model_.rules);
}

tq_paramh_pie::~tq_paramh_pie() {
    if (strip) strip->observer = nullptr;
}

// ---- model and controls

void tq_paramh_pie::read_controls() {
    tq_pie_panel_model& m = model_;
    const auto ticked = [](const wxCheckBox* box, bool& on) {
        if (box) on = box->GetValue();
    };
    const auto text = [](const wxTextCtrl* field, std::string& value) {
        if (field) value = kel_utf8_of(field->GetValue());
    };
    ticked(proportional, m.proportional);
    text(min_angle, m.min_angle);
    text(max_angle, m.max_angle);
    text(x, m.x);
    text(y, m.y);
    ticked(has_stroke, m.has_stroke);
    if (stroke_colour && stroke_colour->is_defined()) m.stroke_colour = stroke_colour->colour();
    ticked(auto_size, m.auto_size);
    if (size_mode && size_mode->GetSelection() >= 0) m.max_size_mode = size_mode->GetSelection() == 0;
    text(size, m.size);
    text(value, m.value);
    text(min_size, m.min_size);
    legend.read(m.legend);
}

void tq_paramh_pie::show_model() {
    tq_pie_panel_model& m = model_;
    const auto put = [](wxTextCtrl* field, const std::string& text) {
        if (field && kel_utf8_of(field->GetValue()) != text) field->ChangeValue(wxString::FromUTF8(text));
    };
    const auto tick = [](wxCheckBox* box, bool on) {
        if (box && box->GetValue() != on) box->SetValue(on);
    };
    tick(proportional, m.proportional);
    put(min_angle, m.min_angle);
    put(max_angle, m.max_angle);
    put(x, m.x);
    put(y, m.y);
    tick(has_stroke, m.has_stroke);
    if (stroke_colour) {
        if (m.stroke_colour && stroke_colour->colour() != m.stroke_colour) stroke_colour->set_colour(m.stroke_colour);
        if (stroke_colour->is_defined() != m.stroke_shown) stroke_colour->set_defined(m.stroke_shown);
    }
    tick(auto_size, m.auto_size);
    if (size_mode && size_mode->GetSelection() != (m.max_size_mode ? 0 : 1))
        size_mode->SetSelection(m.max_size_mode ? 0 : 1);
    put(size, m.size);
    put(value, m.value);
    put(min_size, m.min_size);
    if (m.strip_changed) {
        if (const std::optional<kel_bounds>& bounds = m.colours.reference_bounds())
            strip->set_reference_bounds(&*bounds);
        tq_show_strip(m.colours, *strip);
        m.strip_changed = false;
    }
    bool laid_out = false;
    for (wxWindow* window : {static_cast<wxWindow*>(proportional), static_cast<wxWindow*>(min_size),
                             static_cast<wxWindow*>(min_size_label)})
        if (window && window->IsShown() != m.proportional_shown) {
            window->Show(m.proportional_shown);
            laid_out = true;
        }
    if (laid_out)
        for (const std::int32_t id : {tq_pie_param_page, tq_pie_size_page})
            if (wxWindow* page = wxWindow::FindWindowById(id, panel)) page->Layout();
    setting_spin_ = true;
    legend.show(m.legend);
    setting_spin_ = false;
    apply_rules(m.controls);
    if (panel) panel->Refresh();
}

// ---- load, apply, validate

void tq_paramh_pie::load_parameters() {
    dg_panel_handler::load_parameters();
    if (!working_tree) return;
    model_.load(working_tree.get());
    setting_spin_ = true;
    legend.show_grid(model_.legend);
    setting_spin_ = false;
    show_model();
}

void tq_paramh_pie::apply_parameters() {
    read_controls();
    model_.apply();
    dg_panel_handler::apply_parameters();
}

bool tq_paramh_pie::validate() {
    read_controls();
    last_failures_ = model_.validate();
    for (const char* key : last_failures_) wxMessageBox(kel_wx_catalogue_text(key), "Message", wxOK | wxCENTRE, panel);
    return last_failures_.empty();
}

// ---- events

void tq_paramh_pie::entry_changed(kel_color_palette* palette, std::uint16_t index) {
    if (palette != strip) return;
    kel_owned<kel_gfill> fill = palette->get_fill(index);
    read_controls();
    model_.on_entry_edited(index, fill.get());
    model_.strip_changed = false;  // the strip shows it already
}

void tq_paramh_pie::on_spin(std::int32_t id) {
    auto* spin = kel_find_window<wxSpinCtrl>(panel, id);
    if (!spin) return;
    // GTK's value is the last one committed; the text holds what is typed.
    long typed = spin->GetValue();
    const wxString text = spin->GetTextValue();
    if (!text.empty() && !text.ToLong(&typed)) typed = spin->GetValue();
    read_controls();
    const tq_legend_member& m = tq_legend_member_pie();
    if (id == m.col_nb)
        model_.on_column_count(static_cast<std::int32_t>(typed));
    else
        model_.on_steps(static_cast<std::int32_t>(typed));
    const std::int32_t kept = id == m.col_nb ? model_.legend.col_nb : model_.legend.steps;
    setting_spin_ = true;
    if (spin->GetValue() != kept || spin->GetTextValue() != wxString::Format("%d", kept)) spin->SetValue(kept);
    setting_spin_ = false;
    show_model();
}

void tq_paramh_pie::on_control(std::int32_t id, wxEventType type) {
    const tq_legend_member& m = tq_legend_member_pie();
    if (type == wxEVT_SPINCTRL || type == wxEVT_TEXT) {
        if ((id == m.col_nb || id == m.steps) && !setting_spin_) on_spin(id);
        return;
    }
    if (type == wxEVT_BUTTON) {
        if (id != tq_pie_change_all) return;
        make_computed_palette(*strip);
        strip->Refresh();
        read_controls();
        model_.on_change_all_colours();
        model_.strip_changed = false;  // the strip shows it already
        return;
    }
    read_controls();
    tq_pie_panel_model& model = model_;
    if (id == tq_pie_proportional)
        model.on_proportional();
    else if (id == tq_pie_has_stroke)
        model.on_stroke();
    else if (id == tq_pie_auto_size)
        model.on_auto_size();
    else if (id == tq_pie_size_mode)
        model.on_size_mode();
    else if (id == m.show_caption)
        model.on_show_caption();
    else if (id == m.prec_auto)
        model.on_precision_auto();
    else if (id == m.auto_height)
        model.on_auto_height();
    else if (id == m.auto_values)
        model.apply_value_rules();
    else if (id == m.auto_strings)
        model.on_auto_strings();
    else
        return;
    show_model();
}
