// Reading speed and memory of the Excel reader on two large workbooks
// written by xlwt (65,534 rows x 50 columns and 16,384 rows x 256 columns),
// with xlrd reading the same files as the yardstick. bench_excel.py makes
// the workbooks once into a temporary folder and kept there (about 100 MB).
//
// Counters: cells read, resident bytes the open workbook holds per cell (its
// memory grows with the cells: both shapes give about the same figure),
// and on the xlrd runs the speed-up of our reader over xlrd.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "base/io/path.h"
#include "base/text/string.h"
#include "bench_support.h"
#include "data/excel/workbook.h"
#include "data/excel/xls_file.h"

namespace {

const std::string script = std::string(OSTREL_SOURCE_DIR) + "/bench/bench_excel.py";

const std::string& folder() {
    static const std::string path = [] {
        const std::string f = (std::filesystem::temp_directory_path() / "ostrel-bench-excel").string();
        const std::string command = "/usr/bin/python3 '" + script + "' make '" + f + "'";
        if (std::system(command.c_str()) != 0) std::abort();
        return f;
    }();
    return path;
}

std::string workbook_file(int shape) { return folder() + (shape == 0 ? "/rows.xls" : "/columns.xls"); }
const char* shape_name(int shape) { return shape == 0 ? "65534x50" : "16384x256"; }

// Resident bytes of the process: heap and the reader's own mappings alike.
std::size_t resident_bytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    unsigned long size = 0, resident = 0;
    if (f) {
        if (std::fscanf(f, "%lu %lu", &size, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * std::size_t(sysconf(_SC_PAGESIZE));
}

// Wall and processor seconds per iteration of our reader, by shape, for
// the ratios.
struct seconds_taken {
    double wall = 0;
    double cpu = 0;
};
std::map<int, seconds_taken>& our_seconds() {
    static std::map<int, seconds_taken> seconds;
    return seconds;
}

double process_cpu_seconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double children_cpu_seconds() {
    rusage u;
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Opens the workbook, then visits every cell: with `texts`, each cell's
// text is made as a caller reading the whole sheet would ask for it;
// without, each cell is only looked at, as xlrd's values are below.
void open_and_visit(benchmark::State& state, bool texts) {
    static bench_library_tables tables;
    const int shape = static_cast<int>(state.range(0));
    const std::string file = workbook_file(shape);
    std::size_t cells = 0;
    double bytes_per_cell = 0;
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = process_cpu_seconds();
    for (auto _ : state) {
        const std::size_t before = resident_bytes();
        xls_workbook wb;
        if (!wb.open(file.c_str())) {
            state.SkipWithError("the workbook does not open");
            return;
        }
        const std::size_t held = resident_bytes() - before;
        const xls_sheet* sheet = wb.sheet(0);
        cells = 0;
        xls_text text;
        std::size_t characters = 0;
        for (std::int32_t r = 0; r <= sheet->greatest_row(); ++r)
            for (std::int32_t c = 0; c <= sheet->greatest_column(); ++c) {
                if (texts) {
                    if (sheet->cell_text(r, c, text) != xls_cell_state::text) continue;
                    characters += text.bytes.size();
                } else if (!sheet->cell(r, c)) {
                    continue;
                }
                ++cells;
            }
        benchmark::DoNotOptimize(characters);
        bytes_per_cell = double(held) / double(cells);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    our_seconds()[shape + (texts ? 10 : 0)] = {seconds / double(state.iterations()),
                                               (process_cpu_seconds() - cpu_start) / double(state.iterations())};
    const std::size_t expected = shape == 0 ? 65534u * 50u : 16384u * 256u;
    if (cells != expected) state.SkipWithError("wrong cell count");
    state.SetLabel(shape_name(shape));
    state.counters["cells"] = double(cells);
    state.counters["bytes_per_cell"] = bytes_per_cell;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * cells));
}

void ExcelOpen(benchmark::State& state) { open_and_visit(state, false); }
BENCHMARK(ExcelOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void ExcelOpenAndTexts(benchmark::State& state) { open_and_visit(state, true); }
BENCHMARK(ExcelOpenAndTexts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The front-end's read of one identifier and one value column.
void ExcelReadColumns(benchmark::State& state) {
    static bench_library_tables tables;
    const int shape = static_cast<int>(state.range(0));
    const std::string file = workbook_file(shape);
    kel_owned<kel_string> sheet = kel_make<kel_string>();
    sheet->set_text("Data", kel_charset_win);
    kel_owned<kel_path> path = kel_make<kel_path>();
    if (!(path->set_native_text(file.c_str()))) std::abort();
    std::uint32_t ids = 0;
    for (auto _ : state) {
        kel_owned<kel_xls_file> reader = kel_make<kel_xls_file>();
        if (!reader->open(path.get()) ||
            !reader->read_columns(sheet.get(), false, 1, shape == 0 ? 50 : 256, kel_array::type_double, 0)) {
            state.SkipWithError("the columns cannot be read");
            return;
        }
        ids = reader->ids->count();
    }
    state.SetLabel(shape_name(shape));
    state.counters["rows"] = double(ids);
}
BENCHMARK(ExcelReadColumns)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The yardstick: xlrd opens the same file and reads every value. The
// ratios compare wall time and processor time (xlrd's taken from the
// finished child processes), the latter being steadier on a busy machine.
void XlrdOpenAndReadAll(benchmark::State& state) {
    const int shape = static_cast<int>(state.range(0));
    const std::string command = "/usr/bin/python3 '" + script + "' read '" + workbook_file(shape) + "' > /dev/null";
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = children_cpu_seconds();
    for (auto _ : state)
        if (const int status = std::system(command.c_str()); status != 0)
            return bench_yardstick_missing(state, "bench_excel.py read (xlrd)", bench_wait_failure(status),
                                           shape_name(shape));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = children_cpu_seconds() - cpu_start;
    state.SetLabel(shape_name(shape));
    // Over our open alone and over our open with every cell's text.
    for (int texts : {0, 1}) {
        const auto ours = our_seconds().find(shape + 10 * texts);
        if (ours == our_seconds().end() || ours->second.wall <= 0 || ours->second.cpu <= 0) continue;
        const std::string suffix = texts ? "_texts" : "_open";
        state.counters["speedup_wall" + suffix] = wall / double(state.iterations()) / ours->second.wall;
        state.counters["speedup_cpu" + suffix] = cpu / double(state.iterations()) / ours->second.cpu;
    }
}
BENCHMARK(XlrdOpenAndReadAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
