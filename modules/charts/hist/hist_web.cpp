// The histogram module's part of a web-map package: one data file holding
// each charted entity's values, one column per input, and the nodes that
// tell the web viewer where the file is and how its columns are typed.
//
// Data file: one line per entity of the entity list that has an identifier
// and no unavailable flag, in list order: the identifier, then each
// input's value in input order, tab-separated, in the short decimal form,
// CR LF. Tabs and line ends inside identifiers become blanks.
#include <new>
#include <string>
#include <vector>

#include "base/io/path.h"
#include "base/io/store.h"
#include "base/text/intern.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vect_object.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/area/prj/web_data.h"
#include "modules/charts/hist/mod_hist.h"

bool tq_mod_hist::write_web_data(kel_path& file) {
    const tq_entities_view entities(output_entities);
    return tq_web_write_text_file(file, [&](kel_astore& out) {
        if (!entities.filled()) return true;
        tq_web_rows rows(out);
        for (const tq_entity entity : entities) {
            const kel_string* id = tq_web_entity_id(entity.head);
            const tq_map_position at = entity.position;
            if (!id || !at.names_object() || at.number() > unavailable_count || !output_unavailable ||
                output_unavailable[at.index()] != 0)
                continue;
            bool ok = rows.begin(id);
            for (const tq_chart_input& input : inputs_) ok = ok && rows.add_double(input[at.index()]);
            if (!ok || !rows.end()) return false;
        }
        return true;
    });
}

bool tq_mod_hist::export_web_map(const dg_mod_gen* view, kel_data_tree* module_tree, kel_data_tree* web_tree,
                                 tq_web_maps* maps, const kel_path* folder, std::uint16_t map_number,
                                 const kel_string* base_name) {
    if (!tq_mod_prj::export_web_map(view, module_tree, web_tree, maps, folder, map_number, base_name)) return false;
    kel_data_tree* data_collection = web_tree ? web_tree->find_child_named("dataCollection") : nullptr;
    kel_data_tree* representations = web_tree ? web_tree->find_child_named("representations") : nullptr;
    kel_data_tree* layer = find_web_layer(view, web_tree);
    if (!data_collection || !representations || !layer || !module_tree) return false;

    if (!layer->set_child_boolean("showLegend", show_caption) || !layer->set_child_boolean("mouseOver", 1) ||
        (show_caption && !layer->set_child_string("label", title_.get())))
        return false;

    // The plain representation, once per package.
    if (!find_web_representation(web_tree)) {
        kel_data_tree* representation = tq_tree_append_node(representations, "representation", kel_dt_untyped_list);
        kel_data_tree* stroke = nullptr;
        kel_data_tree* fill = nullptr;
        const bool ok = representation && representation->set_child_string("name", get_name()) &&
                        representation->set_child_text("type", "stroke", kel_charset_win) &&
                        (stroke = tq_tree_append_node(representation, "stroke", kel_dt_untyped_list)) &&
                        stroke->set_child_boolean("active", 0) && stroke->set_child_integer("alpha", 0) &&
                        (fill = tq_tree_append_node(representation, "fill", kel_dt_untyped_list)) &&
                        fill->set_child_boolean("active", 0) && fill->set_child_integer("alpha", 0);
        if (!ok) return false;
    }

    tq_web_data_file data_file;
    if (!tq_web_name_data_file(folder, base_name, map_number, ".txt", data_file) || !write_web_data(data_file.path))
        return false;

    std::vector<const char*> types;
    std::string columns;
    try {
        types.assign(inputs_.size(), "double");
        for (std::size_t k = 1; k <= inputs_.size(); ++k) columns += (k > 1 ? "," : "") + std::to_string(k);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return tq_web_record_data_file(module_tree, data_collection, data_file, types) &&
           layer->set_child_string("label", title_.get()) && layer->set_child_string("data", &data_file.name) &&
           layer->set_child_text("cols", columns.c_str(), kel_charset_win);
}
