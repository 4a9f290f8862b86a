// A test never passes on a fixture that did not load: a missing file, or a
// file that gives nothing, fails the test that reads it, naming the file.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "tests/geometry/objects/shp_rings.h"
#include "tests/support/fixtures.h"
#include "tests/support/scratch_folder.h"

namespace {

TEST(FixtureLoading, AMissingOrEmptyFixtureFailsTheTestThatReadsItNamingTheFile) {
    EXPECT_NONFATAL_FAILURE((void)ostrel_test::fixture_file("geometry/polygons/gone.shp"),
                            "fixture missing: " OSTREL_FIXTURES "/geometry/polygons/gone.shp");
    EXPECT_NONFATAL_FAILURE((void)shp_test::read_polygon_rings(ostrel_test::fixture_path("geometry/polygons/gone.shp")),
                            "fixture did not load: " OSTREL_FIXTURES "/geometry/polygons/gone.shp");
    EXPECT_NONFATAL_FAILURE((void)ostrel_test::fixture_bytes(ostrel_test::fixture_path("gone.txt")),
                            "fixture did not load: ");
    // A file that is there but is no polygon shapefile.
    EXPECT_NONFATAL_FAILURE(
        (void)shp_test::read_polygon_rings(ostrel_test::fixture_file("geometry/polygons/polygons.txt")),
        "fixture did not load: ");
    // The fixtures that are there load without a word.
    EXPECT_EQ(shp_test::read_polygon_rings(ostrel_test::fixture_file("geometry/polygons/nc.shp")).size(), 100u);
}

}  // namespace
