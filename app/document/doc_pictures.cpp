#include "app/document/doc_pictures.h"

#include <wx/dcmemory.h>
#include <wx/image.h>

#include "app/document/doc_pane.h"

namespace {

wxSize size_of(int id) {
    if (id == tq_doc_multimap) return wxSize(18, 16);
    if (id == tq_doc_menu) return wxSize(8, 8);
    return wxSize(14, 14);
}

void draw(int id, wxDC& dc) {
    const wxColour ink(40, 40, 90);
    dc.SetPen(wxPen(ink));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    switch (id) {
        case tq_doc_open: {  // a folder
            dc.SetBrush(wxBrush(wxColour(230, 190, 80)));
            const wxPoint folder[] = {{1, 3}, {5, 3}, {6, 5}, {12, 5}, {12, 12}, {1, 12}};
            dc.DrawPolygon(6, folder);
            break;
        }
        case tq_doc_save:  // a disk
            dc.SetBrush(wxBrush(wxColour(90, 110, 180)));
            dc.DrawRectangle(1, 1, 12, 12);
            dc.SetBrush(*wxWHITE_BRUSH);
            dc.DrawRectangle(4, 1, 6, 4);
            break;
        case tq_doc_copy:  // two sheets
            dc.SetBrush(*wxWHITE_BRUSH);
            dc.DrawRectangle(1, 1, 8, 9);
            dc.DrawRectangle(5, 4, 8, 9);
            break;
        case tq_doc_paste:  // a board with a sheet
            dc.SetBrush(wxBrush(wxColour(200, 160, 100)));
            dc.DrawRectangle(1, 2, 10, 11);
            dc.SetBrush(*wxWHITE_BRUSH);
            dc.DrawRectangle(5, 5, 8, 8);
            break;
        case tq_doc_print:
        case tq_doc_error:  // one picture for both: a printer
            dc.SetBrush(*wxWHITE_BRUSH);
            dc.DrawRectangle(3, 1, 8, 5);
            dc.SetBrush(wxBrush(wxColour(150, 150, 150)));
            dc.DrawRectangle(1, 5, 12, 6);
            dc.SetBrush(*wxWHITE_BRUSH);
            dc.DrawRectangle(3, 9, 8, 4);
            break;
        case tq_doc_recalc:  // a circular arrow
            dc.SetPen(wxPen(wxColour(30, 130, 60), 2));
            dc.DrawArc(11, 7, 7, 2, 7, 7);
            dc.DrawLine(11, 7, 12, 3);
            break;
        case tq_doc_multimap:  // three small maps
            dc.SetBrush(wxBrush(wxColour(120, 180, 120)));
            for (int i = 0; i < 3; ++i) dc.DrawRectangle(1 + i * 5, 1 + i * 4, 8, 7);
            break;
        case tq_doc_webmap:  // a globe
            dc.SetBrush(wxBrush(wxColour(120, 170, 230)));
            dc.DrawCircle(7, 7, 6);
            dc.DrawLine(1, 7, 13, 7);
            dc.DrawLine(7, 1, 7, 13);
            break;
        case tq_doc_help:  // a question mark
            dc.SetFont(wxFont(wxFontInfo(10).Bold()));
            dc.SetTextForeground(ink);
            dc.DrawText("?", 3, 0);
            break;
        case tq_doc_menu: {  // an arrow down
            dc.SetBrush(wxBrush(ink));
            const wxPoint arrow[] = {{0, 2}, {7, 2}, {3, 6}};
            dc.DrawPolygon(3, arrow);
            break;
        }
        default:
            break;
    }
}

}  // namespace

wxBitmap tq_doc_button_picture(int id) {
    const wxSize size = size_of(id);
    wxBitmap bitmap(size, 32);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        draw(id, dc);
    }
    wxImage image = bitmap.ConvertToImage();
    image.SetMaskColour(255, 255, 255);
    return wxBitmap(image);
}
