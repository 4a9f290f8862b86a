// The page composition module (family 105, "Displaying"): the last step of
// a thematic map. It has no output; its result is the page, a set of
// layers in the map view of its result pane: the maps of the
// representation modules linked to it (one above the other), a frame
// around the map, their legends to the right of the map, the scale bar,
// two comments, the orientation mark and the title.
//
// Model. Every parent is a representation module (tq_mod_prj, output type
// 6). The module keeps one layer record (tq_layer) per representation that
// has layers in the view, in parent order after each composition, and one
// record per page item (title, comment 1, comment 2, scale, orientation,
// map frame), each holding the number of its layer (-1: none). Every
// legend element and page item is one group holding an invisible
// reference point (kel_vref); when the user drags it, the point moves with
// it, and the next composition rebuilds the item where the point stands.
// Positions saved with the document ("drw_element_positions") go into two
// position tables (legends and page items by key, dragged map symbols by
// module and identifier) that serve until the layers exist again. After
// every composition no legend meets another legend, a page item or a
// module's drawing, at the size it may be drawn at on any device (see
// settle_legends), but for what the user chose: a legend the user placed by
// hand stays where the user put it, over the maps and the map frame the
// page showed when it was dropped there, while nothing else that stands
// before it (a page item, a drawing that came since, a legend placed by
// hand later) covers that place. The places a document brings are the
// user's layout too: the first composition that lays a legend out from
// them keeps it over the maps and the frame it meets there, and it counts
// as placed by hand from then on. A legend at a place the page remembers
// from its own placing that is now taken is placed as a new one, and a
// new legend moves off what it meets
// (right of another module's legends or of a drawing, above its own
// module's, below the title; with no free place there, beside the page's
// legends, right of them u above the map's bottom). The window is fitted to
// the page when such a legend lands out of the user's view; legends of
// automatic height read at the page's legend text size.
//
// The view. The page lives in a kel_view_model borrowed from the result
// pane (the window is one); without a view the composition fails with
// "err_mod_param_not_set". Whoever lends the view takes it back
// (set_view(nullptr)) before the view goes away. A headless page (exports, batch runs, tests)
// gives its view a device area of the page's size in pixels before the
// composition: texts are measured, and the view is zoomed to fit, at that
// scale.
//
// Threads and the layer lock. compute and clear_results run on the
// diagram's worker. The composition first pulls every parent's map
// (running the parents that still have to run) and copies their drawings
// without the view's layer lock; it takes the lock only while it changes
// the layers and the view's mapping (which go together: the objects shown
// measure themselves at it), so the window never waits on a parent's
// computation, and a paint, which reads the mapping under the same lock,
// shows the page before the composition or after it, never a mapping the
// composition passes through (the fit its texts are measured at). Text
// is measured through the view's thread-safe measuring service. The
// objects of a map layer that a composition replaces are not destroyed:
// the module keeps them, out of the view, and the next composition makes
// its copies in them (memory for one more copy of the maps between
// compositions, no allocation per object in the next one); a module that
// hands its drawing over (tq_mod_prj::copy_drawing) gives the layer the
// drawing's own objects instead of copies. A map layer is
// not replaced at all when its drawing only changed its paint since the
// copies were made (repaint_module_map): its copies are repainted. After the
// lock is released the repaint hook given with the view is called on the
// worker: a window queues its repaint to the GUI thread. save_parameters
// reads the layers under the lock (taken unless the caller holds it).
//
// Failures. "err_draw_no_map" when no parent has a drawing with an extent,
// "err_mod_param_not_set" without a view; the engine then runs
// clear_results, which takes the module's layers out of the view. The
// positions of the items are kept in the position tables across such a
// failure, so the next composition puts them back where the user left
// them. A stop request ends the composition after the current parent
// (without page items when it comes while the maps are copied) and fails
// it.
//
// Scale bar. A length given by the user is drawn exactly. The automatic
// length (5 layout units) is rounded up to a length its labels state
// exactly: the shortest 1, 2 or 5 times a power of ten, not below 5 units,
// whose labels at the ticks all come out exact with the decimals shown.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/graphics/graphic_attributes.h"
#include "base/graphics/vector.h"
#include "base/text/string.h"
#include "engine/module/app_module.h"
#include "modules/area/prj/mod_prj.h"

