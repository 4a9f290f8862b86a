// What a user would find cut in a shown window: a control smaller than its
// best size, a window lying outside its parent's client area, a top-level
// window outside the work area. Each fault is one line naming the window
// (its class, label or name and id) and the sizes involved.
//
// Controls held to their best size are those whose best size is their
// text: static texts, buttons with a label, check boxes, radio buttons and
// boxes, choices and lists; and spin controls, whose arrows a narrower one
// cuts. Text fields, grids, canvases and panels take
// what their layout gives them, and picture buttons are held to their
// pictures by the tests of the pictures. Hidden windows and what they hold
// are left out; a window's children must lie inside it, except the
// children of scrolled windows (laid out on their virtual area), a book's
// pages (placed by the toolkit) and a child that a laid-out window keeps
// out of its layout (moved by the window itself, as a sliding banner).
#pragma once

#include <wx/bmpbuttn.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>
#include <wx/toplevel.h>

#include <string>
#include <vector>

namespace test_gui {

inline std::string window_name(const wxWindow* w) {
    std::string label = w->GetLabel().utf8_string();
    if (label.empty()) label = w->GetName().utf8_string();
    if (label.size() > 40) label = label.substr(0, 40) + "...";
    const wxString kind = w->GetClassInfo() ? wxString(w->GetClassInfo()->GetClassName()) : wxString("window");
    return kind.utf8_string() + " \"" + label + "\" #" + std::to_string(w->GetId());
}

inline std::string size_text(const wxSize& s) { return std::to_string(s.x) + " x " + std::to_string(s.y); }

inline std::string rect_text(const wxRect& r) {
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ") " + size_text(r.GetSize());
}

// Whether the window's best size is its content, which it must show whole.
inline bool sized_by_content(const wxWindow* w) {
    if (dynamic_cast<const wxBitmapButton*>(w)) return false;
    return dynamic_cast<const wxStaticText*>(w) || dynamic_cast<const wxButton*>(w) ||
           dynamic_cast<const wxCheckBox*>(w) || dynamic_cast<const wxRadioButton*>(w) ||
           dynamic_cast<const wxRadioBox*>(w) || dynamic_cast<const wxChoice*>(w) ||
           dynamic_cast<const wxComboBox*>(w) || dynamic_cast<const wxListBox*>(w) ||
           dynamic_cast<const wxToggleButton*>(w) || dynamic_cast<const wxSpinCtrl*>(w);
}

inline void collect_window_faults(wxWindow* w, std::vector<std::string>& faults) {
    if (sized_by_content(w)) {
        const wxSize size = w->GetSize();
        // Measured on what it shows now, not on a size kept from before.
        w->InvalidateBestSize();
        const wxSize best = w->GetBestSize();
        if (size.x < best.x || size.y < best.y)
            faults.push_back(window_name(w) + " is " + size_text(size) + ", smaller than its best " + size_text(best));
    }
    // Children of scrolled windows are placed on the virtual area, a book's
    // pages by the toolkit; a child that a laid-out window keeps out of its
    // layout is moved by the window itself (a sliding banner).
    const bool placed_elsewhere =
        dynamic_cast<const wxScrollHelperBase*>(w) != nullptr || dynamic_cast<const wxBookCtrlBase*>(w) != nullptr;
    const wxRect client(wxPoint(0, 0), w->GetClientSize());
    for (wxWindow* child : w->GetChildren()) {
        if (child->IsTopLevel() || !child->IsShown()) continue;
        const bool laid_out = !w->GetSizer() || w->GetSizer()->GetItem(child, true) != nullptr;
        if (!placed_elsewhere && laid_out && !client.Contains(child->GetRect()))
            faults.push_back(window_name(child) + " at " + rect_text(child->GetRect()) + " lies outside " +
                             window_name(w) + "'s client area " + size_text(client.GetSize()));
        collect_window_faults(child, faults);
    }
}

// The faults of a shown top-level window and of everything it shows, with
// the window outside the work area as one more.
inline std::vector<std::string> window_faults(wxTopLevelWindow* top, const wxRect& work_area) {
    std::vector<std::string> faults;
    if (!top) return faults;
    if (!work_area.Contains(top->GetRect()))
        faults.push_back(window_name(top) + " at " + rect_text(top->GetRect()) + " lies outside the work area " +
                         rect_text(work_area));
    collect_window_faults(top, faults);
    return faults;
}

}  // namespace test_gui
