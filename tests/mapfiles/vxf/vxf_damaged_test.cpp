// Damaged VXF files: each fails with the reasons and the byte position where
// reading stopped, through all three reads, and nothing is allocated from
// counts or lengths the file cannot back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "tests/mapfiles/mapfiles_support.h"
#include "vxf_builder.h"

using namespace mapfiles_test;
using vxf_test::builder;

namespace {

// One damaged file and the full report expected for it. make receives an empty builder, and
// positions are mostly given as the final size minus what lies beyond the stop.
struct damaged {
    const char* name;
    // Builds the file and answers the byte position reading must stop at.
    std::function<std::size_t(builder&)> make;
    // Innermost reason first, then the step that failed because of it. The position line is added
    // by the test.
    std::vector<std::string> details;  // in order, each on a line of its own
};

// These strings are copied into the table below during static initialization, which follows the
// order of definition within a file, so they must stay above it.
const std::string eof = "Unexpected end of file found";
const std::string bad_header = "Unreadable VXF header";
const std::string search_info = "err_vxf_search_file_info";
const std::string read_poly = "Error while reading a polyline";
const std::string read_point = "Error while reading a point";
const std::string read_image = "err_vxf_read_image";

// needs counts the bytes still required at the stop, not the record's full length, so callers
// leave out the eight-byte head when it has already been read.
std::string past_end(long needs, long left) {
    return "The record needs " + std::to_string(needs) + (needs == 1 ? " byte" : " bytes") +
           ", but the file has only " + std::to_string(left) + " left";
}

// Starts a record by hand with any length, 0 included.
builder& head(builder& b, std::int16_t kind, std::int32_t length) { return b.i16(kind).i16(0).i32(length); }

// Most cases spoil one thing and keep the rest well formed, so that no other check can explain the
// failure.
const damaged cases[] = {
    {"empty file", [](builder&) { return std::size_t(0); }, {eof, bad_header}},
    {"other letters",
     [](builder& b) {
         b.raw("VXA").u8(1).u8(0).u8(0).i32(0x12345678).i16(0);
         return std::size_t(3);
     },
     {"A VXF file must begin with \"VXF\"", bad_header}},
    {"other byte order",
     [](builder& b) {
         // The mark is read whole before it is compared, so the position is 3 + 3 + 4 = 10. The
         // file information behind it keeps the file from being merely too short.
         b.raw("VXF").u8(1).u8(0).u8(0).raw("\x12\x34\x56\x78").i16(0).file_info(6);
         return std::size_t(10);
     },
     {bad_header}},
    {"signature cut",
     [](builder& b) {
         b.raw("VXF").u8(1).u8(0).u8(0).raw("\x78\x56");
         return std::size_t(8);
     },
     {eof, bad_header}},
    {"no file information",
     [](builder& b) {
         // The end mark is read as a record like the others: 12 + 8 = 20.
         b.signature().end_mark();
         return std::size_t(20);
     },
     {search_info}},
    {"header record shorter than its head",
     [](builder& b) {
         head(b.signature(), 9, 4);
         return std::size_t(20);
     },
     {"A record of kind 9 has the length 4, shorter than its head", search_info}},
    {"layer value above 5000",
     [](builder& b) {
         // The position 32 lies right after the layer value, in the middle of the file
         // information, so the value is refused before the rest of the record is read.
         b.signature().file_info(6, 5001).projection("pj_not_specified", {}).code_table({});
         return std::size_t(32);
     },
     {search_info}},
    {"no projection record",
     [](builder& b) {
         // The search for the projection passes over the code table and even the line, and gives
         // up only at the end of the file.
         b.signature().file_info(6).code_table({}).poly({{0, 0}, {1, 1}});
         return b.bytes.size();
     },
     {search_info}},
    {"101 reals",
     [](builder& b) {
         b.signature().file_info(6).begin(2).text("pj_x").i32(101);
         const std::size_t at = b.bytes.size();
         // 101 listed reals and the four that follow them: the record is complete, so the count
         // alone is refused, directly after it is read.
         for (int i = 0; i < 105; ++i) b.f64(i);
         b.end();
         return at;
     },
     {search_info}},
    {"negative number of reals",
     [](builder& b) {
         b.signature().file_info(6).begin(2).text("pj_x").i32(-1).end();
         return b.bytes.size();
     },
     {search_info}},
    {"reals past the end",
     [](builder& b) {
         // 100 listed reals and four more need 104 * 8 = 832 bytes, and one real is present. The
         // stop comes before that real, so the check precedes the reading.
         b.signature().file_info(6).begin(2).text("pj_x").i32(100).f64(1).end();
         return b.bytes.size() - 8;
     },
     {past_end(832, 8), search_info}},
    {"1001 pairs",
     [](builder& b) {
         b.signature().file_info(6).projection("pj_x", {}).begin(3).i32(1001);
         const std::size_t at = b.bytes.size();
         for (int i = 0; i < 1001; ++i) b.i16(1).text("t");
         b.end();
         return at;
     },
     {search_info}},
    {"negative number of pairs",
     [](builder& b) {
         b.signature().file_info(6).projection("pj_x", {}).begin(3).i32(-5).end();
         return b.bytes.size();
     },
     {search_info}},
    {"pairs past the end",
     [](builder& b) {
         // A pair takes at least three bytes, two for the code and one for the terminator of an
         // empty text, so 1000 pairs need 3000.
         b.signature().file_info(6).projection("pj_x", {}).begin(3).i32(1000).i16(1).end();
         return b.bytes.size() - 2;
     },
     {past_end(3000, 2), search_info}},
    {"record past the end before the first entity",
     [](builder& b) {
         // The length 1,000,000 less the eight bytes of the head leaves 999,992. Records of other
         // kinds ahead of the first entity are held to the file's size as well.
         b.header().begin(7, 1000000).raw("abc").end();
         return b.bytes.size() - 3;
     },
     {past_end(999992, 3), "No VXF entity found"}},
    {"header without entity",
     [](builder& b) {
         b.header().end_mark();
         return b.bytes.size();
     },
     {eof}},
    {"entity head cut",
     [](builder& b) {
         // Six of the eight bytes of a head.
         b.header().i16(0x1002).i16(0).raw("\x01\x02");
         return b.bytes.size();
     },
     {"Bad entity header"}},
    {"entity of length 0",
     [](builder& b) {
         head(b.header(), 0x1002, 0);
         return b.bytes.size();
     },
     {"Bad entity length"}},
    {"entity past the end",
     [](builder& b) {
         // 1000 less the head is 992, while the two integers and one point that follow make 24
         // bytes.
         b.header().begin(0x1002, 1000).i32(0).i32(1).f64(0).f64(0).end();
         return b.bytes.size() - 24;
     },
     {past_end(992, 24)}},
    {"line of 100,001 points",
     [](builder& b) {
         b.header().begin(0x1002).i32(0).i32(100001).f64(0).f64(0).end();
         return b.bytes.size() - 16;
     },
     {"A line of 100001 points is too large for a VXF file (at most 100000 points)", read_poly}},
    {"line of -1 points",
     [](builder& b) {
         // The count is taken as unsigned, so -1 turns into 4294967295 and fails the upper limit;
         // no separate test for negative counts is needed.
         b.header().begin(0x1002).i32(0).i32(-1).end();
         return b.bytes.size();
     },
     {"A line of 4294967295 points is too large for a VXF file (at most 100000 points)", read_poly}},
    {"points past the end",
     [](builder& b) {
         // 1000 points of two 64-bit coordinates need 16,000 bytes; one point of 16 is there.
         b.header().begin(0x1002).i32(0).i32(1000).f64(1).f64(2).end();
         return b.bytes.size() - 16;
     },
     {past_end(16000, 16), read_poly}},
    {"coordinate not a number",
     [](builder& b) {
         // The bad value is in the second of three points, yet the stop is after the last: the
         // points are read first and checked afterwards.
         b.header().poly({{0, 0}, {std::nan(""), 1}, {2, 2}});
         return b.bytes.size();
     },
     {"A number in the file is not finite (NaN or infinity)", read_poly}},
    {"infinite coordinate in a float file",
     [](builder& b) {
         // Type 4 stores 32-bit coordinates and has no projection or code table; infinity survives
         // the narrowing to float.
         b.signature().file_info(4).poly({{0, 0}, {1, std::numeric_limits<double>::infinity()}});
         return b.bytes.size();
     },
     {"A number in the file is not finite (NaN or infinity)", read_poly}},
    {"unknown entity kind",
     [](builder& b) {
         // 0x1005 is 4101. The good line before it does not save the file: the whole read fails.
         b.header().poly({{0, 0}, {1, 1}}).begin(0x1005).i32(0).end();
         return b.bytes.size() - 4;
     },
     {"Unknown entity kind 4101"}},
    // Image sizes are checked against the record before a picture is made;
    // only the low 16 bits of each size count.
    {"image larger than its record",
     [](builder& b) {
         b.header().image(0, 0, 1, 1, 65535, 65535, {1, 2, 3});
         return b.bytes.size() - 3;
     },
     {"An image of 65535 x 65535 pixels does not fit in its record of 57 bytes", read_image}},
    {"image with alpha plane missing from its record",
     [](builder& b) {
         // The image is built without alpha, then its flag is set by hand. The two flag bytes sit
         // just before the six pixel bytes, hence the offset of 8. The record of 54 + 6 bytes now
         // lacks the two alpha bytes it promises.
         b.header().image(0, 0, 2, 1, 2, 1, {1, 2, 3, 4, 5, 6});
         std::uint8_t* flag = reinterpret_cast<std::uint8_t*>(b.bytes.data() + b.bytes.size() - 8);
         flag[0] = 1;
         return b.bytes.size() - 6;
     },
     {"An image of 2 x 1 pixels does not fit in its record of 60 bytes", read_image}},
    {"image of width 70,000 in a record sized for 4,464 x 2",
     [](builder& b) {
         // 70,000 less 65,536 is 4,464, the width that counts. Two rows of it need 26,784 pixel
         // bytes, but the record holds 13,392, one row: 54 + 13,392 = 13,446.
         head(b.header(), 0x1007, 54 + 3 * 4464).i32(0).f64(0).f64(0).f64(1).f64(1).i32(70000).i32(2).i16(0);
         b.raw(std::string(3 * 4464, '\x7f'));
         return b.bytes.size() - 3 * 4464;
     },
     {"An image of 4464 x 2 pixels does not fit in its record of 13446 bytes", read_image}},
    {"alpha byte other than 0 and 1",
     [](builder& b) {
         // The identifier record behind the image takes 10 bytes, so the stop is exactly at the
         // end of the alpha bytes: they are read before the value 2 is refused.
         b.header().image(0, 0, 1, 1, 3, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 0}).id("I");
         return b.bytes.size() - 10;
     },
     {read_image}},
    {"image corner not a number",
     [](builder& b) {
         // Behind the stop lie the two sizes, the alpha flag and three pixel bytes, 4 + 4 + 2 + 3
         // = 13: the corners are checked before the sizes are read.
         b.header().image(0, std::nan(""), 1, 1, 1, 1, {1, 2, 3});
         return b.bytes.size() - 13;
     },
     {"A number in the file is not finite (NaN or infinity)", read_image}},
    {"image cut in its head",
     [](builder& b) {
         // The length 20 agrees with the bytes present, but it covers just the first of the eight
         // corner and size fields.
         head(b.header(), 0x1007, 20).i32(0).f64(0);
         return b.bytes.size();
     },
     {read_image}},
    {"point not a number",
     [](builder& b) {
         b.header().point(1, std::numeric_limits<double>::infinity()).id("P");
         return b.bytes.size() - 10;
     },
     {"A number in the file is not finite (NaN or infinity)", read_point}},
    {"point cut",
     [](builder& b) {
         // The head promises 28 - 8 = 20 bytes and 12 follow. The record is refused before the
         // point itself is read, so no reason about a point is added.
         head(b.header(), 0x1001, 28).i32(0).f64(1);
         return b.bytes.size() - 12;
     },
     {past_end(20, 12)}},
    {"attribute past the end",
     [](builder& b) {
         // A damaged attribute is reported as a failure of the object it belongs to, here the line
         // before it.
         b.header().poly({{0, 0}, {1, 1}}).begin(0x2031, 100).text("ab").end();
         return b.bytes.size() - 3;
     },
     {past_end(92, 3), read_poly}},
    {"attribute of length 0",
     [](builder& b) {
         head(b.header().poly({{0, 0}, {1, 1}}), 0x2031, 0).text("ab");
         return b.bytes.size() - 3;
     },
     {"A record of kind 8241 has the length 0, shorter than its head", read_poly}},
    {"identifier cut by the end",
     [](builder& b) {
         head(b.header().poly({{0, 0}, {1, 1}}), 0x2032, 9 + 5).raw("abc");
         return b.bytes.size() - 3;
     },
     {past_end(6, 3), read_poly}},
    {"data texts past the end",
     [](builder& b) {
         // Even empty texts take one byte each, so 500 of them need 500 bytes; two are left.
         b.header().poly({{0, 0}, {1, 1}}).begin(0x200c).i32(500).raw("a").u8(0).end();
         return b.bytes.size() - 2;
     },
     {past_end(500, 2), read_poly}},
    {"thickness not a number",
     [](builder& b) {
         // The good line after the thickness takes 48 bytes, which places the stop right behind
         // the bad value.
         b.header().layer().thickness(std::nan("")).poly({{0, 0}, {1, 1}});
         return b.bytes.size() - 48;
     },
     {"A number in the file is not finite (NaN or infinity)", "Error while reading a layer"}},
    {"layer colour cut",
     [](builder& b) {
         b.header().layer().begin(0x2002, 11).u8(1).end();
         return b.bytes.size() - 1;
     },
     {past_end(3, 1), "Error while reading a layer"}},
    {"skipped record shorter than its head",
     [](builder& b) {
         // 0x3000 is 12288. A record that would only be skipped still needs a length covering its
         // head, as the next record is found from it.
         head(b.header().poly({{0, 0}, {1, 1}}), 0x3000, 4);
         return b.bytes.size();
     },
     {"A record of kind 12288 has the length 4, shorter than its head", read_poly}},
};

