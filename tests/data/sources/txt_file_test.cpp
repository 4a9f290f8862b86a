/*
 * Exercises the reading and writing of tab-separated tables held in memory or in a scratch file.
 * Reads go through text_read, which opens a text, runs read_data and keeps the reader, so that the
 * tests can inspect its parallel lists of ids, values and missing flags. Writes go through
 * write_text, which merges the values of a value_table into an optional source text and returns
 * the bytes written. Parameterised cases cover columns, matrices and merges; further tests cover
 * refusals, round trips and the replacement of a file on disk. The last tests compare whole tables
 * with reference files holding the values R reads.
 */
#include "data/sources/txt_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/data/sources/table_test_support.h"
#include "tests/support/scratch_folder.h"

namespace {

// Reads the text with a reader of its own; the reader stays for checks.
struct text_read {
    // Kept after the read because the checks look into its lists and, when the read failed, pass
    // it to messages_of as an error list.
    kel_owned<kel_txt_file> file = kel_make<kel_txt_file>();
    bool ok = false;

    // The charset is set and the text opened before read_data, which does all the reading. The
    // tests may therefore pass a temporary string: once the constructor returns, they look at the
    // filled lists and no longer at the text.
    text_read(const std::string& text, bool header, std::int16_t column, std::int16_t kind, bool matrix = false,
              std::int16_t charset = kel_charset_win) {
        file->set_charset(charset);
        EXPECT_TRUE(file->open_read_memory(text.data(), static_cast<std::uint32_t>(text.size())));
        ok = file->read_data(header, column, kind, matrix);
    }

