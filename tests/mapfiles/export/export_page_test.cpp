// The fixture page (the North Carolina counties with solid, hatched,
// dotted, graded and dashed fills) through every export, each file checked
// by an independent reader: identify and gdalinfo for the pictures and
// their world files, Ghostscript for the EPS (its bounding box too), qpdf,
// pdfinfo and pdftoppm for the PDF, emf2svg for the metafile, the test
// reader for the SWF movie, xmllint for the HTML page. The vector outputs,
// as their readers draw them, match the PNG within the tolerance of the
// device tests.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/graphics/image.h"
#include "geometry/devices/patterns.h"
#include "geometry/objects/vtext.h"
#include "mapfiles/export/page_export.h"
#include "tests/base/graphics/swf_reader.h"
#include "tests/geometry/device_harness.h"
#include "tests/geometry/devices/emf_render.h"
#include "tests/geometry/devices/nc_page.h"
#include "tests/mapfiles/export/export_test_support.h"
#include "tests/support/fixtures.h"
#include "tests/support/scratch_folder.h"

using namespace export_test;

namespace {

// The world file of the page: the page's 9.2 x 3.1 degrees over its pixels
// and its first corner, lines ended with CR LF. The numbers are the exact
// doubles of the mapping (9.199999999999989 for 9.2), each within a
// billionth of the page's.
void expect_page_world_file(const std::string& text, const std::string& what) {
    EXPECT_TRUE(text.size() > 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) << what;
    std::vector<double> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        EXPECT_EQ(line.empty() ? ' ' : line.back(), '\r') << what;
        lines.push_back(std::strtod(line.c_str(), nullptr));
    }
    const std::vector<double> page = {9.2, 0, 0, 3.1, -84.5, 33.7};
    ASSERT_EQ(lines.size(), page.size()) << what << ": " << text;
    for (std::size_t i = 0; i < page.size(); ++i) EXPECT_NEAR(lines[i], page[i], 1e-9) << what << " line " << i + 1;
}

constexpr std::uint32_t page_width = 920;  // 100 units per degree
constexpr std::uint32_t page_height = 310;

void keep(const std::string& file) {
    if (const char* folder = std::getenv("OSTREL_KEEP_RENDERS")) {
        std::error_code ignored;
        std::filesystem::copy_file(file, std::filesystem::path(folder) / std::filesystem::path(file).filename(),
                                   std::filesystem::copy_options::overwrite_existing, ignored);
    }
}

// What emf2svg shows of a polygon of the fixture page, drawn the same way
// by the raster device: it draws every simple pen 1 px wide (hatch lines
// thinner, dots one unit wider) and hairline outlines not at all.
void as_the_metafile_reader_shows_it(kel_vpoly& p, double pixels_per_world) {
    const double unit = 1.0 / pixels_per_world;
    if (const kel_gthickness* t = p.get_thickness(); t && t->width * pixels_per_world < 1.0)
        p.set_stroke_color(nullptr);
    const kel_ghatch* h = p.get_hatch();
    if (!h) return;
    std::vector<double> l1 = kel_device_lengths(h->desc_list1, 1.0), l2 = kel_device_lengths(h->desc_list2, 1.0);
    if (h->is_weft) {
        l1 = {l1[0] - unit, l1[1] + unit};
    } else {
        auto thin = [unit](std::vector<double>& l) {
            if (l.size() == 2) l = {l[0] + l[1] - unit, unit};
        };
        thin(l1);
        thin(l2);
    }
    auto list_of = [](const std::vector<double>& lengths) {
        auto list = kel_make<kel_ghatch>();
        for (double l : lengths) list->add_line1(static_cast<float>(l));
        return list;
    };
    auto lists1 = list_of(l1), lists2 = list_of(l2);
    p.set_hatch(h->angle1, h->angle2, lists1->desc_list1, l2.empty() ? nullptr : lists2->desc_list1, h->is_weft);
}

