// The vector arrow module (family 104, type 610, "Vectors"): the flows of
// a numeric matrix drawn as arrows between the entities of its map.
//
// Pairs. The matrix keys its cells "<origin id>><destination id>"; the
// pairs come from its cells (engine/module/matrix_pairs.h), in the order of
// the entity list, origin then destination. A pair of one entity with
// itself is never drawn. A pair is a candidate when its value is 0 or more
// and both its entities are closed polygons or points; other pairs are
// skipped silently.
//
// Arrows. A candidate of value v gets an arrow from the origin's centroid
// S towards the destination's C, of length max_size x v / MAX (MAX the
// largest cell; "value" instead when "is_max_size" is off, 0 when "value"
// is 0): its end is S + (C - S) x length / |C - S|, or S itself when the
// two centroids coincide. An arrow not longer than "min_size" is not
// drawn (so a value of 0 draws nothing), and neither is one too short to
// draw, whose end an arrow takes for its start: two centroids in one
// place, or a tiny value beside large ones (the arrow's tolerance grows
// with the map's distance from the coordinates' origin). The arrow set
// passes it over rather than draw a loop that says nothing of the value;
// a mean arrow too short to draw likewise. Shaft "thickness", head
// "arrow_head_thick" times as wide and "arrow_end" of the length long;
// outlined in the stroke's colour and dash at "stroke_thickness" when
// "has_stroke", filled with the fill's colour and hatch when "has_fill";
// named "A => B" (names, else identifiers). The arrows are one arrow set
// in the drawing (geometry/objects/varrow_set.h), in pair order.
//
// Mean arrows ("is_average"). The arrows of each origin become one: M =
// the mean of their (end - start) x MAX / max_size; the longest M, of
// length L, is drawn max_size x MAX / value long and the others in
// proportion (S + M x max_size x MAX / (L x value)). Opposite flows of
// equal value cancel; when every mean is zero nothing is drawn and the
// compute still succeeds.
//
// Automatic size ("is_auto_size"): max_size = the larger side of the map /
// 20, thickness = max_size / 10, "is_max_size" set; with "is_max_size",
// "value" = MAX. These are written back into the parameters.
//
// Legend (vect_legend.cpp): a "prop" element of sample arrows, the longest
// first (see build_legend).
//
// Web map (vect_web.cpp): the layer's keys, a plain representation once
// per package, the pair file "data/<B>data<N>.txt" (key TAB value CR LF
// for every cell naming two entities of the list, a pair of one entity
// with itself included) and its entries in the module's tree and the
// package's "dataCollection". A failed write or close fails the export.
//
// The matrix and its extreme cells are the parent's, read through its
// results at each use (compute, legend, export); the module keeps no
// pointer to them.
//
// Failures (the engine then adds "err_in_module" and clears the results):
// "err_mod_input_not_set" (no map, entities or matrix),
// "err_mod_input_all_unavail" (an empty matrix, MAX 0 with MIN not 0, no
// candidate), "err_mod_input_all_neg" (MAX below 0),
// "err_mod_input_all_null" (MIN and MAX 0), "err_map_all_lines" (no closed
// polygon or point in the map). A stop request fails without a message and
// keeps no arrow.
//
// Threads. Compute and legend on the diagram's worker; parameters and the
// web export on the interface thread while the worker is idle.
#pragma once

#include <cstdint>
#include <vector>

#include "modules/area/prj/mod_prj.h"

class kel_gfill;
class kel_gstroke;
class kel_vect_object;

class tq_mod_vect : public tq_mod_prj {
public:
    explicit tq_mod_vect(dg_mod_group* group);
    ~tq_mod_vect() override;

    // One numeric matrix (type 11), one parent.
    void declare_ports() override;
    bool compute() override;
    // The base keys, then the module's keys in the order of its fields.
    kel_data_tree* save_parameters() override;
    // Missing or mistyped keys keep their values; the values are then
    // repaired (ranges, automatic flags). Always true for a tree.
    bool load_parameters(kel_data_tree* tree) override;
    // A "prop" element: title, positions, texts, then the presentation
    // keys. With automatic values, "prj_steps" arrows of c x max_size for
    // c = 1, then down to 0.25 in equal steps, labelled c x the reference
    // (MAX, or "value"), the values kept as "user_values"; otherwise one
    // arrow per step for the user's values (0 past the list's end).
    // Arrows only when they would be visible and a reference exists.
    void build_legend() override;
    bool export_web_map(const dg_mod_gen* view, kel_data_tree* module_tree, kel_data_tree* web_tree, tq_web_maps* maps,
                        const kel_path* folder, std::uint16_t map_number, const kel_string* base_name) override;
    const char* const* icon_picture() override;

    // ---- parameters
    double arrow_end = 0.1;
    double arrow_head_thick = 2.0;
    bool is_average = false;
    bool is_auto_size = true;
    bool is_max_size = true;
    double max_size = 1.0;
    double value = 0.0;
    double thickness = 0.0;
    double min_size = 0.0;
    double stroke_thickness = 0.0;
    bool has_fill = true;
    bool has_stroke = true;
    bool show_caption = true;
    bool is_prec_auto = true;
    std::int16_t precision_before = 9;
    std::int16_t precision_after = 2;
    std::int32_t halign = 0;
    std::uint16_t col_nb = 1;
    bool back_square = true;
    bool right_pos = true;
    bool caption_auto_height = true;
    double caption_height = 0.0;
    std::uint16_t caption_space = 1;
    bool empty_symb = false;
    bool prop_invert = false;
    std::uint16_t prj_steps = 3;
    bool is_auto_values = true;
    std::vector<double> user_values;

    kel_gfill* fill() const { return fill_.get(); }
    kel_gstroke* stroke() const { return stroke_.get(); }
    kel_gstroke* text_color() const { return text_color_.get(); }
    kel_string* title() const { return title_.get(); }
    kel_string* caption_font() const { return font_.get(); }

    // The smallest and largest cells of the parent's matrix, read now
    // through its results; false when the parent gives no matrix or no
    // extreme cell.
    [[nodiscard]] bool matrix_extremes(double& low, double& high) const;

private:
    void apply_stroke(kel_vect_object& arrow) const;
    void apply_fill(kel_vect_object& arrow) const;
    bool write_web_pairs(kel_path& file);

    kel_owned<kel_gfill> fill_;
    kel_owned<kel_gstroke> stroke_;
    kel_owned<kel_gstroke> text_color_;
    kel_owned<kel_string> title_;
    kel_owned<kel_string> font_;
};
