// The map view without its window: the view model (mapping, numbered
// layers, layer lock) plus what the user edits on it: the selection shared
// with the other views of the document, the four corner handles, the undo
// list, the overlay of transient figures, and the painting of a device
// area (page background, objects, selection marks). The map canvas window
// (kel_wxdom, view/map_view/wxdom.h) derives from it and adds the toolkit:
// scroll bars, the back buffer, events. Everything here runs without a
// display, so the editing rules are tested headless.
//
// Selection. Objects are selected locally (their display record's selected
// flag, the table by address and the table by display key); identifiers
// are what other views hear: an identifier counts as selected as soon as
// one object bearing it is selected and as unselected when the last one is
// unselected, so the dispatcher only hears those transitions. Objects of a
// layer whose state is hidden or not selectable are never selected.
//
// Threads. The view has one GUI thread: the one that made it (a window's is
// the toolkit's main thread). Dispatcher calls and repaints requested from
// another thread, e.g. a module worker deleting a layer, are handed to the
// GUI thread through run_on_gui_thread and never done on the worker. The
// selection tables and the objects' selected flags are guarded by the layer
// lock like the objects themselves: a worker changes them while it holds the
// lock, and the entry points of this class that come from outside (the
// dispatcher's listener calls, undo and redo, making a layer editable) take
// the lock unless the calling thread already holds it.
//
// Failures. Selection and undo operations report nothing: an entry that
// cannot be stored (out of memory) leaves the object in its former state.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "base/containers/hash_container.h"
#include "base/containers/hash_table.h"
#include "base/table_model/selection.h"
#include "geometry/viewmodel/view_model.h"
#include "view/map_view/handles.h"
#include "view/map_view/search.h"
#include "view/map_view_events/overlay.h"
#include "view/map_view_undo/undo_list.h"

class kel_data_tree;
class kel_entity_rings;
class kel_map_view;
class kel_path;
class kel_vimage;
class kel_vpoly;

// The mouse tools of a view (mouse_mode). 2, 4 and any number not named
// here are no tool: the arrow cursor, nothing on press, drag or release.
enum kel_mouse_mode : std::int32_t {
    mode_select = 0,
    mode_move_selection = 1,
    mode_zoom = 3,
    mode_zone_rect = 5,
    mode_zone_circle = 6,
    mode_zone_free = 7,
    mode_draw_text = 8,
    mode_draw_image = 9,
    mode_draw_line = 10,
    mode_draw_rect = 11,
    mode_draw_circle = 12,
    mode_draw_polyline = 13,
    mode_draw_point = 14,
    mode_draw_polygon = 15,
    mode_pick_point = 16,
    mode_pan = 17,
    mode_edit_handles = 18,
    mode_new_scale = 19,
};

// The key codes the keyboard commands read (the toolkit's); letters are
// their upper-case codes ('A', 'C', 'F', 'V', 'X', 'Y', 'Z').
enum kel_key_code : std::int32_t {
    key_backspace = 8,
    key_enter = 13,
    key_escape = 27,
    key_space = 32,
    key_delete = 127,
    key_shift = 306,
    key_arrow_left = 314,
    key_arrow_up = 315,
    key_arrow_right = 316,
    key_arrow_down = 317,
};

// The texts a view asks the user for.
enum class kel_view_question : std::uint8_t {
    new_text,    // the text of the text tool
    identifier,  // the identifier of the selected objects (Enter)
    name,        // their name
};

// The cursors a view shows; the window turns each into its picture.
enum class kel_view_cursor : std::uint8_t {
    arrow,
    hand,
    magnifier,
    zone,
    text,
    image,
    line,
    rectangle,
    circle,
    point,
    pick_point,
    open_hand,
    closed_hand,
    new_scale_1,
    new_scale_2,
};

// How finely a paint draws. full: every object and vertex, as the exports
// draw; screen: shapes whose box is under half a device unit both ways are
// left out (the window's own painting).
enum class kel_paint_detail : std::uint8_t { full, screen };

// The event codes the view sends its owner when a gesture or an applied
// edit completes; as a rule the number of the mouse mode whose gesture
// ended.
enum class kel_wxdom_event : std::int32_t {
    select = 0,          // left button released in the selection mode; Escape
    move = 1,            // a move record was applied (drag end, arrow keys, undo, redo)
    zoom_in = 3,         // zoom tool released; wheel forward (also when the limit refused it)
    zoom_out = 4,        // wheel backward
    zone_rectangle = 5,  // zone selections released
    zone_circle = 6,
    zone_freehand = 7,
    text_tool = 8,  // creation tools released, whether an object was made or not
    image_tool = 9,
    line_tool = 10,
    rectangle_tool = 11,
    circle_tool = 12,
    polyline_done = 13,  // Enter ended a polyline or polygon of at least 2 vertices
    point_tool = 14,
    point_dialog_closed = 16,
    pan = 17,           // space bar released; pan tool released
    handles_done = 18,  // left button released in the handle mode
    new_scale = 19,     // the new-scale dialog confirmed
};

