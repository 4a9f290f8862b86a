/*
 * Distorts copies of the parent's polygons until their areas are nearly proportional to their
 * values, and draws the result beside the original map. A run takes the polygons, then alternates
 * measuring and deforming until a stop rule holds, and finally scales, marks and hands over the
 * shapes. The working lists share one index per polygon, and each deformation relies on the areas,
 * anchors and group box of the measurement just before it. Saving writes settings and results,
 * while loading here reads back only the three stop settings.
 */
#include "modules/area/cartog/mod_cartog.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <numbers>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "data/math/bw_label.h"
#include "engine/module/results_view.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "geometry/objects/vrect.h"
#include "modules/area/prj/legend_tree.h"

namespace {

// About 0.314; finish_deformation marks the polygons whose angle lies beyond it on either side.
constexpr double tenth_of_pi = std::numbers::pi / 10;
constexpr std::uint32_t most_passes = 1000;
// The delay is saved as a signed 32-bit integer, so a larger one would turn negative.
constexpr std::uint32_t longest_delay = INT32_MAX;

// The tolerance grows with the scale, so the same test serves maps in large and in small units.
bool nearly_zero(double value, double scale) { return std::fabs(value) <= std::fabs(scale) * kel_relative_tolerance; }

// The number of points of a polygon that are vertices: a closed polygon's
// closing point repeats its first.
std::uint32_t vertex_count(const kel_vpoly& polygon) {
    // A closed triangle stored as 4 points has 3 vertices; loops bounded by this count do not move
    // the closing point a second time.
    const std::uint32_t n = polygon.count();
    return polygon.is_closed() && n > 0 ? n - 1 : n;
}

}  // namespace

tq_mod_cartog::tq_mod_cartog(dg_mod_group* group)
    : tq_mod_prj(group), linear_(kel_make<kel_linear_info>()), box_plot_(kel_make<kel_bw_info>()) {
    set_codes(dg_family::representation, dg_module_type::cartogram);
    // The run uses both records without testing them, so a module that could not create them is
    // marked invalid here.
    if (!linear_ || !box_plot_ || !set_name(kel_message_text("mod_cartog_key"))) valid = false;
}

tq_mod_cartog::~tq_mod_cartog() = default;

void tq_mod_cartog::declare_ports() {
    tq_mod_prj::declare_ports();
    set_port_counts(dg_data_type::numeric, 1, 0);
    set_input_totals(1, 1);
}

void tq_mod_cartog::clear_results() {
    tq_mod_prj::clear_results();
    densities_.clear();
    // clear alone keeps the capacity; this asks for the memory to be given back as well.
    densities_.shrink_to_fit();
}

// ---- compute

bool tq_mod_cartog::compute() {
    progress = 0;
    // Taken before the polygons are copied, so the time limit covers that work too.
    const clock_type::time_point start = clock();
    polygons_.clear();
    clear_results();
    dens_stddev_ = mean_density_ = 0;
    iter_stop_ = 0;
    out_time_ = false;
    polygon_count_ = 0;
    dens_stddev_array_.clear();
    mean_density_array_.clear();
    quality_array_.clear();
    // Whatever way the run ends, the polygons not handed to the drawing
    // are freed with the list.
    struct release_polygons {
        std::vector<taken_polygon>& polygons;
        // Runs on every return and on an exception. After a successful run the entries are already
        // empty, because the drawing has taken their polygons.
        ~release_polygons() { polygons.clear(); }
    } release{polygons_};

    first_parent();
    tq_mod_gen* parent = parent_module_at_cursor();
    const tq_results_view in = parent ? parent->results() : tq_results_view();
    pass_on_map(in);
    pass_on_values(in);
    pass_on_flags(in);
    // Without a parent the calls above received a default view, and the run ends here with the
    // input message.
    if (!parent || !output_map || !output_entities || !output_values || !output_unavailable) {
        add_error("err_mod_input_not_set");
        return false;
    }
    kel_bounds map_box;
    // This box serves as the scale for the area test and later as the frame the cartogram is
    // fitted to.
    if (!output_map->members_box(map_box)) map_box = output_map->bounds;

    try {
        if (!take_polygons(in, map_box)) return false;
        if (is_stop_requested()) return false;
        // Pass k measures the map after k - 1 deformations. An iter_max of 30 therefore allows 30
        // deformations and 31 measurements, and iter_stop_ is then 30.
        for (std::uint32_t pass = 1;; ++pass) {
            if (!measure(pass)) return false;
            // The stop rules, in their order.
            bool stop = pass > iter_max || quality_stop <= linear_->quality();
            // The time is tested only when neither other rule holds, so out_time_ means that time
            // alone ended the run. The 64-bit product is needed because the longest delay in
            // milliseconds exceeds 32 bits.
            if (!stop && clock() - start > std::chrono::milliseconds(std::uint64_t(delay_sec) * 1000)) {
                out_time_ = true;
                stop = true;
            }
            if (stop) {
                iter_stop_ = static_cast<std::int32_t>(pass - 1);
                break;
            }
            deform();
            // deform returns early without a result when stopped; this test makes the half-moved
            // pass a failed run.
            if (is_stop_requested()) return false;
        }
        return finish_deformation(map_box);
    } catch (const std::bad_alloc&) {
        // The vectors report exhausted memory by throwing, which becomes an ordinary failed run
        // here.
        return false;
    }
}

