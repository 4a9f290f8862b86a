/*
 * Base of a table's columns and keys: ties a holder to its displayer and builds the items that
 * give the row order. attach_displayer and set_name notify the displayer, with key_holder_
 * choosing between the key and the column handler. sort_rows_by makes one item per row from
 * another holder's values and sorts the item table through compact keys; the comparators take over
 * when memory for those keys runs out. Numbers go from high to low and texts in the order of
 * kel_string's compare, with unavailable values in front.
 */
#include "base/table_model/dt_holder.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "base/containers/table.h"
#include "base/containers/typed_array.h"
#include "base/table_model/dt_displayer.h"
#include "base/text/string.h"

kel_holder_sortitem::~kel_holder_sortitem() {
    // A borrowed text stays with its owner.
    if (owns_text) kel_object::discard(text);
}

namespace {

// The sort runs over the item table's slots, which hold untyped pointers.
kel_holder_sortitem* item_of(const void* p) { return static_cast<kel_holder_sortitem*>(*static_cast<void* const*>(p)); }

// Unavailable items first (and equal among themselves); 2 when both are
// available and the values decide.
int compare_availability(const kel_holder_sortitem* a, const kel_holder_sortitem* b) {
    if (a->unavailable) return b->unavailable ? 0 : -1;
    if (b->unavailable) return 1;
    // 2 can serve as the marker because the real results here are only -1, 0 and 1.
    return 2;
}

template <class T>
int descending(T a, T b) {
    // Compares instead of subtracting: 2000000000 minus -2000000000 would overflow a 32-bit
    // integer.
    return a > b ? -1 : (a < b ? 1 : 0);
}

// The row sorts order the items exactly as the comparators below would,
// and keep equal items in row order. They sort compact keys beside the
// item table and then put the items in that order, so that a comparison
// does not have to reach into two items scattered through memory.
struct number_key {
    double value;
    std::uint32_t index;
    bool unavailable;
    bool nan;
};

// Sorts the keys, then gathers the item pointers by the index each key carries. Values 5, 9, 7
// leave the keys with indexes 1, 2, 0, and the items are taken in that order.
void sort_numbers(void** items, std::uint32_t n, bool integers) {
    std::vector<number_key> keys;
    std::vector<void*> sorted;
    try {
        // Both buffers are obtained before items is touched, so a failure leaves it whole for the
        // sort in place.
        keys.resize(n);
        sorted.resize(n);
    } catch (const std::bad_alloc&) {
        auto compare = integers ? kel_holder_sortitem_compare_int : kel_holder_sortitem_compare_double;
        std::stable_sort(items, items + n, [compare](void* const& a, void* const& b) { return compare(&a, &b) < 0; });
        return;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        const auto* item = static_cast<const kel_holder_sortitem*>(items[i]);
        // Every 32-bit integer is exact as a double, so the order holds.
        const double v = integers ? static_cast<double>(item->integer_value) : item->real_value;
        keys[i] = {v, i, item->unavailable, std::isnan(v)};
    }
    std::stable_sort(keys.begin(), keys.end(), [](const number_key& a, const number_key& b) {
        if (a.unavailable || b.unavailable) return a.unavailable && !b.unavailable;
        // NaN must be settled before the > test. Every comparison with it is false, so it would
        // count as equal to both 3 and 8, which differ, and the sort needs a consistent order.
        if (a.nan || b.nan) return !a.nan && b.nan;
        return a.value > b.value;
    });
    // Writing straight into items would overwrite pointers that later indexes still need.
    for (std::uint32_t i = 0; i < n; ++i) sorted[i] = items[keys[i].index];
    std::copy(sorted.begin(), sorted.end(), items);
}

struct text_key {
    const kel_string* text;  // null: unavailable
    std::uint32_t index;
};

void sort_texts(void** items, std::uint32_t n) {
    std::vector<text_key> keys;
    std::vector<void*> sorted;
    try {
        keys.resize(n);
        sorted.resize(n);
    } catch (const std::bad_alloc&) {
        std::stable_sort(items, items + n,
                         [](void* const& a, void* const& b) { return kel_holder_sortitem_compare_text(&a, &b) < 0; });
        return;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        auto* item = static_cast<kel_holder_sortitem*>(items[i]);
        // A missing text counts as unavailable, and the item itself is marked, as the comparator
        // does too.
        if (!item->text) item->unavailable = true;
        keys[i] = {item->unavailable ? nullptr : item->text, i};
    }
    std::stable_sort(keys.begin(), keys.end(), [](const text_key& a, const text_key& b) {
        // Two unavailable items count as equal, and a null text never reaches compare.
        if (!a.text || !b.text) return !a.text && b.text;
        return a.text->compare(b.text) < 0;
    });
    for (std::uint32_t i = 0; i < n; ++i) sorted[i] = items[keys[i].index];
    std::copy(sorted.begin(), sorted.end(), items);
}

}  // namespace