// The owner of a view, told about the user's actions. Not owned by the
// view; called on the GUI thread only.
class kel_wxdom_msacdlg {
public:
    virtual ~kel_wxdom_msacdlg() = default;
    // After an action completed.
    virtual void on_mouse_action(kel_map_view* view, std::int32_t code) = 0;
    // Before an action completes (asked by the point dialog, never by the
    // view itself); true lets it go on.
    virtual bool accept_action(kel_map_view* view, std::int32_t code) {
        (void)view;
        (void)code;
        return true;
    }
};

// A window that shows a view's layers and must be refilled when the view
// changes a layer on its own (the layers manager grid). Not owned by the
// view; GUI thread only. refill takes the layer lock itself.
class kel_layers_display {
public:
    virtual ~kel_layers_display() = default;
    virtual void fill_grid() = 0;
};

class kel_map_view : public kel_view_model, public kel_vect_sellistener {
public:
    // An empty view whose GUI thread is the calling thread. input_enabled
    // is false (and valid too) when the layer list or a selection table
    // cannot be made.
    kel_map_view();
    // Leaves the dispatcher first, so that deleting the layers tells no
    // other view; then the undo records (with the objects they hold), the
    // layers and their objects.
    ~kel_map_view() override;

    // ================================================================ layers
    // Asked by the tools before they create or paste objects: true when the
    // active layer (or the last one) is unlocked and visible. Otherwise the
    // user is asked whether to unlock and show it; on yes its objects are
    // unselected (dispatcher told), it becomes unlocked, selectable and
    // visible, and the whole view is repainted. False whenever the question
    // was asked (the user repeats the action), and for a view without
    // layers.
    bool ensure_active_layer_editable();
    // Unselects every selected object of the layer, whatever the layer's
    // state (a hidden or locked layer may still hold objects selected
    // before); the dispatcher is told, no undo record, no repaint. The
    // caller holds the layer lock.
    void unselect_layer_objects(const kel_vlayer* layer);
    // Refilled after ensure_active_layer_editable made the layer editable;
    // not owned, null when none.
    kel_layers_display* layers_manager = nullptr;

    // ================================================================ selection
    // The central selection change: every object of the list whose layer is
    // visible and selectable and which is not yet in the wanted state
    // changes. With notify the dispatcher hears the identifiers that became
    // (un)selected; with record_undo a select or unselect record is pushed
    // when something changed; with refresh the changed area (plus 10 device
    // units) is repainted.
    void select_objects(bool select, const kel_vect_list& objects, bool notify, bool record_undo, bool refresh);
    // The objects of visible, selectable layers whose identifier is in the
    // set (keyed by identifier text), in layer and object order.
    void select_by_ids(bool select, const kel_hash_table* ids, bool notify, bool record_undo, bool refresh);
    // Every object of the layers without a state or visible and selectable;
    // with broadcast the dispatcher hears "all selected" (respectively "all
    // unselected") instead of identifiers.
    void select_all(bool broadcast, bool record_undo, bool refresh);
    void unselect_all(bool broadcast, bool record_undo, bool refresh);
    // A click at the world point: the topmost object hit (within half the
    // hit tolerance) toggles; without add every other selected object is
    // unselected. Recorded as a select and an unselect record that one
    // undo step takes back together; the dispatcher is told.
    void select_at_point(const kel_vector& world, bool add);
    // Zone selection with a closed polygon: objects inside are selected,
    // without add the selected ones outside are unselected.
    void select_in_area(const kel_vpoly& area, bool add);
    // The topmost object of a visible layer (selectable or not) whose box
    // test accepts the device point within half the hit tolerance.
    bool hit_test_object(std::int32_t x, std::int32_t y, kel_vlayer*& layer, kel_vect_object*& object) const;
    // The union of the boxes of the objects in the table (values are
    // objects); the zero box when it is empty.
    static void get_selection_extent(const kel_hash_table& objects, kel_bounds& out);
    std::uint32_t selected_count() const { return selection ? selection->entry_count() : 0; }
    bool is_selected(const kel_vect_object* object) const;
    // The number of selected objects bearing the identifier.
    std::int32_t selected_id_count(const kel_string* id) const;

    // Changes made in other views (the dispatcher's calls): applied without
    // telling the dispatcher back, recorded in this view's undo list and
    // repainted.
    void on_selection_replaced(const kel_hash_table* ids) override;
    void on_selection_added(const kel_hash_table* ids) override;
    void on_selection_removed(const kel_hash_table* ids) override;
    void on_all_selected() override;
    void on_all_unselected() override;

