/*
 * Lays out the parameter panels of the poles selection and polarisation modules and moves their
 * settings between the controls and the working tree. Each panel creates its controls under fixed
 * ids, then its handler, which finds them again by those ids; a handler that misses one marks
 * itself invalid and the panel stops using it. Loading goes from the working tree through a form
 * to the controls, and applying goes back the same way before the base class applies the tree. For
 * the poles selection the form also holds the state of the lists: user actions change it first,
 * and the lists and counters are redrawn from it.
 */
#include "modules/spatial/poles/param_poles.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <array>
#include <initializer_list>
#include <new>

#include "app/diagram/diagicon.h"
#include "app/frame/controller.h"
#include "base/containers/list_view.h"
#include "base/text/string.h"
#include "engine/gui/diagram.h"
#include "engine/gui/module_icon.h"
#include "geometry/screen/message_box.h"
#include "geometry/screen/wx_text.h"
#include "modules/spatial/poles/mod_polar.h"
#include "modules/spatial/poles/mod_select.h"

namespace {

// These names tie apply_status() to the rules registered in the handler constructors. They work in
// pairs, poles with points, show with hide, double with qualitative, where the second of a pair is
// made as the inverse of the first.
constexpr const char* rule_poles = "para_poles";
constexpr const char* rule_points = "para_points";
constexpr const char* rule_show_click = "para_show_click_on_map";
constexpr const char* rule_hide_click = "para_hide_click_on_map";
constexpr const char* rule_double = "output_double";
constexpr const char* rule_qualitative = "output_qualitative";

void say(wxWindow* over, const char* key) {
    kel_wxwin_message_box(kel_wx_catalogue_text(key), "Message", wxOK | wxCENTRE, over);
}

wxString wx_of(const std::string& utf8) { return wxString::FromUTF8(utf8.c_str()); }

// The position of a key in the list is the selection index the handlers read and set, so
// reordering the keys changes the meaning of a choice.
wxRadioBox* radio(wxWindow* panel, int id, const char* title, std::initializer_list<const char*> keys,
                  const wxSize& size = wxDefaultSize) {
    wxArrayString choices;
    for (const char* key : keys) choices.Add(kel_wx_catalogue_text(key));
    return new wxRadioBox(panel, id, kel_wx_catalogue_text(title), wxDefaultPosition, size, choices, 1,
                          wxRA_SPECIFY_COLS);
}

// The search label and field in a row.
void add_search(wxWindow* page, wxSizer* column, const char* key, int id) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(page, wxID_ANY, kel_wx_catalogue_text(key)), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    row->Add(new wxTextCtrl(page, id, wxEmptyString), 1);
    column->Add(row, 0, wxEXPAND | wxALL, 5);
}

// The number has its own id because the handler looks it up and rewrites it; the fixed width
// leaves room for more digits than the initial "0".
void add_count(wxWindow* page, wxSizer* column, const char* key, int id) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(page, wxID_ANY, kel_wx_catalogue_text(key)), 0);
    row->Add(new wxStaticText(page, id, "0", wxDefaultPosition, wxSize(60, -1)), 0);
    column->Add(row, 0, wxLEFT | wxRIGHT, 5);
}

// The keys of "select all", "unselect all" and "invert", in that order.
void add_tick_buttons(wxWindow* page, wxSizer* column, const std::array<const char*, 3>& keys, int first_id) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // The ids are computed, so the three of a group must be consecutive and in the order of the
    // keys. on_button() tests them by name and would run the wrong action otherwise.
    for (int i = 0; i < 3; ++i)
        row->Add(new wxButton(page, first_id + i, kel_wx_catalogue_text(keys[i])), 0, wxRIGHT, 4);
    column->Add(row, 0, wxALL, 5);
}

kel_listdrop* add_list(wxWindow* page, wxSizer* column, int id, int height, int proportion) {
    auto* list = new kel_listdrop(page, id, wxDefaultPosition, wxSize(260, height));
    // The minimum fixes the height alone; -1 leaves the width to the sizer.
    list->SetMinSize(wxSize(-1, height));
    column->Add(list, proportion, wxEXPAND | wxLEFT | wxRIGHT, 5);
    return list;
}

