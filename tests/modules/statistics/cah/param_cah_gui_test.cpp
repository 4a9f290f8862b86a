// The hierarchical classification panel over a module diagram whose worker
// computes: numeric data modules of one map feed the classification. Ward
// and five classes applied compute again; "3x" leaves the class number;
// without results the save button is off; the report goes where the user
// says, and a folder that cannot be written shows "error_writing"; the
// dendrogram on the screen matches the raster export of its view.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>

#include <deque>
#include <filesystem>
#include <set>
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
#include "geometry/objects/vrect.h"
#include "geometry/screen/file_tool.h"
#include "modules/statistics/cah/mod_cah.h"
#include "modules/statistics/cah/param_cah.h"
#include "modules/statistics/statistics_modules.h"
#include "tests/engine/gui/chart_shots.h"
#include "tests/engine/gui/shown_diagram.h"
#include "tests/modules/operations/test_parents.h"

namespace param_cah_gui_test {

using namespace widgets_test;

// Message boxes answered OK, their texts noted.
class message_boxes : public wxModalDialogHook {
public:
    // Registering puts the object on the toolkit's list of modal hooks, so only dialogs opened
    // during its lifetime are caught: build it before the action that may open one.
    message_boxes() { Register(); }
    ~message_boxes() override { Unregister(); }
    std::vector<std::string> texts;

protected:
    // Any result but wxID_NONE becomes ShowModal's result without the dialog being shown, so a
    // test never blocks waiting for a click. A dialog that is no message box is cancelled and
    // fails the test.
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

// Counts the rectangles over every layer. The tests read this as one bar per merged node: in a
// binary tree, 11 drawn nodes are 6 ends and 5 merges, and 3 are 2 ends and 1 merge.
std::size_t bars_in(kel_view_model& view) {
    kel_layers_guard hold(view);
    std::size_t n = 0;
    for (const kel_vlayer* layer : kel_list_view<kel_vlayer>(view.get_layers()))
        for (const kel_vect_object* o : kel_list_view<kel_vect_object>(*layer->objects))
            if (dynamic_cast<const kel_vrect*>(o)) ++n;
    return n;
}

// One inner vector per parent module. All must have the same length, since the ids are made from
// the first one alone and the other parents borrow its map.
const std::vector<std::vector<double>> columns = {
    {1, 2, 4, 8, 3, 5, 9, 6, 7, 2}, {2, 1, 3, 7, 6, 4, 2, 5, 1, 9}, {5, 3, 2, 2, 8, 1, 6, 4, 3, 3}};

// Each test calls open() first, which fills the pointers below; they stay null until then, or when
// an ASSERT in open() stops it early.
struct cah_panel : ::testing::Test {
    tq_mod_builder builder;
    diagram_window::shown_diagram diagram;
    std::vector<map_sharing_parent*> parents;
    dg_diagicon* cah_icon = nullptr;
    tq_mod_cah* cah = nullptr;
    dg_param* frame = nullptr;
    tq_param_cah* panel = nullptr;
    tq_paramh_cah* h = nullptr;
    kel_file_chooser previous;
    // Paths the chooser hands out in order, one per request; once the queue is empty a
    // default-constructed answer is returned, and no dialog opens in either case.
    std::deque<std::string> answers;

