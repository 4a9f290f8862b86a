/*
 * Builds the pages of a legend's parameters from a tq_legend_member and moves a tq_legend_state
 * into and out of their controls. Each page constructor fills the vertical sizer that
 * tq_legend_page made and gives its controls the ids held in the member; an optional part with id
 * 0 is left out. tq_legend_view looks the same ids up below a panel, so the pages must exist
 * before the view is made. Its show and show_grid write the state and read takes it back, both
 * skipping the controls whose pointer is null.
 */
#include "modules/area/prj/legend_page_windows.h"

#include <algorithm>

#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "base/graphics/font_catalogue.h"
#include "geometry/screen/window_lookup.h"
#include "geometry/screen/wx_text.h"
#include "widgets/colour/color_select.h"
#include "widgets/fonts/font_chooser.h"

namespace {

// The new row belongs to the column as soon as it is added, so callers use the pointer but never
// delete it.
wxBoxSizer* add_row(wxBoxSizer* column) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    column->Add(row, 0, wxEXPAND | wxTOP, 4);
    return row;
}

// The label is a child window of the page, which destroys it; the row only places it. The key is
// handed over untranslated as the label's text.
wxStaticText* add_label(wxWindow* page, wxBoxSizer* row, std::int32_t id, const char* key) {
    auto* label = new wxStaticText(page, id, key);
    row->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    return label;
}

// `columns` counts along `direction`: 1 with wxRA_SPECIFY_COLS stacks the buttons, 1 with
// wxRA_SPECIFY_ROWS sets them side by side. The order of the keys matters beyond the looks,
// because tq_legend_view stores the index of the chosen button in the state. A null title gives a
// box without one.
wxRadioBox* make_radio(wxWindow* page, std::int32_t id, const char* title, std::initializer_list<const char*> keys,
                       int width = -1, int columns = 1, long direction = wxRA_SPECIFY_COLS) {
    wxArrayString choices;
    for (const char* key : keys) choices.Add(key);
    return new wxRadioBox(page, id, title ? title : "", wxDefaultPosition, wxSize(width, -1), choices, columns,
                          direction);
}

// An index the box does not have leaves its selection alone. The count has to be asked of the box,
// since the same control can have two or three buttons depending on the member, as the symbol box
// does.
void set_selection(wxRadioBox* box, std::int32_t choice) {
    if (box && choice >= 0 && static_cast<unsigned>(choice) < box->GetCount()) box->SetSelection(choice);
}

}  // namespace

