#include "engine/module/mod_gen.h"

#include "base/table_model/dt_displayer.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "engine/group/mod_group.h"

namespace {

// Modules link only to modules, so every node of a module's link lists
// is a module.
dg_mod_gen* module_of(const kel_list_node* link) {
    return link ? static_cast<dg_mod_gen*>(static_cast<kel_graph*>(link->data)) : nullptr;
}

void append_catalogue_text(kel_string* target, const char* key) {
    if (const kel_string* text = kel_message_text(key)) target->append(text);
}

// Runs of the group on this thread; 0 outside any run.
std::atomic<std::uint64_t> run_counter{0};
thread_local std::uint64_t current_run = 0;

}  // namespace

dg_run_scope::dg_run_scope() : previous_(current_run) { current_run = ++run_counter; }

dg_run_scope::~dg_run_scope() { current_run = previous_; }

const char* dg_data_type_key(std::uint16_t code) {
    switch (code) {
        case dg_type_numeric:
            return "dt_double";
        case dg_type_text:
            return "dt_string";
        case dg_type_drawing:
            return "dt_drawing";
        case dg_type_map:
            return "dt_map_vect";
        case dg_type_quantified:
            return "dt_quantified";
        case dg_type_qualitative:
            return "dt_qualitative";
        case dg_type_num_matrix:
            return "dt_mat_double";
        case dg_type_quant_matrix:
            return "dt_mat_quant";
        case dg_type_qual_matrix:
            return "dt_mat_qual";
        case dg_type_image:
            return "dt_image";
        case dg_type_video:
            return "dt_video";
        case dg_type_sound:
            return "dt_sound";
        case dg_type_file:
            return "dt_file";
        default:
            return nullptr;
    }
}

dg_mod_gen::dg_mod_gen(dg_mod_group* group) {
    description_ = kel_make<kel_string>();
    if (!description_) valid = false;
    if (group) {
        group_ = group;
        group->append(this);
    }
}

dg_mod_gen::~dg_mod_gen() {
    if (kel_dt_displayer* shown = get_displayer()) {
        if (is_key_holder())
            shown->detach_all();
        else
            shown->on_column_detached(this);
        forget_displayer();
    }
    if (group_) group_->remove_node(group_->find_node(this));
    group_ = nullptr;
    observer_ = nullptr;
}

kel_object* dg_mod_gen::on_constructed() {
    declare_ports();
    clear_results();
    return this;
}

void dg_mod_gen::clear() { clear_results(); }

// ---- ports

void dg_mod_gen::declare_ports() {
    output_type_ = 0;
    required_.fill(0);
    optional_.fill(0);
    minimum_inputs_ = 0;
    maximum_inputs_ = 0;
}

void dg_mod_gen::set_port_counts(std::uint16_t code, std::uint16_t required, std::uint16_t optional) {
    if (code >= dg_type_slots) return;
    required_[code] = required;
    optional_[code] = optional;
}

bool dg_mod_gen::accepts_parent(dg_mod_gen* m) {
    if (!m) return false;
    if (find_parent_link(m)) return false;
    if (parent_count() >= dg_max_parents) return false;
    if (m == this || reaches(m)) return false;
    const std::uint16_t t = m->output_type();
    if (t == 0 || t >= dg_type_slots) return false;
    dg_type_counts counts;
    count_parents_by_type(counts);
    if (optional_[t] != dg_unlimited && counts[t] >= required_[t] + optional_[t]) return false;
    std::uint16_t total = 0;
    for (std::uint16_t c : counts) total = static_cast<std::uint16_t>(total + c);
    return total < maximum_inputs_;
}

bool dg_mod_gen::can_feed(dg_mod_gen* child) { return child && child->accepts_parent(this); }

