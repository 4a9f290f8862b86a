/*
 * Builds the colour page of the outline parameters and the handler that moves values between the
 * panel's windows and a panel model. The handler creates its pages first and looks the controls up
 * by id afterwards, so the lookups depend on that order. Loading fills the model from the working
 * tree and shows it. A check box or swatch event reads the controls, changes the model and shows
 * it again; validating and applying also read the controls first.
 */
#include "modules/area/dress/param_dress.h"

#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "base/graphics/graphic_attributes.h"
#include "geometry/screen/message_box.h"
#include "geometry/screen/window_lookup.h"
#include "geometry/screen/wx_text.h"
#include "widgets/colour/color_select.h"

// ==================================================================== page

tqdrs_color_pan::tqdrs_color_pan(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                 long style)
    : tq_legend_page(parent, id, position, size, style) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxCheckBox(this, tq_dress_has_fill, "uid_tqdrs_has_fill"), 0, wxALIGN_CENTER_VERTICAL);
    row->AddStretchSpacer(1);
    row->Add(new kel_color_palette(this, tq_dress_fill, 20, 20), 0, wxALIGN_CENTER_VERTICAL);
    column_->Add(row, 0, wxEXPAND | wxTOP, 4);
    column_->Add(new wxStaticLine(this, tq_dress_separator), 0, wxEXPAND | wxTOP | wxBOTTOM, 10);
    row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxCheckBox(this, tq_dress_has_stroke, "uid_tqdrs_has_stroke"), 0, wxALIGN_CENTER_VERTICAL);
    row->AddStretchSpacer(1);
    row->Add(new kel_color_select(this, tq_dress_stroke_colour, false, true), 0, wxALIGN_CENTER_VERTICAL);
    column_->Add(row, 0, wxEXPAND);
    row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, tq_dress_thickness_label, "uid_tqdrs_stroke_thickness_lab"), 0,
             wxALIGN_CENTER_VERTICAL);
    // The spacer has proportion 1 and a minimum of 5 pixels, so it takes the spare width and
    // pushes the thickness field to the right.
    row->Add(5, 5, 1);
    row->Add(new wxTextCtrl(this, tq_dress_thickness, ""), 0, wxALIGN_CENTER_VERTICAL);
    column_->Add(row, 0, wxEXPAND | wxTOP, 4);
    column_->Fit(this);
}

// ==================================================================== panel

wxBEGIN_EVENT_TABLE(tq_param_dress, tq_param_prj) EVT_CHECKBOX(tq_dress_has_fill, tq_param_dress::on_check_box)
    EVT_CHECKBOX(tq_dress_has_stroke, tq_param_dress::on_check_box) EVT_CHECKBOX(10120, tq_param_dress::on_check_box)
        EVT_CHECKBOX(10129, tq_param_dress::on_check_box) wxEND_EVENT_TABLE()

            tq_param_dress::tq_param_dress(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon)
    : tq_param_prj(frame, module, 0) {
    handler.reset(kel_create<tq_paramh_dress>(this, frame, module, icon));
    if (handler) handler->load_parameters();
}

// The event table binds the legend's two boxes by the literal ids 10120 and 10129, while the tests
// below compare with ids taken from the legend member. The two must agree: an event whose id
// matches none of the tests is dropped here.
void tq_param_dress::on_check_box(wxCommandEvent& event) {
    auto* h = dynamic_cast<tq_paramh_dress*>(handler.get());
    if (!h) return;
    const tq_legend_member& m = tq_legend_member_dress();
    if (event.GetId() == tq_dress_has_fill)
        h->on_fill_toggled();
    else if (event.GetId() == tq_dress_has_stroke)
        h->on_stroke_toggled();
    else if (event.GetId() == m.show_caption)
        h->on_caption_toggled();
    else if (event.GetId() == m.auto_height)
        h->on_auto_size_toggled();
}

// ==================================================================== handler

namespace {}  // namespace

