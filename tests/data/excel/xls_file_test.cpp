// The Excel front-end: sheet lists, titles and previews, typed column and
// matrix reads with their identifiers and unavailable flags, and the
// messages of each failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/containers/list_view.h"
#include "base/io/path.h"
#include "base/text/string.h"
#include "catalogue/local.h"
#include "data/excel/xls_file.h"
#include "tests/data/excel/biff_builder.h"
#include "tests/data/sources/table_test_support.h"
#include "tests/support/fixtures.h"
#include "tests/support/scratch_folder.h"

namespace {

// Each test gets its own scratch folder and file counter, while the message catalogue is shared by
// the suite. Workbooks are built as bytes, written to a file and opened through the front-end, so
// the container and the file access are tested along with the reading.
class XlsFile : public ::testing::Test {
protected:
    static void SetUpTestSuite() { catalogue = kel_create<kel_local>(kel_local::table_for_language("en")); }
    static void TearDownTestSuite() {
        kel_object::discard(catalogue);
        catalogue = nullptr;
    }

    // A workbook file made of the sheets, opened by a new front-end.
    kel_owned<kel_xls_file> open_sheets(const std::vector<biff::sheet>& sheets, const std::string& globals = "") {
        // The counter gives book1.xls, book2.xls and so on, so a test that opens a second workbook
        // does not write over the file of a first one still open.
        const std::string path = folder.write("book" + std::to_string(++files) + ".xls",
                                              biff::compound_with("Workbook", biff::workbook(sheets, globals)));
        return open_file(path);
    }
    kel_owned<kel_xls_file> open_file(const std::string& native) {
        kel_owned<kel_xls_file> file = kel_make<kel_xls_file>();
        kel_owned<kel_path> path = kel_make<kel_path>();
        // EXPECT, not ASSERT: a fatal check returns without a value, which a function with a
        // result cannot do. The caller gets the front-end even when opening failed, and later
        // checks on it will show that.
        EXPECT_TRUE(file && path && path->set_native_text(native.c_str()));
        if (file) {
            EXPECT_TRUE(file->open(path.get())) << native;
        }
        return file;
    }

