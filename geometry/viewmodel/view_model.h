// The view model: everything a map view is besides its window. It holds
// numbered layers of vector objects, maps world coordinates onto a device
// area, guards its layers with the layer lock, keeps the highlight and
// edit-mode settings the objects read while drawing, draws a layer on any
// output device and measures text for the objects laid out in it.
//
// The map canvas window derives from it, so every view operation exists on
// the window too; exports, batch runs, modules and tests use the model
// alone, with no display. Vector objects reach their view only through
// their display record (kel_gdisplay), which points here.
//
// Mapping. The view shows the world rectangle visible_rect (V) in the
// device rectangle device_area (D), with s = pixels_per_world device units
// per world unit. The scale follows from the zoom z and the scrollable
// extent map_extent (E) alone: at zoom 1 the larger side of E is 1000 device
// units long, s = 1000 / L * z with L the width of E when its height is
// smaller than its width, else its height. Without keep_y_direction
// (screens) world y grows upwards and device y downwards, so y is mirrored
// inside V; with it (exports) y is kept. hit_tolerance is ten device units
// in world units: objects snap within it and hit-test with a quarter of it.
// Degenerate inputs (an extent or area without width or height, a scale
// that is not positive) leave the mapping as it was.
//
// Layers. A layer is a kel_vlayer in the layer list, drawn in list order
// (first drawn first), with its own kel_vect_list of objects. Numbers start
// at 1; a new layer takes the highest number plus one, so a number is
// reused once the top layer is deleted. Each layer also gets a layer id that
// no other layer of the process ever gets: records that outlive a layer
// (undo records, search results) name it by id (find_layer_by_id) and so
// never land in a later layer that took the same number. Every object
// attached to the view takes the next drawing order number (its display
// key) from the view's counter.
//
// Ownership. The view owns its layers, their lists and every object in
// them; deleting a layer or the view destroys them. Objects handed to
// add_layer or add_objects_to_layer become the view's; the caller's list is
// left as it was and is dropped without destroying the objects.
//
// Failures. Layer operations given a number no layer has do nothing and say
// so through their result where they have one. add_layer returns null, with
// the layer list unchanged, when the layer or its list cannot be made or no
// number is left.
//
// Threads. The module worker fills and empties layers while the GUI thread
// paints and edits them. Every reader and writer of the layers and of the
// objects in them holds the layer lock (lock_layers .. unlock_layers, or a
// kel_layers_lock); the operations of this class do not take it themselves.
// The lock is not re-entrant: a thread that asks for it again while holding
// it is refused (false) instead of waiting for ever. Painting and other
// GUI handlers use try_lock_layers and skip their work when it fails.
//
// The mapping (E, V, D, the zoom and scale, the scroll state,
// hit_tolerance) belongs with the layers: the objects shown measure and
// draw themselves at it, so a page and its mapping change together. A
// thread that changes it while another may read it holds the layer lock
// (the module worker composing a page in a window's view), and a window
// reads it under the lock wherever it may run while such a thread works
// (its paint, its idle and size turns). Without the lock it is changed
// only by the one thread that uses the view at the time (the GUI thread
// answering its user between two commands of the worker, the exporting
// thread of an off-screen view). A lock holder may pass through other
// mappings (a fit to measure texts in, given back after): none of them is
// seen by a reader that takes the lock, nor by the scroll state's hook,
// which is told once the holder lets go, of the state it leaves.
// mapping_changes lets a window see without the lock whether its picture
// still follows the mapping. Text measuring is safe from any thread (see
// measure_text).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "base/containers/list_view.h"
#include "base/graphics/vector.h"
#include "base/system/object.h"
#include "geometry/devices/device_kind.h"

class kel_color;
class kel_hash_table;
class kel_layer_index;
class kel_screen_device;
class kel_string;
class kel_table;
class kel_text_measurer;
class kel_vect_list;
class kel_vect_object;
class kel_vlayer;
struct kel_text_extent;

// A box in whole device units: its min corner and its size.
struct kel_device_rect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

class kel_view_model : public virtual kel_object {
public:
    // The defaults of a new view: E, V and page_bounds (0, 0)-(1, 1), D
    // (0, 0)-(10, 10), scale 1, zoom 1 within [0.1, 1000], margins 5 and
    // 100 percent, y flipped, no layer. Invalid when the layer list cannot
    // carry its mutex or the identifier set cannot be made.
    kel_view_model();
    // Deletes every layer with its objects.
    ~kel_view_model() override;
    kel_view_model(const kel_view_model&) = delete;
    kel_view_model& operator=(const kel_view_model&) = delete;

