// The three outputs of a data sheet, checked against independent readers:
// the text file read back by the data module's text reader (and its bytes:
// tabs, CR LF, the Windows charset), the clipboard text, and the printed
// page parsed by xmllint.
#include "app/panes/sheet_exports.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/containers/list_view.h"
#include "base/io/path.h"
#include "data/sources/table_values.h"
#include "data/sources/txt_file.h"
#include "tests/data/sources/table_test_support.h"
#include "tests/support/scratch_folder.h"

namespace {

// The entity column and two data columns, with a character outside ASCII
// and the characters HTML gives a meaning.
tq_sheet_contents three_columns() {
    tq_sheet_contents s;
    s.names = {"Counties", "BIR74 é", "Classes"};
    s.labels = {"Counties", "BIR74 é", "Classes <3>"};
    s.rows = {{"37001-Alamance", "4672", "a<b & c"}, {"37003-Alexander", "1333", "2"}, {"37005-Alleghany", "487", ""}};
    return s;
}

std::string bytes_of(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

kel_owned<kel_path> path_of(const std::string& file) {
    kel_owned<kel_path> p = kel_make<kel_path>();
    EXPECT_TRUE(p && p->set_native_text(file.c_str()));
    return p;
}

std::string output_of(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

}  // namespace

TEST(sheet_text, is_read_back_by_the_text_reader_with_tabs_crlf_and_the_windows_charset) {
    scratch_folder folder;
    const std::string file = folder / "counties.txt";
    kel_owned<kel_path> path = path_of(file);
    ASSERT_TRUE(tq_write_sheet_text(three_columns(), path.get()));

    const std::string bytes = bytes_of(file);
    EXPECT_EQ(bytes,
              "Counties\tBIR74 \xE9\tClasses\r\n37001-Alamance\t4672\ta<b & c\r\n37003-Alexander\t1333\t2\r\n"
              "37005-Alleghany\t487\t\r\n");

    // The data module's reader: the titles, then a column by id.
    kel_owned<kel_txt_file> reader = kel_make<kel_txt_file>();
    reader->set_charset(kel_charset_win);
    ASSERT_TRUE(reader->open_read(path.get()));
    kel_list* titles = reader->read_header();
    EXPECT_EQ(strings_of(titles), (std::vector<std::string>{"BIR74 é", "Classes"}));
    discard_string_list(titles);
    ASSERT_TRUE(reader->close());
    ASSERT_TRUE(reader->open_read(path.get()));
    ASSERT_TRUE(reader->read_data(true, 1, kel_value_integer, false)) << messages_of(*reader);
    EXPECT_EQ(ids_of(reader->ids), (std::vector<std::string>{"37001", "37003", "37005"}));
    EXPECT_EQ(reader->integers->get_int(1), 4672);
    EXPECT_EQ(reader->integers->get_int(3), 487);
    EXPECT_TRUE(reader->close());
}

TEST(sheet_text, a_file_that_cannot_be_written_keeps_what_was_there) {
    scratch_folder folder;
    // A folder in the way of the file, and a file in a missing folder.
    std::filesystem::create_directory(folder / "taken.txt");
    std::filesystem::create_directory(folder / "taken.txt/inside");
    for (const std::string& file : {folder / "taken.txt", folder / "missing/counties.txt"}) {
        SCOPED_TRACE(file);
        kel_owned<kel_path> path = path_of(file);
        EXPECT_FALSE(tq_write_sheet_text(three_columns(), path.get()));
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder / "taken.txt/inside"));
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
    // Nothing left beside them: no temporary file.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.path())) ++entries;
    EXPECT_EQ(entries, 1U);
}

TEST(sheet_clipboard, labels_then_cells_tab_separated_each_row_ended_by_a_line_feed) {
    struct {
        const char* name;
        tq_sheet_contents sheet;
        std::string text;
    } cases[] = {
        {"no column", {}, ""},
        {"key column only, no row", {{"Counties"}, {"Counties"}, {}}, "Counties\n"},
        {"three columns", three_columns(),
         "Counties\tBIR74 é\tClasses <3>\n37001-Alamance\t4672\ta<b & c\n37003-Alexander\t1333\t2\n"
         "37005-Alleghany\t487\t\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(tq_sheet_clipboard_text(c.sheet), c.text) << c.name;
}

TEST(sheet_print, the_page_is_valid_html_and_escapes_labels_and_cells) {
    const std::string page = tq_sheet_html_page(three_columns());
    EXPECT_NE(page.find("<th>Classes &lt;3&gt;</th>"), std::string::npos) << page;
    EXPECT_NE(page.find("<td>a&lt;b &amp; c</td>"), std::string::npos) << page;
    EXPECT_EQ(page.find("a<b"), std::string::npos) << "a raw < in a cell would open a tag";
    EXPECT_NE(page.find("<table cellpadding='3' cellspacing='0' border='1' width='100%'>\n<tr>\n<th>Counties</th>\n"),
              std::string::npos);
    EXPECT_EQ(page.substr(page.size() - 30), "</table>\n</font></body></html>");

    // xmllint's HTML parser: no complaint, and the cells read back as typed.
    scratch_folder folder;
    const std::string file = folder / "sheet.html";
    {
        // As printed: in the Windows charset its header declares.
        kel_string text;
        ASSERT_TRUE(text.set_utf8(page.c_str()));
        std::ofstream(file, std::ios::binary) << text.get_text(kel_charset_win);
    }
    const std::string complaints = output_of("xmllint --html --noout '" + file + "' 2>&1");
    EXPECT_EQ(complaints, "");
    const std::string cells = output_of("xmllint --html --xpath 'string(//tr[2]/td[3])' '" + file + "' 2>/dev/null");
    EXPECT_EQ(cells, "a<b & c\n");
    const std::string label = output_of("xmllint --html --xpath 'string(//tr[1]/th[2])' '" + file + "' 2>/dev/null");
    EXPECT_EQ(label, "BIR74 é\n");
    EXPECT_EQ(output_of("xmllint --html --xpath 'count(//tr)' '" + file + "' 2>/dev/null"), "4\n");
}
