/*
 * Turns a resource name into a small bitmap drawn with a memory DC. picture_of maps the name to a
 * kind, and kel_layer_picture chooses the size, draws that kind on a key colour and makes the key
 * colour transparent. The layer signs share sheets as their base and add a mark on top.
 */
#include "widgets/layers/layer_pictures.h"

#include <wx/dcmemory.h>
#include <wx/image.h>

namespace {

constexpr const char* prefix = "../../../../develres/Lib_img/TOOLBAR/";

enum class picture : std::uint8_t { none, prop, add, remove, del, up, down, lock, visible, html };

// Strips the fixed prefix and compares the rest exactly, case included. The prefix followed by
// "layerup.png" gives up; a bare "layerup.png" gives none.
picture picture_of(const wxString& name) {
    if (!name.StartsWith(prefix)) return picture::none;
    const wxString rest = name.Mid(wxString(prefix).length());
    static const struct {
        const char* file;
        picture kind;
    } names[] = {
        {"layerprop.png", picture::prop}, {"layeradd.png", picture::add},     {"layerminus.png", picture::remove},
        {"layerdel.png", picture::del},   {"layerup.png", picture::up},       {"layerdown.png", picture::down},
        {"layerloc.png", picture::lock},  {"layervis.png", picture::visible}, {"layersel.png", picture::html}};
    for (const auto& n : names)
        if (rest == n.file) return n.kind;
    return picture::none;
}

// Two stacked sheets, the sign of every layer picture.
void sheets(wxDC& dc, int size) {
    dc.SetPen(wxPen(wxColour(40, 40, 110)));
    dc.SetBrush(wxBrush(wxColour(150, 180, 230)));
    // One diamond drawn twice at different heights, the darker one second so that it overlaps the
    // lighter. For size 14 the corners are (7,1), (12,4), (7,8) and (1,4), shifted down by 2 and
    // then by 14 / 3 = 4.
    const wxPoint back[] = {{size / 2, 1}, {size - 2, size / 4 + 1}, {size / 2, size / 2 + 1}, {1, size / 4 + 1}};
    dc.DrawPolygon(4, back, 0, 2);
    dc.SetBrush(wxBrush(wxColour(90, 130, 210)));
    dc.DrawPolygon(4, back, 0, size / 3);
}

}  // namespace

wxBitmap kel_layer_picture(const wxString& resource_name) {
    const picture kind = picture_of(resource_name);
    if (kind == picture::none) return wxBitmap();
    // The three flag pictures are drawn with fixed coordinates meant for 16 pixels; the others
    // derive theirs from size.
    const bool large = kind == picture::lock || kind == picture::visible || kind == picture::html;
    const int size = large ? 16 : 14;
    wxBitmap bitmap(size, size, 24);
    {
        wxMemoryDC dc(bitmap);
        // Magenta is the key colour that becomes transparent below, so no picture may use it as
        // ink.
        dc.SetBackground(wxBrush(wxColour(255, 0, 255)));
        dc.Clear();
        const wxColour ink(20, 20, 20);
        switch (kind) {
            case picture::prop:
                sheets(dc, size);
                dc.SetPen(wxPen(ink, 2));
                dc.DrawLine(size - 5, 1, size - 5, 5);
                dc.DrawLine(size - 7, 3, size - 3, 3);
                break;
            case picture::add:
                sheets(dc, size);
                dc.SetPen(wxPen(wxColour(0, 130, 0), 2));
                dc.DrawLine(size - 4, 0, size - 4, 7);
                dc.DrawLine(size - 8, 3, size - 1, 3);
                break;
            case picture::remove:
                sheets(dc, size);
                dc.SetPen(wxPen(wxColour(200, 0, 0), 2));
                dc.DrawLine(size - 8, 3, size - 1, 3);
                break;
            case picture::del:
                sheets(dc, size);
                dc.SetPen(wxPen(wxColour(200, 0, 0), 2));
                dc.DrawLine(size - 7, 1, size - 1, 7);
                dc.DrawLine(size - 7, 7, size - 1, 1);
                break;
            case picture::up:
            case picture::down: {
                dc.SetPen(wxPen(ink));
                dc.SetBrush(wxBrush(wxColour(60, 100, 190)));
                // Swapping tip and base turns the arrow over. For size 14, up has its tip at y = 2
                // and its base at y = 11; down has them the other way round.
                const int top = kind == picture::up ? 2 : size - 3, base = kind == picture::up ? size - 3 : 2;
                const wxPoint arrow[] = {{size / 2, top}, {size - 2, base}, {1, base}};
                dc.DrawPolygon(3, arrow);
                break;
            }
            case picture::lock:
                dc.SetPen(wxPen(ink, 2));
                dc.SetBrush(*wxTRANSPARENT_BRUSH);
                // The shackle is drawn first as a full outline; the body, starting at y = 7, then
                // covers its lower part.
                dc.DrawRoundedRectangle(4, 1, 8, 10, 3);
                dc.SetPen(wxPen(ink));
                dc.SetBrush(wxBrush(wxColour(210, 170, 40)));
                dc.DrawRectangle(2, 7, 12, 8);
                break;
            case picture::visible:
                dc.SetPen(wxPen(ink));
                dc.SetBrush(*wxWHITE_BRUSH);
                dc.DrawEllipse(1, 4, 14, 8);
                dc.SetBrush(wxBrush(wxColour(40, 90, 170)));
                dc.DrawCircle(8, 8, 3);
                break;
            case picture::html:
                dc.SetPen(wxPen(ink));
                dc.SetBrush(wxBrush(wxColour(120, 190, 240)));
                dc.DrawCircle(8, 8, 7);
                dc.DrawLine(1, 8, 15, 8);
                dc.DrawEllipse(5, 1, 6, 14);
                break;
            case picture::none:
                break;
        }
        // The bitmap must be released from the DC before it is converted.
        dc.SelectObject(wxNullBitmap);
    }
    wxImage image = bitmap.ConvertToImage();
    // Must name the same colour as the background brush, or the background would stay visible.
    image.SetMaskColour(255, 0, 255);
    return wxBitmap(image);
}
