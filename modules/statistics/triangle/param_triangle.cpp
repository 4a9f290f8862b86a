/*
 * Shows the triangle module's chart in a zoomable view above a list of its incidents. The panel
 * builds the controls, then creates a handler that takes over the view and text pointers, binds
 * the buttons and receives the view's mouse actions. Loading copies the module's results into
 * `data`, from which the chart is drawn; resizing only refits the view and does not read the
 * module again.
 */
#include "modules/statistics/triangle/param_triangle.h"

#include <wx/bmpbuttn.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "base/text/string.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/module_icon.h"
#include "geometry/objects/vect_list.h"
#include "geometry/screen/wx_text.h"
#include "mapfiles/pagesetup/tool_pictures.h"
#include "modules/operations/quant/quant_pictures.h"
#include "modules/statistics/factor/statistics_panel.h"
#include "modules/statistics/triangle/mod_triangle.h"
#include "view/map_view/wxdom.h"

namespace {

constexpr int tri_picture_side = 14;
// Taken off the smaller view side when drawing, and off the panel's width when resizing.
constexpr int tri_view_margin = 20;
// The panel's height the view leaves to the buttons, the label and the
// incidents.
constexpr int tri_rows_outside_view = 180;

wxBitmapButton* tri_picture_button(wxWindow* parent, int id, const wxBitmap& picture, const char* tooltip) {
    auto* button = new wxBitmapButton(parent, id, picture, wxDefaultPosition, wxSize(25, 25),
                                      wxBU_EXACTFIT | wxBU_AUTODRAW | wxBORDER_NONE);
    if (tooltip) button->SetToolTip(kel_wx_catalogue_text(tooltip));
    return button;
}

}  // namespace

// ==================================================================== panel

tq_param_tri::tq_param_tri(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon) : dg_panel(frame, module, 0) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* tools = new wxBoxSizer(wxHORIZONTAL);
    tools->Add(tri_picture_button(this, tq_tri_id_zoom_in, tq_quant_picture("zoomin.png"), "uid_mousezoomin"), 0, wxALL,
               1);
    tools->Add(tri_picture_button(this, tq_tri_id_zoom_out, tq_quant_picture("zoomout.png"), "uid_mousezoomout"), 0,
               wxALL, 1);
    tools->Add(tri_picture_button(this, tq_tri_id_whole, tq_quant_picture("zoompage.png"), "uid_mousezoompage"), 0,
               wxALL, 1);
    tools->Add(
        tri_picture_button(this, tq_tri_id_search,
                           kel_draw_tool_picture(kel_tool_picture::find, tri_picture_side, kel_picture_role::normal),
                           "find_title"),
        0, wxALL, 1);
    column->Add(tools, 0);
    // The view must exist before the handler is made, because the handler's constructor copies the
    // pointer. Its proportion of 1 gives it the spare height, as the other rows have 0.
    view = new kel_wxdom(this, tq_tri_id_view);
    view->SetMinSize(wxSize(300, 200));
    column->Add(view, 1, wxEXPAND | wxALL, 2);
    column->Add(tri_picture_button(this, tq_tri_id_graph, tq_quant_picture("graph.png"), "uid_graph"), 0, wxALL, 1);
    column->Add(new wxStaticText(this, tq_tri_id_label, kel_wx_catalogue_text("uid_tqtri_text_lab")), 0, wxALL, 2);
    incidents = new wxTextCtrl(this, tq_tri_id_incidents, wxString(), wxDefaultPosition, wxSize(-1, 70),
                               wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL);
    column->Add(incidents, 0, wxEXPAND | wxALL, 2);
    SetSizer(column);
    Bind(wxEVT_SIZE, &tq_param_tri::on_size, this);
    // The handler is stored before loading starts. If the allocation yields null, the panel stays
    // on screen without a handler.
    auto* made = new (std::nothrow) tq_paramh_tri(this, frame, module, icon);
    handler.reset(made);
    if (made) made->load_parameters();
}

void tq_param_tri::on_size(wxSizeEvent& event) {
    // Size events can arrive before the handler exists; the cast then gives null and the call is
    // left out. Skip lets the default handling lay out the sizer.
    if (auto* h = dynamic_cast<tq_paramh_tri*>(handler.get())) h->on_size(GetClientSize());
    event.Skip();
}

// ==================================================================== handler

