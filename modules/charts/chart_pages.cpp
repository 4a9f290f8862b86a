/*
 * Builds the controls of the parameter, colour and size pages from the ids and message keys of a
 * tq_chart_member, and reads and sets spin controls. Small helpers make the recurring shapes, and
 * each constructor stacks them in column_, which it gets from tq_legend_page. Optional parts hang
 * on an id that is not 0, so members with different parts share the constructors. Windows belong
 * to the page and nested sizers to the sizer they were added to, so nothing is deleted by hand.
 * Fit comes last because it measures what column_ holds by then.
 */
#include "modules/charts/chart_pages.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "widgets/colour/color_palette.h"
#include "widgets/colour/color_select.h"

namespace {

// For items of horizontal sizers only: vertical centring has no effect along the main direction of
// a vertical one.
const int chart_item_flags = wxALL | wxALIGN_CENTER_VERTICAL;

void chart_check_line(wxWindow* page, wxBoxSizer* column, std::int32_t id, const char* key) {
    auto* box = new wxCheckBox(page, id, key);
    box->SetValue(false);
    column->Add(box, 0, wxALL, 2);
}

// A row: the label, a stretch spacer taking the free width.
wxBoxSizer* chart_row(wxWindow* page, wxBoxSizer* column, std::int32_t label, const char* key) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    column->Add(row, 0, wxALL | wxEXPAND, 0);
    row->Add(new wxStaticText(page, label, key), 0, chart_item_flags, 2);
    // Proportion 1 gives the spacer the spare width, so what the caller adds next ends up at the
    // right edge.
    row->Add(5, 5, 1, chart_item_flags, 5);
    return row;
}

wxTextCtrl* chart_field(wxWindow* page, std::int32_t id, int width) {
    return new wxTextCtrl(page, id, "", wxDefaultPosition, wxSize(width, -1));
}

// A row of the flow colour page: the fixed gap that indents it first.
wxBoxSizer* chart_indented_row(wxBoxSizer* column) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    column->Add(row, 0, wxALL | wxEXPAND, 0);
    row->Add(5, 5, 0, chart_item_flags, 5);
    return row;
}

// A column of two palette choices, the lower one after its label.
wxBoxSizer* chart_palette_column(wxWindow* page, std::int32_t upper, std::int32_t label, const char* key,
                                 std::int32_t lower) {
    // No choices are passed, so these read-only lists offer nothing until entries are appended to
    // them.
    const auto combo = [page](std::int32_t id) {
        return new wxComboBox(page, id, "", wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_READONLY);
    };
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(combo(upper), 1, wxALL | wxEXPAND, 2);
    column->Add(new wxStaticText(page, label, key), 0, wxALL, 2);
    column->Add(combo(lower), 1, wxALL | wxEXPAND, 2);
    return column;
}

}  // namespace

// The order of creation is also the tab order, which wxWidgets derives from it by default, so
// moving a block changes both.
tq_chart_param_page::tq_chart_param_page(wxWindow* parent, wxWindowID id, const tq_chart_member& m,
                                         const wxPoint& position, const wxSize& size, long style)
    : tq_legend_page(parent, id, position, size, style) {
    if (m.curve_group) {
        auto* group = new wxStaticBoxSizer(
            new wxStaticBox(this, m.curve_group, m.curve_group_key ? m.curve_group_key : ""), wxHORIZONTAL);
        column_->Add(group, 0, wxALL | wxEXPAND, 0);
        wxArrayString items;
        items.Add(m.curve_ray_key);
        items.Add(m.curve_dist_key);
        auto* choice =
            new wxRadioBox(this, m.curve_choice, "", wxDefaultPosition, wxDefaultSize, items, 1, wxRA_SPECIFY_ROWS);
        choice->SetSelection(0);
        group->Add(choice, 0, chart_item_flags, 0);
        group->Add(chart_field(this, m.curve, 80), 0, chart_item_flags, 2);
    }
    for (std::size_t i = 0; i < m.checks.size(); ++i)
        if (m.checks[i]) chart_check_line(this, column_, m.checks[i], m.check_keys[i]);
    for (std::size_t i = 0; i < m.row_fields.size(); ++i) {
        // The field id decides, not the label id, and a gap does not end the loop: field ids {7,
        // 0, 9} give the first and third rows.
        if (!m.row_fields[i]) continue;
        wxBoxSizer* row = chart_row(this, column_, m.row_labels[i], m.row_keys[i]);
        row->Add(chart_field(this, m.row_fields[i], 100), 0, chart_item_flags, 2);
    }
    // x stands for the whole offset row: a member that sets it has to give the y and label ids
    // too, as they are used unchecked.
    if (m.x) {
        wxBoxSizer* row = chart_row(this, column_, m.delta_label, m.delta_key);
        row->Add(new wxStaticText(this, m.x_label, m.x_key), 0, chart_item_flags, 2);
        row->Add(chart_field(this, m.x, 50), 0, chart_item_flags, 2);
        row->Add(new wxStaticText(this, m.y_label, m.y_key), 0, chart_item_flags, 2);
        row->Add(chart_field(this, m.y, 50), 0, chart_item_flags, 2);
    }
    if (m.closing_check) chart_check_line(this, column_, m.closing_check, m.closing_check_key);
    column_->Fit(this);
}

