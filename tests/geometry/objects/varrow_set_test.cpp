// Arrow sets: a set of arrows draws on every device what the same arrows as
// objects of their own draw (raster pixels, PostScript, metafile and SWF
// bytes), its copies share its block and draw the same, a click finds the
// arrow on top, and an arrow made from the set equals the one it stands
// for.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/graphics/image.h"
#include "base/text/string.h"
#include "geometry/objects/varrow.h"
#include "geometry/objects/varrow_set.h"
#include "tests/geometry/device_harness.h"
#include "tests/support/scratch_folder.h"

namespace {

struct arrow_row {
    kel_vector start, end;
    double width;
    std::uint16_t style;
};

// Styles: 0 filled and outlined, 1 hatched with a wide dashed outline,
// 2 outline only.
kel_owned<kel_varrow> styled(std::uint16_t style) {
    kel_owned<kel_varrow> a = kel_make<kel_varrow>();
    auto dash = kel_make<kel_gdash>();
    dash->add_length(6.0f);
    dash->add_length(3.0f);
    auto hatch = kel_make<kel_ghatch>();
    hatch->add_line1(2.0f);
    hatch->add_line1(5.0f);
    hatch->add_line2(2.0f);
    hatch->add_line2(5.0f);
    switch (style) {
        case 0:
            a->set_fill_color(kel_color_pool_get_rgb(230, 120, 20));
            a->set_stroke_color(kel_color_pool_get_rgb(0, 0, 0));
            a->set_thickness(0.0);
            break;
        case 1:
            a->set_fill_color(kel_color_pool_get_rgb(20, 90, 200));
            a->set_hatch(30.0, 120.0, hatch->desc_list1, hatch->desc_list2, 0);
            a->set_stroke_color(kel_color_pool_get_rgb(90, 10, 10));
            a->set_thickness(1.5);
            a->set_dash(dash->desc_list);
            break;
        default:
            a->set_stroke_color(kel_color_pool_get_rgb(0, 120, 0));
            a->set_thickness(0.4);
            break;
    }
    return a;
}

std::vector<arrow_row> rows() {
    std::vector<arrow_row> out;
    for (int i = 0; i < 36; ++i) {
        const double t = i * 0.61;
        const kel_vector s{50 + 40 * std::cos(t) + i * 4, 60 + 35 * std::sin(1.3 * t), 0};
        const kel_vector e = i % 9 == 4 ? s : kel_vector{200 - i * 3.5, 30.0 + (i * 37) % 140, 0};
        out.push_back({s, e, 1.0 + (i * 7) % 13, static_cast<std::uint16_t>(i % 3)});
    }
    return out;
}

const kel_arrow_shape curved{3.0, true, 12.0, 2.5, 0.2};
const kel_arrow_shape by_radius{0.0, false, 40.0, 2.0, 0.3};

std::string name_of(int i) { return "c" + std::to_string(i) + " => c" + std::to_string(i + 1); }

// The arrows as objects of their own, in order.
std::vector<kel_vect_object*> single_arrows(const kel_arrow_shape& shape, const std::vector<arrow_row>& list = rows()) {
    std::vector<kel_vect_object*> out;
    int i = 0;
    for (const arrow_row& r : list) {
        kel_owned<kel_varrow> a = styled(r.style);
        a->set_shape(r.start, r.end, shape.margin, shape.bend_is_distance ? 1 : 0, shape.bend, r.width,
                     shape.head_factor, shape.head_ratio);
        const kel_string name(name_of(i++).c_str());
        a->set_name(&name);
        out.push_back(a.release());
    }
    return out;
}

kel_owned<kel_varrow_set> arrow_set(const kel_arrow_shape& shape, const std::vector<arrow_row>& list = rows()) {
    kel_owned<kel_varrow_set> set = kel_make<kel_varrow_set>();
    const kel_string separator(" => ");
    EXPECT_TRUE(set->set_shape(shape) && set->set_name_separator(&separator));
    for (std::uint16_t s = 0; s < 3; ++s) {
        std::uint16_t index = 0;
        EXPECT_TRUE(set->add_style(*styled(s), index));
        EXPECT_EQ(index, s);
    }
    int i = 0;
    std::uint32_t label = 0;
    const kel_string first("c0");
    EXPECT_TRUE(set->add_label(&first, label));
    for (const arrow_row& r : list) {
        kel_varrow_set::arrow a;
        const kel_string next(("c" + std::to_string(i + 1)).c_str());
        a.origin = label;
        EXPECT_TRUE(set->add_label(&next, a.destination));
        label = a.destination;
        // A loop goes from a point of the table to itself.
        EXPECT_TRUE(set->add_point(r.start, a.start));
        if (r.end == r.start)
            a.end = a.start;
        else
            EXPECT_TRUE(set->add_point(r.end, a.end));
        a.width = r.width;
        a.style = r.style;
        EXPECT_TRUE(set->add_arrow(a));
        ++i;
    }
    EXPECT_TRUE(set->finish(false));
    return set;
}

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const kel_bounds page_world({0, 0, 0}, {260, 200, 0});

}  // namespace

