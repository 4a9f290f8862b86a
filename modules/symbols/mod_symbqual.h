// The qualitative-symbol module (family 104, type 613, "Qualitative symbols"):
// one symbol of a fixed size on each map entity, the symbol itself (a
// built-in shape, a library picture, an image file or a text, with its
// fill) chosen by the entity's class.
//
// Input. Exactly one parent: a quantified module (type 9: class c takes the
// descriptions of class c), a qualitative module (type 10: a class takes the
// descriptions at the position of its name in user_qual) or a vector map
// (type 7: every entity takes the first description). Classes, names and
// flags are read at each entity's map position.
//
// Per-class lists. symbols, lib_symbols, name_symbols, path_symbols,
// symb_texts, symb_text_fonts and the fill list describe class 1, 2, ...
// in parallel, user_qual gives the order of the qualitative classes. Each
// run brings the first seven to class_nb entries (adapt_class_lists,
// adapt_class_fills); every reader takes class k at index k of each list,
// each bounded by its own length, so lists of unequal length (a document
// edited by hand) never pair entries of different classes.
//
// Symbols. Library pictures come from the library folder ("symbols" in the
// user folder, listed in the library's name order at each run and at each
// load); a picture is decoded once per class per run and cloned for each
// entity. A missing library picture draws a circle, a missing image file
// the blank picture of tq_mod_prj::make_image_symbol. Each symbol is
// centred on the entity's centroid plus prj_delta and fitted, keeping its
// proportions, into a size x size box; with is_auto_size, size is the
// larger side of the map's box / 20 at each run. A class drawn with a
// symbol uses it only when it is within both the symbols count and, for a
// qualitative input, the class names.
//
// Output. Symbols on points, closed polygons and rectangles in entity
// order, appended to the map drawing; then the legend (symbqual_legend.cpp)
// when prj_show_caption is on.
//
// Failures: "err_mod_input_not_set" (no map or entities, an input without
// its classes, names or flags, another input type), "err_mod_input_all_unavail"
// (every entity unavailable), "err_map_not_surf" (no available entity is a
// point, closed polygon or rectangle); a stop request fails silently. A
// failed run leaves no drawing and no legend; input_type becomes 0 and the
// other parameters stay as they were, brought to the class count.
//
// Threads. compute, build_legend and the web export run on the worker (the
// web export with the worker idle); load_parameters on the interface
// thread while the worker is idle. Compute writes saved keys (the per-class
// lists, user_qual when empty, size with is_auto_size, input_type,
// class_nb), the legend prj_user_string, caption_height and class_nb.
#pragma once

#include <cstdint>
#include <vector>

#include "base/graphics/vector.h"
#include "modules/area/prj/class_fills.h"
#include "modules/area/prj/mod_prj.h"
#include "modules/area/prj/symbol_library.h"
#include "modules/symbols/mod_symb.h"

class kel_gfill;
class kel_gstroke;
class kel_list;
class kel_path;
class kel_vgroup;

