// The shapefile reader: the counties and the accented countries compared
// with what ogrinfo reads from the same files, the code pages of the
// attribute table, Z, M, null and multipatch shapes, damaged files, the
// companions in either case, the column table, stop and progress, and the
// way through the import.
#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/io/path.h"
#include "mapfiles/import/companion_files.h"
#include "mapfiles/readers/shp_file.h"
#include "tests/mapfiles/readers/map_table_support.h"
#include "tests/support/scratch_folder.h"

using namespace map_table_test;

namespace {

// NC columns: 5 NAME, 6 FIPS.
constexpr std::uint16_t nc_name = 5;
constexpr std::uint16_t nc_fips = 6;

struct shp_outcome {
    owned_list list;
    std::vector<std::string> messages;
    std::string details;
    bool has_detail = false;
};

shp_outcome read_shapefile(const std::string& shp, std::uint16_t id_column, std::uint16_t name_column,
                           kel_shp_file* reader = nullptr) {
    shp_outcome o;
    kel_owned<kel_shp_file> own;
    if (!reader) {
        own = kel_make<kel_shp_file>();
        reader = own.get();
    }
    kel_owned<kel_path> path = path_of(shp);
    std::string dbf = kel_find_companion_name(shp, ".dbf");
    if (dbf.empty()) dbf = shp.substr(0, shp.size() - 4) + ".dbf";
    kel_owned<kel_path> table = path_of(dbf);
    o.list.reset(reader->read(path.get(), table.get(), id_column, name_column));
    o.messages = messages(*reader);
    o.details = details(*reader);
    o.has_detail = reader->has_detail;
    return o;
}

std::string shp_fixture(const std::string& name) { return fixture_path("shapefile/" + name); }

TEST(ShpFile, CountiesMatchOgrinfo) {
    shp_outcome o = read_shapefile(shp_fixture("nc.shp"), nc_fips, nc_name);
    ASSERT_NE(o.list, nullptr) << o.details;
    EXPECT_TRUE(o.messages.empty());
    EXPECT_FALSE(o.has_detail) << o.details;
    EXPECT_EQ(compare_with_oracle(o.list.get(), read_oracle("shapefile/nc.tsv")), "");
    // Shapefile rings repeat their first vertex: every county ring is a
    // closed polygon.
    for (const kel_vect_object* object : objects(o.list.get())) EXPECT_TRUE(closed(object));
}

// The names of the four countries, whatever way the table names its code
// page: the language driver byte 0x57, a ".cpg" UTF-8 or CP850, the byte
// 0x02 alone. Every text fits code page 1252, where it lands.
TEST(ShpFile, AccentedNamesComeThroughEveryCodePage) {
    const std::vector<feature_row> expected = read_oracle("shapefile/acc.tsv");
    ASSERT_EQ(expected[1].name, "Côte d'Ivoire");
    for (const char* name : {"acc.shp", "acc_utf8.shp", "acc_cp850.shp", "acc_ldid850.shp"}) {
        shp_outcome o = read_shapefile(shp_fixture(name), 1, 2);
        ASSERT_NE(o.list, nullptr) << name << o.details;
        EXPECT_EQ(compare_with_oracle(o.list.get(), expected), "") << name;
        for (const kel_vect_object* object : objects(o.list.get()))
            EXPECT_EQ(object->get_name()->text->charset_id(), kel_charset_win) << name;
    }
}

// Z and M shapes are read as their plain forms, null shapes and the strips
// and fans of multipatches are passed over; each read says so in its notes.
TEST(ShpFile, LoadsWhatItCanAndReportsTheRest) {
    struct expected {
        const char* file;
        // Per object: "p" point, "C" closed polygon or "L" line, then the
        // identifier, the name and the vertex count.
        std::vector<std::string> shapes;
        std::vector<std::string> notes;
    };
    const std::vector<expected> cases = {
        {"points_z.shp",
         {"p z1 first 1", "p z2 second 1", "p z3 third 1"},
         {"3 shapes held Z or M values, which were left out (their X and Y were read)"}},
        {"lines_m.shp",
         {"L m1 one part 3", "L m2 two parts 2", "L m2 two parts 3"},
         {"2 shapes held Z or M values, which were left out (their X and Y were read)"}},
        {"polygons_null.shp",
         {"C h1 with a hole 5", "C h1 with a hole 5", "C t2 two parts 4", "C t2 two parts 4", "C e1 <none> 4"},
         {"1 shape without geometry (null shape) was passed over"}},
        {"multipatch.shp",
         {"C mp1 patch 5", "C mp1 patch 5", "C mp1 patch 5", "C mp1 patch 5"},
         {"1 shape without geometry (null shape) was passed over",
          "2 triangle strips and fans of multipatch shapes were passed over"}},
    };
    for (const expected& c : cases) {
        shp_outcome o = read_shapefile(shp_fixture(c.file), 1, 2);
        ASSERT_NE(o.list, nullptr) << c.file << o.details;
        std::vector<std::string> shapes;
        for (const kel_vect_object* object : objects(o.list.get())) {
            const std::vector<kel_vector> v = vertices_of(object);
            const std::string kind = object->is_point() ? "p" : closed(object) ? "C" : "L";
            shapes.push_back(kind + " " + id_of(object) + " " + name_of(object) + " " + std::to_string(v.size()));
        }
        EXPECT_EQ(shapes, c.shapes) << c.file;
        EXPECT_TRUE(o.messages.empty()) << c.file;
        std::string notes;
        for (const std::string& n : c.notes) notes += n + "\n";
        EXPECT_EQ(o.details, notes) << c.file;
    }
    // The same objects as ogrinfo reads (its strips and fans aside).
    shp_outcome z = read_shapefile(shp_fixture("points_z.shp"), 1, 2);
    EXPECT_EQ(compare_with_oracle(z.list.get(), read_oracle("shapefile/points_z.tsv")), "");
    shp_outcome m = read_shapefile(shp_fixture("lines_m.shp"), 1, 2);
    EXPECT_EQ(compare_with_oracle(m.list.get(), read_oracle("shapefile/lines_m.tsv")), "");
    shp_outcome p = read_shapefile(shp_fixture("polygons_null.shp"), 1, 2);
    EXPECT_EQ(compare_with_oracle(p.list.get(), read_oracle("shapefile/polygons_null.tsv")), "");
}

}  // namespace

