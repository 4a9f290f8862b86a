// The parameter window over a test panel: its layout, the five buttons as
// a table (changed or not, the module flagged or not, the module failing
// or not), "data_list" changes that are none, windows closed by another
// cause's run and kept through their own Apply, Help, library diagrams,
// modules without panel, and the enable rules.
#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/html/htmlwin.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <fstream>

#include "base/containers/hash_table.h"
#include "base/io/path.h"
#include "engine/gui/graph_dialog.h"
#include "geometry/screen/html_dialogs.h"
#include "tests/engine/gui/module_diagram_support.h"
#include "tests/support/scratch_folder.h"
#include "tests/view/view_test_support.h"

namespace {

using namespace module_diagram_test;
using diagram_test::answering_hook;
using strings = std::vector<std::string>;

// Gives null for a null frame, so the result of open() can be passed straight in. The cast is
// unchecked: it holds only for windows whose panel was made as a test_panel, as those of the test
// factory are here.
test_panel* panel_of(dg_param* frame) { return frame ? static_cast<test_panel*>(frame->panel) : nullptr; }

// The window of the icon, opened by a double click.
dg_param* open(module_frame& f, dg_diagicon* icon) {
    // The window is not returned by the double click. It is read from the icon once the events
    // have been handled, so the result is null when nothing opened. On an icon whose window is
    // already open the same window comes back, its fields reloaded from the module, so type values
    // after this call and not before.
    f.double_click(icon);
    settle(30);
    return icon->parameters;
}

// Both halves matter: the icon drops its pointer when a window is closed, while a window that is
// merely hidden is still held by the icon and counts as not open here.
bool is_open(const dg_diagicon* icon) { return icon->parameters && icon->parameters->IsShown(); }

TEST(ParamWindow, TheFrameHoldsItsHeaderPanelAndButtons) {
    module_frame f;
    dg_diagicon* map = f.add(dg_family::map, dg_module_type::none, 40, 40);
    dg_param* frame = open(f, map);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(frame->GetName(), "frame");
    EXPECT_EQ(frame->GetTitle(), "Parameters of module Map");
    EXPECT_TRUE(frame->HasFlag(wxFRAME_NO_TASKBAR) && frame->HasFlag(wxFRAME_FLOAT_ON_PARENT));
    EXPECT_EQ(frame->GetParent(), f.frame) << "over the diagram's owner";
    EXPECT_EQ(map->windows->find(frame), 1u);
    ASSERT_NE(frame->panel, nullptr);
    EXPECT_EQ(frame->panel->GetId(), dg_param_id_panel);
    EXPECT_EQ(frame->panel->GetName(), "panel");
    // FindWindow searches the children at every depth, so the ids alone locate the header's text
    // and picture. The static casts rely on these two ids belonging to a text and a bitmap
    // control.
    EXPECT_EQ(static_cast<wxStaticText*>(frame->FindWindow(dg_param_id_type))->GetLabel(), "Module type : Map");
    EXPECT_TRUE(static_cast<wxStaticBitmap*>(frame->FindWindow(dg_param_id_picture))->GetBitmap().IsOk());
    struct button_row {
        int id;
        int width;
        const char* tooltip;
    };
    // OK is the one button of double width, 48 pixels against 24. All six are enabled because this
    // window was opened from an icon of a document; a window without icon has some of them off, as
    // a later test checks.
    for (const button_row& b : {button_row{dg_param_id_help, 24, "Documentation for this module"},
                                {dg_param_id_ok, 48, "Validate"},
                                {dg_param_id_ok_no_compute, 24, "Validate without computing"},
                                {dg_param_id_apply, 24, "Apply"},
                                {dg_param_id_reset, 24, "Reset"},
                                {dg_param_id_cancel, 24, "Cancel"}}) {
        SCOPED_TRACE(b.id);
        // The dynamic cast gives null for a missing window as well as for one of another class,
        // and the ASSERT then leaves the test before the pointer is used.
        auto* button = dynamic_cast<wxBitmapButton*>(frame->FindWindow(b.id));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetSize(), wxSize(b.width, 24));
        EXPECT_EQ(button->GetToolTipText(), b.tooltip);
        EXPECT_TRUE(button->GetBitmapLabel().IsOk());
        EXPECT_TRUE(button->IsEnabled());
    }
    // The buttons sit right-aligned in their row, OK first.
    EXPECT_GT(frame->FindWindow(dg_param_id_cancel)->GetScreenPosition().x,
              frame->FindWindow(dg_param_id_ok)->GetScreenPosition().x);
    EXPECT_EQ(frame->FindWindow(dg_param_id_buttons)->GetId(), dg_param_id_buttons);
    EXPECT_EQ(frame->FindWindow(dg_param_id_header)->GetId(), dg_param_id_header);
    // Labels written as keys are translated; the picture names map to
    // built-in pictures only under their folder.
    EXPECT_EQ(panel_of(frame)->data_list->GetLabel(), "uid_test_list") << "a key without text stays itself";
    // The same file name is tried with and without its folder: the full key gives a picture as
    // wide as the OK button, the bare name gives none, and neither does an unknown name under the
    // right folder.
    EXPECT_TRUE(dg_param::picture_for("../../../develres/Lib_img/TOOLBAR/oktq5.png").IsOk());
    EXPECT_EQ(dg_param::picture_for("../../../develres/Lib_img/TOOLBAR/oktq5.png").GetWidth(), 48);
    EXPECT_FALSE(dg_param::picture_for("oktq5.png").IsOk());
    EXPECT_FALSE(dg_param::picture_for("../../../develres/Lib_img/TOOLBAR/other.png").IsOk());
    // A second double click raises the same window and reloads it.
    panel_of(frame)->level->ChangeValue("9");
    // The 9 was typed but not applied, so the module's level is still 0. The reload therefore puts
    // "0" back in the field and the typed value is lost.
    EXPECT_EQ(open(f, map), frame);
    EXPECT_EQ(panel_of(frame)->level->GetValue(), "0");

