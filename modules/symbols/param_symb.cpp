/*
 * Builds the pages of a symbol settings panel and keeps their controls in step with a
 * tq_symb_panel_model. The panel window only forwards control events to its handler. For most
 * events the handler copies the controls into the model, calls one model operation and shows the
 * model again, so edits typed but not yet handled survive the redisplay. Loading fills the model
 * from the working tree before showing it; applying reads the controls first and lets the model
 * write before the base handler finishes. The chosen library picture is the exception: its path
 * stays in the handler and reaches the model only on apply.
 */
#include "modules/symbols/param_symb.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>

#include "base/graphics/font_catalogue.h"
#include "base/graphics/graphic_attributes.h"
#include "base/io/path.h"
#include "geometry/screen/file_tool.h"
#include "geometry/screen/message_box.h"
#include "geometry/screen/window_lookup.h"
#include "geometry/screen/wx_text.h"
#include "modules/symbols/mod_symb.h"
#include "widgets/colour/color_select.h"
#include "widgets/colour/palette_grid.h"
#include "widgets/fonts/font_chooser.h"
#include "widgets/symbols/symbol_chooser.h"

namespace {

// FromUTF8 gives an empty wxString when the bytes are not valid UTF-8, and c_str() ends the text
// at the first zero byte.
wxString symb_text_of(const std::string& utf8) { return wxString::FromUTF8(utf8.c_str()); }

// wxCB_READONLY limits the user to the listed entries, so the handler can work with selection
// positions and never has to parse typed text.
wxComboBox* symb_combo(wxWindow* page, std::int32_t id) {
    return new wxComboBox(page, id, "", wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_READONLY);
}

// The key itself becomes the label here; no catalogue lookup takes place in this helper, unlike
// the page titles, which go through kel_wx_catalogue_text.
wxStaticText* symb_label(wxWindow* page, std::int32_t id, const char* key) { return new wxStaticText(page, id, key); }

// A width of -1 leaves the width to the toolkit, as the height always is. The field starts empty
// and gets its content from show_model.
wxTextCtrl* symb_field(wxWindow* page, std::int32_t id, int width = -1, long style = 0) {
    return new wxTextCtrl(page, id, "", wxDefaultPosition, wxSize(width, -1), style);
}

// A label, a stretch and a field: one row.
void symb_field_row(wxWindow* page, wxBoxSizer* column, std::int32_t label, const char* key, std::int32_t field) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(symb_label(page, label, key), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    row->AddStretchSpacer(1);
    row->Add(symb_field(page, field, 80), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    // wxEXPAND gives the row the whole width of the column. Without it the stretch spacer would
    // have no room to take up and the field would sit right beside its label.
    column->Add(row, 0, wxEXPAND);
}

// Judges by the name's ending alone and never opens the file. A null path counts as not JPEG, so
// callers that need a real path test for null themselves.
bool symb_is_jpeg(const kel_path* path) {
    return path && (path->name_ends_with_text(".jpg", 1) || path->name_ends_with_text(".jpeg", 1));
}

}  // namespace

// ==================================================================== pages

tqsymb_param_pan::tqsymb_param_pan(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                   long style)
    : tq_legend_page(parent, id, position, size, style) {
    // Each row sizer belongs to column_ once added, so the same pointer can be reused for the next
    // row. Nothing here is deleted by hand: the windows belong to the page and the nested sizers
    // to their parent sizer.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* picture = new wxBoxSizer(wxVERTICAL);
    picture->Add(symb_label(this, tq_symb_picture_label, "uid_tqsymb_sym_choice_lab"), 0, wxALL, 2);
    picture->Add(new wxBitmapButton(this, tq_symb_library_button, wxBitmap(20, 20), wxDefaultPosition, wxSize(25, 25)),
                 0, wxALL, 2);
    row->Add(picture, 0, wxALIGN_CENTER_VERTICAL);
    row->Add(5, 5);
    auto* text = new wxBoxSizer(wxVERTICAL);
    text->Add(symb_label(this, tq_symb_text_label, "uid_tqsymb_text_lab"), 0, wxALL, 2);
    auto* text_row = new wxBoxSizer(wxHORIZONTAL);
    text_row->Add(new wxButton(this, tq_symb_font_button, "A", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT), 0,
                  wxALIGN_CENTER_VERTICAL | wxALL, 2);
    text_row->Add(symb_field(this, tq_symb_text), 1, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    text->Add(text_row, 0, wxEXPAND);
    row->Add(text, 1, wxEXPAND);
    row->Add(5, 5);
    auto* kind = new wxBoxSizer(wxVERTICAL);
    kind->Add(symb_label(this, tq_symb_kind_label, "uid_tqsymb_symb_lab"), 0, wxALL, 2);
    kind->Add(symb_combo(this, tq_symb_kinds), 0, wxALL, 2);
    row->Add(kind, 0);
    column_->Add(row, 0, wxEXPAND | wxTOP, 4);

    row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxButton(this, tq_symb_choose_path, "uid_tqsymb_choose_path"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    // Read-only for the user: the path changes through choose_image_file and the model. That is
    // why read_controls does not read this field back while show_model writes it.
    row->Add(symb_field(this, tq_symb_path, -1, wxTE_READONLY), 1, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    column_->Add(row, 0, wxEXPAND);

    row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(symb_label(this, tq_symb_offset_label, "uid_tqsymb_symb_offset_lab"), 0, wxALIGN_CENTER_VERTICAL | wxALL,
             2);
    row->AddStretchSpacer(1);
    // The x and y captions take the shared wxID_STATIC because no code looks them up; controls the
    // handler needs must carry an id of their own.
    row->Add(new wxStaticText(this, wxID_STATIC, "x"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    row->Add(symb_field(this, tq_symb_x_offset, 50), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    row->Add(new wxStaticText(this, wxID_STATIC, "y"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    row->Add(symb_field(this, tq_symb_y_offset, 50), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    column_->Add(row, 0, wxEXPAND);
    // Fit comes last because it sizes the page from the items already in the column; rows added
    // later would not be counted.
    column_->Fit(this);
}

tqsymb_paramsize_pan::tqsymb_paramsize_pan(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                           long style)
    : tq_legend_page(parent, id, position, size, style) {
    column_->Add(new wxCheckBox(this, tq_symb_auto_size, "uid_tqsymb_is_auto_size"), 0, wxALL, 2);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // The order of the two entries matters: read_controls takes selection 0 as max_size_mode and
    // show_model selects 0 or 1 from the same flag. Swapping the entries would swap the meaning of
    // the setting.
    wxArrayString modes;
    modes.Add("uid_tqsymb_max_size");
    modes.Add("uid_tqsymb_val_size");
    row->Add(new wxRadioBox(this, tq_symb_size_mode, "", wxDefaultPosition, wxDefaultSize, modes, 1), 0, wxALL, 2);
    auto* size_column = new wxBoxSizer(wxVERTICAL);
    size_column->Add(symb_label(this, tq_symb_size_label, "uid_tqsymb_size_lab"), 0, wxALL, 2);
    size_column->Add(symb_field(this, tq_symb_size, 80), 0, wxALL, 2);
    row->Add(size_column, 0, wxALIGN_CENTER_VERTICAL);
    auto* value_column = new wxBoxSizer(wxVERTICAL);
    value_column->Add(symb_label(this, tq_symb_value_label, "uid_tqsymb_value_lab"), 0, wxALL, 2);
    value_column->Add(symb_field(this, tq_symb_value, 80), 0, wxALL, 2);
    row->Add(value_column, 0, wxALIGN_CENTER_VERTICAL);
    column_->Add(row, 0, wxEXPAND);
    symb_field_row(this, column_, tq_symb_threshold_label, "uid_tqsymb_visibility_lab", tq_symb_threshold);
    symb_field_row(this, column_, tq_symb_thickness_label, "uid_tqsymb_stroke_thickness_lab", tq_symb_thickness);
    column_->Add(new wxCheckBox(this, tq_symb_sort, "uid_tqsymb_sort_objects"), 0, wxALL, 2);
    column_->Fit(this);
}

tqsymb_color_pan::tqsymb_color_pan(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                   long style)
    : tq_legend_page(parent, id, position, size, style) {
    // These two windows are created ahead of the check boxes, but their place on the page comes
    // from the sizer calls further down. Creation order only affects the default tab order.
    auto* strip = new kel_color_palette(this, tq_symb_colour_strip, 400, 50);
    auto* stroke = new kel_color_select(this, tq_symb_stroke_colour, false, false);
    column_->Add(new wxCheckBox(this, tq_symb_has_fill, "uid_tqsymb_has_fill"), 0, wxALL, 2);
    column_->Add(5, 5);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxCheckBox(this, tq_symb_auto_palette, "uid_tqsymb_auto_palette"), 0, wxALIGN_CENTER_VERTICAL);
    row->AddStretchSpacer(1);
    row->Add(new wxButton(this, tq_symb_invert, "uid_tqsymb_invert_palette"), 0, wxALIGN_CENTER_VERTICAL);
    column_->Add(row, 0, wxEXPAND | wxALL, 2);
    column_->Add(strip, 0, wxEXPAND | wxALL, 2);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(symb_combo(this, tq_symb_ramps), 0, wxEXPAND | wxTOP, 4);
    left->Add(symb_label(this, tq_symb_hatch_line_label, "uid_tqsymb_pal_hatchline_lab"), 0, wxTOP, 4);
    left->Add(symb_combo(this, tq_symb_hatch_lines), 0, wxEXPAND | wxTOP, 2);
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(symb_combo(this, tq_symb_multicolours), 0, wxEXPAND | wxTOP, 4);
    right->Add(symb_label(this, tq_symb_hatch_point_label, "uid_tqsymb_pal_hatchpoint_lab"), 0, wxTOP, 4);
    right->Add(symb_combo(this, tq_symb_hatch_points), 0, wxEXPAND | wxTOP, 2);
    columns->Add(left, 1, wxRIGHT, 4);
    columns->Add(right, 1);
    column_->Add(columns, 0, wxEXPAND | wxALL, 2);
    column_->Add(5, 5);
    row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxCheckBox(this, tq_symb_has_stroke, "uid_tqsymb_has_stroke"), 0, wxALIGN_CENTER_VERTICAL);
    row->AddStretchSpacer(1);
    row->Add(stroke, 0, wxALIGN_CENTER_VERTICAL);
    column_->Add(row, 0, wxEXPAND | wxALL, 2);
    column_->Fit(this);
}

tqsymb_qualities_pan::tqsymb_qualities_pan(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                           long style)
    : tq_legend_page(parent, id, position, size, style) {
    auto* strip = new kel_color_palette(this, tq_symb_quality_strip, 20, 200);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(symb_label(this, tq_symb_count_label, "uid_tqsymb_qualcount_lab"), 0, wxALIGN_CENTER_VERTICAL);
    row->AddStretchSpacer(1);
    // The range 0 to 512 holds only until the handler's constructor sets the upper end to
    // tq_symb_panel_model::max_count.
    row->Add(new wxSpinCtrl(this, tq_symb_count, "0", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0, 512, 0), 0,
             wxALIGN_CENTER_VERTICAL);
    row->Add(new wxButton(this, tq_symb_import, "uid_tqsymb_qualimport"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
    column_->Add(row, 0, wxEXPAND | wxALL, 2);
    row = new wxBoxSizer(wxHORIZONTAL);
    auto* strip_column = new wxBoxSizer(wxVERTICAL);
    strip_column->Add(5, 20);
    strip_column->Add(strip, 0);
    row->Add(strip_column, 0, wxALIGN_BOTTOM);
    auto* grid = new kel_grid(this, tq_symb_quality_grid, wxDefaultPosition, wxSize(200, 150));
    // One row and one column are just a starting state. show_quality_grid rebuilds the grid with
    // two columns, and read_controls ignores its cells as long as there is only one column.
    grid->CreateGrid(1, 1);
    grid->SetDefaultColSize(50);
    grid->SetDefaultRowSize(25);
    grid->SetColLabelSize(25);
    grid->SetRowLabelSize(50);
    row->Add(grid, 1, wxEXPAND);
    column_->Add(row, 1, wxEXPAND | wxALL, 2);
    column_->Fit(this);
}

// ==================================================================== panel

wxBEGIN_EVENT_TABLE(tq_param_symb, tq_param_prj)
    EVT_COMMAND_RANGE(12001, 12299, wxEVT_CHECKBOX, tq_param_symb::on_control)
        EVT_COMMAND_RANGE(12001, 12299, wxEVT_RADIOBOX, tq_param_symb::on_control)
            EVT_COMMAND_RANGE(12001, 12299, wxEVT_BUTTON, tq_param_symb::on_control)
                EVT_COMMAND_RANGE(12001, 12299, wxEVT_COMBOBOX, tq_param_symb::on_control)
                    EVT_COMMAND_RANGE(12001, 12299, wxEVT_TEXT, tq_param_symb::on_control)
                        EVT_COMMAND_RANGE(12001, 12299, wxEVT_SPINCTRL, tq_param_symb::on_control) wxEND_EVENT_TABLE()

                            tq_param_symb::tq_param_symb(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon)
    : tq_param_prj(frame, module, 0) {
    // The handler pointer is set only after the handler's constructor has returned, so a control
    // event raised while the pages are being built finds no symbol handler and is dropped. Loading
    // therefore starts here, once events can be answered.
    handler.reset(kel_create<tq_paramh_symb>(this, frame, module, icon));
    if (handler) handler->load_parameters();
}

// The cast gives null both for an empty pointer and for a handler of another type; on_control then
// does nothing.
tq_paramh_symb* tq_param_symb::symb_handler() const { return dynamic_cast<tq_paramh_symb*>(handler.get()); }

// Receives the six event kinds of the table for ids 12001 to 12299; a control with an id outside
// that range would never reach the handler. Skip is not called, so the event goes no further up
// the window chain.
void tq_param_symb::on_control(wxCommandEvent& event) {
    if (auto* h = symb_handler()) h->on_control(event.GetId(), event.GetEventType());
}

// ==================================================================== handler

tq_paramh_symb::tq_paramh_symb(tq_param_symb* owner, dg_param* frame, dg_mod_gen* edited, dg_diagicon* owner_icon,
                               std::uint32_t seed)
    : tq_paramprj_handler(owner, frame, edited, owner_icon), legend(owner, tq_legend_member_symb()), model_(seed) {
    // Without a page area there is nowhere to put the pages. The handler marks itself invalid and
    // leaves the control pointers null, which the destructor allows for.
    wxPanel* area = page_area();
    if (!area) {
        valid = false;
        return;
    }
    const tq_legend_member& m = tq_legend_member_symb();
    // The pages are added before any control is looked up, since the searches below go by id
    // through windows that must already exist.
    add_page(kel_wx_catalogue_text("uid_tqsymb_param_pan"), new tqsymb_param_pan(area, tq_symb_symbol_page), true);
    add_page(kel_wx_catalogue_text("uid_tqsymb_paramsize_pan"), new tqsymb_paramsize_pan(area, tq_symb_sizes_page),
             true);
    add_page(kel_wx_catalogue_text("uid_tqsymb_color_pan"), new tqsymb_color_pan(area, tq_symb_colour_page), true);
    add_page(kel_wx_catalogue_text("uid_tqsymb_qualities_pan"), new tqsymb_qualities_pan(area, tq_symb_qualities_page),
             true);
    add_page(kel_wx_catalogue_text(m.caption_title), new tqsymb_caption_pan(area, m.caption_page), true);
    add_page(kel_wx_catalogue_text(m.texts_title), new tqsymb_captext_pan(area, m.texts_page), true);
    add_page(kel_wx_catalogue_text(m.font_title), new tqsymb_capfont_pan(area, m.font_page), true);
    add_page(kel_wx_catalogue_text(m.sizes_title), new tqsymb_capsize_pan(area, m.sizes_page), true);
    add_page(kel_wx_catalogue_text(m.prop_page_title), new tqsymb_capprop_pan(area, m.prop_page), true);
    add_page(kel_wx_catalogue_text(m.prop_values_page_title), new tqsymb_capprop_elem_pan(area, m.prop_values_page),
             true);
    add_page(kel_wx_catalogue_text(m.classes_title), new tqsymb_capclass_text_pan(area, m.classes_page), true);
    add_page(kel_wx_catalogue_text(m.presentation_title), new tqsymb_cap_symbol_pan(area, m.presentation_page), true);

    library_button = kel_find_window<wxBitmapButton>(panel, tq_symb_library_button);
    font_button = kel_find_window<wxButton>(panel, tq_symb_font_button);
    symbol_text = kel_find_window<wxTextCtrl>(panel, tq_symb_text);
    kinds = kel_find_window<wxComboBox>(panel, tq_symb_kinds);
    image_path = kel_find_window<wxTextCtrl>(panel, tq_symb_path);
    x_offset = kel_find_window<wxTextCtrl>(panel, tq_symb_x_offset);
    y_offset = kel_find_window<wxTextCtrl>(panel, tq_symb_y_offset);
    auto_size = kel_find_window<wxCheckBox>(panel, tq_symb_auto_size);
    size_mode = kel_find_window<wxRadioBox>(panel, tq_symb_size_mode);
    size = kel_find_window<wxTextCtrl>(panel, tq_symb_size);
    value = kel_find_window<wxTextCtrl>(panel, tq_symb_value);
    threshold = kel_find_window<wxTextCtrl>(panel, tq_symb_threshold);
    thickness = kel_find_window<wxTextCtrl>(panel, tq_symb_thickness);
    sort = kel_find_window<wxCheckBox>(panel, tq_symb_sort);
    has_fill = kel_find_window<wxCheckBox>(panel, tq_symb_has_fill);
    auto_palette = kel_find_window<wxCheckBox>(panel, tq_symb_auto_palette);
    colour_strip = kel_find_window<kel_color_palette>(panel, tq_symb_colour_strip);
    ramps = kel_find_window<wxComboBox>(panel, tq_symb_ramps);
    hatch_lines = kel_find_window<wxComboBox>(panel, tq_symb_hatch_lines);
    multicolours = kel_find_window<wxComboBox>(panel, tq_symb_multicolours);
    hatch_points = kel_find_window<wxComboBox>(panel, tq_symb_hatch_points);
    has_stroke = kel_find_window<wxCheckBox>(panel, tq_symb_has_stroke);
    stroke_colour = kel_find_window<kel_color_select>(panel, tq_symb_stroke_colour);
    count = kel_find_window<wxSpinCtrl>(panel, tq_symb_count);
    quality_strip = kel_find_window<kel_color_palette>(panel, tq_symb_quality_strip);
    quality_grid = kel_find_window<kel_grid>(panel, tq_symb_quality_grid);
    // The view made in the initialiser list predates the legend pages, so it is built again now
    // that their controls can be found.
    legend = tq_legend_view(panel, m);
    // These six controls are used later without a null test, for example kinds and quality_grid in
    // read_controls or count in show_model, so setup stops if one is missing. Most of the others
    // are tested where they are used.
    if (!colour_strip || !quality_strip || !quality_grid || !count || !kinds || !library_button) {
        valid = false;
        return;
    }
    // Ties the grid's scrolling to the strip beside it; show_quality_grid calls
    // sync_scroll_partner after each rebuild for the same reason.
    quality_grid->set_scroll_partner(quality_strip);
    // Entries go in following the order of symbols().names. read_controls and show_model translate
    // between list position and symbol code through symbols(), so sorting or filtering this list
    // alone would select the wrong symbol.
    for (const std::string& name : symbols().names) kinds->Append(symb_text_of(name));
    library_button->SetBitmap(wxBitmap(20, 20));
    library_path_ = kel_make<kel_path>();

    // From here on an edit in the strip calls entry_changed on this object; the destructor undoes
    // the link.
    colour_strip->observer = this;
    colour_strip->set_vertical(false);
    colour_strip->set_reference_bounds(nullptr);
    colour_strip->set_hatch_enabled(true);
    fill_colour_palette_names(ramps);
    fill_hatch_line_palette_names(hatch_lines);
    fill_hatch_point_palette_names(hatch_points);
    fill_multicolour_palette_names(multicolours);

    quality_strip->observer = this;
    quality_strip->set_vertical(true);
    quality_strip->set_first_on_top(true);
    // Unlike the colour strip, whose automatic mode is left as it is, this strip has automatic
    // mode switched off explicitly.
    quality_strip->set_automatic(false);
    quality_strip->set_reference_bounds(nullptr);
    quality_strip->set_hatch_enabled(true);

    quality_grid->EnableGridLines(false);
    quality_grid->DisableDragRowSize();
    quality_grid->DisableDragColSize();
    // The label row and the grid rows take the strip's width as their height, so one measure
    // drives both windows. Passing true also resizes the rows that already exist, and the row
    // label size of 0 removes the 50-pixel labels set by the page.
    quality_grid->SetColLabelSize(quality_strip->strip_width());
    quality_grid->SetDefaultRowSize(quality_strip->strip_width(), true);
    quality_grid->SetRowLabelSize(0);

    count->SetRange(0, tq_symb_panel_model::max_count);
    if (legend.col_nb) legend.col_nb->SetRange(1, 12);
    if (legend.prec_auto) legend.prec_auto->SetValue(true);
    // Hands over the model's rule table once; show_model later passes the resulting control states
    // to apply_rules after each operation.
    register_rules(model_.rules);
}

tq_paramh_symb::~tq_paramh_symb() {
    // The strips hold a bare pointer to this object, so it is cleared to keep a later edit from
    // calling a destroyed handler. The strip windows must still exist at this point.
    if (colour_strip) colour_strip->observer = nullptr;
    if (quality_strip) quality_strip->observer = nullptr;
}

// ---- model and controls

void tq_paramh_symb::read_controls() {
    // Copies only what the user can type or tick. The image path, the quality count and the
    // palette choices are left out, because their own handlers pass them to the model. A missing
    // optional control leaves the model's value as it was.
    tq_symb_panel_model& m = model_;
    const auto text = [](const wxTextCtrl* field, std::string& out) {
        if (field) out = kel_utf8_of(field->GetValue());
    };
    const auto ticked = [](const wxCheckBox* box, bool& out) {
        if (box) out = box->GetValue();
    };
    m.symbol_code = symbols().code_at_selection(kinds->GetSelection());
    text(symbol_text, m.symbol_text);
    text(x_offset, m.x_offset);
    text(y_offset, m.y_offset);
    ticked(auto_size, m.auto_size);
    // Position 0 of the radio box is the maximum-size mode; position 1 clears the flag.
    if (size_mode) m.max_size_mode = size_mode->GetSelection() == 0;
    text(size, m.size);
    text(value, m.value);
    text(threshold, m.threshold);
    text(thickness, m.thickness);
    ticked(sort, m.sort);
    ticked(has_fill, m.has_fill);
    ticked(auto_palette, m.auto_palette);
    ticked(has_stroke, m.has_stroke);
    // An undefined colour is not copied, so the model keeps the last real stroke colour and can
    // show it again when the stroke is switched back on.
    if (stroke_colour && stroke_colour->is_defined()) m.stroke_colour = stroke_colour->colour();
    // Cells are read only when the grid has as many rows as the model has qualities. If the model
    // already holds 5 qualities and the grid still shows 3 rows, nothing is copied and the 5 stay
    // as they are. The column test skips the one-column starting grid, where column 1 does not
    // exist.
    const auto rows = static_cast<std::size_t>(quality_grid->GetNumberRows());
    if (rows == m.qualities.size() && quality_grid->GetNumberCols() > 1)
        for (std::size_t r = 0; r < rows; ++r)
            m.qualities[r] = kel_utf8_of(quality_grid->GetCellValue(static_cast<int>(r), 1));
    legend.read(m.legend);
}

// Rebuilds the grid from the model with class labels in column 0 and editable qualities in column
// 1. The loop indexes both lists with the same row number, so the model must hold at least as many
// qualities as class labels.
void tq_paramh_symb::show_quality_grid() {
    const tq_symb_panel_model& m = model_;
    kel_grid* g = quality_grid;
    // Batching holds back repainting until EndBatch, so the grid is not drawn once for every
    // changed cell.
    g->BeginBatch();
    if (g->GetNumberCols() != 2) {
        if (g->GetNumberCols() > 0) g->DeleteCols(0, g->GetNumberCols());
        g->AppendCols(2);
    }
    g->SetColLabelValue(0, kel_wx_catalogue_text("uid_tqfil_capclass_lab"));
    g->SetColLabelValue(1, kel_wx_catalogue_text("uid_tqfil_qualities_pan"));
    const int rows = static_cast<int>(m.class_labels.size());
    // Surplus rows go from the end and missing ones are appended, so existing rows keep their
    // place. With 5 rows and 3 labels, rows 3 and 4 are deleted; with 2 rows and 5 labels, had is
    // 2 and three rows are added.
    if (g->GetNumberRows() > rows) g->DeleteRows(rows, g->GetNumberRows() - rows);
    const int had = g->GetNumberRows();
    if (had < rows) g->AppendRows(rows - had);
    for (int r = 0; r < rows; ++r) {
        const wxString label = symb_text_of(m.class_labels[static_cast<std::size_t>(r)]);
        // Rows from had onwards are new and are written without a comparison; older rows are
        // written only when the text differs.
        if (r >= had || g->GetCellValue(r, 0) != label) g->SetCellValue(r, 0, label);
        // Labels come from the model and read_controls never reads column 0, so an edit there
        // would be lost; the cell is locked instead.
        g->SetReadOnly(r, 0);
        const wxString quality = symb_text_of(m.qualities[static_cast<std::size_t>(r)]);
        if (r >= had || g->GetCellValue(r, 1) != quality) g->SetCellValue(r, 1, quality);
    }
    g->AutoSizeColumns(false);
    // Must follow AutoSizeColumns, which settles the width of column 0 used here and would
    // otherwise overwrite this one. The helper gets the client width, the label column and the
    // scroll bar width to work out what is left for the qualities.
    g->SetColSize(1, tq_quality_column_width(g->GetClientSize().GetWidth(), g->GetColSize(0),
                                             wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, g)));
    g->EndBatch();
    g->sync_scroll_partner();
}

void tq_paramh_symb::show_palette_choices() {
    tq_show_palette_choices(model_.shown_palette, ramps, hatch_lines, hatch_points, multicolours);
}

void tq_paramh_symb::show_symbol_font() {
    // With no font name, or a name the catalogue does not find, the field keeps the face it
    // already has.
    if (!symbol_text || model_.symbol_font.empty()) return;
    if (kel_font_info* face = kel_font_find(model_.symbol_font.c_str()))
        kel_fontsel_apply_to_window(nullptr, nullptr, face, 12, false, symbol_text, kel_fontsel_target::text_field);
}

void tq_paramh_symb::show_model() {
    tq_symb_panel_model& m = model_;
    // ChangeValue, unlike SetValue, raises no text event, so showing the model does not start
    // another round through on_control. Skipping equal text also leaves the caret alone in the
    // field the user is working in.
    const auto put = [](wxTextCtrl* field, const std::string& text) {
        if (field && kel_utf8_of(field->GetValue()) != text) field->ChangeValue(symb_text_of(text));
    };
    const auto tick = [](wxCheckBox* box, bool on) {
        if (box && box->GetValue() != on) box->SetValue(on);
    };
    const int selection = symbols().selection_of(m.symbol_code);
    if (kinds->GetSelection() != selection) kinds->SetSelection(selection);
    put(symbol_text, m.symbol_text);
    put(image_path, m.image_path);
    put(x_offset, m.x_offset);
    put(y_offset, m.y_offset);
    tick(auto_size, m.auto_size);
    if (size_mode) size_mode->SetSelection(m.max_size_mode ? 0 : 1);
    put(size, m.size);
    put(value, m.value);
    put(threshold, m.threshold);
    put(thickness, m.thickness);
    tick(sort, m.sort);
    tick(has_fill, m.has_fill);
    tick(auto_palette, m.auto_palette);
    tick(has_stroke, m.has_stroke);
    if (stroke_colour) {
        // A colour that tests as false is not pushed to the control. The defined state is compared
        // after the colour is set, so it ends up matching stroke_active even if setting the colour
        // altered it.
        if (m.stroke_colour && stroke_colour->colour() != m.stroke_colour) stroke_colour->set_colour(m.stroke_colour);
        if (stroke_colour->is_defined() != m.stroke_active) stroke_colour->set_defined(m.stroke_active);
    }
    if (count->GetValue() != m.quality_count) count->SetValue(m.quality_count);
    // One flag covers both strips. It is cleared only after both have been shown, and other
    // refreshes leave the strips untouched.
    if (m.strips_changed) {
        tq_show_strip(m.colours, *colour_strip);
        tq_show_strip(m.quality_strip, *quality_strip);
        m.strips_changed = false;
    }
    if (m.grid_changed) {
        show_quality_grid();
        m.grid_changed = false;
    }
    show_palette_choices();
    legend.show(m.legend);
    // Rules run after all values are in place, so the windows end in the state the model decided
    // for those values.
    apply_rules(m.controls);
    if (panel) panel->Refresh();
}

// ---- the library picture

void tq_paramh_symb::set_library_path(const std::string& name) {
    // If the folder is missing or cannot be copied, the function returns without adding a name.
    kel_owned<kel_path> folder(tq_mod_symb::library_folder());
    if (!folder || !library_path_ || !library_path_->assign(folder.get())) return;
    // The file name alone: no folder of a document's name is followed.
    const std::string file =
        name.substr(name.find_last_of("/\\") == std::string::npos ? 0 : name.find_last_of("/\\") + 1);
    // An empty name, "." or ".." adds nothing and leaves the path at the folder itself, which
    // show_library_picture then turns down because it is not a file.
    if (!file.empty() && file != "." && file != "..") (void)library_path_->append_component_text(file.c_str(), 1);
}

bool tq_paramh_symb::show_library_picture(const kel_path* path) {
    // Works on a copy, so the caller's path is not touched. Each early return leaves the button's
    // current picture in place.
    kel_owned<kel_path> copy = kel_make<kel_path>();
    if (!copy || !path || !copy->assign(path) || !copy->is_file() || symb_is_jpeg(copy.get())) return false;
    // Silences wxWidgets' log messages while this object lives, so an unreadable picture gives a
    // false result and not an error window.
    wxLogNull quiet;
    wxImage picture;
    if (!picture.LoadFile(wxString::FromUTF8(copy->get_native_text()))) return false;
    const wxSize side = library_button->GetSize();
    // Leaves 5 pixels of the button free in each direction: a 25 by 25 button gets a 20 by 20
    // picture. The lower limit of 1 guards against a button not yet laid out, since a picture
    // cannot be scaled to zero or less. Proportions are not kept.
    picture.Rescale(std::max(1, side.GetWidth() - 5), std::max(1, side.GetHeight() - 5), wxIMAGE_QUALITY_HIGH);
    library_button->SetBitmap(wxBitmap(picture));
    library_shown_ = true;
    return true;
}

// ---- load, apply, validate

void tq_paramh_symb::load_parameters() {
    // The base call comes first because the model is loaded from working_tree; with no tree the
    // controls keep their present state.
    dg_panel_handler::load_parameters();
    if (!working_tree) return;
    model_.load(working_tree.get());
    // Only code -1 uses the library picture, so other codes leave library_path_ and the button
    // alone.
    if (model_.symbol_code == -1) {
        set_library_path(model_.library_name);
        (void)show_library_picture(library_path_.get());
    }
    // The legend grid is shown in full here on loading; later refreshes go through legend.show
    // inside show_model.
    legend.show_grid(model_.legend);
    show_model();
    show_symbol_font();
}

// Load in reverse: controls into the model, the model applied, then the base handler. Calling the
// base first would let it run before the model had applied its values.
void tq_paramh_symb::apply_parameters() {
    read_controls();
    if (library_path_ && library_path_->get_component_count() > 0) {
        // The component count is used as the index of the last component, so the model receives
        // just the file name of the chosen picture and not its folder.
        kel_string* last = library_path_->get_component(library_path_->get_component_count());
        if (last) model_.on_library_chosen(last->to_utf8());
    }
    model_.apply();
    dg_panel_handler::apply_parameters();
}

// Shows one message box per failed check, in the order the model reports them. The controls have
// been read into the model even when the result is false.
bool tq_paramh_symb::validate() {
    read_controls();
    const std::vector<const char*> failed = model_.validate();
    for (const char* key : failed) kel_wxwin_message_box(kel_wx_catalogue_text(key), "Message", wxOK | wxCENTRE, panel);
    return failed.empty();
}

// ---- events

void tq_paramh_symb::entry_changed(kel_color_palette* palette, std::uint16_t index) {
    if (palette != colour_strip && palette != quality_strip) return;
    // The fill is fetched before anything else, because show_model may refill the strips and
    // replace the edited entry.
    kel_owned<kel_gfill> fill = palette->get_fill(index);
    read_controls();
    model_.on_entry_edited(palette == colour_strip, index, fill.get());
    show_model();
}

void tq_paramh_symb::on_symbol_kind_selected() {
    read_controls();
    // read_controls has just put the newly selected code into the model, so the operation is given
    // the new kind, not the previous one.
    model_.on_symbol_kind(model_.symbol_code);
    if (model_.symbol_code == -1) {
        set_library_path(model_.library_name);
        (void)show_library_picture(library_path_.get());
    }
    show_model();
    // Code -2 also needs the font put on the text field; show_model sets only the text.
    if (model_.symbol_code == -2) show_symbol_font();
}

void tq_paramh_symb::choose_library_symbol() {
    kel_owned<kel_path> folder(tq_mod_symb::library_folder());
    if (!folder) return;
    // Created before the chooser, so the chooser is not among the windows it disables. They are
    // enabled again when this object goes out of scope.
    wxWindowDisabler others(panel);
    auto* chooser = new kel_symb_panel(panel, wxID_ANY, kel_symb_panel::title_key, wxDefaultPosition,
                                       kel_symb_panel::default_size(), kel_symb_panel::default_style);
    chooser->load_folder(folder.get());
    // Opens on the current picture if it still exists on disk; otherwise the chooser keeps its own
    // starting selection.
    if (library_path_ && library_path_->is_file()) chooser->select_path(library_path_.get());
    if (chooser->ShowModal() == wxID_OK && chooser->get_selected() && chooser->get_selected()->is_file()) {
        // The choice is copied into library_path_ before the chooser is destroyed. A JPEG is
        // recorded as well, but the button keeps its former picture. The model is not told here:
        // apply_parameters passes the name on, so read_controls and show_model are not needed.
        kel_path* chosen = chooser->get_selected();
        if (!symb_is_jpeg(chosen)) (void)show_library_picture(chosen);
        if (library_path_) (void)library_path_->assign(chosen);
    }
    chooser->Destroy();
}

void tq_paramh_symb::choose_text_font() {
    kel_fontsel_flags flags;
    flags.editable_text = true;
    // Reads the controls first so that the chooser opens with the text as now typed, not as last
    // stored.
    read_controls();
    wxWindowDisabler others(panel);
    auto* dialog = new kel_fontsel_dial(panel, wxID_ANY, flags, "uid_font_dial", wxDefaultPosition, wxSize(400, 300),
                                        wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    kel_fontsel_panel* chooser = dialog->panel();
    if (kel_font_info* face = kel_font_find(model_.symbol_font.c_str())) chooser->select_font(face);
    const kel_string typed(model_.symbol_text.c_str());
    chooser->set_text(&typed);
    if (dialog->ShowModal() == wxID_OK && chooser->current_face()) {
        // Text edited in the chooser replaces the symbol text; if the chooser has no text field,
        // the present text is kept. Text and face go to the model in one call.
        const std::string text =
            chooser->text_field() ? kel_utf8_of(chooser->text_field()->GetValue()) : model_.symbol_text;
        model_.on_text_font_chosen(text, chooser->current_face()->descriptor.to_utf8());
        show_model();
        show_symbol_font();
    }
    // A dialog is released with Destroy and not delete; this line is reached after both OK and
    // cancel.
    dialog->Destroy();
}

void tq_paramh_symb::choose_image_file() {
    kel_owned<kel_file_tool> tool = kel_make<kel_file_tool>();
    if (!tool) return;
    tool->clear_filters();
    // A filter that cannot be added ends the whole operation before any dialog opens.
    for (const char* key : {"filtool_ext_png", "filtool_ext_jpeg", "filtool_ext_gif"})
        if (!tool->add_filter(key)) return;
    const kel_string title(kel_utf8_of(kel_wx_catalogue_text("uid_tqsymb_choose_path")).c_str());
    kel_path* chosen = nullptr;
    {
        // The inner block ends the disabling as soon as the dialog closes, so the windows are
        // enabled again before the model is changed and shown.
        wxWindowDisabler others(frame);
        chosen = tool->ask_open_path(&title, frame);
    }
    if (!chosen) return;
    read_controls();
    model_.on_image_chosen(chosen->get_native_text() ? chosen->get_native_text() : "");
    show_model();
}

void tq_paramh_symb::on_quality_count() {
    // Events raised while the model loads would feed half-set controls back into it, so they are
    // ignored.
    if (model_.loading) return;
    read_controls();
    // The count is passed separately because read_controls does not read it. The model resizes its
    // lists and show_model then rebuilds the grid if the model marked it as changed.
    model_.on_quality_count(count->GetValue());
    show_model();
}

void tq_paramh_symb::set_quality_count(std::int32_t c) {
    count->SetValue(c);
    on_quality_count();
}

void tq_paramh_symb::import_qualities() {
    // Stops quietly if the module is of another type or the model is not qualitative.
    auto* symb = dynamic_cast<tq_mod_symb*>(module);
    if (!symb || !model_.qualitative) return;
    // Must come before last_run: the names belong to the run's results and may be read only while
    // no worker is writing them.
    check_idle();
    const tq_symb_run& run = symb->last_run();
    std::vector<std::string> names;
    names.reserve(run.class_name_count);
    // A null name table ends the loop at once and gives an empty list. A single null entry becomes
    // an empty string, so the names after it keep their class positions.
    for (std::uint32_t i = 0; i < run.class_name_count && run.class_names; ++i)
        names.push_back(run.class_names[i] ? run.class_names[i]->to_utf8() : std::string());
    read_controls();
    model_.on_import_qualities(names);
    show_model();
}

// Sorts events into two groups. The operations in the switch read the controls themselves when
// they need to; the chain below shares one read before and one redisplay after a single model
// call.
void tq_paramh_symb::on_control(std::int32_t id, wxEventType type) {
    const tq_legend_member& m = tq_legend_member_symb();
    // Typing in ordinary fields does nothing at once: their text is picked up by the next
    // read_controls. Only the three number controls named here act on text events.
    if (type == wxEVT_TEXT && id != tq_symb_count && id != m.steps && id != m.col_nb) return;
    if (model_.loading) return;
    switch (id) {
        case tq_symb_kinds:
            on_symbol_kind_selected();
            return;
        case tq_symb_library_button:
            choose_library_symbol();
            return;
        case tq_symb_font_button:
            choose_text_font();
            return;
        case tq_symb_choose_path:
            choose_image_file();
            return;
        case tq_symb_count:
            // The count answers its text event alone; a spin event with the same id ends here, so
            // the two kinds do not both run the handler.
            if (type == wxEVT_TEXT) on_quality_count();
            return;
        case tq_symb_import:
            import_qualities();
            return;
        default:
            break;
    }
    read_controls();
    // An if chain and not a switch, because the legend ids are read from an object at run time and
    // cannot be case labels. An id without a branch, such as tq_symb_sort, has its value stored by
    // the read above and then returns without a redisplay.
    tq_symb_panel_model& model = model_;
    if (id == tq_symb_auto_size)
        model.on_auto_size();
    else if (id == tq_symb_size_mode)
        model.on_size_mode();
    else if (id == tq_symb_has_fill)
        model.on_fill();
    else if (id == tq_symb_auto_palette)
        model.on_auto_palette();
    else if (id == tq_symb_invert)
        model.on_invert_palette();
    else if (id == tq_symb_ramps)
        model.on_palette_chosen(tq_palette_family::ramp, ramps->GetSelection());
    else if (id == tq_symb_hatch_lines)
        model.on_palette_chosen(tq_palette_family::hatch_line, hatch_lines->GetSelection());
    else if (id == tq_symb_multicolours)
        model.on_palette_chosen(tq_palette_family::multicolour, multicolours->GetSelection());
    else if (id == tq_symb_hatch_points)
        model.on_palette_chosen(tq_palette_family::hatch_point, hatch_points->GetSelection());
    else if (id == tq_symb_has_stroke)
        model.on_stroke();
    else if (id == m.show_caption)
        model.on_show_caption();
    else if (id == m.prec_auto)
        model.on_precision_auto();
    else if (id == m.col_nb)
        model.legend_logic().on_column_count(legend.col_nb ? legend.col_nb->GetValue() : 1);
    else if (id == m.auto_height)
        model.on_auto_height();
    else if (id == m.pres)
        model.on_presentation();
    else if (id == m.steps)
        model.on_steps(legend.steps ? legend.steps->GetValue() : 1);
    else if (id == m.auto_values)
        model.on_auto_values();
    else if (id == m.text_type)
        model.on_text_type();
    else if (id == m.auto_strings)
        model.on_auto_strings();
    else
        return;
    // Reached only after a model operation ran, so controls that depend on the changed setting are
    // brought up to date together.
    show_model();
}
