/*
 * Shows and edits the 3D parameters in a panel of pages. The page classes just lay out controls
 * under fixed identifiers; the handler finds them again by identifier and keeps pointers to them.
 * An event goes from the event table through tq_param_3d to the handler, which reads the controls
 * into model_, lets the model apply the change, then shows the whole model again. Loading runs
 * from the working tree to the model to the controls, and applying starts from the controls.
 */
#include "modules/labels/elevation/param_3d.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "base/graphics/font_catalogue.h"
#include "geometry/screen/message_box.h"
#include "geometry/screen/window_lookup.h"
#include "geometry/screen/wx_text.h"
#include "widgets/colour/color_select.h"
#include "widgets/fonts/font_chooser.h"

namespace param_3d {

namespace {

// A line of a page: the label, a stretch pushing the rest to the right
// edge, then the field.
wxBoxSizer* add_row(wxBoxSizer* column) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    column->Add(row, 0, wxEXPAND);
    return row;
}

// Has to be called before the field is added: the spacer of weight 1 follows the label and takes
// the spare width of the row.
void add_label(wxWindow* page, wxBoxSizer* row, std::int32_t id, const char* key, int border = 2) {
    row->Add(new wxStaticText(page, id, key), 0, wxALIGN_CENTER_VERTICAL | wxALL, border);
    row->Add(5, 5, 1);
}

wxTextCtrl* add_field(wxWindow* page, wxBoxSizer* row, std::int32_t id, int width = 70, long style = 0) {
    auto* field = new wxTextCtrl(page, id, "", wxDefaultPosition, wxSize(width, -1), style);
    row->Add(field, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    return field;
}

void add_check(wxWindow* page, wxBoxSizer* column, std::int32_t id, const char* key, int border = 2) {
    column->Add(new wxCheckBox(page, id, key), 0, wxALL, border);
}

// Read-only, so the user can pick but not type, and the selected index is enough to tell the
// choice. The list starts empty; the handler's constructor has the palette names filled in.
wxComboBox* make_combo(wxWindow* page, std::int32_t id) {
    return new wxComboBox(page, id, "", wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_READONLY);
}

// ChangeValue sends no text event, unlike SetValue, so showing the model does not start on_control
// again. An equal text is left alone, which keeps the cursor where the user is typing.
void put(wxTextCtrl* field, const std::string& text) {
    if (field && kel_utf8_of(field->GetValue()) != text) field->ChangeValue(wxString::FromUTF8(text));
}

void read(const wxTextCtrl* field, std::string& text) {
    if (field) text = kel_utf8_of(field->GetValue());
}

void read(const wxCheckBox* box, bool& value) {
    if (box) value = box->GetValue();
}

// SetValue on a check box sends no event, so a tick set from the model does not come back as a
// user's click.
void tick(wxCheckBox* box, bool on) {
    if (box && box->GetValue() != on) box->SetValue(on);
}

// The chooser shows the colour, or its no-colour look (its colour kept).
void show_chooser(kel_color_select* chooser, const kel_color* colour, bool shown) {
    if (!chooser) return;
    // Compares pointers, not colour components; a null colour leaves the chooser's present colour
    // in place.
    if (colour && chooser->colour() != colour) chooser->set_colour(colour);
    if (chooser->is_defined() != shown) chooser->set_defined(shown);
    chooser->Refresh();
}

}  // namespace

}  // namespace param_3d

using namespace param_3d;

// ==================================================================== pages

