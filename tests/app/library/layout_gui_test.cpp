// The "Windows aspect" commands: show/hide the libraries (twice restores
// the layout of the first press, a pane moved meanwhile too), save, use and
// reset the layouts (kept apart), No changes nothing, dock all.
#include <gtest/gtest.h>

#include "geometry/screen/wx_text.h"
#include "tests/app/library/library_test_support.h"

using namespace library_test;

namespace {

// Where a pane is: side, layer, row, position, floating and shown.
std::string place_of(tq_auimain* frame, const char* name) {
    const wxAuiPaneInfo& p = frame->aui.GetPane(name);
    if (!p.IsOk()) return "<none>";
    return std::to_string(p.dock_direction) + "/" + std::to_string(p.dock_layer) + "/" + std::to_string(p.dock_row) +
           "/" + std::to_string(p.dock_pos) + (p.IsFloating() ? " floating" : "") + (p.IsShown() ? "" : " hidden");
}

std::string places(tq_auimain* frame) {
    std::string text;
    wxAuiPaneInfoArray& panes = frame->aui.GetAllPanes();
    for (std::size_t i = 0; i < panes.GetCount(); ++i)
        text += panes.Item(i).name.utf8_string() + "=" + place_of(frame, panes.Item(i).name.utf8_str()) + "; ";
    return text;
}

std::string stored(kel_prefman* prefs, const char* key) {
    kel_string* text = prefs->get_string(key);
    return prefs->found && text ? text->to_utf8() : "<absent>";
}

}  // namespace

TEST(WindowLayouts, ShowHideTwiceRestoresTheFirstLayoutEvenAfterAMove) {
    library_context context;
    tq_auimain_handler controller;
    shown_frame f(controller);
    ASSERT_NE(f.frame, nullptr);
    scripted_answers hook;
    hook.texts = {"mine"};
    ASSERT_TRUE(controller.run_command(f.frame, tq_auimain_handler::cmd_new_library));
    settle(50);
    const std::string first = places(f.frame);
    ASSERT_NE(first.find("tq_userlib_mine="), std::string::npos);

    ASSERT_TRUE(controller.run_command(f.frame, tq_auimain_handler::cmd_show_hide_libraries));
    settle(30);
    for (const char* name : {"tq_stdlib_ope", "tq_stdlib_rep", "tq_userlib_mine"})
        EXPECT_FALSE(f.frame->aui.GetPane(name).IsShown()) << name;
    EXPECT_TRUE(f.frame->aui.GetPane(tq_pane_doc).IsShown());
    EXPECT_GT(f.frame->saved_layout->length(), 0u);

    // Docked elsewhere meanwhile: back where it was at the hide.
    f.frame->aui.GetPane("tq_stdlib_rep").Right();
    f.frame->aui.Update();
    ASSERT_TRUE(controller.run_command(f.frame, tq_auimain_handler::cmd_show_hide_libraries));
    settle(30);
    EXPECT_EQ(places(f.frame), first);
    // And once more, the same.
    ASSERT_TRUE(controller.run_command(f.frame, tq_auimain_handler::cmd_show_hide_libraries));
    ASSERT_TRUE(controller.run_command(f.frame, tq_auimain_handler::cmd_show_hide_libraries));
    settle(30);
    EXPECT_EQ(places(f.frame), first);
    EXPECT_TRUE(hook.shown.empty()) << "no question";
}

