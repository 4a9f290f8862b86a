// The base-map panel without its window: the map information text, the
// load (working folder, shown path, columns, source) and the apply
// (columns that do not read, "force_recalc") over the module's own tree.
#include "modules/input/map/map_panel_model.h"

#include <gtest/gtest.h>

#include "modules/input/map/mod_map.h"
#include "tests/modules/input/input_support.h"
#include "tests/modules/input/panels/panel_test_support.h"

namespace {

using namespace panel_test;

// Pairs the counts with two opposite corners. Width and height are not passed in because the text
// derives them: corners {0, 0} and {2, 1.5} give width 2 and height 1.5.
tq_map_statistics statistics(std::int32_t entities, std::int32_t surfaces, std::int32_t lines, std::int32_t points,
                             kel_vector bottom_left, kel_vector top_right) {
    tq_map_statistics s;
    s.entity_nb = entities;
    s.surf_nb = surfaces;
    s.line_nb = lines;
    s.pt_nb = points;
    s.bottom_left = bottom_left;
    s.top_right = top_right;
    s.format = "ESRI shapefile";
    return s;
}

// Splits at each newline and then adds whatever follows the last one, so the result is never
// empty: "" gives one empty string, and a text ending in a newline gives an empty last element.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    out.push_back(text.substr(start));
    return out;
}

TEST(MapPanelModel, TheInformationTextForOneSurface) {
    const std::string text = tq_map_info_text(statistics(1, 1, 0, 0, {0, 0, 0}, {2, 1.5, 0}));
    // Comparing the whole vector also fixes the order of the lines and shows that the text does
    // not end in a newline, which would add an empty tenth element.
    EXPECT_EQ(lines_of(text),
              (std::vector<std::string>{"Format of the map file : ESRI shapefile", "Entities count : 1",
                                        "made of :", "         1 surface", "Map size :", "     width : 2",
                                        "     height : 1.5", "     bottom : 0", "     left : 0"}));
}

TEST(MapPanelModel, TheInformationTextCountsInPluralAndSkipsWhatIsNone) {
    const std::vector<std::string> lines = lines_of(tq_map_info_text(statistics(12, 10, 2, 0, {0, 0, 0}, {1, 1, 0})));
    // Stops the test before the indexing below could run past the end of a shorter text.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1], "Entities count : 12");
    // The kinds share one line, each count after nine blanks; the zero count of points adds
    // nothing to it.
    EXPECT_EQ(lines[3], "         10 surfaces         2 lines");
    const std::vector<std::string> points = lines_of(tq_map_info_text(statistics(3, 0, 0, 3, {0, 0, 0}, {1, 1, 0})));
    EXPECT_EQ(points[3], "         3 points");
    // With all three counts at zero the "made of :" heading goes too, so index 2, where it would
    // stand, already holds the size heading.
    const std::vector<std::string> bare = lines_of(tq_map_info_text(statistics(3, 0, 0, 0, {0, 0, 0}, {1, 1, 0})));
    EXPECT_EQ(bare[2], "Map size :") << "no composition line without surfaces, lines or points";
    // The entity count alone decides here: five surfaces do not bring the text back when it is
    // zero.
    EXPECT_EQ(tq_map_info_text(statistics(0, 5, 0, 0, {0, 0, 0}, {1, 1, 0})), "") << "no entity: no text";
}

TEST(MapPanelModel, CornersInTheShortAndTheFixedNumberForms) {
    // With a composition line present, indices 5 to 8 are width, height, bottom and left. The
    // width spans the sign: 4 - (-5.5) = 9.5.
    const std::vector<std::string> small = lines_of(tq_map_info_text(statistics(1, 1, 0, 0, {-5.5, 3, 0}, {4, 7, 0})));
    EXPECT_EQ(small.at(7), "     bottom : 3");
    EXPECT_EQ(small.at(8), "     left : -5.5");
    EXPECT_EQ(small.at(5), "     width : 9.5");
    const std::vector<std::string> large =
        lines_of(tq_map_info_text(statistics(1, 1, 0, 0, {123456.75, 0, 0}, {223456.75, 12, 0})));
    EXPECT_EQ(large.at(8), "     left : " + tq_map_number_text(123456.75));
    // One decimal is kept, and "123456.8" fills the eight characters exactly, so no padding shows.
    // In the height below, "12.0" takes four blanks of padding after the one that follows the
    // colon.
    EXPECT_EQ(tq_map_number_text(123456.75), "123456.8");
    EXPECT_EQ(large.at(5), "     width : 100000.0");
    // The fixed form is 8 wide: smaller numbers are padded with blanks.
    EXPECT_EQ(large.at(6), "     height :     12.0");
    // The minus sign counts towards the width: "-10.0" is five characters, so three blanks come
    // before it.
    EXPECT_EQ(tq_map_number_text(-10), "   -10.0");
}

// The tree of a base-map module whose file is stored as given.
kel_owned<kel_data_tree> module_tree(tq_mod_map* map) { return kel_owned<kel_data_tree>(map->save_parameters()); }

