// The grid of the potential analysis: square cells laid over the input
// maps, a value per cell and input, the potential that combines them, its
// ten classes and the class outlines. No window and no module: the
// potential analysis (mod_agbef.h) runs these steps in order, and the site
// location reads their results through the getters below.
//
// Grid. The lattice of cell centres is aligned on the grid centre
// (square/square_grid.h, tq_square_lattice): nx columns and ny rows cover
// the analysis bounds. Around this interior the grid keeps a margin of
// empty slots so that the 3 x 3 smoothing window never leaves the arrays:
// stride (columns) = 3 + nx + 1, rows = 3 + ny + 1, interior from row and
// column 2. Slot k = row x stride + column (from 0). A cell is kept when
// the box of some closed polygon of the inputs' objects meets its box
// (borders included); a kept cell is a kel_vrect whose identifier is the
// decimal text of its slot and whose box coordinates are rounded to six
// decimals (tq_round_six_decimals).
//
// Values. Block j (from 0) of the value and flag arrays holds input j's
// value per slot; the last block holds the potential. A flag of 1 means no
// value; slots without a cell are flagged in every block.
// - Numeric data on closed polygons: the area-weighted sum (absolute data,
//   each polygon's value first spread over its area as a value per cell
//   area) or mean (relative data) of the polygons cut to the cell, rounded
//   to nine significant digits unless nearly 0; the cell gets no value when
//   the polygons cover less than 49.5 % of it. Data whose map does not
//   start with a closed polygon leaves every cell at 0, available.
// - Networks: 1 - d / R for the distance d from the cell's centre to the
//   nearest object within the action radius R, 0 beyond it.
// - Potential: data inputs add c x (v - min) / (max - min) (0 when max and
//   min are within 1e-10), attractive networks add c x v, repulsive ones
//   take it off; a blocking network whose value exceeds 0.85 sets the
//   potential to 0 and ends the sum; data for the simulation only is left
//   out. A slot where no input has a value has no potential. The
//   potential is then the mean of the available potentials of the cells
//   in the 3 x 3 window around each cell.
// - Classes: 1 + trunc(10 (P - min) / (max - min)), 11 brought back to
//   10; every cell in class 10 when all potentials are equal; 0 without a
//   potential.
// - Class polygons: the cells of each class merged (merge_polygons; a
//   class whose cells cannot be merged is missing), each carrying its
//   class as index attribute; then their borders smoothed together
//   (smooth_polygon_borders) and sorted by the area of their box, largest
//   first, equal areas keeping class order.
//
// Failures. Each step answers a tq_potential_failure; none leaves the
// grid half built for a reader: a failed build leaves no cells, a failed
// class step no class polygons. A stop request ends any step as
// `stopped`. Out of memory throws std::bad_alloc.
//
// Threads. The steps run on the diagram's worker; the watch's stop test
// is polled at each cell of the walk, at each object of the value
// computations and at each class. Readers read after the run.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "base/graphics/vector.h"
#include "modules/area/prj/mod_prj.h"

class kel_vect_list;
class kel_vect_object;
class kel_vrect;
struct kel_list_node;

// The role of an input of the potential analysis (the stored "dad_type").
enum class tq_agbef_type : std::int32_t {
    absolute = 0,    // numeric data, amounts
    relative = 1,    // numeric data, rates
    simulation = 2,  // numeric data used only by the site location
    attractive = 3,  // network that raises the potential
    repulsive = 4,   // network that lowers it
    blocking = 5,    // network near which the potential is 0
};
inline bool tq_agbef_is_network(tq_agbef_type type) { return type >= tq_agbef_type::attractive; }

// One input as the grid reads it: its map, and for numeric data a value
// and an unavailable flag per map position.
struct tq_potential_input {
    tq_agbef_type type = tq_agbef_type::absolute;
    double coefficient = 1.0;
    bool numeric = false;  // numeric data; otherwise a network (a vector map)
    const kel_vect_list* map = nullptr;
    std::span<const double> values;
    std::span<const std::uint8_t> unavailable;
};

// What the run fixes before the grid is built.
struct tq_potential_frame {
    kel_bounds bounds;     // union of the input maps' boxes
    kel_vector centre;     // centre of those bounds
    double cell_size = 1;  // side of a cell, map units
    double action_radius = 0;
};

// The stored "action_ray_size": the action radius as a share of the larger
// side of the bounds.
enum class tq_action_ray : std::int32_t {
    small = 0,   // 10 %
    medium = 1,  // 20 %
    big = 2,     // 30 %
};

// The frame over the bounds: cells of the larger side M / 35 (quick) or
// M / 90, the radius M x 0.1, 0.2 or 0.3, the centre the bounds' centre.
tq_potential_frame tq_potential_frame_of(const kel_bounds& bounds, bool quick, tq_action_ray ray);

enum class tq_potential_failure : std::uint8_t {
    none,
    stopped,      // a stop request (no message)
    no_cells,     // no cell meets a closed polygon ("err_square_empty")
    no_polygons,  // no class polygon could be built ("err_isolin_empty")
};

// The stop test and the progress (0 to 100) of the run.
struct tq_potential_watch {
    std::function<bool()> stop_requested;
    std::atomic<double>* progress = nullptr;
};

class tq_potential_grid {
public:
    static constexpr double coverage_threshold = 50.0;  // percent of a cell
    static constexpr std::uint16_t smoothing_window = 3;
    static constexpr std::uint16_t class_count = 10;
    static constexpr double blocking_threshold = 0.85;

