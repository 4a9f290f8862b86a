// HTML shown beside the window that asked for it (module error reports,
// messages when opening documents, help pages of dialogs), and help pages
// opened in the desktop's browser.
//
// The two dialogs are modeless: a dialog named "dialog" of the given size
// (a resize border only when asked), holding the HTML window "htmlWindow"
// at that size and, below it, the button "button" labelled with the text
// of "uid_close" (the toolkit's Cancel identifier, which Escape presses);
// the dialog is at least large enough for both. It opens centred over its
// parent, or, while the parent is hidden, over the window a message about
// the parent goes over (message_box.h), inside the screen. The button or
// closing destroys it; otherwise it goes with its parent (one without
// parent with the application). It holds its own copy of the content. A
// page file that cannot be loaded leaves the window empty.
//
// Help pages are local HTML files. kel_wxwin_open_help_path opens an
// existing page in the browser as a "file://" URL of its native path (every
// byte outside the unreserved characters and "/" percent-encoded); a page
// named with a "#" anchor after its file opens at the anchor. A missing page
// is said in a message box: the text of "wxwinutil_helpnopath" with the
// full path. The browser is reached through an opener that a test may
// replace.
//
// Pages live in a folder named after the interface language inside the
// program folder; English pages stand in for missing ones.
//
// GUI thread only; the help table is only read.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <string>

class kel_hash_table;
class kel_path;
class kel_string;
class wxWindow;

// Shows the HTML text (null: an empty page); the toolkit's show result.
bool kel_wxwin_show_html_dialog(wxWindow* parent, const kel_string* html, std::uint16_t width, std::uint16_t height,
                                std::uint8_t resizable);
// The same with the page loaded from the file, so that its relative links
// and pictures resolve against its folder.
bool kel_wxwin_show_html_file_dialog(wxWindow* parent, kel_path* page, std::uint16_t width, std::uint16_t height,
                                     std::uint8_t resizable);

// Opens the page the table holds for the topic (keys kel_string, values
// kel_path); a topic the table lacks does nothing.
void kel_wxwin_open_help(const kel_string* topic, const kel_hash_table* table);
// Opens the page in the browser, or says that it is missing.
void kel_wxwin_open_help_path(kel_path* page);

// "file://" and the percent-encoded native path.
std::string kel_file_url(const std::string& native_path);

// Opens a URL in the desktop's browser; false when it could not.
using kel_browser_opener = std::function<bool(const wxString& url)>;
// Puts an opener in the place of the desktop's browser (an empty one puts
// the browser back); the previous opener.
kel_browser_opener kel_set_browser_opener(kel_browser_opener opener);

// A new path (caller owns) of the help page: the program folder, the
// interface language's folder, then the page's own components ("/"
// separated). When that file is missing and the English one exists, the
// English one. Null when the path cannot be made.
[[nodiscard]] kel_path* kel_help_page_path(const char* page);
// The same under the given folder in place of the program folder.
[[nodiscard]] kel_path* kel_help_page_path_in(const kel_path* program_folder, const char* language, const char* page);

// The help page of a dialog (kel_help_page_path of `page`) shown in a 600 x
// 600 HTML dialog beside the parent; a missing page is said in a
// "Message" box: the text of "wxwinutil_helpnopath" with where it was
// looked for.
void kel_wxwin_show_help_page(wxWindow* parent, const char* page, std::uint8_t resizable);