    // ================================================================ handles
    // The first corner handle whose square (half size in world units,
    // bounds included) holds the world point; null when none.
    kel_wxdom_handle* find_handle_at(const kel_vector& world);
    // Inside the box spanned by the corner handles: handle 0's x .. handle
    // 1's x and handle 3's y .. handle 1's y, bounds included.
    bool is_inside_corner_handles(const kel_vector& world) const;
    // Restores the corner roles after a drag turned the box inside out:
    // 0 top left, 1 top right, 2 bottom right, 3 bottom left.
    void order_corner_handles();

    // ================================================================ undo
    // Records an edit (the view takes the record): the redo tail is dropped,
    // the record appended and made the current one.
    void push_undo(kel_owned<kel_wxdom_undo> record);
    // One step back (forward) through the undo list; a select record
    // followed by an unselect record (a click) counts as one step; copy
    // records are skipped.
    void undo_step();
    void redo_step();
    const kel_undo_list& get_undo_list() const { return undo_list; }

    // ================================================================ mouse
    // The pointer handlers (view/map_view_events/pointer.cpp). Positions
    // are device pixels of the event; ctrl is the event's Ctrl state. The
    // window calls them from its event handlers; tests call them directly.
    // Switches tools: cursor, temporary layer of the point tool, focus.
    void set_mouse_mode(std::int32_t mode);
    void pointer_left_down(std::int32_t x, std::int32_t y);
    void pointer_left_up(std::int32_t x, std::int32_t y, bool ctrl);
    void pointer_motion(std::int32_t x, std::int32_t y, bool ctrl);
    void pointer_right_down();
    void pointer_right_up();
    // The pointer capture went elsewhere in the middle of a gesture (a
    // message box, another application): the gesture is abandoned, its
    // feedback wiped, a transient tool (zone, move) back to selection.
    void pointer_capture_lost();
    // One wheel notch around the device point: in (rotation > 0) divides
    // the visible sides by 1.2, out by 0.8.
    void wheel(std::int32_t x, std::int32_t y, std::int32_t rotation);

    // Zone selections with a box, and with a 100-vertex circle.
    void select_in_rect(const kel_bounds& box, bool add);
    void select_in_circle(const kel_vector& centre, double radius, bool add);
    // Shift constraint of the polyline tools: horizontal, 45 degrees or
    // vertical from the last vertex.
    void snap_angle();
    // Abandons the polyline or polygon being drawn and wipes its feedback.
    void cancel_polyline();
    // Maps every object from the box of the two old points onto the box of
    // the two new points (only translated when the old box has no area).
    // Recorded as one undo record and applied through it. False, changing
    // nothing, when the old box has an area and the new box has none (every
    // object would collapse).
    bool rescale_objects(const kel_vector& old1, const kel_vector& old2, const kel_vector& new1,
                         const kel_vector& new2);
    // Gives the objects a new identifier and name (null or empty: removed),
    // recorded as one undo record (each object's former identifier and
    // name kept) and applied through it. False, nothing changed, when an
    // object is not in the view or the record cannot be made.
    bool edit_identity(kel_vect_object* object, const kel_string* id, const kel_string* name);
    bool edit_identity(std::span<kel_vect_object* const> objects, const kel_string* id, const kel_string* name);
    kel_view_cursor current_cursor() const { return cursor_; }

    // ================================================================ drawing tools
    // (view/map_view_events/drawing.cpp) The release of the text, image,
    // line, rectangle, circle and point tools creates the object in the
    // target layer (the active layer, else the last), selected, recorded
    // as an addition; the polyline and polygon tools take one vertex per
    // press and create their object on Enter. The view's own questions (the
    // text, the picture file) are asked without the layer lock.

    // A new object of a creation tool (caller owns) from the gesture's
    // press and release points: 8 a text of the words (12 pixels high
    // after a click, else the gesture's height), 9 the picture (its own
    // pixel size after a click, else the gesture's box), 10 the segment,
    // 11 the rectangle, 12 the circle around the press point, 14 the point
    // "?" at the release point; black outline. Null for another tool, or
    // when memory runs out.
    [[nodiscard]] kel_vect_object* make_drawn_object(std::int32_t tool, const kel_vector& press,
                                                     const kel_vector& release, const kel_string* words,
                                                     kel_owned<kel_vimage> picture);
    // The picture of a file by the end of its name (".gif", ".png",
    // ".jpeg", ".jpg", any case); null when none of them reads it.
    static kel_owned<kel_vimage> load_picture_file(const kel_path& path);
    // Enter in the polyline and polygon tools: the figure of at least two
    // vertices is created (a polygon closed), selected and recorded; the
    // owner hears 13. Fewer vertices are only forgotten.
    void end_polyline();
    // Backspace while a polyline or polygon is drawn: the last vertex goes
    // (never the first).
    void remove_last_vertex();

