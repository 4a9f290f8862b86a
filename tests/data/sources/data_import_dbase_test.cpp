// dBase files as data sources, read through shapelib: the field names and
// trimmed values of the preview, deleted records left out, the full read
// with the id column and the id table, and the header flag having no
// effect.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/data/sources/data_import_support.h"
#include "tests/support/scratch_folder.h"

using namespace data_import_test;

namespace {

using rows = std::vector<std::string>;

class DbaseSource : public ::testing::Test {
protected:
    kel_owned<kel_data_import> open(const std::vector<std::vector<std::string>>& records,
                                    const std::vector<int>& deleted = {}) {
        const std::string file = folder.file("t" + std::to_string(++files) + ".dbf");
        EXPECT_TRUE(write_dbf(file, {"CODE", "NOM", "POP"}, records, deleted));
        kel_owned<kel_data_import> d = file_source(kel_source_type::dbase, file);
        EXPECT_TRUE(d->open_source());
        return d;
    }
    catalogue_scope catalogue;
    scratch_folder folder;
    int files = 0;
};

const std::vector<std::vector<std::string>> regions = {
    {"75-Paris", "Île-de-France", "2165423"},
    {" 44", "Pays de la Loire ", "12.7"},
    {"13", "Côte", "abc"},
    {"99", "Supprimé", "1"},
    {"2A", "", ""},
};

TEST_F(DbaseSource, PreviewNamesTrimmedValuesAndDeletedRecords) {
    kel_owned<kel_data_import> d = open(regions, {3});
    kel_owned<kel_array_set> preview(d->read_first_rows(30));
    ASSERT_TRUE(preview);
    EXPECT_EQ(strings_of(d->source_column_names()), (std::vector<std::string>{"CODE", "NOM", "POP"}));
    EXPECT_EQ(rows_of(preview.get()),
              (rows{"75-Paris|Île-de-France|2165423", "44|Pays de la Loire|12.7", "13|Côte|abc", "2A||"}));
    preview.reset(d->read_first_rows(2));
    EXPECT_EQ(rows_of(preview.get()).size(), 2u);
}

TEST_F(DbaseSource, FullRead) {
    kel_owned<kel_data_import> d = open(regions, {3});
    d->set_has_header(true);  // no effect on a dBase file
    choose(d.get(), {5, 5, 1});
    ASSERT_TRUE(d->read_selected(nullptr, 1));
    EXPECT_EQ(rows_of(d->data_table()),
              (rows{"75|Île-de-France|2165423", "44|Pays de la Loire|12", "13|Côte|0", "2A||0"}));
    EXPECT_EQ(rows_of(d->cell_states()), (rows{"0|0|0", "0|0|0", "0|0|1", "0|0|1"}));

    ASSERT_TRUE(d->read_selected(id_table({"44", "2A", "99"}).get(), 1));
    EXPECT_EQ(rows_of(d->data_table()), (rows{"44|Pays de la Loire|12", "2A||0"}));

    // An id column beyond the fields reads no record, and the read ends.
    EXPECT_FALSE(d->read_selected(nullptr, 4));
}

TEST_F(DbaseSource, FileWithoutRecords) {
    kel_owned<kel_data_import> d = open({});
    kel_owned<kel_array_set> preview(d->read_first_rows(30));
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->count(), 3u);
    EXPECT_EQ(rows_of(preview.get()).size(), 0u);
    choose(d.get(), {5, 1});
    EXPECT_FALSE(d->read_selected(nullptr, 1));
}

// The dBase tables of the table reader's fixtures, made by shapelib's
// dbfadd and by GDAL.
TEST_F(DbaseSource, ShapelibTable) {
    kel_owned<kel_data_import> d = file_source(kel_source_type::dbase, fixture("data/sources/dbf/shapelib_table.dbf"));
    ASSERT_TRUE(d->open_source());
    kel_owned<kel_array_set> preview(d->read_first_rows(30));
    ASSERT_TRUE(preview);
    EXPECT_EQ(strings_of(d->source_column_names()), (std::vector<std::string>{"code", "value", "label", "count"}));
    // The deleted record is left out; values are trimmed at both ends, and
    // numbers shown in their shortest form (the file pads 3.25 as
    // "3.250000").
    EXPECT_EQ(rows_of(preview.get()),
              (rows{"FR-75|3.25|Paris|2100000", "75|-0.000123|leading blanks|0", "-5|1234567.125|----|-12",
                    "|0|no id|1", "X6|0|tiny|5", "LONG|42|0123456789012345678901234567890123456789|7"}));
    choose(d.get(), {5, 2, 5, 1});
    ASSERT_TRUE(d->read_selected(nullptr, 1));
    EXPECT_EQ(rows_of(d->data_table()),
              (rows{"FR|3.25|Paris|2100000", "75|-0.000123|leading blanks|0", "-5|1234567.125|----|-12", "|0|no id|1",
                    "X6|0|tiny|5", "LONG|42|0123456789012345678901234567890123456789|7"}));
    ASSERT_TRUE(d->read_selected(id_table({"FR", "LONG"}).get(), 1));
    EXPECT_EQ(strings_of(d->data_table()->column(1)), (std::vector<std::string>{"FR", "LONG"}));
}

TEST_F(DbaseSource, TextsInTheFilesCodePage) {
    struct {
        const char* file;
        std::vector<std::string> names;
    } cases[] = {
        // The language driver byte names the code page ...
        {"shapelib_cp1252.dbf", {"Côte d'Ivoire", "München"}},
        {"shapelib_cp1251.dbf", {"Москва"}},
        // ... or a ".cpg" file beside the table.
        {"ogr_utf8.dbf", {"Bouches-du-Rhône", "Québec", std::string(254, '?'), "Ærø"}},
        {"ogr_cp1251.dbf", {"Москва", "Київ"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        kel_owned<kel_data_import> d =
            file_source(kel_source_type::dbase, fixture(std::string("data/sources/dbf/") + c.file));
        ASSERT_TRUE(d->open_source());
        kel_owned<kel_array_set> preview(d->read_first_rows(30));
        ASSERT_TRUE(preview);
        std::vector<std::string> names = strings_of(preview->column(2));
        for (std::size_t i = 0; i < names.size() && i < c.names.size(); ++i)
            if (c.names[i] == std::string(254, '?')) names[i] = std::string(names[i].size(), '?');
        EXPECT_EQ(names, c.names);
    }
    // Reals and integers of the GDAL table; its deleted record is left out
    // and its blank integer has no value.
    kel_owned<kel_data_import> d = file_source(kel_source_type::dbase, fixture("data/sources/dbf/ogr_utf8.dbf"));
    ASSERT_TRUE(d->open_source());
    choose(d.get(), {5, 5, 2, 1});
    ASSERT_TRUE(d->read_selected(id_table({"Québec"}).get(), 2));
    EXPECT_EQ(rows_of(d->data_table()), (rows{"QC|Québec|0.000123456789|8500000"}));
    ASSERT_TRUE(d->read_selected(nullptr, 1));
    EXPECT_EQ(strings_of(d->data_table()->column(1)), (std::vector<std::string>{"FR", "QC", "LONG", "NEG"}));
    EXPECT_EQ(cell(d->data_table(), 3, 3), "-1234567.890123");
    EXPECT_EQ(cell(d->data_table(), 4, 3), "-1.5e-09");
    EXPECT_EQ(rows_of(d->cell_states()).back(), "0|0|0|1");
}

}  // namespace
