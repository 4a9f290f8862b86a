// The mouse tools of a map view: switching tools, the left and right
// buttons, pointer motion with its feedback figures, the wheel, and the
// loss of the pointer capture. Everything here is headless; the window only
// turns its events into these calls and fills in the hooks (capture,
// cursor, tooltip, focus, dialogs).
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "base/graphics/color.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "view/map_view/map_view.h"

namespace {

using std::numbers::pi;
// The vertices sit on the circle itself, so the polygon lies slightly inside it: between two
// vertices its edge comes as close as cos(pi/100), about 0.9995 of the radius, to the centre.
constexpr std::int32_t circle_vertices = 100;
// Kept in pixels and converted with device_to_world_length where it is used, so an object needs
// the same hand movement to come loose at any zoom.
constexpr double move_threshold_pixels = 10.0;
// Distance the view shifts for one motion event at an edge. Scrolling is driven by motion events,
// so a pointer held still outside the view does not keep it going.
constexpr double autoscroll_pixels = 10.0;
constexpr double marker_pixels = 8.0;
constexpr const char* tooltip_rule = "\n---------------------------------";

// The modes that pointer_capture_lost abandons by going back to the selection tool. Other tools
// stay chosen after a lost capture.
bool is_zone_or_move(std::int32_t mode) {
    return mode == mode_move_selection || mode == mode_zone_rect || mode == mode_zone_circle || mode == mode_zone_free;
}

// Tools that pointer_left_up finishes through release_drawing_tool. Polyline and polygon are left
// out because they collect vertices over several presses and go through add_polyline_vertex
// instead.
bool is_drawing_tool(std::int32_t mode) {
    return mode == mode_draw_text || mode == mode_draw_image || mode == mode_draw_line || mode == mode_draw_rect ||
           mode == mode_draw_circle || mode == mode_draw_point;
}

// Converts through a local copy, so the argument stays untouched. The result is built before that
// copy is destroyed, and a null text or a failed conversion gives an empty string.
std::string utf8_of(const kel_string* text) {
    if (!text) return {};
    kel_string copy;
    (void)copy.assign(text);
    const char* s = copy.get_utf8();
    return s ? s : "";
}

// An identifier shown in a label: cut before its last "####" when that does
// not start the text.
std::string label_id(std::string id) {
    // "A12####7" becomes "A12", while "####7" stays whole because cutting at position 0 would
    // leave nothing to show. The search runs from the end, so "a####b####c" keeps "a####b".
    const std::size_t at = id.rfind("####");
    if (at != std::string::npos && at > 0) id.resize(at);
    return id;
}

std::string grouped_digits(double value) {
    kel_string s;
    (void)s.set_double_grouped(value);
    return utf8_of(&s);
}

}  // namespace

// ==================================================================== tools

kel_view_cursor kel_map_view::cursor_of_mode(std::int32_t mode) {
    // Modes without a case of their own, such as selecting, moving a selection and editing
    // handles, get the arrow. The scale tool starts with its first cursor here; release_new_scale
    // changes to the second once one point is known.
    switch (mode) {
        case mode_zoom:
            return kel_view_cursor::magnifier;
        case mode_zone_rect:
        case mode_zone_circle:
        case mode_zone_free:
            return kel_view_cursor::zone;
        case mode_draw_text:
            return kel_view_cursor::text;
        case mode_draw_image:
            return kel_view_cursor::image;
        case mode_draw_line:
        case mode_draw_polyline:
            return kel_view_cursor::line;
        case mode_draw_rect:
        case mode_draw_polygon:
            return kel_view_cursor::rectangle;
        case mode_draw_circle:
            return kel_view_cursor::circle;
        case mode_draw_point:
            return kel_view_cursor::point;
        case mode_pick_point:
            return kel_view_cursor::pick_point;
        case mode_pan:
            return kel_view_cursor::open_hand;
        case mode_new_scale:
            return kel_view_cursor::new_scale_1;
        default:
            return kel_view_cursor::arrow;
    }
}

void kel_map_view::set_cursor(kel_view_cursor cursor) {
    cursor_ = cursor;
    show_cursor(cursor);
}

// Wiping the overlay removes toggled figures without toggling them. Code that goes on drawing a
// band afterwards must set band_erased, or its next erase step would draw the old figure instead
// of removing it.
void kel_map_view::repaint_all() {
    overlay_.wipe();
    refresh_all();
}

// The braces end the guard before repaint_all runs. Without a temporary layer the call returns at
// once and costs no repaint, so callers need not test for one.
void kel_map_view::drop_temporary_layer() {
    if (!temporary_layer) return;
    {
        kel_layers_guard hold(*this);
        // The pointer is looked up among the layers before it is read, so a layer that has already
        // left the view is merely forgotten.
        if (layers_contain(temporary_layer)) (void)delete_layer(temporary_layer->number);
        temporary_layer = nullptr;
    }
    repaint_all();
}

void kel_map_view::set_mouse_mode(std::int32_t mode) {
    // Leaving the point tool brings back the object label. When the tool is chosen again while on,
    // this reset also runs, and the lines below must put mode 4 back.
    if (mouse_mode == mode_pick_point) tooltip_mode = 1;
    mouse_mode = mode;
    // The point tool shows the pointer's coordinates, also when chosen
    // again while it is on.
    if (mode == mode_pick_point && temporary_layer) tooltip_mode = 4;
    if (mode == mode_pick_point && !temporary_layer) {
        // The point tool keeps its markers on a layer of its own, made empty here. If the list
        // cannot be made there is no layer, and release_pick_point then does nothing on a click.
        auto empty = kel_make<kel_vect_list>();
        if (empty) {
            tooltip_mode = 4;
            kel_layers_guard hold(*this);
            temporary_layer = add_layer(empty.get(), true, false, false, true);
        }
    }
    set_cursor(cursor_of_mode(mode));
    // Skipped for the point tool, since it would delete the layer that was just created or is
    // still in use.
    if (mode != mode_pick_point) drop_temporary_layer();
    take_focus();
}

// Has the same effect as set_mouse_mode(mode_select): tooltip mode, cursor, temporary layer and
// focus are all brought back. Gestures end here when their tool is meant for a single use.
void kel_map_view::back_to_select() {
    if (mouse_mode == mode_pick_point) tooltip_mode = 1;
    mouse_mode = mode_select;
    set_cursor(kel_view_cursor::arrow);
    drop_temporary_layer();
    take_focus();
}

