// The ungenerate reader: identifier, coordinate and END lines, label points,
// the label companion, and the North Carolina counties against the values
// OGR computes from the shapefile.
#include <gtest/gtest.h>

#include "base/io/path.h"
#include "mapfiles/import/map_import.h"
#include "mapfiles/readers/ung_file.h"
#include "tests/mapfiles/readers/text_reader_support.h"
#include "tests/support/scratch_folder.h"

using namespace text_readers_test;

namespace {

// With no companion, labels stays empty and the reader receives a null pointer; an empty companion
// is still opened, as a store of size 0, so the two are different inputs. The labels must outlive
// the run, which borrows them through the lambda. A failed open aborts because ASSERT macros
// cannot be used in a function that returns a value.
outcome read_ung(const std::string& bytes, const std::string* companion = nullptr) {
    kel_owned<kel_astore> labels;
    if (companion) {
        labels = kel_make<kel_astore>();
        static const char none = 0;
        if (!labels->open_read_memory(companion->empty() ? &none : companion->data(),
                                      static_cast<std::uint32_t>(companion->size())))
            std::abort();
    }
    return run_reader<kel_ung_file>(bytes, [&](kel_ung_file& r, kel_astore* s) { return r.read(s, labels.get()); });
}

TEST(UngFile, IdentifierCoordinateAndEndLinesMakeObjects) {
    struct {
        const char* what;
        const char* file;
        // Expected describe() texts, in file order: P for a line or polygon, p for a point, then
        // identifier/name and the coordinates. "12-Lille" splits at the hyphen into 12 and Lille;
        // "-x" has nothing before it, so the identifier shows as ? and the name is x. Decimal
        // commas count too: "1,5 2,5" gives (1.5 2.5).
        std::vector<std::string> objects;
    } cases[] = {
        {"a line", "12\n0 0\n1 0\n1 1\nEND\nEND\n", {"P 12/<none> (0 0) (1 0) (1 1)"}},
        {"a polygon's label point is dropped",
         "7 5.5 6.5\n0 0\n1 0\n1 1\n0 0\nEND\nend\n",
         {"P 7/<none> (0 0) (1 0) (1 1) (0 0)"}},
        {"identifier lines with a point alone are points",
         "1 10 20\n2 30 40\nEND\n",
         {"p 1/<none> (10 20)", "p 2/<none> (30 40)"}},
        {"a label point then END is a point",
         "3 1,5 2,5\nEnd\n4\n0 0\n1 1\n",
         {"p 3/<none> (1.5 2.5)", "P 4/<none> (0 0) (1 1)"}},
        {"labels give identifier and name",
         "12-Lille\n0 0\n1 1\n-x\n2 2\n3 3\n",
         {"P 12/Lille (0 0) (1 1)", "P ?/x (2 2) (3 3)"}},
        {"coordinates before any identifier get id0; blank lines pass",
         "\n0 0\n\t1   1 \n",
         {"P id0/<none> (0 0) (1 1)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const outcome o = read_ung(c.file);
        ASSERT_NE(o.list, nullptr) << o.details;
        EXPECT_EQ(describe(o.list.get()), c.objects);
    }
}

TEST(UngFile, CompanionMapsIdentifiersToLabels) {
    const std::string map = "12\n0 0\n1 1\nEND\n13 5 5\nEND\nEND\n";
    // 99 matches no object and is passed over, while 13 has no row here and so keeps an empty
    // name.
    std::string labels = "12\t12-Lille\n99\t99-Nowhere\n";
    outcome o = read_ung(map, &labels);
    ASSERT_NE(o.list, nullptr) << o.details;
    EXPECT_EQ(describe(o.list.get()), (std::vector<std::string>{"P 12/Lille (0 0) (1 1)", "p 13/<none> (5 5)"}));
    // A companion that cannot be read leaves the identifiers as they are.
    labels = std::string("12\t12-Lille\n") + std::string(1, '\0') + "\t1\n";
    // The first row is well formed, yet 12 gets no name either: a bad row drops the whole
    // companion, not just itself, and the map still reads.
    o = read_ung(map, &labels);
    ASSERT_NE(o.list, nullptr) << o.details;
    EXPECT_EQ(describe(o.list.get()), (std::vector<std::string>{"P 12/<none> (0 0) (1 1)", "p 13/<none> (5 5)"}));
}

// Through the import, the companion is found in the case of the map's own
// extension, else in lower, else in upper case.
TEST(UngFile, CompanionInAnotherCase) {
    // MAP.UNG finds its companion in the case of its own extension; Map.ung has only an upper-case
    // one, so the search must go on to its last choice.
    for (const auto& [map, labels] : {std::pair{"MAP.UNG", "MAP.TXT"}, {"Map.ung", "Map.TXT"}}) {
        scratch_folder folder;
        const std::string file = folder.write(map, "12\n0 0\n1 1\nEND\nEND\n");
        (void)folder.write(labels, "12\t12-Lille\n");
        kel_path path;
        ASSERT_TRUE(path.set_native_text(file.c_str()));
        kel_map_import import;
        text wanted("*.ung");
        kel_error sink;
        kel_map_file_result read = import.read_map_file({.path = &path, .wanted_format = &wanted}, &sink);
        ASSERT_TRUE(read.ok());
        EXPECT_EQ(describe(read.list.get()), std::vector<std::string>{"P 12/Lille (0 0) (1 1)"}) << map;
    }
}

TEST(UngFile, NorthCarolinaCountiesWithTheirCompanion) {
    const std::string companion = fixture("nc.txt");
    const outcome o = read_ung(fixture("nc.ung"), &companion);
    ASSERT_NE(o.list, nullptr) << o.details;
    // Row i describes object i, so the order counts. Columns used: 1 name, 2 identifier, 3 number
    // of points, 4 area.
    const auto rings = table("nc_rings.tsv");
    const std::vector<kel_vect_object*> read = objects(o.list.get());
    // Equal sizes are asserted first because the loop indexes both lists with the same i.
    ASSERT_EQ(read.size(), rings.size());
    for (std::size_t i = 0; i < rings.size(); ++i) {
        SCOPED_TRACE(rings[i][1]);
        ASSERT_TRUE(read[i]->is_poly());
        auto* poly = static_cast<kel_vpoly*>(read[i]);
        EXPECT_EQ(id_of(poly), rings[i][2]);
        EXPECT_EQ(name_of(poly), rings[i][1]);
        EXPECT_EQ(poly->count(), std::stoul(rings[i][3]));
        EXPECT_TRUE(poly->is_closed());
        const double area = std::stod(rings[i][4]);
        // The tolerance is relative, a billionth of the area, so small and large counties are held
        // to the same precision; it needs positive areas in the table.
        EXPECT_NEAR(poly->get_surface(), area, area * 1e-9);
    }
}

}  // namespace
