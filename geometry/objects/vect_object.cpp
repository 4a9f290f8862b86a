/*
 * Keeps the optional attributes of a drawable object in a compact block: a bit mask says which
 * cells are present, and the block holds one pointer per present cell in ascending cell order.
 * Setters find or make the record of a cell, while removers take it out and dispose of it as that
 * cell requires, since records may be owned, shared or merely borrowed. Measures are computed on
 * first request and then kept in cells of their own. The bounds include half the stroke width on
 * each side, so code that changes the width or fits proportions first takes the stroke off and
 * then puts it back. Copying runs through the same setters, with the bounds assigned last because
 * the thickness setter moves them.
 */
#include "geometry/objects/vect_object.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/containers/list.h"
#include "base/containers/typed_array.h"
#include "base/text/string.h"
#include "geometry/devices/device_kind.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/viewmodel/view_model.h"

namespace {

using record_cell = kel_vect_records::cell;

// The record class of each cell.
template <record_cell C>
struct record_of;
// The primary template has no definition, so a cell without a specialisation stops the build at
// record_discarders, which asks for the record class of every cell value below cell_count.
template <>
struct record_of<kel_vect_records::stroke_color> {
    using type = kel_gstroke_color;
};
template <>
struct record_of<kel_vect_records::fill_color> {
    using type = kel_gfill_color;
};
template <>
struct record_of<kel_vect_records::dash> {
    using type = kel_gdash;
};
template <>
struct record_of<kel_vect_records::hatch> {
    using type = kel_ghatch;
};
template <>
struct record_of<kel_vect_records::gradient> {
    using type = kel_ggrad;
};
template <>
struct record_of<kel_vect_records::thickness> {
    using type = kel_gthickness;
};
template <>
struct record_of<kel_vect_records::font> {
    using type = kel_gfont;
};
template <>
struct record_of<kel_vect_records::id> {
    using type = kel_gid;
};
template <>
struct record_of<kel_vect_records::name> {
    using type = kel_gname;
};
template <>
struct record_of<kel_vect_records::group> {
    using type = kel_ggroup;
};
template <>
struct record_of<kel_vect_records::state> {
    using type = kel_gstate;
};
template <>
struct record_of<kel_vect_records::data> {
    using type = kel_gdata;
};
template <>
struct record_of<kel_vect_records::display> {
    using type = kel_gdisplay;
};
template <>
struct record_of<kel_vect_records::entity> {
    using type = kel_vect_object;  // the entity's main object, not owned
};
template <>
struct record_of<kel_vect_records::centroid> {
    using type = kel_gcentroid;
};
template <>
struct record_of<kel_vect_records::length> {
    using type = kel_glength;
};
template <>
struct record_of<kel_vect_records::surface> {
    using type = kel_gsurface;
};
template <>
struct record_of<kel_vect_records::volume> {
    using type = kel_gvolume;
};

// The cells whose records are shared text records (kel_hold_text_record_of).
constexpr bool holds_text_record(record_cell c) {
    return c == kel_vect_records::font || c == kel_vect_records::id || c == kel_vect_records::name;
}

// The block stores untyped pointers, so this is where a cell decides how its record ends. The
// casts hold only if the cell was filled with a record_of<C>::type.
template <record_cell C>
void discard_record(void* record) {
    using R = typename record_of<C>::type;
    if constexpr (holds_text_record(C))
        kel_release_text_record<R>(static_cast<const R*>(record));
    else if constexpr (C == kel_vect_records::fill_color)
        (void)record;  // one of the colour's records (fill_record_of): never freed
    else if constexpr (C == kel_vect_records::entity)
        (void)record;  // another object, not owned
    else if constexpr (C == kel_vect_records::display)
        delete static_cast<R*>(record);  // a plain record
    else
        kel_object::discard(static_cast<R*>(record));
}

// The fill colour record of a colour: one per colour ever set on an
// object, made on first request and never freed, held by every object of
// that colour (a map's objects use a few colours; a record is 32 bytes).
// A record names its colour by address only, so the record of an address
// stays right for whatever colour is later made there. Null when memory
// runs out. Any thread: each keeps the records it last used.
const kel_gfill_color* fill_record_of(const kel_color* shared) {
    // The small per-thread table answers repeated requests without taking the lock. It can hold
    // bare pointers because the records are never freed.
    constexpr std::size_t kept = 16;
    thread_local std::array<const kel_gfill_color*, kept> recent{};
    // Dropping the low four address bits spreads neighbouring colours over the slots: address
    // 0x1230 gives 0x123, which is 291, and 291 % 16 is slot 3. Address 0x1330 also lands in slot
    // 3; the two then evict each other, which costs a locked lookup but never gives a wrong
    // record.
    const std::size_t slot = (reinterpret_cast<std::uintptr_t>(shared) >> 4) % kept;
    // The address must be compared because different colours can share a slot.
    if (const kel_gfill_color* r = recent[slot]; r && r->color == shared) return r;
    // Never destroyed: the records stay reachable until the process ends.
    static std::mutex& lock = *new std::mutex;
    // Initialisation of a function's static variables happens once even when several threads
    // arrive together, so the table and its lock need no set-up call.
    static auto& table = *new std::unordered_map<const kel_color*, const kel_gfill_color*>;
    std::lock_guard<std::mutex> hold(lock);
    try {
        // Indexing adds a null entry for a colour not seen before, and the reference stays valid
        // while the record is made, since nothing else is inserted under the lock.
        const kel_gfill_color*& record = table[shared];
        if (!record) {
            kel_gfill_color* made = kel_create<kel_gfill_color>();
            if (!made) {
                // The null entry is taken out again, so the table holds no colour without a
                // record. The reference above is dead from here on, hence the immediate return.
                table.erase(shared);
                return nullptr;
            }
            // The colour is set before the record goes into the table, because from then on any
            // object or thread may share it and the shortcut above compares this field.
            made->set_color(shared);
            record = made;
        }
        recent[slot] = record;
        return record;
    } catch (const std::bad_alloc&) {
        // Growing the table can throw. The caller sees the same null as for a record that could
        // not be made.
        return nullptr;
    }
}

// The disposal of each cell's record, by cell.
template <std::size_t... C>
constexpr auto make_discarders(std::index_sequence<C...>) {
    // The pack is expanded in order, so entry k disposes of the record of the cell whose value is
    // k. The destructor relies on this when it indexes the array by bit number.
    return std::array<void (*)(void*), sizeof...(C)>{&discard_record<static_cast<record_cell>(C)>...};
}
constexpr auto record_discarders = make_discarders(std::make_index_sequence<kel_vect_records::cell_count>{});

// The record of the cell, made (construction check included) when absent.
// Null when it cannot be made or stored.
template <record_cell C>
typename record_of<C>::type* ensure(kel_vect_records& records) {
    using R = typename record_of<C>::type;
    // Callers write into the record they get back, which would change the text of every other
    // object holding it. Fill colour records are shared as well, so set_fill_color does not come
    // through here either.
    static_assert(!holds_text_record(C), "a shared text record is replaced, never written");
    // A record already present comes back with its old contents, so a setter has to overwrite or
    // clear whatever it does not want to keep.
    if (void* present = records.find(C)) return static_cast<R*>(present);
    if constexpr (C == kel_vect_records::display) {
        // A plain record, not an object.
        R* made = new (std::nothrow) R;
        // When insert refuses, the block has not taken the record, so it is still ours to free.
        if (made && !records.insert(C, made)) {
            delete made;
            made = nullptr;
        }
        return made;
    } else {
        // Records that are objects pair kel_create with kel_object::discard, whereas the plain
        // display record pairs new with delete. discard_record makes the same distinction.
        R* made = kel_create<R>();
        if (made && !records.insert(C, made)) {
            kel_object::discard(made);
            made = nullptr;
        }
        return made;
    }
}

// The record leaves the block before it is disposed of, so the mask never names a dead record. An
// absent cell is left as it is.
template <record_cell C>
void remove(kel_vect_records& records) {
    if (void* record = records.take(C)) discard_record<C>(record);
}

// Takes a copy that stays valid when the source list is emptied afterwards, which set_hatch
// depends on. A null list gives an empty vector.
std::vector<float> lengths_of(const kel_list* source) {
    std::vector<float> out;
    if (!source) return out;
    out.reserve(source->count());
    const std::uint32_t n = source->count();
    kel_list_node* node = source->first_node();
    // The walk is bounded by the count and not by a null node; the node fetched after the last one
    // is never read.
    for (std::uint32_t i = 0; i < n; ++i, node = source->next_node(node)) out.push_back(kel_word_to_float(node->data));
    return out;
}

// Hands every length of the list (32-bit floats in the data words) in order
// to the record's own adding operation.
void copy_lengths(const kel_list* source, void (*append)(void*, float), void* record) {
    // A null list appends nothing, so a record cleared beforehand simply stays empty.
    if (!source) return;
    const std::uint32_t n = source->count();
    kel_list_node* node = source->first_node();
    for (std::uint32_t i = 0; i < n; ++i, node = source->next_node(node)) append(record, kel_word_to_float(node->data));
}

kel_vector box_centre(const kel_bounds& b) {
    return {(b.min.x + b.max.x) / 2, (b.min.y + b.max.y) / 2, (b.min.z + b.max.z) / 2};
}

// Raised when the identifier of an object marked as tabled is set or removed. Whoever remembers an
// earlier value can tell by comparing that such a change has happened since.
std::atomic<std::uint64_t> identifier_changes{0};

// The cell holds the shared record of the text: the record of the text's
// own when the text is one, else a new one; the empty record for a null
// text or one that cannot be copied, never a half-set one.
template <record_cell C>
void set_text_record(kel_vect_records& records, const kel_string* text) {
    using R = typename record_of<C>::type;
    // This hold belongs to the cell. It is given back when the cell is next replaced or removed,
    // or below if the cell cannot be stored.
    const R* held = kel_hold_text_record_of<R>(text);
    void* record = const_cast<R*>(held);
    // A null from replace means that the cell was empty, so the record still has to be inserted.
    // The new hold is taken before the old one is released, so setting a text from the object's
    // own record does not lose it in between.
    if (void* old = records.replace(C, record))
        kel_release_text_record<R>(static_cast<const R*>(old));
    else if (!records.insert(C, record))
        kel_release_text_record<R>(held);
}

}  // namespace

