// The regression panel over a module diagram whose worker computes: two
// data modules "BIR79" and "SID79" of one map (the North Carolina counties,
// some values taken away, as the R fixture has them) feed a regression,
// BIR79 first. With the pointer the list's Y row is dragged above the X
// row: the module computes again at once ("NEWPARAM"), and the text, the
// list and the chart show the fit of BIR79 on SID79, R's slope. The graph
// window keeps its copy of the chart after the panel closes and is titled
// with the module's name and the date.
#include <gtest/gtest.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

// First: its view helpers call utf8 before the operation tests declare theirs.
#include "tests/widgets/gui_support.h"

#include "base/containers/list_view.h"
#include "data/charts/reg_chart.h"
#include "data/charts/reg_draw.h"
#include "engine/factory/module_factory.h"
#include "engine/gui/graph_dialog.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/module_icon.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoint.h"
#include "geometry/objects/vtext.h"
#include "modules/operations/operations_modules.h"
#include "modules/operations/regress/mod_regress.h"
#include "modules/operations/regress/param_regress.h"
#include "modules/operations/regress/regress_form.h"
#include "tests/data/math/reference_file.h"
#include "tests/engine/gui/chart_shots.h"
#include "tests/engine/gui/shown_diagram.h"
#include "tests/modules/operations/test_parents.h"

namespace param_regress_gui_test {

using namespace widgets_test;

// A numeric parent that can pass on another's map: the regression's inputs
// share one map object, as data modules over one base map do.
class map_sharing_parent : public test_parent {
public:
    explicit map_sharing_parent(dg_mod_group* group) : test_parent(group) {}

    bool compute() override {
        if (!map_from) return test_parent::compute();
        clear_results();
        map_owned = false;
        output_map = map_from->get_output_map();
        output_entities = map_from->get_output_entities();
        const auto n = static_cast<std::uint32_t>(values.size());
        output_values = new_array<double>(n);
        output_unavailable = new_array<std::uint8_t>(n);
        if (!output_map || !output_values || !output_unavailable) return false;
        for (std::uint32_t i = 0; i < n; ++i) {
            output_values[i] = values[i];
            output_unavailable[i] = i < flags.size() ? flags[i] : 0;
        }
        value_count = unavailable_count = n;
        return true;
    }

    test_parent* map_from = nullptr;  // not owned
};

// Whether a title's date and time is the one `date` gives in the C locale
// for the time given (in `date -d` form). The catalogue's month names are
// its own ("decembre" in English too): the months are compared by their
// first three letters, whatever the case.
bool same_stamp(const std::string& stamp, const char* when) {
    const std::string c_locale =
        widgets_test::run(std::string("LC_ALL=C date -d '") + when + "' '+%d %B %Y , %H h %M mn' | tr -d '\\n'");
    std::istringstream a(stamp), b(c_locale);
    std::vector<std::string> got, want;
    for (std::string w; a >> w;) got.push_back(w);
    for (std::string w; b >> w;) want.push_back(w);
    if (got.size() != 8 || want.size() != 8) return false;
    for (std::size_t i = 0; i < 8; ++i) {
        if (i != 1) {
            if (got[i] != want[i]) return false;
            continue;
        }
        if (got[i].size() < 3 || want[i].size() < 3) return false;
        for (std::size_t k = 0; k < 3; ++k)
            if (std::tolower(static_cast<unsigned char>(got[i][k])) !=
                std::tolower(static_cast<unsigned char>(want[i][k])))
                return false;
    }
    return true;
}

// The short form of a number, as the result text writes it.
std::string short_form(double v) {
    kel_string s;
    EXPECT_TRUE(s.set_double(v));
    return s.to_utf8();
}

// The chart's texts by where their anchors stand.
std::string text_at(kel_reg_draw& chart, double x, double y) {
    kel_layers_guard hold(chart);
    for (const kel_vlayer* layer : kel_list_view<kel_vlayer>(chart.get_layers()))
        for (const kel_vect_object* o : kel_list_view<kel_vect_object>(*layer->objects))
            if (const auto* t = dynamic_cast<const kel_vtext*>(o))
                if (std::fabs(t->get_position().x - x) < 1e-9 && std::fabs(t->get_position().y - y) < 1e-9)
                    return t->get_text() ? t->get_text()->to_utf8() : "";
    return "<none>";
}

std::size_t point_count(kel_view_model& view) {
    kel_layers_guard hold(view);
    std::size_t n = 0;
    for (const kel_vlayer* layer : kel_list_view<kel_vlayer>(view.get_layers()))
        for (const kel_vect_object* o : kel_list_view<kel_vect_object>(*layer->objects))
            n += dynamic_cast<const kel_vpoint*>(o) != nullptr;
    return n;
}

std::size_t object_count(kel_view_model& view) {
    kel_layers_guard hold(view);
    std::size_t n = 0;
    for (const kel_vlayer* layer : kel_list_view<kel_vlayer>(view.get_layers())) n += layer->objects->count();
    return n;
}

// The line "  a=..." of the result text.
std::string slope_line(const wxTextCtrl* text) {
    const std::string s = text->GetValue().utf8_string();
    const std::size_t at = s.find("\n  a=");
    return at == std::string::npos ? std::string() : s.substr(at + 1, s.find('\n', at + 1) - at - 1);
}

struct regress_panel : ::testing::Test {
    tq_mod_builder builder;
    diagram_window::shown_diagram diagram;
    dg_diagicon* x_icon = nullptr;
    dg_diagicon* y_icon = nullptr;
    dg_diagicon* regress_icon = nullptr;
    map_sharing_parent* births = nullptr;
    map_sharing_parent* deaths = nullptr;
    tq_mod_regress* regress = nullptr;
    dg_param* frame = nullptr;
    tq_param_regress* panel = nullptr;
    tq_paramh_regress* h = nullptr;
    std::vector<std::pair<std::string, reference_case>> reference;

