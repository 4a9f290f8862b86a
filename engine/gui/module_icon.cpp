/*
 * Ties a diagram icon to the module it owns, keeping label, picture and marks in step with it and
 * turning edits on the diagram into calls on the module. A new module is made by the builder
 * inside the worker's group, then adopted, copied from a model if there is one, and given a unique
 * name. Observer calls only raise flags, apart from a rename on the interface thread;
 * refresh_state later turns those flags into visible changes. Links are changed on the modules
 * first and then posted to the worker as a command. Code that touches the module expects the
 * worker to be idle.
 */
#include "engine/gui/module_icon.h"

#include <wx/thread.h>
#include <wx/utils.h>

#include <cassert>

#include "base/containers/table.h"
#include "base/table_model/dt_displayer.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "engine/factory/mod_builder.h"
#include "engine/group/diagram_thread.h"
#include "engine/group/mod_group.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/param_window.h"

// Null for a null icon, for an icon of another kind, and for a module icon that has no module yet.
dg_mod_gen* dg_module_of(kel_wxdiagicon* icon) {
    auto* module_icon = dynamic_cast<dg_diagicon*>(icon);
    return module_icon ? module_icon->module() : nullptr;
}

dg_diagicon::dg_diagicon(kel_wxdiagram* diagram_window, dg_mod_builder* module_builder)
    : kel_wxdiagicon(diagram_window), builder(module_builder) {
    // The worker is read once, here: an icon built while the handler has none keeps a null worker,
    // and build_module then makes nothing for it.
    if (const dg_diagram_handler* h = module_handler()) worker = h->worker();
}

dg_diagicon::~dg_diagicon() {
    // The windows go first: a parameter window's handler still names the
    // icon and the module.
    close_parameters();
    if (windows) close_all_windows();
    if (module_) {
        check_worker_idle();
        // The observer is taken off before the module is destroyed, so nothing the module does
        // while going away can call into an icon that is itself being destroyed.
        module_->set_observer(nullptr);
        module_.reset();
    }
}

dg_diagram_handler* dg_diagicon::module_handler() const { return dynamic_cast<dg_diagram_handler*>(handler()); }

void dg_diagicon::check_worker_idle() const {
    if (const dg_diagram_handler* h = module_handler()) h->check_worker_idle();
}

// ==================================================================== module

dg_mod_gen* dg_diagicon::create_module(dg_family family, dg_module_type type) {
    // An icon holds one module for life: a second call returns the existing one, whatever family
    // and type it asks for.
    if (module_) return module_.get();
    return build_module(family, type, nullptr);
}

dg_mod_gen* dg_diagicon::create_module_like(dg_mod_gen* model) {
    if (module_) return module_.get();
    if (!model) return nullptr;
    return build_module(model->family(), model->type(), model);
}

// Common path of both creators; the model is null for a module with default parameters. Every
// failure returns null and leaves the icon without a module, but only the missing worker is
// reported to the host.
dg_mod_gen* dg_diagicon::build_module(dg_family family, dg_module_type type, dg_mod_gen* model) {
    dg_diagram_handler* h = module_handler();
    if (!worker || !worker->group()) {
        if (h) h->tell("dg_noworker", false);
        return nullptr;
    }
    if (!builder) return nullptr;
    check_worker_idle();
    dg_mod_gen* made = builder->create_module(family, type, worker->group());
    if (!made) return nullptr;
    adopt(made, model);
    return made;
}

// Takes ownership of the module. The observer is set before the parameters are loaded, so changes
// reported during loading reach the flags. Label, picture and key holder state are read after
// loading, so they show the module as the model's parameters left it. If the parameters cannot be
// copied the module is kept all the same.
void dg_diagicon::adopt(dg_mod_gen* made, dg_mod_gen* model) {
    module_.reset(made);
    made->set_observer(this);
    if (model) {
        kel_owned<kel_data_tree> copy(model->save_parameters());
        if (copy) (void)made->load_parameters(copy.get());
    }
    set_label(made->get_name(), false);
    set_picture(made->icon_picture());
    key_holder_seen_ = made->is_key_holder();
    on_module_created();
}

void dg_diagicon::on_module_created() { make_unique_name(); }