    // ================================================================ keyboard
    // (view/map_view_events/keys.cpp) A key press and release with the
    // toolkit's code (kel_key_code) and modifier state. The window calls
    // them from its key handlers; tests call them directly.
    void key_down(std::int32_t code, bool ctrl, bool shift);
    void key_up(std::int32_t code);
    // Enter on a selection: the identifier and the name the selected
    // objects share are proposed, the user's answers given to every one of
    // them (locked layers too) as one undo record. A cancelled question
    // changes nothing.
    void edit_selection_identity();
    // Delete, Backspace (cut: Ctrl+X): the selected objects of unlocked
    // layers leave the view through a delete record; a cut first puts
    // copies of them into the copy buffer.
    void remove_selection(bool cut);
    // Ctrl+C: the selected objects of unlocked layers copied into the copy
    // buffer in drawing order, marked by a copy record.
    void copy_selection();
    // Ctrl+C: the selection in drawing order (every object of every layer
    // when nothing is selected) handed to copy_objects_as_metafile.
    void copy_selection_as_picture();
    // Ctrl+V: copies of the buffer's objects added to the target layer,
    // taking its stroke colour and thickness when it has them, selected
    // alone, recorded as one addition. Nothing when the layer is locked or
    // hidden (the user is asked to make it editable).
    void paste_copy_buffer();

    // ================================================================ undo records in documents
    // (view/map_view_undo/undo_tree.cpp) The undo list as a document keeps
    // it: "undoactions_list" (a copy of the list's mirror) and
    // "current_undoaction" (the number of records in effect) added to the
    // list node (an earlier "undoactions_list" replaced). False when a node
    // cannot be made (the node may hold part) or the mirror is missing.
    [[nodiscard]] bool save_undo_records(kel_data_tree& into);
    // Rebuilds the saved records of such a node on this view, in order,
    // each read in the state its predecessors leave, and appends them to
    // the undo list: those in effect are carried out, those after the
    // saved position are carried out only to be taken back at once (they
    // stay the redo tail). The replay stops at the first record that
    // cannot be rebuilt (an object it names is missing, a figure that is
    // not kept, a picture that cannot be read): later records address
    // objects by position and would hit the wrong ones. The number of
    // records rebuilt.
    std::size_t replay_undo_records(kel_data_tree& saved);

    // ================================================================ search
    // The objects of the visible, selectable layers that the search object
    // matches (view/map_view/search.h), in layer and object order: a new
    // list (caller owns) referring to them without owning them; the caller
    // drops it without destroying them. The caller holds the layer lock.
    kel_owned<kel_vect_list> find_objects_by_text() const;

    // ================================================================ painting
    // Paints the device box (device units, whole pixels) of the view on the
    // device as the window's buffer holds it: the clip (the box grown by 5
    // units), the background (light grey with the white print zone while
    // the zone is chosen; in page mode the desk, the sheet's shadow, the
    // sheet and the grid; else the view's white), then the objects meeting
    // the box (at screen detail without the shapes under half a unit). The
    // caller holds the layer lock.
    void paint_area(kel_screen_device& dc, const kel_bounds& device_box,
                    kel_paint_detail detail = kel_paint_detail::full);
    // The objects meeting the world box, layer by layer in list order:
    // pass 1 draws each object of the layer, pass 2 the marks of its
    // selected objects, so later layers cover the marks of earlier ones.
    // Hidden layers are skipped. With fill_white the box is first painted
    // white. The caller holds the layer lock.
    void draw_objects_in_box(const kel_bounds& world_box, kel_screen_device& dc, bool fill_white);

