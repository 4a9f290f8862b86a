// The filling module's part of a web-map package: its class data, its
// thresholds and its drawing styles.
//
// Data file: one line per entity of the entity list that has an
// identifier, in list order, fields separated by tabs, lines ended by
// CR LF: the identifier; the class ("----" when unavailable), as a number
// for quantified input or as a name for qualitative input; and, when the
// parent is a quantization fed by a module of its own, the value that was
// classified ("----" when missing). Everything about an entity is read at
// its map position, so the parts of a multi-part entity and entities
// listed in another order than the map keep their own class.
//
// Class names travel in two places that the web map matches by text: the
// data file and the "qualities" list, whose entries are separated by
// commas and which the package tree stores with its double quotes turned
// into single ones. A comma inside a name is written "%2C", a double quote
// "%22" and a per cent sign "%25" in both, so that names stay whole,
// distinct and equal in the two places; tabs and line ends, which would
// break the data file, become blanks (in identifiers too). The legend
// labels, shown as they are, have their commas turned into points.
#include <string>

#include "base/containers/list_view.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/io/path.h"
#include "base/io/store.h"
#include "base/text/intern.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vect_object.h"
#include "modules/area/fill/mod_fill.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/area/prj/web_data.h"

namespace {

tq_mod_gen* first_parent_of(const tq_mod_gen* module) { return module->parent_modules().first(); }

}  // namespace

bool tq_mod_fill::write_web_data(kel_path& file, bool& value_column) {
    // The classified values: those of the quantization's own parent.
    tq_mod_gen* source = tq_web_classified_source(first_parent_of(this));
    const tq_values_view values = source ? source->results().values() : tq_values_view();
    value_column = source != nullptr;
    const bool quantified = input_kind_ == tq_fill_input::quantified;
    // This module's own results (its parent's, passed on), read from its
    // slots.
    const tq_entities_view entities(output_entities);
    const tq_classes_view classes(output_classes, class_count, output_unavailable, unavailable_count);
    const tq_texts_view class_names(output_texts, text_count, output_unavailable, unavailable_count);

    return tq_web_write_text_file(file, [&](kel_astore& out) {
        if (!entities.filled()) return true;
        tq_web_rows rows(out);
        for (const tq_entity entity : entities) {
            const kel_string* id = tq_web_entity_id(entity.head);
            if (!id) continue;
            const tq_map_position p = entity.position;
            const bool available = classes.is_available(p) && classes.contains(p);
            const std::int32_t cls = available ? classes[p] : 0;
            bool ok = rows.begin(id);
            if (ok && quantified && available) {
                ok = rows.add_integer(cls);
            } else if (ok && !quantified && available && cls >= 1 &&
                       static_cast<std::uint32_t>(cls) <= class_names.size() && class_names[cls - 1]) {
                ok = rows.add_name(class_names[cls - 1]);
            } else if (ok) {
                ok = rows.add_missing();
            }
            if (ok && source) {
                // A value without a flag counts as given here.
                const bool has_value = values.contains(p) && !values.is_marked_unavailable(p);
                ok = has_value ? rows.add_double(values[p]) : rows.add_missing();
            }
            if (!ok || !rows.end()) return false;
        }
        return true;
    });
}

bool tq_mod_fill::write_web_thresholds(kel_path& file) {
    return tq_web_write_thresholds(file, output_values, value_count);
}

