#include "geometry/objects/vect_object.h"

#include <atomic>
#include <cmath>
#include <new>
#include <vector>

#include "base/containers/list.h"
#include "base/containers/typed_array.h"
#include "base/text/string.h"
#include "geometry/devices/device_kind.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/viewmodel/view_model.h"

namespace {

// The record of the cell, made (construction check included) when absent.
// Null when it cannot be made.
template <class R>
R* ensure(kel_owned<R>& cell) {
    if (!cell) cell.reset(kel_create<R>());
    return cell.get();
}

template <class R>
void remove(kel_vect_attributes* a, kel_owned<R> kel_vect_attributes::*cell) {
    if (a) (a->*cell).reset();
}

std::vector<float> lengths_of(const kel_list* source) {
    std::vector<float> out;
    if (!source) return out;
    out.reserve(source->count());
    const std::uint32_t n = source->count();
    kel_list_node* node = source->first_node();
    for (std::uint32_t i = 0; i < n; ++i, node = source->next_node(node)) out.push_back(kel_word_to_float(node->data));
    return out;
}

// Hands every length of the list (32-bit floats in the data words) in order
// to the record's own adding operation.
void copy_lengths(const kel_list* source, void (*append)(void*, float), void* record) {
    if (!source) return;
    const std::uint32_t n = source->count();
    kel_list_node* node = source->first_node();
    for (std::uint32_t i = 0; i < n; ++i, node = source->next_node(node)) append(record, kel_word_to_float(node->data));
}

kel_vector box_centre(const kel_bounds& b) {
    return {(b.min.x + b.max.x) / 2, (b.min.y + b.max.y) / 2, (b.min.z + b.max.z) / 2};
}

std::atomic<std::uint64_t> identifier_changes{0};

void set_record_text(kel_gtext_record* record, const kel_string* text) {
    if (!record || !record->text) return;
    // A text that cannot be copied leaves the record empty, never half-set.
    if (!text || !record->set_text(text)) record->text->clear();
}

}  // namespace

std::uint64_t kel_identifier_generation() { return identifier_changes.load(std::memory_order_acquire); }

int kel_compare_vector_x(const kel_vector* const* a, const kel_vector* const* b) {
    if ((*a)->x < (*b)->x) return -1;
    if ((*a)->x > (*b)->x) return 1;
    return 0;
}

kel_vect_object::~kel_vect_object() = default;

kel_vect_attributes* kel_vect_object::attributes() {
    attributes_used_ = true;
    return &a_;
}

void kel_vect_object::clear() {
    if (!attributes_used_) return;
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
    bounds = other->bounds;
    geometry_changed();
    return true;
}

kel_view_model* kel_vect_object::get_view() const {
    const kel_gdisplay* d = get_display();
    return d ? d->view : nullptr;
}

// ------------------------------------------------------------ copy and hits

kel_vect_object* kel_vect_object::clone() const { return nullptr; }

kel_vect_object* kel_vect_object::clone_into(kel_vect_object*) const { return clone(); }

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
    if (state)
        set_state(state->locked, state->selectable, state->html, state->visible, 0, 0);
    else
        remove_state();
    bounds = other->bounds;
    geometry_changed();
    // A new object without style never used its block.
    if (!stroke && !fill && !dash && !hatch && !gradient && !thickness && !font && !id && !name && !group && !state)
        attributes_used_ = false;
}

bool kel_vect_object::hit_test_screen_box(const kel_bounds& device_box) const {
    const kel_view_model* view = get_view();
    if (!view) return false;
    kel_bounds world;
    view->device_to_world_rect(device_box, world);
    return intersects_box(world, view->hit_tolerance / 4.0);
}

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
    if (point.x < lo.x - c || point.x > hi.x + c || point.y < lo.y - c || point.y > hi.y + c) return false;
    const bool near_left = point.x <= lo.x + c;
    const bool near_right = point.x >= hi.x - c;
    const bool near_bottom = point.y <= lo.y + c;
    const bool near_top = point.y >= hi.y - c;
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

kel_vector* kel_vect_object::get_handle(int index) { return index == 1 ? &bounds.min : &bounds.max; }

void kel_vect_object::move_handle(int index, double dx, double dy) {
    kel_vector lo = bounds.min;
    kel_vector hi = bounds.max;
    if (index == 1) {
        lo.x += dx;
        lo.y += dy;
        if (lo.x > hi.x) lo.x = hi.x;
        if (lo.y > hi.y) lo.y = hi.y;
    } else {
        hi.x += dx;
        hi.y += dy;
        if (hi.x < lo.x) hi.x = lo.x;
        if (hi.y < lo.y) hi.y = lo.y;
    }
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
    const double x = std::floor(device.min.x + 0.5);
    const double y = std::floor(device.min.y + 0.5);
    const double w = std::floor(device.width() + 0.5);
    const double h = std::floor(device.height() + 0.5);
    view->draw_highlight_box(dc, kel_bounds({x, y, 0.0}, {x + w, y + h, 0.0}));
}

// ------------------------------------------------------------ measures