    tq_potential_grid() = default;
    tq_potential_grid(const tq_potential_grid&) = delete;
    tq_potential_grid& operator=(const tq_potential_grid&) = delete;

    // Forgets every result.
    void clear();

    // ---- the steps, in their order
    // Lays the grid for that many inputs over the frame; `objects` are
    // every object of the inputs' maps (the first data map, the networks),
    // `like` gives the new maps their projection and header table.
    [[nodiscard]] tq_potential_failure build_grid(std::span<const kel_vect_object* const> objects,
                                                  const kel_vect_list& like, const tq_potential_frame& frame,
                                                  std::uint32_t input_count, const tq_potential_watch& watch);
    // Every input's cell values and statistics (inputs in parent order).
    [[nodiscard]] tq_potential_failure compute_cell_values(std::span<const tq_potential_input> inputs,
                                                           const tq_potential_watch& watch);
    // The potential of every slot, then its 3 x 3 smoothing; never fails.
    void combine(std::span<const tq_potential_input> inputs);
    void smooth();
    [[nodiscard]] tq_potential_failure classify_cells(const tq_potential_watch& watch);
    // The two steps below, one after the other.
    [[nodiscard]] tq_potential_failure build_class_polygons(const tq_potential_watch& watch);
    // The class polygons merged from the cells, class after class, not yet
    // smoothed nor sorted.
    [[nodiscard]] tq_potential_failure merge_class_cells(const tq_potential_watch& watch);
    // Their borders smoothed and their order sorted; never fails.
    void smooth_class_polygons();

    // ---- auxiliary operations
    struct cell_value {
        bool ok = false;  // covered for at least 49.5 % of the cell
        double value = 0;
    };
    // The value of one cell from a data map (values and flags by map
    // position), as absolute or relative data; `scale` is the tolerance
    // scale of the nearly-zero tests of the value (the action radius).
    static cell_value cell_value_from_areas(const kel_vect_list& map, std::span<const double> values,
                                            std::span<const std::uint8_t> unavailable, const kel_vrect& cell,
                                            bool absolute, double cell_size, double scale,
                                            const std::function<bool()>& stop_requested = {});
    // The least distance from the point to a polygon, polyline or point of
    // the objects (0 inside a closed polygon or on a line); 1e30 when none
    // counts.
    static double nearest_distance(const kel_vector& point, std::span<const kel_vect_object* const> objects,
                                   double scale);
    // The order of the class polygons: true when a's box is larger than b's.
    static bool compare_box_areas(const kel_vect_object& a, const kel_vect_object& b);

    // ---- results (valid from a successful step to the next clear)
    std::uint32_t input_count() const { return inputs_; }
    // Rows x stride: every slot of the padded grid.
    std::uint32_t cell_count() const { return cell_count_; }
    std::uint32_t stride() const { return stride_; }
    std::uint32_t row_count() const { return rows_; }
    std::uint32_t first_row() const { return first_row_; }
    std::uint32_t first_column() const { return first_column_; }
    std::uint32_t last_row() const { return last_row_; }
    std::uint32_t last_column() const { return last_column_; }
    double cell_size() const { return cell_size_; }
    double action_radius() const { return action_radius_; }
    // The kept cells in slot order; null before a build.
    const kel_vect_list* cells() const { return cells_.get(); }
    // The kept cell of a slot; null for an empty slot or outside the grid.
    const kel_vrect* cell_at(std::uint32_t slot) const;
    // The list node of each slot's cell in cells() (null when none).
    std::span<kel_list_node* const> cell_table() const { return table_; }
    // Input j's block (j from 0), or the potential block for j =
    // input_count(); cell_count() entries each.
    std::span<const double> values_of(std::uint32_t block) const;
    std::span<const std::uint8_t> flags_of(std::uint32_t block) const;
    std::span<const double> potential() const { return values_of(inputs_); }
    std::span<const std::uint8_t> potential_flags() const { return flags_of(inputs_); }
    // All blocks, block after block; the potential starts at
    // potential_offset().
    std::span<const double> cell_values() const { return values_; }
    std::span<const std::uint8_t> cell_flags() const { return flags_; }
    std::uint32_t potential_offset() const { return inputs_ * cell_count_; }
    // Class 1..10 per slot, 0 without a potential.
    std::span<const std::int32_t> cell_classes() const { return classes_; }
    // Per input: least, greatest and sum of its available cell values, and
    // whether one is below 0 (a skipped data input keeps 0, 0, 0).
    std::span<const double> minimum() const { return minimum_; }
    std::span<const double> maximum() const { return maximum_; }
    std::span<const double> total() const { return total_; }
    std::span<const std::uint8_t> negative() const { return negative_; }
    // The merged class outlines, each with its class as index attribute,
    // in drawing order; null before that step.
    const kel_vect_list* class_polygons() const { return polygons_.get(); }

private:
    void step_progress(const tq_potential_watch& watch, double base, double span);
    void note_statistics(std::uint32_t block);

    std::uint32_t inputs_ = 0;
    std::uint32_t cell_count_ = 0;
    std::uint32_t stride_ = 0, rows_ = 0;
    std::uint32_t first_row_ = 0, first_column_ = 0, last_row_ = 0, last_column_ = 0;
    double cell_size_ = 1, action_radius_ = 0;
    tq_object_list cells_;
    std::vector<kel_list_node*> table_;
    std::vector<double> values_;
    std::vector<std::uint8_t> flags_;
    std::vector<std::int32_t> classes_;
    std::vector<double> minimum_, maximum_, total_;
    std::vector<std::uint8_t> negative_;
    tq_object_list polygons_;
    double progress_total_ = 0, progress_count_ = 0;
};
