// Failures said at once: after any command, the icon of a module whose
// last run failed carries the failed mark (drawn as a red disc over its
// picture) and its tooltip the module's messages, and the diagram's host
// hears where the failures of that command start, once per cascade; a
// later successful run takes the mark away. A parameter window opened on
// a failed module shows the module's error report in its error band. A
// link drawn through the display server's own input while the wait window
// of a long compute shows is made once the compute is over, also when its
// button is released only after that. An icon bears its module's name,
// whatever renamed the module.
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/html/htmlwin.h>

#include <cstdlib>
#include <functional>
#include <thread>

#include "engine/gui/wait_dialog.h"
#include "tests/engine/gui/module_diagram_support.h"

namespace module_failures_gui_test {

using namespace module_diagram_test;

using strings = std::vector<std::string>;

void set_mode(dg_diagicon* icon, test_module::behaviour mode) { noting(icon->module())->mode = mode; }

// The diagram's whole picture, as a document renders it.
wxImage picture_of(module_frame& f) {
    const kel_bounds bounds = f.handler->get_icons_bounds();
    wxBitmap bitmap(static_cast<int>(bounds.max.x) + 20, static_cast<int>(bounds.max.y) + 20, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        f.handler->draw_diagram(dc);
        dc.SelectObject(wxNullBitmap);
    }
    return bitmap.ConvertToImage();
}

// The colour inside the failed mark's disc, left of its bar, of the icon
// at (x, y) in the picture.
std::string disc_colour(const wxImage& picture, const kel_wxdiagicon* icon) {
    return diagram_test::pixel_text(picture, static_cast<int>(icon->position.x) + 18,
                                    static_cast<int>(icon->position.y) + 22);
}

TEST(ModuleFailures, AFailingLinkMarksTheIconAndSaysWhyAtOnce) {
    module_frame f;
    dg_diagicon* data = f.add(dg_family::data, dg_module_type::none, 40, 60);
    dg_diagicon* relay = f.add(dg_family::processing, dg_module_type::calculator, 200, 60);
    dg_diagicon* below = f.add(dg_family::processing, dg_module_type::calculator, 360, 60, "Below");
    ASSERT_TRUE(data && relay && below);
    f.handler->run_module(data->module());
    set_mode(relay, test_module::behaviour::fail);
    f.handler->take_posted();
    f.listener.statuses.clear();

    f.right_drag(data, relay);
    EXPECT_EQ(f.handler->take_posted(), strings{"CONNECTED"});
    ASSERT_TRUE(relay->module()->has_failed());
    EXPECT_TRUE(relay->failed);
    EXPECT_FALSE(data->failed);
    EXPECT_EQ(f.listener.statuses, strings{"'Relay' failed: err_test_compute_failed"});
    const std::string tooltip = diagram_test::text_of(relay->get_tooltip_text());
    EXPECT_EQ(tooltip.rfind("Relay\n-----", 0), 0u) << "the port description first";
    EXPECT_NE(tooltip.find("\nerr_test_compute_failed\nAn error occurred in module 'Relay'"), std::string::npos)
        << tooltip;
    EXPECT_EQ(diagram_test::text_of(data->get_tooltip_text()).find("error"), std::string::npos);
    const wxImage failed = picture_of(f);
    diagram_test::keep_render(failed, "failed_icon.png");
    EXPECT_EQ(disc_colour(failed, relay), "#D21414");
    EXPECT_EQ(diagram_test::pixel_text(failed, static_cast<int>(relay->position.x) + 21,
                                       static_cast<int>(relay->position.y) + 20),
              "#FFFFFF")
        << "the exclamation mark's bar";
    EXPECT_NE(disc_colour(failed, data), "#D21414");

    // A child that fails for want of its parent's results: marked too, and
    // the failure said is still where it starts.
    f.listener.statuses.clear();
    f.right_drag(relay, below);
    EXPECT_TRUE(below->module()->has_failed());
    EXPECT_TRUE(below->failed);
    EXPECT_EQ(f.listener.statuses, strings{"'Relay' failed: err_test_compute_failed"});

    // Computed again with success: the marks go, nothing is said.
    set_mode(relay, test_module::behaviour::succeed);
    f.listener.statuses.clear();
    relay->module()->set_needs_recompute(true);
    f.handler->recompute_needed();
    EXPECT_FALSE(relay->failed);
    EXPECT_FALSE(below->failed);
    EXPECT_TRUE(f.listener.statuses.empty());
    EXPECT_NE(disc_colour(picture_of(f), relay), "#D21414");
    EXPECT_EQ(diagram_test::text_of(relay->get_tooltip_text()).find("error"), std::string::npos);
}

// A run that succeeds with notes says so, with a mark of its own: after a
// clean compute the icon carries the notes mark (a blue square with a white
// "i", not the failure's red disc with its "!"), its tooltip gives the
// notes, the host hears the first note and that the report has something
// to show (its button). A later run without notes takes it all away.
TEST(ModuleFailures, ARunThatSucceedsWithNotesSaysSo) {
    module_frame f;
    dg_diagicon* flows = f.add(dg_family::data, dg_module_type::none, 40, 60, "Flows");
    dg_diagicon* other = f.add(dg_family::data, dg_module_type::none, 200, 60, "Other");
    ASSERT_TRUE(flows && other);
    noting(flows->module())->notes_written = {"Join: 4 rows read\n   1 match none",
                                              "   Rows that match no object: ZZZ>ATL", "1 texts are not numbers"};
    f.listener.statuses.clear();
    f.listener.problems.clear();
    f.handler->run_module(flows->module());
    f.handler->run_module(other->module());
    EXPECT_TRUE(flows->noted);
    EXPECT_FALSE(flows->failed);
    EXPECT_FALSE(other->noted);
    EXPECT_EQ(f.listener.problems, (std::vector<bool>{true, true})) << "the report's button is reachable";
    EXPECT_EQ(f.listener.statuses,
              strings{"'Flows' computed with notes: Join: 4 rows read; 1 match none; Rows that match no object: "
                      "ZZZ>ATL"})
        << "said once, after the command that ran it";
    const std::string tooltip = diagram_test::text_of(flows->get_tooltip_text());
    EXPECT_EQ(tooltip.rfind("Flows\n-----", 0), 0u) << "the port description first";
    EXPECT_NE(tooltip.find("\nNotes :\nJoin: 4 rows read\n   1 match none\n   Rows that match no object: "
                           "ZZZ>ATL\n1 texts are not numbers"),
              std::string::npos)
        << tooltip;
    const std::string report =
        diagram_test::text_of(kel_owned<kel_string>(f.handler->group()->error_report_html()).get());
    EXPECT_NE(report.find("ZZZ&gt;ATL"), std::string::npos) << report;

    const wxImage noted = picture_of(f);
    diagram_test::keep_render(noted, "noted_icon.png");
    const int x = static_cast<int>(flows->position.x), y = static_cast<int>(flows->position.y);
    EXPECT_EQ(disc_colour(noted, flows), "#1E64C8");
    EXPECT_EQ(diagram_test::pixel_text(noted, x + 22, y + 18), "#FFFFFF") << "the dot of the i";
    EXPECT_EQ(diagram_test::pixel_text(noted, x + 22, y + 20), "#1E64C8") << "under the dot: no bar of an !";
    EXPECT_NE(disc_colour(noted, other), "#1E64C8");

    // Computed again without notes: the mark goes, nothing is said, the
    // report has nothing.
    noting(flows->module())->notes_written.clear();
    flows->module()->set_needs_recompute(true);
    f.listener.statuses.clear();
    f.listener.problems.clear();
    f.handler->recompute_needed();
    EXPECT_FALSE(flows->noted);
    EXPECT_TRUE(f.listener.statuses.empty());
    EXPECT_EQ(f.listener.problems, std::vector<bool>{false});
    EXPECT_NE(disc_colour(picture_of(f), flows), "#1E64C8");
    EXPECT_EQ(diagram_test::text_of(flows->get_tooltip_text()).find("Notes"), std::string::npos);
}

TEST(ModuleFailures, AModuleWithoutItsInputsLinkedBelowSaysSo) {
    module_frame f;
    // A relay with nothing above it, linked to another: the child's run
    // asks for the relay's results, the relay cannot compute.
    dg_diagicon* relay = f.add(dg_family::processing, dg_module_type::calculator, 40, 60, "Symbols");
    dg_diagicon* page = f.add(dg_family::processing, dg_module_type::calculator, 200, 60, "Page");
    ASSERT_TRUE(relay && page);
    f.listener.statuses.clear();
    f.right_drag(relay, page);
    EXPECT_TRUE(relay->failed);
    EXPECT_TRUE(page->failed);
    EXPECT_EQ(f.listener.statuses, strings{"'Symbols' failed: The module is not completely connected"});
}

TEST(ModuleFailures, SeveralCascadesAreCountedAndAFailureOnlyOnceSaid) {
    module_frame f;
    dg_diagicon* first = f.add(dg_family::data, dg_module_type::none, 40, 60, "First");
    dg_diagicon* second = f.add(dg_family::data, dg_module_type::none, 40, 160, "Second");
    dg_diagicon* third = f.add(dg_family::data, dg_module_type::none, 40, 260, "Third");
    ASSERT_TRUE(first && second && third);
    for (dg_diagicon* icon : {first, second, third}) {
        set_mode(icon, test_module::behaviour::fail);
        icon->module()->set_needs_recompute(true);
    }
    f.listener.statuses.clear();
    f.handler->recompute_needed();
    EXPECT_TRUE(first->failed && second->failed && third->failed);
    EXPECT_EQ(f.listener.statuses,
              strings{"'First' failed: err_test_compute_failed\nOther failures: 2 (see the error report)"});
    // A command that runs none of them says nothing again; the marks stay.
    f.listener.statuses.clear();
    f.handler->recompute_needed();
    EXPECT_TRUE(f.listener.statuses.empty());
    EXPECT_TRUE(first->failed && second->failed && third->failed);
}

// Mend: a module renamed by another cause than its own icon kept its old
// label: a data module named by the user, whose compute names it after
// its file once its map failed and was mended in its window, showed its
// new name in the alert strip, its tooltip and its sheet but not under its
// icon, even after a repaint. Whatever renames a module, on the worker or
// on the interface thread, its icon takes the name and paints it.
TEST(ModuleFailures, AnIconShowsItsModulesNameWhateverRenamedIt) {
    using rename_path = std::function<void(module_frame&, dg_diagicon * map, dg_diagicon * data)>;
    const auto ok_in_window = [](module_frame& f, dg_diagicon* icon, const char* level) {
        f.double_click(icon);
        diagram_test::settle(30);
        ASSERT_NE(icon->parameters, nullptr);
        static_cast<test_panel*>(icon->parameters->panel)->level->ChangeValue(level);
        press(icon->parameters, dg_param_id_ok);
        diagram_test::settle(30);
    };
    const struct {
        const char* how;
        rename_path rename;
    } cases[] = {
        {"its map failed, then mended in its window",
         [&](module_frame& f, dg_diagicon* map, dg_diagicon*) {
             set_mode(map, test_module::behaviour::fail);
             ok_in_window(f, map, "3");
             set_mode(map, test_module::behaviour::succeed);
             ok_in_window(f, map, "4");
         }},
        {"recomputed as needed",
         [](module_frame& f, dg_diagicon*, dg_diagicon* data) {
             data->module()->set_needs_recompute(true);
             f.handler->recompute_needed();
         }},
        {"its window's OK", [&](module_frame& f, dg_diagicon*, dg_diagicon* data) { ok_in_window(f, data, "2"); }},
        {"named on the interface thread, as a document read names it",
         [](module_frame&, dg_diagicon*, dg_diagicon* data) {
             noting(data->module())->renamed_by_compute.clear();
             kel_string name("boro_pop.txt (1)", kel_charset_win);
             ASSERT_TRUE(data->module()->set_name(&name));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        wxRegion painted;
        module_frame f;
        dg_diagicon* map = f.add(dg_family::map, dg_module_type::none, 40, 60);
        dg_diagicon* data = f.add(dg_family::processing, dg_module_type::calculator, 200, 60, "pop");
        ASSERT_TRUE(map && data);
        f.right_drag(map, data);
        ASSERT_EQ(f.label_of(data), "pop");
        noting(data->module())->renamed_by_compute = "boro_pop.txt (1)";
        diagram_test::settle(50);
        f.window->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
            painted.Union(f.window->GetUpdateRegion());
            event.Skip();
        });
        answering_hook no(wxID_NO);

        c.rename(f, map, data);
        diagram_test::settle(50);

        ASSERT_EQ(diagram_test::text_of(data->module()->get_name()), "boro_pop.txt (1)");
        EXPECT_EQ(f.label_of(data), "boro_pop.txt (1)");
        EXPECT_EQ(painted.Contains(data->whole_rect()), wxInRegion) << "the new label painted";
        f.window->Refresh();
        diagram_test::settle(50);
        EXPECT_EQ(f.label_of(data), "boro_pop.txt (1)") << "after a repaint";
    }
}

TEST(ModuleFailures, AParameterWindowOpenedOnAFailedModuleShowsItsErrors) {
    module_frame f;
    dg_diagicon* data = f.add(dg_family::data, dg_module_type::none, 40, 60);
    dg_diagicon* relay = f.add(dg_family::processing, dg_module_type::calculator, 200, 60);
    ASSERT_TRUE(data && relay);
    set_mode(relay, test_module::behaviour::fail);
    f.right_drag(data, relay);
    ASSERT_TRUE(relay->module()->has_failed());

    f.double_click(relay);
    dg_param* frame = relay->parameters;
    ASSERT_NE(frame, nullptr);
    test_gui::settle(100);
    ASSERT_NE(frame->errors, nullptr);
    EXPECT_TRUE(frame->errors->IsShown());
    const std::string said = frame->errors->ToText().utf8_string();
    EXPECT_NE(said.find("err_test_compute_failed"), std::string::npos) << said;
    EXPECT_NE(said.find("An error occurred in module 'Relay'"), std::string::npos) << said;
    // The band lies between the header and the panel, inside the frame.
    const wxRect band = frame->errors->GetRect();
    EXPECT_GE(band.height, 36);
    EXPECT_LE(band.GetBottom(), frame->panel->GetPosition().y);
    EXPECT_GE(band.y, frame->FindWindow(dg_param_id_header)->GetRect().GetBottom());
    EXPECT_LE(frame->panel->GetRect().GetBottom(), frame->GetClientSize().y);

    // Mended and applied: the band goes. The answer to the error question
    // is not needed: the run succeeds.
    set_mode(relay, test_module::behaviour::succeed);
    knobs().accept = true;
    auto* panel = static_cast<test_panel*>(frame->panel);
    panel->level->ChangeValue("4");
    press(frame, dg_param_id_apply);
    test_gui::settle(50);
    ASSERT_EQ(relay->parameters, frame);
    EXPECT_FALSE(relay->module()->has_failed());
    EXPECT_FALSE(frame->errors->IsShown());
    EXPECT_FALSE(relay->failed);

    // A window on a module that never failed has no band.
    f.double_click(data);
    ASSERT_NE(data->parameters, nullptr);
    EXPECT_FALSE(data->parameters->errors->IsShown());
}

// A long compute with its wait window shown (after 200 ms), and the user's
// right drag from the first icon to the second through xdotool while it
// runs; `release_after` seconds between the drag's end and its release.
struct drawn_while_computing {
    module_frame f{wxSize(520, 360), wxPoint(20, 20)};
    dg_diagicon* data = nullptr;
    dg_diagicon* slow = nullptr;
    dg_diagicon* from = nullptr;
    dg_diagicon* to = nullptr;