// The acquire load pairs with the increments in set_id and remove_id: a thread that sees the new
// number also sees the identifier change made before it.
std::uint64_t kel_identifier_generation() { return identifier_changes.load(std::memory_order_acquire); }

// Compares entries of an array of vector pointers, hence the double indirection. Only x counts:
// vectors with equal x give 0 whatever their y and z, and so does a NaN in either x.
int kel_compare_vector_x(const kel_vector* const* a, const kel_vector* const* b) {
    if ((*a)->x < (*b)->x) return -1;
    if ((*a)->x > (*b)->x) return 1;
    return 0;
}

// ------------------------------------------------------------ records

namespace {

// The slots a block of n records has room for: blocks grow two slots at a
// time.
std::uint32_t slot_room(std::uint32_t n) { return (n + 1) & ~std::uint32_t{1}; }

}  // namespace

kel_vect_records::~kel_vect_records() {
    // Visits the set bits from the lowest up, and rest &= rest - 1 clears the one just handled.
    // Slots are in cell order, so k keeps step: with cells 0, 3 and 6 present, slots 0, 1 and 2 go
    // to discarders 0, 3 and 6. The mask is filtered because its other bits have no slot.
    for (std::uint32_t rest = mask_ & cells_mask, k = 0; rest; rest &= rest - 1, ++k)
        record_discarders[static_cast<std::size_t>(std::countr_zero(rest))](slots_[k]);
    // The block comes from realloc, so it must go back through free, which accepts null for an
    // object without records.
    std::free(static_cast<void*>(slots_));
}

