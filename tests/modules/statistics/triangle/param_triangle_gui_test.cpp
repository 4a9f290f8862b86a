// The triangular diagram panel over a module diagram whose worker
// computes: three share columns of one map feed the module. The chart on
// the screen matches the raster export of its view, its PDF export renders
// the same page, the zoom tool ends after its zoom, the graph window shows
// the chart, the incidents are listed; a module without results draws
// nothing.
#include <gtest/gtest.h>
#include <wx/textctrl.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

// First: its view helpers call utf8 before the module tests declare theirs.
#include "tests/widgets/gui_support.h"

#include "base/containers/list_view.h"
#include "base/text/messages.h"
#include "engine/factory/module_factory.h"
#include "engine/gui/graph_dialog.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/module_icon.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoint.h"
#include "modules/statistics/statistics_modules.h"
#include "modules/statistics/triangle/mod_triangle.h"
#include "modules/statistics/triangle/param_triangle.h"
#include "tests/engine/gui/chart_shots.h"
#include "tests/engine/gui/shown_diagram.h"
#include "tests/modules/area/page/page_renders.h"
#include "tests/modules/operations/test_parents.h"
#include "tests/support/button_press.h"

namespace param_triangle_gui_test {

using namespace widgets_test;

std::size_t points_in(kel_view_model& view) {
    kel_layers_guard hold(view);
    std::size_t n = 0;
    for (const kel_vlayer* layer : kel_list_view<kel_vlayer>(view.get_layers()))
        for (const kel_vect_object* o : kel_list_view<kel_vect_object>(*layer->objects)) n += o->is_point();
    return n;
}

// Shares of eight entities: the fourth off by 0.002.
const std::vector<std::vector<double>> good_shares = {
    {20, 60, 10, 30, 45, 30, 5, 70}, {30, 20, 80, 30, 45, 0, 15, 10}, {50, 20, 10, 40.002, 10, 70, 80, 20}};

struct triangle_panel : ::testing::Test {
    tq_mod_builder builder;
    diagram_window::shown_diagram diagram;
    std::vector<map_sharing_parent*> parents;
    dg_diagicon* triangle_icon = nullptr;
    tq_mod_triangle* triangle = nullptr;
    dg_param* frame = nullptr;
    tq_paramh_tri* h = nullptr;

