#include "engine/module/mod_gen.h"

#include <utility>

#include "base/containers/list.h"
#include "base/table_model/dt_displayer.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "engine/group/mod_group.h"

namespace {

void append_catalogue_text(kel_string* target, const char* key) {
    if (const kel_string* text = kel_message_text(key)) target->append(text);
}

// Runs of the group on this thread; 0 outside any run.
std::atomic<std::uint64_t> run_counter{0};
thread_local std::uint64_t current_run = 0;

}  // namespace

dg_run_scope::dg_run_scope() : previous_(current_run) { current_run = ++run_counter; }

dg_run_scope::~dg_run_scope() { current_run = previous_; }

const char* dg_data_type_key(dg_data_type type) {
    // The catalogue key of each data type that has a name.
    static constexpr std::pair<dg_data_type, const char*> keys[] = {
        {dg_data_type::numeric, "dt_double"},
        {dg_data_type::text, "dt_string"},
        {dg_data_type::drawing, "dt_drawing"},
        {dg_data_type::map, "dt_map_vect"},
        {dg_data_type::quantified, "dt_quantified"},
        {dg_data_type::qualitative, "dt_qualitative"},
        {dg_data_type::numeric_matrix, "dt_mat_double"},
        {dg_data_type::quantified_matrix, "dt_mat_quant"},
        {dg_data_type::qualitative_matrix, "dt_mat_qual"},
        {dg_data_type::image, "dt_image"},
        {dg_data_type::video, "dt_video"},
        {dg_data_type::sound, "dt_sound"},
        {dg_data_type::file, "dt_file"},
    };
    for (const auto& [code, key] : keys)
        if (code == type) return key;
    return nullptr;
}

