// Window utilities every dialog, panel and frame relies on.
//
// Label walk. Controls, titles, notebook pages, radio-box items and menus
// are created with a message key as their text ("uid_..." for controls and
// titles, "menu_..." for menu titles and items; exact, case-sensitive
// prefixes). Once a window is built, kel_wxwin_translate_labels replaces
// every such key by its catalogue text (a menu text may carry its
// accelerator after a tab). A key without a catalogue text is set to itself
// and still counted; a translated text no longer starts with a prefix, so a
// second walk changes nothing else. Tooltips, choice and list items, column
// headers, status and tool bars are not touched.
//
// Enable rule. A counter keyed by a window id's four bytes (machine order):
// +1 enables the window or menu item of that id, -1 disables it, any other
// count leaves it alone.
//
// Every function accepts null and then does nothing (0, null). GUI thread
// only; the catalogue is read without a lock.
#pragma once

#include <cstdint>

#include "base/graphics/vector.h"

class wxAuiNotebook;
class wxChoicebook;
class wxDialog;
class wxMenu;
class wxMenuBar;
class wxNotebook;
class wxRadioBox;
class wxTopLevelWindow;
class wxWindow;
class kel_hash_counter;
class kel_string;

// ---- label walk: each returns the number of texts replaced
std::int32_t kel_wxwin_translate_labels(wxWindow* window);
std::int32_t kel_wxwin_translate_notebook_pages(wxNotebook* book);
std::int32_t kel_wxwin_translate_auinotebook_pages(wxAuiNotebook* book);
std::int32_t kel_wxwin_translate_choicebook_pages(wxChoicebook* book);
std::int32_t kel_wxwin_translate_radiobox_items(wxRadioBox* box);
std::int32_t kel_wxwin_translate_menubar(wxMenuBar* bar);
std::int32_t kel_wxwin_translate_menu(wxMenu* menu);

// ---- enable rules: each returns the number of windows and items switched
std::int32_t kel_wxwin_apply_enable_rule(wxWindow* window, const kel_hash_counter* rule);
std::int32_t kel_wxwin_apply_enable_rule_to_menubar(wxMenuBar* bar, const kel_hash_counter* rule);
std::int32_t kel_wxwin_apply_enable_rule_to_menu(wxMenu* menu, const kel_hash_counter* rule);
// Enables (flag 1) or disables (anything else) every direct child; the
// number of children.
std::int32_t kel_wxwin_enable_children(wxWindow* window, std::uint8_t flag);

// ---- placement
// The union of the monitors: top-left corner and that plus the size.
kel_bounds kel_wxwin_get_virtual_screen_bounds();
// With one monitor or no reference, the toolkit's centring; otherwise the
// window's centre lands on the reference's centre (not clamped).
void kel_wxwin_center_window(wxTopLevelWindow* window, wxWindow* reference);
// The first top-level window on the walk up from the window (itself
// included); null when none.
wxTopLevelWindow* kel_wxwin_find_top_level_parent(wxWindow* window);
// The first top-level window of that walk without a parent.
wxTopLevelWindow* kel_wxwin_find_root_frame(wxWindow* window);
// Activates an MDI child inside its parent; raises any other window.
void kel_wxwin_raise_window(wxWindow* window);
// Makes the dialog's button `id` act as its close box: a modal run ends
// with wxID_CANCEL (nothing more is applied), a modeless dialog closes.
void kel_wxwin_bind_close_button(wxDialog* dialog, int id);

// ---- cursor
// Sets the window's cursor from an XPM picture placed in a 32 x 32 white
// image (cut to 32 x 32 when larger); white is transparent.
void kel_wxwin_set_image_cursor(wxWindow* window, const char* const* xpm, std::int32_t hot_x, std::int32_t hot_y);

// ---- text entry
// A modal dialog asking one text; a new string (caller owns) on OK, null
// otherwise.
[[nodiscard]] kel_string* kel_wxwin_ask_text(wxWindow* parent, const kel_string* title, const kel_string* prompt,
                                             const kel_string* initial, std::uint8_t stay_on_top,
                                             std::uint8_t multi_line);