class kel_data_tree;
class kel_dt_displayer;
class kel_error;
class kel_vgroup;
class kel_view_model;
class kel_vtext;
class tq_mod_prj;

// Scale bar forms.
enum class tq_scale_form : std::uint16_t {
    line = 1,          // a base line with ticks
    blocks = 2,        // one row of alternating blocks
    checkerboard = 3,  // two rows of alternating blocks
};

// The page items that have a layer record of their own.
enum class tq_page_item : std::uint8_t { title, comment1, comment2, scale, orientation, map_frame };
inline constexpr std::size_t tq_page_item_count = 6;

// One layer record: a representation module's map and legend layers, or
// one page item's layer (the item layer).
struct tq_layer {
    tq_mod_prj* module = nullptr;  // borrowed; null for the page items
    kel_string name;               // the module's name, or the item's
    bool visible = true;           // false hides the record's layers
    std::int32_t map_layer = -1;   // view layer of the module's map; -1 none
    std::int32_t item_layer = -1;  // the legend layer, or the page item's layer
    // What the map layer's copies were made of: the drawing's shape number
    // (0: none), the layer (by id), its list's change count and the view's
    // count of the user's edits then.
    std::uint64_t copied_shape = 0;
    std::uint64_t copied_layer_id = 0;
    std::uint64_t copied_changes = 0;
    std::uint64_t copied_edits = 0;
};

// A kept position.
struct tq_kept_position {
    bool used = false;  // the map symbol table: applied by the last composition
    kel_vector position;
};

// Keyed by UTF-8 text: "<module>:<element>" or "!title" ... for legends and
// page items, "<module with ' and ;>:<identifier>" for map symbols.
using tq_position_table = std::map<std::string, tq_kept_position>;

class tq_mod_export : public tq_mod_gen {
public:
    explicit tq_mod_export(dg_mod_group* group);
    ~tq_mod_export() override;

    // No output; 1 to 100 parents of data type 6 (drawing).
    void declare_ports() override;
    // Composes the page (see the top of this file). False on failure or
    // after a stop request.
    bool compute() override;
    // Takes every layer of the module out of the view (the positions of
    // its legends and page items go into the legend position table first)
    // and forgets the layer records.
    void clear_results() override;
    // The engine's keys, keys 1 to 35, then the kept positions: from the
    // view after a successful composition, else the ones last loaded.
    kel_data_tree* save_parameters() override;
    // Always true for a tree; missing keys and keys of another type keep
    // their fields, values out of range are brought into range. The
    // legends' places of a tree that holds kept positions are the user's
    // layout (document_places_).
    bool load_parameters(kel_data_tree* tree) override;
    const char* const* icon_picture() override;

    // Appends to the messages the values the displayer's columns hold for
    // the entity with that identifier; nothing when it cannot be found, nor
    // in the sheet of a matrix, whose rows are pairs of entities.
    virtual void describe_entity(kel_dt_displayer* displayer, const kel_string* identifier, kel_error* messages);
    // Empties both position tables and forgets which legends the user
    // placed by hand, and over what, and which places a document brought;
    // the layers are not touched.
    void reset_positions();

    // ---- what the map pane asks (tq_mod_gen)
    // set_view with the repaint hook; always true.
    bool set_page_view(kel_view_model* view, std::function<void()> repaint) override;
    // The name of the map layer of a linked module (the module's name);
    // null for the legends, the page items and any other number.
    const kel_string* page_layer_name(std::int32_t layer_number) override;
    // The map symbol table's entry for map_symbol_key(layer name,
    // identifier), made when missing, takes the point and is marked used
    // (so it is saved before the next composition too). False without an
    // identifier or when the key cannot be made.
    bool keep_moved_object(const kel_string* layer_name, const kel_string* identifier,
                           const kel_vector& anchor) override;
    // reset_positions.
    void clear_moved_objects() override { reset_positions(); }
    // A legend's reference point stands elsewhere than the last composition
    // left it (beyond place_tolerance_); a legend the page never placed
    // does not count.
    bool legend_moved_by_user() override;

    // ---- the view
    // Borrowed (null: none); the repaint hook runs on the worker after
    // each composition, once the layer lock is released. Set between
    // commands, while the worker leaves the module alone.
    void set_view(kel_view_model* view, std::function<void()> repaint = {});
    kel_view_model* view() const { return view_; }

