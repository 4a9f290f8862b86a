// The proportional-symbol module (family 104, type 601, "Symbols"): one
// symbol on each map entity whose area is proportional to the absolute
// value of a numeric input, coloured by the sign of the value or by the
// class of a quantified or qualitative input; open lines of the base map
// are drawn again with a width proportional to the value.
//
// Inputs. One or two parents on the same map object: at most one numeric
// (type 2), one quantified (type 9) and one qualitative (type 10); a
// quantified and a qualitative parent never go together. Values, classes
// and flags are read at each entity's map position; a position beyond a
// parent's array is unavailable.
//
// Symbol. A template group rebuilt from symbol_nb at each load: a built-in
// shape (0 to 17), a picture of the library folder ("symbols" in the user
// folder, the first file of its sorted listing when no name is given), an
// image file, or a text. Each drawn symbol is a clone of the template
// centred on the entity's centroid plus prj_delta and fitted, keeping its
// proportions, into an s x s box: s = sqrt(|v| / R) x max_size, R the
// reference maximum (the largest absolute value) or the user's value; line
// widths are linear, |v| / R x max_size. A size not above min_size draws
// nothing. With automatic size max_size is the larger side of the map's
// box / 20 at each run.
//
// Fills. fill_list holds one fill per class with a classified input (the
// qualitative classes through user_qual: a class takes the fill at the
// position of its name there), else fill 1 for values >= 0 and fill 2 for
// negative values; a class 0, a class beyond the class names or a fill
// beyond the list draws no symbol. The list is brought to the count the
// inputs need at each run (prj/class_fills.h). A text symbol is written in
// its fill's colour.
//
// Output. Area symbols in entity order, then line widths in map order,
// sorted by decreasing box area when size_sorting is on (a stable sort:
// equal areas keep that order), appended to the map drawing; then the
// legend (symb_legend.cpp) when prj_show_caption is on.
//
// Run state. The parents' map, entity list, numeric values, class numbers
// and class names are kept, borrowed, in the module's output slots, the
// thresholds beside them (last_run()), with the per-object count of unavailable
// inputs (owned), for the legend and the web export (symb_web.cpp).
//
// Failures: "err_mod_input_not_set" (no map or entities, inputs on
// different maps, an input without unavailable flags, no usable input),
// "err_mod_input_all_null" (the largest absolute value is 0, checked
// first), "err_mod_input_all_unavail", "err_mod_param_not_set" (an image
// symbol without a file), "err_image_file_not_openable" (after
// "err_regular_file" and "err_file_info"); a stop request fails silently.
// A failed run leaves no drawing, no legend and the parameters as they
// were, except the run's own keys (input_types emptied).
//
// Threads. compute, build_legend and the web export run on the worker (the
// web export with the worker idle); load_parameters on the interface
// thread while the worker is idle. Compute writes saved keys (value,
// max_size, is_max_size, user_qual, symbol_nb, fill_list, input_types,
// class_nb).
#pragma once

#include <cstdint>
#include <vector>

#include "base/graphics/vector.h"
#include "modules/area/prj/class_fills.h"
#include "modules/area/prj/mod_prj.h"

class kel_gfill;
class kel_gstroke;
class kel_list;
class kel_path;
class kel_vgroup;
class kel_vect_object;

// What a symbol is (symbol_nb): an image file, a text, a library picture
// or one of the 18 built-in shapes of tq_mod_prj::make_builtin_symbol.
enum class tq_symb_kind : std::int16_t {
    image = -3,
    text = -2,
    library = -1,
    circle = 0,
    x_ellipse = 1,
    y_ellipse = 2,
    square = 3,
    x_rect = 4,
    y_rect = 5,
    tri_up = 6,
    tri_down = 7,
    star_5 = 8,
    star_6 = 9,
    man = 10,
    woman = 11,
    house = 12,
    cross = 13,
    long_cross = 14,
    diag_cross = 15,
    clock = 16,
    flash = 17,
};
constexpr bool tq_symb_is_builtin(tq_symb_kind kind) { return static_cast<std::int16_t>(kind) >= 0; }

// The data types of the inputs (input_types).
enum class tq_symb_input : std::int32_t { numeric = 2, quantified = 9, qualitative = 10 };

