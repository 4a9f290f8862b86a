// Placing points on a document's map for a panel that asked for them.

#include <wx/aui/auibook.h>

#include "app/diagram/diagicon.h"
#include "app/diagram/diagram.h"
#include "app/document/doc_pane.h"
#include "app/frame/controller.h"
#include "app/frame/main_frame.h"
#include "app/panes/map_pane.h"
#include "base/containers/list_view.h"
#include "view/map_view/map_view.h"
#include "view/map_view/wxdom.h"

// Searches the document's icons for the module's map pane, brings it to the front and switches its
// view to point picking. False means no such pane was found and nothing was changed. The request
// window is optional; without one only the placing is left out.
bool tq_auimain_handler::show_map_beside(wxWindow* request, const dg_mod_gen* module, tq_auimain* frame) {
    if (!module || !frame || !frame->doc || !frame->doc->handler() || !frame->view_book) return false;
    tq_draw* pane = nullptr;
    for (kel_wxdiagicon* shown : kel_list_view<kel_wxdiagicon>(&frame->doc->handler()->icons)) {
        auto* icon = dynamic_cast<tq_diagicon*>(shown);
        if (!icon || icon->module() != module) continue;
        auto* draw = dynamic_cast<tq_draw*>(icon->result_pane(tq_result_pane_kind::map));
        // A pane without a page in this frame's notebook is passed over, as there would be nothing
        // to select.
        if (draw && frame->view_book->GetPageIndex(draw) != wxNOT_FOUND) {
            pane = draw;
            break;
        }
    }
    if (!pane) return false;
    frame->Raise();
    frame->view_book->SetSelection(frame->view_book->GetPageIndex(pane));
    if (pane->view()) pane->view()->set_mouse_mode(mode_pick_point);
    if (request) {
        const wxRect at = pane->GetScreenRect();
        const wxRect whole = frame->GetScreenRect();
        const int room_left = at.GetLeft() - whole.GetLeft();
        const int room_right = whole.GetRight() - at.GetRight();
        const int width = request->GetSize().GetWidth();
        // The window goes to the side with more room, to the right on a tie. With 400 pixels free
        // on the left, none on the right and a window 250 wide, its left edge lands 150 pixels
        // inside the frame.
        request->Move(room_left > room_right ? at.GetLeft() - width : at.GetLeft() + at.GetWidth(), at.GetTop());
        tq_keep_on_screen(request);
        // Over the frame just raised, where the points it takes are listed.
        request->Raise();
    }
    return true;
}
