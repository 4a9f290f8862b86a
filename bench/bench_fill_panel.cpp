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
//  - PieLoadApply: the pie panel's model over a pie module's tree of n
//    inputs (n fills, n element texts), loaded and applied back;
//  - FlowLoadApply: the flow panel's model over a flow module's tree of a
//    quantified matrix in n classes (n fills, n class texts), loaded and
//    applied back; 16 classes as a user makes them, 16,384 for the growth.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/tree/data_tree.h"
#include "bench/bench_support.h"
#include "catalogue/local.h"
#include "engine/group/mod_group.h"
#include "modules/area/fill/fill_panel_model.h"
#include "modules/area/fill/mod_fill.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/area/prj/tree_values.h"
#include "modules/charts/flow/flow_panel_model.h"
#include "modules/charts/flow/mod_flow.h"
#include "modules/charts/pie/mod_pie.h"
#include "modules/charts/pie/pie_panel_model.h"
#include "modules/symbols/mod_symb.h"
#include "modules/symbols/symb_panel_model.h"
#include "modules/symbols/symbqual_panel_model.h"

namespace {

struct fill_bench {
    bench_library_tables tables;
    kel_owned<kel_local> catalogue;

    fill_bench() {
        bench_require(kel_data_tree_init_types(), "data tree types");
        bench_require(kel_color_pool_init(), "colours");
        catalogue = kel_make<kel_local>(kel_catalogue_english);
    }
};

fill_bench& setup() {
    static fill_bench b;
    return b;
}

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

// A pie module's tree of n inputs.
kel_owned<kel_data_tree> pie_tree(std::int32_t n) {
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    kel_owned<tq_mod_pie> pie = kel_make<tq_mod_pie>(group.get());
    bench_require(group && pie, "pie module");
    for (std::int32_t k = 0; k < n; ++k) {
        kel_gfill f;
        f.color = kel_color_pool_get_rgb(std::uint8_t(k), std::uint8_t(k >> 8), 200);
        bench_require(pie->append_fill(f), "fills");
    }
    kel_owned<kel_data_tree> tree(pie->save_parameters());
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
    kel_owned<kel_data_tree> tree = pie_tree(n);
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

}  // namespace
