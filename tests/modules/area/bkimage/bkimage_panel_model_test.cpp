// The background-image panel without windows: the field's text, where a
// chosen file is stored with and without a working folder, and the apply
// that always hands the tree to the module.
#include <gtest/gtest.h>

#include <string>

#include "base/tree/data_tree.h"
#include "modules/area/bkimage/bkimage_panel_model.h"
#include "tests/engine/working_folder_preference.h"
#include "tests/modules/area/bkimage/bkimage_test_support.h"
#include "tests/support/scratch_folder.h"

namespace bkimage_panel_model_test {

using namespace bkimage_test;

std::string path_of(const kel_data_tree* tree, const char* key) {
    kel_data_tree* c = kel_dt_typed_child(tree, key, kel_dt_path);
    if (!c) return "<none>";
    // The path keeps the text it builds.
    return utf8(c->path_value()->build_string(kel_path::slash_style));
}

int flag_of(const kel_data_tree* tree, const char* key) {
    kel_data_tree* c = kel_dt_typed_child(tree, key, kel_dt_boolean);
    return c ? c->get_boolean() : -1;
}

int count_named(const kel_data_tree* tree, const char* key) {
    int n = 0;
    for (std::uint32_t i = 1; i <= tree->child_count(); ++i)
        if (utf8(tree->child_at(i)->name) == key) ++n;
    return n;
}

// The module's own tree, as the panel's working copy.
kel_owned<kel_data_tree> working_copy(tq_mod_bkimage* module) {
    return kel_owned<kel_data_tree>(module->save_parameters());
}

TEST(BkImagePanel, AChosenFileIsStoredRelativeOnlyInsideTheWorkingFolder) {
    struct choice_case {
        const char* name;
        bool preference;
        const char* chosen;  // below the scratch folder
        const char* path;    // stored; "" for the chosen file itself
        int absolute;
        const char* shown;  // "" for the chosen file's own text
    };
    const choice_case cases[] = {
        {"in the working folder", true, "work/sat.vxf", "sat.vxf", 0, "...  sat.vxf"},
        {"below it", true, "work/maps/2024/sat.vxf", "maps/2024/sat.vxf", 0, "...  maps/2024/sat.vxf"},
        {"beside it", true, "elsewhere/sat.vxf", "", 1, ""},
        {"a neighbour with a longer name", true, "workshop/sat.vxf", "", 1, ""},
        {"above it", true, "sat.vxf", "", 1, ""},
        {"no working folder", false, "work/sat.vxf", "", 1, ""},
    };
    for (const choice_case& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_folder scratch;
        (void)scratch.write(c.chosen, "x");
        working_folder_preference preference(c.preference ? scratch / "work" : "");
        bkimage_setup s;
        kel_owned<kel_data_tree> tree = working_copy(s.module);
        ASSERT_TRUE(tree);
        kel_owned<kel_path> folder(tq_working_folder());
        const std::string base_before = path_of(tree.get(), "base_path");
        (void)tq_bkimage_load(tree.get(), folder.get());
        EXPECT_EQ(path_of(tree.get(), "base_path"), c.preference ? scratch / "work" : base_before);

        kel_owned<kel_path> chosen = native_path(scratch / c.chosen);
        const std::string shown = tq_bkimage_choose(tree.get(), chosen.get(), folder.get());
        const std::string own = scratch / c.chosen;
        EXPECT_EQ(path_of(tree.get(), "path"), *c.path ? std::string(c.path) : own);
        EXPECT_EQ(flag_of(tree.get(), "absolute"), c.absolute);
        EXPECT_EQ(shown, *c.shown ? std::string(c.shown) : own);
        EXPECT_EQ(path_of(tree.get(), "path").find(".."), std::string::npos);
        // Loaded again, the field shows the same; the module reads the file
        // chosen.
        EXPECT_EQ(tq_bkimage_load(tree.get(), folder.get()), shown);
        ASSERT_TRUE(tq_bkimage_apply(tree.get()));
        EXPECT_TRUE(s.module->load_parameters(tree.get()));
        kel_owned<kel_path> full(s.module->full_path());
        EXPECT_EQ(native_of(full.get()), own) << report_of(*s.module);
    }
}

// A relative file follows the working folder of the day: each load takes
// it as the base, and the module resolves from there.
TEST(BkImagePanel, EachLoadRebasesARelativeFileOnTheWorkingFolder) {
    scratch_folder scratch;
    (void)scratch.write("old/maps/sat.vxf", "x");
    (void)scratch.write("new/maps/sat.vxf", "x");
    bkimage_setup s;
    kel_owned<kel_path> relative = slash_path("maps/sat.vxf");
    kel_owned<kel_path> old_folder = native_path(scratch / "old");
    s.module->set_path(relative.get(), false, old_folder.get());

    working_folder_preference preference(scratch / "new");
    kel_owned<kel_data_tree> tree = working_copy(s.module);
    kel_owned<kel_path> folder(tq_working_folder());
    EXPECT_EQ(tq_bkimage_load(tree.get(), folder.get()), "...  maps/sat.vxf");
    EXPECT_EQ(path_of(tree.get(), "base_path"), scratch / "new");
    ASSERT_TRUE(tq_bkimage_apply(tree.get()));
    EXPECT_TRUE(s.module->load_parameters(tree.get()));
    EXPECT_EQ(native_of(kel_owned<kel_path>(s.module->full_path()).get()), scratch / "new/maps/sat.vxf");

    // An absolute file is shown as it is, without the marker.
    kel_owned<kel_path> absolute = native_path(scratch / "old/maps/sat.vxf");
    s.module->set_path(absolute.get(), true, nullptr);
    tree = working_copy(s.module);
    EXPECT_EQ(tq_bkimage_load(tree.get(), folder.get()), scratch / "old/maps/sat.vxf");
}

TEST(BkImagePanel, EveryApplyMarksTheTreeChangedAndATreeWithoutPathIgnoresAChoice) {
    bkimage_setup s;
    kel_owned<kel_data_tree> tree = working_copy(s.module);
    ASSERT_TRUE(tq_bkimage_apply(tree.get()));
    ASSERT_TRUE(tq_bkimage_apply(tree.get()));
    EXPECT_EQ(count_named(tree.get(), "force_recalc"), 2);
    EXPECT_EQ(flag_of(tree.get(), "force_recalc"), 1);
    EXPECT_FALSE(tq_bkimage_apply(nullptr));

    kel_data_tree* path = tree->find_child_named("path");
    tree->delete_child(path);
    kel_owned<kel_path> chosen = native_path("/data/sat.vxf");
    EXPECT_EQ(tq_bkimage_choose(tree.get(), chosen.get(), nullptr), "");
    EXPECT_EQ(path_of(tree.get(), "path"), "<none>");
}

}  // namespace bkimage_panel_model_test
