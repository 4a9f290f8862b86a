// Tool buttons: the tool's pictures on a picture button.
#include "mapfiles/pagesetup/tool_button.h"

#include <algorithm>

#include "geometry/screen/gtk_windows.h"
#include "geometry/screen/wx_text.h"

kel_wxbbut* kel_make_tool_button(wxWindow* parent, int id, kel_tool_picture picture, int size, bool toggle, int group) {
    auto* button = new kel_wxbbut(parent, id, kel_draw_tool_picture(picture, size, kel_picture_role::normal),
                                  kel_draw_tool_picture(picture, size, kel_picture_role::hover),
                                  kel_draw_tool_picture(picture, size, kel_picture_role::pressed));
    button->set_toggle(toggle);
    button->set_group(group != 0, group);
    return button;
}

wxBitmapButton* kel_make_plain_tool_button(wxWindow* parent, int id, kel_tool_picture picture, int side,
                                           const wxSize& size, const char* tooltip_key, long style) {
    auto* button = new wxBitmapButton(parent, id, kel_draw_tool_picture(picture, side, kel_picture_role::normal),
                                      wxDefaultPosition, size, style, wxDefaultValidator, "button");
    // The theme's padding would leave a sliver of the picture inside the
    // size asked; a button that still cannot hold it grows to its best size.
    kel_gtk_make_compact(button);
    const wxSize best = button->GetBestSize();
    button->SetMinSize(wxSize(std::max(size.x, best.x), std::max(size.y, best.y)));
    button->SetSize(button->GetMinSize());
    if (tooltip_key) button->SetToolTip(kel_wx_catalogue_text(tooltip_key));
    return button;
}
