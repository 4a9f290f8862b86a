/*
 * Carries message keys and enable rules down a window tree by recursion over the child windows,
 * and into menus from the frame that holds the bar. Each step returns how many texts or states it
 * set, and the callers add these up. The functions keep no state between calls; the catalogue
 * pointer is fetched anew for each key. The remaining functions stand apart from the walks: they
 * place and raise windows, build a cursor from a picture and run a small text dialog, which uses
 * the parent search and the centring.
 */
#include "geometry/screen/wxwin.h"

#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/choicebk.h>
#include <wx/cursor.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/mdi.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <cstring>
#include <memory>

#include "base/containers/hash_container.h"
#include "base/text/string.h"
#include "catalogue/local.h"

namespace {

constexpr const char* control_prefix = "uid_";
constexpr const char* menu_prefix = "menu_";

wxString to_wx(const kel_string* text) {
    if (!text) return {};
    // The text form is taken from a local copy, so the caller's const string stays as it is; the
    // pointer is used up before the copy goes away.
    kel_string copy;
    (void)copy.assign(text);
    const char* utf8 = copy.get_utf8();
    return utf8 ? wxString::FromUTF8(utf8) : wxString();
}

// The replacement rule: when the text is a key, the catalogue's text for
// it (the key itself when the catalogue has none) goes to `out`.
bool translated(const wxString& text, const char* prefix, wxString& out) {
    const wxScopedCharBuffer utf8 = text.ToUTF8();
    const char* key = utf8.data();
    // Only the start is compared, but the whole text, prefix included, is the key that is looked
    // up: "uid_name" passes for "uid_", while "Uid_name" and "my_uid_name" do not.
    if (!key || std::strncmp(key, prefix, std::strlen(prefix)) != 0) return false;
    // The pointer is loaded once, so the null test and the lookup work on the same catalogue.
    kel_local* catalogue = kel_local::current.load(std::memory_order_acquire);
    const kel_string* found = catalogue ? catalogue->get_text(key) : nullptr;
    // Without a catalogue or an entry the key goes back unchanged and the result is still true, so
    // the caller sets and counts it.
    out = found ? to_wx(found) : text;
    return true;
}

std::int32_t enable_count(const kel_hash_counter* rule, int id) {
    // The counter is keyed by raw bytes, so the id is first put into a variable of exactly four
    // bytes whose address and size form the key.
    const std::int32_t key = id;
    return rule->get_count(&key, sizeof key);
}

}  // namespace

// ==================================================================== label walk

std::int32_t kel_wxwin_translate_notebook_pages(wxNotebook* book) {
    if (!book) return 0;
    std::int32_t count = 0;
    wxString text;
    for (size_t i = 0; i < book->GetPageCount(); ++i)
        if (book->GetPage(i) && translated(book->GetPageText(i), control_prefix, text)) {
            book->SetPageText(i, text);
            ++count;
        }
    return count;
}

std::int32_t kel_wxwin_translate_auinotebook_pages(wxAuiNotebook* book) {
    if (!book) return 0;
    std::int32_t count = 0;
    wxString text;
    for (size_t i = 0; i < book->GetPageCount(); ++i)
        if (book->GetPage(i) && translated(book->GetPageText(i), control_prefix, text)) {
            book->SetPageText(i, text);
            ++count;
        }
    return count;
}

std::int32_t kel_wxwin_translate_choicebook_pages(wxChoicebook* book) {
    if (!book) return 0;
    std::int32_t count = 0;
    wxString text;
    for (size_t i = 0; i < book->GetPageCount(); ++i)
        if (translated(book->GetPageText(i), control_prefix, text)) {
            // Setting the text in place keeps the page's index, so the loop can go on over the
            // same pages.
            book->SetPageText(i, text);
            ++count;
        }
    return count;
}