    // ================================================================ mapping
    // World point to device point: x' = (x - V.min.x) * s + D.min.x; y' the
    // same with y first mirrored inside V unless keep_y_direction is set.
    // z of the result is 0.
    void world_to_device_point(const kel_vector& world, kel_vector& device) const;
    void device_to_world_point(const kel_vector& device, kel_vector& world) const;
    // The corners converted; when y is mirrored the two y values are
    // exchanged, so min stays below max.
    void world_to_device_rect(const kel_bounds& world, kel_bounds& device) const;
    void device_to_world_rect(const kel_bounds& device, kel_bounds& world) const;
    // Sizes and displacements: scaled, no origin, no mirroring.
    kel_vector world_to_device_vector(const kel_vector& world) const;
    kel_vector device_to_world_vector(const kel_vector& device) const;
    double world_to_device_length(double length) const { return length * pixels_per_world; }
    double device_to_world_length(double length) const { return length * world_per_pixel; }
    // (x, y)-(x + width, y + height).
    static void rect_to_bounds(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                               kel_bounds& out);
    // The min corner and the size, each truncated towards zero.
    static kel_device_rect bounds_to_rect(const kel_bounds& box);

    // Each of these ends with update_mapping.
    void set_map_extent(const kel_bounds& extent);
    void set_device_area(const kel_bounds& area);
    void set_extent_and_device_area(const kel_bounds& extent, const kel_bounds& area);
    void set_mapping(const kel_bounds& area, const kel_bounds& extent, const kel_bounds& visible, double zoom_factor);
    // The zoom, clamped; V keeps its top-left corner.
    void set_zoom_factor(double zoom_factor);
    // The zoom, clamped; V keeps its middle.
    void set_zoom(double zoom_factor);
    // Shows the rectangle, widened to the device's proportions, centred.
    void zoom_to_rect(const kel_bounds& world);
    // Fits every visible layer (and the page in page mode) into a device
    // area of that size at (0, 0), content at the top left.
    void zoom_to_fit(std::uint16_t width, std::uint16_t height);
    // The mapping zoom_to_fit sets for a content of that full extent (the
    // page added in page mode), whatever the layers hold; false (mapping
    // kept, E := content) for a device or extent without area. Not counted
    // as a fit by shows_fitted_mapping.
    [[nodiscard]] bool fit_content(const kel_bounds& content, std::uint16_t width, std::uint16_t height);
    // Whether the mapping is still the one the last zoom_to_fit set: no
    // zoom, scroll or new device area since. A window refits such a view
    // to its new size; any other mapping is the user's and stays.
    [[nodiscard]] bool shows_fitted_mapping() const;
    // E := the full extent of the visible layers; the mapping updated;
    // points and texts resized to the new scale; E := the full extent again.
    kel_bounds update_map_extent();
    // Recomputes V, the scale, the scroll state and hit_tolerance from E, D
    // and the zoom, keeping V's top-left corner and V inside E. The scroll
    // state's hook is told at once, or, when the calling thread holds the
    // layer lock, once it lets go.
    void update_mapping();
    // How many times the mapping was changed (update_mapping, the y
    // direction), counted on: a reader that drew at one count knows, by
    // another, that it has a new mapping to follow. Any thread; the mapping
    // itself is read as the top of this file says.
    std::uint64_t mapping_changes() const { return mapping_changes_.load(std::memory_order_acquire); }
    kel_bounds get_device_area() const { return device_area; }

    // The union of the layer's object boxes; false (out untouched) when the
    // layer is missing or empty.
    bool get_layer_extent(std::uint16_t number, kel_bounds& out) const;
    // The union over the given layers that have a visible state and
    // objects; out starts as the zero box. False when none contributed, or
    // at once (out the zero box) when a layer is not one of this view's.
    bool get_layers_extent(const kel_list& layer_list, kel_bounds& out) const;
    // get_layers_extent over this view's layers; (0, 0)-(200, 200) when
    // that fails or gives a single point.
    void get_full_extent(kel_bounds& out) const;

    // Settings read at the next fit.
    void set_margin_percent(std::uint8_t percent) { margin_percent = percent; }
    void set_scroll_margin_percent(std::uint8_t percent) { scroll_margin_percent = percent; }
    void set_keep_y_direction(bool on) {
        keep_y_direction = on;
        note_mapping_change();
    }
    // The window also paints its background white.
    virtual void set_page_mode(bool on) { page_mode = on; }
    void set_page_bounds(const kel_bounds& box) { page_bounds = box; }

