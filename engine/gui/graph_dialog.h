// dg_graph: a modeless window that shows a chart of a parameter panel
// (principal components, correspondence analysis, box and whiskers,
// clustering, cartogram, the classification histogram, the regression
// scatter, the triangular graph) larger, in a map view of its own, where
// the user zooms, searches its objects, prints it and exports it as an
// image through the page setup.
//
// The window shows copies: set_layers clones every layer of the source
// view (under the source's layer lock) into its own view, locked and
// visible, with their names, so that changing or closing the source
// leaves it as it is. A resize fits the whole chart into the new size, so
// a zoom chosen by the user is lost.
//
// Controls: the buttons export (104), print (102), end of zoom (108), zoom
// in (105), zoom out (106), general view (107) and find (109), 24 x 24 with
// 14 x 14 pictures; the label "dg_graph_title" ("Title :") and the title
// field, which shows the title given and is not read back; the view below.
// Menu commands 201 and 202 export and print as the buttons do.
//
// Export and print open the page setup (mapfiles/pagesetup/page_setup.h)
// over a copy of the chart, in image mode at 600 x 400 or in print mode,
// modally, and hand it to deferred destruction afterwards.
//
// The window handles no close: the toolkit's default closes it, and it
// goes with its parent frame at the latest. page_picture is the opener's
// and must live as long as the window.
//
// GUI thread only.
#pragma once

#include <wx/dialog.h>

class kel_string;
class kel_view_model;
class kel_wxdom;
class wxBitmapButton;
class wxTextCtrl;

class dg_graph : public wxDialog {
public:
    enum : int {
        id_print = 102,
        id_export = 104,
        id_zoom_in = 105,
        id_zoom_out = 106,
        id_zoom_page = 107,
        id_zoom_none = 108,
        id_find = 109,
        id_menu_export = 201,
        id_menu_print = 202,
    };
    static constexpr int button_size = 24;
    static constexpr int picture_size = 14;

    // The window, its controls and its view; the title field shows the
    // title (none: empty). The window's title is the catalogue text of
    // "dg_graph_doctitle".
    dg_graph(wxWindow* parent, const kel_string* title);

    // Clears the view, then copies every layer of the source into it and
    // fits the whole into the window.
    void set_layers(kel_view_model& source);

    void on_size(wxSizeEvent& event);
    void on_zoom_in_tool(wxCommandEvent& event);
    void on_zoom_none(wxCommandEvent& event);
    void on_zoom_out(wxCommandEvent& event);
    void on_zoom_page(wxCommandEvent& event);
    void on_find(wxCommandEvent& event);
    void on_export(wxCommandEvent& event);
    void on_print(wxCommandEvent& event);

    kel_wxdom* view = nullptr;                  // child window
    wxTextCtrl* title_field = nullptr;          // child window
    const char* const* page_picture = nullptr;  // the opener's picture data, not owned

private:
    void open_page_setup(bool print);

    wxDECLARE_EVENT_TABLE();
};

// The chart of a parameter panel in a graph window: when the panel's
// diagram window is given, a modeless dg_graph over the root frame of that
// window, showing a copy of the view with the title, centred over the
// frame, keeping the extra data (page_picture), shown. Null, with nothing
// opened, without a diagram window or a frame.
dg_graph* dg_show_graph_dialog(wxWindow* diagram_window, kel_view_model& view, const kel_string* title,
                               const char* const* extra);