// The styled counties, each with an identifier and a name, in one layer;
// or as the metafile reader shows them.
struct nc_view {
    explicit nc_view(bool as_metafile_reader) : page(nc_page::world()) {
        auto objects = nc_page::make_objects();
        count = objects.size();
        for (std::size_t k = 0; k < objects.size(); ++k) {
            const std::string id = "nc" + std::to_string(k);
            const std::string name = "County " + std::to_string(k);
            name_object(objects[k], id.c_str(), name.c_str());
            if (as_metafile_reader) as_the_metafile_reader_shows_it(*objects[k], 100);
        }
        std::vector<kel_vect_object*> labels;
        for (std::size_t k = 0; k < objects.size(); k += 10) {
            kel_vtext* label = kel_create<kel_vtext>();
            if (!label) std::abort();
            kel_string text;
            if (!text.set_utf8(("Comt\xC3\xA9 " + std::to_string(k)).c_str())) std::abort();
            label->set_text(&text);
            label->set_anchor(1);
            label->set_size(0, 0.09);
            label->move_to(objects[k]->get_anchor_point());
            name_object(label, ("label" + std::to_string(k)).c_str(), "Label");
            labels.push_back(label);
        }
        label_count = labels.size();
        page.add_layer(std::vector<kel_vect_object*>(objects.begin(), objects.end()));
        page.add_layer(labels);
    }
    page_view page;
    std::size_t count = 0;
    std::size_t label_count = 0;
};

struct nc_export : ::testing::Test {
    std::string path_of(const char* name) const { return dir / name; }
    scratch_folder dir;
    nc_view nc{false};
    page_view& page = nc.page;
    std::size_t count = nc.count;
};

// Pictures of one page from two outputs: on 16 x 16 blocks at most 1 % may
// have a channel mean more than 40 apart (of 255), and at most 15 % of the
// pixels a channel more than 64 apart (readers smooth edges; hatch lines
// and dots may start a unit apart). A missing or misplaced fill breaks it.
void expect_close(const kel_image& a, const kel_image& b, const char* what) {
    expect_rasters_close(a, b, what, 0.01, 0.15);
}

double number_after(const std::string& text, const std::string& label, int index = 0) {
    std::size_t at = text.find(label);
    if (at == std::string::npos) return NAN;
    at += label.size();
    for (int k = 0; k < index; ++k) at = text.find(',', at) + 1;
    return std::strtod(text.c_str() + at, nullptr);
}

TEST_F(nc_export, PicturesAndWorldFilesAsOtherToolsReadThem) {
    kel_path png;
    set_path(png, path_of("nc.png"));
    ASSERT_TRUE(export_view_as_png(page.view, page_width, page_height, png, page.view.get_layers()));
    keep(path_of("nc.png"));
    kel_path jpeg;
    set_path(jpeg, path_of("nc.jpg"));
    ASSERT_TRUE(export_view_as_jpeg(page.view, page_width, page_height, jpeg, 80, page.view.get_layers()));
    kel_path gif;
    set_path(gif, path_of("nc.gif"));
    ASSERT_TRUE(export_view_as_gif(page.view, page_width, page_height, gif, page.view.get_layers()));

    for (const char* name : {"nc.png", "nc.jpeg", "nc.gif"}) {
        std::string out;
        ASSERT_EQ(run_command("identify -format '%m %w %h' '" + path_of(name) + "'", &out), 0) << out;
        const std::string kind = name[3] == 'p' ? "PNG" : name[3] == 'j' ? "JPEG" : "GIF";
        EXPECT_EQ(out, kind + " 920 310") << name;
    }

    // gdalinfo takes the world file as it stands: pixel size 0.01 degree,
    // positive on both axes, and lines 5 and 6 (the page's minimum corner)
    // read as the centre of the first pixel, half a pixel off the corner
    // (the system's own layout, not the common one).
    std::string info;
    ASSERT_EQ(run_command("gdalinfo '" + path_of("nc.png") + "'", &info), 0) << info;
    EXPECT_NE(info.find("Size is 920, 310"), std::string::npos) << info;
    EXPECT_NEAR(number_after(info, "Origin = ("), -84.5 - 0.005, 1e-9) << info;
    EXPECT_NEAR(number_after(info, "Origin = (", 1), 33.7 - 0.005, 1e-9) << info;
    EXPECT_NEAR(number_after(info, "Pixel Size = ("), 0.01, 1e-12) << info;
    EXPECT_NEAR(number_after(info, "Pixel Size = (", 1), 0.01, 1e-12) << info;
    EXPECT_NE(info.find(".pgw"), std::string::npos) << "the world file was found";
}

