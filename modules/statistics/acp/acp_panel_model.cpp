#include "modules/statistics/acp/acp_panel_model.h"

#include "base/text/messages.h"
#include "modules/area/prj/panel_rules.h"
#include "modules/statistics/acp/mod_acp.h"

namespace {

std::string number(double value) { return tq_short_number(value); }

std::string label_at(const std::vector<std::string>& labels, std::uint32_t i) {
    return i < labels.size() ? labels[i] : std::string();
}

// Writes the lines of one results file.
class results_lines {
public:
    results_lines(const tq_mod_acp& acp, const tq_factor_labels& labels) : acp_(acp), labels_(labels) {}

    std::vector<std::string> take() { return std::move(lines_); }

    void put(std::string line) { lines_.push_back(std::move(line)); }
    void title(const char* key) {
        put(kel_message_utf8(key));
        put("");
    }

    // A matrix of individuals (rows labelled by their ids) or of variables
    // (by their names), times 1000 as it is written.
    void table(const char* key, const kel_matrix* m, bool entities) {
        put(kel_message_utf8(key));
        put("");
        const std::vector<std::string>& rows = entities ? labels_.identifiers : labels_.variables;
        std::string header = "\t" + kel_message_utf8(entities ? "id" : "data");
        const std::string axis = kel_message_utf8("axis");
        const std::uint32_t columns = m ? m->column_count() : 0;
        if (acp_.all_axis()) {
            for (std::uint32_t k = 1; k <= columns; ++k) header += "\t" + axis + std::to_string(k);
        } else {
            header += "\t" + axis + std::to_string(acp_.axis1()) + "\t" + axis + std::to_string(acp_.axis2());
        }
        put(header);
        const std::uint32_t count = m ? m->row_count() : 0;
        for (std::uint32_t r = 0; r < count; ++r) {
            std::string line = "\t" + label_at(rows, r);
            for (std::uint32_t c = 0; c < columns; ++c) line += "\t" + number(m->get(r, c) * 1000);
            put(line);
        }
        put("");
    }

    // A per-mille array, as it is.
    void shares(const char* key, const std::vector<double>& values, bool entities) {
        put(kel_message_utf8(key));
        put("");
        put("\t" + kel_message_utf8(entities ? "id" : "data"));
        const std::vector<std::string>& rows = entities ? labels_.identifiers : labels_.variables;
        for (std::uint32_t i = 0; i < values.size(); ++i) put("\t" + label_at(rows, i) + "\t" + number(values[i]));
        put("");
    }

private:
    const tq_mod_acp& acp_;
    const tq_factor_labels& labels_;
    std::vector<std::string> lines_;
};

}  // namespace

std::vector<const char*> tq_acp_check_axes(bool computed, std::uint32_t p, const std::string& axis1,
                                           const std::string& axis2) {
    std::vector<const char*> failed;
    if (!computed) return failed;
    std::int32_t values[2] = {0, 0};
    bool read[2] = {false, false};
    const std::string* texts[2] = {&axis1, &axis2};
    for (int k = 0; k < 2; ++k) {
        read[k] = tq_panel_parse_long(*texts[k], values[k]);
        if (!read[k]) {
            failed.push_back("axis_not_integer");
        } else if (values[k] < 1 || static_cast<std::uint32_t>(values[k]) > p) {
            failed.push_back("incorrect_axis_values");
        }
    }
    if (read[0] && read[1] && values[0] == values[1]) failed.push_back("axis_not_different");
    return failed;
}

bool tq_acp_read_axis(const std::string& text, std::int32_t& axis) { return tq_panel_parse_long(text, axis); }

std::vector<std::pair<std::string, std::string>> tq_acp_grid_rows(const tq_mod_acp& acp) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (std::size_t k = 0; k < acp.eigenvalues().size() && k < acp.axis_percentages().size(); ++k)
        rows.emplace_back(number(acp.eigenvalues()[k]), number(acp.axis_percentages()[k]));
    return rows;
}

