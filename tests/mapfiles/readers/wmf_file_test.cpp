// The metafile reader: the four record kinds and where their points land,
// records found from their declared sizes (odd and unknown records in the
// middle), the damaged files it refuses with their reasons, and the
// fixtures cross-checked with wmf2svg's reading of the same files.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>

#include "base/io/path.h"
#include "geometry/objects/vpoint.h"
#include "mapfiles/import/map_import.h"
#include "mapfiles/readers/svg_file.h"
#include "mapfiles/readers/wmf_file.h"
#include "tests/mapfiles/mapfiles_support.h"
#include "tests/support/fixtures.h"

using namespace mapfiles_test;

namespace {

// ---- metafile bytes
std::string le16(int v) {
    // The unsigned cast wraps negative values modulo 65536, so -1 becomes FF FF. The result is a
    // two-character string even when both bytes are zero, as le16(0) must still take up its two
    // bytes.
    const auto u = static_cast<std::uint16_t>(v);
    return {static_cast<char>(u & 0xff), static_cast<char>(u >> 8)};
}
// Low word first: 0x9AC6CDD7 comes out as D7 CD C6 9A.
std::string le32(std::uint32_t v) { return le16(int(v & 0xffff)) + le16(int(v >> 16)); }

// The size field counts 16-bit words and includes the head: two words for the size itself and one
// for the function. A rectangle with four parameters is 3 + 4 = 7 words, 14 bytes. pad_words adds
// zero words that the size covers, which makes a record longer than its parameters need.
std::string record(int function, const std::vector<int>& params, int pad_words = 0) {
    std::string body;
    for (int p : params) body += le16(p);
    body += std::string(std::size_t(pad_words) * 2, '\0');
    return le32(std::uint32_t(3 + body.size() / 2)) + le16(function) + body;
}
// The point count comes before the x, y pairs, so three points make seven parameters and a record
// of 10 words.
std::string poly(int function, const std::vector<std::pair<int, int>>& points, int pad_words = 0) {
    std::vector<int> params{int(points.size())};
    for (auto [x, y] : points) params.insert(params.end(), {x, y});
    return record(function, params, pad_words);
}
// These are 18 bytes. With the 22 of the placeable part, the first record starts at byte 40, which
// the "size past the end" case counts on when it cuts the file.
std::string standard_header() { return le16(2) + le16(9) + le16(0x300) + le32(0) + le16(0) + le32(0) + le16(0); }
std::string placeable_header() { return le32(0x9AC6CDD7u) + std::string(18, '\0'); }
// A closing record of function 0, three words long, is added after the given records, so even a
// metafile without drawing records has one record to read.
std::string metafile(const std::string& records, bool placeable = true) {
    return (placeable ? placeable_header() : "") + standard_header() + records + record(0, {});
}

// The outcome of one read, kept after the reader itself is gone. The list is null when the file
// was refused; messages and details then say why.
struct wmf_result {
    owned_list list;
    std::vector<std::string> messages;
    std::string details;
};

// The list returned by read() passes into owned_list at once. Messages and details are fetched
// from the reader before it goes out of scope. The store reads from the caller's bytes, which stay
// alive for the whole call.
wmf_result read_wmf(const std::string& bytes) {
    wmf_result r;
    kel_wmf_file wmf;
    kel_bstore store;
    EXPECT_TRUE(store.open_read_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    r.list.reset(wmf.read(&store));
    (void)store.close();
    r.messages = messages(wmf);
    r.details = details(wmf);
    return r;
}

// The cast is unchecked: callers must pass an object for which is_poly() holds.
std::vector<kel_vector> world_points(const kel_vect_object* o) {
    const auto* poly = static_cast<const kel_vpoly*>(o);
    std::vector<kel_vector> out;
    for (std::uint32_t i = 0; i < poly->count(); ++i) out.push_back(poly->get_point(i));
    return out;
}

// Every object as text: "P(x,y)(x,y)..." for polygons, "p(x,y)" for points.
std::string shape(const kel_vect_object* o) {
    // Numbers go through default stream formatting, which would print a negative zero as -0. The
    // expected "(0,0)" therefore also requires that flipping y leaves a plain zero.
    std::ostringstream out;
    auto put = [&out](const kel_vector& v) { out << '(' << v.x << ',' << v.y << ')'; };
    if (o->is_poly()) {
        out << 'P';
        for (const kel_vector& v : world_points(o)) put(v);
    } else if (o->is_point()) {
        out << 'p';
        put(o->get_anchor_point());
    }
    return out.str();
}
// A null list gives an empty vector, so a failed read shows up as a mismatch instead of a crash.
std::vector<std::string> shapes(const kel_vect_list* list) {
    std::vector<std::string> out;
    if (list)
        for (const kel_vect_object* o : *list) out.push_back(shape(o));
    return out;
}

std::string wmf_fixture(const std::string& name) { return ostrel_test::fixture_file(std::string("wmf/") + name); }
// Binary mode keeps every byte as stored. A file that cannot be opened yields an empty string, and
// the test then fails at the read.
std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(WmfFile, EachRecordKindGivesItsObject) {
    // Rectangle and ellipse parameters come in the order bottom, right, top, left. {20, 30, 10, 0}
    // spans x 0 to 30 and y 10 to 20, and y is negated, hence the corners at -10 and -20. The
    // ellipse {20, 30, 10, 10} becomes its centre, ((10 + 30) / 2, -(10 + 20) / 2) = (20, -15).
    // Function 0x0324 gets its first point repeated at the end unless the points already close, as
    // {1,1} {5,1} {1,1} do; 0x0325 stays open.
    const wmf_result r = read_wmf(metafile(record(0x041B, {20, 30, 10, 0}) + poly(0x0324, {{0, 0}, {10, 0}, {10, 10}}) +
                                           poly(0x0325, {{0, 0}, {10, 0}, {10, 10}}) +
                                           poly(0x0324, {{1, 1}, {5, 1}, {1, 1}}) + record(0x0418, {20, 30, 10, 10})));
    ASSERT_TRUE(r.list) << r.details;
    EXPECT_EQ(shapes(r.list.get()),
              (std::vector<std::string>{"P(0,-10)(0,-20)(30,-20)(30,-10)(0,-10)", "P(0,0)(10,0)(10,-10)(0,0)",
                                        "P(0,0)(10,0)(10,-10)", "P(1,-1)(5,-1)(1,-1)", "p(20,-15)"}));
    // Metafile objects have no identifier: the final pass numbers them.
    EXPECT_EQ(id_of(r.list->first_object()), "id0");
    // The lowest y is the rectangle's bottom edge, 20 in the metafile and -20 once flipped.
    EXPECT_EQ(r.list->bounds.min.y, -20);
}

TEST(WmfFile, HeaderWithOrWithoutPlaceablePart) {
    const std::string records = record(0x041B, {20, 30, 10, 0});
    for (bool placeable : {true, false}) {
        const wmf_result r = read_wmf(metafile(records, placeable));
        ASSERT_TRUE(r.list) << placeable;
        EXPECT_EQ(r.list->count(), 1u);
    }
}

// Records are found from their sizes: a known record longer than its
// parameters, an unknown one of odd content and a text record do not put
// the following records out of step.
TEST(WmfFile, RecordsFoundFromTheirSizes) {
    // The text has five characters and is padded to six bytes so that the record stays a whole
    // number of words. The parameters take 12 bytes, six words, and the declared size is 9.
    const std::string text = le16(5) + std::string("Hello\0", 6) + le16(40) + le16(40);
    const std::string odd = le32(std::uint32_t(3 + text.size() / 2)) + le16(0x0521) + text;
    // The first polygon needs 10 words but declares 15. A reader that went on from its last point
    // would take the five padding words for the next record's head, and every object after it
    // would be lost or wrong.
    const wmf_result r =
        read_wmf(metafile(poly(0x0324, {{0, 0}, {4, 0}, {4, 4}}, 5) + odd + record(0x7777, {1, 2, 3, 4, 5, 6, 7}) +
                          poly(0x0325, {{1, 2}, {3, 4}}, 1) + record(0x0418, {2, 2, 0, 0})));
    ASSERT_TRUE(r.list) << r.details;
    EXPECT_EQ(shapes(r.list.get()), (std::vector<std::string>{"P(0,0)(4,0)(4,-4)(0,0)", "P(1,-2)(3,-4)", "p(1,-1)"}));
}

TEST(WmfFile, DamagedFilesFailWithTheirReasons) {
    const std::string rect = record(0x041B, {20, 30, 10, 0});
    // The points fill a complete record of 20,006 words, well under the size limit, so only their
    // number can be the reason for the refusal.
    std::vector<std::pair<int, int>> too_many(10001, {1, 1});
    // The declared 3 + 32769 words match the 65,538 bytes that follow, so the record lies wholly
    // inside the file and is refused for its length alone.
    std::string long_unknown = le32(3 + 32769) + le16(0x0F43) + std::string(65538, '\0');
    struct row {
        const char* what;
        // In "points past the record", the size of 5 words leaves room for the count 3 and one of
        // six coordinates. The rectangle behind it supplies enough further bytes, so the case
        // fails only if reading is held to the record's own size. In "size past the end", the cut
        // at byte 52 leaves 12 of the rectangle's 14 bytes. "Size cut short" adds data after the
        // closing record, which is still read and must fail.
        std::string bytes;
        // Reasons that must appear somewhere in the details; their order is not checked. An empty
        // list leaves only the message and the byte position to check.
        std::vector<std::string> details;
    } rows[] = {
        {"short header", placeable_header().substr(0, 10), {"Unreadable WMF header"}},
        {"not a metafile header", std::string(18, 'x') + rect, {"Unreadable WMF header"}},
        {"no point",
         metafile(poly(0x0324, {})),
         {"A polygon or polyline contains too many points (0)", "Error while reading a polygon or polyline"}},
        {"10,001 points",
         metafile(poly(0x0324, too_many)),
         {"A polygon or polyline contains too many points (10001)", "Error while reading a polygon or polyline"}},
        {"points past the record",
         metafile(le32(5) + le16(0x0325) + le16(3) + le16(1) + rect),
         {"Error while reading a polygon or polyline"}},
        {"rectangle cut short",
         metafile(le32(5) + le16(0x041B) + le16(1) + le16(2) + rect),
         {"Error while reading a rectangle"}},
        {"ellipse cut short", metafile(le32(4) + le16(0x0418) + le16(1) + rect), {"Error while reading an ellipse"}},
        {"size below 3", metafile(rect + le32(2) + le16(0x7777)), {"Bad WMF entity size"}},
        {"size above 500,000", metafile(rect + le32(500001) + le16(0x7777)), {"Bad WMF entity size"}},
        {"size past the end", metafile(rect).substr(0, 40 + rect.size() - 2), {"Bad WMF entity size"}},
        {"unknown record over 65,536 bytes", metafile(rect + long_unknown), {}},
        {"size cut short", metafile(rect) + "\x05\x00", {}},
        {"text only", metafile(record(0x0521, {1, 65, 0, 0})), {"No entity found"}},
    };
    for (const row& r : rows) {
        const wmf_result got = read_wmf(r.bytes);
        EXPECT_FALSE(got.list) << r.what;
        // Whatever the damage, the user sees this single message; the specific reason goes to the
        // details.
        EXPECT_EQ(got.messages, std::vector<std::string>{"This is not a recognized WMF file"}) << r.what;
        for (const std::string& d : r.details)
            EXPECT_NE(got.details.find(d), std::string::npos) << r.what << ": " << got.details;
        EXPECT_NE(got.details.find("Byte position in the file = "), std::string::npos) << r.what;
    }
}

// wmf2svg maps the logical units into its picture by a scale and an offset;
// once those are fitted, every vertex and ellipse centre it drew lies where
// the reader put the same record's points.
TEST(WmfFile, FixturesAgreeWithWmf2svg) {
    for (const char* name : {"shapes", "standard_header", "odd_records"}) {
        SCOPED_TRACE(name);
        const wmf_result ours = read_wmf(file_bytes(wmf_fixture(std::string(name) + ".wmf")));
        ASSERT_TRUE(ours.list) << ours.details;
        kel_svg_file svg;
        const std::string drawn = file_bytes(wmf_fixture(std::string(name) + ".wmf2svg.svg"));
        owned_list theirs(svg.read_memory(drawn.data(), drawn.size()));
        ASSERT_TRUE(theirs);
        // Their ellipse centres, in order (the SVG reader leaves ellipses out).
        std::vector<kel_vector> centres;
        // The pattern relies on cx and cy standing first in the tag, in that order. The raw string
        // needs its own delimiter because the pattern itself contains a parenthesis followed by a
        // quote. The y is negated below to match the upward y of the polygons read from the
        // picture.
        const std::regex ellipse(R"re(<ellipse cx="([-0-9.]+)" cy="([-0-9.]+)")re");
        for (auto m = std::sregex_iterator(drawn.begin(), drawn.end(), ellipse); m != std::sregex_iterator(); ++m)
            centres.push_back({std::stod((*m)[1]), -std::stod((*m)[2])});

        // The picture's list holds no ellipses, so our list is split in two. Both parts keep file
        // order, which lets index i stand for the same record on each side.
        std::vector<const kel_vpoly*> our_polys, their_polys;
        std::vector<kel_vector> our_points;
        for (const kel_vect_object* o : *ours.list) {
            if (o->is_poly())
                our_polys.push_back(static_cast<const kel_vpoly*>(o));
            else
                our_points.push_back(o->get_anchor_point());
        }
        for (const kel_vect_object* o : *theirs) their_polys.push_back(static_cast<const kel_vpoly*>(o));
        ASSERT_EQ(our_polys.size(), their_polys.size());
        ASSERT_EQ(our_points.size(), centres.size());
        // Guards against a fixture that reads as almost nothing, for which the loops below would
        // pass without comparing much.
        ASSERT_GT(our_polys.size(), 2u);

        // Scale and offset from the boxes of everything drawn.
        kel_bounds a = ours.list->bounds, b = theirs->bounds;
        // One scale, taken from the widths, serves both axes. The picture's box lacks the
        // ellipses, while our list also holds their centres, so a fixture with a centre outside
        // the box of its polygons could spoil the fit.
        const double s = (b.max.x - b.min.x) / (a.max.x - a.min.x);
        // x is measured from the left edge and y from the top edge, which is max.y because y
        // points up. With a.min.x = 0, b.min.x = 5 and s = 2, x = 10 lands on 25.
        auto map = [&](const kel_vector& p) {
            return kel_vector{b.min.x + (p.x - a.min.x) * s, b.max.y + (p.y - a.max.y) * s};
        };
        auto near = [](const kel_vector& p, const kel_vector& q) {
            return std::fabs(p.x - q.x) < 0.01 && std::fabs(p.y - q.y) < 0.01;
        };
        // The heights must give the same ratio as the widths; otherwise the single scale in map
        // would not hold for y.
        EXPECT_NEAR((b.max.y - b.min.y) / (a.max.y - a.min.y), s, 1e-4);
        for (std::size_t i = 0; i < our_polys.size(); ++i) {
            // A rectangle is drawn from another corner: compare the corner
            // sets; a polygon's closing point is implied in the picture.
            const std::vector<kel_vector> theirs_left = world_points(their_polys[i]);
            // The check runs one way: each of our points must lie on some vertex of theirs. A
            // different starting corner or a missing closing point does not matter, and the order
            // of the vertices is not compared.
            for (const kel_vector& p : world_points(our_polys[i])) {
                const kel_vector q = map(p);
                bool found = false;
                for (const kel_vector& t : theirs_left) found = found || near(q, t);
                EXPECT_TRUE(found) << "object " << i << " point (" << p.x << "," << p.y << ")";
            }
        }
        for (std::size_t i = 0; i < centres.size(); ++i)
            EXPECT_TRUE(near(map(our_points[i]), centres[i])) << "ellipse " << i;
    }
}

// The same two reasons as in the hand-made cases, this time from files on disk: a record running
// past the end, and a metafile with nothing to draw as an object.
TEST(WmfFile, FixturesThatFail) {
    const wmf_result cut = read_wmf(file_bytes(wmf_fixture("truncated.wmf")));
    EXPECT_FALSE(cut.list);
    EXPECT_NE(cut.details.find("Bad WMF entity size"), std::string::npos) << cut.details;
    const wmf_result text = read_wmf(file_bytes(wmf_fixture("text_only.wmf")));
    EXPECT_FALSE(text.list);
    EXPECT_NE(text.details.find("No entity found"), std::string::npos) << text.details;
}

// Through the program's import: tried after the formats before it, read as
// a metafile, and named so.
TEST(WmfFile, ReadThroughTheImport) {
    kel_path path;
    ASSERT_TRUE(path.set_native_text(wmf_fixture("shapes.wmf").c_str()));
    kel_map_import import(&kel_map_format_registry::standard());
    text wanted("");
    kel_error sink;
    // On failure the sink holds the reasons, which the assertion below prints.
    kel_map_file_result read = import.read_map_file({.path = &path, .wanted_format = &wanted}, &sink);
    ASSERT_TRUE(read.ok()) << details(sink);
    EXPECT_EQ(utf8(read.format_text()), "*.wmf");
    EXPECT_EQ(read.list->count(), 6u);
}