    // ---- parameters (keys 1 to 35)
    kel_string title_text, comment1_text, comment2_text;
    double scale_value = 0.0;  // 0: automatic
    kel_string scale_unit;
    std::int16_t scale_before = 10;
    std::int16_t scale_after = 0;
    tq_scale_form scale_form = tq_scale_form::line;
    std::uint16_t scale_points = 1;  // intermediate points, 0 to 4
    bool scale_middle_text = false;
    bool scale_invert_colors = false;
    std::int32_t orientation = 90;  // degrees, counter-clockwise from x
    bool display_title = true;
    bool display_comment1 = false;
    bool display_comment2 = false;
    bool display_scale = false;
    bool display_orientation = false;
    kel_gstroke title_color, comment_color, scale_color, orientation_color;
    bool title_back_square = false;
    bool comment_back_square = false;
    bool scale_back_square = false;
    bool orientation_back_square = false;
    bool map_back_square = false;
    kel_string title_font, comment_font, scale_font, orientation_font;
    // Text heights in map units, 0 automatic; written back when automatic.
    double title_height = 0.0;
    double comment_height = 0.0;
    double scale_height = 0.0;
    double orientation_height = 0.0;
    bool auto_size = true;

    // ---- the page model
    const std::vector<std::unique_ptr<tq_layer>>& layer_records() const { return records_; }
    tq_layer* find_record(const tq_mod_gen* module) const;
    tq_layer& page_item(tq_page_item item) { return items_[static_cast<std::size_t>(item)]; }
    // The map pane writes the map symbol table after the user dragged
    // symbols, between compositions.
    tq_position_table& legend_positions() { return legend_positions_; }
    tq_position_table& map_positions() { return map_positions_; }
    const kel_data_tree* saved_positions() const { return saved_positions_.get(); }
    // The parents' maps of the last change of the page extent.
    const std::vector<const kel_vect_list*>& parent_maps() const { return parent_maps_; }
    // Symbol-like representations (proportional and qualitative symbols,
    // portions, histograms, values, pies) keep their map layers unlocked.
    static bool is_symbol_like(const tq_mod_gen* module);
    // The keys of the position tables: module name (double quotes made
    // single) + ":" + element; module name (also ":" made ";") + ":" + id.
    static std::string legend_key(const kel_string* module_name, const kel_string* element);
    static std::string map_symbol_key(const kel_string* module_name, const kel_string* identifier);

