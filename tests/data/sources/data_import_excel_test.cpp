// Excel sheets as data sources: the sheet names (Unicode names whole), the
// preview's rows and columns, the full read compared with the values xlrd
// reads from the same workbook, id keys and the id table, and sheets that
// are not there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/data/excel/biff_builder.h"
#include "tests/data/excel/xlrd_reference.h"
#include "tests/data/sources/data_import_support.h"
#include "tests/support/scratch_folder.h"

using namespace data_import_test;

namespace {

// The cells of one sheet of an xlrd reference file: (row, column) -> kind
// and value.
std::map<std::pair<int, int>, xlrd_reference::ref_cell> reference_sheet(const std::string& ref,
                                                                        const std::string& sheet) {
    std::map<std::pair<int, int>, xlrd_reference::ref_cell> cells;
    int version = 0;
    for (const xlrd_reference::ref_sheet& s : xlrd_reference::load_reference(ref, version))
        if (s.name == sheet)
            for (const xlrd_reference::ref_cell& c : s.cells) cells[{c.row, c.column}] = c;
    return cells;
}

const std::string types_book = fixture("data/excel/biff8_types.xls");
const std::string types_ref = fixture("data/excel/biff8_types.ref");

class ExcelSource : public ::testing::Test {
protected:
    kel_owned<kel_data_import> open(const std::string& file, const char* sheet) {
        kel_owned<kel_data_import> d = file_source(kel_source_type::excel, file);
        EXPECT_TRUE(d->set_sheet_name(str(sheet).get()));
        EXPECT_TRUE(d->open_source()) << file;
        return d;
    }
    catalogue_scope catalogue;
    scratch_folder folder;
};

TEST_F(ExcelSource, SheetNamesInWorkbookOrder) {
    kel_owned<kel_data_import> d = open(types_book, "");
    // Visible worksheets only; names outside code page 1252 whole.
    EXPECT_EQ(strings_of(d->sheet_names()), (std::vector<std::string>{"Données é", "Δεδομένα", "数据", "Ünïcödé"}));
    EXPECT_EQ(d->sheet_names()->get_string(1)->charset_id(), kel_charset_win);
    EXPECT_EQ(d->sheet_names()->get_string(2)->charset_id(), kel_charset_unicode);
    // Opening again starts a new list.
    ASSERT_TRUE(d->open_source());
    EXPECT_EQ(d->sheet_names()->count(), 4u);
}

TEST_F(ExcelSource, PreviewRowsAndColumns) {
    kel_owned<kel_data_import> d = open(types_book, "Δεδομένα");
    kel_owned<kel_array_set> preview(d->read_first_rows(12));
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->count(), 2u);
    ASSERT_EQ(rows_of(preview.get()).size(), 12u);
    EXPECT_EQ(rows_of(preview.get())[0], "κλειδί|τιμή");
    EXPECT_EQ(rows_of(preview.get())[3], "Περιοχή 03|4.5");
    // More rows asked than the sheet has: all of them.
    preview.reset(d->read_first_rows(40));
    EXPECT_EQ(rows_of(preview.get()).size(), 30u);

    // A sheet whose cells leave gaps: every cell of the rows read is a text.
    EXPECT_TRUE(d->set_sheet_name(str("Données é").get()));
    preview.reset(d->read_first_rows(30));
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->count(), 12u);
    const auto rows = rows_of(preview.get());
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[5], "A1|-2.75e+300| 100000|3.14|TRUE|----|36526|||||");  // a MULRK integer
    EXPECT_EQ(rows[6], "|||||||||||");

    // Names are compared exactly.
    EXPECT_TRUE(d->set_sheet_name(str("δεδομένα").get()));
    EXPECT_EQ(d->read_first_rows(30), nullptr);
    EXPECT_TRUE(d->set_sheet_name(str("Hidden").get()));
    EXPECT_EQ(d->read_first_rows(30), nullptr);
}