    void open(const std::vector<std::vector<double>>& shares, bool succeeds) {
        ASSERT_TRUE(builder.register_module(dg_family::data, dg_module_type::none, tq_make_module<map_sharing_parent>));
        ASSERT_TRUE(tq_register_statistics_modules(builder));
        ASSERT_NO_FATAL_FAILURE(diagram.show(builder, wxPoint(760, 0), wxSize(400, 300)));
        triangle_icon = diagram.add(dg_family::processing, dg_module_type::triangle_diagram, 240, 100);
        ASSERT_NE(triangle_icon, nullptr);
        triangle = static_cast<tq_mod_triangle*>(triangle_icon->module());
        const char* names[] = {"Farms", "Towns", "Woods"};
        for (std::size_t k = 0; k < 3; ++k) {
            dg_diagicon* icon = diagram.add(dg_family::data, dg_module_type::none, 40, 30 + 80 * int(k));
            ASSERT_NE(icon, nullptr);
            auto* parent = static_cast<map_sharing_parent*>(icon->module());
            kel_string name(names[k]);
            ASSERT_TRUE(parent->set_name(&name));
            parent->values = shares[k];
            if (k == 0) {
                for (std::size_t i = 1; i <= shares[0].size(); ++i) parent->ids.push_back("c" + std::to_string(i));
                parent->flags.assign(shares[0].size(), 0);
            } else {
                parent->map_from = parents.front();
            }
            parents.push_back(parent);
            ASSERT_TRUE(icon->connect_to(triangle_icon));
        }
        ASSERT_TRUE(diagram.wait());
        diagram.handler->run_module(triangle);
        ASSERT_TRUE(diagram.wait());
        ASSERT_EQ(triangle->is_done() && !triangle->has_failed(), succeeds)
            << ::testing::PrintToString(messages_of(*triangle));

        frame = triangle_icon->open_parameters();
        ASSERT_NE(frame, nullptr);
        frame->SetSize(wxRect(20, 20, 640, 720));
        settle(250);
        auto* panel = dynamic_cast<tq_param_tri*>(frame->panel);
        ASSERT_NE(panel, nullptr);
        h = dynamic_cast<tq_paramh_tri*>(panel->handler.get());
        ASSERT_NE(h, nullptr);
        // Drawn at the view's settled size.
        h->load_parameters();
        settle(100);
    }
    void TearDown() override {
        if (frame) frame->Destroy();
        diagram.close();
        settle(30);
    }
};

TEST_F(triangle_panel, ChartMatchesItsExportsZoomsAndOpensItsGraphWindow) {
    ASSERT_NO_FATAL_FAILURE(open(good_shares, true));
    // Seven points: the bad sum is listed instead.
    EXPECT_EQ(points_in(*h->view), 7u);
    std::string expected = kel_message_utf8("triangle_bad_sum");
    expected.replace(expected.find("%s"), 2, "c4");
    EXPECT_EQ(h->incidents->GetValue().utf8_string(), expected + "\n");

    scratch_folder folder;
    {
        screenshot shot("triangle_panel_screen");
        ASSERT_TRUE(shot.ok());
        const wxImage screen = chart_shots::client_shot(shot, h->view);
        chart_shots::expect_alike(
            screen, chart_shots::exported(*h->view, h->view->GetClientSize(), folder, "triangle_raster"), 0.08);
    }
    {
        // The PDF of the whole chart renders what the PNG shows.
        page_test::page_renders renders;
        ASSERT_NO_FATAL_FAILURE(page_test::export_and_render(*h->view, folder, "triangle_page", 600, renders));
        EXPECT_NE(renders.text.find("Farms"), std::string::npos) << renders.text;
        EXPECT_NE(renders.text.find("Woods"), std::string::npos) << renders.text;
        expect_pages_close(renders.picture, renders.from_pdf, "PNG against PDF");
    }

    // The zoom tool: a frame dragged in the view zooms in and ends the tool.
    h->view->zoom_to_fit_window();
    const double whole = h->view->zoom;
    test_gui::press_button(h->panel, tq_tri_id_zoom_in);
    EXPECT_EQ(h->view->mouse_mode, mode_zoom);
    const wxSize size = h->view->GetClientSize();
    pointer mouse;
    mouse.drag(h->view, wxPoint(size.x / 3, size.y / 3), wxPoint(size.x / 2, size.y / 2));
    settle(100);
    EXPECT_GT(h->view->zoom, whole);
    EXPECT_EQ(h->view->mouse_mode, mode_select);
    test_gui::press_button(h->panel, tq_tri_id_zoom_out);
    test_gui::press_button(h->panel, tq_tri_id_whole);
    EXPECT_NEAR(h->view->zoom, whole, whole * 1e-3);

    // The chart in a graph window of its own, titled with the module's name.
    dg_graph* graph = h->show_graph_window();
    ASSERT_NE(graph, nullptr);
    const std::string title = graph->title_field->GetValue().utf8_string();
    EXPECT_EQ(title.rfind(triangle->get_name()->to_utf8() + " : ", 0), 0u) << title;
    EXPECT_EQ(points_in(*graph->view), 7u);
    graph->Destroy();
    settle(50);
}

TEST_F(triangle_panel, WithoutResultsNothingIsDrawn) {
    // No entity sums to 100.
    ASSERT_NO_FATAL_FAILURE(open({{10, 20}, {10, 20}, {10, 20}}, false));
    EXPECT_EQ(points_in(*h->view), 0u);
    {
        kel_layers_guard hold(*h->view);
        EXPECT_EQ(h->view->get_layers().count(), 0u);
    }
    EXPECT_TRUE(h->incidents->GetValue().empty());
}

}  // namespace param_triangle_gui_test
