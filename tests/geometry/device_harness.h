// A headless page for drawing tests: a view model mapped as the exports map
// it (the page's world rectangle in the device area (0, 0)-(width, height),
// device y up) with a device of each kind, the independent readers that
// turn what was written back into pixels (Ghostscript, poppler) and a
// pixel comparison.
//
// Every device is made the way the export of its kind makes it: a white
// true-colour image, an EPS file with the header and prolog the drawing
// relies on, a one-page PDF document with the export's error hook, an SWF
// movie of version 7 with the page height set. The screen is drawn as the
// window draws it: y turned down by the view.
#pragma once

#include <gtest/gtest.h>

#include <gd.h>
#include <hpdf.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/containers/list.h"
#include "base/graphics/image.h"
#include "base/graphics/pdf_error.h"
#include "base/graphics/swf_device.h"
#include "base/io/ascii_rw.h"
#include "geometry/devices/emf/emf_writer.h"
#include "geometry/devices/emf_dc.h"
#include "geometry/devices/pdf_painter.h"
#include "geometry/devices/ps_painter.h"
#include "geometry/devices/screen_device.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/viewmodel/view_model.h"

class device_page {
public:
    device_page(const kel_bounds& world, int width, int height) : width_(width), height_(height), world_(world) {
        view.set_keep_y_direction(true);
        view.set_extent_and_device_area(world, kel_bounds({0, 0, 0}, {double(width), double(height), 0}));
        view.zoom_to_rect(world);
    }

    // A new visible layer holding the objects, which the view then owns.
    std::uint16_t add_layer(const std::vector<kel_vect_object*>& objects) {
        auto list = kel_make<kel_vect_list>();
        for (kel_vect_object* o : objects) list->append(o);
        kel_vlayer* layer = view.add_layer(list.get(), false, true, false, true);
        list->remove_all();
        return layer ? static_cast<std::uint16_t>(view.get_layers().count()) : 0;
    }

    // Every layer, in order, on the device.
    void draw(const kel_device_ref& device) {
        for (std::uint32_t n = 1; n <= view.get_layers().count(); ++n)
            view.draw_layer_to_device(static_cast<std::uint16_t>(n), device);
    }

    bool render_raster(kel_image& image) {
        if (!image.create(true, static_cast<std::uint16_t>(width_), static_cast<std::uint16_t>(height_))) return false;
        gdImageFilledRectangle(image.gd_image, 0, 0, width_ - 1, height_ - 1, gdTrueColor(255, 255, 255));
        draw(kel_device_ref(&image));
        return true;
    }

    // The drawing as the PostScript device writes it (no header).
    std::string postscript_body() {
        kel_ascii_rw writer;
        writer.set_end_of_line_option(false);
        unsigned char* buffer = nullptr;
        std::int32_t length = 0;
        if (!writer.open_write_memory(&buffer, &length)) return {};
        draw(kel_device_ref(&writer));
        EXPECT_TRUE(writer.close());
        std::string text(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(length));
        std::free(buffer);
        return text;
    }

    // An EPS file of the page: the header, prolog and trailer the EPS export
    // writes around the drawing.
    bool write_eps(const std::string& path) {
        kel_ascii_rw writer;
        writer.set_end_of_line_option(false);
        if (!writer.open_write_file(path.c_str())) return false;
        const std::string box = "0 0 " + std::to_string(width_) + " " + std::to_string(height_) + "\n";
        const std::string head =
            "%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: (Ostrel)\n%%CreationDate: (01/01/2024)\n"
            "%%BoundingBox: " +
            box + "%%DocumentData: Clean7Bit\n%%EndComments\n%%BeginDefaults\n%%PageBoundingBox: " + box +
            "%%EndDefaults\n%%BeginProlog\n" + kel_eps_prolog +
            "%%EndProlog\n%%Page: 1 1\nsave\n% -------- BEGIN OF DRAWING\n";
        writer.write_text(head.c_str());
        draw(kel_device_ref(&writer));
        writer.write_text("% -------- END OF DRAWING\nrestore\n%%EOF\n");
        return writer.close();
    }

    // A one-page PDF; false when it cannot be written or when the library
    // reported an error while drawing (pdf_error says which).
    bool write_pdf(const std::string& path) {
        pdf_error = 0;
        HPDF_Doc doc = HPDF_New(kel_pdf_error_hook, &pdf_error);
        if (!doc) return false;
        HPDF_Page page = HPDF_AddPage(doc);
        HPDF_Page_SetWidth(page, static_cast<HPDF_REAL>(width_));
        HPDF_Page_SetHeight(page, static_cast<HPDF_REAL>(height_));
        kel_pdf_dc dc(page, doc);
        draw(kel_device_ref(&dc));
        const bool saved = HPDF_SaveToFile(doc, path.c_str()) == HPDF_OK;
        HPDF_Free(doc);
        return saved && pdf_error == 0;
    }

