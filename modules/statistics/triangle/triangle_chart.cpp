/*
 * Builds a ternary diagram in two steps that share nothing but a plain data struct. Loading copies
 * shares, texts and flags out of the module, so the drawing step needs neither the module nor its
 * tree. Drawing then places graduations, labels, titles, outline and points by stepping from a
 * corner along one of three unit directions, and hands each object to the chart list. Every
 * position comes from the same small helper, which keeps lines, labels and points in one
 * coordinate system.
 */
#include "modules/statistics/triangle/triangle_chart.h"

#include <cmath>

#include "base/containers/list_view.h"
#include "base/graphics/color.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "data/charts/chart_objects.h"
#include "engine/module/results_view.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoint.h"
#include "modules/statistics/triangle/mod_triangle.h"

namespace {

// Declared before the direction vectors because they read it: constants in one source file are
// initialised in the order they stand.
const double tri_sin60 = std::sqrt(3.0) / 2;
const kel_vector tri_corner_a{150, 150, 0};
const kel_vector tri_corner_b{950, 150, 0};
const kel_vector tri_along_ab{1, 0, 0};
const kel_vector tri_along_ac{0.5, tri_sin60, 0};
const kel_vector tri_along_bc{-0.5, tri_sin60, 0};
constexpr double tri_side = 800;
constexpr double tri_step = 80;
constexpr double tri_label_height = 20;
constexpr double tri_title_height = 30;
constexpr double tri_title_offset = 150;

// The directions have length 1, so k is a distance in world units, and a negative k steps
// backwards.
kel_vector tri_at(const kel_vector& from, double k, const kel_vector& along) {
    return {from.x + k * along.x, from.y + k * along.y, 0};
}

std::string tri_text_of(const kel_string* text) { return text ? text->to_utf8() : std::string(); }

void tri_keep_text(kel_vect_list& chart, const std::string& utf8, const kel_vector& where, std::uint16_t anchor,
                   double height, const kel_color* colour) {
    kel_string words;
    if (!words.set_utf8(utf8.c_str())) return;
    kel_chart_keep(chart, kel_chart_text(words, where, anchor, height, colour));
}

void tri_keep_number(kel_vect_list& chart, int value, const kel_vector& where, std::uint16_t anchor) {
    kel_string words;
    if (!words.set_double(value)) return;
    kel_chart_keep(chart, kel_chart_text(words, where, anchor, tri_label_height, kel_color_black));
}

}  // namespace

tq_triangle_data tq_triangle_load(tq_mod_triangle& module, bool has_results, const kel_data_tree* working_tree) {
    tq_triangle_data data;
    data.has_results = has_results;
    if (has_results) {
        const kel_list* list = module.entities();
        const std::span<const std::uint8_t> flags = module.flags();
        for (const tq_entity entity : tq_entities_view(list)) {
            // The entry is added before any test, so entry i stays in step with entity i of the
            // list; a skipped entity remains with its defaults and is not drawn.
            tq_triangle_entity& e = data.entities.emplace_back();
            const tq_map_position p = entity.position;
            // The size test on the flags stands before the flag is read, and the || chain stops at
            // the first failure.
            if (!p.names_object() || p.index() >= flags.size() || flags[p.index()] != 0 ||
                p.index() >= module.first_share().size())
                continue;
            e.drawn = true;
            e.first = module.first_share()[p.index()];
            e.second = module.second_share()[p.index()];
            e.third = module.third_share()[p.index()];
            const kel_gid* id = entity.head ? entity.head->get_id() : nullptr;
            const kel_gname* name = entity.head ? entity.head->get_name() : nullptr;
            e.id = id ? tri_text_of(id->text) : std::string();
            e.name = name ? tri_text_of(name->text) : std::string();
        }
        std::size_t k = 0;
        for (tq_mod_gen* parent : module.parent_modules()) {
            // There are three title slots: a fourth parent is ignored, and with fewer parents the
            // remaining titles stay empty.
            if (k == 3) break;
            data.titles[k++] = tri_text_of(parent->get_name());
        }
        const kel_data_tree* incidents = kel_dt_typed_child(working_tree, "result_tree", kel_dt_string_list);
        // Children count from 1. A child without text still adds its line end, so the number of
        // lines equals the number of children.
        for (std::uint32_t i = 1; incidents && i <= incidents->child_count(); ++i) {
            const kel_data_tree* child = incidents->child_at(i);
            if (const kel_string* text = child ? child->string_value() : nullptr) data.incidents += text->to_utf8();
            data.incidents += "\n";
        }
    }
    return data;
}

