// Reading speed of the text and binary readers on 100 MB files generated
// into a temporary folder, with `wc -l` on the same text file as the
// yardstick.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/io/ascii_rw.h"
#include "base/io/binary_rw.h"
#include "base/io/store.h"
#include "base/text/string.h"
#include "bench/bench_support.h"

namespace {

// This size is a floor, not an exact length. The text loop stops after the first line that reaches
// it, so the table runs over by less than one line, while the binary file is exactly 1,600 blocks
// of 65,536 bytes, 104,857,600 in all.
constexpr std::size_t target_bytes = 100u * 1024u * 1024u;

struct bench_files {
    std::string folder;
    std::string text;
    std::string binary;
    // Counted while writing, this is the figure ByLine and ByField check their own totals against.
    std::size_t text_lines = 0;

    bench_files() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-bench-XXXXXX").string();
        // mkdtemp overwrites the X characters in place, so it needs the writable buffer, and
        // pattern then holds the real folder name.
        if (!mkdtemp(pattern.data())) std::abort();
        folder = pattern;
        text = folder + "/table.txt";
        binary = folder + "/values.bin";
        // A data table: an identifier, a name and eight numeric columns.
        std::FILE* out = std::fopen(text.c_str(), "wb");
        if (!out) std::abort();
        std::size_t written = 0;
        char line[256];
        unsigned seed = 12345;
        while (written < target_bytes) {
            // Unsigned arithmetic wraps, and the start value is fixed, so each run writes the same
            // table.
            seed = seed * 1103515245u + 12345u;
            // The double tab leaves the seventh field empty on purpose: a line has ten fields with
            // it, and ByField counts on ten. A column added or removed here must change that
            // factor too.
            int n = std::snprintf(line, sizeof line, "%zu\tcommune_%u\t%u.%02u\t%u\t%u.5\t%u\t\t%u.25\t%u\t%u\n",
                                  text_lines + 1, seed % 36000, seed % 9999, seed % 100, seed % 77777, seed % 1234,
                                  seed % 50, seed % 888, seed % 3, seed % 100000);
            std::fwrite(line, 1, static_cast<std::size_t>(n), out);
            written += static_cast<std::size_t>(n);
            ++text_lines;
        }
        std::fclose(out);
        out = std::fopen(binary.c_str(), "wb");
        if (!out) std::abort();
        std::vector<double> block(8192);
        // done counts bytes: each round adds 8192 * 8 = 65,536.
        for (std::size_t done = 0; done < target_bytes; done += block.size() * sizeof(double)) {
            // The byte offset feeds the values, so the second block starts at 65,536 * 0.5 =
            // 32,768.0 and goes on in steps of 0.5.
            for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<double>(done + i) * 0.5;
            std::fwrite(block.data(), sizeof(double), block.size(), out);
        }
        std::fclose(out);
    }
    ~bench_files() {
        // The overload with an error code is used because an exception leaving a destructor would
        // end the process.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

// The files are written at the first call. Each benchmark calls this before its timed loop, which
// keeps the writing out of the measurements.
bench_files& files() {
    static bench_files instance;
    return instance;
}

void ByLine(benchmark::State& state) {
    auto& f = files();
    std::size_t lines = 0;
    for (auto _ : state) {
        kel_owned<kel_ascii_rw> reader = kel_make<kel_ascii_rw>();
        kel_owned<kel_string> line = kel_make<kel_string>();
        if (!reader->open_read_file(f.text.c_str())) state.SkipWithError("cannot open");
        // Reset for each pass, so the check after the loop sees the lines of the last pass and not
        // a sum over all of them.
        lines = 0;
        while (reader->read_line(line.get())) ++lines;
        if (!reader->close()) std::abort();
    }
    if (lines != f.text_lines) state.SkipWithError("wrong line count");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(f.text)));
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(ByLine)->Unit(benchmark::kMillisecond)->UseRealTime();

void ByField(benchmark::State& state) {
    auto& f = files();
    std::size_t cells = 0;
    for (auto _ : state) {
        kel_owned<kel_ascii_rw> reader = kel_make<kel_ascii_rw>();
        if (!reader->open_read_file(f.text.c_str())) state.SkipWithError("cannot open");
        cells = 0;
        while (kel_list* fields = reader->read_fields()) cells += fields->count();
        if (!reader->close()) std::abort();
    }
    // Ten fields per line, the empty one included, so a reader that merged neighbouring tabs would
    // fail here.
    if (cells != f.text_lines * 10) state.SkipWithError("wrong field count");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(f.text)));
    state.counters["fields"] = static_cast<double>(cells);
}
BENCHMARK(ByField)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole binary file in blocks of 64 KB.
void BinaryBlocks(benchmark::State& state) {
    auto& f = files();
    std::vector<unsigned char> block(kel_binary_rw::max_block);
    for (auto _ : state) {
        kel_owned<kel_binary_rw> reader = kel_make<kel_binary_rw>();
        if (!reader->open_read_file(f.binary.c_str())) state.SkipWithError("cannot open");
        std::size_t total = 0;
        while (std::uint32_t n = reader->read_block(block.data(), kel_binary_rw::max_block)) total += n;
        (void)reader->close();  // a reader's close only says whether it was open
        // The total is not used otherwise, and this keeps the compiler from dropping the work that
        // makes it.
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(f.binary)));
}
BENCHMARK(BinaryBlocks)->Unit(benchmark::kMillisecond)->UseRealTime();

// The binary file value by value through the typed store, in the other
// byte order (every double reversed).
void BinaryDoubles(benchmark::State& state) {
    auto& f = files();
    for (auto _ : state) {
        kel_owned<kel_bstore> store = kel_make<kel_bstore>();
        store->set_byte_order(1);
        if (!store->open_read_file(f.binary.c_str())) state.SkipWithError("cannot open");
        double sum = 0;
        while (store->read_double()) sum += store->last_double;
        (void)store->close();  // a reader's close only says whether it was open
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(f.binary)));
}
BENCHMARK(BinaryDoubles)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick: `wc -l` on the same text file.
void WcLines(benchmark::State& state) {
    auto& f = files();
    // The time covers starting a shell and wc as well as the counting. wc reads from standard
    // input, so it prints the count without a file name.
    std::string command = "wc -l < '" + f.text + "' > /dev/null";
    for (auto _ : state) {
        if (const int status = std::system(command.c_str()); status != 0)
            return bench_yardstick_missing(state, "wc -l", bench_wait_failure(status));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(f.text)));
}
// Wall time is needed because wc works in a child process, whose processor time is not that of
// this one. The readers use it too, so the rates compare.
BENCHMARK(WcLines)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
