// The outlines module (family 104, type 603, "Outlines"): whole maps
// redrawn in one style, for base maps, borders and networks drawn over or
// under the thematic layers.
//
// Drawing. Every object of the map of every parent, parents in their
// order and objects in map order, is cloned (groups, texts and images
// too) and restyled: with outlines drawn, the clone takes the outline's
// colour, the outline thickness and, when the outline has one, its dash;
// without, it loses its stroke colour. With objects filled it takes the
// fill's colour and, when the fill has one, its hatch; without, it loses
// its fill colour. The input maps are never changed. As the filling does,
// the module makes the copies of a new drawing in the objects of its last
// one (tq_spare_objects).
//
// Outputs. The map and the entity list of the last parent that has a map,
// borrowed; the module owns only its drawing and its legend.
//
// Kinds met. Closed polygons and rectangles are surfaces, open polygons
// lines, points points; the run records which it met ("dress_surf",
// "dress_line", "dress_pt", saved for the parameter panel) and the legend
// symbol follows from them.
//
// Legend (dress_legend.cpp): one "dress" element with at most one row: a
// sample of the style (a rectangle, a zigzag line or a point, see
// build_legend) and the legend text, shown even when that text is empty.
// No symbol fits (surfaces neither filled nor outlined, say): no row.
//
// Web map (dress_web.cpp): the layer's legend switch, its mouse-over and
// label, and once per package the "stroke" representation of the style.
//
// Failures (the engine then adds "err_in_module" and lets every result
// go): "err_mod_input_not_set" when no parent gave any object; a stop
// request fails the run silently, whatever was drawn before it. Progress
// runs over the objects of all the parents' maps together.
//
// Threads. Compute, legend and web export run on the diagram's worker; the
// stop request is polled after every object.
#pragma once

#include <cstdint>

#include "modules/area/prj/mod_prj.h"

class kel_gfill;
class kel_gstroke;

// The legend sample, from the kinds of objects met and the two switches.
enum class tq_dress_symbol : std::uint8_t {
    none,
    rectangle,  // a swatch of the fill and the outline
    line,       // an open zigzag in the outline's style
    point,      // a point symbol with the fill and the outline
};

class tq_mod_dress : public tq_mod_prj {
public:
    explicit tq_mod_dress(dg_mod_group* group);
    ~tq_mod_dress() override;

    // One to 100 parents, every one a map.
    void declare_ports() override;
    bool compute() override;
    // The representation's clearing, then the three met flags off.
    void clear_results() override;
    kel_data_tree* save_parameters() override;
    // Never fails for a tree: missing keys and keys of another type keep
    // their values; a negative (or not finite) thickness becomes 0, a text
    // height of 0 or below (or not finite) becomes 0 with the automatic
    // height on, a spacing outside 0 to 2 becomes 1. The met flags are
    // results and are not read.
    bool load_parameters(kel_data_tree* tree) override;
    void build_legend() override;
    // The base contribution, then on the module's layer "showLegend",
    // "mouseOver" and, with the legend shown, the title (or, without one,
    // the legend text) as "label"; once per package a "representation" of
    // type "stroke" with the outline ("stroke") and the fill ("fill", its
    // colour in a child list "flat"). False when the base fails or the
    // package has no layer for the module or no "representations".
    bool export_web_map(const dg_mod_gen* view, kel_data_tree* module_tree, kel_data_tree* web_tree, tq_web_maps* maps,
                        const kel_path* folder, std::uint16_t map_number, const kel_string* base_name) override;
    const char* const* icon_picture() override;

    // The legend sample for the kinds met and the switches.
    static tq_dress_symbol legend_symbol(bool surfaces, bool lines, bool points, bool filled, bool outlined);

    // ---- parameters
    bool has_fill = false;
    bool has_stroke = true;
    double size = 0.0;  // outline thickness, map units
    bool show_caption = false;
    bool right_pos = true;
    bool symb_square = true;  // false: a swatch twice as wide as high
    bool back_square = true;
    bool caption_auto_height = true;
    double caption_height = 0.0;
    std::int16_t caption_space = 1;

    kel_gfill* fill() const { return fill_.get(); }
    kel_gstroke* stroke() const { return stroke_.get(); }
    kel_gstroke* text_color() const { return text_color_.get(); }
    kel_string* title() const { return title_.get(); }
    kel_string* user_text() const { return user_text_.get(); }
    kel_string* caption_font() const { return font_.get(); }

    // ---- results of the last run
    bool surfaces_met() const { return surfaces_met_; }
    bool lines_met() const { return lines_met_; }
    bool points_met() const { return points_met_; }

private:
    // The clone restyled.
    void restyle(kel_vect_object& clone) const;
    // The legend sample; null when none fits or memory runs out.
    kel_vect_object* make_symbol() const;

    kel_owned<kel_gfill> fill_;
    kel_owned<kel_gstroke> stroke_;
    kel_owned<kel_string> title_;
    kel_owned<kel_string> user_text_;
    kel_owned<kel_gstroke> text_color_;
    kel_owned<kel_string> font_;
    bool surfaces_met_ = false;
    bool lines_met_ = false;
    bool points_met_ = false;
};
