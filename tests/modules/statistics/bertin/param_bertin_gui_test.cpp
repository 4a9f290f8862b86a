// The Bertin panel over a module diagram whose worker computes: three
// numeric data modules of one map feed the matrix. The chart shows the
// module's orders; a run moved with the pointer and five groups chosen in
// the combo, OK writes `col_id` in display order and the groups follow;
// zoom stops at 10; a malformed tree shows "err_bert_filling"; the print
// page holds a picture of at most 600 pixels that pngcheck and xmllint
// accept.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/msgdlg.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/widgets/gui_support.h"

#include "base/tree/data_tree.h"
#include "engine/factory/module_factory.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/module_icon.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/statistics/bertin/bertin_chart.h"
#include "modules/statistics/bertin/mod_bertin.h"
#include "modules/statistics/bertin/param_bertin.h"
#include "modules/statistics/statistics_modules.h"
#include "tests/engine/gui/shown_diagram.h"
#include "tests/modules/operations/test_parents.h"
#include "tests/support/scratch_folder.h"

namespace param_bertin_gui_test {

using namespace widgets_test;
using ints = std::vector<std::int32_t>;
using texts = std::vector<std::string>;

// Row k holds the values of module V(k + 1), one per column. The first row's length sets how many
// ids open() makes, and the other modules borrow that map, so the rows must stay equally long.
const std::vector<std::vector<double>> lines = {
    {1, 2, 4, 8, 3, 5, 9, 6, 7, 2}, {2, 1, 3, 7, 6, 4, 2, 5, 1, 9}, {5, 3, 2, 2, 8, 1, 6, 4, 3, 3}};

// Each test calls open() itself, inside ASSERT_NO_FATAL_FAILURE: a failed ASSERT in a helper
// returns from the helper only, and the test would go on with null pointers.
struct bertin_panel : ::testing::Test {
    tq_mod_builder builder;
    diagram_window::shown_diagram diagram;
    std::vector<map_sharing_parent*> parents;
    dg_diagicon* bertin_icon = nullptr;
    tq_mod_bertin* bertin = nullptr;
    dg_param* frame = nullptr;
    tq_param_bertin* panel = nullptr;
    tq_paramh_bertin* h = nullptr;

