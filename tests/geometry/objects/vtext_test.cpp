// Text objects: line splitting, line and text boxes, anchor placement,
// turning, the unmeasured cases, the setters' rules, hit tests and copies.
// Boxes are checked against advance widths shaped by HarfBuzz in
// Liberation Sans (tests/fixtures/text_layout/widths.txt).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/font_catalogue.h"
#include "base/io/files.h"
#include "geometry/devices/text_fit.h"
#include "geometry/objects/vtext.h"
#include "geometry/viewmodel/view_model.h"
#include "tests/geometry/device_harness.h"
#include "tests/geometry/text_labels.h"
#include "tests/support/fixtures.h"
#include "tests/support/scratch_folder.h"

namespace {

using geometry_test::liberation;

// Advance widths, line height and descent by point size and text.
class shaped_widths {
public:
    // Fills the map from lines of the form points|text|value; empty lines and lines starting with
    // # are skipped. A file that can't be opened leaves the map empty, which loaded() reports and
    // SetUp turns into a failure.
    shaped_widths() {
        std::ifstream in(ostrel_test::fixture_file("text_layout/widths.txt"));
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            // The first and the last bar are the separators, so a bar inside the text stays part
            // of it. For "12|Paris|30.5", a is 2 and b is 8, and the text is the 8 - 2 - 1 = 5
            // characters from index 3.
            const std::size_t a = line.find('|'), b = line.rfind('|');
            values_[{std::stoi(line.substr(0, a)), line.substr(a + 1, b - a - 1)}] = std::stod(line.substr(b + 1));
        }
    }
    double width(const std::string& text, int points = 12) const { return get(points, text); }
    double height(int points = 12) const { return get(points, "<height>"); }
    double descent(int points = 12) const { return get(points, "<descent>"); }
    bool loaded() const { return !values_.empty(); }

private:
    // An unknown pair of size and text records a failure naming the text and yields 0, so the test
    // goes on instead of reading past the map's end. A new text or size in a test therefore needs
    // its own line in the fixture file.
    double get(int points, const std::string& key) const {
        auto it = values_.find({points, key});
        EXPECT_NE(it, values_.end()) << key;
        return it == values_.end() ? 0.0 : it->second;
    }
    std::map<std::pair<int, std::string>, double> values_;
};

// The UTF-8 of a text ("" for none).
std::string text_of(const kel_string* s) {
    // No string, a failed copy and an empty string all give "", so a test that must tell a missing
    // text from an empty one checks the pointer first.
    kel_string c;
    if (!s || !c.assign(s)) return {};
    return c.get_utf8();
}

class TextLayout : public ::testing::Test {
protected:
    void SetUp() override {
        // GoogleTest calls TearDown even after a skip or a failed assertion here, so TearDown has
        // to cope with an empty list of texts and with a catalogue that was not set up.
        if (!kel_fs::is_file(liberation + "/LiberationSans-Regular.ttf")) GTEST_SKIP() << "fonts-liberation missing";
        kel_fs::set_user_folder(folder.path());
        ASSERT_TRUE(kel_font_catalogue_init());
        ASSERT_TRUE(kel_font_catalogue_scan_folder(liberation));
        ASSERT_TRUE(widths.loaded());
    }
    void TearDown() override {
        // The texts made by shown() are discarded before the font catalogue goes. This also comes
        // before the fixture's members are destroyed, so texts shown on the fixture's page go
        // while its view still exists.
        for (kel_vtext* t : texts) kel_object::discard(t);
        kel_font_catalogue_cleanup();
    }

    // A text shown in the page's view (one world unit per device unit
    // unless the page is smaller), at the position with the size.
    kel_vtext* shown(const char* text, std::uint16_t anchor, kel_vector position, double size = 12.0,
                     device_page* on = nullptr) {
        kel_vtext* t = kel_create<kel_vtext>();
        EXPECT_NE(t, nullptr);
        // From here on TearDown owns the clean-up: the caller gets a plain pointer and must not
        // delete it.
        texts.push_back(t);
        t->set_display(&(on ? *on : page).view, nullptr, nullptr);
        const kel_string s(text);
        t->set_text(&s);
        t->set_size(0, size);
        t->set_anchor(anchor);
        t->move_to(position);
        return t;
    }