// Takes over the record only when it returns true. On false, for a null record, an occupied cell
// or lack of memory, the block is unchanged and the caller still holds the record.
bool kel_vect_records::insert(cell c, void* record) {
    const std::uint32_t bit = std::uint32_t{1} << c;
    if (!record || (mask_ & bit)) return false;
    const auto n = static_cast<std::uint32_t>(std::popcount(mask_ & cells_mask));
    // With 2 records a third needs room: 3 > 2, so the block grows to 4 slots. With 3 records a
    // fourth fits, as 4 > 4 is false. Since take does not shrink the block, realloc may be asked
    // for no more than it already has, but the n records still fit.
    if (n + 1 > slot_room(n) || !slots_) {
        // The result goes into a separate pointer because a failed realloc leaves the old block
        // alive, and slots_ must go on pointing to it.
        void* block = std::realloc(static_cast<void*>(slots_), slot_room(n + 1) * sizeof(void*));
        if (!block) return false;
        slots_ = static_cast<void**>(block);
    }
    // The slot of a cell is the number of present cells below it. With cells 1, 4 and 6 present,
    // cell 5 gets slot 2 and the record of cell 6 moves from slot 2 to 3. The count is not
    // filtered by cells_mask, so bits that are not cells must lie above all that are.
    const auto at = static_cast<std::uint32_t>(std::popcount(mask_ & (bit - 1)));
    // Shifting starts at the top so that no pointer is overwritten before it has been moved.
    for (std::uint32_t k = n; k > at; --k) slots_[k] = slots_[k - 1];
    slots_[at] = record;
    mask_ |= bit;
    return true;
}

// Swaps the pointer without disposing of anything: the old record passes to the caller. Null means
// that nothing was stored, because the cell was empty or the new record null, and callers then
// turn to insert.
void* kel_vect_records::replace(cell c, void* record) {
    const std::uint32_t bit = std::uint32_t{1} << c;
    if (!record || !(mask_ & bit)) return nullptr;
    void*& slot = slots_[std::popcount(mask_ & (bit - 1))];
    void* old = slot;
    slot = record;
    return old;
}

// Hands the record to the caller, who must dispose of it or, for a borrowed one, drop it. Null
// means the cell was absent.
void* kel_vect_records::take(cell c) {
    const std::uint32_t bit = std::uint32_t{1} << c;
    if (!(mask_ & bit)) return nullptr;
    const auto n = static_cast<std::uint32_t>(std::popcount(mask_ & cells_mask));
    const auto at = static_cast<std::uint32_t>(std::popcount(mask_ & (bit - 1)));
    void* record = slots_[at];
    // Closes the gap so that slots and set bits stay in step, as every lookup by bit count
    // requires.
    for (std::uint32_t k = at; k + 1 < n; ++k) slots_[k] = slots_[k + 1];
    mask_ &= ~bit;
    if ((mask_ & cells_mask) == 0) {
        std::free(static_cast<void*>(slots_));
        // The pointer must be null here, since insert would otherwise pass freed memory to realloc
        // and the destructor would free it a second time.
        slots_ = nullptr;
    }
    return record;
}

// ------------------------------------------------------------ object

kel_vect_object::~kel_vect_object() = default;

void kel_vect_object::clear() {
    // An object that is its own entity carries a mark and no record, so the mark is tested
    // separately.
    if (a_.empty() && !a_.own_entity()) return;
    remove_style();
    remove_display();
    remove_entity();
    drop_cached_measures();
    remove_data();
}

