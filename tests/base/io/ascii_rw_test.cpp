/*
 * Checks the line-oriented text reader and writer against in-memory blocks and real files. The
 * helpers read_all and written each make a fresh object, set its charset before opening, run it
 * through to the close and return plain standard values, so a test can compare a whole result at
 * once. Other tests drive one object by hand to look at positions, counters, field lists and
 * refusals. Output goes through an open, write, close sequence, and the result is examined after
 * the close, which is also where late write failures show up.
 */
#include "base/io/ascii_rw.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/containers/list_view.h"
#include "base/io/path.h"
#include "base/text/string.h"
#include "tests/support/scratch_folder.h"

namespace {

// The two vectors run in parallel: ended[i] tells whether lines[i] stopped at a line end or at the
// end of the input. The bytes "a\nb" give {"a", "b"} and {true, false}.
struct read_line_result {
    std::vector<std::u32string> lines;
    std::vector<bool> ended;
    std::int32_t bad_lines = 0;
};

// The cast holds as long as a code unit is 32 bits wide. The length is passed explicitly, so the
// copy does not rely on a terminator.
std::u32string units_of(const kel_string* s) {
    return std::u32string(reinterpret_cast<const char32_t*>(s->code_units()), s->length());
}

// The loop variable is unsigned on purpose: with a signed char the byte 0xE9 would be
// sign-extended to a huge value instead of becoming U+00E9.
std::u32string widen(const std::string& bytes) {
    std::u32string out;
    for (unsigned char c : bytes) out.push_back(c);
    return out;
}

// Reads until read_line returns false, then checks that this was the end of the input and that
// line_count agrees with the number of lines collected. The bad line counter is copied while the
// reader is still open, so the result does not depend on what closing does to it.
read_line_result read_all(const std::string& bytes, std::int16_t charset = 3) {
    read_line_result result;
    kel_owned<kel_ascii_rw> reader = kel_make<kel_ascii_rw>();
    reader->set_charset(charset);
    EXPECT_TRUE(reader->open_read_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    kel_owned<kel_string> line = kel_make<kel_string>();
    while (reader->read_line(line.get())) {
        result.lines.push_back(units_of(line.get()));
        result.ended.push_back(reader->line_ended);
        EXPECT_EQ(line->charset_id(), charset);
    }
    EXPECT_TRUE(reader->at_end);
    EXPECT_EQ(reader->line_count, static_cast<std::int32_t>(result.lines.size()));
    result.bad_lines = reader->bad_lines;
    EXPECT_TRUE(reader->close());
    return result;
}

// The addresses of buffer and length are handed over at the open, and the values are used after
// the close. The buffer comes from malloc, so the caller releases it with free; a zero byte
// follows the data but is not counted in length.
std::string written(std::int16_t charset, const char* utf8, bool end_of_line = true) {
    kel_owned<kel_ascii_rw> writer = kel_make<kel_ascii_rw>();
    writer->set_charset(charset);
    writer->set_end_of_line_option(end_of_line);
    unsigned char* buffer = nullptr;
    std::int32_t length = 0;
    EXPECT_TRUE(writer->open_write_memory(&buffer, &length));
    kel_owned<kel_string> text = kel_make<kel_string>();
    EXPECT_TRUE(text->set_utf8(utf8));
    EXPECT_TRUE(writer->write_string(text.get()));
    EXPECT_TRUE(writer->close());
    std::string out(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(length));
    EXPECT_EQ(buffer[length], 0);
    std::free(buffer);
    return out;
}

// Copies the texts out, so the returned vector stays usable when the reader moves on to its next
// line.
std::vector<std::string> fields_of(kel_list* list) {
    std::vector<std::string> out;
    for (kel_string* field : kel_list_view<kel_string>(list)) out.push_back(field->get_text(3));
    return out;
}

}  // namespace

TEST(AsciiRw, LineEnds) {
    struct line_case {
        const char* bytes;
        std::vector<std::string> lines;
        std::vector<bool> ended;
    };
    // CR LF counts as one end, while a lone CR or a lone LF is an end by itself. So "\r\r\n\n"
    // splits into CR, CR LF and LF, three empty lines, and "a\n\rb" has an empty line between its
    // LF and its CR. Input that stops right after a line end gives no extra empty line.
    const line_case cases[] = {
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}, {true, true, true, false}},
        {"a\n\rb", {"a", "", "b"}, {true, true, false}},  // LF CR ends two lines
        {"a\r\n", {"a"}, {true}},
        {"\n\n", {"", ""}, {true, true}},
        {"\r\r\n\n", {"", "", ""}, {true, true, true}},
        {"no end", {"no end"}, {false}},
        {"", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        read_line_result r = read_all(c.bytes);
        std::vector<std::u32string> want;
        for (auto& s : c.lines) want.push_back(widen(s));
        EXPECT_EQ(r.lines, want);
        EXPECT_EQ(r.ended, c.ended);
    }
}

