// The proportional-symbol module's part of a web-map package.
//
// Data file "data/<B>data<N>.txt" (prj/web_data.h): per entity with an
// identifier, in entity order, the identifier, then the class number
// (quantified input), the class name (qualitative input) and the value
// (numeric input), each read at the entity's map position; with a
// quantified input fed by a quantization, the value it classified. An
// entity that some input flags unavailable gets "----" in each of its
// input fields, and so does a field whose input has no item there (a
// position beyond the array, a class without a name), so every row has
// as many fields. The types of the first two input fields ("integer",
// "string", "double") are listed under "xml_datastruct".
//
// Tree: the layer's legend keys, its data file and "cols" (2 when a value
// column stands beside a class column); the module's "xml_" paths; a
// picture symbol saved as "img/symbol<N>.png"; the thresholds file with a
// quantified input; and, once per package, one "representation": "symbol"
// with a numeric input (the size, offset and style of the positive
// symbol), "qualsymb" without, each holding one "symbol" entry per fill
// for the classes. Class names and labels in the tree have tabs and line
// ends as blanks; class names are written as in the data file.
//
// Failures: false when the base contribution fails, when the layer, the
// data collection or the representations are missing, when the data file
// cannot be written whole, or when memory runs out; what was added to the
// tree before stays.
#include <cstdint>
#include <span>
#include <utility>

#include "base/containers/list.h"
#include "base/graphics/graphic_attributes.h"
#include "base/io/path.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "data/sources/table_values.h"
#include "geometry/objects/vgroup.h"
#include "geometry/objects/vimage.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/area/prj/web_data.h"
#include "modules/symbols/mod_symb.h"

namespace symb_web {

namespace {

// The web symbol type of a shape code.
const char* shape_name(tq_symb_kind kind) { return tq_web_shape_name(static_cast<std::int32_t>(kind), false); }

// The module whose values the quantified input classified: through the
// first parent when it is quantified, else through the second.
tq_mod_gen* raw_value_source(const tq_mod_symb& m) {
    tq_mod_gen* first = nullptr;
    tq_mod_gen* second = nullptr;
    for (tq_mod_gen* parent : m.parent_modules()) {
        if (!first)
            first = parent;
        else if (!second)
            second = parent;
    }
    tq_mod_gen* quantified = first && first->output_type() == dg_data_type::quantified ? first : second;
    return quantified && quantified->output_type() == dg_data_type::quantified ? tq_web_classified_source(quantified)
                                                                               : nullptr;
}

bool flat_text(const kel_string* text, kel_string& out) { return tq_web_flat_text(text, out); }

// "fill": active, alpha 100, flat, and a "flat" node with the colour and
// alpha 100.
bool add_fill_node(kel_data_tree* parent, const kel_gfill* fill) {
    return tq_web_add_fill_node(parent, fill ? fill->color : nullptr, true) != nullptr;
}

}  // namespace

}  // namespace symb_web

bool tq_mod_symb::export_web_map(const dg_mod_gen* view, kel_data_tree* module_tree, kel_data_tree* web_tree,
                                 tq_web_maps* maps, const kel_path* folder, std::uint16_t map_number,
                                 const kel_string* base_name) {
    using namespace symb_web;
    if (!tq_mod_prj::export_web_map(view, module_tree, web_tree, maps, folder, map_number, base_name)) return false;
    kel_data_tree* data_collection = web_tree ? web_tree->find_child_named("dataCollection") : nullptr;
    kel_data_tree* representations = web_tree ? web_tree->find_child_named("representations") : nullptr;
    kel_data_tree* layer = find_web_layer(view, web_tree);
    kel_data_tree* representation = find_web_representation(web_tree);
    if (!module_tree || !data_collection || !representations || !layer) return false;
    const tq_symb_run& in = run_;

    // The layer's legend.
    if (!layer->set_child_boolean("showLegend", prj_show_caption) || !layer->set_child_boolean("mouseOver", 1))
        return false;
    if (prj_show_caption) {
        const kel_string* label = in.numeric ? prop_title() : prj_title_string();
        if (!label || !layer->set_child_string("label", label)) return false;
    }

    // The data file.
    tq_mod_gen* source = in.quantified ? raw_value_source(*this) : nullptr;
    const tq_values_view raw = source ? source->results().values() : tq_values_view();
    const tq_entities_view entities(input_entities());
    const std::uint8_t* unavailable = unavailable_counts();
    const std::uint32_t unavailable_size = unavailable_counts_size();
    tq_web_data_file data_file;
    if (!tq_web_name_data_file(folder, base_name, map_number, ".txt", data_file)) return false;
    const bool written = tq_web_write_text_file(data_file.path, [&](kel_astore& out) {
        tq_web_rows rows(out);
        for (const tq_entity entity : entities) {
            const kel_string* id = tq_web_entity_id(entity.head);
            if (!id) continue;
            const tq_map_position p = entity.position;
            const bool available =
                p.names_object() && unavailable && p.number() <= unavailable_size && unavailable[p.index()] == 0;
            const bool has_class = available && in.classes && p.number() <= in.class_count;
            const std::int32_t cls = has_class ? in.classes[p.index()] : 0;
            bool ok = rows.begin(id);
            if (ok && in.quantified) ok = has_class ? rows.add_integer(cls) : rows.add_missing();
            if (ok && in.qualitative) {
                const bool named =
                    has_class && cls >= 1 && in.class_names && static_cast<std::uint32_t>(cls) <= in.class_name_count;
                ok = named ? rows.add_name(in.class_names[cls - 1]) : rows.add_missing();
            }
            if (ok && in.numeric) {
                const bool valued = available && in.values && p.number() <= in.value_count;
                ok = valued ? rows.add_double(in.values[p.index()]) : rows.add_missing();
            }
            if (ok && source) {
                const bool valued = raw.contains(p) && !raw.is_marked_unavailable(p);
                ok = valued ? rows.add_double(raw[p]) : rows.add_missing();
            }
            if (!ok || !rows.end()) return false;
        }
        return true;
    });
    if (!written) return false;

    // The types of the first two input fields.
    const char* field_types[2] = {};
    std::size_t typed = 0;
    for (const auto& [present, type] :
         {std::pair{in.quantified, "integer"}, std::pair{in.qualitative, "string"}, std::pair{in.numeric, "double"}})
        if (present && typed < 2) field_types[typed++] = type;
    const bool classified = in.quantified || in.qualitative;
    bool ok = tq_web_record_data_file(module_tree, data_collection, data_file,
                                      std::span<const char* const>(field_types, typed)) &&
              layer->set_child_string("data", &data_file.name) &&
              layer->set_child_integer("cols", in.numeric && classified ? 2 : 1);
    if (!ok) return false;

    // The picture of a picture symbol.
    kel_string picture_path;
    bool picture_saved = false;
    if (kel_vimage* picture = tq_web_first_picture(symbol_template())) {
        kel_string picture_name("symbol");
        kel_owned<kel_path> file = kel_make<kel_path>();
        if (!file || !picture_name.append_long(map_number) || !picture_name.append_text(".png", kel_charset_win) ||
            !picture_path.append_text("img/", kel_charset_win) || !picture_path.append(&picture_name) ||
            !file->assign(folder) || !file->append_component_text("img", kel_charset_win) ||
            !file->append_component(&picture_name))
            return false;
        picture_saved = picture->save_png(file.get());
        if (picture_saved && !module_tree->set_child_string("xml_symbol", &picture_path)) return false;
    }

    // The thresholds.
    if (in.quantified) {
        tq_web_data_file thresholds;
        if (!tq_web_name_data_file(folder, base_name, map_number, "_th.txt", thresholds) ||
            !tq_web_write_thresholds(thresholds.path, in.thresholds, in.threshold_count) ||
            !module_tree->set_child_string("xml_thresholds", &thresholds.relative))
            return false;
    }
    if (representation) return true;

    // The styles, once per package.
    const bool picture_symbol = symbol_nb == tq_symb_kind::image || symbol_nb == tq_symb_kind::library;
    const bool as_image = picture_symbol && picture_saved;
    auto add_type = [&](kel_data_tree* node) {
        if (!as_image) return node->set_child_text("type", shape_name(symbol_nb), kel_charset_win);
        return node->set_child_text("type", "image", kel_charset_win) && node->set_child_string("src", &picture_path);
    };
    auto add_stroke = [&](kel_data_tree* node) {
        return !has_stroke || !stroke() || tq_web_add_stroke_node(node, stroke()->color, stroke_thickness);
    };
    representation = tq_tree_append_node(representations, "representation", kel_dt_untyped_list);
    if (!representation || !representation->set_child_string("name", get_name()) ||
        !representation->set_child_text("type", in.numeric ? "symbol" : "qualsymb", kel_charset_win))
        return false;
    kel_data_tree* symbol = tq_tree_append_node(representation, in.numeric ? "symbol" : "symbols", kel_dt_untyped_list);
    if (!symbol || !symbol->set_child_boolean("autosize", is_auto_size)) return false;
    if (in.numeric && !is_auto_size && !symbol->set_child_double("value", value)) return false;
    if (!symbol->set_child_double("offsetX", prj_delta.x) || !symbol->set_child_double("offsetY", prj_delta.y) ||
        (!is_auto_size && !symbol->set_child_double("size", max_size)) ||
        !symbol->set_child_text("unit", "mapunit", kel_charset_win))
        return false;
    const std::uint32_t fills = fill_list() ? fill_list()->count() : 0;
    if (in.numeric && (!add_type(symbol) || !add_stroke(symbol) || (fills > 0 && !add_fill_node(symbol, fill_at(1)))))
        return false;

    // The classes: one entry per fill.
    if (!in.quantified && !(in.qualitative && user_qual.size() == fills)) return true;
    for (std::uint32_t p = 1; p <= fills; ++p) {
        kel_data_tree* entry = tq_tree_append_node(symbol, "symbol", kel_dt_untyped_list);
        if (!entry || !add_type(entry) || !add_stroke(entry) || !add_fill_node(entry, fill_at(p))) return false;
        kel_string text;
        if (in.quantified) {
            if (!entry->set_child_integer("quality", static_cast<std::int32_t>(p))) return false;
        } else {
            const kel_string* name = user_qual[p - 1].get();
            const bool named = name ? tq_web_quality_text(name, text) : flat_text(nullptr, text);
            if (!named || !entry->set_child_string("quality", &text)) return false;
        }
        const kel_string* label = p <= prj_user_string.size() ? prj_user_string[p - 1].get() : nullptr;
        if (!flat_text(label, text) || !entry->set_child_string("legend", &text)) return false;
    }
    return true;
}
