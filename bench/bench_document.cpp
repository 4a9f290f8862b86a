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

#include "app/diagram/diagram.h"
#include "bench/bench_document_support.h"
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

struct document_bench : bench_document_frame {
    document_bench() {
        if (!start("bench_document", [](tq_mod_builder& factory) {
                return factory.register_module(dg_family::processing, dg_module_type::calculator,
                                               tq_make_module<chain_module>);
            }))
            return;
        make_document();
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
        (void)save_as("chain.tq");
    }

    // A new frame (as the File menu makes for a document) opens the
    // document and paints its diagram once.
    tq_auimain* open_and_paint() {
        tq_auimain* opened = new_shown_frame();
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

void ReadTreeAnchor(benchmark::State& state) { bench_read_tree_anchor(state, bench()); }

void OpenToFirstPaint(benchmark::State& state) {
    bench_open_to_first_paint(state, bench());
    state.counters["modules"] = module_count;
}

void Save(benchmark::State& state) { bench_save_document(state, bench()); }

}  // namespace

BENCHMARK(ReadTreeAnchor)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenToFirstPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(Save)->Unit(benchmark::kMillisecond);
