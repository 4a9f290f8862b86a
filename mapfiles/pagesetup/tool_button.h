// The picture buttons of the page tools: the three pictures of a tool
// (tool_pictures.h) on a kel_wxbbut, which sends a button event with its
// id. A toggle button is pushed by a click (never released by one);
// pushing a button of a group releases the other buttons of that group
// among its siblings. Panes and dialogs that only need a click use the
// toolkit's own picture button with the tool's resting picture.
//
// GUI thread only.
#pragma once

#include <wx/bmpbuttn.h>

#include "mapfiles/pagesetup/tool_pictures.h"
#include "widgets/buttons/bitmap_button.h"

// A button with the tool's pictures, size x size; group 0 is no group.
kel_wxbbut* kel_make_tool_button(wxWindow* parent, int id, kel_tool_picture picture, int size, bool toggle, int group);

// The toolkit's picture button of the given size with the tool's picture,
// side x side, shown whole (the theme's padding taken off; a size too
// small for the picture grows to the button's best size); its tooltip the
// catalogue text of `tooltip_key` (none when null).
wxBitmapButton* kel_make_plain_tool_button(wxWindow* parent, int id, kel_tool_picture picture, int side,
                                           const wxSize& size, const char* tooltip_key,
                                           long style = wxBU_EXACTFIT | wxBU_AUTODRAW);
