// The diagram handler's drawing: the damaged part of the window, the
// background lines, the whole diagram as a picture and the blinking
// selection marks.
#include <wx/dcbuffer.h>
#include <wx/region.h>

#include <cmath>

#include "engine/gui/diagram.h"
#include "engine/gui/diagram_icon.h"
#include "geometry/screen/wx_screen_device.h"

// Draws the diagram for two uses: on_paint redraws the damaged part of the window, and
// draw_diagram puts the whole diagram on a device context given by its caller. Both lay down the
// background lines, then the arrows of all icons, then the icons, so that icons cover arrows. The
// window's feedback figures come last, on top. on_timer draws nothing itself: it switches the
// blink colour and invalidates the selected items, which brings control back to on_paint.
void kel_wxdiagram_handler::on_paint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(window);
    bool any = false;
    kel_bounds damaged;
    for (wxRegionIterator part(window->GetUpdateRegion()); part; ++part) {
        const wxRect r = part.GetRect();
        // The far corner is the last pixel inside: x 10 with width 5 gives 10 to 14.
        const kel_bounds box({double(r.x), double(r.y), 0}, {double(r.x + r.width - 1), double(r.y + r.height - 1), 0});
        if (any)
            damaged.extend_to_bounds(box);
        else
            damaged = box;
        any = true;
    }
    if (!any) return;
    draw_background(dc, damaged);

    // Damage is in window coordinates, icons in diagram coordinates: with scroll_y at 200, window
    // rows 0 to 49 test diagram rows 200 to 249. The background keeps the unshifted box.
    kel_bounds test = damaged;
    test.translate({double(scroll_x), double(scroll_y), 0});
    const double x0 = test.min.x, y0 = test.min.y, x1 = test.max.x, y1 = test.max.y;
    for (kel_list_node* n = icons.first_node(); n; n = icons.next_node(n)) {
        kel_wxdiagicon* icon = kel_icon_of(n);
        for (kel_list_node* a = icon->arrows->first_node(); a; a = icon->arrows->next_node(a))
            if (kel_arrow_of(a)->intersects(x0, y0, x1, y1)) kel_arrow_of(a)->draw(dc, true);
    }
    for (kel_list_node* n = icons.first_node(); n; n = icons.next_node(n))
        if (kel_icon_of(n)->intersects(x0, y0, x1, y1)) kel_icon_of(n)->draw(dc);

    if (!overlay_.empty()) {
        kel_wx_screen_device device(dc);
        overlay_.draw(device);
    }
}

void kel_wxdiagram_handler::draw_background(wxDC& dc, kel_bounds box) {
    box.inflate_2d(5);
    double cx, cy, W, H;
    // In the window the gradient spans the full window, so a partial repaint produces the same
    // lines as a full one. For a picture it spans the given box.
    if (background_on_window) {
        const wxSize size = window->GetSize();
        cx = size.x / 2;
        cy = size.y / 2;
        W = size.x;
        H = size.y;
    } else {
        cx = (box.min.x + box.max.x) / 2.0;
        cy = (box.min.y + box.max.y) / 2.0;
        W = std::trunc(box.width());
        H = std::trunc(box.height());
    }
    // An angle of 0 gives theta 90 degrees: lines lie level and follow each other downwards. An
    // angle of 90 makes them upright, stepping to the right.
    const double theta = (90.0 - gradient_angle) * M_PI / 180.0;
    const kel_vector d(std::cos(theta), std::sin(theta));
    const kel_vector across(-std::sin(theta), std::cos(theta));
    const kel_vector C(cx, cy);
    const kel_vector S = C - d * (H / 2.0);
    const kel_vector E = C + d * (H / 2.0);
    const int n = static_cast<int>((E - S).length());

    const kel_color& tint = icons_movable ? movable_tint : paste_enabled ? paste_tint : default_tint;
    const kel_vector corners[4] = {
        {box.min.x, box.min.y}, {box.max.x, box.min.y}, {box.max.x, box.max.y}, {box.min.x, box.max.y}};
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    for (int i = 0; i < n; ++i) {
        const kel_vector P = S + d * double(i);
        const kel_vector A = P + across * (W / 2.0);
        const kel_vector B = P - across * (W / 2.0);
        // Lines that miss the box are skipped; one may cross it with both ends outside, hence the
        // test against its four edges.
        bool crosses = A.is_inside(box) || B.is_inside(box);
        for (int e = 0; e < 4 && !crosses; ++e)
            crosses = kel_segments_intersect(A, B, corners[e], corners[(e + 1) % 4], 100);
        if (!crosses) continue;
        kel_color c;
        // The sine takes this value from 215 at the first line to 255 in the middle and back, so
        // it fits in a byte.
        c.set_hsl(tint.hue, static_cast<std::uint8_t>(std::sin(M_PI * i / n) * 40 + 215), tint.saturation);
        dc.SetPen(wxPen(wxColour(c.red, c.green, c.blue), 2, wxPENSTYLE_SOLID));
        dc.DrawLine(static_cast<int>(A.x), static_cast<int>(A.y), static_cast<int>(B.x), static_cast<int>(B.y));
    }
}

void kel_wxdiagram_handler::draw_diagram(wxDC& dc) {
    background_on_window = false;
    draw_background(dc, get_icons_bounds());
    for (kel_list_node* n = icons.first_node(); n; n = icons.next_node(n)) {
        kel_wxdiagicon* icon = kel_icon_of(n);
        for (kel_list_node* a = icon->arrows->first_node(); a; a = icon->arrows->next_node(a)) {
            kel_wxdiagarrow* arrow = kel_arrow_of(a);
            // Cleared only while the item draws into the picture; it must be set again for the
            // window's own painting.
            arrow->relative = false;
            arrow->draw(dc, true);
            arrow->relative = true;
        }
    }
    for (kel_list_node* n = icons.first_node(); n; n = icons.next_node(n)) {
        kel_wxdiagicon* icon = kel_icon_of(n);
        icon->relative = false;
        icon->draw(dc);
        icon->relative = true;
    }
    // on_paint relies on this being true again.
    background_on_window = true;
}

void kel_wxdiagram_handler::on_timer(wxTimerEvent&) {
    // Alternates between 80 and 180; any other starting value goes to 80 first.
    blink_colour.lightness = blink_colour.lightness == 80 ? 180 : 80;
    blink_colour.update_rgb_from_hsl();
    for (kel_list_node* n = icons.first_node(); n; n = icons.next_node(n)) {
        kel_wxdiagicon* icon = kel_icon_of(n);
        if (icon->selected) window->RefreshRect(icon->refresh_rect(), true);
        for (kel_list_node* a = icon->arrows->first_node(); a; a = icon->arrows->next_node(a))
            if (kel_arrow_of(a)->selected) window->RefreshRect(kel_arrow_of(a)->refresh_rect(), true);
    }
}
