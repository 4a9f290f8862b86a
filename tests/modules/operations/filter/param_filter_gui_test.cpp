// The filter panel over a module diagram whose worker computes: two test
// parents, "Area" then "Pop", feed a filter whose formula "A>3.5" keeps the
// entities by the first input's values. With the pointer, the entries
// list's second row is dragged above the first: the rows read "A : Pop",
// "B : Area"; OK moves Pop to the first input, and since only the order
// changed, the module computes again because its saved parent positions
// differ from the panel's tree: A now names Pop. The operator lists enable
// the fields as the user picks operators, and the Text page is refused on
// numeric inputs.
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>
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
#include "modules/operations/filter/mod_filter.h"
#include "modules/operations/filter/param_filter.h"
#include "modules/operations/operations_modules.h"
#include "tests/engine/gui/shown_diagram.h"
#include "tests/modules/operations/test_parents.h"

namespace param_filter_gui_test {

namespace {

using namespace widgets_test;

struct filter_panel : ::testing::Test {
    tq_mod_builder builder;
    diagram_window::shown_diagram diagram;
    dg_diagicon* area_icon = nullptr;
    dg_diagicon* pop_icon = nullptr;
    dg_diagicon* filter_icon = nullptr;
    map_sharing_parent* area = nullptr;
    map_sharing_parent* pop = nullptr;
    tq_mod_filter* filter = nullptr;
    dg_param* frame = nullptr;
    tq_paramh_filter* h = nullptr;

