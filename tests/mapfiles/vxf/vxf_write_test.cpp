// Writing object lists as VXF: every byte of the file checked by the tests'
// own decoder, the lists read back, the limits of the format refused.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/graphics/image.h"
#include "base/io/path.h"
#include "base/text/intern.h"
#include "geometry/objects/vimage.h"
#include "geometry/objects/vpoint.h"
#include "tests/mapfiles/mapfiles_support.h"
#include "tests/support/fixtures.h"
#include "vxf_builder.h"
#include "vxf_decoder.h"

using namespace mapfiles_test;

namespace {

// A rectangle: its geometry is its box.
class test_rect : public kel_vect_object {
public:
    // A null copy is returned when the object cannot be created; otherwise assign takes over the
    // state of this rectangle.
    test_rect* clone() const override {
        test_rect* copy = kel_create<test_rect>();
        if (copy) copy->assign(this);
        return copy;
    }
    bool is_rect() const override { return true; }
};

// A kind the format has no record for.
class test_text : public kel_vect_object {
public:
    bool is_text() const override { return true; }
};

// A map with the three side tables, a layer, a polygon, an open line, a
// rectangle and a text.
owned_list sample_map() {
    // The objects stand in a chosen order: the text comes last, so the places of the other four
    // agree between this list and the list read back. An object added here that the format leaves
    // out belongs at the end too, or the index pairs in ReadsBackEqual shift.
    owned_list list = new_list();
    list->set_projection_key(kel_intern_string("pj_lambert93"));
    // Any value above 1 shows both sides of the flag: the file carries 3, while the reader gives
    // back 1.
    list->set_header_flag(3);
    EXPECT_TRUE(list->parameters->set_double(1, 2.5));
    EXPECT_TRUE(list->parameters->set_double(2, -1e-7));
    // The é is one byte in the charset of the list. A hex escape in C++ runs on over all following
    // hex digits, so the letter after it must not be one from a to f; the g here ends it.
    text one("population"), two("r\xe9gion");
    EXPECT_TRUE(list->add_info(-7, &one));
    // 32767 is the top of the signed 16-bit range, and the -7 before it shows that the sign is
    // kept.
    EXPECT_TRUE(list->add_info(32767, &two));

    kel_vlayer* layer = new_layer("Communes");
    layer->set_fill_color(kel_color_pool_get_rgb(200, 10, 20));
    layer->set_stroke_color(kel_color_pool_get_rgb(1, 2, 3));
    layer->set_thickness(0.5);
    // The first four values are locked, selectable, html and visible, which the file carries. The
    // two nines are number1 and number2, which it does not: they come back as 0.
    layer->set_state(1, 0, 1, 1, 9, 9);
    // The empty second value must survive as a value of its own, so the count stays two.
    set_data(layer, {"a", ""});
    list->append_object(layer);

    kel_vpoly* zone = new_poly({{0, 0}, {10, 0}, {10, 5.25}, {0, 0}}, "Z1", "Zone \xe9t\xe9");
    // Colours, thickness and state are set although a polygon is written without them: they raise
    // its attribute count to seven, which tells that count apart from the three attributes that
    // follow it.
    zone->set_fill_color(kel_color_pool_get_rgb(9, 9, 9));
    zone->set_stroke_color(kel_color_pool_get_rgb(9, 9, 9));
    zone->set_thickness(2);
    zone->set_state(0, 1, 0, 1, 0, 0);
    set_data(zone, {"12.5", "x"});
    list->append_object(zone);

    // Two points that do not meet, with no identifier, name or data: the case for the "?"
    // identifier and for an attribute count of zero.
    list->append_object(new_poly({{-3, 4}, {1e6, 0.125}}));

    test_rect* rect = kel_create<test_rect>();
    // The arguments are the two minima and then the two maxima: x from 1 to 4, y from 2 to 8.
    rect->bounds.set_2d(1, 2, 4, 8);
    text rid("R");
    rect->set_id(&rid);
    list->append_object(rect);

    list->append_object(kel_create<test_text>());
    return list;
}

// An image object over the box whose picture has the pixels given row by
// row from the top.
kel_vimage* new_image(const kel_bounds& box, int width, int height, const std::vector<pixel>& pixels) {
    // The ASSERT macros work in functions that return void, so a helper that returns a pointer
    // stops the whole test program instead when its picture or object cannot be made.
    kel_owned<kel_image> picture = kel_make<kel_image>();
    if (!picture || !picture->create(true, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height)))
        std::abort();
    for (int i = 0; i < width * height; ++i) {
        // Splits the running index into column and row: with width 3, index 4 is column 1 of row
        // 1. The vector must hold at least width times height pixels, since it is read without a
        // range check.
        const auto x = static_cast<std::uint16_t>(i % width), y = static_cast<std::uint16_t>(i / width);
        const pixel& p = pixels[static_cast<std::size_t>(i)];
        picture->set_pixel(x, y, static_cast<std::uint8_t>(p[0]), static_cast<std::uint8_t>(p[1]),
                           static_cast<std::uint8_t>(p[2]));
        // Alpha runs the opposite way from the usual 0 to 255 scale: 0 is opaque and 127 fully
        // transparent.
        picture->set_pixel_alpha(x, y, static_cast<std::uint8_t>(p[3]));
    }
    kel_vimage* image = kel_create<kel_vimage>();
    if (!image || !image->set_picture(picture.get())) std::abort();
    image->fit_into_box(box);
    return image;
}

