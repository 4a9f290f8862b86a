// The legend of the symbol clouds: one "elem" element with a row per input,
// its symbol fitted into 1 x 1 about its centre and its text: the user's
// text of that input, or the input module's name, which is also appended to
// the user texts (so a user list shorter than the inputs is completed with
// the names of the inputs it lacks). The rows stop at the first per-input
// list that runs out.
#include <algorithm>

#include "base/graphics/graphic_attributes.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vgroup.h"
#include "modules/area/prj/class_fills.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/labels/cloud/mod_cloud.h"

namespace cloud_legend {

namespace {

kel_data_tree* add_element(tq_mod_cloud& m, kel_data_tree* legend) {
    kel_data_tree* element = tq_legend_add_element(legend, "elem");
    if (!element) return nullptr;
    kel_data_tree* colour = nullptr;
    const bool ok =
        element->set_child_string("title", m.prj_title_string()) &&
        tq_tree_put_list(element, "symb_pos", kel_dt_integer_list) &&
        tq_tree_put_list(element, "strings", kel_dt_string_list) && element->set_child_boolean("symb_auto_size", 1) &&
        (colour = element->child_for("text_color")) && colour->set_stroke(m.text_color()) &&
        element->set_child_string("font", m.caption_font()) &&
        element->set_child_boolean("back_square", m.has_back_square) &&
        element->set_child_boolean("auto_height", m.caption_auto_height) &&
        element->set_child_double("height", m.caption_height) && element->set_child_integer("space", m.caption_space) &&
        element->set_child_integer("col_nb", m.col_nb) && element->set_child_boolean("invert_order", m.class_invert) &&
        element->set_child_boolean("right_pos", m.right_pos);
    return ok ? element : nullptr;
}

}  // namespace

}  // namespace cloud_legend

void tq_mod_cloud::build_legend() {
    clear_legend();
    kel_data_tree* legend = legend_tree();
    if (!legend || !legend_graphics()) return;
    if (prj_is_auto_strings) prj_user_string.clear();
    if (caption_auto_height && output_map)
        caption_height = std::max(output_map->bounds.width(), output_map->bounds.height()) * 1.7 / 100.0;
    kel_data_tree* element = cloud_legend::add_element(*this, legend);
    if (!element) return;

    const std::size_t rows = std::min({inputs_.size(), symbols.size(), lib_symbols.size(), name_symbols.size(),
                                       path_symbols.size(), static_cast<std::size_t>(fill_list()->count())});
    for (std::size_t k = 0; k < rows; ++k) {
        kel_owned<kel_vgroup> symbol(make_input_symbol(static_cast<std::uint32_t>(k)));
        if (!symbol) return;
        symbol->fit_size_centred(1.0, 1.0);
        if (!tq_legend_add_symbol(element, legend_graphics(), symbol.release())) return;
        const kel_string* text = nullptr;
        if (!prj_is_auto_strings && k < prj_user_string.size() && prj_user_string[k]) {
            text = prj_user_string[k].get();
        } else {
            kel_owned<kel_string> name = tq_copy_text(inputs_[k].module ? inputs_[k].module->get_name() : nullptr);
            if (!name) return;
            text = name.get();
            try {
                prj_user_string.push_back(std::move(name));
            } catch (const std::bad_alloc&) {
                return;
            }
        }
        if (!tq_legend_add_text(element, text)) return;
    }
}
