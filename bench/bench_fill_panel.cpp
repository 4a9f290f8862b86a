// The area-fill panel's work without its window, at the sizes a user can
// reach:
//  - LoadApply/16384: a filling's working tree of 16,384 classes (fills,
//    qualities, class texts) loaded into the panel's model (both strips,
//    both grids) and applied back;
//  - LoadApply/100 and /1000 for the growth;
//  - ImportQualities/5000: 5,000 quality names imported into a grid of
//    5,000 rows, half of which hold names already (the others are empty
//    rows at the bottom), the new names filling them;
//  - SymbLoadApply and SymbImportQualities: the same for the
//    proportional-symbol panel's model (a numeric input with a qualitative
//    one, so that the qualities page is live), timed in the same run;
//  - SymbqualLoadApply and SymbqualImportQualities: the same for the
//    qualitative-symbol panel's model (its class table has six columns and
//    one strip; the count and the import also follow "lib_symbols");
//  - PieLoadApply and HistLoadApply: the pie and the histogram panels'
//    models over their module's tree of n inputs (n fills, n element
//    texts), loaded and applied back;
//  - ElevationLoadApply: the 3D elevation panel's model over an elevation
//    module's tree of n classes (n fills, n class texts), loaded, checked
//    and applied back, beside LoadApply's sizes;
//  - FlowLoadApply: the flow panel's model over a flow module's tree of a
//    quantified matrix in n classes (n fills, n class texts), loaded and
//    applied back; 16 classes as a user makes them, 16,384 for the growth;
//  - WindowsVsFill: the pie and histogram parameter windows over a module
//    of 100 inputs, the flow window over 16 classes and the elevation
//    window over 100, each opened (made, laid out, shown and its first
//    events handled) and loaded again, beside the fill parameter window
//    over a filling of 100 classes: first in a new process (one process
//    per window, in turns, three each), then warm in this process, the
//    least of ten.
//
// The windows need a display: without one the program runs itself again
// under xvfb-run.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/tree/data_tree.h"
#include "bench/bench_modules.h"
#include "bench/bench_process.h"
#include "bench/bench_support.h"
#include "engine/group/mod_group.h"
#include "engine/gui/param_window.h"
#include "modules/area/fill/fill_panel_model.h"
#include "modules/area/fill/mod_fill.h"
#include "modules/area/fill/param_fill.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/area/prj/tree_values.h"
#include "modules/charts/flow/flow_panel_model.h"
#include "modules/charts/flow/mod_flow.h"
#include "modules/charts/flow/param_flow.h"
#include "modules/charts/hist/hist_panel_model.h"
#include "modules/charts/hist/mod_hist.h"
#include "modules/charts/hist/param_hist.h"
#include "modules/charts/pie/mod_pie.h"
#include "modules/charts/pie/param_pie.h"
#include "modules/charts/pie/pie_panel_model.h"
#include "modules/input/dat/mod_dat.h"
#include "modules/labels/elevation/elevation_panel_model.h"
#include "modules/labels/elevation/mod_3d.h"
#include "modules/labels/elevation/param_3d.h"
#include "modules/symbols/mod_symb.h"
#include "modules/symbols/symb_panel_model.h"
#include "modules/symbols/symbqual_panel_model.h"

