/*
 * Collects the texts that name the rows and columns of a factor analysis, and passes finished
 * report lines to the file writer. The main reader takes variable names from the parent modules,
 * then looks the requested map positions up in the output map for the id and name of their head
 * objects, and last walks the entity list for the ids left out. The short overload supplies the
 * module's recorded row positions and calls the main one.
 */
#include "modules/statistics/factor/factor_labels.h"

#include <algorithm>
#include <utility>

#include "base/io/path.h"
#include "base/io/store.h"
#include "base/io/text_lines.h"
#include "base/text/charset_tables.h"
#include "base/text/string.h"
#include "engine/module/app_module.h"
#include "engine/module/results_view.h"
#include "geometry/objects/vect_object.h"

namespace {

std::string text_of(const kel_string* text) { return text ? text->to_utf8() : std::string(); }

std::string id_text(const kel_vect_object* object) {
    const kel_gid* id = object ? object->get_id() : nullptr;
    return id ? text_of(id->text) : std::string();
}

std::string name_text(const kel_vect_object* object) {
    const kel_gname* name = object ? object->get_name() : nullptr;
    return name ? text_of(name->text) : std::string();
}

}  // namespace

tq_factor_labels tq_read_factor_labels(tq_mod_gen& module, std::span<const std::uint32_t> rows,
                                       std::uint32_t variable_count) {
    tq_factor_labels labels;
    for (tq_mod_gen* parent : module.parent_modules()) {
        // Parents past the gathered inputs are not named; with fewer parents than variable_count
        // the list simply ends early.
        if (labels.variables.size() >= variable_count) break;
        labels.variables.push_back(text_of(parent->get_name()));
    }
    const kel_list* entities = module.get_output_entities();
    const std::uint8_t* flags = module.get_output_unavailable();  // the count after the getter
    const tq_values_view summed(nullptr, 0, flags, module.unavailable_count);
    if (!entities) return labels;
    for (const kel_vect_object* head : tq_map_view(module.get_output_map()).objects_at(rows)) {
        labels.identifiers.push_back(id_text(head));
        labels.names.push_back(name_text(head));
    }
    std::vector<std::pair<std::uint32_t, std::string>> left_out;  // map position, id
    for (const tq_entity entity : tq_entities_view(entities)) {
        if (summed.is_available(entity.position)) continue;
        // Set before the id is looked at, so an entity without an id still counts as left out
        // though it adds no line.
        labels.some_unavailable = true;
        std::string id = id_text(entity.head);
        if (!id.empty()) left_out.emplace_back(entity.position.number(), std::move(id));
    }
    // List positions 7, 2 come out as 2, 7; entries with equal positions keep their list order.
    std::stable_sort(left_out.begin(), left_out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [position, id] : left_out) labels.unavailable_ids.push_back(std::move(id));
    return labels;
}

tq_factor_labels tq_read_factor_labels(tq_mod_gen& module, std::uint32_t variable_count) {
    return tq_read_factor_labels(module, module.get_output_row_positions(), variable_count);
}

bool tq_write_results_lines(kel_path& path, const std::vector<std::string>& lines) {
    return kel_write_crlf_lines(path, lines);
}
