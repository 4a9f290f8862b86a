// The overlay panels over a module diagram whose worker computes: two maps
// of squares ("A": a large and a far small square; "B": a square inside
// A's large one and a square around A's small one) feed an inclusion, an
// intersection or, with data on B, an aggregation. With the pointer the
// input list's second row is dragged above the first and Apply pressed:
// the parents swap and the module computes again ("NEWPARAM"), keeping the
// other map's entities; the intersection lists the operator map first; the
// aggregation's choice of Count, applied, gives counts.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/radiobox.h>

#include <algorithm>
#include <string>
#include <vector>

// First: its view helpers call utf8 before the family's tests declare theirs.
#include "tests/widgets/gui_support.h"

#include "engine/factory/module_factory.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/module_icon.h"
#include "modules/spatial/overlay/mod_agreg.h"
#include "modules/spatial/overlay/mod_inclus.h"
#include "modules/spatial/overlay/mod_inters.h"
#include "modules/spatial/overlay/param_overlays.h"
#include "modules/spatial/spatial_modules.h"
#include "tests/engine/gui/shown_diagram.h"
#include "tests/modules/spatial/overlay_parents.h"
#include "widgets/lists/listdrop.h"

namespace param_overlays_gui_test {

using overlay_parents::map_source;
using overlay_parents::square;
using widgets_test::drag_in_steps;
using widgets_test::pointer;
using widgets_test::settle;
using widgets_test::settle_until;

// A numeric data module over its own map of squares.
class data_source : public map_source {
public:
    explicit data_source(dg_mod_group* group) : map_source(group, true) {}
};

struct overlay_panel : ::testing::Test {
    tq_mod_builder builder;
    diagram_window::shown_diagram diagram;
    dg_diagicon* a_icon = nullptr;
    dg_diagicon* b_icon = nullptr;
    dg_diagicon* overlay_icon = nullptr;
    map_source* a = nullptr;
    map_source* b = nullptr;
    dg_param* frame = nullptr;