    static inline kel_local* catalogue = nullptr;
    scratch_folder folder;
    int files = 0;
};

// The string belongs to the returned owner. In a call such as str("Data").get() it lives until the
// end of the full statement, so the pointer must not be kept beyond that.
kel_owned<kel_string> str(const char* utf8) {
    kel_owned<kel_string> s = kel_make<kel_string>();
    EXPECT_TRUE(s->set_utf8(utf8));
    return s;
}

// Takes the list over: it discards each string once its text is copied, then the list itself, so
// the caller must not touch either afterwards. A null list gives an empty vector, the same as an
// empty list.
std::vector<std::string> texts_of(kel_list* list) {
    std::vector<std::string> out;
    if (!list) return out;
    for (kel_string* s : kel_list_view<kel_string>(list)) {
        out.push_back(s->get_utf8());
        kel_object::discard(s);
    }
    kel_object::discard(list);
    return out;
}

// Reads the messages in place and discards nothing, unlike texts_of(), because the list still
// belongs to the front-end and is looked at again after later calls.
std::vector<std::string> xls_messages(const kel_error& e) {
    std::vector<std::string> out;
    for (kel_string* message : kel_list_view<kel_string>(e.messages)) out.push_back(message->get_utf8());
    return out;
}

std::string details_of(const kel_error& e) {
    kel_owned<kel_string> copy = kel_make<kel_string>();
    copy->assign(e.details);
    return copy->get_utf8();
}

std::vector<std::string> id_texts(const kel_xls_file& f) {
    std::vector<std::string> out;
    for (std::uint32_t i = 1; i <= f.ids->count(); ++i) out.push_back(f.ids->get_string(i)->get_utf8());
    return out;
}

// ---------------------------------------------------------------- the xlwt workbook

TEST_F(XlsFile, SheetsTitlesAndPreviewOfARealWorkbook) {
    kel_owned<kel_xls_file> f = open_file(ostrel_test::fixture_file("data/excel/biff8_types.xls"));
    ASSERT_TRUE(f && f->is_open());

    kel_list* names = f->get_sheet_names();
    ASSERT_TRUE(names);
    // Names beyond code page 1252 stay whole, in Unicode.
    auto* first = kel_list_view<kel_string>(names).first();
    // Both pointers are borrowed from the list, whose positions count from 1. They must be used
    // before texts_of() below discards the strings with the list.
    auto* second = kel_list_view<kel_string>(names).at(2);
    EXPECT_EQ(first->charset_id(), kel_charset_win);
    EXPECT_EQ(second->charset_id(), kel_charset_unicode);
    EXPECT_EQ(texts_of(names), (std::vector<std::string>{"Données é", "Δεδομένα", "数据", "Ünïcödé"}));

    auto titles = texts_of(f->get_column_titles(str("Données é").get()));
    ASSERT_EQ(titles.size(), 12u);  // up to the greatest column of the sheet
    EXPECT_EQ(titles[0], "id");
    EXPECT_EQ(titles[6], "date");
    EXPECT_EQ(titles[11], "");

    // The rows come as one flat list, row after row. The last argument puts a "line n" text before
    // each row, so 3 rows of 2 columns give 9 texts.
    auto rows = texts_of(f->get_first_rows(str("Δεδομένα").get(), 3, true));
    EXPECT_EQ(rows, (std::vector<std::string>{"line 1", "κλειδί", "τιμή", "line 2", "Περιοχή 01", "1.5", "line 3",
                                              "Περιοχή 02", "3"}));
    EXPECT_EQ(texts_of(f->get_first_rows(str("Ünïcödé").get(), 50, false)), (std::vector<std::string>{"only", "42"}));

    ASSERT_TRUE(f->read_columns(str("Δεδομένα").get(), true, 1, 2, kel_array::type_double, 0));
    ASSERT_EQ(f->ids->count(), 29u);
    EXPECT_EQ(f->ids->get_string(29)->get_utf8(), std::string("Περιοχή 29"));
    EXPECT_DOUBLE_EQ(f->reals->get_double(29), 43.5);

    // The 20,000-character string crossing several CONTINUE records.
    auto long_rows = texts_of(f->get_first_rows(str("数据").get(), 1, false));
    ASSERT_EQ(long_rows.size(), 2u);
    ASSERT_EQ(long_rows[0].size(), 20000u);
    // Both the length and the tail matter: in an alphabet repeated to 20,000 letters, position
    // 19990 is a w, because 19990 is 768 * 26 + 22. A character lost or an option byte taken in at
    // a record break would shift this.
    EXPECT_EQ(long_rows[0].substr(19990), "wxyzabcdef");
}

// ---------------------------------------------------------------- columns

std::vector<biff::sheet> typed_sheet() {
    using namespace biff;
    // Row 0 holds the titles and rows 1 to 6 the data. Row 3 has no identifier and is left out of
    // the reads, so with the header set results 1 to 5 stand for sheet rows 1, 2, 4, 5 and 6; the
    // tests below depend on this numbering.
    std::string r;
    const char* titles[] = {"id", "int", "real", "text", "path"};
    for (int c = 0; c < 5; ++c) r += label8(0, std::uint16_t(c), titles[c]);
    // row 1: the common case
    r += label8(1, 0, "75 - Paris") + number(1, 1, 12.5) + label8(1, 2, "3,5") + label8(1, 3, "----") +
         label8(1, 4, "C:\\data\\a.txt");
    // row 2: missing marks and empty cells
    r += label8(2, 0, "07-Somme") + label8(2, 1, "----") + rk(2, 2, rk_int(225, true)) + label8(2, 3, "Ωmega");
    // row 3: no identifier: left out everywhere
    r += blank(3, 0) + number(3, 1, 99);
    // row 4: a negative identifier, MULRK values
    r += label8(4, 0, "-3") + mulrk(4, 1, {rk_int(-7), rk_int(8)}) + label8(4, 3, "x") + label8(4, 4, "rel\\b.txt");
    // row 5: an all-blank identifier; texts that are no numbers
    r += label8(5, 0, "   ") + label8(5, 1, "abc") + boolerr(5, 2, 1, false);
    // row 6: an empty identifier text
    r += label8(6, 0, "") + number(6, 1, -1e10) + number(6, 2, 1e-7);
    return {{"Data", r}};
}

TEST_F(XlsFile, ColumnsOfEveryType) {
    kel_owned<kel_xls_file> f = open_sheets(typed_sheet());
    const kel_owned<kel_string> sheet = str("Data");
    // Rows 5 and 6 both lack a usable identifier but are kept: blanks trim down to "", while an
    // empty text becomes "?". The 07 stays a text and keeps its zero.
    const std::vector<std::string> ids = {"75", "07", "-3", "", "?"};

    ASSERT_TRUE(f->read_columns(sheet.get(), true, 1, 2, kel_array::type_int, 0));
    EXPECT_EQ(id_texts(*f), ids);
    ASSERT_EQ(f->integers->count(), 5u);
    ASSERT_EQ(f->unavailable->count(), 5u);
    // 12.5 loses its fraction, and -7 reads as a number although its MULRK text starts with a
    // blank. An unavailable entry still takes its place with a 0, so the arrays stay in step with
    // the identifiers.
    const std::int32_t ints[] = {12, 0, -7, 0, 0};
    const char int_gaps[] = {0, 1, 0, 1, 1};  // "----", "abc", and -1e10 beyond 32 bits
    for (std::uint32_t i = 1; i <= 5; ++i) {
        EXPECT_EQ(f->integers->get_int(i), ints[i - 1]) << i;
        EXPECT_EQ(f->unavailable->get_char(i), int_gaps[i - 1]) << i;
    }

    ASSERT_TRUE(f->read_columns(sheet.get(), true, 1, 3, kel_array::type_double, 0));
    EXPECT_EQ(f->integers->count(), 0u);  // each read starts empty
    // The text "3,5" is read with its comma as 3.5, 225 hundredths give 2.25, and a boolean counts
    // as no number.
    const double reals[] = {3.5, 2.25, 8, 0, 1e-7};
    const char real_gaps[] = {0, 0, 0, 1, 0};
    for (std::uint32_t i = 1; i <= 5; ++i) {
        EXPECT_DOUBLE_EQ(f->reals->get_double(i), reals[i - 1]) << i;
        EXPECT_EQ(f->unavailable->get_char(i), real_gaps[i - 1]) << i;
    }

    ASSERT_TRUE(f->read_columns(sheet.get(), true, 1, 4, kel_array::type_string, 0));
    ASSERT_EQ(f->texts->count(), 5u);
    EXPECT_EQ(f->texts->get_string(1), nullptr);  // "----" is unavailable for texts too
    EXPECT_EQ(f->unavailable->get_char(1), 1);
    EXPECT_EQ(std::string(f->texts->get_string(2)->get_utf8()), "Ωmega");
    EXPECT_EQ(std::string(f->texts->get_string(3)->get_utf8()), "x");
    EXPECT_EQ(f->unavailable->get_char(5), 1);

    ASSERT_TRUE(f->read_columns(sheet.get(), true, 1, 5, kel_array::type_path, 0));
    ASSERT_EQ(f->paths->count(), 5u);
    ASSERT_TRUE(f->paths->get_path(1));
    EXPECT_EQ(std::string(f->paths->get_path(1)->get_windows_text()), "C:\\data\\a.txt");
    // Entry 3 is sheet row 4, "rel\b.txt", which has no drive or root; entry 2 is unavailable
    // because row 2 has no cell in this column.
    EXPECT_TRUE(f->paths->get_path(3)->is_relative());
    EXPECT_EQ(f->unavailable->get_char(2), 1);

    // Without the header, row 0 is a row like the others.
    ASSERT_TRUE(f->read_columns(sheet.get(), false, 1, 2, kel_array::type_int, 0));
    // The title row adds one entry, and row 3 stays left out as before, hence 6 and not 7.
    EXPECT_EQ(f->ids->count(), 6u);
    EXPECT_EQ(f->ids->get_string(1)->get_utf8(), std::string("id"));
    EXPECT_EQ(f->unavailable->get_char(1), 1);
}

// Text cells holding numbers without their integer digits read as
// numbers; the others are counted with their rows (as the sheet numbers
// them, the title row 1).
TEST_F(XlsFile, NumberTextsOfTextCells) {
    using namespace biff;
    const std::vector<number_text_case>& cases = number_text_cases();
    std::string r = label8(0, 0, "id") + label8(0, 1, "value");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Case i goes to sheet row i + 1, below the titles. As the result arrays count from 1, it
        // is entry i + 1 there too, provided that each row keeps its identifier.
        const auto row = static_cast<std::uint16_t>(i + 1);
        r += label8(row, 0, ("r" + std::to_string(i)).c_str()) + label8(row, 1, cases[i].text);
    }
    kel_owned<kel_xls_file> f = open_sheets({{"Data", r}});
    const kel_owned<kel_string> sheet = str("Data");
    for (const std::int16_t type : {kel_array::type_double, kel_array::type_int}) {
        SCOPED_TRACE(type);
        ASSERT_TRUE(f->read_columns(sheet.get(), true, 1, 2, type, 0));
        ASSERT_EQ(f->ids->count(), cases.size());
        expect_number_texts_read(*f->unavailable, type == kel_array::type_double ? *f->reals : *f->integers,
                                 type == kel_array::type_double, f->unread_numbers);
    }
}

