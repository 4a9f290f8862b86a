/*
 * Builds the 3D scene of an elevation map, either as prisms raised over closed polygons or as
 * cells whose corners are raised to averaged values, and adds it to the map drawing. Both builders
 * walk the output map, collect world-space polygons in a scene_list and hand that list to
 * tq_scene_3d::draw. Draw places the camera from the box of the whole scene, so projection can
 * start only when the list is complete. It then projects, sorts by depth, flattens and gives the
 * polygons to the drawing. Map positions count from 1, and 0 stands for no neighbour. A stop
 * request ends the walk and makes the builder return false.
 */
#include "modules/labels/elevation/scene_3d.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "data/math/bw_info.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "geometry/objects/vtext.h"
#include "modules/labels/elevation/mod_3d.h"

// ---- the building blocks

int tq_mod_3d_depth_compare(const kel_vect_object& a, const kel_vect_object& b) {
    // Orders by the near end of the z range first and by its far end on a tie, so two objects
    // compare equal only when both limits match. With ranges 2 to 5 and 2 to 7, the first sorts
    // before the second.
    if (a.bounds.min.z < b.bounds.min.z) return -1;
    if (a.bounds.min.z > b.bounds.min.z) return 1;
    if (a.bounds.max.z < b.bounds.max.z) return -1;
    if (a.bounds.max.z > b.bounds.max.z) return 1;
    return 0;
}

// Finds neighbours by rounding each cell's centre to whole steps from the centre of the first
// cell, whose width and height are the grid pitch. If there are no cells, or the first one has no
// positive size, no neighbour is recorded. With a first cell 10 by 10 centred on (5, 5), a cell
// centred on (25, 15) gets column 2, row 1.
tq_grid_lattice::tq_grid_lattice(std::span<const kel_bounds> cells) {
    table_.assign(cells.size() * 8, 0);
    if (cells.empty()) return;
    const double side_x = cells[0].width();
    const double side_y = cells[0].height();
    if (!(side_x > 0) || !(side_y > 0)) return;
    const double x0 = (cells[0].min.x + cells[0].max.x) / 2;
    const double y0 = (cells[0].min.y + cells[0].max.y) / 2;
    // Keeps the rounded indices, and those one step beyond, inside the 32 bits that key() gives
    // each of them; larger ones would be cut and collide.
    constexpr double far = 1e9;
    const auto key = [](std::int64_t i, std::int64_t j) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(i)) << 32) | static_cast<std::uint32_t>(j);
    };
    std::vector<std::int64_t> is(cells.size()), js(cells.size());
    std::vector<bool> placed(cells.size(), false);
    std::unordered_map<std::uint64_t, std::uint32_t> at;
    at.reserve(cells.size());
    for (std::size_t c = 0; c < cells.size(); ++c) {
        const double fi = ((cells[c].min.x + cells[c].max.x) / 2 - x0) / side_x;
        const double fj = ((cells[c].min.y + cells[c].max.y) / 2 - y0) / side_y;
        // The negated tests also reject NaN, for which each comparison is false. A skipped cell
        // keeps its eight zeros and is nobody's neighbour.
        if (!(cells[c].width() > 0) || !(cells[c].height() > 0) || !(std::fabs(fi) < far) || !(std::fabs(fj) < far))
            continue;
        is[c] = std::llround(fi);
        js[c] = std::llround(fj);
        placed[c] = true;
        // The first cell at a place keeps it.
        at.emplace(key(is[c], js[c]), static_cast<std::uint32_t>(c + 1));
    }
    // The column in this table is the slot in table_, so its order must agree with the side values
    // by which tq_corner_mean indexes the result. The first four share an edge with the cell, the
    // last four a corner.
    static constexpr int offsets[8][2] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}, {-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    for (std::size_t c = 0; c < cells.size(); ++c) {
        if (!placed[c]) continue;
        for (int s = 0; s < 8; ++s) {
            const auto found = at.find(key(is[c] + offsets[s][0], js[c] + offsets[s][1]));
            if (found != at.end()) table_[c * 8 + s] = found->second;
        }
    }
}

// Returns eight positions, valid as long as the lattice lives. Position 0 or one past the last
// cell gets eight zeros, so the caller needs no null test.
const std::uint32_t* tq_grid_lattice::neighbours(std::uint32_t position) const {
    static constexpr std::uint32_t none[8] = {};
    if (position == 0 || std::size_t(position) * 8 > table_.size()) return none;
    return table_.data() + std::size_t(position - 1) * 8;
}

