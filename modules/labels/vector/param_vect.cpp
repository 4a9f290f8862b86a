/*
 * Builds the vector arrow panel and carries values between its windows and a tq_vect_panel_model.
 * The page classes create controls under fixed ids, and the handler's constructor finds them again
 * by those ids, so the pages must exist before the lookup. A click goes through the event table
 * and tq_param_vect::on_control to the handler, which reads the controls, lets the model apply its
 * rules and shows the result. Loading runs from tree to model to windows, applying from windows to
 * model to tree. The flag showing_ keeps events raised while the windows are being filled from
 * starting the cycle again.
 */
#include "modules/labels/vector/param_vect.h"

#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "base/graphics/graphic_attributes.h"
#include "geometry/screen/message_box.h"
#include "geometry/screen/window_lookup.h"
#include "geometry/screen/wx_text.h"
#include "widgets/colour/color_palette.h"
#include "widgets/colour/color_select.h"

namespace {

// A label on the left, a field on the right.
wxBoxSizer* add_field_row(wxWindow* page, wxBoxSizer* column, std::int32_t label, const char* key, wxWindow* field) {
    // The stretchable gap between label and field takes the spare width, which pushes the field to
    // the right edge of the page. The column owns the row once it is added, so the returned
    // pointer must not be deleted.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(page, label, key), 0, wxALL | wxALIGN_CENTER_VERTICAL, 2);
    row->Add(5, 5, 1);
    row->Add(field, 0, wxALL | wxALIGN_CENTER_VERTICAL, 2);
    column->Add(row, 0, wxALL | wxEXPAND, 0);
    return row;
}

// ChangeValue, unlike SetValue, sends no wxEVT_TEXT. The comparison leaves an unchanged field
// alone, so its caret and selection survive a redisplay.
void show_field(wxTextCtrl* field, const std::string& text) {
    if (field && kel_utf8_of(field->GetValue()) != text) field->ChangeValue(wxString::FromUTF8(text));
}

// A missing window gives back the fallback. read_controls passes the model's present text, so a
// field that was not found leaves the model as it was.
std::string field_text(const wxTextCtrl* field, const std::string& fallback) {
    return field ? kel_utf8_of(field->GetValue()) : fallback;
}

}  // namespace

// ==================================================================== pages

tqvec_param_pan::tqvec_param_pan(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                 long style)
    : tq_legend_page(parent, id, position, size, style) {
    // The controls are children of the page, which destroys them; the sizers just place them. No
    // pointer is kept here because the handler looks the controls up by id.
    add_field_row(this, column_, tq_vect_arrow_end_label, "uid_tqvec_arrow_end_lab",
                  new wxTextCtrl(this, tq_vect_arrow_end));
    add_field_row(this, column_, tq_vect_head_thick_label, "uid_tqvec_arrow_head_thick_lab",
                  new wxTextCtrl(this, tq_vect_head_thick));
    column_->Add(new wxCheckBox(this, tq_vect_is_average, "uid_tqvec_is_average"), 0, wxALL, 2);
    column_->Fit(this);
}

tqvec_color_pan::tqvec_color_pan(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                 long style)
    : tq_legend_page(parent, id, position, size, style) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxCheckBox(this, tq_vect_has_fill, "uid_tqvec_has_fill"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 2);
    row->Add(5, 5, 1);
    row->Add(new kel_color_palette(this, tq_vect_fill, 20, 20), 0, wxALL | wxALIGN_CENTER_VERTICAL, 2);
    column_->Add(row, 0, wxALL | wxEXPAND, 0);
    // The first row already belongs to column_, so the variable can be reused for the second.
    row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxCheckBox(this, tq_vect_has_stroke, "uid_tqvec_has_stroke"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 2);
    row->Add(5, 5, 1);
    row->Add(new kel_color_select(this, tq_vect_stroke, false, true), 0, wxALL | wxALIGN_CENTER_VERTICAL, 2);
    column_->Add(row, 0, wxALL | wxEXPAND, 0);
    column_->Fit(this);
}

