/*
 * Builds the settings page of a classification module and ties it to the module's results. The
 * panel lays out the controls and creates a handler at the end of its constructor, which at once
 * copies the working tree into the controls and draws the tree found. What was read stays in form_
 * and drawn_; drawing uses drawn_, the report uses form_, and applying starts from a copy of
 * form_. Whatever needs results first passes through module_has_results, so an unrun or failed
 * module leaves the view undrawn and the report button under its disabling rule.
 */
#include "modules/statistics/cah/param_cah.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "base/tree/data_tree.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/module_icon.h"
#include "geometry/objects/vect_list.h"
#include "geometry/screen/wx_text.h"
#include "modules/statistics/cah/cah_dendrogram.h"
#include "modules/statistics/cah/cah_report.h"
#include "modules/statistics/cah/mod_cah.h"
#include "modules/statistics/factor/statistics_panel.h"
#include "view/map_view/wxdom.h"

namespace {

constexpr const char* rule_enable_save = "enable_save";
constexpr const char* rule_disable_save = "disable_save";
constexpr const char* rule_show_axis = "para_show_axis";
constexpr const char* rule_hide_axis = "para_hide_axis";
constexpr int field_width = 50;

// A null field reads as empty text, so callers need no check of their own.
std::string text_of(const wxTextCtrl* field) { return field ? field->GetValue().utf8_string() : std::string(); }

}  // namespace

// ==================================================================== panel

