// Page sizes at the edges of what the exports accept, read back by
// independent tools (identify for the picture, Ghostscript's bbox device for
// the EPS, pdfinfo for the PDF, the metafile's own header, the tests' SWF
// reader): each export either fails and writes nothing, or writes a page of
// exactly the size asked; none answers true with another size. And the
// world files of 40 random pages, from a whole country down to a few
// streets, describe exactly the picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "mapfiles/export/page_export.h"
#include "tests/base/graphics/swf_reader.h"
#include "tests/geometry/device_harness.h"
#include "tests/mapfiles/export/export_test_support.h"
#include "tests/support/scratch_folder.h"

using namespace export_test;

namespace {

// A page of w x h world units filled by a red rectangle, exported at one
// unit a pixel.
struct sized_page {
    sized_page(double w, double h) : page(kel_bounds({0, 0, 0}, {w, h, 0})) {
        page.add_layer({rectangle(0, 0, w, h, kel_color_red)});
    }
    page_view page;
    scratch_folder dir;
};

// The numbers of the first line of the output that holds the label.
std::vector<double> numbers_after(const std::string& text, const std::string& label) {
    std::vector<double> out;
    const std::size_t at = text.find(label);
    if (at == std::string::npos) return out;
    std::istringstream line(text.substr(at + label.size(), text.find('\n', at) - at - label.size()));
    for (std::string word; line >> word;) {
        char* end = nullptr;
        const double v = std::strtod(word.c_str(), &end);
        if (end && *end == '\0') out.push_back(v);
    }
    return out;
}

TEST(PageSizes, EveryExportMakesTheSizeAskedOrNothing) {
    struct size {
        std::uint32_t w, h;
    };
    const size sizes[] = {{1, 2}, {2, 2}, {2, 1000}, {3, 3}, {1, 10000}, {10000, 1}};
    for (const size& s : sizes) {
        const std::string what = std::to_string(s.w) + " x " + std::to_string(s.h);
        SCOPED_TRACE(what);
        sized_page f(s.w, s.h);
        kel_view_model& view = f.page.view;
        kel_layers_lock lock(view);
        const kel_list& layers = view.get_layers();
        kel_path png, eps, pdf, emf, swf;
        set_path(png, f.dir / "page.png");
        set_path(eps, f.dir / "page.eps");
        set_path(pdf, f.dir / "page.pdf");
        set_path(emf, f.dir / "page.emf");
        set_path(swf, f.dir / "page.swf");
        std::string output;

        ASSERT_TRUE(export_view_as_png(view, s.w, s.h, png, layers));
        ASSERT_EQ(run_command("identify -format '%w %h' '" + f.dir / "page.png" + "'", &output), 0) << output;
        EXPECT_EQ(output, std::to_string(s.w) + " " + std::to_string(s.h)) << "identify";

        ASSERT_TRUE(export_view_as_eps(view, s.w, s.h, eps, kel_eps_variant::win, layers));
        ASSERT_EQ(run_command("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox '" + f.dir / "page.eps" + "'", &output), 0)
            << output;
        // The marks of the page-filling rectangle, as Ghostscript measures
        // them (its fill rule widens them by a hundredth of a point or so).
        const std::vector<double> marks = numbers_after(output, "%%HiResBoundingBox:");
        ASSERT_EQ(marks.size(), 4u) << output;
        const double page[] = {0, 0, double(s.w), double(s.h)};
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(marks[i], page[i], 0.05) << output;

        const bool pdf_made = export_view_as_pdf(view, s.w, s.h, pdf, layers);
        EXPECT_EQ(pdf_made, s.w >= kel_pdf_min_side && s.h >= kel_pdf_min_side);
        if (pdf_made) {
            ASSERT_EQ(run_command("pdfinfo '" + f.dir / "page.pdf" + "'", &output), 0) << output;
            EXPECT_EQ(numbers_after(output, "Page size:"), (std::vector<double>{double(s.w), double(s.h)})) << output;
        } else {
            EXPECT_FALSE(exists(f.dir / "page.pdf")) << "no file for a refused size";
            EXPECT_FALSE(exists(f.dir / "page.pfw"));
        }

        ASSERT_TRUE(export_view_as_emf(view, s.w, s.h, emf, layers));
        const std::string header = read_file(f.dir / "page.emf");
        ASSERT_GE(header.size(), 24u);
        std::int32_t bounds[4];
        std::memcpy(bounds, header.data() + 8, sizeof bounds);
        EXPECT_EQ(std::vector<std::int32_t>(bounds, bounds + 4),
                  (std::vector<std::int32_t>{0, 0, std::int32_t(s.w), std::int32_t(s.h)}))
            << "the metafile's bounds are the page";

        ASSERT_TRUE(export_view_as_swf(view, s.w, s.h, swf, layers));
        const std::string bytes = read_file(f.dir / "page.swf");
        const swf_read::movie m = swf_read::read_movie(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        EXPECT_EQ(m.frame.xmax - m.frame.xmin, std::int32_t(s.w * 20)) << "twips";
        EXPECT_EQ(m.frame.ymax - m.frame.ymin, std::int32_t(s.h * 20));
    }
}

// The six lines of a world file as numbers.
std::vector<double> world_lines(const std::string& text) {
    std::vector<double> v;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) v.push_back(std::strtod(line.c_str(), nullptr));
    return v;
}

// 40 pages of random sizes and extents, from a whole country (10 degrees)
// down to a few streets (0.005 degrees, pixels near 1e-5 degree): lines 1
// and 4 times the picture's width and height give the world rectangle of
// the rule (the page's first corner, the picture's size at the fitted
// scale), and lines 5 and 6 its corner, each within a tenth of a pixel.
TEST(PageSizes, WorldFilesDescribeExactlyThePicture) {
    std::mt19937 random(55);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int k = 0; k < 40; ++k) {
        const auto w = static_cast<std::uint32_t>(50 + unit(random) * 750);
        const auto h = static_cast<std::uint32_t>(50 + unit(random) * 750);
        const double size = 10 * std::pow(0.0005, unit(random));  // 10 down to 0.005 degrees
        const double aspect = 0.3 + unit(random) * 2.7;
        const double cx = -170 + unit(random) * 340, cy = -60 + unit(random) * 120;
        const kel_bounds extent({cx - size / 2, cy - size * aspect / 2, 0}, {cx + size / 2, cy + size * aspect / 2, 0});
        SCOPED_TRACE("page " + std::to_string(k) + ": " + std::to_string(w) + " x " + std::to_string(h) + " over " +
                     std::to_string(size) + " degrees");
        page_view page(extent);
        page.add_layer({rectangle(extent.min.x, extent.min.y, extent.max.x, extent.max.y, kel_color_red)});
        scratch_folder dir;
        kel_path png;
        set_path(png, dir / "page.png");
        {
            kel_layers_lock lock(page.view);
            ASSERT_TRUE(export_view_as_png(page.view, w, h, png, page.view.get_layers()));
        }
        const std::vector<double> lines = world_lines(read_file(dir / "page.pgw"));
        ASSERT_EQ(lines.size(), 6u);
        // The fitted scale, in pixels per degree, and a tenth of a pixel.
        const double scale = std::min(w / extent.width(), h / extent.height());
        const double tenth = 0.1 / scale;
        EXPECT_NEAR(lines[0] * w, w / scale, tenth) << "line 1";
        EXPECT_NEAR(lines[3] * h, h / scale, tenth) << "line 4";
        EXPECT_NEAR(lines[4], extent.min.x, tenth) << "line 5";
        EXPECT_NEAR(lines[5], extent.min.y, tenth) << "line 6";
        EXPECT_EQ(lines[1], 0);
        EXPECT_EQ(lines[2], 0);
    }
}

}  // namespace
