/*
 * Stores values by row and column, handing the row part of a request to the column object found in
 * the base table. The column table grows and shrinks in set_column_count, which clear, assign and
 * the destructor go through. It calls the kel_table operations by qualified name, because the
 * overrides here refuse to change anything. A cell setter never creates a column, so
 * set_column_count has to come first.
 */
#include "base/containers/array_set.h"

#include "base/io/path.h"
#include "base/text/string.h"

kel_array_set::kel_array_set() : kel_table(false) {}

kel_array_set::~kel_array_set() { kel_array_set::clear(); }

std::uint32_t kel_array_set::count() const { return kel_table::count(); }
void** kel_array_set::items() { return kel_table::items(); }
void* kel_array_set::get(std::uint32_t position) const { return kel_table::get(position); }
bool kel_array_set::resize(std::uint32_t) { return false; }
bool kel_array_set::set(std::uint32_t, void*) { return false; }
bool kel_array_set::insert_after(std::uint32_t, void*) { return false; }
bool kel_array_set::append(void*) { return false; }
bool kel_array_set::append_table(kel_table&) { return false; }
bool kel_array_set::remove(std::uint32_t) { return false; }
std::uint32_t kel_array_set::find(const void*) const { return 0; }

// The cast holds because set_column_count is the one place here that fills a slot, and it stores a
// kel_array.
kel_array* kel_array_set::column(std::uint32_t c) const { return static_cast<kel_array*>(get(c)); }

bool kel_array_set::set_column_count(std::uint32_t n) {
    const std::uint32_t columns = kel_table::count();
    if (columns > n) {
        // Columns are deleted before the table shrinks, while their pointers can still be read:
        // going from 5 to 2 deletes columns 3, 4 and 5.
        for (std::uint32_t c = n + 1; c <= columns; ++c) kel_object::discard(column(c));
        (void)kel_table::resize(n);  // shrinking never allocates
    }
    while (kel_table::count() < n) {
        // Made before its slot, so that a failure leaves no slot without a column.
        kel_array* fresh = kel_create<kel_array>(false);
        if (!fresh) return false;
        if (!kel_table::resize(kel_table::count() + 1)) {
            kel_object::discard(fresh);
            return false;
        }
        (void)kel_table::set(kel_table::count(), fresh);  // the slot exists now
    }
    return true;
}

bool kel_array_set::set_double(std::uint32_t row, std::uint32_t c, double value) {
    kel_array* a = column(c);
    return a && a->set_double(row, value);
}

bool kel_array_set::set_int(std::uint32_t row, std::uint32_t c, std::int32_t value) {
    kel_array* a = column(c);
    return a && a->set_int(row, value);
}

bool kel_array_set::set_char(std::uint32_t row, std::uint32_t c, char value) {
    kel_array* a = column(c);
    return a && a->set_char(row, value);
}

bool kel_array_set::set_string(std::uint32_t row, std::uint32_t c, kel_string* value) {
    kel_array* a = column(c);
    if (a && a->set_string(row, value)) return true;
    // The caller gave the string up with the call, so it must not touch it after a false either.
    kel_object::discard(value);
    return false;
}

bool kel_array_set::set_path(std::uint32_t row, std::uint32_t c, kel_path* value) {
    kel_array* a = column(c);
    if (a && a->set_path(row, value)) return true;
    kel_object::discard(value);
    return false;
}

bool kel_array_set::set_string_copy(std::uint32_t row, std::uint32_t c, const kel_string* value) {
    kel_array* a = column(c);
    return a && a->set_string_copy(row, value);
}

kel_string* kel_array_set::get_string(std::uint32_t row, std::uint32_t c) const {
    kel_array* a = column(c);
    return a ? a->get_string(row) : nullptr;
}

char kel_array_set::get_char(std::uint32_t row, std::uint32_t c) const {
    kel_array* a = column(c);
    return a ? a->get_char(row) : 0;
}

void kel_array_set::clear() { (void)set_column_count(0); }  // removing columns cannot fail

bool kel_array_set::assign(const kel_array_set& other) {
    // Clearing first would destroy the source when both are the same set.
    if (&other == this) return true;
    clear();
    if (!set_column_count(other.count())) return false;
    // One failed column does not stop the others from being copied.
    bool ok = true;
    for (std::uint32_t c = 1; c <= other.count(); ++c)
        if (!column(c)->assign(*other.column(c))) ok = false;
    return ok;
}
