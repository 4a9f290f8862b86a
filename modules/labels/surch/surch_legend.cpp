// The sea urchins' legend: one "seaurchin" element without title, whose
// one row is a horizontal line in the links' colour and thickness beside
// (or under) the caption title.
#include <algorithm>

#include "base/graphics/graphic_attributes.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/labels/surch/mod_surch.h"

// Starts again from an empty legend tree. The work stops at the first step that fails and reports
// nothing to the caller, so the element then keeps whatever it had been given up to that point.
void tq_mod_surch::build_legend() {
    clear_legend();
    if (caption_auto_height) {
        kel_vect_list* lines = map_drawing();
        const bool drawn = lines && lines->count() > 0;
        // Automatic height is 1.7 % of the longer side of the drawing's bounds: 1000 by 400 gives
        // 17. The result replaces the stored height, and an empty drawing gives 0.
        caption_height = drawn ? std::max(lines->bounds.width(), lines->bounds.height()) * 1.7 / 100.0 : 0.0;
    }

    kel_data_tree* element = tq_legend_add_element(legend_tree(), "seaurchin");
    kel_data_tree* text_color = nullptr;
    const bool ok =
        element && tq_tree_put_list(element, "symb_pos", kel_dt_integer_list) &&
        tq_tree_put_list(element, "strings", kel_dt_string_list) && element->set_child_boolean("symb_auto_size", 1) &&
        (text_color = element->child_for("text_color")) && text_color->set_stroke(text_color_.get()) &&
        element->set_child_boolean("right_pos", right_pos) && element->set_child_boolean("back_square", back_square) &&
        element->set_child_string("font", font_.get()) &&
        element->set_child_boolean("auto_height", caption_auto_height) &&
        element->set_child_double("height", caption_height) && element->set_child_integer("space", caption_space);
    if (!ok) return;

    kel_owned<kel_vpoly> sample = kel_make<kel_vpoly>();
    // The numbers are x, y pairs, so the count passed below is 2 points, (0, 0) and (5, 0), and
    // not 4 values.
    const double points[] = {0, 0, 5, 0};
    if (!sample || !sample->add_points_xy(points, 2)) return;
    sample->set_stroke_color(color_->color);
    sample->set_thickness(thickness);
    // The sample gives up its ownership here, and the title is added only once the line is in.
    if (tq_legend_add_symbol(element, legend_graphics(), sample.release()))
        (void)tq_legend_add_text(element, title_.get());
}
