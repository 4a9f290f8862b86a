/*
 * Builds the parameter panels of the isolines and the melt, and the handlers that carry values
 * between the controls and the working tree. A panel's constructor lays out its controls first and
 * creates its handler last, because the handler finds the controls by identifier and turns invalid
 * when one is absent. Loading goes from the tree through a form structure to the controls, and
 * applying goes the other way. Checkbox and button events reach the handler, which switches groups
 * of controls through status rules or rewrites the user grid.
 */
#include "modules/spatial/melt/param_melt.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <new>

#include "geometry/screen/message_box.h"
#include "geometry/screen/wx_text.h"
#include "modules/spatial/melt/mod_groupsurf.h"
#include "modules/spatial/melt/mod_isolin.h"

namespace {

// The grid starts without rows, which loading adds, and gets one column per key. The column count
// later tells the row functions whether there is a name column.
wxGrid* melt_grid(wxWindow* panel, int id, std::initializer_list<const char*> columns, bool editable, wxSize size) {
    auto* grid = new wxGrid(panel, id, wxDefaultPosition, size);
    grid->CreateGrid(0, int(columns.size()));
    grid->SetRowLabelSize(0);
    grid->SetDefaultColSize(120);
    int c = 0;
    for (const char* key : columns) grid->SetColLabelValue(c++, kel_wx_catalogue_text(key));
    grid->EnableEditing(editable);
    // Keeps the sizers from squeezing the grid below its starting size.
    grid->SetMinSize(size);
    return grid;
}

// Old rows are removed first, so loading again replaces the list instead of lengthening it. A grid
// with one column shows the identifiers and drops the names.
void melt_show_rows(wxGrid* grid, const std::vector<tq_melt_row>& rows) {
    if (grid->GetNumberRows() > 0) grid->DeleteRows(0, grid->GetNumberRows());
    if (!rows.empty()) grid->AppendRows(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        grid->SetCellValue(r, 0, wxString::FromUTF8(rows[std::size_t(r)].id.c_str()));
        if (grid->GetNumberCols() > 1) grid->SetCellValue(r, 1, wxString::FromUTF8(rows[std::size_t(r)].name.c_str()));
    }
}

// Counterpart of melt_show_rows: row r becomes entry r, and a grid with one column gives empty
// names.
std::vector<tq_melt_row> melt_read_rows(wxGrid* grid) {
    std::vector<tq_melt_row> rows;
    for (int r = 0; r < grid->GetNumberRows(); ++r)
        rows.push_back({grid->GetCellValue(r, 0).utf8_string(),
                        grid->GetNumberCols() > 1 ? grid->GetCellValue(r, 1).utf8_string() : std::string()});
    return rows;
}

// Both panels use the same identifier for this field, which lets the shared base handler find it
// in either.
wxTextCtrl* melt_incidents(wxWindow* panel) {
    auto* text = new wxTextCtrl(panel, tq_melt_id_incidents, wxEmptyString, wxDefaultPosition, wxSize(260, 70),
                                wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL);
    text->SetMinSize(wxSize(260, 70));
    return text;
}

// Gives null when the handler could not be allocated, is of another type or is invalid, so the
// event functions then do nothing.
template <class H>
H* melt_handler(dg_panel* panel) {
    auto* h = dynamic_cast<H*>(panel->handler.get());
    return h && h->valid ? h : nullptr;
}

}  // namespace

// ---- isolines

