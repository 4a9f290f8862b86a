// The page tools: mouse modes, zooms, properties, print zone, help, grid.
#include <wx/checkbox.h>
#include <wx/utils.h>

#include "base/io/path.h"
#include "base/text/string.h"
#include "geometry/screen/html_dialogs.h"
#include "geometry/screen/wxwin.h"
#include "mapfiles/pagesetup/page_setup.h"
#include "mapfiles/pagesetup/page_setup_ids.h"
#include "mapfiles/pagesetup/tool_button.h"
#include "view/map_view/wxdom.h"
#include "widgets/properties/properties.h"

namespace {

// Carries out the presses of the page tools on the shared page_view. Most handlers just hand a
// mouse mode to use_mode and leave the work to the view. Zoom out, general view and properties act
// at once and then put both the view's mode and the pushed button back to a standing tool. The
// view's print_zone_selecting flag picks that tool after the two zooms, and also tells whether the
// print zone button begins or ends a zone.
constexpr double zoom_out_factor = 0.8;

}  // namespace

// Changes the view's mode but not the pushed button, so a handler that switches modes by itself
// must also call push_tool. Without a view it does nothing.
void kel_page_setup::use_mode(std::int32_t mode) {
    if (page_view) page_view->set_mouse_mode(mode);
}

void kel_page_setup::on_tool_select(wxCommandEvent&) { use_mode(mode_select); }
void kel_page_setup::on_tool_zone_rect(wxCommandEvent&) { use_mode(mode_zone_rect); }
void kel_page_setup::on_tool_zone_circle(wxCommandEvent&) { use_mode(mode_zone_circle); }
void kel_page_setup::on_tool_zone_free(wxCommandEvent&) { use_mode(mode_zone_free); }
void kel_page_setup::on_tool_text(wxCommandEvent&) { use_mode(mode_draw_text); }
void kel_page_setup::on_tool_image(wxCommandEvent&) { use_mode(mode_draw_image); }
void kel_page_setup::on_tool_line(wxCommandEvent&) { use_mode(mode_draw_line); }
void kel_page_setup::on_tool_rect(wxCommandEvent&) { use_mode(mode_draw_rect); }
void kel_page_setup::on_tool_circle(wxCommandEvent&) { use_mode(mode_draw_circle); }

// Nothing is scaled here, unlike in zoom out: the view is put in its zoom mode.
void kel_page_setup::on_tool_zoom_in(wxCommandEvent&) {
    wxBusyCursor wait;
    use_mode(mode_zoom);
}

void kel_page_setup::on_tool_zoom_out(wxCommandEvent&) {
    if (!page_view) return;
    wxBusyCursor wait;
    // The factor applies to the current zoom, so presses compound: 1.0 becomes 0.8, then 0.64.
    page_view->set_zoom(page_view->zoom * zoom_out_factor);
    page_view->Refresh();
    // Back to the print zone while it is chosen, else to selection.
    const bool zone = page_view->print_zone_selecting;
    use_mode(zone ? mode_edit_handles : mode_select);
    push_tool(zone ? tool_print_zone : tool_select);
}

void kel_page_setup::on_tool_general_view(wxCommandEvent&) {
    if (!page_view) return;
    wxBusyCursor wait;
    page_view->zoom_to_fit_window();
    page_view->Refresh();
    const bool zone = page_view->print_zone_selecting;
    // Fitting the page is done at once, so the mode and the button go back together; changing one
    // alone would leave the bar showing a tool the view is not using.
    use_mode(zone ? mode_edit_handles : mode_select);
    push_tool(zone ? tool_print_zone : tool_select);
}

void kel_page_setup::on_tool_properties(wxCommandEvent&) {
    if (page_view && page_view->selected_count() > 0) {
        // The graphic properties of the selected objects, lengths in the
        // page's world units per pixel; each Apply is one undo step.
        auto* dialog = new kel_properties(this, kel_page_setup_id::properties_dialog, wxEmptyString, wxDefaultPosition,
                                          wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
        kel_wxwin_center_window(dialog, this);
        if (dialog->show_selection(page_view, scale)) dialog->ShowModal();
        // The dialog is on the heap with this window as its parent. Without Destroy, each press
        // would leave another hidden child behind until the page setup closes. It is also reached
        // when show_selection returns false and the dialog was not shown.
        dialog->Destroy();
        page_view->Refresh();
    } else {
        tell("pagesetup_noselection");
    }
    // The selection tool, and the view with it.
    use_mode(mode_select);
    push_tool(tool_select);
}

void kel_page_setup::on_tool_print_zone(wxCommandEvent&) {
    if (!page_view) return;
    if (!page_view->print_zone_selecting)
        begin_print_zone();
    else
        (void)end_print_zone();
}

void kel_page_setup::on_tool_help(wxCommandEvent&) { kel_wxwin_show_help_page(this, "pagesetup.htm", 1); }

void kel_page_setup::on_grid_check(wxCommandEvent&) {
    if (!page_view || !grid_check) return;
    page_view->show_grid = grid_check->GetValue();
    // Setting show_grid repaints nothing by itself.
    page_view->Refresh();
}
