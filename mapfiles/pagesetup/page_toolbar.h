// The tool bar of the page setup: the row of tools above the page view.
//
// From left to right: selection, zone rectangle, zone circle, free zone |
// text, image, line, rectangle, circle | zoom in, zoom out, general view,
// the grid check box | properties, print zone, help. Every tool but
// properties and help is a toggle button of group 1 (pushing one releases
// the others); those two are plain buttons. Tooltips are the catalogue
// texts of their keys. The bar only builds the controls: every press
// travels to the page setup dialog, which handles it (page_setup.h).
//
// GUI thread only.
#pragma once

#include <wx/panel.h>

class kel_wxbbut;

class kel_pageset_funcbar : public wxPanel {
public:
    // For creation by class name; create builds the window.
    kel_pageset_funcbar() = default;
    kel_pageset_funcbar(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                        const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL | wxBORDER_NONE);

    // The panel named "panel", its tools, the sizer's size hints.
    bool create(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL | wxBORDER_NONE);
    void create_controls();

    // The selection tool (id 3202), pushed once the bar is built; a child.
    kel_wxbbut* select_tool = nullptr;

    static constexpr int picture_size = 20;
    static constexpr int tool_group = 1;

private:
    wxDECLARE_DYNAMIC_CLASS(kel_pageset_funcbar);
};
