// The parsing steps the text map readers share.
#include <gtest/gtest.h>

#include "base/graphics/vector.h"
#include "mapfiles/import/label_parsing.h"
#include "tests/mapfiles/mapfiles_support.h"

using namespace mapfiles_test;

// Runs tables of short texts through the helpers that read a coordinate pair and split a label
// into identifier and name. SCOPED_TRACE names the row in any failure.
TEST(LabelParsing, CoordinatePairsTakeCommaOrPoint) {
    struct row {
        const char* x;
        const char* y;
        bool ok;
        double ex, ey;
    };
    const row rows[] = {
        {"12.5", "-3", true, 12.5, -3}, {"12,5", "0,25", true, 12.5, 0.25},
        {"1e3", "2", true, 1000, 2},    {"abc", "2", false, 7, 8},
        {"2", "", false, 7, 8},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(std::string(w.x) + " " + w.y);
        text x(w.x), y(w.y);
        // The start values are markers: a refused row must leave 7 and 8 in place, even for "2"
        // with an empty y, where x alone would parse. The 9 shows that z is not touched.
        kel_vector v(7, 8, 9);
        EXPECT_EQ(kel_parse_coordinate_pair(&x, &y, &v), w.ok);
        EXPECT_EQ(v.x, w.ex);
        EXPECT_EQ(v.y, w.ey);
        EXPECT_EQ(v.z, 9);
    }
    // The caller's texts are changed.
    text x("1,5"), y("2,5");
    kel_vector v;
    ASSERT_TRUE(kel_parse_coordinate_pair(&x, &y, &v));
    EXPECT_EQ(utf8(&x), "1.5");
}

TEST(LabelParsing, IdentifierAndNameParts) {
    struct row {
        const char* label;
        const char* id;
        const char* name;  // null: no name part
    };
    // The split is at the first hyphen, so "2A-Corse-du-Sud" gives "2A" and keeps the later
    // hyphens in the name. An empty identifier becomes "?", while an empty name gives null.
    const row rows[] = {
        {"75-Paris", "75", "Paris"},  {"2A-Corse-du-Sud", "2A", "Corse-du-Sud"},
        {"plain", "plain", nullptr},  {"-lead", "?", "lead"},
        {"trail-", "trail", nullptr}, {"", "?", nullptr},
        {"-", "?", nullptr},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(w.label);
        text label(w.label);
        kel_owned<kel_string> id(kel_label_id_part(&label));
        ASSERT_TRUE(id);
        EXPECT_EQ(utf8(id.get()), w.id);
        // Reads the same label again, so taking the identifier must not have cut the text.
        kel_owned<kel_string> name(kel_label_name_part(&label));
        if (w.name) {
            ASSERT_TRUE(name);
            EXPECT_EQ(utf8(name.get()), w.name);
        } else {
            EXPECT_FALSE(name);
        }
    }
}
