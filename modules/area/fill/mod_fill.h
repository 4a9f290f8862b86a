// The filling module (family 104, type 602, "Filling"): the choropleth.
// Its one parent gives classes, quantified (a quantization: thresholds and
// a class per map object) or qualitative (class names and a class per map
// object); every available surface of the parent's map is drawn with the
// fill of its class.
//
// Fill list. One kel_gfill per class, class 1 first, edited by the
// parameter panel and completed by each compute to the class count:
// - qualitative input switches the automatic palette off and completes
//   the list with the default class colours;
// - quantified input without automatic palette, or with an empty list,
//   completes it with a blue ramp (hue 240, saturation 255, lightness from
//   247 for class 1 down to 25 for the last);
// - quantified input with automatic palette repeats the last fill; extra
//   fills are removed from just before the last (without automatic
//   palette, from the end); then the fills between the first and the last
//   are interpolated between them (widgets/colour/fill_interpolation.h).
// Qualitative classes find their fill through the module's own list of
// class names ("user_qual", filled from the parent the first time): an
// entity's class name is looked up there, and an entity whose name is
// missing is not drawn.
//
// Drawing. For each map object in order: unavailable objects and objects
// that are not surfaces (a closed polygon or a rectangle) are skipped;
// the others are cloned, given the outline (or none) and the fill of
// their class, and appended to the map drawing. A quantified class
// without a fill keeps the object's own fill. When the parent gives the
// very map of the last drawing (kel_vect_list::serial) and the same
// objects would be drawn with the same outline, as after another class
// count or method, the clones of the last drawing stay and only their
// fills and hatches change: a recompute then reads no geometry, and the
// drawing keeps its shape number (tq_mod_prj::drawing_shape), so that the
// page repaints its copies. The page takes the drawing itself as its copy
// (tq_mod_prj::copy_drawing): the module keeps what the drawing was made
// of (the map positions, the fills' places in the list, the outline) and
// makes it again when asked for it; a repaint then repaints the page's
// copies from that record.
//
// The module keeps the parent's map, entity list, unavailable flags,
// class numbers and either the thresholds or the class names in its own
// output slots, borrowed, so that the legend and the web export read them.
//
// Legend (fill_legend.cpp): a "quant" or "qual" element of the legend
// tree with one swatch per fill, the highest class first for quantified
// data, and the class labels ("[ a ; b [", "from a to b", "a - b" or the
// thresholds between the swatches) or the category names, unless the user
// gave labels of his own. Automatic labels are copied into the user
// labels, in ascending class order, so that switching them off starts from
// the current texts; user labels that are too few are completed at their
// own classes.
//
// Web map (fill_web.cpp): a data file (identifier, class or "----",
// classified value), a thresholds file, the layer and representation nodes
// with the fill colours.
//
// Failures (the engine then adds "err_in_module" and clears the results):
// "err_mod_input_not_set" for missing inputs or a parent of another type,
// "err_mod_input_all_unavail" when no object is available,
// "err_map_not_surf" when no available object is a surface; a stop
// request fails silently. The fill list, the class names, the user labels,
// the class count and the text height are parameters that compute and
// legend change; they reach the document at its next save.
#pragma once

#include <cstdint>
#include <vector>

#include "modules/area/prj/class_fills.h"
#include "modules/area/prj/mod_prj.h"

class kel_gfill;
class kel_gstroke;
class kel_list;
class kel_vect_object;

enum class tq_fill_input : std::int32_t { none = 0, quantified = 9, qualitative = 10 };

// Label forms of quantified classes (prj/class_fills.h).
using tq_fill_label_form = tq_class_label_form;

enum class tq_fill_swatch : std::int16_t { square = 11, wide = 12 };

class tq_mod_fill : public tq_mod_prj {
public:
    explicit tq_mod_fill(dg_mod_group* group);
    ~tq_mod_fill() override;

    // One parent, of quantified or of qualitative data.
    void declare_ports() override;
    bool compute() override;
    void clear_results() override;
    kel_data_tree* save_parameters() override;
    // Never fails for a tree. Missing keys keep their values, except
    // "auto_palette" (absent: off) and the fill list (emptied first);
    // values out of range are brought back in.
    bool load_parameters(kel_data_tree* tree) override;
    void build_legend() override;
    // The base contribution, then the data file "data/<B>data<N>.txt"
    // (identifier, tab, class number or name or "----", and with a
    // quantization fed by a data module, tab and the classified value or
    // "----"; CR LF lines), for quantified input the thresholds file
    // "data/<B>data<N>_th.txt", the module's "xml_" keys, the data entry,
    // the layer's keys and, once per package, the "representation" node
    // (with an outline layer and its "stroke" representation when outlines
    // are drawn). False when the base fails or a file cannot be written.
    bool export_web_map(const dg_mod_gen* view, kel_data_tree* module_tree, kel_data_tree* web_tree, tq_web_maps* maps,
                        const kel_path* folder, std::uint16_t map_number, const kel_string* base_name) override;
    const char* const* icon_picture() override;

