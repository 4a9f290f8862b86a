// Laying out and drawing 10,000 labels (French and Portuguese place names
// with accents, one in eight with a second line of figures, one in five
// turned by 30 degrees, sizes 8 to 20) on a 2000 x 2000 page in Liberation
// Sans: a raster image saved as PNG and a PDF page with the font embedded,
// each from the labels in a view to the file on disk. Every drawing lays
// the texts out again and the raster fits each label's font size.
//
// cairo does the same in the same run (bench/cairo_labels_anchor.py, the
// same labels from a file): its toy text API draws every line at the size
// onto an image surface written as PNG and onto a PDF surface. The anchor
// benchmarks report both sides' best of three and the speed-up (cairo's
// time over ours); cairo's time leaves out the interpreter's start.
#include <benchmark/benchmark.h>
#include <gd.h>
#include <hpdf.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "base/graphics/color.h"
#include "base/graphics/font_catalogue.h"
#include "base/graphics/image.h"
#include "base/graphics/pdf_error.h"
#include "base/io/files.h"
#include "base/text/string.h"
#include "bench/bench_support.h"
#include "geometry/devices/pdf_painter.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vtext.h"
#include "geometry/viewmodel/view_model.h"

namespace {

constexpr int page_size = 2000;
constexpr int label_count = 10000;
const char* const liberation = "/usr/share/fonts/truetype/liberation";

const char* const names[] = {
    "Île-de-France",
    "Provence-Alpes-Côte d'Azur",
    "Bourgogne-Franche-Comté",
    "Auvergne-Rhône-Alpes",
    "Évreux",
    "Orléans",
    "Besançon",
    "Nîmes",
    "Saint-Étienne",
    "Béziers",
    "São Paulo",
    "Goiânia",
    "Maceió",
    "Belém",
    "Florianópolis",
    "Ribeirão Preto",
    "Coração",
    "Vitória",
    "Paraíba",
    "Évolution 1990–2020 (%)",
};

struct labels_page {
    bench_library_tables tables;
    std::string error;
    std::string folder;
    kel_view_model view;

    labels_page() {
        if (!kel_fs::is_file(std::string(liberation) + "/LiberationSans-Regular.ttf")) {
            error = "fonts-liberation missing";
            return;
        }
        folder = bench_temp_folder();
        if (folder.empty()) {
            error = "no temporary folder";
            return;
        }
        kel_fs::set_user_folder(folder);
        if (!kel_color_pool_init() || !kel_font_catalogue_init() || !kel_font_catalogue_scan_folder(liberation)) {
            error = "no colour pool or font catalogue";
            return;
        }
        std::ofstream listing(file("labels.txt"), std::ios::binary);
        auto list = kel_make<kel_vect_list>();
        std::uint32_t seed = 12345;
        auto next = [&seed](std::uint32_t range) {
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) % range;
        };
        const kel_string font("Arial");
        for (int i = 0; i < label_count; ++i) {
            std::string text = names[next(std::size(names))];
            const bool two_lines = i % 8 == 0;
            if (two_lines) text += "\n" + std::to_string(next(9000) + 1000) + "," + std::to_string(next(10));
            const double x = 20 + next(page_size - 300), y = 30 + next(page_size - 60);
            const double size = 8 + next(13);
            const double angle = i % 5 == 0 ? 30 : 0;
            kel_vtext* t = kel_create<kel_vtext>();
            const kel_string s(text.c_str());
            if (!t) {
                error = "a label could not be built";
                return;
            }
            t->set_text(&s);
            t->set_font(&font);
            t->set_size(0, size);
            t->set_anchor(kel_anchor_baseline_left);
            t->set_angle(angle);
            t->move_to({x, y, 0});
            list->append(t);
            std::string escaped = text;
            if (two_lines) escaped.replace(escaped.find('\n'), 1, "\\n");
            listing << x << '\t' << y << '\t' << size << '\t' << angle << '\t' << escaped << '\n';
        }
        if (!listing.flush()) {
            error = "the labels file could not be written";
            return;
        }
        // As the exports set it: one world unit per device unit, y up.
        view.set_keep_y_direction(true);
        const kel_bounds device({0, 0, 0}, {double(page_size), double(page_size), 0});
        view.set_extent_and_device_area(device, device);
        view.zoom_to_rect(device);
        view.add_layer(list.get(), false, true, false, true);
        list->remove_all();
    }
    ~labels_page() {
        view.clear();
        kel_font_catalogue_cleanup();
        kel_color_pool_cleanup();
        std::error_code ignored;
        if (!folder.empty() && !std::getenv("OSTREL_BENCH_KEEP")) std::filesystem::remove_all(folder, ignored);
    }

