// Helpers of the data source tests: texts, id tables, the cells of a data
// table, a description set up for a file, and the count of open file
// descriptors of the process.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <shapefil.h>

#include <charconv>
#include <string>
#include <vector>

#include "base/charsets/utf8_text.h"
#include "base/containers/array_set.h"
#include "base/containers/hash_table.h"
#include "base/containers/typed_array.h"
#include "base/io/path.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "catalogue/local.h"
#include "data/sources/data_import.h"
#include "tests/support/fixtures.h"

namespace data_import_test {

inline kel_owned<kel_string> str(const char* utf8) {
    kel_owned<kel_string> s = kel_make<kel_string>();
    EXPECT_TRUE(s->set_utf8(utf8)) << utf8;
    // Texts of the system are in code page 1252 when they fit.
    kel_prefer_system_charset(s.get());
    return s;
}

inline kel_owned<kel_path> native_path(const std::string& name) {
    kel_owned<kel_path> path = kel_make<kel_path>();
    EXPECT_TRUE(path->set_native_text(name.c_str())) << name;
    return path;
}

inline std::string fixture(const std::string& name) { return ostrel_test::fixture_file(name); }

// An id table that knows the ids (UTF-8), keyed in code page 1252.
class id_table {
public:
    explicit id_table(std::initializer_list<const char*> ids) : table(kel_make<kel_hash_table>()) {
        static int known = 1;
        for (const char* id : ids) (void)table->insert_object_key(str(id).get(), &known);
    }
    const kel_hash_table* get() const { return table.get(); }
    kel_owned<kel_hash_table> table;
};

inline kel_owned<kel_array> chars(std::initializer_list<int> flags) {
    kel_owned<kel_array> a = kel_make<kel_array>();
    std::uint32_t i = 0;
    for (int f : flags) EXPECT_TRUE(a->set_char(++i, static_cast<char>(f)));
    return a;
}

inline kel_owned<kel_array> ints(std::initializer_list<int> values) {
    kel_owned<kel_array> a = kel_make<kel_array>();
    std::uint32_t i = 0;
    for (int v : values) EXPECT_TRUE(a->set_int(++i, v));
    return a;
}

inline std::vector<int> ints_of(const kel_array* a) {
    std::vector<int> out;
    for (std::uint32_t i = 1; a && i <= a->count(); ++i) out.push_back(a->get_int(i));
    return out;
}

// A cell as text: strings as UTF-8 ("<null>" for none), integers by
// to_string, reals in their shortest exact form, paths in the native form.
inline std::string cell(const kel_array_set* table, std::uint32_t row, std::uint32_t column) {
    const kel_array* c = table->column(column);
    if (!c) return "<no column>";
    if (row > c->count()) return "<no row>";
    switch (c->get_type()) {
        case kel_array::type_string: {
            kel_string* s = c->get_string(row);
            return s ? s->get_utf8() : "<null>";
        }
        case kel_array::type_int:
            return std::to_string(c->get_int(row));
        case kel_array::type_double: {
            char text[40];
            const auto written = std::to_chars(text, text + sizeof text, c->get_double(row));
            return std::string(text, written.ptr);
        }
        case kel_array::type_char:
            return std::to_string(int(c->get_char(row)));
        case kel_array::type_path: {
            kel_path* p = c->get_path(row);
            return p ? p->get_native_text() : "<null>";
        }
        default:
            return "<untyped>";
    }
}

// Every row of a table (rows of its first column), cells joined by "|".
inline std::vector<std::string> rows_of(const kel_array_set* table) {
    std::vector<std::string> rows;
    if (!table || table->count() == 0) return rows;
    std::uint32_t n = 0;
    for (std::uint32_t c = 1; c <= table->count(); ++c) n = std::max(n, table->column(c)->count());
    for (std::uint32_t r = 1; r <= n; ++r) {
        std::string line;
        for (std::uint32_t c = 1; c <= table->count(); ++c) line += (c > 1 ? "|" : "") + cell(table, r, c);
        rows.push_back(line);
    }
    return rows;
}

inline std::vector<std::string> strings_of(const kel_array* a) {
    std::vector<std::string> out;
    for (std::uint32_t i = 1; a && i <= a->count(); ++i) {
        kel_string* s = a->get_string(i);
        out.push_back(s ? s->get_utf8() : "<null>");
    }
    return out;
}

// A description of the file of that type.
inline kel_owned<kel_data_import> file_source(kel_source_type type, const std::string& file) {
    kel_owned<kel_data_import> d = kel_make<kel_data_import>();
    d->set_type(static_cast<std::int32_t>(type));
    EXPECT_TRUE(d->set_path(native_path(file).get()));
    return d;
}

// Selects the columns with their types (0: not read).
inline void choose(kel_data_import* d, std::initializer_list<int> types) {
    kel_owned<kel_array> flags = kel_make<kel_array>();
    kel_owned<kel_array> kinds = kel_make<kel_array>();
    std::uint32_t i = 0;
    for (int t : types) {
        ++i;
        EXPECT_TRUE(flags->set_char(i, t != 0 ? 1 : 0));
        EXPECT_TRUE(kinds->set_int(i, t));
    }
    EXPECT_TRUE(d->set_column_selection(flags.get()));
    EXPECT_TRUE(d->set_column_types(kinds.get()));
}

// A dBase file written by shapelib: text fields of width 20 named by
// `fields`, one record per row (cells UTF-8, written in code page 1252),
// the records whose 0-based numbers are in `deleted` marked deleted.
inline bool write_dbf(const std::string& file, const std::vector<std::string>& fields,
                      const std::vector<std::vector<std::string>>& rows, const std::vector<int>& deleted = {}) {
    DBFHandle dbf = DBFCreate(file.c_str());
    if (!dbf) return false;
    bool ok = true;
    for (const std::string& f : fields) ok = ok && DBFAddField(dbf, f.c_str(), FTString, 20, 0) >= 0;
    for (std::size_t r = 0; ok && r < rows.size(); ++r) {
        for (std::size_t c = 0; ok && c < rows[r].size(); ++c) {
            kel_owned<kel_string> cell = kel_make<kel_string>();
            ok = cell->set_utf8(rows[r][c].c_str());
            ok = ok && DBFWriteStringAttribute(dbf, int(r), int(c), cell->get_text(kel_charset_win));
        }
    }
    for (int r : deleted) ok = ok && DBFMarkRecordDeleted(dbf, r, 1);
    DBFClose(dbf);
    return ok;
}

inline int open_descriptors() {
    int n = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir)) ++n;
        closedir(dir);
    }
    return n;
}

// The English catalogue, current for the test program, and the type table
// of the data tree.
class catalogue_scope {
public:
    catalogue_scope() {
        EXPECT_TRUE(kel_data_tree_init_types());
        if (!kel_local::current.load()) own = kel_create<kel_local>(kel_local::table_for_language("en"));
    }
    ~catalogue_scope() {
        if (own) kel_object::discard(own);
    }
    kel_local* own = nullptr;
};

}  // namespace data_import_test
