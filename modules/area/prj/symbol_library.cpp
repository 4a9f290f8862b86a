/*
 * Turns a folder into a sorted listing of paths and resolves a picture name to one file of that
 * folder. A listing owns its table and the paths in it, and each new call to list starts by
 * dropping the old ones. The lookup does not use a listing: it cuts the name to its last
 * component, then scans the directory itself.
 */
#include "modules/area/prj/symbol_library.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "base/containers/table.h"
#include "base/io/files.h"
#include "base/text/string.h"
#include "widgets/symbols/symbol_rules.h"

tq_symbol_listing::~tq_symbol_listing() { clear(); }

void tq_symbol_listing::clear() {
    if (!table_) return;
    // The paths are discarded before the table, because the table is the only way to reach them.
    for (std::uint32_t i = 1; i <= table_->count(); ++i) kel_object::discard(static_cast<kel_path*>(table_->get(i)));
    kel_object::discard(table_);
    table_ = nullptr;
}

bool tq_symbol_listing::list(kel_path* folder) {
    clear();
    if (!folder) return true;
    table_ = folder->list_directory(3);
    // A failed sort still keeps the table, so count and at go on working after a false result.
    return !table_ || kel_symbol_library_sort(table_);
}

std::uint32_t tq_symbol_listing::count() const { return table_ ? table_->count() : 0; }

const kel_path* tq_symbol_listing::at(std::uint32_t position) const {
    if (!table_ || position < 1 || position > table_->count()) return nullptr;
    return static_cast<const kel_path*>(table_->get(position));
}

kel_path* tq_symbol_library_folder() {
    kel_owned<kel_path> folder(kel_get_user_folder());
    if (!folder || !folder->append_component_text("symbols", kel_charset_win)) return nullptr;
    return folder.release();
}

kel_owned<kel_string> tq_symbol_library_file_name(const kel_string* name) {
    kel_owned<kel_string> out = kel_make<kel_string>();
    if (!out || !name) return out;
    const std::uint32_t n = name->length();
    std::uint32_t start = 1;
    for (std::uint32_t i = 1; i <= n; ++i) {
        const std::uint32_t c = name->get_code_unit(i);
        // For "a/b.png" the separator at position 2 moves start to 3, which leaves "b.png". For
        // "a/" start becomes 3, past the length of 2, and the result is empty.
        if (c == '/' || c == '\\') start = i + 1;
    }
    if (start > n) return out;
    if (!out->assign(name) || (start > 1 && !out->keep_range(start, 0))) {
        out.reset();
        return out;
    }
    const char* text = out->get_text(kel_charset_win);
    if (std::string_view(text) == "." || std::string_view(text) == "..") out->clear();
    return out;
}

kel_owned<kel_path> tq_symbol_library_find(kel_path* folder, const kel_string* name) {
    kel_owned<kel_string> wanted = tq_symbol_library_file_name(name);
    if (!folder || !wanted || wanted->length() == 0) return nullptr;
    const char* native = folder->get_native_text();
    if (!native) return nullptr;
    const auto lower = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    };
    const std::string key = lower(wanted->to_utf8());
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(native, error)) {
        // A folder with the wanted name is skipped and the scan goes on. If two names differ only
        // in case, the first one the directory yields wins.
        if (lower(entry.path().filename().string()) != key || !entry.is_regular_file(error)) continue;
        kel_owned<kel_path> file = kel_make<kel_path>();
        if (!file || !file->set_native_text(entry.path().c_str())) return nullptr;
        return file;
    }
    return nullptr;
}
