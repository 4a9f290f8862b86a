// The strip's construction, its flags and its layout.
#include "widgets/colour/color_palette.h"

#include <wx/settings.h>

#include <algorithm>

#include "base/graphics/color.h"
#include "base/text/string.h"
#include "catalogue/local.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vrect.h"
#include "geometry/objects/vtext.h"

namespace {

// The scroll bars may be hidden: a fixed one is as large as its range.
constexpr long strip_style = wxHSCROLL | wxVSCROLL | wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS;

// The view's tooltip mode that shows the name of the object under the
// pointer.
constexpr std::int32_t tooltip_object_name = 5;

// The tooltip texts of the entries.
constexpr const char* tip_colour_and_hatch = "tqfil_pal_tip_win";
constexpr const char* tip_colour_only = "tqfil_pal_tip_win_nohatch";
constexpr const char* tip_automatic = "tqfil_auto_pal_tip";

// GetMetric answers -1 for a metric the platform does not have; the clamp turns that into 0
// instead of letting the cast wrap it to 65535.
std::uint16_t system_metric(wxSystemMetric which, wxWindow* window) {
    return static_cast<std::uint16_t>(std::clamp(wxSystemSettings::GetMetric(which, window), 0, 0xFFFF));
}

// The catalogue's text of the key, the key itself without a catalogue.
const kel_string* catalogue_text(const char* key, kel_string& fallback) {
    // The result may point into the caller's fallback, which must therefore outlive every use of
    // the returned text.
    if (kel_local* catalogue = kel_local::current.load(std::memory_order_acquire))
        if (const kel_string* text = catalogue->get_text(key)) return text;
    (void)fallback.set_text(key, 3);
    return &fallback;
}

// Compares x and y only and exactly, without a tolerance: an unchanged layout repeats the same
// arithmetic and gives the same values.
bool same_box(const kel_bounds& a, const kel_bounds& b) {
    return a.min.x == b.min.x && a.min.y == b.min.y && a.max.x == b.max.x && a.max.y == b.max.y;
}

// The name record's text is the text already.
bool named(const kel_vect_object& object, const kel_string* text) {
    const kel_gname* name = object.get_name();
    return name && name->text->equals(text);
}

}  // namespace

kel_color_palette::kel_color_palette(wxWindow* parent, wxWindowID id, std::uint16_t width, std::uint16_t height)
    : kel_wxdom(parent, id, wxDefaultPosition, wxSize(width, height), strip_style), width_(width), height_(height) {
    hbar_height_ = system_metric(wxSYS_HSCROLL_Y, this);
    vbar_width_ = system_metric(wxSYS_VSCROLL_X, this);
    {
        kel_layers_guard hold(*this);
        auto entries = kel_make<kel_vect_list>();
        auto labels = kel_make<kel_vect_list>();
        const kel_vlayer* entry_layer = entries ? add_layer(entries.get(), true, false, false, true) : nullptr;
        const kel_vlayer* label_layer = labels ? add_layer(labels.get(), true, false, false, true) : nullptr;
        // Layers are remembered by number and looked up again with find_layer at each use. The
        // number 0 stands for a layer that could not be made.
        entry_layer_ = entry_layer ? entry_layer->number : 0;
        label_layer_ = label_layer ? label_layer->number : 0;
    }
    set_tooltip_mode(tooltip_object_name);
    set_margin_percent(0);
    wheel_zoom_enabled = false;
    search_enabled = false;
    SetMinSize(wxSize(width, height));
    // Extent and device area start out equal, one world unit to a pixel; set_count replaces both.
    const kel_bounds whole({0, 0, 0}, {double(width), double(height), 0});
    set_extent_and_device_area(whole, whole);
    // The releases are the strip's; what it does not take goes on to the
    // view's own handlers.
    Unbind(wxEVT_LEFT_UP, &kel_wxdom::on_left_up, this);
    Unbind(wxEVT_RIGHT_UP, &kel_wxdom::on_right_up, this);
    Bind(wxEVT_LEFT_UP, &kel_color_palette::on_left_up, this);
    Bind(wxEVT_RIGHT_UP, &kel_color_palette::on_right_up, this);
}

kel_color_palette::~kel_color_palette() = default;

// ==================================================================== flags

void kel_color_palette::set_automatic(bool on) {
    automatic_ = on;
    // Turning the mode on recolours at once, but only when there are two entries to interpolate
    // between. Turning it off leaves the present colours alone.
    if (on && get_count() >= 2) interpolate_entries();
}