bool tq_mod_cartog::take_polygons(const tq_results_view& in, const kel_bounds& map_box) {
    const tq_values_view values = in.values();
    const double scale = map_box.width() + map_box.height();
    value_sum_ = 0;
    // A tiny positive start keeps the division by the largest value in measure defined.
    largest_value_ = 1e-300;
    values_.clear();
    std::uint32_t p = 0;
    for (kel_vect_object* object : *output_map) {
        // The position advances for skipped and null members too, otherwise later objects would
        // get their neighbours' values.
        const tq_map_position at(++p);
        if (!object || !values.is_available(at) || !values.contains(at)) continue;
        const double v = values[at];
        // The negated comparison refuses values that are not numbers along with negative ones;
        // zero is accepted.
        if (!(v >= 0) || !object->get_id()) continue;
        // An object whose entity is another object is left out.
        if (object->get_entity() != object) continue;
        if (nearly_zero(object->compute_surface(), scale)) continue;
        kel_owned<kel_vpoly> polygon;
        if (object->is_rect()) {
            // A rectangle becomes a polygon because the deformation moves each corner on its own.
            polygon.reset(static_cast<const kel_vrect*>(object)->to_polygon());
            if (polygon) {
                polygon->set_id(object->get_id()->text);
                if (object->get_name()) polygon->set_name(object->get_name()->text);
            }
        } else if (object->is_poly() && object->is_closed() && !object->is_arrow()) {
            polygon.reset(static_cast<kel_vpoly*>(object->clone()));
        } else {
            // Other shapes, such as open lines and arrows, are left out without failing the run.
            continue;
        }
        // The shape was suitable, so a null polygon means the conversion or copy failed.
        if (!polygon) return false;
        if (const kel_gdata* data = object->get_data(); data && data->get_count() > 0) {
            polygon->set_data(data->values);
        }
        polygon->drop_cached_measures();
        polygon->set_stroke_color(kel_color_black);
        polygon->set_thickness(0);
        // Both lists grow together, so index i names the same polygon in each.
        polygons_.push_back({std::move(polygon), v});
        values_.push_back(v);
        value_sum_ += v;
        if (v > largest_value_) largest_value_ = v;
    }
    // Desired areas are shares of this sum, so it must not be zero. The test comes before the
    // count, so a single polygon with value 0 gets this message.
    if (value_sum_ == 0 && !polygons_.empty()) {
        add_error("err_mod_input_all_null");
        return false;
    }
    if (polygons_.size() < 2) {
        add_error("err_mod_input_not_set");
        return false;
    }

    const auto n = static_cast<std::uint32_t>(polygons_.size());
    polygon_count_ = n;
    densities_.assign(n, 0.0);
    areas_.assign(n, 0.0);
    anchors_.assign(n, kel_vector());
    kel_array* identifiers = linear_->identifiers();
    kel_array* names = linear_->names();
    identifiers->clear();
    names->clear();
    for (std::uint32_t i = 0; i < n; ++i) {
        const kel_vpoly& polygon = *polygons_[i].polygon;
        // These lists count from 1, the polygons from 0; a polygon without an identifier leaves
        // its place unset.
        if (const kel_gid* id = polygon.get_id()) (void)identifiers->set_string_copy(i + 1, id->text);
        if (const kel_gname* name = polygon.get_name()) (void)names->set_string_copy(i + 1, name->text);
    }
    // Both values carry over from one pass to the next, so they are reset once per run and not in
    // measure.
    size_error_ = 0;
    last_density_ = 0;
    return true;
}

