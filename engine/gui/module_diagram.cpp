// The module diagram's handler: the worker and its group, posting and
// waiting, the icons' refresh, the order of the modules, and the hooks the
// editor calls. Copy, paste and drop are in module_clipboard.cpp.
#include "engine/gui/module_diagram.h"

#include <wx/msgdlg.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include <algorithm>
#include <cassert>
#include <vector>

#include "base/containers/table.h"
#include "base/text/messages.h"
#include "base/text/string.h"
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

// The failed module whose failure starts the cascade that reached m: m
// itself when no parent of it failed, else the first failed parent's.
const dg_mod_gen* failure_source(const dg_mod_gen* m) {
    for (std::uint32_t steps = 0; steps < 10000; ++steps) {
        const dg_mod_gen* failed_parent = nullptr;
        for (const dg_mod_gen* parent : m->parent_modules())
            if (parent->has_failed()) {
                failed_parent = parent;
                break;
            }
        if (!failed_parent) return m;
        m = failed_parent;
    }
    return m;
}

// The right drags over the diagram that a wait's modal window kept from it:
// each right press on the diagram to its release, in diagram points; a
// release outside the diagram draws nothing.
class link_watch {
public:
    struct gesture {
        kel_vector from;
        kel_vector to;
    };

    explicit link_watch(const kel_wxdiagram_handler& editor) : editor_(editor) {}
    // A button the wait window was handed, at its point on the screen.
    void button(int number, bool down, const wxPoint& screen) {
        if (number != 3) return;
        const wxPoint at = editor_.window->ScreenToClient(screen);
        const bool inside = editor_.window->GetClientRect().Contains(at);
        const kel_vector point(at.x + editor_.scroll_x, at.y + editor_.scroll_y, 0);
        if (down) {
            drawing = inside;
            current.from = point;
        } else if (drawing) {
            drawing = false;
            current.to = point;
            if (inside) drawn.push_back(current);
        }
    }

    std::vector<gesture> drawn;  // ended, in order
    gesture current;             // the one being drawn
    bool drawing = false;        // its button is still down

private:
    const kel_wxdiagram_handler& editor_;
};

}  // namespace

std::vector<const dg_mod_gen*> dg_failure_sources(const std::vector<const dg_mod_gen*>& failed) {
    std::vector<const dg_mod_gen*> sources;
    for (const dg_mod_gen* m : failed) {
        if (!m) continue;
        const dg_mod_gen* source = failure_source(m);
        if (std::find(sources.begin(), sources.end(), source) == sources.end()) sources.push_back(source);
    }
    return sources;
}

namespace {

// The text of `key` with the module's name and what it says, then, when
// there are others, on a line of its own the text of `more_key` with their
// number. Null when memory runs out.
kel_string* modules_message(const char* key, const dg_mod_gen* first, const kel_string* what, const char* more_key,
                            std::size_t others) {
    kel_owned<kel_string> said = kel_make<kel_string>();
    if (!said || !said->set_length(0)) return nullptr;
    (void)format(said.get(), kel_message_text(key), first->get_name(), what);
    if (others > 0) {
        kel_string more;
        (void)format(&more, kel_message_text(more_key), static_cast<std::int32_t>(others));
        (void)said->append_code_unit('\n', kel_charset_win);
        said->append(&more);
    }
    return said.release();
}

// The text's lines on one line, each line end with the blanks after it
// written "; ".
void fold_lines(kel_string& text) {
    kel_string folded;
    folded.set_charset_id(text.charset_id());
    for (std::uint32_t k = 1; k <= text.length(); ++k) {
        const std::uint32_t unit = text.get_code_unit(k);
        if (unit != '\n') {
            (void)folded.append_code_unit(unit, text.charset_id());
            continue;
        }
        while (k < text.length() && (text.get_code_unit(k + 1) == ' ' || text.get_code_unit(k + 1) == '\t')) ++k;
        (void)folded.append_text("; ", kel_charset_win);
    }
    (void)text.assign(&folded);
}

}  // namespace

kel_string* dg_failure_message(const std::vector<const dg_mod_gen*>& failed) {
    const std::vector<const dg_mod_gen*> sources = dg_failure_sources(failed);
    if (sources.empty()) return nullptr;
    kel_owned<kel_string> cause(sources.front()->failure_cause());
    return modules_message("dg_module_failed", sources.front(), cause.get(), "dg_modules_failed_more",
                           sources.size() - 1);
}

kel_string* dg_notes_message(const std::vector<const dg_mod_gen*>& noted) {
    if (noted.empty() || !noted.front()) return nullptr;
    kel_owned<kel_string> note(noted.front()->first_note());
    // On one line, so that a short strip shows more of it.
    if (note) fold_lines(*note);
    return modules_message("dg_module_notes", noted.front(), note.get(), "dg_modules_notes_more", noted.size() - 1);
}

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
    link_watch watch(*this);
    bool shown = false;
    {
        kel_wxwait wait(window, nullptr, worker_.get(), id, true, wait_delay_ms);
        wait.shrink_status_strip();
        wait.blocked_button = [&watch](int button, bool down, const wxPoint& screen) {
            watch.button(button, down, screen);
        };
        computing = true;
        wait.show_modal();
        computing = false;
        shown = wait.was_shown();
    }
    window->SetCursor(wxCursor(wxCURSOR_ARROW));
    window->Refresh(true);
    // The links drawn while the wait window kept the input from the
    // diagram are made now, once the sender is done with its command; one
    // whose button is still down goes on. (While the window was unseen the
    // toolkit kept the input and hands it over afterwards.)
    if (!shown) return;
    for (const link_watch::gesture& g : watch.drawn)
        window->CallAfter([this, g] {
            if (!closing && !computing) link_icons_at(g.from, g.to);
        });
    if (!watch.drawing) return;
    const kel_vector from = watch.current.from;
    window->CallAfter([this, from] {
        if (closing || computing) return;
        const wxMouseState pointer = wxGetMouseState();
        if (pointer.RightIsDown()) {
            resume_right_drag(from);
            return;
        }
        // Released meanwhile, where the pointer is now.
        const wxPoint at = window->ScreenToClient(pointer.GetPosition());
        if (window->GetClientRect().Contains(at)) link_icons_at(from, kel_vector(at.x + scroll_x, at.y + scroll_y, 0));
    });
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
    std::vector<const dg_mod_gen*> failed, noted;
    for (kel_list_node* n = icons.first_node(); n; n = icons.next_node(n))
        if (auto* icon = dynamic_cast<dg_diagicon*>(kel_icon_of(n))) {
            icon->refresh_state();
            if (icon->failed_in_last_command()) failed.push_back(icon->module());
            if (icon->noted_in_last_command()) noted.push_back(icon->module());
        }
    if (listener_ && group()) listener_->on_problems(group()->has_problems() || group()->has_notes());
    if (listener_ && (!failed.empty() || !noted.empty())) {
        kel_owned<kel_string> said(!failed.empty() ? dg_failure_message(failed) : dg_notes_message(noted));
        if (said) listener_->show_status(said.get());
    }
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
