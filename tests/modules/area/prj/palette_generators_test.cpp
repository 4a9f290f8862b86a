// The built-in palettes against the colours Python's colorsys gives for
// their hue, lightness and saturation (tests/fixtures/modules/area/
// make_palette_values.py, within 1 per channel), the hatch palettes sized
// from the strip's scale, and the symbol list.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

#include "base/containers/hash_container.h"
#include "base/containers/list.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "modules/area/prj/palette_generators.h"
#include "tests/support/fixtures.h"

namespace {

using rgb = std::tuple<int, int, int>;
// (palette, index, n) -> the n colours.
using palette_table = std::map<std::tuple<std::string, int, int>, std::vector<rgb>>;

// Reads rows of palette, index, n, entry, red, green and blue, separated by white space. Rows
// sharing the first three fields fill one vector, in whatever order they come. A file that cannot
// be opened gives an empty table, which the caller has to check for.
palette_table read_values() {
    palette_table table;
    std::ifstream in(ostrel_test::fixture_file("modules/area/palette_values.txt"));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string palette;
        int index = 0, n = 0, entry = 0, r = 0, g = 0, b = 0;
        // Lines that do not parse, blank ones for instance, are skipped without a word; the count
        // at the end of the first test notices tables lost this way.
        if (!(fields >> palette >> index >> n >> entry >> r >> g >> b)) continue;
        auto& colours = table[{palette, index, n}];
        colours.resize(static_cast<std::size_t>(n));
        // Entries count from 1 in the file and from 0 in the vector. The fixture must keep them
        // within 1 to n, as the vector has just n places.
        colours[static_cast<std::size_t>(entry - 1)] = {r, g, b};
    }
    return table;
}

void expect_colours(const tq_strip_model& strip, const std::vector<rgb>& wanted, const std::string& what) {
    // The sizes must agree before the loop, which indexes the wanted colours by the strip's own
    // count. A failure here leaves this helper, not the calling test.
    ASSERT_EQ(strip.count(), wanted.size()) << what;
    for (std::uint16_t i = 1; i <= strip.count(); ++i) {
        const kel_gfill* f = strip.entry(i);
        ASSERT_TRUE(f && f->color) << what << " entry " << i;
        const auto [r, g, b] = wanted[i - 1];
        EXPECT_NEAR(f->color->red, r, 1) << what << " entry " << i;
        EXPECT_NEAR(f->color->green, g, 1) << what << " entry " << i;
        EXPECT_NEAR(f->color->blue, b, 1) << what << " entry " << i;
    }
}

tq_strip_model strip_of(std::uint32_t n) {
    tq_strip_model strip;
    strip.set_count(n);
    return strip;
}

TEST(PaletteGenerators, RampsDoublesMulticolourAndComputedMatchColorsys) {
    const palette_table table = read_values();
    ASSERT_FALSE(table.empty());
    int checked = 0;
    for (const auto& [key, colours] : table) {
        const auto& [palette, index, n] = key;
        tq_strip_model strip = strip_of(static_cast<std::uint32_t>(n));
        const std::string what = palette + " " + std::to_string(index) + " into " + std::to_string(n);
        if (palette == "ramp") {
            tq_make_colour_palette(index, strip);
            EXPECT_TRUE(strip.automatic()) << what;
        } else if (palette == "double" || palette == "multi") {
            // The greys of these palettes follow the seed, as the next test shows, so a fixed one
            // is needed for a comparison with stored colours.
            tq_make_multicolour_palette(index, strip, 0x12345678u);
            EXPECT_FALSE(strip.automatic()) << what;
        } else {
            tq_make_computed_palette(strip);
            EXPECT_FALSE(strip.automatic()) << what;
        }
        expect_colours(strip, colours, what);
        ++checked;
    }
    // That makes 24 + 24 + 2 = 50 tables. Without the count, a shortened fixture would pass with
    // fewer comparisons.
    EXPECT_EQ(checked, 8 * 3 + 6 * 4 + 2);
}