tq_param_isolin::tq_param_isolin(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon) : dg_panel(frame, module, 0) {
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    // One column is enough here, since isoline classes have no automatic name.
    top->Add(melt_grid(this, tq_melt_id_auto_grid, {"uid_tqisolin_auto_ids_lab"}, false, wxSize(140, 140)), 0, wxALL,
             5);
    top->Add(new wxButton(this, tq_melt_id_copy, kel_wx_catalogue_text("uid_tqisolin_transfer")), 0,
             wxALIGN_CENTER_VERTICAL | wxALL, 5);
    top->Add(melt_grid(this, tq_melt_id_user_grid, {"uid_tqisolin_user_ids_lab", "uid_tqisolin_user_names_lab"}, true,
                       wxSize(260, 140)),
             1, wxEXPAND | wxALL, 5);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(top, 1, wxEXPAND);
    column->Add(new wxCheckBox(this, tq_melt_id_is_auto, kel_wx_catalogue_text("uid_tqisolin_is_auto_strings")), 0,
                wxALL, 5);
    column->Add(new wxStaticText(this, wxID_ANY, kel_wx_catalogue_text("uid_tqisolin_incidents_lab")), 0,
                wxLEFT | wxRIGHT, 5);
    column->Add(melt_incidents(this), 0, wxEXPAND | wxALL, 5);
    SetSizer(column);
    Bind(wxEVT_CHECKBOX, &tq_param_isolin::on_auto_strings_toggled, this, tq_melt_id_is_auto);
    Bind(wxEVT_BUTTON, &tq_param_isolin::on_copy, this, tq_melt_id_copy);
    // Created after all the controls, which its constructor looks up. A failed allocation leaves a
    // null handler and an empty panel; events are ignored then.
    auto* made = new (std::nothrow) tq_paramh_isolin(this, frame, module, icon);
    handler.reset(made);
    if (made && made->valid) made->load_parameters();
}

void tq_param_isolin::on_auto_strings_toggled(wxCommandEvent&) {
    if (auto* h = melt_handler<tq_paramh_isolin>(this)) h->apply_strings_rule();
}

void tq_param_isolin::on_copy(wxCommandEvent&) {
    if (auto* h = melt_handler<tq_paramh_isolin>(this)) h->copy_auto_ids();
}

// ---- melt

