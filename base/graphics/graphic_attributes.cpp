#include "base/graphics/graphic_attributes.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <typeinfo>

#include "base/containers/typed_array.h"
#include "base/graphics/color.h"
#include "base/system/alloc.h"
#include "base/text/string.h"

void* kel_float_to_word(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(bits));
}

float kel_word_to_float(const void* word) {
    const auto bits = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(word));
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

namespace {

kel_list* new_length_list() { return kel_create<kel_list>(false); }

void free_list(kel_list*& list) {
    if (list) kel_object::discard(list);
    list = nullptr;
}

// Replaces the target's items by the source's. False when a node could
// not be had (the items copied so far stay).
bool copy_lengths(kel_list* target, const kel_list* source) {
    if (!target) return false;
    if (target == source) return true;
    target->remove_all();
    if (!source) return true;
    const std::uint32_t n = source->count();
    kel_list_node* node = source->first_node();
    for (std::uint32_t i = 0; i < n; ++i, node = source->next_node(node))
        if (!target->append(node->data)) return false;
    return true;
}

bool lengths_nearly_equal(const kel_list* a, const kel_list* b, double scale) {
    const std::uint32_t n = a ? a->count() : 0;
    if (n != (b ? b->count() : 0)) return false;
    kel_list_node* x = n ? a->first_node() : nullptr;
    kel_list_node* y = n ? b->first_node() : nullptr;
    for (std::uint32_t i = 0; i < n; ++i, x = a->next_node(x), y = b->next_node(y))
        if (!kel_nearly_equal(kel_word_to_float(x->data), kel_word_to_float(y->data), scale)) return false;
    return true;
}

float sum_of(const kel_list* list) {
    float sum = 0.0f;
    if (!list) return sum;
    const std::uint32_t n = list->count();
    kel_list_node* node = list->first_node();
    for (std::uint32_t i = 0; i < n; ++i, node = list->next_node(node)) sum += kel_word_to_float(node->data);
    return sum;
}

}  // namespace

// ---------------------------------------------------------------- colours

kel_gstroke_color::kel_gstroke_color() : color(kel_color_black) {}
kel_gfill_color::kel_gfill_color() : color(kel_color_white) {}

// ---------------------------------------------------------------- dash

kel_gdash::kel_gdash() {
    desc_list = new_length_list();
    if (!desc_list) valid = false;
}

kel_gdash::~kel_gdash() { free_list(desc_list); }

void kel_gdash::add_length(float length) {
    // Memory shortage loses the length: adding reports nothing.
    if (desc_list) (void)desc_list->append(kel_float_to_word(length));
}

bool kel_gdash::assign(const kel_gdash* other) {
    if (!other || other == this) return other != nullptr;
    return copy_lengths(desc_list, other->desc_list);
}

bool kel_gdash::equals(const kel_gdash* other, double scale) const {
    return other && lengths_nearly_equal(desc_list, other->desc_list, scale);
}

void kel_gdash::clear_lengths() {
    if (desc_list) desc_list->remove_all();
}

float kel_gdash::length_at(std::uint32_t position) const {
    kel_list_node* node = desc_list ? desc_list->node_at(position) : nullptr;
    return node ? kel_word_to_float(node->data) : 0.0f;
}

float kel_gdash::length_sum() const { return sum_of(desc_list); }

// ---------------------------------------------------------------- hatch

kel_ghatch::kel_ghatch() {
    desc_list1 = new_length_list();
    desc_list2 = desc_list1 ? new_length_list() : nullptr;
    if (!desc_list1 || !desc_list2) valid = false;
}

kel_ghatch::~kel_ghatch() {
    free_list(desc_list1);
    free_list(desc_list2);
}

void kel_ghatch::add_line1(float length) {
    if (desc_list1) (void)desc_list1->append(kel_float_to_word(length));  // as kel_gdash::add_length
}

void kel_ghatch::add_line2(float length) {
    if (desc_list2) (void)desc_list2->append(kel_float_to_word(length));  // as kel_gdash::add_length
}

void kel_ghatch::set_angles(double first, double second) {
    angle1 = first;
    angle2 = second;
}

void kel_ghatch::set_is_weft(std::uint8_t on) { is_weft = on; }

bool kel_ghatch::assign(const kel_ghatch* other) {
    if (!other) return false;
    if (other == this) return true;
    angle1 = other->angle1;
    angle2 = other->angle2;
    is_weft = other->is_weft;
    const bool first = copy_lengths(desc_list1, other->desc_list1);
    const bool second = copy_lengths(desc_list2, other->desc_list2);
    return first && second;
}