    // Builds the chain in the order it depends on: module types registered, icons added, links
    // made, the module run, and only then the panel opened on its results.
    void open() {
        ASSERT_TRUE(builder.register_module(dg_family::data, dg_module_type::none, tq_make_module<map_sharing_parent>));
        ASSERT_TRUE(tq_register_statistics_modules(builder));
        ASSERT_NO_FATAL_FAILURE(diagram.show(builder, wxPoint(760, 0), wxSize(400, 300)));
        bertin_icon = diagram.add(dg_family::processing, dg_module_type::bertin_matrix, 240, 100);
        ASSERT_NE(bertin_icon, nullptr);
        bertin = static_cast<tq_mod_bertin*>(bertin_icon->module());
        for (std::size_t k = 0; k < lines.size(); ++k) {
            dg_diagicon* icon = diagram.add(dg_family::data, dg_module_type::none, 40, 30 + 80 * int(k));
            ASSERT_NE(icon, nullptr);
            auto* parent = static_cast<map_sharing_parent*>(icon->module());
            kel_string name(("V" + std::to_string(k + 1)).c_str());
            ASSERT_TRUE(parent->set_name(&name));
            parent->values = lines[k];
            // The first module alone gets ids, c1 to c10. Later passes take their map from
            // parents.front(), which exists because the first pass has already pushed it.
            if (k == 0) {
                for (std::size_t i = 1; i <= lines[0].size(); ++i) parent->ids.push_back("c" + std::to_string(i));
            } else {
                parent->map_from = parents.front();
            }
            parents.push_back(parent);
            ASSERT_TRUE(icon->connect_to(bertin_icon));
        }
        ASSERT_TRUE(diagram.wait());
        // The waits on either side of the run keep this thread from reading the module's state
        // while the worker is still busy.
        diagram.handler->run_module(bertin);
        ASSERT_TRUE(diagram.wait());
        ASSERT_TRUE(bertin->is_done() && !bertin->has_failed())
            << ::testing::PrintToString(messages_of(*bertin)) << bertin->is_done();
        frame = bertin_icon->open_parameters();
        ASSERT_NE(frame, nullptr);
        frame->SetSize(wxRect(20, 20, 720, 600));
        settle(250);
        panel = dynamic_cast<tq_param_bertin*>(frame->panel);
        ASSERT_NE(panel, nullptr);
        h = dynamic_cast<tq_paramh_bertin*>(panel->handler.get());
        ASSERT_NE(h, nullptr);
        h->load_parameters();
        settle(100);
    }
    void TearDown() override {
        // The frame is still null when open() stopped early. wxWidgets puts off the deletion of a
        // top-level window, so events are processed once more before the fixture goes.
        if (frame) frame->Destroy();
        diagram.close();
        settle(30);
    }
    void apply_and_wait() {
        (void)diagram.handler->take_posted();
        // The apply is computed by the worker, so the module's order and classes may be read only
        // after it falls idle; ten seconds is the limit.
        h->on_apply();
        ASSERT_TRUE(settle_until([&] { return diagram.handler->worker_idle(); }, 10000));
        settle(100);
    }
    // The middle of the cell at display line o and column i.
    wxPoint cell(std::uint32_t o, std::uint32_t i) {
        // Positions are stale after a move or a new group count until the layout is redone. The
        // cell is used without a null check, so o must stay below 3 and i below 10.
        panel->chart->model().layout();
        const kel_bhisto* c = panel->chart->model().cell_at(o, i);
        // x is the left edge but y the bottom one: a cell 20 high with y = 100 has its middle at
        // 90.
        return {static_cast<int>(c->x + c->cell_width / 2), static_cast<int>(c->y - c->cell_height / 2)};
    }
};

TEST_F(bertin_panel, RunMovedFiveGroupsAndOkWritesTheOrder) {
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_GE(panel->GetMinSize().x, 640);
    EXPECT_EQ(h->data().lines, 3u);
    EXPECT_EQ(h->data().line_titles, (texts{"V1", "V2", "V3"}));
    EXPECT_EQ(panel->count->GetValue(), "1");

    pointer p;
    // The first drag, without Shift, selects columns 0 to 2. The second, begun with Shift inside
    // that selection, moves it.
    p.move_to(panel->chart, cell(0, 0));
    p.press();
    p.move_to(panel->chart, cell(0, 1));
    p.move_to(panel->chart, cell(0, 2));
    p.release();
    p.move_to(panel->chart, cell(0, 1));
    p.sim.KeyDown(WXK_SHIFT);
    p.press();
    // Shift counts only at the press; the move has to carry on after the key is up.
    p.sim.KeyUp(WXK_SHIFT);
    p.move_to(panel->chart, cell(0, 4));
    p.move_to(panel->chart, cell(0, 5));
    p.release();
    // Dropped on c6, the run c1 to c3 lands just before it, so c4 and c5 slide to the front.
    const texts moved{"c4", "c5", "c1", "c2", "c3", "c6", "c7", "c8", "c9", "c10"};
    EXPECT_EQ(h->data().column_ids, moved);

    // SetSelection sends no event in wxWidgets, hence the one made by hand. It carries no
    // selection of its own, so the count has to come from the combo.
    panel->count->SetSelection(4);
    wxCommandEvent chosen(wxEVT_COMBOBOX, tq_bertin_id_count);
    chosen.SetEventObject(panel->count);
    panel->count->GetEventHandler()->ProcessEvent(chosen);
    // New thresholds all start at 10, the number of columns, past the last one. Five thresholds
    // make six classes, empty ones included.
    EXPECT_EQ(h->data().thresholds, (ints{10, 10, 10, 10, 10}));
    ASSERT_NO_FATAL_FAILURE(apply_and_wait());
    EXPECT_EQ(bertin->order().column_ids, moved);
    EXPECT_EQ(bertin->order().thresholds.size(), 5u);
    EXPECT_EQ(bertin->get_class_count(), 6);
    // A boundary after the moved run: its entities (c1 .. c3, now at 2..4)
    // and the two before them form group 1.
    panel->count->SetSelection(0);
    panel->count->GetEventHandler()->ProcessEvent(chosen);
    panel->chart->model().layout();
    const kel_bthreshold& bound = panel->chart->model().threshold_parts()[0];
    const wxPoint handle(static_cast<int>(bound.x), static_cast<int>(bound.y) - 2);
    // The target is one pixel inside the left edge of column 5: with cells 40 wide, the middle
    // less 19. The boundary therefore settles between columns 4 and 5.
    p.drag(panel->chart, handle, cell(1, 5) - wxPoint(panel->chart->model().cell_width() / 2 - 1, 0));
    EXPECT_EQ(h->data().thresholds, (ints{5}));
    ASSERT_NO_FATAL_FAILURE(apply_and_wait());
    const std::int32_t* groups = bertin->get_output_classes();
    ASSERT_NE(groups, nullptr);
    // The move only shuffled c1 to c5 among the first five places, so these groups read the same
    // in entity order and in display order.
    EXPECT_EQ(std::vector<std::int32_t>(groups, groups + 10), (ints{1, 1, 1, 1, 1, 2, 2, 2, 2, 2}));
}

TEST_F(bertin_panel, ZoomStopsAtTenAndFitsAtOne) {
    ASSERT_NO_FATAL_FAILURE(open());
    wxCommandEvent in(wxEVT_BUTTON, tq_bertin_id_zoom_in);
    // More presses than the limit needs, so the zoom must hold at its end value and not merely
    // reach it.
    for (int k = 0; k < 25; ++k) panel->GetEventHandler()->ProcessEvent(in);
    EXPECT_DOUBLE_EQ(panel->chart->model().zoom(), 10);
    wxCommandEvent out(wxEVT_BUTTON, tq_bertin_id_zoom_out);
    for (int k = 0; k < 25; ++k) panel->GetEventHandler()->ProcessEvent(out);
    EXPECT_DOUBLE_EQ(panel->chart->model().zoom(), 1);
    EXPECT_LE(panel->chart->model().virtual_width(), panel->GetClientSize().x);
}

TEST_F(bertin_panel, MalformedTreeShowsItsMessageAndEmptiesTheChart) {
    ASSERT_NO_FATAL_FAILURE(open());
    // Set up before the load, so that the message box is answered and does not block the test.
    message_answerer answer(wxID_OK);
    kel_data_tree* list = tq_tree_put_list(h->working_tree.get(), "line_number", kel_dt_integer_list);
    // Three entries suit the three lines, but 5 lies outside 0 to 2.
    ASSERT_TRUE(tq_tree_append_integer(list, 0) && tq_tree_append_integer(list, 1) && tq_tree_append_integer(list, 5));
    // What load reads: the module's tree with that order.
    ASSERT_TRUE(bertin->load_parameters(h->working_tree.get()));
    h->load_parameters();
    EXPECT_TRUE(h->data().empty());
    EXPECT_FALSE(panel->chart->model().has_data());
    ASSERT_EQ(answer.messages.size(), 1u);
    EXPECT_EQ(answer.messages[0], kel_message_utf8("err_bert_filling"));
}

TEST_F(bertin_panel, PrintPageAndPicture) {
    ASSERT_NO_FATAL_FAILURE(open());
    // Wider than 600, so the page must scale it: 500 * 600 / 1000 gives a height of 300. The image
    // file keeps its full 1000 by 500.
    panel->chart->set_virtual_size(1000, 500);
    std::string printed;
    // Stands in for the printer and keeps the HTML; returning true reports success.
    panel->print_page = [&](const wxString& html) {
        printed = html.utf8_string();
        return true;
    };
    ASSERT_TRUE(panel->print_chart());
    std::string html, image;
    ASSERT_TRUE(panel->write_print_image(html, image));
    EXPECT_NE(printed.find("width='600' height='300'"), std::string::npos) << printed;
    EXPECT_NE(printed.find(kel_message_utf8("bertin_title")), std::string::npos);
    EXPECT_EQ(run("pngcheck -q '" + image + "' >/dev/null && echo ok"), "ok\n");
    EXPECT_EQ(run("identify -format '%w %h' '" + image + "'"), "1000 500");
    // Mode 700 leaves the picture's folder open to its owner only.
    EXPECT_EQ(run("stat -c %a \"$(dirname '" + image + "')\""), "700\n");
    scratch_folder folder;
    const std::string page = folder.file("page.html");
    // The temporary stream closes at the end of this statement, so the page is complete before
    // xmllint reads it.
    std::ofstream(page) << html;
    EXPECT_EQ(run("xmllint --html --noout '" + page + "' 2>&1 && echo ok"), "ok\n");

    message_answerer answer(wxID_OK);
    // A page that cannot be printed must make print_chart() return false and show exactly one
    // message.
    panel->print_page = [](const wxString&) { return false; };
    EXPECT_FALSE(panel->print_chart());
    ASSERT_EQ(answer.messages.size(), 1u);
    EXPECT_EQ(answer.messages[0], kel_message_utf8("err_print"));
}

}  // namespace param_bertin_gui_test
