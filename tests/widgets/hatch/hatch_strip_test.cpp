// The pattern bar's rules without a window: descriptions and cells both
// ways (the worked cases, then random strips), the handle, the dials'
// angles, the predefined patterns and the grid's cell texts.
#include "widgets/hatch/hatch_strip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/containers/list.h"
#include "base/text/string.h"

namespace {

using cells = std::vector<std::uint8_t>;
using lengths = std::vector<float>;

// A character other than '1' becomes 0, a gap cell. An empty text gives an empty strip, which the
// "no cell" row further down relies on.
cells strip_of(const std::string& digits) {
    cells out;
    for (char c : digits) out.push_back(c == '1' ? 1 : 0);
    return out;
}

// A nonzero cell prints as '1', so two strips whose cells differ only in their nonzero values
// compare as equal here.
std::string digits_of(const cells& strip) {
    std::string out;
    for (std::uint8_t c : strip) out += c ? '1' : '0';
    return out;
}

// The size check guards the indexing below. ASSERT_EQ leaves only this helper, so the calling test
// runs on after a mismatch. The tolerance is relative: an expected 10 allows 0.0001 either way,
// while an expected 0 would allow no difference at all. Expected lengths should therefore be
// positive.
void expect_lengths(const lengths& actual, const lengths& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_NEAR(actual[k], expected[k], 1e-5 * expected[k]) << k;
}

}  // namespace

