// tq_auimain: the frame of one document. A docking manager lays out its
// panes: the notebook of map panes ("view_book", centre), the notebook of
// data sheet panes ("sheet_book", bottom) and the document pane
// ("doc_pane", left, layer 1, position 2, proportion 800000), each at least
// 200 x 200, with a maximize button and no close button; the module
// library panes join the left column later. Inactive captions are drawn
// in (180, 180, 180) fading to (250, 250, 250) with text in (40, 40, 40).
//
// The frame has no command logic: its idle event is the controller's
// backup tick, its close event asks the controller. Frames are made by
// the controller (tq_auimain_handler::new_frame).
//
// GUI thread only.
#pragma once

#include <wx/aui/aui.h>
#include <wx/frame.h>

#include "base/system/object.h"
#include "base/text/string.h"

class tq_auimain_handler;
class tq_doc;
class tq_stdlib;
class wxAuiNotebook;
class wxMenu;

// Window ids of the frame and its panes.
enum tq_frame_id : int {
    tq_id_frame = 10015,
    tq_id_view_book = 10037,
    tq_id_sheet_book = 10038,
    tq_id_doc_pane = 10039,
};

inline constexpr const char* tq_pane_view_book = "view_book";
inline constexpr const char* tq_pane_sheet_book = "sheet_book";
inline constexpr const char* tq_pane_doc = "doc_pane";

class tq_auimain : public wxFrame {
public:
    tq_auimain(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position, const wxSize& size,
               long style = wxDEFAULT_FRAME_STYLE);
    ~tq_auimain() override;

    // The toolkit frame named "frame", its panes, centred on the screen.
    bool create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position, const wxSize& size,
                long style);

    wxAuiManager aui;
    wxAuiNotebook* view_book = nullptr;
    wxAuiNotebook* sheet_book = nullptr;
    tq_doc* doc = nullptr;
    wxMenu* window_menu = nullptr;
    // Size and move events store the geometry only once the frame is built.
    bool track_geometry = false;
    kel_owned<kel_string> saved_layout;
    // The standard library panels (children of the frame).
    tq_stdlib* operators_library = nullptr;
    tq_stdlib* displayers_library = nullptr;
    tq_auimain_handler* controller = nullptr;  // not owned

private:
    void build_panes();
    void on_idle(wxIdleEvent& event);
    void on_close(wxCloseEvent& event);

    wxDECLARE_EVENT_TABLE();
};
