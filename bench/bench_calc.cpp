// The formula calculator over a table: one 200-character formula evaluated
// once per row of a 1,000,000-row table of five columns, as the operations
// module does (the five column variables set, then the formula read and
// computed). The yardstick is awk computing the same formula over the same
// rows, read from a tab-separated file; both sums must agree.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "base/text/string.h"
#include "bench/bench_support.h"
#include "catalogue/local.h"
#include "data/calc/calc.h"

namespace {

constexpr std::size_t rows = 1000000;
constexpr std::size_t columns = 5;

constexpr const char* formula =
    "(A*1000/B+ROOT(C*C+D*D)-LN(E+1)*2.5+EXP(-A/100)*(B-C)/(D+1)+(A>B)*3-(C<=D)*SIN(E/7)+MAX(A,B,C)/(D+E+9))/100"
    "+COS(B/11)*ARCTAN(C/13)-(A-B)^2/(C*D+1)+E/(A+B+C+D+1)+FLOOR(A/7)*0.25-ABS(B-D)/100+MIN(C,E)/9";

// The same formula in awk, with the columns as A to E. The values are
// positive, so int() is FLOOR.
constexpr const char* awk_program =
    "function max3(a,b,c){m=a;if(b>m)m=b;if(c>m)m=c;return m}"
    "function min2(a,b){return b<a?b:a}"
    "function abs(a){return a<0?-a:a}"
    "{A=$1;B=$2;C=$3;D=$4;E=$5;"
    "s+=(A*1000/B+sqrt(C*C+D*D)-log(E+1)*2.5+exp(-A/100)*(B-C)/(D+1)+(A>B)*3-(C<=D)*sin(E/7)+max3(A,B,C)/(D+E+9))/100"
    "+cos(B/11)*atan2(C/13,1)-(A-B)^2/(C*D+1)+E/(A+B+C+D+1)+int(A/7)*0.25-abs(B-D)/100+min2(C,E)/9}"
    "END{printf \"%.17g\\n\", s}";

double children_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct bench_table {
    bench_library_tables library;
    kel_owned<kel_local> catalogue = kel_make<kel_local>(kel_catalogue_english);
    std::string folder;
    std::string file;
    std::vector<double> values;  // row-major
    double awk_sum = 0;
    double awk_seconds = 0;      // wall clock
    double awk_cpu_seconds = 0;  // user and system time of the awk process

    bench_table() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        folder = pattern;
        file = folder + "/table.txt";
        std::FILE* out = std::fopen(file.c_str(), "wb");
        if (!out) std::abort();
        values.reserve(rows * columns);
        std::uint32_t seed = 20240521;
        for (std::size_t r = 0; r < rows; ++r) {
            for (std::size_t c = 0; c < columns; ++c) {
                seed = seed * 1103515245u + 12345u;
                // 1.000 to 999.999 in steps of 0.001: the file's text reads
                // back as exactly this double.
                const std::uint32_t thousandths = 1000 + (seed >> 8) % 999000;
                values.push_back(thousandths / 1000.0);
                std::fprintf(out, c + 1 < columns ? "%u.%03u\t" : "%u.%03u\n", thousandths / 1000, thousandths % 1000);
            }
        }
        std::fclose(out);
        const double cpu_before = children_cpu_seconds();
        const auto start = std::chrono::steady_clock::now();
        awk_sum = run_awk();
        awk_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        awk_cpu_seconds = children_cpu_seconds() - cpu_before;
    }
    ~bench_table() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    double run_awk() const {
        const std::string command = "awk -F'\\t' '" + std::string(awk_program) + "' '" + file + "'";
        std::FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return NAN;
        double sum = NAN;
        if (std::fscanf(pipe, "%lf", &sum) != 1) sum = NAN;
        if (pclose(pipe) != 0) return NAN;
        return sum;
    }
};

constexpr const char* awk_failure = "it did not print the sum (awk missing or failing)";

double process_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

bench_table& table() {
    static bench_table instance;
    return instance;
}

void CalcOverTable(benchmark::State& state) {
    auto& t = table();
    if (!t.catalogue) return state.SkipWithError("no catalogue");
    auto calc = kel_make<kel_calc>();
    auto text = kel_make<kel_string>(formula);
    std::vector<kel_owned<kel_string>> names;
    for (const char* name : {"A", "B", "C", "D", "E"}) names.push_back(kel_make<kel_string>(name));
    double sum = 0;
    std::size_t failures = 0;
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = process_cpu_seconds();
    for (auto _ : state) {
        sum = 0;
        failures = 0;
        const double* row = t.values.data();
        for (std::size_t r = 0; r < rows; ++r, row += columns) {
            for (std::size_t c = 0; c < columns; ++c)
                if (!calc->set_variable(names[c].get(), row[c])) ++failures;
            sum += calc->evaluate(text.get());
            if (calc->has_error || calc->formula_error) ++failures;
        }
    }
    const double pass_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(state.iterations());
    const double pass_cpu_seconds = (process_cpu_seconds() - cpu_start) / double(state.iterations());
    if (failures) return state.SkipWithError("evaluations failed");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rows));
    state.counters["formula_chars"] = static_cast<double>(std::string(formula).size());
    state.counters["ns_per_row"] = pass_seconds * 1e9 / double(rows);
    if (std::isnan(t.awk_sum)) return bench_yardstick_missing(state, "awk", awk_failure);
    if (!(std::fabs(sum - t.awk_sum) <= 1e-9 * std::fabs(t.awk_sum)))
        return state.SkipWithError("sum differs from awk");
    state.counters["awk_s"] = t.awk_seconds;
    // Time of one pass over the table against awk's time for the same rows.
    state.counters["x_awk"] = pass_seconds / t.awk_seconds;
    state.counters["awk_cpu_s"] = t.awk_cpu_seconds;
    state.counters["x_awk_cpu"] = pass_cpu_seconds / t.awk_cpu_seconds;
}
BENCHMARK(CalcOverTable)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick: awk over the same rows, reading them from the file.
void AwkOverTable(benchmark::State& state) {
    auto& t = table();
    for (auto _ : state) {
        if (std::isnan(t.run_awk())) return bench_yardstick_missing(state, "awk", awk_failure);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rows));
}
BENCHMARK(AwkOverTable)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
