/*
 * Turns axis texts and result matrices into check messages, plot points and report lines. The axis
 * checks and the plane are free functions without state, while tq_factor_results gathers lines
 * through put, in the order its block methods are called, until take moves them out. Labels are
 * fetched by row index through tq_factor_label_at, so a label list shorter than its matrix gives
 * empty names. The results object keeps a reference to the labels, which must outlive it.
 */
#include "modules/statistics/factor/factor_panel_model.h"

#include "base/text/messages.h"
#include "data/math/matrix.h"
#include "modules/area/prj/panel_rules.h"

std::vector<const char*> tq_factor_check_axes(bool computed, std::uint32_t count, const std::string& axis1,
                                              const std::string& axis2) {
    std::vector<const char*> failed;
    if (!computed) return failed;
    std::int32_t values[2] = {0, 0};
    bool read[2] = {false, false};
    const std::string* texts[2] = {&axis1, &axis2};
    for (int k = 0; k < 2; ++k) {
        // The parse runs first, so the range test below sees only a value that was really read; a
        // text such as abc gives one message, not two.
        read[k] = tq_panel_parse_long(*texts[k], values[k]);
        if (!read[k]) {
            failed.push_back("axis_not_integer");
        } else if (values[k] < 1 || static_cast<std::uint32_t>(values[k]) > count) {
            failed.push_back("incorrect_axis_values");
        }
    }
    // Equal axes are reported even when both are out of range: with count 3, the texts 5 and 5
    // give two range messages and then this one.
    if (read[0] && read[1] && values[0] == values[1]) failed.push_back("axis_not_different");
    return failed;
}

bool tq_factor_read_axis(const std::string& text, std::int32_t& axis) { return tq_panel_parse_long(text, axis); }

tq_factor_plane_data tq_factor_plane(const kel_matrix* variables, const kel_matrix* individuals, bool all_axis,
                                     const tq_factor_labels& labels, std::int32_t axis1, std::int32_t axis2) {
    tq_factor_plane_data plane;
    plane.axis1 = axis1;
    plane.axis2 = axis2;
    // Outside the matrices get gives 1e-30.
    const std::uint32_t cx = all_axis ? static_cast<std::uint32_t>(axis1 - 1) : 0;
    // Axes count from 1 and columns from 0: axis 3 reads column 2. Axis 0 wraps to 4294967295,
    // which lies outside the matrix. In two-axes mode columns 0 and 1 are read whatever the axis
    // numbers are.
    const std::uint32_t cy = all_axis ? static_cast<std::uint32_t>(axis2 - 1) : 1;
    if (variables)
        for (std::uint32_t j = 0; j < variables->row_count(); ++j)
            plane.variables.push_back(
                {variables->get(j, cx), variables->get(j, cy), tq_factor_label_at(labels.variables, j), ""});
    if (individuals)
        for (std::uint32_t i = 0; i < individuals->row_count(); ++i)
            plane.individuals.push_back({individuals->get(i, cx), individuals->get(i, cy),
                                         tq_factor_label_at(labels.identifiers, i),
                                         tq_factor_label_at(labels.names, i)});
    return plane;
}

const std::string& tq_factor_label_at(const std::vector<std::string>& labels, std::size_t i) {
    // One shared empty string lets the function return a reference past the end too. A reference
    // into labels lasts only as long as that vector stays unchanged.
    static const std::string none;
    return i < labels.size() ? labels[i] : none;
}

void tq_factor_results::title(const char* key) {
    put(kel_message_utf8(key));
    put("");
}

void tq_factor_results::unavailable() {
    if (!labels_.some_unavailable) return;
    title("unavail_id_list");
    for (const std::string& id : labels_.unavailable_ids) put("\t" + id);
    put("");
}

void tq_factor_results::percentages(const std::vector<double>& percentages, const std::vector<double>& cumulated) {
    const std::string percent = kel_message_utf8("concent_percent");
    title("hierarchie");
    for (std::size_t a = 0; a < percentages.size(); ++a)
        put("\t" + kel_message_utf8("axis_nb") + tq_short_number(double(a + 1)) + "\t" + percent +
            tq_short_number(percentages[a]));
    put("");
    title("sum_hierarchie");
    for (std::size_t a = 0; a < cumulated.size(); ++a)
        put("\t" + kel_message_utf8("axis_count") + tq_short_number(double(a + 1)) + "\t" + percent +
            tq_short_number(cumulated[a]));
    put("");
}

void tq_factor_results::chosen_axes() {
    title("infos");
    put(kel_message_utf8("choosen_axis") +
        (all_axis_ ? kel_message_utf8("all")
                   : std::to_string(axis1_) + kel_message_utf8("and") + std::to_string(axis2_)));
    put("");
}

std::string tq_factor_results::axis_header(const char* first_key, std::uint32_t columns) const {
    std::string header = "\t" + kel_message_utf8(first_key);
    const std::string axis = kel_message_utf8("axis");
    // Two-axes headers name the chosen pair and ignore columns, so a table lines up under them
    // when its matrix has two columns: axes 1 and 3 then head columns 0 and 1.
    if (all_axis_) {
        for (std::uint32_t k = 1; k <= columns; ++k) header += "\t" + axis + std::to_string(k);
    } else {
        header += "\t" + axis + std::to_string(axis1_) + "\t" + axis + std::to_string(axis2_);
    }
    return header;
}

void tq_factor_results::table(const char* key, const kel_matrix* m, const std::vector<std::string>& rows,
                              const char* first_key, double scale) {
    title(key);
    // A null matrix still gives the title, a header line and the closing empty line, with no data
    // rows.
    const std::uint32_t columns = m ? m->column_count() : 0;
    put(axis_header(first_key, columns));
    const std::uint32_t count = m ? m->row_count() : 0;
    for (std::uint32_t r = 0; r < count; ++r) {
        std::string line = "\t" + tq_factor_label_at(rows, r);
        for (std::uint32_t c = 0; c < columns; ++c) line += "\t" + tq_short_number(m->get(r, c) * scale);
        put(line);
    }
    put("");
}

void tq_factor_results::shares(const char* key, const char* first_key, const std::vector<double>& values,
                               const std::vector<std::string>& rows, double scale) {
    title(key);
    put("\t" + kel_message_utf8(first_key));
    // The values decide the number of lines; labels past the values are not written.
    for (std::size_t i = 0; i < values.size(); ++i)
        put("\t" + tq_factor_label_at(rows, i) + "\t" + tq_short_number(values[i] * scale));
    put("");
}
