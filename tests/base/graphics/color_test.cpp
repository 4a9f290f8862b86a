/*
 * Checks the conversions of kel_color between red, green, blue and hue, lightness, saturation, and
 * the process-wide pool that hands out shared colours by pointer. Conversions are compared first
 * with a few fixed values, then with a large reference file where a difference of one step is
 * allowed. The pool tests compare addresses, because asking twice for the same colour has to give
 * the same object. Their fixture starts and stops the pool around each test, while the last test
 * does without it to look at the pool before its start and after its end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/graphics/color.h"
#include "base/system/alloc.h"
#include "base/text/string.h"
#include "tests/support/fixtures.h"

namespace {

// Lightness stands before saturation, the same order as the arguments of set_hsl. For "hsl" rows
// of the reference file the first three members hold hue, lightness and saturation, and the last
// three the expected red, green and blue.
struct rgb_hsl {
    int r, g, b, h, l, s;
};

void expect_rgb(const kel_color& c, int r, int g, int b) {
    EXPECT_EQ(c.red, r);
    EXPECT_EQ(c.green, g);
    EXPECT_EQ(c.blue, b);
}

}  // namespace

// Saturation 255 is peculiar to the default colour. White converted from its channels has
// saturation 0, so the two whites differ although they look alike.
TEST(Color, DefaultIsWhiteWithFullSaturation) {
    const kel_color c;
    expect_rgb(c, 255, 255, 255);
    EXPECT_EQ(c.lightness, 255);
    EXPECT_EQ(c.saturation, 255);
    EXPECT_EQ(c.hue, 0);
}

// Fractions are cut off, not rounded. Pure red has lightness 255 / 2 = 127.5, stored as 127, and
// (255, 0, 1) has a hue of about 359.8, stored as 359.
TEST(Color, ConversionsTruncate) {
    const rgb_hsl to_hsl[] = {
        {255, 255, 255, 0, 255, 0}, {0, 0, 0, 0, 0, 0},         {255, 0, 0, 0, 127, 255},   {0, 143, 0, 120, 71, 255},
        {0, 0, 255, 240, 127, 255}, {127, 127, 127, 0, 127, 0}, {255, 0, 1, 359, 127, 255},
    };
    for (const auto& t : to_hsl) {
        const kel_color c(t.r, t.g, t.b);
        EXPECT_EQ(c.hue, t.h) << t.r << "," << t.g << "," << t.b;
        EXPECT_EQ(c.lightness, t.l) << t.r << "," << t.g << "," << t.b;
        EXPECT_EQ(c.saturation, t.s) << t.r << "," << t.g << "," << t.b;
    }

    kel_color c;
    c.set_hsl(0, 255, 0);
    expect_rgb(c, 255, 255, 255);
    c.set_hsl(240, 127, 255);
    // Lightness 127 is a little under half of 255, so at full saturation the strongest channel
    // reaches 2 * 127 = 254 and not 255.
    expect_rgb(c, 0, 0, 254);
    // Red to HSL and back loses a step.
    kel_color red(255, 0, 0);
    red.update_rgb_from_hsl();
    expect_rgb(red, 254, 0, 0);
    // Hue 360 is hue 0.
    kel_color a, b;
    a.set_hsl(360, 100, 200);
    b.set_hsl(0, 100, 200);
    expect_rgb(a, b.red, b.green, b.blue);

    kel_color copy;
    EXPECT_EQ(copy.assign(a), &copy);
    // The copy keeps hue 360 as it was set. It gives the same channels as hue 0 but is not stored
    // as 0.
    EXPECT_EQ(copy.hue, 360);
    expect_rgb(copy, a.red, a.green, a.blue);
}

// Against Python's colorsys with the same truncation. colorsys rounds a
// few steps differently (HSL to RGB with other arithmetic; saturation over
// 2 - (M + n) rather than 2 - M - n), so a value may fall on the other side
// of a whole step: at most one, and rarely. The differences are counted
// and the first ones printed.
TEST(Color, AgreesWithColorsys) {
    std::ifstream in(ostrel_test::fixture_file("color/reference.txt"));
    ASSERT_TRUE(in.good());
    std::string line;
    int rows[2] = {0, 0}, differ[2] = {0, 0};
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string tag;
        rgb_hsl v{};
        ls >> tag >> v.r >> v.g >> v.b >> v.h >> v.l >> v.s;
        // Lines with any other first word, and empty lines, are passed over and not counted.
        if (tag != "rgb" && tag != "hsl") continue;
        const int kind = tag == "rgb" ? 0 : 1;
        kel_color c;
        int got[3];
        if (kind == 0) {
            c.set_rgb(v.r, v.g, v.b);
            got[0] = c.hue, got[1] = c.lightness, got[2] = c.saturation;
        } else {
            c.set_hsl(v.r, v.g, v.b);  // hue, lightness, saturation
            got[0] = c.red, got[1] = c.green, got[2] = c.blue;
        }
        const int want[3] = {v.h, v.l, v.s};
        ++rows[kind];
        bool differs = false;
        for (int i = 0; i < 3; ++i) {
            // Hue is compared as a plain number and not around the circle, so 359 against 0 would
            // be a difference of 359 and fail.
            EXPECT_LE(std::abs(got[i] - want[i]), 1) << line;
            differs |= got[i] != want[i];
        }
        // The counter rises for every differing row, but only the first five of each kind are
        // printed.
        if (differs && ++differ[kind] <= 5)
            std::printf("differs from colorsys: %s -> %d %d %d\n", line.c_str(), got[0], got[1], got[2]);
    }
    // Exact row counts catch a file that is cut short or no longer parsed, which would otherwise
    // pass with nothing compared.
    EXPECT_EQ(rows[0], 6000);
    EXPECT_EQ(rows[1], 8000);
    std::printf("RGB to HSL: %d of %d differ from colorsys by one step; HSL to RGB: %d of %d\n", differ[0], rows[0],
                differ[1], rows[1]);
    // The limits are 6000 / 50 = 120 rows and 8000 / 25 = 320 rows. Both counts must stay below
    // them.
    EXPECT_LT(differ[0], rows[0] / 50);
    EXPECT_LT(differ[1], rows[1] / 25);
}

TEST(Color, CloseAndHex) {
    const kel_color grey(100, 100, 100);
    // The tolerance is 5 on every channel, inclusive: 105 and 95 are close to 100, while 106 or 94
    // on a single channel is not.
    EXPECT_TRUE(grey.is_close_to(kel_color(105, 95, 100)));
    EXPECT_FALSE(grey.is_close_to(kel_color(106, 100, 100)));
    EXPECT_FALSE(grey.is_close_to(kel_color(100, 100, 94)));
    // Six hex digits and the terminating zero.
    char hex[7];
    kel_color(255, 0, 10).hex_text(hex);
    EXPECT_STREQ(hex, "FF000A");

    // The string's text is replaced, whatever it held, and is in charset 3.
    kel_string s("d\xC3\xA9j\xC3\xA0 l\xC3\xA0", kel_charset_unicode);
    ASSERT_TRUE(s.valid);
    EXPECT_TRUE(kel_color(255, 0, 10).append_hex(&s));
    EXPECT_EQ(s.charset_id(), kel_charset_win);
    EXPECT_STREQ(s.get_text(kel_charset_win), "FF000A");
    EXPECT_FALSE(kel_color().append_hex(nullptr));
}

class ColorPool : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(kel_color_pool_init()); }
    void TearDown() override { kel_color_pool_cleanup(); }
};

TEST_F(ColorPool, StandardColorsAndSharing) {
    const struct {
        const kel_color* c;
        int r, g, b;
    } standard[] = {
        {kel_color_white, 255, 255, 255},      {kel_color_black, 0, 0, 0},      {kel_color_red, 255, 0, 0},
        {kel_color_dark_green, 0, 143, 0},     {kel_color_green, 0, 255, 0},    {kel_color_blue, 0, 0, 255},
        {kel_color_light_grey, 191, 191, 191}, {kel_color_grey, 127, 127, 127},
    };
    for (const auto& s : standard) {
        ASSERT_NE(s.c, nullptr);
        expect_rgb(*s.c, s.r, s.g, s.b);
        // The named colours are themselves entries of the pool, so asking for their channels has
        // to lead to the very same object.
        EXPECT_EQ(kel_color_pool_get_rgb(s.r, s.g, s.b), s.c);
    }
    EXPECT_EQ(kel_color_dark_green->hue, 120);

    const kel_color* a = kel_color_pool_get_rgb(12, 34, 56);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(kel_color_pool_get_rgb(12, 34, 56), a);
    // Equal channels with another saturation byte: another entry.
    kel_color other(12, 34, 56);
    // Flipping the lowest bit changes the saturation by 1 and leaves the channels alone, so only
    // this byte separates the two colours.
    other.saturation ^= 1;
    const kel_color* b = kel_color_pool_get(other);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b, a);
    EXPECT_EQ(b->saturation, other.saturation);
    // The default colour (white, saturation 255) is not the standard white.
    EXPECT_NE(kel_color_pool_get(kel_color()), kel_color_white);
}

TEST_F(ColorPool, OutOfMemoryGivesNullAndLeavesThePool) {
    {
        kel_alloc::fail_scope fail(1);
        EXPECT_EQ(kel_color_pool_get_rgb(1, 2, 3), nullptr);
    }
    {
        kel_alloc::fail_scope fail(2);  // the colour is made, its entry is not
        EXPECT_EQ(kel_color_pool_get_rgb(1, 2, 3), nullptr);
    }
    // Neither failed attempt may leave half an entry behind: the same request now succeeds and
    // gives a complete colour.
    const kel_color* c = kel_color_pool_get_rgb(1, 2, 3);
    ASSERT_NE(c, nullptr);
    expect_rgb(*c, 1, 2, 3);
    {
        // A colour already shared needs no memory.
        kel_alloc::fail_scope fail(1);
        EXPECT_EQ(kel_color_pool_get_rgb(1, 2, 3), c);
    }
}

TEST_F(ColorPool, ThreadsAskingForTheSameColoursShareThem) {
    // k % 256 and k / 256 together are unique for each k below 2000, so these are 2000 different
    // colours.
    constexpr int threads = 8, colours = 2000;
    std::vector<std::vector<const kel_color*>> got(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t, &got] {
            for (int i = 0; i < colours; ++i) {
                // 7 and 2000 have no common factor, so every thread visits each k exactly once,
                // starting at its own number t.
                const int k = (i * 7 + t) % colours;  // a different order in each thread
                // Each thread appends only to its own inner vector, and the outer one has its full
                // size before the threads start, so no lock is needed here.
                got[t].push_back(kel_color_pool_get_rgb(k % 256, k / 256, 77));
            }
        });
    }
    for (auto& w : workers) w.join();
    for (int t = 0; t < threads; ++t) {
        for (int i = 0; i < colours; ++i) {
            const int k = (i * 7 + t) % colours;
            ASSERT_EQ(got[t][i], kel_color_pool_get_rgb(k % 256, k / 256, 77));
        }
    }
    // Sharing must not go too far either: 2000 different colours need 2000 different objects.
    std::set<const kel_color*> distinct(got[0].begin(), got[0].end());
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(colours));
}

TEST(ColorPoolLife, OutsideItsLifeAndFailedStart) {
    kel_color_pool_cleanup();  // no pool: nothing
    EXPECT_EQ(kel_color_pool_get_rgb(1, 1, 1), nullptr);
    {
        kel_alloc::fail_scope fail(1);  // the pool's mutex
        EXPECT_FALSE(kel_color_pool_init());
    }
    // A failed start leaves the named colours null, the same state as after cleanup, and a later
    // start can still succeed.
    EXPECT_EQ(kel_color_white, nullptr);
    ASSERT_TRUE(kel_color_pool_init());
    EXPECT_NE(kel_color_white, nullptr);
    kel_color_pool_cleanup();
    EXPECT_EQ(kel_color_white, nullptr);
    EXPECT_EQ(kel_color_pool_get_rgb(1, 1, 1), nullptr);
}
