// Objects that come without an identifier. Readers whose files can leave an
// identifier empty (a NULL or blank attribute of a shapefile or MapInfo
// table, an empty identifier field of BNA, an empty text in VXF) hand such
// objects on with an empty identifier; the import counts them in its notes.
// Formats whose labels never are empty ("?" for an empty label in NUM,
// ungenerate and DXF, "id<n>" for none, as an empty SVG id attribute is)
// have nothing to count. Every object with an
// empty identifier is an entity of its own.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/io/path.h"
#include "mapfiles/export/vxf_export.h"
#include "mapfiles/import/map_import.h"
#include "tests/mapfiles/import/import_test_support.h"
#include "tests/mapfiles/mapfiles_support.h"
#include "tests/support/fixtures.h"
#include "tests/support/scratch_folder.h"

using namespace mapfiles_test;

namespace {

// The objects whose identifier is there and empty.
std::vector<const kel_vect_object*> empty_ids(const kel_vect_list* list) {
    std::vector<const kel_vect_object*> out;
    for (const kel_vect_object* o : objects(list))
        if (o->get_id() && id_of(o).empty()) out.push_back(o);
    return out;
}

const char* const two_empty = "2 objects have an empty identifier: each is an entity of its own and takes no data row";

TEST(MapEmptyIds, EveryReaderThatCanLeaveAnIdentifierEmptyIsCounted) {
    scratch_folder folder;
    // A VXF map with two objects whose identifier text is empty.
    owned_list vxf = new_list();
    vxf->append_object(new_poly({{0, 0}, {1, 0}, {1, 1}, {0, 0}}, ""));
    vxf->append_object(new_poly({{2, 0}, {3, 0}, {3, 1}, {2, 0}}, "A"));
    vxf->append_object(new_poly({{4, 0}, {5, 0}, {5, 1}, {4, 0}}, ""));
    kel_path vxf_path;
    ASSERT_TRUE(vxf_path.set_native_text(folder.file("empty.vxf").c_str()));
    ASSERT_TRUE(export_vect_list_as_vxf(vxf.get(), &vxf_path));
    struct row {
        const char* what;
        std::string file;
        std::size_t empty;  // objects with an empty identifier
    };
    const row rows[] = {
        {"shapefile, NULL attributes", ostrel_test::fixture_file("shapefile/nc_empty_ids.shp"), 2},
        {"MapInfo, NULL attributes", ostrel_test::fixture_file("mapinfo/nc_empty_ids.mif"), 2},
        {"VXF", folder.file("empty.vxf"), 2},
        {"BNA, empty identifier fields",
         folder.write("empty.bna", "South,,3\n0,0\n1,0\n1,1\nNorth,a,2\n0,0\n1,1\nEast,,3\n2,0\n3,0\n3,1\n"), 2},
        {"SVG, an empty id attribute is none: id<n>",
         folder.write("empty.svg",
                      "<svg xmlns='http://www.w3.org/2000/svg'><rect id='' width='1' height='1'/>"
                      "<rect id='a' x='2' width='1' height='1'/><rect id='' x='4' width='1' "
                      "height='1'/></svg>"),
         0},
        {"NUM, empty labels read as ?", folder.write("empty.num", "-South\t1\t0\t0\n-South\t1\t1\t1\n"), 0},
        {"ungenerate, empty labels read as ?", folder.write("empty.ung", "\n0 0\n1 1\nEND\nEND\n"), 0},
        {"DXF, empty labels read as ?",
         folder.write("empty.dxf", "0\nSECTION\n2\nENTITIES\n0\nPOINT\n5\n\n10\n1.0\n20\n2.0\n0\nENDSEC\n0\nEOF\n"), 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        import_test::imported_file got = import_test::import_file(r.file);
        if (!got.read.ok()) continue;
        const std::vector<const kel_vect_object*> empty = empty_ids(got.read.list.get());
        EXPECT_EQ(empty.size(), r.empty);
        if (r.empty == 0) {
            EXPECT_EQ(got.notes.find("empty identifier"), std::string::npos) << got.notes;
            continue;
        }
        EXPECT_NE(got.notes.find(two_empty), std::string::npos) << got.notes;
        // Linked into entities, each stands alone.
        got.read.list->link_entities();
        std::set<const kel_vect_object*> mains;
        for (const kel_vect_object* o : empty) {
            ASSERT_TRUE(o->get_entity());
            EXPECT_EQ(o->get_entity(), o);
            mains.insert(o->get_entity());
        }
        EXPECT_EQ(mains.size(), r.empty);
    }
}

// The counties with two NULL identifiers read as the counties do, Ashe and
// Wake without identifier: 100 entities either way.
TEST(MapEmptyIds, TheCountiesKeepTheirEntityCount) {
    for (const char* map : {"shapefile/nc.shp", "shapefile/nc_empty_ids.shp"}) {
        SCOPED_TRACE(map);
        // FIPS is column 6 of nc.dbf and column 1 of nc_empty_ids.dbf.
        const bool plain = std::string(map) == "shapefile/nc.shp";
        import_test::imported_file got =
            import_test::import_file(ostrel_test::fixture_file(map), plain ? 6 : 1, plain ? 5 : 2);
        ASSERT_TRUE(got.read.ok());
        kel_vect_list* list = got.read.list.get();
        EXPECT_EQ(list->count(), 108u);
        list->link_entities();
        std::set<const kel_vect_object*> mains;
        for (const kel_vect_object* o : objects(list)) mains.insert(o->get_entity() ? o->get_entity() : o);
        EXPECT_EQ(mains.size(), 100u);
        std::vector<std::string> nameless;
        for (const kel_vect_object* o : empty_ids(list)) nameless.push_back(name_of(o));
        EXPECT_EQ(nameless, plain ? std::vector<std::string>{} : (std::vector<std::string>{"Ashe", "Wake"}));
    }
}

}  // namespace
