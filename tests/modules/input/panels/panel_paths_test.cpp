// The relative-path rule of the input panels: where a chosen file is
// stored (relative to the working folder or absolute), what the panel
// shows, and which file a stored path names again.
#include "engine/module/panel_paths.h"

#include <gtest/gtest.h>

#include "tests/modules/input/panels/panel_test_support.h"

namespace {

using namespace panel_test;

struct rule_case {
    const char* name;
    bool preference;     // the working folder preference exists
    const char* chosen;  // relative to the scratch folder
    bool unformable;     // the working folder is held in a style no relative path is formed in
    const char* path;    // stored, "" for the chosen file itself
    int absolute;
    const char* base;   // stored, relative to the scratch folder; "old" for the saved one
    const char* shown;  // "" for the chosen file's own text
};

TEST(PanelPaths, TheRelativePathRuleAsATable) {
    const rule_case cases[] = {
        {"inside the working folder", true, "work/sub/births.txt", false, "sub/births.txt", 0, "work",
         "...  sub/births.txt"},
        {"the folder's own file", true, "work/births.txt", false, "births.txt", 0, "work", "...  births.txt"},
        {"outside the working folder", true, "elsewhere/births.txt", false, "", 1, "old", ""},
        {"a neighbour with a longer name", true, "workshop/births.txt", false, "", 1, "old", ""},
        {"no working folder", false, "work/births.txt", false, "", 1, "old", ""},
        {"inside, but no relative path forms", true, "work/births.txt", true, "", 1, "old", ""},
    };
    for (const rule_case& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_folder scratch;
        kel_owned<kel_data_tree> tree = kel_make<kel_data_tree>();
        kel_owned<kel_path> old_base = native(scratch / "old");
        ASSERT_TRUE(tree && old_base && tree->set_child_path("base_path", old_base.get()));
        ASSERT_TRUE(tree->set_child_path("path", old_base.get()));
        kel_owned<kel_path> folder = native(scratch / "work");
        if (c.unformable) folder->style = 0;
        kel_owned<kel_path> chosen = native(scratch / c.chosen);

        const std::string shown =
            tq_store_chosen_path(tree.get(), tq_file_keys, chosen.get(), c.preference ? folder.get() : nullptr);

        const std::string chosen_text = scratch / c.chosen;
        EXPECT_EQ(path_of(tree.get(), "path"), *c.path ? std::string(c.path) : chosen_text);
        EXPECT_EQ(flag_of(tree.get(), "absolute"), c.absolute);
        EXPECT_EQ(path_of(tree.get(), "base_path"), scratch / (std::string(c.base) == "old" ? "old" : c.base));
        EXPECT_EQ(shown, *c.shown ? std::string(c.shown) : chosen_text);
        // Whatever was stored names the chosen file again.
        kel_owned<kel_path> again(tq_stored_file(tree.get(), tq_file_keys));
        EXPECT_EQ(native_text(again.get()), chosen_text);
    }
}

TEST(PanelPaths, TheWorkbookKeysKeepTheDataFileKeys) {
    scratch_folder scratch;
    kel_owned<kel_data_tree> tree = kel_make<kel_data_tree>();
    kel_owned<kel_path> folder = native(scratch.path());
    kel_owned<kel_path> table = native(scratch / "births.txt");
    kel_owned<kel_path> book = native(scratch / "books/births.xls");
    ASSERT_TRUE(tree && folder && table && book);
    (void)tq_store_chosen_path(tree.get(), tq_file_keys, table.get(), nullptr);
    EXPECT_EQ(tq_store_chosen_path(tree.get(), tq_workbook_keys, book.get(), folder.get()), "...  books/births.xls");
    EXPECT_EQ(path_of(tree.get(), "path"), scratch / "births.txt");
    EXPECT_EQ(flag_of(tree.get(), "absolute"), 1);
    EXPECT_EQ(path_of(tree.get(), "xls_path"), "books/births.xls");
    EXPECT_EQ(flag_of(tree.get(), "absolute_xls"), 0);
    EXPECT_EQ(tq_shown_stored_path(tree.get(), tq_file_keys), scratch / "births.txt");
    EXPECT_EQ(tq_shown_stored_path(tree.get(), tq_workbook_keys), "...  books/births.xls");
}

TEST(PanelPaths, AStoredRelativePathIsResolvedFromTheBaseFolderNotFromItsText) {
    scratch_folder scratch;
    kel_owned<kel_data_tree> tree = kel_make<kel_data_tree>();
    kel_owned<kel_path> base = native(scratch / "work/maps");
    kel_owned<kel_path> relative = kel_make<kel_path>();
    ASSERT_TRUE(tree && base && relative && relative->set_utf8_text("../shapes/./nc.shp", kel_path::slash_style));
    relative->relative = 1;
    ASSERT_TRUE(tree->set_child_path("path", relative.get()) && tree->set_child_boolean("absolute", 0) &&
                tree->set_child_path("base_path", base.get()));
    kel_owned<kel_path> file(tq_stored_file(tree.get(), tq_file_keys));
    EXPECT_EQ(native_text(file.get()), scratch / "work/shapes/nc.shp");
    // Without a base folder a relative path names nothing.
    kel_data_tree* base_node = tree->find_child_named("base_path");
    (void)tree->delete_child(base_node);
    EXPECT_EQ(kel_owned<kel_path>(tq_stored_file(tree.get(), tq_file_keys)), nullptr);
}

TEST(PanelPaths, TheWorkingFolderComesFromThePreference) {
    EXPECT_EQ(kel_owned<kel_path>(tq_working_folder()), nullptr) << "no store";
    {
        working_folder_preference none("");
        EXPECT_EQ(kel_owned<kel_path>(tq_working_folder()), nullptr) << "no preference";
    }
    working_folder_preference work("/srv/atlas/work");
    kel_owned<kel_path> folder(tq_working_folder());
    EXPECT_EQ(native_text(folder.get()), "/srv/atlas/work");
}

}  // namespace
