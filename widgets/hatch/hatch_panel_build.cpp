// The hatch editor's controls, their layout and their wiring.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "geometry/screen/wx_text.h"
#include "geometry/screen/wxwin.h"
#include "widgets/hatch/hatch_panel.h"
#include "widgets/hatch/hatch_preview.h"
#include "widgets/hatch/hatchangle.h"
#include "widgets/hatch/hatchbar.h"

namespace {

// Creates the controls of the two pages and of the dialog around them, lays them out with sizers
// and connects their events. Each page's constructor makes its own children and sizer; build()
// puts both pages into the notebook, links the dials and bars to their fields, grids and the
// dialog, and binds the handlers on the dialog itself. Labels start as message keys, so
// translation has to come before the final fit, and binding comes last so that events raised while
// building reach no handler. The parent windows own the controls; the member pointers just refer
// to them.
constexpr int angle_field_width = 60;
constexpr int number_field_width = 80;
constexpr int grid_rows = 4;
constexpr int grid_column_width = 80;
constexpr int grid_row_height = 20;
constexpr int grid_label_size = 20;
// Room for the rows at first and a vertical scroll bar when there are
// more: the grid scrolls rather than grow.
constexpr int grid_room_width = 200;
// 20 + 4 * 20 + 4 = 104 pixels. In width, 20 for the row labels and 2 * 80 for the columns leave
// 20 of the 200 for the scroll bar.
constexpr int grid_room_height = grid_label_size + grid_rows * grid_row_height + 4;
constexpr int border = 5;

wxGrid* make_grid(wxWindow* parent, wxWindowID id) {
    auto* grid = new wxGrid(parent, id, wxDefaultPosition, wxSize(grid_room_width, grid_room_height));
    // The table must exist before the column headers below can be set.
    grid->CreateGrid(grid_rows, 2);
    // With true, the columns and rows just created are resized as well, not just later ones.
    grid->SetDefaultColSize(grid_column_width, true);
    grid->SetDefaultRowSize(grid_row_height, true);
    grid->SetColLabelSize(grid_label_size);
    grid->SetRowLabelSize(grid_label_size);
    // Column headers are not reached by the label walk.
    grid->SetColLabelValue(0, kel_wx_catalogue_text("uid_hatchline_tspace"));
    // Gap on the left, thickness on the right: on_cell_changed reads each row in this order.
    grid->SetColLabelValue(1, kel_wx_catalogue_text("uid_hatchline_tthick"));
    // In the sizer this takes the place of the grid's best size, which would grow with its rows.
    grid->SetMinSize(wxSize(grid_room_width, grid_room_height));
    return grid;
}

}  // namespace

// ==================================================================== pages

