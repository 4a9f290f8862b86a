#include "base/io/text_lines.h"

#include "base/io/path.h"
#include "base/io/store.h"
#include "base/text/charset_tables.h"
#include "base/text/string.h"

bool kel_write_crlf_lines(kel_path& path, const std::vector<std::string>& lines) {
    kel_owned<kel_astore> store = kel_make<kel_astore>();
    if (!store) return false;
    store->set_charset(kel_charset_win);
    store->set_end_of_line_option(false);
    if (!store->open_write(&path)) return false;
    kel_string line;
    for (const std::string& text : lines) {
        if (!line.set_utf8(text.c_str()) || !store->write_string(&line) || !store->write_end_of_line()) {
            store->abandon();
            return false;
        }
    }
    return store->close();
}
