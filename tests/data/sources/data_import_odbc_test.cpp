// ODBC data sources (unixODBC with the SQLite ODBC driver): the preview's
// column names and texts, a full read after a preview reading every row,
// values compared with what isql reads, long texts whole, NULL ids and
// values, the id table, and failures that leave the source usable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/data/sources/data_import_support.h"
#include "tests/data/sources/odbc_regions.h"

using namespace data_import_test;

namespace {

using rows = std::vector<std::string>;

class OdbcSource : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(odbc_regions::instance().ready) << "the SQLite ODBC driver or the scratch database is missing";
    }

    static kel_owned<kel_data_import> described(const char* request) {
        kel_owned<kel_data_import> d = kel_make<kel_data_import>();
        d->set_type(static_cast<std::int32_t>(kel_source_type::odbc));
        EXPECT_TRUE(d->set_database(str(odbc_regions::name).get()));
        EXPECT_TRUE(d->set_select(str(request).get()));
        return d;
    }

    catalogue_scope catalogue;
};

TEST_F(OdbcSource, PreviewThenFullReadOfEveryRow) {
    const auto values = odbc_regions::reference("regions_values.tsv");
    const auto nulls = odbc_regions::reference("regions_nulls.tsv");
    kel_owned<kel_data_import> d = described(odbc_regions::all_columns);
    ASSERT_TRUE(d->open_source());

    kel_owned<kel_array_set> preview(d->read_first_rows(3));
    ASSERT_TRUE(preview);
    EXPECT_EQ(strings_of(d->source_column_names()),
              (std::vector<std::string>{"id", "name", "population", "density", "share", "note"}));
    ASSERT_EQ(rows_of(preview.get()).size(), 3u);
    for (std::uint32_t r = 1; r <= 3; ++r)
        for (std::uint32_t c = 1; c <= 6; ++c) EXPECT_EQ(cell(preview.get(), r, c), values[r - 1][c - 1]) << r << c;

    // The full read after the preview reads all rows, not 3.
    choose(d.get(), {5, 5, 1, 2, 0, 5});
    ASSERT_TRUE(d->read_selected(nullptr, 0));
    kel_array_set* data = d->data_table();
    ASSERT_EQ(data->count(), 5u);
    ASSERT_EQ(data->column(1)->count(), values.size());
    const std::uint32_t source_of[] = {1, 2, 3, 4, 6};
    for (std::uint32_t r = 1; r <= values.size(); ++r) {
        SCOPED_TRACE("row " + std::to_string(r));
        for (std::uint32_t c = 1; c <= 5; ++c) {
            const std::string& expected = values[r - 1][source_of[c - 1] - 1];
            const bool is_null = nulls[r - 1][source_of[c - 1] - 1] == "1";
            EXPECT_EQ(d->cell_states()->get_char(r, c), is_null ? 1 : 0) << c;
            if (c == 3) {
                EXPECT_EQ(data->column(c)->get_int(r), is_null ? 0 : std::atoi(expected.c_str()));
            } else if (c == 4) {
                EXPECT_EQ(data->column(c)->get_double(r), is_null ? 0.0 : std::strtod(expected.c_str(), nullptr));
            } else {
                EXPECT_EQ(cell(data, r, c), is_null ? "<null>" : expected) << c;
            }
        }
    }
    // Long texts come whole.
    EXPECT_EQ(data->get_string(3, 5)->length(), 300u);
    EXPECT_EQ(data->get_string(7, 5)->length(), 6000u);

    // And a preview after the full read is a preview again.
    preview.reset(d->read_first_rows(2));
    EXPECT_EQ(rows_of(preview.get()).size(), 2u);
}

TEST_F(OdbcSource, LongColumnNamesComeWhole) {
    // 120 characters, 160 bytes in UTF-8: past the usual name buffer,
    // with accents across its end.
    std::string name;
    while (name.size() < 160) name += "Population é ";
    name = name.substr(0, 160);
    while ((static_cast<unsigned char>(name.back()) & 0xC0) == 0x80 || static_cast<unsigned char>(name.back()) >= 0xC0)
        name.pop_back();
    kel_owned<kel_data_import> d = described(("SELECT population AS \"" + name + "\", id FROM regions").c_str());
    ASSERT_TRUE(d->open_source());
    kel_owned<kel_array_set> preview(d->read_first_rows(1));
    ASSERT_TRUE(preview);
    EXPECT_EQ(strings_of(d->source_column_names()), (std::vector<std::string>{name, "id"}));
}

TEST_F(OdbcSource, IdColumnAndIdTable) {
    kel_owned<kel_data_import> d = described(odbc_regions::all_columns);
    ASSERT_TRUE(d->open_source());
    choose(d.get(), {5, 0, 1, 2});
    // The row whose id is NULL is left out; ids are trimmed keys.
    ASSERT_TRUE(d->read_selected(nullptr, 1));
    EXPECT_EQ(strings_of(d->data_table()->column(1)), (std::vector<std::string>{"75", "13", "44", "2A", "971", "-12"}));
    // A NULL in another column leaves its cell without value.
    EXPECT_EQ(rows_of(d->cell_states())[3], "0|0|1");
    ASSERT_TRUE(d->read_selected(id_table({"13", "2A", "44"}).get(), 1));
    EXPECT_EQ(rows_of(d->data_table()), (rows{"13|5081101|161.25", "44|-12|-0.001", "2A|2147483647|0"}));
}

TEST_F(OdbcSource, IdColumnAfterItsValueColumns) {
    // Columns are read in their own order whatever the id column.
    kel_owned<kel_data_import> d = described("SELECT population, share, id FROM regions ORDER BY rowid");
    ASSERT_TRUE(d->open_source());
    choose(d.get(), {1, 2, 5});
    ASSERT_TRUE(d->read_selected(id_table({"75", "-12"}).get(), 3));
    EXPECT_EQ(rows_of(d->data_table()), (rows{"2165423|12.5|75", "0|8.5|-12"}));
}

TEST_F(OdbcSource, FailuresLeaveTheSourceUsable) {
    kel_owned<kel_data_import> d = described("SELECT * FROM no_such_table");
    ASSERT_TRUE(d->open_source());
    EXPECT_EQ(d->read_first_rows(5), nullptr);
    choose(d.get(), {5});
    EXPECT_FALSE(d->read_selected(nullptr, 0));
    EXPECT_TRUE(d->set_select(str("SELECT id FROM regions").get()));
    EXPECT_NE(kel_owned<kel_array_set>(d->read_first_rows(5)), nullptr);
    EXPECT_TRUE(d->read_selected(nullptr, 0));

    // A request without rows reads nothing.
    EXPECT_TRUE(d->set_select(str("SELECT id FROM regions WHERE 0").get()));
    EXPECT_FALSE(d->read_selected(nullptr, 0));

    // Opening needs a data source that exists, a name and a request.
    kel_owned<kel_data_import> unknown = described(odbc_regions::all_columns);
    EXPECT_TRUE(unknown->set_database(str("ostrel_no_such_source").get()));
    EXPECT_FALSE(unknown->open_source());
    EXPECT_FALSE(described("")->open_source());
    kel_owned<kel_data_import> unnamed = described(odbc_regions::all_columns);
    EXPECT_TRUE(unnamed->set_database(str("").get()));
    EXPECT_FALSE(unnamed->open_source());
}

}  // namespace
