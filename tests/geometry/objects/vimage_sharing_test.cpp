// Pictures that share their pixels: a copy (clone, clone_into, assign)
// holds its original's picture, an edit of any holder changes that holder
// alone and leaves it what the same edit makes of an unshared picture, an
// edit that is refused or changes nothing copies nothing, holders go in any
// order, and holders on two threads read their pixels while the others
// change or let go of theirs.
#include <gtest/gtest.h>

#include <gd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/graphics/color.h"
#include "base/io/path.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vimage.h"
#include "tests/geometry/objects/image_fixtures.h"

namespace vimage_sharing_test {

namespace {

// Every pixel as GD packs it (alpha, red, green, blue), row by row.
std::vector<int> pixels_of(const kel_vimage& image) {
    std::vector<int> out;
    const kel_image* picture = image.get_picture();
    if (!picture || !picture->gd_image) return out;
    gdImagePtr im = picture->gd_image;
    for (int y = 0; y < gdImageSY(im); ++y)
        for (int x = 0; x < gdImageSX(im); ++x) {
            const int c = gdImageGetPixel(im, x, y);
            out.push_back(
                gdTrueColorAlpha(gdImageRed(im, c), gdImageGreen(im, c), gdImageBlue(im, c), gdImageAlpha(im, c)));
        }
    return out;
}

// The screen's copy: its colours and whether it is masked.
std::vector<std::uint8_t> display_of(const kel_vimage& image) {
    const auto& display = image.get_display_image();
    if (!display) return {};
    std::vector<std::uint8_t> out = display->rgb;
    out.push_back(display->has_mask ? 1 : 0);
    return out;
}

// A 3 x 2 true-colour picture: a white pixel, a half-transparent one and
// a fully transparent one among opaque colours.
kel_owned<kel_vimage> original() {
    kel_image source;
    EXPECT_TRUE(source.create(true, 3, 2));
    const std::array<int, 6> pixels = {gdTrueColorAlpha(255, 255, 255, 0), gdTrueColorAlpha(10, 100, 250, 0),
                                       gdTrueColorAlpha(40, 50, 60, 64),   gdTrueColorAlpha(200, 0, 0, 0),
                                       gdTrueColorAlpha(0, 0, 0, 127),     gdTrueColorAlpha(255, 255, 255, 0)};
    for (int i = 0; i < 6; ++i) source.gd_image->tpixels[i / 3][i % 3] = pixels[std::size_t(i)];
    auto image = kel_make<kel_vimage>();
    EXPECT_TRUE(image->set_picture(&source));
    image->bounds.set_2d(0, 0, 30, 20);
    return image;
}

// The ways of making a copy of a picture.
enum class way { clone, clone_into_spare, assign };

kel_owned<kel_vimage> copy_of(const kel_vimage& source, way how) {
    switch (how) {
        case way::clone:
            return kel_owned<kel_vimage>(source.clone());
        case way::clone_into_spare: {
            // A spare with a picture of its own, which it gives up.
            auto spare = kel_make<kel_vimage>();
            EXPECT_TRUE(spare->create_image(true, 5, 5));
            kel_vect_object* made = source.clone_into(spare.get());
            EXPECT_EQ(made, spare.get()) << "the spare becomes the copy";
            if (made != spare.get()) {
                if (made) kel_object::discard(made);
                return nullptr;
            }
            return spare;
        }
        case way::assign: {
            auto copy = kel_make<kel_vimage>();
            EXPECT_TRUE(copy->create_image(false, 4, 4));
            EXPECT_TRUE(copy->assign(&source));
            return copy;
        }
    }
    return nullptr;
}

const char* name_of(way how) {
    switch (how) {
        case way::clone:
            return "clone";
        case way::clone_into_spare:
            return "clone_into";
        case way::assign:
            return "assign";
    }
    return "?";
}

const kel_color white(255, 255, 255);

struct pixel_edit {
    const char* name;
    std::function<void(kel_vimage&)> apply;
};

// Every operation that changes the pixels of a picture.
std::vector<pixel_edit> pixel_edits() {
    return {
        {"brighter", [](kel_vimage& i) { i.adjust_brightness(30); }},
        {"darker", [](kel_vimage& i) { i.adjust_brightness(-100); }},
        {"white transparent", [](kel_vimage& i) { i.make_color_transparent(&white); }},
        {"opaque", [](kel_vimage& i) { i.make_opaque(); }},
        {"create_image", [](kel_vimage& i) { EXPECT_TRUE(i.create_image(true, 2, 2)); }},
        {"set_picture",
         [](kel_vimage& i) {
             kel_image other;
             EXPECT_TRUE(other.create(true, 1, 3));
             EXPECT_TRUE(i.set_picture(&other));
         }},
        {"set_display_image",
         [](kel_vimage& i) {
             auto display = std::make_shared<kel_display_image>();
             display->width = 2;
             display->height = 1;
             display->rgb = {1, 2, 3, 4, 5, 6};
             i.set_display_image(display);
         }},
        {"rebuild_picture_from_display", [](kel_vimage& i) { i.rebuild_picture_from_display(); }},
        {"load_png",
         [](kel_vimage& i) {
             kel_path path;
             EXPECT_TRUE(path.set_native_text(geometry_test::image_fixture("rgba.png").c_str()));
             EXPECT_TRUE(i.load_png(&path));
         }},
    };
}

// Three holders of one picture: the original and two copies.
struct holders {
    kel_owned<kel_vimage> all[3];
    explicit holders(way how) {
        all[0] = original();
        all[1] = copy_of(*all[0], how);
        all[2] = kel_owned<kel_vimage>(all[0]->clone());
    }
    bool ready() const { return all[0] && all[1] && all[2]; }
};

}  // namespace

TEST(SharedPictures, CopiesHoldTheOriginalsPixels) {
    for (const way how : {way::clone, way::clone_into_spare, way::assign}) {
        SCOPED_TRACE(name_of(how));
        holders h(how);
        ASSERT_TRUE(h.ready());
        for (const auto& holder : h.all) {
            EXPECT_EQ(holder->get_picture(), h.all[0]->get_picture()) << "one picture";
            EXPECT_EQ(holder->get_display_image(), h.all[0]->get_display_image()) << "one screen copy";
            EXPECT_TRUE(holder->shares_picture());
            EXPECT_EQ(holder->picture_width(), 3u);
            EXPECT_TRUE(holder->smooth_scaling);
        }
        EXPECT_DOUBLE_EQ(h.all[1]->bounds.max.x, 30);
    }
    // A lone picture shares nothing; copying it again into the same spare
    // keeps one holder more, not two.
    auto alone = original();
    EXPECT_FALSE(alone->shares_picture());
    auto spare = kel_make<kel_vimage>();
    ASSERT_EQ(alone->clone_into(spare.get()), spare.get());
    ASSERT_EQ(alone->clone_into(spare.get()), spare.get());
    spare.reset();
    EXPECT_FALSE(alone->shares_picture()) << "the spare's holds were all given back";
}

// Each edit on each of three holders: the edited one ends with what the
// edit makes of a picture of its own, the other two keep the original's
// pixels and screen copy and still share them.
TEST(SharedPictures, AnEditChangesOnlyTheHolderItIsMadeOn) {
    const std::vector<int> before = pixels_of(*original());
    const std::vector<std::uint8_t> before_display = display_of(*original());
    for (const pixel_edit& edit : pixel_edits()) {
        auto alone = original();
        edit.apply(*alone);
        const std::vector<int> expected = pixels_of(*alone);
        ASSERT_NE(expected, before) << edit.name << " changes the pixels";
        for (const way how : {way::clone, way::clone_into_spare, way::assign})
            for (int edited = 0; edited < 3; ++edited) {
                SCOPED_TRACE(std::string(edit.name) + " on holder " + std::to_string(edited) + " of a " + name_of(how));
                holders h(how);
                ASSERT_TRUE(h.ready());
                edit.apply(*h.all[edited]);
                EXPECT_EQ(pixels_of(*h.all[edited]), expected);
                EXPECT_EQ(display_of(*h.all[edited]), display_of(*alone));
                EXPECT_FALSE(h.all[edited]->shares_picture());
                const kel_vimage& a = *h.all[(edited + 1) % 3];
                const kel_vimage& b = *h.all[(edited + 2) % 3];
                for (const kel_vimage* other : {&a, &b}) {
                    EXPECT_EQ(pixels_of(*other), before);
                    EXPECT_EQ(display_of(*other), before_display);
                    EXPECT_TRUE(other->shares_picture());
                    EXPECT_NE(other->get_picture(), h.all[edited]->get_picture());
                }
                EXPECT_EQ(a.get_picture(), b.get_picture()) << "the other two still share";
            }
    }
}

// An edit that is refused or would change no pixel keeps the shared
// picture and its screen copy.
TEST(SharedPictures, ARefusedOrEmptyEditCopiesNothing) {
    const kel_color absent(1, 2, 3);
    const kel_color transparent_black(0, 0, 0);
    const std::vector<pixel_edit> edits = {
        {"step 0", [](kel_vimage& i) { i.adjust_brightness(0); }},
        {"no colour", [](kel_vimage& i) { i.make_color_transparent(nullptr); }},
        {"a colour no pixel has", [&](kel_vimage& i) { i.make_color_transparent(&absent); }},
        {"a colour already transparent", [&](kel_vimage& i) { i.make_color_transparent(&transparent_black); }},
    };
    for (const pixel_edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        holders h(way::clone);
        ASSERT_TRUE(h.ready());
        const kel_image* picture = h.all[0]->get_picture();
        const auto display = h.all[0]->get_display_image();
        for (auto& holder : h.all) {
            edit.apply(*holder);
            EXPECT_EQ(holder->get_picture(), picture);
            EXPECT_EQ(holder->get_display_image(), display);
        }
    }
    // A white picture made brighter, an opaque one made opaque.
    kel_image white_source;
    ASSERT_TRUE(white_source.create(true, 2, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) white_source.gd_image->tpixels[y][x] = gdTrueColorAlpha(255, 255, 255, 0);
    auto lit = kel_make<kel_vimage>();
    ASSERT_TRUE(lit->set_picture(&white_source));
    kel_owned<kel_vimage> copy(lit->clone());
    ASSERT_TRUE(copy);
    copy->adjust_brightness(50);
    copy->make_opaque();
    EXPECT_EQ(copy->get_picture(), lit->get_picture());
    EXPECT_EQ(copy->get_display_image(), lit->get_display_image());
    // Without picture, edits do nothing.
    auto empty = kel_make<kel_vimage>();
    empty->adjust_brightness(30);
    empty->make_color_transparent(&white);
    empty->make_opaque();
    EXPECT_EQ(empty->get_picture(), nullptr);
    // Assigning a holder to itself or to another holder of the same picture
    // keeps it shared.
    EXPECT_TRUE(copy->assign(copy.get()));
    EXPECT_TRUE(copy->assign(lit.get()));
    EXPECT_EQ(copy->get_picture(), lit->get_picture());
}

// Four holders let go in every order: the remaining ones read their
// pixels to the end (the sanitizers watch the block), the last shares
// nothing.
TEST(SharedPictures, HoldersGoInAnyOrder) {
    const std::vector<int> before = pixels_of(*original());
    std::array<int, 4> order = {0, 1, 2, 3};
    do {
        std::array<kel_owned<kel_vimage>, 4> held;
        held[0] = original();
        held[1] = copy_of(*held[0], way::clone);
        held[2] = copy_of(*held[1], way::clone_into_spare);
        held[3] = copy_of(*held[2], way::assign);
        for (std::size_t k = 0; k < order.size(); ++k) {
            held[std::size_t(order[k])].reset();
            std::size_t left = 0;
            for (const auto& h : held)
                if (h) {
                    ++left;
                    EXPECT_EQ(pixels_of(*h), before);
                }
            for (const auto& h : held) {
                if (h) {
                    EXPECT_EQ(h->shares_picture(), left > 1);
                }
            }
        }
    } while (std::next_permutation(order.begin(), order.end()));
}

// A module's result on one thread and a page's copy of it on another: the
// worker edits some copies and lets all of them go while this thread reads
// the originals and lets them go.
TEST(SharedPictures, HoldersOnTwoThreads) {
    constexpr int objects = 300;
    const std::vector<int> before = pixels_of(*original());
    auto brighter = original();
    brighter->adjust_brightness(30);
    const std::vector<int> after = pixels_of(*brighter);

    kel_owned<kel_vect_list> map = kel_make<kel_vect_list>();
    ASSERT_TRUE(map);
    auto first = original();
    for (int i = 0; i < objects; ++i) ASSERT_TRUE(map->append_object(first->clone()));
    first.reset();
    kel_vect_list* page_copy = map->clone();
    ASSERT_TRUE(page_copy);
    ASSERT_EQ(page_copy->count(), static_cast<std::uint32_t>(objects));

    bool worker_ok = true;
    std::thread worker([&] {
        int i = 0;
        for (kel_vect_object* o : *page_copy) {
            auto* image = static_cast<kel_vimage*>(o);
            if (i % 2 == 0) image->adjust_brightness(30);
            if (pixels_of(*image) != (i % 2 == 0 ? after : before)) worker_ok = false;
            ++i;
        }
        page_copy->delete_all();
        kel_object::discard(page_copy);
    });
    bool reader_ok = true;
    for (int round = 0; round < 3; ++round)
        for (kel_vect_object* o : *map)
            if (pixels_of(*static_cast<kel_vimage*>(o)) != before) reader_ok = false;
    map->delete_all();
    worker.join();
    EXPECT_TRUE(worker_ok);
    EXPECT_TRUE(reader_ok);
}

}  // namespace vimage_sharing_test
