// The scale bar: a line with ticks, or one or two rows of alternating
// blocks, with its distance labels, as one group in a layer of its own.
//
// Geometry, all in map units, from the label height h (1.7 u when
// automatic) and f = 1.3 h: the bar starts at p + (f, f), its outlines are
// f / 40 thick, the ticks f/2 (ends) and f/4 (intermediate points) high,
// the blocks f/2 high (f/4 for a single block); the labels stand f/2 above
// the bar, shifted right by h/2, and only the end label (or the single
// middle label) carries the unit. The box of the whole is the union of the
// bar and its labels grown by f.
//
// The automatic length (5 u) is rounded up to a length whose labels come
// out exact with the decimals shown, so that the bar is as long as it says.
//
// Labels never crowd: when two neighbours lie closer than a quarter of the
// label height (their boxes already hold an eighth of it on each side),
// the bar is laid again with a label at every second, third ... tick only,
// the steps chosen among the divisors of the part count so that the kept
// labels fall on round values, down to the two ends alone (which, anchored
// away from each other, never meet).
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/graphics/color.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vgroup.h"
#include "geometry/objects/vpoly.h"
#include "geometry/objects/vrect.h"
#include "geometry/objects/vtext.h"
#include "geometry/viewmodel/view_model.h"
#include "modules/area/page/mod_export.h"
#include "modules/area/page/page_support.h"

double tq_mod_export::automatic_scale_length(double length, std::int16_t decimals, std::uint16_t parts) {
    const int shown = std::clamp<int>(decimals, 0, 10);
    const double step = std::pow(10.0, -shown);
    if (parts < 1) parts = 1;
    // Every label, k L / parts, is a whole number of the last decimal shown.
    auto written_exactly = [&](double candidate) {
        const double units = candidate / parts / step;
        for (std::uint16_t k = 1; k <= parts; ++k) {
            const double v = k * units;
            if (std::fabs(v - std::round(v)) > 1e-6 * std::max(1.0, v)) return false;
        }
        return true;
    };
    if (!(length > 0) || !std::isfinite(length)) length = step;
    // The shortest of 1, 2 and 5 times a power of ten that reaches the
    // length: never shorter than wanted, so that the labels keep the room
    // the bar was sized for.
    for (double power = std::floor(std::log10(length)) - 1;; ++power)
        for (const double m : {1.0, 2.0, 5.0}) {
            const double candidate = m * std::pow(10.0, power);
            if (candidate >= length * (1 - 1e-12) && written_exactly(candidate)) return candidate;
        }
}

bool tq_mod_export::format_scale_number(double value, kel_string& out) const {
    if (!out.set_double_fixed(value, static_cast<std::uint8_t>(scale_before), static_cast<std::uint8_t>(scale_after)))
        return false;
    out.trim();
    return true;
}

kel_bounds tq_mod_export::build_scale_bar(double u, const kel_vector& p) {
    if (!view_) return {};
    if (scale_height == 0 || auto_size) scale_height = 1.7 * u;
    const double length =
        scale_value != 0 ? std::fabs(scale_value)
                         : automatic_scale_length(5 * u, scale_after, static_cast<std::uint16_t>(scale_points + 1));
    const auto parts = static_cast<std::uint16_t>(scale_points + 1);
    bool crowded = false;
    kel_bounds box = lay_scale_bar(p, length, 1, crowded);
    for (std::uint16_t step = 2; crowded && step <= parts; ++step) {
        if (parts % step != 0) continue;
        delete_view_layer(page_item(tq_page_item::scale).item_layer);
        box = lay_scale_bar(p, length, step, crowded);
    }
    return box;
}