TEST(WindowLayouts, DefaultAndInitialLayoutsStayApartAndNoChangesNothing) {
    library_context context;
    tq_auimain_handler controller;
    shown_frame f(controller);
    ASSERT_NE(f.frame, nullptr);
    scripted_answers hook;
    const std::string original = stored(context.prefs.get(), "tq_main_origperspective");
    ASSERT_NE(original, "<absent>");
    const std::string at_start = places(f.frame);

    // The displayers moved right and that saved as the default.
    f.frame->aui.GetPane("tq_stdlib_rep").Right();
    f.frame->aui.Update();
    const std::string moved = places(f.frame);
    ASSERT_NE(moved, at_start);
    ASSERT_TRUE(controller.run_command(f.frame, tq_auimain_handler::cmd_layout_set_default));
    ASSERT_EQ(hook.shown.size(), 1u);
    EXPECT_EQ(hook.shown[0], kel_wx_catalogue_text("perspective_savedef").utf8_string());
    const std::string saved_default = stored(context.prefs.get(), "tq_main_defperspective");
    EXPECT_NE(saved_default, original);

    // Reset: the initial layout; the default is left alone.
    ASSERT_TRUE(controller.run_command(f.frame, tq_auimain_handler::cmd_layout_reset));
    settle(30);
    EXPECT_EQ(places(f.frame), at_start);
    EXPECT_EQ(stored(context.prefs.get(), "tq_main_defperspective"), saved_default);
    EXPECT_EQ(stored(context.prefs.get(), "tq_main_origperspective"), original);
    // Use default: the saved one again.
    ASSERT_TRUE(controller.run_command(f.frame, tq_auimain_handler::cmd_layout_use_default));
    settle(30);
    EXPECT_EQ(places(f.frame), moved);
    EXPECT_EQ(hook.shown.size(), 3u);

    // No to each of the four questions: the frame and the store stay.
    f.frame->aui.GetPane("tq_stdlib_ope").Float();
    f.frame->aui.Update();
    const std::string before = places(f.frame);
    for (int command : {tq_auimain_handler::cmd_layout_set_default, tq_auimain_handler::cmd_layout_use_default,
                        tq_auimain_handler::cmd_layout_reset, tq_auimain_handler::cmd_layout_dock_all}) {
        SCOPED_TRACE(command);
        hook.answers = {wxID_NO};
        ASSERT_TRUE(controller.run_command(f.frame, command));
        settle(20);
        EXPECT_EQ(places(f.frame), before);
        EXPECT_EQ(stored(context.prefs.get(), "tq_main_defperspective"), saved_default);
        EXPECT_EQ(stored(context.prefs.get(), "tq_main_origperspective"), original);
    }
    EXPECT_EQ(hook.shown.size(), 7u);
}

TEST(WindowLayouts, DockAllDocksTheUserLibrariesOnTop) {
    library_context context;
    tq_auimain_handler controller;
    shown_frame f(controller);
    ASSERT_NE(f.frame, nullptr);
    scripted_answers hook;
    hook.texts = {"one", "two"};
    ASSERT_TRUE(controller.run_command(f.frame, tq_auimain_handler::cmd_new_library));
    ASSERT_TRUE(controller.run_command(f.frame, tq_auimain_handler::cmd_new_library));
    settle(50);
    f.frame->aui.GetPane("tq_stdlib_ope").Float();
    f.frame->aui.Update();
    for (const char* name : {"tq_userlib_one", "tq_userlib_two", "tq_stdlib_ope"})
        ASSERT_TRUE(f.frame->aui.GetPane(name).IsFloating()) << name;
    ASSERT_TRUE(controller.run_command(f.frame, tq_auimain_handler::cmd_layout_dock_all));
    settle(30);
    for (const char* name : {"tq_userlib_one", "tq_userlib_two"}) {
        EXPECT_FALSE(f.frame->aui.GetPane(name).IsFloating()) << name;
        EXPECT_EQ(f.frame->aui.GetPane(name).dock_direction, wxAUI_DOCK_TOP) << name;
        EXPECT_TRUE(f.frame->aui.GetPane(name).IsShown()) << name;
    }
    EXPECT_FALSE(f.frame->aui.GetPane("tq_stdlib_ope").IsFloating());
    EXPECT_EQ(f.frame->aui.GetPane("tq_stdlib_ope").dock_direction, wxAUI_DOCK_LEFT);
}

