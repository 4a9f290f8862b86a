// The text file, the clipboard text and the printed page of a data sheet.
#include "app/panes/sheet_exports.h"

#include "base/io/ascii_rw.h"
#include "base/system/object.h"
#include "base/text/charset_tables.h"
#include "base/text/string.h"
#include "mapfiles/export/page_export.h"

namespace {

// The count, not the size of fields, sets the width: a short row is padded with empty fields and a
// longer one is cut. With count 4, the fields "a" and "b" give "a", tab, "b", tab, tab, so every
// line of a table has the same number of tabs.
std::string joined(const std::vector<std::string>& fields, std::size_t count) {
    std::string line;
    for (std::size_t i = 0; i < count; ++i) {
        if (i) line += '\t';
        if (i < fields.size()) line += fields[i];
    }
    return line;
}

}  // namespace

bool tq_write_sheet_text(const tq_sheet_contents& sheet, kel_path* path) {
    if (!path) return false;
    kel_owned<kel_ascii_rw> file = kel_make<kel_ascii_rw>();
    if (!file) return false;
    file->set_charset(kel_charset_win);
    file->set_separator(true, '\t');
    file->set_end_of_line_option(true);
    if (!file->open_write(path)) return false;
    // The header's width rules the file: each row is padded or cut to it in joined().
    const std::size_t columns = sheet.names.size();
    auto write_line = [&](const std::vector<std::string>& fields) {
        kel_string line;
        return line.set_utf8(joined(fields, columns).c_str()) && file->write_string(&line);
    };
    bool ok = write_line(sheet.names);
    // The test of ok ends the loop at the first line that fails, so a later success can't hide the
    // failure.
    for (std::size_t r = 0; ok && r < sheet.rows.size(); ++r) ok = write_line(sheet.rows[r]);
    if (!ok) {
        file->abandon();
        return false;
    }
    // Closing is the last step that can fail, so its result decides the answer even when every
    // line was written.
    return file->close();
}

std::string tq_sheet_clipboard_text(const tq_sheet_contents& sheet) {
    const std::size_t columns = sheet.labels.size();
    // Without this, a sheet with rows but no columns would give a run of bare line feeds instead
    // of an empty text.
    if (columns == 0) return {};
    std::string text = joined(sheet.labels, columns) + '\n';
    for (const auto& row : sheet.rows) text += joined(row, columns) + '\n';
    return text;
}

std::string tq_sheet_html_page(const tq_sheet_contents& sheet) {
    std::string page =
        "<html><head><meta http-equiv=Content-Type content=\"text/html; charset=ISO-8859-1\">"
        "<style type=\"text/css\">\n<!--\n body { margin:0px; background-color:#fff; height:100% }\n html { "
        "height:100% }\n"
        " td { font-family:Arial,Helvetica,sans-serif; font-size:10px; margin:3px }\n --></style>\n</head>\n<body>\n"
        "<font size=1>"
        "<table cellpadding='3' cellspacing='0' border='1' width='100%'>\n";
    const std::size_t columns = sheet.labels.size();
    page += "<tr>\n";
    for (const std::string& label : sheet.labels) page += "<th>" + kel_html_escape(label) + "</th>\n";
    page += "</tr>\n";
    for (const auto& row : sheet.rows) {
        page += "<tr>\n";
        // The loop runs over the labels, not the row's own cells, so a short row still gets a td
        // for each column and the borders stay complete.
        for (std::size_t c = 0; c < columns; ++c)
            page += "<td>" + kel_html_escape(c < row.size() ? row[c] : std::string()) + "</td>\n";
        page += "</tr>\n";
    }
    page += "</table>\n</font></body></html>";
    return page;
}
