/*
 * Runs the modules of a diagram in level order, reports their progress and problems, and saves and
 * loads the whole set as a data tree. A run marks modules with levels through mark_from;
 * run_levels then runs them from the lowest level up and clears the marks. The counters and
 * running_module_ are shared with get_progress and get_status, so each run sets the counters
 * before its first module starts. The run methods return at once while the group is suspended.
 * Loading makes its modules through builder_, which must be set before a tree with modules is
 * read.
 */
#include "engine/group/mod_group.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "base/text/error.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "engine/factory/mod_builder.h"
#include "engine/module/mod_gen.h"

namespace {

// The group whose command the calling thread is executing, if any.
thread_local const dg_mod_group* commanding_group = nullptr;

// Caps where a plain cast would wrap: 70000 becomes 65535, not 4464.
std::uint16_t clamp16(std::uint32_t n) { return n > 0xFFFFu ? 0xFFFFu : static_cast<std::uint16_t>(n); }

// Names and messages hold user text, which must not turn into markup.
void append_escaped(kel_string* target, const kel_string* text) { kel_append_html_escaped(target, text); }

void append_text(kel_string* target, const char* text) { target->append_text(text, kel_charset_win); }

bool has_headline(const dg_mod_gen* m) { return m->headline && m->headline->length() > 0; }

}  // namespace

dg_mod_group::dg_mod_group() = default;

dg_mod_group::~dg_mod_group() { dg_mod_group::remove_all(); }

void dg_mod_group::clear() { remove_all(); }

void dg_mod_group::set_extra_data(kel_owned<kel_data_tree> extra) { extra_data_ = std::move(extra); }

kel_list_node* dg_mod_group::remove_all() {
    // The first node is fetched afresh each round, since discarding a module changes the list
    // under the loop. The old node may be gone by then, so it is compared by address before it is
    // used again.
    while (kel_list_node* first = first_node()) {
        kel_object::discard(module_of(first));
        // A module leaves the list as it goes; one that did not is let go.
        if (first_node() == first) kel_list::remove_node(first);
    }
    extra_data_.reset();
    return nullptr;
}

// ---- the worker

dg_mod_group::command_scope::command_scope(const dg_mod_group* group) : previous_(commanding_group) {
    commanding_group = group;
}

// Putting back the previous group, not null, lets scopes nest: when an inner one ends, the outer
// command is still seen as running.
dg_mod_group::command_scope::~command_scope() { commanding_group = previous_; }

// Answers for the calling thread, not for the group. commanding_group is per thread, so the
// interface thread gets false even while the worker is inside a command of this group.
bool dg_mod_group::on_worker() const { return commanding_group == this; }

// ---- level runs

void dg_mod_group::mark_from(dg_mod_gen* module) {
    // A null module adds nothing, so run_from_child may be given no child and still end as a
    // regular, empty run.
    if (!module) return;
    total_to_run_ = clamp16(total_to_run_.load() + module->assign_levels(1));
}

// running_module_ is set just for the length of the run, which is when get_progress and get_status
// have a module to ask. It is cleared before the count rises, so only a reader that fetched the
// pointer earlier can count the module twice.
void dg_mod_group::run_one(dg_mod_gen* module, bool after_parameter_change) {
    running_module_ = module;
    if (after_parameter_change)
        module->run_after_parameter_change();
    else
        module->run();
    running_module_ = nullptr;
    number_run_ = clamp16(number_run_.load() + 1u);
}

void dg_mod_group::run_from_child(dg_mod_gen* parent, dg_mod_gen* child) {
    (void)parent;  // the parent keeps its results
    if (suspended_) return;
    dg_run_scope scope;
    // Must be zeroed before the marking, because mark_from adds to it. run_levels resets neither
    // counter, so each caller has to do it.
    total_to_run_ = 0;
    mark_from(child);
    number_run_ = 0;
    run_levels(1);
}

void dg_mod_group::run_after_parameter_change(dg_mod_gen* module) {
    if (suspended_ || !module) return;
    // With a host, a call from outside the worker only posts the change and returns before
    // anything has run. The on_worker test keeps the posted command, once it arrives here, from
    // being posted again without end. Without a host the run takes place on the calling thread.
    if (dg_group_host* h = host_.load(); h && !on_worker()) {
        h->post_new_parameters(module);
        return;
    }
    dg_run_scope scope;
    total_to_run_ = 0;
    mark_from(module);
    number_run_ = 0;
    // The changed module has its own entry point and so is run apart from the rest. It was marked
    // from level 1, which is why run_levels starts at 2: starting at 1 would run it a second time.
    run_one(module, true);
    number_run_ = 1;
    run_levels(2);
}

