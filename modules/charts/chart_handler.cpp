/*
 * Carries a chart window's settings between its wx controls and the panel model that the derived
 * handler supplies. Most events follow one path: read every control into the model, let the model
 * react, then show the model again, so that text typed elsewhere survives the redisplay. Edits of
 * the colour strip reach the model directly and are not drawn back. find_controls has to succeed
 * before the rest runs, since the strip is later used without a test. setting_spin_ keeps the
 * program's own spin changes from being handled as typing.
 */
#include "modules/charts/chart_handler.h"

#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "base/graphics/graphic_attributes.h"
#include "geometry/screen/message_box.h"
#include "geometry/screen/window_lookup.h"
#include "modules/charts/chart_pages.h"
#include "widgets/colour/color_select.h"

// member is kept by reference, so the description and its legend part must outlive the handler.
tq_paramh_chart::tq_paramh_chart(tq_param_prj* owner, dg_param* frame, dg_mod_gen* edited, dg_diagicon* owner_icon,
                                 const tq_chart_member& member)
    : tq_paramprj_handler(owner, frame, edited, owner_icon), legend(owner, *member.legend), member_(member) {}

tq_paramh_chart::~tq_paramh_chart() {
    // The strip holds a plain pointer back to this handler; clearing it keeps a later edit from
    // calling a destroyed object.
    if (strip) strip->observer = nullptr;
}

void tq_paramh_chart::find_controls() {
    const tq_chart_member& c = member_;
    x = kel_find_window<wxTextCtrl>(panel, c.x);
    y = kel_find_window<wxTextCtrl>(panel, c.y);
    strip = kel_find_window<kel_color_palette>(panel, c.strip);
    has_stroke = kel_find_window<wxCheckBox>(panel, c.has_stroke);
    stroke_colour = kel_find_window<kel_color_select>(panel, c.stroke_colour);
    auto_size = kel_find_window<wxCheckBox>(panel, c.auto_size);
    size_mode = kel_find_window<wxRadioBox>(panel, c.size_mode);
    size = kel_find_window<wxTextCtrl>(panel, c.size);
    value = kel_find_window<wxTextCtrl>(panel, c.value);
    legend = tq_legend_view(panel, *c.legend);
    // These four controls are required. The other shared controls may be absent, and the code
    // below tests each of them before use.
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
    // chart_model() is pure virtual in this class, so this function can run only once the derived
    // handler and its model exist, not from this class's constructor.
    register_rules(chart_model().rules);
}

// ---- model and controls

void tq_paramh_chart::read_controls() {
    tq_chart_panel_model& m = chart_model();
    const auto text = [](const wxTextCtrl* field, std::string& shown) {
        // An absent field leaves the model's text as it was.
        if (field) shown = kel_utf8_of(field->GetValue());
    };
    text(x, m.x);
    text(y, m.y);
    if (has_stroke) m.has_stroke = has_stroke->GetValue();
    // An undefined colour does not overwrite the model's, so the last real colour is still there
    // when the control becomes defined again.
    if (stroke_colour && stroke_colour->is_defined()) m.stroke_colour = stroke_colour->colour();
    if (auto_size) m.auto_size = auto_size->GetValue();
    // wxRadioBox answers -1 when nothing is selected, and the model then keeps its mode. Index 0
    // stands for the maximum-size mode, and show_model uses the same mapping.
    if (size_mode && size_mode->GetSelection() >= 0) m.max_size_mode = size_mode->GetSelection() == 0;
    text(size, m.size);
    text(value, m.value);
    legend.read(m.legend);
    read_own();
}

void tq_paramh_chart::show_model() {
    tq_chart_panel_model& m = chart_model();
    const auto put = [](wxTextCtrl* field, const std::string& shown) {
        // ChangeValue sends no text event, unlike SetValue. Equal text is skipped so that a
        // redisplay does not disturb the field the user is typing in.
        if (field && kel_utf8_of(field->GetValue()) != shown) field->ChangeValue(wxString::FromUTF8(shown));
    };
    const auto tick = [](wxCheckBox* box, bool on) {
        if (box && box->GetValue() != on) box->SetValue(on);
    };
    put(x, m.x);
    put(y, m.y);
    tick(has_stroke, m.has_stroke);
    if (stroke_colour) {
        if (m.stroke_colour && stroke_colour->colour() != m.stroke_colour) stroke_colour->set_colour(m.stroke_colour);
        // Set after the colour, so that the shown state ends as the model wants it whatever
        // set_colour did to it.
        if (stroke_colour->is_defined() != m.stroke_shown) stroke_colour->set_defined(m.stroke_shown);
    }
    tick(auto_size, m.auto_size);
    if (size_mode && size_mode->GetSelection() != (m.max_size_mode ? 0 : 1))
        size_mode->SetSelection(m.max_size_mode ? 0 : 1);
    put(size, m.size);
    put(value, m.value);
    // The strip is redrawn only when the model itself changed the colours. The flag is cleared
    // here, so the next redisplay leaves the strip alone.
    if (m.strip_changed) {
        if (const std::optional<kel_bounds>& bounds = m.colours.reference_bounds())
            strip->set_reference_bounds(&*bounds);
        tq_show_strip(m.colours, *strip);
        m.strip_changed = false;
    }
    show_own();
    // Filling the legend sets spin controls, whose events come back through on_control. Without
    // the flag they would run on_spin, which calls show_model again.
    setting_spin_ = true;
    legend.show(m.legend);
    setting_spin_ = false;
    apply_rules(m.controls);
    if (panel) panel->Refresh();
}

