// The three output forms of a data sheet, built without windows from what
// the sheet shows: the text file (tab-separated, CR LF, Windows charset:
// the holders' names, then the cells), the clipboard text (the column
// labels, then the cells; a tab after each field but the last, a line feed
// after the last) and the HTML page that is printed (every label and cell
// escaped, so "<" in a cell prints as "<").
//
// Failures: the text file is written through a temporary file renamed over
// the target only when every line was written, so a failure leaves the
// old file (or none) and never half a table.
#pragma once

#include <string>
#include <vector>

class kel_path;

struct tq_sheet_contents {
    // UTF-8 texts, column 1 first.
    std::vector<std::string> names;              // the holders' names (the file's header)
    std::vector<std::string> labels;             // the grid's column labels
    std::vector<std::vector<std::string>> rows;  // the cell texts, row by row
};

// The text file at the path; false when it could not be opened or a line
// could not be written (the old file kept).
[[nodiscard]] bool tq_write_sheet_text(const tq_sheet_contents& sheet, kel_path* path);

// The clipboard text (UTF-8); empty when the sheet has no column.
std::string tq_sheet_clipboard_text(const tq_sheet_contents& sheet);

// The printed page as UTF-8 text (it declares the Latin charset the
// printing reads it in; the printer gets it as characters).
std::string tq_sheet_html_page(const tq_sheet_contents& sheet);
