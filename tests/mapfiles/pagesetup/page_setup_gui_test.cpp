// The page setup dialog on the virtual display, opened over a canvas of the
// North Carolina counties: the copy of the map, the page view against the
// raster export of its page, sizes and scales typed into the fields, the
// print zone chosen with its tool, and the other tools.
#include <gtest/gtest.h>

#include <wx/splitter.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cmath>

#include "mapfiles/export/page_export.h"
#include "mapfiles/pagesetup/page_printout.h"
#include "tests/mapfiles/pagesetup/page_setup_gui_support.h"
#include "tests/support/display_pictures.h"
#include "tests/support/fixtures.h"
#include "widgets/layers/layers_panel.h"
#include "widgets/properties/properties.h"

namespace {

using namespace page_gui;
namespace id = kel_page_setup_id;

TEST(PageSetupDialog, CopiesTheMapSplittingGroupsAndAddsTheCredit) {
    nc_canvas map;
    page_dialog page(map);
    kel_wxdom& view = *page->page_view;
    EXPECT_EQ(layer_names(view), (std::vector<std::string>{"counties", "labels", "Added layer"}))
        << "the hidden layer is not copied";
    const kel_vlayer* counties = layer_at(view, 0);
    EXPECT_EQ(counties->objects->count(), layer_at(*map.canvas, 0)->objects->count());
    // The group of labels split, its reference point and the loose one gone.
    std::vector<std::string> labels;
    for (kel_vect_object* o : *layer_at(view, 1)->objects)
        labels.push_back(o->is_text() ? utf8(dynamic_cast<kel_vtext*>(o)->get_text()) : "other");
    EXPECT_EQ(labels, (std::vector<std::string>{"Raleigh", "Charlotte"}));
    const kel_vlayer* added = layer_at(view, 2);
    ASSERT_EQ(added->objects->count(), 1u);
    const auto* credit = dynamic_cast<const kel_vtext*>(added->objects->first_object());
    ASSERT_NE(credit, nullptr);
    EXPECT_EQ(utf8(credit->get_text()), "Source: NC counties");
    EXPECT_DOUBLE_EQ(credit->get_angle(), 90);
    // The canvas keeps its map.
    EXPECT_EQ(layer_names(*map.canvas), (std::vector<std::string>{"counties", "labels", "hidden"}));
    EXPECT_EQ(layer_at(*map.canvas, 1)->objects->count(), 2u);

    // The labels of the dialog are the catalogue's.
    EXPECT_EQ(page->GetTitle().utf8_string(), "PAGE SETUP");
    EXPECT_EQ(page->run_button->GetLabel().utf8_string(), "Export the document");
    EXPECT_EQ(page->print_radio->GetLabel().utf8_string(), "Printing");
    EXPECT_EQ(page.field(id::width_field), "600");
    EXPECT_EQ(page.field(id::height_field), "400");
    EXPECT_FALSE(page.enabled(id::printer_button));
    EXPECT_TRUE(page->image_radio->GetValue());
    EXPECT_FALSE(page->print_radio->GetValue());

    // Copied again: the page is rebuilt, not added to.
    ASSERT_TRUE(page->copy_view_layers(map.canvas, true, nullptr));
    EXPECT_EQ(layer_names(view).size(), 3u);
    EXPECT_EQ(layer_at(view, 2)->objects->count(), 0u);
}

// A page of nine layers, the dialog opened at the map pane's 500 x 500 (it
// takes its controls' height) lower on the display and at its top (where
// it opens without a window manager), and at 1250 x 1000 at the top: the
// layers pane shows every row of the list, from the room the controls
// below leave or by growing upwards, else downwards, and the controls
// below stay whole (in their place on the screen when it grew upwards).
TEST(PageSetupDialog, TheLayerListShowsEveryRow) {
    nc_canvas map;
    {
        kel_layers_lock hold(*map.canvas);
        for (int k = 0; k < 6; ++k)
            name_layer(add_layer(*map.canvas, {square(-84 + k, 34, 0.5, "s")}), ("extra " + std::to_string(k)).c_str());
    }
    for (const wxRect box : {wxRect(0, 150, 500, 500), wxRect(0, 0, 500, 500), wxRect(0, 0, 1250, 1000)}) {
        SCOPED_TRACE(std::to_string(box.width) + " x " + std::to_string(box.height) + " at " + std::to_string(box.y));
        auto* page =
            new kel_page_setup(map.frame, kel_page_setup_id::dialog, wxEmptyString, box.GetPosition(), box.GetSize());
        page->Show();
        // As a window manager places it (none maximises it here).
        page->Maximize(false);
        page->SetSize(box);
        settle(100);
        page->Move(box.GetPosition());
        settle(100);
        wxWindow* run = page->FindWindow(id::run);
        ASSERT_NE(run, nullptr);
        const int run_before = run->GetScreenRect().GetTop();
        ASSERT_TRUE(page->copy_view_layers(map.canvas, true, nullptr));
        page->show_export_mode(600, 400);
        settle(150);
        kel_listdrop* list = page->layer_panel->list;
        ASSERT_EQ(list->GetItemCount(), 9);
        wxRect first, last;
        ASSERT_TRUE(list->GetItemRect(0, first));
        ASSERT_TRUE(list->GetItemRect(8, last));
        EXPECT_GE(first.GetTop(), 0);
        EXPECT_LE(last.GetBottom(), list->GetClientSize().GetHeight() - 1);
        wxWindow* close = page->FindWindow(id::close);
        ASSERT_NE(close, nullptr);
        EXPECT_LE(close->GetRect().GetBottom(), close->GetParent()->GetClientSize().GetHeight() - 1);
        if (box.y > 0) {
            EXPECT_EQ(run->GetScreenRect().GetTop(), run_before) << "grown upwards";
        }
        page->Destroy();
        settle(20);
    }
}

// The whole pixels inside the page's box that the white sheet covers (its
// shadow lies one unit further where the box's far edge truncates), in the
// view's pixels.
wxRect sheet_pixels(const kel_wxdom& view) {
    kel_bounds device;
    view.world_to_device_rect(view.page_bounds, device);
    const kel_device_rect sheet = kel_view_model::bounds_to_rect(device);
    const int x = std::max(static_cast<int>(std::ceil(device.min.x)), sheet.x);
    const int y = std::max(static_cast<int>(std::ceil(device.min.y)), sheet.y);
    const int w = std::min(static_cast<int>(std::floor(device.max.x)), sheet.x + sheet.width) - x;
    const int h = std::min(static_cast<int>(std::floor(device.max.y)), sheet.y + sheet.height) - y;
    return {x, y, w, h};
}

// A page of the size shown whole across the view: the sheet's pixels.
wxRect show_whole_page(page_dialog& page, std::uint32_t width, std::uint32_t height) {
    kel_wxdom& view = *page->page_view;
    page->show_export_mode(width, height);
    view.zoom_to_rect(view.page_bounds);
    view.Refresh();
    settle(200);
    return sheet_pixels(view);
}

TEST(PageSetupDialog, ThePageOnScreenIsThePageExported) {
    nc_canvas map;
    page_dialog page(map);
    kel_wxdom& view = *page->page_view;
    // A wide page across the view, about 100 pixels a degree, where the
    // screen and the raster draw hatches and dot screens alike.
    const wxRect sheet = show_whole_page(page, 1000, 340);
    ASSERT_TRUE(view.update_back_buffer(true));
    const int x = sheet.x, y = sheet.y, w = sheet.width, h = sheet.height;
    ASSERT_GT(w, 200);
    ASSERT_GT(h, 100);
    kel_image screen;
    ASSERT_TRUE(picture_of(view.back_buffer().ConvertToImage().GetSubImage(wxRect(x, y, w, h)), screen));

    scratch_folder dir;
    kel_path png;
    ASSERT_TRUE(png.set_native_text((dir / "page.png").c_str()));
    const view_mapping before(view);
    ASSERT_TRUE(
        export_view_as_png(view, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), png, view.get_layers()));
    EXPECT_TRUE(view_mapping(view) == before);
    kel_image exported;
    ASSERT_TRUE(exported.load_png(dir / "page.png"));
    ASSERT_TRUE(screen.save_png(dir / "page_screen.png"));
    keep_render(dir / "page.png");
    keep_render(dir / "page_screen.png");
    expect_rasters_close(exported, screen, "page view against its PNG export", 0.02, 0.15);
}