TEST(AsciiRw, CrLfSplitByTheBufferRefillIsOneLineEnd) {
    // The CR is the last byte of the first 128 KB block, the LF the first
    // of the next.
    std::string bytes(kel_ascii_rw::input_block - 1, 'x');
    // The final CR has no byte after it to look at; the reader must still report the line as ended
    // and must not wait for an LF or add a third line.
    bytes += "\r\nnext\r";
    read_line_result r = read_all(bytes);
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0].size(), kel_ascii_rw::input_block - 1);
    EXPECT_EQ(r.lines[1], U"next");
    EXPECT_EQ(r.ended, (std::vector<bool>{true, true}));
}

TEST(AsciiRw, LongLinesAreReadWhole) {
    std::string row;
    // Joins 0 to 19999 with tabs: 88890 digits and 19999 tabs, a row of 108889 bytes.
    for (int i = 0; i < 20000; ++i) row += (i ? "\t" : "") + std::to_string(i);
    // The first three lines with their ends take 123891 bytes, so the run of 300000 letters starts
    // inside the first 128 KB block and continues over three refills, at 131072, 262144 and
    // 393216.
    std::string bytes = std::string(10000, 'a') + "\n" + std::string(4998, 'b') + "\n" + row + "\r\n" +
                        std::string(300000, 'c') + "\nlast";
    read_line_result r = read_all(bytes);
    ASSERT_EQ(r.lines.size(), 5u);
    EXPECT_EQ(r.lines[0].size(), 10000u);
    EXPECT_EQ(r.lines[1].size(), 4998u);
    EXPECT_EQ(r.lines[2], widen(row));
    EXPECT_EQ(r.lines[3].size(), 300000u);  // longer than the whole input buffer
    EXPECT_EQ(r.lines[4], U"last");
    EXPECT_EQ(r.ended, (std::vector<bool>{true, true, true, true, false}));

    // A wide data row is one record.
    kel_owned<kel_ascii_rw> reader = kel_make<kel_ascii_rw>();
    // The bytes are read a second time with the calls that return objects. What read_long_line
    // returns is owned by the caller, hence the kel_owned wrappers; the list from read_fields is
    // not discarded here.
    ASSERT_TRUE(reader->open_read_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    kel_owned<kel_string> first(reader->read_long_line());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->length(), 10000u);
    // Steps over the line of 4998 letters so that the next call starts on the wide row.
    kel_owned<kel_string> skip(reader->read_long_line());
    kel_list* fields = reader->read_fields();
    ASSERT_NE(fields, nullptr);
    EXPECT_EQ(fields->count(), 20000u);
    EXPECT_EQ(fields_of(fields).back(), "19999");
    // Two long lines and one field row: both kinds of reading advance the same counter.
    EXPECT_EQ(reader->line_count, 3);
}

TEST(AsciiRw, FieldsKeepEmptyOnesAtTheSeparatorAndDropThemAtBlanks) {
    const char text[] = "a;;b;\n\n  a  b \n;\n";
    kel_owned<kel_ascii_rw> reader = kel_make<kel_ascii_rw>();
    reader->set_separator(true, ';');
    // The subtraction leaves out the literal's terminating zero, which would otherwise be read as
    // one more input byte.
    ASSERT_TRUE(reader->open_read_memory(text, sizeof text - 1));
    // Three separators make four fields, the last one empty. The empty line that follows still
    // gives one empty field, which keeps it distinct from the null returned at the end of the
    // input.
    EXPECT_EQ(fields_of(reader->read_fields()), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(fields_of(reader->read_fields()), (std::vector<std::string>{""}));
    // The switch takes effect on the next line read. From here runs of blanks divide the fields,
    // leading and trailing blanks add none, and the semicolon is an ordinary character.
    reader->set_separator(false, ';');
    EXPECT_EQ(fields_of(reader->read_fields()), (std::vector<std::string>{"a", "b"}));
    kel_list* own = reader->read_fields_new_list();  // ";" has no blank: one field
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(fields_of(own), (std::vector<std::string>{";"}));
    // This list belongs to the caller. The items go first, because they are reached through the
    // list.
    kel_discard_items<kel_string>(own);
    kel_object::discard(own);
    EXPECT_EQ(reader->read_fields(), nullptr);
    EXPECT_EQ(reader->read_fields_new_list(), nullptr);

    // The default separator is the tab.
    const char tabbed[] = "1\t\t3";
    kel_owned<kel_ascii_rw> tabs = kel_make<kel_ascii_rw>();
    ASSERT_TRUE(tabs->open_read_memory(tabbed, sizeof tabbed - 1));
    EXPECT_EQ(fields_of(tabs->read_fields()), (std::vector<std::string>{"1", "", "3"}));
}

TEST(AsciiRw, Utf8IsDecodedAndBadBytesAreReported) {
    // The literal is broken after \xFF because a hexadecimal escape takes in all the hex digits
    // that follow, and the letter b is one of them.
    read_line_result r = read_all(
        "\xC3\xA9t\xC3\xA9\n"
        "a\xFF"
        "b\n"
        "\xE2\x82\n"
        "\xF0\x9F\x98\x80",
        1);
    ASSERT_EQ(r.lines.size(), 4u);
    EXPECT_EQ(r.lines[0], U"\u00E9t\u00E9");
    EXPECT_EQ(r.lines[1], U"a\uFFFDb");
    EXPECT_EQ(r.lines[2], U"\uFFFD");  // a sequence cut short by the line end
    EXPECT_EQ(r.lines[3], U"\U0001F600");
    // The second and the third line each hold one bad sequence. Decoding goes on after a
    // replacement character, so the b behind the bad byte is kept.
    EXPECT_EQ(r.bad_lines, 2);

    // A two-byte character across the 128 KB refill is decoded whole.
    std::string bytes(kel_ascii_rw::input_block - 1, 'x');
    // The x bytes fill all but one place of the first block, so 0xC3 is its last byte and 0xA9
    // comes in with the next refill.
    bytes += "\xC3\xA9z\n";
    read_line_result across = read_all(bytes, 1);
    ASSERT_EQ(across.lines.size(), 1u);
    EXPECT_EQ(across.lines[0].substr(kel_ascii_rw::input_block - 1), U"\u00E9z");
    EXPECT_EQ(across.bad_lines, 0);

    // Fields of a UTF-8 line are code points too.
    const char text[] = "\xC3\xA9\t\xE2\x82\xAC";
    kel_owned<kel_ascii_rw> reader = kel_make<kel_ascii_rw>();
    reader->set_charset(1);
    ASSERT_TRUE(reader->open_read_memory(text, sizeof text - 1));
    kel_list* fields = reader->read_fields();
    ASSERT_EQ(fields->count(), 2u);
    EXPECT_EQ(units_of(static_cast<kel_string*>(fields->first_node()->data)), U"\u00E9");
    EXPECT_EQ(units_of(static_cast<kel_string*>(fields->last_node()->data)), U"\u20AC");
}

TEST(AsciiRw, EveryCharsetEndsLinesItsOwnWay) {
    // Charset 2 ends a line with CR, 3 with CR LF and the others listed with LF. With the option
    // switched off nothing is added after the text.
    const struct {
        std::int16_t charset;
        const char* bytes;
    } cases[] = {{1, "x\n"}, {2, "x\r"}, {3, "x\r\n"}, {4, "x\n"}, {5, "x\n"}, {6, "x\n"}, {7, "x\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charset);
        EXPECT_EQ(written(c.charset, "x"), c.bytes);
        EXPECT_EQ(written(c.charset, "x", false), "x");
    }
    // The same character takes two bytes in charset 1 and one byte, with different values, in
    // charsets 2 and 3.
    EXPECT_EQ(written(1, "\u00E9"), "\xC3\xA9\n");
    EXPECT_EQ(written(3, "\u00E9"), "\xE9\r\n");
    EXPECT_EQ(written(2, "\u00E9"), "\x8E\r");
    EXPECT_EQ(written(7, "ab"), "ab\n");
}

TEST(AsciiRw, WritesFieldsTextAndCharacters) {
    kel_owned<kel_ascii_rw> writer = kel_make<kel_ascii_rw>();
    writer->set_charset(4);
    writer->set_separator(true, ';');
    unsigned char* buffer = nullptr;
    std::int32_t length = 0;
    ASSERT_TRUE(writer->open_write_memory(&buffer, &length));
    kel_owned<kel_list> list = kel_make<kel_list>();
    const char* cells[] = {"a", "", "b"};
    // The list holds plain pointers, and this vector owns the strings behind them. It is declared
    // after the list, so it is destroyed first; that is why the list is emptied further down.
    std::vector<kel_owned<kel_string>> keep;
    for (const char* cell : cells) {
        keep.push_back(kel_make<kel_string>());
        keep.back()->set_text(cell, 3);
        ASSERT_TRUE(list->append(keep.back().get()));
    }
    EXPECT_TRUE(writer->write_fields(list.get()));
    // Without a separator character the writer puts a tab between the fields, and the empty middle
    // cell shows as two tabs in a row.
    writer->set_separator(false, ';');
    EXPECT_TRUE(writer->write_fields(list.get()));
    EXPECT_TRUE(writer->write_text("raw"));
    EXPECT_TRUE(writer->write_char('!'));
    EXPECT_TRUE(writer->write_end_of_line());
    // Three lines of five bytes: "a;;b", "a", two tabs and "b", then "raw!", each with its LF.
    // write_text and write_char add no line end themselves.
    EXPECT_EQ(writer->tell(), 15);
    // A null argument is refused without spoiling the output: the close below still succeeds and
    // the bytes are unchanged.
    EXPECT_FALSE(writer->write_fields(nullptr));
    EXPECT_FALSE(writer->write_string(nullptr));
    list->remove_all();
    ASSERT_TRUE(writer->close());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), length), "a;;b\na\t\tb\nraw!\n");
    std::free(buffer);
    EXPECT_FALSE(writer->write_text("closed"));
    EXPECT_FALSE(writer->close());
}