kel_vpoint* new_point(const kel_vector& at, const char* id) {
    kel_vpoint* point = kel_create<kel_vpoint>();
    if (!point) std::abort();
    point->move_to(at);
    text t(id);
    point->set_id(&t);
    return point;
}

// A point, an opaque 3 x 2 picture, a 2 x 1 picture with a transparent and
// a half-transparent pixel.
owned_list points_and_images() {
    owned_list list = new_list();
    list->append_object(new_point({3.5, -2}, "P"));
    list->append_object(
        new_image(kel_bounds({100, 200, 0}, {130, 220, 0}), 3, 2,
                  {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {10, 20, 30, 0}, {40, 50, 60, 0}, {70, 80, 90, 0}}));
    list->append_object(new_image(kel_bounds({-1, -2, 0}, {0.5, 4, 0}), 2, 1, {{255, 0, 0, 127}, {0, 255, 0, 64}}));
    return list;
}

// Keeps the order in which the attributes were decoded, so a comparison with the result also
// checks their order in the file.
std::vector<std::int16_t> kinds_of(const vxf_test::entity& e) {
    std::vector<std::int16_t> out;
    for (const auto& a : e.attributes) out.push_back(a.kind);
    return out;
}

}  // namespace

TEST(VxfWrite, LayeredMapDecodesFieldByField) {
    owned_list list = sample_map();
    const write_result w = write_vxf(list.get(), true, 1);
    ASSERT_TRUE(w.ok) << w.details;

    const vxf_test::decoded d = vxf_test::decode(w.bytes);
    ASSERT_TRUE(d.ok) << d.error << " at " << d.where;
    EXPECT_EQ(d.version, (std::array<std::uint8_t, 3>{1, 0, 0}));
    EXPECT_EQ(d.after_mark, 0);
    EXPECT_EQ(d.layer_value, 1);
    EXPECT_EQ(d.z_flag, 0);
    EXPECT_EQ(d.type, 6);
    EXPECT_EQ(d.header_flag, 3);
    // The header records stand first, in order, and the end record last.
    ASSERT_GE(d.record_kinds.size(), 4u);
    // The record kinds are compared by position, which the size check above makes possible: three
    // header records, at least one more, and -1 to close.
    EXPECT_EQ(d.record_kinds[0], 1);
    EXPECT_EQ(d.record_kinds[1], 2);
    EXPECT_EQ(d.record_kinds[2], 3);
    EXPECT_EQ(d.record_kinds.back(), -1);
    EXPECT_TRUE(d.end_record);

    EXPECT_EQ(d.projection_key, "pj_lambert93");
    EXPECT_EQ(d.reals, (std::vector<double>{2.5, -1e-7}));
    // The expected box comes from the list itself rather than from fixed numbers, so it follows
    // changes to sample_map. The third coordinate is 0, as the map is flat.
    EXPECT_EQ(d.box_min, (std::array<double, 3>{list->bounds.min.x, list->bounds.min.y, 0}));
    EXPECT_EQ(d.box_max, (std::array<double, 3>{list->bounds.max.x, list->bounds.max.y, 0}));
    ASSERT_EQ(d.codes.size(), 2u);
    EXPECT_EQ(d.codes[0], (std::pair<std::int16_t, std::string>{-7, "population"}));
    EXPECT_EQ(d.codes[1], (std::pair<std::int16_t, std::string>{32767, "r\xe9gion"}));  // charset 3 bytes

    // Layer, polygon, line, rectangle; the text is left out.
    ASSERT_EQ(d.entities.size(), 4u);
    const auto& layer = d.entities[0];
    EXPECT_EQ(layer.kind, 0x1502);
    EXPECT_EQ(layer.length, 12);
    EXPECT_EQ(layer.attribute_count, 6);
    // In this order: name, fill colour, stroke colour, thickness, state, data. The layer has no
    // identifier attribute (0x2032), which is why the reader has to give it one.
    EXPECT_EQ(kinds_of(layer), (std::vector<std::int16_t>{0x2031, 0x2002, 0x2001, 0x2005, 0x200b, 0x200c}));
    EXPECT_EQ(layer.find(0x2031)->text, "Communes");
    EXPECT_EQ(layer.find(0x2002)->rgb, (std::array<std::uint8_t, 3>{200, 10, 20}));
    EXPECT_EQ(layer.find(0x2001)->rgb, (std::array<std::uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(layer.find(0x2005)->thickness, 0.5);
    EXPECT_EQ(layer.find(0x200b)->state, (std::array<std::uint8_t, 4>{1, 0, 1, 1}));
    EXPECT_EQ(layer.find(0x200c)->data, (std::vector<std::string>{"a", ""}));

    // A polygon counts all seven attributes but is written with its
    // identifier, name and data only.
    const auto& zone = d.entities[1];
    EXPECT_EQ(zone.kind, 0x1002);
    // The count is no guide to how many attributes follow. Here it says seven (identifier, name,
    // two colours, thickness, state, data) and three are written; the open line below says zero
    // and one is written.
    EXPECT_EQ(zone.attribute_count, 7);
    // A fixed part of 16 bytes, then 16 for each point, two doubles of 8 bytes: 80 for these four
    // points.
    EXPECT_EQ(zone.length, 16 + 16 * 4);
    EXPECT_EQ(zone.points, (std::vector<std::array<double, 3>>{{0, 0, 0}, {10, 0, 0}, {10, 5.25, 0}, {0, 0, 0}}));
    EXPECT_EQ(kinds_of(zone), (std::vector<std::int16_t>{0x2032, 0x2031, 0x200c}));
    EXPECT_EQ(zone.find(0x2032)->text, "Z1");
    EXPECT_EQ(zone.find(0x2031)->text, "Zone \xe9t\xe9");
    EXPECT_EQ(zone.find(0x200c)->data, (std::vector<std::string>{"12.5", "x"}));

    // Without identifier: "?".
    const auto& line = d.entities[2];
    EXPECT_EQ(line.attribute_count, 0);
    EXPECT_EQ(line.points, (std::vector<std::array<double, 3>>{{-3, 4, 0}, {1e6, 0.125, 0}}));
    EXPECT_EQ(kinds_of(line), (std::vector<std::int16_t>{0x2032}));
    EXPECT_EQ(line.find(0x2032)->text, "?");

    // The rectangle as the closed polygon of its box.
    const auto& rect = d.entities[3];
    EXPECT_EQ(rect.kind, 0x1002);
    // The ring starts at the lower left corner, goes up first and then round, and repeats its
    // first point as the fifth to close.
    EXPECT_EQ(rect.points, (std::vector<std::array<double, 3>>{{1, 2, 0}, {1, 8, 0}, {4, 8, 0}, {4, 2, 0}, {1, 2, 0}}));
    EXPECT_EQ(rect.find(0x2032)->text, "R");
}

TEST(VxfWrite, WriteListLeavesLayersOutAndWritesLayerValueZero) {
    owned_list list = new_list();
    list->append_object(new_poly({{0, 0}, {1, 1}}, "A"));
    // The layer stands between the two lines so that both writes can be told apart by position:
    // without layers B moves up to index 1, with them index 1 is the layer.
    list->append_object(new_layer("L"));
    list->append_object(new_poly({{2, 2}, {3, 3}}, "B"));

    const write_result plain = write_vxf(list.get());
    ASSERT_TRUE(plain.ok);
    const vxf_test::decoded d = vxf_test::decode(plain.bytes);
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.layer_value, 0);
    ASSERT_EQ(d.entities.size(), 2u);
    EXPECT_EQ(d.entities[0].find(0x2032)->text, "A");
    EXPECT_EQ(d.entities[1].find(0x2032)->text, "B");

    const write_result layered = write_vxf(list.get(), true, 7);
    const vxf_test::decoded e = vxf_test::decode(layered.bytes);
    ASSERT_TRUE(e.ok) << e.error;
    EXPECT_EQ(e.layer_value, 7);
    ASSERT_EQ(e.entities.size(), 3u);
    EXPECT_EQ(e.entities[1].kind, 0x1502);
}

TEST(VxfWrite, ReadsBackEqual) {
    owned_list list = sample_map();
    const write_result w = write_vxf(list.get(), true, 1);
    ASSERT_TRUE(w.ok);
    read_result r = read_vxf(w.bytes, read_mode::drawing);
    ASSERT_TRUE(r.list) << r.details;

    // The map's own values.
    EXPECT_EQ(r.list->projection_key, kel_intern_string("pj_lambert93"));
    EXPECT_EQ(r.list->header_flag, 1);  // read as a yes/no flag
    ASSERT_EQ(r.list->parameters->count(), 2u);
    EXPECT_EQ(r.list->parameters->get_double(2), -1e-7);
    ASSERT_EQ(r.list->info_codes->count(), 2u);
    // The side tables count from 1: entry 1 is the code -7, and entry 2 of the text table belongs
    // to the code 32767.
    EXPECT_EQ(r.list->info_codes->get_int(1), -7);
    EXPECT_EQ(utf8(r.list->info_texts->get_string(2)), "r\xc3\xa9gion");

    const auto in = objects(list.get());
    const auto out = objects(r.list.get());
    // Five objects went in and four come out, the text having no record.
    ASSERT_EQ(out.size(), 4u);
    const auto* layer = out[0];
    ASSERT_TRUE(layer->is_layer());
    EXPECT_EQ(static_cast<const kel_vlayer*>(layer)->number, 1);
    EXPECT_EQ(name_of(layer), "Communes");
    EXPECT_EQ(layer->get_fill_color()->color, kel_color_pool_get_rgb(200, 10, 20));
    EXPECT_EQ(layer->get_stroke_color()->color, kel_color_pool_get_rgb(1, 2, 3));
    EXPECT_EQ(layer->get_thickness()->width, 0.5);
    const kel_gstate* state = layer->get_state();
    EXPECT_EQ((std::array<int, 6>{state->locked, state->selectable, state->html, state->visible, state->number1,
                                  state->number2}),
              (std::array<int, 6>{1, 0, 1, 1, 0, 0}));
    EXPECT_EQ(data_of(layer), (std::vector<std::string>{"a", ""}));
    // This differs from the "?" of the open line below: a polygon without identifier gets "?" from
    // the writer, while a layer is written with no identifier at all and the reader makes up
    // "id0".
    EXPECT_EQ(id_of(layer), "id0");  // read without identifier

    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        // For i = 3 the source is a test_rect, which is no kel_vpoly, so the cast gives null and
        // the point comparison is skipped. The object read back must be a polygon in all three
        // cases.
        const auto* a = dynamic_cast<const kel_vpoly*>(in[static_cast<std::size_t>(i)]);
        const auto* b = dynamic_cast<const kel_vpoly*>(out[static_cast<std::size_t>(i)]);
        ASSERT_TRUE(b);
        if (a) {
            ASSERT_EQ(a->count(), b->count());
            for (std::uint32_t k = 0; k < a->count(); ++k) {
                EXPECT_EQ(a->get_point(k).x, b->get_point(k).x);
                EXPECT_EQ(a->get_point(k).y, b->get_point(k).y);
            }
            EXPECT_EQ(a->is_closed(), b->is_closed());
        }
        // Only the identifier, name and data of a polygon travel.
        EXPECT_EQ(b->get_fill_color(), nullptr);
        EXPECT_EQ(b->get_thickness(), nullptr);
    }
    EXPECT_EQ(id_of(out[1]), "Z1");
    EXPECT_EQ(name_of(out[1]), "Zone \xc3\xa9t\xc3\xa9");
    EXPECT_EQ(data_of(out[1]), (std::vector<std::string>{"12.5", "x"}));
    EXPECT_EQ(id_of(out[2]), "?");
    EXPECT_EQ(name_of(out[2]), "<none>");
    EXPECT_TRUE(out[3]->is_closed());
    EXPECT_EQ(id_of(out[3]), "R");

    // Writing what was read gives the same file.
    const write_result again = write_vxf(r.list.get(), true, 1);
    ASSERT_TRUE(again.ok);
    // The two files are compared by their decoded parts. The header flag is not among them,
    // because the list read holds 1 where the first one held 3.
    const vxf_test::decoded d1 = vxf_test::decode(w.bytes), d2 = vxf_test::decode(again.bytes);
    EXPECT_EQ(d1.entities.size(), d2.entities.size());
    EXPECT_EQ(d2.projection_key, "pj_lambert93");
    EXPECT_EQ(d2.codes, d1.codes);
    EXPECT_EQ(d2.reals, d1.reals);
}