TEST(ArrowSet, DrawsOnEveryDeviceWhatItsArrowsDrawAlone) {
    for (const kel_arrow_shape& shape : {curved, by_radius}) {
        device_page alone(page_world, 520, 400), together(page_world, 520, 400);
        alone.add_layer(single_arrows(shape));
        together.add_layer({arrow_set(shape).release()});

        kel_image a, b;
        ASSERT_TRUE(alone.render_raster(a) && together.render_raster(b));
        int differing = 0;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 520; ++x)
                if (gdImageGetTrueColorPixel(a.gd_image, x, y) != gdImageGetTrueColorPixel(b.gd_image, x, y))
                    ++differing;
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(alone.postscript_body(), together.postscript_body());

        scratch_folder folder;
        ASSERT_TRUE(alone.write_emf(folder.path() + "/a.emf") && together.write_emf(folder.path() + "/b.emf"));
        EXPECT_EQ(file_bytes(folder.path() + "/a.emf"), file_bytes(folder.path() + "/b.emf"));
        ASSERT_GT(alone.write_swf(folder.path() + "/a.swf"), 0);
        ASSERT_GT(together.write_swf(folder.path() + "/b.swf"), 0);
        EXPECT_EQ(file_bytes(folder.path() + "/a.swf"), file_bytes(folder.path() + "/b.swf"));
    }
}

// Enough arrows for a raster device to draw the set in bands of rows on
// several threads (filled and hairline styles), some of them reaching far
// past the page (cut before they are drawn): the same pixels as the arrows
// drawn alone, one after the other.
TEST(ArrowSet, ManyArrowsDrawTheSamePixelsAsAlone) {
    std::vector<arrow_row> many;
    for (int i = 0; i < 5000; ++i) {
        const double t = i * 0.37;
        const kel_vector s{120 + 60 * std::cos(t) + i % 17, 20.0 + (i * 13) % 160, 0};
        kel_vector e{130 + 50 * std::sin(1.7 * t) - i % 11, 180.0 - (i * 29) % 170, 0};
        if (i % 40 == 0) e = {i % 80 == 0 ? -3.0e6 - i % 7 : 5.0e6 + i % 13, -2.0e6 + (i * 7919) % 4000000, 0};
        many.push_back({s, e, 0.5 + (i * 7) % 9, static_cast<std::uint16_t>(i % 2 ? 2 : 0)});
    }
    for (const kel_arrow_shape& shape : {curved}) {
        device_page alone(page_world, 520, 400), together(page_world, 520, 400);
        alone.add_layer(single_arrows(shape, many));
        together.add_layer({arrow_set(shape, many).release()});
        kel_image a, b;
        ASSERT_TRUE(alone.render_raster(a) && together.render_raster(b));
        int differing = 0;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 520; ++x)
                differing += gdImageGetTrueColorPixel(a.gd_image, x, y) != gdImageGetTrueColorPixel(b.gd_image, x, y);
        EXPECT_EQ(differing, 0);
    }
}

TEST(ArrowSet, ArrowsMadeFromTheSetEqualTheirOriginals) {
    const kel_owned<kel_varrow_set> set = arrow_set(curved);
    const std::vector<kel_vect_object*> singles = single_arrows(curved);
    ASSERT_EQ(set->arrow_count(), singles.size());
    kel_bounds box;
    for (std::size_t k = 0; k < singles.size(); ++k) {
        const auto* single = static_cast<const kel_varrow*>(singles[k]);
        const kel_owned<kel_varrow> made(set->make_arrow(k));
        ASSERT_TRUE(made);
        EXPECT_EQ(made->count(), single->count());
        for (std::uint32_t p = 0; p < single->count(); ++p) EXPECT_EQ(made->get_point(p), single->get_point(p));
        EXPECT_EQ(made->width, single->width);
        EXPECT_EQ(made->get_name()->text->to_utf8(), name_of(static_cast<int>(k)));
        EXPECT_EQ(made->get_fill_color() ? made->get_fill_color()->color : nullptr,
                  single->get_fill_color() ? single->get_fill_color()->color : nullptr);
        EXPECT_EQ(made->get_stroke_color()->color, single->get_stroke_color()->color);
        EXPECT_EQ(made->get_thickness()->width, single->get_thickness()->width);
        EXPECT_EQ(made->get_hatch() != nullptr, single->get_hatch() != nullptr);
        EXPECT_EQ(made->get_dash() != nullptr, single->get_dash() != nullptr);
        if (k == 0)
            box = single->bounds;
        else
            box.extend_to_bounds(single->bounds);
    }
    EXPECT_EQ(set->bounds.min, box.min);
    EXPECT_EQ(set->bounds.max, box.max);
    EXPECT_EQ(set->make_arrow(singles.size()), nullptr);
    for (kel_vect_object* o : singles) kel_object::discard(o);
    static_assert(sizeof(kel_varrow_set::arrow) <= 32);
}