namespace {

// ---- damaged files

std::uint32_t be32(const std::string& b, std::size_t at) {
    return std::uint32_t(std::uint8_t(b[at])) << 24 | std::uint32_t(std::uint8_t(b[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 8 | std::uint32_t(std::uint8_t(b[at + 3]));
}
void put_be32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<char>(v >> (24 - 8 * k));
}
void put_le32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<char>(v >> (8 * k));
}

// The three files of the counties, to be damaged.
struct shapefile_bytes {
    std::string shp = read_bytes(shp_fixture("nc.shp"));
    std::string shx = read_bytes(shp_fixture("nc.shx"));
    std::string dbf = read_bytes(shp_fixture("nc.dbf"));

    // Byte offset in the .shp of the record of shape i (0-based), from the
    // index.
    std::size_t record(int i) const { return std::size_t(be32(shx, 100 + 8 * i)) * 2; }
};

struct damage {
    const char* what;
    std::function<void(shapefile_bytes&)> apply;
    const char* first_detail;  // the reader's own line; the library's reason may follow
};

void put_le_double(std::string& b, std::size_t at, double v) {
    std::memcpy(&b[at], &v, sizeof v);  // the machine is little-endian, as the format
}

// Every damaged file fails the read with a clear reason and hands back
// nothing; the library's own words follow where it gave some.
TEST(ShpFile, DamagedFilesFailWithTheirReason) {
    // Shape 10 of the counties (index 9) has 1 part and 6 points: type at
    // +8, parts at +44, points at +48, the first x at +56 after the record
    // head.
    const std::vector<damage> cases = {
        {"truncated .shp", [](shapefile_bytes& f) { f.shp.resize(f.record(60) + 20); },
         "Shape 61 of 100 cannot be read: the file is damaged"},
        {"truncated .shp header", [](shapefile_bytes& f) { f.shp.resize(60); }, "nc.shp does not open"},
        {"empty .shp", [](shapefile_bytes& f) { f.shp.clear(); }, "nc.shp does not open"},
        {".shx offset past the end", [](shapefile_bytes& f) { put_be32(f.shx, 100 + 8 * 9, 0x3FFFFFF0u); },
         "Shape 10 of 100 cannot be read: the file is damaged"},
        {".shx negative offset", [](shapefile_bytes& f) { put_be32(f.shx, 100 + 8 * 9, 0xFFFFFFF0u); },
         "nc.shp does not open"},
        {".shx length past the end", [](shapefile_bytes& f) { put_be32(f.shx, 100 + 8 * 9 + 4, 0x3FFFFFFFu); },
         "nc.shp does not open"},
        {".shx length too short", [](shapefile_bytes& f) { put_be32(f.shx, 100 + 8 * 9 + 4, 2); },
         "Shape 10 of 100 cannot be read: the file is damaged"},
        {"part count", [](shapefile_bytes& f) { put_le32(f.shp, f.record(9) + 8 + 36, 0x7FFFFFFF); },
         "Shape 10 of 100 cannot be read: the file is damaged"},
        {"point count", [](shapefile_bytes& f) { put_le32(f.shp, f.record(9) + 8 + 40, 0x7FFFFFFF); },
         "Shape 10 of 100 cannot be read: the file is damaged"},
        {"negative point count", [](shapefile_bytes& f) { put_le32(f.shp, f.record(9) + 8 + 40, 0xFFFFFFFF); },
         "Shape 10 of 100 cannot be read: the file is damaged"},
        {"part start past the vertices", [](shapefile_bytes& f) { put_le32(f.shp, f.record(9) + 8 + 44, 5000); },
         "Shape 10 of 100 cannot be read: the file is damaged"},
        {"coordinate not a number",
         [](shapefile_bytes& f) { put_le_double(f.shp, f.record(9) + 8 + 48, std::nan("")); },
         "Shape 10 holds a coordinate that is not a finite number"},
        {"infinite coordinate", [](shapefile_bytes& f) { put_le_double(f.shp, f.record(9) + 8 + 56, HUGE_VAL); },
         "Shape 10 holds a coordinate that is not a finite number"},
        {".shx header", [](shapefile_bytes& f) { put_be32(f.shx, 0, 0); }, "nc.shp does not open"},
        {"truncated .shx", [](shapefile_bytes& f) { f.shx.resize(100 + 8 * 50 + 3); }, "nc.shp does not open"},
        {".shx record count", [](shapefile_bytes& f) { put_be32(f.shx, 24, 0x7FFFFFFF); }, "nc.shp does not open"},
        {"truncated .dbf", [](shapefile_bytes& f) { f.dbf.resize(f.dbf.size() / 2); },
         "Record 50 of the attribute table (.dbf) cannot be read: the file is damaged"},
        {".dbf header length", [](shapefile_bytes& f) { f.dbf[8] = char(0xFF), f.dbf[9] = char(0xFF); },
         "nc.dbf does not open"},
        {".dbf record length", [](shapefile_bytes& f) { f.dbf[10] = char(0xFF), f.dbf[11] = char(0x7F); },
         "Record 2 of the attribute table (.dbf) cannot be read: the file is damaged"},
        {".dbf one record fewer", [](shapefile_bytes& f) { f.dbf[4] = 99; },
         "Empty file or bad dbf (check column count and record count)"},
        {".dbf huge record count", [](shapefile_bytes& f) { put_le32(f.dbf, 4, 0x7FFFFFFF); },
         "Empty file or bad dbf (check column count and record count)"},
    };
    for (const damage& c : cases) {
        scratch_folder folder;
        shapefile_bytes f;
        c.apply(f);
        write_bytes(folder.file("nc.shp"), f.shp);
        write_bytes(folder.file("nc.shx"), f.shx);
        write_bytes(folder.file("nc.dbf"), f.dbf);
        shp_outcome o = read_shapefile(folder.file("nc.shp"), nc_fips, nc_name);
        EXPECT_EQ(o.list, nullptr) << c.what;
        EXPECT_EQ(o.messages, std::vector<std::string>{"This is not a recognized shapefile (ArcView)"}) << c.what;
        EXPECT_EQ(o.details.substr(0, o.details.find('\n')), c.first_detail) << c.what;
    }
}

// What the index already says is taken from it: a record length in the
// ".shp" that differs from the index's, and a record of a type no
// shapefile has, which is passed over and reported.
TEST(ShpFile, DamageTheIndexMakesGoodIsTolerated) {
    scratch_folder folder;
    shapefile_bytes f;
    put_be32(f.shp, f.record(9) + 4, 3);
    put_le32(f.shp, f.record(20) + 8, 77);
    write_bytes(folder.file("nc.shp"), f.shp);
    write_bytes(folder.file("nc.shx"), f.shx);
    write_bytes(folder.file("nc.dbf"), f.dbf);
    shp_outcome o = read_shapefile(folder.file("nc.shp"), nc_fips, nc_name);
    ASSERT_NE(o.list, nullptr) << o.details;
    std::vector<feature_row> rows = read_oracle("shapefile/nc.tsv");
    rows.erase(rows.begin() + 20);
    EXPECT_EQ(compare_with_oracle(o.list.get(), rows), "");
    EXPECT_EQ(o.details, "1 shape of a type that is not read was passed over\n");
}

}  // namespace

namespace {

// ---- columns

// Mend: a column the table lacks is named, never "bad dbf" (the table is
// sound).
TEST(ShpFile, ColumnChoicesThatCannotBeServedFail) {
    struct expected {
        std::uint16_t id, name;
        const char* details;
    };
    const std::string not_shx = "This is not a recognized shapefile (ArcView)";
    const std::string columns =
        "The columns chosen are not all in the attribute table of this shapefile: choose them again (Columns choice)";
    const std::string last = ": the last column of the attribute table (.dbf) is column 14\n";
    const std::vector<expected> cases = {
        {0, nc_name, ""},
        {nc_fips, 0, ""},
        {15, nc_name, "There is no column 15 for the identifiers"},
        {nc_fips, 15, "There is no column 15 for the names"},
        // The default name column is there: no stand-in for it.
        {15, 2, "There is no column 15 for the identifiers"},
    };
    for (const expected& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + std::to_string(c.name));
        shp_outcome o = read_shapefile(shp_fixture("nc.shp"), c.id, c.name);
        EXPECT_EQ(o.list, nullptr);
        const bool zero = c.id == 0 || c.name == 0;
        EXPECT_EQ(o.messages, std::vector<std::string>{zero ? not_shx : columns});
        EXPECT_EQ(o.details, zero ? "" : c.details + last);
    }
    // Any column is served: a number column as its value in its shortest
    // form, not as the 24-wide text the file pads it to.
    shp_outcome o = read_shapefile(shp_fixture("nc.shp"), 4, 14);
    ASSERT_NE(o.list, nullptr);
    EXPECT_EQ(id_of(o.list->first_object()), "1825");
    EXPECT_EQ(name_of(o.list->first_object()), "19");
    o = read_shapefile(shp_fixture("nc.shp"), 1, 2);
    ASSERT_NE(o.list, nullptr);
    EXPECT_EQ(id_of(o.list->first_object()), "0.114");
    EXPECT_EQ(name_of(o.list->first_object()), "1.442");
}

// Mend: a table of one column (300 points with an identifier each, no
// name) reads with the default columns, each object named by its
// identifier, as ogrinfo reads the file; through the import too. A column
// of names that the user chose and the table lacks is named.
TEST(ShpFile, ATableOfOneColumnNamesByTheIdentifiers) {
    const std::string points = shp_fixture("points_id.shp");
    const std::vector<feature_row> rows = read_oracle("shapefile/points_id.tsv");
    ASSERT_EQ(rows.size(), 300u);
    shp_outcome o = read_shapefile(points, kel_default_id_column, kel_default_name_column);
    ASSERT_NE(o.list, nullptr) << o.details;
    EXPECT_TRUE(o.messages.empty());
    EXPECT_EQ(compare_with_oracle(o.list.get(), rows), "");
    EXPECT_EQ(name_of(o.list->first_object()), "P001");

    imported through = import_map(points, kel_default_id_column, kel_default_name_column);
    ASSERT_TRUE(through.ok) << through.details;
    EXPECT_EQ(compare_with_oracle(through.list.get(), rows), "");

    imported chosen = import_map(points, 1, 3);
    EXPECT_FALSE(chosen.ok);
    EXPECT_EQ(chosen.messages,
              std::vector<std::string>{"ArcView maps (*.shp) -> The columns chosen are not all in the attribute "
                                       "table of this shapefile: choose them again (Columns choice)"});
    EXPECT_NE(chosen.details.find("There is no column 3 for the names: the last column of the attribute table "
                                  "(.dbf) is column 1"),
              std::string::npos)
        << chosen.details;
    EXPECT_EQ(chosen.details.find("bad dbf"), std::string::npos);
}

TEST(ShpFile, ColumnTableHoldsTheNamesThenTheFirstRows) {
    kel_owned<kel_shp_file> reader = kel_make<kel_shp_file>();
    kel_owned<kel_path> nc = path_of(shp_fixture("nc.shp"));
    std::uint16_t count = 77;
    kel_list* table = reader->read_column_table(nc.get(), 5, &count);
    const std::vector<std::string> texts = texts_of(table);
    discard_texts(table);
    EXPECT_EQ(count, 14);
    ASSERT_EQ(texts.size(), 14u * 6);
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 6),
              (std::vector<std::string>{"AREA", "PERIMETER", "CNTY_", "CNTY_ID", "NAME", "FIPS"}));
    const std::vector<feature_row> rows = read_oracle("shapefile/nc.tsv");
    for (std::size_t r = 0; r < 5; ++r) {
        EXPECT_EQ(texts[14 * (r + 1) + 4], rows[r].name);
        EXPECT_EQ(texts[14 * (r + 1) + 5], rows[r].id);
    }
    // Number columns in their shortest form: Ashe's AREA, PERIMETER,
    // FIPSNO and BIR74.
    EXPECT_EQ(texts[14 + 0], "0.114");
    EXPECT_EQ(texts[14 + 1], "1.442");
    EXPECT_EQ(texts[14 + 6], "37009");
    EXPECT_EQ(texts[14 + 8], "1091");
    // A limit above the record count gives every record; accented names
    // come through as in the map.
    kel_owned<kel_path> acc = path_of(shp_fixture("acc_cp850.shp"));
    table = reader->read_column_table(acc.get(), 1000, &count);
    const std::vector<std::string> acc_texts = texts_of(table);
    discard_texts(table);
    ASSERT_EQ(count, 8);
    ASSERT_EQ(acc_texts.size(), 8u * 5);
    EXPECT_EQ(acc_texts[8 * 2 + 1], "Côte d'Ivoire");
    // No file, or a shapefile without its table: an empty list, the count
    // left alone.
    count = 77;
    kel_owned<kel_path> gone = path_of(shp_fixture("gone.shp"));
    for (kel_path* path : {static_cast<kel_path*>(nullptr), gone.get()}) {
        table = reader->read_column_table(path, 5, &count);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->count(), 0u);
        discard_texts(table);
        EXPECT_EQ(count, 77);
    }
}

