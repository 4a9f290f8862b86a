/*
 * Ties a module icon to the result panes and the parameter window it opens. The table panes_ pairs
 * each pane with its kind: opening adds a row, and retitling and lookups walk the rows. A pane
 * leaves the table through destroy_window when the icon closes it, or through on_pane_destroyed
 * when something else destroys it. Both erase the row before going further, so later lookups don't
 * meet a dead pointer. Places of parameter windows travel through the preferences under tags built
 * from the label.
 */
#include "app/diagram/diagicon.h"

#include <wx/aui/auibook.h>
#include <wx/window.h>

#include <algorithm>

#include "app/frame/app_context.h"
#include "app/frame/controller.h"
#include "app/frame/main_frame.h"
#include "base/io/path.h"
#include "base/storage/prefs.h"
#include "base/text/string.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/param_window.h"
#include "engine/module/app_module.h"
#include "geometry/screen/wx_text.h"

tq_diagicon::tq_diagicon(kel_wxdiagram* diagram_window, dg_mod_builder* module_builder, tq_auimain* owner_frame)
    : dg_diagicon(diagram_window, module_builder), frame(owner_frame) {}

tq_diagicon::~tq_diagicon() {
    // The pages go while this part of the icon still knows them.
    const auto panes = panes_;
    // The loop walks a copy because closing a pane can end in destroy_window or on_pane_destroyed.
    // Both erase from panes_, which would invalidate the iterators of a loop over the member
    // itself.
    for (const auto& [pane, kind] : panes) close_window(pane);
}

std::string tq_diagicon::position_tag(const kel_string* label, bool x) {
    // With the label "Roads" and x true the tag is "tq_para:Roads#px". A null label, or a copy
    // that fails, gives "tq_para:#px", a tag that all such icons share.
    kel_string copy;
    std::string tag = "tq_para:";
    if (label && copy.assign(label)) tag += copy.get_text(kel_charset_win);
    tag += x ? "#px" : "#py";
    return tag;
}

// ==================================================================== result panes

void tq_diagicon::on_module_created() {
    dg_diagicon::on_module_created();
    const kel_wxdiagram_handler* h = handler();
    if (!h || !h->icons_movable || !module()) return;
    // The key holder test comes first, so a page module that is also a key holder gets a sheet and
    // no map pane.
    if (module()->is_key_holder())
        open_result_pane(tq_result_pane_kind::data_sheet);
    else if (module()->family() == dg_family::page)
        open_result_pane(tq_result_pane_kind::map);
    give_working_folder();
}

void tq_diagicon::on_key_holder_changed() {
    const kel_wxdiagram_handler* h = handler();
    if (!h || !h->icons_movable || !module()) return;
    // The module's state is compared with the pane that exists, so a repeated call with nothing
    // changed does nothing.
    wxWindow* sheet = result_pane(tq_result_pane_kind::data_sheet);
    if (module()->is_key_holder() && !sheet)
        open_result_pane(tq_result_pane_kind::data_sheet);
    else if (!module()->is_key_holder() && sheet)
        close_window(sheet);
}

void tq_diagicon::open_result_pane(tq_result_pane_kind kind) {
    if (!frame) return;
    wxAuiNotebook* book = kind == tq_result_pane_kind::data_sheet ? frame->sheet_book : frame->view_book;
    if (!book) return;
    wxWindow* pane = tq_make_result_pane(kind, book, this);
    if (!pane) return;
    panes_.emplace_back(pane, kind);
    add_window(pane);
    pane->Bind(wxEVT_DESTROY, &tq_diagicon::on_pane_destroyed, this);
    book->AddPage(pane, kel_wx_text(label.get()), false);
}

void tq_diagicon::give_working_folder() {
    kel_prefman* prefs = tq_app().prefs;
    auto* m = dynamic_cast<tq_mod_gen*>(module());
    if (!prefs || !m) return;
    const dg_family family = m->family();
    const dg_module_type type = m->type();
    const bool keeps_files = family == dg_family::map || family == dg_family::data ||
                             (family == dg_family::representation &&
                              (type == dg_module_type::background_image || type == dg_module_type::sea_urchins));
    if (!keeps_files) return;
    kel_path* folder = prefs->get_path("tq_prefpath");
    // The found flag belongs to the latest lookup, so it has to be read before prefs is asked for
    // anything else.
    if (prefs->found && folder && folder->get_component_count() > 0) m->set_base_folder(folder);
}