// Legend text alignment (halign).
enum class tq_legend_halign : std::int32_t { automatic = 0, left = 1, right = 2, decimal = 3 };
// Gap between legend entries (caption_space).
enum class tq_legend_space : std::int16_t { small = 0, normal = 1, large = 2 };
// Presentation of the proportional legend (caption_pres).
enum class tq_prop_legend_pres : std::int16_t { aligned = 0, abacus = 1, encased = 2 };
// Symbol of the class legend (caption_symb).
enum class tq_class_legend_symbol : std::int16_t { real = 10, square = 11, rectangle = 12 };

// What the last run read and drew; everything borrowed from the parents
// (valid while they keep their results), reset by every clearing.
struct tq_symb_run {
    bool quantified = false;    // class numbers and thresholds present
    bool qualitative = false;   // class numbers and class names present
    bool numeric = false;       // values present, their largest |value| not 0
    bool area_symbols = false;  // at least one symbol drawn on an entity
    bool line_widths = false;   // at least one line drawn with a width
    // The numeric values, one per map position, with the 1-based positions
    // of the smallest and largest (-1 when none).
    const double* values = nullptr;
    std::uint32_t value_count = 0;
    std::int32_t min_position = -1;
    std::int32_t max_position = -1;
    // The larger absolute value of the smallest and the largest.
    double reference_max = 0.0;
    // A class number per map position, from 1.
    const std::int32_t* classes = nullptr;
    std::uint32_t class_count = 0;
    // The quantified input's thresholds (class c from c - 1 to c, 0-based).
    const double* thresholds = nullptr;
    std::uint32_t threshold_count = 0;
    // The qualitative input's class names (class c at c - 1).
    kel_string* const* class_names = nullptr;
    std::uint32_t class_name_count = 0;
};

class tq_mod_symb : public tq_mod_prj {
public:
    explicit tq_mod_symb(dg_mod_group* group);
    ~tq_mod_symb() override;

    // Optional numeric, quantified and qualitative inputs, 1 to 2 in all.
    void declare_ports() override;
    bool compute() override;
    // The base clearing, then input_types emptied and the run state reset.
    void clear_results() override;
    // The engine's refusal stands; a first parent is always taken; then a
    // qualitative candidate is refused beside a quantified first parent,
    // and a quantified one beside a qualitative first parent.
    bool accepts_parent(dg_mod_gen* candidate) override;
    // The base tree, then the 48 keys in their order. Null when memory runs
    // out.
    kel_data_tree* save_parameters() override;
    // Never fails for a tree: absent keys or keys of another type keep
    // their values, except "auto_palette" (off) and the fill list and
    // user values (emptied first); out-of-range values are brought back in
    // and the symbol template is rebuilt.
    bool load_parameters(kel_data_tree* tree) override;
    const char* const* icon_picture() override;
    // The legend (symb_legend.cpp).
    void build_legend() override;
    // The web-map contribution (symb_web.cpp).
    bool export_web_map(const dg_mod_gen* view, kel_data_tree* module_tree, kel_data_tree* web_tree, tq_web_maps* maps,
                        const kel_path* folder, std::uint16_t map_number, const kel_string* base_name) override;

    // ---- operations
    // Brings the fill list to the count the current inputs need: class_nb
    // with a classified input, 2 with a numeric input alone, 1 without
    // input (prj/class_fills.h).
    void adapt_fill_list();
    // True when path_symbol names a regular file; else "err_regular_file"
    // and "err_file_info" with the path, and false.
    [[nodiscard]] bool check_image_file();
    // path_symbol becomes a copy of the path; null changes nothing.
    void set_image_path(const kel_path* path);
    // The label of a class in the form of caption_text; a new string
    // (caller owns), null when memory runs out.
    [[nodiscard]] kel_string* format_class_interval(const kel_string* low, const kel_string* high, bool last) const;
    // Output order: the larger box area (width x height) first. The run
    // compares its symbols by the areas they are drawn at (the size and
    // the template's proportions), so that symbols of one size keep their
    // order whatever the rounding of their boxes.
    static bool compare_symbol_areas(const kel_vect_object* a, const kel_vect_object* b);
    // The library folder ("symbols" in the user folder); a new path (caller
    // owns), null when there is no user folder.
    [[nodiscard]] static kel_path* library_folder();