    scratch_folder folder;
    // 1000 world units on 1000 device units give a scale of 1, so on this page a text's size is
    // also its point size and the widths from the fixture file apply unscaled.
    device_page page{kel_bounds({0, 0, 0}, {1000, 1000, 0}), 1000, 1000};
    shaped_widths widths;
    std::vector<kel_vtext*> texts;
};

// An absolute slack in world units, for boxes compared with the widths read from the file.
// Comparisons between two laid-out texts use a tighter 1e-9.
constexpr double tolerance = 1e-6;

// Boxes are described by their baseline, not their bottom: the check below takes the descent off
// the baseline to get the bottom edge, then adds the line height to get the top edge.
struct expected_line {
    std::string text;
    double left;      // x of the box's left edge
    double baseline;  // y of the baseline
    double width;     // the box's width (advance + half a descent)
};

TEST_F(TextLayout, LinesAndPlacementForEveryAnchorMode) {
    const double H = widths.height(), D = widths.descent();
    auto W = [&](const char* t) { return widths.width(t); };
    // The half descent is extra room at the right end of the box: with an advance of 30 and a
    // descent of 2 the box is 31 wide. Right-aligned lines put the box's edge on the position, so
    // their last glyph's advance ends half a descent before it. An empty line still has this much
    // width.
    auto box = [&](const char* t) { return W(t) + D / 2; };
    const kel_vector P{400, 300, 0};
    // Lines are listed from top to bottom, so front() is the highest and back() the lowest. In the
    // decimal cases a line starts at the position less the width of its prefix, the part before
    // the point. The first prefix found is kept for the lines after it: in "1.5\n22.25" both lines
    // start W("1") left of the position, so the second line's point lies to the right of it.
    struct layout_case {
        const char* name;
        const char* text;
        std::uint16_t anchor;
        std::vector<expected_line> lines;
    };
    // The expected baselines of the centred block follow from the box edges. With a line height of
    // 14 and the position at y = 300, the middle box runs from 293 to 307, the first from 307 to
    // 321 and the last from 279 to 293. Each baseline is one descent above its box's bottom, hence
    // the + D in all three.
    const std::vector<layout_case> cases = {
        {"one line, baseline left", "Paris", kel_anchor_baseline_left, {{"Paris", P.x, P.y, box("Paris")}}},
        {"two lines: the last on the position, the first one line higher",
         "Paris\nLyon",
         kel_anchor_baseline_left,
         {{"Paris", P.x, P.y + H, box("Paris")}, {"Lyon", P.x, P.y, box("Lyon")}}},
        {"right-aligned on the baseline's right end",
         "Paris\nLyon",
         kel_anchor_baseline_right,
         {{"Paris", P.x - box("Paris"), P.y + H, box("Paris")}, {"Lyon", P.x - box("Lyon"), P.y, box("Lyon")}}},
        {"centred on the baseline's middle",
         "Le Havre\nLyon",
         kel_anchor_baseline_centre,
         {{"Le Havre", P.x - box("Le Havre") / 2, P.y + H, box("Le Havre")},
          {"Lyon", P.x - box("Lyon") / 2, P.y, box("Lyon")}}},
        {"block centred: the middle line's box centred on the position",
         "Rouen\nCaen\nLyon",
         kel_anchor_centre,
         {{"Rouen", P.x - box("Rouen") / 2, P.y + H / 2 + D, box("Rouen")},
          {"Caen", P.x - box("Caen") / 2, P.y - H / 2 + D, box("Caen")},
          {"Lyon", P.x - box("Lyon") / 2, P.y - 3 * H / 2 + D, box("Lyon")}}},
        {"a trailing line feed gives a last, empty line",
         "Paris\n",
         kel_anchor_baseline_left,
         {{"Paris", P.x, P.y + H, box("Paris")}, {"", P.x, P.y, D / 2}}},
        {"two line feeds in a row give an empty line between",
         "Rouen\n\nCaen",
         kel_anchor_baseline_left,
         {{"Rouen", P.x, P.y + 2 * H, box("Rouen")}, {"", P.x, P.y + H, D / 2}, {"Caen", P.x, P.y, box("Caen")}}},
        {"decimal: the point on the position", "12.5", kel_anchor_decimal, {{"12.5", P.x - W("12"), P.y, box("12.5")}}},
        {"decimal: a power of ten aligns after its mantissa",
         "3 x 10^4",
         kel_anchor_decimal,
         {{"3 x 10^4", P.x - W("3"), P.y, box("3 x 10^4")}}},
        {"decimal: a line without a point is right-aligned",
         "Paris",
         kel_anchor_decimal,
         {{"Paris", P.x - box("Paris"), P.y, box("Paris")}}},
        {"decimal: the first line's prefix holds for the next",
         "1.5\n22.25",
         kel_anchor_decimal,
         {{"1.5", P.x - W("1"), P.y + H, box("1.5")}, {"22.25", P.x - W("1"), P.y, box("22.25")}}},
        {"decimal: lines before the first point are right-aligned",
         "7\n12.5",
         kel_anchor_decimal,
         {{"7", P.x - box("7"), P.y + H, box("7")}, {"12.5", P.x - W("12"), P.y, box("12.5")}}},
        {"decimal: a leading point makes the whole line the prefix",
         ".5",
         kel_anchor_decimal,
         {{".5", P.x - W(".5"), P.y, box(".5")}}},
        {"an unknown mode lays out as mode 0", "Lyon", 7, {{"Lyon", P.x, P.y, box("Lyon")}}},
    };
    for (const layout_case& c : cases) {
        SCOPED_TRACE(c.name);
        kel_vtext* t = shown(c.text, 0, P);
        // The text is first laid out in mode 0 and then again in the case's mode, so each case
        // also checks that a new anchor replaces the old layout. This call keeps the mode as
        // given, which lets the unknown mode 7 reach the layout; set_anchor would turn it into 0.
        t->move_to_with_anchor(c.anchor, P);
        EXPECT_EQ(t->get_anchor(), c.anchor);
        const std::vector<kel_vtext_line>& lines = t->get_lines();
        // Has to stop the test on a mismatch, because the loop indexes both lists with the same i.
        ASSERT_EQ(lines.size(), c.lines.size());
        // Starting values beyond any real edge, so the first line replaces both; the loop then
        // gathers the leftmost and rightmost edges over all lines.
        double left = 1e300, right = -1e300;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const kel_vtext_line& l = lines[i];
            const expected_line& e = c.lines[i];
            ASSERT_NE(l.text, nullptr);
            EXPECT_EQ(text_of(l.text.get()), e.text);
            EXPECT_NEAR(l.bottom_left.x, e.left, tolerance) << i;
            EXPECT_NEAR(l.bottom_left.y, e.baseline - D, tolerance) << i;
            EXPECT_NEAR(l.top_right.x, e.left + e.width, tolerance) << i;
            EXPECT_NEAR(l.top_right.y, e.baseline - D + H, tolerance) << i;
            EXPECT_NEAR(l.width, e.width, tolerance);
            EXPECT_NEAR(l.height, H, tolerance);
            EXPECT_NEAR(l.descent_ratio, D / H, tolerance);
            left = std::min(left, e.left);
            right = std::max(right, e.left + e.width);
        }
        // The text box: every line, an eighth of the size more on each side.
        const kel_vtext_line& full = t->get_full_line();
        // The margin is 12 / 8 = 1.5 and is added at the left and right only. The top and bottom
        // edges are exactly those of the first and the last line.
        EXPECT_NEAR(full.bottom_left.x, left - 1.5, tolerance);
        EXPECT_NEAR(full.top_right.x, right + 1.5, tolerance);
        EXPECT_NEAR(full.bottom_left.y, c.lines.back().baseline - D, tolerance);
        EXPECT_NEAR(full.top_right.y, c.lines.front().baseline - D + H, tolerance);
        EXPECT_NEAR(t->bounds.min.x, full.bottom_left.x, tolerance);
        EXPECT_NEAR(t->bounds.max.y, full.top_right.y, tolerance);
    }
}

