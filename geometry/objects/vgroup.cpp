/*
 * Makes one map object out of many: an operation works on the group's own records and box, then
 * passes on to the members held in the list base. The fan-out goes through for_members, and since
 * the calls are virtual a group inside a group passes them further down. Copying or removing a
 * style and dropping caches set own_records_only_ first, which turns the fan-out off for their
 * duration. The object base and the list base each have a box, and the two have to agree: member
 * changes copy the list's box to the object, geometry changes end with sync_list_box.
 */
#include "geometry/objects/vgroup.h"

#include <vector>

#include "geometry/objects/display_record.h"
#include "geometry/objects/vtext.h"

namespace {

// Sets a flag for the lifetime of the guard.
class flag_guard {
public:
    // The old value is saved before the flag is raised, so guards can nest: when copy_style_from
    // reaches remove_style, the inner guard puts back true and the outer one still holds the
    // members off.
    explicit flag_guard(bool& flag) : flag_(flag), saved_(flag) { flag_ = true; }
    ~flag_guard() { flag_ = saved_; }
    flag_guard(const flag_guard&) = delete;
    flag_guard& operator=(const flag_guard&) = delete;

private:
    bool& flag_;
    bool saved_;
};

}  // namespace

kel_vgroup::~kel_vgroup() = default;

template <class F>
void kel_vgroup::for_members(F&& f) {
    // Inside a flag_guard the setters and removers overridden below still run their base part but
    // reach no member.
    if (own_records_only_) return;
    for (kel_vect_object* member : static_cast<kel_vect_list&>(*this))
        if (member) f(member);
}

void kel_vgroup::clear() {
    // The members go first, so a forwarding remover called by the base's clear finds none left to
    // walk.
    delete_all();
    kel_vect_object::clear();
}

// ------------------------------------------------------------ members

kel_list_node* kel_vgroup::append(void* data) {
    auto* member = static_cast<kel_vect_object*>(data);
    // A layer marker, null or the group itself is refused with null and nothing changes; a group
    // holding itself would make every forwarded call recurse without end.
    if (!member || member->is_layer() || member == static_cast<kel_vect_object*>(this)) return nullptr;
    // In a shown group the member joins the view before the list, because its box can depend on
    // the view's scale and the group's box is taken from the list right after. The node is null as
    // the member has none in the layer's list.
    if (const kel_gdisplay* display = get_display()) member->set_display(display->view, nullptr, display->layer);
    kel_list_node* node = kel_vect_list::append(member);
    kel_vect_object::bounds = kel_vect_list::bounds;
    return node;
}

kel_list_node* kel_vgroup::remove_all() {
    kel_vect_list::remove_all();
    kel_vect_object::bounds = kel_vect_list::bounds;
    return nullptr;
}

void kel_vgroup::delete_all() {
    kel_vect_list::delete_all();
    kel_vect_object::bounds = kel_vect_list::bounds;
}

bool kel_vgroup::assign(const kel_vgroup& other) {
    if (&other == this) return true;
    if (!kel_vect_object::assign(&other)) return false;
    // Set again from the other group, and before the clones are added to whatever members are
    // already here.
    kel_vect_object::bounds = other.kel_vect_object::bounds;
    append_clones(&other);
    sync_list_box();
    return true;
}

kel_vgroup* kel_vgroup::clone() const {
    kel_vgroup* copy = kel_create<kel_vgroup>();
    if (!copy) return nullptr;
    if (!copy->assign(*this)) {
        // A false from assign comes from the base part, before any member was cloned.
        kel_object::discard(copy);
        return nullptr;
    }
    return copy;
}

// ------------------------------------------------------------ drawing

void kel_vgroup::paint(kel_painter& painter) {
    // Members paint in list order, so a later one lies over an earlier one; the group adds no
    // drawing of its own.
    for_members([&](kel_vect_object* m) { m->paint(painter); });
}

// ------------------------------------------------------------ style