// Compares the name with every other module of the group and, at each clash, puts a higher number
// at its end. With "Foo" and "Foo 2" taken, a new "Foo" becomes "Foo 2", clashes again, and ends
// as "Foo 3".
void dg_diagicon::make_unique_name() {
    if (!module_ || !module_->group()) return;
    check_worker_idle();
    dg_mod_group* group = module_->group();
    kel_owned<kel_string> name = kel_make<kel_string>();
    if (!name || !name->assign(module_->get_name())) return;
    std::int32_t n = 1;
    for (kel_list_node* node = group->first_node(); node;) {
        const dg_mod_gen* other = dg_mod_group::module_of(node);
        if (other == module_.get() || !other->get_name() || !other->get_name()->equals(name.get())) {
            node = group->next_node(node);
            continue;
        }
        ++n;
        const std::uint32_t blank = name->rfind_char(' ', kel_charset_win, name->length());
        const std::uint32_t after = blank > 0 ? name->length() - blank : 0;
        // Positions count from 1, and 0 means no blank. In "Foo 2" the blank is at 4 and one
        // character follows, so the name is cut to length 3 before the new number goes on. A last
        // word of one or two characters is replaced, whatever it holds.
        if (blank > 1 && (after == 1 || after == 2)) {
            if (!name->set_length(blank - 1)) return;
        }
        name->append_char(' ', kel_charset_win);
        name->append_long(n);
        // The new name may clash with a module already passed, so the search starts over; n grows
        // each time, so no number is tried twice.
        node = group->first_node();
    }
    if (!name->equals(module_->get_name())) set_label(name.get(), false);
}

// Runs after a wait, on the interface thread. Each flag is read and cleared in one exchange, so a
// change is handled once and one raised later stays for the next refresh.
void dg_diagicon::refresh_state() {
    if (!module_) return;
    check_worker_idle();
    dg_diagram_handler* h = module_handler();
    if (renamed.exchange(0) != 0) take_module_name();
    if (needs_recompute_changed.exchange(0) != 0) {
        if (h) {
            // One module in need is enough to set the diagram's flag, but one that no longer needs
            // it proves nothing about the others, so then all icons are asked.
            if (module_->needs_recompute())
                h->set_needs_recompute_flag(true);
            else
                h->update_needs_recompute_flag();
        }
        set_dimmed(module_->needs_recompute());
        if (window) window->RefreshRect(refresh_rect(), false);
    }
    if (ran.exchange(0) != 0) {
        if (h) h->set_modified(true);
        // A run makes an open parameter window stale, except the window whose own Apply caused the
        // run.
        if (parameters && !parameters->applying) close_parameters();
    }
    const std::uint32_t runs = module_->run_count();
    const bool with_notes = module_->succeeded_with_notes();
    // True only for a failure since the last refresh. With runs_seen_ at 4 and a count of 5, a
    // failed module is reported now; at the next refresh the count is still 5, so it is not
    // reported again, though the failed mark stays.
    failed_now_ = runs != runs_seen_ && module_->has_failed();
    noted_now_ = runs != runs_seen_ && with_notes;
    runs_seen_ = runs;
    if (failed != module_->has_failed() || noted != with_notes) {
        set_failed(module_->has_failed());
        set_noted(with_notes);
        if (window) window->RefreshRect(refresh_rect(), false);
    }
    if (module_->is_key_holder() != key_holder_seen_) {
        key_holder_seen_ = module_->is_key_holder();
        on_key_holder_changed();
    }
    if (kel_dt_displayer* sheet = module_->get_displayer()) sheet->flush_notifications();
}

// ==================================================================== observer

void dg_diagicon::on_needs_recompute_changed(dg_mod_gen*) { needs_recompute_changed = 1; }

void dg_diagicon::on_run(dg_mod_gen*) { ran = 1; }

// May be called on the worker, where touching the label is not allowed, so there the flag alone is
// raised. On the interface thread with an idle worker the label follows at once.
void dg_diagicon::on_renamed(dg_mod_gen*) {
    renamed = 1;
    if (!wxThread::IsMain()) return;
    const dg_diagram_handler* h = module_handler();
    if (!h || h->worker_idle()) take_module_name();
}

void dg_diagicon::take_module_name() {
    renamed = 0;
    const kel_string* name = module_ ? module_->get_name() : nullptr;
    // An equal label is left alone, which also ends the round trip when the rename began with the
    // label.
    if (name && label && !label->equals(name)) set_label(name, false);
}

// ==================================================================== hooks

kel_string* dg_diagicon::get_tooltip_text() {
    const dg_diagram_handler* h = module_handler();
    // While a command is pending the module may not be read, so the tooltip falls back to the
    // label, which belongs to the icon.
    if (!module_ || (h && !h->worker_idle())) return label.get();
    const kel_string* ports = module_->describe_ports();
    const bool with_notes = module_->succeeded_with_notes();
    if (!module_->has_failed() && !with_notes) return const_cast<kel_string*>(ports);
    kel_owned<kel_string> said(with_notes ? module_->note_lines() : module_->error_lines());
    // Kept in a member because the caller gets a bare pointer; the text lasts until the next call
    // that builds one.
    tooltip_ = kel_make<kel_string>();
    if (!tooltip_ || !said) return const_cast<kel_string*>(ports);
    (void)tooltip_->assign(ports);
    (void)tooltip_->append_code_unit('\n', kel_charset_win);
    if (with_notes) {
        // "Notes :" on a line of its own.
        kel_string heading;
        (void)heading.assign(kel_message_text("dg_notes"));
        heading.trim();
        (void)tooltip_->append(&heading);
        (void)tooltip_->append_code_unit('\n', kel_charset_win);
    }
    tooltip_->append(said.get());
    return tooltip_.get();
}

