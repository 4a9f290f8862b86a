// A document of 1,000 modules (a chain, placed on a grid of the diagram) in
// the frame of the application:
//  - OpenToFirstPaint: a new frame's document pane opens the ".tq" file
//    (read, every module made through its icon with a unique name,
//    linked, recomputed from the roots) and the diagram is painted once;
//  - Save: the document tree built from the diagram and written through a
//    temporary file renamed over the document;
//  - ReadTreeAnchor: the same file read into a data tree by the tree
//    reader alone, the floor under the opening. Each of the first two
//    reports its ratio over the anchor's time measured in the same run.
//
// The frame needs a display: without one the program runs itself again
// under xvfb-run.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/init.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/diagram/diagram.h"
#include "app/document/doc_pane.h"
#include "app/document/document_file.h"
#include "app/frame/app_context.h"
#include "app/frame/controller.h"
#include "app/frame/main_frame.h"
#include "base/io/path.h"
#include "base/system/library.h"
#include "base/text/error.h"
#include "base/tree/data_tree.h"
#include "bench/bench_support.h"
#include "catalogue/local.h"
#include "engine/factory/module_factory.h"
#include "engine/gui/module_icon.h"
#include "engine/module/app_module.h"

namespace {

constexpr int module_count = 1000;

[[maybe_unused]] const bool display_ready = bench_restart_under_xvfb("-screen 0 1280x900x24");

// A module of the chain: at most one parent, one value out.
class chain_module : public tq_mod_gen {
public:
    explicit chain_module(dg_mod_group* group) : tq_mod_gen(group) {
        set_codes(dg_family::processing, dg_module_type::calculator);
        values_owned = true;
    }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(dg_data_type::numeric);
        set_port_counts(dg_data_type::numeric, 0, 1);
        set_input_totals(0, 1);
    }
    bool compute() override {
        clear_results();
        output_values = new_array<double>(1);
        if (!output_values) return false;
        output_values[0] = 1.0;
        value_count = 1;
        return true;
    }
};

struct document_bench {
    std::string error;
    std::string folder = bench_temp_folder();
    kel_owned<kel_local> catalogue;
    tq_mod_builder builder;
    tq_auimain_handler controller;
    tq_auimain* frame = nullptr;
    kel_owned<kel_path> document;
    double anchor_seconds = 0;

    document_bench() {
        if (!std::getenv("DISPLAY")) {
            error = "no display (install xvfb)";
            return;
        }
        static char program[] = "/proc/self/exe";
        static char* argv[] = {program, nullptr};
        if (!kel_library_init(argv) || !kel_data_tree_init_types()) {
            error = "library start-up";
            return;
        }
        catalogue = kel_make<kel_local>(kel_catalogue_english);
        if (!builder.register_module(dg_family::processing, dg_module_type::calculator, tq_make_module<chain_module>) ||
            !bench_start_toolkit("bench_document")) {
            error = "the toolkit or the factory did not start";
            return;
        }
        tq_app().builder = &builder;
        frame = controller.new_frame();
        frame->SetSize(1200, 860);
        frame->Show();
        make_document();
    }
    ~document_bench() {
        if (frame) frame->Destroy();
        if (wxTheApp) wxTheApp->ProcessPendingEvents();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    void make_document() {
        tq_diagram_handler* h = frame->doc->handler();
        dg_diagicon* previous = nullptr;
        for (int i = 0; i < module_count; ++i) {
            dg_diagicon* icon = h->add_module_icon();
            if (!icon || !icon->create_module(dg_family::processing, dg_module_type::calculator)) {
                error = "modules";
                return;
            }
            icon->set_position(30 + (i % 40) * 70, 30 + (i / 40) * 100);
            if (previous) (void)previous->link_to(icon);
            previous = icon;
        }
        document = kel_make<kel_path>();
        (void)document->set_native_text((folder + "/chain.tq").c_str());
        frame->doc->set_path(document.get());
        frame->doc->save();
        if (h->modified) error = "the document could not be saved";
    }

    // A new frame (as the File menu makes for a document) opens the
    // document and paints its diagram once.
    tq_auimain* open_and_paint() {
        tq_auimain* opened = controller.new_frame();
        opened->SetSize(1200, 860);
        opened->Show();
        if (!opened->doc->open_path(document.get())) error = "the document did not open";
        opened->doc->diagram->Refresh();
        opened->doc->diagram->Update();
        return opened;
    }
};

document_bench& bench() {
    static document_bench b;
    return b;
}

void ReadTreeAnchor(benchmark::State& state) {
    document_bench& b = bench();
    if (!b.error.empty()) state.SkipWithError(b.error.c_str());
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        kel_owned<kel_error> error = kel_make<kel_error>();
        kel_owned<kel_data_tree> root(tq_read_document_file(b.document.get(), error.get()));
        benchmark::DoNotOptimize(root.get());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    b.anchor_seconds = total / static_cast<double>(state.iterations());
}

void OpenToFirstPaint(benchmark::State& state) {
    document_bench& b = bench();
    if (!b.error.empty()) state.SkipWithError(b.error.c_str());
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        tq_auimain* opened = b.open_and_paint();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        // Closing posts nothing: the modules go with their icons.
        opened->Destroy();
        wxTheApp->ProcessPendingEvents();
        state.ResumeTiming();
    }
    const double ours = total / static_cast<double>(state.iterations());
    state.counters["modules"] = module_count;
    if (b.anchor_seconds > 0) state.counters["ratio_over_tree_read"] = ours / b.anchor_seconds;
}

void Save(benchmark::State& state) {
    document_bench& b = bench();
    if (!b.error.empty()) state.SkipWithError(b.error.c_str());
    double total = 0;
    for (auto _ : state) {
        b.frame->doc->handler()->set_modified(true);
        const auto start = std::chrono::steady_clock::now();
        b.frame->doc->save();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double ours = total / static_cast<double>(state.iterations());
    if (b.anchor_seconds > 0) state.counters["ratio_over_tree_read"] = ours / b.anchor_seconds;
}

}  // namespace

BENCHMARK(ReadTreeAnchor)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenToFirstPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(Save)->Unit(benchmark::kMillisecond);
