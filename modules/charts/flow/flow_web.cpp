// The flow module's part of a web-map package: one line per pair that its
// matrices name (whatever the kind of the entities' objects or the width
// of the arrow), the class thresholds, the layer's keys and the module's
// representation.
//
// Pair line, tab-separated, CR LF: the key (origin id ">" destination id,
// tabs and line ends in ids as blanks); with classes, the class number and,
// when the classes come from a quantization of a numeric matrix, that
// matrix's value for the pair (an empty field when it has none, so that
// every line has every column); with a numeric matrix, the value.
#include "base/containers/hash_container.h"
#include "base/io/path.h"
#include "base/io/store.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "data/sources/table_values.h"
#include "engine/module/matrix_pairs.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/area/prj/web_data.h"
#include "modules/charts/flow/mod_flow.h"

#include <cstring>
#include <span>

namespace {

// The numeric matrix a quantization of matrices classified: the matrix of
// the quantized input's own parent; null for classes of another origin.
const kel_hash_container* classified_matrix(const tq_mod_gen* flow) {
    tq_mod_gen* classes = nullptr;
    for (tq_mod_gen* parent : flow->parent_modules()) {
        if (parent->output_type() == dg_data_type::quantified_matrix) {
            classes = parent;
            break;
        }
    }
    tq_mod_gen* source = classes ? tq_web_classified_source(classes) : nullptr;
    return source && source->is_done() ? source->results().matrix() : nullptr;
}

}  // namespace

bool tq_mod_flow::write_web_pairs(kel_path& file) {
    const kel_hash_container* classified = has_classes_ ? classified_matrix(this) : nullptr;
    return tq_web_write_text_file(file, [&](kel_astore& out) {
        std::vector<tq_matrix_pair> pairs;
        if (tq_walk_matrix_pairs(tq_entities_view(output_entities), has_numeric_ ? numbers_ : tq_pair_numbers{},
                                 has_classes_ ? output_class_matrix : nullptr, pairs) != tq_pair_walk::done)
            return false;
        tq_web_rows rows(out);
        for (const tq_matrix_pair& pair : pairs) {
            kel_owned<kel_string> key(
                kel_make_matrix_key(pair.origin.head->entity_key(), pair.destination.head->entity_key()));
            if (!key || !rows.begin(key.get())) return false;
            if (has_classes_) {
                std::int32_t cls = 0;
                std::memcpy(&cls, pair.class_cell->value, sizeof cls);
                if (!rows.add_integer(cls)) return false;
                if (classified) {
                    const kel_hash_entry* q = classified->find_entry(pair.class_cell->key, pair.class_cell->key_length);
                    double v = 0;
                    if (q) std::memcpy(&v, q->value, sizeof v);
                    // An empty field where the classified matrix has no cell.
                    if (!(q ? rows.add_double(v) : rows.add_name(nullptr))) return false;
                }
            }
            if (has_numeric_) {
                double v = 0;
                std::memcpy(&v, pair.number, sizeof v);
                if (!rows.add_double(v)) return false;
            }
            if (!rows.end()) return false;
        }
        return true;
    });
}

bool tq_mod_flow::export_web_map(const dg_mod_gen* view, kel_data_tree* module_tree, kel_data_tree* web_tree,
                                 tq_web_maps* maps, const kel_path* folder, std::uint16_t map_number,
                                 const kel_string* base_name) {
    if (!tq_mod_prj::export_web_map(view, module_tree, web_tree, maps, folder, map_number, base_name)) return false;
    kel_data_tree* representations = web_tree ? web_tree->find_child_named("representations") : nullptr;
    kel_data_tree* layer = find_web_layer(view, web_tree);
    if (!representations || !layer || !module_tree) return false;
    if (!layer->set_child_boolean("showLegend", show_caption) || !layer->set_child_boolean("mouseOver", 1) ||
        (show_caption && !layer->set_child_string("label", title_.get())))
        return false;
    if (!find_web_representation(web_tree)) {
        kel_data_tree* node = tq_tree_append_node(representations, "representation", kel_dt_untyped_list);
        kel_data_tree* stroke = nullptr;
        kel_data_tree* fill = nullptr;
        const bool ok = node && node->set_child_string("name", get_name()) &&
                        node->set_child_text("type", "stroke", kel_charset_win) &&
                        (stroke = tq_tree_append_node(node, "stroke", kel_dt_untyped_list)) &&
                        stroke->set_child_boolean("active", 0) && stroke->set_child_integer("alpha", 0) &&
                        (fill = tq_tree_append_node(node, "fill", kel_dt_untyped_list)) &&
                        fill->set_child_boolean("active", 0) && fill->set_child_integer("alpha", 0);
        if (!ok) return false;
    }

    tq_web_data_file pair_file;
    if (!tq_web_name_data_file(folder, base_name, map_number, ".txt", pair_file)) return false;
    bool written = write_web_pairs(pair_file.path);
    if (written) {
        // The classified value's column has no type of its own.
        const char* const both[] = {"integer", "double"};
        const std::span<const char* const> types(both + (has_classes_ ? 0 : 1), has_classes_ && has_numeric_ ? 2 : 1);
        // A package without "dataCollection" has no data entry to take.
        kel_data_tree* collection = web_tree->find_child_named("dataCollection");
        kel_owned<kel_data_tree> unused = collection ? nullptr : kel_make<kel_data_tree>();
        if (!tq_web_record_data_file(module_tree, collection ? collection : unused.get(), pair_file, types))
            return false;
    }
    if (!has_classes_) return written;

    // The thresholds are written even when the pair file could not be.
    tq_web_data_file thresholds;
    if (!tq_web_name_data_file(folder, base_name, map_number, "_th.txt", thresholds) ||
        !tq_web_write_thresholds(thresholds.path, thresholds_, threshold_count_))
        return false;
    return module_tree->set_child_string("xml_thresholds", &thresholds.relative) && written;
}