void dg_diagicon::on_double_click() {
    if (window) window->SetCursor(wxCursor(wxCURSOR_WAIT));
    if (parameters)
        parameters->Raise();
    else
        parameters = open_parameters();
    // Loads the module's current values into the window, whether it was just opened or only
    // raised.
    if (parameters && parameters->panel && parameters->panel->handler) parameters->panel->handler->load_parameters();
    if (window) window->SetCursor(wxCursor(wxCURSOR_ARROW));
}

void dg_diagicon::before_delete() {
    if (!module_) return;
    check_worker_idle();
    module_->set_running(true);
}

void dg_diagicon::unlink_all() {
    kel_wxdiagicon::unlink_all();
    if (module_) module_->on_unlinked_all();
}

void dg_diagicon::on_label_changed() {
    if (module_ && label) {
        check_worker_idle();
        (void)module_->set_name(label.get());
    }
    if (parameters) parameters->show_title();
}

void dg_diagicon::post_link_command(const char* name, dg_diagicon* child) {
    dg_diagram_handler* h = module_handler();
    kel_owned<kel_table> arguments = kel_make<kel_table>();
    // The order matters to the receiver: parent first, then child.
    if (!arguments || !arguments->append(module_.get()) || !arguments->append(child->module())) return;
    if (!h || h->closing) return;
    // The table is handed over for good, even if nothing is posted. The refresh follows only a
    // command that ran, since run_command returns after the wait.
    if (!h->run_command(name, arguments.release())) return;
    h->refresh_icons();
}

void dg_diagicon::on_connected(kel_wxdiagicon* child_icon) {
    auto* child = dynamic_cast<dg_diagicon*>(child_icon);
    if (!module_ || !child || !child->module()) return;
    check_worker_idle();
    close_parameters();
    child->close_parameters();
    // A link the module refuses posts nothing.
    if (!module_->link_child(child->module())) return;
    post_link_command("CONNECTED", child);
}

// Makes the same link as on_connected but posts no command, so nothing is recomputed here.
void dg_diagicon::on_link_restored(kel_wxdiagicon* child_icon) {
    auto* child = dynamic_cast<dg_diagicon*>(child_icon);
    if (!module_ || !child || !child->module()) return;
    check_worker_idle();
    close_parameters();
    child->close_parameters();
    (void)module_->link_child(child->module());
}

void dg_diagicon::on_disconnected(kel_wxdiagicon* child_icon) {
    auto* child = dynamic_cast<dg_diagicon*>(child_icon);
    if (!module_ || !child || !child->module()) return;
    check_worker_idle();
    close_parameters();
    child->close_parameters();
    module_->unlink_child(child->module());
    // Posted after the unlink, so the worker finds the two modules already separated.
    post_link_command("DISCONNECTED", child);
}

bool dg_diagicon::can_rename() { return module_ && module_->can_rename(); }
bool dg_diagicon::can_delete() { return module_ && module_->can_delete(); }
bool dg_diagicon::spare_permission() { return module_ && module_->spare_permission(); }

bool dg_diagicon::can_link_to(kel_wxdiagicon* child_icon) {
    // The editor's own rules come first; the module is asked only about links they allow.
    if (!kel_wxdiagicon::can_link_to(child_icon)) return false;
    auto* child = dynamic_cast<dg_diagicon*>(child_icon);
    if (!module_ || !child || !child->module()) return false;
    check_worker_idle();
    return module_->can_feed(child->module());
}

// ==================================================================== parameter window

dg_param* dg_diagicon::open_parameters() {
    if (!module_ || !builder) return nullptr;
    check_worker_idle();
    const dg_diagram_handler* h = module_handler();
    auto* frame = new dg_param(this, h ? h->owner() : nullptr);
    if (!builder->create_param_dialog(frame, module_.get(), this)) {
        // The frame stops naming this icon before it is destroyed, as in close_parameters.
        frame->icon = nullptr;
        delete frame;
        return nullptr;
    }
    add_window(frame);
    frame->Show();
    frame->Raise();
    return frame;
}

void dg_diagicon::close_parameters() {
    if (!parameters) return;
    dg_param* frame = parameters;
    // Cleared before the window closes, so a nested call returns at once, and the frame and its
    // panel's handler no longer lead back to this icon while they go.
    parameters = nullptr;
    frame->icon = nullptr;
    if (frame->panel && frame->panel->handler) frame->panel->handler->icon = nullptr;
    close_window(frame);
}