// The strip and the stroke colour are found again by id with FindWindow, which searches this
// page's children, so their ids must differ from those of the page's other controls.
tq_chart_colour_page::tq_chart_colour_page(wxWindow* parent, wxWindowID id, const tq_chart_member& m,
                                           const wxPoint& position, const wxSize& size, long style)
    : tq_legend_page(parent, id, position, size, style) {
    (void)new kel_color_palette(this, m.strip, 300, 50);
    (void)new kel_color_select(this, m.stroke_colour, false, false);
    // A member with a fill check gets no change_all button; one without it gets neither the
    // automatic palette nor the palette choices.
    if (m.has_fill) {
        chart_check_line(this, column_, m.has_fill, m.has_fill_key);
        column_->Add(5, 5, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
        auto* automatic = new wxCheckBox(this, m.auto_palette, m.auto_palette_key);
        automatic->SetValue(false);
        chart_indented_row(column_)->Add(automatic, 0, chart_item_flags, 2);
        chart_indented_row(column_)->Add(FindWindow(m.strip), 1, chart_item_flags, 2);
        wxBoxSizer* choices = chart_indented_row(column_);
        choices->Add(chart_palette_column(this, m.ramps, m.hatch_line_label, m.hatch_line_key, m.hatch_lines), 1,
                     chart_item_flags, 0);
        choices->Add(chart_palette_column(this, m.multicolours, m.hatch_point_label, m.hatch_point_key, m.hatch_points),
                     1, chart_item_flags, 0);
    } else {
        column_->Add(FindWindow(m.strip), 0, wxALL | wxEXPAND, 2);
        column_->Add(new wxButton(this, m.change_all, m.change_all_key), 0, wxALL | wxEXPAND, 2);
    }
    column_->Add(new wxStaticLine(this, wxID_STATIC, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL), 0,
                 wxEXPAND | wxTOP | wxBOTTOM, 10);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    column_->Add(row, 0, wxALL | wxEXPAND, 0);
    auto* stroke = new wxCheckBox(this, m.has_stroke, m.has_stroke_key);
    stroke->SetValue(false);
    row->Add(stroke, 0, chart_item_flags, 2);
    row->Add(5, 5, 1, chart_item_flags, 5);
    row->Add(FindWindow(m.stroke_colour), 0, chart_item_flags, 2);
    column_->Fit(this);
}

tq_chart_size_page::tq_chart_size_page(wxWindow* parent, wxWindowID id, const tq_chart_member& m,
                                       const wxPoint& position, const wxSize& size, long style)
    : tq_legend_page(parent, id, position, size, style) {
    chart_check_line(this, column_, m.auto_size, m.auto_size_key);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    column_->Add(row, 0, wxALL | wxEXPAND, 0);
    wxArrayString modes;
    modes.Add(m.max_size_key);
    modes.Add(m.val_size_key);
    // One column stacks the two modes, where the curve choice uses one row. With proportion 1 the
    // box takes the spare width and the two field columns keep theirs.
    row->Add(new wxRadioBox(this, m.size_mode, "", wxDefaultPosition, wxDefaultSize, modes, 1, wxRA_SPECIFY_COLS), 1,
             chart_item_flags, 2);
    const auto add_column = [&](std::int32_t label, const char* key, std::int32_t field) {
        auto* column = new wxBoxSizer(wxVERTICAL);
        row->Add(column, 0, chart_item_flags, 0);
        column->Add(new wxStaticText(this, label, key), 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 2);
        column->Add(chart_field(this, field, 80), 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 2);
    };
    add_column(m.size_label, m.size_key, m.size);
    add_column(m.value_label, m.value_key, m.value);
    if (m.third) {
        wxBoxSizer* third = chart_row(this, column_, m.third_label, m.third_key);
        third->Add(chart_field(this, m.third, 80), 0, chart_item_flags, 2);
    }
    if (m.fourth) {
        wxBoxSizer* fourth = chart_row(this, column_, m.fourth_label, m.fourth_key);
        fourth->Add(chart_field(this, m.fourth, 80), 0, chart_item_flags, 2);
    }
    column_->Fit(this);
}

// With 5 committed, the text "40" gives 40, while "" and "4x" give 5; no range is applied here.
// After a failed conversion the value is read again, so the result does not depend on what ToLong
// left in `typed`.
long tq_chart_spin_typed(const wxSpinCtrl& spin) {
    long typed = spin.GetValue();
    const wxString text = spin.GetTextValue();
    if (!text.empty() && !text.ToLong(&typed)) typed = spin.GetValue();
    return typed;
}

// Value and text can disagree: with 12 committed, "40" typed and 12 kept, the value matches but
// the text does not, and SetValue rewrites it. When both match, the control is left untouched.
void tq_chart_spin_show(wxSpinCtrl& spin, long kept) {
    if (spin.GetValue() != kept || spin.GetTextValue() != wxString::Format("%ld", kept))
        spin.SetValue(static_cast<int>(kept));
}