// The arguments are addresses of table slots that hold item pointers, not the items themselves.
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
    // For x = NaN and y = -5 the result is 1, so the NaN goes behind.
    if (x_nan || y_nan) return x_nan == y_nan ? 0 : (x_nan ? 1 : -1);
    return descending(x->real_value, y->real_value);
}

int kel_holder_sortitem_compare_text(const void* a, const void* b) {
    kel_holder_sortitem* x = item_of(a);
    kel_holder_sortitem* y = item_of(b);
    // Marking comes before the availability test, which then keeps a null text away from compare.
    if (!x->text) x->unavailable = true;
    if (!y->text) y->unavailable = true;
    const int order = compare_availability(x, y);
    return order != 2 ? order : x->text->compare(y->text);
}

// --- holder

kel_dt_holder::kel_dt_holder() {
    if (!valid) return;
    name_ = kel_create<kel_string>();
    sort_items_ = kel_create<kel_table>(false);
    row_keys_ = kel_create<kel_array>(false);
    if (!name_ || !sort_items_ || !row_keys_) valid = false;
}

kel_dt_holder::~kel_dt_holder() {
    kel_object::discard(name_);
    displayer_ = nullptr;
    // The items are reached through the table, so they go before it does.
    delete_sort_items();
    kel_object::discard(sort_items_);
    kel_object::discard(row_keys_);
}

void kel_dt_holder::delete_sort_items() {
    if (!sort_items_) return;
    for (std::uint32_t i = 1; i <= sort_items_->count(); ++i)
        kel_object::discard(static_cast<kel_holder_sortitem*>(sort_items_->get(i)));
    (void)sort_items_->resize(0);  // shrinking never allocates
}

void kel_dt_holder::attach_displayer(kel_dt_displayer* displayer, bool as_key) {
    // The old displayer is told while key_holder_ still has its old value: a column that becomes a
    // key is first detached as a column.
    if (displayer_) {
        if (key_holder_)
            displayer_->on_key_detached(this);
        else
            displayer_->on_column_detached(this);
    }
    displayer_ = displayer;
    key_holder_ = as_key;
    // With a null displayer the call is a plain detach and ends here.
    if (!displayer_) return;
    if (as_key) {
        displayer_->on_key_attached(this);
        displayer_->on_key_values_ready(this);
    } else {
        displayer_->on_column_attached(this);
        displayer_->on_column_values_ready(this);
    }
}

// Sends no notice, unlike attach_displayer with null, so a displayer can call it while it empties
// itself.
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
// A new string on each call, with no pointer kept here, so freeing it falls to the caller.
kel_string* kel_dt_holder::get_class_label(std::int16_t) { return kel_create<kel_string>(); }
void kel_dt_holder::set_class_label(std::int16_t, const kel_string*) {}
double kel_dt_holder::get_threshold(std::int16_t) { return 0.0; }
void kel_dt_holder::set_threshold(std::int16_t, double) {}
std::int16_t kel_dt_holder::get_sort_type() { return sort_type; }
// Hands out the holder's own table, not a copy; the next sort may change or delete its items.
kel_table* kel_dt_holder::get_sort_items() { return sort_items_; }