// Gives null for a null module or one of another type, which the handler's constructor uses as its
// test.
tq_mod_select* select_of(dg_mod_gen* module) { return dynamic_cast<tq_mod_select*>(module); }

}  // namespace

// ==================================================================== poles selection: pages

tq_param_sel_poles::tq_param_sel_poles(wxWindow* parent) : wxPanel(parent, tq_poles_id_poles_page) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(this, wxID_ANY, kel_wx_catalogue_text("uid_tqsel_poles_lab")), 0, wxALL, 5);
    add_search(this, column, "uid_tqsel_poles_search_lab", tq_poles_id_poles_search);
    (void)add_list(this, column, tq_poles_id_poles_list, 200, 1);
    add_count(this, column, "uid_tqsel_poles_nb_lab", tq_poles_id_poles_count);
    add_tick_buttons(this, column,
                     {"uid_tqsel_poles_select_all", "uid_tqsel_poles_unselect_all", "uid_tqsel_poles_invert"},
                     tq_poles_id_poles_select_all);
    // Centroid is choice 0 and object choice 1, as load_parameters() and apply_parameters() of the
    // handler assume.
    column->Add(radio(this, tq_poles_id_output, "uid_tqsel_output_lab",
                      {"uid_tqsel_output_centroid", "uid_tqsel_output_object"}),
                0, wxEXPAND | wxALL, 5);
    SetSizer(column);
}

tq_param_sel_points::tq_param_sel_points(wxWindow* parent) : wxPanel(parent, tq_poles_id_points_page) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    (void)add_list(this, column, tq_poles_id_maps_list, 50, 0);
    column->Add(new wxButton(this, tq_poles_id_click, kel_wx_catalogue_text("uid_tqsel_points_click_on_map")), 0, wxALL,
                5);
    // The point list below this search row has proportion 1 and takes the spare height, while the
    // map list above has 0 and keeps its own.
    add_search(this, column, "uid_tqsel_points_search_lab", tq_poles_id_points_search);
    (void)add_list(this, column, tq_poles_id_points_list, 150, 1);
    add_count(this, column, "uid_tqsel_points_nb_lab", tq_poles_id_points_count);
    add_tick_buttons(this, column,
                     {"uid_tqsel_points_select_all", "uid_tqsel_points_unselect_all", "uid_tqsel_points_invert"},
                     tq_poles_id_points_select_all);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxButton(this, tq_poles_id_modify, kel_wx_catalogue_text("uid_tqsel_points_modify")), 0, wxRIGHT, 4);
    row->Add(new wxButton(this, tq_poles_id_remove, kel_wx_catalogue_text("uid_tqsel_points_remove")), 0);
    column->Add(row, 0, wxALL, 5);
    SetSizer(column);
}

// The order matters: both pages must exist before the handler is made, because its constructor
// searches them for the controls, and the parameters are loaded once the handler has proved valid.
tq_param_select::tq_param_select(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon) : dg_panel(frame, module, 0) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    book = new wxNotebook(this, tq_poles_id_notebook);
    book->AddPage(new tq_param_sel_poles(book), kel_wx_catalogue_text("uid_tqsel_poles_page"));
    book->AddPage(new tq_param_sel_points(book), kel_wx_catalogue_text("uid_tqsel_points_page"));
    column->Add(book, 1, wxEXPAND | wxALL, 5);
    SetSizer(column);
    // Button and text events are command events, which climb from a control to its parents, so one
    // binding on the panel serves both pages.
    Bind(wxEVT_BUTTON, &tq_param_select::on_button, this);
    Bind(wxEVT_TEXT, &tq_param_select::on_text, this);
    auto* made = new (std::nothrow) tq_paramh_select(this, frame, module, icon);
    handler.reset(made);
    // Without a usable handler the panel still shows its controls, but they stay at their initial
    // state and their events are passed on.
    if (!made || !made->valid) return;
    made->load_parameters();
    // The page of the module's situation.
    book->SetSelection(module && module->parent_count() > 0 ? 0 : 1);
}

