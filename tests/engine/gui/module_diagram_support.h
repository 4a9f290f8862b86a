// What the tests of the module diagram share: test module classes made by
// a factory (a map source, a data source, a pass-through relay and a slow
// relay that works until asked to stop) that note the thread each run
// takes, a parameter panel for them, a diagram handler that notes every
// command it posts, a listener that notes what it hears, and a shown
// frame holding the diagram, with mouse and key events sent to it as the
// toolkit would.
#pragma once

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/tree/data_tree.h"
#include "engine/factory/module_factory.h"
#include "engine/gui/module_data.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/module_icon.h"
#include "engine/gui/param_window.h"
#include "tests/engine/gui/diagram_test_support.h"
#include "tests/engine/gui/shown_diagram.h"
#include "tests/engine/test_modules.h"
#include "tests/support/button_press.h"

namespace module_diagram_test {

using diagram_test::settle;
using diagram_test::settle_until;

// Runs the function once, after the given time, from the toolkit's loop
// (timers run during a wait too).
class later : public wxTimer {
public:
    later(int milliseconds, std::function<void()> action) : action_(std::move(action)) { StartOnce(milliseconds); }
    void Notify() override { action_(); }

private:
    std::function<void()> action_;
};

// The runs of the current test, "name" or "name*" after a parameter
// change, written by whichever thread runs them.
inline run_trace& runs() {
    static run_trace trace;
    return trace;
}

inline std::thread::id interface_thread() {
    static const std::thread::id id = std::this_thread::get_id();
    return id;
}

// A module that notes the thread of each compute and keeps two
// parameters: "test_level" (an integer the panel edits) and "data_list"
// (values kept among the parameters, not the user's).
class noting_module : public test_module {
public:
    noting_module(dg_mod_group* group, port_spec spec, dg_family family, dg_module_type type, const char* name,
                  const char* colour)
        : test_module(group, std::move(spec), family, type), picture_(colour) {
        rename(name);
        trace = &runs();
    }
    // The name each compute gives the module (as a data module takes its
    // file's), none when empty.
    std::string renamed_by_compute;

    const char* const* icon_picture() override { return picture_.data(); }

    bool compute() override {
        note_thread();
        if (!renamed_by_compute.empty()) rename(renamed_by_compute.c_str());
        return test_module::compute();
    }
    bool compute_after_parameter_change() override {
        note_thread();
        if (!renamed_by_compute.empty()) rename(renamed_by_compute.c_str());
        return test_module::compute_after_parameter_change();
    }

    kel_data_tree* save_parameters() override {
        kel_data_tree* tree = test_module::save_parameters();
        if (!tree) return nullptr;
        if (!tree->set_child_integer("test_level", level) || !tree->set_child_integer("data_list", data_list)) {
            kel_object::discard(tree);
            return nullptr;
        }
        return tree;
    }
    bool load_parameters(kel_data_tree* tree) override {
        if (!test_module::load_parameters(tree)) return false;
        level = tree->get_child_integer("test_level");
        data_list = tree->get_child_integer("data_list");
        return true;
    }

    // Every compute ran on a thread other than the interface thread.
    bool never_on_interface_thread() {
        std::lock_guard<std::mutex> hold(lock_);
        for (const std::thread::id& id : threads_)
            if (id == interface_thread()) return false;
        return true;
    }
    std::size_t runs_noted() {
        std::lock_guard<std::mutex> hold(lock_);
        return threads_.size();
    }

    std::int32_t level = 0;
    std::int32_t data_list = 0;

private:
    void note_thread() {
        std::lock_guard<std::mutex> hold(lock_);
        threads_.push_back(std::this_thread::get_id());
    }

    diagram_test::xpm_picture picture_;
    std::mutex lock_;
    std::vector<std::thread::id> threads_;
};

struct map_module : noting_module {
    explicit map_module(dg_mod_group* g)
        : noting_module(g, source_ports(), dg_family::map, dg_module_type::none, "Map", "#D03030") {}
};
struct data_module : noting_module {
    explicit data_module(dg_mod_group* g)
        : noting_module(g, source_ports(), dg_family::data, dg_module_type::none, "Datas", "#30A030") {}
};
struct relay_module : noting_module {
    explicit relay_module(dg_mod_group* g)
        : noting_module(g, relay_ports(), dg_family::processing, dg_module_type::calculator, "Relay", "#3050D0") {}
};
// Works until asked to stop unless told otherwise.
struct slow_module : noting_module {
    explicit slow_module(dg_mod_group* g)
        : noting_module(g, relay_ports(), dg_family::processing, dg_module_type::quantization, "Slow", "#D0A020") {
        mode = behaviour::wait_for_stop;
    }
};

inline noting_module* noting(dg_mod_gen* m) { return dynamic_cast<noting_module*>(m); }

// ---- the panel

// Answers of the test panel's validation, and how often it was asked.
struct panel_knobs {
    bool accept = true;
    int validations = 0;
};
inline panel_knobs& knobs() {
    static panel_knobs k;
    return k;
}

class test_panel_handler : public dg_panel_handler {
public:
    using dg_panel_handler::dg_panel_handler;

