// The module diagram's handler: the worker and its group, posting and
// waiting, the icons' refresh, the order of the modules, and the hooks the
// editor calls. Copy, paste and drop are in module_clipboard.cpp.
#include "engine/gui/module_diagram.h"

#include <wx/msgdlg.h>
#include <wx/thread.h>

#include <cassert>

#include "base/containers/table.h"
#include "base/text/messages.h"
#include "engine/factory/mod_builder.h"
#include "engine/gui/module_data.h"
#include "engine/gui/module_icon.h"
#include "engine/gui/wait_dialog.h"
#include "engine/module/mod_gen.h"
#include "geometry/screen/message_box.h"

namespace {

// A table of the modules, for a command's argument; null when it cannot
// be made.
kel_table* argument_table(dg_mod_gen* first, dg_mod_gen* second = nullptr) {
    kel_owned<kel_table> table = kel_make<kel_table>();
    if (!table || !table->append(first)) return nullptr;
    if (second && !table->append(second)) return nullptr;
    return table.release();
}

}  // namespace

// ==================================================================== window

dg_diagram::dg_diagram(wxWindow* parent, wxWindowID id, wxWindow* owner)
    : kel_wxdiagram(parent, id), owner_window(owner) {}

dg_diagram_handler* dg_diagram::module_handler() const { return dynamic_cast<dg_diagram_handler*>(handler()); }

// ==================================================================== life

dg_diagram_handler::dg_diagram_handler(kel_wxdiagram* diagram_window, wxWindow* owner)
    : kel_wxdiagram_handler(diagram_window), owner_(owner) {
    if (!valid) return;
    window->SetDropTarget(new dg_moddrop_tgt(window));
}

kel_object* dg_diagram_handler::on_constructed() {
    if (!kel_wxdiagram_handler::on_constructed()) return nullptr;
    dg_mod_group* group = make_group();
    if (!group) return this;
    // The worker owns the group from here on, also when it is discarded.
    kel_owned<dg_thread> made(kel_create<dg_thread>(group));
    if (!made || !made->group()) return this;
    made->group()->set_host(this);
    made->group()->set_builder(builder_);
    if (!made->launch()) {
        made->group()->set_host(nullptr);
        return this;
    }
    worker_ = std::move(made);
    return this;
}

dg_mod_group* dg_diagram_handler::make_group() { return kel_create<dg_mod_group>(); }

void dg_diagram_handler::clear() {
    if (!closed_) {
        closed_ = true;
        closing = true;
        builder_ = nullptr;
        listener_ = nullptr;
        // Never while a command runs: the modules go with their icons.
        if (worker_ && !worker_idle()) worker_->cancel_pending(true);
        for (kel_list_node* n = icons.first_node(); n; n = icons.next_node(n)) {
            kel_wxdiagicon* icon = kel_icon_of(n);
            icon->unlink_all();
            if (dg_mod_gen* m = dg_module_of(icon)) m->forget_displayer();
        }
        drag_set.remove_all();
        pressed_icon = nullptr;
        link_source = nullptr;
        delete_all_icons();
        if (worker_) {
            if (worker_->group()) worker_->group()->set_host(nullptr);
            worker_->request_stop(false);
            worker_->wait_for_end();
            worker_.reset();
        }
    }
    kel_wxdiagram_handler::clear();
}

void dg_diagram_handler::delete_all_icons() {
    const bool was_closing = closing;
    closing = true;
    kel_wxdiagram_handler::delete_all_icons();
    closing = was_closing;
}

dg_diagram_handler::~dg_diagram_handler() {
    if (!closed_) dg_diagram_handler::clear();
}

void dg_diagram_handler::set_module_builder(dg_mod_builder* builder) {
    builder_ = builder;
    if (dg_mod_group* g = group()) g->set_builder(builder);
}

void dg_diagram_handler::set_listener(dg_diagram_delegate* listener) {
    listener_ = listener;
    if (listener_ && !worker_) listener_->show_status(kel_message_text("dg_noworker"));
}

void dg_diagram_handler::tell(const char* key, bool or_box) {
    const kel_string* text = kel_message_text(key);
    if (listener_) {
        listener_->show_status(text);
    } else if (or_box && window) {
        kel_wxwin_message_box(text ? wxString::FromUTF8(text->to_utf8()) : wxString::FromUTF8(key), "Message",
                              wxOK | wxCENTRE, window);
    }
}

// ==================================================================== commands

bool dg_diagram_handler::worker_idle() const {
    return !worker_ || last_command_ == 0 || !worker_->is_pending(last_command_);
}

void dg_diagram_handler::check_worker_idle() const { assert(worker_idle() && "worker idle"); }

std::int32_t dg_diagram_handler::post_command(const char* name, kel_table* arguments) {
    if (!worker_) {
        kel_object::discard(arguments);
        return 0;
    }
    const std::int32_t id = worker_->post_command_text(name, kel_charset_win, arguments, 2, false);
    if (id != 0) last_command_ = id;
    return id;
}

