// A composed page exported as the user exports it and read back by other
// tools: PDF, PNG and EPS of the whole page, qpdf's check of the PDF, the
// text pdftotext finds in it, and the pictures poppler (PDF) and
// Ghostscript (EPS) make of the vector files, to be compared with the PNG.
// With OSTREL_KEEP_RENDERS naming a folder, the files and pictures are
// copied there to be looked at.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/graphics/image.h"
#include "base/io/path.h"
#include "geometry/viewmodel/view_model.h"
#include "mapfiles/export/page_export.h"
#include "tests/geometry/device_harness.h"
#include "tests/support/kept_renders.h"
#include "tests/support/scratch_folder.h"

namespace page_test {

// Copies the file into $OSTREL_KEEP_RENDERS when that is set.
inline void keep(const std::string& file) { ostrel_test::keep_render(file); }

// Blanks, tabs and line ends of pdftotext's output made single blanks.
inline std::string squeeze(const std::string& text) {
    std::string out;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f';
        if (blank && (out.empty() || out.back() == ' ')) continue;
        out.push_back(blank ? ' ' : c);
    }
    return out;
}

struct page_renders {
    kel_image picture;   // the PNG export
    kel_image from_pdf;  // poppler's picture of the PDF export
    kel_image from_eps;  // Ghostscript's picture of the EPS export
    std::string text;    // pdftotext's text of the PDF, squeezed
};

// Exports the whole page of the view (its full extent grown by 2 % of the
// larger side) `width` pixels wide as <name>.pdf, <name>.png and <name>.eps
// into the folder, checks the PDF with qpdf and reads everything back.
// Call it through ASSERT_NO_FATAL_FAILURE.
inline void export_and_render(kel_view_model& view, const scratch_folder& folder, const std::string& name,
                              std::uint32_t width, page_renders& out) {
    kel_bounds whole;
    view.get_full_extent(whole);
    whole.inflate_2d(0.02 * std::max(whole.width(), whole.height()));
    view.set_page_bounds(whole);
    const auto height = static_cast<std::uint32_t>(width * whole.height() / whole.width() + 0.5);
    const std::string pdf_file = folder.file(name + ".pdf");
    const std::string png_file = folder.file(name + ".png");
    const std::string eps_file = folder.file(name + ".eps");
    kel_path pdf, png, eps;
    ASSERT_TRUE(pdf.set_native_text(pdf_file.c_str()) && png.set_native_text(png_file.c_str()) &&
                eps.set_native_text(eps_file.c_str()));
    {
        kel_layers_lock lock(view);
        ASSERT_TRUE(export_view_as_pdf(view, width, height, pdf, view.get_layers()));
        ASSERT_TRUE(export_view_as_png(view, width, height, png, view.get_layers()));
        ASSERT_TRUE(export_view_as_eps(view, width, height, eps, kel_eps_variant::win, view.get_layers()));
    }
    for (const std::string& file : {pdf_file, png_file, eps_file}) keep(file);
    if (std::getenv("OSTREL_KEEP_RENDERS")) {
        // The metafile and the movie of the page too, for a look.
        kel_path emf, swf;
        const std::string emf_file = folder.file(name + ".emf"), swf_file = folder.file(name + ".swf");
        kel_layers_lock lock(view);
        if (emf.set_native_text(emf_file.c_str()) && export_view_as_emf(view, width, height, emf, view.get_layers()))
            keep(emf_file);
        if (swf.set_native_text(swf_file.c_str()) && export_view_as_swf(view, width, height, swf, view.get_layers()))
            keep(swf_file);
    }

    std::string check;
    EXPECT_EQ(run_command("qpdf --check '" + pdf_file + "'", &check), 0) << check;
    ASSERT_EQ(run_command("pdftotext -layout '" + pdf_file + "' -", &out.text), 0) << out.text;
    out.text = squeeze(out.text);

    const std::string from_pdf = folder.file(name + "_pdf");
    const std::string from_eps = folder.file(name + "_eps.png");
    std::string output;
    ASSERT_EQ(render_pdf(pdf_file, from_pdf), 0);
    ASSERT_EQ(render_eps(eps_file, from_eps, &output), 0) << output;
    EXPECT_EQ(output.find("Error"), std::string::npos) << output;
    ASSERT_TRUE(out.picture.load_png(png_file));
    ASSERT_TRUE(out.from_pdf.load_png(from_pdf + ".png"));
    ASSERT_TRUE(out.from_eps.load_png(from_eps));
    keep(from_pdf + ".png");
    keep(from_eps);
}

}  // namespace page_test
