/*
 * Tests the record that measures how closely pairs of x and y follow one common direction from the
 * origin. Data goes in by set_count and then set_data, compute derives the angles, quality and
 * direction, and computed tells whether those results stand. The tests compare it with reference
 * results, with cases that can be worked by hand and with input that has no usable direction, and
 * then check the tree it writes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/tree/data_tree.h"
#include "data/math/linear_info.h"
#include "tests/data/math/reference_file.h"

namespace linear_info_test {

// Gives a record that is loaded but not computed, so that each test can check the result of
// compute itself. The count comes from x alone; y is expected to have the same length.
kel_owned<kel_linear_info> linear(const std::vector<double>& x, const std::vector<double>& y) {
    kel_owned<kel_linear_info> r = kel_make<kel_linear_info>();
    r->set_count(static_cast<std::uint32_t>(x.size()));
    r->set_data(x, y);
    return r;
}

// The Part's cases and random pairs (some signed, one x of 0) against
// numpy (make_linear.py): angles, quality, bounds, barycenter and direction.
TEST(LinearRecord, EqualsNumpyOnEveryReferenceCase) {
    const auto cases = read_reference_cases(math_fixture("linear.txt"));
    ASSERT_GE(cases.size(), 7u);
    for (const auto& [name, ref] : cases) {
        SCOPED_TRACE(name);
        kel_owned<kel_linear_info> r = linear(ref.at("x").values, ref.at("y").values);
        ASSERT_TRUE(r->compute());
        EXPECT_TRUE(r->computed());
        const auto& angles = ref.at("angles").values;
        ASSERT_EQ(r->angles().size(), angles.size());
        for (std::size_t i = 0; i < angles.size(); ++i) EXPECT_NEAR(r->angles()[i], angles[i], 1e-12) << i;
        // The scalars are read by place, so this order must match the one in the fixture. The
        // bounds at 3 to 6 are compared exactly, the calculated figures within 1e-12.
        const auto& s = ref.at("scalars").values;
        EXPECT_NEAR(r->quality(), s[0], 1e-12);
        EXPECT_NEAR(r->direction_angle(), s[1], 1e-12);
        EXPECT_NEAR(r->max_abs_angle(), s[2], 1e-12);
        EXPECT_EQ(r->min_x(), s[3]);
        EXPECT_EQ(r->min_y(), s[4]);
        EXPECT_EQ(r->max_x(), s[5]);
        EXPECT_EQ(r->max_y(), s[6]);
        EXPECT_NEAR(r->mean_abs_angle(), s[7], 1e-12);
        EXPECT_NEAR(r->angle_deviation(), s[8], 1e-12);
        EXPECT_NEAR(r->barycenter().x, ref.at("barycenter").values[0], 1e-12);
        EXPECT_NEAR(r->barycenter().y, ref.at("barycenter").values[1], 1e-12);
        EXPECT_NEAR(r->direction().x, ref.at("direction").values[0], 1e-12);
        EXPECT_NEAR(r->direction().y, ref.at("direction").values[1], 1e-12);
    }
}

TEST(LinearRecord, ExactCasesOfTheDefinition) {
    kel_owned<kel_linear_info> diagonal = linear({1, 2, 3}, {1, 2, 3});
    ASSERT_TRUE(diagonal->compute());
    EXPECT_DOUBLE_EQ(diagonal->quality(), 1.0);
    for (double a : diagonal->angles()) EXPECT_NEAR(a, 0.0, 1e-15);

    // By symmetry the direction is the 45 degree line. The point 1, 2 lies about 18.4 degrees
    // above it and 2, 1 as far below, which fixes the sign: positive on the side of larger y.
    kel_owned<kel_linear_info> crossed = linear({1, 2}, {2, 1});
    ASSERT_TRUE(crossed->compute());
    EXPECT_LT(crossed->quality(), 1.0);
    EXPECT_GT(crossed->angles()[0], 0.0);
    EXPECT_LT(crossed->angles()[1], 0.0);
}

// Every refusal leaves the record not computed; a new set_data marks a
// computed record not computed again.
TEST(LinearRecord, RefusesWhatHasNoDirection) {
    struct refusal {
        const char* name;
        std::vector<double> x, y;
    };
    // The last two cases differ in which sum cancels: x values 1 and -1 average 0 and leave a
    // vertical direction, while y values 1 and -1 cancel and leave a horizontal one. Both are
    // refused.
    const refusal cases[] = {
        {"no pair", {}, {}},
        {"every x 0", {0, 0}, {1, 2}},
        {"every y 0", {1, 2}, {0, 0}},
        // The mean of the normalised points is the origin: no direction.
        {"barycenter at the origin", {1, -1}, {1, -1}},
        {"vertical direction", {1, -1}, {1, 1}},
        {"normalised y adding up to 0", {1, 2}, {1, -1}},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.name);
        kel_owned<kel_linear_info> r = linear(c.x, c.y);
        EXPECT_FALSE(r->compute());
        EXPECT_FALSE(r->computed());
        // Even after a refusal the angles must not hold a NaN or an infinity, as a division by a
        // zero sum or length would leave.
        for (double a : r->angles()) EXPECT_TRUE(std::isfinite(a));
    }

    kel_owned<kel_linear_info> r = linear({1, 2}, {1, 2});
    ASSERT_TRUE(r->compute());
    const std::vector<double> x{1, 2}, y{2, 1};
    r->set_data(x, y);
    EXPECT_FALSE(r->computed());
    // Series shorter than the count are zeros.
    r->set_count(3);
    // The third pair becomes 0, 0, a point that has no angle, and this makes compute refuse the
    // whole record.
    r->set_data(x, y);
    EXPECT_FALSE(r->compute());
}

// Eleven keys are written in any case, and dad_name makes the twelfth once a name is set. The
// single angles, their mean and their deviation are not among them.
TEST(LinearRecord, TreeHoldsItsTwelveKeysInOrder) {
    kel_owned<kel_linear_info> r = linear({1, 2}, {2, 1});
    ASSERT_TRUE(r->compute());
    auto names_of = [](const kel_data_tree* node) {
        std::vector<std::string> names;
        for (std::uint32_t i = 1; i <= node->child_count(); ++i)
            names.push_back(node->child_at(i)->name->get_text(kel_charset_win));
        return names;
    };
    kel_owned<kel_data_tree> tree = r->to_data_tree();
    ASSERT_TRUE(tree);
    EXPECT_TRUE(tree->is_type(kel_dt_untyped_list));
    const std::vector<std::string> keys{"data_count",  "unavail_count", "direction_angle", "quality",
                                        "maxabsangle", "min_x",         "min_y",           "max_x",
                                        "max_y",       "barycenter",    "direction"};
    EXPECT_EQ(names_of(tree.get()), keys);
    // The typed lookup checks the stored type along with the value: an integer for the count, a
    // double for the quality and a vector for the direction.
    EXPECT_EQ(tree->find_child_typed("data_count", kel_dt_integer)->get_integer(), 2);
    EXPECT_DOUBLE_EQ(tree->find_child_typed("quality", kel_dt_double)->get_double(), r->quality());
    EXPECT_DOUBLE_EQ(tree->find_child_typed("direction", kel_dt_vector)->vector_value()->x, r->direction().x);

    kel_string source("births");
    r->set_dad_name(&source);
    tree = r->to_data_tree();
    // The name goes in front and the other keys keep their order behind it.
    std::vector<std::string> named{"dad_name"};
    named.insert(named.end(), keys.begin(), keys.end());
    EXPECT_EQ(names_of(tree.get()), named);
}

}  // namespace linear_info_test