void tq_diagicon::on_pane_destroyed(wxWindowDestroyEvent& event) {
    event.Skip();
    auto* pane = dynamic_cast<wxWindow*>(event.GetEventObject());
    auto found = std::find_if(panes_.begin(), panes_.end(), [pane](const auto& p) { return p.first == pane; });
    // A destroy event is a command event and travels up to parent windows, so the end of a pane's
    // child control arrives here too. It matches no row and is ignored.
    if (found == panes_.end()) return;
    panes_.erase(found);
    remove_window(pane);
}

int tq_diagicon::page_index(wxWindow* pane) {
    // A valid index also proves that the parent is a wxAuiNotebook, which is why callers may
    // static_cast the parent once they have one.
    auto* book = pane ? dynamic_cast<wxAuiNotebook*>(pane->GetParent()) : nullptr;
    return book ? book->GetPageIndex(pane) : wxNOT_FOUND;
}

void tq_diagicon::destroy_window(wxWindow* shown) {
    auto found = std::find_if(panes_.begin(), panes_.end(), [shown](const auto& p) { return p.first == shown; });
    if (found == panes_.end()) {
        dg_diagicon::destroy_window(shown);
        return;
    }
    panes_.erase(found);
    // Unbound first, so that the deletion below does not call back into the icon.
    shown->Unbind(wxEVT_DESTROY, &tq_diagicon::on_pane_destroyed, this);
    const int at = page_index(shown);
    // DeletePage takes the tab and the window away together; a plain delete is left for a pane
    // that is no page of a notebook.
    if (at != wxNOT_FOUND)
        static_cast<wxAuiNotebook*>(shown->GetParent())->DeletePage(static_cast<size_t>(at));
    else
        delete shown;
}

wxWindow* tq_diagicon::result_pane(tq_result_pane_kind kind) const {
    for (const auto& [pane, k] : panes_)
        if (k == kind) return pane;
    return nullptr;
}

std::optional<tq_result_pane_kind> tq_diagicon::kind_of(const wxWindow* shown) const {
    for (const auto& [pane, k] : panes_)
        if (pane == shown) return k;
    return std::nullopt;
}

void tq_diagicon::on_label_changed() {
    dg_diagicon::on_label_changed();
    for (const auto& [pane, kind] : panes_) {
        const int at = page_index(pane);
        if (at != wxNOT_FOUND)
            static_cast<wxAuiNotebook*>(pane->GetParent())
                ->SetPageText(static_cast<size_t>(at), kel_wx_text(label.get()));
    }
}

// ==================================================================== parameter windows

dg_param* tq_diagicon::open_parameters() {
    dg_param* opened = dg_diagicon::open_parameters();
    if (!opened || !opened->panel) return opened;
    if (opened->panel->handler) opened->panel->handler->set_help_map(tq_app().help_topics);
    kel_prefman* prefs = tq_app().prefs;
    if (!prefs) return opened;
    const std::string x_tag = position_tag(label.get(), true);
    const std::string y_tag = position_tag(label.get(), false);
    const std::int32_t x = prefs->get_int(x_tag.c_str());
    // The lookup of y overwrites found, so the answer for x is saved first.
    const bool x_found = prefs->found != 0;
    const std::int32_t y = prefs->get_int(y_tag.c_str());
    if (!x_found || prefs->found == 0) return opened;
    opened->Move(x, y);
    tq_keep_on_screen(opened);
    // Read back after tq_keep_on_screen, so a stored point that now lies off the screen, say after
    // a monitor was removed, is replaced by the corrected one.
    const wxPoint at = opened->GetPosition();
    (void)prefs->set_int(x_tag.c_str(), at.x);
    (void)prefs->set_int(y_tag.c_str(), at.y);
    return opened;
}

void tq_diagicon::remember_parameters_position() {
    kel_prefman* prefs = tq_app().prefs;
    // The place is read from the live window, so this has to run before that window is destroyed.
    if (!prefs || !parameters) return;
    const wxPoint at = parameters->GetPosition();
    (void)prefs->set_int(position_tag(label.get(), true).c_str(), at.x);
    (void)prefs->set_int(position_tag(label.get(), false).c_str(), at.y);
}