void tq_param_select::on_button(wxCommandEvent& event) {
    // A handler not made yet gives null here, so an event that arrives during construction is
    // harmless.
    auto* h = dynamic_cast<tq_paramh_select*>(handler.get());
    if (!h || !h->valid) {
        event.Skip();
        return;
    }
    switch (event.GetId()) {
        // The first argument of change_ticks() picks the list: true for the poles, false for the
        // user's points.
        case tq_poles_id_poles_select_all:
            h->change_ticks(true, tq_tick_change::select_all);
            break;
        case tq_poles_id_poles_unselect_all:
            h->change_ticks(true, tq_tick_change::unselect_all);
            break;
        case tq_poles_id_poles_invert:
            h->change_ticks(true, tq_tick_change::invert);
            break;
        case tq_poles_id_points_select_all:
            h->change_ticks(false, tq_tick_change::select_all);
            break;
        case tq_poles_id_points_unselect_all:
            h->change_ticks(false, tq_tick_change::unselect_all);
            break;
        case tq_poles_id_points_invert:
            h->change_ticks(false, tq_tick_change::invert);
            break;
        case tq_poles_id_modify:
            h->modify_point();
            break;
        case tq_poles_id_remove:
            h->remove_points();
            break;
        case tq_poles_id_click:
            h->click_on_map();
            break;
        default:
            // Buttons that are not this panel's keep their normal processing.
            event.Skip();
    }
}

void tq_param_select::on_text(wxCommandEvent& event) {
    auto* h = dynamic_cast<tq_paramh_select*>(handler.get());
    const int id = event.GetId();
    // Text events of other fields reach this binding too, so the id is tested before the search
    // runs.
    if (!h || !h->valid || (id != tq_poles_id_poles_search && id != tq_poles_id_points_search)) {
        event.Skip();
        return;
    }
    h->search(id == tq_poles_id_poles_search, event.GetString());
}

// ==================================================================== point dialog

tq_sel_points_dial::tq_sel_points_dial(wxWindow* parent, const tq_point_fields& f)
    : wxDialog(parent, wxID_ANY, kel_wx_catalogue_text("uid_tqsel_points_dial"), wxDefaultPosition, wxSize(400, 300),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    // Builds one labelled line and returns its field, so that the four members can be kept for
    // fields(). Labels share a width of 100 to align the fields.
    const auto row = [this, column](const char* key, int id, const std::string& value) {
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        line->Add(new wxStaticText(this, wxID_ANY, kel_wx_catalogue_text(key), wxDefaultPosition, wxSize(100, -1)), 0,
                  wxALIGN_CENTER_VERTICAL);
        auto* field = new wxTextCtrl(this, id, wx_of(value));
        line->Add(field, 1);
        column->Add(line, 0, wxEXPAND | wxALL, 5);
        return field;
    };
    x = row("uid_tqsel_points_x_lab", tq_poles_id_dialog_x, f.x);
    y = row("uid_tqsel_points_y_lab", tq_poles_id_dialog_y, f.y);
    id = row("uid_tqsel_points_id_lab", tq_poles_id_dialog_id, f.id);
    name = row("uid_tqsel_points_name_lab", tq_poles_id_dialog_name, f.name);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK, "&OK"), 0, wxRIGHT, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, kel_wx_catalogue_text("uid_cancel")), 0);
    column->AddStretchSpacer();
    column->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 5);
    SetSizer(column);
    // This binding runs before the dialog's own treatment of the OK button, which gives on_ok()
    // the chance to keep the dialog open.
    Bind(wxEVT_BUTTON, &tq_sel_points_dial::on_ok, this, wxID_OK);
}

tq_point_fields tq_sel_points_dial::fields() const {
    // The values follow the order x, y, identifier, name of the structure's members; the
    // coordinates stay text here, so a mistyped number survives until it is checked.
    return {x->GetValue().utf8_string(), y->GetValue().utf8_string(), id->GetValue().utf8_string(),
            name->GetValue().utf8_string()};
}

void tq_sel_points_dial::on_ok(wxCommandEvent& event) {
    const std::vector<const char*> failed = tq_point_fields_check(fields());
    // Every failed check gets its own message, so the user can correct all of them in one go.
    for (const char* key : failed) say(this, key);
    // Skip() lets wxDialog close with wxID_OK. Without it the dialog stays open and what was typed
    // is kept.
    if (failed.empty()) event.Skip();
}

