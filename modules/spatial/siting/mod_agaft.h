// The site-location simulation (family 104, type 617, "Setting-up
// simulation"): candidate sites placed on a potential analysis, each with
// what it gathers within a catchment circle, drawn as circles and symbols
// with the sums in the legend.
//
// Inputs. Exactly two parents: the drawing of a potential analysis (no
// other drawing is accepted, accepts_parent) and a point map, the sites.
// The module reads the potential analysis' results directly (its current
// infos, data map, drawing and grid, site_sums.h); reading its map first
// runs it when it has no results.
//
// Parameters. The option (every site at the fixed distance, or each at its
// objective radius), the distance, the objective data (the name of an
// absolute input of the potential analysis) and value, and one drawing
// settings entry per site (site_info.h). Saved after the representation's
// keys as "option", "distance_val", "objective_data", "objective_val" and
// "sites_settings" (one "site_set" per entry: "symbol", "size",
// "circle_color", "circle_shadow"); then, written only, for the parameter
// panel: "site_info_list" (the sites of the last run), "data_dads_infos"
// (one "dad_info" per input: "dad_name", "dad_type" and, for absolute and
// simulation data, "dad_sum"), "dad_map_width" and "dad_map_height".
// Loading keeps a size only within 0..2, and a symbol name only as a file
// name of the symbols folder (its last component).
//
// Run. The summable inputs (absolute and simulation data without negative
// values) are summed around every site of the map, in map order, within
// the distance or the site's objective radius. An objective that names no
// absolute input, or one whose total is not above 0 (no radius could be
// estimated), turns the option to the distance and empties the objective;
// the second case is told in the notes. A distance that is not a number
// above 0 gathers nothing and draws no circle. An option other than 1 read
// from a document stands for the distance. The settings are then brought to
// the number of sites (appended with defaults, or cut from the end), and
// each site is drawn: a shadow circle (0.97 of the radius), the catchment
// circle (both stroked 0.05 of the radius wide, in the settings' colours)
// and its symbol, a picture of the symbols folder or, when there is none,
// a dark green circle, sized E / 40, E / 20 or E / 10 with E the larger
// side of the potential's drawing. The legend is one "agency_after"
// element: per site its symbol (E / 40 square) and its text (site_text).
//
// Failures (the engine then adds "err_in_module" and clears the results):
// "err_mod_input_not_set" for a parent without map or entities, a site map
// that is empty or holds anything but points, and a potential analysis
// without an input that can be summed. Memory running out fails silently.
// A failed run keeps the parameters: nothing of the settings is lost.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "modules/area/prj/mod_prj.h"
#include "modules/spatial/siting/site_info.h"

class kel_path;
class tq_mod_agbef;

enum class tq_agaft_option : std::int16_t { distance = 0, objective = 1 };

// What the run knows of one input of the potential analysis, by name.
struct tq_agaft_named_info {
    std::string name;  // the input module's name, UTF-8
    tq_agaft_info info;
};

class tq_mod_agaft : public tq_mod_prj {
public:
    explicit tq_mod_agaft(dg_mod_group* group);
    ~tq_mod_agaft() override;

    void declare_ports() override;
    bool compute() override;
    void clear_results() override;
    // The engine's rule, and a drawing only from a potential analysis.
    bool accepts_parent(dg_mod_gen* m) override;
    [[nodiscard]] kel_data_tree* save_parameters() override;
    bool load_parameters(kel_data_tree* tree) override;
    const char* const* icon_picture() override;

    // The first parent that gives a drawing (the potential analysis); null
    // when there is none.
    tq_mod_agbef* find_potential_parent() const;

    // ---- parameters
    tq_agaft_option option() const { return option_; }
    double distance_value() const { return distance_; }
    const std::string& objective_data() const { return objective_data_; }
    double objective_value() const { return objective_; }
    const std::vector<tq_agaft_site_settings>& site_settings() const { return settings_; }

    // ---- results of the last run
    const std::vector<std::unique_ptr<kel_agaft_info>>& sites() const { return sites_; }
    // Every input of the potential analysis, in input order.
    const std::vector<tq_agaft_named_info>& input_infos() const { return infos_; }
    double data_map_width() const { return map_width_; }
    double data_map_height() const { return map_height_; }

private:
    // The run, which throws std::bad_alloc when memory runs out.
    [[nodiscard]] bool compute_sites();
    [[nodiscard]] bool draw(double extent);
    [[nodiscard]] bool build_site_legend(double extent);
    // The site's symbol, centred on the site, `side` wide at most; null
    // when memory runs out.
    kel_owned<kel_vgroup> make_site_symbol(std::size_t site, double side) const;

    tq_agaft_option option_ = tq_agaft_option::distance;
    double distance_ = 0.0;
    std::string objective_data_;
    double objective_ = 0.0;
    std::vector<tq_agaft_site_settings> settings_;

    std::vector<std::unique_ptr<kel_agaft_info>> sites_;
    std::vector<tq_agaft_named_info> infos_;
    double map_width_ = 0.0;
    double map_height_ = 0.0;
};
