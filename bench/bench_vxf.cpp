// Writing and reading a VXF map of 100,000 closed polygons of 10 points each
// (1,000,000 vertices, an identifier per polygon), on disk through the
// binary store. The yardstick: the same polygons and identifiers written and
// read as an ESRI shapefile with its dBase table through shapelib, the C
// library GIS programs use. Each VXF benchmark reports "ratio" = shapelib's
// time / ours (above 1: we are faster).
#include <benchmark/benchmark.h>
#include <shapefil.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/io/store.h"
#include "base/text/string.h"
#include "bench/bench_support.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "mapfiles/vxf/vxf_file.h"

namespace {

constexpr int polygon_count = 100000;
constexpr int points_per_polygon = 10;  // the closing point included

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point start) {
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

// Ring i: a regular 9-gon around a point of a 316 x 316 grid, closed.
void ring(int i, double* xs, double* ys) {
    // Centres are 10 apart and the radius is 4, so neighbours keep a gap of at least 2. Ring 317
    // is in column 1 of row 1: centre (10.125, 9.625), first point (14.125, 9.625).
    const double cx = (i % 316) * 10.0 + 0.125, cy = (i / 316) * 10.0 - 0.375;
    for (int k = 0; k < points_per_polygon - 1; ++k) {
        const double a = k * 6.283185307179586 / (points_per_polygon - 1);
        xs[k] = cx + 4 * std::cos(a);
        ys[k] = cy + 4 * std::sin(a);
    }
    // Copied, not computed at the full angle, where rounding could leave the last point a little
    // off the first and the ring open.
    xs[points_per_polygon - 1] = xs[0];
    ys[points_per_polygon - 1] = ys[0];
}

// The map and the yardstick's times, shared by both benchmarks. tables is the first member, so it
// is constructed before the constructor's body uses the library and destroyed after the
// destructor's body has finished.
struct bench_data {
    bench_library_tables tables;
    std::string folder;
    std::string vxf;
    std::string shp;
    kel_vect_list* list = nullptr;
    double shapelib_write = 0;
    double shapelib_read = 0;

    bench_data() {
        bench_require(kel_color_pool_init(), "colour pool");
        std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-bench-XXXXXX").string();
        // mkdtemp replaces the X's in place, so pattern then holds the name of the folder it made.
        bench_require(mkdtemp(pattern.data()) != nullptr, "temporary folder");
        folder = pattern;
        vxf = folder + "/map.vxf";
        shp = folder + "/map";
        list = kel_create<kel_vect_list>();
        bench_require(list != nullptr, "list");
        double xs[points_per_polygon], ys[points_per_polygon];
        kel_string id;
        for (int i = 0; i < polygon_count; ++i) {
            ring(i, xs, ys);
            kel_vpoly* poly = kel_create<kel_vpoly>();
            bench_require(poly && poly->add_points_xy_arrays(xs, ys, points_per_polygon), "polygon");
            // One string is reused: set_text starts it again at Z and the number follows, so
            // polygon 42 gets Z42, the identifier write_shapefile prints for it too.
            bench_require(id.set_text("Z", kel_charset_win) && id.append_long(i), "identifier");
            poly->set_id(&id);
            bench_require(list->append_object(poly) != nullptr, "list node");
        }
        // The yardstick, best of three.
        shapelib_write = shapelib_read = 1e30;
        // The first round's time replaces the 1e30. Each round writes before it reads, since the
        // reading opens the files just written, and must find 1,000,000 vertices there.
        for (int round = 0; round < 3; ++round) {
            auto start = clock_type::now();
            write_shapefile();
            shapelib_write = std::min(shapelib_write, seconds_since(start));
            start = clock_type::now();
            bench_require(read_shapefile() == polygon_count * points_per_polygon, "shapefile read back");
            shapelib_read = std::min(shapelib_read, seconds_since(start));
        }
    }
    ~bench_data() {
        // The polygons and the list go while the colour pool is still open.
        list->delete_all();
        kel_object::discard(list);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        kel_color_pool_cleanup();
    }

    void write_shapefile() const {
        SHPHandle out = SHPCreate(shp.c_str(), SHPT_POLYGON);
        DBFHandle table = DBFCreate(shp.c_str());
        // DBFAddField returns the new field's index, 0 for the first, and -1 on failure. Sixteen
        // characters hold the longest identifier, Z99999.
        bench_require(out && table && DBFAddField(table, "ID", FTString, 16, 0) == 0, "shapefile");
        double xs[points_per_polygon], ys[points_per_polygon];
        char id[32];
        for (int i = 0; i < polygon_count; ++i) {
            ring(i, xs, ys);
            SHPObject* object = SHPCreateSimpleObject(SHPT_POLYGON, points_per_polygon, xs, ys, nullptr);
            // The -1 appends a new shape, so shape i and table row i describe the same polygon.
            bench_require(SHPWriteObject(out, -1, object) >= 0, "shapefile record");
            SHPDestroyObject(object);
            std::snprintf(id, sizeof id, "Z%d", i);
            bench_require(DBFWriteStringAttribute(table, i, 0, id), "dBase record");
        }
        // Closing writes out what shapelib still holds, headers included, so it belongs to the
        // time measured.
        SHPClose(out);
        DBFClose(table);
    }

    long read_shapefile() const {
        SHPHandle in = SHPOpen(shp.c_str(), "rb");
        DBFHandle table = DBFOpen(shp.c_str(), "rb");
        bench_require(in && table, "shapefile open");
        int count = 0;
        SHPGetInfo(in, &count, nullptr, nullptr, nullptr);
        long vertices = 0;
        std::size_t id_bytes = 0;
        for (int i = 0; i < count; ++i) {
            SHPObject* object = SHPReadObject(in, i);
            vertices += object->nVertices;
            SHPDestroyObject(object);
            // The copy into a string is part of the read time; summing the sizes gives the loop a
            // result that the compiler has to keep.
            id_bytes += std::string(DBFReadStringAttribute(table, i, 0)).size();
        }
        benchmark::DoNotOptimize(id_bytes);
        SHPClose(in);
        DBFClose(table);
        return vertices;
    }
};

bench_data& data() {
    // Built on the first call, which both benchmarks make before their timed loops, so the set-up
    // and the shapelib runs are in no VXF time.
    static bench_data instance;
    return instance;
}

void VxfWrite(benchmark::State& state) {
    bench_data& d = data();
    double total = 0;
    for (auto _ : state) {
        const auto start = clock_type::now();
        kel_owned<kel_vxf_file> vxf = kel_make<kel_vxf_file>();
        kel_owned<kel_bstore> store = kel_make<kel_bstore>();
        // The chain stops at the first step that fails. close is inside the time, as the closing
        // is in write_shapefile.
        if (!store->open_write_file(d.vxf.c_str()) || !vxf->write_list(d.list, store.get()) || !store->close())
            state.SkipWithError("VXF write failed");
        total += seconds_since(start);
    }
    const double ours = total / static_cast<double>(state.iterations());
    state.counters["objects"] = polygon_count;
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(d.vxf)) / 1e6;
    state.counters["shapelib_ms"] = d.shapelib_write * 1e3;
    // shapelib's best round over our mean: 0.3 s against 0.1 s gives 3.
    state.counters["ratio"] = d.shapelib_write / ours;
    state.SetItemsProcessed(state.iterations() * polygon_count);
}
BENCHMARK(VxfWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void VxfRead(benchmark::State& state) {
    bench_data& d = data();
    {
        // Writes the file itself, so the reading does not depend on VxfWrite having run. The block
        // ends the writer and its store before the first read.
        kel_owned<kel_vxf_file> vxf = kel_make<kel_vxf_file>();
        kel_owned<kel_bstore> store = kel_make<kel_bstore>();
        bench_require(store->open_write_file(d.vxf.c_str()) && vxf->write_list(d.list, store.get()) && store->close(),
                      "VXF file");
    }
    double total = 0;
    for (auto _ : state) {
        const auto start = clock_type::now();
        kel_owned<kel_vxf_file> vxf = kel_make<kel_vxf_file>();
        kel_owned<kel_bstore> store = kel_make<kel_bstore>();
        // Stays null when the file cannot be opened, which the check below treats like a wrong
        // number of objects.
        kel_vect_list* list = nullptr;
        if (store->open_read_file(d.vxf.c_str())) list = vxf->read_map(store.get());
        (void)store->close();
        if (!list || list->count() != static_cast<std::uint32_t>(polygon_count)) state.SkipWithError("VXF read failed");
        total += seconds_since(start);
        // Our own total is already taken; the pause keeps the freeing out of the benchmark's time
        // as well.
        state.PauseTiming();
        if (list) {
            list->delete_all();
            kel_object::discard(list);
        }
        state.ResumeTiming();
    }
    const double ours = total / static_cast<double>(state.iterations());
    state.counters["objects"] = polygon_count;
    state.counters["shapelib_ms"] = d.shapelib_read * 1e3;
    state.counters["ratio"] = d.shapelib_read / ours;
    state.SetItemsProcessed(state.iterations() * polygon_count);
}
BENCHMARK(VxfRead)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