TEST(ArrowSet, CopiesShareTheArrowsAndClicksFindTheTopOne) {
    const kel_owned<kel_varrow_set> set = arrow_set(curved);
    const kel_owned<kel_varrow_set> copy(set->clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->arrow_count(), set->arrow_count());
    EXPECT_EQ(&copy->arrow_at_index(0), &set->arrow_at_index(0));  // one block
    std::uint16_t refused = 0;
    EXPECT_FALSE(copy->add_style(*styled(0), refused));

    // The middle of each arrow's shaft finds that arrow or one drawn over it.
    for (std::size_t k = 0; k < set->arrow_count(); ++k) {
        const kel_owned<kel_varrow> made(set->make_arrow(k));
        const kel_vector inside = made->get_anchor_point();
        const std::int64_t found = set->arrow_at(kel_bounds(inside, inside), 0.0);
        ASSERT_GE(found, static_cast<std::int64_t>(k)) << k;
        const kel_owned<kel_varrow> top(set->make_arrow(static_cast<std::size_t>(found)));
        EXPECT_TRUE(top->intersects_box(kel_bounds(inside, inside), 0.0));
    }
    const kel_vector far{1000, 1000, 0};
    EXPECT_EQ(set->arrow_at(kel_bounds(far, far), 1.0), -1);
    EXPECT_FALSE(set->intersects_box(kel_bounds(far, far), 1.0));

    // A moved copy draws its arrows moved; the original stays.
    const kel_bounds before = set->bounds;
    copy->translate({10, -5, 0});
    EXPECT_EQ(set->bounds.min, before.min);
    const kel_owned<kel_varrow> moved(copy->make_arrow(3)), original(set->make_arrow(3));
    EXPECT_NEAR(moved->get_point(0).x, original->get_point(0).x + 10, 1e-9);
    EXPECT_NEAR(moved->get_point(0).y, original->get_point(0).y - 5, 1e-9);
    EXPECT_NEAR(copy->bounds.min.x, before.min.x + 10, 1e-9);
}

// Far from the coordinates' origin: an arrow from a point to itself is a
// loop, as an arrow alone between two equal points is; an arrow between
// two points that an arrow takes for one is too short to draw and passed
// over, and one that a move brings that close draws nothing, never a loop.
TEST(ArrowSet, OnlyAPointToItselfMakesALoop) {
    kel_owned<kel_varrow_set> set = kel_make<kel_varrow_set>();
    const kel_string separator(" => ");
    std::uint16_t style = 0;
    std::uint32_t label = 0;
    ASSERT_TRUE(set->set_shape({0.0, true, 0.0, 2.0, 0.1}) && set->set_name_separator(&separator) &&
                set->add_style(*styled(0), style) && set->add_label(&separator, label));
    const auto add = [&](const kel_vector& from, const kel_vector& to, bool loop) {
        kel_varrow_set::arrow a;
        a.origin = a.destination = label;
        a.width = 0.5;
        EXPECT_TRUE(set->add_point(from, a.start));
        if (loop)
            a.end = a.start;
        else
            EXPECT_TRUE(set->add_point(to, a.end));
        EXPECT_TRUE(set->add_arrow(a));
    };
    const kel_vector far{4.0e6, -1.5e6, 0};
    add(far, far, true);                         // a loop
    add(far, far.plus({1e-6, 2e-6, 0}), false);  // too short: passed over
    add(far, far, false);                        // two points, one place: passed over
    add(far, far.plus({30, 40, 0}), false);      // an arrow
    add({1, 0, 0}, {1 + 1e-9, 0, 0}, false);     // short, but drawable here
    ASSERT_TRUE(set->finish(false));
    ASSERT_EQ(set->arrow_count(), 3u);

    const kel_owned<kel_varrow> loop(set->make_arrow(0)), arrow(set->make_arrow(1)), tiny(set->make_arrow(2));
    EXPECT_GT(loop->radius, 0.0);
    EXPECT_EQ(arrow->count(), 8u);
    EXPECT_EQ(tiny->count(), 8u);
    // The box: the loop, the arrow and the short one, nothing else.
    kel_bounds box = loop->bounds;
    box.extend_to_bounds(arrow->bounds);
    box.extend_to_bounds(tiny->bounds);
    EXPECT_EQ(set->bounds.min, box.min);
    EXPECT_EQ(set->bounds.max, box.max);

    // Moved as far, the short arrow's ends become one point to an arrow:
    // no outline, no box, no click; the loop stays a loop.
    const kel_owned<kel_varrow_set> moved(set->clone());
    moved->translate(far);
    const kel_owned<kel_varrow> moved_tiny(moved->make_arrow(2)), moved_loop(moved->make_arrow(0));
    EXPECT_EQ(moved_tiny->count(), 0u);
    EXPECT_GT(moved_loop->radius, 0.0);
    const kel_vector where = far.plus({1, 0, 0});
    EXPECT_EQ(moved->arrow_at(kel_bounds(where, where), 1.0), -1);
    moved->fit_into_box(moved->bounds);  // the same place: the box made again
    const kel_owned<kel_varrow> moved_arrow(moved->make_arrow(1));
    box = moved_loop->bounds;
    box.extend_to_bounds(moved_arrow->bounds);
    EXPECT_EQ(moved->bounds.min, box.min);
    EXPECT_EQ(moved->bounds.max, box.max);
}
