/*
 * Builds the wx pages of the symbol clouds' settings and moves data between their controls and a
 * panel model. The panel window only catches events and forwards them to its handler. For each one
 * the handler copies the controls into the model, lets the model react, then writes the result
 * back. The handler creates its pages first, because the controls are looked up by id among them.
 * A load then fills the model, rebuilds the symbol grid and shows the rest. Applying and
 * validating start by reading the controls, so the latest edits count.
 */
#include "modules/labels/cloud/param_cloud.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "base/io/path.h"
#include "geometry/screen/message_box.h"
#include "geometry/screen/window_lookup.h"
#include "geometry/screen/wx_text.h"
#include "modules/area/prj/symbol_library.h"
#include "widgets/colour/color_select.h"
#include "widgets/grid/cell_editors.h"
#include "widgets/grid/cell_renderers.h"

namespace param_cloud {

namespace {

wxBoxSizer* add_row(wxBoxSizer* column) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    column->Add(row, 0, wxEXPAND | wxTOP, 4);
    return row;
}

void add_label(wxWindow* page, wxBoxSizer* row, std::int32_t id, const char* key) {
    row->Add(new wxStaticText(page, id, key), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
}

wxTextCtrl* add_field(wxWindow* page, wxBoxSizer* row, std::int32_t id, int width) {
    auto* field = new wxTextCtrl(page, id, "", wxDefaultPosition, wxSize(width, -1));
    row->Add(field, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    return field;
}

// Writes only when the text differs, which leaves the caret alone in a field being typed in.
// ChangeValue is used because, unlike SetValue, it sends no text event, so showing the model does
// not look like a user edit. A null field is skipped.
void put(wxTextCtrl* field, const std::string& text) {
    if (field && kel_utf8_of(field->GetValue()) != text) field->ChangeValue(wxString::FromUTF8(text));
}

// Without the control the caller's fallback comes back; read_controls passes the model's current
// text, so a missing field changes nothing.
std::string text_of(const wxTextCtrl* field, const std::string& fallback) {
    return field ? kel_utf8_of(field->GetValue()) : fallback;
}

constexpr int column(tq_cloud_column c) { return static_cast<int>(c); }

}  // namespace

}  // namespace param_cloud

// ==================================================================== pages

tqcld_param_pan::tqcld_param_pan(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                 long style)
    : tq_legend_page(parent, id, position, size, style) {
    auto* grid = new wxGrid(this, tq_cloud_symbol_grid, wxDefaultPosition, wxSize(300, 100),
                            wxHSCROLL | wxVSCROLL | wxBORDER_SIMPLE);
    // Only a starting shape: show_grid deletes these columns and the row at load and adds one row
    // per input.
    grid->CreateGrid(1, 4);
    grid->SetDefaultColSize(50);
    grid->SetDefaultRowSize(20);
    grid->SetColLabelSize(20);
    grid->SetRowLabelSize(0);
    column_->Add(grid, 1, wxEXPAND | wxALL, 2);
    column_->Add(new wxButton(this, tq_cloud_change_colours, "uid_tqcld_change_all_colors"), 0, wxEXPAND | wxALL, 2);
    column_->Fit(this);
}

tqcld_color_pan::tqcld_color_pan(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                 long style)
    : tq_legend_page(parent, id, position, size, style) {
    wxBoxSizer* row = param_cloud::add_row(column_);
    row->Add(new wxCheckBox(this, tq_cloud_has_stroke, "uid_tqcld_has_stroke"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    row->AddStretchSpacer();
    row->Add(new kel_color_select(this, tq_cloud_stroke_colour, false, true), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    column_->Fit(this);
}

tqcld_size_pan::tqcld_size_pan(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
    : tq_legend_page(parent, id, position, size, style) {
    column_->Add(new wxCheckBox(this, tq_cloud_auto_size, "uid_tqcld_is_auto_size"), 0, wxTOP, 4);
    wxBoxSizer* row = param_cloud::add_row(column_);
    param_cloud::add_label(this, row, tq_cloud_size_label, "uid_tqcld_size_lab");
    row->AddStretchSpacer();
    param_cloud::add_field(this, row, tq_cloud_size, 80);
    row = param_cloud::add_row(column_);
    param_cloud::add_label(this, row, tq_cloud_thickness_label, "uid_tqcld_stroke_thick_lab");
    row->AddStretchSpacer();
    param_cloud::add_field(this, row, tq_cloud_thickness, 80);
    column_->Fit(this);
}

// ==================================================================== panel

// clang-format off
wxBEGIN_EVENT_TABLE(tq_param_cloud, tq_param_prj)
    EVT_GRID_CELL_CHANGED(tq_param_cloud::on_grid_changed)
    EVT_BUTTON(tq_cloud_change_colours, tq_param_cloud::on_change_colours)
    EVT_CHECKBOX(tq_cloud_has_stroke, tq_param_cloud::on_stroke)
    EVT_CHECKBOX(tq_cloud_auto_size, tq_param_cloud::on_auto_size)
    EVT_CHECKBOX(tq_cloud_show_caption, tq_param_cloud::on_show_caption)
    EVT_CHECKBOX(tq_cloud_auto_height, tq_param_cloud::on_caption_auto_height)
    EVT_CHECKBOX(tq_cloud_auto_strings, tq_param_cloud::on_auto_strings)
    EVT_SPINCTRL(tq_cloud_col_nb, tq_param_cloud::on_column_spin)
    EVT_TEXT(tq_cloud_col_nb, tq_param_cloud::on_column_count)
wxEND_EVENT_TABLE()
    // clang-format on

    tq_param_cloud::tq_param_cloud(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon)
    : tq_param_prj(frame, module, 0) {
    // Loading is a separate step after construction, since it fills the pages and uses the control
    // pointers that the handler's constructor sets up.
    handler.reset(kel_create<tq_paramh_cloud>(this, frame, module, icon));
    if (handler) handler->load_parameters();
}

void tq_param_cloud::on_grid_changed(wxGridEvent& event) {
    // Only the symbol grid's symbol column changes the cells' states.
    if (event.GetId() == tq_cloud_symbol_grid && event.GetCol() == static_cast<int>(tq_cloud_column::symbol))
        if (auto* h = dynamic_cast<tq_paramh_cloud*>(handler.get())) h->on_symbol_changed(event.GetRow());
    // Skip lets the event travel on, so other handlers of cell changes can still receive it, for
    // this grid's other columns as well as for other grids.
    event.Skip();
}
// As in the other forwarding methods, the cast gives null when no cloud handler is stored, as
// while that handler's constructor is still running. An event raised then, for instance by a
// control being created, is dropped instead of reaching a half-built object.
void tq_param_cloud::on_change_colours(wxCommandEvent&) {
    if (auto* h = dynamic_cast<tq_paramh_cloud*>(handler.get())) h->on_change_colours();
}
void tq_param_cloud::on_stroke(wxCommandEvent&) {
    if (auto* h = dynamic_cast<tq_paramh_cloud*>(handler.get())) h->on_stroke();
}
void tq_param_cloud::on_auto_size(wxCommandEvent&) {
    if (auto* h = dynamic_cast<tq_paramh_cloud*>(handler.get())) h->on_auto_size();
}
void tq_param_cloud::on_show_caption(wxCommandEvent&) {
    if (auto* h = dynamic_cast<tq_paramh_cloud*>(handler.get())) h->on_show_caption();
}
void tq_param_cloud::on_caption_auto_height(wxCommandEvent&) {
    if (auto* h = dynamic_cast<tq_paramh_cloud*>(handler.get())) h->on_caption_auto_height();
}
void tq_param_cloud::on_auto_strings(wxCommandEvent&) {
    if (auto* h = dynamic_cast<tq_paramh_cloud*>(handler.get())) h->on_auto_strings();
}
// The spin control reports its arrows and typed text as different event types; both end in the
// same handler method, so either way of changing the number has the same effect.
void tq_param_cloud::on_column_spin(wxSpinEvent&) {
    if (auto* h = dynamic_cast<tq_paramh_cloud*>(handler.get())) h->on_column_count();
}
void tq_param_cloud::on_column_count(wxCommandEvent&) {
    if (auto* h = dynamic_cast<tq_paramh_cloud*>(handler.get())) h->on_column_count();
}

// ==================================================================== handler

tq_paramh_cloud::tq_paramh_cloud(tq_param_cloud* owner, dg_param* frame, dg_mod_gen* edited, dg_diagicon* owner_icon)
    : tq_paramprj_handler(owner, frame, edited, owner_icon), legend(owner, tq_legend_member_cld()) {
    wxPanel* area = page_area();
    // Without an area to hold them no page is made, the control pointers stay null and the handler
    // is marked invalid.
    if (!area) {
        valid = false;
        return;
    }
    const tq_legend_member& m = tq_legend_member_cld();
    add_page(kel_wx_catalogue_text("uid_tqcld_param_pan"), new tqcld_param_pan(area, tq_cloud_param_page), true);
    add_page(kel_wx_catalogue_text("uid_tqcld_color_pan"), new tqcld_color_pan(area, tq_cloud_colour_page), true);
    add_page(kel_wx_catalogue_text("uid_tqcld_size_pan"), new tqcld_size_pan(area, tq_cloud_size_page), true);
    add_page(kel_wx_catalogue_text(m.caption_title), new tqcld_caption_pan(area, m.caption_page), true);
    add_page(kel_wx_catalogue_text(m.texts_title), new tqcld_captext_pan(area, m.texts_page), true);
    add_page(kel_wx_catalogue_text(m.font_title), new tqcld_capfont_pan(area, m.font_page), true);
    add_page(kel_wx_catalogue_text(m.sizes_title), new tqcld_capsize_pan(area, m.sizes_page), true);
    add_page(kel_wx_catalogue_text(m.presentation_title), new tqcld_capelem_pan(area, m.presentation_page), true);
    add_page(kel_wx_catalogue_text(m.classes_title), new tqcld_capelem_text_pan(area, m.classes_page), true);
    // The lookups search below the panel by window id, so they must follow the add_page calls. A
    // control not found stays null, which is why the methods below test each pointer before use.
    grid = kel_find_window<wxGrid>(panel, tq_cloud_symbol_grid);
    has_stroke = kel_find_window<wxCheckBox>(panel, tq_cloud_has_stroke);
    stroke_colour = kel_find_window<kel_color_select>(panel, tq_cloud_stroke_colour);
    auto_size = kel_find_window<wxCheckBox>(panel, tq_cloud_auto_size);
    size = kel_find_window<wxTextCtrl>(panel, tq_cloud_size);
    thickness = kel_find_window<wxTextCtrl>(panel, tq_cloud_thickness);
    // The view made in the initialiser list predates the pages; this one is built now that the
    // legend controls exist.
    legend = tq_legend_view(panel, m);
    if (wxGrid* captions = kel_find_window<wxGrid>(panel, tq_cloud_strings_grid)) captions->EnableGridLines(false);
    // The range matches the 1 to 12 columns that the module's own load enforces.
    if (auto* spin = kel_find_window<wxSpinCtrl>(panel, tq_cloud_col_nb)) spin->SetRange(1, 12);
    register_rules(model_.rules);
}

void tq_paramh_cloud::read_controls() {
    tq_cloud_panel_model& m = model_;
    if (grid) {
        // Both bounds are needed because the grid and the model can differ in length until
        // show_grid has run: with three model rows and the page's initial single grid row, only
        // row 0 is read. The label column is read-only and is not read back.
        for (std::size_t k = 0; k < m.rows.size() && static_cast<int>(k) < grid->GetNumberRows(); ++k) {
            const int r = static_cast<int>(k);
            m.rows[k].symbol = kel_utf8_of(grid->GetCellValue(r, param_cloud::column(tq_cloud_column::symbol)));
            m.rows[k].colour = kel_utf8_of(grid->GetCellValue(r, param_cloud::column(tq_cloud_column::colour)));
            m.rows[k].image = kel_utf8_of(grid->GetCellValue(r, param_cloud::column(tq_cloud_column::image)));
        }
    }
    if (has_stroke) m.has_stroke = has_stroke->GetValue();
    // Only the colour is taken; whether it counts as defined is decided by the model and goes the
    // other way, in show_model.
    if (stroke_colour) m.stroke_colour = stroke_colour->colour();
    if (auto_size) m.auto_size = auto_size->GetValue();
    m.size = param_cloud::text_of(size, m.size);
    m.thickness = param_cloud::text_of(thickness, m.thickness);
    legend.read(m.legend);
}

void tq_paramh_cloud::show_grid() {
    if (!grid) return;
    const tq_cloud_panel_model& m = model_;
    wxGrid* g = grid;
    // The batch holds back repainting until EndBatch, so the grid is not drawn while it is half
    // rebuilt.
    g->BeginBatch();
    // Deleting the columns and rows also drops the renderers and editors attached to their cells,
    // so nothing from an earlier load lingers when the number or kind of inputs changes.
    if (g->GetNumberCols() > 0) g->DeleteCols(0, g->GetNumberCols());
    g->AppendCols(4);
    g->SetColLabelValue(0, kel_wx_catalogue_text("uid_tqcld_data_lab"));
    g->SetColLabelValue(1, kel_wx_catalogue_text("uid_tqcld_symbols_lab"));
    g->SetColLabelValue(2, "");
    g->SetColLabelValue(3, "");
    if (g->GetNumberRows() > 0) g->DeleteRows(0, g->GetNumberRows());
    g->AppendRows(static_cast<int>(m.rows.size()));
    wxArrayString choices;
    for (const std::string& text : m.choices()) choices.Add(wxString::FromUTF8(text));
    kel_owned<kel_path> folder(tq_symbol_library_folder());
    for (std::size_t k = 0; k < m.rows.size(); ++k) {
        const int r = static_cast<int>(k);
        const tq_cloud_row& row = m.rows[k];
        g->SetCellValue(r, 0, wxString::FromUTF8(row.label));
        g->SetReadOnly(r, 0);
        // The false argument forbids free text, so the cell can only take one of the model's
        // choices. The grid takes ownership of the editor, hence a new one per cell.
        g->SetCellEditor(r, 1, new wxGridCellChoiceEditor(choices, false));
        g->SetCellValue(r, 1, wxString::FromUTF8(row.symbol));
        // A row without a colour keeps a plain empty cell; show_model installs the colour renderer
        // and editor if the model gives it one later.
        if (!row.colour.empty()) {
            g->SetCellRenderer(r, 2, new kel_wxwin_colorrenderer());
            g->SetCellEditor(r, 2, new kel_wxwin_coloreditor());
            g->SetCellValue(r, 2, wxString::FromUTF8(row.colour));
        }
        g->SetCellRenderer(r, 3, new kel_wxwin_symbolrenderer(20, 20));
        g->SetCellEditor(r, 3, new kel_wxwin_symboleditor(folder.get()));
        g->SetCellValue(r, 3, wxString::FromUTF8(row.image));
    }
    g->AutoSizeColumn(0);
    // Column 1 takes the space left, with 70 pixels held back, 40 of them for the two narrow
    // columns. With a client width of 300 and a label column of 60, width is 170: contents needing
    // 90 get 170, contents needing 200 keep 200. In a very narrow grid width turns negative and
    // the fitted size wins. Column 0 must be sized before this.
    const int width = g->GetClientSize().GetWidth() - g->GetColSize(0) - 70;
    g->AutoSizeColumn(1, false);
    g->SetColSize(1, std::max(width, g->GetColSize(1)));
    g->SetColSize(2, 20);
    g->SetColSize(3, 20);
    g->DisableDragRowSize();
    g->DisableDragColSize();
    g->EndBatch();
    show_row_states();
}

void tq_paramh_cloud::show_row_states() {
    if (!grid) return;
    for (std::size_t k = 0; k < model_.rows.size() && static_cast<int>(k) < grid->GetNumberRows(); ++k) {
        const int r = static_cast<int>(k);
        // The model says what may be edited and the grid wants the opposite, hence the negation.
        grid->SetReadOnly(r, 2, !model_.rows[k].colour_editable);
        grid->SetReadOnly(r, 3, !model_.rows[k].image_editable);
    }
}

void tq_paramh_cloud::show_model() {
    tq_cloud_panel_model& m = model_;
    if (grid) {
        for (std::size_t k = 0; k < m.rows.size() && static_cast<int>(k) < grid->GetNumberRows(); ++k) {
            const int r = static_cast<int>(k);
            const wxString colour = wxString::FromUTF8(m.rows[k].colour);
            // Only the colour column is written back here; symbol and image cells keep their text
            // until show_grid rebuilds them.
            if (grid->GetCellValue(r, 2) != colour) {
                // An empty cell may never have been given the colour renderer and editor, so they
                // are installed before the value arrives.
                if (grid->GetCellValue(r, 2).empty()) {
                    grid->SetCellRenderer(r, 2, new kel_wxwin_colorrenderer());
                    grid->SetCellEditor(r, 2, new kel_wxwin_coloreditor());
                }
                grid->SetCellValue(r, 2, colour);
            }
        }
        show_row_states();
        grid->ForceRefresh();
    }
    if (has_stroke) has_stroke->SetValue(m.has_stroke);
    if (stroke_colour) {
        if (m.stroke_colour && stroke_colour->colour() != m.stroke_colour) stroke_colour->set_colour(m.stroke_colour);
        // Set after the colour, so that the model's flag has the last word on the defined state.
        if (stroke_colour->is_defined() != m.stroke_colour_defined) stroke_colour->set_defined(m.stroke_colour_defined);
    }
    if (auto_size) auto_size->SetValue(m.auto_size);
    param_cloud::put(size, m.size);
    param_cloud::put(thickness, m.thickness);
    legend.show(m.legend);
    apply_rules(m.controls);
    if (panel) panel->Refresh();
}

void tq_paramh_cloud::load_parameters() {
    dg_panel_handler::load_parameters();
    if (!working_tree) return;
    kel_owned<kel_path> folder(tq_symbol_library_folder());
    symbols_folder_ = folder ? kel_native_of(folder.get()) : std::string();
    // The rows take the names of the inputs.
    check_idle();
    // The names must be in place before the model loads, because it builds its rows with them.
    model_.input_names = tq_input_names(module);
    model_.load(working_tree.get(), symbols_folder_);
    // The grid is rebuilt before show_model, which only updates rows that already exist.
    show_grid();
    legend.show_grid(model_.legend);
    show_model();
}

void tq_paramh_cloud::apply_parameters() {
    read_controls();
    // The model applies the values just read before the base handler does its part.
    model_.apply();
    dg_panel_handler::apply_parameters();
}

bool tq_paramh_cloud::validate() {
    read_controls();
    const std::vector<const char*> failed = model_.validate();
    // Each failed check gets its own message box, one after the other; an empty list means the
    // settings are accepted.
    for (const char* key : failed) kel_wxwin_message_box(kel_wx_catalogue_text(key), "Message", wxOK | wxCENTRE, panel);
    return failed.empty();
}

void tq_paramh_cloud::on_symbol_changed(int row) {
    // A negative row must stop here: cast to std::size_t, -1 would become a huge index.
    if (row < 0) return;
    run([this, row] { model_.on_symbol_changed(static_cast<std::size_t>(row)); });
}
void tq_paramh_cloud::on_change_colours() {
    run([this] { model_.on_change_all_colours(); });
}
void tq_paramh_cloud::on_stroke() {
    // The event carries no state along: run has already read the check box into the model, so
    // on_stroke finds the new value there. The other check boxes work alike.
    run([this] { model_.on_stroke(); });
}
void tq_paramh_cloud::on_auto_size() {
    run([this] { model_.on_auto_size(); });
}
void tq_paramh_cloud::on_show_caption() {
    run([this] { model_.on_show_caption(); });
}
void tq_paramh_cloud::on_caption_auto_height() {
    run([this] { model_.on_caption_auto_height(); });
}
void tq_paramh_cloud::on_auto_strings() {
    run([this] { model_.on_auto_strings(); });
}
void tq_paramh_cloud::on_column_count() {
    // The argument is evaluated inside the lambda, after run has read the controls, so it is the
    // number now shown and not the one before the edit.
    run([this] { model_.on_column_count(model_.legend.col_nb); });
}
