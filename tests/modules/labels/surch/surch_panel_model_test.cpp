// The sea urchins panel without windows: the working folder and the
// relative path at load, the column summary, the thickness check, the
// rules, what a finished wizard writes, and an unedited OK that leaves the
// module's tree exactly as it was.
#include <gtest/gtest.h>

#include "base/containers/typed_array.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/io/path.h"
#include "base/tree/data_tree.h"
#include "modules/area/prj/tree_values.h"
#include "modules/labels/surch/surch_panel_model.h"
#include "modules/labels/surch/surch_wizard_model.h"
#include "tests/modules/labels/surch/surch_test_support.h"
#include "tests/support/scratch_folder.h"

namespace surch_panel_model_test {

namespace {

using namespace surch_test;

// Cuts the fixture's full name at its last slash and leaves that slash out: ".../surch/links.txt"
// gives ".../surch". The tests compare this text directly with base_path, so a trailing slash
// would make them fail.
std::string fixture_folder() {
    const std::string file = fixture("links.txt");
    return file.substr(0, file.rfind('/'));
}

std::string native(const kel_path* path) {
    kel_path copy;
    return path && copy.assign(path) ? std::string(copy.get_native_text()) : std::string("<none>");
}

// Asks for the key together with its type and gives null when there is no such child; native()
// accepts that null.
kel_path* tree_path(kel_data_tree* tree, const char* key) {
    kel_data_tree* node = tree->find_child_typed(key, kel_dt_path);
    return node ? node->path_value() : nullptr;
}

// A key that cannot be read as a boolean fails the test here, although the returned false may be
// just what the caller expects.
bool tree_flag(kel_data_tree* tree, const char* key) {
    bool value = false;
    EXPECT_TRUE(tq_read_boolean(tree, key, value)) << key;
    return value;
}

// Positions count from 1, which leaves 0 to mean "no such child". Nodes are compared by address,
// so a sibling with equal content is not mistaken for the wanted one.
std::uint32_t position_of(kel_data_tree* tree, const char* name) {
    const kel_data_tree* wanted = tree->find_child_named(name);
    for (std::uint32_t i = 1; i <= tree->child_count(); ++i)
        if (wanted && tree->child_at(i) == wanted) return i;
    return 0;
}

// A module reading the text link table by its absolute path, columns 1
// and 2, start column `start`.
struct module_tree {
    // The module and its saved tree are separate states: the panel model edits only the tree, and
    // the module sees an edit only when a test calls load_parameters.
    surch_setup s;
    kel_owned<kel_data_tree> tree;

