/*
 * Builds the panel of a factor analysis and the handler that runs it: axis choice, grid, save
 * button, factor plane and eigenvalue bars. The handler copies the panel's control pointers and
 * works on them directly, moving axes between the controls and the working tree: load_axes fills
 * the controls, validate checks their texts, apply_parameters writes them back. The draw methods
 * build a new chart and hand it to a view. Sizes follow one direction: the grid's content sets its
 * width, the layout follows, and on_size fits both views into what remains.
 */
#include "modules/statistics/factor/param_factor.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/grid.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "base/io/path.h"
#include "base/system/date.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "catalogue/local.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/module_icon.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/screen/file_tool.h"
#include "geometry/screen/wx_text.h"
#include "modules/statistics/factor/factor_labels.h"
#include "modules/statistics/factor/factor_panel_model.h"
#include "modules/statistics/factor/statistics_panel.h"

namespace {

// The panel's height the two views leave to the rest, and the views' part
// of it.
constexpr int rows_outside_views = 130;
constexpr int axis_field_width = 50;
// Pixels the grid keeps beside its columns and scroll bar.
constexpr int grid_margin = 4;

std::int32_t integer_of(kel_data_tree* tree, const char* key, std::int32_t fallback) {
    kel_data_tree* node = tree ? kel_dt_typed_child(tree, key, kel_dt_integer) : nullptr;
    return node ? node->get_integer() : fallback;
}

std::string factor_field_text(const wxTextCtrl* field) {
    return field ? field->GetValue().utf8_string() : std::string();
}

}  // namespace

// ==================================================================== panel

tq_param_factor::tq_param_factor(dg_param* frame, dg_mod_gen* module, const tq_factor_panel_keys& keys)
    : dg_panel(frame, module, 0) {
    auto* columns = new wxBoxSizer(wxHORIZONTAL);

    auto* left = new wxBoxSizer(wxVERTICAL);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, kel_wx_catalogue_text(keys.axis_box));
    // The order matters: index 0 means all axes and 1 two axes, as load_axes and apply_parameters
    // read it.
    const wxString choices[] = {kel_wx_catalogue_text(keys.all_axes), kel_wx_catalogue_text(keys.two_axes)};
    axes = new wxRadioBox(box->GetStaticBox(), tq_factor_id_axes, wxString(), wxDefaultPosition, wxDefaultSize, 2,
                          choices, 1, wxRA_SPECIFY_COLS);
    box->Add(axes, 0, wxALL, 2);
    const auto axis_row = [&](const char* key, int id, wxTextCtrl*& field, const char* initial) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, kel_wx_catalogue_text(key)), 0,
                 wxALIGN_CENTER_VERTICAL | wxALL, 2);
        field = new wxTextCtrl(box->GetStaticBox(), id, initial, wxDefaultPosition, wxSize(axis_field_width, -1));
        row->Add(field, 0, wxALL, 2);
        box->Add(row, 0);
    };
    axis_row(keys.axis1, tq_factor_id_axis1, axis1, "1");
    axis_row(keys.axis2, tq_factor_id_axis2, axis2, "2");
    left->Add(box, 0, wxALL, 2);
    grid = new wxGrid(this, tq_factor_id_grid);
    grid->CreateGrid(1, 2);
    grid->SetDefaultColSize(100);
    grid->SetDefaultRowSize(25);
    grid->SetColLabelSize(25);
    grid->SetRowLabelSize(0);
    grid->EnableEditing(false);
    // Its height is the sizer's (the rows scroll), never its rows'.
    grid->SetMinSize(wxSize(-1, grid->GetColLabelSize() + 2 * grid->GetDefaultRowSize()));
    left->Add(grid, 1, wxEXPAND | wxALL, 2);
    save = new wxButton(this, tq_factor_id_save, kel_wx_catalogue_text(keys.save));
    left->Add(save, 0, wxALL, 2);
    columns->Add(left, 0, wxEXPAND);

    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(new wxStaticText(this, wxID_ANY, kel_wx_catalogue_text(keys.plane_legend)), 0, wxALL, 2);
    plane = new kel_wxdom(this, tq_factor_id_plane);
    plane->SetMinSize(wxSize(200, 200));
    // The plane and the bars share the free height 2 to 1, the same split on_size uses when it
    // fits them.
    right->Add(plane, 2, wxEXPAND | wxALL, 2);
    right->Add(tq_statistics_graph_button(this, tq_factor_id_plane_graph), 0, wxALL, 1);
    bars = new kel_wxdom(this, tq_factor_id_bars);
    bars->SetMinSize(wxSize(200, 100));
    bars->search_enabled = false;
    right->Add(bars, 1, wxEXPAND | wxALL, 2);
    right->Add(tq_statistics_graph_button(this, tq_factor_id_bars_graph), 0, wxALL, 1);
    columns->Add(right, 1, wxEXPAND);
    SetSizer(columns);
    Bind(wxEVT_SIZE, &tq_param_factor::on_size, this);
}