    scratch_folder scratch;
    // Leaves the window time to paint itself before the screen is read.
    settle(200);
    const wxImage shot = diagram_test::grab_screen(scratch / "param_window.png");
    diagram_test::keep_render(shot, "param_window.png");
}

// One row of the button table: which button is pressed, and the state of the panel and the module
// just before. Five buttons and three flags give 5 x 2 x 2 x 2 = 40 rows.
struct window_case {
    int button;
    bool changed;
    bool flagged;  // the module needs recomputation before
    // Set after the module's first, successful run, so that it is the run caused by the button
    // that fails.
    bool fails;
};

// Gives the button's name for the trace of a failing row. An id without a case of its own reads as
// "Cancel", so a button added to the table needs a case here.
std::string name_of(int button) {
    switch (button) {
        case dg_param_id_apply:
            return "Apply";
        case dg_param_id_ok:
            return "OK";
        case dg_param_id_ok_no_compute:
            return "OK without compute";
        case dg_param_id_reset:
            return "Reset";
        default:
            return "Cancel";
    }
}

// Each row sets up a diagram, presses one button and compares the outcome with expectations worked
// out from the row's flags. The expectations build on each other: what is posted decides whether
// the window stays, whether a question comes and whether the module is still flagged.
TEST(ParamWindow, TheButtonsAsATable) {
    for (const int button :
         {dg_param_id_apply, dg_param_id_ok, dg_param_id_ok_no_compute, dg_param_id_reset, dg_param_id_cancel})
        for (const bool changed : {false, true})
            for (const bool flagged : {false, true})
                for (const bool fails : {false, true}) {
                    const window_case c{button, changed, flagged, fails};
                    SCOPED_TRACE(name_of(button) + (changed ? " changed" : " unchanged") + (flagged ? " flagged" : "") +
                                 (fails ? " failing" : ""));
                    // A new frame and module for each row: the level, the flag and the failing
                    // mode of one row must not reach the next.
                    module_frame f(wxSize(300, 200));
                    dg_diagicon* map = f.add(dg_family::map, dg_module_type::none, 40, 40);
                    noting_module* m = noting(map->module());
                    // Runs the module once so that it starts out computed. Without this, the
                    // unflagged rows would not begin from a module that is up to date.
                    f.handler->run_module(m);
                    if (c.flagged) {
                        // Setting the flag changes the module alone; refreshing the icons brings
                        // the dimming in line with it, which the comparison of `dimmed` at the end
                        // of the row depends on.
                        m->set_needs_recompute(true);
                        f.handler->refresh_icons();
                    }
                    if (c.fails) m->mode = test_module::behaviour::fail;
                    dg_param* frame = open(f, map);
                    ASSERT_NE(frame, nullptr);
                    // ChangeValue, unlike SetValue, sends no text event. The window has to find
                    // the change by itself when a button is pressed, by comparing what the field
                    // holds.
                    if (c.changed) panel_of(frame)->level->ChangeValue("5");
                    // Empties both records, since the first run and the opening of the window may
                    // have left entries. What is read after the press then belongs to the button.
                    f.handler->take_posted();
                    runs().take();
                    // In place before the press, because the question about a failed module comes
                    // up while the press is being handled. Answering No keeps the report window
                    // from opening.
                    answering_hook hook(wxID_NO);

                    press(frame, c.button);
                    settle(30);

                    const bool applies = c.button == dg_param_id_apply || c.button == dg_param_id_ok ||
                                         c.button == dg_param_id_ok_no_compute;
                    // Apply posts on a change alone, OK also when the module was already waiting
                    // for a run. Unchanged but flagged, OK therefore runs the module while Apply
                    // does nothing. OK without compute, Reset and Cancel have no term here: they
                    // post nothing.
                    const bool posts = (c.button == dg_param_id_apply && c.changed) ||
                                       (c.button == dg_param_id_ok && (c.changed || c.flagged));
                    // OK closes the window unless the run it started has failed. With a failing
                    // module that is unchanged and unflagged, `posts` is false, nothing runs, and
                    // so OK closes as usual.
                    const bool stays = c.button == dg_param_id_apply || c.button == dg_param_id_reset ||
                                       (c.button == dg_param_id_ok && posts && c.fails);
                    EXPECT_EQ(f.handler->take_posted(), posts ? strings{"NEWPARAM"} : strings{});
                    EXPECT_EQ(runs().take(), posts ? strings{"Map*"} : strings{});
                    EXPECT_EQ(is_open(map), stays);
                    // The value reaches the module before the run, so a failed run does not take
                    // it back: changed, OK, failing leaves the level at 5. Reset and Cancel leave
                    // it at 0.
                    EXPECT_EQ(m->level, applies && c.changed ? 5 : 0);
                    const bool offered = posts && c.fails;
                    EXPECT_EQ(hook.messages.size(), offered ? 1u : 0u);
                    if (offered) {
                        EXPECT_EQ(hook.messages[0],
                                  "An error occurred in the module 'Map'. Do you want to see the details?");
                    }
                    // A run clears the flag, even one that fails. Without a run the flag stays as
                    // it was, except that OK without compute sets it when a value changed: the
                    // module then holds 5 but its result was computed with 0.
                    const bool flagged_after =
                        posts ? false : (c.flagged || (c.button == dg_param_id_ok_no_compute && c.changed));
                    EXPECT_EQ(m->needs_recompute(), flagged_after);
                    EXPECT_EQ(map->dimmed, flagged_after);
                    // A closed window is no longer held by the icon, so the field can be read in
                    // the rows where the window stays and in no others.
                    if (stays) {
                        // Reset and the reload after a run show the module's values.
                        EXPECT_EQ(panel_of(map->parameters)->level->GetValue(), std::to_string(m->level));
                    }
                    EXPECT_TRUE(m->never_on_interface_thread());
                }
}