TEST_F(TextLayout, ACarriageReturnStaysInItsLine) {
    kel_vtext* t = shown("Rouen\r\nCaen", 0, {0, 0, 0});
    ASSERT_EQ(t->get_lines().size(), 2u);
    const kel_string* first = t->get_lines()[0].text.get();
    ASSERT_NE(first, nullptr);
    // Five letters and the carriage return: only the line feed splits and is dropped. Code units
    // are counted from 1, so index 6 reads the last of the six.
    EXPECT_EQ(first->length(), 6u);
    EXPECT_EQ(first->get_code_unit(6), 13u);
}

TEST_F(TextLayout, TheViewsScaleTurnsTheSizeIntoPoints) {
    // Two device units per world unit: a size of 12 is set at 24 points and
    // the boxes come back in world units.
    device_page half(kel_bounds({0, 0, 0}, {500, 500, 0}), 1000, 1000);
    // 1000 device units over 500 world units. The expected values below rest on this scale, so the
    // test stops if it is different.
    ASSERT_NEAR(half.view.pixels_per_world, 2.0, 1e-12);
    kel_vtext* t = shown("Paris", kel_anchor_baseline_left, {100, 100, 0}, 12.0, &half);
    const kel_vtext_line& l = t->get_lines().front();
    // The width and the half descent are both taken at 24 points, in device units, and then
    // divided by the scale of 2 to give world units.
    EXPECT_NEAR(l.width, (widths.width("Paris", 24) + widths.descent(24) / 2) / 2, tolerance);
    EXPECT_NEAR(l.height, widths.height(24) / 2, tolerance);
    // The baseline sits on the position at y = 100, so the box's bottom is one descent lower; the
    // 24-point descent is halved to world units like the other lengths.
    EXPECT_NEAR(l.bottom_left.y, 100 - widths.descent(24) / 2, tolerance);
}

