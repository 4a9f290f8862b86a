// Searches, splits and number text of kel_string.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "base/containers/list_view.h"
#include "base/text/string.h"
#include "bench/bench_support.h"

namespace {

// A text of n units of words over a small alphabet, in the given charset.
kel_owned<kel_string> words(std::uint32_t n, std::int16_t charset, std::uint32_t offset) {
    kel_owned<kel_string> s = kel_make<kel_string>();
    bench_require(s->set_length(n), "the text");
    std::uint32_t seed = 12345;
    for (std::uint32_t i = 1; i <= n; ++i) {
        // The fixed seed gives the same text in every run, and the product wraps at 32 bits. The
        // units are taken from the upper half because the low bits of such a generator repeat
        // soon. The first step gives 3554416254, whose upper half is 54236: 54236 % 9 is 2, so no
        // blank, and 54236 % 26 is 0, so the unit is the offset itself.
        seed = seed * 1103515245u + 12345u;
        const std::uint32_t unit = (seed >> 16) % 9 == 0 ? 32 : offset + (seed >> 16) % 26;
        s->put_code_units(&unit, i, 1);
    }
    s->set_charset_id(charset);
    return s;
}

// Finds a pattern that is absent from a 1 MB text: the whole text is
// searched, and the bad-character rule decides how many units are read.
void find_absent(benchmark::State& state, std::int16_t charset, std::uint32_t offset) {
    const std::uint32_t m = std::uint32_t(state.range(0));
    kel_owned<kel_string> text = words(1 << 20, charset, offset);
    kel_owned<kel_string> pattern = kel_make<kel_string>();
    bench_require(pattern->set_length(m), "the pattern");
    for (std::uint32_t i = 1; i <= m; ++i) {
        // The text holds blanks and offset to offset + 25, so a last unit of offset + 30 can never
        // match, while the units before it do occur in the text.
        const std::uint32_t unit = i == m ? offset + 30 : offset + i % 26;
        pattern->put_code_units(&unit, i, 1);
    }
    pattern->set_charset_id(charset);
    for (auto _ : state) benchmark::DoNotOptimize(text->find(pattern.get(), 1));
    // Counts four bytes a unit: 1,048,576 units make 4,194,304 bytes for each search.
    state.SetBytesProcessed(state.iterations() * std::int64_t(text->length()) * 4);
}

void BM_FindAbsentWin(benchmark::State& state) { find_absent(state, 3, 'a'); }
void BM_FindAbsentUnicodeCjk(benchmark::State& state) { find_absent(state, 1, 0x4E00); }
BENCHMARK(BM_FindAbsentWin)->Arg(2)->Arg(8)->Arg(32);
BENCHMARK(BM_FindAbsentUnicodeCjk)->Arg(2)->Arg(8)->Arg(32);

void BM_SplitFields(benchmark::State& state) {
    std::string line;
    // Two separators follow each field, so every second piece is empty.
    for (int i = 0; i < 50; ++i) line += "field" + std::to_string(i) + ";;";
    kel_owned<kel_string> s = kel_make<kel_string>();
    s->set_text(line.c_str(), 3);
    for (auto _ : state) {
        kel_list* list = s->split_by_char(';', 3, true);
        // Pieces and list are discarded inside the loop, so freeing them is part of the time.
        kel_discard_items<kel_string>(list);
        kel_object::discard(list);
    }
    state.SetItemsProcessed(state.iterations() * 150);
}
BENCHMARK(BM_SplitFields);

void BM_ShortForm(benchmark::State& state) {
    kel_string s;
    double x = 1234.5678;
    for (auto _ : state) {
        s.set_double(x);
        // Changes the number so that each call has new digits to write.
        x += 0.001;
    }
}
BENCHMARK(BM_ShortForm);

void BM_ParseDouble(benchmark::State& state) {
    kel_owned<kel_string> s = kel_make<kel_string>();
    // Sign, fraction and exponent in one number: its value is -12.345678901.
    s->set_text("-12345.678901e-3", 3);
    double value = 0;
    for (auto _ : state) benchmark::DoNotOptimize(s->parse_double(value));
}
BENCHMARK(BM_ParseDouble);

}  // namespace
