// The scatter chart of a regression: a map view holding the drawing of a
// regression record (kel_build_reg_chart, reg_chart.h) as one layer of
// vector objects in a world of 1000 x 1000 units, so that zooming, the
// object search and the hover tooltips (identifier and name of a point)
// are the view's own. The layer is open to selection, so that the search
// and the tooltips find the points; nothing edits them.
//
// build replaces the view's content; a record that gives nothing to draw
// (reg_chart.h) leaves the view as it was. GUI thread only; the layers are
// changed under the view's layer lock.
#pragma once

#include "view/map_view/wxdom.h"

class kel_reg_info;

class kel_reg_draw : public kel_wxdom {
public:
    kel_reg_draw(wxWindow* parent, wxWindowID id);

    // Replaces the view's content by the drawing of the record; false when
    // the record gives nothing to draw (the view then unchanged). The caller
    // keeps the record, and fits and repaints the view.
    bool build(const kel_reg_info& record);
};