// Mend: a picture added with the image tool by a click on the page showed
// only the patch around the click until something else painted the page
// again, though the export held it whole. Where the picture lies, the
// display shows what the export of the page draws.
TEST(PageSetupDialog, APictureAddedByAClickIsPaintedWhole) {
    nc_canvas map;
    page_dialog page(map);
    kel_wxdom& view = *page->page_view;
    const wxRect sheet = show_whole_page(page, 600, 400);
    const int x = sheet.x, y = sheet.y, w = sheet.width, h = sheet.height;
    ASSERT_GT(w, 200);
    ASSERT_GT(h, 150);

    save_answers chooser;
    chooser.answers.push_back({true, wxString::FromUTF8(ostrel_test::fixture_file("geometry/images/logo.png")), 0});
    page.press(id::tool_image);
    ASSERT_EQ(view.mouse_mode, mode_draw_image);
    // The page's pictures, in any layer.
    const auto pictures = [&] {
        std::vector<const kel_vect_object*> found;
        for (std::size_t k = 0; k < layer_names(view).size(); ++k)
            for (const kel_vect_object* o : *layer_at(view, k)->objects)
                if (o->is_image()) found.push_back(o);
        return found;
    };
    ASSERT_TRUE(pictures().empty());
    // Below the middle of the sheet: the picture goes right and up from it.
    const wxPoint click(x + w / 2, y + h * 4 / 5);
    wxUIActionSimulator pointer;
    pointer.MouseMove(view.ClientToScreen(click));
    settle(30);
    pointer.MouseClick();
    ASSERT_TRUE(test_gui::settle_until([&] { return pictures().size() == 1; }, 2000));
    settle(300);
    const wxImage display = test_gui::display_image();
    ASSERT_TRUE(display.IsOk());

    // The picture's box on the sheet, in the sheet's pixels.
    const kel_vect_object* picture = pictures().front();
    kel_bounds on_view;
    view.world_to_device_rect(picture->bounds, on_view);
    // Inside the selection marks drawn around it.
    const int marks = 3;
    const wxRect box =
        wxRect(static_cast<int>(std::ceil(on_view.min.x)) - x + marks,
               static_cast<int>(std::ceil(on_view.min.y)) - y + marks, static_cast<int>(on_view.width()) - 2 * marks,
               static_cast<int>(on_view.height()) - 2 * marks)
            .Intersect(wxRect(0, 0, w, h));
    ASSERT_GT(box.width, 40);
    ASSERT_GT(box.height, 24);

    scratch_folder dir;
    kel_path png;
    ASSERT_TRUE(png.set_native_text((dir / "page.png").c_str()));
    ASSERT_TRUE(
        export_view_as_png(view, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), png, view.get_layers()));
    wxImage exported_page;
    ASSERT_TRUE(exported_page.LoadFile(wxString::FromUTF8((dir / "page.png").c_str()), wxBITMAP_TYPE_PNG));
    const wxPoint sheet_on_display = view.ClientToScreen(wxPoint(x, y));
    const wxImage shown = display.GetSubImage(wxRect(box.GetPosition() + sheet_on_display, box.GetSize()));
    const wxImage drawn = exported_page.GetSubImage(box);
    kel_image shown_picture, drawn_picture;
    ASSERT_TRUE(picture_of(shown, shown_picture));
    ASSERT_TRUE(picture_of(drawn, drawn_picture));
    ASSERT_TRUE(shown_picture.save_png(dir / "picture_shown.png"));
    ASSERT_TRUE(drawn_picture.save_png(dir / "picture_exported.png"));
    keep_render(dir / "picture_shown.png");
    keep_render(dir / "picture_exported.png");
    expect_colours_kept(shown_picture, drawn_picture, "the picture on the display against its export", 0.5);
}