void tq_param_factor::on_size(wxSizeEvent& event) {
    // A size event can come while no handler is set; the cast then gives null and the event is
    // only passed on. Skip is needed for the sizer's own layout to run.
    if (auto* h = dynamic_cast<tq_paramh_factor*>(handler.get())) h->on_size(GetClientSize());
    event.Skip();
}

// ==================================================================== handler

tq_paramh_factor::tq_paramh_factor(tq_param_factor* owner, dg_param* owner_frame, dg_mod_gen* edited,
                                   dg_diagicon* owner_icon)
    : dg_panel_handler(owner, owner_frame, edited, owner_icon) {
    axes = owner->axes;
    axis1 = owner->axis1;
    axis2 = owner->axis2;
    grid = owner->grid;
    plane = owner->plane;
    bars = owner->bars;
    // One missing control leaves the handler invalid and none of the three buttons bound.
    if (!axes || !axis1 || !axis2 || !grid || !plane || !bars || !owner->save) {
        valid = false;
        return;
    }
    // Button events travel up from the button to the panel, so they are caught here by id. The
    // lambdas keep this handler's address, so it must live as long as the panel can send them.
    owner->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { (void)save_lines(results_lines()); }, tq_factor_id_save);
    owner->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { (void)show_plane_graph(); }, tq_factor_id_plane_graph);
    owner->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { (void)show_eigenvalue_graph(); }, tq_factor_id_bars_graph);
}

bool tq_paramh_factor::module_has_results() const {
    if (!module) return false;
    // The idle check comes before the module's state is read. Without an icon or a module handler
    // it is passed over.
    if (icon)
        if (const dg_diagram_handler* h = icon->module_handler()) h->check_worker_idle();
    return module->is_done() && !module->has_failed();
}

void tq_paramh_factor::draw_eigenvalue_chart(const std::vector<double>& eigenvalues,
                                             const std::vector<std::pair<std::string, std::string>>& rows,
                                             const char* value_key, const char* percent_key) {
    if (!bars || !grid) return;
    const wxSize size = bars->GetClientSize();
    auto chart = kel_make<kel_vect_list>();
    if (!chart) return;
    tq_factor_bar_frame frame;
    // Leaving here, before anything is replaced, keeps the old bars together with the old grid.
    if (!tq_build_eigenvalue_chart(eigenvalues, size.x, size.y, *chart, frame)) return;
    {
        // The block ends the guard before fit_grid, whose on_size takes a new one on the same
        // view.
        kel_layers_guard hold(*bars);
        bars->set_extent_and_device_area(frame.extent, frame.device_area);
        tq_statistics_show_chart(*bars, std::move(chart), false);
    }
    // Old columns and rows are removed first, so that eight rows of an earlier run followed by
    // three new ones leave three.
    if (grid->GetNumberCols() > 0) grid->DeleteCols(0, grid->GetNumberCols());
    grid->AppendCols(2);
    grid->SetColLabelValue(0, kel_wx_catalogue_text(value_key));
    grid->SetColLabelValue(1, kel_wx_catalogue_text(percent_key));
    if (grid->GetNumberRows() > 0) grid->DeleteRows(0, grid->GetNumberRows());
    grid->AppendRows(static_cast<int>(rows.size()));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        grid->SetCellValue(static_cast<int>(r), 0, wxString::FromUTF8(rows[r].first));
        grid->SetCellValue(static_cast<int>(r), 1, wxString::FromUTF8(rows[r].second));
        grid->SetReadOnly(static_cast<int>(r), 0);
        grid->SetReadOnly(static_cast<int>(r), 1);
    }
    // False keeps the fitted widths from becoming minimum widths, so columns can still be made
    // narrower.
    grid->AutoSizeColumns(false);
    grid->AutoSizeRows(false);
    grid->EnableEditing(false);
    fit_grid();
    // Zoomed last, once fit_grid has settled the size of the view.
    bars->zoom_to_fit_window();
    bars->Refresh();
}

void tq_paramh_factor::fit_grid() {
    // The columns' width and a vertical scroll bar (overlay bars measure
    // 0), and at least the labels and two rows high: the sizer gives the
    // grid the height the axes and the save button leave, and the grid
    // scrolls its rows within it.
    int width = grid->GetRowLabelSize() + 2 * grid->GetWindowBorderSize().x;
    // With no row labels, a border of 1, columns of 80 and 90 and a 17 pixel scroll bar, the width
    // is 0 + 2 + 170 + 17 + 4 = 193.
    for (int c = 0; c < grid->GetNumberCols(); ++c) width += grid->GetColSize(c);
    // The metric is -1 where the platform has none, which max turns into 0.
    width += std::max(0, wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, grid)) + grid_margin;
    grid->SetMinSize(wxSize(width, grid->GetColLabelSize() + 2 * grid->GetDefaultRowSize()));
    if (!panel) return;
    // Laid out first, because on_size reads the grid's actual width.
    panel->Layout();
    // The grid's width moves the views: fitted again.
    on_size(panel->GetClientSize());
}

