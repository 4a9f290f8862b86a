// The module diagram over its worker, driven with synthetic events: links
// and unlinks post one command each and wait, deleting an icon posts one
// per arrow and closing the diagram none; icons show what ran; the
// module's own rerun from the interface thread and "run this module" go
// through the worker; a slow module brings the wait dialog after three
// seconds, stops on request, and the windows keep repainting meanwhile; a
// diagram without worker takes no module.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/timer.h>

#include <chrono>
#include <functional>

#include "base/table_model/dt_displayer.h"
#include "engine/gui/wait_dialog.h"
#include "tests/engine/gui/module_diagram_support.h"

namespace {

using namespace module_diagram_test;
using diagram_test::answering_hook;
using strings = std::vector<std::string>;
using clock_type = std::chrono::steady_clock;

// Follows one link from creation to removal. The right drag returns only when the command has
// ended, so everything after it can be checked directly, and what happens in between is observed
// by a timer.
TEST(ModuleDiagram, ALinkPostsConnectedOnceAndTheChildStaysDimmedUntilItRan) {
    module_frame f;
    dg_diagicon* map = f.add(dg_family::map, dg_module_type::none, 40, 60);
    dg_diagicon* relay = f.add(dg_family::processing, dg_module_type::calculator, 220, 60);
    ASSERT_TRUE(map && relay);
    EXPECT_EQ(f.label_of(map), "Map");
    EXPECT_EQ(f.label_of(relay), "Relay");
    // The child waits for a run: dimmed.
    relay->module()->set_needs_recompute(true);
    // The flag set on the module becomes visible only with this refresh, which dims the icon and
    // sets the handler's own needs_recompute.
    f.handler->refresh_icons();
    ASSERT_TRUE(relay->dimmed);
    EXPECT_TRUE(f.handler->needs_recompute);
    // The delay keeps the run going long enough for the look at 150 ms to fall inside it: the run
    // ends no earlier than 400 ms after it began.
    noting(relay->module())->delay_ms = 400;
    // The map computed already (its own command).
    f.handler->run_module(map->module());
    // With the map done and both records emptied, the link can only add Relay's run to the list.
    ASSERT_EQ(runs().take(), strings{"Map"});
    f.handler->take_posted();
    f.handler->mark_saved();

    bool dimmed_while_running = false;
    // The timer is started before the drag and fires while the drag waits, which works only
    // because the wait keeps handling events. Both conditions are needed: the icon is still dimmed
    // and the handler says it is computing.
    later look(150, [&] { dimmed_while_running = relay->dimmed && f.handler->computing; });
    f.right_drag(map, relay);
    EXPECT_EQ(f.handler->take_posted(), strings{"CONNECTED"});
    EXPECT_TRUE(dimmed_while_running);
    EXPECT_FALSE(relay->dimmed) << "its run ended";
    EXPECT_FALSE(f.handler->needs_recompute);
    EXPECT_FALSE(f.handler->computing);
    EXPECT_EQ(runs().take(), strings{"Relay"}) << "the child and what lies below it, not the parent";
    EXPECT_TRUE(relay->module()->is_done());
    EXPECT_TRUE(noting(relay->module())->never_on_interface_thread());
    EXPECT_TRUE(f.handler->modified);
    EXPECT_EQ(map->module()->child_count(), 1u);
    // back() on an empty vector is undefined, so the test stops here if the listener heard
    // nothing. The last entry counts: false after the run, true once the link is gone.
    ASSERT_FALSE(f.listener.problems.empty());
    EXPECT_FALSE(f.listener.problems.back());

    // Removing the arrow (selected by its head, deleted with the key).
    const kel_vector head = map->arrow_to(relay)->midpoint();
    // Press and release at the same point make a click, not a drag, so the arrow is selected and
    // nothing moves.
    f.mouse(wxEVT_LEFT_DOWN, wxPoint(int(head.x), int(head.y)));
    f.mouse(wxEVT_LEFT_UP, wxPoint(int(head.x), int(head.y)));
    ASSERT_TRUE(map->arrow_to(relay)->selected);
    f.key(WXK_DELETE);
    EXPECT_EQ(f.handler->take_posted(), strings{"DISCONNECTED"});
    EXPECT_EQ(map->module()->child_count(), 0u);
    EXPECT_EQ(runs().take(), strings{}) << "the former child's input is incomplete: nothing computes";
    // The command is posted and the worker handles it, but Relay fails on its missing input before
    // it computes. That is why the run list is empty while the failure and its details are set.
    EXPECT_TRUE(relay->module()->has_failed());
    EXPECT_TRUE(relay->module()->details && relay->module()->details->length() > 0);
    EXPECT_EQ(f.listener.problems.back(), true);
}

// The drag is the same gesture as for a valid link. The refusal comes before anything is posted,
// so the diagram does not wait and the parent gains no child.
TEST(ModuleDiagram, ARefusedLinkPostsNothing) {
    module_frame f;
    dg_diagicon* map = f.add(dg_family::map, dg_module_type::none, 40, 60);
    dg_diagicon* other = f.add(dg_family::map, dg_module_type::none, 200, 60);
    f.right_drag(map, other);
    EXPECT_TRUE(f.handler->take_posted().empty()) << "a map source takes no parent";
    EXPECT_EQ(map->module()->child_count(), 0u);
}

// The middle module has one arrow coming in and two going out, so that deleting it covers both
// directions. The two nested frames then cover the cases in which arrows vanish without a command.
TEST(ModuleDiagram, DeletingAnIconPostsOnceForEachArrowAndClosingPostsNothing) {
    module_frame f;
    dg_diagicon* map = f.add(dg_family::map, dg_module_type::none, 40, 40);
    dg_diagicon* middle = f.add(dg_family::processing, dg_module_type::calculator, 160, 40);
    dg_diagicon* left = f.add(dg_family::processing, dg_module_type::calculator, 100, 160);
    dg_diagicon* right = f.add(dg_family::processing, dg_module_type::calculator, 240, 160);
    f.right_drag(map, middle);
    f.right_drag(middle, left);
    f.right_drag(middle, right);
    EXPECT_EQ(f.handler->take_posted(), (strings{"CONNECTED", "CONNECTED", "CONNECTED"}));
    runs().take();
    f.click(middle);
    f.key(WXK_DELETE);
    // Three arrows, three commands: Map to Relay, and Relay to each of its two children. The other
    // three icons stay.
    EXPECT_EQ(f.handler->take_posted(), (strings{"DISCONNECTED", "DISCONNECTED", "DISCONNECTED"}));
    EXPECT_EQ(f.handler->icons.count(), 3u);
    EXPECT_EQ(f.handler->group()->count(), 3u) << "the module went with its icon";
    EXPECT_EQ(runs().take(), strings{}) << "each former child lost its input";
    EXPECT_TRUE(left->module()->has_failed() && right->module()->has_failed());

    // A diagram closing with its links posts nothing.
    {
        // A second frame with its own handler, whose whole life lies within this block, so its
        // destructor runs before the check that follows.
        module_frame g;
        dg_diagicon* a = g.add(dg_family::map, dg_module_type::none, 40, 40);
        dg_diagicon* b = g.add(dg_family::processing, dg_module_type::calculator, 160, 40);
        g.right_drag(a, b);
        EXPECT_EQ(g.handler->take_posted(), strings{"CONNECTED"});
        // all_posted() outlives the frame, unlike the handler's own list. It is emptied as the
        // last step in the block, so whatever it holds afterwards was posted during destruction.
        all_posted().clear();
    }
    EXPECT_TRUE(all_posted().empty());

    // Clearing the whole diagram posts nothing either (no module is left
    // to recompute), and the diagram posts again after it.
    {
        module_frame g;
        dg_diagicon* a = g.add(dg_family::map, dg_module_type::none, 40, 40);
        dg_diagicon* b = g.add(dg_family::processing, dg_module_type::calculator, 160, 40);
        dg_diagicon* c = g.add(dg_family::processing, dg_module_type::calculator, 280, 40);
        g.right_drag(a, b);
        g.right_drag(b, c);
        EXPECT_EQ(g.handler->take_posted(), (strings{"CONNECTED", "CONNECTED"}));
        // The icons and modules behind a, b and c are gone after this call, so the pointers must
        // not be used again.
        g.handler->delete_all_icons();
        EXPECT_TRUE(g.handler->take_posted().empty());
        EXPECT_EQ(g.handler->icons.count(), 0u);
        EXPECT_EQ(g.handler->group()->count(), 0u) << "the modules went with their icons";
        // The flag that keeps commands back must be reset after clearing; if it stayed set, the
        // link between d and e below would post nothing and its child would never run.
        EXPECT_FALSE(g.handler->closing);
        dg_diagicon* d = g.add(dg_family::map, dg_module_type::none, 40, 40);
        dg_diagicon* e = g.add(dg_family::processing, dg_module_type::calculator, 160, 40);
        g.right_drag(d, e);
        EXPECT_EQ(g.handler->take_posted(), strings{"CONNECTED"});
        all_posted().clear();
    }
}

// The group's order decides the order in which modules are listed and saved with it, so it has to
// follow the icons' drawing order.
TEST(ModuleDiagram, MovingIconsInTheDrawingOrderReordersTheGroup) {
    module_frame f;
    dg_diagicon* a = f.add(dg_family::map, dg_module_type::none, 40, 40, "A");
    f.add(dg_family::map, dg_module_type::none, 100, 40, "B");
    f.add(dg_family::map, dg_module_type::none, 160, 40, "C");
    EXPECT_EQ(f.group_names(), "A B C");
    f.click(a);
    f.handler->mark_saved();
    // One step forward swaps A with its neighbour: A B C becomes B A C. With the second argument
    // true it goes to the end at once: B C A. The single step leaves the modified flag alone, the
    // move to the end sets it.
    f.handler->move_selection_in_order(true, false);
    EXPECT_EQ(f.group_names(), "B A C");
    EXPECT_FALSE(f.handler->modified);
    f.handler->move_selection_in_order(true, true);
    EXPECT_EQ(f.group_names(), "B C A");
    EXPECT_TRUE(f.handler->modified);
}

// The links are made without any run, so both the parent and the child are still uncomputed when
// the middle module is run.
TEST(ModuleDiagram, RunningOneModuleComputesItAndNoneOfItsChildren) {
    module_frame f;
    dg_diagicon* map = f.add(dg_family::map, dg_module_type::none, 40, 40);
    dg_diagicon* relay = f.add(dg_family::processing, dg_module_type::calculator, 160, 40);
    dg_diagicon* child = f.add(dg_family::processing, dg_module_type::calculator, 280, 40, "Child");
    // Links rebuilt as from a document: nothing runs.
    ASSERT_TRUE(map->link_to(relay));
    ASSERT_TRUE(relay->link_to(child));
    EXPECT_TRUE(f.handler->take_posted().empty());
    EXPECT_TRUE(runs().take().empty());

    f.handler->run_module(relay->module());
    EXPECT_EQ(f.handler->take_posted(), strings{"RUNMODULE"});
    // Relay is noted first because its run has begun when it asks the parent for its data, and
    // only that request makes the map compute. Nothing asks the child, so it stays undone.
    EXPECT_EQ(runs().take(), (strings{"Relay", "Map"})) << "the parent through its getter, the child not";
    EXPECT_TRUE(relay->module()->is_done());
    EXPECT_FALSE(child->module()->is_done());
    EXPECT_TRUE(noting(relay->module())->never_on_interface_thread());
    EXPECT_TRUE(noting(map->module())->never_on_interface_thread());
    EXPECT_DOUBLE_EQ(static_cast<test_module*>(relay->module())->value(), 2.0);
}

// The call comes from the module's group and not from a mouse event or the handler, yet it must
// end up as a posted command, with both modules computed off the interface thread.
TEST(ModuleDiagram, AModulesOwnRerunFromTheInterfaceThreadGoesThroughTheWorker) {
    module_frame f;
    dg_diagicon* map = f.add(dg_family::map, dg_module_type::none, 40, 40);
    dg_diagicon* relay = f.add(dg_family::processing, dg_module_type::calculator, 160, 40);
    f.right_drag(map, relay);
    f.handler->take_posted();
    runs().take();
    // A sheet on the map module, as the data sheet attaches itself.
    recording_sheet sheet;
    map->module()->attach_displayer(&sheet, true);
    // Attaching may already notify the sheet; those entries are dropped, so that the loop below
    // judges only the rerun.
    sheet.take();
    relay->module()->update_displayer();

    // What a data module does after a sheet edit, here on the interface
    // thread.
    map->module()->group()->run_after_parameter_change(map->module());
    EXPECT_EQ(f.handler->take_posted(), strings{"NEWPARAM"});
    EXPECT_EQ(runs().take(), (strings{"Map*", "Relay"}));
    EXPECT_TRUE(noting(map->module())->never_on_interface_thread());
    EXPECT_TRUE(noting(relay->module())->never_on_interface_thread());
    // The sheet heard of the new values after the wait, from the refresh.
    bool map_ready = false, relay_ready = false;
    // The loop asks for at least one notice of each kind from the right module. Other notices,
    // repeats and their order do not matter.
    for (const auto& [kind, holder] : sheet.take()) {
        map_ready = map_ready || (kind == kel_dt_displayer::key_values_ready && holder == map->module());
        relay_ready = relay_ready || (kind == kel_dt_displayer::column_values_ready && holder == relay->module());
    }
    EXPECT_TRUE(map_ready);
    EXPECT_TRUE(relay_ready);
    // The sheet is declared after the frame and so is destroyed before it. Both modules have to
    // let go of it first, or they would keep a pointer to a dead object.
    map->module()->forget_displayer();
    relay->module()->forget_displayer();
}

// Everything happens inside one right drag that blocks until the command ends. Timers started
// beforehand act during that wait, and time stamps on one steady clock are compared afterwards.
TEST(ModuleDiagram, ASlowModuleBringsTheWaitAfterThreeSecondsStopsAndRepaintsGoOn) {
    module_frame f;
    // A window of the frame that notes when it is painted.
    struct painted_window : wxWindow {
        explicit painted_window(wxWindow* parent) : wxWindow(parent, wxID_ANY, wxPoint(380, 220), wxSize(60, 60)) {
            Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
                // The wxPaintDC has to be created in each paint event even though nothing is
                // drawn; it marks the area as painted, and without it paint events could keep
                // coming. Only the first paint after waiting is set is recorded, the default
                // time_point standing for "not yet".
                wxPaintDC dc(this);
                if (waiting && painted_at == clock_type::time_point{}) painted_at = clock_type::now();
            });
        }
        bool waiting = false;
        clock_type::time_point painted_at;
    };
    // Created with new and never deleted here, since a wxWidgets parent window destroys its
    // children.
    auto* canvas = new painted_window(f.window);
    // Lets the first paint of the new window pass, so that it is not mistaken for one during the
    // wait.
    settle(100);
    dg_diagicon* map = f.add(dg_family::map, dg_module_type::none, 40, 40);
    dg_diagicon* slow = f.add(dg_family::processing, dg_module_type::quantization, 200, 40);
    ASSERT_TRUE(slow);
    answering_hook hook(wxID_YES);
    clock_type::time_point began, shown_at;
    kel_wxwait* dialog = nullptr;
    // The hook sees both modal dialogs, the wait and the question whether to stop. The cast picks
    // the wait dialog and leaves the question to the prepared answer Yes.
    hook.on_enter = [&](wxDialog* d) {
        if (auto* wait = dynamic_cast<kel_wxwait*>(d)) {
            dialog = wait;
            shown_at = clock_type::now();
        }
    };
    // Half a second in, the canvas is invalidated: its paint must come
    // during the wait, long before the dialog shows.
    later invalidate(500, [&] {
        // The flag goes up before Refresh, so the paint that the refresh asks for is the first to
        // be recorded.
        canvas->waiting = true;
        canvas->Refresh();
    });
    // Once shown, the stop button (the question answered Yes).
    bool stopped_pressed = false;
    // A repeating timer is used because the moment at which the dialog shows is not known in
    // advance; it looks every 200 ms and does nothing until then.
    wxTimer stopper;
    stopper.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!dialog || !dialog->IsShown() || stopped_pressed) return;
        // Set before the event is sent. The press opens the question, whose modal loop lets this
        // timer fire again, and a flag set later would allow a second press.
        stopped_pressed = true;
        wxCommandEvent press_stop(wxEVT_BUTTON, kel_wxwait::stop_button_id);
        press_stop.SetEventObject(dialog->stop_button);
        dialog->stop_button->GetEventHandler()->ProcessEvent(press_stop);
    });
    stopper.Start(200);
    began = clock_type::now();
    f.right_drag(map, slow);
    const clock_type::time_point ended = clock_type::now();
    stopper.Stop();

    EXPECT_EQ(f.handler->take_posted(), strings{"CONNECTED"});
    // Only the fact that the pointer was set is checked; the dialog is not used after the command
    // has ended.
    ASSERT_NE(dialog, nullptr) << "the wait dialog showed";
    // The lower bound is the promised three seconds. The upper one grants a second for timer and
    // window delays, so that a slow machine does not fail the test.
    EXPECT_GE(shown_at - began, std::chrono::milliseconds(3000));
    EXPECT_LT(shown_at - began, std::chrono::milliseconds(4000));
    EXPECT_TRUE(stopped_pressed);
    EXPECT_EQ(hook.messages, strings{"Are you sure you want to stop the process?"});
    // The two seconds cover up to 200 ms until the next look, the answered question and the module
    // noticing the request. A stop that is ignored would exceed them.
    EXPECT_LT(ended - shown_at, std::chrono::milliseconds(2000)) << "the stop ended the command";
    EXPECT_FALSE(slow->module()->is_done());
    EXPECT_TRUE(f.handler->worker_idle());
    ASSERT_NE(canvas->painted_at, clock_type::time_point{}) << "the canvas was repainted during the wait";
    // The refresh is asked for at 500 ms, so 1500 leaves a second of slack and still lies well
    // before the dialog at 3000. A paint that came only with the dialog would fail here.
    EXPECT_LT(canvas->painted_at - began, std::chrono::milliseconds(1500));
    EXPECT_TRUE(noting(slow->module())->never_on_interface_thread());
}

