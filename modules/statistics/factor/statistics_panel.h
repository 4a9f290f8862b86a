// What the statistics panels share in their windows: the graph button, the
// graph window's title, the message box, and the saving of a results file
// chosen by the user.
//
// GUI thread only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/system/object.h"
#include "base/text/string.h"

class dg_mod_gen;
class kel_vect_list;
class kel_wxdom;
class wxBitmapButton;
class wxWindow;

// The 25 x 25 button that opens a chart in the graph window: three bars
// on a base line.
wxBitmapButton* tq_statistics_graph_button(wxWindow* parent, int id);
// Into title: the module's name, " : " and the current date and time in the pattern
// "%d %O %y , %h h %m mn" of the catalogue's language.
void tq_statistics_graph_title(dg_mod_gen* module, kel_string& title);
// A message box of the catalogue text, caption "Message", OK.
void tq_statistics_message(wxWindow* parent, const char* key);
// Asks for a ".txt" file (the dialog titled with the catalogue text of
// `title_key`) and writes the lines; "error_writing" when the file cannot
// be written. False when nothing was written.
bool tq_statistics_save_lines(wxWindow* frame, const char* title_key, const std::vector<std::string>& lines);
// The view's layers replaced by the chart, which the view takes (its
// objects selectable or not); the caller holds the view's layers.
void tq_statistics_show_chart(kel_wxdom& view, kel_owned<kel_vect_list> chart, bool selectable);
// A view size in pixels as the zoom takes it: 1 .. 65535.
inline std::uint16_t tq_statistics_view_side(int pixels) {
    return static_cast<std::uint16_t>(std::clamp(pixels, 1, 65535));
}