TEST_F(XlsFile, ColumnNumbersAndOtherRefusals) {
    kel_owned<kel_xls_file> f = open_sheets(typed_sheet());
    const kel_owned<kel_string> sheet = str("Data");
    // The last column (number 5, the greatest index 4 plus one) is read;
    // a column in which only some rows have a cell gives the others as
    // unavailable.
    ASSERT_TRUE(f->read_columns(sheet.get(), true, 1, 5, kel_array::type_double, 0));
    EXPECT_EQ(f->ids->count(), 5u);
    EXPECT_EQ(f->reals->count(), 5u);
    // No path text is a number and the other rows have no cell here, so the read succeeds with
    // five gaps: a column without values is not an error.
    for (std::uint32_t i = 1; i <= 5; ++i) EXPECT_EQ(f->unavailable->get_char(i), 1);

    struct refusal {
        const char* what;
        const char* sheet;
        std::uint16_t id_column, value_column;
        std::int16_t type;
        std::vector<std::string> messages;
    };
    // The sheet has 5 columns counted from 1, so 6, 9 and 0 are all refused. Sheet names are
    // matched with their case, "data" not being "Data". An unknown type fails without a message.
    const refusal cases[] = {
        {"past the last column", "Data", 1, 6, 2, {"read EXCEL: Error in the number of columns"}},
        {"identifier column beyond", "Data", 9, 2, 2, {"read EXCEL: Error in the number of columns"}},
        {"column 0", "Data", 0, 2, 2, {"read EXCEL: Error in the number of columns"}},
        {"no such sheet", "data", 1, 2, 2, {"read EXCEL: The file doesn't have any sheet with the specified name"}},
        {"unknown type", "Data", 1, 2, 3, {}},
    };
    for (const refusal& c : cases) {
        EXPECT_FALSE(f->read_columns(str(c.sheet).get(), true, c.id_column, c.value_column, c.type, 0)) << c.what;
        EXPECT_EQ(xls_messages(*f), c.messages) << c.what;
        // The successful read above left five identifiers, so a refusal must empty the array and
        // not just return false.
        EXPECT_EQ(f->ids->count(), 0u) << c.what;
    }
    // An identifier column without a text.
    kel_owned<kel_xls_file> g = open_sheets({{"S", biff::blank(0, 0) + biff::blank(1, 0) + biff::number(1, 1, 2)}});
    EXPECT_FALSE(g->read_columns(str("S").get(), false, 1, 2, kel_array::type_double, 0));
    EXPECT_EQ(xls_messages(*g), (std::vector<std::string>{"read EXCEL: Error while loading the identifiers"}));

    // Closed: false or null at once, without a message.
    f->close();
    EXPECT_FALSE(f->read_columns(sheet.get(), true, 1, 2, kel_array::type_double, 0));
    EXPECT_EQ(f->get_sheet_names(), nullptr);
    EXPECT_EQ(f->get_first_rows(sheet.get(), 5, true), nullptr);
    EXPECT_TRUE(xls_messages(*f).empty());
}

