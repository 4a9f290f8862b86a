// Tool pictures drawn on a 20 x 20 grid, scaled to the asked size.
#include "mapfiles/pagesetup/tool_pictures.h"

#include <wx/brush.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/pen.h>

#include <memory>

namespace {

// Outline colour shared by the pictures; the accent below marks the part that tells a tool apart,
// such as the plus of zoom_in, the handles of print_zone or the arrow of export_tray.
const wxColour ink(40, 40, 40);
const wxColour accent(30, 100, 200);

// Pen widths are whole numbers, so the asked width is rounded to the nearest: 1.5 becomes 2 and
// 2.5 becomes 3. The width counts in grid units, because the context is scaled when the picture is
// drawn: 2 units are 4 pixels at size 40.
wxPen pen_of(const wxColour& colour, double width, wxPenStyle style = wxPENSTYLE_SOLID) {
    wxPen pen(colour, 1, style);
    pen.SetWidth(static_cast<int>(width + 0.5));
    return pen;
}

// Uses whatever pen the context holds, so the caller sets the pen first.
void line(wxGraphicsContext& gc, double x0, double y0, double x1, double y1) { gc.StrokeLine(x0, y0, x1, y1); }

// Leaves its own thick pen and pale brush in the context; a caller that draws on must set its own
// again, as the zoom pictures do.
void magnifier(wxGraphicsContext& gc, double cx, double cy, double r) {
    gc.SetPen(pen_of(ink, 2));
    gc.SetBrush(wxBrush(wxColour(230, 240, 255)));
    gc.DrawEllipse(cx - r, cy - r, 2 * r, 2 * r);
    gc.SetPen(pen_of(ink, 3));
    // 0.7 is close to the cosine of 45 degrees, so the handle starts on the rim. For the zoom
    // pictures (centre 8, radius 5.5) it runs from 11.85 to 17.35 on both axes, inside the grid of
    // 20.
    line(gc, cx + r * 0.7, cy + r * 0.7, cx + r * 1.7, cy + r * 1.7);
}

// A white sheet with a thin outline. It changes pen and brush, so anything drawn after it in
// another colour sets both anew.
void page(wxGraphicsContext& gc, double x, double y, double w, double h) {
    gc.SetPen(pen_of(ink, 1));
    gc.SetBrush(*wxWHITE_BRUSH);
    gc.DrawRectangle(x, y, w, h);
}

// Draws in grid units from 0 to 20 and knows nothing of the pixel size or the role. Later shapes
// cover earlier ones, so the order within a case matters.
void draw(wxGraphicsContext& gc, kel_tool_picture kind) {
    // With no brush, the plain outlines such as rect, circle and the dashed zones stay
    // see-through; cases that need a filling set their own brush.
    gc.SetBrush(*wxTRANSPARENT_BRUSH);
    switch (kind) {
        case kel_tool_picture::select: {
            wxGraphicsPath p = gc.CreatePath();
            p.MoveToPoint(5, 2);
            p.AddLineToPoint(5, 16);
            p.AddLineToPoint(8.5, 12.5);
            p.AddLineToPoint(11, 18);
            p.AddLineToPoint(13, 17);
            p.AddLineToPoint(10.5, 11.5);
            p.AddLineToPoint(15, 11.5);
            p.CloseSubpath();
            gc.SetPen(pen_of(ink, 1));
            gc.SetBrush(*wxWHITE_BRUSH);
            gc.DrawPath(p);
            break;
        }
        case kel_tool_picture::zone_rect:
            gc.SetPen(pen_of(ink, 1.5, wxPENSTYLE_SHORT_DASH));
            gc.DrawRectangle(3, 5, 14, 10);
            break;
        case kel_tool_picture::zone_circle:
            gc.SetPen(pen_of(ink, 1.5, wxPENSTYLE_SHORT_DASH));
            gc.DrawEllipse(3, 3, 14, 14);
            break;
        // The last curve ends at the starting point (4, 8), so the outline looks closed without
        // closing the path. It is only stroked, never filled.
        case kel_tool_picture::zone_free: {
            wxGraphicsPath p = gc.CreatePath();
            p.MoveToPoint(4, 8);
            p.AddCurveToPoint(4, 2, 12, 2, 14, 5);
            p.AddCurveToPoint(18, 9, 17, 15, 11, 16);
            p.AddCurveToPoint(6, 17, 3, 13, 4, 8);
            gc.SetPen(pen_of(ink, 1.5, wxPENSTYLE_SHORT_DASH));
            gc.StrokePath(p);
            break;
        }
        case kel_tool_picture::text:
            gc.SetPen(pen_of(ink, 2.5));
            line(gc, 4, 4, 16, 4);
            line(gc, 10, 4, 10, 17);
            line(gc, 7, 17, 13, 17);
            break;
        // The sheet comes first as frame and sky; the hills and the sun are then filled without an
        // outline on top of it.
        case kel_tool_picture::image: {
            page(gc, 2, 4, 16, 12);
            wxGraphicsPath p = gc.CreatePath();
            p.MoveToPoint(3, 15);
            p.AddLineToPoint(8, 8);
            p.AddLineToPoint(11, 12);
            p.AddLineToPoint(13, 10);
            p.AddLineToPoint(17, 15);
            p.CloseSubpath();
            gc.SetPen(*wxTRANSPARENT_PEN);
            gc.SetBrush(wxBrush(wxColour(60, 150, 70)));
            gc.FillPath(p);
            gc.SetBrush(wxBrush(wxColour(240, 190, 40)));
            gc.DrawEllipse(12.5, 5.5, 3, 3);
            break;
        }
        case kel_tool_picture::line:
            gc.SetPen(pen_of(ink, 2));
            line(gc, 3, 17, 17, 3);
            break;
        case kel_tool_picture::rect:
            gc.SetPen(pen_of(ink, 2));
            gc.DrawRectangle(3, 5, 14, 10);
            break;
        case kel_tool_picture::circle:
            gc.SetPen(pen_of(ink, 2));
            gc.DrawEllipse(3, 3, 14, 14);
            break;
        case kel_tool_picture::zoom_in:
        case kel_tool_picture::zoom_out:
            magnifier(gc, 8, 8, 5.5);
            gc.SetPen(pen_of(accent, 2));
            line(gc, 5, 8, 11, 8);
            // Both zoom pictures share the lens and the horizontal bar; only zoom_in gets the
            // upright bar that turns the minus into a plus.
            if (kind == kel_tool_picture::zoom_in) line(gc, 8, 5, 8, 11);
            break;
        case kel_tool_picture::general_view:
            page(gc, 2, 2, 11, 14);
            magnifier(gc, 12, 12, 3.5);
            break;
        case kel_tool_picture::properties: {
            const wxColour swatches[] = {wxColour(220, 50, 40), wxColour(40, 160, 60), wxColour(40, 90, 220)};
            gc.SetPen(pen_of(ink, 1));
            // Three squares of 5 side by side, starting at x = 2, 7 and 12, so the row ends at 17.
            for (int i = 0; i < 3; ++i) {
                gc.SetBrush(wxBrush(swatches[i]));
                gc.DrawRectangle(2 + i * 5, 12, 5, 5);
            }
            gc.SetPen(pen_of(wxColour(140, 90, 40), 2.5));
            line(gc, 8, 9, 16, 2);
            gc.SetPen(pen_of(ink, 3));
            line(gc, 6, 11, 8, 9);
            break;
        }
        case kel_tool_picture::print_zone:
            page(gc, 3, 3, 14, 14);
            gc.SetPen(*wxTRANSPARENT_PEN);
            gc.SetBrush(wxBrush(accent));
            // Each handle is 4 wide and centred on a corner of the sheet: 1 + 2 = 3 and 15 + 2 =
            // 17, the sheet's own edges.
            for (const double x : {1.0, 15.0})
                for (const double y : {1.0, 15.0}) gc.DrawRectangle(x, y, 4, 4);
            break;
        case kel_tool_picture::help: {
            gc.SetPen(pen_of(accent, 2.5));
            wxGraphicsPath p = gc.CreatePath();
            p.MoveToPoint(6, 7);
            p.AddCurveToPoint(6, 2, 14, 2, 14, 7);
            p.AddCurveToPoint(14, 10, 10, 10, 10, 13);
            gc.StrokePath(p);
            gc.SetPen(*wxTRANSPARENT_PEN);
            gc.SetBrush(wxBrush(accent));
            gc.DrawEllipse(8.5, 15, 3, 3);
            break;
        }
        case kel_tool_picture::export_tray: {
            gc.SetPen(pen_of(ink, 2));
            wxGraphicsPath tray = gc.CreatePath();
            tray.MoveToPoint(2, 11);
            tray.AddLineToPoint(2, 17);
            tray.AddLineToPoint(18, 17);
            tray.AddLineToPoint(18, 11);
            gc.StrokePath(tray);
            gc.SetPen(pen_of(accent, 2));
            line(gc, 10, 2, 10, 13);
            line(gc, 6, 9, 10, 13);
            line(gc, 14, 9, 10, 13);
            break;
        }
        // Drawn from back to front: the body starts at y = 7 and hides the lower edge of the upper
        // sheet, which ends at 8, and the lower sheet then covers the body from y = 12 on.
        case kel_tool_picture::printer:
            page(gc, 5, 2, 10, 6);
            gc.SetPen(pen_of(ink, 1));
            gc.SetBrush(wxBrush(wxColour(170, 170, 170)));
            gc.DrawRectangle(2, 7, 16, 7);
            page(gc, 5, 12, 10, 6);
            break;
        case kel_tool_picture::find:
            gc.SetPen(pen_of(ink, 1.5));
            gc.SetBrush(wxBrush(wxColour(80, 80, 80)));
            gc.DrawEllipse(1.5, 9, 7.5, 7.5);
            gc.DrawEllipse(11, 9, 7.5, 7.5);
            // The tubes reach down to y = 11, past the top of the lenses at 9, so that each pair
            // joins into one shape.
            gc.DrawRectangle(3, 4, 4, 7);
            gc.DrawRectangle(13, 4, 4, 7);
            line(gc, 7, 8, 13, 8);
            break;
    }
}

}  // namespace

