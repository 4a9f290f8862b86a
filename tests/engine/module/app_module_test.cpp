// The application module base: lazy getters, clearing owned and borrowed
// results, entities of a map, row labels and sorting the rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/containers/hash_container.h"
#include "base/containers/list.h"
#include "base/containers/typed_array.h"
#include "geometry/objects/vect_list.h"
#include "tests/engine/test_modules.h"
#include "tests/geometry/test_objects.h"

namespace app_module_test {

namespace {

std::string as_text(const kel_string* s) {
    if (!s) return "<null>";
    kel_string copy;
    copy.assign(s);
    return copy.get_utf8();
}

std::string label(tq_mod_gen* m, std::uint32_t row) {
    return as_text(static_cast<const kel_string*>(m->get_value(row)));
}

// ---- lazy getters

TEST(module_getters, run_a_module_once_and_never_a_failed_or_running_one) {
    owned_group g;
    test_module* fresh = make_module(g.get(), "Fresh", source_ports());
    double* values = fresh->get_output_values();
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(fresh->computes, 1);
    EXPECT_EQ(fresh->get_output_values(), values);
    EXPECT_EQ(fresh->computes, 1);

    test_module* failed = make_module(g.get(), "Failed", source_ports());
    failed->mode = test_module::behaviour::fail;
    failed->run();
    EXPECT_EQ(failed->get_output_values(), nullptr);
    EXPECT_EQ(failed->computes, 1);

    test_module* busy = make_module(g.get(), "Busy", source_ports());
    busy->set_running(true);
    EXPECT_EQ(busy->get_output_values(), nullptr);
    EXPECT_EQ(busy->computes, 0);
    busy->set_running(false);
}

TEST(module_getters, a_slot_the_module_never_fills_does_not_rerun_it_and_free_what_callers_hold) {
    owned_group g;
    test_module* source = make_module(g.get(), "Source", source_ports());
    double* held = source->get_output_values();
    ASSERT_NE(held, nullptr);
    // The module fills no map, no texts, no classes: asking for them must
    // not run it again (a new run would free the values held above).
    EXPECT_EQ(source->get_output_map(), nullptr);
    EXPECT_EQ(source->get_output_texts(), nullptr);
    EXPECT_EQ(source->get_output_classes(), nullptr);
    EXPECT_EQ(source->get_output_entities(), nullptr);
    EXPECT_EQ(source->get_output_matrix(), nullptr);
    EXPECT_EQ(source->get_output_class_matrix(), nullptr);
    EXPECT_EQ(source->get_output_unavailable(), nullptr);
    EXPECT_EQ(source->computes, 1);
    EXPECT_EQ(held[0], 1.0);
}

// ---- results

// A module that owns one of every result, or borrows its parent's map,
// entities and values.
class result_module : public tq_mod_gen {
public:
    explicit result_module(dg_mod_group* group, bool borrow) : tq_mod_gen(group), borrow_(borrow) {
        set_codes(dg_family::processing, dg_module_type::calculator);
        if (!borrow) {
            map_owned = values_owned = matrix_owned = classes_owned = class_matrix_owned = true;
            texts_owned = media_owned = unavailable_owned = true;
        }
    }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(dg_data_type::map);
        if (borrow_) {
            set_port_counts(dg_data_type::map, 1, 0);
            set_input_totals(1, 1);
        }
    }
    bool compute() override {
        clear_results();
        if (borrow_) {
            first_parent();
            auto* parent = static_cast<result_module*>(parent_module_at_cursor());
            output_map = parent->get_output_map();
            output_entities = parent->get_output_entities();
            output_values = parent->get_output_values();
            value_count = parent->value_count;
            return output_map != nullptr;
        }
        output_map = kel_create<kel_vect_list>();
        for (const char* id : {"A", "A", "B"}) {
            test_box* box = kel_create<test_box>(0.0, 0.0, 1.0, 1.0);
            kel_string text(id);
            box->set_id(&text);
            output_map->append_object(box);
        }
        build_entities_from_map();
        output_values = new_array<double>(3);
        value_count = 3;
        output_classes = new_array<std::int32_t>(3);
        class_count = 3;
        output_unavailable = new_array<std::uint8_t>(3);
        unavailable_count = 3;
        output_matrix = kel_create<kel_hash_container>(8, 4);
        output_class_matrix = kel_create<kel_hash_container>(4, 4);
        output_texts = new_array<kel_string*>(2);
        output_texts[0] = kel_create<kel_string>();
        output_texts[1] = kel_create<kel_string>();
        text_count = 2;
        media = new_array<kel_object*>(1);
        media[0] = kel_create<kel_string>();
        media_count = 1;
        minimum_index = 1;
        maximum_index = 3;
        minimum_cell = output_matrix;
        maximum_cell = output_matrix;
        return true;
    }
    bool all_slots_empty() const {
        return !output_map && !output_entities && !output_values && !output_matrix && !output_classes &&
               !output_class_matrix && !output_texts && !output_unavailable && !media && value_count == 0 &&
               class_count == 0 && text_count == 0 && unavailable_count == 0 && media_count == 0 &&
               minimum_index == -1 && maximum_index == -1 && !minimum_cell && !maximum_cell;
    }

private:
    bool borrow_;
};

template <class M>
M* make(dg_mod_group* g, bool borrow) {
    M* m = new M(g, borrow);
    m->on_constructed();
    return m;
}

TEST(module_results, clearing_frees_owned_results_and_only_forgets_borrowed_ones) {
    owned_group g;
    result_module* owner = make<result_module>(g.get(), false);
    result_module* borrower = make<result_module>(g.get(), true);
    ASSERT_TRUE(link_modules(owner, borrower));
    borrower->run();
    ASSERT_TRUE(borrower->is_done());
    kel_vect_list* map = owner->get_output_map();
    ASSERT_EQ(borrower->get_output_map(), map);
    EXPECT_EQ(borrower->get_output_entities(), owner->get_output_entities());

    borrower->clear_results();
    EXPECT_TRUE(borrower->all_slots_empty());
    EXPECT_FALSE(borrower->is_done());
    EXPECT_EQ(map->count(), 3u) << "the parent's map is untouched";
    EXPECT_TRUE(borrower->map_owned == false && owner->map_owned) << "owned flags stay";

    owner->clear_results();  // frees everything it made (the leak check sees the rest)
    EXPECT_TRUE(owner->all_slots_empty());
    EXPECT_EQ(owner->get_row_count(), 0u);
}

// ---- entities and rows

// A module whose map is made from (id, name, area) triples; an empty id is
// an id with no text, null none.
struct object_spec {
    const char* id;
    const char* name;
    double area;
};

class map_module : public tq_mod_gen {
public:
    map_module(dg_mod_group* group, std::vector<object_spec> objects)
        : tq_mod_gen(group), objects_(std::move(objects)) {
        set_codes(dg_family::map, dg_module_type::none);
        map_owned = true;
    }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(dg_data_type::map);
    }
    bool compute() override {
        clear_results();
        output_map = kel_create<kel_vect_list>();
        for (const object_spec& o : objects_) {
            test_box* box = kel_create<test_box>(0.0, 0.0, o.area, 1.0);
            box->shape = test_box::kind::closed_poly;
            if (o.id) {
                kel_string id(o.id);
                box->set_id(&id);
            }
            if (o.name) {
                kel_string name(o.name);
                box->set_name(&name);
            }
            output_map->append_object(box);
        }
        build_entities_from_map();
        // Each entity's value is its area; the last position is flagged
        // unavailable.
        const std::uint32_t n = output_map->count();
        values_owned = unavailable_owned = true;
        output_values = new_array<double>(n);
        output_unavailable = new_array<std::uint8_t>(n);
        value_count = unavailable_count = n;
        for (std::uint32_t p = 1; p <= n; ++p) output_values[p - 1] = objects_[p - 1].area;
        if (n) output_unavailable[n - 1] = 1;
        return true;
    }
    // What a module class's get_value gives the sheet for a row.
    std::string sheet_text(std::uint32_t row) {
        const double* v = sheet_value(row);
        return v ? std::to_string(static_cast<int>(*v)) : "-";
    }
    kel_vect_object* object_at(std::uint32_t position) const {
        return kel_vect_list::get_node_data(output_map->node_at(position));
    }
    // (map position of each row's entity)
    std::vector<std::uint32_t> row_positions() const {
        std::vector<std::uint32_t> out;
        for (kel_list_node* n = output_entities->first_node(); n; n = output_entities->next_node(n))
            out.push_back(n->index);
        return out;
    }

private:
    std::vector<object_spec> objects_;
};

