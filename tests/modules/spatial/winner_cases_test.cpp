// The winner module: the North Carolina counties against R
// (tests/fixtures/modules/statistics/make_triangle_winner_reference.R), the
// near ties, the sheet's view of the classes and the inputs it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "base/containers/list_view.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "engine/module/results_view.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoint.h"
#include "modules/spatial/winner/mod_winner.h"
#include "tests/data/math/reference_file.h"
#include "tests/engine/owned_group.h"
#include "tests/support/fixtures.h"

namespace winner_cases_test {

using doubles = std::vector<double>;
// Marks an absent value in the tables below; column::compute tests for it with std::isnan, since
// NaN compares unequal even to itself.
constexpr double missing = std::numeric_limits<double>::quiet_NaN();

// Looks the message up by key, so the refusal tests compare against the catalogue's text and keep
// working when its wording changes.
std::string text_of(const char* key) { return kel_message_text(key)->to_utf8(); }

// A numeric column standing in for a data module: the first makes a map of
// one point per id, the others share it (as data modules joined to one
// base map); a NaN value is unavailable.
class column : public tq_mod_gen {
public:
    // The ownership flags follow what compute() does: the value and flag arrays are allocated by
    // the column itself, but the map only when map_from is null. A column that borrows its map
    // must not claim it, or two modules would own one object.
    column(dg_mod_group* group, column* map_from) : tq_mod_gen(group), map_from_(map_from) {
        set_codes(dg_family::data, dg_module_type::none);
        values_owned = unavailable_owned = true;
        map_owned = map_from == nullptr;
    }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(dg_data_type::numeric);
    }
    bool compute() override {
        clear_results();
        // Sharing means the very same map object, not an equal copy. The first column must already
        // have its results here, otherwise the map is null and the check below makes compute()
        // fail.
        if (map_from_) {
            output_map = map_from_->get_output_map();
            output_entities = map_from_->get_output_entities();
        } else {
            output_map = kel_create<kel_vect_list>();
            for (const std::string& id : ids) {
                kel_vpoint* point = kel_create<kel_vpoint>();
                kel_string text(id.c_str());
                point->set_id(&text);
                output_map->append_object(point);
            }
            build_entities_from_map();
        }
        if (!output_map) return false;
        const std::uint32_t n = output_map->count();
        output_unavailable = new_array<std::uint8_t>(n);
        // The length test comes first so that a short values vector is never read past its end:
        // with two ids and one value, the second entity is simply unavailable.
        for (std::uint32_t i = 0; i < n; ++i) output_unavailable[i] = i >= values.size() || std::isnan(values[i]);
        // This is the length of the flag array, one per map object, not the number of entities
        // flagged.
        unavailable_count = n;
        // With give_values off, the map and the flags are still delivered and only the value array
        // is left out, the state the last refusal test needs.
        if (give_values) {
            // A NaN is stored as 0, so the flag alone tells a missing value from a real 0.
            output_values = new_array<double>(n);
            for (std::uint32_t i = 0; i < n && i < values.size(); ++i)
                output_values[i] = std::isnan(values[i]) ? 0 : values[i];
            value_count = n;
        }
        return true;
    }

    std::vector<std::string> ids;  // the first column's map
    doubles values;
    // Read during compute(), so a test has to change it before the run.
    bool give_values = true;

private:
    column* map_from_;
};

// Construction has two steps: the constructor, which may leave valid false, then on_constructed().
// If either fails the object is discarded and null comes back.
template <class M, class... A>
M* made(dg_mod_group* group, A&&... args) {
    M* m = new (std::nothrow) M(group, std::forward<A>(args)...);
    if (m && (!m->valid || !m->on_constructed())) {
        kel_object::discard(m);
        return nullptr;
    }
    return m;
}

std::vector<std::string> messages_of(const kel_error& e) {
    std::vector<std::string> out;
    for (const kel_string* message : kel_list_view<kel_string>(e.messages)) out.push_back(message->to_utf8());
    return out;
}

