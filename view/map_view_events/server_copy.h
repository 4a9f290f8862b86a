// The copy of a window's back buffer kept by the display server: a surface
// made like the one the window paints on (on X11 a pixmap of the server),
// so that a paint that changes nothing copies the buffer's pixels within
// the server instead of sending the whole image again. The buffer's parts
// that changed since the last paint are sent at the next paint, and only
// those.
//
// The copy holds the buffer's pixels unchanged (an opaque colour surface
// painted with the source operator): the window shows what the buffer
// holds, bit for bit, as when the toolkit draws the bitmap itself.
//
// Failure: where the paint's context is not cairo (or the copy cannot be
// made), paint returns false and leaves the window as it was; the caller
// draws the bitmap through the toolkit. GUI thread only.
#pragma once

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/region.h>

#include <cstdint>
#include <functional>

struct _cairo_surface;

class kel_server_copy {
public:
    kel_server_copy() = default;
    ~kel_server_copy();
    kel_server_copy(const kel_server_copy&) = delete;
    kel_server_copy& operator=(const kel_server_copy&) = delete;

    // The buffer's pixels changed in the part (client pixels), or all of
    // them: the next paint sends them first.
    void changed(const wxRect& part);
    void changed_all();
    // The buffer's pixels moved by whole pixels (a scroll): the copy moves
    // its own the same way within the server, and the parts they uncover
    // are sent at the next paint.
    void shifted(int dx, int dy);
    // Paints the buffer at the origin of the paint's context through the
    // copy, after sending the parts that changed. False when the context
    // has no cairo surface to make the copy like (nothing painted).
    [[nodiscard]] bool paint(wxDC& dc, const wxBitmap& buffer);
    // The same, with `over` drawn over the buffer first on a surface of the
    // server the size of the paint's clip box, which then goes to the
    // window in one copy: a window painted without the toolkit's double
    // buffer never shows the buffer without what is drawn over it. False
    // as for paint (neither drawn).
    [[nodiscard]] bool paint(wxDC& dc, const wxBitmap& buffer, const std::function<void(wxDC&)>& over);
    // Lets the server's surface go (the next paint makes it again).
    void release();

    // How many paints sent parts of the buffer, and how many pixels in all.
    std::uint64_t uploads() const { return uploads_; }
    std::uint64_t uploaded_pixels() const { return uploaded_pixels_; }

private:
    _cairo_surface* surface_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    bool all_changed_ = true;
    wxRegion changed_;
    std::uint64_t uploads_ = 0;
    std::uint64_t uploaded_pixels_ = 0;
};