// ==================================================================== helpers

kel_screen_point kel_map_view::to_pixels(const kel_vector& world) const {
    // Truncates toward zero, so 10.9 gives 10 and -0.9 gives 0. Drawing and erasing both pass
    // through here, so with an unchanged view the same world point yields the same pixel and a
    // figure toggled twice cancels out.
    kel_vector d;
    world_to_device_point(world, d);
    return {static_cast<std::int32_t>(d.x), static_cast<std::int32_t>(d.y)};
}

bool kel_map_view::drag_test() const {
    // The comparison is given the map's width plus height, so what counts as a drag depends on the
    // size of the map and not on a number of pixels. pointer_left_down sets both points equal, so
    // a fresh press starts as no drag.
    return !current_point.nearly_equals(press_point, map_extent.width() + map_extent.height());
}

// The result is zero while the pointer is strictly inside the visible rectangle. Touching an edge
// is enough to scroll, and at a corner both components are set. With 0.5 world units per pixel the
// step is 5 units.
kel_vector kel_map_view::autoscroll_vector() const {
    const double step = device_to_world_length(autoscroll_pixels);
    kel_vector a;
    if (visible_rect.max.x <= current_point.x) a.x = step;
    if (visible_rect.min.x >= current_point.x) a.x = -step;
    if (visible_rect.max.y <= current_point.y) a.y = step;
    if (visible_rect.min.y >= current_point.y) a.y = -step;
    return a;
}

// Both corners shift by the same step, so the visible size and with it the scale stay as they are.
// The repaint wipes the overlay, hence band_erased: the next rubber call must draw without first
// taking a figure away.
void kel_map_view::autoscroll_step(const kel_vector& step) {
    kel_bounds moved = visible_rect;
    moved.min = moved.min + step;
    moved.max = moved.max + step;
    zoom_to_rect(moved);
    repaint_all();
    band_erased = true;
}

// ==================================================================== rubber figures

kel_overlay_figure kel_map_view::rubber_figure(std::int32_t mode, const kel_vector& end) const {
    // Depends only on the mode, the press point, the end point and the current view. Calling it
    // again with the same values gives the identical figure, which is what lets a second toggle
    // remove the first.
    const kel_screen_point a = to_pixels(press_point), b = to_pixels(end);
    const bool dashed = mode == mode_zoom || mode == mode_zone_rect || mode == mode_zone_circle ||
                        mode == mode_draw_text || mode == mode_draw_image;
    const kel_pen_style pen = dashed ? kel_pen_style::short_dash : kel_pen_style::solid;
    if (mode == mode_draw_line) return kel_overlay_figure::line(a.x, a.y, b.x, b.y, pen);
    if (mode == mode_zone_circle || mode == mode_draw_circle) {
        const double w = b.x - a.x, h = b.y - a.y;
        // The press point is the centre and the end point lies on the circle. With a centre at
        // (100, 100) and a radius of 5 pixels the enclosing box is 95, 95, 10, 10.
        const auto r = static_cast<std::int32_t>(std::sqrt(w * w + h * h));
        return kel_overlay_figure::ellipse(a.x - r, a.y - r, 2 * r, 2 * r, pen);
    }
    // The end point may lie on any side of the press point, so the corner is the smaller
    // coordinate of each pair and the sizes are absolute values.
    return kel_overlay_figure::rectangle(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x),
                                         std::abs(b.y - a.y), pen);
}

// Moves the band by toggling the old figure off and the new one on. The flag is read but not
// changed here; the caller clears it once a band is on show that the next motion has to remove.
void kel_map_view::rubber(std::int32_t mode, const kel_vector& old_end) {
    if (!band_erased) toggle_figure(rubber_figure(mode, old_end));
    toggle_figure(rubber_figure(mode, current_point));
}

// The figure is rebuilt to end at current_point, so it cancels the band on show when that one was
// drawn to the same end.
void kel_map_view::erase_rubber(std::int32_t mode) {
    if (!band_erased) toggle_figure(rubber_figure(mode, current_point));
}

void kel_map_view::rubber_segment(const kel_vector& old_end) {
    // Without a vertex there is no place for the segment to start. Otherwise it runs from the last
    // vertex to the pointer, and a polygon adds the edge that would close it back to the first
    // vertex.
    if (drawn_points.empty()) return;
    auto segment = [this](const kel_vector& from, const kel_vector& to) {
        const kel_screen_point a = to_pixels(from), b = to_pixels(to);
        return kel_overlay_figure::line(a.x, a.y, b.x, b.y);
    };
    // With one vertex the first and the last are the same, so both segments would coincide and the
    // second toggle would wipe out the first. The closing edge therefore waits for the second
    // vertex.
    if (mouse_mode == mode_draw_polygon && drawn_points.size() > 1) {
        if (!band_erased) toggle_figure(segment(drawn_points.front(), old_end));
        toggle_figure(segment(drawn_points.front(), current_point));
    }
    if (!band_erased) toggle_figure(segment(drawn_points.back(), old_end));
    toggle_figure(segment(drawn_points.back(), current_point));
}

void kel_map_view::rubber_lasso_add() {
    auto outline = [this](std::size_t n) {
        kel_overlay_figure f;
        f.kind = kel_overlay_figure::shape::lines;
        f.style = kel_pen_style::short_dash;
        for (std::size_t i = 0; i < n; ++i) f.points.push_back(to_pixels(lasso[i]));
        return f;
    };
    // pointer_left_down has already put the press point in the list, so the first motion makes two
    // points. No outline of a single point was ever shown, so nothing is erased then; from three
    // points on, the outline without the new point is toggled off first.
    lasso.push_back(current_point);
    const std::size_t n = lasso.size();
    if (n > 2) toggle_figure(outline(n - 1));
    toggle_figure(outline(n));
}

void kel_map_view::rubber_lasso_draw() {
    kel_overlay_figure f;
    f.kind = kel_overlay_figure::shape::lines;
    f.style = kel_pen_style::short_dash;
    for (const kel_vector& p : lasso) f.points.push_back(to_pixels(p));
    // What is shown is the outline up to the last motion: taking it away
    // leaves the overlay clean before the release point joins the lasso.
    if (lasso.size() > 1) toggle_figure(f);
    // The release point becomes the last vertex of the area that pointer_left_up builds from the
    // list right after this call.
    lasso.push_back(current_point);
}