// Counts from 1, so numbered(3) gives "e1", "e2", "e3".
std::vector<std::string> numbered(std::size_t n) {
    std::vector<std::string> ids;
    for (std::size_t i = 1; i <= n; ++i) ids.push_back("e" + std::to_string(i));
    return ids;
}

// Columns named A, B, C ... over one map (ids "e1", "e2" ...), a value
// that is NaN being unavailable, feeding a winner module.
struct winner_run {
    owned_group g;
    std::vector<column*> parents;
    tq_mod_winner* winner = nullptr;

    // Creates the modules but leaves linking to run(), so a test can still alter a parent in
    // between. Columns beyond the given names are lettered by position: column 0 is "A", column 2
    // is "C".
    explicit winner_run(const std::vector<doubles>& columns, std::vector<std::string> names = {},
                        std::vector<std::string> ids = {}) {
        winner = made<tq_mod_winner>(g.get());
        for (std::size_t c = 0; c < columns.size(); ++c) {
            column* parent = made<column>(g.get(), c == 0 ? nullptr : parents.front());
            // The first column alone fixes the number of entities. In later columns, values beyond
            // that number are ignored and lacking ones count as unavailable.
            if (c == 0) parent->ids = ids.empty() ? numbered(columns[0].size()) : ids;
            parent->values = columns[c];
            const std::string name = c < names.size() ? names[c] : std::string(1, char('A' + c));
            kel_string text(name.c_str());
            EXPECT_TRUE(parent->set_name(&text));
            parents.push_back(parent);
        }
    }
    bool run() {
        // Parents are linked in column order, the order in which the expected labels name them ("A
        // = B"). The first refusal ends the run before the winner is started. Call this once per
        // object, as each call links the parents again.
        for (column* parent : parents)
            if (!parent->can_feed(winner) || !parent->link_child(winner)) return false;
        winner->run();
        return winner->is_done() && !winner->has_failed();
    }
    // Copies the class numbers out; a winner without classes, as after a refused run, gives an
    // empty vector.
    std::vector<std::int32_t> classes() const {
        const std::int32_t* c = winner->get_output_classes();
        return c ? std::vector<std::int32_t>(c, c + winner->class_count) : std::vector<std::int32_t>{};
    }
    // The label of each map object through the sheet's operations ("" when
    // unavailable).
    std::vector<std::string> labels() {
        std::vector<std::string> out;
        const std::uint8_t* flags = winner->get_output_unavailable();
        for (std::int32_t c : classes()) {
            // The label is handed over to the caller, so kel_owned releases it on each pass. A
            // null label shows as "?", which keeps it apart from an empty one.
            kel_owned<kel_string> label(winner->get_class_label(static_cast<std::int16_t>(c)));
            out.push_back(label ? label->to_utf8() : "?");
        }
        // Clearing by flag makes an unavailable entity read "" whatever label its class number
        // gave. Without classes the loop has no passes, so the flags are not touched.
        for (std::size_t i = 0; i < out.size(); ++i)
            if (flags[i]) out[i].clear();
        return out;
    }
};

