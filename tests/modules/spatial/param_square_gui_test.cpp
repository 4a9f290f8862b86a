// The square gridding panel over a module diagram whose worker computes: a
// numeric data module of three unit squares (values 1, 2, 3) feeds the
// gridding module. The data type switched to relative data selects Count
// and greys Sum and Average; a size of 0.001 asks before a huge grid and
// No keeps the panel open; Apply recomputes; a grid of three cells is
// exported as a VXF map read back with the same ids and a text file of
// three lines, an existing text file replaced only after a Yes.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// First: its view helpers call utf8 before the family's tests declare theirs.
#include "tests/widgets/gui_support.h"

#include "base/text/messages.h"
#include "engine/factory/module_factory.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/module_icon.h"
#include "geometry/screen/file_tool.h"
#include "mapfiles/import/map_import.h"
#include "modules/spatial/spatial_modules.h"
#include "modules/spatial/square/mod_square.h"
#include "modules/spatial/square/param_square.h"
#include "tests/engine/gui/shown_diagram.h"
#include "tests/modules/spatial/overlay_parents.h"
#include "tests/support/kel_values.h"
#include "tests/support/scratch_folder.h"

namespace param_square_gui_test {

using overlay_parents::map_source;
using overlay_parents::square;
using widgets_test::message_answerer;
using widgets_test::pointer;
using widgets_test::settle;
using widgets_test::settle_until;

class data_source : public map_source {
public:
    explicit data_source(dg_mod_group* group) : map_source(group, true) {}
};

std::string bytes_of(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct square_panel : ::testing::Test {
    tq_mod_builder builder;
    diagram_window::shown_diagram diagram;
    dg_diagicon* data_icon = nullptr;
    dg_diagicon* grid_icon = nullptr;
    dg_param* frame = nullptr;

    void SetUp() override {
        ASSERT_TRUE(builder.register_module(dg_family::data, dg_module_type::none, tq_make_module<data_source>));
        ASSERT_TRUE(tq_register_spatial_modules(builder));
        ASSERT_NO_FATAL_FAILURE(diagram.show(builder, wxPoint(700, 0), wxSize(400, 240)));
        data_icon = diagram.add(dg_family::data, dg_module_type::none, 40, 60);
        grid_icon = diagram.add(dg_family::processing, dg_module_type::square_grid, 220, 60);
        ASSERT_TRUE(data_icon && grid_icon);
        auto* data = static_cast<map_source*>(data_icon->module());
        data->shapes = {square("A", 0, 0), square("B", 1, 0), square("C", 2, 0)};
        data->values = {1, 2, 3};
        ASSERT_TRUE(data_icon->connect_to(grid_icon));
        ASSERT_TRUE(diagram.wait());
        diagram.handler->run_module(module());
        ASSERT_TRUE(diagram.wait());
        ASSERT_TRUE(module()->is_done() && !module()->has_failed())
            << ::testing::PrintToString(overlay_parents::messages_of(*module()));
        frame = grid_icon->open_parameters();
        ASSERT_NE(frame, nullptr);
        frame->SetPosition(wxPoint(20, 20));
        settle(250);
        ASSERT_NE(handler(), nullptr);
    }
    void TearDown() override {
        if (frame) frame->Destroy();
        diagram.close();
        settle(30);
    }
    tq_mod_square* module() const { return static_cast<tq_mod_square*>(grid_icon->module()); }
    tq_paramh_square* handler() const {
        return frame && frame->panel ? dynamic_cast<tq_paramh_square*>(frame->panel->handler.get()) : nullptr;
    }
    // A choice made as the toolkit reports it.
    void choose(wxRadioBox* box, int item) {
        box->SetSelection(item);
        wxCommandEvent event(wxEVT_RADIOBOX, box->GetId());
        event.SetEventObject(box);
        event.SetInt(item);
        box->GetEventHandler()->ProcessEvent(event);
        settle(30);
    }
    void tick(wxCheckBox* box, bool on) {
        box->SetValue(on);
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetEventObject(box);
        event.SetInt(on ? 1 : 0);
        box->GetEventHandler()->ProcessEvent(event);
        settle(30);
    }
    // Apply pressed through the display server; true once the module has
    // computed again after "NEWPARAM".
    bool press_apply() {
        (void)diagram.handler->take_posted();
        pointer p;
        wxWindow* apply = frame->FindWindow(dg_param_id_apply);
        EXPECT_NE(apply, nullptr);
        if (!apply) return false;
        p.click(apply, wxPoint(6, 6));
        if (!settle_until([&] { return diagram.handler->worker_idle() && module()->is_done(); }, 10000)) return false;
        const std::vector<std::string> posted = diagram.handler->take_posted();
        return std::find(posted.begin(), posted.end(), "NEWPARAM") != posted.end();
    }
};

TEST_F(square_panel, RelativeDataCountsAHugeGridIsAskedAndApplyRecomputes) {
    tq_paramh_square* h = handler();
    // The defaults: relative data, Count only.
    EXPECT_EQ(h->data_type->GetSelection(), 1);
    EXPECT_EQ(h->points->GetSelection(), 2);
    EXPECT_FALSE(h->points->IsItemEnabled(0));
    EXPECT_FALSE(h->size->IsEnabled());
    // Absolute data, Sum; back to relative data: Count, the others greyed.
    choose(h->data_type, 0);
    EXPECT_TRUE(h->points->IsItemEnabled(0));
    EXPECT_TRUE(h->neighbours->IsEnabled());
    h->points->SetSelection(0);
    choose(h->data_type, 1);
    EXPECT_EQ(h->points->GetSelection(), 2);
    EXPECT_FALSE(h->points->IsItemEnabled(0));
    EXPECT_FALSE(h->points->IsItemEnabled(1));
    EXPECT_TRUE(h->points->IsItemEnabled(2));
    EXPECT_FALSE(h->neighbours->IsEnabled());
    widgets_test::screenshot("square_panel_relative");

    // 0.001 over a map 3 units wide: asked, No keeps the panel open.
    tick(h->auto_size, false);
    EXPECT_TRUE(h->size->IsEnabled());
    h->size->SetValue("0.001");
    {
        message_answerer no(wxID_NO);
        (void)diagram.handler->take_posted();
        pointer p;
        p.click(frame->FindWindow(dg_param_id_apply), wxPoint(6, 6));
        ASSERT_TRUE(settle_until([&] { return !no.messages.empty(); }, 5000));
        settle(100);
        EXPECT_EQ(no.messages.front(), kel_message_utf8("err_square_nb"));
        EXPECT_EQ(no.captions.front(), "Message");
        EXPECT_TRUE(frame->IsShown());
        const std::vector<std::string> posted = diagram.handler->take_posted();
        EXPECT_EQ(std::find(posted.begin(), posted.end(), "NEWPARAM"), posted.end());
    }
    // A size the grid can take: applied and computed.
    h->size->SetValue("0.5");
    ASSERT_TRUE(press_apply());
    EXPECT_DOUBLE_EQ(module()->settings().size, 0.5);
    EXPECT_FALSE(module()->settings().is_auto_size);
    EXPECT_FALSE(module()->has_failed());
}

TEST_F(square_panel, ThreeCellsExportAsAMapAndThreeLinesReplacingTheTextOnlyOnYes) {
    tq_paramh_square* h = handler();
    tick(h->auto_size, false);
    tick(h->auto_origin, false);
    h->size->SetValue("1");
    h->origin_x->SetValue("0.5");
    h->origin_y->SetValue("0.5");
    ASSERT_TRUE(press_apply());
    ASSERT_EQ(module()->get_output_map()->count(), 3u);
    EXPECT_TRUE(frame->FindWindow(tq_square_id_export)->IsEnabled());

    const scratch_folder folder;
    const std::string map_file = folder.file("grid.vxf"), text_file = folder.file("grid.txt");
    std::ofstream(text_file) << "earlier";
    kel_file_chooser previous = kel_set_file_chooser([&](const kel_file_request&) {
        return kel_file_answer{true, wxString::FromUTF8(map_file), 0};
    });
    auto* panel = static_cast<tq_param_square*>(frame->panel);
    {
        message_answerer no(wxID_NO);
        EXPECT_FALSE(panel->export_map_and_data());
        ASSERT_EQ(no.messages.size(), 1u);
        EXPECT_NE(no.messages.front().find(text_file), std::string::npos);
    }
    EXPECT_EQ(bytes_of(text_file), "earlier");
    {
        message_answerer yes(wxID_YES);
        EXPECT_TRUE(panel->export_map_and_data());
    }
    (void)kel_set_file_chooser(previous);
    // stride 3 + 1 + 1 = 5: ids 6, 7, 8; a whole cell of each square.
    EXPECT_EQ(bytes_of(text_file), "6\t1\r\n7\t2\r\n8\t3\r\n");
    kel_owned<kel_path> path = ostrel_test::native_path(map_file);
    kel_map_import import;
    kel_error sink;
    kel_map_file_result read = import.read_map_file({.path = path.get()}, &sink);
    ASSERT_TRUE(read.list);
    EXPECT_EQ(overlay_parents::ids_of(read.list.get()), (std::set<std::string>{"6", "7", "8"}));
}

}  // namespace param_square_gui_test