bool tq_mod_cartog::measure(std::uint32_t pass) {
    const auto n = static_cast<std::uint32_t>(polygons_.size());
    total_area_ = largest_area_ = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        kel_vpoly& polygon = *polygons_[i].polygon;
        areas_[i] = polygon.compute_surface();
        anchors_[i] = polygon.get_anchor_point();
        total_area_ += areas_[i];
        largest_area_ = std::max(largest_area_, areas_[i]);
        if (is_stop_requested()) return false;
    }

    linear_->set_count(n);
    linear_->set_data(values_, areas_);
    linear_->set_series_names(kel_message_text("uid_tqcar_data_lab"), kel_message_text("uid_tqcar_surface_lab"));
    // The quality recorded below, the stop rule in compute and the final marking all read this
    // record, so it has to be computed anew after each deformation.
    if (!linear_->compute()) {
        add_error("err_mod_input_not_set");
        return false;
    }

    bool first = true;
    for (const taken_polygon& taken : polygons_) {
        // The box starts as the first polygon's own bounds, so that nothing but polygons enters
        // it.
        if (first)
            group_box_ = taken.polygon->bounds;
        else
            group_box_.extend_to_bounds(taken.polygon->bounds);
        first = false;
    }

    // Densities: value share over area share. A polygon without area keeps
    // no density of its own; the deviation counts the last one computed.
    double sum = 0;
    std::vector<double> used(n, 0.0);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (areas_[i] > 0 && largest_area_ > 0) {
            // Values 50 and 100 on areas 4 and 2 give densities 0.5 / 1 = 0.5 and 1 / 0.5 = 2,
            // with mean 1.25 and deviation 0.75.
            densities_[i] = (values_[i] / largest_value_) / (areas_[i] / largest_area_);
            sum += densities_[i];
            last_density_ = densities_[i];
        }
        // For a polygon without area this is the density computed last, which may come from the
        // previous pass when no earlier polygon in this one had an area.
        used[i] = last_density_;
    }
    mean_density_ = sum / double(n);
    double squares = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const double d = (areas_[i] > 0 ? densities_[i] : used[i]) - mean_density_;
        squares += d * d;
    }
    dens_stddev_ = std::sqrt(squares / double(n));
    (void)pass;
    // Each measurement adds one entry to all three lists, so they stay equally long and entry 0
    // describes the undeformed map.
    dens_stddev_array_.push_back(dens_stddev_);
    mean_density_array_.push_back(mean_density_);
    quality_array_.push_back(linear_->quality());
    return true;
}

