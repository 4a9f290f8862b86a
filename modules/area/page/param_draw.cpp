/*
 * Builds a notebook of four pages of wx controls and connects them to a panel model that holds the
 * values and decides how they react. The panel makes the controls first, because its handler then
 * looks them up by window id and keeps the pointers. An event goes from the panel to the handler,
 * which in most reactions reads the controls into the model, lets the model react and shows the
 * result. Layer rows take a separate path: they are put in the list at load and read back in list
 * order at apply. The base class's load runs before the model is filled, and its apply runs after
 * the model has written.
 */
#include "modules/area/page/param_draw.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <memory>

#include "base/graphics/font_catalogue.h"
#include "base/text/string.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/module_icon.h"
#include "geometry/screen/message_box.h"
#include "geometry/screen/window_lookup.h"
#include "geometry/screen/wx_text.h"
#include "modules/area/page/draw_pictures.h"
#include "modules/area/page/mod_export.h"
#include "modules/area/prj/param_prj.h"
#include "widgets/fonts/font_chooser.h"

namespace {

// A page's column, starting with the 10 x 10 spacer.
wxBoxSizer* start_page(wxPanel* page) {
    // The sizer is attached before it has content, so the page owns it from the start and callers
    // only append rows to the returned column.
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(10, 10);
    page->SetSizer(column);
    return column;
}

// ChangeValue raises no text event, unlike SetValue, so showing the model does not start another
// reaction. Equal text is left alone, which also keeps the caret and selection in a field being
// edited. A null field is ignored.
void set_text(wxTextCtrl* field, const std::string& text) {
    if (field && kel_utf8_of(field->GetValue()) != text) field->ChangeValue(wxString::FromUTF8(text));
}

// A missing field reads as the empty string, so reading it empties the model's value; a missing
// check box, by contrast, leaves the model's value as it was.
std::string text_of(const wxTextCtrl* field) { return field ? kel_utf8_of(field->GetValue()) : std::string(); }

}  // namespace

// ==================================================================== pages

wxIMPLEMENT_DYNAMIC_CLASS(tq_param_draw_values, wxPanel);
// Dynamic creation goes through the default constructor, which adds no controls; the page contents
// come only with the constructor that takes a parent.
wxIMPLEMENT_DYNAMIC_CLASS(tq_param_draw_scale, wxPanel);
wxIMPLEMENT_DYNAMIC_CLASS(tq_param_draw_view, wxPanel);
wxIMPLEMENT_DYNAMIC_CLASS(tq_param_draw_layers, wxPanel);
wxIMPLEMENT_DYNAMIC_CLASS(tq_param_draw, wxPanel);

// The rows come from one table, so a new value needs an entry there plus its lookup, read and show
// in the handler. The ids in the table are the ones the handler searches for.
tq_param_draw_values::tq_param_draw_values(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                           long style)
    : wxPanel(parent, id, position, size, style) {
    wxBoxSizer* column = start_page(this);
    struct row_spec {
        std::int32_t box;
        const char* label;
        std::int32_t field;
        long style;
        bool wide;
    };
    const row_spec rows[] = {
        {tq_draw_display_title, "uid_tqdrw_display_title", tq_draw_map_title, wxTE_MULTILINE, true},
        {tq_draw_display_scale, "uid_tqdrw_display_scale", tq_draw_scale_value, 0, false},
        {tq_draw_display_comment1, "uid_tqdrw_display_comment1", tq_draw_comment1, wxTE_MULTILINE, false},
        {tq_draw_display_comment2, "uid_tqdrw_display_comment2", tq_draw_comment2, wxTE_MULTILINE, false},
        {tq_draw_display_orientation, "uid_tqdrw_display_orientation", tq_draw_orientation, 0, false},
    };
    for (const row_spec& r : rows) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxCheckBox(this, r.box, r.label), 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
        // A multi-line field asks for 44 pixels of height; -1 leaves a single-line field at the
        // toolkit's default.
        const int height = r.style == wxTE_MULTILINE ? 44 : -1;
        auto* field = new wxTextCtrl(this, r.field, "", wxDefaultPosition, wxSize(150, height), r.style);
        // With proportion 1 the wide field shares the spare width equally with its check box,
        // which also has 1. With 0 the field stays at its 150 pixels and the box takes the rest.
        row->Add(field, r.wide ? 1 : 0, wxALIGN_CENTER_VERTICAL);
        column->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    }
    column->Fit(this);
}