namespace {

constexpr const char* window_variable = "OSTREL_BENCH_PANEL_WINDOW";

// Without a display the program starts again under a virtual one.
[[maybe_unused]] const bool display_ready = bench_restart_under_xvfb();

// The tables, the data tree's types, the colours and the catalogue, up
// for the whole run.
void setup() { (void)bench_modules(); }

// A filling's tree of n classes, quantified or qualitative.
kel_owned<kel_data_tree> fill_tree(std::int32_t n, tq_fill_input input) {
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    kel_owned<tq_mod_fill> fill = kel_make<tq_mod_fill>(group.get());
    bench_require(group && fill, "filling module");
    for (std::int32_t k = 0; k < n; ++k) {
        kel_gfill f;
        f.color = kel_color_pool_get_rgb(std::uint8_t(k), std::uint8_t(k >> 8), 200);
        bench_require(fill->append_fill(f), "fills");
    }
    kel_owned<kel_data_tree> tree(fill->save_parameters());
    std::vector<std::string> texts;
    for (std::int32_t k = 0; k < n; ++k) texts.push_back("class " + std::to_string(k));
    bench_require(tree && tree->set_child_integer("input_type", static_cast<std::int32_t>(input)) &&
                      tree->set_child_integer("class_nb", n) && tq_write_text_list(tree.get(), "user_qual", texts) &&
                      tq_write_text_list(tree.get(), "prj_user_string", texts),
                  "tree");
    return tree;
}

void LoadApply(benchmark::State& state) {
    setup();
    const auto n = static_cast<std::int32_t>(state.range(0));
    kel_owned<kel_data_tree> tree = fill_tree(n, tq_fill_input::quantified);
    tq_fill_panel_model model(1u);
    for (auto _ : state) {
        model.load(tree.get());
        model.thickness = "0.5";
        model.apply();
        benchmark::DoNotOptimize(model.colours.count());
    }
    state.counters["classes"] = n;
}
BENCHMARK(LoadApply)->Arg(100)->Arg(1000)->Arg(16384)->Unit(benchmark::kMillisecond);

void ImportQualities(benchmark::State& state) {
    setup();
    const auto n = static_cast<std::int32_t>(state.range(0));
    kel_owned<kel_data_tree> tree = fill_tree(n, tq_fill_input::qualitative);
    std::vector<std::string> names;
    for (std::int32_t k = 0; k < n; ++k) names.push_back("quality " + std::to_string(k));
    tq_fill_panel_model model(1u);
    model.load(tree.get());
    std::vector<std::string> rows(static_cast<std::size_t>(n));
    for (std::int32_t k = 0; k < n / 2; ++k) rows[static_cast<std::size_t>(k)] = names[static_cast<std::size_t>(2 * k)];
    for (auto _ : state) {
        state.PauseTiming();
        model.qualities = rows;
        state.ResumeTiming();
        model.on_import_qualities(names);
        benchmark::DoNotOptimize(model.qualities.data());
    }
    state.counters["rows"] = n;
}
BENCHMARK(ImportQualities)->Arg(5000)->Unit(benchmark::kMillisecond);

// A proportional-symbol module's tree of n classes, numeric with a
// qualitative input.
kel_owned<kel_data_tree> symb_tree(std::int32_t n) {
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    kel_owned<tq_mod_symb> symb = kel_make<tq_mod_symb>(group.get());
    bench_require(group && symb, "symbol module");
    symb->clear_fills();
    for (std::int32_t k = 0; k < n; ++k) {
        kel_gfill f;
        f.color = kel_color_pool_get_rgb(std::uint8_t(k), std::uint8_t(k >> 8), 200);
        bench_require(symb->append_fill(f), "fills");
    }
    symb->class_nb = n;
    symb->input_types = {tq_symb_input::numeric, tq_symb_input::qualitative};
    kel_owned<kel_data_tree> tree(symb->save_parameters());
    std::vector<std::string> texts;
    for (std::int32_t k = 0; k < n; ++k) texts.push_back("class " + std::to_string(k));
    bench_require(tree && tq_write_text_list(tree.get(), "user_qual", texts) &&
                      tq_write_text_list(tree.get(), "prj_user_string", texts),
                  "tree");
    return tree;
}

void SymbLoadApply(benchmark::State& state) {
    setup();
    const auto n = static_cast<std::int32_t>(state.range(0));
    kel_owned<kel_data_tree> tree = symb_tree(n);
    tq_symb_panel_model model(1u);
    for (auto _ : state) {
        model.load(tree.get());
        model.size = "0.5";
        model.apply();
        benchmark::DoNotOptimize(model.colours.count());
    }
    state.counters["classes"] = n;
}
BENCHMARK(SymbLoadApply)->Arg(100)->Arg(1000)->Arg(16384)->Unit(benchmark::kMillisecond);

void SymbImportQualities(benchmark::State& state) {
    setup();
    const auto n = static_cast<std::int32_t>(state.range(0));
    kel_owned<kel_data_tree> tree = symb_tree(n);
    std::vector<std::string> names;
    for (std::int32_t k = 0; k < n; ++k) names.push_back("quality " + std::to_string(k));
    tq_symb_panel_model model(1u);
    model.load(tree.get());
    std::vector<std::string> rows(static_cast<std::size_t>(n));
    for (std::int32_t k = 0; k < n / 2; ++k) rows[static_cast<std::size_t>(k)] = names[static_cast<std::size_t>(2 * k)];
    for (auto _ : state) {
        state.PauseTiming();
        model.qualities = rows;
        state.ResumeTiming();
        model.on_import_qualities(names);
        benchmark::DoNotOptimize(model.qualities.data());
    }
    state.counters["rows"] = n;
}
BENCHMARK(SymbImportQualities)->Arg(5000)->Unit(benchmark::kMillisecond);

// A qualitative-symbol module's tree of n classes: the fills, qualities,
// codes (the 18 shapes in turn), library numbers, texts and fonts.
kel_owned<kel_data_tree> symbqual_tree(std::int32_t n, std::int32_t input_type) {
    kel_owned<kel_data_tree> tree = fill_tree(n, input_type == 10 ? tq_fill_input::qualitative : tq_fill_input::none);
    bench_require(tree && tree->set_child_integer("input_type", input_type), "tree");
    kel_data_tree* codes = tq_tree_put_list(tree.get(), "symbols", kel_dt_integer_list);
    kel_data_tree* numbers = tq_tree_put_list(tree.get(), "lib_symbols", kel_dt_integer_list);
    std::vector<std::string> texts, fonts;
    for (std::int32_t k = 0; k < n; ++k) {
        bench_require(tq_tree_append_integer(codes, k % 18) && tq_tree_append_integer(numbers, 1), "lists");
        texts.push_back("t" + std::to_string(k));
        fonts.push_back(tq_symbqual_default_font);
    }
    bench_require(
        tq_write_text_list(tree.get(), "symb_texts", texts) && tq_write_text_list(tree.get(), "symb_text_fonts", fonts),
        "texts");
    return tree;
}

void SymbqualLoadApply(benchmark::State& state) {
    setup();
    const auto n = static_cast<std::int32_t>(state.range(0));
    kel_owned<kel_data_tree> tree = symbqual_tree(n, 9);
    tq_symbqual_panel_model model(1u, nullptr);
    for (auto _ : state) {
        model.load(tree.get());
        model.thickness = "0.5";
        model.apply();
        benchmark::DoNotOptimize(model.strip.count());
    }
    state.counters["classes"] = n;
}
BENCHMARK(SymbqualLoadApply)->Arg(100)->Arg(1000)->Arg(16384)->Unit(benchmark::kMillisecond);

void SymbqualImportQualities(benchmark::State& state) {
    setup();
    const auto n = static_cast<std::int32_t>(state.range(0));
    kel_owned<kel_data_tree> tree = symbqual_tree(n, 10);
    std::vector<std::string> names;
    for (std::int32_t k = 0; k < n; ++k) names.push_back("quality " + std::to_string(k));
    tq_symbqual_panel_model model(1u, nullptr);
    model.load(tree.get());
    std::vector<std::string> rows(static_cast<std::size_t>(n));
    for (std::int32_t k = 0; k < n / 2; ++k) rows[static_cast<std::size_t>(k)] = names[static_cast<std::size_t>(2 * k)];
    for (auto _ : state) {
        state.PauseTiming();
        model.qualities = rows;
        state.ResumeTiming();
        model.on_import_qualities(names);
        benchmark::DoNotOptimize(model.qualities.data());
    }
    state.counters["rows"] = n;
}
BENCHMARK(SymbqualImportQualities)->Arg(5000)->Unit(benchmark::kMillisecond);

// A chart module's tree of n inputs.
template <class M>
kel_owned<kel_data_tree> chart_tree(std::int32_t n) {
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    kel_owned<M> chart = kel_make<M>(group.get());
    bench_require(group && chart, "chart module");
    for (std::int32_t k = 0; k < n; ++k) {
        kel_gfill f;
        f.color = kel_color_pool_get_rgb(std::uint8_t(k), std::uint8_t(k >> 8), 200);
        bench_require(chart->append_fill(f), "fills");
    }
    kel_owned<kel_data_tree> tree(chart->save_parameters());
    std::vector<std::string> texts;
    for (std::int32_t k = 0; k < n; ++k) texts.push_back("input " + std::to_string(k));
    bench_require(
        tree && tree->set_child_integer("elem_nb", n) && tq_write_text_list(tree.get(), "prj_user_string", texts),
        "tree");
    return tree;
}

void PieLoadApply(benchmark::State& state) {
    setup();
    const auto n = static_cast<std::int32_t>(state.range(0));
    kel_owned<kel_data_tree> tree = chart_tree<tq_mod_pie>(n);
    tq_pie_panel_model model;
    for (auto _ : state) {
        model.load(tree.get());
        model.min_angle = "10";
        model.apply();
        benchmark::DoNotOptimize(model.colours.count());
    }
    state.counters["inputs"] = n;
}
BENCHMARK(PieLoadApply)->Arg(100)->Unit(benchmark::kMillisecond);

// An elevation module's tree of n classes with its fills and class texts.
kel_owned<kel_data_tree> elevation_tree(std::int32_t n) {
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    kel_owned<tq_mod_3d> scene = kel_make<tq_mod_3d>(group.get());
    bench_require(group && scene, "elevation module");
    kel_owned<kel_data_tree> tree(scene->save_parameters());
    bench_require(tree != nullptr, "tree");
    kel_data_tree* list = tq_tree_put_list(tree.get(), "fill_list", kel_dt_fill_list);
    std::vector<std::string> texts;
    for (std::int32_t k = 0; k < n; ++k) {
        kel_gfill f;
        f.color = kel_color_pool_get_rgb(std::uint8_t(k), std::uint8_t(k >> 8), 200);
        kel_data_tree* node = list ? tq_tree_append_node(list, "?", kel_dt_none) : nullptr;
        bench_require(node && node->set_fill(&f), "fills");
        texts.push_back("class " + std::to_string(k));
    }
    bench_require(tree->set_child_integer("class_nb", n) && tree->set_child_boolean("has_quant", true) &&
                      tq_write_text_list(tree.get(), "user_string", texts),
                  "tree");
    return tree;
}

void ElevationLoadApply(benchmark::State& state) {
    setup();
    const auto n = static_cast<std::int32_t>(state.range(0));
    kel_owned<kel_data_tree> tree = elevation_tree(n);
    tq_3d_panel_model model(1u);
    for (auto _ : state) {
        model.load(tree.get());
        model.teta = "45";
        benchmark::DoNotOptimize(model.validate());
        model.apply();
        benchmark::DoNotOptimize(model.strip.count());
    }
    state.counters["classes"] = n;
}
BENCHMARK(ElevationLoadApply)->Arg(100)->Arg(1000)->Arg(16384)->Unit(benchmark::kMillisecond);

void HistLoadApply(benchmark::State& state) {
    setup();
    const auto n = static_cast<std::int32_t>(state.range(0));
    kel_owned<kel_data_tree> tree = chart_tree<tq_mod_hist>(n);
    tq_hist_panel_model model;
    for (auto _ : state) {
        model.load(tree.get());
        model.width = "10";
        model.apply();
        benchmark::DoNotOptimize(model.colours.count());
    }
    state.counters["inputs"] = n;
}
BENCHMARK(HistLoadApply)->Arg(100)->Unit(benchmark::kMillisecond);

// A flow module's tree of a quantified matrix in n classes.
kel_owned<kel_data_tree> flow_tree(std::int32_t n) {
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    kel_owned<tq_mod_flow> flow = kel_make<tq_mod_flow>(group.get());
    bench_require(group && flow, "flow module");
    for (std::int32_t k = 0; k < n; ++k) {
        kel_gfill f;
        f.color = kel_color_pool_get_rgb(std::uint8_t(k), std::uint8_t(k >> 8), 200);
        bench_require(flow->append_fill(f), "fills");
    }
    kel_owned<kel_data_tree> tree(flow->save_parameters());
    std::vector<std::string> texts;
    for (std::int32_t k = 0; k < n; ++k) texts.push_back("class " + std::to_string(k));
    kel_data_tree* types = tree ? tq_tree_put_list(tree.get(), "input_types", kel_dt_integer_list) : nullptr;
    bench_require(types && tq_tree_append_integer(types, 12) && tree->set_child_integer("class_nb", n) &&
                      tq_write_text_list(tree.get(), "prj_user_string", texts),
                  "tree");
    return tree;
}

void FlowLoadApply(benchmark::State& state) {
    setup();
    const auto n = static_cast<std::int32_t>(state.range(0));
    kel_owned<kel_data_tree> tree = flow_tree(n);
    tq_flow_panel_model model(1u);
    for (auto _ : state) {
        model.load(tree.get());
        model.margin = "0.5";
        model.apply();
        benchmark::DoNotOptimize(model.colours.count());
    }
    state.counters["classes"] = n;
}
BENCHMARK(FlowLoadApply)->Arg(16)->Arg(16384)->Unit(benchmark::kMicrosecond);

// ---- the chart and elevation windows' opening, beside the fill window's

constexpr std::int32_t window_inputs = 100;
constexpr std::int32_t flow_window_classes = 16;

enum class panel_kind { pie, hist, flow, elevation, fill };

struct panel_kind_name {
    panel_kind kind;
    const char* name;
};
constexpr panel_kind_name window_kinds[] = {{panel_kind::pie, "pie"},
                                            {panel_kind::hist, "hist"},
                                            {panel_kind::flow, "flow"},
                                            {panel_kind::elevation, "elevation"},
                                            {panel_kind::fill, "fill"}};

// A module of each kind whose window opens as a user meets it: the pie and
// the histograms with 100 numeric parents (their "elem_nb"), 100 fills and
// element texts; the flows over a quantified matrix in 16 classes; the
// elevation and the filling with 100 classes.
struct panel_modules {
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    tq_mod_pie* pie = nullptr;
    tq_mod_hist* hist = nullptr;
    kel_owned<tq_mod_flow> flow;
    kel_owned<tq_mod_3d> elevation;
    kel_owned<tq_mod_fill> fill;