void dg_mod_group::run_module_alone(dg_mod_gen* module) {
    // The pointer comes from a posted command, and the module may have left the group since, hence
    // the search in the list.
    if (suspended_ || !module || !find_node(module)) return;
    dg_run_scope scope;
    kel_work::start();
    total_to_run_ = 1;
    number_run_ = 0;
    // A module that is done, failed or already running is left alone, but finish is still called,
    // so that the work started above is always closed.
    if (!module->is_done() && !module->has_failed() && !module->run_in_progress()) run_one(module, false);
    finish(has_error || has_detail ? 0 : 1);
}

void dg_mod_group::run_all() {
    if (suspended_) return;
    dg_run_scope scope;
    total_to_run_ = 0;
    for (dg_mod_gen* m : modules())
        if (m->has_no_parents()) mark_from(m);
    number_run_ = 0;
    run_levels(1);
}

void dg_mod_group::run_needed() {
    if (suspended_) return;
    dg_run_scope scope;
    total_to_run_ = 0;
    // The level test skips a module that an earlier one in this loop has already marked. If A and
    // its child B both need a rerun and A comes first, B has its level by then and is not marked
    // from 1 again.
    for (dg_mod_gen* m : modules())
        if (m->needs_recompute() && m->get_level() == 0) mark_from(m);
    number_run_ = 0;
    run_levels(1);
}