bool tq_mod_fill::export_web_map(const dg_mod_gen* view, kel_data_tree* module_tree, kel_data_tree* web_tree,
                                 tq_web_maps* maps, const kel_path* folder, std::uint16_t map_number,
                                 const kel_string* base_name) {
    if (!tq_mod_prj::export_web_map(view, module_tree, web_tree, maps, folder, map_number, base_name)) return false;
    kel_data_tree* data_collection = web_tree ? web_tree->find_child_named("dataCollection") : nullptr;
    kel_data_tree* representations = web_tree ? web_tree->find_child_named("representations") : nullptr;
    kel_data_tree* layer = find_web_layer(view, web_tree);
    kel_data_tree* entry = find_web_layer_collection(view, web_tree);
    kel_data_tree* representation = find_web_representation(web_tree);
    if (!data_collection || !representations || !layer || !entry) return true;
    const bool quantified = input_kind_ == tq_fill_input::quantified;

    if (!layer->set_child_boolean("showLegend", show_caption) || !layer->set_child_boolean("mouseOver", 1) ||
        (show_caption && !layer->set_child_string("label", title_.get())))
        return false;

    // The data file.
    tq_web_data_file data_file;
    if (!tq_web_name_data_file(folder, base_name, map_number, ".txt", data_file)) return false;
    bool value_column = false;
    bool written = write_web_data(data_file.path, value_column);
    if (written) {
        const char* const field_types[] = {quantified ? "integer" : "string"};
        if (!tq_web_record_data_file(module_tree, data_collection, data_file, field_types) ||
            !layer->set_child_string("label", title_.get()) || !layer->set_child_string("data", &data_file.name))
            return false;
        const bool ok = quantified ? layer->set_child_integer("classcols", 1) &&
                                         (!value_column || layer->set_child_integer("cols", 2))
                                   : layer->set_child_integer("cols", 1);
        if (!ok) return false;

        if (quantified) {
            tq_web_data_file thresholds;
            written = tq_web_name_data_file(folder, base_name, map_number, "_th.txt", thresholds) &&
                      write_web_thresholds(thresholds.path);
            if (written && !module_tree->set_child_string("xml_thresholds", &thresholds.relative)) return false;
        }
    }
    if (!written || representation) return written;

    // The module's styles, once per package.
    representation = tq_tree_append_node(representations, "representation", kel_dt_untyped_list);
    if (!representation || !representation->set_child_string("name", get_name()) ||
        !representation->set_child_text("type", quantified ? "fill" : "qualfill", kel_charset_win))
        return false;

    if (has_stroke) {
        std::uint32_t layers = 0;
        const kel_string* layer_key = kel_intern_string("layer");
        for (std::uint32_t i = 1; i <= entry->child_count(); ++i)
            if (entry->child_at(i)->name == layer_key) ++layers;
        kel_string map_file;
        if (const auto known = maps->file_names.find(output_map); known != maps->file_names.end())
            (void)map_file.set_utf8(known->second.c_str());
        kel_string outline_name("L");
        kel_string stroke_name;
        kel_data_tree* outline = tq_tree_append_node(entry, "layer", kel_dt_untyped_list);
        const kel_string* outline_label = kel_message_text("mod_dress_key");
        bool ok = outline && outline_name.append_long(static_cast<std::int32_t>(layers + 1)) &&
                  stroke_name.assign(get_name()) && stroke_name.append_text(" stroke", kel_charset_win) &&
                  outline->set_child_string("basemap", &map_file) && outline->set_child_string("name", &outline_name) &&
                  outline->set_child_boolean("zoomTarget", layers == 0 ? 1 : 0) &&
                  (outline_label ? outline->set_child_string("label", outline_label)
                                 : outline->set_child_text("label", "", kel_charset_win)) &&
                  outline->set_child_string("representation", &stroke_name) &&
                  outline->set_child_boolean("showLegend", 0);
        kel_data_tree* stroke_style =
            ok ? tq_tree_append_node(representations, "representation", kel_dt_untyped_list) : nullptr;
        ok = stroke_style && stroke_style->set_child_string("name", &stroke_name) &&
             stroke_style->set_child_text("type", "stroke", kel_charset_win);
        ok = ok && tq_web_add_stroke_node(stroke_style, stroke_->color, thickness);
        kel_data_tree* inside = ok ? tq_tree_append_node(stroke_style, "fill", kel_dt_untyped_list) : nullptr;
        ok = inside && inside->set_child_boolean("active", 0) && inside->set_child_integer("alpha", 0) &&
             inside->set_child_text("color", "FFFFFF", kel_charset_win);
        if (!ok) return false;
    }

    if (fills_->count() == 0) return true;
    kel_string colours;
    for (const kel_gfill* fill : kel_list_view<kel_gfill>(fills_.get())) {
        if (colours.length() > 0 && !colours.append_text(",", kel_charset_win)) return false;
        if (!tq_web_append_hex(colours, fill->color)) return false;
    }
    auto flags = [](kel_data_tree* fill) {
        return fill->set_child_boolean("active", 1) && fill->set_child_integer("alpha", 100) &&
               fill->set_child_boolean("hatch", 1);
    };
    if (quantified) {
        kel_data_tree* fill = tq_tree_append_node(representation, "fill", kel_dt_untyped_list);
        return fill && flags(fill) && fill->set_child_string("colors", &colours);
    }
    if (user_qual_.size() != fills_->count()) return true;
    kel_string qualities;
    kel_string labels;
    kel_string piece;
    for (std::size_t k = 0; k < user_qual_.size(); ++k) {
        const kel_string empty;
        const kel_string* name = user_qual_[k] ? user_qual_[k].get() : &empty;
        const kel_string* label = auto_strings                                 ? name
                                  : k < user_labels_.size() && user_labels_[k] ? user_labels_[k].get()
                                                                               : &empty;
        const bool separate =
            k == 0 || (qualities.append_text(",", kel_charset_win) && labels.append_text(",", kel_charset_win));
        if (!separate || !tq_web_quality_text(name, piece) || (piece.length() && !qualities.append(&piece)))
            return false;
        if (!piece.assign(label)) return false;
        piece.replace_char(',', '.', kel_charset_win);
        if (piece.length() && !labels.append(&piece)) return false;
    }
    kel_data_tree* fill = tq_tree_append_node(representation, "fill", kel_dt_untyped_list);
    return fill && fill->set_child_string("colors", &colours) && fill->set_child_string("qualities", &qualities) &&
           fill->set_child_string("legendLabels", &labels) && flags(fill);
}
