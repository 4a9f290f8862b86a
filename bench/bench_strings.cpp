// Conversions of 10 MB of text between charsets and UTF-8.
#include <benchmark/benchmark.h>

#include <string>

#include "base/text/string.h"
#include "bench/bench_support.h"

namespace {

// Times the conversions of kel_string on one long text, which is built at first use in UTF-8 and
// from that in code page 1252, then shared by the benchmarks. This object brings up the charset
// tables and the string pool before main and takes them down at exit, so they are there for every
// string made in between. Most rates count the bytes of the input text, so a rate for UTF-8 input
// and one for code page 1252 input rest on different sizes. The last benchmark leaves the text
// aside and times looking up keys already in the string pool.
const bench_library_tables tables_for_benchmarks;

// 10,485,760 bytes; the text is filled with whole lines and so may end up to a line beyond it.
constexpr std::size_t text_bytes = 10u << 20;

// French-like text in UTF-8: mostly ASCII, accented letters, some euro
// signs and curly quotes.
const std::string& utf8_text() {
    static const std::string text = [] {
        // The literal is broken after some escapes because \x takes in every hexadecimal digit
        // that follows: unbroken, \xA9 before "al" would be read as \xA9a.
        const std::string line =
            "L\xE2\x80\x99\xC3\xA9t\xC3\xA9 \xC3\xA0 Montr\xC3\xA9"
            "al co\xC3\xBBte 12,50 \xE2\x82\xAC par nuit\xC3\xA9"
            "e; \xC2\xAB s\xC3\xA9jour \xC2\xBB pr\xC3\xA8s du ch\xC3\xA2teau, na\xC3\xAFve fa\xC3\xA7"
            "ade.\n";
        std::string out;
        while (out.size() < text_bytes) out += line;
        return out;
    }();
    return text;
}

// The same text in code page 1252.
const std::string& win_text() {
    static const std::string text = [] {
        kel_string s;
        bench_require(s.set_utf8(utf8_text().c_str()), "the text");
        // Copied into a std::string, as the kel_string ends with this function. Each accented
        // letter shrinks from two bytes to one and each euro sign from three to one, so this text
        // is shorter than the UTF-8 one.
        return std::string(s.get_text(kel_charset_win));
    }();
    return text;
}

void Utf8ToUnicode(benchmark::State& state) {
    const std::string& in = utf8_text();
    kel_string s;
    for (auto _ : state) benchmark::DoNotOptimize(s.set_utf8(in.c_str()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}
BENCHMARK(Utf8ToUnicode)->Unit(benchmark::kMillisecond);

void Utf8ToWin(benchmark::State& state) {
    const std::string& in = utf8_text();
    kel_string s;
    for (auto _ : state) {
        // Decoded anew in each iteration, because the conversion below leaves the string in the
        // Windows charset; both steps are in the time.
        if (!s.set_utf8(in.c_str())) state.SkipWithError("decoding failed");
        s.convert_to_charset(kel_charset_win);
        benchmark::DoNotOptimize(s.get_text(kel_charset_win));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}
BENCHMARK(Utf8ToWin)->Unit(benchmark::kMillisecond);

void UnicodeToUtf8(benchmark::State& state) {
    kel_string s;
    if (!s.set_utf8(utf8_text().c_str())) state.SkipWithError("decoding failed");
    for (auto _ : state) benchmark::DoNotOptimize(s.get_utf8());
    // Counts the bytes written, not those read.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.utf8_length()));
}
BENCHMARK(UnicodeToUtf8)->Unit(benchmark::kMillisecond);

void WinToUtf8(benchmark::State& state) {
    const std::string& in = win_text();
    kel_string s;
    for (auto _ : state) {
        // Set again in each iteration so that there is new text to convert; the setting is part of
        // the time.
        s.set_text(in.c_str(), kel_charset_win);
        benchmark::DoNotOptimize(s.get_utf8());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}
BENCHMARK(WinToUtf8)->Unit(benchmark::kMillisecond);

void WinToMacInPlace(benchmark::State& state) {
    const std::string& in = win_text();
    kel_string s;
    s.set_text(in.c_str(), kel_charset_win);
    for (auto _ : state) {
        s.convert_to_charset(kel_charset_mac);
        // Converting back gives the next iteration the same start. An iteration thus makes two
        // conversions, which is why the bytes are counted twice.
        s.convert_to_charset(kel_charset_win);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 2 * in.size()));
}
BENCHMARK(WinToMacInPlace)->Unit(benchmark::kMillisecond);

void WinTextAsDos(benchmark::State& state) {
    const std::string& in = win_text();
    kel_string s;
    s.set_text(in.c_str(), kel_charset_win);
    for (auto _ : state) {
        s.set_charset_id(kel_charset_latin1);  // makes the cached copy stale
        s.set_charset_id(kel_charset_win);
        benchmark::DoNotOptimize(s.get_text(kel_charset_dos));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}
BENCHMARK(WinTextAsDos)->Unit(benchmark::kMillisecond);

void AppendWinTextToUnicode(benchmark::State& state) {
    const std::string& in = win_text();
    kel_string s;
    // The string is emptied in each iteration; otherwise it would grow by the whole text every
    // time.
    for (auto _ : state) {
        (void)s.set_utf8("");  // emptying
        benchmark::DoNotOptimize(s.append_text(in.c_str(), kel_charset_win));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}
BENCHMARK(AppendWinTextToUnicode)->Unit(benchmark::kMillisecond);

void CompareAcrossCharsets(benchmark::State& state) {
    kel_string a, b;
    a.set_text(win_text().c_str(), kel_charset_win);
    b.set_text(win_text().c_str(), kel_charset_win);
    b.convert_to_charset(kel_charset_mac);  // mac has every character of the text
    // The two texts are equal, so there is no difference at which the comparison could stop early.
    for (auto _ : state) benchmark::DoNotOptimize(a.compare(&b));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * win_text().size()));
}
BENCHMARK(CompareAcrossCharsets)->Unit(benchmark::kMillisecond);

void InternExistingKey(benchmark::State& state) {
    const char* const keys[] = {"name", "type", "value", "children", "colour", "x", "y", "legend"};
    // Interned before the loop, so that the loop finds keys already there and adds none.
    for (const char* k : keys)
        if (!kel_intern_string(k)) state.SkipWithError("interning failed");
    std::size_t i = 0;
    // The mask goes round the eight keys: i = 8 gives 0 again. It needs a key count that is a
    // power of two and must change with it.
    for (auto _ : state) benchmark::DoNotOptimize(kel_intern_string(keys[i++ & 7]));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(InternExistingKey);

}  // namespace
