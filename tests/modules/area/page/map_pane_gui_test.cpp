// The map pane over a live diagram on the virtual display: a symbol
// representation named "Roads: main" (objects 11, 12 and 13) linked to the
// Displaying module, whose page the pane shows. The page on the screen
// against its raster export; an object dragged with the pointer kept in
// the module under "Roads; main:12" and put back by undo all moves
// ("NEWPARAM"); the page setup opened for export and print, with its
// settings file beside the document offered the next time; the zoom-out
// floor; picks handed to the host; the tool buttons' whole pictures on
// the display; the page painted again and again while the worker
// composes it anew.
// First: its view helpers do not see the model tests' own.
#include "tests/widgets/gui_support.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/timer.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/panes/map_pane.h"
#include "base/graphics/image.h"
#include "engine/factory/module_factory.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/module_icon.h"
#include "mapfiles/export/page_export.h"
#include "mapfiles/pagesetup/page_settings.h"
#include "mapfiles/pagesetup/page_setup.h"
#include "mapfiles/pagesetup/printing.h"
#include "mapfiles/pagesetup/tool_pictures.h"
#include "modules/area/page/mod_export.h"
#include "tests/app/panes/pane_test_support.h"
#include "tests/engine/gui/shown_diagram.h"
#include "tests/geometry/device_harness.h"
#include "tests/modules/area/area_screens.h"
#include "tests/modules/area/page/page_test_support.h"
#include "tests/support/display_pictures.h"
#include "tests/support/scratch_folder.h"
#include "view/map_view/wxdom.h"

namespace map_pane_gui_test {

namespace {

// A module diagram in a frame of its own.
struct module_frame : diagram_window::shown_diagram {
    tq_mod_builder builder;

    module_frame(wxSize client, wxPoint at) {
        show(builder, at, client, "diagram", diagram_window::frame_size::client);
    }
    ~module_frame() {
        close();
        widgets_test::settle(20);
    }
};

// Symbols on a road map: three squares with the identifiers 11, 12, 13.
class road_symbols : public page_test::drawing_parent {
public:
    explicit road_symbols(dg_mod_group* group)
        : drawing_parent(group, static_cast<std::uint16_t>(dg_module_type::symbols), "Roads") {
        parts = {kel_bounds({100, 100, 0}, {200, 200, 0}), kel_bounds({400, 150, 0}, {500, 250, 0}),
                 kel_bounds({700, 250, 0}, {800, 350, 0})};
    }
    bool compute() override {
        if (!drawing_parent::compute()) return false;
        int n = 11;
        if (kel_vect_list* drawing = map_drawing())
            for (kel_vect_object* o : *drawing) {
                const std::string id = std::to_string(n++);
                kel_string text(id.c_str(), kel_charset_win);
                o->set_id(&text);
            }
        return true;
    }
};

// A frame of its own holding the pane, beside the diagram's.
struct pane_frame {
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "map pane", wxPoint(10, 10));
    tq_draw* pane = nullptr;
    pane_frame(dg_diagicon* icon, tq_pane_host* host) {
        frame->SetClientSize(wxSize(640, 480));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        pane = new tq_draw(frame, icon, host);
        sizer->Add(pane, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Layout();
        frame->Show();
        widgets_test::settle_until([&] { return pane->view()->IsShownOnScreen(); });
        widgets_test::settle(200);
    }
    ~pane_frame() {
        frame->Destroy();
        widgets_test::settle(30);
    }
};

struct map_pane_session : ::testing::Test {
    module_frame diagram{wxSize(360, 200), wxPoint(700, 10)};
    pane_test::test_host host;
    dg_diagicon* roads_icon = nullptr;
    dg_diagicon* page_icon = nullptr;
    tq_mod_export* page = nullptr;
    std::unique_ptr<pane_frame> shown;

