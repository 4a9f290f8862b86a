// The graph window of the parameter panels' charts.
#include "engine/gui/graph_dialog.h"

#include <wx/bmpbuttn.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <algorithm>

#include "base/text/messages.h"
#include "base/text/string.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/screen/wx_text.h"
#include "geometry/screen/wxwin.h"
#include "mapfiles/pagesetup/page_setup.h"
#include "mapfiles/pagesetup/page_setup_ids.h"
#include "mapfiles/pagesetup/tool_button.h"
#include "mapfiles/pagesetup/tool_pictures.h"
#include "view/map_view/map_view.h"
#include "view/map_view/wxdom.h"

// clang-format off
wxBEGIN_EVENT_TABLE(dg_graph, wxDialog)
    EVT_SIZE(dg_graph::on_size)
    EVT_BUTTON(dg_graph::id_export, dg_graph::on_export)
    EVT_BUTTON(dg_graph::id_print, dg_graph::on_print)
    EVT_BUTTON(dg_graph::id_zoom_none, dg_graph::on_zoom_none)
    EVT_BUTTON(dg_graph::id_zoom_in, dg_graph::on_zoom_in_tool)
    EVT_BUTTON(dg_graph::id_zoom_out, dg_graph::on_zoom_out)
    EVT_BUTTON(dg_graph::id_zoom_page, dg_graph::on_zoom_page)
    EVT_BUTTON(dg_graph::id_find, dg_graph::on_find)
    EVT_MENU(dg_graph::id_menu_export, dg_graph::on_export)
    EVT_MENU(dg_graph::id_menu_print, dg_graph::on_print)
wxEND_EVENT_TABLE()
    // clang-format on

    namespace {
    // The window margins the view leaves on each side and above it.
    constexpr int margin_width = 20;
    constexpr int margin_height = 80;

}  // namespace

