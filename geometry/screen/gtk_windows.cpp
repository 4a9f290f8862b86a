// Compact buttons, tooltips hidden and message boxes titled, on GTK's own
// widgets.
#include "geometry/screen/gtk_windows.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#include <wx/window.h>

#include <utility>

namespace {

gulong realize_hook = 0;
gulong map_hook = 0;

// The window shown last and where the pointer was then.
GtkWindow* last_shown = nullptr;
gint shown_at_x = 0, shown_at_y = 0;

bool is_tooltip(GtkWindow* window) {
    return gtk_window_get_window_type(window) == GTK_WINDOW_POPUP &&
           gtk_window_get_type_hint(window) == GDK_WINDOW_TYPE_HINT_TOOLTIP;
}

GtkWindow* window_of(const GValue* values) {
    auto* object = static_cast<GObject*>(g_value_get_object(&values[0]));
    return object && GTK_IS_WINDOW(object) ? GTK_WINDOW(object) : nullptr;
}

bool pointer_at(GtkWindow* window, gint& x, gint& y) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return false;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    return true;
}

// Whether `window` is `top` or stands on it (transient for it, or for a
// window that stands on it).
bool stands_on(GtkWindow* window, GtkWindow* top) {
    for (; window; window = gtk_window_get_transient_for(window))
        if (window == top) return true;
    return false;
}

// A modal window shown now that the owner does not stand on: the owner
// takes no input.
bool blocked_by_modal(GtkWindow* owner) {
    bool blocked = false;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w && !blocked; w = w->next) {
        GtkWindow* window = GTK_WINDOW(w->data);
        blocked = window != owner && gtk_window_get_modal(window) && gtk_widget_get_visible(GTK_WIDGET(window)) &&
                  !stands_on(owner, window);
    }
    g_list_free(windows);
    return blocked;
}

// A tooltip may come back: over a window a modal one blocks, or while the
// pointer has not moved since another window was shown, it is hidden again.
void check_tooltip(GtkWindow* tooltip) {
    GtkWindow* owner = gtk_window_get_transient_for(tooltip);
    bool stale = owner && blocked_by_modal(owner);
    if (!stale && last_shown && owner != last_shown && gtk_widget_get_visible(GTK_WIDGET(last_shown))) {
        gint x = 0, y = 0;
        stale = pointer_at(tooltip, x, y) && x == shown_at_x && y == shown_at_y;
    }
    if (stale) gtk_widget_hide(GTK_WIDGET(tooltip));
}

void forget_last_shown(gpointer, GObject* gone) {
    if (reinterpret_cast<GObject*>(last_shown) == gone) last_shown = nullptr;
}

void remember_shown(GtkWindow* window) {
    if (last_shown) g_object_weak_unref(G_OBJECT(last_shown), forget_last_shown, nullptr);
    last_shown = window;
    g_object_weak_ref(G_OBJECT(window), forget_last_shown, nullptr);
    if (!pointer_at(window, shown_at_x, shown_at_y)) shown_at_x = shown_at_y = -1;
}

// Before the box is mapped, so that the title is there when it shows.
gboolean on_realize(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
    GtkWindow* window = count > 0 ? window_of(values) : nullptr;
    if (window && GTK_IS_MESSAGE_DIALOG(window)) {
        const char* title = gtk_window_get_title(window);
        if (!title || !*title) gtk_window_set_title(window, kel_gtk_message_box_title);
    }
    return TRUE;  // stay installed
}

gboolean on_map(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
    GtkWindow* window = count > 0 ? window_of(values) : nullptr;
    if (!window) return TRUE;
    if (is_tooltip(window)) {
        check_tooltip(window);
    } else if (gtk_window_get_window_type(window) == GTK_WINDOW_TOPLEVEL) {
        remember_shown(window);
        (void)kel_gtk_hide_tooltips();
    }
    return TRUE;
}

void on_style_updated(GtkWidget*, gpointer restyled) { (*static_cast<std::function<void()>*>(restyled))(); }

void forget_restyled(gpointer restyled, GClosure*) { delete static_cast<std::function<void()>*>(restyled); }

}  // namespace

void kel_gtk_make_compact(wxWindow* button) {
    static GtkCssProvider* style = [] {
        GtkCssProvider* made = gtk_css_provider_new();
        gtk_css_provider_load_from_data(made, "button { padding: 0px; min-width: 0px; min-height: 0px; }", -1, nullptr);
        return made;
    }();
    auto* widget = button ? static_cast<GtkWidget*>(button->GetHandle()) : nullptr;
    if (!widget || !style) return;
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(style),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The toolkit measured the button with the theme's padding.
    button->InvalidateBestSize();
}