tqvec_size_pan::tqvec_size_pan(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
    : tq_legend_page(parent, id, position, size, style) {
    column_->Add(new wxCheckBox(this, tq_vect_auto_size, "uid_tqvec_is_auto_size"), 0, wxALL, 2);
    auto* block = new wxBoxSizer(wxHORIZONTAL);
    wxArrayString modes;
    // The order of the entries is a contract with the model: selection 0 is the maximum size mode,
    // stored as is_max_size true, and selection 1 is the value mode. Swapping them would swap the
    // meaning of the stored parameter.
    modes.Add("uid_tqvec_max_size");
    modes.Add("uid_tqvec_val_size");
    block->Add(
        new wxRadioBox(this, tq_vect_size_mode, "", wxDefaultPosition, wxDefaultSize, modes, 1, wxRA_SPECIFY_COLS), 0,
        wxALL | wxALIGN_CENTER_VERTICAL, 2);
    // Two small columns, a label above its field in both, stand to the right of the mode box.
    for (const auto& [label, key, field] : {std::tuple{tq_vect_size_label, "uid_tqvec_size_lab", tq_vect_size},
                                            std::tuple{tq_vect_value_label, "uid_tqvec_value_lab", tq_vect_value}}) {
        auto* stack = new wxBoxSizer(wxVERTICAL);
        stack->Add(new wxStaticText(this, label, key), 0, wxALL, 2);
        stack->Add(new wxTextCtrl(this, field), 0, wxALL, 2);
        block->Add(stack, 0, wxALL | wxALIGN_CENTER_VERTICAL, 0);
    }
    column_->Add(block, 0, wxALL, 0);
    add_field_row(this, column_, tq_vect_thickness_label, "uid_tqvec_thickness_lab",
                  new wxTextCtrl(this, tq_vect_thickness));
    add_field_row(this, column_, tq_vect_min_size_label, "uid_tqvec_min_size_lab",
                  new wxTextCtrl(this, tq_vect_min_size));
    add_field_row(this, column_, tq_vect_stroke_thick_label, "uid_tqvec_stroke_thick_lab",
                  new wxTextCtrl(this, tq_vect_stroke_thick));
    column_->Fit(this);
}

// ==================================================================== panel

// clang-format off
wxBEGIN_EVENT_TABLE(tq_param_vect, tq_param_prj)
    EVT_COMMAND_RANGE(tq_vect_param_page, tq_vect_value_first + 22, wxEVT_CHECKBOX, tq_param_vect::on_control)
    EVT_COMMAND_RANGE(tq_vect_param_page, tq_vect_value_first + 22, wxEVT_RADIOBOX, tq_param_vect::on_control)
    EVT_COMMAND_RANGE(tq_vect_param_page, tq_vect_value_first + 22, wxEVT_TEXT, tq_param_vect::on_control)
    EVT_COMMAND_RANGE(tq_vect_param_page, tq_vect_value_first + 22, wxEVT_SPINCTRL, tq_param_vect::on_control)
wxEND_EVENT_TABLE()
    // clang-format on

    tq_param_vect::tq_param_vect(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon)
    : tq_param_prj(frame, module, 0) {
    // The member is set once construction has finished, and on_control goes through that member,
    // so events raised while the pages are being built do not reach a half-built handler.
    handler.reset(kel_create<tq_paramh_vect>(this, frame, module, icon));
    if (handler) handler->load_parameters();
}

void tq_param_vect::on_control(wxCommandEvent& event) {
    // The cast gives null for an empty handler or one of another type, and the event is then
    // dropped.
    if (auto* h = dynamic_cast<tq_paramh_vect*>(handler.get())) h->on_control(event.GetId(), event.GetEventType());
}

// ==================================================================== handler

tq_paramh_vect::tq_paramh_vect(tq_param_vect* owner, dg_param* frame, dg_mod_gen* edited, dg_diagicon* owner_icon)
    : tq_paramprj_handler(owner, frame, edited, owner_icon), legend(owner, tq_legend_member_vec()) {
    // Without a page area the pages have no parent. The control pointers then stay null, which the
    // reading and showing code tests for.
    wxPanel* area = page_area();
    if (!area) {
        valid = false;
        return;
    }
    // The legend pages take their titles and ids from the same member record that tq_legend_view
    // is given, so pages and view agree on them.
    const tq_legend_member& m = tq_legend_member_vec();
    add_page(kel_wx_catalogue_text("uid_tqvec_param_pan"), new tqvec_param_pan(area, tq_vect_param_page), true);
    add_page(kel_wx_catalogue_text("uid_tqvec_color_pan"), new tqvec_color_pan(area, tq_vect_color_page), true);
    add_page(kel_wx_catalogue_text("uid_tqvec_size_pan"), new tqvec_size_pan(area, tq_vect_size_page), true);
    add_page(kel_wx_catalogue_text(m.caption_title), new tqvec_caption_pan(area, m.caption_page), true);
    add_page(kel_wx_catalogue_text(m.texts_title), new tqvec_captext_pan(area, m.texts_page), true);
    add_page(kel_wx_catalogue_text(m.font_title), new tqvec_capfont_pan(area, m.font_page), true);
    add_page(kel_wx_catalogue_text(m.sizes_title), new tqvec_capsize_pan(area, m.sizes_page), true);
    add_page(kel_wx_catalogue_text(m.prop_page_title), new tqvec_capprop_pan(area, m.prop_page), true);
    add_page(kel_wx_catalogue_text(m.prop_values_page_title), new tqvec_capprop_elem_pan(area, m.prop_values_page),
             true);
    // These lookups must follow the add_page calls, since they search the windows below the panel
    // by id.
    arrow_end = kel_find_window<wxTextCtrl>(panel, tq_vect_arrow_end);
    head_thick = kel_find_window<wxTextCtrl>(panel, tq_vect_head_thick);
    is_average = kel_find_window<wxCheckBox>(panel, tq_vect_is_average);
    has_fill = kel_find_window<wxCheckBox>(panel, tq_vect_has_fill);
    fill = kel_find_window<kel_color_palette>(panel, tq_vect_fill);
    has_stroke = kel_find_window<wxCheckBox>(panel, tq_vect_has_stroke);
    stroke = kel_find_window<kel_color_select>(panel, tq_vect_stroke);
    auto_size = kel_find_window<wxCheckBox>(panel, tq_vect_auto_size);
    size_mode = kel_find_window<wxRadioBox>(panel, tq_vect_size_mode);
    size = kel_find_window<wxTextCtrl>(panel, tq_vect_size);
    value = kel_find_window<wxTextCtrl>(panel, tq_vect_value);
    thickness = kel_find_window<wxTextCtrl>(panel, tq_vect_thickness);
    min_size = kel_find_window<wxTextCtrl>(panel, tq_vect_min_size);
    stroke_thickness = kel_find_window<wxTextCtrl>(panel, tq_vect_stroke_thick);
    // The view made in the initializer list predates the pages, so it is made again now that their
    // controls exist.
    legend = tq_legend_view(panel, m);
    // The palette is required because the set-up below uses it without a test.
    if (!fill) {
        valid = false;
        return;
    }
    // The upper limit of 12 steps agrees with the event table: value fields have ids
    // tq_vect_value_first + 2 x i, so the twelfth, with i = 11, sits at + 22, the end of the
    // table's range.
    if (legend.col_nb) legend.col_nb->SetRange(1, 12);
    if (legend.steps) legend.steps->SetRange(1, 12);
    if (legend.prec_auto) legend.prec_auto->SetValue(true);
    // The palette holds a single entry and entries count from 1: read_controls and show_model both
    // use entry 1.
    fill->set_vertical(true);
    fill->set_first_on_top(true);
    fill->set_automatic(false);
    fill->set_count(1);
    // The windows get the same rule book the model applies from, so that show_model can carry the
    // model's rules over to the real controls.
    register_rules(model_.rules);
}

// Copies the windows' state into the model without applying rules. Validation and applying call it
// first, because typing in an ordinary text field triggers no reading and the model would
// otherwise hold old text.
void tq_paramh_vect::read_controls() {
    tq_vect_panel_model& m = model_;
    m.arrow_end = field_text(arrow_end, m.arrow_end);
    m.head_thick = field_text(head_thick, m.head_thick);
    if (is_average) m.is_average = is_average->GetValue();
    if (has_fill) m.has_fill = has_fill->GetValue();
    if (fill) {
        // An empty result keeps the model's former fill; otherwise the model takes ownership of
        // the new one.
        if (kel_owned<kel_gfill> entry = fill->get_fill(1)) m.fill = std::move(entry);
    }
    if (has_stroke) m.has_stroke = has_stroke->GetValue();
    if (stroke) {
        m.stroke_colour = stroke->colour();
        m.stroke_colour_defined = stroke->is_defined();
    }
    if (auto_size) m.auto_size = auto_size->GetValue();
    if (size_mode) m.size_mode = size_mode->GetSelection();
    m.size = field_text(size, m.size);
    m.value = field_text(value, m.value);
    m.thickness = field_text(thickness, m.thickness);
    m.min_size = field_text(min_size, m.min_size);
    m.stroke_thickness = field_text(stroke_thickness, m.stroke_thickness);
    legend.read(m.legend);
}

// Setting a control can raise an event that comes back to on_control. While showing_ is true that
// method returns at once; otherwise it would read half-updated windows into the model and call
// this method again.
void tq_paramh_vect::show_model() {
    showing_ = true;
    tq_vect_panel_model& m = model_;
    show_field(arrow_end, m.arrow_end);
    show_field(head_thick, m.head_thick);
    if (is_average) is_average->SetValue(m.is_average);
    if (has_fill) has_fill->SetValue(m.has_fill);
    if (fill) {
        if (m.palette_bounds) fill->set_reference_bounds(&*m.palette_bounds);
        if (m.fill) fill->set_fill(m.fill.get(), 1);
    }
    if (has_stroke) has_stroke->SetValue(m.has_stroke);
    if (stroke) {
        // The selector is written to just when its state differs, and a null colour leaves the one
        // it shows.
        if (m.stroke_colour && stroke->colour() != m.stroke_colour) stroke->set_colour(m.stroke_colour);
        if (stroke->is_defined() != m.stroke_colour_defined) stroke->set_defined(m.stroke_colour_defined);
    }
    if (auto_size) auto_size->SetValue(m.auto_size);
    if (size_mode) size_mode->SetSelection(m.size_mode);
    show_field(size, m.size);
    show_field(value, m.value);
    show_field(thickness, m.thickness);
    show_field(min_size, m.min_size);
    show_field(stroke_thickness, m.stroke_thickness);
    legend.show(m.legend);
    apply_rules(m.controls);
    if (panel) panel->Refresh();
    showing_ = false;
}

// The base runs first because working_tree is tested right after it. The model keeps the bare
// pointer it is given, so the tree must stay alive for as long as the model may write to it.
void tq_paramh_vect::load_parameters() {
    dg_panel_handler::load_parameters();
    if (!working_tree) return;
    model_.load(working_tree.get());
    show_model();
}

// The order matters: the model must hold the latest text before it writes the tree, and the tree
// must be written before the base takes its turn.
void tq_paramh_vect::apply_parameters() {
    read_controls();
    model_.apply();
    dg_panel_handler::apply_parameters();
}

// Shows one message box per failing key, in the model's order. The working tree is not written
// here.
bool tq_paramh_vect::validate() {
    read_controls();
    const std::vector<const char*> failed = model_.validate();
    for (const char* key : failed) kel_wxwin_message_box(kel_wx_catalogue_text(key), "Message", wxOK | wxCENTRE, panel);
    return failed.empty();
}

// For example, clearing the outline box makes read_controls set has_stroke to false, on_stroke
// then applies para_no_stroke and clears stroke_colour_defined, and show_model switches the
// selector to undefined.
void tq_paramh_vect::on_control(std::int32_t id, wxEventType type) {
    if (showing_) return;
    // Typed text matters only in the two spin controls.
    if (type == wxEVT_TEXT && id != tq_vect_col_nb && id != tq_vect_steps) return;
    // The whole panel is read, not just the control that changed, because show_model rewrites the
    // other fields too and would put old text over what was typed since.
    read_controls();
    tq_vect_panel_model& m = model_;
    switch (id) {
        case tq_vect_has_fill:
            m.on_fill();
            break;
        case tq_vect_has_stroke:
            m.on_stroke();
            break;
        case tq_vect_auto_size:
            m.on_auto_size();
            break;
        case tq_vect_size_mode:
            m.on_size_mode();
            break;
        case tq_vect_show_caption:
            m.on_show_caption();
            break;
        case tq_vect_prec_auto:
            m.on_prec_auto();
            break;
        case tq_vect_col_nb:
            // The spin control's count is passed directly; 1, the lower end of its range, is used
            // when the control is missing.
            m.on_column_count(legend.col_nb ? legend.col_nb->GetValue() : 1);
            break;
        case tq_vect_caption_auto_height:
            m.on_caption_auto_height();
            break;
        case tq_vect_steps:
            m.on_steps(legend.steps ? legend.steps->GetValue() : 1);
            break;
        case tq_vect_auto_values:
            m.on_auto_values();
            break;
        default:
            // Controls such as the average box change no rule. Their value is already in the
            // model, so nothing has to be shown again.
            return;
    }
    show_model();
}
