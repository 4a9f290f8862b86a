// What the Bertin panel lends its chart, built from a computed module and
// the panel's working tree, and written back into that tree on apply;
// the print page's size and text. No window here.
//
// fill builds a complete new set or nothing: the caller swaps it in only
// when it answers `filled`, so the chart never keeps arrays of a failed
// load. `skipped` (no valid result, counts that do not match the tree)
// leaves everything as it was; `error` (a list entry of the wrong type, a
// line number outside 0..n-1) asks for "err_bert_filling".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "modules/statistics/bertin/bertin_chart_model.h"

class kel_data_tree;
class tq_mod_bertin;

struct tq_bertin_chart_data {
    std::uint32_t lines = 0;
    std::uint32_t columns = 0;
    std::vector<double> values;
    std::vector<std::uint8_t> missing;
    std::vector<std::string> line_titles;
    std::vector<std::string> column_titles;
    std::vector<std::string> column_ids;
    std::vector<std::int32_t> line_order;
    std::vector<std::int32_t> thresholds;

    bool empty() const { return lines == 0 || columns == 0; }
    kel_bertin_input input(bool same_scale, bool start_from_zero, bool truncate_titles);
};

enum class tq_bertin_fill { filled, skipped, error };

// The module must have run successfully (the caller checks, with the
// worker idle).
[[nodiscard]] tq_bertin_fill tq_bertin_fill_data(tq_mod_bertin& module, kel_data_tree* tree, tq_bertin_chart_data& out);

// Rewrites the three lists of the tree from the data; nothing without
// data (the lists stay as they are). False when the tree cannot be written.
[[nodiscard]] bool tq_bertin_apply_data(kel_data_tree* tree, const tq_bertin_chart_data& data);

// The printed size: at most 600 pixels on the longer side.
struct tq_bertin_print_size {
    int width = 0;
    int height = 0;
};
tq_bertin_print_size tq_bertin_print_scale(int width, int height);
// "file://" and the path with every byte outside the unreserved set and
// "/" escaped as %XX.
std::string tq_bertin_file_url(const std::string& path);
std::string tq_bertin_print_html(const std::string& title, const std::string& image_url, int width, int height);
