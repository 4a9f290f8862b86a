// The outlines module's part of a web-map package: how its layer shows
// and, once per package, its style as a "stroke" representation:
//
//   representation  name = the module's name, type = "stroke"
//     stroke        active, alpha (100 or 0), weight (the thickness),
//                   unit "mapunit", color "RRGGBB"
//     fill          active, flat (true)
//       flat        color "RRGGBB", alpha (100 or 0)
//
// Colours are six upper-case hexadecimal digits, red, green, blue.
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "modules/area/dress/mod_dress.h"
#include "modules/area/prj/legend_tree.h"

namespace {

// The colour's six digits; empty without a colour.
bool set_hex(kel_string& target, const kel_color* colour) {
    target.clear();
    if (!colour) return true;
    char hex[7];
    colour->hex_text(hex);
    return target.append_text(hex, kel_charset_win);
}

}  // namespace

bool tq_mod_dress::export_web_map(const dg_mod_gen* view, kel_data_tree* module_tree, kel_data_tree* web_tree,
                                  tq_web_maps* maps, const kel_path* folder, std::uint16_t map_number,
                                  const kel_string* base_name) {
    if (!tq_mod_prj::export_web_map(view, module_tree, web_tree, maps, folder, map_number, base_name)) return false;
    kel_data_tree* representations = web_tree ? web_tree->find_child_named("representations") : nullptr;
    kel_data_tree* layer = find_web_layer(view, web_tree);
    kel_data_tree* representation = find_web_representation(web_tree);
    if (!layer || !representations) return false;

    if (!layer->set_child_boolean("showLegend", show_caption) || !layer->set_child_boolean("mouseOver", 1))
        return false;
    if (show_caption) {
        const kel_string* label = title_->length() > 0       ? title_.get()
                                  : user_text_->length() > 0 ? user_text_.get()
                                                             : nullptr;
        if (label && !layer->set_child_string("label", label)) return false;
    }
    if (representation) return true;

    kel_string colour;
    representation = tq_tree_append_node(representations, "representation", kel_dt_untyped_list);
    kel_data_tree* line = nullptr;
    kel_data_tree* inside = nullptr;
    kel_data_tree* flat = nullptr;
    return representation && representation->set_child_string("name", get_name()) &&
           representation->set_child_text("type", "stroke", kel_charset_win) &&
           (line = tq_tree_append_node(representation, "stroke", kel_dt_untyped_list)) &&
           line->set_child_boolean("active", has_stroke) && line->set_child_integer("alpha", has_stroke ? 100 : 0) &&
           line->set_child_double("weight", size) && line->set_child_text("unit", "mapunit", kel_charset_win) &&
           set_hex(colour, stroke_ ? stroke_->color : nullptr) && line->set_child_string("color", &colour) &&
           (inside = tq_tree_append_node(representation, "fill", kel_dt_untyped_list)) &&
           inside->set_child_boolean("active", has_fill) && inside->set_child_boolean("flat", 1) &&
           // A list beside the boolean of the same name.
           (flat = tq_tree_append_node(inside, "flat", kel_dt_untyped_list)) &&
           set_hex(colour, fill_ ? fill_->color : nullptr) && flat->set_child_string("color", &colour) &&
           flat->set_child_integer("alpha", has_fill ? 100 : 0);
}