tq_paramh_tri::tq_paramh_tri(tq_param_tri* owner, dg_param* owner_frame, dg_mod_gen* edited, dg_diagicon* owner_icon)
    : dg_panel_handler(owner, owner_frame, edited, owner_icon) {
    view = owner->view;
    incidents = owner->incidents;
    // This type check is what permits the unchecked cast in `load_parameters`, which returns early
    // when the handler is invalid.
    if (!view || !incidents || !dynamic_cast<tq_mod_triangle*>(edited)) {
        valid = false;
        return;
    }
    view->set_action_delegate(this);
    // Button events travel up from the button to its parent, so binding on the panel by id is
    // enough.
    owner->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { start_zoom_tool(); }, tq_tri_id_zoom_in);
    owner->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { zoom_out(); }, tq_tri_id_zoom_out);
    owner->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { show_whole_chart(); }, tq_tri_id_whole);
    owner->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { search(); }, tq_tri_id_search);
    owner->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { (void)show_graph_window(); }, tq_tri_id_graph);
}

tq_paramh_tri::~tq_paramh_tri() {
    // The view holds a plain pointer to this handler, which must be withdrawn before the handler
    // goes away.
    if (view) view->set_action_delegate(nullptr);
}

void tq_paramh_tri::load_parameters() {
    dg_panel_handler::load_parameters();
    if (!valid) return;
    auto* triangle = static_cast<tq_mod_triangle*>(module);
    // The module is read only with the worker idle.
    if (icon)
        if (const dg_diagram_handler* h = icon->module_handler()) h->check_worker_idle();
    const bool has_results = triangle->is_done() && !triangle->has_failed();
    data = tq_triangle_load(*triangle, has_results, working_tree.get());
    if (!data.has_results) return;
    // ChangeValue sets the text without sending a text event.
    incidents->ChangeValue(wxString::FromUTF8(data.incidents));
    draw();
}

void tq_paramh_tri::draw() {
    auto chart = kel_make<kel_vect_list>();
    if (!chart || !tq_build_triangle_chart(data, *chart)) return;
    const wxSize size = view->GetClientSize();
    // The device area is square so that the triangle keeps its shape: a view of 320 x 240 gives a
    // side of 240 - 20 = 220. The lower clamp keeps the side at 1 or more when the view is tiny.
    const double side = std::clamp(std::min(size.x, size.y) - tri_view_margin, 1, 1000000);
    {
        // The guard holds the layers while the extent and the chart are exchanged, as
        // `tq_statistics_show_chart` requires of its caller. The inner block releases it before
        // the fit and the repaint.
        kel_layers_guard hold(*view);
        view->set_extent_and_device_area(kel_bounds({0, 0, 0}, {tq_triangle_world, tq_triangle_world, 0}),
                                         kel_bounds({0, 0, 0}, {side, side, 0}));
        tq_statistics_show_chart(*view, std::move(chart), true);
    }
    view->zoom_to_fit_window();
    view->Refresh();
}

void tq_paramh_tri::on_mouse_action(kel_map_view* from, std::int32_t code) {
    // Returns to selection after one zoom, so the user must press the tool button again for the
    // next.
    if (from == view && code == static_cast<std::int32_t>(kel_wxdom_event::zoom_in)) view->set_mouse_mode(mode_select);
}

void tq_paramh_tri::start_zoom_tool() { view->set_mouse_mode(mode_zoom); }

void tq_paramh_tri::zoom_out() {
    // Halves the current zoom on each press, with no lower limit here: 1, 0.5, 0.25.
    view->set_zoom(view->zoom * 0.5);
    view->Refresh();
}

void tq_paramh_tri::show_whole_chart() {
    view->zoom_to_fit_window();
    view->Refresh();
}

void tq_paramh_tri::search() {
    // The view may have no search object, in which case the button does nothing.
    if (view->search) view->search->run();
}

dg_graph* tq_paramh_tri::show_graph_window() {
    if (!module || !icon) return nullptr;
    kel_string title;
    tq_statistics_graph_title(module, title);
    return show_graph_dialog(*view, &title, nullptr);
}

void tq_paramh_tri::on_size(const wxSize& size) {
    if (!valid) return;
    {
        kel_layers_guard hold(*view);
        // A panel of 500 x 480 gives 480 x 300. A panel lower than 180 pixels gives a negative
        // height, which the helper raises to 1; a bare cast to 16 bits would wrap it to a huge
        // size.
        view->zoom_to_fit(tq_statistics_view_side(size.x - tri_view_margin),
                          tq_statistics_view_side(size.y - tri_rows_outside_view));
    }
    if (panel) panel->Refresh();
}
