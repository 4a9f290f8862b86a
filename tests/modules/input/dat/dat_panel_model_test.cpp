// The data-module panel without its window: the page chosen by the source
// flags, apply on each page ("force_recalc" on the source pages only), the
// qualities grid's numbering, output types the list lacks, the remembered
// values, validation and the created file's name, over the module's own
// trees where it matters.
#include "modules/input/dat/dat_panel_model.h"

#include <gtest/gtest.h>

#include "base/containers/hash_table.h"
#include "base/text/intern.h"
#include "base/text/messages.h"
#include "modules/input/dat/mod_dat.h"
#include "tests/modules/input/input_support.h"
#include "tests/modules/input/panels/panel_test_support.h"

namespace {

using namespace panel_test;

// The group is declared before the module because the module is made inside it. The destructor's
// body runs before the members are released, so the module is discarded while its group still
// exists. Each call of tree() saves the module anew, so a test can change one tree and still get
// an unchanged one to compare with.
struct dat_setup {
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    tq_mod_dat* dat = input_test::make_module<tq_mod_dat>(group.get());
    ~dat_setup() { kel_object::discard(dat); }
    kel_owned<kel_data_tree> tree() const { return kel_owned<kel_data_tree>(dat->save_parameters()); }
};

// Writes all four source flags as 0 and then sets the named ones to 1, so a flag left out is
// present and false rather than absent; an empty list gives a tree without a source. The checks
// are EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
kel_owned<kel_data_tree> flags_tree(std::initializer_list<const char*> on) {
    kel_owned<kel_data_tree> tree = kel_make<kel_data_tree>();
    for (const char* flag : {"linked_to_file", "linked_to_xls", "linked_to_4d", "linked_to_odbc"})
        EXPECT_TRUE(tree->set_child_boolean(flag, 0));
    for (const char* flag : on) EXPECT_TRUE(tree->set_child_boolean(flag, 1));
    return tree;
}

// The last case turns two flags on at once: the workbook wins over ODBC, whatever the order in
// which they are named. With no flag on, the page is the internal one.
TEST(DatPanelModel, ThePageFollowsTheSourceFlags) {
    const struct {
        std::initializer_list<const char*> flags;
        tq_dat_page page;
    } cases[] = {{{"linked_to_file"}, tq_dat_page::file},
                 {{"linked_to_xls"}, tq_dat_page::workbook},
                 {{"linked_to_4d"}, tq_dat_page::database},
                 {{"linked_to_odbc"}, tq_dat_page::odbc},
                 {{}, tq_dat_page::internal},
                 {{"linked_to_odbc", "linked_to_xls"}, tq_dat_page::workbook}};
    for (const auto& c : cases) {
        kel_owned<kel_data_tree> tree = flags_tree(c.flags);
        EXPECT_EQ(tq_load_dat_panel(tree.get(), nullptr).page, c.page);
    }
}

TEST(DatPanelModel, ApplySetsOneSourceAndForcesARecomputeOnTheSourcePagesOnly) {
    dat_setup s;
    ASSERT_NE(s.dat, nullptr);
    // After a load the panel's tree has no "data_list", so the comparison below leaves that key
    // out; a fresh save that holds one would otherwise count as a difference.
    kel_owned<kel_hash_table> ignored = kel_make<kel_hash_table>(false, 4);
    ASSERT_TRUE(ignored->insert_object_key(kel_intern_string("data_list"), nullptr));
    const char* flags[] = {"linked_to_file", "linked_to_xls", "linked_to_4d", "linked_to_odbc"};
    // The page numbers follow the order of the flags array: page 2 expects 0, 0, 1, 0. Page 4, the
    // internal one, matches no index, so all four flags must be 0.
    for (int page = 0; page <= 4; ++page) {
        SCOPED_TRACE(page);
        kel_owned<kel_data_tree> tree = s.tree();
        tq_dat_panel_state state = tq_load_dat_panel(tree.get(), nullptr);
        EXPECT_EQ(state.page, tq_dat_page::internal) << "a new module has no source";
        state.page = static_cast<tq_dat_page>(page);
        ASSERT_TRUE(tq_apply_dat_panel(tree.get(), state));
        for (int f = 0; f < 4; ++f) EXPECT_EQ(flag_of(tree.get(), flags[f]), f == page ? 1 : 0) << flags[f];
        // Counts the children instead of reading the flag, so that a second "force_recalc" would
        // fail as well as a missing one.
        EXPECT_EQ(count_named(tree.get(), "force_recalc"), page < 4 ? 1 : 0);
        // The module itself was never given the edited tree, so a new save shows its state before
        // the panel. On pages 0 to 3 the source flag and "force_recalc" make the two trees differ.
        kel_owned<kel_data_tree> fresh = s.tree();
        EXPECT_EQ(fresh->equals(tree.get(), ignored.get()), page == 4) << "an unchanged Internal page hands nothing";
    }
}

TEST(DatPanelModel, LoadTakesTheWorkingFolderOnlyWhenThereIsOne) {
    dat_setup s;
    ASSERT_NE(s.dat, nullptr);
    kel_owned<kel_path> relative = kel_make<kel_path>();
    ASSERT_TRUE(relative->set_utf8_text("tables/births.txt", kel_path::slash_style));
    relative->relative = 1;
    kel_owned<kel_path> saved = native("/saved/base");
    s.dat->set_file_path(relative.get(), false, saved.get());
    s.dat->link_to_file(true);

    kel_owned<kel_data_tree> tree = s.tree();
    // A null working folder leaves the saved base path in the tree, and the relative file is shown
    // behind three dots instead of its full path.
    tq_dat_panel_state state = tq_load_dat_panel(tree.get(), nullptr);
    EXPECT_EQ(path_of(tree.get(), "base_path"), "/saved/base");
    EXPECT_EQ(state.file_shown, "...  tables/births.txt");
    EXPECT_EQ(child(tree.get(), "data_list"), nullptr) << "the module's own table is not the panel's";
    EXPECT_EQ(state.page, tq_dat_page::file);

    // The preference has to be set before tq_working_folder is asked. The tree is then saved
    // again, so its base path starts from the module's own and only this load can have changed it
    // to /srv/work.
    working_folder_preference work("/srv/work");
    kel_owned<kel_path> folder(tq_working_folder());
    tree = s.tree();
    state = tq_load_dat_panel(tree.get(), folder.get());
    EXPECT_EQ(path_of(tree.get(), "base_path"), "/srv/work");
    // The stored file is the base path joined with the relative part, so replacing the base alone
    // moves the file to the new folder.
    kel_owned<kel_path> file(tq_stored_file(tree.get(), tq_file_keys));
    EXPECT_EQ(native_text(file.get()), "/srv/work/tables/births.txt");
}

TEST(DatPanelModel, QualitiesAreNumberedOnwardsAndALoadRestartsAfterItsRows) {
    tq_dat_panel_state state;
    // Deleting takes the last row but does not turn the counter back: after "1" and "2", the
    // delete removes "2" and the next row is "3", so a number is not given twice.
    ASSERT_TRUE(tq_add_quality(state));
    ASSERT_TRUE(tq_add_quality(state));
    ASSERT_TRUE(tq_delete_quality(state));
    ASSERT_TRUE(tq_add_quality(state));
    EXPECT_EQ(state.qualities, (std::vector<std::string>{"1", "3"}));
    ASSERT_TRUE(tq_delete_quality(state));
    ASSERT_TRUE(tq_delete_quality(state));
    EXPECT_FALSE(tq_delete_quality(state)) << "no row left";

    kel_owned<kel_data_tree> tree = kel_make<kel_data_tree>();
    // The qualities are read and written for this type; the end of the test shows another type
    // ignoring them.
    ASSERT_TRUE(tree->set_child_integer("output_type", 10));
    ASSERT_TRUE(tq_store_sheet_names(tree.get(), {}));  // an unrelated list stays alone
    kel_data_tree* list = tree->child_for("qualities");
    ASSERT_TRUE(list && list->set_list_type(kel_dt_string_list));
    for (const char* name : {"forest", "field"}) {
        kel_data_tree* item = kel_create<kel_data_tree>();
        ASSERT_TRUE(item->set_text(name, kel_charset_unicode) && list->add_child(item));
    }
    state = tq_load_dat_panel(tree.get(), nullptr);
    EXPECT_EQ(state.qualities, (std::vector<std::string>{"forest", "field"}));
    // The load sets the counter to the number of rows, here 2, so the next name is "3" although
    // neither loaded row is a number.
    ASSERT_TRUE(tq_add_quality(state));
    EXPECT_EQ(state.qualities.back(), "3");
    state.qualities[0] = "woods";
    ASSERT_TRUE(tq_apply_dat_panel(tree.get(), state));
    EXPECT_EQ(strings_of(tree.get(), "qualities"), (std::vector<std::string>{"woods", "field", "3"}));
    EXPECT_EQ(child(tree.get(), "qualities")->child_at(1)->name, kel_intern_string("?")) << "unnamed rows";

    // Another type neither shows nor writes the qualities.
    ASSERT_TRUE(tree->set_child_integer("output_type", 2));
    state = tq_load_dat_panel(tree.get(), nullptr);
    EXPECT_TRUE(state.qualities.empty());
    EXPECT_EQ(state.quality_counter, 0);
    // The state's list is empty here, yet the three rows in the tree must survive the apply:
    // writing that empty list would lose the user's names on a mere change of type.
    ASSERT_TRUE(tq_apply_dat_panel(tree.get(), state));
    EXPECT_EQ(strings_of(tree.get(), "qualities").size(), 3u);
}

TEST(DatPanelModel, TheQualitiesGridStopsAtItsLimit) {
    tq_dat_panel_state state;
    // Starts one row below the limit: the first add reaches it, and the second must be refused
    // without changing the list.
    state.qualities.assign(tq_dat_max_qualities - 1, "q");
    EXPECT_TRUE(tq_add_quality(state));
    EXPECT_FALSE(tq_add_quality(state));
    EXPECT_EQ(state.qualities.size(), std::size_t(tq_dat_max_qualities));
}

TEST(DatPanelModel, OutputTypesTheListLacksAreKept) {
    // Of these codes only 2 and 12 have a text in the list. The others have an empty one, and a
    // load followed by an apply must still write back the same code instead of a listed type.
    for (const std::int32_t code : {0, 13, 14, 15, 16, 17, 2, 12}) {
        SCOPED_TRACE(code);
        kel_owned<kel_data_tree> tree = flags_tree({"linked_to_file"});
        ASSERT_TRUE(tree->set_child_integer("output_type", code));
        const tq_dat_panel_state state = tq_load_dat_panel(tree.get(), nullptr);
        ASSERT_TRUE(tq_apply_dat_panel(tree.get(), state));
        EXPECT_EQ(tree->get_child_integer("output_type"), code);
        EXPECT_EQ(tq_dat_type_text(code).empty(), code != 2 && code != 12);
    }
    EXPECT_EQ(tq_dat_type_code("Quantified matrix"), 12);
    EXPECT_EQ(tq_dat_type_code("Qualitative data"), 10);
    // A text the list lacks gives -1, which cannot be taken for a type because 0 is itself a code
    // that has to be kept.
    EXPECT_EQ(tq_dat_type_code("Paths"), -1);
    EXPECT_STREQ(tq_dat_matrix_rule(11), "para_mat_enable");
    EXPECT_STREQ(tq_dat_matrix_rule(9), "para_mat_disable");
    EXPECT_STREQ(tq_dat_quality_rule(10), "para_qual_enable");
    EXPECT_STREQ(tq_dat_quality_rule(5), "para_qual_disable");
}

TEST(DatPanelModel, RememberedValuesGoBackAtApply) {
    dat_setup s;
    ASSERT_NE(s.dat, nullptr);
    kel_owned<kel_data_tree> tree = s.tree();
    tq_dat_panel_state state = tq_load_dat_panel(tree.get(), nullptr);
    EXPECT_EQ(state.remembered.column, 1);
    EXPECT_EQ(state.remembered.xls_col_id, 1);
    EXPECT_EQ(state.remembered.xls_col_data, 2);
    // The two zeros are the workbook's identifier and data columns; the 2 before them is the
    // file's column.
    state.remembered = {true, true, 2, 0, 0, "births"};
    // Only the file page is chosen, yet the workbook columns, the password and the request are
    // expected in the module afterwards: apply also writes the fields of the pages not shown.
    state.page = tq_dat_page::file;
    state.squared_matrix = true;
    state.src_psswd = "o'clock";
    state.request = "SELECT id, bir74 FROM indicators";
    ASSERT_TRUE(tq_apply_dat_panel(tree.get(), state));
    ASSERT_TRUE(s.dat->load_parameters(tree.get()));
    EXPECT_TRUE(s.dat->has_header);
    EXPECT_TRUE(s.dat->xls_has_header);
    EXPECT_EQ(s.dat->column_nb, 2);
    EXPECT_EQ(s.dat->xls_col_id, 1) << "0 lets the module take its default columns";
    EXPECT_EQ(s.dat->xls_col_data, 2);
    EXPECT_TRUE(s.dat->squared_matrix);
    EXPECT_EQ(input_test::utf8(s.dat->src_psswd.get()), "o'clock");
    EXPECT_EQ(input_test::utf8(s.dat->request.get()), "SELECT id, bir74 FROM indicators");
}

// A null refusal means the state is valid. The type matters only when it differs from the module's
// and the module has children; a single quote in the password is accepted. The last case breaks
// both rules and shows that the type is checked first.
TEST(DatPanelModel, ValidationRefusesATypeChangeAboveAChildAndAQuotedPassword) {
    const struct {
        std::int32_t chosen;
        std::int32_t module;
        bool children;
        const char* password;
        const char* refusal;
    } cases[] = {{5, 2, true, "", "dat_not_leaf"}, {5, 2, false, "", nullptr},
                 {2, 2, true, "", nullptr},        {2, 2, false, "say \"hi\"", "dat_psswd_quote"},
                 {2, 2, false, "it's", nullptr},   {5, 2, true, "\"", "dat_not_leaf"}};
    for (const auto& c : cases) {
        tq_dat_panel_state state;
        state.output_type = c.chosen;
        state.src_psswd = c.password;
        const char* refusal = tq_validate_dat_panel(state, c.module, c.children);
        EXPECT_STREQ(refusal ? refusal : "", c.refusal ? c.refusal : "") << c.chosen << " " << c.password;
    }
    const kel_string* text = kel_message_text("dat_psswd_quote");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->to_utf8(), "The password cannot contain a double quote (\")");
}

