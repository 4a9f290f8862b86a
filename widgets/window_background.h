// The colour a window's parents show behind it. Under GTK a panel draws no
// background of its own unless one was set on it: what shows is the
// nearest parent with a colour of its own, or else the top-level window's
// (whose colour differs from the colour a panel reports). Widgets that
// paint their whole area and want to look see-through clear with this.
#pragma once

#include <wx/colour.h>

class wxWindow;

wxColour kel_wx_visible_background(const wxWindow* window);
