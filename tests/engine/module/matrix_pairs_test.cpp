// The pairs of entities a matrix names, found from its cells, against the
// plain loop over every origin and destination that builds each key and
// looks it up: same pairs, same cells, same order, on lists with
// duplicate identifiers, identifiers holding ">", entities without
// identifier, one or two matrices; then the stop. A matrix kept as one
// number per pair answers, for every two entities, what its keyed table
// holds under their identifiers, also once the list is reordered; its
// sheet rows name each pair.
#include "engine/module/matrix_pairs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/containers/hash_container.h"
#include "base/containers/list.h"
#include "data/sources/table_values.h"
#include "geometry/objects/vect_list.h"
#include "tests/geometry/test_objects.h"

namespace matrix_pairs_test {

namespace {

// Objects with the given ids ("" for none) and an entity list that lists
// each of them in order (equal ids stay separate entities).
struct entity_list {
    kel_owned<kel_vect_list> map = kel_make<kel_vect_list>();
    kel_owned<kel_list> entities = kel_make<kel_list>();

    explicit entity_list(const std::vector<std::string>& ids) {
        std::uint32_t position = 0;
        for (const std::string& id : ids) {
            test_box* box = kel_create<test_box>(0.0, 0.0, 1.0, 1.0);
            if (!id.empty()) {
                kel_string text(id.c_str());
                box->set_id(&text);
            }
            map->append_object(box);
            kel_list_node* node = entities->append(box);
            if (node) node->index = ++position;
        }
    }
    ~entity_list() { map->delete_all(); }
    tq_entities_view view() const { return tq_entities_view(entities.get()); }
    // The entities in the opposite order, each keeping its map position.
    void reverse() {
        std::vector<std::pair<void*, std::uint32_t>> rows;
        for (kel_list_node* node = entities->first_node(); node; node = entities->next_node(node))
            rows.emplace_back(node->data, node->index);
        entities->remove_all();
        for (auto row = rows.rbegin(); row != rows.rend(); ++row)
            if (kel_list_node* node = entities->append(row->first)) node->index = row->second;
    }
};

// A matrix of doubles keyed as the data module keys it.
kel_owned<kel_hash_container> make_matrix(const std::vector<std::pair<std::string, std::string>>& cells) {
    kel_owned<kel_hash_container> m = kel_make<kel_hash_container>(std::uint32_t(sizeof(double)), 16u);
    double v = 1;
    for (const auto& [a, b] : cells) {
        kel_string ia(a.c_str()), ib(b.c_str());
        kel_owned<kel_string> key(kel_make_matrix_key(&ia, &ib));
        kel_hash_entry* e = m->insert_object_key(key.get(), nullptr);
        if (e) std::memcpy(e->value, &v, sizeof v);
        v += 1;
    }
    return m;
}

// What the plain loop finds: (origin row, destination row, cell, class cell).
using found = std::vector<std::tuple<std::uint32_t, std::uint32_t, const void*, const void*>>;

found plain_loop(const tq_entities_view& entities, const kel_hash_container* m, const kel_hash_container* c) {
    found out;
    std::uint32_t a_row = 0;
    for (const tq_entity a : entities) {
        std::uint32_t b_row = 0;
        for (const tq_entity b : entities) {
            const kel_string* ia = a.head->entity_key();
            const kel_string* ib = b.head->entity_key();
            if (ia && ib) {
                kel_owned<kel_string> key(kel_make_matrix_key(ia, ib));
                const kel_hash_entry* cell = m ? m->find_entry_object_key(key.get()) : nullptr;
                const kel_hash_entry* class_cell = c ? c->find_entry_object_key(key.get()) : nullptr;
                if ((!m || cell) && (!c || class_cell)) out.emplace_back(a_row, b_row, cell, class_cell);
            }
            ++b_row;
        }
        ++a_row;
    }
    return out;
}

found walk(const tq_entities_view& entities, const kel_hash_container* m, const kel_hash_container* c) {
    std::vector<tq_matrix_pair> pairs;
    EXPECT_EQ(tq_walk_matrix_pairs(entities, m, c, pairs), tq_pair_walk::done);
    found out;
    for (const tq_matrix_pair& p : pairs) {
        EXPECT_EQ(p.origin.head->entity_key() != nullptr, true);
        EXPECT_EQ(p.number, p.cell ? static_cast<const void*>(p.cell->value) : nullptr);
        out.emplace_back(p.origin_row, p.destination_row, p.cell, p.class_cell);
    }
    return out;
}

struct walk_case {
    const char* name;
    std::vector<std::string> ids;
    std::vector<std::pair<std::string, std::string>> cells;
    std::vector<std::pair<std::string, std::string>> class_cells;  // none: one matrix
    std::size_t pairs;                                             // the plain loop's count
};

const walk_case walk_cases[] = {
    {"plain", {"A", "B", "C"}, {{"A", "B"}, {"B", "A"}, {"C", "B"}, {"A", "Z"}, {"Q", "R"}}, {}, 3},
    {"self_pairs", {"A", "B"}, {{"A", "A"}, {"B", "B"}, {"B", "A"}}, {}, 3},
    {"duplicate_ids", {"A", "B", "A", "C"}, {{"A", "B"}, {"B", "A"}, {"A", "A"}, {"C", "A"}}, {}, 10},
    {"greater_sign_in_ids",
     {"x", "y>z", "x>y", "z", "y"},
     {{"x", "y>z"}, {"x", "y"}, {"z", "x>y"}},
     {},
     // "x>y>z" names (x, y>z) and (x>y, z); "x>y" names (x, y) and is
     // (x>y) with an empty destination, which no entity has.
     4},
    {"without_identifier", {"A", "", "B", ""}, {{"A", "B"}, {"B", "A"}, {"A", ""}, {"", "B"}}, {}, 2},
    {"both_matrices_class_smaller",
     {"A", "B", "C", "D"},
     {{"A", "B"}, {"B", "C"}, {"C", "D"}, {"D", "A"}, {"A", "C"}},
     {{"B", "C"}, {"D", "A"}, {"A", "D"}},
     2},
    {"both_matrices_numbers_smaller",
     {"A", "B", "C", "D"},
     {{"C", "D"}, {"D", "A"}},
     {{"A", "B"}, {"B", "C"}, {"C", "D"}, {"D", "A"}, {"A", "C"}},
     2},
    {"empty_matrix", {"A", "B"}, {}, {}, 0},
};

class pair_walk : public ::testing::TestWithParam<walk_case> {};

TEST_P(pair_walk, finds_what_the_plain_loop_finds_in_its_order) {
    const walk_case& c = GetParam();
    entity_list list(c.ids);
    kel_owned<kel_hash_container> m = make_matrix(c.cells);
    kel_owned<kel_hash_container> classes = c.class_cells.empty() ? nullptr : make_matrix(c.class_cells);
    const found expected = plain_loop(list.view(), m.get(), classes.get());
    EXPECT_EQ(expected.size(), c.pairs);
    EXPECT_EQ(walk(list.view(), m.get(), classes.get()), expected);
    // The class matrix alone gives the pairs of its own cells.
    if (classes) {
        EXPECT_EQ(walk(list.view(), nullptr, classes.get()), plain_loop(list.view(), nullptr, classes.get()));
    }
}

INSTANTIATE_TEST_SUITE_P(cases, pair_walk, ::testing::ValuesIn(walk_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A list in shuffled order with many repeated and ">"-holding ids, and
// dense random matrices: the walk and the loop still agree pair for pair.
TEST(pair_walk_random, agrees_with_the_plain_loop) {
    std::mt19937 random(107);
    const char* pieces[] = {"a", "b", "a>b", "b>a", ">", "c", "a>", ""};
    for (int round = 0; round < 4; ++round) {
        std::vector<std::string> ids;
        for (int i = 0; i < 40; ++i) ids.emplace_back(pieces[random() % 8]);
        std::vector<std::pair<std::string, std::string>> cells, class_cells;
        for (int i = 0; i < 60; ++i) {
            cells.emplace_back(pieces[random() % 8], pieces[random() % 8]);
            if (i % 2) class_cells.emplace_back(pieces[random() % 8], pieces[random() % 8]);
        }
        entity_list list(ids);
        kel_owned<kel_hash_container> m = make_matrix(cells);
        kel_owned<kel_hash_container> classes = make_matrix(class_cells);
        const found alone = plain_loop(list.view(), m.get(), nullptr);
        EXPECT_FALSE(alone.empty());
        EXPECT_EQ(walk(list.view(), m.get(), nullptr), alone) << "round " << round;
        EXPECT_EQ(walk(list.view(), m.get(), classes.get()), plain_loop(list.view(), m.get(), classes.get()))
            << "round " << round;
    }
}

// What the walk tells beside its pairs: how many cells named a pair (a
// cell naming none, a cell naming several), and whether every pair was
// named by the key its identifiers make (not by one in code page 1252
// standing for it).
TEST(pair_walk_report, counts_the_cells_naming_pairs_and_how_they_were_named) {
    struct report_case {
        const char* name;
        std::vector<std::string> ids;
        std::vector<std::pair<std::string, std::string>> cells;
        bool code_page_keys;  // the cells keyed in code page 1252
        std::uint64_t naming;
        bool as_made;
    } const cases[] = {
        {"every cell", {"A", "B", "C"}, {{"A", "B"}, {"B", "A"}, {"C", "C"}}, false, 3, true},
        {"cells of absent ids", {"A", "B"}, {{"A", "B"}, {"A", "Z"}, {"Q", "R"}}, false, 1, true},
        {"a cell of repeated ids", {"A", "A"}, {{"A", "A"}}, false, 1, true},
        {"keys in code page 1252", {"A", "B"}, {{"A", "B"}, {"B", "B"}, {"B", "Z"}}, true, 2, false},
    };
    for (const report_case& c : cases) {
        SCOPED_TRACE(c.name);
        entity_list list(c.ids);
        kel_owned<kel_hash_container> m = kel_make<kel_hash_container>(std::uint32_t(sizeof(double)), 16u);
        for (const auto& [a, b] : c.cells) {
            const std::int16_t charset = c.code_page_keys ? kel_charset_win : kel_charset_unicode;
            kel_string ia(a.c_str(), charset), ib(b.c_str(), charset);
            kel_owned<kel_string> key(kel_make_matrix_key(&ia, &ib));
            ASSERT_TRUE(m->insert_object_key(key.get(), nullptr));
        }
        std::vector<tq_matrix_pair> pairs;
        tq_pair_walk_report report;
        ASSERT_EQ(tq_walk_matrix_pairs(list.view(), m.get(), nullptr, pairs, {}, tq_pair_keys::made_or_code_page_1252,
                                       &report),
                  tq_pair_walk::done);
        EXPECT_EQ(report.cells_naming, c.naming);
        EXPECT_EQ(report.keys_as_made, c.as_made);
    }
}

// The poll comes every 1,024 cells (or pairs of rows of a pair matrix)
// with 64-bit counts; answering false ends the walk at once.
TEST(pair_walk_stop, polls_every_1024_cells_and_stops_when_told) {
    std::vector<std::string> ids;
    std::vector<std::pair<std::string, std::string>> cells;
    for (int i = 0; i < 60; ++i) ids.push_back("e" + std::to_string(i));
    for (int i = 0; i < 60; ++i)
        for (int j = 0; j < 60; ++j) cells.emplace_back(ids[i], ids[j]);
    entity_list list(ids);
    kel_owned<kel_hash_container> m = make_matrix(cells);
    tq_pair_matrix by_rows(list.view(), 0.0);
    for (const tq_pair_numbers numbers : {tq_pair_numbers{nullptr, m.get()}, tq_pair_numbers{&by_rows, nullptr}}) {
        SCOPED_TRACE(numbers.pairs ? "pair matrix" : "keyed matrix");
        std::vector<std::uint64_t> seen;
        std::vector<tq_matrix_pair> pairs;
        ASSERT_EQ(tq_walk_matrix_pairs(list.view(), numbers, nullptr, pairs,
                                       [&](std::uint64_t walked, std::uint64_t total) {
                                           EXPECT_EQ(total, 3600u);
                                           seen.push_back(walked);
                                           return true;
                                       }),
                  tq_pair_walk::done);
        EXPECT_EQ(seen, (std::vector<std::uint64_t>{1024, 2048, 3072}));
        EXPECT_EQ(pairs.size(), 3600u);
        EXPECT_EQ(tq_walk_matrix_pairs(list.view(), numbers, nullptr, pairs,
                                       [](std::uint64_t, std::uint64_t) { return false; }),
                  tq_pair_walk::stopped);
        EXPECT_LE(pairs.size(), 1023u);
    }
}

// Each cell of a pair matrix its own number; every two rows of the list
// read from the matrix and from its keyed table under their identifiers:
// the same cell, or none in both; the table holds the keys the loop over
// every two members makes, as many as distinct pairs of identifiers. Its
// numbers walked by rows give the pairs, in their order, and the numbers
// that walking its keyed table gives, alone and with a class matrix. The
// same once the list is reversed after the matrix was made, as a sort of
// the data sheet reorders it.
TEST(pair_matrix, answers_what_its_keyed_table_holds) {
    using numbered = std::vector<std::tuple<std::uint32_t, std::uint32_t, double, const void*>>;
    const auto walk_numbers = [](const tq_entities_view& entities, const tq_pair_numbers& numbers,
                                 const kel_hash_container* classes) {
        std::vector<tq_matrix_pair> pairs;
        EXPECT_EQ(tq_walk_matrix_pairs(entities, numbers, classes, pairs), tq_pair_walk::done);
        numbered out;
        for (const tq_matrix_pair& p : pairs) {
            double v = 0;
            if (p.number) std::memcpy(&v, p.number, sizeof v);
            EXPECT_TRUE(p.number);
            out.emplace_back(p.origin_row, p.destination_row, v, p.class_cell);
        }
        return out;
    };
    const std::vector<std::vector<std::string>> cases = {
        {"A", "B", "C"}, {"A", "B", "A", "C", "B"}, {"A", "", "B", ""}, {}, {"", ""}, {"only"}};
    for (const auto& ids : cases) {
        SCOPED_TRACE(::testing::PrintToString(ids));
        entity_list list(ids);
        tq_pair_matrix pairs(list.view(), -1.0);
        const std::uint32_t m = pairs.member_count();
        for (std::uint32_t i = 1; i < m; ++i)
            for (std::uint32_t j = 0; j < i; ++j) pairs.cell(i, j) = 100.0 * i + j;
        kel_owned<kel_hash_container> keyed(pairs.make_keyed());
        ASSERT_TRUE(keyed);
        std::vector<std::string> distinct;
        for (const std::string& id : ids)
            if (!id.empty() && std::find(distinct.begin(), distinct.end(), id) == distinct.end())
                distinct.push_back(id);
        EXPECT_EQ(keyed->entry_count(), distinct.size() * distinct.size());
        kel_owned<kel_hash_container> classes = make_matrix({{"A", "B"}, {"B", "A"}, {"C", "C"}, {"A", "Z"}});
        // As made, then with the list reversed as a sort of the sheet
        // reorders it (each entity keeping its map position).
        for (const bool reversed : {false, true}) {
            SCOPED_TRACE(reversed ? "list reversed" : "list as made");
            if (reversed) list.reverse();
            std::uint32_t a_row = 0;
            for (const tq_entity a : list.view()) {
                std::uint32_t b_row = 0;
                for (const tq_entity b : list.view()) {
                    const double* direct = pairs.at(a, b);
                    const kel_string* ia = a.head->entity_key();
                    const kel_string* ib = b.head->entity_key();
                    const double* by_key = nullptr;
                    if (ia && ib) {
                        kel_owned<kel_string> key(kel_make_matrix_key(ia, ib));
                        by_key = static_cast<const double*>(keyed->get_object_key(key.get()));
                    }
                    ASSERT_EQ(direct != nullptr, by_key != nullptr) << a_row << ", " << b_row;
                    if (direct) EXPECT_EQ(*direct, *by_key) << a_row << ", " << b_row;
                    ++b_row;
                }
                ++a_row;
            }
            // A position past the list's.
            const tq_entity past{nullptr, tq_map_position(std::uint32_t(ids.size()) + 1)};
            for (const tq_entity a : list.view()) EXPECT_EQ(pairs.at(a, past), nullptr);
            const numbered by_rows = walk_numbers(list.view(), {&pairs, nullptr}, nullptr);
            EXPECT_EQ(by_rows.size(), (ids.size() - std::count(ids.begin(), ids.end(), "")) *
                                          (ids.size() - std::count(ids.begin(), ids.end(), "")));
            EXPECT_EQ(by_rows, walk_numbers(list.view(), {nullptr, keyed.get()}, nullptr));
            EXPECT_EQ(walk_numbers(list.view(), {&pairs, nullptr}, classes.get()),
                      walk_numbers(list.view(), {nullptr, keyed.get()}, classes.get()));
        }
    }
}

}  // namespace

}  // namespace matrix_pairs_test