std::vector<kel_overlay_figure> kel_map_view::box_figures() const {
    std::vector<kel_overlay_figure> out;
    // Handles 1 and 3 are opposite corners and are enough to span the rectangle. If any of these
    // three is missing there is no box to show, and the empty result makes toggle_box_figures do
    // nothing.
    if (!corner_handles[0] || !corner_handles[1] || !corner_handles[3]) return out;
    const kel_screen_point a = to_pixels(corner_handles[3]->position), b = to_pixels(corner_handles[1]->position);
    out.push_back(kel_overlay_figure::rectangle(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x),
                                                std::abs(b.y - a.y)));
    for (const auto& h : corner_handles) {
        if (!h) continue;
        const auto [x, y, w, hh] = h->device_square();
        out.push_back(kel_overlay_figure::handle(x, y, w, hh));
    }
    return out;
}

void kel_map_view::toggle_box_figures() {
    // Used in pairs: once before the handles change, to remove the box as drawn, and once after,
    // to show it in its new place. A change of position outside such a pair would leave the old
    // box on the overlay.
    for (const kel_overlay_figure& f : box_figures()) toggle_figure(f);
}

void kel_map_view::rubber_resize_box() {
    kel_wxdom_handle* h = dragged_handle;
    if (!h) return;
    // The index is looked up afresh on each motion, so it stays right whatever
    // order_corner_handles did to the array the time before. A handle that is not one of the four
    // corners is left alone.
    int index = -1;
    for (int i = 0; i < 4; ++i)
        if (corner_handles[i].get() == h) index = i;
    if (index < 0) return;
    toggle_box_figures();
    kel_vector n = current_point;
    bool moves = true;
    if (keep_zone_aspect) {
        // The corner two places further on is diagonally opposite and does not move. The ratio of
        // the box is the slope of the line from it to the dragged handle.
        const kel_vector o = corner_handles[(index + 2) % 4]->position;
        const double dx = h->position.x - o.x, dy = h->position.y - o.y;
        // A box without width or height has no usable slope, and the division below would give
        // zero or infinity. It keeps its position while the aspect is locked.
        if (dx == 0 || dy == 0) {
            moves = false;
        } else {
            // The corner slides along y = c * x + k. With the fixed corner at (0, 0) and the
            // handle at (4, 2), c is 0.5 and k is 0. A pointer at (6, 5) lies above the line and
            // keeps its x, giving (6, 3); a pointer at (6, 1) lies below and keeps its y, giving
            // (2, 1).
            const double c = dy / dx, k = h->position.y - c * h->position.x;
            if (c * current_point.x + k <= current_point.y)
                n = kel_vector(current_point.x, c * current_point.x + k, 0);
            else
                n = kel_vector((current_point.y - k) / c, current_point.y, 0);
        }
    }
    if (moves) {
        h->position.x = n.x;
        h->position.y = n.y;
        auto& c = corner_handles;
        // Each corner shares its x with one neighbour and its y with the other. Passing on just
        // the shared coordinate keeps the four handles a rectangle while the opposite corner stays
        // put.
        switch (index) {
            case 0:
                c[3]->position.x = n.x;
                c[1]->position.y = n.y;
                break;
            case 1:
                c[0]->position.y = n.y;
                c[2]->position.x = n.x;
                break;
            case 2:
                c[3]->position.y = n.y;
                c[1]->position.x = n.x;
                break;
            default:
                c[0]->position.x = n.x;
                c[2]->position.y = n.y;
                break;
        }
        // Must come after the coordinates are set and before the second toggle, because
        // box_figures reads the corners by their index.
        order_corner_handles();
    }
    toggle_box_figures();
}

void kel_map_view::rubber_move_box(const kel_vector& old, bool first) {
    toggle_box_figures();
    // The first step is measured from the press point and later ones from the previous position,
    // so the steps add up to the whole drag. A press at x 10 followed by motions to 13 and 15
    // moves the box by 3 and then by 2.
    const kel_vector step = current_point - (first ? press_point : old);
    for (auto& h : corner_handles)
        if (h) h->position = h->position + step;
    toggle_box_figures();
}

std::vector<kel_overlay_figure> kel_map_view::move_outline(const kel_vector& at) const {
    std::vector<kel_overlay_figure> out;
    if (!selection) return out;
    // Whole-pixel offsets from the press point. The y difference is taken the other way round
    // because device y grows downward while world y grows upward.
    const std::int32_t ox = static_cast<std::int32_t>(world_to_device_length(at.x - press_point.x));
    const std::int32_t oy = static_cast<std::int32_t>(world_to_device_length(press_point.y - at.y));
    std::vector<kel_vect_object*> objects;
    for (kel_hash_entry* e = selection->first_entry(); e; e = selection->next_entry(e))
        objects.push_back(static_cast<kel_vect_object*>(e->value));
    // The same outline whatever the table's order.
    std::sort(objects.begin(), objects.end(),
              [](const kel_vect_object* a, const kel_vect_object* b) { return compare_display_order(a, b) < 0; });
    for (const kel_vect_object* o : objects) {
        const kel_gdisplay* d = o->get_display();
        const kel_gstate* state = d && d->layer ? d->layer->get_state() : nullptr;
        // Objects on a locked layer may be selected but do not move. release_move_selection leaves
        // them out by the same test, so the outline shows what will really be moved.
        if (state && state->locked) continue;
        kel_overlay_figure f;
        std::vector<kel_vector> points;
        if (const auto* poly = dynamic_cast<const kel_vpoly*>(o); poly && poly->count() > 0) {
            const bool closed = poly->is_closed();
            std::uint32_t n = poly->count();
            // A closed shape of three points is shown by its first two alone, as an open line
            // instead of a polygon.
            if (closed && n == 3) n = 2;
            f.kind = closed && n != 2 ? kel_overlay_figure::shape::polygon : kel_overlay_figure::shape::lines;
            for (std::uint32_t i = 0; i < n; ++i) points.push_back(poly->get_point(i));
        } else {
            const kel_bounds& b = o->bounds;
            f.kind = kel_overlay_figure::shape::lines;
            // Objects without points of their own are shown by their bounding box. The first
            // corner is repeated at the end because the lines shape is not closed by itself.
            points = {b.min, {b.min.x, b.max.y, 0}, b.max, {b.max.x, b.min.y, 0}, b.min};
        }
        for (const kel_vector& p : points) {
            const kel_screen_point s = to_pixels(p);
            // The offset is added after the conversion to pixels, so all points shift by the same
            // whole amount and the outline keeps its exact form during the drag.
            f.points.push_back({s.x + ox, s.y + oy});
        }
        out.push_back(std::move(f));
    }
    return out;
}