// Averages the cell's own value with those neighbours at corner k that the view contains; absent
// ones lower the divisor instead of counting as zero. An own value of 10 with present neighbours
// 20 and 30 gives 60 / 3 = 20. With no neighbour the result is v itself.
double tq_corner_mean(double v, const std::uint32_t* around, int k, const tq_values_view& values) {
    double sum = v;
    int n = 1;
    for (const tq_grid_lattice::side s : tq_corner_neighbours[k]) {
        const tq_map_position q(around[s]);
        if (!values.contains(q)) continue;
        sum += values[q];
        ++n;
    }
    return sum / n;
}

void tq_place_camera(kel_space& space, const kel_bounds& map_box, const kel_bounds& scene_box, bool& is_auto_ray) {
    // The image is centred on the map's box moved right by one and a half widths, which leaves
    // half a width between the two: a map from 0 to 100 gives a box from 150 to 250.
    kel_bounds image = map_box;
    image.translate(kel_vector(1.5 * map_box.width(), 0, 0));
    space.set_image_centre(image);
    space.set_scene_centre(scene_box);
    // The camera offset is relative to the scene centre, so the scene box is moved to the same
    // origin before the two are compared. set_scene_centre has to come first, since center3d is
    // read here.
    kel_bounds relative = scene_box;
    relative.translate(kel_vector(0, 0, 0) - space.center3d);
    const kel_vector camera = space.camera_offset();
    if (relative.intersects(kel_bounds(camera, camera)) || is_auto_ray) {
        // A camera inside the scene's box is moved out even when the user fixed the distance, and
        // the flag is then raised to show that the distance was computed. The angles stay. A scene
        // of 3 by 4 by 12 has a diagonal of 13 and gets a distance of 65.
        const kel_vector diagonal = scene_box.max - scene_box.min;
        space.set_view(space.phi, space.teta, 5.0 * diagonal.length());
        is_auto_ray = true;
    }
}

// ---- the builders

namespace {

// The polygons of one build, with the box of all of them.
struct scene_list {
    std::vector<kel_owned<kel_vpoly>> polygons;
    kel_bounds box;