TEST_F(nc_export, EpsPdfAndSwfMatchThePicture) {
    kel_path png;
    set_path(png, path_of("nc.png"));
    ASSERT_TRUE(export_view_as_png(page.view, page_width, page_height, png, page.view.get_layers()));
    kel_image picture;
    ASSERT_TRUE(picture.load_png(path_of("nc.png")));

    // EPS: Ghostscript draws it without complaint, and the box of what it
    // draws lies in the declared BoundingBox and nearly fills it.
    kel_path eps;
    set_path(eps, path_of("nc.eps"));
    ASSERT_TRUE(
        export_view_as_eps(page.view, page_width, page_height, eps, kel_eps_variant::win, page.view.get_layers()));
    keep(path_of("nc.eps"));
    {
        // Clean7Bit holds: the labels' accented letters are written as
        // octal escapes.
        const std::string text = read_file(path_of("nc.eps"));
        std::size_t eight_bit = 0;
        for (unsigned char c : text) eight_bit += c >= 128;
        EXPECT_EQ(eight_bit, 0u);
        EXPECT_NE(text.find("%%DocumentData: Clean7Bit"), std::string::npos);
    }
    std::string bbox;
    ASSERT_EQ(run_command("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox '" + path_of("nc.eps") + "'", &bbox), 0)
        << bbox;
    int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
    ASSERT_EQ(std::sscanf(bbox.c_str(), "%%%%BoundingBox: %d %d %d %d", &x0, &y0, &x1, &y1), 4) << bbox;
    EXPECT_GE(x0, 0);
    EXPECT_GE(y0, 0);
    EXPECT_LE(x1, int(page_width));
    EXPECT_LE(y1, int(page_height));
    EXPECT_GT(x1 - x0, 850) << bbox;
    EXPECT_GT(y1 - y0, 250) << bbox;
    std::string gs_output;
    ASSERT_EQ(render_eps(path_of("nc.eps"), path_of("nc_eps.png"), &gs_output), 0) << gs_output;
    EXPECT_EQ(gs_output.find("Error"), std::string::npos) << gs_output;
    kel_image from_eps;
    ASSERT_TRUE(from_eps.load_png(path_of("nc_eps.png")));
    keep(path_of("nc_eps.png"));
    expect_close(picture, from_eps, "PNG against EPS");

    // PDF: a sound file of one 920 x 310 point page.
    kel_path pdf;
    set_path(pdf, path_of("nc.pdf"));
    ASSERT_TRUE(export_view_as_pdf(page.view, page_width, page_height, pdf, page.view.get_layers()));
    keep(path_of("nc.pdf"));
    std::string check;
    EXPECT_EQ(run_command("qpdf --check '" + path_of("nc.pdf") + "'", &check), 0) << check;
    std::string pdf_info;
    ASSERT_EQ(run_command("pdfinfo '" + path_of("nc.pdf") + "'", &pdf_info), 0) << pdf_info;
    EXPECT_EQ(number_after(pdf_info, "Pages:"), 1) << pdf_info;
    EXPECT_EQ(number_after(pdf_info, "Page size:"), 920) << pdf_info;
    EXPECT_NE(pdf_info.find(" x 310 pts"), std::string::npos) << pdf_info;
    ASSERT_EQ(render_pdf(path_of("nc.pdf"), path_of("nc_pdf")), 0);
    kel_image from_pdf;
    ASSERT_TRUE(from_pdf.load_png(path_of("nc_pdf.png")));
    keep(path_of("nc_pdf.png"));
    expect_close(picture, from_pdf, "PNG against PDF");

    // SWF: the movie reads back with the stage of the page and one placed
    // sprite per county polygon.
    kel_path swf;
    set_path(swf, path_of("nc.swf"));
    ASSERT_TRUE(export_view_as_swf(page.view, page_width, page_height, swf, page.view.get_layers()));
    const std::string bytes = read_file(path_of("nc.swf"));
    const swf_read::movie m = swf_read::read_movie(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    EXPECT_EQ(m.signature, "FWS");
    EXPECT_EQ(m.version, 7);
    EXPECT_EQ(m.frame.xmax, int(page_width) * 20);
    EXPECT_EQ(m.frame.ymax, int(page_height) * 20);
    std::size_t placed = 0;
    for (const auto& t : m.tags) placed += t.code == 26;
    EXPECT_EQ(placed, count + nc.label_count);

    for (const char* world : {"nc.psw", "nc.pfw", "nc.sfw"}) expect_page_world_file(read_file(path_of(world)), world);
}

// The lines of a PDF's content that trace a path (ending in m, l, c or
// re), as qpdf writes the document with its streams inflated.
std::vector<std::string> path_lines_of(const std::string& pdf, const std::string& inflated) {
    std::string out;
    EXPECT_EQ(run_command("qpdf --qdf --object-streams=disable '" + pdf + "' '" + inflated + "'", &out), 0) << out;
    std::vector<std::string> lines;
    std::istringstream in(read_file(inflated));
    for (std::string line; std::getline(in, line);) {
        const auto blank = line.rfind(' ');
        if (blank == std::string::npos) continue;
        const std::string op = line.substr(blank + 1);
        if (op == "m" || op == "l" || op == "c" || op == "re") lines.push_back(line);
    }
    return lines;
}

// The page's PDF is deflated and its paths written at a hundredth of a
// point, two decimals at most: under a quarter of the 1,165,945 bytes the
// same page took with plain content and five decimals. poppler draws it as
// it drew that file (tests/fixtures/pdf_renders/nc_pdf.png): every colour
// on the same pixels, edges aside.
TEST_F(nc_export, PdfIsDeflatedAtThePagesResolutionAndDrawsAsBefore) {
    kel_path pdf;
    set_path(pdf, path_of("nc.pdf"));
    ASSERT_TRUE(export_view_as_pdf(page.view, page_width, page_height, pdf, page.view.get_layers()));
    std::string check;
    EXPECT_EQ(run_command("qpdf --check '" + path_of("nc.pdf") + "'", &check), 0) << check;
    const std::string bytes = read_file(path_of("nc.pdf"));
    EXPECT_NE(bytes.find("/FlateDecode"), std::string::npos);
    EXPECT_LT(bytes.size(), 1165945u / 4);

    const std::vector<std::string> lines = path_lines_of(path_of("nc.pdf"), path_of("nc_inflated.pdf"));
    EXPECT_GT(lines.size(), 20000u);
    std::size_t too_long = 0;
    for (const std::string& line : lines) {
        std::istringstream numbers(line);
        for (std::string n; numbers >> n;) {
            const auto point = n.find('.');
            if (point != std::string::npos && n.size() - point - 1 > 2 && ++too_long <= 5)
                ADD_FAILURE() << "more than two decimals: " << line;
        }
    }
    EXPECT_EQ(too_long, 0u);

    ASSERT_EQ(render_pdf(path_of("nc.pdf"), path_of("nc_pdf")), 0);
    kel_image before, now;
    ASSERT_TRUE(before.load_png(ostrel_test::fixture_file("pdf_renders/nc_pdf.png")));
    ASSERT_TRUE(now.load_png(path_of("nc_pdf.png")));
    keep(path_of("nc_pdf.png"));
    expect_colours_kept(before, now, "PDF against the picture of its plain form", 0.98);
}

// The raw bytes of the largest deflated stream of a PDF file (a page's
// content), up to the end of its deflate; empty when there is none.
std::string largest_deflated_stream(const std::string& file) {
    const std::string bytes = read_file(file);
    std::string largest;
    for (std::size_t at = bytes.find("/Filter /FlateDecode"); at != std::string::npos;
         at = bytes.find("/Filter /FlateDecode", at + 1)) {
        std::size_t start = bytes.find("stream", at);
        if (start == std::string::npos) break;
        start += 6;
        if (bytes.compare(start, 2, "\r\n") == 0)
            start += 2;
        else if (bytes.compare(start, 1, "\n") == 0)
            start += 1;
        const std::size_t end = bytes.find("endstream", start);
        if (end == std::string::npos) break;
        if (end - start > largest.size()) largest = bytes.substr(start, end - start);
    }
    return largest;
}

// Inflates a deflate stream (zlib format); what follows its end is left
// out of *used. False when it does not inflate to its end.
bool inflate_all(const std::string& packed, std::string& plain, std::size_t* used) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    char out[1 << 16];
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(out);
        z.avail_out = sizeof out;
        status = inflate(&z, Z_NO_FLUSH);
        plain.append(out, sizeof out - z.avail_out);
    }
    *used = packed.size() - z.avail_in;
    inflateEnd(&z);
    return status == Z_STREAM_END;
}

