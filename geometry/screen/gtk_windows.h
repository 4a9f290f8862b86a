// Where the toolkit leaves GTK's defaults and the program wants otherwise,
// done on GTK's own widgets.
//
// Compact buttons. GTK's theme pads a button by several pixels on each
// side and gives it a minimum size: a picture button of a fixed small size
// (24 x 24 around a 14-pixel picture) shows only a sliver of its picture.
// kel_gtk_make_compact takes the padding and the minimum size off one
// button; a thin frame stays around the picture. GTK styles a widget of a
// window already shown only at its next frame: until then a button made
// there measures with the theme's padding. kel_gtk_when_restyled lets the
// caller measure it again once the style has come.
//
// Windows shown. While the watch is on (the application turns it on at
// start-up, for good):
// - a dialog or frame being shown hides the tooltip on screen, and keeps
//   the tooltips of other windows hidden until the pointer moves: GTK asks
//   again for the tooltip under the resting pointer whenever a tooltip is
//   set anywhere (the new window's controls get theirs), so the tooltip of
//   the button that opened the window came back over it (the column
//   wizard, a parameter panel, the page setup);
// - a tooltip of a window that a modal window blocks is not shown;
// - a message box without a title is titled "Message": the toolkit gives a
//   box the title asked for except when it is its own default caption,
//   "Message", which every box of the program asks for.
//
// Buttons a modal window keeps from the others. While a window is modal,
// GTK hands it every mouse button press and release made on another window
// of the program, which takes none. kel_gtk_when_buttons_blocked calls
// `blocked` with the button (1 left, 2 middle, 3 right), whether it went
// down, and the point on the screen, for each one handed to the window,
// for as long as the window lives; the window's own are not passed on.
//
// Failures: none to report; without a display nothing is done.
//
// GUI thread only.
#pragma once

#include <functional>

#include <wx/gdicmn.h>

class wxWindow;

// The theme's padding and minimum size taken off the button (any window
// of a GTK button).
void kel_gtk_make_compact(wxWindow* button);

// The size GTK asks for the window's widget under its present style,
// whatever size the program gave it (0 x 0 without a widget).
[[nodiscard]] wxSize kel_gtk_natural_size(wxWindow* window);

// The size GTK asks for a list (a wxListBox, or any window whose widget
// is a scrolled window) showing every one of its rows without scrolling:
// the natural size of what it scrolls, with the frame around it (0 x 0
// without a widget).
[[nodiscard]] wxSize kel_gtk_whole_list_size(wxWindow* list);

// Scroll bars that stay on screen beside the content, as the desktop's
// other programs show them, in place of GTK's overlay indicators, which
// show only while the pointer moves over the window (a user sees no scroll
// bar and takes the content for whole). For a window with scroll bars of
// its own (a grid, a diagram); nothing for another window or off X11.
void kel_gtk_use_classic_scroll_bars(wxWindow* window);

// A hidden window shown to GTK alone, out of its parent's sight, for
// `frames` of GTK's frames, then hidden again; the toolkit sees it hidden
// all along. GTK styles and measures only what it shows: a page never shown
// keeps the measures its controls had before its window took the theme's
// style (an entry 27 pixels tall that shows 39, then 45 tall, since the
// toolkit measures a text field by the size it was given), so a layout made
// from them grows when the page first shows. `each_frame` is called after
// each frame, the window still shown to GTK (a layout made then is the one
// it will show with), `done` once it is hidden again. Its top-level window
// must be on the screen; a window shown, without a widget, or whose
// top-level window is not on the screen only gets `done` called at once.
// A window destroyed before its frames are over gets neither called again.
void kel_gtk_show_out_of_sight(wxWindow* window, int frames, std::function<void()> each_frame,
                               std::function<void()> done);

// Calls `restyled` each time GTK gives the window's widget a new style, for
// as long as the window lives (GUI thread, inside GTK's style update).
void kel_gtk_when_restyled(wxWindow* window, std::function<void()> restyled);

// Hides every tooltip shown now; the number hidden.
int kel_gtk_hide_tooltips();

// Calls `blocked` for the buttons handed to the modal window (above).
void kel_gtk_when_buttons_blocked(wxWindow* modal, std::function<void(int button, bool down, wxPoint screen)> blocked);

// Turns the watch of shown windows on or off; turning it on twice, or off
// when it is off, changes nothing.
void kel_gtk_watch_shown_windows(bool on);

// The title a message box gets when it asked for none of its own.
inline constexpr const char* kel_gtk_message_box_title = "Message";
