#include "view/map_view_events/server_copy.h"

#include <cairo.h>
#include <wx/dcgraph.h>
#include <wx/graphics.h>

#include <cmath>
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

// The surface's pixels as they are onto the context at (x, y).
void copy_to(cairo_t* cr, cairo_surface_t* from, int x, int y) {
    cairo_save(cr);
    cairo_set_source_surface(cr, from, x, y);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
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

bool kel_server_copy::paint(wxDC& dc, const wxBitmap& buffer) { return paint(dc, buffer, {}); }

bool kel_server_copy::paint(wxDC& dc, const wxBitmap& buffer, const std::function<void(wxDC&)>& over) {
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
    if (!over) {
        // As the toolkit draws a bitmap: at the context's origin, pixels
        // taken as they are.
        copy_to(cr, surface_, 0, 0);
        return true;
    }
    // The part of the window the paint covers, in whole pixels.
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    const wxRect box = wxRect(wxPoint(int(std::floor(x1)), int(std::floor(y1))),
                              wxPoint(int(std::ceil(x2)) - 1, int(std::ceil(y2)) - 1))
                           .Intersect(wxRect(0, 0, width, height));
    if (box.IsEmpty()) return true;
    cairo_surface_t* scratch = cairo_surface_create_similar(target, CAIRO_CONTENT_COLOR, box.width, box.height);
    if (cairo_surface_status(scratch) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(scratch);
        return false;
    }
    cairo_t* composed = cairo_create(scratch);
    cairo_translate(composed, -box.x, -box.y);
    copy_to(composed, surface_, 0, 0);
    {
        // Drawn as the paint's own context draws: the same renderer, with
        // its half-unit offset of odd pens.
        wxGraphicsContext* gc = wxGraphicsContext::CreateFromNative(composed);
        gc->EnableOffset(true);
        wxGCDC on(gc);
        over(on);
    }
    cairo_destroy(composed);
    copy_to(cr, scratch, box.x, box.y);
    cairo_surface_destroy(scratch);
    return true;
}