    // ---- parameters
    bool auto_palette = true;
    bool has_stroke = false;
    double thickness = 0.0;
    bool show_caption = true;
    bool is_prec_auto = true;
    std::int16_t precision_before = 9;
    std::int16_t precision_after = 2;
    std::int32_t halign = 0;
    std::int16_t col_nb = 1;
    bool back_square = true;
    bool right_pos = true;
    bool caption_auto_height = true;
    double caption_height = 0.0;
    std::int16_t caption_space = 1;
    tq_fill_swatch caption_symb = tq_fill_swatch::square;
    bool class_invert = false;
    tq_fill_label_form caption_text = tq_fill_label_form::brackets;
    bool auto_strings = true;

    // The fills (kel_gfill, owned by the module), class 1 first.
    kel_list* fill_list() const { return fills_.get(); }
    // Appends a copy of the fill; false when memory runs out.
    [[nodiscard]] bool append_fill(const kel_gfill& fill);
    void clear_fills();
    kel_gstroke* stroke() const { return stroke_.get(); }
    kel_gstroke* text_color() const { return text_color_.get(); }
    kel_string* title() const { return title_.get(); }
    kel_string* caption_font() const { return font_.get(); }
    tq_text_list& qualities() { return user_qual_; }
    tq_text_list& user_labels() { return user_labels_; }

    // ---- results of the last compute
    tq_fill_input input_kind() const { return input_kind_; }
    std::int32_t class_nb() const { return class_nb_; }
    bool quantified_input() const { return input_kind_ == tq_fill_input::quantified; }
    bool qualitative_input() const { return input_kind_ == tq_fill_input::qualitative; }

private:
    // What the clones take of the outline.
    struct outline_setting {
        bool drawn = false;
        const kel_color* color = nullptr;
        double thickness = 0;
        bool dashed = false;
        std::vector<float> dash;
        bool operator==(const outline_setting&) const = default;
    };
    // What the last drawing was made of: the map (by its serial), the
    // outline, the map position of each clone in drawing order and the
    // position of its fill in the fill list (0: none), whether each map
    // object is a surface, and whether each clone took its fill's colour
    // (else the map object's own) and its fill's hatch. Enough to make the
    // drawing again once it is handed over to the page.
    struct drawing_record {
        bool valid = false;
        std::uint64_t map_serial = 0;
        outline_setting outline;
        std::vector<std::uint32_t> positions;
        std::vector<std::uint32_t> fill_positions;
        std::vector<std::uint8_t> surface;
        std::vector<std::uint8_t> filled;
        std::vector<std::uint8_t> hatched;
    };
    outline_setting current_outline() const;
    bool restyle_drawing(const std::vector<const kel_gfill*>& fills);
    // The record of a restyle whose clones are the page's (handed over).
    void restyle_record(const std::vector<const kel_gfill*>& fills);
    // A clone of a map object as the drawing takes it: the outline (its
    // dash lengths given as a list) or none, and the fill's colour and
    // hatch over the object's own.
    static void style_clone(kel_vect_object& clone, const outline_setting& outline, const kel_list* dash,
                            const kel_gfill* fill);
    // A clone of the source given the fill's colour and hatch, or the
    // source's own where the fill has none (a record already right is left
    // alone).
    static void paint_fill(kel_vect_object& clone, const kel_vect_object& source, const kel_gfill* fill);

protected:
    // The drawing is made again from the record and the output map, the
    // fills as the module holds them then (those of the last compute until
    // its parameters change, which runs it again).
    bool can_hand_over_drawing() const override;
    [[nodiscard]] bool remake_drawing(kel_vect_list& into, tq_spare_objects& spares) const override;

public:
    // Repaints the page's copies from the record while the drawing is
    // handed over (each copy of its map object's class; boxes are not
    // compared, the page's own checks see moved copies); the base's
    // repaint otherwise.
    [[nodiscard]] bool repaint_copies(kel_vect_list& copies) const override;

private:
    // Brings the fill list to the class count (see the top of this file).
    void adjust_fill_list();
    kel_gfill* fill_at(std::uint32_t position) const;
    // The legend swatch of a fill; null when memory runs out.
    kel_vect_object* make_swatch(const kel_gfill* fill) const;
    // The two thresholds of a class written for the legend (display) and
    // for the user labels (automatic form).
    bool threshold_text(std::uint32_t index, bool display, kel_string& out) const;
    void build_quantified_rows(kel_data_tree* element);
    void build_qualitative_rows(kel_data_tree* element);
    // The web files.
    bool write_web_data(kel_path& file, bool& value_column);
    bool write_web_thresholds(kel_path& file);

    kel_owned<kel_list> fills_;
    kel_owned<kel_gstroke> stroke_;
    kel_owned<kel_gstroke> text_color_;
    kel_owned<kel_string> title_;
    kel_owned<kel_string> font_;
    tq_text_list user_qual_;
    tq_text_list user_labels_;
    tq_fill_input input_kind_ = tq_fill_input::none;
    std::int32_t class_nb_ = 0;
    drawing_record last_drawing_;
};
