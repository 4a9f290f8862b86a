// The drop source of an icon dragged out of the diagram: the drag shows
// the icon's picture under the pointer, held by its centre. (The toolkit's
// own drag picture stays blank on GTK 3, which no longer paints a window's
// background pattern: the picture is handed to GTK once the drag has
// begun. GTK shows its own pointer where a drop would be refused.)
#pragma once

#include <wx/bitmap.h>
#include <wx/dnd.h>

class kel_picture_drop_source : public wxDropSource {
public:
    // The data and the window stay the caller's; the picture is copied.
    kel_picture_drop_source(wxDataObject& data, wxWindow* window, const wxBitmap& picture);

    wxDragResult DoDragDrop(int flags) override;

private:
    static int show_picture(void* source);

    wxBitmap picture_;
    unsigned pending_ = 0;  // the toolkit's id of the picture's hand-over
};