TEST(PaletteGenerators, MulticolourGreysFollowTheSeedAndIndicesOutsideTheTablesChangeNothing) {
    tq_strip_model a = strip_of(15), b = strip_of(15);
    tq_make_multicolour_palette(0, a, 0x12345678u);
    tq_make_multicolour_palette(0, b, 0x9ABCDEF1u);
    // Entry 12 is the same under both seeds and entry 13 is not, so the seed takes effect beyond
    // the fixed colours. Colours are compared as pool pointers here and below, equal values
    // sharing one pointer.
    EXPECT_EQ(a.entry(12)->color, b.entry(12)->color);
    EXPECT_NE(a.entry(13)->color, b.entry(13)->color);

    // Outside the tables the ramps and hatches only regrade the strip
    // between its ends, the other palettes leave it.
    tq_strip_model strip = strip_of(3);
    // Index 0 gives the strip known colours first, so that the call with index 7, outside the
    // table, has something it could wrongly change.
    tq_make_multicolour_palette(0, strip, 7u);
    tq_make_multicolour_palette(7, strip, 1u);
    EXPECT_FALSE(strip.automatic());
    EXPECT_EQ(strip.entry(2)->color, kel_color_pool_get_rgb(0, 178, 0));
    // The reference for the loop below: the same end colours, with the entry between them graded
    // by switching the strip to automatic.
    tq_strip_model regraded = strip;
    regraded.set_automatic(true);
    for (const auto& make :
         {+[](tq_strip& s) { tq_make_colour_palette(8, s); }, +[](tq_strip& s) { tq_make_hatch_line_palette(-1, s); },
          +[](tq_strip& s) { tq_make_hatch_point_palette(3, s); }}) {
        // Each generator starts from a fresh copy, since the previous one has regraded its strip.
        // The plus signs above turn the lambdas into plain function pointers, which gives the
        // braced list a single element type.
        tq_strip_model s = strip;
        make(s);
        EXPECT_TRUE(s.automatic());
        for (std::uint16_t i = 1; i <= 3; ++i) EXPECT_EQ(s.entry(i)->color, regraded.entry(i)->color) << i;
    }
    // One entry: the last colour of the gray ramp wins.
    tq_strip_model one = strip_of(1);
    tq_make_colour_palette(0, one);
    EXPECT_EQ(one.entry(1)->color, kel_color_black);
}

// The first two values of a hatch's first line list.
std::pair<float, float> line_pair(const kel_gfill* f) {
    // The list stores floats as raw words, spacing first and size second. A missing or short list
    // gives -1 for both, which no expected pair contains, so the comparison fails without reading
    // a null node.
    const kel_list* l = f->desc_list1;
    if (!l || l->count() < 2) return {-1.0f, -1.0f};
    return {kel_word_to_float(l->node_at(1)->data), kel_word_to_float(l->node_at(2)->data)};
}