    // ================================================================ layers
    // A new layer holding the given objects (attached to this view in list
    // order), numbered one above the highest, with the state's flags from
    // the arguments and both state numbers 0. Null on failure, nothing
    // added.
    kel_vlayer* add_layer(kel_vect_list* objects, bool locked, bool selectable, bool html, bool visible);
    // add_layer, but the layer takes the objects with the list's nodes: the
    // list is left empty (as it was on failure). Nodes without object are
    // freed.
    kel_vlayer* adopt_layer(kel_vect_list* objects, bool locked, bool selectable, bool html, bool visible);
    // Attaches the objects to the layer and appends them; a layer that
    // imposes its style gives it to each. Nothing when no layer has the
    // number. An object that cannot be appended (out of memory) is left
    // unattached and stays the caller's.
    void add_objects_to_layer(std::uint16_t number, kel_vect_list* objects);
    // Unselects the layer's objects, destroys them, its list and the layer.
    bool delete_layer(std::uint16_t number);
    // Deletes the layer as delete_layer does, but hands its objects over
    // instead of destroying them: the layer's list, which the caller owns
    // with the objects. Their display records still name the deleted layer:
    // the caller removes them (remove_display, which clone_into and
    // disposal do) before the objects are shown or drawn. Null for a
    // missing layer, or a layer without list (deleted all the same).
    [[nodiscard]] kel_vect_list* take_layer_objects(std::uint16_t number);
    kel_vlayer* find_layer(std::uint16_t number) const;
    // The layer with that id, or null once it has been deleted.
    kel_vlayer* find_layer_by_id(std::uint64_t layer_id) const;
    // A new list (caller owns) of the layer's objects themselves: the
    // caller empties it without destroying them. Null for a missing layer.
    kel_vect_list* collect_layer_objects(std::uint16_t number) const;
    // Places the layer right after (or before) the target layer; nothing
    // when either is missing, both are one layer or it already stands
    // there.
    void move_layer(std::uint16_t number, std::uint16_t target, bool after);
    // Rewrite the layer's visible flag, keeping the rest of its state.
    void hide_layer(std::uint16_t number);
    void show_layer(std::uint16_t number);
    // Every object of the layer, then the layer itself: with a colour, that
    // stroke colour (and thickness 0 where there was none); with null, no
    // stroke colour.
    void set_layer_stroke_color(std::uint16_t number, const kel_color* shared);
    void set_layer_thickness(std::uint16_t number, double width);
    // The first reference point of the layer whose identifier equals the
    // text (or the first at all for a null text), members of the layer's
    // groups included, one level deep.
    bool find_reference_point(std::uint16_t number, const kel_string* identifier, kel_vect_object*& out) const;
    // reference_extent := the union of the object lists' boxes of the layers
    // whose state's first number is one of the table's texts (kel_string*
    // holding integers). Unchanged when none matches.
    void set_reference_extent_from_layers(const kel_table* numbers);
    // The first object of any layer whose display key is the key.
    kel_vect_object* find_object_by_key(std::int32_t key) const;
    // Unselects the objects (no notification), takes each out of its layer
    // and destroys it, then empties the given list. Objects not shown in
    // this view are left alone.
    void remove_objects(kel_vect_list* objects);
    // Asks every point object (with a true flag), respectively every point
    // and text object, of every layer to resize itself to the scale.
    void update_scale_dependent_bounds(bool on);
    void update_point_and_text_bounds();

    // The layer list, drawn in order; each node's data is a kel_vlayer and
    // its index the layer's number.
    const kel_list& get_layers() const { return layers_; }
    static kel_vlayer* layer_of(const kel_list_node* node) { return kel_list_item<kel_vlayer>(node); }
    // The layer that receives new objects, or null for the last layer.
    kel_vlayer* active_layer = nullptr;

    // The next drawing order number (display key); the counter moves on.
    std::int32_t take_display_order() { return next_object_key.fetch_add(1, std::memory_order_relaxed); }
    // The first of `count` consecutive numbers, all taken at once.
    std::int32_t take_display_orders(std::uint32_t count) {
        return next_object_key.fetch_add(static_cast<std::int32_t>(count), std::memory_order_relaxed);
    }

    // A count of the user's edits of the objects shown (each recorded
    // move, addition, deletion, attribute, identity or scale change, and
    // each undo or redo of one; not selections): a module that keeps its
    // objects in the view knows by it that nobody changed them. Any thread.
    std::uint64_t object_edits() const { return object_edits_.load(std::memory_order_acquire); }
    void note_object_edit() { object_edits_.fetch_add(1, std::memory_order_acq_rel); }

