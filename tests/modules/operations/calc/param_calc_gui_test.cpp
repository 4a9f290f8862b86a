// The free-operations panel over a module diagram whose worker computes:
// two test parents, "Area" then "Pop", feed the module, whose formula
// "A/B" divides the first input by the second. OK without a change posts
// nothing. With the pointer, the input list's second row is dragged above
// the first: the rows read "A : Pop", "B : Area" at once, the module still
// unchanged; OK moves Pop to the first input, and since only the order
// changed, the module computes again because its saved parent positions
// differ from the panel's tree: A now names Pop.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/splitter.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <string>
#include <vector>

// First: its view helpers call utf8 before the operation tests declare theirs.
#include "tests/widgets/gui_support.h"

#include "data/calc/calc_panel.h"
#include "engine/factory/module_factory.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/module_icon.h"
#include "modules/operations/calc/mod_calc.h"
#include "modules/operations/calc/param_calc.h"
#include "modules/operations/operations_modules.h"
#include "tests/engine/gui/shown_diagram.h"
#include "tests/modules/operations/test_parents.h"

namespace param_calc_gui_test {

using namespace widgets_test;

struct calc_panel : ::testing::Test {
    tq_mod_builder builder;
    diagram_window::shown_diagram diagram;
    dg_diagicon* area_icon = nullptr;
    dg_diagicon* pop_icon = nullptr;
    dg_diagicon* calc_icon = nullptr;
    map_sharing_parent* area = nullptr;
    map_sharing_parent* pop = nullptr;
    tq_mod_calc* calc = nullptr;
    dg_param* frame = nullptr;
    tq_paramh_calc* h = nullptr;

    void SetUp() override {
        ASSERT_TRUE(builder.register_module(dg_family::data, dg_module_type::none, tq_make_module<map_sharing_parent>));
        ASSERT_TRUE(tq_register_operations_modules(builder));
        ASSERT_NO_FATAL_FAILURE(diagram.show(builder, wxPoint(700, 0), wxSize(400, 240)));
        area_icon = diagram.add(dg_family::data, dg_module_type::none, 40, 30);
        pop_icon = diagram.add(dg_family::data, dg_module_type::none, 40, 130);
        calc_icon = diagram.add(dg_family::processing, dg_module_type::calculator, 220, 80);
        ASSERT_TRUE(area_icon && pop_icon && calc_icon);
        area = static_cast<map_sharing_parent*>(area_icon->module());
        pop = static_cast<map_sharing_parent*>(pop_icon->module());
        pop->map_from = area;
        calc = static_cast<tq_mod_calc*>(calc_icon->module());
        kel_string area_name("Area"), pop_name("Pop");
        ASSERT_TRUE(area->set_name(&area_name) && pop->set_name(&pop_name));
        area->ids = {"e1", "e2", "e3", "e4", "e5", "e6"};
        area->values = {1, 2, 3, 4, 5, 6};
        pop->values = {10, 20, 5, 1, 2, 3};
        area->flags.assign(6, 0);
        calc->set_formula("A/B");
        ASSERT_TRUE(area_icon->connect_to(calc_icon));
        ASSERT_TRUE(pop_icon->connect_to(calc_icon));
        settle(50);
        ASSERT_TRUE(diagram.handler->worker_idle());
        open();
    }
    void TearDown() override {
        if (frame) frame->Destroy();
        diagram.close();
        settle(30);
    }

