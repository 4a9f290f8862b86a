// The pole panels over a module diagram whose worker computes: a map of
// five squares feeds a poles selection, whose poles get a weight each
// (a small weights module) and, with the map, feed a polarisation. With
// the pointer three rows of the poles list are ticked and Apply pressed:
// three poles. The polarisation, switched to qualitative data labelled by
// identifier and applied, lists its classes' counts. A change of output
// type while the polarisation feeds another module, and a placed point
// whose identifier is already in the list, are refused with their message.
#include <gtest/gtest.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <string>
#include <vector>

// First: its view helpers call utf8 before the family's tests declare theirs.
#include "tests/widgets/gui_support.h"

#include "base/text/messages.h"
#include "engine/factory/module_factory.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/module_icon.h"
#include "modules/spatial/poles/mod_polar.h"
#include "modules/spatial/poles/mod_select.h"
#include "modules/spatial/poles/param_poles.h"
#include "modules/spatial/spatial_modules.h"
#include "tests/engine/gui/shown_diagram.h"
#include "tests/modules/spatial/overlay_parents.h"
#include "widgets/lists/listdrop.h"

namespace param_poles_gui_test {

using overlay_parents::map_source;
using overlay_parents::square;
using overlay_parents::unit_weights;
using widgets_test::pointer;
using widgets_test::settle;
using widgets_test::settle_until;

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

std::string text_of(const char* key) { return kel_message_utf8(key); }

struct poles_panels : ::testing::Test {
    tq_mod_builder builder;
    diagram_window::shown_diagram diagram;
    dg_diagicon* map_icon = nullptr;
    dg_diagicon* select_icon = nullptr;
    dg_diagicon* weights_icon = nullptr;
    dg_diagicon* polar_icon = nullptr;
    dg_param* frame = nullptr;

    void SetUp() override {
        ASSERT_TRUE(builder.register_module(dg_family::map, dg_module_type::none, tq_make_module<map_source>));
        ASSERT_TRUE(builder.register_module(dg_family::data, dg_module_type::none, tq_make_module<unit_weights>));
        ASSERT_TRUE(tq_register_spatial_modules(builder));
        ASSERT_NO_FATAL_FAILURE(diagram.show(builder, wxPoint(700, 0), wxSize(500, 240)));
        map_icon = diagram.add(dg_family::map, dg_module_type::none, 30, 30);
        select_icon = diagram.add(dg_family::processing, dg_module_type::pole_selection, 130, 30);
        weights_icon = diagram.add(dg_family::data, dg_module_type::none, 230, 30);
        polar_icon = diagram.add(dg_family::processing, dg_module_type::polarisation, 330, 100);
        ASSERT_TRUE(map_icon && select_icon && weights_icon && polar_icon);
        auto* map = static_cast<map_source*>(map_icon->module());
        for (int i = 0; i < 5; ++i) map->shapes.push_back(square(std::string(1, char('A' + i)), i * 10.0, 0, 2));
        ASSERT_TRUE(map_icon->connect_to(select_icon) && select_icon->connect_to(weights_icon));
        ASSERT_TRUE(map_icon->connect_to(polar_icon) && weights_icon->connect_to(polar_icon));
        ASSERT_TRUE(diagram.wait());
        // The first compute fails (no pole yet) but gives the candidates.
        diagram.handler->run_module(select());
        ASSERT_TRUE(diagram.wait());
        ASSERT_EQ(select()->parent_entities().size(), 5u);
    }
    void TearDown() override {
        if (frame) frame->Destroy();
        diagram.close();
        settle(30);
    }
    tq_mod_select* select() const { return static_cast<tq_mod_select*>(select_icon->module()); }
    tq_mod_polar* polar() const { return static_cast<tq_mod_polar*>(polar_icon->module()); }
    void open(dg_diagicon* icon) {
        frame = icon->open_parameters();
        ASSERT_NE(frame, nullptr);
        frame->SetPosition(wxPoint(20, 20));
        settle(250);
    }
    template <class H>
    H* handler() const {
        return frame && frame->panel ? dynamic_cast<H*>(frame->panel->handler.get()) : nullptr;
    }
    bool press(int id, dg_mod_gen* computed) {
        pointer p;
        wxWindow* button = frame->FindWindow(id);
        EXPECT_NE(button, nullptr);
        if (!button) return false;
        p.click(button, wxPoint(6, 6));
        return settle_until([&] { return diagram.handler->worker_idle() && computed->is_done(); }, 10000);
    }
};

TEST_F(poles_panels, ThreeTicksMakeThreePolesAndTheQualitativeFormCountsThem) {
    ASSERT_NO_FATAL_FAILURE(open(select_icon));
    auto* h = handler<tq_paramh_select>();
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->poles->GetItemCount(), 5);
    EXPECT_TRUE(h->poles->IsEnabled() && h->poles->IsShownOnScreen());
    // Rows B, C, E ticked with the pointer.
    pointer p;
    for (const long row : {1L, 2L, 4L}) {
        wxRect r;
        ASSERT_TRUE(h->poles->GetItemRect(row, r));
        p.click(h->poles->rows_window(), wxPoint(30, r.y + r.height / 2));
        settle(60);
    }
    ASSERT_TRUE(settle_until([&] { return h->form.ticked_poles() == 3; }));
    EXPECT_EQ(h->poles_count->GetLabel(), "3");
    widgets_test::screenshot("poles_selection_ticked");
    ASSERT_TRUE(press(dg_param_id_apply, select()));
    EXPECT_EQ(select()->poles(), (std::unordered_set<std::string>{"B", "C", "E"}));
    ASSERT_NE(select()->get_output_map(), nullptr);
    EXPECT_EQ(select()->get_output_map()->count(), 3u);
    frame->Destroy();
    frame = nullptr;
    settle(60);