TEST(PageSetupDialog, AThousandSquareOnA4) {
    nc_canvas map;
    test_view square_map;
    add_layer(square_map, {square(0, 0, 1000, "s")});
    page_dialog page(map, true);
    ASSERT_TRUE(page->copy_view_layers(&square_map, true, nullptr));
    page->show_print_mode();
    EXPECT_EQ(page->print_width, 2100u);
    EXPECT_EQ(page->print_height, 2970u);
    expect_box(page->page_view->page_bounds, box(-50, 500 - 1555.7142857142858 / 2, 1050, 500 + 1555.7142857142858 / 2),
               1e-9);
    EXPECT_NEAR(page->scale, 1100.0 / 2100, 1e-15);
    EXPECT_EQ(page.field(id::scale_field), "0.52381");
    EXPECT_EQ(page->run_button->GetLabel().utf8_string(), "Print the document");
    EXPECT_TRUE(page.enabled(id::printer_button));
    EXPECT_FALSE(page.enabled(id::width_field));
    EXPECT_TRUE(page.enabled(id::apply_scale)) << "writing the scale field counts as a change";
    EXPECT_TRUE(page->print_radio->GetValue());
    EXPECT_FALSE(page->image_radio->GetValue());
    // The radio buttons switch the modes.
    page.press(id::image_radio);
    EXPECT_FALSE(page->in_print_mode());
    EXPECT_FALSE(page->print_radio->GetValue());
    EXPECT_EQ(page->run_button->GetLabel().utf8_string(), "Export the document");
}