TEST_F(XlsFile, TitlesAndPreviewErrors) {
    kel_owned<kel_xls_file> f = open_sheets({{"Data", biff::label8(0, 0, "a") + biff::number(1, 1, 2)}, {"Empty", ""}});
    EXPECT_EQ(texts_of(f->get_column_titles(str("Data").get())), (std::vector<std::string>{"a", ""}));
    // The two cells are (0, 0) and (1, 1), so the sheet is 2 by 2 and the positions without a cell
    // are filled with empty texts.
    EXPECT_EQ(texts_of(f->get_first_rows(str("Data").get(), 5, false)), (std::vector<std::string>{"a", "", "", "2"}));

    EXPECT_EQ(f->get_first_rows(str("Data").get(), 0, true), nullptr);
    EXPECT_EQ(xls_messages(*f), (std::vector<std::string>{"read EXCEL: Error while loading the data"}));
    EXPECT_EQ(f->get_column_titles(str("Empty").get()), nullptr);
    EXPECT_EQ(xls_messages(*f), (std::vector<std::string>{"read EXCEL: Error while loading the data"}));
    EXPECT_EQ(f->get_column_titles(str("Nothing").get()), nullptr);
    EXPECT_EQ(xls_messages(*f),
              (std::vector<std::string>{"read EXCEL: The file doesn't have any sheet with the specified name"}));

    // Only hidden sheets: no names.
    kel_owned<kel_xls_file> g = open_sheets({{"Hidden", biff::number(0, 0, 1), 1}});
    EXPECT_EQ(g->get_sheet_names(), nullptr);
    EXPECT_EQ(xls_messages(*g), (std::vector<std::string>{"read EXCEL: Error while loading the sheet names"}));
}