    // ---- composition steps (the layer lock held by the caller)
    // Rebuilds the module's map layer from a copy of its drawing (a given
    // copy is taken over; null: made here).
    void draw_module_map(tq_mod_prj* module, kel_vect_list* copy = nullptr);
    // Repaints the copies of the module's map layer from its drawing, when
    // they are copies of that drawing at its present shape number
    // (tq_mod_prj::drawing_shape) in a layer nobody changed since: the same
    // layer, still locked, its list unchanged, no edit of the user's in the
    // view (kel_view_model::object_edits), copies the module repaints
    // (tq_mod_prj::repaint_copies): their stroke and fill colours, dashes,
    // hatches and gradients become the drawing's; the layer takes the
    // module's name. False, when any of it does not hold, with some copies
    // perhaps repainted: the caller copies the drawing again.
    [[nodiscard]] bool repaint_module_map(tq_mod_prj* module);
    // Rebuilds the module's legend layer, its elements from (right edge +
    // 2 u, base y + u) up; the right edge moves past the legends that took
    // their default place.
    void place_module_legend(tq_mod_prj* module, const kel_bounds& map_bounds, double& right_edge, double base_y);
    // Maps in parent order, then legends in parent order, then the other
    // layers; each record's layers shown or hidden by its visible flag.
    void order_layers();
    // Deletes the module's layers and its record; the places of its
    // legends stay in the legend position table for its return.
    void remove_module_layers(const tq_mod_gen* module);
    // Four black hairlines along the map bounds, in a layer of their own.
    void draw_map_frame(const kel_bounds& map_bounds);
    // The union of the boxes of the list's objects; the zero box when the
    // list is empty or null.
    static kel_bounds objects_extent(const kel_vect_list* objects);
    // The map bounds grown on every side by 12 percent of their larger
    // side: the view's extent when the parents' maps change.
    static kel_bounds page_extent(const kel_bounds& map_bounds);
    // The scale bar, comments, orientation mark and title.
    void place_page_items(const kel_bounds& map_bounds);
    // The scale bar's layer, its group starting at p; the box it takes.
    // Its labels never crowd one another: intermediate labels are left out
    // (their ticks stay) until every two neighbours lie at least a quarter
    // of the label height apart.
    kel_bounds build_scale_bar(double u, const kel_vector& p);
    // One legend element as one group in the new legend layer (see
    // page/legend_layout.cpp); the group is kept for settle_legends.
    void arrange_legend_element(std::uint16_t new_layer, std::int32_t previous_layer, double& right_edge,
                                kel_vector& position, double u, const kel_vect_list* graphics, kel_data_tree* element,
                                const kel_string* module_name, const kel_bounds& map_bounds);
    // Settles every legend arranged since the last call so that none meets
    // another legend, a page item or a drawing of the page (an object of a
    // shown map layer, the map frame), each as large as it may be drawn
    // (tq_page::drawn_box), but for the drawings a legend placed by hand was
    // dropped over. The page items and the drawings stand. Then the legends
    // at a kept place, those the user placed by hand first (the last placed
    // first), then the remembered ones and those at a place a document
    // brought in the page's order: each stays unless its place meets what
    // stands already (for one placed by hand, the drawings it was dropped
    // over left aside; for one at a document's place, the drawings it meets
    // now, which it is then taken to be placed over by hand), and is then
    // placed as a new one from its default place. Then the new legends in
    // the page's order: each goes above its own module's, right of another
    // module's or of a drawing (the module's later legends going along),
    // below a page item over it or above one under it while it stays within
    // the page's height; where that frees it nowhere, beside the page's
    // legends: in their row, u above the map's bottom, right of every legend
    // (right of everything on the page when even that meets something).
    // Remembers where each legend stands and which drawings the page shows,
    // forgets the arranged legends, and answers the box the legends it
    // placed may cover (none when every legend kept its place). Runs once
    // the composition placed the maps, the page items and every legend.
    std::optional<kel_bounds> settle_legends(const kel_bounds& map_bounds);

    // The length of an automatic scale bar of at least `length`, divided
    // into `parts` equal parts: the shortest of 1, 2 or 5 times a power of
    // ten whose labels (k / parts of it) are all written exactly with that
    // many decimals.
    static double automatic_scale_length(double length, std::int16_t decimals, std::uint16_t parts);
    // The number as the scale labels write it.
    [[nodiscard]] bool format_scale_number(double value, kel_string& out) const;

private:
    // The scale bar of that length with a label at every `label_step`-th
    // intermediate point only (1: every one; more than the points: none);
    // `crowded` tells whether two neighbouring labels lie closer than the
    // margin build_scale_bar asks for.
    kel_bounds lay_scale_bar(const kel_vector& p, double length, std::uint16_t label_step, bool& crowded);
    // Fits the page into the view's device area (the window's client area).
    void zoom_to_fit_window();
    // A view mapping, as set_mapping takes it.
    struct kept_mapping {
        kel_bounds area, extent, visible;
        double zoom = 1.0;
    };
    // Fits the maps and the frame into the view's device area, as a fresh
    // composition does before it places its legends and page items; the
    // mapping it replaced, or none when it kept the mapping.
    std::optional<kept_mapping> fit_maps_for_measuring();
    // The numbers of the legend layers and of the page items' layers but
    // the frame's, as the records hold them.
    std::vector<std::int32_t> legend_and_item_layers() const;
    bool has_legend_or_item_layers() const;
    // The kept position of a page item: its layer's reference point when
    // inside the accepting zone, else the table's entry, else the flow
    // position; the item's old layer is deleted.
    kel_vector kept_item_position(tq_page_item item, const char* key, const kel_vector& flow, const kel_bounds& zone);
    // Builds a title or comment item at s; its box.
    kel_bounds build_text_item(tq_page_item item, const kel_string& text, const kel_string& font,
                               const kel_gstroke& colour, double height, bool back_square, const kel_vector& s);
    kel_bounds build_orientation(double height, const kel_vector& s);
    // The group of a page item in a new layer; null when it cannot be made.
    kel_vgroup* new_item_layer(tq_page_item item, const char* name_key);
    // Read the reference points of a record's legend layer, respectively
    // of every legend and page-item layer, into the legend position table;
    // a legend the user moved counts as placed by hand from then on
    // (note_legend_place), though its layer goes. Those entries are the
    // page's own places, no more a document's.
    void keep_legend_positions(const tq_layer& record);
    void keep_item_positions();
    [[nodiscard]] kel_data_tree* positions_from_view();
    void delete_view_layer(std::int32_t& number);
    // Deletes a map layer, its objects kept as the spares of the next
    // composition's copies.
    void take_map_layer(std::int32_t& number);

