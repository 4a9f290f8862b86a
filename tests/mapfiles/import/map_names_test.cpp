// The names of a map read: each text held once. The readers' last pass
// (kel_map_reader::finish_objects) gives every object whose name repeats
// an earlier object's text (the same units in the same charset) that
// object's name record, so a column of categories, codes or numbers costs
// one text per value, not one per object, and every name reads back as it
// was read.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "mapfiles/import/map_reader.h"
#include "mapfiles/import/name_records.h"
#include "mapfiles/readers/feature_objects.h"
#include "tests/mapfiles/import/import_test_support.h"
#include "tests/mapfiles/mapfiles_support.h"
#include "tests/support/fixtures.h"

using namespace mapfiles_test;

namespace {

// An object's name as read: its units, as UTF-8, and its charset.
std::pair<std::string, std::int16_t> name_read(const kel_vect_object* o) {
    const kel_gname* name = o->get_name();
    if (!name || !name->text) return {"<none>", 0};
    return {utf8(name->text), name->text->charset_id()};
}

TEST(MapNames, EqualTextsShareOneRecordAndEveryNameReadsBackAsItWas) {
    owned_list list = new_list();
    // name, charset (3: 8-bit Windows, 1: Unicode)
    const std::vector<std::pair<const char*, std::int16_t>> given = {
        {"Nord", kel_charset_win}, {"Sud", kel_charset_win},      {"Nord", kel_charset_win},
        {"", kel_charset_win},     {"Nord", kel_charset_unicode}, {"nord", kel_charset_win},
        {"Sud", kel_charset_win},  {"Nord", kel_charset_win},     {"Nord", kel_charset_unicode},
    };
    for (std::size_t i = 0; i < given.size(); ++i) {
        kel_vpoly* p = new_poly({{double(i), 0}, {double(i) + 1, 0}, {double(i), 1}, {double(i), 0}},
                                ("c" + std::to_string(i)).c_str());
        kel_string name;
        ASSERT_TRUE(name.set_text(given[i].first, given[i].second));
        p->set_name(&name);
        list->append_object(p);
    }
    ASSERT_TRUE(kel_map_reader::finish_objects(list.get()));
    const std::vector<kel_vect_object*> read = objects(list.get());
    ASSERT_EQ(read.size(), given.size());
    // The first record met for each text and charset.
    std::map<std::pair<std::string, std::int16_t>, const kel_gname*> first;
    for (std::size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(i);
        if (*given[i].first == '\0') {
            EXPECT_EQ(read[i]->get_name(), nullptr) << "an empty name is removed";
            continue;
        }
        const auto expected = std::make_pair(std::string(given[i].first), given[i].second);
        EXPECT_EQ(name_read(read[i]), expected);
        EXPECT_EQ(id_of(read[i]), "c" + std::to_string(i)) << "identifiers are not touched";
        const auto [at, made] = first.emplace(expected, read[i]->get_name());
        if (!made) EXPECT_EQ(read[i]->get_name(), at->second) << "an equal text holds the earlier record";
    }
    // Nord and Sud in charset 3, Nord in Unicode, nord: four texts, four
    // records.
    std::set<const kel_gname*> records;
    for (const auto& [text, record] : first) records.insert(record);
    EXPECT_EQ(records.size(), 4u);
}

// The readers that build a map feature by feature (shapefiles, MapInfo
// tables) give a name met before the earlier feature's record as they
// read, instead of a record of its own that the last pass lets go: with a
// table of names, each text (units and charset) holds one record from its
// first feature on, over enough texts for the table to grow.
TEST(MapNames, FeaturesTakeTheRecordOfANameMetBefore) {
    owned_list list = new_list();
    kel_name_records names;
    kel_string id, name;
    std::map<std::pair<std::string, std::int16_t>, const kel_gname*> first;
    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE(i);
        const auto expected =
            std::make_pair("zone " + std::to_string(i % 100), i % 7 == 0 ? kel_charset_unicode : kel_charset_win);
        ASSERT_TRUE(id.set_text(("c" + std::to_string(i)).c_str(), kel_charset_win));
        ASSERT_TRUE(name.set_text(expected.first.c_str(), expected.second));
        kel_feature_objects build(list.get(), &id, &name, &names);
        const double xs[] = {double(i), double(i) + 1, double(i), double(i)}, ys[] = {0, 0, 1, 0};
        ASSERT_TRUE(build.line(xs, ys));
        ASSERT_TRUE(build.line(xs, ys));
        const kel_vect_object* ring = kel_vect_list::get_node_data(list->last_node());
        EXPECT_EQ(name_read(ring), expected);
        EXPECT_EQ(id_of(ring), "c" + std::to_string(i));
        const auto [at, made] = first.emplace(expected, ring->get_name());
        if (!made) EXPECT_EQ(ring->get_name(), at->second) << "a name met before holds its first record";
    }
    EXPECT_EQ(first.size(), 143u);  // 100 texts in charset 3, 43 in Unicode
}

TEST(MapNames, ShapefileRingsAndRepeatedValuesShareTheirNames) {
    // The counties of North Carolina, named by their second column: a
    // county of several rings gives each ring an object of its name.
    const import_test::imported_file got = import_test::import_file(ostrel_test::fixture_file("shapefile/nc.shp"));
    ASSERT_TRUE(got.read.ok());
    std::map<std::string, std::set<const kel_gname*>> records_of;
    std::size_t named = 0;
    for (const kel_vect_object* o : objects(got.read.list.get())) {
        if (!o->get_name()) continue;
        ++named;
        records_of[utf8(o->get_name()->text)].insert(o->get_name());
    }
    ASSERT_GT(named, records_of.size()) << "the fixture repeats a name";
    for (const auto& [text, records] : records_of) EXPECT_EQ(records.size(), 1u) << text;
}

}  // namespace