    // ================================================================ index
    // The spatial index of the layer's objects and the rings of its
    // entities (geometry/viewmodel/layer_index.h), made now when the layer
    // changed since the last one was made. The caller holds the layer lock
    // (or is the only thread that uses the view) and uses the answer while
    // it holds it: the index is made, read and dropped under the lock, as
    // the objects. Null for a layer without list or when memory runs out.
    const kel_layer_index* layer_index(const kel_vlayer& layer) const;
    // Boxes of objects shown were changed by something else than a recorded
    // edit (a relayout, the boxes of points and texts at a new scale): the
    // indexes made before are made again. Any thread.
    void note_object_boxes_changed() { box_changes_.fetch_add(1, std::memory_order_acq_rel); }

    // ================================================================ lock
    // Takes exclusive use of the layers, waiting as long as needed. False,
    // with nothing changed, when the calling thread already holds it: the
    // caller must not unlock for that call.
    bool lock_layers();
    // The same, giving up (false, holding nothing) after five tries 100 ms
    // apart.
    [[nodiscard]] bool try_lock_layers();
    // Releases the lock; false when the calling thread does not hold it.
    bool unlock_layers();
    bool layers_locked_by_this_thread() const;

    // ================================================================ drawing
    // Paints every object of the layer, in list order, with one painter of
    // the device (kel_make_painter) that sees the rings of the layer's
    // entities, so that holes stay unpainted (geometry/objects/
    // entity_rings.h). False when no layer has the number; true otherwise,
    // also for a kind that draws nothing.
    bool draw_layer_to_device(std::uint16_t number, const kel_device_ref& device);
    bool draw_layer_to_device(std::uint16_t number, std::int16_t kind, void* device) {
        return draw_layer_to_device(number, kel_device_ref(kind, device));
    }
    // Paints the mark of a selected object around its device box (rounded
    // to whole units) in the highlight style below: the rectangle through
    // paint_highlight.
    virtual void draw_highlight_box(kel_screen_device* dc, const kel_bounds& device_box);
    // Draws a figure (the callback) in the highlight style. Invert pass,
    // when on: the logical function turned to invert, a solid black brush
    // when there is a highlight fill colour (else none), a solid black pen
    // of the highlight width when there is a highlight stroke colour (else
    // none), the figure, the logical function restored. Colour pass, when
    // on: a brush of the highlight fill colour (or none), a pen of the
    // highlight stroke colour, width and style (or none), the figure. The
    // last pen and brush stay set. Nothing for a null device.
    void paint_highlight(kel_screen_device* dc, const std::function<void(kel_screen_device&)>& figure) const;

    // ================================================================ text
    // Measures the text in the font of the description (a font record's
    // text; null or unknown families fall back to the default face) at the
    // point size. A measurer set with set_text_measurer serves the thread
    // that set it; every other thread, and every thread when none is set,
    // gets the headless measurer, which is safe from any thread.
    [[nodiscard]] bool measure_text(const kel_string* font_description, int point_size, const kel_string* text,
                                    kel_text_extent& out);
    // Not owned; null goes back to the headless measurer alone.
    void set_text_measurer(kel_text_measurer* measurer);

    // ================================================================ fields
    bool page_mode = false;
    std::uint8_t margin_percent = 5;
    std::uint8_t scroll_margin_percent = 100;
    bool keep_y_direction = false;
    // Ten device units in world units.
    double hit_tolerance = 0.0;
    bool scale_dependent_bounds = false;
    bool fixed_horizontal_scroll = false;
    bool fixed_vertical_scroll = false;

    kel_bounds visible_rect{{0, 0, 0}, {1, 1, 0}};
    kel_bounds map_extent{{0, 0, 0}, {1, 1, 0}};
    kel_bounds device_area{{0, 0, 0}, {10, 10, 0}};
    kel_bounds page_bounds{{0, 0, 0}, {1, 1, 0}};
    // The frame of positions in saved undo records.
    kel_bounds reference_extent{{0, 0, 0}, {1, 1, 0}};
    double world_per_pixel = 1.0;
    double pixels_per_world = 1.0;
    double zoom = 1.0;
    double min_zoom = 0.1;
    double max_zoom = 1000.0;
    std::int32_t hscroll_range = 0;
    std::int32_t hscroll_thumb = 0;
    std::int32_t hscroll_position = 0;
    std::int32_t vscroll_range = 0;
    std::int32_t vscroll_thumb = 0;
    // Counted from the top of E.
    std::int32_t vscroll_position = 0;

