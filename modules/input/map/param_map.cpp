/*
 * Builds the base-map module's parameter panel and moves its values between the controls and the
 * working tree. The panel creates the controls and binds their events; its handler then looks the
 * same controls up by id, so build must run before the handler is constructed. Values go from tree
 * to controls in load_parameters, and from controls through read_controls back to the tree in
 * apply_parameters. A file choice hands the working tree its new path at once, while chosen
 * columns stay in two labels until the next apply.
 */
#include "modules/input/map/param_map.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <string>

#include "base/io/path.h"
#include "engine/module/panel_paths.h"
#include "geometry/screen/file_tool.h"
#include "geometry/screen/wxwin.h"
#include "mapfiles/columnwizard/column_wizard.h"
#include "modules/input/panels/panel_windows.h"

namespace {

// Added to the file selector in this order; choose_map_file gives up without opening it when one
// key is refused.
constexpr const char* map_filters[] = {"filtool_ext_vxf", "filtool_ext_num", "filtool_ext_svg", "filtool_ext_shp",
                                       "filtool_ext_mif", "filtool_ext_tab", "filtool_ext_ung", "filtool_ext_dxf",
                                       "filtool_ext_ill", "filtool_ext_bna", "filtool_ext_wmf", "filtool_ext_all"};

// The unchecked cast holds because the tq_param_map constructor puts nothing but a tq_paramh_map
// in the handler. Callers test the handler for null first.
tq_paramh_map* map_handler_of(dg_panel* panel) { return static_cast<tq_paramh_map*>(panel->handler.get()); }

}  // namespace

// ==================================================================== panel

wxIMPLEMENT_DYNAMIC_CLASS(tq_param_map, wxPanel);

tq_param_map::tq_param_map(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon) : dg_panel(frame, module, 0) {
    build(frame, icon);
    handler.reset(kel_create<tq_paramh_map>(this, frame, module, icon));
    // The handler can be null after a failed creation, or in a panel made by the default
    // constructor, so the event methods test it as well.
    if (handler) handler->load_parameters();
}