TEST_F(TextLayout, SizesOutsideTheMeasuredRangeGiveOneUnitBoxes) {
    const kel_vector P{50, 60, 0};
    // On this page the sizes are points. The values show that 0.4 lies below the measured range
    // and 3001 above it, not where the limits are; not-a-number counts as outside too.
    for (double size : {0.0, 0.4, 3001.0, std::nan("")}) {
        SCOPED_TRACE(size);
        kel_vtext* t = shown("1.5\nParis", kel_anchor_decimal, P, size);
        ASSERT_EQ(t->get_lines().size(), 2u);
        for (const kel_vtext_line& l : t->get_lines()) {
            EXPECT_DOUBLE_EQ(l.width, 1.0);
            EXPECT_DOUBLE_EQ(l.height, 1.0);
            EXPECT_DOUBLE_EQ(l.descent_ratio, 0.0);
            // Both lines get the same half unit: the first has a point, and its prefix holds for
            // "Paris" as well. With the position at x = 50 each box starts at 49.5.
            EXPECT_DOUBLE_EQ(l.decimal_offset, 0.5);  // half a unit for the prefix
            EXPECT_DOUBLE_EQ(l.bottom_left.x, P.x - 0.5);
        }
        // With a descent of 0 the baseline and the box's bottom coincide, so the last line's
        // bottom is on the position itself.
        EXPECT_DOUBLE_EQ(t->get_lines()[1].bottom_left.y, P.y);
    }
}

TEST_F(TextLayout, ANegativeSizeIsStoredAsZero) {
    kel_vtext* t = shown("Paris", 0, {0, 0, 0});
    t->set_size(10, -3);
    EXPECT_EQ(t->get_size(), 0.0);
    // The stored 0 is below the measured range, so the line falls back to the box of one unit.
    EXPECT_DOUBLE_EQ(t->get_lines().front().height, 1.0);
}

TEST_F(TextLayout, TurnedTextsTurnEveryCornerAboutThePosition) {
    const kel_vector P{200, 200, 0};
    kel_vtext* flat = shown("Paris\nLyon", kel_anchor_baseline_centre, P);
    kel_vtext* turned = shown("Paris\nLyon", kel_anchor_baseline_centre, P);
    turned->set_angle(90);
    // A quarter turn counter-clockwise, with y pointing up: an offset (dx, dy) from the position
    // becomes (-dy, dx). A corner at (210, 203), 10 right of and 3 above the position, goes to
    // (197, 210).
    auto turn = [&](const kel_vector& c) { return kel_vector{P.x - (c.y - P.y), P.y + (c.x - P.x), 0}; };
    for (std::size_t i = 0; i < 2; ++i) {
        const kel_vtext_line& a = flat->get_lines()[i];
        const kel_vtext_line& b = turned->get_lines()[i];
        // Corners are paired by name. The names belong to the text, not to the page: after the
        // turn bottom_left is still where the line begins, even though it is no longer the lower
        // left corner on the page.
        for (auto [from, to] : {std::pair{a.bottom_left, b.bottom_left},
                                {a.top_left, b.top_left},
                                {a.top_right, b.top_right},
                                {a.bottom_right, b.bottom_right}}) {
            EXPECT_NEAR(turn(from).x, to.x, 1e-9);
            EXPECT_NEAR(turn(from).y, to.y, 1e-9);
        }
        EXPECT_DOUBLE_EQ(a.width, b.width);  // sizes are taken before turning
    }
    // The bounds hold the turned text box: as tall as the flat one is wide.
    EXPECT_NEAR(turned->bounds.height(), flat->bounds.width(), 1e-9);
    EXPECT_NEAR(turned->bounds.width(), flat->bounds.height(), 1e-9);
}

