/*
 * Connects the windows of the flow settings panel to a model that takes the decisions. The panel
 * forwards its events to the handler, which copies the controls into the model, calls the model
 * operation that matches the event, then writes the model back to the controls. That order
 * matters: an operation run on a model that had not been read first would make the following
 * display wipe out what the user had just typed. Loading goes from the parameter tree to the model
 * to the controls, while applying and validating start from the controls. A flag shared by the
 * display and spin code keeps the program's own spin changes from being taken for the user's.
 */
#include "modules/charts/flow/param_flow.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/grid.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "base/graphics/graphic_attributes.h"
#include "geometry/screen/message_box.h"
#include "geometry/screen/window_lookup.h"
#include "geometry/screen/wx_text.h"
#include "widgets/colour/color_select.h"

// ==================================================================== panel

// clang-format off
wxBEGIN_EVENT_TABLE(tq_param_flow, tq_param_prj)
    EVT_CHECKBOX(tq_flow_has_fill, tq_param_flow::on_control)
    EVT_CHECKBOX(tq_flow_auto_palette, tq_param_flow::on_control)
    EVT_COMBOBOX(tq_flow_ramps, tq_param_flow::on_control)
    EVT_COMBOBOX(tq_flow_hatch_lines, tq_param_flow::on_control)
    EVT_COMBOBOX(tq_flow_multicolours, tq_param_flow::on_control)
    EVT_COMBOBOX(tq_flow_hatch_points, tq_param_flow::on_control)
    EVT_CHECKBOX(tq_flow_has_stroke, tq_param_flow::on_control)
    EVT_CHECKBOX(tq_flow_auto_size, tq_param_flow::on_control)
    EVT_RADIOBOX(tq_flow_size_mode, tq_param_flow::on_control)
    EVT_CHECKBOX(tq_flow_show_caption, tq_param_flow::on_control)
    EVT_CHECKBOX(tq_flow_prec_auto, tq_param_flow::on_control)
    EVT_SPINCTRL(tq_flow_col_nb, tq_param_flow::on_spin)
    EVT_CHECKBOX(tq_flow_auto_height, tq_param_flow::on_control)
    EVT_SPINCTRL(tq_flow_steps, tq_param_flow::on_spin)
    EVT_CHECKBOX(tq_flow_auto_values, tq_param_flow::on_control)
    EVT_CHECKBOX(tq_flow_auto_strings, tq_param_flow::on_control)
    EVT_RADIOBOX(tq_flow_text_type, tq_param_flow::on_control)
wxEND_EVENT_TABLE()
    // clang-format on

    tq_param_flow::tq_param_flow(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon)
    : tq_param_prj(frame, module, 0) {
    // The spins' typed text arrives as a text event of its own.
    const tq_legend_member& m = tq_legend_member_flo();
    Bind(wxEVT_TEXT, &tq_param_flow::on_control, this, m.col_nb);
    Bind(wxEVT_TEXT, &tq_param_flow::on_control, this, m.steps);
    handler.reset(kel_create<tq_paramh_flow>(this, frame, module, icon));
    if (handler) handler->load_parameters();
}

// Null until the constructor's reset has stored the finished handler: events raised while the
// handler is still building its pages and setting ranges find nothing here and are dropped, so
// they cannot reach a half-built object.
tq_paramh_flow* tq_param_flow::flow_handler() const { return dynamic_cast<tq_paramh_flow*>(handler.get()); }

void tq_param_flow::on_control(wxCommandEvent& event) {
    if (auto* h = flow_handler()) h->on_control(event.GetId(), event.GetEventType());
}

void tq_param_flow::on_spin(wxSpinEvent& event) {
    if (auto* h = flow_handler()) h->on_control(event.GetId(), event.GetEventType());
}

// ==================================================================== handler

