/*
 * Gives the input panels small pictures drawn in code, message boxes and a check on the diagram's
 * worker. A picture is found by name in a table that pairs it with a size and a paint function,
 * and is painted anew at each request. Messages given by key are turned into text first and then
 * take the same path as ready-made text.
 */
#include "modules/input/panels/panel_windows.h"

#include <wx/brush.h>
#include <wx/graphics.h>
#include <wx/msgdlg.h>
#include <wx/pen.h>

#include <cstring>

#include "base/text/messages.h"
#include "base/text/string.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/module_icon.h"
#include "engine/gui/param_window.h"
#include "geometry/screen/message_box.h"
#include "geometry/screen/painted_picture.h"

namespace {

using painter = void (*)(wxGraphicsContext& gc);

const wxColour ink(60, 60, 60);

// A downward arrow joining two pictures of the strip.
void paint_arrow(wxGraphicsContext& gc) {
    // The arrow is only filled, without outline. It is symmetric about x = 16, the middle of the
    // 32-pixel picture: the shaft runs from 13 to 19 and the head from 7 to 25.
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(wxBrush(ink));
    wxGraphicsPath path = gc.CreatePath();
    path.MoveToPoint(13, 2);
    path.AddLineToPoint(19, 2);
    path.AddLineToPoint(19, 18);
    path.AddLineToPoint(25, 18);
    path.AddLineToPoint(16, 30);
    path.AddLineToPoint(7, 18);
    path.AddLineToPoint(13, 18);
    path.CloseSubpath();
    gc.FillPath(path);
}

// A file: the source of the data.
void paint_source(wxGraphicsContext& gc) {
    gc.SetPen(wxPen(ink, 1));
    gc.SetBrush(wxBrush(wxColour(250, 250, 240)));
    wxGraphicsPath page = gc.CreatePath();
    page.MoveToPoint(7, 2);
    page.AddLineToPoint(20, 2);
    page.AddLineToPoint(26, 8);
    page.AddLineToPoint(26, 30);
    page.AddLineToPoint(7, 30);
    page.CloseSubpath();
    gc.DrawPath(page);
    // The pen changes only after the page is drawn, so the outline stays dark and the text lines
    // are blue. The loop draws four of them, at y = 12, 16, 20 and 24.
    gc.SetPen(wxPen(wxColour(40, 90, 190), 2));
    for (int y = 12; y <= 26; y += 4) gc.StrokeLine(10, y, 23, y);
}

// The data module: a table of values.
void paint_module(wxGraphicsContext& gc) {
    gc.SetPen(wxPen(ink, 1));
    gc.SetBrush(wxBrush(wxColour(48, 160, 48)));
    gc.DrawRectangle(3, 5, 26, 22);
    gc.SetPen(wxPen(*wxWHITE, 1));
    // Vertical lines fall at x = 12, 20 and 28, and the horizontal ones below at y = 12, 19 and
    // 26, all inside the rectangle that ends at (29, 27).
    for (int x = 12; x < 29; x += 8) gc.StrokeLine(x, 5, x, 27);
    for (int y = 12; y < 27; y += 7) gc.StrokeLine(3, y, 29, y);
}

// The modules fed with the data: classes on a map.
void paint_children(wxGraphicsContext& gc) {
    const wxColour classes[] = {wxColour(255, 230, 160), wxColour(250, 160, 80), wxColour(200, 60, 40)};
    gc.SetPen(wxPen(ink, 1));
    for (int i = 0; i < 3; ++i) {
        gc.SetBrush(wxBrush(classes[i]));
        // The bars grow by 7 but share a base at y = 28: the first has top 19 and height 9, the
        // last top 5 and height 23.
        gc.DrawRectangle(3 + 9 * i, 26 - 7 * (i + 1), 8, 7 * (i + 1) + 2);
    }
}

void paint_layer_add(wxGraphicsContext& gc) {
    gc.SetPen(wxPen(wxColour(40, 150, 60), 3));
    gc.StrokeLine(10, 3, 10, 17);
    gc.StrokeLine(3, 10, 17, 10);
}

void paint_layer_delete(wxGraphicsContext& gc) {
    gc.SetPen(wxPen(wxColour(200, 40, 40), 3));
    gc.StrokeLine(4, 4, 16, 16);
    gc.StrokeLine(16, 4, 4, 16);
}

// Pictures are square, and a paint function draws in coordinates from 0 to size, so the two must
// be changed together.
struct picture_entry {
    const char* name;
    int size;
    painter paint;
};

constexpr picture_entry pictures[] = {
    {"datarrow1.png", 32, paint_source},         {"datarrow.png", 32, paint_arrow},
    {"datarrow2.png", 32, paint_module},         {"datarrow3.png", 32, paint_children},
    {tq_picture_layer_add, 20, paint_layer_add}, {tq_picture_layer_delete, 20, paint_layer_delete},
};

}  // namespace

wxBitmap tq_input_picture(const char* name) {
    if (!name) return wxBitmap();
    // Names are compared whole and with case, including the folder part of the tool-bar names.
    for (const picture_entry& entry : pictures)
        if (std::strcmp(name, entry.name) == 0) return kel_painted_picture(entry.size, entry.size, entry.paint);
    return wxBitmap();
}

void tq_panel_message(wxWindow* parent, const char* key) {
    const kel_string* text = kel_message_text(key);
    // A key without catalogue text is shown as it is, so the box still says something; a null key
    // gives an empty text.
    tq_panel_message_text(parent, text ? text->to_utf8() : std::string(key ? key : ""));
}

void tq_panel_message_text(wxWindow* parent, const std::string& text) {
    (void)kel_wxwin_message_box(tq_wx(text), "Message", wxOK | wxCENTRE, parent);
}

void tq_check_worker_idle(const dg_panel_handler& handler) {
    // The diagram is reached through the icon, and the check is skipped when either link is null.
    if (handler.icon)
        if (const dg_diagram_handler* diagram = handler.icon->module_handler()) diagram->check_worker_idle();
}
