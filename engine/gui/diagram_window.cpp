// The diagram window: forwards every event to its handler.
#include <wx/dcclient.h>

#include "engine/gui/diagram.h"

// clang-format off
wxBEGIN_EVENT_TABLE(kel_wxdiagram, wxWindow)
    EVT_PAINT(kel_wxdiagram::forward_paint)
    EVT_MOTION(kel_wxdiagram::forward_mouse)
    EVT_LEFT_DOWN(kel_wxdiagram::forward_mouse)
    EVT_LEFT_UP(kel_wxdiagram::forward_mouse)
    EVT_LEFT_DCLICK(kel_wxdiagram::forward_mouse)
    EVT_RIGHT_DOWN(kel_wxdiagram::forward_mouse)
    EVT_RIGHT_UP(kel_wxdiagram::forward_mouse)
    EVT_MOUSEWHEEL(kel_wxdiagram::forward_mouse)
    EVT_TIMER(kel_diagram_timer_id, kel_wxdiagram::forward_timer)
    EVT_KEY_DOWN(kel_wxdiagram::forward_key)
    EVT_SIZE(kel_wxdiagram::forward_size)
    EVT_SCROLLWIN(kel_wxdiagram::forward_scroll)
    EVT_MOUSE_CAPTURE_LOST(kel_wxdiagram::forward_capture_lost)
wxEND_EVENT_TABLE()
    // clang-format on

    kel_wxdiagram::kel_wxdiagram(wxWindow* parent, wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize,
               wxHSCROLL | wxVSCROLL | wxSUNKEN_BORDER | wxFULL_REPAINT_ON_RESIZE, "panel") {}

kel_wxdiagram::~kel_wxdiagram() {
    // Cleared while the window still names it, so that the icons' hooks
    // reach the handler as they are deleted.
    if (handler_) handler_->clear();
    handler_.reset();
}

// Takes ownership, and null is allowed: the window then has no handler and the forwarding methods
// do nothing with their events.
void kel_wxdiagram::set_handler(kel_wxdiagram_handler* owned) {
    // Setting the same handler again must stop here, or it would be cleared and then deleted while
    // still in use.
    if (handler_.get() == owned) return;
    // Cleared before the pointer changes, so the old handler is still reachable through the window
    // meanwhile.
    if (handler_) handler_->clear();
    handler_.reset(owned);
}

void kel_wxdiagram::forward_paint(wxPaintEvent& event) {
    if (handler_) {
        handler_->on_paint(event);
        return;
    }
    // A paint handler has to create a paint context even when it draws nothing; on Windows the
    // area would otherwise stay invalid and paint events would keep coming.
    wxPaintDC dc(this);
}

// The event types are objects set up at run time, not constants, so a chain of comparisons stands
// where a switch could not.
void kel_wxdiagram::forward_mouse(wxMouseEvent& event) {
    if (!handler_) return;
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_MOTION)
        handler_->on_mouse_move(event);
    else if (type == wxEVT_LEFT_DOWN)
        handler_->on_left_down(event);
    else if (type == wxEVT_LEFT_UP)
        handler_->on_left_up(event);
    else if (type == wxEVT_LEFT_DCLICK)
        handler_->on_left_double_click(event);
    else if (type == wxEVT_RIGHT_DOWN)
        handler_->on_right_down(event);
    else if (type == wxEVT_RIGHT_UP)
        handler_->on_right_up(event);
    else if (type == wxEVT_MOUSEWHEEL)
        handler_->on_mouse_wheel(event);
}

void kel_wxdiagram::forward_timer(wxTimerEvent& event) {
    if (handler_) handler_->on_timer(event);
}

void kel_wxdiagram::forward_key(wxKeyEvent& event) {
    if (handler_) handler_->on_key_down(event);
}

// Can be entered again while on_size sets the scroll bars; the handler's own flag turns the inner
// call away.
void kel_wxdiagram::forward_size(wxSizeEvent& event) {
    if (handler_) handler_->on_size(event);
}

void kel_wxdiagram::forward_scroll(wxScrollWinEvent& event) {
    if (handler_) handler_->on_scroll(event);
}

// The toolkit requires a window that captures the mouse to handle this event. Its details are not
// needed, so the handler gets only the call.
void kel_wxdiagram::forward_capture_lost(wxMouseCaptureLostEvent&) {
    if (handler_) handler_->on_capture_lost();
}
