// The drawing tools of a map view: the objects the creation tools make on
// release, the vertices of polylines and polygons and their end on Enter.
// Headless; the window answers the questions (the text, the picture file,
// the message about an unreadable picture).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "base/graphics/color.h"
#include "base/io/path.h"
#include "base/text/messages.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/varc.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vimage.h"
#include "geometry/objects/vpoint.h"
#include "geometry/objects/vpoly.h"
#include "geometry/objects/vrect.h"
#include "geometry/objects/vtext.h"
#include "view/map_view/map_view.h"

namespace {

// The height of a text made by a click, in pixels.
constexpr double click_text_pixels = 12.0;
// How far around the gesture the text tool repaints, in pixels; the text
// may run further right than the gesture.
constexpr double gesture_margin_pixels = 10.0;
constexpr double text_run_pixels = 500.0;

// An outline width of 0 set beside this colour gives no width of its own: gesture margins and
// repaint areas are reckoned apart from it.
const kel_color* black_colour() { return kel_color_pool_get_rgb(0, 0, 0); }

// The objects of the tools carry a black_colour outline of width 0.
void outline_black(kel_vect_object* o) {
    o->set_stroke_color(black_colour());
    o->set_thickness(0.0);
}

// Gives the object a one-character "?" id (code unit 63). It returns false when the string cannot
// be built, and the callers then give up the object rather than add it without an id.
bool set_unknown_id(kel_vect_object* o) {
    kel_string question;
    if (!question.set_code_unit(63, kel_charset_win)) return false;
    o->set_id(&question);
    return true;
}

// Gives the last component of the path in lower case, so that "Map.PNG" is matched as "map.png". A
// path without components, or a failed copy, gives an empty name, which matches no picture suffix.
std::string lower_name(const kel_path& path) {
    const std::uint32_t n = path.get_component_count();
    const kel_string* last = n ? path.get_component(n) : nullptr;
    kel_string copy;
    if (!last || !copy.assign(last)) return {};
    const char* utf8 = copy.get_utf8();
    std::string name = utf8 ? utf8 : "";
    // The lambda takes an unsigned char because tolower is undefined for negative values, which
    // the bytes of a UTF-8 name can be where char is signed.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name;
}

bool ends_with(const std::string& s, const std::string& end) {
    // The length is tested first: for "a" and ".png" the unsigned 1 - 4 would wrap to a huge
    // position and compare would throw.
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// ==================================================================== objects

kel_vlayer* kel_map_view::target_layer() const {
    // The active layer counts only while it is still among the view's layers; otherwise the last
    // layer in the list is taken. Callers test the result for null and add nothing then.
    if (active_layer && layers_contain(active_layer)) return active_layer;
    return layer_of(get_layers().last_node());
}

// The loader is chosen by the suffix of the name alone, not by the file's content. Any other
// suffix leaves loaded false and gives the same empty result as a failed read, so the caller needs
// one test for both.
kel_owned<kel_vimage> kel_map_view::load_picture_file(const kel_path& path) {
    const std::string name = lower_name(path);
    auto image = kel_make<kel_vimage>();
    if (!image) return {};
    bool loaded = false;
    if (ends_with(name, ".gif"))
        loaded = image->load_gif(&path);
    else if (ends_with(name, ".png"))
        loaded = image->load_png(&path);
    else if (ends_with(name, ".jpeg") || ends_with(name, ".jpg"))
        loaded = image->load_jpeg(&path);
    if (!loaded) return {};
    return image;
}

// Makes the object for a gesture without adding it to a layer. The caller receives a raw pointer
// it owns, or null when something cannot be made; add_drawn_object accepts both. Until release()
// the object sits in an owner, so an early return frees it.
kel_vect_object* kel_map_view::make_drawn_object(std::int32_t tool, const kel_vector& press, const kel_vector& release,
                                                 const kel_string* words, kel_owned<kel_vimage> picture) {
    const kel_bounds gesture = kel_bounds_spanned(press, release);
    switch (tool) {
        case mode_draw_rect: {
            auto r = kel_make<kel_vrect>();
            if (!r) return nullptr;
            r->move_to(press);
            r->fit_into_box(gesture);
            outline_black(r.get());
            return r.release();
        }
        case mode_draw_point: {
            auto p = kel_make<kel_vpoint>();
            if (!p || !set_unknown_id(p.get())) return nullptr;
            // A point lies where the button was released, not where it was pressed, so a drag
            // moves it before it is made.
            p->move_to(release);
            outline_black(p.get());
            return p.release();
        }
        case mode_draw_line: {
            auto l = kel_make<kel_vpoly>();
            if (!l || !l->add_point(press) || !l->add_point(release)) return nullptr;
            l->move_to(press);
            l->fit_into_box(gesture);
            outline_black(l.get());
            return l.release();
        }
        case mode_draw_circle: {
            const double dx = release.x - press.x, dy = release.y - press.y;
            // The press is the centre and the release lies on the circle: from (0, 0) to (3, 4)
            // the radius is sqrt(9 + 16) = 5.
            const double r = std::sqrt(dx * dx + dy * dy);
            auto c = kel_make<kel_varc>();
            if (!c) return nullptr;
            c->move_to(press);
            if (!c->set_radii(r, r)) return nullptr;
            outline_black(c.get());
            return c.release();
        }
        case mode_draw_text: {
            auto t = kel_make<kel_vtext>();
            if (!t || !words) return nullptr;
            t->move_to(gesture.min);
            t->set_text(words);
            // A drag sets the text's height from the gesture's height in world units. A click has
            // no height to give, so 12 pixels are converted at the present scale, and the text
            // looks equally tall on the screen at every zoom.
            const double size = gesture.is_degenerate() ? device_to_world_length(click_text_pixels) : gesture.height();
            t->set_size(0.0, size);
            t->set_stroke_color(black_colour());
            return t.release();
        }
        case mode_draw_image: {
            if (!picture) return nullptr;
            kel_bounds box = gesture;
            kel_bounds device;
            world_to_device_rect(box, device);
            // The click is recognised in device units, and both sides must be 0; a drag in either
            // direction keeps the gesture's own box.
            if (device.width() == 0 && device.height() == 0) {
                // A click: the picture keeps its pixel size, right and up from
                // the click.
                device.max.x = device.min.x + picture->picture_width();
                // Device y grows downwards, so lowering min.y extends the box upwards. A click at
                // (100, 200) with a picture of 40 x 30 gives x 100 to 140 and y 170 to 200, which
                // is then turned back into world units for the size.
                device.min.y = device.max.y - picture->picture_height();
                device_to_world_rect(device, box);
            }
            picture->move_to(gesture.min);
            picture->set_size(box.width(), box.height());
            return picture.release();
        }
        default:
            return nullptr;
    }
}

// Takes over the object whatever the outcome: it ends in the layer or is discarded, so after false
// the caller must not touch it. The callers hold the layers guard during the call. A null object
// is allowed and gives false, which lets make_drawn_object's result be passed on untested.
bool kel_map_view::add_drawn_object(kel_vect_object* object, kel_vlayer* layer, std::int32_t tool,
                                    const kel_string* words, const kel_path* picture_path) {
    auto list = kel_make<kel_vect_list>();
    auto record = kel_make<kel_wxdom_undo>(this, undo_kind_add);
    if (!object || !layer || !list || !record || !list->append(object)) {
        if (object) kel_object::discard(object);
        return false;
    }
    // The old selection goes first, so that the new object ends up as the only one selected.
    unselect_all(true, true, true);
    add_objects_to_layer(layer->number, list.get());
    // The list only carried the object to the layer. It is emptied without deleting, since the
    // object is still used below.
    list->remove_all();
    const kel_gdisplay* d = object->get_display();
    if (!d || !d->layer) {
        kel_object::discard(object);  // not taken by the layer
        return false;
    }
    kel_vect_object* one[] = {object};
    select_list(true, one, true, true, true, false);
    // Whatever the gesture covered, the whole new object is painted.
    refresh_world_area(object->bounds);
    // The undo record names the object by its display order, which can be read only now that the
    // layer has taken it. The gesture, tool, words and path are stored beside it, and the record
    // is pushed last, once nothing can fail any more.
    record->keys.push_back(d->order);
    record->start_position = press_point;
    record->end_position = current_point;
    record->added_object_type = tool;
    if (words) (void)record->user_string.assign(words);
    if (picture_path) (void)record->image_path.assign(picture_path);
    push_undo(std::move(record));
    return true;
}

// ==================================================================== releases

void kel_map_view::release_drawing_tool(std::int32_t x, std::int32_t y) {
    // The tool is read once, so that the object, the branch taken and the event sent agree even if
    // the mode changes while a question is open.
    const std::int32_t tool = mouse_mode;
    kel_bounds gesture;
    {
        kel_layers_guard hold(*this);
        // The rubber figure goes with the gesture.
        if (dragged) erase_rubber(tool);
        // current_point must be set before the branches below: they build the object from
        // press_point and current_point, not from x and y.
        device_to_world_point(kel_vector(x, y, 0), current_point);
        gesture = kel_bounds_spanned(press_point, current_point);
    }
    if (tool == mode_draw_text) {
        release_text_tool(gesture);
    } else if (tool == mode_draw_image) {
        release_image_tool(gesture);
    } else {
        kel_layers_guard hold(*this);
        if (kel_vlayer* layer = target_layer())
            (void)add_drawn_object(make_drawn_object(tool, press_point, current_point, nullptr, {}), layer, tool,
                                   nullptr, nullptr);
    }
    dragged = false;
    // The tool number is cast straight to an event, so the drawing modes and their events must
    // keep equal values.
    tell_delegate(static_cast<kel_wxdom_event>(tool));
}

void kel_map_view::release_text_tool(const kel_bounds& gesture) {
    // The question is asked without the lock: the worker may go on.
    kel_string answer;
    // Without a layer the user is not asked at all. Cancelling or an empty answer makes no object,
    // but the repaint below still runs.
    if (target_layer() && ask_text(kel_view_question::new_text, kel_string(), answer) && answer.length() > 0) {
        kel_layers_guard hold(*this);
        // The layer is looked up again under the guard, as the one found before the question may
        // have gone meanwhile.
        if (kel_vlayer* layer = target_layer())
            (void)add_drawn_object(make_drawn_object(mode_draw_text, press_point, current_point, &answer, {}), layer,
                                   mode_draw_text, &answer, nullptr);
    }
    // The text may reach beyond the gesture on the right.
    kel_bounds device;
    world_to_device_rect(gesture, device);
    device.inflate_2d(gesture_margin_pixels);
    device.max.x += text_run_pixels;
    refresh_device_rect(device);
}

void kel_map_view::release_image_tool(const kel_bounds& gesture) {
    kel_path path;
    if (target_layer() && ask_image_file(path)) {
        // The file is read before the guard is taken, so a slow read does not hold the layers.
        kel_owned<kel_vimage> picture = load_picture_file(path);
        if (picture) {
            kel_layers_guard hold(*this);
            if (kel_vlayer* layer = target_layer())
                (void)add_drawn_object(
                    make_drawn_object(mode_draw_image, press_point, current_point, nullptr, std::move(picture)), layer,
                    mode_draw_image, nullptr, &path);
        } else {
            // The key itself is the text shown if no message is found for it. Cancelling the file
            // question never comes here, so it shows no message.
            kel_string text("vectorize_bad_image");
            if (const kel_string* t = kel_message_text("vectorize_bad_image")) (void)text.assign(t);
            show_message(text, kel_string("Message"));
        }
    }
    kel_bounds device;
    world_to_device_rect(gesture, device);
    device.inflate_2d(gesture_margin_pixels);
    if (device.width() > 0) refresh_device_rect(device);
}

// ==================================================================== polylines

void kel_map_view::add_polyline_vertex(std::int32_t x, std::int32_t y) {
    // The layer is checked only for the first vertex; later presses continue the figure. The check
    // comes before the guard because it may ask the user.
    if (drawn_points.empty() && !ensure_active_layer_editable()) {
        // The user was asked about the layer: no first vertex, and the
        // release of this press does nothing.
        press_refused = true;
        return;
    }
    kel_layers_guard hold(*this);
    clear_tooltip();
    device_to_world_point(kel_vector(x, y, 0), current_point);
    // Enter and Backspace in key_down act on the figure only while this is set.
    drawing_in_progress = true;
    // The snap runs between setting current_point and storing it, so that a corrected point is
    // what becomes the vertex.
    if (shift_constraint) snap_angle();
    drawn_points.push_back(current_point);
}

// Turns the collected vertices into one object with an undo record. With fewer than two vertices
// nothing is made and polyline_done is not sent, but the vertices are still dropped and the view
// repainted.
void kel_map_view::end_polyline() {
    drawing_in_progress = false;
    if (drawn_points.size() >= 2) {
        const std::int32_t tool = mouse_mode == mode_draw_polygon ? mode_draw_polygon : mode_draw_polyline;
        {
            kel_layers_guard hold(*this);
            kel_vlayer* layer = target_layer();
            auto poly = kel_make<kel_vpoly>();
            auto list = kel_make<kel_vect_list>();
            auto record = kel_make<kel_wxdom_undo>(this, undo_kind_add);
            bool made = layer && poly && list && record &&
                        poly->add_points(drawn_points.data(), static_cast<std::uint32_t>(drawn_points.size()));
            // A polygon is closed by repeating its first vertex: three vertices clicked give four
            // points.
            if (made && tool == mode_draw_polygon) made = poly->add_point(drawn_points.front());
            if (made) {
                unselect_all(true, true, true);
                poly->fit_into_box(poly->bounds);
                // The layer's outline, else black_colour of width 0.
                const kel_gstroke_color* stroke = layer->get_stroke_color();
                poly->set_stroke_color(stroke && stroke->color ? stroke->color : kel_color_pool_get_rgb(0, 0, 0));
                const kel_gthickness* thickness = layer->get_thickness();
                poly->set_thickness(thickness ? thickness->width : 0.0);
                made = set_unknown_id(poly.get()) && list->append(poly.get());
            }
            if (made) {
                // Ownership is given up only after the id and the append succeeded; before that,
                // poly frees the object on failure. From here it must be either in a layer or
                // discarded.
                kel_vect_object* object = poly.release();
                add_objects_to_layer(layer->number, list.get());
                list->remove_all();
                const kel_gdisplay* d = object->get_display();
                if (d && d->layer) {
                    kel_vect_object* one[] = {object};
                    select_list(true, one, true, true, false, false);
                    record->keys.push_back(d->order);
                    record->added_object_type = tool;
                    push_undo(std::move(record));
                } else {
                    kel_object::discard(object);
                }
            }
        }
        tell_delegate(kel_wxdom_event::polyline_done);
    }
    drawn_points.clear();
    dragged = false;
    repaint_all();
}

// Shows the figure from its vertices: the finished segments, for a polygon the closing one to the
// pointer, and the one from the last vertex to the pointer. A polygon of three vertices gives 2 +
// 1 + 1 = 4 lines. With one vertex the closing line would equal the last, so it is left out.
void kel_map_view::show_polyline_feedback() {
    auto segment = [this](const kel_vector& from, const kel_vector& to) {
        const kel_screen_point a = to_pixels(from), b = to_pixels(to);
        return kel_overlay_figure::line(a.x, a.y, b.x, b.y);
    };
    for (std::size_t i = 1; i < drawn_points.size(); ++i) toggle_figure(segment(drawn_points[i - 1], drawn_points[i]));
    if (drawn_points.empty()) return;
    if (mouse_mode == mode_draw_polygon && drawn_points.size() > 1)
        toggle_figure(segment(drawn_points.front(), current_point));
    toggle_figure(segment(drawn_points.back(), current_point));
    band_erased = false;
}

void kel_map_view::remove_last_vertex() {
    // The first vertex always stays, so Backspace cannot empty a figure; Escape does that.
    if (drawn_points.size() < 2) return;
    drawn_points.pop_back();
    // The figure is shown again from its vertices: the segments shown so
    // far need not be those the motion left.
    repaint_all();
    show_polyline_feedback();
}
