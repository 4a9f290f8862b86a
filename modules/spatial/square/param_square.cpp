/*
 * Builds the square grid module's parameter panel in wxWidgets and carries its settings between
 * the controls, the form in the handler's model and the working tree. The panel creates the
 * controls, then a handler that looks them up by id, so the ids are the only link between the two.
 * When the data type or an automatic box changes, the handler reads all the controls into the
 * form, lets the model apply its rule and writes the form back to the controls. Loading runs from
 * tree to model to controls, and applying runs the other way. Export stands apart: it uses the
 * results of the module's finished run and not the settings on screen.
 */
#include "modules/spatial/square/param_square.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <iterator>
#include <new>

#include "base/io/files.h"
#include "base/io/path.h"
#include "base/io/text_lines.h"
#include "base/text/charset_tables.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "engine/module/app_module.h"
#include "engine/module/results_view.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vect_object.h"
#include "geometry/screen/message_box.h"
#include "geometry/screen/wx_text.h"
#include "mapfiles/export/vxf_export_dialog.h"
#include "modules/area/prj/param_prj.h"

// Registers the class with wxWidgets' run-time class information so it can be created from its
// class name, which requires a default constructor.
wxIMPLEMENT_DYNAMIC_CLASS(tq_param_square, wxPanel);

namespace {

// The order of the keys matters: the form stores the position of the chosen item, so reordering
// them changes what a stored number means. The label is text already looked up, while the keys are
// looked up here.
wxRadioBox* add_radio(wxWindow* parent, wxSizer* column, int id, const wxString& label,
                      std::initializer_list<const char*> keys) {
    wxArrayString choices;
    for (const char* key : keys) choices.Add(kel_wx_catalogue_text(key));
    auto* box = new wxRadioBox(parent, id, label, wxDefaultPosition, wxDefaultSize, choices, 1, wxRA_SPECIFY_COLS);
    column->Add(box, 0, wxEXPAND | wxALL, 4);
    return box;
}

// A label and a control on one row.
void add_row(wxWindow* parent, wxSizer* column, int label_id, const char* key, wxWindow* control) {
    // The control must already have been created with the same parent as the label, because the
    // sizer only places it. Its proportion of 1 gives it the width the label leaves.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(parent, label_id, kel_wx_catalogue_text(key)), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    row->Add(control, 1, wxALIGN_CENTER_VERTICAL);
    column->Add(row, 0, wxEXPAND | wxALL, 4);
}

// The list must not be empty, since its first item becomes the initial text. The form later takes
// the position of the choice and not its number: picking the second item gives 1, whatever value
// it shows.
wxComboBox* make_combo(wxWindow* parent, int id, std::span<const std::int32_t> items) {
    wxArrayString texts;
    for (const std::int32_t v : items) texts.Add(wxString::Format("%d", v));
    return new wxComboBox(parent, id, texts[0], wxDefaultPosition, wxSize(70, -1), texts, wxCB_READONLY);
}

void show_message(wxWindow* parent, const char* key) {
    kel_wxwin_message_box(kel_wx_catalogue_text(key), "Message", wxOK | wxCENTRE, parent);
}

}  // namespace

// ==================================================================== panel

