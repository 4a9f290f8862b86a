// Helpers of the qualitative-symbol module's tests: the module under one
// stand-in parent (symb_parent.h), a library folder made for a test, and
// the lists of a tree written as the documents write them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/io/files.h"
#include "base/io/path.h"
#include "base/tree/data_tree.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/symbols/mod_symbqual.h"
#include "tests/modules/symbols/symb_test_support.h"
#include "tests/support/fixtures.h"
#include "tests/support/scratch_folder.h"

// The user folder pointed at a library folder for the life of the object
// (modules made meanwhile take their library from it).
class symbqual_library {
public:
    symbqual_library() : previous_(kel_get_user_folder()) {
        std::filesystem::create_directories(folder_.path() + "/symbols");
        kel_path user;
        EXPECT_TRUE(user.set_native_text(folder_.path().c_str()));
        kel_set_user_folder(&user);
    }
    ~symbqual_library() { kel_set_user_folder(previous_.get()); }
    // Copies the committed pictures into it.
    void fill() const {
        for (const char* name : {"a.png", "B.JPG", "c.gif"})
            std::filesystem::copy_file(ostrel_test::fixture_file(std::string("modules/symbols/library/") + name),
                                       folder_.path() + "/symbols/" + name);
    }
    std::string symbols() const { return folder_.path() + "/symbols"; }

private:
    scratch_folder folder_;
    kel_owned<kel_path> previous_;
};

// A module under one stand-in parent in the same group.
struct symbqual_setup {
    owned_group g;
    symb_parent* parent = nullptr;
    tq_mod_symbqual* m = nullptr;

    explicit symbqual_setup(dg_data_type type, bool link = true) {
        m = make_in<tq_mod_symbqual>(g.get());
        parent = make_in<symb_parent>(g.get(), type);
        if (link) {
            EXPECT_TRUE(parent && m && parent->can_feed(m) && parent->link_child(m));
        }
        m->is_auto_size = false;
        m->size = 2;
    }
    bool run() {
        parent->clear_results();
        m->run();
        return m->is_done();
    }
    // Edits the saved tree and loads it back.
    void edit(const std::function<void(kel_data_tree&)>& change) {
        kel_owned<kel_data_tree> tree(m->save_parameters());
        ASSERT_TRUE(tree);
        change(*tree);
        ASSERT_TRUE(m->load_parameters(tree.get()));
    }
};

inline std::vector<std::int32_t> codes_of(const tq_mod_symbqual& m) {
    std::vector<std::int32_t> out;
    for (const tq_symb_kind k : m.symbols) out.push_back(static_cast<std::int32_t>(k));
    return out;
}

inline std::vector<std::string> texts_of(const tq_text_list& list) {
    std::vector<std::string> out;
    for (const auto& t : list) out.push_back(t ? utf8(t.get()) : "<null>");
    return out;
}

inline void put_integers(kel_data_tree& tree, const char* key, const std::vector<std::int32_t>& values) {
    kel_data_tree* list = tq_tree_put_list(&tree, key, kel_dt_integer_list);
    ASSERT_NE(list, nullptr);
    for (const std::int32_t v : values) ASSERT_TRUE(tq_tree_append_integer(list, v));
}

inline void put_texts(kel_data_tree& tree, const char* key, const std::vector<std::string>& values) {
    kel_data_tree* list = tq_tree_put_list(&tree, key, kel_dt_string_list);
    ASSERT_NE(list, nullptr);
    for (const std::string& v : values) ASSERT_TRUE(tq_tree_append_text(list, v.c_str(), kel_charset_win));
}
