// The STAR data panel in a live module diagram on the virtual display: the
// columns the map offers listed, one ticked by a click, a condition typed,
// and Apply making the module read that column under that condition.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "base/tree/data_tree.h"
#include "modules/input/star/mod_datstar.h"
#include "modules/input/star/mod_mapstar.h"
#include "modules/input/star/param_datstar.h"
#include "tests/modules/input/input_support.h"
#include "tests/modules/input/panels/panel_gui_support.h"
#include "widgets/lists/listdrop.h"

namespace star_panel_gui_test {

namespace {

using namespace panel_gui;

// Fills the database file behind the shared ODBC source with two rows, 'a' with pop 5 and 'b' with
// pop 7. Dropping the table first lets the test run again on a file that already has it. The
// result is false when the source is not ready, or when the open or the SQL fails.
bool make_table() {
    input_test::nc_odbc& source = input_test::nc_odbc::instance();
    if (!source.ready) return false;
    sqlite3* db = nullptr;
    if (sqlite3_open(source.folder.file("nc.db").c_str(), &db) != SQLITE_OK) return false;
    const char* sql =
        "drop table if exists star_panel;"
        "create table star_panel (id text, pop real, kind text);"
        "insert into star_panel values ('a', 5, 'A');"
        "insert into star_panel values ('b', 7, 'B');";
    // One call runs all four statements and stops at the first that fails, so ok stands for the
    // whole script.
    const bool ok = sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The labels differ from the column names on purpose of the checks below: the panel lists
// "Population" and "Kind", while the SQL columns are pop and kind. The caller owns the tree.
kel_owned<kel_data_tree> request() {
    const std::string xml =
        std::string("<open_diag version=\"1\" folder_path=\"/p\" diag_name=\"d.tq\"><odbc_source name=\"") +
        input_test::nc_odbc::name +
        "\"/><category table_name=\"star_panel\"><keyfield name=\"id\"/>"
        "<field name=\"pop\" label=\"Population\"/><field name=\"kind\" label=\"Kind\" type=\"str\"/></category>"
        "<layer module_name=\"L\"><category_ref table_name=\"star_panel\"/><map path=\"m.vxf\"/></layer>"
        "</open_diag>";
    kel_owned<kel_error> errors = kel_make<kel_error>();
    return kel_owned<kel_data_tree>(
        kel_data_tree_read_xml_memory(xml.data(), static_cast<std::uint32_t>(xml.size()), errors.get()));
}

// Rows count from 0 here, as in GetItemRect. A failed assertion leaves only this helper, and the
// calling test goes on.
void click_row(kel_listdrop* list, long row) {
    wxRect rect;
    ASSERT_TRUE(list->GetItemRect(row, rect));
    const wxPoint at = list->ClientToScreen(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
    wxUIActionSimulator mouse;
    mouse.MouseMove(at);
    // The move is processed before the button goes down, so the click lands on the row.
    settle(40);
    mouse.MouseClick();
    settle(60);
}

TEST(StarPanel, ATickedColumnAndATypedConditionReachTheQuery) {
    ASSERT_TRUE(make_table()) << "the SQLite ODBC data source";
    scratch_folder folder;
    // The squares carry the ids of the table's rows, so index 0 in the output arrays below is the
    // row with pop 5 and index 1 the one with pop 7.
    kel_owned<kel_vect_list> list = kel_make<kel_vect_list>();
    (void)list->append_object(input_test::square(0, 0, "a", ""));
    (void)list->append_object(input_test::square(1, 0, "b", ""));
    list->update_bounds();
    const std::string map_file = input_test::write_vxf(list.get(), folder.file("m.vxf"));
    list->delete_all();

    input_diagram d;
    // The request has to be on the group before the first computation, which finds the columns.
    d.handler->group()->set_extra_data(request());
    dg_diagicon* map_icon = d.add(dg_family::partner_map, dg_module_type::none, 40, 40);
    dg_diagicon* data_icon = d.add(dg_family::partner_data, dg_module_type::none, 120, 40);
    ASSERT_TRUE(map_icon && data_icon);
    kel_owned<kel_path> path = input_test::native_path(map_file);
    static_cast<tq_mod_mapstar*>(map_icon->module())->set_map_path(path.get(), true, nullptr);
    ASSERT_TRUE(map_icon->link_to(data_icon));
    auto* data = static_cast<tq_mod_datstar*>(data_icon->module());
    // A first computation finds the columns; none is chosen yet.
    ASSERT_TRUE(d.handler->run_command("ALLFROMROOT", nullptr));
    ASSERT_TRUE(d.wait());
    EXPECT_TRUE(data->has_failed());
    // Empties the posted messages, so that the later comparison sees only what Apply posts.
    d.handler->take_posted();

    dg_param* window = d.open(data_icon);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(dynamic_cast<tq_param_datstar*>(window->panel), nullptr);
    auto* columns = dynamic_cast<kel_listdrop*>(window->panel->FindWindow(tq_datstar_id_list));
    auto* filter = dynamic_cast<wxTextCtrl*>(window->panel->FindWindow(tq_datstar_id_filter));
    ASSERT_TRUE(columns && filter);
    ASSERT_EQ(columns->GetItemCount(), 2);
    EXPECT_EQ(text_of(columns->GetItemText(0)), "Population");
    EXPECT_EQ(text_of(columns->GetItemText(1)), "Kind");
    // is_checked counts rows from 1 while GetItemText counts from 0: 1 is "Population" and 2 is
    // "Kind".
    EXPECT_FALSE(columns->is_checked(1) || columns->is_checked(2));
    EXPECT_EQ(text_of(window->panel->FindWindow(tq_datstar_id_filter_label)->GetLabel()), "Condition");

    click_row(columns, 0);
    EXPECT_TRUE(columns->is_checked(1));
    // Simulated keys go to the focused window, so the focus has to settle on the condition first.
    filter->SetFocus();
    settle(40);
    wxUIActionSimulator keys;
    keys.Text("pop = 7");
    settle(100);
    EXPECT_EQ(text_of(filter->GetValue()), "pop = 7");

    press(window, dg_param_id_apply);
    ASSERT_TRUE(d.wait());
    EXPECT_EQ(d.handler->take_posted(), std::vector<std::string>{"NEWPARAM"});
    ASSERT_TRUE(data->is_done()) << input_test::report_of(*data);
    // The choice is kept by its label, whereas the condition names the SQL column pop.
    EXPECT_EQ(data->data_name, "Population");
    EXPECT_EQ(data->filter, "pop = 7");
    // The flag is 1 where an entity has no value: 'a' has pop 5 and fails "pop = 7", 'b' has 7 and
    // passes.
    const std::uint8_t* missing = data->get_output_unavailable();
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing[0], 1) << "filtered out";
    EXPECT_EQ(missing[1], 0);
    EXPECT_EQ(data->get_output_values()[1], 7);
    window->Close(true);
    settle(50);
}

}  // namespace

}  // namespace star_panel_gui_test
