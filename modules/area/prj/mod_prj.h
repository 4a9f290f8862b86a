// The base of every representation module (family 104: fills, outlines,
// symbols, charts, labels, the background image and the others): what a
// representation draws and how it describes its legend to the page
// composition.
//
// Model. Beside the slots of tq_mod_gen a representation owns
// - the map drawing: the objects it draws over the map (restyled clones of
//   map objects, symbols, images), appended by the derived compute;
// - the legend graphics: one object per legend row (swatch or symbol);
// - the legend tree: one child per legend element, in the format of
//   prj/legend_tree.h, which refers to the graphics by 1-based position;
// - the legend origin, saved as "caption_origin" and restored, nothing
//   more.
// The drawing, the graphics and the legend tree are results: every
// clearing (each run starts with one, a failed run ends with one) empties
// them, and the legend is rebuilt after each successful compute of a
// module whose legend is shown. The legend tree is never saved. The page
// composition draws copies of the drawing and of the graphics, never the
// module's own objects.
//
// Handing the drawing over. A module that can make its drawing again from
// what it keeps of its last compute (can_hand_over_drawing, remake_drawing)
// gives the page its drawing itself as the page's copy (copy_drawing)
// instead of a copy of every object: a map's worth of objects is then held
// once, not twice. The drawing is then the page's; the module holds an
// empty list, its box kept (drawing_bounds), and makes the drawing again,
// of new objects, when next asked for it (map_drawing) or for another copy
// (a second page, a page copying again). Its shape number stays, so that
// the page repaints its copies after a compute that only repaints the
// drawing (repaint_copies reads what the module kept, not the objects).
// The next clearing ends the handing over.
//
// Drawing shape. A number (drawing_shape) stands for the drawing's objects
// and everything of them but their paint: each clearing moves it to a
// number no drawing of the process had; a compute that keeps the objects
// of its last drawing and only repaints them (another fill colour or
// hatch) puts the old number back (keep_drawing_shape). Copies made while
// the drawing had a number differ from the drawing, while the number
// stays, in their paint at most, so the page repaints its copies instead
// of copying the drawing again.
//
// Ports. Output data type 6 (drawing), no input by default: each module
// declares its own after calling the base.
//
// Parameters. The "module" tree of the engine, then "caption_origin"
// (vector) and, only after a successful run, "map_bounds" (bounds): the
// union of the output maps of the parents in parent order, an empty box
// when none has a map; the parameter panels size their defaults from it.
//
// Shared services (plain functions, no module state): the default colours
// of qualitative classes (prj/class_colours.cpp) and the symbols as group
// objects (prj/symbol_objects.cpp), built from the geometry of the 18
// built-in symbol shapes and of image symbols (prj/symbol_shapes.h).
//
// Web-map package. export_web_map is the contribution of a module to the
// package (see tq_web_maps below); the base writes the module's output map
// once per package and adds the module's layer to the view's entry of the
// layer collection; representation modules add their data, their
// thresholds and their styles.
//
// Threads. Compute, build_legend and the web export run on the diagram's
// worker; the page composition reads the drawing and the legend on the
// same thread after the module has run.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/graphics/vector.h"
#include "engine/module/app_module.h"
#include "engine/module/web_maps.h"
#include "geometry/objects/vect_list.h"

class kel_color;
class kel_data_tree;
class kel_path;
class kel_string;
class kel_vgroup;

// Disposes of a list that owns its objects: the objects, then the list.
struct tq_owned_objects_deleter {
    void operator()(kel_vect_list* list) const;
};
using tq_object_list = std::unique_ptr<kel_vect_list, tq_owned_objects_deleter>;
// An empty list that owns its objects; null when it cannot be made.
tq_object_list tq_make_object_list();
// A new empty list with the key, header flag and side tables of the list
// (what kel_vect_list::clone copies besides the objects); null when it
// cannot be made.
[[nodiscard]] kel_vect_list* tq_empty_copy_of_list(const kel_vect_list& list);

// Texts a module owns, in their order (class names, user labels).
using tq_text_list = std::vector<kel_owned<kel_string>>;
// A copy of the text (an empty one for null); null when memory runs out.
kel_owned<kel_string> tq_copy_text(const kel_string* text);
// The texts as the string list "key" of the tree (null texts written
// empty); false when memory runs out.
[[nodiscard]] bool tq_put_owned_texts(kel_data_tree* root, const char* key, const tq_text_list& texts);
// The string list "key" of the tree, copied into the texts (emptied
// first); an absent key, or one of another type, leaves them.
void tq_read_owned_texts(kel_data_tree* tree, const char* key, tq_text_list& texts);

