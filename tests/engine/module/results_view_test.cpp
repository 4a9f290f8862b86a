// The read-only views of a module's results: the items of a slot with
// their flags and count at the edges, positions against indices, entity
// lists, the lazy runs behind the views and passing results on.
#include "engine/module/results_view.h"

#include <gtest/gtest.h>

#include <numeric>
#include <ostream>
#include <string>
#include <vector>

#include "base/containers/hash_container.h"
#include "geometry/objects/vect_list.h"
#include "tests/engine/test_modules.h"
#include "tests/geometry/test_objects.h"

namespace results_view_test {

namespace {

// The text is converted from a local copy and returned by value, so the result outlives both the
// copy and the slot it was read from.
std::string as_text(const kel_string* s) {
    kel_string copy;
    copy.assign(s);
    return copy.get_utf8();
}

// ---- items and flags

struct items_case {
    const char* name;
    bool values;  // the array {10, 20, 30}, or none
    // Handed to the view as it stands, even when there is no array, so the count and the array can
    // disagree on purpose.
    std::uint32_t count;
    bool flags;  // the flags {0, 1, 0}, or none
    std::uint32_t flag_count;
    // For the positions 0 to 4:
    const char* contains;   // an item at the position
    // Like the other two strings it holds five characters, and character p is the answer for
    // position p. Character 0 belongs to the position before the first item.
    const char* available;  // its flag is there and clear
    const char* marked;     // its flag is there and raised
    double sum;             // of the items, iterated
};

// The flags answer by themselves: with no values at all, positions 1 and 3 still count as
// available. In the case with fewer flags than values, position 3 holds the value 30 but index 2
// lies past the two flags, so it is neither available nor marked.
const items_case items_cases[] = {
    {"values_and_flags", true, 3, true, 3, "-+++-", "-+-+-", "--+--", 60},
    {"no_values", false, 0, true, 3, "-----", "-+-+-", "--+--", 0},
    {"flags_missing", true, 3, false, 0, "-+++-", "-----", "-----", 60},
    {"count_0_over_an_array", true, 0, true, 0, "-----", "-----", "-----", 0},
    {"fewer_flags_than_values", true, 3, true, 2, "-+++-", "-+---", "--+--", 60},
    {"a_count_without_array", false, 3, false, 3, "-----", "-----", "-----", 0},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// items_case. Without it a failing case would be printed as raw bytes.
void PrintTo(const items_case& c, std::ostream* out) { *out << c.name; }

class items_view_edges : public testing::TestWithParam<items_case> {};

TEST_P(items_view_edges, read_positions_within_the_items_and_flags_only) {
    const items_case& c = GetParam();
    const double values[] = {10, 20, 30};
    const std::uint8_t flags[] = {0, 1, 0};
    const tq_values_view view(c.values ? values : nullptr, c.count, c.flags ? flags : nullptr, c.flag_count);

    // Being filled depends on the array and not on the count: a count of 0 over an array is still
    // filled, and a count of 3 without one is not.
    EXPECT_EQ(view.filled(), c.values);
    EXPECT_EQ(view.size(), c.count) << "the count as the module gives it";
    EXPECT_EQ(view.has_flags(), c.flags);
    // Unlike size() above, the flag span falls back to length 0 when there is no flag array, even
    // if a flag count of 3 was given.
    EXPECT_EQ(view.flags().size(), c.flags ? c.flag_count : 0u);
    // The start value 0.0 makes the sum run in double. For a count without an array the expected 0
    // also shows that iteration does not follow the count into a null pointer.
    EXPECT_EQ(std::accumulate(view.begin(), view.end(), 0.0), c.sum);
    // Runs from one before the first item to one past the third, so both edges are asked for in
    // each case.
    for (std::uint32_t p = 0; p <= 4; ++p) {
        const tq_map_position position(p);
        SCOPED_TRACE("position " + std::to_string(p));
        EXPECT_EQ(view.contains(position), c.contains[p] == '+');
        EXPECT_EQ(view.is_available(position), c.available[p] == '+');
        EXPECT_EQ(view.is_marked_unavailable(position), c.marked[p] == '+');
        // values[p - 1] is evaluated only where the table has a plus sign. No case has one at
        // position 0, so the subtraction does not wrap.
        EXPECT_EQ(view.value_or(position, -1), c.contains[p] == '+' ? values[p - 1] : -1);
        // The subscript is used only after contains() has said yes. Comparing addresses rather
        // than values proves that both forms reach the same element.
        if (view.contains(position)) {
            EXPECT_EQ(&view[position], &view[position.index()]);
        }
        // Position p is index p - 1.
        if (p >= 1) {
            // Position 0 is left out because p - 1 is unsigned and would wrap to the largest
            // index.
            EXPECT_EQ(view.is_available(p - 1), view.is_available(position));
        }
    }
}

// The case names become part of the test names, so each must be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(results_view, items_view_edges, testing::ValuesIn(items_cases),
                         [](const testing::TestParamInfo<items_case>& info) { return info.param.name; });

TEST(results_view, an_empty_view_and_the_position_that_names_nothing) {
    const tq_values_view none;
    EXPECT_FALSE(none.filled());
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.begin(), none.end());
    EXPECT_FALSE(none.is_available(0u));
    EXPECT_FALSE(tq_map_position().names_object());
    // Positions count from 1 and indices from 0, so position 7 is index 6.
    EXPECT_EQ(tq_map_position(7).index(), 6u);
    EXPECT_EQ(tq_map_position(3), tq_map_position(3));

