/*
 * Turns the stored column order and group boundaries into one group number for each map object
 * that can be matched. A compute takes the map and entity list from the parents, brings the orders
 * in line with that list, and only then reads groups through the orders, so these steps cannot be
 * swapped. Columns and map objects are matched by id text, not by position. Saving and loading
 * carry the options and the order lists through a parameter tree.
 */
#include "modules/statistics/bertin/mod_bertin.h"

#include <algorithm>
#include <new>
#include <string>
#include <unordered_map>

#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "engine/module/results_view.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vect_object.h"
#include "modules/area/prj/legend_tree.h"

namespace {

// Start values for compute's search of the smallest and largest group. They lie far outside
// ordinary group numbers, so the first object with a group replaces both.
constexpr std::int32_t bertin_lowest_start = 100000;
constexpr std::int32_t bertin_highest_start = -100000;

// A missing object, id or text gives the empty string. compute never enters an empty id in its
// group table, so map objects without an id end up unavailable.
std::string bertin_id_of(const kel_vect_object* object) {
    const kel_gid* id = object ? object->get_id() : nullptr;
    return id && id->text ? id->text->to_utf8() : std::string();
}

std::string bertin_group_label(std::int64_t group) { return kel_message_utf8("data_class_nb") + std::to_string(group); }

}  // namespace

tq_mod_bertin::tq_mod_bertin(dg_mod_group* group) : tq_mod_gen(group) {
    set_codes(dg_family::processing, dg_module_type::bertin_matrix);
    classes_owned = true;
    texts_owned = true;
    unavailable_owned = true;
    sort_type = dg_code(dg_data_type::qualitative);
    if (!set_name(kel_message_text("mod_bertin_key"))) valid = false;
}

void tq_mod_bertin::declare_ports() {
    tq_mod_gen::declare_ports();
    set_output_type(dg_data_type::qualitative);
    set_port_counts(dg_data_type::numeric, 0, dg_unlimited);
    set_input_totals(1, 100);
}

// Walks the parent list on every call. synchronise_order uses the result as the number of matrix
// lines.
std::uint32_t tq_mod_bertin::input_count() const {
    std::uint32_t n = 0;
    for (tq_mod_gen* parent : parent_modules()) {
        (void)parent;
        ++n;
    }
    return n;
}

// ==================================================================== parameters

kel_data_tree* tq_mod_bertin::save_parameters() {
    // The owner frees the half-built tree on each early return; only the release at the end hands
    // it to the caller.
    kel_owned<kel_data_tree> root(tq_mod_gen::save_parameters());
    if (!root) return nullptr;
    if (!root->set_child_boolean("same_scale", same_scale_ ? 1 : 0) ||
        !root->set_child_boolean("start_from_zero", start_from_zero_ ? 1 : 0) ||
        !root->set_child_boolean("truncate_titles", truncate_titles_ ? 1 : 0))
        return nullptr;
    // An empty list is not written at all, and load_parameters leaves its current order alone when
    // the child is absent.
    if (!order_.column_ids.empty()) {
        kel_data_tree* list = tq_tree_put_list(root.get(), "col_id", kel_dt_string_list);
        if (!list) return nullptr;
        for (const std::string& id : order_.column_ids)
            if (!tq_tree_append_text(list, id.c_str(), 1)) return nullptr;
    }
    // An empty vector counts as success, so false here means only that the tree could not be
    // written.
    const auto put_integers = [&](const char* key, const std::vector<std::int32_t>& values) {
        if (values.empty()) return true;
        kel_data_tree* list = tq_tree_put_list(root.get(), key, kel_dt_integer_list);
        if (!list) return false;
        for (const std::int32_t v : values)
            if (!tq_tree_append_integer(list, v)) return false;
        return true;
    };
    if (!put_integers("line_number", order_.line_order) || !put_integers("thresholds", order_.thresholds))
        return nullptr;
    return root.release();
}