TEST(PageSetupDialog, SizesAndScalesTypedInTheFields) {
    nc_canvas map;
    page_dialog page(map);
    struct size_case {
        const char* width;
        const char* height;
        const char* shown_width;
        const char* shown_height;
    };
    const size_case sizes[] = {
        {"5", "5", "10", "10"},           {"20000", "20000", "10000", "10000"},
        {"20000", "100", "10000", "100"}, {"200000", "1000", "10000", "1000"},
        {"1200", "800", "1200", "800"},   {"12x", "800", "1200", "800"},
        {"", "900", "1200", "800"},
    };
    for (const size_case& c : sizes) {
        SCOPED_TRACE(std::string(c.width) + " x " + c.height);
        page.type_into(id::width_field, c.width);
        page.type_into(id::height_field, c.height);
        EXPECT_TRUE(page.enabled(id::apply_size)) << "a change can be applied";
        page.press(id::apply_size);
        EXPECT_EQ(page.field(id::width_field), c.shown_width);
        EXPECT_EQ(page.field(id::height_field), c.shown_height);
        EXPECT_EQ(std::to_string(page->image_width), c.shown_width);
        EXPECT_EQ(std::to_string(page->image_height), c.shown_height);
    }

    struct scale_case {
        const char* typed;
        const char* shown;
        bool applied;
    };
    const scale_case scales[] = {
        {"0,02", "0.02", true}, {"0.015", "0.015", true}, {"0", "0.015", false},
        {"-1", "0.015", false}, {"x", "0.015", false},    {"1.5.", "0.015", false},
    };
    for (const scale_case& c : scales) {
        SCOPED_TRACE(c.typed);
        const kel_bounds before = page->page_view->page_bounds;
        page.type_into(id::scale_field, c.typed);
        EXPECT_TRUE(page.enabled(id::apply_scale));
        page.press(id::apply_scale);
        EXPECT_EQ(page.field(id::scale_field), c.shown) << "the field shows the scale in use";
        if (c.applied) {
            EXPECT_NEAR(page->page_view->page_bounds.width(), 1200 * page->scale, 1e-9);
            EXPECT_FALSE(page.enabled(id::apply_scale));
        } else {
            expect_box(page->page_view->page_bounds, before, 0);
        }
    }
    // Recentring refits the page and forgets the typed scale.
    page.press(id::recenter);
    EXPECT_NE(page.field(id::scale_field), "0.015");
}