// Moves every vertex by the summed push of all polygons, each acting as a circle of its own area
// around its anchor. Radii, masses and anchors stay fixed during the pass, so the order of the
// polygons does not matter and a vertex shared by neighbours shifts equally in both, which keeps
// common borders together.
void tq_mod_cartog::deform() {
    const auto n = static_cast<std::uint32_t>(polygons_.size());
    std::vector<double> radius(n), mass(n);
    // The previous pass's mean error enters the new sum; it is 0 on the first pass.
    double errors = size_error_;
    for (std::uint32_t i = 0; i < n; ++i) {
        const double desired = values_[i] / value_sum_ * total_area_;
        radius[i] = std::sqrt(areas_[i] / std::numbers::pi);
        // The mass is the radius the polygon should have less the one it has. With values 50 and
        // 100 on areas 4 and 2 the desired areas are 2 and 4, so the masses are about -0.33 and
        // +0.33: the first pulls vertices in, the second pushes them out.
        mass[i] = std::sqrt(desired / std::numbers::pi) - radius[i];
        const double low = std::min(desired, areas_[i]), high = std::max(desired, areas_[i]);
        // The ratio is at least 1, whichever area is larger. A zero area or zero desired area
        // would divide by zero, so it adds a small constant instead.
        errors += low > 0 ? high / low : 0.001;
    }
    size_error_ = errors / double(n);
    // Damps the step: a mean error of 2 lets vertices move a third of the summed push, and the
    // factor nears 1 as the error falls.
    const double reduction = 1 / (1 + size_error_);
    const double scale = group_box_.width() + group_box_.height();
    std::vector<std::uint8_t> acts(n);
    // A polygon with almost no radius exerts no force, which also keeps the division by r below
    // defined. Its own vertices are still moved by the others.
    for (std::uint32_t j = 0; j < n; ++j) acts[j] = !nearly_zero(radius[j], scale);

    for (std::uint32_t i = 0; i < n; ++i) {
        // Progress runs from 0 to 100 within each pass. Relaxed order is enough, since no other
        // data depends on this number.
        progress.store(double(i + 1) / double(n) * 100, std::memory_order_relaxed);
        kel_vpoly& polygon = *polygons_[i].polygon;
        if (polygon.count() != 1) {
            const std::uint32_t vertices = vertex_count(polygon);
            for (std::uint32_t q = 0; q < vertices; ++q) {
                const kel_vector p = polygon.get_point(q);
                double dx = 0, dy = 0;
                for (std::uint32_t j = 0; j < n; ++j) {
                    if (!acts[j]) continue;
                    const double vx = p.x - anchors_[j].x, vy = p.y - anchors_[j].y;
                    const double d = std::sqrt(vx * vx + vy * vy);
                    // A vertex on the anchor has no direction to be pushed in
                    // (and the force there is 0).
                    if (nearly_zero(d, scale)) continue;
                    const double r = radius[j];
                    double force;
                    if (r < d) {
                        // Outside the circle the push fades with distance: mass 0.3, radius 1 and
                        // distance 2 give 0.15.
                        force = mass[j] * r / d;
                    } else {
                        const double k = d / r;
                        // Inside the circle the factor rises from 0 at the anchor to 1 at the
                        // edge, where it meets the outer formula without a jump; halfway it is
                        // 0.25 * 2.5 = 0.625.
                        force = mass[j] * k * k * (4 - 3 * k);
                    }
                    // Dividing by d makes the offset a unit direction away from the anchor, so the
                    // sign of the mass decides between pushing and pulling.
                    dx += force * vx / d;
                    dy += force * vy / d;
                }
                (void)polygon.set_point(q, kel_vector(p.x + reduction * dx, p.y + reduction * dy, p.z));
            }
        }
        // The vertices have moved, and the next measurement builds the group box from these
        // bounds.
        polygon.recompute_bounds();
        if (is_stop_requested()) return;
    }
}

bool tq_mod_cartog::finish_deformation(const kel_bounds& map_box) {
    const auto n = static_cast<std::uint32_t>(polygons_.size());
    const double w0 = map_box.width();
    bool first = true;
    kel_bounds box;
    for (const taken_polygon& taken : polygons_) {
        taken.polygon->recompute_bounds();
        if (first)
            box = taken.polygon->bounds;
        else
            box.extend_to_bounds(taken.polygon->bounds);
        first = false;
    }
    // Each axis scaled on its own into the map's box, then moved right.
    const double sx = box.width() > 0 ? map_box.width() / box.width() : 1;
    // A flat box keeps factor 1 instead of dividing by zero. Both factors are the same for all
    // polygons, so the proportions between their areas survive the stretching.
    const double sy = box.height() > 0 ? map_box.height() / box.height() : 1;
    // For a map from 0 to 100 the cartogram starts at 120, which leaves a gap of a fifth of the
    // map's width.
    const double left = map_box.min.x + 1.2 * w0;
    for (const taken_polygon& taken : polygons_) {
        kel_vpoly& polygon = *taken.polygon;
        const std::uint32_t vertices = vertex_count(polygon);
        for (std::uint32_t q = 0; q < vertices; ++q) {
            const kel_vector p = polygon.get_point(q);
            (void)polygon.set_point(
                q, kel_vector(left + (p.x - box.min.x) * sx, map_box.min.y + (p.y - box.min.y) * sy, p.z));
        }
        polygon.recompute_bounds();
    }

    // Marking by the angles of the last measured pass.
    const std::span<const double> angles = linear_->angles();
    kel_ghatch hatch;
    // The hatch follows the map's width: 700 units give 10.
    hatch.add_line1(static_cast<float>(w0 / 70));
    hatch.add_line1(0.0f);
    const kel_color* too_large = kel_color_pool_get_rgb(200, 200, 250);
    const kel_color* too_small = kel_color_pool_get_rgb(250, 200, 200);
    for (std::uint32_t i = 0; i < n && i < angles.size(); ++i) {
        // An angle of 0.5 takes the first colour and -0.5 the second; at 0.1 the polygon keeps its
        // own style.
        const kel_color* colour = angles[i] > tenth_of_pi ? too_large : angles[i] < -tenth_of_pi ? too_small : nullptr;
        if (!colour) continue;
        kel_vpoly& polygon = *polygons_[i].polygon;
        polygon.set_hatch(45, 45, hatch.desc_list1, hatch.desc_list1, 0);
        polygon.set_fill_color(colour);
        polygon.set_stroke_color(colour);
    }

    // The box plot of the final densities, its exceptions named.
    box_plot_->reset(n);
    box_plot_->set_unavail_count(0);
    // A box plot that cannot be computed does not fail the run; the exceptions are just not named.
    if (box_plot_->compute_box_plot(densities_)) {
        const std::span<const std::uint32_t> positions = box_plot_->exception_positions();
        for (std::uint32_t e = 0; e < positions.size(); ++e) {
            // The positions index the polygons from 0 and are checked before use, while the names
            // are stored from 1.
            if (positions[e] >= n) continue;
            kel_string text;
            (void)kel_bw_object_label(polygons_[positions[e]].polygon.get(), text);
            (void)box_plot_->exception_names()->set_string_copy(e + 1, &text);
        }
    }

    // The drawing takes the polygons.
    kel_vect_list* drawing = map_drawing();
    for (taken_polygon& taken : polygons_) {
        // Ownership passes only after a successful append. On failure this polygon and those after
        // it still belong to the list and are freed with it, while the earlier ones stay in the
        // drawing.
        if (!drawing->append_object(taken.polygon.get())) return false;
        (void)taken.polygon.release();
    }
    drawing->update_bounds();
    return true;
}