void tq_param_map::build(dg_param*, dg_diagicon*) {
    // The order is relied on elsewhere: entry 0 is the file and entry 1 the database, the indexes
    // that load_parameters sets and that read_controls and on_source_changed compare with 1.
    const wxString sources[] = {"uid_tqmap_mapfile", "uid_tqmap_mapdb"};
    auto* source = new wxRadioBox(this, tq_map_id_source, wxString(), wxDefaultPosition, wxDefaultSize, 2, sources, 2,
                                  wxRA_SPECIFY_COLS);
    source->SetSelection(0);

    // Left: the file, what the last read found, the automatic naming.
    auto* left = new wxBoxSizer(wxVERTICAL);
    auto* file_box = new wxStaticBoxSizer(wxVERTICAL, this);
    // Controls in a static box sizer take the box as their parent, not the panel. The handler
    // still finds them, since FindWindow searches all descendants.
    file_box->Add(new wxButton(file_box->GetStaticBox(), tq_map_id_choose_file, "uid_tqmap_choose_mapfile"), 0, wxALL,
                  3);
    file_box->Add(new wxTextCtrl(file_box->GetStaticBox(), tq_map_id_path, wxString(), wxDefaultPosition,
                                 wxSize(250, 50), wxTE_READONLY | wxTE_MULTILINE),
                  0, wxEXPAND | wxALL, 3);
    left->Add(file_box, 0, wxEXPAND | wxALL, 3);
    left->Add(new wxStaticText(this, tq_map_id_info_label, "uid_tqmap_mapinfo_lab"), 0, wxALL, 3);
    // Proportion 1 gives this text the spare height of the left column; the other items keep their
    // own.
    left->Add(new wxTextCtrl(this, tq_map_id_info, wxString(), wxDefaultPosition, wxSize(200, 105),
                             wxTE_READONLY | wxTE_MULTILINE | wxHSCROLL | wxTE_DONTWRAP),
              1, wxEXPAND | wxALL, 3);
    left->Add(new wxCheckBox(this, tq_map_id_auto_name, "uid_tqmap_autoname"), 0, wxALL, 3);

    // Right: the partner database request, then the columns.
    auto* right = new wxBoxSizer(wxVERTICAL);
    auto* db_box = new wxStaticBoxSizer(wxVERTICAL, this);
    auto* db_grid = new wxFlexGridSizer(2, 3, 3);
    // Column 1 holds the text fields, so they take the spare width while the labels in column 0
    // keep theirs.
    db_grid->AddGrowableCol(1, 1);
    const struct {
        int label_id;
        const char* label;
        int text_id;
    } db_rows[] = {{tq_map_id_table_label, "uid_tqmap_table_lab", tq_map_id_table},
                   {tq_map_id_field_label, "uid_tqmap_field_lab", tq_map_id_field},
                   {tq_map_id_key_field_label, "uid_tqmap_keyfield_lab", tq_map_id_key_field},
                   {tq_map_id_key_value_label, "uid_tqmap_keyval_lab", tq_map_id_key_value}};
    for (const auto& row : db_rows) {
        db_grid->Add(new wxStaticText(db_box->GetStaticBox(), row.label_id, row.label), 0, wxALIGN_CENTER_VERTICAL);
        db_grid->Add(new wxTextCtrl(db_box->GetStaticBox(), row.text_id, wxString()), 1, wxEXPAND);
    }
    db_box->Add(db_grid, 1, wxEXPAND | wxALL, 3);
    right->Add(db_box, 0, wxEXPAND | wxALL, 3);
    right->Add(new wxStaticText(this, tq_map_id_columns_label, "uid_tqmap_spec_info"), 0, wxALL, 3);
    const struct {
        int label_id;
        const char* label;
        int value_id;
    } column_rows[] = {{tq_map_id_id_column_label, "uid_tqmap_colid_lab", tq_map_id_id_column},
                       {tq_map_id_name_column_label, "uid_tqmap_colname_lab", tq_map_id_name_column}};
    for (const auto& row : column_rows) {
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        line->Add(new wxStaticText(this, row.label_id, row.label), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
        // A static label holds the column number, so the user can change it only through the
        // wizard. Its text is the value itself: read_controls reads it back at apply.
        line->Add(new wxStaticText(this, row.value_id, "1"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
        right->Add(line, 0);
    }
    right->Add(new wxButton(this, tq_map_id_columns, "uid_tqmap_miftabshp_columns"), 0, wxALL, 3);

    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    columns->Add(left, 0, wxEXPAND);
    columns->Add(right, 1, wxEXPAND);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(source, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 3);
    top->Add(columns, 1, wxEXPAND);
    SetSizer(top);
    (void)kel_wxwin_translate_labels(this);

    // Each binding names one control id; without it both buttons would reach both button methods.
    Bind(wxEVT_BUTTON, &tq_param_map::on_choose_file, this, tq_map_id_choose_file);
    Bind(wxEVT_BUTTON, &tq_param_map::on_columns, this, tq_map_id_columns);
    Bind(wxEVT_RADIOBOX, &tq_param_map::on_source, this, tq_map_id_source);
}

void tq_param_map::on_choose_file(wxCommandEvent&) {
    if (handler) map_handler_of(this)->choose_map_file();
}

void tq_param_map::on_source(wxCommandEvent&) {
    if (handler) map_handler_of(this)->on_source_changed();
}

void tq_param_map::on_columns(wxCommandEvent&) {
    if (handler) map_handler_of(this)->choose_columns();
}

// ==================================================================== handler

tq_paramh_map::tq_paramh_map(dg_panel* owner, dg_param* owner_frame, dg_mod_gen* edited, dg_diagicon* owner_icon)
    : dg_panel_handler(owner, owner_frame, edited, owner_icon) {
    if (!valid || !panel) return;
    // FindWindow gives null for an absent id and dynamic_cast gives null for a control of another
    // class, so one null test below covers both cases.
    source_ = dynamic_cast<wxRadioBox*>(panel->FindWindow(tq_map_id_source));
    path_ = dynamic_cast<wxTextCtrl*>(panel->FindWindow(tq_map_id_path));
    info_ = dynamic_cast<wxTextCtrl*>(panel->FindWindow(tq_map_id_info));
    auto_name_ = dynamic_cast<wxCheckBox*>(panel->FindWindow(tq_map_id_auto_name));
    table_ = dynamic_cast<wxTextCtrl*>(panel->FindWindow(tq_map_id_table));
    field_ = dynamic_cast<wxTextCtrl*>(panel->FindWindow(tq_map_id_field));
    key_field_ = dynamic_cast<wxTextCtrl*>(panel->FindWindow(tq_map_id_key_field));
    key_value_ = dynamic_cast<wxTextCtrl*>(panel->FindWindow(tq_map_id_key_value));
    id_column_ = dynamic_cast<wxStaticText*>(panel->FindWindow(tq_map_id_id_column));
    name_column_ = dynamic_cast<wxStaticText*>(panel->FindWindow(tq_map_id_name_column));
    // A single missing control makes the handler invalid and leaves it without enable rules.
    if (!source_ || !path_ || !info_ || !auto_name_ || !table_ || !field_ || !key_field_ || !key_value_ ||
        !id_column_ || !name_column_) {
        valid = false;
        return;
    }
    // With the file as source, the file controls are enabled and the database controls disabled.
    kel_owned<dg_param_status> file_rule = kel_make<dg_param_status>(tq_map_rule_file);
    if (!file_rule) return;
    for (const std::int32_t id : tq_map_file_controls()) file_rule->add_enabled_id(id);
    for (const std::int32_t id : tq_map_db_controls()) file_rule->add_disabled_id(id);
    // Deriving the database rule by inversion keeps the two rules opposite when an id is added to
    // either list. It must be made before release empties file_rule on the next line.
    dg_param_status* db_rule = file_rule->make_inverse(tq_map_rule_db);
    add_status(file_rule.release());
    add_status(db_rule);
}

tq_paramh_map::~tq_paramh_map() = default;

void tq_paramh_map::load_parameters() {
    // The base load comes first because the working tree is tested and read only after it.
    dg_panel_handler::load_parameters();
    if (!working_tree || !source_) return;
    kel_owned<kel_path> folder(tq_working_folder());
    const tq_map_panel_state state = tq_load_map_panel(working_tree.get(), folder.get());
    // ChangeValue, unlike SetValue, sends no text event, so filling the panel does not look like
    // typing by the user.
    path_->ChangeValue(tq_wx(state.shown_path));
    // The file the module reads: the stored path, resolved.
    chosen_path_.reset(tq_stored_file(working_tree.get(), tq_file_keys));
    auto_name_->SetValue(state.auto_name);
    id_column_->SetLabel(tq_wx(state.id_column));
    name_column_->SetLabel(tq_wx(state.name_column));
    statistics = tq_map_statistics_of(working_tree.get());
    show_map_info();
    source_->SetSelection(state.in_database ? 1 : 0);
    // SetSelection sends no radio box event, so on_source_changed does not run here and the enable
    // rule has to be applied by hand.
    apply_status(tq_map_source_rule(state.in_database));
    table_->ChangeValue(tq_wx(state.table_name));
    key_field_->ChangeValue(tq_wx(state.key_name));
    field_->ChangeValue(tq_wx(state.data_name));
    key_value_->ChangeValue(tq_wx(state.key));
}

// The inverse of load_parameters for the controls: texts come back as UTF-8 and the columns as
// label text, left unparsed. Without a source box the result is a default state.
tq_map_panel_state tq_paramh_map::read_controls() const {
    tq_map_panel_state state;
    if (!source_) return state;
    state.shown_path = tq_utf8(path_->GetValue());
    state.info = tq_utf8(info_->GetValue());
    state.auto_name = auto_name_->GetValue();
    state.id_column = tq_utf8(id_column_->GetLabel());
    state.name_column = tq_utf8(name_column_->GetLabel());
    state.in_database = source_->GetSelection() == 1;
    state.table_name = tq_utf8(table_->GetValue());
    state.key_name = tq_utf8(key_field_->GetValue());
    state.data_name = tq_utf8(field_->GetValue());
    state.key = tq_utf8(key_value_->GetValue());
    return state;
}

void tq_paramh_map::apply_parameters() {
    // The controls must reach the working tree before the base apply runs, or it would work with
    // the values from before the edit.
    if (working_tree && source_) (void)tq_apply_map_panel(working_tree.get(), read_controls());
    dg_panel_handler::apply_parameters();
}

void tq_paramh_map::on_source_changed() {
    // Only the enabling changes here; the tree receives the new source at the next apply, and the
    // texts of the disabled side are kept.
    if (source_) apply_status(tq_map_source_rule(source_->GetSelection() == 1));
}

void tq_paramh_map::show_map_info() {
    if (info_) info_->ChangeValue(tq_wx(tq_map_info_text(statistics)));
}

void tq_paramh_map::choose_map_file() {
    if (!working_tree || !path_) return;
    kel_owned<kel_file_tool> tool = kel_make<kel_file_tool>();
    if (!tool) return;
    tool->clear_filters();
    for (const char* key : map_filters)
        if (!tool->add_filter(key)) return;
    // Declared outside the block so that it outlives the window disabler, whose destructor enables
    // the other windows again as soon as the selector has closed.
    kel_path* chosen = nullptr;
    {
        // Every other window waits while the selector is open.
        wxWindowDisabler others(frame);
        chosen = tool->ask_open_path(nullptr, frame);
    }
    if (!chosen) return;
    // The handler keeps a copy of its own for the columns wizard, because the text shown may be a
    // relative path.
    chosen_path_.reset(kel_new_copy(chosen));
    kel_owned<kel_path> folder(tq_working_folder());
    path_->ChangeValue(tq_wx(tq_store_chosen_path(working_tree.get(), tq_file_keys, chosen, folder.get())));
}

void tq_paramh_map::choose_columns() {
    if (!id_column_) return;
    // Columns are a matter for some formats only; for a file where the choice is of no use the
    // user gets a message and no wizard.
    if (!tq_map_columns_choice_useful(chosen_path_.get())) {
        tq_panel_message(panel, "only_non_vxf_map");
        return;
    }
    auto* wizard = new kel_mifcol_wiz(panel, kel_mifcol_wiz::default_id);
    wizard->set_map_path(chosen_path_.get());
    // The wizard is preset only when both labels read as column numbers; if either fails, neither
    // is passed on.
    std::uint32_t id_column = 0, name_column = 0;
    if (tq_read_column_label(tq_utf8(id_column_->GetLabel()), id_column) &&
        tq_read_column_label(tq_utf8(name_column_->GetLabel()), name_column))
        wizard->set_columns(id_column, name_column);
    if (wizard->run()) {
        wxBusyCursor busy;
        // Only the labels change, and only after an accepted run; a cancelled wizard leaves the
        // old numbers in place.
        id_column_->SetLabel(std::to_string(wizard->get_id_column()));
        name_column_->SetLabel(std::to_string(wizard->get_name_column()));
    }
    // Reached after acceptance and cancellation alike. A wxWidgets window made with new is
    // released through Destroy rather than delete.
    wizard->Destroy();
}