void kel_map_view::draw_move_outline(const kel_vector& previous, bool first) {
    // The first step also toggles the outline at the starting place. Later steps remove just the
    // previous outline, so this one stays as a mark of where the objects came from until the
    // overlay is wiped.
    if (first) {
        for (const kel_overlay_figure& f : move_outline(press_point)) toggle_figure(f);
    } else if (!band_erased) {
        for (const kel_overlay_figure& f : move_outline(previous)) toggle_figure(f);
    }
    for (const kel_overlay_figure& f : move_outline(current_point)) toggle_figure(f);
}

// ==================================================================== zones

void kel_map_view::select_in_rect(const kel_bounds& box, bool add) {
    auto area = kel_make<kel_vpoly>();
    if (!area) return;
    // The corners go round the rectangle in order, since a crossed order would make a bow tie. If
    // the area cannot be built, the selection is left as it was.
    const double pts[] = {box.min.x, box.min.y, box.min.x, box.max.y, box.max.x, box.max.y, box.max.x, box.min.y};
    if (!area->add_points_xy(pts, 4)) return;
    area->close();
    select_in_area(*area, add);
}

void kel_map_view::select_in_circle(const kel_vector& centre, double radius, bool add) {
    auto area = kel_make<kel_vpoly>();
    if (!area) return;
    for (std::int32_t i = 0; i < circle_vertices; ++i) {
        // The angle advances by 3.6 degrees: i = 0 lies to the right of the centre and i = 25
        // straight above it. A vertex that cannot be added ends the attempt before the selection
        // is touched.
        const double a = i * 2 * pi / circle_vertices;
        if (!area->add_point(kel_vector(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a), 0))) return;
    }
    area->close();
    select_in_area(*area, add);
}

// Pulls the pointer onto the nearest horizontal, vertical or diagonal through the last vertex. It
// changes current_point itself, so it has to run before the segment is drawn.
void kel_map_view::snap_angle() {
    if (drawn_points.empty()) return;
    const kel_vector l = drawn_points.back();
    const double dx = current_point.x - l.x, dy = current_point.y - l.y;
    // The segment already lies on an axis, and this also keeps dx out of the division below when
    // it is zero.
    if (dx == 0 || dy == 0) return;
    // The absolute slope folds all four quadrants into 0 to 90 degrees. Up to 22.5 degrees snaps
    // to horizontal, up to 67.5 to the diagonal, and the rest to vertical.
    const double g = std::atan(std::fabs(dy / dx));
    if (g <= pi / 8) {
        current_point.y = l.y;
    } else if (g <= 3 * pi / 8) {
        // Equal signs mean the rising diagonal, opposite signs the falling one. The pointer is
        // projected at right angles onto it: an offset of (4, 2) becomes (3, 3), and (4, -2)
        // becomes (3, -3).
        if ((dx > 0) == (dy > 0))
            current_point = kel_vector(l.x + (dx + dy) / 2, l.y + (dx + dy) / 2, current_point.z);
        else
            current_point = kel_vector(l.x + (dx - dy) / 2, l.y + (dy - dx) / 2, current_point.z);
    } else {
        current_point.x = l.x;
    }
}

void kel_map_view::cancel_polyline() {
    // Remembered before the flag is cleared, so cancelling when nothing is being drawn causes no
    // repaint.
    const bool was = drawing_in_progress;
    drawing_in_progress = false;
    drawn_points.clear();
    if (was) repaint_all();
}

// ==================================================================== tooltip

void kel_map_view::clear_tooltip() {
    // Besides hiding the text, this makes the next update_tooltip count as having shown nothing
    // before, which the mixed modes 6 to 11 depend on.
    tooltip_text.clear();
    show_tooltip(tooltip_text);
}

// Builds the text for the current tooltip_mode and passes it on only when it differs from what is
// shown. Both callers of the hit test in this file hold the layers while it runs, as
// pointer_motion does around this call.
void kel_map_view::update_tooltip(std::int32_t x, std::int32_t y, const kel_vector& world) {
    std::string t;
    const std::int32_t m = tooltip_mode;
    // Label modes show name, identifier and data; the others in the next line show the name alone.
    // Modes 2 to 4 are in neither group, so they skip the hit test and show coordinates whatever
    // lies under the pointer.
    const bool label = m == 1 || m == 6 || m == 7 || m == 8;
    const bool name_only = m == 5 || m == 9 || m == 10 || m == 11;
    if (label || name_only) {
        kel_vlayer* layer = nullptr;
        kel_vect_object* object = nullptr;
        if (hit_test_object(x, y, layer, object) && object) {
            const kel_gname* n = object->get_name();
            const kel_gid* i = object->get_id();
            const std::string name = n ? utf8_of(n->text) : "", id = i ? utf8_of(i->text) : "";
            if (name_only) {
                t = name;
            } else {
                if (!name.empty()) {
                    t = name;
                    // The opening bracket goes through label_id with the identifier, and the
                    // closing one is added after the cut. Name "Road" with identifier "12####5"
                    // gives "Road ( 12 )".
                    if (!id.empty()) t += label_id(" ( " + id) + " )";
                } else if (!id.empty()) {
                    t = label_id(id);
                }
                if (const kel_gdata* data = object->get_data())
                    for (std::uint32_t k = 1; k <= data->get_count(); ++k)
                        if (const kel_string* s = data->get_item(k))
                            t += "\n---------------------------------\n" + utf8_of(s);
            }
        }
    }
    // In the mixed modes an object's text has priority. Coordinates step in when the pointer found
    // no text and the tooltip on show is empty as well.
    const bool empty_before = tooltip_text.length() == 0 && t.empty();
    if (m == 2 || ((m == 6 || m == 9) && empty_before)) t = grouped_digits(world.x) + tooltip_rule;
    if (m == 3 || ((m == 7 || m == 10) && empty_before)) t = grouped_digits(world.y) + tooltip_rule;
    if (m == 4 || ((m == 8 || m == 11) && empty_before))
        t = grouped_digits(world.x) + "x" + grouped_digits(world.y) + tooltip_rule;
    // Most motions over one object give the same text, and stopping here spares the window a hook
    // call for each of them.
    if (utf8_of(&tooltip_text) == t) return;
    if (!tooltip_text.set_utf8(t.c_str())) return;
    show_tooltip(tooltip_text);
}

