// The small chart views shot on the virtual display against the raster
// export of the same view (export_view_as_png, drawn by GD: another
// renderer than the screen's cairo): the class palette strip in both
// layouts and the box-and-whiskers view. The engine's window program is
// the first that sees the strip's and the box plot's folders and the
// exports at once.
#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/panel.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/io/path.h"
#include "data/charts/bw_draw.h"
#include "mapfiles/export/page_export.h"
#include "tests/data/charts/bw_records.h"
#include "tests/engine/gui/chart_shots.h"
#include "tests/support/scratch_folder.h"
#include "tests/widgets/gui_support.h"
#include "widgets/colour/color_palette.h"

namespace chart_views_export_gui_test {

using namespace widgets_test;
using namespace chart_shots;

TEST(ChartViews, ThePaletteStripOnTheScreenMatchesItsRasterExport) {
    struct {
        const char* name;
        bool vertical, first_on_top;
        int width, height;
        std::uint32_t n;
    } cases[] = {
        {"strip_screen_horizontal", false, false, 380, 60, 9},
        {"strip_screen_vertical", true, true, 40, 300, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_folder folder;
        shown_frame shown(wxSize(420, 360));
        auto* panel = new wxPanel(shown.frame);
        panel->SetSize(shown.frame->GetClientSize());
        auto* strip = new kel_color_palette(panel, wxID_ANY, static_cast<std::uint16_t>(c.width),
                                            static_cast<std::uint16_t>(c.height));
        strip->Move(10, 10);
        strip->set_vertical(c.vertical);
        strip->set_first_on_top(c.first_on_top);
        strip->set_count(c.n);
        auto first = kel_make<kel_gfill>();
        auto last = kel_make<kel_gfill>();
        first->set_color(kel_color_pool_get_rgb(250, 200, 30));
        last->set_color(kel_color_pool_get_rgb(20, 40, 160));
        strip->set_fill(first.get(), 1);
        strip->set_fill(last.get(), static_cast<std::uint16_t>(c.n));
        shown.show();
        strip->Refresh();
        screenshot shot(c.name);
        ASSERT_TRUE(shot.ok());
        const wxImage screen = client_shot(shot, strip);
        expect_alike(screen, exported(*strip, strip->GetClientSize(), folder, std::string(c.name) + "_raster"));
    }
}

TEST(ChartViews, TheBoxPlotOnTheScreenMatchesItsRasterExport) {
    scratch_folder folder;
    shown_frame shown(wxSize(420, 300));
    auto* view = new kel_bw_draw(shown.frame, wxID_ANY);
    view->SetSize(0, 0, 420, 300);
    shown.show();
    bw_test::record_list r;
    r.add(bw_test::record({0, 2, 6, 9, 13, 18, 30}, "north", {0, 1, 30}, {"Ashe", "Avery"}));
    r.add(bw_test::record({4, 5, 8, 10, 12, 16, 20}, "south"));
    r.add(bw_test::record({10, 11, 14, 15, 17, 21, 25}, "east", {25}));
    view->show_boxplots(r.list);
    view->Refresh();
    screenshot shot("boxplot_screen");
    ASSERT_TRUE(shot.ok());
    const wxImage screen = client_shot(shot, view);
    expect_alike(screen, exported(*view, view->GetClientSize(), folder, "boxplot_raster"));
}

}  // namespace chart_views_export_gui_test