bool dg_mod_gen::inputs_complete() {
    if (parent_count() < minimum_inputs_) return false;
    dg_type_counts counts;
    count_parents_by_type(counts);
    for (int code = 0; code < dg_type_slots; ++code)
        if (counts[code] < required_[code]) return false;
    return true;
}

void dg_mod_gen::count_parents_by_type(dg_type_counts& counts) {
    counts.fill(0);
    for (kel_list_node* link = parents()->first_node(); link; link = parents()->next_node(link)) {
        const std::uint16_t t = module_of(link)->output_type();
        if (t < dg_type_slots) ++counts[t];
    }
}

bool dg_mod_gen::has_parent_of_type(std::uint16_t code) {
    for (kel_list_node* link = parents()->first_node(); link; link = parents()->next_node(link))
        if (module_of(link)->output_type() == code) return true;
    return false;
}

const kel_string* dg_mod_gen::describe_ports() {
    if (!description_) return nullptr;
    kel_string* d = description_.get();
    d->clear();
    d->append(get_name());
    d->append_char('\n', kel_charset_win);
    for (int i = 0; i < 29; ++i) d->append_char('-', kel_charset_win);
    d->append_char('\n', kel_charset_win);
    if (maximum_inputs_ > 0) {
        append_catalogue_text(d, "mod_gen_in");
        for (std::uint16_t code = 0; code < dg_type_slots; ++code) {
            const char* key = dg_data_type_key(code);
            if (required_[code] + optional_[code] == 0 || !key) continue;
            d->append_text("  ", kel_charset_win);
            append_catalogue_text(d, key);
            d->append_char('\n', kel_charset_win);
        }
    }
    if (output_type_ != 0) {
        append_catalogue_text(d, "mod_gen_out");
        d->append_text("  ", kel_charset_win);
        if (const char* key = dg_data_type_key(output_type_)) append_catalogue_text(d, key);
        d->append_char('\n', kel_charset_win);
    }
    return d;
}

// ---- links and membership

void dg_mod_gen::set_group(dg_mod_group* g) {
    if (group_) group_->remove_node(group_->find_node(this));
    group_ = g;
    if (g) g->append(this);
}

void dg_mod_gen::forget_links() {
    group_ = nullptr;
    parents()->remove_all();
    children()->remove_all();
    set_parent_cursor(nullptr);
    set_child_cursor(nullptr);
}

void dg_mod_gen::unlink_child(dg_mod_gen* child) {
    kel_list_node* link = find_child_link(child);
    if (!link) return;
    set_child_cursor(link);
    unlink_child_at_cursor();
}

dg_mod_gen* dg_mod_gen::parent_module_at_cursor() const { return static_cast<dg_mod_gen*>(parent_at_cursor()); }

// ---- running

void dg_mod_gen::run() { run_protocol(false); }

void dg_mod_gen::run_after_parameter_change() { run_protocol(true); }

bool dg_mod_gen::compute() { return true; }

bool dg_mod_gen::compute_after_parameter_change() { return compute(); }

void dg_mod_gen::run_protocol(bool after_parameter_change) {
    // A module asked to run while its run is in progress (or while it is
    // being deleted) only lets its results go.
    if (running_.load()) {
        clear_results();
        return;
    }
    running_ = true;
    start();
    set_status(get_name());
    kel_error::clear();
    notes_.clear();
    bool ok = false;
    if (!inputs_complete()) {
        add_detail_line("fully_connected");
    } else {
        ok = after_parameter_change ? compute_after_parameter_change() : compute();
        if (dg_mod_observer* o = observer_.load()) o->on_run(this);
    }
    if (ok) {
        failed_ = false;
        done_ = true;
    } else {
        failed_ = true;
        done_ = false;
        clear_results();
    }
    update_displayer();
    finish(ok ? 1 : 0);
    running_ = false;
    if (!ok) add_error("err_in_module", get_name());
    set_needs_recompute(false);
}

