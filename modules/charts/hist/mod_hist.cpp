#include "modules/charts/hist/mod_hist.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <type_traits>

#include "base/containers/list_view.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vect_object.h"
#include "geometry/objects/vgroup.h"
#include "geometry/objects/vpoly.h"
#include "geometry/objects/vrect.h"
#include "modules/area/prj/class_fills.h"
#include "modules/area/prj/legend_tree.h"

tq_mod_hist::tq_mod_hist(dg_mod_group* group)
    : tq_mod_prj(group),
      fills_(kel_make<kel_list>()),
      stroke_(kel_make<kel_gstroke>()),
      text_color_(kel_make<kel_gstroke>()),
      title_(kel_make<kel_string>()),
      font_(kel_make<kel_string>(tq_default_font)),
      prop_title_(kel_make<kel_string>()) {
    set_codes(dg_family::representation, dg_module_type::histograms);
    unavailable_owned = true;
    if (!fills_ || !stroke_ || !text_color_ || !title_ || !font_ || !prop_title_ ||
        !set_name(kel_message_text("mod_hist_key")) || !title_->assign(get_name()) || !prop_title_->assign(get_name()))
        valid = false;
}

tq_mod_hist::~tq_mod_hist() { clear_fills(); }

void tq_mod_hist::clear_fills() { tq_discard_fills(fills_.get()); }

bool tq_mod_hist::append_fill(const kel_gfill& fill) { return tq_append_fill_copy(fills_.get(), fill); }

void tq_mod_hist::declare_ports() {
    tq_mod_prj::declare_ports();
    set_port_counts(dg_data_type::numeric, 0, dg_unlimited);
    set_input_totals(1, static_cast<std::uint16_t>(dg_max_parents));
}

void tq_mod_hist::clear_results() {
    tq_mod_prj::clear_results();
    inputs_.clear();
    input_values_.clear();
    largest_ = 0.0;
}

std::vector<kel_vector> tq_mod_hist::scale_points(bool horizontal, std::uint32_t n, double w, double reference) {
    std::vector<kel_vector> points;
    points.reserve(16);
    const double base = double(n) * w;
    if (!horizontal) {
        for (int i = 4; i >= 0; --i) {
            const double y = i * reference / 4;
            points.emplace_back(0.0, y);
            points.emplace_back(-w / 2, y);
            points.emplace_back(0.0, y);
        }
        points.emplace_back(base, 0.0);
    } else {
        points.emplace_back(0.0, base);
        for (int i = 0; i <= 4; ++i) {
            const double x = i * reference / 4;
            points.emplace_back(x, 0.0);
            points.emplace_back(x, -w / 2);
            points.emplace_back(x, 0.0);
        }
    }
    return points;
}

namespace {

// A closed polygon, a point or a rectangle.
bool chartable(const kel_vect_object* object) {
    return object && ((object->is_poly() && object->is_closed()) || object->is_point() || object->is_rect());
}

// Puts the parent cursor back where it was, on every way out.
class cursor_keeper {
public:
    explicit cursor_keeper(kel_graph& node) : node_(node), at_(node.parent_cursor()) {}
    ~cursor_keeper() { (void)node_.set_parent_cursor(at_); }
    cursor_keeper(const cursor_keeper&) = delete;
    cursor_keeper& operator=(const cursor_keeper&) = delete;

private:
    kel_graph& node_;
    kel_list_node* at_;
};

// Groups that have not reached the drawing yet, disposed of on the way out.
struct pending_groups {
    std::vector<kel_vect_object*> groups;
    ~pending_groups() {
        for (kel_vect_object* g : groups) kel_object::discard(g);
    }
};

}  // namespace