TEST(MapPanelModel, LoadTakesTheWorkingFolderAndShowsThePath) {
    scratch_folder scratch;
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    tq_mod_map* map = input_test::make_module<tq_mod_map>(group.get());
    ASSERT_NE(map, nullptr);
    kel_owned<kel_path> relative = kel_make<kel_path>();
    ASSERT_TRUE(relative->set_utf8_text("shapes/nc.shp", kel_path::slash_style));
    relative->relative = 1;
    kel_owned<kel_path> saved_base = native("/old/base");
    map->set_path(relative.get(), false, saved_base.get());
    map->id_column = 6;
    map->name_column = 5;
    map->in_database = true;
    map->key.reset(kel_create<kel_string>("37009"));

    {
        // Without a working folder the saved base stays.
        kel_owned<kel_data_tree> tree = module_tree(map);
        // Loading also works on the tree, not just on the returned state, which is why the tree's
        // "base_path" is checked afterwards.
        const tq_map_panel_state state = tq_load_map_panel(tree.get(), nullptr);
        // A relative path is shown behind three dots and two blanks, without the base folder it
        // hangs on.
        EXPECT_EQ(state.shown_path, "...  shapes/nc.shp");
        EXPECT_EQ(path_of(tree.get(), "base_path"), "/old/base");
        EXPECT_EQ(state.id_column, "6");
        EXPECT_EQ(state.name_column, "5");
        EXPECT_TRUE(state.in_database);
        EXPECT_EQ(state.key, "37009");
        EXPECT_TRUE(state.auto_name);
        EXPECT_EQ(state.info, "") << "nothing read yet";
    }
    // Starts from a new tree, in which the module's own base is still "/old/base", so the change
    // seen below can come only from this load.
    kel_owned<kel_data_tree> tree = module_tree(map);
    kel_owned<kel_path> work = native(scratch / "work");
    (void)tq_load_map_panel(tree.get(), work.get());
    EXPECT_EQ(path_of(tree.get(), "base_path"), scratch / "work") << "the working folder replaces the saved base";
    // Resolving the stored file joins the new base and the relative path. Only path text is
    // compared, so neither the folder nor the shapefile has to exist.
    kel_owned<kel_path> file(tq_stored_file(tree.get(), tq_file_keys));
    EXPECT_EQ(native_text(file.get()), scratch / "work/shapes/nc.shp");

    // An absolute path shows as it is.
    kel_owned<kel_path> absolute = native("/maps/nc.shp");
    map->set_path(absolute.get(), true, nullptr);
    // A saved tree is a snapshot: the new path set on the module shows only in a tree saved after
    // it.
    tree = module_tree(map);
    EXPECT_EQ(tq_load_map_panel(tree.get(), work.get()).shown_path, "/maps/nc.shp");
    kel_object::discard(map);
}

TEST(MapPanelModel, ApplyWritesTheControlsAndAlwaysForcesARead) {
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    tq_mod_map* map = input_test::make_module<tq_mod_map>(group.get());
    ASSERT_NE(map, nullptr);
    kel_owned<kel_data_tree> tree = module_tree(map);
    tq_map_panel_state state = tq_load_map_panel(tree.get(), nullptr);
    ASSERT_TRUE(tq_apply_map_panel(tree.get(), state));
    EXPECT_EQ(flag_of(tree.get(), "force_recalc"), 1);
    // The apply wrote to the tree and not to the module, so a second save gives the state before
    // it to compare with.
    kel_owned<kel_data_tree> fresh = module_tree(map);
    EXPECT_FALSE(fresh->equals(tree.get())) << "an unchanged panel still hands the tree over";

    state.auto_name = false;
    state.id_column = "7";
    // Text that is no number, to show that one unreadable column neither fails the apply nor stops
    // the other controls from being written.
    state.name_column = "five";
    state.in_database = true;
    state.table_name = "maps";
    state.key = "37009";
    tree = module_tree(map);
    ASSERT_TRUE(tq_apply_map_panel(tree.get(), state));
    EXPECT_EQ(flag_of(tree.get(), "auto_name"), 0);
    EXPECT_EQ(tree->get_child_integer("id_column"), 7);
    // The 2 is what the module had saved in the tree, since this test never sets a name column
    // itself.
    EXPECT_EQ(tree->get_child_integer("name_column"), 2) << "a label that does not read leaves its key";
    EXPECT_EQ(flag_of(tree.get(), "in_database"), 1);
    EXPECT_EQ(string_of(tree.get(), "table_name"), "maps");
    EXPECT_EQ(string_of(tree.get(), "key"), "37009");
    // The applied values reach the module only with this load; until then they live in the tree
    // alone.
    ASSERT_TRUE(map->load_parameters(tree.get()));
    EXPECT_EQ(map->id_column, 7);
    EXPECT_TRUE(map->in_database);
    kel_object::discard(map);
}

TEST(MapPanelModel, RulesAndTheColumnsChoice) {
    EXPECT_STREQ(tq_map_source_rule(false), "source_is_file");
    EXPECT_STREQ(tq_map_source_rule(true), "source_is_db");
    EXPECT_EQ(tq_map_file_controls().size(), 8u);
    EXPECT_EQ(tq_map_db_controls().size(), 8u);
    // The first element spells out std::pair so that the list's type can be deduced; the braces
    // after it convert to that type. The cases cover upper and mixed case, a map format without a
    // column choice, and a bare "shp" that has no dot and so no extension.
    for (const auto& [name, useful] : {std::pair{"nc.shp", true},
                                       {"NC.SHP", true},
                                       {"roads.MIF", true},
                                       {"roads.tab", true},
                                       {"nc.vxf", false},
                                       {"shp", false}}) {
        kel_owned<kel_path> p = native(std::string("/maps/") + name);
        EXPECT_EQ(tq_map_columns_choice_useful(p.get()), useful) << name;
    }
    EXPECT_FALSE(tq_map_columns_choice_useful(nullptr));
    std::uint32_t v = 0;
    EXPECT_TRUE(tq_read_column_label("12", v));
    // Checked before the refused labels, so the test does not settle what the variable holds after
    // a failed read.
    EXPECT_EQ(v, 12u);
    EXPECT_FALSE(tq_read_column_label("-1", v));
    EXPECT_FALSE(tq_read_column_label("", v));
}

}  // namespace
