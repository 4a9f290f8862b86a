// The value labels module's part of a web-map package.
//
// Data file: one line per entity of the entity list whose head object has
// an identifier, in list order, fields separated by tabs, lines ended by
// CR LF: the identifier, then the identifier again, the object's name or
// the value (the number in the short form, the text, the class number or
// the class name), "----" for what is missing; with a quantization parent
// fed by a module of its own, the class is followed by the value it
// classified. Tabs and line ends inside identifiers, names and texts are
// written as blanks, so that one entity stays one row of its own fields.
// The file is written whole or not at all: a failed write or close makes
// the export fail.
#include <string>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/io/path.h"
#include "base/io/store.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vect_object.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/area/prj/web_data.h"
#include "modules/labels/value/mod_value.h"

namespace {

// The family of a font description: the text after "family:" when there
// is one, cut before a "-face:" that does not start it.
bool font_family(const kel_string* font, kel_string& out) {
    out.clear();
    if (!font || font->length() == 0) return true;
    const char* prefix = "family:";
    const std::uint32_t at = font->find_text(prefix, kel_charset_win, 1);
    const std::uint32_t first = at ? at + 7 : 1;
    if (first > font->length()) return true;
    if (!out.assign_substring(font, first, font->length())) return false;
    if (const std::uint32_t face = out.find_text("-face:", kel_charset_win, 1); face > 1)
        return out.keep_range(1, face - 1);
    return true;
}

bool put_hex(kel_data_tree* node, const char* key, const kel_color* colour) {
    kel_string hex;
    return tq_web_append_hex(hex, colour) && node->set_child_string(key, &hex);
}

}  // namespace

bool tq_mod_value::write_web_data(kel_path& file, const char*& column_type) {
    column_type = "string";
    // The classified values: those of the quantization's own parent, as
    // they stand.
    tq_mod_gen* source =
        input_kind_ == tq_value_input::quantified ? tq_web_classified_source(parent_modules().first()) : nullptr;
    const tq_values_view source_values = source ? source->results().values() : tq_values_view();
    const tq_entities_view entities(output_entities);
    const tq_values_view values(output_values, value_count, output_unavailable, unavailable_count);
    const tq_classes_view classes(output_classes, class_count, output_unavailable, unavailable_count);

    return tq_web_write_text_file(file, [&](kel_astore& out) {
        tq_web_rows rows(out);
        kel_string text;
        for (const tq_entity entity : entities) {
            const kel_string* id = tq_web_entity_id(entity.head);
            if (!id) continue;
            const tq_map_position p = entity.position;
            bool ok = rows.begin(id);
            if (!ok) return false;
            if (val_id) {
                ok = rows.add_text(id);
            } else if (val_name) {
                const kel_gname* name = entity.head->get_name();
                ok = name && name->text && name->text->length() > 0 ? rows.add_text(name->text) : rows.add_missing();
            } else if (!value_text(p, text)) {
                ok = rows.add_missing();
                if (ok && source) ok = rows.add_missing();
            } else {
                switch (input_kind_) {
                    case tq_value_input::numeric:
                        ok = rows.add_double(values[p]);
                        column_type = "double";
                        break;
                    case tq_value_input::quantified:
                        ok = rows.add_integer(classes[p]);
                        column_type = "integer";
                        if (ok && source) {
                            const bool has_value = source_values.contains(p) && !source_values.is_marked_unavailable(p);
                            ok = has_value ? rows.add_double(source_values[p]) : rows.add_missing();
                        }
                        break;
                    case tq_value_input::text:
                    case tq_value_input::qualitative: {
                        // The value alone, without the fixed text.
                        const std::int32_t cls = classes.contains(p) ? classes[p] : 0;
                        const kel_string* value =
                            input_kind_ == tq_value_input::text ? output_texts[p.index()] : output_texts[cls - 1];
                        ok = rows.add_text(value);
                        break;
                    }
                    default:
                        ok = rows.add_missing();
                        break;
                }
            }
            if (!ok || !rows.end()) return false;
        }
        return true;
    });
}

bool tq_mod_value::export_web_map(const dg_mod_gen* view, kel_data_tree* module_tree, kel_data_tree* web_tree,
                                  tq_web_maps* maps, const kel_path* folder, std::uint16_t map_number,
                                  const kel_string* base_name) {
    if (!tq_mod_prj::export_web_map(view, module_tree, web_tree, maps, folder, map_number, base_name)) return false;
    kel_data_tree* data_collection = web_tree ? web_tree->find_child_named("dataCollection") : nullptr;
    kel_data_tree* representations = web_tree ? web_tree->find_child_named("representations") : nullptr;
    kel_data_tree* layer = find_web_layer(view, web_tree);
    if (!data_collection || !representations || !layer || !module_tree) return false;

    if (!layer->set_child_boolean("showLegend", prj_show_caption) ||
        (prj_show_caption && !layer->set_child_string("label", title_.get())))
        return false;

    tq_web_data_file data_file;
    const char* column_type = "string";
    if (!tq_web_name_data_file(folder, base_name, map_number, ".txt", data_file) ||
        !write_web_data(data_file.path, column_type))
        return false;

    kel_data_tree* structure = tq_tree_put_list(module_tree, "xml_datastruct", kel_dt_string_list);
    kel_data_tree* data = tq_tree_append_node(data_collection, "data", kel_dt_untyped_list);
    if (!module_tree->set_child_string("xml_datapath", &data_file.relative) || !structure ||
        !tq_tree_append_text(structure, column_type, kel_charset_win) || !data ||
        !data->set_child_string("name", &data_file.name) || !data->set_child_string("src", &data_file.relative) ||
        !layer->set_child_string("data", &data_file.name) || !layer->set_child_integer("cols", 1))
        return false;

    if (find_web_representation(web_tree)) return true;
    kel_data_tree* representation = tq_tree_append_node(representations, "representation", kel_dt_untyped_list);
    if (!representation || !representation->set_child_string("name", get_name()) ||
        !representation->set_child_text("type", "value", kel_charset_win))
        return false;
    kel_data_tree* elements = tq_tree_append_node(representation, "elements", kel_dt_untyped_list);
    if (!elements || !elements->set_child_boolean("showID", val_id) ||
        !elements->set_child_boolean("showName", val_name) || !elements->set_child_boolean("showData", val_data) ||
        !elements->set_child_boolean("showBackground", !is_transparant))
        return false;
    kel_data_tree* filter = tq_tree_append_node(representation, "filter", kel_dt_untyped_list);
    if (!filter || !filter->set_child_boolean("active", 1) ||
        !filter->set_child_text("color", is_transparant ? "FFFFFF" : "000000", kel_charset_win))
        return false;
    kel_data_tree* font = tq_tree_append_node(representation, "font", kel_dt_untyped_list);
    kel_string family;
    return font && put_hex(font, "backgroundColor", back_color_->color) && put_hex(font, "textColor", stroke_->color) &&
           font->set_child_double("size", val_size) && font->set_child_text("unit", "mapunit", kel_charset_win) &&
           font_family(font_.get(), family) && font->set_child_string("family", &family) &&
           font->set_child_text("alpha", "100", kel_charset_win) &&
           font->set_child_text("autosize", is_auto_size ? "Y" : "N", kel_charset_win);
}