// ---- load, apply, validate

void tq_paramh_chart::load_parameters() {
    dg_panel_handler::load_parameters();
    if (!working_tree) return;
    // The element rows take the names of the inputs.
    check_idle();
    chart_model().legend.input_names = tq_input_names(module);
    chart_model().load(working_tree.get());
    setting_spin_ = true;
    // The grid is filled here on loading, while show_model refreshes the legend through
    // legend.show alone.
    legend.show_grid(chart_model().legend);
    setting_spin_ = false;
    show_model();
}

// Nothing is checked here: a caller that needs the checks runs validate first. The controls are
// read again so that the latest typing is included.
void tq_paramh_chart::apply_parameters() {
    read_controls();
    chart_model().apply();
    dg_panel_handler::apply_parameters();
}

bool tq_paramh_chart::validate() {
    read_controls();
    // The failures are stored before the first box opens, so last_failures() does not depend on
    // the boxes.
    last_failures_ = chart_model().validate();
    for (const char* key : last_failures_)
        kel_wxwin_message_box(kel_wx_catalogue_text(key), "Message", wxOK | wxCENTRE, panel);
    return last_failures_.empty();
}

// ---- events

void tq_paramh_chart::entry_changed(kel_color_palette* palette, std::uint16_t index) {
    if (palette != strip) return;
    // The fill is owned here and freed on return; the model gets only a borrowed pointer.
    kel_owned<kel_gfill> fill = palette->get_fill(index);
    read_controls();
    chart_model().on_entry_edited(index, fill.get());
    chart_model().strip_changed = false;  // the strip shows it already
}

void tq_paramh_chart::on_spin(std::int32_t id) {
    auto* spin = kel_find_window<wxSpinCtrl>(panel, id);
    if (!spin) return;
    // The typed number goes to the model first, and the spin then shows whatever value the model
    // settled on.
    const long typed = tq_chart_spin_typed(*spin);
    read_controls();
    tq_chart_panel_model& m = chart_model();
    if (id == member_.legend->col_nb)
        m.on_column_count(static_cast<std::int32_t>(typed));
    else
        m.on_steps(static_cast<std::int32_t>(typed));
    setting_spin_ = true;
    tq_chart_spin_show(*spin, id == member_.legend->col_nb ? m.legend.col_nb : m.legend.steps);
    setting_spin_ = false;
    show_model();
}

void tq_paramh_chart::on_control(std::int32_t id, wxEventType type) {
    const tq_legend_member& m = *member_.legend;
    if (type == wxEVT_SPINCTRL || type == wxEVT_TEXT) {
        // Typing raises text events and the arrows raise spin events, so both lead here. Text
        // events of other fields do nothing now; the next read_controls picks their text up.
        if ((id == m.col_nb || id == m.steps) && !setting_spin_) on_spin(id);
        return;
    }
    if (type == wxEVT_BUTTON) {
        if (id != member_.change_all || !strip) return;
        // The strip gets its new palette before the model is told. The flag is cleared after the
        // model's reaction, because clearing it earlier would not cover a change made in that
        // reaction.
        make_computed_palette(*strip);
        strip->Refresh();
        read_controls();
        chart_model().on_change_all_colours();
        chart_model().strip_changed = false;  // the strip shows it already
        return;
    }
    // Runs before the id is known, so even an event that no branch handles brings the model up to
    // date; only the redisplay is skipped then.
    read_controls();
    tq_chart_panel_model& model = chart_model();
    if (id == member_.has_stroke)
        model.on_stroke();
    else if (id == member_.auto_size)
        model.on_auto_size();
    else if (id == member_.size_mode)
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
    else if (!on_own_control(id))
        return;
    show_model();
}