// One percent is 8 units, the side of 800 over 100. Shares of 50 and 25 move 400 along AB and 200
// along AC, giving about (650, 323.2); the third share of 25 is implied.
kel_vector tq_triangle_point(double first, double second) {
    return tri_at(tri_at(tri_corner_a, 8 * first, tri_along_ab), 8 * second, tri_along_ac);
}

bool tq_build_triangle_chart(const tq_triangle_data& data, kel_vect_list& chart) {
    if (!data.has_results) return false;
    // The graduations of the first share (parallel to AC), the third
    // (parallel to BC) and the second (parallel to AB).
    for (int n = 1; n <= 9; ++n) {
        // Starts 20 below the base and stops on BC. For n = 3, p is (390, 150) and the line runs
        // 560 up to about (670, 635).
        const kel_vector p = tri_at(tri_corner_a, tri_step * n, tri_along_ab);
        kel_chart_keep(chart,
                       kel_chart_line({tri_at(p, -20, tri_along_ac), tri_at(p, (10 - n) * tri_step, tri_along_ac)},
                                      kel_color_black));
        tri_keep_number(chart, 10 * n, tri_at(p, -60, tri_along_ac), kel_anchor_centre);
    }
    for (int n = 1; n <= 9; ++n) {
        // On AC the first share is 0 and the second 10n, which leaves 100 - 10n for the label. For
        // n = 2 the label is 80 and the line ends on the base at (310, 150).
        const kel_vector q = tri_at(tri_corner_a, tri_step * n, tri_along_ac);
        kel_chart_keep(chart, kel_chart_line({tri_at(q, 20, tri_along_bc), tri_at(q, -tri_step * n, tri_along_bc)},
                                             kel_color_black));
        tri_keep_number(chart, (10 - n) * 10, tri_at(q, 30, tri_along_bc), kel_anchor_baseline_right);
    }
    for (int n = 1; n <= 9; ++n) {
        // The row shortens with height: for n = 4 it starts on BC at x = 790 and runs 480 left to
        // x = 310 on AC.
        const kel_vector r = tri_at(tri_corner_b, tri_step * n, tri_along_bc);
        kel_chart_keep(chart,
                       kel_chart_line({tri_at(r, 20, tri_along_ab), tri_at(r, -(10 - n) * tri_step, tri_along_ab)},
                                      kel_color_black));
        tri_keep_number(chart, 10 * n, tri_at(r, 30, tri_along_ab), kel_anchor_baseline_left);
    }
    // Titles start from the middle of a side and are pushed 150 outwards, straight down, right or
    // left; the anchors of the two side titles make their text grow away from the triangle.
    kel_vector first_title = tri_at(tri_corner_a, tri_side / 2, tri_along_ab);
    first_title.y -= tri_title_offset;
    kel_vector second_title = tri_at(tri_corner_b, tri_side / 2, tri_along_bc);
    second_title.x += tri_title_offset;
    kel_vector third_title = tri_at(tri_corner_a, tri_side / 2, tri_along_ac);
    third_title.x -= tri_title_offset;
    tri_keep_text(chart, data.titles[0], first_title, kel_anchor_baseline_centre, tri_title_height, kel_color_blue);
    tri_keep_text(chart, data.titles[1], second_title, kel_anchor_baseline_left, tri_title_height, kel_color_blue);
    tri_keep_text(chart, data.titles[2], third_title, kel_anchor_baseline_right, tri_title_height, kel_color_blue);
    const kel_vector corner_c = tri_at(tri_corner_a, tri_side, tri_along_ac);
    kel_chart_keep(chart, kel_chart_line({tri_corner_a, tri_corner_b, corner_c, tri_corner_a}, kel_color_black));
    for (const tq_triangle_entity& e : data.entities) {
        if (!e.drawn) continue;
        auto point = kel_make<kel_vpoint>();
        if (!point) continue;
        point->move_to(tq_triangle_point(e.first, e.second));
        point->set_fill_color(kel_color_blue);
        point->set_thickness(0);
        kel_string text;
        if (!e.id.empty() && text.set_utf8(e.id.c_str())) point->set_id(&text);
        if (!e.name.empty() && text.set_utf8(e.name.c_str())) point->set_name(&text);
        kel_chart_keep(chart, std::move(point));
    }
    return chart.count() > 0;
}
