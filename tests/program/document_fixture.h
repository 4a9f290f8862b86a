// Documents of the program's committed fixtures, made with the
// application's own modules and written by its own saver: the modules are
// created from the test factory (every family the program registers),
// placed in a new document and linked there, then the document's tree is
// written under tests/fixtures/program/. A writer runs only when asked
// (OSTREL_WRITE_FIXTURES=1); a failed write leaves the fixture as it was
// or partly written, and the test fails.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "app/document/document_file.h"
#include "app/document/document_group.h"
#include "base/io/path.h"
#include "base/text/error.h"
#include "base/tree/data_tree.h"
#include "engine/factory/module_factory.h"
#include "engine/group/mod_group.h"
#include "tests/support/fixtures.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_environment.h"

namespace program_test {

// Whether the fixture writers were asked for.
inline bool fixture_writing_asked() {
    const char* asked = std::getenv("OSTREL_WRITE_FIXTURES");
    return asked && std::string(asked) == "1";
}

// A path from its native text; null (and a failure) when it cannot be
// made.
inline kel_owned<kel_path> native_path(const std::string& native) {
    kel_owned<kel_path> path = kel_make<kel_path>();
    EXPECT_TRUE(path && path->set_native_text(native.c_str())) << native;
    return path;
}

// The fixture file copied into the folder under the name.
inline void copy_fixture(const std::string& from, const std::string& folder, const std::string& name) {
    std::filesystem::copy_file(ostrel_test::fixture_file(from), folder + "/" + name,
                               std::filesystem::copy_options::overwrite_existing);
}

// The North Carolina counties (nc.shp) and their points, one inside each
// county (nc_points.shp), copied into the folder with their companion
// files.
inline void copy_counties_and_points(const std::string& folder) {
    for (const char* extension : {".shp", ".shx", ".dbf", ".prj"}) {
        copy_fixture(std::string("shapefile/nc") + extension, folder, std::string("nc") + extension);
        copy_fixture(std::string("modules/labels/surch/nc_points") + extension, folder,
                     std::string("nc_points") + extension);
    }
}

// A new document and the modules made for it, in a scratch folder that
// holds the files it names (copied there by `copy_files`); `base`, that
// folder, is what its modules name their files relative to.
struct fixture_document {
    explicit fixture_document(const std::function<void(const std::string&)>& copy_files) {
        models->set_builder(&builder);
        copy_files(made.path());
    }

    // A module of the family and type, not yet in the document (null for
    // one the factory does not make).
    dg_mod_gen* model(dg_family family, dg_module_type type) {
        return builder.create_module(family, type, models.get(), nullptr);
    }

    // The document's tree written as tests/fixtures/program/<name>.
    void write(const std::string& name) {
        kel_owned<kel_data_tree> root(document.build_tree());
        ASSERT_NE(root, nullptr);
        kel_owned<kel_error> error = kel_make<kel_error>();
        const std::string target = ostrel_test::fixture_path("program/" + name);
        std::filesystem::create_directories(std::filesystem::path(target).parent_path());
        ASSERT_TRUE(tq_write_document_file(root.get(), native_path(target).get(), error.get())) << target;
    }

    scratch_folder made;
    kel_owned<kel_path> base = native_path(made.path());
    tq_mod_builder& builder = ostrel_test::factory();
    tq_document_group document{&builder};
    kel_owned<dg_mod_group> models = kel_make<dg_mod_group>();
};

}  // namespace program_test
