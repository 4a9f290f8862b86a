// Statistical tables: a text table of 1,000,000 lines x 10 fields and a
// dBase table of 100,000 records x 50 fields, generated into a temporary
// folder, read (one value column) and written back (that column replaced
// for every id). The yardsticks run on the same files in the same run:
// pandas read_csv (id and the value column, "----" as missing; the time of
// the call itself, without Python's start) and `ogrinfo -al -q` (the whole
// process). The ratios are printed at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/containers/hash_table.h"
#include "base/text/string.h"
#include "bench/bench_support.h"
#include "data/sources/dbf_file.h"
#include "data/sources/txt_file.h"

namespace {

constexpr std::size_t text_lines = 1000000;
constexpr std::size_t text_fields = 10;
constexpr std::size_t dbf_records = 100000;
constexpr std::size_t dbf_fields = 50;
// For pandas, which counts from 0 with the id first, 5 is the field v5; make_text writes it with
// four decimals, since 5 is no multiple of 3.
constexpr std::int16_t text_column = 5;
constexpr std::int16_t dbf_column = 25;

// Owns the temporary folder and the two generated tables. The benchmarks write their own output
// into the same folder, so that the destructor removes it along with the inputs.
struct bench_files {
    bench_library_tables tables;
    std::string folder;
    std::string text;
    std::string dbf;

    bench_files() {
        // mkdtemp replaces the six X in place with a unique ending, so the pattern must be a
        // writable string and is the folder's real name only after the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        folder = pattern;
        text = folder + "/table.txt";
        dbf = folder + "/table.dbf";
        make_text();
        make_dbf();
    }
    ~bench_files() {
        // With an error code remove_all reports a failure instead of throwing, which a destructor
        // must not do; a folder left behind does not matter to the results.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // id, then 9 numbers of various forms; one value in 50 is "----".
    void make_text() {
        std::FILE* out = std::fopen(text.c_str(), "wb");
        if (!out) std::abort();
        std::fputs("id", out);
        for (std::size_t f = 1; f < text_fields; ++f) std::fprintf(out, "\tv%zu", f);
        std::fputc('\n', out);
        // A fixed start makes the same file in each run, so times can be compared between runs.
        unsigned seed = 38;
        for (std::size_t i = 1; i <= text_lines; ++i) {
            std::fprintf(out, "E%07zu", i);
            for (std::size_t f = 1; f < text_fields; ++f) {
                // Unsigned arithmetic wraps at 2^32, which the generator relies on. From 38 the
                // first step gives 3278885991: its remainder by 50 is 41, so the value is not
                // missing, and v1 of the first row becomes 5991.8148 (the last four digits, then
                // those of the number shifted right by 8).
                seed = seed * 1103515245u + 12345u;
                if (seed % 50 == 0)
                    std::fputs("\t----", out);
                else if (f % 3 == 0)
                    std::fprintf(out, "\t%u", seed % 100000);
                else
                    std::fprintf(out, "\t%u.%04u", seed % 10000, (seed >> 8) % 10000);
            }
            std::fputc('\n', out);
        }
        std::fclose(out);
    }

    // id C 10, then 49 numbers N 14.4.
    void make_dbf() {
        std::string head(32, '\0');
        head[0] = 3;
        const std::uint32_t count = dbf_records;
        std::memcpy(&head[4], &count, 4);
        // The header's length is 32 bytes of head, 32 for each field and 1 for the closing
        // carriage return: 1633 for 50 fields. A record is the deletion flag, the 10-character id
        // and 49 numbers of 14 characters: 697 bytes. Both must follow any change to the field
        // widths below, or readers look for the records in the wrong place.
        const std::uint16_t header_length = static_cast<std::uint16_t>(32 * dbf_fields + 33);
        const std::uint16_t record_length = static_cast<std::uint16_t>(1 + 10 + 14 * (dbf_fields - 1));
        std::memcpy(&head[8], &header_length, 2);
        std::memcpy(&head[10], &record_length, 2);
        head[29] = 0x57;
        for (std::size_t f = 0; f < dbf_fields; ++f) {
            // A field's descriptor: the name from byte 0, padded with the zeros already there, the
            // type at byte 11, the width at 16 and the decimals at 17. The names, at most "v49",
            // stay well within the bytes before the type.
            std::string d(32, '\0');
            char name[12];
            std::snprintf(name, sizeof name, f == 0 ? "id" : "v%zu", f);
            std::memcpy(&d[0], name, std::strlen(name));
            d[11] = f == 0 ? 'C' : 'N';
            d[16] = static_cast<char>(f == 0 ? 10 : 14);
            d[17] = static_cast<char>(f == 0 ? 0 : 4);
            head += d;
        }
        head += '\r';
        std::FILE* out = std::fopen(dbf.c_str(), "wb");
        if (!out) std::abort();
        std::fwrite(head.data(), 1, head.size(), out);
        unsigned seed = 38;
        std::string record;
        char cell[32];
        for (std::size_t i = 1; i <= dbf_records; ++i) {
            // The blank in front is the deletion flag of a record in use; it is the 1 in the
            // record's length.
            record.assign(" ");
            std::snprintf(cell, sizeof cell, "%-10s", ("E" + std::to_string(i)).c_str());
            record += cell;
            for (std::size_t f = 1; f < dbf_fields; ++f) {
                seed = seed * 1103515245u + 12345u;
                // The greatest value, 99999.999, takes 10 characters, so padding always fills the
                // field to exactly 14 and the records keep their fixed length. The first value is
                // 78885.9910 behind four blanks.
                std::snprintf(cell, sizeof cell, "%14.4f", (seed % 100000000) / 1000.0);
                record += cell;
            }
            std::fwrite(record.data(), 1, record.size(), out);
        }
        std::fputc(0x1A, out);
        std::fclose(out);
    }
};

// The tables are generated at the first call and shared from then on. Each benchmark calls this
// before its loop, which keeps the generating out of the measured time; the folder goes when the
// process ends.
bench_files& files() {
    static bench_files instance;
    return instance;
}

// Seconds of every iteration of each benchmark, for the ratios.
struct timing {
    double total = 0;
    int count = 0;
    double mean() const { return count ? total / count : 0; }
};
// The map is never deleted because `report` is constructed at start-up, before the first call
// here. An ordinary static map would be destroyed earlier than `report`, whose destructor still
// reads it.
std::map<std::string, timing>& timings() {
    // Kept to the very end of the run, for the report below.
    static auto* table = new std::map<std::string, timing>;
    return *table;
}
// Records one iteration's time and answers it.
double record(const char* name, double seconds) {
    timing& t = timings()[name];
    t.total += seconds;
    ++t.count;
    return seconds;
}

// Prints from its destructor, at the end of the process, when the benchmarks have recorded their
// times. The names must match those given to record(). A ratio above 1 means ours is faster: 0.6 s
// against 0.2 s prints 3.00.
struct ratio_report {
    ~ratio_report() {
        auto& t = timings();
        auto ratio = [&](const char* anchor, const char* ours) {
            // Asking count first keeps [] from adding empty entries, and a benchmark that was
            // filtered out or recorded nothing simply gets no line. The test of our mean avoids a
            // division by zero.
            if (t.count(anchor) && t.count(ours) && t[ours].mean() > 0)
                std::printf("ratio %s / %s = %.2f (mean times)\n", anchor, ours, t[anchor].mean() / t[ours].mean());
        };
        ratio("PandasReadCsv", "TextRead");
        ratio("OgrinfoDbf", "DbfRead");
    }
} report;

double elapsed(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The values of a write-back: every id with a new real.
struct value_set {
    kel_owned<kel_hash_table> values = kel_make<kel_hash_table>(false, 1u << 21);
    kel_owned<kel_hash_table> missing = kel_make<kel_hash_table>();
    // A deque keeps its elements where they are as it grows, so the addresses handed to the table
    // stay valid; a vector would move them.
    std::deque<double> reals;

    // Rows are counted from 1. `missing` stays empty, so the write-backs name no id as missing.
    // The callers declare the file they read before this set, so it outlives the set.
    explicit value_set(const kel_table_results& read) {
        for (std::uint32_t i = 1; i <= read.ids->count(); ++i)
            values->insert_object_key(read.ids->get_string(i), &reals.emplace_back(read.reals->get_double(i) * 1.5));
    }
};

void TextRead(benchmark::State& state) {
    auto& f = files();
    std::uint32_t count = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        kel_owned<kel_txt_file> file = kel_make<kel_txt_file>();
        if (!file->open_read_file(f.text.c_str()) || !file->read_data(true, text_column, kel_value_real, false))
            state.SkipWithError("read failed");
        count = file->ids->count();
        if (!file->close()) std::abort();
        // The time to the table in memory, as for pandas: freeing it is
        // not counted.
        state.SetIterationTime(record("TextRead", elapsed(start)));
    }
    // Checked after the loop, so that a reader losing rows is reported as an error and not as a
    // fast one.
    if (count != text_lines) state.SkipWithError("wrong id count");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * text_lines));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(f.text)));
}
// One pass, on the fresh memory of the process, as pandas has in its own
// process: a second pass would reuse the memory the first one freed.
BENCHMARK(TextRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// The first reading and the new values are made before the loop and not measured. An iteration
// opens the source again, writes the target from it with column 5 replaced, and closes both;
// unlike in TextRead, releasing the two file objects is within the time.
void TextWriteBack(benchmark::State& state) {
    auto& f = files();
    kel_owned<kel_txt_file> read = kel_make<kel_txt_file>();
    if (!read->open_read_file(f.text.c_str()) || !read->read_data(true, text_column, kel_value_real, false))
        std::abort();
    if (!read->close()) std::abort();
    const value_set set(*read);
    const std::string out = f.folder + "/written.txt";
    for (auto _ : state) {
        kel_owned<kel_txt_file> source = kel_make<kel_txt_file>();
        kel_owned<kel_txt_file> target = kel_make<kel_txt_file>();
        if (!source->open_read_file(f.text.c_str()) || !target->open_write_file(out.c_str()) ||
            !target->write_data(true, text_column, source.get(), kel_value_real, set.values.get(), set.missing.get(),
                                false))
            state.SkipWithError("write failed");
        if (!source->close()) std::abort();
        // A target that does not close counts as a failed write, since the file on disk may then
        // be incomplete.
        if (!target->close()) state.SkipWithError("close failed");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * text_lines));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(f.text)));
}
BENCHMARK(TextWriteBack)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// pandas on the same file: the id and the same value column.
void PandasReadCsv(benchmark::State& state) {
    auto& f = files();
    const std::string timing = f.folder + "/pandas_seconds";
    // The shell passes the two paths as argv[1] and argv[2]. Python starts its clock after the
    // imports and writes the seconds only once the row count has been checked, so a wrong count
    // ends in a non-zero status and takes the same branch as a missing pandas.
    const std::string command =
        "/usr/bin/python3 -c \"import sys, time, pandas; t = time.perf_counter(); "
        "d = pandas.read_csv(sys.argv[1], sep='\\t', na_values=['----'], usecols=[0, " +
        std::to_string(text_column) +
        "]); t = time.perf_counter() - t; assert len(d) == " + std::to_string(text_lines) +
        "; open(sys.argv[2], 'w').write(str(t))\" '" + f.text + "' '" + timing + "'";
    for (auto _ : state) {
        if (const int status = std::system(command.c_str()); status != 0) {
            bench_yardstick_missing(state, "pandas read_csv",
                                    bench_wait_failure(status) + " (python3-pandas missing?)");
            break;
        }
        std::FILE* in = std::fopen(timing.c_str(), "r");
        double t = 0;
        if (!in || std::fscanf(in, "%lf", &t) != 1) state.SkipWithError("no pandas time");
        if (in) std::fclose(in);
        state.SetIterationTime(record("PandasReadCsv", t));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * text_lines));
}
// Manual time reports the seconds Python measured itself; the start of the shell and of Python,
// although waited for in the loop, is left out.
BENCHMARK(PandasReadCsv)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void DbfRead(benchmark::State& state) {
    auto& f = files();
    std::uint32_t count = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        kel_owned<kel_dbf_file> file = kel_make<kel_dbf_file>();
        if (!file->open_read_file(f.dbf.c_str()) || !file->read_data(dbf_column, kel_value_real, false))
            state.SkipWithError("read failed");
        count = file->ids->count();
        if (!(file->close())) std::abort();
        // Taken after close but before `file` goes out of scope, so releasing the table is not
        // counted, as in TextRead.
        state.SetIterationTime(record("DbfRead", elapsed(start)));
    }
    if (count != dbf_records) state.SkipWithError("wrong id count");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * dbf_records));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(f.dbf)));
}
BENCHMARK(DbfRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// Works as TextWriteBack does, on the dBase table with column 25 replaced; the same output file is
// written anew by each of the three iterations.
void DbfWriteBack(benchmark::State& state) {
    auto& f = files();
    kel_owned<kel_dbf_file> read = kel_make<kel_dbf_file>();
    if (!read->open_read_file(f.dbf.c_str()) || !read->read_data(dbf_column, kel_value_real, false)) std::abort();
    if (!(read->close())) std::abort();
    const value_set set(*read);
    const std::string out = f.folder + "/written.dbf";
    for (auto _ : state) {
        kel_owned<kel_dbf_file> source = kel_make<kel_dbf_file>();
        kel_owned<kel_dbf_file> target = kel_make<kel_dbf_file>();
        if (!source->open_read_file(f.dbf.c_str()) || !target->open_write_file(out.c_str()) ||
            !target->write_data(dbf_column, source.get(), kel_value_real, set.values.get(), set.missing.get(), false))
            state.SkipWithError("write failed");
        if (!(source->close())) std::abort();
        if (!target->close()) state.SkipWithError("close failed");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * dbf_records));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(f.dbf)));
}
BENCHMARK(DbfWriteBack)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// GDAL's reader on the same file: every record, printed and thrown away.
void OgrinfoDbf(benchmark::State& state) {
    auto& f = files();
    const std::string command = "ogrinfo -al -q '" + f.dbf + "' > /dev/null";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (const int status = std::system(command.c_str()); status != 0) {
            bench_yardstick_missing(state, "ogrinfo", bench_wait_failure(status) + " (gdal-bin missing?)");
            break;
        }
        // Includes starting the shell and ogrinfo and formatting every field as text, whereas
        // DbfRead counts only opening, reading and closing within the running process. The printed
        // ratio compares these two spans.
        record("OgrinfoDbf", elapsed(start));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * dbf_records));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(f.dbf)));
}
BENCHMARK(OgrinfoDbf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
