// The link-table wizard's rules without windows, on the four link tables of
// the fixtures (text, dBase, Excel, ODBC) and a few tables written here:
// the page sequence per source, the 30-row preview and its name row, the
// two-column shortcut, the end column never the start column, the
// identifier question, the refusals, the ODBC connection resetting the
// columns, and loading a saved description.
#include <gtest/gtest.h>

#include "base/containers/typed_array.h"
#include "base/tree/data_tree.h"
#include "modules/labels/surch/surch_wizard_model.h"
#include "tests/modules/labels/surch/surch_test_support.h"
#include "tests/support/scratch_folder.h"

namespace surch_wizard_model_test {

namespace {

using namespace surch_test;

// The file tool's patterns, as the catalogue gives them.
std::string txt() { return tq_surch_pattern("filtool_ext_txt"); }
std::string dbf() { return tq_surch_pattern("filtool_ext_dbf"); }
std::string xls() { return tq_surch_pattern("filtool_ext_xls"); }
// The pattern for all files tells nothing about the format. The three-column test uses it to open
// a .csv file, which is then read as text.
std::string all() { return tq_surch_pattern("filtool_ext_all"); }

// A file chosen as the file selector gives it, then the source type page
// left.
const char* open_file(tq_surch_wizard_model& w, const std::string& path, const std::string& pattern) {
    // Choosing a file gives no verdict here. Leaving the page does: nullptr when the wizard may go
    // on, otherwise the catalogue key of the refusal.
    w.choose_file(native_path(path).get(), pattern);
    return w.leave_type_page();
}

// Takes the ODBC path in the wizard's own order: source type, ODBC page, fields, then forward. An
// empty source stands for the fixture's data source, so this helper cannot be used to test an
// empty one. The checks inside are EXPECT because gtest's ASSERT needs a function that returns
// void.
const char* open_odbc(tq_surch_wizard_model& w, const std::string& request, const std::string& source = "") {
    w.choose_odbc();
    EXPECT_EQ(w.next(tq_surch_page::type), tq_surch_page::odbc);
    EXPECT_EQ(w.leave_type_page(), nullptr);
    // Starting from the shown fields leaves those not set below as the page would present them.
    tq_surch_wizard_model::odbc_fields f = w.shown_odbc_fields();
    f.source = source.empty() ? links_odbc().name() : source;
    f.request = request;
    w.store_odbc_fields(f);
    return w.leave_odbc_page(true);
}

// The pages from the source type page to Finish, going forward.
std::vector<tq_surch_page> forward_pages(tq_surch_wizard_model& w) {
    // The source type page itself is left out, and the list ends where next gives none. For a
    // workbook with two columns it is sheet, start_column.
    std::vector<tq_surch_page> pages;
    for (tq_surch_page p = w.next(tq_surch_page::type); p != tq_surch_page::none; p = w.next(p)) pages.push_back(p);
    return pages;
}

// One source with what its preview should look like. pages leaves out the source type page, and
// first_grid_row holds the column names when name_row is set, otherwise the first link.
struct source_case {
    const char* name;
    source_kind kind;
    std::vector<tq_surch_page> pages;
    bool name_row;
    std::vector<std::string> first_grid_row;
};

}  // namespace

TEST(SurchWizardModel, EachSourceHasItsPagesAndItsPreview) {
    using P = tq_surch_page;
    const std::vector<source_case> cases = {
        {"text", source_kind::text, {P::start_column}, false, {"37001", "37033"}},
        {"dBase", source_kind::dbase, {P::start_column}, true, {"O", "D"}},
        {"Excel", source_kind::excel, {P::sheet, P::start_column}, false, {"37001", "37033"}},
        {"ODBC", source_kind::odbc, {P::odbc, P::start_column}, true, {"o", "d"}},
    };
    for (const source_case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new model for each case, so no choice or preview carries over from the source before.
        tq_surch_wizard_model w;
        switch (c.kind) {
            case source_kind::text:
                ASSERT_EQ(open_file(w, fixture("links.txt"), txt()), nullptr);
                break;
            case source_kind::dbase:
                ASSERT_EQ(open_file(w, fixture("links.dbf"), dbf()), nullptr);
                break;
            case source_kind::excel:
                ASSERT_EQ(open_file(w, fixture("links.xls"), xls()), nullptr);
                EXPECT_EQ(w.sheet_names(), (std::vector<std::string>{"notes", "links"}));
                EXPECT_EQ(w.sheet_name(), "notes") << "the first sheet first";
                // The argument tells the direction. Going forward checks the sheet and refuses it,
                // while going back with false is allowed from the same one-column sheet.
                EXPECT_STREQ(w.leave_sheet_page(true), "uid_tqpsurchtype_colfail") << "one column on that sheet";
                EXPECT_EQ(w.leave_sheet_page(false), nullptr);
                w.select_sheet("links");
                ASSERT_EQ(w.leave_sheet_page(true), nullptr);
                break;
            case source_kind::odbc:
                ASSERT_EQ(open_odbc(w, "SELECT o, d FROM links ORDER BY rowid"), nullptr);
                break;
        }
        EXPECT_EQ(forward_pages(w), c.pages);
        // Going back from the start column leads to the sheet or ODBC page if the source has one,
        // and otherwise straight to the source type page.
        EXPECT_EQ(w.previous(tq_surch_page::start_column), c.pages.size() > 1 ? c.pages.front() : P::type);
        EXPECT_EQ(w.preview_rows(), 30u);
        EXPECT_EQ(w.preview_columns(), 2u);
        EXPECT_EQ(w.has_name_row(), c.name_row);
        const auto rows = w.grid_rows();
        ASSERT_EQ(rows.size(), c.name_row ? 31u : 30u);
        EXPECT_EQ(rows.front(), c.first_grid_row);
        // The name row pushes the data down by one, so the first link is at index 1 for dBase and
        // ODBC and at index 0 for text and Excel.
        EXPECT_EQ(rows[c.name_row ? 1 : 0], (std::vector<std::string>{"37001", "37033"}));
    }
}

TEST(SurchWizardModel, TwoColumnsFinishOnTheStartPageWithTheOtherColumnAsEnd) {
    tq_surch_wizard_model w;
    ASSERT_EQ(open_file(w, fixture("links.txt"), txt()), nullptr);
    EXPECT_EQ(w.start_column, 1);
    EXPECT_EQ(w.end_column, 2);
    // Back and forth, each start column picked in turn.
    for (int selected : {1, 0, 1, 1, -1, 1}) {
        // Shows and stores the page as one visit would. The list of choices holds a repeat and a
        // visit with no selection, to show that the result depends on the present choice and not
        // on earlier ones.
        w.show_start_page();
        w.store_start(selected);
        EXPECT_EQ(w.next(tq_surch_page::start_column), tq_surch_page::none) << "Finish on the start page";
        EXPECT_EQ(w.next(tq_surch_page::start_column), tq_surch_page::none) << "asked twice, same answer";
        // A grid selection of 1 becomes column 2, and the end column is then 1. With -1, nothing
        // selected, the start falls back to column 1 and the end to 2, although the visit before
        // had chosen column 2.
        const int start = selected >= 0 ? selected + 1 : 1;
        EXPECT_EQ(w.start_column, start);
        EXPECT_EQ(w.end_column, start == 1 ? 2 : 1);
    }
}

TEST(SurchWizardModel, TheEndColumnIsNeverTheStartColumn) {
    scratch_folder folder;
    std::string three;
    // 40 rows against a preview of 30. The third column, x0 and so on, makes the end page
    // necessary.
    for (int r = 0; r < 40; ++r) three += "37001\t37033-Caswell\tx" + std::to_string(r) + "\n";
    const std::string file = folder.write("three.csv", three);
    tq_surch_wizard_model w;
    ASSERT_EQ(open_file(w, file, all()), nullptr) << "a file of another extension is read as text";
    EXPECT_EQ(w.chosen_type(), tq_surch_source::text);
    EXPECT_EQ(w.preview_rows(), 30u);
    w.show_start_page();
    // The end column stood at 2, so this choice collides with it and forces it to move.
    w.store_start(1);  // column 2, where the end column stood
    ASSERT_EQ(w.next(tq_surch_page::start_column), tq_surch_page::end_column);
    w.show_end_page();
    EXPECT_EQ(w.end_column, 1) << "the first other column, not the hidden start column";
    // Grid column 1 is column 2, the start column. It is not accepted, and the end goes to the
    // first other column, 1.
    w.store_end(1);
    EXPECT_EQ(w.end_column, 1) << "the hidden start column read back";
    // Grid column 2 is free, so it is taken as column 3.
    w.store_end(2);
    EXPECT_EQ(w.end_column, 3);
    // With nothing selected the end does not stay at 3 but returns to the first column that is not
    // the start.
    w.store_end(-1);
    EXPECT_EQ(w.end_column, 1);
    // The table has three columns, so 9 cannot be shown, and showing the page sets the start to 1.
    w.start_column = 9;
    w.show_start_page();
    EXPECT_EQ(w.start_column, 1) << "out of range";
    // 0 means no column yet. The start is 1 at this point, so the first other column is 2.
    w.end_column = 0;
    w.show_end_page();
    EXPECT_EQ(w.end_column, 2);
    EXPECT_EQ(w.columns_text(), "\n-----------------\nColumn for start data : 1\nColumn for end data : 2");
    // Without a start column the text loses its line for it and the rule above, leaving the end
    // column alone.
    w.start_column = 0;
    EXPECT_EQ(w.columns_text(), "\nColumn for end data : 2");
}

// A column passes when it holds identifiers of the map, even if some of its values are unknown:
// column 1 below also has -37001, a form that raises the question when it stands alone.
TEST(SurchWizardModel, TheIdentifierQuestionComesOnlyForAColumnWithoutMapIdentifiers) {
    scratch_folder folder;
    const std::string file =
        folder.write("ids.txt", "37001\t37033-Caswell\t1.5\n-37001\t37033-Caswell\t2\n37135\t99999\t3\n");
    tq_surch_wizard_model w;
    ASSERT_EQ(open_file(w, file, txt()), nullptr);
    EXPECT_FALSE(w.asks_identifier_question(3)) << "no map: no question";

    surch_setup s;
    // The map must have run before its entities are read, or there would be no identifiers to
    // compare with.
    s.map->run();
    ASSERT_TRUE(s.map->is_done());
    w.set_map_ids(s.map->results().entities().list());
    EXPECT_EQ(w.map_id_count(), 100u);
    EXPECT_FALSE(w.asks_identifier_question(1));
    EXPECT_FALSE(w.asks_identifier_question(2)) << "the identifier before the hyphen";
    EXPECT_TRUE(w.asks_identifier_question(3)) << "numbers that name no entity";

    // A second model, because the first has its file open. In 37033-Caswell the part before the
    // hyphen counts. Cutting -37001 the same way would leave nothing, so it is compared whole and
    // matches no entity.
    tq_surch_wizard_model lone;
    ASSERT_EQ(open_file(lone, folder.write("dash.txt", "-37001\t1\n-37033\t2\n"), txt()), nullptr);
    lone.set_map_ids(s.map->results().entities().list());
    EXPECT_TRUE(lone.asks_identifier_question(1)) << "a leading hyphen is kept";
}

// Each case brings a new model to a refusal and compares the key that comes back. The keys tell
// apart a choice not made, a file that cannot be read, a table with too few columns and the ODBC
// failures.
TEST(SurchWizardModel, RefusalsKeepThePage) {
    scratch_folder folder;
    const std::string one = folder.write("one.txt", "37001\n37033\n");
    // The name ends in .dbf but the content is plain text, so the dBase reader has to reject it.
    const std::string binary = folder.write("bad.dbf", std::string("not a dBase file at all"));
    struct refusal {
        const char* name;
        std::function<const char*(tq_surch_wizard_model&)> act;
        const char* key;
    };
    const std::vector<refusal> cases = {
        {"no file", [](tq_surch_wizard_model& w) { return w.leave_type_page(); }, "uid_tqpsurchtype_notchosen"},
        {"missing file", [&](tq_surch_wizard_model& w) { return open_file(w, folder.file("gone.txt"), txt()); },
         "uid_tqpsurchtype_readfail"},
        {"unreadable dBase", [&](tq_surch_wizard_model& w) { return open_file(w, binary, dbf()); },
         "uid_tqpsurchtype_readfail"},
        {"unknown pattern", [&](tq_surch_wizard_model& w) { return open_file(w, one, ""); },
         "uid_tqpsurchtype_readfail"},
        {"one column", [&](tq_surch_wizard_model& w) { return open_file(w, one, txt()); }, "uid_tqpsurchtype_colfail"},
        {"empty ODBC source",
         [](tq_surch_wizard_model& w) {
             // The fields are stored directly here, because open_odbc would replace the empty
             // source with the fixture's.
             w.choose_odbc();
             w.store_odbc_fields({"", "", "", "select 1"});
             return w.leave_odbc_page(true);
         },
         "uid_tqpsurchodbc_invalid_param"},
        {"empty ODBC request",
         [](tq_surch_wizard_model& w) {
             w.choose_odbc();
             w.store_odbc_fields({links_odbc().name(), "", "", ""});
             return w.leave_odbc_page(true);
         },
         "uid_tqpsurchodbc_invalid_param"},
        {"wrong DSN", [](tq_surch_wizard_model& w) { return open_odbc(w, "SELECT o, d FROM links", "no_such_dsn"); },
         "uid_tqpsurchodbc_cannotconnect"},
        {"bad request", [](tq_surch_wizard_model& w) { return open_odbc(w, "SELECT nothing FROM nowhere"); },
         "err_odbc_bad_request"},
        {"one ODBC column", [](tq_surch_wizard_model& w) { return open_odbc(w, "SELECT o FROM links"); },
         "uid_tqpsurchtype_colfail"},
    };
    // Several cases need a working data source to reach their own refusal. Without it they would
    // fail on the connection and give another key.
    ASSERT_TRUE(links_odbc().ready());
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.name);
        tq_surch_wizard_model w;
        // The keys are C strings, so their text is compared and not their addresses.
        EXPECT_STREQ(c.act(w), c.key);
        // A one-column table may leave a preview behind, so having one is allowed here as long as
        // it has fewer than two columns.
        EXPECT_FALSE(w.has_preview() && w.preview_columns() >= 2) << "the column pages stay out of reach";
    }
}