// The module's compute renames it, as a data module takes its file's name:
// the icon bears the new name by the time the question comes, and the
// window shown again bears it in its title.
TEST(ParamWindow, AFailedModuleAfterOkShowsItsReportOnYes) {
    module_frame f;
    dg_diagicon* map = f.add(dg_family::map, dg_module_type::none, 40, 40);
    noting(map->module())->mode = test_module::behaviour::fail;
    noting(map->module())->renamed_by_compute = "flows.txt (1)";
    dg_param* frame = open(f, map);
    panel_of(frame)->level->ChangeValue("3");
    answering_hook hook(wxID_YES);
    std::string label_at_question;
    // Reads the label at the moment the question comes up. Read after the press, it could not tell
    // a rename shown in time from one shown too late.
    hook.on_message = [&] { label_at_question = map->label->to_utf8(); };
    press(frame, dg_param_id_ok);
    settle(50);
    ASSERT_EQ(hook.messages.size(), 1u);
    EXPECT_EQ(label_at_question, "flows.txt (1)");
    EXPECT_TRUE(is_open(map)) << "shown again";
    EXPECT_EQ(frame->GetTitle().utf8_string(), "Parameters of module flows.txt (1)") << "the module's new name";
    wxDialog* report = nullptr;
    // Nothing hands the report back, so it is looked for among the top-level windows: a wxDialog
    // named "dialog" whose parent is the parameter window. The parent check keeps dialogs left by
    // something else from being taken for it.
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<wxDialog*>(w); d && d->GetName() == "dialog" && d->GetParent() == frame) report = d;
    ASSERT_NE(report, nullptr) << "the HTML report over the window";
    auto* html = dynamic_cast<wxHtmlWindow*>(report->FindWindow("htmlWindow"));
    ASSERT_NE(html, nullptr);
    EXPECT_EQ(html->GetSize(), wxSize(400, 300));
    EXPECT_NE(html->ToText().find("flows.txt (1)"), wxString::npos);
    // Over the document's frame, where the question went while the window
    // was hidden, not in a corner of the screen.
    const wxRect over = f.frame->GetScreenRect(), placed = report->GetScreenRect();
    // Compares the centres, as the two windows differ in size. The margin of 2 pixels takes up
    // what the integer halving of odd widths and positions loses.
    EXPECT_NEAR(placed.x + placed.width / 2, over.x + over.width / 2, 2);
    EXPECT_NEAR(placed.y + placed.height / 2, over.y + over.height / 2, 2);
    // The report is not modal and stays open after the press, so the test removes it. A top-level
    // window is deleted later, when the event loop is idle, hence the settle that follows.
    report->Destroy();
    settle(20);
}

