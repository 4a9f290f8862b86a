/*
 * Keeps a view's layers of objects and the mapping that shows them on a device area. Setters of
 * the extent, the device area or the zoom lead to update_mapping, which derives the scale, the
 * clamped visible rectangle and the scroll values. Objects are tied to their layer by a display
 * record that holds their list node, their order and the selected flag, so list and record must be
 * changed together. The layer lock is a busy flag with its holder thread, and scroll notices
 * raised during a hold wait for its end. Box changes are counted, so that layer_index can tell
 * when a kept index is out of date.
 */
#include "geometry/viewmodel/view_model.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "base/containers/hash_table.h"
#include "base/containers/table.h"
#include "base/graphics/color.h"
#include "base/text/string.h"
#include "geometry/devices/painter.h"
#include "geometry/devices/screen_device.h"
#include "geometry/devices/screen_painter.h"
#include "geometry/objects/entity_rings.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/text/text_measure.h"
#include "geometry/viewmodel/layer_index.h"

namespace {

// Layer ids of the whole process; 0 is never given.
std::atomic<std::uint64_t> next_layer_id{1};

// Five pauses of 100 ms: try_lock_layers gives up after about half a second at most.
constexpr int try_lock_attempts = 5;
constexpr auto try_lock_pause = std::chrono::milliseconds(100);

// floor(v + 0.5) as a 32-bit integer, saturated.
std::int32_t round_half_up(double v) {
    // Halves go up below zero too: 2.5 gives 3, and -2.5 gives -2.
    const double r = std::floor(v + 0.5);
    // Written as a negated comparison so that NaN, which fails every comparison, ends here with
    // the smallest integer and never reaches the cast, where it would be undefined.
    if (!(r >= static_cast<double>(std::numeric_limits<std::int32_t>::min())))
        return std::numeric_limits<std::int32_t>::min();
    if (r > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(r);
}

// Drops the fraction towards zero, so 2.9 gives 2 and -2.9 gives -2. Saturation and the result for
// NaN are those of round_half_up.
std::int32_t truncate_to_int(double v) {
    if (!(v >= static_cast<double>(std::numeric_limits<std::int32_t>::min())))
        return std::numeric_limits<std::int32_t>::min();
    if (v > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v);
}

// The larger side of a box: its width when its height is smaller, else its
// height.
double larger_side(const kel_bounds& b) { return b.height() < b.width() ? b.width() : b.height(); }

// A zero, negative or NaN side counts as no area, so a caller that got true may divide by either
// side.
bool has_area(const kel_bounds& b) { return b.width() > 0 && b.height() > 0; }

// The margin goes on each of the four sides, so width and height grow by twice the margin; z
// stays.
void inflate_xy(kel_bounds& b, double margin) {
    b.min.x -= margin;
    b.min.y -= margin;
    b.max.x += margin;
    b.max.y += margin;
}

// Widens `box` to take `b` in; the first box taken is `b` itself.
void take_in(kel_bounds& box, bool& any, const kel_bounds& b) {
    if (any)
        box.extend_to_bounds(b);
    else
        box = b;
    any = true;
}

// The extent to map: `box`, or a square of 200 units where there is none
// or it has shrunk to a point.
kel_bounds usable_extent(bool any, const kel_bounds& box) {
    // A box that is flat in one direction only, such as that of a horizontal line, is kept as it
    // is; update_mapping then finds no area in it and leaves the old mapping in place.
    if (!any || box.max.nearly_equals(box.min, std::abs(box.min.x) + std::abs(box.min.y) + std::abs(box.min.z)))
        return kel_bounds({0, 0, 0}, {200, 200, 0});
    return box;
}

}  // namespace

// A failure of the layer list or of the table is told by `valid`, not by an exception, so whoever
// makes a view has to look at it.
kel_view_model::kel_view_model() : mark_stroke_color(kel_color_red) {
    if (!layers_.valid) valid = false;
    // A node's index holds its layer's number in this list (see append_new_layer), so the list
    // must not renumber nodes when one is moved or removed.
    layers_.set_index_upkeep(false);
    edit_ids = kel_create<kel_hash_table>(false);
    if (!edit_ids) valid = false;
}

// destroy_layer takes the node off the list even when it has no layer, so the loop ends with an
// empty list. The objects of each layer are deleted with it.
kel_view_model::~kel_view_model() {
    while (kel_list_node* node = layers_.first_node()) destroy_layer(node);
    if (edit_ids) kel_object::discard(edit_ids);
    edit_ids = nullptr;
}

// ==================================================================== mapping

void kel_view_model::world_to_device_point(const kel_vector& world, kel_vector& device) const {
    // Unless keep_y_direction is set, y is mirrored inside the visible rectangle. With V.min.y 20
    // and V.max.y 100, world y 100 becomes 20 and maps to device_area.min.y, while 20 becomes 100
    // and maps to the opposite edge.
    const kel_bounds& V = visible_rect;
    const double y = keep_y_direction ? world.y : V.max.y - world.y + V.min.y;
    device.set_xyz((world.x - V.min.x) * pixels_per_world + device_area.min.x,
                   (y - V.min.y) * pixels_per_world + device_area.min.y, 0.0);
}

void kel_view_model::device_to_world_point(const kel_vector& device, kel_vector& world) const {
    // Runs the steps of world_to_device_point backwards: scale and offset first, then the mirror,
    // which undoes itself. Both scale factors are set together in update_mapping, so a round trip
    // gives the point back up to rounding, with z set to 0.
    const kel_bounds& V = visible_rect;
    double y = (device.y - device_area.min.y) * world_per_pixel + V.min.y;
    if (!keep_y_direction) y = V.max.y - y + V.min.y;
    world.set_xyz((device.x - device_area.min.x) * world_per_pixel + V.min.x, y, 0.0);
}

void kel_view_model::world_to_device_rect(const kel_bounds& world, kel_bounds& device) const {
    kel_vector a, b;
    world_to_device_point(world.min, a);
    world_to_device_point(world.max, b);
    // The mirror turns the lowest world y into the highest device y; the exchange keeps min below
    // max.
    if (!keep_y_direction) std::swap(a.y, b.y);
    device = kel_bounds(a, b);
}

void kel_view_model::device_to_world_rect(const kel_bounds& device, kel_bounds& world) const {
    kel_vector a, b;
    device_to_world_point(device.min, a);
    device_to_world_point(device.max, b);
    if (!keep_y_direction) std::swap(a.y, b.y);
    world = kel_bounds(a, b);
}

// Converts a distance, not a position: no offset is added, and y keeps its sign even while points
// are mirrored.
kel_vector kel_view_model::world_to_device_vector(const kel_vector& world) const {
    return {world.x * pixels_per_world, world.y * pixels_per_world, 0.0};
}

kel_vector kel_view_model::device_to_world_vector(const kel_vector& device) const {
    return {device.x * world_per_pixel, device.y * world_per_pixel, 0.0};
}

void kel_view_model::rect_to_bounds(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                    kel_bounds& out) {
    // Widened to double before the addition, so that x + width cannot overflow 32 bits.
    out.set_2d(x, y, static_cast<double>(x) + width, static_cast<double>(y) + height);
}

// The size is truncated apart from the corner, so x + width can differ from the truncated right
// edge: a box from 0.6 to 2.4 gives x 0 and width 1, while 2.4 alone gives 2.
kel_device_rect kel_view_model::bounds_to_rect(const kel_bounds& box) {
    return {truncate_to_int(box.min.x), truncate_to_int(box.min.y), truncate_to_int(box.width()),
            truncate_to_int(box.height())};
}

double kel_view_model::clamp_zoom(double zoom_factor) const {
    // std::clamp would let NaN through, as its comparisons all fail, so NaN keeps the current
    // zoom. min_zoom must not exceed max_zoom, or the clamp is undefined.
    if (std::isnan(zoom_factor)) return zoom;
    return std::clamp(zoom_factor, min_zoom, max_zoom);
}

// Zoom 1 puts the larger side of the extent on 1000 device units: an extent of 200 by 100 gives 5
// units per world unit, and 10 at zoom 2. An extent without size gives 0, which callers take as
// having no scale.
double kel_view_model::scale_for_zoom(double zoom_factor) const {
    const double L = larger_side(map_extent);
    return L > 0 ? 1000.0 / L * zoom_factor : 0.0;
}

void kel_view_model::set_map_extent(const kel_bounds& extent) {
    map_extent = extent;
    update_mapping();
}

void kel_view_model::set_device_area(const kel_bounds& area) {
    device_area = area;
    update_mapping();
}

void kel_view_model::set_extent_and_device_area(const kel_bounds& extent, const kel_bounds& area) {
    // Both are set before the one update; two updates would clamp the visible rectangle against a
    // mix of old and new values.
    map_extent = extent;
    device_area = area;
    update_mapping();
}

void kel_view_model::set_mapping(const kel_bounds& area, const kel_bounds& extent, const kel_bounds& visible,
                                 double zoom_factor) {
    device_area = area;
    map_extent = extent;
    // Once there is a scale, only min.x and max.y of this rectangle count: update_mapping derives
    // the other two sides from the zoom and the device area, and may shift the whole into the
    // extent.
    visible_rect = visible;
    zoom = clamp_zoom(zoom_factor);
    update_mapping();
}

void kel_view_model::set_zoom_factor(double zoom_factor) {
    // Keeps the corner (min.x, max.y) of the visible rectangle in place, whereas set_zoom keeps
    // its centre; the shift into the extent can move either.
    zoom = clamp_zoom(zoom_factor);
    update_mapping();
}

void kel_view_model::set_zoom(double zoom_factor) {
    const kel_bounds& V = visible_rect;
    // The centre c and the direction u from it to the min corner are copies, so they survive the
    // assignment to visible_rect that V refers to.
    const kel_vector c((V.min.x + V.max.x) / 2, (V.min.y + V.max.y) / 2, 0.0);
    kel_vector u = V.min.minus(c);
    u.z = 0.0;
    if (u.length() == 0.0) {
        // A visible rectangle of no size has no direction to keep: take the
        // device area's diagonal.
        u.set_xyz(-device_area.width(), -device_area.height(), 0.0);
        // Last resort when the device area has no size either: any direction will do, as long as
        // the length divided by below is not 0.
        if (u.length() == 0.0) u.set_xyz(-1.0, -1.0, 0.0);
    }
    u = kel_vector_divided_by_scalar(u, u.length());
    const double z = clamp_zoom(zoom_factor);
    const double s = scale_for_zoom(z);
    // Without an extent there is no scale: the zoom is kept for later, and the visible rectangle
    // stays.
    if (!(s > 0)) {
        zoom = z;
        return;
    }
    // h is half the diagonal of the device area in world units. An area of 800 by 600 at scale 2
    // covers 400 by 300, so h is 250; with u at (-0.8, -0.6) the min corner lies 200 and 150 below
    // the centre.
    const double h = kel_vector(device_area.width() / s, device_area.height() / s, 0.0).length() / 2;
    visible_rect = kel_bounds(c.plus(u * h), c.minus(u * h));
    zoom = z;
    update_mapping();
}

void kel_view_model::zoom_to_rect(const kel_bounds& R) {
    const kel_bounds& D = device_area;
    if (!has_area(D)) return;
    const kel_vector c((R.min.x + R.max.x) / 2, (R.min.y + R.max.y) / 2, 0.0);
    double hx, hy;
    // Widens the side of R that is short for the area's proportions, so that all of R shows.
    // Cross-multiplying avoids a division by a zero height. For an area of 800 by 400 and R of 100
    // by 100 the second branch is taken, with hy 50 and hx 100.
    if (R.width() * D.height() > R.height() * D.width()) {
        hx = R.width() / 2;
        hy = D.height() * (R.width() / D.width()) / 2;
    } else {
        hx = D.width() * (R.height() / D.height()) / 2;
        hy = R.height() / 2;
    }
    visible_rect = kel_bounds({c.x - hx, c.y - hy, 0.0}, {c.x + hx, c.y + hy, 0.0});
    const kel_bounds& V = visible_rect;
    // Stays 1 when R is a single point, since V then has no sides to divide by.
    double z = 1.0;
    if (has_area(V)) {
        const double s =
            V.height() * D.width() < V.width() * D.height() ? D.width() / V.width() : D.height() / V.height();
        // Turns scale_for_zoom round: a scale of 4 with an extent whose larger side is 500 gives
        // 500 * 4 / 1000, a zoom of 2.
        z = larger_side(map_extent) * s / 1000.0;
    }
    set_zoom_factor(z);
}

void kel_view_model::zoom_to_fit(std::uint16_t width, std::uint16_t height) {
    if (!fit_content(update_map_extent(), width, height)) return;
    // Recorded after the fit, when the zoom is clamped and the rectangle shifted, so that
    // shows_fitted_mapping compares with what update_mapping left. A fit that fails leaves the
    // earlier record alone.
    fitted_ = true;
    fitted_zoom_ = zoom;
    fitted_visible_ = visible_rect;
    fitted_area_ = device_area;
}

bool kel_view_model::fit_content(const kel_bounds& content, std::uint16_t width, std::uint16_t height) {
    kel_bounds C = content;
    map_extent = content;
    if (page_mode) {
        map_extent.extend_to_bounds(page_bounds);
        C.extend_to_bounds(page_bounds);
    }
    // X is the extent that can be scrolled over and C the part that must be in sight; each gets a
    // margin of its own.
    kel_bounds X = map_extent;
    // The percentage is of the larger side and goes on all four sides: 5 percent of 200 by 100
    // adds 10 to each side and gives 220 by 120.
    inflate_xy(X, scroll_margin_percent * larger_side(map_extent) / 100.0);
    inflate_xy(C, margin_percent * larger_side(C) / 100.0);
    const kel_bounds D({0, 0, 0}, {static_cast<double>(width), static_cast<double>(height), 0});
    // On this return map_extent already holds the new content, while the device area, the zoom and
    // the visible rectangle are still the old ones.
    if (width == 0 || height == 0 || !has_area(X)) return false;
    // s0 is the scale of X at zoom 1, as in scale_for_zoom. Each quotient below is the zoom at
    // which one side of C fills the device; the smaller one keeps both sides in sight.
    const double s0 = 1000.0 / larger_side(X);
    const double z = std::min(width / (C.width() * s0), height / (C.height() * s0));
    set_mapping(D, X, C, z);
    return true;
}

bool kel_view_model::shows_fitted_mapping() const {
    // The stored values are plain copies, so exact comparison is enough and the smallest scroll
    // counts as a change. z takes no part.
    auto same = [](const kel_bounds& a, const kel_bounds& b) {
        return a.min.x == b.min.x && a.min.y == b.min.y && a.max.x == b.max.x && a.max.y == b.max.y;
    };
    return fitted_ && zoom == fitted_zoom_ && same(visible_rect, fitted_visible_) && same(device_area, fitted_area_);
}

// Boxes of points and texts depend on the scale, and the scale on the extent, so this goes in two
// rounds: a first extent sets the scale, the boxes follow it, and the extent is taken again. The
// mapping is not updated after the second round; a caller that needs it to match sets it next, as
// fit_content does through set_mapping.
kel_bounds kel_view_model::update_map_extent() {
    // While every layer is one of this view's under its own number, one
    // walk takes the full extent (as get_full_extent takes it), the extent
    // the walk below would take if no bounds changed (the visible layers'
    // objects in order) and whether any object's bounds follow the scale
    // (points and texts, in any layer). Without such an object the second
    // walk would find the very same bounds: it is left out.
    bool follows_scale = true;
    bool any = false;
    kel_bounds extent;
    bool layers_known = true;
    for (kel_list_node* node = layers_.first_node(); node && layers_known; node = layers_.next_node(node)) {
        const kel_vlayer* layer = layer_of(node);
        // False for a node without layer, or for a layer whose number finds another one first.
        // Then get_full_extent, which looks its layers up by number, has to answer.
        layers_known = layer && find_layer(layer->number) == layer;
    }
    if (layers_known) {
        follows_scale = false;
        bool full_any = false;
        kel_bounds full;
        for (kel_list_node* node = layers_.first_node(); node; node = layers_.next_node(node)) {
            const kel_vlayer* layer = layer_of(node);
            const kel_gstate* state = layer->get_state();
            const bool counted = state && state->visible;
            if (!layer->objects) continue;
            bool layer_any = false;
            kel_bounds layer_box;
            for (const kel_vect_object* o : *layer->objects) {
                if (!o) continue;
                if (o->is_point() || o->is_text()) {
                    // A hidden layer counts here too, since the second round rescales its points
                    // and texts as well. One such object settles the question, so the walk of a
                    // hidden layer can stop at it.
                    follows_scale = true;
                    if (!counted) break;
                }
                if (!counted) continue;
                take_in(layer_box, layer_any, o->bounds);
                take_in(extent, any, o->bounds);
            }
            if (layer_any) take_in(full, full_any, layer_box);
        }
        map_extent = usable_extent(full_any, full);
    } else {
        get_full_extent(map_extent);
    }
    update_mapping();
    // The bounds of points and texts follow the new scale, and the full
    // extent is taken again, in one walk over the objects: each object's
    // bounds are read right after they were brought up to date, as
    // update_point_and_text_bounds then get_full_extent would read them.
    bool usable = layers_known;
    // When the layers were not known, follows_scale still has its starting value of true, so this
    // walk runs and sets `usable` afresh.
    if (follows_scale) {
        any = false;
        usable = true;
        extent = kel_bounds();
        for (kel_list_node* node = layers_.first_node(); node; node = layers_.next_node(node)) {
            const kel_vlayer* layer = layer_of(node);
            if (!layer) {
                // get_layers_extent fails as a whole on a node without layer, so this round must
                // end in the default square too. The walk goes on because the remaining objects
                // still need their boxes rescaled.
                usable = false;
                continue;
            }
            const kel_gstate* state = layer->get_state();
            const bool counted = state && state->visible;
            if (!layer->objects) continue;
            for (kel_vect_object* o : *layer->objects) {
                if (!o) continue;
                if (o->is_point() || o->is_text()) rescale_box(*o);
                if (!counted) continue;
                take_in(extent, any, o->bounds);
            }
        }
    }
    map_extent = usable_extent(usable && any, extent);
    return map_extent;
}

void kel_view_model::update_mapping() {
    // E, D or the zoom may have changed before, even when nothing below
    // follows from them.
    note_mapping_change();
    const kel_bounds& E = map_extent;
    const kel_bounds& D = device_area;
    // Each early return leaves the visible rectangle, the scale factors and the scroll values of
    // the last complete mapping in place.
    if (!has_area(E) || !has_area(D)) return;
    const double s = scale_for_zoom(zoom);
    if (!(s > 0)) return;
    const double vw = D.width() / s;
    const double vh = D.height() / s;
    if (!(vw > 0) || !(vh > 0)) return;

    kel_bounds& V = visible_rect;
    // The corner (min.x, max.y) is the fixed one; the other two sides follow from the scale.
    V.min.y = V.max.y - vh;
    V.max.x = V.min.x + vw;
    auto shift = [&V](double dx, double dy) {
        V.min.x += dx;
        V.max.x += dx;
        V.min.y += dy;
        V.max.y += dy;
    };
    // The order decides what happens when the visible rectangle is larger than the extent: the
    // last two shifts win, so min.x and max.y line up. With E from 0 to 100 and V from 0 to 150 in
    // x, the first shift gives -50 to 100 and the third brings back 0 to 150.
    if (V.max.x > E.max.x) shift(E.max.x - V.max.x, 0);
    if (V.min.y < E.min.y) shift(0, E.min.y - V.min.y);
    if (V.min.x < E.min.x) shift(E.min.x - V.min.x, 0);
    if (V.max.y > E.max.y) shift(0, E.max.y - V.max.y);

    // vw is the device width divided by s, so pixels_per_world equals s up to rounding, and the
    // one factor serves both axes.
    world_per_pixel = vw / D.width();
    pixels_per_world = D.width() / vw;

    // Scroll values are in device units: a range is the whole extent at the current scale, a thumb
    // the part the device area shows.
    hscroll_range = round_half_up(E.width() * s);
    vscroll_range = round_half_up(E.height() * s);
    hscroll_thumb = round_half_up(D.width());
    vscroll_thumb = round_half_up(D.height());
    hscroll_position = round_half_up((V.min.x - E.min.x) * pixels_per_world);
    // Counted from E.max.y, so the position is 0 when that edge of the extent lines up with the
    // visible rectangle.
    vscroll_position = round_half_up((E.max.y - V.max.y) * pixels_per_world);
    // A thumb that would fill its range is cut to one less: an extent of 800 units in an area of
    // 1000 gives range 800 and thumb 799. A fixed direction makes thumb and range equal instead.
    if (fixed_horizontal_scroll)
        hscroll_thumb = hscroll_range;
    else if (hscroll_thumb >= hscroll_range)
        hscroll_thumb = hscroll_range - 1;
    if (fixed_vertical_scroll)
        vscroll_thumb = vscroll_range;
    else if (vscroll_thumb >= vscroll_range)
        vscroll_thumb = vscroll_range - 1;
    // Ten device units in world units: at 5 device units per world unit the tolerance is 2.
    hit_tolerance = world_per_pixel * 10;
    // A hold may pass through other mappings before the one it leaves.
    if (layers_locked_by_this_thread())
        scroll_state_changed_ = true;
    else
        on_scroll_state_changed();
}

bool kel_view_model::get_layer_extent(std::uint16_t number, kel_bounds& out) const {
    const kel_vlayer* layer = find_layer(number);
    return layer && layer->objects && layer->objects->members_box(out);
}

bool kel_view_model::get_layers_extent(const kel_list& layer_list, kel_bounds& out) const {
    out = kel_bounds();
    bool any = false;
    const std::uint32_t n = layer_list.count();
    kel_list_node* node = layer_list.first_node();
    for (std::uint32_t i = 0; i < n; ++i, node = layer_list.next_node(node)) {
        const kel_vlayer* layer = layer_of(node);
        // The list passed in need not be layers_, so each layer must also be one of this view's.
        // One that is missing or foreign fails the whole question, with `out` reset.
        if (!layer || !layers_.find_node(layer)) {
            out = kel_bounds();
            return false;
        }
        const kel_gstate* state = layer->get_state();
        // Hidden layers, and below those without an extent, are passed over without failing; if
        // nothing is left, the answer is false.
        if (!state || !state->visible) continue;
        kel_bounds box;
        if (!get_layer_extent(layer->number, box)) continue;
        take_in(out, any, box);
    }
    return any;
}

void kel_view_model::get_full_extent(kel_bounds& out) const {
    kel_bounds extent;
    const bool any = get_layers_extent(layers_, extent);
    out = usable_extent(any, extent);
}

// ==================================================================== layers

kel_list_node* kel_view_model::layer_node(std::uint16_t number) const {
    const std::uint32_t n = layers_.count();
    kel_list_node* node = layers_.first_node();
    for (std::uint32_t i = 0; i < n; ++i, node = layers_.next_node(node))
        if (node->index == number) return node;
    return nullptr;
}

kel_vlayer* kel_view_model::find_layer(std::uint16_t number) const { return layer_of(layer_node(number)); }

kel_vlayer* kel_view_model::find_layer_by_id(std::uint64_t layer_id) const {
    if (layer_id == 0) return nullptr;
    for (kel_list_node* node = layers_.first_node(); node; node = layers_.next_node(node))
        if (kel_vlayer* layer = layer_of(node); layer && layer->layer_id == layer_id) return layer;
    return nullptr;
}

// Layer and list come back in separate owning handles, not yet joined. Until layer_made releases
// them, a caller that fails only has to take the node off layers_; the handles free the rest.
kel_list_node* kel_view_model::append_new_layer(kel_owned<kel_vlayer>& layer, kel_owned<kel_vect_list>& list) {
    // Numbers go on from the highest in use, so gaps stay: of 1, 2 and 3 with 2 deleted, the next
    // is 4. With 3 deleted it is 3 again, so a number can come back where a layer id does not. An
    // empty view starts at 1.
    std::uint32_t highest = 0;
    for (kel_list_node* node = layers_.first_node(); node; node = layers_.next_node(node))
        highest = std::max(highest, node->index);
    if (highest >= 0xFFFF) return nullptr;  // no number left
    const auto number = static_cast<std::uint16_t>(highest + 1);

    layer = kel_make<kel_vlayer>();
    list = kel_make<kel_vect_list>();
    if (!layer || !list) return nullptr;
    kel_list_node* node = layers_.append(layer.get());
    if (!node) return nullptr;
    node->index = number;
    layer->set_number(number);
    // Relaxed order is enough, as the counter only has to give distinct values and publishes no
    // other data.
    layer->set_layer_id(next_layer_id.fetch_add(1, std::memory_order_relaxed));
    return node;
}

kel_vlayer* kel_view_model::layer_made(kel_owned<kel_vlayer>& layer, kel_owned<kel_vect_list>& list, bool locked,
                                       bool selectable, bool html, bool visible) {
    // From here the layer owns the list and the view owns the layer, until destroy_layer takes
    // both down. Callers come here last, past their own failure paths.
    kel_vlayer* l = layer.release();
    l->set_list(list.release());
    l->set_state(locked, selectable, html, visible, 0, 0);
    return l;
}

kel_vlayer* kel_view_model::add_layer(kel_vect_list* objects, bool locked, bool selectable, bool html, bool visible) {
    kel_owned<kel_vlayer> layer;
    kel_owned<kel_vect_list> list;
    kel_list_node* node = append_new_layer(layer, list);
    if (!node) return nullptr;

    // Attach every object; when one cannot be added, undo the whole add so
    // that no half-built layer stays and the objects remain the caller's.
    std::vector<kel_vect_object*> attached;
    bool failed = false;
    if (objects) {
        attached.reserve(objects->count());
        for (kel_vect_object* o : *objects) {
            if (!o) continue;
            o->set_display(this, nullptr, layer.get());
            // No display record after set_display counts as a failure to attach, and the object is
            // then kept off the list.
            kel_gdisplay* d = o->get_display();
            kel_list_node* at = d ? list->append(o) : nullptr;
            // Noted before the result is tested, so that the object that failed is detached with
            // the others.
            attached.push_back(o);
            if (!at) {
                failed = true;
                break;
            }
            d->node = at;
        }
    }
    if (failed) {
        for (kel_vect_object* o : attached) o->remove_display();
        // Emptied before the handle frees the list, since the objects stay the caller's. The node
        // goes while the layer it points to is still alive.
        list->remove_all();
        layers_.remove_node(node);
        return nullptr;
    }
    return layer_made(layer, list, locked, selectable, html, visible);
}

// Moves the caller's own nodes, so on success `objects` is left empty, whereas add_layer appends
// to a new list and leaves the caller's as it was.
kel_vlayer* kel_view_model::adopt_layer(kel_vect_list* objects, bool locked, bool selectable, bool html, bool visible) {
    kel_owned<kel_vlayer> layer;
    kel_owned<kel_vect_list> list;
    kel_list_node* node = append_new_layer(layer, list);
    if (!node) return nullptr;

    // The nodes move one by one, each object attached as it arrives; when
    // one cannot be attached, everything goes back as it was.
    // The drawing orders, consecutive in list order, are reserved at once:
    // one step of the shared counter per layer rather than one per object.
    bool failed = false;
    // Takes the nodes without object, so that they neither reach the new layer nor use up a
    // drawing order.
    kel_list empty_nodes(false);
    if (objects) {
        const std::uint32_t reserved = objects->count();
        // One order per node: with 5 nodes and a first order of 20, the range is 20 to 24 and
        // reserved_end is 25. If one node has no object, `order` ends at 24, and the exchange
        // after the loop sets the counter back from 25 to 24 if it still stands at 25.
        std::int32_t order = take_display_orders(reserved);
        const std::int32_t reserved_end = order + static_cast<std::int32_t>(reserved);
        while (kel_list_node* moved = objects->take_first_node()) {
            auto* o = kel_vect_list::get_node_data(moved);
            if (!o) {
                (void)empty_nodes.append_node(moved);
                continue;
            }
            // The layer's number and id, no order; a group's members are
            // attached to the view as add_layer attaches them (they draw
            // only with their view).
            o->set_display(o->is_group() ? this : nullptr, nullptr, layer.get());
            kel_gdisplay* d = o->get_display();
            (void)list->append_node(moved);
            // The node is on the new list by now, so the undo below finds this object there and
            // gives it back with the others.
            if (!d) {
                failed = true;
                break;
            }
            // The record must name the node the object now sits in, because remove_objects takes
            // the object off its list through it.
            d->relink(this, moved, layer.get());
            d->set_order(order++);
        }
        // Numbers no object took (nodes without object, a failure) go back
        // unless another thread has taken numbers since.
        std::int32_t expected = reserved_end;
        (void)next_object_key.compare_exchange_strong(expected, order, std::memory_order_relaxed);
    }
    if (failed) {
        // Detaching runs before the untouched rest joins the list, so objects that were never
        // attached are left alone. Putting the rest behind the moved ones and then moving all back
        // returns the objects in their first order.
        for (kel_vect_object* o : *list) o->remove_display();
        while (kel_list_node* rest = objects->take_first_node()) (void)list->append_node(rest);
        while (kel_list_node* back = list->take_first_node()) (void)objects->append_node(back);
        layers_.remove_node(node);
        return nullptr;
    }
    return layer_made(layer, list, locked, selectable, html, visible);
}

void kel_view_model::add_objects_to_layer(std::uint16_t number, kel_vect_list* objects) {
    kel_vlayer* layer = find_layer(number);
    if (!layer || !layer->objects || !objects) return;
    for (kel_vect_object* o : *objects) {
        if (!o) continue;
        o->set_display(this, nullptr, layer);
        kel_gdisplay* d = o->get_display();
        kel_list_node* at = d ? layer->objects->append(o) : nullptr;
        if (!at) {
            // Out of memory: the object stays the caller's, not shown.
            o->remove_display();
            // Goes on with the next object: unlike in add_layer, what has been added so far stays.
            continue;
        }
        d->node = at;
        // Objects that join later need the layer's style too, or they would differ from those
        // already there.
        if (layer->imposes_style) layer->impose_style_on(o);
    }
}

void kel_view_model::destroy_layer(kel_list_node* node) {
    // Read from the node first, since the node is gone after remove_node.
    kel_vlayer* layer = layer_of(node);
    layers_.remove_node(node);
    if (!layer) return;
    // The index is kept under the layer's address and points to objects about to be deleted; a new
    // layer at the same address must not find it.
    layer_indexes_.erase(layer);
    if (active_layer == layer) active_layer = nullptr;
    if (kel_vect_list* list = layer->objects) {
        // Detached first, so that the layer never points to a deleted list.
        layer->set_list(nullptr);
        list->delete_all();
        kel_object::discard(list);
    }
    kel_object::discard(layer);
}

bool kel_view_model::delete_layer(std::uint16_t number) {
    kel_list_node* node = layer_node(number);
    if (!node) return false;
    if (kel_vlayer* layer = layer_of(node); layer && layer->objects) release_selection(*layer->objects, true);
    destroy_layer(node);
    return true;
}

kel_vect_list* kel_view_model::take_layer_objects(std::uint16_t number) {
    kel_list_node* node = layer_node(number);
    if (!node) return nullptr;
    kel_vlayer* layer = layer_of(node);
    kel_vect_list* list = layer ? layer->objects : nullptr;
    if (list) {
        release_selection(*list, true);
        // With the list detached, destroy_layer finds no objects to delete, and list and objects
        // pass to the caller. A layer without a list is destroyed as well, and the answer is then
        // null as for an unknown number.
        layer->set_list(nullptr);
    }
    destroy_layer(node);
    return list;
}

kel_vect_list* kel_view_model::collect_layer_objects(std::uint16_t number) const {
    const kel_vlayer* layer = find_layer(number);
    // Null means an unknown number or no memory; a known layer without objects gives an empty
    // list. The caller owns the list returned.
    if (!layer) return nullptr;
    kel_vect_list* out = kel_create<kel_vect_list>();
    if (out && layer->objects) out->append_all(layer->objects);
    return out;
}

void kel_view_model::move_layer(std::uint16_t number, std::uint16_t target, bool after) {
    kel_list_node* node = layer_node(number);
    kel_list_node* to = layer_node(target);
    if (!node || !to || node == to) return;
    // Already in place: with layers 1, 2, 3 this is 2 moved after 1, or 2 moved before 3.
    if ((after && layers_.next_node(to) == node) || (!after && layers_.next_node(node) == to)) return;
    layers_.move_run(node, node, to, after, true);
}

void kel_view_model::set_layer_visible(std::uint16_t number, bool visible) {
    kel_vlayer* layer = find_layer(number);
    if (!layer) return;
    // set_state takes the whole state at once, so the other flags and both numbers are handed back
    // unchanged.
    const kel_gstate* s = layer->get_state();
    if (s)
        layer->set_state(s->locked, s->selectable, s->html, visible, s->number1, s->number2);
    else
        layer->set_state(0, 0, 0, visible, 0, 0);
}

void kel_view_model::hide_layer(std::uint16_t number) { set_layer_visible(number, false); }
void kel_view_model::show_layer(std::uint16_t number) { set_layer_visible(number, true); }

void kel_view_model::set_layer_stroke_color(std::uint16_t number, const kel_color* shared) {
    kel_vlayer* layer = find_layer(number);
    if (!layer) return;
    auto apply = [shared](kel_vect_object* o) {
        if (shared) {
            o->set_stroke_color(shared);
            // Gives the stroke a thickness to go with its colour; one that is already set is kept.
            if (!o->get_thickness()) o->set_thickness(0.0);
        } else {
            o->remove_stroke_color();
        }
    };
    if (layer->objects)
        for (kel_vect_object* o : *layer->objects)
            if (o) apply(o);
    apply(layer);
    note_object_boxes_changed();  // a stroke may widen a box
}

void kel_view_model::set_layer_thickness(std::uint16_t number, double width) {
    kel_vlayer* layer = find_layer(number);
    if (!layer) return;
    if (layer->objects)
        for (kel_vect_object* o : *layer->objects)
            if (o) o->set_thickness(width);
    layer->set_thickness(width);
    // This count is part of an index's stamp; without it a kept index would go on answering with
    // the boxes of the old thickness.
    note_object_boxes_changed();
}

bool kel_view_model::find_reference_point(std::uint16_t number, const kel_string* identifier,
                                          kel_vect_object*& out) const {
    const kel_vlayer* layer = find_layer(number);
    if (!layer || !layer->objects) return false;
    auto matches = [identifier](const kel_vect_object* o) {
        if (!o || !o->is_ref()) return false;
        // Without an identifier the first reference point found is the answer; with one, a point
        // that has no identifier text does not match.
        if (!identifier) return true;
        const kel_gid* id = o->get_id();
        return id && id->text && id->text->equals(identifier);
    };
    for (kel_vect_object* o : *layer->objects) {
        if (!o) continue;
        if (o->is_group()) {
            // A group is a list of its members.
            if (const auto* members = dynamic_cast<const kel_vect_list*>(o)) {
                // Looks one level deep: a group inside this group is tested itself, but its
                // members are not.
                for (kel_vect_object* m : *members)
                    if (matches(m)) {
                        out = m;
                        return true;
                    }
            }
            continue;
        }
        if (matches(o)) {
            out = o;
            return true;
        }
    }
    return false;
}

void kel_view_model::set_reference_extent_from_layers(const kel_table* numbers) {
    if (!numbers) return;
    std::vector<std::int32_t> wanted;
    // The table is read from 1 to its count. Entries that are missing or do not parse as a number
    // are dropped.
    for (std::uint32_t i = 1; i <= numbers->count(); ++i) {
        const auto* text = static_cast<const kel_string*>(numbers->get(i));
        std::int32_t value = 0;
        if (text && text->parse_long(value)) wanted.push_back(value);
    }
    bool any = false;
    kel_bounds box;
    for (kel_list_node* node = layers_.first_node(); node; node = layers_.next_node(node)) {
        const kel_vlayer* layer = layer_of(node);
        const kel_gstate* state = layer ? layer->get_state() : nullptr;
        if (!state || !layer->objects) continue;
        // Matched against number1 of the layer's state, not the number find_layer goes by.
        // Visibility is not asked, so hidden layers count too.
        if (std::find(wanted.begin(), wanted.end(), static_cast<std::int32_t>(state->number1)) == wanted.end())
            continue;
        take_in(box, any, layer->objects->bounds);
    }
    // When no layer matches, the reference extent stays as it was.
    if (any) reference_extent = box;
}

kel_vect_object* kel_view_model::find_object_by_key(std::int32_t key) const {
    for (kel_list_node* node = layers_.first_node(); node; node = layers_.next_node(node)) {
        const kel_vlayer* layer = layer_of(node);
        if (!layer || !layer->objects) continue;
        for (kel_vect_object* o : *layer->objects) {
            const kel_gdisplay* d = o ? o->get_display() : nullptr;
            // The key is the drawing order in the display record. Only the objects on the layers'
            // own lists are compared, not the members of groups.
            if (d && d->order == key) return o;
        }
    }
    return nullptr;
}

void kel_view_model::remove_objects(kel_vect_list* objects) {
    if (!objects) return;
    release_selection(*objects, false);
    for (kel_vect_object* o : *objects) {
        kel_gdisplay* d = o ? o->get_display() : nullptr;
        // Objects shown in another view, or not on a layer's list, are passed over and not
        // deleted.
        if (!d || d->view != this || !d->layer || !d->layer->objects || !d->node) continue;
        if (!layers_.find_node(d->layer)) continue;
        // Taken off the layer's list before the object is discarded, so that the list never holds
        // a deleted object.
        d->layer->objects->remove_node(d->node);
        kel_object::discard(o);
    }
    // The list still names the objects deleted above, so it is emptied and must not be walked
    // again; objects that were passed over leave it as well.
    objects->remove_all();
}

void kel_view_model::update_scale_dependent_bounds(bool on) {
    // Switching off leaves the boxes as last computed; switching on brings those of points, not
    // texts, up to the present scale.
    scale_dependent_bounds = on;
    if (!on) return;
    for (kel_list_node* node = layers_.first_node(); node; node = layers_.next_node(node))
        if (const kel_vlayer* layer = layer_of(node); layer && layer->objects)
            for (kel_vect_object* o : *layer->objects)
                if (o && o->is_point()) rescale_box(*o);
}

void kel_view_model::update_point_and_text_bounds() {
    for (kel_list_node* node = layers_.first_node(); node; node = layers_.next_node(node))
        if (const kel_vlayer* layer = layer_of(node); layer && layer->objects)
            for (kel_vect_object* o : *layer->objects)
                if (o && (o->is_point() || o->is_text())) rescale_box(*o);
}

void kel_view_model::rescale_box(kel_vect_object& object) {
    // A copy, not a reference, because the update rewrites the object's bounds in place.
    const kel_bounds before = object.bounds;
    object.update_scale_dependent_bounds();
    const kel_bounds& after = object.bounds;
    // Counts real changes only, so that repeated calls at one scale do not throw the kept indexes
    // away. Negating the equality makes a NaN side count as changed.
    if (!(before.min.x == after.min.x && before.min.y == after.min.y && before.max.x == after.max.x &&
          before.max.y == after.max.y))
        note_object_boxes_changed();
}

// ==================================================================== index

const kel_layer_index* kel_view_model::layer_index(const kel_vlayer& layer) const {
    const kel_vect_list* list = layer.objects;
    if (!list) return nullptr;
    // Taken before the index is built, so a change counted in between leaves the index with an old
    // stamp, and the next call makes a new one.
    const kel_layer_index::stamp now{list,
                                     list->serial(),
                                     list->changes(),
                                     list->count(),
                                     object_edits(),
                                     box_changes_.load(std::memory_order_acquire),
                                     kel_identifier_generation()};
    std::unique_ptr<kel_layer_index>& kept = layer_indexes_[&layer];
    if (kept && kept->made_for() == now) return kept.get();
    // Freed before its successor is made, so the two never need memory together. A pointer
    // returned by an earlier call for this layer ends here.
    kept.reset();
    try {
        kept = std::make_unique<kel_layer_index>(*list, now);
    } catch (const std::bad_alloc&) {
        // The lookup above made an empty entry, which is taken out again. Callers must cope with
        // null, which also stands for a layer without a list.
        layer_indexes_.erase(&layer);
        return nullptr;
    }
    return kept.get();
}

void kel_view_model::release_selection(const kel_vect_list& objects, bool) {
    // Only the flag in the display record is cleared; an object without a record has none to
    // clear.
    for (kel_vect_object* o : objects)
        if (kel_gdisplay* d = o ? o->get_display() : nullptr) d->selected = 0;
}

// ==================================================================== lock

bool kel_view_model::lock_layers() {
    const std::thread::id me = std::this_thread::get_id();
    {
        std::unique_lock<std::mutex> hold(busy_mutex_);
        // False means that this thread holds the layers already. Holds do not nest, so a caller
        // unlocks only after it got true; otherwise it would end the outer hold.
        if (layers_busy_ && holder_ == me) return false;
        // The condition is looked at again after each wake-up, since another thread may have taken
        // the layers first.
        busy_freed_.wait(hold, [this] { return !layers_busy_; });
        layers_busy_ = true;
        holder_ = me;
    }
    // Taken after busy_mutex_ is let go, so that threads asking who holds the layers need not wait
    // for it. The busy flag already keeps other takers out.
    layers_.lock();
    return true;
}

bool kel_view_model::try_lock_layers() {
    const std::thread::id me = std::this_thread::get_id();
    {
        std::unique_lock<std::mutex> hold(busy_mutex_);
        // False here means already held, and further down that time ran out;
        // layers_locked_by_this_thread tells the two apart.
        if (layers_busy_ && holder_ == me) return false;
        bool taken = false;
        for (int attempt = 0; attempt < try_lock_attempts; ++attempt) {
            if (!layers_busy_) {
                taken = true;
                break;
            }
            // Lets go of the mutex while it waits, and ends early on a notice from unlock_layers.
            // Any wake-up uses up an attempt, so the whole wait can be shorter than five full
            // pauses.
            busy_freed_.wait_for(hold, try_lock_pause);
        }
        // A last look: the holder may have let go during the last pause.
        if (!taken && !layers_busy_) taken = true;
        if (!taken) return false;
        layers_busy_ = true;
        holder_ = me;
    }
    layers_.lock();
    return true;
}

// Ends the calling thread's hold, and is refused for a thread that has none. update_mapping only
// notes a scroll change during a hold, so the hook runs once here, however many mappings were
// passed through.
bool kel_view_model::unlock_layers() {
    const std::thread::id me = std::this_thread::get_id();
    {
        std::lock_guard<std::mutex> hold(busy_mutex_);
        if (!layers_busy_ || holder_ != me) return false;
    }
    // Still held: the hook reads the state this hold leaves.
    if (std::exchange(scroll_state_changed_, false)) on_scroll_state_changed();
    // Unlocked before the busy flag falls, so that the next holder does not find the list still
    // locked by this one.
    layers_.unlock();
    {
        std::lock_guard<std::mutex> hold(busy_mutex_);
        layers_busy_ = false;
        holder_ = std::thread::id();
    }
    // One waiter is enough, as only one thread can hold the layers. Sent after the mutex is let
    // go, so that the woken thread need not wait for it.
    busy_freed_.notify_one();
    return true;
}

bool kel_view_model::layers_locked_by_this_thread() const {
    // Flag and holder change together under this mutex, so they must be read under it as a pair. A
    // true answer stays true until the calling thread itself unlocks.
    std::lock_guard<std::mutex> hold(busy_mutex_);
    return layers_busy_ && holder_ == std::this_thread::get_id();
}

// ==================================================================== drawing

bool kel_view_model::draw_layer_to_device(std::uint16_t number, const kel_device_ref& device) {
    // The layer's visibility is not asked, so a hidden layer is drawn too. False means an unknown
    // number; a layer without objects, or a device without painter, counts as drawn.
    const kel_vlayer* layer = find_layer(number);
    if (!layer) return false;
    if (!layer->objects) return true;
    const std::unique_ptr<kel_painter> painter = kel_make_painter(device, *this);
    if (!painter) return true;
    // One grouping of the layer's entities serves the whole walk. The painter gets only its
    // address, so it may not use it after this call.
    kel_entity_rings rings(*layer->objects);
    painter->set_entity_rings(&rings);
    for (kel_vect_object* o : *layer->objects) {
        if (!o) continue;
        if (o->get_view() == this)
            o->paint(*painter);
        else
            kel_draw_on_device(o, device);  // shown in another view, or in none
    }
    return true;
}

void kel_view_model::draw_highlight_box(kel_screen_device* dc, const kel_bounds& device_box) {
    const auto x = static_cast<std::int32_t>(device_box.min.x), y = static_cast<std::int32_t>(device_box.min.y);
    const auto w = static_cast<std::int32_t>(device_box.width()), h = static_cast<std::int32_t>(device_box.height());
    paint_highlight(dc, [&](kel_screen_device& d) { d.draw_rectangle(x, y, w, h); });
}

// Calls `figure` up to twice, inverted and then in the mark colours, as the two switches tell. A
// figure should therefore only draw, the same each time, and leave pen and brush as set here.
void kel_view_model::paint_highlight(kel_screen_device* dc,
                                     const std::function<void(kel_screen_device&)>& figure) const {
    if (!dc) return;
    const kel_screen_color black{0, 0, 0};
    if (mark_inverted_pass) {
        // Put back after the pass, so that the coloured pass and the caller draw with the former
        // function. Pen and brush are not restored.
        const kel_logical_function saved = dc->get_logical_function();
        dc->set_logical_function(kel_logical_function::invert);
        // The mark colours only decide here whether there is a fill or a stroke; their values and
        // the pen style count in the coloured pass.
        dc->set_brush(mark_fill_color ? kel_screen_brush::of(black) : kel_screen_brush::none());
        if (mark_stroke_color) {
            kel_screen_pen pen;
            pen.width = mark_pen_width;
            pen.color = black;
            dc->set_pen(pen);
        } else {
            dc->set_pen(kel_screen_pen::none());
        }
        figure(*dc);
        dc->set_logical_function(saved);
    }
    if (mark_colored_pass) {
        dc->set_brush(mark_fill_color ? kel_screen_brush::of(kel_screen_color_of(*mark_fill_color))
                                      : kel_screen_brush::none());
        if (mark_stroke_color) {
            kel_screen_pen pen;
            pen.style = static_cast<kel_pen_style>(mark_pen_style);
            pen.width = mark_pen_width;
            pen.color = kel_screen_color_of(*mark_stroke_color);
            dc->set_pen(pen);
        } else {
            dc->set_pen(kel_screen_pen::none());
        }
        figure(*dc);
    }
}

// ==================================================================== text

bool kel_view_model::measure_text(const kel_string* font_description, int point_size, const kel_string* text,
                                  kel_text_extent& out) {
    kel_text_measurer* chosen = nullptr;
    {
        std::lock_guard<std::mutex> hold(measurer_mutex_);
        // The measurer that was set serves only the thread that set it; any other thread gets the
        // headless one.
        if (measurer_ && measurer_thread_ == std::this_thread::get_id()) chosen = measurer_;
    }
    if (!chosen) chosen = &kel_headless_text_measurer();
    // Runs with the mutex released, so a long measurement holds up no other thread. The view keeps
    // a bare pointer, so a measurer must outlive its use here.
    return chosen->measure(font_description, point_size, text, out);
}

void kel_view_model::set_text_measurer(kel_text_measurer* measurer) {
    std::lock_guard<std::mutex> hold(measurer_mutex_);
    measurer_ = measurer;
    // Ties the measurer to the calling thread, so this has to be called on the thread that will
    // measure with it. Null clears both; an empty thread id matches no running thread.
    measurer_thread_ = measurer ? std::this_thread::get_id() : std::thread::id();
}