    // A results view without a module must answer for each slot with an empty view or null. The
    // relay below relies on this when it has no parent.
    const tq_results_view no_module;
    EXPECT_FALSE(no_module.map().filled());
    EXPECT_FALSE(no_module.entities().filled());
    EXPECT_EQ(no_module.entities().begin(), no_module.entities().end());
    EXPECT_FALSE(no_module.values().filled());
    EXPECT_FALSE(no_module.classes().has_flags());
    EXPECT_FALSE(no_module.texts().filled());
    EXPECT_FALSE(no_module.media().filled());
    EXPECT_EQ(no_module.matrix(), nullptr);
    EXPECT_EQ(no_module.class_matrix(), nullptr);
}

// ---- modules

// A module that owns a map of objects with the given ids (the later of two
// equal ids the larger, so the head of its entity), a value, a flag and a
// class per object, and two class names.
class owner_module : public tq_mod_gen {
public:
    owner_module(dg_mod_group* group, std::vector<std::string> ids, std::vector<double> values,
                 std::vector<std::uint8_t> flags)
        : tq_mod_gen(group), ids_(std::move(ids)), values_(std::move(values)), flags_(std::move(flags)) {
        set_codes(dg_family::map, dg_module_type::none);
        // compute() allocates these slots itself, so they are marked as the module's own. The
        // relay below sets none of these marks because it only borrows.
        map_owned = values_owned = classes_owned = texts_owned = unavailable_owned = true;
    }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(dg_data_type::numeric);
    }
    bool compute() override {
        // Drops the results of an earlier run before the slots are filled again, so pointers taken
        // from that run must not be used afterwards.
        clear_results();
        // Counts the runs, which lets the tests tell a lazy first run from an unwanted second one.
        ++computes;
        output_map = kel_create<kel_vect_list>();
        // Grows by one per object, giving sizes 1, 2, 3, 4. With the ids A, A, B, C the second A
        // is therefore the larger and heads the entity.
        double size = 1;
        for (const std::string& id : ids_) {
            test_box* box = kel_create<test_box>(0.0, 0.0, size++, 1.0);
            box->shape = test_box::kind::closed_poly;
            kel_string text(id.c_str());
            box->set_id(&text);
            output_map->append_object(box);
        }
        // Works from the map, so it has to follow the loop that fills it. The four objects of
        // make_owner() give three entities, as the two A objects share one.
        build_entities_from_map();
        value_count = static_cast<std::uint32_t>(values_.size());
        output_values = new_array<double>(value_count);
        std::copy(values_.begin(), values_.end(), output_values);
        unavailable_count = static_cast<std::uint32_t>(flags_.size());
        output_unavailable = new_array<std::uint8_t>(unavailable_count);
        std::copy(flags_.begin(), flags_.end(), output_unavailable);
        // Taken from the value count, so that count must be set first.
        class_count = value_count;
        output_classes = new_array<std::int32_t>(class_count);
        // The classes alternate 1, 2, 1, 2, so position 3, which is index 2, has class 1.
        for (std::uint32_t i = 0; i < class_count; ++i) output_classes[i] = static_cast<std::int32_t>(i % 2 + 1);
        text_count = 2;
        output_texts = new_array<kel_string*>(text_count);
        output_texts[0] = kel_create<kel_string>("low");
        output_texts[1] = kel_create<kel_string>("high");
        // Rows as a factor analysis records them: the entities with a value.
        for (const tq_entity entity : tq_entities_view(output_entities))
            if (entity.position.index() < flags_.size() && flags_[entity.position.index()] == 0)
                output_row_positions.push_back(entity.position.number());
        return true;
    }
    // Turns the entity list so that its last entity comes first (a sheet
    // sorted otherwise); each keeps its map position.
    void last_entity_first() {
        // Moves the first node to the end count - 1 times, which brings the last to the front and
        // keeps the order of the others: A, B, C becomes B, C, A and then C, A, B. A list of one
        // or none is left as it is.
        for (std::uint32_t n = output_entities->count(); n > 1; --n)
            (void)output_entities->append_node(output_entities->take_first_node());
    }
    // Takes a map position counted from 1, as the entities report it, and needs a map that has
    // been computed.
    kel_vect_object* object_at(std::uint32_t position) const {
        return kel_vect_list::get_node_data(output_map->node_at(position));
    }