tq_param_groupsurf::tq_param_groupsurf(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon)
    : dg_panel(frame, module, 0) {
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    // Unlike the isolines, the melt can have automatic names, hence the second column. That column
    // also makes load_form size the columns of both grids.
    auto* automatic = melt_grid(this, tq_melt_id_auto_grid, {"uid_tqgsf_auto_ids_lab", "uid_tqgsf_auto_names_lab"},
                                false, wxSize(250, 140));
    top->Add(automatic, 1, wxEXPAND | wxALL, 5);
    auto* middle = new wxBoxSizer(wxVERTICAL);
    // A spacer 30 pixels high, which sets the button below the top edge of the grids.
    middle->Add(5, 30);
    middle->Add(new wxButton(this, tq_melt_id_copy, kel_wx_catalogue_text("uid_tqgsf_transfer_strings")));
    top->Add(middle, 0, wxALL, 5);
    top->Add(melt_grid(this, tq_melt_id_user_grid, {"uid_tqgsf_user_ids_lab", "uid_tqgsf_user_names_lab"}, true,
                       wxSize(250, 140)),
             1, wxEXPAND | wxALL, 5);
    auto* boxes = new wxBoxSizer(wxVERTICAL);
    boxes->Add(new wxCheckBox(this, tq_melt_id_is_auto, kel_wx_catalogue_text("uid_tqgsf_is_auto_strings")), 0, wxALL,
               3);
    boxes->Add(new wxCheckBox(this, tq_melt_id_prep_map, kel_wx_catalogue_text("uid_tqgsf_prep_map")), 0, wxALL, 3);
    boxes->Add(new wxCheckBox(this, tq_melt_id_infinite_std, kel_wx_catalogue_text("uid_tqgsf_infinite_std")), 0, wxALL,
               3);
    // Label, exponent text and field have identifiers of their own because the handler switches
    // all three together.
    auto* precision_row = new wxBoxSizer(wxHORIZONTAL);
    precision_row->Add(
        new wxStaticText(this, tq_melt_id_precision_label, kel_wx_catalogue_text("uid_tqgsf_precision_lab")), 0,
        wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    precision_row->Add(
        new wxStaticText(this, tq_melt_id_precision_exp, kel_wx_catalogue_text("uid_tqgsf_precision_exp")), 0,
        wxALIGN_CENTER_VERTICAL);
    precision_row->Add(new wxTextCtrl(this, tq_melt_id_precision, wxEmptyString, wxDefaultPosition, wxSize(45, -1)), 0,
                       wxALIGN_CENTER_VERTICAL);
    boxes->Add(precision_row, 0, wxALL, 3);
    auto* report = new wxBoxSizer(wxVERTICAL);
    report->Add(new wxStaticText(this, wxID_ANY, kel_wx_catalogue_text("uid_tqgsf_text_lab")), 0, wxBOTTOM, 3);
    report->Add(melt_incidents(this), 1, wxEXPAND);
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->Add(boxes, 0, wxALL, 2);
    bottom->Add(report, 1, wxEXPAND | wxALL, 5);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(top, 1, wxEXPAND);
    column->Add(bottom, 0, wxEXPAND);
    SetSizer(column);
    Bind(wxEVT_CHECKBOX, &tq_param_groupsurf::on_auto_strings_toggled, this, tq_melt_id_is_auto);
    Bind(wxEVT_CHECKBOX, &tq_param_groupsurf::on_infinite_std_toggled, this, tq_melt_id_infinite_std);
    Bind(wxEVT_BUTTON, &tq_param_groupsurf::on_transfer, this, tq_melt_id_copy);
    // As for the isolines, the handler must come after the controls it looks up, and values are
    // loaded only into a valid one.
    auto* made = new (std::nothrow) tq_paramh_groupsurf(this, frame, module, icon);
    handler.reset(made);
    if (made && made->valid) made->load_parameters();
}

void tq_param_groupsurf::on_auto_strings_toggled(wxCommandEvent&) {
    if (auto* h = melt_handler<tq_paramh_groupsurf>(this)) h->apply_strings_rule();
}

void tq_param_groupsurf::on_infinite_std_toggled(wxCommandEvent&) {
    if (auto* h = melt_handler<tq_paramh_groupsurf>(this)) h->apply_precision_rule();
}

void tq_param_groupsurf::on_transfer(wxCommandEvent&) {
    if (auto* h = melt_handler<tq_paramh_groupsurf>(this)) h->transfer_strings();
}

// ---- the handlers

tq_paramh_melt_base::tq_paramh_melt_base(dg_panel* owner, dg_param* owner_frame, dg_mod_gen* edited,
                                         dg_diagicon* owner_icon)
    : dg_panel_handler(owner, owner_frame, edited, owner_icon) {
    // A control that is absent or of another type gives null here, which the test below turns into
    // an invalid handler.
    auto_grid = dynamic_cast<wxGrid*>(owner->FindWindow(tq_melt_id_auto_grid));
    user_grid = dynamic_cast<wxGrid*>(owner->FindWindow(tq_melt_id_user_grid));
    copy = dynamic_cast<wxButton*>(owner->FindWindow(tq_melt_id_copy));
    is_auto = dynamic_cast<wxCheckBox*>(owner->FindWindow(tq_melt_id_is_auto));
    incidents = dynamic_cast<wxTextCtrl*>(owner->FindWindow(tq_melt_id_incidents));
    // Describes the state with user strings; its inverse, added below, serves the automatic ones.
    // The checkbox value selects between the two in apply_strings_rule.
    auto* user = new (std::nothrow) dg_param_status(tq_melt_strings_rule(false));
    if (!found() || !user) {
        // Not yet handed to add_status, so it is still this function's to delete.
        delete user;
        valid = false;
        return;
    }
    // The user grid and the copy button go together: copying into the user grid makes sense only
    // while its strings are in use.
    user->add_enabled_id(tq_melt_id_user_grid);
    user->add_enabled_id(tq_melt_id_copy);
    add_status(user);
    if (dg_param_status* automatic = user->make_inverse(tq_melt_strings_rule(true))) add_status(automatic);
}

void tq_paramh_melt_base::apply_strings_rule() { apply_status(tq_melt_strings_rule(is_auto->GetValue())); }

bool tq_paramh_melt_base::load_form(tq_melt_form& form) {
    // The base class loads first, and the working tree is tested only after that. On false the
    // form and the controls are left untouched.
    dg_panel_handler::load_parameters();
    if (!working_tree || !valid) return false;
    // The second argument tells the form whether the module has a finished run that did not fail.
    tq_melt_form_load(*working_tree, module->is_done() && !module->has_failed(), form);
    is_auto->SetValue(form.is_auto);
    melt_show_rows(auto_grid, form.automatic);
    melt_show_rows(user_grid, form.user);
    // True for the melt panel only; the isolines keep the default column width.
    if (auto_grid->GetNumberCols() > 1) {
        // Columns sized to their contents, not below a short word.
        for (wxGrid* grid : {auto_grid, user_grid}) {
            // With false the fitted widths do not become minimum widths, so the user can still
            // narrow a column.
            grid->AutoSizeColumns(false);
            // A column fitted to 60 pixels is widened to 100, one of 180 stays as it is.
            for (int c = 0; c < grid->GetNumberCols(); ++c) grid->SetColSize(c, std::max(grid->GetColSize(c), 100));
        }
    }
    // Setting a checkbox from code sends no event, so the rule has to be applied by hand.
    apply_strings_rule();
    incidents->ChangeValue(wxString::FromUTF8(form.incidents.c_str()));
    return true;
}

// Fills the strings part only; "prep_map", "infinite_std" and "precision" keep the form's initial
// values until the melt handler sets them.
tq_melt_form tq_paramh_melt_base::read_form() const {
    tq_melt_form form;
    form.is_auto = is_auto->GetValue();
    form.automatic = melt_read_rows(auto_grid);
    form.user = melt_read_rows(user_grid);
    return form;
}

// Overwrites cells without adding or removing rows, stopping at the shorter of grid and form: with
// 5 grid rows and 3 form rows, the last 2 keep their text. Column 1 can be written without a test,
// as both panels give the user grid two columns.
void tq_paramh_melt_base::show_user_rows(const tq_melt_form& form) {
    for (int r = 0; r < user_grid->GetNumberRows() && std::size_t(r) < form.user.size(); ++r) {
        user_grid->SetCellValue(r, 0, wxString::FromUTF8(form.user[std::size_t(r)].id.c_str()));
        user_grid->SetCellValue(r, 1, wxString::FromUTF8(form.user[std::size_t(r)].name.c_str()));
    }
}

tq_paramh_isolin::tq_paramh_isolin(tq_param_isolin* owner, dg_param* owner_frame, dg_mod_gen* edited,
                                   dg_diagicon* owner_icon)
    : tq_paramh_melt_base(owner, owner_frame, edited, owner_icon) {
    // The base accepts any module, so the match between panel and module is checked here.
    if (!dynamic_cast<tq_mod_isolin*>(edited)) valid = false;
}

void tq_paramh_isolin::load_parameters() {
    // The form is only a carrier; once load_form has filled the controls nothing else is needed
    // from it.
    tq_melt_form form;
    (void)load_form(form);
}

// Changes the screen only. The working tree takes the new identifiers when the parameters are
// applied.
void tq_paramh_isolin::copy_auto_ids() {
    tq_melt_form form = read_form();
    tq_melt_copy_auto_ids(form);
    show_user_rows(form);
}

void tq_paramh_isolin::apply_parameters() {
    // The false says that this form has no melting parameters, in contrast to the melt's own call.
    if (working_tree && valid) (void)tq_melt_form_apply(read_form(), false, *working_tree);
    dg_panel_handler::apply_parameters();
}

// An invalid handler has no controls to rely on and answers true, so it does not hold up the
// dialog.
bool tq_paramh_isolin::validate() {
    if (!valid) return true;
    // Text still in an open cell editor is not in the grid yet; without this step the check would
    // see the cell's old content.
    user_grid->SaveEditControlValue();
    if (!tq_melt_first_missing_id(read_form())) return true;
    kel_wxwin_message_box(kel_wx_catalogue_text("id_not_valid"), "Message", wxOK | wxCENTRE, panel);
    return false;
}

tq_paramh_groupsurf::tq_paramh_groupsurf(tq_param_groupsurf* owner, dg_param* owner_frame, dg_mod_gen* edited,
                                         dg_diagicon* owner_icon)
    : tq_paramh_melt_base(owner, owner_frame, edited, owner_icon) {
    // The base may have failed to find its controls, and then no further status may be added.
    if (!valid) return;
    prep_map = dynamic_cast<wxCheckBox*>(owner->FindWindow(tq_melt_id_prep_map));
    infinite_std = dynamic_cast<wxCheckBox*>(owner->FindWindow(tq_melt_id_infinite_std));
    precision = dynamic_cast<wxTextCtrl*>(owner->FindWindow(tq_melt_id_precision));
    // Describes the state with exact comparisons off, where the precision controls are enabled;
    // the inverse covers the state with them on.
    auto* user = new (std::nothrow) dg_param_status(tq_melt_precision_rule(false));
    if (!prep_map || !infinite_std || !precision || !user || !dynamic_cast<tq_mod_groupsurf*>(edited)) {
        // Any one missing piece ends here, before add_status takes the object, so it is deleted by
        // hand; deleting null is harmless.
        delete user;
        valid = false;
        return;
    }
    user->add_enabled_id(tq_melt_id_precision_label);
    user->add_enabled_id(tq_melt_id_precision_exp);
    user->add_enabled_id(tq_melt_id_precision);
    add_status(user);
    if (dg_param_status* exact = user->make_inverse(tq_melt_precision_rule(true))) add_status(exact);
    // A starting state with the user strings enabled; loading then sets the state that fits the
    // saved value.
    apply_status(tq_melt_strings_rule(false));
}

void tq_paramh_groupsurf::load_parameters() {
    tq_melt_form form;
    // Without a working tree the melting controls are left as they are.
    if (!load_form(form)) return;
    precision->ChangeValue(wxString::FromUTF8(form.precision.c_str()));
    prep_map->SetValue(form.prep_map);
    infinite_std->SetValue(form.infinite_std);
    // Needed for the same reason as the strings rule in load_form: SetValue does not trigger
    // on_infinite_std_toggled.
    apply_precision_rule();
}

void tq_paramh_groupsurf::apply_precision_rule() { apply_status(tq_melt_precision_rule(infinite_std->GetValue())); }

// Like copy_auto_ids, works on the controls alone and leaves the tree to apply_parameters.
void tq_paramh_groupsurf::transfer_strings() {
    tq_melt_form form = read_form();
    tq_melt_transfer_strings(form);
    show_user_rows(form);
}

void tq_paramh_groupsurf::apply_parameters() {
    if (working_tree && valid) {
        // Brings a cell still being edited into the grid, so that read_form picks up its latest
        // text.
        user_grid->SaveEditControlValue();
        tq_melt_form form = read_form();
        // Completes what read_form leaves out; the precision is handed over as the text typed.
        form.prep_map = prep_map->GetValue();
        form.infinite_std = infinite_std->GetValue();
        form.precision = precision->GetValue().utf8_string();
        (void)tq_melt_form_apply(form, true, *working_tree);
    }
    // Comes last, when the working tree already holds the new values, and runs even if the block
    // above was skipped.
    dg_panel_handler::apply_parameters();
}
