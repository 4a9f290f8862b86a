/*
 * Gives a value holder its name, its link to one displayer and its sorted list of rows. The
 * displayer is told of changes through a key or a column set of callbacks, chosen by key_holder_.
 * The value accessors here answer with neutral results and store nothing. sort_rows_by reads
 * another holder through get_value, makes one sort item per row and orders the items with the
 * comparator that fits the sort type. The holder owns its name, the items, their table and the row
 * key array, but not the displayer.
 */
#include "base/dt_holder.h"

#include <algorithm>
#include <cmath>

#include "base/dt_displayer.h"
#include "base/string.h"
#include "base/table.h"
#include "base/typed_array.h"

kel_holder_sortitem::~kel_holder_sortitem() {
    // Text may be borrowed or owned. sort_rows_by gives each item its own copy and sets owns_text,
    // so those copies end with their item.
    if (owns_text) kel_object::discard(text);
}

namespace {

// The sort runs over the item table's slots, which hold untyped pointers.
kel_holder_sortitem* item_of(const void* p) {
    return static_cast<kel_holder_sortitem*>(*static_cast<void* const*>(p));
}

// Unavailable items first (and equal among themselves); 2 when both are
// available and the values decide.
int compare_availability(const kel_holder_sortitem* a, const kel_holder_sortitem* b) {
    // A result of 0 for two unavailable items leaves them tied, so the stable sort keeps them in
    // row order.
    if (a->unavailable) return b->unavailable ? 0 : -1;
    if (b->unavailable) return 1;
    return 2;
}

template <class T>
int descending(T a, T b) {
    // Larger values come first: for 5 and 9 the result is 1, which puts 9 ahead. Comparing instead
    // of subtracting avoids overflow with integers of opposite sign.
    return a > b ? -1 : (a < b ? 1 : 0);
}

}  // namespace

int kel_holder_sortitem_compare_int(const void* a, const void* b) {
    const kel_holder_sortitem* x = item_of(a);
    const kel_holder_sortitem* y = item_of(b);
    const int order = compare_availability(x, y);
    return order != 2 ? order : descending(x->integer_value, y->integer_value);
}

int kel_holder_sortitem_compare_double(const void* a, const void* b) {
    const kel_holder_sortitem* x = item_of(a);
    const kel_holder_sortitem* y = item_of(b);
    const int order = compare_availability(x, y);
    if (order != 2) return order;
    // NaN is no number to rank: it comes after every number, so that the
    // order stays consistent.
    const bool x_nan = std::isnan(x->real_value);
    const bool y_nan = std::isnan(y->real_value);
    if (x_nan || y_nan) return x_nan == y_nan ? 0 : (x_nan ? 1 : -1);
    return descending(x->real_value, y->real_value);
}

// Text sorts in the direction of compare(), not reversed as the numbers are. A missing text is
// marked unavailable before the check, so compare() is reached only when both texts exist. The
// comparator therefore writes to the items it compares.
int kel_holder_sortitem_compare_text(const void* a, const void* b) {
    kel_holder_sortitem* x = item_of(a);
    kel_holder_sortitem* y = item_of(b);
    if (!x->text) x->unavailable = true;
    if (!y->text) y->unavailable = true;
    const int order = compare_availability(x, y);
    return order != 2 ? order : x->text->compare(y->text);
}

// --- holder

kel_dt_holder::kel_dt_holder() {
    // When one of the three objects cannot be made, the holder is marked invalid. set_name and
    // sort_rows_by use these objects without a null check, so they need a valid holder.
    if (!valid) return;
    name_ = kel_create<kel_string>();
    sort_items_ = kel_create<kel_table>(false);
    row_keys_ = kel_create<kel_array>(false);
    if (!name_ || !sort_items_ || !row_keys_) valid = false;
}

kel_dt_holder::~kel_dt_holder() {
    kel_object::discard(name_);
    displayer_ = nullptr;
    // The items are reached through the table, so they must be discarded before it.
    delete_sort_items();
    kel_object::discard(sort_items_);
    kel_object::discard(row_keys_);
}

void kel_dt_holder::delete_sort_items() {
    if (!sort_items_) return;
    for (std::uint32_t i = 1; i <= sort_items_->count(); ++i)
        kel_object::discard(static_cast<kel_holder_sortitem*>(sort_items_->get(i)));
    sort_items_->resize(0);
}

