// The principal component analysis panel over a module diagram whose
// worker computes: numeric data modules of one map feed the analysis. Two
// variables give two bars of a third of the bar area each; axes 1 and 3
// chosen and applied compute again and relabel the plane; axis texts that
// are no axes show their message boxes and change nothing; each chart on
// the screen matches the raster export of its view.
#include <gtest/gtest.h>
#include <wx/grid.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>

#include <cmath>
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
#include "modules/statistics/acp/mod_acp.h"
#include "modules/statistics/acp/param_acp.h"
#include "modules/statistics/statistics_modules.h"
#include "tests/engine/gui/chart_shots.h"
#include "tests/engine/gui/shown_diagram.h"
#include "tests/modules/operations/test_parents.h"

namespace param_acp_gui_test {

using namespace widgets_test;

// Message boxes answered OK, their texts noted.
class message_boxes : public wxModalDialogHook {
public:
    // The hook is active for as long as the object lives, so a test declares it before the action
    // that may open a box.
    message_boxes() { Register(); }
    ~message_boxes() override { Unregister(); }
    std::vector<std::string> texts;
    std::vector<std::string> captions;

protected:
    // wxWidgets calls this before a modal dialog is shown. Returning an id other than wxID_NONE
    // suppresses the dialog and becomes the result of ShowModal, so no test waits for a click.
    int Enter(wxDialog* dialog) override {
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            texts.push_back(box->GetMessage().utf8_string());
            captions.push_back(box->GetTitle().utf8_string());
            return wxID_OK;
        }
        // Any other dialog fails the test and is cancelled, so that it cannot block the run.
        ADD_FAILURE() << "an unexpected dialog";
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

// Collects the objects of type T, or of a type derived from it, layer by layer in drawing order.
// The guard covers the walk only: the pointers still belong to the view and should be read before
// it is drawn again.
template <class T>
std::vector<const T*> objects_in(kel_view_model& view) {
    kel_layers_guard hold(view);
    std::vector<const T*> out;
    for (const kel_vlayer* layer : kel_list_view<kel_vlayer>(view.get_layers()))
        for (const kel_vect_object* o : kel_list_view<kel_vect_object>(*layer->objects))
            if (const auto* t = dynamic_cast<const T*>(o)) out.push_back(t);
    return out;
}

// A text object without a string gives an empty entry, so the result has one entry per object.
std::vector<std::string> texts_in(kel_view_model& view) {
    std::vector<std::string> out;
    for (const kel_vtext* t : objects_in<kel_vtext>(view)) out.push_back(t->get_text() ? t->get_text()->to_utf8() : "");
    return out;
}

// One inner list per variable, eight individuals each. open takes them from the front, so it can
// be asked for three variables at most.
const std::vector<std::vector<double>> columns = {
    {1, 2, 4, 8, 3, 5, 9, 6}, {2, 1, 3, 7, 6, 4, 2, 5}, {5, 3, 2, 2, 8, 1, 6, 4}};

struct acp_panel : ::testing::Test {
    tq_mod_builder builder;
    diagram_window::shown_diagram diagram;
    std::vector<map_sharing_parent*> parents;
    dg_diagicon* acp_icon = nullptr;
    tq_mod_acp* acp = nullptr;
    dg_param* frame = nullptr;
    tq_param_acp* panel = nullptr;
    tq_paramh_acp* h = nullptr;

