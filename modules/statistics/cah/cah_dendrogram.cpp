#include "modules/statistics/cah/cah_dendrogram.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/text/string.h"
#include "data/charts/chart_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vrect.h"
#include "modules/statistics/cah/cah_node.h"

namespace {

constexpr double world_width = 1000;
constexpr double left = 50;
constexpr double right = 950;
constexpr double span = 900;
// Pixels of the view's height left under the drawing.
constexpr int bottom_pixels = 20;

void keep_number(kel_vect_list& chart, std::uint32_t number, double x, double y, double height) {
    kel_string words;
    if (!words.set_utf8(std::to_string(number).c_str())) return;
    kel_chart_keep(chart, kel_chart_text(words, {x, y, 0}, kel_anchor_baseline_left, height));
}

}  // namespace

bool tq_build_dendrogram(kel_cah_tree& tree, std::int32_t drawn, int view_width, int view_height, kel_vect_list& chart,
                         tq_cah_dendrogram_frame& frame) {
    const std::uint32_t count = tree.size();
    const std::uint32_t n = tree.individuals();
    if (view_width <= 0 || count == 0 || n == 0 || drawn < 1) return false;
    const double h_world = double(view_height - bottom_pixels) * world_width / view_width;
    const double margin = h_world * 5 / 100;
    const double b = h_world - 2 * margin;
    frame.extent = kel_bounds({0, 0, 0}, {world_width, h_world, 0});
    frame.device_area = kel_bounds({0, 0, 0}, {double(view_width), double(view_height - bottom_pixels), 0});

    const std::uint32_t d = static_cast<std::uint32_t>(drawn);
    const std::uint32_t u = d + 1;
    const std::uint32_t merged_drawn = std::min((d - 1) / 2, count - n);
    const std::uint32_t root = count;
    // The drawn merged nodes, from the root backward.
    std::vector<std::uint32_t> nodes;
    for (std::uint32_t k = 0; k < merged_drawn; ++k) nodes.push_back(root - k);

    for (std::uint32_t p = 1; p <= count; ++p) {
        kel_cah_node& node = tree.at(p);
        node.x = 0;
        node.y = 0;
        node.rank = 0;
    }

    // The bands.
    const std::uint32_t bands = u / 2;
    std::vector<kel_vector> outline;
    for (std::uint32_t i = 1; i <= bands; ++i) {
        const double bottom = margin + (i - 1) * 2 * b / u;
        const double top = margin + i * 2 * b / u;
        outline.insert(outline.end(),
                       {{left, bottom, 0}, {right, bottom, 0}, {right, top, 0}, {left, top, 0}, {left, bottom, 0}});
    }
    if (!outline.empty()) kel_chart_keep(chart, kel_chart_line(outline, kel_color_pool_get_rgb(178, 178, 178)));

    // The horizontal order.
    if (!nodes.empty()) {
        kel_cah_node& top = tree.at(root);
        top.x = 0;
        if (top.first_son != 0) tree.at(top.first_son).x = -1;
        if (top.second_son != 0) tree.at(top.second_son).x = 1;
        std::uint32_t placed = 3;
        double step = 1;
        for (std::size_t k = 1; k < nodes.size() && placed < d; ++k) {
            kel_cah_node& node = tree.at(nodes[k]);
            step /= 2;
            if (node.first_son != 0) tree.at(node.first_son).x = node.x - step;
            if (node.second_son != 0) tree.at(node.second_son).x = node.x + step;
            placed += 2;
        }
    }
    // The ranks.
    for (std::uint32_t rank = 1; rank <= d; ++rank) {
        kel_cah_node* best = nullptr;
        for (const std::uint32_t p : nodes) {
            kel_cah_node& node = tree.at(p);
            for (const std::uint32_t c : {p, node.first_son, node.second_son}) {
                if (c == 0) continue;
                kel_cah_node& candidate = tree.at(c);
                if (candidate.rank != 0) continue;
                if (!best || candidate.x < best->x) best = &candidate;
            }
        }
        if (!best) break;
        best->rank = rank;
        best->x = left + rank * span / u;
    }
    // The band levels and heights.
    std::vector<std::int64_t> level(count + 1, 1);
    for (std::uint32_t p = n + 1; p <= count; ++p) level[p] = std::int64_t(p) - n + 1;
    level[root] = bands;
    for (const std::uint32_t p : nodes) {
        const kel_cah_node& node = tree.at(p);
        for (const std::uint32_t c : {node.first_son, node.second_son})
            if (c != 0) level[c] = std::max<std::int64_t>(1, std::int64_t(bands) + (level[c] - std::int64_t(n)));
    }
    for (std::uint32_t p = 1; p <= count; ++p) tree.at(p).y = margin + (2.0 * level[p] - 1) * b / u;

    // The level bars.
    const double root_level = tree.at(root).level;
    for (const std::uint32_t p : nodes) {
        const kel_cah_node& node = tree.at(p);
        auto bar = kel_make<kel_vrect>();
        if (!bar) continue;
        const double width = root_level == 0 ? 0 : (d * span / u) * node.level / root_level;
        const double x0 = left + span / (2.0 * u);
        const double y0 = node.y - b / (2.0 * u);
        bar->set_box(kel_bounds({x0, y0, 0}, {x0 + width, y0 + b / u, 0}));
        bar->set_fill_color(kel_color_red);
        bar->set_stroke_color(kel_color_red);
        bar->set_thickness(0);
        kel_string id;
        if (id.set_double(node.level)) bar->set_id(&id);
        kel_chart_keep(chart, std::move(bar));
    }
    // The links.
    for (const std::uint32_t p : nodes) {
        const kel_cah_node& node = tree.at(p);
        if (node.first_son == 0 || node.second_son == 0) continue;
        const kel_cah_node& first = tree.at(node.first_son);
        const kel_cah_node& second = tree.at(node.second_son);
        kel_chart_keep(
            chart, kel_chart_line(
                       {{second.x, second.y, 0}, {second.x, node.y, 0}, {first.x, node.y, 0}, {first.x, first.y, 0}},
                       kel_color_black));
    }
    // The numbers.
    const double text_height = 75 * b / (200.0 * u);
    const auto number = [&](std::uint32_t p) {
        const kel_cah_node& node = tree.at(p);
        keep_number(chart, p, node.x + 270.0 / u, node.y + b / (40.0 * u), text_height);
    };
    number(root);
    for (const std::uint32_t p : nodes) {
        const kel_cah_node& node = tree.at(p);
        if (node.first_son != 0) number(node.first_son);
        if (node.second_son != 0) number(node.second_son);
    }
    return true;
}
