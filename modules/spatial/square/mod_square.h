// The square gridding module (family 103, type 504, "Squarying"): numeric
// data on a map of polygons or points turned into numeric data on a grid
// of square cells, a new map of rectangles that any representation or
// further module uses as a base map.
//
// Inputs: numeric data (required: its map, entity list, values and
// unavailable flags) and, optionally, a vector map whose single closed
// polygon is the envelope of point interpolation.
//
// Standard method. Each cell of the lattice (square_grid.h) over the input
// map's bounds takes, in a polygon map (the first object a closed
// polygon), the area-weighted mean of the polygons that cover it (relative
// data) or the share of their quantities falling in it (absolute data: the
// value of each entity is spread over its polygons' total area first); in
// a point map, the sum, the average or the number of the points in it
// (relative data: always the number). A point on a border between cells
// counts for the first of them only, in grid order, so the counts add up.
// Values are rounded to nine significant digits; a polygon cell covered
// below 0.99 x threshold percent is dropped, as is a point cell without
// points. A blur level b > 1 then replaces each value by the mean of the
// kept cells of the b x b window around it. Cell ids are positions in a
// padded work grid: unique, not consecutive.
//
// Interpolation (absolute data only). The samples are the available
// points and the centroids of the available closed polygons; the cells
// over their bounds, enlarged by margin_percent of their extent, that lie
// within that margin of the envelope (the envelope map's polygon or the
// samples' convex hull) take the inverse-distance weighted mean of their
// k = neighb_count nearest samples (interpolate_at), k lowered to the
// number of samples and kept so. The samples are indexed once per build
// (a packed tree of their positions), so each cell measures only the
// samples inside its search box; the samples chosen, their order and the
// sums are those of a walk over every sample.
//
// Output: the grid map (the input map's projection and first side table),
// one entity per cell, one value per cell, no unavailable value; the
// module is the key holder of its data sheet, a row labelled
// "id- ( = value )" (a text), the value also in the column beside it.
// Automatic size (the larger side of the map / 20) and automatic origin
// (the map's centre) are written back into the parameters at every run,
// with the map's bounds.
//
// Failures leave no output: "err_mod_input_not_set", "err_bad_envelope",
// "err_square_empty" (nothing kept, or stopped), "err_small_size" (more
// than 100,000 cells, or a size so small that the work grid could not be
// counted), and for interpolation "err_all_unavail", "err_interp_bad_obj",
// "err_interp_not_enough_data", "err_envelope_inters". Counts are made in
// double and tested before anything is allocated.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/graphics/vector.h"
#include "engine/module/app_module.h"
#include "engine/module/results_view.h"
#include "geometry/algorithms/box_index.h"

class kel_vpoly;

// What a point cell holds with absolute data.
enum class tq_square_points : std::int32_t {
    sum = 0,
    average = 1,
    count = 2,
};

// One candidate neighbour of an interpolated point: a sample (its
// position in the sample run) and its distance.
struct kel_neighb {
    std::uint32_t sample = 0;
    double distance = 0;
    // -1, 0 or +1 by increasing distance.
    static int compare_distance(const kel_neighb& a, const kel_neighb& b) {
        return a.distance < b.distance ? -1 : a.distance > b.distance ? 1 : 0;
    }
};

// The samples of an interpolation, in input map order.
struct tq_square_samples {
    std::vector<kel_vector> at;
    std::vector<double> values;
};

// The index of the samples' positions (numbered by their place in `at`)
// that interpolate_at searches; throws std::bad_alloc when memory runs out.
kel_box_index tq_square_index_samples(const tq_square_samples& samples);

struct tq_square_settings {
    bool with_interpol = false;
    bool data_abs = false;
    double threshold = 50.0;
    double size = 1.0;
    bool is_auto_size = true;
    bool is_auto_origin = true;
    std::int32_t blur_level = 1;
    kel_vector origin;
    tq_square_points pt_calc_type = tq_square_points::sum;
    std::int32_t neighb_count = 6;
    std::int32_t margin_percent = 5;
    bool is_regular_map = true;
    kel_bounds map_bounds;  // written only
};

class tq_mod_square : public tq_mod_gen {
public:
    explicit tq_mod_square(dg_mod_group* group);

    const void* get_value(std::uint32_t row) override;
    void declare_ports() override;
    bool compute() override;
    kel_data_tree* save_parameters() override;
    // Reads the keys present with their type, then makes the set
    // consistent (threshold 0..100, size > 0, blur and points by data
    // type, 2 <= neighb_count <= 50); true.
    bool load_parameters(kel_data_tree* tree) override;
    const char* const* icon_picture() override;

    const tq_square_settings& settings() const { return settings_; }
    // For tests and the panel's apply: the settings as given, made
    // consistent by the rules of load_parameters.
    void set_settings(const tq_square_settings& settings);

    // The interpolated value at the point (see the top of this file); the
    // search radius is carried from call to call. -1 when a stop was
    // requested. Adds to the progress. `index` is
    // tq_square_index_samples(samples), made once for a run of points.
    double interpolate_at(const tq_square_samples& samples, const kel_box_index& index, const kel_vector& centre,
                          double& radius);
    // The same for one point: indexes the samples first.
    double interpolate_at(const tq_square_samples& samples, const kel_vector& centre, double& radius);

private:
    struct grid_result;
    bool build_grid(const kel_vect_list& map, const tq_entities_view& entities, std::span<double> values,
                    std::span<const std::uint8_t> flags, grid_result& out);
    bool build_interpolated_grid(const kel_vect_list& map, std::span<const double> values,
                                 std::span<const std::uint8_t> flags, const kel_vpoly* envelope, grid_result& out);
    void make_consistent();
    void step(double count = 1);

    tq_square_settings settings_;
    // Progress of the running build.
    double progress_count_ = 0;
    double progress_total_ = 1e6;
    // Interpolation work, reused from cell to cell: the distance of each
    // sample measured for the current cell (-1 when not measured), the
    // samples measured (reset to -1 at the next cell), those the index
    // found in a search box, the candidates.
    std::vector<double> distances_;
    std::vector<std::uint32_t> measured_;
    std::vector<std::uint32_t> found_;
    std::vector<kel_neighb> candidates_;
    // The data sheet's row cursor.
    kel_owned<kel_string> label_;
};