    void SetUp() override {
        previous = kel_set_file_chooser([this](const kel_file_request&) {
            if (answers.empty()) return kel_file_answer();
            kel_file_answer next{true, wxString::FromUTF8(answers.front().c_str()), 0};
            answers.pop_front();
            return next;
        });
    }
    // The module with its three numeric parents, computed; or alone (its
    // run fails: no results).
    void open(bool with_parents) {
        // The builder must know both kinds of module before the diagram adds icons of their
        // families and types.
        ASSERT_TRUE(builder.register_module(dg_family::data, dg_module_type::none, tq_make_module<map_sharing_parent>));
        ASSERT_TRUE(tq_register_statistics_modules(builder));
        ASSERT_NO_FATAL_FAILURE(diagram.show(builder, wxPoint(760, 0), wxSize(400, 300)));
        cah_icon = diagram.add(dg_family::processing, dg_module_type::clustering, 240, 100);
        ASSERT_NE(cah_icon, nullptr);
        cah = static_cast<tq_mod_cah*>(cah_icon->module());
        for (std::size_t k = 0; with_parents && k < columns.size(); ++k) {
            dg_diagicon* icon = diagram.add(dg_family::data, dg_module_type::none, 40, 30 + 80 * int(k));
            ASSERT_NE(icon, nullptr);
            auto* parent = static_cast<map_sharing_parent*>(icon->module());
            kel_string name(("V" + std::to_string(k + 1)).c_str());
            ASSERT_TRUE(parent->set_name(&name));
            parent->values = columns[k];
            // The first parent holds the ids c1 to c10; the later ones point to it through
            // map_from, so it must already be in the list when they are set up.
            if (k == 0) {
                for (std::size_t i = 1; i <= columns[0].size(); ++i) parent->ids.push_back("c" + std::to_string(i));
            } else {
                parent->map_from = parents.front();
            }
            parents.push_back(parent);
            ASSERT_TRUE(icon->connect_to(cah_icon));
        }
        ASSERT_TRUE(diagram.wait());
        // The run is asked for explicitly, so the module without parents gets one too; its failure
        // is expected, hence success is asserted only with parents.
        diagram.handler->run_module(cah);
        ASSERT_TRUE(diagram.wait());
        if (with_parents) {
            ASSERT_TRUE(cah->is_done() && !cah->has_failed()) << ::testing::PrintToString(messages_of(*cah));
        }
        frame = cah_icon->open_parameters();
        ASSERT_NE(frame, nullptr);
        // The window spans x from 20 to 740 and the diagram starts at 760, so neither covers the
        // other in the screen captures.
        frame->SetSize(wxRect(20, 20, 720, 560));
        settle(250);
        panel = dynamic_cast<tq_param_cah*>(frame->panel);
        ASSERT_NE(panel, nullptr);
        // Borrowed from the panel, which owns the handler: not to be used once the frame is
        // destroyed.
        h = dynamic_cast<tq_paramh_cah*>(panel->handler.get());
        ASSERT_NE(h, nullptr);
        h->load_parameters();
        settle(100);
    }
    // Runs even after a fatal failure in open(), hence the test on frame. The former chooser comes
    // back first because the installed one captures this fixture. Destroying a top-level window is
    // deferred, so the event loop gets a moment to finish it.
    void TearDown() override {
        (void)kel_set_file_chooser(previous);
        if (frame) frame->Destroy();
        diagram.close();
        settle(30);
    }
    // A failed ASSERT in here only leaves this helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE. The last settle lets the panel catch up after the worker falls
    // idle.
    void apply_and_wait() {
        (void)diagram.handler->take_posted();
        h->on_apply();
        ASSERT_TRUE(settle_until([&] { return diagram.handler->worker_idle(); }, 10000));
        settle(100);
    }
};

TEST_F(cah_panel, WithoutResultsNothingIsDrawnAndSaveIsOff) {
    ASSERT_NO_FATAL_FAILURE(open(false));
    EXPECT_FALSE(panel->save->IsEnabled());
    EXPECT_TRUE(panel->axes->IsEnabled()) << "no parent yet: factor coordinates may come";
    EXPECT_EQ(bars_in(*panel->view), 0u);
    // Index 4 is Ward, as the next test confirms by applying it.
    EXPECT_EQ(panel->criterion->GetSelection(), 4);
    EXPECT_EQ(panel->classes->GetValue(), "6");
}

TEST_F(cah_panel, WardFiveClassesApplyComputesAgain) {
    ASSERT_NO_FATAL_FAILURE(open(true));
    EXPECT_TRUE(panel->save->IsEnabled());
    EXPECT_FALSE(panel->axes->IsEnabled()) << "numeric parents: no axes";
    // Ten individuals: eleven drawn nodes, five of them merged.
    EXPECT_EQ(h->drawn_count(), 11);
    EXPECT_EQ(panel->drawn->GetValue(), "11");
    // The chosen count is readable: the combo is as wide as the toolkit
    // needs for its arrow and its widest choice.
    EXPECT_GE(panel->drawn->GetSize().x, panel->drawn->GetBestSize().x);
    EXPECT_EQ(bars_in(*panel->view), 5u);

    // Built before the first apply, so the check for no texts further down covers both applies.
    message_boxes boxes;
    panel->criterion->SetSelection(0);
    panel->classes->ChangeValue("5");
    panel->drawn->SetValue("3");
    ASSERT_NO_FATAL_FAILURE(apply_and_wait());
    ASSERT_TRUE(cah->is_done());
    EXPECT_EQ(cah->criterion(), tq_cah_criterion::nearest_neighbour);
    EXPECT_EQ(cah->class_number(), 5);
    EXPECT_EQ(bars_in(*panel->view), 1u) << "three drawn nodes";

    panel->criterion->SetSelection(4);
    // The last applied number is 5 and the panel opened with 6, so finding 5 afterwards rules out
    // both a reading of the leading 3 and a return to the initial value.
    panel->classes->ChangeValue("3x");
    ASSERT_NO_FATAL_FAILURE(apply_and_wait());
    EXPECT_EQ(cah->criterion(), tq_cah_criterion::ward);
    EXPECT_EQ(cah->class_number(), 5) << "\"3x\" leaves the class number";
    EXPECT_TRUE(boxes.texts.empty());
    // Here class_count bounds the entries of the output array, not the number of classes. The set
    // drops repeats, so equality means that each number from 1 to 5 is used and no other value,
    // such as 0, appears.
    std::set<std::int32_t> classes;
    for (std::uint32_t i = 0; i < cah->class_count; ++i) classes.insert(cah->get_output_classes()[i]);
    EXPECT_EQ(classes, (std::set<std::int32_t>{1, 2, 3, 4, 5}));
    screenshot("cah_panel_ward_5");
}

TEST_F(cah_panel, TheReportIsWrittenOrItsFailureShown) {
    ASSERT_NO_FATAL_FAILURE(open(true));
    scratch_folder folder;
    // The extension given is replaced, not kept: "tree.csv" must end up as "tree.txt" alone.
    answers.push_back(folder.file("tree.csv"));
    EXPECT_TRUE(h->save_report());
    EXPECT_TRUE(std::filesystem::exists(folder.file("tree.txt"))) << "written as .txt";
    EXPECT_FALSE(std::filesystem::exists(folder.file("tree.csv")));
    const std::string report = read_bytes(folder.file("tree.txt"));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // reading raw bytes keeps the "\r\n" visible.
    EXPECT_EQ(report.rfind(kel_message_utf8("cah_user_choice") + "\r\n", 0), 0u);

    // The name chosen ends up naming a folder (root may write in any
    // folder, so a read-only one would not do).
    std::filesystem::create_directories(folder.file("taken.txt"));
    message_boxes boxes;
    // With the extension added, "taken" becomes "taken.txt", the folder just created, so opening
    // it as a file fails.
    answers.push_back(folder.file("taken"));
    EXPECT_FALSE(h->save_report());
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{kel_message_utf8("error_writing")}));
}

TEST_F(cah_panel, TheDendrogramOnTheScreenMatchesItsRasterExport) {
    ASSERT_NO_FATAL_FAILURE(open(true));
    kel_wxdom* view = panel->view;
    // Refresh only marks the view for repainting; the settle after it lets the paint happen before
    // the capture.
    view->Refresh();
    settle(100);
    scratch_folder folder;
    screenshot shot("cah_dendrogram_screen");
    ASSERT_TRUE(shot.ok());
    const wxImage screen = chart_shots::client_shot(shot, view);
    if (const char* keep = std::getenv("OSTREL_SHOTS"))
        (void)screen.SaveFile(std::string(keep) + "/cah_dendrogram_client.png", wxBITMAP_TYPE_PNG);
    // The export is made at the view's client size, so both images cover the same area at the same
    // scale.
    chart_shots::expect_alike(screen, chart_shots::exported(*view, view->GetClientSize(), folder, "cah_raster"), 0.08);
}

}  // namespace param_cah_gui_test