// A description alternates gap and line, starting with a gap, and its lengths times the scale are
// rounded to cells. The first gap is split between the two ends of the strip, so {3, 1, 2, 2} puts
// 2 gap cells in front and 1 at the end: 00 1 00 11 0.
TEST(hatch_strip, descriptions_to_cells) {
    struct row {
        const char* what;
        lengths description;
        double scale;
        double fitted_scale;
        std::string strip;
    };
    const std::string zeros22(22, '0');
    // A period from 2 to 50 cells keeps the scale; outside that the scale is replaced. {90, 10}
    // covers 100 cells, so the scale becomes 49 / 100 = 0.49: the gap of 44.1 gives 44 cells,
    // split 22 and 22, and the line of 4.9 gives 5. {0.25, 0.25} covers half a cell, so the scale
    // becomes 2 / 0.5 = 4.
    const row rows[] = {
        {"gap 10, line 2: the first gap split 5 and 5", {10, 2}, 1.0, 1.0, "000001100000"},
        {"period 100: fitted into 49 cells", {90, 10}, 1.0, 0.49, zeros22 + "11111" + zeros22},
        {"period 0.5: stretched to 2 cells", {0.25f, 0.25f}, 1.0, 4.0, "01"},
        {"odd first gap: the larger half in front", {3, 1, 2, 2}, 1.0, 1.0, "00100110"},
        {"scale 2 doubles the cells", {1, 2}, 2.0, 2.0, "011110"},
        {"exactly 50 cells keep the scale",
         {25, 25},
         1.0,
         1.0,
         std::string(13, '0') + std::string(25, '1') + std::string(12, '0')},
        {"a value under half a cell vanishes", {4, 0.4f, 2, 2}, 1.0, 1.0, "00001100"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        kel_hatch_cells shown;
        ASSERT_TRUE(kel_hatch_cells_from_description(r.description, r.scale, shown));
        EXPECT_NEAR(shown.scale, r.fitted_scale, 1e-12);
        EXPECT_EQ(digits_of(shown.cells), r.strip);
    }
}

// Each length is a run's cell count divided by the scale. The strip repeats, so runs of one kind
// at its two ends are a single run: 0110100 has 1 gap cell in front and 2 at the end, which become
// the first gap of 3. A strip of one kind gets one cell of the other kind: six gaps at scale 2
// give 6 / 2 = 3 and 1 / 2 = 0.5.
TEST(hatch_strip, cells_to_descriptions) {
    struct row {
        const char* what;
        const char* strip;
        double scale;
        lengths description;
    };
    const row rows[] = {
        {"back from 12 cells", "000001100000", 1.0, {10, 2}},
        {"all lines: a one-cell gap in front", "1111", 1.0, {1, 4}},
        {"all gaps: a one-cell line after", "000000", 2.0, {3, 0.5f}},
        {"lines at both ends are joined at the end", "11001", 1.0, {2, 3}},
        {"gaps at both ends are joined in front", "0110100", 1.0, {3, 2, 1, 1}},
        {"a line first and a gap last: the gap moves in front", "110", 0.5, {2, 4}},
        {"a gap first and a line last stay", "0011", 1.0, {2, 2}},
        {"one cell says nothing", "1", 1.0, {}},
        {"no cell says nothing", "", 1.0, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        expect_lengths(kel_hatch_description_from_cells(strip_of(r.strip), r.scale), r.description);
    }
}

// A period of 0 or less is never divided by: such descriptions give no
// cells (the bar shows its frame only).
TEST(hatch_strip, descriptions_that_cannot_be_shown) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Testing the sum alone would not reject all of these: {5, -1} adds up to 4, and {1e30, -1e30,
    // 1, 1} to 2. A negative length has to be refused by itself, as do NaN and infinity.
    const lengths rows[] = {{}, {0, 0}, {0, 0, 0, 0}, {5, -1}, {-5, -5}, {1e30f, -1e30f, 1, 1}, {nan, 1}, {inf, 1}};
    for (const lengths& description : rows) {
        kel_hatch_cells shown;
        // The 7 is a marker. A refused description must leave the caller's scale as it was, which
        // the check after the call confirms.
        shown.scale = 7;
        EXPECT_FALSE(kel_hatch_cells_from_description(description, 1.0, shown)) << testing::PrintToString(description);
        EXPECT_EQ(shown.scale, 7);
        EXPECT_TRUE(shown.cells.empty());
    }
    // An odd number of lengths is still summed, 2 + 3 + 4 = 9. With one negative length the period
    // is 0 and not the plain sum of 3.
    EXPECT_EQ(kel_hatch_period(lengths{2, 3, 4}), 9);
    EXPECT_EQ(kel_hatch_period(lengths{2, -3, 4}), 0);
}

// Random strips: cells -> description -> cells is a rotation of the strip
// and stays the same the second time round; every description starts with
// a gap, ends with a line, has an even count, and its gaps and lines add up
// to the strip's gap and line cells.
TEST(hatch_strip, random_strips_go_round_unchanged) {
    // The fixed seed makes a failing trial come up again on the next run with the same standard
    // library.
    std::mt19937 random(20240611);
    const double scales[] = {0.25, 0.5, 1.0, 1.5, 3.0, 0.0125, 40.0};
    for (int trial = 0; trial < 3000; ++trial) {
        // Strips of 2 to 50 cells are the sizes whose scale is kept, so the way back can be
        // compared at the same scale.
        const std::size_t n = std::uniform_int_distribution<std::size_t>(2, 50)(random);
        const double scale = scales[trial % std::size(scales)];
        cells strip(n);
        // Density 0 makes a strip of gaps only. Density 4 makes a cell a line in four draws out of
        // five, so long runs of both kinds turn up.
        const int density = std::uniform_int_distribution<int>(0, 4)(random);
        for (auto& c : strip) c = std::uniform_int_distribution<int>(0, 4)(random) < density ? 1 : 0;
        SCOPED_TRACE(digits_of(strip) + " at " + std::to_string(scale));

        const lengths d1 = kel_hatch_description_from_cells(strip, scale);
        ASSERT_FALSE(d1.empty());
        ASSERT_EQ(d1.size() % 2, 0u);
        double gaps = 0, lines = 0;
        for (std::size_t k = 0; k < d1.size(); ++k) {
            EXPECT_GT(d1[k], 0);
            (k % 2 == 0 ? gaps : lines) += d1[k] * scale;
        }
        std::size_t line_cells = 0;
        for (std::uint8_t c : strip) line_cells += c;
        const std::size_t gap_cells = n - line_cells;
        // A strip without gaps is given a gap of one cell, hence the 1 in place of 0. The same
        // holds for lines in the next check.
        EXPECT_NEAR(gaps, gap_cells == 0 ? 1 : double(gap_cells), 1e-3);
        EXPECT_NEAR(lines, line_cells == 0 ? 1 : double(line_cells), 1e-3);

        kel_hatch_cells c1;
        ASSERT_TRUE(kel_hatch_cells_from_description(d1, scale, c1));
        // A strip of one kind comes back with the added cell, n + 1 in all. From 50 cells that
        // makes 51, past the limit for keeping the scale, so such strips skip the comparison with
        // the original and only have to be stable in the second round.
        const bool one_run = line_cells == 0 || gap_cells == 0;
        if (!one_run) {
            EXPECT_EQ(c1.scale, scale);
            // A rotation of a strip is found inside the strip written twice: 011 is in 110110. The
            // size check matters as well, because a shorter piece would also be found.
            const std::string twice = digits_of(strip) + digits_of(strip);
            EXPECT_EQ(c1.cells.size(), n);
            EXPECT_NE(twice.find(digits_of(c1.cells)), std::string::npos) << "not a rotation";
        }
        const lengths d2 = kel_hatch_description_from_cells(c1.cells, c1.scale);
        kel_hatch_cells c2;
        ASSERT_TRUE(kel_hatch_cells_from_description(d2, c1.scale, c2));
        EXPECT_EQ(c2.scale, c1.scale);
        EXPECT_EQ(digits_of(c2.cells), digits_of(c1.cells));
        expect_lengths(d2, kel_hatch_description_from_cells(c2.cells, c2.scale));
    }
}

TEST(hatch_strip, lengths_in_lists) {
    kel_list list;
    // Setting lengths replaces what the list held, as the later call with no lengths shows by
    // leaving it empty. The values used are exact in binary, so they can be compared with ==.
    ASSERT_TRUE(kel_hatch_set_lengths(list, lengths{1.5f, 2, 0.25f}));
    EXPECT_EQ(kel_hatch_lengths(&list), (lengths{1.5f, 2, 0.25f}));
    ASSERT_TRUE(kel_hatch_set_lengths(list, lengths{}));
    EXPECT_EQ(list.count(), 0u);
    EXPECT_TRUE(kel_hatch_lengths(nullptr).empty());
}

TEST(hatch_strip, handle_columns_and_counts) {
    // A cell is 4 pixels wide and the results match (x - 40) / 4 + 1 with the division rounded
    // towards zero. That is why 37 to 43 all give column 1, and 0 gives -10 + 1 = -9.
    EXPECT_EQ(kel_hatch_cell_column(40, 40), 1);
    EXPECT_EQ(kel_hatch_cell_column(43, 40), 1);
    EXPECT_EQ(kel_hatch_cell_column(44, 40), 2);
    EXPECT_EQ(kel_hatch_cell_column(37, 40), 1);  // up to 3 pixels left still column 1
    EXPECT_EQ(kel_hatch_cell_column(36, 40), 0);
    EXPECT_EQ(kel_hatch_cell_column(0, 40), -9);
    // Each column the handle moves in takes a cell from both ends: 12 - 2 * 2 = 8. The count stops
    // at 4, so column 5 gives 4 and not 2, and a negative column adds cells: 12 + 2 * 3 = 18.
    EXPECT_EQ(kel_hatch_count_after_handle(12, 2), 8u);
    EXPECT_EQ(kel_hatch_count_after_handle(12, 4), 4u);
    EXPECT_EQ(kel_hatch_count_after_handle(12, 5), 4u);
    EXPECT_EQ(kel_hatch_count_after_handle(12, 30), 4u);
    EXPECT_EQ(kel_hatch_count_after_handle(12, 0), 12u);
    EXPECT_EQ(kel_hatch_count_after_handle(12, -3), 18u);
}

TEST(hatch_strip, dial_angles) {
    // Angles from -180 to 180 stay as they are, fractions included. Outside that range the
    // fraction is dropped and the remainder by 180 is kept with its sign: 370.7 gives 10 and
    // -181.9 gives -1.
    const std::pair<double, double> normal[] = {{200, 20},   {-200, -20},  {180, 180},    {-180, -180},
                                                {190, 10},   {360, 0},     {-360, 0},     {45.5, 45.5},
                                                {370.7, 10}, {-181.9, -1}, {179.5, 179.5}};
    for (const auto& [in, out] : normal) EXPECT_EQ(kel_hatch_normal_angle(in), out) << in;
    EXPECT_EQ(kel_hatch_normal_angle(std::numeric_limits<double>::quiet_NaN()), 0);
    // A 50 x 50 dial has its centre at (25, 25).
    EXPECT_DOUBLE_EQ(kel_hatch_angle_of_point(25, 2, 50, 50), 90);
    // Screen y grows downwards, so a point below the centre has a negative angle. (35, 15) is 10
    // right and 10 up, which is 45; (15, 35) is 10 left and 10 down, which is -135.
    EXPECT_DOUBLE_EQ(kel_hatch_angle_of_point(25, 48, 50, 50), -90);
    EXPECT_DOUBLE_EQ(kel_hatch_angle_of_point(2, 25, 50, 50), 180);
    EXPECT_DOUBLE_EQ(kel_hatch_angle_of_point(48, 25, 50, 50), 0);
    EXPECT_DOUBLE_EQ(kel_hatch_angle_of_point(35, 15, 50, 50), 45);
    EXPECT_DOUBLE_EQ(kel_hatch_angle_of_point(15, 35, 50, 50), -135);
}

TEST(hatch_strip, predefined_patterns) {
    // Entries are 20 pixels high and count from 1: y = 139 gives 139 / 20 + 1 = 7. Positions above
    // the first or below the last entry both give 8.
    for (std::int32_t y = 0; y < 20; ++y) EXPECT_EQ(kel_hatch_predefined_entry_at(y), 1u) << y;
    EXPECT_EQ(kel_hatch_predefined_entry_at(20), 2u);
    EXPECT_EQ(kel_hatch_predefined_entry_at(139), 7u);
    EXPECT_EQ(kel_hatch_predefined_entry_at(140), 8u);
    EXPECT_EQ(kel_hatch_predefined_entry_at(5000), 8u);
    EXPECT_EQ(kel_hatch_predefined_entry_at(-1), 8u);

    // Lengths are cells divided by the scale, so {4, 4} at 0.5 stands for 2 and 2 cells. A scale
    // of 0 and entries outside 1 to 8 give an empty description.
    expect_lengths(kel_hatch_predefined_description(1, 0.5), {4, 4});
    expect_lengths(kel_hatch_predefined_description(8, 2), {3, 3, 1, 0.5f, 1, 0.5f, 1, 0.5f});
    EXPECT_TRUE(kel_hatch_predefined_description(1, 0).empty());
    EXPECT_TRUE(kel_hatch_predefined_description(0, 1).empty());
    EXPECT_TRUE(kel_hatch_predefined_description(9, 1).empty());
    // Each pattern covers its own cells on a bar of the same scale: the
    // description is shown unchanged once the first gap is split.
    for (std::uint32_t k = 1; k <= kel_hatch_predefined_count; ++k) {
        const auto counts = kel_hatch_predefined_cells(k);
        ASSERT_EQ(counts.size() % 2, 0u);
        kel_hatch_cells shown;
        ASSERT_TRUE(kel_hatch_cells_from_description(kel_hatch_predefined_description(k, 0.5), 0.5, shown));
        EXPECT_EQ(shown.scale, 0.5) << k;
        std::size_t total = 0;
        for (std::uint8_t c : counts) total += c;
        EXPECT_EQ(shown.cells.size(), total) << k;
    }
}

TEST(hatch_strip, grid_cell_texts) {
    struct row {
        const char* text;
        kel_hatch_cell_text kind;
        float value;
    };
    const row rows[] = {{"2", kel_hatch_cell_text::number, 2},          {"2,5", kel_hatch_cell_text::number, 2.5f},
                        {" 0.75", kel_hatch_cell_text::number, 0.75f},  {"0", kel_hatch_cell_text::number, 0},
                        {"word", kel_hatch_cell_text::not_a_number, 0}, {"", kel_hatch_cell_text::not_a_number, 0},
                        {"-2", kel_hatch_cell_text::negative, 9},       {"-0.5", kel_hatch_cell_text::negative, 9}};
    for (const row& r : rows) {
        kel_string text;
        ASSERT_TRUE(text.set_utf8(r.text));
        // The 9 shows which results write the value. A negative number leaves it at 9, while a
        // text that is no number sets it to 0.
        float value = 9;
        EXPECT_EQ(kel_hatch_read_cell(text, value), r.kind) << r.text;
        EXPECT_EQ(value, r.value) << r.text;
    }
}