tq_param_draw_scale::tq_param_draw_scale(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                         long style)
    : wxPanel(parent, id, position, size, style) {
    wxBoxSizer* column = start_page(this);
    auto* forms = new wxStaticBoxSizer(wxVERTICAL, this, "uid_tqdrw_choose_scale_form");
    // Position in this list decides the form number: the button at index 0 is form 1 and the one
    // at index 2 is form 3. The pictures below follow the same order.
    const std::int32_t form_ids[] = {tq_draw_form1, tq_draw_form2, tq_draw_form3};
    const char* pictures[] = {tq_picture_scale1, tq_picture_scale2, tq_picture_scale3};
    for (int i = 0; i < 3; ++i) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        // The three buttons have the same static box as parent and none starts a group of its own,
        // so the toolkit treats them as one group and checking one clears the others.
        row->Add(new wxRadioButton(forms->GetStaticBox(), form_ids[i], ""), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
        row->Add(new wxStaticBitmap(forms->GetStaticBox(), wxID_ANY, tq_draw_picture(pictures[i]), wxDefaultPosition,
                                    wxSize(102, 34)),
                 0, wxALIGN_CENTER_VERTICAL);
        forms->Add(row, 0, wxALL, 2);
    }
    column->Add(forms, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "uid_tqdrw_scale_pts_nb_lab"), 1, wxALIGN_CENTER_VERTICAL);
    // GTK draws its spin buttons beside the field: 50 pixels cannot hold
    // them, so the field takes what the toolkit needs.
    row->Add(new wxSpinCtrl(this, tq_draw_point_count, "1", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                            tq_draw_panel_model::point_count_min, tq_draw_panel_model::point_count_max, 1),
             0, wxALIGN_CENTER_VERTICAL);
    column->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    // The order carries meaning: selection 0 is read back as the middle text position and anything
    // else as the extreme one. Swapping the two strings would invert the stored choice.
    const wxString positions[] = {"uid_tqdrw_middle_text", "uid_tqdrw_extreme_text"};
    column->Add(new wxRadioBox(this, tq_draw_text_position, "uid_tqdrw_scale_text_pos", wxDefaultPosition,
                               wxDefaultSize, 2, positions, 2, wxRA_SPECIFY_COLS),
                0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "uid_tqdrw_scale_unit_lab"), 1, wxALIGN_CENTER_VERTICAL);
    row->Add(new wxTextCtrl(this, tq_draw_scale_unit, "", wxDefaultPosition, wxSize(80, -1)), 0,
             wxALIGN_CENTER_VERTICAL);
    column->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "uid_tqdrw_scale_precision_lab"), 1, wxALIGN_CENTER_VERTICAL);
    // The precision is entered in two text fields, before and after the drawn point. They are kept
    // as text in the model, so content that is not a number reaches its validation unchanged.
    row->Add(new wxTextCtrl(this, tq_draw_precision_before, "", wxDefaultPosition, wxSize(50, -1)), 0,
             wxALIGN_CENTER_VERTICAL);
    row->Add(new wxStaticBitmap(this, wxID_ANY, tq_draw_picture(tq_picture_point), wxDefaultPosition, wxSize(10, 10)),
             0, wxALIGN_BOTTOM | wxLEFT | wxRIGHT, 2);
    row->Add(new wxTextCtrl(this, tq_draw_precision_after, "", wxDefaultPosition, wxSize(50, -1)), 0,
             wxALIGN_CENTER_VERTICAL);
    column->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    column->Add(new wxCheckBox(this, tq_draw_invert, "uid_tqdrw_scale_invert_colors"), 0, wxLEFT | wxRIGHT, 5);
    column->Fit(this);
}