    // Every value of the kind as text ("NA" for a missing one).
    std::vector<std::string> values(std::int16_t kind) const {
        std::vector<std::string> out;
        // Items are numbered from 1, and item i of ids, of missing and of the list of the kind
        // belong together.
        for (std::uint32_t i = 1; i <= file->ids->count(); ++i) {
            // The flag is tested before the value, so the placeholder stored for a missing item
            // never shows up as a number in the expected lists.
            if (file->missing->get_char(i) == 1) {
                out.push_back("NA");
                continue;
            }
            // A stream prints a double with six significant digits by default: 1e3 becomes "1000"
            // and 3.5 stays "3.5". Expected texts have to be written in that form; tests that need
            // the exact value call get_double instead.
            std::ostringstream s;
            switch (kind) {
                case kel_value_integer:
                    s << file->integers->get_int(i);
                    break;
                case kel_value_real:
                    s << file->reals->get_double(i);
                    break;
                case kel_value_text:
                    s << utf8_of(file->texts->get_string(i));
                    break;
                case kel_value_file:
                    s << file->files->get_path(i)->get_windows_text();
                    break;
            }
            out.push_back(s.str());
        }
        return out;
    }
};

// Writes into memory; the source (when given) is read from memory too.
std::string write_text(const std::string* source, bool header, std::int16_t column, std::int16_t kind,
                       const value_table& table, bool matrix = false, bool* ok = nullptr,
                       std::string* messages = nullptr) {
    // Opened only when there is a source. Without one, write_data receives a null pointer rather
    // than this unopened reader, and the output then consists of the table's own ids.
    kel_owned<kel_txt_file> from = kel_make<kel_txt_file>();
    if (source) {
        EXPECT_TRUE(from->open_read_memory(source->data(), static_cast<std::uint32_t>(source->size())));
    }
    kel_owned<kel_txt_file> to = kel_make<kel_txt_file>();
    unsigned char* buffer = nullptr;
    std::int32_t length = 0;
    // The writer is given the addresses of buffer and length, which are used here only after
    // close(). The buffer then belongs to the caller, who releases it with free.
    EXPECT_TRUE(to->open_write_memory(&buffer, &length));
    const bool written =
        to->write_data(header, column, source ? from.get() : nullptr, kind, table.values(), table.missing(), matrix);
    if (ok) *ok = written;
    if (messages) *messages = messages_of(*to);
    EXPECT_TRUE(to->close());
    // Built from the length and not up to a terminator, so a NUL byte in the output would remain
    // visible to the comparison.
    std::string out(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(length));
    std::free(buffer);
    return out;
}

// ------------------------------------------------------------------ reading

struct column_case {
    // Becomes the suffix of the test's name through the lambda at the end of the instantiation.
    // GoogleTest wants it unique within the suite and made of letters, digits and underscores.
    const char* name;
    std::string text;
    bool header;
    // Counted from the id, which is field 0: in "X1\ta\tb", column 2 is "b".
    std::int16_t column;
    std::int16_t kind;
    std::vector<std::string> ids;
    std::vector<std::string> values;
};

class txt_column_read : public ::testing::TestWithParam<column_case> {};

TEST_P(txt_column_read, ReadsIdsValuesAndMissingFlags) {
    const column_case& c = GetParam();
    text_read r(c.text, c.header, c.column, c.kind);
    // Stops the test on a failed read, since the lists compared below are only meaningful after a
    // successful one; the reader's messages tell why.
    ASSERT_TRUE(r.ok) << messages_of(*r.file);
    EXPECT_EQ(ids_of(r.file->ids), c.ids);
    // The last branch serves the file kind, the one kind left among the cases below.
    EXPECT_EQ(r.values(c.kind), c.values);
    // The list of the kind and the flags are as long as the ids.
    const kel_array* list = c.kind == kel_value_integer ? r.file->integers
                            : c.kind == kel_value_real  ? r.file->reals
                            : c.kind == kel_value_text  ? r.file->texts
                                                        : r.file->files;
    EXPECT_EQ(list->count(), r.file->ids->count());
    EXPECT_EQ(r.file->missing->count(), r.file->ids->count());
}

// In the real cases both "3,5" and "3.9" are numbers, and "2.5xyz" is read up to its first foreign
// character, giving 2.5, while "5." without a digit after the point is missing. Integers drop the
// fraction, so "3.9" gives 3. The text 2147483648 is one more than the largest signed 32-bit
// integer and comes out missing instead of wrapping around.
INSTANTIATE_TEST_SUITE_P(
    cases, txt_column_read,
    ::testing::Values(
        // A line with no more fields than the value column is skipped.
        column_case{"short_line_skipped", "X1\ta\tb\nX2\ta\n", false, 2, kel_value_text, {"X1"}, {"b"}},
        column_case{"reals_both_separators",
                    "A\t----\nB\t3,5\nC\t3.9\nD\tx3\nE\t.5\nF\t5.\nG\t 1e3\nH\t2.5xyz\n",
                    false,
                    1,
                    kel_value_real,
                    {"A", "B", "C", "D", "E", "F", "G", "H"},
                    {"NA", "3.5", "3.9", "NA", "0.5", "NA", "1000", "2.5"}},
        column_case{"integers",
                    "A\t----\nB\t3,5\nC\t3.9\nD\tx3\nE\t-12\nF\t2147483648\n",
                    false,
                    1,
                    kel_value_integer,
                    {"A", "B", "C", "D", "E", "F"},
                    {"NA", "3", "3", "NA", "-12", "NA"}},
        // Empty id "?", a leading minus sign stays, a later one cuts, blanks
        // stay; empty fields are kept as fields.
        column_case{"id_rule",
                    "\t1\n-5\t2\nFR-75\t3\n 7 -x\t4\nA--\t5\n",
                    false,
                    1,
                    kel_value_integer,
                    {"?", "-5", "FR", " 7 ", "A"},
                    {"1", "2", "3", "4", "5"}},
        // CR, LF and CR LF end lines; LF CR is two line ends (an empty line
        // between); no phantom last line.
        column_case{"line_ends",
                    "A\t1\r\nB\t2\rC\t3\n\rD\t4",
                    false,
                    1,
                    kel_value_integer,
                    {"A", "B", "C", "D"},
                    {"1", "2", "3", "4"}},
        column_case{"header_ignored", "id\tvalue\nA\tx\n", true, 1, kel_value_text, {"A"}, {"x"}},
        column_case{"texts_untrimmed", "A\t x \nB\t\tz\n", false, 1, kel_value_text, {"A", "B"}, {" x ", ""}},
        column_case{"file_names", "A\tC:\\maps\\a.png\n", false, 1, kel_value_file, {"A"}, {"C:\\maps\\a.png"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Numbers written without their integer digits, as a spreadsheet or a
// statistics package may write them, read as numbers; the texts that are
// no number are counted with their lines (the header is line 1).
TEST(txt_file, NumberTextsOfAColumn) {
    const std::vector<number_text_case>& cases = number_text_cases();
    std::string table = "id\tvalue\r\n";
    for (std::size_t i = 0; i < cases.size(); ++i) table += "r" + std::to_string(i) + "\t" + cases[i].text + "\r\n";
    // The same table is read twice because the two kinds differ on some texts: ".5e2" is 50 as a
    // real but 0 as an integer, and " 12.5" gives 12.5 and 12.
    for (const std::int16_t kind : {kel_value_real, kel_value_integer}) {
        SCOPED_TRACE(kind);
        text_read r(table, true, 1, kind);
        ASSERT_TRUE(r.ok) << messages_of(*r.file);
        // Must hold before the helper runs, as it reads one item of each list for every case.
        ASSERT_EQ(r.file->ids->count(), cases.size());
        expect_number_texts_read(*r.file->missing, kind == kel_value_real ? *r.file->reals : *r.file->integers,
                                 kind == kel_value_real, r.file->unread_numbers);
    }
    // A text column counts nothing.
    text_read texts(table, true, 1, kel_value_text);
    EXPECT_EQ(texts.file->unread_numbers.count, 0u);
}

TEST(txt_file, RefusedAndFailedReadsExplainWhy) {
    struct refusal {
        std::string text;
        bool header;
        std::int16_t column;
        std::int16_t kind;
        bool matrix;
        std::string messages;
    };
    // Column 0 is the id itself and is refused for a plain column read, although the matrix reads
    // below pass 0. Kind 3 matches no value kind. The empty text fails because a header line was
    // asked for. The messages are compared whole, so their order and their line ends count too.
    const std::vector<refusal> cases = {
        {"A\t1\n", false, 0, kel_value_real, false, "Unreadable text file\nLine number in the file = 0\n"},
        {"A\t1\n", false, 1, 3, false, "Unreadable text file\nLine number in the file = 0\n"},
        {"", true, 1, kel_value_real, false,
         "Unreadable text file\nread TEXT: Error while loading the header line\nLine number in the file = 0\n"},
    };
    for (const refusal& c : cases) {
        text_read r(c.text, c.header, c.column, c.kind, c.matrix);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(messages_of(*r.file), c.messages) << c.text;
    }
}

TEST(txt_file, LongLinesAreReadWhole) {
    // The wide field sits between the id and the value column. The reader has to get past all
    // 200,000 characters to find "end", and then start the next line at the right place to find
    // "last".
    const std::string wide(200000, 'w');
    text_read r("A\t" + wide + "\tend\nB\tx\tlast\n", false, 2, kel_value_text);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(ids_of(r.file->ids), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(r.values(kel_value_text), (std::vector<std::string>{"end", "last"}));
}

struct matrix_case {
    const char* name;
    std::string text;
    bool header;
    bool ok;
    // Each key is the row id, ">" and the column id, in the order of the cells read.
    std::vector<std::string> keys;  // with their values "key=value"
    // Looked for only when ok is false, as a part of the messages.
    std::string detail;
};

class txt_matrix_read : public ::testing::TestWithParam<matrix_case> {};

TEST_P(txt_matrix_read, ReadsCellsByRowAndColumnIds) {
    const matrix_case& c = GetParam();
    // A matrix read has no value column, so 0 is passed; the cells arrive in the same lists as a
    // column's values, with the combined keys as ids.
    text_read r(c.text, c.header, 0, kel_value_real, true);
    // Compared with the expected outcome rather than with true, since some cases must fail; an
    // unexpected outcome prints the messages and ends the test here.
    ASSERT_EQ(r.ok, c.ok) << messages_of(*r.file);
    if (!c.ok) {
        EXPECT_NE(messages_of(*r.file).find(c.detail), std::string::npos) << messages_of(*r.file);
        return;
    }
    std::vector<std::string> got;
    const auto values = r.values(kel_value_real);
    for (std::size_t i = 0; i < values.size(); ++i) got.push_back(ids_of(r.file->ids)[i] + "=" + values[i]);
    EXPECT_EQ(got, c.keys);
}

// Titles and row ids follow the id rule of columns, so "A-1" becomes "A" on both sides. In
// with_header, two of the nine cells are missing or unreadable, which leaves seven keys. In
// without_header the narrowest line has four fields, hence three columns, and the 99 at the end of
// line B is ignored. In without_header_no_column the line "A" has one field, which leaves no
// column at all.
INSTANTIATE_TEST_SUITE_P(
    cases, txt_matrix_read,
    ::testing::Values(
        // Missing and non-numeric cells have no key at all.
        matrix_case{"with_header",
                    "id\tA-1\tB\tC\nA-1\t0\t1\t2\nB\t3\t----\t5\nC\t6\tx\t8\n",
                    true,
                    true,
                    {"A>A=0", "A>B=1", "A>C=2", "B>A=3", "B>C=5", "C>A=6", "C>C=8"},
                    ""},
        matrix_case{"line_of_wrong_width",
                    "id\tA\tB\tC\nA\t0\t1\t2\nB\t3\t4\nC\t6\t7\t8\n",
                    true,
                    false,
                    {},
                    "read TEXT: Error in the number of columns"},
        matrix_case{"more_lines_than_columns",
                    "id\tA\tB\tC\nA\t0\t1\t2\nB\t3\t4\t5\nC\t6\t7\t8\nD\t1\t1\t1\n",
                    true,
                    false,
                    {},
                    "read TEXT: The number of lines is different from the column count"},
        matrix_case{
            "header_of_one_field", "id\nA\t1\n", true, false, {}, "read TEXT: Error while loading the header line"},
        // Without a header the narrowest line sets the columns; the row ids
        // are the column ids.
        matrix_case{"without_header",
                    "A\t1\t2\t3\nB\t4\t5\t6\t99\nC\t7\t8\t9\n",
                    false,
                    true,
                    {"A>A=1", "A>B=2", "A>C=3", "B>A=4", "B>B=5", "B>C=6", "C>A=7", "C>B=8", "C>C=9"},
                    ""},
        matrix_case{
            "without_header_no_column", "A\nB\t1\n", false, false, {}, "read TEXT: Error in the number of columns"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(txt_file, HeaderTitlesAndPreview) {
    const std::string text = "id\tpop\tname\nA\t1\tx\nB\t2\nC\t3\tz\textra\n";
    kel_owned<kel_txt_file> file = kel_make<kel_txt_file>();
    ASSERT_TRUE(file->open_read_memory(text.data(), static_cast<std::uint32_t>(text.size())));
    // The title of the id column is left out of the list. The call also moves past the header
    // line, which is why the preview that follows starts at "A".
    kel_list* titles = file->read_header();
    EXPECT_EQ(strings_of(titles), (std::vector<std::string>{"pop", "name"}));
    // The list and its strings belong to the caller, so both are discarded after use.
    discard_string_list(titles);
    // The lines after the header, each brought to three fields.
    kel_list* preview = file->read_preview(5, 3);
    EXPECT_EQ(strings_of(preview), (std::vector<std::string>{"A", "1", "x", "B", "2", "----", "C", "3", "z"}));
    discard_string_list(preview);
    EXPECT_TRUE(file->close());

    const std::string one_field = "id\nA\n";
    // The same object is opened on a second text after close(). A header with nothing after the id
    // gives a null pointer, not an empty list.
    ASSERT_TRUE(file->open_read_memory(one_field.data(), static_cast<std::uint32_t>(one_field.size())));
    EXPECT_EQ(file->read_header(), nullptr);
}

// ------------------------------------------------------------------ writing

struct write_case {
    const char* name;
    std::string source;
    bool header;
    std::int16_t column;
    // Lines are written with CR LF although the sources end theirs with LF.
    std::string expected;
};

class txt_write_back : public ::testing::TestWithParam<write_case> {};

// The table every case writes: X1 gets 7.5, X9 is missing, NEW has no line.
TEST_P(txt_write_back, MergesOneValueColumn) {
    const write_case& c = GetParam();
    // The three ids take three different paths. X1 replaces the value on its source line, or is
    // appended when it has none. X9 puts "----" on a line it finds but gets no new line otherwise.
    // NEW is appended after the source lines, in the order in which the ids were added.
    value_table table;
    table.add_real("X1", 7.5);
    table.add_missing("X9");
    table.add_real("NEW", 0.25);
    bool ok = false;
    EXPECT_EQ(write_text(&c.source, c.header, c.column, kel_value_real, table, false, &ok), c.expected);
    EXPECT_TRUE(ok);
}

// For column 3, "X1\ta" has no field 2, so "----" is put there before 7.5. An appended line stops
// at the value column: in replaces_in_the_middle, NEW gets no third field. The nul_byte source is
// built with its explicit length of 13, as the literal would otherwise end at the NUL; that byte
// comes out as a blank. In header_and_empty_line the title line begins with X1 and still keeps
// "title".
INSTANTIATE_TEST_SUITE_P(
    cases, txt_write_back,
    ::testing::Values(
        write_case{"fills_up_to_the_column", "X1\ta\n", false, 3, "X1\ta\t----\t7.5\r\nNEW\t----\t----\t0.25\r\n"},
        write_case{"appends_the_column", "X1\ta\n", false, 2, "X1\ta\t7.5\r\nNEW\t----\t0.25\r\n"},
        write_case{"replaces_in_the_middle", "X1\ta\tb\n", false, 1, "X1\t7.5\tb\r\nNEW\t0.25\r\n"},
        // Other lines are copied (short ones filled up to the column).
        write_case{"other_lines_kept", "Q\tq\nX9-b\tx\ty\n", false, 1,
                   "Q\tq\r\nX9-b\t----\ty\r\nX1\t7.5\r\nNEW\t0.25\r\n"},
        // A second line of an id already written keeps its own value.
        write_case{"duplicate_id_kept", "X1\ta\nX1-b\tb\n", false, 1, "X1\t7.5\r\nX1-b\tb\r\nNEW\t0.25\r\n"},
        // The header line is never taken for an entity, and an empty line
        // stays empty.
        // A NUL byte cannot end the copied line early.
        write_case{"nul_byte", std::string("Q\tq\0r\tz\nX1\ta\n", 13), false, 1,
                   "Q\tq r\tz\r\nX1\t7.5\r\nNEW\t0.25\r\n"},
        write_case{"header_and_empty_line", "X1\ttitle\n\nX1\tz\n", true, 1,
                   "X1\ttitle\r\n\r\nX1\t7.5\r\nNEW\t0.25\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(txt_file, WrittenValuesReadBackExactly) {
    // Reals in the shortest text that reads back the same, numbers in every
    // kind, texts without tab or line end.
    struct value_case {
        std::int16_t kind;
        // Also carries the value of the integer case, which is converted when the table is filled.
        double real;
        std::string text;
        std::string written;
    };
    // One third needs sixteen digits to read back the same, whereas 0.1 needs one. NAN is written
    // as the missing mark "----". In the text case the tab, the CR and the LF each become one
    // blank, hence the two blanks before "c".
    const std::vector<value_case> cases = {
        {kel_value_real, 0.00012345, "", "0.00012345"},
        {kel_value_real, 0.1, "", "0.1"},
        {kel_value_real, 1.0 / 3.0, "", "0.3333333333333333"},
        {kel_value_real, -2.5e-7, "", "-2.5e-07"},
        {kel_value_real, 2.5e12, "", "2.5e+12"},
        {kel_value_real, 123456789.125, "", "123456789.125"},
        {kel_value_real, NAN, "", "----"},
        {kel_value_integer, -2147483647.0, "", "-2147483647"},
        {kel_value_text, 0, "a\tb\r\nc", "a b  c"},
        {kel_value_file, 0, "C:\\maps\\a b.png", "C:\\maps\\a b.png"},
    };
    for (const value_case& c : cases) {
        value_table table;
        if (c.kind == kel_value_real) table.add_real("A", c.real);
        if (c.kind == kel_value_integer) table.add_int("A", static_cast<std::int32_t>(c.real));
        if (c.kind == kel_value_text) table.add_text("A", c.text);
        if (c.kind == kel_value_file) table.add_path("A", c.text);
        // Without a source the output is just the id and its value, so the value is read back from
        // column 1.
        const std::string out = write_text(nullptr, false, 0, c.kind, table);
        EXPECT_EQ(out, "A\t" + c.written + "\r\n");
        text_read back(out, false, 1, c.kind);
        ASSERT_TRUE(back.ok);
        // NAN was written as "----" and comes back as missing, so it has no value to compare.
        if (c.kind == kel_value_real && std::isfinite(c.real)) {
            EXPECT_EQ(back.file->reals->get_double(1), c.real);
        }
    }

    // Random doubles of every magnitude survive a write and a read.
    std::mt19937_64 random(38);
    // ldexp multiplies by a power of two, so the largest values are about 10 times 2^300, near
    // 2e91, well below the limit of a double. The fixed seed gives the same numbers on each run
    // with the same standard library.
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-300, 300);
    value_table table;
    std::vector<double> values;
    for (int i = 0; i < 2000; ++i) {
        values.push_back(std::ldexp(mantissa(random), exponent(random)));
        table.add_real("R" + std::to_string(i), values.back());
    }
    text_read back(write_text(nullptr, false, 0, kel_value_real, table), false, 1, kel_value_real);
    ASSERT_TRUE(back.ok);
    ASSERT_EQ(back.file->ids->count(), values.size());
    for (std::uint32_t i = 1; i <= back.file->ids->count(); ++i) {
        // The position in values is taken from the id, "R17" giving 17, so the check does not
        // depend on the order in which the table was written.
        const int n = std::stoi(utf8_of(back.file->ids->get_string(i)).substr(1));
        EXPECT_EQ(back.file->reals->get_double(i), values[static_cast<std::size_t>(n)]);
    }
}

TEST(txt_file, MatrixIsRewrittenFromTheValues) {
    // The source provides the ids and the corner title, while the cells come from the table alone.
    // B>A has no value there, so the 3 of the source gives way to "----", and the title "B-2" is
    // written back as its id "B".
    const std::string source = "id\tA\tB-2\nA\t1\t2\nB\t3\t4\n";
    value_table table;
    table.add_real("A>A", 10);
    table.add_real("A>B", 0.5);
    table.add_real("B>B", 40);
    bool ok = false;
    EXPECT_EQ(write_text(&source, true, 1, kel_value_real, table, true, &ok),
              "id\tA\tB\r\nA\t10\t0.5\r\nB\t----\t40\r\n");
    EXPECT_TRUE(ok);

    // Two columns but a single line: the source cannot be read as a square matrix. The reader's
    // reason and the writer's own message must both reach the writer's error list.
    const std::string bad = "id\tA\tB\nA\t1\t2\n";
    std::string messages;
    write_text(&bad, true, 1, kel_value_real, table, true, &ok, &messages);
    EXPECT_FALSE(ok);
    EXPECT_NE(messages.find("read TEXT: The number of lines is different from the column count"), std::string::npos);
    EXPECT_NE(messages.find("read TEXT: Error while writing to the file"), std::string::npos);
}

TEST(txt_file, RefusedWrites) {
    value_table table;
    table.add_real("A", 1);
    const std::string source = "A\t1\n";
    // Starts as true, so that the first check proves the refused write has set it to false.
    bool ok = true;
    std::string messages;
    // A source needs a value column of at least 1; kind 3 is no kind.
    write_text(&source, false, 0, kel_value_real, table, false, &ok, &messages);
    EXPECT_FALSE(ok);
    EXPECT_EQ(messages, "read TEXT: Error while writing to the file\n");
    // Column 0 is accepted when there is no source, as the round trips above show, which leaves
    // the unknown kind as the reason for this refusal.
    write_text(nullptr, false, 0, 3, table, false, &ok);
    EXPECT_FALSE(ok);
}

// ------------------------------------------------------------- write-back

TEST(txt_file, WriteBackReplacesTheFileAndKeepsABackup) {
    scratch_folder folder;
    const std::string old_text = "id\tv\nA\t1\nB\t2\n";
    const std::string name = folder.write("table.txt", old_text);
    kel_owned<kel_path> path = kel_make<kel_path>();
    ASSERT_TRUE(path->set_native_text(name.c_str()));
    value_table table;
    // B has a line in the file and is replaced there, C has none and is appended, and A is not in
    // the table and keeps its 1.
    table.add_int("B", 20);
    table.add_int("C", 30);
    kel_owned<kel_error> report = kel_make<kel_error>();
    ASSERT_TRUE(kel_write_back_text_file(path.get(), kel_charset_win, true, 1, kel_value_integer, table.values(),
                                         table.missing(), false, report.get()));
    EXPECT_EQ(read_bytes(name), "id\tv\r\nA\t1\r\nB\t20\r\nC\t30\r\n");
    EXPECT_EQ(read_bytes(name + ".bak"), old_text);
    // The full listing also shows that nothing but the table and its backup is left in the folder.
    EXPECT_EQ(folder.listing(), "table.txt;table.txt.bak;");

    // A failed write leaves the file and its backup as they were.
    const std::string current = read_bytes(name);
    // Asked for as a matrix this time: the file now has one value column but three lines, so
    // reading it as a source fails. The backup must still hold the very first text, not the
    // current one.
    EXPECT_FALSE(kel_write_back_text_file(path.get(), kel_charset_win, true, 1, kel_value_integer, table.values(),
                                          table.missing(), true, report.get()));
    EXPECT_EQ(read_bytes(name), current);
    EXPECT_EQ(read_bytes(name + ".bak"), old_text);
    EXPECT_EQ(folder.listing(), "table.txt;table.txt.bak;");
    EXPECT_NE(messages_of(*report).find("read TEXT: Error while writing to the file"), std::string::npos);
}

// --------------------------------------------------- the values R reads

std::vector<std::vector<std::string>> read_tsv(const std::string& name) {
    // Splits a reference file into rows of cells, without the title line, so rows[0] is the first
    // data line. A tab at the very end of a line adds no empty last cell, because getline finds
    // nothing more to read; rows can therefore be shorter than the titles.
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(read_bytes(name));
    std::string line;
    std::getline(in, line);  // titles
    while (std::getline(in, line)) {
        std::vector<std::string> row;
        std::string cell;
        std::istringstream cells(line);
        while (std::getline(cells, cell, '\t')) row.push_back(cell);
        rows.push_back(row);
    }
    return rows;
}

// The tolerance is relative to the larger of the two numbers. Next to 1, neighbouring doubles are
// about 2.2e-16 apart, so 4e-16 lets a difference of one last bit pass but not two. Two zeros are
// equal, and a NaN never is.
bool same_real(double a, const std::string& r) {
    const double b = std::strtod(r.c_str(), nullptr);
    // R's own number reader may differ from a correctly rounded one in the
    // last bit.
    return std::fabs(a - b) <= 4e-16 * std::max(std::fabs(a), std::fabs(b));
}

TEST(txt_file_reference, IndicatorTablesReadAsReadDelimReadsThem) {
    for (const std::string name : {"world110_indicators", "world50_indicators"}) {
        const std::string text = read_bytes(fixture_path("text/" + name + ".txt"));
        const auto reference = read_tsv(fixture_path("text/" + name + "_reference.tsv"));
        // Keeps the comparison from running against an empty or cut-off reference file.
        ASSERT_GT(reference.size(), 100u);
        // Columns 3 and 4 (pop_est, gdp_md_est) as reals, 1 (name) as text.
        for (std::int16_t column : {3, 4}) {
            text_read r(text, true, column, kel_value_real);
            ASSERT_TRUE(r.ok) << name;
            // The loop indexes the reference by item number, so both must have the same length
            // first.
            ASSERT_EQ(r.file->ids->count(), reference.size());
            for (std::uint32_t i = 1; i <= r.file->ids->count(); ++i) {
                const auto& row = reference[i - 1];
                EXPECT_EQ(utf8_of(r.file->ids->get_string(i)), row[0]);
                // The reference has no cell for column 2: its cells are the id, the name, and
                // columns 3 and 4. Column 3 is thus found at index 2 and column 4 at index 3.
                const std::string& expected = row[static_cast<std::size_t>(column) - 1];
                if (expected == "NA") {
                    EXPECT_EQ(r.file->missing->get_char(i), 1) << name << " row " << i;
                } else {
                    EXPECT_EQ(r.file->missing->get_char(i), 0);
                    EXPECT_TRUE(same_real(r.file->reals->get_double(i), expected)) << name << " row " << i;
                }
            }
        }
        // Read as Unicode, unlike the numbers above, since the names are compared in full as
        // UTF-8.
        text_read names(text, true, 1, kel_value_text, false, kel_charset_unicode);
        ASSERT_TRUE(names.ok);
        for (std::uint32_t i = 1; i <= names.file->ids->count(); ++i)
            EXPECT_EQ(utf8_of(names.file->texts->get_string(i)), reference[i - 1][1]);
    }
}

std::string gunzip(const std::string& name) {
    // The test needs no zlib of its own: gzip is on every system that
    // builds this project.
    scratch_folder folder;
    const std::string out = folder / "out";
    const std::string command = "gzip -dc '" + name + "' > '" + out + "'";
    // The shell reports the exit status of gzip, so a missing program or a damaged archive shows
    // here and not just as a puzzling difference later.
    EXPECT_EQ(std::system(command.c_str()), 0);
    return read_bytes(out);
}

TEST(txt_file_reference, CellsTableReadsAsReadDelimReadsIt) {
    const std::string text = gunzip(fixture_path("text/cells35k_data.txt.gz"));
    const auto summary = read_tsv(fixture_path("text/cells35k_summary.tsv"));
    const auto rows = read_tsv(fixture_path("text/cells35k_rows.tsv"));
    // One summary row per value column, used below as label, item count, missing count, sum,
    // smallest and largest value.
    ASSERT_EQ(summary.size(), 3u);
    for (std::int16_t column = 1; column <= 3; ++column) {
        const auto& s = summary[static_cast<std::size_t>(column) - 1];
        // pop holds integers.
        const std::int16_t kind = column == 1 ? kel_value_integer : kel_value_real;
        text_read r(text, true, column, kind);
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(std::to_string(r.file->ids->count()), s[1]);
        // Starting from the infinities makes the first value read both the smallest and the
        // largest so far.
        double sum = 0, low = INFINITY, high = -INFINITY;
        std::uint32_t missing = 0;
        for (std::uint32_t i = 1; i <= r.file->ids->count(); ++i) {
            // The flags are 0 or 1, so their sum is the number of missing items.
            missing += r.file->missing->get_char(i);
            const double v = kind == kel_value_integer ? r.file->integers->get_int(i) : r.file->reals->get_double(i);
            sum += v;
            low = std::min(low, v);
            high = std::max(high, v);
        }
        EXPECT_EQ(std::to_string(missing), s[2]);
        // Rounding errors add up over a long sum and depend on how it is computed, so this check
        // is looser than same_real, which serves for the single values.
        EXPECT_TRUE(std::fabs(sum - std::strtod(s[3].c_str(), nullptr)) <= 1e-9 * std::fabs(sum)) << s[0];
        EXPECT_TRUE(same_real(low, s[4])) << s[0];
        EXPECT_TRUE(same_real(high, s[5])) << s[0];
        // A sample of single items: cell 0 is the item number counted from 1, cell 1 the id, and
        // the value columns follow, so column 1 is at index 2.
        for (const auto& row : rows) {
            const std::uint32_t i = static_cast<std::uint32_t>(std::stoul(row[0]));
            EXPECT_EQ(utf8_of(r.file->ids->get_string(i)), row[1]);
            const double v = kind == kel_value_integer ? r.file->integers->get_int(i) : r.file->reals->get_double(i);
            EXPECT_TRUE(same_real(v, row[static_cast<std::size_t>(column) + 1])) << s[0] << " row " << i;
        }
    }
}

}  // namespace