// ---------------------------------------------------------------- matrices

std::string matrix_records(const std::vector<std::vector<std::string>>& table) {
    std::string r;
    for (std::size_t i = 0; i < table.size(); ++i)
        for (std::size_t j = 0; j < table[i].size(); ++j) {
            const std::string& t = table[i][j];
            if (t.empty()) continue;
            // Four dashes consist of allowed characters, so without the last condition they would
            // go to std::stod, which throws on them.
            const bool numeric = t.find_first_not_of("0123456789.-") == std::string::npos && t != "----";
            r += numeric ? biff::number(std::uint16_t(i), std::uint16_t(j), std::stod(t))
                         : biff::label8(std::uint16_t(i), std::uint16_t(j), t);
        }
    return r;
}

TEST_F(XlsFile, SquareMatrices) {
    kel_owned<kel_xls_file> f = open_sheets({
        {"Header",
         matrix_records(
             {{"", "A", "B", "C"}, {"A - first", "0", "1.5", "2"}, {"B", "3", "----", "4"}, {"C", "5", "6", "text"}})},
        {"Plain", matrix_records({{"A", "0", "1"}, {"B", "2", "3"}})},
        {"Gap", matrix_records({{"", "A", "B", "C"},
                                {"A", "1", "2", "3"},
                                {"", "9", "9", "9"},  // a row without identifier
                                {"B", "4", "5", "6"},
                                {"C", "7", "8", "10"}})},
        {"NotSquare", matrix_records({{"", "A", "B"}, {"A", "1", "2"}, {"B", "3", "4"}, {"C", "5", "6"}})},
        {"NoTitles", matrix_records({{"", "", ""}, {"A", "1", "2"}})},
    });
    // Columns 0 and 0 with a size of 3 ask for a square matrix in place of two columns.
    ASSERT_TRUE(f->read_columns(str("Header").get(), true, 0, 0, kel_array::type_double, 3));
    // Each pair is named row>column. Of 9 values, B>B is "----" and C>C a text, so 7 remain: pairs
    // without a number are left out and not flagged.
    EXPECT_EQ(id_texts(*f), (std::vector<std::string>{"A>A", "A>B", "A>C", "B>A", "B>C", "C>A", "C>B"}));
    ASSERT_EQ(f->reals->count(), 7u);
    EXPECT_DOUBLE_EQ(f->reals->get_double(2), 1.5);
    EXPECT_DOUBLE_EQ(f->reals->get_double(5), 4);
    EXPECT_EQ(f->unavailable->count(), 7u);
    for (std::uint32_t i = 1; i <= 7; ++i) EXPECT_EQ(f->unavailable->get_char(i), 0);

    // Without a header, column j names the entity of the j-th row.
    ASSERT_TRUE(f->read_columns(str("Plain").get(), false, 0, 0, kel_array::type_int, 2));
    EXPECT_EQ(id_texts(*f), (std::vector<std::string>{"A>A", "A>B", "B>A", "B>B"}));
    EXPECT_EQ(f->integers->get_int(4), 3);

    // A row without identifier is left out; the rows below keep their own.
    ASSERT_TRUE(f->read_columns(str("Gap").get(), true, 0, 0, kel_array::type_double, 3));
    EXPECT_EQ(id_texts(*f), (std::vector<std::string>{"A>A", "A>B", "A>C", "B>A", "B>B", "B>C", "C>A", "C>B", "C>C"}));
    // Entry 4 is B>A. Reading by position instead of by identifier would give 9 from the row
    // without one.
    EXPECT_DOUBLE_EQ(f->reals->get_double(4), 4);
    EXPECT_DOUBLE_EQ(f->reals->get_double(9), 10);

    EXPECT_FALSE(f->read_columns(str("NotSquare").get(), true, 0, 0, kel_array::type_double, 2));
    EXPECT_TRUE(xls_messages(*f).empty());  // a detail, not an error
    EXPECT_EQ(details_of(*f), "read EXCEL: The number of lines is different from the column count\n");

    EXPECT_FALSE(f->read_columns(str("NoTitles").get(), true, 0, 0, kel_array::type_double, 2));
    EXPECT_EQ(details_of(*f), "read EXCEL: Error in the number of columns\n");
}