    // A start of 0 stands for a module whose start column has not been chosen.
    explicit module_tree(std::int32_t start = 1, const std::string& file = fixture("links.txt")) {
        describe_links(*s.surch->link_source(), source_kind::text);
        s.surch->col_start = start;
        s.surch->thickness = 1.5;
        s.surch->color()->set_color(kel_color_red);
        s.surch->set_source_path(native_path(file).get(), true, nullptr);
        // Saved last, so that the tree holds the settings made above; a later change to the module
        // would not reach it.
        tree.reset(s.surch->save_parameters());
    }
};

}  // namespace

TEST(SurchPanelModel, AnAbsolutePathInsideTheWorkingFolderLoadsRelative) {
    module_tree m;
    tq_surch_panel_model model;
    const kel_owned<kel_path> folder = native_path(fixture_folder());
    model.load(m.tree.get(), folder.get());
    kel_data_tree* tree = m.tree.get();
    // These checks read the tree and not the model: load itself has already rewritten the three
    // path keys, before any apply.
    EXPECT_FALSE(tree_flag(tree, "absolute"));
    EXPECT_EQ(native(tree_path(tree, "path")), "links.txt");
    EXPECT_EQ(native(tree_path(tree, "base_path")), fixture_folder());
    EXPECT_EQ(native(model.link_source().path()), fixture("links.txt")) << "the description reads the file itself";
    EXPECT_EQ(model.thickness, "1.5");

    // Outside the working folder the path stays absolute.
    module_tree other;
    // The scratch folder does not contain links.txt, so no relative path below it can name the
    // file.
    scratch_folder elsewhere;
    tq_surch_panel_model model2;
    const kel_owned<kel_path> folder2 = native_path(elsewhere.path());
    model2.load(other.tree.get(), folder2.get());
    EXPECT_TRUE(tree_flag(other.tree.get(), "absolute"));
    EXPECT_EQ(native(tree_path(other.tree.get(), "path")), fixture("links.txt"));
}

TEST(SurchPanelModel, TheDescriptionShowsTheColumnsOnlyWithAStartColumn) {
    struct summary_case {
        std::int32_t start;
        bool summary;
    };
    // The table has two columns, so the end column is the one the start leaves over: start 1 gives
    // end 2, start 2 gives end 1. With start 0 there is no pair to show, and the dashed separator
    // is missing too.
    for (const summary_case c : {summary_case{0, false}, summary_case{1, true}, summary_case{2, true}}) {
        SCOPED_TRACE(c.start);
        module_tree m(c.start);
        tq_surch_panel_model model;
        model.load(m.tree.get(), nullptr);
        EXPECT_NE(model.description.find("links.txt"), std::string::npos) << model.description;
        EXPECT_EQ(model.description.find("-----------------") != std::string::npos, c.summary) << model.description;
        if (c.start == 1) {
            EXPECT_NE(model.description.find("-----------------\nColumn for start data : 1\nColumn for end data : 2"),
                      std::string::npos);
        }
        if (c.start == 2) {
            EXPECT_NE(model.description.find("Column for start data : 2\nColumn for end data : 1"), std::string::npos);
        }
    }
}

TEST(SurchPanelModel, ThicknessMustBeANumberAndTakesAComma) {
    struct thickness_case {
        const char* typed;
        bool valid;
        double stored;
    };
    // The rejected texts expect 1.5, the thickness module_tree saved, which shows that the old
    // value stayed and was not replaced by 0 or by the leading number of "1.5mm".
    for (const thickness_case c :
         {thickness_case{"1,5", true, 1.5}, thickness_case{"0.25", true, 0.25}, thickness_case{" 2 ", true, 2},
          thickness_case{"abc", false, 1.5}, thickness_case{"1.5mm", false, 1.5}, thickness_case{"", false, 1.5}}) {
        SCOPED_TRACE(c.typed);
        module_tree m;
        tq_surch_panel_model model;
        model.load(m.tree.get(), nullptr);
        model.thickness = c.typed;
        const std::vector<const char*> failed = model.validate();
        EXPECT_EQ(failed.empty(), c.valid);
        // Only a rejected text has an entry to look at; at(0) on an empty list would throw.
        if (!c.valid) {
            EXPECT_STREQ(failed.at(0), "stroke_thickness_not_double");
        }
        // Applied even after a failed validation: apply by itself must leave the stored thickness
        // alone when the text is not a number.
        model.apply();
        double stored = 0;
        EXPECT_TRUE(tq_read_double(m.tree.get(), "thickness", stored));
        EXPECT_DOUBLE_EQ(stored, c.stored);
    }
}

TEST(SurchPanelModel, TheCaptionRulesFollowTheBoxes) {
    module_tree m;
    tq_surch_panel_model model;
    model.load(m.tree.get(), nullptr);
    EXPECT_FALSE(model.legend.show_caption);
    // No handler has been called yet, so load alone must have brought the controls in line with
    // the unticked caption box.
    for (std::int32_t id : {tq_surch_back_square, tq_surch_captext_page, tq_surch_capfont_page, tq_surch_capsize_page})
        EXPECT_FALSE(model.controls.enabled(id)) << id;
    // Setting the legend's fields stands for the user's clicks; the handler called afterwards
    // brings the controls up to date. The height control depends on two boxes: it needs the
    // caption shown and the automatic size off.
    model.legend.show_caption = true;
    model.legend.auto_height = true;
    model.on_show_caption();
    for (std::int32_t id : {tq_surch_back_square, tq_surch_captext_page, tq_surch_capfont_page, tq_surch_capsize_page})
        EXPECT_TRUE(model.controls.enabled(id)) << id;
    EXPECT_FALSE(model.controls.enabled(tq_surch_height)) << "automatic size";
    model.legend.auto_height = false;
    model.on_caption_auto_height();
    EXPECT_TRUE(model.controls.enabled(tq_surch_height));
    model.legend.position = 0;
    model.apply();
    EXPECT_FALSE(tree_flag(m.tree.get(), "right_pos")) << "choice 0 is \"under\"";
    EXPECT_TRUE(tree_flag(m.tree.get(), "prj_show_caption"));
}

// An OK without an edit must neither change the module nor mark the
// document: load's rewrites (working folder, relative path, the rebuilt
// description) are not an edit.
TEST(SurchPanelModel, AnUneditedApplyGivesBackTheModulesTree) {
    module_tree m;
    // Cloned before load, because load changes m.tree in place and would leave nothing to compare
    // with.
    kel_owned<kel_data_tree> before(m.tree->clone());
    const std::uint32_t place = position_of(m.tree.get(), "data_import");
    tq_surch_panel_model model;
    const kel_owned<kel_path> folder = native_path(fixture_folder());
    model.load(m.tree.get(), folder.get());
    EXPECT_EQ(position_of(m.tree.get(), "data_import"), place) << "the description stays in its place";
    // Without this difference the equality after apply would prove nothing, as there would have
    // been no rewrite to take back.
    EXPECT_FALSE(m.tree->equals(before.get())) << "load made the path relative";
    model.apply();
    EXPECT_TRUE(m.tree->equals(before.get()));
    // A fresh save shows that the module did not change either, so tree and module still agree.
    kel_owned<kel_data_tree> saved(m.s.surch->save_parameters());
    EXPECT_TRUE(m.tree->equals(saved.get()));

    // An edit goes through, with load's relative path.
    module_tree edited;
    tq_surch_panel_model model2;
    model2.load(edited.tree.get(), folder.get());
    // Differs from the saved 1.5, so apply sees a real edit and must keep the relative path
    // instead of restoring the old tree.
    model2.thickness = "3";
    model2.apply();
    kel_owned<kel_data_tree> saved2(edited.s.surch->save_parameters());
    EXPECT_FALSE(edited.tree->equals(saved2.get()));
    EXPECT_FALSE(tree_flag(edited.tree.get(), "absolute"));
    // Loading joins the relative path to the base folder stored beside it, which leads back to the
    // same file.
    ASSERT_TRUE(edited.s.surch->load_parameters(edited.tree.get()));
    EXPECT_EQ(native(edited.s.surch->link_source()->path()), fixture("links.txt"));
}

TEST(SurchPanelModel, AFinishedWizardWritesTheLinkTable) {
    for (const bool inside : {true, false}) {
        SCOPED_TRACE(inside ? "file inside the working folder" : "file elsewhere");
        // Starts without a start column, so the 2 found in col_start below can only come from the
        // wizard.
        module_tree m(0);
        tq_surch_panel_model model;
        scratch_folder elsewhere;
        const kel_owned<kel_path> folder = native_path(inside ? fixture_folder() : elsewhere.path());
        model.load(m.tree.get(), folder.get());

        tq_surch_wizard_model w;
        // The wizard gets the folder the panel model works with, so both judge by the same base
        // whether the file lies inside it.
        w.set_base_path(model.base_path());
        w.choose_file(native_path(fixture("links.dbf")).get(), tq_surch_pattern("filtool_ext_dbf"));
        ASSERT_EQ(w.leave_type_page(), nullptr);
        // The choice counts from 0 while col_start counts from 1: choice 1 is the second column,
        // stored as 2, and column 1 is left as the end.
        w.store_start(1);
        // With two columns the start settles the end as well, so no further page follows.
        ASSERT_EQ(w.next(tq_surch_page::start_column), tq_surch_page::none);
        ASSERT_TRUE(model.take_wizard_result(w.source(), w.start_column, w.end_column, w.columns_text()));

        kel_data_tree* tree = m.tree.get();
        EXPECT_EQ(tree->get_child_integer("col_start"), 2);
        EXPECT_EQ(tree_flag(tree, "absolute"), !inside);
        EXPECT_EQ(native(tree_path(tree, "path")), inside ? std::string("links.dbf") : fixture("links.dbf"));
        EXPECT_NE(model.description.find("Column for start data : 2\nColumn for end data : 1"), std::string::npos);
        // The module reads the dBase table with both columns as texts.
        ASSERT_TRUE(m.s.surch->load_parameters(tree));
        const kel_data_import* d = m.s.surch->link_source();
        EXPECT_EQ(d->type(), static_cast<std::int32_t>(kel_source_type::dbase));
        // Must hold before the flags are read. The entries count from 1, and a flag of 1 marks a
        // column that is read.
        ASSERT_EQ(d->column_selection()->count(), 2u);
        EXPECT_EQ(d->column_selection()->get_char(1), 1);
        EXPECT_EQ(d->column_selection()->get_char(2), 1);
        EXPECT_EQ(d->column_types()->get_int(2), static_cast<std::int32_t>(kel_column_type::text));
        // Runs the point map and the module afresh with the loaded tree. The comparison after it
        // goes point by point in table order, so lines with exchanged ends or in another order
        // would fail.
        EXPECT_TRUE(m.s.run());
        expect_same_lines(lines_of(m.s.surch->map_drawing()), expected_lines());
    }
}

}  // namespace surch_panel_model_test