    void SetUp() override {
        ASSERT_TRUE(diagram.builder.register_module(dg_family::representation, dg_module_type::symbols,
                                                    tq_make_module<road_symbols>));
        ASSERT_TRUE(
            diagram.builder.register_module(dg_family::page, dg_module_type::none, tq_make_module<tq_mod_export>));
        roads_icon = diagram.add(dg_family::representation, dg_module_type::symbols, 40, 40, "Roads: main");
        page_icon = diagram.add(dg_family::page, dg_module_type::none, 200, 40, "Page");
        ASSERT_TRUE(roads_icon && page_icon);
        page = dynamic_cast<tq_mod_export*>(page_icon->module());
        ASSERT_NE(page, nullptr);
        shown = std::make_unique<pane_frame>(page_icon, &host);
        ASSERT_EQ(page->view(), shown->pane->view()) << "the module composes in the pane's canvas";
        ASSERT_TRUE(roads_icon->connect_to(page_icon));
        EXPECT_EQ(diagram.handler->take_posted(), std::vector<std::string>{"CONNECTED"});
        widgets_test::settle(200);
        ASSERT_TRUE(page->is_done());
    }
    void TearDown() override {
        shown.reset();
        EXPECT_EQ(page ? page->view() : nullptr, nullptr) << "the pane took its canvas back";
    }