map_module* make_map(dg_mod_group* g, std::vector<object_spec> objects) {
    auto* m = new map_module(g, std::move(objects));
    m->on_constructed();
    m->run();
    return m;
}

TEST(module_entities, objects_sharing_an_id_make_one_entity_at_its_head_objects_position) {
    owned_group g;
    map_module* m =
        make_map(g.get(), {{"A", "small", 1.0}, {"A", "large", 4.0}, {"B", nullptr, 2.0}, {nullptr, "x", 1}});
    ASSERT_TRUE(m->is_done());
    EXPECT_EQ(m->get_row_count(), 2u);
    EXPECT_EQ(m->row_positions(), (std::vector<std::uint32_t>{2, 3})) << "the largest A is its head";
    kel_list_node* first = m->get_output_entities()->first_node();
    EXPECT_EQ(first->data, m->object_at(2));
    EXPECT_EQ(m->object_at(1)->get_entity(), m->object_at(2));
}

TEST(module_entities, row_labels_join_id_and_name_in_any_reading_order) {
    owned_group g;
    map_module* m = make_map(g.get(), {{"12", "North", 1}, {"13", nullptr, 1}, {"", "South", 2}, {"", nullptr, 1}});
    // The last two have an empty id: each is an entity of its own.
    ASSERT_EQ(m->get_row_count(), 4u);
    const std::vector<std::string> expected = {"12-North", "13", "-South", ""};
    for (std::uint32_t row : {1u, 2u, 3u, 4u, 1u, 3u, 2u, 4u, 2u, 3u})
        EXPECT_EQ(label(m, row), expected[row - 1]) << "row " << row;
    EXPECT_EQ(label(m, 5), "");
    EXPECT_EQ(label(m, 0), "");
    EXPECT_EQ(label(m, 1), "12-North");
}

