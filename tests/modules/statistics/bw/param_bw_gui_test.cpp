// The box-and-whiskers panel over a module diagram whose worker computes:
// three data modules "BIR74", "SID74" and "ONE" on the North Carolina
// counties (the R fixture's columns; "ONE" has a single exceptional
// county) feed the module in that order. A click checks an input and
// shows its statistics; the second input dragged above the first
// recomputes the module at once ("NEWPARAM"), the boxes come back in the
// new order and the checked input keeps its check. A failed module leaves
// the list, the drawing and the text empty. The drawing on the screen
// matches its raster export, and its PDF is written for a look.
#include <gtest/gtest.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

// First: its view helpers call utf8 before the operation tests declare theirs.
#include "tests/widgets/gui_support.h"

#include "base/containers/list_view.h"
#include "data/charts/bw_draw.h"
#include "engine/factory/module_factory.h"
#include "engine/gui/graph_dialog.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/module_icon.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vtext.h"
#include "mapfiles/export/page_export.h"
#include "modules/statistics/bw/mod_bw.h"
#include "modules/statistics/bw/param_bw.h"
#include "modules/statistics/statistics_modules.h"
#include "tests/data/math/reference_file.h"
#include "tests/engine/gui/chart_shots.h"
#include "tests/engine/gui/shown_diagram.h"
#include "tests/modules/operations/test_parents.h"

namespace param_bw_gui_test {

using namespace widgets_test;

// A numeric column over the counties: the first one makes the map (ids
// and names), the others share it, as data modules over one base map do.
class county_column : public test_parent {
public:
    explicit county_column(dg_mod_group* group) : test_parent(group) {}

    bool compute() override {
        if (!map_from) {
            if (!test_parent::compute()) return false;
            std::size_t i = 0;
            for (kel_vect_object* object : kel_list_view<kel_vect_object>(*output_map)) {
                kel_string text;
                if (i < names.size() && text.set_utf8(names[i].c_str())) object->set_name(&text);
                ++i;
            }
            return true;
        }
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

    county_column* map_from = nullptr;  // not owned
    std::vector<std::string> names;
};

// The data names the drawing shows, from the top box down.
std::vector<std::string> drawn_names(kel_bw_draw& view) {
    std::multimap<double, std::string, std::greater<>> by_height;
    kel_layers_guard hold(view);
    for (const kel_vlayer* layer : kel_list_view<kel_vlayer>(view.get_layers()))
        for (const kel_vect_object* o : kel_list_view<kel_vect_object>(*layer->objects))
            if (const auto* t = dynamic_cast<const kel_vtext*>(o))
                if (t->get_text() && t->get_text()->to_utf8().find_first_not_of("0123456789.- e+") != std::string::npos)
                    by_height.emplace(t->get_position().y, t->get_text()->to_utf8());
    std::vector<std::string> out;
    for (const auto& [y, name] : by_height) out.push_back(name);
    return out;
}

std::size_t object_count(kel_view_model& view) {
    kel_layers_guard hold(view);
    std::size_t n = 0;
    for (const kel_vlayer* layer : kel_list_view<kel_vlayer>(view.get_layers())) n += layer->objects->count();
    return n;
}

struct bw_panel : ::testing::Test {
    tq_mod_builder builder;
    diagram_window::shown_diagram diagram;
    std::vector<dg_diagicon*> data_icons;
    std::vector<county_column*> columns;
    dg_diagicon* bw_icon = nullptr;
    tq_mod_bw* bw = nullptr;
    dg_param* frame = nullptr;
    tq_param_bw* panel = nullptr;
    tq_paramh_bw* h = nullptr;
    pointer mouse;

