// What the tests of the diagram editor share: a test editor whose icons and
// handler write every hook they answer into one trace, a shown frame that
// holds it, icons named after their labels with a picture of one colour,
// mouse and key events sent to the window as the toolkit would, and
// screen grabs of the virtual display.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/gui/diagram.h"
#include "engine/gui/diagram_edit.h"
#include "engine/gui/diagram_icon.h"
#include "tests/support/gui_wait.h"

namespace diagram_test {

// Lets the toolkit handle what is pending for a while.
inline void settle(int milliseconds = 50) { test_gui::settle(milliseconds); }

// Waits, handling events, until the condition holds or the time is out.
inline bool settle_until(const std::function<bool()>& condition, int milliseconds = 5000) {
    return test_gui::settle_until(condition, milliseconds);
}

// A 24 x 24 picture: a one-pixel black frame around a square of the
// colour, given as "#RRGGBB".
class xpm_picture {
public:
    explicit xpm_picture(const std::string& colour) {
        lines_ = {"24 24 2 1", "k c #000000", "o c " + colour};
        for (int row = 0; row < 24; ++row) {
            std::string line(24, 'o');
            if (row == 0 || row == 23) line.assign(24, 'k');
            line.front() = line.back() = 'k';
            lines_.push_back(line);
        }
        for (const std::string& l : lines_) pointers_.push_back(l.c_str());
    }
    const char* const* data() const { return pointers_.data(); }

private:
    std::vector<std::string> lines_;
    std::vector<const char*> pointers_;
};

using trace_list = std::vector<std::string>;

inline std::string text_of(const kel_string* s) { return s ? s->to_utf8() : std::string(); }

// An icon that writes its hooks into the trace as "hook label[>label]".
class test_icon : public kel_wxdiagicon {
public:
    test_icon(kel_wxdiagram* window, trace_list* trace) : kel_wxdiagicon(window), trace_(trace) {}

    std::string name() const { return text_of(label.get()); }

    void on_click() override { note("on_click"); }
    void on_double_click() override { note("on_double_click"); }
    void before_delete() override { note("before_delete"); }
    void on_label_changed() override { note("on_label_changed"); }
    void on_connected(kel_wxdiagicon* child) override { note("on_connected", child); }
    void on_link_restored(kel_wxdiagicon* child) override { note("on_link_restored", child); }
    void on_disconnected(kel_wxdiagicon* child) override { note("on_disconnected", child); }
    bool can_rename() override {
        note("can_rename");
        return renamable;
    }
    bool can_delete() override {
        note("can_delete");
        return deletable;
    }
    bool can_link_to(kel_wxdiagicon* child) override {
        note("can_link_to", child);
        return linkable;
    }

    bool renamable = true;
    bool deletable = true;
    bool linkable = true;

private:
    void note(const char* hook, kel_wxdiagicon* other = nullptr) {
        std::string entry = std::string(hook) + " " + name();
        if (other) entry += ">" + static_cast<test_icon*>(other)->name();
        trace_->push_back(entry);
    }

    trace_list* trace_;
};

// The handler of the test editor: test icons, hooks into the trace
// ("modified" for set_modified(true), "saved" for set_modified(false)),
// and a drag that is only noted unless real_drag is set.
class test_handler : public kel_wxdiagram_handler {
public:
    explicit test_handler(kel_wxdiagram* window) : kel_wxdiagram_handler(window) {}

    kel_wxdiagicon* create_icon() override { return kel_create<test_icon>(window, &trace); }
    void set_modified(bool on) override {
        kel_wxdiagram_handler::set_modified(on);
        trace.push_back(on ? "modified" : "saved");
    }
    void on_icon_added(kel_wxdiagicon* icon) override {
        trace.push_back("on_icon_added " + static_cast<test_icon*>(icon)->name());
    }
    void on_link_refused(kel_wxdiagicon* parent, kel_wxdiagicon* child) override {
        trace.push_back("on_link_refused " + static_cast<test_icon*>(parent)->name() + ">" +
                        static_cast<test_icon*>(child)->name());
    }
    bool can_delete_selection() override {
        trace.push_back("can_delete_selection");
        return kel_wxdiagram_handler::can_delete_selection();
    }
    void after_delete_selection() override { trace.push_back("after_delete_selection"); }
    void copy_icons(kel_list& selection) override {
        std::string entry = "copy_icons";
        for (kel_list_node* n = selection.first_node(); n; n = selection.next_node(n))
            entry += " " + static_cast<test_icon*>(kel_icon_of(n))->name();
        trace.push_back(entry);
    }
    void paste() override { trace.push_back("paste"); }
    std::unique_ptr<wxDataObject> make_drag_data(kel_wxdiagicon* icon) override {
        trace.push_back("make_drag_data " + static_cast<test_icon*>(icon)->name());
        if (!drag_data) return nullptr;
        return std::make_unique<wxTextDataObject>(wxString::FromUTF8(static_cast<test_icon*>(icon)->name()));
    }

