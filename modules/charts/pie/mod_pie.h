// The pie modules (family 104): "Pie slices" (type 609) and "Portions"
// (type 605). One to 100 numeric inputs on one map; on every drawable
// entity (closed polygon, point, rectangle) whose inputs are all given, a
// pie at the entity's centroid (plus "prj_delta") with one slice per
// input, in input order, filled from the module's fill list.
//
// Pies. Slice k runs over the share v_k / T of the angle "min_angle" to
// "max_angle" (T the entity's total), from where slice k - 1 ended; a
// slice that would start beyond 360 degrees is turned back by 360 with its
// end. Every pie has the diameter "max_size", or, when "proportionnal",
// sqrt(|T| / Tmax) x "max_size" (Tmax the largest absolute total, or the
// user's "value" when "is_max_size" is off); a proportional pie not larger
// than "min_size" is not drawn.
//
// Portions ("equal_pies", the mode of type 605): every input gets an equal
// sector, whose diameter follows its own value: sqrt(|v| / Vmax) x
// "max_size" (Vmax the largest absolute input value, or "value").
//
// Availability. An entity has no pie when an input lacks its value (the
// inputs' flags are OR-ed, a value that is not finite counts as missing),
// when its inputs mix signs (5 and -3; -5 and -3 give a pie of shares 5/8
// and 3/8), or when its total is 0. Its output flag is then raised; the
// output values are the totals.
//
// Sizes. With "is_auto_size" each run sets "max_size" to the larger side
// of the map's box / 20 and "is_max_size" on; with "is_max_size" each run
// sets "value" to Tmax (Portions too). Pies are appended to the drawing
// largest box first, so that small pies lie over large ones.
//
// Failures (message keys; nothing drawn, no legend): "err_mod_input_not_set"
// (no map or entity list, an input without values or flags, with fewer
// than the map's objects, or on another map object),
// "err_mod_input_all_unavail", "err_map_all_lines" (no available object
// is drawable), "err_mod_input_all_null" (the largest absolute total or
// input value is 0). A stop request fails after the current slice, without
// message. Every pie made by a failed or stopped run is disposed of and
// the parent cursor is put back.
//
// Legend (pie_legend.cpp): a "prop" element (proportional pies or
// Portions) with prj_steps grey discs, then an "elem" element with one
// disc (or three-quarter disc) per input in its fill, titled by the input
// modules' names unless the user gave texts. A new module titles each by
// what it shows: the sizes ("Pie sizes", "Portion sizes") and the slices
// (the module's name). Web map (pie_web.cpp): the
// data file "data/<B>data<N>.txt" (identifier, then each input's value,
// tab-separated, CR LF lines) for the identified, available entities.
//
// Parameters that runs write back (kept by the next save): "max_size",
// "is_max_size", "value", the fill list, "caption_height", "user_values",
// "prj_user_string".
//
// Threads: compute and build_legend on the diagram's worker; save and load
// on the interface thread while no run goes on.
#pragma once

#include <cstdint>
#include <vector>

#include "base/graphics/vector.h"
#include "modules/area/prj/mod_prj.h"
#include "modules/charts/chart_inputs.h"

class kel_gfill;
class kel_gstroke;
class kel_list;

class tq_mod_pie : public tq_mod_prj {
public:
    explicit tq_mod_pie(dg_mod_group* group);
    ~tq_mod_pie() override;

