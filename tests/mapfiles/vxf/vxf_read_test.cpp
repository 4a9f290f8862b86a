// Reading VXF files made byte by byte: coordinate types, the objects each
// read keeps, layer colours of old files, identifiers, skipped records,
// progress and stop.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>

#include "base/text/intern.h"
#include "geometry/objects/vimage.h"
#include "geometry/objects/vpoint.h"
#include "tests/mapfiles/mapfiles_support.h"
#include "tests/support/fixtures.h"
#include "vxf_builder.h"

using namespace mapfiles_test;
using vxf_test::builder;

namespace {

// Builds VXF files in memory, or loads them from fixtures, runs them through read_vxf and compares
// the objects, tables and messages that come back. Builder calls chain in file order, so an
// identifier, colour or text written after an object belongs to that object. A test asserts that
// the list exists before it looks inside, and prints the reader's details when it does not. The
// helper here reduces a list to its identifiers, with layers shown as a fixed word, so that one
// comparison covers which objects were kept and in what order.
std::vector<std::string> ids(const kel_vect_list* list) {
    std::vector<std::string> out;
    for (const kel_vect_object* o : objects(list)) out.push_back(o->is_layer() ? "layer" : id_of(o));
    return out;
}

// The stream is opened in binary mode so that no byte is translated, and stream-buffer iterators
// do not skip white space. The check is an EXPECT because ASSERT needs a function returning void.
std::string fixture_bytes(const char* name) {
    std::ifstream in(ostrel_test::fixture_file(std::string("vxf/") + name), std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// Files written by an independent script from the layout alone.
TEST(VxfRead, FixturesWithPointsAndImages) {
    read_result old_file = read_vxf(fixture_bytes("old_float.vxf"));
    ASSERT_TRUE(old_file.list) << old_file.details;
    EXPECT_EQ(ids(old_file.list.get()), (std::vector<std::string>{"A", "layer", "id1", "P"}));
    // Index 3 is the object P of the sequence just compared; the cast gives null if it was read as
    // another type.
    const auto* p = dynamic_cast<const kel_vpoint*>(objects(old_file.list.get())[3]);
    ASSERT_TRUE(p);
    // Both values are exact in single precision, so they can be compared without a tolerance.
    EXPECT_EQ(p->position.x, 7.75);
    EXPECT_EQ(p->position.y, -2.5);

    const std::string page = fixture_bytes("page_double.vxf");
    // Layer value 1: what stands before the first layer and in layer 1.
    read_result map = read_vxf(page);
    ASSERT_TRUE(map.list) << map.details;
    EXPECT_EQ(ids(map.list.get()), (std::vector<std::string>{"before", "img", "T"}));
    const auto* point = dynamic_cast<const kel_vpoint*>(objects(map.list.get())[0]);
    ASSERT_TRUE(point);
    EXPECT_EQ(point->position.z, 5);
    EXPECT_EQ(point->position.y, 20);

    // Only the image of the visible layer.
    read_result background = read_vxf(page, read_mode::background_image);
    ASSERT_TRUE(background.list) << background.details;
    ASSERT_EQ(background.list->count(), 1u);
    const auto* image = dynamic_cast<const kel_vimage*>(background.list->first_object());
    ASSERT_TRUE(image);
    EXPECT_EQ(id_of(image), "img");
    EXPECT_EQ(
        (std::array<double, 4>{image->bounds.min.x, image->bounds.min.y, image->bounds.max.x, image->bounds.max.y}),
        (std::array<double, 4>{100, 200, 130, 220}));
    // The file's rows run from the bottom up; alpha byte 0 is transparent.
    EXPECT_EQ(pixels_of(image->get_picture()),
              (std::vector<pixel>{
                  {1, 2, 3, 0}, {4, 5, 6, 127}, {7, 8, 9, 0}, {10, 20, 30, 0}, {40, 50, 60, 0}, {70, 80, 90, 127}}));
    ASSERT_TRUE(image->get_display_image());
    // Column 1 of row 0 is the second pixel of the list above, whose fourth value 127 marks it as
    // transparent; the first has 0 there.
    EXPECT_TRUE(image->get_display_image()->is_masked(1, 0));
    EXPECT_FALSE(image->get_display_image()->is_masked(0, 0));
}

TEST(VxfRead, ImageSizesAndCoordinateTypes) {
    // Only the low 16 bits of a size count: 70,000 is 4,464.
    builder wide;
    // 70000 - 65536 = 4464, so the pixel data that follows is made for one row of 4464 pixels.
    wide.header().begin(0x1007).i32(0).f64(0).f64(0).f64(1).f64(1).i32(70000).i32(1).i16(0);
    wide.raw(std::string(3 * 4464, '\x7f')).end();
    // The image record without its pixels takes 54 bytes: 8 for the head, 4 for the attribute
    // count, 32 for four double corners, 8 for the two sizes and 2 for the alpha flag.
    ASSERT_EQ(wide.bytes.size(), 12u + 24 + 61 + 12 + 54 + 3 * 4464);
    read_result r = read_vxf(wide.bytes);
    ASSERT_TRUE(r.list) << r.details;
    const auto* image = dynamic_cast<const kel_vimage*>(r.list->first_object());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->picture_width(), 4464u);
    EXPECT_EQ(image->picture_height(), 1u);
    // The last pixel shows that the whole row was taken. Without an alpha plane its fourth value
    // is 0, not transparent.
    EXPECT_EQ(pixels_of(image->get_picture()).back(), (pixel{127, 127, 127, 0}));

    // Single-precision corners, a box given from its corners.
    builder single;
    // The image is 1 wide and 2 high, so the bytes 5, 6, 7 are the bottom row and come second in
    // the pixels expected below.
    single.signature().file_info(4).image(1.5, 2, 3, 6.25, 1, 2, {5, 6, 7, 8, 9, 10}).id("F");
    r = read_vxf(single.bytes);
    ASSERT_TRUE(r.list) << r.details;
    image = dynamic_cast<const kel_vimage*>(r.list->first_object());
    ASSERT_TRUE(image);
    EXPECT_EQ(
        (std::array<double, 4>{image->bounds.min.x, image->bounds.min.y, image->bounds.max.x, image->bounds.max.y}),
        (std::array<double, 4>{1.5, 2, 3, 6.25}));
    EXPECT_EQ(pixels_of(image->get_picture()), (std::vector<pixel>{{8, 9, 10, 0}, {5, 6, 7, 0}}));
    EXPECT_EQ(id_of(image), "F");
}

TEST(VxfRead, FloatFileWithoutProjectionIsACompleteMap) {
    builder b;
    // Type 4 needs neither a projection nor a code table, so the checks below look at the
    // defaults: a fixed projection key and empty tables. The first and last points are equal,
    // which makes the line closed.
    b.signature().file_info(4).poly({{1.5, -2.25}, {3, 4}, {1.5, -2.25}}).id("A");
    read_result r = read_vxf(b.bytes);
    ASSERT_TRUE(r.list) << r.details;
    EXPECT_EQ(r.list->projection_key, kel_intern_string("pj_not_specified"));
    EXPECT_EQ(r.list->parameters->count(), 0u);
    EXPECT_EQ(r.list->info_codes->count(), 0u);
    ASSERT_EQ(r.list->count(), 1u);
    const auto* poly = dynamic_cast<const kel_vpoly*>(r.list->first_object());
    ASSERT_TRUE(poly);
    ASSERT_EQ(poly->count(), 3u);
    EXPECT_EQ(poly->get_point(0).x, 1.5);
    EXPECT_EQ(poly->get_point(0).y, -2.25);
    EXPECT_EQ(poly->get_point(1).y, 4);
    EXPECT_TRUE(poly->is_closed());
    EXPECT_EQ(id_of(poly), "A");
    // The largest x comes from the middle point, so the box must cover more than the ends.
    EXPECT_EQ(r.list->bounds.max.x, 3);
    EXPECT_EQ(r.reader->get_progress(), 100.0);
    EXPECT_EQ(r.reader->get_result(), 1);
}

TEST(VxfRead, DoubleFileCarriesProjectionTablesFlagAndZ) {
    builder b;
    b.signature().file_info(6, 0, 1, 5).projection("pj_utm31", {1.0, 0.9996}).code_table({{-2, "a"}, {300, "b\xe9"}});
    b.poly({{1e-300, 7}, {2, 8}}).id("Z");
    read_result r = read_vxf(b.bytes);
    ASSERT_TRUE(r.list) << r.details;
    EXPECT_EQ(r.list->projection_key, kel_intern_string("pj_utm31"));
    EXPECT_EQ(r.list->header_flag, 1);
    ASSERT_EQ(r.list->parameters->count(), 2u);
    // Positions in these lists count from 1: 0.9996 is the second real written.
    EXPECT_EQ(r.list->parameters->get_double(2), 0.9996);
    ASSERT_EQ(r.list->info_codes->count(), 2u);
    EXPECT_EQ(r.list->info_codes->get_int(1), -2);
    EXPECT_EQ(r.list->info_codes->get_int(2), 300);
    // The file holds the single byte E9, which becomes the two UTF-8 bytes C3 A9.
    EXPECT_EQ(utf8(r.list->info_texts->get_string(2)), "b\xc3\xa9");
    const auto* poly = dynamic_cast<const kel_vpoly*>(r.list->first_object());
    ASSERT_TRUE(poly);
    // 1e-300 is far below the range of a float and would turn into 0 if the value passed through
    // single precision.
    EXPECT_EQ(poly->get_point(0).x, 1e-300);
    // The builder writes z = 0 after every point of a file with the z flag.
    EXPECT_EQ(poly->get_point(1).y, 8);
    EXPECT_EQ(poly->get_point(1).z, 0);
}

TEST(VxfRead, KeepRulesOfMapAndDrawing) {
    // P1, layer, P2, layer, P3, layer, P4 with the layer value L.
    auto file = [](std::uint16_t layer_value) {
        builder b;
        // The same records serve for each row of the table; only the layer value in the file
        // information differs.
        b.header(6, layer_value);
        b.poly({{0, 0}, {1, 1}}).id("P1").layer().name("one");
        b.poly({{0, 0}, {1, 1}}).id("P2").layer().poly({{0, 0}, {1, 1}}).id("P3");
        b.layer().poly({{0, 0}, {1, 1}}).id("P4").end_mark();
        return b.bytes;
    };
    struct row {
        std::uint16_t layer_value;
        read_mode mode;
        std::vector<std::string> kept;
    };
    // As a map, a layer value above 0 keeps what stands before the first layer and in the layer of
    // that number, without the layer objects; 4 names a layer the file lacks, so only P1 is left.
    // As a drawing, such a file keeps everything. With the value 0 the map keeps everything and
    // the drawing leaves out the layer objects.
    const row rows[] = {
        {2, read_mode::map, {"P1", "P3"}},
        {1, read_mode::map, {"P1", "P2"}},
        {3, read_mode::map, {"P1", "P4"}},
        {4, read_mode::map, {"P1"}},
        {2, read_mode::drawing, {"P1", "layer", "P2", "layer", "P3", "layer", "P4"}},
        {0, read_mode::map, {"P1", "layer", "P2", "layer", "P3", "layer", "P4"}},
        {0, read_mode::drawing, {"P1", "P2", "P3", "P4"}},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(testing::Message() << "L=" << w.layer_value << " drawing=" << (w.mode == read_mode::drawing));
        read_result r = read_vxf(file(w.layer_value), w.mode);
        ASSERT_TRUE(r.list) << r.details;
        EXPECT_EQ(ids(r.list.get()), w.kept);
        EXPECT_EQ(r.reader->layer_value, w.layer_value);
        // Layers are numbered in file order.
        std::uint16_t expected = 0;
        for (const kel_vect_object* o : objects(r.list.get())) {
            if (o->is_layer()) {
                // The count moves on only at a layer, so the three layers must be 1, 2 and 3
                // whatever stands between them. Lists without layers check nothing here.
                EXPECT_EQ(static_cast<const kel_vlayer*>(o)->number, ++expected);
            }
        }
    }
    // Nothing before the first layer and nothing in layer L: nothing kept.
    builder empty;
    // The line stands in layer 1 while the file names layer 2, which is empty, so the read must
    // fail with a reason and not return an empty list.
    empty.header(6, 2).layer().poly({{0, 0}, {1, 1}}).layer();
    read_result r = read_vxf(empty.bytes);
    EXPECT_FALSE(r.list);
    EXPECT_NE(r.details.find("No entity found"), std::string::npos) << r.details;
}

TEST(VxfRead, OldFilesKeepTheLayerLineColourInTheFill) {
    // The values lie on both sides of the change at 4: for 0 and 3 the layer's fill becomes its
    // line colour, for 4 and 6 it stays the fill.
    for (std::uint8_t type : {0, 3, 4, 6}) {
        SCOPED_TRACE(int(type));
        builder b;
        b.signature().file_info(type);
        if (type >= 5) b.projection("pj_not_specified", {}).code_table({});
        // The fill comes directly after the layer and before the line, so it is the layer that
        // gets the colour.
        b.layer().fill(255, 0, 0).poly({{0, 0}, {1, 1}});
        // As a map, which keeps the layers of a file of layer value 0.
        read_result r = read_vxf(b.bytes, read_mode::map);
        ASSERT_TRUE(r.list) << r.details;
        const kel_vect_object* layer = r.list->first_object();
        ASSERT_TRUE(layer->is_layer());
        // The colours are compared as pointers, so the pool has to give the same object for the
        // same red, green and blue.
        const kel_color* red = kel_color_pool_get_rgb(255, 0, 0);
        if (type < 4) {
            ASSERT_TRUE(layer->get_stroke_color());
            EXPECT_EQ(layer->get_stroke_color()->color, red);
            EXPECT_EQ(layer->get_fill_color(), nullptr);
        } else {
            EXPECT_EQ(layer->get_stroke_color(), nullptr);
            ASSERT_TRUE(layer->get_fill_color());
            EXPECT_EQ(layer->get_fill_color()->color, red);
        }
    }
}

TEST(VxfRead, FinalPassNumbersMissingIdentifiersAndDropsEmptyNames) {
    builder b;
    b.header().poly({{0, 0}, {1, 1}}).name("");
    b.poly({{0, 0}, {1, 1}}).id("keep").name("N");
    b.poly({{0, 0}, {1, 1}}).name("x");
    b.poly({{0, 0}, {1, 1}}).id("");
    read_result r = read_vxf(b.bytes);
    ASSERT_TRUE(r.list) << r.details;
    const auto o = objects(r.list.get());
    ASSERT_EQ(o.size(), 4u);
    // The numbers count only the objects without an identifier: the third object becomes id1, not
    // id2, because the second brought its own.
    EXPECT_EQ(id_of(o[0]), "id0");
    EXPECT_EQ(name_of(o[0]), "<none>");
    EXPECT_EQ(id_of(o[1]), "keep");
    EXPECT_EQ(name_of(o[1]), "N");
    EXPECT_EQ(id_of(o[2]), "id1");
    EXPECT_EQ(name_of(o[2]), "x");
    // An empty identifier is an identifier.
    EXPECT_EQ(id_of(o[3]), "");
}

TEST(VxfRead, RecordsOfOtherKindsAreSkippedByTheirLength) {
    builder b;
    // A record of an unknown kind stands even before the file information. The tests' own decoder
    // refuses such kinds, but the program's reader has to step over them.
    b.signature().begin(7).raw("skip me").end().file_info(6);
    b.begin(0x3000).i32(99).end();
    // 70000 bytes do not fit in 16 bits, so the skip has to use the full 32-bit length.
    b.projection("pj_x", {}).begin(-5).raw(std::string(70000, 'z')).end().code_table({{1, "one"}});
    b.begin(0x1777).raw("not an entity yet").end();
    // The unknown attribute stands between the line and its identifier; A must still reach that
    // line.
    b.poly({{0, 0}, {2, 2}}).begin(0x2abc).raw("later attribute").end().id("A").begin(0x4000).end();
    b.poly({{0, 0}, {3, 3}}).data(std::vector<std::string>(3, "d")).id("B").end_mark();
    read_result r = read_vxf(b.bytes);
    ASSERT_TRUE(r.list) << r.details;
    EXPECT_EQ(ids(r.list.get()), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(r.list->projection_key, kel_intern_string("pj_x"));
    EXPECT_EQ(r.list->info_codes->get_int(1), 1);
    EXPECT_EQ(data_of(objects(r.list.get())[1]), (std::vector<std::string>(3, "d")));
}

TEST(VxfRead, TooManyDataTextsGiveNoDataAndReadingGoesOn) {
    builder b;
    b.header().poly({{0, 0}, {1, 1}});
    // 1001 NULs are 1001 well-formed empty texts, so it is the count alone, one above the limit of
    // 1000, that makes the reader drop the data.
    b.begin(0x200c).i32(1001).raw(std::string(1001, '\0')).end().id("after");
    // After the negative count the two bytes left in the record must be skipped, or the good data
    // record behind it would not be found.
    b.poly({{0, 0}, {1, 1}}).begin(0x200c).i32(-1).raw("xy").end().data({"ok"});
    read_result r = read_vxf(b.bytes);
    ASSERT_TRUE(r.list) << r.details;
    const auto o = objects(r.list.get());
    ASSERT_EQ(o.size(), 2u);
    EXPECT_EQ(o[0]->get_data(), nullptr);
    EXPECT_EQ(id_of(o[0]), "after");
    EXPECT_EQ(data_of(o[1]), (std::vector<std::string>{"ok"}));
}

TEST(VxfRead, ZeroCountsReadAsEmpty) {
    builder b;
    b.signature().file_info(6).projection("pj_not_specified", {}).code_table({});
    b.poly({}).id("empty").data({});
    read_result r = read_vxf(b.bytes);
    ASSERT_TRUE(r.list) << r.details;
    const auto* poly = dynamic_cast<const kel_vpoly*>(r.list->first_object());
    ASSERT_TRUE(poly);
    EXPECT_EQ(poly->count(), 0u);
    // A count of 0 gives a data object with no texts, unlike a refused count, which leaves null.
    ASSERT_TRUE(poly->get_data());
    EXPECT_EQ(poly->get_data()->get_count(), 0u);
}

TEST(VxfRead, LongestLineIsRead) {
    // 100000 points is also the most that the tests' decoder accepts for one line.
    std::vector<std::pair<double, double>> points(100000);
    for (std::size_t i = 0; i < points.size(); ++i) points[i] = {double(i), double(i % 7)};
    builder b;
    b.header().poly(points);
    read_result r = read_vxf(b.bytes);
    ASSERT_TRUE(r.list) << r.details;
    const auto* poly = dynamic_cast<const kel_vpoly*>(r.list->first_object());
    ASSERT_EQ(poly->count(), 100000u);
    EXPECT_EQ(poly->get_point(99999).x, 99999);
    // 99999 % 7 is 4; the pattern in y shows a shift between points that the last x alone might
    // hide.
    EXPECT_EQ(poly->get_point(99999).y, 99999 % 7);
}

TEST(VxfRead, OneReaderReadsFilesInTurn) {
    kel_owned<kel_vxf_file> vxf = kel_make<kel_vxf_file>();
    builder first;
    // The first file sets a layer value, parameters and a code table. The second has none of them,
    // so anything left over in the reader would show in the checks after it.
    first.signature().file_info(6, 3, 0, 1).projection("pj_a", {1, 2}).code_table({{1, "x"}});
    first.layer().layer().layer().poly({{0, 0}, {1, 1}}).id("in3");
    read_result a = read_vxf(first.bytes, read_mode::map, vxf.get());
    ASSERT_TRUE(a.list) << a.details;
    EXPECT_EQ(ids(a.list.get()), (std::vector<std::string>{"in3"}));

    builder second;
    second.signature().file_info(4).poly({{0, 0}, {1, 1}}).id("plain");
    read_result b = read_vxf(second.bytes, read_mode::map, vxf.get());
    ASSERT_TRUE(b.list) << b.details;
    EXPECT_EQ(vxf->layer_value, 0);
    EXPECT_EQ(vxf->header_flag, 0);
    EXPECT_EQ(b.list->projection_key, kel_intern_string("pj_not_specified"));
    EXPECT_EQ(b.list->parameters->count(), 0u);
    EXPECT_EQ(b.list->info_texts->count(), 0u);
    EXPECT_TRUE(b.details.empty()) << b.details;
}

TEST(VxfRead, WithoutStoreFailsWithoutPosition) {
    kel_owned<kel_vxf_file> vxf = kel_make<kel_vxf_file>();
    EXPECT_EQ(vxf->read_map(nullptr), nullptr);
    EXPECT_EQ(messages(*vxf), (std::vector<std::string>{"This file is not a recognized VXF file."}));
    // Nothing was read, so the details must not name a position.
    EXPECT_EQ(details(*vxf).find("Byte position"), std::string::npos);
    EXPECT_EQ(vxf->read_background_image(nullptr), nullptr);
    // Exactly one message is expected, so the second call must have replaced the message of the
    // first.
    EXPECT_EQ(messages(*vxf),
              (std::vector<std::string>{"This file is not a recognized VXF file containing an image."}));
}

TEST(VxfRead, StopRequestFailsWithThePositionReached) {
    builder b;
    b.header();
    // The file is made this long so that the reading is still under way when the request arrives.
    for (int i = 0; i < 200000; ++i) b.poly({{double(i), 0}, {1, 1}});
    kel_owned<kel_vxf_file> vxf = kel_make<kel_vxf_file>();
    read_result r;
    // Set by the reading thread after its result, so the wait below also ends if the read finishes
    // without any progress being seen.
    std::atomic<bool> done{false};
    std::thread reader([&] {
        r = read_vxf(b.bytes, read_mode::map, vxf.get());
        done = true;
    });
    while (!done && vxf->get_progress() <= 0.0) std::this_thread::yield();
    vxf->request_stop(true);
    // The result is written by the other thread without a lock and may be looked at only after
    // this join.
    reader.join();
    EXPECT_FALSE(r.list);
    EXPECT_EQ(r.messages, (std::vector<std::string>{"This file is not a recognized VXF file."}));
    const auto at = r.details.find("Byte position in the file = ");
    ASSERT_NE(at, std::string::npos) << r.details;
    // 28 is the length of the text searched for, so the number starts right behind it.
    const long position = std::stol(r.details.substr(at + 28));
    EXPECT_GT(position, 100);
    // A position short of the file's size shows that the read broke off in the middle.
    EXPECT_LT(position, static_cast<long>(b.bytes.size()));
}
