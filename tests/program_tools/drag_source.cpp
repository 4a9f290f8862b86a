// A small window from which the program's tests drag files as a user does
// from a file manager: the files of the command line are offered as a file
// list once the pointer moves with the button down. Ends when its window
// is closed or the process is signalled.
#include <wx/dnd.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/wx.h>

class drag_source_app : public wxApp {
public:
    bool OnInit() override {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "drag source", wxPoint(1380, 860), wxSize(200, 120));
        auto* panel = new wxPanel(frame);
        wxArrayString files;
        for (int i = 1; i < argc; ++i) files.Add(argv[i]);
        panel->Bind(wxEVT_MOTION, [panel, files](wxMouseEvent& event) {
            if (!event.LeftIsDown()) return;
            wxFileDataObject data;
            for (const wxString& file : files) data.AddFile(file);
            wxDropSource source(data, panel);
            (void)source.DoDragDrop(wxDrag_CopyOnly);
        });
        frame->Show();
        return true;
    }
};

wxIMPLEMENT_APP(drag_source_app);
