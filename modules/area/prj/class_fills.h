// What the class representations share about their classes: the fill list
// brought to the class count, and the label of a quantified class.
//
// Fill list. A kel_list of kel_gfill the module owns, class 1 first. It is
// brought to n fills:
// - too many: without automatic palette the last fills go; with it the
//   fill just before the last goes until n remain (one fill stays even for
//   n = 0, the last one), then the fills between the first and the last are
//   interpolated between them;
// - too few, completed with class colours: each new fill takes the shared
//   default colour of its 0-based position (tq_mod_prj::default_class_colour);
// - too few, completed as a ramp: with automatic palette and a list that
//   is not empty each new fill repeats the last colour, then the list is
//   interpolated (a ramp from the first colour to the old last one);
//   otherwise new fill j (0-based) of n takes hue 240, saturation 255 and
//   lightness (n - 1 - j) x 222 / (n - 1) + 25, truncated (25 for n = 1):
//   from an empty list a blue ramp from 247 (pale) to 25 (dark).
// When memory runs out the list stays shorter than n; nothing else fails.
//
// Class labels. From the texts of a class's lower and upper thresholds:
// "[ a ; b [" ("[ a ; b ]" for the last class), "from a to b" (the
// catalogue texts "symb_text_from" and "symb_text_to"), "a - b", or the
// upper threshold alone (the texts standing between the swatches).
#pragma once

#include <cstdint>

class kel_gfill;
class kel_list;
class kel_string;

// Label forms of quantified classes (a = lower, b = upper threshold).
enum class tq_class_label_form : std::int16_t {
    brackets = 20,  // "[ a ; b [", the last class "[ a ; b ]"
    from_to = 21,   // "from a to b"
    dash = 22,      // "a - b"
    between = 23,   // the thresholds between the swatches
};

// How new fills are coloured (see the top of this file).
enum class tq_fill_completion { class_colours, ramp };

// A module's owned list of class fills: every fill discarded (the list
// kept); a copy of the fill appended (false, the list unchanged, when
// memory runs out or there is no list); the fill at a 1-based position
// (null past the end or without a list).
void tq_discard_fills(kel_list* fills);
[[nodiscard]] bool tq_append_fill_copy(kel_list* fills, const kel_gfill& fill);
kel_gfill* tq_fill_at(const kel_list* fills, std::uint32_t position);

// Brings the list to n fills (see the top of this file); true when the
// list was interpolated.
bool tq_adapt_fill_list(kel_list& fills, std::uint32_t n, tq_fill_completion completion, bool auto_palette);

// The label of a quantified class from the texts of its thresholds; a new
// string (caller owns), null when memory runs out or a text is missing.
[[nodiscard]] kel_string* tq_make_class_label(tq_class_label_form form, const kel_string* lower,
                                              const kel_string* upper, bool last);