void kel_vgroup::set_stroke_color(const kel_color* shared) {
    // Only the members present now take the value: append passes on the display but no style, so
    // an object added later keeps its own colour.
    kel_vect_object::set_stroke_color(shared);
    for_members([&](kel_vect_object* m) { m->set_stroke_color(shared); });
}

void kel_vgroup::set_fill_color(const kel_color* shared) {
    kel_vect_object::set_fill_color(shared);
    for_members([&](kel_vect_object* m) { m->set_fill_color(shared); });
}

void kel_vgroup::set_dash(const kel_list* lengths) {
    kel_vect_object::set_dash(lengths);
    for_members([&](kel_vect_object* m) { m->set_dash(lengths); });
}

void kel_vgroup::set_hatch(double angle1, double angle2, const kel_list* lines1, const kel_list* lines2,
                           std::uint8_t is_weft) {
    kel_vect_object::set_hatch(angle1, angle2, lines1, lines2, is_weft);
    for_members([&](kel_vect_object* m) { m->set_hatch(angle1, angle2, lines1, lines2, is_weft); });
}

void kel_vgroup::set_thickness(double width) {
    // The group and its members each swap their own stroke margin, and no union is taken. From no
    // thickness, width 4 turns a group spanning x 0 to 10 into -2 to 12, and a member with that
    // same span likewise.
    kel_vect_object::set_thickness(width);
    for_members([&](kel_vect_object* m) { m->set_thickness(width); });
}

void kel_vgroup::set_font(const kel_string* description) {
    kel_vect_object::set_font(description);
    for_members([&](kel_vect_object* m) { m->set_font(description); });
}

void kel_vgroup::set_id(const kel_string* identifier) {
    kel_vect_object::set_id(identifier);
    for_members([&](kel_vect_object* m) { m->set_id(identifier); });
}

void kel_vgroup::set_name(const kel_string* name) {
    kel_vect_object::set_name(name);
    for_members([&](kel_vect_object* m) { m->set_name(name); });
}

void kel_vgroup::set_group(std::int32_t number, std::uint8_t flag) {
    kel_vect_object::set_group(number, flag);
    for_members([&](kel_vect_object* m) { m->set_group(number, flag); });
}

void kel_vgroup::set_display(kel_view_model* view, kel_list_node* node, kel_vlayer* layer) {
    // Members come first, since entering a view can change their boxes and the union below must
    // see the new ones. They receive the group's node, not one of their own.
    for_members([&](kel_vect_object* m) { m->set_display(view, node, layer); });
    kel_bounds box;
    bool first = true;
    for_members([&](kel_vect_object* m) {
        // The first box is copied, not merged, to keep the default box out of the union: members
        // spanning x 2 to 5 and 4 to 9 give 2 to 9. Without members the default box stays.
        if (first)
            box = m->bounds;
        else
            box.extend_to_bounds(m->bounds);
        first = false;
    });
    kel_vect_object::bounds = box;
    kel_vect_object::set_display(view, node, layer);
}

void kel_vgroup::set_state_flags(std::uint8_t locked, std::uint8_t selectable, std::uint8_t html,
                                 std::uint8_t visible) {
    // Both state numbers become 0 in the group and in its members, whatever they held before.
    set_state(locked, selectable, html, visible, 0, 0);
    for_members([&](kel_vect_object* m) { m->set_state(locked, selectable, html, visible, 0, 0); });
}

// Each generated remover empties the group's cell, then the members' cells, unless a flag_guard is
// active.
#define KEL_FORWARD_REMOVER(name)                           \
    void kel_vgroup::name() {                               \
        kel_vect_object::name();                            \
        for_members([](kel_vect_object* m) { m->name(); }); \
    }

KEL_FORWARD_REMOVER(remove_stroke_color)
KEL_FORWARD_REMOVER(remove_fill_color)
KEL_FORWARD_REMOVER(remove_dash)
KEL_FORWARD_REMOVER(remove_hatch)
KEL_FORWARD_REMOVER(remove_thickness)
KEL_FORWARD_REMOVER(remove_font)
KEL_FORWARD_REMOVER(remove_id)
KEL_FORWARD_REMOVER(remove_name)
KEL_FORWARD_REMOVER(remove_group)
KEL_FORWARD_REMOVER(remove_state)
KEL_FORWARD_REMOVER(remove_display)
KEL_FORWARD_REMOVER(remove_centroid)
KEL_FORWARD_REMOVER(remove_length)
KEL_FORWARD_REMOVER(remove_surface)
KEL_FORWARD_REMOVER(remove_volume)

