// The hierarchical ascending classification module (family 103, type 527,
// "CAH"): groups the entities of a map into classes by merging, step after
// step, the two closest classes (cah_node.h), then cutting the tree into
// the number of classes asked for; its output is qualitative data.
//
// Inputs. Either numeric columns (up to 100 parents on one map) or the
// factor coordinates (data type 19) of one analysis module: the first
// parent offered decides (accepts_parent, "acp_dad"), while the module has
// no parent, and again at each compute (a document's links are restored
// without being offered). The individuals are the entities of the first parent's list
// whose summed flag is 0, in list order; an entity lying beyond the map or
// beyond a parent's values counts as missing. With factor coordinates
// each individual's row is the one the parent recorded for its map
// position (a data sheet may have reordered the list since the parent
// computed), and the first `axis_nb` columns of each row are read, never
// more than the parent fills: the columns that hold only the filler 1e-30
// of a two-axes analysis are left out.
//
// Classification. Optionally centred and divided by each column's
// population deviation; then the tree, each node's coordinates, and the
// cut into `class_nb` classes (limited to N, the module keeping the
// limited value): class 1 .. K in the cut's order, every object of an
// entity's identifier taking the entity's class.
//
// Results, owned until the next compute or clear_results: the tree (the
// panel and the report read it with the worker idle), the classes per map
// object (0 without class), the class labels "Class Nb 1" ... (one per
// class asked for), the summed flags (capped at 255), the 1-based map
// positions of the first entity of the smallest and of the largest class.
//
// Failures, each with its message: inputs missing or on another map,
// "err_mod_input_not_set"; fewer than two entities, "err_cah_bad_map"; no
// entity with values, "err_all_unavail"; only one (also through a factor
// parent), "err_cah_bad_data" naming it; a constant column when
// reducing, "err_std_mat_nul"; every individual on the centre,
// "err_nul_inertia"; a tree larger than the memory the system has
// available now (cah_node.h), before any work, "err_cah_too_large" naming
// N and the most individuals that would fit, and for the three criteria
// that keep every leaf distance "err_cah_distance_table". A stop request
// (polled at every row of the leaf distances and every merge) or memory
// running out fails without a message. The parameters are kept.
//
// Threads: compute on the worker; the panel reads the results on the
// interface thread only while no compute runs.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/module/app_module.h"
#include "modules/statistics/cah/cah_node.h"

class kel_data_tree;

inline constexpr std::int32_t tq_cah_default_classes = 6;
inline constexpr std::int32_t tq_cah_default_drawn = 11;

class tq_mod_cah : public tq_mod_gen {
public:
    explicit tq_mod_cah(dg_mod_group* group);

    void declare_ports() override;
    bool accepts_parent(dg_mod_gen* candidate) override;
    bool compute() override;
    void clear_results() override;
    kel_data_tree* save_parameters() override;
    bool load_parameters(kel_data_tree* tree) override;
    const char* const* icon_picture() override;

    // ---- the data sheet
    // The class of the entity of that row, or null beyond the map or
    // where the entity has no class.
    const void* get_value(std::uint32_t row) override;
    std::int16_t get_class_count() override;
    [[nodiscard]] kel_string* get_class_label(std::int16_t class_index) override;

    // ---- parameters
    std::int32_t class_number() const { return class_nb_; }
    tq_cah_criterion criterion() const { return criterion_; }
    bool centre_and_reduce() const { return centre_; }
    std::int32_t drawn_nodes() const { return draw_nb_; }
    std::int32_t axis_number() const { return axis_nb_; }
    bool from_factor_analysis() const { return from_pca_; }

    // ---- results of the last successful compute
    const kel_cah_tree& tree() const { return tree_; }
    kel_cah_tree& tree() { return tree_; }
    bool has_tree() const { return tree_.individuals() > 0 && tree_.size() == 2 * tree_.individuals() - 1; }
    // The map positions of the individuals, in row order.
    const std::vector<std::uint32_t>& individual_positions() const { return individuals_; }

    // Scans every pair at each merge (the comparison of the tests).
    void set_full_scan(bool on) { tree_.set_full_scan(on); }

private:
    void set_factor_mode(bool factor);
    bool gather(std::vector<const double*>& columns, std::vector<std::uint32_t>& lengths, tq_rows_view& rows);
    bool fill_from_columns(const std::vector<const double*>& columns, const std::vector<std::uint32_t>& lengths,
                           std::vector<double>& matrix, std::uint32_t& n, std::uint32_t& p);
    bool fill_from_rows(const tq_rows_view& rows, std::vector<double>& matrix, std::uint32_t& n, std::uint32_t& p);
    bool classify(std::vector<double>& matrix, std::uint32_t n, std::uint32_t p);
    // The messages of a tree that does not fit in the `limit` bytes
    // available.
    void refuse_size(std::uint32_t n, std::uint32_t p, std::uint64_t limit);
    bool give_classes();
    void set_progress(double done);

    std::int32_t class_nb_ = tq_cah_default_classes;
    tq_cah_criterion criterion_ = tq_cah_criterion::ward;
    bool centre_ = true;
    std::int32_t draw_nb_ = tq_cah_default_drawn;
    std::int32_t axis_nb_ = 1;
    bool from_pca_ = false;

    kel_cah_tree tree_;
    std::vector<std::uint32_t> individuals_;
    // The nodes of the classes, in class order.
    std::vector<std::uint32_t> selection_;
    double progress_total_ = 1;
};