    int computes = 0;

private:
    std::vector<std::string> ids_;
    std::vector<double> values_;
    std::vector<std::uint8_t> flags_;
};

// A module that passes its parent's results on, all of them or the map
// alone.
class relay_module : public tq_mod_gen {
public:
    relay_module(dg_mod_group* group, bool everything) : tq_mod_gen(group), everything_(everything) {
        set_codes(dg_family::processing, dg_module_type::calculator);
    }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(dg_data_type::numeric);
        // No numeric parent is required and one is allowed, so this module can also run unlinked,
        // which the orphan in the last test depends on.
        set_port_counts(dg_data_type::numeric, 0, 1);
        set_input_totals(0, 1);
    }
    bool compute() override {
        clear_results();
        tq_mod_gen* parent = parent_modules().first();
        // Asking the parent for its results is what makes a fresh parent run. Without a parent the
        // default view stands in, so the calls below need no null check of their own.
        const tq_results_view in = parent ? parent->results() : tq_results_view();
        // Brings the entity list along with the map, so a relay of the map alone still has its
        // parent's entities.
        pass_on_map(in);
        if (everything_) {
            pass_on_values(in);
            pass_on_flags(in);
            pass_on_classes(in);
            pass_on_texts(in);
        }
        return true;
    }
    // This module's own slots, as views.
    tq_values_view own_values() const { return {output_values, value_count, output_unavailable, unavailable_count}; }
    // Values, classes and texts are paired with the same flag array, so a relay that did not pass
    // the flags on shows none in any of the three.
    tq_classes_view own_classes() const { return {output_classes, class_count, output_unavailable, unavailable_count}; }
    tq_texts_view own_texts() const { return {output_texts, text_count, output_unavailable, unavailable_count}; }
    const kel_vect_list* own_map() const { return output_map; }
    const kel_list* own_entities() const { return output_entities; }

private:
    bool everything_;
};

template <class M, class... A>
M* make(dg_mod_group* g, A&&... args) {
    // The group deletes its modules when the test ends, so the caller gets a plain pointer and
    // must not delete it.
    M* m = new M(g, std::forward<A>(args)...);
    m->on_constructed();
    return m;
}

// The shared data: two objects of entity A, then B with its value 3 flagged, then C.
owner_module* make_owner(dg_mod_group* g) {
    return make<owner_module>(g, std::vector<std::string>{"A", "A", "B", "C"}, std::vector<double>{1, 2, 3, 4},
                              std::vector<std::uint8_t>{0, 0, 1, 0});
}