    void SetUp() override {
        reference = read_reference_cases(ostrel_test::fixture_file("modules/regress/regress_nc.txt"));
        ASSERT_EQ(reference.size(), 5u);
        const reference_case& first = reference[0].second;
        ASSERT_TRUE(builder.register_module(dg_family::data, dg_module_type::none, tq_make_module<map_sharing_parent>));
        ASSERT_TRUE(tq_register_operations_modules(builder));
        ASSERT_NO_FATAL_FAILURE(diagram.show(builder, wxPoint(700, 0), wxSize(400, 240)));
        x_icon = diagram.add(dg_family::data, dg_module_type::none, 40, 30);
        y_icon = diagram.add(dg_family::data, dg_module_type::none, 40, 130);
        regress_icon = diagram.add(dg_family::processing, dg_module_type::regression, 220, 80);
        ASSERT_TRUE(x_icon && y_icon && regress_icon);
        births = static_cast<map_sharing_parent*>(x_icon->module());
        deaths = static_cast<map_sharing_parent*>(y_icon->module());
        deaths->map_from = births;
        regress = static_cast<tq_mod_regress*>(regress_icon->module());
        kel_string x_name("BIR79"), y_name("SID79");
        ASSERT_TRUE(births->set_name(&x_name) && deaths->set_name(&y_name));
        const std::vector<double>& x = first.at("x").values;
        for (std::size_t i = 0; i < x.size(); ++i) births->ids.push_back("c" + std::to_string(i + 1));
        births->values = x;
        deaths->values = first.at("y").values;
        for (double f : first.at("flags_x").values) births->flags.push_back(static_cast<std::uint8_t>(f));
        for (double f : first.at("flags_y").values) deaths->flags.push_back(static_cast<std::uint8_t>(f));
        ASSERT_TRUE(x_icon->connect_to(regress_icon));
        ASSERT_TRUE(y_icon->connect_to(regress_icon));
        ASSERT_TRUE(diagram.wait());
        diagram.handler->run_module(regress);
        ASSERT_TRUE(diagram.wait());
        ASSERT_TRUE(regress->is_done()) << ::testing::PrintToString(messages_of(*regress));

        frame = regress_icon->open_parameters();
        ASSERT_NE(frame, nullptr);
        frame->SetSize(wxRect(20, 20, 680, 520));
        settle(250);
        panel = dynamic_cast<tq_param_regress*>(frame->panel);
        ASSERT_NE(panel, nullptr);
        h = dynamic_cast<tq_paramh_regress*>(panel->handler.get());
        ASSERT_NE(h, nullptr);
    }
    void TearDown() override {
        if (frame) frame->Destroy();
        diagram.close();
        settle(30);
    }

    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (long i = 0; i < h->inputs->GetItemCount(); ++i) out.push_back(h->inputs->GetItemText(i).utf8_string());
        return out;
    }
    wxPoint row_point(long row, int dy = 0) const {
        wxRect r;
        EXPECT_TRUE(h->inputs->GetItemRect(row - 1, r));
        return wxPoint(30, r.y + r.height / 2 + dy);
    }
    std::vector<const dg_mod_gen*> inputs() const {
        std::vector<const dg_mod_gen*> out;
        for (dg_mod_gen* p : regress->parent_modules()) out.push_back(p);
        return out;
    }
    void click(int id) {
        auto* button = panel->FindWindow(id);
        ASSERT_NE(button, nullptr) << id;
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
        settle(50);
    }
};

