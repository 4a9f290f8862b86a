// A chart view as the screen shows it against the raster export of the
// same view (export_view_as_png, drawn by GD: another renderer than the
// screen's cairo): the share of pixels far apart and of 16-pixel blocks
// whose means differ, with the tolerance the chart tests share.
#pragma once

#include <gtest/gtest.h>
#include <wx/image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/io/path.h"
#include "mapfiles/export/page_export.h"
#include "tests/support/command_output.h"
#include "tests/support/scratch_folder.h"
#include "tests/widgets/gui_support.h"

namespace chart_shots {

using widgets_test::screenshot;

struct difference {
    bool same_size = false;
    double pixel_share = 0;  // pixels with a channel apart by more than 64
    double block_share = 0;  // 16-pixel blocks whose means differ by more than 40
    double worst_block = 0;
};

inline difference compare(const wxImage& a, const wxImage& b) {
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
inline wxImage client_shot(const screenshot& shot, const wxWindow* window) { return shot.client_image(window); }

// The page of the world rectangle under the client area.
inline void page_under_client(kel_view_model& view, const wxSize& size) {
    kel_bounds page;
    view.device_to_world_rect(kel_bounds({0, 0, 0}, {double(size.x), double(size.y), 0}), page);
    view.set_page_bounds(page);
}

// What the window's client area shows, exported as a PNG of its size: the
// page is the world rectangle under the client area.
inline wxImage exported(kel_view_model& view, const wxSize& size, const scratch_folder& folder,
                        const std::string& name) {
    kel_path path;
    const std::string file = folder.file(name + ".png");
    EXPECT_TRUE(path.set_native_text(file.c_str()));
    page_under_client(view, size);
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

// The same page exported as a PDF of as many points as the client area has
// pixels, drawn back by pdftoppm at 72 dots an inch (poppler: a third
// renderer); an empty picture when either fails.
inline wxImage exported_pdf(kel_view_model& view, const wxSize& size, const scratch_folder& folder,
                            const std::string& name) {
    kel_path path;
    const std::string file = folder.file(name + ".pdf");
    EXPECT_TRUE(path.set_native_text(file.c_str()));
    page_under_client(view, size);
    {
        kel_layers_lock hold(view);
        EXPECT_TRUE(export_view_as_pdf(view, static_cast<std::uint32_t>(size.x), static_cast<std::uint32_t>(size.y),
                                       path, view.get_layers()));
    }
    const std::string drawn = folder.file(name + "_pdf");
    EXPECT_EQ(ostrel_test::command_output("pdftoppm -r 72 -png -singlefile '" + file + "' '" + drawn + "'"), "");
    if (const char* keep = std::getenv("OSTREL_SHOTS"))
        std::system(("cp " + file + " " + drawn + ".png " + std::string(keep) + "/").c_str());
    wxImage image;
    EXPECT_TRUE(image.LoadFile(drawn + ".png", wxBITMAP_TYPE_PNG));
    return image;
}

// At most 2 % of the blocks apart, and at most `pixels` of the pixels (the
// two renderers round thin lines to neighbouring pixels: a chart of many
// long one-pixel lines gets a larger share).
inline void expect_alike(const wxImage& screen, const wxImage& raster, double pixels = 0.03) {
    const difference d = compare(screen, raster);
    ASSERT_TRUE(d.same_size);
    EXPECT_LT(d.block_share, 0.02) << "worst block " << d.worst_block;
    EXPECT_LT(d.pixel_share, pixels);
    std::printf("screen against raster: %.4f of the blocks, %.4f of the pixels apart\n", d.block_share, d.pixel_share);
}

}  // namespace chart_shots