kel_vector kel_vect_object::get_centroid() {
    if (a_.centroid) return a_.centroid->point;
    const kel_vector p = get_anchor_point();
    if (kel_vect_attributes* a = attributes())
        if (kel_gcentroid* c = ensure(a->centroid)) c->set_point(&p);
    return p;
}

double kel_vect_object::get_length() {
    if (a_.length) return a_.length->value;
    const double v = compute_length();
    if (kel_vect_attributes* a = attributes())
        if (kel_glength* r = ensure(a->length)) r->set_value(v);
    return v;
}

double kel_vect_object::get_surface() {
    if (a_.surface) return a_.surface->value;
    const double v = compute_surface();
    if (kel_vect_attributes* a = attributes())
        if (kel_gsurface* r = ensure(a->surface)) r->set_value(v);
    return v;
}

double kel_vect_object::get_volume() {
    if (a_.volume) return a_.volume->value;
    const double v = compute_volume();
    if (kel_vect_attributes* a = attributes())
        if (kel_gvolume* r = ensure(a->volume)) r->set_value(v);
    return v;
}

kel_vector kel_vect_object::get_anchor_point() const { return box_centre(bounds); }

// ------------------------------------------------------------ setters

void kel_vect_object::set_stroke_color(const kel_color* shared) {
    if (kel_vect_attributes* a = attributes())
        if (kel_gstroke_color* r = ensure(a->stroke_color)) r->set_color(shared);
}

void kel_vect_object::set_fill_color(const kel_color* shared) {
    if (kel_vect_attributes* a = attributes())
        if (kel_gfill_color* r = ensure(a->fill_color)) r->set_color(shared);
}

void kel_vect_object::set_dash(const kel_list* lengths) {
    kel_vect_attributes* a = attributes();
    kel_gdash* r = a ? ensure(a->dash) : nullptr;
    if (!r || lengths == r->desc_list) return;
    r->clear_lengths();
    copy_lengths(
        lengths, [](void* rec, float v) { static_cast<kel_gdash*>(rec)->add_length(v); }, r);
}

void kel_vect_object::set_hatch(double angle1, double angle2, const kel_list* lines1, const kel_list* lines2,
                                std::uint8_t is_weft) {
    kel_vect_attributes* a = attributes();
    kel_ghatch* r = a ? ensure(a->hatch) : nullptr;
    if (!r) return;
    // Read first: the lists may be the record's own.
    const std::vector<float> first = lengths_of(lines1);
    const std::vector<float> second = lengths_of(lines2);
    r->reset();
    for (float v : first) r->add_line1(v);
    for (float v : second) r->add_line2(v);
    r->set_angles(angle1, angle2);
    r->set_is_weft(is_weft);
}

void kel_vect_object::set_gradient(std::int16_t kind, const kel_vector& centre, const kel_array* positions,
                                   const kel_array* colors) {
    kel_vect_attributes* a = attributes();
    kel_ggrad* r = a ? ensure(a->gradient) : nullptr;
    if (!r) return;
    r->kind = kind;
    r->centre = centre;
    // A stop list that cannot be copied leaves both lists empty (no gradient)
    // rather than positions and colours that do not pair up.
    bool copied = true;
    if (positions && positions != r->positions)
        copied = r->positions->assign(*positions);
    else if (!positions)
        r->positions->clear();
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
    kel_vect_attributes* a = attributes();
    if (!a) return;
    shrink_bounds_by_stroke();
    if (kel_gthickness* r = ensure(a->thickness)) r->set_width(width);
    grow_bounds_by_stroke();
}

void kel_vect_object::set_font(const kel_string* description) {
    if (kel_vect_attributes* a = attributes()) set_record_text(ensure(a->font), description);
}

void kel_vect_object::set_id(const kel_string* identifier) {
    if (kel_vect_attributes* a = attributes()) set_record_text(ensure(a->id), identifier);
    if (a_.id_tabled) identifier_changes.fetch_add(1, std::memory_order_acq_rel);
}

void kel_vect_object::set_name(const kel_string* name) {
    if (kel_vect_attributes* a = attributes()) set_record_text(ensure(a->name), name);
}

void kel_vect_object::set_group(std::int32_t number, std::uint8_t flag) {
    kel_vect_attributes* a = attributes();
    if (kel_ggroup* r = a ? ensure(a->group) : nullptr) {
        r->set_number(number);
        r->set_flag(flag);
    }
}

void kel_vect_object::set_state(std::uint8_t locked, std::uint8_t selectable, std::uint8_t html, std::uint8_t visible,
                                std::uint16_t number1, std::uint16_t number2) {
    kel_vect_attributes* a = attributes();
    if (kel_gstate* r = a ? ensure(a->state) : nullptr) {
        r->set_flags(locked, selectable, html, visible);
        r->set_numbers(number1, number2);
    }
}

void kel_vect_object::set_data(const kel_array* texts) {
    kel_vect_attributes* a = attributes();
    if (kel_gdata* r = a ? ensure(a->data) : nullptr) {
        if (texts == r->values) return;
        // Out of memory the record keeps no values rather than some of them.
        if (!r->set_values(texts)) r->clear_values();
    }
}

