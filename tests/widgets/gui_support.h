// What the tests of the widgets on the virtual display share: letting the
// toolkit work for a while, a shown frame per test, the pointer and keys
// driven by the toolkit's input simulator (real X events through XTest),
// modal dialogs answered through a dialog hook, and screenshots of the
// whole display taken with ImageMagick's `import`, read back as pixels.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/text/string.h"
#include "geometry/objects/vect_object.h"
#include "tests/support/gui_wait.h"
#include "tests/support/scratch_folder.h"
#include "tests/view/view_test_support.h"

namespace widgets_test {

// Lets the toolkit handle what is pending for a while.
inline void settle(int milliseconds = 100) { test_gui::settle(milliseconds); }

// Waits, handling events, until the condition holds or the time is up;
// the condition's last value.
inline bool settle_until(const std::function<bool()>& condition, int milliseconds = 3000) {
    return test_gui::settle_until(condition, milliseconds);
}

// A frame shown at a fixed place of the display, destroyed at the end.
// Moves the slider `id` of the window as a user's drag would end: its
// value and its event.
inline void slide(wxWindow* window, int id, int value) {
    auto* s = static_cast<wxSlider*>(window->FindWindow(id));
    s->SetValue(value);
    wxCommandEvent moved(wxEVT_SLIDER, id);
    moved.SetEventObject(s);
    moved.SetInt(value);
    s->GetEventHandler()->ProcessEvent(moved);
}

struct shown_frame {
    wxFrame* frame;
    explicit shown_frame(const wxSize& client = wxSize(500, 300), const char* title = "widgets")
        : frame(new wxFrame(nullptr, wxID_ANY, title, wxPoint(40, 40))) {
        frame->SetClientSize(client);
    }
    ~shown_frame() {
        frame->Destroy();
        settle(30);
    }
    void show() {
        frame->Show();
        frame->Raise();
        settle(200);
    }
};

// The pointer and the keyboard, through real X events.
struct pointer {
    wxUIActionSimulator sim;

    void move_to(wxWindow* window, const wxPoint& client) {
        sim.MouseMove(window->ClientToScreen(client));
        settle(40);
    }
    void press() {
        sim.MouseDown();
        settle(40);
    }
    void release() {
        sim.MouseUp();
        settle(40);
    }
    // A press at one place and a release at another, with a move between.
    void drag(wxWindow* window, const wxPoint& from, const wxPoint& to) {
        move_to(window, from);
        press();
        move_to(window, to);
        release();
    }
    void click(wxWindow* window, const wxPoint& client) {
        move_to(window, client);
        press();
        release();
        // Clicks in quick succession at one place would make a double
        // click.
        settle(450);
    }
    void key(int code) {
        sim.Char(code);
        settle(40);
    }
    void text(const char* typed) {
        sim.Text(typed);
        settle(60);
    }
};

// Steps run one by one from timers, so that they go on inside a nested
// event loop, such as the one of a drag, which the test's own code cannot
// reach. Step i runs (i + 1) periods after the start, each from a timer of
// its own: a timer whose step is still running (a step that started the
// drag) cannot fire again, but the others can.
class timed_steps {
public:
    explicit timed_steps(std::vector<std::function<void()>> steps, int period_ms = 120) {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            timers_.push_back(std::make_unique<wxTimer>());
            timers_.back()->Bind(wxEVT_TIMER, [this, step = std::move(steps[i])](wxTimerEvent&) {
                ++started_;
                step();
            });
            timers_.back()->StartOnce(static_cast<int>((i + 1) * period_ms));
        }
    }
    ~timed_steps() {
        for (auto& t : timers_) t->Stop();
    }
    bool done() const { return started_ >= timers_.size(); }

private:
    std::vector<std::unique_ptr<wxTimer>> timers_;
    std::size_t started_ = 0;
};

// A press at `from`, moves in steps and a release at `to` (in the window's
// coordinates), run from timers so that they go on inside the toolkit's
// drag loop; `hovering`, when given, runs at `to` just before the release.
// Fails the test when the steps are not all done within ten seconds.
inline void drag_in_steps(wxWindow* window, const wxPoint& from, const wxPoint& to,
                          const std::function<void()>& hovering = {}) {
    wxUIActionSimulator sim;
    auto at = [window](const wxPoint& p) { return window->ClientToScreen(p); };
    timed_steps steps({
        [&] { sim.MouseMove(at(from)); },
        [&] { sim.MouseDown(); },
        [&] { sim.MouseMove(at(from + wxPoint(0, 4))); },
        [&] { sim.MouseMove(at(from + wxPoint(0, 8))); },
        [&] { sim.MouseMove(at((from + to) / 2)); },
        [&] { sim.MouseMove(at(to - wxPoint(0, 1))); },
        [&] { sim.MouseMove(at(to)); },
        [&] {
            if (hovering) hovering();
        },
        [&] { sim.MouseUp(); },
        [] {},
    });
    ASSERT_TRUE(settle_until([&] { return steps.done(); }, 10000));
    settle(200);
}

