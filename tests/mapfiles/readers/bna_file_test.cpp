// The BNA reader: records and the island convention, the North Carolina
// counties against the values OGR computes from the shapefile.
#include <gtest/gtest.h>

#include "mapfiles/readers/bna_file.h"
#include "tests/mapfiles/readers/text_reader_support.h"

using namespace text_readers_test;

namespace {

// Runs the BNA reader over short texts and a county fixture and checks the objects it leaves. Both
// tests go through read_bna, which hands the bytes and the read call to run_reader and gets back
// an outcome with the object list and the details text. The short texts are compared as described
// strings, the counties field by field against a table. A null list means the read failed, so each
// test asserts on it before looking at the objects.
outcome read_bna(const std::string& bytes) {
    return run_reader<kel_bna_file>(bytes, [](kel_bna_file& r, kel_astore* s) { return r.read(s); });
}

struct bna_case {
    const char* what;
    const char* file;
    std::vector<std::string> objects;
};

TEST(BnaFile, RecordsBecomePolygonsWithTheirQuotedLabels) {
    // In the expected strings the id comes before the slash and the name after it, the reverse of
    // the header: a,1,99 gives 1/a. Quotes stay part of both.
    const bna_case cases[] = {
        {"one polygon", "\"A\",\"1\",5\n0,0\n1,0\n1,1\n0,0\n", {"P \"1\"/\"A\" (0 0) (1 0) (1 1) (0 0)"}},
        {"an island: the last return to the first point is dropped",
         "\"A\",\"1\",9\n0,0\n4,0\n4,4\n0,0\n1,1\n2,1\n2,2\n1,1\n0,0\n",
         {"P \"1\"/\"A\" (0 0) (4 0) (4 4) (0 0)", "P \"1\"/\"A\" (1 1) (2 1) (2 2) (1 1)"}},
        {"three rings",
         "n,i,3\n0,0\n4,0\n4,4\n0,0\n1,1\n2,1\n1,1\n0,0\n7,7\n8,8\n7,7\n0,0\n",
         {"P i/n (0 0) (4 0) (4 4) (0 0)", "P i/n (1 1) (2 1) (1 1)", "P i/n (7 7) (8 8) (7 7)"}},
        {"a header right after a header leaves nothing", "a,1,0\nb,2,2\n3,4\n5,6\n", {"P 2/b (3 4) (5 6)"}},
        {"a single point is still a polygon object", "a,1,1\n3,4\n", {"P 1/a (3 4)"}},
        {"points before any header get id0; empty names go",
         "3,4\n5,6\n,x,2\n7,8\n7,9\n",
         {"P id0/<none> (3 4) (5 6)", "P x/<none> (7 8) (7 9)"}},
        {"the point count is not used; empty lines are skipped",
         "a,1,99\n\n1,1\n\n2,2\nb,2,1\n3,3\n",
         {"P 1/a (1 1) (2 2)", "P 2/b (3 3)"}},
        {"1,5,2 is a header of three fields", "1,5,2\n0.5,-2.25\n1e3,7\n", {"P 5/1 (0.5 -2.25) (1000 7)"}},
    };
    for (const bna_case& c : cases) {
        SCOPED_TRACE(c.what);
        const outcome o = read_bna(c.file);
        ASSERT_NE(o.list, nullptr) << o.details;
        EXPECT_EQ(describe(o.list.get()), c.objects);
    }
}

TEST(BnaFile, NorthCarolinaCountiesKeepEveryRingWithItsArea) {
    const outcome o = read_bna(fixture("nc.bna"));
    ASSERT_NE(o.list, nullptr) << o.details;
    const auto rings = table("nc_rings.tsv");
    const std::vector<kel_vect_object*> read = objects(o.list.get());
    // Row i of the table is checked against object i, so the sizes must agree before the loop
    // indexes both, and the order of the rings matters too.
    ASSERT_EQ(read.size(), rings.size());
    ASSERT_EQ(rings.size(), 108u);  // 100 counties, some of several parts
    for (std::size_t i = 0; i < rings.size(); ++i) {
        SCOPED_TRACE(rings[i][1]);
        ASSERT_TRUE(read[i]->is_poly());
        auto* poly = static_cast<kel_vpoly*>(read[i]);
        // The reader keeps the quotes of the file while the table holds bare text, so they are
        // added here.
        EXPECT_EQ(id_of(poly), "\"" + rings[i][0] + "\"");
        EXPECT_EQ(name_of(poly), "\"" + rings[i][1] + "\"");
        EXPECT_EQ(poly->count(), std::stoul(rings[i][3]));
        EXPECT_TRUE(poly->is_closed());
        const double area = std::stod(rings[i][4]);
        // The tolerance is relative: an area of 0.1 may differ by 1e-10.
        EXPECT_NEAR(poly->get_surface(), area, area * 1e-9);
    }
}

}  // namespace