dg_mod_gen::dg_mod_gen(dg_mod_group* group) {
    description_ = kel_make<kel_string>();
    if (!description_) valid = false;
    if (group) {
        group_ = group;
        (void)group->append(this);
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
    output_type_ = dg_data_type::none;
    required_.fill(0);
    optional_.fill(0);
    minimum_inputs_ = 0;
    maximum_inputs_ = 0;
}

void dg_mod_gen::set_port_counts(dg_data_type type, std::uint16_t required, std::uint16_t optional) {
    const std::uint16_t code = dg_code(type);
    if (code >= dg_type_slots) return;
    required_[code] = required;
    optional_[code] = optional;
}

bool dg_mod_gen::accepts_parent(dg_mod_gen* m) {
    if (!m) return false;
    if (find_parent_link(m)) return false;
    if (parent_count() >= dg_max_parents) return false;
    if (m == this || reaches(m)) return false;
    const std::uint16_t t = dg_code(m->output_type());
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
    for (const dg_mod_gen* parent : parent_modules()) {
        const std::uint16_t t = dg_code(parent->output_type());
        if (t < dg_type_slots) ++counts[t];
    }
}

bool dg_mod_gen::has_parent_of_type(dg_data_type type) {
    for (const dg_mod_gen* parent : parent_modules())
        if (parent->output_type() == type) return true;
    return false;
}

const kel_string* dg_mod_gen::describe_ports() {
    if (!description_) return nullptr;
    kel_string* text = description_.get();
    text->clear();
    text->append(get_name());
    text->append_char('\n', kel_charset_win);
    for (int i = 0; i < 29; ++i) text->append_char('-', kel_charset_win);
    text->append_char('\n', kel_charset_win);
    if (maximum_inputs_ > 0) {
        append_catalogue_text(text, "mod_gen_in");
        for (std::uint16_t code = 0; code < dg_type_slots; ++code) {
            const char* key = dg_data_type_key(static_cast<dg_data_type>(code));
            if (required_[code] + optional_[code] == 0 || !key) continue;
            text->append_text("  ", kel_charset_win);
            append_catalogue_text(text, key);
            text->append_char('\n', kel_charset_win);
        }
    }
    if (output_type_ != dg_data_type::none) {
        append_catalogue_text(text, "mod_gen_out");
        text->append_text("  ", kel_charset_win);
        if (const char* key = dg_data_type_key(output_type_)) append_catalogue_text(text, key);
        text->append_char('\n', kel_charset_win);
    }
    return text;
}

// ---- links and membership

void dg_mod_gen::set_group(dg_mod_group* g) {
    if (group_) group_->remove_node(group_->find_node(this));
    group_ = g;
    if (g) (void)g->append(this);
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
    ++run_count_;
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

kel_string* dg_mod_gen::failure_cause() const {
    if (!has_failed() || !messages) return nullptr;
    kel_owned<kel_string> cause = kel_make<kel_string>();
    if (!cause || !cause->set_length(0)) return nullptr;
    const std::uint32_t count = messages->count();
    if (count > 1) {
        (void)cause->assign(static_cast<const kel_string*>(messages->first_node()->data));
    } else if (details && details->length() > 0) {
        const std::uint32_t end = details->find_char('\n', kel_charset_win, 1);
        (void)cause->assign_substring(details, 1, end == 0 ? details->length() : end - 1);
    }
    if (cause->length() == 0 && count > 0)
        (void)cause->assign(static_cast<const kel_string*>(messages->last_node()->data));
    if (cause->length() == 0) return nullptr;
    return cause.release();
}

kel_string* dg_mod_gen::error_lines() const {
    kel_owned<kel_string> lines = kel_make<kel_string>();
    if (!lines || !lines->set_length(0)) return nullptr;
    if (messages)
        for (const kel_string* message : kel_list_view<kel_string>(messages)) {
            lines->append(message);
            (void)lines->append_code_unit('\n', kel_charset_win);
        }
    if (details) lines->append(details);
    while (lines->length() > 0 && lines->get_code_unit(lines->length()) == '\n')
        (void)lines->set_length(lines->length() - 1);
    if (lines->length() == 0) return nullptr;
    return lines.release();
}

namespace {

// A line of a notes text: the 1-based range [first, last] (last < first
// for an empty line) and where the following line starts (past the end
// when there is none).
struct note_line {
    std::uint32_t first, last, next;
};
note_line note_line_at(const kel_string& text, std::uint32_t start) {
    const std::uint32_t end = text.find_char('\n', kel_charset_win, start);
    if (end == 0) return {start, text.length(), text.length() + 1};
    return {start, end - 1, end + 1};
}

// An empty line, or one that starts with four dashes (a reader's name
// between dashes, heading its notes).
bool is_note_heading(const kel_string& text, const note_line& line) {
    if (line.last < line.first) return true;
    for (std::uint32_t k = line.first; k < line.first + 4; ++k)
        if (k > line.last || text.get_code_unit(k) != '-') return false;
    return true;
}

// A line that goes on from the one above it: it starts with a blank or a
// tab.
bool note_goes_on(const kel_string& text, const note_line& line) {
    if (line.last < line.first) return false;
    const std::uint32_t unit = text.get_code_unit(line.first);
    return unit == ' ' || unit == '\t';
}

}  // namespace

bool dg_mod_gen::succeeded_with_notes() const {
    return run_count() > 0 && !has_failed() && notes_.details && notes_.details->length() > 0;
}

kel_string* dg_mod_gen::first_note() const {
    const kel_string* text = notes_.details;
    if (!text) return nullptr;
    const std::uint32_t length = text->length();
    std::uint32_t at = 1;
    while (at <= length && is_note_heading(*text, note_line_at(*text, at))) at = note_line_at(*text, at).next;
    if (at > length) return nullptr;
    const note_line head = note_line_at(*text, at);
    std::uint32_t last = head.last;
    for (std::uint32_t next = head.next; next <= length;) {
        const note_line more = note_line_at(*text, next);
        if (!note_goes_on(*text, more)) break;
        last = more.last;
        next = more.next;
    }
    kel_owned<kel_string> note = kel_make<kel_string>();
    if (!note || !note->assign_substring(text, head.first, last) || note->length() == 0) return nullptr;
    return note.release();
}

kel_string* dg_mod_gen::note_lines() const {
    const kel_string* text = notes_.details;
    if (!text || text->length() == 0) return nullptr;
    kel_owned<kel_string> lines = kel_make<kel_string>();
    if (!lines || !lines->assign(text)) return nullptr;
    while (lines->length() > 0 && lines->get_code_unit(lines->length()) == '\n')
        (void)lines->set_length(lines->length() - 1);
    if (lines->length() == 0) return nullptr;
    return lines.release();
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

void dg_mod_gen::on_renamed() {
    if (dg_mod_observer* o = observer_.load()) o->on_renamed(this);
}

// ---- data sheet

kel_dt_displayer* dg_mod_gen::find_displayer() {
    if (is_key_holder()) return get_displayer();
    if (current_run != 0 && displayer_run_ == current_run) return displayer_found_;
    dg_mod_gen* first = parent_modules().first();
    kel_dt_displayer* found = first ? first->find_displayer() : nullptr;
    if (current_run != 0) {
        displayer_run_ = current_run;
        displayer_found_ = found;
    }
    return found;
}

void dg_mod_gen::update_displayer() {
    kel_dt_displayer* wanted = find_displayer();
    kel_dt_displayer* current = get_displayer();
    const bool key = is_key_holder();
    if (wanted && wanted == current) {
        if (value_type == 0) {
            key ? wanted->post_key_values_cleared(this) : wanted->post_column_values_cleared(this);
        } else {
            key ? wanted->post_key_values_ready(this) : wanted->post_column_values_ready(this);
        }
        return;
    }
    if (current) {
        key ? current->post_key_detached(this) : current->post_column_detached(this);
        forget_displayer();
    }
    if (!wanted || value_type == 0) return;
    bind_displayer(wanted, key);
    if (key) {
        wanted->post_key_attached(this);
        wanted->post_key_values_ready(this);
    } else {
        wanted->post_column_attached(this);
        wanted->post_column_values_ready(this);
    }
}

// ---- parameters

kel_data_tree* dg_mod_gen::save_parameters() {
    kel_owned<kel_data_tree> root = kel_make<kel_data_tree>();
    if (!root) return nullptr;
    root->set_name("module");
    if (!root->set_list_type(kel_dt_untyped_list) || !root->set_child_integer("mod_type", dg_code(family_)) ||
        !root->set_child_integer("mod_subtype", dg_code(type_)) || !root->set_child_string("mod_name", get_name()))
        return nullptr;
    kel_data_tree* dads = root->child_for("mod_dads");
    if (!dads || !dads->set_list_type(kel_dt_integer_list)) return nullptr;
    for (const dg_mod_gen* parent : parent_modules()) {
        kel_data_tree* entry = kel_create<kel_data_tree>();
        if (!entry) return nullptr;
        const std::uint16_t position = group_ ? group_->index_of(parent) : 0;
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
