// The XML reader on a 10 MB document, and the base64 decoder on 1 MB of
// text.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "base/io/base64.h"
#include "base/text/string.h"
#include "base/io/xml_parser.h"
#include "bench/bench_support.h"

namespace {

const bench_library_tables tables_for_benchmarks;

// Nested records with attributes and text, about 10 MB.
const std::string& document() {
    static const std::string text = [] {
        std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<layers>\n";
        const std::string record =
            "  <layer name=\"R\xC3\xA9gions\" visible='Y' colour=\"FF0000\">\n"
            "    <style width=\"0.25\" dash=\"4 2\"/>\n"
            "    <label>Population &amp; surface</label>\n"
            "  </layer>\n";
        while (s.size() < (10u << 20)) s += record;
        return s + "</layers>\n";
    }();
    return text;
}

void BM_XmlParse(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) {
        auto xml = kel_make<kel_xml>();
        kel_string* s = kel_create<kel_string>();
        if (!s || !s->set_utf8(text.c_str())) state.SkipWithError("decoding failed");
        xml->set_text(s);
        benchmark::DoNotOptimize(xml->parse());
        xml->drop_blank_text();
        benchmark::DoNotOptimize(xml->count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_XmlParse)->Unit(benchmark::kMillisecond);

void BM_Base64Decode(benchmark::State& state) {
    std::string text;
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; text.size() < (1u << 20); ++i) {
        text += alphabet[(i * 7) % 64];
        if (i % 76 == 75) text += '\n';
    }
    auto s = kel_make<kel_string>(text.c_str(), kel_charset_unicode);
    kel_crypt crypt;
    for (auto _ : state) {
        unsigned char* out = nullptr;
        std::int32_t length = 0;
        benchmark::DoNotOptimize(crypt.decode_base64(s.get(), &out, &length));
        std::free(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Base64Decode)->Unit(benchmark::kMillisecond);

}  // namespace
