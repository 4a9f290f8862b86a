// The statistical data module joining the 35,000 cells of the shared
// synthetic tessellation with their table (cells35k_data.txt: pop,
// area_km2, density), one compute per column as a diagram does it: the
// file is read and every row joined to the map objects by identifier.
// pandas reads the same table and merges it with the same identifiers in
// the same run (bench/join_anchor.py); the Pandas benchmark reports both
// sides, the ratio, and whether the sums of the joined columns agree.
// The map (one square per cell, the cell ids of cells35k.dbf in file
// order) is made once, untimed, as a VXF file read by the base-map module.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/io/path.h"
#include "base/tree/data_tree.h"
#include "bench/bench_support.h"
#include "catalogue/local.h"
#include "data/sources/dbf_file.h"
#include "data/sources/table_values.h"
#include "engine/group/mod_group.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "mapfiles/export/vxf_export.h"
#include "modules/input/dat/mod_dat.h"
#include "modules/input/map/mod_map.h"

namespace {

// A fixture built on first use turns the cell identifiers into a map file, links a map module to a
// data module and runs the map once. The timed loops then change only the data module's column
// number and run it again, so one pass costs three runs. Both benchmarks share that fixture, and a
// failure while preparing it is kept as text that each of them checks before its loop. The second
// benchmark also hands the table and the list of identifiers to the Python script, then compares
// the sums column by column.
const bench_library_tables tables;

struct join_setup {
    std::string error;
    std::string folder;
    std::string data;
    kel_owned<kel_local> catalogue;
    kel_owned<dg_mod_group> group;
    tq_mod_map* map = nullptr;
    tq_mod_dat* dat = nullptr;
    std::vector<std::string> ids;