// The details text as its lines.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // Cuts at each newline; a last piece without one is kept below, while a newline at the very
    // end adds no empty line.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    if (start < text.size()) out.push_back(text.substr(start));
    return out;
}

}  // namespace

TEST(VxfDamaged, EveryCaseFailsWithItsReasonsAndPosition) {
    for (const damaged& c : cases) {
        SCOPED_TRACE(c.name);
        builder b;
        const std::size_t position = c.make(b);
        // The same bytes go through all three reads, which must agree on the reasons and the
        // position; only the message differs, for the background image.
        for (read_mode mode : {read_mode::map, read_mode::drawing, read_mode::background_image}) {
            read_result r = read_vxf(b.bytes, mode);
            EXPECT_FALSE(r.list);
            EXPECT_EQ(r.messages,
                      (std::vector<std::string>{mode == read_mode::background_image
                                                    ? "This file is not a recognized VXF file containing an image."
                                                    : "This file is not a recognized VXF file."}));
            std::vector<std::string> expected = c.details;
            expected.push_back("Byte position in the file = " + std::to_string(position));
            // The details are compared whole, so an extra reason, a missing one or another order
            // fails too.
            EXPECT_EQ(lines(r.details), expected);
            // A failed read still ends with its progress at 100.
            EXPECT_EQ(r.reader->get_result(), 0);
            EXPECT_EQ(r.reader->get_progress(), 100.0);
        }
    }
}