// Answers every modal dialog: `answer` runs inside the dialog's own modal
// loop, once it is shown, and is expected to end it.
class dialog_answerer : public wxModalDialogHook {
public:
    explicit dialog_answerer(std::function<void(wxDialog*)> answer) : answer_(std::move(answer)) { Register(); }
    ~dialog_answerer() override { Unregister(); }

    int shown = 0;

protected:
    int Enter(wxDialog* dialog) override {
        ++shown;
        wxTheApp->CallAfter([this, dialog] {
            settle(150);
            answer_(dialog);
        });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    std::function<void(wxDialog*)> answer_;
};

// Answers message boxes without showing them (the answer is what their
// ShowModal returns), noting each one's message and caption; any other
// modal dialog is shown and `other`, when set, runs inside its modal loop
// as with dialog_answerer. A derived hook may let some dialogs pass
// (`passes`): shown, neither answered nor counted.
class message_answerer : public wxModalDialogHook {
public:
    explicit message_answerer(int answer, std::function<void(wxDialog*)> other = {})
        : answer(answer), other_(std::move(other)) {
        Register();
    }
    ~message_answerer() override { Unregister(); }

    int answer;
    std::vector<std::string> messages;
    std::vector<std::string> captions;
    int others = 0;

protected:
    int Enter(wxDialog* dialog) override {
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
            messages.push_back(box->GetMessage().utf8_string());
            captions.push_back(box->GetTitle().utf8_string());
            return answer;
        }
        if (passes(dialog)) return wxID_NONE;
        ++others;
        if (other_)
            wxTheApp->CallAfter([this, dialog] {
                settle(150);
                other_(dialog);
            });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
    virtual bool passes(wxDialog*) { return false; }

private:
    std::function<void(wxDialog*)> other_;
};

// The whole display as an image, taken by ImageMagick's `import`.
class screenshot {
public:
    // Saved under the name in the scratch folder; also kept when the
    // environment names a folder for pictures (OSTREL_SHOTS).
    // `let_paint`: let the toolkit work first; off inside a nested loop
    // (a drag), where the caller's wait has let the windows paint.
    explicit screenshot(const std::string& name, bool let_paint = true) {
        if (let_paint) settle(150);
        path_ = folder_.file(name + ".png");
        const std::string command = "import -window root " + path_ + " 2>/dev/null";
        ok_ = std::system(command.c_str()) == 0 && image_.LoadFile(path_, wxBITMAP_TYPE_PNG);
        if (const char* keep = std::getenv("OSTREL_SHOTS"))
            std::system(("cp " + path_ + " " + std::string(keep) + "/" + name + ".png").c_str());
    }
    bool ok() const { return ok_; }
    // The pixel at a client point of a window.
    wxColour at(const wxWindow* window, const wxPoint& client) const {
        const wxPoint p = window->ClientToScreen(client);
        if (!ok_ || p.x < 0 || p.y < 0 || p.x >= image_.GetWidth() || p.y >= image_.GetHeight()) return wxNullColour;
        return wxColour(image_.GetRed(p.x, p.y), image_.GetGreen(p.x, p.y), image_.GetBlue(p.x, p.y));
    }
    // The window's client area as the screen shows it, copied out of the
    // shot row by row: the window's place is asked of the display once, not
    // once per pixel. `whole`, when given, tells whether every pixel of the
    // area lay on the display; those that did not are black.
    wxImage client_image(const wxWindow* window, bool* whole = nullptr) const {
        const wxSize size = window->GetClientSize();
        wxImage out(size.x, size.y);
        bool all = ok_;
        if (ok_ && out.IsOk()) {
            const wxPoint origin = window->ClientToScreen(wxPoint(0, 0));
            const int left = std::max(0, origin.x), right = std::min(image_.GetWidth(), origin.x + size.x);
            all = origin.x >= 0 && origin.y >= 0 && origin.x + size.x <= image_.GetWidth() &&
                  origin.y + size.y <= image_.GetHeight();
            for (int y = 0; y < size.y && right > left; ++y) {
                const int py = origin.y + y;
                if (py < 0 || py >= image_.GetHeight()) continue;
                std::memcpy(out.GetData() + (std::size_t(y) * size.x + (left - origin.x)) * 3,
                            image_.GetData() + (std::size_t(py) * image_.GetWidth() + left) * 3,
                            std::size_t(right - left) * 3);
            }
        }
        if (whole) *whole = all;
        return out;
    }
    // How many pixels of the window's client rectangle have the colour.
    // The window's place is asked of the display once, not per pixel.
    int count(const wxWindow* window, const wxRect& client, const wxColour& colour) const {
        if (!ok_) return 0;
        const wxPoint origin = window->ClientToScreen(wxPoint(0, 0));
        int n = 0;
        for (int y = client.y; y < client.GetBottom() + 1; ++y)
            for (int x = client.x; x < client.GetRight() + 1; ++x) {
                const int px = origin.x + x, py = origin.y + y;
                if (px < 0 || py < 0 || px >= image_.GetWidth() || py >= image_.GetHeight()) continue;
                if (image_.GetRed(px, py) == colour.Red() && image_.GetGreen(px, py) == colour.Green() &&
                    image_.GetBlue(px, py) == colour.Blue())
                    ++n;
            }
        return n;
    }

private:
    scratch_folder folder_;
    std::string path_;
    wxImage image_;
    bool ok_ = false;
};

// The output of a shell command.
inline std::string run(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        pclose(pipe);
    }
    return out;
}