// ---- companions

TEST(ShpFile, CompanionsAreFoundAsGivenThenInLowerThenInUpperCase) {
    struct layout {
        std::vector<std::string> files;  // present
        const char* map;
        const char* extension;
        const char* found;  // empty: none
    };
    const std::vector<layout> cases = {
        {{"a.shp", "a.dbf", "a.DBF"}, "a.shp", ".dbf", "a.dbf"},
        {{"A.SHP", "A.dbf", "A.DBF"}, "A.SHP", ".dbf", "A.DBF"},
        {{"A.SHP", "A.dbf"}, "A.SHP", ".dbf", "A.dbf"},
        {{"a.Shp", "a.Dbf", "a.dbf"}, "a.Shp", ".dbf", "a.Dbf"},
        {{"a.Shp", "a.DBF"}, "a.Shp", ".dbf", "a.DBF"},
        {{"a.shp", "a.Dbf"}, "a.shp", ".dbf", ""},
        {{"a.shp", "A.dbf"}, "a.shp", ".dbf", ""},
        {{"a.b.shp", "a.b.shx"}, "a.b.shp", ".shx", "a.b.shx"},
        {{"noext", "noext.shx"}, "noext", ".shx", "noext.shx"},
        {{"a.shp", "a.dbf/"}, "a.shp", ".dbf", ""},  // a folder is no companion
    };
    for (const layout& c : cases) {
        scratch_folder folder;
        for (const std::string& name : c.files) {
            if (name.back() == '/')
                std::filesystem::create_directory(folder.file(name));
            else
                write_bytes(folder.file(name), "x");
        }
        const std::string found = kel_find_companion_name(folder.file(c.map), c.extension);
        EXPECT_EQ(found, *c.found ? folder.file(c.found) : "") << c.map << " " << c.extension;
    }
}

