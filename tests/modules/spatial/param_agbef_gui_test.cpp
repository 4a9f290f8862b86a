// The potential analysis panel over a module diagram whose worker computes:
// numeric data on two squares and a road network feed the module. A data
// row switched to "Simulation only" locks an empty coefficient and back to
// "Absolute" gets "1"; 0.05 is refused with its message and nothing is
// posted; the road's colour cell and the gradient colour are changed, and
// Apply recomputes with them.
#include <gtest/gtest.h>
#include <wx/grid.h>

#include <algorithm>
#include <string>
#include <vector>

// First: its view helpers call utf8 before the family's tests declare theirs.
#include "tests/widgets/gui_support.h"

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/messages.h"
#include "engine/factory/module_factory.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/module_icon.h"
#include "geometry/screen/wx_text.h"
#include "modules/spatial/potential/mod_agbef.h"
#include "modules/spatial/potential/param_agbef.h"
#include "modules/spatial/spatial_modules.h"
#include "tests/engine/gui/shown_diagram.h"
#include "tests/modules/spatial/overlay_parents.h"
#include "widgets/colour/color_select.h"

namespace param_agbef_gui_test {

using overlay_parents::map_source;
using widgets_test::message_answerer;
using widgets_test::pointer;
using widgets_test::settle;
using widgets_test::settle_until;

// Works the potential analysis panel through its grids and colour control, then compares the
// module's settings with what was entered. The fixture registers a data source and a network
// source, connects one of each to the module, computes once and opens the panel, so each grid
// starts with a single row. The test takes the panel from handler() and the result from module().
// Grid changes to which the panel must react at once go through edit(); the others are written
// straight into the cells and are picked up by Apply.
class data_source : public map_source {
public:
    explicit data_source(dg_mod_group* group) : map_source(group, true) {}
};
class network_source : public map_source {
public:
    explicit network_source(dg_mod_group* group) : map_source(group, false) {}
};

// It is void because ASSERT_TRUE returns without a value; on failure the caller carries on with
// its next line.
void name(dg_diagicon* icon, const char* text) {
    const kel_string t(text);
    ASSERT_TRUE(icon->module()->set_name(&t));
}

struct agbef_panel : ::testing::Test {
    tq_mod_builder builder;
    diagram_window::shown_diagram diagram;
    dg_diagicon* potential_icon = nullptr;
    // Null until open_parameters() has run, which is what handler() and TearDown rely on after an
    // early stop.
    dg_param* frame = nullptr;

