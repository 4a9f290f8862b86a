// The font chooser's list and the symbol chooser's grid with many pictures:
//  - FontListFillAndScroll: a font chooser over a catalogue of 2,000 faces
//    (500 families of four, each face its own preview file, previews made
//    by the catalogue from the system's Liberation and DejaVu fonts): the
//    list filled; every row drawn as a scroll from the first face to the
//    last draws it (each preview decoded once), then drawn again from the
//    renderers' caches; then the same scroll on the screen, a page at a
//    time, each page's paint awaited (the display's frame pacing
//    included);
//  - SymbolLibraryLoadAndRepaint: a symbol chooser over a library of 500
//    PNG pictures (48 x 48): the folder listed, sorted and put in the grid,
//    every cell drawn once (each picture decoded and scaled to 50 x 50),
//    then again from the caches, then scrolled on the screen;
//  - the ToolkitAnchor variants, the yardstick: the same grids filled and
//    drawn once by a renderer that reads each picture with the toolkit's
//    own image loader (and keeps its bitmap); the ratio is the anchor's
//    time over ours (fill and first drawing).
// Each reports the resident memory the process holds afterwards.
//
// The windows need a display: without one the program runs itself again
// under xvfb-run.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/image.h>
#include <wx/init.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/font_catalogue.h"
#include "base/io/files.h"
#include "bench/bench_support.h"
#include "catalogue/local.h"
#include "widgets/fonts/font_chooser.h"
#include "widgets/symbols/symbol_chooser.h"

namespace {

constexpr int face_count = 2000;
constexpr int symbol_count = 500;

[[maybe_unused]] const bool display_ready = bench_restart_under_xvfb("-screen 0 1280x900x24");

// The yardstick's cell: the picture read by the toolkit's loader once per
// path and kept as a bitmap, scaled to a fixed size when one is given.
class toolkit_picture_renderer : public wxGridCellRenderer {
public:
    explicit toolkit_picture_renderer(int side = 0) : side_(side) {}
    void Draw(wxGrid& grid, wxGridCellAttr&, wxDC& dc, const wxRect& rect, int row, int col, bool) override {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawRectangle(rect);
        const wxString path = grid.GetCellValue(row, col);
        if (path.empty()) return;
        if (path != path_) {
            path_ = path;
            wxImage image(path);
            if (image.IsOk() && side_ > 0) image.Rescale(side_, side_ * image.GetHeight() / image.GetWidth());
            bitmap_ = image.IsOk() ? wxBitmap(image) : wxBitmap();
        }
        if (bitmap_.IsOk()) dc.DrawBitmap(bitmap_, rect.GetTopLeft(), true);
    }
    wxSize GetBestSize(wxGrid&, wxGridCellAttr&, wxDC&, int, int) override { return wxSize(side_, side_); }
    wxGridCellRenderer* Clone() const override { return new toolkit_picture_renderer(side_); }

private:
    int side_;
    wxString path_;
    wxBitmap bitmap_;
};

// Every cell of the grid drawn by its own renderer into a picture of one
// page, as the grid paints a page: what scrolling through the whole list
// costs in decoding and drawing, without the display's frame pacing.
double draw_every_cell(wxGrid* grid) {
    const int width = grid->GetColPos(grid->GetNumberCols() - 1) + grid->GetColSize(grid->GetNumberCols() - 1);
    wxBitmap page(width, 400);
    wxMemoryDC dc(page);
    const auto start = std::chrono::steady_clock::now();
    int y = 0;
    for (int row = 0; row < grid->GetNumberRows(); ++row) {
        const int height = grid->GetRowSize(row);
        if (y + height > 400) y = 0;
        int x = 0;
        for (int col = 0; col < grid->GetNumberCols(); ++col) {
            wxGridCellAttr* attr = grid->GetOrCreateCellAttr(row, col);
            wxGridCellRenderer* renderer = attr->GetRenderer(grid, row, col);
            renderer->Draw(*grid, *attr, dc, wxRect(x, y, grid->GetColSize(col), height), row, col, false);
            renderer->DecRef();
            attr->DecRef();
            x += grid->GetColSize(col);
        }
        y += height;
    }
    return bench_seconds_since(start);
}

// Pages through the grid on the screen, waiting for each page's paint.
double scroll_on_screen(wxGrid* grid, int step) {
    int paints = 0;
    auto count = [&paints](wxPaintEvent& event) {
        ++paints;
        event.Skip();
    };
    grid->GetGridWindow()->Bind(wxEVT_PAINT, count);
    const auto start = std::chrono::steady_clock::now();
    for (int row = 0; row < grid->GetNumberRows(); row += step) {
        const int before = paints;
        grid->MakeCellVisible(std::min(row + step - 1, grid->GetNumberRows() - 1), 0);
        grid->GetGridWindow()->Refresh();
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (paints == before && std::chrono::steady_clock::now() < limit) wxYield();
    }
    const double seconds = bench_seconds_since(start);
    grid->GetGridWindow()->Unbind(wxEVT_PAINT, count);
    return seconds;
}

struct choosers_bench {
    bench_library_tables tables;
    std::string error;
    std::string folder;
    std::vector<std::string> previews;  // the 2,000 preview files, in list order
    std::vector<std::string> symbols;   // the 500 pictures, in name order
    kel_local* catalogue = nullptr;
    wxFrame* frame = nullptr;
    double font_seconds = 0.0, symbol_seconds = 0.0;
    double start_mib = 0.0;  // resident once everything is set up