// The font of the family's texts until the user chooses one.
inline constexpr const char* tq_default_font = "family:Arial-face:medium-size:12";

// The objects of a result that is being let go, kept so that the copies of
// the next one are made in them (kel_vect_object::clone_into) instead of
// new objects: handed out in their order, each with the list node it came
// in, those never used disposed of with the set. The set owns its objects,
// which belong to no other list and no view.
class tq_spare_objects {
public:
    tq_spare_objects();
    ~tq_spare_objects();
    tq_spare_objects(const tq_spare_objects&) = delete;
    tq_spare_objects& operator=(const tq_spare_objects&) = delete;

    // Takes every object of the list (left empty), with its node, after
    // those held.
    void take_all(kel_vect_list& list);
    // The same for a list the caller hands over (the set disposes of it):
    // while the set is empty the list itself becomes its spares.
    void take_list(kel_vect_list* list);
    // The copy clone makes of the object, made in the next spare when its
    // class can. Null on failure.
    [[nodiscard]] kel_vect_object* copy_of(const kel_vect_object& object);
    // Appends a copy copy_of gave to the list: the spare itself moves there
    // with its node; a new object is appended (false, the copy still the
    // caller's, when that fails).
    [[nodiscard]] bool append(kel_vect_list& list, kel_vect_object* copy);
    // A copy of the list as kel_vect_list::clone makes it (key, header
    // flag, side tables, every object that can be copied), its objects made
    // by copy_of. Null when the list cannot be made.
    [[nodiscard]] kel_vect_list* copy_of_list(const kel_vect_list& list);
    // Puts every spare not handed out back at the end of the list, in
    // order, with its node.
    void return_all(kel_vect_list& list);
    // Disposes of the spares not handed out.
    void discard_all();
    // The spare objects not handed out.
    std::size_t size() const;

private:
    // The first spare object, nodes without object dropped.
    kel_vect_object* front();

    kel_owned<kel_vect_list> spares_;
};

class tq_mod_prj : public tq_mod_gen {
public:
    // Family 104; the derived module sets its type, name and parameters.
    // Invalid when a list or the legend tree cannot be made.
    explicit tq_mod_prj(dg_mod_group* group);
    ~tq_mod_prj() override;

    // Output type 6 (drawing), every count and both totals 0.
    void declare_ports() override;
    // Draws nothing and succeeds.
    bool compute() override;
    // The engine's clearing, then the legend graphics, the drawing and the
    // legend tree emptied.
    void clear_results() override;
    // The engine's tree, then "caption_origin" and, after a successful
    // run, "map_bounds". Null when memory runs out.
    kel_data_tree* save_parameters() override;
    // The engine's keys, then the legend origin from a "caption_origin" of
    // type vector (any other type, or none, keeps the origin). Always true
    // for a tree.
    bool load_parameters(kel_data_tree* tree) override;

    // Rebuilds the legend; overrides start by emptying the legend graphics
    // and the legend tree. The base leaves no legend.
    virtual void build_legend();

    // The module's contribution to a web-map package: the view module (the
    // page composition it is drawn in), the module's parameter tree as
    // placed in the package, the package tree, the export's shared maps,
    // the package folder, the module's map number and the package's base
    // name. The base:
    // 1. runs the module when it has no output map and has not failed;
    //    false when it is not done or has no map (web_map_list);
    // 2. names the map file B + "map" + N + ".vxf" unless the map was
    //    written already under another name, and records the name;
    // 3. sets "xml_mappath" ("maps/" + name) on the module tree and, for a
    //    map met for the first time, appends a "basemap" (name, src) to the
    //    package's "basemaps" when present;
    // 4. writes the map into <folder>/maps/<name>;
    // 5. appends the module's "layer" node ("L" + k + 1, basemap,
    //    zoomTarget for the first layer, label and representation = the
    //    module's name) to the view's entry of "layerCollection";
    // and answers whether the map was written.
    bool export_web_map(const dg_mod_gen* view, kel_data_tree* module_tree, kel_data_tree* web_tree, tq_web_maps* maps,
                        const kel_path* folder, std::uint16_t map_number, const kel_string* base_name) override;

    // The view's entry under the package's "layerCollection": the first
    // child whose "name" equals the view's name; null when none.
    static kel_data_tree* find_web_layer_collection(const dg_mod_gen* view, kel_data_tree* web_tree);
    // In that entry, the first "layer" whose "label" equals this module's
    // name; null when none.
    kel_data_tree* find_web_layer(const dg_mod_gen* view, kel_data_tree* web_tree) const;
    // Under the package's "representations", the first "representation"
    // whose "name" equals this module's name; null when none.
    kel_data_tree* find_web_representation(kel_data_tree* web_tree) const;