    // Builds the diagram, runs the analysis, then opens its panel. Its fatal checks only leave
    // this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
    void open(std::size_t variables) {
        // The test parent is registered under the family and type that diagram.add is given below,
        // which is what makes the cast to map_sharing_parent valid.
        ASSERT_TRUE(builder.register_module(dg_family::data, dg_module_type::none, tq_make_module<map_sharing_parent>));
        ASSERT_TRUE(tq_register_statistics_modules(builder));
        ASSERT_NO_FATAL_FAILURE(diagram.show(builder, wxPoint(760, 0), wxSize(400, 300)));
        acp_icon = diagram.add(dg_family::processing, dg_module_type::principal_components, 240, 100);
        ASSERT_NE(acp_icon, nullptr);
        acp = static_cast<tq_mod_acp*>(acp_icon->module());
        for (std::size_t k = 0; k < variables; ++k) {
            dg_diagicon* icon = diagram.add(dg_family::data, dg_module_type::none, 40, 30 + 80 * int(k));
            ASSERT_NE(icon, nullptr);
            auto* parent = static_cast<map_sharing_parent*>(icon->module());
            kel_string name(("V" + std::to_string(k + 1)).c_str());
            ASSERT_TRUE(parent->set_name(&name));
            parent->values = columns[k];
            // The first parent defines the map with ids c1 to c8; the others point to it, so that
            // all the columns describe the same entities.
            if (k == 0) {
                for (std::size_t i = 1; i <= columns[0].size(); ++i) parent->ids.push_back("c" + std::to_string(i));
            } else {
                parent->map_from = parents.front();
            }
            parents.push_back(parent);
            ASSERT_TRUE(icon->connect_to(acp_icon));
        }
        ASSERT_TRUE(diagram.wait());
        diagram.handler->run_module(acp);
        ASSERT_TRUE(diagram.wait());
        ASSERT_TRUE(acp->is_done()) << ::testing::PrintToString(messages_of(*acp));

        // Opened only after the run is done, so the panel has results to show from the start.
        frame = acp_icon->open_parameters();
        ASSERT_NE(frame, nullptr);
        frame->SetSize(wxRect(20, 20, 720, 560));
        settle(250);
        panel = dynamic_cast<tq_param_acp*>(frame->panel);
        ASSERT_NE(panel, nullptr);
        h = dynamic_cast<tq_paramh_acp*>(panel->handler.get());
        ASSERT_NE(h, nullptr);
        // Drawn at the views' settled sizes.
        h->load_parameters();
        settle(100);
    }
    void TearDown() override {
        // The frame is null when open stopped early. It goes before the diagram that holds its
        // module, and the pause at the end lets pending window events run.
        if (frame) frame->Destroy();
        diagram.close();
        settle(30);
    }
    void set_axes(int selection, const char* a1, const char* a2) {
        h->axes->SetSelection(selection);
        // ChangeValue, unlike SetValue, sends no text event, so the new texts have no effect until
        // on_apply is called.
        h->axis1->ChangeValue(a1);
        h->axis2->ChangeValue(a2);
    }
};

TEST_F(acp_panel, TwoVariablesGiveTwoBarsOfAThirdEach) {
    ASSERT_NO_FATAL_FAILURE(open(2));
    const std::vector<const kel_vrect*> bars = objects_in<kel_vrect>(*h->bars);
    ASSERT_EQ(bars.size(), 2u);
    const kel_bounds low = bars[0]->inner_bounds();
    const kel_bounds high = bars[1]->inner_bounds();
    // From the bottom of the lower bar to the top of the upper one: two bars and the gap between
    // them. With each bar a third of it, the gap is a third too.
    const double area = high.max.y - low.min.y;
    EXPECT_NEAR(low.max.y - low.min.y, area / 3, 1e-9);
    EXPECT_NEAR(high.max.y - high.min.y, area / 3, 1e-9);
    EXPECT_NEAR(low.min.y, 100, 1e-9);
    // bars[1] is the upper bar and stands for the larger eigenvalue.
    EXPECT_NEAR(high.max.x - high.min.x, 925, 1e-9) << "the first eigenvalue on top";
    // p = 2: the eigenvalues are 1 + r and 1 - r.
    EXPECT_NEAR(acp->eigenvalues()[0] + acp->eigenvalues()[1], 2.0, 1e-12);
    ASSERT_EQ(h->grid->GetNumberRows(), 2);
    EXPECT_EQ(h->grid->GetColLabelValue(1).utf8_string(), kel_message_utf8("uid_tqacp_val_percent_lab"));
    EXPECT_EQ(h->grid->GetCellValue(0, 1).utf8_string(), tq_short_number(acp->axis_percentages()[0]));
    EXPECT_TRUE(panel->FindWindow(tq_factor_id_save)->IsEnabled());
    // Two variables and eight individuals on the plane, axes 1 and 2.
    EXPECT_EQ(objects_in<kel_vpoint>(*h->plane).size(), 10u);
    const std::vector<std::string> labels = texts_in(*h->plane);
    EXPECT_NE(std::find(labels.begin(), labels.end(), kel_message_utf8("axis") + "2"), labels.end());
    screenshot("acp_panel_two_variables");
}

TEST_F(acp_panel, AxesOneAndThreeApplyComputesAgain) {
    ASSERT_NO_FATAL_FAILURE(open(3));
    message_boxes boxes;
    // Selection 1 is the choice of two axes, which is why all_axis is false once it is applied.
    set_axes(1, "1", "3");
    (void)diagram.handler->take_posted();
    h->on_apply();
    // Applying starts a computation on the worker, so the results are read only once it is idle,
    // with a limit of 10 seconds; the pause after it leaves time for the panel to redraw.
    ASSERT_TRUE(settle_until([&] { return diagram.handler->worker_idle(); }, 10000));
    settle(100);
    EXPECT_TRUE(boxes.texts.empty());
    ASSERT_TRUE(acp->is_done());
    EXPECT_FALSE(acp->all_axis());
    EXPECT_EQ(acp->axis2(), 3);
    // Only the two chosen axes are kept, so column 1 now holds axis 3.
    ASSERT_EQ(acp->entity_coordinates()->column_count(), 2u);
    const std::vector<std::string> labels = texts_in(*h->plane);
    EXPECT_NE(std::find(labels.begin(), labels.end(), kel_message_utf8("axis") + "3"), labels.end());
    EXPECT_EQ(h->axis2->GetValue(), "3");
    EXPECT_EQ(h->axes->GetSelection(), 1);
    screenshot("acp_panel_axes_1_3");
}

TEST_F(acp_panel, AxesThatAreNoAxesShowTheirBoxes) {
    ASSERT_NO_FATAL_FAILURE(open(3));
    message_boxes boxes;
    struct bad_case {
        const char* a1;
        const char* a2;
        std::vector<const char*> keys;
    };
    // One case for each rule: a text that is not wholly a number, the same axis twice, and an axis
    // past the three variables.
    const bad_case cases[] = {
        {"3x", "2", {"axis_not_integer"}},
        {"2", "2", {"axis_not_different"}},
        {"1", "4", {"incorrect_axis_values"}},
    };
    for (const bad_case& c : cases) {
        set_axes(1, c.a1, c.a2);
        h->on_apply();
        settle(30);
        std::vector<std::string> expected;
        for (const char* key : c.keys) expected.push_back(kel_message_utf8(key));
        // The whole list is compared, so a second box for the same input fails as well as a
        // missing one.
        EXPECT_EQ(boxes.texts, expected) << c.a1 << " / " << c.a2;
        for (const std::string& caption : boxes.captions) EXPECT_EQ(caption, "Message");
        // Emptied so that the next case sees only its own boxes.
        boxes.texts.clear();
        boxes.captions.clear();
        EXPECT_EQ(acp->axis1(), 1) << "nothing applied";
        EXPECT_EQ(acp->axis2(), 2);
    }
}

// Each chart as the screen shows it against the raster export of its view.
TEST_F(acp_panel, EachChartOnTheScreenMatchesItsRasterExport) {
    ASSERT_NO_FATAL_FAILURE(open(3));
    for (kel_wxdom* view : {h->plane, h->bars}) {
        // The view is repainted and given time to settle, since the shot takes what is on the
        // screen at that moment.
        view->Refresh();
        settle(100);
        scratch_folder folder;
        const std::string name = view == h->plane ? "acp_plane" : "acp_bars";
        screenshot shot(name + "_screen");
        ASSERT_TRUE(shot.ok());
        const wxImage screen = chart_shots::client_shot(shot, view);
        // The screen image is kept only when OSTREL_SHOTS names a folder; the result of saving it
        // does not affect the test.
        if (const char* keep = std::getenv("OSTREL_SHOTS"))
            (void)screen.SaveFile(std::string(keep) + "/" + name + "_client.png", wxBITMAP_TYPE_PNG);
        // The export is made at the view's client size, so that both images cover the same area at
        // the same scale.
        chart_shots::expect_alike(screen, chart_shots::exported(*view, view->GetClientSize(), folder, name + "_raster"),
                                  0.08);
    }
}

}  // namespace param_acp_gui_test
