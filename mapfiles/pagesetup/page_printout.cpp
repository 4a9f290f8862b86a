// The page printout: the page view's page drawn on the printer's page.
#include "mapfiles/pagesetup/page_printout.h"

#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/dcprint.h>

#include <memory>

#include "geometry/screen/wx_screen_device.h"
#include "mapfiles/export/page_export.h"
#include "view/map_view/wxdom.h"

// Prints the page view's page by lending that view to the printer. OnPrintPage freezes the view,
// keeps its mapping in members, maps the page rectangle onto the printer's page, draws the visible
// layers and lets a local object's destructor hand the mapping back. The freeze lasts as long as
// the borrowed mapping, which keeps it from being painted on screen.
wxIMPLEMENT_DYNAMIC_CLASS(kel_printfmt, wxDialog);

namespace {

// A context drawn through the toolkit's graphics (cairo under GTK), so
// that the screen device clips along polygons on the printer too.
std::unique_ptr<wxGCDC> graphics_dc_over(wxDC& dc) {
    // wxGCDC has constructors for particular context classes and none for a plain wxDC, hence the
    // casts. For another kind of context the result is null and OnPrintPage draws on the context
    // itself.
    if (auto* printer = dynamic_cast<wxPrinterDC*>(&dc)) return std::make_unique<wxGCDC>(*printer);
    if (auto* memory = dynamic_cast<wxMemoryDC*>(&dc)) return std::make_unique<wxGCDC>(*memory);
    return nullptr;
}

}  // namespace

kel_pageset_printout::kel_pageset_printout(kel_wxdom* page_view) : wxPrintout(wxEmptyString), page_view_(page_view) {}

void kel_pageset_printout::GetPageInfo(int* min_page, int* max_page, int* from_page, int* to_page) {
    *min_page = *max_page = *from_page = *to_page = 1;
}

bool kel_pageset_printout::OnPrintPage(int) {
    wxDC* dc = GetDC();
    // Refusals come before Freeze, so these returns have nothing to give back.
    if (!page_view_ || !dc || !dc->IsOk()) return false;
    int width = 0, height = 0;
    if (IsPreview())
        dc->GetSize(&width, &height);
    else
        GetPageSizePixels(&width, &height);
    if (width <= 0 || height <= 0) return false;

    kel_wxdom& view = *page_view_;
    view.Freeze();
    kel_layers_guard hold(view);
    saved_device_area_ = view.get_device_area();
    saved_visible_ = view.visible_rect;
    saved_extent_ = view.map_extent;
    saved_zoom_ = view.zoom;
    page_device_ = kel_bounds({0, 0, 0}, {double(width), double(height), 0});
    page_rect_ = view.page_bounds;
    // Whatever happens below, the view gets its mapping back.
    struct give_back {
        kel_pageset_printout& p;
        // Runs while the layers guard is still held, because restore is declared after hold and so
        // destroyed first. Page mode is set on, not restored from a saved value: the view must be
        // in page mode when printing starts.
        ~give_back() {
            kel_wxdom& v = *p.page_view_;
            v.set_page_mode(true);
            v.set_mapping(p.saved_device_area_, p.saved_extent_, p.saved_visible_, p.saved_zoom_);
            v.update_scale_dependent_bounds(false);
            v.Thaw();
        }
    } restore{*this};

    view.update_scale_dependent_bounds(true);
    view.set_extent_and_device_area(page_rect_, page_device_);
    view.zoom_to_rect(page_rect_);
    view.set_page_mode(false);

    // Declared before the device that draws through it, so it is destroyed after it.
    std::unique_ptr<wxGCDC> graphics = graphics_dc_over(*dc);
    kel_wx_screen_device device(graphics ? static_cast<wxDC&>(*graphics) : *dc);
    draw_visible_layers_to_dc(view, &device, view.get_layers());
    ++pages_printed_;
    return true;
}