// A page whose content runs over a great many of the PDF library's blocks
// (4,800 filled squares, over 300 KiB of content, far past the point
// where the table of blocks grows): all of it reaches the file, written
// straight to it and deflated, as qpdf checks it and inflates it and
// pdftoppm draws it beside the PNG and as it drew the plain file
// (tests/fixtures/pdf_renders/squares_pdf.png), the last squares drawn
// (top right) included.
TEST(ManyShapesExport, PdfOfThousandsOfSquaresMatchesThePicture) {
    scratch_folder dir;
    page_view page(kel_bounds({0, 0, 0}, {80, 60, 0}));
    const kel_color* colours[] = {kel_color_pool_get_rgb(200, 30, 30), kel_color_pool_get_rgb(30, 120, 200),
                                  kel_color_pool_get_rgb(240, 200, 40)};
    std::vector<kel_vect_object*> squares;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) squares.push_back(rectangle(x, y, x + 0.8, y + 0.8, colours[(x + 2 * y) % 3]));
    page.add_layer(squares);
    kel_path png, pdf;
    set_path(png, dir / "squares.png");
    set_path(pdf, dir / "squares.pdf");
    ASSERT_TRUE(export_view_as_png(page.view, 1600, 1200, png, page.view.get_layers()));
    ASSERT_TRUE(export_view_as_pdf(page.view, 1600, 1200, pdf, page.view.get_layers()));
    std::string check;
    EXPECT_EQ(run_command("qpdf --check '" + (dir / "squares.pdf") + "'", &check), 0) << check;
    EXPECT_EQ(path_lines_of(dir / "squares.pdf", dir / "squares_inflated.pdf").size(), 4800u * 5);
    EXPECT_GT(std::filesystem::file_size(dir / "squares_inflated.pdf"), 300000u);
    EXPECT_LT(std::filesystem::file_size(dir / "squares.pdf"), 100000u);
    ASSERT_EQ(render_pdf(dir / "squares.pdf", dir / "squares_pdf"), 0);
    kel_image picture, from_pdf;
    ASSERT_TRUE(picture.load_png(dir / "squares.png"));
    ASSERT_TRUE(from_pdf.load_png(dir / "squares_pdf.png"));
    keep(dir / "squares_pdf.png");
    expect_close(picture, from_pdf, "PNG against PDF");
    kel_image before;
    ASSERT_TRUE(before.load_png(ostrel_test::fixture_file("pdf_renders/squares_pdf.png")));
    expect_colours_kept(before, from_pdf, "PDF against the picture of its plain form", 0.98);
    // The last square (79, 59: yellow) lies at the top right, 20 pixels a
    // unit: its colour is there.
    std::uint8_t r = 0, g = 0, b = 0;
    from_pdf.get_pixel(1588, 12, &r, &g, &b);
    EXPECT_EQ(int(r) * 65536 + int(g) * 256 + int(b), 240 * 65536 + 200 * 256 + 40);

    // The content, deflated block by block beside the drawing, is what one
    // deflate of the whole content at the fastest level gives: no block
    // lost, repeated or out of order, whatever the threads' timing.
    const std::string packed = largest_deflated_stream(dir / "squares.pdf");
    std::string plain;
    std::size_t used = 0;
    ASSERT_TRUE(inflate_all(packed, plain, &used));
    EXPECT_GT(plain.size(), 300000u);
    std::vector<Bytef> once(compressBound(static_cast<uLong>(plain.size())));
    uLongf once_size = static_cast<uLongf>(once.size());
    ASSERT_EQ(compress2(once.data(), &once_size, reinterpret_cast<const Bytef*>(plain.data()),
                        static_cast<uLong>(plain.size()), Z_BEST_SPEED),
              Z_OK);
    EXPECT_TRUE(packed.substr(0, used) == std::string(reinterpret_cast<const char*>(once.data()), once_size));
}