tq_param_cah::tq_param_cah(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon) : dg_panel(frame, module, 0) {
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    // The position in this array is the number stored as criterion_item, both read from and
    // written back to the radio box. Reordering the entries would change the meaning of saved
    // settings.
    const wxString items[] = {kel_wx_catalogue_text("uid_tqcah_min"), kel_wx_catalogue_text("uid_tqcah_max"),
                              kel_wx_catalogue_text("uid_tqcah_avg"), kel_wx_catalogue_text("uid_tqcah_center"),
                              kel_wx_catalogue_text("uid_tqcah_delta")};
    // The 5 has to match the length of items, since wxRadioBox takes a bare array without its
    // size.
    criterion = new wxRadioBox(this, tq_cah_id_criterion, kel_wx_catalogue_text("uid_tqcah_type"), wxDefaultPosition,
                               wxDefaultSize, 5, items, 1, wxRA_SPECIFY_COLS);
    left->Add(criterion, 0, wxALL, 2);
    centre = new wxCheckBox(this, tq_cah_id_centre, kel_wx_catalogue_text("uid_tqcah_center_matrix"));
    left->Add(centre, 0, wxALL, 2);
    // Puts a label and an already created field on one line of the left column. The label has its
    // own id so that a status rule can name it together with its field, as the axis rule does.
    const auto row = [&](const char* key, int label_id, wxWindow* field) {
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        line->Add(new wxStaticText(this, label_id, kel_wx_catalogue_text(key)), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
        line->Add(field, 0, wxALL, 2);
        left->Add(line, 0);
    };
    // The starting texts here and below only stand until load_parameters puts in the stored ones.
    classes = new wxTextCtrl(this, tq_cah_id_class, "6", wxDefaultPosition, wxSize(field_width, -1));
    row("uid_tqcah_class_nb_lab", tq_cah_id_class_label, classes);
    wxArrayString choices;
    for (const char* c : tq_cah_drawn_choices) choices.Add(c);
    // As wide as the toolkit draws it with "21" beside the arrow (under GTK
    // the arrow alone takes fifty pixels), measured at each layout.
    drawn = new wxComboBox(this, tq_cah_id_drawn, "3", wxDefaultPosition, wxDefaultSize, choices, wxCB_READONLY);
    row("uid_tqcah_draw_nb_lab", tq_cah_id_drawn_label, drawn);
    axes = new wxTextCtrl(this, tq_cah_id_axis, "1", wxDefaultPosition, wxSize(field_width, -1));
    row("uid_tqcah_axis_nb_lab", tq_cah_id_axis_label, axes);
    save = new wxButton(this, tq_cah_id_save, kel_wx_catalogue_text("uid_tqcah_save"));
    left->Add(save, 0, wxALL, 2);
    columns->Add(left, 0, wxEXPAND);

    auto* right = new wxBoxSizer(wxVERTICAL);
    view = new kel_wxdom(this, tq_cah_id_view);
    view->SetMinSize(wxSize(200, 300));
    view->search_enabled = false;
    right->Add(view, 1, wxEXPAND | wxALL, 2);
    right->Add(tq_statistics_graph_button(this, tq_cah_id_graph), 0, wxALL, 1);
    columns->Add(right, 1, wxEXPAND);
    SetSizer(columns);
    // Bound before the handler exists: a size event arriving in between finds handler empty, and
    // on_size then only passes the event on.
    Bind(wxEVT_SIZE, &tq_param_cah::on_size, this);

    auto* made = new (std::nothrow) tq_paramh_cah(this, frame, module, icon);
    handler.reset(made);
    // Loading comes last because it fills the controls and may draw into the view, so all of them
    // must exist by now.
    if (made) made->load_parameters();
}

void tq_param_cah::on_size(wxSizeEvent& event) {
    if (auto* h = dynamic_cast<tq_paramh_cah*>(handler.get())) h->on_size(GetClientSize());
    // Without Skip the event would stop here and the default handling that lays out the sizers
    // would not run.
    event.Skip();
}

// ==================================================================== handler

tq_paramh_cah::tq_paramh_cah(tq_param_cah* owner, dg_param* owner_frame, dg_mod_gen* edited, dg_diagicon* owner_icon)
    : dg_panel_handler(owner, owner_frame, edited, owner_icon), owner_(owner) {
    // A missing control marks the handler invalid before anything is bound; loading and applying
    // test valid before they touch the controls.
    if (!owner->criterion || !owner->centre || !owner->classes || !owner->drawn || !owner->axes || !owner->save ||
        !owner->view) {
        valid = false;
        return;
    }
    auto* save_on = new (std::nothrow) dg_param_status(rule_enable_save);
    auto* axis_on = new (std::nothrow) dg_param_status(rule_show_axis);
    // Both rules are checked before either is handed to add_status, so this path still owns them
    // and can delete whichever one was made.
    if (!save_on || !axis_on) {
        delete save_on;
        delete axis_on;
        valid = false;
        return;
    }
    save_on->add_enabled_id(tq_cah_id_save);
    add_status(save_on);
    // The opposite rule is derived from the first, so the ids are listed once. If it cannot be
    // made, only that rule is left out.
    if (dg_param_status* off = save_on->make_inverse(rule_disable_save)) add_status(off);
    axis_on->add_enabled_id(tq_cah_id_axis_label);
    axis_on->add_enabled_id(tq_cah_id_axis);
    add_status(axis_on);
    if (dg_param_status* off = axis_on->make_inverse(rule_hide_axis)) add_status(off);
    // Button clicks travel up to the parent window, so binding on the panel with the button's id
    // is enough.
    owner->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { (void)save_report(); }, tq_cah_id_save);
    owner->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { (void)show_graph(); }, tq_cah_id_graph);
}

bool tq_paramh_cah::module_has_results() const {
    if (!module) return false;
    // The worker is checked before the state is read, since the answers below describe a run that
    // has ended.
    if (icon)
        if (const dg_diagram_handler* h = icon->module_handler()) h->check_worker_idle();
    auto* cah = dynamic_cast<tq_mod_cah*>(module);
    return cah && module->is_done() && !module->has_failed() && cah->has_tree();
}