// The keys of the parameter tree, in the order save_parameters writes them
// after those of tq_mod_prj.
namespace tq_symbqual_key {
inline constexpr const char* symbols = "symbols";
inline constexpr const char* lib_symbols = "lib_symbols";
inline constexpr const char* name_symbols = "name_symbols";
inline constexpr const char* path_symbols = "path_symbols";
inline constexpr const char* symb_texts = "symb_texts";
inline constexpr const char* symb_text_fonts = "symb_text_fonts";
inline constexpr const char* fill_list = "fill_list";
inline constexpr const char* user_qual = "user_qual";
inline constexpr const char* prj_delta = "prj_delta";
inline constexpr const char* is_auto_size = "is_auto_size";
inline constexpr const char* size = "size";
inline constexpr const char* stroke_thickness = "stroke_thickness";
inline constexpr const char* has_fill = "has_fill";
inline constexpr const char* stroke = "stroke";
inline constexpr const char* has_stroke = "has_stroke";
inline constexpr const char* prj_show_caption = "prj_show_caption";
inline constexpr const char* prj_title_string = "prj_title_string";
inline constexpr const char* is_prec_auto = "is_prec_auto";
inline constexpr const char* prj_precision_before = "prj_precision_before";
inline constexpr const char* prj_precision_after = "prj_precision_after";
inline constexpr const char* halign = "halign";
inline constexpr const char* col_nb = "col_nb";
inline constexpr const char* text_color = "text_color";
inline constexpr const char* has_back_square = "has_back_square";
inline constexpr const char* right_pos = "right_pos";
inline constexpr const char* caption_font = "caption_font";
inline constexpr const char* caption_auto_height = "caption_auto_height";
inline constexpr const char* caption_height = "caption_height";
inline constexpr const char* caption_space = "caption_space";
inline constexpr const char* class_invert = "class_invert";
inline constexpr const char* caption_text = "caption_text";
inline constexpr const char* prj_is_auto_strings = "prj_is_auto_strings";
inline constexpr const char* prj_user_string = "prj_user_string";
inline constexpr const char* input_type = "input_type";
inline constexpr const char* class_nb = "class_nb";
// Every key above, in that order.
inline constexpr const char* all[] = {
    symbols,
    lib_symbols,
    name_symbols,
    path_symbols,
    symb_texts,
    symb_text_fonts,
    fill_list,
    user_qual,
    prj_delta,
    is_auto_size,
    size,
    stroke_thickness,
    has_fill,
    stroke,
    has_stroke,
    prj_show_caption,
    prj_title_string,
    is_prec_auto,
    prj_precision_before,
    prj_precision_after,
    halign,
    col_nb,
    text_color,
    has_back_square,
    right_pos,
    caption_font,
    caption_auto_height,
    caption_height,
    caption_space,
    class_invert,
    caption_text,
    prj_is_auto_strings,
    prj_user_string,
    input_type,
    class_nb,
};
}  // namespace tq_symbqual_key

// The data type of the input of the last run (input_type); none after a
// failure or before any run.
enum class tq_symbqual_input : std::int32_t { none = 0, base_map = 7, quantified = 9, qualitative = 10 };

// Paths a module owns, in their order.
using tq_path_list = std::vector<kel_owned<kel_path>>;

// What the last run read; everything borrowed from the parent (valid while
// it keeps its results), reset by every clearing.
struct tq_symbqual_run {
    bool quantified = false;   // class numbers and thresholds present
    bool qualitative = false;  // class numbers and class names present
    bool base_map = false;     // a plain map, one description for all
    // A class number per map position, from 1.
    const std::int32_t* classes = nullptr;
    std::uint32_t class_count = 0;
    // The unavailable flags, one per map position.
    const std::uint8_t* unavailable = nullptr;
    std::uint32_t unavailable_size = 0;
    // The quantified input's thresholds (class c from c - 1 to c, 0-based).
    const double* thresholds = nullptr;
    std::uint32_t threshold_count = 0;
    // The qualitative input's class names (class c at c - 1).
    const kel_string* const* class_names = nullptr;
    std::uint32_t class_name_count = 0;
};

class tq_mod_symbqual : public tq_mod_prj {
public:
    explicit tq_mod_symbqual(dg_mod_group* group);
    ~tq_mod_symbqual() override;

    // One input in all: quantified (9), qualitative (10) or vector map (7).
    void declare_ports() override;
    bool compute() override;
    // The base clearing, then input_type none and the run state reset.
    void clear_results() override;
    // The base tree, then the 35 keys in their order. Null when memory runs
    // out.
    kel_data_tree* save_parameters() override;
    // Never fails for a tree: the per-class lists are emptied and read up
    // to their first entry of another type; absent keys or keys of another
    // type keep their values; out-of-range values are brought back in.
    bool load_parameters(kel_data_tree* tree) override;
    const char* const* icon_picture() override;
    // The legend (symbqual_legend.cpp).
    void build_legend() override;
    // The web-map contribution (symbqual_web.cpp).
    bool export_web_map(const dg_mod_gen* view, kel_data_tree* module_tree, kel_data_tree* web_tree, tq_web_maps* maps,
                        const kel_path* folder, std::uint16_t map_number, const kel_string* base_name) override;