// Mend: a library floated and docked again came back under the document
// pane (the docking manager had numbered the column again meanwhile), and a
// library whose pane had been sized without the other one showed one row
// of two with a scroll bar; the names shown in one library cut the rows of
// the other. Both libraries hold the program's number of modules and show
// their names, hidden while the displayers float; then both libraries float
// and come back, in each order they may have left the column.
TEST(WindowLayouts, DockAllPutsTheLibrariesBackInTheirPlacesWithEveryRowInSight) {
    library_context context;
    tq_auimain_handler controller;
    shown_frame f(controller);
    ASSERT_NE(f.frame, nullptr);
    tq_stdlib* operators = f.frame->operators_library;
    tq_stdlib* displayers = f.frame->displayers_library;
    // Filled as the frame fills them, arranged once.
    for (tq_stdlib* library : {operators, displayers}) library->loading = true;
    for (int i = 0; i < 26; ++i)
        ASSERT_TRUE(operators->add_module(dg_family::processing, dg_module_type::quantization, nullptr));
    for (int i = 0; i < 15; ++i)
        ASSERT_TRUE(displayers->add_module(dg_family::representation, dg_module_type::fill, nullptr));
    for (tq_stdlib* library : {operators, displayers}) library->loading = false;
    const std::string at_start = places(f.frame);

    const struct {
        std::vector<const char*> floated;
        // Both libraries show their names before, and hide them while they
        // float.
        bool names_shown;
    } cases[] = {
        {{tq_displayers_library_name}, true},
        {{tq_operators_library_name, tq_displayers_library_name}, false},
        {{tq_displayers_library_name, tq_operators_library_name}, false},
    };
    for (const auto& c : cases) {
        std::string trace = "floated:";
        for (const char* name : c.floated) trace += std::string(" ") + name;
        SCOPED_TRACE(trace);
        if (c.names_shown) {
            // The names shown in the operators keep every row of the
            // displayers in sight.
            run_menu(operators, tq_stdlib::id_names);
            settle(30);
            const rows_in_sight beside = rows_of(displayers);
            EXPECT_EQ(beside.cut, 0u) << beside.cut << " of " << beside.rows << " rows of the displayers cut off";
            EXPECT_FALSE(beside.bar);
            run_menu(displayers, tq_stdlib::id_names);
            settle(30);
            ASSERT_TRUE(operators->handler()->show_names && displayers->handler()->show_names);
        }
        for (const char* name : c.floated) {
            f.frame->aui.GetPane(name).Float();
            f.frame->aui.Update();
            settle(30);
        }
        if (c.names_shown) {
            for (tq_stdlib* library : {operators, displayers}) run_menu(library, tq_stdlib::id_names);
            settle(30);
        }
        scripted_answers hook;
        ASSERT_TRUE(controller.run_command(f.frame, tq_auimain_handler::cmd_layout_dock_all));
        settle(50);
        ASSERT_EQ(hook.shown.size(), 1u);

        EXPECT_EQ(places(f.frame), at_start);
        const wxRect above = pane_of(f.frame, operators).rect, middle = pane_of(f.frame, displayers).rect,
                     below = pane_of(f.frame, f.doc()).rect;
        EXPECT_LT(above.GetBottom(), middle.GetTop());
        EXPECT_LT(middle.GetBottom(), below.GetTop());
        for (tq_stdlib* library : {operators, displayers}) {
            SCOPED_TRACE(diagram_test::text_of(library->library_name()));
            ASSERT_FALSE(library->handler()->show_names);
            const rows_in_sight sight = rows_of(library);
            EXPECT_GE(sight.rows, 2u);
            EXPECT_EQ(sight.cut, 0u) << sight.cut << " of " << sight.rows << " rows cut off in a pane "
                                     << library->diagram->GetClientSize().y << " high";
            EXPECT_FALSE(sight.bar);
            EXPECT_LT(sight.room_below, 15) << "no empty row under the last";
        }
    }
}