    // The canvas keeps the picture of its lower layers and draws the
    // selection marks and the layers above over it; paint_kept_layers
    // followed by paint_over_kept_layers on the same box paints what
    // paint_area paints, pixel for pixel.
    // How many layers (in list order) the kept picture holds: up to and
    // including the first visible layer with a selected object, all of them
    // when nothing is selected (the marks of a lower layer must lie under
    // the layers above it). The caller holds the layer lock.
    std::size_t kept_layer_count() const;
    // The clip, the background and the objects of the first count layers,
    // without marks. The caller holds the layer lock.
    void paint_kept_layers(kel_screen_device& dc, const kel_bounds& device_box, std::size_t count,
                           kel_paint_detail detail);
    // Over a picture of the first count layers: the clip, the marks of
    // layer count - 1, then the later layers with their marks. The caller
    // holds the layer lock.
    void paint_over_kept_layers(kel_screen_device& dc, const kel_bounds& device_box, std::size_t count,
                                kel_paint_detail detail);
    // paint_kept_layers of the device box with only the objects that can
    // reach the band (device units) drawn, and the background only in the
    // band's rows: on a picture of the box, the band's pixels are those of
    // the whole painting, bit for bit (a band drawn under a clip of its
    // own may shade edges a step apart, even a clip of whole rows across
    // the whole width); the other rows are left unsure.
    // reach: the pixels each object's drawing may change (kept_bands): an
    // object is drawn when they meet the band. rings: the layers' entity
    // rings (ready_entity_rings), which the bands share. The caller holds
    // the layer lock; threads may paint bands of the view at once when
    // band_layer_count (count) layers. With stop, the painting ends
    // early (the band unfinished) once it is set.
    struct pixel_reach;
    void paint_kept_band(kel_screen_device& dc, const kel_bounds& device_box, const kel_device_rect& band,
                         std::span<const std::vector<pixel_reach>> reach, std::size_t count, kel_paint_detail detail,
                         const std::atomic<bool>* stop = nullptr, std::span<kel_entity_rings* const> rings = {});
    // The same for band `index` of a plan of kept_bands over count layers,
    // count no more than band_layer_count (their objects are this view's
    // polygons): the objects the plan chose for it are drawn (the same as
    // those whose reach meets the band), without a walk over the other
    // objects. Those the plan shares with other bands are drawn with the
    // device told so (set_figures_shared).
    struct band_plan;
    void paint_kept_band(kel_screen_device& dc, const kel_bounds& device_box, const band_plan& plan, std::size_t index,
                         std::size_t count, kel_paint_detail detail, const std::atomic<bool>* stop = nullptr,
                         std::span<kel_entity_rings* const> rings = {});
    // The entity rings of each of the first count layers (null for a layer
    // without objects), every answer worked out, so that threads painting
    // bands at once may share them as long as the layers stay as they are.
    // Each identifier's key (which the drawing of rings reads) is made here
    // too, on this thread, before any band thread reads it. The caller
    // holds the layer lock.
    std::vector<std::unique_ptr<kel_entity_rings>> ready_entity_rings(std::size_t count) const;
    // The rows of the box (whole device units) cut into at most `bands`
    // bands for paint_kept_band on `threads` threads at once, each band at
    // least least_rows high (but for a box lower than that): edges[i] to
    // edges[i + 1] is band i. The bands of a count have about the same
    // drawing work; an object reaching several bands is drawn whole in
    // each, so that the count is the one whose drawing should end first.
    // reach: for each of the first count layers, the pixels each of its
    // objects may change, in list order (empty for a layer not drawn);
    // drawn: the objects the bands draw, summed over the bands; objects:
    // how many different ones they are. The caller holds the layer lock.
    //
    // The pixels an object's drawing may change, device units from (x0,
    // y0) to (x1, y1) included: what the screen painter and the image
    // device make of its box (vertices truncated toward zero, an odd pen's
    // half-unit shift, the pen's half width with round joins and caps);
    // the antialiased edges shade only the pixels the figure enters. None
    // when x1 < x0.
    struct pixel_reach {
        std::int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    };
    // chosen: for each band, the objects it draws, layer after layer in
    // list order (the objects of layer l are chosen[i][starts[i][l] ..
    // starts[i][l + 1]), for the first count layers): a band walks its
    // own objects only.
    struct band_plan {
        std::vector<std::int32_t> edges;
        std::vector<std::vector<pixel_reach>> reach;
        std::vector<std::vector<kel_vect_object*>> chosen;
        // Beside each chosen object, 1 when it reaches another band too.
        std::vector<std::vector<std::uint8_t>> shared;
        std::vector<std::vector<std::uint32_t>> starts;
        std::size_t drawn = 0, objects = 0;
    };
    // The pixel reach of an object of this view drawn at screen detail.
    pixel_reach pixel_reach_of(const kel_vect_object& object) const;
    // Runs every job once, some perhaps at once on other threads, and
    // returns when all have ended.
    using job_runner = std::function<void(const std::vector<std::function<void()>>& jobs)>;
    // With run_jobs, the objects' reach and work are found in runs given to
    // it (the plan is the same as without).
    band_plan kept_bands(const kel_device_rect& box, std::size_t count, int bands, int threads, int least_rows,
                         const job_runner& run_jobs = {}) const;
    // How many of the first count layers (in list order) several threads
    // may paint at once, reading the view and its objects without changing
    // them: the leading layers whose every object is a polygon or polyline
    // drawn by this view (hidden and empty layers count among them). 0 in
    // page mode with the grid shown. In page mode a band paints the sheet
    // without placing the corner handles (place_page_handles does that on
    // the thread that plans the bands). Reads only: it may run while other
    // threads work out the plan and the rings. The caller holds the layer
    // lock.
    std::size_t band_layer_count(std::size_t count) const;
    // Over a picture of the first `from` layers painted as paint_kept_layers
    // paints them on the device box grown by the clip margin: the clip of
    // paint_kept_layers, then the objects of the layers from .. to - 1
    // without marks, so that the box's pixels are those paint_kept_layers
    // gives for `to` layers. The caller holds the layer lock.
    void paint_layers_over(kel_screen_device& dc, const kel_bounds& device_box, std::size_t from, std::size_t to,
                           kel_paint_detail detail);
    // The page's corner handles put on the sheet's corners, as every
    // painting of the page does. The caller holds the layer lock.
    void place_page_handles();
    // What is drawn over the painted content and never stored with it: the
    // overlay's figures and, while the print zone is chosen, the zone's
    // outline and handles, each in a pen that shows on any background.
    void paint_feedback(kel_screen_device& dc) const;
    // Sort comparison by layer number x 1,000,000 + the object's position
    // in its layer: -1, 0 or 1.
    static int compare_display_order(const kel_vect_object* a, const kel_vect_object* b);