TEST_F(TextLayout, AnglesAreBroughtIntoRangeByTheirRemainder) {
    kel_vtext* t = shown("Paris", 0, {0, 0, 0});
    // The pairs follow from the remainder by 360, which keeps the sign, less 360 when it is 180 or
    // more: 540 leaves 180 and becomes -180, 725 leaves 5. Negative remainders are not raised, so
    // -600 leaves -240 and stays there.
    const std::pair<double, double> cases[] = {{0, 0},       {30, 30},     {180, -180},  {540, -180}, {190, -170},
                                               {-180, -180}, {-200, -200}, {-600, -240}, {725, 5}};
    for (auto [given, stored] : cases) {
        t->set_angle(given);
        EXPECT_DOUBLE_EQ(t->get_angle(), stored) << given;
    }
}

TEST_F(TextLayout, AnchorModesOutOfRangeAreStoredAsZero) {
    kel_vtext* t = shown("Paris", 0, {0, 0, 0});
    t->set_anchor(4);
    EXPECT_EQ(t->get_anchor(), 4);
    // An unknown mode resets the anchor to 0 instead of keeping the earlier 4. move_to_with_anchor
    // below stores the same 7 unchanged, a difference the layout test's unknown-mode case depends
    // on.
    t->set_anchor(7);
    EXPECT_EQ(t->get_anchor(), 0);
    t->move_to_with_anchor(7, {0, 0, 0});
    EXPECT_EQ(t->get_anchor(), 7);
}

TEST_F(TextLayout, UnshownTextsCollapseToTheirPosition) {
    // Held by kel_owned and not listed in texts, so it is freed at the end of the test and
    // TearDown doesn't touch it.
    kel_owned<kel_vtext> t = kel_make<kel_vtext>();
    ASSERT_TRUE(t);
    const kel_string s("Paris");
    t->set_text(&s);
    t->set_size(0, 12);
    t->translate({5, 7, 0});
    t->translate({1, 1, 0});
    // The two moves add up to (5 + 1, 7 + 1) = (6, 8), and with no view to measure in, the bounds
    // are that single point.
    EXPECT_EQ(t->bounds.min.x, 6);
    EXPECT_EQ(t->bounds.max.x, 6);
    EXPECT_EQ(t->bounds.min.y, 8);
    EXPECT_EQ(t->bounds.max.y, 8);
    EXPECT_TRUE(t->get_lines().empty());
    // Filled with other values first, so that the 0 expected below can only come from the call.
    kel_bounds out{{1, 1, 0}, {2, 2, 0}};
    t->measure_substring(1, 0, out);
    EXPECT_EQ(out.max.x, 0);
    // The new text has the default font and no colour until it is shown.
    ASSERT_NE(t->get_font(), nullptr);
    EXPECT_EQ(text_of(t->get_font()->text), kel_default_text_font);
    EXPECT_EQ(t->get_stroke_color(), nullptr);
}

TEST_F(TextLayout, ShowingATextCompletesItsColourAndFont) {
    kel_vtext* t = shown("Paris", 0, {0, 0, 0});
    // shown() has already given the text a view; both attributes are taken away so that the second
    // set_display has to supply them again.
    t->remove_font();
    t->remove_stroke_color();
    t->set_display(&page.view, nullptr, nullptr);
    ASSERT_NE(t->get_stroke_color(), nullptr);
    EXPECT_EQ(t->get_stroke_color()->color, kel_color_black);
    ASSERT_NE(t->get_font(), nullptr);
    // A text that could not be measured would have a width of 1, so more than 30 proves that the
    // restored font was really used.
    EXPECT_GT(t->get_lines().front().width, 30);  // measured again
}

