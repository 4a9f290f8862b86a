// MapInfo tables (.tab and .mif) as data sources, read through OGR: the
// attribute columns of every feature compared with what GDAL's own CSV
// writer reads from the same tables, the id column and the id table, and
// the absence of a preview.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/data/sources/data_import_support.h"
#include "tests/support/scratch_folder.h"

using namespace data_import_test;

namespace {

std::vector<std::vector<std::string>> reference(const std::string& name) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(read_bytes(fixture("data/sources/mapinfo/" + name)));
    std::string line;
    std::getline(in, line);  // the field names
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            f.push_back(line.substr(start, tab - start));
        f.push_back(line.substr(start));
        rows.push_back(f);
    }
    return rows;
}

std::string trimmed(const std::string& s) {
    const std::size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

class MapInfoSource : public ::testing::TestWithParam<const char*> {
protected:
    kel_owned<kel_data_import> open() {
        kel_owned<kel_data_import> d =
            file_source(kel_source_type::mapinfo, fixture(std::string("data/sources/mapinfo/regions.") + GetParam()));
        EXPECT_TRUE(d->open_source());
        return d;
    }
    catalogue_scope catalogue;
};

TEST_P(MapInfoSource, FullReadMatchesGdal) {
    const auto expected = reference(std::string("regions_") + GetParam() + ".tsv");
    ASSERT_EQ(expected.size(), 6u);
    kel_owned<kel_data_import> d = open();
    // id and name as texts, population as an integer, density and the
    // coordinates as reals.
    choose(d.get(), {5, 10, 1, 2, 2, 2});
    ASSERT_TRUE(d->read_selected(nullptr, 1));
    kel_array_set* data = d->data_table();
    ASSERT_EQ(data->column(1)->count(), expected.size());
    for (std::uint32_t r = 1; r <= expected.size(); ++r) {
        const auto& row = expected[r - 1];
        SCOPED_TRACE(row[0]);
        kel_owned<kel_string> key(kel_data_import::make_id_key(str(row[0].c_str()).get(), true));
        EXPECT_EQ(cell(data, r, 1), key->get_utf8());
        EXPECT_EQ(cell(data, r, 2), trimmed(row[1]));
        char* end = nullptr;
        const long population = std::strtol(row[2].c_str(), &end, 10);
        const bool is_number = end != row[2].c_str();
        EXPECT_EQ(data->column(3)->get_int(r), is_number ? population : 0);
        EXPECT_EQ(d->cell_states()->get_char(r, 3), is_number ? 0 : 1);
        for (std::uint32_t c = 4; c <= 6; ++c) {
            EXPECT_EQ(data->column(c)->get_double(r), std::strtod(row[c - 1].c_str(), nullptr)) << c;
            EXPECT_EQ(d->cell_states()->get_char(r, c), 0);
        }
    }
    // Texts that fit code page 1252 are held in it.
    EXPECT_EQ(data->get_string(1, 2)->charset_id(), kel_charset_win);
}

TEST_P(MapInfoSource, IdTableAndIdColumn) {
    kel_owned<kel_data_import> d = open();
    choose(d.get(), {5, 0, 1});
    ASSERT_TRUE(d->read_selected(id_table({"75", "44", "-12"}).get(), 1));
    EXPECT_EQ(rows_of(d->data_table()), (std::vector<std::string>{"75|2165423", "44|-12", "-12|0"}));
    // Without an id column every feature is read, the empty id included.
    ASSERT_TRUE(d->read_selected(nullptr, 0));
    EXPECT_EQ(d->data_table()->column(1)->count(), 6u);
    // An id column beyond the table's fields reads no row.
    EXPECT_FALSE(d->read_selected(nullptr, 7));
    // Reads may be repeated: the features are walked from the start.
    ASSERT_TRUE(d->read_selected(nullptr, 1));
    EXPECT_EQ(d->data_table()->column(1)->count(), 6u);
    // A MapInfo table has no preview.
    EXPECT_EQ(d->read_first_rows(10), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Forms, MapInfoSource, ::testing::Values("tab", "mif"));

}  // namespace
