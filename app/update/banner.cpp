/*
 * Paints the title and a rule into an off-screen bitmap through a memory device context, then
 * returns the bitmap.
 */
#include "app/update/banner.h"

#include <wx/dcmemory.h>
#include <wx/font.h>

#include "widgets/wx_text.h"

wxBitmap tq_program_banner() {
    wxBitmap picture(tq_banner_width, tq_banner_height, 24);
    wxMemoryDC dc(picture);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    const wxColour ink(145, 48, 134);
    dc.SetPen(wxPen(ink, 1));
    dc.SetBrush(wxBrush(ink));
    dc.DrawRectangle(20, tq_banner_height - 22, tq_banner_width - 40, 4);
    dc.SetFont(wxFont(wxFontInfo(30).FaceName("Arial").Bold()));
    dc.SetTextForeground(ink);
    const wxString title = kel_wx_catalogue_text("tq_title");
    const wxSize extent = dc.GetTextExtent(title);
    dc.DrawText(title, (tq_banner_width - extent.x) / 2, (tq_banner_height - 22 - extent.y) / 2);
    // The bitmap has to be deselected before it leaves, since a bitmap still selected into a
    // device context cannot be used elsewhere.
    dc.SelectObject(wxNullBitmap);
    return picture;
}