// Goes through the life of an icon: it starts empty, gets a module once, is found by that module,
// and passes its renaming on to it.
TEST(ModuleDiagram, IconsMakeTheirModulesLikeAModelAndAnswerForThem) {
    module_frame f;
    dg_diagicon* model = f.add(dg_family::processing, dg_module_type::calculator, 40, 40, "Classes");
    noting(model->module())->level = 9;
    dg_diagicon* icon = f.handler->add_module_icon();
    ASSERT_NE(icon, nullptr);
    // The copy takes the model's kind and parameters but not its exact name, which is made unique
    // in the diagram.
    dg_mod_gen* made = icon->create_module_like(model->module());
    ASSERT_NE(made, nullptr);
    // The request names another family and type, and still the first module comes back: the
    // arguments are ignored once the icon has one.
    EXPECT_EQ(icon->create_module(dg_family::map, dg_module_type::none), made) << "an icon makes its module once";
    EXPECT_EQ(noting(made)->level, 9) << "the model's parameters";
    EXPECT_EQ(f.label_of(icon), "Classes 2");
    EXPECT_EQ(made->observer(), icon);
    ASSERT_NE(icon->picture, nullptr);
    EXPECT_EQ(f.handler->find_icon_of_module(made), icon);
    EXPECT_EQ(f.handler->find_icon_of_module(nullptr), nullptr);
    EXPECT_EQ(f.handler->group()->count(), 2u);
    // The tooltip describes the ports; the label answers while the worker
    // runs.
    EXPECT_EQ(diagram_test::text_of(icon->get_tooltip_text()).rfind("Classes 2\n-----", 0), 0u);
    // A code the factory does not make leaves the icon without module.
    dg_diagicon* none = f.handler->add_module_icon();
    EXPECT_EQ(none->create_module(dg_family::processing, static_cast<dg_module_type>(509)), nullptr);
    // Without a module the icon refuses the user's actions. The handler's delete_icon below does
    // not depend on can_delete and still removes it.
    EXPECT_FALSE(none->can_delete() || none->can_rename() || none->can_link_to(icon));
    f.handler->delete_icon(none);
    // Renaming the icon renames the module.
    kel_string text("Quantiles", kel_charset_win);
    icon->set_label(&text, true);
    EXPECT_EQ(diagram_test::text_of(made->get_name()), "Quantiles");
}