// The columns belong to one connection and request. Opening the same one again keeps them, while a
// changed request may put other data under the same numbers, so they start again at 1 and 2.
TEST(SurchWizardModel, AChangedConnectionResetsTheColumns) {
    ASSERT_TRUE(links_odbc().ready());
    tq_surch_wizard_model w;
    tq_surch_wizard_model::odbc_fields f = w.shown_odbc_fields();
    EXPECT_EQ(f.request, tq_surch_wizard_model::default_request);
    ASSERT_EQ(open_odbc(w, "SELECT o, d FROM links"), nullptr);
    // Column 2 becomes the start. The call to next that follows settles the end column at 1, a
    // pair that differs from the default, so a reset can be seen later.
    w.store_start(1);
    (void)w.next(tq_surch_page::start_column);
    EXPECT_EQ(w.start_column, 2);
    EXPECT_EQ(w.end_column, 1);
    // Back to the ODBC page and forward again, nothing changed.
    EXPECT_EQ(w.leave_odbc_page(false), nullptr);
    EXPECT_FALSE(w.has_preview()) << "leaving the page drops the preview";
    // The preview is read again, but the fields are the same as before and the chosen start column
    // stays.
    EXPECT_EQ(w.leave_odbc_page(true), nullptr);
    EXPECT_EQ(w.start_column, 2);
    // Another request.
    f = w.odbc();
    // The source is the same and the column names are merely swapped. A different request is
    // enough to count as a change.
    f.request = "SELECT d, o FROM links";
    w.store_odbc_fields(f);
    EXPECT_EQ(w.leave_odbc_page(true), nullptr);
    EXPECT_EQ(w.start_column, 1);
    EXPECT_EQ(w.end_column, 2);
    EXPECT_EQ(w.preview_cell(1, 1), "37033");
}