    // The body runs before the members are destroyed, so the group goes while the catalogue still
    // exists and before the map file's folder is deleted. The folder name is empty when load()
    // stopped before creating one, and then nothing is removed.
    ~join_setup() {
        group.reset();
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }
};

// A module is usable only after both its constructor and on_constructed() succeed. One that fails
// either step is discarded here, and the caller gets null.
template <class M>
M* make(dg_mod_group* g) {
    M* m = new M(g);
    if (!m->valid || !m->on_constructed()) {
        kel_object::discard(m);
        return nullptr;
    }
    return m;
}

// The result is never null: a failed step fills error and returns early, leaving the later members
// unset, so error must be checked before map or dat is used. The caller owns the result.
join_setup* load() {
    auto* s = new join_setup;
    bench_require(kel_data_tree_init_types(), "data tree types");
    bench_require(kel_color_pool_init(), "colours");
    s->catalogue = kel_make<kel_local>(kel_catalogue_english);
    const std::string shared = std::string(OSTREL_SHARED_DATA) + "/cells35k/";
    s->data = shared + "cells35k_data.txt";
    if (!std::filesystem::exists(s->data)) {
        s->error = "no cells35k in the shared data";
        return s;
    }
    kel_owned<kel_dbf_file> dbf = kel_make<kel_dbf_file>();
    if (!dbf->open_read_file((shared + "cells35k.dbf").c_str()) || !dbf->read_data(1, kel_value_real, false)) {
        s->error = "cells35k.dbf unreadable";
        return s;
    }
    kel_owned<kel_vect_list> list = kel_make<kel_vect_list>();
    for (std::uint32_t r = 1; r <= dbf->ids->count(); ++r) {
        kel_string* id = dbf->ids->get_string(r);
        kel_vpoly* p = kel_create<kel_vpoly>();
        // Integer division and remainder give each cell its own unit square in rows of 200: r =
        // 199 lands at (199, 0), r = 200 at (0, 1) and r = 35,000 at (0, 175).
        const double x = r % 200, y = r / 200;
        // Five points for four corners: the first is repeated to close the ring.
        const double xy[] = {x, y, x + 1, y, x + 1, y + 1, x, y + 1, x, y};
        if (!p->add_points_xy(xy, 5)) continue;
        p->set_id(id);
        kel_string copy;
        (void)copy.assign(id);
        s->ids.push_back(copy.get_utf8());
        (void)list->append_object(p);
    }
    list->update_bounds();
    std::string folder = (std::filesystem::temp_directory_path() / "ostrel-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        s->error = "no temporary folder";
        return s;
    }
    // Stored only now that mkdtemp has replaced the X's in place, so the destructor cannot try to
    // remove the unfilled template.
    s->folder = folder;
    kel_owned<kel_path> vxf = kel_make<kel_path>();
    (void)vxf->set_native_text((folder + "/cells.vxf").c_str());
    const bool written = export_vect_list_as_vxf(list.get(), vxf.get());
    // The map module reads the file, so the polygons can go, and they go before the result is
    // tested so that a failed write takes the same path.
    list->delete_all();
    if (!written) {
        s->error = "VXF not written";
        return s;
    }
    // One identifier per line, in the order of the map objects. The stream closes when load()
    // returns, before the script that reads it can start.
    std::ofstream ids(folder + "/ids.txt");
    for (const std::string& id : s->ids) ids << id << "\n";
    s->group = kel_make<dg_mod_group>();
    s->map = make<tq_mod_map>(s->group.get());
    s->dat = make<tq_mod_dat>(s->group.get());
    bench_require(s->map && s->dat && s->map->link_child(s->dat), "modules");
    s->map->set_path(vxf.get(), true, nullptr);
    kel_owned<kel_path> data = kel_make<kel_path>();
    (void)data->set_native_text(s->data.c_str());
    s->dat->set_file_path(data.get(), true, nullptr);
    s->dat->link_to_file(true);
    s->dat->has_header = true;
    // Run once here so that the timed loops measure the data module alone.
    s->map->run();
    if (!s->map->is_done()) s->error = "the base map failed";
    return s;
}

join_setup& setup() {
    // Created after the namespace-scope tables and therefore destroyed before them at exit.
    static const std::unique_ptr<join_setup> s(load());
    return *s;
}

// One compute per column; the sums of the joined values.
bool join_all_columns(join_setup& s, std::vector<double>* sums) {
    for (std::int16_t column = 1; column <= 3; ++column) {
        s.dat->column_nb = column;
        s.dat->run();
        if (!s.dat->is_done()) return false;
        // A null sums leaves the summing out of the measured work.
        if (sums) {
            double sum = 0;
            const double* v = s.dat->get_output_values();
            const std::uint8_t* f = s.dat->get_output_unavailable();
            // Flagged rows are left out of the sum: values 5, 7, 9 with the second flagged give
            // 14.
            for (std::uint32_t i = 0; i < s.dat->value_count; ++i)
                if (!f[i]) sum += v[i];
            sums->push_back(sum);
        }
    }
    return true;
}

void BM_join_cells35k_every_column(benchmark::State& state) {
    join_setup& s = setup();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    for (auto _ : state) {
        if (!join_all_columns(s, nullptr)) {
            state.SkipWithError("the data module failed");
            return;
        }
    }
    state.counters["rows"] = 35000;
}
BENCHMARK(BM_join_cells35k_every_column)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_join_cells35k_vs_Pandas(benchmark::State& state) {
    join_setup& s = setup();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    double ours = 1e30;
    std::vector<double> sums;
    for (auto _ : state) {
        // Without this, three iterations would leave nine sums instead of three, and the
        // comparison below would fail on the count.
        sums.clear();
        const auto t0 = std::chrono::steady_clock::now();
        if (!join_all_columns(s, &sums)) {
            state.SkipWithError("the data module failed");
            return;
        }
        ours = std::min(ours, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    std::string text, why;
    if (!bench_run_anchor("join_anchor.py",
                          bench_shell_quoted(s.data) + " " + bench_shell_quoted(s.folder + "/ids.txt") + " 5", &text,
                          &why))
        return bench_yardstick_missing(state, "join_anchor.py", why);
    std::istringstream in(text);
    double read_merge = 0, merge = 0;
    std::vector<double> theirs;
    // The output is read as keywords followed by numbers, in whatever order they come. The count
    // is tested before a fourth number is tried, because a failed read would stop the stream and
    // lose any keyword after the sums.
    for (std::string word; in >> word;) {
        if (word == "read_merge")
            in >> read_merge;
        else if (word == "merge")
            in >> merge;
        else if (word == "sums")
            for (double v; theirs.size() < 3 && in >> v;) theirs.push_back(v);
    }
    bool same = theirs.size() == sums.size();
    // The tolerance is relative, with a floor of 1e-9 for small sums: a sum of 2,000,000 may
    // differ by 0.002.
    for (std::size_t i = 0; same && i < sums.size(); ++i)
        same = std::fabs(sums[i] - theirs[i]) <= 1e-9 * std::max(1.0, std::fabs(theirs[i]));
    state.counters["ours_s"] = ours;
    state.counters["pandas_read_merge_s"] = read_merge;
    state.counters["pandas_merge_s"] = merge;
    // Below 1 means the module was faster: 0.02 s against 0.05 s gives 0.4. Zero means no
    // read_merge time was obtained.
    state.counters["ratio_to_read_merge"] = read_merge > 0 ? ours / read_merge : 0;
    state.counters["same_sums"] = same ? 1 : 0;
}
BENCHMARK(BM_join_cells35k_vs_Pandas)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