// A map with its companions in another case reads through the import; a
// missing ".dbf" is reported by the shapefile reader after every other
// format refused the file.
TEST(ShpFile, ThroughTheImport) {
    scratch_folder folder;
    for (const auto& [from, to] : {std::pair{"nc.shp", "NC.SHP"}, {"nc.shx", "NC.SHX"}, {"nc.dbf", "NC.DBF"}})
        std::filesystem::copy_file(shp_fixture(from), folder.file(to));
    imported upper = import_map(folder.file("NC.SHP"), nc_fips, nc_name);
    ASSERT_TRUE(upper.ok) << upper.details;
    EXPECT_EQ(upper.format, "*.shp");
    EXPECT_EQ(compare_with_oracle(upper.list.get(), read_oracle("shapefile/nc.tsv")), "");
    EXPECT_TRUE(upper.notes.empty());
    EXPECT_EQ(upper.note_details, "");

    // What a read passed over reaches the import's notes.
    imported nulls = import_map(shp_fixture("polygons_null.shp"), 1, 2, "*.shp");
    ASSERT_TRUE(nulls.ok);
    EXPECT_NE(nulls.note_details.find("1 shape without geometry (null shape) was passed over"), std::string::npos)
        << nulls.note_details;

    std::filesystem::remove(folder.file("NC.DBF"));
    imported missing = import_map(folder.file("NC.SHP"), nc_fips, nc_name);
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.list, nullptr);
    // The name says shapefile: its reader's refusal is the one reported.
    EXPECT_EQ(missing.messages,
              std::vector<std::string>{"ArcView maps (*.shp) -> This is not a recognized shapefile (ArcView)"});
    EXPECT_NE(missing.details.find("The associated dbf or shx file is not present"), std::string::npos);
    // Only the shapefile reader for "*.shp".
    imported only = import_map(folder.file("NC.SHP"), nc_fips, nc_name, "*.shp");
    EXPECT_EQ(only.messages,
              std::vector<std::string>{"ArcView maps (*.shp) -> This is not a recognized shapefile (ArcView)"});
}

}  // namespace