TEST(WinnerCases, NorthCarolinaCountiesAsRGivesThem) {
    const auto cases =
        read_reference_cases(ostrel_test::fixture_file("modules/statistics/triangle_winner_reference.txt"));
    // Points into cases, which therefore has to outlive it.
    const reference_case* winner_case = nullptr;
    for (const auto& [name, c] : cases)
        if (name == "winner") winner_case = &c;
    ASSERT_NE(winner_case, nullptr);
    const reference_section& values = winner_case->at("values");
    const reference_section& fips = winner_case->at("fips");
    const reference_section& expected = winner_case->at("classes");
    std::vector<std::string> r_labels;
    {
        std::ifstream in(ostrel_test::fixture_file("modules/statistics/triangle_winner_labels.txt"));
        for (std::string line; std::getline(in, line);) r_labels.push_back(line);
    }
    ASSERT_FALSE(r_labels.empty());
    std::vector<std::string> ids;
    // The codes are read as doubles; the cast drops the decimals that std::to_string would print,
    // so 37001.0 becomes "37001" and not "37001.000000".
    for (const double f : fips.values) ids.push_back(std::to_string(static_cast<long>(f)));
    // The reference holds one row per county, while winner_run wants one vector per input, so the
    // table is turned round. The names passed below must follow the table's column order.
    std::vector<doubles> columns(values.columns);
    for (std::uint32_t r = 0; r < values.rows; ++r)
        for (std::uint32_t c = 0; c < values.columns; ++c) columns[c].push_back(values.at(r, c));
    winner_run run(columns, {"SID74", "SID79", "NWBIR74"}, ids);
    ASSERT_TRUE(run.run()) << ::testing::PrintToString(messages_of(*run.winner));

    const std::vector<std::int32_t> classes = run.classes();
    ASSERT_EQ(classes.size(), values.rows);
    const std::uint8_t* flags = run.winner->get_output_unavailable();
    // Class 0 in the reference stands for no winner, and the flag has to agree with it in both
    // directions.
    for (std::uint32_t i = 0; i < values.rows; ++i) {
        EXPECT_EQ(classes[i], static_cast<std::int32_t>(expected.values[i])) << "county " << ids[i];
        EXPECT_EQ(flags[i] != 0, expected.values[i] == 0) << "county " << ids[i];
    }
    // The sheet sees every label as a class, in R's order.
    ASSERT_EQ(run.winner->get_class_count(), static_cast<std::int16_t>(r_labels.size()));
    // Classes count from 1 and the label lines from 0, hence c - 1.
    for (std::size_t c = 1; c <= r_labels.size(); ++c) {
        kel_owned<kel_string> label(run.winner->get_class_label(static_cast<std::int16_t>(c)));
        ASSERT_TRUE(label);
        EXPECT_EQ(label->to_utf8(), r_labels[c - 1]);
    }
    // One past the last class gives an empty string rather than null.
    kel_owned<kel_string> beyond(run.winner->get_class_label(static_cast<std::int16_t>(r_labels.size() + 1)));
    ASSERT_TRUE(beyond);
    EXPECT_EQ(beyond->to_utf8(), "");
    // Rows in sheet order: the class of the row's county, none where
    // unavailable (read forwards, then from the head again).
    for (const std::uint32_t row : {1u, 2u, 3u, 50u, 51u, 7u}) {
        // Rows count from 1, so row 50 is compared with expected.values[49]; rows 0 and rows + 1
        // lie just outside and give null.
        const auto* value = static_cast<const std::int32_t*>(run.winner->get_value(row));
        if (expected.values[row - 1] == 0) {
            EXPECT_EQ(value, nullptr) << "row " << row;
        } else {
            ASSERT_NE(value, nullptr) << "row " << row;
            EXPECT_EQ(*value, static_cast<std::int32_t>(expected.values[row - 1])) << "row " << row;
        }
    }
    EXPECT_EQ(run.winner->get_value(0), nullptr);
    EXPECT_EQ(run.winner->get_value(values.rows + 1), nullptr);
    // Class numbers are names, not quantities, so no entity is expected as minimum or maximum.
    EXPECT_EQ(run.winner->minimum_index, -1);
    EXPECT_EQ(run.winner->maximum_index, -1);
    // A child reads the classes and their names as qualitative data.
    const tq_results_view out = run.winner->results();
    EXPECT_EQ(out.texts().size(), r_labels.size());
    EXPECT_EQ(out.classes().size(), values.rows);
}

// One entity per row, columns A, B, C: its label ("" unavailable).
struct near_tie {
    const char* what;
    doubles row;
    const char* label;
};

