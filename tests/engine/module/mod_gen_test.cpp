// The module base: link rules, the run protocol with its flags and
// messages, the description, the parameter tree and the data sheet
// hand-over.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/containers/list_view.h"
#include "base/tree/data_tree.h"
#include "tests/engine/test_modules.h"
#include "tests/geometry/test_objects.h"

namespace mod_gen_test {

namespace {

// Returns the texts of the error's messages in list order, so that a test compares their number,
// order and wording with a single expected vector.
std::vector<std::string> messages_of(const kel_error& e) {
    std::vector<std::string> out;
    for (const kel_string* message : kel_list_view<kel_string>(e.messages)) out.push_back(utf8(message));
    return out;
}

// ---- link rules

struct link_case {
    const char* what;
    // Builds the situation in the group; answers (candidate parent, child).
    std::function<std::pair<test_module*, test_module*>(dg_mod_group*)> build;
    // The answer expected from both ends of the link: from accepts_parent on the child and from
    // can_feed on the parent.
    bool accepted;
};

// An input entry holds its type, then how many parents of it are required and how many more are
// optional; the last two numbers are the least and the greatest total. Here one map is required
// and one numeric parent is optional, in a total of 1 to 5. A single numeric parent thus reaches
// the least total while the map is still missing.
port_spec map_and_numeric_ports() {
    return {dg_data_type::numeric, {{dg_data_type::map, 1, 0}, {dg_data_type::numeric, 0, 1}}, 1, 5};
}

// Any number of optional numeric parents, up to the maximum total.
port_spec numeric_ports(std::uint16_t maximum) {
    // With dg_unlimited the count for the numeric type refuses no parent, so a refusal in the
    // cases using this spec comes from the maximum total or from the fixed limit of 100 parents.
    return {dg_data_type::numeric, {{dg_data_type::numeric, 0, dg_unlimited}}, 0, maximum};
}

// Each call makes another module, though under the same name. Several parents made here are
// therefore different parents, and a refusal after the first is not the one for linking the same
// parent twice.
test_module* numeric_source(dg_mod_group* g) { return make_module(g, "src", source_ports()); }
test_module* map_source(dg_mod_group* g) { return make_module(g, "map", {dg_data_type::map, {}, 0, 0}); }

// The title names the rule a case is about. The builder first makes the links that bring the
// module up to that rule's limit, then answers a pair that is not yet asked about, with the parent
// first.
TEST(module_links, rules_refuse_in_order) {
    const std::vector<link_case> cases = {
        {"a numeric parent for a relay",
         [](dg_mod_group* g) {
             return std::pair{numeric_source(g), make_module(g, "c")};
         },
         true},
        {"the same parent twice",
         [](dg_mod_group* g) {
             test_module* p = numeric_source(g);
             test_module* c = make_module(g, "c");
             // The link is checked here because a failure to make it would leave the pair
             // unlinked, and the question below would then be about a plain first link.
             EXPECT_TRUE(link_modules(p, c));
             return std::pair{p, c};
         },
         false},
        {"a 101st parent, although the count and the total allow more",
         [](dg_mod_group* g) {
             // The maximum total is 300 and the numeric count is unlimited, so after 100 links
             // neither of them stands in the way of one more. What refuses parent 101 is the limit
             // on the number of parents itself.
             test_module* c = make_module(g, "c", numeric_ports(300));
             for (int i = 0; i < 100; ++i) EXPECT_TRUE(link_modules(numeric_source(g), c));
             return std::pair{numeric_source(g), c};
         },
         false},
        {"the module itself",
         [](dg_mod_group* g) {
             test_module* c = make_module(g, "c");
             return std::pair{c, c};
         },
         false},
        {"a module below it (a cycle)",
         [](dg_mod_group* g) {
             test_module* a = make_module(g, "a");
             test_module* b = make_module(g, "b");
             test_module* c = make_module(g, "c");
             // The links run from a to b to c. Taking c as a parent of a would close the ring,
             // although a and c have no direct link, so the check has to look further than the
             // immediate parents and children.
             EXPECT_TRUE(link_modules(a, b));
             EXPECT_TRUE(link_modules(b, c));
             return std::pair{c, a};
         },
         false},
        {"a parent that produces nothing",
         [](dg_mod_group* g) {
             return std::pair{make_module(g, "p", {dg_data_type::none, {}, 0, 0}), make_module(g, "c")};
         },
         false},
        {"a map where one map is required",
         [](dg_mod_group* g) {
             return std::pair{map_source(g), make_module(g, "c", map_and_numeric_ports())};
         },
         true},
        {"a second map where one is required and none optional",
         [](dg_mod_group* g) {
             // One required and none optional make one map in total. The first map fills that
             // place, and the second is refused although the module has 1 parent of the 5 its
             // total allows.
             test_module* c = make_module(g, "c", map_and_numeric_ports());
             EXPECT_TRUE(link_modules(map_source(g), c));
             return std::pair{map_source(g), c};
         },
         false},
        {"a second optional numeric parent where one is optional",
         [](dg_mod_group* g) {
             // The optional numeric parent can be linked before the required map. The second one
             // is refused by its type's count of 0 + 1, with the total still at 1 of 5.
             test_module* c = make_module(g, "c", map_and_numeric_ports());
             EXPECT_TRUE(link_modules(numeric_source(g), c));
             return std::pair{numeric_source(g), c};
         },
         false},
        {"a type the module takes no parent of",
         [](dg_mod_group* g) {
             return std::pair{make_module(g, "t", {dg_data_type::text, {}, 0, 0}), make_module(g, "c")};
         },
         false},
        {"a fourth parent when the maximum total is 3",
         [](dg_mod_group* g) {
             // Three links fill the maximum total of 3. The numeric count is unlimited, so the
             // total alone refuses the fourth.
             test_module* c = make_module(g, "c", numeric_ports(3));
             for (int i = 0; i < 3; ++i) EXPECT_TRUE(link_modules(numeric_source(g), c));
             return std::pair{numeric_source(g), c};
         },
         false},
        {"any parent when the maximum total is 0",
         [](dg_mod_group* g) {
             // The spec does list numeric as an input type, without limit; the maximum total of 0
             // still refuses the first parent.
             return std::pair{numeric_source(g), make_module(g, "c", numeric_ports(0))};
         },
         false},
    };
    for (const link_case& c : cases) {
        SCOPED_TRACE(c.what);
        // A group per case keeps the modules and links of one case out of the next.
        owned_group g;
        auto [parent, child] = c.build(g.get());
        ASSERT_TRUE(parent && child);
        const std::uint32_t parents_before = child->parent_count();
        // The same question is put from both ends. The two answers must agree, or a link could be
        // offered from one module and refused by the other.
        EXPECT_EQ(child->accepts_parent(parent), c.accepted);
        EXPECT_EQ(parent->can_feed(child), c.accepted);
        // A question never changes the links.
        EXPECT_EQ(child->parent_count(), parents_before);
    }
}

// Inputs are complete when two conditions hold together: the total has reached its minimum, and
// the required number of parents of each type is there. The module c below meets the first without
// the second; the module two has no required type and waits for its total.
TEST(module_links, inputs_complete_counts_totals_and_required_types) {
    owned_group g;
    test_module* source = make_module(g.get(), "input", source_ports());
    EXPECT_TRUE(source->inputs_complete());  // no total, nothing required

    test_module* c = make_module(g.get(), "c", map_and_numeric_ports());
    EXPECT_FALSE(c->inputs_complete());
    ASSERT_TRUE(link_modules(numeric_source(g.get()), c));
    EXPECT_FALSE(c->inputs_complete()) << "the total is reached but the map is missing";
    ASSERT_TRUE(link_modules(map_source(g.get()), c));
    EXPECT_TRUE(c->inputs_complete());
    // The counts are indexed by the code of the data type, which is why dg_code turns the type
    // into the index.
    dg_type_counts counts;
    c->count_parents_by_type(counts);
    EXPECT_EQ(counts[dg_code(dg_data_type::map)], 1);
    EXPECT_EQ(counts[dg_code(dg_data_type::numeric)], 1);
    EXPECT_TRUE(c->has_parent_of_type(dg_data_type::map));
    EXPECT_FALSE(c->has_parent_of_type(dg_data_type::text));

    // No numeric parent is required by type, but the least total is 2: one parent leaves the
    // inputs incomplete and the second completes them.
    test_module* two =
        make_module(g.get(), "two", {dg_data_type::numeric, {{dg_data_type::numeric, 0, dg_unlimited}}, 2, 5});
    ASSERT_TRUE(link_modules(numeric_source(g.get()), two));
    EXPECT_FALSE(two->inputs_complete()) << "below the minimum total";
    ASSERT_TRUE(link_modules(numeric_source(g.get()), two));
    EXPECT_TRUE(two->inputs_complete());
}

// The chain is a to b to c. Unlinking c from b takes the entry out of both modules, while
// forget_links empties b alone. After it, a still counts b as a child and the group still lists 3
// modules, so whoever calls it has to deal with those other entries.
TEST(module_links, unlink_child_removes_both_sides_and_forget_links_only_this_side) {
    owned_group g;
    test_module* a = make_module(g.get(), "a", source_ports());
    test_module* b = make_module(g.get(), "b");
    test_module* c = make_module(g.get(), "c");
    ASSERT_TRUE(link_modules(a, b));
    ASSERT_TRUE(link_modules(b, c));
    b->unlink_child(c);
    EXPECT_EQ(b->child_count(), 0u);
    EXPECT_EQ(c->parent_count(), 0u);
    b->unlink_child(c);  // no link: nothing happens

    b->forget_links();
    EXPECT_EQ(b->parent_count(), 0u);
    EXPECT_EQ(b->group(), nullptr);
    EXPECT_EQ(a->child_count(), 1u) << "the other end keeps its entry";
    EXPECT_EQ(g->count(), 3u) << "the group's list is not touched";
}

// ---- run protocol

TEST(module_run, incomplete_inputs_fail_without_computing) {
    owned_group g;
    test_module* m = make_module(g.get(), "Relay");
    recording_observer observer;
    m->set_observer(&observer);
    m->set_needs_recompute(true);
    // Read after set_needs_recompute(true), which may itself have told the observer, so that the
    // difference further down counts the calls of the run alone.
    const int recompute_calls = observer.recompute_calls;

    m->run();
    // The missing parent is found before the compute step, so neither the module's counter nor the
    // observer's moves. The run still ends in a definite state: failed, not done, no longer asking
    // for a recompute, result 0 and progress at 100. The reason goes to the details, and the
    // message list holds the general error naming the module.
    EXPECT_EQ(m->computes, 0);
    EXPECT_EQ(observer.run_calls, 0);
    EXPECT_TRUE(m->has_failed());
    EXPECT_FALSE(m->is_done());
    EXPECT_FALSE(m->needs_recompute());
    EXPECT_EQ(observer.recompute_calls, recompute_calls + 1);
    EXPECT_FALSE(m->run_in_progress());
    EXPECT_FALSE(m->is_running());
    EXPECT_EQ(m->get_result(), 0);
    EXPECT_DOUBLE_EQ(m->get_progress(), 100.0);
    EXPECT_TRUE(m->has_detail);
    EXPECT_EQ(utf8(m->details), "The module is not completely connected\n");
    EXPECT_EQ(messages_of(*m), std::vector<std::string>{"An error occurred in module 'Relay'"});
}

TEST(module_run, compute_failure_keeps_its_messages_before_the_module_error_and_clears_results) {
    owned_group g;
    test_module* m = make_module(g.get(), "Src", source_ports());
    recording_observer observer;
    m->set_observer(&observer);
    // A successful run comes first so that there are values to lose. Without it, the empty values
    // slot after the failure would prove nothing.
    m->run();
    ASSERT_TRUE(m->is_done());
    ASSERT_NE(m->values_slot(), nullptr);

    m->mode = test_module::behaviour::fail;
    m->run();
    // One call for the successful run and one for the failed one. A run refused for incomplete
    // inputs is not counted, as it does not reach the compute step.
    EXPECT_EQ(observer.run_calls, 2) << "the observer hears every compute";
    EXPECT_TRUE(m->has_failed());
    EXPECT_FALSE(m->is_done());
    EXPECT_EQ(m->values_slot(), nullptr);
    EXPECT_EQ(messages_of(*m),
              (std::vector<std::string>{"err_test_compute_failed", "An error occurred in module 'Src'"}));

    // The next success must leave nothing of the failure behind: the error and detail flags go
    // down, the message list is empty and the result is 1.
    m->mode = test_module::behaviour::succeed;
    m->run();
    EXPECT_FALSE(m->has_failed());
    EXPECT_TRUE(m->is_done());
    EXPECT_FALSE(m->has_error);
    EXPECT_FALSE(m->has_detail);
    EXPECT_EQ(m->messages->count(), 0u);
    EXPECT_EQ(m->get_result(), 1);
}

TEST(module_run, a_run_while_running_only_clears_results) {
    owned_group g;
    test_module* m = make_module(g.get(), "M", source_ports());
    // The failed run leaves a state that can be recognised: one compute, the failed flag and some
    // messages. The mode then changes to succeed, so a compute slipping through the running flag
    // would show, as it would raise the count to 2 and clear the failure.
    m->mode = test_module::behaviour::fail;
    m->run();
    m->mode = test_module::behaviour::succeed;
    ASSERT_TRUE(m->has_failed());
    const std::size_t messages = m->messages->count();
    m->set_needs_recompute(true);
    m->set_running(true);
    m->run();
    // The count of 1 is the failed run above. The second run leaves the failure, the recompute
    // request and the messages as they were, and the module still counts as running because the
    // flag set by hand is not taken back by it.
    EXPECT_EQ(m->computes, 1);
    EXPECT_TRUE(m->has_failed());
    EXPECT_TRUE(m->needs_recompute());
    EXPECT_EQ(m->messages->count(), messages);
    EXPECT_TRUE(m->run_in_progress());
    m->set_running(false);
}

TEST(module_run, parameter_change_runs_the_other_compute_step) {
    owned_group g;
    run_trace trace;
    test_module* m = make_module(g.get(), "M", source_ports(), &trace);
    m->run_after_parameter_change();
    m->run();
    // The trace writes the compute step after a parameter change as the name with a star and the
    // ordinary step as the bare name, so the two entries show that each call took its own step.
    EXPECT_EQ(trace.take(), (std::vector<std::string>{"M*", "M"}));
}

// ---- notes

// The text of a new string, "" for none; the string is deleted.
std::string taken(kel_string* text) {
    kel_owned<kel_string> owned(text);
    return owned ? utf8(owned.get()) : "";
}

// What a run tells without failing. A run that succeeds with notes says so
// (the icon's notes mark, the button of the report), with its first note:
// its first line and the lines that go on from it (indented), after any
// heading of dashes a reader's notes come under. A failed run keeps its
// notes for the report but is no success with notes; each run starts
// without the last one's notes.
TEST(module_notes, a_run_that_succeeds_with_notes_says_so) {
    using mode = test_module::behaviour;
    struct notes_case {
        const char* what;
        std::vector<std::string> written;
        mode behaviour;
        bool with_notes;
        const char* first;  // "": none
        const char* lines;
    };
    // In the flow table case the first written text has three lines, the second begins with spaces
    // and goes on from it, and the third begins with "1" and so ends the first note. Under the
    // reader's heading a tab counts as indentation just as spaces do. The full lines keep the
    // heading that the first note leaves out, and join the texts with line breaks, with none at
    // the end.
    const notes_case cases[] = {
        {"no notes", {}, mode::succeed, false, "", ""},
        {"a flow table's row naming no object and a count written as a word",
         {"Join: 4 rows read\n   3 match an object of the map\n   1 match none",
          "   Rows that match no object: ZZZ>ATL", "1 texts in the number column are not numbers: line 3: many"},
         mode::succeed,
         true,
         "Join: 4 rows read\n   3 match an object of the map\n   1 match none\n   Rows that match no object: ZZZ>ATL",
         "Join: 4 rows read\n   3 match an object of the map\n   1 match none\n   Rows that match no object: "
         "ZZZ>ATL\n1 texts in the number column are not numbers: line 3: many"},
        {"a reader's notes under its heading",
         {"----------------ESRI Shapefile------------------", "2 shapes without geometry were passed over",
          "\tstrips and fans", "another note"},
         mode::succeed,
         true,
         "2 shapes without geometry were passed over\n\tstrips and fans",
         "----------------ESRI Shapefile------------------\n2 shapes without geometry were passed over\n\tstrips "
         "and fans\nanother note"},
        {"notes of a failed run",
         {"read before failing"},
         mode::fail,
         false,
         "read before failing",
         "read before failing"},
    };
    for (const notes_case& c : cases) {
        SCOPED_TRACE(c.what);
        owned_group g;
        test_module* m = make_module(g.get(), "Flows", source_ports());
        EXPECT_FALSE(m->succeeded_with_notes()) << "before any run";
        m->notes_written = c.written;
        m->mode = c.behaviour;
        m->run();
        EXPECT_EQ(m->succeeded_with_notes(), c.with_notes);
        EXPECT_EQ(taken(m->first_note()), c.first);
        EXPECT_EQ(taken(m->note_lines()), c.lines);
        // The group reports notes for a failed run too, as long as something was written, while a
        // problem is reported for the failure alone. The two answers are independent of each
        // other.
        EXPECT_EQ(g->has_notes(), !c.written.empty());
        EXPECT_EQ(g->has_problems(), c.behaviour == mode::fail) << "notes are no problem";

        // Run again without notes: the last run's notes go.
        m->notes_written.clear();
        // The same module runs again, in succeed mode even after the failing case, so that
        // leftovers of the earlier run would be seen in the module and in the group.
        m->mode = mode::succeed;
        m->run();
        EXPECT_FALSE(m->succeeded_with_notes());
        EXPECT_EQ(m->first_note(), nullptr);
        EXPECT_FALSE(g->has_notes());
    }
}

// ---- description

TEST(module_description, lists_inputs_and_output_in_catalogue_texts) {
    // A section without entries is left out together with its heading: "In" takes no parents and
    // has no input part, "End" produces nothing and has no output part. Types are listed once
    // whether required or optional, so the two optional quantified parents of "End" give one line.
    owned_group g;
    test_module* data = make_module(g.get(), "Data", {dg_data_type::numeric, {{dg_data_type::map, 1, 0}}, 1, 1});
    EXPECT_EQ(utf8(data->describe_ports()),
              "Data\n-----------------------------\nInput :\n  Map\nOutput :\n  Numeric data\n");
    test_module* input = make_module(g.get(), "In", {dg_data_type::map, {}, 0, 0});
    EXPECT_EQ(utf8(input->describe_ports()), "In\n-----------------------------\nOutput :\n  Map\n");
    test_module* end = make_module(
        g.get(), "End", {dg_data_type::none, {{dg_data_type::numeric, 1, 0}, {dg_data_type::quantified, 0, 2}}, 1, 3});
    EXPECT_EQ(utf8(end->describe_ports()),
              "End\n-----------------------------\nInput :\n  Numeric data\n  Quantified data\n");
}

// ---- parameter tree

TEST(module_parameters, save_writes_codes_name_and_parent_positions_in_link_order) {
    owned_group g;
    test_module* a = make_module(g.get(), "A", source_ports());
    test_module* b = make_module(g.get(), "B", source_ports());
    test_module* c = make_module(g.get(), "C");
    ASSERT_TRUE(link_modules(b, c));
    ASSERT_TRUE(link_modules(a, c));
    owned_group other;
    test_module* outside = make_module(other.get(), "X", source_ports());
    // A link may cross groups. The parent then has no position in the group of c, and 0 is written
    // in its place.
    ASSERT_TRUE(link_modules(outside, c));

    kel_owned<kel_data_tree> tree(c->save_parameters());
    ASSERT_TRUE(tree);
    EXPECT_EQ(utf8(tree->name), "module");
    EXPECT_TRUE(tree->is_type(kel_dt_untyped_list));
    ASSERT_EQ(tree->child_count(), 4u);
    // Positions in the tree count from 1, both for child_at here and for the entries of the parent
    // list below.
    EXPECT_EQ(utf8(tree->child_at(1)->name), "mod_type");
    EXPECT_EQ(tree->get_child_integer("mod_type"), 103);
    EXPECT_EQ(tree->get_child_integer("mod_subtype"), 501);
    EXPECT_EQ(utf8(tree->get_child_string("mod_name")), "C");
    kel_data_tree* dads = tree->child_at(4);
    EXPECT_EQ(utf8(dads->name), "mod_dads");
    ASSERT_TRUE(dads->is_type(kel_dt_integer_list));
    std::vector<int> positions;
    for (std::uint32_t i = 1; i <= dads->child_count(); ++i) positions.push_back(dads->child_at(i)->get_integer());
    // The links were made in the order b, a, outside. In the group a was made first and b second,
    // so the list reads 2, 1 and then 0 for the module of the other group; sorting it would lose
    // the link order.
    EXPECT_EQ(positions, (std::vector<int>{2, 1, 0}));
}

// Builds a tree such as load_parameters reads, with parts that can be left out: a null name gives
// no "mod_name", a negative count no "mod_dads", and a count of 0 an empty parent list. The caller
// has to delete the tree.
kel_data_tree* module_tree(const char* name, int dads_count, kel_dt_type dads_type = kel_dt_integer_list) {
    kel_data_tree* tree = kel_create<kel_data_tree>();
    tree->set_name("module");
    tree->set_list_type(kel_dt_untyped_list);
    if (name) {
        kel_string text(name);
        EXPECT_TRUE(tree->set_child_string("mod_name", &text));
    }
    if (dads_count >= 0) {
        kel_data_tree* dads = tree->child_for("mod_dads");
        dads->set_list_type(dads_type);
        for (int i = 1; i <= dads_count; ++i) {
            kel_data_tree* entry = kel_create<kel_data_tree>();
            // The third entry is 0x10002, or 65538, which does not fit in 16 bits. Its low half is
            // 2, so the load test can tell cutting the value from refusing it.
            entry->set_integer(i == 3 ? 0x10002 : i);
            EXPECT_TRUE(dads->add_child(entry));
        }
    }
    return tree;
}

TEST(module_parameters, load_reads_the_name_and_at_most_100_positions) {
    owned_group g;
    test_module* m = make_module(g.get(), "Old");
    kel_owned<kel_data_tree> many(module_tree("New", 120));
    ASSERT_TRUE(m->load_parameters(many.get()));
    EXPECT_EQ(m->name_text(), "New");
    // The stored positions end with a 0. Of the 120 entries none is stored as 0, so a count of 100
    // shows both that the rest were dropped and that the end mark follows the hundredth.
    int stored = 0;
    while (m->parent_positions()[stored] != 0) ++stored;
    EXPECT_EQ(stored, 100);
    EXPECT_EQ(m->parent_positions()[2], 2) << "the low 16 bits of the value";
    EXPECT_EQ(m->parent_positions()[99], 100);

    // Loading an empty list over the 100 positions must put the end mark first, or the parents of
    // the earlier load would still be read.
    kel_owned<kel_data_tree> none(module_tree("Empty", 0));
    ASSERT_TRUE(m->load_parameters(none.get()));
    EXPECT_EQ(m->parent_positions()[0], 0);
}

TEST(module_parameters, load_refuses_missing_or_mistyped_entries) {
    struct load_case {
        const char* what;
        kel_data_tree* tree;
        // Tells how far the load came. The name is taken before the parent list is looked at, so a
        // tree whose list is wrong still renames the module, although the load fails.
        const char* name_after;
    };
    // The entry holds the string "1", which reads as a number but has the wrong type; the load
    // must refuse it and not convert it.
    kel_data_tree* text_entry = module_tree("Texts", 0);
    {
        kel_data_tree* entry = kel_create<kel_data_tree>();
        kel_string one("1");
        EXPECT_TRUE(entry->set_string(&one));
        EXPECT_TRUE(text_entry->find_child_named("mod_dads")->add_child(entry));
    }
    kel_data_tree* integer_name = module_tree(nullptr, 1);
    EXPECT_TRUE(integer_name->set_child_integer("mod_name", 5));
    const load_case cases[] = {
        {"no name", module_tree(nullptr, 1), "Old"},
        {"a name that is no string", integer_name, "Old"},
        {"no parent list: the name is taken", module_tree("Renamed", -1), "Renamed"},
        {"a parent list of another type", module_tree("Typed", 2, kel_dt_string_list), "Typed"},
        {"a parent entry that is no number", text_entry, "Texts"},
    };
    for (const load_case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case holds a bare pointer and ownership is taken here, so a tree may stand in one
        // case only; a tree used twice would be deleted twice.
        kel_owned<kel_data_tree> tree(c.tree);
        owned_group g;
        test_module* m = make_module(g.get(), "Old");
        EXPECT_FALSE(m->load_parameters(tree.get()));
        EXPECT_EQ(m->name_text(), c.name_after);
        // A refused load leaves no positions, even where the list had entries: "Typed" carries two
        // and still ends up with the mark 0 in first place.
        EXPECT_EQ(m->parent_positions()[0], 0);
    }
}

// ---- data sheet

using notes = std::vector<recording_sheet::note>;

TEST(module_sheet, columns_join_the_key_holders_sheet_through_queued_notifications) {
    recording_sheet sheet;  // outlives the modules that show in it
    owned_group g;
    test_module* key = make_module(g.get(), "Key", source_ports());
    test_module* column = make_module(g.get(), "Column");
    test_module* second = make_module(g.get(), "Second");
    ASSERT_TRUE(link_modules(key, column));
    ASSERT_TRUE(link_modules(column, second));
    key->attach_displayer(&sheet, true);
    // Drops what attaching the sheet has left in the record, so the comparisons that follow see
    // the notes of the runs alone.
    sheet.take();

    column->run();  // runs the key holder first, for its values
    EXPECT_TRUE(sheet.delivered.empty()) << "nothing is delivered from the run itself";
    sheet.flush_notifications();
    // The key holder's values come first, then the column joins, then its values are announced. A
    // column that joins for the first time sends no cleared note, as the sheet shows nothing of it
    // yet.
    EXPECT_EQ(sheet.take(), (notes{{kel_dt_displayer::key_values_cleared, key},
                                   {kel_dt_displayer::key_values_ready, key},
                                   {kel_dt_displayer::column_attached, column},
                                   {kel_dt_displayer::column_values_ready, column}}));
    EXPECT_EQ(column->get_displayer(), &sheet);
    EXPECT_FALSE(column->is_key_holder());

    // Neither the key holder nor the first column appears in the notes: both have their values
    // already, so they are not run again for the sake of the second column.
    second->run();  // through its first parent, down from the key holder
    sheet.flush_notifications();
    EXPECT_EQ(sheet.take(),
              (notes{{kel_dt_displayer::column_attached, second}, {kel_dt_displayer::column_values_ready, second}}));

    column->run();
    sheet.flush_notifications();
    // The column is already in the sheet, so a further run replaces its values without a new
    // attached note.
    EXPECT_EQ(sheet.take(), (notes{{kel_dt_displayer::column_values_cleared, column},
                                   {kel_dt_displayer::column_values_ready, column}}));

    key->unlink_child(column);
    column->run();  // now unconnected: fails
    sheet.flush_notifications();
    // The failed run first withdraws the values and then the column itself, after which the module
    // has no displayer.
    EXPECT_EQ(sheet.take(),
              (notes{{kel_dt_displayer::column_values_cleared, column}, {kel_dt_displayer::column_detached, column}}));
    EXPECT_EQ(column->get_displayer(), nullptr);

    key->run();  // the key holder keeps its sheet
    sheet.flush_notifications();
    EXPECT_EQ(sheet.take(),
              (notes{{kel_dt_displayer::key_values_cleared, key}, {kel_dt_displayer::key_values_ready, key}}));

    // Deleting a column tells the sheet at once; deleting the key holder
    // lets the whole sheet go.
    kel_object::discard(second);
    EXPECT_EQ(sheet.take(), (notes{{kel_dt_displayer::column_detached, second}}));
    kel_object::discard(key);
    EXPECT_EQ(sheet.detach_all_calls, 1);
}

TEST(module_sheet, a_module_without_values_stays_out_of_the_sheet) {
    recording_sheet sheet;  // outlives the modules that show in it
    owned_group g;
    test_module* key = make_module(g.get(), "Key", source_ports());
    test_module* empty = make_module(g.get(), "Empty");
    ASSERT_TRUE(link_modules(key, empty));
    key->attach_displayer(&sheet, true);
    sheet.take();
    empty->mode = test_module::behaviour::fail;  // leaves value_type 0
    empty->run();
    sheet.flush_notifications();
    // Not even the key holder's cleared and ready notes are expected, which the first run of a
    // column with values does bring.
    EXPECT_TRUE(sheet.take().empty());
    EXPECT_EQ(empty->get_displayer(), nullptr);
}

}  // namespace

namespace {

TEST(module_sheet, each_group_run_looks_for_the_sheet_afresh) {
    recording_sheet sheet;
    owned_group g;
    test_module* key = make_module(g.get(), "Key", source_ports());
    test_module* plain = make_module(g.get(), "Plain", source_ports());
    test_module* a = make_module(g.get(), "A");
    test_module* b = make_module(g.get(), "B");
    ASSERT_TRUE(link_modules(key, a));
    ASSERT_TRUE(link_modules(a, b));
    key->attach_displayer(&sheet, true);
    g->run_all();
    // The module b is two links below the key holder and finds the sheet through a.
    EXPECT_EQ(b->get_displayer(), &sheet);

    // Between runs the links change: the next run must not reuse what the
    // last one found.
    key->unlink_child(a);
    ASSERT_TRUE(link_modules(plain, a));
    // Now a hangs under a source without a sheet. The links of b have not changed, yet it must
    // lose the sheet as well, because its way up no longer leads to the key holder.
    g->run_from_child(plain, a);
    EXPECT_EQ(a->get_displayer(), nullptr);
    EXPECT_EQ(b->get_displayer(), nullptr);
    plain->unlink_child(a);
    ASSERT_TRUE(link_modules(key, a));
    // The way back is tested too: a found absence of the sheet must be forgotten between runs just
    // like a found sheet.
    g->run_from_child(key, a);
    EXPECT_EQ(b->get_displayer(), &sheet);
    // Delivers the queued notes while the modules they name still exist; the group goes before the
    // sheet, being declared after it.
    sheet.flush_notifications();
}

}  // namespace

}  // namespace mod_gen_test
