/*
 * Carries a Bertin chart's data between the module, its result tree and the drawing, and prepares
 * the printed page. tq_bertin_fill_data gathers values, titles and orders into a
 * tq_bertin_chart_data, whose input method lends them to the chart. The chart edits the orders in
 * place, and tq_bertin_apply_data writes them back to the tree. The remaining functions scale the
 * picture, turn its path into a URL and build the HTML around it.
 */
#include "modules/statistics/bertin/bertin_panel_data.h"

#include <algorithm>
#include <cstdio>

#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "engine/module/results_view.h"
#include "geometry/objects/vect_object.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/statistics/bertin/mod_bertin.h"

namespace {

std::string bertin_text(const kel_string* s) { return s ? s->to_utf8() : std::string(); }

// Works byte by byte, so a multi-byte UTF-8 character becomes several escapes; a space becomes
// %20. The slash is escaped too, which is why tq_bertin_file_url splits the path first.
std::string bertin_escaped(const std::string& text) {
    std::string out;
    // The byte must be unsigned: a negative char would be widened to int and print as more than
    // two hex digits, overflowing the room in hex.
    for (const unsigned char c : text) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

}  // namespace

// The pointers lead into this object's own vectors, so it must outlive the chart's use of them and
// the vectors must not be resized meanwhile. The initialisers follow the field order of
// kel_bertin_input; the three adjacent bools could be swapped without a compile error.
kel_bertin_input tq_bertin_chart_data::input(bool same_scale, bool start_from_zero, bool truncate_titles) {
    return {lines,       columns,     values.data(), missing.data(), &line_titles,    &column_titles,
            &line_order, &column_ids, &thresholds,   same_scale,     start_from_zero, truncate_titles};
}

tq_bertin_fill tq_bertin_fill_data(tq_mod_bertin& module, kel_data_tree* tree, tq_bertin_chart_data& out) {
    if (!tree) return tq_bertin_fill::skipped;
    const tq_bertin_order& order = module.order();
    const std::uint32_t lines = order.line_count();
    const std::uint32_t columns = order.column_count();
    kel_data_tree* ids = kel_dt_typed_child(tree, "col_id", kel_dt_string_list);
    kel_data_tree* numbers = kel_dt_typed_child(tree, "line_number", kel_dt_integer_list);
    kel_data_tree* bounds = kel_dt_typed_child(tree, "thresholds", kel_dt_integer_list);
    // The tree must have the same line and column counts as the module's current order, since the
    // arrays below are sized from that order and the ids and line numbers are read from the tree.
    if (!numbers || numbers->child_count() != lines || !ids || ids->child_count() != columns || lines == 0 ||
        columns == 0)
        return tq_bertin_fill::skipped;

    // Everything is collected in a local object and moved to out at the end, so a skipped or error
    // return leaves the caller's data as it was.
    tq_bertin_chart_data d;
    d.lines = lines;
    d.columns = columns;
    d.values.assign(std::size_t(lines) * columns, 0.0);
    d.missing.assign(std::size_t(lines) * columns, 0);
    d.column_titles.assign(columns, std::string());
    // The columns' entities by the map positions the module recorded with
    // its order: a data sheet may have reordered the entity list since.
    const std::vector<std::uint32_t>& positions = module.entity_positions();
    // positions and entity_to_position are read with the same index i, so the shorter one sets the
    // limit.
    const std::size_t entities = std::min(positions.size(), order.entity_to_position.size());
    std::uint32_t h = 0;
    for (tq_mod_gen* input : module.parent_modules()) {
        if (h >= lines) break;
        d.line_titles.push_back(bertin_text(input->get_name()));
        const tq_results_view in = input->results();
        const tq_values_view values = in.values();
        // Column titles come from the first input alone, so the map objects are fetched once; for
        // later inputs heads stays empty and is not indexed.
        const std::vector<const kel_vect_object*> heads =
            h == 0 ? in.map().objects_at(positions) : std::vector<const kel_vect_object*>();
        for (std::size_t i = 0; i < entities; ++i) {
            const std::int32_t p = order.entity_to_position[i];
            // An entity without an id has position -1 and no column to fill.
            if (p < 0 || static_cast<std::uint32_t>(p) >= columns) continue;
            const tq_map_position position(positions[i]);
            if (h == 0) {
                const kel_vect_object* head = heads[i];
                const kel_gname* name = head ? head->get_name() : nullptr;
                const kel_gid* id = head ? head->get_id() : nullptr;
                std::string title = name && name->text ? name->text->to_utf8() + " / " : std::string();
                title += id ? bertin_text(id->text) : std::string();
                d.column_titles[std::size_t(p)] = std::move(title);
            }
            // Rows follow the order of the parent modules, not the display order; line_order does
            // that mapping. With 4 columns, h = 2 and p = 1 give index 9.
            const std::size_t at = std::size_t(h) * columns + std::size_t(p);
            if (values.filled() && values.has_flags()) {
                d.values[at] = values.value_or(position, 0.0);
                // The 0.0 that value_or stores for an absent value is a placeholder: this flag
                // tells it apart from a real zero.
                d.missing[at] = values.contains(position) && values.is_available(position) ? 0 : 1;
            } else {
                d.missing[at] = 1;
            }
        }
        ++h;
    }
    // Pads with empty titles when there are fewer parent modules than lines, so that each line has
    // an entry.
    d.line_titles.resize(lines);
    // child_at counts from 1, hence the loop bounds here and in the two loops below.
    for (std::uint32_t k = 1; k <= ids->child_count(); ++k) {
        kel_data_tree* item = ids->child_at(k);
        if (!item->is_type(kel_dt_string)) return tq_bertin_fill::error;
        d.column_ids.push_back(bertin_text(item->get_string()));
    }
    for (std::uint32_t k = 1; k <= numbers->child_count(); ++k) {
        kel_data_tree* item = numbers->child_at(k);
        if (!item->is_type(kel_dt_integer)) return tq_bertin_fill::error;
        const std::int32_t v = item->get_integer();
        // An order loaded after the last run may name lines that are not
        // there: never an index into the chart.
        if (v < 0 || static_cast<std::uint32_t>(v) >= lines) return tq_bertin_fill::error;
        d.line_order.push_back(v);
    }
    // The thresholds list is optional: without it the loop does not run and the chart data has no
    // boundaries.
    for (std::uint32_t k = 1; bounds && k <= bounds->child_count(); ++k) {
        kel_data_tree* item = bounds->child_at(k);
        if (!item->is_type(kel_dt_integer)) return tq_bertin_fill::error;
        d.thresholds.push_back(item->get_integer());
    }
    out = std::move(d);
    return tq_bertin_fill::filled;
}

// Having no tree or no data counts as success; false means that a list could not be made or an
// entry not appended.
bool tq_bertin_apply_data(kel_data_tree* tree, const tq_bertin_chart_data& data) {
    if (!tree || data.empty()) return true;
    if (kel_dt_typed_child(tree, "col_id", kel_dt_string_list)) {
        kel_data_tree* list = tq_tree_put_list(tree, "col_id", kel_dt_string_list);
        if (!list) return false;
        for (const std::string& id : data.column_ids)
            if (!tq_tree_append_text(list, id.c_str(), 1)) return false;
    }
    // A key is written only where the tree already holds a list of that type, so a tree without
    // thresholds does not gain them.
    const auto put = [&](const char* key, const std::vector<std::int32_t>& values) {
        if (!kel_dt_typed_child(tree, key, kel_dt_integer_list)) return true;
        kel_data_tree* list = tq_tree_put_list(tree, key, kel_dt_integer_list);
        if (!list) return false;
        for (const std::int32_t v : values)
            if (!tq_tree_append_integer(list, v)) return false;
        return true;
    };
    return put("line_number", data.line_order) && put("thresholds", data.thresholds);
}

// Fits the picture into 600 by 600 with one factor for both sides, and never enlarges it. 800 x
// 1200 first gives 0.75 for the width, then the smaller 0.5 for the height, so the result is 400 x
// 600.
tq_bertin_print_size tq_bertin_print_scale(int width, int height) {
    double s = 1;
    if (width > 600) s = 600.0 / width;
    if (height > 600 && 600.0 / height < s) s = 600.0 / height;
    return {static_cast<int>(width * s), static_cast<int>(height * s)};
}

std::string tq_bertin_file_url(const std::string& path) {
    std::string out = "file://";
    std::string part;
    for (const char c : path) {
        if (c == '/') {
            out += bertin_escaped(part) + "/";
            part.clear();
        } else {
            part += c;
        }
    }
    return out + bertin_escaped(part);
}

// The title is escaped here, but image_url goes as it is between single quotes, so it must already
// be encoded. tq_bertin_file_url does that, turning a quote into %27.
std::string tq_bertin_print_html(const std::string& title, const std::string& image_url, int width, int height) {
    std::string escaped_title;
    for (const char c : title) {
        if (c == '<')
            escaped_title += "&lt;";
        else if (c == '>')
            escaped_title += "&gt;";
        else if (c == '&')
            escaped_title += "&amp;";
        else
            escaped_title += c;
    }
    return "<html><body><p>" + escaped_title + "</p><p><img src='" + image_url + "' width='" + std::to_string(width) +
           "' height='" + std::to_string(height) + "'></p></body></html>";
}
