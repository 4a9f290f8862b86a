// GTK's widgets as the program wants them, on the virtual display: a small
// picture button shows its whole picture once compact; with the watch of
// shown windows on, the tooltip of the button that opened a dialog or a
// frame no longer stays over it, and message boxes are titled "Message"
// unless they ask for a title of their own (read from GTK's windows, as a
// window manager reads them). Each case also shows the toolkit's own
// behaviour without the watch, which is what the watch is for.
#include "geometry/screen/gtk_windows.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/bmpbuttn.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/display_pictures.h"
#include "tests/support/gui_wait.h"

namespace {

using test_gui::settle;
using test_gui::settle_until;

// The visible GTK windows of a kind, by title.
std::vector<GtkWindow*> shown_windows(const std::function<bool(GtkWindow*)>& kind) {
    std::vector<GtkWindow*> found;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next)
        if (gtk_widget_get_visible(GTK_WIDGET(w->data)) && kind(GTK_WINDOW(w->data)))
            found.push_back(GTK_WINDOW(w->data));
    g_list_free(windows);
    return found;
}

bool is_tooltip(GtkWindow* w) { return gtk_window_get_type_hint(w) == GDK_WINDOW_TYPE_HINT_TOOLTIP; }
bool is_message_box(GtkWindow* w) { return GTK_IS_MESSAGE_DIALOG(w); }

struct watch_on {
    watch_on() { kel_gtk_watch_shown_windows(true); }
    ~watch_on() { kel_gtk_watch_shown_windows(false); }
};

// A shown frame with one button carrying a tooltip; a click on it runs
// `on_click`.
struct frame_with_button {
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "tooltips", wxPoint(40, 40), wxSize(300, 200));
    wxButton* button = new wxButton(frame, wxID_ANY, "Open", wxPoint(20, 20), wxSize(120, 40));
    std::function<void()> on_click;
    frame_with_button() {
        button->SetToolTip("Opens a window");
        button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            if (on_click) on_click();
        });
        frame->Show();
        frame->Raise();
        settle(100);
    }
    ~frame_with_button() {
        // The pointer away, so that no tooltip outlives the case.
        wxUIActionSimulator().MouseMove(1000, 700);
        frame->Destroy();
        settle(100);
        (void)kel_gtk_hide_tooltips();
    }
    // The pointer rests on the button until its tooltip shows, then clicks.
    // A loaded machine may show the frame late or lose the pointer's
    // entry: while no tooltip comes, the pointer leaves and comes again.
    bool hover_and_click() {
        wxUIActionSimulator pointer;
        for (int attempt = 0; attempt < 3; ++attempt) {
            (void)settle_until([this] { return frame->IsShownOnScreen(); }, 2000);
            pointer.MouseMove(button->GetScreenRect().GetLeftTop() + wxPoint(30, 20));
            settle(40);
            pointer.MouseMove(button->GetScreenRect().GetLeftTop() + wxPoint(32, 21));
            if (settle_until([] { return !shown_windows(is_tooltip).empty(); }, 4000)) {
                pointer.MouseClick();
                return true;
            }
            pointer.MouseMove(1000, 700);
            settle(200);
        }
        return false;
    }
};

// A window's controls get their tooltips as it is built and shown. GTK
// asks again for the tooltip under the pointer whenever a tooltip is set
// anywhere, so the opener's tooltip comes back.
void give_tooltips(wxWindow* window) {
    auto* control = new wxButton(window, wxID_ANY, "Control", wxPoint(10, 10));
    control->SetToolTip("A control of the new window");
}

// The tooltips up while a window the button opened is shown (its own
// controls away from the pointer): without the watch the button's tooltip
// stays over the new window, with it none is up. A dialog shown, then run
// modal (as the page setup is), and a frame (as a parameter panel is).
TEST(GtkWindows, AWindowOpeningHidesTheOpenersTooltip) {
    std::size_t seen = 99;
    bool opened = false;
    auto look = [&] {
        settle(800);
        seen = shown_windows(is_tooltip).size();
    };
    const std::pair<const char*, std::function<void(wxWindow*)>> windows[] = {
        {"dialog",
         [&](wxWindow* parent) {
             // Centred on its parent, clear of the pointer on the button.
             wxDialog dialog(parent, wxID_ANY, "dialog", wxDefaultPosition, wxSize(150, 80));
             give_tooltips(&dialog);
             dialog.Show();
             settle(200);
             wxTheApp->CallAfter([&] {
                 settle(200);
                 give_tooltips(&dialog);
                 look();
                 dialog.EndModal(wxID_CANCEL);
             });
             dialog.ShowModal();
             opened = true;
         }},
        {"frame",
         [&](wxWindow* parent) {
             auto* panel = new wxFrame(parent, wxID_ANY, "panel", wxPoint(400, 300), wxSize(300, 200),
                                       wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT);
             give_tooltips(panel);
             panel->Show();
             give_tooltips(panel);
             look();
             panel->Destroy();
             opened = true;
         }},
    };
    for (bool watching : {false, true}) {
        for (const auto& [what, open] : windows) {
            SCOPED_TRACE(std::string(what) + (watching ? " watched" : " unwatched"));
            std::unique_ptr<watch_on> watch;
            if (watching) watch = std::make_unique<watch_on>();
            seen = 99;
            opened = false;
            frame_with_button shown;
            shown.on_click = [&shown, &open = open] { open(shown.frame); };
            ASSERT_TRUE(shown.hover_and_click()) << "no tooltip came up";
            ASSERT_TRUE(settle_until([&] { return opened; }, 5000));
            EXPECT_EQ(seen, watching ? 0u : 1u);
        }
    }
}

