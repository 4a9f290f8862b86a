// The diagram editor: icons joined by arrows on a scrollable area of
// 3000 x 3000 pixels, picked, moved, linked, unlinked, deleted, copied,
// pasted, dragged out and renamed in place with the mouse and the keyboard.
// It knows nothing of what the icons stand for; a derived editor (the
// module diagram) fills the hooks.
//
// Three classes make it: the window (kel_wxdiagram), which forwards every
// event it receives to one operation of its handler; the handler
// (kel_wxdiagram_handler), which holds all state and behaviour as
// overridable operations and hooks and owns the icons; and the in-place
// label editor (kel_wxdiagedit, diagram_edit.h). Icons and arrows are in
// diagram_icon.h.
//
// Coordinates: a point of the diagram holds whole pixels, (0, 0) the
// top-left corner of the area. Window coordinates are diagram coordinates
// minus (scroll_x, scroll_y): mouse positions get the offsets added,
// drawing subtracts them. Moving icons keeps them inside 0..3000.
//
// Calling order derived editors rely on:
// - add_icon: create_icon, then (icon in the list) on_icon_added, then
//   set_modified(true).
// - every change the user makes ends with set_modified(true); an override
//   calls this one, then tells its owner.
// - a keyboard deletion: can_delete_selection, copy_icons (cut only), each
//   selected icon's before_delete, then for each selected icon unlink_all
//   and its deletion, then the unlinking of the selected arrows, then
//   after_delete_selection.
// - a link drawn with the right button: the source icon's can_link_to,
//   its connect_to (which calls on_connected), set_modified(true);
//   on_link_refused when either answers false.
// - a click without movement: the selection is updated and the window
//   repainted before the icon's on_click.
// - a drag out: make_drag_data once per drag; the data goes when the drag
//   ends, and so do the pressed icon and the drag set.
//
// The link line and the band are transient figures over the painted
// content (the screen cannot invert pixels): each step takes the last one
// away and shows the next; a release wipes them with a full repaint.
//
// Everything here runs on the GUI thread; the handler holds no locks. The
// icons' subjects may be computed by a worker, but the editor reaches them
// only through the hooks.
#pragma once

#include <wx/dataobj.h>
#include <wx/dnd.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "base/containers/list.h"
#include "base/graphics/color.h"
#include "base/graphics/vector.h"
#include "base/system/object.h"
#include "base/text/string.h"
#include "view/map_view_events/overlay.h"

class kel_wxdiagicon;
class kel_wxdiagarrow;
class kel_wxdiagedit;
class kel_wxdiagram_handler;
class wxDC;

// The side of the diagram area, in pixels.
inline constexpr std::int32_t kel_diagram_extent = 3000;
// The blink timer's id, and its period in milliseconds.
inline constexpr int kel_diagram_timer_id = 5555;
inline constexpr int kel_diagram_blink_ms = 1000;
// Pixels scrolled per notch of the mouse wheel.
inline constexpr std::int32_t kel_diagram_wheel_step = 20;

// The window: default position and size, both scroll bars, a sunken
// border, full repaint on resize, named "panel". It forwards paint, mouse
// (motion, left down, up and double click, right down and up, wheel), the
// blink timer, key down, size and the eight scroll events to its handler;
// middle button, enter, leave and character events are not handled.
class kel_wxdiagram : public wxWindow {
public:
    kel_wxdiagram(wxWindow* parent, wxWindowID id);
    // Deletes the handler (clear first, so that its icons' hooks run)
    // before the window goes.
    ~kel_wxdiagram() override;

    // Takes the handler, owned from then on; a handler held before is
    // deleted. A derived window makes its handler with itself as argument
    // and hands it over here.
    void set_handler(kel_wxdiagram_handler* owned);
    kel_wxdiagram_handler* handler() const { return handler_.get(); }

private:
    void forward_paint(wxPaintEvent& event);
    void forward_mouse(wxMouseEvent& event);
    void forward_timer(wxTimerEvent& event);
    void forward_key(wxKeyEvent& event);
    void forward_size(wxSizeEvent& event);
    void forward_scroll(wxScrollWinEvent& event);
    void forward_capture_lost(wxMouseCaptureLostEvent& event);

    kel_owned<kel_wxdiagram_handler> handler_;

