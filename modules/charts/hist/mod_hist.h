// The histogram module (family 104, type 606, "Histograms"): a bar chart on
// every entity of a map, one bar per numeric input, in input order.
//
// Inputs. One to 100 numeric-data modules computed on one and the same map
// object (the first parent's; identity, not equal contents). The module
// passes the first parent's map and entity list on, borrowed, and owns
// its unavailable flags: a position is flagged when any input has no value
// there (the inputs' flags are OR-ed) or holds a value that is not a
// finite number. An input whose values or flags are fewer than the map's
// objects fails the run ("err_mod_input_not_set"), as does an input on
// another map.
//
// Eligible entities: unflagged, and whose head object is a closed polygon,
// a point or a rectangle. Failures, in this order: "err_mod_input_all_unavail"
// (every object flagged), "err_map_all_lines" (no unflagged object is
// eligible), "err_mod_input_all_null" (the largest absolute value M over the
// unflagged positions is 0). A stop fails without a message. A failed or
// stopped run leaves nothing in the drawing and the parent cursor where it
// was.
//
// Drawing. Per eligible entity a kel_vgroup: one kel_vrect per input, bar k
// with its minimum corner at ((k - 1) w, min(L, 0)) and size w x |L| (axes
// swapped when horizontal), L = v x "max_size" / M (or / "value" without
// "is_max_size"; 0 when "value" is 0); zero-length bars are kept. Then,
// with "has_scale", an open 16-point polyline (see scale_points). The group
// is centred on the head's centroid + "prj_delta" and carries the head's
// identifier and name. Groups reach the drawing by decreasing box area, so
// that small charts lie over large ones.
//
// Parameters written back by compute: with "is_auto_size", "max_size" =
// the larger side of the map / 20, "width" = "max_size" / 4 and
// "is_max_size" on; with "is_max_size", "value" = M; the fill list brought
// to one fill per input (surplus dropped from the end, missing ones given
// the default class colour of their 0-based position). The legend
// (hist_legend.cpp) writes "user_values", "prj_user_string" and
// "caption_height".
//
// Legend: a "prop" element (grey bars from the full reference down to a
// quarter of it, side by side) and an "elem" element (one square per input
// with its name). Web map (hist_web.cpp): one data file of every charted
// entity's values.
//
// Threads: compute and the legend on the diagram's worker; save, load and
// the web export while no computation runs.
#pragma once

#include <cstdint>
#include <vector>

#include "base/graphics/vector.h"
#include "modules/area/prj/mod_prj.h"
#include "modules/charts/chart_inputs.h"

class kel_gfill;
class kel_gstroke;
class kel_list;

class tq_mod_hist : public tq_mod_prj {
public:
    explicit tq_mod_hist(dg_mod_group* group);
    ~tq_mod_hist() override;

    // One to 100 numeric inputs.
    void declare_ports() override;
    bool compute() override;
    // The base's clearing, then the input records and M.
    void clear_results() override;
    // The base's tree, the parameters in their order, then "elem_nb" (the
    // number of parents, never read back). Null when memory runs out.
    kel_data_tree* save_parameters() override;
    // Missing keys, or keys of another type, keep their values; the fill
    // list and "user_values" are emptied first. Values out of range are
    // brought back in and non-finite numbers ignored. Always true for a
    // tree.
    bool load_parameters(kel_data_tree* tree) override;
    void build_legend() override;
    // The base contribution, then the data file "data/<B>data<N>.txt" (per
    // charted entity its identifier and one value per input, tabs, CR LF),
    // the layer's keys, the base "representation" once, "xml_datapath",
    // "xml_datastruct" and the "dataCollection" entry. False when the base
    // fails, a node is missing or the file cannot be written.
    bool export_web_map(const dg_mod_gen* view, kel_data_tree* module_tree, kel_data_tree* web_tree, tq_web_maps* maps,
                        const kel_path* folder, std::uint16_t map_number, const kel_string* base_name) override;
    const char* const* icon_picture() override;

    // The scale's 16 points for n inputs, bar width w and reference length
    // R, as x, y pairs (see the top of this file).
    static std::vector<kel_vector> scale_points(bool horizontal, std::uint32_t n, double w, double reference);

    // ---- parameters
    bool is_horizontal = false;
    bool has_scale = false;
    kel_vector prj_delta;
    bool is_auto_size = true;
    bool is_max_size = true;
    double max_size = 1.0;
    double value = 0.0;
    double width = 0.0;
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
    std::uint16_t prj_steps = 3;
    bool is_auto_values = true;
    std::vector<double> user_values;
    bool class_invert = false;
    bool auto_strings = true;

    // The fills (kel_gfill, owned), input 1 first.
    kel_list* fill_list() const { return fills_.get(); }
    [[nodiscard]] bool append_fill(const kel_gfill& fill);
    void clear_fills();
    kel_gstroke* stroke() const { return stroke_.get(); }
    kel_gstroke* text_color() const { return text_color_.get(); }
    kel_string* title() const { return title_.get(); }
    kel_string* prop_title() const { return prop_title_.get(); }
    kel_string* caption_font() const { return font_.get(); }
    tq_text_list& user_strings() { return user_strings_; }

    // ---- results of the last compute
    // The largest absolute value M (0 before a successful run).
    double largest_value() const { return largest_; }
    // The inputs in parent order.
    const std::vector<tq_chart_input>& inputs() const { return inputs_; }

private:
    // A legend bar or square; null when memory runs out.
    kel_vect_object* make_legend_rect(double w, double h, const kel_gfill* fill, bool grey) const;
    bool write_web_data(kel_path& file);
    // Records the failure's message key; false.
    bool fail(tq_chart_error error);

    kel_owned<kel_list> fills_;
    kel_owned<kel_gstroke> stroke_;
    kel_owned<kel_gstroke> text_color_;
    kel_owned<kel_string> title_;
    kel_owned<kel_string> font_;
    kel_owned<kel_string> prop_title_;
    tq_text_list user_strings_;

    std::vector<tq_chart_input> inputs_;
    double largest_ = 0.0;
};