std::int32_t kel_wxwin_translate_radiobox_items(wxRadioBox* box) {
    if (!box) return 0;
    std::int32_t count = 0;
    wxString text;
    for (unsigned i = 0; i < box->GetCount(); ++i)
        if (translated(box->GetString(i), control_prefix, text)) {
            box->SetString(i, text);
            ++count;
        }
    // The box is measured on its texts from now on, not on their keys.
    if (count > 0) box->InvalidateBestSize();
    return count;
}

std::int32_t kel_wxwin_translate_menu(wxMenu* menu) {
    if (!menu) return 0;
    std::int32_t count = 0;
    wxString text;
    for (size_t i = 0; i < menu->GetMenuItemCount(); ++i) {
        wxMenuItem* item = menu->FindItemByPosition(i);
        if (!item) continue;
        if (!item->IsSeparator() && translated(item->GetItemLabel(), menu_prefix, text)) {
            item->SetItemLabel(text);
            ++count;
        }
        // A submenu is entered whether or not its own title was a key, so keys below an already
        // translated title are still found.
        if (item->GetSubMenu()) count += kel_wxwin_translate_menu(item->GetSubMenu());
    }
    return count;
}

std::int32_t kel_wxwin_translate_menubar(wxMenuBar* bar) {
    if (!bar) return 0;
    std::int32_t count = 0;
    wxString text;
    for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
        if (translated(bar->GetMenuLabel(i), menu_prefix, text)) {
            bar->SetMenuLabel(i, text);
            ++count;
        }
        // The titles on the bar belong to the bar and the items to the menus, hence the two steps
        // for each position.
        if (wxMenu* menu = bar->GetMenu(i)) count += kel_wxwin_translate_menu(menu);
    }
    return count;
}

std::int32_t kel_wxwin_translate_labels(wxWindow* window) {
    if (!window) return 0;
    std::int32_t count = 0;
    // A failed cast gives null, for which these functions return 0. A window of any other kind
    // thus passes through them without a test here.
    count += kel_wxwin_translate_notebook_pages(dynamic_cast<wxNotebook*>(window));
    count += kel_wxwin_translate_auinotebook_pages(dynamic_cast<wxAuiNotebook*>(window));
    count += kel_wxwin_translate_choicebook_pages(dynamic_cast<wxChoicebook*>(window));
    if (auto* frame = dynamic_cast<wxFrame*>(window)) count += kel_wxwin_translate_menubar(frame->GetMenuBar());
    count += kel_wxwin_translate_radiobox_items(dynamic_cast<wxRadioBox*>(window));
    wxString text;
    // A top-level window's label is its title.
    if (auto* top = dynamic_cast<wxTopLevelWindow*>(window)) {
        if (translated(top->GetTitle(), control_prefix, text)) {
            top->SetTitle(text);
            ++count;
        }
    } else if (translated(window->GetLabel(), control_prefix, text)) {
        window->SetLabel(text);
        ++count;
    }
    // Book pages are child windows, so the controls on them are reached here; the calls above
    // replace only the texts on the tabs.
    for (wxWindow* child : window->GetChildren()) count += kel_wxwin_translate_labels(child);
    return count;
}

// ==================================================================== enable rules

std::int32_t kel_wxwin_apply_enable_rule_to_menu(wxMenu* menu, const kel_hash_counter* rule) {
    if (!menu || !rule) return 0;
    std::int32_t count = 0;
    for (size_t i = 0; i < menu->GetMenuItemCount(); ++i) {
        wxMenuItem* item = menu->FindItemByPosition(i);
        if (!item) continue;
        const std::int32_t c = enable_count(rule, item->GetId());
        // Only the exact values act. If two rules each add 1 for the same id, the count is 2 and
        // the item keeps its state; +1 and -1 cancel out to 0 in the same way.
        if (c == 1 || c == -1) {
            item->Enable(c == 1);
            ++count;
        }
        // The submenu gets the rule even when its parent item has just been disabled, so its items
        // have the right state once the parent is enabled again.
        if (item->GetSubMenu()) count += kel_wxwin_apply_enable_rule_to_menu(item->GetSubMenu(), rule);
    }
    return count;
}

