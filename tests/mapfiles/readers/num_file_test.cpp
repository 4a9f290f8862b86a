// The NUM reader: lines grouped into objects by segment and identifier,
// labels, and the lines of a wrong field count it passes over.
#include <gtest/gtest.h>

#include "mapfiles/readers/num_file.h"
#include "tests/mapfiles/readers/text_reader_support.h"

using namespace text_readers_test;

namespace {

// Runs a fresh kel_num_file over the bytes. This format has no header to add, so the tests pass
// the complete file text.
outcome read_num(const std::string& bytes) {
    return run_reader<kel_num_file>(bytes, [](kel_num_file& r, kel_astore* s) { return r.read(s); });
}

struct num_case {
    const char* what;
    // Tab-separated columns: label, x, y, segment. The label splits at its dash into identifier
    // and name, so "75-Paris" is expected as 75/Paris.
    const char* file;
    std::vector<std::string> objects;
};

// A line joins the current object only if both segment and identifier equal those of the line
// before. Equal keys further down are not merged: 1-a, 2-b, 2-b, 1-a in segment 5 give three
// objects, the last a new 1/a. The name plays no part in this, so 9-y continues 9/x.
TEST(NumFile, LinesOfOneSegmentAndIdentifierMakeOneObject) {
    const num_case cases[] = {
        {"one segment",
         "75-Paris\t1\t2\t10\n75-Paris\t3\t4\t10\n75-Paris\t5\t6\t10\n",
         {"P 75/Paris (1 2) (3 4) (5 6)"}},
        {"a new segment starts a new object",
         "75-Paris\t1\t2\t10\n75-Paris\t3\t4\t11\n75-Paris\t5\t6\t11\n",
         {"p 75/Paris (1 2)", "P 75/Paris (3 4) (5 6)"}},
        {"a new identifier in the same segment too",
         "1-a\t0\t0\t5\n2-b\t1\t1\t5\n2-b\t2\t2\t5\n1-a\t3\t3\t5\n",
         {"p 1/a (0 0)", "P 2/b (1 1) (2 2)", "p 1/a (3 3)"}},
        {"the name of the first line stays", "9-x\t0\t0\t1\n9-y\t1\t1\t1\n", {"P 9/x (0 0) (1 1)"}},
        {"labels without dash, with a leading dash, empty",
         "L7\t1,5\t2,5\t1\n-x\t0\t0\t2\n\t4\t4\t3\n",
         {"p L7/<none> (1.5 2.5)", "p ?/x (0 0)", "p ?/<none> (4 4)"}},
    };
    for (const num_case& c : cases) {
        SCOPED_TRACE(c.what);
        const outcome o = read_num(c.file);
        ASSERT_NE(o.list, nullptr) << o.details;
        EXPECT_EQ(describe(o.list.get()), c.objects);
    }
}

// Counts the tolerated lines on both sides of the limit: four still give a map, five give none.
TEST(NumFile, FourLinesOfAnotherFieldCountArePassedOverTheFifthFails) {
    const std::string good = "1-a\t0\t0\t1\n1-a\t1\t0\t1\n";
    const std::string bad = "1-a\t0\t0\n";
    outcome o = read_num(good + bad + bad + "x\n" + "a\tb\tc\td\te\n");
    ASSERT_NE(o.list, nullptr);
    EXPECT_EQ(describe(o.list.get()), std::vector<std::string>{"P 1/a (0 0) (1 0)"});
    // The details of the lines passed over stay in the reader's list.
    EXPECT_EQ(o.details,
              "Line 3 does not contain 4 columns\nLine 4 does not contain 4 columns\n"
              "Line 5 does not contain 4 columns\nLine 6 does not contain 4 columns\n");

    o = read_num(good + bad + bad + bad + bad + bad + good);
    EXPECT_EQ(o.list, nullptr);
    EXPECT_EQ(o.messages, std::vector<std::string>{"This file is not a recognized NUM map file"});
    // Searched for rather than compared whole, as only the end of the report, with the line that
    // stopped the read, matters here.
    EXPECT_NE(o.details.find("Line 7 does not contain 4 columns\nLine number in the file = 7\n"), std::string::npos)
        << o.details;
}

TEST(NumFile, HandMadeFixtureCoversPointsLinesAndPolygons) {
    const outcome o = read_num(fixture("sample.num"));
    ASSERT_NE(o.list, nullptr) << o.details;
    EXPECT_EQ(describe(o.list.get()),
              (std::vector<std::string>{"P 75/Paris (0 0) (10 0) (10 10) (0 0)", "P 75/Paris (20 20) (30 25)",
                                        "p 69/Lyon (4.5 45.75)", "P R12/<none> (-1 -2) (3 4) (5 -6)"}));
    // The first object returns to its starting point (0 0) and counts as closed; the second runs
    // from (20 20) to (30 25) and stays open.
    EXPECT_TRUE(objects(o.list.get())[0]->is_closed());
    EXPECT_FALSE(objects(o.list.get())[1]->is_closed());
}

}  // namespace
