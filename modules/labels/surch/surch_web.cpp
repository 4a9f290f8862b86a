// The sea urchins' part of a web-map package: the layer's keys, a plain
// "stroke" representation once per package, and the pair file of the
// links (see mod_surch.h).
#include "base/io/path.h"
#include "base/io/store.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "data/sources/table_values.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/area/prj/web_data.h"
#include "modules/labels/surch/mod_surch.h"
#include "modules/labels/surch/surch_links.h"

namespace {

// A style node of the plain representation: not active, alpha 0.
bool add_inactive_style(kel_data_tree* representation, const char* name) {
    kel_data_tree* node = tq_tree_append_node(representation, name, kel_dt_untyped_list);
    return node && node->set_child_boolean("active", 0) && node->set_child_integer("alpha", 0);
}

}  // namespace

// Writes one line per usable link, the origin and the destination identifier with a tab between
// them: a link from A to B gives A, tab, B. False when memory runs out or a write fails.
bool tq_mod_surch::write_web_pairs(kel_path& file) {
    tq_link_ids ids;
    // The stop check never answers true here, so a failure can only mean lack of memory.
    if (!ids.build(tq_entities_view(output_entities), [] { return false; })) return false;
    return tq_web_write_text_file(file, [&](kel_astore& out) {
        tq_web_rows rows(out);
        kel_string destination;
        return tq_for_each_link(table_, states_, ids, [&](const tq_link_row& link) {
            // Rows with an unread cell or an unknown identifier arrive with null entities.
            // Answering true skips the row and goes on, while false would end the whole export.
            if (!link.origin || !link.destination) return true;
            // Flattening changes the text in place, so it works on a copy and the table's own cell
            // stays as it is. The one string is reused from row to row.
            if (!destination.assign(link.destination_id)) return false;
            kel_flatten_field_text(&destination);
            // The order of the conditions is the order of the output. An empty destination writes
            // nothing after the tab, but the row is still ended.
            return rows.begin(link.origin_id) && out.kel_ascii_rw::write_text("\t") &&
                   (destination.length() == 0 || out.write_string(&destination)) && rows.end();
        });
    });
}

bool tq_mod_surch::export_web_map(const dg_mod_gen* view, kel_data_tree* module_tree, kel_data_tree* web_tree,
                                  tq_web_maps* maps, const kel_path* folder, std::uint16_t map_number,
                                  const kel_string* base_name) {
    // The base export goes first; the layer and the representation are looked up in the web tree
    // only after it.
    if (!tq_mod_prj::export_web_map(view, module_tree, web_tree, maps, folder, map_number, base_name)) return false;
    kel_data_tree* collection = web_tree ? web_tree->find_child_named("dataCollection") : nullptr;
    kel_data_tree* representations = web_tree ? web_tree->find_child_named("representations") : nullptr;
    kel_data_tree* layer = find_web_layer(view, web_tree);
    kel_data_tree* representation = find_web_representation(web_tree);
    // A missing representation is not an error, unlike the other nodes: it is created below.
    if (!layer || !representations || !collection || !module_tree) return false;

    // The label is written only when the caption is shown.
    if (!layer->set_child_boolean("showLegend", show_caption) || !layer->set_child_boolean("mouseOver", 1) ||
        (show_caption && !layer->set_child_string("label", title_.get())))
        return false;
    // Later layers of the same package find this node and skip the block, so it is added once.
    if (!representation) {
        representation = tq_tree_append_node(representations, "representation", kel_dt_untyped_list);
        if (!representation || !representation->set_child_string("name", get_name()) ||
            !representation->set_child_text("type", "stroke", kel_charset_win) ||
            !add_inactive_style(representation, "stroke") || !add_inactive_style(representation, "fill"))
            return false;
    }

    tq_web_data_file data;
    // The name has to be settled first, since it supplies the path to write to. The trees refer to
    // the file only after it has been written.
    if (!tq_web_name_data_file(folder, base_name, map_number, ".txt", data) || !write_web_pairs(data.path))
        return false;
    kel_data_tree* structure = nullptr;
    kel_data_tree* entry = nullptr;
    // The module's path key and the "src" of the new collection entry hold the same relative path.
    // Each node is assigned inside the chain just before its use, so the order of the conditions
    // matters.
    return module_tree->set_child_string("xml_datapath", &data.relative) &&
           (structure = tq_tree_put_list(module_tree, "xml_datastruct", kel_dt_string_list)) &&
           tq_tree_append_text(structure, "string", kel_charset_win) &&
           (entry = tq_tree_append_node(collection, "data", kel_dt_untyped_list)) &&
           entry->set_child_string("name", &data.name) && entry->set_child_string("src", &data.relative);
}