TEST(ParamWindow, ValidationRefusedKeepsEverything) {
    module_frame f;
    dg_diagicon* map = f.add(dg_family::map, dg_module_type::none, 40, 40);
    dg_param* frame = open(f, map);
    panel_of(frame)->level->ChangeValue("4");
    // Makes the panel refuse its values. The knob is shared and not part of this frame, so it is
    // set back to true right after the presses and before the checks.
    knobs().accept = false;
    // The three buttons that write to the module are pressed on one window. This works because a
    // refusal keeps the window open, even for the two OK buttons that would otherwise close it.
    for (const int button : {dg_param_id_apply, dg_param_id_ok, dg_param_id_ok_no_compute}) press(frame, button);
    knobs().accept = true;
    settle(20);
    EXPECT_TRUE(is_open(map));
    EXPECT_EQ(noting(map->module())->level, 0);
    EXPECT_TRUE(f.handler->take_posted().empty());
}

TEST(ParamWindow, ADataListChangeIsNoChange) {
    module_frame f;
    dg_diagicon* map = f.add(dg_family::map, dg_module_type::none, 40, 40);
    dg_param* frame = open(f, map);
    // Clears the modified mark first, so that the two checks of it below speak of the Apply
    // presses and not of the icon added above.
    f.handler->mark_saved();
    panel_of(frame)->data_list->SetValue(true);
    press(frame, dg_param_id_apply);
    EXPECT_TRUE(f.handler->take_posted().empty());
    EXPECT_FALSE(frame->panel->handler->changed);
    EXPECT_EQ(noting(map->module())->data_list, 0) << "the module keeps its own";
    EXPECT_FALSE(f.handler->modified);
    // Together with a real change, the whole tree goes to the module.
    panel_of(frame)->level->ChangeValue("2");
    press(frame, dg_param_id_apply);
    EXPECT_EQ(f.handler->take_posted(), strings{"NEWPARAM"});
    EXPECT_EQ(noting(map->module())->level, 2);
    EXPECT_TRUE(f.handler->modified);
}

TEST(ParamWindow, ClosedWhenAnotherCauseRanItsModuleKeptThroughItsOwnApply) {
    module_frame f;
    dg_diagicon* map = f.add(dg_family::map, dg_module_type::none, 40, 40);
    dg_diagicon* relay = f.add(dg_family::processing, dg_module_type::calculator, 200, 40);
    f.right_drag(map, relay);
    runs().take();
    // The windows are opened after the link is made, because linking closes the windows of both
    // icons, as the end of this test shows.
    dg_param* below = open(f, relay);
    dg_param* above = open(f, map);
    ASSERT_TRUE(below && above);
    panel_of(above)->level->ChangeValue("6");
    press(above, dg_param_id_apply);
    settle(30);
    // The order counts: the map runs first with its new value, then the relay that is linked
    // behind it. The relay ran because of the map's Apply and not its own, which is what closes
    // its window.
    EXPECT_EQ(runs().take(), (strings{"Map*", "Relay"}));
    EXPECT_TRUE(is_open(map)) << "kept through its own Apply";
    EXPECT_EQ(relay->parameters, nullptr) << "its parameters may be stale";
    EXPECT_EQ(relay->windows->count(), 0u);
    // Linking closes both icons' windows.
    dg_diagicon* other = f.add(dg_family::processing, dg_module_type::calculator, 200, 160);
    ASSERT_NE(open(f, other), nullptr);
    // The map's window is still open from its Apply and the other icon's has just been opened, so
    // this one link has two windows to close.
    f.right_drag(map, other);
    EXPECT_EQ(map->parameters, nullptr);
    EXPECT_EQ(other->parameters, nullptr);
}