wxSize kel_gtk_natural_size(wxWindow* window) {
    auto* widget = window ? static_cast<GtkWidget*>(window->GetHandle()) : nullptr;
    if (!widget) return wxSize(0, 0);
    // The size the toolkit set on the widget counts in GTK's request.
    gint width = -1, height = -1;
    gtk_widget_get_size_request(widget, &width, &height);
    gtk_widget_set_size_request(widget, -1, -1);
    GtkRequisition natural{};
    gtk_widget_get_preferred_size(widget, nullptr, &natural);
    gtk_widget_set_size_request(widget, width, height);
    return wxSize(natural.width, natural.height);
}

void kel_gtk_use_classic_scroll_bars(wxWindow* window) {
    auto* widget = window ? static_cast<GtkWidget*>(window->GetHandle()) : nullptr;
    if (!widget || !GTK_IS_SCROLLED_WINDOW(widget)) return;
#ifdef GDK_WINDOWING_X11
    if (!GDK_IS_X11_DISPLAY(gtk_widget_get_display(widget))) return;
    gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(widget), FALSE);
#endif
}

namespace {

// A hidden window shown to GTK for a few frames: what to call then.
struct out_of_sight {
    GtkWidget* widget;
    GdkFrameClock* clock;
    gint64 last_frame;  // the frame under way when it was shown, then the last one seen
    int frames_left;
    gulong handler = 0;
    gulong destroyed = 0;
    bool in_frame = false;  // each_frame is running
    bool gone = false;      // the widget was destroyed meanwhile
    std::function<void()> each_frame;
    std::function<void()> done;
};

// Lets go of the clock and the widget; the record is freed.
void release(out_of_sight* s) {
    g_signal_handler_disconnect(s->clock, s->handler);
    g_signal_handler_disconnect(s->widget, s->destroyed);
    g_object_unref(s->widget);
    g_object_unref(s->clock);
    delete s;
}

// The window went before its frames: nothing more is called (a window
// closed while its pages were being measured stops no more frames, and
// its record would stay for good).
void on_out_of_sight_destroyed(GtkWidget*, gpointer data) {
    auto* s = static_cast<out_of_sight*>(data);
    if (s->in_frame)
        s->gone = true;
    else
        release(s);
}

void after_frame(GdkFrameClock* clock, gpointer data) {
    auto* s = static_cast<out_of_sight*>(data);
    // A frame under way when the window was shown laid out nothing of it.
    const gint64 frame = gdk_frame_clock_get_frame_counter(clock);
    if (frame <= s->last_frame) {
        gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_LAYOUT);
        return;
    }
    s->last_frame = frame;
    if (s->each_frame) {
        s->in_frame = true;
        s->each_frame();
        s->in_frame = false;
        if (s->gone) {
            release(s);
            return;
        }
    }
    if (--s->frames_left > 0) {
        gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_LAYOUT);
        return;
    }
    gtk_widget_hide(s->widget);
    std::function<void()> done = std::move(s->done);
    release(s);
    if (done) done();
}

}  // namespace

void kel_gtk_show_out_of_sight(wxWindow* window, int frames, std::function<void()> each_frame,
                               std::function<void()> done) {
    auto* widget = window && !window->IsShown() ? static_cast<GtkWidget*>(window->GetHandle()) : nullptr;
    GtkWidget* top = widget ? gtk_widget_get_toplevel(widget) : nullptr;
    GdkFrameClock* clock = top && gtk_widget_get_realized(top) ? gtk_widget_get_frame_clock(top) : nullptr;
    if (!widget || gtk_widget_get_visible(widget) || !clock || frames < 1 || !window->GetParent() ||
        !window->GetParent()->IsShownOnScreen()) {
        if (done) done();
        return;
    }
    // Out of its parent's sight: above and left of the parent's area.
    const wxSize size = window->GetSize();
    window->Move(-size.x - 10000, -size.y - 10000);
    auto* s = new out_of_sight{GTK_WIDGET(g_object_ref(widget)), GDK_FRAME_CLOCK(g_object_ref(clock)),
                               gdk_frame_clock_get_frame_counter(clock), frames};
    s->each_frame = std::move(each_frame);
    s->done = std::move(done);
    s->handler = g_signal_connect(clock, "after-paint", G_CALLBACK(after_frame), s);
    s->destroyed = g_signal_connect(widget, "destroy", G_CALLBACK(on_out_of_sight_destroyed), s);
    gtk_widget_show(widget);
    gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_LAYOUT);
}

