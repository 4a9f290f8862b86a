/*
 * Checks three numeric columns on one map as percentage shares and keeps them, with flags and
 * incident texts, for a panel to draw. A run first gathers the parents' views, then copies the
 * values and counts the missing ones per map object, and last walks the first parent's entities to
 * test each sum. Later stages rely on the flags set by earlier ones, so their order matters.
 * Stopped and failed runs drop their partial results.
 */
#include "modules/statistics/triangle/mod_triangle.h"

#include <new>

#include "base/text/messages.h"
#include "base/text/string.h"
#include "geometry/objects/vect_list.h"
#include "modules/area/prj/legend_tree.h"

tq_mod_triangle::tq_mod_triangle(dg_mod_group* group) : tq_mod_gen(group), result_tree_(kel_create<kel_data_tree>()) {
    set_codes(dg_family::processing, dg_module_type::triangle_diagram);
    // The map is borrowed from the first parent, whereas the flags are allocated by compute, hence
    // the opposite ownership settings.
    map_owned = false;
    unavailable_owned = true;
    if (!result_tree_ || !set_name(kel_message_text("mod_triangle_key"))) valid = false;
}

tq_mod_triangle::~tq_mod_triangle() = default;

void tq_mod_triangle::declare_ports() {
    tq_mod_gen::declare_ports();
    set_output_type(dg_data_type::none);
    set_port_counts(dg_data_type::numeric, 3, 0);
    // Minimum and maximum are both three, matching the three share arrays.
    set_input_totals(3, 3);
}

// Also runs at the start of compute. The tree object itself survives and is only emptied; the null
// test covers a constructor that could not create it.
void tq_mod_triangle::clear_results() {
    tq_mod_gen::clear_results();
    first_.clear();
    second_.clear();
    third_.clear();
    if (result_tree_) (void)result_tree_->remove_all();
}

void tq_mod_triangle::add_incident(const char* key, const kel_string* id) {
    kel_string text;
    kel_string empty;
    if (!format(&text, kel_message_text(key), id ? id : &empty) || !tq_tree_append_string(result_tree_.get(), &text))
        throw std::bad_alloc();
}

bool tq_mod_triangle::compute() {
    clear_results();
    progress = 0;
    tq_results_view first;
    const kel_vect_list* map = nullptr;
    std::vector<tq_values_view> columns;
    bool inputs_ok = parent_count() > 0;
    for (tq_mod_gen* parent : parent_modules()) {
        const tq_results_view in = parent->results();
        if (columns.empty()) {
            first = in;
            map = in.map().list();
            // The first parent fixes the map and entity list for the whole run; an entity list
            // longer than the map is refused.
            if (!map || !in.entities().filled() || in.entities().empty() || in.entities().size() > map->count()) {
                inputs_ok = false;
                break;
            }
        }
        const tq_values_view values = in.values();
        // Maps are compared by address, so a parent holding an equal copy of the map is refused
        // too.
        if (in.map().list() != map || !values.filled() || !values.has_flags()) {
            inputs_ok = false;
            break;
        }
        columns.push_back(values);
    }
    if (!inputs_ok || columns.size() != 3) {
        add_error("err_mod_input_not_set");
        return false;
    }
    const std::uint32_t n = map->count();
    std::uint32_t valid_count = 0;
    bool every_missing = true;
    try {
        pass_on_map(first);
        output_unavailable = new_array<std::uint8_t>(n);
        if (n > 0 && !output_unavailable) throw std::bad_alloc();
        unavailable_count = n;
        std::vector<double>* shares[3] = {&first_, &second_, &third_};
        for (std::size_t c = 0; c < 3; ++c) {
            shares[c]->assign(n, 0.0);
            for (std::uint32_t i = 0; i < n; ++i) {
                const tq_map_position at(i + 1);
                (*shares[c])[i] = columns[c].value_or(at, 0.0);
                // An object without value or flag counts as missing.
                const unsigned sum = unsigned(output_unavailable[i]) + (columns[c].is_available(at) ? 0u : 1u);
                output_unavailable[i] = std::uint8_t(sum > 255 ? 255 : sum);
            }
        }
        result_tree_->set_name("result_tree");
        if (!result_tree_->set_list_type(kel_dt_string_list)) throw std::bad_alloc();
        const tq_entities_view entities = first.entities();
        const double count = entities.size() ? double(entities.size()) : 100000.0;
        std::uint32_t k = 0;
        for (const tq_entity entity : entities) {
            if (is_stop_requested()) {
                clear_results();
                return false;
            }
            progress = k++ / count * 100;
            const kel_gid* gid = entity.head ? entity.head->get_id() : nullptr;
            const kel_string* id = gid ? gid->text : nullptr;
            // An entity with no object on the map is passed over without an incident and counts as
            // neither valid nor missing.
            if (!entity.position.names_object() || entity.position.number() > n) continue;
            const std::uint32_t i = entity.position.index();
            if (output_unavailable[i] != 0) {
                add_incident("triangle_unavail", id);
                continue;
            }
            every_missing = false;
            const double s = second_[i] + first_[i] + third_[i];
            // Shares of 33.3, 33.3 and 33.4 pass, but three times 33.33 gives 99.99, which is
            // below the lower bound and is rejected.
            if (s < tq_triangle_low_sum || s > tq_triangle_high_sum) {
                output_unavailable[i] = 1;
                add_incident("triangle_bad_sum", id);
                continue;
            }
            ++valid_count;
        }
        if (valid_count == 0) {
            clear_results();
            // One entity with all three values is enough to clear `every_missing`, so the error
            // then names the sums instead of the missing data.
            add_error(every_missing ? "err_all_unavail" : "triangle_all_bad_sum");
            return false;
        }
        if (result_tree_->child_count() == 0) add_incident("triangle_good", nullptr);
    } catch (const std::bad_alloc&) {
        // Allocation failures, including those thrown by `add_incident`, end here without an added
        // error text.
        clear_results();
        return false;
    }
    progress = 100;
    return true;
}

kel_data_tree* tq_mod_triangle::save_parameters() {
    kel_owned<kel_data_tree> root(tq_mod_gen::save_parameters());
    if (!root) return nullptr;
    kel_data_tree* copy = tq_tree_put_list(root.get(), "result_tree", kel_dt_string_list);
    if (!copy) return nullptr;
    // Children are numbered from 1. On an early return `root` frees the partial tree; on success
    // release hands it to the caller.
    for (std::uint32_t i = 1; i <= result_tree_->child_count(); ++i) {
        const kel_data_tree* child = result_tree_->child_at(i);
        if (const kel_string* text = child ? child->string_value() : nullptr)
            if (!tq_tree_append_string(copy, text)) return nullptr;
    }
    return root.release();
}
