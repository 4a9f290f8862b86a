/*
 * Wraps a module's raw output slots in borrowed views. An accessor calls the module's getter,
 * which may compute, and pairs the pointer with the module's count; without a module it wraps
 * null, so a caller's loop runs zero times. The map view walks the object list from its first node
 * to a null end.
 */
#include "engine/module/results_view.h"

#include "engine/module/app_module.h"
#include "geometry/objects/vect_list.h"

// ---- the map

tq_map_view::tq_map_view(const kel_vect_list* map) : map_(map) {}

std::uint32_t tq_map_view::size() const { return map_ ? map_->count() : 0; }

tq_map_view::iterator tq_map_view::begin() const { return {map_, map_ ? map_->first_node() : nullptr}; }

tq_map_view::iterator tq_map_view::end() const { return {map_, nullptr}; }

// The pointers go into a table first, so positions may come unsorted or repeat without another
// walk. The result has one entry per request: for a map of 3 objects, {3, 0, 4} gives the third
// object, null, null.
std::vector<const kel_vect_object*> tq_map_view::objects_at(std::span<const std::uint32_t> positions) const {
    std::vector<const kel_vect_object*> by_position;
    by_position.reserve(size());
    for (const kel_vect_object* object : *this) by_position.push_back(object);
    std::vector<const kel_vect_object*> out;
    out.reserve(positions.size());
    // Testing p >= 1 first matters: for 0, p - 1 would wrap to the largest unsigned index.
    for (const std::uint32_t p : positions)
        out.push_back(p >= 1 && p <= by_position.size() ? by_position[p - 1] : nullptr);
    return out;
}

// ---- a module's results, through its getters: the counts are read after
// the getters, which may run the module.

tq_map_view tq_results_view::map() const { return tq_map_view(module_ ? module_->get_output_map() : nullptr); }

tq_entities_view tq_results_view::entities() const {
    return tq_entities_view(module_ ? module_->get_output_entities() : nullptr);
}

tq_values_view tq_results_view::values() const {
    if (!module_) return {};
    const double* values = module_->get_output_values();
    const std::uint8_t* flags = module_->get_output_unavailable();
    return {values, module_->value_count, flags, module_->unavailable_count};
}

tq_classes_view tq_results_view::classes() const {
    if (!module_) return {};
    const std::int32_t* classes = module_->get_output_classes();
    const std::uint8_t* flags = module_->get_output_unavailable();
    return {classes, module_->class_count, flags, module_->unavailable_count};
}

tq_texts_view tq_results_view::texts() const {
    if (!module_) return {};
    kel_string** texts = module_->get_output_texts();
    const std::uint8_t* flags = module_->get_output_unavailable();
    return {texts, module_->text_count, flags, module_->unavailable_count};
}

tq_media_view tq_results_view::media() const {
    if (!module_) return {};
    // Needs its own statement: braces evaluate left to right, so media would be read before this
    // getter ran.
    const std::uint8_t* flags = module_->get_output_unavailable();
    return {module_->media, module_->media_count, flags, module_->unavailable_count};
}

tq_rows_view tq_results_view::rows() const {
    const tq_values_view items = values();
    // A filled view implies a module, hence the unguarded call below.
    if (!items.filled()) return {};
    return {items.data(), items.size(), module_->get_output_row_positions()};
}

const kel_hash_container* tq_results_view::matrix() const { return module_ ? module_->get_output_matrix() : nullptr; }

const tq_pair_matrix* tq_results_view::pairs() const { return module_ ? module_->get_output_pairs() : nullptr; }

const kel_hash_container* tq_results_view::class_matrix() const {
    return module_ ? module_->get_output_class_matrix() : nullptr;
}
