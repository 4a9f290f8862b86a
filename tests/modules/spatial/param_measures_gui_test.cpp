// The panels of the distance and matrix modules over a module diagram whose
// worker computes. Minimum distance: maps A and B feed it; the input list's
// second row dragged above the first and Apply pressed make B the target
// and the module computes again, then the check box "Compute from
// centroids", clicked and applied, measures from the centroids. Flying
// distance: its check box, clicked off and applied, measures between
// outlines. Matrix operations over the flying distance: Difference chosen
// and applied folds the symmetric matrix to zeros. The flying distance's
// own data sheet, and the fold's: their pairs as rows.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// First: its view helpers call utf8 before the family's tests declare theirs.
#include "tests/widgets/gui_support.h"

#include "base/containers/hash_container.h"
#include "data/sheet/sheet_displayer.h"
#include "data/sheet/sheet_table.h"
#include "data/sources/table_values.h"
#include "engine/factory/module_factory.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/module_icon.h"
#include "modules/spatial/measures/mod_flydist.h"
#include "modules/spatial/measures/mod_matope.h"
#include "modules/spatial/measures/mod_mindist.h"
#include "modules/spatial/measures/param_measures.h"
#include "modules/spatial/spatial_modules.h"
#include "tests/engine/gui/shown_diagram.h"
#include "tests/modules/spatial/overlay_parents.h"
#include "widgets/lists/listdrop.h"

namespace param_measures_gui_test {

using overlay_parents::map_source;
using overlay_parents::point;
using overlay_parents::square;
using widgets_test::drag_in_steps;
using widgets_test::pointer;
using widgets_test::settle;
using widgets_test::settle_until;

double cell(const tq_mod_gen* m, const char* a, const char* b) {
    const kel_hash_container* matrix = const_cast<tq_mod_gen*>(m)->get_output_matrix();
    const kel_string ia(a), ib(b);
    kel_owned<kel_string> key(kel_make_matrix_key(&ia, &ib));
    const auto* v = matrix ? static_cast<const double*>(matrix->get_object_key(key.get())) : nullptr;
    return v ? *v : -1.0;
}

struct measures_panel : ::testing::Test {
    tq_mod_builder builder;
    diagram_window::shown_diagram diagram;
    map_source* a = nullptr;
    map_source* b = nullptr;
    dg_diagicon* edited = nullptr;
    dg_param* frame = nullptr;

    void SetUp() override {
        ASSERT_TRUE(builder.register_module(dg_family::map, dg_module_type::none, tq_make_module<map_source>));
        ASSERT_TRUE(tq_register_spatial_modules(builder));
        ASSERT_NO_FATAL_FAILURE(diagram.show(builder, wxPoint(700, 0), wxSize(400, 240)));
    }
    dg_diagicon* add_map(const char* name, std::vector<overlay_parents::shape> shapes, int y, map_source*& out) {
        dg_diagicon* icon = diagram.add(dg_family::map, dg_module_type::none, 40, y);
        EXPECT_NE(icon, nullptr);
        if (!icon) return nullptr;
        out = static_cast<map_source*>(icon->module());
        kel_string label(name);
        EXPECT_TRUE(out->set_name(&label));
        out->shapes = std::move(shapes);
        return icon;
    }
    // Runs the module of the icon and opens its panel.
    void open(dg_diagicon* icon) {
        edited = icon;
        ASSERT_TRUE(diagram.wait());
        diagram.handler->run_module(module());
        ASSERT_TRUE(diagram.wait());
        ASSERT_TRUE(module()->is_done()) << ::testing::PrintToString(overlay_parents::messages_of(*module()));
        frame = icon->open_parameters();
        ASSERT_NE(frame, nullptr);
        frame->SetPosition(wxPoint(20, 20));
        settle(250);
    }
    void TearDown() override {
        if (frame) frame->Destroy();
        diagram.close();
        settle(30);
    }
    tq_mod_gen* module() const { return static_cast<tq_mod_gen*>(edited->module()); }
    template <class H>
    H* handler() const {
        return frame && frame->panel ? dynamic_cast<H*>(frame->panel->handler.get()) : nullptr;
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
    void click(wxCheckBox* box) {
        pointer p;
        p.click(box, wxPoint(8, box->GetSize().y / 2));
    }
};

TEST_F(measures_panel, MinimumDistanceRowsSwappedAndCentroidsApplied) {
    // A: a square at 3 from B's point; B: that point and a far one.
    dg_diagicon* ai = add_map("A", {square("A1", 0, 0, 2)}, 30, a);
    dg_diagicon* bi = add_map("B", {point("B1", 5, 1), point("B2", 50, 1)}, 130, b);
    dg_diagicon* mi = diagram.add(dg_family::processing, dg_module_type::minimum_distance, 220, 80);
    ASSERT_TRUE(ai && bi && mi && ai->connect_to(mi) && bi->connect_to(mi));
    ASSERT_NO_FATAL_FAILURE(open(mi));
    auto* mindist = static_cast<tq_mod_mindist*>(module());
    ASSERT_EQ(mindist->value_count, 1u);
    EXPECT_DOUBLE_EQ(mindist->get_output_values()[0], 3.0);
    auto* h = handler<tq_paramh_mindist>();
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->inputs->GetItemCount(), 2);
    EXPECT_EQ(h->inputs->GetItemText(0).utf8_string(), "A");
    EXPECT_FALSE(h->centroid->GetValue());