    // An SWF movie of the page; the bytes written (0 on failure).
    long write_swf(const std::string& path) {
        kel_swf_dc dc;
        if (!dc.valid || !dc.movie) return 0;
        dc.movie->set_dimension(width_, height_);
        dc.page_height = height_;
        draw(kel_device_ref(&dc));
        return dc.save(path.c_str());
    }

    // An enhanced metafile of the page, made as the EMF export makes it:
    // window origin (0, 0) and extent (width, height), an invisible frame
    // over the page, then the drawing. False when it cannot be written.
    bool write_emf(const std::string& path) {
        kel_emf_writer metafile;
        if (!metafile.open(path)) return false;
        if (!metafile.set_window_org_ex(0, 0) || !metafile.set_window_ext_ex(width_, height_)) return false;
        const kel_emf_handle hollow = metafile.create_brush_indirect({kel_emf_brush_style::null, 0});
        const kel_emf_handle none = metafile.create_pen(kel_emf_pen::null, 0, 0);
        const kel_emf_handle old_brush = metafile.select_object(hollow);
        const kel_emf_handle old_pen = metafile.select_object(none);
        const kel_emf_point frame[] = {{0, 0}, {0, height_}, {width_, height_}, {width_, 0}, {0, 0}};
        if (!metafile.polygon(frame)) return false;
        metafile.select_object(old_brush);
        metafile.select_object(old_pen);
        if (!metafile.delete_object(hollow) || !metafile.delete_object(none)) return false;
        kel_emf_dc dc(&metafile, height_);
        draw(kel_device_ref(&dc));
        return metafile.close();
    }

    // The page as a window shows it: y turned down by the view.
    void draw_screen(kel_screen_device& device) {
        view.set_keep_y_direction(false);
        view.set_extent_and_device_area(world_, kel_bounds({0, 0, 0}, {double(width_), double(height_), 0}));
        view.zoom_to_rect(world_);
        draw(kel_device_ref(&device));
        view.set_keep_y_direction(true);
        view.set_extent_and_device_area(world_, kel_bounds({0, 0, 0}, {double(width_), double(height_), 0}));
        view.zoom_to_rect(world_);
    }

    int width() const { return width_; }
    int height() const { return height_; }

    kel_view_model view;
    unsigned char pdf_error = 0;

private:
    int width_, height_;
    kel_bounds world_;
};

// ---------------------------------------------------------------- readers

// Runs a command; its exit status, with what it wrote (stdout and stderr)
// in `output`.
inline int run_command(const std::string& command, std::string* output = nullptr) {
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    std::string text;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    const int status = pclose(pipe);
    if (output) *output = text;
    return status;
}

// Ghostscript renders the EPS at one pixel per point: drawn at four times
// that and averaged down, so that lines thinner than a pixel keep their
// share of ink.
inline int render_eps(const std::string& eps, const std::string& png, std::string* errors = nullptr) {
    return run_command(
        "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -dEPSCrop -r288 -dDownScaleFactor=4 "
        "-sOutputFile='" +
            png + "' '" + eps + "'",
        errors);
}

// poppler renders the PDF page at one pixel per point, smoothed.
inline int render_pdf(const std::string& pdf, const std::string& png_without_extension, std::string* errors = nullptr) {
    return run_command("pdftoppm -r 72 -png -singlefile '" + pdf + "' '" + png_without_extension + "'", errors);
}

// ---------------------------------------------------------------- pixels

// How far two pictures of one page are apart. Single pixels differ along
// edges (devices round differently) and hatches may be shifted by a line
// between devices, so pictures are also compared by the mean colour of
// blocks: a block differs when a channel's mean differs by more than the
// block threshold.
struct raster_difference {
    bool same_size = false;
    double pixel_share = 0;  // pixels with a channel apart by more than 64
    double block_share = 0;  // blocks apart by more than the threshold
    double worst_block = 0;  // the largest difference of block means
};

inline raster_difference compare_rasters(const kel_image& a, const kel_image& b, int block = 8,
                                         double block_threshold = 24) {
    raster_difference d;
    const int w = a.get_width(), h = a.get_height();
    if (!a.gd_image || !b.gd_image || w != b.get_width() || h != b.get_height()) return d;
    d.same_size = true;
    auto rgb = [](const kel_image& im, int x, int y, int c) {
        std::uint8_t r, g, bl;
        im.get_pixel(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), &r, &g, &bl);
        return c == 0 ? r : c == 1 ? g : bl;
    };
    long differing = 0, blocks = 0, bad_blocks = 0;
    for (int by = 0; by < h; by += block)
        for (int bx = 0; bx < w; bx += block) {
            double sum_a[3] = {0, 0, 0}, sum_b[3] = {0, 0, 0};
            int n = 0;
            for (int y = by; y < std::min(h, by + block); ++y)
                for (int x = bx; x < std::min(w, bx + block); ++x) {
                    bool far = false;
                    for (int c = 0; c < 3; ++c) {
                        const int va = rgb(a, x, y, c), vb = rgb(b, x, y, c);
                        sum_a[c] += va;
                        sum_b[c] += vb;
                        far = far || std::abs(va - vb) > 64;
                    }
                    differing += far;
                    ++n;
                }
            double worst = 0;
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::fabs(sum_a[c] - sum_b[c]) / n);
            d.worst_block = std::max(d.worst_block, worst);
            ++blocks;
            bad_blocks += worst > block_threshold;
        }
    d.pixel_share = double(differing) / (double(w) * h);
    d.block_share = double(bad_blocks) / double(blocks);
    return d;
}