bool tq_mod_bertin::load_parameters(kel_data_tree* tree) {
    if (!tree) return false;
    (void)tq_mod_gen::load_parameters(tree);
    // An option whose child is absent or of another type keeps its present value.
    const auto option = [&](const char* key, bool& field) {
        if (kel_data_tree* c = kel_dt_typed_child(tree, key, kel_dt_boolean)) field = c->get_boolean() != 0;
    };
    option("same_scale", same_scale_);
    option("start_from_zero", start_from_zero_);
    option("truncate_titles", truncate_titles_);

    // Ids overwrite the held ones from the front, and held ids past the end of the loaded list
    // stay: with A, B, C held and X, Y loaded, the result is X, Y, C. `k` counts strings only, so
    // an item of another type is passed over without leaving a gap.
    if (kel_data_tree* ids = kel_dt_typed_child(tree, "col_id", kel_dt_string_list)) {
        std::size_t k = 0;
        for (std::uint32_t i = 1; i <= ids->child_count(); ++i) {
            kel_data_tree* item = ids->child_at(i);
            if (!item->is_type(kel_dt_string)) continue;
            const kel_string* text = item->get_string();
            std::string id = text ? text->to_utf8() : std::string();
            if (k < order_.column_ids.size())
                order_.column_ids[k] = std::move(id);
            else
                order_.column_ids.push_back(std::move(id));
            ++k;
        }
    }
    if (kel_data_tree* lines = kel_dt_typed_child(tree, "line_number", kel_dt_integer_list);
        lines && lines->child_count() > 0) {
        // One item of the wrong type discards the whole list, not just that item: five items with
        // a text in third place give the natural order of five lines.
        std::vector<std::int32_t> values;
        bool natural = false;
        for (std::uint32_t i = 1; i <= lines->child_count() && !natural; ++i) {
            kel_data_tree* item = lines->child_at(i);
            if (!item->is_type(kel_dt_integer))
                natural = true;
            else
                values.push_back(item->get_integer());
        }
        if (natural)
            order_.natural_line_order(lines->child_count());
        else
            order_.load_line_order(values);
    }
    if (kel_data_tree* list = kel_dt_typed_child(tree, "thresholds", kel_dt_integer_list);
        list && list->child_count() > 0) {
        order_.thresholds.clear();
        for (std::uint32_t i = 1; i <= list->child_count(); ++i) {
            kel_data_tree* item = list->child_at(i);
            if (!item->is_type(kel_dt_integer)) {
                // The values read so far are dropped as well, leaving a single threshold equal to
                // the column count.
                order_.thresholds.assign(1, static_cast<std::int32_t>(order_.column_count()));
                break;
            }
            order_.thresholds.push_back(item->get_integer());
        }
    }
    // Runs whether or not a list was loaded, so the thresholds are in order on every successful
    // return.
    order_.make_thresholds_non_decreasing();
    return true;
}

// ==================================================================== compute

bool tq_mod_bertin::synchronise_order() {
    // The list is set by gather, which therefore has to run first in a compute.
    if (!output_entities) return false;
    std::vector<std::string> ids;
    ids.reserve(output_entities->count());
    // Filled in the same loop as `ids`, so item i of both belongs to entity i of the list; the
    // orders' entity indexes count the same way.
    entity_positions_.clear();
    for (const tq_entity entity : tq_entities_view(output_entities)) {
        ids.push_back(bertin_id_of(entity.head));
        entity_positions_.push_back(entity.position.number());
    }
    order_.synchronise(ids, input_count());
    return true;
}

// Every parent gives the same map and entity list.
bool tq_mod_bertin::gather() {
    // Sets the cursor that the next call reads. The first parent's map and entity list then become
    // the outputs against which the parents are compared.
    first_parent();
    tq_mod_gen* first = parent_module_at_cursor();
    if (!first) return false;
    pass_on_map(first->results());
    if (!output_map || !output_entities) return false;
    for (tq_mod_gen* parent : parent_modules()) {
        const tq_results_view in = parent->results();
        // Compares addresses, not contents: two equal lists held in different objects are refused.
        if (in.map().list() != output_map || in.entities().list() != output_entities) return false;
    }
    return true;
}

// Counts one unit of work and returns false when the user asked to stop. Since `total` is a double
// the division keeps its fraction: 50 of 200 gives 25 percent.
bool tq_mod_bertin::step(std::uint32_t& done, double total) {
    ++done;
    progress = std::min(100.0, done / total * 100.0);
    return !is_stop_requested();
}

