// The legend tree: how every representation module describes its legend
// to the page composition, which lays it out.
//
// The module's legend tree is a data tree whose root has one child per
// legend element. An element is an "untyped_list" node named by its kind
// ("quant", "qual", "prop", "prop_line", "quant_line", "qual_line",
// "elem", "dress", "map", "3d", "seaurchin", "agency_after"); the kind
// also names the reference point that remembers where the user moved the
// legend, so the elements of one module have different kinds. Its keys,
// found by name, all optional but "symb_pos" and "strings":
//
//   "title"           string        the legend title
//   "symb_pos"        integer_list  per row, the 1-based position of the
//                                   row's symbol in the legend graphics
//   "strings"         string_list   the row texts in row order (with
//                                   "inset", one text more than symbols)
//   "symb_auto_size"  boolean       symbols scaled to twice the text height
//   "text_color"      stroke        colour of title and texts
//   "font"            string        "family:Arial-face:medium-size:12"
//   "back_square"     boolean       a framed white rectangle behind
//   "auto_height"     boolean       "height" computed from the map size
//   "height"          double        text height in map units (0: reader's)
//   "space"           integer       spacing 0, 1 or 2
//   "col_nb"          integer       columns
//   "invert_order"    boolean       rows in reverse order
//   "right_pos"       boolean       texts right of (else under) symbols
//   "pres"            integer       0 list, 1 curve, 2 nested, 3 side by side
//   "halign"          integer       1 left, 2 right, 3 decimal, 4 range
//   "inset"           boolean       texts between the symbols
//
// List entries are unnamed. An element is appended with its keys in the
// module's order and empty "symb_pos" and "strings"; rows are then added
// one by one: the symbol to the legend graphics, its new count to
// "symb_pos", the text to "strings". An element whose "symb_pos" or
// "strings" stays empty shows nothing.
//
// Every function answers false (or null) when memory runs out; what was
// added before stays.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/tree/data_tree.h"

class kel_string;
class kel_vect_list;
class kel_vect_object;

// A new element of that kind appended to the legend tree.
[[nodiscard]] kel_data_tree* tq_legend_add_element(kel_data_tree* legend, const char* kind);
// A child list of that name and type (made and appended when missing,
// emptied otherwise).
[[nodiscard]] kel_data_tree* tq_tree_put_list(kel_data_tree* parent, const char* key, kel_dt_type list_type);
// Unnamed entries appended to a list.
[[nodiscard]] bool tq_tree_append_integer(kel_data_tree* list, std::int32_t value);
[[nodiscard]] bool tq_tree_append_string(kel_data_tree* list, const kel_string* text);
[[nodiscard]] bool tq_tree_append_text(kel_data_tree* list, const char* text, std::int16_t charset_id);
// A new child of that name, appended even when one of that name exists.
[[nodiscard]] kel_data_tree* tq_tree_append_node(kel_data_tree* parent, const char* name, kel_dt_type type);

// Appends the symbol to the legend graphics (which then own it; on
// failure it is disposed of) and its position to the element's
// "symb_pos".
[[nodiscard]] bool tq_legend_add_symbol(kel_data_tree* element, kel_vect_list* graphics, kel_vect_object* symbol);
// Appends a copy of the text to the element's "strings".
[[nodiscard]] bool tq_legend_add_text(kel_data_tree* element, const kel_string* text);

// The numbers of a legend's settings as a document gives them, before a
// module narrows them into its fields, and the repairs of a load: digits
// before the decimal point 1 to 10, after it 0 to 10; a text height not
// above 0 becomes 0 with the automatic height on; a spacing other than 0,
// 1 or 2 becomes 1; the columns stay within 1 to 12 (no column would
// divide by zero, and more than the panel offers is no legend one reads).
struct tq_legend_numbers {
    std::int32_t precision_before = 9;
    std::int32_t precision_after = 2;
    double caption_height = 0.0;
    bool caption_auto_height = true;
    std::int32_t caption_space = 1;
    std::int32_t col_nb = 1;

    void repair();
};

// The values a user typed for a proportional legend, under "user_values"
// (a double list of unnamed entries). Writing replaces the list; false
// when memory runs out (part of the list may stand). Reading appends the
// stored values in order, skipping entries that are not finite doubles;
// when memory runs out the values read so far stay.
[[nodiscard]] bool tq_put_user_values(kel_data_tree* parent, std::span<const double> values);
void tq_read_user_values(kel_data_tree* parent, std::vector<double>& values);