TEST_F(TextLayout, FittingIntoABoxScalesTheSizeByTheHeightOnly) {
    kel_vtext* t = shown("Paris", 0, {100, 100, 0});
    // A copy, because fitting changes the text's own bounds and the expected values need the old
    // ones.
    const kel_bounds before = t->bounds;
    const kel_bounds target({10, 20, 0}, {10 + 2 * before.width(), 20 + 3 * before.height(), 0});
    t->fit_into_box(target);
    // The box is twice as wide and three times as high; the size becomes 12 * 3 = 36 and the
    // factor of 2 has no part in it.
    EXPECT_DOUBLE_EQ(t->get_size(), 36);
    // The position keeps its relative place in the bounds, and here each axis uses its own factor.
    // The left margin of 1.5 puts the old edge at 98.5, so the new x is 10 + 1.5 * 2 = 13.
    EXPECT_DOUBLE_EQ(t->get_position().x, 10 + (100 - before.min.x) * 2);
    EXPECT_DOUBLE_EQ(t->get_position().y, 20 + (100 - before.min.y) * 3);
}

TEST_F(TextLayout, CentringSetsModeOne) {
    kel_vtext* t = shown("Paris", kel_anchor_baseline_left, {0, 0, 0});
    t->move_centre_to({300, 300, 0});
    EXPECT_EQ(t->get_anchor(), kel_anchor_centre);
    EXPECT_NEAR((t->bounds.min.y + t->bounds.max.y) / 2, 300, 1e-9);
    t->set_anchor(kel_anchor_baseline_left);
    // The anchor is set back to the baseline first, so that mode 1 afterwards must come from this
    // call. Of its two numbers the second becomes the size; the 99 does not show up in it.
    t->set_size_centred(99, 24);
    EXPECT_EQ(t->get_anchor(), kel_anchor_centre);
    EXPECT_EQ(t->get_size(), 24);
}

TEST_F(TextLayout, PointHitsFollowTheTurnedBox) {
    kel_vtext* t = shown("Le Havre", kel_anchor_baseline_left, {100, 100, 0});
    t->set_angle(45);
    // Read after the turn, so these are the corners of the turned box.
    const kel_vtext_line& full = t->get_full_line();
    // The bounds' corner near the box's bottom-left corner lies outside the
    // turned box.
    const kel_vector outside{t->bounds.min.x + 1, t->bounds.min.y + 1, 0};
    // A box without extent is tested as a point, against the turned box. At 45 degrees the bounds'
    // corner is half a line height from the box's short side, and moving in by 1 on each axis
    // takes off about 1.4. With a line height of 14 the point is about 5.6 away: a miss at
    // tolerance 0, a hit at 20.
    EXPECT_FALSE(t->intersects_box(kel_bounds(outside, outside), 0.0));
    EXPECT_TRUE(t->intersects_box(kel_bounds(outside, outside), 20.0));
    // Halfway between two opposite corners is the box's centre at any angle.
    const kel_vector inside{(full.bottom_left.x + full.top_right.x) / 2, (full.bottom_left.y + full.top_right.y) / 2,
                            0};
    EXPECT_TRUE(t->intersects_box(kel_bounds(inside, inside), 0.0));
    // A band only has to meet the bounds.
    EXPECT_TRUE(t->intersects_box(kel_bounds(outside, {outside.x + 2, outside.y + 2, 0}), 0.0));
}

TEST_F(TextLayout, SubstringsAreMeasuredInTheTextsFont) {
    kel_vtext* t = shown("12.5", kel_anchor_decimal, {0, 0, 0});
    kel_bounds out;
    // The start is counted from 1 and followed by a count, so (1, 2) is "12". The result is the
    // bare advance, without the half descent a line's box adds.
    t->measure_substring(1, 2, out);
    EXPECT_NEAR(out.max.x, widths.width("12"), tolerance);
    EXPECT_NEAR(out.max.y, widths.height(), tolerance);
    // Nine characters from the third run past the end of "12.5". The request is not cut down to
    // ".5" but gives a width of 0.
    t->measure_substring(3, 9, out);  // past the end: no substring
    EXPECT_EQ(out.max.x, 0);
    t->set_size(0, 0.1);
    // A size of 0.1 can't be measured, and the substring then counts as half a unit, the same
    // value the decimal prefix gets in such a text.
    t->measure_substring(1, 0, out);
    EXPECT_DOUBLE_EQ(out.max.x, 0.5);
}