    // Numeric data, 1 to 100 inputs.
    void declare_ports() override;
    bool compute() override;
    // The base clearing, then the input records.
    void clear_results() override;
    // The base tree and the 38 keys of the module, "elem_nb" last. Null
    // when memory runs out.
    kel_data_tree* save_parameters() override;
    // Reads every key present with its type (others keep their values),
    // then brings the values back into range. "equal_pies" and "elem_nb"
    // are not read: the mode is the type's. Always true for a tree.
    bool load_parameters(kel_data_tree* tree) override;
    void build_legend() override;
    // The base contribution, then the layer's keys, a plain representation
    // when the package has none of the module's name, the data file, the
    // module's "xml_datapath" and "xml_datastruct" and the "data" entry of
    // "dataCollection". False when the module has no results, the tree
    // lacks its layer, "representations" or "dataCollection", or the data
    // file cannot be written whole.
    bool export_web_map(const dg_mod_gen* view, kel_data_tree* module_tree, kel_data_tree* web_tree, tq_web_maps* maps,
                        const kel_path* folder, std::uint16_t map_number, const kel_string* base_name) override;
    const char* const* icon_picture() override;

    // Brings the fill list to one fill per input: the last fills go, new
    // ones take the default class colours of their positions.
    void sync_fill_list();
    // The order of the pies in the drawing: 1 when b's box is larger than
    // a's, -1 when smaller, 0 when equal.
    static int compare_group_area(const kel_vect_object* a, const kel_vect_object* b);

    // ---- parameters
    bool proportionnal = false;
    double min_angle = 0.0;
    double max_angle = 360.0;
    kel_vector prj_delta;
    bool is_auto_size = true;
    bool is_max_size = true;
    double max_size = 1.0;
    double value = 0.0;
    double min_size = 0.0;
    bool has_stroke = true;
    bool prj_show_caption = true;
    bool is_prec_auto = true;
    std::int16_t prj_precision_before = 9;
    std::int16_t prj_precision_after = 2;
    // 0 automatic, 1 left, 2 right, 3 on the decimal point.
    std::int32_t halign = 0;
    std::uint16_t col_nb = 1;
    bool has_back_square = true;
    bool right_pos = true;
    bool caption_auto_height = true;
    double caption_height = 0.0;
    // 0 small, 1 normal, 2 large.
    std::uint16_t caption_space = 1;
    bool empty_symb = false;
    bool prop_invert = false;
    std::uint16_t prj_steps = 3;
    bool is_auto_values = true;
    std::vector<double> user_values;
    bool full_circle = true;
    bool class_invert = false;
    bool prj_is_auto_strings = true;
    tq_text_list prj_user_string;
    bool equal_pies = false;

    // The fills (kel_gfill, owned), input 1 first.
    kel_list* fill_list() const { return fills_.get(); }
    // Appends a copy of the fill; false when memory runs out.
    [[nodiscard]] bool append_fill(const kel_gfill& fill);
    void clear_fills();
    kel_gstroke* stroke() const { return stroke_.get(); }
    kel_gstroke* text_color() const { return text_color_.get(); }
    kel_string* prj_title_string() const { return title_.get(); }
    kel_string* prop_title() const { return prop_title_.get(); }
    kel_string* caption_font() const { return font_.get(); }

    // ---- results of the last run
    const std::vector<tq_chart_input>& inputs() const { return inputs_; }
    // The largest absolute value sizes refer to: Vmax for Portions, else
    // Tmax; 0 before a successful run.
    double reference_max() const { return reference_max_; }

protected:
    // Type 605: Portions.
    void become_portions();

private:
    // The pies of the entities; false on a stop or when memory runs out.
    bool draw_pies(double tmax, double vmax, tq_chart_pending& pending);
    bool write_web_data(kel_path& file) const;

    kel_owned<kel_list> fills_;
    kel_owned<kel_gstroke> stroke_;
    kel_owned<kel_gstroke> text_color_;
    kel_owned<kel_string> title_;
    kel_owned<kel_string> font_;
    kel_owned<kel_string> prop_title_;
    std::vector<tq_chart_input> inputs_;
    double reference_max_ = 0.0;
};

// "Portions": the pie module in equal-pies mode, with its own icon.
class tq_mod_port : public tq_mod_pie {
public:
    explicit tq_mod_port(dg_mod_group* group);
    const char* const* icon_picture() override;
};