// ==================================================================== poles selection: handler

tq_paramh_select::tq_paramh_select(tq_param_select* owner, dg_param* owner_frame, dg_mod_gen* edited,
                                   dg_diagicon* owner_icon)
    : dg_panel_handler(owner, owner_frame, edited, owner_icon) {
    // A control that is absent or of another class gives null, and the single test below covers
    // both cases.
    poles = dynamic_cast<kel_listdrop*>(owner->FindWindow(tq_poles_id_poles_list));
    points = dynamic_cast<kel_listdrop*>(owner->FindWindow(tq_poles_id_points_list));
    maps = dynamic_cast<kel_listdrop*>(owner->FindWindow(tq_poles_id_maps_list));
    poles_count = dynamic_cast<wxStaticText*>(owner->FindWindow(tq_poles_id_poles_count));
    points_count = dynamic_cast<wxStaticText*>(owner->FindWindow(tq_poles_id_points_count));
    output = dynamic_cast<wxRadioBox*>(owner->FindWindow(tq_poles_id_output));
    // After this test edited is known to be a poles selection module, which the later uses of it
    // and of select_of() rely on without testing again.
    if (!poles || !points || !maps || !poles_count || !points_count || !output || !select_of(edited)) {
        valid = false;
        return;
    }
    for (kel_listdrop* list : {poles, points, maps}) {
        list->set_checkable(true, list == maps);
        list->set_drag_enabled(false);
        // One observer serves the three lists; item_checked() tells them apart by the list
        // pointer.
        list->set_observer(this);
    }
    // The rules, in pairs.
    auto* on_poles = new (std::nothrow) dg_param_status(rule_poles);
    // Both rules are allocated before either is registered, so a failure can delete the two;
    // deleting a null pointer does nothing.
    auto* show_click = new (std::nothrow) dg_param_status(rule_show_click);
    if (!on_poles || !show_click) {
        delete on_poles;
        delete show_click;
        valid = false;
        return;
    }
    // With a parent the poles page is enabled and the points page disabled; the inverse rule swaps
    // them, matching the source compute() will use.
    on_poles->add_enabled_id(tq_poles_id_poles_page);
    on_poles->add_disabled_id(tq_poles_id_points_page);
    add_status(on_poles);
    if (dg_param_status* off = on_poles->make_inverse(rule_points)) add_status(off);
    show_click->add_enabled_id(tq_poles_id_click);
    show_click->add_enabled_id(tq_poles_id_maps_list);
    add_status(show_click);
    if (dg_param_status* off = show_click->make_inverse(rule_hide_click)) add_status(off);
    // The maps: the diagram's page compositions, in icon order, the first
    // ticked.
    if (icon && icon->window && icon->window->handler())
        for (kel_wxdiagicon* shown : kel_list_view<kel_wxdiagicon>(&icon->window->handler()->icons))
            if (dg_mod_gen* m = dg_module_of(shown); m && m->family() == dg_family::page) page_modules.push_back(m);
    // List rows count from 1 and page_modules from 0: row i + 1 stands for page_modules[i], a
    // relation click_on_map() depends on. With two pages, rows 1 and 2 are filled and row 1 is
    // ticked.
    maps->set_item_count(std::uint32_t(page_modules.size()));
    for (std::size_t i = 0; i < page_modules.size(); ++i)
        maps->set_item_checked(std::uint32_t(i + 1), page_modules[i]->get_name(), page_modules[i], i == 0);
    // With no page composition in the diagram there is no map to click on, so the button and the
    // map list are disabled.
    apply_status(page_modules.empty() ? rule_hide_click : rule_show_click);
    apply_status(edited->parent_count() > 0 ? rule_poles : rule_points);
}

void tq_paramh_select::load_parameters() {
    // The base class goes first because the working tree is tested and read right after it.
    dg_panel_handler::load_parameters();
    if (!working_tree || !valid) return;
    // The form needs the module besides the tree: the tree holds the chosen settings, the module
    // the candidates found by its last run.
    tq_select_form_load(*working_tree, *select_of(module), form);
    output->SetSelection(form.centroid ? 0 : 1);
    // A fresh load shows no point ticked.
    for (tq_point_row& r : form.points) r.ticked = false;
    show_poles();
    show_points();
}