// The page drawn as the metafile reader shows it, beside the page itself.
struct nc_metafile_export : nc_export {
    nc_view reference{true};
};

TEST_F(nc_metafile_export, EmfMatchesThePictureAsItsReaderShowsIt) {
    kel_path emf;
    set_path(emf, path_of("nc.emf"));
    ASSERT_TRUE(export_view_as_emf(page.view, page_width, page_height, emf, page.view.get_layers()));
    keep(path_of("nc.emf"));
    expect_page_world_file(read_file(path_of("nc.efw")), "nc.efw");
    if (!emf_render::tools_present()) GTEST_SKIP() << "emf2svg-conv or rsvg-convert missing";
    kel_image from_emf;
    std::string complaint;
    ASSERT_TRUE(emf_render::to_picture(path_of("nc.emf"), dir.path(), from_emf, complaint)) << complaint;
    keep(dir / "render.png");

    kel_path png;
    set_path(png, path_of("nc_as_shown.png"));
    ASSERT_TRUE(
        export_view_as_png(reference.page.view, page_width, page_height, png, reference.page.view.get_layers()));
    kel_image picture;
    ASSERT_TRUE(picture.load_png(path_of("nc_as_shown.png")));
    keep(path_of("nc_as_shown.png"));
    expect_close(picture, from_emf, "PNG against EMF");
}