TEST_F(ExcelSource, FullReadMatchesTheReference) {
    for (const char* sheet : {"Δεδομένα", "数据"}) {
        SCOPED_TRACE(sheet);
        const auto cells = reference_sheet(types_ref, sheet);
        kel_owned<kel_data_import> d = open(types_book, sheet);
        d->set_has_header(true);
        choose(d.get(), {5, 2});
        ASSERT_TRUE(d->read_selected(nullptr, 1));
        kel_array_set* data = d->data_table();
        int rows = 0;
        for (const auto& [place, c] : cells)
            if (place.second == 0 && place.first > 0) ++rows;
        ASSERT_EQ(data->column(1)->count(), std::uint32_t(rows));
        for (int r = 1; r <= rows; ++r) {
            const xlrd_reference::ref_cell& id = cells.at({r, 0});
            kel_owned<kel_string> key(kel_data_import::make_id_key(str(id.value.c_str()).get(), true));
            EXPECT_EQ(cell(data, r, 1), key->get_utf8()) << r;
            EXPECT_EQ(d->cell_states()->get_char(r, 1), 0);
            // A row without a value cell has the state 1 and the value 0.
            const auto value = cells.find({r, 1});
            const bool has_value = value != cells.end();
            EXPECT_EQ(data->column(2)->get_double(r),
                      has_value ? std::strtod(value->second.value.c_str(), nullptr) : 0.0)
                << r;
            EXPECT_EQ(d->cell_states()->get_char(r, 2), has_value ? 0 : 1) << r;
        }
    }
}

TEST_F(ExcelSource, IdsOfTheTypesSheet) {
    kel_owned<kel_data_import> d = open(types_book, "Données é");
    d->set_has_header(true);
    choose(d.get(), {5, 0, 1, 2});
    // Row 6 has no cell and is left out; numbers and errors have texts. The
    // integers of row 7 come from a MULRK record, whose texts begin with a
    // blank: " -5" has the key " ", trimmed to nothing.
    ASSERT_TRUE(d->read_selected(nullptr, 1));
    EXPECT_EQ(rows_of(d->data_table()),
              (std::vector<std::string>{"75|7|2.5", "07|-12|1.25", "-3|536870911|-0.07", "12|0|12.5", "A1|100000|3.14",
                                        "|1|4", "0.25|2|3.25", "#DIV/0!|0|0"}));
    EXPECT_EQ(d->cell_states()->get_char(8, 2), 1);  // "#REF!" is no integer
    ASSERT_TRUE(d->read_selected(id_table({"75", "12", "-3"}).get(), 1));
    EXPECT_EQ(d->data_table()->column(1)->count(), 3u);
    EXPECT_EQ(cell(d->data_table(), 2, 1), "-3");
}

TEST_F(ExcelSource, EmptyIdTextsAndShortRows) {
    // A built workbook: an empty text id, a row shorter than the sheet, and
    // a 16-bit text of 3 characters.
    using namespace biff;
    const std::string records = label8(0, 0, "a") + number(0, 1, 1) + number(0, 3, 9) + label8(1, 0, "") +
                                number(1, 1, 2) + label8(2, 0, "b") + label8(3, 0, "Łód") + number(3, 1, 4);
    const std::string file = folder.write("built.xls", compound_with("Workbook", workbook({{"S", records}})));
    kel_owned<kel_data_import> d = open(file, "S");
    choose(d.get(), {5, 2, 0, 0, 0, 2});  // column 6 lies beyond the sheet
    ASSERT_TRUE(d->read_selected(nullptr, 1));
    EXPECT_EQ(rows_of(d->data_table()), (std::vector<std::string>{"a|1|0", "b|0|0", "Łód|4|0"}));
    EXPECT_EQ(rows_of(d->cell_states()), (std::vector<std::string>{"0|0|1", "0|1|1", "0|0|1"}));
    EXPECT_EQ(d->data_table()->get_string(3, 1)->length(), 3u);
    // An id column beyond the sheet reads nothing.
    EXPECT_FALSE(d->read_selected(nullptr, 5));
    // Without an id column the empty text is a value.
    ASSERT_TRUE(d->read_selected(nullptr, 0));
    EXPECT_EQ(d->data_table()->column(1)->count(), 4u);
}

}  // namespace