TEST(ParamWindow, HelpOpensThePageOfTheModulesCodes) {
    module_frame f;
    dg_diagicon* data = f.add(dg_family::data, dg_module_type::none, 40, 40);
    dg_param* frame = open(f, data);
    ASSERT_NE(frame, nullptr);
    // The topic is the key that is searched in the help map; the same text is used below to enter
    // the page.
    EXPECT_EQ(frame->panel->handler->help_topic(), "module1020");
    std::vector<std::string> opened;
    // Stands in for the browser: it notes the address and answers true, so no real browser starts.
    // The call returns the opener used until now, which is kept to be put back.
    kel_browser_opener previous = kel_set_browser_opener([&](const wxString& url) {
        opened.push_back(url.utf8_string());
        return true;
    });
    press(frame, dg_param_id_help);
    EXPECT_TRUE(opened.empty()) << "no help map: nothing";

    scratch_folder scratch;
    const std::string page = scratch / "data.html";
    { std::ofstream(page) << "<html></html>"; }
    kel_owned<kel_hash_table> map = kel_make<kel_hash_table>();
    kel_owned<kel_string> key = kel_make<kel_string>("module1020", kel_charset_win);
    kel_owned<kel_path> path = kel_make<kel_path>();
    ASSERT_TRUE(map && key && path && path->set_native_text(page.c_str()));
    ASSERT_NE(map->insert_object_key(key.get(), path.get()), nullptr);
    // The handler is given a plain pointer and the table still belongs to `map`, so the table has
    // to live at least through the press below.
    frame->panel->handler->set_help_map(map.get());
    press(frame, dg_param_id_help);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], kel_file_url(page));
    kel_set_browser_opener(previous);
}

TEST(ParamWindow, InALibraryOkOnlyAppliesAndCloses) {
    module_frame f;
    // This setting is what makes the diagram a library here. The module and its window are
    // otherwise the same as in the other tests.
    f.handler->icons_movable = false;
    dg_diagicon* map = f.add(dg_family::map, dg_module_type::none, 40, 40);
    dg_param* frame = open(f, map);
    panel_of(frame)->level->ChangeValue("8");
    press(frame, dg_param_id_apply);
    EXPECT_TRUE(is_open(map));
    press(frame, dg_param_id_ok);
    settle(30);
    // The 8 was already written by Apply, so OK finds nothing new. Neither press leaves a command
    // or a run behind, though in a document the changed value would have caused both.
    EXPECT_FALSE(is_open(map));
    EXPECT_EQ(noting(map->module())->level, 8);
    EXPECT_TRUE(f.handler->take_posted().empty()) << "modules of a library never compute";
    EXPECT_TRUE(runs().take().empty());
}

TEST(ParamWindow, WithoutIconTheComputingButtonsAreOff) {
    module_frame f;
    dg_diagicon* map = f.add(dg_family::map, dg_module_type::none, 40, 40);
    // The window is built by hand and no icon is named in either call, so its handler has none. It
    // has not been opened by a double click, which is why the test shows it itself further down.
    auto* frame = new dg_param(nullptr, f.frame);
    ASSERT_NE(f.builder.create_param_dialog(frame, map->module(), nullptr), nullptr);
    EXPECT_EQ(frame->panel->handler->icon, nullptr);
    for (const int id : {dg_param_id_ok_no_compute, dg_param_id_apply, dg_param_id_help})
        EXPECT_FALSE(frame->FindWindow(id)->IsEnabled()) << id;
    EXPECT_TRUE(frame->FindWindow(dg_param_id_ok)->IsEnabled());
    frame->Show();
    panel_of(frame)->level->ChangeValue("1");
    press(frame, dg_param_id_ok);
    settle(30);
    // OK still writes to the module without an icon; what falls away is the run. The module is
    // read here and not the window, which OK has closed.
    EXPECT_EQ(noting(map->module())->level, 1);
    EXPECT_TRUE(f.handler->take_posted().empty());
}