// Only the last extension is replaced, so "births.2024.gif" keeps its ".2024"; a name without an
// extension gets ".txt" added.
TEST(DatPanelModel, ACreatedFileIsATextFileWithAHeader) {
    for (const auto& [typed, named] : {std::pair{"/data/births.csv", "/data/births.txt"},
                                       {"/data/births", "/data/births.txt"},
                                       {"/data/births.2024.gif", "/data/births.2024.txt"}}) {
        kel_owned<kel_path> chosen = native(typed);
        kel_owned<kel_path> name(tq_data_file_name(chosen.get()));
        EXPECT_EQ(native_text(name.get()), named);
    }
    kel_owned<kel_data_tree> tree = flags_tree({});
    tq_dat_panel_state state;
    state.squared_matrix = true;
    // Both the state and the tree are changed. If the state kept its old values, the next apply
    // would write them over the ones just noted in the tree.
    ASSERT_TRUE(tq_note_created_file(tree.get(), state));
    EXPECT_FALSE(state.squared_matrix);
    EXPECT_TRUE(state.remembered.has_header);
    EXPECT_EQ(flag_of(tree.get(), "has_header"), 1);
    EXPECT_EQ(flag_of(tree.get(), "squared_matrix"), 0);
}

TEST(DatPanelModel, SheetNamesAreStoredInOrderUnderTheirList) {
    kel_owned<kel_data_tree> tree = kel_make<kel_data_tree>();
    ASSERT_TRUE(tq_store_sheet_names(tree.get(), {"old"}));
    // The second store replaces the list instead of adding to it, so "old" must be gone.
    ASSERT_TRUE(tq_store_sheet_names(tree.get(), {"births", "indicators"}));
    EXPECT_EQ(strings_of(tree.get(), "xls_sheets"), (std::vector<std::string>{"births", "indicators"}));
    // The chosen sheet is kept under its own key, apart from the list of names, and a load shows
    // it from there.
    ASSERT_TRUE(tq_store_sheet_name(tree.get(), "indicators"));
    EXPECT_EQ(string_of(tree.get(), "xls_sheet_name"), "indicators");
    EXPECT_EQ(tq_load_dat_panel(tree.get(), nullptr).sheet_shown, "indicators");
}

}  // namespace
