// The vector arrows' part of a web-map package: the layer's keys, a plain
// representation once per package and the pair file (see mod_vect.h).
#include "base/containers/hash_container.h"
#include "base/io/path.h"
#include "base/io/store.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "data/sources/table_values.h"
#include "engine/module/matrix_pairs.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/area/prj/web_data.h"
#include "modules/labels/vector/mod_vect.h"

#include <cstring>

namespace {

// A style node of the plain representation: not active, alpha 0.
bool inactive_style_node(kel_data_tree* representation, const char* name) {
    // A failed append gives a null node and ends the chain before a key is set, so callers check
    // one result for both kinds of failure.
    kel_data_tree* node = tq_tree_append_node(representation, name, kel_dt_untyped_list);
    return node && node->set_child_boolean("active", 0) && node->set_child_integer("alpha", 0);
}

}  // namespace

// Writes one row per matrix pair: the key made of origin and destination, then the pair's number.
// The numbers come from the first parent's results, matched with this module's own entities.
// Without a parent, entities or matching numbers it answers false before the file writer is
// called.
bool tq_mod_vect::write_web_pairs(kel_path& file) {
    tq_mod_gen* parent = parent_modules().first();
    const tq_pair_numbers numbers =
        parent && output_entities ? tq_pair_numbers_of(parent->results(), output_entities) : tq_pair_numbers{};
    if (!numbers) return false;
    return tq_web_write_text_file(file, [&](kel_astore& out) {
        // The walk gathers the pairs before the first row is begun, so a walk that does not reach
        // its end writes no rows.
        std::vector<tq_matrix_pair> pairs;
        if (tq_walk_matrix_pairs(tq_entities_view(output_entities), numbers, nullptr, pairs) != tq_pair_walk::done)
            return false;
        tq_web_rows rows(out);
        for (const tq_matrix_pair& pair : pairs) {
            kel_owned<kel_string> key(
                kel_make_matrix_key(pair.origin.head->entity_key(), pair.destination.head->entity_key()));
            double v = 0;
            // Copying the bytes reads the double whatever the alignment or declared type of the
            // storage behind pair.number.
            std::memcpy(&v, pair.number, sizeof v);
            if (!key || !rows.begin(key.get()) || !rows.add_double(v) || !rows.end()) return false;
        }
        return true;
    });
}

bool tq_mod_vect::export_web_map(const dg_mod_gen* view, kel_data_tree* module_tree, kel_data_tree* web_tree,
                                 tq_web_maps* maps, const kel_path* folder, std::uint16_t map_number,
                                 const kel_string* base_name) {
    // The base export must succeed first; the layer and the two lists are looked up in the web
    // tree after it.
    if (!tq_mod_prj::export_web_map(view, module_tree, web_tree, maps, folder, map_number, base_name)) return false;
    kel_data_tree* collection = web_tree ? web_tree->find_child_named("dataCollection") : nullptr;
    kel_data_tree* representations = web_tree ? web_tree->find_child_named("representations") : nullptr;
    kel_data_tree* layer = find_web_layer(view, web_tree);
    if (!layer || !representations || !collection || !module_tree) return false;

    if (!layer->set_child_boolean("showLegend", show_caption) || !layer->set_child_boolean("mouseOver", 1) ||
        (show_caption && !layer->set_child_string("label", title_.get())))
        return false;
    // A representation already found in the web tree is left as it is, so a further export into
    // the same tree adds no second one.
    if (!find_web_representation(web_tree)) {
        kel_data_tree* node = tq_tree_append_node(representations, "representation", kel_dt_untyped_list);
        if (!node || !node->set_child_string("name", get_name()) ||
            !node->set_child_text("type", "stroke", kel_charset_win) || !inactive_style_node(node, "stroke") ||
            !inactive_style_node(node, "fill"))
            return false;
    }

    // Naming, writing and recording go in this order, so a file that could not be written is not
    // recorded in the collection.
    tq_web_data_file data;
    if (!tq_web_name_data_file(folder, base_name, map_number, ".txt", data) || !write_web_pairs(data.path))
        return false;
    // One type for the one number that write_web_pairs puts after each key; a further column there
    // needs a further type here.
    const char* const types[] = {"double"};
    return tq_web_record_data_file(module_tree, collection, data, types);
}