void tq_paramh_cah::load_parameters() {
    dg_panel_handler::load_parameters();
    if (!valid || !owner_) return;
    form_ = tq_cah_read_form(working_tree.get());
    owner_->criterion->SetSelection(form_.criterion_item);
    owner_->centre->SetValue(form_.centre);
    // ChangeValue, unlike SetValue, sends no text event, so filling the fields does not look like
    // typing by the user.
    owner_->classes->ChangeValue(wxString::FromUTF8(form_.class_text));
    owner_->axes->ChangeValue(wxString::FromUTF8(form_.axis_text));
    if (module_has_results()) {
        // Must be set before draw_dendrogram below, which takes its node count from drawn_. With 2
        // individuals at most 2 x 2 - 1 = 3 nodes can be drawn.
        drawn_ = tq_cah_drawn_count(form_.individuals, form_.drawn_nodes);
        // A read-only combo box shows only its own items as chosen.
        const wxString shown = wxString::Format("%d", drawn_);
        const int item = owner_->drawn->FindString(shown);
        if (item != wxNOT_FOUND)
            owner_->drawn->SetSelection(item);
        else
            owner_->drawn->SetValue(shown);
        apply_status(rule_enable_save);
    } else {
        apply_status(rule_disable_save);
    }
    // The axis number only matters when factor coordinates are connected; with a count of 0, or no
    // module, its label and field go under the hiding rule.
    apply_status(module && module->optional_count(dg_data_type::factor_coordinates) != 0 ? rule_show_axis
                                                                                         : rule_hide_axis);
    draw_dendrogram();
}

void tq_paramh_cah::apply_parameters() {
    if (valid && working_tree && owner_) {
        // Starting from the loaded form keeps the values that have no control here, such as the
        // number of individuals.
        tq_cah_form form = form_;
        // GetSelection gives -1 when nothing is chosen; that becomes 0, the first criterion.
        form.criterion_item = std::max(0, owner_->criterion->GetSelection());
        form.centre = owner_->centre->GetValue();
        form.class_text = text_of(owner_->classes);
        form.axis_text = text_of(owner_->axes);
        form.drawn_text = owner_->drawn->GetValue().utf8_string();
        (void)tq_cah_write_form(working_tree.get(), form);
    }
    dg_panel_handler::apply_parameters();
}

void tq_paramh_cah::draw_dendrogram() {
    auto* cah = dynamic_cast<tq_mod_cah*>(module);
    if (!owner_ || !cah || !module_has_results()) return;
    kel_wxdom& view = *owner_->view;
    const wxSize size = view.GetClientSize();
    auto chart = kel_make<kel_vect_list>();
    if (!chart) return;
    tq_cah_dendrogram_frame frame_area;
    // The size in pixels goes in and the matching world and device areas come out, so the frame is
    // only valid for this view size.
    if (!tq_build_dendrogram(cah->tree(), drawn_, size.x, size.y, *chart, frame_area)) return;
    {
        // The guard covers both the new areas and the new chart, and its block ends before the
        // zoom. The chart is given away by the move and must not be used afterwards.
        kel_layers_guard hold(view);
        view.set_extent_and_device_area(frame_area.extent, frame_area.device_area);
        tq_statistics_show_chart(view, std::move(chart), false);
    }
    view.zoom_to_fit_window();
    owner_->Refresh();
}

bool tq_paramh_cah::save_report() {
    auto* cah = dynamic_cast<tq_mod_cah*>(module);
    if (!cah || !module_has_results()) return false;
    tq_cah_report_choices choices;
    choices.criterion_item = form_.criterion_item;
    choices.centre = form_.centre;
    // The module's own class number is the fallback; an integer "class_nb" in the working tree,
    // when present, replaces it.
    choices.class_number = cah->class_number();
    choices.from_factor_analysis = form_.from_factor_analysis;
    if (working_tree)
        if (kel_data_tree* c = kel_dt_typed_child(working_tree.get(), "class_nb", kel_dt_integer))
            choices.class_number = c->get_integer();
    return tq_statistics_save_lines(frame, "uid_tqcah_save", tq_cah_report_lines(*cah, choices));
}

dg_graph* tq_paramh_cah::show_graph() {
    if (!owner_ || !module || !icon) return nullptr;
    kel_string title;
    tq_statistics_graph_title(module, title);
    return show_graph_dialog(*owner_->view, &title, nullptr);
}

void tq_paramh_cah::on_size(const wxSize& size) {
    if (!owner_) return;
    // Leaves the radio box's width plus 20 pixels for the left column, and 50 pixels of height for
    // what lies under the view. A 600 x 400 panel with a box 180 wide gives 400 x 350.
    const int width = size.x - owner_->criterion->GetSize().x - 20;
    {
        kel_layers_guard hold(*owner_->view);
        owner_->view->zoom_to_fit(tq_statistics_view_side(width), tq_statistics_view_side(size.y - 50));
    }
    owner_->Refresh();
}
