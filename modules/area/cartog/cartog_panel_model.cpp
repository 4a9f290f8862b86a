/*
 * Translates between the parameter tree of a cartogram module and the texts its panel shows.
 * Loading keeps the tree pointer without owning it, fills the three criteria and, after a
 * successful run, builds the statistics rows and the results text. Applying parses the edited
 * texts back into that same tree, so the tree has to outlive the model's use of it. Validation
 * reads the texts alone and changes nothing.
 */
#include "modules/area/cartog/cartog_panel_model.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "modules/area/prj/panel_rules.h"
#include "modules/area/prj/tree_values.h"

namespace {

// A key without a message is shown as itself, so the text is not lost.
std::string catalogue_text(const char* key) {
    const kel_string* text = kel_message_text(key);
    return text ? text->to_utf8() : std::string(key);
}

// A whole number from 1 to 2^31 - 1.
bool parse_count(const std::string& text, std::int32_t& value) {
    // Parsing into a local leaves the caller's value untouched on failure.
    std::int32_t v = 0;
    if (!tq_panel_parse_long(text, v) || v < 1) return false;
    value = v;
    return true;
}

// Children count from 1. An item of another type becomes 0.0 instead of being skipped, so that
// later passes stay on their own rows; a missing list gives an empty vector.
std::vector<double> double_list(kel_data_tree* tree, const char* key) {
    std::vector<double> out;
    kel_data_tree* list = kel_dt_typed_child(tree, key, kel_dt_double_list);
    for (std::uint32_t i = 1; list && i <= list->child_count() && out.size() < tq_cartog_most_rows; ++i) {
        kel_data_tree* item = list->child_at(i);
        out.push_back(item && item->is_type(kel_dt_double) ? item->get_double() : 0.0);
    }
    return out;
}

}  // namespace

void tq_cartog_panel_model::load(kel_data_tree* tree, bool succeeded, double final_quality) {
    tree_ = tree;
    double q = 0.8;
    std::int32_t seconds = 10, passes = 30;
    (void)tq_read_double(tree, "quality_stop", q);
    (void)tq_read_integer(tree, "delay_sec", seconds);
    (void)tq_read_integer(tree, "iter_max", passes);
    quality = tq_short_number(q);
    delay = std::to_string(static_cast<std::uint32_t>(seconds));
    iterations = std::to_string(static_cast<std::uint32_t>(passes));
    rows.clear();
    results.clear();
    if (!succeeded) return;

    std::int32_t iter_stop = 0;
    bool out_time = false;
    (void)tq_read_integer(tree, "iter_stop", iter_stop);
    (void)tq_read_boolean(tree, "out_time", out_time);
    const std::vector<double> columns[] = {double_list(tree, "dens_stddev_array"),
                                           double_list(tree, "mean_density_array"), double_list(tree, "quality_array")};
    // An iter_stop of 4 gives 5 rows, a negative one gives 1, and a list of 7 entries raises
    // either to 7.
    std::size_t count = static_cast<std::size_t>(std::max(iter_stop, 0)) + 1;
    for (const auto& column : columns) count = std::max(count, column.size());
    count = std::min<std::size_t>(count, tq_cartog_most_rows);
    rows.resize(count);
    const std::string start = catalogue_text("uid_tqcar_start"), pass = catalogue_text("uid_tqcar_iter_nb");
    for (std::size_t r = 0; r < count; ++r) {
        rows[r][0] = r == 0 ? start : pass + std::to_string(r);
        // Column 0 holds the pass, so list c fills column c + 1; a list shorter than the grid
        // leaves its remaining cells empty.
        for (std::size_t c = 0; c < 3; ++c)
            if (r < columns[c].size()) rows[r][c + 1] = tq_short_number(columns[c][r]);
    }

    const std::string format = catalogue_text("tqcar_finaltext");
    // The catalogue's pattern takes a double and an integer, in that order.
    char buffer[512];
    // The pattern is handed to snprintf as its format, so it must hold exactly these two
    // conversions and no other percent sign. A pattern with "%.2f" fails the test and the plain
    // form is used.
    if (format.find("%f") != std::string::npos && format.find("%d") != std::string::npos &&
        format.find("%f") < format.find("%d") && std::count(format.begin(), format.end(), '%') == 2)
        (void)std::snprintf(buffer, sizeof buffer, format.c_str(), final_quality, iter_stop);
    else
        (void)std::snprintf(buffer, sizeof buffer, "%f\n%d", final_quality, iter_stop);
    results = buffer;
    if (out_time) results += "\n" + catalogue_text("tqcar_outtime");
}

void tq_cartog_panel_model::apply() {
    if (!tree_) return;
    double q = 0;
    std::int32_t count = 0;
    // The range from 0 to 1 is checked by validate, not here.
    if (tq_panel_parse_double(quality, q)) (void)tree_->set_child_double("quality_stop", q);
    if (parse_count(iterations, count)) (void)tree_->set_child_integer("iter_max", count);
    if (parse_count(delay, count)) (void)tree_->set_child_integer("delay_sec", count);
}

std::vector<const char*> tq_cartog_panel_model::validate() const {
    std::vector<const char*> failed;
    double q = 0;
    std::int32_t count = 0;
    // The negated comparison also refuses a value that is not a number.
    if (!tq_panel_parse_double(quality, q) || !(q >= 0 && q <= 1)) failed.push_back("quality_stop_not_double");
    if (!parse_count(iterations, count)) failed.push_back("iter_max_not_integer");
    if (!parse_count(delay, count)) failed.push_back("delay_sec_not_integer");
    return failed;
}

const char* tq_cartog_panel_model::export_refusal(bool succeeded, std::uint32_t objects) {
    return succeeded && objects > 0 ? nullptr : "tqcar_emptymap";
}

// A panel 760 pixels high leaves 600, which gives 400 here and 200 for the density plot.
int tq_cartog_panel_model::scatter_height(int panel_height) { return std::max(1, 2 * (panel_height - 160) / 3); }

int tq_cartog_panel_model::density_height(int panel_height) { return std::max(1, (panel_height - 160) / 3); }

int tq_cartog_panel_model::plot_width(int panel_width, int grid_width) {
    return std::max(1, panel_width - grid_width - 30);
}