// Every way to bring in or run a module is tried on a diagram whose worker is missing. Each one
// must return at once, since waiting for a command that nobody takes would never end.
TEST(ModuleDiagram, ADiagramWithoutWorkerTakesNoModuleAndSaysSo) {
    module_frame f(wxSize(300, 200), wxPoint(20, 20), module_frame::worker_kind::missing);
    ASSERT_EQ(f.handler->worker(), nullptr);
    ASSERT_EQ(f.listener.statuses.size(), 1u) << "the host is told as soon as it listens";
    EXPECT_NE(f.listener.statuses[0].find("worker thread could not be started"), std::string::npos);
    dg_diagicon* icon = f.handler->add_module_icon();
    ASSERT_NE(icon, nullptr);
    // The icon itself can be added; it is the module that is refused, which leaves the icon empty
    // until it is deleted below.
    EXPECT_EQ(icon->create_module(dg_family::map, dg_module_type::none), nullptr);
    EXPECT_EQ(f.listener.statuses.size(), 2u) << "and again for every module it refuses";
    EXPECT_FALSE(f.handler->run_command("ALLFROMNEED", nullptr)) << "nothing is posted to a missing worker";
    // Must return without a wait, and worker_idle must answer true with no worker, or code that
    // waits for idleness would hang.
    f.handler->recompute_needed();
    EXPECT_TRUE(f.handler->worker_idle());
    // Paste leaves no icon either.
    f.handler->delete_icon(icon);
    // The tree is put together by hand, because no module can be made here whose parameters could
    // be saved. The empty icon is already deleted, so the final count of 0 speaks for the paste
    // alone.
    kel_owned<kel_data_tree> root = kel_make<kel_data_tree>();
    kel_owned<kel_data_tree> module = kel_make<kel_data_tree>();
    ASSERT_TRUE(root && module);
    root->set_name("module_group");
    root->set_list_type(kel_dt_untyped_list);
    module->set_name("module");
    module->set_list_type(kel_dt_untyped_list);
    ASSERT_TRUE(module->set_child_integer("mod_type", 101));
    // The child is released only after add_child has succeeded; if the assertion fails, the
    // kel_owned still holds the tree and frees it.
    ASSERT_TRUE(root->add_child(module.get()));
    (void)module.release();
    EXPECT_EQ(f.handler->paste_modules(root.get()), 0u);
    EXPECT_EQ(f.handler->icons.count(), 0u);
}

}  // namespace