    void SetUp() override {
        ASSERT_TRUE(builder.register_module(dg_family::data, dg_module_type::none, tq_make_module<map_sharing_parent>));
        ASSERT_TRUE(tq_register_operations_modules(builder));
        ASSERT_NO_FATAL_FAILURE(diagram.show(builder, wxPoint(700, 0), wxSize(400, 240)));
        area_icon = diagram.add(dg_family::data, dg_module_type::none, 40, 30);
        pop_icon = diagram.add(dg_family::data, dg_module_type::none, 40, 130);
        filter_icon = diagram.add(dg_family::processing, dg_module_type::filter, 220, 80);
        ASSERT_TRUE(area_icon && pop_icon && filter_icon);
        area = static_cast<map_sharing_parent*>(area_icon->module());
        pop = static_cast<map_sharing_parent*>(pop_icon->module());
        pop->map_from = area;
        filter = static_cast<tq_mod_filter*>(filter_icon->module());
        kel_string area_name("Area"), pop_name("Pop");
        ASSERT_TRUE(area->set_name(&area_name) && pop->set_name(&pop_name));
        area->ids = {"e1", "e2", "e3", "e4", "e5", "e6"};
        area->values = {1, 2, 3, 4, 5, 6};
        pop->values = {10, 20, 5, 1, 2, 3};
        area->flags.assign(6, 0);
        filter->set_formula("A>3.5");
        filter->set_output_map(false);
        ASSERT_TRUE(area_icon->connect_to(filter_icon));
        ASSERT_TRUE(pop_icon->connect_to(filter_icon));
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
        frame = filter_icon->open_parameters();
        ASSERT_NE(frame, nullptr);
        frame->SetSize(wxRect(20, 20, 660, 460));
        settle(250);
        auto* panel = dynamic_cast<tq_param_filter*>(frame->panel);
        ASSERT_NE(panel, nullptr);
        h = dynamic_cast<tq_paramh_filter*>(panel->handler.get());
        ASSERT_NE(h, nullptr);
    }

    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (long i = 0; i < h->entries->GetItemCount(); ++i) out.push_back(h->entries->GetItemText(i).utf8_string());
        return out;
    }
    wxPoint row_point(long row, int dy = 0) const {
        wxRect r;
        EXPECT_TRUE(h->entries->GetItemRect(row - 1, r));
        return wxPoint(30, r.y + r.height / 2 + dy);
    }
    std::vector<const dg_mod_gen*> inputs() const {
        std::vector<const dg_mod_gen*> out;
        for (dg_mod_gen* p : filter->parent_modules()) out.push_back(p);
        return out;
    }
    std::vector<double> output_values() const {
        double* v = filter->get_output_values();
        return v ? std::vector<double>(v, v + filter->value_count) : std::vector<double>{};
    }
    void press_button(int id) {
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(frame->FindWindow(id));
        frame->GetEventHandler()->ProcessEvent(event);
        settle(150);
        ASSERT_TRUE(diagram.handler->worker_idle());
    }
    void choose_operator(std::size_t row, tq_filter_operator op) {
        wxChoice* list = h->operator_lists[row - 1];
        list->SetSelection(static_cast<int>(op));
        wxCommandEvent event(wxEVT_CHOICE, list->GetId());
        event.SetEventObject(list);
        event.SetInt(static_cast<int>(op));
        list->GetEventHandler()->ProcessEvent(event);
        settle(20);
    }
};

TEST_F(filter_panel, DraggingBAboveAThenOkMakesANameTheOtherInput) {
    ASSERT_TRUE(filter->is_done());
    EXPECT_EQ(output_values(), (std::vector<double>{4, 5, 6}));
    EXPECT_EQ(h->notebook->GetSelection(), 0);
    EXPECT_EQ(rows(), (std::vector<std::string>{"A : Area", "B : Pop"}));
    EXPECT_EQ(h->formula->formula_field()->GetValue(), "A>3.5");
    ASSERT_EQ(h->formula->thresholds_grid()->GetNumberRows(), 2);
    EXPECT_EQ(h->formula->thresholds_grid()->GetCellValue(0, 2), "1");
    screenshot("filter_panel_numeric");

    drag_in_steps(h->entries->rows_window(), row_point(2), row_point(1, -4));
    settle(100);
    EXPECT_EQ(rows(), (std::vector<std::string>{"A : Pop", "B : Area"}));
    EXPECT_EQ(h->entries->get_item_data(1), static_cast<void*>(static_cast<kel_graph*>(pop)));
    // Nothing reaches the module before OK.
    EXPECT_EQ(inputs(), (std::vector<const dg_mod_gen*>{area, pop}));
    screenshot("filter_panel_dragged");

    (void)diagram.handler->take_posted();
    press_button(dg_param_id_ok);
    frame = nullptr;  // closed by OK, its handler with it
    settle(100);
    // The order alone is a change: the module computed again.
    const std::vector<std::string> posted = diagram.handler->take_posted();
    EXPECT_NE(std::find(posted.begin(), posted.end(), "NEWPARAM"), posted.end());
    EXPECT_EQ(inputs(), (std::vector<const dg_mod_gen*>{pop, area}));
    ASSERT_TRUE(filter->is_done());
    // A is Pop now: its values above 3.5 are kept, and passed on.
    EXPECT_EQ(output_values(), (std::vector<double>{10, 20, 5}));
    EXPECT_EQ(filter->thresholds(), (std::vector<std::string>{"1", "1"}));

    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(rows(), (std::vector<std::string>{"A : Pop", "B : Area"}));
    EXPECT_EQ(h->input_lists[0]->GetString(0), "A : Pop");
}

TEST_F(filter_panel, OperatorsEnableTheirFieldsAndTheTextPageIsRefusedOnNumbers) {
    // Numeric inputs: the text page's controls are disabled.
    EXPECT_FALSE(h->value_fields[0]->IsThisEnabled());
    EXPECT_FALSE(h->compared_box->IsThisEnabled());
    EXPECT_TRUE(h->formula->IsThisEnabled());
    // The operator lists show the eleven operators, "-" first.
    ASSERT_EQ(h->operator_lists[0]->GetCount(), 11u);
    EXPECT_EQ(h->operator_lists[0]->GetString(0), "-");
    EXPECT_EQ(h->operator_lists[0]->GetString(7), "in the interval");
    struct step {
        tq_filter_operator op;
        bool value, upper;
    };
    for (const step& s :
         {step{tq_filter_operator::inside, true, true}, step{tq_filter_operator::equal, true, false},
          step{tq_filter_operator::outside, true, true}, step{tq_filter_operator::none, false, false}}) {
        SCOPED_TRACE(tq_filter_operator_symbol(s.op));
        choose_operator(3, s.op);
        EXPECT_EQ(h->value_fields[2]->IsThisEnabled(), s.value);
        EXPECT_EQ(h->upper_fields[2]->IsThisEnabled(), s.upper);
    }
    std::vector<std::string> shown;
    h->message_hook = [&](const wxString& text) { shown.push_back(text.utf8_string()); };
    h->notebook->SetSelection(1);
    h->value_fields[1]->ChangeValue("a \"b\"");
    settle(50);
    screenshot("filter_panel_text");
    press_button(dg_param_id_ok);
    EXPECT_EQ(shown, (std::vector<std::string>{"There is a quote (\") in a text",
                                               "Text filter is not allowed on data from parent modules"}));
    EXPECT_TRUE(frame->IsShown()) << "a refused panel stays open";
    EXPECT_EQ(filter->formula(), std::optional<std::string>("A>3.5"));
    EXPECT_TRUE(filter->filter_num());
}

}  // namespace

}  // namespace param_filter_gui_test
