// The graph window on the virtual display: a chart view copied, which
// stays when its source goes; zoom out, a resize that refits, and export,
// print and find opening their dialogs (also over an empty chart).
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/textctrl.h>

#include <chrono>
#include <thread>

#include "engine/gui/graph_dialog.h"
#include "mapfiles/pagesetup/page_setup.h"
#include "tests/view/view_test_support.h"
#include "view/map_view/wxdom.h"
#include "view/map_view_dialogs/search.h"

namespace {

using namespace view_test;

void settle(int milliseconds = 100) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        wxTheApp->ProcessPendingEvents();
        wxYield();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The modal dialogs opened, by kind, each cancelled; the page setups as
// they stood when shown.
class opened_dialogs : public wxModalDialogHook {
public:
    opened_dialogs() { Register(); }
    ~opened_dialogs() override { Unregister(); }
    std::vector<std::string> kinds;
    std::vector<std::string> page_modes;
    std::vector<std::size_t> page_layers;

protected:
    int Enter(wxDialog* dialog) override {
        if (auto* page = dynamic_cast<kel_page_setup*>(dialog)) {
            kinds.push_back("page setup");
            page_modes.push_back(page->in_print_mode() ? "print"
                                                       : "image " + std::to_string(page->image_width) + " x " +
                                                             std::to_string(page->image_height));
            page_layers.push_back(page->page_view->get_layers().count());
        } else if (dynamic_cast<kel_wxdom_searchreq*>(dialog)) {
            kinds.push_back("search");
        } else {
            kinds.push_back("other");
        }
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

// The chart as map_of gives it, texts by their words only: each view lays
// its texts out at its own scale.
std::vector<std::string> chart_of(const kel_map_view& view) {
    std::vector<std::string> out;
    for (std::string line : map_of(view)) {
        if (line.rfind("text ", 0) == 0) line = "text " + line.substr(line.find('\''));
        out.push_back(line);
    }
    return out;
}

// A panel's chart: a shown frame with a chart view of bars and labels.
struct chart_frame {
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "panel", wxDefaultPosition, wxSize(400, 300));
    kel_wxdom* chart = new kel_wxdom(frame, wxID_ANY);
    explicit chart_frame(bool empty = false) {
        frame->Show();
        settle(30);
        if (empty) return;
        kel_layers_lock hold(*chart);
        kel_vlayer* bars =
            add_layer(*chart, {square(0, 0, 10, "b1"), square(15, 0, 10, "b2"), square(30, 0, 10, "b3")});
        kel_string name("bars");
        bars->set_name(&name);
        kel_vtext* t = kel_create<kel_vtext>();
        kel_string words("classes");
        t->set_text(&words);
        t->set_size(0, 3);
        t->move_to(kel_vector(0, 15, 0));
        kel_vlayer* labels = add_layer(*chart, {t});
        kel_string label_name("labels");
        labels->set_name(&label_name);
    }
    ~chart_frame() {
        if (frame) frame->Destroy();
        settle(20);
    }
};

TEST(GraphDialog, ShowsACopyThatOutlivesItsSource) {
    auto* source = new chart_frame;
    kel_string title("Histogram of the classes");
    dg_graph* graph = dg_show_graph_dialog(source->chart, *source->chart, &title, nullptr);
    ASSERT_NE(graph, nullptr);
    settle();
    EXPECT_TRUE(graph->IsShown());
    EXPECT_FALSE(graph->IsModal());
    EXPECT_EQ(graph->GetParent(), source->frame);
    EXPECT_EQ(graph->GetTitle().utf8_string(), "Ostrel Graphics");
    EXPECT_EQ(graph->title_field->GetValue().utf8_string(), "Histogram of the classes");
    const auto copied = chart_of(*graph->view);
    EXPECT_EQ(copied, chart_of(*source->chart));
    const kel_vlayer* bars = kel_view_model::layer_of(graph->view->get_layers().first_node());
    ASSERT_NE(bars, nullptr);
    EXPECT_EQ(utf8(bars->get_name()->text), "bars");
    EXPECT_EQ(bars->get_state()->locked, 1) << "the chart is shown, not edited";

    // The source changes, then its view is closed: the copy stays.
    {
        kel_layers_lock hold(*source->chart);
        source->chart->delete_layer(1);
    }
    source->chart->Destroy();
    settle();
    EXPECT_EQ(chart_of(*graph->view), copied);
    graph->view->Refresh();
    settle();
    EXPECT_TRUE(graph->view->update_back_buffer(true));
    // The window goes with the panel's frame at the latest.
    delete source;

    // Without a diagram window nothing opens.
    test_view alone;
    EXPECT_EQ(dg_show_graph_dialog(nullptr, alone, &title, nullptr), nullptr);
}

TEST(GraphDialog, ZoomOutHalvesAndAResizeRefits) {
    chart_frame source;
    dg_graph* graph = dg_show_graph_dialog(source.chart, *source.chart, nullptr, nullptr);
    graph->SetSize(600, 500);
    settle();
    const double fitted = graph->view->zoom;
    wxCommandEvent out(wxEVT_BUTTON, dg_graph::id_zoom_out);
    graph->GetEventHandler()->ProcessEvent(out);
    graph->GetEventHandler()->ProcessEvent(out);
    EXPECT_NEAR(graph->view->zoom, std::max(fitted / 4, graph->view->min_zoom), 1e-12);

    // A resize fits the whole chart again: the zoom chosen is lost.
    graph->SetSize(700, 450);
    settle();
    const double refitted = graph->view->zoom;
    EXPECT_GT(refitted, fitted / 4);
    kel_bounds all;
    graph->view->get_full_extent(all);
    const kel_bounds& V = graph->view->visible_rect;
    EXPECT_LE(V.min.x, all.min.x + 1e-9);
    EXPECT_GE(V.max.x, all.max.x - 1e-9);
    EXPECT_GE(V.max.y, all.max.y - 1e-9);

    // The zoom tools.
    wxCommandEvent in(wxEVT_BUTTON, dg_graph::id_zoom_in);
    graph->GetEventHandler()->ProcessEvent(in);
    EXPECT_EQ(graph->view->mouse_mode, mode_zoom);
    wxCommandEvent none(wxEVT_BUTTON, dg_graph::id_zoom_none);
    graph->GetEventHandler()->ProcessEvent(none);
    EXPECT_EQ(graph->view->mouse_mode, mode_select);
    graph->view->set_zoom(graph->view->zoom * 3);
    wxCommandEvent page(wxEVT_BUTTON, dg_graph::id_zoom_page);
    graph->GetEventHandler()->ProcessEvent(page);
    EXPECT_NE(graph->view->zoom, refitted * 3);
    graph->Destroy();
    settle(20);
}

TEST(GraphDialog, ExportPrintAndFindOpenTheirDialogsEvenOverAnEmptyChart) {
    for (bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "empty chart" : "chart");
        chart_frame source(empty);
        dg_graph* graph = dg_show_graph_dialog(source.chart, *source.chart, nullptr, nullptr);
        settle();
        opened_dialogs opened;
        for (int id : {int(dg_graph::id_export), int(dg_graph::id_print), int(dg_graph::id_find)}) {
            wxCommandEvent press(wxEVT_BUTTON, id);
            graph->GetEventHandler()->ProcessEvent(press);
            settle(30);
        }
        wxCommandEvent menu(wxEVT_MENU, dg_graph::id_menu_export);
        graph->GetEventHandler()->ProcessEvent(menu);
        settle(30);
        EXPECT_EQ(opened.kinds, (std::vector<std::string>{"page setup", "page setup", "search", "page setup"}));
        EXPECT_EQ(opened.page_modes, (std::vector<std::string>{"image 600 x 400", "print", "image 600 x 400"}));
        // The chart's layers and the added one.
        const std::size_t layers = empty ? 1 : 3;
        EXPECT_EQ(opened.page_layers, (std::vector<std::size_t>{layers, layers, layers}));
        graph->Destroy();
        settle(20);
    }
}

}  // namespace