    ASSERT_NO_FATAL_FAILURE(open(polar_icon));
    auto* ph = handler<tq_paramh_polar>();
    ASSERT_NE(ph, nullptr);
    EXPECT_FALSE(ph->label->IsEnabled());
    ph->type->SetSelection(1);
    wxCommandEvent chosen(wxEVT_RADIOBOX, tq_polar_id_type);
    chosen.SetInt(1);
    chosen.SetEventObject(ph->type);
    ph->type->GetEventHandler()->ProcessEvent(chosen);
    EXPECT_TRUE(ph->label->IsEnabled());
    ph->label->SetSelection(0);
    ASSERT_TRUE(press(dg_param_id_apply, polar()));
    EXPECT_EQ(polar()->output_type(), dg_data_type::qualitative);
    // A and B go to B, C and D to C, E to E.
    ASSERT_TRUE(settle_until([&] { return !ph->result->GetValue().empty(); }));
    EXPECT_EQ(ph->result->GetValue().utf8_string(),
              "Pole 'B' : 2 elements\nPole 'C' : 2 elements\nPole 'E' : 1 element\n");
    widgets_test::screenshot("polarisation_counts");
}

TEST_F(poles_panels, TypeChangeWithAChildAndADuplicatePointAreRefused) {
    // The polarisation feeds another polarisation: its type stays.
    dg_diagicon* child = diagram.add(dg_family::processing, dg_module_type::polarisation, 430, 160);
    ASSERT_TRUE(child && polar_icon->connect_to(child));
    ASSERT_TRUE(diagram.wait());
    ASSERT_NO_FATAL_FAILURE(open(polar_icon));
    auto* ph = handler<tq_paramh_polar>();
    ASSERT_NE(ph, nullptr);
    ph->type->SetSelection(1);
    {
        message_boxes boxes;
        EXPECT_FALSE(ph->validate());
        EXPECT_EQ(boxes.texts, std::vector<std::string>{text_of("output_not_leaf")});
    }
    ph->type->SetSelection(0);
    ph->exponent->ChangeValue("2,5");
    EXPECT_TRUE(ph->validate());
    frame->Destroy();
    frame = nullptr;
    settle(60);

    // Without parent the points page is the one shown; a point placed with
    // an identifier already listed is refused.
    dg_diagicon* alone = diagram.add(dg_family::processing, dg_module_type::pole_selection, 30, 160);
    ASSERT_TRUE(alone);
    ASSERT_NO_FATAL_FAILURE(open(alone));
    auto* h = handler<tq_paramh_select>();
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->points->IsShownOnScreen());
    EXPECT_FALSE(h->poles->IsEnabled());
    const kel_string id("P1"), name("Port");
    EXPECT_TRUE(h->add_picked_pole(kel_vector(3, 4), &id, &name));
    ASSERT_EQ(h->points->GetItemCount(), 1);
    EXPECT_EQ(h->points->GetItemText(0).utf8_string(), "Port (P1) : x=3, y=4");
    {
        message_boxes boxes;
        EXPECT_FALSE(h->add_picked_pole(kel_vector(5, 5), &id, &name));
        EXPECT_EQ(boxes.texts, std::vector<std::string>{text_of("uid_tqsel_bad_id")});
    }
    EXPECT_EQ(h->points->GetItemCount(), 1);
    widgets_test::screenshot("poles_selection_points");
}

}  // namespace param_poles_gui_test
