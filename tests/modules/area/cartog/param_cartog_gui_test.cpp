// The cartogram panel in its parameter window on the virtual display: the
// counties deformed by their births on the diagram's worker for 7 passes;
// the grid, the results text, the checks, the zoom tools and the export
// of the cartogram; quality 0.9 and OK recompute the module.
#include <gtest/gtest.h>
#include <wx/grid.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <string>
#include <vector>

// First: its view helpers call utf8 before the area tests declare theirs.
#include "tests/widgets/gui_support.h"

#include "base/containers/table.h"
#include "base/io/store.h"
#include "data/charts/linear_draw.h"
#include "engine/group/diagram_thread.h"
#include "engine/gui/param_window.h"
#include "mapfiles/vxf/vxf_file.h"
#include "modules/area/cartog/mod_cartog.h"
#include "modules/area/cartog/param_cartog.h"
#include "modules/area/prj/tree_values.h"
#include "tests/geometry/device_harness.h"
#include "tests/modules/area/area_parents.h"
#include "tests/modules/area/area_screens.h"
#include "tests/support/scratch_folder.h"

namespace param_cartog_gui_test {

namespace {

using namespace widgets_test;

tq_paramh_cartog* open_cartog_panel(wxWindow* parent, dg_mod_gen* module, dg_param*& frame) {
    return area_screens::open_panel<tq_param_cartog, tq_paramh_cartog>(parent, module, frame);
}

void click(wxWindow* panel, int id) {
    wxCommandEvent pressed(wxEVT_BUTTON, id);
    pressed.SetEventObject(wxWindow::FindWindowById(id, panel));
    panel->GetEventHandler()->ProcessEvent(pressed);
}

// The polygons of a VXF file as our reader reads them; -1 when it fails.
int polygons_in(const std::string& file) {
    kel_owned<kel_vxf_file> reader = kel_make<kel_vxf_file>();
    kel_owned<kel_bstore> store = kel_make<kel_bstore>();
    if (!store->open_read_file(file.c_str())) return -1;
    tq_object_list list(reader->read_map(store.get()));
    (void)store->close();
    if (!list) return -1;
    int count = 0;
    for (kel_vect_object* o : *list) count += o->is_poly() ? 1 : 0;
    return count;
}

TEST(CartogramPanelWindow, ResultsChecksZoomExportAndRecompute) {
    shown_frame shown(wxSize(900, 600), "cartogram");
    shown.show();
    kel_owned<dg_thread> thread = kel_make<dg_thread>();
    ASSERT_TRUE(thread && thread->launch());
    struct stop_at_end {
        dg_thread* t;
        ~stop_at_end() {
            t->request_stop(false);
            t->wait_for_end();
        }
    } stopper{thread.get()};
    dg_mod_group* g = thread->group();
    auto* counties = make_in<county_map>(g);
    auto* births = make_in<county_indicator>(g, "BIR74");
    auto* cartog = make_in<tq_mod_cartog>(g);
    auto* idle = make_in<tq_mod_cartog>(g);  // never run
    ASSERT_TRUE(counties->link_child(births) && births->link_child(cartog));
    cartog->iter_max = 7;
    cartog->quality_stop = 1.0;
    std::int32_t last = 0;
    const auto wait = [&](std::int32_t id) {
        last = id;
        ASSERT_NE(id, 0);
        while (thread->is_pending(id)) settle(5);
    };
    wait(thread->post_command_text("ALLFROMROOT", kel_charset_win, nullptr, 2, false));
    ASSERT_TRUE(cartog->is_done());
    ASSERT_EQ(cartog->iter_stop(), 7);

    // Before a run: nothing to export, and nothing is asked.
    dg_param* frame = nullptr;
    tq_paramh_cartog* h = open_cartog_panel(shown.frame, idle, frame);
    ASSERT_NE(h, nullptr);
    std::vector<std::string> shown_messages;
    bool asked = false;
    h->message_hook = [&](const wxString& text) { shown_messages.push_back(text.utf8_string()); };
    h->export_path_hook = [&] {
        asked = true;
        return std::string();
    };
    EXPECT_EQ(h->grid->GetNumberRows(), 0);
    click(h->panel, tq_cartog_id_export);
    EXPECT_EQ(shown_messages, std::vector<std::string>{"The map is empty"});
    EXPECT_FALSE(asked);
    frame->Destroy();
    settle(50);

    ASSERT_FALSE(thread->is_pending(last));  // the worker is idle: the panel may read the module
    h = open_cartog_panel(shown.frame, cartog, frame);
    ASSERT_NE(h, nullptr);
    shown_messages.clear();
    h->message_hook = [&](const wxString& text) { shown_messages.push_back(text.utf8_string()); };
    ASSERT_EQ(h->grid->GetNumberRows(), 8);
    EXPECT_EQ(h->grid->GetCellValue(0, 0), "Start");
    EXPECT_EQ(h->grid->GetCellValue(7, 0), "Iteration Nb 7");
    EXPECT_FALSE(h->grid->GetCellValue(7, 3).IsEmpty());
    const std::string result = h->results->GetLabel().utf8_string();
    EXPECT_EQ(result.substr(0, 13), "Final index: ");
    EXPECT_NE(result.find("\nIteration number : 7"), std::string::npos);
    EXPECT_EQ(h->iterations->GetValue(), "7");
    { screenshot shot("cartogram_panel"); }

    // Two zoom-outs quarter the zoom; the whole chart comes back.
    const double whole = h->scatter->zoom;
    click(h->panel, tq_cartog_id_zoom_out);
    click(h->panel, tq_cartog_id_zoom_out);
    EXPECT_NEAR(h->scatter->zoom, std::max(whole / 4, h->scatter->min_zoom), 1e-12 * whole);
    click(h->panel, tq_cartog_id_whole);
    EXPECT_NEAR(h->scatter->zoom, whole, 1e-9 * whole);

    // "x.txt" is written as "x.vxf"; an unwritable folder says so and
    // leaves nothing.
    scratch_folder scratch;
    h->export_path_hook = [&] { return scratch.path() + "/x.txt"; };
    click(h->panel, tq_cartog_id_export);
    EXPECT_TRUE(shown_messages.empty());
    EXPECT_FALSE(std::filesystem::exists(scratch.path() + "/x.txt"));
    EXPECT_EQ(polygons_in(scratch.path() + "/x.vxf"), 100);
    std::string ogr;
    ASSERT_EQ(run_command("ogrinfo -so -al '" + ostrel_test::fixture_file("geometry/polygons/nc.shp") + "'", &ogr), 0);
    EXPECT_NE(ogr.find("Feature Count: 100"), std::string::npos) << ogr;
    h->export_path_hook = [&] { return scratch.path() + "/none/y.vxf"; };
    click(h->panel, tq_cartog_id_export);
    EXPECT_EQ(shown_messages, std::vector<std::string>{"Error while writing in VXF format."});
    EXPECT_FALSE(std::filesystem::exists(scratch.path() + "/none"));

    // Three wrong fields, three messages in order; nothing is applied.
    shown_messages.clear();
    h->quality->ChangeValue("1.5");
    h->iterations->ChangeValue("2.5");
    h->delay->ChangeValue("-1");
    EXPECT_FALSE(h->validate());
    ASSERT_EQ(shown_messages.size(), 3u);
    EXPECT_EQ(shown_messages[0], "The quality index should be a number between 0 and 1");
    EXPECT_NE(shown_messages[1].find("iterations"), std::string::npos);
    EXPECT_NE(shown_messages[2].find("time"), std::string::npos);

    // Quality 0,9 and 30 passes, OK: the module computes again.
    h->quality->ChangeValue("0,9");
    h->iterations->ChangeValue("30");
    h->delay->ChangeValue("10");
    h->on_ok();  // no diagram icon: validates, applies and closes
    settle(100);
    kel_owned<kel_table> arguments = kel_make<kel_table>();
    ASSERT_TRUE(arguments && arguments->append(cartog));
    wait(thread->post_command_text("NEWPARAM", kel_charset_win, arguments.release(), 2, false));
    ASSERT_TRUE(cartog->is_done());
    kel_owned<kel_data_tree> tree(cartog->save_parameters());
    double quality = 0;
    std::int32_t passes = 0;
    EXPECT_TRUE(tq_read_double(tree.get(), "quality_stop", quality));
    EXPECT_DOUBLE_EQ(quality, 0.9);
    EXPECT_TRUE(tq_read_integer(tree.get(), "iter_max", passes));
    EXPECT_EQ(passes, 30);
    // Stopped by the new index: the first pass that reached it.
    const std::vector<double>& qualities = cartog->quality_array();
    ASSERT_GE(qualities.size(), 2u);
    EXPECT_EQ(qualities.size(), std::size_t(cartog->iter_stop()) + 1);
    EXPECT_GE(qualities.back(), 0.9);
    EXPECT_LT(qualities[qualities.size() - 2], 0.9);
}

}  // namespace

}  // namespace param_cartog_gui_test