TEST_F(TextLayout, ClonesCarryTheTextButStayUnshown) {
    kel_vtext* t = shown("Paris\nLyon", kel_anchor_baseline_right, {10, 20, 0}, 18);
    t->set_angle(15);
    t->set_fill_color(kel_color_white);
    const kel_string font("family:Liberation Serif-face:Regular");
    t->set_font(&font);
    kel_owned<kel_vtext> c(t->clone());
    ASSERT_TRUE(c);
    EXPECT_EQ(text_of(c->get_text()), "Paris\nLyon");
    EXPECT_EQ(c->get_size(), 18);
    EXPECT_EQ(c->get_angle(), 15);
    EXPECT_EQ(c->get_anchor(), kel_anchor_baseline_right);
    EXPECT_EQ(c->get_position().y, 20);
    EXPECT_TRUE(c->get_font()->text->equals(&font));
    EXPECT_EQ(c->get_fill_color()->color, kel_color_white);
    EXPECT_EQ(c->get_display(), nullptr);
    EXPECT_TRUE(c->get_lines().empty());
    // The clone starts with the bounds of the shown original, though it has no lines. They hold
    // only until its next layout, which has no view to measure in and shrinks them to the
    // position, x = 10.
    EXPECT_EQ(c->bounds.min.x, t->bounds.min.x);
    c->layout();
    EXPECT_EQ(c->bounds.min.x, 10);
}

// ---------------------------------------------------------------- fitting

TEST(TextFitting, SearchesTheSizeWhoseExtentFillsTheBox) {
    // A face whose extent grows linearly with the point size.
    struct fit_case {
        const char* name;
        double size, tw, th;  // start size, target box
        double kw, kh;        // width and height per point
        int expected;
        int measures;
    };
    // The step starts at 5 and loses 1 whenever the direction changes. The third case measures 20,
    // 15, 10, 14 and 11: at 11 the extent is 55 by 5.5, within 5 units of 60 by 10. Being over the
    // box by 5 is not accepted, so the second case goes on from 17 (width 85 for 80). From size 2
    // the step of 5 is skipped every time, never shrinks, and all ten measures are spent at 2.
    const fit_case cases[] = {
        {"within 5 units at once: one measure", 12, 60, 20, 5, 1.5, 12, 1},
        {"too small: up by 5, back by 4, up by 3", 12, 80, 20, 5, 1, 16, 4},
        {"too large: down by 5 twice, then closing in", 20, 60, 10, 5, 0.5, 11, 5},
        {"never below 1: a step not smaller than the size is skipped", 2, 3, 3, 5, 5, 2, 10},
        {"a size below 1 starts at 1", 0.2, 8, 8, 5, 5, 1, 1},
        {"ten measures at most", 12, 1000, 1000, 0.01, 0.01, 12 + 50, 10},
        {"a box past 16 bits asks for a large font, not a wrapped one", 100, 70000, 70000, 100, 100, 150, 10},
    };
    for (const fit_case& c : cases) {
        SCOPED_TRACE(c.name);
        int measures = 0;
        const int size = kel_fit_font_size(c.size, c.tw, c.th, [&](int p, double& w, double& h) {
            ++measures;
            w = c.kw * p;
            h = c.kh * p;
            return true;
        });
        // When the measures run out, the result is the size after the last step, which was itself
        // never measured: from 12 the tenth measure is at 57 and the result is 62.
        EXPECT_EQ(size, c.expected);
        EXPECT_EQ(measures, c.measures);
    }
}

TEST(TextFitting, AFailedMeasureEndsTheSearch) {
    const int size = kel_fit_font_size(12, 100, 100, [](int, double&, double&) { return false; });
    // The failure comes at the first measure, so the start size is returned unchanged.
    EXPECT_EQ(size, 12);
}

}  // namespace