TEST(VxfWrite, PointsAndImagesDecodeFieldByField) {
    owned_list list = points_and_images();
    // An image that never got a picture is still written, as a record of 0 x 0 pixels with its
    // fixed 54 bytes and no pixel data.
    list->append_object(kel_create<kel_vimage>());  // without picture
    const write_result w = write_vxf(list.get());
    ASSERT_TRUE(w.ok) << w.details;
    const vxf_test::decoded d = vxf_test::decode(w.bytes);
    ASSERT_TRUE(d.ok) << d.error << " at " << d.where;
    ASSERT_EQ(d.entities.size(), 4u);

    const auto& point = d.entities[0];
    EXPECT_EQ(point.kind, 0x1001);
    EXPECT_EQ(point.length, 28);
    EXPECT_EQ(point.points, (std::vector<std::array<double, 3>>{{3.5, -2, 0}}));
    EXPECT_EQ(kinds_of(point), (std::vector<std::int16_t>{0x2032}));
    EXPECT_EQ(point.find(0x2032)->text, "P");

    // Opaque: no alpha plane, rows from the bottom of the picture up.
    const auto& opaque = d.entities[1];
    EXPECT_EQ(opaque.kind, 0x1007);
    // 54 fixed bytes and 3 per pixel, 72 in all. The rows of 9 bytes follow each other without
    // padding.
    EXPECT_EQ(opaque.length, 54 + 3 * 6);
    EXPECT_EQ((std::array<double, 4>{opaque.x1, opaque.y1, opaque.x2, opaque.y2}),
              (std::array<double, 4>{100, 200, 130, 220}));
    EXPECT_EQ(opaque.width, 3);
    EXPECT_EQ(opaque.height, 2);
    EXPECT_EQ(opaque.alpha_flag, 0);
    // The second row of the picture, 10 to 90, comes before the first, 1 to 9. Within a row the
    // pixels still run from left to right.
    EXPECT_EQ(opaque.rgb, (std::vector<std::uint8_t>{10, 20, 30, 40, 50, 60, 70, 80, 90, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_TRUE(opaque.alpha.empty());
    EXPECT_EQ(opaque.find(0x2032)->text, "?");

    // Any transparency, even partial, is written as transparent.
    const auto& clear = d.entities[2];
    // With transparency each pixel takes a fourth byte for the alpha plane: 54 + 4 * 2 = 62.
    EXPECT_EQ(clear.length, 54 + 4 * 2);
    EXPECT_EQ(clear.alpha_flag, 1);
    // The decoder gives 0 for transparent, where the picture uses 127. The half-transparent pixel,
    // alpha 64, comes out as 0 like the fully transparent one.
    EXPECT_EQ(clear.pixel(0, 0), (std::array<std::uint8_t, 4>{255, 0, 0, 0}));
    EXPECT_EQ(clear.pixel(1, 0), (std::array<std::uint8_t, 4>{0, 255, 0, 0}));

    const auto& blank = d.entities[3];
    EXPECT_EQ(blank.length, 54);
    EXPECT_EQ(blank.width, 0);
    EXPECT_EQ(blank.height, 0);
    EXPECT_EQ(blank.alpha_flag, 0);
}

TEST(VxfWrite, PointsAndImagesReadBackEqual) {
    owned_list list = points_and_images();
    const write_result w = write_vxf(list.get());
    ASSERT_TRUE(w.ok) << w.details;
    read_result r = read_vxf(w.bytes, read_mode::drawing);
    ASSERT_TRUE(r.list) << r.details;
    const auto out = objects(r.list.get());
    ASSERT_EQ(out.size(), 3u);

    const auto* point = dynamic_cast<const kel_vpoint*>(out[0]);
    ASSERT_TRUE(point);
    EXPECT_EQ(point->position.x, 3.5);
    EXPECT_EQ(point->position.y, -2);
    EXPECT_EQ(id_of(point), "P");

    const auto in = objects(list.get());
    for (std::size_t i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The source objects were made by points_and_images, so their type is known and a static
        // cast will do. What the reader returns is under test and goes through a checked cast.
        const auto* a = static_cast<const kel_vimage*>(in[i]);
        const auto* b = dynamic_cast<const kel_vimage*>(out[i]);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->bounds.min.x, a->bounds.min.x);
        EXPECT_EQ(b->bounds.min.y, a->bounds.min.y);
        EXPECT_EQ(b->bounds.max.x, a->bounds.max.x);
        EXPECT_EQ(b->bounds.max.y, a->bounds.max.y);
        ASSERT_TRUE(b->get_picture());
        EXPECT_TRUE(b->get_picture()->is_true_color());
        // The display copy is made from the picture read.
        ASSERT_TRUE(b->get_display_image());
        EXPECT_EQ(b->get_display_image()->width, a->picture_width());
        // Of the two images only the second, at index 2, has transparent pixels, so it alone must
        // get a mask.
        EXPECT_EQ(b->get_display_image()->has_mask, i == 2);
    }
    EXPECT_EQ(pixels_of(static_cast<const kel_vimage*>(out[1])->get_picture()),
              pixels_of(static_cast<const kel_vimage*>(in[1])->get_picture()));
    // Alpha 64 comes back fully transparent.
    EXPECT_EQ(pixels_of(static_cast<const kel_vimage*>(out[2])->get_picture()),
              (std::vector<pixel>{{255, 0, 0, 127}, {0, 255, 0, 127}}));

    // Written again, the records come out the same (the images now carry
    // the identifier "?" they were read with).
    const write_result again = write_vxf(r.list.get());
    ASSERT_TRUE(again.ok);
    // Partial transparency is lost on the first write alone. The list read back holds 127 for both
    // pixels, so a second write has nothing left to flatten and the records must agree.
    const vxf_test::decoded d1 = vxf_test::decode(w.bytes), d2 = vxf_test::decode(again.bytes);
    ASSERT_TRUE(d2.ok) << d2.error;
    ASSERT_EQ(d2.entities.size(), 3u);
    EXPECT_EQ(d2.entities[0].points, d1.entities[0].points);
    for (std::size_t i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        const vxf_test::entity &a = d1.entities[i], &b = d2.entities[i];
        EXPECT_EQ(b.length, a.length);
        EXPECT_EQ((std::array<double, 4>{b.x1, b.y1, b.x2, b.y2}), (std::array<double, 4>{a.x1, a.y1, a.x2, a.y2}));
        EXPECT_EQ(b.alpha_flag, a.alpha_flag);
        EXPECT_EQ(b.rgb, a.rgb);
        EXPECT_EQ(b.alpha, a.alpha);
    }
}

TEST(VxfWrite, EmptyListIsHeaderAndEndAndDoesNotReadBack) {
    owned_list list = new_list();
    const write_result w = write_vxf(list.get());
    ASSERT_TRUE(w.ok);
    const vxf_test::decoded d = vxf_test::decode(w.bytes);
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.record_kinds, (std::vector<std::int16_t>{1, 2, 3, -1}));
    EXPECT_EQ(d.projection_key, "pj_not_specified");
    // The opening bytes, the three header records and the end record add up to 117. In the middle
    // term, 16 is the length of the text "pj_not_specified"; a different key would change the
    // size.
    EXPECT_EQ(w.bytes.size(), 12u + 24 + (45 + 16) + 12 + 8);

    // A successful write does not promise a readable file: the reader refuses one that has no
    // entity after its header.
    read_result r = read_vxf(w.bytes);
    EXPECT_FALSE(r.list);
    EXPECT_EQ(r.messages, (std::vector<std::string>{"This file is not a recognized VXF file."}));
    EXPECT_NE(r.details.find("Unexpected end of file found"), std::string::npos);
}

TEST(VxfWrite, HeaderFlagIsTheListsEvenAfterAnotherFile) {
    // The writer first reads a file whose header flag is set...
    vxf_test::builder b;
    // The last argument of file_info is the header flag. The polygon is needed because a file
    // without entities would not be read.
    b.signature().file_info(6, 0, 0, 1).projection("pj_not_specified", {}).code_table({}).poly({{0, 0}, {1, 1}});
    kel_owned<kel_vxf_file> vxf = kel_make<kel_vxf_file>();
    // The same file object is handed to the read and to the write below, so a flag left over from
    // reading could show up in the file written. With two objects the test would prove nothing.
    read_result r = read_vxf(b.bytes, read_mode::map, vxf.get());
    ASSERT_TRUE(r.list);
    EXPECT_EQ(vxf->header_flag, 1);
    // ...then writes a list without it.
    owned_list list = new_list();
    list->append_object(new_poly({{0, 0}, {1, 1}}));
    const write_result w = write_vxf(list.get(), false, 0, vxf.get());
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(vxf_test::decode(w.bytes).header_flag, 0);
}

TEST(VxfWrite, RefusesWhatNoReaderCouldTakeBack) {
    struct refusal {
        const char* name;
        // Lambdas that capture nothing convert to this plain function pointer. They return void,
        // so ASSERT is allowed in them, but a failure leaves the lambda and not the test: the loop
        // goes on with the list as it stands.
        void (*spoil)(kel_vect_list*);
        const char* detail;
    };
    const refusal cases[] = {
        {"code and text tables of different sizes",
         [](kel_vect_list* l) { ASSERT_TRUE(l->info_codes->set_int(l->info_codes->count() + 1, 5)); },
         "Error while writing the header"},
        {"code beyond 16 bits",
         [](kel_vect_list* l) {
             text t("big");
             // Added first under a valid code, which keeps the code and text tables equally long.
             // The code is then overwritten, so the write fails on its range and not on the table
             // sizes of the case above.
             ASSERT_TRUE(l->add_info(1, &t));
             ASSERT_TRUE(l->info_codes->set_int(1, 40000));
         },
         "The code 40000 does not fit in a VXF file (from -32768 to 32767)"},
        {"101 parameters",
         [](kel_vect_list* l) {
             for (std::uint32_t i = 1; i <= 101; ++i) ASSERT_TRUE(l->parameters->set_double(i, i));
         },
         "A table of 101 entries is too large for a VXF file (at most 100)"},
        {"1,001 information entries",
         [](kel_vect_list* l) {
             text t("t");
             // The codes 0 to 1000 are distinct and fit in 16 bits, leaving the number of entries
             // as the one thing wrong.
             for (int i = 0; i < 1001; ++i) ASSERT_TRUE(l->add_info(static_cast<std::int16_t>(i), &t));
         },
         "A table of 1001 entries is too large for a VXF file (at most 1000)"},
        {"a line of 100,001 points",
         [](kel_vect_list* l) {
             std::vector<kel_vector> points(100001);
             for (std::size_t i = 0; i < points.size(); ++i) points[i] = {double(i), 1};
             l->append_object(new_poly(points));
         },
         "A line of 100001 points is too large for a VXF file (at most 100000 points)"},
        {"1,001 data values",
         [](kel_vect_list* l) {
             kel_vect_object* o = new_poly({{0, 0}, {1, 0}});
             set_data(o, std::vector<std::string>(1001, "v"));
             l->append_object(o);
         },
         "1001 data values are too many for a VXF file (at most 1000)"},
        {"a picture 70,000 pixels wide",
         [](kel_vect_list* l) {
             // This picture is loaded from a file because new_image passes 16-bit sides: 70000
             // would wrap to 70000 - 65536 = 4464 and be accepted.
             kel_vimage* image = kel_create<kel_vimage>();
             kel_owned<kel_path> path = kel_make<kel_path>();
             ASSERT_TRUE(path->set_native_text(ostrel_test::fixture_file("vxf/wide.png").c_str()));
             l->append_object(image);
             ASSERT_TRUE(image->load_png(path.get()));
             // Makes sure the loader kept the full width, so that the refusal expected comes from
             // the writer.
             ASSERT_EQ(image->picture_width(), 70000u);
         },
         "An image of 70000 x 1 pixels is too large for a VXF file (at most 65535 pixels a side)"},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.name);
        owned_list list = new_list();
        // A valid line goes first, so the list is never empty and an object that is refused comes
        // after one that can be written.
        list->append_object(new_poly({{0, 0}, {1, 1}}, "first"));
        c.spoil(list.get());
        const write_result w = write_vxf(list.get());
        EXPECT_FALSE(w.ok);
        // The message is the same for all causes. The cause itself is found in the details, which
        // are searched for a part of their text.
        EXPECT_EQ(w.messages, (std::vector<std::string>{"Error while writing in VXF format."}));
        EXPECT_NE(w.details.find(c.detail), std::string::npos) << w.details;
    }
    // An object refused is named by its place in the list.
    owned_list list = new_list();
    list->append_object(new_poly({{0, 0}, {1, 1}}));
    list->append_object(new_layer());  // not written, still counted
    kel_vect_object* third = new_poly({{0, 0}, {1, 0}});
    set_data(third, std::vector<std::string>(1001, "v"));
    list->append_object(third);
    const write_result w = write_vxf(list.get());
    // The place is counted from 1 over the whole list: the refused line is third there, though it
    // would be the second entity in the file.
    EXPECT_NE(w.details.find("Error writing entity number 3"), std::string::npos) << w.details;
}

