// The symbol services as group objects: every built-in code made into its
// members, image symbols read from picture files, and the blank picture of
// a file that cannot be used.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "base/graphics/image.h"
#include "base/io/path.h"
#include "geometry/objects/varc.h"
#include "geometry/objects/vgroup.h"
#include "geometry/objects/vimage.h"
#include "geometry/objects/vpoly.h"
#include "geometry/objects/vrect.h"
#include "modules/area/prj/mod_prj.h"
#include "modules/area/prj/symbol_shapes.h"
#include "tests/support/fixtures.h"
#include "tests/support/scratch_folder.h"

namespace symbol_objects_test {

namespace {

using box = std::array<double, 4>;  // min x, min y, max x, max y

// Keeps x and y and drops z, so the comparisons in this file say nothing about depth.
box box_of(const kel_bounds& b) { return {b.min.x, b.min.y, b.max.x, b.max.y}; }

// Copies the pointers in group order so that members can be indexed. The group still owns the
// objects and must outlive the vector.
std::vector<kel_vect_object*> members_of(const kel_vgroup& group) {
    std::vector<kel_vect_object*> out;
    for (kel_vect_object* o : group) out.push_back(o);
    return out;
}

// Checks all four numbers even after one is off, naming the coordinate by its place: 0 and 1 are
// the minimum, 2 and 3 the maximum. A tolerance of 0 asks for equality.
void expect_near(const box& got, const box& want, double tolerance) {
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "coordinate " << i;
}

kel_owned<kel_path> path_of(const std::string& file) {
    kel_owned<kel_path> p = kel_make<kel_path>();
    // EXPECT is used because ASSERT cannot appear in a function that returns a value; the path is
    // returned even after a failure.
    EXPECT_TRUE(p->set_native_text(file.c_str()));
    return p;
}

std::string picture_fixture(const char* name) {
    return ostrel_test::fixture_file(std::string("geometry/images/") + name);
}

// The one image of an image symbol; null, with a failure, otherwise.
const kel_vimage* image_of(const kel_vgroup* group) {
    // Reports the failure itself and returns null, so callers still need their own ASSERT before
    // they use the image. The pointer belongs to the group.
    if (!group || group->count() != 1) {
        ADD_FAILURE() << "an image symbol holds one image";
        return nullptr;
    }
    const auto* image = dynamic_cast<const kel_vimage*>(group->first_object());
    EXPECT_TRUE(image);
    return image;
}

}  // namespace

// Every code, the out-of-range ones included, gives the members of its
// geometry as objects of their kind, in order, with their boxes.
TEST(SymbolObjects, EveryCodeGivesItsMembersAsObjects) {
    // Compares the objects with the shape table from tq_builtin_symbol_members(), member by
    // member. This proves that the conversion is faithful, not that the shapes are right; the
    // boxes in the next test are written out independently.
    for (std::int16_t code = -5; code <= 20; ++code) {
        SCOPED_TRACE(code);
        kel_owned<kel_vgroup> group(tq_mod_prj::make_builtin_symbol(code));
        ASSERT_TRUE(group);
        const std::vector<tq_symbol_member> shape = tq_builtin_symbol_members(code);
        const std::vector<kel_vect_object*> members = members_of(*group);
        // The counts must match before the loop, which uses one index for both vectors.
        ASSERT_EQ(members.size(), shape.size());
        kel_bounds all;
        for (std::size_t i = 0; i < shape.size(); ++i) {
            const tq_symbol_member& m = shape[i];
            const kel_vect_object* o = members[i];
            // The members carry no colours of their own, neither fill nor stroke.
            EXPECT_EQ(o->get_fill_color(), nullptr);
            EXPECT_EQ(o->get_stroke_color(), nullptr);
            if (m.kind == tq_symbol_member_kind::polygon) {
                const auto* poly = dynamic_cast<const kel_vpoly*>(o);
                ASSERT_TRUE(poly);
                ASSERT_EQ(poly->count(), m.points.size());
                for (std::uint32_t k = 0; k < poly->count(); ++k) {
                    EXPECT_NEAR(poly->get_point(k).x, m.points[k].x, 1e-12);
                    EXPECT_NEAR(poly->get_point(k).y, m.points[k].y, 1e-12);
                }
                EXPECT_TRUE(poly->is_closed());
            } else {
                // Members other than polygons are given by centre and size. A centre at (0, 0)
                // with width and height 1 gives the box from -0.5 to 0.5 both ways.
                const box want{m.centre.x - m.width / 2, m.centre.y - m.height / 2, m.centre.x + m.width / 2,
                               m.centre.y + m.height / 2};
                expect_near(box_of(o->bounds), want, 1e-12);
                if (m.kind == tq_symbol_member_kind::ellipse) {
                    const auto* arc = dynamic_cast<const kel_varc*>(o);
                    ASSERT_TRUE(arc);
                    // An ellipse is an arc object going the full turn from 0 to 360, so the kind
                    // and both angles are needed to tell it from a partial arc.
                    EXPECT_EQ(arc->kind(), kel_varc::shape_kind::ellipse);
                    EXPECT_EQ(arc->start_angle, 0);
                    EXPECT_EQ(arc->end_angle, 360);
                } else {
                    EXPECT_TRUE(dynamic_cast<const kel_vrect*>(o));
                }
            }
            // The first box is taken over instead of extended, so that nothing of the default box
            // gets into the union.
            if (i == 0)
                all = o->bounds;
            else
                all.extend_to_bounds(o->bounds);
        }
        // The group's box holds its members.
        expect_near(box_of(group->kel_vect_object::bounds), box_of(all), 1e-12);
    }
}

// A few boxes worked out by hand.
TEST(SymbolObjects, BoxesOfSomeShapes) {
    struct row {
        std::int16_t code;
        std::vector<box> members;
    };
    // Half the square root of 3, the height of an equilateral triangle with side 1. It is the top
    // of code 6, and code 7 spans the same height measured down from 1.
    const double s60 = 0.8660254037844386;
    // Code 99 has no shape of its own and gets the box of code 0. The numbers for code 8 fit five
    // points on a circle of radius 2: 2 sin 72° is 1.9021 and 2 cos 36° is 1.6180. Codes 10, 11
    // and 16 have two members, listed in group order.
    const row rows[] = {
        {0, {{-0.5, -0.5, 0.5, 0.5}}},
        {99, {{-0.5, -0.5, 0.5, 0.5}}},
        {1, {{-0.5, -0.15, 0.5, 0.15}}},
        {5, {{-0.15, -0.5, 0.15, 0.5}}},
        {3, {{-0.5, -0.5, 0.5, 0.5}}},
        {6, {{0, 0, 1, s60}}},
        {7, {{0, 1 - s60, 1, 1}}},
        {8, {{-1.9021, -1.6180, 1.9021, 2}}},
        {10, {{1.15, 10.05, 2.65, 11.55}, {0.046, 2.153, 3.598, 9.777}}},
        {11, {{1.25, 7.35, 2.75, 8.85}, {0, 0, 3.9247, 7.0773}}},
        {14, {{0, -2, 5, 5}}},
        {16, {{0.03496365, 0.03496813, 9.820574, 6.841495}, {-11.4, -12, 12.6, 12}}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.code);
        kel_owned<kel_vgroup> group(tq_mod_prj::make_builtin_symbol(r.code));
        ASSERT_TRUE(group);
        const std::vector<kel_vect_object*> members = members_of(*group);
        ASSERT_EQ(members.size(), r.members.size());
        // The tolerance is wider than in the test above because several of the expected values are
        // rounded to three or four decimals.
        for (std::size_t i = 0; i < members.size(); ++i) expect_near(box_of(members[i]->bounds), r.members[i], 1e-3);
    }
}

TEST(SymbolObjects, ImageSymbolFromAPicture) {
    struct row {
        const char* file;
        std::uint32_t width, height;
        box bounds;
    };
    // The image is made 10 wide and its height follows the picture's proportions: 4 x 2 pixels
    // give 10 x 5, and 60 x 40 give 10 x 6.67.
    const row rows[] = {
        {"rgba.png", 4, 2, {0, 0, 10, 5}},
        {"logo.png", 60, 40, {0, 0, 10, 10.0 * 40 / 60}},
        {"photo.jpg", 16, 8, {0, 0, 10, 5}},
        {"transparent.gif", 4, 2, {0, 0, 10, 5}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.file);
        kel_owned<kel_path> path = path_of(picture_fixture(r.file));
        kel_owned<kel_vgroup> group(tq_mod_prj::make_image_symbol(path.get()));
        const kel_vimage* image = image_of(group.get());
        ASSERT_TRUE(image);
        EXPECT_EQ(image->picture_width(), r.width);
        EXPECT_EQ(image->picture_height(), r.height);
        expect_near(box_of(image->bounds), r.bounds, 1e-12);
        // The qualified name picks the box stored in the base class, which must match that of the
        // one image the group holds.
        expect_near(box_of(group->kel_vect_object::bounds), r.bounds, 1e-12);
    }
    // The picture's own pixels, transparency included.
    kel_owned<kel_path> path = path_of(picture_fixture("rgba.png"));
    kel_owned<kel_vgroup> group(tq_mod_prj::make_image_symbol(path.get()));
    const kel_vimage* image = image_of(group.get());
    ASSERT_TRUE(image);
    std::uint8_t r = 0, g = 0, b = 0;
    image->get_picture()->get_pixel(3, 0, &r, &g, &b);
    // The bytes go into arrays of int so that a failure prints them as numbers. The extra
    // parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{10, 100, 250}));
    EXPECT_EQ(image->get_picture()->get_pixel_alpha(2, 0), 127);
}

// A file that cannot be used gives the blank 10 x 10 picture, sized 10 x 10.
TEST(SymbolObjects, UnusableFileGivesTheBlankPicture) {
    // Three ways to be unusable: a .png whose content is no picture, a .bmp with nothing but two
    // letters in it, and a file that was never written.
    scratch_folder dir;
    const std::string damaged = dir.write("damaged.png", "not a picture");
    const std::string other = dir.write("picture.bmp", "BM");
    const std::string missing = dir / "missing.gif";
    for (const std::string& file : {damaged, other, missing}) {
        SCOPED_TRACE(file);
        kel_owned<kel_path> path = path_of(file);
        kel_owned<kel_vgroup> group(tq_mod_prj::make_image_symbol(path.get()));
        const kel_vimage* image = image_of(group.get());
        ASSERT_TRUE(image);
        EXPECT_EQ(image->picture_width(), 10u);
        EXPECT_EQ(image->picture_height(), 10u);
        // The substitute is a complete image with a display form, so code that draws the symbol
        // needs no special case for a bad file.
        EXPECT_TRUE(image->get_picture()->is_true_color());
        EXPECT_TRUE(image->get_display_image());
        expect_near(box_of(image->bounds), {0, 0, 10, 10}, 0);
    }
    // A null path is accepted and ends in the same blank picture.
    kel_owned<kel_vgroup> group(tq_mod_prj::make_image_symbol(nullptr));
    const kel_vimage* image = image_of(group.get());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->picture_width(), 10u);
}

}  // namespace symbol_objects_test