    kel_wxdom* view() const { return shown->pane->view(); }
    // The object of the map layer with that identifier.
    kel_vect_object* road(const char* id) const {
        for (const auto& r : page->layer_records()) {
            kel_vlayer* layer = r->map_layer > 0 ? view()->find_layer(std::uint16_t(r->map_layer)) : nullptr;
            if (!layer || !layer->objects) continue;
            for (kel_vect_object* o : *layer->objects)
                if (o->get_id() && o->get_id()->text && o->get_id()->text->to_utf8() == id) return o;
        }
        return nullptr;
    }
    wxPoint on_screen(const kel_vector& world) const {
        kel_vector d;
        view()->world_to_device_point(world, d);
        return wxPoint(int(d.x), int(d.y));
    }
};

}  // namespace

TEST_F(map_pane_session, the_page_on_the_screen_matches_its_raster_export) {
    kel_wxdom* canvas = view();
    widgets_test::settle_until([&] { return canvas->stale_region().IsEmpty(); });
    const wxSize size = canvas->GetClientSize();
    widgets_test::screenshot shot("map_pane_page");
    ASSERT_TRUE(shot.ok());
    scratch_folder folder;
    // The export of the same view: the page is the world under the client
    // area.
    const area_screens::screen_and_export shots = area_screens::shoot_and_export(*canvas, shot, folder, "map_pane");
    kel_image a, b;
    ASSERT_TRUE(a.load_png(shots.screen_file));
    ASSERT_TRUE(b.load_png(shots.export_file));
    expect_rasters_close(a, b, "map pane", 0.02, 0.03);
    // Not an empty page: the three symbols are there.
    EXPECT_GT(shot.count(canvas, wxRect(wxPoint(0, 0), size), wxColour(200, 60, 60)), 300);
}

TEST_F(map_pane_session, a_dragged_object_is_kept_under_its_layer_and_id_and_undo_all_moves_puts_it_back) {
    kel_vect_object* twelve = road("12");
    ASSERT_NE(twelve, nullptr);
    const kel_vector before = twelve->get_anchor_point();
    diagram.handler->modified = false;

    // Pressed on the symbol and dragged 60 pixels right, 32 down.
    const wxPoint from = on_screen(kel_vector(450, 200, 0));
    widgets_test::pointer mouse;
    mouse.move_to(view(), from);
    mouse.press();
    for (int step = 1; step <= 4; ++step) mouse.move_to(view(), from + wxPoint(15 * step, 8 * step));
    mouse.release();
    widgets_test::settle(100);
    EXPECT_TRUE(diagram.handler->modified) << "a move modifies the document";
    ASSERT_EQ(page->map_positions().size(), 1U);
    const auto kept = page->map_positions().find("Roads; main:12");
    ASSERT_NE(kept, page->map_positions().end());
    EXPECT_TRUE(kept->second.used);
    EXPECT_GT(kept->second.position.x, before.x + 10);
    EXPECT_LT(kept->second.position.y, before.y - 10) << "down the screen is down the map";
    EXPECT_NEAR(kept->second.position.x, road("12")->get_anchor_point().x, 1e-9);

    // A recomputation keeps it where the user put it.
    diagram.handler->post_new_parameters(page);
    EXPECT_EQ(diagram.handler->take_posted(), std::vector<std::string>{"NEWPARAM"});
    widgets_test::settle(100);
    ASSERT_NE(road("12"), nullptr);
    EXPECT_NEAR(road("12")->get_anchor_point().x, kept->second.position.x, 1e-6);

    // Undo all moves: the table emptied, the module recomputed, the symbol
    // back.
    shown->pane->undo_all_moves();
    EXPECT_EQ(diagram.handler->take_posted(), std::vector<std::string>{"NEWPARAM"});
    widgets_test::settle(100);
    EXPECT_TRUE(page->map_positions().empty());
    ASSERT_NE(road("12"), nullptr);
    EXPECT_NEAR(road("12")->get_anchor_point().x, before.x, 1e-9);
    EXPECT_NEAR(road("12")->get_anchor_point().y, before.y, 1e-9);
}

TEST_F(map_pane_session, what_a_move_records_depends_on_the_layer_and_the_identifier) {
    kel_wxdom* canvas = view();
    struct {
        const char* name;
        std::string layer;  // a name given to the map layer; empty: the module's
        bool on_map_layer;  // else the title's layer
        const char* id;     // null: the object's identifier removed
        std::string key;    // empty: nothing kept
    } cases[] = {
        {"map symbol", "", true, "13", "Roads; main:13"},
        {"double quote in the layer name", "Roads \"A\": main", true, "11", "Roads 'A'; main:11"},
        {"no identifier", "", true, nullptr, ""},
        {"not a map layer", "", false, "1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        page->clear_moved_objects();
        diagram.handler->modified = false;
        kel_vect_object* object = nullptr;
        if (c.on_map_layer) {
            object = road(c.id ? c.id : "12");
        } else {
            const std::int32_t title = page->page_item(tq_page_item::title).item_layer;
            kel_vlayer* layer = title > 0 ? canvas->find_layer(std::uint16_t(title)) : nullptr;
            ASSERT_TRUE(layer && layer->objects && layer->objects->count() > 0);
            object = layer->objects->first_object();
            kel_string id(c.id, kel_charset_win);
            object->set_id(&id);
        }
        ASSERT_NE(object, nullptr);
        if (!c.id) object->set_id(nullptr);
        if (!c.layer.empty()) {
            for (const auto& r : page->layer_records()) ASSERT_TRUE(r->name.set_utf8(c.layer.c_str()));
        }
        kel_owned<kel_vect_list> one = kel_make<kel_vect_list>();
        one->append_object(object);
        canvas->unselect_all(false, false, false);
        canvas->select_objects(true, *one, false, false, false);
        one->remove_all();
        shown->pane->on_mouse_action(canvas, static_cast<std::int32_t>(kel_wxdom_event::move));
        EXPECT_TRUE(diagram.handler->modified);
        if (c.key.empty()) {
            EXPECT_TRUE(page->map_positions().empty());
        } else {
            ASSERT_EQ(page->map_positions().size(), 1U);
            EXPECT_EQ(page->map_positions().begin()->first, c.key);
        }
        canvas->unselect_all(false, false, false);
    }
}

// Two legends of the roads on the page; the user drops one onto the other,
// at the end of a drag in the pane or by a move the pane did not see end
// before the page setup opens for an export. The page is composed again
// then ("NEWPARAM"), and only then: the dropped legend stays where the
// user put it and the other is placed anew. (A map symbol's move composes
// nothing: see the dragged object above.)
TEST_F(map_pane_session, a_legend_dropped_on_another_is_settled_at_the_drop_and_before_an_export) {
    auto* roads = dynamic_cast<road_symbols*>(roads_icon->module());
    ASSERT_NE(roads, nullptr);
    roads->legend = [](page_test::drawing_parent& m) {
        for (const char* kind : {"quant", "prop"})
            EXPECT_TRUE(page_test::add_element(m, kind, {20, 30}, {"low", "high"}) != nullptr);
    };
    diagram.handler->post_new_parameters(roads);
    (void)diagram.handler->take_posted();
    widgets_test::settle(100);
    kel_wxdom* canvas = view();
    // The page's legends by their elements' names.
    const auto legends = [&] {
        std::map<std::string, kel_vgroup*> out;
        for (const auto& r : page->layer_records()) {
            kel_vlayer* layer = r->item_layer > 0 ? canvas->find_layer(std::uint16_t(r->item_layer)) : nullptr;
            if (!layer || !layer->objects) continue;
            for (kel_vect_object* o : *layer->objects)
                if (auto* g = dynamic_cast<kel_vgroup*>(o); g && page_test::reference_in(g))
                    out[page_test::reference_in(g)->get_id()->text->to_utf8()] = g;
        }
        return out;
    };
    const auto overlap = [](const kel_bounds& a, const kel_bounds& b) {
        return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
    };
    shown->pane->page_setup_hook = [](kel_page_setup&) {};
    for (const bool by_export : {false, true}) {
        SCOPED_TRACE(by_export ? "before an export" : "at the drop");
        auto now = legends();
        ASSERT_EQ(now.size(), 2U);
        const kel_vector corner = now["quant"]->kel_vect_object::bounds.min;
        {
            kel_layers_guard hold(*canvas);
            now["prop"]->translate(corner - now["prop"]->kel_vect_object::bounds.min);
        }
        if (by_export) {
            wxCommandEvent none;
            shown->pane->on_export(none);
        } else {
            canvas->unselect_all(false, false, false);
            shown->pane->on_mouse_action(canvas, static_cast<std::int32_t>(kel_wxdom_event::move));
        }
        EXPECT_EQ(diagram.handler->take_posted(), std::vector<std::string>{"NEWPARAM"});
        widgets_test::settle(100);
        now = legends();
        ASSERT_EQ(now.size(), 2U);
        EXPECT_NEAR(now["prop"]->kel_vect_object::bounds.min.x, corner.x, 1e-6);
        EXPECT_NEAR(now["prop"]->kel_vect_object::bounds.min.y, corner.y, 1e-6);
        EXPECT_FALSE(overlap(now["prop"]->kel_vect_object::bounds, now["quant"]->kel_vect_object::bounds));
        // Settled: another export composes nothing.
        wxCommandEvent none;
        shown->pane->on_export(none);
        EXPECT_TRUE(diagram.handler->take_posted().empty());
    }
    shown->pane->page_setup_hook = nullptr;
}

TEST_F(map_pane_session, the_page_setup_opens_in_its_mode_and_offers_the_settings_kept_beside_the_document) {
    scratch_folder folder;
    host.document = folder / "world.tq";
    { std::ofstream(host.document) << "diagram\n"; }
    const std::string settings = host.document + ".pagesetup";
    std::vector<std::string> questions;
    shown->pane->ask_hook = [&](const wxString& q) {
        questions.push_back(q.utf8_string());
        return true;
    };
    struct seen {
        bool print = false;
        std::uint32_t width = 0, height = 0;
        bool has_settings_path = false;
        std::size_t layers = 0;
    } last;
    shown->pane->page_setup_hook = [&](kel_page_setup& dialog) {
        last.print = dialog.in_print_mode();
        last.width = dialog.image_width;
        last.height = dialog.image_height;
        last.has_settings_path = dialog.settings_path != nullptr;
        last.layers = dialog.page_view ? dialog.page_view->get_layers().count() : 0;
        // As the run does: the settings written beside the document.
        if (dialog.settings_path) {
            EXPECT_TRUE(kel_write_page_settings(dialog, dialog.settings_path));
        }
    };

    wxCommandEvent none;
    shown->pane->on_export(none);
    EXPECT_FALSE(last.print);
    EXPECT_EQ(last.width, 600U);
    EXPECT_EQ(last.height, 400U);
    EXPECT_TRUE(last.has_settings_path);
    EXPECT_GT(last.layers, 0U) << "the page copies the canvas's layers";
    EXPECT_TRUE(questions.empty()) << "no settings yet";
    ASSERT_TRUE(std::filesystem::exists(settings));

    // Printing: the settings offered; no printer chosen yet, so the
    // printer's choice comes first (its warning, then the dialog).
    int printer_dialogs = 0;
    kel_printer_dialog previous = kel_set_printer_dialog([&](wxWindow*, wxPrintDialogData&) {
        ++printer_dialogs;
        return kel_printer_answer{};
    });
    widgets_test::message_answerer boxes(wxID_OK);
    shown->pane->on_print(none);
    (void)kel_set_printer_dialog(previous);
    EXPECT_EQ(questions, std::vector<std::string>{"Apply your last page setup?"});
    EXPECT_EQ(printer_dialogs, 1);
    EXPECT_EQ(boxes.messages.size(), 1U) << "the printer warning";
    EXPECT_TRUE(last.print);

    // A new document has no settings file: nothing offered, nothing kept.
    host.document.clear();
    questions.clear();
    std::filesystem::remove(settings);
    shown->pane->on_export(none);
    EXPECT_FALSE(last.has_settings_path);
    EXPECT_TRUE(questions.empty());
    EXPECT_FALSE(std::filesystem::exists(settings));
}

// Each tool button shows the whole of the picture it was given.
TEST_F(map_pane_session, the_tool_buttons_show_their_whole_pictures) {
    const std::pair<int, kel_tool_picture> buttons[] = {
        {tq_draw::id_export, kel_tool_picture::export_tray},
        {tq_draw::id_print, kel_tool_picture::printer},
        {tq_draw::id_copy, kel_tool_picture::image},
        {tq_draw::id_end_zoom, kel_tool_picture::select},
        {tq_draw::id_zoom_in, kel_tool_picture::zoom_in},
        {tq_draw::id_zoom_out, kel_tool_picture::zoom_out},
        {tq_draw::id_general_view, kel_tool_picture::general_view},
        {tq_draw::id_find, kel_tool_picture::find},
        {tq_draw::id_help, kel_tool_picture::help},
    };
    shown->frame->Raise();
    widgets_test::settle(200);
    const wxImage display = test_gui::display_image();
    ASSERT_TRUE(display.IsOk());
    for (const auto& [id, picture] : buttons) {
        wxWindow* button = shown->pane->FindWindow(id);
        ASSERT_NE(button, nullptr) << id;
        EXPECT_TRUE(test_gui::shows_whole_picture(display, button,
                                                  kel_draw_tool_picture(picture, 14, kel_picture_role::normal)))
            << "button " << id << " at " << button->GetSize().x << " x " << button->GetSize().y;
    }
}

TEST_F(map_pane_session, zoom_buttons_and_picks) {
    kel_wxdom* canvas = view();
    wxCommandEvent none;
    shown->pane->on_zoom_in(none);
    EXPECT_EQ(canvas->mouse_mode, mode_zoom);
    shown->pane->on_end_zoom(none);
    EXPECT_EQ(canvas->mouse_mode, mode_select);
    canvas->set_zoom(0.1);
    shown->pane->on_zoom_out(none);
    EXPECT_DOUBLE_EQ(canvas->zoom, 0.1) << "the smallest zoom factor stays";

    // A placed point keeps the point dialog open only when the selection
    // panel refused it.
    const std::int32_t pick = static_cast<std::int32_t>(kel_wxdom_event::point_dialog_closed);
    for (const auto& [answer, goes_on] :
         {std::pair{tq_pick_answer::no_panel, true}, std::pair{tq_pick_answer::taken, true},
          std::pair{tq_pick_answer::refused, false}}) {
        host.pick_answer = answer;
        EXPECT_EQ(shown->pane->accept_action(canvas, pick), goes_on) << static_cast<int>(answer);
    }
    EXPECT_TRUE(shown->pane->accept_action(canvas, 0));
    EXPECT_EQ(host.picks, 3);
}

// A page fitted while its frame is still being laid out (as when the
// program reopens a document at start-up) follows the frame's final size,
// as the general view button would fit it; a zoom of the user's stays
// through later resizes.
TEST_F(map_pane_session, a_fitted_page_follows_the_panes_size_and_a_users_zoom_stays) {
    kel_wxdom* canvas = view();
    const double at_first = canvas->zoom;
    auto resize = [&](wxSize client) {
        shown->frame->SetClientSize(client);
        const wxSize before = canvas->GetClientSize();
        widgets_test::settle_until([&] { return canvas->GetClientSize() != before; });
        widgets_test::settle(100);
    };
    resize(wxSize(900, 700));
    const double followed = canvas->zoom;
    const kel_bounds shown_part = canvas->visible_rect;
    EXPECT_GT(followed, at_first * 1.2) << "the page grew with the pane";
    wxCommandEvent none;
    shown->pane->on_general_view(none);
    EXPECT_DOUBLE_EQ(canvas->zoom, followed) << "the general view shows the page as it already was";
    EXPECT_NEAR(canvas->visible_rect.min.x, shown_part.min.x, 1e-9);
    EXPECT_NEAR(canvas->visible_rect.max.y, shown_part.max.y, 1e-9);

    shown->pane->on_zoom_out(none);
    const double users = canvas->zoom;
    resize(wxSize(700, 520));
    EXPECT_DOUBLE_EQ(canvas->zoom, users) << "the user's zoom stays";
    shown->pane->on_general_view(none);
    EXPECT_LT(canvas->zoom, followed) << "fitted to the smaller pane";
    const double refitted = canvas->zoom;
    resize(wxSize(900, 700));
    EXPECT_DOUBLE_EQ(canvas->zoom, followed) << "the general view follows the pane again";
    EXPECT_NE(refitted, followed);
}

TEST_F(map_pane_session, copy_puts_the_selected_symbols_on_the_clipboard_as_a_picture) {
    kel_wxdom* canvas = view();
    kel_owned<kel_vect_list> one = kel_make<kel_vect_list>();
    one->append_object(road("12"));
    canvas->select_objects(true, *one, false, false, false);
    one->remove_all();
    wxCommandEvent none;
    shown->pane->on_copy(none);
    // What another program is offered: a PNG picture of the symbol.
    // The reader's thread writes the text and then says so; this thread
    // reads it only once told, or after the join.
    std::string targets;
    std::atomic<bool> read{false};
    std::thread reader([&] {
        targets = pane_test::output_of("timeout 10 xclip -selection clipboard -t TARGETS -o 2>/dev/null");
        read.store(true, std::memory_order_release);
    });
    widgets_test::settle_until([&] { return read.load(std::memory_order_acquire); }, 10000);
    reader.join();
    EXPECT_NE(targets.find("image/png"), std::string::npos) << targets;
}

// The page painted again and again while the worker composes it anew,
// with new maps (a new extent, the page fitted) and with the same maps
// (the texts measured at a fitted mapping that is given back after): each
// paint shows the page as it was or as it is after the composition, the
// same page here, never a mapping the composition passes through. The
// mapping belongs with the layers under their lock: a paint that read it
// while the worker writes it would show a page in between, and under
// ThreadSanitizer it is reported.
TEST_F(map_pane_session, a_page_painted_while_the_worker_composes_it_shows_the_page_before_or_after) {
    kel_wxdom* canvas = view();
    auto* roads = dynamic_cast<road_symbols*>(roads_icon->module());
    ASSERT_NE(roads, nullptr);
    // A grid of small squares: a composition that lasts, so that paints
    // come while it runs.
    roads->parts.clear();
    for (int i = 0; i < 90; ++i)
        for (int j = 0; j < 45; ++j)
            roads->parts.emplace_back(kel_vector(i * 11.0, j * 11.0, 0), kel_vector(i * 11.0 + 9, j * 11.0 + 9, 0));
    diagram.handler->post_new_parameters(roads);
    ASSERT_TRUE(diagram.wait());
    widgets_test::settle_until([&] { return canvas->stale_region().IsEmpty(); });
    const kel_bounds page_shown = canvas->visible_rect;
    const double page_scale = canvas->pixels_per_world;
    ASSERT_GT(page->page_item(tq_page_item::title).item_layer, 0) << "a title, measured at a fitted mapping";

    const auto same = [](const kel_bounds& a, const kel_bounds& b) {
        return a.min.x == b.min.x && a.min.y == b.min.y && a.max.x == b.max.x && a.max.y == b.max.y;
    };
    int paints = 0, paints_while_composing = 0;
    std::vector<std::string> other_pages;
    wxTimer painter;
    painter.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        const bool composing = !diagram.handler->worker_idle();
        // A paint with nothing new to draw, at once.
        canvas->wxWindow::Refresh(false);
        canvas->Update();
        ++paints;
        if (composing) ++paints_while_composing;
        const kel_bounds drawn = canvas->drawn_visible_rect();
        if (!same(drawn, page_shown) && other_pages.size() < 5)
            other_pages.push_back(std::to_string(drawn.min.x) + "," + std::to_string(drawn.min.y) + " - " +
                                  std::to_string(drawn.max.x) + "," + std::to_string(drawn.max.y));
    });
    painter.Start(3);
    for (int round = 0; round < 16; ++round) {
        // New maps, then the same maps composed again.
        diagram.handler->post_new_parameters(round % 2 ? static_cast<dg_mod_gen*>(page) : roads);
        widgets_test::settle(10);
    }
    painter.Stop();
    ASSERT_TRUE(diagram.wait());
    widgets_test::settle(50);

