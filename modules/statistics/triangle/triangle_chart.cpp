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

const double sin60 = std::sqrt(3.0) / 2;
const kel_vector corner_a{150, 150, 0};
const kel_vector corner_b{950, 150, 0};
const kel_vector along_ab{1, 0, 0};
const kel_vector along_ac{0.5, sin60, 0};
const kel_vector along_bc{-0.5, sin60, 0};
constexpr double side = 800;
constexpr double step = 80;
constexpr double label_height = 20;
constexpr double title_height = 30;
constexpr double title_offset = 150;

kel_vector at(const kel_vector& from, double k, const kel_vector& along) {
    return {from.x + k * along.x, from.y + k * along.y, 0};
}

std::string text_of(const kel_string* text) { return text ? text->to_utf8() : std::string(); }

void keep_text(kel_vect_list& chart, const std::string& utf8, const kel_vector& where, std::uint16_t anchor,
               double height, const kel_color* colour) {
    kel_string words;
    if (!words.set_utf8(utf8.c_str())) return;
    kel_chart_keep(chart, kel_chart_text(words, where, anchor, height, colour));
}

void keep_number(kel_vect_list& chart, int value, const kel_vector& where, std::uint16_t anchor) {
    kel_string words;
    if (!words.set_double(value)) return;
    kel_chart_keep(chart, kel_chart_text(words, where, anchor, label_height, kel_color_black));
}

}  // namespace

tq_triangle_data tq_triangle_load(tq_mod_triangle& module, bool has_results, const kel_data_tree* working_tree) {
    tq_triangle_data data;
    data.has_results = has_results;
    if (has_results) {
        const kel_list* list = module.entities();
        const std::span<const std::uint8_t> flags = module.flags();
        for (const tq_entity entity : tq_entities_view(list)) {
            tq_triangle_entity& e = data.entities.emplace_back();
            const tq_map_position p = entity.position;
            if (!p.names_object() || p.index() >= flags.size() || flags[p.index()] != 0 ||
                p.index() >= module.first_share().size())
                continue;
            e.drawn = true;
            e.first = module.first_share()[p.index()];
            e.second = module.second_share()[p.index()];
            e.third = module.third_share()[p.index()];
            const kel_gid* id = entity.head ? entity.head->get_id() : nullptr;
            const kel_gname* name = entity.head ? entity.head->get_name() : nullptr;
            e.id = id ? text_of(id->text) : std::string();
            e.name = name ? text_of(name->text) : std::string();
        }
        std::size_t k = 0;
        for (tq_mod_gen* parent : module.parent_modules()) {
            if (k == 3) break;
            data.titles[k++] = text_of(parent->get_name());
        }
        const kel_data_tree* incidents = kel_dt_typed_child(working_tree, "result_tree", kel_dt_string_list);
        for (std::uint32_t i = 1; incidents && i <= incidents->child_count(); ++i) {
            const kel_data_tree* child = incidents->child_at(i);
            if (const kel_string* text = child ? child->string_value() : nullptr) data.incidents += text->to_utf8();
            data.incidents += "\n";
        }
    }
    return data;
}

kel_vector tq_triangle_point(double first, double second) {
    return at(at(corner_a, 8 * first, along_ab), 8 * second, along_ac);
}

bool tq_build_triangle_chart(const tq_triangle_data& data, kel_vect_list& chart) {
    if (!data.has_results) return false;
    // The graduations of the first share (parallel to AC), the third
    // (parallel to BC) and the second (parallel to AB).
    for (int n = 1; n <= 9; ++n) {
        const kel_vector p = at(corner_a, step * n, along_ab);
        kel_chart_keep(chart,
                       kel_chart_line({at(p, -20, along_ac), at(p, (10 - n) * step, along_ac)}, kel_color_black));
        keep_number(chart, 10 * n, at(p, -60, along_ac), kel_anchor_centre);
    }
    for (int n = 1; n <= 9; ++n) {
        const kel_vector q = at(corner_a, step * n, along_ac);
        kel_chart_keep(chart, kel_chart_line({at(q, 20, along_bc), at(q, -step * n, along_bc)}, kel_color_black));
        keep_number(chart, (10 - n) * 10, at(q, 30, along_bc), kel_anchor_baseline_right);
    }
    for (int n = 1; n <= 9; ++n) {
        const kel_vector r = at(corner_b, step * n, along_bc);
        kel_chart_keep(chart,
                       kel_chart_line({at(r, 20, along_ab), at(r, -(10 - n) * step, along_ab)}, kel_color_black));
        keep_number(chart, 10 * n, at(r, 30, along_ab), kel_anchor_baseline_left);
    }
    kel_vector first_title = at(corner_a, side / 2, along_ab);
    first_title.y -= title_offset;
    kel_vector second_title = at(corner_b, side / 2, along_bc);
    second_title.x += title_offset;
    kel_vector third_title = at(corner_a, side / 2, along_ac);
    third_title.x -= title_offset;
    keep_text(chart, data.titles[0], first_title, kel_anchor_baseline_centre, title_height, kel_color_blue);
    keep_text(chart, data.titles[1], second_title, kel_anchor_baseline_left, title_height, kel_color_blue);
    keep_text(chart, data.titles[2], third_title, kel_anchor_baseline_right, title_height, kel_color_blue);
    const kel_vector corner_c = at(corner_a, side, along_ac);
    kel_chart_keep(chart, kel_chart_line({corner_a, corner_b, corner_c, corner_a}, kel_color_black));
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
