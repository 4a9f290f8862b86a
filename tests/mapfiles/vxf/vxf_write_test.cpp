// Writing object lists as VXF: every byte of the file checked by the tests'
// own decoder, the lists read back, the limits of the format refused.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/text/intern.h"
#include "tests/mapfiles/mapfiles_support.h"
#include "vxf_builder.h"
#include "vxf_decoder.h"

using namespace mapfiles_test;

namespace {

// A rectangle: its geometry is its box.
class test_rect : public kel_vect_object {
public:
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
    owned_list list = new_list();
    list->set_projection_key(kel_intern_string("pj_lambert93"));
    list->set_header_flag(3);
    EXPECT_TRUE(list->parameters->set_double(1, 2.5));
    EXPECT_TRUE(list->parameters->set_double(2, -1e-7));
    text one("population"), two("r\xe9gion");
    EXPECT_TRUE(list->add_info(-7, &one));
    EXPECT_TRUE(list->add_info(32767, &two));

    kel_vlayer* layer = new_layer("Communes");
    layer->set_fill_color(kel_color_pool_get_rgb(200, 10, 20));
    layer->set_stroke_color(kel_color_pool_get_rgb(1, 2, 3));
    layer->set_thickness(0.5);
    layer->set_state(1, 0, 1, 1, 9, 9);
    set_data(layer, {"a", ""});
    list->append_object(layer);

    kel_vpoly* zone = new_poly({{0, 0}, {10, 0}, {10, 5.25}, {0, 0}}, "Z1", "Zone \xe9t\xe9");
    zone->set_fill_color(kel_color_pool_get_rgb(9, 9, 9));
    zone->set_stroke_color(kel_color_pool_get_rgb(9, 9, 9));
    zone->set_thickness(2);
    zone->set_state(0, 1, 0, 1, 0, 0);
    set_data(zone, {"12.5", "x"});
    list->append_object(zone);

    list->append_object(new_poly({{-3, 4}, {1e6, 0.125}}));

    test_rect* rect = kel_create<test_rect>();
    rect->bounds.set_2d(1, 2, 4, 8);
    text rid("R");
    rect->set_id(&rid);
    list->append_object(rect);

    list->append_object(kel_create<test_text>());
    return list;
}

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
    EXPECT_EQ(d.record_kinds[0], 1);
    EXPECT_EQ(d.record_kinds[1], 2);
    EXPECT_EQ(d.record_kinds[2], 3);
    EXPECT_EQ(d.record_kinds.back(), -1);
    EXPECT_TRUE(d.end_record);

    EXPECT_EQ(d.projection_key, "pj_lambert93");
    EXPECT_EQ(d.reals, (std::vector<double>{2.5, -1e-7}));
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
    EXPECT_EQ(zone.attribute_count, 7);
    EXPECT_EQ(zone.length, 16 + 16 * 4);
    EXPECT_EQ(zone.points,
              (std::vector<std::array<double, 3>>{{0, 0, 0}, {10, 0, 0}, {10, 5.25, 0}, {0, 0, 0}}));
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
    EXPECT_EQ(rect.points, (std::vector<std::array<double, 3>>{{1, 2, 0}, {1, 8, 0}, {4, 8, 0}, {4, 2, 0}, {1, 2, 0}}));
    EXPECT_EQ(rect.find(0x2032)->text, "R");
}

TEST(VxfWrite, WriteListLeavesLayersOutAndWritesLayerValueZero) {
    owned_list list = new_list();
    list->append_object(new_poly({{0, 0}, {1, 1}}, "A"));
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
    EXPECT_EQ(r.list->info_codes->get_int(1), -7);
    EXPECT_EQ(utf8(r.list->info_texts->get_string(2)), "r\xc3\xa9gion");

    const auto in = objects(list.get());
    const auto out = objects(r.list.get());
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
    EXPECT_EQ(id_of(layer), "id0");  // read without identifier

    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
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
    const vxf_test::decoded d1 = vxf_test::decode(w.bytes), d2 = vxf_test::decode(again.bytes);
    EXPECT_EQ(d1.entities.size(), d2.entities.size());
    EXPECT_EQ(d2.projection_key, "pj_lambert93");
    EXPECT_EQ(d2.codes, d1.codes);
    EXPECT_EQ(d2.reals, d1.reals);
}