    // The transient figures of the tools; see overlay.h.
    kel_wxdom_overlay& overlay() { return overlay_; }
    const kel_wxdom_overlay& overlay() const { return overlay_; }
    // Toggles a figure and repaints its box (the content is not redrawn).
    void toggle_figure(const kel_overlay_figure& figure);

    // ================================================================ threads
    // Runs the work on the view's GUI thread: at once when called there,
    // otherwise queued. A headless view's queue is run by run_queued_work
    // (called on the GUI thread); a window's by the toolkit's event loop.
    virtual void run_on_gui_thread(std::function<void()> work);
    // Runs what other threads queued; true when something ran. GUI thread.
    bool run_queued_work();
    bool on_gui_thread() const { return std::this_thread::get_id() == gui_thread_; }

    // Repaints the world area (plus 10 device units) on the GUI thread; with
    // marks_only, the selection marks there changed and nothing else. The
    // device box is taken at the call, at the mapping the caller has.
    void refresh_world_area(const kel_bounds& world, bool marks_only = false);

    // ================================================================ fields
    void set_action_delegate(kel_wxdom_msacdlg* delegate) { action_delegate = delegate; }
    void set_tooltip_mode(std::int32_t mode) { tooltip_mode = mode; }
    // Tells the owner (GUI thread).
    void tell_delegate(kel_wxdom_event code);

    bool input_enabled = false;
    bool left_button_down = false;
    bool right_button_down = false;
    std::int32_t tooltip_mode = 1;
    bool lock_vertical_moves = false;
    bool lock_horizontal_moves = false;
    bool always_add_to_selection = false;
    bool band_erased = false;
    bool search_enabled = true;
    bool editing_enabled = false;
    bool show_grid = false;
    bool print_zone_selecting = false;
    std::int32_t mouse_mode = 0;
    kel_vector press_point;
    kel_vector current_point;
    bool drawing_in_progress = false;
    bool shift_constraint = false;
    bool dragged = false;
    kel_wxdom_msacdlg* action_delegate = nullptr;  // not owned
    bool space_released = true;
    // Owned; exchanged by order_corner_handles, each keeping its index in
    // step with its place.
    std::array<std::unique_ptr<kel_wxdom_handle>, 4> corner_handles;
    kel_wxdom_handle* dragged_handle = nullptr;
    bool keep_zone_aspect = false;
    kel_vect_object* pressed_object = nullptr;  // not owned
    bool wheel_zoom_enabled = true;
    // Layer of the point tool's markers (owned by the layer list), null
    // outside the point tool.
    kel_vlayer* temporary_layer = nullptr;
    kel_string tooltip_text;
    std::vector<kel_vector> lasso;         // outline of the freehand zone
    std::vector<kel_vector> drawn_points;  // vertices of the figure being drawn
    kel_vector scale_point_1;
    kel_vector scale_point_2;
    std::int32_t scale_points_count = 0;
    // The last left press was refused (a drawing tool whose layer the user
    // was asked to unlock): its release does nothing.
    bool press_refused = false;

    // Selected objects by address and by display key (values: the
    // objects), identifier counts and the order in which identifiers were
    // selected.
    kel_owned<kel_hash_table> selection;
    kel_owned<kel_hash_table> selected_by_key;
    kel_owned<kel_hash_counter> selected_id_counts;
    kel_owned<kel_hash_counter> selected_id_order;
    std::int32_t selection_sequence = 0;

    kel_undo_list undo_list;
    // The internal clipboard: copies of the objects of the last copy or
    // cut, owned.
    kel_owned<kel_vect_list> copy_buffer;