    choosers_bench() {
        if (!std::getenv("DISPLAY")) {
            error = "no display (install xvfb)";
            return;
        }
        bench_require(kel_color_pool_init(), "colour pool");
        catalogue = new kel_local(kel_local::table_for_language("en"));
        if (!bench_start_toolkit("bench_choosers")) {
            error = "the toolkit did not start";
            return;
        }
        wxInitAllImageHandlers();
        folder = bench_temp_folder();
        bench_require(!folder.empty(), "temporary folder");
        kel_fs::set_user_folder(folder);
        if (!make_font_catalogue()) return;
        make_symbol_library();
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(1000, 800));
        frame->Show();
        pump();
        start_mib = bench_resident_mib();
    }
    ~choosers_bench() {
        if (frame) frame->Destroy();
        kel_font_catalogue_cleanup();
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }
    void pump() {
        for (int i = 0; i < 10; ++i) {
            wxTheApp->ProcessPendingEvents();
            wxYield();
        }
    }

    // The system's faces give the previews (drawn by the catalogue); the
    // cache file then lists 2,000 faces, each with a copy of one of them.
    bool make_font_catalogue() {
        bench_require(kel_font_catalogue_init(), "font catalogue");
        bool scanned = false;
        for (const char* system : {"/usr/share/fonts/truetype/liberation", "/usr/share/fonts/truetype/dejavu"})
            if (kel_fs::is_directory(system)) scanned = kel_font_catalogue_scan_folder(system) || scanned;
        if (!scanned || !kel_font_catalogue_write_cache()) {
            error = "no Liberation or DejaVu fonts to draw previews with";
            return false;
        }
        const std::string images = folder + "/venmark.fontimages";
        std::vector<std::string> drawn;
        for (const auto& entry : std::filesystem::directory_iterator(images)) drawn.push_back(entry.path().string());
        std::sort(drawn.begin(), drawn.end());
        const char* faces[] = {"BOLD", "ITALIC", "LIGHT", "REGULAR"};
        std::string text = "#v2#\n" + std::to_string(face_count / 4) + "\n";
        for (int f = 0; f < face_count / 4; ++f) {
            char family[16];
            std::snprintf(family, sizeof family, "FAMILY %03d", f);
            text += ">4\n";
            for (int k = 0; k < 4; ++k) {
                const int n = f * 4 + k;
                const std::string name = "bench_" + std::to_string(n) + ".png";
                std::filesystem::copy_file(drawn[n % drawn.size()], images + "/" + name,
                                           std::filesystem::copy_options::overwrite_existing);
                previews.push_back(images + "/" + name);
                text += std::string("  F:") + family + "\n  f:" + faces[k] + "\n  s:family:" + family +
                        "-face:" + faces[k] + "\n  t:0\n  p:/fonts/" + std::to_string(n) + ".ttf\n  P:\n  i:" + name +
                        "\n\n";
            }
        }
        std::ofstream(folder + "/venmark.fonts", std::ios::binary) << text;
        bench_require(kel_font_catalogue_load_cache(), "the 2,000-face cache");
        return true;
    }