// ==================================================================== motion

void kel_map_view::pointer_motion(std::int32_t x, std::int32_t y, bool ctrl) {
    if (!input_enabled) return;
    kel_vector p;
    device_to_world_point(kel_vector(x, y, 0), p);

    // A polyline or polygon in progress follows the pointer, button or not.
    if ((mouse_mode == mode_draw_polyline || mouse_mode == mode_draw_polygon) && drawing_in_progress) {
        // The old end is kept because rubber_segment needs it to toggle off the segment drawn by
        // the motion before.
        const kel_vector old = current_point;
        current_point = p;
        if (shift_constraint) snap_angle();
        const kel_vector a = autoscroll_vector();
        rubber_segment(old);
        if (a.x != 0 || a.y != 0) {
            autoscroll_step(a);
            rubber_segment(old);
        } else {
            band_erased = false;
        }
    }

    // Once the button is held under capture, the motion belongs to the gesture and ends with the
    // return below the switch, so the tooltip and the hover cursor stay as they are.
    if (has_pointer_capture() && left_button_down) {
        // A press on empty ground with the selection tool becomes a rectangle zone as soon as it
        // turns into a drag. The switch reads the changed mode and handles this same event as a
        // zone.
        if (mouse_mode == mode_select && !pressed_object) {
            {
                kel_layers_guard hold(*this);
                current_point = p;
            }
            if (drag_test()) {
                // The first band; the rectangle step below takes it away
                // and draws it again at the same end, which leaves it shown.
                band_erased = false;
                toggle_figure(rubber_figure(mode_zone_rect, current_point));
                // Must be set before the zone step: with dragged still false that step would mark
                // the band as erased, toggle it just once and so make it vanish.
                dragged = true;
                mouse_mode = mode_zone_rect;
            }
        }
        switch (mouse_mode) {
            case mode_zoom:
            case mode_zone_rect:
            case mode_zone_circle:
            case mode_draw_text:
            case mode_draw_image:
            case mode_draw_line:
            case mode_draw_rect:
            case mode_draw_circle: {
                kel_layers_guard hold(*this);
                const kel_vector old = current_point;
                current_point = p;
                if (drag_test()) {
                    // Nothing is shown before the first step of a drag: there
                    // is nothing to take away.
                    if (!dragged) band_erased = true;
                    dragged = true;
                    const kel_vector a = autoscroll_vector();
                    // At an edge the band is moved first, then the view scrolls and wipes the
                    // overlay, and the second call draws the band again at its pixels in the
                    // shifted view.
                    rubber(mouse_mode, old);
                    if (a.x != 0 || a.y != 0) {
                        autoscroll_step(a);
                        rubber(mouse_mode, old);
                    } else {
                        band_erased = false;
                    }
                }
                break;
            }
            case mode_zone_free: {
                kel_layers_guard hold(*this);
                current_point = p;
                if (drag_test()) {
                    dragged = true;
                    rubber_lasso_add();
                }
                break;
            }
            case mode_select: {
                if (!pressed_object) break;
                kel_layers_guard hold(*this);
                const kel_gdisplay* d = pressed_object->get_display();
                const kel_gstate* state = d && d->layer ? d->layer->get_state() : nullptr;
                // An object that is on no layer or on a locked one cannot be dragged. Leaving
                // before current_point changes keeps the press a plain click.
                if (!d || !d->layer || (state && state->locked)) break;
                current_point = p;
                const double dx = p.x - press_point.x, dy = p.y - press_point.y;
                // Both sides are world lengths. At 0.5 world units per pixel the pointer has to
                // travel more than 5 units before the click turns into a move.
                if (std::sqrt(dx * dx + dy * dy) <= device_to_world_length(move_threshold_pixels)) break;
                kel_vect_object* one[] = {pressed_object};
                // Dragging an unselected object without ctrl replaces the selection with it. If it
                // is already selected, or ctrl is held, the rest of the selection moves along.
                if (!is_selected(pressed_object) && !ctrl) unselect_all(true, true, true);
                select_list(true, one, true, true, false, false);
                if (mouse_mode == mode_pick_point) tooltip_mode = 1;
                // No outline is drawn in this event, and dragged is still false. The next motion
                // therefore counts as the first step, and a release before it moves nothing.
                mouse_mode = mode_move_selection;
                set_cursor(kel_view_cursor::arrow);
                drop_temporary_layer();
                take_focus();
                break;
            }
            case mode_move_selection: {
                // With nothing selected there is no outline to draw, and dragged stays false, so
                // the release makes no undo record.
                if (selected_count() == 0) break;
                kel_layers_guard hold(*this);
                const kel_vector old = current_point;
                current_point = p;
                // Each lock holds one coordinate at its press value, so the outline already shows
                // the restricted move. With both set the objects stay in place.
                if (lock_vertical_moves) current_point.y = press_point.y;
                if (lock_horizontal_moves) current_point.x = press_point.x;
                const bool first = !dragged;
                dragged = true;
                const kel_vector a = autoscroll_vector();
                draw_move_outline(old, first);
                if (a.x != 0 || a.y != 0) {
                    autoscroll_step(a);
                    draw_move_outline(old, false);
                } else {
                    band_erased = false;
                }
                break;
            }
            case mode_pan: {
                // The view shifts until the pressed world point is under the pointer again, so
                // press_point needs no update. If 100 was pressed and the pointer is now over 103,
                // the view moves by -3 and the pointer is back over 100.
                const kel_vector d = p - press_point;
                kel_bounds moved = visible_rect;
                moved.min = moved.min - d;
                moved.max = moved.max - d;
                zoom_to_rect(moved);
                repaint_all();
                break;
            }
            case mode_edit_handles: {
                kel_layers_guard hold(*this);
                if (dragged_handle) {
                    current_point = p;
                    rubber_resize_box();
                } else if (is_inside_corner_handles(current_point)) {
                    const bool first = !dragged;
                    dragged = true;
                    const kel_vector old = current_point;
                    current_point = p;
                    rubber_move_box(old, first);
                }
                break;
            }
            default:
                break;
        }
        return;
    }

    // Hovering.
    if (mouse_mode == mode_select || mouse_mode == mode_pick_point) {
        // Hovering does not wait for the layers. If they are held elsewhere this tooltip update is
        // skipped, and a later motion tries again.
        if (try_lock_layers()) {
            update_tooltip(x, y, p);
            unlock_layers();
        }
    } else if (mouse_mode == mode_edit_handles) {
        set_cursor(find_handle_at(p) ? kel_view_cursor::hand : kel_view_cursor::arrow);
    }
}