bool kel_vect_object::assign(const kel_vect_object* other) {
    if (!other || other == this) return true;
    // The base's copy, whose setters each class answers in its own way: a
    // reference point, which refuses drawing style, still takes the
    // identifier, name, state and gradient.
    kel_vect_object::copy_style_from(other);
    // The bounds come after the style because set_thickness grows and shrinks them; assigned
    // earlier, they would be altered again.
    bounds = other->bounds;
    geometry_changed();
    return true;
}

// Null both for an object without a display record and for a record whose view is null.
kel_view_model* kel_vect_object::get_view() const {
    const kel_gdisplay* d = get_display();
    return d ? d->view : nullptr;
}

// ------------------------------------------------------------ copy and hits

kel_vect_object* kel_vect_object::clone() const { return nullptr; }

// The offered target is ignored, so the caller must use the returned pointer and not assume that
// the target was filled.
kel_vect_object* kel_vect_object::clone_into(kel_vect_object*) const { return clone(); }

// Unlike copy_style_from, this does not strip the style first: a record of a cell both objects
// have is rewritten in place, which saves freeing and making it again. The other object is read
// without a test and must not be null.
void kel_vect_object::become_copy_of(const kel_vect_object* other) {
    remove_data();
    remove_display();
    remove_entity();
    clear_index();
    // The style as copy_style_from gives it to an object without style: the
    // setters in the same order, each record the other lacks removed.
    const kel_gstroke_color* stroke = other->get_stroke_color();
    const kel_gfill_color* fill = other->get_fill_color();
    const kel_gdash* dash = other->get_dash();
    const kel_ghatch* hatch = other->get_hatch();
    const kel_ggrad* gradient = other->get_gradient();
    const kel_gthickness* thickness = other->get_thickness();
    const kel_gfont* font = other->get_font();
    const kel_gid* id = other->get_id();
    const kel_gname* name = other->get_name();
    const kel_ggroup* group = other->get_group();
    const kel_gstate* state = other->get_state();
    if (stroke)
        set_stroke_color(stroke->color);
    else
        remove_stroke_color();
    if (fill)
        set_fill_color(fill->color);
    else
        remove_fill_color();
    if (dash)
        set_dash(dash->desc_list);
    else
        remove_dash();
    if (hatch)
        set_hatch(hatch->angle1, hatch->angle2, hatch->desc_list1, hatch->desc_list2, hatch->is_weft);
    else
        remove_hatch();
    if (gradient)
        set_gradient(gradient->kind, gradient->centre, gradient->positions, gradient->colors);
    else
        remove_gradient();
    if (thickness)
        set_thickness(thickness->width);
    else
        remove_thickness();
    if (font)
        set_font(font->text);
    else
        remove_font();
    if (id)
        set_id(id->text);
    else
        remove_id();
    if (name)
        set_name(name->text);
    else
        remove_name();
    if (group)
        set_group(group->number, group->flag);
    else
        remove_group();
    // The four flags are copied but the two numbers of the state start again at 0.
    if (state)
        set_state(state->locked, state->selectable, state->html, state->visible, 0, 0);
    else
        remove_state();
    // Overrides whatever the thickness setter did to the bounds on the way.
    bounds = other->bounds;
    geometry_changed();
}

bool kel_vect_object::hit_test_screen_box(const kel_bounds& device_box) const {
    const kel_view_model* view = get_view();
    if (!view) return false;
    kel_bounds world;
    view->device_to_world_rect(device_box, world);
    // A quarter of the view's tolerance widens the box: a tolerance of 8 gives a margin of 2 in
    // world units.
    return intersects_box(world, view->hit_tolerance / 4.0);
}

// Only the bounds are tested, so a box over an empty corner of the object's frame counts as a hit.
// The margin is added to a copy of the box, leaving the object untouched.
bool kel_vect_object::intersects_box(const kel_bounds& box, double margin) const {
    kel_bounds grown = box;
    grown.inflate_3d(margin);
    return grown.intersects(bounds);
}

bool kel_vect_object::snap_to_vertex(const kel_vector& point, kel_vector& out) const {
    const kel_view_model* view = get_view();
    if (!view) return false;
    const double c = view->hit_tolerance;
    const kel_vector& lo = bounds.min;
    const kel_vector& hi = bounds.max;
    // Points farther from the bounds than the tolerance are turned away first, so the corner tests
    // below need only one comparison per side.
    if (point.x < lo.x - c || point.x > hi.x + c || point.y < lo.y - c || point.y > hi.y + c) return false;
    const bool near_left = point.x <= lo.x + c;
    const bool near_right = point.x >= hi.x - c;
    const bool near_bottom = point.y <= lo.y + c;
    const bool near_top = point.y >= hi.y - c;
    // On an object narrower than twice the tolerance a point can be near both sides, and the order
    // of the tests then decides. With x from 0 to 3, a tolerance of 2 and a point at 1.5, both
    // left (1.5 <= 2) and right (1.5 >= 1) hold, and the left corner wins.
    if (near_left && near_bottom) {
        out = lo;
    } else if (near_right && near_bottom) {
        out.set_xy(hi.x, lo.y);
    } else if (near_right && near_top) {
        out = hi;
    } else if (near_left && near_top) {
        out.set_xy(lo.x, hi.y);
    } else {
        return false;
    }
    return true;
}

