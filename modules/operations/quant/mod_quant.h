// The quantization module (family 103, type 502, "Quantification"): turns
// the numbers of its one parent into classes. In vector mode the parent
// gives a value per object of its map (numeric data); every object gets a
// class, looked up by its identifier, so the parts of a multi-part entity
// share the class of the entity. In matrix mode the parent gives a numeric
// matrix (values keyed "id>id") and every entry gets a class.
//
// A compute sorts the available values, runs the chosen method
// (quant_methods.h), gives the classes and computes the goodness
// statistics. Results: the n + 1 thresholds as doubles (the first the
// smallest value, the last the largest), then either a class per map
// object with unavailable flags (the module's own copy of the parent's
// flags, raised for every object that got no class) or a class matrix; the
// parent's map and entity list are passed on, borrowed. The thresholds,
// class counts and statistics are also written into the parameter tree
// for the parameter panel.
//
// The mode follows the first link made while the module has no link at
// all (a numeric matrix: matrix mode, output 12; numeric data: vector
// mode, output 9), or a loaded "work_on_matrix" while it has none; with any
// link it stays.
//
// The sorted values stay with the module: a compute over the very same
// values, flags and entities (compared bitwise) sorts nothing again. So
// does the way of the classes to the map objects (which sorted value and
// which object carry which identifier) while the map, known by its serial
// (kel_vect_list::serial), and the sorted values stay: another class count
// then reads no identifier.
//
// Jenks keeps its tables between computes (tq_jenks_tables): another class
// count over the same values then computes only what the kept columns lack
// (nothing for fewer classes, one row for one class more). Values that
// differ in any bit start them afresh; tables above 16 MiB are not kept,
// nor are tables of other values while another method runs.
//
// Failures (the engine then clears the results and adds "err_in_module"):
// missing inputs record "err_mod_input_not_set" and "err_quant_sort"; no
// available value, or value and flag counts that differ, "err_quant_sort";
// a method that fails or a stop request "err_quant"; statistics that cannot
// run, nothing more. A failed compute leaves the statistics of the last
// good one. Values that are not numbers (NaN) are left out like
// unavailable ones; entity positions outside the parent's arrays or map
// are skipped.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/module/app_module.h"
#include "geometry/objects/identifier_table.h"
#include "modules/operations/quant/quant_methods.h"
#include "modules/operations/quant/quant_value_sort.h"

class kel_data_tree;
class kel_vect_list;

class tq_mod_quant : public tq_mod_gen {
public:
    explicit tq_mod_quant(dg_mod_group* group);

    void declare_ports() override;
    // While the module has no link, the candidate's output type chooses
    // the mode first; then the usual link rules.
    bool accepts_parent(dg_mod_gen* candidate) override;
    bool compute() override;
    void clear_results() override;
    kel_data_tree* save_parameters() override;
    bool load_parameters(kel_data_tree* tree) override;
    const char* const* icon_picture() override;

    // Sets the mode, only while the module has neither parent nor child.
    void set_work_on_matrix(bool on);

    // ---- the data sheet: one class per entity (vector mode) or per pair
    // of entities (matrix mode: the pairs of the sheet's rows, tq_mod_gen's
    // matrix rows)
    std::uint32_t get_row_count() override;
    const void* get_value(std::uint32_t row) override;
    std::int16_t get_class_count() override;
    [[nodiscard]] kel_string* get_class_label(std::int16_t class_index) override;
    double get_threshold(std::int16_t threshold_index) override;