    // Drawings of the page by identity, whatever the boxes of their objects
    // (a recompute may draw a map a little differently): the map frame,
    // and the maps of the modules by the modules' names.
    struct drawing_set {
        bool frame = false;
        std::vector<std::string> modules;
    };
    // The legend groups arranged since the last settle_legends, in that
    // order, in the view's layers (borrowed); the module's name (borrowed,
    // which tells the modules apart), its key in the position tables,
    // whether it stands at a kept place and whether the user put it there
    // by hand (0: not; else the count of hand placements when it was
    // found: the later, the higher), whether its place is one a document
    // brought (document_places_), the drawings a legend placed by hand may
    // stand over (those the page showed when it was dropped; for a
    // document's place, those it meets at this composition), the minimum
    // corner of its default place, its spacing, the gap between the
    // modules' legends and the box it may cover when drawn
    // (tq_page::drawn_box).
    struct placed_legend {
        kel_vgroup* group = nullptr;
        const kel_string* module = nullptr;
        std::string key;
        bool kept = false;
        std::uint64_t by_hand = 0;
        bool from_document = false;
        drawing_set accepted;
        kel_vector default_corner;
        double spacing = 0.0;
        double gap = 0.0;
        kel_bounds reach;
    };
    std::vector<placed_legend> placed_legends_;
    // What the page remembers of each legend's place between compositions,
    // by key: where the last composition left its reference point, whether
    // the user placed it by hand (as placed_legend::by_hand) and the
    // drawings it was then dropped over. A reference point found elsewhere
    // than the composition left it was moved by the user, over the
    // drawings the last composition showed (shown_drawings_). Not saved: a
    // document's legends come back through the position table, as the
    // places of document_places_.
    struct legend_place {
        kel_vector composed;
        std::uint64_t by_hand = 0;
        drawing_set accepted;
    };
    std::map<std::string, legend_place> legend_places_;
    std::uint64_t hand_placements_ = 0;
    // The keys of the legend position table's entries that the last tree
    // read brought (a document opened, its page's parameters loaded) and
    // that no composition laid out since: the user's layout. The first
    // composition that lays such a legend out from its entry keeps it
    // there over the maps and the frame it meets then (as a legend the
    // user dropped there), placing it anew only when another legend or a
    // page item stands there; it counts as placed by hand from then on. An
    // entry the page writes itself (a module's legends taken off the page)
    // is no document's place.
    std::set<std::string> document_places_;
    // The drawings the last composition left on the page: what the user
    // sees while dragging a legend.
    drawing_set shown_drawings_;
    // How far a reference point may stand from where the last composition
    // left it and count as left there: a millionth of its layout unit.
    double place_tolerance_ = 0.0;
    // The page's record of the legend of that key, whose reference point
    // stands at `anchor`; null when the page never placed it. A point
    // found elsewhere than the last composition left it (beyond
    // `tolerance`) was moved by the user: the legend counts as placed by
    // hand from then on, the last placed, over the drawings the page shows
    // (shown_drawings_).
    const legend_place* note_legend_place(const std::string& key, const kel_vector& anchor, double tolerance);
    std::vector<std::unique_ptr<tq_layer>> records_;
    std::array<tq_layer, tq_page_item_count> items_;
    kel_view_model* view_ = nullptr;
    std::function<void()> repaint_;
    std::vector<const kel_vect_list*> parent_maps_;
    std::vector<std::uint64_t> parent_map_serials_;  // of each map of parent_maps_
    tq_position_table legend_positions_;
    tq_position_table map_positions_;
    kel_owned<kel_data_tree> saved_positions_;
    tq_spare_objects spare_copies_;
};

// The margin around the map bounds of the page extent, in percent of the
// larger side.
inline constexpr double tq_page_margin_percent = 12.0;