bool tq_mod_bertin::compute() {
    clear_results();
    progress = 0;
    try {
        if (!gather()) {
            add_error("err_mod_input_not_set");
            return false;
        }
        if (!synchronise_order()) return false;
        const std::uint32_t objects = output_map->count();
        const auto groups = static_cast<std::uint32_t>(order_.thresholds.size() + 1);
        const std::uint32_t entities = output_entities->count();
        // One unit for each entity, map object and group text: 10 entities, 20 objects and 3
        // groups make 33. The second loop in fact counts columns, and the cap in step keeps
        // progress within 100 should they outnumber the entities.
        const std::uint32_t sum = entities + objects + groups;
        const double total = sum ? double(sum) : 1000000.0;
        std::uint32_t done = 0;

        // The object loop writes a class only for a matched object and a flag only for an
        // unmatched one; the other elements keep what new_array gave them.
        output_classes = new_array<std::int32_t>(objects);
        output_texts = new_array<kel_string*>(groups);
        // A null array is accepted when the map has no objects. There is at least one group, so
        // the texts must exist.
        if ((objects && !output_classes) || !output_texts) return false;
        class_count = objects;
        text_count = groups;
        // Labels count from 1 and there is one more group than thresholds: two thresholds give the
        // labels for 1, 2 and 3.
        for (std::uint32_t g = 0; g < groups; ++g) {
            output_texts[g] = kel_create<kel_string>();
            if (!output_texts[g] || !output_texts[g]->set_utf8(bertin_group_label(g + 1).c_str())) return false;
            if (!step(done, total)) return false;
        }
        output_unavailable = new_array<std::uint8_t>(objects);
        if (objects && !output_unavailable) return false;
        unavailable_count = objects;

        // The group of each column's entity, by id. An entity without a
        // value in any line gets no group: its column has nothing to read.
        std::vector<const kel_vect_object*> heads;
        // Parallel to `heads`, both indexed by place in the entity list. One available value in
        // any line is enough; a line without flags counts each value it contains as available.
        std::vector<bool> valued;
        heads.reserve(entities);
        valued.reserve(entities);
        std::vector<tq_values_view> lines;
        for (tq_mod_gen* parent : parent_modules()) lines.push_back(parent->results().values());
        for (const tq_entity entity : tq_entities_view(output_entities)) {
            heads.push_back(entity.head);
            valued.push_back(std::any_of(lines.begin(), lines.end(), [&](const tq_values_view& line) {
                return line.contains(entity.position) && (!line.has_flags() || line.is_available(entity.position));
            }));
        }
        std::unordered_map<std::string, std::int32_t> group_of;
        group_of.reserve(entities);
        for (std::uint32_t k = 0; k < order_.column_count(); ++k) {
            // Column k of the display leads to an entity index; a negative index means no entity
            // stands behind the column.
            const std::int32_t e = order_.position_to_entity[k];
            if (e >= 0 && valued[std::size_t(e)]) {
                std::string id = bertin_id_of(heads[std::size_t(e)]);
                // emplace keeps the first entry, so when two columns share an id the one with the
                // lower position decides the group.
                if (!id.empty()) group_of.emplace(std::move(id), order_.group_of_position(k));
            }
            if (!step(done, total)) return false;
        }

        std::int32_t lowest = bertin_lowest_start;
        std::int32_t highest = bertin_highest_start;
        // Both stay at 1 when no object has a group.
        minimum_index = 1;
        maximum_index = 1;
        std::uint32_t at = 0;
        for (const kel_vect_object* object : tq_map_view(output_map)) {
            if (at >= objects) break;
            const auto found = group_of.find(bertin_id_of(object));
            if (found == group_of.end()) {
                output_unavailable[at] = 1;
            } else {
                output_classes[at] = found->second;
                // The strict comparisons keep the first object among equals: groups 2, 1, 3, 1
                // give a minimum index of 2 and a maximum index of 3, counted from 1.
                if (found->second < lowest) {
                    lowest = found->second;
                    minimum_index = static_cast<std::int32_t>(at + 1);
                }
                if (found->second > highest) {
                    highest = found->second;
                    maximum_index = static_cast<std::int32_t>(at + 1);
                }
            }
            ++at;
            if (!step(done, total)) return false;
        }
    } catch (const std::bad_alloc&) {
        // The vectors, strings and the table report lack of memory by throwing; here that becomes
        // an ordinary failed run.
        return false;
    }
    value_type = dg_code(dg_data_type::qualitative);
    progress = 100;
    return true;
}

// ==================================================================== data sheet

const void* tq_mod_bertin::get_value(std::uint32_t row) { return sheet_class(row); }

std::int16_t tq_mod_bertin::get_class_count() {
    // Taken from the thresholds, so it needs no run. The cap is the largest value the return type
    // holds.
    return static_cast<std::int16_t>(std::min<std::size_t>(order_.thresholds.size() + 1, 32767));
}

// `class_index` counts from 1, as the labels made in compute do. The new string passes to the
// caller.
kel_string* tq_mod_bertin::get_class_label(std::int16_t class_index) {
    kel_string* label = kel_create<kel_string>();
    if (!label) return nullptr;
    (void)label->set_utf8(bertin_group_label(class_index).c_str());
    return label;
}