TEST(AsciiRw, FilesRoundTripAndTellRewind) {
    scratch_folder folder;
    kel_owned<kel_path> path = kel_make<kel_path>();
    ASSERT_TRUE(path->set_native_text(folder.file("donn\u00E9es.txt").c_str()));
    kel_owned<kel_ascii_rw> rw = kel_make<kel_ascii_rw>();
    ASSERT_TRUE(rw->open_write(path.get()));
    kel_owned<kel_string> line = kel_make<kel_string>();
    line->set_text("abc", 3);
    EXPECT_TRUE(rw->write_string(line.get()));
    ASSERT_TRUE(line->set_utf8("caf\u00E9"));
    EXPECT_TRUE(rw->write_string(line.get()));
    ASSERT_TRUE(rw->close());
    // No charset was set, so this also pins the default: CR LF line ends and 0xE9 for the accented
    // letter. The sizes are 5 and 6 bytes, the 11 checked after reopening.
    EXPECT_EQ(read_bytes(folder.file("donn\u00E9es.txt")), "abc\r\ncaf\xE9\r\n");

    ASSERT_TRUE(rw->open_read(path.get()));
    EXPECT_EQ(rw->file_size, 11);
    ASSERT_TRUE(rw->read_line(line.get()));
    // The position is the count of bytes consumed, three letters plus CR LF, and not the end of
    // the file.
    EXPECT_EQ(rw->tell(), 5);
    ASSERT_TRUE(rw->read_line(line.get()));
    EXPECT_EQ(units_of(line.get()), U"caf\u00E9");
    EXPECT_FALSE(rw->read_line(line.get()));
    EXPECT_EQ(units_of(line.get()), U"caf\u00E9");  // unchanged on false
    // Going back to the start also works after the end was reached, and it resets the line
    // counter.
    rw->rewind();
    EXPECT_EQ(rw->line_count, 0);
    ASSERT_TRUE(rw->read_line(line.get()));
    EXPECT_EQ(units_of(line.get()), U"abc");
    EXPECT_TRUE(rw->close());

    kel_owned<kel_path> missing = kel_make<kel_path>();
    ASSERT_TRUE(missing->set_native_text(folder.file("missing.txt").c_str()));
    EXPECT_FALSE(rw->open_read(missing.get()));
    // After a failed open the object is not left on the previous file, so reading fails too.
    EXPECT_FALSE(rw->read_line(line.get()));
    EXPECT_FALSE(rw->open_read(nullptr));

    // An empty file gives no line.
    write_bytes(folder.file("empty.txt"), "");
    ASSERT_TRUE(rw->open_read_file(folder.file("empty.txt").c_str()));
    EXPECT_FALSE(rw->read_line(line.get()));
    EXPECT_EQ(rw->line_count, 0);
    EXPECT_TRUE(rw->close());
}