    wxRect first, second;
    ASSERT_TRUE(h->inputs->GetItemRect(0, first) && h->inputs->GetItemRect(1, second));
    drag_in_steps(h->inputs->rows_window(), wxPoint(30, second.y + second.height / 2),
                  wxPoint(30, first.y + first.height / 2 - 4));
    ASSERT_TRUE(settle_until([&] { return h->inputs->GetItemText(0).utf8_string() == "B"; }));
    ASSERT_TRUE(press_apply());
    // B is the target now: its two points, at 3 and at 48 from A's square.
    EXPECT_EQ(mindist->parent_modules().first(), b);
    ASSERT_EQ(mindist->get_output_map(), b->get_output_map());
    ASSERT_EQ(mindist->value_count, 2u);
    EXPECT_DOUBLE_EQ(mindist->get_output_values()[0], 3.0);
    EXPECT_DOUBLE_EQ(mindist->get_output_values()[1], 48.0);

    // Back to A as the target, measured from the square's centroid (1, 1).
    drag_in_steps(h->inputs->rows_window(), wxPoint(30, second.y + second.height / 2),
                  wxPoint(30, first.y + first.height / 2 - 4));
    ASSERT_TRUE(settle_until([&] { return h->inputs->GetItemText(0).utf8_string() == "A"; }));
    click(h->centroid);
    ASSERT_TRUE(settle_until([&] { return h->centroid->GetValue(); }));
    ASSERT_TRUE(press_apply());
    EXPECT_TRUE(mindist->take_centroid);
    ASSERT_EQ(mindist->value_count, 1u);
    EXPECT_DOUBLE_EQ(mindist->get_output_values()[0], 4.0);
    widgets_test::screenshot("mindist_panel_applied");
}

TEST_F(measures_panel, FlyingDistanceCheckBoxAndMatrixOperationChoice) {
    dg_diagicon* ai = add_map("A", {square("A1", 0, 0, 2), square("A2", 5, 0, 2)}, 30, a);
    dg_diagicon* fi = diagram.add(dg_family::processing, dg_module_type::flying_distance, 220, 30);
    dg_diagicon* oi = diagram.add(dg_family::processing, dg_module_type::matrix_operations, 220, 130);
    ASSERT_TRUE(ai && fi && oi && ai->connect_to(fi) && fi->connect_to(oi));
    ASSERT_NO_FATAL_FAILURE(open(fi));
    EXPECT_DOUBLE_EQ(cell(module(), "A1", "A2"), 5.0);  // between centroids
    auto* h = handler<tq_paramh_flydist>();
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->centroid->GetValue());
    click(h->centroid);
    ASSERT_TRUE(settle_until([&] { return !h->centroid->GetValue(); }));
    ASSERT_TRUE(press_apply());
    EXPECT_FALSE(static_cast<tq_mod_flydist*>(module())->take_centroid);
    EXPECT_DOUBLE_EQ(cell(module(), "A1", "A2"), 3.0);  // between outlines
    frame->Destroy();
    frame = nullptr;
    settle(50);

