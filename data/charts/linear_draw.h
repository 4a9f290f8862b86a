// The view of a linear record's chart (the cartogram's values against its
// areas): the objects kel_build_linear_chart (linear_chart.h) builds, in
// one layer that replaces whatever the view held; the view's own zooming,
// scrolling, painting, search and hover tooltips (the identifiers and
// names of the points) do the rest.
//
// Failures. No record, or one not computed, leaves the view as it was.
// GUI thread only; the layers are changed under the view's layer lock.
#pragma once

#include "view/map_view/wxdom.h"

class kel_linear_info;

class kel_linear_draw : public kel_wxdom {
public:
    // A view at the default place and size, with the style of every view.
    kel_linear_draw(wxWindow* parent, wxWindowID id);

    // Replaces the view's content by the chart of the record (the caller
    // keeps it).
    void show_info(const kel_linear_info* info);
};