    template <class M>
    M* chart_with_inputs() {
        M* chart = kel_create<M>(group.get());  // the group's
        bench_require(chart != nullptr, "chart module");
        for (std::int32_t k = 0; k < window_inputs; ++k) {
            auto* input = kel_create<tq_mod_dat>(group.get());  // the group's
            bench_require(input != nullptr, "data module");
            input->set_output_type(dg_data_type::numeric);
            bench_require(input->link_child(chart), "data -> chart");
        }
        bench_require(chart->load_parameters(chart_tree<M>(window_inputs).get()), "chart tree");
        return chart;
    }

    panel_modules() {
        bench_require(group != nullptr, "group");
        pie = chart_with_inputs<tq_mod_pie>();
        hist = chart_with_inputs<tq_mod_hist>();
        flow = kel_make<tq_mod_flow>(group.get());
        bench_require(flow && flow->load_parameters(flow_tree(flow_window_classes).get()), "flow tree");
        elevation = kel_make<tq_mod_3d>(group.get());
        bench_require(elevation && elevation->load_parameters(elevation_tree(window_inputs).get()), "elevation tree");
        fill = kel_make<tq_mod_fill>(group.get());
        bench_require(fill && fill->load_parameters(fill_tree(window_inputs, tq_fill_input::quantified).get()),
                      "filling tree");
    }
    dg_mod_gen* module_of(panel_kind kind) const {
        switch (kind) {
            case panel_kind::pie:
                return pie;
            case panel_kind::hist:
                return hist;
            case panel_kind::flow:
                return flow.get();
            case panel_kind::elevation:
                return elevation.get();
            case panel_kind::fill:
                break;
        }
        return fill.get();
    }
};

dg_panel* make_panel(panel_kind kind, dg_param* frame, dg_mod_gen* module) {
    switch (kind) {
        case panel_kind::pie:
            return dg_make_panel<tq_param_pie>(frame, module, nullptr);
        case panel_kind::hist:
            return dg_make_panel<tq_param_hist>(frame, module, nullptr);
        case panel_kind::flow:
            return dg_make_panel<tq_param_flow>(frame, module, nullptr);
        case panel_kind::elevation:
            return dg_make_panel<tq_param_3d>(frame, module, nullptr);
        case panel_kind::fill:
            break;
    }
    return dg_make_panel<tq_param_fill>(frame, module, nullptr);
}

// An open parameter window over the module, its handler, closed with the
// object.
struct open_window {
    dg_param* frame = nullptr;
    dg_panel_handler* handler = nullptr;