TEST(WinnerCases, NearTiesFollowTheRunningMaximum) {
    // The comparison is lopsided. A later value that is larger takes over however small the gap (1
    // then 1 + 1e-12 gives "B"), while one slightly below joins the tie. The tolerance scales with
    // the maximum: 1e-11 of it below still ties, 1e-9 does not, and at 0 even -1e-300 is outside.
    const near_tie cases[] = {
        {"largest first", {40, 35, 25}, "A"},
        {"equal first two", {40, 40, missing}, "A = B"},
        {"all equal", {5, 5, 5}, "A = B = C"},
        {"equal around a smaller one", {3, 2, 3}, "A = C"},
        {"later value within tolerance below", {1 + 1e-12, 1, missing}, "A = B"},
        {"later value within tolerance above", {1, 1 + 1e-12, missing}, "B"},
        {"later value just outside tolerance", {1, 1 - 1e-9, missing}, "A"},
        {"negative values within tolerance", {-2, -2 * (1 + 1e-11), missing}, "A = B"},
        {"running maximum 0, exact 0", {0, 0, missing}, "A = B"},
        {"running maximum 0, tiny below", {0, -1e-300, missing}, "A"},
        {"missing first", {missing, 7, 7}, "B = C"},
        {"a later winner ends the tie", {2, 2, 3}, "C"},
        {"no value", {missing, missing, missing}, ""},
    };
    // Each case becomes one entity, so its three numbers go to three different columns and all
    // cases share a single run.
    std::vector<doubles> columns(3);
    for (const near_tie& c : cases)
        for (std::size_t k = 0; k < 3; ++k) columns[k].push_back(c.row[k]);
    winner_run run(columns);
    ASSERT_TRUE(run.run()) << ::testing::PrintToString(messages_of(*run.winner));
    const std::vector<std::string> labels = run.labels();
    ASSERT_EQ(labels.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(labels[i], cases[i].label) << cases[i].what;
    // Numbered by first appearance: "A" 1, "A = B" 2, "A = B = C" 3 ...
    const std::vector<std::int32_t> classes = run.classes();
    // The fifth case is "A = B" again and reuses class 2, the sixth brings "B" as 5, and the
    // seventh returns to 1. Later cases add "B = C" and "C", which makes the 7 classes counted
    // below.
    EXPECT_EQ((std::vector<std::int32_t>(classes.begin(), classes.begin() + 7)),
              (std::vector<std::int32_t>{1, 2, 3, 4, 2, 5, 1}));
    EXPECT_EQ(classes.back(), 0);
    EXPECT_EQ(run.winner->get_class_count(), 7);
}

TEST(WinnerCases, OneParentNamesEveryAvailableEntity) {
    // The -1 shows that a lone negative value still wins; a running maximum started at 0 would
    // miss it.
    winner_run run({{3, missing, -1}}, {"Births"});
    ASSERT_TRUE(run.run());
    EXPECT_EQ(run.labels(), (std::vector<std::string>{"Births", "", "Births"}));
    EXPECT_EQ(run.winner->get_class_count(), 1);
}

TEST(WinnerCases, InputsOnAnotherMapOrWithoutValuesAreRefused) {
    {
        // Two parents with maps of their own, equal but not the same.
        owned_group g;
        // Built by hand because winner_run would give both columns one map. Linking succeeds here,
        // and the refusal comes from the winner's own run.
        auto* winner = made<tq_mod_winner>(g.get());
        auto* a = made<column>(g.get(), nullptr);
        auto* b = made<column>(g.get(), nullptr);
        for (column* p : {a, b}) {
            p->ids = {"e1", "e2"};
            p->values = {1, 2};
            ASSERT_TRUE(p->link_child(winner));
        }
        winner->run();
        EXPECT_TRUE(winner->has_failed());
        const std::vector<std::string> messages = messages_of(*winner);
        // Searches the list instead of comparing it whole, so further messages beside this one do
        // not matter.
        EXPECT_NE(std::find(messages.begin(), messages.end(), text_of("err_mod_input_not_set")), messages.end());
        EXPECT_EQ(winner->get_output_classes(), nullptr);
        EXPECT_EQ(winner->get_class_count(), 0);
        // The parents keep their results.
        EXPECT_EQ(a->get_output_values()[1], 2);
        EXPECT_EQ(b->get_output_values()[1], 2);
    }
    {
        winner_run run({{1, 2}, {2, 1}});
        // Both columns share a map here, which leaves the absent value array as the one reason to
        // refuse.
        run.parents[1]->give_values = false;
        EXPECT_FALSE(run.run());
        const std::vector<std::string> messages = messages_of(*run.winner);
        EXPECT_NE(std::find(messages.begin(), messages.end(), text_of("err_mod_input_not_set")), messages.end());
    }
}

}  // namespace winner_cases_test
