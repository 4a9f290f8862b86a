// The correspondence analysis panel over a module diagram whose worker
// computes: three classifications in two classes of one map feed the
// analysis (M = 6, and K = 4 with four entities, all linked through their
// classes). An axis of 5 is accepted by the panel (it is
// no more than M) and the module computes on axis 3, which the panel then
// shows; the grid lists all six eigenvalues; each chart on the screen
// matches the raster and the PDF exports of its view (over sixteen
// modalities, whose grid scrolls its rows above the save button).
#include <gtest/gtest.h>
#include <wx/grid.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

// First: its view helpers call utf8 before the module tests declare theirs.
#include "tests/widgets/gui_support.h"

#include "base/containers/list_view.h"
#include "base/text/messages.h"
#include "engine/factory/module_factory.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/module_icon.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoint.h"
#include "geometry/objects/vrect.h"
#include "geometry/objects/vtext.h"
#include "modules/area/prj/panel_rules.h"
#include "modules/statistics/afc/mod_afc.h"
#include "modules/statistics/afc/param_afc.h"
#include "modules/statistics/statistics_modules.h"
#include "tests/engine/gui/chart_shots.h"
#include "tests/engine/gui/shown_diagram.h"
#include "tests/modules/statistics/afc/afc_setup.h"

namespace param_afc_gui_test {

using namespace widgets_test;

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

template <class T>
std::vector<const T*> objects_in(kel_view_model& view) {
    kel_layers_guard hold(view);
    std::vector<const T*> out;
    for (const kel_vlayer* layer : kel_list_view<kel_vlayer>(view.get_layers()))
        for (const kel_vect_object* o : kel_list_view<kel_vect_object>(*layer->objects))
            if (const auto* t = dynamic_cast<const T*>(o)) out.push_back(t);
    return out;
}

std::vector<std::string> texts_in(kel_view_model& view) {
    std::vector<std::string> out;
    for (const kel_vtext* t : objects_in<kel_vtext>(view)) out.push_back(t->get_text() ? t->get_text()->to_utf8() : "");
    return out;
}

struct afc_panel : ::testing::Test {
    tq_mod_builder builder;
    diagram_window::shown_diagram diagram;
    std::vector<afc_test::qualitative_parent*> parents;
    dg_diagicon* afc_icon = nullptr;
    tq_mod_afc* afc = nullptr;
    dg_param* frame = nullptr;
    tq_param_afc* panel = nullptr;
    tq_paramh_afc* h = nullptr;

