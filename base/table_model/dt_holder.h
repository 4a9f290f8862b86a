// The model side of a data table: one holder is one column (or, as the key
// holder, the row identifiers) with a name, rows, a value per row and
// optional classes, attached to at most one displayer that shows it. The
// base class supplies the displayer link, the name and a default sort; the
// values and classes come from derived classes through the virtual
// operations, whose defaults describe an empty column.
#pragma once

#include <cstdint>
#include <utility>

#include "base/system/object.h"

class kel_array;
class kel_dt_displayer;
class kel_string;
class kel_table;

// One row of a sort.
class kel_holder_sortitem : public virtual kel_object {
public:
    kel_holder_sortitem() = default;
    ~kel_holder_sortitem() override;

    kel_string* text = nullptr;
    bool owns_text = false;  // the item deletes the text
    double real_value = 0.0;
    std::int32_t integer_value = 0;
    bool unavailable = true;  // the row has no value
    std::uint32_t row = 0;    // 1-based row the item stands for
    std::uint32_t tag = 0;    // free for the derived holder
};

// Comparators in the form a standard quick sort expects: two pointers to
// item pointers; negative, zero or positive. Unavailable items come first.
// Numbers sort larger first; texts in kel_string::compare order, smaller
// first. The text comparator marks an item without text unavailable.
int kel_holder_sortitem_compare_int(const void* a, const void* b);
int kel_holder_sortitem_compare_double(const void* a, const void* b);
int kel_holder_sortitem_compare_text(const void* a, const void* b);

// Bits of kel_dt_holder::column_flags, read by the data sheet and the
// input matrix dialog.
enum kel_dt_column_flag : std::uint32_t {
    // The views may write values into the column (set_value, commit_values).
    kel_dt_column_editable = 1,
    // Qualitative values must be existing classes: no missing value and no
    // new class can be entered.
    kel_dt_column_closed_classes = 2,
    // As a key holder: its rows are pairs of entities (a matrix's sheet:
    // the n x n pairs of n entities, or those a matrix holds), so the
    // matrix columns show their cells beside it.
    kel_dt_column_pair_rows = 4,
};

class kel_dt_holder : public virtual kel_object {
public:
    static constexpr std::int16_t sort_none = 0;

    kel_dt_holder();
    ~kel_dt_holder() override;

    // Detaches from the current displayer (its detached notification of
    // this holder's kind, sent at once), then attaches to the new one (none
    // allowed) as key or as column: attached, then values ready, at once.
    virtual void attach_displayer(kel_dt_displayer* displayer, bool as_key);
    // Drops the displayer without telling it (the displayer is going away).
    virtual void forget_displayer();
    // set_value, then commit_values.
    virtual void set_value_and_commit(std::uint32_t row, const void* value);
    virtual void set_value(std::uint32_t row, const void* value);
    virtual void commit_values();
    virtual std::uint32_t get_row_count();
    // The row's value (a 32-bit integer, a double or a kel_string,
    // belonging to the holder), or null when the row has no value.
    virtual const void* get_value(std::uint32_t row);
    virtual std::int16_t get_class_count();
    // A new string that the caller deletes; null when it cannot be made.
    [[nodiscard]] virtual kel_string* get_class_label(std::int16_t class_index);
    virtual void set_class_label(std::int16_t class_index, const kel_string* text);
    virtual double get_threshold(std::int16_t threshold_index);
    virtual void set_threshold(std::int16_t threshold_index, double value);
    virtual std::int16_t get_sort_type();
    virtual kel_table* get_sort_items();
    // As the key holder: rebuilds the sort items, one per row, with the
    // values of `other` read according to this holder's sort type
    // (integers for 1 and 9, doubles for 2, texts for 5 and 10, no sort
    // for any other code), and sorts them; equal items keep their row
    // order. Then the row-key array holds one null text per sort item.
    // A holder that is not the key holder only resets its row keys. False
    // for a null other or when memory ran short (the items made so far
    // stay, unsorted). The item objects of the last sort may be reused:
    // callers keep no item pointer across a sort.
    [[nodiscard]] virtual bool sort_rows_by(kel_dt_holder* other);
    // What the input matrix dialog shows this column through, in a sheet
    // whose key holder is `key`: a holder whose rows are the entities and
    // this column's values by those rows (for a matrix, n x n rows, the
    // pair (i, j) at row (i - 1) x n + j). Here `key` and this holder; a
    // matrix in a sheet whose rows are its pairs gives holders of its own,
    // which live as long as it does.
    virtual std::pair<kel_dt_holder*, kel_dt_holder*> matrix_dialog_holders(kel_dt_holder* key) { return {key, this}; }

    // Replaces the name by a copy of the text (null: empty), tells the
    // displayer at once, then on_renamed. False when the copy cannot be
    // made (the name is kept and nobody is told).
    [[nodiscard]] bool set_name(const kel_string* text);
    const kel_string* get_name() const { return name_; }
    kel_dt_displayer* get_displayer() const { return displayer_; }
    bool is_key_holder() const { return key_holder_; }
    kel_array* get_row_keys() const { return row_keys_; }

    // Type code of the current values (0 none, 2 doubles, 5 texts), kept
    // by the derived class.
    std::int16_t value_type = 0;
    // Set by derived classes, read by the views: kel_dt_column_flag bits.
    std::uint32_t column_flags = 0;
    bool has_column_flag(kel_dt_column_flag flag) const { return (column_flags & flag) != 0; }
    void set_column_flag(kel_dt_column_flag flag, bool on) {
        column_flags = on ? (column_flags | flag) : (column_flags & ~static_cast<std::uint32_t>(flag));
    }
    // 1 and 9 integers, 2 doubles, 5 and 10 texts; any other code: no sort.
    std::int16_t sort_type = 5;

protected:
    // Every rename passes here, whoever made it and on whichever thread,
    // after the displayer was told. Nothing here.
    virtual void on_renamed() {}
    // Stores the displayer and the holder's kind without telling the
    // displayer, for holders that announce the change through the
    // displayer's queue themselves (a worker thread must not call the
    // view's handlers).
    void bind_displayer(kel_dt_displayer* displayer, bool as_key) {
        displayer_ = displayer;
        key_holder_ = as_key;
    }

private:
    void delete_sort_items();

    kel_string* name_ = nullptr;
    bool key_holder_ = false;
    kel_dt_displayer* displayer_ = nullptr;
    kel_table* sort_items_ = nullptr;
    kel_array* row_keys_ = nullptr;
};