    // The object search with its text and options; a window puts its own,
    // with the dialogs, in place.
    kel_owned<kel_map_search> search = kel_make<kel_map_search>(this);

protected:
    // ---- the window's side; the headless versions are below
    // Repaints a device rectangle, content included (GUI thread).
    virtual void refresh_device_rect(const kel_bounds& device_box) { (void)device_box; }
    // Repaints the whole view, content included (GUI thread).
    virtual void refresh_all() {}
    // Repaints a device rectangle where only selection marks changed: the
    // objects under them are as they were (GUI thread).
    virtual void refresh_marks_rect(const kel_bounds& device_box) { refresh_device_rect(device_box); }
    // Repaints a device rectangle from what is already drawn, for a change
    // of the overlay only (GUI thread).
    virtual void refresh_feedback_rect(const kel_bounds& device_box) { (void)device_box; }
    // Asks the user a yes/no question (GUI thread). Headless: the answer
    // set in headless_answer.
    virtual bool ask_yes_no(const kel_string& question);
    // The pointer capture of a press; headless: a flag.
    virtual void capture_pointer() { captured_ = true; }
    virtual void release_pointer() { captured_ = false; }
    virtual bool has_pointer_capture() const { return captured_; }
    virtual void show_cursor(kel_view_cursor cursor) { (void)cursor; }
    // The window's tooltip (the text is tooltip_text or empty).
    virtual void show_tooltip(const kel_string& text) { (void)text; }
    virtual void take_focus() {}
    // Shows the point dialog for the picked world point (the window's
    // dialog tells the delegate and ends the tool itself).
    virtual void run_point_dialog(const kel_vector& point) { (void)point; }
    // Asks the new coordinates of the two reference points; false when
    // cancelled. Headless: cancelled.
    virtual bool ask_new_scale_points(const kel_vector& old1, const kel_vector& old2, kel_vector& new1,
                                      kel_vector& new2);
    // Asks the user a text (GUI thread); false when cancelled. Headless:
    // the next of headless_texts.
    virtual bool ask_text(kel_view_question question, const kel_string& initial, kel_string& answer);
    // Asks the picture file of the image tool; false when cancelled.
    // Headless: headless_image_file (empty: cancelled).
    virtual bool ask_image_file(kel_path& path);
    // Tells the user something (GUI thread). Headless: kept in
    // headless_messages.
    virtual void show_message(const kel_string& text, const kel_string& caption);
    // Puts the objects on the system clipboard as a picture; the list and
    // its objects stay the caller's. Headless: nothing.
    virtual void copy_objects_as_metafile(const kel_vect_list& objects) { (void)objects; }
    // Runs the object search (the window's dialog). Headless: nothing.
    virtual void run_search() {}
    // Repaints everything and wipes the overlay.
    void repaint_all();

    // Objects leaving the view: unselected, the dispatcher told when
    // notify is set (a deleted layer), their area repainted; both on the
    // GUI thread.
    void release_selection(const kel_vect_list& objects, bool notify) override;

public:
    // The answer a headless view gives to questions.
    bool headless_answer = true;
    // What a headless view answers to ask_text, in order; nullopt, or none
    // left, is a cancel.
    std::deque<std::optional<std::string>> headless_texts;
    // The picture file a headless view answers; empty is a cancel.
    std::string headless_image_file;
    // The messages a headless view was given (UTF-8).
    std::vector<std::string> headless_messages;

private:
    friend class kel_wxdom_undo;
    struct selection_change;
    // Selects or unselects one object, growing the change; false when the
    // object was left alone.
    bool change_one(bool select, kel_vect_object* object, selection_change& change);
    void finish_change(bool select, selection_change& change, bool notify, bool refresh);
    // select_objects over a run of objects; with any_layer the layer's
    // state is not asked (objects leaving the view).
    void select_list(bool select, std::span<kel_vect_object* const> objects, bool notify, bool record_undo,
                     bool refresh, bool any_layer);
    // The select and unselect records of one gesture, undone together.
    void select_pair(std::span<kel_vect_object* const> to_select, std::span<kel_vect_object* const> to_unselect);
    // Objects of the layers that may be selected, in layer and object
    // order, for which keep answers true.
    void collect_selectable(std::vector<kel_vect_object*>& out, const std::function<bool(kel_vect_object*)>& keep,
                            bool stateless_layers_count) const;
    static bool layer_allows_selection(const kel_vlayer* layer, bool stateless_allowed);
    bool layers_contain(const kel_vlayer* layer) const;
    // The page's desk, shadow, sheet and grid, after placing its corner
    // handles (place_page_handles).
    void paint_page(kel_screen_device& dc);
    // The same drawing, the handles left where they are.
    void paint_page_sheet(kel_screen_device& dc) const;
    // The clip (the box grown by 5 units) and the background of paint_area;
    // the clipped rectangle.
    // With rows, the plain background is filled in those rows only (device
    // units; the other rows are left as they are).
    kel_device_rect paint_background(kel_screen_device& dc, const kel_bounds& device_box,
                                     const kel_bounds* rows = nullptr);
    // The world box that culls objects for a clipped device rectangle.
    kel_bounds cull_box(const kel_device_rect& clip) const;
    enum class layer_pass : std::uint8_t { objects_and_marks, objects, marks };
    // The layers from .. to - 1 in list order (hidden ones skipped), the
    // objects meeting the world box; with stop, nothing more once it is set.
    // rings: the layers' entity rings made ready (ready_entity_rings), by
    // layer number; a layer without them gets its own.
    // band: only the objects whose pixel reach (by layer number, in list
    // order) meets these device units are drawn.
    // chosen: instead of the reach, the objects the band draws, for each
    // layer from .. to - 1 the run starts[l] ..< starts[l + 1].
    struct band_filter {
        kel_device_rect band;
        std::span<const std::vector<pixel_reach>> reach;
        std::span<kel_vect_object* const> chosen = {};
        std::span<const std::uint32_t> starts = {};
        std::span<const std::uint8_t> shared = {};
    };
    void draw_layers(const kel_bounds& world_box, kel_screen_device& dc, std::size_t from, std::size_t to,
                     layer_pass pass, kel_paint_detail detail, const std::atomic<bool>* stop = nullptr,
                     std::span<kel_entity_rings* const> rings = {}, const band_filter* band = nullptr);

