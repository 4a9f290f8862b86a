// The Bertin chart's layout, run before every paint, at the sizes of a
// matrix of 20 variables over 1,000 and 10,000 entities (cells35k size
// class): every cell placed with its three heights, the titles, scales and
// thresholds, for each of the four scale options. No other tool draws
// this chart: the figures stand alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "modules/statistics/bertin/bertin_chart_model.h"

namespace {

struct bertin_matrix {
    std::uint32_t lines = 20;
    std::uint32_t columns;
    std::vector<double> values;
    std::vector<std::uint8_t> missing;
    std::vector<std::string> line_titles, column_titles, ids;
    std::vector<std::int32_t> line_order, thresholds{3, 7};
    kel_bertin_model model;

    explicit bertin_matrix(std::uint32_t n) : columns(n) {
        values.resize(std::size_t(lines) * columns);
        missing.assign(values.size(), 0);
        for (std::size_t k = 0; k < values.size(); ++k) {
            values[k] = double((k * 7919) % 1000) - 200;
            missing[k] = k % 97 == 0;
        }
        for (std::uint32_t j = 0; j < lines; ++j) {
            line_titles.push_back("variable " + std::to_string(j));
            line_order.push_back(static_cast<std::int32_t>(j));
        }
        for (std::uint32_t k = 0; k < columns; ++k) {
            column_titles.push_back("entity " + std::to_string(k));
            ids.push_back(std::to_string(k));
        }
        kel_bertin_input in{lines,          columns,     values.data(), missing.data(), &line_titles,
                            &column_titles, &line_order, &ids,          &thresholds};
        if (!model.set_data(in)) std::abort();
        model.set_virtual_size(static_cast<int>(columns) * 4 + 200, 900);
    }
};

void BertinLayout(benchmark::State& state) {
    bertin_matrix m(static_cast<std::uint32_t>(state.range(0)));
    const bool same = state.range(1) & 1;
    const bool zero = state.range(1) & 2;
    m.model.set_same_scale(same);
    m.model.set_start_from_zero(zero);
    for (auto _ : state) {
        m.model.layout();
        benchmark::DoNotOptimize(m.model.cells().data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(m.lines) * m.columns);
}
BENCHMARK(BertinLayout)->ArgsProduct({{1000, 10000}, {0, 1, 2, 3}})->Unit(benchmark::kMillisecond);

void BertinSetData(benchmark::State& state) {
    bertin_matrix m(static_cast<std::uint32_t>(state.range(0)));
    kel_bertin_input in{m.lines,          m.columns,     m.values.data(), m.missing.data(), &m.line_titles,
                        &m.column_titles, &m.line_order, &m.ids,          &m.thresholds};
    for (auto _ : state) benchmark::DoNotOptimize(m.model.set_data(in));
}
BENCHMARK(BertinSetData)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
