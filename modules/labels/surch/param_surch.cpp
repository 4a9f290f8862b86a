/*
 * Shows and edits the settings of the links module in a panel of several pages. The panel receives
 * the wx events and forwards them to its handler, which builds the pages and holds model_, the
 * state between controls and parameter tree. Loading goes from the tree to the model and, through
 * show_model, to the controls; applying and validating start with read_controls, which goes the
 * other way. Apart from loading, whatever ends in show_model has to read the controls first, or
 * the user's unsaved typing is overwritten. The link source is chosen in a separate wizard whose
 * result goes into the model.
 */
#include "modules/labels/surch/param_surch.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <memory>

#include "base/graphics/graphic_attributes.h"
#include "base/io/path.h"
#include "base/tree/data_tree.h"
#include "engine/module/app_module.h"
#include "engine/module/panel_paths.h"
#include "geometry/screen/message_box.h"
#include "geometry/screen/window_lookup.h"
#include "geometry/screen/wx_text.h"
#include "modules/area/prj/tree_values.h"
#include "modules/labels/surch/surch_wizard.h"
#include "widgets/colour/color_select.h"

namespace {

// Writes only when the text differs, so that the caret is not disturbed for nothing. ChangeValue,
// unlike SetValue, sends no text event, so refreshing the panel does not look like typing. A null
// field is skipped.
void surch_put(wxTextCtrl* field, const std::string& text) {
    if (field && kel_utf8_of(field->GetValue()) != text) field->ChangeValue(wxString::FromUTF8(text));
}

}  // namespace

// ==================================================================== pages

tqsurch_data_pan::tqsurch_data_pan(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                   long style)
    : tq_legend_page(parent, id, position, size, style) {
    column_->Add(new wxButton(this, tq_surch_choose_data, "uid_tqsurch_choose_data"), 0, wxTOP, 4);
    // Proportion 1 gives this field the spare height of the page. It is read-only, and so
    // show_model writes it but read_controls does not read it.
    column_->Add(new wxTextCtrl(this, tq_surch_description, "", wxDefaultPosition, wxSize(300, 150),
                                wxTE_MULTILINE | wxTE_READONLY),
                 1, wxEXPAND | wxTOP, 4);
    column_->Fit(this);
}

tqsurch_param_pan::tqsurch_param_pan(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                     long style)
    : tq_legend_page(parent, id, position, size, style) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, tq_surch_colour_label, "uid_tqsurch_color_lab"), 0, wxALIGN_CENTER_VERTICAL);
    row->Add(5, 5);
    row->Add(new kel_color_select(this, tq_surch_colour, false, false), 0, wxALIGN_CENTER_VERTICAL);
    column_->Add(row, 0, wxEXPAND | wxTOP, 4);
    row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, tq_surch_thickness_label, "uid_tqsurch_thickness_lab"), 0, wxALIGN_CENTER_VERTICAL);
    row->Add(5, 5);
    row->Add(new wxTextCtrl(this, tq_surch_thickness, ""), 0, wxALIGN_CENTER_VERTICAL);
    column_->Add(row, 0, wxEXPAND | wxTOP, 4);
    column_->Fit(this);
}

// ==================================================================== panel

// clang-format off
wxBEGIN_EVENT_TABLE(tq_param_surch, tq_param_prj)
    EVT_BUTTON(tq_surch_choose_data, tq_param_surch::on_choose_data)
    EVT_CHECKBOX(tq_surch_show_caption, tq_param_surch::on_show_caption)
    EVT_CHECKBOX(tq_surch_auto_height, tq_param_surch::on_caption_auto_height)
wxEND_EVENT_TABLE()
    // clang-format on

    tq_param_surch::tq_param_surch(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon)
    : tq_param_prj(frame, module, 0) {
    // The handler's constructor creates the pages and finds their controls, so the parameters can
    // be loaded only after it.
    handler.reset(kel_create<tq_paramh_surch>(this, frame, module, icon));
    if (handler) handler->load_parameters();
}

void tq_param_surch::on_choose_data(wxCommandEvent&) {
    // The handler is held by its base type; if it is missing or of another type, the event is
    // dropped.
    if (auto* h = dynamic_cast<tq_paramh_surch*>(handler.get())) h->on_choose_data();
}
void tq_param_surch::on_show_caption(wxCommandEvent&) {
    if (auto* h = dynamic_cast<tq_paramh_surch*>(handler.get())) h->on_show_caption();
}
void tq_param_surch::on_caption_auto_height(wxCommandEvent&) {
    if (auto* h = dynamic_cast<tq_paramh_surch*>(handler.get())) h->on_caption_auto_height();
}

// ==================================================================== handler

