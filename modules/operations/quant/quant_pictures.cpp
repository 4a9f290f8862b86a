/*
 * Looks a resource path up by exact, case-sensitive comparison in a constant table and returns the
 * matching button bitmap. A row with a paint function is drawn through kel_painted_picture, scaled
 * from grid units to pixels. A row without one is passed to kel_draw_tool_picture with its tool
 * value.
 */
#include "modules/operations/quant/quant_pictures.h"

#include <wx/brush.h>
#include <wx/graphics.h>
#include <wx/pen.h>

#include <cstring>

#include "geometry/screen/painted_picture.h"
#include "mapfiles/pagesetup/tool_pictures.h"

namespace {

// Drawn on a grid of 20 units, shown 14 pixels wide.
constexpr int side = 14;
// A double, so that side / units gives 0.7; with two integers the scale would be 0.
constexpr double units = 20;

using painter = void (*)(wxGraphicsContext&);

void paint_right_arrow(wxGraphicsContext& gc) {
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(wxBrush(wxColour(30, 110, 30)));
    wxGraphicsPath path = gc.CreatePath();
    path.MoveToPoint(2, 7);
    path.AddLineToPoint(11, 7);
    path.AddLineToPoint(11, 3);
    path.AddLineToPoint(18, 10);
    path.AddLineToPoint(11, 17);
    path.AddLineToPoint(11, 13);
    path.AddLineToPoint(2, 13);
    path.CloseSubpath();
    gc.FillPath(path);
}

void paint_graph(wxGraphicsContext& gc) {
    gc.SetPen(wxPen(wxColour(40, 40, 40), 1));
    gc.StrokeLine(2.5, 2, 2.5, 17.5);
    gc.StrokeLine(2.5, 17.5, 18, 17.5);
    // The axis pen is dropped here, or each bar would get an outline.
    gc.SetPen(*wxTRANSPARENT_PEN);
    const wxColour bars[] = {wxColour(200, 40, 40), wxColour(230, 160, 30), wxColour(60, 150, 60)};
    const int heights[] = {6, 13, 9};
    for (int i = 0; i < 3; ++i) {
        gc.SetBrush(wxBrush(bars[i]));
        // Bars stand on y = 17, just above the axis, 4 wide with a gap of 1: the second starts at
        // x = 9 and runs from y = 4 down 13 units.
        gc.DrawRectangle(4 + i * 5, 17 - heights[i], 4, heights[i]);
    }
}

// A picture drawn here, or one of the page setup's tool pictures.
struct picture_entry {
    const char* path;
    // Null makes the lookup use `tool`; otherwise `tool` is not read and select only fills the
    // field.
    painter paint;
    kel_tool_picture tool;
};

constexpr picture_entry pictures[] = {
    {"../../../../develres/Lib_img/BMP/rightarrow.bmp", paint_right_arrow, kel_tool_picture::select},
    {"../../../../develres/Lib_img/TOOLBAR/ZOOMP.BMP", nullptr, kel_tool_picture::zoom_in},
    {"../../../../develres/Lib_img/TOOLBAR/ZOOMM.BMP", nullptr, kel_tool_picture::zoom_out},
    {"../../../../develres/Lib_img/TOOLBAR/ZOOMPG.GIF", nullptr, kel_tool_picture::general_view},
    {"../../../../develres/Lib_img/TOOLBAR/graph.GIF", paint_graph, kel_tool_picture::select},
    {"zoomin.png", nullptr, kel_tool_picture::zoom_in},
    {"zoomout.png", nullptr, kel_tool_picture::zoom_out},
    {"zoompage.png", nullptr, kel_tool_picture::general_view},
    {"graph.png", paint_graph, kel_tool_picture::select},
};

}  // namespace

wxBitmap tq_quant_picture(const char* resource_path) {
    // Stays null for a null path, which strcmp must not receive. The scan has no early exit, so a
    // later row with a duplicate path would win.
    const picture_entry* found = nullptr;
    if (resource_path)
        for (const picture_entry& entry : pictures)
            if (std::strcmp(entry.path, resource_path) == 0) found = &entry;
    if (!found) return kel_painted_picture(side, side, {});
    if (!found->paint) return kel_draw_tool_picture(found->tool, side, kel_picture_role::normal);
    return kel_painted_picture(side, side, found->paint, side / units);
}