TEST(AsciiRw, AFailedWriteFailsTheCloseAndKeepsTheOldFile) {
    scratch_folder folder;
    std::string name = folder.file("doc.tq");
    write_bytes(name, "the saved document\r\n");
    struct rlimit old_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    // Passing the file-size limit raises SIGXFSZ, which by default ends the process. Ignoring it
    // turns the event into an ordinary failed write that the writer can report.
    auto old_handler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_limit;
    small.rlim_cur = 100000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    kel_owned<kel_ascii_rw> writer = kel_make<kel_ascii_rw>();
    bool opened = writer->open_write_file(name.c_str());
    kel_owned<kel_string> line = kel_make<kel_string>();
    // With the default CR LF each line takes 1001 bytes, so 1000 lines are about ten times the
    // limit.
    line->set_text(std::string(999, 'z').c_str(), 3);
    int accepted = 0;
    for (int i = 0; i < 1000; ++i)
        if (writer->write_string(line.get())) ++accepted;
    bool failed = writer->io_failed();
    bool closed = writer->close();
    // The limit applies to the whole process, so it is lifted before the first expectation. The
    // outcomes wait in local variables until then.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, old_handler);
    EXPECT_TRUE(opened);
    EXPECT_LT(accepted, 1000);
    EXPECT_TRUE(failed);
    EXPECT_FALSE(closed);
    EXPECT_EQ(read_bytes(name), "the saved document\r\n");
    // The listing holds the old document alone, so the abandoned output left no file beside it.
    EXPECT_EQ(folder.listing(), "doc.tq;");

    // On Linux this device can be opened but fails writes with a full-disk error, so the failure
    // appears when the buffered line is flushed at the close.
    ASSERT_TRUE(writer->open_write_file("/dev/full"));
    EXPECT_TRUE(writer->write_string(line.get()));  // buffered
    EXPECT_FALSE(writer->close());
}
