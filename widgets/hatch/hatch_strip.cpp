/*
 * Converts line descriptions to pattern bar cells and back, and holds the arithmetic behind the
 * handle, the dial, the pattern chooser and the grid. kel_hatch_cells_from_description checks the
 * description through kel_hatch_period, fits the scale and rounds each length to cells.
 * kel_hatch_description_from_cells counts runs and divides by a scale, so a caller must hand it
 * the scale that came out of the first call. The functions share no state apart from constant
 * tables.
 */
#include "widgets/hatch/hatch_strip.h"

#include <array>
#include <cmath>
#include <numbers>

#include "base/containers/list.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/string.h"

namespace {

// Lengths are 32-bit floats: a period read back from cells may land a few
// float steps off its exact cell count. Bounds are compared with this
// relative slack, so that a period of exactly 50 cells keeps its scale.
constexpr double float_slack = 1e-6;

// The predefined patterns, in bar cells.
constexpr std::array<std::uint8_t, 2> pattern1{2, 2};
constexpr std::array<std::uint8_t, 2> pattern2{12, 4};
constexpr std::array<std::uint8_t, 4> pattern3{10, 4, 4, 10};
constexpr std::array<std::uint8_t, 4> pattern4{10, 2, 10, 10};
constexpr std::array<std::uint8_t, 6> pattern5{6, 2, 3, 2, 3, 10};
constexpr std::array<std::uint8_t, 6> pattern6{6, 2, 6, 4, 3, 2};
constexpr std::array<std::uint8_t, 6> pattern7{10, 2, 3, 6, 3, 2};
constexpr std::array<std::uint8_t, 8> pattern8{6, 6, 2, 1, 2, 1, 2, 1};

struct run {
    std::uint8_t value = 0;
    std::size_t length = 0;
};

}  // namespace

std::vector<float> kel_hatch_lengths(const kel_list* list) {
    std::vector<float> out;
    if (!list) return out;
    out.reserve(list->count());
    for (const kel_list_node* n = list->first_node(); n; n = list->next_node(n))
        out.push_back(kel_word_to_float(n->data));
    return out;
}

bool kel_hatch_set_lengths(kel_list& list, std::span<const float> lengths) {
    // The list is emptied first, so a failed append leaves it with only the lengths added so far.
    list.clear();
    for (float v : lengths)
        if (!list.append(kel_float_to_word(v))) return false;
    list.renumber();
    return true;
}

double kel_hatch_period(std::span<const float> description) {
    double period = 0.0;
    for (float v : description) {
        // NaN is not below 0, so the second test alone would let it through.
        if (!std::isfinite(v) || v < 0.0f) return 0.0;
        period += v;
    }
    return std::isfinite(period) ? period : 0.0;
}

bool kel_hatch_cells_from_description(std::span<const float> description, double scale, kel_hatch_cells& out) {
    const double period = kel_hatch_period(description);
    if (description.empty() || !(period > 0.0)) return false;
    // With a period of 100 and a scale of 1 the strip would need 100 cells, so the scale becomes
    // 49 / 100 = 0.49. With a period of 1 it would need one, so the scale becomes 2. A scale of 0
    // or below also ends in the second branch.
    if (scale * period > kel_hatch_max_cells * (1.0 + float_slack))
        scale = kel_hatch_fit_cells / period;
    else if (scale * period < kel_hatch_min_cells * (1.0 - float_slack))
        scale = kel_hatch_min_cells / period;
    // A NaN scale fails both comparisons above and is caught here.
    if (!(scale > 0.0) || !std::isfinite(scale)) return false;

    std::vector<std::uint8_t> strip;
    std::size_t first = 0;
    for (std::size_t k = 0; k < description.size(); ++k) {
        // Each length is rounded by itself, so the cell count can differ from scale x period: 1.5
        // and 1.5 at scale 1 give 2 + 2 cells for a period of 3. A length under half a cell gives
        // no cell.
        const auto count = static_cast<std::size_t>(std::floor(double(description[k]) * scale + 0.5));
        if (k == 0) first = count;
        // Position k + 1: odd positions are gaps, even positions lines.
        strip.insert(strip.end(), count, k % 2 == 1 ? 1 : 0);
    }
    // A first gap of 5 cells leaves 3 at the front and puts 2 at the end.
    const std::size_t half = first / 2;
    out.cells.assign(strip.begin() + static_cast<std::ptrdiff_t>(half), strip.end());
    out.cells.insert(out.cells.end(), half, 0);
    out.scale = scale;
    out.period = period;
    return true;
}