void kel_color_palette::set_vertical(bool on) {
    vertical_ = on;
    // No room is set aside for a vertical bar in either direction. A horizontal strip gives up the
    // height of its scroll bar, so its squares are that much smaller than the window is high.
    vbar_width_ = 0;
    hbar_height_ = on ? 0 : system_metric(wxSYS_HSCROLL_Y, this);
    fixed_horizontal_scroll = on;
    fixed_vertical_scroll = true;
    // Passing the present count adds and removes nothing, but it redoes the extent, the zoom and
    // the placing. The flags above have to be set before it, since the layout reads them.
    set_count(get_count());
}

void kel_color_palette::set_first_on_top(bool on) {
    first_on_top_ = on;
    set_count(get_count());
}

void kel_color_palette::set_numbered(bool on) {
    numbered_ = on;
    set_count(get_count());
}

void kel_color_palette::set_reference_bounds(const kel_bounds* bounds) {
    // The bounds are copied, so the caller's object need not outlive the call. Null goes back to a
    // scale of 1.
    reference_bounds_.reset();
    if (bounds) reference_bounds_ = *bounds;
    {
        kel_layers_guard hold(*this);
        // Existing squares get the flag here; add_entries_up_to gives the same value to those made
        // later.
        if (const kel_vlayer* layer = find_layer(entry_layer_); layer && layer->objects)
            for (kel_vect_object* o : *layer->objects)
                if (o && o->is_rect()) static_cast<kel_vrect*>(o)->set_flag(bounds ? 1 : 0);
    }
    set_count(get_count());
}

// ==================================================================== entries

std::uint16_t kel_color_palette::get_count() const {
    // The entry layer's list is the only record of the count, so it also stays right when an
    // addition stopped half way.
    const kel_vlayer* layer = find_layer(entry_layer_);
    return layer && layer->objects ? static_cast<std::uint16_t>(layer->objects->count()) : 0;
}

kel_vrect* kel_color_palette::entry(std::uint16_t i) const {
    // Entries are numbered from 1. The result is null when the layer is absent or the object there
    // is not a rectangle.
    const kel_vlayer* layer = find_layer(entry_layer_);
    kel_vect_object* o = layer && layer->objects ? kel_vect_list::get_node_data(layer->objects->node_at(i)) : nullptr;
    return o && o->is_rect() ? static_cast<kel_vrect*>(o) : nullptr;
}

kel_vtext* kel_color_palette::label(std::uint16_t i) const {
    // Label i belongs to entry i only by its position in the list, so the two layers must stay the
    // same length and in the same order.
    const kel_vlayer* layer = find_layer(label_layer_);
    kel_vect_object* o = layer && layer->objects ? kel_vect_list::get_node_data(layer->objects->node_at(i)) : nullptr;
    return o && o->is_text() ? static_cast<kel_vtext*>(o) : nullptr;
}

// ==================================================================== layout

void kel_color_palette::set_count(std::uint32_t n) {
    // A count over the limit becomes 1, not max_entries. A negative count passed by a caller
    // arrives as a huge unsigned value and ends here too.
    if (n > max_entries) n = 1;
    const double aw = double(width_) - vbar_width_;
    const double ah = double(height_) - hbar_height_;
    // The side of one square in pixels: squares fill the strip across its short direction and are
    // stacked along the other.
    const double side_pixels = vertical_ ? aw : ah;
    scale_ = 1.0;
    if (reference_bounds_) {
        // scale_ is world units per pixel, chosen so that reference_pixels pixels span the larger
        // side of the bounds.
        const double larger = std::max(reference_bounds_->width(), reference_bounds_->height());
        // Bounds of no size would give a strip of no size.
        if (larger > 0) scale_ = larger / reference_pixels;
    }
    // A short strip is laid out as if it had min_slots places, and the difference is counted as
    // empty. With a minimum of 10, 3 entries would give 10 slots, 7 of them empty. A count of 0
    // keeps 0 slots and takes the first branch below.
    const std::uint32_t slots = n >= 1 && n < min_slots ? min_slots : n;
    const auto empty_slots = static_cast<std::uint16_t>(n < min_slots ? min_slots - n : 0);
    const double s = scale_;
    {
        kel_layers_guard hold(*this);
        const kel_bounds area({0, 0, 0}, {aw, ah, 0});
        if (n == 0) {
            set_extent_and_device_area(area, area);
            zoom_to_rect(area);
        } else if (vertical_) {
            set_extent_and_device_area(kel_bounds({0, 0, 0}, {aw * s, aw * s * slots, 0}), area);
            if (first_on_top_) {
                // World y grows upwards, so the first entry is at the high end and the view must
                // start there. With squares of 40 pixels, 10 slots, a window height of 200 and s =
                // 1, y0 is 400 - 200 = 200, and the view shows 200 to 400.
                const double y0 = s * (slots * side_pixels - ah);
                zoom_to_rect(kel_bounds({0, y0, 0}, {s * aw, y0 + s * ah, 0}));
            } else {
                zoom_to_rect(kel_bounds({0, 0, 0}, {s * aw, s * aw, 0}));
            }
        } else {
            set_extent_and_device_area(kel_bounds({0, 0, 0}, {ah * s * slots, ah * s, 0}), area);
            zoom_to_rect(kel_bounds({0, 0, 0}, {s * ah, s * ah, 0}));
        }
        // Converted only after the zoom above, because the length of a pixel in world units
        // depends on it.
        const double side = device_to_world_length(side_pixels);
        // At most one of the next two calls has work to do. place_entries then runs over the whole
        // strip, since the positions of older entries can change with n.
        remove_entries_above(n);
        add_entries_up_to(n, side, empty_slots);
        place_entries(side, empty_slots);
    }
    Refresh();
}