void tq_paramh_select::apply_parameters() {
    if (working_tree && valid) {
        // The radio box is read at this point alone, whereas ticks are copied into the form as
        // they change, so the form is complete only from here on.
        form.centroid = output->GetSelection() == 0;
        (void)tq_select_form_apply(form, *working_tree);
    }
    // The base call comes last so that it finds the edited values in the tree; with an invalid
    // handler it runs alone.
    dg_panel_handler::apply_parameters();
}

void tq_paramh_select::show_poles() {
    // The row count is set before the rows are filled, and each row is rewritten from the form, so
    // labels and ticks cannot drift from it.
    poles->set_item_count(std::uint32_t(form.poles.size()));
    for (std::size_t i = 0; i < form.poles.size(); ++i) {
        const kel_string label(form.poles[i].label.c_str());
        poles->set_item_checked(std::uint32_t(i + 1), &label, nullptr, form.poles[i].ticked);
    }
    poles->refresh_items();
    show_counts();
}

void tq_paramh_select::show_points() {
    points->set_item_count(std::uint32_t(form.points.size()));
    for (std::size_t i = 0; i < form.points.size(); ++i) {
        // The label is composed anew from the point each time, so an edited identifier or name
        // shows after the next call.
        const kel_string label(tq_point_label(form.points[i]).c_str());
        points->set_item_checked(std::uint32_t(i + 1), &label, nullptr, form.points[i].ticked);
    }
    points->refresh_items();
    show_counts();
}

void tq_paramh_select::show_counts() {
    // The counts come from the form rather than the list controls, so the form must be changed
    // before this is called.
    poles_count->SetLabel(wxString::Format("%u", form.ticked_poles()));
    points_count->SetLabel(wxString::Format("%u", form.ticked_points()));
}

void tq_paramh_select::item_checked(kel_listdrop* list, std::uint32_t index, bool checked) {
    // Rows are numbered from 1, so 0 is no row and would wrap around in the index - 1 below.
    if (!valid || index < 1) return;
    if (list == maps) {
        // One map always stays chosen.
        if (!checked) maps->set_checked(index, true);
        // The choice of a map is not part of the form and has no counter, so nothing more is to be
        // done.
        return;
    }
    // Row 1 is form.poles[0]. The upper bound guards against a notification for a row the form
    // does not have.
    if (list == poles && index <= form.poles.size()) form.poles[index - 1].ticked = checked;
    if (list == points && index <= form.points.size()) form.points[index - 1].ticked = checked;
    show_counts();
}

void tq_paramh_select::search(bool poles_list, const wxString& text) {
    kel_listdrop* list = poles_list ? poles : points;
    list->refresh_items();
    const std::int32_t row =
        tq_select_form::search(poles_list ? form.pole_labels() : form.point_labels(), text.utf8_string());
    // A negative row means that no label matched, and the list keeps its position.
    if (row < 0) return;
    // The row goes unchanged to the wx calls, which count from 0, while set_item_checked() counts
    // from 1: a match at 4 is the item show_poles() filled as 5.
    list->EnsureVisible(row);
    list->SetItemBackgroundColour(row, wxColour(255, 220, 220));
}

void tq_paramh_select::change_ticks(bool poles_list, tq_tick_change change) {
    if (poles_list) {
        // The form is changed first and the whole list is then redrawn from it, which also updates
        // the counters.
        tq_select_form::change_ticks(form.poles, change);
        show_poles();
    } else {
        tq_select_form::change_ticks(form.points, change);
        show_points();
    }
}

void tq_paramh_select::remove_points() {
    // Removal shifts the later points down in the form, so the list has to be rebuilt at once to
    // keep row i + 1 on point i.
    form.remove_ticked_points();
    show_points();
}