// Index 1 is the minimum corner and any other index the maximum. The pointer leads into the bounds
// themselves, so a write through it happens without geometry_changed being called.
kel_vector* kel_vect_object::get_handle(int index) { return index == 1 ? &bounds.min : &bounds.max; }

void kel_vect_object::move_handle(int index, double dx, double dy) {
    kel_vector lo = bounds.min;
    kel_vector hi = bounds.max;
    if (index == 1) {
        lo.x += dx;
        lo.y += dy;
        // A dragged corner stops at the opposite one and never crosses it. With x from 0 to 10 and
        // dx of 14, the left side ends at 10 and the width is 0, not negative.
        if (lo.x > hi.x) lo.x = hi.x;
        if (lo.y > hi.y) lo.y = hi.y;
    } else {
        hi.x += dx;
        hi.y += dy;
        if (hi.x < lo.x) hi.x = lo.x;
        if (hi.y < lo.y) hi.y = lo.y;
    }
    // The position comes first because set_size keeps the current minimum corner and builds the
    // new box from there.
    set_position(lo);
    set_size(hi.x - lo.x, hi.y - lo.y);
}

// The per-device names: the object alone on that device.
void kel_vect_object::draw_gd(kel_image* image) { kel_draw_on_device(this, image); }
void kel_vect_object::draw_gdi_clipped(kel_emf_dc* dc) { kel_draw_on_device(this, dc); }
void kel_vect_object::draw_postscript(kel_ascii_rw* writer) { kel_draw_on_device(this, writer); }
void kel_vect_object::draw_swf(kel_swf_dc* dc) { kel_draw_on_device(this, dc); }
void kel_vect_object::draw_pdf(kel_pdf_dc* dc) { kel_draw_on_device(this, dc); }
void kel_vect_object::draw_screen(kel_screen_device* dc) { kel_draw_on_device(this, dc); }

void kel_vect_object::draw_screen_highlight(kel_screen_device* dc) {
    kel_view_model* view = get_view();
    if (!view) return;
    kel_bounds device;
    view->world_to_device_rect(bounds, device);
    // Position and size are rounded separately, so the box keeps its size while the object moves
    // by fractions of a unit. A left side at 10.4 and a width of 20.3 give 10 and 20, hence a
    // right side at 30, although 30.7 alone would round to 31.
    const double x = std::floor(device.min.x + 0.5);
    const double y = std::floor(device.min.y + 0.5);
    const double w = std::floor(device.width() + 0.5);
    const double h = std::floor(device.height() + 0.5);
    view->draw_highlight_box(dc, kel_bounds({x, y, 0.0}, {x + w, y + h, 0.0}));
}

// ------------------------------------------------------------ measures

kel_vector kel_vect_object::get_centroid() {
    if (const void* r = a_.find(kel_vect_records::centroid)) return static_cast<const kel_gcentroid*>(r)->point;
    const kel_vector p = get_anchor_point();
    // Failure to store the record costs only the caching: the point is returned all the same and
    // computed again next time.
    if (kel_gcentroid* c = ensure<kel_vect_records::centroid>(a_)) c->set_point(&p);
    return p;
}

double kel_vect_object::get_length() {
    // The stored value is returned without checking it against the shape. It stays until
    // remove_length or drop_cached_measures takes the record out.
    if (const void* r = a_.find(kel_vect_records::length)) return static_cast<const kel_glength*>(r)->value;
    const double v = compute_length();
    if (kel_glength* r = ensure<kel_vect_records::length>(a_)) r->set_value(v);
    return v;
}

double kel_vect_object::get_surface() {
    if (const void* r = a_.find(kel_vect_records::surface)) return static_cast<const kel_gsurface*>(r)->value;
    const double v = compute_surface();
    if (kel_gsurface* r = ensure<kel_vect_records::surface>(a_)) r->set_value(v);
    return v;
}

double kel_vect_object::get_volume() {
    if (const void* r = a_.find(kel_vect_records::volume)) return static_cast<const kel_gvolume*>(r)->value;
    const double v = compute_volume();
    if (kel_gvolume* r = ensure<kel_vect_records::volume>(a_)) r->set_value(v);
    return v;
}

// The middle of the bounds, which get_centroid stores and returns as the centroid.
kel_vector kel_vect_object::get_anchor_point() const { return box_centre(bounds); }

// ------------------------------------------------------------ setters

void kel_vect_object::set_stroke_color(const kel_color* shared) {
    if (kel_gstroke_color* r = ensure<kel_vect_records::stroke_color>(a_)) r->set_color(shared);
}