    open_window(wxWindow* parent, panel_kind kind, dg_mod_gen* module) {
        frame = new dg_param(nullptr, parent);
        dg_panel* panel = make_panel(kind, frame, module);
        handler = panel ? panel->handler.get() : nullptr;
        frame->Show();
        frame->Update();
        wxTheApp->ProcessPendingEvents();
        wxYield();
    }
    ~open_window() {
        frame->Destroy();
        wxTheApp->ProcessPendingEvents();
        wxYield();
    }
    open_window(const open_window&) = delete;
    open_window& operator=(const open_window&) = delete;
};

// The toolkit, a frame the windows open over, and the modules.
struct window_bench {
    std::string error;
    wxFrame* parent = nullptr;
    std::unique_ptr<panel_modules> modules;

    window_bench() {
        setup();
        if (!std::getenv("DISPLAY")) {
            error = "no display (install xvfb)";
            return;
        }
        if (!bench_start_toolkit("bench_fill_panel")) {
            error = "the toolkit did not start";
            return;
        }
        parent = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(40, 40), wxSize(400, 300));
        parent->Show();
        modules = std::make_unique<panel_modules>();
    }
    // Seconds to open the window, and to load it again once open; false
    // when the window has no handler.
    bool open_and_load(panel_kind kind, double& open_s, double& load_s) const {
        const auto t0 = std::chrono::steady_clock::now();
        open_window w(parent, kind, modules->module_of(kind));
        open_s = bench_seconds_since(t0);
        if (!w.handler) return false;
        const auto t1 = std::chrono::steady_clock::now();
        w.handler->load_parameters();
        load_s = bench_seconds_since(t1);
        return true;
    }
};