    wxDECLARE_EVENT_TABLE();
};

class kel_wxdiagram_handler : public virtual kel_object {
public:
    // Sets the window to custom painting, starts the blink timer, makes
    // the hidden label editor and prepares the window's tooltip.
    explicit kel_wxdiagram_handler(kel_wxdiagram* window);
    // Stops the timer and deletes every icon (their hooks run, and
    // set_modified), as the window's deletion of the handler asks.
    void clear() override;
    ~kel_wxdiagram_handler() override;

    // ---- icons
    // A new icon on the window; null when its creation fails.
    virtual kel_wxdiagicon* create_icon();
    // create_icon; a new icon is appended, then on_icon_added, then
    // set_modified(true). Null when none could be made.
    virtual kel_wxdiagicon* add_icon();
    // before_delete, unlink_all, out of the list, deleted, set_modified;
    // false, with nothing changed, for an icon that is not in the list.
    virtual bool delete_icon(kel_wxdiagicon* icon);
    virtual void delete_all_icons();
    // Lays the icons out in a grid of the window's width (columns as many
    // as fit, pictures centred in their columns), offsets back to 0.
    virtual void arrange_icons();
    // The union of the icons' whole boxes as arrange_icons would lay them
    // out in a window of that client width, without moving them; a zero
    // box when there is none.
    kel_bounds arranged_bounds(int client_width) const;
    // Each run of selected icons one place towards the start of the list
    // (drawn earlier, under) or towards the end (on top).
    virtual void move_selection_in_order(bool to_end, bool mark_modified);
    // copy_icons with the selected icons, when there are any.
    virtual void copy_selection();
    // The union of the icons' whole boxes; a zero box when there is none.
    virtual kel_bounds get_icons_bounds();
    // Unmodified and untouched.
    virtual void mark_saved();

    // ---- drawing
    virtual void on_paint(wxPaintEvent& event);
    // The whole diagram in diagram coordinates, without selection marks,
    // on the icons' bounds: what a document renders as its picture.
    virtual void draw_diagram(wxDC& dc);
    // The background lines that cross the box, grown by 5.
    virtual void draw_background(wxDC& dc, kel_bounds box);

    // ---- events (diagram_mouse.cpp for the mouse buttons and motion)
    virtual void on_mouse_move(wxMouseEvent& event);
    virtual void on_left_down(wxMouseEvent& event);
    virtual void on_right_down(wxMouseEvent& event);
    virtual void on_left_up(wxMouseEvent& event);
    virtual void on_right_up(wxMouseEvent& event);
    virtual void on_left_double_click(wxMouseEvent& event);
    virtual void on_mouse_wheel(wxMouseEvent& event);
    virtual void on_timer(wxTimerEvent& event);
    virtual void on_key_down(wxKeyEvent& event);
    virtual void on_scroll(wxScrollWinEvent& event);
    virtual void on_size(wxSizeEvent& event);

    // ---- hooks
    // modified = the value; untouched = false.
    virtual void set_modified(bool on);
    virtual void on_icon_added(kel_wxdiagicon* icon);
    // A link the user drew was refused or failed.
    virtual void on_link_refused(kel_wxdiagicon* parent, kel_wxdiagicon* child);
    // False as soon as a selected icon refuses can_delete.
    virtual bool can_delete_selection();
    // After a keyboard deletion.
    virtual void after_delete_selection() {}
    // Copy and cut, with the selected icons in list order.
    virtual void copy_icons(kel_list& selection);
    virtual void paste() {}
    // What an icon dragged out of the window carries; null: no drag.
    virtual std::unique_ptr<wxDataObject> make_drag_data(kel_wxdiagicon* icon);