    // ---- parameters and results
    bool work_on_matrix() const { return work_on_matrix_; }
    tq_quant_method quant_type() const { return quant_type_; }
    std::uint16_t class_nb() const { return class_nb_; }
    double stddev_factor() const { return stddev_factor_; }
    // A method none of the seven names makes the compute fail.
    void set_quant_type(tq_quant_method method) { quant_type_ = method; }
    void set_class_nb(std::uint16_t n) { class_nb_ = n; }
    const std::vector<double>& user_thresholds() const { return lists_.custom; }
    const std::vector<double>& auto_thresholds() const { return lists_.automatic; }
    // The values of the last compute in ascending order.
    std::span<const double> sorted_values() const { return sorted_; }
    // Counts per class of the last successful compute; absent before.
    const std::optional<std::vector<std::uint32_t>>& classes_count() const { return classes_count_; }
    double jenks_factor() const { return jenks_factor_; }
    // The Jenks tables kept for the next compute; clearing them gives their
    // memory back (the next Jenks compute starts afresh).
    tq_jenks_tables& jenks_tables() { return jenks_tables_; }
    double tai_factor() const { return tai_factor_; }
    double between_class_variance() const { return between_class_variance_; }
    double within_class_variance() const { return within_class_variance_; }

private:
    class progress_link;

    void set_mode(bool matrix);
    bool gather_values(tq_mod_gen* parent);
    bool sort_values();
    bool sort_matrix_values();
    bool apply_classes(tq_quant_progress& progress);
    bool make_class_routes(std::uint32_t objects);
    // The routes of the sorted values from those of the map objects, and
    // the routes marked as made for the map and identifiers given.
    bool finish_class_routes(std::uint32_t objects, std::uint32_t groups,
                             const kel_identifier_table::stamp& identifiers);
    bool apply_matrix_classes(tq_quant_progress& progress);
    const std::vector<double>& used_thresholds() const;
    bool fill_threshold_outputs();

    // Parameters.
    tq_quant_method quant_type_ = tq_quant_method::equal_counts;
    bool work_on_matrix_ = false;
    std::uint16_t class_nb_ = 6;
    double stddev_factor_ = 1.0;
    // Statistics of the last good compute.
    double jenks_factor_ = 0;
    double tai_factor_ = 0;
    double between_class_variance_ = 0;
    double within_class_variance_ = 0;
    std::optional<std::vector<std::uint32_t>> classes_count_;

    // Inputs borrowed from the parent during a compute: its values with
    // their flags, or its matrix.
    tq_values_view values_in_;
    const kel_hash_container* matrix_in_ = nullptr;

    // The sorted values with, in vector mode, the map position of each
    // value's object, in matrix mode the key bytes of its entry.
    tq_uninitialized_vector<double> sorted_;
    tq_uninitialized_vector<std::uint32_t> positions_;
    std::vector<std::string> keys_;
    // The parent's values and flags, and the entity positions in list
    // order, that sorted_ and positions_ (vector mode) were made from. The
    // values and flags are compared as many as there are values (the
    // parent gives as many flags).
    class sorted_inputs {
    public:
        [[nodiscard]] bool same(const tq_values_view& in, const std::vector<std::uint32_t>& entity_positions) const;
        // Throws std::bad_alloc, leaving nothing kept.
        void keep(const tq_values_view& in, std::vector<std::uint32_t>&& entity_positions);
        void clear();

    private:
        bool valid = false;
        std::vector<double> values_;
        std::vector<std::uint8_t> flags_;
        std::vector<std::uint32_t> entities_;
    };
    sorted_inputs sorted_from_;
    // Counts the times sorted_ and positions_ were made anew.
    std::uint64_t positions_made_ = 0;
    // The way of the classes to the map objects: the identifier group of
    // each sorted value and of each map object (0: none), for the map (by
    // its serial and the stamp of its identifier table) and the sorted
    // values they were made for.
    struct class_routes {
        bool valid = false;
        std::uint64_t map_serial = 0;
        kel_identifier_table::stamp identifiers;
        std::uint64_t positions_made = 0;
        tq_uninitialized_vector<std::uint32_t> of_value;
        tq_uninitialized_vector<std::uint32_t> of_object;
        std::uint32_t groups = 0;
        [[nodiscard]] bool serve(const kel_vect_list& map, std::uint64_t positions, std::size_t values) const;
    };
    class_routes routes_;
    // Thresholds, classes of the sorted values, class starts.
    tq_quant_lists lists_;
    tq_jenks_tables jenks_tables_;
};
