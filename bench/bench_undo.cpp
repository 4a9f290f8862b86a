// Undo records of a headless map view holding a grid of 100,000 squares
// (316 x 316, with identifiers), each record also written into the undo
// list's data-tree mirror as it is pushed:
//  - UndoClickSelect: one click selection (a select record naming one
//    object: the mirror finds its layer and position in one walk of the
//    view);
//  - UndoSelectAll: every object selected as one record (100,000 mirror
//    items), then unselected again without a record;
//  - UndoArrowMove: one arrow-key move of a selection of 1,000 objects
//    (record pushed, mirrored, applied);
//  - UndoReplay: the saved records of 100 moves of that selection
//    replayed on a fresh view with the same grid (each record read back,
//    its 1,000 objects found by layer, position and identifier, applied).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/tree/data_tree.h"
#include "bench/bench_support.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "view/map_view/map_view.h"

namespace {

constexpr int side = 316;  // 99,856 squares

struct undo_services {
    bench_library_tables tables;
    undo_services() {
        bench_require(kel_color_pool_init(), "colour pool");
        bench_require(kel_data_tree_init_types(), "data tree types");
    }
    ~undo_services() { kel_color_pool_cleanup(); }
};

undo_services& services() {
    static undo_services s;
    return s;
}

// A view of side x side unit squares with identifiers "r<row>c<column>" in
// a layer named "grid", mapped onto 1000 x 1000 pixels.
struct grid_view {
    kel_map_view view;
    grid_view() {
        (void)services();
        auto list = kel_make<kel_vect_list>();
        for (int r = 0; r < side; ++r)
            for (int c = 0; c < side; ++c) {
                auto* p = kel_create<kel_vpoly>();
                const double x = c * 2.0, y = r * 2.0;
                const double pts[] = {x, y, x + 1, y, x + 1, y + 1, x, y + 1, x, y};
                bench_require(p && p->add_points_xy(pts, 5), "square");
                const std::string id = "r" + std::to_string(r) + "c" + std::to_string(c);
                kel_string text(id.c_str());
                p->set_id(&text);
                bench_require(list->append(p) != nullptr, "list");
            }
        kel_layers_guard hold(view);
        kel_vlayer* layer = view.add_layer(list.get(), false, true, false, true);
        bench_require(layer != nullptr, "layer");
        kel_string name("grid");
        layer->set_name(&name);
        list->remove_all();
        const kel_bounds world({0, 0, 0}, {side * 2.0, side * 2.0, 0});
        view.set_extent_and_device_area(world, kel_bounds({0, 0, 0}, {1000, 1000, 0}));
        view.zoom_to_rect(world);
        view.reference_extent = world;
    }
    // The first n objects of the grid, selected without a record.
    void select_first(std::size_t n) {
        std::vector<kel_vect_object*> objects;
        const kel_vlayer* layer = kel_view_model::layer_of(view.get_layers().first_node());
        for (kel_vect_object* o : *layer->objects) {
            if (objects.size() == n) break;
            objects.push_back(o);
        }
        auto list = kel_make<kel_vect_list>();
        for (kel_vect_object* o : objects) bench_require(list->append(o) != nullptr, "selection");
        kel_layers_guard hold(view);
        view.select_objects(true, *list, false, false, false);
        list->remove_all();
    }
};

void UndoClickSelect(benchmark::State& state) {
    grid_view g;
    int i = 0;
    for (auto _ : state) {
        const double x = (i % side) * 2.0 + 0.5, y = ((i / side) % side) * 2.0 + 0.5;
        ++i;
        kel_layers_guard hold(g.view);
        g.view.select_at_point(kel_vector(x, y, 0), false);
    }
    state.counters["mirror_items"] = static_cast<double>(g.view.get_undo_list().count());
}
BENCHMARK(UndoClickSelect)->Unit(benchmark::kMillisecond);

void UndoSelectAll(benchmark::State& state) {
    grid_view g;
    for (auto _ : state) {
        kel_layers_guard hold(g.view);
        g.view.select_all(false, true, false);
        state.PauseTiming();
        g.view.unselect_all(false, false, false);
        state.ResumeTiming();
    }
}
BENCHMARK(UndoSelectAll)->Unit(benchmark::kMillisecond);

void UndoArrowMove(benchmark::State& state) {
    grid_view g;
    g.select_first(1000);
    for (auto _ : state) g.view.key_down(key_arrow_right, false, false);
}
BENCHMARK(UndoArrowMove)->Unit(benchmark::kMillisecond);

void UndoReplay(benchmark::State& state) {
    grid_view source;
    source.select_first(1000);
    for (int i = 0; i < 100; ++i) source.view.key_down(i % 2 ? key_arrow_up : key_arrow_right, false, false);
    auto saved = kel_make<kel_data_tree>();
    bench_require(saved && saved->set_list_type(kel_dt_untyped_list) && source.view.save_undo_records(*saved),
                  "saved records");
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_unique<grid_view>();
        state.ResumeTiming();
        bench_require(fresh->view.replay_undo_records(*saved) == 100, "replay");
        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(UndoReplay)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
