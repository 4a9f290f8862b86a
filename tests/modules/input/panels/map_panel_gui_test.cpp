// The base-map panel in a live module diagram on the virtual display: the
// file chosen through the selector (every other window disabled meanwhile),
// the columns chosen in the map column wizard, Apply reading the map again
// even without a change, the two sources swapping the enabled controls,
// and the columns choice refused for a map of another format.
#include <wx/radiobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>

#include "modules/input/map/mod_map.h"
#include "modules/input/map/param_map.h"
#include "tests/modules/input/input_support.h"
#include "tests/modules/input/panels/panel_gui_support.h"
#include "tests/modules/input/panels/panel_test_support.h"

namespace map_panel_gui_test {

namespace {

using namespace panel_gui;

std::string value_of(wxWindow* panel, int id) {
    wxWindow* w = panel->FindWindow(id);
    if (auto* text = dynamic_cast<wxTextCtrl*>(w)) return text_of(text->GetValue());
    return w ? text_of(w->GetLabel()) : "<none>";
}

// SetSelection moves the radio box without sending an event, so the event a user's click would
// send is built by hand and processed at once. The choice travels both in the box and in the
// event's int. A failed ASSERT leaves only this helper, and the calling test goes on.
void choose_source(wxWindow* panel, int choice) {
    auto* box = dynamic_cast<wxRadioBox*>(panel->FindWindow(tq_map_id_source));
    ASSERT_NE(box, nullptr);
    box->SetSelection(choice);
    wxCommandEvent event(wxEVT_RADIOBOX, tq_map_id_source);
    event.SetInt(choice);
    event.SetEventObject(box);
    box->GetEventHandler()->ProcessEvent(event);
}

TEST(MapPanel, AShapefileWithItsColumnsIsReadAgainAtEveryApply) {
    scratch_folder folder;
    // copy_file does not create folders, so "maps" has to exist first.
    std::filesystem::create_directories(folder / "maps");
    for (const char* ext : {".shp", ".shx", ".dbf"})
        std::filesystem::copy_file(std::string(OSTREL_FIXTURES) + "/shapefile/nc" + ext,
                                   folder / (std::string("maps/nc") + ext));
    // Declared before the diagram, so the preference is there when the panel stores a path and is
    // still there while the diagram closes.
    panel_test::working_folder_preference work(folder.path());
    input_diagram d;
    dg_diagicon* icon = d.add(dg_family::map, dg_module_type::none, 40, 40);
    ASSERT_NE(icon, nullptr);
    auto* map = static_cast<tq_mod_map*>(icon->module());
    dg_param* window = d.open(icon);
    ASSERT_NE(window, nullptr);
    dg_panel* panel = window->panel;
    ASSERT_NE(dynamic_cast<tq_param_map*>(panel), nullptr) << "the factory made the base-map panel";
    EXPECT_EQ(value_of(panel, tq_map_id_choose_file), "Choose the map file");
    EXPECT_EQ(value_of(panel, tq_map_id_info_label), "Information about the map :");
    EXPECT_TRUE(enabled(panel, tq_map_id_choose_file));
    EXPECT_FALSE(enabled(panel, tq_map_id_table)) << "a file source at first";

    file_answers files;
    files.watched = d.frame;
    // The queue serves one answer per selector: the empty one cancels the first press, the path
    // answers the second.
    files.answers = {"", folder / "maps/nc.shp"};
    const std::string before = value_of(panel, tq_map_id_path);
    press(panel, tq_map_id_choose_file);
    EXPECT_EQ(value_of(panel, tq_map_id_path), before) << "a cancelled selector changes nothing";
    press(panel, tq_map_id_choose_file);
    ASSERT_EQ(files.requests.size(), 2u);
    // The wildcard is made of label|pattern pairs: 23 bars separate 24 parts, which makes 12
    // types.
    EXPECT_EQ(offered_types(files.requests[1]), 12);
    EXPECT_TRUE(files.requests[1].wildcard.StartsWith("Maps (*.vxf)|*.vxf|"));
    EXPECT_EQ(files.requests[1].parent, window);
    EXPECT_TRUE(files.requests[1].message.empty());
    // Index 1 is the second request; the state was noted inside the chooser, before it answered.
    // The check below reads the frame once the selector has returned.
    EXPECT_FALSE(files.watched_enabled[1]) << "the diagram waits while the selector is open";
    EXPECT_TRUE(d.frame->IsEnabled());
    EXPECT_EQ(value_of(panel, tq_map_id_path), "...  maps/nc.shp");

    {
        // The block ends the script before the later one is created; its destructor also fails the
        // test if the wizard never came.
        dialog_script script;
        // Both steps belong to one dialog and have to be queued before the press, which returns
        // only once the modal wizard has ended. Each step works on its own page's grid, and the
        // second forward must end the wizard, or the script reports a failure and cancels it.
        script.expect({[](wxDialog* wizard) {
                           auto* grid = dynamic_cast<wxGrid*>(wizard->FindWindow(10003));
                           ASSERT_NE(grid, nullptr);
                           // Row 0 holds the field names; the clicks go to a row below it.
                           EXPECT_EQ(text_of(grid->GetCellValue(0, 5)), "FIPS");
                           click_cell(grid, 2, 5);
                           press(wizard, wxID_FORWARD);
                       },
                       [](wxDialog* wizard) {
                           auto* grid = dynamic_cast<wxGrid*>(wizard->FindWindow(10006));
                           ASSERT_NE(grid, nullptr);
                           click_cell(grid, 2, 4);
                           press(wizard, wxID_FORWARD);
                       }});
        press(panel, tq_map_id_columns);
    }
    // Grid columns count from 0 and the panel's from 1: the click in column 5 gives "6" for the
    // identifiers, the one in column 4 gives "5" for the names.
    EXPECT_EQ(value_of(panel, tq_map_id_id_column), "6");
    EXPECT_EQ(value_of(panel, tq_map_id_name_column), "5");

    press(window, dg_param_id_apply);
    // The wait has to come before any check of the module, since Apply only sets the reading
    // going.
    ASSERT_TRUE(d.wait());
    EXPECT_EQ(d.handler->take_posted(), std::vector<std::string>{"NEWPARAM"});
    ASSERT_TRUE(map->is_done()) << input_test::report_of(*map);
    EXPECT_EQ(map->id_column, 6);
    EXPECT_FALSE(map->absolute()) << "kept relative to the working folder";
    const std::string info = value_of(panel, tq_map_id_info);
    EXPECT_NE(info.find("Entities count : 100\n"), std::string::npos) << info;
    EXPECT_NE(info.find("108 surfaces"), std::string::npos) << info;
    // The output map counts surfaces, not entities: the 100 entities of the file give 108
    // surfaces, as one entity may have several parts.
    EXPECT_EQ(map->get_output_map()->count(), 108u);
    const kel_gid* first = (*map->get_output_map()->begin())->get_id();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(input_test::utf8(first->text), "37009") << "identifiers from FIPS";

    // Apply without a change still reads the map again.
    map->entity_nb = 0;
    press(window, dg_param_id_apply);
    ASSERT_TRUE(d.wait());
    EXPECT_EQ(d.handler->take_posted(), std::vector<std::string>{"NEWPARAM"});
    // The count was set to 0 by hand above, so 100 can only come from a new reading.
    EXPECT_EQ(map->entity_nb, 100);

    // The source choice swaps the enabled controls; the information and
    // the naming stay.
    choose_source(panel, 1);
    for (const int id : tq_map_file_controls()) EXPECT_FALSE(enabled(panel, id)) << id;
    for (const int id : tq_map_db_controls()) EXPECT_TRUE(enabled(panel, id)) << id;
    EXPECT_TRUE(enabled(panel, tq_map_id_info));
    EXPECT_TRUE(enabled(panel, tq_map_id_auto_name));
    // Lets pending events and painting finish before the screen may be grabbed. The picture is
    // taken only when the environment variable is set, and no check depends on it.
    settle(150);
    if (std::getenv("OSTREL_KEEP_RENDERS")) {
        scratch_folder shots;
        diagram_test::keep_render(diagram_test::grab_screen(shots / "shot.png"), "map_panel_database.png");
    }
    // Going back to the first source shows that the swap works in both directions, and leaves the
    // file button enabled for the press further down.
    choose_source(panel, 0);
    for (const int id : tq_map_file_controls()) EXPECT_TRUE(enabled(panel, id)) << id;
    for (const int id : tq_map_db_controls()) EXPECT_FALSE(enabled(panel, id)) << id;
    settle(150);
    if (std::getenv("OSTREL_KEEP_RENDERS")) {
        scratch_folder shots;
        diagram_test::keep_render(diagram_test::grab_screen(shots / "shot.png"), "map_panel_file.png");
    }

    // The columns choice is for MapInfo maps and shapefiles only.
    const std::string vxf = input_test::write_nc_map(folder);
    files.answers = {vxf};
    press(panel, tq_map_id_choose_file);
    EXPECT_EQ(value_of(panel, tq_map_id_path), "...  nc.vxf");
    // With nothing expected, the script accepts message boxes only: a wizard opening here would be
    // reported as an unexpected dialog.
    dialog_script script;
    press(panel, tq_map_id_columns);
    EXPECT_EQ(script.messages,
              std::vector<std::string>{"The choice of columns is only useful for ArcView and MapInfo map files"});
    EXPECT_EQ(script.captions, std::vector<std::string>{"Message"});
    // A forced close cannot be vetoed; the pause lets the window go before the diagram is torn
    // down.
    window->Close(true);
    settle(50);
}

TEST(MapPanel, TheColumnsWizardOpensTheStoredFileNotItsShownText) {
    // A document saved elsewhere: the map lies under the module's base
    // folder, and the working folder is another one.
    scratch_folder folder;
    std::filesystem::create_directories(folder / "atlas/maps");
    for (const char* ext : {".shp", ".shx", ".dbf"})
        std::filesystem::copy_file(std::string(OSTREL_FIXTURES) + "/shapefile/nc" + ext,
                                   folder / (std::string("atlas/maps/nc") + ext));
    input_diagram d;
    dg_diagicon* icon = d.add(dg_family::map, dg_module_type::none, 40, 40);
    auto* map = static_cast<tq_mod_map*>(icon->module());
    // The stored file is split in two, "maps/nc.shp" and the base folder "atlas", and is found
    // only by joining them. The relative flag is set by hand after the text.
    kel_owned<kel_path> relative = kel_make<kel_path>();
    ASSERT_TRUE(relative->set_utf8_text("maps/nc.shp", kel_path::slash_style));
    relative->relative = 1;
    kel_owned<kel_path> base = panel_test::native(folder / "atlas");
    // Set before the window opens, so that the panel starts from this stored path instead of one
    // picked in the selector.
    map->set_path(relative.get(), false, base.get());
    dg_param* window = d.open(icon);
    ASSERT_NE(window, nullptr);
    // The shown text carries a "...  " prefix and no base folder, so it does not name a file that
    // could be opened.
    EXPECT_EQ(value_of(window->panel, tq_map_id_path), "...  maps/nc.shp");
    dialog_script script;
    script.expect({[](wxDialog* wizard) {
        auto* grid = dynamic_cast<wxGrid*>(wizard->FindWindow(10003));
        ASSERT_NE(grid, nullptr);
        // The 14 columns and the NAME field can only be there if the real table was read.
        // Cancelling then ends the wizard without a choice.
        EXPECT_EQ(grid->GetNumberCols(), 14) << "the shapefile's table";
        EXPECT_EQ(text_of(grid->GetCellValue(0, 4)), "NAME");
        press(wizard, wxID_CANCEL);
    }});
    press(window->panel, tq_map_id_columns);
    EXPECT_TRUE(script.messages.empty());
    window->Close(true);
    settle(50);
}

}  // namespace

}  // namespace map_panel_gui_test