namespace {

// ---- stop and progress

TEST(ShpFile, ProgressCountsShapesAndAStopFailsTheRead) {
    kel_owned<polled_reader<kel_shp_file>> reader = kel_make<polled_reader<kel_shp_file>>();
    shp_outcome whole = read_shapefile(shp_fixture("nc.shp"), nc_fips, nc_name, reader.get());
    ASSERT_NE(whole.list, nullptr);
    // Before shape i, the progress of the shape before: i - 1 of 100.
    ASSERT_EQ(reader->seen.size(), 100u);
    for (std::size_t i = 1; i < reader->seen.size(); ++i) EXPECT_DOUBLE_EQ(reader->seen[i], double(i - 1));
    EXPECT_EQ(reader->get_progress(), 100.0);
    EXPECT_EQ(reader->get_result(), 1);

    reader->seen.clear();
    reader->stop_at = 10;
    shp_outcome stopped = read_shapefile(shp_fixture("nc.shp"), nc_fips, nc_name, reader.get());
    EXPECT_EQ(stopped.list, nullptr);
    EXPECT_EQ(stopped.messages, std::vector<std::string>{"This is not a recognized shapefile (ArcView)"});
    EXPECT_EQ(stopped.details, "");
    EXPECT_EQ(reader->seen.size(), 11u);
    EXPECT_EQ(reader->get_result(), 0);
}

// Readers on several threads keep their files and the library's complaints
// apart: each thread reads the counties and a damaged copy in turn.
TEST(ShpFile, ReadersOnSeveralThreadsKeepTheirOwnFiles) {
    scratch_folder folder;
    shapefile_bytes f;
    f.shp.resize(f.record(60) + 20);
    write_bytes(folder.file("cut.shp"), f.shp);
    write_bytes(folder.file("cut.shx"), f.shx);
    write_bytes(folder.file("cut.dbf"), f.dbf);
    const std::vector<feature_row> rows = read_oracle("shapefile/nc.tsv");
    std::vector<std::string> faults(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < faults.size(); ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5 && faults[t].empty(); ++round) {
                const bool damaged = (round + t) % 2 == 1;
                shp_outcome o =
                    read_shapefile(damaged ? folder.file("cut.shp") : shp_fixture("nc.shp"), nc_fips, nc_name);
                if (damaged) {
                    if (o.list || o.details.find("Shape 61 of 100 cannot be read") != 0 ||
                        o.details.find("from .shp file") == std::string::npos)
                        faults[t] = "damaged copy: " + o.details;
                } else if (!o.list || !o.details.empty()) {
                    faults[t] = "counties: " + o.details;
                } else {
                    faults[t] = compare_with_oracle(o.list.get(), rows);
                }
            }
        });
    for (std::thread& t : threads) t.join();
    for (const std::string& fault : faults) EXPECT_EQ(fault, "");
}