tq_paramh_flow::tq_paramh_flow(tq_param_flow* owner, dg_param* frame, dg_mod_gen* edited, dg_diagicon* owner_icon)
    : tq_paramprj_handler(owner, frame, edited, owner_icon),
      legend(owner, tq_legend_member_flo()),
      model_(tq_time_seed()) {
    wxPanel* area = page_area();
    // Without a page area no control can be created, so every control pointer of the handler keeps
    // its null default and valid tells the failure.
    if (!area) {
        valid = false;
        return;
    }
    const tq_chart_member& c = tq_chart_member_flo();
    const tq_legend_member& m = tq_legend_member_flo();
    // Titles are catalogue keys, translated as the page is added. The order of the calls below is
    // the order in which the pages are added.
    const auto page = [&](const char* title, wxWindow* window) {
        add_page(kel_wx_catalogue_text(title), window, true);
    };
    page(c.param_title, new tqflo_param_pan(area, c.param_page));
    page(c.colour_title, new tqflo_color_pan(area, c.colour_page));
    page(c.size_title, new tqflo_size_pan(area, c.size_page));
    page(m.caption_title, new tqflo_caption_pan(area, m.caption_page));
    page(m.texts_title, new tqflo_captext_pan(area, m.texts_page));
    capfont_page = new tqflo_capfont_pan(area, m.font_page);
    page(m.font_title, capfont_page);
    page(m.sizes_title, new tqflo_capsize_pan(area, m.sizes_page));
    page(m.prop_page_title, new tqflo_capprop_pan(area, m.prop_page));
    page(m.prop_values_page_title, new tqflo_capprop_elem_pan(area, m.prop_values_page));
    page(m.presentation_title, new tqflo_capclass_pan(area, m.presentation_page));
    page(m.classes_title, new tqflo_capclass_text_pan(area, m.classes_page));

    // The lookups go by window id and need the pages created above; a control that is not found
    // leaves a null pointer.
    curve_choice = kel_find_window<wxRadioBox>(panel, tq_flow_curve_choice);
    curve = kel_find_window<wxTextCtrl>(panel, tq_flow_curve);
    margin = kel_find_window<wxTextCtrl>(panel, tq_flow_margin);
    end = kel_find_window<wxTextCtrl>(panel, tq_flow_end);
    head = kel_find_window<wxTextCtrl>(panel, tq_flow_head);
    reverse = kel_find_window<wxCheckBox>(panel, tq_flow_reverse);
    has_fill = kel_find_window<wxCheckBox>(panel, tq_flow_has_fill);
    auto_palette = kel_find_window<wxCheckBox>(panel, tq_flow_auto_palette);
    strip = kel_find_window<kel_color_palette>(panel, tq_flow_strip);
    ramps = kel_find_window<wxComboBox>(panel, tq_flow_ramps);
    hatch_lines = kel_find_window<wxComboBox>(panel, tq_flow_hatch_lines);
    multicolours = kel_find_window<wxComboBox>(panel, tq_flow_multicolours);
    hatch_points = kel_find_window<wxComboBox>(panel, tq_flow_hatch_points);
    has_stroke = kel_find_window<wxCheckBox>(panel, tq_flow_has_stroke);
    stroke_colour = kel_find_window<kel_color_select>(panel, tq_flow_stroke_colour);
    auto_size = kel_find_window<wxCheckBox>(panel, tq_flow_auto_size);
    size_mode = kel_find_window<wxRadioBox>(panel, tq_flow_size_mode);
    size = kel_find_window<wxTextCtrl>(panel, tq_flow_size);
    value = kel_find_window<wxTextCtrl>(panel, tq_flow_value);
    min_size = kel_find_window<wxTextCtrl>(panel, tq_flow_min_size);
    thickness = kel_find_window<wxTextCtrl>(panel, tq_flow_thickness);
    // The view made in the initialiser list predates the pages, so it is taken again now that the
    // legend controls exist.
    legend = tq_legend_view(panel, m);
    // These four are dereferenced below without another test, so their absence ends the
    // construction. The handler's own direct uses of the other controls test for null first.
    if (!strip || !legend.col_nb || !legend.steps || !legend.strings_grid) {
        valid = false;
        return;
    }
    legend.col_nb->SetRange(1, 12);
    legend.steps->SetRange(1, tq_prop_value_count);
    legend.strings_grid->EnableGridLines(false);
    // From here on the strip holds a plain pointer to this handler and reports edits through
    // entry_changed; the destructor has to undo it.
    strip->observer = this;
    strip->set_vertical(false);
    strip->set_numbered(true);
    strip->set_hatch_enabled(true);
    strip->set_automatic(false);
    fill_colour_palette_names(ramps);
    fill_hatch_line_palette_names(hatch_lines);
    fill_hatch_point_palette_names(hatch_points);
    fill_multicolour_palette_names(multicolours);
    register_rules(model_.rules);
    // Starting state of the box, which stands until a loaded model is shown.
    if (legend.prec_auto) legend.prec_auto->SetValue(true);
}

tq_paramh_flow::~tq_paramh_flow() {
    // The strip is a window with its own lifetime; clearing the pointer keeps a later edit from
    // calling a destroyed handler.
    if (strip) strip->observer = nullptr;
}

// ---- model and controls