    void load_parameters() override;
    void apply_parameters() override;
    bool validate() override {
        ++knobs().validations;
        return knobs().accept;
    }
};

// A text field for "test_level" (id 301) and a check box for "data_list"
// (id 302).
class test_panel : public dg_panel {
public:
    static constexpr int level_id = 301;
    static constexpr int list_id = 302;

    test_panel(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon) : dg_panel(frame, module, 0) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        level = new wxTextCtrl(this, level_id, "0");
        data_list = new wxCheckBox(this, list_id, "uid_test_list");
        row->Add(level, 1, wxALL, 4);
        row->Add(data_list, 0, wxALL, 4);
        SetSizer(row);
        handler.reset(kel_create<test_panel_handler>(this, frame, module, icon));
        if (handler) handler->load_parameters();
    }

    wxTextCtrl* level = nullptr;
    wxCheckBox* data_list = nullptr;
};

inline void test_panel_handler::load_parameters() {
    dg_panel_handler::load_parameters();
    auto* p = static_cast<test_panel*>(panel);
    if (!working_tree || !p->level) return;
    p->level->ChangeValue(std::to_string(working_tree->get_child_integer("test_level")));
    p->data_list->SetValue(working_tree->get_child_integer("data_list") != 0);
}

inline void test_panel_handler::apply_parameters() {
    auto* p = static_cast<test_panel*>(panel);
    if (working_tree) {
        (void)working_tree->set_child_integer("test_level", std::atoi(p->level->GetValue().utf8_string().c_str()));
        (void)working_tree->set_child_integer("data_list", p->data_list->GetValue() ? 1 : 0);
    }
    dg_panel_handler::apply_parameters();
}

// The factory of the tests: the four module classes, a panel for each.
inline void register_test_modules(tq_mod_builder& builder) {
    ASSERT_TRUE(builder.register_module(dg_family::map, dg_module_type::none, tq_make_module<map_module>));
    ASSERT_TRUE(builder.register_module(dg_family::data, dg_module_type::none, tq_make_module<data_module>));
    ASSERT_TRUE(
        builder.register_module(dg_family::processing, dg_module_type::calculator, tq_make_module<relay_module>));
    ASSERT_TRUE(
        builder.register_module(dg_family::processing, dg_module_type::quantization, tq_make_module<slow_module>));
    for (const auto& [family, type] : {std::pair{dg_family::map, dg_module_type::none},
                                       {dg_family::data, dg_module_type::none},
                                       {dg_family::processing, dg_module_type::calculator},
                                       {dg_family::processing, dg_module_type::quantization}})
        ASSERT_TRUE(builder.register_panel(family, type, dg_make_panel<test_panel>));
}

// ---- the diagram

// Every command any noting handler posted, for tests that outlive one.
inline std::vector<std::string>& all_posted() {
    static std::vector<std::string> names;
    return names;
}

// Notes the name of every command it posts, here and in all_posted().
class noting_handler : public diagram_window::noting_handler {
public:
    using diagram_window::noting_handler::noting_handler;

    std::int32_t post_command(const char* name, kel_table* arguments) override {
        all_posted().emplace_back(name);
        return diagram_window::noting_handler::post_command(name, arguments);
    }
};

// A handler whose second construction step makes no worker, as when the
// worker cannot be started.
class workerless_handler : public noting_handler {
public:
    using noting_handler::noting_handler;
    kel_object* on_constructed() override { return this; }
};

class noting_listener : public dg_diagram_delegate {
public:
    void on_modified(bool on) override { modified.push_back(on); }
    void on_needs_recompute(bool on) override { needs_recompute.push_back(on); }
    void on_problems(bool any) override { problems.push_back(any); }
    void show_status(const kel_string* text) override { statuses.push_back(diagram_test::text_of(text)); }

    std::vector<bool> modified;
    std::vector<bool> needs_recompute;
    std::vector<bool> problems;
    std::vector<std::string> statuses;
};

// A shown frame filled by a module diagram with the test factory and a
// listener.
struct module_frame {
    tq_mod_builder builder;
    noting_listener listener;
    wxFrame* frame = nullptr;
    dg_diagram* window = nullptr;
    noting_handler* handler = nullptr;