tq_param_draw_view::tq_param_draw_view(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                       long style)
    : wxPanel(parent, id, position, size, style) {
    wxBoxSizer* column = start_page(this);
    // Four columns with gaps of 4 pixels. Cells are filled from left to right, so each row must
    // add exactly four items or the rows after it shift.
    auto* grid = new wxFlexGridSizer(4, 4, 4);
    // Column 1 holds the font buttons and is the only one to take spare width; labels, sizes and
    // frame boxes keep theirs.
    grid->AddGrowableCol(1, 1);
    // Fills the empty corner above the row labels. Without it the three headings would stand one
    // column too far left.
    grid->AddSpacer(1);
    grid->Add(new wxStaticText(this, wxID_ANY, "uid_tqdrw_choose_font_lab"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxStaticText(this, wxID_ANY, "uid_tqdrw_size_font_lab", wxDefaultPosition, wxSize(70, -1)), 0,
              wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxStaticText(this, wxID_ANY, "uid_tqdrw_back_square", wxDefaultPosition, wxSize(60, -1)), 0,
              wxALIGN_CENTER_VERTICAL);
    struct element_row {
        const char* label;
        std::int32_t font, size, frame;
    };
    // One row serves both comments: they share a font, a size and a frame setting, although their
    // texts and display boxes are separate.
    const element_row rows[] = {
        {"uid_tqdrw_title_lab", tq_draw_title_font, tq_draw_title_size, tq_draw_title_frame},
        {"uid_tqdrw_scale_lab", tq_draw_scale_font, tq_draw_scale_size, tq_draw_scale_frame},
        {"uid_tqdrw_comment_lab", tq_draw_comment_font, tq_draw_comment_size, tq_draw_comment_frame},
        {"uid_tqdrw_orientation_lab", tq_draw_orientation_font, tq_draw_orientation_size, tq_draw_orientation_frame},
    };
    for (const element_row& r : rows) {
        grid->Add(new wxStaticText(this, wxID_ANY, r.label), 0, wxALIGN_CENTER_VERTICAL);
        auto* button = new wxButton(this, r.font, "", wxDefaultPosition, wxSize(160, -1));
        button->SetBackgroundColour(*wxWHITE);
        grid->Add(button, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
        grid->Add(new wxTextCtrl(this, r.size, "", wxDefaultPosition, wxSize(70, -1)), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(new wxCheckBox(this, r.frame, "", wxDefaultPosition, wxSize(60, -1)), 0, wxALIGN_CENTER_VERTICAL);
    }
    column->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    column->Add(new wxCheckBox(this, tq_draw_auto_size, "uid_tqdrw_auto_size"), 0, wxLEFT | wxRIGHT | wxBOTTOM, 5);
    column->Add(new wxCheckBox(this, tq_draw_map_frame, "uid_tqdrw_map_back_square"), 0, wxLEFT | wxRIGHT, 5);
    column->Fit(this);
}

tq_param_draw_layers::tq_param_draw_layers(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                           long style)
    : wxPanel(parent, id, position, size, style) {
    wxBoxSizer* column = start_page(this);
    column->Add(new wxStaticText(this, wxID_ANY, "uid_tqdrw_layers_lab"), 0, wxLEFT | wxRIGHT | wxBOTTOM, 5);
    // Proportion 1 lets the list take the height left on the page; 160 is only the height it asks
    // for, and -1 leaves the width to the sizer.
    column->Add(new kel_listdrop(this, tq_draw_layers, wxDefaultPosition, wxSize(-1, 160)), 1,
                wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
}

// ==================================================================== panel

// clang-format off
wxBEGIN_EVENT_TABLE(tq_param_draw, dg_panel)
    EVT_CHECKBOX(tq_draw_display_title, tq_param_draw::on_display_box)
    EVT_CHECKBOX(tq_draw_display_scale, tq_param_draw::on_display_box)
    EVT_CHECKBOX(tq_draw_display_comment1, tq_param_draw::on_display_box)
    EVT_CHECKBOX(tq_draw_display_comment2, tq_param_draw::on_display_box)
    EVT_CHECKBOX(tq_draw_display_orientation, tq_param_draw::on_display_box)
    EVT_CHECKBOX(tq_draw_auto_size, tq_param_draw::on_display_box)
    EVT_RADIOBUTTON(tq_draw_form1, tq_param_draw::on_form1_selected)
    EVT_RADIOBUTTON(tq_draw_form2, tq_param_draw::on_form2_selected)
    EVT_RADIOBUTTON(tq_draw_form3, tq_param_draw::on_form3_selected)
    EVT_TEXT(tq_draw_point_count, tq_param_draw::on_point_count)
    EVT_SPINCTRL(tq_draw_point_count, tq_param_draw::on_point_spin)
    EVT_BUTTON(tq_draw_title_font, tq_param_draw::on_font_button)
    EVT_BUTTON(tq_draw_scale_font, tq_param_draw::on_font_button)
    EVT_BUTTON(tq_draw_comment_font, tq_param_draw::on_font_button)
    EVT_BUTTON(tq_draw_orientation_font, tq_param_draw::on_font_button)
wxEND_EVENT_TABLE()
    // clang-format on

    tq_param_draw::tq_param_draw(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon)
    : dg_panel(frame, module, 0) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    SetSizer(column);
    auto* book = new wxNotebook(this, tq_draw_notebook, wxDefaultPosition, wxDefaultSize, wxNB_TOP, "notebook");
    column->Add(book, 1, wxEXPAND | wxALL, 2);
    (void)book->AddPage(new tq_param_draw_values(book, tq_draw_values_page), "uid_tqdrw_values_page", false);
    (void)book->AddPage(new tq_param_draw_scale(book, tq_draw_scale_page), "uid_tqdrw_scale_page", false);
    (void)book->AddPage(new tq_param_draw_view(book, tq_draw_view_page), "uid_tqdrw_view_page", false);
    (void)book->AddPage(new tq_param_draw_layers(book, tq_draw_layers_page), "uid_tqdrw_layers_page", false);
    // This must follow the creation of the pages, since the handler's constructor searches the
    // panel for their controls. Without a handler the notebook still appears, but its events have
    // no effect.
    handler.reset(kel_create<tq_paramh_draw>(this, frame, module, icon));
    if (handler) handler->load_parameters();
    column->Fit(this);
}

namespace {

// Null when there is no handler or it is of another type. The event methods test for this, so an
// event raised while the pages are still being built is dropped.
tq_paramh_draw* handler_of(const tq_param_draw& panel) { return dynamic_cast<tq_paramh_draw*>(panel.handler.get()); }

}  // namespace

void tq_param_draw::on_form1_selected(wxCommandEvent&) {
    if (tq_paramh_draw* h = handler_of(*this)) h->on_form_selected(1);
}
void tq_param_draw::on_form2_selected(wxCommandEvent&) {
    if (tq_paramh_draw* h = handler_of(*this)) h->on_form_selected(2);
}
void tq_param_draw::on_form3_selected(wxCommandEvent&) {
    if (tq_paramh_draw* h = handler_of(*this)) h->on_form_selected(3);
}

// Shared by the five display boxes and the automatic size box. The sender is not looked at: the
// reaction reads the whole panel again, so it does not matter which box changed.
void tq_param_draw::on_display_box(wxCommandEvent&) {
    if (tq_paramh_draw* h = handler_of(*this)) h->update_rules();
}

// The text event covers a number typed into the field and the spin event below covers the arrows.
// One change may raise both; the second pass then reads the same count.
void tq_param_draw::on_point_count(wxCommandEvent&) {
    if (tq_paramh_draw* h = handler_of(*this)) h->on_point_count_changed();
}

void tq_param_draw::on_point_spin(wxSpinEvent&) {
    if (tq_paramh_draw* h = handler_of(*this)) h->on_point_count_changed();
}

// The button's id selects the element whose font is edited; an id outside the four does nothing.
void tq_param_draw::on_font_button(wxCommandEvent& event) {
    tq_paramh_draw* h = handler_of(*this);
    if (!h) return;
    switch (event.GetId()) {
        case tq_draw_title_font:
            h->choose_title_font();
            break;
        case tq_draw_scale_font:
            h->choose_scale_font();
            break;
        case tq_draw_comment_font:
            h->choose_comment_font();
            break;
        case tq_draw_orientation_font:
            h->choose_orientation_font();
            break;
        default:
            break;
    }
}

// ==================================================================== handler

tq_paramh_draw::tq_paramh_draw(tq_param_draw* owner, dg_param* owner_frame, dg_mod_gen* edited, dg_diagicon* owner_icon)
    : dg_panel_handler(owner, owner_frame, edited, owner_icon) {
    // The control pointers keep their null initial values here and no rules are registered. The
    // read and show methods test the pointers before use, so they can still be called.
    if (!valid) return;
    // The lookups go by id and type, so an id given to another kind of control on a page must be
    // changed here as well. The pointers are borrowed: the windows belong to the panel.
    map_title_ = kel_find_window<wxTextCtrl>(panel, tq_draw_map_title);
    comment1_ = kel_find_window<wxTextCtrl>(panel, tq_draw_comment1);
    comment2_ = kel_find_window<wxTextCtrl>(panel, tq_draw_comment2);
    scale_value_ = kel_find_window<wxTextCtrl>(panel, tq_draw_scale_value);
    orientation_ = kel_find_window<wxTextCtrl>(panel, tq_draw_orientation);
    scale_unit_ = kel_find_window<wxTextCtrl>(panel, tq_draw_scale_unit);
    before_ = kel_find_window<wxTextCtrl>(panel, tq_draw_precision_before);
    after_ = kel_find_window<wxTextCtrl>(panel, tq_draw_precision_after);
    display_title_ = kel_find_window<wxCheckBox>(panel, tq_draw_display_title);
    display_scale_ = kel_find_window<wxCheckBox>(panel, tq_draw_display_scale);
    display_comment1_ = kel_find_window<wxCheckBox>(panel, tq_draw_display_comment1);
    display_comment2_ = kel_find_window<wxCheckBox>(panel, tq_draw_display_comment2);
    display_orientation_ = kel_find_window<wxCheckBox>(panel, tq_draw_display_orientation);
    invert_ = kel_find_window<wxCheckBox>(panel, tq_draw_invert);
    auto_size_ = kel_find_window<wxCheckBox>(panel, tq_draw_auto_size);
    map_frame_ = kel_find_window<wxCheckBox>(panel, tq_draw_map_frame);
    forms_[0] = kel_find_window<wxRadioButton>(panel, tq_draw_form1);
    forms_[1] = kel_find_window<wxRadioButton>(panel, tq_draw_form2);
    forms_[2] = kel_find_window<wxRadioButton>(panel, tq_draw_form3);
    point_count_ = kel_find_window<wxSpinCtrl>(panel, tq_draw_point_count);
    text_position_ = kel_find_window<wxRadioBox>(panel, tq_draw_text_position);
    // These three lists must keep the order of the tq_draw_element values, because show_font uses
    // the element's value as the index into the stored buttons. A different order would show one
    // element's font on another's button.
    const std::int32_t fonts[] = {tq_draw_title_font, tq_draw_scale_font, tq_draw_comment_font,
                                  tq_draw_orientation_font};
    const std::int32_t sizes[] = {tq_draw_title_size, tq_draw_scale_size, tq_draw_comment_size,
                                  tq_draw_orientation_size};
    const std::int32_t frames[] = {tq_draw_title_frame, tq_draw_scale_frame, tq_draw_comment_frame,
                                   tq_draw_orientation_frame};
    for (std::size_t i = 0; i < tq_draw_element_count; ++i) {
        font_buttons_[i] = kel_find_window<wxButton>(panel, fonts[i]);
        sizes_[i] = kel_find_window<wxTextCtrl>(panel, sizes[i]);
        frames_[i] = kel_find_window<wxCheckBox>(panel, frames[i]);
    }
    layers_ = kel_find_window<kel_listdrop>(panel, tq_draw_layers);
    if (point_count_)
        point_count_->SetRange(tq_draw_panel_model::point_count_min, tq_draw_panel_model::point_count_max);
    if (layers_) {
        layers_->set_observer(this);
        layers_->set_drag_enabled(true);
        layers_->set_checkable(true, false);
    }
    // The rules, in the order the model made them.
    if (!tq_register_panel_rules(*this, model_.rules)) valid = false;
}

// Copies the windows into the model without deciding anything. Faces, colours and layer rows are
// not touched: the first two change through the font dialog and the rows are read only at apply.
void tq_paramh_draw::read_controls() {
    tq_draw_panel_model& m = model_;
    m.map_title = text_of(map_title_);
    m.comment1 = text_of(comment1_);
    m.comment2 = text_of(comment2_);
    m.scale_value = text_of(scale_value_);
    m.orientation = text_of(orientation_);
    m.scale_unit = text_of(scale_unit_);
    m.precision_before = text_of(before_);
    m.precision_after = text_of(after_);
    const auto checked = [](const wxCheckBox* box, bool& value) {
        if (box) value = box->GetValue();
    };
    checked(display_title_, m.display_title);
    checked(display_scale_, m.display_scale);
    checked(display_comment1_, m.display_comment1);
    checked(display_comment2_, m.display_comment2);
    checked(display_orientation_, m.display_orientation);
    checked(invert_, m.invert);
    checked(auto_size_, m.auto_size);
    checked(map_frame_, m.map_frame);
    // Only a checked button writes the form, so with none checked the model keeps its previous
    // one. For example, the button at index 1 being checked gives form 2.
    for (int i = 0; i < 3; ++i)
        if (forms_[i] && forms_[i]->GetValue()) m.form = i + 1;
    if (point_count_) m.point_count = point_count_->GetValue();
    if (text_position_) m.middle_text = text_position_->GetSelection() == 0;
    for (std::size_t i = 0; i < tq_draw_element_count; ++i) {
        m.elements[i].size = text_of(sizes_[i]);
        checked(frames_[i], m.elements[i].frame);
    }
}

// The reverse of read_controls. Most controls are written only when they differ from the model, so
// a reaction that changes nothing leaves them undisturbed.
void tq_paramh_draw::show_model() {
    const tq_draw_panel_model& m = model_;
    set_text(map_title_, m.map_title);
    set_text(comment1_, m.comment1);
    set_text(comment2_, m.comment2);
    set_text(scale_value_, m.scale_value);
    set_text(orientation_, m.orientation);
    set_text(scale_unit_, m.scale_unit);
    set_text(before_, m.precision_before);
    set_text(after_, m.precision_after);
    const auto check = [](wxCheckBox* box, bool value) {
        if (box && box->GetValue() != value) box->SetValue(value);
    };
    check(display_title_, m.display_title);
    check(display_scale_, m.display_scale);
    check(display_comment1_, m.display_comment1);
    check(display_comment2_, m.display_comment2);
    check(display_orientation_, m.display_orientation);
    check(invert_, m.invert);
    check(auto_size_, m.auto_size);
    check(map_frame_, m.map_frame);
    // Exactly one form button is checked.
    for (int i = 0; i < 3; ++i)
        if (forms_[i] && forms_[i]->GetValue() != (m.form == i + 1)) forms_[i]->SetValue(m.form == i + 1);
    // The comparison keeps a number being typed from being rewritten after each keystroke when the
    // model accepted it as it stands.
    if (point_count_ && point_count_->GetValue() != m.point_count) point_count_->SetValue(m.point_count);
    if (text_position_) text_position_->SetSelection(m.middle_text ? 0 : 1);
    for (std::size_t i = 0; i < tq_draw_element_count; ++i) {
        set_text(sizes_[i], m.elements[i].size);
        check(frames_[i], m.elements[i].frame);
    }
    // The statuses come last, once the values are in place, and are applied to the windows in the
    // order the model gives them.
    for (const std::string& name : model_.controls.take_applied()) apply_status(name.c_str());
}

// The points are the size of the sample on the button, not the element's own size, which has a
// separate field: 10 at load and 12 after a choice.
void tq_paramh_draw::show_font(tq_draw_element element, int points) {
    const tq_draw_element_state& e = model_.element(element);
    wxButton* button = font_buttons_[static_cast<std::size_t>(element)];
    if (!button) return;
    if (e.face)
        kel_fontsel_apply_to_window(e.colour, nullptr, e.face, points, true, button, kel_fontsel_target::button);
    // A stored family that is not installed is shown in a stand-in face (or
    // the button's own without any face), under its own name, so the user
    // sees what the page asks for.
    if (!e.face || (kel_font_find(e.descriptor.c_str()) != e.face && !e.descriptor.empty())) {
        // The label is composed from the stored descriptor, not from the face shown. Family
        // "Serif" with face "Bold" gives "Serif Bold"; with an empty face it is "Serif", and with
        // an empty family the label stays as it was. The two extracted strings are released by
        // their holders.
        kel_string stored(e.descriptor.c_str());
        kel_owned<kel_string> family(kel_font_family_from_descriptor(&stored));
        kel_owned<kel_string> face(kel_font_face_from_descriptor(&stored));
        if (family && family->length() > 0) {
            std::string label = family->to_utf8();
            if (face && face->length() > 0) label += " " + face->to_utf8();
            button->SetLabel(wxString::FromUTF8(label));
        }
    }
    button->Refresh();
}

// List items count from 1 and the model's rows from 0, so row 0 becomes item 1. The apply uses the
// same shift.
void tq_paramh_draw::show_layers() {
    if (!layers_) return;
    const std::vector<tq_draw_layer_row>& rows = model_.rows;
    // Always as many rows as records: no row outlives a load.
    layers_->set_item_count(static_cast<std::uint32_t>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        kel_string name(rows[i].name.c_str());
        // The module pointer travels as the item's data and is how the apply recognises a row
        // after the user has moved it. The const is cast away only to store the pointer; the apply
        // takes it back as const.
        layers_->set_item_checked(static_cast<std::uint32_t>(i + 1), &name, const_cast<kel_graph*>(rows[i].module),
                                  rows[i].shown);
    }
    layers_->refresh_items();
}

// The base load comes first, and without a working tree after it the controls stay as they were
// built. The model receives a null page when the module is not a tq_mod_export. Controls are shown
// last, so the rule statuses are applied after the fonts and layers are in place.
void tq_paramh_draw::load_parameters() {
    dg_panel_handler::load_parameters();
    if (!working_tree) return;
    model_.load(working_tree.get(), dynamic_cast<const tq_mod_export*>(module));
    for (std::size_t i = 0; i < tq_draw_element_count; ++i) show_font(static_cast<tq_draw_element>(i), 10);
    show_layers();
    show_model();
}

// Shows one modal message for each failed check, in the model's order, and accepts only when there
// is none. The controls are not corrected, so the user's entries stay for editing.
bool tq_paramh_draw::validate() {
    read_controls();
    const std::vector<const char*> failed = model_.validate();
    for (const char* key : failed) kel_wxwin_message_box(kel_wx_catalogue_text(key), "Message", wxOK | wxCENTRE, panel);
    return failed.empty();
}

// Reads the controls again, so it does not rely on validate having run just before. For a module
// of another type the layer part is skipped, while the values and the base apply still go through.
void tq_paramh_draw::apply_parameters() {
    read_controls();
    (void)model_.apply_values();
    if (auto* page = dynamic_cast<tq_mod_export*>(module)) {
        // The module's inputs change: the worker must be idle.
        if (icon)
            if (const dg_diagram_handler* diagram = icon->module_handler()) diagram->check_worker_idle();
        if (layers_) {
            const std::uint32_t n = static_cast<std::uint32_t>(layers_->GetItemCount());
            // The rows are rebuilt from the list, whose order is the user's. With modules A, B, C
            // and C dragged to the top, items 1, 2, 3 become rows 0, 1, 2 holding C, A, B.
            model_.rows.resize(n);
            for (std::uint32_t i = 1; i <= n; ++i) {
                model_.rows[i - 1].module = static_cast<const kel_graph*>(layers_->get_item_data(i));
                model_.rows[i - 1].shown = layers_->is_checked(i);
            }
        }
        model_.apply_layers(*page);
    }
    (void)model_.append_force_recalc();
    // Must stay last: the model has by then written its values and the recalculation request, so
    // they are part of what the base class passes on.
    dg_panel_handler::apply_parameters();
}

void tq_paramh_draw::update_rules() {
    run([this] { model_.update_rules(); });
}

// The number comes from the event method, so the model learns which button was pressed even though
// reading the controls has already set its form.
void tq_paramh_draw::on_form_selected(std::int32_t form) {
    run([this, form] { model_.on_form_selected(form); });
}

void tq_paramh_draw::on_point_count_changed() {
    // The count is taken inside the lambda, which runs after the controls are read. Taken outside,
    // it would be the value from before the change.
    run([this] { model_.on_point_count_changed(model_.point_count); });
}

// Does not go through run: the model is left untouched while the dialog is open, and cancelling
// returns before anything is read or written.
void tq_paramh_draw::choose_font(tq_draw_element element) {
    kel_fontsel_flags flags;
    flags.text_colour = true;
    // Both branches are cast to wxWindow because the two pointer types differ. The panel serves as
    // parent when there is no frame.
    wxWindow* over = frame ? static_cast<wxWindow*>(frame) : static_cast<wxWindow*>(panel);
    kel_fontsel_dial dialog(over, wxID_ANY, flags, "uid_font_dial", wxDefaultPosition, wxSize(400, 300));
    kel_fontsel_panel* chooser = dialog.panel();
    if (!chooser) return;
    const tq_draw_element_state& e = model_.element(element);
    // The dialog opens on the element's present face and colour, so confirming without a change
    // keeps them. An element without a face leaves the chooser's own selection.
    if (e.face) chooser->select_font(e.face);
    chooser->set_text_colour(e.colour);
    if (dialog.ShowModal() != wxID_OK) return;
    // The dialog is a local object and outlives ShowModal, so the chooser can still be asked after
    // it closes. Without a colour chooser the element keeps its present colour.
    kel_font_info* face = chooser->current_face();
    const kel_color* colour = chooser->text_colour_chooser() ? chooser->text_colour_chooser()->colour() : e.colour;
    // Brings values typed since the last reaction into the model before it handles the new font.
    // This happens even when no face was chosen and the method then stops.
    read_controls();
    if (!face) return;
    (void)model_.on_font_chosen(element, face, colour);
    // Only this element's button is refreshed; the other controls are not shown again.
    show_font(element, 12);
}
