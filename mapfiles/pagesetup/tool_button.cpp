// Tool buttons: the tool's pictures on a picture button.
#include "mapfiles/pagesetup/tool_button.h"

#include <algorithm>

#include "geometry/screen/gtk_windows.h"
#include "geometry/screen/wx_text.h"

namespace {

// The button at the size asked, or at its best size where that is larger;
// the row around it laid out again when that changes.
void fit_to_picture(wxBitmapButton* button, wxSize asked) {
    const wxSize best = kel_gtk_natural_size(button);
    const wxSize fitted(std::max(asked.x, best.x), std::max(asked.y, best.y));
    if (fitted == button->GetMinSize()) return;
    button->SetMinSize(fitted);
    button->SetSize(fitted);
    if (wxWindow* parent = button->GetParent()) parent->Layout();
}

}  // namespace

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
    // In a window already shown the compact style comes at the next frame:
    // measured now, the button would keep the theme's padded size, so it
    // is measured again then (after a layout, out of GTK's style update).
    kel_gtk_make_compact(button);
    fit_to_picture(button, size);
    kel_gtk_when_restyled(button,
                          [button, size] { button->CallAfter([button, size] { fit_to_picture(button, size); }); });
    if (tooltip_key) button->SetToolTip(kel_wx_catalogue_text(tooltip_key));
    return button;
}