kel_vector kel_color_palette::entry_corner(std::uint32_t i, std::uint32_t n, double side,
                                           std::uint16_t empty_slots) const {
    // In a vertical strip the empty slots lie at the bottom in both orders. With n = 3 and 2 empty
    // slots, the first entry on top sits at 4 * side and the last at 2 * side; in the other order
    // they change places. A horizontal strip starts at x = 0 and leaves its free room on the
    // right. The index i starts at 1.
    if (vertical_ && first_on_top_) return kel_vector(0, side * (empty_slots + n - i), 0);
    if (vertical_) return kel_vector(0, side * (empty_slots + i - 1), 0);
    return kel_vector(side * (i - 1), 0, 0);
}

void kel_color_palette::remove_entries_above(std::uint32_t n) {
    const kel_vlayer* entries = find_layer(entry_layer_);
    const kel_vlayer* labels = find_layer(label_layer_);
    if (!entries || !entries->objects) return;
    const std::uint32_t count = entries->objects->count();
    if (count <= n) return;
    // The objects are gathered first and removed in one call, so that the lists are not changed
    // while they are being walked. Going from 5 entries to 3 gathers entries 5 and 4, then labels
    // 4 and 5.
    auto doomed = kel_make<kel_vect_list>();
    if (!doomed) return;
    kel_list_node* e = entries->objects->last_node();
    kel_list_node* l = labels && labels->objects ? labels->objects->node_at(n + 1) : nullptr;
    for (std::uint32_t i = count; i > n && e; --i, e = entries->objects->previous_node(e))
        if (!doomed->append(e->data)) break;
    for (; l; l = labels->objects->next_node(l))
        if (!doomed->append(l->data)) break;
    remove_objects(doomed.get());
    // The clicked entry was among those removed, so its pointer must not be kept.
    if (clicked_index_ > get_count()) {
        clicked_index_ = 0;
        clicked_entry_ = nullptr;
    }
    // A single entry carries no number. add_entries_up_to puts the "1" back when a second one
    // arrives.
    if (n == 1 && get_count() == 1)
        if (kel_vtext* only = label(1)) {
            kel_string empty;
            only->set_text(&empty);
        }
}

