// The panel base, the panel handler's load, apply and button contract,
// and the enable rules.
#include <wx/msgdlg.h>

#include <string>

#include "base/containers/table.h"
#include "base/text/intern.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "engine/gui/graph_dialog.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/module_icon.h"
#include "engine/gui/param_window.h"
#include "engine/module/mod_gen.h"
#include "geometry/screen/html_dialogs.h"
#include "geometry/screen/message_box.h"
#include "geometry/screen/wxwin.h"

namespace {

// Carries a module's parameters from the module to the controls and back. load_parameters copies
// them into the working tree, a derived handler edits that copy through its controls, and
// apply_parameters gives it back only when it differs, leaving the answer in changed for the
// button methods. Apply and OK then go through recompute, which posts the command, refreshes the
// icons, reloads and asks about a failure. The panel owns its handler and the handler its rules,
// while handler, frame and icon only point at each other, so each destructor here clears the
// pointers that lead to what is going away.
wxString text_of(const kel_string* text) { return text ? wxString::FromUTF8(text->to_utf8()) : wxString(); }

// The names left out when a working tree is compared with the module's.
const kel_hash_table* ignored_names() {
    // Built on the first call and kept for the rest of the program. The table serves as a set:
    // only the key counts, its value is null.
    static kel_owned<kel_hash_table> names = [] {
        kel_owned<kel_hash_table> made = kel_make<kel_hash_table>(false, 4);
        if (made) (void)made->insert_object_key(kel_intern_string("data_list"), nullptr);
        return made;
    }();
    return names.get();
}

}  // namespace

// ==================================================================== panel

dg_panel::dg_panel() = default;