wxSize kel_gtk_whole_list_size(wxWindow* list) {
    auto* widget = list ? static_cast<GtkWidget*>(list->GetHandle()) : nullptr;
    if (!widget) return wxSize(0, 0);
    if (!GTK_IS_SCROLLED_WINDOW(widget)) return kel_gtk_natural_size(list);
    // The scrolled window asks for what its child asks, for the time of
    // the measure.
    GtkScrolledWindow* scrolled = GTK_SCROLLED_WINDOW(widget);
    const gboolean was_width = gtk_scrolled_window_get_propagate_natural_width(scrolled);
    const gboolean was_height = gtk_scrolled_window_get_propagate_natural_height(scrolled);
    gtk_scrolled_window_set_propagate_natural_width(scrolled, TRUE);
    gtk_scrolled_window_set_propagate_natural_height(scrolled, TRUE);
    const wxSize whole = kel_gtk_natural_size(list);
    gtk_scrolled_window_set_propagate_natural_width(scrolled, was_width);
    gtk_scrolled_window_set_propagate_natural_height(scrolled, was_height);
    return whole;
}

void kel_gtk_when_restyled(wxWindow* window, std::function<void()> restyled) {
    auto* widget = window ? static_cast<GtkWidget*>(window->GetHandle()) : nullptr;
    if (!widget || !restyled) return;
    g_signal_connect_data(widget, "style-updated", G_CALLBACK(on_style_updated),
                          new std::function<void()>(std::move(restyled)), forget_restyled, GConnectFlags(0));
}

namespace {

using blocked_buttons = std::function<void(int button, bool down, wxPoint screen)>;

gboolean on_button_handed(GtkWidget* widget, GdkEventButton* event, gpointer data) {
    if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE) return FALSE;
    // The window's own buttons come from its own GDK windows.
    GdkWindow* own = gtk_widget_get_window(widget);
    if (!event->window || !own || gdk_window_get_toplevel(event->window) == own) return FALSE;
    (*static_cast<blocked_buttons*>(data))(static_cast<int>(event->button), event->type == GDK_BUTTON_PRESS,
                                           wxPoint(static_cast<int>(event->x_root), static_cast<int>(event->y_root)));
    return FALSE;
}

void forget_blocked(gpointer data, GClosure*) { delete static_cast<blocked_buttons*>(data); }

}  // namespace

void kel_gtk_when_buttons_blocked(wxWindow* modal, std::function<void(int button, bool down, wxPoint screen)> blocked) {
    auto* widget = modal ? static_cast<GtkWidget*>(modal->GetHandle()) : nullptr;
    if (!widget || !blocked) return;
    for (const char* signal : {"button-press-event", "button-release-event"})
        g_signal_connect_data(widget, signal, G_CALLBACK(on_button_handed), new blocked_buttons(blocked),
                              forget_blocked, GConnectFlags(0));
}

int kel_gtk_hide_tooltips() {
    int hidden = 0;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next) {
        GtkWindow* window = GTK_WINDOW(w->data);
        if (is_tooltip(window) && gtk_widget_get_visible(GTK_WIDGET(window))) {
            gtk_widget_hide(GTK_WIDGET(window));
            ++hidden;
        }
    }
    g_list_free(windows);
    return hidden;
}

void kel_gtk_watch_shown_windows(bool on) {
    const guint realize = g_signal_lookup("realize", GTK_TYPE_WIDGET);
    const guint map = g_signal_lookup("map", GTK_TYPE_WIDGET);
    if (on && realize_hook == 0) {
        realize_hook = g_signal_add_emission_hook(realize, 0, on_realize, nullptr, nullptr);
        map_hook = g_signal_add_emission_hook(map, 0, on_map, nullptr, nullptr);
    } else if (!on && realize_hook != 0) {
        g_signal_remove_emission_hook(realize, realize_hook);
        g_signal_remove_emission_hook(map, map_hook);
        realize_hook = map_hook = 0;
        if (last_shown) g_object_weak_unref(G_OBJECT(last_shown), forget_last_shown, nullptr);
        last_shown = nullptr;
    }
}