    // Takes ownership in every case. A null polygon or lack of memory gives false, on which the
    // builders give up. The first polygon sets the box outright, so the default box never enters
    // the union.
    bool add(kel_owned<kel_vpoly> p) {
        if (!p) return false;
        if (polygons.empty())
            box = p->bounds;
        else
            box.extend_to_bounds(p->bounds);
        try {
            polygons.push_back(std::move(p));
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
};

}  // namespace

// What one build works with, shared by the two builders.
class tq_scene_3d {
public:
    // The initialisers run in the order of the member declarations, and flat_ needs range_ before
    // it. The map height is not copied: height() reads it from the module at each call, so a
    // builder may set it after making this object. The substitute total keeps step() from dividing
    // by zero.
    explicit tq_scene_3d(tq_mod_3d& m)
        : m_(m),
          values_(m.output_values, m.value_count, m.output_unavailable, m.unavailable_count),
          range_(m.maximum_ - m.minimum_),
          flat_(kel_nearly_equal(m.maximum_, m.minimum_, range_)),
          total_(m.output_map && m.output_map->count() ? m.output_map->count() : 1'000'000'000u) {}

    // One more map object visited.
    void step() { m_.progress.store(100.0 * double(++counter_) / double(total_), std::memory_order_relaxed); }
    bool stopped() const { return m_.is_stop_requested(); }
    // The height of a value.
    double height(double v) const { return flat_ ? m_.map_height : (v - m_.minimum_) * m_.map_height / range_; }
    // The value at the map position has no value: its flag raised, or no
    // flag or value for it.
    bool unavailable(tq_map_position p) const { return !values_.contains(p) || !values_.is_available(p); }
    double value(tq_map_position p) const { return values_[p]; }
    const tq_values_view& values() const { return values_; }
    bool has_value(tq_map_position p) const { return values_.contains(p); }
    bool equal(double a, double b) const { return kel_nearly_equal(a, b, range_); }
    double larger_side() const {
        const kel_bounds& box = m_.output_map->bounds;
        return std::max(box.width(), box.height());
    }

    // Projects, sorts and flattens the scene into the drawing; the
    // identified polygons copied into id_list first (their drawn copies
    // lose the identifier). False, nothing drawn, after a stop or when
    // memory runs out.
    bool draw(scene_list& scene, const std::unordered_map<const kel_vpoly*, double>* peaks, tq_object_list* labels);

private:
    tq_mod_3d& m_;
    const tq_values_view values_;
    const double range_;
    const bool flat_;
    const std::uint32_t total_;
    std::uint32_t counter_ = 0;
};

// Works in two passes: the first projects the polygons and makes labels from their projected
// points, the second sorts and hands over. Labels wait in their own list meanwhile. The prisms
// pass null for both peaks and labels.
bool tq_scene_3d::draw(scene_list& scene, const std::unordered_map<const kel_vpoly*, double>* peaks,
                       tq_object_list* labels) {
    tq_place_camera(*m_.space_, m_.output_map->bounds, scene.box, m_.is_auto_ray);
    const kel_space& view = *m_.space_;
    kel_string text;
    for (kel_owned<kel_vpoly>& polygon : scene.polygons) {
        if (peaks && stopped()) return false;
        if (!polygon->transform_points(view)) continue;
        if (!peaks || !labels) continue;
        // The keys are addresses of polygons, not of their owners, so they stay valid while the
        // scene's vector grows.
        const auto found = peaks->find(polygon.get());
        if (found == peaks->end()) continue;
        // Above the projected vertex of greatest y (the first of equals).
        kel_vector top(0, -1e30, 0);
        for (std::uint32_t i = 0; i < polygon->count(); ++i) {
            const kel_vector p = polygon->get_point(i);
            if (p.y > top.y) top = p;
        }
        kel_owned<kel_vtext> label = kel_make<kel_vtext>();
        if (!label) return false;
        // The centre lies half a label height above the vertex, so the label's lower edge rests on
        // it: with a top at y = 100 and a height of 4, the centre is at 102.
        label->move_centre_to(kel_vector(top.x, top.y + m_.label_height * 0.5, 0));
        label->set_size_centred(1.0, m_.label_height);
        label->set_anchor(kel_anchor_baseline_centre);
        label->set_font(m_.label_font_.get());
        label->set_stroke_color(m_.label_color_->color);
        if (!m_.label_is_transparant) label->set_fill_color(m_.label_back_color_->color);
        if (!text.set_double_fixed(found->second, static_cast<std::uint8_t>(m_.precision_before),
                                   static_cast<std::uint8_t>(m_.precision_after)))
            return false;
        text.trim();
        label->set_text(&text);
        if (!(*labels)->append_or_discard(label.release())) return false;
    }
    if (stopped()) return false;

    // Must follow the projection, whose z gives the depth, and precede flatten(). The sort is not
    // stable, so polygons with equal z ranges may come out in either order.
    std::sort(scene.polygons.begin(), scene.polygons.end(),
              [](const auto& a, const auto& b) { return tq_mod_3d_depth_compare(*a, *b) < 0; });
    kel_vect_list& drawing = *m_.map_drawing();
    for (kel_owned<kel_vpoly>& polygon : scene.polygons) {
        polygon->flatten();
        if (polygon->get_id()) {
            kel_owned<kel_vpoly> copy = kel_make<kel_vpoly>();
            if (!copy || !copy->assign(*polygon) || !m_.id_list_->append_or_discard(copy.release())) return false;
            polygon->remove_id();
        }
        if (!drawing.append_or_discard(polygon.release())) return false;
    }
    // The owners were emptied by release() in the loop, so no polygon is destroyed here.
    scene.polygons.clear();
    // Appended after the polygons, so that labels come last in the drawing's order.
    if (labels) {
        for (kel_vect_object* label : kel_list_view<kel_vect_object>(labels->get()))
            if (!drawing.append_object(label)) return false;
        // The drawing owns them now.
        (*labels)->remove_all();
    }
    return true;
}

// Makes a top for each usable polygon and, with has_shadow, also a base and walls. The automatic
// height is a tenth of the map's larger side: a 200 by 100 map gives 20, reached by the maximum
// value while the minimum stays at 0.
bool tq_mod_3d::build_prisms() {
    adjust_fill_list();
    tq_scene_3d work(*this);
    if (is_auto_height) map_height = work.larger_side() / 10.0;

    scene_list scene;
    bool all_unavailable = true;
    const kel_color* black = kel_color_black;
    const kel_color* wall_grey = kel_color_pool_get_rgb(127, 127, 127);
    std::uint32_t position = 0;
    for (const kel_vect_object* object : *output_map) {
        if (work.stopped()) break;
        work.step();
        // Counted before any object is skipped, so that positions stay in step with the values and
        // fills.
        const tq_map_position p(++position);
        if (work.unavailable(p)) continue;
        // Cleared before the shape is tested, so a map that has values but no closed polygons is
        // reported as not being a surface map rather than as lacking values.
        all_unavailable = false;
        if (!object || !object->is_poly() || !object->is_closed()) continue;
        const auto* source = dynamic_cast<const kel_vpoly*>(object);
        if (!source) continue;

        const kel_gfill* fill = fill_of(p);
        kel_owned<kel_vpoly> top(source->clone());
        if (!top) return false;
        top->set_thickness(0);
        top->remove_name();
        top->remove_id();
        top->translate(kel_vector(0, 0, work.height(work.value(p))));
        top->set_stroke_color(stroke_->color);
        top->set_fill_color(fill ? fill->color : nullptr);
        // Kept because the move below empties the owner; the scene holds the polygon, so the walls
        // can still read its raised points.
        const kel_vpoly* top_points = top.get();
        if (!scene.add(std::move(top))) return false;
        if (!has_shadow) continue;

        kel_owned<kel_vpoly> shadow(source->clone());
        if (!shadow) return false;
        // The base lies a hundredth of the map height below zero, at -0.2 for a height of 20, so
        // it does not coincide with a top at the minimum value.
        shadow->translate(kel_vector(0, 0, map_height / -100.0));
        shadow->set_thickness(0);
        shadow->set_stroke_color(black);
        shadow->set_fill_color(shadow_->color);
        shadow->remove_name();
        shadow->remove_id();

        // All walls of a prism share one polygon, so the depth sort moves them as a unit.
        kel_owned<kel_vpoly> walls = kel_make<kel_vpoly>();
        if (!walls) return false;
        walls->set_thickness(0);
        walls->set_stroke_color(wall_grey);
        walls->set_fill_color(nullptr);
        const std::uint32_t n = std::min(shadow->count(), top_points->count());
        std::vector<kel_vector> quad(5);
        // Each pair of successive points gives one quad, from base to top and back, closed by
        // repeating its first point. An outline of five points gives four quads.
        for (std::uint32_t i = 1; i < n; ++i) {
            quad[0] = shadow->get_point(i - 1);
            quad[1] = top_points->get_point(i - 1);
            quad[2] = top_points->get_point(i);
            quad[3] = shadow->get_point(i);
            quad[4] = quad[0];
            if (!walls->add_points(quad.data(), 5)) return false;
        }
        if (!scene.add(std::move(shadow)) || !scene.add(std::move(walls))) return false;
    }

    // A stop fails without a message, before any polygon too.
    if (work.stopped()) return false;
    if (scene.polygons.empty()) {
        add_error(all_unavailable ? "err_mod_input_all_unavail" : "err_map_not_surf");
        return false;
    }
    return work.draw(scene, nullptr, nullptr);
}

// Raises each cell's box to a four-cornered patch and picks the cells to label on the way. The
// automatic height is half the larger map side, and the label height a fiftieth: 100 and 4 for a
// side of 200.
bool tq_mod_3d::build_peaks() {
    adjust_fill_list();
    tq_scene_3d work(*this);

    kel_bw_info statistics;
    statistics.reset(value_count);
    const bool have_statistics = output_values && value_count > 0 &&
                                 statistics.compute_statistics(std::span<const double>(output_values, value_count));
    const double mean = statistics.average();
    // A label needs a value as far above the mean as twice the distance from minimum to mean: with
    // mean 10 and minimum 4, at least 22. Without statistics the infinite threshold leaves just
    // the fallback to the highest cell.
    const double threshold =
        have_statistics ? mean + 2.0 * (mean - statistics.minimum()) : std::numeric_limits<double>::infinity();

    if (is_auto_height) map_height = work.larger_side() * 0.5;
    if (label_auto_height) label_height = work.larger_side() / 50.0;

    // The cells' neighbours by their places on the grid.
    std::vector<kel_bounds> boxes;
    try {
        boxes.reserve(output_map->count());
        // A null object still takes an entry, otherwise later positions would point at the wrong
        // neighbours.
        for (const kel_vect_object* object : *output_map) boxes.push_back(object ? object->bounds : kel_bounds());
    } catch (const std::bad_alloc&) {
        return false;
    }
    const tq_grid_lattice lattice(boxes);

    scene_list scene;
    std::unordered_map<const kel_vpoly*, double> peaks;
    const kel_vpoly* maximum_cell = nullptr;
    double maximum_value = 0.0;
    const kel_color* black = kel_color_black;
    const bool flat = work.equal(maximum_, minimum_);
    std::uint32_t position = 0;
    for (const kel_vect_object* object : *output_map) {
        if (work.stopped()) break;
        work.step();
        const tq_map_position p(++position);
        if (!object || work.unavailable(p)) continue;
        const kel_bounds& box = object->bounds;
        // Corner k here must be the corner k of tq_corner_neighbours. The fifth point closes the
        // outline.
        kel_vector corners[5] = {{box.min.x, box.min.y, 0},
                                 {box.min.x, box.max.y, 0},
                                 {box.max.x, box.max.y, 0},
                                 {box.max.x, box.min.y, 0},
                                 {box.min.x, box.min.y, 0}};
        const kel_gfill* fill = fill_of(p);
        kel_owned<kel_vpoly> cell = kel_make<kel_vpoly>();
        if (!cell) return false;
        cell->set_thickness(0);
        cell->set_stroke_color(stroke_->color);
        cell->set_fill_color(fill ? fill->color : nullptr);

        if (has_shadow) {
            // The shadow borrows the corners at base level; their z is rewritten for the cell
            // further down, so this block has to stay ahead of it.
            for (kel_vector& c : corners) c.z = map_height / -100.0;
            kel_owned<kel_vpoly> shadow = kel_make<kel_vpoly>();
            if (!shadow) return false;
            shadow->set_thickness(0);
            shadow->set_stroke_color(black);
            shadow->set_fill_color(shadow_->color);
            if (!shadow->add_points(corners, 5) || !scene.add(std::move(shadow))) return false;
        }

        const double v = work.value(p);
        const std::uint32_t* around = lattice.neighbours(p.number());
        for (int k = 0; k < 4; ++k) {
            // Equal extremes would make the divisor below zero or nearly so. Otherwise the mean is
            // scaled linearly: a mean of 20 between 0 and 50 with a map height of 100 gives 40.
            if (flat) {
                corners[k].z = map_height;
                continue;
            }
            corners[k].z =
                map_height * (tq_corner_mean(v, around, k, work.values()) - minimum_) / (maximum_ - minimum_);
        }
        corners[4].z = corners[0].z;
        if (!cell->add_points(corners, 5)) return false;
        // The identifier is kept here, unlike in the prisms, and makes draw() put a copy of the
        // cell into the identifier list.
        if (const kel_gid* id = object->get_id(); id && id->text) cell->set_id(id->text);
        const kel_vpoly* node = cell.get();
        if (!scene.add(std::move(cell))) return false;

        if (!has_label) continue;
        if (threshold <= v) {
            bool peak = true;
            // A peak must exceed each neighbour that has a value by more than the tolerance, so
            // two adjacent cells of equal height rule each other out. Missing neighbours do not
            // count against it.
            for (int s = 0; s < 8 && peak; ++s) {
                const tq_map_position q(around[s]);
                if (!q.names_object() || !work.has_value(q)) continue;
                const double w = work.value(q);
                peak = w < v && !work.equal(w, v);
            }
            if (peak) peaks.emplace(node, v);
        }
        if (!maximum_cell && work.equal(v, maximum_)) {
            maximum_cell = node;
            maximum_value = v;
        }
    }
    // Without peaks the first highest cell is labelled.
    if (maximum_cell && peaks.empty() && has_label) peaks.emplace(maximum_cell, maximum_value);
    if (work.stopped()) return false;

    tq_object_list labels = tq_make_object_list();
    if (!labels) return false;
    return work.draw(scene, &peaks, &labels);
}
