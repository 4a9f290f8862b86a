// The 3D elevation module (family 104, type 611, "Elevation"): the map seen
// in perspective, every entity raised by its value, drawn beside the map
// from the farthest polygon to the nearest.
//
// Parents. One numeric input (required) and one quantified input
// (optional), on one map. The numeric parent's map and entity list become
// this module's slots (borrowed), with its values and flags; the quantified
// parent's class numbers colour the entities by class (the fill at the
// class's position in the fill list), and its thresholds make the legend.
// Numeric data straight from a square gridding (103/504) gives a peak
// scene, any other a prism scene (scene_3d.h).
//
// Compute. Clears its results; takes the parents in order; "err_mod_input_
// not_set" when a parent is on another map or no values and flags were
// found. Then the legend is switched off without classes, the peak labels
// without a square grid or with the camera below the map plane (teta < 0);
// these switches stay in the parameters and are saved. The scene builder
// runs; on success and with the legend on, build_legend.
//
// Fill list. One fill per class (adjust_fill_list): too many are thinned
// (with the automatic palette the fill before the last goes, then the list
// is interpolated; without it the last ones go); too few are completed:
// a single fill with classes takes a blue ramp after it (hue 240,
// saturation 255, lightness (n - 1 - j) x 222 / (n - 1) + 25, truncated, for
// the new fill j), a longer list repeats its last fill and is interpolated,
// an empty list (or the palette off) takes that ramp from fill 0, and a
// single new fill of one class is (0, 153, 204).
//
// Legend ("quant", elevation_legend.cpp): one swatch per fill, highest class
// first, with its class text (user text at its own class, else generated
// from the thresholds); in inset mode (form 23) the texts are the bounds,
// one more than swatches, and class_nb counts them after the build.
//
// Web map (elevation_web.cpp): only a peak scene contributes: its
// identified cells as the module's own VXF map, a layer, a "stroke"
// representation, and with classes the data and thresholds files.
//
// Failures leave the drawing empty: missing inputs (message above), the
// builders' own messages, a stop (no message). Load never fails: missing
// keys keep their values ("auto_palette" becomes false), counts and codes
// are brought back into their ranges.
//
// Threads: compute, the builders and build_legend on the diagram's worker;
// save, load and the web export between runs.
#pragma once

#include <cstdint>

#include "modules/area/prj/class_fills.h"
#include "modules/area/prj/mod_prj.h"

class kel_gfill;
class kel_gstroke;
class kel_list;
class kel_space;
class kel_string;

// The legend swatch.
enum class tq_3d_swatch : std::uint16_t { square = 11, wide = 12 };

// Number alignment of the legend.
enum class tq_3d_halign : std::int32_t { automatic = 0, left = 1, right = 2, decimal = 3 };

class tq_mod_3d : public tq_mod_prj {
public:
    explicit tq_mod_3d(dg_mod_group* group);
    ~tq_mod_3d() override;

    // One numeric input required, one quantified optional; 1 to 2 inputs.
    void declare_ports() override;
    bool compute() override;
    // The base's clearing, then no square grid, no classes, one class and
    // the identified cells discarded.
    void clear_results() override;
    // The base tree, the parameters in their order, then "has_square",
    // "has_quant" and "class_nb"; null when memory runs out.
    kel_data_tree* save_parameters() override;
    // Always true for a tree (see the top of this file).
    bool load_parameters(kel_data_tree* tree) override;
    void build_legend() override;
    // False for a prism scene (nothing written) or without the package's
    // collections; false after a map, data or thresholds file could not be
    // written.
    bool export_web_map(const dg_mod_gen* view, kel_data_tree* module_tree, kel_data_tree* web_tree, tq_web_maps* maps,
                        const kel_path* folder, std::uint16_t map_number, const kel_string* base_name) override;
    const char* const* icon_picture() override;

    // Brings the fill list to class_nb fills (see the top of this file).
    void adjust_fill_list();
    // The class text of form caption_text from the texts of its bounds
    // ("[ a ; b [", "from a to b", "a - b", "b"); out unchanged for another
    // form. False when memory runs out.
    [[nodiscard]] bool class_text(const kel_string* lower, const kel_string* upper, bool last, kel_string& out) const;

    // The scene builders (scene_3d.cpp); true on success.
    [[nodiscard]] bool build_prisms();
    [[nodiscard]] bool build_peaks();

    // ---- parameters, in their saved order
    bool is_auto_height = true;
    double map_height = 1.0;
    bool is_auto_ray = true;
    bool auto_palette = true;
    bool has_shadow = true;
    bool has_label = false;
    bool label_auto_height = true;
    double label_height = 0.0;
    bool label_is_transparant = true;
    bool show_caption = true;
    bool is_prec_auto = true;
    std::int16_t precision_before = 9;
    std::int16_t precision_after = 2;
    tq_3d_halign halign = tq_3d_halign::automatic;
    std::uint16_t col_nb = 1;
    bool has_back_square = true;
    bool right_pos = true;
    bool caption_auto_height = true;
    double caption_height = 0.0;
    std::uint16_t caption_space = 1;
    tq_3d_swatch caption_symb = tq_3d_swatch::square;
    tq_class_label_form caption_text = tq_class_label_form::brackets;
    bool is_auto_strings = true;

    kel_space* space() const { return space_.get(); }
    kel_list* fill_list() const { return fills_.get(); }
    kel_gfill* shadow() const { return shadow_.get(); }
    kel_gstroke* stroke() const { return stroke_.get(); }
    kel_string* label_font() const { return label_font_.get(); }
    kel_gstroke* label_color() const { return label_color_.get(); }
    kel_gfill* label_back_color() const { return label_back_color_.get(); }
    kel_string* title_string() const { return title_.get(); }
    kel_gstroke* text_color() const { return text_color_.get(); }
    kel_string* caption_font() const { return caption_font_.get(); }
    // The class texts, lowest class first (one more in inset mode).
    tq_text_list& user_string() { return user_string_; }

    // ---- results of the last compute
    bool has_square() const { return has_square_; }
    bool has_quant() const { return has_quant_; }
    std::int32_t class_nb() const { return class_nb_; }
    // The identified copies of the peak scene's cells (the web map).
    const kel_vect_list* id_list() const { return id_list_.get(); }

protected:
    kel_vect_list* web_map_list() override { return id_list_.get(); }

private:
    friend class tq_scene_3d;

    // The quantified parent, null when none is linked.
    tq_mod_gen* quantified_parent() const;
    // The fill of the entity at the map position (its class's, else the
    // first); null when there is none.
    const kel_gfill* fill_of(tq_map_position position) const;
    // The data and thresholds files of the web map.
    bool write_web_classes(const kel_path* folder, std::uint16_t map_number, const kel_string* base_name,
                           kel_data_tree* module_tree, kel_data_tree* web_tree);

    kel_owned<kel_space> space_;
    kel_owned<kel_list> fills_;
    kel_owned<kel_gfill> shadow_;
    kel_owned<kel_gstroke> stroke_;
    kel_owned<kel_string> label_font_;
    kel_owned<kel_gstroke> label_color_;
    kel_owned<kel_gfill> label_back_color_;
    kel_owned<kel_string> title_;
    kel_owned<kel_gstroke> text_color_;
    kel_owned<kel_string> caption_font_;
    tq_text_list user_string_;
    tq_object_list id_list_;

    bool has_square_ = false;
    bool has_quant_ = false;
    std::int32_t class_nb_ = 1;
    // The numeric input's extremes, read by the builders.
    double minimum_ = 0.0;
    double maximum_ = 0.0;
};
