// The check before the read: every reader of the program answers "is this
// mine?" from the file's name and first bytes. For files of every kind the
// import gives the same answer and the same reports whether the readers
// answer the check or read every file; a reader that says "not mine" never
// opens the file; the shapefile reader no longer takes any file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/io/path.h"
#include "mapfiles/import/map_import.h"
#include "mapfiles/import/map_reader.h"
#include "mapfiles/readers/bna_file.h"
#include "mapfiles/readers/dxf_file.h"
#include "mapfiles/readers/ill_file.h"
#include "mapfiles/readers/mif_file.h"
#include "mapfiles/readers/num_file.h"
#include "mapfiles/readers/shp_file.h"
#include "mapfiles/readers/svg_file.h"
#include "mapfiles/readers/ung_file.h"
#include "mapfiles/readers/wmf_file.h"
#include "mapfiles/vxf/vxf_file.h"
#include "tests/mapfiles/mapfiles_support.h"
#include "tests/support/fixtures.h"
#include "tests/support/scratch_folder.h"

using namespace mapfiles_test;

namespace {

int files_opened = 0;

// A reader of the program that counts the files it opens and, without the
// check, reads every file.
template <class R, bool checks>
class observed_reader : public R {
public:
    kel_map_identity identify(const kel_map_probe& probe) override {
        return checks ? R::identify(probe) : kel_map_identity::may_be_mine;
    }
    bool open_file(kel_map_request& request) override {
        ++files_opened;
        return R::open_file(request);
    }
};

template <class R, bool checks>
kel_map_reader* make_observed() {
    return kel_create<observed_reader<R, checks>>();
}

template <class R, bool checks>
void add_format(kel_map_format_registry& registry) {
    kel_map_format format = R::format();
    format.make = &make_observed<R, checks>;
    EXPECT_TRUE(registry.add(format));
}

template <bool checks>
kel_map_format_registry program_formats() {
    kel_map_format_registry r;
    add_format<kel_vxf_file, checks>(r);
    add_format<kel_num_file, checks>(r);
    add_format<kel_svg_file, checks>(r);
    add_format<kel_ung_file, checks>(r);
    add_format<kel_ill_file, checks>(r);
    add_format<kel_bna_file, checks>(r);
    add_format<kel_dxf_file, checks>(r);
    add_format<kel_wmf_file, checks>(r);
    add_format<kel_mif_file, checks>(r);
    add_format<kel_shp_file, checks>(r);
    EXPECT_EQ(r.formats().size(), kel_map_format_registry::standard().formats().size());
    return r;
}

struct import_answer {
    bool ok = false;
    std::size_t objects = 0;
    std::string format;
    std::vector<std::string> messages;
    std::string details;
    int opened = 0;
};

import_answer import_file(const kel_map_format_registry& formats, const std::string& file) {
    import_answer a;
    kel_path path;
    EXPECT_TRUE(path.set_native_text(file.c_str()));
    kel_map_import import(&formats);
    kel_error sink;
    files_opened = 0;
    const kel_map_file_result read = import.read_map_file({.path = &path}, &sink);
    a.opened = files_opened;
    a.ok = read.ok();
    a.objects = read.ok() ? read.list->count() : 0;
    a.format = utf8(read.format_text());
    a.messages = messages(sink);
    a.details = details(sink);
    return a;
}

// Files of every kind: those of each format, damaged heads, binary files
// of other kinds, text that is no map, and the smallest files.
std::vector<std::string> files_of_every_kind(const scratch_folder& folder) {
    std::vector<std::string> files;
    const char* const fixtures[] = {
        "mapfiles_text/nc.bna",
        "mapfiles_text/sample.num",
        "mapfiles_text/nc.ung",
        "mapfiles_text/sample.ai",
        "mapfiles_text/r12_shapes.dxf",
        "wmf/shapes.wmf",
        "wmf/standard_header.wmf",
        "wmf/truncated.wmf",
        "svg/holes.svg",
        "vxf/page_double.vxf",
        "vxf/wide.png",
        "mapinfo/nc.tab",
        "mapinfo/kinds.mif",
        "mapinfo/nc.map",
        "shapefile/nc.shp",
        "shapefile/nc.dbf",
        "shapefile/nc.shx",
        "shapefile/polygons_null.shp",
    };
    for (const char* f : fixtures) files.push_back(ostrel_test::fixture_file(f));
    const std::string nc_bytes = ostrel_test::fixture_bytes(ostrel_test::fixture_file("shapefile/nc.shp"));
    std::string long_line(5000, 'a');
    long_line += '\0';
    const std::pair<const char*, std::string> made[] = {
        {"empty.map", ""},
        {"one.map", "V"},
        {"two.map", "VX"},
        {"nul_first.map", std::string("abc\0def\nghi\n", 12)},
        {"nul_second.map", std::string("abc\r\nd\0f\n", 9)},
        {"long_line.map", long_line},
        {"blanks.map", "   \n\t\n"},
        {"hello.svg", "hello <svg/>"},
        {"utf16.map", std::string("\xFF\xFE<\0s\0", 6)},
        {"vxg.vxf", "VXG" + std::string(40, '\0')},
        {"not_wmf.wmf", std::string(40, '\x01')},
        {"text.tab", "!table\n"},
        {"lone.shp", nc_bytes},
        {"notes.txt", "just text\n"},
    };
    for (const auto& [name, bytes] : made) files.push_back(folder.write(name, bytes));
    // A shapefile whose companions are there, under another extension.
    for (const char* ext : {".shx", ".dbf"})
        std::filesystem::copy_file(ostrel_test::fixture_file(std::string("shapefile/nc") + ext),
                                   folder.file(std::string("nc_map") + ext));
    files.push_back(folder.write("nc_map.bin", nc_bytes));
    return files;
}

TEST(MapIdentify, TheCheckLeavesEveryAnswerAndReportAsTheReadsGaveThem) {
    scratch_folder folder;
    const kel_map_format_registry checked = program_formats<true>();
    const kel_map_format_registry unchecked = program_formats<false>();
    int opens_saved = 0;
    for (const std::string& file : files_of_every_kind(folder)) {
        SCOPED_TRACE(file);
        const import_answer with = import_file(checked, file);
        const import_answer without = import_file(unchecked, file);
        EXPECT_EQ(with.ok, without.ok);
        EXPECT_EQ(with.objects, without.objects);
        EXPECT_EQ(with.format, without.format);
        EXPECT_EQ(with.messages, without.messages);
        EXPECT_EQ(with.details, without.details);
        EXPECT_LE(with.opened, without.opened);
        opens_saved += without.opened - with.opened;
    }
    EXPECT_GT(opens_saved, 50) << "the check spared no read";
}

// Binary bytes of no format: every reader says so at the check, none
// opens the file, and each leaves the report its read would have left.
TEST(MapIdentify, AFileOfNoFormatIsRefusedByEveryCheckWithoutBeingOpened) {
    scratch_folder folder;
    std::string bytes = "\x01\x02";
    bytes += std::string(62, '\0');
    const std::string junk = folder.write("junk.bin", bytes);
    const import_answer a = import_file(program_formats<true>(), junk);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.opened, 0);
    EXPECT_EQ(a.messages.size(), 9u) << a.details;  // SVG's read leaves no message
    ASSERT_FALSE(a.messages.empty());
    EXPECT_EQ(a.messages.front(), "Maps (*.vxf) -> This file is not a recognized VXF file.");
    EXPECT_EQ(a.messages.back(), "ArcView maps (*.shp) -> This is not a recognized shapefile (ArcView)");
    EXPECT_NE(a.details.find("The associated dbf or shx file is not present"), std::string::npos) << a.details;
}

