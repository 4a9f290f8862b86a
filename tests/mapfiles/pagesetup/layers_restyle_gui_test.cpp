// The layer panel over a shown canvas and in the page setup: the canvas on
// the screen after a restyle made in the layer properties dialog (red
// outlines 2 units wide) against the PNG export of the same view, and the
// page setup's panel (3219) showing the page's layers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "base/graphics/image.h"
#include "base/io/path.h"
#include "mapfiles/export/page_export.h"
#include "mapfiles/pagesetup/page_setup.h"
#include "mapfiles/pagesetup/page_setup_ids.h"
#include "tests/geometry/device_harness.h"
#include "tests/support/scratch_folder.h"
#include "tests/widgets/layers/layers_gui_support.h"
#include "widgets/colour/color_select.h"
#include "widgets/layers/layer_detail.h"
#include "widgets/layers/layers_panel.h"

namespace {

using namespace layers_test;

void keep(const std::string& file) {
    if (const char* folder = std::getenv("OSTREL_KEEP_RENDERS")) {
        std::error_code ignored;
        std::filesystem::copy_file(file, std::filesystem::path(folder) / std::filesystem::path(file).filename(),
                                   std::filesystem::copy_options::overwrite_existing, ignored);
    }
}

struct restyle_fixture : ::testing::Test, three_layers {
    void SetUp() override { open(); }
    void TearDown() override { close(); }
};

TEST_F(restyle_fixture, TheCanvasOnTheScreenAfterARestyleIsItsPngExport) {
    auto* panel = new kel_layers(side.frame, 3219, wxDefaultPosition, side.frame->GetClientSize());
    side.show();
    panel->set_view(canvas.view, true, false);
    dialog_answerer answerer([&](wxDialog* dialog) {
        auto* d = dynamic_cast<kel_layers_detail*>(dialog);
        ASSERT_NE(d, nullptr);
        d->colour_chooser->set_colour(kel_color_pool_get_rgb(220, 0, 0));
        d->thickness_text->SetValue("2");
        wxWindow* ok = d->FindWindow(wxID_OK);
        mouse.click(ok, middle(ok));
    });
    // The top row is C's: a red outline around e.
    press_button(panel, kel_layers::id_properties);
    ASSERT_TRUE(settle_until([&] { return e->get_thickness() && e->get_thickness()->width == 2; }));
    kel_wxdom& v = view();
    v.Refresh();
    settle(300);
    ASSERT_TRUE(v.update_back_buffer(true));
    canvas.frame->Raise();
    screenshot shot("layers_restyle_canvas");
    ASSERT_TRUE(shot.ok());

    const wxSize client = v.GetClientSize();
    bool on_display = false;
    const wxImage grab = shot.client_image(&v, &on_display);
    ASSERT_TRUE(on_display) << "every pixel of the canvas is on the display";
    kel_image screen;
    ASSERT_TRUE(screen.create(true, static_cast<std::uint16_t>(client.x), static_cast<std::uint16_t>(client.y)));
    for (int y = 0; y < client.y; ++y)
        for (int x = 0; x < client.x; ++x)
            screen.set_pixel(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), grab.GetRed(x, y),
                             grab.GetGreen(x, y), grab.GetBlue(x, y));
    // The export draws the page: the world rectangle the client area shows.
    kel_bounds shown;
    v.device_to_world_rect(kel_bounds({0, 0, 0}, {double(client.x), double(client.y), 0}), shown);
    v.set_page_bounds(shown);
    scratch_folder dir;
    kel_path png;
    ASSERT_TRUE(png.set_native_text((dir / "restyled.png").c_str()));
    ASSERT_TRUE(export_view_as_png(v, static_cast<std::uint32_t>(client.x), static_cast<std::uint32_t>(client.y), png,
                                   v.get_layers()));
    kel_image exported;
    ASSERT_TRUE(exported.load_png(dir / "restyled.png"));
    ASSERT_TRUE(screen.save_png(dir / "restyled_screen.png"));
    keep(dir / "restyled.png");
    keep(dir / "restyled_screen.png");
    // The restyle is on the screen: the red outline of e.
    kel_vector corner;
    v.world_to_device_point(kel_vector(60, 35, 0), corner);
    int red = 0;
    for (int dx = -3; dx <= 3; ++dx) {
        const int x = static_cast<int>(corner.x) + dx, y = static_cast<int>(corner.y);
        if (x < 0 || y < 0 || x >= client.x || y >= client.y) continue;
        red += grab.GetRed(x, y) > 180 && grab.GetGreen(x, y) < 80 && grab.GetBlue(x, y) < 80;
    }
    EXPECT_GE(red, 2) << "e's left side is drawn red and 2 units wide";
    expect_rasters_close(exported, screen, "restyled canvas against its PNG export", 0.02, 0.15);
}

TEST_F(restyle_fixture, ThePageSetupShowsThePageLayers) {
    auto* page = new kel_page_setup(nullptr, kel_page_setup_id::dialog, wxEmptyString);
    ASSERT_TRUE(page->copy_view_layers(canvas.view, true, nullptr));
    auto* panel = dynamic_cast<kel_layers*>(page->FindWindow(kel_page_setup_id::layer_panel));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel, page->layer_panel);
    page->Show();
    settle(300);
    // Every control of the panel gets the room it needs in the 170-pixel pane.
    for (int id : {kel_layers::id_properties, kel_layers::id_add, kel_layers::id_delete, kel_layers::id_modify_all}) {
        const wxRect r = panel->FindWindow(id)->GetRect();
        EXPECT_GE(r.height, 24) << id;
        EXPECT_LE(r.GetBottom(), panel->GetClientSize().y) << id;
    }
    screenshot shot("page_setup_layers");
    EXPECT_EQ(panel->view, page->page_view);
    EXPECT_FALSE(panel->attributes_mode);
    EXPECT_FALSE(panel->html_mode);
    std::vector<std::string> rows;
    for (long i = 0; i < panel->list->GetItemCount(); ++i) rows.push_back(panel->list->GetItemText(i).utf8_string());
    EXPECT_EQ(rows, (std::vector<std::string>{"4 : Added layer", "3 : C", "2 : B", "1 : A"}));
    // Copied again: the rows follow the new page.
    view().hide_layer(B->number);
    ASSERT_TRUE(page->copy_view_layers(canvas.view, true, nullptr));
    EXPECT_EQ(panel->list->GetItemCount(), 3);
    page->Destroy();
    settle(50);
}

}  // namespace