    // ---- operations
    // Brings the six symbol lists to class_nb entries: new codes count from
    // the list's length (17 followed by 0), new library numbers 1, 2, ...
    // (back to 1 after the library count), new library names from the
    // library listing, empty paths and texts, the default font; then codes
    // outside -3..17 become 0 and library numbers outside 1..count 1.
    void adapt_class_lists();
    // Brings the fill list to class_nb fills, new ones in the default class
    // colours of their positions.
    void adapt_class_fills();
    // The label of a class in the form of caption_text; a new string
    // (caller owns), null when memory runs out.
    [[nodiscard]] kel_string* format_class_interval(const kel_string* low, const kel_string* high, bool last) const;
    // The symbol of class v (1-based) at unit size, styled as the map and
    // the legend draw it, each per-class list read at v and bounded by its
    // own length: a library picture whose file is missing gives the
    // circle. A new group (caller owns); null when memory runs out.
    [[nodiscard]] kel_vgroup* make_class_symbol(std::uint32_t v) const;
    // Lists the library folder again (its entries in the library's name
    // order); the library count follows.
    void list_library();
    // The number of entries of the last listing of the library folder.
    std::uint32_t library_count() const;
    // The path of the listing's entry at a 1-based position; null beyond.
    const kel_path* library_entry(std::uint32_t position) const;
    // The library folder, fixed at construction; null without user folder.
    const kel_path* library_folder() const { return library_folder_.get(); }

    // ---- parameters (keys of the same names)
    std::vector<tq_symb_kind> symbols;
    std::vector<std::int32_t> lib_symbols;
    tq_text_list name_symbols;
    tq_path_list path_symbols;
    tq_text_list symb_texts;
    tq_text_list symb_text_fonts;
    // The fills (kel_gfill, owned by the module), class 1 first.
    kel_list* fill_list() const { return fills_.get(); }
    // The fill at a 1-based position; null beyond the list.
    kel_gfill* fill_at(std::uint32_t position) const;
    // Appends a copy of the fill; false when memory runs out.
    [[nodiscard]] bool append_fill(const kel_gfill& fill);
    void clear_fills();
    tq_text_list user_qual;
    kel_vector prj_delta;
    bool is_auto_size = true;
    double size = 1.0;
    double stroke_thickness = 0.0;
    bool has_fill = true;
    kel_gstroke* stroke() const { return stroke_.get(); }
    bool has_stroke = true;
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
    bool class_invert = false;
    tq_class_label_form caption_text = tq_class_label_form::brackets;
    bool prj_is_auto_strings = true;
    tq_text_list prj_user_string;
    // Written for the panel, never read back.
    tq_symbqual_input input_type = tq_symbqual_input::none;
    std::int32_t class_nb = 0;

    // ---- results of the last run
    const tq_symbqual_run& last_run() const { return run_; }
    // The parent's map and entities (borrowed), null before a run.
    kel_vect_list* input_map() const { return output_map; }
    kel_list* input_entities() const { return output_entities; }

private:
    // The run after the clearing; false on failure.
    bool compute_symbols();

    kel_owned<kel_path> library_folder_;
    tq_symbol_listing listing_;
    kel_owned<kel_list> fills_;
    kel_owned<kel_gstroke> stroke_;
    kel_owned<kel_string> title_;
    kel_owned<kel_gstroke> text_color_;
    kel_owned<kel_string> caption_font_;
    tq_symbqual_run run_;
};