    // A feeds the module first, then B (data when `data_b`).
    void build(dg_module_type type, bool data_b = false) {
        ASSERT_TRUE(builder.register_module(dg_family::map, dg_module_type::none, tq_make_module<map_source>));
        ASSERT_TRUE(builder.register_module(dg_family::data, dg_module_type::none, tq_make_module<data_source>));
        ASSERT_TRUE(tq_register_spatial_modules(builder));
        ASSERT_NO_FATAL_FAILURE(diagram.show(builder, wxPoint(700, 0), wxSize(400, 240)));
        a_icon = diagram.add(dg_family::map, dg_module_type::none, 40, 30);
        b_icon = diagram.add(data_b ? dg_family::data : dg_family::map, dg_module_type::none, 40, 130);
        overlay_icon = diagram.add(dg_family::processing, type, 220, 80);
        ASSERT_TRUE(a_icon && b_icon && overlay_icon);
        a = static_cast<map_source*>(a_icon->module());
        b = static_cast<map_source*>(b_icon->module());
        kel_string an("A"), bn("B");
        ASSERT_TRUE(a->set_name(&an) && b->set_name(&bn));
        a->shapes = {square("A1", 0, 0, 10), square("A2", 30, 30, 1)};
        b->shapes = {square("B1", 2, 2, 1), square("B2", 28, 28, 5)};
        b->values = {4, 6};
        ASSERT_TRUE(a_icon->connect_to(overlay_icon));
        ASSERT_TRUE(b_icon->connect_to(overlay_icon));
        ASSERT_TRUE(diagram.wait());
        diagram.handler->run_module(module());
        ASSERT_TRUE(diagram.wait());
        ASSERT_TRUE(module()->is_done()) << ::testing::PrintToString(overlay_parents::messages_of(*module()));
        frame = overlay_icon->open_parameters();
        ASSERT_NE(frame, nullptr);
        frame->SetPosition(wxPoint(20, 20));
        settle(250);
    }
    void TearDown() override {
        if (frame) frame->Destroy();
        diagram.close();
        settle(30);
    }
    tq_mod_gen* module() const { return static_cast<tq_mod_gen*>(overlay_icon->module()); }
    template <class H>
    H* handler() const {
        return frame && frame->panel ? dynamic_cast<H*>(frame->panel->handler.get()) : nullptr;
    }
    std::vector<std::string> rows(kel_listdrop* list) const {
        std::vector<std::string> out;
        for (long i = 0; i < list->GetItemCount(); ++i) out.push_back(list->GetItemText(i).utf8_string());
        return out;
    }
    wxPoint row_point(kel_listdrop* list, long row, int dy = 0) const {
        wxRect r;
        EXPECT_TRUE(list->GetItemRect(row - 1, r));
        return wxPoint(30, r.y + r.height / 2 + dy);
    }
    std::vector<const dg_mod_gen*> parents() const {
        std::vector<const dg_mod_gen*> out;
        for (dg_mod_gen* p : module()->parent_modules()) out.push_back(p);
        return out;
    }
    // Apply pressed through the display server; true once the module has
    // computed again.
    bool press_apply() {
        (void)diagram.handler->take_posted();
        pointer p;
        wxWindow* apply = frame->FindWindow(dg_param_id_apply);
        EXPECT_NE(apply, nullptr);
        if (!apply) return false;
        p.click(apply, wxPoint(6, 6));
        if (!settle_until([&] { return diagram.handler->worker_idle() && module()->is_done(); }, 10000)) return false;
        const std::vector<std::string> posted = diagram.handler->take_posted();
        return std::find(posted.begin(), posted.end(), "NEWPARAM") != posted.end();
    }
};

TEST_F(overlay_panel, InclusionRowDraggedUpAndAppliedSwapsContainerAndContained) {
    ASSERT_NO_FATAL_FAILURE(build(dg_module_type::inclusion));
    EXPECT_EQ(overlay_parents::ids_of(module()->get_output_map()), (std::set<std::string>{"B1"}));
    auto* h = handler<tq_paramh_inclus>();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(rows(h->inputs), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(h->operation->GetSelection(), 0);
    EXPECT_FALSE(h->partial->GetValue());
    widgets_test::screenshot("inclusion_panel_loaded");

    drag_in_steps(h->inputs->rows_window(), row_point(h->inputs, 2), row_point(h->inputs, 1, -4));
    ASSERT_TRUE(settle_until([&] { return rows(h->inputs).front() == "B"; }));
    EXPECT_EQ(parents(), (std::vector<const dg_mod_gen*>{a, b}));  // not before Apply
    ASSERT_TRUE(press_apply());
    EXPECT_EQ(parents(), (std::vector<const dg_mod_gen*>{b, a}));
    EXPECT_EQ(overlay_parents::ids_of(module()->get_output_map()), (std::set<std::string>{"A2"}));
    widgets_test::screenshot("inclusion_panel_swapped");
}

TEST_F(overlay_panel, IntersectionListsTheOperatorFirstAndSwapsOnApply) {
    ASSERT_NO_FATAL_FAILURE(build(dg_module_type::intersection));
    // B1 lies in A1, B2 around A2: every entity of the target meets.
    EXPECT_EQ(overlay_parents::ids_of(module()->get_output_map()), (std::set<std::string>{"A1", "A2"}));
    auto* h = handler<tq_paramh_inters>();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(rows(h->inputs), (std::vector<std::string>{"B", "A"}));
    drag_in_steps(h->inputs->rows_window(), row_point(h->inputs, 2), row_point(h->inputs, 1, -4));
    ASSERT_TRUE(settle_until([&] { return rows(h->inputs).front() == "A"; }));
    ASSERT_TRUE(press_apply());
    EXPECT_EQ(parents(), (std::vector<const dg_mod_gen*>{b, a}));
    EXPECT_EQ(overlay_parents::ids_of(module()->get_output_map()), (std::set<std::string>{"B1", "B2"}));
}

TEST_F(overlay_panel, AggregationChoiceOfCountRecomputes) {
    // The data squares B1 (4) in A1; B2 is no part of any zone.
    ASSERT_NO_FATAL_FAILURE(build(dg_module_type::aggregation, true));
    auto* agreg = static_cast<tq_mod_agreg*>(module());
    ASSERT_NE(agreg->get_output_values(), nullptr);
    EXPECT_DOUBLE_EQ(agreg->get_output_values()[0], 4.0);
    auto* h = handler<tq_paramh_agreg>();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->choice->GetSelection(), 0);
    EXPECT_EQ(h->choice->GetCount(), 3u);
    h->choice->SetSelection(2);
    ASSERT_TRUE(press_apply());
    EXPECT_EQ(agreg->agreg_type(), tq_agreg_type::count);
    ASSERT_NE(agreg->get_output_values(), nullptr);
    EXPECT_DOUBLE_EQ(agreg->get_output_values()[0], 1.0);
    EXPECT_EQ(agreg->get_output_unavailable()[1], 1);
}

}  // namespace param_overlays_gui_test