    enum class worker_kind { started, missing };

    explicit module_frame(wxSize client = wxSize(480, 320), wxPoint at = wxPoint(20, 20),
                          worker_kind worker = worker_kind::started) {
        (void)interface_thread();
        register_test_modules(builder);
        frame = new wxFrame(nullptr, wxID_ANY, "module diagram", at, wxDefaultSize);
        frame->SetClientSize(client);
        window = new dg_diagram(frame, wxID_ANY, frame);
        if (worker == worker_kind::started)
            handler = kel_create<noting_handler>(window, frame);
        else
            handler = kel_create<workerless_handler>(window, frame);
        window->set_handler(handler);
        handler->set_module_builder(&builder);
        handler->set_listener(&listener);
        frame->Show();
        settle_until([&] { return window->IsShownOnScreen() && window->GetClientSize().x > 0; });
        settle(50);
        runs().take();
    }
    ~module_frame() {
        if (window->HasCapture()) window->ReleaseMouse();
        frame->Destroy();
        settle(20);
        runs().take();
    }
    module_frame(const module_frame&) = delete;
    module_frame& operator=(const module_frame&) = delete;

    // A new icon with a module of the code at (x, y); null when none.
    dg_diagicon* add(dg_family family, dg_module_type type, int x, int y, const char* name = nullptr) {
        dg_diagicon* icon = handler->add_module_icon();
        if (!icon) return nullptr;
        if (!icon->create_module(family, type)) {
            handler->delete_icon(icon);
            return nullptr;
        }
        if (name) {
            kel_string text(name, kel_charset_win);
            icon->set_label(&text, false);
        }
        icon->set_position(x, y);
        window->Refresh();
        return icon;
    }
    dg_diagicon* icon(std::uint32_t position) const {
        return dynamic_cast<dg_diagicon*>(kel_icon_of(handler->icons.node_at(position)));
    }
    std::string label_of(const kel_wxdiagicon* icon) const { return diagram_test::text_of(icon->label.get()); }
    // Every icon as "label@x,y", in list order.
    std::string positions() const {
        std::string out;
        for (kel_list_node* n = handler->icons.first_node(); n; n = handler->icons.next_node(n)) {
            const kel_wxdiagicon* i = kel_icon_of(n);
            out += (out.empty() ? "" : " ") + label_of(i) + "@" + std::to_string(int(i->position.x)) + "," +
                   std::to_string(int(i->position.y));
        }
        return out;
    }
    // The group's modules' names, in group order.
    std::string group_names() const {
        std::string out;
        for (kel_list_node* n = handler->group()->first_node(); n; n = handler->group()->next_node(n))
            out += (out.empty() ? "" : " ") + diagram_test::text_of(dg_mod_group::module_of(n)->get_name());
        return out;
    }
    // The centre of the icon's picture in window coordinates.
    wxPoint centre(const kel_wxdiagicon* icon) const {
        return wxPoint(static_cast<int>(icon->position.x) + 14 - handler->scroll_x,
                       static_cast<int>(icon->position.y) + 14 - handler->scroll_y);
    }

    void mouse(wxEventType type, wxPoint p, bool left_held = false, bool right_held = false, bool alt = false) {
        diagram_test::send_mouse(window, type, p, false, alt, left_held, right_held);
    }
    // A link drawn with the right button from one icon to the other.
    void right_drag(const kel_wxdiagicon* from, const kel_wxdiagicon* to) {
        mouse(wxEVT_RIGHT_DOWN, centre(from));
        const wxPoint a = centre(from), b = centre(to);
        for (int i = 1; i <= 4; ++i) mouse(wxEVT_MOTION, a + (b - a) * i / 4, false, true);
        mouse(wxEVT_RIGHT_UP, b);
    }
    void click(const kel_wxdiagicon* icon, bool ctrl = false) {
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        down.SetPosition(centre(icon));
        down.SetControlDown(ctrl);
        down.SetLeftDown(true);
        down.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(down);
        wxMouseEvent up(wxEVT_LEFT_UP);
        up.SetPosition(centre(icon));
        up.SetControlDown(ctrl);
        up.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(up);
    }
    void double_click(const kel_wxdiagicon* icon) { mouse(wxEVT_LEFT_DCLICK, centre(icon)); }
    void key(int code, bool ctrl = false) { diagram_test::send_key(window, code, ctrl); }
};

// Presses a button of a parameter window as a click would.
inline void press(dg_param* frame, int id) { test_gui::press_button(frame, id); }

}  // namespace module_diagram_test