TEST_F(nc_export, HtmlPageOfTheCounties) {
    kel_path html;
    set_path(html, path_of("nc.html"));
    ASSERT_TRUE(export_view_as_html(page.view, page_width, page_height, html));
    std::string lint;
    EXPECT_EQ(run_command("xmllint --html --noout '" + path_of("nc.html") + "'", &lint), 0) << lint;
    std::string areas;
    run_command("(xmllint --html --xpath 'count(//area)' '" + path_of("nc.html") + "' 2>/dev/null)", &areas);
    // Every county big enough on the page has at least one area; islands
    // and the smallest counties may have none.
    EXPECT_GT(std::atoi(areas.c_str()), 90) << areas;
    std::string first;
    run_command("(xmllint --html --xpath 'string(//area[1]/@href)' '" + path_of("nc.html") + "' 2>/dev/null)", &first);
    // The labels' layer comes last, so its areas come first.
    EXPECT_EQ(first, "maps/label0.html\n");
    std::string labels;
    run_command("(xmllint --html --xpath 'count(//area[starts-with(@href, \"maps/label\")])' '" + path_of("nc.html") +
                    "' 2>/dev/null)",
                &labels);
    EXPECT_EQ(std::atoi(labels.c_str()), int(nc.label_count)) << labels;
}

}  // namespace
