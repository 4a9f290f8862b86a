// The XML reader on a 10 MB document, the data tree read from documents of
// 100,000 elements nested 1 and 1,000 deep (the cost must not grow with
// the depth), and the base64 decoder on 1 MB of text.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "base/graphics/color.h"
#include "base/io/base64.h"
#include "base/io/xml_parser.h"
#include "base/text/error.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "bench/bench_support.h"

namespace {

const bench_library_tables tables_for_benchmarks;

struct data_tree_services {
    data_tree_services() {
        if (!(kel_color_pool_init())) std::abort();
        if (!(kel_data_tree_init_types())) std::abort();
    }
    ~data_tree_services() { kel_color_pool_cleanup(); }
} services_for_benchmarks;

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

// `elements` elements in all: `depth` nested ones, the innermost holding
// the rest as empty elements with one attribute.
std::string nested_document(int depth, int elements) {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    for (int d = 0; d < depth; ++d) s += "<level n=\"" + std::to_string(d) + "\">";
    s += "\n";
    for (int i = depth; i < elements; ++i) s += "<item id=\"" + std::to_string(i) + "\"/>\n";
    for (int d = 0; d < depth; ++d) s += "</level>";
    return s + "\n";
}

// Arguments: depth, elements. The time per element is the same at depth 1
// and at depth 1,000 when the read is linear in the document.
void BM_DataTreeReadXml(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    const int elements = static_cast<int>(state.range(1));
    const std::string text = nested_document(depth, elements);
    for (auto _ : state) {
        auto error = kel_make<kel_error>();
        kel_data_tree* tree =
            kel_data_tree_read_xml_memory(text.data(), static_cast<std::uint32_t>(text.size()), error.get());
        if (!tree) {
            state.SkipWithError("the document was not read");
            break;
        }
        kel_object::discard(tree);
    }
    state.SetItemsProcessed(state.iterations() * elements);
}
BENCHMARK(BM_DataTreeReadXml)
    ->Args({1, 25000})
    ->Args({1, 100000})
    ->Args({1000, 25000})
    ->Args({1000, 100000})
    ->Unit(benchmark::kMillisecond);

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
