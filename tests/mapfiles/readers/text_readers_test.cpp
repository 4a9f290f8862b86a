// What the five text map readers share: the key and line of every malformed
// line, line ends of every kind, lines of any length, binary bytes, and the
// readers reached through the import by their content alone.
#include <gtest/gtest.h>

#include "base/io/path.h"
#include "mapfiles/import/map_import.h"
#include "mapfiles/readers/bna_file.h"
#include "mapfiles/readers/dxf_file.h"
#include "mapfiles/readers/ill_file.h"
#include "mapfiles/readers/num_file.h"
#include "mapfiles/readers/ung_file.h"
#include "tests/mapfiles/readers/text_reader_support.h"
#include "tests/support/scratch_folder.h"

using namespace text_readers_test;

namespace {

// The enumerator order is also a position in samples(): BinaryBytesAreRefusedByEveryReader casts a
// value to int to pick the sample of that format. A new format therefore needs its sample at the
// same place, and its own case in each switch below.
enum class format { bna, num, ung, ill, dxf };

const char* format_name(format f) {
    switch (f) {
        case format::bna:
            return "BNA";
        case format::num:
            return "NUM";
        case format::ung:
            return "ungenerate";
        case format::ill:
            return "Illustrator";
        case format::dxf:
            return "DXF";
    }
    return "?";
}

// The formats share no reader type here, so each case names its class and wraps read() in a lambda
// for run_reader, which builds a fresh reader per call. No state passes from one input to the
// next.
outcome read_as(format f, const std::string& bytes) {
    switch (f) {
        case format::bna:
            return run_reader<kel_bna_file>(bytes, [](kel_bna_file& r, kel_astore* s) { return r.read(s); });
        case format::num:
            return run_reader<kel_num_file>(bytes, [](kel_num_file& r, kel_astore* s) { return r.read(s); });
        case format::ung:
            // Null stands for no companion, so ids and names can come only from the bytes given.
            // The companion is tested through the import, in ImportOpensTheUngenerateCompanion.
            return run_reader<kel_ung_file>(bytes, [](kel_ung_file& r, kel_astore* s) { return r.read(s, nullptr); });
        case format::ill:
            return run_reader<kel_ill_file>(bytes, [](kel_ill_file& r, kel_astore* s) { return r.read(s); });
        case format::dxf:
            return run_reader<kel_dxf_file>(bytes, [](kel_dxf_file& r, kel_astore* s) { return r.read(s); });
    }
    return {};
}

// The tests compare these texts whole and expect them as the only message, so wording and
// punctuation count, down to the full stop that only the DXF text has.
const char* not_format(format f) {
    switch (f) {
        case format::bna:
            return "This file is not a recognized BNA map file";
        case format::num:
            return "This file is not a recognized NUM map file";
        case format::ung:
            return "This is not a recognized Ungenerate file (arc/info)";
        case format::ill:
            return "This is not a recognized Adobe Illustrator map file";
        case format::dxf:
            return "This file is not a recognized DXF file.";
    }
    return "?";
}

// Built from a count and a character, because a "\0" literal converted to std::string would stop
// at the NUL and give an empty string. Joined with +, it keeps its one byte inside the test files.
const std::string nul(1, '\0');
const std::string ai_header = "%!PS-Adobe-3.0\n%%EndSetup\n";

std::string dxf_polyline_without_seqend() {
    return "0\nPOLYLINE\n5\nA\n10\n0\n20\n0\n70\n1\n0\nVERTEX\n10\n1\n20\n2\n0\nVERTEX\n10\n3\n20\n4\n";
}

TEST(TextMapReaders, EveryMalformedLineGivesItsKeyAndLine) {
    struct {
        format f;
        std::string file;
        const char* detail;  // null: the error and the position alone
        // Counted from 1, whatever the line end. An error found only at the end of the file
        // carries the last line read, such as 4 for the ungenerate file of four lines without
        // points, and an empty file gives 0.
        int line;
    } cases[] = {
        {format::bna, "a,1,2\n0,0\n1,2,3,4\n", "Bad field count", 3},
        {format::bna, "a,1,2\n0,0\n1\n", "Bad field count", 3},
        {format::bna, "a,1,2\n0,0\nx,1\n", "X or Y coordinate is not a number", 3},
        {format::bna, "a,1,2\n0,0\n1,1e999\n", "X or Y coordinate is not a number", 3},
        {format::bna, "a,1,2\n0,0\n1,2" + nul + "\n", "Error while reading line", 3},
        {format::bna, "a,1,2\n1e308,0\n-1e308,0\n", "X or Y coordinate is not a number", 3},
        {format::bna, "", "No entity found", 0},
        {format::bna, "a,1,2\nb,2,2\n", "No entity found", 2},
        {format::num, "1-a\t0\t0\tx\n", "Segment in column 4 is not a number", 1},
        {format::num, "1-a\t0\t0\t1\n1-a\tq\t0\t1\n", "X or Y coordinate is not a number (column 2 & 3)", 2},
        {format::num, "1-a\t0\t0\t1\n" + nul + "\n", "Unreadable NUM line", 2},
        {format::num, "a\nb\n", "Line 1 does not contain 4 columns\nLine 2 does not contain 4 columns\nNo entity found",
         2},
        {format::num, "\n\n", "Line 1 does not contain 4 columns\nLine 2 does not contain 4 columns\nNo entity found",
         2},
        {format::ung, "1\n0 0\n1 2 3 4\n", nullptr, 3},
        {format::ung, "1\n0 0\n1 2 3 4", nullptr, 3},
        {format::ung, "1\n0 0\n1 x", "X or Y coordinate is not a number", 3},
        {format::ung, "1\n0 x\n", "X or Y coordinate is not a number", 2},
        {format::ung, "1 x 2\n", "X or Y coordinate is not a number", 1},
        {format::ung, "1\n0 0" + nul + "\n", "err_ung_unreadable_line", 2},
        {format::ung, "1\nEND\n2\nEND\n", "No entity found", 4},
        {format::ill, "%!PS-Adobe\n%%EndSetup\n", "Bad Illustrator header \"%!PS-Adobe-\"", 1},
        {format::ill, "%!PS-Adobe-3.0\nfoo\n%%EndSetup \n", "End of header not found", 3},
        {format::ill, ai_header + "1 1 m\nx 0 l\n", nullptr, 4},
        {format::ill, ai_header + "1 1 m\n" + nul + "2 2 l\n", "Error while reading line", 4},
        {format::ill, nul + "%!PS-Adobe-3.0\n", "Error while reading line", 1},
        {format::ill, ai_header + "1 1 c\n", "No entity found", 3},
        {format::dxf, "0\nPOINT\n10\n1\n30\n2\n", "Error reading Point information", 6},
        {format::dxf, "0\nPOINT\n10\nx\n20\n2\n", "Error reading Point information", 6},
        {format::dxf, "0\nSECTION\nx\ny\n", "Bad DXF token", 3},
        {format::dxf, "0\nSECTION\n2\nENTI" + nul + "TIES\n", "Bad DXF token", 4},
        {format::dxf, dxf_polyline_without_seqend(), "Error reading Polyline/Polygon information", 22},
        {format::dxf, "0\nPOLYLINE\n10\n1\n20\nq\n0\nSEQEND\n", "Error reading Polyline/Polygon information", 6},
        {format::dxf, "0\nPOLYLINE\n10\n1\n30\n1\n0\nSEQEND\n", "Error reading Polyline/Polygon information", 6},
        {format::dxf, "0\nLINE\n10\n1\n20\n1\n0\nEOF\n", "No entity found", 8},
    };
    for (const auto& c : cases) {
        // The whole file goes into the trace, since several cases share format, detail and line.
        SCOPED_TRACE(std::string(format_name(c.f)) + ": " + c.file);
        const outcome o = read_as(c.f, c.file);
        EXPECT_EQ(o.list, nullptr);
        EXPECT_EQ(o.messages, std::vector<std::string>{not_format(c.f)});
        const std::string position = "Line number in the file = " + std::to_string(c.line) + "\n";
        // Equality, not a search, so extra text fails too. With a null detail the details must be
        // the position line alone, as "Line number in the file = 3\n". A detail may hold several
        // lines itself: NUM reports each short line before "No entity found".
        EXPECT_EQ(o.details, c.detail ? std::string(c.detail) + "\n" + position : position);
    }
}

// One small file per format and the objects it gives.
struct sample {
    format f;
    std::string file;
    // Written as describe() prints them, in the order of the list.
    std::vector<std::string> objects;
};

// Entries follow the order of format, and each file must end in LF, because the line end test cuts
// the last one off. The expected texts also fix reader rules: BNA keeps the quotes in id and name,
// "1-a" splits into id 1 and name a, Illustrator objects are numbered from 1, and the DXF polyline
// with flag 70 set to 1 returns its three vertices as four points, the first repeated.
std::vector<sample> samples() {
    return {
        {format::bna,
         "\"a\",\"1\",4\n0,0\n2,0\n2,2\n0,0\n\"b\",\"2\",2\n5,5\n6,6\n",
         {"P \"1\"/\"a\" (0 0) (2 0) (2 2) (0 0)", "P \"2\"/\"b\" (5 5) (6 6)"}},
        {format::num, "1-a\t0\t0\t1\n1-a\t1\t1\t1\n2-b\t5\t5\t2\n", {"P 1/a (0 0) (1 1)", "p 2/b (5 5)"}},
        {format::ung,
         "1 9 9\n0 0\n2 0\n0 0\nEND\n2 5 5\nEND\nEND\n",
         {"P 1/<none> (0 0) (2 0) (0 0)", "p 2/<none> (5 5)"}},
        {format::ill,
         "%!PS-Adobe-3.0\n%%EndSetup\n0 0 m\n1 1 l\n5 5 m\n",
         {"P 1/<none> (0 0) (1 1)", "p 2/<none> (5 5)"}},
        {format::dxf,
         "  0\nSECTION\n  2\nENTITIES\n  0\nPOLYLINE\n  5\n1-a\n 10\n0.0\n 20\n0.0\n 70\n1\n  0\nVERTEX\n 10\n0\n "
         "20\n0\n"
         "  0\nVERTEX\n 10\n2\n 20\n0\n  0\nVERTEX\n 10\n2\n 20\n2\n  0\nSEQEND\n  0\nPOINT\n  5\n2-b\n 10\n5\n 20\n5\n"
         "  0\nENDSEC\n  0\nEOF\n",
         {"P 1/a (0 0) (2 0) (2 2) (0 0)", "p 2/b (5 5)"}},
    };
}

// Each sample is read six times, with three line ends, each with and without an end on the last
// line, and must give the same objects every time.
TEST(TextMapReaders, LineEndsOfEveryKindReadAlike) {
    for (const sample& s : samples()) {
        for (const char* end : {"\n", "\r\n", "\r"}) {
            for (bool last_end : {true, false}) {
                std::string file = with_line_ends(s.file, end);
                // Removes exactly one line end: two bytes for CR LF, one for LF or CR.
                if (!last_end) file.resize(file.size() - std::string(end).size());
                // For "\r" alone end[1] is the terminating zero, which tells it from "\r\n".
                SCOPED_TRACE(std::string(format_name(s.f)) +
                             (end[0] == '\n' ? " LF"
                              : end[1]       ? " CR LF"
                                             : " CR") +
                             (last_end ? "" : ", no end on the last line"));
                const outcome o = read_as(s.f, file);
                // An ASSERT leaves the test at once, so describe() is not reached with a null
                // list.
                ASSERT_NE(o.list, nullptr) << o.details;
                EXPECT_EQ(describe(o.list.get()), s.objects);
            }
        }
    }
}

// Lines of several hundred thousand characters must be neither cut nor split. A cut would shorten
// the name, and a split would change the count of objects or points.
TEST(TextMapReaders, LongLinesAreReadWhole) {
    const std::string long_name(400'000, 'n');
    const std::string blanks(300'000, ' ');
    struct {
        format f;
        std::string file;
        std::string name;
    } cases[] = {
        {format::bna, "\"" + long_name + "\",1,2\n0,0\n1,1\n", "\"" + long_name + "\""},
        {format::num, "1-" + long_name + "\t0\t0\t1\n1-x\t1" + blanks + "\t1\t1\n", long_name},
        {format::ung, "1-" + long_name + "\n0" + blanks + "0\n1 1\n", long_name},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(format_name(c.f));
        const outcome o = read_as(c.f, c.file);
        // Limits the output to 200 characters, in case the details hold the long line.
        ASSERT_NE(o.list, nullptr) << o.details.substr(0, 200);
        ASSERT_EQ(o.list->count(), 1u);
        EXPECT_EQ(name_of(objects(o.list.get())[0]), c.name);
        EXPECT_EQ(static_cast<kel_vpoly*>(objects(o.list.get())[0])->count(), 2u);
    }
    // A comment line longer than any buffer, then a path.
    const outcome o = read_as(format::ill, ai_header + "%" + long_name + "\n0 0 m\n1 1 l\n");
    ASSERT_NE(o.list, nullptr);
    EXPECT_EQ(describe(o.list.get()), std::vector<std::string>{"P 1/<none> (0 0) (1 1)"});
    // The comment under code 999 and the handle under code 5 are both long. The handle splits at
    // its dash, so the id must come back with all 400,000 characters.
    const outcome d =
        read_as(format::dxf, "999\n" + long_name + "\n0\nPOINT\n5\n" + long_name + "-x\n10\n1\n20\n2\n0\nEOF\n");
    ASSERT_NE(d.list, nullptr) << d.details;
    EXPECT_EQ(id_of(objects(d.list.get())[0]), long_name);
}

TEST(TextMapReaders, BinaryBytesAreRefusedByEveryReader) {
    // Bytes of every value, with NUL bytes among them, in lines of any end.
    std::string garbage;
    // A fixed seed makes the bytes the same on every run, so a failure can be repeated.
    std::uint32_t state = 12345;
    for (int i = 0; i < 20000; ++i) {
        state = state * 1103515245u + 12345u;
        // Takes bits 23 to 30 of the state. The low bits of such a generator repeat quickly, the
        // lowest one simply alternating, and would give a short cycle of bytes.
        garbage += static_cast<char>(state >> 23);
    }
    for (format f : {format::bna, format::num, format::ung, format::ill, format::dxf}) {
        // The second input starts with a complete good file, so objects already read must be
        // dropped once the garbage is met. The fourth has one plain text line before its NUL
        // bytes.
        for (const std::string& bytes : {garbage, samples()[static_cast<int>(f)].file + garbage,
                                         std::string(1000, '\0'), std::string("1 2\n") + std::string(100, '\0')}) {
            SCOPED_TRACE(format_name(f));
            const outcome o = read_as(f, bytes);
            EXPECT_EQ(o.list, nullptr);
            EXPECT_EQ(o.messages, std::vector<std::string>{not_format(f)});
            // Only the presence of a position is checked, as the failing line differs between
            // readers and inputs.
            EXPECT_NE(o.details.find("Line number in the file = "), std::string::npos);
        }
    }
}

TEST(TextMapReaders, ImportFindsEachFormatByItsContent) {
    scratch_folder folder;
    // Matched to samples() by index, so both must keep the same order. The first text only labels
    // the trace, and the second is the format the import must report.
    const std::pair<std::string, const char*> extensions[] = {
        {"map.bna", "*.bna"}, {"map.num", "*.num"}, {"map.ung", "*.ung"}, {"map.ai", "*.ai"}, {"map.dxf", "*.dxf"}};
    const std::vector<sample> files = samples();
    for (std::size_t i = 0; i < files.size(); ++i) {
        // The file name plays no part: every file is called ".map".
        const std::string path_text = folder.write("f" + std::to_string(i) + ".map", files[i].file);
        SCOPED_TRACE(extensions[i].first);
        kel_path path;
        ASSERT_TRUE(path.set_native_text(path_text.c_str()));
        kel_map_import import;
        text wanted("");
        kel_error sink;
        // The request holds the addresses of path and wanted, so both must live until the call
        // returns.
        kel_map_file_result read = import.read_map_file({.path = &path, .wanted_format = &wanted}, &sink);
        ASSERT_TRUE(read.ok()) << details(sink);
        EXPECT_EQ(utf8(read.format_text()), extensions[i].second);
        EXPECT_EQ(describe(read.list.get()), files[i].objects);
    }
}

TEST(TextMapReaders, ImportOpensTheUngenerateCompanion) {
    scratch_folder folder;
    // The map holds only the ids 12 and 7. Only its path is passed on, so the import has to find
    // roads.txt by itself, in the same folder and with the same base name.
    const std::string map = folder.write("roads.ung", "12\n0 0\n1 1\nEND\n7 3 3\nEND\nEND\n");
    (void)folder.write("roads.txt", "12\t12-Lille\n7\t7-Arras\n");
    kel_path path;
    ASSERT_TRUE(path.set_native_text(map.c_str()));
    kel_map_import import;
    text wanted("*.ung");
    kel_error sink;
    kel_map_file_result read = import.read_map_file({.path = &path, .wanted_format = &wanted}, &sink);
    ASSERT_TRUE(read.ok()) << details(sink);
    // The row for key 12 holds "12-Lille", which splits into id 12 and name Lille. The outer
    // parentheses are needed because the preprocessor would take the comma between the braces as a
    // macro argument separator.
    EXPECT_EQ(describe(read.list.get()), (std::vector<std::string>{"P 12/Lille (0 0) (1 1)", "p 7/Arras (3 3)"}));
}

TEST(TextMapReaders, FailedImportReportsEveryTextFormat) {
    scratch_folder folder;
    const std::string map = folder.write("bad.bna", "\"a\",\"1\",2\n0,0\nx,y\n");
    kel_path path;
    ASSERT_TRUE(path.set_native_text(map.c_str()));
    kel_map_import import;
    text wanted("*.bna");
    kel_error sink;
    kel_map_file_result read = import.read_map_file({.path = &path, .wanted_format = &wanted}, &sink);
    EXPECT_FALSE(read.ok());
    EXPECT_EQ(read.list, nullptr);
    // With "*.bna" wanted, the sink holds a single message: the reader's own text behind the name
    // of the format tried.
    EXPECT_EQ(messages(sink),
              std::vector<std::string>{"BNA maps (*.bna) -> This file is not a recognized BNA map file"});
    // Searched rather than compared whole, so the import may put other text around the reader's
    // details.
    EXPECT_NE(details(sink).find("X or Y coordinate is not a number\nLine number in the file = 3\n"), std::string::npos)
        << details(sink);
}

}  // namespace
