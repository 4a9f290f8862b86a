// The working folder the parameter panels read (the preference
// "tq_prefpath" of a preferences store in a scratch folder, handed to
// engine/module/panel_paths.h) for the life of one object, or none. The
// tests of every module family's panels share it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/io/path.h"
#include "base/storage/prefs.h"
#include "base/storage/record_store.h"
#include "engine/module/panel_paths.h"
#include "tests/support/kel_values.h"
#include "tests/support/scratch_folder.h"

// The panels' preferences for the life of the object: the working folder
// when one is given, no preference otherwise.
class working_folder_preference {
public:
    explicit working_folder_preference(const std::string& folder) {
        db_ = kel_make<kel_db>();
        if (!db_ || !db_->open_file(scratch_.file("prefdb").c_str(), 1)) {
            ADD_FAILURE() << "no preferences store";
            return;
        }
        prefs_ = kel_make<kel_prefman>(db_.get());
        if (!folder.empty()) {
            kel_owned<kel_path> path = ostrel_test::native_path(folder);
            EXPECT_TRUE(prefs_ && path && prefs_->set_path("tq_prefpath", path.get()));
        }
        tq_input_set_preferences(prefs_.get());
    }
    ~working_folder_preference() { tq_input_set_preferences(nullptr); }
    working_folder_preference(const working_folder_preference&) = delete;
    working_folder_preference& operator=(const working_folder_preference&) = delete;

private:
    scratch_folder scratch_;
    kel_owned<kel_db> db_;
    kel_owned<kel_prefman> prefs_;
};
