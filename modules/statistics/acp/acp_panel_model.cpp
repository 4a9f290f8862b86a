/*
 * Turns the results of a principal component analysis into what its panel shows: rows for the
 * eigenvalue grid, the points of a factor plane and a long text report. The numbers come from the
 * module, the names from the labels passed in. The report is gathered by one tq_factor_results
 * object, so the order of the calls is the order of its sections, and take hands over the lines at
 * the end.
 */
#include "modules/statistics/acp/acp_panel_model.h"

#include "base/text/messages.h"
#include "modules/area/prj/panel_rules.h"
#include "modules/statistics/acp/mod_acp.h"
#include "modules/statistics/factor/factor_panel_model.h"

namespace {

std::string acp_number(double value) { return tq_short_number(value); }

const std::string& label_at(const std::vector<std::string>& labels, std::uint32_t i) {
    return tq_factor_label_at(labels, i);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> tq_acp_grid_rows(const tq_mod_acp& acp) {
    std::vector<std::pair<std::string, std::string>> rows;
    // Stops at the shorter of the two arrays, so each row has both its eigenvalue and its
    // percentage.
    for (std::size_t k = 0; k < acp.eigenvalues().size() && k < acp.axis_percentages().size(); ++k)
        rows.emplace_back(acp_number(acp.eigenvalues()[k]), acp_number(acp.axis_percentages()[k]));
    return rows;
}

tq_factor_plane_data tq_acp_plane(const tq_mod_acp& acp, const tq_factor_labels& labels, std::int32_t axis1,
                                  std::int32_t axis2) {
    // Variables go in first and individuals second; swapping the two would put the wrong labels on
    // the points.
    return tq_factor_plane(acp.data_coordinates(), acp.entity_coordinates(), acp.all_axis(), labels, axis1, axis2);
}

std::vector<std::string> tq_acp_results_lines(const tq_mod_acp& acp, const tq_factor_labels& labels) {
    tq_factor_results out(acp.all_axis(), acp.axis1(), acp.axis2(), labels);
    const std::uint32_t p = acp.data_count();
    out.unavailable();

    out.title("cent_reduc_matrix");
    // Rows start with an empty cell, so the header does too: variables x and y give tab, id, tab,
    // x, tab, y.
    std::string header = "\t" + kel_message_utf8("id");
    for (std::uint32_t j = 0; j < p; ++j) header += "\t" + label_at(labels.variables, j);
    out.put(header);
    // Without a standardized matrix the section keeps its title and header but has no rows.
    if (const kel_matrix* z = acp.standardized())
        for (std::uint32_t i = 0; i < z->row_count(); ++i) {
            std::string line = "\t" + label_at(labels.identifiers, i);
            for (std::uint32_t j = 0; j < z->column_count(); ++j) line += "\t" + acp_number(z->get(i, j));
            out.put(line);
        }
    out.put("");

    out.title("prop_values");
    for (double lambda : acp.eigenvalues()) out.put("\t" + acp_number(lambda));
    out.put("");

    out.title("prop_vectors");
    // The axis number, counted from 1, is printed only beside the first component. A first vector
    // of 0.6 and 0.8 gives a line with 1 and 0.6, then one with an empty cell and 0.8.
    std::uint32_t k = 0;
    for (const std::vector<double>& v : acp.eigenvectors()) {
        ++k;
        for (std::size_t j = 0; j < v.size(); ++j)
            out.put((j == 0 ? "\t" + std::to_string(k) : std::string("\t")) + "\t" + acp_number(v[j]));
        // A line holding just a tab separates one vector from the next.
        out.put("\t");
    }
    out.put("");

    out.put(kel_message_utf8("inertie"));
    out.put("\t" + acp_number(acp.total_inertia()));
    out.put("");

    out.percentages(acp.axis_percentages(), acp.cumulated_percentages());
    out.chosen_axes();

    // The matrices are written times 1000, the per-mille arrays as they are.
    const std::vector<std::string>& ids = labels.identifiers;
    const std::vector<std::string>& names = labels.variables;
    // The factor of 1000 turns a contribution of 0.25 into 250. Individuals must be paired with
    // ids here, as the row names are taken from that list by position.
    out.table("ind_coord", acp.entity_coordinates(), ids, "id", 1000);
    out.table("ind_contrib", acp.entity_contributions(), ids, "id", 1000);
    out.table("ind_rep_qual", acp.entity_qualities(), ids, "id", 1000);
    out.table("sum_ind_rep_qual", acp.entity_cumulated_qualities(), ids, "id", 1000);
    // The factor is 1 because these arrays already hold per-mille values; 1000 would scale them
    // twice.
    out.shares("ind_part", "id", acp.entity_inertia(), ids, 1);
    out.shares("ind_weight", "id", acp.entity_weights(), ids, 1);
    // The same sections in the same order for the variables, now with the variable names and the
    // "data" heading.
    out.table("var_coord", acp.data_coordinates(), names, "data", 1000);
    out.table("var_contrib", acp.data_contributions(), names, "data", 1000);
    out.table("var_rep_qual", acp.data_qualities(), names, "data", 1000);
    out.table("sum_var_rep_qual", acp.data_cumulated_qualities(), names, "data", 1000);
    out.shares("var_part", "data", acp.data_inertia(), names, 1);
    out.shares("var_weight", "data", acp.data_weights(), names, 1);
    return out.take();
}