    void SetUp() override {
        const auto cases = read_reference_cases(ostrel_test::fixture_file("modules/statistics/bw_reference.txt"));
        ASSERT_EQ(cases.size(), 2u);
        const reference_case& nc = cases[0].second;
        std::vector<std::string> ids, names;
        {
            std::ifstream in(ostrel_test::fixture_file("modules/statistics/bw_counties.txt"));
            for (std::string line; std::getline(in, line);) {
                ids.push_back(line.substr(0, line.find('\t')));
                names.push_back(line.substr(line.find('\t') + 1));
            }
        }
        ASSERT_EQ(ids.size(), 100u);
        ASSERT_TRUE(builder.register_module(dg_family::data, dg_module_type::none, tq_make_module<county_column>));
        ASSERT_TRUE(tq_register_statistics_modules(builder));
        ASSERT_NO_FATAL_FAILURE(diagram.show(builder, wxPoint(760, 0), wxSize(400, 300)));
        const char* titles[] = {"BIR74", "SID74", "ONE"};
        // "ONE": ten values around 10, Mecklenburg (row 68) far above.
        std::vector<double> one(100);
        for (std::size_t i = 0; i < 100; ++i) one[i] = 9 + double(i % 3);
        one[67] = 500;
        const std::vector<double>* values[] = {&nc.at("column_1").values, &nc.at("column_2").values, &one};
        for (int k = 0; k < 3; ++k) {
            dg_diagicon* icon = diagram.add(dg_family::data, dg_module_type::none, 40, 20 + 90 * k);
            ASSERT_NE(icon, nullptr);
            auto* column = static_cast<county_column*>(icon->module());
            kel_string title(titles[k]);
            ASSERT_TRUE(column->set_name(&title));
            column->values = *values[k];
            if (k == 0) {
                column->ids = ids;
                column->names = names;
            } else {
                column->map_from = columns[0];
            }
            data_icons.push_back(icon);
            columns.push_back(column);
        }
        bw_icon = diagram.add(dg_family::processing, dg_module_type::box_whiskers, 240, 110);
        ASSERT_NE(bw_icon, nullptr);
        bw = static_cast<tq_mod_bw*>(bw_icon->module());
        for (dg_diagicon* icon : data_icons) ASSERT_TRUE(icon->connect_to(bw_icon));
        ASSERT_TRUE(diagram.wait());
        diagram.handler->run_module(bw);
        ASSERT_TRUE(diagram.wait());
        ASSERT_TRUE(bw->is_done() && !bw->has_failed()) << ::testing::PrintToString(messages_of(*bw));

        frame = bw_icon->open_parameters();
        ASSERT_NE(frame, nullptr);
        frame->SetSize(wxRect(20, 20, 720, 480));
        settle(250);
        panel = dynamic_cast<tq_param_bw*>(frame->panel);
        ASSERT_NE(panel, nullptr);
        h = dynamic_cast<tq_paramh_bw*>(panel->handler.get());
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
    std::vector<bool> checks() const {
        std::vector<bool> out;
        for (long i = 1; i <= h->inputs->GetItemCount(); ++i) out.push_back(h->inputs->is_checked(std::uint32_t(i)));
        return out;
    }
    wxPoint row_point(long row, int dy = 0) const {
        wxRect r;
        EXPECT_TRUE(h->inputs->GetItemRect(row - 1, r));
        return wxPoint(40, r.y + r.height / 2 + dy);
    }
    std::string text() const { return h->text->GetValue().utf8_string(); }
    std::string first_line() const { return text().substr(0, text().find('\n')); }
};

TEST_F(bw_panel, CheckingShowsTheTextAndDraggingRecomputesInTheNewOrder) {
    // The frame names the module type with its "&".
    auto* type = dynamic_cast<wxStaticText*>(frame->FindWindow(dg_param_id_type));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->GetLabelText().utf8_string(), "Module type : Box & Whiskers");
    EXPECT_EQ(rows(), (std::vector<std::string>{"BIR74", "SID74", "ONE"}));
    EXPECT_EQ(drawn_names(*h->view), (std::vector<std::string>{"BIR74", "SID74", "ONE"}));
    // Nothing shown yet: the first input is checked and shown.
    EXPECT_EQ(checks(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(first_line(), "Name of the data :  BIR74");
    EXPECT_NE(text().find("Exceptional points :\n"), std::string::npos) << text();

    // A click checks the third input alone: one exception, the singular
    // line with its county.
    mouse.click(h->inputs->rows_window(), row_point(3));
    EXPECT_EQ(checks(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(first_line(), "Name of the data :  ONE");
    EXPECT_NE(text().find("\nExceptional point :  500 : Mecklenburg ( 37119 )\n"), std::string::npos) << text();
    // A click on the checked input unchecks it: no text.
    mouse.click(h->inputs->rows_window(), row_point(3));
    EXPECT_EQ(checks(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(text(), "");
    mouse.click(h->inputs->rows_window(), row_point(2));
    EXPECT_EQ(first_line(), "Name of the data :  SID74");
    EXPECT_NE(text().find("\nNumber of values :  100\n"), std::string::npos) << text();
    screenshot("bw_panel_loaded");

    (void)diagram.handler->take_posted();
    drag_in_steps(h->inputs->rows_window(), row_point(2), row_point(1, -4));
    ASSERT_TRUE(settle_until([&] { return rows().front() == "SID74" && diagram.handler->worker_idle(); }, 10000));
    settle(200);
    const std::vector<std::string> posted = diagram.handler->take_posted();
    EXPECT_NE(std::find(posted.begin(), posted.end(), "NEWPARAM"), posted.end());
    std::vector<const dg_mod_gen*> parents;
    for (dg_mod_gen* p : bw->parent_modules()) parents.push_back(p);
    EXPECT_EQ(parents, (std::vector<const dg_mod_gen*>{columns[1], columns[0], columns[2]}));
    ASSERT_TRUE(bw->is_done() && !bw->has_failed());
    EXPECT_EQ(rows(), (std::vector<std::string>{"SID74", "BIR74", "ONE"}));
    ASSERT_EQ(h->records().size(), 3u);
    EXPECT_EQ(h->records()[0]->dad_name()->to_utf8(), "SID74");
    EXPECT_EQ(drawn_names(*h->view), (std::vector<std::string>{"SID74", "BIR74", "ONE"}));
    // The input shown keeps its check where it now stands.
    EXPECT_EQ(checks(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(first_line(), "Name of the data :  SID74");
    screenshot("bw_panel_reordered");
}

TEST_F(bw_panel, AFailedRunShowsNoResultAndNoDrawing) {
    ASSERT_GT(object_count(*h->view), 0u);
    // "ONE" loses every value: the module's run fails.
    columns[2]->flags.assign(100, 1);
    diagram.handler->post_new_parameters(columns[2]);
    ASSERT_TRUE(diagram.wait());
    ASSERT_TRUE(bw->has_failed());
    h->load_parameters();
    EXPECT_EQ(h->inputs->GetItemCount(), 0);
    EXPECT_EQ(object_count(*h->view), 0u);
    EXPECT_EQ(text(), "");
    EXPECT_TRUE(h->records().empty());
}

TEST_F(bw_panel, ToolsAndTheGraphWindow) {
    wxWindow* button = panel->FindWindow(tq_bw_id_zoom_in);
    ASSERT_NE(button, nullptr);
    wxCommandEvent press(wxEVT_BUTTON, tq_bw_id_zoom_in);
    press.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(press);
    EXPECT_EQ(h->view->mouse_mode, mode_zoom);
    h->on_mouse_action(h->view, static_cast<std::int32_t>(kel_wxdom_event::zoom_in));
    EXPECT_EQ(h->view->mouse_mode, mode_select) << "a zoom ends the zoom tool";
    const double before = h->view->zoom;
    h->zoom_out();
    EXPECT_NEAR(h->view->zoom, std::max(before * 0.5, h->view->min_zoom), 1e-12);
    h->show_whole_drawing();

    dg_graph* graph = h->open_graph_window();
    ASSERT_NE(graph, nullptr);
    const std::string title = graph->title_field->GetValue().utf8_string();
    EXPECT_EQ(title.rfind(bw->get_name()->to_utf8() + " : ", 0), 0u) << title;
    EXPECT_EQ(object_count(*graph->view), object_count(*h->view));
    graph->Destroy();
}

// The drawing as the screen shows it against the raster export of its
// view; its PDF, for a look.
TEST_F(bw_panel, TheBoxesOnTheScreenMatchTheirRasterExport) {
    h->view->Refresh();
    scratch_folder folder;
    screenshot shot("bw_view_screen");
    ASSERT_TRUE(shot.ok());
    const wxImage screen = chart_shots::client_shot(shot, h->view);
    if (const char* keep = std::getenv("OSTREL_SHOTS"))
        (void)screen.SaveFile(std::string(keep) + "/bw_view_client.png", wxBITMAP_TYPE_PNG);
    chart_shots::expect_alike(
        screen, chart_shots::exported(*h->view, h->view->GetClientSize(), folder, "bw_view_raster"), 0.05);

    kel_path pdf;
    const std::string file = folder.file("bw_view.pdf");
    ASSERT_TRUE(pdf.set_native_text(file.c_str()));
    const wxSize size = h->view->GetClientSize();
    {
        kel_layers_lock hold(*h->view);
        EXPECT_TRUE(
            export_view_as_pdf(*h->view, std::uint32_t(size.x), std::uint32_t(size.y), pdf, h->view->get_layers()));
    }
    if (const char* keep = std::getenv("OSTREL_SHOTS"))
        std::system(("cp " + file + " " + std::string(keep) + "/bw_view.pdf").c_str());
}

}  // namespace param_bw_gui_test