    // ---- helpers of the operations above
    // The icon at (x, y) of the diagram: the topmost, or the first in list
    // order when top_first is false; null when none.
    kel_wxdiagicon* icon_at(double x, double y, bool top_first) const;
    // What a right drag from the diagram point `from` to `to` does at its
    // release: the link from the icon under `from` (the first in list
    // order) to the one under `to`, when links are enabled and the two
    // differ, asked of the source's can_link_to; refused links reach
    // on_link_refused. Nothing without two icons.
    void link_icons_at(const kel_vector& from, const kel_vector& to);
    // Takes up a right drag whose press the window did not receive (the
    // input went to a modal window meanwhile) as if it had: the press at
    // the diagram point, the mouse captured; the release then links.
    void resume_right_drag(const kel_vector& from);
    // The tooltip shown again when it is the icon's, the pointer resting on
    // it: after a rename it names the module by its new name.
    void refresh_tooltip(kel_wxdiagicon* icon);
    // Deselects every icon and every arrow.
    void deselect_all();
    // Scroll totals: 3000 x 3000, or the icons' bounds with
    // range_from_content.
    void scroll_totals(std::int32_t& width, std::int32_t& height);
    // The transient figures (link line, band), in window coordinates.
    const kel_wxdom_overlay& feedback() const { return overlay_; }

    // ---- fields
    kel_wxdiagram* window = nullptr;  // not owned
    std::unique_ptr<wxTimer> timer;
    kel_wxdiagedit* editor = nullptr;  // a child window of the diagram window
    kel_list icons;                    // of kel_wxdiagicon, owned; drawn first to last
    bool modified = true;              // changed since mark_saved
    bool untouched = true;             // no change at all since creation or mark_saved
    // Dragging an icon moves the selection; when false dragging an icon
    // drags it out, and a resize re-arranges the icons.
    bool icons_movable = true;
    bool links_enabled = true;   // the right button draws links
    bool paste_enabled = true;   // Ctrl+V pastes
    bool delete_enabled = true;  // Delete, Backspace and Ctrl+X delete
    bool open_on_double_click = true;
    bool show_names = true;  // labels drawn and part of the whole box
    bool rename_enabled = false;
    bool range_from_content = false;  // scroll ranges follow the icons' bounds
    bool in_size_handler = false;
    bool in_second_sizing = false;  // on_size lays the icons out again after a bar came or went
    bool tooltips_enabled = true;
    // The selection marks; the timer flips its lightness 80 <-> 180.
    kel_color blink_colour;
    // Hue and saturation of the background: while icons are movable, when
    // not movable but pasting is enabled, otherwise.
    kel_color movable_tint;
    kel_color default_tint;
    kel_color paste_tint;
    std::int32_t gradient_angle = 0;  // degrees; 0: horizontal lines
    kel_owned<kel_string> tooltip_text;
    kel_vector grab_offset;  // press point minus the pressed icon's position
    kel_vector press_point;
    kel_vector current_point;
    kel_vector previous_point;
    kel_wxdiagicon* pressed_icon = nullptr;  // under the last left press
    kel_wxdiagicon* link_source = nullptr;   // under the last right press
    kel_list drag_set;                       // selected at the last left press; not owned
    bool moved = false;                      // the current left drag moved icons
    bool pressed_was_selected = false;
    // The background is laid out on the window (false only while the
    // whole diagram is drawn as a picture).
    bool background_on_window = true;
    std::int32_t scroll_x = 0;
    std::int32_t scroll_y = 0;

protected:
    // The link of a right drag between the two icons (either may be null).
    void link_icons(kel_wxdiagicon* source, kel_wxdiagicon* target);
    // Starts the toolkit's drag of the data from the window, the icon's
    // picture showing where it goes; returns when the drag has ended.
    virtual wxDragResult run_drag(kel_wxdiagicon* icon, wxDataObject& data);
    // The mouse capture was taken away (another window grabbed it): the
    // press is given up and the link line or band wiped.
    virtual void on_capture_lost();

private:
    friend class kel_wxdiagram;

    // Drops every reference the handler and its editor keep to an icon
    // about to be deleted.
    void forget(kel_wxdiagicon* icon);
    void delete_selection_by_key(bool cut);
    void drag_out();
    void move_drag_set(const kel_vector& at);
    void end_left_release(bool ctrl);
    void open_editor(kel_wxdiagicon* icon);
    void show_tooltip(const kel_string* text);
    // Shows a figure, or takes it away when shown; a single point is
    // never shown.
    void toggle_feedback(const kel_overlay_figure& figure);
    void wipe_feedback();
    void set_scroll_offset(int orientation, std::int32_t offset);
    // The top-left corners arrange_icons gives the icons, in list order, in
    // a window of that client width.
    std::vector<kel_vector> arranged_positions(int client_width) const;

    kel_wxdom_overlay overlay_;
};