bool kel_ghatch::equals(const kel_ghatch* other, double scale) const {
    if (!other || is_weft != other->is_weft) return false;
    if (!kel_nearly_equal(angle1, other->angle1, 1e9) || !kel_nearly_equal(angle2, other->angle2, 1e9)) return false;
    if ((desc_list1 ? desc_list1->count() : 0) != (other->desc_list1 ? other->desc_list1->count() : 0)) return false;
    if ((desc_list2 ? desc_list2->count() : 0) != (other->desc_list2 ? other->desc_list2->count() : 0)) return false;
    return lengths_nearly_equal(desc_list1, other->desc_list1, scale) &&
           lengths_nearly_equal(desc_list2, other->desc_list2, scale);
}

void kel_ghatch::reset() {
    if (desc_list1) desc_list1->remove_all();
    if (desc_list2) desc_list2->remove_all();
    angle1 = angle2 = 0.0;
    is_weft = 1;
}

float kel_ghatch::line1_sum() const { return sum_of(desc_list1); }

// ---------------------------------------------------------------- fill

void kel_gfill::add_line1(float length) {
    kel_ghatch::add_line1(length);
    has_hatch = 1;
}

void kel_gfill::add_line2(float length) {
    kel_ghatch::add_line2(length);
    has_hatch = 1;
}

void kel_gfill::set_angles(double first, double second) {
    kel_ghatch::set_angles(first, second);
    has_hatch = 1;
}

void kel_gfill::set_is_weft(std::uint8_t on) {
    kel_ghatch::set_is_weft(on);
    if (on) has_hatch = 1;
}

bool kel_gfill::assign(const kel_ghatch* other) {
    const bool done = kel_ghatch::assign(other);
    has_hatch = 1;
    return done;
}

bool kel_gfill::assign(const kel_gfill* other) {
    if (!other) return false;
    const bool done = kel_ghatch::assign(other);
    color = other->color;
    has_hatch = other->has_hatch;
    return done;
}

// ---------------------------------------------------------------- stroke

void kel_gstroke::add_length(float length) {
    kel_gdash::add_length(length);
    has_dash = 1;
}

bool kel_gstroke::assign(const kel_gdash* other) {
    const bool done = kel_gdash::assign(other);
    has_dash = 1;
    return done;
}

bool kel_gstroke::assign(const kel_gstroke* other) {
    if (!other) return false;
    const bool done = kel_gdash::assign(other);
    color = other->color;
    has_dash = other->has_dash;
    return done;
}

// ---------------------------------------------------------------- texts

namespace {

// The text of every record without one of its own.
const kel_string& record_no_text() {
    static const kel_string empty;
    return empty;
}

// A string in storage of its size, after the bases given (none, or the
// record that holds it in the same block).
template <class... Bases>
class fitted_text : public Bases..., public kel_string {
public:
    // Copies the units and the charset id into storage of their size.
    // False when memory runs out.
    [[nodiscard]] bool assign_fitted(const kel_string* source) {
        const std::uint32_t n = source->length();
        // The text, its terminator and the charset word of the raw image.
        const std::uint64_t room = std::uint64_t{n} + 2;
        if (room > UINT32_MAX / sizeof(std::uint32_t)) return false;
        void* block = kel_alloc::reallocate(units_, static_cast<std::size_t>(room) * sizeof(std::uint32_t));
        if (!block) return false;
        units_ = static_cast<std::uint32_t*>(block);
        capacity_ = static_cast<std::uint32_t>(room);
        if (n) std::memcpy(units_, source->code_units(), std::size_t{n} * sizeof(std::uint32_t));
        units_[n] = 0;
        length_ = n;
        charset_id_ = source->charset_id();
        text8_stale_ = true;
        return true;
    }
};

// A string made by a record: storage of its size, and the count of the
// records that hold it beside it (a map holds one text per object, and the
// copies of the object share it: a shared pointer's control block and back
// link made each text half as large again).
class record_fitted_text final : public fitted_text<> {
public:
    // The records holding the text; the last to let go discards it.
    mutable std::atomic<std::uint32_t> holders{1};
};

// The record's hold on its text taken back.
void release_record_text(const kel_string* text) {
    if (text == &record_no_text()) return;
    const auto* fitted = static_cast<const record_fitted_text*>(text);
    if (fitted->holders.fetch_sub(1, std::memory_order_acq_rel) == 1)
        kel_object::discard(const_cast<record_fitted_text*>(fitted));
}

// Another hold on the text.
const kel_string* hold_record_text(const kel_string* text) {
    if (text != &record_no_text())
        static_cast<const record_fitted_text*>(text)->holders.fetch_add(1, std::memory_order_relaxed);
    return text;
}

}  // namespace

kel_gtext_record::kel_gtext_record() : text(&record_no_text()) {}

kel_gtext_record::~kel_gtext_record() { release_record_text(text); }

