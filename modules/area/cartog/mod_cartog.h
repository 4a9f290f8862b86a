// The cartogram module (family 104, type 614, "Cartogram"): a contiguous
// cartogram of its parent's map, each closed polygon's area made, as
// nearly as the stop rules allow, proportional to its value.
//
// Deformation. A copy of every head polygon (or rectangle) of the map with
// an identifier and a value of at least 0 is deformed pass after pass:
// every polygon acts as a disc of its current area pushing or pulling each
// vertex radially towards the radius its value calls for, the force
// falling with the distance outside the disc and growing inside it, scaled
// down by 1 / (1 + E), E the mean size error carried from pass to pass.
// A vertex at the very anchor of a polygon gets no push from it.
//
// Measuring. Before each pass the areas and anchors are measured; the
// linear record (values against areas) gives the quality index; the mean
// and deviation of the densities (value share over area share) and the
// index are kept per measured pass, the input state first.
//
// Stop rules, tested after each measurement, in this order: more passes
// than iter_max; the quality index at quality_stop or above; more than
// delay_sec seconds since the start on the module's clock (out_time). The
// passes done are iter_stop (the measured passes less one).
//
// Finishing. The cartogram is fitted into the input map's box and moved
// right by 1.2 times the map's width; polygons whose angle in the linear
// record is beyond pi/10 get a line hatch and a light blue (too large) or
// light red (too small) fill and outline. The box-and-whiskers record of
// the final densities names its exceptional polygons "name ( id )".
//
// Outputs. The map drawing holds the cartogram; the map, entities, values
// and flags are the parent's, borrowed.
//
// Failures (the engine then adds "err_in_module" and lets every result
// go): "err_mod_input_not_set" when the parent gives no map, entities,
// values or flags, fewer than two polygons are taken, or the linear record
// cannot be computed at a pass; "err_mod_input_all_null" when the values
// taken add up to 0. A stop request fails the run silently. The polygons
// being deformed belong to the module until the drawing takes them: a
// failed run frees them.
//
// Threads. Compute and web export run on the diagram's worker; the stop
// request is polled after every polygon. Panels read the results with the
// worker idle.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "data/math/bw_info.h"
#include "data/math/linear_info.h"
#include "modules/area/prj/mod_prj.h"

class kel_vpoly;

class tq_mod_cartog : public tq_mod_prj {
public:
    using clock_type = std::chrono::steady_clock;

    explicit tq_mod_cartog(dg_mod_group* group);
    ~tq_mod_cartog() override;

    // One input of numeric data.
    void declare_ports() override;
    bool compute() override;
    // The representation's clearing, then the densities freed.
    void clear_results() override;
    // The engine's tree, then delay_sec, quality_stop, dens_stddev,
    // iter_max, mean_density, out_time, iter_stop, the linear record as
    // "linear" and the three per-pass lists. Null when memory runs out.
    kel_data_tree* save_parameters() override;
    // "delay_sec", "quality_stop" and "iter_max" when present with their
    // type, then bounded: delay_sec to 1 .. 2^31 - 1 (a negative value
    // read from a tree is 1), quality_stop to 0.01 .. 1 (not a number:
    // 0.8), iter_max to 1 .. 1000 (read as unsigned: a negative value is
    // 1000). Always true for a tree.
    bool load_parameters(kel_data_tree* tree) override;
    // The base contribution (the drawing written as the module's map),
    // then on the module's layer "showLegend" false and "mouseOver" true,
    // and once per package a "representation" of type "stroke" (black
    // outline, white fill). False when the module has no drawing or the
    // package has no layer for it or no "representations".
    bool export_web_map(const dg_mod_gen* view, kel_data_tree* module_tree, kel_data_tree* web_tree, tq_web_maps* maps,
                        const kel_path* folder, std::uint16_t map_number, const kel_string* base_name) override;
    const char* const* icon_picture() override;

    // ---- parameters
    std::uint32_t delay_sec = 10;
    std::uint32_t iter_max = 30;
    double quality_stop = 0.8;
    // The clock of the time limit; the steady clock unless a test sets
    // another.
    std::function<clock_type::time_point()> clock = [] { return clock_type::now(); };

    // ---- results of the last run
    std::int32_t iter_stop() const { return iter_stop_; }
    bool out_time() const { return out_time_; }
    double dens_stddev() const { return dens_stddev_; }
    double mean_density() const { return mean_density_; }
    std::uint32_t polygon_count() const { return polygon_count_; }
    const std::vector<double>& densities() const { return densities_; }
    const std::vector<double>& dens_stddev_array() const { return dens_stddev_array_; }
    const std::vector<double>& mean_density_array() const { return mean_density_array_; }
    const std::vector<double>& quality_array() const { return quality_array_; }
    const kel_linear_info* linear_info() const { return linear_.get(); }
    const kel_bw_info* box_plot() const { return box_plot_.get(); }

protected:
    // The drawing: the web map shows the cartogram.
    kel_vect_list* web_map_list() override { return map_drawing(); }

private:
    // Steps of compute; false fails the run (with its message added).
    bool take_polygons(const tq_results_view& in, const kel_bounds& map_box);
    bool measure(std::uint32_t pass);
    void deform();
    bool finish_deformation(const kel_bounds& map_box);

    struct taken_polygon {
        kel_owned<kel_vpoly> polygon;
        double value = 0;
    };
    std::vector<taken_polygon> polygons_;
    std::vector<double> values_;
    std::vector<double> areas_;
    std::vector<kel_vector> anchors_;
    double value_sum_ = 0;
    double largest_value_ = 0;
    double total_area_ = 0;
    double largest_area_ = 0;
    double size_error_ = 0;  // E, carried from pass to pass
    double last_density_ = 0;
    kel_bounds group_box_;

    std::int32_t iter_stop_ = 0;
    bool out_time_ = false;
    double dens_stddev_ = 0;
    double mean_density_ = 0;
    std::uint32_t polygon_count_ = 0;
    std::vector<double> densities_;
    std::vector<double> dens_stddev_array_;
    std::vector<double> mean_density_array_;
    std::vector<double> quality_array_;
    kel_owned<kel_linear_info> linear_;
    kel_owned<kel_bw_info> box_plot_;
};
