// The DXF reader: POLYLINE and POINT entities with their labels, the closed
// flag, an R12 drawing made by ezdxf against what OGR reads from it, and a
// drawing of LWPOLYLINE entities only.
#include <gtest/gtest.h>

#include "mapfiles/readers/dxf_file.h"
#include "tests/mapfiles/readers/text_reader_support.h"

using namespace text_readers_test;

namespace {

// Runs the DXF reader over drawings built in memory and over two fixtures, and checks the objects
// or the failure it reports. All tests go through read_dxf, which passes the bytes to run_reader
// and returns the outcome. The in-memory drawings come from groups, directly or through polyline,
// and are compared as described strings. The ezdxf drawing is compared with a table row by row,
// and the last test expects no list at all.
outcome read_dxf(const std::string& bytes) {
    return run_reader<kel_dxf_file>(bytes, [](kel_dxf_file& r, kel_astore* s) { return r.read(s); });
}

// Groups written as code and value lines.
std::string groups(const std::vector<std::pair<int, std::string>>& list) {
    // Each pair takes two lines, so {0, "EOF"} becomes 0 and then EOF, each ended by a newline.
    std::string out;
    for (const auto& [code, value] : list) out += std::to_string(code) + "\n" + value + "\n";
    return out;
}

std::string polyline(const std::string& label_code, const std::string& label, const std::string& flags,
                     const std::vector<std::pair<const char*, const char*>>& vertices, bool with_seqend = true) {
    std::vector<std::pair<int, std::string>> g = {{0, "SECTION"}, {2, "ENTITIES"}, {0, "POLYLINE"}};
    if (!label_code.empty()) g.push_back({std::stoi(label_code), label});
    // The polyline entity carries a 0,0 point of its own before its vertices. The expected lists
    // do not contain it, so these cases also check that the reader drops it once VERTEX entities
    // follow.
    g.insert(g.end(), {{8, "0"}, {66, "1"}, {10, "0.0"}, {20, "0.0"}, {30, "0.0"}, {70, flags}});
    for (const auto& [x, y] : vertices)
        g.insert(g.end(), {{0, "VERTEX"}, {8, "0"}, {10, x}, {20, y}, {30, "0.0"}, {70, "0"}});
    if (with_seqend) g.insert(g.end(), {{0, "SEQEND"}, {0, "ENDSEC"}, {0, "EOF"}});
    return groups(g);
}

TEST(DxfFile, PolylinesAndPointsWithTheirLabels) {
    // Three corners without a return to the first, so a fourth point (0 0) in an expected string
    // shows that the reader closed the ring.
    const std::vector<std::pair<const char*, const char*>> square = {{"0", "0"}, {"10", "0"}, {"10", "10"}};
    // A label is cut at its dash: 12-Paris gives id 12 and name Paris, A7 has no dash and is all
    // id, and -x has an empty id, shown as a question mark. The closed flag is compared as a whole
    // number, not bit by bit: 129 has its lowest bit set and still leaves the polyline open, while
    // " 1.0" closes it. An upper-case P in the expected strings stands for a polyline, a
    // lower-case p for a point.
    struct {
        const char* what;
        std::string file;
        std::vector<std::string> objects;
    } cases[] = {
        {"a closed polyline labelled by its handle",
         polyline("5", "12-Paris", "1", square),
         {"P 12/Paris (0 0) (10 0) (10 10) (0 0)"}},
        {"a handle without dash", polyline("5", "A7", "0", square), {"P A7/<none> (0 0) (10 0) (10 10)"}},
        {"a comment with a leading dash", polyline("999", "-x", "0", square), {"P ?/x (0 0) (10 0) (10 10)"}},
        {"only the flag value 1 closes", polyline("", "", "129", square), {"P id0/<none> (0 0) (10 0) (10 10)"}},
        {"the flag read as a number", polyline("", "", " 1.0", square), {"P id0/<none> (0 0) (10 0) (10 10) (0 0)"}},
        {"an already closed ring is not closed twice",
         polyline("", "", "1", {{"0", "0"}, {"1", "0"}, {"1", "1"}, {"0", "0"}}),
         {"P id0/<none> (0 0) (1 0) (1 1) (0 0)"}},
        {"decimal commas", polyline("", "", "0", {{"1,5", "2,5"}, {"-3", "4e2"}}), {"P id0/<none> (1.5 2.5) (-3 400)"}},
        {"a vertex of one point", polyline("", "", "0", {{"7", "8"}}), {"P id0/<none> (7 8)"}},
        {"points, other entities passed over",
         groups({{0, "SECTION"}, {2, "ENTITIES"}, {0, "POINT"},  {5, "3F-Lyon"}, {8, "0"},  {10, "4.5"},
                 {20, "45.75"},  {30, "0"},       {0, "LINE"},   {10, "0"},      {20, "0"}, {11, "5"},
                 {21, "5"},      {0, "CIRCLE"},   {10, "1"},     {20, "1"},      {40, "3"}, {0, "POINT"},
                 {10, "-1"},     {20, "-2"},      {0, "ENDSEC"}, {0, "EOF"}}),
         {"p 3F/Lyon (4.5 45.75)", "p id0/<none> (-1 -2)"}},
        {"keywords are compared exactly",
         groups({{0, "POLYLINE "},
                 {10, "0"},
                 {20, "0"},
                 {0, "point"},
                 {10, "1"},
                 {20, "1"},
                 {0, "POINT"},
                 {10, "2"},
                 {20, "2"},
                 {0, "EOF"}}),
         {"p id0/<none> (2 2)"}},
        {"polylines without vertex entities keep every coordinate",
         groups({{0, "POLYLINE"}, {5, "L"}, {10, "1"}, {20, "2"}, {10, "3"}, {20, "4"}, {0, "SEQEND"}, {0, "EOF"}}),
         {"P L/<none> (1 2) (3 4)"}},
        {"an entity ending with the data is kept",
         groups({{0, "POINT"}, {10, "1"}, {20, "2"}}),
         {"p id0/<none> (1 2)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const outcome o = read_dxf(c.file);
        // A failed ASSERT leaves the whole test, so the cases after this one would not run.
        ASSERT_NE(o.list, nullptr) << o.details;
        EXPECT_EQ(describe(o.list.get()), c.objects);
    }
}

TEST(DxfFile, DrawingMadeByEzdxfReadsAsOgrReadsIt) {
    const outcome o = read_dxf(fixture("r12_shapes.dxf"));
    ASSERT_NE(o.list, nullptr) << o.details;
    const auto expected = table("r12_shapes.tsv");
    const std::vector<kel_vect_object*> read = objects(o.list.get());
    // Objects and rows are paired by index, so a missing or extra object must stop the test here.
    ASSERT_EQ(read.size(), expected.size());
    ASSERT_EQ(expected.size(), 4u);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i][0]);
        EXPECT_EQ(id_of(read[i]), expected[i][0]);
        std::vector<kel_vector> points;
        // The third column holds the points as x,y pairs parted by semicolons: 1,2;3,4 gives (1,
        // 2) and (3, 4), with z set to 0.
        std::istringstream cut(expected[i][2]);
        std::string pair;
        while (std::getline(cut, pair, ';')) {
            const std::size_t comma = pair.find(',');
            points.push_back({std::stod(pair.substr(0, comma)), std::stod(pair.substr(comma + 1)), 0});
        }
        // A point has no vertices to walk, so its anchor is compared and the polyline checks below
        // are skipped.
        if (expected[i][1] == "point") {
            ASSERT_TRUE(read[i]->is_point());
            EXPECT_NEAR(read[i]->get_anchor_point().x, points[0].x, 1e-9);
            EXPECT_NEAR(read[i]->get_anchor_point().y, points[0].y, 1e-9);
            continue;
        }
        ASSERT_TRUE(read[i]->is_poly());
        auto* poly = static_cast<kel_vpoly*>(read[i]);
        // A row of any kind other than point and polygon must come out as an open polyline.
        EXPECT_EQ(poly->is_closed(), expected[i][1] == "polygon");
        // The counts must agree first, because the loop uses k to index the table's points as
        // well.
        ASSERT_EQ(poly->count(), points.size());
        for (std::uint32_t k = 0; k < poly->count(); ++k) {
            // OGR prints 15 significant digits.
            EXPECT_NEAR(poly->get_point(k).x, points[k].x, 1e-12 * (1 + std::fabs(points[k].x)));
            // Adding 1 keeps the tolerance from vanishing near zero: it is 1e-12 at 0 and about
            // 1e-9 at 1000.
            EXPECT_NEAR(poly->get_point(k).y, points[k].y, 1e-12 * (1 + std::fabs(points[k].y)));
        }
    }
}

TEST(DxfFile, DrawingOfLightweightPolylinesOnlyHoldsNoEntity) {
    const outcome o = read_dxf(fixture("lwpolyline.dxf"));
    // A drawing without a usable entity gives a null list rather than an empty one.
    EXPECT_EQ(o.list, nullptr);
    // Comparing whole vectors also requires that this is the only message.
    EXPECT_EQ(o.messages, std::vector<std::string>{"This file is not a recognized DXF file."});
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the line number after it open.
    EXPECT_EQ(o.details.rfind("No entity found\nLine number in the file = ", 0), 0u) << o.details;
}

}  // namespace