// Builds a row of tools and the title field above the chart's view. The view has proportion 1 in
// the column and so takes the height the row leaves. It is created late, and a size event that
// comes earlier finds it null, which on_size allows for.
dg_graph::dg_graph(wxWindow* parent, const kel_string* title)
    : wxDialog(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxRESIZE_BORDER, "dialog") {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    column->Add(row, 0, wxEXPAND | wxALL, 0);

    // The id is what ties a button to its handler through the event table, so a button with a new
    // id needs an entry there as well.
    auto button = [this, row](int id, kel_tool_picture picture, const char* tooltip) {
        row->Add(kel_make_plain_tool_button(this, id, picture, picture_size, wxSize(button_size, button_size), tooltip,
                                            wxBU_EXACTFIT | wxBU_AUTODRAW | wxBORDER_NONE),
                 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    };
    button(id_export, kel_tool_picture::export_tray, nullptr);
    button(id_print, kel_tool_picture::printer, nullptr);
    row->Add(10, 10);
    button(id_zoom_none, kel_tool_picture::select, "uid_mousezoomnone");
    button(id_zoom_in, kel_tool_picture::zoom_in, "uid_mousezoomin");
    button(id_zoom_out, kel_tool_picture::zoom_out, "uid_mousezoomout");
    button(id_zoom_page, kel_tool_picture::general_view, "uid_mousezoompage");
    row->Add(10, 10);
    button(id_find, kel_tool_picture::find, "find_title");
    row->Add(10, 10);
    row->Add(new wxStaticText(this, wxID_ANY, kel_wx_catalogue_text("dg_graph_title")), 0,
             wxALIGN_CENTER_VERTICAL | wxALL, 2);
    // Goes through UTF-8, so the conversion does not depend on the user's locale.
    const wxString shown = title ? wxString::FromUTF8(title->to_utf8().c_str()) : wxString();
    title_field =
        new wxTextCtrl(this, wxID_ANY, shown, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "text");
    row->Add(title_field, 1, wxEXPAND | wxALL, 2);

    view = new kel_wxdom(this, wxID_ANY);
    column->Add(view, 1, wxEXPAND | wxALL, 2);
    SetSizer(column);
    SetTitle(kel_wx_catalogue_text("dg_graph_doctitle"));
}

// Both guards last to the end of the inner block, the own view's taken first and the source's
// second; fitting and repainting come after both are released. A layer that cannot be copied is
// passed over, so the window may show fewer layers than the source.
void dg_graph::set_layers(kel_view_model& source) {
    {
        kel_layers_guard own(*view);
        // The first node is fetched anew on each turn because deleting a layer changes the list. A
        // refused deletion ends the loop, which would otherwise meet the same first layer for
        // ever.
        while (const kel_vlayer* first = kel_view_model::layer_of(view->get_layers().first_node()))
            if (!view->delete_layer(first->number)) break;
        kel_layers_guard hold(source);
        const kel_list& layers = source.get_layers();
        for (kel_list_node* n = layers.first_node(); n; n = layers.next_node(n)) {
            const kel_vlayer* layer = kel_view_model::layer_of(n);
            if (!layer || !layer->objects) continue;
            kel_owned<kel_vect_list> copy(layer->objects->clone());
            if (!copy) continue;
            kel_vlayer* added = view->adopt_layer(copy.get(), true, true, false, true);
            if (!added) {
                // The view did not take the copy, so its cloned objects are deleted here before
                // the list itself is released; the next layers are still tried.
                copy->delete_all();
                continue;
            }
            if (const kel_gname* name = layer->get_name()) added->set_name(name->text);
        }
    }
    view->zoom_to_fit_window();
    view->Refresh();
}

// Refits the chart on each change of size. GetSize gives the whole window with its frame, and the
// margins are taken off that: a window of 620 x 480 asks for a fit into 600 x 400.
void dg_graph::on_size(wxSizeEvent& event) {
    const wxSize size = GetSize();
    if (view) {
        // The fit takes 16-bit sides. A window 15 wide gives -5, which is clamped to 0; a bare
        // cast would turn it into 65531.
        auto side = [](int v) { return static_cast<std::uint16_t>(std::clamp(v, 0, 0xFFFF)); };
        view->zoom_to_fit(side(size.x - margin_width), side(size.y - margin_height));
        view->Refresh();
    }
    // Lets the toolkit's own size handling lay out the sizer; without it the tools and the view
    // would not follow the window.
    event.Skip();
}

// Magnifies nothing by itself: it only changes what the mouse does in the view, and on_zoom_none
// changes it back to selecting.
void dg_graph::on_zoom_in_tool(wxCommandEvent&) { view->set_mouse_mode(mode_zoom); }

void dg_graph::on_zoom_none(wxCommandEvent&) { view->set_mouse_mode(mode_select); }

// Halves the current factor at each press, so three presses ask for 4, 2 and 1 when the zoom
// starts at 8.
void dg_graph::on_zoom_out(wxCommandEvent&) {
    view->set_zoom(view->zoom / 2);
    view->Refresh();
}

void dg_graph::on_zoom_page(wxCommandEvent&) {
    view->zoom_to_fit_window();
    view->Refresh();
}

void dg_graph::on_find(wxCommandEvent&) {
    if (view->search) view->search->run();
}

void dg_graph::on_export(wxCommandEvent&) { open_page_setup(false); }

void dg_graph::on_print(wxCommandEvent&) { open_page_setup(true); }

// Shared by the buttons and the menu commands; the flag only chooses the page's mode. The result
// of copying the layers is ignored, so the page opens even if that fails.
void dg_graph::open_page_setup(bool print) {
    auto* page = new kel_page_setup(this, kel_page_setup_id::dialog, wxEmptyString);
    page->Show();
    (void)page->copy_view_layers(view, true, nullptr);
    if (print)
        page->show_print_mode();
    else
        page->show_export_mode(600, 400);
    // Blocks until the page is closed, so the layers and the mode must be in place before this
    // call.
    page->ShowModal();
    page->Destroy();  // deferred: the toolkit deletes it once idle
}

// The chart is copied and the window centred before Show, so it first appears complete and in its
// place. The frame is looked up first, so that nothing has to be undone when there is none.
dg_graph* dg_show_graph_dialog(wxWindow* diagram_window, kel_view_model& view, const kel_string* title,
                               const char* const* extra) {
    wxTopLevelWindow* frame = kel_wxwin_find_root_frame(diagram_window);
    if (!frame) return nullptr;
    auto* graph = new dg_graph(frame, title);
    graph->set_layers(view);
    kel_wxwin_center_window(graph, frame);
    graph->page_picture = extra;
    graph->Show();
    return graph;
}
