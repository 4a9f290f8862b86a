// The methods against R's classInt on the North Carolina county indicators
// and on columns of the 35,000 cells table (tests/fixtures/modules/quant,
// made by make_reference.sh there; its README lists where the rules part).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "modules/operations/quant/quant_methods.h"
#include "tests/modules/operations/quant/quant_test_support.h"
#include "tests/support/fixtures.h"

namespace {

using section_map = std::map<std::string, std::vector<double>>;

struct classint_case {
    std::string name;
    section_map sections;
    std::vector<double> sorted;
};

// "case <name>", then sections "<tag> <count>" each followed by one line of
// tab-separated numbers.
std::vector<classint_case> read_cases() {
    std::ifstream in(ostrel_test::fixture_file("modules/quant/classint.txt"));
    std::vector<classint_case> cases;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream head(line);
        std::string tag;
        std::size_t count = 0;
        head >> tag;
        if (tag == "case") {
            cases.emplace_back();
            head >> cases.back().name;
            continue;
        }
        head >> count;
        std::string numbers;
        std::getline(in, numbers);
        std::istringstream fields(numbers);
        std::vector<double> values;
        std::string field;
        while (fields >> field) values.push_back(std::stod(field));
        if (cases.empty() || values.size() != count) return {};
        cases.back().sections[tag] = values;
    }
    for (auto& c : cases) {
        c.sorted = c.sections["values"];
        std::sort(c.sorted.begin(), c.sorted.end());
    }
    return cases;
}

const std::vector<classint_case>& cases() {
    static const std::vector<classint_case> all = read_cases();
    return all;
}

std::vector<std::uint16_t> class_counts_of(const classint_case& c, const std::string& prefix) {
    std::vector<std::uint16_t> counts;
    for (const auto& [tag, values] : c.sections)
        if (tag.rfind(prefix, 0) == 0)
            counts.push_back(static_cast<std::uint16_t>(std::stoi(tag.substr(prefix.size()))));
    return counts;
}

// Within a few units in the last place of a threshold: where two ways of
// computing the same break may put a value on either side.
bool at_threshold(double v, double threshold) {
    return std::fabs(v - threshold) <= 4 * std::numeric_limits<double>::epsilon() * std::fabs(threshold);
}

TEST(ClassInt, FixtureIsThere) {
    ASSERT_EQ(cases().size(), 12u);
    for (const auto& c : cases()) EXPECT_GE(c.sorted.size(), 100u) << c.name;
}

// Jenks finds the partition of classInt's exact Fisher-Jenks: the first
// value of every class is our threshold to the last bit, and every value
// is in the class R puts it in (the cells' densities and areas hold values
// that a single-precision threshold would move to the class below).
TEST(ClassInt, JenksGivesTheBreaksOfFisher) {
    for (const auto& c : cases()) {
        for (std::uint16_t n : class_counts_of(c, "fisher_min_")) {
            SCOPED_TRACE(c.name + " in " + std::to_string(n) + " classes");
            const std::vector<double>& minima = c.sections.at("fisher_min_" + std::to_string(n));
            const std::vector<double>& maxima = c.sections.at("fisher_max_" + std::to_string(n));
            tq_quant_lists lists;
            quant_steps progress;
            ASSERT_TRUE(tq_quantize_jenks(c.sorted, n, lists, progress));
            for (std::size_t k = 0; k < n; ++k) EXPECT_EQ(lists.automatic[k], minima[k]) << k;
            int moved = 0;
            for (std::size_t p = 0; p < c.sorted.size(); ++p) {
                const double v = c.sorted[p];
                std::uint32_t theirs = 0;
                for (std::uint32_t k = 0; k < n; ++k)
                    if (minima[k] <= v && v <= maxima[k]) theirs = k + 1;
                if (lists.classes[p] != theirs) ++moved;
            }
            EXPECT_EQ(moved, 0);
        }
    }
}

