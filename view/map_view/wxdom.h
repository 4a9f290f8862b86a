// The map canvas: the window in which the user sees and edits a map. It is
// a kel_map_view (mapping, layers, lock, selection, undo, painting rules)
// given a window: scroll bars that follow the mapping, a back buffer, the
// overlay drawn over it, and the events.
//
// Painting. Two pictures the size of the client area are kept: the layers'
// picture (background and the objects of the lower layers, up to the
// first layer with a selection: kel_map_view::kept_layer_count) and the
// back buffer (that picture with the selection marks and the layers above
// drawn over it). A paint copies the buffer and draws the overlay's
// figures over it, so a paint that changes nothing draws nothing again;
// the copy is made within the display server from its copy of the buffer
// (kel_server_copy), to which only the redrawn parts are sent. On X11 the
// canvas paints in a window of its own in the server, without the
// toolkit's double buffer (which would clear, fill and copy a scratch
// picture of the painted part of the frame at every paint): a paint with
// nothing over the buffer is one copy within the server, and figures over
// it are drawn on a scratch surface first, so the screen never shows the
// buffer without them. Its scroll bars are then the classic ones beside
// the content (overlay bars cannot show through a window of its own).
// Each picture is redrawn only where it is stale: a change of selection
// marks makes the buffer stale there; Refresh / RefreshRect (edits, undo,
// the owner after a restyle or a module run) make both stale; a new size
// or scale makes all of them stale; a scroll moves the pixels of both and
// leaves only the uncovered strips stale. The window's painting is at
// screen resolution (kel_paint_detail::screen, and vertex runs on one
// pixel collapsed); exports draw every vertex.
//
// Wheel zoom. A notch changes the mapping at once; the next paint shows
// the last exact buffer scaled to the new mapping, and the exact drawing
// follows once the wheel has been still for a moment (exact_delay_ms),
// drawn in bands on worker threads while the window goes on answering
// (a notch cancels it), so several notches in a row make one redraw.
// Layers that only the GUI thread can draw (texts, pictures, points, page
// mode) are drawn a band of rows per idle turn instead.
//
// Bands. The layers' picture is drawn in bands of rows on several threads
// at once (kel_band_workers), each on a cairo image of the client area
// (kel_cairo_image_device, the toolkit's pixels): a band's rows equal the
// one-pass painting's, bit for bit. The bands have about equal drawing
// work (kel_map_view::kept_bands), up to two for each thread.
//
// The mapping is read with the layers, under the layer lock: a paint that
// has a new mapping, size or stale area to follow only tries the lock
// (five tries 100 ms apart) and, when the worker keeps it (composing a
// page), shows the buffer as it was, the page before, and leaves the rest
// to the next paint; so a paint shows the page before a composition or the
// one after it, never a mapping the worker passes through. A paint with
// nothing to follow (mapping_changes, the client size, no stale area)
// shows the buffer without the lock.
//
// Threads. Toolkit calls are made on the GUI thread only: a refresh, a
// dispatcher call or a scroll-bar update asked for on another thread (a
// module worker filling or deleting layers) is queued to the GUI thread.
// The scroll bars show a copy of the scroll state taken by the thread that
// changed it, when its hold of the layer lock ends.
#pragma once

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/dialog.h>
#include <wx/event.h>
#include <wx/region.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "geometry/screen/figure_coverage.h"
#include "view/map_view/map_view.h"
#include "view/map_view_events/server_copy.h"

