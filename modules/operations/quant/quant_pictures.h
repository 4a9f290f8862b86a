// The pictures of the quantization panel's buttons, built into the program
// and looked up by their resource paths ("../../../../develres/Lib_img/BMP/
// rightarrow.bmp", "../../../../develres/Lib_img/TOOLBAR/ZOOMP.BMP", ...),
// and the chart panels' "zoomin.png", "zoomout.png", "zoompage.png" and
// "graph.png".
// GUI thread only.
#pragma once

#include <wx/bitmap.h>

// The picture of a resource path, 14 x 14 pixels (the zooms are the page
// setup's tool pictures); an empty (fully
// transparent) picture for a path the table does not hold.
wxBitmap tq_quant_picture(const char* resource_path);