std::vector<float> kel_hatch_description_from_cells(std::span<const std::uint8_t> cells, double scale) {
    std::vector<float> out;
    if (cells.size() < 2 || !(scale > 0.0)) return out;
    std::vector<run> runs;
    for (std::uint8_t c : cells) {
        const std::uint8_t v = c ? 1 : 0;
        if (runs.empty() || runs.back().value != v) runs.push_back({v, 0});
        ++runs.back().length;
    }
    // Both additions give a gap followed by a line, so none of the joins below applies: five gap
    // cells at scale 1 read back as 5, 1.
    if (runs.size() == 1) {
        if (runs.front().value == 0)
            runs.push_back({1, 1});
        else
            runs.insert(runs.begin(), run{0, 1});
    }
    const bool gap_first = runs.front().value == 0, gap_last = runs.back().value == 0;
    // Runs alternate, so equal ends mean at least three runs, and joining them leaves an even
    // number. Runs of 5 gap, 4 line, 4 gap, 10 line, 5 gap become 10, 4, 4, 10.
    if (gap_first && gap_last) {
        runs.front().length += runs.back().length;
        runs.pop_back();
    } else if (!gap_first && gap_last) {
        const run last = runs.back();
        runs.pop_back();
        runs.insert(runs.begin(), last);
    } else if (!gap_first && !gap_last) {
        runs.back().length += runs.front().length;
        runs.erase(runs.begin());
    }
    out.reserve(runs.size());
    for (const run& r : runs) out.push_back(static_cast<float>(double(r.length) / scale));
    return out;
}

std::int32_t kel_hatch_cell_column(std::int32_t x, std::int32_t left) {
    // Integer division truncates toward zero.
    return 1 + (x - left) / kel_hatch_cell_pixels;
}

std::size_t kel_hatch_count_after_handle(std::size_t count, std::int32_t column) {
    // Signed 64-bit arithmetic keeps the difference from wrapping below 0. From 40 cells, column 5
    // leaves 30, and column -4, left of the strip, gives 48.
    const long long wanted = static_cast<long long>(count) - 2LL * column;
    return wanted < static_cast<long long>(kel_hatch_min_cell_count) ? kel_hatch_min_cell_count
                                                                     : static_cast<std::size_t>(wanted);
}

double kel_hatch_normal_angle(double degrees) {
    if (!std::isfinite(degrees)) return 0.0;
    if (degrees < -180.0) return -std::fmod(std::trunc(-degrees), 180.0);
    if (degrees > 180.0) return std::fmod(std::trunc(degrees), 180.0);
    return degrees;
}

double kel_hatch_angle_of_point(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    const std::int32_t cx = (width - 20) / 2 + 10, cy = (height - 20) / 2 + 10;
    // Window y grows downward, hence cy - y. On a 50 x 50 dial the centre is (25, 25), and the
    // point (25, 0) gives 90.
    return std::atan2(double(cy - y), double(x - cx)) * 180.0 / std::numbers::pi;
}

std::span<const std::uint8_t> kel_hatch_predefined_cells(std::uint32_t entry) {
    switch (entry) {
        case 1:
            return pattern1;
        case 2:
            return pattern2;
        case 3:
            return pattern3;
        case 4:
            return pattern4;
        case 5:
            return pattern5;
        case 6:
            return pattern6;
        case 7:
            return pattern7;
        case 8:
            return pattern8;
        default:
            return {};
    }
}

std::vector<float> kel_hatch_predefined_description(std::uint32_t entry, double scale) {
    std::vector<float> out;
    if (scale == 0.0) return out;
    for (std::uint8_t cells : kel_hatch_predefined_cells(entry)) out.push_back(static_cast<float>(cells / scale));
    return out;
}

std::uint32_t kel_hatch_predefined_entry_at(std::int32_t y) {
    // Tested before the division, since -5 / 20 truncates to row 0 and would pick entry 1.
    if (y < 0) return kel_hatch_predefined_count;
    const std::int32_t row = y / kel_hatch_predefined_row_height;
    return row >= static_cast<std::int32_t>(kel_hatch_predefined_count) ? kel_hatch_predefined_count
                                                                        : static_cast<std::uint32_t>(row + 1);
}

kel_hatch_cell_text kel_hatch_read_cell(const kel_string& text, float& value) {
    double parsed = 0.0;
    if (!text.parse_double(parsed) || !std::isfinite(parsed)) {
        value = 0.0f;
        return kel_hatch_cell_text::not_a_number;
    }
    // value is left as it was here, while text that is no number sets it to 0.
    if (parsed < 0.0) return kel_hatch_cell_text::negative;
    value = static_cast<float>(parsed);
    return kel_hatch_cell_text::number;
}