TEST(PageSetupDialog, APrintZoneChosenWithItsTool) {
    nc_canvas map;
    page_dialog page(map);
    kel_wxdom& view = *page->page_view;
    page.press(id::tool_print_zone);
    EXPECT_TRUE(view.print_zone_selecting);
    EXPECT_EQ(view.mouse_mode, mode_edit_handles);
    EXPECT_FALSE(page->splitter->IsEnabled()) << "the side panel waits";
    EXPECT_FALSE(page.enabled(id::tool_select));
    EXPECT_FALSE(page.enabled(id::grid_check));
    EXPECT_TRUE(page.enabled(id::tool_zoom_out));
    EXPECT_TRUE(page.enabled(id::tool_help));

    // General view in the middle keeps the zone going.
    page.press(id::tool_general_view);
    EXPECT_EQ(view.mouse_mode, mode_edit_handles);
    EXPECT_TRUE(page->tool_print_zone->is_pushed());

    // The zone dragged to 3000 x 1500 world units.
    view.corner_handles[3]->set_position(-85, 33);
    view.corner_handles[0]->set_position(-85, 1533);
    view.corner_handles[1]->set_position(2915, 1533);
    view.corner_handles[2]->set_position(2915, 33);
    page.press(id::tool_print_zone);
    EXPECT_FALSE(view.print_zone_selecting);
    EXPECT_DOUBLE_EQ(page->scale, 5);
    EXPECT_EQ(page.field(id::scale_field), "5");
    EXPECT_EQ(page.field(id::width_field), "600");
    EXPECT_EQ(page.field(id::height_field), "300");
    EXPECT_FALSE(page.enabled(id::apply_scale));
    EXPECT_FALSE(page.enabled(id::apply_size));
    EXPECT_TRUE(page->splitter->IsEnabled());
    EXPECT_TRUE(page.enabled(id::tool_select));
    EXPECT_TRUE(page->tool_select->is_pushed());
    EXPECT_FALSE(page->tool_print_zone->is_pushed());
    EXPECT_EQ(view.mouse_mode, mode_select);

    // A zone without width changes nothing.
    const kel_bounds applied = view.page_bounds;
    page.press(id::tool_print_zone);
    view.corner_handles[1]->set_position(view.corner_handles[3]->position.x, 800);
    page.press(id::tool_print_zone);
    expect_box(view.page_bounds, applied, 0);
    EXPECT_EQ(page.field(id::width_field), "600");
    EXPECT_TRUE(page->splitter->IsEnabled());
}

TEST(PageSetupDialog, TheOtherTools) {
    nc_canvas map;
    page_dialog page(map);
    kel_wxdom& view = *page->page_view;
    message_answers messages;

    // Properties with nothing selected: said, and back to selection.
    page.press(id::tool_rect);
    EXPECT_EQ(view.mouse_mode, mode_draw_rect);
    EXPECT_TRUE(page->tool_rect->is_pushed());
    page.press(id::tool_properties);
    EXPECT_EQ(messages.texts, (std::vector<std::string>{"No object selected"}));
    EXPECT_TRUE(page->tool_select->is_pushed());
    EXPECT_FALSE(page->tool_rect->is_pushed());
    EXPECT_EQ(view.mouse_mode, mode_select);
    // With a selection the graphic properties dialog opens over the page.
    view.select_all(false, true, true);
    {
        struct properties_answer : wxModalDialogHook {
            int opened = 0;
            properties_answer() { Register(); }
            ~properties_answer() override { Unregister(); }
            int Enter(wxDialog* dialog) override {
                if (!dynamic_cast<kel_properties*>(dialog)) return wxID_NONE;
                ++opened;
                EXPECT_EQ(dialog->GetId(), kel_properties::id_dialog);
                EXPECT_EQ(dialog->GetTitle(), "Properties");
                wxTheApp->CallAfter([dialog] { dialog->EndModal(wxID_CANCEL); });
                return wxID_NONE;
            }
            void Exit(wxDialog*) override {}
        } answer;
        page.press(id::tool_properties);
        EXPECT_EQ(answer.opened, 1);
    }
    EXPECT_EQ(messages.texts.size(), 1u) << "a selection is not refused";
    EXPECT_TRUE(page->tool_select->is_pushed());

    // Zoom out twice: 0.8 x 0.8 of the zoom, back to selection.
    page.press(id::tool_general_view);
    const double fitted = view.zoom;
    page.press(id::tool_zoom_out);
    page.press(id::tool_zoom_out);
    EXPECT_NEAR(view.zoom, fitted * 0.64, 1e-12);
    EXPECT_TRUE(page->tool_select->is_pushed());

    // The modes of the tools.
    const std::pair<int, std::int32_t> modes[] = {
        {id::tool_zone_rect, mode_zone_rect}, {id::tool_zone_circle, mode_zone_circle},
        {id::tool_zone_free, mode_zone_free}, {id::tool_text, mode_draw_text},
        {id::tool_image, mode_draw_image},    {id::tool_line, mode_draw_line},
        {id::tool_circle, mode_draw_circle},  {id::tool_zoom_in, mode_zoom},
        {id::tool_select, mode_select},
    };
    for (auto [tool, mode] : modes) {
        page.press(tool);
        EXPECT_EQ(view.mouse_mode, mode) << tool;
    }
    // A zone selection ended pushes the selection tool.
    page.press(id::tool_zone_rect);
    page->on_mouse_action(&view, 5);
    EXPECT_TRUE(page->tool_select->is_pushed());

    // The grid.
    page.press(id::grid_check);
    EXPECT_TRUE(view.show_grid);
    page.press(id::grid_check);
    EXPECT_FALSE(view.show_grid);

    // Help: no page is shipped, so where it was looked for is said.
    page.press(id::tool_help);
    ASSERT_EQ(messages.texts.size(), 2u);
    EXPECT_EQ(messages.texts[1].rfind("Cannot open help at '", 0), 0u) << messages.texts[1];
    EXPECT_NE(messages.texts[1].find("pagesetup.htm"), std::string::npos);
}

}  // namespace

