// The sector grouping panel over a module diagram whose worker computes: the
// North Carolina counties with their births of 1974 and ten poles feed a
// sector grouping. The exhaustive search limited to 1 s is chosen and
// applied: the grouping stops at its limit, and the panel, loading the
// parameters again, says so in the "time_stop" message and lists the ten
// groups. Choosing
// "Identifier" then relabels the groups without grouping again.
#include <gtest/gtest.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>

#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <vector>

// First: its view helpers call utf8 before the family's tests declare theirs.
#include "tests/widgets/gui_support.h"

#include "base/text/messages.h"
#include "engine/factory/module_factory.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/module_icon.h"
#include "modules/spatial/sectors/mod_weight.h"
#include "modules/spatial/sectors/param_weight.h"
#include "modules/spatial/spatial_modules.h"
#include "tests/engine/gui/shown_diagram.h"
#include "tests/modules/spatial/overlay_parents.h"

namespace param_weight_gui_test {

using overlay_parents::map_source;
using widgets_test::pointer;
using widgets_test::settle;
using widgets_test::settle_until;

const std::vector<std::string> ten_poles = {"37119", "37183", "37081", "37129", "37021",
                                            "37051", "37147", "37063", "37055", "37189"};

// The counties with their births as numeric data, per map object.
class county_births : public map_source {
public:
    explicit county_births(dg_mod_group* group) : map_source(group, true) {
        shapefile = "shapefile/nc.shp";
        std::map<std::string, double> births;
        std::ifstream in(ostrel_test::fixture_file("modules/area/nc_births.txt"));
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            births[line.substr(0, line.find('-'))] = std::stod(line.substr(line.rfind('\t') + 1));
        }
        kel_owned_vect_list map(overlay_parents::read_shapefile(shapefile));
        for (const kel_vect_object* o : kel_list_view<const kel_vect_object>(map.get()))
            values.push_back(births[o->entity_key()->to_utf8()]);
    }
};

// The ten poles as points.
class ten_points : public map_source {
public:
    explicit ten_points(dg_mod_group* group) : map_source(group) {
        for (const std::string& id : ten_poles) shapes.push_back(overlay_parents::point(id, 0, 0));
    }
};

// Message boxes answered OK, their texts noted.
class message_boxes : public wxModalDialogHook {
public:
    message_boxes() { Register(); }
    ~message_boxes() override { Unregister(); }
    std::vector<std::string> texts;

protected:
    int Enter(wxDialog* dialog) override {
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            texts.push_back(box->GetMessage().utf8_string());
            return wxID_OK;
        }
        ADD_FAILURE() << "an unexpected dialog";
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

struct sector_panel : ::testing::Test {
    tq_mod_builder builder;
    diagram_window::shown_diagram diagram;
    dg_diagicon* weight_icon = nullptr;
    dg_param* frame = nullptr;

    void SetUp() override {
        ASSERT_TRUE(builder.register_module(dg_family::map, dg_module_type::none, tq_make_module<ten_points>));
        ASSERT_TRUE(builder.register_module(dg_family::data, dg_module_type::none, tq_make_module<county_births>));
        ASSERT_TRUE(tq_register_spatial_modules(builder));
        ASSERT_NO_FATAL_FAILURE(diagram.show(builder, wxPoint(700, 0), wxSize(500, 240)));
        dg_diagicon* poles = diagram.add(dg_family::map, dg_module_type::none, 30, 30);
        dg_diagicon* data = diagram.add(dg_family::data, dg_module_type::none, 30, 130);
        weight_icon = diagram.add(dg_family::processing, dg_module_type::sector_grouping, 230, 80);
        ASSERT_TRUE(poles && data && weight_icon);
        ASSERT_TRUE(poles->connect_to(weight_icon) && data->connect_to(weight_icon));
        ASSERT_TRUE(diagram.wait());
        ASSERT_TRUE(weight()->is_done());
    }
    void TearDown() override {
        if (frame) frame->Destroy();
        diagram.close();
        settle(30);
    }
    tq_mod_weight* weight() const { return static_cast<tq_mod_weight*>(weight_icon->module()); }
    tq_paramh_weight* open() {
        frame = weight_icon->open_parameters();
        EXPECT_NE(frame, nullptr);
        if (!frame) return nullptr;
        frame->SetPosition(wxPoint(20, 20));
        settle(250);
        return frame->panel ? dynamic_cast<tq_paramh_weight*>(frame->panel->handler.get()) : nullptr;
    }
    void close() {
        frame->Destroy();
        frame = nullptr;
        settle(60);
    }
    // Apply pressed; true when the worker ran the module and is idle again.
    bool apply() {
        pointer p;
        wxWindow* button = frame->FindWindow(dg_param_id_apply);
        EXPECT_NE(button, nullptr);
        if (!button) return false;
        p.click(button, wxPoint(6, 6));
        settle(100);
        return settle_until([&] { return diagram.handler->worker_idle() && weight()->is_done(); }, 20000);
    }
    std::vector<int> classes() const {
        const std::int32_t* c = weight()->get_output_classes();
        return c ? std::vector<int>(c, c + weight()->class_count) : std::vector<int>();
    }
};

TEST_F(sector_panel, ExhaustiveSearchStopsAtItsLimitAndIdentifierOnlyRelabels) {
    tq_paramh_weight* h = open();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->method->GetSelection(), 1);
    h->method->SetSelection(3);
    h->time->ChangeValue("1");
    // The panel loads the parameters again after the run: the message.
    {
        message_boxes boxes;
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(apply());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(weight()->method, tq_weight_method::exhaustive_search);
        EXPECT_TRUE(weight()->time_stop);
        EXPECT_LT(seconds, 15.0) << "the search went on past its limit";
        ASSERT_TRUE(settle_until([&] { return !boxes.texts.empty(); }));
        EXPECT_EQ(boxes.texts, std::vector<std::string>{kel_message_utf8("time_stop")});
    }
    const std::string text = h->result->GetValue().utf8_string();
    std::size_t groups = 0;
    for (std::size_t at = text.find("Group '"); at != std::string::npos; at = text.find("Group '", at + 1)) ++groups;
    EXPECT_EQ(groups, 10u) << text;
    widgets_test::screenshot("sector_grouping_report");

    // "Identifier": the labels are the poles' ids; the groups stay, even
    // with the births changed behind the module's back.
    const std::vector<int> before = classes();
    for (tq_mod_gen* parent : weight()->parent_modules())
        if (parent->output_type() == dg_data_type::numeric) parent->get_output_values()[0] *= 50;
    h->label->SetSelection(0);
    {
        message_boxes boxes;  // the time_stop message again at the reload
        ASSERT_TRUE(apply());
    }
    EXPECT_EQ(classes(), before);
    kel_owned<kel_string> first(weight()->get_class_label(1));
    EXPECT_EQ(first->to_utf8(), ten_poles[0]);
    ASSERT_TRUE(
        settle_until([&] { return h->result->GetValue().utf8_string().find("Group '37119'") != std::string::npos; }));
}

}  // namespace param_weight_gui_test