TEST(SurchWizardModel, ASavedDescriptionComesBackWithItsColumns) {
    // The description is loaded once over a start column set beforehand and once with none, since
    // loading must fit the end column to either.
    for (const bool preset : {true, false}) {
        SCOPED_TRACE(preset ? "start column 2 preset" : "no preset");
        kel_owned<kel_data_import> saved = kel_make<kel_data_import>();
        describe_links(*saved, source_kind::dbase);
        kel_owned<kel_data_tree> tree(saved->to_tree());
        tq_surch_wizard_model w;
        // Set before loading, because the end column is worked out around it: a start of 2 gives
        // an end of 1, and 0 gives an end of 2. Loading leaves the start itself as it is.
        w.start_column = preset ? 2 : 0;
        w.load_description(tree.get());
        EXPECT_EQ(w.chosen_type(), tq_surch_source::dbase);
        EXPECT_EQ(w.chosen_pattern(), dbf());
        EXPECT_EQ(w.start_column, preset ? 2 : 0);
        EXPECT_EQ(w.end_column, preset ? 1 : 2);
        EXPECT_NE(w.selection_text().find("links.dbf"), std::string::npos);
        // Leaving the page opens the file named in the description, so the preview columns can be
        // checked after it without choosing a file again.
        EXPECT_EQ(w.leave_type_page(), nullptr) << "the loaded file opens again";
        EXPECT_EQ(w.preview_columns(), 2u);
    }
    kel_owned<kel_data_import> odbc = kel_make<kel_data_import>();
    describe_links(*odbc, source_kind::odbc);
    kel_owned<kel_data_tree> tree(odbc->to_tree());
    tq_surch_wizard_model w;
    w.load_description(tree.get());
    // choose_odbc is not called here, so the source type must have come from the description.
    EXPECT_EQ(w.next(tq_surch_page::type), tq_surch_page::odbc);
    EXPECT_EQ(w.odbc().source, links_odbc().name());
    // The saved request is shown, not the default one that a new model offers.
    const tq_surch_wizard_model::odbc_fields f = w.shown_odbc_fields();
    EXPECT_EQ(f.request, "SELECT o, d FROM links ORDER BY rowid");
}

}  // namespace surch_wizard_model_test
