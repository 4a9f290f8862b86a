#include "view/map_view_events/server_copy.h"

#include <cairo.h>
#include <wx/graphics.h>

#include <vector>

namespace {

// More changed rectangles than this are sent as the box around them.
constexpr int separate_rect_limit = 8;

// The cairo context a paint's toolkit context draws through; null when it
// draws otherwise.
cairo_t* cairo_of(wxDC& dc) {
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    if (!gc || !gc->GetRenderer() || gc->GetRenderer()->GetName() != "cairo") return nullptr;
    return static_cast<cairo_t*>(gc->GetNativeContext());
}

}  // namespace

kel_server_copy::~kel_server_copy() { release(); }

void kel_server_copy::changed(const wxRect& part) {
    if (!all_changed_ && !part.IsEmpty()) changed_.Union(part);
}

void kel_server_copy::changed_all() {
    all_changed_ = true;
    changed_.Clear();
}

void kel_server_copy::shifted(int dx, int dy) {
    if (!surface_ || all_changed_) {
        changed_all();
        return;
    }
    // Into a surface of the same kind: a surface drawn over itself is left
    // to the backend.
    cairo_surface_t* moved = cairo_surface_create_similar(surface_, CAIRO_CONTENT_COLOR, width_, height_);
    if (cairo_surface_status(moved) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(moved);
        release();
        return;
    }
    cairo_t* cr = cairo_create(moved);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, surface_, dx, dy);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, dx, dy, width_, height_);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface_);
    surface_ = moved;
    const wxRect client(0, 0, width_, height_);
    if (!changed_.IsEmpty()) changed_.Offset(dx, dy);
    wxRegion uncovered(client);
    uncovered.Subtract(wxRect(dx, dy, width_, height_));
    changed_.Union(uncovered);
    if (!changed_.IsEmpty()) changed_.Intersect(client);
}

void kel_server_copy::release() {
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = nullptr;
    changed_all();
}

bool kel_server_copy::paint(wxDC& dc, const wxBitmap& buffer) {
    if (!buffer.IsOk() || dc.GetContentScaleFactor() != 1.0 || buffer.GetScaleFactor() != 1.0) return false;
    cairo_t* cr = cairo_of(dc);
    if (!cr) return false;
    cairo_surface_t* target = cairo_get_target(cr);
    if (!target || cairo_surface_status(target) != CAIRO_STATUS_SUCCESS) return false;
    const int width = buffer.GetWidth(), height = buffer.GetHeight();
    // A copy made for another size, kind of surface or display is made
    // again.
    if (surface_ &&
        (width_ != width || height_ != height || cairo_surface_get_type(surface_) != cairo_surface_get_type(target) ||
         cairo_surface_get_device(surface_) != cairo_surface_get_device(target)))
        release();
    if (!surface_) {
        surface_ = cairo_surface_create_similar(target, CAIRO_CONTENT_COLOR, width, height);
        if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface_);
            surface_ = nullptr;
            return false;
        }
        width_ = width;
        height_ = height;
        all_changed_ = true;
    }
    if (all_changed_ || !changed_.IsEmpty()) {
        std::vector<wxRect> parts;
        if (all_changed_)
            parts.push_back(wxRect(0, 0, width, height));
        else
            for (wxRegionIterator it(changed_); it; ++it) parts.push_back(it.GetRect());
        if (static_cast<int>(parts.size()) > separate_rect_limit) parts = {changed_.GetBox()};
        cairo_t* upload = cairo_create(surface_);
        for (const wxRect& r : parts) {
            cairo_rectangle(upload, r.x, r.y, r.width, r.height);
            uploaded_pixels_ += std::uint64_t(r.width) * std::uint64_t(r.height);
        }
        cairo_clip(upload);
        buffer.SetSourceSurface(upload, 0, 0);
        cairo_set_operator(upload, CAIRO_OPERATOR_SOURCE);
        cairo_paint(upload);
        cairo_destroy(upload);
        ++uploads_;
        all_changed_ = false;
        changed_.Clear();
    }
    // As the toolkit draws a bitmap: at the context's origin, pixels taken
    // as they are.
    cairo_save(cr);
    cairo_set_source_surface(cr, surface_, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
    return true;
}
