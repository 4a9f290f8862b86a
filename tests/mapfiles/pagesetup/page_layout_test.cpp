// The page of the page setup, headless: fitting the sheet to the paper,
// scales and sizes typed by the user (refused ones too), the print zone.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/mapfiles/pagesetup/page_test_support.h"

namespace {

using namespace page_test;

// One 1000 x 1000 square on the page, nothing else.
struct square_page : page_bench {
    square_page() {
        // The first node is fetched anew on each pass because the layer just deleted can't be used
        // to step on; the loop ends when no layer is left.
        while (const kel_vlayer* l = kel_view_model::layer_of(view.get_layers().first_node()))
            view.delete_layer(l->number);
        add_layer(view, {square(0, 0, 1000, "big")});
    }
};

// Traced for the first case: the square gets 50 on each side, so 1100 wide; the height becomes
// 1100 * 2970 / 2100 = 1555.71, centred on y = 500, and the scale is 1100 / 2100 = 0.524 world
// units per paper unit.
TEST(PageFit, ThePageTakesThePaperAspectAroundTheContentWithItsMargin) {
    struct fit_case {
        const char* name;
        // A function instead of a ready list, so a case's objects are made only when its turn
        // comes; the lambdas must stay without captures to convert to this pointer.
        std::vector<kel_vect_object*> (*content)();
        bool print;
        std::uint32_t width, height;  // the image size (image mode)
        kel_bounds page;
        double scale;
    };
    const fit_case cases[] = {
        // 1100 x 1100 with its margin, then grown in height to A4's aspect.
        {"1000 x 1000 on 2100 x 2970", [] { return std::vector<kel_vect_object*>{square(0, 0, 1000)}; }, true, 0, 0,
         box(-50, 500 - 1100 * 2970.0 / 2100 / 2, 1050, 500 + 1100 * 2970.0 / 2100 / 2), 1100.0 / 2100},
        // A wide content on a square image: grown in height.
        {"1000 x 100 on 500 x 500",
         [] {
             return std::vector<kel_vect_object*>{square(0, 0, 100), square(900, 0, 100)};
         },
         false, 500, 500, box(-50, -500, 1050, 600), 1100.0 / 500},
        // Nothing visible: (0, 0)-(200, 200), widened to 600 x 400.
        {"no visible layer on 600 x 400", [] { return std::vector<kel_vect_object*>{}; }, false, 600, 400,
         box(100 - 165, -10, 100 + 165, 210), 330.0 / 600},
    };
    for (const fit_case& c : cases) {
        SCOPED_TRACE(c.name);
        page_bench f;
        while (const kel_vlayer* l = kel_view_model::layer_of(f.view.get_layers().first_node()))
            f.view.delete_layer(l->number);
        const auto objects = c.content();
        // With no objects the view keeps no layer at all, which leads to the default 200 x 200
        // square: 220 high with its margin, 220 * 600 / 400 = 330 wide, scale 330 / 600 = 0.55.
        if (!objects.empty()) add_layer(f.view, objects);
        if (c.print)
            f.layout.show_print_mode();
        else
            f.layout.show_export_mode(c.width, c.height);
        expect_box(f.view.page_bounds, c.page, 1e-9);
        EXPECT_NEAR(f.layout.scale, c.scale, 1e-12);
        const kel_bounds& P = f.view.page_bounds;
        // The cast comes before the division; two integer paper sizes would otherwise divide to a
        // whole number.
        EXPECT_NEAR(P.width() / P.height(), double(f.layout.paper_width()) / f.layout.paper_height(), 1e-12);
        // The handles follow the sheet: the bottom-left one is the page's
        // position in the settings.
        EXPECT_EQ(f.view.corner_handles[3]->position.x, P.min.x);
        EXPECT_EQ(f.view.corner_handles[1]->position.y, P.max.y);
    }
}

TEST(PageFit, PrintModeUsesA4UntilAPrinterIsKnownAndKeepsTheZoneAspect) {
    square_page f;
    // This width is set while print_size_known is still false, so entering print mode must
    // overwrite it with A4.
    f.layout.print_width = 3000;
    f.layout.show_print_mode();
    EXPECT_EQ(f.layout.print_width, 2100u);
    EXPECT_EQ(f.layout.print_height, 2970u);
    EXPECT_TRUE(f.view.keep_zone_aspect);
    // The flag and both sizes have to be in place before show_print_mode, which fits the page to
    // them: 4000 x 2000 gives the aspect 2.
    f.layout.print_size_known = true;
    f.layout.print_width = 4000;
    f.layout.print_height = 2000;
    f.layout.show_print_mode();
    EXPECT_EQ(f.layout.print_width, 4000u);
    EXPECT_NEAR(f.view.page_bounds.width() / f.view.page_bounds.height(), 2.0, 1e-12);
    f.layout.show_export_mode(300, 300);
    EXPECT_FALSE(f.view.keep_zone_aspect);
    EXPECT_FALSE(f.layout.in_print_mode());
}

TEST(PageScale, AScaleResizesThePageAroundTheContentAndABadOneIsRefused) {
    square_page f;
    f.layout.show_export_mode(600, 400);
    ASSERT_TRUE(f.layout.set_scale(2));
    // At scale 2 an image of 600 x 400 covers 1200 x 800 world units, laid out around the centre
    // of the square, (500, 500).
    expect_box(f.view.page_bounds, box(500 - 600, 500 - 400, 500 + 600, 500 + 400));
    EXPECT_EQ(f.layout.scale, 2);

    struct scale_case {
        const char* text;
        bool applied;
        double scale;  // in use afterwards
    };
    // The cases share one page and run in order: the refused ones expect 30 because "3e1" was the
    // last scale accepted. A comma counts as a decimal point, outer blanks are dropped, and 1e400
    // is too large for a double.
    const scale_case cases[] = {
        {"2,5", true, 2.5}, {" 0.5 ", true, 0.5}, {"12.", true, 12},    {"3e1", true, 30},
        {"0", false, 30},   {"-1", false, 30},    {"abc", false, 30},   {"12abc", false, 30},
        {"", false, 30},    {"1e400", false, 30}, {"1,2,3", false, 30},
    };
    for (const scale_case& c : cases) {
        SCOPED_TRACE(c.text);
        const kel_bounds before = f.view.page_bounds;
        // This count must grow after a refusal too, so that the rejected text doesn't stay in the
        // field.
        const int shown = f.layout.scale_shown;
        const kel_field_result r = f.layout.apply_scale_text(c.text);
        EXPECT_EQ(r == kel_field_result::applied, c.applied);
        EXPECT_DOUBLE_EQ(f.layout.scale, c.scale);
        EXPECT_GT(f.layout.scale_shown, shown) << "the field shows the scale in use";
        if (!c.applied) expect_box(f.view.page_bounds, before, 0);
    }
    // NaN needs its own case: each ordered comparison with it is false, so a plain test for "zero
    // or less" would let it through.
    for (double bad : {0.0, -3.0, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(f.layout.set_scale(bad)) << bad;
}

TEST(PageSize, TypedSizesAreKeptWithinWhatTheExportsTake) {
    struct size_case {
        const char* width;
        const char* height;
        bool applied;
        std::uint32_t w, h;
    };
    // Traced for 40000 x 10001: the area rule scales both sides by about 0.5, to 19,999 x 5,000,
    // then the width alone is cut to 10,000, so the final aspect is 2 and no longer 4. With eleven
    // nines on each side the area is near 1e22, more than 64 bits hold.
    const size_case cases[] = {
        {"5", "5", true, 10, 10},
        {"0", "800", true, 10, 800},
        {" 640 ", "480", true, 640, 480},
        {"20000", "20000", true, 10000, 10000},
        // Area 2,000,000: only the side is brought to 10,000.
        {"20000", "100", true, 10000, 100},
        // Area 200,000,000: 100,000,000 / 1,000, then the side.
        {"200000", "1000", true, 10000, 1000},
        {"1000", "300000", true, 1000, 10000},
        // Both large: the aspect kept at an area of 100,000,000, then
        // each side within 10,000.
        {"40000", "10001", true, 10000, 5000},
        {"99999999999", "99999999999", true, 10000, 10000},
        {"abc", "100", false, 600, 400},
        {"640", "48O", false, 600, 400},
        {"-5", "100", false, 600, 400},
        {"6.5", "100", false, 600, 400},
        {"", "100", false, 600, 400},
    };
    for (const size_case& c : cases) {
        SCOPED_TRACE(std::string(c.width) + " x " + c.height);
        // A fresh page for each case, unlike the scales above, so a refused size is expected to
        // leave 600 x 400.
        square_page f;
        f.layout.show_export_mode(600, 400);
        const int shown = f.layout.sizes_shown;
        EXPECT_EQ(f.layout.apply_size_text(c.width, c.height) == kel_field_result::applied, c.applied);
        EXPECT_EQ(f.layout.image_width, c.w);
        EXPECT_EQ(f.layout.image_height, c.h);
        EXPECT_GT(f.layout.sizes_shown, shown) << "the fields show the size in use";
    }
    // The rule on numbers alone: 14,142 x 7,071 by the area rule, then the
    // side.
    std::uint64_t w = 40000, h = 20000;
    // Both arguments are changed in place. The factor is the square root of 100,000,000 /
    // 800,000,000, about 0.354; the height stays at 7,071 when the width is then cut.
    kel_page_layout::limit_typed_size(w, h);
    EXPECT_EQ(w, 10000u);
    EXPECT_EQ(h, 7071u);
}

TEST(PrintZone, AZoneBecomesThePageAndTheImageTakesItsAspect) {
    square_page f;
    f.layout.show_export_mode(600, 400);
    f.layout.begin_print_zone();
    EXPECT_TRUE(f.view.print_zone_selecting);
    EXPECT_EQ(f.view.mouse_mode, mode_edit_handles);
    // The user drags the corners: 3000 x 1500 world units.
    f.view.corner_handles[3]->set_position(100, 200);
    f.view.corner_handles[0]->set_position(100, 1700);
    f.view.corner_handles[1]->set_position(3100, 1700);
    f.view.corner_handles[2]->set_position(3100, 200);
    ASSERT_TRUE(f.layout.end_print_zone());
    // The image width is kept and gives the scale, 3000 / 600 = 5; the height follows from it,
    // 1500 / 5 = 300.
    EXPECT_DOUBLE_EQ(f.layout.scale, 5);
    EXPECT_EQ(f.layout.image_width, 600u);
    EXPECT_EQ(f.layout.image_height, 300u);
    expect_box(f.view.page_bounds, box(100, 200, 3100, 1700), 0);
    expect_box(f.view.map_extent, box(100, 200, 3100, 1700), 0);
    EXPECT_FALSE(f.view.print_zone_selecting);
    EXPECT_EQ(f.view.mouse_mode, mode_select);
    EXPECT_EQ(f.layout.zone_states, (std::vector<std::string>{"selecting", "applied"}));

    // Print mode: the paper stays, the scale follows the zone's width.
    f.layout.print_size_known = true;
    f.layout.show_print_mode();
    f.layout.begin_print_zone();
    f.view.corner_handles[3]->set_position(0, 0);
    // Moving two opposite corners is enough to set the zone. It is twice 2100 x 2970, so the scale
    // is 4200 / 2100 = 2, and the image size of the export mode stays untouched.
    f.view.corner_handles[1]->set_position(4200, 5940);
    ASSERT_TRUE(f.layout.end_print_zone());
    EXPECT_DOUBLE_EQ(f.layout.scale, 2);
    EXPECT_EQ(f.layout.image_width, 600u);
    EXPECT_EQ(f.layout.print_width, 2100u);
}

TEST(PrintZone, AZoneWithoutWidthOrHeightIsNotApplied) {
    // Measured from (100, 100), the first point gives a zone without width and the second one
    // without height.
    for (const kel_vector far : {kel_vector(100, 900), kel_vector(700, 100)}) {
        square_page f;
        f.layout.show_export_mode(600, 400);
        const kel_bounds page = f.view.page_bounds;
        const double scale = f.layout.scale;
        f.layout.begin_print_zone();
        f.view.corner_handles[3]->set_position(100, 100);
        f.view.corner_handles[1]->set_position(far.x, far.y);
        EXPECT_FALSE(f.layout.end_print_zone());
        expect_box(f.view.page_bounds, page, 0);
        EXPECT_EQ(f.layout.scale, scale);
        EXPECT_EQ(f.layout.image_width, 600u);
        EXPECT_EQ(f.layout.image_height, 400u);
        EXPECT_FALSE(f.view.print_zone_selecting) << "the selection ends all the same";
        EXPECT_EQ(f.view.corner_handles[3]->position.x, page.min.x) << "the handles are back on the page";
        EXPECT_EQ(f.layout.zone_states.back(), "refused");
    }
}

TEST(PrintZone, ATallZoneGivesAnImageTheExportsTake) {
    square_page f;
    f.layout.show_export_mode(600, 400);
    f.layout.begin_print_zone();
    f.view.corner_handles[3]->set_position(0, 0);
    f.view.corner_handles[1]->set_position(60, 100000);
    ASSERT_TRUE(f.layout.end_print_zone());
    EXPECT_EQ(f.layout.image_width, 600u);
    // The scale is 60 / 600 = 0.1, so the zone would need 100000 / 0.1 = 1,000,000 rows; the
    // height is cut to 10,000 and the width stays.
    EXPECT_EQ(f.layout.image_height, 10000u);
}

}  // namespace

namespace {

TEST(PrintZone, TheZoneLeftAsItWasKeepsTheImageSize) {
    // Width over scale is the width again, whatever the rounding of the
    // scale: a zone pressed twice without a drag changes no size.
    for (const auto& [w, h] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
             {600, 400}, {777, 333}, {9999, 10000}, {10000, 10000}, {1, 7}}) {
        square_page f;
        f.layout.show_export_mode(w, h);
        f.layout.begin_print_zone();
        ASSERT_TRUE(f.layout.end_print_zone());
        EXPECT_EQ(f.layout.image_width, w);
        EXPECT_EQ(f.layout.image_height, h);
    }
}

}  // namespace