    void open() {
        frame = calc_icon->open_parameters();
        ASSERT_NE(frame, nullptr);
        frame->SetSize(wxRect(20, 20, 660, 460));
        settle(250);
        auto* panel = dynamic_cast<tq_param_calc*>(frame->panel);
        ASSERT_NE(panel, nullptr);
        h = dynamic_cast<tq_paramh_calc*>(panel->handler.get());
        ASSERT_NE(h, nullptr);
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
        for (dg_mod_gen* p : calc->parent_modules()) out.push_back(p);
        return out;
    }
    std::vector<double> output_values() const {
        double* v = calc->get_output_values();
        return v ? std::vector<double>(v, v + calc->value_count) : std::vector<double>{};
    }
    void press_button(int id) {
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(frame->FindWindow(id));
        frame->GetEventHandler()->ProcessEvent(event);
        settle(150);
        ASSERT_TRUE(diagram.handler->worker_idle());
    }
    // OK: the frame closes, its handler with it.
    std::vector<std::string> press_ok() {
        (void)diagram.handler->take_posted();
        press_button(dg_param_id_ok);
        frame = nullptr;
        h = nullptr;
        settle(100);
        return diagram.handler->take_posted();
    }
    static bool has(const std::vector<std::string>& posted, const char* command) {
        return std::find(posted.begin(), posted.end(), command) != posted.end();
    }
};

TEST_F(calc_panel, ShowsTheModuleAndOkUnchangedPostsNothing) {
    ASSERT_TRUE(calc->is_done());
    EXPECT_EQ(output_values(), (std::vector<double>{0.1, 0.1, 0.6, 4, 2.5, 2}));
    EXPECT_EQ(rows(), (std::vector<std::string>{"A : Area", "B : Pop"}));
    EXPECT_EQ(h->formula->formula_field()->GetValue(), "A/B");
    EXPECT_FALSE(h->unavail_zero->GetValue());
    EXPECT_FALSE(h->formula->filter_flag());
    ASSERT_EQ(h->formula->thresholds_grid()->GetNumberRows(), 2);
    EXPECT_EQ(h->formula->thresholds_grid()->GetCellValue(1, 1), "Pop");
    EXPECT_EQ(h->splitter->GetSashPosition(), 300);
    EXPECT_EQ(h->splitter->GetMinimumPaneSize(), 10);
    EXPECT_TRUE(h->splitter->GetSplitMode() == wxSPLIT_VERTICAL);
    // At least the minimum, and as large as the formula editor needs.
    EXPECT_GE(frame->panel->GetEffectiveMinSize().x, 500);
    EXPECT_GE(frame->panel->GetEffectiveMinSize().y, 300);
    EXPECT_EQ(label_faults(frame->panel), std::vector<std::string>{});
    screenshot("calc_panel");

    EXPECT_FALSE(has(press_ok(), "NEWPARAM"));
    EXPECT_EQ(inputs(), (std::vector<const dg_mod_gen*>{area, pop}));

    // A ticked box and a new formula reach the module.
    ASSERT_NO_FATAL_FAILURE(open());
    h->unavail_zero->SetValue(true);
    h->formula->formula_field()->SetValue("A*B");
    EXPECT_TRUE(has(press_ok(), "NEWPARAM"));
    EXPECT_TRUE(calc->unavail_is_zero());
    ASSERT_TRUE(calc->is_done());
    EXPECT_EQ(output_values(), (std::vector<double>{10, 40, 15, 4, 10, 18}));
    EXPECT_EQ(calc->thresholds(), (std::vector<std::string>{"", ""}));
}

TEST_F(calc_panel, DraggingBAboveAThenOkMakesANameTheOtherInput) {
    drag_in_steps(h->inputs->rows_window(), row_point(2), row_point(1, -4));
    settle(100);
    // Relabelled as soon as the drag ends; nothing reaches the module.
    EXPECT_EQ(rows(), (std::vector<std::string>{"A : Pop", "B : Area"}));
    EXPECT_EQ(h->inputs->get_item_data(1), static_cast<void*>(static_cast<kel_graph*>(pop)));
    EXPECT_EQ(inputs(), (std::vector<const dg_mod_gen*>{area, pop}));
    screenshot("calc_panel_dragged");

    // The order alone is a change: the module computes again, A is Pop.
    EXPECT_TRUE(has(press_ok(), "NEWPARAM"));
    EXPECT_EQ(inputs(), (std::vector<const dg_mod_gen*>{pop, area}));
    ASSERT_TRUE(calc->is_done());
    EXPECT_EQ(output_values(), (std::vector<double>{10, 10, 5.0 / 3, 0.25, 0.4, 0.5}));

    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(rows(), (std::vector<std::string>{"A : Pop", "B : Area"}));
}

}  // namespace param_calc_gui_test