TEST(module_results, entities_give_map_positions_and_the_arrays_are_read_at_them) {
    owned_group g;
    owner_module* owner = make_owner(g.get());
    owner->run();
    ASSERT_TRUE(owner->is_done());
    // Puts list order and map order at odds. Otherwise reading the arrays by list index instead of
    // map position would pass unnoticed.
    owner->last_entity_first();

    const tq_results_view in = owner->results();
    const tq_values_view values = in.values();
    const tq_entities_view entities = in.entities();
    ASSERT_EQ(entities.size(), 3u);
    std::vector<std::uint32_t> positions;
    std::vector<double> read;
    for (const tq_entity entity : entities) {
        positions.push_back(entity.position.number());
        EXPECT_EQ(entity.head, owner->object_at(entity.position.number()));
        // The flag is asked before the value is read, and -1 marks an unavailable one. In list
        // order C reads 4, A reads 2 from its head, and B gives -1.
        read.push_back(values.is_available(entity.position) ? values[entity.position] : -1);
    }
    EXPECT_EQ(positions, (std::vector<std::uint32_t>{4, 2, 3})) << "sheet order; the larger A is its head";
    EXPECT_EQ(read, (std::vector<double>{4, 2, -1})) << "B's value is flagged unavailable";

    const tq_map_view map = in.map();
    EXPECT_EQ(map.size(), 4u);
    std::uint32_t p = 0;
    // The map view yields the objects in map order, so the running number, raised before use, is
    // each object's position.
    for (const kel_vect_object* object : map) EXPECT_EQ(object, owner->object_at(++p));
    EXPECT_EQ(p, 4u);
    EXPECT_EQ(in.classes()[tq_map_position(3)], 1);
    EXPECT_EQ(as_text(in.texts()[1]), "high");
    EXPECT_EQ(owner->computes, 1);
}

// Factor coordinates: rows as long as the value count, one per map
// position the module recorded; a view never hands out a row past its
// count, and a view without values or with rows of no length has none.
// The rows keep their entities when a sheet reorders the list.
TEST(module_results, rows_are_as_long_as_the_value_count_one_per_recorded_position) {
    const double six[] = {1, 2, 3, 4, 5, 6};
    const std::uint32_t two[] = {3, 1};
    // The row count comes from the recorded positions and the length from the second argument: two
    // rows of three cover the six values.
    const tq_rows_view direct(six, 3, two);
    ASSERT_EQ(direct.row_count(), 2u);
    // Row 1 starts at offset 1 * 3, which is the value 4.
    EXPECT_EQ(std::vector<double>(direct.row(1).begin(), direct.row(1).end()), (std::vector<double>{4, 5, 6}));
    EXPECT_EQ(direct.position(1), 1u);
    // One row past the end gives an empty row, and the position asked for next is 0, which names
    // no object.
    EXPECT_TRUE(direct.row(2).empty());
    EXPECT_EQ(direct.position(2), 0u);
    EXPECT_TRUE(tq_rows_view(nullptr, 3, two).empty());
    EXPECT_TRUE(tq_rows_view(six, 0, two).empty());

    owned_group g;
    owner_module* owner = make_owner(g.get());
    owner->run();
    ASSERT_TRUE(owner->is_done());
    owner->last_entity_first();
    const tq_rows_view rows = owner->results().rows();
    EXPECT_EQ(rows.row_length(), 4u) << "the value count is the row length";
    ASSERT_EQ(rows.row_count(), 2u) << "entities A and C have a value; B is flagged";
    // compute() recorded these while the list was still in the order A, B, C, skipping B for its
    // flag. Turning the list afterwards does not touch them.
    EXPECT_EQ(std::vector<std::uint32_t>(rows.positions().begin(), rows.positions().end()),
              (std::vector<std::uint32_t>{2, 4}))
        << "as recorded, whatever the list's order now";
    // The same address shows that the rows are a window on the module's values and not a copy.
    EXPECT_EQ(rows.row(0).data(), owner->get_output_values());
    EXPECT_TRUE(tq_results_view().rows().empty());
}

