/*
 * Paints the panel's small pictures in code instead of loading image files. tq_draw_picture()
 * finds the name in a table that gives the size and a paint function, then runs that function on a
 * fresh bitmap. The scale painters call draw_card() first, because it clears the whole bitmap.
 */
#include "modules/area/page/draw_pictures.h"

#include <wx/dcmemory.h>

#include <cstring>

namespace {

const wxColour grey(140, 140, 140);

// The card, the border and the number marks over the bar from x0 to x1.
void draw_card(wxDC& dc, int x0, int x1) {
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(wxPen(grey));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(0, 0, 102, 34);
    dc.SetBrush(wxBrush(grey));
    // Each mark is 3 wide and starts at x - 1, which centres it: a bar from 12 to 90 gets marks
    // around 12, 51 and 90.
    for (const int x : {x0, (x0 + x1) / 2, x1}) dc.DrawRectangle(x - 1, 5, 3, 5);
}

void draw_line_form(wxDC& dc) {
    draw_card(dc, 12, 90);
    dc.SetPen(wxPen(*wxBLACK, 2));
    dc.DrawLine(12, 24, 90, 24);
    dc.DrawLine(12, 14, 12, 25);
    dc.DrawLine(90, 14, 90, 25);
    dc.DrawLine(51, 18, 51, 25);
}

void draw_blocks_form(wxDC& dc) {
    draw_card(dc, 12, 90);
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.DrawRectangle(12, 17, 40, 9);
    dc.SetBrush(*wxWHITE_BRUSH);
    // Starts at 51, the last column of the black block (12 + 40 - 1), so the two share one border
    // line.
    dc.DrawRectangle(51, 17, 40, 9);
}

void draw_checkerboard_form(wxDC& dc) {
    draw_card(dc, 12, 90);
    dc.SetPen(*wxBLACK_PEN);
    for (int row = 0; row < 2; ++row)
        for (int part = 0; part < 2; ++part) {
            // Odd sums are black: top right and bottom left.
            const bool black = (row + part) % 2 == 1;
            dc.SetBrush(black ? *wxBLACK_BRUSH : *wxWHITE_BRUSH);
            dc.DrawRectangle(12 + 39 * part, 15 + 6 * row, 40, 7);
        }
}

void draw_point(wxDC& dc) {
    dc.SetBackground(wxBrush(wxColour(255, 255, 255)));
    dc.Clear();
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.DrawCircle(5, 7, 2);
}

struct picture_entry {
    const char* name;
    int width, height;
    void (*paint)(wxDC&);
};

constexpr picture_entry pictures[] = {
    {tq_picture_scale1, 102, 34, draw_line_form},
    {tq_picture_scale2, 102, 34, draw_blocks_form},
    {tq_picture_scale3, 102, 34, draw_checkerboard_form},
    {tq_picture_point, 10, 10, draw_point},
};

}  // namespace

wxBitmap tq_draw_picture(const char* name) {
    if (!name) return wxNullBitmap;
    for (const picture_entry& entry : pictures) {
        if (std::strcmp(name, entry.name) != 0) continue;
        wxBitmap bitmap(entry.width, entry.height, 24);
        wxMemoryDC dc(bitmap);
        entry.paint(dc);
        // The bitmap has to be released from the device context before it is handed out.
        dc.SelectObject(wxNullBitmap);
        return bitmap;
    }
    return wxNullBitmap;
}