void dg_mod_gen::clear_results() {
    if (kel_dt_displayer* shown = get_displayer()) {
        if (is_key_holder())
            shown->post_key_values_cleared(this);
        else
            shown->post_column_values_cleared(this);
    }
    done_ = false;
}

void dg_mod_gen::set_running(bool on) { running_ = on; }

void dg_mod_gen::set_needs_recompute(bool on) {
    needs_recompute_ = on;
    if (dg_mod_observer* o = observer_.load()) o->on_needs_recompute_changed(this);
}

void dg_mod_gen::set_observer(dg_mod_observer* observer) { observer_ = observer; }

// ---- data sheet

kel_dt_displayer* dg_mod_gen::find_displayer() {
    if (is_key_holder()) return get_displayer();
    if (current_run != 0 && displayer_run_ == current_run) return displayer_found_;
    kel_list_node* first = parents()->first_node();
    kel_dt_displayer* found = first ? module_of(first)->find_displayer() : nullptr;
    if (current_run != 0) {
        displayer_run_ = current_run;
        displayer_found_ = found;
    }
    return found;
}

void dg_mod_gen::update_displayer() {
    kel_dt_displayer* d = find_displayer();
    kel_dt_displayer* c = get_displayer();
    const bool key = is_key_holder();
    if (d && d == c) {
        if (value_type == 0) {
            key ? d->post_key_values_cleared(this) : d->post_column_values_cleared(this);
        } else {
            key ? d->post_key_values_ready(this) : d->post_column_values_ready(this);
        }
        return;
    }
    if (c) {
        key ? c->post_key_detached(this) : c->post_column_detached(this);
        forget_displayer();
    }
    if (!d || value_type == 0) return;
    bind_displayer(d, key);
    if (key) {
        d->post_key_attached(this);
        d->post_key_values_ready(this);
    } else {
        d->post_column_attached(this);
        d->post_column_values_ready(this);
    }
}

// ---- parameters

kel_data_tree* dg_mod_gen::save_parameters() {
    kel_owned<kel_data_tree> root = kel_make<kel_data_tree>();
    if (!root) return nullptr;
    root->set_name("module");
    if (!root->set_list_type(kel_dt_untyped_list) || !root->set_child_integer("mod_type", family_) ||
        !root->set_child_integer("mod_subtype", type_) || !root->set_child_string("mod_name", get_name()))
        return nullptr;
    kel_data_tree* dads = root->child_for("mod_dads");
    if (!dads || !dads->set_list_type(kel_dt_integer_list)) return nullptr;
    for (kel_list_node* link = parents()->first_node(); link; link = parents()->next_node(link)) {
        kel_data_tree* entry = kel_create<kel_data_tree>();
        if (!entry) return nullptr;
        const std::uint16_t position = group_ ? group_->index_of(module_of(link)) : 0;
        if (!entry->set_integer(position) || !dads->add_child(entry)) {
            kel_object::discard(entry);
            return nullptr;
        }
    }
    return root.release();
}

bool dg_mod_gen::load_parameters(kel_data_tree* tree) {
    if (!tree) return false;
    kel_data_tree* name = tree->find_child_named("mod_name");
    if (!name || !name->is_type(kel_dt_string)) return false;
    if (!set_name(name->get_string())) return false;
    kel_data_tree* dads = tree->find_child_named("mod_dads");
    if (!dads || !dads->is_type(kel_dt_integer_list)) return false;
    std::uint32_t stored = 0;
    for (std::uint32_t position = 1; position <= dads->child_count() && stored < dg_max_parents; ++position) {
        const kel_data_tree* entry = dads->child_at(position);
        // An entry that is no number makes the list unreadable.
        if (!entry->is_type(kel_dt_integer)) {
            parent_positions_[0] = 0;
            return false;
        }
        parent_positions_[stored++] = static_cast<std::uint16_t>(entry->get_integer() & 0xFFFF);
    }
    parent_positions_[stored] = 0;
    return true;
}
