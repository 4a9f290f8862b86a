// What the formula composer is told of a module: whether it holds values
// (numeric data with values, a numeric matrix that is not empty) and how
// many of its entities have one. Reading never runs a module.
#include "engine/module/formula_inputs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/containers/hash_container.h"
#include "base/text/string.h"
#include "geometry/objects/vect_list.h"
#include "tests/engine/test_modules.h"
#include "tests/geometry/test_objects.h"

namespace {

// A module whose output is the given type over four objects, flagged as
// given; numeric data holds values unless told otherwise, a matrix the
// given number of pairs.
class described_module : public tq_mod_gen {
public:
    described_module(dg_mod_group* group, dg_data_type type, std::vector<std::uint8_t> flags, bool values, int pairs)
        : tq_mod_gen(group), type_(type), flags_(std::move(flags)), values_(values), pairs_(pairs) {
        set_codes(dg_family::data, dg_module_type::none);
        // Marks everything compute() makes as the module's own, so clear_results() frees it rather
        // than only forgetting it. The flags survive a clear, so setting them once here is enough.
        map_owned = values_owned = matrix_owned = unavailable_owned = true;
        kel_string name("births");
        (void)set_name(&name);
    }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(type_);
    }
    bool compute() override {
        // Drops the results of an earlier run first. Slots that this case leaves unfilled then
        // stay empty, with a count of zero.
        clear_results();
        ++computes;
        output_map = kel_create<kel_vect_list>();
        // Four different ids give four entities. Objects sharing an id would merge into one and
        // change the available counts the cases expect.
        for (const char* id : {"a", "b", "c", "d"}) {
            test_box* box = kel_create<test_box>(0.0, 0.0, 1.0, 1.0);
            kel_string text(id);
            box->set_id(&text);
            output_map->append_object(box);
        }
        build_entities_from_map();
        // Without values the run still succeeds, which gives a finished numeric module whose value
        // slot is null. The numbers are not filled in, as no expectation reads them.
        if (values_) {
            value_count = 4;
            output_values = new_array<double>(value_count);
        }
        // An empty list makes no flag array at all, which is not the same as four zeros: the cases
        // expect 0 available entities for the first and 4 for the second. The count comes from the
        // list, so it may be smaller than the number of entities.
        if (!flags_.empty()) {
            unavailable_count = static_cast<std::uint32_t>(flags_.size());
            output_unavailable = new_array<std::uint8_t>(unavailable_count);
            std::copy(flags_.begin(), flags_.end(), output_unavailable);
        }
        // -1 leaves the matrix null, while 0 makes one with no pairs. Both must read as holding no
        // values, by different routes.
        if (pairs_ >= 0) {
            output_matrix = kel_create<kel_hash_container>(8, 4);
            // The number in the key keeps the pairs distinct: 2 pairs give "a>0" and "a>1".
            for (int i = 0; i < pairs_; ++i) {
                const std::string key = "a>" + std::to_string(i);
                (void)output_matrix->insert(key.c_str(), static_cast<std::uint32_t>(key.size()), nullptr);
            }
        }
        return true;
    }
    int computes = 0;

private:
    dg_data_type type_;
    std::vector<std::uint8_t> flags_;
    bool values_;
    int pairs_;
};

struct description_case {
    const char* name;
    dg_data_type type;
    // One byte for each entity, nonzero meaning unavailable: {0, 1, 0, 0} leaves 3 available.
    std::vector<std::uint8_t> flags;
    bool values;
    int pairs;  // -1: no matrix
    bool holds_values;
    // Expected independently of holds_values: text data holds no values yet has 2 available
    // entities, and a numeric matrix reports 0 even when no flag is set.
    std::uint32_t available;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of description_case.
// Failures then show the case's name instead of its raw bytes.
void PrintTo(const description_case& c, std::ostream* out) { *out << c.name; }

const description_case description_cases[] = {
    {"numeric_with_values", dg_data_type::numeric, {0, 1, 0, 0}, true, -1, true, 3},
    {"numeric_without_values", dg_data_type::numeric, {0, 0, 0, 0}, false, -1, false, 4},
    {"numeric_without_flags", dg_data_type::numeric, {}, true, -1, true, 0},
    {"fewer_flags_than_entities", dg_data_type::numeric, {0, 0}, true, -1, true, 2},
    {"text_data", dg_data_type::text, {1, 0, 0, 1}, false, -1, false, 2},
    {"matrix_with_pairs", dg_data_type::numeric_matrix, {0, 0, 0, 0}, false, 2, true, 0},
    {"empty_matrix", dg_data_type::numeric_matrix, {0, 0, 0, 0}, false, 0, false, 0},
    {"no_matrix", dg_data_type::numeric_matrix, {}, false, -1, false, 0},
};

class formula_input_of : public testing::TestWithParam<description_case> {};

TEST_P(formula_input_of, reads_values_and_available_entities) {
    const description_case& c = GetParam();
    // Declared before the module so that it is destroyed after it.
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    kel_owned<described_module> module = kel_make<described_module>(group.get(), c.type, c.flags, c.values, c.pairs);
    ASSERT_TRUE(module);
    module->run();
    ASSERT_TRUE(module->is_done());
    const kel_calc_input input = tq_formula_input(*module);
    EXPECT_EQ(input.name, "births");
    EXPECT_EQ(input.holds_values, c.holds_values);
    EXPECT_EQ(input.available_count, c.available);
    EXPECT_EQ(module->computes, 1);
}

// The case name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(kinds, formula_input_of, testing::ValuesIn(description_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(formula_inputs, never_run_a_module_that_has_not_run_or_has_failed) {
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    kel_owned<described_module> done =
        kel_make<described_module>(group.get(), dg_data_type::numeric, std::vector<std::uint8_t>{0, 0, 0, 0}, true, -1);
    kel_owned<described_module> never =
        kel_make<described_module>(group.get(), dg_data_type::numeric, std::vector<std::uint8_t>{0, 0, 0, 0}, true, -1);
    test_module* failing = make_module(group.get(), "failing", source_ports());
    test_module* child = make_module(group.get(), "child", relay_ports());
    ASSERT_TRUE(done && never && failing && child);
    failing->mode = test_module::behaviour::fail;
    failing->run();
    ASSERT_TRUE(failing->has_failed());
    done->run();
    // The linking order sets the indices checked below: 0 is done, 1 is never, 2 is failing. The
    // list type is spelled out because the pointers have different classes.
    for (dg_mod_gen* parent : std::initializer_list<dg_mod_gen*>{done.get(), never.get(), failing})
        ASSERT_TRUE(link_modules(parent, child));

    const kel_calc_inputs inputs = tq_formula_inputs(*child);
    ASSERT_EQ(inputs.size(), 3u);
    EXPECT_TRUE(inputs[0].holds_values);
    EXPECT_EQ(inputs[0].available_count, 4u);
    EXPECT_FALSE(inputs[1].holds_values) << "not run: described without values";
    // Its flags match those of the first module, which reports 4, but the flag array is only made
    // by compute().
    EXPECT_EQ(inputs[1].available_count, 0u);
    EXPECT_EQ(never->computes, 0) << "and not run by the reading";
    EXPECT_EQ(inputs[2].name, "failing");
    EXPECT_FALSE(inputs[2].holds_values);
    // The one run counted is the explicit one above.
    EXPECT_EQ(failing->computes.load(), 1) << "a failed module is not run again";
    // Describing the parents must leave the child itself unrun too.
    EXPECT_FALSE(child->is_done() || child->has_failed());
}

}  // namespace
