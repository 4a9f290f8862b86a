// Text files as data sources: the preview's shape (columns sized from the
// first line, trailing empty columns dropped, empty lines), the full read
// by column types with the header, the id column and the id table, the
// read charset and separator, and the reader going back to the first line
// after every read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/data/sources/data_import_support.h"
#include "tests/data/sources/table_test_support.h"
#include "tests/support/scratch_folder.h"

using namespace data_import_test;

namespace {

// GoogleTest builds a new object of this class for each test. Members are destroyed in reverse
// order, so folder goes before catalogue, and the readers held by a test body go before both.
class TextSource : public ::testing::Test {
protected:
    // Writes content to t.txt and opens it as a text source; a later call in the same test uses
    // the same name. The open is checked with EXPECT because ASSERT needs a function returning
    // void, so a reader that did not open is still returned.
    kel_owned<kel_data_import> open(const std::string& content) {
        kel_owned<kel_data_import> d = file_source(kel_source_type::text, folder.write("t.txt", content));
        EXPECT_TRUE(d->open_source());
        return d;
    }
    catalogue_scope catalogue;
    scratch_folder folder;
};

using rows = std::vector<std::string>;

// The width is the first line's field count plus 10, less the trailing columns that stay empty.
// Three fields give room for 13: a second line of 5 leaves 5 columns, while a line of 20 loses its
// fields 14 to 20.
TEST_F(TextSource, PreviewShapes) {
    const std::string twenty = "1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\t13\t14\t15\t16\t17\t18\t19\t20\n";
    struct {
        const char* name;
        std::string content;
        std::uint32_t count;
        // One string per row with its cells joined by bars, so "a|b|c||" is five cells, the last
        // two empty.
        rows expected;
    } cases[] = {
        {"a longer second line", "a\tb\tc\n1\t2\t3\t4\t5\n", 30, {"a|b|c||", "1|2|3|4|5"}},
        {"fields beyond the first line's + 10",
         "a\tb\tc\n" + twenty,
         30,
         {"a|b|c||||||||||", "1|2|3|4|5|6|7|8|9|10|11|12|13"}},
        {"an empty middle line", "x\n\ny\n", 30, {"x", "", "y"}},
        {"CR, CR LF and LF ends", "a\tb\rc\r\nd\te\n", 30, {"a|b", "c|", "d|e"}},
        {"the count of rows", "1\n2\n3\n4\n", 2, {"1", "2"}},
        {"empty fields kept", "\t\tz\n", 30, {"||z"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kel_owned<kel_data_import> d = open(c.content);
        kel_owned<kel_array_set> preview(d->read_first_rows(c.count));
        // ASSERT leaves the whole test, not just this case, because the next check would use the
        // null preview.
        ASSERT_TRUE(preview);
        EXPECT_EQ(rows_of(preview.get()), c.expected);
        // The returned table is a copy of the data table.
        EXPECT_EQ(rows_of(d->data_table()), c.expected);
        EXPECT_EQ(d->cell_states()->count(), 0u);
    }
}

TEST_F(TextSource, PreviewFailures) {
    kel_owned<kel_data_import> d = open("");
    EXPECT_EQ(d->read_first_rows(10), nullptr);  // no line, no column
    d = open("a\n");
    // Asking for zero rows gives null although the file has a line to read.
    EXPECT_EQ(d->read_first_rows(0), nullptr);
    d->close_source();
    EXPECT_EQ(d->read_first_rows(10), nullptr);
}

TEST_F(TextSource, EveryReadStartsAtTheFirstLine) {
    kel_owned<kel_data_import> d = open("id\tv\nA\t1\nB\t2\nC\t3\n");
    EXPECT_EQ(rows_of(kel_owned<kel_array_set>(d->read_first_rows(2)).get()), (rows{"id|v", "A|1"}));
    EXPECT_EQ(rows_of(kel_owned<kel_array_set>(d->read_first_rows(2)).get()), (rows{"id|v", "A|1"}));
    choose(d.get(), {5, 1});
    d->set_has_header(true);
    ASSERT_TRUE(d->read_selected(nullptr, 1));
    EXPECT_EQ(rows_of(d->data_table()), (rows{"A|1", "B|2", "C|3"}));
    // A second full read has to skip the header again and replace the three rows of the first, not
    // add to them.
    ASSERT_TRUE(d->read_selected(nullptr, 1));
    EXPECT_EQ(rows_of(d->data_table()), (rows{"A|1", "B|2", "C|3"}));
    // The header line is back although set_has_header(true) is still in force: the setting drops
    // it from the full reads above, not from a preview.
    EXPECT_EQ(rows_of(kel_owned<kel_array_set>(d->read_first_rows(1)).get()), (rows{"id|v"}));
}

TEST_F(TextSource, FullReadByColumnTypes) {
    kel_owned<kel_data_import> d = open(
        "id\tint\treal\ttext\tclass\tfile\n"
        "75-Paris\t12.7\t3,5\tÎle\tA\tC:\\maps\\a.png\n"
        " 44 \tabc\t1e3\t\tB\t\n"
        "13\t\t-0.25\tz\tA\tsymbols\\x.gif\n");
    d->set_read_charset(kel_charset_unicode);  // the file is UTF-8
    d->set_has_header(true);
    // One code per field, in file order. The checks below show their effect: 1 reads 12.7 as 12, 2
    // reads 3,5 as 3.5, 5 keeps the text and 17 gives an array of paths.
    choose(d.get(), {5, 1, 2, 5, 10, 17});
    ASSERT_TRUE(d->read_selected(nullptr, 1));
    kel_array_set* data = d->data_table();
    ASSERT_EQ(data->count(), 6u);
    // The id column holds the trimmed id keys; integers stop at the first
    // non-digit; reals take a comma; an empty text is a text; a path
    // needs a component.
    EXPECT_EQ(cell(data, 1, 1), "75");
    EXPECT_EQ(cell(data, 2, 1), "44");
    EXPECT_EQ(cell(data, 1, 2), "12");
    // The text abc leaves 0 in the cell, so the value alone cannot tell it from a real zero; the
    // cell states checked below can.
    EXPECT_EQ(cell(data, 2, 2), "0");
    EXPECT_EQ(cell(data, 3, 2), "0");
    EXPECT_EQ(cell(data, 1, 3), "3.5");
    EXPECT_EQ(cell(data, 2, 3), "1000");
    EXPECT_EQ(cell(data, 3, 3), "-0.25");
    EXPECT_EQ(cell(data, 1, 4), "Île");
    EXPECT_EQ(cell(data, 2, 4), "");
    EXPECT_EQ(cell(data, 2, 5), "B");
    EXPECT_EQ(data->column(6)->get_type(), kel_array::type_path);
    EXPECT_EQ(std::string(data->column(6)->get_path(1)->get_windows_text()), "C:\\maps\\a.png");
    EXPECT_EQ(data->column(6)->get_path(2), nullptr);
    EXPECT_EQ(std::string(data->column(6)->get_path(3)->get_windows_text()), "symbols\\x.gif");
    // Cell states: 1 where nothing converted.
    EXPECT_EQ(rows_of(d->cell_states()), (rows{"0|0|0|0|0|0", "0|1|0|0|0|1", "0|1|0|0|0|0"}));
    for (std::uint32_t c = 1; c <= 6; ++c) EXPECT_EQ(data->column(c)->count(), 3u) << c;
}

// A data source reads numbers as the other readers of tables do, those
// written without their integer digits included.
TEST_F(TextSource, NumberTextsOfAColumn) {
    const std::vector<number_text_case>& cases = number_text_cases();
    std::string content;
    // Each text is written twice so that one read tries it both as a real and as an integer. No
    // header is set, which keeps row r paired with cases[r - 1].
    for (std::size_t i = 0; i < cases.size(); ++i)
        content += "r" + std::to_string(i) + "\t" + cases[i].text + "\t" + cases[i].text + "\n";
    kel_owned<kel_data_import> d = open(content);
    choose(d.get(), {5, 2, 1});
    ASSERT_TRUE(d->read_selected(nullptr, 1));
    kel_array_set* data = d->data_table();
    for (std::uint32_t r = 1; r <= cases.size(); ++r) {
        const number_text_case& c = cases[r - 1];
        SCOPED_TRACE(c.text);
        EXPECT_EQ(d->cell_states()->get_char(r, 2), c.number ? 0 : 1);
        EXPECT_EQ(d->cell_states()->get_char(r, 3), c.number ? 0 : 1);
        if (c.number) {
            EXPECT_DOUBLE_EQ(data->column(2)->get_double(r), c.real);
            EXPECT_EQ(data->column(3)->get_int(r), c.integer);
        }
    }
}

TEST_F(TextSource, HeaderIdColumnAndIdTable) {
    const std::string content = "1\t2\n75-Paris\t10\n 44 \t20\n13\t30\n\t40\n-75\t50\n";
    struct {
        const char* name;
        bool header;
        // Counted from 1. With 0 there is no id column and the cells stay as written: " 44 " keeps
        // its blanks and 75-Paris is not cut.
        std::uint32_t id_column;
        std::vector<const char*> ids;  // empty: no id table
        // An empty list means that read_selected must return false.
        rows expected;
    } cases[] = {
        {"no header, no id", false, 0, {}, {"1|2", "75-Paris|10", " 44 |20", "13|30", "|40", "-75|50"}},
        {"a numeric header is skipped", true, 0, {}, {"75-Paris|10", " 44 |20", "13|30", "|40", "-75|50"}},
        {"id column: trimmed keys", true, 1, {}, {"75|10", "44|20", "13|30", "|40", "-75|50"}},
        {"id table", true, 1, {"75", "44", "99"}, {"75|10", "44|20"}},
        {"id table, -75 is its own key", true, 1, {"-75"}, {"-75|50"}},
        {"id column beyond the fields", true, 3, {}, {}},
    };
    // The id table filters the lines: 75 and 44 keep theirs, while 99 matches none and adds no
    // row. A minus sign cuts a key only after its first character, so 75-Paris becomes 75 but -75
    // stays whole.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kel_owned<kel_data_import> d = open(content);
        d->set_has_header(c.header);
        choose(d.get(), {5, 1});
        kel_owned<kel_hash_table> ids;
        if (!c.ids.empty()) {
            ids = kel_make<kel_hash_table>();
            // All keys share this one address as their value; being static, it outlives the tables
            // that refer to it.
            static int known = 1;
            for (const char* id : c.ids) (void)ids->insert_object_key(str(id).get(), &known);
        }
        EXPECT_EQ(d->read_selected(ids.get(), c.id_column), !c.expected.empty());
        if (!c.expected.empty()) {
            EXPECT_EQ(rows_of(d->data_table()), c.expected);
        }
    }
}

// The escapes \xe9 and \xfb end where they should because the letters after them, v and t, are not
// hexadecimal digits; a letter from a to f there would be taken into the escape.
TEST_F(TextSource, ReadCharsetAndSeparator) {
    // Latin-1 bytes, fields separated by ";".
    kel_owned<kel_data_import> d = open("F\xe9vrier;1,5\nAo\xfbt;2\n");
    d->set_read_charset(kel_charset_latin1);
    d->set_separator(';');
    // A preview does not convert numbers, so 1,5 keeps its comma.
    EXPECT_EQ(rows_of(kel_owned<kel_array_set>(d->read_first_rows(5)).get()), (rows{"Février|1,5", "Août|2"}));
    choose(d.get(), {5, 2});
    // Keys are compared in the system's charset whatever the file's.
    ASSERT_TRUE(d->read_selected(id_table({"Août"}).get(), 1));
    EXPECT_EQ(rows_of(d->data_table()), (rows{"Août|2"}));
}

TEST_F(TextSource, FullReadFailures) {
    kel_owned<kel_data_import> d = open("a\t1\n");
    EXPECT_FALSE(d->read_selected(nullptr, 0));  // nothing selected
    choose(d.get(), {0, 0});
    EXPECT_FALSE(d->read_selected(nullptr, 0));
    choose(d.get(), {5, 1});
    EXPECT_FALSE(d->read_selected(id_table({"b"}).get(), 1));  // no row read
    // The same reader succeeds right after a read that matched no row, so that failure does not
    // spoil it.
    EXPECT_TRUE(d->read_selected(id_table({"a"}).get(), 1));
    d->close_source();
    EXPECT_FALSE(d->read_selected(nullptr, 0));
}

// The world indicators table of the table reader's fixtures (UTF-8, "----"
// for missing values) against R's read.delim.
TEST_F(TextSource, WorldIndicatorsMatchR) {
    std::vector<std::vector<std::string>> expected;
    {
        std::istringstream in(read_bytes(fixture("data/sources/text/world50_indicators_reference.tsv")));
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::vector<std::string> f;
            std::size_t start = 0;
            // Splits at each tab and keeps empty fields. The last field has no tab after it, so it
            // is added once the loop ends.
            for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
                f.push_back(line.substr(start, tab - start));
            f.push_back(line.substr(start));
            expected.push_back(f);
        }
    }
    // An empty or badly split reference would let the comparison below pass without checking
    // anything.
    ASSERT_GT(expected.size(), 200u);
    kel_owned<kel_data_import> d =
        file_source(kel_source_type::text, fixture("data/sources/text/world50_indicators.txt"));
    d->set_read_charset(kel_charset_unicode);
    d->set_has_header(true);
    ASSERT_TRUE(d->open_source());
    // id, name, continent (not read), pop_est, gdp_md_est
    choose(d.get(), {5, 5, 0, 2, 2});
    ASSERT_TRUE(d->read_selected(nullptr, 1));
    kel_array_set* data = d->data_table();
    ASSERT_EQ(data->column(1)->count(), expected.size());
    for (std::uint32_t r = 1; r <= expected.size(); ++r) {
        const auto& row = expected[r - 1];
        SCOPED_TRACE(row[0]);
        // The reference writes "?" where the reader gives an empty id.
        EXPECT_EQ(cell(data, r, 1), row[0] == "?" ? "" : row[0]);
        EXPECT_EQ(cell(data, r, 2), row[1]);
        // The unread continent field takes no column in the data table, so the fourth and fifth
        // fields of the file are columns 3 and 4 here, matching row[2] and row[3] of the
        // reference.
        for (std::uint32_t c = 3; c <= 4; ++c) {
            const std::string& value = row[c - 1];
            EXPECT_EQ(d->cell_states()->get_char(r, c), value == "NA" ? 1 : 0) << c;
            EXPECT_EQ(data->column(c)->get_double(r), value == "NA" ? 0.0 : std::strtod(value.c_str(), nullptr)) << c;
        }
    }
}

}  // namespace
