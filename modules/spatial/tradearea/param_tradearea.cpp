/*
 * Builds the trade area parameter window and ties its controls to the module being edited. The
 * panel creates the controls under fixed window ids; its handler then finds them by those ids and
 * marks itself invalid if one is absent. Loading passes the parameter tree through a tq_trade_form
 * into the controls, while validating and applying read the controls back into such a form. The
 * export button takes its own path: it needs the tables of a finished run and does not look at the
 * controls.
 */
#include "modules/spatial/tradearea/param_tradearea.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <new>

#include "base/io/path.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "geometry/screen/file_tool.h"
#include "geometry/screen/message_box.h"
#include "geometry/screen/wx_text.h"
#include "modules/spatial/tradearea/mod_tradearea.h"
#include "widgets/lists/listdrop.h"

namespace {

// The text is looked up in the message catalogue by key, while the box title is the fixed word
// "Message".
void tell(wxWindow* over, const char* key) {
    kel_wxwin_message_box(kel_wx_catalogue_text(key), "Message", wxOK | wxCENTRE, over);
}

// A label and a narrow field in a row of the grid.
void add_field(wxWindow* panel, wxSizer* grid, const char* key, int id) {
    grid->Add(new wxStaticText(panel, wxID_ANY, kel_wx_catalogue_text(key)), 0, wxALIGN_CENTER_VERTICAL);
    // The id is the only link to the field afterwards: the pointer is not kept, and the handler
    // looks the field up again with FindWindow.
    grid->Add(new wxTextCtrl(panel, id, wxEmptyString, wxDefaultPosition, wxSize(50, -1)));
}

}  // namespace

// The controls must all exist before the handler is made, because the handler's constructor
// searches this panel for them.
tq_param_tradearea::tq_param_tradearea(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon)
    : dg_panel(frame, module, 0) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* inputs = new wxBoxSizer(wxHORIZONTAL);
    auto* labels = new wxBoxSizer(wxVERTICAL);
    // The two captions stand beside the list in the order of its rows, poles above land.
    labels->Add(new wxStaticText(this, wxID_ANY, kel_wx_catalogue_text("uid_tqtradearea_poles")), 1, wxBOTTOM, 4);
    labels->Add(new wxStaticText(this, wxID_ANY, kel_wx_catalogue_text("uid_tqtradearea_land")), 1);
    inputs->Add(labels, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    inputs->Add(new kel_listdrop(this, tq_overlay_id_inputs, wxDefaultPosition, wxSize(200, 75)), 1, wxEXPAND);
    column->Add(inputs, 0, wxEXPAND | wxALL, 5);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this);
    auto* fields = new wxFlexGridSizer(2, 5, 5);
    add_field(this, fields, "uid_tqtradearea_radius_lab", tq_trade_id_radius);
    add_field(this, fields, "uid_tqtradearea_exponent_lab", tq_trade_id_exponent);
    box->Add(fields, 0, wxALL, 3);
    box->Add(new wxCheckBox(this, tq_trade_id_centroid, kel_wx_catalogue_text("uid_tqtradearea_take_centroid")), 0,
             wxALL, 3);
    box->Add(new wxCheckBox(this, tq_trade_id_distribute, kel_wx_catalogue_text("uid_tqtradearea_distribute_data")), 0,
             wxALL, 3);
    column->Add(box, 0, wxEXPAND | wxALL, 5);
    // The position in this array is the stored "output" number, so the order of the keys must not
    // change: the second entry, the map, is selection 1.
    wxArrayString choices;
    for (const char* key : {"uid_tqtradearea_output_quant_data", "uid_tqtradearea_output_map",
                            "uid_tqtradearea_output_map_qual", "uid_tqtradearea_output_map_quant"})
        choices.Add(kel_wx_catalogue_text(key));
    column->Add(new wxRadioBox(this, tq_trade_id_output, kel_wx_catalogue_text("uid_tqtradearea_output"),
                               wxDefaultPosition, wxDefaultSize, choices, 1, wxRA_SPECIFY_COLS),
                0, wxEXPAND | wxALL, 5);
    column->Add(new wxButton(this, tq_trade_id_export, kel_wx_catalogue_text("uid_tqtradearea_export_matrix")), 0,
                wxALL, 5);
    SetSizer(column);
    Bind(wxEVT_BUTTON, &tq_param_tradearea::on_export, this, tq_trade_id_export);
    // A failed allocation leaves the panel without a handler, which on_export tolerates. The
    // panel's handler member takes ownership before the parameters are loaded.
    auto* made = new (std::nothrow) tq_paramh_tradearea(this, frame, module, icon);
    handler.reset(made);
    if (made && made->valid) made->load_parameters();
}