    void SetUp() override {
        ASSERT_TRUE(builder.register_module(dg_family::data, dg_module_type::none, tq_make_module<data_source>));
        ASSERT_TRUE(builder.register_module(dg_family::map, dg_module_type::none, tq_make_module<network_source>));
        ASSERT_TRUE(tq_register_spatial_modules(builder));
        // A failed ASSERT inside show() returns from show() alone; the wrapper makes SetUp stop as
        // well, before icons are added to a diagram that did not open.
        ASSERT_NO_FATAL_FAILURE(diagram.show(builder, wxPoint(700, 0), wxSize(400, 240)));
        dg_diagicon* data_icon = diagram.add(dg_family::data, dg_module_type::none, 40, 40);
        dg_diagicon* road_icon = diagram.add(dg_family::map, dg_module_type::none, 40, 140);
        potential_icon = diagram.add(dg_family::representation, dg_module_type::potential_analysis, 220, 80);
        ASSERT_TRUE(data_icon && road_icon && potential_icon);
        // The name comes back as column 0 of the data grid, where the test looks for "Births".
        name(data_icon, "Births");
        name(road_icon, "Roads");
        auto* data = static_cast<map_source*>(data_icon->module());
        data->shapes = {overlay_parents::square("A", 0, 0, 10), overlay_parents::square("B", 10, 0, 10)};
        data->values = {1, 2};
        static_cast<map_source*>(road_icon->module())->shapes = {overlay_parents::line("R", {0, 2, 20, 8})};
        ASSERT_TRUE(data_icon->connect_to(potential_icon) && road_icon->connect_to(potential_icon));
        // Connecting may leave work for the worker, so it is awaited before the run and once more
        // before the run's state is read.
        ASSERT_TRUE(diagram.wait());
        diagram.handler->run_module(module());
        ASSERT_TRUE(diagram.wait());
        // Being done and not having failed are tested separately; the module's messages are
        // printed if either does not hold.
        ASSERT_TRUE(module()->is_done() && !module()->has_failed())
            << ::testing::PrintToString(overlay_parents::messages_of(*module()));
        frame = potential_icon->open_parameters();
        ASSERT_NE(frame, nullptr);
        frame->SetPosition(wxPoint(20, 20));
        // Lets the frame finish moving and laying itself out, as later clicks depend on where its
        // button really is.
        settle(250);
        ASSERT_NE(handler(), nullptr);
    }
    // Also runs when SetUp failed, hence the null test. The panel is destroyed while the diagram
    // and its module still exist.
    void TearDown() override {
        if (frame) frame->Destroy();
        diagram.close();
        settle(30);
    }
    tq_mod_agbef* module() const { return static_cast<tq_mod_agbef*>(potential_icon->module()); }
    // The dynamic_cast turns a handler of another kind into null, which SetUp reports before the
    // test body uses it. The panel remains the owner.
    tq_paramh_agbef* handler() const {
        return frame && frame->panel ? dynamic_cast<tq_paramh_agbef*>(frame->panel->handler.get()) : nullptr;
    }
    // A cell edited as the grid reports it.
    void edit(wxGrid* grid, int row, int column, const char* catalogue_key) {
        // SetCellValue changes the cell without sending an event, so the one a user's edit would
        // cause is built and processed here. The text comes from a catalogue key, so it matches
        // the words the grid offers.
        grid->SetCellValue(row, column, kel_wx_catalogue_text(catalogue_key));
        wxGridEvent event(grid->GetId(), wxEVT_GRID_CELL_CHANGED, grid, row, column);
        grid->GetEventHandler()->ProcessEvent(event);
        settle(30);
    }
    void click_apply() {
        pointer p;
        p.click(frame->FindWindow(dg_param_id_apply), wxPoint(6, 6));
    }
};

TEST_F(agbef_panel, TypesLockCoefficientsBadOnesAreRefusedAndApplyRecomputes) {
    tq_paramh_agbef* h = handler();
    ASSERT_EQ(h->data->GetNumberRows(), 1);
    ASSERT_EQ(h->networks->GetNumberRows(), 1);
    EXPECT_EQ(h->data->GetCellValue(0, 0), "Births");
    EXPECT_EQ(h->networks->GetCellValue(0, 3), "000000");  // a line network shows its colour

    // Column 1 is the type and column 2 the coefficient. The order matters: the first change
    // empties the cell, and only from there does the second show that "1" is filled in and the
    // lock lifted.
    edit(h->data, 0, 1, "uid_tqagbef_dat_only_simul");
    EXPECT_EQ(h->data->GetCellValue(0, 2), "");
    EXPECT_TRUE(h->data->IsReadOnly(0, 2));
    edit(h->data, 0, 1, "uid_tqagbef_dat_absolute");
    EXPECT_EQ(h->data->GetCellValue(0, 2), "1");
    EXPECT_FALSE(h->data->IsReadOnly(0, 2));

    // Written without an event, so the value is not judged until Apply. It is a proper number, and
    // -2 is accepted further down, so the refusal is neither about letters nor a plain lower
    // limit.
    h->networks->SetCellValue(0, 2, "0.05");
    {
        // Created before the click so that the message finds its answer, and confined to this
        // block because the second Apply should need none.
        message_answerer ok(wxID_OK);
        (void)diagram.handler->take_posted();
        click_apply();
        ASSERT_TRUE(settle_until([&] { return !ok.messages.empty(); }, 5000));
        EXPECT_EQ(ok.messages.front(), kel_message_utf8("coeff_not_correct"));
        EXPECT_EQ(ok.captions.front(), "Message");
        const std::vector<std::string> posted = diagram.handler->take_posted();
        EXPECT_EQ(std::find(posted.begin(), posted.end(), "NEWPARAM"), posted.end());
    }
    widgets_test::screenshot("potential_panel");

    // Replaces the refused value in the same open panel; left at 0.05, the next Apply would be
    // refused again.
    h->networks->SetCellValue(0, 2, "-2");
    h->networks->SetCellValue(0, 3, "ff0000");
    h->colour->set_colour(kel_color_pool_get_rgb(0, 0, 200));
    (void)diagram.handler->take_posted();
    click_apply();
    // Waits for the worker as well as the module, so that the settings below are not read during a
    // computation.
    ASSERT_TRUE(settle_until([&] { return diagram.handler->worker_idle() && module()->is_done(); }, 10000));
    const std::vector<std::string> posted = diagram.handler->take_posted();
    EXPECT_NE(std::find(posted.begin(), posted.end(), "NEWPARAM"), posted.end());
    ASSERT_FALSE(module()->has_failed());
    const auto& infos = module()->current_infos();
    // Entry 0 is the data row and entry 1 the network. The count is asserted first because both
    // are then indexed.
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0].info.type, tq_agbef_type::absolute);
    EXPECT_EQ(infos[1].info.coefficient, -2.0);
    // The colour is a pointer, so it is tested before use; "ff0000" must arrive as red 255.
    ASSERT_TRUE(infos[1].info.color);
    EXPECT_EQ(infos[1].info.color->red, 255);
    // Blue 200 comes from the colour control, not from the road's cell, whose blue is 0.
    EXPECT_EQ(module()->gradient_fill().color->blue, 200);
}

}  // namespace param_agbef_gui_test
