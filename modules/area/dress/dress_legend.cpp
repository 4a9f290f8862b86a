// The legend of the outlines module: one sample of the style with the
// legend text, as a "dress" element of the legend tree.
//
// The sample follows what the maps hold (S surfaces, L lines, P points)
// and the two switches (F objects filled, K outlines drawn):
//
//   kinds met        switches      sample
//   S (any L, P)     F             rectangle (fill, and outline with K)
//   S                K, not F      zigzag line
//   P, not S, not L  F or K        point
//   P and L, not S   K             zigzag line
//   P and L, not S   F, not K      point with the fill alone
//   L, not S, not P  K             zigzag line
//   anything else                  none: no row
#include <algorithm>

#include "base/graphics/graphic_attributes.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoint.h"
#include "geometry/objects/vpoly.h"
#include "geometry/objects/vrect.h"
#include "modules/area/dress/mod_dress.h"
#include "modules/area/prj/legend_tree.h"

tq_dress_symbol tq_mod_dress::legend_symbol(bool surfaces, bool lines, bool points, bool filled, bool outlined) {
    if (surfaces) {
        if (filled) return tq_dress_symbol::rectangle;
        return outlined ? tq_dress_symbol::line : tq_dress_symbol::none;
    }
    if (points && !lines) return filled || outlined ? tq_dress_symbol::point : tq_dress_symbol::none;
    if (points && lines) {
        if (outlined) return tq_dress_symbol::line;
        return filled ? tq_dress_symbol::point : tq_dress_symbol::none;
    }
    return lines && outlined ? tq_dress_symbol::line : tq_dress_symbol::none;
}

kel_vect_object* tq_mod_dress::make_symbol() const {
    auto outline = [&](kel_vect_object& symbol) {
        if (!has_stroke) return;
        symbol.set_stroke_color(stroke_->color);
        symbol.set_thickness(size);
        if (stroke_->has_dash) symbol.set_dash(stroke_->desc_list);
    };
    auto inside = [&](kel_vect_object& symbol) {
        if (!has_fill) return;
        symbol.set_fill_color(fill_->color);
        if (fill_->has_hatch)
            symbol.set_hatch(fill_->angle1, fill_->angle2, fill_->desc_list1, fill_->desc_list2, fill_->is_weft);
    };

    switch (legend_symbol(surfaces_met_, lines_met_, points_met_, has_fill, has_stroke)) {
        case tq_dress_symbol::none:
            return nullptr;
        case tq_dress_symbol::rectangle: {
            kel_owned<kel_vrect> swatch = kel_make<kel_vrect>();
            if (!swatch) return nullptr;
            const double half_width = symb_square ? 0.5 : 1.0;
            swatch->bounds.set_2d(-half_width, -0.5, half_width, 0.5);
            inside(*swatch);
            outline(*swatch);
            return swatch.release();
        }
        case tq_dress_symbol::line: {
            kel_owned<kel_vpoly> zigzag = kel_make<kel_vpoly>();
            const double points[] = {0, 0, 1, 1, 2, 0, 3, 1};
            if (!zigzag || !zigzag->add_points_xy(points, 4)) return nullptr;
            outline(*zigzag);
            return zigzag.release();
        }
        case tq_dress_symbol::point: {
            kel_owned<kel_vpoint> point = kel_make<kel_vpoint>();
            if (!point) return nullptr;
            point->move_to({1, 1, 0});
            inside(*point);
            outline(*point);
            return point.release();
        }
    }
    return nullptr;
}

void tq_mod_dress::build_legend() {
    clear_legend();
    if (caption_auto_height) {
        const kel_bounds& box = map_drawing()->bounds;
        caption_height = 1.7 / 100.0 * std::max(box.width(), box.height());
    }

    kel_data_tree* element = tq_legend_add_element(legend_tree(), "dress");
    kel_data_tree* text_color = nullptr;
    const bool ok =
        element && element->set_child_string("title", title_.get()) &&
        tq_tree_put_list(element, "symb_pos", kel_dt_integer_list) &&
        tq_tree_put_list(element, "strings", kel_dt_string_list) && element->set_child_boolean("symb_auto_size", 1) &&
        (text_color = element->child_for("text_color")) && text_color->set_stroke(text_color_.get()) &&
        element->set_child_boolean("right_pos", right_pos) && element->set_child_boolean("back_square", back_square) &&
        element->set_child_string("font", font_.get()) &&
        element->set_child_boolean("auto_height", caption_auto_height) &&
        element->set_child_double("height", caption_height) && element->set_child_integer("space", caption_space);
    if (!ok) return;

    // One row at most, its text shown even when empty.
    if (kel_vect_object* symbol = make_symbol())
        if (tq_legend_add_symbol(element, legend_graphics(), symbol))
            (void)tq_legend_add_text(element, user_text_.get());
}
