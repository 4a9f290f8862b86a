// A table of typed columns (kel_array), with cells addressed by (row,
// column), both 1-based. Each column has its own type, fixed by the first
// value stored in it, and its own length. The set owns its columns; the
// table operations inherited from kel_table are closed to outside callers
// so that the column table only changes through the set's own operations.
#pragma once

#include <cstdint>

#include "base/containers/table.h"
#include "base/containers/typed_array.h"

class kel_path;
class kel_string;

class kel_array_set : public kel_table {
public:
    kel_array_set();
    ~kel_array_set() override;

    // kel_table: the number of columns, the column array and the column at
    // a 1-based index. Every operation that would change the table returns
    // false, and find returns 0.
    std::uint32_t count() const override;
    void** items() override;
    void* get(std::uint32_t position) const override;
    [[nodiscard]] bool resize(std::uint32_t n) override;
    [[nodiscard]] bool set(std::uint32_t position, void* item) override;
    [[nodiscard]] bool insert_after(std::uint32_t position, void* item) override;
    [[nodiscard]] bool append(void* item) override;
    [[nodiscard]] bool append_table(kel_table& other) override;
    bool remove(std::uint32_t position) override;
    std::uint32_t find(const void* item) const override;

    // Null for column 0 or beyond the column count.
    kel_array* column(std::uint32_t c) const;
    // Exactly n columns: the columns beyond n are deleted, new columns are
    // empty and untyped. When a column cannot be created, stops with the
    // columns made so far and returns false.
    [[nodiscard]] bool set_column_count(std::uint32_t n);

    // Cell setters: false when the column does not exist, otherwise the
    // column's answer.
    [[nodiscard]] bool set_double(std::uint32_t row, std::uint32_t c, double value);
    [[nodiscard]] bool set_int(std::uint32_t row, std::uint32_t c, std::int32_t value);
    [[nodiscard]] bool set_char(std::uint32_t row, std::uint32_t c, char value);
    // The set takes the string in every case: it is deleted when the
    // column does not exist or refuses it.
    [[nodiscard]] bool set_string(std::uint32_t row, std::uint32_t c, kel_string* value);
    [[nodiscard]] bool set_string_copy(std::uint32_t row, std::uint32_t c, const kel_string* value);
    // The set takes the path in every case, as set_string.
    [[nodiscard]] bool set_path(std::uint32_t row, std::uint32_t c, kel_path* value);

    kel_string* get_string(std::uint32_t row, std::uint32_t c) const;
    char get_char(std::uint32_t row, std::uint32_t c) const;

    // Deletes every column.
    void clear() override;
    // Becomes a deep copy of the other set. False when a column or a value
    // buffer could not be made (what was copied stays).
    [[nodiscard]] bool assign(const kel_array_set& other);
};