// The child's task (a kind's name): the window's first opening in this
// process and its loading; prints open_s and load_s.
int window_child(const std::string& task) {
    const panel_kind_name* kind = nullptr;
    for (const panel_kind_name& k : window_kinds)
        if (task == k.name) kind = &k;
    window_bench b;
    double open_s = 0, load_s = 0;
    if (!kind || !b.error.empty() || !b.open_and_load(kind->kind, open_s, load_s)) {
        std::fprintf(stderr, "the %s window did not open: %s\n", task.c_str(), b.error.c_str());
        return 1;
    }
    bench_print_figure("open_s", open_s);
    bench_print_figure("load_s", load_s);
    return 0;
}

// Each window's first opening and loading in new processes (the kinds in
// turns), then warm in this process, the least of ten after a first
// opening of each.
void WindowsVsFill(benchmark::State& state) {
    constexpr std::size_t kinds = std::size(window_kinds);
    for (auto _ : state) {
        std::array<bench_process_series, kinds> series;
        for (int i = 0; i < bench_process_count(); ++i)
            for (std::size_t k = 0; k < kinds; ++k) {
                series[k].runs.push_back(bench_run_self(window_variable, window_kinds[k].name));
                if (!series[k].runs.back().ok) {
                    state.SkipWithError("a window did not open in a new process");
                    return;
                }
            }
        for (std::size_t k = 0; k < kinds; ++k)
            for (const char* figure : {"open", "load"}) {
                const std::string name = std::string(window_kinds[k].name) + "_first_" + figure;
                bench_report_spread(state, name.c_str(), "ms", series[k].figure(std::string(figure) + "_s"));
                for (const char* at : {"_min_ms", "_median_ms"}) state.counters[name + at] *= 1e3;
            }
    }
    window_bench b;
    if (!bench_ready(state, b.error)) return;
    std::array<std::array<double, 2>, kinds> warm;
    for (auto& w : warm) w = {1e30, 1e30};
    for (int i = 0; i < 11; ++i)
        for (std::size_t k = 0; k < kinds; ++k) {
            double open_s = 0, load_s = 0;
            if (!b.open_and_load(window_kinds[k].kind, open_s, load_s)) {
                state.SkipWithError("a window did not open");
                return;
            }
            if (i == 0) continue;  // the first opening of the process
            warm[k][0] = std::min(warm[k][0], open_s);
            warm[k][1] = std::min(warm[k][1], load_s);
        }
    for (std::size_t k = 0; k < kinds; ++k) {
        state.counters[std::string(window_kinds[k].name) + "_warm_open_ms"] = warm[k][0] * 1e3;
        state.counters[std::string(window_kinds[k].name) + "_warm_load_ms"] = warm[k][1] * 1e3;
    }
    state.counters["inputs"] = window_inputs;
    state.counters["flow_classes"] = flow_window_classes;
}
BENCHMARK(WindowsVsFill)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, window_variable, window_child); }