tq_paramh_surch::tq_paramh_surch(tq_param_surch* owner, dg_param* frame, dg_mod_gen* edited, dg_diagicon* owner_icon)
    : tq_paramprj_handler(owner, frame, edited, owner_icon), legend(owner, tq_legend_member_surch()) {
    wxPanel* area = page_area();
    // The pages need this window as their parent. Without it the handler is marked invalid and its
    // control pointers are not looked up.
    if (!area) {
        valid = false;
        return;
    }
    const tq_legend_member& m = tq_legend_member_surch();
    // The pages are children of area, so wx deletes them along with it and no pointer to them is
    // kept here.
    add_page(kel_wx_catalogue_text("uid_tqsurch_data_pan"), new tqsurch_data_pan(area, tq_surch_data_page), true);
    add_page(kel_wx_catalogue_text("uid_tqsurch_param_pan"), new tqsurch_param_pan(area, tq_surch_param_page), true);
    add_page(kel_wx_catalogue_text(m.caption_title), new tqsurch_caption_pan(area, m.caption_page), true);
    add_page(kel_wx_catalogue_text(m.texts_title), new tqsurch_captext_pan(area, m.texts_page), true);
    add_page(kel_wx_catalogue_text(m.font_title), new tqsurch_capfont_pan(area, m.font_page), true);
    add_page(kel_wx_catalogue_text(m.sizes_title), new tqsurch_capsize_pan(area, m.sizes_page), true);
    // The controls can be found by identifier only now that their pages exist. The other methods
    // test these pointers before using them.
    description = kel_find_window<wxTextCtrl>(panel, tq_surch_description);
    colour = kel_find_window<kel_color_select>(panel, tq_surch_colour);
    thickness = kel_find_window<wxTextCtrl>(panel, tq_surch_thickness);
    // Replaces the view made in the initializer list, which dates from before the caption pages
    // were created.
    legend = tq_legend_view(panel, m);
    register_rules(model_.rules);
}

void tq_paramh_surch::read_controls() {
    tq_surch_panel_model& m = model_;
    if (colour) {
        m.colour = colour->colour();
        m.colour_defined = colour->is_defined();
    }
    if (thickness) m.thickness = kel_utf8_of(thickness->GetValue());
    legend.read(m.legend);
}

void tq_paramh_surch::show_model() {
    tq_surch_panel_model& m = model_;
    surch_put(description, m.description);
    if (colour) {
        // The colour and its defined flag are compared and set separately, and only on a
        // difference, to avoid needless changes to the control.
        if (m.colour && colour->colour() != m.colour) colour->set_colour(m.colour);
        if (colour->is_defined() != m.colour_defined) colour->set_defined(m.colour_defined);
    }
    surch_put(thickness, m.thickness);
    legend.show(m.legend);
    apply_rules(m.controls);
    if (panel) panel->Refresh();
}

void tq_paramh_surch::load_parameters() {
    dg_panel_handler::load_parameters();
    if (!working_tree) return;
    kel_owned<kel_path> folder(tq_working_folder());
    model_.load(working_tree.get(), folder.get());
    show_model();
}

void tq_paramh_surch::apply_parameters() {
    // The order matters: the controls go into the model, the model is applied, and only then does
    // the base class carry on with the result.
    read_controls();
    model_.apply();
    dg_panel_handler::apply_parameters();
}

bool tq_paramh_surch::validate() {
    // Reads the controls first so that the check covers what is on the screen now. Each failed
    // rule gets its own message box, so two failures show two boxes before false is returned.
    read_controls();
    const std::vector<const char*> failed = model_.validate();
    for (const char* key : failed) kel_wxwin_message_box(kel_wx_catalogue_text(key), "Message", wxOK | wxCENTRE, panel);
    return failed.empty();
}

void tq_paramh_surch::on_show_caption() {
    run([this] { model_.on_show_caption(); });
}
void tq_paramh_surch::on_caption_auto_height() {
    run([this] { model_.on_caption_auto_height(); });
}

// Gives the wizard the entities of the parent map, or null when the module has another type, has
// no parent or its parent has no finished results. The list still belongs to the parent's results.
const kel_list* tq_paramh_surch::parent_entities() {
    auto* edited = dynamic_cast<tq_mod_gen*>(module);
    if (!edited) return nullptr;
    // first_parent moves the module's own cursor, which compute uses too, so the idle check has to
    // come before it.
    check_idle();
    edited->first_parent();
    tq_mod_gen* parent = edited->parent_cursor_at_end() ? nullptr : edited->parent_module_at_cursor();
    // Only results already there: the parent is not run from here.
    if (!parent || !parent->is_done()) return nullptr;
    return parent->results().entities().list();
}

void tq_paramh_surch::on_choose_data() {
    kel_data_tree* tree = model_.tree();
    if (!tree || !panel) return;
    // Keeps a thickness or caption setting just typed, since show_model below rewrites the
    // controls from the model.
    read_controls();
    auto* wizard = new tq_surch_wiz(panel, tq_surch_wiz_default_id, wxDefaultPosition);
    wizard->set_base_path(model_.base_path());
    std::int32_t start = 0;
    // Without a saved col_start the wizard keeps its own starting column.
    if (tq_read_integer(tree, "col_start", start)) wizard->model().start_column = start;
    wizard->load_description(tree->find_child_typed("data_import", kel_dt_untyped_list));
    // Without finished parent results the wizard still runs, but gets no map identifiers.
    if (const kel_list* entities = parent_entities()) wizard->set_map_ids(entities);
    if (wizard->run()) {
        panel->SetCursor(wxCursor(wxCURSOR_WAIT));
        // result refers to the wizard's own model, so it has to be used up before Destroy.
        tq_surch_wizard_model& result = wizard->model();
        (void)model_.take_wizard_result(result.source(), result.start_column, result.end_column,
                                        wizard->columns_text());
        show_model();
    }
    // A wx window is ended with Destroy rather than delete. This and the arrow cursor are reached
    // whether the wizard was completed or cancelled.
    wizard->Destroy();
    panel->SetCursor(wxCursor(wxCURSOR_ARROW));
}
