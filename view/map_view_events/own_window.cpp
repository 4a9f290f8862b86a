// The canvas's window of its own in the display server (X11 only).
//
// A window without one is painted through its frame's window: the toolkit
// then makes a scratch picture of the painted part of the frame at every
// paint, clears it, fills it with the frame's background, lets the canvas
// copy its buffer into it and copies it to the screen. A window of its
// own, painted without the toolkit's double buffer, takes the canvas's one
// copy. The toolkit's overlay scroll bars are drawn into the frame's
// window and cannot show through a window of its own (they would leave an
// opaque strip over the map), so such a canvas has the classic scroll
// bars beside its content.
#include <gdk/gdk.h>
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include "view/map_view/wxdom.h"

namespace {

bool on_x11(GtkWidget* widget) {
#ifdef GDK_WINDOWING_X11
    return widget && GDK_IS_X11_DISPLAY(gtk_widget_get_display(widget));
#else
    (void)widget;
    return false;
#endif
}

}  // namespace

void kel_wxdom::use_classic_scroll_bars() {
    if (on_x11(m_widget) && GTK_IS_SCROLLED_WINDOW(m_widget))
        gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(m_widget), FALSE);
}

void kel_wxdom::GTKHandleRealized() {
    wxWindow::GTKHandleRealized();
    if (!m_wxwindow || !on_x11(m_wxwindow)) return;
    GdkWindow* window = gtk_widget_get_window(m_wxwindow);
    if (!window || !gdk_window_ensure_native(window)) return;
    // Only a window of its own can be painted without the double buffer;
    // the call is the toolkit's only way to ask for that.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_widget_set_double_buffered(m_wxwindow, FALSE);
    G_GNUC_END_IGNORE_DEPRECATIONS
    own_window_ = true;
    // The buffer's copy in the server was made like the frame's surface.
    server_copy_.release();
}