// The cast gives null for an absent handler as well as for one of another type, so the button then
// does nothing. The result is dropped because export_table itself reports a failed write.
void tq_param_tradearea::on_export(wxCommandEvent&) {
    if (auto* h = dynamic_cast<tq_paramh_tradearea*>(handler.get()); h && h->valid) (void)h->export_table();
}

tq_paramh_tradearea::tq_paramh_tradearea(tq_param_tradearea* owner, dg_param* owner_frame, dg_mod_gen* edited,
                                         dg_diagicon* owner_icon)
    : tq_paramh_rows(owner, owner_frame, edited, owner_icon) {
    // Each cast gives null both when the id is not found and when the window has another type; the
    // test below catches either case.
    radius = dynamic_cast<wxTextCtrl*>(owner->FindWindow(tq_trade_id_radius));
    exponent = dynamic_cast<wxTextCtrl*>(owner->FindWindow(tq_trade_id_exponent));
    centroid = dynamic_cast<wxCheckBox*>(owner->FindWindow(tq_trade_id_centroid));
    distribute = dynamic_cast<wxCheckBox*>(owner->FindWindow(tq_trade_id_distribute));
    output = dynamic_cast<wxRadioBox*>(owner->FindWindow(tq_trade_id_output));
    // Checking the module's type here is what lets validate and export_table use a plain
    // static_cast later, provided valid is tested first.
    if (!radius || !exponent || !centroid || !distribute || !output || !dynamic_cast<tq_mod_tradearea*>(edited))
        valid = false;
}

void tq_paramh_tradearea::load_parameters() {
    dg_panel_handler::load_parameters();
    if (!working_tree || !module || !valid) return;
    tq_trade_form form;
    tq_trade_form_load(*working_tree, *module, form);
    show_rows(form.rows);
    // ChangeValue, unlike SetValue, sends no text event, so filling the field does not look like
    // typing by the user.
    radius->ChangeValue(wxString::FromUTF8(form.radius.c_str()));
    exponent->ChangeValue(wxString::FromUTF8(form.exponent.c_str()));
    centroid->SetValue(form.centroid);
    distribute->SetValue(form.distribute);
    output->SetSelection(form.output);
}

// Radius and exponent stay as typed text here; parsing is left to the check and apply functions,
// so that bad input can still be reported. Needs valid, as the control pointers are used without a
// test.
tq_trade_form tq_paramh_tradearea::read_form() const {
    tq_trade_form form;
    form.rows = rows_in_list();
    form.radius = radius->GetValue().utf8_string();
    form.exponent = exponent->GetValue().utf8_string();
    form.centroid = centroid->GetValue();
    form.distribute = distribute->GetValue();
    form.output = output->GetSelection();
    return form;
}

void tq_paramh_tradearea::apply_parameters() {
    if (working_tree && module && valid) {
        // Applying may reorder the module's parents, which the diagram's worker must not be
        // reading meanwhile, so this comes before the form is applied.
        check_worker_idle();
        (void)tq_trade_form_apply(read_form(), *working_tree, *module);
    }
    // Runs even when the handler is invalid, and after the form has been written to the working
    // tree.
    dg_panel_handler::apply_parameters();
}

bool tq_paramh_tradearea::validate() {
    // Without its controls there is nothing to check, so an invalid handler does not hold the
    // window back.
    if (!valid) return true;
    const std::vector<const char*> failed =
        tq_trade_form_check(read_form(), *static_cast<const tq_mod_tradearea*>(module));
    // All failures are shown one after another, not just the first: a bad radius and a bad
    // exponent give two boxes.
    for (const char* key : failed) tell(panel, key);
    return failed.empty();
}

bool tq_paramh_tradearea::export_table() {
    auto* trade = static_cast<tq_mod_tradearea*>(module);
    // Only the tables of a run that succeeded.
    if (!trade || !trade->has_tables() || !trade->is_done() || trade->has_failed()) return false;
    kel_owned<kel_file_tool> tool = kel_make<kel_file_tool>();
    if (!tool) return false;
    tool->clear_filters();
    if (!tool->add_filter("filtool_ext_txt")) return false;
    kel_string title;
    if (!title.set_utf8(kel_message_utf8("uid_tqtradearea_export_matrix").c_str())) return false;
    kel_path* chosen = tool->ask_save_path(&title, panel);  // the tool's own
    if (!chosen) return false;
    // From here a failure is announced in a box, whereas the earlier exits return false silently.
    // The path belongs to the tool, which therefore has to live until the write is over.
    if (tq_trade_export(*trade, *chosen)) return true;
    tell(panel, "error_writing");
    return false;
}
