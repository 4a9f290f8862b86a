// What the factor analysis panels decide and write without windows, the
// same for every analysis: the axis checks, the axis an apply takes from
// a text, and the blocks of the results files.
//
// Axis texts hold a number only when the whole text is an integer (blanks
// around it allowed): "3x" is no axis. Before the module's first
// successful run every text is accepted; after it, each text must be an
// integer ("axis_not_integer") within 1 ... count ("incorrect_axis_values"),
// and two integers must differ ("axis_not_different"), in all-axes mode
// too; every failed check is one message, in that order.
//
// Results files: one string per line (the file writer adds CR LF),
// tab-separated, numbers in the short form, each block ended by an empty
// line; headings are catalogue texts. The writer only reads what it is
// given.
//
// Threads: interface thread, while the diagram's worker is idle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "modules/statistics/factor/factor_charts.h"
#include "modules/statistics/factor/factor_labels.h"

class kel_matrix;

// The message keys of the failed checks, in order; empty when the axes
// are accepted. `computed`: the module has results, over `count` axes.
std::vector<const char*> tq_factor_check_axes(bool computed, std::uint32_t count, const std::string& axis1,
                                              const std::string& axis2);

// The value an apply takes from an axis text; false (the parameter left
// as it is) when the text is no integer.
[[nodiscard]] bool tq_factor_read_axis(const std::string& text, std::int32_t& axis);

// The plane of the axes a1 and a2 (from the working tree): the columns
// a1 - 1 and a2 - 1 of the matrices in all-axes mode, columns 0 and 1 in
// two-axes mode; the variables from `variables` (G, named by
// labels.variables), the individuals from `individuals` (F, with their ids
// and names). A column the matrices lack places every point on the
// middle line rather than reading past.
tq_factor_plane_data tq_factor_plane(const kel_matrix* variables, const kel_matrix* individuals, bool all_axis,
                                     const tq_factor_labels& labels, std::int32_t axis1, std::int32_t axis2);

// The label at i, "" past the end.
const std::string& tq_factor_label_at(const std::vector<std::string>& labels, std::size_t i);

// The lines of a results file, block by block.
class tq_factor_results {
public:
    // The chosen axes name the columns of the two-axes tables.
    tq_factor_results(bool all_axis, std::int32_t axis1, std::int32_t axis2, const tq_factor_labels& labels)
        : all_axis_(all_axis), axis1_(axis1), axis2_(axis2), labels_(labels) {}

    std::vector<std::string> take() { return std::move(lines_); }

    void put(std::string line) { lines_.push_back(std::move(line)); }
    // T(key), then an empty line.
    void title(const char* key);
    // When some entity was left out: T(unavail_id_list), an empty line,
    // TAB id per such entity, an empty line.
    void unavailable();
    // T(hierarchie) and T(sum_hierarchie) with one line per axis k:
    // TAB T(axis_nb) k TAB T(concent_percent) percentage (then the same with
    // T(axis_count) and the running sums).
    void percentages(const std::vector<double>& percentages, const std::vector<double>& cumulated);
    // T(infos), an empty line, T(choosen_axis) and T(all) or "a1 T(and) a2".
    void chosen_axes();
    // TAB T(first_key), then TAB T(axis) k for each of `columns` axes (all
    // axes) or the two chosen ones.
    std::string axis_header(const char* first_key, std::uint32_t columns) const;
    // T(key), then a table: an empty line, the axis header, one line per
    // row (TAB label, TAB value times `scale` per column), an empty line.
    void table(const char* key, const kel_matrix* m, const std::vector<std::string>& rows, const char* first_key,
               double scale);
    // T(key), an empty line, TAB T(first_key), one line per value (TAB
    // label TAB value times `scale`), an empty line.
    void shares(const char* key, const char* first_key, const std::vector<double>& values,
                const std::vector<std::string>& rows, double scale);

    const tq_factor_labels& labels() const { return labels_; }
    bool all_axis() const { return all_axis_; }

private:
    bool all_axis_;
    std::int32_t axis1_;
    std::int32_t axis2_;
    const tq_factor_labels& labels_;
    std::vector<std::string> lines_;
};
