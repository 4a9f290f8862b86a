// Tool buttons on the toolkit's bitmap buttons: a toggle tool is a bitmap
// toggle button whose click is turned into a push and a button event.
#include "mapfiles/pagesetup/tool_button.h"

#include <wx/bmpbuttn.h>
#include <wx/tglbtn.h>

namespace {

// The group of a toggle tool, kept as the window's client data number.
class tool_toggle : public wxBitmapToggleButton {
public:
    tool_toggle(wxWindow* parent, int id, const wxBitmap& picture, int group)
        : wxBitmapToggleButton(parent, id, picture, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE), group_(group) {
        Bind(wxEVT_TOGGLEBUTTON, &tool_toggle::on_toggle, this);
    }
    int group() const { return group_; }

private:
    void on_toggle(wxCommandEvent&) {
        kel_tool_button_set_pushed(this, true);
        wxCommandEvent click(wxEVT_BUTTON, GetId());
        click.SetEventObject(this);
        HandleWindowEvent(click);  // goes up to the window that handles the tools
    }
    int group_;
};

}  // namespace

wxWindow* kel_make_tool_button(wxWindow* parent, int id, kel_tool_picture picture, int size, bool toggle, int group) {
    const wxBitmap normal = kel_draw_tool_picture(picture, size, kel_picture_role::normal);
    wxWindow* button = nullptr;
    if (toggle) {
        auto* t = new tool_toggle(parent, id, normal, group);
        t->SetBitmapPressed(kel_draw_tool_picture(picture, size, kel_picture_role::pressed));
        t->SetBitmapCurrent(kel_draw_tool_picture(picture, size, kel_picture_role::hover));
        button = t;
    } else {
        auto* b = new wxBitmapButton(parent, id, normal, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
        b->SetBitmapPressed(kel_draw_tool_picture(picture, size, kel_picture_role::pressed));
        b->SetBitmapCurrent(kel_draw_tool_picture(picture, size, kel_picture_role::hover));
        button = b;
    }
    return button;
}

void kel_tool_button_set_pushed(wxWindow* button, bool pushed) {
    auto* t = dynamic_cast<tool_toggle*>(button);
    if (!t) return;
    t->SetValue(pushed);
    if (!pushed || t->group() == 0 || !t->GetParent()) return;
    for (wxWindow* sibling : t->GetParent()->GetChildren())
        if (auto* other = dynamic_cast<tool_toggle*>(sibling); other && other != t && other->group() == t->group())
            other->SetValue(false);
}

bool kel_tool_button_is_pushed(const wxWindow* button) {
    const auto* t = dynamic_cast<const tool_toggle*>(button);
    return t && t->GetValue();
}