    EXPECT_GT(paints_while_composing, 0) << "of " << paints << " paints";
    EXPECT_TRUE(other_pages.empty()) << "a paint showed the page at " << other_pages.front();
    // The page itself is where it was, and so are the scroll bars.
    EXPECT_TRUE(same(canvas->visible_rect, page_shown));
    EXPECT_DOUBLE_EQ(canvas->pixels_per_world, page_scale);
    EXPECT_EQ(canvas->GetScrollPos(wxHORIZONTAL), canvas->hscroll_position);
    EXPECT_EQ(canvas->GetScrollThumb(wxHORIZONTAL), canvas->hscroll_thumb);
    EXPECT_EQ(canvas->GetScrollRange(wxHORIZONTAL), canvas->hscroll_range);
    EXPECT_EQ(canvas->GetScrollPos(wxVERTICAL), canvas->vscroll_position);
    EXPECT_EQ(canvas->GetScrollThumb(wxVERTICAL), canvas->vscroll_thumb);
    EXPECT_EQ(canvas->GetScrollRange(wxVERTICAL), canvas->vscroll_range);
}

TEST(map_pane, the_settings_file_is_the_document_name_with_pagesetup_appended) {
    scratch_folder folder;
    const std::string document = folder / "world.tq";
    kel_path doc, settings;
    ASSERT_TRUE(doc.set_native_text(document.c_str()));
    EXPECT_FALSE(tq_draw::page_settings_path(&doc, settings)) << "no such file yet";
    { std::ofstream(document) << "diagram\n"; }
    ASSERT_TRUE(tq_draw::page_settings_path(&doc, settings));
    EXPECT_EQ(std::string(settings.get_native_text()), document + ".pagesetup");
}

}  // namespace map_pane_gui_test