// The shapefile reader takes a file only with its ".dbf" and ".shx"
// beside it.
TEST(MapIdentify, TheShapefileReaderTakesOnlyAFileWithItsCompanions) {
    scratch_folder folder;
    const std::string alone =
        folder.write("alone.shp", ostrel_test::fixture_bytes(ostrel_test::fixture_file("shapefile/nc.shp")));
    kel_owned<kel_shp_file> reader = kel_make<kel_shp_file>();
    ASSERT_TRUE(reader);
    kel_path path;
    ASSERT_TRUE(path.set_native_text(alone.c_str()));
    EXPECT_EQ(reader->identify(kel_map_probe::read(&path)), kel_map_identity::not_mine);
    EXPECT_EQ(messages(*reader), std::vector<std::string>{"This is not a recognized shapefile (ArcView)"});
    kel_path nc;
    ASSERT_TRUE(nc.set_native_text(ostrel_test::fixture_file("shapefile/nc.shp").c_str()));
    EXPECT_EQ(reader->identify(kel_map_probe::read(&nc)), kel_map_identity::may_be_mine);
}

// The format a file names by its extension, or whose mark its first bytes
// bear, recognises it; when no reader takes the file, what a person is told
// is that format's refusal alone. The check alone says the same before
// anything is opened, and whether the recognising reader may read it.
TEST(MapIdentify, TheRecognisingReadersRefusalIsTheOneReported) {
    scratch_folder folder;
    const std::string nc_bytes = ostrel_test::fixture_bytes(ostrel_test::fixture_file("shapefile/nc.shp"));
    struct row {
        std::string name;
        std::string bytes;
        const char* recognised;  // pattern key, or null
        bool may_read, recognised_may_read;
        std::string refusal;  // the start of the read's refusal text
    };
    const std::string shp_alone =
        "ArcView maps (*.shp): This is not a recognized shapefile (ArcView)\n"
        "The associated dbf or shx file is not present";
    const row rows[] = {
        {"empty.shp", "", "filtool_ext_shp", false, false, shp_alone},
        {"notes.shp", "These are notes.\nNot a map.\n", "filtool_ext_shp", false, false, shp_alone},
        // Past the probe's head, the text readers cannot tell before reading.
        {"long.shp", std::string(6000, 'x') + "\n", "filtool_ext_shp", true, false, shp_alone},
        // The file code says shapefile whatever the name.
        {"lone.bin", nc_bytes, "filtool_ext_shp", false, false, shp_alone},
        {"empty.vxf", "", "filtool_ext_vxf", false, false, "Maps (*.vxf): This file is not a recognized VXF file."},
        {"signed.bin", "VXF" + std::string(20, '\0'), "filtool_ext_vxf", true, true, "Maps (*.vxf): "},
        // Nothing recognises it: every reader's refusal, VXF's first.
        {"empty.xyz", "", nullptr, false, false, "Maps (*.vxf): This file is not a recognized VXF file."},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string file = folder.write(r.name, r.bytes);
        kel_path path;
        ASSERT_TRUE(path.set_native_text(file.c_str()));
        kel_map_import import;
        kel_error check_sink;
        const kel_map_check check = import.check_map_file({.path = &path}, &check_sink);
        EXPECT_EQ(check.may_read, r.may_read);
        EXPECT_EQ(check.recognised_may_read, r.recognised_may_read);
        EXPECT_STREQ(check.recognised ? check.recognised->pattern_key : nullptr, r.recognised);
        // A check that passes says nothing.
        const std::string checked = utf8(&import.refusal_text());
        EXPECT_EQ(checked.empty(), r.may_read) << checked;
        EXPECT_EQ(messages(check_sink).empty(), r.may_read);
        kel_error sink;
        const kel_map_file_result read = import.read_map_file({.path = &path}, &sink);
        EXPECT_FALSE(read.ok());
        EXPECT_STREQ(read.recognised ? read.recognised->pattern_key : nullptr, r.recognised);
        const std::string refusal = utf8(&import.refusal_text());
        EXPECT_EQ(refusal.substr(0, r.refusal.size()), r.refusal) << refusal;
        // A check that refuses already told what the read tells.
        if (!r.may_read) {
            EXPECT_EQ(messages(sink), messages(check_sink));
            EXPECT_EQ(refusal, checked);
        }
        if (r.recognised) {
            EXPECT_EQ(messages(sink).size(), 1u);
            EXPECT_EQ(refusal.find("Text maps"), std::string::npos) << refusal;
        } else {
            EXPECT_EQ(messages(sink).size(), 9u);  // SVG's read leaves no message
        }
    }
    // A damaged shapefile the check lets through: the read's refusal names
    // the shape, and no other reader's is told.
    for (const char* ext : {".shx", ".dbf"})
        std::filesystem::copy_file(ostrel_test::fixture_file(std::string("shapefile/nc") + ext),
                                   folder.file(std::string("half") + ext));
    const std::string half = folder.write("half.shp", nc_bytes.substr(0, nc_bytes.size() / 2));
    kel_path path;
    ASSERT_TRUE(path.set_native_text(half.c_str()));
    kel_map_import import;
    EXPECT_TRUE(import.check_map_file({.path = &path}, nullptr).recognised_may_read);
    kel_error sink;
    EXPECT_FALSE(import.read_map_file({.path = &path}, &sink).ok());
    EXPECT_EQ(messages(sink),
              std::vector<std::string>{"ArcView maps (*.shp) -> This is not a recognized shapefile (ArcView)"});
    const std::string refusal = utf8(&import.refusal_text());
    EXPECT_NE(refusal.find("\nShape 5"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find(" of 100 cannot be read: the file is damaged"), std::string::npos) << refusal;
}

// The probe: the name's extension in lower case, the size and the first
// bytes; a file that cannot be read is left to the readers' own opening.
TEST(MapIdentify, TheProbeHoldsTheNameAndTheFirstBytes) {
    scratch_folder folder;
    const std::string big = folder.write("Map.SHP", std::string(10000, 'x'));
    kel_path path;
    ASSERT_TRUE(path.set_native_text(big.c_str()));
    const kel_map_probe probe = kel_map_probe::read(&path);
    EXPECT_TRUE(probe.readable);
    EXPECT_EQ(probe.extension, ".shp");
    EXPECT_EQ(probe.size, 10000);
    EXPECT_EQ(probe.head.size(), kel_map_probe::head_size);
    EXPECT_FALSE(probe.whole());
    const std::string small = folder.write("noext", "ab");
    ASSERT_TRUE(path.set_native_text(small.c_str()));
    const kel_map_probe two = kel_map_probe::read(&path);
    EXPECT_EQ(two.extension, "");
    EXPECT_TRUE(two.whole());
    EXPECT_EQ(std::string(two.head.begin(), two.head.end()), "ab");
    kel_path gone;
    ASSERT_TRUE(gone.set_native_text(folder.file("gone.map").c_str()));
    EXPECT_FALSE(kel_map_probe::read(&gone).readable);
}

}  // namespace