// The old displayer is notified under the old role, so key_holder_ may change only after that. The
// new one hears of the attachment before it hears that values are ready. A null displayer just
// detaches, yet as_key is still stored, and sort_rows_by depends on it.
void kel_dt_holder::attach_displayer(kel_dt_displayer* displayer, bool as_key) {
    if (displayer_) {
        if (key_holder_)
            displayer_->on_key_detached(this);
        else
            displayer_->on_column_detached(this);
    }
    displayer_ = displayer;
    key_holder_ = as_key;
    if (!displayer_) return;
    if (as_key) {
        displayer_->on_key_attached(this);
        displayer_->on_key_values_ready(this);
    } else {
        displayer_->on_column_attached(this);
        displayer_->on_column_values_ready(this);
    }
}

// Drops the link without the detach callbacks that attach_displayer(nullptr, ...) would make.
void kel_dt_holder::forget_displayer() { displayer_ = nullptr; }

void kel_dt_holder::set_value_and_commit(std::uint32_t row, const void* value) {
    set_value(row, value);
    commit_values();
}

void kel_dt_holder::set_value(std::uint32_t, const void*) {}
void kel_dt_holder::commit_values() {}
std::uint32_t kel_dt_holder::get_row_count() { return 0; }
const void* kel_dt_holder::get_value(std::uint32_t) { return nullptr; }
std::int16_t kel_dt_holder::get_class_count() { return 0; }
kel_string* kel_dt_holder::get_class_label(std::int16_t) { return kel_create<kel_string>(); }
void kel_dt_holder::set_class_label(std::int16_t, const kel_string*) {}
double kel_dt_holder::get_threshold(std::int16_t) { return 0.0; }
void kel_dt_holder::set_threshold(std::int16_t, double) {}
std::int16_t kel_dt_holder::get_sort_type() { return sort_type; }
// The table stays with the holder, and the next sort_rows_by on a key holder discards the items in
// it.
kel_table* kel_dt_holder::get_sort_items() { return sort_items_; }

// A null text clears the name. If the copy fails, the displayer is not notified.
bool kel_dt_holder::set_name(const kel_string* text) {
    if (text) {
        if (!name_->assign(text)) return false;
    } else {
        name_->clear();
    }
    if (displayer_) {
        if (key_holder_)
            displayer_->on_key_name_changed(this);
        else
            displayer_->on_column_name_changed(this);
    }
    return true;
}

// Only a key holder rebuilds the list; otherwise the existing items stay and just the row keys are
// renewed. The sort type and row count come from this holder but the values from the other, so the
// other's get_value must point to data of that type. On failure the items made so far remain,
// unsorted.
bool kel_dt_holder::sort_rows_by(kel_dt_holder* other) {
    if (!other) return false;
    bool ok = true;
    if (key_holder_) {
        delete_sort_items();
        enum { none, integers, doubles, texts } kind = none;
        switch (get_sort_type()) {
            case 1: case 9: kind = integers; break;
            case 2: kind = doubles; break;
            case 5: case 10: kind = texts; break;
            default: break;
        }
        // Rows count from 1. An unhandled sort type leaves kind at none, so no items are made and
        // the sort below is skipped.
        for (std::uint32_t r = 1; kind != none && r <= get_row_count(); ++r) {
            auto* item = kel_create<kel_holder_sortitem>();
            if (!item) {
                ok = false;
                break;
            }
            item->row = r;
            if (const void* value = other->get_value(r)) {
                item->unavailable = false;
                if (kind == integers) {
                    item->integer_value = *static_cast<const std::int32_t*>(value);
                } else if (kind == doubles) {
                    item->real_value = *static_cast<const double*>(value);
                } else {
                    kel_string* copy = kel_create<kel_string>();
                    if (copy && copy->assign(static_cast<const kel_string*>(value))) {
                        item->text = copy;
                        item->owns_text = true;
                    } else {
                        // The item is not in the table yet, so delete_sort_items could not reach
                        // it and it must be discarded here.
                        kel_object::discard(copy);
                        kel_object::discard(item);
                        ok = false;
                        break;
                    }
                }
            }
            if (!sort_items_->append(item)) {
                kel_object::discard(item);
                ok = false;
                break;
            }
        }
        if (ok && sort_items_->count() > 1) {
            int (*compare)(const void*, const void*) = kind == integers ? kel_holder_sortitem_compare_int
                                                       : kind == doubles ? kel_holder_sortitem_compare_double
                                                                         : kel_holder_sortitem_compare_text;
            // Equal items keep their row order.
            void** begin = sort_items_->items();
            // The comparators expect the address of a slot, hence &a and &b. Integers 30, 10, 30
            // in rows 1 to 3 give the row order 1, 3, 2.
            std::stable_sort(begin, begin + sort_items_->count(),
                             [compare](void* const& a, void* const& b) { return compare(&a, &b) < 0; });
        }
    }
    row_keys_->clear();
    const std::uint32_t n = sort_items_->count();
    if (n > 0 && !row_keys_->set_string(n, nullptr)) ok = false;
    return ok;
}
