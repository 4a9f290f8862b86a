// The potential analysis (family 104, type 616, "Potential analysis"): a
// potential for every place of a map, from numeric data and from networks
// that attract, repel or block, drawn as ten shades of one colour with the
// networks over them. No legend; the web map is the base's.
//
// Inputs. 1 to 100 parents, each numeric data (type 2) or a vector map
// (type 7), named uniquely; all numeric inputs must lie on one map. Each
// input has its settings (tq_agbef_info): the type, a coefficient and, for
// networks, the drawing style. Settings read from a document (the saved
// infos) are matched to the inputs by name at each run; an input without
// saved settings gets the defaults: data absolute with coefficient 1, a
// network attractive with coefficient 1, medium size, drawn with symbols
// when its first object is a point, else with black lines.
//
// Run. The analysis bounds are the union of the input maps' boxes; with M
// their larger side, the cells measure M / 35 (quick computation) or M /
// 90, and the action radius is M x 0.1, 0.2 or 0.3 (action ray size 0, 1,
// 2). The grid (potential_grid.h) then gives the classes and their
// outlines, which the drawing fills with the gradient colour's hue and
// saturation at lightness trunc((10 - k) x 220 / 9 + 25) for class k;
// each network follows: blue symbols (M / 40, M / 20, M / 10 wide) centred
// on its objects, or the objects in the info's colour (lines M / 400, M /
// 200, M / 100 wide). A symbol name is looked up in the symbols folder of
// the user folder only, by its last component and in any case; a name
// that leads nowhere draws the built-in circle.
//
// Parameters. The representation's keys, then "dad_info_list" (one
// "dad_info" per input, in input order: "dad_name", "dad_type",
// "dad_coeff", and for networks "dad_symbol" or "dad_color", then
// "dad_size"), "prj_color", "action_ray_size" and "calc_quick". After a
// run the list holds the run's inputs; before, the loaded one. Loading
// keeps a coefficient only within [0.1, 10] or [-10, -0.1] (else 1, or 0
// for a blocking network), a type within 0..5, a size within 0..2 and an
// action ray size within 0..2.
//
// Results, for the drawing and the site location: the drawing list, the
// current infos in input order, the data map, the analysis bounds and
// the grid with its cells, values, flags, classes and class outlines
// (grid()). The output map, entities, values and flags are the last
// input's and the last numeric input's, borrowed.
//
// Failures (the engine then adds "err_in_module" and clears the results):
// "err_same_dad_names_alert" with "err_mod_input_not_set" for two inputs
// of one name; "err_mod_input_not_set" for an input without map,
// entities, values or flags, or numeric inputs on two maps;
// "err_draw_no_map" when the bounds are a point; the grid's
// "err_square_empty" and "err_isolin_empty". A stop request, and memory
// running out, fail silently, the results cleared. The saved infos are
// never lost by a failed run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "modules/area/prj/mod_prj.h"
#include "modules/spatial/potential/potential_grid.h"

class kel_color;
class kel_gfill;
class kel_path;

enum class tq_agbef_size : std::int32_t { small = 0, medium = 1, big = 2 };

// The settings of one input.
struct tq_agbef_info {
    tq_agbef_type type = tq_agbef_type::absolute;
    double coefficient = 1.0;
    std::string symbol;                // picture file name in the symbols folder (UTF-8)
    const kel_color* color = nullptr;  // shared colour; null stands for black
    tq_agbef_size size = tq_agbef_size::small;
    bool uses_symbol = true;

    // The type, the coefficient and the uses-symbol flag; for networks also
    // the symbol (with uses-symbol) or the colour (without), and the size.
    void copy_from(const tq_agbef_info& other);
};

struct tq_agbef_named_info {
    std::string name;  // the input module's name, UTF-8
    tq_agbef_info info;
};

class tq_mod_agbef : public tq_mod_prj {
public:
    static constexpr std::uint32_t most_inputs = 100;

    explicit tq_mod_agbef(dg_mod_group* group);
    ~tq_mod_agbef() override;

    void declare_ports() override;
    bool compute() override;
    void clear_results() override;
    [[nodiscard]] kel_data_tree* save_parameters() override;
    bool load_parameters(kel_data_tree* tree) override;
    const char* const* icon_picture() override;

    // ---- parameters
    const std::vector<tq_agbef_named_info>& saved_infos() const { return saved_; }
    const kel_gfill& gradient_fill() const { return *fill_; }
    bool quick_computation() const { return quick_; }
    tq_action_ray action_ray_size() const { return ray_; }

    // ---- results of the last run
    // The settings of every input of the run, in input order.
    const std::vector<tq_agbef_named_info>& current_infos() const { return current_; }
    std::uint32_t input_count() const { return static_cast<std::uint32_t>(current_.size()); }
    // The map of the numeric inputs; null when there is none.
    const kel_vect_list* data_map() const { return data_map_; }
    const kel_bounds& analysis_bounds() const { return bounds_; }
    const kel_vector& grid_centre() const { return centre_; }
    double grid_cell_size() const { return cell_size_; }
    double grid_action_radius() const { return radius_; }
    // The grid: cells, per-input values and statistics, potential, classes
    // and class outlines (potential_grid.h).
    const tq_potential_grid& grid() const { return grid_; }

    // The lightness of class k (1 to 10): 245 for class 1 down to 25.
    static std::uint8_t class_lightness(std::int32_t k);

private:
    // The run, which throws std::bad_alloc when memory runs out.
    [[nodiscard]] bool compute_potential();
    [[nodiscard]] bool draw();
    [[nodiscard]] bool draw_network(const kel_vect_list& map, const tq_agbef_info& info, double symbol_side,
                                    double line_width);
    // The picture file of the symbol name in the symbols folder, matched in
    // any case; null when there is none.
    kel_owned<kel_path> symbol_file(const std::string& name) const;

    std::vector<tq_agbef_named_info> saved_;
    std::vector<tq_agbef_named_info> current_;
    kel_owned<kel_gfill> fill_;
    bool quick_ = true;
    tq_action_ray ray_ = tq_action_ray::small;
    bool ran_ = false;  // the current infos come from a run

    const kel_vect_list* data_map_ = nullptr;
    std::vector<const kel_vect_list*> input_maps_;  // per input, borrowed
    kel_bounds bounds_;
    kel_vector centre_;
    double cell_size_ = 1.0;
    double radius_ = 0.0;
    tq_potential_grid grid_;
};