    drawn_while_computing() {
        // Out of the way of the wait window, which shows over the middle.
        data = f.add(dg_family::data, dg_module_type::none, 30, 250);
        slow = f.add(dg_family::processing, dg_module_type::quantization, 200, 290);
        from = f.add(dg_family::data, dg_module_type::none, 30, 20, "From");
        to = f.add(dg_family::processing, dg_module_type::calculator, 430, 20, "To");
        noting(slow->module())->mode = test_module::behaviour::succeed;
        noting(slow->module())->delay_ms = 2500;
        f.handler->wait_delay_ms = 200;
        f.handler->run_module(data->module());
        f.handler->run_module(from->module());
        f.handler->take_posted();
    }

    // Links data to the slow module (a synthetic drag) while the user
    // draws the other link; true when the wait window was seen meanwhile.
    bool draw_during_compute(double release_after) {
        const wxPoint a = f.window->ClientToScreen(f.centre(from)), b = f.window->ClientToScreen(f.centre(to));
        const std::string command = "xdotool sleep 0.7" + diagram_test::at(a) + " mousedown 3" +
                                    diagram_test::glide(a, b, 8) + " sleep " + std::to_string(release_after) +
                                    " mouseup 3 >/dev/null 2>&1";
        std::thread user([command] { (void)std::system(command.c_str()); });
        bool seen = false;
        later look(500, [&] {
            for (wxWindow* w : wxTopLevelWindows)
                if (dynamic_cast<kel_wxwait*>(w) && w->IsShown()) seen = true;
        });
        f.right_drag(data, slow);
        user.join();
        test_gui::settle_until([&] { return f.handler->worker_idle() && !f.handler->computing; }, 8000);
        test_gui::settle(300);
        test_gui::settle_until([&] { return f.handler->worker_idle() && !f.handler->computing; }, 8000);
        return seen;
    }
};

TEST(ModuleFailures, ALinkDrawnWhileTheWaitWindowShowsIsMadeAfterTheCompute) {
    ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0) << "xdotool is installed by scripts/install-deps.sh";
    drawn_while_computing d;
    ASSERT_TRUE(d.draw_during_compute(0.1)) << "the wait window showed";
    EXPECT_TRUE(d.slow->module()->is_done());
    ASSERT_NE(d.from->arrow_to(d.to), nullptr) << "the link drawn meanwhile";
    EXPECT_EQ(d.from->module()->child_count(), 1u);
    EXPECT_EQ(d.f.handler->take_posted(), (strings{"CONNECTED", "CONNECTED"}));
    EXPECT_TRUE(d.to->module()->is_done());
}

TEST(ModuleFailures, ALinkWhoseButtonIsReleasedAfterTheComputeIsMadeAtTheRelease) {
    ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0) << "xdotool is installed by scripts/install-deps.sh";
    drawn_while_computing d;
    ASSERT_TRUE(d.draw_during_compute(3.0)) << "the wait window showed";
    ASSERT_NE(d.from->arrow_to(d.to), nullptr);
    EXPECT_EQ(d.f.handler->take_posted(), (strings{"CONNECTED", "CONNECTED"}));
    EXPECT_FALSE(d.f.window->HasCapture());
}

}  // namespace module_failures_gui_test
