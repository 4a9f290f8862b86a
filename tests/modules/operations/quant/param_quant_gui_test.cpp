// The quantization panel over a module diagram whose worker computes: a
// test parent feeding a quantization, the panel opened from its icon and
// driven by synthetic events (radio box, buttons, the class field) and by
// the pointer on the chart (dragging threshold handles). Apply posts
// "NEWPARAM" and the panel reloads after the wait; what the module holds
// is read once the worker is idle again.
#include <gtest/gtest.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/containers/list_view.h"
#include "engine/factory/module_factory.h"
#include "engine/gui/graph_dialog.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/module_icon.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "modules/operations/operations_modules.h"
#include "modules/operations/quant/mod_quant.h"
#include "modules/operations/quant/param_quant.h"
#include "modules/operations/quant/quant_draw.h"
#include "tests/engine/gui/chart_shots.h"
#include "tests/engine/gui/shown_diagram.h"
#include "tests/modules/operations/test_parents.h"
#include "tests/widgets/gui_support.h"

namespace {

using namespace widgets_test;

struct quant_panel : ::testing::Test {
    tq_mod_builder builder;
    diagram_window::shown_diagram diagram;
    dg_diagicon* parent_icon = nullptr;
    dg_diagicon* quant_icon = nullptr;
    test_parent* parent = nullptr;
    tq_mod_quant* quant = nullptr;
    dg_param* frame = nullptr;
    tq_param_quant* panel = nullptr;
    tq_paramh_quant* h = nullptr;

    void SetUp() override {
        ASSERT_TRUE(builder.register_module(dg_family::data, dg_module_type::none, tq_make_module<test_parent>));
        ASSERT_TRUE(tq_register_operations_modules(builder));
        ASSERT_NO_FATAL_FAILURE(diagram.show(builder, wxPoint(700, 0), wxSize(300, 200)));
        parent_icon = diagram.add(dg_family::data, dg_module_type::none, 40, 40);
        quant_icon = diagram.add(dg_family::processing, dg_module_type::quantization, 160, 40);
        ASSERT_TRUE(parent_icon && quant_icon);
        parent = static_cast<test_parent*>(parent_icon->module());
        quant = static_cast<tq_mod_quant*>(quant_icon->module());
        // 40 values from 1 to 40 in 5 classes of equal width.
        for (int i = 1; i <= 40; ++i) {
            parent->ids.push_back("e" + std::to_string(i));
            parent->values.push_back(i);
        }
        parent->flags.assign(40, 0);
        quant->set_quant_type(tq_quant_method::equal_widths);
        quant->set_class_nb(5);
        ASSERT_TRUE(parent_icon->connect_to(quant_icon));
        settle(50);
        ASSERT_TRUE(diagram.handler->worker_idle());
        ASSERT_TRUE(quant->is_done());

        frame = quant_icon->open_parameters();
        ASSERT_NE(frame, nullptr);
        frame->SetSize(wxRect(20, 20, 640, 620));
        settle(200);
        panel = dynamic_cast<tq_param_quant*>(frame->panel);
        ASSERT_NE(panel, nullptr);
        h = dynamic_cast<tq_paramh_quant*>(panel->handler.get());
        ASSERT_NE(h, nullptr);
    }
    void TearDown() override {
        if (frame) frame->Destroy();
        diagram.close();
        settle(30);
    }