dg_panel::dg_panel(wxWindow* parent, dg_mod_gen*, std::int32_t)
    : wxPanel(parent, dg_param_id_panel, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel") {}

// Runs after the derived panel's destructor and before wxPanel destroys the child controls, so a
// handler's destructor must not reach for members of the derived panel.
dg_panel::~dg_panel() { handler.reset(); }

// ==================================================================== rules

dg_param_status::dg_param_status(const char* rule_name) : kel_hash_counter(10), name(kel_intern_string(rule_name)) {
    // The name is the key a handler files the rule under, so a rule without one is marked invalid.
    if (!name) valid = false;
}

// The key is the raw bytes of the 32-bit id; lookups must pass the same type, as count_of does.
void dg_param_status::add_enabled_id(std::int32_t id) { (void)add(&id, sizeof id, 1); }

void dg_param_status::add_disabled_id(std::int32_t id) { (void)add(&id, sizeof id, -1); }

std::int32_t dg_param_status::count_of(std::int32_t id) const { return get_count(&id, sizeof id); }

// A rule that enables 5 and disables 6 comes back as one that disables 5 and enables 6.
dg_param_status* dg_param_status::make_inverse(const char* inverse_name) const {
    kel_owned<dg_param_status> inverse = kel_make<dg_param_status>(inverse_name);
    if (!inverse) return nullptr;
    for (const kel_hash_entry* e = first_entry(); e; e = next_entry(e)) {
        const std::int32_t c = count_of_entry(e);
        if (c != 1 && c != -1) break;
        (void)inverse->add(e->key, e->key_length, -c);
    }
    return inverse.release();
}

// ==================================================================== handler

dg_panel_handler::dg_panel_handler(dg_panel* owner_panel, dg_param* owner_frame, dg_mod_gen* edited,
                                   dg_diagicon* owner_icon)
    : panel(owner_panel), frame(owner_frame), icon(owner_icon), module(edited) {
    rules = kel_make<kel_hash_table>(false, 16);
    if (!rules) {
        valid = false;
        return;
    }
    // Not reached when the rules table could not be made; the frame is then not given this panel.
    if (frame) frame->panel = panel;
}

dg_panel_handler::~dg_panel_handler() {
    if (rules) {
        // The table holds plain pointers that add_status took over, so each rule is discarded
        // here, before the table goes.
        for (const kel_hash_entry* e = rules->first_entry(); e; e = rules->next_entry(e))
            kel_object::discard(static_cast<dg_param_status*>(e->value));
        rules.reset();
    }
    if (icon && frame) {
        icon->remove_window(frame);
        // Cleared only while it still names this frame: the icon may already hold another
        // parameter window.
        if (icon->parameters == frame) icon->parameters = nullptr;
    }
    if (frame && frame->panel == panel) frame->panel = nullptr;
}

// Without an icon or its module handler there is no worker to ask, and nothing is checked.
void dg_panel_handler::check_worker_idle() const {
    if (icon)
        if (const dg_diagram_handler* h = icon->module_handler()) h->check_worker_idle();
}

void dg_panel_handler::load_parameters() {
    if (!module) return;
    check_worker_idle();
    working_tree.reset(module->save_parameters());
    if (frame) frame->show_module_errors();
}

void dg_panel_handler::apply_parameters() {
    changed = false;
    if (!module || !working_tree) return;
    check_worker_idle();
    kel_owned<kel_data_tree> fresh(module->save_parameters());
    // When no fresh copy could be made the comparison is skipped and the working tree counts as
    // changed.
    if (fresh && fresh->equals(working_tree.get(), ignored_names())) return;
    changed = true;
    (void)module->load_parameters(working_tree.get());
    if (icon)
        if (dg_diagram_handler* h = icon->module_handler()) h->set_modified(true);
}

bool dg_panel_handler::check_module_errors() {
    if (!module || !frame || module->is_stop_requested() || !module->has_error) return true;
    check_worker_idle();
    // The module's name has its place in the sentence of each language.
    kel_string question;
    (void)format(&question, kel_message_text("dg_param_seedetail"), module->get_name());
    if (kel_wxwin_message_box(text_of(&question), "Message", wxYES_NO, frame) == wxYES) {
        kel_owned<kel_string> report(module->make_html_report(module->get_name()));
        (void)kel_wxwin_show_html_dialog(frame, report.get(), 400, 300, 1);
    }
    // False whichever way the question was answered: it tells on_ok that the module failed, not
    // that the report was read.
    return false;
}

void dg_panel_handler::add_status(dg_param_status* rule) {
    if (!rule || !rules) return;
    if (auto* old = static_cast<dg_param_status*>(rules->get_object_key(rule->name))) {
        // Adding the same rule twice must not discard it, since the table still points at it.
        if (old == rule) return;
        (void)rules->remove_object_key(rule->name);
        kel_object::discard(old);
    }
    // Ownership passed with the call, so a rule that cannot be filed is discarded; the caller must
    // not use it afterwards.
    if (!rules->insert_object_key(rule->name, rule)) kel_object::discard(rule);
}

void dg_panel_handler::apply_status(const char* name) {
    if (!rules || !panel) return;
    const kel_string* key = kel_intern_string(name);
    if (!key) return;
    if (const auto* rule = static_cast<const dg_param_status*>(rules->get_object_key(key)))
        (void)kel_wxwin_apply_enable_rule(panel, rule);
}

dg_graph* dg_panel_handler::show_graph_dialog(kel_view_model& view, const kel_string* title, const char* const* extra) {
    if (!icon || !frame) return nullptr;
    return dg_show_graph_dialog(icon->window, view, title, extra);
}

// ==================================================================== buttons

bool dg_panel_handler::computes() const {
    const dg_diagram_handler* h = icon ? icon->module_handler() : nullptr;
    return h && h->icons_movable;
}

bool dg_panel_handler::recompute() {
    dg_diagram_handler* h = icon->module_handler();
    kel_owned<kel_table> arguments = kel_make<kel_table>();
    if (!arguments || !arguments->append(module)) return true;
    if (!h->run_command("NEWPARAM", arguments.release())) return true;
    // The icons take the names the compute gave before any question about
    // a failure comes over the diagram.
    h->refresh_icons();
    // Read again after the run, so that the working tree matches what the module now holds. The
    // call is virtual, so a derived handler refills its controls too.
    load_parameters();
    return check_module_errors();
}

void dg_panel_handler::on_apply() {
    if (!validate()) return;
    apply_parameters();
    if (!computes()) return;
    // The answer is dropped because the window stays open either way.
    if (changed) (void)recompute();
}

bool dg_panel_handler::apply_for_ok() {
    if (!validate()) return false;
    if (!computes()) {
        apply_parameters();
        // Closing detaches the frame and clears this handler's icon, so the false returned next
        // tells the callers to stop.
        if (frame) frame->Close(false);
        return false;
    }
    frame->Hide();
    apply_parameters();
    return true;
}

void dg_panel_handler::on_ok() {
    if (!apply_for_ok()) return;
    // Unlike Apply, OK also runs a module that was already waiting for recomputation, even when no
    // parameter changed.
    if (changed || (module && module->needs_recompute())) {
        if (!recompute()) {
            frame->Show();
            frame->Raise();
            // The report the user asked for while the window was hidden
            // stays above it.
            for (wxWindow* child : frame->GetChildren())
                if (child->IsTopLevel() && child->IsShown()) child->Raise();
            return;
        }
    }
    frame->Close(false);
}

void dg_panel_handler::on_ok_no_compute() {
    if (!apply_for_ok()) return;
    if (changed && module) {
        // Marking the module comes before refresh_icons, which then shows the mark on the icon.
        module->set_needs_recompute(true);
        dg_diagram_handler* h = icon->module_handler();
        h->refresh_icons();
        h->window->Refresh(true);
    }
    frame->Close(false);
}

// The two codes are joined without a separator: family code 3 and type code 12 give "module312".
std::string dg_panel_handler::help_topic() const {
    if (!module) return {};
    return "module" + std::to_string(dg_code(module->family())) + std::to_string(dg_code(module->type()));
}

void dg_panel_handler::on_help() {
    if (!help_map || !module) return;
    kel_string topic(help_topic().c_str(), kel_charset_win);
    kel_wxwin_open_help(&topic, help_map);
}