// Equal counts against quantile type 1 with classes closed on the right.
// Class i of classInt holds every value up to the value of the rank R's
// type 1 takes for the probability p = i x (1/n), as R builds it; ours ends
// at the rank ceil(N i / n) itself. So ours splits a run of equal values
// where classInt keeps it whole, and where i x (1/n) lies an ulp above i/n
// and N i / n is a whole number (3 x 0.2 for N = 100), R's rank is one
// further than ours.
TEST(ClassInt, EqualCountsAgreeWithQuantileTypeOneButSplitTies) {
    int split = 0;
    int rounded = 0;
    for (const auto& c : cases()) {
        const double count = double(c.sorted.size());
        for (std::uint16_t n : class_counts_of(c, "quantile_count_")) {
            SCOPED_TRACE(c.name + " in " + std::to_string(n) + " classes");
            const std::vector<double>& theirs = c.sections.at("quantile_count_" + std::to_string(n));
            tq_quant_lists lists;
            quant_steps progress;
            ASSERT_TRUE(tq_quantize_equal_counts(c.sorted, n, lists, progress));
            std::vector<std::size_t> ours(n, 0);
            for (std::uint32_t k : lists.classes) ++ours[k - 1];
            std::size_t our_end = 0;
            std::size_t their_end = 0;
            for (std::size_t i = 1; i < n; ++i) {
                our_end += ours[i - 1];
                their_end += static_cast<std::size_t>(theirs[i - 1]);
                EXPECT_EQ(our_end, static_cast<std::size_t>(std::ceil(count * double(i) / n))) << i;
                // R: j = floor(N p + 4 eps), rank j + (N p > j).
                const double np = count * (double(i) * (1.0 / n));
                const double j = std::floor(np + 4 * std::numeric_limits<double>::epsilon());
                const auto rank = static_cast<std::size_t>(j + (np > j ? 1 : 0));
                const double last = c.sorted[rank - 1];
                const auto through_ties = static_cast<std::size_t>(
                    std::upper_bound(c.sorted.begin(), c.sorted.end(), last) - c.sorted.begin());
                EXPECT_EQ(their_end, through_ties) << i;
                if (rank != our_end) ++rounded;
                if (rank == our_end && their_end != our_end) ++split;
            }
        }
    }
    // The counts of the North Carolina table are full of ties; N = 100 in
    // 5 classes meets the rounding of 3 x 0.2.
    EXPECT_GT(split, 0);
    EXPECT_GT(rounded, 0);
}

// Equal widths: the same breaks to a few units in the last place; a value
// changes class only at a break.
TEST(ClassInt, EqualWidthsGiveTheBreaksOfEqual) {
    for (const auto& c : cases()) {
        for (std::uint16_t n : class_counts_of(c, "equal_breaks_")) {
            SCOPED_TRACE(c.name + " in " + std::to_string(n) + " classes");
            const std::vector<double>& breaks = c.sections.at("equal_breaks_" + std::to_string(n));
            tq_quant_lists lists;
            quant_steps progress;
            ASSERT_TRUE(tq_quantize_equal_widths(c.sorted, n, lists, progress));
            for (std::size_t k = 0; k <= n; ++k) EXPECT_DOUBLE_EQ(lists.automatic[k], breaks[k]) << k;
            for (std::size_t p = 0; p < c.sorted.size(); ++p) {
                const double v = c.sorted[p];
                std::uint32_t theirs = 1;
                for (std::uint32_t k = 1; k < n; ++k)
                    if (breaks[k] <= v) theirs = k + 1;
                const std::uint32_t ours = lists.classes[p];
                if (ours != theirs) {
                    EXPECT_TRUE(at_threshold(v, breaks[std::max(ours, theirs) - 1])) << v;
                }
            }
        }
    }
}

// Standard deviation: classInt puts its breaks at the mean plus the
// multiples k h of the sample deviation s that `pretty` chooses, as many as
// cover the data; ours at the mean plus (i - n/2) f sigma for i = 0..n,
// sigma the population deviation, clamped into the data. With f = h
// sqrt(N / (N - 1)) (so that f sigma = h s) and n = 2 max |k|, every break
// of classInt inside the data is one of ours and the other way round.
TEST(ClassInt, StandardDeviationMeetsSdWhereTheRulesCoincide) {
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        const std::vector<double>& breaks = c.sections.at("sd_breaks");
        const double mean = c.sections.at("sd_centre")[0];
        const double s = c.sections.at("sd_centre")[1];
        const double h = (breaks[1] - breaks[0]) / s;
        int widest = 0;
        for (double b : breaks) widest = std::max(widest, static_cast<int>(std::lround(std::fabs(b - mean) / (h * s))));
        const auto n = static_cast<std::uint16_t>(2 * widest);
        const double count = double(c.sorted.size());
        tq_quant_lists lists;
        quant_steps progress;
        ASSERT_TRUE(
            tq_quantize_standard_deviation(c.sorted, n, h * std::sqrt(count / (count - 1)), false, lists, progress));
        const double low = c.sorted.front();
        const double high = c.sorted.back();
        // Clamped thresholds are the extremes.
        std::vector<double> ours;
        for (double t : lists.automatic)
            if (low < t && t < high && (ours.empty() || ours.back() != t)) ours.push_back(t);
        std::vector<double> theirs;
        for (double b : breaks)
            if (low < b && b < high) theirs.push_back(b);
        ASSERT_EQ(ours.size(), theirs.size());
        for (std::size_t k = 0; k < ours.size(); ++k) EXPECT_NEAR(ours[k], theirs[k], std::fabs(theirs[k]) * 1e-6) << k;
    }
}

}  // namespace
