// The pictures of the layer windows' buttons and rows, drawn in code (no
// file is read) and looked up by their resource names: "layerprop",
// "layeradd", "layerminus" (a red minus), "layerdel", "layerup" and
// "layerdown" are 14 x 14 pixels,
// "layerloc", "layervis" and "layersel" 16 x 16, each name being the last
// part of "../../../../develres/Lib_img/TOOLBAR/<name>.png". Any other name
// gives an empty (invalid) bitmap.
//
// GUI thread only (the toolkit's drawing).
#pragma once

#include <wx/bitmap.h>
#include <wx/string.h>

wxBitmap kel_layer_picture(const wxString& resource_name);
