/*
 * Builds dBase files byte by byte, passes them and stored fixtures through the dBase reader and
 * writer, and checks ids, values, missing flags, messages and written bytes. make_dbf turns fields
 * and records into bytes, dbf_read reads one value column and keeps its reader for the checks, and
 * write_dbf merges a value_table into a source table and returns bytes that dbf_read can read
 * again. The offsets used here follow one layout: 32 bytes of file header, 32 bytes per field, a
 * terminator, then records made of a flag byte and the field widths. The tests that write to disk
 * work on copies in a scratch folder, so the fixtures stay as they are.
 */
#include "data/sources/dbf_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/data/sources/table_test_support.h"
#include "tests/support/scratch_folder.h"

namespace {

// ---------------------------------------------------------------- files

struct field_spec {
    std::string name;  // up to 11 bytes written as they are
    char type;
    // Stored in a single byte of the field descriptor but added in full to the record length, so a
    // width above 255 would make the two disagree.
    int width;
    int decimals;
};

struct record_spec {
    // A blank marks a live record and '*' a deleted one, which still takes its place in the file
    // and in the record count.
    char flag;
    // In field order. Missing values at the end are written as blanks, and a value longer than its
    // field is cut.
    std::vector<std::string> values;
};

// The defaults give a well-formed file; a test changes one member to bend one part of it.
struct dbf_options {
    std::optional<std::int64_t> record_count;  // else the number of records
    int header_length = -1;                    // -1: 32 n + 33
    bool terminator = true;
    bool end_mark = true;
    unsigned char driver = 0;
};

// Stores the low byte first, over bytes that must already be there: a header length of 129 becomes
// 0x81 0x00.
void put16(std::string& s, std::size_t at, int v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
// Low byte first as well. The low 32 bits are kept, so a count of -1 is stored as four 0xFF bytes.
void put32(std::string& s, std::size_t at, std::int64_t v) {
    for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A dBase file in memory, laid out as the format says (or bent by the
// options).
std::string make_dbf(const std::vector<field_spec>& fields, const std::vector<record_spec>& records,
                     const dbf_options& options = {}) {
    // The file header starts as 32 zero bytes, and the numbers are then placed by offset: record
    // count at 4, header length at 8, record length at 10.
    std::string s(32, '\0');
    s[0] = 3;
    put32(s, 4, options.record_count.value_or(static_cast<std::int64_t>(records.size())));
    // Three fields give 32 * 3 + 33 = 129. A length of 0 or more from the options is written as it
    // is, even if it contradicts the bytes that follow.
    const int header_length =
        options.header_length >= 0 ? options.header_length : static_cast<int>(32 * fields.size() + 33);
    put16(s, 8, header_length);
    // Starts at 1 for the flag byte: widths of 6, 8 and 8 make records of 23 bytes.
    int record_length = 1;
    for (const field_spec& f : fields) record_length += f.width;
    put16(s, 10, record_length);
    s[29] = static_cast<char>(options.driver);
    for (const field_spec& f : fields) {
        std::string d(32, '\0');
        // Writes over as many zero bytes as the name has, so the descriptor stays 32 bytes long. A
        // name of 10 bytes leaves a zero before the type at offset 11; one of 11 leaves none.
        d.replace(0, f.name.size(), f.name);
        d[11] = f.type;
        d[16] = static_cast<char>(f.width);
        d[17] = static_cast<char>(f.decimals);
        s += d;
    }
    // Without the terminator the padding below puts a zero byte in its place, so the records still
    // start at the header length. Padding only lengthens: a stated length of 40 leaves all the
    // descriptors in place.
    if (options.terminator) s += '\r';
    while (static_cast<int>(s.size()) < header_length) s += '\0';
    for (const record_spec& r : records) {
        s += r.flag;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            std::string v = i < r.values.size() ? r.values[i] : "";
            // Does both jobs at once, filling a short value with blanks on the right and cutting a
            // long one to the field's width.
            v.resize(static_cast<std::size_t>(fields[i].width), ' ');
            s += v;
        }
    }
    if (options.end_mark) s += '\x1a';
    return s;
}

// Reads bytes with a reader of its own; the reader stays for checks.
struct dbf_read {
    kel_owned<kel_dbf_file> file = kel_make<kel_dbf_file>();
    bool ok = false;

    // Takes the bytes of a table; a file name held in a std::string would land here and be read as
    // a table, so callers with a file pass a char pointer. The charset is set before the open and
    // the read. Several callers pass a temporary, so later checks use what the reader has
    // gathered, not the bytes.
    dbf_read(const std::string& bytes, std::int16_t column, std::int16_t kind, bool matrix = false,
             std::int16_t charset = kel_charset_win) {
        file->set_charset(charset);
        // A failed open is reported but does not stop the constructor, so read_data still runs and
        // sets ok.
        EXPECT_TRUE(file->open_read_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
        ok = file->read_data(column, kind, matrix);
    }
    // Chosen for a char pointer, which is why the tests call c_str() on fixture paths. The fourth
    // argument is the charset here, not the matrix flag.
    dbf_read(const char* name, std::int16_t column, std::int16_t kind, std::int16_t charset = kel_charset_win) {
        file->set_charset(charset);
        EXPECT_TRUE(file->open_read_file(name));
        ok = file->read_data(column, kind, false);
    }

    // Gives the values as text in record order, with "NA" where the missing flag is 1. The kind
    // has to be the one given to the constructor, because each kind is taken from its own array.
    std::vector<std::string> values(std::int16_t kind) const {
        std::vector<std::string> out;
        for (std::uint32_t i = 1; i <= file->ids->count(); ++i) {
            if (file->missing->get_char(i) == 1) {
                out.push_back("NA");
                continue;
            }
            std::ostringstream s;
            // The default of 6 digits would print 1234567.125 as 1.23457e+06; 15 digits show it in
            // full and still print 0.1 as 0.1.
            s.precision(15);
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

// Gives a header of 129 bytes and records of 23, numbers that offsets in the tests below rely on.
const std::vector<field_spec> three_fields = {{"id", 'C', 6, 0}, {"pop", 'N', 8, 0}, {"name", 'C', 8, 0}};

// ---------------------------------------------------------------- headers

struct header_case {
    // Becomes the end of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    std::vector<field_spec> fields;
    dbf_options options;
    bool ok;
};

class dbf_header : public ::testing::TestWithParam<header_case> {};

// Each case gets the same single record, so the cases differ in their headers alone. With two
// fields make_dbf leaves the third value out.
TEST_P(dbf_header, IsCheckedBeforeAnythingIsRead) {
    const header_case& c = GetParam();
    const std::string bytes = make_dbf(c.fields, {{' ', {"A", "1", "x"}}}, c.options);
    dbf_read r(bytes, 0, kel_value_text);
    EXPECT_EQ(r.ok, c.ok);
    if (!c.ok) {
        // Searched for instead of compared whole, because the byte position that ends the message
        // is left open.
        EXPECT_NE(messages_of(*r.file).find("Unreadable dbf file\nread DBF: Error while loading the dbf header\n"
                                            "Byte position in the file = "),
                  std::string::npos)
            << messages_of(*r.file);
    } else {
        // Finding the id A also shows that the records were read from the right offset, which the
        // padded header moves 20 bytes further.
        EXPECT_EQ(ids_of(r.file->ids), std::vector<std::string>{"A"});
    }
}

dbf_options with_length(int length) {
    dbf_options o;
    o.header_length = length;
    return o;
}
dbf_options with_count(int count) {
    dbf_options o;
    o.record_count = count;
    return o;
}
dbf_options without_terminator() {
    dbf_options o;
    o.terminator = false;
    return o;
}

// The refused lengths and counts change only the number in the header; the descriptors and the
// record are still written whole. The two name cases sit on either side of a limit: 10 bytes leave
// room for a closing zero, 11 do not.
INSTANTIATE_TEST_SUITE_P(
    cases, dbf_header,
    ::testing::Values(header_case{"three_fields", three_fields, {}, true},
                      // Records start at the header length, past any padding.
                      header_case{"padded_header", three_fields, with_length(32 * 3 + 33 + 20), true},
                      header_case{"length_20001", three_fields, with_length(20001), false},
                      header_case{"length_below_65", three_fields, with_length(40), false},
                      header_case{"length_1", three_fields, with_length(1), false},
                      header_case{"negative_count", three_fields, with_count(-1), false},
                      header_case{"count_above_20000000", three_fields, with_count(20000001), false},
                      header_case{"no_terminator", three_fields, without_terminator(), false},
                      header_case{"name_of_10", {{"abcdefghij", 'C', 6, 0}, {"v", 'C', 2, 0}}, {}, true},
                      header_case{"name_of_11", {{"abcdefghijk", 'C', 6, 0}, {"v", 'C', 2, 0}}, {}, false},
                      header_case{"all_widths_0", {{"id", 'C', 0, 0}, {"v", 'C', 0, 0}}, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- records

TEST(dbf_file, ReadsTheRecordsOfAShapelibTable) {
    // code C10, value N14.6, label C40, count N8; record 3 is deleted.
    const std::string name = fixture_path("dbf/shapelib_table.dbf");
    // The first id comes from FR-75, cut at its minus sign, while a leading minus as in -5 is
    // kept. The deleted record gives no id.
    const std::vector<std::string> ids = {"FR", "75", "-5", "?", "X6", "LONG"};
    dbf_read reals(name.c_str(), 1, kel_value_real);
    ASSERT_TRUE(reals.ok) << messages_of(*reals.file);
    EXPECT_EQ(ids_of(reals.file->ids), ids);
    EXPECT_EQ(reals.values(kel_value_real),
              (std::vector<std::string>{"3.25", "-0.000123", "1234567.125", "0", "0", "42"}));
    dbf_read texts(name.c_str(), 2, kel_value_text);
    ASSERT_TRUE(texts.ok);
    // Leading blanks stay, trailing ones go; "----" is missing.
    EXPECT_EQ(texts.values(kel_value_text),
              (std::vector<std::string>{"Paris", "  leading blanks", "NA", "no id", "tiny",
                                        "0123456789012345678901234567890123456789"}));
    dbf_read counts(name.c_str(), 3, kel_value_integer);
    ASSERT_TRUE(counts.ok);
    EXPECT_EQ(counts.values(kel_value_integer), (std::vector<std::string>{"2100000", "0", "-12", "1", "5", "7"}));
    // Column 0 is the id field itself.
    dbf_read own(name.c_str(), 0, kel_value_text);
    ASSERT_TRUE(own.ok);
    // Read as a value, the id field keeps its whole text; the cut at the minus sign applies to the
    // ids alone.
    EXPECT_EQ(own.values(kel_value_text)[0], "FR-75");

    // Without the end mark the same records read, and nothing is reported.
    dbf_read no_end(fixture_path("dbf/shapelib_no_end_mark.dbf").c_str(), 1, kel_value_real);
    ASSERT_TRUE(no_end.ok);
    EXPECT_EQ(no_end.values(kel_value_real), reals.values(kel_value_real));
    EXPECT_EQ(messages_of(*no_end.file), "");
}

TEST(dbf_file, RecordsEndAtTheCountOrTheEndMark) {
    // The deleted record B counts towards the header's number: a count of 3 covers A, B and C,
    // which leaves two ids.
    const std::vector<record_spec> records = {
        {' ', {"A", "1"}}, {'*', {"B", "2"}}, {' ', {"C", "3"}}, {' ', {"D", "4"}}};
    // The header counts three records: the fourth is not data.
    EXPECT_EQ(ids_of(dbf_read(make_dbf(three_fields, records, with_count(3)), 1, kel_value_integer).file->ids),
              (std::vector<std::string>{"A", "C"}));
    // An end mark in place of a flag byte ends the data.
    std::string early = make_dbf(three_fields, records);
    // 129 bytes of header and two records of 23 lead to offset 175, the flag byte of C. Before it
    // stand A and the deleted B, so A alone is read.
    early[static_cast<std::size_t>(32 * 3 + 33 + 2 * 23)] = '\x1a';
    // The temporary reader lives until the end of this statement, which keeps its ids valid while
    // ids_of copies them.
    EXPECT_EQ(ids_of(dbf_read(early, 1, kel_value_integer).file->ids), (std::vector<std::string>{"A"}));
    // Value column 3 of a file with 3 fields does not exist.
    dbf_read too_far(make_dbf(three_fields, records), 3, kel_value_integer);
    EXPECT_FALSE(too_far.ok);
    EXPECT_NE(messages_of(*too_far.file).find("read DBF: Error in the number of columns"), std::string::npos);
}

// Character fields holding numbers without their integer digits read as
// numbers; the others are counted with their records (a deleted record
// keeps its number).
TEST(dbf_file, NumberTextsOfACharacterField) {
    const std::vector<number_text_case>& cases = number_text_cases();
    // A case text longer than 10 bytes would be cut by make_dbf and no longer be the text under
    // test.
    const std::vector<field_spec> fields = {{"id", 'C', 6, 0}, {"value", 'C', 10, 0}};
    // The deleted record in front makes the two ways of counting differ: the first case is record
    // 2 of the file but entry 1 of the arrays.
    std::vector<record_spec> records = {{'*', {"gone", "abc"}}};
    for (std::size_t i = 0; i < cases.size(); ++i) records.push_back({' ', {"r" + std::to_string(i), cases[i].text}});
    const std::string bytes = make_dbf(fields, records);
    for (const std::int16_t kind : {kel_value_real, kel_value_integer}) {
        SCOPED_TRACE(kind);
        dbf_read r(bytes, 1, kind);
        ASSERT_TRUE(r.ok) << messages_of(*r.file);
        ASSERT_EQ(r.file->ids->count(), cases.size());
        expect_number_texts_read(*r.file->missing, kind == kel_value_real ? *r.file->reals : *r.file->integers,
                                 kind == kel_value_real, r.file->unread_numbers);
    }
}

TEST(dbf_file, ARecordCutShortFailsTheRead) {
    std::string bytes = make_dbf(three_fields, {{' ', {"A", "1", "x"}}, {' ', {"B", "2", "y"}}}, {});
    // Takes away the end mark and the last 5 bytes of the second name, so 170 of 176 bytes remain.
    // The column asked for is complete in that record, yet the read must fail, and the message
    // gives 170, the end of the data.
    bytes.resize(bytes.size() - 6);
    dbf_read r(bytes, 1, kel_value_integer);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(messages_of(*r.file),
              "Unreadable dbf file\nByte position in the file = " + std::to_string(bytes.size()) + "\n");
}

TEST(dbf_file, TextsComeFromTheFilesCodePage) {
    struct code_page_case {
        const char* file;
        std::int16_t column;
        std::vector<std::string> texts;
        // The code page the reader must report, whichever of the two sources named it.
        int code_page;
    };
    const std::vector<code_page_case> cases = {
        // The language driver byte: 0x57 (1252) and 0xC9 (1251).
        {"dbf/shapelib_cp1252.dbf", 1, {"Côte d'Ivoire", "München"}, 1252},
        {"dbf/shapelib_cp1251.dbf", 1, {"Москва"}, 1251},
        // A ".cpg" file beside the table.
        {"dbf/ogr_utf8.dbf", 1, {"Bouches-du-Rhône", "Québec", std::string(254, '?'), "Ærø"}, kel_code_page_utf8},
        {"dbf/ogr_cp1251.dbf", 1, {"Москва", "Київ"}, 1251},
    };
    for (const code_page_case& c : cases) {
        dbf_read r(fixture_path(c.file).c_str(), c.column, kel_value_text, kel_charset_unicode);
        ASSERT_TRUE(r.ok) << c.file;
        EXPECT_EQ(r.file->code_page(), c.code_page) << c.file;
        auto texts = r.values(kel_value_text);
        // The long text of 254 bytes is checked by its length.
        for (std::size_t i = 0; i < texts.size() && i < c.texts.size(); ++i)
            if (c.texts[i] == std::string(254, '?')) texts[i] = std::string(texts[i].size(), '?');
        // Compares the whole lists, so a record too many or too few fails as well.
        EXPECT_EQ(texts, c.texts) << c.file;
    }
    // In the default charset (1252) a text keeps the characters it has there.
    dbf_read western(fixture_path("dbf/ogr_utf8.dbf").c_str(), 1, kel_value_text);
    ASSERT_TRUE(western.ok);
    // Arrays of the reader count from 1 and the list from values() from 0, so string 2 here and
    // element 1 below are the same text.
    EXPECT_EQ(western.file->texts->get_string(2)->charset_id(), kel_charset_win);
    EXPECT_EQ(western.values(kel_value_text)[1], "Québec");
    // Reals of a GDAL table, the deleted record skipped and a blank integer
    // missing.
    dbf_read reals(fixture_path("dbf/ogr_utf8.dbf").c_str(), 2, kel_value_real);
    EXPECT_EQ(ids_of(reals.file->ids), (std::vector<std::string>{"FR", "QC", "LONG", "NEG"}));
    EXPECT_EQ(reals.values(kel_value_real),
              (std::vector<std::string>{"2024.5", "0.000123456789", "-1234567.890123", "-1.5e-09"}));
    dbf_read counts(fixture_path("dbf/ogr_utf8.dbf").c_str(), 3, kel_value_integer);
    EXPECT_EQ(counts.values(kel_value_integer), (std::vector<std::string>{"1993177", "8500000", "-7", "NA"}));
}

TEST(dbf_file, ReadsAMatrixByFieldNames) {
    dbf_read r(read_bytes(fixture_path("dbf/shapelib_matrix.dbf")), 0, kel_value_real, true);
    ASSERT_TRUE(r.ok) << messages_of(*r.file);
    std::vector<std::string> cells;
    const auto values = r.values(kel_value_real);
    for (std::size_t i = 0; i < values.size(); ++i) cells.push_back(ids_of(r.file->ids)[i] + "=" + values[i]);
    // "----" and "x" leave no cell; "2,5" reads with its comma.
    EXPECT_EQ(cells, (std::vector<std::string>{"A>A=0", "A>B=1.5", "A>C=2.5", "B>A=1.5", "B>B=0", "C>A=2.5", "C>C=0"}));

    // Three records need four fields.
    const std::string square = make_dbf(three_fields, {{' ', {"A"}}, {' ', {"B"}}, {' ', {"C"}}});
    dbf_read bad(square, 0, kel_value_real, true);
    EXPECT_FALSE(bad.ok);
    EXPECT_NE(messages_of(*bad.file).find("read DBF: The number of lines is different from the column count"),
              std::string::npos);
}

TEST(dbf_file, PreviewGivesNamesThenRecords) {
    const std::string bytes =
        make_dbf(three_fields, {{' ', {"A", "1", "x"}}, {'*', {"D", "0", "d"}}, {' ', {"B", "2", "y"}}, {' ', {"C"}}});
    kel_owned<kel_dbf_file> file = kel_make<kel_dbf_file>();
    ASSERT_TRUE(file->open_read_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    std::uint16_t count = 0;
    // The caller owns the list and hands it to discard_string_list at the end of the test.
    kel_list* preview = file->read_preview(3, &count);
    EXPECT_EQ(count, 3);
    // The limit of 3 includes the line of names, so C is not reached. The deleted record D is
    // passed over without using up a line.
    EXPECT_EQ(strings_of(preview), (std::vector<std::string>{"id", "pop", "name", "A", "1", "x", "B", "2", "y"}));
    discard_string_list(preview);
}

// ---------------------------------------------------------------- writing

struct written_file {
    std::string bytes;
    bool ok = false;
    std::string messages;
};

// Opens source with one reader and lets a second one write to memory: write_data takes the records
// from the first and puts in the table's values, matched by id. The result comes back even if the
// write fails, so callers check ok before they look at the bytes.
written_file write_dbf(const std::string& source, std::int16_t column, std::int16_t kind, const value_table& table,
                       bool matrix = false) {
    kel_owned<kel_dbf_file> from = kel_make<kel_dbf_file>();
    EXPECT_TRUE(from->open_read_memory(source.data(), static_cast<std::uint32_t>(source.size())));
    kel_owned<kel_dbf_file> to = kel_make<kel_dbf_file>();
    unsigned char* buffer = nullptr;
    std::int32_t length = 0;
    // The writer is given the addresses of buffer and length, so both must stay in place until it
    // is closed.
    EXPECT_TRUE(to->open_write_memory(&buffer, &length));
    written_file out;
    out.ok = to->write_data(column, from.get(), kind, table.values(), table.missing(), matrix);
    out.messages = messages_of(*to);
    // The buffer is not read until the writer is closed; its bytes are then copied out before free
    // releases them.
    EXPECT_TRUE(to->close());
    out.bytes.assign(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(length));
    std::free(buffer);
    return out;
}

// Undoes put32, starting from the high byte. The cast to unsigned char matters: a plain char may
// be signed, and a byte such as 0x81 would then spread its sign over the higher bits.
std::int32_t get32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return static_cast<std::int32_t>(v);
}
int get16(const std::string& s, std::size_t at) {
    return static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8);
}

TEST(dbf_file, ARealColumnBecomesNumbersThatReadBack) {
    // name (C 8) takes reals: N 20 with decimals, 12 bytes wider.
    const std::string source =
        make_dbf(three_fields, {{' ', {"A", "1", "old"}}, {'*', {"B", "2", "gone"}}, {' ', {"C-1", "3", "keep"}}});
    // One key for each way through the write: A replaces a value, NEW has no record and is
    // appended, and C blanks the record whose id field reads C-1.
    value_table table;
    table.add_real("A", 3.25);
    table.add_real("NEW", -0.000125);
    table.add_missing("C");
    const written_file out = write_dbf(source, 2, kel_value_real, table);
    ASSERT_TRUE(out.ok) << out.messages;
    const std::size_t header = 32 * 3 + 33;
    ASSERT_EQ(get16(out.bytes, 8), static_cast<int>(header));
    EXPECT_EQ(get16(out.bytes, 10), 1 + 6 + 8 + 20);
    // Descriptors start at offset 32 and take 32 bytes each, so the third starts at 96. Within it
    // the type is at 11, the width at 16 and the decimals at 17.
    EXPECT_EQ(out.bytes[32 + 2 * 32 + 11], 'N');
    EXPECT_EQ(static_cast<unsigned char>(out.bytes[32 + 2 * 32 + 16]), 20);
    // Six decimals are what -0.000125 needs; 3.25 is still written with its own two, as the first
    // record shows.
    EXPECT_EQ(static_cast<unsigned char>(out.bytes[32 + 2 * 32 + 17]), 6);
    // One record appended: the count at offset 4 grows by one, the data
    // ends with the end mark.
    EXPECT_EQ(get32(out.bytes, 4), 4);
    EXPECT_EQ(out.bytes.back(), '\x1a');
    const std::size_t length = 35;
    ASSERT_EQ(out.bytes.size(), header + 4 * length + 1);
    // Cuts out record n, counted from 0 and with deleted records included, flag byte first.
    const auto record = [&](int n) { return out.bytes.substr(header + static_cast<std::size_t>(n) * length, length); };
    // A blank flag, 6 bytes of id, 8 of pop, then 16 blanks and 3.25 to fill the 20 bytes: numbers
    // stand at the right of their field.
    EXPECT_EQ(record(0), " A     1       " + std::string(16, ' ') + "3.25");
    // The deleted record is copied as it stands, its text moved to the new
    // width.
    EXPECT_EQ(record(1), "*B     2       " + std::string(16, ' ') + "gone");
    // A missing number is a blank field; a text field of a new record
    // holds "----", a number field nothing.
    EXPECT_EQ(record(2), " C-1   3       " + std::string(20, ' '));
    EXPECT_EQ(record(3), " NEW           " + std::string(11, ' ') + "-0.000125");

    dbf_read back(out.bytes, 2, kel_value_real);
    ASSERT_TRUE(back.ok);
    // The deleted B is in the file but not in the ids, and the appended record comes last.
    EXPECT_EQ(ids_of(back.file->ids), (std::vector<std::string>{"A", "C", "NEW"}));
    EXPECT_EQ(back.values(kel_value_real), (std::vector<std::string>{"3.25", "NA", "-0.000125"}));
}

TEST(dbf_file, TextColumnsAndIdsAreWidenedToTheirTexts) {
    const std::string source = make_dbf(three_fields, {{' ', {"A", "1", "x"}}, {' ', {"B", "2", "y"}}});
    value_table table;
    table.add_text("A", "a text longer than eight");
    // The key is compared whole, so it does not match record A although its part before the minus
    // sign is A; a new record is appended, and the id field grows to its 11 bytes.
    table.add_text("A-LONGER-ID", "new");
    const written_file out = write_dbf(source, 2, kel_value_text, table);
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(static_cast<unsigned char>(out.bytes[32 + 16]), 11);           // id: 6 -> 11
    EXPECT_EQ(static_cast<unsigned char>(out.bytes[32 + 2 * 32 + 16]), 24);  // name: 8 -> 24
    dbf_read back(out.bytes, 2, kel_value_text);
    ASSERT_TRUE(back.ok);
    // make_id cuts the appended id at its minus sign, as for any record.
    EXPECT_EQ(back.values(kel_value_text), (std::vector<std::string>{"a text longer than eight", "y", "new"}));
    dbf_read ids(out.bytes, 0, kel_value_text);
    EXPECT_EQ(ids.values(kel_value_text).back(), "A-LONGER-ID");

    // Integers: N 20 without decimals.
    value_table numbers;
    numbers.add_int("B", -42);
    const written_file integers = write_dbf(source, 1, kel_value_integer, numbers);
    ASSERT_TRUE(integers.ok);
    // The second descriptor starts at 64, and its decimals are at offset 17.
    EXPECT_EQ(static_cast<unsigned char>(integers.bytes[32 + 32 + 17]), 0);
    // The table names B alone, so A keeps the 1 it had in the source.
    EXPECT_EQ(dbf_read(integers.bytes, 1, kel_value_integer).values(kel_value_integer),
              (std::vector<std::string>{"1", "-42"}));
}

// Number fields read in their shortest form, ids and text values alike, so
// that a file whose ids are numbers joins the ids the map readers give; a
// write-back finds its records by those ids and copies the rest byte for
// byte.
TEST(dbf_file, NumberFieldsReadInTheirShortestForm) {
    // The numbers fill their 24 bytes with 15 decimals, so the text in the file differs from the
    // short form used as an id: 37009 is stored with three leading blanks and fifteen zeros.
    const std::vector<field_spec> fields = {{"code", 'N', 24, 15}, {"area", 'N', 24, 15}, {"name", 'C', 8, 0}};
    const std::string source =
        make_dbf(fields, {{' ', {"   37009.000000000000000", "       0.114000000000000", "Ashe"}},
                          {' ', {"   37005.000000000000000", "       0.070000000000000", "Alle"}}});
    dbf_read texts(source, 1, kel_value_text);
    ASSERT_TRUE(texts.ok) << messages_of(*texts.file);
    EXPECT_EQ(ids_of(texts.file->ids), (std::vector<std::string>{"37009", "37005"}));
    EXPECT_EQ(texts.values(kel_value_text), (std::vector<std::string>{"0.114", "0.07"}));
    EXPECT_EQ(dbf_read(source, 1, kel_value_real).values(kel_value_real), (std::vector<std::string>{"0.114", "0.07"}));

    value_table table;
    // The short form has to find the record stored as 37005.000000000000000; a comparison with the
    // stored text would append a second one.
    table.add_real("37005", 2.5);
    const written_file out = write_dbf(source, 1, kel_value_real, table);
    ASSERT_TRUE(out.ok) << out.messages;
    EXPECT_EQ(get32(out.bytes, 4), 2) << "the record of 37005 is found, none appended";
    EXPECT_EQ(dbf_read(out.bytes, 1, kel_value_real).values(kel_value_real),
              (std::vector<std::string>{"0.114", "2.5"}));
    EXPECT_NE(out.bytes.find("   37009.000000000000000"), std::string::npos) << "the ids as the file wrote them";
}

TEST(dbf_file, TheRecordCountFollowsTheRecordsWritten) {
    // The header says 5 records, the file holds 2.
    const std::string source = make_dbf(three_fields, {{' ', {"A", "1", "x"}}, {' ', {"B", "2", "y"}}}, with_count(5));
    value_table table;
    table.add_int("A", 9);
    // The write succeeds although the count promises three records more than the source holds, and
    // the new header has the number actually written.
    const written_file out = write_dbf(source, 1, kel_value_integer, table);
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(get32(out.bytes, 4), 2);
}

TEST(dbf_file, MatrixCellsAreWrittenByKey) {
    const std::string source = read_bytes(fixture_path("dbf/shapelib_matrix.dbf"));
    // One key for each change to a matrix: A>B replaces 1.5, B>C fills a cell that had no value,
    // and C>A empties one that held 2.5. After reading back the emptied cell is gone from the
    // list.
    value_table table;
    table.add_real("A>B", 0.5);
    table.add_real("B>C", 12.75);
    table.add_missing("C>A");
    const written_file out = write_dbf(source, 0, kel_value_real, table, true);
    ASSERT_TRUE(out.ok) << out.messages;
    dbf_read back(out.bytes, 0, kel_value_real, true);
    ASSERT_TRUE(back.ok);
    std::vector<std::string> cells;
    const auto values = back.values(kel_value_real);
    for (std::size_t i = 0; i < values.size(); ++i) cells.push_back(ids_of(back.file->ids)[i] + "=" + values[i]);
    EXPECT_EQ(cells,
              (std::vector<std::string>{"A>A=0", "A>B=0.5", "A>C=2.5", "B>A=1.5", "B>B=0", "B>C=12.75", "C>C=0"}));
}

TEST(dbf_file, WriteBackReplacesTheFileAndKeepsABackup) {
    scratch_folder folder;
    const std::string name = folder / "table.dbf";
    std::filesystem::copy_file(fixture_path("dbf/ogr_utf8.dbf"), name);
    // The .cpg file is copied under the table's new base name, since the reader looks for it
    // beside the table.
    std::filesystem::copy_file(fixture_path("dbf/ogr_utf8.cpg"), folder / "table.cpg");
    // Taken before the write-back, because afterwards the backup is the only place where these
    // bytes remain.
    const std::string old_bytes = read_bytes(name);
    kel_owned<kel_path> path = kel_make<kel_path>();
    ASSERT_TRUE(path->set_native_text(name.c_str()));
    // Texts written in the file's code page (UTF-8, named by the .cpg).
    value_table table(kel_charset_unicode);
    table.add_text("QC", "Montréal–Québec");
    kel_owned<kel_error> report = kel_make<kel_error>();
    ASSERT_TRUE(kel_write_back_dbf_file(path.get(), kel_charset_unicode, 1, kel_value_text, table.values(),
                                        table.missing(), false, report.get()));
    EXPECT_EQ(read_bytes(name + ".bak"), old_bytes);
    kel_owned<kel_dbf_file> file = kel_make<kel_dbf_file>();
    file->set_charset(kel_charset_unicode);
    ASSERT_TRUE(file->open_read_file(name.c_str()));
    ASSERT_TRUE(file->read_data(1, kel_value_text, false));
    EXPECT_EQ(utf8_of(file->texts->get_string(2)), "Montréal–Québec");
    // Closed so that this reader does not hold the table open during the second write-back.
    EXPECT_TRUE(file->close());

    // A value column the file does not have: nothing changes.
    const std::string current = read_bytes(name);
    EXPECT_FALSE(kel_write_back_dbf_file(path.get(), kel_charset_unicode, 9, kel_value_text, table.values(),
                                         table.missing(), false, report.get()));
    EXPECT_EQ(read_bytes(name), current);
    // The failed attempt also leaves the backup alone: it still holds the first version, not the
    // current one.
    EXPECT_EQ(read_bytes(name + ".bak"), old_bytes);
    // The full listing shows that neither write-back leaves a working file behind.
    EXPECT_EQ(folder.listing(), "table.cpg;table.dbf;table.dbf.bak;");
    EXPECT_NE(messages_of(*report).find("read DBF: Error in the number of columns"), std::string::npos);
}

// ------------------------------------------- checked by dBase tools

// The write-backs whose results dbfdump and ogrinfo have read (their
// outputs are kept beside them, see make_fixtures.sh). The written bytes
// must stay those files, and what the tools saw in them must be what was
// written.
struct fixture_write {
    // This and the next are base names under the dbf fixture folder, without extension; the test
    // adds .dbf, .cpg and the endings of the tools' outputs.
    const char* source;
    const char* written;
    std::int16_t column;
    std::int16_t kind;
    bool matrix;
    std::vector<const char*> dbfdump;  // lines dbfdump shows
    std::vector<const char*> ogrinfo;  // lines ogrinfo shows
};

// Gives the values for one of the written fixtures. The last branch serves any other name, so a
// new case without a branch of its own would silently get the matrix values.
value_table fixture_values(const std::string& written) {
    value_table table(kel_charset_unicode);
    if (written == "written_reals") {
        table.add_real("FR", 0.1);
        table.add_real("75", 1.0 / 3.0);
        table.add_real("-5", -2.5e-7);
        table.add_real("X6", 123456789.125);
        // In plain digits 1e25 has 26 places, more than the 20 of the field, yet both tools must
        // show the exact digits of the stored double.
        table.add_real("NEW", 1e25);
        table.add_missing("LONG");
    } else if (written == "written_texts") {
        // Has 29 characters but 30 bytes in UTF-8, because of the è. The field is sized in bytes,
        // hence the width of 30 the tools report.
        table.add_text("FR", "Ville très longue de Provence");
        table.add_text("QC", "Ærø");
    } else {
        table.add_real("A>B", 0.5);
        table.add_real("C>B", -7.25);
        table.add_missing("B>A");
    }
    return table;
}

// Writes each table again and compares it byte for byte with the kept file. As the tools' outputs
// were made from that kept file, equal bytes mean that the outputs describe the present result
// too.
TEST(dbf_write_back_fixtures, OtherReadersSeeWhatWasWritten) {
    const std::vector<fixture_write> cases = {
        // A text column becomes N 20 with 15 decimals; a missing value and
        // the other numbers of the appended record are empty (null).
        {"shapelib_table",
         "written_reals",
         2,
         kel_value_real,
         false,
         {"Field 2: Type=N/Double, Title=`label', Width=20, Decimals=15", "label:    0.100000000000000",
          "label:    0.333333333333333", "label:   -0.000000250000000", "label: 123456789.125000000000000",
          "label:               (NULL)", "label: 10000000000000000905969664.000000000000000", "(DELETED)"},
         {"label: Real (20.15)", "label (Real) = 0.100000000000000", "label (Real) = 123456789.125000000000000",
          "label (Real) = -0.000000250000000", "label (Real) = (null)", "code (String) = NEW", "value (Real) = (null)",
          "label (Real) = 10000000000000000905969664.000000000000000"}},
        // A number column becomes C, widened to the longest UTF-8 text.
        {"ogr_utf8",
         "written_texts",
         3,
         kel_value_text,
         false,
         {"Field 3: Type=C/String, Title=`count', Width=30, Decimals=0", "count: Ville très longue de Provence",
          "count: Ærø"},
         {"count: String (30.0)", "count (String) = Ville très longue de Provence", "count (String) = Ærø",
          "count (String) = -7"}},
        {"shapelib_matrix",
         "written_matrix",
         0,
         kel_value_real,
         true,
         {"Field 1: Type=N/Double, Title=`A', Width=20, Decimals=2", "B:                 0.50",
          "B:                -7.25", "A:               (NULL)"},
         {"B: Real (20.2)", "B (Real) = 0.50", "B (Real) = -7.25", "A (Real) = 2.50", "A (Real) = (null)"}},
    };
    // When this variable names a folder, the results are saved there and the comparisons are
    // skipped; a run with it set therefore checks only that the write-backs succeed.
    const char* out_folder = std::getenv("OSTREL_FIXTURE_OUT");
    for (const fixture_write& c : cases) {
        scratch_folder folder;
        const std::string name = folder / (std::string(c.written) + ".dbf");
        const std::string source = fixture_path("dbf/" + std::string(c.source) + ".dbf");
        std::filesystem::copy_file(source, name);
        const std::string cpg = fixture_path("dbf/" + std::string(c.source) + ".cpg");
        // Not all sources have a .cpg file. Where there is one it must take the written table's
        // name, or the texts would lose their code page.
        if (std::filesystem::exists(cpg)) std::filesystem::copy_file(cpg, folder / (std::string(c.written) + ".cpg"));
        kel_owned<kel_path> path = kel_make<kel_path>();
        ASSERT_TRUE(path->set_native_text(name.c_str()));
        const value_table table = fixture_values(c.written);
        ASSERT_TRUE(kel_write_back_dbf_file(path.get(), kel_charset_unicode, c.column, c.kind, table.values(),
                                            table.missing(), c.matrix, nullptr));
        const std::string bytes = read_bytes(name);
        if (out_folder) {
            write_bytes(std::string(out_folder) + "/" + c.written + ".dbf", bytes);
            if (std::filesystem::exists(cpg))
                write_bytes(std::string(out_folder) + "/" + c.written + ".cpg", read_bytes(cpg));
            continue;
        }
        const std::string kept = fixture_path("dbf/" + std::string(c.written));
        EXPECT_EQ(bytes, read_bytes(kept + ".dbf")) << c.written;
        const std::string dump = read_bytes(kept + ".dbfdump.txt");
        // Each line is searched for anywhere in the output, so neither the order of the lines nor
        // the record they belong to is checked.
        for (const char* line : c.dbfdump) EXPECT_NE(dump.find(line), std::string::npos) << c.written << ": " << line;
        const std::string info = read_bytes(kept + ".ogrinfo.txt");
        for (const char* line : c.ogrinfo) EXPECT_NE(info.find(line), std::string::npos) << c.written << ": " << line;
    }
}

}  // namespace