// The GTK titles of the message boxes shown, each answered as soon as
// it is up.
std::vector<std::string> box_titles(const std::function<void()>& show) {
    std::vector<std::string> titles;
    const guint source = g_timeout_add(
        30,
        [](gpointer data) -> gboolean {
            for (GtkWindow* box : shown_windows(is_message_box)) {
                const char* title = gtk_window_get_title(box);
                static_cast<std::vector<std::string>*>(data)->push_back(title ? title : "");
                gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
            }
            return G_SOURCE_CONTINUE;
        },
        &titles);
    show();
    g_source_remove(source);
    return titles;
}

TEST(GtkWindows, MessageBoxesAreTitled) {
    auto three_boxes = [] {
        wxMessageBox("No caption asked", "Message", wxOK);
        wxMessageDialog(nullptr, "Its own caption", "Layers", wxOK).ShowModal();
        wxMessageDialog(nullptr, "Asked for none", wxString(), wxOK).ShowModal();
    };
    EXPECT_EQ(box_titles(three_boxes), (std::vector<std::string>{"", "Layers", ""})) << "the toolkit's own titles";
    watch_on watch;
    EXPECT_EQ(box_titles(three_boxes), (std::vector<std::string>{"Message", "Layers", "Message"}));
}

// A 24 x 24 button around a 14-pixel picture: the theme's padding leaves a
// sliver of the picture; compact, the button shows all of it.
TEST(GtkWindows, ACompactButtonShowsItsWholePicture) {
    wxBitmap picture(14, 14, 24);
    {
        wxMemoryDC dc(picture);
        dc.SetBackground(wxBrush(wxColour(200, 30, 30)));
        dc.Clear();
        dc.SetPen(wxPen(wxColour(20, 20, 160), 2));
        dc.DrawLine(0, 0, 14, 14);
    }
    auto* frame = new wxFrame(nullptr, wxID_ANY, "buttons", wxPoint(40, 40), wxSize(200, 100));
    auto* plain = new wxBitmapButton(frame, wxID_ANY, picture, wxPoint(10, 10), wxSize(24, 24));
    auto* compact = new wxBitmapButton(frame, wxID_ANY, picture, wxPoint(60, 10), wxSize(24, 24));
    kel_gtk_make_compact(compact);
    compact->SetSize(24, 24);
    frame->Show();
    frame->Raise();
    settle(300);
    const wxImage display = test_gui::display_image();
    ASSERT_TRUE(display.IsOk());
    EXPECT_EQ(compact->GetSize(), wxSize(24, 24));
    EXPECT_FALSE(test_gui::shows_whole_picture(display, plain, picture)) << "the theme's own padding";
    EXPECT_TRUE(test_gui::shows_whole_picture(display, compact, picture));
    frame->Destroy();
    settle(50);
}

}  // namespace

// A page shown to GTK out of sight for many frames and destroyed before
// they are over (a parameter window closed while its hidden pages are
// measured): no frame is called for it after, nor `done`, and its record
// goes with it (the leak check at exit sees none). The same when the
// page's own frame call destroys it.
TEST(GtkWindows, APageDestroyedWhileShownOutOfSightIsLetGo) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "out of sight", wxPoint(40, 40), wxSize(300, 200));
    frame->Show();
    settle(100);
    for (const bool from_its_frame : {false, true}) {
        auto* page = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), wxSize(100, 80));
        page->Hide();
        int frames = 0;
        bool done = false;
        kel_gtk_show_out_of_sight(
            page, 1000,
            [&] {
                if (++frames == 2 && from_its_frame) page->Destroy();
            },
            [&] { done = true; });
        ASSERT_TRUE(settle_until([&] { return frames >= 2; }, 4000)) << from_its_frame;
        if (!from_its_frame) page->Destroy();
        const int at_destroy = frames;
        settle(300);
        EXPECT_EQ(frames, at_destroy) << from_its_frame;
        EXPECT_FALSE(done) << from_its_frame;
    }
    frame->Destroy();
    settle(100);
}
