// The map canvas: the window in which the user sees and edits a map. It is
// a kel_map_view (mapping, layers, lock, selection, undo, painting rules)
// given a window: scroll bars that follow the mapping, a back buffer, the
// overlay drawn over it, and the events.
//
// Painting. The objects are painted into a back buffer the size of the
// client area; a paint copies the buffer and draws the overlay's figures
// over it. The buffer is redrawn only where its content is stale: the
// areas asked for by Refresh / RefreshRect (content changes: selection,
// edits, the owner after a module run), the whole of it when the size or
// the scale changes, and the uncovered strips when the view only scrolled
// (the rest of the buffer is moved). Redrawing needs the layer lock; a
// paint only tries it (five tries 100 ms apart) and, when the worker keeps
// it, shows the buffer as it was and keeps the stale areas for the next
// paint.
//
// Threads. Toolkit calls are made on the GUI thread only: a refresh, a
// dispatcher call or a scroll-bar update asked for on another thread (a
// module worker filling or deleting layers) is queued to the GUI thread.
#pragma once

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/dialog.h>
#include <wx/event.h>
#include <wx/region.h>
#include <wx/window.h>

#include <cstdint>
#include <functional>

#include "view/map_view/map_view.h"

class kel_wxdom_click_delegate;

class kel_wxdom : public wxWindow, public kel_map_view {
public:
    // Both scroll bars, always shown, repainted whole on resize, taking the
    // arrow and editing keys.
    static constexpr long default_style =
        wxHSCROLL | wxVSCROLL | wxALWAYS_SHOW_SB | wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS;

    // A white window of that style; window name "panel". Without
    // wxALWAYS_SHOW_SB a scroll bar whose thumb covers its range is hidden
    // (small views that switch scrolling off give its room to the content).
    kel_wxdom(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = default_style);
    ~kel_wxdom() override;

    // Page mode repaints everything on a white background.
    void set_page_mode(bool on) override;
    // Fits the whole map into the client area.
    void zoom_to_fit_window();

    // Handlers.
    void on_paint(wxPaintEvent& event);
    // The client area becomes the device area (when the lock can be had).
    void on_size(wxSizeEvent& event);
    // Thumb: to the event's position; line: a tenth of the thumb; page: a
    // thumb; top and bottom: nothing.
    void on_scroll(wxScrollWinEvent& event);
    // Pointer events, handed to the view's pointer handlers
    // (view/map_view_events/pointer.cpp).
    void on_left_down(wxMouseEvent& event);
    void on_left_up(wxMouseEvent& event);
    void on_motion(wxMouseEvent& event);
    void on_right_down(wxMouseEvent& event);
    void on_right_up(wxMouseEvent& event);
    void on_mouse_wheel(wxMouseEvent& event);
    void on_capture_lost(wxMouseCaptureLostEvent& event);
    void on_kill_focus(wxFocusEvent& event);
    // Key events, handed to the view's keyboard commands
    // (view/map_view_events/keys.cpp); other keys go on to the toolkit.
    void on_key_down(wxKeyEvent& event);
    void on_key_up(wxKeyEvent& event);
    // Move the visible rectangle to a scroll position, clamped to 0 ..
    // range - thumb; nothing when already there.
    void scroll_x_to(std::int32_t position);
    void scroll_y_to(std::int32_t position);

    // Marks the area (the whole window for null) stale in the back buffer,
    // then asks for a paint. A refresh of the whole window wipes the
    // overlay, as it would wipe inverted figures. Any thread.
    void Refresh(bool erase_background = true, const wxRect* rect = nullptr) override;

    // Redraws the stale areas of the back buffer now; with wait the layer
    // lock is waited for, otherwise only tried. False when the lock was not
    // had (the areas stay stale). GUI thread.
    bool update_back_buffer(bool wait = false);
    // The buffer as last drawn (objects and marks, no overlay).
    const wxBitmap& back_buffer() const { return buffer_; }
    // The part of the buffer still to be redrawn.
    const wxRegion& stale_region() const { return stale_; }
    // How many times the buffer has been redrawn, whole or in part.
    std::uint64_t buffer_redraws() const { return redraws_; }

    void run_on_gui_thread(std::function<void()> work) override;

    // The point dialog of the point tool; a child of the view.
    kel_wxdom_click_delegate* click_delegate_dialog = nullptr;
    // Called with the new-scale dialog before it runs (tests fill it in);
    // null: nothing.
    std::function<void(wxDialog&)> new_scale_hook;
    // Shown in place of the message box when set (tests read the text).
    std::function<void(const wxString&)> message_hook;

protected:
    // Drawn at each paint over the content and the overlay, in client
    // pixels. Nothing here.
    virtual void paint_over(wxDC& dc) { (void)dc; }

    void capture_pointer() override;
    void release_pointer() override;
    bool has_pointer_capture() const override;
    void show_cursor(kel_view_cursor cursor) override;
    void show_tooltip(const kel_string& text) override;
    void take_focus() override;
    void run_point_dialog(const kel_vector& point) override;
    bool ask_new_scale_points(const kel_vector& old1, const kel_vector& old2, kel_vector& new1,
                              kel_vector& new2) override;
    void on_scroll_state_changed() override;
    void refresh_device_rect(const kel_bounds& device_box) override;
    void refresh_all() override;
    void refresh_feedback_rect(const kel_bounds& device_box) override;
    bool ask_yes_no(const kel_string& question) override;
    bool ask_text(kel_view_question question, const kel_string& initial, kel_string& answer) override;
    bool ask_image_file(kel_path& path) override;
    void show_message(const kel_string& text, const kel_string& caption) override;
    // Builds the metafile and the PNG of the objects and offers both on the
    // system clipboard (view/map_view/wxdom_clipboard.cpp); nothing when
    // the metafile cannot be made.
    void copy_objects_as_metafile(const kel_vect_list& objects) override;
    // The search's run with its dialogs.
    void run_search() override;

private:
    // What the buffer's pixels were drawn for.
    struct drawn_mapping {
        kel_bounds visible;
        kel_bounds area;
        double scale = 0.0;
        bool keep_y = false;
        bool set = false;
    };
    void set_scroll_bars();
    // Size and mapping changes since the buffer was drawn: a new buffer, a
    // shift of the pixels, or everything stale.
    void follow_size_and_mapping();
    void redraw_stale();

    wxBitmap buffer_;
    wxRegion stale_;
    drawn_mapping drawn_;
    std::uint64_t redraws_ = 0;
};