// Everything a read gives, as text: each object's kind, identifier, name
// and vertices (to the last bit), the list's box, the messages and the
// details.
std::string outcome_text(const shp_outcome& o) {
    std::string text;
    char number[40];
    if (o.list) {
        for (const kel_vect_object* object : objects(o.list.get())) {
            text += object->is_point() ? "p" : "L";
            text += " " + id_of(object) + " / " + name_of(object) + ":";
            for (const kel_vector& v : vertices_of(object)) {
                std::snprintf(number, sizeof number, " %a,%a", v.x, v.y);
                text += number;
            }
            text += "\n";
        }
        const kel_bounds box = o.list->bounds;
        std::snprintf(number, sizeof number, "box %a %a", box.min.x, box.min.y);
        text += number;
        std::snprintf(number, sizeof number, " %a %a\n", box.max.x, box.max.y);
        text += number;
    } else {
        text += "no list\n";
    }
    for (const std::string& m : o.messages) text += "message: " + m + "\n";
    return text + "details: " + o.details;
}

// A map read by several threads, each taking runs of shapes, is the map
// one thread reads: the same objects in the same order, the same notes of
// what was passed over, and for a damaged file the same failure, the first
// in shape order, whichever thread met it and whatever the other threads
// read after it. Runs of 1, 3, 7 and 64 shapes on 2, 3 and 8 threads over
// 100 counties and the small fixtures (null shapes, strips, Z and M: shape
// counts that no run size divides).
TEST(ShpFile, ReadByRunsOnSeveralThreadsEqualsTheReadByOne) {
    struct file_case {
        const char* what;
        std::string file;
        std::function<void(shapefile_bytes&)> damage;  // applied to a copy of the counties
        std::uint16_t id, name;
    };
    const std::vector<file_case> cases = {
        {"counties", shp_fixture("nc.shp"), nullptr, nc_fips, nc_name},
        {"one column for identifier and name", shp_fixture("nc.shp"), nullptr, nc_name, nc_name},
        {"null shapes", shp_fixture("polygons_null.shp"), nullptr, 1, 2},
        {"multipatch", shp_fixture("multipatch.shp"), nullptr, 1, 2},
        {"points z", shp_fixture("points_z.shp"), nullptr, 1, 2},
        {"lines m", shp_fixture("lines_m.shp"), nullptr, 1, 2},
        {"truncated .shp", "", [](shapefile_bytes& f) { f.shp.resize(f.record(60) + 20); }, nc_fips, nc_name},
        {"shapes 10 and 80 damaged", "",
         [](shapefile_bytes& f) {
             put_le32(f.shp, f.record(79) + 8 + 40, 0x7FFFFFFF);
             put_le32(f.shp, f.record(9) + 8 + 40, 0x7FFFFFFF);
         },
         nc_fips, nc_name},
        {"shape 80 damaged, shape 97 not finite", "",
         [](shapefile_bytes& f) {
             put_le_double(f.shp, f.record(96) + 8 + 48, std::nan(""));
             put_le32(f.shp, f.record(79) + 8 + 40, 0x7FFFFFFF);
         },
         nc_fips, nc_name},
        {"shape 3 not finite, shape 90 damaged", "",
         [](shapefile_bytes& f) {
             put_le_double(f.shp, f.record(2) + 8 + 48, HUGE_VAL);
             put_le32(f.shp, f.record(89) + 8 + 40, 0x7FFFFFFF);
         },
         nc_fips, nc_name},
        {"last shape damaged", "", [](shapefile_bytes& f) { put_le32(f.shp, f.record(99) + 8 + 40, 0x7FFFFFFF); },
         nc_fips, nc_name},
        {"truncated .dbf", "", [](shapefile_bytes& f) { f.dbf.resize(f.dbf.size() / 2); }, nc_fips, nc_name},
    };
    for (const file_case& c : cases) {
        scratch_folder folder;
        std::string file = c.file;
        if (c.damage) {
            shapefile_bytes f;
            c.damage(f);
            write_bytes(folder.file("nc.shp"), f.shp);
            write_bytes(folder.file("nc.shx"), f.shx);
            write_bytes(folder.file("nc.dbf"), f.dbf);
            file = folder.file("nc.shp");
        }
        kel_owned<kel_shp_file> one = kel_make<kel_shp_file>();
        one->set_reading_threads(1, 0);
        const std::string expected = outcome_text(read_shapefile(file, c.id, c.name, one.get()));
        const std::pair<std::uint32_t, std::uint32_t> splits[] = {{2, 1}, {3, 7}, {8, 3}, {8, 64}};
        for (const auto& [threads, run] : splits) {
            kel_owned<kel_shp_file> several = kel_make<kel_shp_file>();
            several->set_reading_threads(threads, run);
            shp_outcome o = read_shapefile(file, c.id, c.name, several.get());
            EXPECT_EQ(outcome_text(o), expected) << c.what << ", " << threads << " threads, runs of " << run;
            EXPECT_EQ(several->get_result(), o.list ? 1 : 0) << c.what;
            EXPECT_EQ(several->get_progress(), 100.0) << c.what;
        }
    }
}