bool kel_gtext_record::set_text(const kel_string* source) {
    if (!source) return false;
    if (source == text) return true;
    // A text a record made is never changed: it is shared, not copied.
    if (typeid(*source) == typeid(record_fitted_text)) {
        const kel_string* held = hold_record_text(source);
        release_record_text(text);
        text = held;
        return true;
    }
    record_fitted_text* made = kel_create<record_fitted_text>();
    if (!made) return false;
    if (!made->assign_fitted(source)) {
        kel_object::discard(made);
        return false;
    }
    release_record_text(text);
    text = made;
    return true;
}

void kel_gtext_record::share_text(const kel_gtext_record& other) {
    if (&other == this || other.text == text) return;
    const kel_string* held = hold_record_text(other.text);
    release_record_text(text);
    text = held;
}

void kel_gtext_record::clear_text() {
    release_record_text(text);
    text = &record_no_text();
}

// ---------------------------------------------------------------- shared text records

namespace {

// A shared text record: the record and its text in one block, the record
// reading the block's own text.
template <class R>
class record_text_block final : public fitted_text<R> {
public:
    record_text_block() { R::text = this; }
    // The record lets go of no text of its own.
    ~record_text_block() override { R::text = &record_no_text(); }

    // The objects holding the record; the last to let go discards it.
    mutable std::atomic<std::uint32_t> holders{1};
};

// The kind's empty record, which every holder shares and none frees.
template <class R>
const record_text_block<R>& empty_text_record() {
    static const record_text_block<R> empty;
    return empty;
}

}  // namespace

template <class R>
const R* kel_hold_text_record(const R* record) {
    const auto* block = static_cast<const record_text_block<R>*>(record);
    if (block != &empty_text_record<R>()) block->holders.fetch_add(1, std::memory_order_relaxed);
    return record;
}

template <class R>
void kel_release_text_record(const R* record) {
    const auto* block = static_cast<const record_text_block<R>*>(record);
    if (!block || block == &empty_text_record<R>()) return;
    if (block->holders.fetch_sub(1, std::memory_order_acq_rel) == 1)
        kel_object::discard(const_cast<record_text_block<R>*>(block));
}

template <class R>
const R* kel_hold_text_record_of(const kel_string* source) {
    if (!source) return &empty_text_record<R>();
    // The text of a record of this kind is the record's, never changed.
    if (typeid(*source) == typeid(record_text_block<R>))
        return kel_hold_text_record<R>(static_cast<const record_text_block<R>*>(source));
    record_text_block<R>* made = kel_create<record_text_block<R>>();
    if (!made) return &empty_text_record<R>();
    if (!made->assign_fitted(source)) {
        kel_object::discard(made);
        return &empty_text_record<R>();
    }
    return made;
}

template const kel_gfont* kel_hold_text_record_of<kel_gfont>(const kel_string*);
template const kel_gid* kel_hold_text_record_of<kel_gid>(const kel_string*);
template const kel_gname* kel_hold_text_record_of<kel_gname>(const kel_string*);
template const kel_gfont* kel_hold_text_record<kel_gfont>(const kel_gfont*);
template const kel_gid* kel_hold_text_record<kel_gid>(const kel_gid*);
template const kel_gname* kel_hold_text_record<kel_gname>(const kel_gname*);
template void kel_release_text_record<kel_gfont>(const kel_gfont*);
template void kel_release_text_record<kel_gid>(const kel_gid*);
template void kel_release_text_record<kel_gname>(const kel_gname*);

// ---------------------------------------------------------------- gradient

kel_ggrad::kel_ggrad() {
    positions = kel_create<kel_array>(false);
    colors = positions ? kel_create<kel_array>(false) : nullptr;
    if (!positions || !colors) valid = false;
}

kel_ggrad::~kel_ggrad() {
    if (positions) kel_object::discard(positions);
    if (colors) kel_object::discard(colors);
}

// ---------------------------------------------------------------- data values

kel_gdata::~kel_gdata() {
    if (values) kel_object::discard(values);
}

void kel_gdata::ensure_values() {
    if (!values) values = kel_create<kel_array>(false);
}

void kel_gdata::clear_values() {
    if (values) values->clear();
}

bool kel_gdata::set_values(const kel_array* texts) {
    ensure_values();
    if (!values) return false;
    values->clear();
    if (!texts) return true;
    for (std::uint32_t i = 1; i <= texts->count(); ++i)
        if (!values->set_string_copy(i, texts->get_string(i))) return false;
    return true;
}

bool kel_gdata::append_value(const kel_string* text) {
    ensure_values();
    return values && text && values->set_string_copy(values->count() + 1, text);
}

kel_string* kel_gdata::get_item(std::uint32_t index) const {
    return values && index >= 1 && index <= values->count() ? values->get_string(index) : nullptr;
}

std::uint32_t kel_gdata::get_count() const { return values ? values->count() : 0; }
