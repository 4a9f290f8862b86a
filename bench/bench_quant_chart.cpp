// The quantization panel's load and chart over the 35,000 densities of the
// cells table (a skewed synthetic series of the same size when the shared
// data are not there), classified by Jenks in 7 classes once beforehand:
//   - QuantPanelLoad: what the panel does on load besides its controls:
//     the form read from the module's parameter tree, the sorted values
//     copied, the box statistics and the report;
//   - QuantChartDraw: the chart laid out and built for a 600 x 400 view
//     (densities, 50 bins, cumulative curve of every value, box plot,
//     handles), its objects handed to a view as the window's draw does.
// Counters: values, objects (of the chart).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "base/system/library.h"
#include "base/tree/data_tree.h"
#include "bench/bench_support.h"
#include "catalogue/catalogue_tables.h"
#include "catalogue/local.h"
#include "data/math/bw_info.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/viewmodel/view_model.h"
#include "modules/operations/quant/quant_chart.h"
#include "modules/operations/quant/quant_form.h"
#include "modules/operations/quant/quant_methods.h"

namespace {

// The library's services, up for the whole run.
struct library_services {
    library_services() {
        static char program[] = "/proc/self/exe";
        static char* argv[] = {program, nullptr};
        // A step that fails ends the process itself.
        (void)kel_library_init(argv);
        bench_require(kel_data_tree_init_types(), "data tree types");
    }
    ~library_services() { kel_library_cleanup(); }
} services;

const std::vector<double>& densities() {
    static const std::vector<double> values = [] {
        std::vector<double> v = bench_table_column(std::string(OSTREL_SHARED_DATA) + "/cells35k/cells35k_data.txt", 3);
        if (v.size() < 35000) {
            std::mt19937_64 random(35000);
            std::lognormal_distribution<double> skewed(5.0, 1.2);
            v.resize(35000);
            for (double& x : v) x = skewed(random);
        }
        return v;
    }();
    return values;
}

// The sorted values and the parameter tree of a Jenks compute in 7 classes,
// with the services the tree and the report's texts need.
struct classified {
    kel_owned<kel_local> catalogue;
    std::vector<double> sorted;
    kel_owned<kel_data_tree> tree;
};

const classified& jenks7() {
    static classified out;
    static const bool made = [] {
        out.catalogue = kel_make<kel_local>(kel_catalogue_english);
        out.sorted = densities();
        std::sort(out.sorted.begin(), out.sorted.end());
        tq_quant_lists lists;
        tq_quant_progress progress;
        bench_require(tq_quantize_jenks(out.sorted, 7, lists, progress), "Jenks");
        // The parameter tree as the module's save_parameters leaves it.
        out.tree.reset(kel_create<kel_data_tree>());
        bench_require(out.tree != nullptr, "parameter tree");
        out.tree->set_name("module");
        bench_require(out.tree->set_list_type(kel_dt_untyped_list), "tree list");
        bench_require(out.tree->set_child_integer("quant_type", 807) && out.tree->set_child_integer("class_nb", 7),
                      "tree integers");
        bench_require(out.tree->set_child_double("stddur_fact", 1) && out.tree->set_child_double("jenks", 0.1) &&
                          out.tree->set_child_double("tai", 0.7),
                      "tree doubles");
        auto put = [&](const char* key, kel_dt_type type, const auto& items, auto set) {
            kel_data_tree* list = out.tree->child_for(key);
            bench_require(list && list->set_list_type(type), key);
            for (const auto& item : items) {
                kel_owned<kel_data_tree> child(kel_create<kel_data_tree>());
                bench_require(child && set(*child, item) && list->add_child(child.get()), key);
                (void)child.release();
            }
        };
        const auto as_double = [](kel_data_tree& n, double v) { return n.set_double(v); };
        put("auto_thresholds", kel_dt_double_list, lists.automatic, as_double);
        put("user_thresholds", kel_dt_double_list, lists.automatic, as_double);
        std::vector<std::int32_t> counts(7, 0);
        for (double v : out.sorted) {
            std::size_t k = 0;
            while (k + 1 < 7 && v >= lists.automatic[k + 1]) ++k;
            ++counts[k];
        }
        put("classes_count", kel_dt_integer_list, counts,
            [](kel_data_tree& n, std::int32_t v) { return n.set_integer(v); });
        return true;
    }();
    (void)made;
    return out;
}

void QuantPanelLoad(benchmark::State& state) {
    const classified& c = jenks7();
    tq_quant_form form;
    std::size_t report = 0;
    for (auto _ : state) {
        tq_quant_form_load(*c.tree, form);
        std::vector<double> copy(c.sorted.begin(), c.sorted.end());
        kel_bw_info box;
        box.reset(static_cast<std::uint32_t>(copy.size()));
        bench_require(box.compute_box_plot(copy), "box plot");
        report = tq_quant_report(form, box, copy).size();
        benchmark::DoNotOptimize(report);
    }
    state.counters["values"] = double(c.sorted.size());
}
BENCHMARK(QuantPanelLoad)->Unit(benchmark::kMillisecond);

void QuantChartDraw(benchmark::State& state) {
    const classified& c = jenks7();
    tq_quant_form form;
    tq_quant_form_load(*c.tree, form);
    kel_bw_info box;
    box.reset(static_cast<std::uint32_t>(c.sorted.size()));
    bench_require(box.compute_box_plot(c.sorted), "box plot");
    const tq_quant_chart_data data{c.sorted, form.class_counts, form.automatic, &box, form.tai, true};
    kel_view_model view;
    std::size_t objects = 0;
    for (auto _ : state) {
        tq_quant_chart_frame frame;
        bench_require(tq_quant_chart_layout(data, 600, 400, frame), "layout");
        auto chart = kel_make<kel_vect_list>();
        auto handles = kel_make<kel_vect_list>();
        tq_build_quant_chart(data, frame, *chart, *handles);
        objects = chart->count();
        kel_layers_lock hold(view);
        while (const kel_vlayer* layer = kel_view_model::layer_of(view.get_layers().first_node()))
            if (!view.delete_layer(layer->number)) break;
        bench_require(view.adopt_layer(chart.get(), true, false, false, true) != nullptr, "chart layer");
        bench_require(view.adopt_layer(handles.get(), false, true, false, true) != nullptr, "handle layer");
    }
    state.counters["values"] = double(c.sorted.size());
    state.counters["objects"] = double(objects);
}
BENCHMARK(QuantChartDraw)->Unit(benchmark::kMillisecond);

}  // namespace
