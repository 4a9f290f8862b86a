// The module group and its worker: the five commands and the order they
// run modules in, failures passing down, stopping, progress, the error
// report, and the "module_group" tree.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/containers/list_view.h"
#include "base/containers/table.h"
#include "base/tree/data_tree.h"
#include "engine/factory/module_factory.h"
#include "engine/group/diagram_thread.h"
#include "tests/engine/owned_group.h"
#include "tests/engine/test_modules.h"
#include "tests/geometry/test_objects.h"

namespace mod_group_test {

namespace {

// Copies the messages in list order into plain strings, so that a test can compare the whole list
// at once and a mismatch prints readably.
std::vector<std::string> messages_of(const kel_error& e) {
    std::vector<std::string> out;
    for (const kel_string* message : kel_list_view<kel_string>(e.messages)) out.push_back(utf8(message));
    return out;
}

// A launched worker, stopped at the end of the test.
class worker {
public:
    worker() {
        EXPECT_TRUE(thread);
        EXPECT_TRUE(thread->group());
        EXPECT_TRUE(thread->launch());
    }
    // The stop request comes first, as the wait would otherwise last as long as the worker keeps
    // serving commands. The thread object is a member and is destroyed after this body, when the
    // worker has ended.
    ~worker() {
        thread->request_stop(false);
        thread->wait_for_end();
    }
    dg_mod_group* group() const { return thread->group(); }

    // Posts as the diagram does; the modules go into a new table.
    std::int32_t post(const char* name, std::initializer_list<dg_mod_gen*> modules = {}) {
        // A command without modules is posted with a null table, not an empty one. A table that is
        // made passes to the worker with the command, so it is not released here.
        kel_table* table = nullptr;
        if (modules.size() > 0) {
            table = kel_create<kel_table>(false);
            for (dg_mod_gen* m : modules) (void)table->append(m);
        }
        return thread->post_command_text(name, kel_charset_win, table, 2, false);
    }
    // Polls every millisecond until the id is no longer pending. An id counts as pending while its
    // command is queued and while it runs, so the results may be read from the test's thread once
    // this returns.
    void wait(std::int32_t id) const {
        while (thread->is_pending(id)) kel_sleep_ms(1);
    }
    // Posts and waits, so the modules' state is settled on return. ASSERT_NE needs a function
    // returning void and leaves only this function: if the post is refused, the test itself goes
    // on.
    void run(const char* name, std::initializer_list<dg_mod_gen*> modules = {}) {
        const std::int32_t id = post(name, modules);
        ASSERT_NE(id, 0);
        wait(id);
    }

