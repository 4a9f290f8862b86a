/*
 * Shows the potential analysis settings in a panel and carries edits back to the module's
 * parameters. The panel constructor creates the controls, and the handler then finds them by id,
 * so they must exist first. On loading, values go from the working tree through the model's form
 * into the controls; validating and applying read the controls back into the form before the model
 * checks it or writes it to the tree. Row k of a grid stands for row k of the matching form list.
 * A change of type goes to the model at once, which may alter that row's coefficient.
 */
#include "modules/spatial/potential/param_agbef.h"

#include <wx/combobox.h>
#include <wx/grid.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <array>
#include <new>

#include "base/graphics/color.h"
#include "geometry/screen/message_box.h"
#include "geometry/screen/window_lookup.h"
#include "geometry/screen/wx_text.h"
#include "modules/area/prj/symbol_library.h"
#include "widgets/colour/color_select.h"
#include "widgets/grid/cell_editors.h"
#include "widgets/grid/cell_renderers.h"

namespace param_agbef {

using key_list = std::array<const char*, 3>;
// The position in each of these lists is the item number kept in the form, so reordering the keys
// would change what a stored number means.
constexpr key_list data_types = {"uid_tqagbef_dat_absolute", "uid_tqagbef_dat_relative", "uid_tqagbef_dat_only_simul"};
constexpr key_list network_types = {"uid_tqagbef_map_attractive", "uid_tqagbef_map_repulsive",
                                    "uid_tqagbef_map_blocking"};
constexpr key_list sizes = {"uid_tqagbef_map_small", "uid_tqagbef_map_medium", "uid_tqagbef_map_big"};

wxArrayString texts_of(const key_list& keys) {
    wxArrayString out;
    for (const char* key : keys) out.Add(kel_wx_catalogue_text(key));
    return out;
}

// The position of the text in the list, `fallback` when it is none.
std::int32_t item_of(const key_list& keys, const wxString& text, std::int32_t fallback) {
    // Compares displayed texts, not keys, so two entries with equal text would both give the first
    // position. A cell showing the third text gives 2.
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (kel_wx_catalogue_text(keys[i]) == text) return static_cast<std::int32_t>(i);
    return fallback;
}

// The grid starts without rows; show_rows adds them. type_width applies to column 1, the type.
wxGrid* make_grid(wxWindow* parent, int id, const key_list& columns, int count, int type_width) {
    auto* grid = new wxGrid(parent, id, wxDefaultPosition, wxSize(400, 150));
    grid->CreateGrid(0, count);
    grid->SetRowLabelSize(0);
    grid->SetDefaultColSize(50);
    grid->SetDefaultRowSize(25);
    grid->SetColLabelSize(25);
    // Stops at the three keys even if count is 5; the network grid's last two headings are set by
    // the caller.
    for (int c = 0; c < count && c < static_cast<int>(columns.size()); ++c)
        grid->SetColLabelValue(c, kel_wx_catalogue_text(columns[std::size_t(c)]));
    grid->SetColSize(1, type_width);
    return grid;
}

constexpr int column(tq_agbef_column c) { return static_cast<int>(c); }

}  // namespace param_agbef

// ==================================================================== panel