// ==================================================================== buttons

void kel_map_view::pointer_left_down(std::int32_t x, std::int32_t y) {
    if (!input_enabled) return;
    capture_pointer();
    left_button_down = true;
    press_refused = false;
    // The tool as it was at the press decides all the branches below. Polyline, polygon and handle
    // editing are missing from the gesture list because each has its own branch further down.
    const std::int32_t m = mouse_mode;
    const bool gesture = m == mode_select || m == mode_zoom || m == mode_zone_rect || m == mode_zone_circle ||
                         m == mode_zone_free || is_drawing_tool(m) || m == mode_pick_point || m == mode_pan ||
                         m == mode_new_scale;
    if (gesture) {
        if (is_drawing_tool(m) && !ensure_active_layer_editable()) {
            // The user was asked about the layer (the question may have
            // taken the capture): the release of this press does nothing.
            press_refused = true;
            return;
        }
        clear_tooltip();
        kel_layers_guard hold(*this);
        device_to_world_point(kel_vector(x, y, 0), press_point);
        // Starting with equal points makes drag_test false until the pointer really moves.
        current_point = press_point;
        dragged = false;
        if (m == mode_zone_free) lasso.assign(1, press_point);
        if (m == mode_pan) set_cursor(kel_view_cursor::closed_hand);
    }
    if (m == mode_draw_polyline || m == mode_draw_polygon) add_polyline_vertex(x, y);
    if (m == mode_edit_handles) {
        kel_layers_guard hold(*this);
        device_to_world_point(kel_vector(x, y, 0), press_point);
        current_point = press_point;
        // Null when the press missed the handles. pointer_motion then moves the whole box instead
        // of resizing it, provided the press was inside.
        dragged_handle = find_handle_at(press_point);
    }
    if (m == mode_select) {
        kel_layers_guard hold(*this);
        kel_vlayer* layer = nullptr;
        kel_vect_object* object = nullptr;
        // Decides what a drag will mean: with an object here pointer_motion starts a move, with
        // null it starts a selection rectangle.
        pressed_object = hit_test_object(x, y, layer, object) ? object : nullptr;
    }
}

void kel_map_view::pointer_right_down() {
    capture_pointer();
    right_button_down = true;
}

void kel_map_view::pointer_right_up() {
    if (!input_enabled) return;
    if (has_pointer_capture()) {
        kel_layers_guard hold(*this);
        release_pointer();
    }
    right_button_down = false;
}

void kel_map_view::pointer_capture_lost() {
    // The toolkit took the capture; the view's flag follows.
    captured_ = false;
    // Read before the flags are cleared. If no gesture was running there is no feedback to remove,
    // and the function ends without a repaint.
    const bool in_gesture = left_button_down || dragged;
    left_button_down = false;
    right_button_down = false;
    pressed_object = nullptr;
    dragged = false;
    dragged_handle = nullptr;
    lasso.clear();
    if (!in_gesture) return;
    // The feedback of the abandoned gesture goes with a full repaint.
    if (is_zone_or_move(mouse_mode)) back_to_select();
    if (mouse_mode == mode_pan) set_cursor(kel_view_cursor::open_hand);
    repaint_all();
}

void kel_map_view::release_zoom(std::int32_t x, std::int32_t y) {
    {
        kel_layers_guard hold(*this);
        kel_vector p;
        device_to_world_point(kel_vector(x, y, 0), p);
        // After a drag the view shows the rectangle that was pulled. A plain click doubles the
        // zoom instead, as long as the result stays below max_zoom.
        if (dragged) {
            current_point = p;
            zoom_to_rect(kel_bounds_spanned(press_point, current_point));
        } else if (max_zoom * 0.5 > zoom) {
            const kel_vector m = visible_rect.min;
            const double w = visible_rect.width(), h = visible_rect.height();
            // The halfway point between the view's corner and the click, used with half the size,
            // keeps the clicked spot where it is on screen. In a view from 0 to 100 a click at 80
            // gives 40 to 90, and 80 is again at four fifths.
            const kel_vector c((p.x + m.x) / 2, (p.y + m.y) / 2, 0);
            zoom_to_rect(kel_bounds(c, {c.x + w / 2, c.y + h / 2, 0}));
        }
    }
    repaint_all();
    // The repaint has removed the band, so the next gesture must not try to toggle it off.
    band_erased = true;
    dragged = false;
}

// The objects have not moved during the drag; only their outline has. The undo record is filled
// first and then applied, so the move itself runs through the same code as the record. If the
// record cannot be made, nothing moves and the tool still ends.
void kel_map_view::release_move_selection() {
    if (dragged) {
        auto record = kel_make<kel_wxdom_undo>(this, undo_kind_move);
        // Ownership goes to push_undo below, which empties record, so the plain pointer is kept
        // for the apply call.
        kel_wxdom_undo* r = record.get();
        {
            kel_layers_guard hold(*this);
            if (r) {
                r->delta = current_point - press_point;
                if (lock_vertical_moves) r->delta.y = 0;
                if (lock_horizontal_moves) r->delta.x = 0;
                r->delta.z = 0;
                for (kel_hash_entry* e = selection->first_entry(); e; e = selection->next_entry(e)) {
                    const auto* o = static_cast<const kel_vect_object*>(e->value);
                    const kel_gdisplay* d = o->get_display();
                    const kel_gstate* state = d && d->layer ? d->layer->get_state() : nullptr;
                    // The record holds keys and not pointers. Objects on locked layers are left
                    // out, so neither the move nor its undo touches them.
                    if (d && !(state && state->locked)) r->keys.push_back(d->order);
                }
                push_undo(std::move(record));
            }
            dragged = false;
        }
        // The outline goes with the repaint of the moved objects.
        overlay_.wipe();
        refresh_all();
        if (r) r->apply(true);
    }
    back_to_select();
}