tq_factor_plane_data tq_acp_plane(const tq_mod_acp& acp, const tq_factor_labels& labels, std::int32_t axis1,
                                  std::int32_t axis2) {
    tq_factor_plane_data plane;
    plane.axis1 = axis1;
    plane.axis2 = axis2;
    // Outside the matrices get gives 1e-30: an axis the module never had
    // places every point on the middle line rather than reading past.
    const std::uint32_t cx = acp.all_axis() ? static_cast<std::uint32_t>(axis1 - 1) : 0;
    const std::uint32_t cy = acp.all_axis() ? static_cast<std::uint32_t>(axis2 - 1) : 1;
    if (const kel_matrix* g = acp.data_coordinates())
        for (std::uint32_t j = 0; j < g->row_count(); ++j)
            plane.variables.push_back({g->get(j, cx), g->get(j, cy), label_at(labels.variables, j), ""});
    if (const kel_matrix* f = acp.entity_coordinates())
        for (std::uint32_t i = 0; i < f->row_count(); ++i)
            plane.individuals.push_back(
                {f->get(i, cx), f->get(i, cy), label_at(labels.identifiers, i), label_at(labels.names, i)});
    return plane;
}

std::vector<std::string> tq_acp_results_lines(const tq_mod_acp& acp, const tq_factor_labels& labels) {
    results_lines out(acp, labels);
    const std::uint32_t p = acp.data_count();
    if (labels.some_unavailable) {
        out.title("unavail_id_list");
        for (const std::string& id : labels.unavailable_ids) out.put("\t" + id);
        out.put("");
    }

    out.title("cent_reduc_matrix");
    std::string header = "\t" + kel_message_utf8("id");
    for (std::uint32_t j = 0; j < p; ++j) header += "\t" + label_at(labels.variables, j);
    out.put(header);
    if (const kel_matrix* z = acp.standardized())
        for (std::uint32_t i = 0; i < z->row_count(); ++i) {
            std::string line = "\t" + label_at(labels.identifiers, i);
            for (std::uint32_t j = 0; j < z->column_count(); ++j) line += "\t" + number(z->get(i, j));
            out.put(line);
        }
    out.put("");

    out.title("prop_values");
    for (double lambda : acp.eigenvalues()) out.put("\t" + number(lambda));
    out.put("");

    out.title("prop_vectors");
    std::uint32_t k = 0;
    for (const std::vector<double>& v : acp.eigenvectors()) {
        ++k;
        for (std::size_t j = 0; j < v.size(); ++j)
            out.put((j == 0 ? "\t" + std::to_string(k) : std::string("\t")) + "\t" + number(v[j]));
        out.put("\t");
    }
    out.put("");

    out.put(kel_message_utf8("inertie"));
    out.put("\t" + number(acp.total_inertia()));
    out.put("");

    const std::string percent = kel_message_utf8("concent_percent");
    out.title("hierarchie");
    for (std::size_t a = 0; a < acp.axis_percentages().size(); ++a)
        out.put("\t" + kel_message_utf8("axis_nb") + number(double(a + 1)) + "\t" + percent +
                number(acp.axis_percentages()[a]));
    out.put("");
    out.title("sum_hierarchie");
    for (std::size_t a = 0; a < acp.cumulated_percentages().size(); ++a)
        out.put("\t" + kel_message_utf8("axis_count") + number(double(a + 1)) + "\t" + percent +
                number(acp.cumulated_percentages()[a]));
    out.put("");

    out.title("infos");
    out.put(kel_message_utf8("choosen_axis") +
            (acp.all_axis() ? kel_message_utf8("all")
                            : std::to_string(acp.axis1()) + kel_message_utf8("and") + std::to_string(acp.axis2())));
    out.put("");

    out.table("ind_coord", acp.entity_coordinates(), true);
    out.table("ind_contrib", acp.entity_contributions(), true);
    out.table("ind_rep_qual", acp.entity_qualities(), true);
    out.table("sum_ind_rep_qual", acp.entity_cumulated_qualities(), true);
    out.shares("ind_part", acp.entity_inertia(), true);
    out.shares("ind_weight", acp.entity_weights(), true);
    out.table("var_coord", acp.data_coordinates(), false);
    out.table("var_contrib", acp.data_contributions(), false);
    out.table("var_rep_qual", acp.data_qualities(), false);
    out.table("sum_var_rep_qual", acp.data_cumulated_qualities(), false);
    out.shares("var_part", acp.data_inertia(), false);
    out.shares("var_weight", acp.data_weights(), false);
    return out.take();
}
