// A map file read through the import with the program's formats and the
// identifier and name columns given: what it read and the import's notes.
// The running test fails, naming the file, when the file does not read
// (the result then says so too).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/io/path.h"
#include "mapfiles/import/map_import.h"
#include "tests/mapfiles/mapfiles_support.h"

namespace import_test {

struct imported_file {
    kel_map_file_result read;
    std::string notes;
};

inline imported_file import_file(const std::string& file, std::int32_t id_column = 1, std::int32_t name_column = 2) {
    imported_file r;
    kel_path path;
    EXPECT_TRUE(path.set_native_text(file.c_str()));
    kel_map_import import;
    kel_error sink;
    r.read = import.read_map_file({.path = &path, .id_column = id_column, .name_column = name_column}, &sink);
    EXPECT_TRUE(r.read.ok()) << file << ": " << mapfiles_test::details(sink);
    r.notes = mapfiles_test::details(import.notes());
    return r;
}

}  // namespace import_test