tq_legend_page::tq_legend_page(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
    : wxPanel(parent, id, position, size, style, "panel") {
    // Made here so that column_ is ready when the constructor of a derived page starts adding to
    // it. SetSizer hands the sizer to the panel, which deletes it.
    column_ = new wxBoxSizer(wxVERTICAL);
    SetSizer(column_);
}

tq_caption_page::tq_caption_page(wxWindow* parent, wxWindowID id, const tq_legend_member& m, const wxPoint& position,
                                 const wxSize& size, long style)
    : tq_legend_page(parent, id, position, size, style) {
    column_->Add(new wxCheckBox(this, m.show_caption, m.show_caption_key), 0, wxTOP, 4);
    column_->Add(new wxCheckBox(this, m.back_square, m.back_square_key), 0, wxTOP, 4);
    // Fit comes after the last Add because it sizes the page to what the sizer holds at that
    // moment, in place of the size passed in. The other pages end the same way.
    column_->Fit(this);
}

tq_captext_page::tq_captext_page(wxWindow* parent, wxWindowID id, const tq_legend_member& m, const wxPoint& position,
                                 const wxSize& size, long style)
    : tq_legend_page(parent, id, position, size, style) {
    // Points to the row being filled; each part below starts a new one, so the order of the blocks
    // is the order of the rows on the page.
    wxBoxSizer* row = nullptr;
    if (m.prop_title) {
        row = add_row(column_);
        add_label(this, row, m.prop_title_label, m.prop_title_key);
        row->AddStretchSpacer();
        row->Add(new wxTextCtrl(this, m.prop_title, "", wxDefaultPosition, wxSize(150, -1)), 0,
                 wxALIGN_CENTER_VERTICAL);
    }
    row = add_row(column_);
    add_label(this, row, m.title_label, m.title_key);
    // With two title rows the spacers push both fields to the right edge, where their equal widths
    // line them up. A lone title field stays next to its label.
    if (m.prop_title) row->AddStretchSpacer();
    row->Add(new wxTextCtrl(this, m.title, "", wxDefaultPosition, wxSize(150, -1)), 0, wxALIGN_CENTER_VERTICAL);
    if (m.caption_text) {
        row = add_row(column_);
        add_label(this, row, m.caption_text_label, m.caption_text_key);
        row->Add(new wxTextCtrl(this, m.caption_text, "", wxDefaultPosition, wxSize(150, -1)), 0,
                 wxALIGN_CENTER_VERTICAL);
    }
    // The id of the check box decides for the whole group: a member that sets prec_auto must also
    // supply the ids and keys of the two digit fields and of the dot between them.
    if (m.prec_auto) {
        column_->Add(new wxCheckBox(this, m.prec_auto, m.prec_auto_key), 0, wxTOP, 4);
        row = add_row(column_);
        add_label(this, row, m.prec_label, m.prec_key);
        row->Add(new wxTextCtrl(this, m.prec_before, "", wxDefaultPosition, wxSize(50, -1)), 0,
                 wxALIGN_CENTER_VERTICAL);
        add_label(this, row, m.prec_dot, ".");
        row->Add(new wxTextCtrl(this, m.prec_after, "", wxDefaultPosition, wxSize(50, -1)), 0, wxALIGN_CENTER_VERTICAL);
    }
    if (m.halign) {
        row = add_row(column_);
        add_label(this, row, m.halign_label, m.halign_key);
        // The state's halign is the index in this list: 0 automatic, 1 left, 2 right, 3 comma.
        row->Add(make_radio(this, m.halign, nullptr,
                            {m.halign_auto_key, m.halign_left_key, m.halign_right_key, m.halign_comma_key}),
                 0, wxALIGN_CENTER_VERTICAL);
    }
    if (m.col_nb) {
        row = add_row(column_);
        add_label(this, row, m.col_label, m.col_key);
        row->Add(new wxSpinCtrl(this, m.col_nb, "1", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1, 12, 1), 0,
                 wxALIGN_CENTER_VERTICAL);
    }
    row = add_row(column_);
    add_label(this, row, m.pos_label, m.pos_key);
    // The stored position is the bare button index, so its meaning depends on the member: 0 is
    // "under" when under_first is set and "right" otherwise. Code that uses the state's position
    // has to take under_first into account.
    if (m.under_first)
        row->Add(make_radio(this, m.right_pos, nullptr, {m.under_pos_key, m.right_pos_key}, 150), 0,
                 wxALIGN_CENTER_VERTICAL);
    else
        row->Add(make_radio(this, m.right_pos, nullptr, {m.right_pos_key, m.under_pos_key}, 150), 0,
                 wxALIGN_CENTER_VERTICAL);
    column_->Fit(this);
}

tq_capfont_page::tq_capfont_page(wxWindow* parent, wxWindowID id, const tq_legend_member& m, const wxPoint& position,
                                 const wxSize& size, long style)
    : tq_legend_page(parent, id, position, size, style) {
    // The flags are passed to the panel's constructor, so they are set before it is made. The
    // panel gets the id m.font, under which tq_legend_view finds it again.
    kel_fontsel_flags flags;
    flags.text_colour = true;
    font_panel = new kel_fontsel_panel(this, m.font, flags);
    column_->Add(font_panel, 1, wxEXPAND);
    column_->Fit(this);
}

tq_capsize_page::tq_capsize_page(wxWindow* parent, wxWindowID id, const tq_legend_member& m, const wxPoint& position,
                                 const wxSize& size, long style)
    : tq_legend_page(parent, id, position, size, style) {
    // tq_capsymb_page makes the automatic size, size and spacing controls under the same ids. A
    // panel should hold one of the two pages for a member, as the view keeps a single pointer for
    // each id.
    column_->Add(new wxCheckBox(this, m.auto_height, m.auto_height_key), 0, wxTOP, 4);
    wxBoxSizer* row = add_row(column_);
    add_label(this, row, m.height_label, m.height_key);
    row->Add(new wxTextCtrl(this, m.height, "", wxDefaultPosition, wxSize(80, -1)), 0, wxALIGN_CENTER_VERTICAL);
    column_->Add(make_radio(this, m.space, nullptr, {m.small_key, m.medium_key, m.big_key}), 0, wxEXPAND | wxTOP, 4);
    column_->Fit(this);
}

tq_capclass_text_page::tq_capclass_text_page(wxWindow* parent, wxWindowID id, const tq_legend_member& m,
                                             const wxPoint& position, const wxSize& size, long style)
    : tq_legend_page(parent, id, position, size, style) {
    // Both layouts leave here the sizer that will take the grid: a vertical one under the check
    // box when the classes stand in columns, else a horizontal row beside the text types.
    wxBoxSizer* grid_column = nullptr;
    if (m.classes_in_columns) {
        // The text type column, then the check box above the grid.
        wxBoxSizer* row = add_row(column_);
        auto* left = new wxBoxSizer(wxVERTICAL);
        left->Add(5, 5, 0, wxALIGN_CENTER_HORIZONTAL);
        left->Add(
            make_radio(this, m.text_type, m.text_type_key, {m.hook_key, m.fromto_key, m.between_key, m.inset_key}), 0,
            wxALIGN_CENTER);
        row->Add(left, 0, wxALIGN_CENTER_VERTICAL);
        grid_column = new wxBoxSizer(wxVERTICAL);
        grid_column->Add(new wxCheckBox(this, m.auto_strings, m.auto_strings_key), 0, wxBOTTOM, 2);
        row->Add(grid_column, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    } else {
        column_->Add(new wxCheckBox(this, m.auto_strings, m.auto_strings_key), 0, wxTOP, 4);
        // This row is horizontal despite the variable's name, so the grid added last ends up to
        // the right of the text type box.
        grid_column = add_row(column_);
        // A member without text types (id 0) has the grid alone.
        if (m.text_type)
            grid_column->Add(
                make_radio(this, m.text_type, m.text_type_key, {m.hook_key, m.fromto_key, m.between_key, m.inset_key}),
                0, wxRIGHT, 4);
    }
    wxBoxSizer* row = grid_column;
    auto* grid = new wxGrid(this, m.strings_grid, wxDefaultPosition, wxSize(-1, 150));
    // The table has to exist before the headings can be set. Its single row is a placeholder until
    // show_grid puts in one row for each class label.
    grid->CreateGrid(1, 2);
    grid->SetDefaultColSize(100);
    grid->SetDefaultRowSize(25);
    grid->SetColLabelSize(25);
    grid->SetRowLabelSize(0);
    // The headings are looked up in the catalogue here, unlike the labels of the other controls,
    // which receive their key as it is.
    grid->SetColLabelValue(0, kel_wx_catalogue_text(m.classes_col_key));
    grid->SetColLabelValue(1, kel_wx_catalogue_text(m.user_strings_col_key));
    row->Add(grid, 1, wxEXPAND);
    column_->Fit(this);
}

tq_cap_symbol_page::tq_cap_symbol_page(wxWindow* parent, wxWindowID id, const tq_legend_member& m,
                                       const wxPoint& position, const wxSize& size, long style)
    : tq_legend_page(parent, id, position, size, style) {
    // A member without an order choice (id 0) has the symbol alone.
    if (m.invert) column_->Add(new wxCheckBox(this, m.invert, m.invert_key), 0, wxTOP, 4);
    // The extra first choice shifts the indices: with real_key the state's symbol is 0 real, 1
    // square, 2 rectangle; without it 0 is square and 1 rectangle. A symbol index therefore can't
    // be carried from one member to another unchanged.
    if (m.real_key)
        column_->Add(make_radio(this, m.symbol, m.symbol_type_key, {m.real_key, m.square_key, m.rectangle_key}, -1, 3),
                     0, wxTOP, 4);
    else if (m.symbol)
        column_->Add(make_radio(this, m.symbol, m.symbol_type_key, {m.square_key, m.rectangle_key}, -1, 2), 0, wxTOP,
                     4);
    column_->Fit(this);
}

tq_capprop_page::tq_capprop_page(wxWindow* parent, wxWindowID id, const tq_legend_member& m, const wxPoint& position,
                                 const wxSize& size, long style)
    : tq_legend_page(parent, id, position, size, style) {
    // Members without a presentation choice show the two check boxes alone.
    if (m.prop_label) column_->Add(new wxStaticText(this, m.prop_label, m.prop_label_key), 0, wxEXPAND | wxALL, 2);
    // The state's pres is the index in this list: 0 align, 1 abacus, 2 encase. Three columns put
    // the choices in one line.
    if (m.pres)
        column_->Add(
            make_radio(this, m.pres, m.pres_key, {m.pres_align_key, m.pres_abacus_key, m.pres_encase_key}, -1, 3), 0,
            wxEXPAND | wxTOP, 4);
    wxBoxSizer* row = add_row(column_);
    // Added without a test of its id, unlike the controls around it, so each member given this
    // page needs an empty_symb id.
    row->Add(new wxCheckBox(this, m.empty_symb, m.empty_symb_key), 0, wxALIGN_CENTER_VERTICAL);
    // Members without an order choice show the one check box.
    if (m.prop_invert) {
        row->Add(20, 20);
        row->Add(new wxCheckBox(this, m.prop_invert, m.prop_invert_key), 0, wxALIGN_CENTER_VERTICAL);
    }
    column_->Fit(this);
}

tq_capprop_values_page::tq_capprop_values_page(wxWindow* parent, wxWindowID id, const tq_legend_member& m,
                                               const wxPoint& position, const wxSize& size, long style)
    : tq_legend_page(parent, id, position, size, style) {
    wxBoxSizer* row = add_row(column_);
    add_label(this, row, m.steps_label, m.steps_key);
    row->Add(20, 20);
    // The upper limit is the number of value fields made below, so the user can't ask for more
    // steps than there are fields.
    row->Add(new wxSpinCtrl(this, m.steps, "1", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1,
                            tq_prop_value_count, 1),
             0, wxALIGN_CENTER_VERTICAL);
    column_->Add(new wxCheckBox(this, m.auto_values, m.auto_values_key), 0, wxEXPAND | wxTOP, 4);
    // k counts from 1 because the id functions and the visible numbers do; tq_legend_view asks for
    // the same ids and keeps field k at index k - 1.
    for (std::int32_t k = 1; k <= tq_prop_value_count; ++k) {
        // Starts a row at k = 1, 4, 7, 10, which gives three fields a row. The test is already
        // true for k = 1, so no field lands in the row of the steps.
        if (k % 3 == 1) row = add_row(column_);
        auto* number =
            new wxStaticText(this, tq_value_label_id(m, k), std::to_string(k), wxDefaultPosition, wxSize(15, -1));
        // 15 wide, or as wide as a two-digit number needs in the font.
        number->SetMinSize(wxSize(std::max(15, number->GetBestSize().x), -1));
        row->Add(number, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
        row->Add(new wxTextCtrl(this, tq_value_field_id(m, k), "", wxDefaultPosition, wxSize(100, -1)), 0,
                 wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    }
    column_->Fit(this);
}

tq_capsymb_page::tq_capsymb_page(wxWindow* parent, wxWindowID id, const tq_legend_member& m, const wxPoint& position,
                                 const wxSize& size, long style)
    : tq_legend_page(parent, id, position, size, style) {
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    auto* size_column = new wxBoxSizer(wxVERTICAL);
    size_column->Add(new wxCheckBox(this, m.auto_height, m.auto_height_key), 0, wxTOP, 4);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    add_label(this, row, m.height_label, m.height_key);
    row->Add(new wxTextCtrl(this, m.height, "", wxDefaultPosition, wxSize(80, -1)), 0, wxALIGN_CENTER_VERTICAL);
    size_column->Add(row, 0, wxTOP, 4);
    top->Add(size_column, 0);
    // A stretching spacer takes up the remaining width and keeps the size controls at the left.
    top->Add(5, 5, 1);
    column_->Add(top, 0, wxEXPAND);
    // The first row already belongs to size_column, so the pointer is free for the next one. Both
    // boxes get proportion 1 and share the width between them.
    row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(make_radio(this, m.symbol, m.symbol_type_key, {m.square_key, m.rectangle_key}), 1, wxRIGHT, 4);
    row->Add(make_radio(this, m.space, m.space_title_key, {m.small_key, m.medium_key, m.big_key}), 1);
    column_->Add(row, 0, wxEXPAND | wxTOP, 4);
    column_->Fit(this);
}

tq_capelem_page::tq_capelem_page(wxWindow* parent, wxWindowID id, const tq_legend_member& m, const wxPoint& position,
                                 const wxSize& size, long style)
    : tq_legend_page(parent, id, position, size, style) {
    column_->Add(new wxStaticText(this, m.elem_label, m.elem_label_key), 0, wxALL | wxEXPAND, 2);
    // Here the symbol index means 0 full circle and 1 three-quarter circle, not the square and
    // rectangle of the other pages. The label and the invert box are made whatever the member
    // holds.
    if (m.symbol)
        column_->Add(make_radio(this, m.symbol, m.symbol_type_key, {m.full_circle_key, m.three_quarter_key}, -1, 1,
                                wxRA_SPECIFY_ROWS),
                     0, wxALL, 2);
    column_->Add(new wxCheckBox(this, m.invert, m.invert_key), 0, wxALL, 2);
    column_->Fit(this);
}

tq_capelem_text_page::tq_capelem_text_page(wxWindow* parent, wxWindowID id, const tq_legend_member& m,
                                           const wxPoint& position, const wxSize& size, long style)
    : tq_legend_page(parent, id, position, size, style) {
    column_->Add(new wxCheckBox(this, m.auto_strings, m.auto_strings_key), 0, wxALL, 2);
    auto* grid =
        new wxGrid(this, m.strings_grid, wxDefaultPosition, wxSize(-1, 150), wxVSCROLL | wxHSCROLL | wxBORDER_NONE);
    // The sizes hold for the empty page only: show_grid fits rows and columns to their contents.
    grid->SetDefaultColSize(100);
    grid->SetDefaultRowSize(25);
    grid->SetColLabelSize(25);
    grid->SetRowLabelSize(0);
    // No headings are given here; show_grid remakes both columns and names them. The grid and the
    // check box use the same ids as those of tq_capclass_text_page, so the view treats either page
    // alike.
    grid->CreateGrid(1, 2, wxGrid::wxGridSelectCells);
    column_->Add(grid, 0, wxALL | wxEXPAND, 2);
    column_->Fit(this);
}

// ==================================================================== view

tq_legend_view::tq_legend_view(wxWindow* panel, const tq_legend_member& m) : member_(&m) {
    // The pointers are borrowed from the panel's windows, so the view must not be used once those
    // are destroyed. The member is kept by address for show_grid and has to outlive the view as
    // well.
    show_caption = kel_find_window<wxCheckBox>(panel, m.show_caption);
    back_square = kel_find_window<wxCheckBox>(panel, m.back_square);
    title = kel_find_window<wxTextCtrl>(panel, m.title);
    caption_text = kel_find_window<wxTextCtrl>(panel, m.caption_text);
    prec_auto = kel_find_window<wxCheckBox>(panel, m.prec_auto);
    prec_before = kel_find_window<wxTextCtrl>(panel, m.prec_before);
    prec_after = kel_find_window<wxTextCtrl>(panel, m.prec_after);
    halign = kel_find_window<wxRadioBox>(panel, m.halign);
    col_nb = kel_find_window<wxSpinCtrl>(panel, m.col_nb);
    right_pos = kel_find_window<wxRadioBox>(panel, m.right_pos);
    font = kel_find_window<kel_fontsel_panel>(panel, m.font);
    auto_height = kel_find_window<wxCheckBox>(panel, m.auto_height);
    height = kel_find_window<wxTextCtrl>(panel, m.height);
    space = kel_find_window<wxRadioBox>(panel, m.space);
    auto_strings = kel_find_window<wxCheckBox>(panel, m.auto_strings);
    text_type = kel_find_window<wxRadioBox>(panel, m.text_type);
    strings_grid = kel_find_window<wxGrid>(panel, m.strings_grid);
    invert = kel_find_window<wxCheckBox>(panel, m.invert);
    symbol = kel_find_window<wxRadioBox>(panel, m.symbol);
    if (m.prop_title) prop_title = kel_find_window<wxTextCtrl>(panel, m.prop_title);
    // One flag stands for the whole proportional group. Without it these pointers keep their null
    // defaults, the value fields included, and show and read pass over them.
    if (m.prop_page) {
        pres = m.pres ? kel_find_window<wxRadioBox>(panel, m.pres) : nullptr;
        empty_symb = kel_find_window<wxCheckBox>(panel, m.empty_symb);
        prop_invert = kel_find_window<wxCheckBox>(panel, m.prop_invert);
        steps = kel_find_window<wxSpinCtrl>(panel, m.steps);
        auto_values = kel_find_window<wxCheckBox>(panel, m.auto_values);
        for (std::int32_t k = 1; k <= tq_prop_value_count; ++k)
            values[static_cast<std::size_t>(k - 1)] = kel_find_window<wxTextCtrl>(panel, tq_value_field_id(m, k));
    }
}

// Writes the state control by control; read below pairs the same controls with the same fields, so
// a new control needs a line in both. The class grid is left to show_grid, which discards and
// refills its rows.
void tq_legend_view::show(const tq_legend_state& s) {
    const auto tick = [](wxCheckBox* box, bool on) {
        if (box) box->SetValue(on);
    };
    // Unchanged text is not written again, which would disturb the insertion point. ChangeValue,
    // unlike SetValue, sends no text event, so filling the fields does not look like typing to a
    // handler.
    const auto put = [](wxTextCtrl* field, const std::string& text) {
        if (field && kel_utf8_of(field->GetValue()) != text) field->ChangeValue(wxString::FromUTF8(text));
    };
    tick(show_caption, s.show_caption);
    tick(back_square, s.back_square);
    tick(prec_auto, s.prec_auto);
    tick(auto_height, s.auto_height);
    tick(invert, s.class_invert);
    tick(auto_strings, s.auto_strings);
    put(title, s.title);
    put(caption_text, s.caption_text);
    put(prec_before, s.prec_before);
    put(prec_after, s.prec_after);
    put(height, s.height);
    // What each index stands for was fixed by the order of the keys when the page was built; a
    // value outside the box's range changes nothing.
    set_selection(halign, s.halign);
    if (col_nb && col_nb->GetValue() != s.col_nb) col_nb->SetValue(s.col_nb);
    set_selection(right_pos, s.position);
    set_selection(space, s.space);
    set_selection(text_type, s.text_type);
    set_selection(symbol, s.symbol);
    put(prop_title, s.prop_title);
    set_selection(pres, s.pres);
    tick(empty_symb, s.empty_symb);
    tick(prop_invert, s.prop_invert);
    if (steps && steps->GetValue() != s.steps) steps->SetValue(s.steps);
    tick(auto_values, s.auto_values);
    for (std::size_t i = 0; i < values.size(); ++i) put(values[i], s.values[i]);
    if (font) {
        // An unset face in the state leaves the chooser on its present one, and a text colour of 0
        // is likewise not applied.
        if (s.face && font->current_face() != s.face) font->select_font(s.face);
        if (kel_color_select* chooser = font->text_colour_chooser()) {
            if (s.text_colour && chooser->colour() != s.text_colour) font->set_text_colour(s.text_colour);
            // Compared after the colour has been set, so whatever that call did to the flag, the
            // state's value is the one that stands.
            if (chooser->is_defined() != s.text_colour_defined) chooser->set_defined(s.text_colour_defined);
        }
    }
}

// Rebuilds the class grid from the state: one row for each class label, the label in column 0 and
// the user's text in column 1. Anything typed in the grid and not yet taken by read is lost.
void tq_legend_view::show_grid(const tq_legend_state& s) {
    if (!strings_grid) return;
    wxGrid* g = strings_grid;
    // Holds back repainting while the table is taken apart and refilled. It must be matched by
    // EndBatch, so a return added in between would leave the grid frozen.
    g->BeginBatch();
    // Deleting needs at least one column, and later one row, hence the tests. The headings are set
    // after the new columns exist.
    if (g->GetNumberCols() > 0) g->DeleteCols(0, g->GetNumberCols());
    g->AppendCols(2);
    g->SetColLabelValue(0, kel_wx_catalogue_text(member_->classes_col_key));
    g->SetColLabelValue(1, kel_wx_catalogue_text(member_->user_strings_col_key));
    if (g->GetNumberRows() > 0) g->DeleteRows(0, g->GetNumberRows());
    g->AppendRows(static_cast<int>(s.class_labels.size()));
    for (std::size_t r = 0; r < s.class_labels.size(); ++r) {
        g->SetCellValue(static_cast<int>(r), 0, wxString::FromUTF8(s.class_labels[r]));
        // Class labels can't be edited; only column 1 is open to the user, and it is the only one
        // read takes back.
        g->SetReadOnly(static_cast<int>(r), 0);
        // There may be fewer user strings than labels: with 5 labels and 3 strings the last two
        // cells stay empty. Strings beyond the last label are not shown.
        if (r < s.user_strings.size()) g->SetCellValue(static_cast<int>(r), 1, wxString::FromUTF8(s.user_strings[r]));
    }
    // Has to follow the filling, as it measures the cell contents.
    g->AutoSize();
    g->DisableDragRowSize();
    g->DisableDragColSize();
    g->EndBatch();
}

// Updates the state in place: a field whose control is absent keeps the value it came with, so
// callers should pass the current state rather than an empty one.
void tq_legend_view::read(tq_legend_state& s) const {
    const auto ticked = [](const wxCheckBox* box, bool& value) {
        if (box) value = box->GetValue();
    };
    const auto text = [](const wxTextCtrl* field, std::string& value) {
        if (field) value = kel_utf8_of(field->GetValue());
    };
    // A box without a selection reports -1, which is not stored; the state keeps its earlier
    // index.
    const auto chosen = [](const wxRadioBox* box, std::int32_t& value) {
        if (box && box->GetSelection() >= 0) value = box->GetSelection();
    };
    ticked(show_caption, s.show_caption);
    ticked(back_square, s.back_square);
    ticked(prec_auto, s.prec_auto);
    ticked(auto_height, s.auto_height);
    ticked(invert, s.class_invert);
    ticked(auto_strings, s.auto_strings);
    text(title, s.title);
    text(caption_text, s.caption_text);
    text(prec_before, s.prec_before);
    text(prec_after, s.prec_after);
    text(height, s.height);
    chosen(halign, s.halign);
    if (col_nb) s.col_nb = col_nb->GetValue();
    chosen(right_pos, s.position);
    chosen(space, s.space);
    chosen(text_type, s.text_type);
    chosen(symbol, s.symbol);
    text(prop_title, s.prop_title);
    chosen(pres, s.pres);
    ticked(empty_symb, s.empty_symb);
    ticked(prop_invert, s.prop_invert);
    if (steps) s.steps = steps->GetValue();
    ticked(auto_values, s.auto_values);
    for (std::size_t i = 0; i < values.size(); ++i) text(values[i], s.values[i]);
    if (font) {
        // A null face is not stored, so the state keeps the one it had. The colour is taken
        // together with its defined flag, even when that flag is off.
        if (font->current_face()) s.face = font->current_face();
        if (const kel_color_select* chooser = font->text_colour_chooser()) {
            s.text_colour = chooser->colour();
            s.text_colour_defined = chooser->is_defined();
        }
    }
    if (strings_grid) {
        const wxGrid* g = strings_grid;
        const auto rows = static_cast<std::size_t>(g->GetNumberRows());
        // The list takes the length of the grid. After showing 5 labels with 3 user strings it
        // comes back with 5 entries, the last two empty if nobody typed there; strings that had no
        // row are dropped.
        s.user_strings.resize(rows);
        // A grid with fewer than two columns has no user texts to read, so the resized list is
        // left as it is.
        for (std::size_t r = 0; r < rows && g->GetNumberCols() > 1; ++r)
            s.user_strings[r] = kel_utf8_of(g->GetCellValue(static_cast<int>(r), 1));
    }
}