void kel_color_palette::add_entries_up_to(std::uint32_t n, double side, std::uint16_t empty_slots) {
    // A carrier for one object at a time, since the view takes lists. It is emptied after each
    // addition, or the square would be handed over again along with its label.
    auto one = kel_make<kel_vect_list>();
    if (!one) return;
    const double text_size = device_to_world_length(label_pixels);
    // Starts after the last existing entry, so nothing happens when there are already n or more.
    for (std::uint32_t i = get_count() + 1; i <= n; ++i) {
        auto square = kel_make<kel_vrect>();
        auto number = kel_make<kel_vtext>();
        if (!square || !number) return;
        square->set_fill_color(kel_color_white);
        square->set_stroke_color(kel_color_black);
        square->set_flag(reference_bounds_ ? 1 : 0);
        number->set_anchor(kel_anchor_baseline_centre);
        kel_string text;
        if (n > 1 && numbered_) (void)text.set_long(static_cast<std::int32_t>(i));
        number->set_text(&text);
        // Placed before they join the view, so that the label is measured
        // once, when it is attached.
        const kel_vector corner = entry_corner(i, n, side, empty_slots);
        square->set_box(kel_bounds(corner, {corner.x + side, corner.y + side, 0}));
        // The text size is set in world units, so that the label keeps its height of label_pixels
        // on the screen at any scale.
        number->set_size(0, text_size);
        number->move_to_with_anchor(kel_anchor_baseline_left, {corner.x + side / 4, corner.y + side / 8, 0});

        // A display on the object shows that the view has taken it, and only then does the smart
        // pointer give it up. On the earlier returns the smart pointer still deletes it.
        kel_vect_object* s = square.get();
        if (!one->append(s)) return;
        add_objects_to_layer(entry_layer_, one.get());
        one->remove_all();
        if (!s->get_display()) return;  // not added: still ours
        (void)square.release();
        kel_vect_object* t = number.get();
        if (one->append(t)) {
            add_objects_to_layer(label_layer_, one.get());
            one->remove_all();
        }
        // The square already belongs to the view at this point, so it is taken out again through
        // remove_objects and not deleted here.
        if (!t->get_display()) {
            // An entry without its label would shift every later label.
            if (one->append(s)) remove_objects(one.get());
            return;
        }
        (void)number.release();
        // The first label was left empty if it was made while the strip had one entry, so it gets
        // its number now.
        if (i == 2 && numbered_)
            if (kel_vtext* first = label(1)) {
                kel_string one_text;
                (void)one_text.set_long(1);
                first->set_text(&one_text);
            }
    }
}

void kel_color_palette::place_entries(double side, std::uint16_t empty_slots) {
    const kel_vlayer* entries = find_layer(entry_layer_);
    const kel_vlayer* labels = find_layer(label_layer_);
    if (!entries || !entries->objects || !labels || !labels->objects) return;
    // Counted again here rather than passed in, so that after an incomplete addition the last real
    // entry still gets the end tip.
    const std::uint32_t n = entries->objects->count();
    // The end and middle tips are in use at the same time and either may point into its fallback,
    // so they cannot share one string.
    kel_string fallback_a, fallback_b, fallback_c;
    const kel_string* end_tip =
        hatch_enabled_ ? catalogue_text(tip_colour_and_hatch, fallback_a) : catalogue_text(tip_colour_only, fallback_b);
    const kel_string* middle_tip = automatic_ ? catalogue_text(tip_automatic, fallback_c) : end_tip;
    const double text_size = device_to_world_length(label_pixels);

    kel_list_node* l = labels->objects->first_node();
    std::uint32_t i = 1;
    for (kel_list_node* e = entries->objects->first_node(); e;
         e = entries->objects->next_node(e), l = labels->objects->next_node(l), ++i) {
        kel_vect_object* square = kel_vect_list::get_node_data(e);
        kel_vect_object* number = kel_vect_list::get_node_data(l);
        if (!square) continue;
        const kel_vector corner = entry_corner(i, n, side, empty_slots);
        // A square without a thickness record is set as well, so that each outline ends up with an
        // explicit width of 0.
        if (const kel_gthickness* t = square->get_thickness(); !t || t->width != 0) square->set_thickness(0);
        // With 5 entries in automatic mode, 1 and 5 get the end tip and 2 to 4 the automatic one.
        // Outside that mode both tips are the same text.
        const kel_string* tip = i == 1 || i == n ? end_tip : middle_tip;
        if (!named(*square, tip)) square->set_name(tip);
        const kel_bounds box(corner, {corner.x + side, corner.y + side, 0});
        // Setters here run only when the value differs, so repeating an unchanged layout leaves
        // the objects untouched.
        if (!same_box(square->bounds, box)) square->set_box(box);
        if (!number || !number->is_text()) continue;
        auto* text = static_cast<kel_vtext*>(number);
        if (!named(*text, tip)) text->set_name(tip);
        // The label starts a quarter of the side in and an eighth up, the same offsets as in
        // add_entries_up_to: for a side of 40, 10 and 5.
        const kel_vector at(corner.x + side / 4, corner.y + side / 8, 0);
        if (text->get_size() != text_size) text->set_size(0, text_size);
        const kel_vector& p = text->get_position();
        if (p.x != at.x || p.y != at.y || text->get_anchor() != kel_anchor_baseline_left)
            text->move_to_with_anchor(kel_anchor_baseline_left, at);
    }
    // The boxes were changed on the objects themselves and not through the view, so the view is
    // told once, after the last one.
    note_object_boxes_changed();
}