void kel_vect_object::clear_data() {
    kel_vect_attributes* a = attributes();
    if (kel_gdata* r = a ? ensure(a->data) : nullptr) {
        r->ensure_values();
        r->clear_values();
    }
}

void kel_vect_object::set_index(std::int32_t index) {
    if (kel_vect_attributes* a = attributes()) a->index = index;
}

void kel_vect_object::set_display(kel_view_model* view, kel_list_node* node, kel_vlayer* layer) {
    kel_vect_attributes* a = attributes();
    if (kel_gdisplay* r = a ? ensure(a->display) : nullptr) r->attach(view, node, layer);
}

void kel_vect_object::set_display_order(std::int32_t order) {
    kel_vect_attributes* a = attributes();
    if (kel_gdisplay* r = a ? ensure(a->display) : nullptr) r->set_order(order);
}

void kel_vect_object::set_entity(kel_vect_object* main_object) {
    kel_vect_attributes* a = attributes();
    if (kel_gentity* r = a ? ensure(a->entity) : nullptr) r->set_main_object(main_object);
}

// ------------------------------------------------------------ removers

void kel_vect_object::remove_stroke_color() { remove(&a_, &kel_vect_attributes::stroke_color); }
void kel_vect_object::remove_fill_color() { remove(&a_, &kel_vect_attributes::fill_color); }
void kel_vect_object::remove_dash() { remove(&a_, &kel_vect_attributes::dash); }
void kel_vect_object::remove_hatch() { remove(&a_, &kel_vect_attributes::hatch); }
void kel_vect_object::remove_gradient() { remove(&a_, &kel_vect_attributes::gradient); }
void kel_vect_object::remove_thickness() { remove(&a_, &kel_vect_attributes::thickness); }
void kel_vect_object::remove_font() { remove(&a_, &kel_vect_attributes::font); }
void kel_vect_object::remove_id() {
    if (!a_.id) return;
    remove(&a_, &kel_vect_attributes::id);
    if (a_.id_tabled) identifier_changes.fetch_add(1, std::memory_order_acq_rel);
}
void kel_vect_object::remove_name() { remove(&a_, &kel_vect_attributes::name); }
void kel_vect_object::remove_group() { remove(&a_, &kel_vect_attributes::group); }
void kel_vect_object::remove_state() { remove(&a_, &kel_vect_attributes::state); }
void kel_vect_object::remove_data() { remove(&a_, &kel_vect_attributes::data); }
void kel_vect_object::remove_display() { remove(&a_, &kel_vect_attributes::display); }
void kel_vect_object::remove_entity() { remove(&a_, &kel_vect_attributes::entity); }
void kel_vect_object::remove_centroid() { remove(&a_, &kel_vect_attributes::centroid); }
void kel_vect_object::remove_length() { remove(&a_, &kel_vect_attributes::length); }
void kel_vect_object::remove_surface() { remove(&a_, &kel_vect_attributes::surface); }
void kel_vect_object::remove_volume() { remove(&a_, &kel_vect_attributes::volume); }

void kel_vect_object::clear_index() { a_.index = 0; }

void kel_vect_object::copy_style_from(const kel_vect_object* other) {
    if (!other || other == this) return;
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
    fit_into_box(kel_bounds(lo, {lo.x + width, lo.y + height, lo.z}));
}

namespace {

// The new size of a width x height frame fit keeping the proportions of a
// W x H box (all four non-zero).
void proportional_size(double width, double height, double W, double H, double& new_w, double& new_h) {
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
    shrink_bounds_by_stroke();
    const double W = bounds.width();
    const double H = bounds.height();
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
    const kel_vector c = box_centre(bounds);
    fit_into_box(kel_bounds({c.x - new_w / 2, c.y - new_h / 2, c.z}, {c.x + new_w / 2, c.y + new_h / 2, c.z}));
    grow_bounds_by_stroke();
}

void kel_vect_object::move_centre_to(const kel_vector& point) {
    move_to(point.minus(kel_vector_divided_by_scalar(bounds.max.minus(bounds.min), 2.0)));
}

void kel_vect_object::set_box(const kel_bounds& box) { fit_into_box(box); }

void kel_vect_object::grow_bounds_by_stroke() {
    const kel_gthickness* t = get_thickness();
    if (!t || !(t->width > 0)) return;
    const double h = t->width / 2;
    bounds.min.x -= h;
    bounds.min.y -= h;
    bounds.max.x += h;
    bounds.max.y += h;
}

void kel_vect_object::shrink_bounds_by_stroke() {
    const kel_gthickness* t = get_thickness();
    if (!t || !(t->width > 0) || bounds.is_degenerate()) return;
    const double h = t->width / 2;
    bounds.min.x += h;
    bounds.min.y += h;
    bounds.max.x -= h;
    bounds.max.y -= h;
    if (bounds.min.x > bounds.max.x) bounds.max.x = bounds.min.x;
    if (bounds.min.y > bounds.max.y) bounds.max.y = bounds.min.y;
}