    // ---- parameters (keys of the same names)
    tq_symb_kind symbol_nb = tq_symb_kind::circle;
    std::int32_t lib_symbol_nb = 1;
    kel_string* lib_symbol_name() const { return lib_symbol_name_.get(); }
    // Null when none.
    kel_path* path_symbol() const { return path_symbol_.get(); }
    kel_string* symbol_text() const { return symbol_text_.get(); }
    kel_string* symbol_text_font() const { return symbol_text_font_.get(); }
    kel_vector prj_delta;
    bool is_auto_size = true;
    bool is_max_size = true;
    double max_size = 1.0;
    double value = 0.0;
    double min_size = 0.0;
    double stroke_thickness = 0.0;
    bool size_sorting = true;
    bool auto_palette = true;
    // The fills (kel_gfill, owned by the module), class 1 first.
    kel_list* fill_list() const { return fills_.get(); }
    // The fill at a 1-based position; null beyond the list.
    kel_gfill* fill_at(std::uint32_t position) const;
    // Appends a copy of the fill; false when memory runs out.
    [[nodiscard]] bool append_fill(const kel_gfill& fill);
    void clear_fills();
    bool has_fill = true;
    kel_gstroke* stroke() const { return stroke_.get(); }
    bool has_stroke = true;
    tq_text_list user_qual;
    bool prj_show_caption = true;
    kel_string* prj_title_string() const { return title_.get(); }
    bool is_prec_auto = true;
    std::int16_t prj_precision_before = 9;
    std::int16_t prj_precision_after = 2;
    tq_legend_halign halign = tq_legend_halign::automatic;
    std::int16_t col_nb = 1;
    kel_gstroke* text_color() const { return text_color_.get(); }
    bool has_back_square = true;
    bool right_pos = true;
    kel_string* caption_font() const { return caption_font_.get(); }
    bool caption_auto_height = true;
    double caption_height = 0.0;
    tq_legend_space caption_space = tq_legend_space::normal;
    tq_prop_legend_pres caption_pres = tq_prop_legend_pres::aligned;
    kel_string* prop_title() const { return prop_title_.get(); }
    bool empty_symb = false;
    bool prop_invert = false;
    std::int16_t prj_steps = 3;
    bool is_auto_values = true;
    std::vector<double> user_values;
    tq_class_legend_symbol caption_symb = tq_class_legend_symbol::real;
    bool class_invert = false;
    tq_class_label_form caption_text = tq_class_label_form::brackets;
    bool prj_is_auto_strings = true;
    tq_text_list prj_user_string;
    // Written for the panel, never read back.
    std::vector<tq_symb_input> input_types;
    std::int32_t class_nb = 0;

    // ---- results of the last run
    const tq_symb_run& last_run() const { return run_; }
    // The same through a const module; a module that is not const runs
    // (dg_mod_gen::run, kept visible here).
    const tq_symb_run& run() const { return run_; }
    using tq_mod_prj::run;
    // The symbol every entity's symbol is cloned from; never null once
    // constructed.
    kel_vgroup* symbol_template() const { return symbol_template_.get(); }
    // The first parent's map and entities (borrowed), null before a run.
    kel_vect_list* input_map() const { return output_map; }
    kel_list* input_entities() const { return output_entities; }
    // The number of unavailable inputs per map position (owned); null
    // before a run.
    const std::uint8_t* unavailable_counts() const { return output_unavailable; }
    std::uint32_t unavailable_counts_size() const { return unavailable_count; }

private:
    // Rebuilds the template from symbol_nb (empty when a library or image
    // picture is missing).
    void rebuild_template();
    // The run after the clearing; false on failure.
    bool compute_symbols();
    // The run's failure: input_types emptied, the run state reset.
    void fail_inputs();

    kel_owned<kel_string> lib_symbol_name_;
    kel_owned<kel_path> path_symbol_;
    kel_owned<kel_string> symbol_text_;
    kel_owned<kel_string> symbol_text_font_;
    kel_owned<kel_list> fills_;
    kel_owned<kel_gstroke> stroke_;
    kel_owned<kel_string> title_;
    kel_owned<kel_gstroke> text_color_;
    kel_owned<kel_string> caption_font_;
    kel_owned<kel_string> prop_title_;
    kel_owned<kel_vgroup> symbol_template_;
    tq_symb_run run_;
};
