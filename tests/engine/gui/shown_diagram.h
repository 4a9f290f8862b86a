// A module diagram shown in a frame of its own, as the window tests of the
// module families build one over their own factory: a handler that notes
// the name of every command it posts, and icons added with a module of a
// family and type, placed where the test says.
//
// The frame is the toolkit's: close() destroys it (the caller lets the
// toolkit settle after), and the object's end closes it when the test did
// not.
#pragma once

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <string>
#include <utility>
#include <vector>

#include "base/text/string.h"
#include "engine/factory/module_factory.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/module_icon.h"
#include "tests/support/gui_wait.h"

namespace diagram_window {

// Notes the name of every command it posts.
class noting_handler : public dg_diagram_handler {
public:
    using dg_diagram_handler::dg_diagram_handler;

    std::int32_t post_command(const char* name, kel_table* arguments) override {
        posted.emplace_back(name);
        return dg_diagram_handler::post_command(name, arguments);
    }
    std::vector<std::string> take_posted() { return std::exchange(posted, {}); }

    std::vector<std::string> posted;
};

// Whether the size given to show() is the frame's own or its client area's.
enum class frame_size { outer, client };

struct shown_diagram {
    wxFrame* frame = nullptr;
    noting_handler* handler = nullptr;

    shown_diagram() = default;
    shown_diagram(const shown_diagram&) = delete;
    shown_diagram& operator=(const shown_diagram&) = delete;
    ~shown_diagram() { close(); }

    // A new frame at `at` with a diagram over the factory filling it, shown
    // and given a moment to settle. Fails the test when the handler cannot
    // be made.
    void show(tq_mod_builder& builder, wxPoint at, wxSize size, const char* title = "diagram",
              frame_size sized = frame_size::outer) {
        frame = sized == frame_size::outer ? new wxFrame(nullptr, wxID_ANY, title, at, size)
                                           : new wxFrame(nullptr, wxID_ANY, title, at);
        if (sized == frame_size::client) frame->SetClientSize(size);
        auto* window = new dg_diagram(frame, wxID_ANY, frame);
        handler = kel_create<noting_handler>(window, frame);
        ASSERT_NE(handler, nullptr);
        window->set_handler(handler);
        handler->set_module_builder(&builder);
        frame->Show();
        test_gui::settle(100);
    }

    void close() {
        if (frame) frame->Destroy();
        frame = nullptr;
        handler = nullptr;
    }

    // A new icon with a module of the family and type at (x, y), labelled
    // when a label is given; null, and no icon left, when the factory
    // makes no such module.
    dg_diagicon* add(dg_family family, dg_module_type type, int x, int y, const char* label = nullptr) {
        dg_diagicon* icon = handler->add_module_icon();
        if (!icon) return nullptr;
        if (!icon->create_module(family, type)) {
            handler->delete_icon(icon);
            return nullptr;
        }
        if (label) {
            kel_string text(label, kel_charset_win);
            icon->set_label(&text, false);
        }
        icon->set_position(x, y);
        return icon;
    }

    // Handles events until the worker has nothing left to do, for at most
    // five seconds; false when it still has.
    bool wait() {
        return test_gui::settle_until([this] { return handler->worker_idle(); }, 5000);
    }
};

}  // namespace diagram_window