    trace_list take_trace() { return std::exchange(trace, {}); }

    trace_list trace;
    bool drag_data = true;
    bool real_drag = false;
    // What the drag of the last drag out carried.
    std::string dragged_text;

protected:
    wxDragResult run_drag(kel_wxdiagicon* icon, wxDataObject& data) override {
        if (auto* text = dynamic_cast<wxTextDataObject*>(&data)) dragged_text = text->GetText().utf8_string();
        trace.push_back("drag " + static_cast<test_icon*>(icon)->name());
        if (real_drag) return kel_wxdiagram_handler::run_drag(icon, data);
        return wxDragCancel;
    }
};

// A shown frame with a test editor filling it.
// A mouse event of the type at window coordinates, handled by the window
// at once; the buttons held are those given and the one the event presses.
inline void send_mouse(wxWindow* window, wxEventType type, wxPoint p, bool ctrl, bool alt, bool left_held,
                       bool right_held) {
    wxMouseEvent event(type);
    event.SetPosition(p);
    event.SetControlDown(ctrl);
    event.SetAltDown(alt);
    event.SetLeftDown(left_held || type == wxEVT_LEFT_DOWN);
    event.SetRightDown(right_held || type == wxEVT_RIGHT_DOWN);
    event.SetEventObject(window);
    event.SetId(window->GetId());
    window->GetEventHandler()->ProcessEvent(event);
}

// A key pressed (with Ctrl held when asked), handled by the window at once.
inline void send_key(wxWindow* window, int code, bool ctrl) {
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = code;
    event.SetControlDown(ctrl);
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

struct editor_frame {
    wxFrame* frame = nullptr;
    kel_wxdiagram* window = nullptr;
    test_handler* handler = nullptr;

    explicit editor_frame(wxSize client = wxSize(400, 300)) {
        frame = new wxFrame(nullptr, wxID_ANY, "diagram", wxPoint(20, 20), wxDefaultSize);
        frame->SetClientSize(client);
        window = new kel_wxdiagram(frame, wxID_ANY);
        handler = kel_create<test_handler>(window);
        window->set_handler(handler);
        frame->Show();
        settle_until([&] { return window->IsShownOnScreen() && window->GetClientSize().x > 0; });
        settle(50);
    }
    ~editor_frame() {
        if (window->HasCapture()) window->ReleaseMouse();
        frame->Destroy();
        settle(20);
    }
    editor_frame(const editor_frame&) = delete;
    editor_frame& operator=(const editor_frame&) = delete;

    // A new icon with the label, at (x, y), with a picture of the colour.
    test_icon* add(const std::string& label, int x, int y, const std::string& colour = "#3070D0") {
        auto* icon = static_cast<test_icon*>(handler->add_icon());
        if (!icon) return nullptr;
        kel_string text(label.c_str(), kel_charset_win);
        icon->set_label(&text, false);
        icon->set_picture(xpm_picture(colour).data());
        icon->set_position(x, y);
        return icon;
    }

    test_icon* icon(std::uint32_t position) const {
        return static_cast<test_icon*>(kel_icon_of(handler->icons.node_at(position)));
    }

    // Mouse events at window coordinates.
    void mouse(wxEventType type, int x, int y, bool ctrl = false, bool alt = false, bool left_held = false,
               bool right_held = false) {
        send_mouse(window, type, wxPoint(x, y), ctrl, alt, left_held, right_held);
    }
    void left_down(int x, int y, bool ctrl = false, bool alt = false) { mouse(wxEVT_LEFT_DOWN, x, y, ctrl, alt); }
    void left_up(int x, int y, bool ctrl = false) { mouse(wxEVT_LEFT_UP, x, y, ctrl); }
    void left_drag(int x, int y, bool ctrl = false, bool alt = false) { mouse(wxEVT_MOTION, x, y, ctrl, alt, true); }
    void right_down(int x, int y) { mouse(wxEVT_RIGHT_DOWN, x, y); }
    void right_up(int x, int y) { mouse(wxEVT_RIGHT_UP, x, y); }
    void right_drag(int x, int y) { mouse(wxEVT_MOTION, x, y, false, false, false, true); }
    void hover(int x, int y) { mouse(wxEVT_MOTION, x, y); }
    void click(int x, int y, bool ctrl = false) {
        left_down(x, y, ctrl);
        left_up(x, y, ctrl);
    }
    void double_click(int x, int y) { mouse(wxEVT_LEFT_DCLICK, x, y); }
    void wheel(int rotation) {
        wxMouseEvent event(wxEVT_MOUSEWHEEL);
        event.m_wheelRotation = rotation;
        event.m_wheelDelta = 120;
        event.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
        event.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(event);
    }
    void key(int code, bool ctrl = false) { send_key(window, code, ctrl); }
    void scroll(wxEventType type, int orientation, int position = 0) {
        wxScrollWinEvent event(type, position, orientation);
        event.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(event);
    }

    // The selected icons' labels, in list order, and the selected arrows
    // as "parent>child".
    std::string selection() const {
        std::string out;
        for (kel_list_node* n = handler->icons.first_node(); n; n = handler->icons.next_node(n)) {
            auto* i = static_cast<test_icon*>(kel_icon_of(n));
            if (i->selected) out += (out.empty() ? "" : " ") + i->name();
            for (kel_list_node* a = i->arrows->first_node(); a; a = i->arrows->next_node(a))
                if (kel_arrow_of(a)->selected)
                    out += (out.empty() ? "" : " ") + i->name() + ">" +
                           static_cast<test_icon*>(kel_arrow_of(a)->child_icon)->name();
        }
        return out;
    }
    // Every arrow as "parent>child", in list order.
    std::string arrows() const {
        std::string out;
        for (kel_list_node* n = handler->icons.first_node(); n; n = handler->icons.next_node(n)) {
            auto* i = static_cast<test_icon*>(kel_icon_of(n));
            for (kel_list_node* a = i->arrows->first_node(); a; a = i->arrows->next_node(a))
                out += (out.empty() ? "" : " ") + i->name() + ">" +
                       static_cast<test_icon*>(kel_arrow_of(a)->child_icon)->name();
        }
        return out;
    }
    // Every icon as "label@x,y", in list order.
    std::string positions() const {
        std::string out;
        for (kel_list_node* n = handler->icons.first_node(); n; n = handler->icons.next_node(n)) {
            auto* i = static_cast<test_icon*>(kel_icon_of(n));
            out += (out.empty() ? "" : " ") + i->name() + "@" + std::to_string(int(i->position.x)) + "," +
                   std::to_string(int(i->position.y));
        }
        return out;
    }
};

// Answers the message boxes the code under test shows without showing
// them, noting each one's message and caption; other modal dialogs are
// shown as usual, after on_enter has seen them.
class answering_hook : public wxModalDialogHook {
public:
    explicit answering_hook(int answer) : answer(answer) { Register(); }
    ~answering_hook() override { Unregister(); }

    int answer;
    std::vector<std::string> messages;
    std::vector<std::string> captions;
    std::function<void(wxDialog*)> on_enter;
    // Called as each message box comes, before it is answered.
    std::function<void()> on_message;

protected:
    int Enter(wxDialog* dialog) override {
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            messages.push_back(box->GetMessage().utf8_string());
            captions.push_back(box->GetTitle().utf8_string());
            if (on_message) on_message();
            return answer;
        }
        if (on_enter) on_enter(dialog);
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

// Runs the shell command on another thread while this one handles the
// toolkit's events (the drag's own loop included); its exit status.
inline int run_answering(const std::string& command) {
    std::atomic<bool> done{false};
    int status = -1;
    std::thread runner([&] {
        status = std::system(command.c_str());
        done = true;
    });
    while (!done) settle(5);
    runner.join();
    settle(80);
    return status;
}

inline int xdotool(const std::string& arguments) { return run_answering("xdotool " + arguments + " >/dev/null 2>&1"); }

inline std::string at(const wxPoint& p) {
    return " mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " sleep 0.05";
}

// Moves in steps from one point to another, the button held or not.
inline std::string glide(const wxPoint& from, const wxPoint& to, int steps = 6) {
    std::string out;
    for (int i = 1; i <= steps; ++i) out += at(from + (to - from) * i / steps);
    return out;
}

// The screen of the virtual display, grabbed by ImageMagick's import.
inline wxImage grab_screen(const std::string& png) {
    const std::string command = "import -window root " + png + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return wxImage();
    wxImage image;
    if (!image.LoadFile(png, wxBITMAP_TYPE_PNG)) return wxImage();
    return image;
}

// Keeps a picture under $OSTREL_KEEP_RENDERS, when set, for a look.
inline void keep_render(const wxImage& image, const char* name) {
    if (const char* folder = std::getenv("OSTREL_KEEP_RENDERS")) {
        EXPECT_TRUE(image.SaveFile((std::filesystem::path(folder) / name).string(), wxBITMAP_TYPE_PNG));
    }
}

inline std::string pixel_text(const wxImage& image, int x, int y) {
    if (x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight()) return "outside";
    char text[16];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    return text;
}

}  // namespace diagram_test
