// The symbol clouds module (family 104, type 612, "Clouds"): a dot-density
// map. Every surface entity of the base map receives, for each numeric
// input, floor(value + 0.5) copies of that input's symbol scattered inside
// it; several inputs give intermixed clouds of different symbols and
// colours.
//
// Inputs. One to 100 numeric parents in link order, all on the very same
// map object, each with one value and one unavailable flag per object of
// that map. The flags are OR-ed: a position any input marks unavailable
// gets no symbol.
//
// Entities. Walking the map in order, an available closed polygon or
// rectangle opens an entity, joined by every later available surface with
// the same identifier text (exact comparison); a surface without an
// identifier is an entity of its own. The entity's values are read at its
// first object's position. Its count N_k = floor(v_k + 0.5) must lie in
// 0 .. 200; its polygons share it in proportion to their areas
// (cloud_counts.h), and each polygon's symbols come from the geometry's
// scatter (geometry/algorithms/scatter_hull.h), centred on the points,
// fitted into "size" x "size" and given the polygon's identifier and name.
// A polygon too thin to hold its count gets no symbol of that input.
//
// Per-input settings ("symbols" codes, "lib_symbols", "name_symbols",
// "path_symbols", "fill_list") follow the inputs by position and are brought
// to the input count by each run: new codes 3, then count + 5 upwards
// (wrapping from 17 to 3), library numbers count + 1 upwards (1 beyond the
// library), the first names of the library listing, empty paths, default
// class colours. Code -1 draws the library picture named, -3 the image
// file of the input, 0 .. 17 the built-in shapes in the input's fill
// colour, with the module's stroke or without outline. A picture that
// cannot be found or read, or a library name that is not a plain file
// name of the library folder ("a/b.png", ".."), gives the square, in the
// input's fill colour and stroke as the built-in shapes.
//
// Failures (message keys; nothing drawn, no legend): "err_mod_input_not_set"
// (no map or entity list, an input without values or flags, with a value
// count unlike the map's, or on another map), "err_mod_input_all_unavail",
// "err_map_not_surf" (no available surface), "err_cloud_bad_point_nb" with
// 200, the first entity whose count is outside 0 .. 200 and its value,
// "err_mod_input_all_null" (nothing placed). A stop request (polled per object and per polygon) fails without
// a message of its own.
//
// Legend (cloud_legend.cpp): one "elem" element with a 1 x 1 symbol and a
// text per input: the user's text, or the input's name, which also
// completes the user texts. Web map (cloud_web.cpp): the layer's keys, a
// plain representation once per package, and the data file of the
// identified available entities (identifier, each input's value, CR LF).
//
// Runs write saved parameters: "size" (automatic size), the per-input
// lists, "caption_height", "prj_user_string".
//
// Threads: compute, build_legend and the web export on the diagram's
// worker; save and load while no run goes on.
#pragma once

#include <cstdint>
#include <vector>

#include "modules/area/prj/mod_prj.h"
#include "modules/area/prj/symbol_library.h"

class kel_gfill;
class kel_gstroke;
class kel_list;
class kel_path;
class kel_vgroup;

// The symbol codes the module takes: the library picture, an image file and
// the built-in shapes 0 .. 17 (3 is the square). -2 (a text) is not taken.
enum class tq_cloud_code : std::int16_t {
    image_file = -3,
    text = -2,
    library = -1,
    square = 3,
};
// The largest count an entity may ask for, per input.
inline constexpr std::int32_t tq_cloud_max_count = 200;
// A code the module keeps: -3, -1 or 0 .. 17.
constexpr bool tq_cloud_code_valid(std::int32_t code) { return code == -3 || code == -1 || (code >= 0 && code <= 17); }

class tq_mod_cloud : public tq_mod_prj {
public:
    explicit tq_mod_cloud(dg_mod_group* group);
    ~tq_mod_cloud() override;

    // Numeric data, 1 to 100 inputs.
    void declare_ports() override;
    bool compute() override;
    void clear_results() override;
    // The base tree and the 24 keys of the module, "elem_nb" last. Null
    // when memory runs out.
    kel_data_tree* save_parameters() override;
    // Reads every key present with its type, the older single-symbol keys
    // first; then the repairs (non-positive size or legend height become
    // automatic, spacing 0..2, columns 1..12). Always true for a tree.
    bool load_parameters(kel_data_tree* tree) override;
    void build_legend() override;
    // The base contribution, the layer's keys, a plain representation once
    // per package, the data file, "xml_datapath", "xml_datastruct" and the
    // "dataCollection" entry. False when the base fails, the tree lacks the
    // layer or "representations", or the data file cannot be written whole.
    bool export_web_map(const dg_mod_gen* view, kel_data_tree* module_tree, kel_data_tree* web_tree, tq_web_maps* maps,
                        const kel_path* folder, std::uint16_t map_number, const kel_string* base_name) override;
    const char* const* icon_picture() override;

    // Lists the library folder again; the library count follows.
    void refresh_listing();
    // Brings the fill list and the per-input lists to n entries.
    void fit_lists(std::uint32_t n);
    // Input k's symbol (0-based) as drawn before placing: a new group the
    // caller owns, coloured and stroked; null when memory runs out.
    [[nodiscard]] kel_vgroup* make_input_symbol(std::uint32_t k) const;

    // ---- parameters
    std::vector<std::int16_t> symbols;
    std::vector<std::uint16_t> lib_symbols;
    bool is_auto_size = true;
    double size = 1.0;
    double thickness = 0.0;
    tq_text_list name_symbols;
    std::vector<kel_owned<kel_path>> path_symbols;
    bool has_stroke = false;
    bool prj_show_caption = true;
    std::uint16_t col_nb = 1;
    bool has_back_square = true;
    bool right_pos = true;
    bool caption_auto_height = true;
    double caption_height = 0.0;
    std::uint16_t caption_space = 1;
    bool class_invert = false;
    bool prj_is_auto_strings = true;
    tq_text_list prj_user_string;

    // The fills (kel_gfill, owned), input 1 first.
    kel_list* fill_list() const { return fills_.get(); }
    [[nodiscard]] bool append_fill(const kel_gfill& fill);
    void clear_fills();
    kel_gstroke* stroke() const { return stroke_.get(); }
    kel_gstroke* text_color() const { return text_color_.get(); }
    kel_string* prj_title_string() const { return title_.get(); }
    kel_string* caption_font() const { return font_.get(); }
    // The library folder ("symbols" in the user folder); null without one.
    kel_path* symbols_folder() const { return folder_.get(); }
    std::uint32_t library_count() const { return listing_.count(); }
    const tq_symbol_listing& listing() const { return listing_; }

    // ---- results of the last run: the inputs (borrowed values)
    struct input {
        tq_mod_gen* module = nullptr;
        const double* values = nullptr;
        std::uint32_t count = 0;
    };
    const std::vector<input>& inputs() const { return inputs_; }

private:
    bool gather_inputs();
    bool place_all();
    bool write_web_data(kel_path& file) const;

    kel_owned<kel_path> folder_;
    tq_symbol_listing listing_;
    kel_owned<kel_list> fills_;
    kel_owned<kel_gstroke> stroke_;
    kel_owned<kel_gstroke> text_color_;
    kel_owned<kel_string> title_;
    kel_owned<kel_string> font_;
    std::vector<input> inputs_;
};