// ---- parameters

kel_data_tree* tq_mod_cartog::save_parameters() {
    // The tree is owned here until the final release, so each early return frees whatever was
    // built.
    kel_owned<kel_data_tree> root(tq_mod_prj::save_parameters());
    if (!root) return nullptr;
    auto put_list = [&](const char* key, const std::vector<double>& values) {
        kel_data_tree* list = tq_tree_put_list(root.get(), key, kel_dt_double_list);
        if (!list) return false;
        for (double v : values) {
            // The item is released only once the list has accepted it; until then a failure frees
            // it here.
            kel_owned<kel_data_tree> item(kel_create<kel_data_tree>());
            if (!item || !item->set_double(v) || !list->add_child(item.get())) return false;
            (void)item.release();
        }
        return true;
    };
    kel_owned<kel_data_tree> linear = linear_->to_data_tree();
    if (!linear) return nullptr;
    linear->set_name("linear");
    // Adding the linear record comes last in the chain, so a failure in any earlier step leaves it
    // with its local owner and it is freed once.
    const bool ok =
        root->set_child_integer("delay_sec", static_cast<std::int32_t>(delay_sec)) &&
        root->set_child_double("quality_stop", quality_stop) && root->set_child_double("dens_stddev", dens_stddev_) &&
        root->set_child_integer("iter_max", static_cast<std::int32_t>(iter_max)) &&
        root->set_child_double("mean_density", mean_density_) && root->set_child_boolean("out_time", out_time_) &&
        root->set_child_integer("iter_stop", iter_stop_) && root->add_child(linear.get());
    if (!ok) return nullptr;
    (void)linear.release();
    if (!put_list("dens_stddev_array", dens_stddev_array_) || !put_list("mean_density_array", mean_density_array_) ||
        !put_list("quality_array", quality_array_))
        return nullptr;
    return root.release();
}

bool tq_mod_cartog::load_parameters(kel_data_tree* tree) {
    if (!tree) return false;
    (void)tq_mod_prj::load_parameters(tree);
    // A key that is missing or of another type leaves the current setting in place.
    if (kel_data_tree* c = kel_dt_typed_child(tree, "delay_sec", kel_dt_integer)) {
        // A negative delay read from a document is no delay of 68 years.
        const std::int32_t v = c->get_integer();
        delay_sec = v < 1 ? 1u : static_cast<std::uint32_t>(v);
    }
    if (kel_data_tree* c = kel_dt_typed_child(tree, "quality_stop", kel_dt_double)) quality_stop = c->get_double();
    if (kel_data_tree* c = kel_dt_typed_child(tree, "iter_max", kel_dt_integer))
        iter_max = static_cast<std::uint32_t>(c->get_integer());
    delay_sec = std::clamp(delay_sec, 1u, longest_delay);
    // Tested before the clamp, because every comparison with such a value is false and std::clamp
    // would return it unchanged.
    if (std::isnan(quality_stop)) quality_stop = 0.8;
    quality_stop = std::clamp(quality_stop, 0.01, 1.0);
    if (iter_max == 0) iter_max = 1;
    // A negative count, which the cast turned into a very large unsigned number, also ends at this
    // limit.
    if (iter_max > most_passes) iter_max = most_passes;
    return true;
}