    std::string file(const char* name) const { return folder + "/" + name; }

    bool png() {
        kel_image image;
        if (!image.create(true, page_size, page_size)) return false;
        gdImageFilledRectangle(image.gd_image, 0, 0, page_size - 1, page_size - 1, gdTrueColor(255, 255, 255));
        view.draw_layer_to_device(1, kel_device_ref(&image));
        return image.save_png(file("labels.png"));
    }

    bool pdf() {
        unsigned char failed = 0;
        HPDF_Doc doc = HPDF_New(kel_pdf_error_hook, &failed);
        if (!doc) return false;
        HPDF_Page page = HPDF_AddPage(doc);
        HPDF_Page_SetWidth(page, page_size);
        HPDF_Page_SetHeight(page, page_size);
        bool saved = false;
        {
            kel_pdf_dc dc(page, doc);
            view.draw_layer_to_device(1, kel_device_ref(&dc));
            saved = HPDF_SaveToFile(doc, file("labels.pdf").c_str()) == HPDF_OK;
        }
        HPDF_Free(doc);
        return saved && !failed;
    }

    // cairo's seconds for the same labels, negative when it failed (`why`
    // then saying why).
    double cairo(const char* mode, const char* out, std::string& why) const {
        std::string text;
        if (!bench_run_anchor("cairo_labels_anchor.py",
                              std::string(mode) + " " + bench_shell_quoted(file("labels.txt")) + " " +
                                  bench_shell_quoted(file(out)) + " " + std::to_string(page_size),
                              &text, &why))
            return -1;
        char* end = nullptr;
        const double seconds = std::strtod(text.c_str(), &end);
        if (end != text.c_str()) return seconds;
        why = "it printed no seconds";
        return -1;
    }
};

labels_page& labels() {
    static labels_page page;
    return page;
}

void run_ours(benchmark::State& state, bool (labels_page::*work)()) {
    labels_page& l = labels();
    if (!l.error.empty()) {
        state.SkipWithError(l.error.c_str());
        return;
    }
    for (auto _ : state)
        if (!(l.*work)()) {
            state.SkipWithError("the export failed");
            return;
        }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * label_count));
}

void BM_LabelsToPng(benchmark::State& state) { run_ours(state, &labels_page::png); }
void BM_LabelsToPdf(benchmark::State& state) { run_ours(state, &labels_page::pdf); }

// cairo against ours, best of three each; the time reported is cairo's.
void run_anchor(benchmark::State& state, bool (labels_page::*ours)(), const char* mode, const char* out) {
    labels_page& l = labels();
    if (!l.error.empty()) {
        state.SkipWithError(l.error.c_str());
        return;
    }
    for (auto _ : state) {
        double ours_s = 1e30, cairo_s = 1e30;
        for (int i = 0; i < 3; ++i) {
            const auto start = std::chrono::steady_clock::now();
            if (!(l.*ours)()) {
                state.SkipWithError("our export failed");
                return;
            }
            ours_s = std::min(ours_s, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            std::string why;
            const double c = l.cairo(mode, out, why);
            if (c < 0) {
                state.counters["ours_ms"] = ours_s * 1e3;
                return bench_yardstick_missing(state, "cairo_labels_anchor.py", why);
            }
            cairo_s = std::min(cairo_s, c);
        }
        state.SetIterationTime(cairo_s);
        state.counters["ours_ms"] = ours_s * 1e3;
        state.counters["cairo_ms"] = cairo_s * 1e3;
        state.counters["speedup"] = cairo_s / ours_s;
    }
}

void BM_CairoPng(benchmark::State& state) { run_anchor(state, &labels_page::png, "png", "cairo.png"); }
void BM_CairoPdf(benchmark::State& state) { run_anchor(state, &labels_page::pdf, "pdf", "cairo.pdf"); }

BENCHMARK(BM_LabelsToPng)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LabelsToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CairoPng)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_CairoPdf)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace
