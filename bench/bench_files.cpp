// The first font scan (every font folder, sub-folders included), the cache
// that spares it at later starts, and zipping a tree of 1,000 files in 100
// folders.
#include <benchmark/benchmark.h>
#include <cstdlib>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/graphics/font_catalogue.h"
#include "base/io/files.h"
#include "base/io/zip.h"
#include "base/system/library.h"

namespace {

// The library's services, up for the whole run.
struct library_services {
    library_services() {
        // Both arrays are static and writable because the init call takes a char** and may keep
        // it; the null pointer ends the list as in main's argv.
        static char program[] = "/proc/self/exe";
        static char* argv[] = {program, nullptr};
        // A step that fails ends the process itself.
        (void)kel_library_init(argv);
    }
    // Runs at static destruction, after main has returned, so every benchmark finds the services
    // up.
    ~library_services() { kel_library_cleanup(); }
} services;

// A temporary folder that lives as long as the object. The benchmark library may call a function
// several times while it settles the iteration count, and each call gets its own folder.
struct scratch {
    scratch() {
        // mkdtemp overwrites the six X's in place, so the pattern must be a writable string and
        // not a literal.
        std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-bench-XXXXXX").string();
        path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~scratch() {
        // The error_code overload reports a failed removal here instead of throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

void FontScanAll(benchmark::State& state) {
    scratch s;
    if (!kel_font_catalogue_set_cache_folder(s.path)) state.SkipWithError("no cache folder");
    std::size_t faces = 0;
    for (auto _ : state) {
        (void)kel_font_catalogue_load_cache();  // empties the catalogue: no cache there
        if (!kel_font_catalogue_scan_all()) state.SkipWithError("scan failed");
        faces = kel_get_font_files()->entry_count();
    }
    state.counters["faces"] = static_cast<double>(faces);
}
// A fixed count of five keeps the library from choosing its own number of scans.
BENCHMARK(FontScanAll)->Unit(benchmark::kMillisecond)->Iterations(5);

void FontCacheWriteAndLoad(benchmark::State& state) {
    scratch s;
    if (!kel_font_catalogue_set_cache_folder(s.path) || !kel_font_catalogue_scan_all())
        state.SkipWithError("no catalogue");
    // Argument 1 times writing the cache, 0 times loading it.
    bool write = state.range(0) == 1;
    // Loading needs a cache on disk, so it is written once before the timed loop.
    if (!write && !kel_font_catalogue_write_cache()) state.SkipWithError("no cache");
    for (auto _ : state) {
        if (write)
            benchmark::DoNotOptimize(kel_font_catalogue_write_cache());
        else
            benchmark::DoNotOptimize(kel_font_catalogue_load_cache());
    }
    state.counters["faces"] = static_cast<double>(kel_get_font_files()->entry_count());
    state.SetLabel(write ? "write cache and previews" : "load cache");
}
BENCHMARK(FontCacheWriteAndLoad)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// 100 folders of 10 files of about 4 KB of text each.
void make_tree(const std::string& root) {
    std::string line = "42.125;17.5;Commune de test;2024-01-01;12345\n";
    // The line is 45 bytes, so the loop stops at 89 lines, 4,005 bytes.
    std::string content;
    while (content.size() < 4000) content += line;
    for (int d = 0; d < 100; ++d) {
        // Folders nest two deep, ten under each parent: d = 57 gives tree/d5/e57.
        std::string folder = root + "/tree/d" + std::to_string(d / 10) + "/e" + std::to_string(d);
        if (!kel_fs::create_directories(folder)) std::abort();
        // The trailing numbers make each file's content distinct (d = 57, f = 3 ends in 573). The
        // temporary stream closes at the end of the statement, so the data is written out before
        // zipping starts.
        for (int f = 0; f < 10; ++f) std::ofstream(folder + "/f" + std::to_string(f) + ".csv") << content << d << f;
    }
}

void Zip1000Files(benchmark::State& state) {
    scratch s;
    make_tree(s.path);
    // The archive sits beside the tree, not in it, so it never becomes part of its own input.
    std::string archive = s.path + "/tree.zip";
    for (auto _ : state) {
        if (!kel_zip::zip_folder(s.path + "/tree", archive, true, true)) state.SkipWithError("zip failed");
    }
    std::uint64_t size = 0;
    if (!kel_fs::get_file_size(archive, &size)) state.SkipWithError("no archive");
    state.counters["archive_kB"] = static_cast<double>(size) / 1000.0;
    // Each iteration handles 100 x 10 files, so the reported rate is files per second.
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(Zip1000Files)->Unit(benchmark::kMillisecond);

void Unzip1000Files(benchmark::State& state) {
    scratch s;
    make_tree(s.path);
    std::string archive = s.path + "/tree.zip";
    // Zipped once, outside the timed loop.
    if (!kel_zip::zip_folder(s.path + "/tree", archive, true, true)) state.SkipWithError("zip failed");
    for (auto _ : state) {
        if (!kel_zip::unzip(archive, s.path + "/out")) state.SkipWithError("unzip failed");
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(Unzip1000Files)->Unit(benchmark::kMillisecond);

}  // namespace