    // ---- shared services
    // The shared colour of the class at a 0-based position (the low 16
    // bits count): a fixed table up to 55, a formula beyond. Null only
    // outside the colour pool's life.
    static const kel_color* default_class_colour(std::int32_t index);
    // The built-in symbol of that code (0 to 17; any other code gives the
    // circle) as a new group the caller owns: its members in design
    // coordinates, ellipses as full ellipses (kel_varc), rectangles
    // (kel_vrect) and closed polygons (kel_vpoly), without colour; the
    // callers centre, scale and style the group. Null when memory runs out.
    [[nodiscard]] static kel_vgroup* make_builtin_symbol(std::int16_t code);
    // A new group holding one image whose picture is read from the file by
    // its name's ending (JPEG, PNG, GIF); another ending, or a file that
    // cannot be read, gives a blank 10 x 10 true-colour picture and no
    // message. The image keeps its minimum corner and is sized 10 wide and
    // high in the picture's proportions. Null when memory runs out.
    [[nodiscard]] static kel_vgroup* make_image_symbol(const kel_path* file);

    // ---- results and state
    // The drawing, made again first when it was handed over (see the top
    // of this file; it is then empty when that fails).
    kel_vect_list* map_drawing() const;
    // The drawing's shape number (see the top of this file); never 0.
    std::uint64_t drawing_shape() const { return drawing_shape_; }
    // The drawing's box, also while the drawing is handed over; null
    // without a drawing list.
    const kel_bounds* drawing_bounds() const;
    // The page's copy of the drawing, a new list the caller owns: the
    // drawing itself, handed over, when the module can make it again (see
    // the top of this file), else the copy tq_spare_objects::copy_of_list
    // makes, its objects made in the spares. Null without a drawing or
    // when the list cannot be made.
    [[nodiscard]] kel_vect_list* copy_drawing(tq_spare_objects& spares);
    // Gives copies of the drawing made while its shape number was the
    // present one the drawing's present stroke and fill colours, dashes,
    // hatches and gradients (a record already holding its value is left
    // alone). False, with some copies perhaps repainted, when the copies
    // are not as many as the drawing's objects or one is not of the class
    // and box of its drawing object: the caller copies the drawing again.
    [[nodiscard]] virtual bool repaint_copies(kel_vect_list& copies) const;
    kel_vect_list* legend_graphics() const { return graphics_.get(); }
    kel_data_tree* legend_tree() const { return legend_.get(); }
    const kel_vector& legend_origin() const { return legend_origin_; }
    void set_legend_origin(const kel_vector& origin) { legend_origin_ = origin; }

protected:
    // The map export_web_map writes: the output map; a module that draws
    // a map of its own (the cartogram) gives its drawing.
    virtual kel_vect_list* web_map_list() { return output_map; }
    // Deletes the legend graphics and every legend element.
    void clear_legend();
    // Says that the drawing holds the very objects it held when its shape
    // number was `shape`, in the same order, with the same geometry,
    // identifiers, names, groups and states: only their stroke and fill
    // colours, dashes, hatches and gradients may have changed since.
    void keep_drawing_shape(std::uint64_t shape) { drawing_shape_ = shape; }
    // The union of the parents' output maps in parent order; the empty box
    // when none has a map.
    kel_bounds parent_map_bounds();
    // The drawing list as it stands: empty while handed over, never made
    // again here. What a compute fills.
    kel_vect_list* own_drawing() const { return drawing_.get(); }
    bool drawing_handed_over() const { return handed_over_; }
    // After the clearing of a compute that only repainted a drawing handed
    // over (keep_drawing_shape): the drawing stays the page's, its box the
    // one handed over.
    void keep_handed_over() { handed_over_ = true; }
    // The module keeps what makes its present drawing again. The base
    // keeps nothing.
    virtual bool can_hand_over_drawing() const { return false; }
    // Appends the objects of the drawing, made again as the last compute
    // made them, to the list, in the spares where their classes allow.
    // False when memory runs out (the list then holds what was made).
    [[nodiscard]] virtual bool remake_drawing(kel_vect_list& into, tq_spare_objects& spares) const;

private:
    kel_vector legend_origin_;
    tq_object_list drawing_;
    std::uint64_t drawing_shape_;
    // The drawing is the page's (see the top of this file); a reader on the
    // worker takes it back through map_drawing.
    mutable bool handed_over_ = false;
    kel_bounds handed_bounds_;
    tq_object_list graphics_;
    kel_owned<kel_data_tree> legend_;
};
