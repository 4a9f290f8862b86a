// The column wizard's rules without its window: the preview of the first
// rows of text, dBase and Excel sources (the county fixtures), the
// refusals, and the numbering of the chosen columns as a table.
#include "modules/input/dat/datcol_model.h"

#include <gtest/gtest.h>

#include "tests/modules/input/input_support.h"
#include "tests/modules/input/panels/panel_test_support.h"
#include "tests/support/scratch_folder.h"

namespace {

using input_test::fixture;
using panel_test::native;

TEST(DatcolModel, TheSourceKindComesFromTheName) {
    for (const auto& [name, kind] : {std::pair{"a.dbf", tq_datcol_source::dbase},
                                     {"A.DBF", tq_datcol_source::dbase},
                                     {"book.xls", tq_datcol_source::excel},
                                     {"book.Xls", tq_datcol_source::excel},
                                     {"table.txt", tq_datcol_source::text},
                                     {"table", tq_datcol_source::text}}) {
        kel_owned<kel_path> p = native(std::string("/data/") + name);
        EXPECT_EQ(tq_datcol_source_of(p.get()), kind) << name;
    }
}

TEST(DatcolModel, PreviewsShowTheFirstThirtyRowsOfEachSource) {
    const struct {
        const char* file;
        const char* sheet;
        tq_datcol_source kind;
        std::uint32_t columns;
        bool titles;          // the first row holds the column titles (the field names in dBase)
        std::uint32_t bir74;  // 0-based
    } cases[] = {{"nc_indicators.txt", "", tq_datcol_source::text, 6, true, 2},
                 {"nc_indicators.dbf", "", tq_datcol_source::dbase, 6, true, 2},
                 {"nc_indicators.xls", "indicators", tq_datcol_source::excel, 6, true, 2},
                 {"nc_two_sheets.xls", "births", tq_datcol_source::excel, 3, true, 1},
                 {"nc_two_sheets.xls", "indicators", tq_datcol_source::excel, 6, true, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.sheet);
        kel_owned<kel_path> file = native(fixture(c.file));
        tq_datcol_preview preview;
        ASSERT_EQ(preview.read(file.get(), c.sheet), nullptr);
        EXPECT_EQ(preview.source(), c.kind);
        ASSERT_EQ(preview.column_count(), c.columns);
        ASSERT_EQ(preview.rows().size(), 30u) << "only the first 30 rows, whatever the size of the file";
        const std::size_t ashe = c.titles ? 1 : 0;
        if (c.titles) {
            EXPECT_EQ(preview.rows()[0][0], "id");
            EXPECT_EQ(preview.rows()[0][c.bir74], "BIR74");
        }
        EXPECT_EQ(preview.rows()[ashe][0], "37009-Ashe");
        EXPECT_EQ(std::stod(preview.rows()[ashe][c.bir74]), 1091);
        EXPECT_EQ(preview.rows()[ashe + 1][0], "37005-Alleghany");
    }
}

// The counties' own attribute table: its field names above its records,
// its numbers in their shortest form; which columns hold numbers, and the
// column a page first shows when numbers are read.
TEST(DatcolModel, ADbaseTableShowsItsNamesAndItsNumbersShort) {
    kel_owned<kel_path> file = native(ostrel_test::fixture_file("modules/quant/nc.dbf"));
    tq_datcol_preview preview;
    ASSERT_EQ(preview.read(file.get(), ""), nullptr);
    ASSERT_EQ(preview.column_count(), 14u);
    ASSERT_EQ(preview.rows().size(), 30u);
    EXPECT_EQ(preview.rows()[0],
              (std::vector<std::string>{"AREA", "PERIMETER", "CNTY_", "CNTY_ID", "NAME", "FIPS", "FIPSNO", "CRESS_ID",
                                        "BIR74", "SID74", "NWBIR74", "BIR79", "SID79", "NWBIR79"}));
    EXPECT_EQ(preview.rows()[1], (std::vector<std::string>{"0.114", "1.442", "1825", "1825", "Ashe", "37009", "37009",
                                                           "5", "1091", "1", "10", "1364", "0", "19"}));
    std::vector<bool> numbers;
    for (std::uint32_t c = 0; c < 14; ++c) numbers.push_back(preview.holds_numbers(c));
    EXPECT_EQ(numbers,
              (std::vector<bool>{true, true, true, true, false, true, true, true, true, true, true, true, true, true}));
    EXPECT_FALSE(preview.holds_numbers(14));

    // A file's data columns count from its identifiers (0); a text column
    // gives way to the first column of numbers.
    EXPECT_EQ(tq_datcol_number_data(preview, 4, 0, false), 1u) << "NAME: PERIMETER instead";
    EXPECT_EQ(tq_datcol_number_data(preview, 8, 0, false), 8u) << "BIR74 stays";

    kel_owned<kel_path> text = native(fixture("nc_indicators.txt"));
    ASSERT_EQ(preview.read(text.get(), ""), nullptr);
    EXPECT_FALSE(preview.holds_numbers(1)) << "the names";
    EXPECT_TRUE(preview.holds_numbers(5)) << "SID79, with a missing \"----\"";
    EXPECT_EQ(tq_datcol_number_data(preview, 1, 0, false), 2u);
    // A sheet counts from 1 and never gives its identifier column.
    kel_owned<kel_path> book = native(fixture("nc_indicators.xls"));
    ASSERT_EQ(preview.read(book.get(), "indicators"), nullptr);
    EXPECT_EQ(tq_datcol_number_data(preview, 2, 1, true), 3u) << "names (2) give way to BIR74 (3)";
    EXPECT_EQ(tq_datcol_number_data(preview, 4, 1, true), 4u);
    // A table without numbers keeps the column chosen.
    kel_owned<kel_path> ids = native(fixture("nc_ids.txt"));
    ASSERT_EQ(preview.read(ids.get(), ""), nullptr);
    EXPECT_EQ(tq_datcol_number_data(preview, 1, 0, false), 1u);
    // A number too wide for its dBase field ("*****") or a stray text does
    // not make a column of numbers a text column; half texts do.
    scratch_folder folder;
    kel_owned<kel_path> mixed = native(folder.write(
        "mixed.txt", "id\tname\tpop\thalf\nA\tAruba\t103065\t1\nB\tAngola\t*****\tx\nC\tAland\t27153\t----\n"));
    ASSERT_EQ(preview.read(mixed.get(), ""), nullptr);
    EXPECT_FALSE(preview.holds_numbers(1));
    EXPECT_TRUE(preview.holds_numbers(2));
    EXPECT_FALSE(preview.holds_numbers(3));
    EXPECT_EQ(tq_datcol_number_data(preview, 1, 0, false), 2u);
}

TEST(DatcolModel, UnreadableAndOneColumnSourcesAreRefused) {
    const struct {
        std::string file;
        const char* sheet;
        const char* refusal;
    } cases[] = {{fixture("nc_one_column.txt"), "", "uid_cmpdattype_colfail"},
                 {fixture("nc_damaged.dbf"), "", "err_dat_read_file"},
                 {fixture("nc_indicators.xls"), "no such sheet", "err_dat_read_file"},
                 {fixture("nc_indicators.xls"), "", "err_dat_read_file"},
                 {"/nonexistent/births.txt", "", "err_dat_read_file"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        kel_owned<kel_path> file = native(c.file);
        tq_datcol_preview preview;
        const char* refusal = preview.read(file.get(), c.sheet);
        EXPECT_STREQ(refusal ? refusal : "", c.refusal);
        EXPECT_TRUE(preview.rows().empty());
    }
    tq_datcol_preview preview;
    EXPECT_STREQ(preview.read(nullptr, ""), "err_dat_read_file");
}

// An empty file is said to be empty, naming it, by the reader of its
// kind: nothing at all, or for a text file a byte order mark and blank
// lines. A dBase file of blanks is no empty dBase file.
TEST(DatcolModel, AnEmptyFileIsSaidToBeEmpty) {
    const struct {
        const char* name;
        std::string bytes;
        const char* sheet;
        const char* refusal;
        const char* said;
    } cases[] = {
        {"empty.txt", "", "", "err_dat_file_empty", "The file 'empty.txt' is empty"},
        {"blank.txt", "\xEF\xBB\xBF\n\r\n \t\n", "", "err_dat_file_empty", "The file 'blank.txt' is empty"},
        {"wide.txt", std::string("\xFF\xFE\r\0\n\0", 6), "", "err_dat_file_empty", "The file 'wide.txt' is empty"},
        {"empty.dbf", "", "", "err_dat_file_empty", "The file 'empty.dbf' is empty"},
        {"empty.xls", "", "Sheet1", "err_dat_file_empty", "The file 'empty.xls' is empty"},
        {"blank.dbf", "\n\n", "", "err_dat_read_file", "Error while reading the file"},
    };
    scratch_folder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kel_owned<kel_path> file = native(folder.write(c.name, c.bytes));
        tq_datcol_preview preview;
        const char* refusal = preview.read(file.get(), c.sheet);
        EXPECT_STREQ(refusal ? refusal : "", c.refusal);
        EXPECT_EQ(preview.refusal(), c.said);
        EXPECT_TRUE(preview.rows().empty());
    }
    // A success leaves no refusal.
    kel_owned<kel_path> file = native(folder.write("t.txt", "id\tpop\nA\t1\n"));
    tq_datcol_preview preview;
    ASSERT_EQ(preview.read(file.get(), ""), nullptr);
    EXPECT_EQ(preview.refusal(), "");
}

TEST(DatcolModel, TheColumnsShownAndReadBackAsATable) {
    // Identifier page: out of range becomes 1.
    EXPECT_EQ(tq_datcol_shown_id(0, 6), 1u);
    EXPECT_EQ(tq_datcol_shown_id(7, 6), 1u);
    EXPECT_EQ(tq_datcol_shown_id(3, 6), 3u);
    const struct {
        std::uint32_t chosen, id_column, columns;
        bool with_id_page;
        std::uint32_t shown;
    } shown[] = {
        {1, 1, 6, true, 2},  // Excel: data 1 on the identifiers gives way to 2
        {2, 2, 6, true, 1},  // ... and identifier 2 sends it to 1
        {0, 1, 6, true, 2},  {9, 3, 6, true, 1},  {4, 1, 6, true, 4},
        {1, 0, 6, false, 1},  // a file: 1 names its second column
        {0, 0, 6, false, 1}, {6, 0, 6, false, 1}, {5, 0, 6, false, 5},
    };
    for (const auto& c : shown)
        EXPECT_EQ(tq_datcol_shown_data(c.chosen, c.id_column, c.columns, c.with_id_page), c.shown)
            << c.chosen << " " << c.id_column << " " << c.with_id_page;
    EXPECT_EQ(tq_datcol_read_data(2, 1, true), 3u) << "Excel: 1-based";
    EXPECT_EQ(tq_datcol_read_data(-1, 1, true), 2u);
    EXPECT_EQ(tq_datcol_read_data(-1, 3, true), 1u);
    EXPECT_EQ(tq_datcol_read_data(2, 0, false), 2u) << "a file: 0-based, BIR74 is 2";
    EXPECT_EQ(tq_datcol_read_data(-1, 0, false), 2u);
    EXPECT_EQ(tq_datcol_read_id(1), 2u);
    EXPECT_EQ(tq_datcol_read_id(-1), 1u);
    // Range selections: the clicked column, or where a drag from the
    // cursor's column ended; never the identifiers of a file.
    EXPECT_EQ(tq_datcol_range_column(3, 3, 1, false), 3);
    EXPECT_EQ(tq_datcol_range_column(1, 4, 1, false), 4);
    EXPECT_EQ(tq_datcol_range_column(2, 4, 4, false), 2);
    EXPECT_EQ(tq_datcol_range_column(0, 0, 2, true), 1);
    EXPECT_EQ(tq_datcol_range_column(0, 0, 2, false), 0);
}

}  // namespace