tq_param_square::tq_param_square(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon) : dg_panel(frame, module, 0) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    (void)add_radio(this, column, tq_square_id_data_type, kel_wx_catalogue_text("uid_tqsqu_data_type"),
                    {"uid_tqsqu_data_abs", "uid_tqsqu_data_rel"});
    // The controls on the two pages are children of the page panels, not of this panel. The
    // handler still finds them because FindWindow searches all descendants.
    auto* method = new wxNotebook(this, tq_square_id_method);
    // The standard method.
    auto* standard = new wxPanel(method);
    auto* first = new wxBoxSizer(wxVERTICAL);
    add_row(standard, first, tq_square_id_blur_label, "uid_tqsqu_blur_level_lab",
            make_combo(standard, tq_square_id_blur, tq_square_blur_items));
    add_row(standard, first, tq_square_id_threshold_label, "uid_tqsqu_threshold_lab",
            new wxTextCtrl(standard, tq_square_id_threshold, wxEmptyString));
    (void)add_radio(standard, first, tq_square_id_points, kel_wx_catalogue_text("uid_tqsqu_pt_choice"),
                    {"uid_tqsqu_sum", "uid_tqsqu_avg", "uid_tqsqu_cnt"});
    standard->SetSizer(first);
    method->AddPage(standard, kel_wx_catalogue_text("uid_tqsqu_standard"));
    // Point interpolation.
    auto* interpolation = new wxPanel(method);
    auto* second = new wxBoxSizer(wxVERTICAL);
    add_row(interpolation, second, tq_square_id_neighbours_label, "uid_tqsqu_neighb_cnt_lab",
            new wxTextCtrl(interpolation, tq_square_id_neighbours, wxEmptyString));
    add_row(interpolation, second, tq_square_id_margin_label, "uid_tqsqu_margin_percent_lab",
            make_combo(interpolation, tq_square_id_margin, tq_square_margin_items));
    (void)add_radio(interpolation, second, tq_square_id_map_kind, wxString(),
                    {"uid_tqsqu_map_regular", "uid_tqsqu_map_spaces"});
    interpolation->SetSizer(second);
    // Added second, so this page has index 1, the number read_controls and show_model use for
    // interpolation. Adding the pages in another order would swap the two methods.
    method->AddPage(interpolation, kel_wx_catalogue_text("uid_tqsqu_interpol"));
    column->Add(method, 0, wxEXPAND | wxALL, 4);
    // Size and origin.
    auto* size_row = new wxBoxSizer(wxHORIZONTAL);
    size_row->Add(new wxStaticText(this, tq_square_id_size_label, kel_wx_catalogue_text("uid_tqsqu_size_lab")), 0,
                  wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    size_row->Add(new wxTextCtrl(this, tq_square_id_size, wxEmptyString), 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    size_row->Add(new wxCheckBox(this, tq_square_id_auto_size, kel_wx_catalogue_text("uid_tqsqu_auto_size")), 0,
                  wxALIGN_CENTER_VERTICAL);
    column->Add(size_row, 0, wxEXPAND | wxALL, 4);
    auto* origin_row = new wxBoxSizer(wxHORIZONTAL);
    origin_row->Add(new wxStaticText(this, tq_square_id_origin_label, kel_wx_catalogue_text("uid_tqsqu_origin_lab")), 0,
                    wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    origin_row->Add(new wxTextCtrl(this, tq_square_id_origin_x, wxEmptyString), 1, wxALIGN_CENTER_VERTICAL);
    origin_row->Add(new wxStaticText(this, tq_square_id_origin_comma, ","), 0,
                    wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
    origin_row->Add(new wxTextCtrl(this, tq_square_id_origin_y, wxEmptyString), 1, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                    6);
    origin_row->Add(new wxCheckBox(this, tq_square_id_auto_origin, kel_wx_catalogue_text("uid_tqsqu_is_auto_origin")),
                    0, wxALIGN_CENTER_VERTICAL);
    column->Add(origin_row, 0, wxEXPAND | wxALL, 4);
    column->Add(new wxButton(this, tq_square_id_export, kel_wx_catalogue_text("uid_tqsqu_export")), 0,
                wxALIGN_RIGHT | wxALL, 4);
    SetSizer(column);
    // Command events from controls inside the notebook also travel up to this panel. Binding by id
    // keeps the point and map kind radio boxes from running the data type rule.
    Bind(wxEVT_RADIOBOX, &tq_param_square::on_data_type, this, tq_square_id_data_type);
    Bind(wxEVT_CHECKBOX, &tq_param_square::on_auto_size, this, tq_square_id_auto_size);
    Bind(wxEVT_CHECKBOX, &tq_param_square::on_auto_origin, this, tq_square_id_auto_origin);
    Bind(wxEVT_BUTTON, &tq_param_square::on_export, this, tq_square_id_export);
    // Made only after every control exists, because the handler's constructor looks them all up.
    // If the allocation gives null or a control is not found, the panel stays without loaded
    // values.
    auto* made = new (std::nothrow) tq_paramh_square(this, frame, module, icon);
    handler.reset(made);
    if (made && made->valid) made->load_parameters();
}

// The cast gives null when no handler was made, and the event is then ignored. The two check box
// events below do the same.
void tq_param_square::on_data_type(wxCommandEvent&) {
    if (auto* h = dynamic_cast<tq_paramh_square*>(handler.get())) h->on_data_type_changed();
}

void tq_param_square::on_auto_size(wxCommandEvent&) {
    if (auto* h = dynamic_cast<tq_paramh_square*>(handler.get())) h->on_auto_size_changed();
}

void tq_param_square::on_auto_origin(wxCommandEvent&) {
    if (auto* h = dynamic_cast<tq_paramh_square*>(handler.get())) h->on_auto_origin_changed();
}

void tq_param_square::on_export(wxCommandEvent&) { (void)export_map_and_data(); }

// Writes the map through its own dialog, then the grid's data as a text file next to it. False
// covers a missing result, a cancelled dialog, a refused replacement and a failed write; of the
// steps made here, only the failed write of the text shows a message.
bool tq_param_square::export_map_and_data() {
    auto* h = dynamic_cast<tq_paramh_square*>(handler.get());
    auto* grid = h ? dynamic_cast<tq_mod_gen*>(h->module) : nullptr;
    // Only the results of a run that succeeded, never a run of its own.
    if (!grid || !grid->is_done() || grid->has_failed()) return false;
    kel_vect_list* map = grid->get_output_map();
    if (!map) return false;
    kel_path* written = nullptr;
    if (!export_vect_list_as_vxf_with_dialog(map, &written) || !written) return false;
    // Hands the path to an owner at once, so the early returns below need no release of their own.
    kel_owned<kel_path> text_path(written);
    // Changes the path in place, so a map written as grid.vxf is joined by grid.txt in the same
    // folder.
    if (!text_path->replace_extension_text(".txt", kel_charset_unicode)) return false;
    const char* native = text_path->get_native_text();
    if (!native) return false;
    if (kel_fs::is_file(native)) {
        std::string question = kel_message_utf8("filtool_replace_file");
        // Puts the file name in place of the two characters of the mark: "Replace %s?" becomes
        // "Replace grid.txt?". Plain replacement, unlike formatting, leaves a percent sign in the
        // file name as it is, and a message without the mark is shown unchanged.
        if (const auto at = question.find("%s"); at != std::string::npos) question.replace(at, 2, native);
        wxMessageDialog ask(kel_wxwin_message_parent(this), wxString::FromUTF8(question), "Message",
                            wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION | wxCENTRE);
        // Anything but an explicit yes keeps the existing text file. The map export has already
        // returned by then, so a no skips only the text.
        if (ask.ShowModal() != wxID_YES) return false;
    }
    if (kel_write_crlf_lines(*text_path, tq_square_export_lines(*grid))) return true;
    show_message(this, "error_writing");
    return false;
}

// ==================================================================== handler

tq_paramh_square::tq_paramh_square(tq_param_square* owner, dg_param* owner_frame, dg_mod_gen* edited,
                                   dg_diagicon* owner_icon)
    : dg_panel_handler(owner, owner_frame, edited, owner_icon) {
    // Each cast gives null both when the id is not found and when the control has another type, so
    // the single test below catches either case.
    data_type = dynamic_cast<wxRadioBox*>(owner->FindWindow(tq_square_id_data_type));
    method = dynamic_cast<wxNotebook*>(owner->FindWindow(tq_square_id_method));
    blur = dynamic_cast<wxComboBox*>(owner->FindWindow(tq_square_id_blur));
    threshold = dynamic_cast<wxTextCtrl*>(owner->FindWindow(tq_square_id_threshold));
    points = dynamic_cast<wxRadioBox*>(owner->FindWindow(tq_square_id_points));
    neighbours = dynamic_cast<wxTextCtrl*>(owner->FindWindow(tq_square_id_neighbours));
    margin = dynamic_cast<wxComboBox*>(owner->FindWindow(tq_square_id_margin));
    map_kind = dynamic_cast<wxRadioBox*>(owner->FindWindow(tq_square_id_map_kind));
    size = dynamic_cast<wxTextCtrl*>(owner->FindWindow(tq_square_id_size));
    auto_size = dynamic_cast<wxCheckBox*>(owner->FindWindow(tq_square_id_auto_size));
    origin_x = dynamic_cast<wxTextCtrl*>(owner->FindWindow(tq_square_id_origin_x));
    origin_y = dynamic_cast<wxTextCtrl*>(owner->FindWindow(tq_square_id_origin_y));
    auto_origin = dynamic_cast<wxCheckBox*>(owner->FindWindow(tq_square_id_auto_origin));
    // One missing control makes the whole handler invalid. The loading, applying and checking
    // methods test that flag before they touch a control.
    if (!data_type || !method || !blur || !threshold || !points || !neighbours || !margin || !map_kind || !size ||
        !auto_size || !origin_x || !origin_y || !auto_origin) {
        valid = false;
        return;
    }
    for (unsigned item = 0; item < 3; ++item) points->Enable(item, true);
    if (!tq_register_panel_rules(*this, model.book)) valid = false;
}

// Takes the text fields as typed, in UTF-8 and without parsing, so half-typed or wrong numbers
// reach the model unchanged and can be reported by its checks. A combo box with nothing selected
// gives -1.
void tq_paramh_square::read_controls() {
    tq_square_form& f = model.form;
    f.interpolation_page = method->GetSelection() == 1;
    f.data_type = data_type->GetSelection();
    f.map_kind = map_kind->GetSelection();
    f.blur_item = blur->GetSelection();
    f.margin_item = margin->GetSelection();
    f.points_item = points->GetSelection();
    f.auto_size = auto_size->GetValue();
    f.auto_origin = auto_origin->GetValue();
    f.threshold = threshold->GetValue().utf8_string();
    f.size = size->GetValue().utf8_string();
    f.origin_x = origin_x->GetValue().utf8_string();
    f.origin_y = origin_y->GetValue().utf8_string();
    f.neighbours = neighbours->GetValue().utf8_string();
}

// The counterpart of read_controls: it rewrites every control, so the form must hold the current
// input before this is called or unsaved typing is lost.
void tq_paramh_square::show_model() {
    const tq_square_form& f = model.form;
    method->SetSelection(f.interpolation_page ? 1 : 0);
    data_type->SetSelection(f.data_type);
    map_kind->SetSelection(f.map_kind);
    // A negative position means no item to show, and the control then keeps its present choice.
    if (f.blur_item >= 0) blur->SetSelection(f.blur_item);
    if (f.margin_item >= 0) margin->SetSelection(f.margin_item);
    points->Enable(0u, f.sum_enabled);
    points->Enable(1u, f.average_enabled);
    // The count stays available in every case, since it is the one result a point map gives with
    // relative data.
    points->Enable(2u, true);
    if (f.points_item >= 0) points->SetSelection(f.points_item);
    // Setting a check box from code sends no check box event, so the event methods that call
    // show_model are not entered again.
    auto_size->SetValue(f.auto_size);
    auto_origin->SetValue(f.auto_origin);
    // ChangeValue: no text event for what the model shows.
    threshold->ChangeValue(wxString::FromUTF8(f.threshold));
    size->ChangeValue(wxString::FromUTF8(f.size));
    origin_x->ChangeValue(wxString::FromUTF8(f.origin_x));
    origin_y->ChangeValue(wxString::FromUTF8(f.origin_y));
    neighbours->ChangeValue(wxString::FromUTF8(f.neighbours));
    for (const std::string& name : model.controls.take_applied()) apply_status(name.c_str());
}

void tq_paramh_square::load_parameters() {
    dg_panel_handler::load_parameters();
    if (!working_tree || !valid) return;
    auto* grid = dynamic_cast<tq_mod_gen*>(module);
    // The second argument is true only after a run that ended without failure, the same condition
    // the export requires. A module of another type gives false.
    model.load(*working_tree, grid && grid->is_done() && !grid->has_failed());
    show_model();
}

// The form goes into the working tree before the base class applies, so the base call works with
// the new values. With an invalid panel the base call still runs, but nothing from the controls is
// written.
void tq_paramh_square::apply_parameters() {
    if (working_tree && valid) {
        read_controls();
        (void)model.apply(*working_tree);
    }
    dg_panel_handler::apply_parameters();
}

// An invalid panel passes, as it has no complete set of controls to check. Otherwise the controls
// are read afresh, so the checks see what is on screen now and not what the last event left in the
// form.
bool tq_paramh_square::validate() {
    if (!valid) return true;
    read_controls();
    const std::vector<const char*> failed = model.failed_checks();
    // Shows one message for each failed check before refusing, so the user learns of all the
    // problems in one attempt.
    for (const char* key : failed) show_message(frame, key);
    if (!failed.empty()) return false;
    // Asked only once the checks have passed. A grid that is too large is not refused outright: a
    // yes lets it through.
    if (!model.grid_too_large()) return true;
    wxMessageDialog ask(kel_wxwin_message_parent(frame), kel_wx_catalogue_text("err_square_nb"), "Message",
                        wxYES_NO | wxCENTRE);
    return ask.ShowModal() == wxID_YES;
}

void tq_paramh_square::on_data_type_changed() {
    // Reading first is what preserves unsaved input: if 250 has just been typed as the size, it
    // enters the form here, and show_model writes it back unless the rule changes it.
    read_controls();
    model.on_data_type_changed();
    show_model();
}

// Follows the same order of read, rule and show, so the model decides from the box's new state.
void tq_paramh_square::on_auto_size_changed() {
    read_controls();
    model.on_auto_size_changed();
    show_model();
}

// The form takes in the new state of the box and both origin texts before the rule runs, and the
// display then follows whatever the model decided.
void tq_paramh_square::on_auto_origin_changed() {
    read_controls();
    model.on_auto_origin_changed();
    show_model();
}
