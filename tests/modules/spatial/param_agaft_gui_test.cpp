// The site-location simulation panel over a module diagram whose worker
// computes: numeric data on two squares feed a potential analysis, two
// points are the sites. Letters in the objective are refused with their
// message and nothing is posted; the objective on "Births" shows its
// total, the first site becomes "Big" with a green circle, the second's
// five-digit colour is left, and Apply recomputes with them.
#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/grid.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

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
#include "modules/spatial/siting/mod_agaft.h"
#include "modules/spatial/siting/param_agaft.h"
#include "modules/spatial/spatial_modules.h"
#include "tests/engine/gui/shown_diagram.h"
#include "tests/modules/spatial/overlay_parents.h"

namespace param_agaft_gui_test {

using overlay_parents::map_source;
using widgets_test::message_answerer;
using widgets_test::pointer;
using widgets_test::settle;
using widgets_test::settle_until;

// Works the siting panel through its widgets and checks what reaches the module behind it.
// data_source and site_source fix the second argument of map_source, leaving a constructor that
// takes the group alone. The fixture registers both, joins data to potential analysis to site
// simulation, adds the sites as a second parent, computes once and opens the panel. The test then
// edits through handler() and reads the outcome through module(), after the worker has become idle
// again.
class data_source : public map_source {
public:
    explicit data_source(dg_mod_group* group) : map_source(group, true) {}
};
class site_source : public map_source {
public:
    explicit site_source(dg_mod_group* group) : map_source(group, false) {}
};

// ASSERT_TRUE needs a void function, and a failure here returns from this helper alone, not from
// the SetUp that called it.
void name(dg_diagicon* icon, const char* text) {
    const kel_string t(text);
    ASSERT_TRUE(icon->module()->set_name(&t));
}

// The id and the name are kept apart in the shape; the panel joins them for its row label, so "S1"
// and "North" become "S1-North".
overlay_parents::shape site(const char* id, const char* site_name, double x, double y) {
    overlay_parents::shape s = overlay_parents::point(id, x, y);
    s.name = site_name;
    return s;
}

struct agaft_panel : ::testing::Test {
    tq_mod_builder builder;
    diagram_window::shown_diagram diagram;
    dg_diagicon* siting_icon = nullptr;
    // Stays null until the panel is opened; handler() and TearDown test it, so both can run when
    // SetUp stopped early.
    dg_param* frame = nullptr;

