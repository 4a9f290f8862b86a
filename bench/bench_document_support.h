// What the document benchmarks share (bench_document, bench_document_cells):
// the application's frame over a factory of modules, with a ".tq" document
// written once into a folder of the benchmark's own, and the three timings
// of such a document:
//  - ReadTreeAnchor: the file read into a data tree by the tree reader
//    alone, the floor under the opening;
//  - OpenToFirstPaint: a new frame opens the document and paints it once
//    (the benchmark's `open_and_paint`);
//  - Save: the document tree built from the diagram and written through a
//    temporary file renamed over the document.
// The last two report their ratio over the anchor measured in the same run.
//
// Failures: a set-up step that fails leaves its reason in `error`, and
// every timing then skips with it.
#pragma once

#include <benchmark/benchmark.h>
#include <wx/app.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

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

// The frame of the application with its document, removed with the object.
struct bench_document_frame {
    std::string error;  // why the document is not there; empty when it is
    std::string folder = bench_temp_folder();
    kel_owned<kel_local> catalogue;
    tq_mod_builder builder;
    tq_auimain_handler controller;
    tq_auimain* frame = nullptr;
    kel_owned<kel_path> document;
    double anchor_seconds = 0;  // the last ReadTreeAnchor's mean time

    bench_document_frame() = default;
    bench_document_frame(const bench_document_frame&) = delete;
    bench_document_frame& operator=(const bench_document_frame&) = delete;
    ~bench_document_frame() {
        if (frame) frame->Destroy();
        if (wxTheApp) wxTheApp->ProcessPendingEvents();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Starts the library's services, the English catalogue, the modules
    // `register_modules` puts in the factory and the toolkit (as the
    // benchmark program `program`), then shows a first frame; false, with
    // the error, when any of them is missing.
    bool start(const char* program, const std::function<bool(tq_mod_builder&)>& register_modules) {
        if (!std::getenv("DISPLAY")) return fail("no display (install xvfb)");
        static char self[] = "/proc/self/exe";
        static char* argv[] = {self, nullptr};
        if (!kel_library_init(argv) || !kel_data_tree_init_types()) return fail("library start-up");
        catalogue = kel_make<kel_local>(kel_catalogue_english);
        if (!register_modules(builder) || !bench_start_toolkit(program))
            return fail("the toolkit or the factory did not start");
        tq_app().builder = &builder;
        frame = new_shown_frame();
        return true;
    }

    // A new frame, as the File menu makes one for a document, shown.
    tq_auimain* new_shown_frame() {
        tq_auimain* made = controller.new_frame();
        made->SetSize(1200, 860);
        made->Show();
        return made;
    }

    // The document of the first frame saved at `name` in the folder; false,
    // with the error, when it stays modified.
    bool save_as(const char* name) {
        document = kel_make<kel_path>();
        (void)document->set_native_text((folder + "/" + name).c_str());
        frame->doc->set_path(document.get());
        frame->doc->save();
        if (frame->doc->handler()->modified) return fail("the document could not be saved");
        return true;
    }

    bool fail(const char* why) {
        error = why;
        return false;
    }
};

// ---- the timings, over a benchmark object derived from bench_document_frame

template <class Bench>
void bench_read_tree_anchor(benchmark::State& state, Bench& b) {
    if (!b.error.empty()) state.SkipWithError(b.error.c_str());
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        kel_owned<kel_error> error = kel_make<kel_error>();
        kel_owned<kel_data_tree> root(tq_read_document_file(b.document.get(), error.get()));
        benchmark::DoNotOptimize(root.get());
        total += bench_seconds_since(start);
    }
    b.anchor_seconds = total / static_cast<double>(state.iterations());
}

// Each opening's frame is closed outside the timing: closing posts
// nothing, the modules go with their icons.
template <class Bench>
void bench_open_to_first_paint(benchmark::State& state, Bench& b) {
    if (!b.error.empty()) state.SkipWithError(b.error.c_str());
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        tq_auimain* opened = b.open_and_paint();
        total += bench_seconds_since(start);
        state.PauseTiming();
        opened->Destroy();
        wxTheApp->ProcessPendingEvents();
        state.ResumeTiming();
    }
    if (!b.error.empty()) state.SkipWithError(b.error.c_str());
    const double ours = total / static_cast<double>(state.iterations());
    if (b.anchor_seconds > 0) state.counters["ratio_over_tree_read"] = ours / b.anchor_seconds;
}

template <class Bench>
void bench_save_document(benchmark::State& state, Bench& b) {
    if (!b.error.empty()) state.SkipWithError(b.error.c_str());
    double total = 0;
    for (auto _ : state) {
        b.frame->doc->handler()->set_modified(true);
        const auto start = std::chrono::steady_clock::now();
        b.frame->doc->save();
        total += bench_seconds_since(start);
    }
    const double ours = total / static_cast<double>(state.iterations());
    if (b.anchor_seconds > 0) state.counters["ratio_over_tree_read"] = ours / b.anchor_seconds;
}