std::int32_t kel_wxwin_apply_enable_rule_to_menubar(wxMenuBar* bar, const kel_hash_counter* rule) {
    if (!bar || !rule) return 0;
    std::int32_t count = 0;
    for (size_t i = 0; i < bar->GetMenuCount(); ++i)
        count += kel_wxwin_apply_enable_rule_to_menu(bar->GetMenu(i), rule);
    return count;
}

std::int32_t kel_wxwin_apply_enable_rule(wxWindow* window, const kel_hash_counter* rule) {
    if (!window || !rule) return 0;
    std::int32_t count = 0;
    // Menus are not in the list of child windows, so the recursion below would miss them; a frame
    // without a menu bar passes null and adds 0.
    if (auto* frame = dynamic_cast<wxFrame*>(window))
        count += kel_wxwin_apply_enable_rule_to_menubar(frame->GetMenuBar(), rule);
    const std::int32_t c = enable_count(rule, window->GetId());
    if (c == 1 || c == -1) {
        window->Enable(c == 1);
        ++count;
    }
    // Children are visited whatever happened to this window, and each is judged by its own id.
    for (wxWindow* child : window->GetChildren()) count += kel_wxwin_apply_enable_rule(child, rule);
    return count;
}

std::int32_t kel_wxwin_enable_children(wxWindow* window, std::uint8_t flag) {
    if (!window) return 0;
    std::int32_t count = 0;
    for (wxWindow* child : window->GetChildren()) {
        // Only the value 1 enables; 0, 2 or 255 disable. Grandchildren get no call of their own.
        child->Enable(flag == 1);
        ++count;
    }
    return count;
}

// ==================================================================== placement

kel_bounds kel_wxwin_get_virtual_screen_bounds() {
    wxRect all;
    // The union starts from an empty rectangle, which does not count as a point at the origin.
    // Monitors of 1920 x 1080 at (0, 0) and 1280 x 1024 at (1920, 0) give (0, 0) to (3200, 1080);
    // a monitor left of the main one makes the corner's x negative.
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) all.Union(wxDisplay(i).GetGeometry());
    return kel_bounds({double(all.x), double(all.y), 0}, {double(all.x + all.width), double(all.y + all.height), 0});
}

void kel_wxwin_center_window(wxTopLevelWindow* window, wxWindow* reference) {
    if (!window) return;
    if (wxDisplay::GetCount() == 1 || !reference) {
        window->Centre(wxBOTH);
        return;
    }
    const wxPoint at = reference->GetScreenPosition();
    const wxSize size = reference->GetSize(), own = window->GetSize();
    // Worked for x: a reference at 100 that is 800 wide has its centre at 500; a window 200 wide
    // then moves to 100 + 400 - 100 = 400. A window larger than its reference sticks out equally
    // on both sides, give or take the rounding of the halves.
    window->Move(at.x + size.x / 2 - own.x / 2, at.y + size.y / 2 - own.y / 2);
}

wxTopLevelWindow* kel_wxwin_find_top_level_parent(wxWindow* window) {
    for (wxWindow* w = window; w; w = w->GetParent())
        if (auto* top = dynamic_cast<wxTopLevelWindow*>(w)) return top;
    return nullptr;
}

wxTopLevelWindow* kel_wxwin_find_root_frame(wxWindow* window) {
    // The walk goes on past a top-level window that has a parent, such as a dialog opened over a
    // frame, and stops at the frame. If the chain ends at a window that is not top-level, the
    // result is null.
    for (wxWindow* w = window; w; w = w->GetParent())
        if (auto* top = dynamic_cast<wxTopLevelWindow*>(w); top && !top->GetParent()) return top;
    return nullptr;
}

void kel_wxwin_raise_window(wxWindow* window) {
    if (!window) return;
    if (auto* child = dynamic_cast<wxMDIChildFrame*>(window)) {
        child->Activate();
        return;
    }
    window->Raise();
}