void kel_map_view::release_pick_point() {
    if (!temporary_layer) return;
    {
        kel_layers_guard hold(*this);
        // A red disc of 8 pixels with a white outline marks the point.
        auto marker = kel_make<kel_vpoly>();
        auto list = kel_make<kel_vect_list>();
        if (marker && list) {
            // Half of the 8 pixels, turned into world units at the present zoom. The marker is a
            // real object on the layer, with its 24 corners 15 degrees apart.
            const double r = device_to_world_length(marker_pixels / 2);
            bool made = true;
            for (int i = 0; i < 24 && made; ++i) {
                const double a = i * 2 * pi / 24;
                made = marker->add_point(
                    kel_vector(current_point.x + r * std::cos(a), current_point.y + r * std::sin(a), 0));
            }
            if (made) {
                marker->close();
                marker->set_fill_color(kel_color_pool_get_rgb(255, 0, 0));
                marker->set_stroke_color(kel_color_pool_get_rgb(255, 255, 255));
                kel_vect_object* m = marker.get();
                // The list refers to the marker by plain pointer, so ownership is given up only
                // after the append succeeded. If it fails, marker still owns the object and
                // destroys it.
                if (list->append(m)) {
                    (void)marker.release();
                    add_objects_to_layer(temporary_layer->number, list.get());
                    // Appended or not, the list's node goes; an object left
                    // unattached is still the list's to destroy.
                    if (!m->get_display() || !m->get_display()->layer) list->delete_all();
                    list->remove_all();
                    kel_bounds device;
                    world_to_device_rect(m->bounds, device);
                    // Repaints just the area of the new marker instead of the whole view. The
                    // marker stays until the temporary layer is dropped.
                    if (device.width() > 0) refresh_device_rect(device);
                }
            }
        }
    }
    // Runs after the guard has ended, so the layers are not held while the dialog is open. It also
    // runs when no marker could be made.
    run_point_dialog(current_point);
}

void kel_map_view::release_new_scale() {
    // The tool needs two clicks. The first stores its point and changes the cursor; the second
    // finishes. Both points are where the button went down, not where it was released.
    if (scale_points_count == 0) {
        scale_point_1 = press_point;
        scale_points_count = 1;
        set_cursor(kel_view_cursor::new_scale_2);
        return;
    }
    back_to_select();
    scale_point_2 = press_point;
    kel_vector n1, n2;
    if (ask_new_scale_points(scale_point_1, scale_point_2, n1, n2) &&
        rescale_objects(scale_point_1, scale_point_2, n1, n2)) {
        repaint_all();
        tell_delegate(kel_wxdom_event::new_scale);
    }
    // Cleared whether the question was answered, refused or the rescale failed, so the next use of
    // the tool starts again with its first point.
    scale_points_count = 0;
}

bool kel_map_view::ask_new_scale_points(const kel_vector&, const kel_vector&, kel_vector&, kel_vector&) {
    // Answers no and leaves the new points unset. release_new_scale then skips rescale_objects and
    // sends no event.
    return false;
}

void kel_map_view::pointer_left_up(std::int32_t x, std::int32_t y, bool ctrl) {
    if (!input_enabled) return;
    // Taken and cleared at once, so a refused press affects just its own release and not the one
    // after it.
    const bool refused = press_refused;
    press_refused = false;
    if (has_pointer_capture() && !refused) {
        {
            kel_layers_guard hold(*this);
            pressed_object = nullptr;
            clear_tooltip();
            release_pointer();
        }
        kel_vector p;
        device_to_world_point(kel_vector(x, y, 0), p);
        const bool add = always_add_to_selection || ctrl;
        // The blocks below test mouse_mode again one after another, so their order matters. Zones
        // and moves switch back to the selection tool when they finish; if this block came after
        // them, the same release would also select at the point and undo their result.
        if (mouse_mode == mode_select) {
            {
                kel_layers_guard hold(*this);
                select_at_point(p, add);
            }
            tell_delegate(kel_wxdom_event::select);
        }
        if (mouse_mode == mode_zoom) {
            release_zoom(x, y);
            tell_delegate(kel_wxdom_event::zoom_in);
        }
        if (mouse_mode == mode_zone_rect || mouse_mode == mode_zone_circle || mouse_mode == mode_zone_free) {
            const std::int32_t m = mouse_mode;
            // A zone released without a drag selects nothing and leaves the selection alone. The
            // delegate is still told, and the tool still ends.
            if (dragged) {
                kel_layers_guard hold(*this);
                current_point = p;
                if (m == mode_zone_rect) {
                    erase_rubber(m);
                    select_in_rect(kel_bounds_spanned(press_point, current_point), add);
                } else if (m == mode_zone_circle) {
                    erase_rubber(m);
                    // The radius is measured in world units, not taken from the truncated pixel
                    // radius of the band, so the selection is exact at any zoom.
                    const double dx = current_point.x - press_point.x, dy = current_point.y - press_point.y;
                    select_in_circle(press_point, std::sqrt(dx * dx + dy * dy), add);
                } else {
                    rubber_lasso_draw();
                    auto area = kel_make<kel_vpoly>();
                    if (area && area->add_points(lasso.data(), static_cast<std::uint32_t>(lasso.size()))) {
                        area->close();
                        select_in_area(*area, add);
                    }
                }
            }
            dragged = false;
            tell_delegate(m == mode_zone_rect     ? kel_wxdom_event::zone_rectangle
                          : m == mode_zone_circle ? kel_wxdom_event::zone_circle
                                                  : kel_wxdom_event::zone_freehand);
            back_to_select();
        }
        if (mouse_mode == mode_move_selection) {
            release_move_selection();
            tell_delegate(kel_wxdom_event::move);
        }
        if (mouse_mode == mode_pan) {
            // While space_released is false the pan tool stays on and merely shows the open hand
            // again, ready for another drag.
            if (space_released) {
                back_to_select();
                tell_delegate(kel_wxdom_event::pan);
            } else {
                set_cursor(kel_view_cursor::open_hand);
            }
        }
        if (mouse_mode == mode_edit_handles) {
            dragged_handle = nullptr;
            dragged = false;
            repaint_all();
            tell_delegate(kel_wxdom_event::handles_done);
        }
        if (mouse_mode == mode_pick_point) {
            // The picked point is where the button was released, so the user can still correct the
            // position while holding it.
            current_point = p;
            release_pick_point();
        }
        if (mouse_mode == mode_new_scale) release_new_scale();
        if (is_drawing_tool(mouse_mode)) release_drawing_tool(x, y);
    } else if (has_pointer_capture()) {
        // A refused press may still hold the capture. It is given back here without any tool
        // acting.
        release_pointer();
    }
    take_focus();
    left_button_down = false;
}

// ==================================================================== wheel

