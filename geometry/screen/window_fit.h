// Top-level windows fitted to what they hold and to the display, and
// dialogs that Escape always ends.
//
// The work area is the part of a display a window may cover: the client
// area of the display the window lies on (the first display when it lies on
// none), which leaves out the desktop's panels where a window manager
// reserves them; without a window manager it is the whole screen.
//
// A fitted window:
//   - is measured again (every control's best size forgotten, so that a
//     list filled or a text changed since it was laid out counts) and laid
//     out again;
//   - is never smaller than its content: the minimum of its sizer turned
//     into a window size, and wide enough for its title when it has a
//     caption (a title bar cuts a title to "Choos... sheet" otherwise);
//   - is never larger than the work area, its minimum size included: a
//     dialog whose content cannot fit scrolls it (the toolkit's layout
//     adaptation moves the content into a scrolled window before the dialog
//     is first shown, its standard buttons left outside);
//   - lies wholly inside the work area, moved the least distance.
// Frames without a sizer (the document frames, a toolkit's floating pane
// laid out by its manager) are only kept inside the work area.
//
// Escape. A dialog whose own handling leaves Escape unused (no Cancel
// button, no control taking the key) is closed as its close box closes it:
// a modal run ends with wxID_CANCEL through the dialog's own close
// handling, which may still refuse.
//
// Every function accepts null and then does nothing. GUI thread only.
#pragma once

#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/gdicmn.h>

#include <memory>

class wxDialogLayoutAdapter;
class wxKeyEvent;
class wxTopLevelWindow;
class wxWindow;

// The work area of the display the window lies on; the first display's for
// null.
wxRect kel_wxwin_work_area(const wxWindow* window);
// The window rectangle moved the least distance to lie inside the area (its
// top-left corner kept inside when it is larger).
wxRect kel_wxwin_moved_inside(wxRect box, const wxRect& area);

// The size a top-level window's content needs (sizer minimum, title), as a
// whole-window size; 0 x 0 for null or a window without a sizer.
wxSize kel_wxwin_content_size(wxTopLevelWindow* window);

// Fits the window as it opens: its minimum the larger of the one it has and
// its content's, cut to the work area; its size at least that; moved inside
// the work area. A full-screen window is left alone.
void kel_wxwin_fit_window(wxTopLevelWindow* window);

// Fits the top-level window holding `inside` after its content changed
// (labels, rows shown or hidden, a page changed): laid out again, its
// minimum its content's (cut to the work area); a window the user cannot
// resize takes exactly its content's size, a resizable one grows to it.
// Then moved inside the work area.
void kel_wxwin_fit_to_content(wxWindow* inside);

// Whether the key is a plain Escape that no control of its window is using
// (a grid cell being edited keeps its Escape, which cancels the edit).
[[nodiscard]] bool kel_wxwin_is_free_escape(const wxKeyEvent& event);

// While one lives, every top-level window is fitted each time it is shown
// and dialogs end on Escape as above; the toolkit's layout adaptation of
// dialogs is on. One at a time; its end puts the toolkit's settings back.
class kel_wxwin_window_rules : public wxEventFilter {
public:
    kel_wxwin_window_rules();
    ~kel_wxwin_window_rules() override;
    kel_wxwin_window_rules(const kel_wxwin_window_rules&) = delete;
    kel_wxwin_window_rules& operator=(const kel_wxwin_window_rules&) = delete;

    int FilterEvent(wxEvent& event) override;

private:
    // Runs an Escape to a dialog its ordinary way, then closes the dialog
    // when nothing used it; false for any other key.
    bool on_char_hook(wxKeyEvent& event);

    std::unique_ptr<wxDialogLayoutAdapter> adapter_;
    wxDialogLayoutAdapter* adapter_was_ = nullptr;  // the toolkit's, put back at the end
    bool adaptation_was_ = false;
    const wxEvent* redispatched_ = nullptr;  // the copy being run its ordinary way
};
