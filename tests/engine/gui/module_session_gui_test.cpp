// A user at a module diagram, through the display server's own input
// (xdotool): modules dragged in from a library diagram, linked with the
// right button (the worker computes, the icons show it), a parameter
// window opened with a double click, a value typed and applied, then OK;
// a module copied and pasted with the keyboard, and one deleted. Screen
// grabs of the way are kept under $OSTREL_KEEP_RENDERS when it is set.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/engine/gui/module_diagram_support.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace module_diagram_test;
using diagram_test::at;
using diagram_test::glide;
using diagram_test::xdotool;
using strings = std::vector<std::string>;

TEST(ModuleSession, AUserDragsInLinksSetsParametersCopiesAndDeletes) {
    ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0) << "xdotool is installed by scripts/install-deps.sh";
    scratch_folder scratch;
    auto grab = [&](const char* name) {
        settle(150);
        const wxImage shot = diagram_test::grab_screen(scratch / name);
        EXPECT_TRUE(shot.IsOk()) << name;
        diagram_test::keep_render(shot, name);
    };

    // The document and, right of it, a library whose icons are dragged out.
    module_frame document(wxSize(520, 360), wxPoint(20, 20));
    module_frame library(wxSize(300, 200), wxPoint(600, 20));
    library.handler->icons_movable = false;
    dg_diagicon* library_map = library.add(dg_family::map, dg_module_type::none, 30, 30);
    dg_diagicon* library_relay = library.add(dg_family::processing, dg_module_type::calculator, 130, 30, "Classes");
    noting(library_relay->module())->level = 4;
    settle(200);
    const wxPoint doc_origin = document.window->ClientToScreen(wxPoint(0, 0));
    auto screen_of = [](const module_frame& f, const kel_wxdiagicon* icon) {
        return f.window->ClientToScreen(f.centre(icon));
    };

    // Two modules dragged from the library into the document.
    for (const auto& [from, to] : {std::pair{library_map, wxPoint(80, 80)}, {library_relay, wxPoint(300, 200)}}) {
        const wxPoint start = screen_of(library, from), end = doc_origin + to;
        ASSERT_EQ(xdotool(at(start) + " mousedown 1" + glide(start, end, 8) + " sleep 0.3 mouseup 1 sleep 0.3"), 0);
        settle(200);
    }
    ASSERT_EQ(document.handler->icons.count(), 2u);
    dg_diagicon* map = document.icon(1);
    dg_diagicon* classes = document.icon(2);
    EXPECT_EQ(document.positions(), "Map@68,68 Classes@288,188") << "centred on the drop point";
    EXPECT_EQ(noting(classes->module())->level, 4) << "the module came with its parameters";
    EXPECT_TRUE(map->dimmed && classes->dimmed) << "dropped modules wait for a run";
    EXPECT_EQ(library.handler->icons.count(), 2u) << "the library keeps its own";
    EXPECT_TRUE(document.handler->take_posted().empty());
    grab("module_session_dropped.png");

    // Linking them with the right button: one command, both computed on
    // the worker (the map through the link's getter), neither dimmed.
    const wxPoint map_at = screen_of(document, map), classes_at = screen_of(document, classes);
    ASSERT_EQ(xdotool(at(map_at) + " mousedown 3" + glide(map_at, classes_at) + " mouseup 3"), 0);
    settle_until([&] { return !document.handler->computing && document.handler->worker_idle(); });
    EXPECT_EQ(document.handler->take_posted(), strings{"CONNECTED"});
    EXPECT_EQ(runs().take(), (strings{"Classes", "Map"}));
    EXPECT_FALSE(map->dimmed || classes->dimmed);
    EXPECT_TRUE(noting(classes->module())->never_on_interface_thread());
    grab("module_session_linked.png");

    // Its parameter window: a double click, a value typed, Apply, then OK.
    ASSERT_EQ(xdotool(at(classes_at) + " click --repeat 2 --delay 80 1 sleep 0.4"), 0);
    ASSERT_TRUE(settle_until([&] { return classes->parameters && classes->parameters->IsShownOnScreen(); }));
    dg_param* frame = classes->parameters;
    auto* field = static_cast<test_panel*>(frame->panel)->level;
    const wxPoint field_at = field->ClientToScreen(wxPoint(field->GetSize().x / 2, field->GetSize().y / 2));
    ASSERT_EQ(xdotool(at(field_at) + " click --repeat 3 --delay 60 1 sleep 0.2"), 0);
    ASSERT_EQ(xdotool(" type --delay 40 12"), 0);
    settle(100);
    EXPECT_EQ(field->GetValue(), "12");
    grab("module_session_parameters.png");
    auto button_at = [&](int id) {
        wxWindow* b = frame->FindWindow(id);
        return b->ClientToScreen(wxPoint(b->GetSize().x / 2, b->GetSize().y / 2));
    };
    ASSERT_EQ(xdotool(at(button_at(dg_param_id_apply)) + " click 1 sleep 0.3"), 0);
    settle_until([&] { return document.handler->worker_idle() && !document.handler->computing; });
    EXPECT_EQ(document.handler->take_posted(), strings{"NEWPARAM"});
    EXPECT_EQ(runs().take(), strings{"Classes*"});
    EXPECT_EQ(noting(classes->module())->level, 12);
    EXPECT_EQ(classes->parameters, frame) << "Apply keeps the window";
    ASSERT_EQ(xdotool(at(button_at(dg_param_id_ok)) + " click 1 sleep 0.3"), 0);
    settle(200);
    EXPECT_EQ(classes->parameters, nullptr) << "OK closes it; unchanged, nothing posted";
    EXPECT_TRUE(document.handler->take_posted().empty());

    // Copy and paste with the keyboard: a second "Classes", not computed.
    ASSERT_EQ(xdotool(at(classes_at) + " click 1 sleep 0.2 key ctrl+c sleep 0.2 key ctrl+v sleep 0.3"), 0);
    settle(200);
    ASSERT_EQ(document.handler->icons.count(), 3u);
    dg_diagicon* copy = document.icon(3);
    EXPECT_EQ(document.label_of(copy), "Classes 2");
    EXPECT_EQ(noting(copy->module())->level, 12);
    EXPECT_TRUE(copy->dimmed);
    EXPECT_TRUE(document.handler->take_posted().empty());
    EXPECT_EQ(document.listener.statuses.back(), "The selected modules have been copied to the clipboard");
    grab("module_session_pasted.png");

    // Deleting the linked "Classes": one unlink posted, the module gone.
    ASSERT_EQ(xdotool(at(classes_at) + " click 1 sleep 0.2 key Delete sleep 0.3"), 0);
    settle_until([&] { return document.handler->worker_idle() && !document.handler->computing; });
    EXPECT_EQ(document.handler->take_posted(), strings{"DISCONNECTED"});
    EXPECT_EQ(document.handler->icons.count(), 2u);
    EXPECT_EQ(document.group_names(), "Map Classes 2");
    grab("module_session_end.png");
}

}  // namespace
