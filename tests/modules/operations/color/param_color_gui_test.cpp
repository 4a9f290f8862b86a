// The colouring panel over a module diagram whose worker computes, on the
// North Carolina counties: the panel opens with the module's colour number
// and statistics; through the display server's own input the user types 5
// colours, unticks "Only one common point" and presses OK: the module
// computes again with at least five colours and borders only, and the
// panel opened again lists at least five colours. Letters in the field
// are refused with the catalogue's message and the window stays open.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

// First: its view helpers call utf8 before the operation tests declare theirs.
#include "tests/widgets/gui_support.h"

#include "base/tree/data_tree.h"
#include "engine/factory/module_factory.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/module_icon.h"
#include "modules/operations/color/mod_color.h"
#include "modules/operations/color/param_color.h"
#include "modules/operations/operations_modules.h"
#include "tests/engine/gui/shown_diagram.h"
#include "tests/modules/operations/color/color_test_parents.h"
#include "tests/support/button_press.h"
#include "tests/support/fixtures.h"

namespace param_color_gui_test {

namespace {

using namespace widgets_test;

// The counties of the geometry fixtures, one entity per record.
class county_source : public color_parents::polygon_source {
public:
    explicit county_source(dg_mod_group* group) : polygon_source(group) {
        outlines = color_parents::shapefile_outlines(ostrel_test::fixture_file("geometry/polygons/nc.shp"));
    }
};

std::vector<std::string> lines_of(const wxString& text) {
    std::vector<std::string> out;
    std::istringstream in(text.utf8_string());
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

struct colour_panel : ::testing::Test {
    tq_mod_builder builder;
    diagram_window::shown_diagram diagram;
    dg_diagicon* map_icon = nullptr;
    dg_diagicon* color_icon = nullptr;
    tq_mod_color* color = nullptr;
    dg_param* frame = nullptr;
    tq_paramh_color* h = nullptr;

    void SetUp() override {
        ASSERT_TRUE(builder.register_module(dg_family::map, dg_module_type::none, tq_make_module<county_source>));
        ASSERT_TRUE(tq_register_operations_modules(builder));
        ASSERT_NO_FATAL_FAILURE(diagram.show(builder, wxPoint(700, 0), wxSize(400, 240)));
        map_icon = diagram.add(dg_family::map, dg_module_type::none, 40, 60);
        color_icon = diagram.add(dg_family::processing, dg_module_type::colouring, 220, 60);
        ASSERT_TRUE(map_icon && color_icon);
        color = static_cast<tq_mod_color*>(color_icon->module());
        ASSERT_TRUE(map_icon->connect_to(color_icon));
        settle(50);
        ASSERT_TRUE(settle_until([&] { return diagram.handler->worker_idle(); }));
    }
    void TearDown() override {
        if (frame) frame->Destroy();
        diagram.close();
        settle(30);
    }

    void open(dg_diagicon* icon = nullptr) {
        frame = (icon ? icon : color_icon)->open_parameters();
        ASSERT_NE(frame, nullptr);
        frame->SetPosition(wxPoint(20, 20));
        settle(250);
        auto* panel = dynamic_cast<tq_param_color*>(frame->panel);
        ASSERT_NE(panel, nullptr);
        h = dynamic_cast<tq_paramh_color*>(panel->handler.get());
        ASSERT_NE(h, nullptr);
    }
};

TEST_F(colour_panel, FiveColoursBordersOnlyThenOk) {
    ASSERT_TRUE(color->is_done());
    EXPECT_TRUE(color->one_point());
    const std::int32_t before = color->colour_number();
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(h->number_field->GetValue(), wxString::Format("%d", before));
    EXPECT_TRUE(h->one_point_box->GetValue());
    EXPECT_EQ(lines_of(h->statistics_field->GetValue()).size(), static_cast<std::size_t>(before));
    screenshot("colour_panel_loaded");

    // The field emptied and 5 typed, the box unticked, OK: all through
    // the display server.
    pointer p;
    p.click(h->number_field, wxPoint(10, h->number_field->GetClientSize().y / 2));
    h->number_field->SelectAll();
    p.key(WXK_DELETE);
    p.text("5");
    EXPECT_EQ(h->number_field->GetValue(), "5");
    p.click(h->one_point_box, wxPoint(8, h->one_point_box->GetClientSize().y / 2));
    EXPECT_FALSE(h->one_point_box->GetValue());
    screenshot("colour_panel_edited");
    (void)diagram.handler->take_posted();
    p.click(frame->FindWindow(dg_param_id_ok), wxPoint(6, 6));
    frame = nullptr;  // closed by OK, its handler with it
    ASSERT_TRUE(settle_until([&] { return diagram.handler->worker_idle() && color->is_done(); }));
    const std::vector<std::string> posted = diagram.handler->take_posted();
    EXPECT_NE(std::find(posted.begin(), posted.end(), "NEWPARAM"), posted.end());

    // Computed again: five colours at least, borders only, the statistics
    // tree of as many colours.
    EXPECT_FALSE(color->one_point());
    EXPECT_GE(color->colour_number(), 5);
    kel_owned<kel_data_tree> tree(color->save_parameters());
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->get_child_integer("col_nb"), color->colour_number());
    const kel_data_tree* one_point = kel_dt_typed_child(tree.get(), "one_point", kel_dt_boolean);
    ASSERT_NE(one_point, nullptr);
    EXPECT_EQ(one_point->get_boolean(), 0);
    const kel_data_tree* statistics = tree->find_child_named("color_tree");
    ASSERT_NE(statistics, nullptr);
    EXPECT_EQ(statistics->child_count(), static_cast<std::uint32_t>(color->colour_number()));

    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(h->number_field->GetValue(), wxString::Format("%d", color->colour_number()));
    EXPECT_FALSE(h->one_point_box->GetValue());
    const std::vector<std::string> lines = lines_of(h->statistics_field->GetValue());
    EXPECT_GE(lines.size(), 5u);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().rfind("Color 1 : ", 0), 0u) << lines.front();
    screenshot("colour_panel_five");
}

TEST_F(colour_panel, LettersAreRefused) {
    ASSERT_NO_FATAL_FAILURE(open());
    std::vector<std::string> shown;
    h->message_hook = [&](const wxString& text) { shown.push_back(text.utf8_string()); };
    h->number_field->ChangeValue("5a");
    (void)diagram.handler->take_posted();
    test_gui::press_button(frame, dg_param_id_ok);
    settle(100);
    EXPECT_EQ(shown, (std::vector<std::string>{"The number of colors should be an integer"}));
    EXPECT_TRUE(frame->IsShown()) << "a refused panel stays open";
    EXPECT_TRUE(diagram.handler->take_posted().empty());
    EXPECT_EQ(color->colour_number(), 4);
}

// Before the module has run successfully the statistics stay empty.
TEST_F(colour_panel, NoStatisticsBeforeASuccessfulRun) {
    dg_diagicon* lone = diagram.add(dg_family::processing, dg_module_type::colouring, 220, 160);
    ASSERT_NE(lone, nullptr);
    ASSERT_NO_FATAL_FAILURE(open(lone));
    EXPECT_EQ(h->statistics_field->GetValue(), "");
    EXPECT_EQ(h->number_field->GetValue(), "4");
}

}  // namespace

}  // namespace param_color_gui_test