    kel_owned<dg_thread> thread = kel_make<dg_thread>();
};

// The diagram of the command tests, made in a scrambled group order so that
// levels, not creation, decide the order:
//   A -> B, A -> C, B -> D, C -> D, D -> E (a diamond with a tail);
//   F -> G; H alone.
struct diagram {
    // The creation order D, B, A, E, C, G, H, F is the group order that breaks ties within a
    // level. Modules made with relay_ports need an input; A, F and H are sources. The modules keep
    // writing to this object's trace, so each command must have ended before the diagram goes out
    // of scope, which happens before the worker declared ahead of it is destroyed.
    explicit diagram(dg_mod_group* g) {
        d = make_module(g, "D", relay_ports(), &trace);
        b = make_module(g, "B", relay_ports(), &trace);
        a = make_module(g, "A", source_ports(), &trace);
        e = make_module(g, "E", relay_ports(), &trace);
        c = make_module(g, "C", relay_ports(), &trace);
        gg = make_module(g, "G", relay_ports(), &trace);
        h = make_module(g, "H", source_ports(), &trace);
        f = make_module(g, "F", source_ports(), &trace);
        // The first element names std::pair so that the type of the list can be deduced; the other
        // braces are then converted to it.
        for (auto [p, ch] : {std::pair{a, b}, {a, c}, {b, d}, {c, d}, {d, e}, {f, gg}})
            EXPECT_TRUE(link_modules(p, ch));
    }
    run_trace trace;
    test_module *a, *b, *c, *d, *e, *f, *gg, *h;
};

// The act starts from a diagram that was computed once, and expected lists what runs after that. A
// star after a name marks a module run through its parameter change.
struct command_case {
    const char* what;
    std::function<void(worker&, diagram&)> act;
    std::vector<std::string> expected;
};

TEST(group_commands, each_command_runs_the_right_modules_in_level_order) {
    const std::vector<command_case> cases = {
        {"ALLFROMROOT: roots first, then level by level, a level in group order",
         [](worker& w, diagram&) { w.run("ALLFROMROOT"); },
         {"A", "H", "F", "B", "C", "G", "D", "E"}},
        {"CONNECTED: the child and everything below it, never the parent",
         [](worker& w, diagram& x) {
             // The table holds the parent first and the child second. The link exists already; the
             // command decides what to run from the two entries alone.
             w.run("CONNECTED", {x.a, x.b});
         },
         {"B", "D", "E"}},
        {"DISCONNECTED: the child after the unlink",
         [](worker& w, diagram& x) {
             // D still has B as a parent after the unlink, so it can be computed again and E
             // follows. C, the former parent, is not run.
             x.c->unlink_child(x.d);
             w.run("DISCONNECTED", {x.c, x.d});
         },
         {"D", "E"}},
        {"NEWPARAM: the module after its parameter change, then those below, deepest last",
         [](worker& w, diagram& x) { w.run("NEWPARAM", {x.b}); },
         {"B*", "D", "E"}},
        {"ALLFROMNEED: the flagged modules and what lies below them, each once",
         [](worker& w, diagram& x) {
             // C and H are both flagged and no flagged module lies above them, so they share the
             // first level and group order puts C before H, unlike in ALLFROMROOT. D is not
             // flagged but lies below C. E is flagged and also lies below C, yet it runs once,
             // last.
             x.e->set_needs_recompute(true);
             x.c->set_needs_recompute(true);
             x.h->set_needs_recompute(true);
             w.run("ALLFROMNEED");
         },
         {"C", "H", "D", "E"}},
        {"ALLFROMNEED with nothing flagged", [](worker& w, diagram&) { w.run("ALLFROMNEED"); }, {}},
        {"a name that is no command", [](worker& w, diagram&) { w.run("RECOMPUTE"); }, {}},
        {"RUNMODULE: a module already done is not run again",
         [](worker& w, diagram& x) { w.run("RUNMODULE", {x.d}); },
         {}},
    };
    for (const command_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own worker and diagram, so flags set or links cut by one act cannot
        // reach the next.
        worker w;
        diagram x(w.group());
        // Everything computed once, as after loading, so that lazy getters
        // find their parents done.
        w.run("ALLFROMROOT");
        // Taking the trace also empties it, which keeps the eight runs of the first command out of
        // the comparison.
        x.trace.take();
        c.act(w, x);
        EXPECT_EQ(x.trace.take(), c.expected);
        // Positions in a group start at 1 and go up to count() inclusive.
        for (std::uint32_t i = 1; i <= w.group()->count(); ++i)
            EXPECT_EQ(w.group()->module_at(i)->get_level(), 0) << "marks are cleared after every command";
        EXPECT_FALSE(x.e->needs_recompute());
        // The result is 1 for the unknown command name too: it runs nothing and is not counted as
        // a failure.
        EXPECT_EQ(w.thread->get_result(), 1) << "a command without load problems succeeds";
        EXPECT_FALSE(w.thread->is_running());
        EXPECT_DOUBLE_EQ(w.thread->get_progress(), 0.0) << "no progress between commands";
    }
}

TEST(group_commands, running_one_module_runs_it_as_a_getter_would_and_nothing_below) {
    worker w;
    diagram x(w.group());
    // Nothing has run yet: D pulls its parents through their getters.
    w.run("RUNMODULE", {x.d});
    // A module enters the trace before it asks for its inputs, so the order is that of the calls:
    // D asks B, B asks A, then D asks C, which finds A already done. Levels play no part here.
    EXPECT_EQ(x.trace.take(), (std::vector<std::string>{"D", "B", "A", "C"}));
    EXPECT_TRUE(x.d->is_done());
    EXPECT_FALSE(x.e->is_done()) << "the child is left alone";
    EXPECT_EQ(w.thread->get_result(), 1);
    // A failed module is not run again either; one of another group not
    // at all.
    x.h->mode = test_module::behaviour::fail;
    w.run("RUNMODULE", {x.h});
    // The second request finds H failed and leaves it, so the trace below holds a single H.
    w.run("RUNMODULE", {x.h});
    EXPECT_EQ(x.trace.take(), (std::vector<std::string>{"H"}));
    owned_group other;
    test_module* stranger = make_module(other.get(), "Stranger", source_ports(), &x.trace);
    w.run("RUNMODULE", {stranger});
    EXPECT_TRUE(x.trace.take().empty());
}

// A host that only notes the modules handed to it.
class noting_host : public dg_group_host {
public:
    // Stands in for the diagram window: it runs nothing, so an empty trace proves that the group
    // handed the module over instead of computing it.
    void post_new_parameters(dg_mod_gen* module) override { handed.push_back(module); }
    std::vector<dg_mod_gen*> handed;
};

// The group decides by the calling thread and the host. Off the worker with a host set, the rerun
// is handed over; on the worker it runs at once even with a host; without a host it runs in the
// calling thread.
TEST(group_commands, a_rerun_asked_off_the_worker_goes_to_the_host) {
    worker w;
    diagram x(w.group());
    w.run("ALLFROMROOT");
    x.trace.take();
    noting_host host;
    w.group()->set_host(&host);
    // From this thread (the interface thread of the program): handed over,
    // nothing runs here.
    w.group()->run_after_parameter_change(x.b);
    EXPECT_EQ(host.handed, std::vector<dg_mod_gen*>{x.b});
    EXPECT_TRUE(x.trace.take().empty());
    EXPECT_FALSE(w.group()->on_worker());
    // The same call made by the worker's own command runs at once.
    w.run("NEWPARAM", {x.b});
    EXPECT_EQ(x.trace.take(), (std::vector<std::string>{"B*", "D", "E"}));
    // Still the one entry from the first call: the command did not pass B to the host a second
    // time.
    EXPECT_EQ(host.handed.size(), 1u);
    // The host is a local declared after the worker and is destroyed before it, so the group must
    // let go of it before the test ends.
    w.group()->set_host(nullptr);
    // Without host (tests, batch runs) the call runs where it is made.
    w.group()->run_after_parameter_change(x.c);
    // No wait is needed, as the call above ran the three modules in this thread before it
    // returned.
    EXPECT_EQ(x.trace.take(), (std::vector<std::string>{"C*", "D", "E"}));
}

TEST(group_commands, counters_tell_how_many_modules_the_command_marked) {
    worker w;
    diagram x(w.group());
    w.run("ALLFROMROOT");
    // The counters keep the numbers of the last command after it has ended, and the next command
    // starts them afresh: 8 for the whole diagram, then 3 for B, D and E.
    EXPECT_EQ(w.group()->total_to_run(), 8);
    EXPECT_EQ(w.group()->number_run(), 8);
    w.run("NEWPARAM", {x.b});
    EXPECT_EQ(w.group()->total_to_run(), 3);
    EXPECT_EQ(w.group()->number_run(), 3);
    EXPECT_EQ(w.group()->running_module(), nullptr);
}

TEST(group_commands, a_child_that_lost_its_required_input_fails_incomplete) {
    worker w;
    diagram x(w.group());
    w.run("ALLFROMROOT");
    // G has relay ports and F was its one parent, so after the unlink its required input is empty.
    x.f->unlink_child(x.gg);
    w.run("DISCONNECTED", {x.f, x.gg});
    EXPECT_TRUE(x.gg->has_failed());
    // The reason stands in the details, while the message list holds just the line naming the
    // module.
    EXPECT_EQ(utf8(x.gg->details), "The module is not completely connected\n");
    EXPECT_EQ(messages_of(*x.gg), std::vector<std::string>{"An error occurred in module 'G'"});
    EXPECT_TRUE(w.group()->has_problems());
}

TEST(group_commands, failed_parents_stop_their_children_with_the_module_error) {
    worker w;
    diagram x(w.group());
    // One failing root is enough to fail A, B, C, D and E, while the branch from F to G and the
    // lone H must come through unharmed.
    x.a->mode = test_module::behaviour::fail;
    w.run("ALLFROMROOT");
    // A ran once: the getters of B and C do not run a failed module again.
    EXPECT_EQ(x.trace.take(), (std::vector<std::string>{"A", "H", "F", "B", "C", "G", "D", "E"}));
    EXPECT_EQ(x.a->computes, 1);
    for (test_module* m : {x.a, x.b, x.c, x.d, x.e}) {
        SCOPED_TRACE(m->name_text());
        EXPECT_TRUE(m->has_failed());
        EXPECT_FALSE(m->is_done());
        // The line naming the module is added last, after whatever the compute itself reported,
        // hence back(). For B the earlier message is the missing input.
        EXPECT_EQ(messages_of(*m).back(), "An error occurred in module '" + m->name_text() + "'");
    }
    EXPECT_EQ(messages_of(*x.b),
              (std::vector<std::string>{"err_test_missing_input", "An error occurred in module 'B'"}));
    for (test_module* m : {x.f, x.gg, x.h}) EXPECT_TRUE(m->is_done());
    // F gives 1 and the relay adds 1 to the sum of its inputs.
    EXPECT_EQ(x.gg->value(), 2.0);
    EXPECT_EQ(w.thread->get_result(), 1) << "module failures are reported by the modules, not the command";

    // Rerunning A has to clear the failures of everything below it as well. The values are then A
    // = 1, B = C = 2, D = 5 and E = 6.
    x.a->mode = test_module::behaviour::succeed;
    w.run("NEWPARAM", {x.a});
    EXPECT_FALSE(w.group()->has_problems());
    EXPECT_EQ(x.e->value(), 6.0);  // 1 + D, D = 1 + B + C, B = C = 1 + A, A = 1
}

// Where a cascade of failures starts: the failed modules none of whose
// parents failed, in group order (D, E fail only through A; C's own failure
// is explained by A as well). A module not yet linked to the input it
// needs was not computed: no source, nor are the modules below it.
TEST(group_commands, failure_sources_are_the_failed_modules_no_failed_parent_explains) {
    // The arrange step changes the diagram before its first command, so in every case the modules
    // run for the first time in the state it leaves.
    struct source_case {
        const char* what;
        std::function<void(diagram&)> arrange;
        std::vector<std::string> sources;
    };
    const source_case cases[] = {
        {"none fails", [](diagram&) {}, {}},
        {"the root fails", [](diagram& x) { x.a->mode = test_module::behaviour::fail; }, {"A"}},
        {"a root and a child below it fail",
         [](diagram& x) {
             // C is set to fail by itself, but its parent A has failed too, so C is not listed.
             x.a->mode = test_module::behaviour::fail;
             x.c->mode = test_module::behaviour::fail;
         },
         {"A"}},
        {"two separate branches fail",
         [](diagram& x) {
             // C also brings down D and E, which its failure explains. G has a healthy parent in F
             // and is a source of its own; C comes first because it was created before G.
             x.c->mode = test_module::behaviour::fail;
             x.gg->mode = test_module::behaviour::fail;
         },
         {"C", "G"}},
        {"a lone module fails", [](diagram& x) { x.h->mode = test_module::behaviour::fail; }, {"H"}},
        {"a module lacks its required input",
         [](diagram& x) {
             // B and C lose their only input, and D and E depend on them. None of the four counts
             // as a source, so the list is empty although no result reached E.
             x.a->unlink_child(x.b);
             x.a->unlink_child(x.c);
         },
         {}},
        {"a module lacks its input and a root fails",
         [](diagram& x) {
             // G is left unconnected and stays out of the list; H fails in its own compute and is
             // the one source.
             x.f->unlink_child(x.gg);
             x.h->mode = test_module::behaviour::fail;
         },
         {"H"}},
    };
    for (const source_case& c : cases) {
        SCOPED_TRACE(c.what);
        worker w;
        diagram x(w.group());
        c.arrange(x);
        w.run("ALLFROMROOT");
        std::vector<std::string> names;
        for (dg_mod_gen* m : w.group()->failure_sources()) names.push_back(static_cast<test_module*>(m)->name_text());
        EXPECT_EQ(names, c.sources);
    }
}

TEST(group_commands, a_stop_request_ends_a_long_compute_and_drops_queued_commands) {
    worker w;
    run_trace trace;
    test_module* slow = make_module(w.group(), "Slow", source_ports(), &trace);
    test_module* next = make_module(w.group(), "Next", source_ports(), &trace);
    slow->mode = test_module::behaviour::wait_for_stop;
    // Posted without waiting: Slow computes until it is told to stop, so run() would never return
    // here. The loop below makes sure the compute has begun before anything is queued or
    // cancelled.
    const std::int32_t running = w.post("ALLFROMROOT");
    while (!slow->computing) kel_sleep_ms(1);
    // Queued behind the running command; their tables go with them.
    const std::int32_t queued1 = w.post("NEWPARAM", {next});
    const std::int32_t queued2 = w.post("CONNECTED", {slow, next});
    // Acts on both sides of the queue: the running compute is asked to stop, and the two commands
    // behind it are dropped. The dropped ids must stop being pending as well, or the waits below
    // would hang.
    w.thread->cancel_pending(false);
    w.wait(running);
    w.wait(queued1);
    w.wait(queued2);
    EXPECT_TRUE(slow->has_failed());
    // Next appears without a star, so it was run by the first command, which went on after Slow
    // failed. Had the queued NEWPARAM been carried out, the trace would also hold a starred Next.
    EXPECT_EQ(trace.take(), (std::vector<std::string>{"Slow", "Next"}));
    // The worker still takes new commands.
    slow->mode = test_module::behaviour::succeed;
    w.run("NEWPARAM", {slow});
    EXPECT_TRUE(slow->is_done());
    EXPECT_EQ(trace.take(), std::vector<std::string>{"Slow*"});
}

TEST(group_commands, suspended_group_runs_nothing) {
    worker w;
    diagram x(w.group());
    // Commands are still accepted and finish while the group is suspended, otherwise run() would
    // hang; they just compute no module.
    w.group()->set_suspended(true);
    w.run("ALLFROMROOT");
    w.run("NEWPARAM", {x.b});
    EXPECT_TRUE(x.trace.take().empty());
    w.group()->set_suspended(false);
}

// ---- error report

TEST(group_report, lists_headlines_then_messages_and_details_escaped) {
    owned_group g;
    // With no problem in any module the report is the bare frame. The function returns a new
    // string, which kel_owned releases.
    EXPECT_EQ(utf8(kel_owned<kel_string>(g->error_report_html()).get()), "<html><body></body></html>");
    // Has neither headline nor message, so its name must not occur in the report below.
    test_module* quiet = make_module(g.get(), "Quiet", source_ports());
    test_module* head = make_module(g.get(), "Head<1>", source_ports());
    test_module* relay = make_module(g.get(), "R&D");
    (void)quiet;
    // A headline and an error are kept apart: this module appears twice in the report, first among
    // the headlines, then with its message.
    head->set_headline("err_test_headline");
    head->add_error("err_test_first");
    relay->run();  // fails: not connected
    EXPECT_TRUE(g->has_problems());
    kel_owned<kel_string> report(g->error_report_html());
    // All headlines come before the first message block. Names are escaped wherever they appear,
    // also inside the message text of the second module, and the newline that ends the details
    // turns into a line break.
    EXPECT_EQ(utf8(report.get()),
              "<html><body>"
              "<b><big>Head&lt;1&gt; : <font color='#FF0000'>err_test_headline</font></big></b><br><hr>"
              "<b>Head&lt;1&gt;</b> : <br>err_test_first<br><hr>"
              "<b>R&amp;D</b> : <br>An error occurred in module 'R&amp;D'<br>"
              "<p><font color='#707070'>Additional information : <br>The module is not completely connected<br>"
              "</font></p><hr>"
              "</body></html>");
}

// ---- trees

// A factory that builds the test classes: 101 inputs and 103/501 relays.
struct test_factory {
    test_factory() {
        EXPECT_TRUE(builder.register_module(dg_family::map, dg_module_type::none, tq_make_module<test_source>));
        EXPECT_TRUE(
            builder.register_module(dg_family::processing, dg_module_type::calculator, tq_make_module<test_relay>));
    }
    tq_mod_builder builder;
};

// Goes through the builder, not make_module, so that the module carries a code from which a load
// can make it again. A refused code gives null, which the caller has to check; the cast holds
// because the factory here makes test classes.
test_module* build(dg_mod_group* g, tq_mod_builder& b, dg_family family, dg_module_type type, const char* name) {
    auto* m = static_cast<test_module*>(b.create_module(family, type, g));
    if (m) m->rename(name);
    return m;
}

// Links the modules of a loaded group from their parent positions.
void link_loaded(dg_mod_group* g) {
    // Loading leaves the links as a list of 1-based parent positions ended by 0. They can be
    // resolved only when all modules exist, since a parent may come later in the group than its
    // child. A position beyond the count ends the walk before module_at is asked for it.
    for (std::uint32_t i = 1; i <= g->count(); ++i) {
        dg_mod_gen* m = g->module_at(i);
        for (const std::uint16_t* p = m->parent_positions(); *p != 0 && *p <= g->count(); ++p)
            ASSERT_TRUE(link_modules(g->module_at(*p), m));
    }
}

TEST(group_tree, saves_and_reloads_modules_links_and_extra_data) {
    test_factory factory;
    owned_group g;
    g->set_builder(&factory.builder);
    // Created before its parents, so it takes position 1 and its parents 2 and 3: the saved links
    // point forward. The quotes in the name test how the text form treats them.
    test_module* relay =
        build(g.get(), factory.builder, dg_family::processing, dg_module_type::calculator, "Sum \"of\" both");
    test_module* map = build(g.get(), factory.builder, dg_family::map, dg_module_type::none, "Map");
    test_module* other = build(g.get(), factory.builder, dg_family::map, dg_module_type::none, "Other");
    ASSERT_TRUE(relay && map && other);
    ASSERT_TRUE(link_modules(other, relay));
    ASSERT_TRUE(link_modules(map, relay));

    // A tree with the extra data first, as an older file may have it.
    kel_owned<kel_data_tree> saved(g->to_tree());
    ASSERT_TRUE(saved);
    EXPECT_EQ(utf8(saved->name), "module_group");
    ASSERT_EQ(saved->child_count(), 3u);
    kel_data_tree* extra = kel_create<kel_data_tree>();
    extra->set_name("specific_data");
    extra->set_list_type(kel_dt_untyped_list);
    EXPECT_TRUE(extra->set_child_integer("zoom", 3));
    (void)saved->insert_after(nullptr, extra);
    // Insertion after null makes the node the first child. Its parent and level are set by hand;
    // level 1 is that of every direct child of the root, as in the line texts further down. From
    // here on the saved tree owns the node.
    extra->parent = saved.get();
    extra->set_level(1);
    kel_owned<kel_data_tree> read(through_text(saved.get()));
    ASSERT_TRUE(read);

    owned_group loaded;
    // The builder has to be set before the load, as from_tree makes the modules through it.
    loaded->set_builder(&factory.builder);
    ASSERT_TRUE(loaded->from_tree(read.get()));
    ASSERT_EQ(loaded->count(), 3u);
    ASSERT_TRUE(loaded->extra_data());
    EXPECT_EQ(loaded->extra_data()->get_child_integer("zoom"), 3);
    EXPECT_FALSE(loaded->has_error || loaded->has_detail);
    link_loaded(loaded.get());
    auto* copy = static_cast<test_module*>(loaded->module_at(1));
    EXPECT_EQ(copy->name_text(), "Sum 'of' both") << "the tree's own quoting";
    EXPECT_EQ(copy->family(), dg_family::processing);
    EXPECT_EQ(copy->parent_count(), 2u);

    // Saving again writes the modules first and the extra data last, and
    // otherwise the same tree.
    kel_owned<kel_data_tree> again(loaded->to_tree());
    ASSERT_TRUE(again);
    ASSERT_EQ(again->child_count(), 4u);
    EXPECT_EQ(utf8(again->child_at(4)->name), "specific_data");
    // The extra data stands first in one tree and last in the other, so it is removed from both
    // before they are compared.
    saved->delete_child(extra);
    again->delete_child(again->child_at(4));
    // The saved tree makes the same trip through text as the loaded one did. Without it the names
    // would differ, with double quotes on one side and single quotes on the other.
    kel_owned<kel_data_tree> saved_back(through_text(saved.get()));
    EXPECT_TRUE(again->equals(saved_back.get()));

    // And the loaded diagram computes like the original.
    loaded->run_all();
    // Two sources of 1 each plus the relay's own 1; a lost link would show as a smaller value.
    EXPECT_EQ(copy->value(), 3.0);
}

TEST(group_tree, an_empty_group_tree_loads_nothing) {
    test_factory factory;
    owned_group g;
    g->set_builder(&factory.builder);
    kel_owned<kel_data_tree> tree = kel_make<kel_data_tree>();
    // The name and the list type must be right even for an empty tree, because from_tree checks
    // the root before it looks at children.
    tree->set_name("module_group");
    tree->set_list_type(kel_dt_untyped_list);
    EXPECT_TRUE(g->from_tree(tree.get()));
    EXPECT_EQ(g->count(), 0u);
}

// Tree texts in the document's line form: level, blanks, name, type, value.
std::string group_text(const std::string& modules, const char* root = "module_group untyped_list") {
    return std::string("0  ") + root + " \"\"\n" + modules;
}
// Writes one module at level 1 with its fields at level 2 and an empty parent list. A null name
// leaves out the mod_name line, which makes the parameters fail to load after the module itself
// was created.
std::string module_text(int family, int type, const char* name, const char* extra = "") {
    return std::string("1    module untyped_list \"\"\n") + "2      mod_type integer \"" + std::to_string(family) +
           "\"\n" + "2      mod_subtype integer \"" + std::to_string(type) + "\"\n" +
           (name ? std::string("2      mod_name string \"") + name + "\"\n" : std::string()) +
           "2      mod_dads integer_list \"\"\n" + extra;
}

struct damaged_case {
    const char* what;
    std::string text;
    std::string details;
};

TEST(group_tree, a_damaged_tree_is_refused_and_only_what_it_made_is_deleted) {
    // Two loadable modules precede the damage, so the load has already made something it must take
    // back, and the element number reported is 3.
    const std::string two_good = module_text(101, 0, "M1") + module_text(103, 501, "M2");
    // A wrong root is refused before any element is counted, so no line says where loading
    // stopped. The count includes extra data: one such element plus two modules puts the second
    // extra data at 4. Code 103/509 is unknown and gets the group's line alone, while 104/615 has
    // a name, so the factory's line comes before it.
    const std::vector<damaged_case> cases = {
        {"a root that is no list", "0  module_group integer \"1\"\n", "err_load_tree_grouptype\n"},
        {"a root of another name", group_text(module_text(101, 0, "M1"), "diagram untyped_list"),
         "err_load_tree_grouptag\n"},
        {"a module that is no list", group_text(two_good + "1    module string \"x\"\n"),
         "err_load_tree_modtype\nLoad group :: loading stopped at element number '3'\n"},
        {"an element of another name", group_text(two_good + "1    modules untyped_list \"\"\n"),
         "err_load_tree_modtag\nLoad group :: loading stopped at element number '3'\n"},
        {"a second extra data",
         group_text("1    specific_data untyped_list \"\"\n" + two_good + "1    specific_data untyped_list \"\"\n"),
         "err_load_tree_modtag\nLoad group :: loading stopped at element number '4'\n"},
        {"a module without family",
         group_text(two_good + "1    module untyped_list \"\"\n2      mod_subtype integer \"0\"\n"),
         "Load group :: error loading type for module number '3'\nLoad group :: loading stopped at element number "
         "'3'\n"},
        {"a sub-type that is no number",
         group_text(two_good + "1    module untyped_list \"\"\n2      mod_type integer \"103\"\n"
                               "2      mod_subtype string \"x\"\n"),
         "Load group :: error loading sub-type for module number '3'\nLoad group :: loading stopped at element number "
         "'3'\n"},
        {"a code no module has", group_text(two_good + module_text(103, 509, "M3")),
         "Load group :: error creating module number '3', type=103/509\n"
         "Load group :: loading stopped at element number '3'\n"},
        {"a module this build lacks", group_text(two_good + module_text(104, 615, "M3")),
         "The module 'Sea urchins' (104/615) is not available in this version\n"
         "Load group :: error creating module number '3', type=104/615\n"
         "Load group :: loading stopped at element number '3'\n"},
        {"parameters that do not load", group_text(two_good + module_text(103, 501, nullptr)),
         "Load group :: error reading parameters for the module number '3' ()\n"
         "Load group :: loading stopped at element number '3'\n"},
    };
    for (const damaged_case& c : cases) {
        SCOPED_TRACE(c.what);
        test_factory factory;
        owned_group g;
        g->set_builder(&factory.builder);
        // Made before the load, so the checks can tell the modules that from_tree created from the
        // one the group held already.
        test_module* before = build(g.get(), factory.builder, dg_family::map, dg_module_type::none, "Before");
        kel_error errors;
        // The text itself must parse: the damage lies in the meaning of the nodes, and from_tree
        // is what has to refuse it.
        kel_owned<kel_data_tree> tree(kel_data_tree_read_memory(c.text.data(), c.text.size(), &errors));
        ASSERT_TRUE(tree) << utf8(kel_owned<kel_string>(errors.make_text_report(nullptr)).get());
        EXPECT_FALSE(g->from_tree(tree.get()));
        EXPECT_EQ(g->count(), 1u);
        EXPECT_EQ(g->module_at(1), before) << "what the group held stays";
        // Holds for the case with two extra data elements too: the first was accepted before the
        // load failed and must not stay behind.
        EXPECT_EQ(g->extra_data(), nullptr);
        EXPECT_EQ(utf8(g->details), c.details);
        // The message is the same for every kind of damage; the details carry the cause, from the
        // innermost line outwards.
        EXPECT_EQ(messages_of(*g.get()), std::vector<std::string>{"Error while loading the group of modules"});
        EXPECT_TRUE(g->has_error);
    }
}

TEST(group_tree, a_group_without_factory_loads_no_module) {
    owned_group g;
    // The same 101/0 module loads in a group that has the test factory, so the missing builder is
    // what makes this load fail.
    const std::string text = group_text(module_text(101, 0, "M1"));
    kel_error errors;
    kel_owned<kel_data_tree> tree(kel_data_tree_read_memory(text.data(), text.size(), &errors));
    ASSERT_TRUE(tree);
    EXPECT_FALSE(g->from_tree(tree.get()));
    EXPECT_EQ(g->count(), 0u);
}

TEST(group_tree, after_a_failed_load_the_commands_report_failure) {
    test_factory factory;
    // Declared after the factory and so destroyed before it: the group never holds a builder that
    // is already gone.
    worker w;
    w.group()->set_builder(&factory.builder);
    const std::string text = group_text(module_text(103, 509, "M1"));
    kel_error errors;
    kel_owned<kel_data_tree> tree(kel_data_tree_read_memory(text.data(), text.size(), &errors));
    ASSERT_TRUE(tree);
    EXPECT_FALSE(w.group()->from_tree(tree.get()));
    w.run("ALLFROMROOT");
    // The group is empty after the refused load, so no module could have failed; the 0 comes from
    // the load error the group still carries.
    EXPECT_EQ(w.thread->get_result(), 0);
}

TEST(group_modules, positions_follow_group_order_and_modules_leave_when_deleted) {
    owned_group g;
    test_module* a = make_module(g.get(), "A", source_ports());
    test_module* b = make_module(g.get(), "B", source_ports());
    test_module* c = make_module(g.get(), "C", source_ports());
    EXPECT_EQ(g->index_of(c), 3);
    // Deleting a module takes it out of its group, and the positions close up: C moves from 3 to
    // 2. Positions must therefore not be kept across a deletion.
    kel_object::discard(b);
    EXPECT_EQ(g->count(), 2u);
    EXPECT_EQ(g->index_of(c), 2);
    // Zero means not in this group, which is free for that use because positions start at 1.
    EXPECT_EQ(g->index_of(nullptr), 0);
    owned_group other;
    // The move does both halves: A leaves the first group and is appended to the other, where it
    // is the first module.
    a->set_group(other.get());
    EXPECT_EQ(g->index_of(a), 0);
    EXPECT_EQ(other->index_of(a), 1);
    EXPECT_EQ(a->group(), other.get());
}

}  // namespace

}  // namespace mod_group_test