    // ---- pointer (pointer.cpp)
    void set_cursor(kel_view_cursor cursor);
    static kel_view_cursor cursor_of_mode(std::int32_t mode);
    // Steps 1, 2, 4 and 5 of a mode switch with the arrow cursor: what the
    // handlers do when they end a tool.
    void back_to_select();
    void drop_temporary_layer();
    bool drag_test() const;
    kel_vector autoscroll_vector() const;
    void autoscroll_step(const kel_vector& step);
    void update_tooltip(std::int32_t x, std::int32_t y, const kel_vector& world);
    void clear_tooltip();
    // Rubber figures between the press point and an end point, toggled in
    // the overlay.
    kel_overlay_figure rubber_figure(std::int32_t mode, const kel_vector& end) const;
    void rubber(std::int32_t mode, const kel_vector& old_end);
    void erase_rubber(std::int32_t mode);
    void rubber_segment(const kel_vector& old_end);
    void rubber_lasso_add();
    void rubber_lasso_draw();
    std::vector<kel_overlay_figure> box_figures() const;
    void toggle_box_figures();
    void rubber_resize_box();
    void rubber_move_box(const kel_vector& old, bool first);
    std::vector<kel_overlay_figure> move_outline(const kel_vector& at) const;
    void draw_move_outline(const kel_vector& previous, bool first);
    void release_move_selection();
    void release_pick_point();
    void release_new_scale();
    void release_zoom(std::int32_t x, std::int32_t y);
    // ---- drawing tools (drawing.cpp)
    // The layer new objects go to; null without layers.
    kel_vlayer* target_layer() const;
    void release_drawing_tool(std::int32_t x, std::int32_t y);
    void release_text_tool(const kel_bounds& gesture);
    void release_image_tool(const kel_bounds& gesture);
    // Common steps 2 and 3 of a creation: every object unselected, the new
    // one added to the layer, selected, painted and recorded with what
    // rebuilds it.
    // The caller holds the lock; false (the object destroyed) when it
    // could not be added.
    bool add_drawn_object(kel_vect_object* object, kel_vlayer* layer, std::int32_t tool, const kel_string* words,
                          const kel_path* picture_path);
    void add_polyline_vertex(std::int32_t x, std::int32_t y);
    // The segments of the figure being drawn, shown again from the
    // vertices (after a vertex went).
    void show_polyline_feedback();
    // ---- keyboard (keys.cpp)
    void move_selection_by_key(std::int32_t code);
    void escape_key();
    // Pasted copies take the layer's stroke colour (and a width of 0 when
    // they have none) and its thickness, when the layer has them.
    static void style_pasted_copies(kel_vect_list& copies, const kel_vlayer& layer);
    // The selected objects, drawing order; without those of locked layers
    // when unlocked_only.
    std::vector<kel_vect_object*> selected_in_drawing_order(bool unlocked_only) const;
    kel_screen_point to_pixels(const kel_vector& world) const;

    bool captured_ = false;
    kel_view_cursor cursor_ = kel_view_cursor::arrow;

    std::thread::id gui_thread_;
    std::mutex queue_mutex_;
    std::vector<std::function<void()>> queued_;
    kel_wxdom_overlay overlay_;
};

// Holds the view's layer lock for a scope unless the calling thread holds it
// already (then nothing is taken and nothing released). Waits for it.
class kel_layers_guard {
public:
    explicit kel_layers_guard(kel_view_model& view) : view_(view), taken_(view.lock_layers()) {}
    ~kel_layers_guard() {
        if (taken_) view_.unlock_layers();
    }
    kel_layers_guard(const kel_layers_guard&) = delete;
    kel_layers_guard& operator=(const kel_layers_guard&) = delete;

private:
    kel_view_model& view_;
    bool taken_;
};