TEST(PaletteGenerators, HatchesAreSizedFromTwoHundredStripPixels) {
    // Bounds 800 wide: one strip pixel is 2 world units, L = 400.
    const kel_bounds bounds({0, 0, 0}, {800, 300, 0});
    // One palette with what its two end entries should hold: the angles of the first entry, then
    // spacing and size at the first and at the last.
    struct hatch_case {
        bool points;
        int index;
        double a1, a2;
        float first_spacing, first_size, last_spacing, last_size;
    };
    // The name of the test gives 200 strip pixels, and 200 times 2 is 400. In the table L / 100 is
    // 4, L / 20 is 20 and L / 10 is 40, so line palette 0 keeps its spacing at 20 while the size
    // grows from 4 to 40.
    const double L = 400.0;
    const hatch_case cases[] = {
        {false, 0, 1, 1, float(L / 20), float(L / 100), float(L / 20), float(L / 10)},
        {false, 1, 91, 91, float(L / 20), float(L / 100), float(L / 20), float(L / 10)},
        {false, 2, 45, 45, float(L / 20), float(L / 100), float(L / 20), float(L / 10)},
        {false, 3, 1, 91, float(L / 20), float(L / 100), float(L / 20), float(L / 10)},
        {false, 4, 1, 1, float(L / 20), float(L / 100), float(L / 20), float(L / 100)},
        {false, 5, 1, 1, float(L / 20), float(L / 10), float(L / 20), float(L / 10)},
        {true, 0, 0, 0, float(L / 10), float(L / 20), float(L / 100), float(L / 20)},
        {true, 1, 0, 0, float(L / 20), float(L / 100), float(L / 20), float(L / 10)},
        {true, 2, 0, 0, float(L / 10), float(L / 100), float(L / 100), float(L / 10)},
    };
    for (const hatch_case& c : cases) {
        tq_strip_model strip = strip_of(5);
        // The bounds are set before the palette is made, because the generator takes its sizes
        // from them. The strip is handed their address, and they outlive it here.
        strip.set_reference_bounds(&bounds);
        if (c.points)
            tq_make_hatch_point_palette(c.index, strip);
        else
            tq_make_hatch_line_palette(c.index, strip);
        const std::string what = std::string(c.points ? "points " : "lines ") + std::to_string(c.index);
        EXPECT_TRUE(strip.automatic()) << what;
        const kel_gfill* first = strip.entry(1);
        const kel_gfill* last = strip.entry(5);
        ASSERT_TRUE(first && last) << what;
        EXPECT_EQ(first->color, kel_color_black) << what;
        EXPECT_TRUE(first->has_hatch && last->has_hatch) << what;
        EXPECT_EQ(first->is_weft, c.points ? 1 : 0) << what;
        EXPECT_DOUBLE_EQ(first->angle1, c.a1) << what;
        EXPECT_DOUBLE_EQ(first->angle2, c.a2) << what;
        // Exact comparison works because 4, 20 and 40 have exact float values.
        EXPECT_EQ(line_pair(first), std::make_pair(c.first_spacing, c.first_size)) << what;
        EXPECT_EQ(line_pair(last), std::make_pair(c.last_spacing, c.last_size)) << what;
        // The angle-variation palettes turn the lines to 91 degrees.
        if (!c.points && c.index >= 4) {
            EXPECT_DOUBLE_EQ(last->angle1, 91.0) << what;
        }
    }
}

TEST(PaletteGenerators, RandomColoursAreTheSeedsLowBytes) {
    std::uint32_t seed = 0x00A1B2C3u;
    // The expected steps are worked out before the call, which advances the seed it is given.
    const std::uint32_t s1 = kel_lfsr_next(seed), s2 = kel_lfsr_next(s1);
    const kel_color* c = tq_random_colour(seed);
    ASSERT_NE(c, nullptr);
    // Red is the low byte of the seed as passed in, before any step; green and blue come from the
    // first and second step.
    EXPECT_EQ(c->red, 0xC3);
    EXPECT_EQ(c->green, s1 & 0xFF);
    EXPECT_EQ(c->blue, s2 & 0xFF);
    // The seed is left one step past the one used for blue, so the next colour does not begin with
    // a byte already used.
    EXPECT_EQ(seed, kel_lfsr_next(s2));
}

TEST(SymbolList, OrderCodesAndLookups) {
    tq_symbol_list list;
    list.fill();
    ASSERT_EQ(list.codes.size(), 21u);
    EXPECT_EQ(list.names[4], "Square");
    EXPECT_EQ(list.codes[4], 3);
    EXPECT_EQ(list.codes[5], 7);
    // No selection gives code 0. In the other direction, the unlisted code 99 falls back to the
    // entry named Circle.
    EXPECT_EQ(list.code_at_selection(-1), 0);
    EXPECT_EQ(list.names[static_cast<std::size_t>(list.selection_of(99))], "Circle");
    EXPECT_EQ(list.selection_of(-2), 1);
    // Entries are removed by a number counted from 1, unlike the selections, so 22 is just past
    // the 21 entries and is refused.
    EXPECT_FALSE(list.remove_entry(22));
    EXPECT_TRUE(list.remove_entry(1));
    EXPECT_EQ(list.codes.size(), 20u);
    EXPECT_EQ(list.names.size(), 20u);
    // Code -2 was at selection 1; with the first entry gone, that one has moved to the front.
    // Names and codes shrink together, which keeps them matched by position.
    EXPECT_EQ(list.names[0], "Text");
}

}  // namespace
