// The box-and-whiskers view: one box plot per data column on a common
// horizontal scale, drawn as ordinary vector objects in a map view, whose
// own zooming, scrolling, painting and hover tooltips do the rest. The
// statistics come ready-made as box-and-whiskers records (kel_bw_info);
// the view only lays them out.
//
// Layout, in map units, for n records with global minimum a and maximum b
// (d = b - a, margin m = 5 d / 100, width W = (b + 6m) - (a - m), row
// height R = W / 10):
//   - map extent x from a - m to b + 6m, y from 0 to (n + 1) R; device area
//     (0, 0)-(w - 20, (n + 1)(w - 20) / 10), w the window's outer width, so
//     the extent fills the device area, which the view then shows whole;
//   - the axis at y = 2R/3 with ticks of R/12 towards y = 0 at a, a + d/2
//     and b, each labelled below (centred at y = R/3 - R/12, R/3 high) with
//     the value written 9 characters wide with 3 decimals (exponent form
//     below 0.0001 or from 100,000 on: kel_string::set_double_fixed (5, 3));
//   - record k from the last of the list (k = 0, next to the axis) to the
//     first (k = n - 1) centred at y_k = 1.5R + kR: one 17-point polyline
//     drawing the lower whisker's cap, the lower whisker, the box with its
//     median, the upper whisker and its cap (caps and box R/6 high on each
//     side); a short vertical mark of R/12 each side at every exception,
//     named (the tooltip) with the record's exception name as far as the
//     name list reaches; the record's data name left-aligned at
//     (b + 2m, y_k - R/6), R/3 high.
// Every object is black with thickness 0, in one locked, unselectable
// layer that replaces whatever the view held. The hover tooltip (mode 9)
// shows the name of the object under the pointer.
//
// Failures. Records whose minimum all equal their maximum (no range to
// draw on) leave the view as it was; an empty list leaves an empty view.
// An object that cannot be made is left out. GUI thread only; the layers
// are changed under the view's layer lock.
#pragma once

#include "view/map_view/wxdom.h"

class kel_list;

class kel_bw_draw : public kel_wxdom {
public:
    // Digits of the tick labels: 5 integer digits and 3 decimals.
    static constexpr int tick_digits = 5;
    static constexpr int tick_decimals = 3;
    // Pixels of the window's width left out of the device area.
    static constexpr int width_margin = 20;

    // A view without border at the default place and size, hover tooltip
    // mode 9.
    kel_bw_draw(wxWindow* parent, wxWindowID id);

    // Replaces the view's content by the plots of the records (kel_bw_info
    // nodes, in order). The caller keeps the records.
    void show_boxplots(const kel_list& records);
};