TEST(VxfWrite, EmptyListIsHeaderAndEndAndDoesNotReadBack) {
    owned_list list = new_list();
    const write_result w = write_vxf(list.get());
    ASSERT_TRUE(w.ok);
    const vxf_test::decoded d = vxf_test::decode(w.bytes);
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.record_kinds, (std::vector<std::int16_t>{1, 2, 3, -1}));
    EXPECT_EQ(d.projection_key, "pj_not_specified");
    EXPECT_EQ(w.bytes.size(), 12u + 24 + (45 + 16) + 12 + 8);

    read_result r = read_vxf(w.bytes);
    EXPECT_FALSE(r.list);
    EXPECT_EQ(r.messages, (std::vector<std::string>{"This file is not a recognized VXF file."}));
    EXPECT_NE(r.details.find("Unexpected end of file found"), std::string::npos);
}

TEST(VxfWrite, HeaderFlagIsTheListsEvenAfterAnotherFile) {
    // The writer first reads a file whose header flag is set...
    vxf_test::builder b;
    b.signature().file_info(6, 0, 0, 1).projection("pj_not_specified", {}).code_table({}).poly({{0, 0}, {1, 1}});
    kel_owned<kel_vxf_file> vxf = kel_make<kel_vxf_file>();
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
        void (*spoil)(kel_vect_list*);
        const char* detail;
    };
    const refusal cases[] = {
        {"code and text tables of different sizes",
         [](kel_vect_list* l) { ASSERT_TRUE(l->info_codes->set_int(l->info_codes->count() + 1, 5)); },
         "Error while writing in header"},
        {"code beyond 16 bits",
         [](kel_vect_list* l) {
             text t("big");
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
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.name);
        owned_list list = new_list();
        list->append_object(new_poly({{0, 0}, {1, 1}}, "first"));
        c.spoil(list.get());
        const write_result w = write_vxf(list.get());
        EXPECT_FALSE(w.ok);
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
    EXPECT_NE(w.details.find("Error writing entity number 3"), std::string::npos) << w.details;
}

TEST(VxfWrite, NoStoreOrAStoreNotWritingFails) {
    owned_list list = new_list();
    list->append_object(new_poly({{0, 0}, {1, 1}}));
    kel_owned<kel_vxf_file> vxf = kel_make<kel_vxf_file>();
    EXPECT_FALSE(vxf->write_list(list.get(), nullptr));
    EXPECT_EQ(messages(*vxf), (std::vector<std::string>{"Error while writing in VXF format."}));
    kel_owned<kel_bstore> closed = kel_make<kel_bstore>();
    EXPECT_FALSE(vxf->write_layered_list(list.get(), 1, closed.get()));
    EXPECT_EQ(vxf->get_result(), 0);
    EXPECT_EQ(vxf->get_progress(), 100.0);
}

TEST(VxfWrite, StopRequestEndsTheWriteAsAFailure) {
    owned_list list = new_list();
    for (int i = 0; i < 200000; ++i) list->append_object(new_poly({{double(i), 0}, {1, 1}}));
    kel_owned<kel_vxf_file> vxf = kel_make<kel_vxf_file>();
    write_result w;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        w = write_vxf(list.get(), false, 0, vxf.get());
        done = true;
    });
    while (!done && vxf->get_progress() <= 0.0) std::this_thread::yield();
    vxf->request_stop(true);
    writer.join();
    EXPECT_FALSE(w.ok);
    EXPECT_EQ(w.messages, (std::vector<std::string>{"Error while writing in VXF format."}));
}