kel_hatch_panelline::kel_hatch_panelline(wxWindow* parent, wxWindowID id) : wxPanel(parent, id) {
    using p = kel_hatch_panel;
    independent = new wxCheckBox(this, p::id_independent, "uid_hatchline_hatchsep");
    rule = new wxStaticLine(this, p::id_line_rule, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL);
    divider = new wxStaticLine(this, p::id_divider, wxDefaultPosition, wxDefaultSize, wxLI_VERTICAL);
    // Entry n of each table belongs to column n, so the loop below builds both columns alike; the
    // handlers tell the columns apart by these ids.
    const int label_ids[2] = {p::id_angle1_label, p::id_angle2_label};
    const char* label_keys[2] = {"uid_hatchline_tangle1", "uid_hatchline_tangle2"};
    const int field_ids[2] = {p::id_angle1_field, p::id_angle2_field};
    const int dial_ids[2] = {p::id_dial1, p::id_dial2};
    const int bar_ids[2] = {p::id_bar1, p::id_bar2};
    const int grid_ids[2] = {p::id_grid1, p::id_grid2};
    const int button_ids[2] = {p::id_predefined1, p::id_predefined2};
    const char* button_keys[2] = {"uid_hatchline_bmp1", "uid_hatchline_bmp2"};

    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    // Creation order is also the keyboard order, so Tab runs through the first column before the
    // second.
    for (int n = 0; n < 2; ++n) {
        angle_label[n] = new wxStaticText(this, label_ids[n], label_keys[n]);
        angle_field[n] = new wxTextCtrl(this, field_ids[n], "0", wxDefaultPosition, wxSize(angle_field_width, -1));
        dial[n] = new kel_hatchangle(this, dial_ids[n]);
        bar[n] = new kel_hatchbar(this, bar_ids[n]);
        grid[n] = make_grid(this, grid_ids[n]);
        predefined[n] = new wxButton(this, button_ids[n], button_keys[n]);

        auto* angle_row = new wxBoxSizer(wxHORIZONTAL);
        angle_row->Add(angle_field[n], 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, border);
        angle_row->Add(dial[n], 0, wxALIGN_CENTER_VERTICAL);
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(angle_label[n], 0, wxALL, border);
        column->Add(angle_row, 0, wxLEFT | wxRIGHT | wxBOTTOM, border);
        column->Add(bar[n], 0, wxALL, border);
        column->Add(grid[n], 0, wxALL, border);
        column->Add(predefined[n], 0, wxALL, border);
        // Added on the second round, so the divider stands between the columns.
        if (n == 1) columns->Add(divider, 0, wxEXPAND | wxTOP | wxBOTTOM, border);
        columns->Add(column, 1, wxEXPAND);
    }
    auto* page = new wxBoxSizer(wxVERTICAL);
    page->Add(independent, 0, wxALL, border);
    page->Add(rule, 0, wxEXPAND | wxLEFT | wxRIGHT, border);
    page->Add(columns, 1, wxEXPAND);
    SetSizer(page);
}

kel_hatch_panelpoint::kel_hatch_panelpoint(wxWindow* parent, wxWindowID id) : wxPanel(parent, id) {
    using p = kel_hatch_panel;
    angle_label = new wxStaticText(this, p::id_point_angle_label, "uid_hatchpoint_tangle");
    angle_field = new wxTextCtrl(this, p::id_point_angle_field, "0", wxDefaultPosition, wxSize(angle_field_width, -1));
    dial = new kel_hatchangle(this, p::id_point_dial);
    rule = new wxStaticLine(this, p::id_point_rule, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL);
    spacing_label = new wxStaticText(this, p::id_spacing_label, "uid_hatchpoint_tspace");
    // Starts empty, as does the diameter; set_hatch fills both.
    spacing = new wxTextCtrl(this, p::id_spacing, "", wxDefaultPosition, wxSize(number_field_width, -1));
    diameter_label = new wxStaticText(this, p::id_diameter_label, "uid_hatchpoint_tthick");
    diameter = new wxTextCtrl(this, p::id_diameter, "", wxDefaultPosition, wxSize(number_field_width, -1));

    auto* angle_row = new wxBoxSizer(wxHORIZONTAL);
    angle_row->Add(angle_field, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, border);
    angle_row->Add(dial, 0, wxALIGN_CENTER_VERTICAL);
    auto* page = new wxBoxSizer(wxVERTICAL);
    page->Add(angle_label, 0, wxALL, border);
    page->Add(angle_row, 0, wxLEFT | wxRIGHT | wxBOTTOM, border);
    page->Add(rule, 0, wxEXPAND | wxALL, border);
    page->Add(spacing_label, 0, wxALL, border);
    page->Add(spacing, 0, wxLEFT | wxRIGHT | wxBOTTOM, border);
    page->Add(diameter_label, 0, wxALL, border);
    page->Add(diameter, 0, wxLEFT | wxRIGHT | wxBOTTOM, border);
    SetSizer(page);
}

// ==================================================================== dialog

