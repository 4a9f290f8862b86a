// A second process for the preferred colours of the colour dialog: over
// the preferences file named on its command line it shows a colour
// chooser, clicks its swatch as a user would, prints the custom colours
// the dialog offers ("<slot> <red>,<green>,<blue>", one line each) and
// cancels the dialog. Exit status 0 once the colours were printed.
//
//   colour_dialog_partner PREFDB
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/modalhook.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "base/graphics/color.h"
#include "base/storage/prefs.h"
#include "base/storage/record_store.h"
#include "base/system/alloc.h"
#include "base/text/charset_tables.h"
#include "base/text/intern.h"
#include "catalogue/local.h"
#include "widgets/colour/color_dialog.h"
#include "widgets/colour/color_select.h"

namespace {

// Set by the hook once the colours are out; it cuts settle() short and decides the exit status.
bool printed = false;

// wxWidgets calls Enter at the start of ShowModal. Any result but wxID_NONE becomes ShowModal's
// result and the dialog never appears, so every modal dialog is cancelled while the hook is
// registered; only a colour dialog prints.
class print_and_cancel : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override {
        if (auto* colours = dynamic_cast<kel_color_dialog*>(dialog)) {
            for (int i = 0; i < kel_color_dialog::custom_count; ++i) {
                // A slot without a valid colour prints -1 for each part, as in "3 -1,-1,-1".
                const wxColour c = colours->colour_data().GetCustomColour(i);
                std::printf("%d %d,%d,%d\n", i, c.IsOk() ? c.Red() : -1, c.IsOk() ? c.Green() : -1,
                            c.IsOk() ? c.Blue() : -1);
            }
            std::fflush(stdout);
            printed = true;
        }
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

// Handles events until the time is up or the colours are printed, whichever comes first.
void settle(int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end && !printed) {
        wxTheApp->ProcessPendingEvents();
        wxYield();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    if (!kel_create_charset_tables() || !kel_create_string_pool() || !kel_color_pool_init()) return 3;
    int status = 1;
    {
        // This block ends before the pools and tables below are torn down, so the catalogue is
        // destroyed while they still exist.
        kel_local catalogue(kel_local::table_for_language("en"));
        int wx_argc = 1;
        char* wx_argv[] = {argv[0], nullptr};
        wxApp::SetInstance(new wxApp());
        if (!wxEntryStart(wx_argc, wx_argv)) return 4;
        {
            kel_owned<kel_db> db = kel_make<kel_db>();
            if (!db || !db->open_file(argv[1], 1)) return 5;
            // Declared after db, so destroyed before the database it was given.
            kel_owned<kel_prefman> prefs = kel_make<kel_prefman>(db.get());
            kel_color_dialog::set_preferences(prefs.get());
            print_and_cancel hook;
            // Registered before the click, since the dialog is opened from inside the event
            // handling of settle().
            hook.Register();
            auto* frame = new wxFrame(nullptr, wxID_ANY, "partner", wxPoint(40, 40), wxSize(300, 200));
            auto* chooser = new kel_color_select(frame, wxID_ANY, false, false);
            chooser->Move(20, 20);
            frame->Show();
            settle(300);
            wxUIActionSimulator sim;
            // The simulator takes screen coordinates, so the frame must have been shown and placed
            // by now.
            sim.MouseMove(chooser->swatch()->ClientToScreen(wxPoint(8, 8)));
            settle(50);
            sim.MouseClick();
            // Three seconds is only the upper limit; printing ends the wait.
            settle(3000);
            status = printed ? 0 : 1;
            hook.Unregister();
            // Withdrawn before prefs goes out of scope, as the dialog class was handed a bare
            // pointer.
            kel_color_dialog::set_preferences(nullptr);
            frame->Destroy();
            // Destroy() only schedules the frame's deletion; this carries it out before the
            // toolkit is closed.
            wxTheApp->ProcessPendingEvents();
        }
        wxEntryCleanup();
    }
    // Torn down in the reverse order of their creation.
    kel_color_pool_cleanup();
    kel_destroy_string_pool();
    kel_destroy_charset_tables();
    return status;
}