// ---------------------------------------------------------------- opening and identifiers

TEST_F(XlsFile, OpeningFailures) {
    kel_owned<kel_xls_file> f = kel_make<kel_xls_file>();
    EXPECT_FALSE(f->open(nullptr));
    EXPECT_TRUE(xls_messages(*f).empty());

    // A tab-separated text under an .xls name: the content decides, not the extension.
    const std::string text_file = folder.write("table.xls", "id\tvalue\n1\t2\n");
    kel_owned<kel_path> path = kel_make<kel_path>();
    EXPECT_TRUE(path->set_native_text(text_file.c_str()));
    EXPECT_FALSE(f->open(path.get()));
    EXPECT_FALSE(f->is_open());
    EXPECT_EQ(xls_messages(*f), (std::vector<std::string>{"Unreadable Excel file"}));

    // A second opening replaces the first workbook.
    kel_owned<kel_xls_file> g = open_sheets({{"One", biff::number(0, 0, 1)}});
    // The path object is reused for a new file, and the front-end already holds a workbook with
    // the sheet "One"; the names afterwards must be those of the new file.
    EXPECT_TRUE(path->set_native_text(ostrel_test::fixture_file("data/excel/biff5_formulas.xls").c_str()));
    ASSERT_TRUE(g->open(path.get()));
    auto names = texts_of(g->get_sheet_names());
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names[0], "Formules e");
}

TEST(XlsFileIds, IdentifierRule) {
    // The identifier is what stands before the first dash, trimmed, but a dash at the start does
    // not separate: "-3" stays whole and "a-b-c" gives "a". An empty text becomes "?", while
    // blanks alone give "".
    const std::pair<const char*, const char*> cases[] = {
        {"75 - Paris", "75"}, {"07-Somme", "07"}, {"-3", "-3"},   {"-", "-"},     {"", "?"},
        {"   ", ""},          {" 12 ", "12"},     {"a-b-c", "a"}, {"Ωx-y", "Ωx"}, {"x -", "x"},
    };
    for (const auto& [in, out] : cases) {
        kel_owned<kel_string> id(kel_xls_file::make_id(str(in).get()));
        ASSERT_TRUE(id) << in;
        EXPECT_EQ(std::string(id->get_utf8()), out) << "'" << in << "'";
    }
}

TEST(XlsFileText, WorkbookTextsBecomeStrings) {
    struct case_ {
        xls_text text;
        std::int16_t charset;
        const char* utf8;
    };
    // 8-bit texts end at their first zero, so the 8 bytes of "cut\0here" give "cut"; in 16-bit
    // texts a zero unit is skipped and "b" still follows "a". The charset is the Windows one as
    // long as each character exists there, which holds for € and œ; one Greek or Chinese character
    // turns the whole string to Unicode. Strings with zeros need an explicit length, since a
    // literal would end at the first.
    const case_ cases[] = {
        {{0, "plain"}, kel_charset_win, "plain"},
        {{1, "caf\xE9"}, kel_charset_win, "café"},
        {{1, std::string("cut\0here", 8)}, kel_charset_win, "cut"},
        {{2, biff::utf16("Ärger")}, kel_charset_win, "Ärger"},
        {{2, biff::utf16("€ and œ")}, kel_charset_win, "€ and œ"},
        {{2, biff::utf16("Ωmega")}, kel_charset_unicode, "Ωmega"},
        {{2, biff::utf16("数据 😀")}, kel_charset_unicode, "数据 😀"},
        {{2, biff::utf16("a") + std::string(2, '\0') + biff::utf16("b")}, kel_charset_win, "ab"},
        {{2, std::string("a\0b", 3)}, kel_charset_win, "a"},  // an odd last byte
    };
    for (const case_& c : cases) {
        kel_owned<kel_string> s = kel_make<kel_string>();
        ASSERT_TRUE(xls_text_to_string(c.text, s.get())) << c.utf8;
        EXPECT_EQ(s->charset_id(), c.charset) << c.utf8;
        EXPECT_EQ(std::string(s->get_utf8()), c.utf8);
    }
}

}  // namespace