// The two pictures agree: the same size, at most `blocks` of the 16 x 16
// blocks with a channel mean more than 40 apart and at most `pixels` of
// the pixels with a channel more than 64 apart (shares of 1).
inline void expect_rasters_close(const kel_image& a, const kel_image& b, const std::string& what, double blocks,
                                 double pixels) {
    const raster_difference d = compare_rasters(a, b, 16, 40);
    ASSERT_TRUE(d.same_size) << what;
    EXPECT_LT(d.block_share, blocks) << what << ": worst block " << d.worst_block;
    EXPECT_LT(d.pixel_share, pixels) << what;
}

// How far a picture keeps the colours of a reference picture of the same
// page: for each colour that covers at least 0.5 % of the reference (the
// colours drawn, not the blends of their smoothed edges), the
// pixels within 8 of it on every channel in each picture, compared as
// intersection over union; the smallest of these ratios and its colour.
struct colour_overlap {
    bool same_size = false;
    int colours = 0;          // colours compared
    double worst_iou = 1;     // the smallest intersection over union
    std::uint32_t worst = 0;  // its colour, 0xRRGGBB
};

inline colour_overlap compare_colours(const kel_image& reference, const kel_image& picture) {
    colour_overlap o;
    const int w = reference.get_width(), h = reference.get_height();
    if (!reference.gd_image || !picture.gd_image || w != picture.get_width() || h != picture.get_height()) return o;
    o.same_size = true;
    auto pixels_of = [w, h](const kel_image& im) {
        std::vector<std::uint32_t> rgb(static_cast<std::size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint8_t r, g, b;
                im.get_pixel(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), &r, &g, &b);
                rgb[static_cast<std::size_t>(y) * w + x] = std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | b;
            }
        return rgb;
    };
    const std::vector<std::uint32_t> a = pixels_of(reference), b = pixels_of(picture);
    std::map<std::uint32_t, std::size_t> counts;
    for (std::uint32_t c : a) ++counts[c];
    auto near = [](std::uint32_t p, std::uint32_t c) {
        for (int shift : {0, 8, 16})
            if (std::abs(int(p >> shift & 0xFF) - int(c >> shift & 0xFF)) > 8) return false;
        return true;
    };
    for (const auto& [colour, count] : counts) {
        if (count * 200 < a.size()) continue;
        std::size_t both = 0, either = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const bool in_a = near(a[i], colour), in_b = near(b[i], colour);
            both += in_a && in_b;
            either += in_a || in_b;
        }
        const double iou = either ? double(both) / double(either) : 1.0;
        ++o.colours;
        if (iou < o.worst_iou) o.worst_iou = iou, o.worst = colour;
    }
    return o;
}

// The picture keeps every colour of the reference: each one's
// intersection over union is at least `least`.
inline void expect_colours_kept(const kel_image& reference, const kel_image& picture, const std::string& what,
                                double least) {
    const colour_overlap o = compare_colours(reference, picture);
    ASSERT_TRUE(o.same_size) << what;
    EXPECT_GT(o.colours, 1) << what;
    char colour[8];
    std::snprintf(colour, sizeof colour, "%06X", o.worst);
    EXPECT_GE(o.worst_iou, least) << what << ": colour #" << colour;
}

// Two pages of the same drawing agree within the tolerance of the page
// comparisons between devices: at most 1 % of the blocks and 15 % of the
// pixels apart.
inline void expect_pages_close(const kel_image& a, const kel_image& b, const char* what) {
    expect_rasters_close(a, b, what, 0.01, 0.15);
}

// A page of 100 x 100 pixels showing the world square (0, 0)-(100, 100),
// y up as on paper; `as_screen` maps it as the window does, y turned down.
struct page100 {
    page100() : page(kel_bounds({0, 0, 0}, {100, 100, 0}), 100, 100) {}
    void as_screen() {
        page.view.set_keep_y_direction(false);
        page.view.set_extent_and_device_area(kel_bounds({0, 0, 0}, {100, 100, 0}),
                                             kel_bounds({0, 0, 0}, {100, 100, 0}));
        page.view.zoom_to_rect(kel_bounds({0, 0, 0}, {100, 100, 0}));
    }
    device_page page;
};