tq3d_param_pan::tq3d_param_pan(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
    : tq_legend_page(parent, id, position, size, style) {
    // The identifiers are the link to the handler, which looks the controls up by them; no pointer
    // is kept here. Fit comes last because it sizes the page from what column_ already holds.
    wxBoxSizer* row = add_row(column_);
    add_label(this, row, tq3d_teta_label, "uid_tq3d_space_teta_lab");
    add_field(this, row, tq3d_teta);
    row = add_row(column_);
    add_label(this, row, tq3d_phi_label, "uid_tq3d_space_phi_lab");
    add_field(this, row, tq3d_phi);
    column_->Fit(this);
}

// The event table has no entry for the two text fields: what is typed reaches the model at the
// next read_controls, on another control's event, on apply or on validate.
tq3d_param_size_pan::tq3d_param_size_pan(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                         long style)
    : tq_legend_page(parent, id, position, size, style) {
    add_check(this, column_, tq3d_auto_height, "uid_tq3d_is_auto_height");
    wxBoxSizer* row = add_row(column_);
    add_label(this, row, tq3d_height_label, "uid_tq3d_map_height_lab");
    add_field(this, row, tq3d_height);
    add_check(this, column_, tq3d_auto_ray, "uid_tq3d_is_auto_ray");
    row = add_row(column_);
    add_label(this, row, tq3d_ray_label, "uid_tq3d_space_ray_lab");
    add_field(this, row, tq3d_ray);
    column_->Fit(this);
}

tq3d_param_values_pan::tq3d_param_values_pan(wxWindow* parent, wxWindowID id, const wxPoint& position,
                                             const wxSize& size, long style)
    : tq_legend_page(parent, id, position, size, style) {
    add_check(this, column_, tq3d_has_label, "uid_tq3d_has_label");
    wxBoxSizer* row = add_row(column_);
    row->Add(new wxButton(this, tq3d_label_font_button, "uid_tq3d_label_font"), 1, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    // A read-only sample: the handler shows its text in the chosen face and does not read it back.
    add_field(this, row, tq3d_label_sample, 70, wxTE_READONLY);
    add_check(this, column_, tq3d_label_auto_height, "uid_tq3d_label_auto_height");
    row = add_row(column_);
    add_label(this, row, tq3d_label_height_label, "uid_tq3d_label_height_lab");
    add_field(this, row, tq3d_label_height);
    column_->Fit(this);
}

tq3d_color_pan::tq3d_color_pan(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
    : tq_legend_page(parent, id, position, size, style) {
    // The strip and the two choosers come first in the window order.
    auto* strip = new kel_color_palette(this, tq3d_strip, 400, 50);
    // Creation order decides the order of keyboard traversal, while the sizers below decide the
    // place on the page, so the two can differ.
    auto* stroke = new kel_color_select(this, tq3d_stroke_colour, false, true);
    auto* shadow = new kel_color_select(this, tq3d_shadow_colour, false, true);
    add_check(this, column_, tq3d_auto_palette, "uid_tq3d_auto_palette");
    wxBoxSizer* row = add_row(column_);
    row->Add(strip, 1, wxALL, 2);
    row = add_row(column_);
    row->Add(make_combo(this, tq3d_ramps), 1, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    row->Add(make_combo(this, tq3d_multicolours), 1, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    column_->Add(5, 5);
    row = add_row(column_);
    add_label(this, row, tq3d_stroke_label, "uid_tq3d_stroke_lab");
    row->Add(stroke, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    row = add_row(column_);
    row->Add(new wxCheckBox(this, tq3d_has_shadow, "uid_tq3d_has_shadow"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    row->Add(5, 5, 1);
    row->Add(shadow, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    column_->Fit(this);
}

tq3d_color_val_pan::tq3d_color_val_pan(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                       long style)
    : tq_legend_page(parent, id, position, size, style) {
    auto* text = new kel_color_select(this, tq3d_label_colour, false, true);
    auto* back = new kel_color_select(this, tq3d_label_back_colour, false, true);
    wxBoxSizer* row = add_row(column_);
    add_label(this, row, tq3d_label_colour_label, "uid_tq3d_label_color_lab", 5);
    row->Add(text, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    add_check(this, column_, tq3d_label_transparent, "uid_tq3d_label_is_transparant", 5);
    row = add_row(column_);
    add_label(this, row, tq3d_label_back_label, "uid_tq3d_label_back_color_lab", 5);
    row->Add(back, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    column_->Fit(this);
}

// ==================================================================== panel

// clang-format off
wxBEGIN_EVENT_TABLE(tq_param_3d, tq_param_prj)
    EVT_CHECKBOX(tq3d_auto_height, tq_param_3d::on_control)
    EVT_CHECKBOX(tq3d_auto_ray, tq_param_3d::on_control)
    EVT_CHECKBOX(tq3d_has_label, tq_param_3d::on_control)
    EVT_BUTTON(tq3d_label_font_button, tq_param_3d::on_control)
    EVT_CHECKBOX(tq3d_label_auto_height, tq_param_3d::on_control)
    EVT_CHECKBOX(tq3d_auto_palette, tq_param_3d::on_control)
    EVT_COMBOBOX(tq3d_ramps, tq_param_3d::on_control)
    EVT_COMBOBOX(tq3d_multicolours, tq_param_3d::on_control)
    EVT_CHECKBOX(tq3d_has_shadow, tq_param_3d::on_control)
    EVT_CHECKBOX(tq3d_label_transparent, tq_param_3d::on_control)
    EVT_CHECKBOX(tq3d_show_caption, tq_param_3d::on_control)
    EVT_CHECKBOX(tq3d_prec_auto, tq_param_3d::on_control)
    EVT_TEXT(tq3d_col_nb, tq_param_3d::on_control)
    EVT_SPINCTRL(tq3d_col_nb, tq_param_3d::on_column_spin)
    EVT_CHECKBOX(tq3d_caption_auto_height, tq_param_3d::on_control)
    EVT_RADIOBOX(tq3d_text_type, tq_param_3d::on_control)
    EVT_CHECKBOX(tq3d_auto_strings, tq_param_3d::on_control)
wxEND_EVENT_TABLE()
    // clang-format on

    tq_param_3d::tq_param_3d(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon)
    : tq_param_prj(frame, module, 0) {
    // The handler's constructor builds the pages and looks up the controls. Loading waits until it
    // has finished, since it writes into those controls and must reach the overrides of the
    // completed object.
    handler.reset(kel_create<tq_paramh_3d>(this, frame, module, icon));
    if (handler) handler->load_parameters();
}

// Null until the constructor above has stored the finished handler, so events sent by controls
// while the pages are being built are dropped by the callers.
tq_paramh_3d* tq_param_3d::handler_3d() const { return dynamic_cast<tq_paramh_3d*>(handler.get()); }

void tq_param_3d::on_control(wxCommandEvent& event) {
    if (auto* h = handler_3d()) h->on_control(event.GetId());
}

// A separate method is needed because a spin event has its own type. Typed digits and the arrows
// both end in the tq3d_col_nb case of the handler.
void tq_param_3d::on_column_spin(wxSpinEvent& event) {
    if (auto* h = handler_3d()) h->on_control(event.GetId());
}

// ==================================================================== handler

tq_paramh_3d::tq_paramh_3d(tq_param_3d* owner, dg_param* frame, dg_mod_gen* edited, dg_diagicon* owner_icon)
    : tq_paramprj_handler(owner, frame, edited, owner_icon),
      legend(owner, tq_legend_member_3d()),
      model_(tq_time_seed()) {
    wxPanel* area = page_area();
    if (!area) {
        valid = false;
        return;
    }
    const tq_legend_member& m = tq_legend_member_3d();
    add_page(kel_wx_catalogue_text("uid_tq3d_param_pan"), new tq3d_param_pan(area, tq3d_param_page), true);
    add_page(kel_wx_catalogue_text("uid_tq3d_param_size_pan"), new tq3d_param_size_pan(area, tq3d_size_page), true);
    add_page(kel_wx_catalogue_text("uid_tq3d_param_values_pan"), new tq3d_param_values_pan(area, tq3d_values_page),
             true);
    add_page(kel_wx_catalogue_text("uid_tq3d_color_pan"), new tq3d_color_pan(area, tq3d_colour_page), true);
    add_page(kel_wx_catalogue_text("uid_tq3d_color_val_pan"), new tq3d_color_val_pan(area, tq3d_colour_values_page),
             true);
    add_page(kel_wx_catalogue_text(m.caption_title), new tq3d_caption_pan(area, m.caption_page), true);
    add_page(kel_wx_catalogue_text(m.texts_title), new tq3d_captext_pan(area, m.texts_page), true);
    add_page(kel_wx_catalogue_text(m.font_title), new tq3d_capfont_pan(area, m.font_page), true);
    add_page(kel_wx_catalogue_text(m.sizes_title), new tq3d_capsize_pan(area, m.sizes_page), true);
    add_page(kel_wx_catalogue_text(m.classes_title), new tq3d_capclass_text_pan(area, m.classes_page), true);
    add_page(kel_wx_catalogue_text(m.presentation_title), new tq3d_cap_symbol_pan(area, m.presentation_page), true);

    teta = kel_find_window<wxTextCtrl>(panel, tq3d_teta);
    phi = kel_find_window<wxTextCtrl>(panel, tq3d_phi);
    auto_height = kel_find_window<wxCheckBox>(panel, tq3d_auto_height);
    height = kel_find_window<wxTextCtrl>(panel, tq3d_height);
    auto_ray = kel_find_window<wxCheckBox>(panel, tq3d_auto_ray);
    ray = kel_find_window<wxTextCtrl>(panel, tq3d_ray);
    has_label = kel_find_window<wxCheckBox>(panel, tq3d_has_label);
    label_font = kel_find_window<wxButton>(panel, tq3d_label_font_button);
    label_sample = kel_find_window<wxTextCtrl>(panel, tq3d_label_sample);
    label_auto_height = kel_find_window<wxCheckBox>(panel, tq3d_label_auto_height);
    label_height = kel_find_window<wxTextCtrl>(panel, tq3d_label_height);
    auto_palette = kel_find_window<wxCheckBox>(panel, tq3d_auto_palette);
    strip = kel_find_window<kel_color_palette>(panel, tq3d_strip);
    ramps = kel_find_window<wxComboBox>(panel, tq3d_ramps);
    multicolours = kel_find_window<wxComboBox>(panel, tq3d_multicolours);
    stroke_colour = kel_find_window<kel_color_select>(panel, tq3d_stroke_colour);
    has_shadow = kel_find_window<wxCheckBox>(panel, tq3d_has_shadow);
    shadow_colour = kel_find_window<kel_color_select>(panel, tq3d_shadow_colour);
    label_colour = kel_find_window<kel_color_select>(panel, tq3d_label_colour);
    label_transparent = kel_find_window<wxCheckBox>(panel, tq3d_label_transparent);
    label_back_colour = kel_find_window<kel_color_select>(panel, tq3d_label_back_colour);
    // legend was first set up in the initialiser list, before its pages existed; it is made again
    // now that its controls can be found.
    legend = tq_legend_view(panel, m);
    // These five are required. A missing one among the other controls is tolerated by read, put,
    // tick and show_chooser, which accept null.
    if (!strip || !teta || !phi || !ray || !label_sample) {
        valid = false;
        return;
    }

    label_sample->ChangeValue(kel_wx_catalogue_text("tq3d_label_font"));
    // From here on the strip reports edits to entry_changed; the destructor has to undo this link.
    strip->observer = this;
    // Matches tq_mod_3d::load_parameters, which removes hatching from the fills it reads.
    strip->set_hatch_enabled(false);
    strip->set_vertical(false);
    strip->set_count(0);
    fill_colour_palette_names(ramps);
    fill_multicolour_palette_names(multicolours);
    // The same bounds as the clamp on col_nb in tq_mod_3d::load_parameters. The two have to change
    // together, or a count chosen here could come back altered after loading.
    if (legend.col_nb) legend.col_nb->SetRange(1, 12);
    if (legend.prec_auto) legend.prec_auto->SetValue(true);
    register_rules(model_.rules);
}

tq_paramh_3d::~tq_paramh_3d() {
    // The strip is a window that belongs to its page and may outlive the handler; it would then
    // call a destroyed observer. strip can be null when the constructor stopped early.
    if (strip) strip->observer = nullptr;
}

// ---- model and controls

void tq_paramh_3d::read_controls() {
    // The strip, the two palette lists and the label face are not read here: they reach the model
    // through entry_changed, on_control and choose_label_font.
    tq_3d_panel_model& m = model_;
    read(teta, m.teta);
    read(phi, m.phi);
    read(ray, m.ray);
    read(auto_height, m.auto_height);
    read(height, m.height);
    read(auto_ray, m.auto_ray);
    read(has_label, m.has_label);
    read(label_auto_height, m.label_auto_height);
    read(label_height, m.label_height);
    read(auto_palette, m.auto_palette);
    if (stroke_colour) m.stroke_colour = stroke_colour->colour();
    read(has_shadow, m.has_shadow);
    if (shadow_colour) m.shadow_colour = shadow_colour->colour();
    if (label_colour) m.label_colour = label_colour->colour();
    read(label_transparent, m.label_transparent);
    if (label_back_colour) m.label_back_colour = label_back_colour->colour();
    legend.read(m.legend);
}

void tq_paramh_3d::show_label_sample() {
    // Does nothing while the model has no face. Kept apart from show_model because the face
    // changes at loading and in the font dialog, not with the other controls.
    if (model_.label_face && label_sample)
        kel_fontsel_apply_to_window(nullptr, nullptr, model_.label_face, 12, false, label_sample,
                                    kel_fontsel_target::text_field);
}

void tq_paramh_3d::show_model() {
    tq_3d_panel_model& m = model_;
    put(teta, m.teta);
    put(phi, m.phi);
    put(ray, m.ray);
    tick(auto_height, m.auto_height);
    put(height, m.height);
    tick(auto_ray, m.auto_ray);
    tick(has_label, m.has_label);
    tick(label_auto_height, m.label_auto_height);
    put(label_height, m.label_height);
    tick(auto_palette, m.auto_palette);
    // The strip is rebuilt only when the model marks it as changed, and the mark is cleared so
    // that later events leave it alone.
    if (m.strip_changed) {
        tq_show_strip(m.strip, *strip);
        m.strip_changed = false;
    }
    // The stroke colour is shown as defined at all times; the three other choosers follow the
    // model's flags.
    show_chooser(stroke_colour, m.stroke_colour, true);
    tick(has_shadow, m.has_shadow);
    show_chooser(shadow_colour, m.shadow_colour, m.shadow_shown);
    show_chooser(label_colour, m.label_colour, m.label_colour_shown);
    tick(label_transparent, m.label_transparent);
    show_chooser(label_back_colour, m.label_back_colour, m.label_back_shown);
    legend.show(m.legend);
    // The rules come after the values, so they act on controls that already show the model.
    apply_rules(m.controls);
    if (panel) panel->Refresh();
}

// ---- load, apply, validate

void tq_paramh_3d::load_parameters() {
    dg_panel_handler::load_parameters();
    if (!working_tree) return;
    model_.load(working_tree.get());
    show_label_sample();
    legend.show_grid(model_.legend);
    show_model();
}

void tq_paramh_3d::apply_parameters() {
    // Text typed without raising an event is picked up here. The base's step comes last so that it
    // follows the model's own apply.
    read_controls();
    model_.apply();
    dg_panel_handler::apply_parameters();
}

bool tq_paramh_3d::validate() {
    read_controls();
    const std::vector<const char*> failed = model_.validate();
    // One message box per failed check, shown in turn; the entries are accepted only when the list
    // is empty.
    for (const char* key : failed) kel_wxwin_message_box(kel_wx_catalogue_text(key), "Message", wxOK | wxCENTRE, panel);
    return failed.empty();
}

// ---- events

void tq_paramh_3d::entry_changed(kel_color_palette* palette, std::uint16_t index) {
    if (palette != strip) return;
    // The fill is freed when this method returns, so the model's strip must not keep the pointer.
    // strip_changed is not set, as the control already shows the edit.
    kel_owned<kel_gfill> fill = palette->get_fill(index);
    model_.strip.set_fill(fill.get(), index);
}

void tq_paramh_3d::on_control(std::int32_t id) {
    if (id == tq3d_label_font_button) {
        choose_label_font();
        return;
    }
    // Must come before the switch: the model's methods then see the box just clicked, and
    // show_model below does not overwrite freshly typed text with older values.
    read_controls();
    tq_3d_panel_model& m = model_;
    switch (id) {
        case tq3d_auto_height:
            m.on_auto_height();
            break;
        case tq3d_auto_ray:
            m.on_auto_ray();
            break;
        case tq3d_has_label:
            m.on_has_label();
            break;
        case tq3d_label_auto_height:
            m.on_label_auto_height();
            break;
        case tq3d_auto_palette:
            m.on_auto_palette();
            break;
        case tq3d_ramps:
            if (ramps) m.on_palette_chosen(tq_palette_family::ramp, ramps->GetSelection());
            break;
        case tq3d_multicolours:
            if (multicolours) m.on_palette_chosen(tq_palette_family::multicolour, multicolours->GetSelection());
            break;
        case tq3d_has_shadow:
            m.on_shadow();
            break;
        case tq3d_label_transparent:
            m.on_label_transparent();
            break;
        case tq3d_show_caption:
            m.on_show_caption();
            break;
        case tq3d_prec_auto:
            m.on_prec_auto();
            break;
        case tq3d_col_nb:
            m.on_column_count(legend.col_nb ? legend.col_nb->GetValue() : 1);
            break;
        case tq3d_caption_auto_height:
            m.on_caption_auto_height();
            break;
        case tq3d_text_type:
            m.on_text_type();
            break;
        case tq3d_auto_strings:
            m.on_auto_strings();
            break;
        default:
            return;
    }
    // One change may affect several controls, so the whole model is shown; put and tick send no
    // events, so this does not start another round.
    show_model();
}

void tq_paramh_3d::choose_label_font() {
    read_controls();
    // Disables the other top-level windows until the end of this method. It is made before the
    // dialog, which would otherwise be disabled as well.
    wxWindowDisabler others(panel);
    auto* dialog = new kel_fontsel_dial(panel, wxID_ANY, kel_fontsel_flags{}, "uid_font_dial", wxDefaultPosition,
                                        wxSize(400, 300), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    kel_fontsel_panel* chooser = dialog->panel();
    if (model_.label_face) chooser->select_font(model_.label_face);
    // Closing with OK but without a face changes nothing, just like a cancel.
    if (dialog->ShowModal() == wxID_OK && chooser->current_face()) {
        model_.on_label_font_chosen(chooser->current_face());
        show_label_sample();
    }
    // wxWidgets removes dialogs through Destroy, not delete. It comes last because chooser belongs
    // to the dialog and is used until here.
    dialog->Destroy();
}
