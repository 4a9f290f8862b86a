/*
 * Builds the pages of the value labels' parameter panel and carries data between their controls
 * and the panel model. Loading goes from the working tree through the model to the controls;
 * applying goes back the same way, with the model writing the tree before the base handler takes
 * over. Events of five controls arrive at the window, which hands them to its handler; the handler
 * reads every control into the model, lets the model react and shows the result. The handler finds
 * its controls by window id once the pages exist, and the code tolerates a control that is null.
 */
#include "modules/labels/value/param_value.h"

#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "geometry/screen/message_box.h"
#include "geometry/screen/window_lookup.h"
#include "geometry/screen/wx_text.h"
#include "widgets/colour/color_select.h"
#include "widgets/fonts/font_chooser.h"

namespace {

// The column owns the row once it is added, so callers keep the pointer only to fill it.
wxBoxSizer* add_row(wxBoxSizer* column) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    column->Add(row, 0, wxEXPAND | wxTOP, 4);
    return row;
}

// The key becomes the label's text unchanged; unlike the page titles further down, it is not
// looked up in the catalogue here.
void add_label(wxWindow* page, wxBoxSizer* row, std::int32_t id, const char* key) {
    row->Add(new wxStaticText(page, id, key), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
}

wxTextCtrl* add_field(wxWindow* page, wxBoxSizer* row, std::int32_t id, int width) {
    auto* field = new wxTextCtrl(page, id, "", wxDefaultPosition, wxSize(width, -1));
    row->Add(field, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    return field;
}

// The place of a key in the list is the selection number the model stores, so reordering the keys
// of a call changes the meaning of the choice. One column stacks the buttons vertically.
wxRadioBox* make_radio(wxWindow* page, std::int32_t id, const char* title, std::initializer_list<const char*> keys,
                       int width = -1) {
    wxArrayString choices;
    for (const char* key : keys) choices.Add(key);
    return new wxRadioBox(page, id, title ? title : "", wxDefaultPosition, wxSize(width, -1), choices, 1,
                          wxRA_SPECIFY_COLS);
}

// Writes only a text that differs, which keeps the caret and selection of a field the user is
// working in. ChangeValue, unlike SetValue, sends no text event.
void put(wxTextCtrl* field, const std::string& text) {
    if (field && kel_utf8_of(field->GetValue()) != text) field->ChangeValue(wxString::FromUTF8(text));
}

// The fallback serves a missing control only: callers pass the model's present text, which then
// stays. A field that exists but is empty gives an empty string.
std::string text_of(const wxTextCtrl* field, const std::string& fallback) {
    return field ? kel_utf8_of(field->GetValue()) : fallback;
}

}  // namespace

// ==================================================================== pages

tqval_param_pan::tqval_param_pan(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                 long style)
    : tq_legend_page(parent, id, position, size, style) {
    // The order fixes the model's display number: 0 values, 1 names, 2 identifiers. Choosing the
    // second button thus makes apply write val_name true and the other two false.
    column_->Add(
        make_radio(this, tq_value_display, "uid_tqval_show", {"uid_tqval_data", "uid_tqval_name", "uid_tqval_id"}), 0,
        wxEXPAND | wxTOP, 4);
    column_->Fit(this);
}

tqval_text_pan::tqval_text_pan(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
    : tq_legend_page(parent, id, position, size, style) {
    wxBoxSizer* row = add_row(column_);
    add_label(this, row, tq_value_add_text_label, "uid_tqval_add_text_lab");
    row->AddStretchSpacer();
    add_field(this, row, tq_value_add_text, 150);
    row = add_row(column_);
    add_label(this, row, tq_value_text_pos_label, "uid_tqval_text_pos");
    row->AddStretchSpacer();
    // Button 0 puts the fixed text before the value and button 1 after it; the model stores
    // add_text_after as true for 1.
    row->Add(make_radio(this, tq_value_text_pos, nullptr, {"uid_tqval_before_val", "uid_tqval_after_val"}, 150), 0,
             wxALIGN_CENTER_VERTICAL);
    column_->Add(new wxCheckBox(this, tq_value_prec_auto, "uid_tqval_prec_auto"), 0, wxTOP, 6);
    row = add_row(column_);
    add_label(this, row, tq_value_prec_label, "uid_tqval_scale_precision_lab");
    add_field(this, row, tq_value_prec_before, 30);
    add_label(this, row, tq_value_prec_dot, ".");
    add_field(this, row, tq_value_prec_after, 30);
    row = add_row(column_);
    add_label(this, row, tq_value_delta_label, "uid_tqval_delta_lab");
    add_label(this, row, tq_value_x_label, "uid_tqval_x_lab");
    add_field(this, row, tq_value_delta_x, 50);
    add_label(this, row, tq_value_y_label, "uid_tqval_y_lab");
    add_field(this, row, tq_value_delta_y, 50);
    column_->Fit(this);
}

tqval_font_pan::tqval_font_pan(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
    : tq_legend_page(parent, id, position, size, style) {
    // The flags go into the chooser's constructor, so they have to be set before it is created.
    kel_fontsel_flags flags;
    flags.text_colour = true;
    flags.background = true;
    // The page owns the chooser as its child window; the member is a plain pointer from which the
    // handler takes the chooser, without a search by id.
    font = new kel_fontsel_panel(this, tq_value_font, flags);
    column_->Add(font, 1, wxEXPAND);
    column_->Fit(this);
}

tqval_size_pan::tqval_size_pan(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
    : tq_legend_page(parent, id, position, size, style) {
    column_->Add(new wxCheckBox(this, tq_value_auto_size, "uid_tqval_is_auto_size"), 0, wxTOP, 4);
    wxBoxSizer* row = add_row(column_);
    add_label(this, row, tq_value_size_label, "uid_tqval_size_lab");
    add_field(this, row, tq_value_size, 80);
    column_->Fit(this);
}

// ==================================================================== panel

// clang-format off
wxBEGIN_EVENT_TABLE(tq_param_value, tq_param_prj)
    EVT_CHECKBOX(tq_value_prec_auto, tq_param_value::on_prec_auto)
    EVT_RADIOBOX(tq_value_display, tq_param_value::on_display)
    EVT_CHECKBOX(tq_value_auto_size, tq_param_value::on_auto_size)
    EVT_CHECKBOX(tq_value_show_caption, tq_param_value::on_show_caption)
    EVT_CHECKBOX(tq_value_caption_auto_height, tq_param_value::on_caption_auto_height)
wxEND_EVENT_TABLE()
    // clang-format on

    tq_param_value::tq_param_value(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon)
    : tq_param_prj(frame, module, 0) {
    // Loading waits until the handler is fully constructed, because it writes to the controls that
    // the constructor looks up.
    handler.reset(kel_create<tq_paramh_value>(this, frame, module, icon));
    if (handler) handler->load_parameters();
}

// The handler is held as its base type. The cast gives null for a missing handler or one of
// another type, and the event is then dropped; the four methods below work the same way.
void tq_param_value::on_prec_auto(wxCommandEvent&) {
    if (auto* h = dynamic_cast<tq_paramh_value*>(handler.get())) h->on_prec_auto();
}
void tq_param_value::on_display(wxCommandEvent&) {
    if (auto* h = dynamic_cast<tq_paramh_value*>(handler.get())) h->on_display();
}
void tq_param_value::on_auto_size(wxCommandEvent&) {
    if (auto* h = dynamic_cast<tq_paramh_value*>(handler.get())) h->on_auto_size();
}
void tq_param_value::on_show_caption(wxCommandEvent&) {
    if (auto* h = dynamic_cast<tq_paramh_value*>(handler.get())) h->on_show_caption();
}
void tq_param_value::on_caption_auto_height(wxCommandEvent&) {
    if (auto* h = dynamic_cast<tq_paramh_value*>(handler.get())) h->on_caption_auto_height();
}

// ==================================================================== handler

tq_paramh_value::tq_paramh_value(tq_param_value* owner, dg_param* frame, dg_mod_gen* edited, dg_diagicon* owner_icon)
    : tq_paramprj_handler(owner, frame, edited, owner_icon), legend(owner, tq_legend_member_value()) {
    // Without a page area there is nothing to build on: the handler is marked invalid and its
    // control pointers keep their null defaults.
    wxPanel* area = page_area();
    if (!area) {
        valid = false;
        return;
    }
    // The four legend pages take their ids and titles from this shared description, while the
    // module's own four pages use fixed ones.
    const tq_legend_member& m = tq_legend_member_value();
    add_page(kel_wx_catalogue_text("uid_tqval_param_pan"), new tqval_param_pan(area, tq_value_param_page), true);
    add_page(kel_wx_catalogue_text("uid_tqval_text_pan"), new tqval_text_pan(area, tq_value_text_page), true);
    auto* font_page = new tqval_font_pan(area, tq_value_font_page);
    add_page(kel_wx_catalogue_text("uid_tqval_font_pan"), font_page, true);
    add_page(kel_wx_catalogue_text("uid_tqval_size_pan"), new tqval_size_pan(area, tq_value_size_page), true);
    add_page(kel_wx_catalogue_text(m.caption_title), new tqval_caption_pan(area, m.caption_page), true);
    add_page(kel_wx_catalogue_text(m.texts_title), new tqval_captext_pan(area, m.texts_page), true);
    add_page(kel_wx_catalogue_text(m.font_title), new tqval_capfont_pan(area, m.font_page), true);
    add_page(kel_wx_catalogue_text(m.sizes_title), new tqval_capsize_pan(area, m.sizes_page), true);
    // The lookups have to follow the add_page calls, since the controls are created by the page
    // constructors.
    display = kel_find_window<wxRadioBox>(panel, tq_value_display);
    add_text = kel_find_window<wxTextCtrl>(panel, tq_value_add_text);
    text_position = kel_find_window<wxRadioBox>(panel, tq_value_text_pos);
    prec_auto = kel_find_window<wxCheckBox>(panel, tq_value_prec_auto);
    prec_before = kel_find_window<wxTextCtrl>(panel, tq_value_prec_before);
    prec_after = kel_find_window<wxTextCtrl>(panel, tq_value_prec_after);
    delta_x = kel_find_window<wxTextCtrl>(panel, tq_value_delta_x);
    delta_y = kel_find_window<wxTextCtrl>(panel, tq_value_delta_y);
    font = font_page->font;
    auto_size = kel_find_window<wxCheckBox>(panel, tq_value_auto_size);
    size = kel_find_window<wxTextCtrl>(panel, tq_value_size);
    // Made a second time, now that the legend pages exist; the view from the initializer list
    // dates from before they were added.
    legend = tq_legend_view(panel, m);
    // Holds only until show_model sets the box from the model, which load_parameters skips when
    // there is no working tree.
    if (prec_auto) prec_auto->SetValue(true);
    register_rules(model_.rules);
}

// Copies the controls over the model; a missing control leaves its field as it was. Numbers are
// taken over as raw text, so half typed entries survive until validate or apply parses them.
void tq_paramh_value::read_controls() {
    tq_value_panel_model& m = model_;
    if (display) m.display = display->GetSelection();
    m.add_text = text_of(add_text, m.add_text);
    if (text_position) m.text_position = text_position->GetSelection();
    if (prec_auto) m.prec_auto = prec_auto->GetValue();
    m.prec_before = text_of(prec_before, m.prec_before);
    m.prec_after = text_of(prec_after, m.prec_after);
    m.delta_x = text_of(delta_x, m.delta_x);
    m.delta_y = text_of(delta_y, m.delta_y);
    if (font) {
        // Comes before the chooser is read, so that entries still pending in its fields count in
        // this pass.
        font->commit_fields();
        // Without a current face the model keeps the one it had.
        if (kel_font_info* face = font->current_face()) m.font.face = face;
        // Colour and defined flag travel separately: the model writes a stroke only when the flag
        // is set and the colour is not null.
        if (kel_color_select* chooser = font->text_colour_chooser()) {
            m.text_colour = chooser->colour();
            m.text_colour_defined = chooser->is_defined();
        }
        if (wxCheckBox* box = font->background_box()) m.with_background = box->GetValue();
        if (kel_color_select* chooser = font->background_chooser()) {
            m.back_colour = chooser->colour();
            m.back_colour_defined = chooser->is_defined();
        }
    }
    if (auto_size) m.auto_size = auto_size->GetValue();
    m.size = text_of(size, m.size);
    legend.read(m.legend);
}

// The reverse of read_controls. Most values are compared first and written only when they differ,
// because this runs after every event and should not disturb controls that are already right.
void tq_paramh_value::show_model() {
    tq_value_panel_model& m = model_;
    if (display) {
        display->SetSelection(m.display);
        // Button 0 stands for the values, which a map parent does not have. Only that button is
        // greyed; names and identifiers stay open.
        display->Enable(0, m.values_choosable);
    }
    put(add_text, m.add_text);
    if (text_position) text_position->SetSelection(m.text_position);
    if (prec_auto) prec_auto->SetValue(m.prec_auto);
    put(prec_before, m.prec_before);
    put(prec_after, m.prec_after);
    put(delta_x, m.delta_x);
    put(delta_y, m.delta_y);
    if (font) {
        if (m.font.face && font->current_face() != m.font.face) font->select_font(m.font.face);
        if (kel_color_select* chooser = font->text_colour_chooser()) {
            if (m.text_colour && chooser->colour() != m.text_colour) font->set_text_colour(m.text_colour);
            if (chooser->is_defined() != m.text_colour_defined) chooser->set_defined(m.text_colour_defined);
        }
        // Three cases: a wanted background with a colour is set unless the chooser already shows
        // it; an unwanted one is cleared; a wanted one without a colour leaves the chooser alone.
        if (m.with_background && m.back_colour_defined && m.back_colour) {
            if (!font->background_chooser() || font->background_chooser()->colour() != m.back_colour ||
                !font->background_chooser()->is_defined())
                font->set_background_colour(m.back_colour);
        } else if (!m.with_background && font->background_chooser() && font->background_chooser()->is_defined()) {
            font->set_background_colour(nullptr);
        }
        // Follows the colour calls, so the box ends in the model's state whatever those calls did
        // to it.
        if (wxCheckBox* box = font->background_box()) box->SetValue(m.with_background);
    }
    if (auto_size) auto_size->SetValue(m.auto_size);
    put(size, m.size);
    legend.show(m.legend);
    // Carries the control states chosen by the model's rules over to the windows, after the values
    // are in place.
    apply_rules(m.controls);
    if (panel) panel->Refresh();
}

// The base runs first and the working tree is tested only afterwards. The model keeps the bare
// pointer and apply writes through it, so a replaced working tree needs a new load before the next
// apply.
void tq_paramh_value::load_parameters() {
    dg_panel_handler::load_parameters();
    if (!working_tree) return;
    model_.load(working_tree.get());
    show_model();
}

// The order matters: the controls go into the model and the model into the tree before the base
// handler applies, which would otherwise work with the old values.
void tq_paramh_value::apply_parameters() {
    read_controls();
    model_.apply();
    dg_panel_handler::apply_parameters();
}

// Gives one message box per failed check and is true only when there was none. The checks look at
// the texts, not at whether a field is enabled: a size that is no number fails even with automatic
// size on.
bool tq_paramh_value::validate() {
    read_controls();
    const std::vector<const char*> failed = model_.validate();
    for (const char* key : failed) kel_wxwin_message_box(kel_wx_catalogue_text(key), "Message", wxOK | wxCENTRE, panel);
    return failed.empty();
}

// The controls are read first, so the model sees the box in its new state, and edits in other
// fields are in the model before show_model writes the fields again.
void tq_paramh_value::on_prec_auto() {
    run([this] { model_.on_prec_auto(); });
}
void tq_paramh_value::on_display() {
    run([this] { model_.on_display(); });
}
void tq_paramh_value::on_auto_size() {
    run([this] { model_.on_auto_size(); });
}
void tq_paramh_value::on_show_caption() {
    run([this] { model_.on_show_caption(); });
}
void tq_paramh_value::on_caption_auto_height() {
    run([this] { model_.on_caption_auto_height(); });
}