TEST(module_results, the_first_view_runs_a_fresh_parent_once_and_a_failed_one_never) {
    owned_group g;
    owner_module* fresh = make_owner(g.get());
    // There is no run() before this: asking for the values is what starts the computation.
    const tq_values_view values = fresh->results().values();
    ASSERT_TRUE(values.filled());
    EXPECT_EQ(fresh->computes, 1);
    // Slots it never fills do not run it again (which would free the
    // values held above).
    EXPECT_EQ(fresh->results().matrix(), nullptr);
    EXPECT_EQ(fresh->results().class_matrix(), nullptr);
    EXPECT_FALSE(fresh->results().media().filled());
    EXPECT_EQ(fresh->results().values().data(), values.data());
    EXPECT_EQ(fresh->computes, 1);

    // Given no input ports, so the failure comes from the chosen mode and not from a missing
    // parent.
    test_module* failed = make_module(g.get(), "Failed", source_ports());
    failed->mode = test_module::behaviour::fail;
    failed->run();
    ASSERT_TRUE(failed->has_failed());
    const tq_results_view in = failed->results();
    EXPECT_FALSE(in.values().filled());
    EXPECT_EQ(in.values().size(), 0u);
    EXPECT_FALSE(in.values().has_flags());
    EXPECT_FALSE(in.map().filled());
    EXPECT_TRUE(in.entities().empty());
    EXPECT_EQ(failed->computes, 1) << "a failed parent is not run by its views";
}

TEST(module_results, passing_on_borrows_the_slots_and_clearing_leaves_the_parent_whole) {
    owned_group g;
    owner_module* owner = make_owner(g.get());
    relay_module* all = make<relay_module>(g.get(), true);
    relay_module* map_only = make<relay_module>(g.get(), false);
    relay_module* orphan = make<relay_module>(g.get(), true);
    // The owner is not run by hand here. It computes when the first relay asks for its results,
    // and the second relay finds them ready.
    ASSERT_TRUE(link_modules(owner, all));
    ASSERT_TRUE(link_modules(owner, map_only));
    all->run();
    map_only->run();
    orphan->run();
    ASSERT_TRUE(all->is_done() && map_only->is_done() && orphan->is_done());

    const tq_results_view in = owner->results();
    // Pointers are compared, not contents, since a copy with equal contents would pass a weaker
    // check.
    EXPECT_EQ(all->own_map(), in.map().list());
    EXPECT_EQ(all->own_entities(), in.entities().list());
    EXPECT_EQ(all->own_values().data(), in.values().data());
    EXPECT_EQ(all->own_values().size(), 4u);
    EXPECT_EQ(all->own_values().flags().data(), in.values().flags().data());
    EXPECT_EQ(all->own_values().flag_count(), 4u);
    EXPECT_EQ(all->own_classes().data(), in.classes().data());
    EXPECT_EQ(all->own_classes().size(), 4u);
    EXPECT_EQ(all->own_texts().data(), in.texts().data());
    EXPECT_EQ(all->own_texts().size(), 2u);
    EXPECT_EQ(map_only->own_map(), in.map().list());
    EXPECT_FALSE(map_only->own_values().filled());
    EXPECT_FALSE(map_only->own_classes().has_flags());
    EXPECT_EQ(orphan->own_map(), nullptr) << "no parent: nothing to pass on";
    EXPECT_EQ(orphan->own_values().size(), 0u);

    // The relays only borrowed their slots, so clearing may drop the pointers but must not free
    // what they point to. The reads from the parent below would otherwise touch freed memory.
    all->clear_results();
    map_only->clear_results();
    EXPECT_FALSE(all->own_values().filled());
    EXPECT_EQ(in.map().size(), 4u) << "the parent's results are untouched";
    EXPECT_EQ(in.values()[3], 4.0);
    EXPECT_EQ(as_text(in.texts()[0]), "low");
    EXPECT_FALSE(all->values_owned || all->map_owned || all->texts_owned) << "owned flags stay";
    // Two relays and the views above were all served by a single run.
    EXPECT_EQ(owner->computes, 1);
}

}  // namespace

}  // namespace results_view_test