// A reader whose stop request is set once it has been polled `stop_at`
// times, from whichever thread polls.
class counted_stop_reader : public kel_shp_file {
public:
    int stop_at = 0;
    mutable std::atomic<int> polls{0};
    bool is_stop_requested() const override { return polls.fetch_add(1) + 1 > stop_at; }
};

// A stop request ends every thread of a read: nothing comes back, no
// detail is given, and the threads stopped before their next shape.
TEST(ShpFile, AStopEndsEveryThreadOfARead) {
    for (const int stop_at : {0, 1, 25, 99}) {
        kel_owned<counted_stop_reader> reader = kel_make<counted_stop_reader>();
        reader->stop_at = stop_at;
        reader->set_reading_threads(4, 5);
        shp_outcome o = read_shapefile(shp_fixture("nc.shp"), nc_fips, nc_name, reader.get());
        EXPECT_EQ(o.list, nullptr) << stop_at;
        EXPECT_EQ(o.messages, std::vector<std::string>{"This is not a recognized shapefile (ArcView)"}) << stop_at;
        EXPECT_EQ(o.details, "") << stop_at;
        EXPECT_EQ(reader->get_result(), 0) << stop_at;
        // Each thread polls once more after the stop at most: it then ends.
        EXPECT_LE(reader->polls.load(), stop_at + 4) << stop_at;
    }
}