// The cell of a preference tag as the record store writes it (a text
// cell: version 10, big-endian, type 5, charset 1, the length, 32-bit
// units, flag 0), in the hexadecimal the sqlite3 tool prints.
inline std::string tag_cell_hex(const std::string& tag) {
    char head[32];
    std::snprintf(head, sizeof head, "0A0100050001%08X", static_cast<unsigned>(tag.size()));
    std::string hex = head;
    for (unsigned char c : tag) {
        char unit[9];
        std::snprintf(unit, sizeof unit, "%08X", c);
        hex += unit;
    }
    return hex + "00";
}

// A colour cell: version 10, big-endian, type 22, red, green, blue, flag 0.
inline std::string colour_cell_hex(const wxColour& c) {
    char hex[32];
    std::snprintf(hex, sizeof hex, "0A010016%02X%02X%02X00", c.Red(), c.Green(), c.Blue());
    return hex;
}

// The value cell stored under the tag in the preferences file, read by the
// sqlite3 tool (hexadecimal and a line end; empty when absent).
inline std::string stored_preference(const std::string& prefdb, const std::string& tag) {
    return run("sqlite3 -readonly " + prefdb + " \"SELECT hex(value) FROM prefs WHERE hex(tag) = '" +
               tag_cell_hex(tag) + "'\"");
}

inline std::string rgb(const wxColour& c) {
    return c.IsOk() ? std::to_string(c.Red()) + "," + std::to_string(c.Green()) + "," + std::to_string(c.Blue())
                    : "none";
}

// Every window of the tree, the root first.
inline void collect(wxWindow* w, std::vector<wxWindow*>& out) {
    out.push_back(w);
    for (wxWindow* child : w->GetChildren()) collect(child, out);
}

// Labels still keys, and texts (static texts, buttons, check boxes)
// narrower or lower than they need, in a window's tree.
inline std::vector<std::string> label_faults(wxWindow* window) {
    std::vector<std::string> found;
    std::vector<wxWindow*> all;
    collect(window, all);
    for (wxWindow* w : all) {
        const std::string label = w->GetLabel().ToStdString(wxConvUTF8);
        if (label.rfind("uid_", 0) == 0) found.push_back("key left: " + label);
        const bool text = dynamic_cast<wxStaticText*>(w) || dynamic_cast<wxButton*>(w) || dynamic_cast<wxCheckBox*>(w);
        if (text && (w->GetSize().x < w->GetBestSize().x || w->GetSize().y < w->GetBestSize().y))
            found.push_back("cut off: " + label);
    }
    return found;
}

// A text as UTF-8, "(none)" for no text.
inline std::string text_of(const kel_string* s) { return s ? s->to_utf8() : std::string("(none)"); }

// An object's name as UTF-8, "(none)" for no object or no name.
inline std::string name_of(const kel_vect_object* o) {
    const kel_gname* name = o ? o->get_name() : nullptr;
    return name ? text_of(name->text) : "(none)";
}

}  // namespace widgets_test