bool kel_dt_holder::set_name(const kel_string* text) {
    if (text) {
        // A failed copy leaves before the displayer or on_renamed() hears of a change.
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
    on_renamed();
    return true;
}

// Each item keeps its original row number in row, which is how the new order is read afterwards. A
// failure partway keeps the rows read so far, unsorted, and returns false.
bool kel_dt_holder::sort_rows_by(kel_dt_holder* other) {
    if (!other) return false;
    bool ok = true;
    // A holder that is not the key leaves its items alone and only has its row keys reset below.
    if (key_holder_) {
        enum { none, integers, doubles, texts } kind = none;
        // The type comes from this holder but the values from other, so other must deliver what is
        // read here: 32-bit integers for 1 and 9, doubles for 2, kel_string for 5 and 10. Any
        // other type makes no items.
        switch (get_sort_type()) {
            case 1:
            case 9:
                kind = integers;
                break;
            case 2:
                kind = doubles;
                break;
            case 5:
            case 10:
                kind = texts;
                break;
            default:
                break;
        }
        // The items of the last sort are used again, each reset as a new
        // item would be, so that sorting again does not free and allocate
        // every item (and every text) anew. What is left over is deleted.
        const std::uint32_t old_count = sort_items_->count();
        // Counts the finished rows. With 10 old items and 6 rows it ends at 6, and items 7 to 10
        // are deleted; if row 4 fails it stays at 3, and item 4 goes with the rest.
        std::uint32_t made = 0;
        for (std::uint32_t r = 1; kind != none && r <= get_row_count(); ++r) {
            kel_holder_sortitem* item = nullptr;
            if (r <= old_count) {
                item = static_cast<kel_holder_sortitem*>(sort_items_->get(r));
                // An owned text is kept for reuse. A borrowed one is let go, since assigning to it
                // would change a string that belongs elsewhere.
                if (!item->owns_text) item->text = nullptr;
                item->real_value = 0.0;
                item->integer_value = 0;
                item->unavailable = true;
                item->tag = 0;
            } else {
                item = kel_create<kel_holder_sortitem>();
                if (!item) {
                    ok = false;
                    break;
                }
                if (!sort_items_->append(item)) {
                    // The item did not get into the table, so the cleanup after the loop would not
                    // find it.
                    kel_object::discard(item);
                    ok = false;
                    break;
                }
            }
            item->row = r;
            const void* value = other->get_value(r);
            if (value && kind == integers) {
                item->integer_value = *static_cast<const std::int32_t*>(value);
            } else if (value && kind == doubles) {
                item->real_value = *static_cast<const double*>(value);
            } else if (value) {
                if (!item->text) {
                    item->text = kel_create<kel_string>();
                    item->owns_text = item->text != nullptr;
                }
                if (!item->text || !item->text->assign(static_cast<const kel_string*>(value))) {
                    ok = false;
                    break;
                }
            }
            // Only a row with a text value keeps its text; otherwise one from the last sort would
            // linger.
            if (!value || kind != texts) {
                if (item->owns_text) kel_object::discard(item->text);
                item->text = nullptr;
                item->owns_text = false;
            }
            // Null, not zero, means unavailable: a stored 0 ranks among the numbers.
            item->unavailable = value == nullptr;
            made = r;
        }
        // Past `made`: items left over, or the one whose row failed.
        for (std::uint32_t i = made + 1; i <= sort_items_->count(); ++i)
            kel_object::discard(static_cast<kel_holder_sortitem*>(sort_items_->get(i)));
        (void)sort_items_->resize(made);  // shrinking never allocates
        if (ok && sort_items_->count() > 1) {
            if (kind == texts)
                sort_texts(sort_items_->items(), sort_items_->count());
            else
                sort_numbers(sort_items_->items(), sort_items_->count(), kind == integers);
        }
    }
    // The old keys belong to the previous order, so they go even when the sort failed.
    row_keys_->clear();
    const std::uint32_t n = sort_items_->count();
    if (n > 0 && !row_keys_->set_string(n, nullptr)) ok = false;
    return ok;
}
