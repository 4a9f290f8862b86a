// The MapInfo reader: the counties converted to .tab and .mif and the
// accented countries compared with what ogrinfo reads from the same files,
// every kind of MapInfo object, the column choices and the column table,
// failures, stop, and numbers read alike under a decimal-comma locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/io/path.h"
#include "mapfiles/readers/mif_file.h"
#include "mapfiles/readers/shp_file.h"
#include "tests/mapfiles/readers/map_table_support.h"
#include "tests/support/scratch_folder.h"

using namespace map_table_test;

namespace {

struct mif_outcome {
    owned_list list;
    std::vector<std::string> messages;
    std::string details;
};

mif_outcome read_mapinfo(const std::string& file, std::uint16_t id_column, std::uint16_t name_column,
                         kel_mif_file* reader = nullptr) {
    mif_outcome o;
    kel_owned<kel_mif_file> own;
    if (!reader) {
        own = kel_make<kel_mif_file>();
        reader = own.get();
    }
    kel_owned<kel_path> path = path_of(file);
    o.list.reset(reader->read(path.get(), id_column, name_column));
    o.messages = messages(*reader);
    o.details = details(*reader);
    return o;
}

std::string mif_fixture(const std::string& name) { return fixture_path("mapinfo/" + name); }

const std::vector<std::string> not_mapinfo = {"This is not a recognized MapInfo map file"};

// The counties as a table and as an interchange file, columns FIPS (6) and
// NAME (5) as in the shapefile they were converted from.
class MifCounties : public ::testing::TestWithParam<const char*> {};

TEST_P(MifCounties, MatchOgrinfo) {
    const std::string name = GetParam();
    mif_outcome o = read_mapinfo(mif_fixture("nc." + name), 6, 5);
    ASSERT_NE(o.list, nullptr) << o.details;
    EXPECT_TRUE(o.messages.empty());
    EXPECT_EQ(o.details, "");
    EXPECT_EQ(compare_with_oracle(o.list.get(), read_oracle("mapinfo/nc_" + name + ".tsv")), "");
    for (const kel_vect_object* object : objects(o.list.get())) EXPECT_TRUE(closed(object));
    // Through the import, as a user opens it.
    imported r = import_map(mif_fixture("nc." + name), 6, 5);
    ASSERT_TRUE(r.ok) << r.details;
    EXPECT_EQ(r.format, "*.tab");
    EXPECT_EQ(objects(r.list.get()).size(), objects(o.list.get()).size());
}

// The columns of the converted files are those of the shapefile, in order,
// with the same texts.
TEST_P(MifCounties, ColumnsAreThoseOfTheShapefile) {
    kel_owned<kel_mif_file> mapinfo = kel_make<kel_mif_file>();
    kel_owned<kel_shp_file> shapefile = kel_make<kel_shp_file>();
    kel_owned<kel_path> mif = path_of(mif_fixture(std::string("nc.") + GetParam()));
    kel_owned<kel_path> shp = path_of(fixture_path("shapefile/nc.shp"));
    std::uint16_t mif_count = 0, shp_count = 0;
    kel_list* table = mapinfo->read_column_table(mif.get(), 101, &mif_count);
    const std::vector<std::string> mif_texts = texts_of(table);
    discard_texts(table);
    table = shapefile->read_column_table(shp.get(), 100, &shp_count);
    const std::vector<std::string> shp_texts = texts_of(table);
    discard_texts(table);
    ASSERT_EQ(mif_count, 14);
    ASSERT_EQ(shp_count, 14);
    ASSERT_EQ(mif_texts.size(), shp_texts.size());
    for (std::size_t i = 0; i < mif_texts.size(); ++i) {
        const std::size_t column = i % 14;
        // Names, and the text columns NAME and FIPS, read the same; the
        // numbers are the same values written another way.
        if (i < 14 || column == 4 || column == 5)
            EXPECT_EQ(mif_texts[i], shp_texts[i]) << i;
        else
            EXPECT_DOUBLE_EQ(std::stod(mif_texts[i]), std::stod(shp_texts[i])) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(TableAndInterchange, MifCounties, ::testing::Values("tab", "mif"));

// A table of charset "WindowsLatin1" and an interchange file of charset
// "Neutral" holding UTF-8: the accented names come through both.
TEST(MifFile, AccentedNamesComeThrough) {
    for (const char* name : {"tab", "mif"}) {
        mif_outcome o = read_mapinfo(mif_fixture(std::string("acc.") + name), 1, 2);
        ASSERT_NE(o.list, nullptr) << name << o.details;
        const std::vector<feature_row> expected = read_oracle(std::string("mapinfo/acc_") + name + ".tsv");
        ASSERT_EQ(expected[2].name, "Curaçao");
        EXPECT_EQ(compare_with_oracle(o.list.get(), expected), "") << name;
        for (const kel_vect_object* object : objects(o.list.get()))
            EXPECT_EQ(object->get_name()->text->charset_id(), kel_charset_win) << name;
    }
    // An older "Neutral" file written in code page 1252: bytes that are no
    // UTF-8 are read as that code page.
    scratch_folder folder;
    write_bytes(folder.file("old.mif"),
                "Version 300\nCharset \"Neutral\"\nDelimiter \",\"\nColumns 1\n"
                "  name Char(20)\nData\n\nPoint 1 2\n");
    write_bytes(folder.file("old.mid"),
                "\"Cura\xe7"
                "ao\"\n");
    mif_outcome old = read_mapinfo(folder.file("old.mif"), 1, 1);
    ASSERT_NE(old.list, nullptr) << old.details;
    EXPECT_EQ(name_of(old.list->first_object()), "Curaçao");
}

// Every kind of MapInfo object: points, multipoints, lines, regions,
// rectangles, ellipses and arcs give objects; font points, custom points,
// texts and features without geometry give none.
TEST(MifFile, EveryKindOfObject) {
    mif_outcome o = read_mapinfo(mif_fixture("kinds.mif"), 1, 2);
    ASSERT_NE(o.list, nullptr) << o.details;
    std::vector<std::string> shapes;
    for (const kel_vect_object* object : objects(o.list.get())) {
        const std::string kind = object->is_point() ? "p" : closed(object) ? "C" : "L";
        shapes.push_back(kind + " " + id_of(object) + " " + std::to_string(vertices_of(object).size()));
    }
    EXPECT_EQ(shapes, (std::vector<std::string>{"p k1 1", "C k5 5", "C k5 5", "L k6 2", "L k6 3", "L k7 3", "L k8 2",
                                                "C k9 5", "C k10 182", "L k11 47", "p k12 1", "p k12 1", "p k12 1"}));
    // The objects made are those ogrinfo reads for the same features.
    std::vector<feature_row> rows = read_oracle("mapinfo/kinds_mif.tsv");
    std::erase_if(rows, [](const feature_row& r) { return r.id == "k2" || r.id == "k3" || r.id == "k4"; });
    EXPECT_EQ(compare_with_oracle(o.list.get(), rows), "");
}

TEST(MifFile, ColumnChoices) {
    struct expected {
        std::uint16_t id, name;
        std::string first_id, first_name;
    };
    const std::vector<expected> cases = {
        {6, 5, "37009", "Ashe"},   {0, 5, "", "Ashe"},      // column 0: an empty identifier, still there
        {6, 0, "37009", "<none>"}, {15, 99, "", "<none>"},  // columns the table lacks
        {8, 1, "5", "0.114"},                               // numbers as the library writes them
    };
    for (const expected& c : cases) {
        mif_outcome o = read_mapinfo(mif_fixture("nc.mif"), c.id, c.name);
        ASSERT_NE(o.list, nullptr) << c.id << " " << c.name;
        const kel_vect_object* first = o.list->first_object();
        ASSERT_NE(first->get_id(), nullptr);
        EXPECT_EQ(id_of(first), c.first_id);
        EXPECT_EQ(name_of(first), c.first_name);
    }
}

TEST(MifFile, ColumnTableHoldsTheNamesThenTheRowsBelowTheLimit) {
    kel_owned<kel_mif_file> reader = kel_make<kel_mif_file>();
    kel_owned<kel_path> nc = path_of(mif_fixture("nc.tab"));
    std::uint16_t count = 0;
    kel_list* table = reader->read_column_table(nc.get(), 6, &count);
    const std::vector<std::string> texts = texts_of(table);
    discard_texts(table);
    EXPECT_EQ(count, 14);
    // Feature ids start at 1: a limit of 6 gives five rows.
    ASSERT_EQ(texts.size(), 14u * 6);
    EXPECT_EQ(texts[4], "NAME");
    EXPECT_EQ(texts[14 * 5 + 4], read_oracle("mapinfo/nc_tab.tsv")[4].name);
    // Without a path the count is 0; a file that does not open leaves it.
    table = reader->read_column_table(nullptr, 6, &count);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->count(), 0u);
    discard_texts(table);
    EXPECT_EQ(count, 0);
    count = 77;
    kel_owned<kel_path> gone = path_of(mif_fixture("gone.tab"));
    table = reader->read_column_table(gone.get(), 6, &count);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->count(), 0u);
    discard_texts(table);
    EXPECT_EQ(count, 77);
}

// What is no MapInfo map, or a damaged one, fails with the format's error
// (and the library's reason where it gives one).
TEST(MifFile, FilesThatAreNoMapsFail) {
    const std::string head =
        "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\nColumns 1\n  id Char(10)\nData\n\n";
    struct expected {
        const char* what;
        std::string mif, mid;
        std::string details;  // "?": the library's reason, whatever its words
    };
    const std::vector<expected> cases = {
        {"no geometry at all", head + "none\nText\n    \"label\"\n    1 1 2 2\n", "\"a\"\n\"b\"\n",
         "No entity found\n"},
        {"no feature", head, "", "No entity found\n"},
        {"not a MapInfo file", "this is not a map\n", "", "?"},
        {"a region with fewer points than it says", head + "Region 1\n  5\n0 0\n1 0\n", "\"a\"\n", "?"},
    };
    for (const expected& c : cases) {
        scratch_folder folder;
        write_bytes(folder.file("t.mif"), c.mif);
        write_bytes(folder.file("t.mid"), c.mid);
        mif_outcome o = read_mapinfo(folder.file("t.mif"), 1, 1);
        EXPECT_EQ(o.list, nullptr) << c.what;
        EXPECT_EQ(o.messages, not_mapinfo) << c.what;
        if (c.details == "?") {
            EXPECT_EQ(o.details.rfind("The reading library says: ", 0), 0u) << c.what << ": " << o.details;
        } else {
            EXPECT_EQ(o.details, c.details) << c.what;
        }
    }
    // An interchange file named otherwise, as the driver refuses it.
    scratch_folder folder;
    std::filesystem::copy_file(mif_fixture("nc.mif"), folder.file("nc.txt"));
    std::filesystem::copy_file(mif_fixture("nc.mid"), folder.file("nc.mid"));
    mif_outcome renamed = read_mapinfo(folder.file("nc.txt"), 6, 5);
    EXPECT_EQ(renamed.list, nullptr);
    EXPECT_EQ(renamed.messages, not_mapinfo);
    EXPECT_EQ(renamed.details, "");
    // A shapefile, a missing file, no path.
    mif_outcome shp = read_mapinfo(fixture_path("shapefile/nc.shp"), 1, 1);
    EXPECT_EQ(shp.list, nullptr);
    EXPECT_EQ(shp.messages, not_mapinfo);
    kel_owned<kel_mif_file> reader = kel_make<kel_mif_file>();
    EXPECT_EQ(reader->read(nullptr, 1, 1), nullptr);
    EXPECT_EQ(messages(*reader), not_mapinfo);
}

// The interchange file's attribute file is found in another case too.
TEST(MifFile, AttributeFileInAnotherCase) {
    scratch_folder folder;
    std::filesystem::copy_file(mif_fixture("nc.mif"), folder.file("NC.MIF"));
    std::filesystem::copy_file(mif_fixture("nc.mid"), folder.file("NC.mid"));
    mif_outcome o = read_mapinfo(folder.file("NC.MIF"), 6, 5);
    ASSERT_NE(o.list, nullptr) << o.details;
    EXPECT_EQ(compare_with_oracle(o.list.get(), read_oracle("mapinfo/nc_mif.tsv")), "");
}

TEST(MifFile, ProgressCountsFeaturesAndAStopFailsTheRead) {
    kel_owned<polled_reader<kel_mif_file>> reader = kel_make<polled_reader<kel_mif_file>>();
    mif_outcome whole = read_mapinfo(mif_fixture("nc.tab"), 6, 5, reader.get());
    ASSERT_NE(whole.list, nullptr);
    // Polled before every feature and once more before the end.
    ASSERT_EQ(reader->seen.size(), 101u);
    for (std::size_t i = 1; i < reader->seen.size(); ++i) EXPECT_DOUBLE_EQ(reader->seen[i], double(i - 1));
    EXPECT_EQ(reader->get_progress(), 100.0);

    reader->seen.clear();
    reader->stop_at = 20;
    mif_outcome stopped = read_mapinfo(mif_fixture("nc.tab"), 6, 5, reader.get());
    EXPECT_EQ(stopped.list, nullptr);
    EXPECT_EQ(stopped.messages, not_mapinfo);
    EXPECT_EQ(reader->seen.size(), 21u);
}

// A user whose locale writes decimal commas reads the same maps; the
// readers leave the locale as they found it.
TEST(MapTablesLocale, NumbersReadAlikeUnderADecimalCommaLocale) {
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    const char* comma = nullptr;
    for (const char* name : {"fr_FR.UTF-8", "fr_FR.utf8", "de_DE.UTF-8", "de_DE.utf8"})
        if ((comma = std::setlocale(LC_NUMERIC, name))) break;
    if (!comma) GTEST_SKIP() << "no locale with a decimal comma installed";
    const std::string chosen = comma;
    char written[16];
    std::snprintf(written, sizeof written, "%.1f", 1.5);
    EXPECT_STREQ(written, "1,5");

    mif_outcome mif = read_mapinfo(mif_fixture("nc.mif"), 6, 5);
    mif_outcome tab = read_mapinfo(mif_fixture("nc.tab"), 6, 5);
    imported shp = import_map(fixture_path("shapefile/nc.shp"), 6, 5);
    EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), chosen);
    std::setlocale(LC_NUMERIC, before.c_str());

    ASSERT_NE(mif.list, nullptr);
    ASSERT_NE(tab.list, nullptr);
    ASSERT_TRUE(shp.ok);
    EXPECT_EQ(compare_with_oracle(mif.list.get(), read_oracle("mapinfo/nc_mif.tsv")), "");
    EXPECT_EQ(compare_with_oracle(tab.list.get(), read_oracle("mapinfo/nc_tab.tsv")), "");
    EXPECT_EQ(compare_with_oracle(shp.list.get(), read_oracle("shapefile/nc.tsv")), "");
}

}  // namespace