void tq_paramh_factor::draw_factor_plane(const tq_factor_plane_data& data) {
    if (!plane) return;
    const wxSize size = plane->GetClientSize();
    // The shorter side makes a square, which keeps one scale on both axes: 300 by 180 gives 180.
    // The lower bound 1 keeps the device area from being empty while the view has no size.
    const double s = std::clamp(std::min(size.x, size.y), 1, 1000000);
    auto chart = kel_make<kel_vect_list>();
    if (!chart) return;
    tq_build_factor_plane(data, *chart);
    {
        kel_layers_guard hold(*plane);
        plane->set_extent_and_device_area(kel_bounds({0, 0, 0}, {tq_factor_plane_world, tq_factor_plane_world, 0}),
                                          kel_bounds({0, 0, 0}, {s, s, 0}));
        tq_statistics_show_chart(*plane, std::move(chart), true);
    }
    plane->zoom_to_fit_window();
    plane->Refresh();
}

void tq_paramh_factor::on_size(const wxSize& size) {
    if (!plane || !bars || !grid) return;
    // A panel of 600 by 430 with a grid 220 wide leaves 360 for the width and 300 for the room, so
    // the plane asks for 200 in height and the bars for 100. On a small panel both can be
    // negative; they go through tq_statistics_view_side before use.
    const int width = size.x - grid->GetSize().x - 20;
    const int room = size.y - rows_outside_views;
    {
        kel_layers_guard hold(*plane);
        plane->zoom_to_fit(tq_statistics_view_side(width), tq_statistics_view_side(2 * room / 3));
    }
    {
        kel_layers_guard hold(*bars);
        bars->zoom_to_fit(tq_statistics_view_side(width), tq_statistics_view_side(room / 3));
    }
    if (panel) panel->Refresh();
}

dg_graph* tq_paramh_factor::show_graph(kel_wxdom* view) {
    if (!view || !module || !icon) return nullptr;
    kel_string title;
    tq_statistics_graph_title(module, title);
    return show_graph_dialog(*view, &title, nullptr);
}

dg_graph* tq_paramh_factor::show_plane_graph() { return show_graph(plane); }

dg_graph* tq_paramh_factor::show_eigenvalue_graph() { return show_graph(bars); }

void tq_paramh_factor::show_message(const char* key) { tq_statistics_message(frame, key); }

bool tq_paramh_factor::save_lines(const std::vector<std::string>& lines) {
    // The catalogue has no text for the title's key: the key shows.
    return tq_statistics_save_lines(frame, "di_save", lines);
}

tq_paramh_factor::loaded_axes tq_paramh_factor::load_axes() {
    loaded_axes out;
    kel_data_tree* tree = working_tree.get();
    const kel_data_tree* all = tree ? kel_dt_typed_child(tree, "all_axis", kel_dt_boolean) : nullptr;
    out.axis1 = integer_of(tree, "axis1", 1);
    out.axis2 = integer_of(tree, "axis2", 2);
    // Negative sizes become 0 before the cast; -1 would otherwise turn into 4294967295.
    out.individuals = static_cast<std::uint32_t>(std::max(0, integer_of(tree, "ind_nb", 1)));
    out.variables = static_cast<std::uint32_t>(std::max(0, integer_of(tree, "var_nb", 1)));
    axes->SetSelection(all && all->get_boolean() ? 0 : 1);
    // ChangeValue, unlike SetValue, sends no text event, so filling the fields does not look like
    // typing by the user.
    axis1->ChangeValue(wxString::Format("%d", out.axis1));
    axis2->ChangeValue(wxString::Format("%d", out.axis2));
    return out;
}

void tq_paramh_factor::apply_parameters() {
    if (valid && working_tree) {
        (void)working_tree->set_child_boolean("all_axis", axes->GetSelection() == 0 ? 1 : 0);
        std::int32_t axis = 0;
        // A text that is no integer leaves the stored axis as it was. Range is not tested here;
        // that is validate's part.
        if (tq_factor_read_axis(factor_field_text(axis1), axis)) (void)working_tree->set_child_integer("axis1", axis);
        if (tq_factor_read_axis(factor_field_text(axis2), axis)) (void)working_tree->set_child_integer("axis2", axis);
    }
    // The base runs last so that it finds the new axes in the tree, and it runs for an invalid
    // handler too.
    dg_panel_handler::apply_parameters();
}

bool tq_paramh_factor::validate() {
    // Every failed check gets its own message before the answer is given. Without results the
    // texts are accepted unread, whatever axis_range returns.
    const std::vector<const char*> failed =
        tq_factor_check_axes(module_has_results(), axis_range(), factor_field_text(axis1), factor_field_text(axis2));
    for (const char* key : failed) show_message(key);
    return failed.empty();
}

void tq_paramh_factor::add_save_rules(const char* show_rule, const char* hide_rule) {
    auto* show = new (std::nothrow) dg_param_status(show_rule);
    if (!show) {
        valid = false;
        return;
    }
    // The button is entered before make_inverse is called, so the inverse is made from the
    // complete rule.
    show->add_enabled_id(tq_factor_id_save);
    add_status(show);
    if (dg_param_status* hide = show->make_inverse(hide_rule)) add_status(hide);
}