TEST(VxfWrite, NoStoreOrAStoreNotWritingFails) {
    owned_list list = new_list();
    list->append_object(new_poly({{0, 0}, {1, 1}}));
    kel_owned<kel_vxf_file> vxf = kel_make<kel_vxf_file>();
    EXPECT_FALSE(vxf->write_list(list.get(), nullptr));
    EXPECT_EQ(messages(*vxf), (std::vector<std::string>{"Error while writing in VXF format."}));
    // The store exists but was never opened for writing, which must fail just as the null store
    // does.
    kel_owned<kel_bstore> closed = kel_make<kel_bstore>();
    EXPECT_FALSE(vxf->write_layered_list(list.get(), 1, closed.get()));
    EXPECT_EQ(vxf->get_result(), 0);
    // Progress ends at 100 after a failure too, so it tells that the work is over and not that it
    // succeeded; get_result tells that.
    EXPECT_EQ(vxf->get_progress(), 100.0);
}

TEST(VxfWrite, StopRequestEndsTheWriteAsAFailure) {
    owned_list list = new_list();
    // The list must be long enough for the stop request to arrive while the write is still
    // running. If the write finished first, w.ok would be true and the test would fail.
    for (int i = 0; i < 200000; ++i) list->append_object(new_poly({{double(i), 0}, {1, 1}}));
    kel_owned<kel_vxf_file> vxf = kel_make<kel_vxf_file>();
    write_result w;
    // Ends the waiting loop below even if the writer returns without its progress ever rising
    // above zero. It is atomic because both threads use it.
    std::atomic<bool> done{false};
    // The thread works on locals by reference, so it must be joined before they go out of scope.
    // An ASSERT placed between here and the join could return early, and destroying a thread that
    // is still joinable ends the program.
    std::thread writer([&] {
        w = write_vxf(list.get(), false, 0, vxf.get());
        done = true;
    });
    while (!done && vxf->get_progress() <= 0.0) std::this_thread::yield();
    vxf->request_stop(true);
    // The result w is a plain object filled by the other thread; it may be read from here on, as
    // the join orders that write before the checks.
    writer.join();
    EXPECT_FALSE(w.ok);
    EXPECT_EQ(w.messages, (std::vector<std::string>{"Error while writing in VXF format."}));
}