void tq_paramh_flow::read_controls() {
    // Text fields, the curve choice and the reverse box have no entry in the event table, so their
    // edits reach the model only when this runs. A missing control leaves the model's value as it
    // was.
    tq_flow_panel_model& m = model_;
    const auto ticked = [](const wxCheckBox* box, bool& on) {
        if (box) on = box->GetValue();
    };
    const auto text = [](const wxTextCtrl* field, std::string& value) {
        if (field) value = kel_utf8_of(field->GetValue());
    };
    // A selection of -1 (nothing chosen) keeps the model's value. Item 1 means the curve goes by
    // distance, item 0 that it does not; show_model uses the same mapping the other way round.
    if (curve_choice && curve_choice->GetSelection() >= 0) m.curve_dist = curve_choice->GetSelection() == 1;
    text(curve, m.curve);
    text(margin, m.margin);
    text(end, m.end);
    text(head, m.head);
    ticked(reverse, m.reverse);
    ticked(has_fill, m.has_fill);
    ticked(auto_palette, m.auto_palette);
    ticked(has_stroke, m.has_stroke);
    // An undefined colour is not copied, so the model keeps the last real one and can show it
    // again when the stroke comes back.
    if (stroke_colour && stroke_colour->is_defined()) m.stroke_colour = stroke_colour->colour();
    ticked(auto_size, m.auto_size);
    // Here the first item is the true one: item 0 gives max_size_mode, item 1 clears it, the
    // reverse of the curve choice.
    if (size_mode && size_mode->GetSelection() >= 0) m.max_size_mode = size_mode->GetSelection() == 0;
    text(size, m.size);
    text(value, m.value);
    text(min_size, m.min_size);
    text(thickness, m.thickness);
    legend.read(m.legend);
}

void tq_paramh_flow::show_model() {
    tq_flow_panel_model& m = model_;
    const auto put = [](wxTextCtrl* field, const std::string& text) {
        // ChangeValue raises no text event, unlike SetValue. Equal text is left alone, so the
        // field the user is typing in does not lose its insertion point at each refresh.
        if (field && kel_utf8_of(field->GetValue()) != text) field->ChangeValue(wxString::FromUTF8(text));
    };
    // SetValue raises no event: a box the program ticks runs no reaction.
    const auto tick = [](wxCheckBox* box, bool on) {
        if (box && box->GetValue() != on) box->SetValue(on);
    };
    if (curve_choice && curve_choice->GetSelection() != (m.curve_dist ? 1 : 0))
        curve_choice->SetSelection(m.curve_dist ? 1 : 0);
    put(curve, m.curve);
    put(margin, m.margin);
    put(end, m.end);
    put(head, m.head);
    tick(reverse, m.reverse);
    tick(has_fill, m.has_fill);
    tick(auto_palette, m.auto_palette);
    tick(has_stroke, m.has_stroke);
    if (stroke_colour) {
        // A model without a colour leaves the control's own in place. The shown state is set after
        // the colour, so it has the last word on whether the control appears defined.
        if (m.stroke_colour && stroke_colour->colour() != m.stroke_colour) stroke_colour->set_colour(m.stroke_colour);
        if (stroke_colour->is_defined() != m.stroke_shown) stroke_colour->set_defined(m.stroke_shown);
    }
    tick(auto_size, m.auto_size);
    if (size_mode && size_mode->GetSelection() != (m.max_size_mode ? 0 : 1))
        size_mode->SetSelection(m.max_size_mode ? 0 : 1);
    put(size, m.size);
    put(value, m.value);
    put(min_size, m.min_size);
    put(thickness, m.thickness);
    // The flag is consumed here: the strip is refilled once per change of the fill list, not at
    // each refresh.
    if (m.strip_changed) {
        tq_show_strip(m.colours, *strip);
        m.strip_changed = false;
    }
    tq_show_palette_choices(m.shown_palette, ramps, hatch_lines, hatch_points, multicolours);
    // Showing the legend may set the two spins, and their events would come back through
    // on_control to on_spin, which ends by calling show_model again. The flag breaks that loop.
    setting_spin_ = true;
    legend.show(m.legend);
    setting_spin_ = false;
    // Comes after the values, so that the windows follow the rules of the state just shown.
    apply_rules(m.controls);
    if (panel) panel->Refresh();
}

// ---- load, apply, validate

void tq_paramh_flow::load_parameters() {
    // The base has to run first, since working_tree is tested and read right after it. Without a
    // tree the model and the controls stay as they are.
    dg_panel_handler::load_parameters();
    if (!working_tree) return;
    model_.load(working_tree.get());
    setting_spin_ = true;
    // The grid is filled on its own at load time, before the general display, and under the same
    // guard as the spins.
    legend.show_grid(model_.legend);
    setting_spin_ = false;
    show_model();
}

