// The pictures of the document pane's buttons, drawn at the sizes of the
// pane's table (14 x 14, the multimap picture 18 x 16, the menu arrow
// 8 x 8) on a transparent ground.
#pragma once

#include <wx/bitmap.h>

wxBitmap tq_doc_button_picture(int id);
