/*
 * Builds the window of one document and lays out its panes with a docking manager. The constructor
 * goes through create, which makes the toolkit window first and the panes after it, since they are
 * its children. From then on the frame passes idle time and close requests to its controller, if
 * it has one, and the controller can refuse a close.
 */
#include "app/frame/main_frame.h"

#include <wx/aui/auibook.h>
#include <wx/aui/dockart.h>

#include <ctime>

#include "app/document/doc_pane.h"
#include "app/frame/controller.h"
#include "geometry/screen/wx_text.h"

namespace {

constexpr long notebook_style = wxAUI_NB_TAB_SPLIT | wxAUI_NB_TAB_MOVE | wxAUI_NB_SCROLL_BUTTONS;
constexpr int frame_minimum_side = 200;

// The settings every pane of the frame starts from.
wxAuiPaneInfo book_pane(const char* name) {
    return wxAuiPaneInfo()
        .Name(name)
        .MinSize(frame_minimum_side, frame_minimum_side)
        .CloseButton(false)
        .MaximizeButton(true);
}

}  // namespace

wxBEGIN_EVENT_TABLE(tq_auimain, wxFrame) EVT_IDLE(tq_auimain::on_idle) EVT_CLOSE(tq_auimain::on_close)
    wxEND_EVENT_TABLE()

        tq_auimain::tq_auimain(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                               const wxSize& size, long style)
    : aui(nullptr, wxAUI_MGR_DEFAULT), saved_layout(kel_make<kel_string>()) {
    (void)create(parent, id, title, position, size, style);
}

tq_auimain::~tq_auimain() {
    // Geometry tracking stops first, so that events during the teardown are not stored. The
    // docking manager must be detached with UnInit before the window it manages is destroyed.
    track_geometry = false;
    if (controller) controller->forget_frame(this);
    aui.UnInit();
}

bool tq_auimain::create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                        const wxSize& size, long style) {
    // The base class was default-constructed, so no window exists before this call. If it fails,
    // the pane pointers stay null.
    if (!wxFrame::Create(parent, id, title, position, size, style, "frame")) return false;
    build_panes();
    Centre(wxBOTH);
    return true;
}

void tq_auimain::build_panes() {
    aui.SetManagedWindow(this);
    wxAuiDockArt* art = aui.GetArtProvider();
    art->SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_COLOUR, wxColour(180, 180, 180));
    art->SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_GRADIENT_COLOUR, wxColour(250, 250, 250));
    art->SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_TEXT_COLOUR, wxColour(40, 40, 40));

    view_book = new wxAuiNotebook(this, tq_id_view_book, wxDefaultPosition, wxDefaultSize, notebook_style);
    aui.AddPane(
        view_book,
        book_pane(tq_pane_view_book).Center().Layer(0).Position(0).Caption(kel_wx_catalogue_text("uid_tqpane_maps")));
    sheet_book = new wxAuiNotebook(this, tq_id_sheet_book, wxDefaultPosition, wxDefaultSize, notebook_style);
    aui.AddPane(
        sheet_book,
        book_pane(tq_pane_sheet_book).Bottom().Layer(0).Position(0).Caption(kel_wx_catalogue_text("uid_tqpane_data")));
    doc = new tq_doc(this, tq_id_doc_pane);
    wxAuiPaneInfo doc_pane = book_pane(tq_pane_doc).Left().Layer(1).Position(2);
    doc_pane.dock_proportion = 800000;
    aui.AddPane(doc, doc_pane);
    aui.Update();
}

void tq_auimain::on_idle(wxIdleEvent& event) {
    event.Skip();
    if (controller) (void)controller->autosave_tick(this, controller->clock());
}

void tq_auimain::on_close(wxCloseEvent& event) {
    // The controller is told whether a refusal can be honoured, as some closes can't be vetoed.
    // Without a controller the frame closes at once. Destroy puts off the deletion until pending
    // events are handled.
    if (controller && !controller->on_close_frame(this, event.CanVeto())) {
        event.Veto();
        return;
    }
    Destroy();
}