void tq_paramh_flow::apply_parameters() {
    // Picks up edits that raised no handled event, such as a number just typed in a text field.
    // The model's apply must come before the base's, which would otherwise go ahead without those
    // edits.
    read_controls();
    model_.apply();
    dg_panel_handler::apply_parameters();
}

bool tq_paramh_flow::validate() {
    read_controls();
    // The failures are kept as well as shown, in the order of the checks, and an empty list is
    // what makes the panel valid.
    last_failures_ = model_.validate();
    for (const char* key : last_failures_)
        kel_wxwin_message_box(kel_wx_catalogue_text(key), "Message", wxOK | wxCENTRE, panel);
    return last_failures_.empty();
}

// ---- events

void tq_paramh_flow::entry_changed(kel_color_palette* palette, std::uint16_t index) {
    if (palette != strip) return;
    // The fill belongs to this function and is released on return; the model receives a plain
    // pointer to use during the call.
    kel_owned<kel_gfill> fill = palette->get_fill(index);
    read_controls();
    model_.on_entry_edited(index, fill.get());
    show_model();
}

void tq_paramh_flow::on_palette_chosen(tq_palette_family family, wxComboBox* combo) {
    if (!combo) return;
    read_controls();
    // The combo's index is passed as it is, including -1 when nothing is selected.
    model_.on_palette_chosen(family, combo->GetSelection());
    show_model();
}

void tq_paramh_flow::on_spin(std::int32_t id) {
    auto* spin = kel_find_window<wxSpinCtrl>(panel, id);
    if (!spin) return;
    // GTK's value is the last one committed; the text holds what is typed.
    long typed = spin->GetValue();
    const wxString text = spin->GetTextValue();
    // Text that is empty or not a whole number falls back to the committed value: with 3
    // committed, "3x" gives 3, while "15" gives 15 even before it is committed.
    if (!text.empty() && !text.ToLong(&typed)) typed = spin->GetValue();
    // Reading comes first so that the typed value, handed over next, is what the model settles on
    // for this spin.
    read_controls();
    const tq_legend_member& m = tq_legend_member_flo();
    if (id == m.col_nb)
        model_.on_column_count(static_cast<std::int32_t>(typed));
    else
        model_.on_steps(static_cast<std::int32_t>(typed));
    // The model may keep another number than the one typed, so its answer is read back rather than
    // assumed.
    const std::int32_t kept = id == m.col_nb ? model_.legend.col_nb : model_.legend.steps;
    setting_spin_ = true;
    // Both the value and the text are compared, because they can differ: if the model keeps 12
    // after a typed "15", the text forces a rewrite, and "03" is rewritten as "3" although the
    // value already agrees. A spin that matches is left untouched, which spares the user's cursor.
    if (spin->GetValue() != kept || spin->GetTextValue() != wxString::Format("%d", kept)) spin->SetValue(kept);
    setting_spin_ = false;
    show_model();
}

void tq_paramh_flow::on_control(std::int32_t id, wxEventType type) {
    const tq_legend_member& m = tq_legend_member_flo();
    if (type == wxEVT_SPINCTRL || type == wxEVT_TEXT) {
        // Spin and text events end here whatever their id, so none of them falls through to the
        // box reactions below. While the program sets a spin, its events are ignored.
        if ((id == m.col_nb || id == m.steps) && !setting_spin_) on_spin(id);
        return;
    }
    if (type == wxEVT_COMBOBOX) {
        if (id == tq_flow_ramps)
            on_palette_chosen(tq_palette_family::ramp, ramps);
        else if (id == tq_flow_hatch_lines)
            on_palette_chosen(tq_palette_family::hatch_line, hatch_lines);
        else if (id == tq_flow_hatch_points)
            on_palette_chosen(tq_palette_family::hatch_point, hatch_points);
        else if (id == tq_flow_multicolours)
            on_palette_chosen(tq_palette_family::multicolour, multicolours);
        return;
    }
    // Boxes and radio boxes share this path: the new state is already in the control, so reading
    // it before the reaction lets the model decide on the state after the click.
    read_controls();
    tq_flow_panel_model& model = model_;
    if (id == tq_flow_has_fill)
        model.on_fill();
    else if (id == tq_flow_auto_palette)
        model.on_auto_palette();
    else if (id == tq_flow_has_stroke)
        model.on_stroke();
    else if (id == tq_flow_auto_size)
        model.on_auto_size();
    else if (id == tq_flow_size_mode)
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
    else if (id == m.text_type)
        model.on_class_text_type();
    else
        return;
    // One display serves all the reactions above. An id that matches none has returned before it,
    // with its controls read but nothing redrawn.
    show_model();
}