bool tq_mod_hist::compute() {
    progress = 0;
    clear_results();
    cursor_keeper keep_cursor(*this);

    first_parent();
    tq_mod_gen* first = parent_module_at_cursor();
    const tq_results_view head = first ? first->results() : tq_results_view();
    pass_on_map(head);
    if (!first || !output_map || !output_entities) {
        add_error("err_mod_input_not_set");
        return false;
    }
    const std::uint32_t objects = output_map->count();
    output_unavailable = new_array<std::uint8_t>(objects);
    if (!output_unavailable && objects) return false;
    unavailable_count = objects;

    // Every input on the very same map, with a value and a flag for each of
    // its objects; the flags are OR-ed, a value that is not a finite number
    // flags its position too.
    for (tq_mod_gen* parent : parent_modules()) {
        const tq_results_view in = parent ? parent->results() : tq_results_view();
        const tq_values_view values = in.values();
        if (!parent || in.map().list() != output_map || !values.filled() || !values.has_flags() ||
            values.size() < objects || values.flag_count() < objects) {
            add_error("err_mod_input_not_set");
            return false;
        }
        try {
            inputs_.push_back(parent);
            input_values_.push_back(values.data());
        } catch (const std::bad_alloc&) {
            return false;
        }
        const std::span<const std::uint8_t> flags = values.flags();
        for (std::uint32_t i = 0; i < objects; ++i)
            if (flags[i] != 0 || !std::isfinite(values[i])) output_unavailable[i] = 1;
    }
    if (inputs_.empty()) {
        add_error("err_mod_input_not_set");
        return false;
    }

    // The map objects by position.
    std::vector<kel_vect_object*> by_position;
    try {
        by_position.reserve(objects);
        for (kel_vect_object* object : *output_map) by_position.push_back(object);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::uint32_t available = 0;
    std::uint32_t eligible = 0;
    for (std::uint32_t i = 0; i < objects; ++i) {
        if (output_unavailable[i]) continue;
        ++available;
        if (chartable(by_position[i])) ++eligible;
    }
    if (available == 0) {
        add_error("err_mod_input_all_unavail");
        return false;
    }
    if (eligible == 0) {
        add_error("err_map_all_lines");
        return false;
    }
    double m = -1e30;
    for (const double* values : input_values_)
        for (std::uint32_t i = 0; i < objects; ++i)
            if (!output_unavailable[i]) m = std::max(m, std::fabs(values[i]));
    if (m == 0) {
        add_error("err_mod_input_all_null");
        return false;
    }
    largest_ = m;

    const auto n = static_cast<std::uint32_t>(inputs_.size());
    (void)tq_adapt_fill_list(*fills_, n, tq_fill_completion::class_colours, false);
    if (is_auto_size) {
        const double extent = std::max(output_map->bounds.width(), output_map->bounds.height());
        max_size = extent / 20;
        width = max_size * 0.25;
        is_max_size = true;
    }
    if (is_max_size) value = m;

    std::uint32_t charted = 0;
    for (const tq_entity entity : tq_entities_view(output_entities)) {
        const tq_map_position at = entity.position;
        if (at.names_object() && at.number() <= objects && !output_unavailable[at.index()] &&
            chartable(by_position[at.index()]))
            ++charted;
    }
    const double total = charted ? double(charted) * n : 1000000.0;

    std::vector<const kel_gfill*> fills(n, nullptr);
    for (std::uint32_t k = 0; k < n; ++k) fills[k] = tq_fill_at(fills_.get(), k + 1);
    const double w = width;
    const bool proportional = is_max_size;
    const double length_scale = proportional ? max_size / m : (value == 0 ? 0.0 : max_size / value);
    // The scale's reference length: that of the longest bar.
    const bool scaled = has_scale && (proportional || value != 0);
    const double reference = proportional ? max_size : m * max_size / value;
    const std::vector<kel_vector> scale =
        scaled ? scale_points(is_horizontal, n, w, reference) : std::vector<kel_vector>();

    pending_groups pending;
    std::vector<double> areas;
    try {
        pending.groups.reserve(charted);
        areas.reserve(charted);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::uint32_t bars = 0;
    for (const tq_entity entity : tq_entities_view(output_entities)) {
        if (is_stop_requested()) return false;
        const tq_map_position at = entity.position;
        if (!at.names_object() || at.number() > objects || output_unavailable[at.index()]) continue;
        kel_vect_object* object = by_position[at.index()];
        if (!chartable(object)) continue;
        kel_owned<kel_vgroup> group = kel_make<kel_vgroup>();
        if (!group) return false;
        const kel_vector anchor = object->get_centroid();
        for (std::uint32_t k = 0; k < n; ++k) {
            progress.store(double(++bars) / total * 100.0, std::memory_order_relaxed);
            const double length = input_values_[k][at.index()] * length_scale;
            const double low = std::min(length, 0.0);
            const double offset = double(k) * w;
            kel_owned<kel_vrect> bar = kel_make<kel_vrect>();
            if (!bar) return false;
            bar->set_box(is_horizontal ? kel_bounds({low, offset}, {low + std::fabs(length), offset + w})
                                       : kel_bounds({offset, low}, {offset + w, low + std::fabs(length)}));
            if (has_stroke) {
                bar->set_stroke_color(stroke_->color);
                bar->set_thickness(0.0);
                if (stroke_->has_dash) bar->set_dash(stroke_->desc_list);
            }
            if (const kel_gfill* fill = fills[k]) {
                bar->set_fill_color(fill->color);
                if (fill->has_hatch)
                    bar->set_hatch(fill->angle1, fill->angle2, fill->desc_list1, fill->desc_list2, fill->is_weft);
            }
            if (!group->append(bar.get())) return false;
            (void)bar.release();
            if (is_stop_requested()) return false;
        }
        if (scaled) {
            kel_owned<kel_vpoly> line = kel_make<kel_vpoly>();
            double pairs[32];
            for (std::size_t i = 0; i < scale.size(); ++i) {
                pairs[2 * i] = scale[i].x;
                pairs[2 * i + 1] = scale[i].y;
            }
            if (!line || !line->add_points_xy(pairs, static_cast<std::uint32_t>(scale.size()))) return false;
            line->set_stroke_color(stroke_->color);
            line->set_thickness(0.0);
            if (!group->append(line.get())) return false;
            (void)line.release();
        }
        group->move_centre_to(anchor + prj_delta);
        if (const kel_gid* id = object->get_id()) group->set_id(id->text);
        if (const kel_gname* name = object->get_name()) group->set_name(name->text);
        const kel_bounds& box = static_cast<const kel_vect_object&>(*group).bounds;
        areas.push_back(box.width() * box.height());
        pending.groups.push_back(group.release());
    }

    // Larger boxes first.
    std::vector<std::uint32_t> order(pending.groups.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return areas[a] > areas[b]; });
    std::vector<kel_vect_object*> sorted(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) sorted[i] = pending.groups[order[i]];
    pending.groups.swap(sorted);
    kel_vect_list* drawing = map_drawing();
    if (!drawing) return false;
    for (std::size_t i = 0; i < pending.groups.size(); ++i) {
        if (!drawing->append(pending.groups[i])) {
            // The drawing owns those appended; the rest go with the list.
            pending.groups.erase(pending.groups.begin(), pending.groups.begin() + static_cast<std::ptrdiff_t>(i));
            return false;
        }
    }
    pending.groups.clear();
    if (show_caption) build_legend();
    return true;
}

// ---- parameters

kel_data_tree* tq_mod_hist::save_parameters() {
    kel_owned<kel_data_tree> root(tq_mod_prj::save_parameters());
    if (!root) return nullptr;
    kel_data_tree* r = root.get();
    auto put_stroke = [r](const char* key, const kel_gstroke* stroke) {
        kel_data_tree* node = r->child_for(key);
        return node && node->set_stroke(stroke);
    };
    bool ok = r->set_child_boolean("is_horizontal", is_horizontal) && r->set_child_boolean("has_scale", has_scale) &&
              r->set_child_vector("prj_delta", prj_delta) && r->set_child_boolean("is_auto_size", is_auto_size) &&
              r->set_child_boolean("is_max_size", is_max_size) && r->set_child_double("max_size", max_size) &&
              r->set_child_double("value", value) && r->set_child_double("width", width);
    kel_data_tree* fills = ok ? tq_tree_put_list(r, "fill_list", kel_dt_fill_list) : nullptr;
    if (!fills) return nullptr;
    for (const kel_gfill* fill : kel_list_view<kel_gfill>(fills_.get())) {
        kel_data_tree* entry = tq_tree_append_node(fills, "?", kel_dt_none);
        if (!entry || !entry->set_fill(fill)) return nullptr;
    }
    ok = put_stroke("stroke", stroke_.get()) && r->set_child_boolean("has_stroke", has_stroke) &&
         r->set_child_boolean("prj_show_caption", show_caption) &&
         r->set_child_string("prj_title_string", title_.get()) && r->set_child_boolean("is_prec_auto", is_prec_auto) &&
         r->set_child_integer("prj_precision_before", precision_before) &&
         r->set_child_integer("prj_precision_after", precision_after) && r->set_child_integer("halign", halign) &&
         r->set_child_integer("col_nb", col_nb) && put_stroke("text_color", text_color_.get()) &&
         r->set_child_boolean("has_back_square", back_square) && r->set_child_boolean("right_pos", right_pos) &&
         r->set_child_string("caption_font", font_.get()) &&
         r->set_child_boolean("caption_auto_height", caption_auto_height) &&
         r->set_child_double("caption_height", caption_height) &&
         r->set_child_integer("caption_space", caption_space) && r->set_child_string("prop_title", prop_title_.get()) &&
         r->set_child_boolean("empty_symb", empty_symb) && r->set_child_integer("prj_steps", prj_steps) &&
         r->set_child_boolean("is_auto_values", is_auto_values);
    kel_data_tree* values = ok ? tq_tree_put_list(r, "user_values", kel_dt_double_list) : nullptr;
    if (!values) return nullptr;
    for (const double v : user_values) {
        kel_data_tree* entry = tq_tree_append_node(values, "?", kel_dt_none);
        if (!entry || !entry->set_double(v)) return nullptr;
    }
    ok = r->set_child_boolean("class_invert", class_invert) &&
         r->set_child_boolean("prj_is_auto_strings", auto_strings) &&
         tq_put_owned_texts(r, "prj_user_string", user_strings_) &&
         r->set_child_integer("elem_nb", static_cast<std::int32_t>(parent_count()));
    return ok ? root.release() : nullptr;
}

bool tq_mod_hist::load_parameters(kel_data_tree* tree) {
    if (!tree) return false;
    clear_fills();
    user_values.clear();
    (void)tq_mod_prj::load_parameters(tree);

    auto read_boolean = [&](const char* key, bool& field) {
        if (kel_data_tree* c = kel_dt_typed_child(tree, key, kel_dt_boolean)) field = c->get_boolean() != 0;
    };
    // Whole numbers are read wide and clamped by the caller before they
    // are narrowed.
    auto read_integer = [&](const char* key, std::int64_t& field) {
        if (kel_data_tree* c = kel_dt_typed_child(tree, key, kel_dt_integer)) field = c->get_integer();
    };
    // A document's text can hold "nan" or "inf": such numbers are ignored.
    auto read_double = [&](const char* key, double& field) {
        kel_data_tree* c = kel_dt_typed_child(tree, key, kel_dt_double);
        if (c && std::isfinite(c->get_double())) field = c->get_double();
    };
    auto read_stroke = [&](const char* key, kel_gstroke& field) {
        kel_data_tree* c = kel_dt_typed_child(tree, key, kel_dt_stroke);
        if (c && c->stroke_value()) (void)field.assign(c->stroke_value());
    };
    auto read_string = [&](const char* key, kel_string& field) {
        kel_data_tree* c = kel_dt_typed_child(tree, key, kel_dt_string);
        if (c && c->get_string()) (void)field.assign(c->get_string());
    };

    read_boolean("is_horizontal", is_horizontal);
    read_boolean("has_scale", has_scale);
    if (kel_data_tree* c = kel_dt_typed_child(tree, "prj_delta", kel_dt_vector)) {
        const kel_vector* v = c->vector_value();
        if (v && std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z)) prj_delta = *v;
    }
    read_boolean("is_auto_size", is_auto_size);
    read_boolean("is_max_size", is_max_size);
    read_double("max_size", max_size);
    read_double("value", value);
    read_double("width", width);
    kel_data_tree* fills = tree->find_child_named("fill_list");
    if (fills && (fills->is_type(kel_dt_fill_list) || fills->is_type(kel_dt_untyped_list))) {
        for (std::uint32_t i = 1; i <= fills->child_count(); ++i) {
            const kel_gfill* fill = fills->child_at(i)->fill_value();
            if (fill && !append_fill(*fill)) break;
        }
    }
    read_stroke("stroke", *stroke_);
    read_boolean("has_stroke", has_stroke);
    read_boolean("prj_show_caption", show_caption);
    read_string("prj_title_string", *title_);
    read_boolean("is_prec_auto", is_prec_auto);
    std::int64_t before = precision_before, after = precision_after, align = halign, columns = col_nb,
                 space = caption_space, steps = prj_steps;
    read_integer("prj_precision_before", before);
    read_integer("prj_precision_after", after);
    read_integer("halign", align);
    read_integer("col_nb", columns);
    read_stroke("text_color", *text_color_);
    read_boolean("has_back_square", back_square);
    read_boolean("right_pos", right_pos);
    read_string("caption_font", *font_);
    read_boolean("caption_auto_height", caption_auto_height);
    read_double("caption_height", caption_height);
    read_integer("caption_space", space);
    read_string("prop_title", *prop_title_);
    read_boolean("empty_symb", empty_symb);
    read_integer("prj_steps", steps);
    read_boolean("is_auto_values", is_auto_values);
    if (kel_data_tree* list = kel_dt_typed_child(tree, "user_values", kel_dt_double_list)) {
        for (std::uint32_t i = 1; i <= list->child_count(); ++i) {
            const double v = list->child_at(i)->get_double();
            if (std::isfinite(v)) user_values.push_back(v);
        }
    }
    read_boolean("class_invert", class_invert);
    read_boolean("prj_is_auto_strings", auto_strings);
    tq_read_owned_texts(tree, "prj_user_string", user_strings_);

    halign = align >= 1 && align <= 3 ? static_cast<std::int32_t>(align) : 0;
    if (is_auto_size) is_max_size = true;
    if (!(max_size > 0)) {
        max_size = 0;
        is_auto_size = true;
    }
    if (!(width > 0)) {
        width = 0;
        is_auto_size = true;
    }
    precision_before = static_cast<std::int16_t>(std::clamp<std::int64_t>(before, 1, 10));
    precision_after = static_cast<std::int16_t>(std::clamp<std::int64_t>(after, 0, 10));
    if (!(caption_height > 0)) {
        caption_height = 0;
        caption_auto_height = true;
    }
    caption_space = space >= 0 && space <= 2 ? static_cast<std::uint16_t>(space) : 1;
    // A column count of 0 would reach the legend's layout, which divides
    // by it.
    col_nb = static_cast<std::uint16_t>(std::clamp<std::int64_t>(columns, 1, 12));
    prj_steps = static_cast<std::uint16_t>(std::clamp<std::int64_t>(steps, 0, 12));
    return true;
}