void dg_mod_group::run_levels(std::uint16_t start) {
    if (suspended_) return;
    dg_run_scope scope;
    kel_work::start();
    // A chain through n modules has at most n levels, so the module count bounds them. Level 0
    // means unmarked and lies below both starting levels in use, 1 and 2.
    const std::uint32_t last_level = count();
    // The marked modules, sorted by level and, within a level, kept in
    // group order: one pass over the list instead of one per level.
    std::vector<std::pair<std::uint16_t, dg_mod_gen*>> marked;
    bool sorted = true;
    try {
        for (dg_mod_gen* m : modules())
            if (m->get_level() >= start && m->get_level() <= last_level) marked.emplace_back(m->get_level(), m);
        // Comparing the levels alone leaves ties to the stable sort: (2, A), (1, B), (2, C)
        // becomes B, A, C.
        std::stable_sort(marked.begin(), marked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    } catch (const std::bad_alloc&) {
        // A partly filled list is not used. The loop below gives the same order with one pass over
        // the group per level, so a lack of memory costs time but not the run.
        sorted = false;
    }
    if (sorted) {
        for (const auto& [level, m] : marked) run_one(m, false);
    } else {
        for (std::uint32_t level = start; level <= last_level; ++level)
            for (dg_mod_gen* m : modules())
                if (m->get_level() == level) run_one(m, false);
    }
    // The marks must not outlive the run: run_needed takes a level other than 0 as already marked
    // and would skip the module next time.
    for (dg_mod_gen* m : modules()) m->clear_level();
    // These are the group's own flags, not those of its modules. The condition takes in both:
    // either one gives result 0, neither gives 1.
    finish(has_error || has_detail ? 0 : 1);
}

// ---- progress, status, stop

double dg_mod_group::get_progress() const {
    dg_mod_gen* m = running_module_.load();
    const double total = total_to_run_.load();
    // Also guards the divisions below. Past it, with a total of 4, one module counted and the
    // current one at 50, the sum is 12.5 + 25 = 37.5.
    if (!m || total == 0) return 0.0;
    // The worker finishes a module (its own progress at 100) and counts it
    // between our reads of the module and of the count: the sum then goes
    // past the whole by one module's share, which no reader may see.
    const double done = m->get_progress() / total + number_run_.load() / total * 100.0;
    return std::clamp(done, 0.0, 100.0);
}

// While a module runs, its name is the status. It goes into a new string that the caller owns, and
// null comes back if that string cannot be made or filled.
kel_owned<kel_string> dg_mod_group::get_status() const {
    if (dg_mod_gen* m = running_module_.load()) {
        kel_owned<kel_string> name = kel_make<kel_string>();
        if (!name || !name->assign(m->get_name())) return nullptr;
        return name;
    }
    return kel_work::get_status();
}

void dg_mod_group::request_stop(bool wait) {
    for (dg_mod_gen* m : modules()) m->request_stop(wait);
}

// ---- modules and problems

std::uint16_t dg_mod_group::index_of(const dg_mod_gen* module) {
    // 0 stands for null and for a module outside the group. Stored indices are renumbered only
    // when they are out of date, so this call may write to the list.
    if (!module) return 0;
    if (!indices_valid()) renumber();
    const kel_list_node* node = find_node(module);
    return node ? clamp16(node->index) : 0;
}

bool dg_mod_group::has_problems() {
    for (const dg_mod_gen* m : modules())
        if (has_headline(m) || m->has_error || m->has_detail) return true;
    return false;
}

bool dg_mod_group::has_notes() const {
    for (const dg_mod_gen* m : modules())
        if (m->notes().details && m->notes().details->length() > 0) return true;
    return false;
}

// A failed module counts as a source only if none of its direct parents has failed. In a chain A,
// B, C where all three failed, only A is returned, since B and C are explained by the module above
// them.
std::vector<dg_mod_gen*> dg_mod_group::failure_sources() const {
    std::vector<dg_mod_gen*> sources;
    for (dg_mod_gen* m : modules()) {
        // One still waiting for its links is a diagram being built, not a
        // failure to tell.
        if (!m->has_failed() || !m->inputs_complete()) continue;
        bool explained = false;
        for (const dg_mod_gen* parent : m->parent_modules()) explained = explained || parent->has_failed();
        if (!explained) sources.push_back(m);
    }
    return sources;
}

// Goes over the modules twice, so that all headlines stand together at the top and the messages,
// details and notes follow module by module. Names and messages must pass through an escaping call
// before they join the page. The caller owns the returned string.
kel_string* dg_mod_group::error_report_html() {
    kel_owned<kel_string> report = kel_make<kel_string>();
    if (!report) return nullptr;
    kel_string* html = report.get();
    append_text(html, "<html><body>");
    bool any_headline = false;
    for (const dg_mod_gen* m : modules()) {
        if (!has_headline(m)) continue;
        any_headline = true;
        append_text(html, "<b><big>");
        append_escaped(html, m->get_name());
        append_text(html, " : <font color='#FF0000'>");
        append_escaped(html, m->headline);
        append_text(html, "</font></big></b><br>");
    }
    if (any_headline) append_text(html, "<hr>");
    for (const dg_mod_gen* m : modules()) {
        // Stays true until a message line has written the module's name, so that the notes further
        // down add the name only when no message did.
        bool first = true;
        for (const kel_string* line : kel_list_view<kel_string>(m->messages)) {
            if (first) {
                append_text(html, "<b>");
                append_escaped(html, m->get_name());
                append_text(html, "</b> : <br>");
                first = false;
            }
            append_escaped(html, line);
            append_text(html, "<br>");
        }
        if (m->details && m->details->length() > 0) {
            append_text(html, "<p><font color='#707070'>");
            append_escaped(html, kel_message_text("dg_moreinfo"));
            append_text(html, "<br>");
            kel_append_html_lines(html, m->details);
            append_text(html, "</font></p><hr>");
        } else if (!first) {
            append_text(html, "<hr>");
        }
        // The notes of a run, failed or not.
        const kel_string* notes = m->notes().details;
        if (notes && notes->length() > 0) {
            if (first) {
                append_text(html, "<b>");
                append_escaped(html, m->get_name());
                append_text(html, "</b> : <br>");
            }
            append_text(html, "<p><font color='#707070'>");
            append_escaped(html, kel_message_text("dg_notes"));
            append_text(html, "<br>");
            kel_append_html_lines(html, notes);
            append_text(html, "</font></p><hr>");
        }
    }
    append_text(html, "</body></html>");
    return report.release();
}

// ---- trees

kel_data_tree* dg_mod_group::to_tree() {
    kel_owned<kel_data_tree> root = kel_make<kel_data_tree>();
    if (!root) return nullptr;
    root->set_name("module_group");
    if (!root->set_list_type(kel_dt_untyped_list)) return nullptr;
    for (dg_mod_gen* m : modules()) {
        kel_data_tree* saved = m->save_parameters();
        if (!saved) return nullptr;
        if (!root->add_child(saved)) {
            kel_object::discard(saved);
            return nullptr;
        }
    }
    if (extra_data_) {
        // A copy goes into the tree because the root takes ownership of its children; the group
        // keeps its own and can be saved again.
        kel_data_tree* copy = extra_data_->clone();
        if (!copy) return nullptr;
        if (!root->add_child(copy)) {
            kel_object::discard(copy);
            return nullptr;
        }
    }
    return root.release();
}

// Loads the whole tree or none of it: reading stops at the first bad element, created lists the
// modules to take back, and extra is held aside until success is certain. The new modules join
// those already in the group. On failure the reasons stay behind as detail lines on the group.
bool dg_mod_group::from_tree(kel_data_tree* tree) {
    std::vector<dg_mod_gen*> created;
    kel_owned<kel_data_tree> extra;
    std::uint32_t stopped_at = 0;
    bool ok = true;
    if (!tree || !tree->is_type(kel_dt_untyped_list)) {
        add_detail_line("err_load_tree_grouptype");
        ok = false;
    } else if (!tree->name || !tree->name->equals_text("module_group", kel_charset_win)) {
        add_detail_line("err_load_tree_grouptag");
        ok = false;
    }
    for (std::uint32_t element = 1; ok && element <= tree->child_count(); ++element) {
        kel_data_tree* child = tree->child_at(element);
        if (!child->is_type(kel_dt_untyped_list)) {
            add_detail_line("err_load_tree_modtype");
            ok = false;
        } else if (!child->name || !child->name->equals_text("module", kel_charset_win)) {
            // One specific_data element is accepted per tree. A second one, or one whose copy
            // cannot be made, falls through to the tag error.
            if (!extra && child->name && child->name->equals_text("specific_data", kel_charset_win)) {
                extra.reset(child->clone());
                if (extra) continue;
            }
            add_detail_line("err_load_tree_modtag");
            ok = false;
        } else {
            const kel_data_tree* family = child->find_child_named("mod_type");
            const kel_data_tree* type = child->find_child_named("mod_subtype");
            if (!family || !family->is_type(kel_dt_integer)) {
                add_detail_line("err_load_group_type", element);
                ok = false;
            } else if (!type || !type->is_type(kel_dt_integer)) {
                add_detail_line("err_load_group_subtype", element);
                ok = false;
            } else {
                // Only the low 16 bits count, so a stored 65639 is read as 103.
                const auto family_code = static_cast<std::uint16_t>(family->get_integer() & 0xFFFF);
                const auto type_code = static_cast<std::uint16_t>(type->get_integer() & 0xFFFF);
                dg_mod_gen* m = nullptr;
                try {
                    // Room is made before the module exists, so that the push_back below cannot
                    // throw and leave in the group a module that the undo list does not know.
                    created.reserve(created.size() + 1);
                    // The group is passed twice, as the owner of the new module and as the report
                    // for a class that is not available. Without a builder m stays null and the
                    // element is reported as not created.
                    if (builder_)
                        m = builder_->create_module(static_cast<dg_family>(family_code),
                                                    static_cast<dg_module_type>(type_code), this, this);
                } catch (const std::bad_alloc&) {
                    m = nullptr;
                }
                if (!m) {
                    add_detail_line("err_load_group_create", element, family_code, type_code);
                    ok = false;
                } else {
                    // Recorded before its parameters are read, so that a module whose data is
                    // refused is taken back with the others.
                    created.push_back(m);
                    if (!m->load_parameters(child)) {
                        add_detail_line("err_load_group_moddata", element, m->get_name());
                        ok = false;
                    }
                }
            }
        }
        if (!ok) stopped_at = element;
    }
    if (!ok) {
        // stopped_at is still 0 when the tree itself was refused before any element was read;
        // there is no position to tell then.
        if (stopped_at > 0) add_detail_line("err_load_group_at", stopped_at);
        add_error("err_load_group");
        // Only what this load made goes; the group keeps what it held.
        for (auto it = created.rbegin(); it != created.rend(); ++it) kel_object::discard(*it);
        return false;
    }
    // A tree without such data leaves the group's earlier extra data in place.
    if (extra) extra_data_ = std::move(extra);
    return true;
}