    void make_symbol_library() {
        const std::string library = folder + "/symbols";
        std::filesystem::create_directories(library);
        for (int i = 0; i < symbol_count; ++i) {
            wxImage image(48, 48, false);
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 48; ++x)
                    image.SetRGB(x, y, (i * 7 + x * 5) % 256, (i * 13 + y * 3) % 256, (x * y + i) % 256);
            char name[32];
            std::snprintf(name, sizeof name, "symbol_%03d.png", i);
            symbols.push_back(library + "/" + name);
            bench_require(image.SaveFile(symbols.back(), wxBITMAP_TYPE_PNG), "a symbol picture");
        }
    }
};

choosers_bench& bench() {
    static choosers_bench b;
    return b;
}

void FontListFillAndScroll(benchmark::State& state) {
    choosers_bench& b = bench();
    if (!bench_ready(state, b.error)) return;
    double fill = 0.0, draw = 0.0, redraw = 0.0, screen = 0.0;
    std::int64_t runs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto* panel =
            new kel_fontsel_panel(b.frame, wxID_ANY, {.size = true, .angle = true}, wxPoint(0, 0), wxSize(460, 700));
        fill += bench_seconds_since(start);
        bench_require(panel->font_list()->GetNumberRows() == face_count, "2,000 rows");
        draw += draw_every_cell(panel->font_list());
        redraw += draw_every_cell(panel->font_list());
        screen += scroll_on_screen(panel->font_list(), 30);
        ++runs;
        state.counters["rss_MiB"] = bench_resident_mib();
        panel->Destroy();
        b.pump();
    }
    b.font_seconds = (fill + draw) / double(runs);
    state.counters["faces"] = face_count;
    state.counters["rss_start_MiB"] = b.start_mib;
    state.counters["fill_ms"] = 1000.0 * fill / double(runs);
    state.counters["draw_ms"] = 1000.0 * draw / double(runs);
    state.counters["redraw_ms"] = 1000.0 * redraw / double(runs);
    state.counters["screen_scroll_ms"] = 1000.0 * screen / double(runs);
}
BENCHMARK(FontListFillAndScroll)->Unit(benchmark::kMillisecond)->Iterations(3);

// A toolkit anchor: each run times `fill` (a grid made and filled the
// toolkit's own way) and the drawing of every cell of the grid; the mean
// against our time, `ours`, once the benchmark of ours has run.
void run_toolkit_anchor(benchmark::State& state, const std::function<wxGrid*(choosers_bench&)>& fill,
                        double choosers_bench::*ours) {
    choosers_bench& b = bench();
    if (!bench_ready(state, b.error)) return;
    double total = 0.0;
    std::int64_t runs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        wxGrid* grid = fill(b);
        const double filled = bench_seconds_since(start);
        total += filled + draw_every_cell(grid);
        ++runs;
        state.counters["rss_MiB"] = bench_resident_mib();
        grid->Destroy();
        b.pump();
    }
    bench_report_anchor(state, total / double(runs), "ours_s", b.*ours);
}

