// The symbol clouds' part of a web-map package: the layer's keys, a plain
// representation of the module's name once per package, and the data file
// "data/<B>data<N>.txt": one line per entity of the entity list, in list
// order, that has an identifier and no unavailable flag at its map
// position: the identifier, each input's value after a tab in the short
// decimal form, CR LF. Positions beyond the map are left out.
#include <vector>

#include "base/io/path.h"
#include "base/io/store.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/area/prj/web_data.h"
#include "modules/labels/cloud/mod_cloud.h"

bool tq_mod_cloud::write_web_data(kel_path& file) const {
    const tq_entities_view entities(output_entities);
    const std::uint32_t n = unavailable_count;
    return tq_web_write_text_file(file, [&](kel_astore& out) {
        tq_web_rows rows(out);
        for (const tq_entity entity : entities) {
            const kel_string* id = tq_web_entity_id(entity.head);
            const tq_map_position p = entity.position;
            if (!id || !p.names_object() || p.number() > n || output_unavailable[p.index()] != 0) continue;
            if (!rows.begin(id)) return false;
            for (const input& in : inputs_)
                if (p.number() > in.count || !rows.add_double(in.values[p.index()])) return false;
            if (!rows.end()) return false;
        }
        return true;
    });
}

bool tq_mod_cloud::export_web_map(const dg_mod_gen* view, kel_data_tree* module_tree, kel_data_tree* web_tree,
                                  tq_web_maps* maps, const kel_path* folder, std::uint16_t map_number,
                                  const kel_string* base_name) {
    if (!tq_mod_prj::export_web_map(view, module_tree, web_tree, maps, folder, map_number, base_name)) return false;
    if (inputs_.empty() || !output_map || !output_entities || !module_tree) return false;
    kel_data_tree* representations = web_tree ? web_tree->find_child_named("representations") : nullptr;
    kel_data_tree* layer = find_web_layer(view, web_tree);
    kel_data_tree* representation = find_web_representation(web_tree);
    if (!layer || !representations) return false;

    if (!layer->set_child_boolean("showLegend", prj_show_caption) || !layer->set_child_boolean("mouseOver", 1) ||
        (prj_show_caption && !layer->set_child_string("label", prj_title_string())))
        return false;

    if (!representation) {
        representation = tq_tree_append_node(representations, "representation", kel_dt_untyped_list);
        auto inactive = [&](const char* name) {
            kel_data_tree* node = tq_tree_append_node(representation, name, kel_dt_untyped_list);
            return node && node->set_child_boolean("active", 0) && node->set_child_integer("alpha", 0);
        };
        if (!representation || !representation->set_child_string("name", get_name()) ||
            !representation->set_child_text("type", "stroke", kel_charset_win) || !inactive("stroke") ||
            !inactive("fill"))
            return false;
    }

    tq_web_data_file data_file;
    if (!tq_web_name_data_file(folder, base_name, map_number, ".txt", data_file) || !write_web_data(data_file.path))
        return false;
    std::vector<const char*> types;
    try {
        types.assign(inputs_.size(), "double");
    } catch (const std::bad_alloc&) {
        return false;
    }
    kel_data_tree* data_collection = web_tree->find_child_named("dataCollection");
    if (!data_collection) {
        // No collection to list the file in: the module's own keys only.
        if (!module_tree->set_child_string("xml_datapath", &data_file.relative)) return false;
        kel_data_tree* structure = tq_tree_put_list(module_tree, "xml_datastruct", kel_dt_string_list);
        if (!structure) return false;
        for (const char* type : types)
            if (!tq_tree_append_text(structure, type, kel_charset_win)) return false;
        return true;
    }
    return tq_web_record_data_file(module_tree, data_collection, data_file, types);
}