    // ---- synthetic events
    void click(int id) {
        auto* button = panel->FindWindow(id);
        ASSERT_NE(button, nullptr) << id;
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
        settle(50);
    }
    void apply() {
        wxCommandEvent event(wxEVT_BUTTON, dg_param_id_apply);
        event.SetEventObject(frame->FindWindow(dg_param_id_apply));
        frame->GetEventHandler()->ProcessEvent(event);
        settle(100);
        ASSERT_TRUE(diagram.handler->worker_idle());
    }
    void choose_method(int index) {
        h->method_box->SetSelection(index);
        wxCommandEvent event(wxEVT_RADIOBOX, tq_quant_id_method);
        event.SetEventObject(h->method_box);
        event.SetInt(index);
        h->method_box->GetEventHandler()->ProcessEvent(event);
        settle(20);
    }
    void show_chart_page() {
        h->notebook->SetSelection(1);
        settle(300);
    }
    std::vector<double> custom_column() const {
        std::vector<double> out;
        for (int r = 0; r < h->grid->GetNumberRows(); ++r)
            out.push_back(std::stod(h->grid->GetCellValue(r, 1).utf8_string()));
        return out;
    }
    std::vector<double> module_custom() const {
        const std::vector<double>& all = quant->user_thresholds();
        return std::vector<double>(all.begin(), all.end());
    }
    // The client point of a world point of the chart.
    wxPoint on_chart(double x, double y) const {
        kel_vector device;
        h->chart->world_to_device_point({x, y, 0}, device);
        return wxPoint(int(std::lround(device.x)), int(std::lround(device.y)));
    }
    // Drags the handle of inner threshold k (0-based) by its square to x.
    void drag_handle(std::size_t k, double to_x) {
        const tq_quant_chart_frame& f = h->chart->frame();
        const double y = f.height - 0.7 * f.unit;
        pointer p;
        const double from = h->chart->data().inner_thresholds[k];
        p.move_to(h->chart, on_chart(from, y));
        p.press();
        p.move_to(h->chart, on_chart((from + to_x) / 2, y));
        p.move_to(h->chart, on_chart(to_x, y));
        p.release();
        settle(150);
    }
};

TEST_F(quant_panel, LoadsTheModuleAndToggleTheFactorWithTheMethod) {
    EXPECT_EQ(h->class_field->GetValue(), "5");
    EXPECT_EQ(h->method_box->GetSelection(), 3);
    EXPECT_FALSE(h->factor_field->IsEnabled());
    ASSERT_EQ(h->grid->GetNumberRows(), 4);
    EXPECT_EQ(h->grid->GetColLabelValue(0), "Automatic");
    EXPECT_EQ(h->grid->GetCellValue(0, 0), "8.8");
    EXPECT_TRUE(h->grid->IsReadOnly(0, 0));
    const std::string report = h->report->GetValue().utf8_string();
    EXPECT_NE(report.find("Class 1 contains 8 elements."), std::string::npos) << report;
    EXPECT_NE(report.find("Elements number : 40"), std::string::npos);

    choose_method(0);
    EXPECT_TRUE(h->factor_field->IsEnabled());
    choose_method(1);
    EXPECT_TRUE(h->factor_field->IsEnabled());
    choose_method(5);
    EXPECT_FALSE(h->factor_field->IsEnabled());

    // Whole texts only: "6.5" and "5abc" are no class count.
    std::vector<std::string> messages;
    h->message_hook = [&](const wxString& text) { messages.push_back(text.utf8_string()); };
    for (const char* typed : {"6.5", "5abc"}) {
        h->class_field->ChangeValue(typed);
        EXPECT_FALSE(h->validate()) << typed;
    }
    h->factor_field->ChangeValue("abc");
    EXPECT_FALSE(h->validate());
    EXPECT_EQ(messages, (std::vector<std::string>{"The number of classes should be an integer",
                                                  "The number of classes should be an integer",
                                                  "The number of classes should be an integer",
                                                  "The factor for standard deviation should be a number"}));
}

TEST_F(quant_panel, CustomThresholdsDraggedOnTheChartReachTheModule) {
    // Custom method, the automatic thresholds copied, applied: the module
    // classifies with the automatic ones.
    choose_method(tq_quant_radio_custom);
    click(tq_quant_id_copy);
    apply();
    EXPECT_EQ(quant->quant_type(), tq_quant_method::custom);
    const std::vector<double> automatic{1, 8.8, 16.6, 24.4, 32.2, 40};
    ASSERT_EQ(module_custom().size(), automatic.size());
    for (std::size_t i = 0; i < automatic.size(); ++i) EXPECT_FLOAT_EQ(float(module_custom()[i]), float(automatic[i]));

    // The chart, with a handle per inner threshold in an editable layer.
    show_chart_page();
    ASSERT_TRUE(h->chart->data().custom);
    ASSERT_NE(h->chart->handle_layer(), 0);
    ASSERT_EQ(h->chart->find_layer(h->chart->handle_layer())->objects->count(), 4u);

    // The second handle dragged below the first: the column comes out
    // sorted.
    drag_handle(1, 5.0);
    std::vector<double> column = custom_column();
    ASSERT_EQ(column.size(), 4u);
    EXPECT_TRUE(std::is_sorted(column.begin(), column.end()));
    EXPECT_LT(column[0], 8.0) << "the dragged handle now comes first";
    EXPECT_NEAR(column[0], 5.0, 1.0);
    EXPECT_NEAR(column[1], 8.8, 1e-5);

    // One dragged left of the minimum lands on it.
    drag_handle(3, -3.0);
    column = custom_column();
    EXPECT_TRUE(std::is_sorted(column.begin(), column.end()));
    EXPECT_DOUBLE_EQ(column[0], 1.0);

    if (std::getenv("OSTREL_SHOTS")) screenshot dragged("quant_chart_dragged");

    // Apply recomputes with them, read on the module.
    apply();
    const std::vector<double> used = module_custom();
    ASSERT_EQ(used.size(), 6u);
    for (std::size_t i = 0; i < column.size(); ++i) EXPECT_FLOAT_EQ(float(used[i + 1]), float(column[i])) << i;

    // 5 -> 7 classes in custom mode: six rows, and no 0.0 in the module's
    // list after Apply.
    h->class_field->SetValue("7");
    settle(30);
    EXPECT_EQ(h->grid->GetNumberRows(), 6);
    apply();
    EXPECT_EQ(quant->class_nb(), 7);
    ASSERT_EQ(module_custom().size(), 8u);
    for (double v : module_custom()) EXPECT_NE(v, 0.0);
    EXPECT_EQ(h->grid->GetNumberRows(), 6);
    if (std::getenv("OSTREL_SHOTS")) {
        h->notebook->SetSelection(0);
        screenshot parameters("quant_parameters_seven");
    }
}

TEST_F(quant_panel, ZoomButtonsAndTheGraphWindowCopy) {
    show_chart_page();
    ASSERT_GT(h->chart->get_layers().count(), 0u);
    click(tq_quant_id_zoom_tool);
    EXPECT_EQ(h->chart->mouse_mode, mode_zoom);
    h->on_mouse_action(h->chart, 3);
    EXPECT_EQ(h->chart->mouse_mode, mode_select) << "a zoom ends the zoom tool";
    const double before = h->chart->zoom;
    click(tq_quant_id_zoom_out);
    EXPECT_NEAR(h->chart->zoom, std::max(before * 0.5, h->chart->min_zoom), 1e-12);
    click(tq_quant_id_whole);

    // A panel under 150 pixels high fits the chart into 1 pixel, never
    // into a size that wraps round.
    h->fit_to_panel(wxSize(10, 100));
    EXPECT_EQ(h->chart->get_device_area().max.x, 1);
    EXPECT_EQ(h->chart->get_device_area().max.y, 1);
    h->fit_to_panel(panel->GetSize());
    EXPECT_GT(h->chart->get_device_area().max.y, 100);

    // The graph window keeps its copy when the parameter window goes.
    dg_graph* graph = h->show_chart_window();
    ASSERT_NE(graph, nullptr);
    const std::string title = graph->title_field->GetValue().utf8_string();
    EXPECT_EQ(title.rfind(quant->get_name()->to_utf8() + " : ", 0), 0u) << title;
    EXPECT_NE(title.find(" h "), std::string::npos) << title;
    std::size_t objects = 0;
    for (const kel_vlayer* layer : kel_list_view<kel_vlayer>(graph->view->get_layers()))
        objects += layer->objects->count();
    frame->Close(true);
    frame = nullptr;
    settle(100);
    std::size_t after = 0;
    for (const kel_vlayer* layer : kel_list_view<kel_vlayer>(graph->view->get_layers()))
        after += layer->objects->count();
    EXPECT_GT(objects, 10u);
    EXPECT_EQ(after, objects);
    graph->Destroy();
}

// The chart page on the screen against the raster export of the chart view.
// Its full-height handle lines and the staircase are long one-pixel lines
// that the two renderers put on neighbouring pixels: the pixel share allowed
// is that of the device tests' page comparisons (8 %), the blocks' 2 %.
TEST_F(quant_panel, TheChartOnTheScreenMatchesItsRasterExport) {
    choose_method(tq_quant_radio_custom);
    click(tq_quant_id_copy);
    apply();
    show_chart_page();
    h->chart->Refresh();
    scratch_folder folder;
    screenshot shot("quant_chart_screen");
    ASSERT_TRUE(shot.ok());
    const wxImage screen = chart_shots::client_shot(shot, h->chart);
    if (const char* keep = std::getenv("OSTREL_SHOTS"))
        (void)screen.SaveFile(std::string(keep) + "/quant_chart_client.png", wxBITMAP_TYPE_PNG);
    chart_shots::expect_alike(
        screen, chart_shots::exported(*h->chart, h->chart->GetClientSize(), folder, "quant_chart_raster"), 0.08);
}

}  // namespace
