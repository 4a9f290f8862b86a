/*
 * Paints a picture by handing a caller's function a scaled graphics context over a transparent
 * bitmap.
 */
#include "geometry/screen/painted_picture.h"

#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include <cstddef>
#include <cstring>
#include <memory>

wxBitmap kel_painted_picture(int width, int height, const kel_picture_painter& paint, double scale) {
    wxImage ground(width, height);
    ground.InitAlpha();
    // InitAlpha leaves the pixels opaque, so the alpha plane, one byte a pixel, is cleared.
    std::memset(ground.GetAlpha(), 0, static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    wxBitmap bitmap(ground, 32);
    if (!paint) return bitmap;
    {
        wxMemoryDC dc(bitmap);
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        if (gc) {
            gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
            gc->Scale(scale, scale);
            paint(*gc);
        }
        dc.SelectObject(wxNullBitmap);
    }
    return bitmap;
}