TEST(ParamWindow, AModuleWithoutRegisteredPanelOpensNothing) {
    module_frame f;
    // A factory that can make the relay but has no panel registered for it. It has to be set
    // before the icon is added, so that the module comes from it.
    tq_mod_builder bare;
    ASSERT_TRUE(bare.register_module(dg_family::processing, dg_module_type::calculator, tq_make_module<relay_module>));
    f.handler->set_module_builder(&bare);
    dg_diagicon* relay = f.add(dg_family::processing, dg_module_type::calculator, 40, 40);
    ASSERT_NE(relay, nullptr);
    EXPECT_EQ(open(f, relay), nullptr);
    EXPECT_EQ(relay->windows->count(), 0u);
    std::size_t frames = 0;
    // Looks through all top-level windows, since a window started and then given up would not show
    // on the icon. Windows already waiting for their deletion, such as those of earlier tests, are
    // not counted.
    for (wxWindow* w : wxTopLevelWindows) frames += dynamic_cast<dg_param*>(w) && !w->IsBeingDeleted() ? 1 : 0;
    EXPECT_EQ(frames, 0u);
    // `bare` is declared after `f` and so is destroyed before it. The handler goes back to the
    // frame's own factory while both still exist.
    f.handler->set_module_builder(&f.builder);
}

TEST(ParamWindow, APanelsChartOpensInAGraphWindowOverTheDiagramsFrame) {
    module_frame f;
    dg_diagicon* map = f.add(dg_family::map, dg_module_type::none, 40, 40);
    dg_param* frame = open(f, map);
    ASSERT_NE(frame, nullptr);
    view_test::test_view chart;
    kel_string title("Histogram", kel_charset_win);
    dg_graph* graph = frame->panel->handler->show_graph_dialog(chart, &title, nullptr);
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->GetParent(), f.frame) << "over the diagram's top frame";
    EXPECT_EQ(graph->title_field->GetValue(), "Histogram");
    EXPECT_TRUE(graph->IsShown());
    graph->Destroy();
    // A panel shown without icon opens none.
    auto* alone = new dg_param(nullptr, f.frame);
    ASSERT_NE(f.builder.create_param_dialog(alone, map->module(), nullptr), nullptr);
    EXPECT_EQ(alone->panel->handler->show_graph_dialog(chart, &title, nullptr), nullptr);
    // No button was pressed to close this window, so the test removes it itself.
    alone->Destroy();
    settle(30);
}

TEST(ParamWindow, RulesEnableAndDisableTheirControlsAndTheirInverses) {
    module_frame f;
    dg_diagicon* map = f.add(dg_family::map, dg_module_type::none, 40, 40);
    dg_param* frame = open(f, map);
    dg_panel_handler* h = frame->panel->handler.get();
    kel_owned<dg_param_status> shown = kel_make<dg_param_status>("para_show_label");
    shown->add_enabled_id(test_panel::level_id);
    shown->add_disabled_id(test_panel::list_id);
    // Counts are signed: an enabled id is above 0, a disabled one below. The inverse swaps the
    // signs, so the level goes from 1 to -1 and the list from -1 to 1.
    dg_param_status* hidden = shown->make_inverse("para_hide_label");
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->count_of(test_panel::level_id), -1);
    EXPECT_EQ(hidden->count_of(test_panel::list_id), 1);
    // release() hands the rule over, and from here on the handler owns both rules. That is why
    // `hidden` is not deleted here, while the inverse made at the end of the test, which no
    // handler receives, is put in a kel_owned.
    h->add_status(shown.release());
    h->add_status(hidden);
    wxWindow* ok = frame->FindWindow(dg_param_id_ok);
    h->apply_status("para_hide_label");
    EXPECT_FALSE(panel_of(frame)->level->IsEnabled());
    EXPECT_TRUE(panel_of(frame)->data_list->IsEnabled());
    EXPECT_TRUE(ok->IsEnabled()) << "outside the panel";
    h->apply_status("para_show_label");
    EXPECT_TRUE(panel_of(frame)->level->IsEnabled());
    EXPECT_FALSE(panel_of(frame)->data_list->IsEnabled());
    // The last rule applied had disabled the list, so a list still disabled shows that the unknown
    // name has left the controls alone.
    h->apply_status("para_unknown");
    EXPECT_FALSE(panel_of(frame)->data_list->IsEnabled()) << "an unknown rule changes nothing";
    // An id counted twice has no inverse.
    kel_owned<dg_param_status> twice = kel_make<dg_param_status>("twice");
    twice->add_enabled_id(5);
    twice->add_enabled_id(5);
    // The inverse is still made, but the id with a count of 2 is left out of it. A count of 0
    // means that the rule neither enables nor disables that control.
    kel_owned<dg_param_status> none(twice->make_inverse("none"));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->count_of(5), 0);
}

}  // namespace