// ---- web map

bool tq_mod_cartog::export_web_map(const dg_mod_gen* view, kel_data_tree* module_tree, kel_data_tree* web_tree,
                                   tq_web_maps* maps, const kel_path* folder, std::uint16_t map_number,
                                   const kel_string* base_name) {
    // An empty drawing and a missing "representations" node are both refused before the base
    // export runs, so neither case leaves a partial contribution.
    if (!map_drawing() || map_drawing()->count() == 0) return false;
    kel_data_tree* representations = web_tree ? web_tree->find_child_named("representations") : nullptr;
    if (!representations) return false;
    if (!tq_mod_prj::export_web_map(view, module_tree, web_tree, maps, folder, map_number, base_name)) return false;
    kel_data_tree* layer = find_web_layer(view, web_tree);
    if (!layer || !layer->set_child_boolean("showLegend", 0) || !layer->set_child_boolean("mouseOver", 1)) return false;
    // A representation already in the web tree is kept, and no second one is added.
    if (find_web_representation(web_tree)) return true;
    kel_data_tree* representation = tq_tree_append_node(representations, "representation", kel_dt_untyped_list);
    kel_data_tree* line = nullptr;
    kel_data_tree* inside = nullptr;
    // The chain stops at the first failure, and each child node is created only after the steps
    // before it succeeded, so the pointers are set before they are used.
    return representation && representation->set_child_string("name", get_name()) &&
           representation->set_child_text("type", "stroke", kel_charset_win) &&
           (line = tq_tree_append_node(representation, "stroke", kel_dt_untyped_list)) &&
           line->set_child_boolean("active", 1) && line->set_child_integer("alpha", 100) &&
           line->set_child_text("color", "000000", kel_charset_win) &&
           (inside = tq_tree_append_node(representation, "fill", kel_dt_untyped_list)) &&
           inside->set_child_boolean("active", 1) && inside->set_child_integer("alpha", 100) &&
           inside->set_child_text("color", "FFFFFF", kel_charset_win);
}

// Two counties, the right one swollen.
const char* const* tq_mod_cartog::icon_picture() {
    // An XPM picture: the first string gives 24 columns, 24 rows, 4 colours and 1 character per
    // pixel. The four colour lines and the 24 rows must agree with it when the drawing is changed.
    static const char* const picture[] = {"24 24 4 1",
                                          "  c None",
                                          ". c #404040",
                                          "a c #F4F0E8",
                                          "b c #C8C8FA",
                                          "                        ",
                                          "                        ",
                                          "            ........    ",
                                          "           .bbbbbbbb.   ",
                                          "  ......  .bbbbbbbbbb.  ",
                                          "  .aaaa. .bbbbbbbbbbbb. ",
                                          "  .aaaa..bbbbbbbbbbbbb. ",
                                          "  .aaaa..bbbbbbbbbbbbb. ",
                                          "  .aaaa..bbbbbbbbbbbbb. ",
                                          "  .aaaa..bbbbbbbbbbbbb. ",
                                          "  .aaaa..bbbbbbbbbbbbb. ",
                                          "  .aaaa..bbbbbbbbbbbbb. ",
                                          "  .aaaa..bbbbbbbbbbbbb. ",
                                          "  .aaaa..bbbbbbbbbbbbb. ",
                                          "  .aaaa..bbbbbbbbbbbbb. ",
                                          "  .aaaa. .bbbbbbbbbbbb. ",
                                          "  ......  .bbbbbbbbbb.  ",
                                          "           .bbbbbbbb.   ",
                                          "            ........    ",
                                          "                        ",
                                          "                        ",
                                          "                        ",
                                          "                        ",
                                          "                        ",
                                          nullptr};
    return picture;
}
