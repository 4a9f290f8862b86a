/*
 * Builds the settings panel and moves values between its controls and the module's parameter tree.
 * The panel class creates the windows and passes their events on; the handler looks the same
 * windows up by id and keeps a model that holds the form. Loading goes from tree to model to
 * controls. Applying and validating first read the controls back into the model, which then writes
 * the tree or lists the failed checks. Loading, applying, validating and the event methods test
 * `valid` before they touch a control, since a window that was not found is a null pointer.
 */
#include "modules/spatial/siting/param_agaft.h"

#include <wx/combobox.h>
#include <wx/grid.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <new>

#include "geometry/screen/message_box.h"
#include "geometry/screen/window_lookup.h"
#include "geometry/screen/wx_text.h"
#include "modules/area/prj/param_prj.h"
#include "modules/area/prj/symbol_library.h"
#include "widgets/grid/cell_editors.h"
#include "widgets/grid/cell_renderers.h"

namespace param_agaft {

// The enumerators serve both as grid columns and as indexes into a row's `has` flags, so their
// values must follow the order of the column labels set in the panel's constructor.
constexpr int column(tq_agaft_column c) { return static_cast<int>(c); }

// A frame without label around a radio button, a field 80 pixels wide and
// the text beside it.
void add_choice(wxWindow* parent, wxSizer* into, int box_id, int radio_id, const char* radio_key, long radio_style,
                wxWindow* before_field, int field_id, int text_id, const char* text_key) {
    // The radio button, field and text are children of `parent`, which destroys them; the sizer
    // only places them. `before_field` may be null, and then nothing stands between the button and
    // the field.
    auto* box = new wxStaticBoxSizer(new wxStaticBox(parent, box_id, wxString()), wxHORIZONTAL);
    box->Add(new wxRadioButton(parent, radio_id, kel_wx_catalogue_text(radio_key), wxDefaultPosition, wxDefaultSize,
                               radio_style),
             0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    if (before_field) box->Add(before_field, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    box->Add(new wxTextCtrl(parent, field_id, wxString(), wxDefaultPosition, wxSize(80, -1)), 0,
             wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    // Wide enough for the numbers the handler appends, so that the frame
    // laid out before the load shows them whole.
    auto* text = new wxStaticText(parent, text_id, kel_wx_catalogue_text(text_key));
    text->SetMinSize(text->GetTextExtent(kel_wx_catalogue_text(text_key) + "000 000 000 x 000 000 000"));
    box->Add(text, 1, wxALIGN_CENTER_VERTICAL);
    into->Add(box, 0, wxEXPAND | wxALL, 4);
}

}  // namespace param_agaft

// ==================================================================== panel

tq_param_agaft::tq_param_agaft(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon) : dg_panel(frame, module, 0) {
    using namespace param_agaft;
    // This local sizer hides param_agaft::column() for the rest of the constructor.
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* option = new wxStaticBoxSizer(
        new wxStaticBox(this, tq_agaft_id_option_box, kel_wx_catalogue_text("uid_tqagaft_option")), wxVERTICAL);
    // wxRB_GROUP starts a group, and the next radio button, created with style 0, joins it, so
    // setting one clears the other. A radio button created between the two would join as well.
    add_choice(this, option, tq_agaft_id_distance_box, tq_agaft_id_distance_radio, "uid_tqagaft_distance_opt",
               wxRB_GROUP, nullptr, tq_agaft_id_distance, tq_agaft_id_dimensions, "uid_tqagaft_distance_txt");
    // Read-only, so the user can choose a listed input but not type a name.
    auto* combo = new wxComboBox(this, tq_agaft_id_objective_data, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                                 nullptr, wxCB_READONLY);
    add_choice(this, option, tq_agaft_id_objective_box, tq_agaft_id_objective_radio, "uid_tqagaft_objective_opt", 0,
               combo, tq_agaft_id_objective, tq_agaft_id_total, "uid_tqagaft_objective_txt");
    column->Add(option, 0, wxEXPAND | wxALL, 4);
    auto* grid = new wxGrid(this, tq_agaft_id_sites_grid, wxDefaultPosition, wxSize(350, 150));
    // Starts with no rows; show_rows() adds them on loading.
    grid->CreateGrid(0, 4);
    // show_rows() works out the grid's width as 4 * 50, so a new column width or count has to be
    // changed there too.
    grid->SetDefaultColSize(50);
    grid->SetDefaultRowSize(25);
    grid->SetColLabelSize(25);
    const char* labels[] = {"uid_tqagaft_image_lab", "uid_tqagaft_size_lab", "uid_tqagaft_circle_color_lab",
                            "uid_tqagaft_circle_shadow_lab"};
    for (int c = 0; c < 4; ++c) grid->SetColLabelValue(c, kel_wx_catalogue_text(labels[c]));
    column->Add(grid, 0, wxALL, 4);
    auto* sites_row = new wxBoxSizer(wxHORIZONTAL);
    sites_row->Add(new wxStaticText(this, tq_agaft_id_sites_label, kel_wx_catalogue_text("uid_tqagaft_sites_lab"),
                                    wxDefaultPosition, wxSize(150, -1)),
                   0, wxRIGHT, 6);
    sites_row->Add(new wxTextCtrl(this, tq_agaft_id_sites_text, wxString(), wxDefaultPosition, wxSize(-1, 120),
                                  wxTE_MULTILINE | wxTE_READONLY),
                   1, wxEXPAND);
    column->Add(sites_row, 1, wxEXPAND | wxALL, 4);
    SetSizer(column);
    // Bound on the panel by id, which works because command events travel from a control up to its
    // parent.
    Bind(wxEVT_RADIOBUTTON, &tq_param_agaft::on_option, this, tq_agaft_id_distance_radio);
    Bind(wxEVT_RADIOBUTTON, &tq_param_agaft::on_option, this, tq_agaft_id_objective_radio);
    Bind(wxEVT_COMBOBOX, &tq_param_agaft::on_objective_data, this, tq_agaft_id_objective_data);
    // Made last, because its constructor looks up by id the controls created above. The nothrow
    // form gives null when memory runs out, and the panel then stays without a handler.
    auto* made = new (std::nothrow) tq_paramh_agaft(this, frame, module, icon);
    handler.reset(made);
    // A handler that is not valid is kept but not loaded, so the controls stay as created.
    if (made && made->valid) made->load_parameters();
}

void tq_param_agaft::on_option(wxCommandEvent&) {
    // The cast of a null handler gives null, so an event without a handler does nothing.
    if (auto* h = dynamic_cast<tq_paramh_agaft*>(handler.get())) h->on_option_changed();
}

void tq_param_agaft::on_objective_data(wxCommandEvent&) {
    if (auto* h = dynamic_cast<tq_paramh_agaft*>(handler.get())) h->on_objective_data_changed();
}

// ==================================================================== handler

tq_paramh_agaft::tq_paramh_agaft(tq_param_agaft* owner, dg_param* owner_frame, dg_mod_gen* edited,
                                 dg_diagicon* owner_icon)
    : dg_panel_handler(owner, owner_frame, edited, owner_icon), folder_(tq_symbol_library_folder()) {
    // folder_ was set in the initialiser list and can be used here. It keeps the ownership; the
    // model, and later the symbol editors, get a plain pointer.
    model_ = std::make_unique<tq_agaft_panel_model>(folder_.get());
    distance_radio = kel_find_window<wxRadioButton>(owner, tq_agaft_id_distance_radio);
    distance = kel_find_window<wxTextCtrl>(owner, tq_agaft_id_distance);
    dimensions = kel_find_window<wxStaticText>(owner, tq_agaft_id_dimensions);
    objective_radio = kel_find_window<wxRadioButton>(owner, tq_agaft_id_objective_radio);
    objective_data = kel_find_window<wxComboBox>(owner, tq_agaft_id_objective_data);
    objective = kel_find_window<wxTextCtrl>(owner, tq_agaft_id_objective);
    total = kel_find_window<wxStaticText>(owner, tq_agaft_id_total);
    sites = kel_find_window<wxGrid>(owner, tq_agaft_id_sites_grid);
    sites_text = kel_find_window<wxTextCtrl>(owner, tq_agaft_id_sites_text);
    // All nine controls are needed, as the other methods use them without testing them one by one.
    // The return also leaves the panel rules unregistered.
    if (!distance_radio || !distance || !dimensions || !objective_radio || !objective_data || !objective || !total ||
        !sites || !sites_text) {
        valid = false;
        return;
    }
    if (!tq_register_panel_rules(*this, model_->book)) valid = false;
}

void tq_paramh_agaft::show_rules() {
    // Carries the states that the model has worked out over to the windows. Loading and a change
    // of option both call this after changing the model.
    for (const std::string& name : model_->controls.take_applied()) apply_status(name.c_str());
}

void tq_paramh_agaft::show_rows() {
    using namespace param_agaft;
    const std::vector<tq_agaft_row>& rows = model_->form.rows;
    // The old rows go first, so loading again replaces them instead of adding to them.
    if (sites->GetNumberRows() > 0) sites->DeleteRows(0, sites->GetNumberRows());
    // Without sites the grid stays empty, and the fonts and sizes below are not set.
    if (rows.empty()) return;
    sites->AppendRows(static_cast<int>(rows.size()));
    wxArrayString sizes;
    for (const tq_agaft_size s : {tq_agaft_size::small, tq_agaft_size::medium, tq_agaft_size::big})
        sizes.Add(wxString::FromUTF8(tq_agaft_panel_model::size_text(s)));
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const int r = static_cast<int>(k);
        const tq_agaft_row& row = rows[k];
        sites->SetRowLabelValue(r, wxString::FromUTF8(row.label));
        // Cells whose flag is off keep the grid's plain renderer and editor. The grid takes over
        // the renderers and editors passed to it, so nothing is deleted here.
        if (row.has[column(tq_agaft_column::symbol)]) {
            // Each symbol cell its own renderer: it keeps the picture it drew.
            sites->SetCellRenderer(r, column(tq_agaft_column::symbol), new kel_wxwin_symbolrenderer(20, 20));
            sites->SetCellEditor(r, column(tq_agaft_column::symbol), new kel_wxwin_symboleditor(folder_.get()));
        }
        // The `false` forbids free text: the user can pick one of the three sizes and nothing
        // else.
        if (row.has[column(tq_agaft_column::size)])
            sites->SetCellEditor(r, column(tq_agaft_column::size), new wxGridCellChoiceEditor(sizes, false));
        for (const tq_agaft_column c : {tq_agaft_column::circle, tq_agaft_column::shadow}) {
            if (!row.has[column(c)]) continue;
            sites->SetCellRenderer(r, column(c), new kel_wxwin_colorrenderer);
            sites->SetCellEditor(r, column(c), new kel_wxwin_coloreditor);
        }
        // Written for all four columns, even where a flag is off, because read_controls() reads
        // all four back.
        for (int c = 0; c < 4; ++c) sites->SetCellValue(r, c, wxString::FromUTF8(row.cells[std::size_t(c)]));
    }
    sites->SetLabelFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    // Counts in the minimum width set below: 140 + 4 * 50 + 4 makes 344 pixels, plus the scroll
    // bar.
    sites->SetRowLabelSize(140);
    sites->SetRowLabelAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    sites->SetColLabelAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    // The columns and their labels whole, a scroll bar beside them.
    sites->SetMinSize(
        wxSize(sites->GetRowLabelSize() + 4 * 50 + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X) + 4, 150));
    sites->Fit();
}

// The way back from show_rows() and load_parameters(): texts are copied as typed, without turning
// them into numbers. Row labels are not read, as they cannot change the form.
void tq_paramh_agaft::read_controls() {
    tq_agaft_form& f = model_->form;
    // One button is enough to tell the option; if neither were set, the distance would be taken.
    f.option = objective_radio->GetValue() ? tq_agaft_option::objective : tq_agaft_option::distance;
    f.distance = kel_utf8_of(distance->GetValue());
    f.objective_data = kel_utf8_of(objective_data->GetValue());
    f.objective = kel_utf8_of(objective->GetValue());
    // Rows are matched by position, and the loop stops at the shorter of form and grid, so neither
    // is read past its end.
    for (std::size_t k = 0; k < f.rows.size() && static_cast<int>(k) < sites->GetNumberRows(); ++k)
        for (int c = 0; c < 4; ++c)
            f.rows[k].cells[std::size_t(c)] = kel_utf8_of(sites->GetCellValue(static_cast<int>(k), c));
}

void tq_paramh_agaft::load_parameters() {
    dg_panel_handler::load_parameters();
    // Tested after the base class has loaded, since the model is filled from working_tree.
    if (!working_tree || !valid) return;
    auto* simulation = dynamic_cast<tq_mod_agaft*>(module);
    const bool has_potential = simulation && simulation->find_potential_parent();
    // The last argument is true only after a run that is done and has not failed. A module of
    // another class gives false for both flags.
    model_->load(*working_tree, has_potential, simulation && simulation->is_done() && !simulation->has_failed());
    const tq_agaft_form& f = model_->form;
    (f.option == tq_agaft_option::objective ? objective_radio : distance_radio)->SetValue(true);
    // ChangeValue: no text event for what the model shows.
    distance->ChangeValue(wxString::FromUTF8(f.distance));
    objective->ChangeValue(wxString::FromUTF8(f.objective));
    // Without a potential analysis the two texts keep their plain wording and the list of inputs
    // stays empty.
    if (has_potential) {
        dimensions->SetLabel(wxString::FromUTF8(f.dimensions));
        // Emptied before filling, or a second load would list the names twice.
        objective_data->Clear();
        for (const std::string& name : f.objectives) objective_data->Append(wxString::FromUTF8(name));
        // The `true` makes the search case-sensitive. A name that is not in the list gives
        // wxNOT_FOUND, which leaves nothing selected.
        objective_data->SetSelection(objective_data->FindString(wxString::FromUTF8(f.objective_data), true));
        total->SetLabel(wxString::FromUTF8(model_->total_text(f.objective_data)));
    }
    show_rows();
    sites_text->ChangeValue(wxString::FromUTF8(f.sites_text));
    show_rules();
    // Comes last, because the labels and the grid set above may have changed their size.
    if (wxWindow* panel = distance->GetParent()) panel->Layout();
}

void tq_paramh_agaft::apply_parameters() {
    if (working_tree && valid) {
        // The order matters: controls into the model, model into working_tree, and then the base
        // class applies. It is called even when the handler is not valid.
        read_controls();
        (void)model_->apply(*working_tree);
    }
    dg_panel_handler::apply_parameters();
}

bool tq_paramh_agaft::validate() {
    // A handler without its controls has nothing to check and does not hold the user back.
    if (!valid) return true;
    read_controls();
    const std::vector<const char*> failed = model_->failed_checks();
    // One message per failed check, so the user sees all of them and not just the first.
    for (const char* key : failed) kel_wxwin_message_box(kel_wx_catalogue_text(key), "Message", wxOK | wxCENTRE, frame);
    return failed.empty();
}

void tq_paramh_agaft::on_option_changed() {
    if (!valid) return;
    // The state is read from the button, not from the event, so both radio buttons can share this
    // method.
    model_->choose_option(objective_radio->GetValue() ? tq_agaft_option::objective : tq_agaft_option::distance);
    show_rules();
}

void tq_paramh_agaft::on_objective_data_changed() {
    if (!valid) return;
    // Only the text beside the field changes here; the form takes the new name at the next
    // read_controls().
    total->SetLabel(wxString::FromUTF8(model_->total_text(kel_utf8_of(objective_data->GetValue()))));
}