void kel_hatch_panel::build() {
    use_hatch_box_ = new wxCheckBox(this, id_use_hatch, "uid_hatchpanel_withhatch");
    use_hatch_box_->SetValue(true);
    notebook_ = new wxNotebook(this, id_notebook);
    line_page_ = new kel_hatch_panelline(notebook_, id_line_page);
    point_page_ = new kel_hatch_panelpoint(notebook_, id_point_page);
    // The order of these two calls fixes the page indexes: Lines must be 0 and Points 1 to match
    // lines_page and points_page, which set_hatch and build_hatch rely on.
    notebook_->AddPage(line_page_, "uid_hatchline", true);
    notebook_->AddPage(point_page_, "uid_hatchpoint", false);
    preview_ = new kel_hatch_preview(this, id_preview);
    // wxDialog closes by itself on wxID_OK and wxID_CANCEL; on_ok depends on that, and Cancel
    // needs no handler here.
    ok_button_ = new wxButton(this, wxID_OK, "&OK");
    cancel_button_ = new wxButton(this, wxID_CANCEL, "uid_cancel");
    apply_button_ = new wxButton(this, id_apply, "uid_apply");
    reset_button_ = new wxButton(this, id_reset, "uid_reset");

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    for (wxButton* b : {ok_button_, cancel_button_, apply_button_, reset_button_}) buttons->Add(b, 0, wxALL, border);
    auto* stack = new wxBoxSizer(wxVERTICAL);
    stack->Add(use_hatch_box_, 0, wxALL, border);
    stack->Add(notebook_, 0, wxEXPAND | wxLEFT | wxRIGHT, border);
    // The preview alone has a share of 1 in this sizer, so it takes the spare height.
    stack->Add(preview_, 1, wxEXPAND | wxALL, border);
    stack->Add(buttons, 0, wxEXPAND);

    // The widgets call back into the dialog.
    for (int n = 0; n < 2; ++n) {
        // Bar n writes into grid n and dial n into angle field n. They get the dialog as well,
        // because its updating flag has to be raised around those writes.
        line_page_->bar[n]->set_grid(line_page_->grid[n]);
        line_page_->bar[n]->set_dialog(this);
        line_page_->dial[n]->set_field(line_page_->angle_field[n]);
        line_page_->dial[n]->set_dialog(this);
    }
    point_page_->dial->set_field(point_page_->angle_field);
    point_page_->dial->set_dialog(this);

    // Replaces the title given to the constructor. It is a message key, so it is set before the
    // labels are translated.
    SetTitle("uid_hatch_panel");
    kel_wxwin_translate_labels(this);
    // Comes after the translation, as the texts decide the widths. The fit replaces the size given
    // to the constructor, and centring needs the final size.
    SetSizerAndFit(stack);
    Centre(wxBOTH);

    // Many of the controls sit on the pages, but their command events travel up through the parent
    // windows, so binding by id on the dialog reaches them.
    Bind(wxEVT_CHECKBOX, &kel_hatch_panel::on_use_hatch, this, id_use_hatch);
    Bind(wxEVT_CHECKBOX, &kel_hatch_panel::on_independent, this, id_independent);
    Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &kel_hatch_panel::on_page_changed, this, id_notebook);
    for (int id : {id_angle1_field, id_angle2_field, id_point_angle_field})
        Bind(wxEVT_TEXT, &kel_hatch_panel::on_angle_text, this, id);
    for (int id : {id_spacing, id_diameter}) Bind(wxEVT_TEXT, &kel_hatch_panel::on_point_text, this, id);
    // Bound without an id, so the events of both grids arrive: on_cell_changed picks the column by
    // the event's id, and on_cell_changing treats both alike.
    Bind(wxEVT_GRID_CELL_CHANGING, &kel_hatch_panel::on_cell_changing, this);
    Bind(wxEVT_GRID_CELL_CHANGED, &kel_hatch_panel::on_cell_changed, this);
    for (int id : {id_predefined1, id_predefined2}) Bind(wxEVT_BUTTON, &kel_hatch_panel::on_predefined, this, id);
    Bind(wxEVT_BUTTON, &kel_hatch_panel::on_apply, this, id_apply);
    Bind(wxEVT_BUTTON, &kel_hatch_panel::on_reset, this, id_reset);
    Bind(wxEVT_BUTTON, &kel_hatch_panel::on_ok, this, wxID_OK);
}
