#include "modules/spatial/spatial_rules.h"

#include "base/containers/graph.h"
#include "base/containers/typed_array.h"
#include "base/text/string.h"
#include "engine/module/mod_gen.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vect_object.h"

double tq_spatial_scale(const kel_vect_list& map) { return map.bounds.width() + map.bounds.height(); }

kel_vect_list* tq_spatial_new_map(const kel_vect_list& like) {
    kel_owned<kel_vect_list> map(kel_create<kel_vect_list>());
    if (!map) return nullptr;
    map->set_projection_key(like.projection_key);
    map->header_flag = like.header_flag;
    const bool copied = map->parameters && map->info_codes && map->info_texts &&
                        (!like.parameters || map->parameters->assign(*like.parameters)) &&
                        (!like.info_codes || map->info_codes->assign(*like.info_codes)) &&
                        (!like.info_texts || map->info_texts->assign(*like.info_texts));
    return copied ? map.release() : nullptr;
}

bool tq_spatial_append_copy(kel_vect_list& map, const kel_vect_object& object) {
    kel_vect_object* copy = object.clone();
    if (!copy) return false;
    const kel_gdata* data = object.get_data();
    if (data && data->get_count() > 0) copy->set_data(data->values);
    return map.append_or_discard(copy);
}

const kel_string* tq_spatial_id(const kel_vect_object& object) { return object.entity_key(); }

std::string tq_spatial_id_key(const kel_vect_object& object) {
    const kel_string* id = object.entity_key();
    return id ? id->to_utf8() : std::string();
}

bool tq_spatial_is_closed_polygon(const kel_vect_object& object) { return object.is_poly() && object.is_closed(); }

bool tq_spatial_is_polyline(const kel_vect_object& object) { return object.is_poly() && !object.is_closed(); }

std::uint32_t tq_row_parent(std::uint32_t row, std::uint32_t rows, tq_row_order order) {
    return order == tq_row_order::parents ? row : rows - row + 1;
}

std::vector<tq_input_row> tq_input_rows_of(const dg_mod_gen& module, tq_row_order order) {
    std::vector<tq_input_row> parents;
    for (dg_mod_gen* parent : module.parent_modules()) {
        const kel_string* name = parent->get_name();
        parents.push_back({name ? name->to_utf8() : std::string(), parent});
    }
    const auto n = static_cast<std::uint32_t>(parents.size());
    std::vector<tq_input_row> rows;
    for (std::uint32_t i = 1; i <= n; ++i) rows.push_back(parents[tq_row_parent(i, n, order) - 1]);
    return rows;
}

void tq_apply_input_rows(kel_graph& module, std::span<const tq_input_row> rows, tq_row_order order) {
    const auto n = static_cast<std::uint32_t>(rows.size());
    for (std::uint32_t i = 1; i <= n; ++i) {
        kel_list_node* link = module.find_parent_link(rows[i - 1].module);
        if (!link) continue;
        if (module.set_parent_cursor(link)) (void)module.move_parent_at_cursor(tq_row_parent(i, n, order));
    }
}
