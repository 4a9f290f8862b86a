// The texts of a class legend: one label per quantified class, or, with
// the thresholds between the symbols (tq_class_label_form::between), one
// text per threshold. The representations share them with their saved
// user labels (prj_user_string).
//
// Slots. n classes give n slots (slot k the label of class k from bounds
// k and k + 1, in the module's form), or n + 1 between the symbols (slot k
// the text of bound k). The user labels hold the slots lowest first.
//
// Completion. Automatic labels replace the user list whole; a user list
// shorter than the slots is completed at its missing slots with their
// computed labels, so that each user label stays with its class and no
// slot beyond the list is ever read. Labels stored in the list use the
// automatic number form; those shown use the form the legend asks for.
// A slot whose thresholds are missing (more classes than thresholds) gets
// an empty label.
//
// Numbers: the automatic form rounded to the digits the thresholds need
// to be read apart, the same for every label of the legend, or the fixed
// one with the module's digits before and after the point, trimmed
// (legend_numbers.h).
//
// Every function answers false (or null) when memory runs out.
#pragma once

#include <cstdint>

#include "modules/area/prj/class_fills.h"
#include "modules/area/prj/legend_numbers.h"
#include "modules/area/prj/mod_prj.h"

class kel_data_tree;
class kel_string;

// What the labels are made of: the module's keys and its run's thresholds.
struct tq_class_label_source {
    tq_class_label_form form = tq_class_label_form::brackets;
    bool auto_strings = true;
    std::int16_t digits_before = 9;
    std::int16_t digits_after = 2;
    const double* thresholds = nullptr;
    std::uint32_t threshold_count = 0;
};

struct tq_class_slots {
    std::uint32_t classes = 0;
    bool between = false;
    std::uint32_t count = 0;    // classes, or classes + 1 between
    std::uint32_t given = 0;    // slots holding the user's labels
    std::uint32_t highest = 0;  // the class whose label closes ("[ a ; b ]")
};

// The computed label of a slot, in the automatic or the fixed number form;
// empty when its thresholds are missing.
kel_owned<kel_string> tq_class_slot_label(const tq_class_label_source& source, const tq_class_slots& slots,
                                          std::uint32_t slot, bool automatic);

// Brings the user labels to the slots of that many classes (see the top of
// this file) and answers the slots. The highest class (0: the last of
// them) is the one whose label closes.
tq_class_slots tq_complete_class_labels(const tq_class_label_source& source, std::uint32_t classes, tq_text_list& user,
                                        std::uint32_t highest = 0);

// With the thresholds between the symbols the legend shows one text more
// than classes: a user list made for the classes alone gets an empty one
// for the top threshold. The class count the module saves grows by one.
void tq_pad_between_labels(bool auto_strings, std::int32_t& class_nb, tq_text_list& user);

// Appends the texts of the slots to the element's "strings", the highest
// slot first: the user's where given, else the computed labels in the
// number form asked for.
[[nodiscard]] bool tq_legend_add_class_texts(kel_data_tree* element, const tq_class_label_source& source,
                                             const tq_class_slots& slots, const tq_text_list& user, bool automatic);

// The text of quality k (1-based) appended to the element's "strings":
// with automatic labels, or a user list shorter than k, the quality's name
// in user_qual, copied into the user list at its own position (none for a
// quality beyond class_nb or the names); otherwise the user's label k.
[[nodiscard]] bool tq_legend_add_quality_text(kel_data_tree* element, std::uint32_t k, bool auto_strings,
                                              std::int32_t class_nb, const tq_text_list& user_qual, tq_text_list& user);