TEST(VxfDamaged, CutAnywhereFailsUnlessCutBetweenRecordsOfTheBody) {
    // Layers, lines, a point, an image, attributes of every kind and skipped
    // records.
    builder b;
    // The skipped record stands before the first entity, so cuts around it still belong to the
    // part that must fail.
    b.header(6, 0).begin(0x3000).raw("x").end();
    b.layer().name("L1").fill(1, 2, 3).stroke(4, 5, 6).thickness(0.25).state(1, 1, 0, 1).data({"d1", "d2"});
    b.poly({{0, 0}, {4, 0}, {4, 4}, {0, 0}}).id("A").name("alpha").begin(0x2999).raw("??").end();
    b.poly({{1, 1}, {2, 2}}).id("B").data({"x"});
    b.point(3, 4).id("C").image(0, 0, 2, 1, 2, 1, {1, 2, 3, 4, 5, 6}, {1, 0}).name("picture");
    b.layer().poly({{5, 5}, {6, 7}}).name("no id").end_mark();
    // Record starts after the first entity, and the entities before each.
    std::vector<std::size_t> boundaries;
    std::vector<std::size_t> entities_before;
    {
        // Walk the records by their lengths.
        std::size_t at = 12;
        // Starts at 12, past the signature, which is not a record.
        std::size_t entities = 0;
        bool body = false;
        while (at < b.bytes.size()) {
            // The bytes go through unsigned char so that values of 0x80 and above are not
            // sign-extended; the end mark then comes out as -1, outside the entity range.
            const auto kind = static_cast<std::int16_t>(static_cast<unsigned char>(b.bytes[at]) |
                                                        static_cast<unsigned char>(b.bytes[at + 1]) << 8);
            std::int32_t length = 0;
            // Copies the length in the host's byte order, so this walk needs a little-endian host.
            std::memcpy(&length, b.bytes.data() + at + 4, 4);
            // Noted before this record is counted, so the number covers only the entities ahead of
            // it. The first entity's own start is left out: a cut there leaves a header without an
            // entity, which must fail.
            if (body) {
                boundaries.push_back(at);
                entities_before.push_back(entities);
            }
            if (kind >= 0x1000 && kind <= 0x1FFF) {
                ++entities;
                body = true;
            }
            // Lengths include the head, so each step moves at least eight bytes on.
            at += static_cast<std::size_t>(length);
        }
        ASSERT_EQ(at, b.bytes.size());
        // Two layers, three lines, a point and an image; layers count as entities.
        ASSERT_EQ(entities, 7u);
    }
    // Reads the uncut file first, so that the failures below can only come from the cuts.
    read_result whole = read_vxf(b.bytes, read_mode::map);
    ASSERT_TRUE(whole.list) << whole.details;
    ASSERT_EQ(whole.list->count(), 7u);

    for (std::size_t cut = 0; cut < b.bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        read_result r = read_vxf(b.bytes.substr(0, cut), read_mode::map);
        const auto boundary = std::find(boundaries.begin(), boundaries.end(), cut);
        // Inside a record, or anywhere before the first entity is complete, the cut must be
        // reported, at a position no later than the cut itself.
        if (boundary == boundaries.end()) {
            ASSERT_FALSE(r.list);
            const auto at = r.details.find("Byte position in the file = ");
            ASSERT_NE(at, std::string::npos);
            // 28 is the length of the searched text, so the conversion starts at the first digit
            // and stops at whatever follows the number.
            EXPECT_LE(std::stoul(r.details.substr(at + 28)), cut);
        } else {
            // Between two records the file simply ends: the entities so far.
            ASSERT_TRUE(r.list) << r.details;
            // The two vectors are filled in step, so the boundary's index finds its count. A cut
            // just before the end mark gives all seven entities: the mark is not required.
            EXPECT_EQ(r.list->count(), entities_before[static_cast<std::size_t>(boundary - boundaries.begin())]);
        }
    }
}
