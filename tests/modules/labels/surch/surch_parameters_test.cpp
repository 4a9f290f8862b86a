// The sea urchins' parameters: the tree saved and loaded back, the repairs
// of loading, the older title key, and the link table's path (absolute,
// relative to the base folder, unresolvable, an old document's drive path).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/io/files.h"
#include "base/io/path.h"
#include "base/tree/data_tree.h"
#include "data/sources/data_import.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/labels/surch/mod_surch.h"
#include "tests/modules/labels/surch/surch_test_support.h"

namespace surch_parameters_test {

using namespace surch_test;

std::string native(const kel_path* path) {
    kel_path copy;
    return copy.assign(path) ? std::string(copy.get_native_text()) : std::string("<none>");
}

kel_owned<kel_path> relative_path(const char* text) {
    kel_owned<kel_path> path = kel_make<kel_path>();
    EXPECT_TRUE(path->set_utf8_text(text, kel_path::slash_style));
    EXPECT_TRUE(path->is_relative()) << text;
    return path;
}

const std::string fixture_folder() {
    const std::string file = fixture("links.txt");
    return file.substr(0, file.rfind('/'));
}

// The tree: the representation's keys, then the module's sixteen in their
// order and types; loaded into another module and saved again it is the
// same tree, the description and its password included.
TEST(SeaUrchinsParameters, SaveInOrderAndLoadBack) {
    surch_setup s;
    describe_links(*s.surch->link_source(), source_kind::odbc);
    ASSERT_TRUE(s.surch->link_source()->set_login(text_of("reader").get()));
    ASSERT_TRUE(s.surch->link_source()->set_password(text_of("s3cret").get()));
    s.surch->col_start = 2;
    s.surch->color()->set_color(kel_color_red);
    s.surch->thickness = 0.02;
    s.surch->show_caption = true;
    ASSERT_TRUE(s.surch->title()->set_utf8("Neighbours"));
    s.surch->right_pos = false;
    s.surch->back_square = false;
    s.surch->caption_space = 2;
    // Loading gives the description the module's path: the same here.
    kel_owned<kel_path> path(kel_new_copy(s.surch->path()));
    s.surch->set_source_path(path.get(), true, nullptr);
    ASSERT_TRUE(s.run());

    kel_owned<kel_data_tree> tree(s.surch->save_parameters());
    ASSERT_TRUE(tree);
    EXPECT_EQ(child_names(tree.get()),
              (std::vector<std::string>{
                  "mod_type",       "mod_subtype",  "mod_name",        "mod_dads",         "caption_origin",
                  "map_bounds",     "path",         "absolute",        "base_path",        "data_import",
                  "col_start",      "color",        "thickness",       "prj_show_caption", "prj_caption_title",
                  "text_color",     "right_pos",    "has_back_square", "caption_font",     "caption_auto_height",
                  "caption_height", "caption_space"}));
    const std::vector<std::pair<const char*, kel_dt_type>> types = {{"path", kel_dt_path},
                                                                    {"absolute", kel_dt_boolean},
                                                                    {"base_path", kel_dt_path},
                                                                    {"data_import", kel_dt_untyped_list},
                                                                    {"col_start", kel_dt_integer},
                                                                    {"color", kel_dt_stroke},
                                                                    {"thickness", kel_dt_double},
                                                                    {"prj_caption_title", kel_dt_string_list},
                                                                    {"text_color", kel_dt_stroke},
                                                                    {"caption_font", kel_dt_string},
                                                                    {"caption_height", kel_dt_double},
                                                                    {"caption_space", kel_dt_integer}};
    for (const auto& [key, type] : types) EXPECT_EQ(tree->find_child_named(key)->type_index(), type) << key;
    // The computed text height is a parameter the next save keeps.
    EXPECT_GT(tree->find_child_named("caption_height")->get_double(), 0.0);

    owned_group other;
    tq_mod_surch* copy = make_in<tq_mod_surch>(other.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->load_parameters(tree.get()));
    EXPECT_EQ(copy->link_source()->type(), static_cast<std::int32_t>(kel_source_type::odbc));
    EXPECT_EQ(utf8(copy->link_source()->password()), "s3cret");
    EXPECT_EQ(utf8(copy->title()), "Neighbours");
    EXPECT_EQ(copy->color()->color, kel_color_red);
    kel_owned<kel_data_tree> again(copy->save_parameters());
    // The copy has neither parent nor results.
    ASSERT_NE(tree->delete_child(tree->find_child_named("map_bounds")), nullptr);
    ASSERT_NE(tq_tree_put_list(tree.get(), "mod_dads", kel_dt_integer_list), nullptr);
    EXPECT_TRUE(again->equals(tree.get()));
}

struct load_case {
    const char* name;
    std::function<void(kel_data_tree&)> edit;
    std::function<void(const tq_mod_surch&)> check;
};

// Out-of-range values are repaired, keys of another type ignored, and the
// caption title of older documents read from "prj_user_string".
TEST(SeaUrchinsParameters, LoadingRepairsAndReadsOlderTitles) {
    auto put_titles = [](kel_data_tree& t, const char* key, const char* text) {
        kel_data_tree* list = tq_tree_put_list(&t, key, kel_dt_string_list);
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(tq_tree_append_string(list, text_of(text).get()));
    };
    const std::vector<load_case> cases = {
        {"spacing 7, text height -2, thickness -1",
         [](kel_data_tree& t) {
             (void)t.set_child_integer("caption_space", 7);
             (void)t.set_child_double("caption_height", -2);
             (void)t.set_child_boolean("caption_auto_height", 0);
             (void)t.set_child_double("thickness", -1);
         },
         [](const tq_mod_surch& m) {
             EXPECT_EQ(m.caption_space, 1);
             EXPECT_EQ(m.caption_height, 0.0);
             EXPECT_TRUE(m.caption_auto_height);
             EXPECT_EQ(m.thickness, 0.0);
         }},
        {"spacing 65536 does not wrap to 0",
         [](kel_data_tree& t) { (void)t.set_child_integer("caption_space", 65536); },
         [](const tq_mod_surch& m) { EXPECT_EQ(m.caption_space, 1); }},
        {"values in range stay",
         [](kel_data_tree& t) {
             (void)t.set_child_integer("caption_space", 0);
             (void)t.set_child_double("caption_height", 3.5);
             (void)t.set_child_boolean("caption_auto_height", 0);
             (void)t.set_child_double("thickness", 0.4);
         },
         [](const tq_mod_surch& m) {
             EXPECT_EQ(m.caption_space, 0);
             EXPECT_EQ(m.caption_height, 3.5);
             EXPECT_FALSE(m.caption_auto_height);
             EXPECT_EQ(m.thickness, 0.4);
         }},
        {"an older document's title",
         [&](kel_data_tree& t) {
             (void)t.delete_child(t.find_child_named("prj_caption_title"));
             put_titles(t, "prj_user_string", "Commuters");
         },
         [](const tq_mod_surch& m) { EXPECT_EQ(utf8(m.title()), "Commuters"); }},
        {"the newer title key first",
         [&](kel_data_tree& t) {
             put_titles(t, "prj_caption_title", "Flows");
             put_titles(t, "prj_user_string", "Commuters");
         },
         [](const tq_mod_surch& m) { EXPECT_EQ(utf8(m.title()), "Flows"); }},
        {"keys of another type",
         [](kel_data_tree& t) {
             (void)t.delete_child(t.find_child_named("thickness"));
             (void)t.set_child_integer("thickness", 3);
             (void)t.delete_child(t.find_child_named("prj_show_caption"));
             (void)t.set_child_integer("prj_show_caption", 1);
             (void)t.delete_child(t.find_child_named("prj_caption_title"));
             (void)t.set_child_text("prj_caption_title", "Plain", kel_charset_win);
         },
         [](const tq_mod_surch& m) {
             EXPECT_EQ(m.thickness, 0.0);
             EXPECT_FALSE(m.show_caption);
             EXPECT_EQ(utf8(m.title()), "Sea urchins");
         }},
    };
    for (const load_case& c : cases) {
        SCOPED_TRACE(c.name);
        owned_group g;
        tq_mod_surch* m = make_in<tq_mod_surch>(g.get());
        ASSERT_NE(m, nullptr);
        kel_owned<kel_data_tree> tree(m->save_parameters());
        ASSERT_TRUE(tree);
        c.edit(*tree);
        EXPECT_TRUE(m->load_parameters(tree.get()));
        c.check(*m);
    }
}

struct path_case {
    const char* name;
    // The tree's path fields (the description's own path names the
    // fixture's table).
    std::function<void(kel_data_tree&)> edit;
    std::string source_path;  // the description's path after loading
    bool draws;               // the compute then draws the join
};

// The description's path follows the path fields: a copy of an absolute
// path, the base folder with a relative path applied, or, when that
// cannot be applied, the path the description was saved with. A drive
// path of an old document names no file here and says so.
TEST(SeaUrchinsParameters, SourcePathFromTheDocument) {
    const std::string folder = fixture_folder();
    const std::string table = folder + "/links.txt";
    const std::vector<path_case> cases = {
        {"absolute",
         [&](kel_data_tree& t) {
             (void)t.set_child_path("path", native_path(table).get());
             (void)t.set_child_boolean("absolute", 1);
         },
         table, true},
        {"relative to the base folder",
         [&](kel_data_tree& t) {
             (void)t.set_child_path("path", relative_path("../surch/links.txt").get());
             (void)t.set_child_boolean("absolute", 0);
             (void)t.set_child_path("base_path", native_path(folder).get());
         },
         table, true},
        {"relative, climbing above the root",
         [&](kel_data_tree& t) {
             (void)t.set_child_path("path", relative_path("../../../../../../../../../../../../../../x.txt").get());
             (void)t.set_child_boolean("absolute", 0);
             (void)t.set_child_path("base_path", native_path("/tmp").get());
         },
         table, true},
        {"an old document's drive path",
         [&](kel_data_tree& t) {
             kel_owned<kel_path> drive = kel_make<kel_path>();
             ASSERT_TRUE(drive->set_windows_text("C:\\links.txt"));
             (void)t.set_child_path("path", drive.get());
             (void)t.set_child_boolean("absolute", 1);
         },
         "", false},
    };
    for (const path_case& c : cases) {
        SCOPED_TRACE(c.name);
        surch_setup s;
        describe_links(*s.surch->link_source(), source_kind::text);
        kel_owned<kel_data_tree> tree(s.surch->save_parameters());
        ASSERT_TRUE(tree);
        c.edit(*tree);
        // Loaded into a new module, as from a document.
        surch_setup loaded;
        EXPECT_TRUE(loaded.surch->load_parameters(tree.get()));
        if (!c.source_path.empty()) {
            EXPECT_EQ(native(loaded.surch->link_source()->path()), c.source_path);
        }
        EXPECT_EQ(loaded.run(), c.draws);
        if (c.draws)
            expect_same_lines(lines_of(loaded.surch->map_drawing()), expected_lines());
        else
            EXPECT_EQ(messages_of(*loaded.surch).front(), "Error while reading the file");
    }
}

// The working folder given to a new module becomes the base of a relative
// path, and the description's path follows; an absolute path stays.
TEST(SeaUrchinsParameters, WorkingFolderIsTheBaseOfARelativePath) {
    const std::string folder = fixture_folder();
    for (const bool absolute : {false, true}) {
        SCOPED_TRACE(absolute ? "absolute" : "relative");
        surch_setup s;
        describe_links(*s.surch->link_source(), source_kind::text);
        if (absolute)
            s.surch->set_source_path(native_path(folder + "/links.txt").get(), true, nullptr);
        else
            s.surch->set_source_path(relative_path("links.txt").get(), false, native_path("/nonexistent").get());
        s.surch->set_base_folder(native_path(folder).get());
        EXPECT_EQ(native(s.surch->link_source()->path()), folder + "/links.txt");
        EXPECT_EQ(native(s.surch->base_path()),
                  absolute ? native(kel_owned<kel_path>(kel_get_current_directory()).get()) : folder);
        EXPECT_TRUE(s.run());
    }
}

// A new module names a table "Sea urchins" in the process's folder, which
// is also its base folder, and has no source.
TEST(SeaUrchinsParameters, NewModuleDefaults) {
    owned_group g;
    tq_mod_surch* m = make_in<tq_mod_surch>(g.get());
    ASSERT_NE(m, nullptr);
    kel_owned<kel_path> here(kel_get_current_directory());
    EXPECT_EQ(native(m->path()), native(here.get()) + "/Sea urchins");
    EXPECT_EQ(native(m->base_path()), native(here.get()));
    EXPECT_TRUE(m->absolute());
    EXPECT_EQ(native(m->link_source()->path()), "/");
    EXPECT_FALSE(m->show_caption);
    EXPECT_EQ(m->caption_space, 1);
}

}  // namespace surch_parameters_test