#undef KEL_FORWARD_REMOVER

void kel_vgroup::copy_style_from(const kel_vect_object* other) {
    // The base works through the virtual setters and removers, which would otherwise restyle every
    // member with the group's style.
    flag_guard own(own_records_only_);
    kel_vect_object::copy_style_from(other);
}

void kel_vgroup::remove_style() {
    flag_guard own(own_records_only_);
    kel_vect_object::remove_style();
}

void kel_vgroup::drop_cached_measures() {
    // Members drop their own caches when they are moved or resized, so only the group's are left
    // to drop here.
    flag_guard own(own_records_only_);
    kel_vect_object::drop_cached_measures();
}

// ------------------------------------------------------------ geometry

void kel_vgroup::move_to(const kel_vector& point) {
    // One shift for all keeps the members' relative places: a min corner going from (10, 20) to
    // (15, 18) moves each by (5, -2).
    const kel_vector d = point.minus(kel_vect_object::bounds.min);
    for_members([&](kel_vect_object* m) { m->translate(d); });
    kel_vect_object::bounds.translate(d);
    sync_list_box();
    geometry_changed();
}

void kel_vgroup::fit_into_box(const kel_bounds& box) {
    // Copied before the box is overwritten, because map measures every point from the old min
    // corner.
    const kel_bounds old = kel_vect_object::bounds;
    kel_vect_object::bounds = box;
    // A flat group has no width or height to divide by; with scale 1 its points, all at the old
    // min, land on the new min. Otherwise x 0 to 10 fitted into 100 to 120 gives sx = 2, and x = 4
    // goes to 108.
    const double sx = old.width() > 0 ? box.width() / old.width() : 1.0;
    const double sy = old.height() > 0 ? box.height() / old.height() : 1.0;
    auto map = [&](const kel_vector& p) {
        return kel_vector{box.min.x + (p.x - old.min.x) * sx, box.min.y + (p.y - old.min.y) * sy, p.z};
    };
    for_members([&](kel_vect_object* m) {
        // A text keeps its proportions: its position maps like a corner,
        // keeping its anchor mode, and its size follows the height alone.
        if (auto* text = m->is_text() ? dynamic_cast<kel_vtext*>(m) : nullptr) {
            // Read before the move, so that the new size is scaled from the old one.
            const double size = text->get_size();
            text->move_to_with_anchor(text->get_anchor(), map(text->get_position()));
            text->set_size(0, size * sy);
            return;
        }
        // The member gets a new box built from its mapped corners, so it can change its own bounds
        // while reading the argument.
        m->fit_into_box(kel_bounds(map(m->bounds.min), map(m->bounds.max)));
    });
    sync_list_box();
    geometry_changed();
}

void kel_vgroup::set_size(double width, double height) {
    // A lone text sizes itself and may not fill width x height exactly, so the group takes the box
    // the text ends up with. A null first object falls through to the base.
    kel_vect_object* only = count() == 1 ? first_object() : nullptr;
    if (only && only->is_text()) {
        only->set_size(width, height);
        kel_vect_object::bounds = only->bounds;
        sync_list_box();
        geometry_changed();
        return;
    }
    kel_vect_object::set_size(width, height);
}

void kel_vgroup::set_size_centred(double width, double height) {
    // Same rule as in set_size, with the text resized about its centre.
    kel_vect_object* only = count() == 1 ? first_object() : nullptr;
    if (only && only->is_text()) {
        only->set_size_centred(width, height);
        kel_vect_object::bounds = only->bounds;
        sync_list_box();
        geometry_changed();
        return;
    }
    kel_vect_object::set_size_centred(width, height);
}