void kel_vect_object::set_fill_color(const kel_color* shared) {
    const kel_gfill_color* record = fill_record_of(shared);
    // When no record can be had, the object keeps the fill it had before.
    if (!record) return;
    // The cell names the colour's record; the one it named is not freed.
    void* held = const_cast<kel_gfill_color*>(record);
    // Neither branch needs clean-up: the table in fill_record_of keeps the record alive even if
    // insert fails.
    if (a_.find(kel_vect_records::fill_color))
        (void)a_.replace(kel_vect_records::fill_color, held);
    else
        (void)a_.insert(kel_vect_records::fill_color, held);
}

void kel_vect_object::set_dash(const kel_list* lengths) {
    kel_gdash* r = ensure<kel_vect_records::dash>(a_);
    // Given its own list, the record is left alone, because clearing it would empty the source
    // before it is copied.
    if (!r || lengths == r->desc_list) return;
    r->clear_lengths();
    copy_lengths(
        lengths, [](void* rec, float v) { static_cast<kel_gdash*>(rec)->add_length(v); }, r);
}

void kel_vect_object::set_hatch(double angle1, double angle2, const kel_list* lines1, const kel_list* lines2,
                                std::uint8_t is_weft) {
    kel_ghatch* r = ensure<kel_vect_records::hatch>(a_);
    if (!r) return;
    // Read first: the lists may be the record's own.
    const std::vector<float> first = lengths_of(lines1);
    const std::vector<float> second = lengths_of(lines2);
    // The old lines go before the new ones are added, and the angles and flag are written last so
    // that the reset cannot undo them. A null list leaves its set of lines empty.
    r->reset();
    for (float v : first) r->add_line1(v);
    for (float v : second) r->add_line2(v);
    r->set_angles(angle1, angle2);
    r->set_is_weft(is_weft);
}

void kel_vect_object::set_gradient(std::int16_t kind, const kel_vector& centre, const kel_array* positions,
                                   const kel_array* colors) {
    kel_ggrad* r = ensure<kel_vect_records::gradient>(a_);
    if (!r) return;
    r->kind = kind;
    r->centre = centre;
    // A stop list that cannot be copied leaves both lists empty (no gradient)
    // rather than positions and colours that do not pair up.
    bool copied = true;
    // The record's own array is neither copied onto itself nor cleared, so a caller may pass it
    // back to change only the other values. A null array clears the stops.
    if (positions && positions != r->positions)
        copied = r->positions->assign(*positions);
    else if (!positions)
        r->positions->clear();
    // After a failed copy of the positions the colours are not copied at all; both lists are
    // emptied below anyway.
    if (colors && colors != r->colors)
        copied = copied && r->colors->assign(*colors);
    else if (!colors)
        r->colors->clear();
    if (!copied) {
        r->positions->clear();
        r->colors->clear();
    }
}

void kel_vect_object::set_thickness(double width) {
    // Takes off the old stroke before the new one is added, so the outline stays put. Bounds from
    // 0 to 10 with width 2 shrink to 1 to 9, and a new width of 4 then gives -1 to 11.
    shrink_bounds_by_stroke();
    if (kel_gthickness* r = ensure<kel_vect_records::thickness>(a_)) r->set_width(width);
    grow_bounds_by_stroke();
}

void kel_vect_object::set_font(const kel_string* description) {
    set_text_record<kel_vect_records::font>(a_, description);
}

void kel_vect_object::set_id(const kel_string* identifier) {
    set_text_record<kel_vect_records::id>(a_, identifier);
    // The count rises after the new text is in place, so a reader that sees the new number does
    // not find the old identifier behind it.
    if (a_.id_tabled()) identifier_changes.fetch_add(1, std::memory_order_acq_rel);
}

void kel_vect_object::set_name(const kel_string* name) { set_text_record<kel_vect_records::name>(a_, name); }

void kel_vect_object::set_group(std::int32_t number, std::uint8_t flag) {
    if (kel_ggroup* r = ensure<kel_vect_records::group>(a_)) {
        r->set_number(number);
        r->set_flag(flag);
    }
}

void kel_vect_object::set_state(std::uint8_t locked, std::uint8_t selectable, std::uint8_t html, std::uint8_t visible,
                                std::uint16_t number1, std::uint16_t number2) {
    if (kel_gstate* r = ensure<kel_vect_records::state>(a_)) {
        r->set_flags(locked, selectable, html, visible);
        r->set_numbers(number1, number2);
    }
}

void kel_vect_object::set_data(const kel_array* texts) {
    if (kel_gdata* r = ensure<kel_vect_records::data>(a_)) {
        // Handing the record its own array changes nothing, and returning here avoids replacing
        // values while reading them.
        if (texts == r->values) return;
        // Out of memory the record keeps no values rather than some of them.
        if (!r->set_values(texts)) r->clear_values();
    }
}

// Leaves a data record with no values, making one if needed, whereas remove_data leaves no record
// at all.
void kel_vect_object::clear_data() {
    if (kel_gdata* r = ensure<kel_vect_records::data>(a_)) {
        r->ensure_values();
        r->clear_values();
    }
}

void kel_vect_object::set_index(std::int32_t index) { a_.index = index; }

void kel_vect_object::set_display(kel_view_model* view, kel_list_node* node, kel_vlayer* layer) {
    if (kel_gdisplay* r = ensure<kel_vect_records::display>(a_)) r->attach(view, node, layer);
}

