/*
 * Converts UTF-8 strings one at a time to Windows-1252 and writes them through a text store, which
 * is closed only after the last line succeeded and abandoned at the first failure.
 */
#include "base/io/text_lines.h"

#include "base/io/path.h"
#include "base/io/store.h"
#include "base/text/charset_tables.h"
#include "base/text/string.h"

bool kel_write_crlf_lines(kel_path& path, const std::vector<std::string>& lines, bool end_last_line) {
    kel_owned<kel_astore> store = kel_make<kel_astore>();
    if (!store) return false;
    store->set_charset(kel_charset_win);
    store->set_end_of_line_option(false);
    if (!store->open_write(&path)) return false;
    kel_string line;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // With end_last_line false, two lines get one line end, between them.
        const bool ends = end_last_line || i + 1 < lines.size();
        if (!line.set_utf8(lines[i].c_str()) || !store->write_string(&line) || (ends && !store->write_end_of_line())) {
            store->abandon();
            return false;
        }
    }
    return store->close();
}