void tq_paramh_select::modify_point() {
    // Editing needs exactly one ticked point: with none the key does nothing, with several the
    // user is told why.
    switch (form.modify_check()) {
        case tq_modify_check::none:
            return;
        case tq_modify_check::several:
            say(panel, "uid_tqsel_bad_selection");
            return;
        case tq_modify_check::one:
            break;
    }
    // This is a reference to the form's own row, not a copy, so points must not be added or
    // removed before the edited fields are stored.
    tq_point_row& row = form.ticked_point();
    // The dialog works on texts copied from the point, so cancelling leaves the point as it was.
    tq_sel_points_dial dialog(panel, tq_point_fields_of(row.point));
    if (dialog.ShowModal() != wxID_OK) return;
    // The list is redrawn when the fields were accepted; otherwise it still matches the form.
    if (tq_point_fields_apply(dialog.fields(), row)) show_points();
}

void tq_paramh_select::click_on_map() {
    dg_mod_gen* chosen = nullptr;
    // The loop runs over the 1-based list rows and steps back by one for the module; with no page
    // it does not run and chosen stays null.
    for (std::uint32_t i = 1; i <= page_modules.size(); ++i)
        if (maps->is_checked(i)) chosen = page_modules[i - 1];
    auto* app_icon = dynamic_cast<tq_diagicon*>(icon);
    // The map is shown beside this panel's frame, which needs the frame of the icon; an icon of
    // another class has none to offer here.
    if (!chosen || !app_icon) return;
    (void)tq_auimain_handler::show_map_beside(frame, chosen, app_icon->frame);
}

// Takes in a point picked on a map. Null texts become empty ones, and the result tells the caller
// whether the point was added.
bool tq_paramh_select::add_picked_pole(const kel_vector& point, const kel_string* id, const kel_string* name) {
    if (!valid) return false;
    // The form decides whether the point is acceptable; on refusal the list is not redrawn and the
    // user sees the reason.
    if (!form.add_point(point, id ? id->to_utf8() : std::string(), name ? name->to_utf8() : std::string())) {
        say(panel, "uid_tqsel_bad_id");
        return false;
    }
    show_points();
    return true;
}

// ==================================================================== polarisation

tq_param_polar::tq_param_polar(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon) : dg_panel(frame, module, 0) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* first = new wxBoxSizer(wxHORIZONTAL);
    // Numeric is choice 0 and qualitative choice 1; apply_type_rule() and the form use these
    // indexes.
    first->Add(radio(this, tq_polar_id_type, "uid_tqpol_output_type",
                     {"uid_tqpol_output_double", "uid_tqpol_output_qualitative"}),
               0, wxALL, 5);
    auto* side = new wxBoxSizer(wxVERTICAL);
    auto* exponent_row = new wxBoxSizer(wxHORIZONTAL);
    exponent_row->Add(new wxStaticText(this, wxID_ANY, kel_wx_catalogue_text("uid_tqpol_exponant_lab")), 0,
                      wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    exponent_row->Add(new wxTextCtrl(this, tq_polar_id_exponent, wxEmptyString, wxDefaultPosition, wxSize(50, -1)));
    side->Add(exponent_row, 0, wxBOTTOM, 5);
    side->Add(new wxCheckBox(this, tq_polar_id_centroid, kel_wx_catalogue_text("uid_tqpol_take_centroid")));
    first->Add(side, 0, wxALL, 5);
    column->Add(first, 0);
    auto* second = new wxBoxSizer(wxHORIZONTAL);
    second->Add(radio(this, tq_polar_id_label, "uid_tqpol_output",
                      {"uid_tqpol_output_id", "uid_tqpol_output_name", "uid_tqpol_output_id_name"}, wxSize(-1, 90)),
                0, wxALL, 5);
    auto* result_column = new wxBoxSizer(wxVERTICAL);
    result_column->Add(new wxStaticText(this, wxID_ANY, kel_wx_catalogue_text("uid_tqpol_result_lab")));
    // The result is read-only output: load_parameters() fills it and read_form() leaves it out.
    auto* result = new wxTextCtrl(this, tq_polar_id_result, wxEmptyString, wxDefaultPosition, wxSize(220, 70),
                                  wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL);
    result->SetMinSize(wxSize(220, 70));
    result_column->Add(result, 1, wxEXPAND);
    second->Add(result_column, 1, wxEXPAND | wxALL, 5);
    column->Add(second, 1, wxEXPAND);
    SetSizer(column);
    Bind(wxEVT_RADIOBOX, &tq_param_polar::on_type, this, tq_polar_id_type);
    // As in the other panel, the handler comes after every control it will look up by id.
    auto* made = new (std::nothrow) tq_paramh_polar(this, frame, module, icon);
    handler.reset(made);
    if (made && made->valid) made->load_parameters();
}