void kel_wxwin_bind_close_button(wxDialog* dialog, int id) {
    if (!dialog) return;
    // The handler is bound to the dialog itself, which the button's event reaches by travelling up
    // from the child, so the captured pointer lives as long as the binding. The event is not
    // skipped, so the toolkit's own handling of that button does not follow.
    dialog->Bind(
        wxEVT_BUTTON,
        [dialog](wxCommandEvent&) {
            // EndModal is valid only during a modal run, so a modeless dialog has to take the
            // other way.
            if (dialog->IsModal())
                dialog->EndModal(wxID_CANCEL);
            else
                dialog->Close();
        },
        id);
}

// ==================================================================== cursor

void kel_wxwin_set_image_cursor(wxWindow* window, const char* const* xpm, std::int32_t hot_x, std::int32_t hot_y) {
    if (!window || !xpm) return;
    const wxImage source{wxBitmap(xpm).ConvertToImage()};
    // The picture goes into the top-left corner, so the hot spot has the same coordinates in the
    // picture and in the cursor. A 16 x 16 picture fills x and y from 0 to 15, and the rest
    // becomes white.
    wxImage image(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // The validity test comes first because an unreadable picture has no pixels to ask
            // for; the cursor is then white throughout, hence fully transparent.
            if (source.IsOk() && x < source.GetWidth() && y < source.GetHeight())
                image.SetRGB(x, y, source.GetRed(x, y), source.GetGreen(x, y), source.GetBlue(x, y));
            else
                image.SetRGB(x, y, 255, 255, 255);
        }
    image.SetMaskColour(255, 255, 255);
    // The cursor takes its hot spot from the image's options when it is built, so both must be set
    // before the last line.
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, hot_x);
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, hot_y);
    window->SetCursor(wxCursor(image));
}

// ==================================================================== text entry

kel_string* kel_wxwin_ask_text(wxWindow* parent, const kel_string* title, const kel_string* prompt,
                               const kel_string* initial, std::uint8_t stay_on_top, std::uint8_t multi_line) {
    long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX;
    if (stay_on_top) style |= wxSTAY_ON_TOP;
    const wxSize size = multi_line ? wxDefaultSize : wxSize(250, 150);
    // The dialog lives on the stack and owns the controls and, after SetSizer, the sizers, so
    // nothing made with new here is deleted by hand. Title and prompt are shown as given; no label
    // walk runs on them.
    wxDialog dialog(parent, wxID_ANY, to_wx(title), wxDefaultPosition, size, style);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(&dialog, wxID_ANY, to_wx(prompt)), 1, wxEXPAND | wxALL, 2);
    auto* field =
        multi_line ? new wxTextCtrl(&dialog, wxID_ANY, to_wx(initial), wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE)
                   : new wxTextCtrl(&dialog, wxID_ANY, to_wx(initial), wxDefaultPosition, wxSize(-1, 23));
    // A multi-line field shares the spare height with the prompt, both having proportion 1; a
    // single-line field keeps its own height.
    column->Add(field, multi_line ? 1 : 0, wxEXPAND | wxALL, 2);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(&dialog, wxID_OK), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    buttons->Add(new wxButton(&dialog, wxID_CANCEL), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    column->Add(buttons, 0, wxALIGN_RIGHT);
    dialog.SetSizer(column);
    // A null parent finds no top-level window, and the centring then falls back to the toolkit's.
    kel_wxwin_center_window(&dialog, kel_wxwin_find_top_level_parent(parent));
    if (dialog.ShowModal() != wxID_OK) return nullptr;
    auto result = kel_make<kel_string>();
    // From here on null means that memory ran out or the text could not be kept, which the caller
    // cannot tell from a cancel.
    if (!result) return nullptr;
    const wxString value = field->GetValue();
    // An empty field gives an empty text, not a cancel.
    if (!value.empty() && !result->set_utf8(value.ToUTF8().data())) return nullptr;
    return result.release();
}