kel_bounds tq_mod_export::lay_scale_bar(const kel_vector& p, double length, std::uint16_t label_step, bool& crowded) {
    crowded = false;
    const double h = scale_height;
    const double f = 1.3 * h;
    const double thickness = f / 40.0;
    const std::uint16_t n = scale_points;
    const double part = length / (n + 1);
    const double x0 = p.x + f, y0 = p.y + f;

    kel_vgroup* group = kel_create<kel_vgroup>();
    if (!group) return {};
    std::vector<kel_vect_object*> bar;  // the bar objects, in member order
    std::vector<kel_vtext*> labels;     // start (or middle), end, intermediates
    kel_vrect* square = nullptr;
    bool made = true;
    auto add = [&](kel_vect_object* o) {
        if (!o || !group->append(o)) {
            if (o) kel_object::discard(o);
            made = false;
            return false;
        }
        return true;
    };
    if (scale_back_square) {
        square = tq_page::make_back_square(p);
        if (!add(square)) square = nullptr;
    }
    if (kel_vref* ref = kel_create<kel_vref>()) {
        ref->move_to(p);
        add(ref);
    } else {
        made = false;
    }

    auto block = [&](double a, double b, double height, const kel_color* fill) -> kel_vpoly* {
        const kel_vector corners[] = {{a, 0}, {b, 0}, {b, height}, {a, height}, {a, 0}};
        kel_vpoly* poly = tq_page::make_polyline(corners, 5, scale_color.color, thickness);
        if (poly) poly->set_fill_color(fill);
        return poly;
    };
    // Black for even parts of the lower row, swapped by the inversion.
    auto lower_fill = [&](std::uint16_t k) {
        return ((k % 2 == 0) != scale_invert_colors) ? kel_color_black : kel_color_white;
    };
    const bool blocks = scale_form == tq_scale_form::blocks || scale_form == tq_scale_form::checkerboard;
    const double block_height = n == 0 ? f / 4 : f / 2;
    if (!blocks) {
        std::vector<kel_vector> points{{0, f / 2}, {0, 0}};
        for (std::uint16_t k = 1; k <= n; ++k) {
            const double x = k * part;
            points.insert(points.end(), {{x, 0}, {x, f / 4}, {x, 0}});
        }
        points.insert(points.end(), {{length, 0}, {length, f / 2}});
        kel_vpoly* line = tq_page::make_polyline(points.data(), static_cast<std::uint32_t>(points.size()),
                                                 scale_color.color, thickness);
        if (add(line)) bar.push_back(line);
    } else {
        for (std::uint16_t k = 0; k <= n; ++k) {
            kel_vpoly* lower = block(k * part, (k + 1) * part, block_height, lower_fill(k));
            if (add(lower)) bar.push_back(lower);
            if (scale_form == tq_scale_form::checkerboard) {
                const kel_color* fill = lower_fill(k) == kel_color_black ? kel_color_white : kel_color_black;
                kel_vpoly* upper = block(k * part, (k + 1) * part, block_height, fill);
                if (add(upper)) bar.push_back(upper);
            }
        }
    }
    const bool single_middle = n == 0 && scale_middle_text;
    // The intermediate points that carry a label.
    std::vector<std::uint16_t> labelled;
    for (std::uint16_t k = label_step; k <= n; k = static_cast<std::uint16_t>(k + label_step)) labelled.push_back(k);
    const std::size_t label_count = 1 + (single_middle ? 0 : 1) + labelled.size();
    for (std::size_t i = 0; i < label_count; ++i) {
        kel_vtext* label = tq_page::make_text(nullptr, &scale_font, scale_color.color, h);
        if (add(label)) labels.push_back(label);
    }

    const std::uint16_t number =
        tq_page::add_group_layer(*view_, group, "drw_scale_layer_name", false, true, true, true);
    if (number == 0) return {};
    page_item(tq_page_item::scale).item_layer = number;
    if (!made || bar.empty() || labels.size() != label_count) return {};

    // The bar, in the view from here on.
    double top = 0;
    if (!blocks) {
        bar.front()->move_to({x0, y0, 0});
        top = bar.front()->bounds.max.y;
    } else {
        const std::size_t per_part = scale_form == tq_scale_form::checkerboard ? 2 : 1;
        for (std::uint16_t k = 0; k <= n; ++k) bar[k * per_part]->move_to({x0 + k * part, y0, 0});
        const double lower_top = bar.front()->bounds.max.y;
        for (std::uint16_t k = 0; per_part == 2 && k <= n; ++k)
            bar[k * per_part + 1]->move_to({x0 + k * part, lower_top, 0});
        top = per_part == 2 ? bar[1]->bounds.max.y : lower_top;
    }

    // The labels.
    const double y = top + f / 2;
    kel_string with_unit;
    bool texts_ok = format_scale_number(length, with_unit) && with_unit.append_text(" ", kel_charset_win);
    if (scale_unit.length() > 0) texts_ok = texts_ok && with_unit.append(&scale_unit);
    if (single_middle) {
        labels[0]->set_text(&with_unit);
        labels[0]->move_to_with_anchor(kel_anchor_baseline_centre, {x0 + length / 2 + h / 2, y, 0});
    } else {
        kel_string zero;
        texts_ok = format_scale_number(0.0, zero) && texts_ok;
        labels[0]->set_text(&zero);
        labels[0]->move_to_with_anchor(kel_anchor_baseline_right, {x0 + h / 2, y, 0});
        labels[1]->set_text(&with_unit);
        labels[1]->move_to_with_anchor(kel_anchor_baseline_left, {x0 + h / 2 + length, y, 0});
        for (std::size_t i = 0; i < labelled.size(); ++i) {
            const std::uint16_t k = labelled[i];
            kel_string value;
            texts_ok = format_scale_number(k * part, value) && texts_ok;
            labels[2 + i]->set_text(&value);
            labels[2 + i]->move_to_with_anchor(kel_anchor_baseline_centre, {x0 + h / 2 + k * part, y, 0});
        }
        // Left to right: the start, the intermediates, the end.
        std::vector<const kel_vtext*> row{labels[0]};
        for (std::size_t i = 2; i < labels.size(); ++i) row.push_back(labels[i]);
        row.push_back(labels[1]);
        for (std::size_t i = 1; i < row.size(); ++i)
            if (row[i]->bounds.min.x - row[i - 1]->bounds.max.x < h / 4) crowded = true;
    }
    (void)texts_ok;

    kel_bounds box = bar.front()->bounds;
    for (const kel_vect_object* o : bar) box.extend_to_bounds(o->bounds);
    for (const kel_vtext* t : labels) box.extend_to_bounds(t->bounds);
    box.min.x -= f;
    box.min.y -= f;
    box.max.x += f;
    box.max.y += f;
    if (square) square->fit_into_box(box);
    tq_page::set_group_box(*group, box);
    return box;
}