tq_param_agbef::tq_param_agbef(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon) : dg_panel(frame, module, 0) {
    using namespace param_agbef;
    // This local hides the column() helper within the constructor.
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(this, tq_agbef_id_data_label, kel_wx_catalogue_text("uid_tqagbef_dat_lab")), 0, wxALL,
                4);
    wxGrid* data = make_grid(this, tq_agbef_id_data_grid,
                             {"uid_tqagbef_dat_name", "uid_tqagbef_dat_type", "uid_tqagbef_dat_coeff"}, 3, 130);
    column->Add(data, 0, wxALL, 4);
    column->Add(new wxStaticText(this, tq_agbef_id_network_label, kel_wx_catalogue_text("uid_tqagbef_map_lab")), 0,
                wxALL, 4);
    wxGrid* networks = make_grid(this, tq_agbef_id_network_grid,
                                 {"uid_tqagbef_map_name", "uid_tqagbef_map_type", "uid_tqagbef_map_coeff"}, 5, 70);
    networks->SetColLabelValue(3, kel_wx_catalogue_text("uid_tqagbef_map_style"));
    networks->SetColLabelValue(4, kel_wx_catalogue_text("uid_tqagbef_map_size"));
    column->Add(networks, 0, wxALL, 4);
    auto* colour_row = new wxBoxSizer(wxHORIZONTAL);
    colour_row->Add(
        new wxStaticText(this, tq_agbef_id_colour_label, kel_wx_catalogue_text("uid_tqagbef_prj_color_lab")), 0,
        wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    colour_row->Add(new kel_color_select(this, tq_agbef_id_colour, false, true), 0, wxALIGN_CENTER_VERTICAL);
    column->Add(colour_row, 0, wxALL, 4);
    auto* ray_row = new wxBoxSizer(wxHORIZONTAL);
    ray_row->Add(new wxStaticText(this, tq_agbef_id_ray_label, kel_wx_catalogue_text("uid_tqagbef_action_ray_lab")), 0,
                 wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    const wxArrayString rays =
        texts_of({"uid_tqagbef_actionray_small", "uid_tqagbef_actionray_medium", "uid_tqagbef_actionray_big"});
    // The list position is the action ray size itself, 0 to 2, in both loading and reading.
    ray_row->Add(new wxComboBox(this, tq_agbef_id_ray, rays[0], wxDefaultPosition, wxDefaultSize, rays, wxCB_READONLY),
                 0, wxALIGN_CENTER_VERTICAL);
    column->Add(ray_row, 0, wxALL, 4);
    // High precision comes first, so position 1 means the quick computation; load_parameters and
    // read_controls rely on that.
    wxArrayString modes;
    modes.Add(kel_wx_catalogue_text("uid_tqagbef_high_precision"));
    modes.Add(kel_wx_catalogue_text("uid_tqagbef_low_precision"));
    auto* computation = new wxRadioBox(this, tq_agbef_id_computation, kel_wx_catalogue_text("uid_tqagbef_calc_type"),
                                       wxDefaultPosition, wxDefaultSize, modes, 1, wxRA_SPECIFY_COLS);
    computation->SetSelection(0);
    column->Add(computation, 0, wxEXPAND | wxALL, 4);
    SetSizer(column);
    // Cell events travel up from both grids to the panel, so one binding serves the two and the id
    // tells them apart.
    Bind(wxEVT_GRID_CELL_CHANGED, &tq_param_agbef::on_cell_changed, this);
    // Must follow the creation of all controls, because the handler looks them up in its
    // constructor. If memory runs out the handler stays null and the panel shows its starting
    // values.
    auto* made = new (std::nothrow) tq_paramh_agbef(this, frame, module, icon);
    handler.reset(made);
    if (made && made->valid) made->load_parameters();
}

void tq_param_agbef::on_cell_changed(wxGridEvent& event) {
    // The cast gives null when there is no handler, and the event is then just passed on.
    if (auto* h = dynamic_cast<tq_paramh_agbef*>(handler.get()))
        h->on_type_changed(event.GetId() == tq_agbef_id_network_grid, event.GetRow(), event.GetCol());
    event.Skip();
}

// ==================================================================== handler

tq_paramh_agbef::tq_paramh_agbef(tq_param_agbef* owner, dg_param* owner_frame, dg_mod_gen* edited,
                                 dg_diagicon* owner_icon)
    : dg_panel_handler(owner, owner_frame, edited, owner_icon), folder_(tq_symbol_library_folder()) {
    // The model gets a bare pointer to the folder, which folder_ must keep alive as long as the
    // model uses it.
    model_ = std::make_unique<tq_agbef_panel_model>(folder_.get());
    data = kel_find_window<wxGrid>(owner, tq_agbef_id_data_grid);
    networks = kel_find_window<wxGrid>(owner, tq_agbef_id_network_grid);
    colour = kel_find_window<kel_color_select>(owner, tq_agbef_id_colour);
    ray = kel_find_window<wxComboBox>(owner, tq_agbef_id_ray);
    computation = kel_find_window<wxRadioBox>(owner, tq_agbef_id_computation);
    // One missing control makes the whole handler invalid. The helpers below use these pointers
    // unchecked, so load, apply, validate and on_type_changed test valid first.
    if (!data || !networks || !colour || !ray || !computation) valid = false;
}

// Serves both the filling of a grid and the refresh after a type change. It shows the form's text
// and lock, replacing whatever the cell held; setting a cell from code raises no change event, so
// it does not call back into on_type_changed.
void tq_paramh_agbef::show_coefficient(bool network, int row) {
    wxGrid* grid = network ? networks : data;
    const auto& rows = network ? model_->form.networks : model_->form.data;
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) return;
    const tq_agbef_row& r = rows[std::size_t(row)];
    const int c = param_agbef::column(tq_agbef_column::coefficient);
    grid->SetCellValue(row, c, wxString::FromUTF8(r.coefficient));
    grid->SetReadOnly(row, c, r.coefficient_locked);
}