void FontListToolkitAnchor(benchmark::State& state) {
    run_toolkit_anchor(
        state,
        [](choosers_bench& b) {
            auto* grid = new wxGrid(b.frame, wxID_ANY, wxPoint(0, 0), wxSize(460, 700));
            grid->CreateGrid(face_count, 1, wxGrid::wxGridSelectRows);
            grid->SetRowLabelSize(0);
            grid->SetColLabelSize(0);
            grid->SetColSize(0, 400);
            grid->SetDefaultRowSize(20);
            grid->BeginBatch();
            for (int r = 0; r < face_count; ++r) {
                grid->SetCellValue(r, 0, wxString::FromUTF8(b.previews[r]));
                grid->SetCellRenderer(r, 0, new toolkit_picture_renderer());
                grid->SetReadOnly(r, 0);
            }
            grid->EndBatch();
            return grid;
        },
        &choosers_bench::font_seconds);
}
BENCHMARK(FontListToolkitAnchor)->Unit(benchmark::kMillisecond)->Iterations(3);

void SymbolLibraryLoadAndRepaint(benchmark::State& state) {
    choosers_bench& b = bench();
    if (!bench_ready(state, b.error)) return;
    auto* dialog = new kel_symb_panel(b.frame, kel_symb_panel::id_dialog, kel_symb_panel::title_key, wxPoint(0, 0),
                                      kel_symb_panel::default_size(), kel_symb_panel::default_style);
    dialog->Show();
    b.pump();
    double load = 0.0, first = 0.0, again = 0.0, screen = 0.0;
    std::int64_t runs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        dialog->load_folder(nullptr);
        load += bench_seconds_since(start);
        bench_require(dialog->picture_count() == symbol_count, "500 pictures");
        first += draw_every_cell(dialog->grid());
        again += draw_every_cell(dialog->grid());
        screen += scroll_on_screen(dialog->grid(), 6);
        ++runs;
        state.counters["rss_MiB"] = bench_resident_mib();
    }
    dialog->Destroy();
    b.pump();
    b.symbol_seconds = (load + first) / double(runs);
    state.counters["pictures"] = symbol_count;
    state.counters["load_ms"] = 1000.0 * load / double(runs);
    state.counters["draw_ms"] = 1000.0 * first / double(runs);
    state.counters["redraw_ms"] = 1000.0 * again / double(runs);
    state.counters["screen_scroll_ms"] = 1000.0 * screen / double(runs);
}
BENCHMARK(SymbolLibraryLoadAndRepaint)->Unit(benchmark::kMillisecond)->Iterations(3);

void SymbolLibraryToolkitAnchor(benchmark::State& state) {
    run_toolkit_anchor(
        state,
        [](choosers_bench& b) {
            auto* grid = new wxGrid(b.frame, wxID_ANY, wxPoint(0, 0), wxSize(540, 400));
            const int rows = 2 * ((symbol_count + 9) / 10);
            grid->CreateGrid(rows, 10, wxGrid::wxGridSelectCells);
            grid->SetRowLabelSize(0);
            grid->SetColLabelSize(0);
            grid->BeginBatch();
            for (int r = 0; r < rows; ++r) {
                grid->SetRowSize(r, r % 2 ? 20 : 52);
                for (int c = 0; c < 10; ++c) {
                    const int n = (r / 2) * 10 + c;
                    if (r % 2 == 0) {
                        grid->SetCellRenderer(r, c, new toolkit_picture_renderer(50));
                        grid->SetCellValue(r, c, wxString::FromUTF8(b.symbols[n]));
                    } else {
                        grid->SetCellValue(r, c, wxString::FromUTF8(b.symbols[n].substr(b.symbols[n].rfind('/') + 1)));
                    }
                }
            }
            grid->EndBatch();
            return grid;
        },
        &choosers_bench::symbol_seconds);
}
BENCHMARK(SymbolLibraryToolkitAnchor)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
