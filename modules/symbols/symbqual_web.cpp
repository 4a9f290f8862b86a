// The qualitative-symbol module's part of a web-map package.
//
// Data file "data/<B>data<N>.txt" (prj/web_data.h): per entity with an
// identifier, in entity order, the identifier, then its class number
// (quantified input), class name (qualitative input) or "map" (a base
// map), "----" for an entity the input flags unavailable or whose class
// has no name; with a quantified input fed by a quantization, the value
// it classified. "xml_datastruct" names the class field's type.
//
// Classes: 1 to m, m the largest class number of the entities (1 for a
// base map). Each class with a picture symbol saves its picture as
// "img/symbol<N>_<i-1>.png", listed in "xml_symbol_list" (an empty entry
// for a class without picture). Once per package, a "qualsymb"
// representation holds one "symbol" per class: its quality and legend,
// its type (the shape, or "image" with its picture), the stroke and the
// class's fill. A class beyond the per-class lists is a circle without
// fill. Names and labels have tabs and line ends as blanks; class names
// are written as in the data file.
//
// Failures: false when the base contribution fails, when the layer, the
// data collection or the representations are missing, when the data file
// cannot be written whole, or when memory runs out; what was added to the
// tree before stays. A picture that cannot be saved leaves its entry
// empty.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/graphics/graphic_attributes.h"
#include "base/io/path.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "data/sources/table_values.h"
#include "geometry/objects/vgroup.h"
#include "geometry/objects/vimage.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/area/prj/web_data.h"
#include "modules/symbols/mod_symbqual.h"

namespace symbqual_web {

namespace {

// The text of a list entry at a 1-based position; null beyond the list.
const kel_string* entry_at(const tq_text_list& list, std::uint32_t i) {
    return i >= 1 && i <= list.size() ? list[i - 1].get() : nullptr;
}

}  // namespace

}  // namespace symbqual_web

bool tq_mod_symbqual::export_web_map(const dg_mod_gen* view, kel_data_tree* module_tree, kel_data_tree* web_tree,
                                     tq_web_maps* maps, const kel_path* folder, std::uint16_t map_number,
                                     const kel_string* base_name) {
    using namespace symbqual_web;
    if (!tq_mod_prj::export_web_map(view, module_tree, web_tree, maps, folder, map_number, base_name)) return false;
    kel_data_tree* data_collection = web_tree ? web_tree->find_child_named("dataCollection") : nullptr;
    kel_data_tree* representations = web_tree ? web_tree->find_child_named("representations") : nullptr;
    kel_data_tree* layer = find_web_layer(view, web_tree);
    kel_data_tree* representation = find_web_representation(web_tree);
    if (!module_tree || !data_collection || !representations || !layer) return false;
    const tq_symbqual_run& in = run_;
    const bool classified = in.quantified || in.qualitative;

    // The layer.
    if (!layer->set_child_boolean("showLegend", prj_show_caption) || !layer->set_child_boolean("mouseOver", 1) ||
        !layer->set_child_string("label", prj_title_string()))
        return false;

    // The data file.
    tq_mod_gen* parent = nullptr;
    for (tq_mod_gen* p : parent_modules()) {
        parent = p;
        break;
    }
    tq_mod_gen* source = in.quantified && parent ? tq_web_classified_source(parent) : nullptr;
    const tq_values_view raw = source ? source->results().values() : tq_values_view();
    const tq_entities_view entities(input_entities());
    const kel_string map_text("map");
    std::int32_t largest = classified ? 0 : 1;
    tq_web_data_file data_file;
    if (!tq_web_name_data_file(folder, base_name, map_number, ".txt", data_file)) return false;
    const bool written = tq_web_write_text_file(data_file.path, [&](kel_astore& out) {
        tq_web_rows rows(out);
        for (const tq_entity entity : entities) {
            const tq_map_position p = entity.position;
            const bool available = !classified || (p.names_object() && p.number() <= in.unavailable_size &&
                                                   in.unavailable[p.index()] == 0 && p.number() <= in.class_count);
            const std::int32_t cls = classified && available ? in.classes[p.index()] : 0;
            if (available) largest = std::max(largest, cls);
            const kel_string* id = tq_web_entity_id(entity.head);
            if (!id) continue;
            bool ok = rows.begin(id);
            if (ok && in.quantified) ok = available ? rows.add_integer(cls) : rows.add_missing();
            if (ok && in.qualitative) {
                const bool named =
                    available && cls >= 1 && in.class_names && static_cast<std::uint32_t>(cls) <= in.class_name_count;
                ok = named ? rows.add_name(in.class_names[cls - 1]) : rows.add_missing();
            }
            if (ok && in.base_map) ok = rows.add_name(&map_text);
            if (ok && source) {
                const bool valued = raw.contains(p) && !raw.is_marked_unavailable(p);
                ok = valued ? rows.add_double(raw[p]) : rows.add_missing();
            }
            if (!ok || !rows.end()) return false;
        }
        return true;
    });
    if (!written) return false;

    kel_data_tree* structure = tq_tree_put_list(module_tree, "xml_datastruct", kel_dt_string_list);
    bool ok = module_tree->set_child_string("xml_datapath", &data_file.relative) && structure;
    if (ok && in.quantified) ok = tq_tree_append_text(structure, "integer", kel_charset_win);
    if (ok && in.qualitative) ok = tq_tree_append_text(structure, "string", kel_charset_win);
    kel_data_tree* data = ok ? tq_tree_append_node(data_collection, "data", kel_dt_untyped_list) : nullptr;
    ok = data && data->set_child_string("name", &data_file.name) &&
         data->set_child_string("src", &data_file.relative) && layer->set_child_string("data", &data_file.name) &&
         layer->set_child_integer("cols", 1);
    if (!ok) return false;

    // The class pictures.
    const std::uint32_t classes = static_cast<std::uint32_t>(std::max(largest, 0));
    tq_text_list pictures;
    try {
        for (std::uint32_t i = 0; i < classes; ++i) {
            pictures.push_back(kel_make<kel_string>());
            if (!pictures.back()) return false;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    kel_data_tree* picture_list = tq_tree_put_list(module_tree, "xml_symbol_list", kel_dt_string_list);
    if (!picture_list) return false;
    kel_owned<kel_path> img = kel_make<kel_path>();
    const bool img_ready =
        img && img->assign(folder) && img->append_component_text("img", kel_charset_win) && img->create_directories();
    for (std::uint32_t i = 1; i <= classes; ++i) {
        const tq_symb_kind code = i <= symbols.size() ? symbols[i - 1] : tq_symb_kind::circle;
        if (img_ready && (code == tq_symb_kind::library || code == tq_symb_kind::image)) {
            kel_owned<kel_vgroup> symbol(make_class_symbol(i));
            kel_vimage* picture = tq_web_first_picture(symbol.get());
            kel_string name("symbol");
            kel_owned<kel_path> file = kel_make<kel_path>();
            if (picture && file && name.append_long(map_number) && name.append_text("_", kel_charset_win) &&
                name.append_long(static_cast<std::int32_t>(i - 1)) && name.append_text(".png", kel_charset_win) &&
                file->assign(img.get()) && file->append_component(&name) && picture->save_png(file.get()) &&
                !(pictures[i - 1]->append_text("img/", kel_charset_win) && pictures[i - 1]->append(&name)))
                pictures[i - 1]->clear();
        }
        if (!tq_tree_append_string(picture_list, pictures[i - 1].get())) return false;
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
    representation = tq_tree_append_node(representations, "representation", kel_dt_untyped_list);
    if (!representation || !representation->set_child_string("name", get_name()) ||
        !representation->set_child_text("type", "qualsymb", kel_charset_win))
        return false;
    kel_data_tree* symbol_list = tq_tree_append_node(representation, "symbols", kel_dt_untyped_list);
    if (!symbol_list || !symbol_list->set_child_boolean("autosize", is_auto_size) ||
        !symbol_list->set_child_double("size", size) ||
        !symbol_list->set_child_text("unit", "mapunit", kel_charset_win) ||
        !symbol_list->set_child_double("offsetX", prj_delta.x) ||
        !symbol_list->set_child_double("offsetY", prj_delta.y))
        return false;
    const std::uint32_t fills = fill_list() ? fill_list()->count() : 0;
    for (std::uint32_t i = 1; i <= classes; ++i) {
        kel_data_tree* entry = tq_tree_append_node(symbol_list, "symbol", kel_dt_untyped_list);
        if (!entry) return false;
        kel_string quality;
        kel_string legend;
        bool named = true;
        if (in.qualitative) {
            const kel_string empty;
            const kel_string* name = entry_at(user_qual, i);
            const kel_string* user = prj_is_auto_strings ? nullptr : entry_at(prj_user_string, i);
            named = tq_web_quality_text(name ? name : &empty, quality) && tq_web_flat_text(user   ? user
                                                                                           : name ? name
                                                                                                  : &empty,
                                                                                           legend);
        } else if (in.quantified) {
            const kel_string* user = entry_at(prj_user_string, i);
            named = quality.append_long(static_cast<std::int32_t>(i)) &&
                    (user ? tq_web_flat_text(user, legend) : legend.append_long(static_cast<std::int32_t>(i)));
        } else {
            const kel_string* user = prj_is_auto_strings ? nullptr : entry_at(prj_user_string, i);
            const kel_string* input = parent ? parent->get_name() : nullptr;
            const kel_string empty;
            named = quality.append_text("map", kel_charset_win) && tq_web_flat_text(user    ? user
                                                                                    : input ? input
                                                                                            : &empty,
                                                                                    legend);
        }
        if (!named || !entry->set_child_string("quality", &quality) || !entry->set_child_string("legend", &legend))
            return false;
        // Classes beyond the lists are circles without fill.
        const bool described = i <= symbols.size();
        const tq_symb_kind code = described ? symbols[i - 1] : tq_symb_kind::circle;
        const bool picture = code == tq_symb_kind::library || code == tq_symb_kind::image;
        if (picture && pictures[i - 1]->length() > 0) {
            if (!entry->set_child_text("type", "image", kel_charset_win) ||
                !entry->set_child_string("src", pictures[i - 1].get()))
                return false;
        } else if (!entry->set_child_text("type",
                                          tq_web_shape_name(picture ? 0 : static_cast<std::int32_t>(code), true),
                                          kel_charset_win)) {
            return false;
        }
        if (has_stroke && stroke() && !tq_web_add_stroke_node(entry, stroke()->color, stroke_thickness)) return false;
        if (described && has_fill && i <= fills && !tq_web_add_fill_node(entry, fill_at(i)->color, false)) return false;
    }
    return true;
}