TEST_F(regress_panel, DraggingYAboveXSwapsTheVariablesAtOnce) {
    const double slope = reference[0].second.at("line").values[0];
    const double swapped_slope = reference[2].second.at("line").values[0];
    EXPECT_EQ(rows(), (std::vector<std::string>{"X : BIR79", "Y : SID79"}));
    EXPECT_EQ(slope_line(h->text), "  a=" + short_form(slope)) << h->text->GetValue();
    EXPECT_EQ(text_at(*h->chart, 1045, 100), "BIR79");
    EXPECT_EQ(text_at(*h->chart, 100, 1045), "SID79");
    const std::string x_range[] = {text_at(*h->chart, 100, 40), text_at(*h->chart, 950, 40)};
    const std::string y_range[] = {text_at(*h->chart, 80, 80), text_at(*h->chart, 80, 930)};
    // One point per county with both values.
    EXPECT_EQ(point_count(*h->chart), 96u);
    screenshot("regress_panel_loaded");

    (void)diagram.handler->take_posted();
    drag_in_steps(h->inputs->rows_window(), row_point(2), row_point(1, -4));
    ASSERT_TRUE(settle_until([&] { return rows().front() == "X : SID79" && diagram.handler->worker_idle(); }, 10000));
    settle(200);
    const std::vector<std::string> posted = diagram.handler->take_posted();
    EXPECT_NE(std::find(posted.begin(), posted.end(), "NEWPARAM"), posted.end());
    EXPECT_EQ(rows(), (std::vector<std::string>{"X : SID79", "Y : BIR79"}));
    EXPECT_EQ(inputs(), (std::vector<const dg_mod_gen*>{deaths, births}));
    ASSERT_TRUE(regress->is_done());
    EXPECT_EQ(slope_line(h->text), "  a=" + short_form(swapped_slope)) << h->text->GetValue();
    // The axes exchange their names and their ranges.
    EXPECT_EQ(text_at(*h->chart, 1045, 100), "SID79");
    EXPECT_EQ(text_at(*h->chart, 100, 1045), "BIR79");
    EXPECT_EQ(text_at(*h->chart, 100, 40), y_range[0]);
    EXPECT_EQ(text_at(*h->chart, 950, 40), y_range[1]);
    EXPECT_EQ(text_at(*h->chart, 80, 80), x_range[0]);
    EXPECT_EQ(text_at(*h->chart, 80, 930), x_range[1]);
    EXPECT_EQ(point_count(*h->chart), 96u);
    screenshot("regress_panel_swapped");
}

TEST_F(regress_panel, ToolsResizeAndTheGraphWindowCopy) {
    click(tq_regress_id_zoom_in);
    EXPECT_EQ(h->chart->mouse_mode, mode_zoom);
    h->on_view_action(h->chart, static_cast<std::int32_t>(kel_wxdom_event::zoom_in));
    EXPECT_EQ(h->chart->mouse_mode, mode_select) << "a zoom ends the zoom tool";
    const double before = h->chart->zoom;
    click(tq_regress_id_zoom_out);
    EXPECT_NEAR(h->chart->zoom, std::max(before * 0.5, h->chart->min_zoom), 1e-12);
    click(tq_regress_id_whole);

    // The chart takes the panel's left part.
    h->on_size(wxSize(640, 480));
    EXPECT_EQ(h->chart->get_device_area().max.x, tq_regress_chart_side(640));
    EXPECT_EQ(h->chart->get_device_area().max.y, 480 - 80);
    h->on_size(panel->GetClientSize());

    dg_graph* graph = h->open_graph_window();
    ASSERT_NE(graph, nullptr);
    const std::string title = graph->title_field->GetValue().utf8_string();
    const std::string name = regress->get_name()->to_utf8() + " : ";
    ASSERT_EQ(title.rfind(name, 0), 0u) << title;
    const std::string stamp = title.substr(name.size());
    EXPECT_TRUE(same_stamp(stamp, "now") || same_stamp(stamp, "1 minute ago")) << title;
    const std::size_t objects = object_count(*graph->view);
    EXPECT_EQ(objects, object_count(*h->chart));
    frame->Close(true);
    frame = nullptr;
    settle(100);
    EXPECT_EQ(object_count(*graph->view), objects);
    EXPECT_EQ(point_count(*graph->view), 96u);
    graph->Destroy();
}

// The chart as the screen shows it against the raster export of its view.
TEST_F(regress_panel, TheChartOnTheScreenMatchesItsRasterExport) {
    h->chart->Refresh();
    scratch_folder folder;
    screenshot shot("regress_chart_screen");
    ASSERT_TRUE(shot.ok());
    const wxImage screen = chart_shots::client_shot(shot, h->chart);
    if (const char* keep = std::getenv("OSTREL_SHOTS"))
        (void)screen.SaveFile(std::string(keep) + "/regress_chart_client.png", wxBITMAP_TYPE_PNG);
    chart_shots::expect_alike(
        screen, chart_shots::exported(*h->chart, h->chart->GetClientSize(), folder, "regress_chart_raster"), 0.08);
}

}  // namespace param_regress_gui_test