    // Highlight style of selected objects.
    const kel_color* mark_fill_color = nullptr;
    const kel_color* mark_stroke_color;  // the shared red
    bool mark_inverted_pass = true;
    bool mark_colored_pass = true;
    std::int32_t mark_pen_style = 101;  // the toolkit's dotted pen
    std::int32_t mark_pen_width = 3;

    // Edit-mode colouring, read by the polygon's screen drawing: in edit
    // mode an object whose identifier is not in edit_ids is filled with the
    // first mark colour, one without identifier with the second (each when
    // set and enabled).
    std::uint8_t edit_mode = 0;
    kel_hash_table* edit_ids = nullptr;  // owned; keyed by kel_string
    const kel_color* edit_mark_color1 = nullptr;
    std::uint8_t edit_mark_color1_on = 0;
    const kel_color* edit_mark_color2 = nullptr;
    std::uint8_t edit_mark_color2_on = 0;

    std::atomic<std::int32_t> next_object_key{0};
    std::atomic<std::uint64_t> object_edits_{0};
    std::atomic<std::uint64_t> box_changes_{0};

protected:
    // ---- hooks the window fills in; the model's versions are headless
    // The scroll state changed (end of update_mapping, or the unlock that
    // ends a hold in which it changed): the window sets its bars (on its
    // GUI thread). Called on the thread that changed the mapping while no
    // other thread may change it (the hold is not over yet).
    virtual void on_scroll_state_changed() {}
    // The objects are about to leave the view (a layer is deleted, objects
    // are removed): the selection forgets them, telling the dispatcher when
    // notify is set, and the window repaints their area. Runs on the thread
    // that deletes, often the worker: a window hands the dispatcher call and
    // the repaint to its GUI thread. The model clears the selected flags.
    virtual void release_selection(const kel_vect_list& objects, bool notify);
    // For a view that writes its rectangle itself rather than through
    // update_mapping: the next paint follows the new mapping instead of
    // showing its buffer as drawn.
    void note_mapping_change() { mapping_changes_.fetch_add(1, std::memory_order_acq_rel); }

private:
    kel_list_node* layer_node(std::uint16_t number) const;
    // A new layer and its empty list, the layer appended to the layers with
    // the next free number (the caller owns both until it hands them over);
    // null, nothing appended, when no number is left or memory runs out.
    kel_list_node* append_new_layer(kel_owned<kel_vlayer>& layer, kel_owned<kel_vect_list>& list);
    // The layer append_new_layer made, filled: it takes its list and its
    // state; the layers own it from now on.
    kel_vlayer* layer_made(kel_owned<kel_vlayer>& layer, kel_owned<kel_vect_list>& list, bool locked, bool selectable,
                           bool html, bool visible);
    void destroy_layer(kel_list_node* node);
    // Asks a point or text object to size itself to the scale, noting a
    // box that changed.
    void rescale_box(kel_vect_object& object);
    void set_layer_visible(std::uint16_t number, bool visible);
    double scale_for_zoom(double zoom_factor) const;
    double clamp_zoom(double zoom_factor) const;

    kel_list layers_{true};
    // The index of each layer that was asked for one, guarded by the layer
    // lock.
    mutable std::unordered_map<const kel_vlayer*, std::unique_ptr<kel_layer_index>> layer_indexes_;

    // The mapping the last zoom_to_fit set.
    bool fitted_ = false;
    double fitted_zoom_ = 0.0;
    kel_bounds fitted_visible_;
    kel_bounds fitted_area_;

    std::atomic<std::uint64_t> mapping_changes_{0};

    mutable std::mutex busy_mutex_;
    std::condition_variable busy_freed_;
    bool layers_busy_ = false;
    std::thread::id holder_;
    // The scroll state changed during the present hold of the layer lock;
    // read and written by the holder only.
    bool scroll_state_changed_ = false;

    std::mutex measurer_mutex_;
    kel_text_measurer* measurer_ = nullptr;
    std::thread::id measurer_thread_;
};

// Holds a view's layer lock for a scope. held() is false when the lock was
// refused (re-entry, or try given up); nothing is released then.
class kel_layers_lock {
public:
    enum class mode { wait, try_only };
    explicit kel_layers_lock(kel_view_model& view, mode how = mode::wait)
        : view_(view), held_(how == mode::wait ? view.lock_layers() : view.try_lock_layers()) {}
    ~kel_layers_lock() {
        if (held_) view_.unlock_layers();
    }
    kel_layers_lock(const kel_layers_lock&) = delete;
    kel_layers_lock& operator=(const kel_layers_lock&) = delete;
    bool held() const { return held_; }

private:
    kel_view_model& view_;
    bool held_;
};