void dg_diagram_handler::wait_for_command(std::int32_t id) {
    if (!worker_ || id == 0) return;
    window->SetCursor(wxCursor(wxCURSOR_WAIT));
    {
        kel_wxwait wait(window, nullptr, worker_.get(), id, true, wait_delay_ms);
        wait.shrink_status_strip();
        computing = true;
        wait.show_modal();
        computing = false;
    }
    window->SetCursor(wxCursor(wxCURSOR_ARROW));
    window->Refresh(true);
}

bool dg_diagram_handler::run_command(const char* name, kel_table* arguments) {
    assert(wxIsMainThread() && !computing);
    const std::int32_t id = post_command(name, arguments);
    if (id == 0) return false;
    wait_for_command(id);
    return true;
}

void dg_diagram_handler::refresh_icons() {
    check_worker_idle();
    for (kel_list_node* n = icons.first_node(); n; n = icons.next_node(n))
        if (auto* icon = dynamic_cast<dg_diagicon*>(kel_icon_of(n))) icon->refresh_state();
    if (listener_ && group()) listener_->on_problems(group()->has_problems());
}

dg_diagicon* dg_diagram_handler::find_icon_of_module(const dg_mod_gen* module) const {
    if (!module) return nullptr;
    for (kel_list_node* n = icons.first_node(); n; n = icons.next_node(n)) {
        auto* icon = dynamic_cast<dg_diagicon*>(kel_icon_of(n));
        if (icon && icon->module() == module) return icon;
    }
    return nullptr;
}

void dg_diagram_handler::recompute_needed() {
    if (!run_command("ALLFROMNEED", nullptr)) return;
    refresh_icons();
    for (kel_list_node* n = icons.first_node(); n; n = icons.next_node(n)) {
        kel_wxdiagicon* icon = kel_icon_of(n);
        const dg_mod_gen* m = dg_module_of(icon);
        if (m && !icon->label->equals(m->get_name())) icon->set_label(m->get_name(), false);
    }
}

void dg_diagram_handler::run_module(dg_mod_gen* module) {
    if (!module || closing) return;
    if (!run_command("RUNMODULE", argument_table(module))) return;
    refresh_icons();
}

void dg_diagram_handler::post_new_parameters(dg_mod_gen* module) {
    if (!module || closing) return;
    if (!run_command("NEWPARAM", argument_table(module))) return;
    refresh_icons();
}

// ==================================================================== editor operations

kel_wxdiagicon* dg_diagram_handler::create_icon() { return kel_create<dg_diagicon>(window, builder_); }

dg_diagicon* dg_diagram_handler::add_module_icon() { return dynamic_cast<dg_diagicon*>(add_icon()); }

void dg_diagram_handler::move_selection_in_order(bool to_end, bool mark_modified) {
    kel_wxdiagram_handler::move_selection_in_order(to_end, false);
    if (dg_mod_group* g = group()) {
        check_worker_idle();
        for (kel_list_node* n = icons.first_node(); n; n = icons.next_node(n)) {
            dg_mod_gen* m = dg_module_of(kel_icon_of(n));
            kel_list_node* node = m ? g->find_node(m) : nullptr;
            if (!node) continue;
            g->remove_node(node);
            if (!g->append(m)) break;
        }
        g->renumber();
    }
    if (mark_modified) set_modified(true);
}

void dg_diagram_handler::set_modified(bool on) {
    kel_wxdiagram_handler::set_modified(on);
    if (listener_) listener_->on_modified(on);
}

void dg_diagram_handler::after_delete_selection() {
    kel_wxdiagram_handler::after_delete_selection();
    update_needs_recompute_flag();
}

std::unique_ptr<wxDataObject> dg_diagram_handler::make_drag_data(kel_wxdiagicon* icon) {
    dg_mod_gen* m = dg_module_of(icon);
    if (!m) return nullptr;
    check_worker_idle();
    kel_owned<kel_data_tree> tree(m->save_parameters());
    if (!tree) return nullptr;
    return std::make_unique<dg_moddrop_data>(m->family(), m->type(), tree.get());
}

void dg_diagram_handler::set_needs_recompute_flag(bool on) {
    needs_recompute = on;
    if (listener_) listener_->on_needs_recompute(on);
}

void dg_diagram_handler::update_needs_recompute_flag() {
    check_worker_idle();
    bool any = false;
    for (kel_list_node* n = icons.first_node(); n && !any; n = icons.next_node(n)) {
        const dg_mod_gen* m = dg_module_of(kel_icon_of(n));
        any = m && m->needs_recompute();
    }
    set_needs_recompute_flag(any);
}

bool dg_diagram_handler::on_drop_files(const wxArrayString&, std::int32_t, std::int32_t) { return false; }

void dg_diagram_handler::on_mouse_move(wxMouseEvent& event) {
    if (computing) return;
    kel_wxdiagram_handler::on_mouse_move(event);
}