class kel_wxdom_click_delegate;
class kel_screen_image;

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
    // The client area becomes the device area; a view still showing its
    // fitted mapping is fitted to the new size (a zoom or scroll of the
    // user's stays). When the worker holds the lock, the next idle turn
    // tries again.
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

    // Follows the mapping and the client size, then redraws the stale
    // areas of the back buffer now; with wait the layer lock is waited for,
    // otherwise only tried. False when the lock was not had (nothing
    // followed, the areas stay stale). GUI thread.
    bool update_back_buffer(bool wait = false);
    // The buffer as last drawn (objects and marks, no overlay).
    const wxBitmap& back_buffer() const { return buffer_; }
    // The part of the buffer still to be redrawn.
    const wxRegion& stale_region() const { return stale_; }
    // How many times the buffer has been redrawn, whole or in part.
    std::uint64_t buffer_redraws() const { return redraws_; }
    // The visible rectangle of the mapping the buffer was last drawn for.
    kel_bounds drawn_visible_rect() const { return drawn_.visible; }
    // The display server's copy of the buffer the paints show.
    const kel_server_copy& server_copy() const { return server_copy_; }
    // The layers' picture under the buffer and the part of it still to be
    // redrawn.
    const wxBitmap& layers_picture() const { return picture_; }
    const wxRegion& stale_picture_region() const { return picture_stale_; }
    // How many times the layers' picture has been redrawn, whole or in part.
    std::uint64_t picture_redraws() const { return picture_redraws_; }
    // How many of those redraws were drawn in bands on several threads.
    std::uint64_t band_drawings() const { return worker_drawings_; }
    // The objects the last drawing in bands drew, summed over its bands,
    // and how many different ones they were: an object reaching several
    // bands is drawn in each.
    struct band_objects {
        std::size_t drawn = 0, objects = 0;
    };
    band_objects last_band_objects() const { return {band_drawn_.load(), band_objects_.load()}; }
    // How many exact drawings of a wheel zoom were started off the GUI
    // thread (each either put in place or cancelled).
    std::uint64_t exact_jobs_started() const { return exact_jobs_started_; }
    // The buffer shows a scaled picture after wheel notches and the exact
    // drawing is to follow.
    bool exact_redraw_pending() const { return exact_pending_; }
    // How many exact drawings followed a wheel zoom.
    std::uint64_t exact_redraws() const { return exact_redraws_; }
    // Draws the exact picture of a wheel zoom now rather than after the
    // pause (false when the lock was not had). GUI thread.
    bool finish_wheel_zoom(bool wait = false);
    // How long the wheel stays still before the exact drawing.
    static constexpr int exact_delay_ms = 60;

    void run_on_gui_thread(std::function<void()> work) override;

    // The canvas paints in a window of its own without the toolkit's
    // double buffer (set when the window is realized; false elsewhere than
    // on X11, where the toolkit's double buffer stays).
    bool paints_in_own_window() const { return own_window_; }
    // The toolkit's realize step; the window of its own is made there.
    void GTKHandleRealized() override;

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
    // paint_over draws something at this paint (a canvas painting in a
    // window of its own then composes the paint off the screen first).
    virtual bool paints_over() const { return false; }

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
    void refresh_marks_rect(const kel_bounds& device_box) override;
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
    // The scroll bars from the copy of the scroll state. GUI thread.
    void set_scroll_bars();
    // A new mapping, size or stale area the buffer does not follow yet.
    bool has_changes_to_follow() const;
    // Where the canvas gets a window of its own, its scroll bars are the
    // classic ones (view/map_view_events/own_window.cpp).
    void use_classic_scroll_bars();
    // Size and mapping changes since the buffer was drawn: new pictures, a
    // shift of their pixels, the scaled picture of a wheel zoom, or
    // everything stale. The caller holds the layer lock.
    void follow_size_and_mapping();
    // The buffer shows the exact buffer of the wheel zoom's start, scaled
    // to the mapping now; false when it cannot (another device area).
    bool show_scaled_picture(const drawn_mapping& now);
    // Brings the layers' picture up to date, then the buffer's stale
    // areas. The caller holds the layer lock.
    void redraw_stale();
    // Draws the next band of the stale layers' picture; false when none is
    // left. The caller holds the layer lock.
    bool draw_picture_band();
    // Draws the rows of the box into the layers' picture in bands, on the
    // band workers and this thread at once (view/map_view_events/
    // band_workers.h), through cairo images of the client area; false
    // when the layers cannot be painted off this thread (nothing drawn).
    // The caller holds the layer lock, for the workers too. GUI thread.
    // in_buffer: the part of the box whose rows went into the back buffer
    // as well (the picture's pixels there; empty when none did).
    bool draw_picture_on_workers(const wxRect& box, wxRect& in_buffer);
    // The drawing part of it, on any thread: the bands of the box's rows
    // of the first layers, gathered in `into` (an image of the client
    // area; null: the result image) and in `also` when given (rows: the
    // bands drawn).
    // False when those layers cannot be painted off the GUI thread, when a
    // call needed the toolkit or when stop was set (the bands' rows in
    // `into` are then unsure).
    // With banded, the bands may paint the leading layers only (in page
    // mode too, whose corner handles the caller placed): *banded is how
    // many, and the caller paints the others over them (paint_layers_over).
    bool draw_bands(const wxRect& client, const wxRect& box, std::size_t layers, const std::atomic<bool>* stop,
                    std::vector<wxRect>& rows, kel_screen_image* into = nullptr, kel_screen_image* also = nullptr,
                    std::size_t* banded = nullptr);
    // The bands' rows of the result image into the layers' picture. GUI
    // thread.
    bool copy_bands(const std::vector<wxRect>& rows);
    // The exact drawing of a wheel zoom off the GUI thread: a thread of its
    // own takes the layer lock, draws the picture in bands on the band
    // workers and lets the GUI thread know (apply_exact_job), which puts
    // the picture in place and draws the buffer over it. A notch, a key, a
    // press, a scroll, a size change or a refresh cancels it; a paint that
    // must draw waits for the cancelled job to end (a few objects).
    void start_exact_job();
    // Cancels the job; unless this thread holds the layer lock (which the
    // job may be waiting for), waits for its thread to end.
    void stop_exact_job();
    void apply_exact_job(std::uint64_t generation);
    void on_idle(wxIdleEvent& event);
    void on_exact_timer(wxTimerEvent& event);

    wxBitmap buffer_;
    wxRegion stale_;
    // The buffer as the display server keeps it: each change of the
    // buffer's pixels is told to it.
    kel_server_copy server_copy_;
    bool own_window_ = false;
    wxBitmap picture_;
    wxRegion picture_stale_;
    // The image of the client area the bands' rows are gathered in, kept
    // between drawings.
    std::unique_ptr<kel_screen_image> band_result_;
    // The shares of pixels of the figures the bands drew, for drawing them
    // again in other colours (a restyle) without scan conversion.
    kel_figure_coverage_cache band_figures_;
    // The figures of the objects a drawing at a new mapping draws in
    // several bands, kept for that drawing only.
    kel_figure_coverage_cache band_edge_figures_{std::size_t(16) << 20};
    // The mappings (with the client size) the bands drew last, newest at
    // band_mapping_next_ - 1. A drawing at a mapping not among them
    // neither looks for nor marks its figures in band_figures_: at a new
    // mapping no figure can be found, and most such mappings (the steps
    // of a zoom, a resize) are not drawn again (only the figures it draws
    // in several bands go to band_edge_figures_); one drawn again keeps
    // every figure, so that the next drawing (a restyle) finds them, as
    // after a figure met twice. Read and written under the layer lock.
    struct band_mapping {
        kel_bounds visible, area;
        double scale = 0.0;
        bool keep_y = false;
        int width = 0, height = 0;
        bool set = false;
    };
    std::array<band_mapping, 8> band_mappings_{};
    std::size_t band_mapping_next_ = 0;
    // How many drawings of the picture went through the band workers.
    std::uint64_t worker_drawings_ = 0;
    // last_band_objects (written by the thread that drew the bands).
    std::atomic<std::size_t> band_drawn_{0}, band_objects_{0};
    // The layers in the picture (kept_layer_count when it was drawn).
    std::size_t picture_layers_ = 0;
    drawn_mapping drawn_;
    // mapping_changes when drawn_ was taken.
    std::uint64_t drawn_changes_ = 0;
    // The scroll state the bars show, copied by the thread that changed
    // it (on_scroll_state_changed) for the GUI thread.
    struct scroll_state {
        std::int32_t h_position = 0, h_thumb = 0, h_range = 0;
        std::int32_t v_position = 0, v_thumb = 0, v_range = 0;
    };
    std::mutex scroll_state_mutex_;
    scroll_state scroll_state_;
    std::uint64_t redraws_ = 0;
    std::uint64_t picture_redraws_ = 0;
    // The wheel zoom: inside a wheel handler (its whole repaint is only a
    // new mapping), the exact buffer and mapping the scaled pictures come
    // from, the pause timer and whether the exact drawing is due.
    bool in_wheel_ = false;
    bool wheel_zoomed_ = false;
    wxBitmap exact_buffer_;
    drawn_mapping exact_drawn_;
    wxTimer exact_timer_;
    bool exact_pending_ = false;
    bool exact_due_ = false;
    std::uint64_t exact_redraws_ = 0;
    // The job: its thread, its cancel flag, the generation it was started
    // in (a cancel starts a new one) and what it drew (written by the job
    // thread, read by the GUI thread after joining it).
    std::thread exact_job_;
    std::atomic<bool> exact_cancel_{false};
    std::uint64_t exact_generation_ = 0;
    std::uint64_t exact_jobs_started_ = 0;
    bool job_drawn_ = false;
    std::size_t job_layers_ = 0;
    std::vector<wxRect> job_rows_;
    // The layers could not be drawn off the GUI thread: idle bands instead.
    bool exact_on_gui_ = false;
    // A size event found the layers locked: the device area is still the
    // old one.
    bool size_pending_ = false;
    // on_size's work; false when the lock was not had.
    bool follow_client_size();
};
