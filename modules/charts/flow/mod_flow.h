// The flow module (family 104, type 607, "Flow"): one arrow per ordered
// pair of entities that its matrices name, from the origin's centroid to
// the destination's.
//
// Inputs. A numeric matrix (type 11), a quantified matrix (type 12), or one
// of each, built on one map (the first input's). The numeric matrix gives
// each arrow its width, proportional to the absolute value (the largest
// magnitude M, or the reference value, gives "max_size"), and by its sign
// its direction and fill (first fill for values from 0 up, second for
// negative ones); the quantified matrix gives each arrow the fill of its
// class. With both, a pair needs a cell in each. The pairs come from the
// matrix cells (engine/module/matrix_pairs.h), in the order of the entity
// list, origin then destination.
//
// Arrows. Only pairs whose two entities are closed polygons or points are
// drawn; a pair whose arrow is not wider than "min_size" counts as
// accepted but is not drawn. A pair of an entity with itself is a loop
// through its centroid; two entities whose centroids an arrow takes for
// one point have no arrow to draw (the arrow set passes it over).
// Direction and bend:
//   reverse  negative  from  to  bend
//   no       no        A     B   arrow_curve
//   no       yes       B     A   arrow_curve
//   yes      no        B     A   -arrow_curve
//   yes      yes       A     B   -arrow_curve
// Each arrow is named "A => B" (names, else identifiers), outlined as the
// stroke says and filled with its fill's colour and hatch; the widest is
// drawn first. The arrows are one arrow set in the drawing
// (geometry/objects/varrow_set.h: per arrow its ends, name halves, width
// and fill, 32 bytes; the centroids and names entered once per entity).
//
// Fill list. "class_nb" fills with a quantified matrix (its thresholds less
// one, never below 0), else 2 with a numeric matrix, else 1: surplus fills
// go from just before the last (automatic palette, then the list is
// interpolated) or from the end; missing ones repeat the last colour and
// are interpolated (automatic palette with classes), follow the blue ramp
// (classes), or take the default class colours (no classes).
//
// Legend (flow_legend.cpp): a "prop" element (arrow widths, from the
// largest step down, negative steps after the positive ones for values of
// both signs) with a numeric matrix, a "quant" element (one arrow per
// class, the highest first) with a quantified one.
//
// Web map (flow_web.cpp): a pair file (key, class, classified value, value,
// tab-separated, every column on every line), the thresholds file, the
// layer's keys and the module's representation.
//
// Failures (the engine then adds "err_in_module" and clears the results):
// "err_mod_input_not_set" (no map or entities, an input on another map, no
// usable matrix, a quantified matrix of fewer than two thresholds or a numeric one
// without extreme cells), "err_mod_input_all_unavail" (an empty matrix, no
// pair accepted), "err_mod_input_all_null" (every value 0),
// "err_map_all_lines" (no closed polygon or point in the map). A stop
// request fails without a message and draws nothing. The module writes
// back "max_size", "is_max_size", "value", "class_nb", "input_types",
// "caption_height", "user_values" and "prj_user_string" as it computes.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/module/matrix_pairs.h"
#include "modules/area/prj/class_fills.h"
#include "modules/area/prj/mod_prj.h"

class kel_gfill;
class kel_gstroke;
class kel_list;
class kel_varrow;
class kel_vect_object;

class tq_mod_flow : public tq_mod_prj {
public:
    explicit tq_mod_flow(dg_mod_group* group);
    ~tq_mod_flow() override;

    // A numeric and a quantified matrix, each optional, one or two inputs.
    void declare_ports() override;
    bool compute() override;
    void clear_results() override;
    // The base keys, then the 43 keys of the module.
    kel_data_tree* save_parameters() override;
    // Never fails for a tree: missing or mistyped keys keep their values
    // ("auto_palette" becomes false), out-of-range values are brought back.
    bool load_parameters(kel_data_tree* tree) override;
    void build_legend() override;
    bool export_web_map(const dg_mod_gen* view, kel_data_tree* module_tree, kel_data_tree* web_tree, tq_web_maps* maps,
                        const kel_path* folder, std::uint16_t map_number, const kel_string* base_name) override;
    const char* const* icon_picture() override;

    // Sort order of the drawing: 1 when a is narrower than b, -1 when
    // wider, 0 when as wide.
    static int compare_arrow_width(const kel_varrow* a, const kel_varrow* b);
    // The class label in the module's form (class_fills.h); a new string,
    // null when memory runs out.
    [[nodiscard]] kel_string* format_class_label(const kel_string* low, const kel_string* high, bool is_last) const;

    // ---- parameters
    bool is_curve_dist = true;
    double arrow_curve = 0.0;
    double arrow_margin = 0.0;
    double arrow_end = 0.1;
    double arrow_head_thick = 2.0;
    bool arrow_reverse = false;
    bool is_auto_size = true;
    bool is_max_size = true;
    double max_size = 1.0;
    double value = 0.0;
    double min_size = 0.0;
    double stroke_thickness = 0.0;
    bool auto_palette = true;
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
    bool class_invert = false;
    tq_class_label_form caption_text = tq_class_label_form::brackets;
    bool auto_strings = true;

    kel_list* fill_list() const { return fills_.get(); }
    [[nodiscard]] bool append_fill(const kel_gfill& fill);
    void clear_fills();
    kel_gfill* fill_at(std::uint32_t position) const;
    kel_gstroke* stroke() const { return stroke_.get(); }
    kel_gstroke* text_color() const { return text_color_.get(); }
    kel_string* title() const { return title_.get(); }
    kel_string* prop_title() const { return prop_title_.get(); }
    kel_string* caption_font() const { return font_.get(); }
    tq_text_list& user_labels() { return user_labels_; }

    // ---- results of the last compute
    std::int32_t class_nb() const { return class_nb_; }
    const std::vector<std::int32_t>& input_types() const { return input_types_; }
    bool has_numeric_matrix() const { return has_numeric_; }
    bool has_class_matrix() const { return has_classes_; }
    const double* class_thresholds() const { return thresholds_; }
    std::uint32_t threshold_count() const { return threshold_count_; }

private:
    void adjust_fill_list();
    // The outline of the map and legend arrows.
    void apply_stroke(kel_vect_object& arrow) const;
    void apply_fill(kel_vect_object& arrow, const kel_gfill* fill) const;
    // A legend number in the module's form, trimmed.
    bool number_text(double v, bool display, kel_string& out) const;
    bool build_prop_rows(kel_data_tree* element);
    bool build_quant_rows(kel_data_tree* element);
    // The pair file's lines.
    bool write_web_pairs(kel_path& file);

    kel_owned<kel_list> fills_;
    kel_owned<kel_gstroke> stroke_;
    kel_owned<kel_gstroke> text_color_;
    kel_owned<kel_string> title_;
    kel_owned<kel_string> prop_title_;
    kel_owned<kel_string> font_;
    tq_text_list user_labels_;
    std::vector<std::int32_t> input_types_;
    std::int32_t class_nb_ = 6;
    bool has_numeric_ = false;
    bool has_classes_ = false;
    // The numeric input's numbers (its own, borrowed as output_matrix is):
    // a distance's pairs are walked without its keyed table.
    tq_pair_numbers numbers_;
    const double* thresholds_ = nullptr;
    std::uint32_t threshold_count_ = 0;
    double magnitude_ = 0.0;  // M: the largest absolute cell of the numeric matrix
    double min_cell_ = 0.0;
    double max_cell_ = 0.0;
};
