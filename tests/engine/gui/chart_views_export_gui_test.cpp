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
#include "tests/support/scratch_folder.h"
#include "tests/widgets/gui_support.h"
#include "widgets/colour/color_palette.h"

namespace {

using namespace widgets_test;

struct difference {
    bool same_size = false;
    double pixel_share = 0;  // pixels with a channel apart by more than 64
    double block_share = 0;  // 16-pixel blocks whose means differ by more than 40
    double worst_block = 0;
};

difference compare(const wxImage& a, const wxImage& b) {
    constexpr int block = 16;
    constexpr double threshold = 40;
    difference d;
    const int w = a.GetWidth(), h = a.GetHeight();
    if (!a.IsOk() || !b.IsOk() || w != b.GetWidth() || h != b.GetHeight()) return d;
    d.same_size = true;
    long far = 0, blocks = 0, bad = 0;
    for (int by = 0; by < h; by += block)
        for (int bx = 0; bx < w; bx += block) {
            double sa[3] = {0, 0, 0}, sb[3] = {0, 0, 0};
            int n = 0;
            for (int y = by; y < std::min(h, by + block); ++y)
                for (int x = bx; x < std::min(w, bx + block); ++x) {
                    const int va[3] = {a.GetRed(x, y), a.GetGreen(x, y), a.GetBlue(x, y)};
                    const int vb[3] = {b.GetRed(x, y), b.GetGreen(x, y), b.GetBlue(x, y)};
                    bool apart = false;
                    for (int c = 0; c < 3; ++c) {
                        sa[c] += va[c];
                        sb[c] += vb[c];
                        apart = apart || std::abs(va[c] - vb[c]) > 64;
                    }
                    far += apart;
                    ++n;
                }
            double worst = 0;
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(sa[c] - sb[c]) / n);
            d.worst_block = std::max(d.worst_block, worst);
            bad += worst > threshold;
            ++blocks;
        }
    d.pixel_share = double(far) / (double(w) * h);
    d.block_share = double(bad) / double(blocks);
    return d;
}

// The window's client area as the screen shows it.
wxImage client_shot(const screenshot& shot, const wxWindow* window) {
    const wxSize size = window->GetClientSize();
    wxImage out(size.x, size.y);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const wxColour c = shot.at(window, wxPoint(x, y));
            out.SetRGB(x, y, c.Red(), c.Green(), c.Blue());
        }
    return out;
}

// What the window's client area shows, exported as a PNG of its size: the
// page is the world rectangle under the client area.
wxImage exported(kel_view_model& view, const wxSize& size, const scratch_folder& folder, const std::string& name) {
    kel_path path;
    const std::string file = folder.file(name + ".png");
    EXPECT_TRUE(path.set_native_text(file.c_str()));
    kel_bounds page;
    view.device_to_world_rect(kel_bounds({0, 0, 0}, {double(size.x), double(size.y), 0}), page);
    view.set_page_bounds(page);
    {
        kel_layers_lock hold(view);
        EXPECT_TRUE(export_view_as_png(view, static_cast<std::uint32_t>(size.x), static_cast<std::uint32_t>(size.y),
                                       path, view.get_layers()));
    }
    if (const char* keep = std::getenv("OSTREL_SHOTS"))
        std::system(("cp " + file + " " + std::string(keep) + "/" + name + ".png").c_str());
    wxImage image;
    EXPECT_TRUE(image.LoadFile(file, wxBITMAP_TYPE_PNG));
    return image;
}

void expect_alike(const wxImage& screen, const wxImage& raster) {
    const difference d = compare(screen, raster);
    ASSERT_TRUE(d.same_size);
    EXPECT_LT(d.block_share, 0.02) << "worst block " << d.worst_block;
    EXPECT_LT(d.pixel_share, 0.03);
}

}  // namespace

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