// Makes a display record when there is none, so an object can have one before set_display attaches
// a view to it.
void kel_vect_object::set_display_order(std::int32_t order) {
    if (kel_gdisplay* r = ensure<kel_vect_records::display>(a_)) r->set_order(order);
}

void kel_vect_object::set_entity(kel_vect_object* main_object) {
    if (!main_object || main_object == this) {
        (void)a_.take(kel_vect_records::entity);
        // Being its own entity is kept as a mark and not as a pointer to itself, which saves a
        // slot. Null clears both the pointer and the mark.
        a_.note_own_entity(main_object != nullptr);
        return;
    }
    a_.note_own_entity(false);
    // The former main object is dropped without being freed, since the cell only borrows it. A
    // null from replace means the cell was empty, so insert follows.
    if (!a_.replace(kel_vect_records::entity, main_object)) (void)a_.insert(kel_vect_records::entity, main_object);
}

// ------------------------------------------------------------ removers

void kel_vect_object::remove_stroke_color() { remove<kel_vect_records::stroke_color>(a_); }
void kel_vect_object::remove_fill_color() { remove<kel_vect_records::fill_color>(a_); }
void kel_vect_object::remove_dash() { remove<kel_vect_records::dash>(a_); }
void kel_vect_object::remove_hatch() { remove<kel_vect_records::hatch>(a_); }
void kel_vect_object::remove_gradient() { remove<kel_vect_records::gradient>(a_); }
void kel_vect_object::remove_thickness() { remove<kel_vect_records::thickness>(a_); }
void kel_vect_object::remove_font() { remove<kel_vect_records::font>(a_); }
void kel_vect_object::remove_id() {
    // Without an identifier nothing changes, so the generation must not rise.
    if (!get_id()) return;
    remove<kel_vect_records::id>(a_);
    if (a_.id_tabled()) identifier_changes.fetch_add(1, std::memory_order_acq_rel);
}
void kel_vect_object::remove_name() { remove<kel_vect_records::name>(a_); }
void kel_vect_object::remove_group() { remove<kel_vect_records::group>(a_); }
void kel_vect_object::remove_state() { remove<kel_vect_records::state>(a_); }
void kel_vect_object::remove_data() { remove<kel_vect_records::data>(a_); }
void kel_vect_object::remove_display() { remove<kel_vect_records::display>(a_); }
// Uses take and not remove because there is nothing to dispose of, and clears the mark too, so
// that neither form of entity is left.
void kel_vect_object::remove_entity() {
    (void)a_.take(kel_vect_records::entity);
    a_.note_own_entity(false);
}
void kel_vect_object::remove_centroid() { remove<kel_vect_records::centroid>(a_); }
void kel_vect_object::remove_length() { remove<kel_vect_records::length>(a_); }
void kel_vect_object::remove_surface() { remove<kel_vect_records::surface>(a_); }
void kel_vect_object::remove_volume() { remove<kel_vect_records::volume>(a_); }

void kel_vect_object::clear_index() { a_.index = 0; }

void kel_vect_object::copy_style_from(const kel_vect_object* other) {
    if (!other || other == this) return;
    // Starting from no style means that whatever the other object lacks ends up absent here. Data,
    // display and entity are not style and stay as they were.
    remove_style();
    if (const kel_gstroke_color* r = other->get_stroke_color()) set_stroke_color(r->color);
    if (const kel_gfill_color* r = other->get_fill_color()) set_fill_color(r->color);
    if (const kel_gdash* r = other->get_dash()) set_dash(r->desc_list);
    if (const kel_ghatch* r = other->get_hatch())
        set_hatch(r->angle1, r->angle2, r->desc_list1, r->desc_list2, r->is_weft);
    if (const kel_ggrad* r = other->get_gradient()) set_gradient(r->kind, r->centre, r->positions, r->colors);
    if (const kel_gthickness* r = other->get_thickness()) set_thickness(r->width);
    if (const kel_gfont* r = other->get_font()) set_font(r->text);
    if (const kel_gid* r = other->get_id()) set_id(r->text);
    if (const kel_gname* r = other->get_name()) set_name(r->text);
    if (const kel_ggroup* r = other->get_group()) set_group(r->number, r->flag);
    if (const kel_gstate* r = other->get_state()) set_state(r->locked, r->selectable, r->html, r->visible, 0, 0);
}

void kel_vect_object::remove_style() {
    remove_stroke_color();
    remove_fill_color();
    remove_dash();
    remove_hatch();
    remove_gradient();
    // Must come before remove_thickness: the shrinking reads the width from the record about to
    // go, and without it the bounds would keep the room of a stroke that no longer exists.
    shrink_bounds_by_stroke();
    remove_thickness();
    remove_font();
    remove_id();
    remove_name();
    remove_group();
    remove_state();
}

void kel_vect_object::drop_cached_measures() {
    remove_centroid();
    remove_length();
    remove_surface();
    remove_volume();
}

// ------------------------------------------------------------ moving, sizing

void kel_vect_object::move_to(const kel_vector& point) {
    // The whole box is shifted by the distance from its minimum corner to the point, z included,
    // so the size is unchanged.
    bounds.translate(point.minus(bounds.min));
    geometry_changed();
}