void kel_map_view::wheel(std::int32_t x, std::int32_t y, std::int32_t rotation) {
    if (!wheel_zoom_enabled || rotation == 0) return;
    const bool in = rotation > 0;
    // The two steps are not inverses: one notch in and one notch out leave 1.2 * 0.8 = 0.96 of the
    // zoom.
    const double factor = in ? 1.2 : 0.8;
    // Limits zooming in only. With a max_zoom of 100 the bound is floor(83.3) = 83, so a step is
    // still taken at 83 but not at 84. The event at the end is sent in either case.
    if (!in || std::floor(max_zoom / 1.2) >= zoom) {
        kel_layers_guard hold(*this);
        kel_vector p;
        device_to_world_point(kel_vector(x, y, 0), p);
        const kel_vector m = visible_rect.min;
        // Distances from the pointer to the view's corner shrink by the factor, which keeps the
        // world point under the pointer fixed. With a view from 0 to 120, the pointer at 60 and a
        // factor of 1.2, the new view runs from 10 to 110.
        const kel_vector lo(p.x - (p.x - m.x) / factor, p.y - (p.y - m.y) / factor, 0);
        zoom_to_rect(kel_bounds(lo, {lo.x + visible_rect.width() / factor, lo.y + visible_rect.height() / factor, 0}));
        repaint_all();
        band_erased = true;
        dragged = false;
    }
    tell_delegate(in ? kel_wxdom_event::zoom_in : kel_wxdom_event::zoom_out);
}

// ==================================================================== rescale and identity

bool kel_map_view::rescale_objects(const kel_vector& old1, const kel_vector& old2, const kel_vector& new1,
                                   const kel_vector& new2) {
    const kel_bounds from = kel_bounds_spanned(old1, old2), to = kel_bounds_spanned(new1, new2);
    // These values stay when the old points span no area. No ratio can be computed then, and the
    // objects are merely shifted from the old corner to the new one.
    double sx = 1.0, sy = 1.0;
    if (from.width() > 0 && from.height() > 0) {
        // Every object would be flattened into a line or a point.
        if (!(to.width() > 0 && to.height() > 0)) return false;
        sx = to.width() / from.width();
        sy = to.height() / from.height();
    }
    // A tiny old span can make the division overflow, and one such factor would ruin the box of
    // every object. The check comes before anything is recorded.
    if (!std::isfinite(sx) || !std::isfinite(sy)) return false;
    auto record = kel_make<kel_wxdom_undo>(this, undo_kind_rescale);
    if (!record) return false;
    kel_wxdom_undo* r = record.get();
    {
        kel_layers_guard hold(*this);
        bool any = false;
        kel_bounds extent;
        const kel_list& layers = get_layers();
        for (kel_list_node* n = layers.first_node(); n; n = layers.next_node(n)) {
            const kel_vlayer* layer = layer_of(n);
            if (!layer || !layer->objects) continue;
            for (kel_vect_object* o : *layer->objects) {
                const kel_gdisplay* d = o->get_display();
                if (!d) continue;
                const kel_bounds before = kel_bare_bounds(o);
                kel_bounds after;
                // Distances from the old corner are scaled and laid off from the new one. Going
                // from 0..10 to 100..120 doubles the size, so a box from 3 to 5 lands on 106 to
                // 110. The z values are kept.
                after.min = kel_vector(to.min.x + (before.min.x - from.min.x) * sx,
                                       to.min.y + (before.min.y - from.min.y) * sy, before.min.z);
                after.max =
                    kel_vector(after.min.x + before.width() * sx, after.min.y + before.height() * sy, before.max.z);
                // The three arrays run in step: entry i of each belongs to the same object.
                // Objects on locked layers are included here, unlike in a move.
                r->keys.push_back(d->order);
                r->boxes_before.push_back(before);
                r->boxes_after.push_back(after);
                // The first box replaces the empty extent instead of extending it, so the starting
                // value of a fresh kel_bounds does not count as part of the map.
                if (any)
                    extent.extend_to_bounds(after);
                else
                    extent = after;
                any = true;
            }
        }
        r->extent_before = map_extent;
        // Without any object the map keeps its extent, and applying the record changes nothing in
        // size.
        r->extent_after = any ? extent : map_extent;
        push_undo(std::move(record));
    }
    // Up to here the new boxes exist only in the record; applying it is what changes the objects.
    // It happens after the guard has ended.
    r->apply(true);
    return true;
}

bool kel_map_view::edit_identity(kel_vect_object* object, const kel_string* id, const kel_string* name) {
    // A null object is allowed through and refused by the check in the list version.
    kel_vect_object* one[] = {object};
    return edit_identity(one, id, name);
}

bool kel_map_view::edit_identity(std::span<kel_vect_object* const> objects, const kel_string* id,
                                 const kel_string* name) {
    auto record = kel_make<kel_wxdom_undo>(this, undo_kind_identity);
    if (!record || objects.empty()) return false;
    kel_wxdom_undo* r = record.get();
    // A null source succeeds and leaves the target null, which is how the record tells an absent
    // text from an empty one. An empty source counts as copied even if assign reports no success.
    auto copy = [](const kel_string* from, kel_owned<kel_string>& to) {
        if (!from) return true;
        to = kel_make<kel_string>();
        return to && (to->assign(from) || from->length() == 0);
    };
    {
        kel_layers_guard hold(*this);
        if (!copy(id, r->id_after) || !copy(name, r->name_after)) return false;
        for (kel_vect_object* object : objects) {
            const kel_gdisplay* d = object ? object->get_display() : nullptr;
            // The object must belong to this view and be found by its key, since the record stores
            // keys. One unsuitable object refuses the whole edit: the record is dropped unpushed
            // and no identity has changed.
            if (!d || d->view != this || !find_object_by_key(d->order)) return false;
            const kel_gid* old_id = object->get_id();
            const kel_gname* old_name = object->get_name();
            kel_owned<kel_string> id_before, name_before;
            if (!copy(old_id ? old_id->text : nullptr, id_before) ||
                !copy(old_name ? old_name->text : nullptr, name_before))
                return false;
            // Keys, identifiers and names are added together, after both copies have succeeded, so
            // the arrays stay the same length. An object without an identifier or name gets a null
            // entry.
            r->keys.push_back(d->order);
            r->ids_before.push_back(std::move(id_before));
            r->names_before.push_back(std::move(name_before));
        }
        push_undo(std::move(record));
    }
    r->apply(true);
    return true;
}
