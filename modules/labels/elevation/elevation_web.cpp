// The elevation module's part of a web-map package. The projected scene
// does not lie on the input map: a peak scene writes its own map, the
// identified cells of id_list; a prism scene contributes nothing.
//
// Data file (with classes only): one row per entity of the entity list
// whose object has an identifier: the identifier, the class number ("----"
// when the entity has no value, or no class in the parent's array), and
// with a quantization fed by a module of its own the value it classified
// ("----" when that has none); CR LF. Thresholds file: one threshold per
// line. A file that cannot be written whole makes the export fail.
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/io/path.h"
#include "base/io/store.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vect_list.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/area/prj/web_data.h"
#include "modules/labels/elevation/mod_3d.h"

bool tq_mod_3d::write_web_classes(const kel_path* folder, std::uint16_t map_number, const kel_string* base_name,
                                  kel_data_tree* module_tree, kel_data_tree* web_tree) {
    tq_mod_gen* quantified = quantified_parent();
    if (!quantified) return true;
    const tq_results_view in = quantified->results();
    const tq_classes_view classes = in.classes();
    if (!classes.filled()) return true;
    const tq_values_view thresholds = in.values();
    tq_mod_gen* source = tq_web_classified_source(quantified);
    const tq_values_view source_values = source ? source->results().values() : tq_values_view();
    const tq_values_view own(output_values, value_count, output_unavailable, unavailable_count);

    tq_web_data_file data_file;
    if (!tq_web_name_data_file(folder, base_name, map_number, ".txt", data_file)) return false;
    const bool data_written = tq_web_write_text_file(data_file.path, [&](kel_astore& out) {
        tq_web_rows rows(out);
        for (const tq_entity entity : tq_entities_view(output_entities)) {
            const kel_string* id = tq_web_entity_id(entity.head);
            if (!id) continue;
            const tq_map_position p = entity.position;
            // The class column is always there: "----" keeps the columns
            // in line when the class is missing.
            const bool has_class = classes.contains(p) && own.is_available(p);
            if (!rows.begin(id) || !(has_class ? rows.add_integer(classes[p]) : rows.add_missing())) return false;
            if (source) {
                const bool has_value = source_values.contains(p) && source_values.is_available(p);
                if (!(has_value ? rows.add_double(source_values[p]) : rows.add_missing())) return false;
            }
            if (!rows.end()) return false;
        }
        return true;
    });
    if (!data_written) return false;

    bool ok = true;
    tq_web_data_file thresholds_file;
    const bool with_thresholds = thresholds.filled() && thresholds.size() > 0;
    if (with_thresholds) {
        ok = tq_web_name_data_file(folder, base_name, map_number, "_th.txt", thresholds_file) &&
             tq_web_write_thresholds(thresholds_file.path, thresholds.data(), thresholds.size());
    }

    kel_data_tree* structure = tq_tree_put_list(module_tree, "xml_datastruct", kel_dt_string_list);
    if (!module_tree->set_child_string("xml_datapath", &data_file.relative) ||
        (with_thresholds && !module_tree->set_child_string("xml_thresholds", &thresholds_file.relative)) ||
        !structure || !tq_tree_append_text(structure, "integer", kel_charset_win))
        return false;
    if (kel_data_tree* collection = web_tree->find_child_named("dataCollection")) {
        kel_data_tree* data = tq_tree_append_node(collection, "data", kel_dt_untyped_list);
        if (!data || !data->set_child_string("name", &data_file.name) ||
            !data->set_child_string("src", &data_file.relative))
            return false;
    }
    return ok;
}

bool tq_mod_3d::export_web_map(const dg_mod_gen* view, kel_data_tree* module_tree, kel_data_tree* web_tree,
                               tq_web_maps* maps, const kel_path* folder, std::uint16_t map_number,
                               const kel_string* base_name) {
    // Only a peak scene has identified cells.
    if (!is_done() || !id_list_ || id_list_->count() == 0 || !web_tree || !module_tree) return false;
    kel_data_tree* representations = web_tree->find_child_named("representations");
    if (!representations || !find_web_layer_collection(view, web_tree)) return false;

    // The map of the cells and the layer, as the base writes them.
    if (!tq_mod_prj::export_web_map(view, module_tree, web_tree, maps, folder, map_number, base_name)) return false;
    kel_data_tree* layer = find_web_layer(view, web_tree);
    if (!layer || !layer->set_child_boolean("showLegend", show_caption) ||
        (show_caption && !layer->set_child_string("label", title_.get())))
        return false;

    if (!find_web_representation(web_tree)) {
        kel_data_tree* representation = tq_tree_append_node(representations, "representation", kel_dt_untyped_list);
        if (!representation || !representation->set_child_string("name", get_name()) ||
            !representation->set_child_text("type", "stroke", kel_charset_win))
            return false;
        kel_data_tree* stroke = tq_tree_append_node(representation, "stroke", kel_dt_untyped_list);
        kel_string hex;
        if (!stroke || !stroke->set_child_boolean("active", 1) || !stroke->set_child_integer("alpha", 100) ||
            !tq_web_append_hex(hex, stroke_->color) || !stroke->set_child_string("color", &hex))
            return false;
        kel_data_tree* fill = tq_tree_append_node(representation, "fill", kel_dt_untyped_list);
        if (!fill || !fill->set_child_boolean("active", 1) || !fill->set_child_integer("alpha", 100) ||
            !fill->set_child_text("color", "FFFFFF", kel_charset_win))
            return false;
    }
    return write_web_classes(folder, map_number, base_name, module_tree, web_tree);
}