void kel_vect_object::translate(const kel_vector& delta) { move_to(bounds.min.plus(delta)); }

void kel_vect_object::fit_into_box(const kel_bounds& box) {
    bounds = box;
    geometry_changed();
}

void kel_vect_object::set_size(double width, double height) {
    const kel_vector lo = bounds.min;
    // The minimum corner stays fixed. Both corners get its z, so a box with depth becomes flat.
    fit_into_box(kel_bounds(lo, {lo.x + width, lo.y + height, lo.z}));
}

namespace {

// The new size of a width x height frame fit keeping the proportions of a
// W x H box (all four non-zero).
void proportional_size(double width, double height, double W, double H, double& new_w, double& new_h) {
    // Compares the two proportions by cross-multiplying. For a 100 x 50 frame and a 40 x 10 box,
    // 50 * 40 = 2000 exceeds 10 * 100 = 1000, so the width limits and the result is 100 x 25. For
    // a 20 x 40 box, 1000 is below 4000, so the height limits and the result is 25 x 50.
    if (height * W > H * width) {
        new_w = width;
        new_h = H * width / W;
    } else {
        new_w = height * W / H;
        new_h = height;
    }
}

}  // namespace

void kel_vect_object::fit_size(double width, double height) {
    // The proportions are those of the outline without its stroke, and the requested size applies
    // to that outline too. Bounds of 12 x 7 with a stroke of 2 have a 10 x 5 outline; fitted into
    // 20 x 20 it becomes 20 x 10, and the bounds end at 22 x 12.
    shrink_bounds_by_stroke();
    const double W = bounds.width();
    const double H = bounds.height();
    // With a zero on either side there is no proportion to keep and the division would fail. The
    // stroke is put back first, so the plain set_size works on the full bounds.
    if (width == 0 || height == 0 || W == 0 || H == 0) {
        grow_bounds_by_stroke();
        set_size(width, height);
        return;
    }
    double new_w, new_h;
    proportional_size(width, height, W, H, new_w, new_h);
    const kel_vector lo = bounds.min;
    fit_into_box(kel_bounds(lo, {lo.x + new_w, lo.y + new_h, lo.z}));
    grow_bounds_by_stroke();
}

void kel_vect_object::set_position(const kel_vector& point) { move_to(point); }

void kel_vect_object::set_size_centred(double width, double height) {
    const kel_vector c = box_centre(bounds);
    // Half the size goes to each side of the old centre, and both corners take the centre's z.
    fit_into_box(kel_bounds({c.x - width / 2, c.y - height / 2, c.z}, {c.x + width / 2, c.y + height / 2, c.z}));
}

void kel_vect_object::fit_size_centred(double width, double height) {
    shrink_bounds_by_stroke();
    const double W = bounds.width();
    const double H = bounds.height();
    if (width == 0 || height == 0 || W == 0 || H == 0) {
        grow_bounds_by_stroke();
        set_size_centred(width, height);
        return;
    }
    double new_w, new_h;
    proportional_size(width, height, W, H, new_w, new_h);
    // The centre has to be read before fit_into_box replaces the bounds.
    const kel_vector c = box_centre(bounds);
    fit_into_box(kel_bounds({c.x - new_w / 2, c.y - new_h / 2, c.z}, {c.x + new_w / 2, c.y + new_h / 2, c.z}));
    grow_bounds_by_stroke();
}

void kel_vect_object::move_centre_to(const kel_vector& point) {
    // move_to expects the minimum corner, so half the extent is subtracted. A box from 0 to 10
    // centred on 20 goes to 15, and then spans 15 to 25.
    move_to(point.minus(kel_vector_divided_by_scalar(bounds.max.minus(bounds.min), 2.0)));
}

void kel_vect_object::set_box(const kel_bounds& box) { fit_into_box(box); }

void kel_vect_object::grow_bounds_by_stroke() {
    const kel_gthickness* t = get_thickness();
    // Written as a negated comparison so that a NaN width is turned away together with zero and
    // negative ones.
    if (!t || !(t->width > 0)) return;
    const double h = t->width / 2;
    bounds.min.x -= h;
    bounds.min.y -= h;
    bounds.max.x += h;
    bounds.max.y += h;
}

void kel_vect_object::shrink_bounds_by_stroke() {
    const kel_gthickness* t = get_thickness();
    // Degenerate bounds are left alone, as there is no room in them to take a stroke off.
    if (!t || !(t->width > 0) || bounds.is_degenerate()) return;
    const double h = t->width / 2;
    bounds.min.x += h;
    bounds.min.y += h;
    bounds.max.x -= h;
    bounds.max.y -= h;
    // A stroke wider than the box would turn it inside out, so the maximum is pulled up to the
    // minimum. Bounds from 0 to 2 with width 6 become 3 to -1 and then 3 to 3; growing again gives
    // 0 to 6, so in this case the two operations do not cancel out.
    if (bounds.min.x > bounds.max.x) bounds.max.x = bounds.min.x;
    if (bounds.min.y > bounds.max.y) bounds.max.y = bounds.min.y;
}
