// The value labels module (family 104, type 608, "Values"): one text label
// on the map per entity of its one parent, showing the entity's value, the
// name of its map object or its identifier.
//
// Parent. One input of numeric (2), text (5), map (7), quantified (9) or
// qualitative (10) data. The module passes the parent's map, entity list,
// flags and the arrays of its type on as its own slots (borrowed), so that
// the web export reads them after the run. A map parent has no values:
// value labels then become name labels, and the switch stays in the
// parameters (the next save writes it).
//
// Labels. For each entity in list order whose head object is a polygon or
// polyline, a point or a rectangle, a kel_vtext at the object's centroid
// plus the offset `prj_delta`, centred on that point (anchor mode 1), of text
// height `val_size`, in the labels' font and text colour, with a background
// box in the background colour unless the labels are transparent. It takes
// the object's identifier and name. Its text is
// - the identifier, with `val_id`;
// - the name, with `val_name` (an object without a name gets an empty
//   label all the same);
// - with `val_data`, the value text: the fixed text and a blank before
//   it, or a blank and the fixed text after it, around the value: a number
//   in the display form (9 significant digits, groups of three digits
//   separated by blanks) or in the fixed form (digits before and after the
//   point), trimmed of blanks before the fixed text is added; a text; a
//   class number; a class name.
// In value mode an entity without a value gets no label: its flag raised
// or missing, its position beyond the parent's array, or a class outside
// the parent's class names. Automatic size: L / (0.18 n + 44.26), L the
// larger side of the parent map's box, n the entities.
//
// Legend (only when shown): one "dress" element with one row, the sample
// (the title text in the labels' style, without background box, at the
// origin, fitted by the page to the legend's text height) and the caption:
// the user's, else the input's name, so that the legend names the
// variable the labels show. Its automatic height is 1.7 % of the larger
// side of the box around the labels (the page sets its own).
//
// Web map (value_web.cpp): a data file of identifier and label text per
// entity ("----" for what is missing; with a quantization parent the
// classified value after the class), the layer's keys and the "value"
// representation.
//
// Failures (the engine then adds "err_in_module" and clears the results):
// "err_mod_input_not_set" when the parent gives no map, no entity list or
// not the arrays of its type; a stop request fails silently.
//
// Threads: compute and build_legend on the diagram's worker; the
// parameters change only between runs.
#pragma once

#include <cstdint>

#include "base/graphics/vector.h"
#include "modules/area/prj/mod_prj.h"

class kel_gfill;
class kel_gstroke;
class kel_string;
class kel_astore;

// The data type of the parent found by the last successful compute.
enum class tq_value_input : std::int32_t {
    none = 0,
    numeric = 2,
    text = 5,
    map = 7,
    quantified = 9,
    qualitative = 10,
};

class tq_mod_value : public tq_mod_prj {
public:
    explicit tq_mod_value(dg_mod_group* group);
    ~tq_mod_value() override;

    // One parent, of numeric, text, map, quantified or qualitative data.
    void declare_ports() override;
    bool compute() override;
    void clear_results() override;
    // The base tree and the 26 keys of the module; null when memory runs
    // out.
    kel_data_tree* save_parameters() override;
    // Never fails for a tree: missing or mistyped keys keep their fields
    // ("input_type" is never read); then exactly one label kind (values,
    // else names, else identifiers; values when none), precisions within
    // 1..10 and 0..10, sizes that are not positive become automatic, no
    // background hatch, spacing 0, 1 or 2 (else 1).
    bool load_parameters(kel_data_tree* tree) override;
    void build_legend() override;
    // The base contribution, then the data file "data/<B>data<N>.txt", the
    // module's "xml_datapath" and "xml_datastruct", the data entry, the
    // layer's keys and, once per package, the "value" representation.
    // False when the base fails, the package tree lacks its collections or
    // the file cannot be written in full.
    bool export_web_map(const dg_mod_gen* view, kel_data_tree* module_tree, kel_data_tree* web_tree, tq_web_maps* maps,
                        const kel_path* folder, std::uint16_t map_number, const kel_string* base_name) override;
    const char* const* icon_picture() override;

    // The text a value label shows for the entity at that map position,
    // from this module's own slots; false when the entity has no value (no
    // label, "----" in the web file) or memory runs out.
    bool value_text(tq_map_position position, kel_string& out) const;

    // ---- parameters
    bool val_data = true;
    bool val_name = false;
    bool val_id = false;
    bool add_text_after = true;
    bool is_prec_auto = true;
    std::int16_t precision_before = 9;
    std::int16_t precision_after = 2;
    kel_vector prj_delta;
    bool is_auto_size = true;
    double val_size = 0.0;
    bool is_transparant = true;
    bool prj_show_caption = false;
    bool right_pos = true;
    bool has_back_square = true;
    bool caption_auto_height = true;
    double caption_height = 0.0;
    std::uint16_t caption_space = 1;

    kel_string* add_text() const { return add_text_.get(); }
    kel_string* val_font() const { return font_.get(); }
    kel_gstroke* stroke() const { return stroke_.get(); }
    kel_gfill* back_color() const { return back_color_.get(); }
    kel_string* prj_title_string() const { return title_.get(); }
    kel_string* prj_user_string() const { return caption_.get(); }
    kel_gstroke* text_color() const { return text_color_.get(); }
    kel_string* caption_font() const { return caption_font_.get(); }

    // ---- results of the last compute
    tq_value_input input_kind() const { return input_kind_; }

private:
    // The data file's rows; column_type becomes the type of the values
    // written ("string", "double" or "integer").
    bool write_web_data(kel_path& file, const char*& column_type);

    kel_owned<kel_string> add_text_;
    kel_owned<kel_string> font_;
    kel_owned<kel_gstroke> stroke_;
    kel_owned<kel_gfill> back_color_;
    kel_owned<kel_string> title_;
    kel_owned<kel_string> caption_;
    kel_owned<kel_gstroke> text_color_;
    kel_owned<kel_string> caption_font_;
    tq_value_input input_kind_ = tq_value_input::none;
};