tq_paramh_dress::tq_paramh_dress(tq_param_dress* owner, dg_param* frame, dg_mod_gen* edited, dg_diagicon* owner_icon)
    : tq_paramprj_handler(owner, frame, edited, owner_icon), legend(owner, tq_legend_member_dress()) {
    wxPanel* area = page_area();
    if (!area) {
        valid = false;
        return;
    }
    const tq_legend_member& m = tq_legend_member_dress();
    add_page(kel_wx_catalogue_text("uid_tqdrs_titlecolor"), new tqdrs_color_pan(area, tq_dress_colour_page), true);
    add_page(kel_wx_catalogue_text(m.caption_title), new tqdrs_caption_pan(area, m.caption_page), true);
    add_page(kel_wx_catalogue_text(m.texts_title), new tqdrs_captext_pan(area, m.texts_page), true);
    add_page(kel_wx_catalogue_text(m.font_title), new tqdrs_capfont_pan(area, m.font_page), true);
    add_page(kel_wx_catalogue_text(m.sizes_title), new tqdrs_capsymb_pan(area, m.sizes_page), true);
    // Reading and showing skip a null check box, colour control or thickness field, so only the
    // swatch is required for the handler to be valid.
    has_fill = kel_find_window<wxCheckBox>(panel, tq_dress_has_fill);
    swatch = kel_find_window<kel_color_palette>(panel, tq_dress_fill);
    has_stroke = kel_find_window<wxCheckBox>(panel, tq_dress_has_stroke);
    stroke_colour = kel_find_window<kel_color_select>(panel, tq_dress_stroke_colour);
    thickness = kel_find_window<wxTextCtrl>(panel, tq_dress_thickness);
    // The view made in the initialiser list predates the pages, so it is made again now that the
    // legend controls exist.
    legend = tq_legend_view(panel, m);
    if (!swatch) {
        valid = false;
        return;
    }
    swatch->observer = this;
    swatch->set_vertical(true);
    swatch->set_first_on_top(true);
    swatch->set_automatic(false);
    // One entry, numbered from 1, which is the only index entry_changed accepts.
    swatch->set_count(1);
    register_rules(model_.rules);
}

// The palette is a window and can still exist when the handler goes, so its pointer back is
// cleared to keep a later edit from reaching a destroyed object.
tq_paramh_dress::~tq_paramh_dress() {
    if (swatch) swatch->observer = nullptr;
}

void tq_paramh_dress::read_controls() {
    tq_dress_panel_model& m = model_;
    if (has_fill) m.has_fill = has_fill->GetValue();
    if (has_stroke) m.has_stroke = has_stroke->GetValue();
    if (stroke_colour) {
        m.stroke_colour = stroke_colour->colour();
        m.stroke_defined = stroke_colour->is_defined();
    }
    if (thickness) m.thickness = thickness->GetValue().utf8_string();
    legend.read(m.legend);
}

// Runs inside check box events without starting another one, because SetValue on a wxCheckBox
// sends no event.
void tq_paramh_dress::show_model() {
    tq_dress_panel_model& m = model_;
    if (has_fill) has_fill->SetValue(m.has_fill);
    if (has_stroke) has_stroke->SetValue(m.has_stroke);
    if (stroke_colour) {
        if (m.stroke_colour && stroke_colour->colour() != m.stroke_colour) stroke_colour->set_colour(m.stroke_colour);
        if (stroke_colour->is_defined() != m.stroke_defined) stroke_colour->set_defined(m.stroke_defined);
    }
    // ChangeValue sends no text event, and skipping equal text leaves the caret where the user put
    // it.
    if (thickness && thickness->GetValue().utf8_string() != m.thickness)
        thickness->ChangeValue(wxString::FromUTF8(m.thickness.c_str()));
    if (m.swatch_changed) {
        tq_show_strip(m.swatch, *swatch);
        m.swatch_changed = false;
    }
    legend.show(m.legend);
    apply_rules(m.controls);
    if (panel) panel->Refresh();
}

void tq_paramh_dress::load_parameters() {
    dg_panel_handler::load_parameters();
    if (!working_tree) return;
    model_.load(working_tree.get());
    show_model();
}

// The base class does its part last, after the model has taken the controls and been applied.
void tq_paramh_dress::apply_parameters() {
    read_controls();
    model_.apply();
    dg_panel_handler::apply_parameters();
}

// Checks what the controls show now. Each failed key gets its own message box, so two failures
// give two boxes and then false.
bool tq_paramh_dress::validate() {
    read_controls();
    const std::vector<const char*> failed = model_.validate();
    for (const char* key : failed) kel_wxwin_message_box(kel_wx_catalogue_text(key), "Message", wxOK | wxCENTRE, panel);
    return failed.empty();
}

// The other controls are read before the fill is stored, because show_model writes the whole model
// back and would otherwise replace a thickness typed but not yet read.
void tq_paramh_dress::entry_changed(kel_color_palette* palette, std::uint16_t index) {
    if (palette != swatch || index != 1) return;
    kel_owned<kel_gfill> fill = palette->get_fill(1);
    read_controls();
    model_.swatch.set_fill(fill.get(), 1);
    show_model();
}

void tq_paramh_dress::on_fill_toggled() {
    run([this] { model_.on_fill_toggled(); });
}
void tq_paramh_dress::on_stroke_toggled() {
    run([this] { model_.on_stroke_toggled(); });
}
void tq_paramh_dress::on_caption_toggled() {
    run([this] { model_.on_caption_toggled(); });
}
void tq_paramh_dress::on_auto_size_toggled() {
    run([this] { model_.on_auto_size_toggled(); });
}
