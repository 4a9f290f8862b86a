/*
 * Builds the window-free content of the correspondence analysis panel: grid rows, plane points and
 * results file lines. tq_afc_read_modalities flattens the parents' labels into parallel lists in
 * matrix row order, which the results lines then use to name rows and to subtotal contributions
 * per classification. The module's results are only read, and the order of the calls on the
 * results writer is the order of the blocks in the file.
 */
#include "modules/statistics/afc/afc_panel_model.h"

#include "base/text/messages.h"
#include "base/text/string.h"
#include "engine/module/results_view.h"
#include "modules/area/prj/panel_rules.h"
#include "modules/statistics/afc/mod_afc.h"
#include "modules/statistics/factor/factor_panel_model.h"

namespace {

// A missing text becomes an empty string, so callers can join names freely.
std::string afc_text_of(const kel_string* text) { return text ? text->to_utf8() : std::string(); }

// The modality contributions with their running sums per classification.
void write_contributions(tq_factor_results& out, const kel_matrix* m, const tq_afc_modalities& modalities) {
    out.title("afc_var_contrib");
    const std::uint32_t columns = m ? m->column_count() : 0;
    out.put(out.axis_header("data", columns));
    std::vector<double> sums(columns, 0);
    const std::string cumul = kel_message_utf8("contrib_cumul");
    // Writes the running sums and sets them back to 0 for the next classification. The closing
    // call prints the caption in any case; an earlier one only when the first sum is not 0, so the
    // call before the first row gives just a tab.
    const auto sums_line = [&](bool closing) {
        std::string line = "\t";
        if (closing || (columns > 0 && sums[0] != 0)) line += cumul + "\t";
        for (double& sum : sums) {
            if (sum != 0) line += tq_short_number(sum) + "\t";
            sum = 0;
        }
        out.put(line);
    };
    const std::uint32_t rows = m ? m->row_count() : 0;
    for (std::uint32_t j = 0; j < rows; ++j) {
        // A new classification starts where parent_of changes. For parent_of = 0, 0, 1 the order
        // is an empty sums line, rows 0 and 1, their sums, row 2, and the closing sums. The size
        // test keeps rows beyond the known modalities from reading past the list.
        if (j == 0 || (j < modalities.parent_of.size() && modalities.parent_of[j] != modalities.parent_of[j - 1]))
            sums_line(false);
        std::string line = "\t" + tq_factor_label_at(modalities.labels, j);
        for (std::uint32_t c = 0; c < columns; ++c) {
            line += "\t" + tq_short_number(m->get(j, c));
            sums[c] += m->get(j, c);
        }
        out.put(line);
    }
    sums_line(true);
    out.put("");
}

}  // namespace

tq_afc_modalities tq_afc_read_modalities(tq_mod_gen& module, std::uint32_t count) {
    tq_afc_modalities out;
    std::uint32_t q = 0;
    for (tq_mod_gen* parent : module.parent_modules()) {
        const std::string name = afc_text_of(parent->get_name());
        for (const kel_string* label : parent->results().texts()) {
            // Never gives more than count modalities, even in the middle of a parent, so the lists
            // do not outgrow the rows the caller asked for.
            if (out.names.size() >= count) return out;
            // A parent named Soil with the label clay gives "Soil : clay" here and plain "clay" in
            // labels; the three lists grow together and share one index.
            out.names.push_back(name + " : " + afc_text_of(label));
            out.labels.push_back(afc_text_of(label));
            out.parent_of.push_back(q);
        }
        // Counted for parents without labels too, so parent_of holds the parent's place in the
        // walk.
        ++q;
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> tq_afc_grid_rows(const tq_mod_afc& afc) {
    std::vector<std::pair<std::string, std::string>> rows;
    const std::vector<double>& lambda = afc.eigenvalues();
    const std::vector<double>& percent = afc.axis_percentages();
    for (std::size_t r = 0; r < lambda.size(); ++r) {
        // Row k holds the eigenvalue of axis k, whose percentage is item
        // k - 1; the trivial row 0 and the rows past K have none.
        const bool has_percentage = r >= 1 && r - 1 < percent.size();
        rows.emplace_back(tq_short_number(lambda[r]), has_percentage ? tq_short_number(percent[r - 1]) : "");
    }
    return rows;
}

tq_factor_plane_data tq_afc_plane(const tq_mod_afc& afc, const tq_factor_labels& labels, std::int32_t axis1,
                                  std::int32_t axis2) {
    return tq_factor_plane(afc.data_coordinates(), afc.entity_coordinates(), afc.all_axis(), labels, axis1, axis2);
}

std::vector<std::string> tq_afc_results_lines(const tq_mod_afc& afc, const tq_factor_labels& labels,
                                              const tq_afc_modalities& modalities) {
    tq_factor_results out(afc.all_axis(), afc.axis1(), afc.axis2(), labels);
    out.unavailable();

    // The non-trivial eigenvalues.
    out.title("prop_values");
    // Starts at 1 to pass over the trivial eigenvalue at index 0.
    for (std::uint32_t k = 1; k < afc.k() && k < afc.eigenvalues().size(); ++k)
        out.put("\t" + tq_short_number(afc.eigenvalues()[k]) + "\t");
    out.put("");

    out.put(kel_message_utf8("inertie"));
    out.put("\t" + tq_short_number(afc.total_inertia()));
    out.put("");

    out.percentages(afc.axis_percentages(), afc.cumulated_percentages());
    out.chosen_axes();

    const std::vector<std::string>& ids = labels.identifiers;
    out.table("afc_ind_coord", afc.entity_coordinates(), ids, "id", 1);
    out.shares("ind_weight", "data", afc.row_masses(), ids, 100);
    out.table("afc_ind_contrib", afc.entity_contributions(), ids, "id", 1);
    out.table("afc_ind_rep_qual", afc.entity_qualities(), ids, "id", 1);
    for (int i = 0; i < 3; ++i) out.put("");

    out.table("afc_var_coord", afc.data_coordinates(), modalities.labels, "data", 1);
    out.shares("var_weight", "data", afc.column_masses(), modalities.labels, 100);
    // Takes the place of a plain table because the contributions also need a subtotal per
    // classification.
    write_contributions(out, afc.data_contributions(), modalities);
    out.table("afc_var_rep_qual", afc.data_qualities(), modalities.labels, "data", 1);
    for (int i = 0; i < 4; ++i) out.put("");
    return out.take();
}
