// The page tool bar: its tools and their places.
#include "mapfiles/pagesetup/page_toolbar.h"

#include <wx/checkbox.h>
#include <wx/sizer.h>

#include "base/text/messages.h"
#include "base/text/string.h"
#include "geometry/screen/wx_text.h"
#include "mapfiles/pagesetup/page_setup_ids.h"
#include "mapfiles/pagesetup/tool_button.h"

// Builds the page tool bar as a panel holding one row of controls. The constructor with a parent
// goes through create, which makes the panel, calls create_controls and then takes the size limits
// from the finished sizer. The tools come from short tables, and the order of the add_tools calls
// is their order on screen. While the tables are read, the selection button is remembered in
// select_tool, which the last step pushes.
wxIMPLEMENT_DYNAMIC_CLASS(kel_pageset_funcbar, wxPanel);

namespace {

namespace id = kel_page_setup_id;

// One table row for add_tools. The tooltip is a catalogue key, looked up when the button is made;
// toggle also decides the button's group.
struct tool {
    int id;
    kel_tool_picture picture;
    const char* tooltip_key;
    bool toggle;
};

}  // namespace

kel_pageset_funcbar::kel_pageset_funcbar(wxWindow* parent, wxWindowID window_id, const wxPoint& position,
                                         const wxSize& size, long style) {
    create(parent, window_id, position, size, style);
}

bool kel_pageset_funcbar::create(wxWindow* parent, wxWindowID window_id, const wxPoint& position, const wxSize& size,
                                 long style) {
    // On failure no child has been made and select_tool is still null.
    if (!wxPanel::Create(parent, window_id, position, size, style, "panel")) return false;
    create_controls();
    // Needs the sizer and its items from create_controls: the smallest size is worked out from
    // them.
    GetSizer()->SetSizeHints(this);
    return true;
}

void kel_pageset_funcbar::create_controls() {
    auto* column = new wxBoxSizer(wxVERTICAL);
    // The panel owns the sizer from here on, and the row through it, so neither is deleted by
    // hand.
    SetSizer(column);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    column->Add(row, 0, wxEXPAND);

    auto add_tools = [this, row](std::initializer_list<tool> tools) {
        for (const tool& t : tools) {
            // Toggles share tool_group; a plain button gets group 0, so pressing it does not
            // release the tool in use.
            kel_wxbbut* button =
                kel_make_tool_button(this, t.id, t.picture, picture_size, t.toggle, t.toggle ? tool_group : 0);
            button->SetToolTip(kel_wx_catalogue_text(t.tooltip_key));
            row->Add(button, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
            // The one place select_tool is set. The selection entry must stay in a table, since
            // the end of this method uses the pointer unchecked.
            if (t.id == id::tool_select) select_tool = button;
        }
    };
    // Proportion 1 lets these gaps take up the row's spare width, while the other items keep
    // theirs. The row has three of them, so 30 spare pixels widen each by 10.
    auto group_space = [row] { row->Add(5, 5, 1, wxEXPAND | wxALL, 10); };

    add_tools({{id::tool_select, kel_tool_picture::select, "uid_mousenone", true},
               {id::tool_zone_rect, kel_tool_picture::zone_rect, "uid_mousezonerect", true},
               {id::tool_zone_circle, kel_tool_picture::zone_circle, "uid_mousezonecircle", true},
               {id::tool_zone_free, kel_tool_picture::zone_free, "uid_mousezonefree", true}});
    group_space();
    add_tools({{id::tool_text, kel_tool_picture::text, "uid_pagesetup_texttool", true},
               {id::tool_image, kel_tool_picture::image, "uid_pagesetup_imagetool", true},
               {id::tool_line, kel_tool_picture::line, "uid_pagesetup_linetool", true},
               {id::tool_rect, kel_tool_picture::rect, "uid_pagesetup_recttool", true},
               {id::tool_circle, kel_tool_picture::circle, "uid_pagesetup_circletool", true}});
    group_space();
    add_tools({{id::tool_zoom_in, kel_tool_picture::zoom_in, "uid_mousezoomin", true},
               {id::tool_zoom_out, kel_tool_picture::zoom_out, "uid_mousezoomout", true},
               {id::tool_general_view, kel_tool_picture::general_view, "uid_mousezoompage", true}});
    auto* grid = new wxCheckBox(this, id::grid_check, "uid_pagesetup_showgrid");
    row->Add(grid, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    group_space();
    add_tools({{id::tool_properties, kel_tool_picture::properties, "uid_pagesetup_properties", false}});
    row->Add(10, 5, 0);
    add_tools({{id::tool_print_zone, kel_tool_picture::print_zone, "uid_pagesetup_printzone", true}});
    row->Add(5, 5, 0, wxALL, 5);
    add_tools({{id::tool_help, kel_tool_picture::help, "uid_pagesetup_help", false}});

    select_tool->set_pushed(true);
}