namespace {

TEST(PageSetupClasses, TheToolkitMakesThemByName) {
    // The empty dialog of the print format, known by name and made alone.
    wxObject* object = wxCreateDynamicObject("kel_printfmt");
    auto* format = dynamic_cast<kel_printfmt*>(object);
    ASSERT_NE(format, nullptr);
    ASSERT_TRUE(format->Create(nullptr, wxID_ANY, "format"));
    EXPECT_TRUE(format->GetChildren().IsEmpty());
    format->Destroy();
    // The page setup and its tool bar, made empty, built later.
    for (const char* name : {"kel_page_setup", "kel_pageset_funcbar"}) {
        wxObject* made = wxCreateDynamicObject(name);
        ASSERT_NE(made, nullptr) << name;
        delete made;
    }
    nc_canvas map;
    auto* page = dynamic_cast<kel_page_setup*>(wxCreateDynamicObject("kel_page_setup"));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->create(map.frame, kel_page_setup_id::dialog, wxEmptyString));
    EXPECT_NE(page->page_view, nullptr);
    EXPECT_EQ(page->image_width, 500u);
    page->Destroy();
    settle(20);
}

TEST(PagePrinting, ThePrinterPageInPixels) {
    struct paper_case {
        wxPaperSize paper;
        wxSize millimetres;  // for no paper identifier
        wxPrintOrientation orientation;
        int quality;
        wxSize pixels;
    };
    const paper_case cases[] = {
        {wxPAPER_A4, wxSize(), wxPORTRAIT, 150, wxSize(1240, 1754)},
        {wxPAPER_A4, wxSize(), wxLANDSCAPE, 150, wxSize(1754, 1240)},
        {wxPAPER_A4, wxSize(), wxPORTRAIT, wxPRINT_QUALITY_HIGH, wxSize(9921, 14031)},
        {wxPAPER_LETTER, wxSize(), wxPORTRAIT, wxPRINT_QUALITY_LOW, wxSize(2550, 3300)},
        {wxPAPER_NONE, wxSize(100, 50), wxPORTRAIT, wxPRINT_QUALITY_DRAFT, wxSize(591, 295)},
        {wxPAPER_NONE, wxSize(0, 0), wxPORTRAIT, 300, wxSize()},
    };
    for (const paper_case& c : cases) {
        wxPrintData data;
        data.SetPaperId(c.paper);
        if (c.paper == wxPAPER_NONE) data.SetPaperSize(c.millimetres);
        data.SetOrientation(c.orientation);
        data.SetQuality(c.quality);
        EXPECT_EQ(kel_printer_page_pixels(data), c.pixels) << c.paper << " " << c.quality;
    }
    EXPECT_EQ(kel_print_resolution(wxPRINT_QUALITY_MEDIUM), 600);
    EXPECT_EQ(kel_print_resolution(72), 72);
    const std::vector<std::string> printers = kel_installed_printers();
    EXPECT_NE(std::find(printers.begin(), printers.end(), "Print to File"), printers.end());
}

}  // namespace