// The objects of a feature hold one identifier and one name record between
// them (a map of many objects holds each text once per feature).
TEST(ShpFile, TheObjectsOfAFeatureShareTheirTexts) {
    shp_outcome same = read_shapefile(shp_fixture("polygons_null.shp"), 1, 1);
    ASSERT_NE(same.list, nullptr);
    std::vector<std::string> seen;
    const std::vector<kel_vect_object*> all = objects(same.list.get());
    for (const kel_vect_object* object : all) {
        seen.push_back(id_of(object) + "/" + name_of(object));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"h1/h1", "h1/h1", "t2/t2", "t2/t2", "e1/e1"}));
    // The two rings of h1 and those of t2 share their texts.
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0]->get_id(), all[1]->get_id());
    EXPECT_EQ(all[0]->get_name(), all[1]->get_name());
    EXPECT_EQ(all[2]->get_id(), all[3]->get_id());
    EXPECT_EQ(all[2]->get_name(), all[3]->get_name());
    EXPECT_NE(all[1]->get_id(), all[2]->get_id());

    shp_outcome apart = read_shapefile(shp_fixture("polygons_null.shp"), 1, 2);
    ASSERT_NE(apart.list, nullptr);
    const std::vector<kel_vect_object*> rings = objects(apart.list.get());
    ASSERT_EQ(rings.size(), 5u);
    EXPECT_EQ(rings[0]->get_name(), rings[1]->get_name());
    EXPECT_EQ(name_of(rings[1]), "with a hole");
}

// A map larger than the reader's window of 256 KiB (1.6 MB: shapes that
// cross the window's edges, an index read in one piece): every country as
// ogrinfo gives it.
TEST(ShpFile, MapLargerThanTheReadWindowMatchesOgrinfo) {
    imported r = import_map(fixture_path("geometry/polygons/world50.shp"), 1, 2);
    ASSERT_TRUE(r.ok) << r.details;
    EXPECT_EQ(compare_with_oracle(r.list.get(), read_oracle("shapefile/world50.tsv")), "");
}

// ---- the shared maps, when present

TEST(ShpFileSharedData, WorldCountriesMatchOgrinfo) {
    for (const std::string world : {"world50", "world110"}) {
        const std::string file = shared_data(world + "/" + world + ".shp");
        if (!std::filesystem::exists(file)) GTEST_SKIP() << "no shared data";
        imported r = import_map(file, 1, 2);
        ASSERT_TRUE(r.ok) << world << r.details;
        EXPECT_EQ(compare_with_oracle(r.list.get(), read_oracle("shapefile/" + world + ".tsv")), "") << world;
    }
}

TEST(ShpFileSharedData, CellsMatchOgrinfo) {
    const std::string cells = shared_data("cells35k/cells35k.shp");
    if (!std::filesystem::exists(cells)) GTEST_SKIP() << "no shared data";
    imported r = import_map(cells, 1, 1);
    ASSERT_TRUE(r.ok) << r.details;
    std::vector<std::string> summary;
    const std::vector<feature_row> rows = read_oracle("shapefile/cells35k.tsv", &summary);
    ASSERT_EQ(summary.size(), 8u);
    // One ring per cell: object i is feature i.
    const std::vector<kel_vect_object*> all = objects(r.list.get());
    ASSERT_EQ(std::to_string(all.size()), summary[2]);
    std::size_t vertices = 0;
    double box[4] = {1e300, 1e300, -1e300, -1e300};
    for (const kel_vect_object* o : all)
        for (const kel_vector& p : vertices_of(o)) {
            ++vertices;
            box[0] = std::min(box[0], p.x), box[1] = std::min(box[1], p.y);
            box[2] = std::max(box[2], p.x), box[3] = std::max(box[3], p.y);
        }
    EXPECT_EQ(std::to_string(vertices), summary[3]);
    for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(box[k], std::strtod(summary[4 + k].c_str(), nullptr));
    kel_vect_list sample;
    for (const feature_row& row : rows) {
        (void)sample.append_object(all.at(std::stoul(row.fid)));
        EXPECT_EQ(compare_with_oracle(&sample, {row}), "");
        sample.remove_all();
    }
}

}  // namespace