void tq_paramh_agbef::show_rows(bool network) {
    using namespace param_agbef;
    wxGrid* grid = network ? networks : data;
    const auto& rows = network ? model_->form.networks : model_->form.data;
    // Rows are rebuilt from none, which keeps grid rows and form rows in step after a repeated
    // load.
    if (grid->GetNumberRows() > 0) grid->DeleteRows(0, grid->GetNumberRows());
    grid->AppendRows(static_cast<int>(rows.size()));
    const key_list& types = network ? network_types : data_types;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const int r = static_cast<int>(k);
        const tq_agbef_row& row = rows[k];
        grid->SetCellValue(r, column(tq_agbef_column::name), wxString::FromUTF8(row.name));
        grid->SetReadOnly(r, column(tq_agbef_column::name));
        // The grid takes over the editor, so each cell needs a new one. The false keeps entries to
        // the listed texts, which item_of can find again.
        grid->SetCellEditor(r, column(tq_agbef_column::type), new wxGridCellChoiceEditor(texts_of(types), false));
        // type_item is used as an index without a check, so the form must hold 0 to 2 here; the
        // same goes for size_item below.
        grid->SetCellValue(r, column(tq_agbef_column::type), kel_wx_catalogue_text(types[std::size_t(row.type_item)]));
        show_coefficient(network, r);
        if (!network) continue;
        const int s = column(tq_agbef_column::style);
        // A row with neither style keeps the grid's ordinary text cell.
        if (row.style == tq_agbef_style::symbol) {
            grid->SetCellRenderer(r, s, new kel_wxwin_symbolrenderer(20, 20));
            grid->SetCellEditor(r, s, new kel_wxwin_symboleditor(folder_.get()));
        } else if (row.style == tq_agbef_style::colour) {
            grid->SetCellRenderer(r, s, new kel_wxwin_colorrenderer);
            grid->SetCellEditor(r, s, new kel_wxwin_coloreditor);
        }
        grid->SetCellValue(r, s, wxString::FromUTF8(row.style_text));
        grid->SetCellEditor(r, column(tq_agbef_column::size), new wxGridCellChoiceEditor(texts_of(sizes), false));
        grid->SetCellValue(r, column(tq_agbef_column::size), kel_wx_catalogue_text(sizes[std::size_t(row.size_item)]));
    }
    grid->AutoSizeColumns(false);
    // The automatic sizing also changed the type column, so its fixed width, the one given in the
    // constructor, is put back.
    grid->SetColSize(column(tq_agbef_column::type), network ? 70 : 130);
}

// Copies the controls into the form without judging them. Rows are read only as far as both the
// form and the grid have them.
void tq_paramh_agbef::read_controls() {
    using namespace param_agbef;
    for (const bool network : {false, true}) {
        wxGrid* grid = network ? networks : data;
        auto& rows = network ? model_->form.networks : model_->form.data;
        const key_list& types = network ? network_types : data_types;
        for (std::size_t k = 0; k < rows.size() && static_cast<int>(k) < grid->GetNumberRows(); ++k) {
            const int r = static_cast<int>(k);
            tq_agbef_row& row = rows[k];
            // A text that is not in the list leaves the previous item in place.
            row.type_item = item_of(types, grid->GetCellValue(r, column(tq_agbef_column::type)), row.type_item);
            // Kept as typed; no conversion to a number happens here.
            row.coefficient = kel_utf8_of(grid->GetCellValue(r, column(tq_agbef_column::coefficient)));
            if (!network) continue;
            row.style_text = kel_utf8_of(grid->GetCellValue(r, column(tq_agbef_column::style)));
            row.size_item = item_of(sizes, grid->GetCellValue(r, column(tq_agbef_column::size)), row.size_item);
        }
    }
    model_->form.colour = colour->colour();
    // With nothing selected the position is negative, which becomes 0, the small ray.
    model_->form.action_ray = ray->GetSelection() >= 0 ? ray->GetSelection() : 0;
    model_->form.quick = computation->GetSelection() == 1;
}

// Reacts to the type column only, so typing a coefficient does not reset it.
void tq_paramh_agbef::on_type_changed(bool network, int row, int column) {
    if (!valid || column != param_agbef::column(tq_agbef_column::type)) return;
    wxGrid* grid = network ? networks : data;
    const param_agbef::key_list& types = network ? param_agbef::network_types : param_agbef::data_types;
    // Here -1 marks an unknown text, so that the model is left alone and not given a guessed type.
    const std::int32_t item = param_agbef::item_of(types, grid->GetCellValue(row, column), -1);
    if (item < 0) return;
    // The model goes first, because show_coefficient then displays the coefficient and lock it
    // holds for the new type.
    model_->set_type(network, static_cast<std::size_t>(row), item);
    show_coefficient(network, row);
}

// The base runs first and working_tree is tested after it; without a tree the controls keep their
// starting state.
void tq_paramh_agbef::load_parameters() {
    dg_panel_handler::load_parameters();
    if (!working_tree || !valid) return;
    model_->load(*working_tree);
    show_rows(false);
    show_rows(true);
    // With no colour in the form, the control keeps the one it has.
    if (model_->form.colour) colour->set_colour(model_->form.colour);
    ray->SetSelection(model_->form.action_ray);
    computation->SetSelection(model_->form.quick ? 1 : 0);
}

// Reads the controls again, so it does not depend on an earlier validate(). The tree is filled
// before the base's apply runs.
void tq_paramh_agbef::apply_parameters() {
    if (working_tree && valid) {
        read_controls();
        (void)model_->apply(*working_tree);
    }
    dg_panel_handler::apply_parameters();
}

bool tq_paramh_agbef::validate() {
    // An invalid handler reports success, so it does not block the dialog; apply_parameters then
    // leaves the tree untouched.
    if (!valid) return true;
    read_controls();
    // Gives the catalogue key of the message for the check that failed, or null when all passed.
    // The controls must be read just before, or the check would judge old entries.
    const char* failed = model_->failed_check();
    if (!failed) return true;
    kel_wxwin_message_box(kel_wx_catalogue_text(failed), "Message", wxOK | wxCENTRE, frame);
    return false;
}