    void SetUp() override {
        ASSERT_TRUE(builder.register_module(dg_family::data, dg_module_type::none, tq_make_module<data_source>));
        ASSERT_TRUE(builder.register_module(dg_family::map, dg_module_type::none, tq_make_module<site_source>));
        ASSERT_TRUE(tq_register_spatial_modules(builder));
        // The builder is filled before the diagram gets it, since the icons added below are made
        // by family and type. The wrapper is needed because an ASSERT that fails inside show()
        // would end show() alone.
        ASSERT_NO_FATAL_FAILURE(diagram.show(builder, wxPoint(700, 0), wxSize(400, 240)));
        dg_diagicon* data_icon = diagram.add(dg_family::data, dg_module_type::none, 40, 40);
        dg_diagicon* potential_icon =
            diagram.add(dg_family::representation, dg_module_type::potential_analysis, 160, 40);
        dg_diagicon* sites_icon = diagram.add(dg_family::map, dg_module_type::none, 160, 140);
        siting_icon = diagram.add(dg_family::representation, dg_module_type::site_simulation, 280, 80);
        ASSERT_TRUE(data_icon && potential_icon && sites_icon && siting_icon);
        name(data_icon, "Births");
        auto* data = static_cast<map_source*>(data_icon->module());
        // The squares share the edge x = 10, and the sites at (5, 5) and (15, 5) are their
        // centres.
        data->shapes = {overlay_parents::square("A", 0, 0, 10), overlay_parents::square("B", 10, 0, 10)};
        // One value for each shape, A then B. Their sum, 100 + 250 = 350, is the total the test
        // expects beside the objective.
        data->values = {100, 250};
        static_cast<map_source*>(sites_icon->module())->shapes = {site("S1", "North", 5, 5),
                                                                  site("S2", "South", 15, 5)};
        ASSERT_TRUE(data_icon->connect_to(potential_icon) && potential_icon->connect_to(siting_icon) &&
                    sites_icon->connect_to(siting_icon));
        // The worker must have settled the new connections before the run is asked for, and the
        // second wait lets that run end before its state is read.
        ASSERT_TRUE(diagram.wait());
        diagram.handler->run_module(module());
        ASSERT_TRUE(diagram.wait());
        ASSERT_TRUE(module()->is_done() && !module()->has_failed())
            << ::testing::PrintToString(overlay_parents::messages_of(*module()));
        frame = siting_icon->open_parameters();
        ASSERT_NE(frame, nullptr);
        // Moved well to the left of the diagram, which starts at x = 700, so that the diagram does
        // not cover the places clicked.
        frame->SetPosition(wxPoint(20, 20));
        settle(250);
        ASSERT_NE(handler(), nullptr);
    }
    // Google Test calls this even after a fatal failure in SetUp. The panel goes before the
    // diagram that holds its module, and the last settle gives wxWidgets time for deletions it has
    // put off.
    void TearDown() override {
        if (frame) frame->Destroy();
        diagram.close();
        settle(30);
    }
    // The cast is unchecked: it rests on siting_icon having been added as site_simulation, and
    // siting_icon must not be null.
    tq_mod_agaft* module() const { return static_cast<tq_mod_agaft*>(siting_icon->module()); }
    // Gives a borrowed pointer, as the panel keeps the handler. A missing frame or panel, or a
    // handler of another type, gives null.
    tq_paramh_agaft* handler() const {
        return frame && frame->panel ? dynamic_cast<tq_paramh_agaft*>(frame->panel->handler.get()) : nullptr;
    }
    void click_apply() {
        pointer p;
        p.click(frame->FindWindow(dg_param_id_apply), wxPoint(6, 6));
    }
};

TEST_F(agaft_panel, ObjectiveShowsItsTotalColoursAreTakenWholeAndApplyRecomputes) {
    // Kept through both clicks on Apply and read again at the end, so a reload has to refill these
    // same widgets.
    tq_paramh_agaft* h = handler();
    ASSERT_EQ(h->sites->GetNumberRows(), 2);
    EXPECT_EQ(h->sites->GetRowLabelValue(0), "S1-North");
    EXPECT_EQ(h->sites->GetCellValue(0, 2), "FF0000");
    EXPECT_NE(h->sites_text->GetValue().Find("South :"), wxNOT_FOUND);
    ASSERT_EQ(h->objective_data->GetCount(), 1u);
    EXPECT_FALSE(h->objective_data->IsEnabled());

    {
        pointer p;
        // A real click, because SetValue on a radio button sends no event and the fields below are
        // switched in answer to one.
        p.click(h->objective_radio, wxPoint(6, 6));
    }
    ASSERT_TRUE(h->objective_radio->GetValue());
    EXPECT_TRUE(h->objective_data->IsEnabled());
    EXPECT_FALSE(h->distance->IsEnabled());
    h->objective_data->SetSelection(0);
    // SetSelection sends no event either, so the choice is reported by hand; without it the total
    // would not be worked out.
    wxCommandEvent chosen(wxEVT_COMBOBOX, h->objective_data->GetId());
    chosen.SetEventObject(h->objective_data);
    h->objective_data->GetEventHandler()->ProcessEvent(chosen);
    EXPECT_EQ(h->total->GetLabel(), kel_wx_catalogue_text("uid_tqagaft_objective_txt") + "350");

    // Letters in the objective: the message, nothing posted.
    h->objective->ChangeValue("100abc");
    {
        // Must be in place before the click, since it answers the message that Apply brings up.
        // The posts are emptied first too, so that whatever is found afterwards belongs to this
        // click.
        message_answerer ok(wxID_OK);
        (void)diagram.handler->take_posted();
        click_apply();
        ASSERT_TRUE(settle_until([&] { return !ok.messages.empty(); }, 5000));
        EXPECT_EQ(ok.messages.front(), kel_message_utf8("tqagaft_objective_not_number"));
        const std::vector<std::string> posted = diagram.handler->take_posted();
        EXPECT_EQ(std::find(posted.begin(), posted.end(), "NEWPARAM"), posted.end());
    }

    h->objective->ChangeValue("100");
    // The cell holds the text shown to the user, so the size is written through the catalogue and
    // not as a fixed word.
    h->sites->SetCellValue(0, 1, kel_wx_catalogue_text("uid_tqagaft_size_big"));
    h->sites->SetCellValue(0, 2, "00C000");
    // One digit short on purpose. Read as a number, 00C00 would give red 0, so the red of 255
    // checked below shows that the old colour was kept.
    h->sites->SetCellValue(1, 2, "00C00");
    widgets_test::screenshot("siting_panel");
    (void)diagram.handler->take_posted();
    click_apply();
    // The module was already done before the click, so this wait alone proves little; NEWPARAM
    // among the posts shows that Apply went through.
    ASSERT_TRUE(settle_until([&] { return diagram.handler->worker_idle() && module()->is_done(); }, 10000));
    const std::vector<std::string> posted = diagram.handler->take_posted();
    EXPECT_NE(std::find(posted.begin(), posted.end(), "NEWPARAM"), posted.end());
    ASSERT_FALSE(module()->has_failed());
    EXPECT_EQ(module()->option(), tq_agaft_option::objective);
    EXPECT_EQ(module()->objective_data(), "Births");
    EXPECT_EQ(module()->objective_value(), 100.0);
    const auto& settings = module()->site_settings();
    ASSERT_EQ(settings.size(), 2u);
    EXPECT_EQ(settings[0].size, tq_agaft_size::big);
    EXPECT_EQ(settings[0].circle_fill->color->green, 0xc0);
    EXPECT_EQ(settings[1].circle_fill->color->red, 255);  // five digits: left red
    ASSERT_EQ(module()->sites().size(), 2u);
    EXPECT_GT(module()->sites()[0]->radius, 0.0);
    // The reloaded panel shows the sums of the recomputed run.
    EXPECT_EQ(h->sites->GetCellValue(0, 1), kel_wx_catalogue_text("uid_tqagaft_size_big"));
}

}  // namespace param_agaft_gui_test