// Works in two coordinate systems: the square behind the tool is laid out in pixels, the tool
// itself in grid units after scaling.
wxBitmap kel_draw_tool_picture(kel_tool_picture kind, int size, kel_picture_role role) {
    // A size of zero or less becomes 1, so the image always has a pixel to hold.
    if (size < 1) size = 1;
    wxImage image(size, size);
    image.InitAlpha();
    unsigned char* alpha = image.GetAlpha();
    // InitAlpha makes an image without a mask opaque, so every pixel is set to transparent here;
    // otherwise the picture would stand on a solid square.
    for (int i = 0; i < size * size; ++i) alpha[i] = 0;
    {
        // The context writes its drawing back into the image when it is destroyed. The enclosing
        // block ends its life before the image is turned into a bitmap; without it the bitmap
        // could miss the drawing.
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
        // Without a context the result is an empty transparent picture of the right size, not an
        // invalid bitmap.
        if (!gc) return wxBitmap(image);
        gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
        if (role != kel_picture_role::normal) {
            gc->SetPen(wxPen(wxColour(120, 150, 200)));
            gc->SetBrush(wxBrush(role == kel_picture_role::hover ? wxColour(225, 235, 250) : wxColour(180, 200, 235)));
            // One less than the size, so that the outline on the right and bottom edges stays
            // inside the image.
            gc->DrawRectangle(0, 0, size - 1, size - 1);
        }
        const double scale = size / 20.0;
        // Moved before scaling, so the shift is one pixel at every size; after Scale it would be
        // one grid unit, 2 pixels at size 40. The square is already drawn and stays in place.
        if (role == kel_picture_role::pressed) gc->Translate(0, 1);
        gc->Scale(scale, scale);
        draw(*gc, kind);
    }
    return wxBitmap(image);
}
