// The Illustrator reader: header and setup, moveto and lineto paths with
// their numbers or notes, the operators passed over.
#include <gtest/gtest.h>

#include "mapfiles/readers/ill_file.h"
#include "tests/mapfiles/readers/text_reader_support.h"

using namespace text_readers_test;

namespace {

// Runs a fresh kel_ill_file over the bytes through the shared run_reader; the lambda is the only
// part tied to this format. The outcome holds the list, null when the read failed, and the details
// that the tests print in that case.
outcome read_ill(const std::string& bytes) {
    return run_reader<kel_ill_file>(bytes, [](kel_ill_file& r, kel_astore* s) { return r.read(s); });
}

// Put before each body of the table below, so that a case holds only what follows the setup. The
// fixture test does not use it.
const std::string header = "%!PS-Adobe-3.0\n%%Creator: test\n%%EndSetup\n";

// In the expected texts "p" marks an object of one vertex and "P" one of several, followed by
// identifier/name and the vertices. The count moves only for paths without a note: 1, then Lyon,
// then 2, not 3.
TEST(IllFile, PathsAreNumberedOrNamedByTheirNotes) {
    struct {
        const char* what;
        // Coordinates are the last two fields before the operator: "0 0 0 1,5 2,5 m" gives (1.5
        // 2.5), the leading zeros being ignored.
        std::string body;
        std::vector<std::string> objects;
    } cases[] = {
        {"numbered paths",
         "0 0 m\n10 0 l\n10 10 l\n0 0 m\n5 5 m\n",
         {"P 1/<none> (0 0) (10 0) (10 10)", "p 2/<none> (0 0)", "p 3/<none> (5 5)"}},
        {"a note names the next path without advancing the count",
         "0 0 m\n%AI3_Note:Lyon\n1 1 m\n2 2 l\n3 3 m\n",
         {"p 1/<none> (0 0)", "P Lyon/<none> (1 1) (2 2)", "p 2/<none> (3 3)"}},
        {"another single field cancels the note", "%AI3_Note:Lyon\nu\n1 1 m\n", {"p 1/<none> (1 1)"}},
        {"a note of ten characters is no note", "%AI3_Note:\n1 1 m\n", {"p 1/<none> (1 1)"}},
        {"curves contribute only their moveto", "0 0 m\n1 1 2 2 3 3 c\n4 4 v\n5 5 y\n", {"p 1/<none> (0 0)"}},
        {"decimal commas and operators with more fields", "0 0 0 1,5 2,5 m\n9 9 l\n", {"P 1/<none> (1.5 2.5) (9 9)"}},
        {"upper-case operators and lines of two fields are passed over",
         "0 0 m\n1 1 L\nl m\n2 2 l\n",
         {"P 1/<none> (0 0) (2 2)"}},
        {"a lineto before any moveto starts an unnamed path",
         "3 3 l\n4 4 l\n0 0 m\n",
         {"P id0/<none> (3 3) (4 4)", "p 1/<none> (0 0)"}},
        {"a ring closes only when it returns",
         "0 0 m\n1 0 l\n1 1 l\n0 0 l\nf\n",
         {"P 1/<none> (0 0) (1 0) (1 1) (0 0)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const outcome o = read_ill(header + c.body);
        // Must be an ASSERT: describe needs a list. A failure here ends the test, so later cases
        // do not run.
        ASSERT_NE(o.list, nullptr) << o.details;
        EXPECT_EQ(describe(o.list.get()), c.objects);
    }
}

// Here the note "75-Paris" stays whole as the identifier, with no split at the dash. The two named
// paths come first, yet the next one is still numbered 1.
TEST(IllFile, HandMadeDrawingCoversEveryOperatorKind) {
    const outcome o = read_ill(fixture("sample.ai"));
    ASSERT_NE(o.list, nullptr) << o.details;
    EXPECT_EQ(describe(o.list.get()),
              (std::vector<std::string>{"P 75-Paris/<none> (0 0) (100 0) (0 100) (0 0)",
                                        "P Lyon/<none> (150.5 20.25) (160 20)", "p 1/<none> (170 30)",
                                        "P 2/<none> (10 10) (20 20) (10.5 2.5)"}));
}

TEST(IllFile, OperatorsAreClassifiedByTheirExactToken) {
    // Matching is case-sensitive and covers the whole token: "L", "tp" and "mm" give 0, as does an
    // empty token.
    const std::pair<const char*, int> tokens[] = {{"m", 1},  {"l", 2}, {"c", 3}, {"v", 4},  {"y", 5}, {"Tp", 6},
                                                  {"Tk", 7}, {"L", 0}, {"C", 0}, {"mm", 0}, {"", 0},  {"tp", 0}};
    for (const auto& [token, number] : tokens) {
        text t(token);
        EXPECT_EQ(kel_ill_file::classify_operator(&t), number) << token;
    }
}

}  // namespace