void tq_param_polar::on_type(wxCommandEvent&) {
    // The event can come before the handler exists or when it is invalid; the rule is then left
    // alone.
    if (auto* h = dynamic_cast<tq_paramh_polar*>(handler.get()); h && h->valid) h->apply_type_rule();
}

tq_paramh_polar::tq_paramh_polar(tq_param_polar* owner, dg_param* owner_frame, dg_mod_gen* edited,
                                 dg_diagicon* owner_icon)
    : dg_panel_handler(owner, owner_frame, edited, owner_icon) {
    type = dynamic_cast<wxRadioBox*>(owner->FindWindow(tq_polar_id_type));
    exponent = dynamic_cast<wxTextCtrl*>(owner->FindWindow(tq_polar_id_exponent));
    centroid = dynamic_cast<wxCheckBox*>(owner->FindWindow(tq_polar_id_centroid));
    label = dynamic_cast<wxRadioBox*>(owner->FindWindow(tq_polar_id_label));
    result = dynamic_cast<wxTextCtrl*>(owner->FindWindow(tq_polar_id_result));
    // The rule is allocated before the test so that one branch handles every failure, a missing
    // control or a wrong module as well as lack of memory, and frees the rule if it was made.
    auto* qualitative = new (std::nothrow) dg_param_status(rule_qualitative);
    if (!type || !exponent || !centroid || !label || !result || !qualitative || !dynamic_cast<tq_mod_polar*>(edited)) {
        delete qualitative;
        valid = false;
        return;
    }
    // The label choice matters for classes alone, so it is enabled for qualitative output and
    // disabled by the inverse rule for numeric output.
    qualitative->add_enabled_id(tq_polar_id_label);
    add_status(qualitative);
    if (dg_param_status* off = qualitative->make_inverse(rule_double)) add_status(off);
}

void tq_paramh_polar::load_parameters() {
    dg_panel_handler::load_parameters();
    if (!working_tree || !valid) return;
    tq_polar_form form;
    // The module counts as having a result only when it has finished and not failed, so a failed
    // run is not presented as one.
    tq_polar_form_load(*working_tree, module->is_done() && !module->has_failed(), form);
    type->SetSelection(form.type);
    // ChangeValue() sets the text without sending a text event, unlike SetValue().
    exponent->ChangeValue(wx_of(form.exponent));
    centroid->SetValue(form.centroid);
    label->SetSelection(form.label);
    result->ChangeValue(wx_of(form.result));
    // Setting a radio box from code sends no event, so on_type() is not called and the rule has to
    // be applied here.
    apply_type_rule();
}

void tq_paramh_polar::apply_type_rule() { apply_status(type->GetSelection() == 1 ? rule_qualitative : rule_double); }

// Both validate() and apply_parameters() read the controls through this method, so what is checked
// and what is stored are gathered alike. The exponent remains text, which leaves its conversion to
// the form functions.
tq_polar_form tq_paramh_polar::read_form() const {
    tq_polar_form form;
    form.type = type->GetSelection();
    form.exponent = exponent->GetValue().utf8_string();
    form.centroid = centroid->GetValue();
    form.label = label->GetSelection();
    return form;
}

void tq_paramh_polar::apply_parameters() {
    // The tree is updated before the base class applies it, as in the other handler.
    if (working_tree && valid) (void)tq_polar_form_apply(read_form(), *working_tree);
    dg_panel_handler::apply_parameters();
}

bool tq_paramh_polar::validate() {
    // An invalid handler has no controls to read, and answering true keeps it from blocking the
    // dialog.
    if (!valid) return true;
    // The static cast rests on the constructor, which marks the handler invalid for any other
    // class of module. The module is passed because the check depends on its state as well as on
    // the form.
    const std::vector<const char*> failed = tq_polar_form_check(read_form(), *static_cast<tq_mod_polar*>(module));
    for (const char* key : failed) say(panel, key);
    return failed.empty();
}
