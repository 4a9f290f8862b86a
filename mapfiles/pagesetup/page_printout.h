// The printout of the page setup: one page, the page rectangle of the page
// view (page_bounds) fitted into the printer's page and drawn by the
// screen device over the printer's device context.
//
// For the drawing the printout borrows the page view's mapping: the page
// rectangle is mapped onto (0, 0)-(page width, page height) in device
// pixels, points and texts take world bounds for that scale, and page mode
// is off (the sheet and the grid are not printed, only the visible
// layers). The view's device area, map extent, visible rectangle, page mode
// and scale-dependent bounds come back afterwards on every path, so the
// page on screen is unchanged.
//
// The page size is the printout's page size in pixels, or in a preview the
// size of its device context; a size without width or height prints
// nothing and reports failure (false), which fails the print.
//
// kel_printfmt is an empty dialog known to the toolkit by its class name;
// nothing creates it.
//
// GUI thread only.
#pragma once

#include <wx/dialog.h>
#include <wx/print.h>

#include "base/graphics/vector.h"

class kel_wxdom;

class kel_pageset_printout : public wxPrintout {
public:
    // The page view is the caller's and outlives the printout.
    explicit kel_pageset_printout(kel_wxdom* page_view);

    bool OnPrintPage(int page) override;
    bool HasPage(int page) override { return page == 1; }
    void GetPageInfo(int* min_page, int* max_page, int* from_page, int* to_page) override;

    // The pages printed so far (0 or 1 after a print).
    int pages_printed() const { return pages_printed_; }

private:
    kel_wxdom* page_view_;  // not owned
    kel_bounds saved_device_area_;
    kel_bounds saved_visible_;
    kel_bounds saved_extent_;
    kel_bounds page_device_;
    kel_bounds page_rect_;
    double saved_zoom_ = 1.0;
    int pages_printed_ = 0;
};

class kel_printfmt : public wxDialog {
public:
    kel_printfmt() = default;

private:
    wxDECLARE_DYNAMIC_CLASS(kel_printfmt);
};