    // Each classification gives a class to each entity; `classes` each.
    void open(const std::vector<afc_test::classes>& columns = {{1, 2, 1, 2}, {1, 1, 2, 2}, {1, 2, 2, 1}},
              std::int32_t classes = 2) {
        ASSERT_TRUE(builder.register_module(dg_family::data, dg_module_type::none,
                                            tq_make_module<afc_test::qualitative_parent>));
        ASSERT_TRUE(tq_register_statistics_modules(builder));
        ASSERT_NO_FATAL_FAILURE(diagram.show(builder, wxPoint(760, 0), wxSize(400, 300)));
        afc_icon = diagram.add(dg_family::processing, dg_module_type::correspondence_analysis, 240, 100);
        ASSERT_NE(afc_icon, nullptr);
        afc = static_cast<tq_mod_afc*>(afc_icon->module());
        for (std::size_t q = 0; q < columns.size(); ++q) {
            dg_diagicon* icon = diagram.add(dg_family::data, dg_module_type::none, 40, 30 + 80 * int(q));
            ASSERT_NE(icon, nullptr);
            auto* parent = static_cast<afc_test::qualitative_parent*>(icon->module());
            const kel_string name(("Q" + std::to_string(q + 1)).c_str());
            ASSERT_TRUE(parent->set_name(&name));
            parent->items = columns[q];
            parent->missing.assign(columns[q].size(), 0);
            parent->labels = afc_test::class_labels(classes);
            if (q == 0) {
                for (std::size_t i = 0; i < columns[q].size(); ++i)
                    parent->ids.push_back(std::string(1, char('a' + i)));
            } else {
                parent->owner = parents.front();
            }
            parents.push_back(parent);
            ASSERT_TRUE(icon->connect_to(afc_icon));
        }
        ASSERT_TRUE(diagram.wait());
        diagram.handler->run_module(afc);
        ASSERT_TRUE(diagram.wait());
        ASSERT_TRUE(afc->is_done()) << ::testing::PrintToString(messages_of(*afc));

        frame = afc_icon->open_parameters();
        ASSERT_NE(frame, nullptr);
        frame->SetSize(wxRect(20, 20, 720, 560));
        settle(250);
        panel = dynamic_cast<tq_param_afc*>(frame->panel);
        ASSERT_NE(panel, nullptr);
        h = dynamic_cast<tq_paramh_afc*>(panel->handler.get());
        ASSERT_NE(h, nullptr);
        // Drawn at the views' settled sizes.
        h->load_parameters();
        settle(100);
    }
    void TearDown() override {
        if (frame) frame->Destroy();
        diagram.close();
        settle(30);
    }
};

TEST_F(afc_panel, AxisFiveIsAcceptedAndTheModuleComputesOnAxisThree) {
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_EQ(afc->modality_count(), 6u);
    ASSERT_EQ(afc->k(), 4u);
    // Every eigenvalue in the grid and a bar each, the trivial one on top.
    ASSERT_EQ(h->grid->GetNumberRows(), 6);
    EXPECT_EQ(h->grid->GetCellValue(0, 1), "");
    EXPECT_EQ(h->grid->GetCellValue(1, 1).utf8_string(), tq_short_number(afc->axis_percentages()[0]));
    EXPECT_EQ(h->grid->GetCellValue(5, 1), "");
    EXPECT_EQ(objects_in<kel_vrect>(*h->bars).size(), 6u);
    EXPECT_TRUE(panel->FindWindow(tq_factor_id_save)->IsEnabled());
    // Six modalities and four individuals on the plane.
    EXPECT_EQ(objects_in<kel_vpoint>(*h->plane).size(), 10u);

    message_boxes boxes;
    h->axes->SetSelection(1);
    h->axis1->ChangeValue("1");
    h->axis2->ChangeValue("5");
    (void)diagram.handler->take_posted();
    h->on_apply();
    ASSERT_TRUE(settle_until([&] { return diagram.handler->worker_idle(); }, 10000));
    settle(100);
    EXPECT_TRUE(boxes.texts.empty()) << ::testing::PrintToString(boxes.texts);
    ASSERT_TRUE(afc->is_done());
    EXPECT_EQ(afc->axis1(), 1);
    EXPECT_EQ(afc->axis2(), 3) << "clamped to K - 1";
    ASSERT_EQ(afc->entity_coordinates()->column_count(), 2u);
    const std::vector<std::string> labels = texts_in(*h->plane);
    EXPECT_NE(std::find(labels.begin(), labels.end(), kel_message_utf8("axis") + "3"), labels.end());
    EXPECT_EQ(h->axis2->GetValue(), "3");
    screenshot("afc_panel_axes_1_3");

    // Past M the panel refuses.
    h->axis2->ChangeValue("7");
    h->on_apply();
    settle(30);
    EXPECT_EQ(boxes.texts, std::vector<std::string>{kel_message_utf8("incorrect_axis_values")});
}

// Sixteen modalities: more eigenvalues than the grid has room for. The
// grid stays above the save button, both inside the panel, and scrolls to
// its last row. Each chart as the screen shows it against the raster
// export of its view and against its PDF export drawn back.
TEST_F(afc_panel, ManyEigenvaluesScrollAboveTheSaveButtonAndEachChartMatchesItsExports) {
    ASSERT_NO_FATAL_FAILURE(open(
        {{1, 2, 3, 4, 1, 2, 3, 4}, {1, 1, 2, 2, 3, 3, 4, 4}, {1, 2, 2, 1, 3, 4, 4, 3}, {4, 3, 2, 1, 1, 2, 3, 4}}, 4));
    ASSERT_EQ(h->grid->GetNumberRows(), 16);
    const wxRect grid = h->grid->GetRect();
    const wxRect save = panel->FindWindow(tq_factor_id_save)->GetRect();
    const wxRect inside(panel->GetClientSize());
    EXPECT_FALSE(grid.Intersects(save)) << "grid " << grid.y << " + " << grid.height << ", button at " << save.y;
    EXPECT_TRUE(inside.Contains(grid) && inside.Contains(save)) << "panel " << inside.height << " high";
    EXPECT_FALSE(h->grid->IsVisible(15, 0)) << "more rows than fit";
    h->grid->MakeCellVisible(15, 0);
    EXPECT_TRUE(h->grid->IsVisible(15, 0));

    for (kel_wxdom* view : {h->plane, h->bars}) {
        view->Refresh();
        settle(100);
        scratch_folder folder;
        const std::string name = view == h->plane ? "afc_plane" : "afc_bars";
        screenshot shot(name + "_screen");
        ASSERT_TRUE(shot.ok());
        const wxImage screen = chart_shots::client_shot(shot, view);
        if (const char* keep = std::getenv("OSTREL_SHOTS"))
            (void)screen.SaveFile(std::string(keep) + "/" + name + "_client.png", wxBITMAP_TYPE_PNG);
        chart_shots::expect_alike(screen, chart_shots::exported(*view, view->GetClientSize(), folder, name + "_raster"),
                                  0.08);
        chart_shots::expect_alike(screen, chart_shots::exported_pdf(*view, view->GetClientSize(), folder, name), 0.08);
    }
}

}  // namespace param_afc_gui_test