// A column of doubles, one per row.
class number_column : public kel_dt_holder {
public:
    explicit number_column(std::vector<double> values) : values_(std::move(values)) {}
    std::uint32_t get_row_count() override { return static_cast<std::uint32_t>(values_.size()); }
    const void* get_value(std::uint32_t row) override {
        return row >= 1 && row <= values_.size() ? &values_[row - 1] : nullptr;
    }

private:
    std::vector<double> values_;
};

TEST(module_rows, sorting_by_the_labels_puts_nameless_entities_first_and_keeps_map_positions) {
    recording_sheet sheet;
    owned_group g;
    map_module* m = make_map(g.get(), {{"3", "Zeta", 1}, {"1", nullptr, 1}, {"", nullptr, 1}, {"2", "Alpha", 1}});
    m->attach_displayer(&sheet, true);
    ASSERT_TRUE(m->sort_rows_by(m));
    EXPECT_EQ(m->row_positions(), (std::vector<std::uint32_t>{3, 2, 4, 1}));
    EXPECT_EQ(label(m, 1), "");
    EXPECT_EQ(label(m, 2), "1");
    EXPECT_EQ(label(m, 3), "2-Alpha");
    EXPECT_EQ(label(m, 4), "3-Zeta");
    kel_array* keys = m->get_row_keys();
    EXPECT_EQ(keys->get_string(1), nullptr);
    EXPECT_EQ(as_text(keys->get_string(2)), "1");
    EXPECT_EQ(as_text(keys->get_string(4)), "3");
    EXPECT_EQ(m->get_sort_items()->count(), 0u) << "the items are let go";
    m->forget_displayer();
}