    ASSERT_NO_FATAL_FAILURE(open(oi));
    EXPECT_DOUBLE_EQ(cell(module(), "A2", "A1"), 6.0);  // 3 each way
    auto* o = handler<tq_paramh_matope>();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->operation->GetSelection(), 0);
    o->operation->SetSelection(1);
    ASSERT_TRUE(press_apply());
    EXPECT_FALSE(static_cast<tq_mod_matope*>(module())->is_sum);
    EXPECT_DOUBLE_EQ(cell(module(), "A2", "A1"), 0.0);
    widgets_test::screenshot("matope_panel_applied");
}

// The matrices' own sheets, as their panes show them: each module is the
// key holder of its sheet, its n x n pairs the rows in entity order (C,
// A, B), named in column 0 ("C>A"), its cells column 1: the flying
// distance, and the matrix operations' sum below it.
TEST(measures_sheet, FlyingDistanceAndItsFoldEachInASheetOfItsOwn) {
    owned_group g;
    auto* map = overlay_parents::make_in<map_source>(g.get());
    auto* fly = overlay_parents::make_in<tq_mod_flydist>(g.get());
    auto* fold = overlay_parents::make_in<tq_mod_matope>(g.get());
    ASSERT_TRUE(map && fly && fold);
    map->shapes = {point("C", 0, 0), point("A", 3, 4), point("B", 0, 4)};
    ASSERT_TRUE(overlay_parents::link(map, fly) && overlay_parents::link(fly, fold));
    ASSERT_TRUE(overlay_parents::run_ok(fly) && overlay_parents::run_ok(fold));

    auto* window = new wxFrame(nullptr, wxID_ANY, "sheets", wxPoint(0, 0), wxSize(400, 400));
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    auto* distances = new kel_sheet_displayer(window, wxID_ANY);
    auto* sums = new kel_sheet_displayer(window, wxID_ANY);
    sizer->Add(distances, 1, wxEXPAND);
    sizer->Add(sums, 1, wxEXPAND);
    window->SetSizer(sizer);
    window->Show();
    fly->attach_displayer(distances, true);
    fold->attach_displayer(sums, true);
    settle(20);
    const auto column = [](kel_sheet_displayer* sheet, std::uint32_t c) {
        std::vector<std::string> texts;
        for (std::uint32_t r = 0; r < sheet->cells().row_count(); ++r) texts.emplace_back(sheet->cells().text(r, c));
        return texts;
    };
    const std::vector<std::string> pairs = {"C>C", "C>A", "C>B", "A>C", "A>A", "A>B", "B>C", "B>A", "B>B"};
    EXPECT_EQ(distances->row_count(), 9u);
    EXPECT_EQ(column(distances, 0), pairs);
    EXPECT_EQ(column(distances, 1), (std::vector<std::string>{"0", "5", "4", "5", "0", "3", "4", "3", "0"}));
    // The sum names each pair later>earlier.
    EXPECT_EQ(sums->row_count(), 9u);
    EXPECT_EQ(column(sums, 0), pairs);
    EXPECT_EQ(column(sums, 1), (std::vector<std::string>{"0", "----", "----", "10", "0", "----", "8", "6", "0"}));
    // The sheets kept the map's entity order, not that of the names.
    const kel_list* entities = map->get_output_entities();
    ASSERT_TRUE(entities);
    std::vector<std::string> order;
    for (const kel_vect_object* o : kel_list_view<const kel_vect_object>(entities))
        order.push_back(o->entity_key()->to_utf8());
    EXPECT_EQ(order, (std::vector<std::string>{"C", "A", "B"}));
    widgets_test::screenshot("measures_sheets");
    distances->detach_all();
    sums->detach_all();
    window->Destroy();
    settle(20);
}

}  // namespace param_measures_gui_test