TEST(module_rows, sorting_by_a_column_reorders_the_entities_with_their_values) {
    recording_sheet sheet;
    owned_group g;
    map_module* m = make_map(g.get(), {{"a", nullptr, 1}, {"b", nullptr, 1}, {"c", nullptr, 1}});
    m->attach_displayer(&sheet, true);
    m->sort_type = 2;  // numbers, larger first
    number_column column({2.0, 9.0, 5.0});
    ASSERT_TRUE(m->sort_rows_by(&column));
    EXPECT_EQ(m->row_positions(), (std::vector<std::uint32_t>{2, 3, 1}));
    EXPECT_EQ(label(m, 1), "b");
    EXPECT_EQ(as_text(m->get_row_keys()->get_string(1)), "b");
    m->forget_displayer();

    // A module that is not the key holder does not sort.
    map_module* other = make_map(g.get(), {{"a", nullptr, 1}, {"b", nullptr, 1}});
    EXPECT_TRUE(other->sort_rows_by(other));
    EXPECT_EQ(other->row_positions(), (std::vector<std::uint32_t>{1, 2}));
}

// The sheet reads a module's values row after row; a sort in between
// relinks every row, so the walk must start again from the new order and
// never step on from a node the sort let go.
TEST(module_rows, the_sheet_reads_values_in_the_order_of_a_sort_made_between_two_rows) {
    recording_sheet sheet;
    owned_group g;
    map_module* m = make_map(g.get(), {{"c", nullptr, 3}, {"a", nullptr, 1}, {"b", nullptr, 2}, {"d", nullptr, 4}});
    m->attach_displayer(&sheet, true);
    EXPECT_EQ(m->sheet_text(1), "3");
    EXPECT_EQ(m->sheet_text(2), "1");
    ASSERT_TRUE(m->sort_rows_by(m));
    const std::vector<std::string> sorted = {"1", "2", "3", "-"};  // d's flag says unavailable
    for (std::uint32_t row : {3u, 4u, 1u, 2u, 3u, 2u}) EXPECT_EQ(m->sheet_text(row), sorted[row - 1]) << "row " << row;
    EXPECT_EQ(m->sheet_text(0), "-");
    EXPECT_EQ(m->sheet_text(5), "-");
    m->forget_displayer();
}

// A module whose matrix over the entities of map_module's map has a sheet
// of its own, n x n rows.
class matrix_module : public map_module {
public:
    matrix_module(dg_mod_group* group, std::vector<object_spec> objects) : map_module(group, std::move(objects)) {
        show_matrix_in_sheet(true, false);
    }
    void declare_ports() override {
        map_module::declare_ports();
        set_output_type(dg_data_type::numeric_matrix);
    }
};

// The key column of that sheet over three entities, one without
// identifier: nine rows named "A>B" in row order, empty where either has
// no identifier; none outside, none without a list.
TEST(module_rows, a_matrix_sheet_names_every_pair_of_the_list_in_row_order) {
    owned_group g;
    auto* m = new matrix_module(g.get(), {{"A", nullptr, 1}, {"", nullptr, 1}, {"B", nullptr, 1}});
    m->on_constructed();
    m->run();
    ASSERT_TRUE(m->is_done());
    EXPECT_TRUE(m->is_key_holder());
    kel_dt_holder* rows = m->pairs_column();
    ASSERT_NE(rows, nullptr);
    EXPECT_TRUE(rows->has_column_flag(kel_dt_column_pair_rows));
    ASSERT_EQ(rows->get_row_count(), 9u);
    std::vector<std::string> names;
    for (std::uint32_t r = 1; r <= 9; ++r) {
        const auto* name = static_cast<const kel_string*>(rows->get_value(r));
        ASSERT_TRUE(name) << r;
        names.push_back(as_text(name));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"A>A", "", "A>B", "", "", "", "B>A", "", "B>B"}));
    // Backwards, then again: the cursors find the rows either way.
    EXPECT_EQ(as_text(static_cast<const kel_string*>(rows->get_value(3))), "A>B");
    EXPECT_EQ(as_text(static_cast<const kel_string*>(rows->get_value(7))), "B>A");
    EXPECT_EQ(rows->get_value(0), nullptr);
    EXPECT_EQ(rows->get_value(10), nullptr);
    m->clear_results();
    EXPECT_EQ(rows->get_row_count(), 0u);
    EXPECT_EQ(rows->get_value(1), nullptr);
}

}  // namespace

}  // namespace app_module_test
